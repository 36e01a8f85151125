// Building and querying the gamut hull against Qhull on the same points:
// FOGRA39L's 1617 colours in 'Jab2' (icc-profiles-free) and 5000 random 3-D
// points, decomposed (and pruned) by GamutHull::Build and triangulated by
// qh_new_qhull ("d Qt Qbb Qz"); then 100000 colours located in the cells and
// 100000 segments toward the neutral axis crossed with the boundary, beside
// Qhull's location of the same colours (qh_findbestfacet).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/QhullDelaunayPeer.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "gamut/Hull/GamutHull.h"

namespace {

// Packs three doubles per patch, so callers take size() / 3 as the number of points. The static
// runs the load and the conversion once, on the first call, and later callers share the result. A
// file that cannot be loaded leaves the vector empty, which the benchmarks turn into a skip.
const std::vector<double>& Fogra39Jab()
{
    static const std::vector<double> points = [] {
        std::vector<double> p;
        ColorDataSet* set = nullptr;
        if (DataSetLoadAnyFile("/usr/share/color/icc/FOGRA39L.ti3", kColorLab, false, false, &set) != kStatusOk)
            return p;
        for (int i = 0; i < set->patchCount; ++i) {
            ColorValue lab{};
            // Each patch takes three consecutive values in the set: patch 2 is read from values 6,
            // 7 and 8.
            std::copy(set->values + i * 3, set->values + i * 3 + 3, lab.values);
            double jab[kColorValueChannels] = {};
            ColorConvert(kColorLab, lab, kColorJab2, jab);
            // The conversion gets an array of kColorValueChannels to write into, but only the
            // first three are coordinates of the point.
            p.insert(p.end(), jab, jab + 3);
        }
        // The points are copies by now, so nothing returned refers to the set.
        DataSetFree(set);
        return p;
    }();
    return points;
}

// The seed is fixed, so each run, and both sides of the comparison, get the same points.
const std::vector<double>& Random5000()
{
    static const std::vector<double> points = [] {
        std::vector<double> p;
        std::mt19937 random(5000);
        std::uniform_real_distribution<double> uniform(-100.0, 100.0);
        for (int i = 0; i < 5000; ++i) {
            // Halving and shifting puts the first coordinate in 0 to 100, like a lightness: a draw
            // of -100 gives 0, a draw of 40 gives 70. The other two keep the full -100 to 100.
            p.push_back(50 + uniform(random) / 2);
            p.push_back(uniform(random));
            p.push_back(uniform(random));
        }
        return p;
    }();
    return points;
}

void BuildOurs(benchmark::State& state, const std::vector<double>& points)
{
    if (points.empty()) return state.SkipWithError("no data");
    const int32_t n = static_cast<int32_t>(points.size() / 3);
    for (auto _ : state) {
        // A fresh hull per iteration, so that no build starts from the result of the one before;
        // its destruction is timed along with Build.
        GamutHull hull;
        if (hull.Build(points.data(), n) != kStatusOk) return state.SkipWithError("build failed");
        benchmark::DoNotOptimize(hull.cells.size());
    }
    // Counts points, not builds, so the rate is comparable between point sets of different size.
    state.SetItemsProcessed(state.iterations() * n);
}

void BuildQhull(benchmark::State& state, const std::vector<double>& points)
{
    if (points.empty()) return state.SkipWithError("no data");
    for (auto _ : state) {
        // Constructed and destroyed inside the loop, as the hull is in BuildOurs, so both sides
        // are charged for their cleanup.
        QhullDelaunay qhull(points);
        if (!qhull.ok()) return state.SkipWithError("qhull failed");
        benchmark::DoNotOptimize(qhull.Simplices());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size() / 3));
}

void BM_GamutHullBuild_Fogra39Jab(benchmark::State& state) { BuildOurs(state, Fogra39Jab()); }
void BM_QhullDelaunay_Fogra39Jab(benchmark::State& state) { BuildQhull(state, Fogra39Jab()); }
void BM_GamutHullBuild_Random5000(benchmark::State& state) { BuildOurs(state, Random5000()); }
void BM_QhullDelaunay_Random5000(benchmark::State& state) { BuildQhull(state, Random5000()); }

// The hull of FOGRA39L's colours, built once; null without the data.
GamutHull* FograHull()
{
    // Declared before built, whose initialiser fills it. The outcome is kept with it: a failed
    // build is not tried again, and later calls return null too.
    static GamutHull hull;
    static const bool built = [] {
        const std::vector<double>& points = Fogra39Jab();
        // The empty test comes first and short-circuits, so Build is not called without points.
        return !points.empty() && hull.Build(points.data(), static_cast<int32_t>(points.size() / 3)) == kStatusOk;
    }();
    return built ? &hull : nullptr;
}

void BM_GamutHullLocate_100k(benchmark::State& state)
{
    // Fetched ahead of the loop, which keeps the build out of the measured time.
    GamutHull* hull = FograHull();
    if (hull == nullptr) return state.SkipWithError("no hull");
    const std::vector<double>& colours = QueryColours();
    const size_t n = colours.size() / 3;
    for (auto _ : state) {
        // The result is used for nothing else; without DoNotOptimize the compiler could drop the
        // lookup.
        for (size_t i = 0; i < n; ++i) benchmark::DoNotOptimize(hull->LocateCell(&colours[i * 3]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_GamutHullIntersect_100k(benchmark::State& state)
{
    GamutHull* hull = FograHull();
    if (hull == nullptr) return state.SkipWithError("no hull");
    const std::vector<double>& colours = QueryColours();
    const size_t n = colours.size() / 3;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            const double* c = &colours[i * 3];
            // The segment ends on the neutral axis at the colour's own first coordinate: from (60,
            // 30, -40) it runs to (60, 0, 0).
            const double axis[3] = {c[0], 0, 0};
            double hit[3];
            int found = 0;
            benchmark::DoNotOptimize(hull->IntersectBoundary(c, axis, hit, &found));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_QhullLocate_100k(benchmark::State& state)
{
    const std::vector<double>& points = Fogra39Jab();
    if (points.empty()) return state.SkipWithError("no data");
    // Triangulated before the loop from the same points as FograHull, so only the location is
    // timed.
    QhullDelaunay qhull(points);
    if (!qhull.ok()) return state.SkipWithError("qhull failed");
    const std::vector<double>& colours = QueryColours();
    const size_t n = colours.size() / 3;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) benchmark::DoNotOptimize(qhull.Locate(&colours[i * 3]));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

}  // namespace

// Times are per iteration: one whole build here, one pass over all the query colours for the
// locate and intersect benchmarks below.
BENCHMARK(BM_GamutHullBuild_Fogra39Jab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullDelaunay_Fogra39Jab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GamutHullBuild_Random5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullDelaunay_Random5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GamutHullLocate_100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GamutHullIntersect_100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QhullLocate_100k)->Unit(benchmark::kMillisecond);
