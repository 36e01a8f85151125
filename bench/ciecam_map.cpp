// Mapping 100000 Lab colours (a grid over L 5..95, a and b -100..100) into
// FOGRA39L's gamut (icc-profiles-free) with the CIECAM02 mapping, colours
// only and with CMYK device values, beside LittleCMS taking the same colours
// Lab -> CMYK -> Lab through the perceptual tables of the profile that
// ArgyllCMS's colprof makes from the same chart. Colours per second.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <vector>

#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "gamut/Ciecam/CiecamMapping.h"

namespace {

// The grid has 46 * 47 * 47 = 101614 points. With b changing fastest and lightness slowest,
// neighbours in the list are neighbours in colour.
std::vector<ColorValue> Colours()
{
    std::vector<ColorValue> colours;
    for (int l = 0; l < 46; ++l)
        for (int a = 0; a < 47; ++a)
            for (int b = 0; b < 47; ++b)
                colours.push_back(ColorValue{{5 + l * 2.0, -100 + a * 200.0 / 46, -100 + b * 200.0 / 46}, kColorLab});
    // Drops the last 1614 points, all from the L = 95 layer, which keeps 595 of its 2209; the
    // lower layers stay whole.
    colours.resize(100000);
    return colours;
}

// A null mapping is the one sign of failure that the benchmarks test; the data sets may be loaded
// even then.
struct Target {
    ColorDataSet* colors = nullptr;
    ColorDataSet* device = nullptr;
    TCIECAMGamutMapping* mapping = nullptr;
};

// The static is built on the first call and shared by both mapping benchmarks, so loading and
// preparing happen once, outside the timed loops. A failure is kept too and not tried again.
// Nothing here releases a target that succeeded; it lasts until the program ends.
const Target& Fogra39()
{
    static const Target target = [] {
        Target t;
        const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
        // The chart is read twice, once for its Lab colours and once for the CMYK values that
        // printed them.
        if (DataSetLoadAnyFile(path, kColorLab, false, false, &t.colors) != kStatusOk) return t;
        if (DataSetLoadDeviceFile(path, kColorCMYK, false, false, &t.device) != kStatusOk) return t;
        // The cast is unchecked, so the name must be one that creates a TCIECAMGamutMapping.
        t.mapping = static_cast<TCIECAMGamutMapping*>(GamutMappingCreate("CIECAM02 GamutMapping"));
        t.mapping->SetGamut(t.colors);
        t.mapping->SetGamutDeviceData(t.device);
        // Prepare comes after both data sets are given. If it fails, the mapping is released and
        // set to null, so MapAll skips the run.
        if (t.mapping->Prepare() != kStatusOk) {
            t.mapping->Release();
            t.mapping = nullptr;
        }
        return t;
    }();
    return target;
}

// Every colour through one call of the mapping per iteration.
template <class Call>
void MapAll(benchmark::State& state, Call call)
{
    const Target& t = Fogra39();
    if (t.mapping == nullptr) return state.SkipWithError("no FOGRA39L");
    const std::vector<ColorValue> colours = Colours();
    for (auto _ : state) {
        // The call returns one number of its result, and DoNotOptimize uses it, so the compiler
        // can't drop the mapping as unused work.
        for (const ColorValue& c : colours) benchmark::DoNotOptimize(call(t, c));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}

void BM_CiecamMapColor(benchmark::State& state)
{
    MapAll(state, [](const Target& t, const ColorValue& c) {
        ColorValue out{};
        t.mapping->MapColor(&c, &out, nullptr);
        return out.values[0];
    });
}

void BM_CiecamMapColorToDevice(benchmark::State& state)
{
    MapAll(state, [](const Target& t, const ColorValue& c) {
        ColorValue out{};
        // Sized for the most channels a colour value can have, and zeroed; CMYK fills the first
        // four, so device[3] below is black.
        double device[kColorValueChannels] = {};
        t.mapping->MapColorToDevice(&c, &out, nullptr, t.device, device, nullptr);
        return device[3];
    });
}

void BM_LcmsPerceptualRoundTrip(benchmark::State& state)
{
#ifdef VANTARIS_FOGRA39_PROFILE
    cmsHPROFILE printer = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
#else
    cmsHPROFILE printer = nullptr;
#endif
    if (printer == nullptr) return state.SkipWithError("no FOGRA39 profile (build the tests first)");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // The flags are 0, so LittleCMS may optimise these transforms, unlike those in the stage
    // benchmarks. The profiles can be closed once both transforms exist.
    cmsHTRANSFORM toDevice = cmsCreateTransform(lab, TYPE_Lab_DBL, printer, TYPE_CMYK_DBL, INTENT_PERCEPTUAL, 0);
    cmsHTRANSFORM toLab = cmsCreateTransform(printer, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(printer);
    cmsCloseProfile(lab);
    const std::vector<ColorValue> colours = Colours();
    for (auto _ : state) {
        for (const ColorValue& c : colours) {
            const cmsCIELab in{c.values[0], c.values[1], c.values[2]};
            double cmyk[4];
            cmsCIELab out;
            // The colour goes to CMYK and back one at a time, as MapAll does it; the Lab that
            // returns is what the printer's tables can reproduce.
            cmsDoTransform(toDevice, &in, cmyk, 1);
            cmsDoTransform(toLab, cmyk, &out, 1);
            benchmark::DoNotOptimize(out);
        }
    }
    cmsDeleteTransform(toDevice);
    cmsDeleteTransform(toLab);
    // An item is one whole round trip, two transforms, set against one mapping call in MapAll.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}

}  // namespace

// An iteration covers 100000 colours, so times are shown in milliseconds.
BENCHMARK(BM_CiecamMapColor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CiecamMapColorToDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsPerceptualRoundTrip)->Unit(benchmark::kMillisecond);
