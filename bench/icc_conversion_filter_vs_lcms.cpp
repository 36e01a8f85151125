// The ICC profile conversion filter's two paths beside LittleCMS 2 on the
// same pixels and colours. Pictures: a 4-megapixel 8-bit RGB picture from
// sRGB.icc to default_cmyk.icc in one pass (ImageBufferTransformNew through
// the transform the filter builds from its settings) beside cmsDoTransform
// of the same bytes; the rate is pixels per second. Patches: 30000 CMYK
// colours (FOGRA39L's, repeated) through default_cmyk.icc to Lab, one colour
// at a time as the filter converts a data set (16-bit encoding, one pixel,
// decoding) beside cmsDoTransform of one colour at a time in doubles; the
// rate is patches per second. Both paths run with the settings' quality 0
// and 1 (the dialog's default). Ours shares a large picture out among the
// cores the run may use, so the picture's ratio lines compare wall times, or
// processor times when taskset gives the run one core (one against one).
#include <benchmark/benchmark.h>

#include "bench/SideBySide.h"

#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "icc/Transforms/IccTrafo.h"
#include "imageio/ImageBufferTransform.h"

#include <lcms2.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr int32_t kWidth = 2048, kHeight = 2048;
constexpr int kPatches = 30000;

struct BufferFree {
    void operator()(ImageBuffer* buffer) const { ImageBufferFree(buffer); }
};
using BufferPtr = std::unique_ptr<ImageBuffer, BufferFree>;

// The patterned picture repeats 768 colours; noise has a fresh
// colour at nearly every pixel, so no colour memo can help it.
ImageBuffer* Picture(bool noise = false)
{
    auto make = [](bool random) {
        ImageBuffer* buffer = nullptr;
        if (ImageBufferAllocate(&buffer, kHeight, kWidth, 0, kColorRGB, 8) != kStatusOk) return BufferPtr();
        auto* bytes = static_cast<uint8_t*>(ImageBufferLock(buffer));
        uint64_t state = 88172645463325252ull;
        for (uint64_t i = 0; i < ImageBufferByteSize(buffer); ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            bytes[i] = random ? static_cast<uint8_t>(state >> 32) : static_cast<uint8_t>((i * 2654435761u) >> 13);
        }
        ImageBufferUnlock(buffer);
        return BufferPtr(buffer);
    };
    static BufferPtr picture = make(false);
    static BufferPtr noisy = make(true);
    return noise ? noisy.get() : picture.get();
}

const std::vector<std::array<double, 4>>& Patches()
{
    static const std::vector<std::array<double, 4>> patches = [] {
        std::vector<std::array<double, 4>> fogra;
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, kFogra39);
        if (it8 != nullptr) {
            const int rows = int(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
            const char* names[4] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
            for (int row = 0; row < rows; ++row) {
                std::array<double, 4> v{};
                for (int c = 0; c < 4; ++c)
                    v[size_t(c)] = cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, names[c]));
                fogra.push_back(v);
            }
            cmsIT8Free(it8);
        }
        std::vector<std::array<double, 4>> values;
        for (int i = 0; i < kPatches && !fogra.empty(); ++i) values.push_back(fogra[size_t(i) % fogra.size()]);
        return values;
    }();
    return patches;
}

// The transform as the filter builds it: the own engine with the quality
// (1, the default, runs the stage chain; 0 the precalculated table), intent
// 0, the data format of the source.
IccTrafo* FilterTrafo(const char* source, const char* destination, int32_t dataFormat, int32_t quality = 1)
{
    IccConversionSettings settings{};
    IccInitConversionSettings(&settings, 0, 0);
    PathSet(&settings.profiles[0], source);
    settings.valid[0] = 1;
    if (destination != nullptr) {
        PathSet(&settings.profiles[2], destination);
        settings.valid[2] = 1;
    }
    settings.dataFormat = dataFormat;
    settings.quality = quality;
    IccTrafo* trafo = nullptr;
    return IccNewTrafoFromSettings(&settings, &trafo) == kStatusOk ? trafo : nullptr;
}

void OursPicture(benchmark::State& state)
{
    IccTrafo* trafo = FilterTrafo(kSrgb, kCmyk, kIccTrafo8Bit, int32_t(state.range(0)));
    const bool noise = state.range(1) != 0;
    ImageBuffer* picture = Picture(noise);
    if (trafo == nullptr || picture == nullptr) {
        state.SkipWithError("profiles not installed");
        return;
    }
    side_by_side::SideTimer timer(std::string(state.range(0) == 0 ? "ours_q0" : "ours_q1") + (noise ? "_noise" : ""),
                                 side_by_side::ClockForThisRun());
    for (auto _ : state) {
        ImageBuffer* out = nullptr;
        if (ImageBufferTransformNew(picture, &out, nullptr, trafo, nullptr, 0) != kStatusOk)
            state.SkipWithError("conversion failed");
        ImageBufferFree(out);
    }
    timer.Stop(state);
    state.counters["Mpx/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    IccFreeTrafo(trafo);
}

void LcmsPicture(benchmark::State& state)
{
    cmsHPROFILE rgb = cmsOpenProfileFromFile(kSrgb, "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kCmyk, "r");
    const bool noise = state.range(0) != 0;
    ImageBuffer* picture = Picture(noise);
    cmsHTRANSFORM lcms =
        rgb && cmyk ? cmsCreateTransform(rgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0) : nullptr;
    if (lcms == nullptr || picture == nullptr) {
        state.SkipWithError("profiles not installed");
    } else {
        const auto* in = static_cast<const uint8_t*>(ImageBufferLock(picture));
        std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
        side_by_side::SideTimer timer(noise ? "lcms_noise" : "lcms", side_by_side::ClockForThisRun());
        for (auto _ : state) {
            cmsDoTransform(lcms, in, out.data(), cmsUInt32Number(kWidth) * kHeight);
            benchmark::DoNotOptimize(out.data());
        }
        timer.Stop(state);
        ImageBufferUnlock(picture);
        state.counters["Mpx/s"] =
            benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    }
    if (lcms != nullptr) cmsDeleteTransform(lcms);
    if (rgb != nullptr) cmsCloseProfile(rgb);
    if (cmyk != nullptr) cmsCloseProfile(cmyk);
}

void OursPatches(benchmark::State& state)
{
    IccTrafo* trafo = FilterTrafo(kCmyk, nullptr, kIccTrafo16Bit, int32_t(state.range(0)));
    const auto& patches = Patches();
    if (trafo == nullptr || patches.empty()) {
        state.SkipWithError("profiles or FOGRA39L not installed");
        return;
    }
    for (auto _ : state) {
        for (const auto& patch : patches) {
            double values[kColorValueChannels] = {patch[0], patch[1], patch[2], patch[3]};
            uint16_t in[kColorValueChannels] = {}, out[kColorValueChannels] = {};
            ColorEncode16Scaled(kColorCMYK, values, in);
            IccApplyTrafo(trafo, 1, in, out, 0, 0, nullptr);
            ColorDecode16Scaled(kColorLab, out, values);
            benchmark::DoNotOptimize(values[0]);
        }
    }
    state.counters["patches/s"] = benchmark::Counter(double(patches.size()), benchmark::Counter::kIsIterationInvariantRate);
    IccFreeTrafo(trafo);
}

void LcmsPatches(benchmark::State& state)
{
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kCmyk, "r");
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    const auto& patches = Patches();
    cmsHTRANSFORM lcms = cmyk ? cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0)
                              : nullptr;
    if (lcms == nullptr || patches.empty()) {
        state.SkipWithError("profiles or FOGRA39L not installed");
    } else {
        for (auto _ : state) {
            for (const auto& patch : patches) {
                cmsCIELab out;
                cmsDoTransform(lcms, patch.data(), &out, 1);
                benchmark::DoNotOptimize(out.L);
            }
        }
        state.counters["patches/s"] =
            benchmark::Counter(double(patches.size()), benchmark::Counter::kIsIterationInvariantRate);
    }
    if (lcms != nullptr) cmsDeleteTransform(lcms);
    if (cmyk != nullptr) cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
}

} // namespace

// Argument: the settings' quality.
// Pictures: the settings' quality, and 1 for the noise picture.
BENCHMARK(OursPicture)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(LcmsPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
const bool kPictureRatios =
    (side_by_side::RegisterComparison("PictureRatio_quality0", "ours_q0", "lcms"),
     side_by_side::RegisterComparison("PictureRatio_quality1", "ours_q1", "lcms", 1.0),
     side_by_side::RegisterComparison("PictureRatio_quality0_noise", "ours_q0_noise", "lcms_noise"),
     side_by_side::RegisterComparison("PictureRatio_quality1_noise", "ours_q1_noise", "lcms_noise", 1.0), true);
BENCHMARK(OursPatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LcmsPatches)->Unit(benchmark::kMillisecond);
