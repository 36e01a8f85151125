// The interpolating cubic spline: the tridiagonal system for the interior
// curvatures with the end condition folded into its first and last rows, and
// evaluation on the interval that holds x. Work memory is sized to the knots.
#include "foundation/Numerics/Splines/NumCubicSpline.h"

#include "foundation/Numerics/Matrices/NumBandSolvers.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <cmath>

namespace {

// An end curvature as a linear form of its two inner neighbours:
// c_end = constant + near * c_next + far * c_after_next.
struct EndForm {
    double constant = 0;
    double near = 0;
    double far = 0;
};

double Slope(const double* ys, const double* h, int i)
{
    return (ys[i + 1] - ys[i]) / h[i];
}

// c_0 from c_1 and c_2 for the kind; h0 and h1 the first widths.
EndForm StartForm(int kind, double e0, double h0, double h1, double slope0)
{
    switch (kind) {
    case kNumSplineNotAKnot: return {0, 1 + h0 / h1, -h0 / h1};
    case kNumSplineFirstDerivative: return {1.5 * (slope0 - e0) / h0, -0.5, 0};
    case kNumSplineSecondDerivative: return {e0 / 2, 0, 0};
    default: return {-h0 * e0 / 2, 1, 0};
    }
}

// c_k from c_(k-1) and c_(k-2); hLast and hBefore the last two widths.
EndForm FinishForm(int kind, double ek, double hLast, double hBefore, double slopeLast)
{
    switch (kind) {
    case kNumSplineNotAKnot: return {0, 1 + hLast / hBefore, -hLast / hBefore};
    case kNumSplineFirstDerivative: return {1.5 * (ek - slopeLast) / hLast, -0.5, 0};
    case kNumSplineSecondDerivative: return {ek / 2, 0, 0};
    default: return {hLast * ek / 2, 1, 0};
    }
}

// Solves for c_1 .. c_(k-1) (k >= 2) into c + 1, the end forms folded in.
StatusCode SolveInteriorCurvatures(int k, const double* ys, const double* h, const EndForm& start,
                                   const EndForm& finish, double* work, double* c)
{
    int n = k - 1;
    double* sub = work;
    double* diag = work + n;
    double* super = work + 2 * n;
    double* rhs = c + 1;
    for (int j = 0; j < n; ++j) {
        int i = j + 1;
        sub[j] = h[i - 1];
        diag[j] = 2 * (h[i - 1] + h[i]);
        super[j] = h[i];
        rhs[j] = 3 * (Slope(ys, h, i) - Slope(ys, h, i - 1));
    }
    diag[0] += h[0] * start.near;
    rhs[0] -= h[0] * start.constant;
    diag[n - 1] += h[k - 1] * finish.near;
    rhs[n - 1] -= h[k - 1] * finish.constant;
    if (n == 1) {
        if (!(std::fabs(diag[0]) >= kNumPivotTolerance)) return kStatusDivisionByZero;
        rhs[0] /= diag[0];
        return kStatusOk;
    }
    super[0] += h[0] * start.far;
    sub[n - 1] += h[k - 1] * finish.far;
    return NumTridiagonalSolve(sub, n, false, diag, super, rhs);
}

// Not-a-knot on two intervals: the one parabola through the three points.
void FillParabola(const double* ys, const double* h, double* c)
{
    c[1] = (Slope(ys, h, 1) - Slope(ys, h, 0)) / (h[0] + h[1]);
    c[0] = c[2] = c[1];
}

}  // namespace

bool SplineKnotWidths(int k, const double* xs, double* h)
{
    for (int i = 0; i < k; ++i) {
        h[i] = xs[i + 1] - xs[i];
        if (!(h[i] > 0)) return false;
    }
    return true;
}

void SplineFillSlopesAndCubics(int k, const double* h, const double* a, const double* c, double* b, double* d)
{
    for (int i = 0; i < k; ++i) {
        b[i] = (a[i + 1] - a[i]) / h[i] - (2 * c[i] + c[i + 1]) * h[i] / 3;
        d[i] = (c[i + 1] - c[i]) / (3 * h[i]);
    }
}

StatusCode NumSplineCoefficients(int k, const double* xs, const double* ys, double e0, double ek, int kind,
                                 double* a, double* b, double* c, double* d)
{
    if (k < 1 || k > kNumSplineMaxIntervals || kind < 0 || kind > kNumSplineThirdDerivative)
        return kStatusMathIllegalArgument;
    NumWorkBuffer work(4LL * k);
    if (!work.ok()) return kStatusOutOfMemory;
    double* h = work.data();
    if (!SplineKnotWidths(k, xs, h)) return kStatusMathIllegalArgument;
    for (int i = 0; i <= k; ++i) a[i] = ys[i];
    if (k == 1) return kStatusOk;

    if (kind == kNumSplineNotAKnot && k == 2) {
        FillParabola(ys, h, c);
    } else {
        EndForm start = StartForm(kind, e0, h[0], h[1], Slope(ys, h, 0));
        EndForm finish = FinishForm(kind, ek, h[k - 1], h[k - 2], Slope(ys, h, k - 1));
        StatusCode status = SolveInteriorCurvatures(k, ys, h, start, finish, h + k, c);
        if (status != kStatusOk) return status;
        c[0] = start.constant + start.near * c[1] + (k > 2 ? start.far * c[2] : 0);
        c[k] = finish.constant + finish.near * c[k - 1] + (k > 2 ? finish.far * c[k - 2] : 0);
    }
    SplineFillSlopesAndCubics(k, h, a, c, b, d);
    return kStatusOk;
}

StatusCode NumSplineEval(int k, const double* xs, const double* a, const double* b, const double* c,
                         const double* d, double x, double* value)
{
    if (k < 1 || k > kNumSplineMaxIntervals) return kStatusMathIllegalArgument;
    if (k == 1) {
        // A degenerate interval answers its value, never the argument itself.
        bool degenerate = std::fabs(xs[1] - xs[0]) <= kNumPivotTolerance;
        *value = degenerate ? a[0] : NumInterpolateLinear(xs[0], a[0], xs[1], a[1], x);
        return kStatusOk;
    }
    int i = NumTableFindInterval(k, xs, x);
    double t = x - xs[i];
    *value = ((d[i] * t + c[i]) * t + b[i]) * t + a[i];
    return kStatusOk;
}
