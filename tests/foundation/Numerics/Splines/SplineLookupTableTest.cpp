// Uniform B-spline tables: interpolation against GSL's natural and periodic
// cubic splines on the same grid, the closed-form starts on both sides of the
// truncation, ranges, lookups at and beyond the ends, copies and derived vectors.
#include "foundation/Numerics/Splines/SplineLookupTable.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using GslInterp = std::unique_ptr<gsl_interp, decltype(&gsl_interp_free)>;

// The generator is shared by reference, so each call continues its sequence and the fixed seed in
// the test makes the data repeatable.
std::vector<double> RandomSamples(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x) v = u(rng);
    return x;
}

// Compares the table at fractional inputs with GSL's spline through the same
// points at positions 0 .. count - 1.
void ExpectMatchesGsl(const splineLookupTable1D& table, const gsl_interp_type* type, std::vector<double> ys,
                      double tolerance)
{
    // GSL's default handler aborts the program; with it off, a failure comes back as a status that
    // the assertion below can report.
    gsl_set_error_handler_off();
    int count = static_cast<int>(ys.size());
    std::vector<double> xs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) xs[size_t(i)] = i;
    GslInterp gsl(gsl_interp_alloc(type, size_t(count)), gsl_interp_free);
    ASSERT_EQ(gsl_interp_init(gsl.get(), xs.data(), ys.data(), size_t(count)), GSL_SUCCESS);
    // Eight steps per interval visit the knots and seven points between them. Eighths are exact in
    // binary, so the knots are hit exactly: 3 points give positions 0, 0.125, ... 2.
    for (int step = 0; step <= 8 * (count - 1); ++step) {
        double position = step / 8.0;
        double expected = gsl_interp_eval(gsl.get(), xs.data(), ys.data(), position, nullptr);
        // Lookup multiplies its input by scale, so dividing by scale first addresses the table in
        // knot units.
        EXPECT_NEAR(table.Lookup(position / table.scale), expected, tolerance) << "at " << position << " of " << count;
    }
}

}  // namespace

TEST(SplineLookupTable, InterpolatesLikeTheNaturalCubicSpline)
{
    std::mt19937 rng(23);
    for (int n : {2, 3, 5, 12, 20, 21, 22, 40, 300}) {
        std::vector<double> x = RandomSamples(n, rng);
        splineLookupTable1D table;
        ASSERT_EQ(table.BuildFromSamples(x.data(), n), kStatusOk);
        // A lookup at the last knot, position n - 1, reads the four coefficients n - 1 to n + 2,
        // which makes n + 3 in all.
        EXPECT_EQ(table.Size(), n + 3);
        EXPECT_EQ(table.scale, n - 1);
        EXPECT_EQ(table.range, 1.0);
        // Exact starts below 21 samples; from 21 on the start sum is cut after z^13.
        double tolerance = n < 21 ? 1e-12 : 1e-8;
        kelVectorG<double> knots = table.KnotValues();
        ASSERT_EQ(knots.Size(), n);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(knots[k], x[size_t(k)], tolerance) << n << " knot " << k;
        // GSL's natural cubic needs at least three points, so two samples are checked at the knots
        // only.
        if (n >= 3) ExpectMatchesGsl(table, gsl_interp_cspline, x, tolerance);
    }
}

TEST(SplineLookupTable, QuadraticSamplesAndSingleSample)
{
    const double x[] = {0, 1, 4, 9};
    splineLookupTable1D table;
    ASSERT_EQ(table.BuildFromSamples(x, 4), kStatusOk);
    kelVectorG<double> knots = table.KnotValues(), curvature = table.SecondDifferences();
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(knots[k], x[k], 1e-14);
    // The samples are quadratic, yet the curvature at both ends is zero: this is the natural end
    // condition, not a fit of the parabola.
    EXPECT_NEAR(curvature[0], 0.0, 1e-14);
    EXPECT_NEAR(curvature[3], 0.0, 1e-14);
    EXPECT_EQ(table[1], 0.0);  // the ends are set, not filtered
    EXPECT_EQ(table[4], 9.0);

    const double one = 2.5;
    ASSERT_EQ(table.BuildFromSamples(&one, 1), kStatusOk);
    EXPECT_EQ(table.Size(), 4);
    // One sample gives a constant table, with the usual n + 3 = 4 coefficients.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i], 2.5);
    EXPECT_EQ(table.BuildFromSamples(&one, 0), kStatusIllegalArgument);
}

TEST(SplineLookupTable, PeriodicInterpolationAgreesWithGsl)
{
    std::mt19937 rng(29);
    const double constant[] = {0.7, 0.7, 0.7, 0.7, 0.7};
    splineLookupTable1D flat;
    ASSERT_EQ(flat.BuildPeriodic(constant, 5), kStatusOk);
    ASSERT_EQ(flat.Size(), 9);
    // The B-spline weights sum to 1, so constant samples must give the same constant as
    // coefficients.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(flat[i], 0.7, 1e-15);

    for (int n : {1, 2, 3, 7, 20, 21, 64}) {
        std::vector<double> x = RandomSamples(n, rng);
        splineLookupTable1D table;
        ASSERT_EQ(table.BuildPeriodic(x.data(), n), kStatusOk);
        EXPECT_EQ(table.Size(), n + 4);
        // The period also has a piece from the last sample back to the first, so there are n
        // pieces here against n - 1 in the natural table.
        EXPECT_EQ(table.scale, n);
        double tolerance = n < 21 ? 1e-12 : 1e-9;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(table[n + i], table[i]) << "wrap " << i;  // repeated copies
        kelVectorG<double> knots = table.KnotValues();  // n + 1 knots: the last is the first again
        for (int k = 0; k <= n; ++k) EXPECT_NEAR(knots[k], x[size_t(k % n)], tolerance) << n << " knot " << k;
        if (n >= 2) {
            // GSL's periodic spline expects equal first and last values, so the first sample is
            // repeated at position n.
            std::vector<double> closed = x;
            closed.push_back(x[0]);
            ExpectMatchesGsl(table, gsl_interp_cspline_periodic, closed, tolerance);
        }
    }
}

TEST(SplineLookupTable, RangesAndClampedLookups)
{
    std::vector<double> x(10);
    for (int i = 0; i < 10; ++i) x[size_t(i)] = std::sqrt(i);
    splineLookupTable1D table;
    ASSERT_EQ(table.BuildFromSamples(x.data(), 10), kStatusOk);
    ASSERT_EQ(table.SetRange(2), kStatusOk);
    // Scale is pieces divided by range: 10 samples have 9 pieces, and 9 / 2 = 4.5.
    EXPECT_EQ(table.scale, 4.5);
    EXPECT_EQ(table.range, 2.0);
    // NaN must be refused as well as zero and negative values, and a refused call leaves the
    // earlier range in place.
    for (double bad : {0.0, -1.0, double(NAN)}) EXPECT_EQ(table.SetRange(bad), kStatusMathError);
    EXPECT_EQ(table.range, 2.0);

    EXPECT_NEAR(table.Lookup(2.0), 3.0, 1e-12);  // the last knot
    // 8/9 times the scale 4.5 is position 4, where the sample is sqrt(4) = 2.
    EXPECT_NEAR(table.Lookup(2.0 / 9 * 4), 2.0, 1e-12);
    EXPECT_EQ(table.LookupClamped(-1), table.Lookup(0));
    // The clamped lookup sends NaN to the start of the table, while the plain Lookup below passes
    // it through.
    EXPECT_EQ(table.LookupClamped(NAN), table.Lookup(0));
    EXPECT_EQ(table.LookupClamped(7), table.Lookup(2));
    // Beyond the range the last piece continues; no coefficient past the end is read.
    double t = 2.5 * 4.5 - 9;
    // Cubic B-spline weights taken at t = 2.25, outside the usual 0 to 1: input 2.5 is position
    // 11.25, measured here from knot 9. w1 is the remainder, so the four weights still sum to 1.
    double w3 = t * t * t / 6, w0 = t * (t - 1) / 2 + 1.0 / 6 - w3, w2 = t + w0 - 2 * w3, w1 = 1 - w0 - w2 - w3;
    EXPECT_NEAR(table.Lookup(2.5), w0 * table[9] + w1 * table[10] + w2 * table[11] + w3 * table[12], 1e-12);
    EXPECT_TRUE(std::isnan(table.Lookup(NAN)));
    // A table without coefficients answers 0.
    EXPECT_EQ(splineLookupTable1D().Lookup(0.5), 0.0);
}

TEST(SplineLookupTable, CopiesAndDerivedVectors)
{
    const double coefficients[] = {1, 2, 4, 8, 16};
    splineLookupTable1D table;
    ASSERT_EQ(table.SetFromArray(coefficients, 1, 5), kStatusOk);
    ASSERT_EQ(table.SetRange(0.5), kStatusOk);
    struct Expected { kelVectorG<double> v; double first, second; };
    // Worked from 1, 2, 4, 8, 16. Knot values are (1 + 4*2 + 4) / 6 = 13/6 and (2 + 4*4 + 8) / 6 =
    // 26/6. First differences are (4 - 1) / 2 and (8 - 2) / 2. Second differences are 1 - 2*2 + 4
    // = 1 and 2 - 2*4 + 8 = 2.
    for (const Expected& e : {Expected{table.KnotValues(), 13.0 / 6, 26.0 / 6}, Expected{table.FirstDifferences(), 1.5, 3},
                              Expected{table.SecondDifferences(), 1, 2}}) {
        ASSERT_EQ(e.v.Size(), 2);
        EXPECT_DOUBLE_EQ(e.v[0], e.first);
        EXPECT_DOUBLE_EQ(e.v[1], e.second);
    }
    splineLookupTable1D copy;
    ASSERT_EQ(copy.CopyFrom(table), kStatusOk);
    EXPECT_EQ(copy.range, 0.5);
    // Five coefficients hold 5 - 4 = 1 piece, and 1 / 0.5 = 2.
    EXPECT_EQ(copy.scale, 2.0);
    copy[0] = 99;
    EXPECT_EQ(table[0], 1.0);  // deep
    EXPECT_EQ(splineLookupTable1D().KnotValues().Size(), 0);
}

TEST(SplineLookupTable, BuildFromVectorGoesThroughTheVirtualBuild)
{
    struct Counting : splineLookupTable1D {
        int builds = 0, periodic = 0;
        // Counts the call, then runs the real build. The qualified name is needed, since an
        // unqualified call would come back to this override without end.
        StatusCode BuildFromSamples(const double* x, int n) override { return ++builds, splineLookupTable1D::BuildFromSamples(x, n); }
        StatusCode BuildPeriodic(const double* x, int n) override { return ++periodic, splineLookupTable1D::BuildPeriodic(x, n); }
    };
    kelVectorG<double> samples(4);
    for (int i = 0; i < 4; ++i) samples[i] = i;
    Counting table;
    splineLookupTable1D& base = table;
    ASSERT_EQ(base.BuildFrom(samples), kStatusOk);
    ASSERT_EQ(base.BuildPeriodicFrom(samples), kStatusOk);
    EXPECT_EQ(table.builds, 1);
    EXPECT_EQ(table.periodic, 1);
    // The periodic build ran last and replaced the first result: 4 samples + 4 repeated
    // coefficients.
    EXPECT_EQ(table.Size(), 8);
}

TEST(SplineLookupTable, TwoDimensionalRanges)
{
    splineLookupTable2D table;
    EXPECT_EQ(table.scaleRows, 1.0);
    EXPECT_EQ(table.rangeColumns, 1.0);
    ASSERT_EQ(table.Resize(8, 12), kStatusOk);
    ASSERT_EQ(table.SetRanges(2, 4), kStatusOk);
    // Each direction follows the one-dimensional rule: (8 - 4) / 2 = 2 for rows and (12 - 4) / 4 =
    // 2 for columns.
    EXPECT_EQ(table.scaleRows, 2.0);
    EXPECT_EQ(table.scaleColumns, 2.0);
    EXPECT_EQ(table.rangeRows, 2.0);
    EXPECT_EQ(table.SetRanges(1, 0), kStatusMathError);
    EXPECT_EQ(table.SetRanges(-1, 1), kStatusMathError);
    EXPECT_EQ(table.rangeColumns, 4.0);
}
