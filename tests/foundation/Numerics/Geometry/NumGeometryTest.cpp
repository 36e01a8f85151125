// Circumcentres and small geometry: closed forms, the general and recursive
// paths against an independent dense solve, projections, line intersection
// and the plane helpers.
#include "foundation/Numerics/Geometry/NumGeometry.h"

#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Returns n * m values, read by the callers as m points of n coordinates stored one after another:
// coordinate i of point j is at j * n + i. The generator is passed by reference, so successive
// calls give different points while a fixed seed keeps a run repeatable.
std::vector<double> RandomGeometryPoints(int n, int m, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> p(static_cast<size_t>(n * m));
    for (double& v : p) v = u(rng);
    return p;
}

// The circumcentre in the points' affine hull, c = P0 + E a, from
// 2 (P_k - P0).(c - P0) = |P_k - P0|^2 for k >= 1.
Eigen::VectorXd ReferenceCentre(int n, int m, const std::vector<double>& points)
{
    // Eigen's column-major default matches the point layout, so each column is one point and
    // nothing is copied.
    Eigen::Map<const Eigen::MatrixXd> p(points.data(), n, m);
    Eigen::MatrixXd e = p.rightCols(m - 1).colwise() - p.col(0);
    Eigen::MatrixXd gram = e.transpose() * e;
    // With c - P0 = E a the equations become 2 E'E a = diag(E'E), as the diagonal of the Gram
    // matrix holds the squared edge lengths. For points (0, 0) and (2, 0): 8a = 4, a = 0.5, centre
    // (1, 0).
    Eigen::VectorXd a = (2 * gram).fullPivLu().solve(Eigen::VectorXd(gram.diagonal()));
    return p.col(0) + e * a;
}

double MaxDistance(const double* a, const Eigen::VectorXd& b)
{
    double d = 0;
    for (int i = 0; i < b.size(); ++i) d = std::max(d, std::fabs(a[i] - b(i)));
    return d;
}

}  // namespace

TEST(NumGeometry, CircumCentresAgreeWithADenseSolveOnEveryPath)
{
    std::mt19937 rng(31);
    struct Shape { int n, m; };
    // Closed forms (2/3, 3/3, 3/4), the general system, and sizes beyond 32.
    for (Shape s : {Shape{2, 3}, Shape{3, 3}, Shape{3, 4}, Shape{4, 5}, Shape{5, 3}, Shape{8, 9}, Shape{12, 6},
                    Shape{40, 35}}) {
        for (int trial = 0; trial < 3; ++trial) {
            std::vector<double> points = RandomGeometryPoints(s.n, s.m, rng);
            std::vector<double> centre(static_cast<size_t>(s.n));
            ASSERT_EQ(NumCircumCentre(s.n, s.m, points.data(), centre.data()), kStatusOk) << s.n << "/" << s.m;
            Eigen::VectorXd reference = ReferenceCentre(s.n, s.m, points);
            // The tolerance grows with the centre's norm because nearly flat random point sets
            // have centres far away, where the absolute error is larger too.
            EXPECT_LT(MaxDistance(centre.data(), reference), 1e-8 * (1 + reference.norm())) << s.n << "/" << s.m;
            // The recursive path is compared for up to six points, which leaves out 8/9 and 40/35,
            // and gets ten times the tolerance. It overwrites centre, so the general result must
            // be checked first.
            if (s.m <= 6) {
                ASSERT_EQ(NumCircumCentreRecursive(s.n, s.m, points.data(), centre.data()), kStatusOk);
                EXPECT_LT(MaxDistance(centre.data(), reference), 1e-7 * (1 + reference.norm())) << s.n << "/" << s.m;
            }
        }
    }
}

TEST(NumGeometry, RegularSimplexInFourDimensions)
{
    // The four unit vectors e1..e4: the centre is (1/4, 1/4, 1/4, 1/4).
    std::vector<double> points(16, 0.0);
    // Point j starts at entry 4j, and its coordinate j is set to one.
    for (int j = 0; j < 4; ++j) points[static_cast<size_t>(j * 4 + j)] = 1.0;
    double centre[4];
    ASSERT_EQ(NumCircumCentre(4, 4, points.data(), centre), kStatusOk);
    // Four points span just a three-dimensional hull in this space, and the centre must lie in it:
    // the coordinates sum to 1, as they do for each unit vector.
    for (double c : centre) EXPECT_NEAR(c, 0.25, 1e-14);
}

TEST(NumGeometry, SmallCountsAndDegenerateInput)
{
    const double pts[] = {1, 2, 3, 6};
    double c[2];
    // No points at all count as success and give the origin.
    ASSERT_EQ(NumCircumCentre(2, 0, pts, c), kStatusOk);
    EXPECT_EQ(c[0], 0.0);
    // A single point is its own centre.
    ASSERT_EQ(NumCircumCentre(2, 1, pts, c), kStatusOk);
    EXPECT_EQ(c[1], 2.0);
    // Two points give their midpoint: ((1 + 3) / 2, (2 + 6) / 2) = (2, 4).
    ASSERT_EQ(NumCircumCentre(2, 2, pts, c), kStatusOk);
    EXPECT_EQ(c[0], 2.0);
    EXPECT_EQ(c[1], 4.0);

    // Collinear in the plane: a finite centre far away instead of a failure.
    const double line[] = {0, 0, 1, 0, 2, 0};
    ASSERT_EQ(NumCircumCentre(2, 3, line, c), kStatusOk);
    EXPECT_TRUE(std::isfinite(c[0]) && std::isfinite(c[1]));
    // The bisectors x = 0.5 and x = 1.5 are parallel, so the centre runs off along y. Callers get
    // kStatusOk here and have to judge the size of the result themselves.
    EXPECT_GT(std::fabs(c[1]), 1e5);
    double rel[3];
    const double a3[] = {0, 0, 0}, b3[] = {1, 1, 1}, c3[] = {2, 2, 2};
    // The triangle has zero area, and dividing by that would give an infinity or NaN; just
    // finiteness is asked for.
    NumCircumCentreTri3D(a3, b3, c3, rel);
    EXPECT_TRUE(std::isfinite(rel[0]));

    // Four concyclic points in the plane: the affine system is singular, the
    // recursive construction finds no perpendicular and reports 20003.
    const double square[] = {1, 0, 0, 1, -1, 0, 0, -1};
    // The origin is at distance 1 from all four points, yet the call fails: a centre that exists
    // is no guarantee of success once there are more than n + 1 points.
    EXPECT_EQ(NumCircumCentre(2, 4, square, c), kStatusIllegalArgument);
}

TEST(NumGeometry, ProjectionOntoAnAffineHullLeavesItsInputsExact)
{
    std::mt19937 rng(9);
    for (int n : {3, 7, 40}) {
        // Gives 1, 3 and 20 edges for 3, 7 and 40 dimensions, fewer than n each time, so x
        // generally lies off the hull and the projection has a real residual.
        int m = n / 2 + 1;
        std::vector<double> points = RandomGeometryPoints(n, m, rng), x = RandomGeometryPoints(n, 1, rng);
        points[1] = 1e-20;  // p1 - p0 + p0 would not give it back
        std::vector<double> savedPoints = points, savedX = x, proj(static_cast<size_t>(n)),
                            coefficients(static_cast<size_t>(m - 1));
        ASSERT_EQ(NumProjectOntoAffineHull(n, m, points.data(), x.data(), proj.data(), coefficients.data()), kStatusOk);
        // A bytewise comparison catches even a last-digit rounding change left by working in the
        // caller's array.
        EXPECT_EQ(0, std::memcmp(points.data(), savedPoints.data(), points.size() * sizeof(double)));
        EXPECT_EQ(x, savedX);
        Eigen::Map<const Eigen::MatrixXd> p(points.data(), n, m);
        Eigen::Map<const Eigen::VectorXd> xe(x.data(), n);
        Eigen::MatrixXd e = p.rightCols(m - 1).colwise() - p.col(0);
        // The coefficients are the least-squares solution of E a = x - P0: one per edge, so m - 1
        // of them and none for P0 itself.
        Eigen::VectorXd a = e.colPivHouseholderQr().solve(xe - p.col(0));
        EXPECT_LT(MaxDistance(coefficients.data(), a), 1e-9) << n;
        EXPECT_LT(MaxDistance(proj.data(), p.col(0) + e * a), 1e-9) << n;
    }
    const double pts[] = {0, 0, 1, 0, 2, 0, 3, 1};
    const double x[] = {0, 5};
    double proj[2];
    EXPECT_EQ(NumProjectOntoAffineHull(2, 4, pts, x, proj, nullptr), kStatusIllegalArgument);  // 3 edges in 2 dimensions
    // Two of the points span the x axis, so (0, 5) drops to (0, 0). The coefficients are optional
    // and may be null.
    EXPECT_EQ(NumProjectOntoAffineHull(2, 2, pts, x, proj, nullptr), kStatusOk);
    EXPECT_EQ(proj[0], 0.0);
    EXPECT_EQ(proj[1], 0.0);
}

TEST(NumGeometry, LineIntersectionAndCheckedNormalisation)
{
    // The lines are (s, 0, 1) and (2, t - 1, 1); they meet at s = 2, t = 1.
    const double a[] = {0, 0, 1}, da[] = {1, 0, 0}, b[] = {2, -1, 1}, db[] = {0, 1, 0};
    double out[3];
    ASSERT_EQ(NumLineIntersect(3, a, da, b, db, out), kStatusOk);
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_EQ(out[2], 1.0);
    const double parallel[] = {2, 0, 0};
    // Parallel lines still return kStatusOk. The caller must look for kNumUnbounded in the result
    // to notice that there is no intersection.
    ASSERT_EQ(NumLineIntersect(3, a, da, b, parallel, out), kStatusOk);
    for (double v : out) EXPECT_EQ(v, kNumUnbounded);

    double v[] = {3, 4};
    ASSERT_EQ(NumVecNormalizeChecked(v, 2), kStatusOk);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    double tiny[] = {1e-7, 0};
    // A length of 1e-7 is too small to divide by, and the vector is left untouched on failure.
    EXPECT_EQ(NumVecNormalizeChecked(tiny, 2), kStatusIllegalArgument);
    EXPECT_EQ(tiny[0], 1e-7);
}

TEST(NumGeometry, OrientationAndPolarCoordinates)
{
    struct Case { double p0[2], p1[2], p2[2]; int expected; };
    // The last row repeats the "P0 between" case on a vertical line, where the x differences
    // vanish and y alone has to decide.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {0, 1}, 1},    // counter-clockwise
        {{0, 0}, {0, 1}, {1, 0}, -1},   // clockwise
        {{0, 0}, {1, 0}, {2, 0}, 1},    // collinear, P2 beyond P1
        {{0, 0}, {2, 0}, {1, 0}, 0},    // collinear, P2 between
        {{0, 0}, {1, 0}, {-1, 0}, -1},  // collinear, P0 between
        {{0, 0}, {0, 1}, {0, -3}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(NumOrientation2D(c.p0, c.p1, c.p2), c.expected);
    // Off the line, the orientation is the sign of det(P1 - P0, P2 - P0).
    std::mt19937 rng(2);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> p = RandomGeometryPoints(2, 3, rng);
        Eigen::Matrix2d d;
        d << p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1];
        double det = d.determinant();
        // Close to zero, rounding can turn the sign either way, and exactly collinear points
        // follow the order rules above instead.
        if (std::fabs(det) < 1e-12) continue;
        EXPECT_EQ(NumOrientation2D(&p[0], &p[2], &p[4]), det > 0 ? 1 : -1);
    }

    const double polar[] = {2, M_PI / 2};
    double xy[2];
    NumPolarToCartesian(polar, xy);
    // Input is radius, then angle in radians. M_PI / 2 is not exactly a right angle, so the cosine
    // leaves a tiny remainder in x while y comes out exact.
    EXPECT_NEAR(xy[0], 0.0, 1e-15);
    EXPECT_EQ(xy[1], 2.0);
}
