// The link optimiser's inverse searches: 10000 Lab targets each into a CMYK
// printer profile and an RGB profile, beside LittleCMS's own inverse (Lab to
// device through the profile's B2A1 / matrix inverse) of the same targets.
// Counters: targets per second and, for the searches, evaluations per
// target.
#include "icc/LinkOpt/LinkOpt.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Search and LcmsInverse solve the same problem, finding device values for given Lab colours.
// Targets makes those colours by sending random device values forward through the profile, so they
// are colours the profile itself produces. Search prepares one optimiser context, runs every
// target through RunSearch under the clock, then repeats the targets once with a counting callback
// installed. LcmsInverse sends the same targets through a Lab to device transform.
const std::string kSrgb = "/usr/share/color/icc/sRGB.icc";
const std::string kFogra = VANTARIS_FOGRA39_PROFILE;
constexpr int kTargets = 10000;

// Lets unique_ptr clean up a context on every way out, a failed Prepare included. LinkOptRelease
// works on the struct, so it has to come before the delete.
struct Releaser {
    void operator()(LinkOptContext* context) const
    {
        LinkOptRelease(context);
        delete context;
    }
};
using Context = std::unique_ptr<LinkOptContext, Releaser>;

// The same profile serves as source and destination. An empty pointer means the preparation
// failed.
Context Prepare(const std::string& path)
{
    Context context(new LinkOptContext{});
    context->intent = 1;
    context->optimise = 1;
    context->chromaGainStrength = 1;
    if (LinkOptPrepare(path.c_str(), path.c_str(), context.get()) != kStatusOk) return Context();
    context->stepDamping = 0.8;
    context->toleranceMultiplier = 1;
    return context;
}

// Lab targets (as LittleCMS Lab) of random device colours of the profile.
std::vector<cmsCIELab> Targets(const std::string& path, int channels)
{
    cmsHPROFILE device = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(device, channels == 4 ? TYPE_CMYK_DBL : TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, 0);
    // The fixed seed gives Search and LcmsInverse identical targets for the same profile and
    // channel count.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<cmsCIELab> targets(kTargets);
    for (cmsCIELab& target : targets) {
        double in[4];
        // LittleCMS takes CMYK doubles as 0 to 100 and RGB doubles as 0 to 1.
        for (int c = 0; c < channels; ++c) in[c] = unit(random) * (channels == 4 ? 100 : 1);
        // Black stays below 60 percent: a drawn 50 becomes 30.
        if (channels == 4) in[3] *= 0.6;
        cmsDoTransform(t, in, &target, 1);
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(device);
    cmsCloseProfile(lab);
    return targets;
}

void CountEvaluation(int16_t stageIndex, int16_t, ColorDataType, uint16_t*, void* user)
{
    // An evaluation may pass several stages; counting stage 0 alone adds one for each evaluation.
    // The user pointer must point to an int64_t.
    if (stageIndex == 0) ++*static_cast<int64_t*>(user);
}

void RunSearch(LinkOptContext* context, const cmsCIELab& target, int channels)
{
    LinkOptSearchPoint point{};
    double* p = point.v;
    // Lab is scaled to a 0 to 255 range with a and b centred on 128: L 50, a 30, b -40 become
    // 127.5, 158 and 88.
    p[0] = target.L * 2.55;
    p[1] = target.a + 128;
    p[2] = target.b + 128;
    p[3] = p[4] = p[5] = 128;
    p[14] = 100000;
    // Falls as the target gets lighter: 1.1 at L 0, 0.6 at L 50 and 0.1 at L 100, so it stays
    // above zero over the whole L range.
    p[15] = 1.1 - p[0] / 255;
    // Chroma comes from the unshifted a and b; 30 and -40 give 50.
    p[16] = std::hypot(target.a, target.b);
    p[17] = p[18] = 1;
    // The context is shared by all targets, so this is set again before every search to give them
    // the same start.
    context->stepScale = 1;
    if (channels == 4) LinkOptSearchCmyk(&point, context, 0);
    else LinkOptSearchRgb(&point, context, 0);
    benchmark::DoNotOptimize(point.v[10]);
}

void Search(benchmark::State& state, const std::string& path, int channels)
{
    Context context = Prepare(path);
    if (!context) {
        state.SkipWithError("profile not prepared");
        return;
    }
    const std::vector<cmsCIELab> targets = Targets(path, channels);
    int64_t searches = 0;
    for (auto _ : state) {
        for (const cmsCIELab& target : targets) RunSearch(context.get(), target, channels);
        searches += int64_t(targets.size());
    }
    // Evaluations counted in a pass of their own, outside the timing: the
    // stage callback sees the first stage once per evaluation.
    int64_t evaluations = 0;
    IccSetMatchCallbacks(context->destToLab, CountEvaluation, nullptr, &evaluations);
    for (const cmsCIELab& target : targets) RunSearch(context.get(), target, channels);
    // The callback holds the address of a local variable, so it is taken out before this function
    // returns.
    IccSetMatchCallbacks(context->destToLab, nullptr, nullptr, nullptr);
    state.counters["evaluations/target"] = double(evaluations) / double(targets.size());
    state.counters["targets/s"] = benchmark::Counter(double(searches), benchmark::Counter::kIsRate);
}

void LcmsInverse(benchmark::State& state, const std::string& path, int channels)
{
    cmsHPROFILE device = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Without this flag LittleCMS could replace the pipeline with a resampled table, and the
    // timing would be of a lookup instead of the profile's own inverse.
    cmsHTRANSFORM t = cmsCreateTransform(lab, TYPE_Lab_DBL, device, channels == 4 ? TYPE_CMYK_DBL : TYPE_RGB_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    const std::vector<cmsCIELab> targets = Targets(path, channels);
    int64_t done = 0;
    for (auto _ : state) {
        for (const cmsCIELab& target : targets) {
            double out[4];
            cmsDoTransform(t, &target, out, 1);
            benchmark::DoNotOptimize(out[0]);
            ++done;
        }
    }
    state.counters["targets/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    cmsDeleteTransform(t);
    cmsCloseProfile(device);
    cmsCloseProfile(lab);
}

}  // namespace

// The last argument must match the profile's channels, as it selects the pixel formats and the
// CMYK or RGB search.
BENCHMARK_CAPTURE(Search, fogra39_cmyk, kFogra, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LcmsInverse, fogra39_cmyk, kFogra, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Search, srgb, kSrgb, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LcmsInverse, srgb, kSrgb, 3)->Unit(benchmark::kMillisecond);
