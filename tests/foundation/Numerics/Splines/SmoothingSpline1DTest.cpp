// Smoothing-spline tables: the periodic fit against a dense solve of the
// penalised problem on the coefficients, the blend below lambda = 1/24, the
// horizon, and the natural-end fit on straight lines.
#include "foundation/Numerics/Splines/SmoothingSpline1D.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> NoisySine(int n, std::mt19937& rng)
{
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> x(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) x[size_t(k)] = std::sin(2 * M_PI * k / n) + noise(rng);
    return x;
}

// Coefficients c (one per sample, cyclic) minimising
// sum (x_k - s(k))^2 + lambda * integral over one period of s''^2, with
// s(k) = (c_(k-1) + 4 c_k + c_(k+1)) / 6 and s'' linear between the knot
// curvatures c_(k-1) - 2 c_k + c_(k+1).
Eigen::VectorXd DensePeriodicFit(const std::vector<double>& x, double lambda)
{
    int n = static_cast<int>(x.size());
    auto at = [n](int k) { return (k % n + n) % n; };
    Eigen::MatrixXd b = Eigen::MatrixXd::Zero(n, n), d = Eigen::MatrixXd::Zero(n, n), m = Eigen::MatrixXd::Zero(n, n);
    for (int k = 0; k < n; ++k) {
        b(k, at(k - 1)) += 1.0 / 6, b(k, k) += 4.0 / 6, b(k, at(k + 1)) += 1.0 / 6;
        d(k, at(k - 1)) += 1, d(k, k) += -2, d(k, at(k + 1)) += 1;
        m(k, k) += 2.0 / 3, m(k, at(k + 1)) += 1.0 / 6, m(at(k + 1), k) += 1.0 / 6;  // integral of a linear piece squared
    }
    Eigen::VectorXd samples = Eigen::Map<const Eigen::VectorXd>(x.data(), n);
    Eigen::MatrixXd normal = b.transpose() * b + lambda * d.transpose() * m * d;
    return normal.ldlt().solve(b.transpose() * samples);
}

}  // namespace

TEST(SmoothingSpline1D, PeriodicFitMinimisesThePenalisedProblem)
{
    std::mt19937 rng(31);
    for (double lambda : {1.0 / 24, 0.05, 1.0, 100.0, 1e4}) {  // 1/24 itself included
        for (int n : {3, 8, 30, 90}) {
            std::vector<double> x = NoisySine(n, rng);
            smoothingSpline1D fit;
            int horizon = 0;
            ASSERT_EQ(fit.FitPeriodic(x.data(), n, lambda, &horizon), kStatusOk);
            ASSERT_EQ(fit.Size(), n + 4);
            EXPECT_EQ(fit.scale, n);
            EXPECT_GT(horizon, 20);
            Eigen::VectorXd expected = DensePeriodicFit(x, lambda);
            // Beyond the horizon the start sums are cut at 1e-15, which a long
            // period repeats; allow for that on top of rounding.
            double tolerance = 1e-10 * std::max(1.0, double(horizon) / n);
            for (int k = 0; k < n; ++k)
                EXPECT_NEAR(fit[k + 1], expected(k), tolerance) << "lambda " << lambda << " n " << n << " k " << k;
            for (int i = 0; i < 4; ++i) EXPECT_EQ(fit[n + i], fit[i]);
        }
    }
}

TEST(SmoothingSpline1D, SmallWeightsBlendWithInterpolation)
{
    std::mt19937 rng(37);
    std::vector<double> x = NoisySine(12, rng);
    struct Kind { bool periodic; };
    for (Kind kind : {Kind{false}, Kind{true}}) {
        auto fit = [&](double lambda) {
            smoothingSpline1D s;
            EXPECT_EQ(kind.periodic ? s.FitPeriodic(x.data(), 12, lambda, nullptr) : s.Fit(x.data(), 12, lambda), kStatusOk);
            return s;
        };
        splineLookupTable1D interpolating;
        if (kind.periodic) interpolating.BuildPeriodic(x.data(), 12);
        else interpolating.BuildFromSamples(x.data(), 12);
        smoothingSpline1D zero = fit(0), small = fit(0.02), at = fit(1.0 / 23);
        ASSERT_EQ(zero.Size(), interpolating.Size());
        for (int i = 0; i < zero.Size(); ++i) {
            EXPECT_EQ(zero[i], interpolating[i]);
            EXPECT_NEAR(small[i], 0.46 * at[i] + 0.54 * interpolating[i], 1e-14) << "periodic " << kind.periodic << " " << i;
        }
        EXPECT_EQ(small.scale, zero.scale);
    }
}

TEST(SmoothingSpline1D, HorizonAndShortSignals)
{
    std::mt19937 rng(41);
    std::vector<double> x = NoisySine(10, rng);
    smoothingSpline1D fit, shortFit;
    int horizon = 0;
    ASSERT_EQ(fit.FitPeriodic(x.data(), 10, 1.0, &horizon), kStatusOk);
    EXPECT_EQ(horizon, 48);  // floor(-15 / log10 rho) with rho = 0.4932 at lambda 1
    int fixed = 5;
    ASSERT_EQ(shortFit.FitPeriodic(x.data(), 10, 1.0, &fixed), kStatusOk);
    EXPECT_EQ(fixed, 5);
    double largest = 0;
    for (int i = 0; i < fit.Size(); ++i) largest = std::max(largest, std::fabs(shortFit[i] - fit[i]));
    EXPECT_GT(largest, 1e-6);  // five terms are visibly short of the full sums
    for (double huge : {1e40, 1e300, double(INFINITY)}) {  // poles within 1e-10 of 1, or at 1
        EXPECT_EQ(fit.Fit(x.data(), 10, huge), kStatusMathIllegalArgument) << huge;
        EXPECT_EQ(fit.FitPeriodic(x.data(), 10, huge, nullptr), kStatusMathIllegalArgument) << huge;
    }

    splineLookupTable1D periodic;
    ASSERT_EQ(periodic.BuildPeriodic(x.data(), 2), kStatusOk);
    ASSERT_EQ(fit.FitPeriodic(x.data(), 2, 5.0, nullptr), kStatusOk);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fit[i], periodic[i]);
}

TEST(SmoothingSpline1D, NaturalFitKeepsStraightLinesAndSmooths)
{
    std::vector<double> line(15);
    for (int k = 0; k < 15; ++k) line[size_t(k)] = 0.3 * k - 2;
    for (double lambda : {0.01, 1.0, 1000.0}) {
        smoothingSpline1D fit;
        ASSERT_EQ(fit.Fit(line.data(), 15, lambda), kStatusOk);
        ASSERT_EQ(fit.Size(), 18);
        EXPECT_EQ(fit.scale, 14);
        kelVectorG<double> knots = fit.KnotValues();
        for (int k = 0; k < 15; ++k) EXPECT_NEAR(knots[k], line[size_t(k)], 1e-9) << lambda << " " << k;
    }
    std::mt19937 rng(43);
    std::vector<double> noisy = NoisySine(40, rng);
    smoothingSpline1D light, heavy;
    ASSERT_EQ(light.Fit(noisy.data(), 40, 0.1), kStatusOk);
    ASSERT_EQ(heavy.Fit(noisy.data(), 40, 10.0), kStatusOk);
    auto roughness = [](const splineLookupTable1D& s) {
        kelVectorG<double> second = s.SecondDifferences();
        double sum = 0;
        for (int i = 0; i < second.Size(); ++i) sum += second[i] * second[i];
        return sum;
    };
    EXPECT_LT(roughness(heavy), 0.2 * roughness(light));
}
