// CIEDE2000 next to LittleCMS 2's cmsCIE2000DeltaE on the same data, in one
// run: 100000 random Lab pairs (single pairs through ColorDeltaE2000, and the
// same pairs as two data sets through DeltaECompareSets), and the 1617 pairs of
// FOGRA39L against FOGRA40L (icc-profiles-free). Items are colour pairs.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "colordata/DataSet/DataSet.h"
#include "colordata/Reports/DeltaEReport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorDifference.h"

namespace {

// Times CIEDE2000 on identical colour pairs through three routes: one call per pair, one call for
// two whole data sets, and LittleCMS pair by pair. The pairs are either random or taken from two
// measured charts, and are kept both as plain arrays and as data sets. Both sources are built
// once, on first use. A chart source that cannot be loaded is passed on as a null pointer, which
// the benchmark bodies turn into an error.
struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

struct PairData {
    // Parallel arrays: first[i] is compared with second[i].
    std::vector<cmsCIELab> first, second;
    SetPtr set1, set2;
};

SetPtr SetOf(const std::vector<cmsCIELab>& lab)
{
    SetPtr set(DataSetCreate(kColorLab, int32_t(lab.size()), 0));
    // cmsCIELab holds L, a and b as consecutive doubles, so the address of L serves as a
    // three-value array.
    for (size_t i = 0; i < lab.size(); ++i) DataSetSetValues(set.get(), int32_t(i), &lab[i].L);
    return set;
}

const PairData& RandomPairs()
{
    static const PairData data = [] {
        PairData d;
        std::mt19937 engine(7);
        std::uniform_real_distribution<double> lightness(0, 100), opponent(-100, 100), step(-5, 5);
        // Data sets hold at most 32767 patches: the sets take the first 30000.
        for (int i = 0; i < 100000; ++i) {
            const cmsCIELab a{lightness(engine), opponent(engine), opponent(engine)};
            d.first.push_back(a);
            // Each channel moves by at most 5, which keeps the pairs within about 8.7 Lab units (5
            // times the root of 3). Nothing is clamped: L = 98 with a step of 4 becomes 102.
            d.second.push_back({a.L + step(engine), a.a + step(engine), a.b + step(engine)});
        }
        // Patch i of the sets is element i of the arrays, so random_first_30000 gives LittleCMS
        // the same pairs as random_sets_30000.
        d.set1 = SetOf({d.first.begin(), d.first.begin() + 30000});
        d.set2 = SetOf({d.second.begin(), d.second.begin() + 30000});
        return d;
    }();
    return data;
}

const PairData* FograPairs()
{
    static const std::unique_ptr<PairData> data = []() -> std::unique_ptr<PairData> {
        ColorDataSet* set39 = nullptr;
        ColorDataSet* set40 = nullptr;
        // If the first file fails, the second is not read and set40 is still null.
        if (DataSetLoadAnyFile("/usr/share/color/icc/FOGRA39L.ti3", kColorLab, true, false, &set39) != 0 ||
            DataSetLoadAnyFile("/usr/share/color/icc/FOGRA40L.ti3", kColorLab, true, false, &set40) != 0) {
            DataSetFree(set39);
            DataSetFree(set40);
            return nullptr;
        }
        auto d = std::make_unique<PairData>();
        // The sets now belong to d; the raw pointers are used below only for reading.
        d->set1.reset(set39);
        d->set2.reset(set40);
        // Patches are paired by index over the first set's count, so the second chart must list
        // the same patches in the same order.
        for (int32_t i = 0; i < DataSetGetCount(set39); ++i) {
            cmsCIELab a, b;
            DataSetGetValues(set39, i, &a.L);
            DataSetGetValues(set40, i, &b.L);
            d->first.push_back(a);
            d->second.push_back(b);
        }
        return d;
    }();
    return data.get();
}

void PairsOurs(benchmark::State& state, const PairData* data)
{
    if (data == nullptr) {
        state.SkipWithError("FOGRA39L.ti3 / FOGRA40L.ti3 are not installed");
        return;
    }
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < data->first.size(); ++i)
            sum += ColorDeltaE2000(kColorLab, &data->first[i].L, &data->second[i].L);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(data->first.size()));
}

void PairsLcms(benchmark::State& state, const PairData* data, size_t limit)
{
    if (data == nullptr) {
        state.SkipWithError("FOGRA39L.ti3 / FOGRA40L.ti3 are not installed");
        return;
    }
    // The limit only shortens the run: 100000 leaves the 1617 chart pairs whole, while 30000 cuts
    // the random ones.
    const size_t n = std::min(limit, data->first.size());
    for (auto _ : state) {
        double sum = 0;
        // The three ones are the weights for lightness, chroma and hue, here neutral.
        for (size_t i = 0; i < n; ++i) sum += cmsCIE2000DeltaE(&data->first[i], &data->second[i], 1, 1, 1);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void SetsOurs(benchmark::State& state, const PairData* data)
{
    if (data == nullptr) {
        state.SkipWithError("FOGRA39L.ti3 / FOGRA40L.ti3 are not installed");
        return;
    }
    const int32_t n = DataSetGetCount(data->set1.get());
    // Created once, before the loop, so allocating the result set is not timed.
    SetPtr statistics(DataSetCreate(kColorStat, n, 0));
    for (auto _ : state) {
        double mean = 0;
        DeltaECompareSets(data->set1.get(), data->set2.get(), kDeltaE2000, statistics.get(), &mean, nullptr,
                          nullptr);
        benchmark::DoNotOptimize(mean);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

// The captured arguments are evaluated when the benchmark runs, not when it is registered, so the
// data is built only if a selected benchmark needs it.
BENCHMARK_CAPTURE(PairsOurs, random_pairs, &RandomPairs());
BENCHMARK_CAPTURE(PairsLcms, random_pairs, &RandomPairs(), size_t(100000));
BENCHMARK_CAPTURE(SetsOurs, random_sets_30000, &RandomPairs());
BENCHMARK_CAPTURE(PairsLcms, random_first_30000, &RandomPairs(), size_t(30000));
BENCHMARK_CAPTURE(PairsOurs, fogra39_vs_fogra40, FograPairs());
BENCHMARK_CAPTURE(SetsOurs, fogra39_vs_fogra40, FograPairs());
BENCHMARK_CAPTURE(PairsLcms, fogra39_vs_fogra40, FograPairs(), size_t(100000));

}  // namespace
