// Scattered-data interpolation through FOGRA39L (Lab -> CMYK) with each of
// the five neighbour strategies and the chart model of the same chart (CMYK
// -> Lab), 100000 colours each, beside LittleCMS 2's double-precision Lab ->
// CMYK transform through default_cmyk.icc as a scale reference.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <random>
#include <vector>

#include "colordata/Models/ChartModel.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"

namespace {

// Times three ways of converting 100000 colours between Lab and CMYK: interpolation in a measured
// chart, a model fitted to that chart, and a LittleCMS transform. The chart with its model and the
// Lab colours are each built once, on first use and outside the timed loops. The interpolation and
// LittleCMS runs read the same Lab colours, while the model run draws its own CMYK values. The
// neighbour strategy is shared state, so the interpolation run sets it before its loop and puts
// the old one back afterwards.
constexpr int kColours = 100000;
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

struct Chart {
    ColorDataSet* lab = nullptr;
    ColorDataSet* cmyk = nullptr;
    // Stays null unless both sets were loaded and the fit succeeded, so a single null test tells
    // whether it can be used.
    ChartModel* model = nullptr;
};

const Chart& Fogra39()
{
    static const Chart chart = [] {
        Chart c;
        // The load results are not kept; the set pointers are tested instead, here and in
        // Interpolate.
        DataSetLoadAnyFile(kFogra39, kColorLab, false, false, &c.lab);
        DataSetLoadDeviceFile(kFogra39, kColorCMYK, false, false, &c.cmyk);
        if (c.lab != nullptr && c.cmyk != nullptr) {
            c.model = ChartModelNew();
            if (ChartModelFit(c.cmyk, c.lab, 0, 20, c.model, nullptr, nullptr, 0, 1, {}) != kStatusOk) {
                ChartModelFree(c.model);
                c.model = nullptr;
            }
        }
        return c;
    }();
    return chart;
}

// Colours inside the printable range: L 20..95, a and b -40..40.
const std::vector<double>& LabColours()
{
    static const std::vector<double> colours = [] {
        // Colour i occupies elements 3i to 3i + 2, so colour 2 is at 6, 7 and 8. This is the
        // packed layout of TYPE_Lab_DBL, which lets LittleCMS read the buffer directly.
        std::vector<double> v(size_t(kColours) * 3);
        // The fixed seed repeats the same colours in each run of the program.
        std::mt19937 random(100000);
        std::uniform_real_distribution<double> l(20, 95), ab(-40, 40);
        for (int i = 0; i < kColours; ++i) {
            v[size_t(i) * 3] = l(random);
            v[size_t(i) * 3 + 1] = ab(random);
            v[size_t(i) * 3 + 2] = ab(random);
        }
        return v;
    }();
    return colours;
}

void Interpolate(benchmark::State& state)
{
    const Chart& chart = Fogra39();
    if (chart.lab == nullptr || chart.cmyk == nullptr) return state.SkipWithError("no FOGRA39L.ti3");
    // The benchmark argument, 1 to 5, picks the strategy, and the call hands back the one it
    // replaces.
    const DataSetNeighbourFunction previous =
        DataSetSetNeighbourStrategy(DataSetNeighbourStrategyByChoice(int32_t(state.range(0))));
    const std::vector<double>& colours = LabColours();
    for (auto _ : state) {
        for (int i = 0; i < kColours; ++i) {
            double color[kColorValueChannels] = {colours[size_t(i) * 3], colours[size_t(i) * 3 + 1],
                                                 colours[size_t(i) * 3 + 2]};
            double out[kColorValueChannels];
            DataSetInterpolateBasic(chart.lab, chart.cmyk, color, out);
            benchmark::DoNotOptimize(out);
        }
    }
    DataSetSetNeighbourStrategy(previous);
    state.SetItemsProcessed(state.iterations() * kColours);
}
// One iteration per strategy: each time comes from a single pass over the 100000 colours.
BENCHMARK(Interpolate)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

void ChartModelCmykToLab(benchmark::State& state)
{
    const Chart& chart = Fogra39();
    if (chart.model == nullptr) return state.SkipWithError("no chart model");
    std::vector<double> cmyk(size_t(kColours) * 4);
    std::mt19937 random(4);
    std::uniform_real_distribution<double> u(0, 100);
    for (double& v : cmyk) v = u(random);
    for (auto _ : state) {
        for (int i = 0; i < kColours; ++i) {
            // Only four channels are given; the remaining ones are zero-initialised.
            ColorValue color{{cmyk[size_t(i) * 4], cmyk[size_t(i) * 4 + 1], cmyk[size_t(i) * 4 + 2],
                              cmyk[size_t(i) * 4 + 3]},
                             kColorCMYK};
            double out[kColorValueChannels];
            ChartModelApply(color, kColorLab, out, chart.model);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(ChartModelCmykToLab)->Unit(benchmark::kMillisecond);

void LittleCmsLabToCmyk(benchmark::State& state)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE cmyk = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
    if (cmyk == nullptr) {
        cmsCloseProfile(lab);
        return state.SkipWithError("no default_cmyk.icc");
    }
    cmsHTRANSFORM transform =
        cmsCreateTransform(lab, TYPE_Lab_DBL, cmyk, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const std::vector<double>& colours = LabColours();
    std::vector<double> out(size_t(kColours) * 4);
    for (auto _ : state) {
        // One call converts the whole buffer, whereas the other two benchmarks make a call per
        // colour.
        cmsDoTransform(transform, colours.data(), out.data(), kColours);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kColours);
    cmsDeleteTransform(transform);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
}
BENCHMARK(LittleCmsLabToCmyk)->Unit(benchmark::kMillisecond);

}  // namespace
