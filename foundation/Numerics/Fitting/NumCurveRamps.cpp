// Linear and power ramps, and the logarithmic curve with its inverse.
#include "foundation/Numerics/Fitting/NumCurveRamps.h"

#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <algorithm>
#include <cmath>

// Fills ramps from index / (n - 1) and bends single values along a logarithm or its inverse, with
// no shared state.
void NumRampLinear(int n, double* out)
{
    // One point would divide 0 by 0.
    if (n == 1) {
        out[0] = 0;
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = static_cast<double>(i) / (n - 1);
}

void NumRampGamma(int n, double* out, double power)
{
    if (n == 1) {
        out[0] = 0;
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = std::pow(static_cast<double>(i) / (n - 1), power);
}

double NumLogCurve(double x, double b)
{
    // Near b = 1 the quotient tends to 0 / 0; its limit is x.
    if (std::fabs(1 - b) < kNumTolerance) return x;
    // The floor keeps the logarithm finite: b = 0.5, x = 2 gives 0.
    double g = std::log(std::max((b - 1) * x + 1, kNumTolerance));
    double lnB = std::log(b);
    return std::fabs(lnB) > kNumPivotTolerance ? g / lnB : g;
}

double NumExpCurve(double x, double b)
{
    if (std::fabs(1 - b) < kNumTolerance) return x;
    // For b = 4, x = 0.5: (2 - 1) / 3.
    return NumInterpolateLinear(1, 0, b, 1, std::pow(b, x));
}
