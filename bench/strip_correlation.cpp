// Strip correlation as the strip-reading dialog runs it after a scan, on a
// chart of six strips of 40 patches: a clean scan, a scan with a patch read
// twice and one missed, a scan read backwards, a scan of another strip (every
// other strip is tried) and 100 readings that match nothing (the longest
// search: both directions of every strip, up to 20 rounds each). No outside
// peer does this; the figures are the time the user waits.
#include "colordata/DataSet/DataSet.h"
#include "measuring/Correlation/StripCorrelator.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int32_t kStrips = 6;
constexpr int32_t kPatches = 40;

using DataSetPtr = std::unique_ptr<ColorDataSet, void (*)(ColorDataSet*)>;

LvLab RandomLab(std::mt19937& random)
{
    std::uniform_real_distribution<double> lightness(10.0, 95.0), chroma(-70.0, 70.0);
    return {lightness(random), chroma(random), chroma(random)};
}

// Patch p of strip s at index p x kStrips + s, as a chart lays strips out.
const DataSetPtr& Chart()
{
    static DataSetPtr chart = [] {
        DataSetPtr made(DataSetCreate(kColorLab, kStrips * kPatches, kStrips), DataSetFree);
        std::mt19937 random(7);
        for (int32_t i = 0; i < kStrips * kPatches; ++i) {
            const LvLab lab = RandomLab(random);
            double values[kColorValueChannels] = {lab[0], lab[1], lab[2]};
            DataSetSetColor(made.get(), i, values);
        }
        return made;
    }();
    return chart;
}

LvLabList StripScan(int32_t strip)
{
    TLvDotrelCorrelator correlator;
    LvLabList scan;
    correlator.ReadChartColumn(Chart().get(), strip, scan);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    for (int32_t i = 0; i < scan.count; ++i)
        for (double& value : scan.items[i]) value += noise(random);
    return scan;
}

enum ScanKind { kClean, kTwiceAndMissed, kBackwards, kOtherStrip, kNoMatch };

LvLabList Scan(ScanKind kind)
{
    LvLabList scan = StripScan(kind == kOtherStrip ? 4 : 1);
    if (kind == kTwiceAndMissed) {
        LvInsertAt(scan, 10, scan.items[10]);
        LvRemoveAt(scan, 30);
    } else if (kind == kBackwards) {
        LvReverse(scan);
    } else if (kind == kNoMatch) {
        std::mt19937 random(13);
        scan.count = kLvListCapacity;
        for (LvLab& lab : scan.items) lab = RandomLab(random);
    }
    return scan;
}

void BM_StripCorrelate(benchmark::State& state)
{
    const LvLabList scan = Scan(static_cast<ScanKind>(state.range(0)));
    TLvDotrelCorrelator correlator;
    int32_t code = -1;
    for (auto _ : state) {
        LvLabList list = scan;
        code = correlator.Correlate(list, list.count, Chart().get(), 1);
        benchmark::DoNotOptimize(list);
    }
    state.counters["code"] = code;
}
BENCHMARK(BM_StripCorrelate)
    ->ArgName("scan")
    ->Arg(kClean)
    ->Arg(kTwiceAndMissed)
    ->Arg(kBackwards)
    ->Arg(kOtherStrip)
    ->Arg(kNoMatch)
    ->Unit(benchmark::kMillisecond);

} // namespace
