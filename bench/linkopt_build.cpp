// Building whole link tables: a 17-point CMYK to CMYK link (FOGRA39 to
// default_cmyk, straight conversion and optimised), a 17-point CMYK to RGB
// link (FOGRA39 to sRGB) and a 33-point RGB to RGB link (sRGB to AdobeRGB),
// beside LittleCMS building the same links
// (cmsCreateTransform and cmsTransform2DeviceLink at the same grid).
// Counter: seconds per link.
#include "icc/LinkOpt/TableEngine.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Ours and Lcms are each given a source profile, a destination profile and a grid size, and time
// the building of one link per iteration. Ours hands the profile paths to the table engine, which
// fills a caller-owned 16-bit grid. Lcms opens both profiles before the clock starts and times the
// transform, the device link made from it and the release of both. The registrations at the end
// pair the two on equal profiles and grids.
const std::string kFogra = VANTARIS_FOGRA39_PROFILE;
const std::string kDefaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const std::string kSrgb = "/usr/share/color/icc/sRGB.icc";
const std::string kAdobeRgb = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

void Ours(benchmark::State& state, const std::string& source, const std::string& destination, int inputs,
          int outputs, int gridPoints, int kPassLevel)
{
    IccPrecalcParams params{};
    params.useTableEngine = 1;
    // Copying one byte less than the array leaves the zero from the initialisation as terminator;
    // a longer path would be cut.
    std::strncpy(params.sourceProfile, source.c_str(), sizeof params.sourceProfile - 1);
    std::strncpy(params.destinationProfile, destination.c_str(), sizeof params.destinationProfile - 1);
    params.intent = 1;
    // The registrations pass 3 for the generic link and 0 for the optimised ones.
    params.kPassLevel = kPassLevel;
    params.cornerRadius = 3;
    params.chromaGainStrength = 1;
    // One value per output at every grid node: 4 x 17^4 = 334084 for CMYK to CMYK, 3 x 33^3 =
    // 107811 for RGB to RGB. The engine gets only a pointer, so this size has to match the
    // dimensions passed with it.
    size_t count = size_t(outputs);
    for (int i = 0; i < inputs; ++i) count *= size_t(gridPoints);
    std::vector<uint16_t> grid(count);
    for (auto _ : state) {
        if (LutFillGridByTableEngine(grid.data(), &params, inputs, outputs, gridPoints) != kStatusOk) {
            state.SkipWithError("link not built");
            return;
        }
        benchmark::DoNotOptimize(grid.data());
    }
    // Links per second, inverted: 5 links in 10 s are 0.5 per second, shown as 2 s per link.
    state.counters["s/link"] = benchmark::Counter(double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Lcms(benchmark::State& state, const std::string& source, const std::string& destination, cmsUInt32Number in,
          cmsUInt32Number out, int gridPoints)
{
    cmsHPROFILE a = cmsOpenProfileFromFile(source.c_str(), "r");
    cmsHPROFILE b = cmsOpenProfileFromFile(destination.c_str(), "r");
    for (auto _ : state) {
        // The grid size goes to both calls, because LittleCMS may already resample the colour
        // pipeline while it creates the transform.
        cmsHTRANSFORM t = cmsCreateTransform(a, in, b, out, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_GRIDPOINTS(gridPoints));
        // 4.3 is the ICC profile version of the link.
        cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, cmsFLAGS_GRIDPOINTS(gridPoints));
        benchmark::DoNotOptimize(link);
        cmsCloseProfile(link);
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    state.counters["s/link"] = benchmark::Counter(double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(Ours, cmyk17_generic, kFogra, kDefaultCmyk, 4, 4, 17, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, cmyk17_optimised, kFogra, kDefaultCmyk, 4, 4, 17, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lcms, cmyk17, kFogra, kDefaultCmyk, TYPE_CMYK_16, TYPE_CMYK_16, 17)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, cmyk_rgb17_optimised, kFogra, kSrgb, 4, 3, 17, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lcms, cmyk_rgb17, kFogra, kSrgb, TYPE_CMYK_16, TYPE_RGB_16, 17)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours, rgb33_optimised, kSrgb, kAdobeRgb, 3, 3, 33, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Lcms, rgb33, kSrgb, kAdobeRgb, TYPE_RGB_16, TYPE_RGB_16, 33)->Unit(benchmark::kMillisecond);
