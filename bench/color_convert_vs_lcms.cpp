// Throughput of ColorConvert against LittleCMS 2's double-precision
// transforms on the same colours: RGB to Lab, Lab to XYZ and CMYK to Lab.
// Items per second are colours per second. LittleCMS converts whole buffers;
// ColorConvert is called once per colour, as the data sets and images do.
// After each pair a ratio line gives both times and LittleCMS's over ours.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <random>
#include <vector>

#include "bench/SideBySide.h"
#include "colorimetry/Spaces/ColorConvert.h"

namespace {

constexpr int kColours = 4096;

// kColours colours of `channels` channels, uniform on 0..scale.
std::vector<double> RandomColours(int channels, double low, double high, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(low, high);
    std::vector<double> colours(static_cast<size_t>(kColours) * channels);
    for (double& v : colours) v = value(engine);
    return colours;
}

void RunColorConvert(benchmark::State& state, const char* key, ColorDataType from, ColorDataType to, int channels,
                     const std::vector<double>& colours)
{
    ColorValue value{};
    double out[kColorValueChannels];
    side_by_side::SideTimer timer(key);
    for (auto _ : state) {
        for (int i = 0; i < kColours; ++i) {
            for (int c = 0; c < channels; ++c) value.values[c] = colours[static_cast<size_t>(i) * channels + c];
            ColorConvert(from, value, to, out);
            benchmark::DoNotOptimize(out);
        }
    }
    timer.Stop(state);
    state.SetItemsProcessed(state.iterations() * kColours);
}

void RunLcms(benchmark::State& state, const char* key, cmsHTRANSFORM transform, const std::vector<double>& colours,
             int outChannels)
{
    std::vector<double> out(static_cast<size_t>(kColours) * outChannels);
    side_by_side::SideTimer timer(key);
    for (auto _ : state) {
        cmsDoTransform(transform, colours.data(), out.data(), kColours);
        benchmark::DoNotOptimize(out.data());
    }
    timer.Stop(state);
    state.SetItemsProcessed(state.iterations() * kColours);
}

// A CMYK output profile whose table holds ColorConvert's own CMYK to Lab on a
// 17-point grid, so both sides compute the same colours.
int SampleCmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    ColorValue cmyk{};
    for (int i = 0; i < 4; ++i) cmyk.values[i] = in[i] * 100.0 / 65535.0;
    double lab[kColorValueChannels];
    ColorConvert(kColorCMYK, cmyk, kColorLab, lab);
    const cmsCIELab value = {lab[0], lab[1], lab[2]};
    cmsFloat2LabEncoded(out, &value);
    return 1;
}

cmsHPROFILE CreateCmykProfile()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, SampleCmykToLab, nullptr, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    return profile;
}

// The LittleCMS transforms, built once for the whole run.
struct LcmsTransforms {
    cmsHTRANSFORM rgbToLab;
    cmsHTRANSFORM labToXYZ;
    cmsHTRANSFORM cmykToLab;

    LcmsTransforms()
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHPROFILE xyz = cmsCreateXYZProfile();
        cmsHPROFILE cmyk = CreateCmykProfile();
        rgbToLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        labToXYZ = cmsCreateTransform(lab, TYPE_Lab_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmykToLab = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        for (cmsHPROFILE p : {srgb, lab, xyz, cmyk}) cmsCloseProfile(p);
    }
};

const LcmsTransforms& Transforms()
{
    static const LcmsTransforms transforms;
    return transforms;
}

// The same colours for both sides: RGB 0..255 for ColorConvert is RGB 0..1
// for LittleCMS; Lab and CMYK (percent) are the same numbers.
const std::vector<double> kRgb255 = RandomColours(3, 0.0, 255.0, 1);
const std::vector<double> kLab = [] {
    std::vector<double> lab = RandomColours(3, -100.0, 100.0, 2);
    for (size_t i = 0; i < lab.size(); i += 3) lab[i] = (lab[i] + 100.0) / 2.0;
    return lab;
}();
const std::vector<double> kCmyk = RandomColours(4, 0.0, 100.0, 3);

void ColorConvert_RGBToLab(benchmark::State& state)
{
    RunColorConvert(state, "ColorConvert_RGBToLab", kColorRGB, kColorLab, 3, kRgb255);
}
void Lcms_RGBToLab(benchmark::State& state)
{
    std::vector<double> rgb01(kRgb255);
    for (double& v : rgb01) v /= 255.0;
    RunLcms(state, "Lcms_RGBToLab", Transforms().rgbToLab, rgb01, 3);
}
void ColorConvert_LabToXYZ(benchmark::State& state)
{
    RunColorConvert(state, "ColorConvert_LabToXYZ", kColorLab, kColorXYZ, 3, kLab);
}
void Lcms_LabToXYZ(benchmark::State& state)
{
    RunLcms(state, "Lcms_LabToXYZ", Transforms().labToXYZ, kLab, 3);
}
void ColorConvert_CMYKToLab(benchmark::State& state)
{
    RunColorConvert(state, "ColorConvert_CMYKToLab", kColorCMYK, kColorLab, 4, kCmyk);
}
void Lcms_CMYKToLab(benchmark::State& state)
{
    RunLcms(state, "Lcms_CMYKToLab", Transforms().cmykToLab, kCmyk, 3);
}

BENCHMARK(ColorConvert_RGBToLab);
BENCHMARK(Lcms_RGBToLab);
const bool kRGBToLab = (side_by_side::RegisterComparison("Ratio_RGBToLab", "ColorConvert_RGBToLab", "Lcms_RGBToLab"), true);
BENCHMARK(ColorConvert_LabToXYZ);
BENCHMARK(Lcms_LabToXYZ);
const bool kLabToXYZ = (side_by_side::RegisterComparison("Ratio_LabToXYZ", "ColorConvert_LabToXYZ", "Lcms_LabToXYZ"), true);
BENCHMARK(ColorConvert_CMYKToLab);
BENCHMARK(Lcms_CMYKToLab);
const bool kCMYKToLab =
    (side_by_side::RegisterComparison("Ratio_CMYKToLab", "ColorConvert_CMYKToLab", "Lcms_CMYKToLab", 1.2), true);

}  // namespace
