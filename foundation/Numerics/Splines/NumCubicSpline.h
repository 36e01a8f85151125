// Piecewise cubic splines over increasing, non-uniform knots in polynomial
// form: on interval i, S(x) = a[i] + b[i]t + c[i]t^2 + d[i]t^3 with t = x - xs[i].
// Interpolating splines with four kinds of end condition, the weighted
// smoothing spline, evaluation, and levels mapped through a natural spline.
#pragma once
#include "foundation/System/StatusCode.h"

// End conditions of the interpolating spline (e0 at the first, ek at the last knot).
enum NumSplineEndKind : int {
    kNumSplineNotAKnot = 0,      // third derivative continuous at the second and last-but-one knots
    kNumSplineFirstDerivative = 1,
    kNumSplineSecondDerivative = 2,  // e0 = ek = 0: the natural spline
    kNumSplineThirdDerivative = 3,
};

// The interval index of a spline is 16 bits wide (NumTableFindInterval).
inline constexpr int kNumSplineMaxIntervals = 32767;
// The most control points NumSplineMapValues takes.
inline constexpr int kNumSplineMapMaxPoints = 50;

// Interpolating spline through k + 1 points (xs strictly increasing). a and c
// receive k + 1 values, b and d k values. k = 1 stores only a[0] and a[1]: a
// straight line. 20103 for k < 1, an unknown kind or knots that do not rise,
// 20102 from the tridiagonal solve, 21002 without work memory.
StatusCode NumSplineCoefficients(int k, const double* xs, const double* ys, double e0, double ek, int kind,
                                 double* a, double* b, double* c, double* d);

// Natural spline g minimising sum w[i](ys[i] - g(xs[i]))^2 + integral g''^2 over
// k + 1 weighted points; a and c receive k + 1 values, b and d k values.
// 20103 for k < 6, knots that do not rise or a weight <= 0; 20102 from the band
// solve; 21002 without work memory.
StatusCode NumSmoothingSpline(int k, const double* xs, const double* ys, const double* weights, double* a,
                              double* b, double* c, double* d);

// The spline at x; outside the knots the end polynomials continue. With k = 1
// the line through (xs[0], a[0]) and (xs[1], a[1]), a[0] when the two knots are
// within 1.2e-7. 20103 for k < 1.
StatusCode NumSplineEval(int k, const double* xs, const double* a, const double* b, const double* c,
                         const double* d, double x, double* value);

// Maps n values through the natural spline of count control points on [0, 1]
// (at most 50), scaled to full scale F: each value's level g (i / (n - 1) with
// a non-zero ramp mode, value / F otherwise; 1 at or above 1) becomes
// min(S(g) F, F); values whose level lies below the first control point stay.
// 20103 for more than 50 or fewer than 2 control points, else the status of
// the spline build.
StatusCode NumSplineMapValues(int count, const double* xs, const double* ys, int n, double* values,
                              double fullScale, int mode);

// Shared by the spline builders: the k interval widths h[i] = xs[i+1] - xs[i];
// false when one is not above 0.
bool SplineKnotWidths(int k, const double* xs, double* h);
// b and d of every interval from a and c (c with k + 1 values).
void SplineFillSlopesAndCubics(int k, const double* h, const double* a, const double* c, double* b, double* d);
