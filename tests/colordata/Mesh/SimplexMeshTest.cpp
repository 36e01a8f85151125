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
#include <filesystem>
#include <fstream>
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

namespace {

struct MeshDeleter {
    void operator()(SimplexMesh* mesh) const { SimplexMeshFree(mesh); }
};
using MeshPtr = std::unique_ptr<SimplexMesh, MeshDeleter>;

using Points = std::vector<std::vector<double>>;
using Simplices = std::set<std::vector<int>>;

ColorDataType SpaceOf(int d)
{
    return d == 1 ? kColorGray : (d == 3 ? kColorLab : ColorNColorTag(static_cast<int16_t>(d)));
}

DataSetPtr SetOf(int d, const Points& points)
{
    DataSetPtr set = MakeSet(SpaceOf(d), static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) DataSetSetValues(set.get(), static_cast<int32_t>(i), points[i].data());
    return set;
}

Points RandomPoints(int d, int n, unsigned seed, double scale = 100.0)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, scale);
    Points points(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(d)));
    for (auto& p : points)
        for (double& v : p) v = uniform(random);
    return points;
}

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
            if (side->apex < 0) continue;
            std::vector<int> simplex(f->vertices, f->vertices + d);
            simplex.push_back(side->apex);
            std::sort(simplex.begin(), simplex.end());
            result.insert(simplex);
        }
    }
    return result;
}

double Determinant(std::vector<double> m, int n)
{
    double det = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(m[r * n + c]) > std::fabs(m[pivot * n + c])) pivot = r;
        if (m[pivot * n + c] == 0.0) return 0.0;
        if (pivot != c) {
            for (int k = 0; k < n; ++k) std::swap(m[c * n + k], m[pivot * n + k]);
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

Simplices QhullDelaunay(const Points& points, int d)
{
    std::istringstream in(RunQhull("qdelaunay Qt i", points, d));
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

struct Interpolation {
    StatusCode status;
    int16_t count = 0;
    std::vector<int> vertices = std::vector<int>(11);
    std::vector<double> weights = std::vector<double>(11);
    double residual = -1;
    std::vector<double> combination = std::vector<double>(10);
};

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
    ASSERT_EQ(r.status, kStatusOk);
    ASSERT_EQ(r.count, mesh->dimension + 1);
    double sum = 0;
    for (int j = 0; j < r.count; ++j) {
        EXPECT_GE(r.weights[j], 0.0);
        sum += r.weights[j];
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_LT(r.residual, tolerance * tolerance);
    for (int i = 0; i < mesh->dimension; ++i) EXPECT_NEAR(r.combination[i], x[i], tolerance);
}

TEST(SimplexMesh, OneSimplexOfDPlusOnePatches)
{
    for (int d = 1; d <= 4; ++d) {
        SCOPED_TRACE(d);
        Points points(static_cast<size_t>(d + 1), std::vector<double>(static_cast<size_t>(d), 0.0));
        for (int i = 0; i < d; ++i) points[i + 1][i] = 10.0 + i;
        DataSetPtr set = SetOf(d, points);
        MeshPtr mesh = Build(set.get(), kSimplexDelaunay);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->facetCount, d + 1);
        int hull = 0;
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
    EXPECT_EQ(SimplicesOf(mesh.get()).size(), 2u);
    ExpectBarycentric(mesh.get(), {5, 5}, 1e-9);

    // Locating twice: the second walk starts (and ends) where the first did.
    SimplexFacet* first = nullptr;
    SimplexFacet* second = nullptr;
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
    EXPECT_NEAR(r.residual, 100.0, 1e-6);
    EXPECT_NEAR(r.combination[0], 10.0, 1e-6);
    EXPECT_NEAR(r.combination[1], 4.0, 1e-6);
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
            const Points points = RandomPoints(c.d, c.n, seed * 31 + static_cast<unsigned>(c.d));
            DataSetPtr set = SetOf(c.d, points);
            MeshPtr mesh = Build(set.get(), kSimplexDelaunay);
            ASSERT_NE(mesh, nullptr);
            const Simplices ours = SimplicesOf(mesh.get());
            const Simplices theirs = QhullDelaunay(points, c.d);
            ASSERT_FALSE(theirs.empty());
            EXPECT_EQ(ours.size(), theirs.size());
            EXPECT_TRUE(ours == theirs);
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
        std::uniform_int_distribution<int> pick(0, static_cast<int>(points.size()) - 1);
        std::uniform_real_distribution<double> share(0.0, 1.0);
        for (int trial = 0; trial < 50; ++trial) {
            // A convex mix of three patches lies inside the hull.
            std::vector<double> x(static_cast<size_t>(d), 0.0);
            double w[3] = {share(random), share(random), share(random)};
            const double sum = w[0] + w[1] + w[2];
            for (double weight : w) {
                const auto& p = points[static_cast<size_t>(pick(random))];
                for (int i = 0; i < d; ++i) x[i] += weight / sum * p[i];
            }
            ExpectBarycentric(mesh.get(), x, 1e-7);
        }
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<double> x(static_cast<size_t>(d));
            for (double& v : x) v = -50 + 200 * share(random);
            const Interpolation r = Interpolate(mesh.get(), x);
            ASSERT_EQ(r.status, kStatusOk);
            double distance = 0;
            for (int i = 0; i < d; ++i) distance += (x[i] - r.combination[i]) * (x[i] - r.combination[i]);
            EXPECT_NEAR(r.residual, distance, 1e-6 * (1 + distance));
            for (int j = 0; j <= d; ++j) EXPECT_GE(r.weights[j], 0.0);
        }
    }
}

// Every patch reproduces itself, and the simplices fill the hull exactly.
void ExpectFillsTheHull(const Points& points, int d, double volumeTolerance)
{
    DataSetPtr set = SetOf(d, points);
    MeshPtr mesh = BuildAsGamutCode(set.get());
    ASSERT_NE(mesh, nullptr);
    for (const auto& p : points) ExpectBarycentric(mesh.get(), p, 1e-6);
    if (!HaveQhull()) return;
    const double hull = QhullVolume(points, d);
    ASSERT_GT(hull, 0);
    EXPECT_NEAR(VolumeOf(SimplicesOf(mesh.get()), points, d), hull, volumeTolerance * hull);
}

TEST(SimplexMesh, PublishedCharacterisationLabValuesFillTheirHull)
{
    const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "icc-profiles-free is not installed";
    ColorDataSet* loaded = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(path, kColorLab, false, false, &loaded), kStatusOk);
    DataSetPtr set(loaded);
    ASSERT_EQ(set->patchCount, 1617);
    Points points;
    for (int i = 0; i < set->patchCount; ++i) points.emplace_back(set->values + i * 3, set->values + i * 3 + 3);
    ExpectFillsTheHull(points, 3, 1e-7);  // Qhull prints 8 digits
}

TEST(SimplexMesh, RegularGridsAreCosphericalButFillTheirHull)
{
    for (int d : {2, 3, 4}) {
        SCOPED_TRACE(d);
        const int steps = d == 4 ? 4 : 5;
        Points points;
        std::vector<int> index(static_cast<size_t>(d), 0);
        for (;;) {
            std::vector<double> p(static_cast<size_t>(d));
            for (int i = 0; i < d; ++i) p[i] = index[i] * 100.0 / (steps - 1);
            points.push_back(p);
            int k = 0;
            while (k < d && ++index[k] == steps) index[k++] = 0;
            if (k == d) break;
        }
        ExpectFillsTheHull(points, d, 1e-9);
        if (d == 4) {
            // Insertion into this grid tears a hole into the Delaunay mesh
            // that would grow without end: it is refused, so hull growing serves.
            DataSetPtr set = SetOf(d, points);
            Build(set.get(), kSimplexDelaunay, kStatusMiscError);
        }
    }
}

TEST(SimplexMesh, DegenerateSetsFailCleanlyOrBuildAUsableMesh)
{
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
        {"too few", 3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    };
    for (const auto& c : cases) {
        for (int16_t mode : {kSimplexDelaunay, kSimplexHullFirst, kSimplexHullWide}) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            DataSetPtr set = SetOf(c.d, c.points);
            SimplexMesh* raw = reinterpret_cast<SimplexMesh*>(1);
            const StatusCode status = SimplexMeshBuild(set.get(), &raw, 0.1, mode);
            MeshPtr mesh(raw);
            if (status != kStatusOk) {
                EXPECT_EQ(raw, nullptr);
                continue;
            }
            for (const auto& p : c.points) {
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

TEST(SimplexMesh, RefusesWhatItCannotBuild)
{
    SimplexMesh* mesh = reinterpret_cast<SimplexMesh*>(1);
    EXPECT_EQ(SimplexMeshBuild(nullptr, &mesh, 0.1, 0), kStatusIllegalArgument);
    EXPECT_EQ(mesh, nullptr);
    DataSetPtr spectra = MakeSet(kColorSpkt, 40);
    EXPECT_EQ(SimplexMeshBuild(spectra.get(), &mesh, 0.1, 0), kStatusIllegalArgument);
    DataSetPtr two = SetOf(2, {{0, 0}, {1, 0}});
    EXPECT_EQ(SimplexMeshBuild(two.get(), &mesh, 0.1, 0), kStatusMiscError);
    DataSetPtr square = SetOf(2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_EQ(SimplexMeshBuild(square.get(), &mesh, 0.1, 3), kStatusIllegalArgument);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(SimplexMeshLocate(nullptr, std::vector<double>{0, 0}.data(), nullptr, nullptr), kStatusIllegalArgument);
    SimplexMeshFree(nullptr);
}

}  // namespace
