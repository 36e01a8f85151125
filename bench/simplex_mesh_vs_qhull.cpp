// Building and querying the simplex mesh against Qhull on the same points:
// FOGRA39L's 1617 Lab values (icc-profiles-free) and 5000 random 3-D points,
// Delaunay triangulations by our insertion and by qh_new_qhull ("d Qt Qbb
// Qz"); then 100000 colours located and interpolated in the FOGRA39L mesh,
// beside Qhull's location of the same colours (qh_findbestfacet on the
// lifted points).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/Mesh/SimplexMesh.h"
#include "bench/QhullDelaunayPeer.h"

namespace {

// The same points in two forms, so both sides triangulate identical input. A null set means that
// the data could not be loaded, and the benchmarks test for it before they use either member.
struct Cloud {
    ColorDataSet* set = nullptr;
    std::vector<double> coordinates;  // point after point, for Qhull
};

const Cloud& Fogra39Lab()
{
    static const Cloud cloud = [] {
        Cloud c;
        // The status is not needed: set starts as null and is tested on the next line and again by
        // the callers.
        DataSetLoadAnyFile("/usr/share/color/icc/FOGRA39L.ti3", kColorLab, false, false, &c.set);
        // Lab has three values per patch, stored without gaps, so 1617 patches give 4851 doubles.
        if (c.set != nullptr) c.coordinates.assign(c.set->values, c.set->values + c.set->patchCount * 3);
        return c;
    }();
    return cloud;
}

const Cloud& Random3D()
{
    static const Cloud cloud = [] {
        Cloud c;
        constexpr int kPoints = 5000;
        c.set = DataSetCreate(kColorLab, kPoints, 0);
        // A fixed seed keeps the points the same from run to run, so timings can be compared.
        std::mt19937 random(5000);
        std::uniform_real_distribution<double> uniform(-100.0, 100.0);
        for (int i = 0; i < kPoints; ++i) {
            // Halving and shifting maps -100..100 to a lightness of 0..100, while the other two
            // coordinates keep the full range.
            const double lab[3] = {50 + uniform(random) / 2, uniform(random), uniform(random)};
            DataSetSetValues(c.set, i, lab);
        }
        // Copied back from the set rather than from lab, so Qhull gets exactly the values that the
        // mesh builder reads.
        c.coordinates.assign(c.set->values, c.set->values + kPoints * 3);
        return c;
    }();
    return cloud;
}

// Times building and freeing together, with a new mesh in each iteration.
void BuildOurs(benchmark::State& state, const Cloud& cloud)
{
    if (cloud.set == nullptr) return state.SkipWithError("no data");
    for (auto _ : state) {
        SimplexMesh* mesh = nullptr;
        // The second mode is tried only if the Delaunay build fails, and the time then covers both
        // attempts.
        if (SimplexMeshBuild(cloud.set, &mesh, 0.1, kSimplexDelaunay) != kStatusOk &&
            SimplexMeshBuild(cloud.set, &mesh, 0.1, kSimplexHullWide) != kStatusOk)
            return state.SkipWithError("build failed");
        benchmark::DoNotOptimize(mesh->facetCount);
        SimplexMeshFree(mesh);
    }
    state.SetItemsProcessed(state.iterations() * cloud.set->patchCount);
}

// The counterpart of BuildOurs: the triangulation is constructed and destroyed inside the loop, so
// its release is timed as well. Both count input points as items, which makes the two rates
// comparable.
void BuildQhull(benchmark::State& state, const Cloud& cloud)
{
    if (cloud.set == nullptr) return state.SkipWithError("no data");
    for (auto _ : state) {
        QhullDelaunay qhull(cloud.coordinates);
        if (!qhull.ok()) return state.SkipWithError("qhull failed");
        benchmark::DoNotOptimize(qhull.Simplices());
    }
    state.SetItemsProcessed(state.iterations() * cloud.set->patchCount);
}

void BM_SimplexMeshBuild_Fogra39L(benchmark::State& state)
{
    BuildOurs(state, Fogra39Lab());
}
void BM_QhullDelaunay_Fogra39L(benchmark::State& state)
{
    BuildQhull(state, Fogra39Lab());
}
void BM_SimplexMeshBuild_Random5000(benchmark::State& state)
{
    BuildOurs(state, Random3D());
}
void BM_QhullDelaunay_Random5000(benchmark::State& state)
{
    BuildQhull(state, Random3D());
}

// The mesh is built once before the loop, so the time is that of the queries alone. Unlike
// BuildOurs there is no second mode: without a Delaunay mesh the benchmark is skipped.
void BM_SimplexMeshInterpolate_100k(benchmark::State& state)
{
    const Cloud& cloud = Fogra39Lab();
    SimplexMesh* mesh = nullptr;
    if (cloud.set == nullptr || SimplexMeshBuild(cloud.set, &mesh, 0.1, kSimplexDelaunay) != kStatusOk)
        return state.SkipWithError("no mesh");
    const std::vector<double>& colours = QueryColours();
    // Three coordinates per colour, so colour i starts at element i * 3.
    const size_t n = colours.size() / 3;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            int vertices[4];
            double weights[4];
            double residual = 0;
            // Vertices and weights are written to locals of this pass; handing one weight to
            // DoNotOptimize keeps the result in use.
            SimplexMeshInterpolate(mesh, &colours[i * 3], nullptr, vertices, weights, 0.1, &residual, nullptr);
            benchmark::DoNotOptimize(weights[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    SimplexMeshFree(mesh);
}

void BM_QhullLocate_100k(benchmark::State& state)
{
    const Cloud& cloud = Fogra39Lab();
    if (cloud.set == nullptr) return state.SkipWithError("no data");
    // Triangulated outside the loop for the same reason as the mesh above. The object has to
    // outlive the queries, which search it.
    QhullDelaunay qhull(cloud.coordinates);
    if (!qhull.ok()) return state.SkipWithError("qhull failed");
    const std::vector<double>& colours = QueryColours();
    const size_t n = colours.size() / 3;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) benchmark::DoNotOptimize(qhull.Locate(&colours[i * 3]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

}  // namespace

// Registered in pairs, ours before Qhull, so that the two figures to compare stand next to each
// other in the report.
BENCHMARK(BM_SimplexMeshBuild_Fogra39L)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullDelaunay_Fogra39L)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplexMeshBuild_Random5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullDelaunay_Random5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimplexMeshInterpolate_100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullLocate_100k)->Unit(benchmark::kMillisecond);
