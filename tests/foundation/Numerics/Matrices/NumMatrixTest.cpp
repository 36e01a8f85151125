// Matrix kernels: products, the singular thresholds of the closed forms, the
// size and pivot limits of the general inverse, and a cross-check of every
// inverse against Eigen on well- and ill-conditioned matrices.
#include "foundation/Numerics/Matrices/NumMatrix.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

RowMatrix RandomMatrix(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    RowMatrix m(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) m(r, c) = u(rng);
    return m;
}

// A matrix with singular values spread from condition down to 1 (the pivot
// tolerance is absolute, so the smallest pivots must stay well above it).
RowMatrix IllConditioned(int n, double condition, std::mt19937& rng)
{
    Eigen::HouseholderQR<Eigen::MatrixXd> qu(RandomMatrix(n, rng)), qv(RandomMatrix(n, rng));
    Eigen::MatrixXd u = qu.householderQ(), v = qv.householderQ();
    Eigen::VectorXd s(n);
    for (int i = 0; i < n; ++i) s(i) = std::pow(condition, 1.0 - double(i) / std::max(1, n - 1));
    return u * s.asDiagonal() * v.transpose();
}

RowMatrix Hilbert(int n)
{
    RowMatrix m(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) m(r, c) = 1.0 / (r + c + 1);
    return m;
}

double InfNorm(const RowMatrix& m)
{
    return m.cwiseAbs().rowwise().sum().maxCoeff();
}

// The relative distance of our inverse from Eigen's full-pivoting inverse.
double RelativeInverseError(const RowMatrix& a, const RowMatrix& ours)
{
    RowMatrix reference = a.fullPivLu().inverse();
    return (ours - reference).cwiseAbs().maxCoeff() / reference.cwiseAbs().maxCoeff();
}

}  // namespace

TEST(NumMatrix, ProductsTransposeAndCopy)
{
    double a[] = {1, 2, 3, 4}, b[] = {5, 6, 7, 8}, c[4];
    NumMatMultiply(2, a, b, c);
    EXPECT_EQ(c[0], 19.0);
    EXPECT_EQ(c[1], 22.0);
    EXPECT_EQ(c[2], 43.0);
    EXPECT_EQ(c[3], 50.0);

    double v[] = {1, -1};
    NumMatMulVec(2, a, v, v);  // out may be v
    EXPECT_EQ(v[0], -1.0);
    EXPECT_EQ(v[1], -1.0);

    NumMatTranspose(2, a);
    EXPECT_EQ(a[1], 3.0);
    EXPECT_EQ(a[2], 2.0);
    NumMatCopy(2, b, a);
    EXPECT_EQ(a[3], 8.0);
}

TEST(NumMatrix, MulVecInPlaceBeyond32Elements)
{
    std::mt19937 rng(3);
    for (int n : {3, 32, 33, 80}) {
        RowMatrix m = RandomMatrix(n, rng);
        Eigen::VectorXd x = Eigen::VectorXd::Random(n);
        std::vector<double> separate(static_cast<size_t>(n)), inPlace(x.data(), x.data() + n);
        NumMatMulVec(n, m.data(), x.data(), separate.data());
        NumMatMulVec(n, m.data(), inPlace.data(), inPlace.data());
        EXPECT_EQ(separate, inPlace) << n;
        Eigen::VectorXd reference = m * x;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(separate[static_cast<size_t>(i)], reference(i), 1e-13) << n;
    }
}

TEST(NumMatrix, ClosedFormsFailBelowTheirRelativeThreshold)
{
    // 2 x 2: singular when det < 3e-7 x sum|a|; here sum|a| is about 4.
    struct Case2 { double eps; StatusCode expected; };
    for (Case2 c : {Case2{1e-6, kStatusMathSingular}, Case2{2e-6, kStatusOk}, Case2{0.0, kStatusMathSingular}}) {
        double a[] = {1, 1, 1, 1 + c.eps}, inv[4];
        EXPECT_EQ(NumMatInvert2(a, inv), c.expected) << c.eps;
        EXPECT_EQ(NumMatInvert(2, a, inv), c.expected) << c.eps;
    }
    // 3 x 3: singular when det < 1.333e-7 x sum|a| (about 5 here).
    for (Case2 c : {Case2{5e-7, kStatusMathSingular}, Case2{8e-7, kStatusOk}}) {
        double a[] = {1, 0, 0, 0, 1, 1, 0, 1, 1 + c.eps}, inv[9];
        EXPECT_EQ(NumMatInvert3(a, inv), c.expected) << c.eps;
    }
    // The threshold grows with the elements, the determinant with their
    // square: a uniformly tiny matrix counts as singular.
    double tiny[] = {1e-8, 0, 0, 1e-8};
    double inv[9];
    EXPECT_EQ(NumMatInvert2(tiny, inv), kStatusMathSingular);
    // The zero matrix has a zero threshold too: still singular, not 0/0.
    const double zero[9] = {};
    EXPECT_EQ(NumMatInvert2(zero, inv), kStatusMathSingular);
    EXPECT_EQ(NumMatInvert3(zero, inv), kStatusMathSingular);
    const double nan[4] = {NAN, 1, 1, 1};
    EXPECT_EQ(NumMatInvert2(nan, inv), kStatusMathSingular);
}

TEST(NumMatrix, ClosedFormsInvertInPlace)
{
    double a[] = {4, 7, 2, 6};
    ASSERT_EQ(NumMatInvert(2, a, a), kStatusOk);
    EXPECT_DOUBLE_EQ(a[0], 0.6);
    EXPECT_DOUBLE_EQ(a[1], -0.7);
    EXPECT_DOUBLE_EQ(a[2], -0.2);
    EXPECT_DOUBLE_EQ(a[3], 0.4);
    double b[] = {2, 0, 0, 0, 0, 4, 0, 8, 0};
    ASSERT_EQ(NumMatInvert(3, b, b), kStatusOk);
    EXPECT_EQ(b[0], 0.5);
    EXPECT_EQ(b[5], 0.125);
    EXPECT_EQ(b[7], 0.25);
}

TEST(NumMatrix, SizeAndOneByOneRules)
{
    EXPECT_EQ(NumMatInvertGeneral(1024, nullptr, nullptr), kStatusMathIllegalArgument);  // not read
    EXPECT_EQ(NumMatInvertGeneral(0, nullptr, nullptr), kStatusMathIllegalArgument);
    EXPECT_EQ(NumMatInvert(0, nullptr, nullptr), kStatusMathIllegalArgument);

    double tiny = 1e-6, out = 0, err = -1, cond = -1;
    EXPECT_EQ(NumMatInvertGeneral(1, &tiny, &out), kStatusMathIllegalArgument);
    EXPECT_EQ(NumMatInvert(1, &tiny, &out), kStatusMathSingular);
    double edge = 1.2e-6;  // the general method accepts the tolerance itself
    EXPECT_EQ(NumMatInvertGeneral(1, &edge, &out), kStatusOk);
    EXPECT_EQ(NumMatInvert(1, &edge, &out), kStatusMathSingular);
    double four = 4.0;
    EXPECT_EQ(NumMatInvertGeneral(1, &four, &out, &err, &cond), kStatusOk);
    EXPECT_EQ(out, 0.25);
    EXPECT_EQ(err, 0.0);
    EXPECT_EQ(cond, 1.0);
}

TEST(NumMatrix, GeneralInverseReportsSingularPivot)
{
    // Rank 3 in four dimensions, and a matrix whose pivots drop below 1.2e-7.
    double rank3[] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0};
    double inv[16];
    EXPECT_EQ(NumMatInvert(4, rank3, inv), kStatusMathSingular);
    double small[] = {1e-8, 0, 0, 0, 0, 1e-8, 0, 0, 0, 0, 1e-8, 0, 0, 0, 0, 1e-8};
    EXPECT_EQ(NumMatInvertGeneral(4, small, inv), kStatusMathSingular);
}

TEST(NumMatrix, GeneralInverseUndoesPivotingExactlyWithEstimates)
{
    // A scaled permutation: every pivot choice and both undo steps matter,
    // and the inverse is exact.
    const int n = 5;
    double a[n * n] = {};
    const int perm[n] = {3, 0, 4, 1, 2};
    const double scale[n] = {2, -4, 8, 0.5, 16};
    for (int r = 0; r < n; ++r) a[r * n + perm[r]] = scale[r];
    double inv[n * n], err = -1, cond = -1;
    ASSERT_EQ(NumMatInvertGeneral(n, a, inv, &err, &cond), kStatusOk);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            EXPECT_EQ(inv[c * n + r], a[r * n + c] == 0 ? 0.0 : 1.0 / a[r * n + c]) << r << "," << c;
    EXPECT_EQ(err, 0.0);
    EXPECT_EQ(cond, 16.0 * 2.0);

    double same[n * n];
    std::copy(a, a + n * n, same);
    ASSERT_EQ(NumMatInvertGeneral(n, same, same), kStatusOk);
    EXPECT_TRUE(std::equal(same, same + n * n, inv));
}

TEST(NumMatrix, InversesAgreeWithEigenOnWellConditionedMatrices)
{
    std::mt19937 rng(11);
    for (int n : {1, 2, 3, 4, 5, 6, 8, 12, 16, 24, 32, 64}) {
        for (int trial = 0; trial < 5; ++trial) {
            RowMatrix a = RandomMatrix(n, rng) + 2.0 * RowMatrix::Identity(n, n);
            RowMatrix viaDispatcher(n, n), viaGeneral(n, n);
            ASSERT_EQ(NumMatInvert(n, a.data(), viaDispatcher.data()), kStatusOk) << n;
            double err = 0, cond = 0;
            ASSERT_EQ(NumMatInvertGeneral(n, a.data(), viaGeneral.data(), &err, &cond), kStatusOk) << n;
            EXPECT_LT(RelativeInverseError(a, viaDispatcher), 1e-13 * n) << n;
            EXPECT_LT(RelativeInverseError(a, viaGeneral), 1e-13 * n) << n;
            RowMatrix reference = a.fullPivLu().inverse();
            EXPECT_NEAR(cond, InfNorm(a) * InfNorm(reference), 1e-9 * cond) << n;
            double referenceErr = (a * viaGeneral).cwiseAbs().sum() - n;
            EXPECT_NEAR(err, referenceErr, 1e-12 * n * n) << n;
        }
    }
}

TEST(NumMatrix, InversesAgreeWithEigenOnIllConditionedMatrices)
{
    std::mt19937 rng(5);
    for (int n : {2, 3, 4, 6, 10, 20, 32}) {
        for (double condition : {1e4, 1e8, 1e11}) {
            // The cofactor forms lose more than the pivoting method: keep
            // them to the conditions the colour code meets.
            if (n <= 3 && condition > 1e8) continue;
            RowMatrix a = IllConditioned(n, condition, rng);
            RowMatrix inv(n, n);
            ASSERT_EQ(NumMatInvert(n, a.data(), inv.data()), kStatusOk) << n << " " << condition;
            double bound = (n <= 3 ? 100.0 : 1.0) * condition * n * 1e-15;
            EXPECT_LT(RelativeInverseError(a, inv), bound) << n << " " << condition;
        }
    }
    // Hilbert matrices, scaled so that their smallest pivots stay above the
    // absolute pivot tolerance.
    for (int n = 4; n <= 10; ++n) {
        RowMatrix a = Hilbert(n) * std::pow(10.0, n);
        RowMatrix inv(n, n);
        ASSERT_EQ(NumMatInvert(n, a.data(), inv.data()), kStatusOk) << n;
        RowMatrix reference = a.fullPivLu().inverse();
        double condition = InfNorm(a) * InfNorm(reference);
        EXPECT_LT(RelativeInverseError(a, inv), condition * 1e-15) << n;
    }
    // Unscaled, the seventh Hilbert matrix already has a pivot below 1.2e-7.
    RowMatrix h7 = Hilbert(7), inv7(7, 7);
    EXPECT_EQ(NumMatInvert(7, h7.data(), inv7.data()), kStatusMathSingular);
}

TEST(NumMatrix, TimesInverseMatchesTheClosedFormAndKeepsOutOnFailure)
{
    // A table mapping: T = M G for a known M, so B G^-1 must give M back;
    // checked against the 2 x 2 closed-form inverse written out.
    const double G[4] = {11.0, 0.0, 0.0, 15.0}, M[4] = {63.7, -1.25, 0.8, 64.2};
    const double skew[4] = {11.0, 3.0, -2.0, 15.0};
    for (const double* g : {G, skew}) {
        double T[4];
        NumMatMultiply(2, M, g, T);
        double out[4];
        ASSERT_EQ(NumMatTimesInverse(2, g, T, out), kStatusOk);
        const double det = g[0] * g[3] - g[1] * g[2];
        const double inv[4] = {g[3] / det, -g[1] / det, -g[2] / det, g[0] / det};
        const double closed[4] = {T[0] * inv[0] + T[1] * inv[2], T[0] * inv[1] + T[1] * inv[3],
                                  T[2] * inv[0] + T[3] * inv[2], T[2] * inv[1] + T[3] * inv[3]};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(out[i], closed[i], 1e-12) << i;
            EXPECT_NEAR(out[i], M[i], 1e-12) << i;
        }
    }
    // In place over B, and larger sizes against Eigen.
    std::mt19937 rng(11);
    for (int n : {1, 3, 5}) {
        RowMatrix a = RandomMatrix(n, rng) + RowMatrix::Identity(n, n) * 3.0, b = RandomMatrix(n, rng);
        RowMatrix expected = b * a.fullPivLu().inverse();
        ASSERT_EQ(NumMatTimesInverse(n, a.data(), b.data(), b.data()), kStatusOk) << n;
        EXPECT_LT((b - expected).cwiseAbs().maxCoeff(), 1e-12) << n;
    }
    // A singular A leaves out as it was; a size the inversion refuses too.
    const double singular[4] = {1.0, 2.0, 2.0, 4.0};
    double out[4] = {7, 7, 7, 7};
    EXPECT_EQ(NumMatTimesInverse(2, singular, M, out), kStatusMathSingular);
    for (double v : out) EXPECT_EQ(v, 7.0);
    EXPECT_EQ(NumMatTimesInverse(0, singular, M, out), kStatusMathIllegalArgument);
    EXPECT_EQ(out[0], 7.0);
}
