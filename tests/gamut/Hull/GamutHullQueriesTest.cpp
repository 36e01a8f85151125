// The hull's queries against brute force over all cells and boundary faces,
// and the neighbour rules on small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>

#include "tests/gamut/HullTestSupport.h"

namespace {

// Builds a hull from the points, with `prune` switching `handleConcave` between 1 and 0. The
// status is checked with EXPECT because gtest's ASSERT macros need a void function, so after a
// failed build the hull is still returned and the caller goes on with it.
GamutHull Built(const HullPoints& points, bool prune)
{
    GamutHull hull;
    hull.handleConcave = prune ? 1 : 0;
    // `Flatten` writes three doubles per point, so the count passed to `Build` is that of points,
    // a third of `flat.size()`.
    const std::vector<double> flat = Flatten(points);
    EXPECT_EQ(hull.Build(flat.data(), static_cast<int32_t>(points.size())), kStatusOk);
    return hull;
}

struct Cloud {
    const char* name;
    HullPoints points;
    bool prune;
};

std::vector<Cloud> Clouds()
{
    return {{"random", RandomCloud(1000, 3), false},
            {"random pruned", RandomCloud(400, 4), true},
            {"notched cube", NotchedCube(), true}};
}

}  // namespace

TEST(GamutHullLocate, AgreesWithBruteForceOverAllCells)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-10, 110);
    for (const Cloud& cloud : Clouds()) {
        SCOPED_TRACE(cloud.name);
        GamutHull hull = Built(cloud.points, cloud.prune);
        int inside = 0;
        for (int i = 0; i < 1500; ++i) {
            // The pruned clouds get z in -4..44 instead of -10..110. The notched cube is only 40
            // high, and with the full range about 49 of the 1500 queries would fall in its convex
            // hull, too few for the bound of 50 below; scaled, about 122 do.
            const double q[3] = {uniform(random), uniform(random), uniform(random) * (cloud.prune ? 0.4 : 1)};
            const HullCell* found = hull.LocateCell(q);
            double best = -INFINITY;
            // A point is in a cell when its smallest barycentric coordinate is not negative, so
            // the largest such value over all cells tells whether any cell holds q.
            for (const HullCell& cell : hull.cells) best = std::max(best, Inside(hull, cell, q));
            if (found == nullptr) {
                EXPECT_EQ(hull.outsideFlag, 2);
                EXPECT_LT(best, 1e-9) << q[0] << " " << q[1] << " " << q[2];
            } else {
                ++inside;
                // The found cell is tested on its own merits, not against the brute-force winner,
                // since a point on a shared face belongs to two cells.
                EXPECT_GT(Inside(hull, *found, q), -1e-9);
                // The flag has three values: 0 in a kept cell, 1 in a cell that pruning removed, 2
                // outside all cells.
                EXPECT_EQ(hull.outsideFlag, found->kept ? 0 : 1);
                EXPECT_EQ(hull.currentCell, found);
            }
        }
        // Keeps the test from passing with nearly every query outside.
        EXPECT_GT(inside, 50);
    }
}

TEST(GamutHullLocate, OutsideAndInARemovedCell)
{
    GamutHull hull = Built(NotchedCube(), true);
    const double far[3] = {100, 100, 100};
    EXPECT_EQ(hull.LocateCell(far), nullptr);
    EXPECT_EQ(hull.outsideFlag, 2);
    // Pruned cells stay in `hull.cells` with `kept` cleared, which is why a lookup can still land
    // in one.
    const auto removed = std::find_if(hull.cells.begin(), hull.cells.end(), [](const HullCell& c) { return !c.kept; });
    ASSERT_NE(removed, hull.cells.end());
    // From any start cell.
    EXPECT_EQ(hull.LocateCell(removed->centroid, &hull.cells.front()), &*removed);
    EXPECT_EQ(hull.outsideFlag, 1);
    EXPECT_EQ(hull.LocateCell(removed->centroid, &hull.cells.back()), &*removed);
}

TEST(GamutHullIntersect, AgreesWithBruteForceOverBoundaryFaces)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<double> uniform(-20, 120);
    for (const Cloud& cloud : Clouds()) {
        SCOPED_TRACE(cloud.name);
        GamutHull hull = Built(cloud.points, cloud.prune);
        int crossings = 0;
        for (int i = 0; i < 1500; ++i) {
            const double a[3] = {uniform(random), uniform(random), uniform(random)};
            const double b[3] = {uniform(random), uniform(random), uniform(random)};
            // Two verdicts bracket the rounding zone. `surely` needs a crossing more than 1e-6
            // clear of the triangle's edges and the segment's ends; `maybe` accepts one up to 1e-6
            // beyond them. A crossing right on an edge (margin 0) sets only `maybe`, and then
            // either answer passes.
            bool surely = false;
            bool maybe = false;
            for (const HullFace& face : hull.boundaryFaces) {
                double margin = 0;
                const double t = CrossSegment(face, a, b, &margin);
                // A segment parallel to the face gives NaN and leaves `margin` unset, so the face
                // is skipped.
                if (std::isnan(t)) continue;
                if (t > 1e-6 && t < 1 - 1e-6 && margin > 1e-6) surely = true;
                if (t > -1e-6 && t < 1 + 1e-6 && margin > -1e-6) maybe = true;
            }
            double hit[3];
            int found = -1;
            hull.IntersectBoundary(a, b, hit, &found);
            if (surely) {
                EXPECT_EQ(found, 1);
            }
            if (!maybe) {
                EXPECT_EQ(found, 0);
            }
            // `hit` and `currentFace` are examined only for a result of 1.
            if (found != 1) continue;
            ++crossings;
            // The hit lies on the segment and on the current boundary face.
            double along = 0;
            // This is the squared length, so `along / length` is the position on the segment: 0 at
            // a, 0.5 halfway, 1 at b.
            double length = 0;
            for (int k = 0; k < 3; ++k) {
                along += (hit[k] - a[k]) * (b[k] - a[k]);
                length += (b[k] - a[k]) * (b[k] - a[k]);
            }
            EXPECT_GE(along / length, -1e-9);
            EXPECT_LE(along / length, 1 + 1e-6);
            ASSERT_NE(hull.currentFace, nullptr);
            const HullFace& f = *hull.currentFace;
            EXPECT_NEAR(f.plane.n[0] * hit[0] + f.plane.n[1] * hit[1] + f.plane.n[2] * hit[2] + f.plane.d, 0, 1e-6);
        }
        EXPECT_GT(crossings, 100);
    }
}

TEST(GamutHullIntersect, FaceTestCodes)
{
    // Triangle (0,0,0), (1,0,0), (0,1,0) crossed by vertical lines.
    GamutHull hull = Built({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, false);
    const HullFace* base = nullptr;
    // Picks the face in the plane z = 0. The normal may point either way, hence the absolute
    // value; the slanted face has components of about 0.577 and the two upright ones have z = 0.
    for (const HullFace& f : hull.allBoundaryFaces)
        if (std::fabs(f.plane.n[2]) == 1) base = &f;
    ASSERT_NE(base, nullptr);
    struct Case {
        double x, y;
        // 1 is a hit inside the triangle, 2 on an edge, 3 on a corner, 0 a miss. (0.5, 0.5) lies
        // on the slanted edge x + y = 1, while (0.6, 0.6) is past it.
        int code;
    } cases[] = {{0.2, 0.2, 1}, {0.5, 0.0, 2}, {0.5, 0.5, 2}, {0.0, 0.0, 3}, {1.0, 0.0, 3}, {-0.1, 0.2, 0}, {0.6, 0.6, 0}};
    for (const Case& c : cases) {
        const double a[3] = {c.x, c.y, -1};
        const double b[3] = {c.x, c.y, 3};
        double hit[3];
        double position = 0;
        EXPECT_EQ(GamutHull::TestFace(*base, a, b, hit, &position), c.code) << c.x << " " << c.y;
        if (c.code != 0) {
            // The line runs from z = -1 to z = 3 and meets z = 0 after 1 of 4 units.
            EXPECT_DOUBLE_EQ(position, 0.25);
        }
    }
    // A line parallel to the face does not hit it.
    const double a[3] = {0.2, 0.2, 0};
    // Both ends lie in the face's own plane and within the triangle, and the code is still 0.
    const double b[3] = {0.3, 0.2, 0};
    double hit[3];
    double position = 0;
    EXPECT_EQ(GamutHull::TestFace(*base, a, b, hit, &position), 0);
}

TEST(GamutHullNeighbours, Rules)
{
    // The cloud's hull cells matter only for the front points; with no
    // location done there are none.
    struct Case {
        const char* name;
        HullPoints points;
        std::vector<double> q;
        // The last three sets follow from dot products taken from q: p goes when p·n >= n·n for a
        // kept neighbour n. For the tie, (2,0,0)·(1,1,0) = 2 equals (1,1,0)·(1,1,0) = 2, so index
        // 0 goes; (9,9,9) gives 18 and goes too.
        std::vector<int32_t> expected;
    } cases[] = {
        // A point within 1.2e-6 (squared) of q is the only neighbour.
        {"near point alone", {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {1, 1, 1}}, {1.0005, 1, 1}, {4}},
        // Equal projections: the nearer point (1,1,0) removes (2,0,0).
        {"tie removes the farther", {{2, 0, 0}, {1, 1, 0}, {0, 0, 9}, {9, 9, 9}}, {0, 0, 0}, {1, 2}},
        // A repeat of a kept neighbour is dropped.
        {"repeat dropped", {{1, 1, 0}, {0, 0, 9}, {1, 1, 0}, {9, 9, 9}}, {0, 0, 0}, {0, 1}},
        // A point behind a kept neighbour is dropped; one on the far side stays.
        {"shadowed", {{1, 0, 0}, {3, 0.1, 0}, {0, 0, -2}, {-9, 9, 9}}, {0, 0, 0}, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamutHull hull = Built(c.points, false);
        int32_t indices[kHullMaxNeighbours];
        int32_t count = -1;
        ASSERT_EQ(hull.FindNeighbours(c.q.data(), indices, &count), kStatusOk);
        std::vector<int32_t> got(indices, indices + count);
        // Sorted because these cases check which points are kept, not their order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(GamutHullNeighbours, FrontPointsLeadAndTheListStopsAt128)
{
    // 200 points on a sphere around q all see q: the list is full at 128.
    HullPoints sphere;
    std::mt19937 random(2);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 200; ++i) {
        double v[3] = {normal(random), normal(random), normal(random)};
        const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // All points are at distance 10 from q, so none lies behind another and only the capacity
        // limits the list.
        sphere.push_back({50 + 10 * v[0] / r, 50 + 10 * v[1] / r, 50 + 10 * v[2] / r});
    }
    GamutHull hull = Built(sphere, false);
    const double q[3] = {50, 50, 50};
    int32_t indices[kHullMaxNeighbours];
    int32_t count = 0;
    ASSERT_EQ(hull.FindNeighbours(q, indices, &count), kStatusOk);
    EXPECT_EQ(count, kHullMaxNeighbours);
    // With no cell located yet, the points come in index order, so the first 128 of the 200 are
    // returned.
    for (int i = 0; i < count; ++i) EXPECT_EQ(indices[i], i);

    // After a location the cell's four points come first.
    const HullCell* cell = hull.LocateCell(q);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(hull.FindNeighbours(q, indices, &count), kStatusOk);
    // The arguments are the same as before; the cell remembered by `LocateCell` is what changes
    // the order.
    EXPECT_TRUE(std::equal(cell->points, cell->points + 4, indices));
    EXPECT_EQ(hull.FindNeighbours(q, nullptr, &count), kStatusIllegalArgument);
}

TEST(GamutHullNeighbours, ShareOfQhullsNaturalNeighboursKept)
{
    // A figure, not a gate: how often the kept set holds every Delaunay
    // neighbour of q among the points plus q.
    if (!HaveQhull()) GTEST_SKIP() << "qhull-bin is not installed";
    const HullPoints points = RandomCloud(150, 21);
    GamutHull hull = Built(points, false);
    std::mt19937 random(22);
    std::uniform_real_distribution<double> uniform(10, 90);
    int complete = 0;
    const int queries = 20;
    for (int i = 0; i < queries; ++i) {
        const std::vector<double> q = {uniform(random), uniform(random), uniform(random)};
        HullPoints with = points;
        with.push_back(q);
        std::set<int> natural;
        // q was appended last, so its index is the old point count, 150.
        const int self = static_cast<int>(points.size());
        // The natural neighbours are the other corners of every Delaunay cell that has q as a
        // corner.
        for (const auto& cell : QhullCells(with))
            if (std::find(cell.begin(), cell.end(), self) != cell.end())
                for (int v : cell)
                    if (v != self) natural.insert(v);
        // Called for its effect on the hull: the located cell's points then lead the neighbour
        // list.
        hull.LocateCell(q.data());
        int32_t indices[kHullMaxNeighbours];
        int32_t count = 0;
        ASSERT_EQ(hull.FindNeighbours(q.data(), indices, &count), kStatusOk);
        const std::set<int> kept(indices, indices + count);
        // `std::includes` needs sorted ranges, which the sets provide. Extra kept points do not
        // count against a query; one missing neighbour does.
        complete += std::includes(kept.begin(), kept.end(), natural.begin(), natural.end()) ? 1 : 0;
    }
    RecordProperty("natural_neighbours_complete", complete);
    std::cout << "kept set holds all natural neighbours in " << complete << " of " << queries << " queries\n";
}
