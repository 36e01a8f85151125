// Levels mapped through a natural spline of control points on [0, 1]: the
// transfer curves of separations and corrections. The coefficient buffers are
// sized to the control points given.
#include "foundation/Numerics/Splines/NumCubicSpline.h"

#include "foundation/Numerics/Arithmetic/NumScratch.h"

#include <algorithm>
#include <cmath>

namespace {

// The relative level of value j: its place in the ramp, or the value itself
// over full scale; anything at or above 1 (or not a number) counts as 1.
double RelativeLevel(int j, int n, double value, double fullScale, int mode)
{
    double g;
    if (mode != 0) {
        g = j == n - 1 ? 1.0 : static_cast<double>(j) / (n - 1);
    } else {
        if (std::fabs(value - fullScale) < 0.0001) return 1.0;
        g = value / fullScale;
    }
    return g < 1.0 ? g : 1.0;
}

}  // namespace

StatusCode NumSplineMapValues(int count, const double* xs, const double* ys, int n, double* values,
                              double fullScale, int mode)
{
    if (count < 2 || count > kNumSplineMapMaxPoints) return kStatusMathIllegalArgument;
    NumScratch<4 * kNumSplineMapMaxPoints> coefficients(4LL * count);
    if (!coefficients.ok()) return kStatusOutOfMemory;
    double* a = coefficients.data();
    double* b = a + count;
    double* c = b + count;
    double* d = c + count;
    int k = count - 1;
    StatusCode status = NumSplineCoefficients(k, xs, ys, 0, 0, kNumSplineSecondDerivative, a, b, c, d);
    if (status != kStatusOk) return status;
    for (int j = 0; j < n; ++j) {
        double g = RelativeLevel(j, n, values[j], fullScale, mode);
        if (!(g >= xs[0])) continue;
        double s = 0;
        NumSplineEval(k, xs, a, b, c, d, g, &s);
        values[j] = std::min(s * fullScale, fullScale);
    }
    return kStatusOk;
}
