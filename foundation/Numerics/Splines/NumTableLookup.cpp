// Interval search by bisection and piecewise-linear table lookup.
#include "foundation/Numerics/Splines/NumTableLookup.h"

#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <cmath>

// Finds the interval of an increasing table by bisection and interpolates along its line. The
// table lookup settles both ends itself before it calls the search and then the interpolation.
int16_t NumTableFindInterval(int n, const double* xs, double x)
{
    if (n <= 0 || x <= xs[0]) return 0;
    if (x > xs[n - 1]) return static_cast<int16_t>(n - 1);
    int lo = 0;
    int hi = n - 1;
    while (lo + 1 < hi) {
        // With xs = 0, 1, 2, 3 and x = 1.5, mid = 1 raises lo to 1, mid = 2 lowers hi to 2, and
        // the answer is 1.
        int mid = (lo + hi) / 2;
        if (x >= xs[mid]) lo = mid;
        else hi = mid;
    }
    return static_cast<int16_t>(lo);
}

double NumInterpolateLinear(double x0, double y0, double x1, double y1, double x)
{
    if (std::fabs(x1 - x0) <= kNumPivotTolerance) return x;
    return y0 + (y1 - y0) / (x1 - x0) * (x - x0);
}

double NumTableLookupLinear(int n, const double* xs, const double* ys, double x)
{
    if (!xs || !ys || n <= 0) return x;
    if (x <= xs[0]) return ys[0];
    if (x >= xs[n - 1]) return ys[n - 1];
    int i = NumTableFindInterval(n, xs, x);
    return NumInterpolateLinear(xs[i], ys[i], xs[i + 1], ys[i + 1], x);
}

int NumTableIndex(double position, int length)
{
    if (!(position > 0.0)) return 0;
    const double last = length - 1;
    // Limiting happens in double because converting a value beyond int's range is undefined.
    return static_cast<int>(position < last ? position : last);
}
