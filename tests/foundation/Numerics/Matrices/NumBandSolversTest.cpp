// Tridiagonal and band solvers against a dense solve of the same systems,
// the reuse of a factorisation, and the pivot and size checks.
#include "foundation/Numerics/Matrices/NumBandSolvers.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A random band matrix, made diagonally dominant so that no pivoting is needed.
Eigen::MatrixXd RandomBand(int n, int lower, int upper, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        // The column range is clipped to the matrix, since the band sticks out at the first and
        // last rows.
        for (int j = std::max(0, i - lower); j <= std::min(n - 1, i + upper); ++j) m(i, j) = u(rng);
        // The other entries of a row sum to at most lower + upper in magnitude, while the diagonal
        // keeps at least lower + upper + 0.5. For widths 1, 1 that is 2.5 against 2. The random
        // sign brings in negative pivots as well.
        m(i, i) += (u(rng) < 0 ? -1 : 1) * (lower + upper + 1.5);
    }
    return m;
}

std::vector<double> ToBandStorage(const Eigen::MatrixXd& m, int lower, int upper)
{
    int n = static_cast<int>(m.rows());
    // Each row takes lower + upper + 1 slots. Slots that fall outside the matrix stay zero.
    std::vector<double> band(static_cast<size_t>(n * (lower + upper + 1)), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = std::max(0, i - lower); j <= std::min(n - 1, i + upper); ++j)
            band[static_cast<size_t>(NumBandIndex(i, j, lower, upper))] = m(i, j);
    return band;
}

}  // namespace

TEST(NumBandSolvers, TridiagonalAgreesWithDenseSolveAndReusesItsFactorisation)
{
    std::mt19937 rng(7);
    for (int n : {2, 3, 10, 57}) {
        Eigen::MatrixXd m = RandomBand(n, 1, 1, rng);
        // All three arrays have n entries and are indexed by row, so sub[0] and super[n - 1]
        // belong to no matrix element and stay zero.
        std::vector<double> sub(static_cast<size_t>(n)), diag(static_cast<size_t>(n)), super(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            diag[static_cast<size_t>(i)] = m(i, i);
            if (i > 0) sub[static_cast<size_t>(i)] = m(i, i - 1);
            if (i + 1 < n) super[static_cast<size_t>(i)] = m(i, i + 1);
        }
        for (bool factored : {false, true}) {  // the second right side reuses sub and diag
            Eigen::VectorXd rhs = Eigen::VectorXd::Random(n);
            // Solved from the untouched dense matrix before the call below, which replaces rhs
            // with the solution.
            Eigen::VectorXd expected = m.partialPivLu().solve(rhs);
            ASSERT_EQ(NumTridiagonalSolve(sub.data(), n, factored, diag.data(), super.data(), rhs.data()), kStatusOk);
            EXPECT_LT((rhs - expected).lpNorm<Eigen::Infinity>(), 1e-12) << n << " factored " << factored;
        }
    }
}

TEST(NumBandSolvers, TridiagonalRejectsZeroPivotsAndTooSmallSystems)
{
    double sub[] = {0, 1, 1}, diag[] = {0, 2, 2}, super[] = {1, 1, 0}, rhs[] = {1, 1, 1};
    // The matrix is regular (determinant -2), but its first pivot is zero and rows are not
    // exchanged, so it is refused.
    EXPECT_EQ(NumTridiagonalSolve(sub, 3, false, diag, super, rhs), kStatusDivisionByZero);
    double sub2[] = {0, 1}, diag2[] = {1, 1}, super2[] = {1, 0}, rhs2[] = {1, 1};  // singular 2 x 2
    // Eliminating the first row leaves 1 - 1 * 1 = 0 as second pivot.
    EXPECT_EQ(NumTridiagonalSolve(sub2, 2, false, diag2, super2, rhs2), kStatusDivisionByZero);
    EXPECT_EQ(NumTridiagonalSolve(sub, 1, false, diag, super, rhs), kStatusMathIllegalArgument);
}

TEST(NumBandSolvers, BandLuAgreesWithDenseSolveForEveryBandShape)
{
    std::mt19937 rng(11);
    struct Shape { int lower, upper; };
    // Includes purely lower triangular, purely upper triangular and diagonal matrices. With n = 3,
    // a width of 3 even reaches beyond the matrix.
    for (Shape s : {Shape{2, 2}, Shape{1, 3}, Shape{3, 0}, Shape{0, 2}, Shape{0, 0}}) {
        for (int n : {3, 4, 9, 40}) {
            Eigen::MatrixXd m = RandomBand(n, s.lower, s.upper, rng);
            std::vector<double> band = ToBandStorage(m, s.lower, s.upper);
            ASSERT_EQ(NumBandFactor(band.data(), n, s.lower, s.upper), kStatusOk);
            // The second round shows that solving leaves the factors in band intact for further
            // right sides.
            for (int round = 0; round < 2; ++round) {
                Eigen::VectorXd rhs = Eigen::VectorXd::Random(n);
                Eigen::VectorXd expected = m.partialPivLu().solve(rhs);
                ASSERT_EQ(NumBandSolve(n, s.lower, s.upper, band.data(), rhs.data()), kStatusOk);
                EXPECT_LT((rhs - expected).lpNorm<Eigen::Infinity>(), 1e-12)
                    << "widths " << s.lower << "," << s.upper << " n " << n;
            }
        }
    }
}

TEST(NumBandSolvers, BandRejectsZeroPivotsAndSmallSystems)
{
    // The second pivot vanishes after elimination: [[1, 1], [1, 1]] inside a 3 x 3.
    Eigen::MatrixXd m(3, 3);
    m << 1, 1, 0, 1, 1, 1, 0, 1, 4;
    std::vector<double> band = ToBandStorage(m, 1, 1);
    // Again regular, with determinant -1: a zero pivot does not imply a singular matrix.
    EXPECT_EQ(NumBandFactor(band.data(), 3, 1, 1), kStatusDivisionByZero);
    // Band form of [[2, 1], [1, 2]], with zero padding in the first and last slot.
    double small[] = {0, 2, 1, 1, 2, 0};
    double rhs[] = {1, 1};
    EXPECT_EQ(NumBandFactor(small, 2, 1, 1), kStatusOk);
    // The size limits differ: factoring accepts two rows, solving does not.
    EXPECT_EQ(NumBandSolve(2, 1, 1, small, rhs), kStatusMathIllegalArgument);
    EXPECT_EQ(NumBandFactor(small, 2, -1, 1), kStatusMathIllegalArgument);
}
