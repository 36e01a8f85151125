// Vector kernels: the pairwise split of sums, the guarded divisions and the
// edge conventions other layers rely on.
#include "foundation/Numerics/Matrices/NumVector.h"

#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Adds strictly left to right, rounding after each step. The tests rebuild a split sum by adding
// several of these runs, so the expected grouping is spelled out at the call.
double PlainSum(const double* a, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i];
    return s;
}

// A large first value swallows every later 1 in a plain running sum, so the
// way a sum is split shows in its result.
std::vector<double> Swallowing(int n)
{
    std::vector<double> v(static_cast<size_t>(n), 1.0);
    // Doubles near 1e16 lie 2 apart, so 1e16 + 1 is a tie that rounds back to 1e16 and the ones
    // vanish one at a time. Added to each other first, they survive.
    v[0] = 1e16;
    return v;
}

}  // namespace

TEST(NumVector, SumIsPlainUpTo32AndSplitsAbove)
{
    std::vector<double> v32 = Swallowing(32);
    EXPECT_EQ(NumVecSum(32, v32.data()), PlainSum(v32.data(), 32));
    EXPECT_EQ(NumVecSum(32, v32.data()), 1e16);

    std::vector<double> v33 = Swallowing(33);
    // The first 16 elements sum to 1e16 and the other 17 to 17, so the total rounds to 1e16 + 16,
    // while one running sum stays at 1e16.
    double split = PlainSum(v33.data(), 16) + PlainSum(v33.data() + 16, 17);
    EXPECT_EQ(NumVecSum(33, v33.data()), split);
    EXPECT_NE(split, PlainSum(v33.data(), 33));

    // 70 = 35 + 35, each half split again into 17 + 18.
    std::vector<double> v70 = Swallowing(70);
    const double* a = v70.data();
    double expected = (PlainSum(a, 17) + PlainSum(a + 17, 18)) + (PlainSum(a + 35, 17) + PlainSum(a + 52, 18));
    EXPECT_EQ(NumVecSum(70, a), expected);
}

TEST(NumVector, DotSplitsLikeTheSum)
{
    std::vector<double> a = Swallowing(33);
    std::vector<double> ones(33, 1.0);
    // Multiplying by ones leaves the addends as they are, so a dot product that ran straight
    // through would give 1e16 and differ.
    EXPECT_EQ(NumVecDot(33, a.data(), ones.data()), NumVecSum(33, a.data()));
    EXPECT_EQ(NumVecNormSquared(3, std::vector<double>{1, 2, 2}.data()), 9.0);
    EXPECT_EQ(NumVecNorm(3, std::vector<double>{1, 2, 2}.data()), 3.0);
    double p[] = {1, 5}, q[] = {4, 1};
    EXPECT_EQ(NumVecDistanceSquared(2, p, q), 25.0);
    EXPECT_EQ(NumVecDistance(2, p, q), 5.0);
}

TEST(NumVector, NonPositiveCountsDoNothing)
{
    double a[2] = {7, 8};
    EXPECT_EQ(NumVecFill(0, a, 1.0), 0);
    // The count comes back as given, not clamped to zero.
    EXPECT_EQ(NumVecFill(-3, a, 1.0), -3);
    NumVecCopy(-1, a + 1, a);
    NumVecScale(0, a, 2.0, a);
    NumVecNormalize(0, a, a);
    EXPECT_EQ(a[0], 7.0);
    EXPECT_EQ(a[1], 8.0);
    EXPECT_EQ(NumVecSum(-1, a), 0.0);
    EXPECT_EQ(NumVecDot(0, a, a), 0.0);
}

TEST(NumVector, GuardedDivisionClampAndNormalize)
{
    double num[] = {-4.0, 6.0, 0.0};
    double den[] = {0.0, 3.0, 0.0};
    double out[3];
    NumVecDivide(3, num, den, out);
    EXPECT_EQ(out[0], kNumUnbounded);  // also for a negative numerator
    EXPECT_EQ(out[1], 2.0);
    // 0/0 takes the same value instead of becoming NaN.
    EXPECT_EQ(out[2], kNumUnbounded);

    double in[] = {-1.0, 1.5, 3.0};
    NumVecClamp(3, in, 2.0, 1.0, out);  // hi wins when lo > hi
    for (double v : out) EXPECT_EQ(v, 1.0);
    NumVecClamp(3, in, 0.0, 2.0, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 1.5);
    EXPECT_EQ(out[2], 2.0);

    double zero[] = {0.0, -0.0, 0.0};
    NumVecNormalize(3, zero, out);
    EXPECT_EQ(out[0], 0.0);
    double v[] = {3.0, 0.0, 4.0};
    NumVecNormalize(3, v, v);  // in place
    // Exact equality needs 3 / 5: multiplying by a rounded 1 / 5 would give 0.6000000000000001.
    EXPECT_EQ(v[0], 0.6);
    EXPECT_EQ(v[2], 0.8);
}

TEST(NumVector, ElementwiseKernelsAllowInPlaceOutput)
{
    double a[] = {1, 2, 3, 4, 5};
    double b[] = {5, 4, 3, 2, 1};
    double out[5];
    NumVecAdd(5, a, b, out);
    for (double v : out) EXPECT_EQ(v, 6.0);
    NumVecSubtract(5, a, b, out);
    EXPECT_EQ(out[0], -4.0);
    NumVecMultiply(5, a, b, out);
    EXPECT_EQ(out[1], 8.0);
    // The output replaces one of the inputs: 2 x 1 - 5 = -3 comes first and 2 x 5 - 1 = 9 last.
    NumVecCombine(5, 2.0, a, -1.0, b, a);
    EXPECT_EQ(a[0], -3.0);
    EXPECT_EQ(a[4], 9.0);
    NumVecScale(5, b, 0.5, b);
    EXPECT_EQ(b[0], 2.5);
    NumVecSwap(5, a, b);
    EXPECT_EQ(a[0], 2.5);
    EXPECT_EQ(b[0], -3.0);

    double overlap[] = {1, 2, 3, 4, 5};
    // Source and target share three elements. A simple forward loop would spread the 1 through to
    // overlap[4], so the copy must act as if it read everything before writing.
    NumVecCopy(4, overlap, overlap + 1);
    EXPECT_EQ(overlap[4], 4.0);
    EXPECT_EQ(overlap[1], 1.0);

    int ints[4] = {};
    NumIntVecSet(4, ints, 9, -2, 7, 0);
    EXPECT_EQ(ints[0], 9);
    EXPECT_EQ(ints[1], -2);
    EXPECT_EQ(ints[2], 7);
    EXPECT_EQ(ints[3], 0);
}
