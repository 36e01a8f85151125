// Uniform cubic B-spline lookup tables: a coefficient vector over an even grid
// that turns a sampled function into a smooth one, cheap to evaluate. The
// gamut code keeps its hue- and lightness-dependent correction curves in them.
#pragma once
#include "foundation/Numerics/Matrices/KelMatrix.h"
#include "foundation/System/StatusCode.h"

// The pole of the interpolating cubic B-spline filter (its gain is 6).
inline constexpr double kSplinePole = -0.2679491924311228;  // sqrt(3) - 2

// Coefficients c[0 .. N-1] as a 1 x N vector. The value at x: t = x * scale,
// i = trunc(t), f = t - i, and w0 c[i] + w1 c[i+1] + w2 c[i+2] + w3 c[i+3] with
// the uniform cubic B-spline weights, so knot k has (c[k] + 4c[k+1] + c[k+2]) / 6.
class splineLookupTable1D : public kelVectorG<double> {
public:
    double scale = 1.0;
    double range = 1.0;

    splineLookupTable1D() = default;

    // The natural interpolating spline of n samples on the unit grid: N = n + 3,
    // range 1, scale n - 1. 20003 for n < 1; the resize status otherwise.
    virtual StatusCode BuildFromSamples(const double* samples, int n);
    // The interpolating spline of one period of n samples: N = n + 4 with the
    // first coefficients repeated at the end, range 1, scale n.
    virtual StatusCode BuildPeriodic(const double* samples, int n);

    StatusCode BuildFrom(const kelVectorG<double>& samples);
    StatusCode BuildPeriodicFrom(const kelVectorG<double>& samples);
    // 20101 for a range <= 0; otherwise scale = (N - 4) / range.
    StatusCode SetRange(double newRange);
    // Range, scale and an independent copy of the coefficients.
    StatusCode CopyFrom(const splineLookupTable1D& other);
    using kelVectorG<double>::CopyFrom; // the plain coefficient copy stays callable

    // N - 3 values per knot: the value, the slope per knot step and the second
    // difference; empty when the buffer cannot be had.
    kelVectorG<double> KnotValues() const;
    kelVectorG<double> FirstDifferences() const;
    kelVectorG<double> SecondDifferences() const;

    // The value at x; the caller keeps x within 0 .. range (beyond it the end
    // pieces continue, no coefficient outside the table is read).
    double Lookup(double x) const;
    // x below 0 (or not a number) taken as 0, at or above the range as the range.
    double LookupClamped(double x) const;
};

// A rows x columns coefficient matrix with a range and a scale per axis.
class splineLookupTable2D : public kelMatrixG<double> {
public:
    double rangeRows = 1.0;
    double rangeColumns = 1.0;
    double scaleRows = 1.0;
    double scaleColumns = 1.0;

    // 20101 when either range is <= 0; otherwise scale = (count - 4) / range per axis.
    StatusCode SetRanges(double rowRange, double columnRange);
};
