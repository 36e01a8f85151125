// The weighted smoothing spline against a dense solve of the same penalised
// problem, written in the spline values instead of the curvatures.
#include "foundation/Numerics/Splines/NumCubicSpline.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Checks NumSmoothingSpline by solving the same problem a second, independent way. RandomProblem
// draws knots, samples and weights, Smooth runs the function under test into freshly sized
// vectors, and DenseSolution solves the full matrix equations for the same input. The first test
// compares both answers for several sizes and checks that neighbouring pieces join smoothly. The
// second covers the near-interpolating limit and the inputs that must be refused. k counts
// intervals throughout, so a problem has k + 1 knots.
struct Problem {
    std::vector<double> xs, ys, w;
    int k() const { return static_cast<int>(xs.size()) - 1; }
    double h(int i) const { return xs[size_t(i + 1)] - xs[size_t(i)]; }
};

struct Result {
    std::vector<double> a, b, c, d;
    StatusCode status;
};

Result Smooth(const Problem& p)
{
    int k = p.k();
    // a and c get k + 1 entries because they are also given at the last knot; b and d have one
    // entry per piece.
    Result r{std::vector<double>(size_t(k + 1)), std::vector<double>(size_t(k)), std::vector<double>(size_t(k + 1)),
             std::vector<double>(size_t(k)), 0};
    r.status = NumSmoothingSpline(k, p.xs.data(), p.ys.data(), p.w.data(), r.a.data(), r.b.data(), r.c.data(), r.d.data());
    return r;
}

// Gaps of at least 0.1 keep the knots strictly increasing, and weights of at least 0.1 stay
// positive; both are conditions the function insists on. The generator is passed by reference, so
// successive calls give different problems.
Problem RandomProblem(int k, std::mt19937& rng)
{
    std::uniform_real_distribution<double> gap(0.1, 1.5), value(-2.0, 2.0), weight(0.1, 10.0);
    Problem p;
    double x = 0;
    for (int i = 0; i <= k; ++i) {
        p.xs.push_back(x);
        p.ys.push_back(std::sin(x) + 0.3 * value(rng));
        p.w.push_back(weight(rng));
        x += gap(rng);
    }
    return p;
}

// Minimises sum w (y - g)^2 + g^T Q R^-1 Q^T g over the knot values g:
// (W + Q R^-1 Q^T) g = W y, and the interior curvatures R^-1 Q^T g.
void DenseSolution(const Problem& p, Eigen::VectorXd& values, Eigen::VectorXd& curvatures)
{
    int k = p.k();
    // One column per interior knot: k + 1 knots leave k - 1 of them, so column j belongs to knot j
    // + 1.
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero(k + 1, k - 1), r = Eigen::MatrixXd::Zero(k - 1, k - 1);
    for (int j = 0; j < k - 1; ++j) {
        q(j, j) = 1 / p.h(j);
        q(j + 1, j) = -1 / p.h(j) - 1 / p.h(j + 1);
        q(j + 2, j) = 1 / p.h(j + 1);
        r(j, j) = (p.h(j) + p.h(j + 1)) / 3;
        // The last interior knot has no right-hand neighbour, so the off-diagonal pair is skipped
        // there.
        if (j + 1 < k - 1) r(j, j + 1) = r(j + 1, j) = p.h(j + 1) / 6;
    }
    Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(p.ys.data(), k + 1);
    Eigen::MatrixXd w = Eigen::Map<const Eigen::VectorXd>(p.w.data(), k + 1).asDiagonal();
    Eigen::MatrixXd penalty = q * r.ldlt().solve(q.transpose());
    values = (w + penalty).ldlt().solve(w * y);
    curvatures = r.ldlt().solve(q.transpose() * values);
}

}  // namespace

TEST(NumSmoothingSpline, AgreesWithDensePenalisedSolve)
{
    std::mt19937 rng(17);
    for (int k : {6, 7, 12, 40, 120}) {
        Problem p = RandomProblem(k, rng);
        Result r = Smooth(p);
        ASSERT_EQ(r.status, kStatusOk) << k;
        Eigen::VectorXd values, curvatures;
        DenseSolution(p, values, curvatures);
        for (int i = 0; i <= k; ++i) EXPECT_NEAR(r.a[size_t(i)], values(i), 1e-10) << "k " << k << " a" << i;
        EXPECT_EQ(r.c[0], 0.0);
        EXPECT_EQ(r.c[size_t(k)], 0.0);
        // c is half the second derivative, hence the factor 2. The dense vector starts at knot 1,
        // hence the shift by one.
        for (int j = 0; j < k - 1; ++j) EXPECT_NEAR(2 * r.c[size_t(j + 1)], curvatures(j), 1e-9) << "k " << k << " c" << j + 1;
        for (int i = 0; i + 1 < k; ++i) {  // the pieces join with equal slopes
            double h = p.h(i);
            // Derivative of a + b t + c t^2 + d t^3 at t = h, which must equal b of the next
            // piece.
            double slopeEnd = (3 * r.d[size_t(i)] * h + 2 * r.c[size_t(i)]) * h + r.b[size_t(i)];
            EXPECT_NEAR(slopeEnd, r.b[size_t(i + 1)], 1e-9) << "k " << k << " knot " << i + 1;
        }
    }
}

TEST(NumSmoothingSpline, HeavyWeightsInterpolateAndBadInputIsRejected)
{
    std::mt19937 rng(19);
    Problem p = RandomProblem(6, rng);
    // With weights this large the penalty hardly counts, so the result must approach the
    // interpolating spline with zero second derivatives at both ends.
    for (double& w : p.w) w = 1e9;
    Result r = Smooth(p);
    ASSERT_EQ(r.status, kStatusOk);
    std::vector<double> a(7), b(6), c(7), d(6);
    ASSERT_EQ(NumSplineCoefficients(6, p.xs.data(), p.ys.data(), 0, 0, kNumSplineSecondDerivative, a.data(), b.data(),
                                    c.data(), d.data()),
              kStatusOk);
    for (int i = 0; i <= 6; ++i) {
        EXPECT_NEAR(r.a[size_t(i)], p.ys[size_t(i)], 1e-7);
        EXPECT_NEAR(r.c[size_t(i)], c[size_t(i)], 1e-6);
    }

    // Five intervals are refused, while the six used above are accepted.
    Problem five = RandomProblem(5, rng);
    EXPECT_EQ(Smooth(five).status, kStatusMathIllegalArgument);
    Problem zeroWeight = RandomProblem(8, rng);
    // Index 8 is the last knot, so the check has to cover all k + 1 weights.
    zeroWeight.w[8] = 0;
    EXPECT_EQ(Smooth(zeroWeight).status, kStatusMathIllegalArgument);
    Problem repeated = RandomProblem(8, rng);
    repeated.xs[4] = repeated.xs[3];
    EXPECT_EQ(Smooth(repeated).status, kStatusMathIllegalArgument);
}
