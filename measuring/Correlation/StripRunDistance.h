// The distance of two aligned runs of Lab entries and the best slide of one
// run along another, both able to give up once a bound is passed: the strip
// searches compare many slides and need the exact value only of one that can
// still win. The sums are always taken pair by pair from the first, so a run
// gives the same sum bit for bit wherever its distances come from.
#pragma once
#include "measuring/Correlation/StripLabList.h"

#include <algorithm>
#include <cstdint>

// The best distance before any slide was summed.
inline constexpr double kLvNoDistance = 3.4e38;
// The distance of a pair that does not count because an entry is missing; a
// colour difference is never negative (at worst not a number, which counts).
inline constexpr double kLvSkippedPair = -1.0;

inline double LvPairOrSkip(const LvLab& a, const LvLab& b)
{
    return LvIsMissing(a) || LvIsMissing(b) ? kLvSkippedPair : LvDistance(a, b);
}

// The distance of two aligned runs of n pairs, pairAt (i) giving that of
// pair i, or some value above bound as soon as the sum passes it: the
// missing-entry scaling only ever raises the sum, so a partial sum over the
// bound can never come back under it.
template <typename PairAt>
double LvBoundedRunDistance(int32_t n, double bound, PairAt pairAt)
{
    double sum = 0.0;
    int32_t counted = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double distance = pairAt(i);
        if (distance < 0.0) continue;
        sum += distance;
        ++counted;
        if (sum > bound) return sum;
    }
    if (counted > 0 && counted < n) sum *= static_cast<double>(n) / counted;
    return sum;
}

// The lowest distance over the offsets 0 .. slide (the first on ties), runAt
// (offset, bound) giving the run's distance at an offset as above. Offsets
// that pass bound (or the best so far) are abandoned early; when none comes
// under bound the answer is at least bound or kLvNoDistance.
template <typename RunAt>
double LvBoundedBestSlide(int32_t slide, double bound, int32_t* outOffset, RunAt runAt)
{
    double best = kLvNoDistance;
    int32_t bestOffset = 0;
    for (int32_t offset = 0; offset <= slide; ++offset) {
        const double distance = runAt(offset, std::min(best, bound));
        if (distance < best) {
            best = distance;
            bestOffset = offset;
        }
    }
    if (outOffset != nullptr) *outOffset = bestOffset;
    return best;
}
