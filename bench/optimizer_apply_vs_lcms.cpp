// The optimiser's correction of a 4-megapixel RGB picture: OptimizerApply on
// every pixel (8-bit samples in and out), beside LittleCMS 2 applying the
// same three tone curves (sampled at 4096 points, a linearisation device
// link, TYPE_RGB_8) to the same pixels. Items per second are pixels per
// second; the largest difference between the two results is a counter. A
// ratio line gives both times and LittleCMS's time over ours.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/SideBySide.h"
#include "filters/Multicolour/OptimizerModel.h"

namespace {

// The picture is 2048 x 2048 pixels, 4,194,304 in total. Picture() finds x as i % 2048 and y as i
// / 2048, so a change of size here has to be carried into those expressions too.
constexpr int32_t kPixels = 2048 * 2048;
constexpr int kCurveSamples = 4096;

// A warm, dark-heavy photograph-like picture: smooth gradients with noise.
const std::vector<uint8_t>& Picture()
{
    // Built on the first call and shared afterwards. The fixed seed gives both benchmarks, and
    // repeated runs of one build, the same pixels.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kPixels) * 3);
        std::mt19937 engine(1411);
        std::normal_distribution<double> noise(0, 6);
        for (int32_t i = 0; i < kPixels; ++i) {
            const double x = (i % 2048) / 2047.0, y = (i / 2048) / 2047.0;
            // The exponent above 1 holds most of the ramp dark. Light runs from 20 in the first
            // corner to 220 in the last, so red, green and blue go from 29, 20, 14 to 239, 220,
            // 194 before the noise.
            const double light = 20 + 200 * std::pow(x * 0.6 + y * 0.4, 1.6);
            const double rgb[3] = {light * 1.05 + 8, light, light * 0.9 - 4};
            // The clamp comes before the cast because converting a double outside 0..255 to
            // uint8_t is undefined.
            for (int k = 0; k < 3; ++k) p[size_t(i) * 3 + k] = uint8_t(std::clamp(rgb[k] + noise(engine), 0.0, 255.0));
        }
        return p;
    }();
    return pixels;
}

// The statistics are gathered before the correction is computed from them: initialise, add
// samples, finish, compute. The result is kept for the whole run.
const OptimizerModel& Model()
{
    static const OptimizerModel model = [] {
        OptimizerModel m;
        OptimizerInit(&m);
        const std::vector<uint8_t>& p = Picture();
        // The step is 4194304 / 10000 = 419 in integer division, which takes 10,011 samples spread
        // over the picture.
        for (int32_t i = 0; i < kPixels; i += kPixels / 10000) {
            const double values[10] = {double(p[size_t(i) * 3]), double(p[size_t(i) * 3 + 1]),
                                       double(p[size_t(i) * 3 + 2])};
            OptimizerAddSample(&m, kColorRGB, values);
        }
        OptimizerFinishStatistics(&m);
        OptimizerCompute(&m);
        return m;
    }();
    return model;
}

void Ours(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    const OptimizerModel& model = Model();
    double values[10] = {};
    for (int32_t i = 0; i < kPixels; ++i) {
        const uint8_t* s = &in[size_t(i) * 3];
        for (int k = 0; k < 3; ++k) values[k] = s[k];
        OptimizerApply(&model, kColorRGB, values);
        uint8_t* d = &out[size_t(i) * 3];
        // Adding 0.5 before the truncating cast rounds to nearest: 127.6 becomes 128.1 and is
        // stored as 128. This needs results from 0 to below 255.5.
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(values[k] + 0.5);
    }
}

struct LittleCms {
    // Samples the correction along the grey axis, with equal values in the three channels, and
    // turns each channel's answers into one curve. That stands for OptimizerApply as far as a
    // channel's result does not depend on the other two.
    LittleCms()
    {
        std::vector<float> samples[3];
        for (auto& s : samples) s.resize(kCurveSamples);
        for (int j = 0; j < kCurveSamples; ++j) {
            // The end points are exact: j = 0 gives 0 and j = 4095 gives 255.
            const double v = 255.0 * j / (kCurveSamples - 1);
            double values[10] = {v, v, v};
            OptimizerApply(&Model(), kColorRGB, values);
            // Floating-point tone curves work on 0..1, hence the division by 255.
            for (int k = 0; k < 3; ++k) samples[k][j] = float(values[k] / 255);
        }
        cmsToneCurve* curves[3];
        for (int k = 0; k < 3; ++k) curves[k] = cmsBuildTabulatedToneCurveFloat(nullptr, kCurveSamples, samples[k].data());
        link = cmsCreateLinearizationDeviceLink(cmsSigRgbData, curves);
        // The link holds its own copies of the curves, so these can go at once.
        cmsFreeToneCurveTriple(curves);
        // A device link already contains the whole conversion, so there is no output profile to
        // pass.
        transform = cmsCreateTransform(link, TYPE_RGB_8, nullptr, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    }
    ~LittleCms()
    {
        cmsDeleteTransform(transform);
        cmsCloseProfile(link);
    }
    cmsHPROFILE link = nullptr;
    cmsHTRANSFORM transform = nullptr;
};

void BM_OptimizerApply(benchmark::State& state)
{
    const std::vector<uint8_t>& in = Picture();
    std::vector<uint8_t> out(in.size());
    // Builds the model before the timer starts; otherwise the first call of Ours would be timed
    // with the statistics included.
    Model();
    side_by_side::SideTimer timer("ours");
    for (auto _ : state) {
        Ours(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    timer.Stop(state);
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["Mpx/s"] = benchmark::Counter(double(kPixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OptimizerApply)->Unit(benchmark::kMillisecond);

void BM_LittleCmsCurves(benchmark::State& state)
{
    const std::vector<uint8_t>& in = Picture();
    std::vector<uint8_t> out(in.size()), ours(in.size());
    // The constructor runs before the timer, so sampling the curves and creating the transform are
    // not part of the time.
    const LittleCms cms;
    side_by_side::SideTimer timer("lcms");
    for (auto _ : state) {
        cmsDoTransform(cms.transform, in.data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    timer.Stop(state);
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["Mpx/s"] = benchmark::Counter(double(kPixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    // How closely the sampled curves reproduce the direct correction.
    Ours(in, ours);
    int worst = 0;
    // Taken over single samples, not pixels, in 8-bit steps. It runs after the timer has stopped.
    for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(int(out[i]) - int(ours[i])));
    state.counters["max_diff"] = worst;
}
BENCHMARK(BM_LittleCmsCurves)->Unit(benchmark::kMillisecond);

// Initialised after the two BENCHMARK registrations above, so the ratio is registered last. The
// keys must match the names given to the two SideTimers.
const bool kCompared = [] {
    side_by_side::RegisterComparison("BM_Ratio_OptimizerApply_vs_LittleCmsCurves", "ours", "lcms", 0.5);
    return true;
}();

} // namespace
