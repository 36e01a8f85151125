// Curve shaping, ramps, the logarithmic curves and the ascending sort.
#include "foundation/Numerics/Fitting/NumCurveRamps.h"
#include "foundation/Numerics/Fitting/NumCurveShape.h"
#include "foundation/Numerics/Arithmetic/NumSort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// ASSERT leaves only this helper, so the calling test goes on after a size mismatch.
void ExpectCurve(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

// Equal neighbours pass, so a flat stretch counts as rising.
bool Rises(const std::vector<double>& p)
{
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i - 1] > p[i]) return false;
    return true;
}

}  // namespace

TEST(NumCurveTools, SmoothingUsesTheUpdatedNeighbourAndMinimumSlopeThePlainCopy)
{
    std::vector<double> p = {0, 1, 0, 1, 0};
    ASSERT_EQ(NumCurveSmooth3(5, p.data(), 0.25), kStatusOk);
    // The ends stay fixed and each new value feeds the next: 0.5 * 1 = 0.5, then 0.25 * 0.5 + 0.25
    // * 1 = 0.375, then 0.25 * 0.375 + 0.5 * 1 = 0.59375.
    ExpectCurve(p, {0, 0.5, 0.375, 0.59375, 0});

    std::vector<double> flat = {0, 0, 0, 1, 1, 1};
    ASSERT_EQ(NumCurveEnforceMinSlope(6, flat.data(), 0, 0.5), kStatusOk);  // steps of 0.1 from both ends
    ExpectCurve(flat, {0, 0.1, 0.2, 1, 0.9, 1});
    std::vector<double> smoothed = {0, 0, 0, 1, 1, 1};
    ASSERT_EQ(NumCurveEnforceMinSlope(6, smoothed.data(), 0.25, 0.5), kStatusOk);
    // The slope is enforced first, giving the curve above, which is then smoothed from an
    // unchanged copy: 0.25 * 0.2 + 0.5 * 1 + 0.25 * 0.9 = 0.775. Smoothing in place would give
    // 0.81875 there.
    ExpectCurve(smoothed, {0, 0.1, 0.375, 0.775, 0.95, 1});
}

TEST(NumCurveTools, MakingMonotone)
{
    std::vector<double> falling = {1, 0.5, 0.7, 0};
    ASSERT_EQ(NumCurveMakeMonotone(4, falling.data()), kStatusOk);
    ExpectCurve(falling, {0, 0.5, 0.7, 1});  // ends swapped in, no smoothing needed

    std::vector<double> dip = {0, 0.6, 0.4, 1};
    ASSERT_EQ(NumCurveMakeMonotone(4, dip.data()), kStatusOk);
    ExpectCurve(dip, {0, 0.44, 0.528, 1});  // one pass of weight 0.2 makes it rise

    std::vector<double> deep = {0, 0.9, 0.1, 1};
    std::vector<double> once = deep;
    // One pass gives 0.56 and 0.372, which still falls; a second gives about 0.41 and 0.505.
    NumCurveSmooth3(4, once.data(), 0.2);
    ASSERT_EQ(NumCurveMakeMonotone(4, deep.data()), kStatusOk);
    EXPECT_TRUE(Rises(deep));
    EXPECT_FALSE(Rises(once));  // it took more than one pass
    EXPECT_EQ(deep[0], 0.0);
    EXPECT_EQ(deep[3], 1.0);

    std::vector<double> stubborn = {0, 100, -100, 100, -100, 1};
    EXPECT_EQ(NumCurveMakeMonotone(6, stubborn.data()), kStatusOk);  // 20 passes, then as it is

    std::vector<double> wild = {0, 0.9, 0.1, 0.5, 1};
    std::vector<double> monotone = wild;
    NumCurveMakeMonotone(5, monotone.data());
    ASSERT_EQ(NumCurveLimitToMonotone(5, wild.data(), 0.1), kStatusOk);
    // The tolerance is a share of the monotone curve's range, split to both sides: 1 * 0.1 / 2 =
    // 0.05. Points outside the band move to its edge, so the limited curve may still dip a little.
    double d = (monotone[4] - monotone[0]) * 0.1 / 2;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_LE(wild[i], monotone[i] + d + 1e-15) << i;
        EXPECT_GE(wild[i], monotone[i] - d - 1e-15) << i;
    }
    EXPECT_NEAR(wild[1], monotone[1] + d, 1e-15);
    EXPECT_NEAR(wild[2], monotone[2] - d, 1e-15);
}

TEST(NumCurveTools, ShortCurvesAreRejected)
{
    double two[] = {0, 1};
    EXPECT_EQ(NumCurveSmooth3(2, two, 0.1), kStatusIllegalArgument);
    EXPECT_EQ(NumCurveEnforceMinSlope(2, two, 0.1, 0.1), kStatusIllegalArgument);
    EXPECT_EQ(NumCurveMakeMonotone(3, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(NumCurveLimitToMonotone(2, two, 0.1), kStatusIllegalArgument);
}

TEST(NumCurveTools, NormalisingAndRamps)
{
    std::vector<double> p = {2, 3, 6, 4};
    NumCurveNormalize(4, p.data());
    // Each value becomes (v - 2) / (4 - 2): only the ends are tied to 0 and 1, so the inner 6
    // becomes 2.
    ExpectCurve(p, {0, 0.5, 2, 1});
    std::vector<double> level = {3, 1, 5, 3};
    NumCurveNormalize(4, level.data());
    ExpectCurve(level, {0, 1.0 / 3, 2.0 / 3, 1});  // equal ends: the linear ramp

    std::vector<double> ramp(5), gamma(5), single(1, 9);
    NumRampLinear(5, ramp.data());
    ExpectCurve(ramp, {0, 0.25, 0.5, 0.75, 1});
    NumRampGamma(5, gamma.data(), 2);
    ExpectCurve(gamma, {0, 0.0625, 0.25, 0.5625, 1});
    // One point has no interval to divide by; the 9 put there first shows that 0 was written.
    NumRampLinear(1, single.data());
    EXPECT_EQ(single[0], 0.0);
}

TEST(NumCurveTools, LogarithmicCurveAndItsInverse)
{
    EXPECT_EQ(NumLogCurve(0.5, 1), 0.5);
    // Base 1 would mean dividing by log(1) = 0, so a base this close to 1 gives the identity.
    EXPECT_EQ(NumExpCurve(0.5, 1 + 1e-7), 0.5);
    for (double b : {0.2, 3.0, 10.0, 1000.0}) {
        EXPECT_NEAR(NumLogCurve(0, b), 0.0, 1e-15) << b;
        EXPECT_NEAR(NumLogCurve(1, b), 1.0, 1e-15) << b;
        for (double x : {0.1, 0.37, 0.8}) EXPECT_NEAR(NumExpCurve(NumLogCurve(x, b), b), x, 1e-12) << b << " " << x;
    }
    EXPECT_NEAR(NumLogCurve(0.5, 10), std::log10(5.5), 1e-15);
    // The argument 1 + x * (b - 1) is 5.5 in the line above but -8 here, outside the logarithm's
    // domain.
    EXPECT_NEAR(NumLogCurve(-1, 10), std::log(1.2e-6) / std::log(10.0), 1e-12);  // argument kept at 1.2e-6
}

TEST(NumCurveTools, SortAscendingCarriesTheCompanion)
{
    std::vector<double> x = {0.5, 0.1, 0.9, 0.1, 0.3}, y = {5, 1, 9, 2, 3};
    ASSERT_EQ(NumSortAscending(5, x.data(), y.data()), kStatusOk);
    ExpectCurve(x, {0.1, 0.1, 0.3, 0.5, 0.9});
    EXPECT_EQ(y[2], 3.0);
    EXPECT_EQ(y[3], 5.0);
    // The two keys of 0.1 are equal and the order of their companions 1 and 2 is left open, so
    // only the sum is checked.
    EXPECT_EQ(y[0] + y[1], 3.0);
    std::vector<double> alone = {3, 2, 1};
    ASSERT_EQ(NumSortAscending(3, alone.data(), nullptr), kStatusOk);
    ExpectCurve(alone, {1, 2, 3});
}
