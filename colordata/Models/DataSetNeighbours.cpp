// The five neighbour strategies of the data-set interpolation and the one
// current strategy. Each scans the source set once per colour (the spread
// strategy once per slot) and keeps its lists in fixed arrays of 128 entries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

// One slot per orthant; with more than seven channels only the first seven
// decide the orthant, so the slots never exceed the list.
constexpr int kOrthantChannels = 7;

DataSetNeighbourFunction& CurrentStrategy()
{
    // A static inside the function is set up on the first call, so code that runs during static
    // initialisation elsewhere also finds the default. It is returned by reference so that the
    // setter can assign through it.
    static DataSetNeighbourFunction strategy = DataSetNeighboursVisible;
    return strategy;
}

// The common checks: a set that fits ten channels, outputs present.
StatusCode CheckArguments(const ColorDataSet* source, const double* color, int32_t* count, int32_t* indices)
{
    // The count is cleared before any check, so a caller that gets an error or an empty set sees 0
    // rather than an old value.
    if (count != nullptr) *count = 0;
    if (source == nullptr || color == nullptr || count == nullptr || indices == nullptr)
        return kStatusIllegalArgument;
    if (source->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    return kStatusOk;
}

// The first patch within squared distance 1.2e-6 of the colour, or -1.
int32_t FindExactHit(const ColorDataSet* source, const double* color)
{
    for (int32_t i = 0; i < source->patchCount; ++i) {
        // The squared limit corresponds to a distance of about 0.0011. The scan stops at the first
        // patch inside it, which need not be the nearest one.
        if (NumVecDistanceSquared(source->channelCount, DataSetPatchValues(source, i), color) < kNumTolerance)
            return i;
    }
    return -1;
}

// A hit replaces the whole selection by one patch, whose destination values are then copied
// instead of mixed. After a miss, each patch is known to lie at a distance above 0, which the
// spread strategy relies on.
bool TakeExactHit(const ColorDataSet* source, const double* color, int32_t* count, int32_t* indices)
{
    const int32_t hit = FindExactHit(source, color);
    if (hit < 0) return false;
    indices[0] = hit;
    *count = 1;
    return true;
}

// colour - patch i.
void Difference(const ColorDataSet* source, int32_t i, const double* color, double* d)
{
    NumVecSubtract(source->channelCount, color, DataSetPatchValues(source, i), d);
}

// The half-space tests of the visible and half-space strategies: kept
// neighbours as vectors g_k = colour - patch with squared length s_k.
struct KeptNeighbours {
    // Entries 0 to count - 1 of the three arrays belong together and have to be moved together.
    int32_t count = 0;
    int32_t index[kDataSetMaxNeighbours];
    // Only the first n values of a row are filled, so products over these rows must run over the
    // channel count of the set.
    double g[kDataSetMaxNeighbours][kColorValueChannels];
    double s[kDataSetMaxNeighbours];

    // Fills the gap with the last entry, which costs one move but changes the order. A loop that
    // removes at k has another neighbour in slot k afterwards. k must be below count.
    void Remove(int32_t k)
    {
        --count;
        index[k] = index[count];
        std::memcpy(g[k], g[count], sizeof(g[k]));
        s[k] = s[count];
    }
    void Add(int32_t patch, int n, const double* d, double e)
    {
        // Once the list is full, further patches are dropped silently, so from then on the
        // selection depends on the order of the patches in the set.
        if (count >= kDataSetMaxNeighbours) return;
        index[count] = patch;
        std::memcpy(g[count], d, sizeof(double) * size_t(n));
        s[count] = e;
        ++count;
    }
};

}  // namespace

DataSetNeighbourFunction DataSetGetNeighbourStrategy()
{
    return CurrentStrategy();
}

DataSetNeighbourFunction DataSetSetNeighbourStrategy(DataSetNeighbourFunction strategy)
{
    const DataSetNeighbourFunction previous = CurrentStrategy();
    // Null never gets stored, so the interpolation can call the current strategy without a test.
    CurrentStrategy() = strategy != nullptr ? strategy : DataSetNeighboursVisible;
    return previous;
}

DataSetNeighbourFunction DataSetNeighbourStrategyByChoice(int32_t choice)
{
    // The position in this table is the public choice number minus 1, so its order has to stay
    // that of the declarations, and the limit below has to match its length.
    static const DataSetNeighbourFunction choices[] = {DataSetNeighboursByOrthant, DataSetNeighboursVisible,
                                                       DataSetNeighboursSpread, DataSetNeighboursNearest,
                                                       DataSetNeighboursHalfSpace};
    if (choice < 1 || choice > 5) return nullptr;
    return choices[choice - 1];
}

StatusCode DataSetNeighboursByOrthant(const ColorDataSet* source, const double* colorIn, int32_t* count,
                                      int32_t* indices)
{
    StatusCode status = CheckArguments(source, colorIn, count, indices);
    if (status != kStatusOk || source->patchCount == 0) return status;
    const int n = source->channelCount;
    if (n == 0) {
        // Without channels there are no distances to compare, so the first patch stands for the
        // set.
        indices[0] = 0;
        *count = 1;
        return kStatusOk;
    }
    // The colour moved 0.01 inside the component range, so that the corner
    // patches of a chart fall into distinct orthants.
    double color[kColorValueChannels] = {};
    for (int c = 0; c < n; ++c) {
        // Both patch value 0 and patch value 255 have a difference not below 0 from a colour of 0,
        // and would share an orthant. From 0.01 the patch at 0 falls below and the two separate.
        const double lo = ColorGetChannelMin(source->colorSpace, int16_t(c)) + 0.01;
        const double hi = ColorGetChannelMax(source->colorSpace, int16_t(c)) - 0.01;
        color[c] = colorIn[c];
        if (color[c] < lo) color[c] = lo;
        if (color[c] > hi) color[c] = hi;
    }
    // The test uses the moved colour, as do the orthants and distances below.
    if (TakeExactHit(source, color, count, indices)) return kStatusOk;
    const int orthantChannels = std::min(n, kOrthantChannels);
    // At most 1 << 7 = 128 slots, the length of the local arrays and of the caller's index list.
    const int slots = 1 << orthantChannels;
    double best[kDataSetMaxNeighbours];
    int32_t bestIndex[kDataSetMaxNeighbours];
    std::fill(best, best + slots, kNumUnbounded);
    std::fill(bestIndex, bestIndex + slots, -1);
    for (int32_t i = 0; i < source->patchCount; ++i) {
        const double* patch = DataSetPatchValues(source, i);
        int orthant = 0;
        for (int c = 0; c < orthantChannels; ++c) {
            // Bit c is set when the patch lies below the colour in channel c, so differences of
            // -3, 5 and -1 give slot 1 + 4 = 5.
            if (patch[c] - color[c] < 0) orthant |= 1 << c;
        }
        double sum = 0;
        int c = 0;
        // All channels count towards the distance, including those beyond the seven that pick the
        // orthant. The sum stops early once it reaches the slot's best.
        for (; c < n && sum < best[orthant]; ++c) sum += (patch[c] - color[c]) * (patch[c] - color[c]);
        // Both conditions are needed: c < n means the sum is incomplete, and a complete sum may
        // still have passed the best in its last channel. On a tie the earlier patch stays.
        if (c == n && sum < best[orthant]) {
            best[orthant] = sum;
            bestIndex[orthant] = i;
        }
    }
    int32_t kept = 0;
    double keptDistance[kDataSetMaxNeighbours];
    for (int slot = 0; slot < slots; ++slot) {
        // Orthants without a patch are left out, so the count can be anything from 1 to the number
        // of slots.
        if (bestIndex[slot] < 0) continue;
        indices[kept] = bestIndex[slot];
        keptDistance[kept] = best[slot];
        ++kept;
    }
    // Nearest first (insertion sort: at most 128 entries).
    for (int32_t i = 1; i < kept; ++i) {
        const double d = keptDistance[i];
        const int32_t index = indices[i];
        int32_t j = i;
        // The strict comparison keeps entries of equal distance in slot order.
        for (; j > 0 && keptDistance[j - 1] > d; --j) {
            keptDistance[j] = keptDistance[j - 1];
            indices[j] = indices[j - 1];
        }
        keptDistance[j] = d;
        indices[j] = index;
    }
    *count = kept;
    return kStatusOk;
}

// Keeps patches that no other kept patch hides. A neighbour hides what lies on or beyond the plane
// through it at right angles to its line to the colour, and a new patch can both be hidden and
// push out earlier ones.
StatusCode DataSetNeighboursVisible(const ColorDataSet* source, const double* color, int32_t* count,
                                    int32_t* indices)
{
    StatusCode status = CheckArguments(source, color, count, indices);
    if (status != kStatusOk || source->patchCount == 0) return status;
    if (TakeExactHit(source, color, count, indices)) return kStatusOk;
    const int n = source->channelCount;
    KeptNeighbours kept;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        double d[kColorValueChannels];
        Difference(source, i, color, d);
        const double e = NumVecNormSquared(n, d);
        bool rejected = false;
        for (int32_t k = 0; k < kept.count; ++k) {
            // With the colour at 0 and a neighbour at 10, s is 100. A patch at 20 gives h = 200
            // and is hidden; one at 5 gives h = 50 above its own e = 25 and removes the neighbour;
            // one at -5 gives h = -50 and both stay.
            const double h = NumVecDot(n, kept.g[k], d);
            bool remove = false;
            // Here the kept neighbour lies on the plane through the new patch. The one closer to
            // the colour survives, and for duplicates, where the lengths are equal, the earlier
            // one does.
            if (std::abs(h - e) < kNumTolerance) {
                if (kept.s[k] <= e) rejected = true;
                else remove = true;
            } else {
                // Adding the tolerance to h lets a patch lying just on the plane count as hidden.
                const double hp = h + kNumTolerance;
                if (hp > kept.s[k]) rejected = true;
                if (hp > e) remove = true;
            }
            // The neighbour moved into the freed slot is not tested again.
            if (remove) kept.Remove(k);
        }
        if (!rejected) kept.Add(i, n, d, e);
    }
    std::copy(kept.index, kept.index + kept.count, indices);
    *count = kept.count;
    return kStatusOk;
}

// Uses the same plane test as the visible strategy but with the tolerance on the other side: a
// patch must lie clearly beyond the plane to be dropped. Two duplicates with h = s = e = 100 are
// therefore both kept.
StatusCode DataSetNeighboursHalfSpace(const ColorDataSet* source, const double* color, int32_t* count,
                                      int32_t* indices)
{
    StatusCode status = CheckArguments(source, color, count, indices);
    if (status != kStatusOk || source->patchCount == 0) return status;
    if (TakeExactHit(source, color, count, indices)) return kStatusOk;
    const int n = source->channelCount;
    KeptNeighbours kept;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        double d[kColorValueChannels];
        Difference(source, i, color, d);
        const double e = NumVecNormSquared(n, d);
        bool rejected = false;
        int32_t k = 0;
        while (k < kept.count) {
            const double h = NumVecDot(n, kept.g[k], d);
            if (h > kept.s[k] + kNumTolerance) {
                rejected = true;
                // One hiding neighbour settles the matter, so the remaining ones are not compared
                // with this patch.
                break;
            }
            if (h > e + kNumTolerance) {
                kept.Remove(k);  // the neighbour moved into slot k is tested next
                continue;
            }
            ++k;
        }
        if (!rejected) kept.Add(i, n, d, e);
    }
    std::copy(kept.index, kept.index + kept.count, indices);
    *count = kept.count;
    return kStatusOk;
}

// Each round adds the nearest patch that is closer to the colour than to every neighbour chosen so
// far. With the colour at 0 and patches at 10, 12 and -11, it takes 10, then -11; 12 is only 2
// away from 10 and is never taken.
StatusCode DataSetNeighboursSpread(const ColorDataSet* source, const double* color, int32_t* count,
                                   int32_t* indices)
{
    StatusCode status = CheckArguments(source, color, count, indices);
    if (status != kStatusOk || source->patchCount == 0) return status;
    if (TakeExactHit(source, color, count, indices)) return kStatusOk;
    const int n = source->channelCount;
    int32_t chosen = 0;
    while (chosen < kDataSetMaxNeighbours) {
        int32_t winner = -1;
        double winnerDistance = kNumUnbounded;
        for (int32_t i = 0; i < source->patchCount; ++i) {
            const double* patch = DataSetPatchValues(source, i);
            const double e = NumVecDistanceSquared(n, patch, color);
            // Comes before the loop over the chosen neighbours to save its cost, and leaves the
            // lower index in place on equal distances.
            if (e >= winnerDistance) continue;
            bool nearerToColour = true;
            for (int32_t k = 0; k < chosen && nearerToColour; ++k) {
                // A patch already chosen is at distance 0 from itself and fails here, so no
                // separate mark is needed to stop it being taken twice.
                if (NumVecDistanceSquared(n, patch, DataSetPatchValues(source, indices[k])) <= e)
                    nearerToColour = false;
            }
            if (!nearerToColour) continue;
            winner = i;
            winnerDistance = e;
        }
        // No patch qualifies any more, and further rounds would find the same, so the list may end
        // well short of its limit.
        if (winner < 0) break;
        indices[chosen++] = winner;
    }
    *count = chosen;
    return kStatusOk;
}

StatusCode DataSetNeighboursNearest(const ColorDataSet* source, const double* color, int32_t* count,
                                    int32_t* indices)
{
    StatusCode status = CheckArguments(source, color, count, indices);
    if (status != kStatusOk || source->patchCount == 0) return status;
    const int n = source->channelCount;
    // Three channels ask for 8 + 4 = 12 patches and six for 68. Seven would give 132, more than
    // the list holds, so the limit takes over from there. This strategy makes no exact-hit test
    // and returns its full list even for a colour that equals a patch.
    const int32_t wanted =
        std::min<int32_t>(n >= 7 ? kDataSetMaxNeighbours : (1 << n) + 4, source->patchCount);
    // A sorted list of the nearest so far; equal distances keep the lower
    // patch index first, so the order of the set does not matter.
    double distance[kDataSetMaxNeighbours];
    int32_t kept = 0;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        const double e = NumVecDistanceSquared(n, DataSetPatchValues(source, i), color);
        // wanted is at least 1 here because empty sets have returned, so a full list has a last
        // entry to compare with.
        if (kept == wanted && !(e < distance[kept - 1])) continue;
        // While the list grows, j is a new slot; once full, it is the last slot, whose entry is
        // lost. With 1, 4, 9 in a full list, a distance of 3 drops the 9, shifts the 4 and gives
        // 1, 3, 4.
        int32_t j = kept < wanted ? kept++ : kept - 1;
        for (; j > 0 && distance[j - 1] > e; --j) {
            distance[j] = distance[j - 1];
            indices[j] = indices[j - 1];
        }
        distance[j] = e;
        indices[j] = i;
    }
    *count = kept;
    return kStatusOk;
}
