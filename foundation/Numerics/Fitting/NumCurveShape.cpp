// Smoothing, minimum slope, monotone shaping and normalisation of sampled
// curves; the passes run in place in a fixed order, which decides the result.
#include "foundation/Numerics/Fitting/NumCurveShape.h"

#include "foundation/Numerics/Fitting/NumCurveRamps.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <algorithm>

namespace {

// Reshapes sampled curves through passes that build on each other: limiting compares a curve with
// a monotone copy, and that copy comes from repeated three-point smoothing until it rises.
// Smoothing leaves the end points alone and needs two neighbours, hence the minimum of three
// points.
bool ShortCurve(int n, const double* curve)
{
    return !curve || n < 3;
}

bool Rises(int n, const double* p)
{
    // Equal neighbours pass; the negated test makes NaN fail.
    for (int i = 1; i < n; ++i)
        if (!(p[i - 1] <= p[i])) return false;
    return true;
}

}  // namespace

StatusCode NumCurveSmooth3(int n, double* p, double w)
{
    if (ShortCurve(n, p)) return kStatusIllegalArgument;
    // The left neighbour is already smoothed: 0, 1, 0, 0 with w = 0.2 gives 0.6, then 0.12 rather
    // than 0.2.
    for (int i = 1; i <= n - 2; ++i) p[i] = (1 - 2 * w) * p[i] + w * (p[i - 1] + p[i + 1]);
    return kStatusOk;
}

StatusCode NumCurveEnforceMinSlope(int n, double* p, double w, double factor)
{
    if (ShortCurve(n, p)) return kStatusIllegalArgument;
    NumWorkBuffer s(n);
    if (!s.ok()) return kStatusOutOfMemory;
    NumVecCopy(n, p, s.data());
    double step = factor * (p[n - 1] - p[0]) / (n - 1);
    // Both loops work inwards from fixed ends; entry n / 2 is moved by neither, only blended
    // below.
    for (int j = 1; j <= n / 2 - 1; ++j)
        if (s[j] - s[j - 1] < step) s[j] = s[j - 1] + step;
    for (int j = n - 2; j >= n / 2 + 1; --j)
        if (s[j + 1] - s[j] < step) s[j] = s[j + 1] - step;
    for (int i = 1; i <= n - 2; ++i) p[i] = w * (s[i - 1] + s[i + 1]) + (1 - 2 * w) * s[i];
    return kStatusOk;
}

StatusCode NumCurveMakeMonotone(int n, double* p)
{
    if (ShortCurve(n, p)) return kStatusIllegalArgument;
    if (p[0] > p[n - 1]) {
        // The values are copied before the ends are overwritten, as either extreme may sit there.
        auto [low, high] = std::minmax_element(p, p + n);
        double lowest = *low, highest = *high;
        p[0] = lowest;
        p[n - 1] = highest;
    }
    // Stops after 20 passes, with kStatusOk even if the curve still falls somewhere.
    for (int pass = 0; pass < 20 && !Rises(n, p); ++pass) NumCurveSmooth3(n, p, 0.2);
    return kStatusOk;
}

StatusCode NumCurveLimitToMonotone(int n, double* p, double x)
{
    if (ShortCurve(n, p)) return kStatusIllegalArgument;
    NumWorkBuffer monotone(n);
    if (!monotone.ok()) return kStatusOutOfMemory;
    NumVecCopy(n, p, monotone.data());
    StatusCode status = NumCurveMakeMonotone(n, monotone.data());
    if (status != kStatusOk) return status;
    // Half the band's width: a span of 10 with x = 0.1 allows 0.5 either way, and x = 0 yields the
    // monotone copy itself.
    double d = (monotone[n - 1] - monotone[0]) * x / 2;
    for (int i = 0; i < n; ++i) p[i] = std::min(std::max(p[i], monotone[i] - d), monotone[i] + d);
    return kStatusOk;
}

void NumCurveNormalize(int n, double* p)
{
    if (!p || n < 2) return;
    double span = p[n - 1] - p[0];
    if (span == 0) {
        NumRampLinear(n, p);
        return;
    }
    // The ends are set last because this loop still reads p[0].
    for (int i = 1; i <= n - 2; ++i) p[i] = (p[i] - p[0]) / span;
    p[0] = 0;
    p[n - 1] = 1;
}
