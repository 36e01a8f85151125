// Gamut mapping into FOGRA39L's gamut: the core mapping, the chroma-plus
// mapping and the data-set transform (Lab -> CMYK behind the default
// mapping), 100000 random Lab colours each, beside LittleCMS 2's
// double-precision Lab -> CMYK transform through default_cmyk.icc as a scale
// reference.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <random>
#include <vector>

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "gamut/DataSetTrafo.h"
#include "gamut/GamutDefaultMappings.h"

namespace {

// Sizes the input, the LittleCMS buffers and the item counts alike, so the rates of all four
// benchmarks are in colours per second.
constexpr int kColours = 100000;
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// A pointer left null marks a part that could not be had; the benchmarks test the one they need
// and skip.
struct Gamut {
    ColorDataSet* lab = nullptr;
    ColorDataSet* cmyk = nullptr;
    TGamutMapping* defaultMapping = nullptr;
    TGamutMapping* chromaPlus = nullptr;
    DataSetTrafo* trafo = nullptr;
};

// Gives the mapping its gamut before preparing it. A null from GamutMappingCreate is handed on for
// the caller to test.
TGamutMapping* Prepared(const char* name, ColorDataSet* gamut)
{
    TGamutMapping* mapping = GamutMappingCreate(name);
    if (mapping != nullptr) {
        mapping->SetGamut(gamut);
        mapping->Prepare();
    }
    return mapping;
}

// Loads and prepares everything once, on the first call, and the benchmarks share it. Both sets
// come from the same file, one read as Lab and the other as CMYK.
const Gamut& Fogra39()
{
    static const Gamut gamut = [] {
        Gamut g;
        DataSetLoadAnyFile(kFogra39, kColorLab, false, false, &g.lab);
        DataSetLoadDeviceFile(kFogra39, kColorCMYK, false, false, &g.cmyk);
        // Without either set the mappings and the transform stay null, so the three benchmarks
        // that depend on them skip.
        if (g.lab == nullptr || g.cmyk == nullptr) return g;
        g.defaultMapping = Prepared("DefaultGamutMapping", g.lab);
        g.chromaPlus = Prepared("NewGamutMapping L0.3", g.lab);
        // The transform is given the same mapping object whose core GamutMapColorDefault times
        // alone.
        if (DataSetTrafoCreate(&g.trafo) == kStatusOk)
            DataSetTrafoInit(g.trafo, g.lab, g.cmyk, g.defaultMapping);
        return g;
    }();
    return gamut;
}

// Random colours over the whole Lab range, most of them outside the gamut.
const std::vector<ColorValue>& LabColours()
{
    static const std::vector<ColorValue> colours = [] {
        std::vector<ColorValue> v(kColours);
        std::mt19937 random(100000);
        std::uniform_real_distribution<double> l(5, 98), ab(-110, 110);
        // Braces evaluate their elements from left to right, so the draws go to L, a and b in a
        // fixed order and the seed gives the same colours each run.
        for (ColorValue& c : v) c = ColorValue{{l(random), ab(random), ab(random)}, kColorLab};
        return v;
    }();
    return colours;
}

void GamutMapColorDefault(benchmark::State& state)
{
    const Gamut& gamut = Fogra39();
    // The core belongs to the concrete class, hence the cast. A cast of null gives null, so the
    // one test below covers both missing data and a mapping of another type.
    auto* mapping = dynamic_cast<TDefaultGamutMapping*>(gamut.defaultMapping);
    if (mapping == nullptr) return state.SkipWithError("no FOGRA39L.ti3");
    for (auto _ : state) {
        for (const ColorValue& colour : LabColours()) {
            double out[kColorValueChannels];
            GamutMapColor(mapping->core, kColorLab, colour.values, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}
// One iteration is already a pass over 100000 colours, so the library is kept from repeating it. A
// time of 250 ms would mean 2.5 microseconds per colour.
BENCHMARK(GamutMapColorDefault)->Iterations(1)->Unit(benchmark::kMillisecond);

void ChromaPlusMapColor(benchmark::State& state)
{
    const Gamut& gamut = Fogra39();
    if (gamut.chromaPlus == nullptr) return state.SkipWithError("no FOGRA39L.ti3");
    for (auto _ : state) {
        for (const ColorValue& colour : LabColours()) {
            // The colours are shared by the benchmarks and const, so the mapping writes to a copy.
            ColorValue out = colour;
            gamut.chromaPlus->MapColor(&colour, &out, nullptr);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(ChromaPlusMapColor)->Iterations(1)->Unit(benchmark::kMillisecond);

void DataSetTrafoApplyLabToCmyk(benchmark::State& state)
{
    const Gamut& gamut = Fogra39();
    if (gamut.trafo == nullptr) return state.SkipWithError("no FOGRA39L.ti3");
    for (auto _ : state) {
        for (const ColorValue& colour : LabColours()) {
            double out[kColorValueChannels];
            // Unlike the two mappings above, this leaves Lab: out receives CMYK values.
            DataSetTrafoApply(kColorLab, colour, kColorCMYK, out, gamut.trafo);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}
BENCHMARK(DataSetTrafoApplyLabToCmyk)->Iterations(1)->Unit(benchmark::kMillisecond);

void LittleCmsLabToCmyk(benchmark::State& state)
{
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE cmyk = cmsOpenProfileFromFile("/usr/share/color/icc/ghostscript/default_cmyk.icc", "r");
    if (cmyk == nullptr) {
        cmsCloseProfile(lab);
        // The Lab profile is already open at this point and has to be closed on this way out as
        // well.
        return state.SkipWithError("no default_cmyk.icc");
    }
    cmsHTRANSFORM transform =
        cmsCreateTransform(lab, TYPE_Lab_DBL, cmyk, TYPE_CMYK_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // LittleCMS reads and writes tightly packed doubles, three per Lab colour and four per CMYK
    // colour, while a ColorValue also carries its space. The colours are therefore repacked before
    // timing: the b of colour 2 lands in in[8].
    std::vector<double> in(size_t(kColours) * 3), out(size_t(kColours) * 4);
    for (int i = 0; i < kColours; ++i)
        for (int c = 0; c < 3; ++c) in[size_t(i) * 3 + c] = LabColours()[size_t(i)].values[c];
    for (auto _ : state) {
        // Converts the whole buffer in one call, where the benchmarks above make one call per
        // colour.
        cmsDoTransform(transform, in.data(), out.data(), kColours);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kColours);
    cmsDeleteTransform(transform);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
}
// No iteration count is fixed here, so the library chooses how many passes to average.
BENCHMARK(LittleCmsLabToCmyk)->Unit(benchmark::kMillisecond);

}  // namespace
