// Least squares and regression: the drop and subset strategies, sizes beyond
// the old fixed work areas, and a cross-check against Eigen's QR solutions.
#include "foundation/Numerics/Matrices/NumLeastSquares.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Basis matrix in the solver's layout (term by term) from an Eigen design
// matrix with one row per sample and one column per term.
std::vector<double> TermMajor(const Eigen::MatrixXd& design)
{
    std::vector<double> basis(static_cast<size_t>(design.size()));
    for (int i = 0; i < design.cols(); ++i)
        for (int s = 0; s < design.rows(); ++s) basis[static_cast<size_t>(i * design.rows() + s)] = design(s, i);
    return basis;
}

Eigen::MatrixXd RandomDesign(int m, int k, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Eigen::MatrixXd d(m, k);
    for (int s = 0; s < m; ++s)
        for (int i = 0; i < k; ++i) d(s, i) = u(rng);
    return d;
}

// Monomials 1, x, ..., x^(k-1) on [0, 1]: the classic ill-conditioned fit.
Eigen::MatrixXd Vandermonde(int m, int k)
{
    Eigen::MatrixXd d(m, k);
    for (int s = 0; s < m; ++s)
        for (int i = 0; i < k; ++i) d(s, i) = std::pow(double(s) / (m - 1), i);
    return d;
}

Eigen::VectorXd ToEigen(const std::vector<double>& v)
{
    return Eigen::Map<const Eigen::VectorXd>(v.data(), static_cast<long>(v.size()));
}

}  // namespace

TEST(NumLeastSquares, AgreesWithEigenOnWeightedRandomFits)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> w(0.1, 1.0);
    for (int k : {1, 2, 3, 4, 6, 10, 20, 32, 40}) {
        int m = 3 * k + 2;
        Eigen::MatrixXd design = RandomDesign(m, k, rng);
        Eigen::VectorXd y = Eigen::VectorXd::Random(m);
        Eigen::VectorXd weights(m);
        for (int s = 0; s < m; ++s) weights(s) = w(rng);
        std::vector<double> basis = TermMajor(design), coefficients(static_cast<size_t>(k));
        ASSERT_EQ(NumLeastSquares(k, m, basis.data(), y.data(), weights.data(), coefficients.data(), false, false), kStatusOk) << k;
        Eigen::VectorXd root = weights.cwiseSqrt();
        Eigen::VectorXd reference = (root.asDiagonal() * design).householderQr().solve(root.asDiagonal() * y);
        EXPECT_LT((ToEigen(coefficients) - reference).cwiseAbs().maxCoeff(), 1e-10 * k) << k;

        ASSERT_EQ(NumLeastSquares(k, m, basis.data(), y.data(), nullptr, coefficients.data(), false, false), kStatusOk);
        Eigen::VectorXd plain = design.householderQr().solve(y);
        EXPECT_LT((ToEigen(coefficients) - plain).cwiseAbs().maxCoeff(), 1e-10 * k) << k;
    }
}

TEST(NumLeastSquares, IllConditionedFitsReachEigensResidual)
{
    // The normal equations square the condition; the coefficients drift but
    // the fit itself stays as good as the QR solution's.
    for (int k = 3; k <= 7; ++k) {
        int m = 40;
        Eigen::MatrixXd design = Vandermonde(m, k);
        Eigen::VectorXd y(m);
        for (int s = 0; s < m; ++s) y(s) = std::sin(3.0 * s / (m - 1));
        std::vector<double> basis = TermMajor(design), coefficients(static_cast<size_t>(k));
        ASSERT_EQ(NumLeastSquares(k, m, basis.data(), y.data(), nullptr, coefficients.data(), true, false), kStatusOk) << k;
        Eigen::VectorXd reference = design.colPivHouseholderQr().solve(y);
        double ours = (design * ToEigen(coefficients) - y).squaredNorm();
        double best = (design * reference - y).squaredNorm();
        EXPECT_LE(ours, best * (1 + 1e-6) + 1e-20) << k;
    }
}

TEST(NumLeastSquares, DropFlagSolvesWithoutTheLastTerm)
{
    // Terms 1, x and a copy of 1: singular with three terms, exact with two.
    const int m = 5;
    std::vector<double> basis = {1, 1, 1, 1, 1, 0, 1, 2, 3, 4, 1, 1, 1, 1, 1};
    std::vector<double> y = {2, 5, 8, 11, 14};
    double c[3] = {9, 9, 9};
    EXPECT_EQ(NumLeastSquares(3, m, basis.data(), y.data(), nullptr, c, true, false), kStatusMathSingular);
    ASSERT_EQ(NumLeastSquares(3, m, basis.data(), y.data(), nullptr, c, false, true), kStatusOk);
    EXPECT_NEAR(c[0], 2.0, 1e-12);
    EXPECT_NEAR(c[1], 3.0, 1e-12);
    EXPECT_EQ(c[2], 0.0);

    std::vector<double> zeros(10, 0.0);
    EXPECT_NE(NumLeastSquares(2, m, zeros.data(), y.data(), nullptr, c, true, true), kStatusOk);
    EXPECT_EQ(c[0], 0.0);
}

TEST(NumLeastSquares, SubsetDropsTheFewestTermsInLexicographicOrder)
{
    const int m = 5;
    std::vector<double> one = {1, 1, 1, 1, 1}, x = {0, 1, 2, 3, 4}, x2 = {0, 1, 4, 9, 16}, zero(5, 0.0);
    std::vector<double> y = {1, 2, 5, 10, 17};  // 1 + x^2

    // Term 0 all zeros: the first one-term drop ({0}) succeeds.
    std::vector<double> basis;
    for (auto* t : {&zero, &one, &x, &x2}) basis.insert(basis.end(), t->begin(), t->end());
    double c[4] = {7, 7, 7, 7};
    ASSERT_EQ(NumLeastSquaresSubset(4, m, basis.data(), y.data(), nullptr, c), kStatusOk);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_NEAR(c[1], 1.0, 1e-10);
    EXPECT_NEAR(c[2], 0.0, 1e-10);
    EXPECT_NEAR(c[3], 1.0, 1e-10);

    // Two duplicated pairs (1, x, 1, x): every single drop stays singular;
    // the first pair in order, {0, 1}, is dropped.
    basis.clear();
    for (auto* t : {&one, &x, &one, &x}) basis.insert(basis.end(), t->begin(), t->end());
    std::vector<double> line = {3, 5, 7, 9, 11};
    ASSERT_EQ(NumLeastSquaresSubset(4, m, basis.data(), line.data(), nullptr, c), kStatusOk);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_EQ(c[1], 0.0);
    EXPECT_NEAR(c[2], 3.0, 1e-10);
    EXPECT_NEAR(c[3], 2.0, 1e-10);

    // Nothing works: the last attempt's status, that of the general method's
    // fallback on a one-term system (20103 for a near-zero 1 x 1).
    std::vector<double> zeros(15, 0.0);
    EXPECT_EQ(NumLeastSquaresSubset(3, m, zeros.data(), y.data(), nullptr, c), kStatusMathIllegalArgument);
}

TEST(NumRegress, SquareSystemsReturnTheTargetsAsFittedValues)
{
    // Two terms at two samples: basis (1, 1), (0, 2); targets t = 1 + 2x.
    const double basis[] = {1, 1, 0, 2};
    const double t[] = {1, 5};
    double fitted[2] = {}, c[2] = {};
    ASSERT_EQ(NumRegress(2, 2, basis, t, fitted, c), kStatusOk);
    EXPECT_EQ(fitted[0], 1.0);
    EXPECT_EQ(fitted[1], 5.0);
    EXPECT_DOUBLE_EQ(c[0], 1.0);
    EXPECT_DOUBLE_EQ(c[1], 2.0);
    EXPECT_EQ(NumRegress(1, 2, basis, t, fitted, c), kStatusIllegalArgument);
    const double singular[] = {1, 1, 1, 1};
    EXPECT_EQ(NumRegress(2, 2, singular, t, nullptr, c), kStatusMathSingular);
    EXPECT_EQ(NumRegress(2, 2, singular, t, fitted, nullptr), kStatusOk);  // no coefficients, no inverse
}

TEST(NumRegress, AgreesWithEigenAlsoBeyond32Terms)
{
    std::mt19937 rng(8);
    for (int k : {1, 3, 8, 32, 33, 45}) {
        int m = 2 * k + 3;
        Eigen::MatrixXd design = RandomDesign(m, k, rng);
        Eigen::VectorXd y = Eigen::VectorXd::Random(m);
        std::vector<double> basis = TermMajor(design), fitted(static_cast<size_t>(m)), c(static_cast<size_t>(k));
        ASSERT_EQ(NumRegress(m, k, basis.data(), y.data(), fitted.data(), c.data()), kStatusOk) << k;
        Eigen::VectorXd reference = design.householderQr().solve(y);
        EXPECT_LT((ToEigen(c) - reference).cwiseAbs().maxCoeff(), 1e-10 * k) << k;
        EXPECT_LT((ToEigen(fitted) - design * reference).cwiseAbs().maxCoeff(), 1e-10 * k) << k;
    }
}

TEST(NumLeastSquares, NormalizeMaxScalesByTheLargestPositiveValue)
{
    double negative[] = {-5, -1};
    NumVecNormalizeMax(negative, 2);
    EXPECT_EQ(negative[0], 1.0);
    EXPECT_EQ(negative[1], 1.0);
    double positive[] = {0.5, 2};
    NumVecNormalizeMax(positive, 2);
    EXPECT_EQ(positive[0], 0.25);
    EXPECT_EQ(positive[1], 1.0);
    double tiny[] = {1e-7, -3};
    NumVecNormalizeMax(tiny, 2);
    EXPECT_EQ(tiny[1], 1.0);
}
