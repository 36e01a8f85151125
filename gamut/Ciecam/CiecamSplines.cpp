// The spline work of the CIECAM preparation: smoothing a periodic curve just
// enough to bound its slope and bend, and inverting a rising periodic map.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "foundation/Numerics/Splines/SmoothingSpline1D.h"
#include "gamut/Ciecam/CiecamMapping.h"

namespace {

// Turns periodic data into spline tables by narrowing brackets. One routine searches for a
// smoothing weight at which the curve's first and second differences meet their limits; the other
// finds where a rising function meets evenly spaced targets and tables how far each solution lies
// from its target. That inversion relies on the signed angle wrap, so that a difference across the
// turn keeps its sign.
constexpr int kFitSteps = 25;
constexpr double kMaxSmoothingWeight = 100000000.0;

double LargestMagnitude(const kelVectorG<double>& values)
{
    double largest = 0.0;
    for (int i = 0; i < values.Size(); ++i) largest = std::max(largest, std::fabs(values[i]));
    return largest;
}

}  // namespace

double Wrap180(double angle)
{
    // fmod leaves (-360, 360): one turn at most brings it into (-180, 180].
    double a = std::fmod(angle, 360.0);
    // -180 itself becomes 180, so each direction has one value: 190 gives -170 and -190 gives 170.
    if (a <= -180.0)
        a += 360.0;
    else if (a > 180.0)
        a -= 360.0;
    return a;
}

double Wrap360(double angle)
{
    double a = std::fmod(angle, 360.0);
    if (a < 0.0) a += 360.0;
    // A tiny negative remainder such as -1e-20 rounds to exactly 360 once the turn is added; this
    // brings it to 0 and keeps the result below 360.
    if (a >= 360.0) a -= 360.0;
    return a;
}

StatusCode FitLimitedSmoothingSpline(const double* samples, int n, double step, double range,
                                     splineLookupTable1D* out, double limit1, double limit2)
{
    if (samples == nullptr || out == nullptr || n < 1) return kStatusIllegalArgument;
    smoothingSpline1D spline;
    // Each call refits the one shared spline in place, so after the search it holds the last
    // weight tried, not a remembered best.
    const auto fits = [&](double weight, bool* holds) {
        int horizon = 0;
        const StatusCode status = spline.FitPeriodic(samples, n, weight, &horizon);
        // A weight too large for the filter counts as more than enough.
        if (status != kStatusOk) {
            *holds = true;
            return status;
        }
        *holds = LargestMagnitude(spline.FirstDifferences()) <= limit1 * step &&
                 LargestMagnitude(spline.SecondDifferences()) <= limit2 * step;
        return status;
    };
    bool holds = false;
    // Weight 0 goes first: if it meets both limits, no search is needed. If it fails to fit, the
    // call ends, because the search relies on lo being a weight that fits.
    StatusCode status = fits(0.0, &holds);
    if (status != kStatusOk) return status;
    double lo = 0.0;
    double hi = kMaxSmoothingWeight;
    bool fitted = true;
    // holds does not change inside, so either no round runs or 24 do, narrowing the bracket from
    // 1e8 to about 6.
    for (int round = 1; round < kFitSteps && !holds; ++round) {
        const double weight = (lo + hi) / 2.0;
        bool roundHolds = false;
        fitted = fits(weight, &roundHolds) == kStatusOk;
        if (roundHolds)
            hi = weight;
        else
            lo = weight;
    }
    // The last round may have failed in the filter: fit the bound known to work.
    if (!fitted) {
        status = spline.FitPeriodic(samples, n, lo, nullptr);
        if (status != kStatusOk) return status;
    }
    status = out->CopyFrom(spline);
    if (status == kStatusOk) status = out->SetRange(range);
    return status;
}

StatusCode InvertPeriodicFunction(const std::function<double(double)>& f, int n, double period,
                                  splineLookupTable1D* out, double tolerance)
{
    if (!f || out == nullptr || n < 2 || !(period > 0.0) || !(tolerance > 0.0)) return kStatusIllegalArgument;
    // n counts the closing point, which repeats the first and is not solved: n = 361 over 360
    // gives step 1 and targets 0 to 359.
    const double step = period / (n - 1);
    std::vector<double> offsets;
    try {
        offsets.resize(static_cast<size_t>(n - 1));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    const auto side = [&](double x, double y) { return Wrap180(f(x) - y); };
    double lo = 0.0;
    double hi = 0.0;
    for (int i = 0; i < n - 1; ++i) {
        // Walk lo down and hi up in whole steps until they enclose y; the bounds end the walks
        // even if f never crosses it.
        const double y = i * step;
        while (lo - step >= -period && side(lo, y) > 0.0) lo -= step;
        while (hi + step <= 2.0 * period - step && side(hi, y) < 0.0) hi += step;
        const double width = hi - lo;
        // Enough halvings to bring the width down to the tolerance: 1 at 0.001 takes 10. The test
        // also keeps a zero width out of the logarithm.
        const int rounds = std::max(4, width > tolerance ? static_cast<int>(std::ceil(std::log2(width / tolerance))) : 0);
        double a = lo;
        double b = hi;
        double mid = (a + b) / 2.0;
        for (int r = 0; r < rounds; ++r) {
            mid = (a + b) / 2.0;
            const double s = side(mid, y);
            if (s == 0.0) break;
            if (s < 0.0)
                a = mid;
            else
                b = mid;
        }
        // The offset is stored because it repeats every turn, while x itself climbs by a period: x
        // = 350 and x = -10 for target 0 both give -10.
        offsets[static_cast<size_t>(i)] = Wrap180(mid - y);
        // The next target lies one step higher: its bracket starts here.
        lo = a;
        hi = std::max(b, a);
    }
    StatusCode status = out->BuildPeriodic(offsets.data(), n - 1);
    if (status == kStatusOk) status = out->SetRange(period);
    return status;
}
