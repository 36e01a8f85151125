// Interpolation weights: normalisation rules, inverse distance, the affine
// and bordered solutions against dense Eigen solves, and the convex entry
// point inside and outside the points' hull.
#include "foundation/Numerics/Fitting/NumWeights.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The augmented system [p_0 .. p_{count-1}; 1 .. 1] w = (0, .., 0, 1).
void AugmentedSystem(int n, int count, const std::vector<double>& points, Eigen::MatrixXd& q, Eigen::VectorXd& e)
{
    q.resize(n + 1, count);
    for (int j = 0; j < count; ++j) {
        for (int i = 0; i < n; ++i) q(i, j) = points[static_cast<size_t>(j * n + i)];
        q(n, j) = 1.0;
    }
    e = Eigen::VectorXd::Zero(n + 1);
    e(n) = 1.0;
}

std::vector<double> RandomPoints(int n, int count, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> p(static_cast<size_t>(n * count));
    for (double& v : p) v = u(rng);
    return p;
}

double Sum(const std::vector<double>& w)
{
    return std::accumulate(w.begin(), w.end(), 0.0);
}

}  // namespace

TEST(NumWeights, NormalizeRules)
{
    struct Case { std::vector<double> in, out; };
    const Case cases[] = {
        {{0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {{-1, 3}, {0, 1}},
        {{2, 2}, {0.5, 0.5}},
        {{0.5, 0.5000005}, {0.5, 0.5000005}},  // within 1.2e-6 of 1: untouched
    };
    for (const Case& c : cases) {
        std::vector<double> w = c.in;
        NumNormalizeWeights(static_cast<int>(w.size()), w.data());
        EXPECT_EQ(w, c.out);
    }
}

TEST(NumWeights, InverseDistanceAndCombination)
{
    const double points[] = {1, 0, 0, 2, 0, 0};  // the last point is the origin
    double w[3] = {9, 9, 9}, norm = -1;
    ASSERT_EQ(NumInverseDistanceWeights(2, 3, points, 0, &norm, w), kStatusOk);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(w[2], 1.0);
    EXPECT_EQ(norm, -1.0);  // left alone on the early return

    ASSERT_EQ(NumInverseDistanceWeights(2, 2, points, 2, &norm, w), kStatusOk);
    EXPECT_DOUBLE_EQ(w[0], 0.8);  // 1/1 : 1/4
    EXPECT_DOUBLE_EQ(w[1], 0.2);
    EXPECT_DOUBLE_EQ(norm, 0.8 * 0.8 + 0.4 * 0.4);
    ASSERT_EQ(NumInverseDistanceWeights(2, 2, points, 1, nullptr, w), kStatusOk);
    EXPECT_DOUBLE_EQ(w[0], 2.0 / 3);  // 1/1 : 1/2

    double c[2];
    NumCombineWeighted(2, 2, points, w, c, &norm);
    EXPECT_DOUBLE_EQ(c[0], 2.0 / 3);
    EXPECT_DOUBLE_EQ(c[1], 2.0 / 3);
}

TEST(NumWeights, AffineWeightsMatchADenseSolveAndLeaveThePointsAlone)
{
    std::mt19937 rng(17);
    for (int n : {1, 2, 3, 5, 8, 33}) {
        for (int count : {n + 1, n / 2 + 2}) {
            std::vector<double> points = RandomPoints(n, count, rng);
            std::vector<double> before = points, w(static_cast<size_t>(count));
            double norm = -1;
            ASSERT_EQ(NumAffineWeights(n, count, points.data(), w.data(), &norm), kStatusOk) << n << " " << count;
            EXPECT_EQ(0, std::memcmp(points.data(), before.data(), points.size() * sizeof(double)));
            Eigen::MatrixXd q;
            Eigen::VectorXd e;
            AugmentedSystem(n, count, points, q, e);
            Eigen::Map<Eigen::VectorXd> ours(w.data(), count);
            EXPECT_NEAR(Sum(w), 1.0, 1e-12);
            if (count >= n + 1) {
                Eigen::VectorXd reference = q.fullPivLu().solve(e);
                EXPECT_LT((ours - reference).cwiseAbs().maxCoeff(), 1e-8) << n;
                EXPECT_LT(norm, 1e-20);
            } else {
                // Nearest point of the affine hull: w_0 = 1 - sum, the rest a
                // least-squares fit of the edges to -p_0.
                Eigen::MatrixXd edges = q.topRows(n).rightCols(count - 1).colwise() - q.topRows(n).col(0);
                Eigen::VectorXd rest = edges.colPivHouseholderQr().solve(-q.topRows(n).col(0));
                EXPECT_LT((ours.tail(count - 1) - rest).cwiseAbs().maxCoeff(), 1e-8) << n;
                EXPECT_NEAR(norm, (q.topRows(n) * ours).squaredNorm(), 1e-12);
            }
        }
    }
    double w[4];
    const double three[] = {0, 1, 2};
    EXPECT_EQ(NumAffineWeights(1, 3, three, w, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(NumAffineWeights(3, 1, three, w, nullptr), kStatusOk);
    EXPECT_EQ(w[0], 1.0);
}

TEST(NumWeights, AffineWeightsKeepTinyCoordinatesExact)
{
    // p1 - p0 + p0 loses the 1e-20: an edit in place would not restore it.
    double points[] = {0.1, 0.7, 0.3, 1e-20, -0.2, -0.4};
    double w[3];
    ASSERT_EQ(NumAffineWeights(2, 3, points, w, nullptr), kStatusOk);
    EXPECT_EQ(points[3], 1e-20);
}

TEST(NumWeights, BorderedWeightsAreTheMinimumNormSolution)
{
    std::mt19937 rng(23);
    for (int n : {1, 2, 3, 6}) {
        int count = 2 * n + 3;
        std::vector<double> points = RandomPoints(n, count, rng), w(static_cast<size_t>(count));
        double norm = -1;
        ASSERT_EQ(NumFitWeightsBordered(n, count, points.data(), w.data(), &norm), kStatusOk) << n;
        Eigen::MatrixXd q;
        Eigen::VectorXd e;
        AugmentedSystem(n, count, points, q, e);
        Eigen::VectorXd reference = q.completeOrthogonalDecomposition().solve(e);
        Eigen::Map<Eigen::VectorXd> ours(w.data(), count);
        EXPECT_LT((ours - reference).cwiseAbs().maxCoeff(), 1e-9) << n;
        EXPECT_LT(norm, 1e-20);

        ASSERT_EQ(NumFitWeightsInverseDistance(n, count, points.data(), w.data(), &norm), kStatusOk) << n;
        EXPECT_NEAR(Sum(w), 1.0, 1e-12);
        EXPECT_LT(norm, 1e-18);
    }
    // Fewer points than the system needs: singular.
    const double two[] = {1, 0, 0, 1};
    double w[2];
    EXPECT_EQ(NumFitWeightsBordered(2, 2, two, w, nullptr), kStatusMathSingular);
}

TEST(NumWeights, ConvexWeightsInsideTheHullAreBarycentric)
{
    const double triangle[] = {-1, -1, 2, -1, -1, 2};  // contains the origin
    double w[3], norm = -1;
    ASSERT_EQ(NumFitConvexWeights(2, 3, triangle, w, 1e-10, &norm, true), kStatusOk);
    EXPECT_NEAR(w[0], 1.0 / 3, 1e-12);
    EXPECT_NEAR(w[1], 1.0 / 3, 1e-12);
    EXPECT_NEAR(w[2], 1.0 / 3, 1e-12);
    EXPECT_LT(norm, 1e-20);
}

TEST(NumWeights, ConvexWeightsOutsideTheHullFindTheNearestPoint)
{
    // The origin lies outside; the nearest hull point is the vertex (1, 0).
    const double triangle[] = {1, 0, 2, 1, 2, -1};
    double w[3], norm = -1;
    ASSERT_EQ(NumFitConvexWeights(2, 3, triangle, w, 1e-9, &norm, true), kStatusOk);
    for (double v : w) EXPECT_GE(v, 0.0);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
    EXPECT_NEAR(norm, 1.0, 1e-4);
    double check = -1;
    NumCombineWeighted(2, 3, triangle, w, nullptr, &check);
    EXPECT_DOUBLE_EQ(norm, check);
    // Without the flag the affine answer stands, negative weights and all.
    ASSERT_EQ(NumFitConvexWeights(2, 3, triangle, w, 1e-9, &norm, false), kStatusOk);
    EXPECT_LT(norm, 1e-20);
    EXPECT_LT(std::min({w[0], w[1], w[2]}), 0.0);

    // More points than an affine basis: the iterative path, here with 40 points
    // in 35 dimensions... and one hull point nearest the origin.
    std::mt19937 rng(4);
    const int n = 35, count = 40;
    std::vector<double> points = RandomPoints(n, count, rng);
    for (int j = 0; j < count; ++j) points[static_cast<size_t>(j * n)] += 3.0;  // all to one side
    std::vector<double> many(count);
    ASSERT_EQ(NumFitConvexWeights(n, count, points.data(), many.data(), 1e-9, &norm, true), kStatusOk);
    EXPECT_NEAR(Sum(many), 1.0, 1e-9);
    for (double v : many) EXPECT_GE(v, 0.0);
    EXPECT_GE(norm, 4.0 - 1e-9);  // the first coordinate alone is at least 2
}

TEST(NumWeights, MinNormWeightsEdgeCounts)
{
    const double one[] = {3, 4};
    double w[2] = {0, 0}, norm = -1;
    ASSERT_EQ(NumMinNormWeights(2, 1, one, nullptr, w, 1e-9, &norm, true), kStatusOk);
    EXPECT_EQ(w[0], 1.0);
    EXPECT_EQ(norm, 25.0);
    // A segment through the origin: the midpoint weights.
    const double segment[] = {-1, 0, 1, 0};
    const double start[] = {0.9, 0.1};
    ASSERT_EQ(NumMinNormWeights(2, 2, segment, start, w, 1e-12, &norm, true), kStatusOk);
    EXPECT_NEAR(w[0], 0.5, 1e-9);
    EXPECT_LT(norm, 1e-12);
}
