// The simplex mesh against Qhull: Delaunay triangulations of random points in
// 2 to 5 dimensions equal qdelaunay's; inside the hull the weights are
// barycentric, outside the residual is the distance to the combination; on
// FOGRA39L's Lab values and on regular (cospherical) grids every patch locates
// with its own colour and the simplices fill exactly the volume qconvex
// reports. Degenerate sets fail cleanly or build a usable mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/Mesh/SimplexMesh.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "support/QhullPrograms.h"
#include "tests/colordata/Mesh/SimplexMeshScanReference.h"

namespace {

// Builds simplex meshes from small point sets and checks them in two independent ways: against
// what Qhull reports for the same points, and bit for bit against SimplexMeshBuildByScan. Points
// go through SetOf into a ColorDataSet, a build turns that into a mesh, and SimplicesOf, VolumeOf
// and Interpolate read the mesh back as simplices, volume and weights. A mesh remembers the facet
// it found last, so the order of queries matters wherever two meshes are compared. Checks against
// Qhull are left out where it is not installed; the others need no outside program.
struct MeshDeleter {
    void operator()(SimplexMesh* mesh) const { SimplexMeshFree(mesh); }
};
using MeshPtr = std::unique_ptr<SimplexMesh, MeshDeleter>;

using Points = std::vector<std::vector<double>>;
using Simplices = std::set<std::vector<int>>;

// The colour type only serves to give the set d channels: one channel takes the gray type, three
// take Lab, and other counts take the n-colour tag for d.
ColorDataType SpaceOf(int d)
{
    return d == 1 ? kColorGray : (d == 3 ? kColorLab : ColorNColorTag(static_cast<int16_t>(d)));
}

// Only a bare pointer to each point is handed on, without a length, so every point must hold the d
// values of its patch. Patch i is points[i], which lets simplex indices from the mesh index the
// points directly.
DataSetPtr SetOf(int d, const Points& points)
{
    DataSetPtr set = MakeSet(SpaceOf(d), static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) DataSetSetValues(set.get(), static_cast<int32_t>(i), points[i].data());
    return set;
}

// The seed fixes the generator's sequence, so a failing case can be run again. How the
// distribution maps that sequence to doubles is left to the standard library, so the coordinates
// may differ between platforms.
Points RandomPoints(int d, int n, unsigned seed, double scale = 100.0)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, scale);
    Points points(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(d)));
    for (auto& p : points)
        for (double& v : p) v = uniform(random);
    return points;
}

// A wrong status is recorded but does not stop the caller, and the pointer returned may be null.
// Callers that go on to use the mesh therefore assert that it is not null first.
MeshPtr Build(const ColorDataSet* set, int16_t mode, StatusCode expected = kStatusOk)
{
    SimplexMesh* mesh = nullptr;
    EXPECT_EQ(SimplexMeshBuild(set, &mesh, 0.1, mode), expected);
    return MeshPtr(mesh);
}

// Mode 0, and mode 2 when that fails, as the gamut code builds its meshes.
MeshPtr BuildAsGamutCode(const ColorDataSet* set)
{
    SimplexMesh* mesh = nullptr;
    // The failed first build leaves nothing to free: the tests below check that a refused build
    // sets its output to null. The same variable can therefore take the second build's mesh.
    if (SimplexMeshBuild(set, &mesh, 0.1, kSimplexDelaunay) != kStatusOk) {
        EXPECT_EQ(SimplexMeshBuild(set, &mesh, 0.1, kSimplexHullWide), kStatusOk);
    }
    return MeshPtr(mesh);
}

// Every simplex once, as its sorted patch indices.
Simplices SimplicesOf(const SimplexMesh* mesh)
{
    Simplices result;
    const int d = mesh->dimension;
    for (const SimplexFacet* f = mesh->facets; f != nullptr; f = f->next) {
        for (const SimplexSide* side : {&f->positive, &f->negative}) {
            // A negative apex marks a side with no simplex, beyond the hull.
            if (side->apex < 0) continue;
            std::vector<int> simplex(f->vertices, f->vertices + d);
            simplex.push_back(side->apex);
            std::sort(simplex.begin(), simplex.end());
            result.insert(simplex);
        }
    }
    return result;
}

// Gaussian elimination with row pivoting on a row-major n x n matrix, taken by value because it is
// overwritten. For {0, 2, 3, 4} the rows swap to {3, 4, 0, 2}, the sign turns to -1, and the
// pivots 3 and 2 give -6.
double Determinant(std::vector<double> m, int n)
{
    double det = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(m[r * n + c]) > std::fabs(m[pivot * n + c])) pivot = r;
        // The pivot is the largest entry left in the column, so zero here means the whole rest of
        // the column is zero and the matrix is singular. Returning now also avoids dividing by it
        // below.
        if (m[pivot * n + c] == 0.0) return 0.0;
        if (pivot != c) {
            for (int k = 0; k < n; ++k) std::swap(m[c * n + k], m[pivot * n + k]);
            // Swapping two rows changes the sign of a determinant.
            det = -det;
        }
        det *= m[c * n + c];
        for (int r = c + 1; r < n; ++r) {
            const double f = m[r * n + c] / m[c * n + c];
            for (int k = c; k < n; ++k) m[r * n + k] -= f * m[c * n + k];
        }
    }
    return det;
}

// Each simplex has the volume |det| / d!, where the rows of the matrix are its edges from vertex
// 0. The triangle (0,0), (10,0), (0,10) gives 100 / 2 = 50. Overlapping simplices count twice and
// gaps count nothing, so either one moves the total away from the hull's volume.
double VolumeOf(const Simplices& simplices, const Points& points, int d)
{
    double factorial = 1;
    for (int i = 2; i <= d; ++i) factorial *= i;
    double total = 0;
    for (const std::vector<int>& s : simplices) {
        std::vector<double> m(static_cast<size_t>(d * d));
        for (int r = 0; r < d; ++r)
            for (int c = 0; c < d; ++c) m[r * d + c] = points[s[r + 1]][c] - points[s[0]][c];
        total += std::fabs(Determinant(m, d)) / factorial;
    }
    return total;
}

// Qhull prints the number of simplices and then d + 1 point indices for each. Option Qt makes it
// split cospherical regions into simplices, so each line has the same length. The indices are
// sorted as in SimplicesOf, so the two sets compare directly.
Simplices QhullDelaunay(const Points& points, int d)
{
    std::istringstream in(RunQhull("qdelaunay Qt i", points, d));
    // Stays 0 when there is no output to read, which gives an empty set; the caller asserts that
    // the set is not empty before comparing.
    int count = 0;
    in >> count;
    Simplices result;
    for (int i = 0; i < count; ++i) {
        std::vector<int> simplex(static_cast<size_t>(d + 1));
        for (int& v : simplex) in >> v;
        std::sort(simplex.begin(), simplex.end());
        result.insert(simplex);
    }
    return result;
}

// Room for a simplex in up to ten dimensions: eleven vertices and weights, ten coordinates. The
// vectors start out zeroed because ExpectSameInterpolations compares them at full length,
// including entries beyond the mesh's dimension.
struct Interpolation {
    StatusCode status;
    int16_t count = 0;
    std::vector<int> vertices = std::vector<int>(11);
    std::vector<double> weights = std::vector<double>(11);
    double residual = -1;
    std::vector<double> combination = std::vector<double>(10);
};

// The residual comes back as a squared distance, which the checks on it rely on. The mesh is not
// const because a lookup moves its starting facet for the next one.
Interpolation Interpolate(SimplexMesh* mesh, const std::vector<double>& x)
{
    Interpolation r;
    r.status = SimplexMeshInterpolate(mesh, x.data(), &r.count, r.vertices.data(), r.weights.data(), 0.1,
                                      &r.residual, r.combination.data());
    return r;
}

// Weights >= 0 summing to 1 whose combination is the point.
void ExpectBarycentric(SimplexMesh* mesh, const std::vector<double>& x, double tolerance)
{
    const Interpolation r = Interpolate(mesh, x);
    // A failed assertion returns from this helper only; the calling test goes on with its next
    // point.
    ASSERT_EQ(r.status, kStatusOk);
    ASSERT_EQ(r.count, mesh->dimension + 1);
    double sum = 0;
    for (int j = 0; j < r.count; ++j) {
        EXPECT_GE(r.weights[j], 0.0);
        sum += r.weights[j];
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    // The residual is a squared distance, so the limit is squared too.
    EXPECT_LT(r.residual, tolerance * tolerance);
    for (int i = 0; i < mesh->dimension; ++i) EXPECT_NEAR(r.combination[i], x[i], tolerance);
}

TEST(SimplexMesh, OneSimplexOfDPlusOnePatches)
{
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        Points points(static_cast<size_t>(d + 1), std::vector<double>(static_cast<size_t>(d), 0.0));
        // Patch 0 stays at the origin and patch i + 1 lies on axis i at 10 + i. The edges from the
        // origin are perpendicular, so the simplex cannot be flat; for d = 2 the patches are
        // (0,0), (10,0) and (0,11).
        for (int i = 0; i < d; ++i) points[i + 1][i] = 10.0 + i;
        DataSetPtr set = SetOf(d, points);
        MeshPtr mesh = Build(set.get(), kSimplexDelaunay);
        ASSERT_NE(mesh, nullptr);
        // A single simplex has one facet opposite each of its d + 1 vertices: three edges for a
        // triangle, two end points for d = 1.
        EXPECT_EQ(mesh->facetCount, d + 1);
        int hull = 0;
        // Counts the facets with exactly one open side. With a single simplex that must be every
        // facet, since no second simplex can share one.
        for (const SimplexFacet* f = mesh->facets; f != nullptr; f = f->next)
            hull += (f->positive.apex < 0) != (f->negative.apex < 0);
        EXPECT_EQ(hull, d + 1);
        EXPECT_EQ(SimplicesOf(mesh.get()).size(), 1u);
    }
}

TEST(SimplexMesh, SquareGivesTwoTrianglesAndLocatesItsCentre)
{
    DataSetPtr set = SetOf(2, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    MeshPtr mesh = Build(set.get(), kSimplexDelaunay);
    ASSERT_NE(mesh, nullptr);
    // The four corners lie on one circle, so either diagonal is a valid Delaunay choice. Only the
    // number of triangles is checked, not which ones they are.
    EXPECT_EQ(SimplicesOf(mesh.get()).size(), 2u);
    ExpectBarycentric(mesh.get(), {5, 5}, 1e-9);

    // Locating twice: the second walk starts (and ends) where the first did.
    SimplexFacet* first = nullptr;
    SimplexFacet* second = nullptr;
    // Starts at -2, which is neither a patch index nor the -1 for outside, so a lookup that left
    // it unwritten would fail the check below.
    int16_t apex = -2;
    ASSERT_EQ(SimplexMeshLocate(mesh.get(), std::vector<double>{2, 7}.data(), &first, &apex), kStatusOk);
    EXPECT_EQ(mesh->lastFound, first);
    EXPECT_GE(apex, 0);
    ASSERT_EQ(SimplexMeshLocate(mesh.get(), std::vector<double>{2, 7}.data(), &second, &apex), kStatusOk);
    EXPECT_EQ(first, second);

    // Beyond the hull: the apex is -1, the nearest hull simplex serves.
    ASSERT_EQ(SimplexMeshLocate(mesh.get(), std::vector<double>{20, 4}.data(), &first, &apex), kStatusOk);
    EXPECT_EQ(apex, -1);
    const Interpolation r = Interpolate(mesh.get(), {20, 4});
    ASSERT_EQ(r.status, kStatusOk);
    // The nearest point of the square to (20, 4) is (10, 4) on its right edge. The distance is 10,
    // and the residual is its square, 100.
    EXPECT_NEAR(r.residual, 100.0, 1e-6);
    EXPECT_NEAR(r.combination[0], 10.0, 1e-6);
    EXPECT_NEAR(r.combination[1], 4.0, 1e-6);
    // Outside the hull the weights still may not be negative: the combination is a point of the
    // hull, not an extrapolation beyond it.
    for (int j = 0; j < 3; ++j) EXPECT_GE(r.weights[j], 0.0);
}

TEST(SimplexMesh, DelaunayEqualsQhullInTwoToFiveDimensions)
{
    if (!HaveQhull()) GTEST_SKIP() << "qhull-bin is not installed";
    const struct {
        int d, n;
    } cases[] = {{2, 200}, {3, 150}, {4, 80}, {5, 40}};
    for (const auto& c : cases) {
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << "d " << c.d << ", seed " << seed);
            // Multiplying by 31 and adding d gives each dimension and round its own sequence.
            // SetsOfTheMeshTests repeats these seeds and counts, so a change here belongs there
            // too.
            const Points points = RandomPoints(c.d, c.n, seed * 31 + static_cast<unsigned>(c.d));
            DataSetPtr set = SetOf(c.d, points);
            MeshPtr mesh = Build(set.get(), kSimplexDelaunay);
            ASSERT_NE(mesh, nullptr);
            const Simplices ours = SimplicesOf(mesh.get());
            const Simplices theirs = QhullDelaunay(points, c.d);
            ASSERT_FALSE(theirs.empty());
            EXPECT_EQ(ours.size(), theirs.size());
            // The sets can be compared for equality only because random points are practically
            // never cospherical, which makes the triangulation unique. On regular grids only the
            // volume is compared.
            EXPECT_TRUE(ours == theirs);
            // The tolerance is a millionth of the cube the points are drawn from: 0.01 for d = 2,
            // where the cube measures 10000.
            EXPECT_NEAR(VolumeOf(ours, points, c.d), QhullVolume(points, c.d), 1e-6 * std::pow(100.0, c.d));
        }
    }
}

TEST(SimplexMesh, WeightsAreBarycentricInsideAndNearestOutside)
{
    for (int d = 2; d <= 5; ++d) {
        SCOPED_TRACE(d);
        const Points points = RandomPoints(d, 30 + 10 * d, 7u + static_cast<unsigned>(d));
        DataSetPtr set = SetOf(d, points);
        MeshPtr mesh = Build(set.get(), kSimplexDelaunay);
        ASSERT_NE(mesh, nullptr);
        std::mt19937 random(99);
        // Both bounds of the integer distribution are inclusive, hence the size less one.
        std::uniform_int_distribution<int> pick(0, static_cast<int>(points.size()) - 1);
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (int trial = 0; trial < 50; ++trial) {
            // A convex mix of three patches lies inside the hull.
            std::vector<double> x(static_cast<size_t>(d), 0.0);
            double w[3] = {share(random), share(random), share(random)};
            const double sum = w[0] + w[1] + w[2];
            for (double weight : w) {
                const auto& p = points[static_cast<size_t>(pick(random))];
                // Dividing by the sum makes the three shares add up to 1. Without that the mix
                // would be scaled towards or away from the origin and could leave the hull.
                for (int i = 0; i < d; ++i) x[i] += weight / sum * p[i];
            }
            ExpectBarycentric(mesh.get(), x, 1e-7);
        }
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<double> x(static_cast<size_t>(d));
            // Draws from -50 to 150 in each channel around points in 0 to 100, so queries may fall
            // on either side of the hull. The checks below hold for both.
            for (double& v : x) v = -50 + 200 * share(random);
            const Interpolation r = Interpolate(mesh.get(), x);
            ASSERT_EQ(r.status, kStatusOk);
            double distance = 0;
            for (int i = 0; i < d; ++i) distance += (x[i] - r.combination[i]) * (x[i] - r.combination[i]);
            // The variable sums squares, as the residual does. The tolerance grows with the value:
            // about 1e-6 near the hull, about 0.01 at a squared distance of 10000.
            EXPECT_NEAR(r.residual, distance, 1e-6 * (1 + distance));
            for (int j = 0; j <= d; ++j) EXPECT_GE(r.weights[j], 0.0);
        }
    }
}

// Every patch reproduces itself, and the simplices fill the hull exactly.
void ExpectFillsTheHull(const Points& points, int d, double volumeTolerance)
{
    DataSetPtr set = SetOf(d, points);
    // Falls back to hull growing when the Delaunay build is refused, as happens for the
    // four-dimensional grid. The simplices need not be Delaunay then, but they must still fill the
    // hull.
    MeshPtr mesh = BuildAsGamutCode(set.get());
    ASSERT_NE(mesh, nullptr);
    for (const auto& p : points) ExpectBarycentric(mesh.get(), p, 1e-6);
    // Without Qhull the check of the patches above has still run; only the volume is left
    // unchecked.
    if (!HaveQhull()) return;
    const double hull = QhullVolume(points, d);
    ASSERT_GT(hull, 0);
    // Relative to the hull's volume, so one tolerance serves point sets of different size and
    // dimension.
    EXPECT_NEAR(VolumeOf(SimplicesOf(mesh.get()), points, d), hull, volumeTolerance * hull);
}

// FOGRA39L's 1617 Lab values; none when icc-profiles-free is not installed.
Points Fogra39LabPoints()
{
    const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
    Points points;
    ColorDataSet* loaded = nullptr;
    if (!std::filesystem::exists(path) || DataSetLoadAnyFile(path, kColorLab, false, false, &loaded) != kStatusOk)
        return points;
    DataSetPtr set(loaded);
    // Lab values lie three to a patch, one patch after another, so patch i covers values 3i to 3i
    // + 2. They are copied out before the set is freed at the end of the function.
    for (int i = 0; i < set->patchCount; ++i) points.emplace_back(set->values + i * 3, set->values + i * 3 + 3);
    return points;
}

TEST(SimplexMesh, PublishedCharacterisationLabValuesFillTheirHull)
{
    const Points points = Fogra39LabPoints();
    if (points.empty()) GTEST_SKIP() << "icc-profiles-free is not installed";
    ASSERT_EQ(points.size(), 1617u);
    ExpectFillsTheHull(points, 3, 1e-7);  // Qhull prints 8 digits
}

// The regular grid of steps^d points over 0..100 in each channel.
Points GridPoints(int d, int steps)
{
    Points points;
    std::vector<int> index(static_cast<size_t>(d), 0);
    for (;;) {
        std::vector<double> p(static_cast<size_t>(d));
        for (int i = 0; i < d; ++i) p[i] = index[i] * 100.0 / (steps - 1);
        points.push_back(p);
        int k = 0;
        while (k < d && ++index[k] == steps) index[k++] = 0;
        // The carry ran past the last channel, so every index has wrapped to 0 and the whole grid
        // has been listed.
        if (k == d) break;
    }
    return points;
}

TEST(SimplexMesh, RegularGridsAreCosphericalButFillTheirHull)
{
    for (int d : {2, 3, 4}) {
        SCOPED_TRACE(d);
        // Four steps in four dimensions make 256 points; five steps make 25 and 125 in two and
        // three.
        const Points points = GridPoints(d, d == 4 ? 4 : 5);
        ExpectFillsTheHull(points, d, 1e-9);
        if (d == 4) {
            // Insertion into this grid tears a hole into the Delaunay mesh
            // that would grow without end: it is refused, so hull growing serves.
            DataSetPtr set = SetOf(d, points);
            // The point here is the status. The returned owner is dropped at once and would free a
            // mesh if one came back.
            Build(set.get(), kSimplexDelaunay, kStatusMiscError);
        }
    }
}

TEST(SimplexMesh, DegenerateSetsFailCleanlyOrBuildAUsableMesh)
{
    // The order matters: the check after the loop picks the coplanar points as cases[2].
    const struct {
        const char* name;
        int d;
        Points points;
    } cases[] = {
        {"all equal", 3, Points(8, {1, 2, 3})},
        {"collinear", 2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 5}}},
        {"coplanar", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5, 0.3, 0}}},
        {"duplicates", 2, {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 0}, {0.3, 0.3}, {0.3, 0.3}}},
        {"huge and tiny", 2, {{1e300, 0}, {0, 1e-300}, {-1e300, 1e300}, {1e-300, 1e-300}, {5, 5}}},
        {"huge within the limit", 2, {{1e69, 0}, {0, 1e-300}, {-1e69, 1e69}, {1e-300, 1e-300}, {5, 5}}},
        {"too few", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    };
    for (const auto& c : cases) {
        for (int16_t mode : {kSimplexDelaunay, kSimplexHullFirst, kSimplexHullWide}) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            DataSetPtr set = SetOf(c.d, c.points);
            // Starts as a non-null value that is not a mesh, so the check after a failure shows
            // that the build itself set the output to null.
            SimplexMesh* raw = reinterpret_cast<SimplexMesh*>(1);
            const StatusCode status = SimplexMeshBuild(set.get(), &raw, 0.1, mode);
            MeshPtr mesh(raw);
            if (status != kStatusOk) {
                EXPECT_EQ(raw, nullptr);
                continue;
            }
            for (const auto& p : c.points) {
                // Runs the lookup on whatever mesh came out and asks nothing of the numbers, since
                // duplicates and extreme values leave no exact answer to hold it to. What counts
                // is that the call returns.
                const Interpolation r = Interpolate(mesh.get(), p);
                (void)r;
            }
        }
    }
    // Points on one plane cannot start a Delaunay mesh.
    DataSetPtr flat = SetOf(3, cases[2].points);
    SimplexMesh* mesh = nullptr;
    EXPECT_NE(SimplexMeshBuild(flat.get(), &mesh, 0.1, kSimplexDelaunay), kStatusOk);
    EXPECT_EQ(mesh, nullptr);
}

TEST(SimplexMesh, RefusesASetWithAValueItCannotCarry)
{
    // A value that is not finite, or too large for the spheres and weights,
    // in any patch and channel: no mode builds anything.
    DataSetPtr good = SetOf(3, RandomPoints(3, 12, 17));
    for (double bad : kUnusablePointValues) {
        for (int patch : {0, 11}) {
            // Patch 0 takes the value in channel 0 and patch 11 in channel 2, the very first and
            // very last numbers of the set, so a check that stops short at either end is noticed.
            DataSetPtr set = WithValue(good.get(), patch, patch % 3, bad);
            for (int16_t mode : {kSimplexDelaunay, kSimplexHullFirst, kSimplexHullWide}) {
                SCOPED_TRACE(testing::Message() << bad << ", patch " << patch << ", mode " << mode);
                SimplexMesh* mesh = reinterpret_cast<SimplexMesh*>(1);
                EXPECT_EQ(SimplexMeshBuild(set.get(), &mesh, 0.1, mode), kStatusIllegalArgument);
                EXPECT_EQ(mesh, nullptr);
            }
        }
    }
    // The unchanged set builds in each mode, which shows that the refusals above come from the one
    // altered value.
    for (int16_t mode : {kSimplexDelaunay, kSimplexHullFirst, kSimplexHullWide}) Build(good.get(), mode);
}

TEST(SimplexMesh, RefusesWhatItCannotBuild)
{
    SimplexMesh* mesh = reinterpret_cast<SimplexMesh*>(1);
    EXPECT_EQ(SimplexMeshBuild(nullptr, &mesh, 0.1, 0), kStatusIllegalArgument);
    EXPECT_EQ(mesh, nullptr);
    DataSetPtr spectra = MakeSet(kColorSpkt, 40);
    EXPECT_EQ(SimplexMeshBuild(spectra.get(), &mesh, 0.1, 0), kStatusIllegalArgument);
    DataSetPtr two = SetOf(2, {{0, 0}, {1, 0}});
    // A triangle needs three patches. Too few patches answer with a different status from an
    // argument of the wrong kind, such as the null set or the spectra above.
    EXPECT_EQ(SimplexMeshBuild(two.get(), &mesh, 0.1, 0), kStatusMiscError);
    DataSetPtr square = SetOf(2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Four good patches, so only the mode can be the reason: 3 is none of the modes used elsewhere
    // here.
    EXPECT_EQ(SimplexMeshBuild(square.get(), &mesh, 0.1, 3), kStatusIllegalArgument);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(SimplexMeshLocate(nullptr, std::vector<double>{0, 0}.data(), nullptr, nullptr), kStatusIllegalArgument);
    // MeshPtr never calls its deleter on null, so freeing null is tried directly.
    SimplexMeshFree(nullptr);
}

// The build against the plain scan that tests every facet at every insertion:
// the same status, the same facets in the same order with every number
// equal bit for bit and the neighbours at the same places, and the same
// interpolations (every patch, then points in and around the hull, located
// one after the other so that each walk starts where the last ended).

bool SameBits(const double* a, const double* b, int n)
{
    return std::memcmp(a, b, sizeof(double) * static_cast<size_t>(n)) == 0;
}

// Neighbour pointers of two meshes can never be equal, but the positions of the facets they point
// to can. This maps each facet to its position in the list.
std::map<const SimplexFacet*, int> PlacesOf(const SimplexMesh* mesh)
{
    std::map<const SimplexFacet*, int> places;
    int place = 0;
    for (const SimplexFacet* f = mesh->facets; f != nullptr; f = f->next) places[f] = place++;
    return places;
}

// The first facet that differs, or -1.
int FirstDifferentFacet(const SimplexMesh* ours, const SimplexMesh* reference)
{
    const int d = reference->dimension;
    const auto oursPlaces = PlacesOf(ours);
    const auto referencePlaces = PlacesOf(reference);
    // Null becomes -1 and a pointer outside the list -2, so both are told apart from a real
    // position.
    auto placeIn = [](const std::map<const SimplexFacet*, int>& places, const SimplexFacet* f) {
        const auto it = places.find(f);
        return f == nullptr ? -1 : (it == places.end() ? -2 : it->second);
    };
    const SimplexFacet* f = ours->facets;
    const SimplexFacet* g = reference->facets;
    for (int place = 0; f != nullptr || g != nullptr; ++place, f = f->next, g = g->next) {
        // Reached when one list ends before the other: if five facets agree and one mesh has a
        // sixth, the answer is 5. Returning here also keeps the loop from stepping on from a null
        // facet.
        if (f == nullptr || g == nullptr) return place;
        bool same = std::equal(f->vertices, f->vertices + d, g->vertices) && SameBits(f->normal, g->normal, d) &&
                    SameBits(&f->offset, &g->offset, 1);
        for (int side = 0; side < 2 && same; ++side) {
            const SimplexSide& a = side == 0 ? f->positive : f->negative;
            const SimplexSide& b = side == 0 ? g->positive : g->negative;
            same = a.apex == b.apex && SameBits(a.centre, b.centre, d) && SameBits(&a.radiusSquared, &b.radiusSquared, 1);
            // The order of the neighbours counts as well, since each position k is compared with
            // the same position in the other mesh.
            for (int k = 0; k < d && same; ++k)
                same = placeIn(oursPlaces, a.neighbours[k]) == placeIn(referencePlaces, b.neighbours[k]);
        }
        if (!same) return place;
    }
    return -1;
}

void ExpectSameInterpolations(SimplexMesh* ours, SimplexMesh* reference, const Points& queries)
{
    for (size_t i = 0; i < queries.size(); ++i) {
        const Interpolation a = Interpolate(ours, queries[i]);
        const Interpolation b = Interpolate(reference, queries[i]);
        const bool same = a.status == b.status && a.count == b.count && a.vertices == b.vertices &&
                          SameBits(a.weights.data(), b.weights.data(), 11) && SameBits(&a.residual, &b.residual, 1) &&
                          SameBits(a.combination.data(), b.combination.data(), 10);
        // Stops at the first difference, because a differing lookup may leave the two meshes at
        // different facets and later queries would then start from different places.
        ASSERT_TRUE(same) << "query " << i;
    }
}

// Every patch, then random points over the patches' box widened by a fifth.
Points QueriesFor(const Points& points, int d)
{
    Points queries = points;
    // The bounds start reversed, so the first finite value replaces both. If channel 0 has no
    // finite value, low stays above high and the loop below adds no random points.
    std::vector<double> low(static_cast<size_t>(d), 1e300);
    std::vector<double> high(static_cast<size_t>(d), -1e300);
    for (const auto& p : points)
        for (int k = 0; k < d; ++k) {
            // A single infinity would make the box infinite and all random queries useless. The
            // patch itself stays among the queries.
            if (!std::isfinite(p[k])) continue;
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    std::mt19937 random(17);
    std::uniform_real_distribution<double> share(-0.2, 1.2);
    for (int i = 0; i < 100 && low[0] <= high[0]; ++i) {
        std::vector<double> q(static_cast<size_t>(d));
        // With shares from -0.2 to 1.2, a box from 0 to 100 is sampled from -20 to 120, so some
        // queries lie outside the hull.
        for (int k = 0; k < d; ++k) q[k] = low[k] + share(random) * (high[k] - low[k]);
        queries.push_back(q);
    }
    return queries;
}

// Builds in each mode both ways; answers the statuses of our builds.
std::vector<StatusCode> ExpectSameAsScan(const Points& points, int d,
                                         std::initializer_list<int16_t> modes = {kSimplexDelaunay, kSimplexHullFirst,
                                                                                 kSimplexHullWide})
{
    std::vector<StatusCode> statuses;
    DataSetPtr set = SetOf(d, points);
    const Points queries = QueriesFor(points, d);
    for (int16_t mode : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        SimplexMesh* raw = nullptr;
        const StatusCode status = SimplexMeshBuild(set.get(), &raw, 0.1, mode);
        MeshPtr ours(raw);
        // Cleared because the first mesh now belongs to its owner; otherwise a scan that wrote
        // nothing would have the same mesh freed twice.
        raw = nullptr;
        EXPECT_EQ(status, SimplexMeshBuildByScan(set.get(), &raw, 0.1, mode));
        MeshPtr reference(raw);
        // Recorded even when no mesh came back, so statuses[k] always belongs to the k-th mode and
        // callers can pick one by position.
        statuses.push_back(status);
        if (ours == nullptr || reference == nullptr) {
            EXPECT_EQ(ours == nullptr, reference == nullptr);
            continue;
        }
        EXPECT_EQ(ours->facetCount, reference->facetCount);
        EXPECT_EQ(FirstDifferentFacet(ours.get(), reference.get()), -1);
        ExpectSameInterpolations(ours.get(), reference.get(), queries);
    }
    return statuses;
}

// Random points rounded to a coarse step (many on common planes and
// spheres), with a tenth of them repeated at random places in the order.
Points WithDuplicates(Points points, unsigned seed, double step)
{
    std::mt19937 random(seed);
    // With step 25, 37 becomes round(1.48) * 25 = 25. The step divides, so it must not be 0.
    for (auto& p : points)
        for (double& v : p) v = std::round(v / step) * step;
    // Taken before the list grows, so 200 points get exactly 20 copies.
    const size_t n = points.size();
    for (size_t i = 0; i < n / 10; ++i) {
        // Made anew on each turn because the list has grown by one. A copy may itself be copied,
        // giving points that occur three times or more.
        std::uniform_int_distribution<size_t> pick(0, points.size() - 1);
        const auto copy = points[pick(random)];
        points.insert(points.begin() + static_cast<long>(pick(random)), copy);
    }
    return points;
}

TEST(SimplexMeshAgainstScan, SetsOfTheMeshTests)
{
    for (int d = 1; d <= 4; ++d) {
        Points points(static_cast<size_t>(d + 1), std::vector<double>(static_cast<size_t>(d), 0.0));
        for (int i = 0; i < d; ++i) points[i + 1][i] = 10.0 + i;
        ExpectSameAsScan(points, d);
    }
    ExpectSameAsScan({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2);
    // The point sets of the Qhull test and of the barycentric test, rebuilt from the same counts
    // and seeds: 50 points in the plane with seed 9 is 30 + 10 * 2 and 7 + 2.
    const struct {
        int d, n;
        unsigned seed;
    } randomSets[] = {{2, 200, 1 * 31 + 2}, {2, 200, 2 * 31 + 2}, {3, 150, 1 * 31 + 3}, {3, 150, 2 * 31 + 3},
                      {4, 80, 1 * 31 + 4},  {4, 80, 2 * 31 + 4},  {5, 40, 1 * 31 + 5},  {5, 40, 2 * 31 + 5},
                      {2, 50, 9},           {3, 60, 10},          {4, 70, 11},          {5, 80, 12}};
    for (const auto& c : randomSets) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << ", n " << c.n);
        ExpectSameAsScan(RandomPoints(c.d, c.n, c.seed), c.d);
    }
    const Points degenerate[] = {
        Points(8, {1, 2, 3}),
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 5}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5, 0.3, 0}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 0}, {0.3, 0.3}, {0.3, 0.3}},
        {{1e300, 0}, {0, 1e-300}, {-1e300, 1e300}, {1e-300, 1e-300}, {5, 5}},
        {{1e69, 0}, {0, 1e-300}, {-1e69, 1e69}, {1e-300, 1e-300}, {5, 5}},
        {{0, 0}, {4, 0}, {0, 4}, {NAN, 1}, {1, 1}, {INFINITY, 2}, {2, 1}},
    };
    // The dimension is read from the first point, so the points of a set must all have the same
    // length.
    for (const Points& points : degenerate) ExpectSameAsScan(points, static_cast<int>(points[0].size()));
}

TEST(SimplexMeshAgainstScan, RegularGridsEndAsTheScanEnds)
{
    // The 4^4 grid tears the Delaunay mesh (20004) as the scan does.
    const struct {
        int d, steps;
        StatusCode delaunay;
    } grids[] = {{2, 5, kStatusOk}, {3, 5, kStatusOk}, {4, 4, kStatusMiscError}};
    for (const auto& grid : grids) {
        SCOPED_TRACE(grid.d);
        const auto statuses = ExpectSameAsScan(GridPoints(grid.d, grid.steps), grid.d);
        // Statuses come in the order of the default modes: position 0 is the Delaunay build and
        // position 2 the wide hull build, which must succeed on all three grids.
        EXPECT_EQ(statuses[0], grid.delaunay);
        EXPECT_EQ(statuses[2], kStatusOk);
    }
}

TEST(SimplexMeshAgainstScan, RandomSetsWithDuplicatesInTwoToFiveDimensions)
{
    for (int d = 2; d <= 5; ++d) {
        for (unsigned seed : {3u, 4u, 5u}) {
            for (double step : {0.0, 10.0, 25.0}) {
                SCOPED_TRACE(testing::Message() << "d " << d << ", seed " << seed << ", step " << step);
                const int n = d == 2 ? 300 : (d == 3 ? 200 : (d == 4 ? 100 : 60));
                Points points = RandomPoints(d, n, seed * 7 + static_cast<unsigned>(d));
                // Step 0 stands for unrounded points. It cannot be passed on, as rounding divides
                // by it, so a step of 1e-9 leaves the points practically as drawn and still adds
                // the duplicates.
                points = step > 0 ? WithDuplicates(points, seed, step) : WithDuplicates(points, seed, 1e-9);
                ExpectSameAsScan(points, d);
            }
        }
    }
}

TEST(SimplexMeshAgainstScan, ThreeDimensionalSetsAtExtremeScales)
{
    // In three dimensions the walk bounds its distances in single precision
    // where the hyperplanes fit and keeps to the records' numbers where they
    // do not (or the colour is too large); either way it steps as the records
    // do. Tiny colours underflow single precision.
    for (double scale : {1e-40, 1e-3, 1e35}) {
        SCOPED_TRACE(scale);
        ExpectSameAsScan(RandomPoints(3, 120, 41, scale), 3);
        // A step of a tenth of the scale leaves at most eleven levels per channel, so many points
        // share planes at each scale.
        ExpectSameAsScan(WithDuplicates(RandomPoints(3, 120, 43, scale), 5, scale / 10), 3);
    }
}

TEST(SimplexMeshAgainstScan, PublishedCharacterisationLabValues)
{
    const Points points = Fogra39LabPoints();
    if (points.empty()) GTEST_SKIP() << "icc-profiles-free is not installed";
    ExpectSameAsScan(points, 3);
}

}  // namespace
