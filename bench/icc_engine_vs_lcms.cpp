// The engine's precalculated transforms beside LittleCMS 2 transforms with
// default flags, one thread, on the same 4 Mpx of random pixels in 8 and 16
// bits: RGB to CMYK and back through the FOGRA39 printer profile, sRGB to
// Lab, and sRGB to an Adobe RGB-compatible matrix/TRC profile (where
// LittleCMS has a dedicated 8-bit path and the engine its general 3-to-3
// table). Creation time is measured separately for both. The goal is an
// 8-bit throughput of at least 1.5 times LittleCMS's on the same pair; after
// each pair's 8-bit runs a Goal line gives both rates (the best run of each,
// in processor time) and says whether the goal is met.
#include <benchmark/benchmark.h>

#include "icc/Engine/IccPrecalc.h"

#include <lcms2.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kPixels = 4u << 20;

// The FOGRA39 profile the build makes for the tests, found from the
// benchmark's own folder (build/bench next to build/tests/profiles).
std::string Fogra39Path()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string path(self, size_t(n));
    path = path.substr(0, path.rfind('/'));
    return path + "/../tests/profiles/fogra39.icc";
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Pair {
    std::string source, dest; // empty dest: Lab
    int intent;
    int inChannels, outChannels;
};

Pair PairOf(int index)
{
    const std::string icc = "/usr/share/color/icc/";
    switch (index) {
    case 0: return {icc + "sRGB.icc", Fogra39Path(), 0, 3, 4};
    case 1: return {Fogra39Path(), icc + "sRGB.icc", 0, 4, 3};
    case 2: return {icc + "sRGB.icc", "", 0, 3, 3};
    default: return {icc + "sRGB.icc", icc + "compatibleWithAdobeRGB1998.icc", 0, 3, 3};
    }
}

const std::vector<uint8_t>& RandomBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kPixels * 4 * 2);
        std::mt19937 random(4);
        for (auto& v : b) v = uint8_t(random());
        return b;
    }();
    return bytes;
}

// The engine's transform as the front end builds it: quality 7, curve split.
IccPrecalc* OurTransform(const Pair& pair, int bytes, std::vector<uint8_t>* files)
{
    files[0] = ReadFile(pair.source);
    files[1] = pair.dest.empty() ? std::vector<uint8_t>{} : ReadFile(pair.dest);
    if (files[0].empty() || (!pair.dest.empty() && files[1].empty())) return nullptr;
    FileSpec specs[2];
    MemFileInitMemory(files[0].data(), uint32_t(files[0].size()), &specs[0]);
    if (!pair.dest.empty()) MemFileInitMemory(files[1].data(), uint32_t(files[1].size()), &specs[1]);
    const uint16_t intents[1] = {uint16_t(pair.intent)};
    const uint32_t flags = IccSetPrecalcFlag(IccSetPrecalcFlag(0, 2, bytes == 2 ? 1 : 0), 3, 7);
    const IccPrecalcParams params{};
    IccPrecalc* precalc = nullptr;
    if (IccNewPrecalcFromProfiles(0, pair.dest.empty() ? kColorLab : 0, pair.dest.empty() ? 1 : 2, specs, intents,
                                  flags, nullptr, nullptr, 1, &params, &precalc) != kStatusOk)
        return nullptr;
    return precalc;
}

cmsUInt32Number Format(int channels, int bytes, bool lab)
{
    if (lab) return bytes == 2 ? TYPE_Lab_16 : TYPE_Lab_8;
    if (channels == 4) return bytes == 2 ? TYPE_CMYK_16 : TYPE_CMYK_8;
    return bytes == 2 ? TYPE_RGB_16 : TYPE_RGB_8;
}

cmsHTRANSFORM TheirTransform(const Pair& pair, int bytes)
{
    cmsHPROFILE src = cmsOpenProfileFromFile(pair.source.c_str(), "r");
    cmsHPROFILE dst = pair.dest.empty() ? cmsCreateLab4Profile(nullptr) : cmsOpenProfileFromFile(pair.dest.c_str(), "r");
    cmsHTRANSFORM transform = nullptr;
    if (src != nullptr && dst != nullptr)
        transform = cmsCreateTransform(src, Format(pair.inChannels, bytes, false), dst,
                                       Format(pair.outChannels, bytes, pair.dest.empty()), cmsUInt32Number(pair.intent), 0);
    if (src != nullptr) cmsCloseProfile(src);
    if (dst != nullptr) cmsCloseProfile(dst);
    return transform;
}

// Best 8-bit rates in Mpx/s per pair: [pair][0] ours, [pair][1] LittleCMS.
double gEightBitRates[4][2];

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void Record(int pairIndex, int engine, int bytes, int64_t iterations, double seconds)
{
    if (bytes != 1 || seconds <= 0) return;
    double& best = gEightBitRates[pairIndex][engine];
    best = std::max(best, double(iterations) * double(kPixels) / seconds * 1e-6);
}

void Ours(benchmark::State& state, int pairIndex, int bytes)
{
    const Pair pair = PairOf(pairIndex);
    std::vector<uint8_t> files[2];
    IccPrecalc* precalc = OurTransform(pair, bytes, files);
    if (precalc == nullptr) {
        state.SkipWithError("profiles not available");
        return;
    }
    // Made before timing: the first benchmark to run would otherwise pay for them.
    const uint8_t* in = RandomBytes().data();
    std::vector<uint8_t> out(kPixels * size_t(pair.outChannels) * size_t(bytes));
    const double start = ThreadSeconds();
    for (auto _ : state) {
        IccApplyPrecalc(precalc, int32_t(kPixels), in, out.data(), 0, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    Record(pairIndex, 0, bytes, int64_t(state.iterations()), ThreadSeconds() - start);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
    IccFreePrecalc(precalc);
}

void Theirs(benchmark::State& state, int pairIndex, int bytes)
{
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const Pair pair = PairOf(pairIndex);
    cmsHTRANSFORM transform = TheirTransform(pair, bytes);
    if (transform == nullptr) {
        state.SkipWithError("profiles not available");
        return;
    }
    const uint8_t* in = RandomBytes().data();
    std::vector<uint8_t> out(kPixels * size_t(pair.outChannels) * size_t(bytes));
    const double start = ThreadSeconds();
    for (auto _ : state) {
        cmsDoTransform(transform, in, out.data(), cmsUInt32Number(kPixels));
        benchmark::DoNotOptimize(out.data());
    }
    Record(pairIndex, 1, bytes, int64_t(state.iterations()), ThreadSeconds() - start);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPixels));
    cmsDeleteTransform(transform);
}

void OursCreate(benchmark::State& state, int pairIndex, int bytes)
{
    const Pair pair = PairOf(pairIndex);
    for (auto _ : state) {
        std::vector<uint8_t> files[2];
        IccPrecalc* precalc = OurTransform(pair, bytes, files);
        if (precalc == nullptr) {
            state.SkipWithError("profiles not available");
            return;
        }
        IccFreePrecalc(precalc);
    }
}

void TheirsCreate(benchmark::State& state, int pairIndex, int bytes)
{
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const Pair pair = PairOf(pairIndex);
    for (auto _ : state) {
        cmsHTRANSFORM transform = TheirTransform(pair, bytes);
        if (transform == nullptr) {
            state.SkipWithError("profiles not available");
            return;
        }
        cmsDeleteTransform(transform);
    }
}

// The verdict on the 8-bit goal from the runs so far.
void Goal(benchmark::State& state, int pairIndex)
{
    for (auto _ : state) benchmark::DoNotOptimize(pairIndex);
    const double ours = gEightBitRates[pairIndex][0], theirs = gEightBitRates[pairIndex][1];
    if (ours <= 0 || theirs <= 0) {
        state.SkipWithError("no 8-bit rates to compare");
        return;
    }
    state.counters["ours_Mpx_s"] = ours;
    state.counters["lcms_Mpx_s"] = theirs;
    state.counters["ratio"] = ours / theirs;
    state.SetLabel(ours >= 1.5 * theirs ? "goal of 1.5x LittleCMS met" : "goal of 1.5x LittleCMS MISSED");
}

#define ENGINE_PAIR(name, index)                                                                              \
    BENCHMARK_CAPTURE(Ours, name##_8bit, index, 1)->Unit(benchmark::kMillisecond)->Iterations(3);             \
    BENCHMARK_CAPTURE(Theirs, name##_8bit, index, 1)->Unit(benchmark::kMillisecond)->Iterations(3);           \
    BENCHMARK_CAPTURE(Goal, name##_8bit, index)->Iterations(1);                                               \
    BENCHMARK_CAPTURE(Ours, name##_16bit, index, 2)->Unit(benchmark::kMillisecond)->Iterations(3);            \
    BENCHMARK_CAPTURE(Theirs, name##_16bit, index, 2)->Unit(benchmark::kMillisecond)->Iterations(3);          \
    BENCHMARK_CAPTURE(OursCreate, name##_16bit, index, 2)->Unit(benchmark::kMillisecond)->Iterations(3);      \
    BENCHMARK_CAPTURE(TheirsCreate, name##_16bit, index, 2)->Unit(benchmark::kMillisecond)->Iterations(3)

ENGINE_PAIR(rgb_to_cmyk_fogra39, 0);
ENGINE_PAIR(cmyk_fogra39_to_rgb, 1);
ENGINE_PAIR(srgb_to_lab, 2);
ENGINE_PAIR(matrix_trc_srgb_to_adobe, 3);

} // namespace
