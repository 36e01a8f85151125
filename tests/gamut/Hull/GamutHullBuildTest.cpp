// The hull's decomposition against Qhull and against its own definition:
// random clouds give qdelaunay's cells and qconvex's facets; grids, layers,
// duplicates and a printed chart's colours give cells that fill the hull with
// empty circumspheres; the pruning takes the bridges out of concave clouds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "gamut/Hull/HullPredicates.h"
#include "tests/gamut/HullTestSupport.h"

namespace {

GamutHull BuiltHull(const HullPoints& points, bool prune = false)
{
    GamutHull hull;
    hull.handleConcave = prune ? 1 : 0;
    const std::vector<double> flat = Flatten(points);
    EXPECT_EQ(hull.Build(flat.data(), static_cast<int32_t>(points.size())), kStatusOk);
    return hull;
}

// No point lies inside a cell's circumsphere beyond a relative tolerance, and
// every point that repeats none is a vertex of some cell.
void ExpectDelaunay(const GamutHull& hull, const HullPoints& points)
{
    std::vector<uint8_t> used(points.size(), 0);
    for (const HullCell& cell : hull.cells) {
        const double* p[4];
        for (int i = 0; i < 4; ++i) {
            p[i] = hull.points[cell.points[i]].xyz;
            used[cell.points[i]] = 1;
        }
        // Centre c solves 2 (pi - p0) . c = |pi|^2 - |p0|^2.
        double m[3][3], r[3];
        for (int i = 0; i < 3; ++i) {
            for (int k = 0; k < 3; ++k) m[i][k] = 2 * (p[i + 1][k] - p[0][k]);
            r[i] = 0;
            for (int k = 0; k < 3; ++k) r[i] += p[i + 1][k] * p[i + 1][k] - p[0][k] * p[0][k];
        }
        const double det = Det3(m[0], m[1], m[2]);
        ASSERT_NE(det, 0.0);
        double c[3];
        for (int col = 0; col < 3; ++col) {
            double mc[3][3];
            for (int row = 0; row < 3; ++row)
                for (int k = 0; k < 3; ++k) mc[row][k] = k == col ? r[row] : m[row][k];
            c[col] = Det3(mc[0], mc[1], mc[2]) / det;
        }
        double radius = 0;
        for (int k = 0; k < 3; ++k) radius += (p[0][k] - c[k]) * (p[0][k] - c[k]);
        for (const auto& q : points) {
            double d = 0;
            for (int k = 0; k < 3; ++k) d += (q[k] - c[k]) * (q[k] - c[k]);
            ASSERT_GE(d, radius * (1 - 1e-9)) << "a point inside a circumsphere";
        }
    }
    for (size_t i = 0; i < points.size(); ++i) {
        bool repeats = false;
        for (size_t j = 0; j < i && !repeats; ++j) repeats = points[j] == points[i];
        EXPECT_EQ(used[i] != 0, !repeats) << "point " << i;
    }
}

void ExpectFillsHull(const GamutHull& hull, const HullPoints& points, double tolerance)
{
    double volume = 0;
    for (const HullCell& cell : hull.cells) {
        const double v = CellVolume(hull, cell);
        EXPECT_GT(v, 0);
        volume += v;
    }
    // Every face is shared by two cells or lies on the hull.
    for (const HullCell& cell : hull.cells)
        for (const HullCell* nb : cell.neighbours)
            if (nb != nullptr) {
                const auto& n = nb->neighbours;
                EXPECT_NE(std::find(n, n + 4, &cell), n + 4);
            }
    if (!HaveQhull()) return;
    const double expected = QhullVolume(points, 3);
    ASSERT_GT(expected, 0);
    EXPECT_NEAR(volume, expected, tolerance * expected);
}

HullPoints PlanarLayers()
{
    // Four layers of random points on the planes z = 0, 10, 20, 30, and a
    // few points of each layer repeated in the next one's place.
    HullPoints points;
    for (int layer = 0; layer < 4; ++layer) {
        HullPoints flat = RandomCloud(60, 17u + static_cast<unsigned>(layer));
        for (auto& p : flat) {
            p[2] = 10.0 * layer;
            points.push_back(p);
        }
    }
    return points;
}

HullPoints WithDuplicates()
{
    HullPoints points = RandomCloud(200, 5);
    for (int i = 0; i < 200; i += 7) points.push_back(points[static_cast<size_t>(i)]);
    std::mt19937 random(9);
    std::shuffle(points.begin() + 100, points.end(), random);
    return points;
}

HullPoints ChartColours(ColorDataType space)
{
    const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
    HullPoints points;
    if (!std::filesystem::exists(path)) return points;
    ColorDataSet* loaded = nullptr;
    if (DataSetLoadAnyFile(path, kColorLab, false, false, &loaded) != kStatusOk) return points;
    for (int i = 0; i < loaded->patchCount; ++i) {
        ColorValue value{};
        std::copy(loaded->values + i * 3, loaded->values + i * 3 + 3, value.values);
        double out[kColorValueChannels] = {};
        EXPECT_EQ(ColorConvert(kColorLab, value, space, out), kStatusOk);
        points.push_back({out[0], out[1], out[2]});
    }
    DataSetFree(loaded);
    return points;
}

}  // namespace

TEST(HullPredicates, DecideExactlyWhereRoundingCannot)
{
    // Coordinates far from the origin make the floating estimate useless; the
    // answers must still be exact.
    const double big = 1 << 30;
    const double o[3] = {big, big, big};
    const double x[3] = {big + 1, big, big};
    const double y[3] = {big, big + 1, big};
    const double z[3] = {big, big, big + 1};
    const double onPlane[3] = {big + 3, big - 7, big};
    const double above[3] = {big + 3, big - 7, big + 0x1p-20};
    const double onSphere[3] = {big + 1, big + 1, big};
    const double inside[3] = {big + 0.5, big + 0.5, big + 0.5};
    const double outside[3] = {big + 1, big + 1, big - 0x1p-20};
    EXPECT_EQ(HullOrient(o, x, y, z), 1);
    EXPECT_EQ(HullOrient(o, y, x, z), -1);
    EXPECT_EQ(HullOrient(o, x, y, onPlane), 0);
    EXPECT_EQ(HullOrient(o, x, y, above), 1);
    EXPECT_EQ(HullInSphere(o, x, y, z, onSphere), 0);
    EXPECT_EQ(HullInSphere(o, x, y, z, inside), 1);
    EXPECT_EQ(HullInSphere(o, y, x, z, inside), -1);
    EXPECT_EQ(HullInSphere(o, x, y, z, outside), -1);
}

TEST(HullPredicates, AnswerAlikeAtEveryPowerOfTwoScale)
{
    // Scaling every point by a power of two keeps every answer. Far from 1
    // the products of the determinants leave the range of doubles (below the
    // smallest one at 2^-400, where a unit tetrahedron's volume underflows),
    // and the answers must still be exact.
    const double unit[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double inside[3] = {0.25, 0.25, 0.25};
    const double onSphere[3] = {1, 1, 0};
    const double onPlane[3] = {0.5, 0.5, 0};
    std::mt19937 random(23);
    std::uniform_int_distribution<int> grid(-2, 2);
    std::uniform_real_distribution<double> uniform(-1, 1);
    std::vector<std::array<std::array<double, 3>, 5>> sets;
    for (int i = 0; i < 400; ++i) {
        std::array<std::array<double, 3>, 5> set{};
        for (auto& p : set)
            for (double& v : p) v = i % 2 == 0 ? grid(random) : uniform(random);
        sets.push_back(set);
    }
    for (int exponent : {-1000, -700, -400, -150, 300, 800}) {
        SCOPED_TRACE(exponent);
        auto scaled = [exponent](const double* p) {
            return std::array<double, 3>{std::ldexp(p[0], exponent), std::ldexp(p[1], exponent),
                                         std::ldexp(p[2], exponent)};
        };
        const auto o = scaled(unit[0]), x = scaled(unit[1]), y = scaled(unit[2]), z = scaled(unit[3]);
        EXPECT_EQ(HullOrient(o.data(), x.data(), y.data(), z.data()), 1);
        EXPECT_EQ(HullOrient(o.data(), y.data(), x.data(), z.data()), -1);
        EXPECT_EQ(HullOrient(o.data(), x.data(), y.data(), scaled(onPlane).data()), 0);
        EXPECT_EQ(HullInSphere(o.data(), x.data(), y.data(), z.data(), scaled(inside).data()), 1);
        EXPECT_EQ(HullInSphere(o.data(), x.data(), y.data(), z.data(), scaled(onSphere).data()), 0);
        for (const auto& set : sets) {
            std::array<std::array<double, 3>, 5> s{};
            for (int i = 0; i < 5; ++i) s[i] = scaled(set[i].data());
            ASSERT_EQ(HullOrient(s[0].data(), s[1].data(), s[2].data(), s[3].data()),
                      HullOrient(set[0].data(), set[1].data(), set[2].data(), set[3].data()));
            ASSERT_EQ(HullInSphere(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data()),
                      HullInSphere(set[0].data(), set[1].data(), set[2].data(), set[3].data(), set[4].data()));
        }
    }
    // Coordinates 2^400 apart in one determinant: a point at height +-t or 0
    // over a triangle of side t near the origin, t = 2^-400.
    const double t = 0x1p-400;
    const double o[3] = {0, 0, 0}, x[3] = {t, 0, 0}, y[3] = {0, t, 0};
    const double above[3] = {1, 1, t}, below[3] = {1, 1, -t}, level[3] = {1, 1, 0};
    EXPECT_EQ(HullOrient(o, x, y, above), 1);
    EXPECT_EQ(HullOrient(o, x, y, below), -1);
    EXPECT_EQ(HullOrient(o, x, y, level), 0);
}

TEST(GamutHull, RandomCloudsGiveQhullsCellsAndFacets)
{
    if (!HaveQhull()) GTEST_SKIP() << "qhull-bin is not installed";
    for (int n : {5, 12, 100, 1000, 5000}) {
        SCOPED_TRACE(n);
        const HullPoints points = RandomCloud(n, static_cast<unsigned>(n));
        const GamutHull hull = BuiltHull(points);
        EXPECT_EQ(CellsOf(hull), QhullCells(points));
        std::set<std::array<int, 3>> facets;
        for (const HullFace& f : hull.allBoundaryFaces) {
            std::array<int, 3> t = {f.points[0], f.points[1], f.points[2]};
            std::sort(t.begin(), t.end());
            facets.insert(t);
        }
        EXPECT_EQ(facets, QhullFacets(points));
    }
}

TEST(GamutHull, DegenerateAndRealSetsFillTheirHull)
{
    struct Case {
        const char* name;
        HullPoints points;
        double tolerance;
    };
    std::vector<Case> cases = {
        {"5x5x5 grid", Grid(5, 25), 1e-9},
        {"9x9x9 grid", Grid(9, 12.5), 1e-9},
        {"planar layers", PlanarLayers(), 1e-7},
        {"duplicates", WithDuplicates(), 1e-7},
        {"FOGRA39L Lab", ChartColours(kColorLab), 1e-7},  // Qhull prints 8 digits
        {"FOGRA39L Jab2", ChartColours(kColorJab2), 1e-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.points.empty()) continue;  // icc-profiles-free is not installed
        const GamutHull hull = BuiltHull(c.points);
        ASSERT_FALSE(hull.cells.empty());
        ExpectFillsHull(hull, c.points, c.tolerance);
        ExpectDelaunay(hull, c.points);
    }
}

TEST(GamutHull, EqualPointsAndTheRegularTetrahedron)
{
    // The second of two equal points is left out.
    HullPoints points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {10, 0, 0}, {3, 3, 3}};
    GamutHull hull = BuiltHull(points, true);
    for (const HullCell& cell : hull.cells) EXPECT_EQ(std::count(cell.points, cell.points + 4, 4), 0);
    EXPECT_EQ(hull.points[4].cellCount, 0);

    const double s = 10;
    points = {{s, s, s}, {s, -s, -s}, {-s, s, -s}, {-s, -s, s}};
    hull = BuiltHull(points, true);
    ASSERT_EQ(hull.cells.size(), 1u);
    EXPECT_EQ(hull.allBoundaryFaces.size(), 4u);
    EXPECT_EQ(hull.boundaryFaceCount, 4);
    EXPECT_EQ(hull.cells[0].kept, 1);
    EXPECT_EQ(hull.surfaceIndices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Each face's normal points to the opposite vertex; its share is a quarter.
        const HullFace& f = hull.cells[0].faces[i];
        const double* opposite = hull.points[hull.cells[0].points[i]].xyz;
        EXPECT_GT(f.plane.n[0] * opposite[0] + f.plane.n[1] * opposite[1] + f.plane.n[2] * opposite[2] + f.plane.d, 0);
        EXPECT_NEAR(hull.cells[0].faceShare[i], 0.25, 1e-12);
    }
}

TEST(GamutHull, ALoneSliverKeepsItsOnlyCell)
{
    // Four points almost in one plane, with sides far beyond the concavity
    // limit: a boundary cell of this shape would be removed, but these
    // points belong to no other cell, and without it the hull has none.
    const HullPoints sliver = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}, {20, 20, 1}};
    GamutHull hull = BuiltHull(sliver, true);
    ASSERT_EQ(hull.cells.size(), 1u);
    const HullCell& cell = hull.cells[0];
    EXPECT_GT(cell.longestEdge, hull.concavitySideLimit);
    EXPECT_LT(cell.quality, hull.volumeLimit);
    EXPECT_EQ(cell.kept, 1);
    EXPECT_EQ(hull.boundaryFaceCount, 4);
    const double inside[3] = {cell.centroid[0], cell.centroid[1], cell.centroid[2]};
    EXPECT_EQ(hull.LocateCell(inside), &hull.cells[0]);
    EXPECT_EQ(hull.outsideFlag, 0);
}

TEST(GamutHull, BuildRefusesWhatItCannotDecompose)
{
    GamutHull hull;
    const double good[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(hull.Build(good, 4), kStatusOk);
    EXPECT_EQ(hull.Build(good, 0), kStatusIllegalArgument);
    EXPECT_EQ(hull.Build(nullptr, 4), kStatusIllegalArgument);
    // A coordinate that is not finite, or too large for the faces' dual
    // vectors, refuses the cloud, and the hull built before is gone.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e250, -2 * kPointSetLimit}) {
        SCOPED_TRACE(bad);
        double points[12];
        std::copy(good, good + 12, points);
        points[7] = bad;
        ASSERT_EQ(hull.Build(good, 4), kStatusOk);
        EXPECT_EQ(hull.Build(points, 4), kStatusIllegalArgument);
        EXPECT_TRUE(hull.cells.empty());
        EXPECT_TRUE(hull.points.empty());
        EXPECT_TRUE(hull.boundaryFaces.empty());
        EXPECT_EQ(hull.LocateCell(good), nullptr);
        EXPECT_EQ(hull.outsideFlag, 2);
    }
    // At the limit the faces still carry their numbers.
    for (double large : {kPointSetLimit, -kPointSetLimit}) {
        double points[12];
        std::copy(good, good + 12, points);
        points[7] = large;
        ASSERT_EQ(hull.Build(points, 4), kStatusOk);
        ASSERT_EQ(hull.cells.size(), 1u);
        for (const HullFace& face : hull.cells[0].faces) {
            EXPECT_TRUE(std::isfinite(face.area2));
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(std::isfinite(face.u[k]) && std::isfinite(face.v[k]) && std::isfinite(face.plane.n[k]));
            }
        }
        EXPECT_TRUE(std::isfinite(hull.cells[0].quality));
    }
    // Coplanar points have no cells but build.
    const double flat[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    EXPECT_EQ(hull.Build(flat, 4), kStatusOk);
    EXPECT_TRUE(hull.cells.empty());
    EXPECT_EQ(hull.LocateCell(good), nullptr);
    EXPECT_EQ(hull.outsideFlag, 2);
}

namespace {

HullPoints ReadPoints(const std::string& path)
{
    HullPoints points;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<double> p(3);
        if (fields >> p[0] >> p[1] >> p[2]) points.push_back(p);
    }
    return points;
}

}  // namespace

TEST(GamutHull, GridWithExtremeCoordinatesGivesASoundDecomposition)
{
    // A grid of values -4..4 with a few coordinates near +-1e108 (and one
    // near 1e-292): the determinants of the grid's points, scaled with the
    // rest, fell below the smallest double, the insertion went astray and the
    // point location read before the cells. Now the decomposition is exact:
    // every cell is positively oriented, no point lies inside a cell's
    // circumsphere and every point that repeats none is a vertex. The hull
    // itself refuses such a cloud: its faces' dual vectors would overflow.
    const HullPoints points = ReadPoints(VANTARIS_TEST_DATA_DIR "/gamut/hull-grid-with-1e108-coordinates.txt");
    ASSERT_EQ(points.size(), 75u);
    const std::vector<double> flat = Flatten(points);
    const auto cells = HullDelaunayCells(flat.data(), static_cast<int32_t>(points.size()));
    ASSERT_FALSE(cells.empty());
    std::vector<uint8_t> used(points.size(), 0);
    for (const auto& cell : cells) {
        ASSERT_EQ(cell.size(), 4u);
        const double* p[4];
        for (int i = 0; i < 4; ++i) {
            ASSERT_GE(cell[i], 0);
            ASSERT_LT(cell[i], static_cast<int32_t>(points.size()));
            p[i] = points[static_cast<size_t>(cell[i])].data();
            used[static_cast<size_t>(cell[i])] = 1;
        }
        EXPECT_EQ(HullOrient(p[0], p[1], p[2], p[3]), 1);
        for (const auto& q : points) EXPECT_LE(HullInSphere(p[0], p[1], p[2], p[3], q.data()), 0);
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const bool repeats = std::find(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(i), points[i]) !=
                             points.begin() + static_cast<std::ptrdiff_t>(i);
        EXPECT_EQ(used[i] != 0, !repeats) << "point " << i;
    }
    GamutHull hull;
    EXPECT_EQ(hull.Build(flat.data(), static_cast<int32_t>(points.size())), kStatusIllegalArgument);
    EXPECT_TRUE(hull.cells.empty());
    for (const auto& q : points) {
        EXPECT_EQ(hull.LocateCell(q.data()), nullptr);
        EXPECT_EQ(hull.outsideFlag, 2);
    }
}

namespace {

// A C-shaped slab: a ring sector of 270 degrees, 8 units thick.
HullPoints CShape()
{
    HullPoints points;
    for (int a = 0; a <= 27; ++a) {
        const double angle = a * 10.0 * M_PI / 180.0;
        for (double r : {40.0, 44.0, 48.0})
            for (double z : {0.0, 4.0, 8.0}) points.push_back({r * std::cos(angle), r * std::sin(angle), z});
    }
    return points;
}

}  // namespace

TEST(GamutHull, PruningRemovesBridgesOfConcaveCloudsOnly)
{
    // Notched cube: the cube's own cells stay; of the bridges only the small
    // ones at the notch's inner edge, shorter than the concavity limit, stay.
    GamutHull hull = BuiltHull(NotchedCube(), true);
    EXPECT_EQ(hull.sideUpperLimit, 400);
    int removed = 0;
    for (const HullCell& cell : hull.cells) {
        const double* c = cell.centroid;
        if (c[0] < 20 || c[1] < 20) {
            EXPECT_EQ(cell.kept, 1) << c[0] << " " << c[1];
        }
        if (c[0] > 25 && c[1] > 25) {
            EXPECT_EQ(cell.kept, 0) << c[0] << " " << c[1];
        }
        if (!cell.kept) {
            EXPECT_GT(cell.longestEdge, hull.concavitySideLimit);
        }
        removed += cell.kept ? 0 : 1;
    }
    EXPECT_GT(removed, 0);

    // C shape: nothing of the kept part crosses the opening's inside.
    hull = BuiltHull(CShape(), true);
    removed = 0;
    for (const HullCell& cell : hull.cells) {
        const double r = std::hypot(cell.centroid[0], cell.centroid[1]);
        double angle = std::atan2(cell.centroid[1], cell.centroid[0]) * 180 / M_PI;
        if (angle < 0) angle += 360;
        if (cell.kept) {
            EXPECT_GT(r, 38.0);
            EXPECT_FALSE(angle > 275 && angle < 355) << angle;
        }
        removed += cell.kept ? 0 : 1;
    }
    EXPECT_GT(removed, 0);
    for (const HullFace& f : hull.boundaryFaces) EXPECT_LE(f.longestEdge, hull.workingSideLimit);

    // Convex clouds keep every cell.
    for (const HullPoints& convex : {Grid(5, 4), Grid(6, 7)}) {
        hull = BuiltHull(convex, true);
        for (const HullCell& cell : hull.cells) EXPECT_EQ(cell.kept, 1);
        EXPECT_EQ(hull.boundaryFaces.size(), hull.allBoundaryFaces.size());
    }
}

TEST(GamutHull, PruningStopsAfterFifteenRounds)
{
    // Parameters that remove every boundary cell peel one layer per round: a
    // small grid loses all but a cell whose points no other cell holds, a
    // large one keeps its core after the fifteenth round (further rounds
    // would peel it down to one cell as well).
    auto peel = [](int steps) {
        GamutHull hull;
        hull.volumeLimit = 5;  // clamped to 1
        hull.concavitySideLimit = 0;
        hull.faceSurfaceLimit = 0;
        const std::vector<double> flat = Flatten(Grid(steps, 10));
        EXPECT_EQ(hull.Build(flat.data(), static_cast<int32_t>(flat.size() / 3)), kStatusOk);
        EXPECT_EQ(hull.volumeLimit, 1);
        return hull;
    };
    GamutHull small = peel(6);
    size_t kept = 0;
    for (const HullCell& cell : small.cells) kept += cell.kept;
    EXPECT_LE(kept, 2u);

    GamutHull large = peel(16);
    kept = 0;
    for (const HullCell& cell : large.cells) {
        kept += cell.kept;
        if (!cell.kept) continue;
        // What survives lies in the grid's core.
        for (double c : cell.centroid) {
            EXPECT_GT(c, 20);
            EXPECT_LT(c, 130);
        }
    }
    EXPECT_GT(kept, large.cells.size() / 50);
}
