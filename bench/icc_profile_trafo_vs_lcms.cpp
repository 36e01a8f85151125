// The serialisable ICC transform beside LittleCMS 2 on the same conversion:
// default_cmyk.icc alone, CMYK to Lab, 16-bit words, one colour at a time as
// a filter converts a data set. Its creation from settings (engine 1 with
// quality 0 and 1, engine 3) is timed beside cmsCreateMultiprofileTransform,
// and its conversion of FOGRA39L's 1617 CMYK colours and of 30000 random ones
// beside cmsDoTransform of the same encoded words; the rates are colours per
// second.
#include <benchmark/benchmark.h>

#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "icc/Transforms/LTICCProfileTrafo.h"

#include <lcms2.h>

#include <array>
#include <random>
#include <vector>

namespace {

constexpr const char* kProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr int kRandomColours = 30000;

using Cmyk = std::array<double, 4>;

// Both sets are function-local statics, so the first call builds both, whichever set is asked for,
// and later calls return references that stay valid for the rest of the program. The benchmarks
// call this before their loops, which keeps the loading out of the measured time.
const std::vector<Cmyk>& Colours(int set)
{
    static const std::vector<Cmyk> fogra = [] {
        std::vector<Cmyk> values;
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, kFogra39);
        // If the file can't be loaded the set stays empty for the whole run; the callers test for
        // that and skip.
        if (it8 == nullptr) return values;
        const int rows = int(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
        const char* names[4] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
        for (int row = 0; row < rows; ++row) {
            Cmyk v{};
            // Columns are looked up by name for each value, so the order of the columns in the
            // file doesn't matter; the array is in C, M, Y, K order either way.
            for (int c = 0; c < 4; ++c) v[size_t(c)] = cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, names[c]));
            values.push_back(v);
        }
        cmsIT8Free(it8);
        return values;
    }();
    static const std::vector<Cmyk> random = [] {
        // The fixed seed gives the same colours on each run, so both sides convert identical data.
        std::mt19937 generator(48);
        std::uniform_real_distribution<double> percent(0, 100);
        std::vector<Cmyk> values(kRandomColours);
        for (Cmyk& v : values) v = {percent(generator), percent(generator), percent(generator), percent(generator)};
        return values;
    }();
    return set == 0 ? fogra : random;
}

// Variant 0: engine 1, quality 0; 1: engine 1, quality 1; 2: engine 3.
PropertyList* Settings(int variant)
{
    // The caller owns the list and frees it with PListFree.
    PropertyList* tree = PListCreate();
    PListSetString(tree, "Type", kLTICCProfileTrafoName);
    PListSetString(tree, "Profile0", kProfile);
    PListSetBool(tree, "Valid0", true);
    PListSetInt(tree, "Engine", variant == 2 ? 3 : 1);
    // Variant 2 also gets quality 1; only variant 0 writes 0.
    PListSetInt(tree, "Quality", variant == 0 ? 0 : 1);
    PListSetInt(tree, "DataFormat", 1);
    return tree;
}

LTICCProfileTrafo* Created(const PropertyList* tree)
{
    // Read's outcome is not reported here: callers check that IsReady() returns 0 and give the
    // object back with Release.
    auto* trafo = new LTICCProfileTrafo;
    trafo->Read(tree);
    return trafo;
}

void OursCreate(benchmark::State& state)
{
    // The settings are built once, outside the loop, so an iteration covers constructing the
    // object, reading the settings and releasing it.
    PropertyList* tree = Settings(int(state.range(0)));
    for (auto _ : state) {
        LTICCProfileTrafo* trafo = Created(tree);
        if (trafo->IsReady() != 0) state.SkipWithError("the transform could not be created");
        trafo->Release();
    }
    PListFree(tree, true);
}

void OursConvert(benchmark::State& state)
{
    PropertyList* tree = Settings(int(state.range(0)));
    LTICCProfileTrafo* trafo = Created(tree);
    // The tree is no longer needed once Created has read it.
    PListFree(tree, true);
    const std::vector<Cmyk>& colours = Colours(int(state.range(1)));
    // An error set before the loop makes it run no iterations, so control falls through to the
    // Release at the end.
    if (trafo->IsReady() != 0 || colours.empty()) state.SkipWithError("profile or data missing");
    LTColor in, out;
    for (auto _ : state) {
        for (const Cmyk& v : colours) {
            in.SetColor(kColorCMYK, v.data());
            trafo->ApplyColor(in, out);
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(colours.size()));
    trafo->Release();
}

cmsHTRANSFORM LcmsTransform()
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(kProfile, "r");
    if (profile == nullptr) return nullptr;
    // With a single profile the chain ends in the profile's connection space, hence Lab as the
    // output format.
    cmsHTRANSFORM transform = cmsCreateMultiprofileTransform(&profile, 1, TYPE_CMYK_16, TYPE_Lab_16, 0, 0);
    // A finished transform doesn't need its profile open, so it can be closed even when creation
    // failed.
    cmsCloseProfile(profile);
    return transform;
}

void LcmsCreate(benchmark::State& state)
{
    for (auto _ : state) {
        cmsHTRANSFORM transform = LcmsTransform();
        if (transform == nullptr) state.SkipWithError("profile missing");
        else cmsDeleteTransform(transform);
    }
}

// The same work per colour: encode, convert one pixel, decode.
void LcmsConvert(benchmark::State& state)
{
    cmsHTRANSFORM transform = LcmsTransform();
    const std::vector<Cmyk>& colours = Colours(int(state.range(0)));
    // As the loop then runs no iterations, a null transform never reaches cmsDoTransform; the
    // deletion below still needs its own null check.
    if (transform == nullptr || colours.empty()) state.SkipWithError("profile or data missing");
    double lab[3] = {};
    for (auto _ : state) {
        for (const Cmyk& v : colours) {
            uint16_t pixel[4], out[3];
            ColorEncode16Scaled(kColorCMYK, v.data(), pixel);
            cmsDoTransform(transform, pixel, out, 1);
            ColorDecode16Scaled(kColorLab, out, lab);
        }
        benchmark::DoNotOptimize(lab);
    }
    // One item is one colour: 3 iterations over 30000 random colours count as 90000.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(colours.size()));
    if (transform != nullptr) cmsDeleteTransform(transform);
}

} // namespace

BENCHMARK(OursCreate)->ArgName("variant")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(LcmsCreate)->Unit(benchmark::kMillisecond);
// The product gives six runs, with range(0) the variant and range(1) the set; LcmsConvert has no
// variant, so there the set is range(0).
BENCHMARK(OursConvert)->ArgNames({"variant", "set"})->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(LcmsConvert)->ArgName("set")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
