// Evaluation, ranges, copies and the per-knot derived vectors of the uniform
// cubic B-spline tables.
#include "foundation/Numerics/Splines/SplineLookupTable.h"

#include <cmath>

namespace {

// A vector of N - 3 values, one per knot, from three neighbouring coefficients.
template <typename PerKnot>
kelVectorG<double> DerivedVector(const splineLookupTable1D& table, PerKnot perKnot)
{
    // Each knot needs three neighbouring coefficients. With n = 5 samples BuildFromSamples stores
    // 8 coefficients, so 5 values come out and the last coefficient is not read.
    int count = table.Size() - 3;
    if (count <= 0) return kelVectorG<double>();
    kelVectorG<double> out(count);
    if (!out.elements) return kelVectorG<double>();
    for (int i = 0; i < count; ++i) out[i] = perKnot(table[i], table[i + 1], table[i + 2]);
    return out;
}

}  // namespace

StatusCode splineLookupTable1D::BuildFrom(const kelVectorG<double>& samples)
{
    return BuildFromSamples(samples.elements, samples.Size());
}

StatusCode splineLookupTable1D::BuildPeriodicFrom(const kelVectorG<double>& samples)
{
    return BuildPeriodic(samples.elements, samples.Size());
}

StatusCode splineLookupTable1D::SetRange(double newRange)
{
    // The negated test also turns away a NaN range, and the old range and scale then stay in
    // force.
    if (!(newRange > 0)) return kStatusMathError;
    range = newRange;
    // There are N - 4 pieces between the first and last knot, so x = newRange lands on t = N - 4.
    // With 202 coefficients and range 0.99 the scale is 198 / 0.99 = 200, a knot every 0.005. The
    // size must be final before this call.
    scale = (Size() - 4) / newRange;
    return kStatusOk;
}

StatusCode splineLookupTable1D::CopyFrom(const splineLookupTable1D& other)
{
    StatusCode status = kelVectorG<double>::CopyFrom(other);
    if (status != kStatusOk) return status;
    range = other.range;
    scale = other.scale;
    return kStatusOk;
}

kelVectorG<double> splineLookupTable1D::KnotValues() const
{
    return DerivedVector(*this, [](double c0, double c1, double c2) { return (c0 + 4 * c1 + c2) / 6; });
}

kelVectorG<double> splineLookupTable1D::FirstDifferences() const
{
    // The slope is per knot step; multiply by scale for the slope in x.
    return DerivedVector(*this, [](double c0, double, double c2) { return (c2 - c0) / 2; });
}

kelVectorG<double> splineLookupTable1D::SecondDifferences() const
{
    return DerivedVector(*this, [](double c0, double c1, double c2) { return c0 + c2 - 2 * c1; });
}

double splineLookupTable1D::Lookup(double x) const
{
    int last = Size() - 4;  // the last piece that has four coefficients
    if (last < 0) return 0.0;
    double t = x * scale;
    double whole = std::trunc(t);
    // NaN passes both comparisons below and must leave before the conversion to int, which is
    // undefined for it.
    if (std::isnan(whole)) return whole;
    // Outside the table the end pieces continue instead of reading past it.
    if (whole < 0) whole = 0;
    // At x = range, t equals last and f is 0. Beyond it f grows past 1, which extends the last
    // cubic.
    if (whole > last) whole = last;
    int i = static_cast<int>(whole);
    double f = t - whole;
    double w3 = f * f * f / 6;
    // This is (1 - f)^3 / 6 expanded. At f = 0.5, w0 and w3 are 1/48 and w2 is 23/48; w1 takes the
    // remainder, so the weights sum to 1 and equal coefficients give back their own value.
    double w0 = f * (f - 1) / 2 + 1.0 / 6 - w3;
    double w2 = f + w0 - 2 * w3;
    double w1 = 1 - w0 - w2 - w3;
    const double* c = elements + i;
    return w0 * c[0] + w1 * c[1] + w2 * c[2] + w3 * c[3];
}

double splineLookupTable1D::LookupClamped(double x) const
{
    if (!(x >= 0)) x = 0;
    if (x >= range) x = range;
    return Lookup(x);
}

StatusCode splineLookupTable2D::SetRanges(double rowRange, double columnRange)
{
    // Both ranges are tested before anything is stored, so a failure changes neither axis.
    if (!(rowRange > 0) || !(columnRange > 0)) return kStatusMathError;
    rangeRows = rowRange;
    rangeColumns = columnRange;
    scaleRows = (this->rows - 4) / rowRange;
    scaleColumns = (this->columns - 4) / columnRange;
    return kStatusOk;
}
