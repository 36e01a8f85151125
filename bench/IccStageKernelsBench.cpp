// Cost per colour of the engine's stage kernels beside LittleCMS 2 running
// the same tag unoptimised: the CMYK-to-Lab 'mft2' table of a packaged
// printer profile (both directions), and an sRGB matrix/TRC stage.
#include <benchmark/benchmark.h>

#include "foundation/Files/FileSpec.h"
#include "icc/Profile/IccProfile.h"
#include "icc/Engine/IccStage.h"

#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Each iteration of a benchmark here runs this many colours, and SetItemsProcessed multiplies by
// the same constant, so the reported rates are per colour whatever its value.
constexpr int kColours = 4096;
const char* const kPrinterProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
const char* const kRgbProfile = "/usr/share/color/icc/sRGB.icc";

// A file that can't be opened gives an empty vector, not an error; the benchmarks notice it only
// when a profile, tag or transform can't be had from the bytes.
std::vector<uint8_t> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A profile opened by the engine and by LittleCMS from the same bytes.
struct BothProfiles {
    explicit BothProfiles(const char* path) : bytes(ReadFile(path))
    {
        MemFileInitMemory(bytes.data(), uint32_t(bytes.size()), &spec);
        if (IccOpenProfile(&ours, &spec) != kStatusOk) ours = nullptr;
        theirs = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    }
    ~BothProfiles()
    {
        IccFreeProfile(ours);
        if (theirs != nullptr) cmsCloseProfile(theirs);
    }
    // The bytes and the spec stand beside the two handles because both profiles are opened on
    // them; members go only after the destructor's body has closed both profiles.
    std::vector<uint8_t> bytes;
    FileSpec spec;
    IccProfile* ours = nullptr;
    cmsHPROFILE theirs = nullptr;
};

// Lays out one colour every kIccStageChannels words, the stride the loops below step by; words
// past the given channel count stay 0. The count must not exceed that stride.
std::vector<uint16_t> Colours(int channels)
{
    std::vector<uint16_t> words(size_t(kColours) * kIccStageChannels);
    // The multiplier differs per channel, so the channels don't move together: colour 1 has 7919
    // in channel 0 and 112648 & 0xFFFF = 47112 in channel 1. The largest product for four
    // channels, 4095 * 322106 = 1319024070, still fits an int; a sixth channel would not.
    for (int i = 0; i < kColours; ++i)
        for (int c = 0; c < channels; ++c) words[size_t(i) * kIccStageChannels + c] = uint16_t((i * (7919 + 104729 * c)) & 0xFFFF);
    return words;
}

void OursLut(benchmark::State& state, uint32_t direction)
{
    BothProfiles profile(kPrinterProfile);
    IccMatchStage stage{};
    stage.profile = profile.ours;
    stage.kind = kIccStageLut;
    stage.direction = direction;
    // The null test comes first so that the initialiser isn't given a profile that failed to open.
    // The stage has to be initialised before its input count is read below.
    if (profile.ours == nullptr || IccInitLutStage(&stage.data.lut, profile.ours, direction, 1) != kStatusOk) {
        state.SkipWithError("profile not readable");
        return;
    }
    // The table itself says how many channels to fill, so the same function serves four-channel
    // CMYK and three-channel Lab input.
    const std::vector<uint16_t> in = Colours(stage.data.lut.inputs);
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        for (int i = 0; i < kColours; ++i)
            IccEvalLutStage(&stage, &in[size_t(i) * kIccStageChannels], &out[size_t(i) * kIccStageChannels], kIccPartsAll, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kColours);
    // Frees the stage's tables while the profile they were made from is still open; the profile
    // closes at the end of the scope.
    IccFreeStageData(&stage);
}

void TheirsLut(benchmark::State& state, cmsTagSignature tag)
{
    BothProfiles profile(kPrinterProfile);
    // LittleCMS keeps ownership of a tag it has read, so the pipeline is not freed here and may be
    // used only while the profile is open.
    const auto* pipeline = static_cast<const cmsPipeline*>(cmsReadTag(profile.theirs, tag));
    if (pipeline == nullptr) {
        state.SkipWithError("profile not readable");
        return;
    }
    const std::vector<uint16_t> in = Colours(int(cmsPipelineInputChannels(pipeline)));
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        // Evaluates one colour per call at the same stride as OursLut, so both sides walk memory
        // alike and pay for a call per colour.
        for (int i = 0; i < kColours; ++i)
            cmsPipelineEval16(&in[size_t(i) * kIccStageChannels], &out[size_t(i) * kIccStageChannels], pipeline);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}

// Direction 0 is set against the AToB1 tag and direction 1 against BToA1; a pair compares like
// with like only while these agree.
void LutCmykToLab(benchmark::State& state) { OursLut(state, 0); }
void LcmsLutCmykToLab(benchmark::State& state) { TheirsLut(state, cmsSigAToB1Tag); }
void LutLabToCmyk(benchmark::State& state) { OursLut(state, 1); }
void LcmsLutLabToCmyk(benchmark::State& state) { TheirsLut(state, cmsSigBToA1Tag); }
BENCHMARK(LutCmykToLab);
BENCHMARK(LcmsLutCmykToLab);
BENCHMARK(LutLabToCmyk);
BENCHMARK(LcmsLutLabToCmyk);

void MatrixTrcRgbToXyz(benchmark::State& state)
{
    BothProfiles profile(kRgbProfile);
    IccMatrixTrcData data;
    if (profile.ours == nullptr || IccInitMatrixTrcStage(&data, profile.ours, 0, 1) != kStatusOk) {
        state.SkipWithError("profile not readable");
        return;
    }
    const std::vector<uint16_t> in = Colours(3);
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        for (int i = 0; i < kColours; ++i)
            IccEvalMatrixTrcForward(&data, &in[size_t(i) * kIccStageChannels], &out[size_t(i) * kIccStageChannels],
                                    kIccPartsAll, true);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kColours);
    // The matrix/TRC data stands alone here, without an IccMatchStage around it, so its curve sets
    // are freed one by one and not through IccFreeStageData.
    for (IccCurveSet& set : data.trc) IccFreeCurveSet(&set);
}
BENCHMARK(MatrixTrcRgbToXyz);

void LcmsMatrixTrcRgbToXyz(benchmark::State& state)
{
    BothProfiles profile(kRgbProfile);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // Without these flags LittleCMS could merge the curves and matrix into a faster form, or
    // answer a repeated colour from its cache, and the stages themselves would not be timed.
    cmsHTRANSFORM transform = cmsCreateTransform(profile.theirs, TYPE_RGB_16, xyz, TYPE_XYZ_16,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    cmsCloseProfile(xyz);
    if (transform == nullptr) {
        state.SkipWithError("profile not readable");
        return;
    }
    const std::vector<uint16_t> in = Colours(3);
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        // One pixel per call matches the kernel's loop above; TYPE_RGB_16 reads three words, so
        // the rest of each colour's stride is ignored.
        for (int i = 0; i < kColours; ++i)
            cmsDoTransform(transform, &in[size_t(i) * kIccStageChannels], &out[size_t(i) * kIccStageChannels], 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kColours);
    cmsDeleteTransform(transform);
}
BENCHMARK(LcmsMatrixTrcRgbToXyz);

} // namespace
