// Matrix inversion and least-squares fits at the sizes the colour code uses
// (3 x 3 to 32 x 32), ours next to Eigen's on the same data in one run.
#include "foundation/Numerics/Matrices/NumLeastSquares.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// A well-conditioned matrix: random entries plus a strong diagonal.
RowMatrix TestMatrix(int n)
{
    // Seeding with the size gives all three inversion benchmarks the same matrix at the same n.
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    RowMatrix m(n, n);
    // Diagonal entries lie between 1 and 3, the others between -1 and 1.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) m(r, c) = u(rng) + (r == c ? 2.0 : 0.0);
    return m;
}

// A fit of k terms over 4k samples: design (samples x terms) and targets.
struct Fit {
    Eigen::MatrixXd design;
    Eigen::VectorXd targets;
    std::vector<double> basis;  // term by term, as the solver takes it
};

Fit TestFit(int k)
{
    // Four samples per term keep the fit overdetermined: 12 samples for 3 terms, 128 for 32.
    int m = 4 * k;
    std::mt19937 rng(static_cast<unsigned>(k) + 100);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Fit f{Eigen::MatrixXd(m, k), Eigen::VectorXd(m), std::vector<double>(static_cast<size_t>(m * k))};
    for (int s = 0; s < m; ++s) {
        for (int i = 0; i < k; ++i) {
            f.design(s, i) = u(rng);
            // All samples of term 0 come first, then those of term 1. With 3 terms and 12 samples,
            // term 1 of sample 2 is at 1 x 12 + 2 = 14.
            f.basis[static_cast<size_t>(i * m + s)] = f.design(s, i);
        }
        f.targets(s) = u(rng);
    }
    return f;
}

void InvertOurs(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    RowMatrix a = TestMatrix(n), inv(n, n);
    for (auto _ : state) {
        // The inverse goes to inv through a pointer. ClobberMemory makes the compiler treat that
        // memory as read, so the writes cannot be dropped.
        benchmark::DoNotOptimize(NumMatInvert(n, a.data(), inv.data()));
        benchmark::ClobberMemory();
    }
}

void InvertEigenPartialLu(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    RowMatrix a = TestMatrix(n), inv(n, n);
    for (auto _ : state) {
        // The factorisation is inside the loop, so factoring and inverting are timed together, as
        // in the single call of InvertOurs.
        inv = a.partialPivLu().inverse();
        benchmark::DoNotOptimize(inv.data());
        benchmark::ClobberMemory();
    }
}

void InvertEigenFullLu(benchmark::State& state)
{
    int n = static_cast<int>(state.range(0));
    RowMatrix a = TestMatrix(n), inv(n, n);
    for (auto _ : state) {
        // Full pivoting searches the whole remaining block for each pivot, not just one column,
        // which costs more time for more stability.
        inv = a.fullPivLu().inverse();
        benchmark::DoNotOptimize(inv.data());
        benchmark::ClobberMemory();
    }
}

void LeastSquaresOurs(benchmark::State& state)
{
    int k = static_cast<int>(state.range(0));
    Fit f = TestFit(k);
    std::vector<double> c(static_cast<size_t>(k));
    int m = static_cast<int>(f.targets.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumLeastSquares(k, m, f.basis.data(), f.targets.data(), nullptr, c.data(), false, true));
        benchmark::ClobberMemory();
    }
}

void LeastSquaresEigenNormalEquations(benchmark::State& state)
{
    int k = static_cast<int>(state.range(0));
    Fit f = TestFit(k);
    Eigen::VectorXd c;
    for (auto _ : state) {
        // Reduces the fit to a k x k system, 3 x 3 instead of 12 x 3 for three terms. The product
        // is symmetric, which LDLT needs, but forming it squares the condition number.
        c = (f.design.transpose() * f.design).ldlt().solve(f.design.transpose() * f.targets);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
}

void LeastSquaresEigenQr(benchmark::State& state)
{
    int k = static_cast<int>(state.range(0));
    Fit f = TestFit(k);
    Eigen::VectorXd c;
    for (auto _ : state) {
        // QR works on the design matrix itself and so avoids that squaring, at the price of
        // factoring all 4k rows.
        c = f.design.householderQr().solve(f.targets);
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    // For the inversions the argument is the matrix size, for the fits the number of terms.
    for (int n : {3, 4, 6, 8, 12, 16, 24, 32}) b->Arg(n);
}

}  // namespace

// All six share one size list, so results with the same argument can be compared directly.
BENCHMARK(InvertOurs)->Apply(Sizes);
BENCHMARK(InvertEigenPartialLu)->Apply(Sizes);
BENCHMARK(InvertEigenFullLu)->Apply(Sizes);
BENCHMARK(LeastSquaresOurs)->Apply(Sizes);
BENCHMARK(LeastSquaresEigenNormalEquations)->Apply(Sizes);
BENCHMARK(LeastSquaresEigenQr)->Apply(Sizes);
