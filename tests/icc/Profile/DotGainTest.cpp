// Dot-gain curves: swept through printer profiles against the same sweep
// through LittleCMS 2, and read from synthetic measured wedges whose dot
// areas are known.
#include <gtest/gtest.h>

#include "icc/Profile/DotGain.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "support/TempFolder.h"
#include "tests/icc/IccTestBytes.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> CmykProfiles()
{
    std::vector<std::string> paths;
    for (const char* path : {"/usr/share/color/icc/ghostscript/default_cmyk.icc",
                             "/usr/share/color/icc/ghostscript/ps_cmyk.icc"})
        if (std::filesystem::exists(path)) paths.push_back(path);
#ifdef VANTARIS_FOGRA39_PROFILE
    if (std::filesystem::exists(VANTARIS_FOGRA39_PROFILE)) paths.push_back(VANTARIS_FOGRA39_PROFILE);
#endif
    return paths;
}

// The dot gain of method 2 for one channel through LittleCMS: device -> XYZ
// at absolute colorimetric intent, normalised linearly.
std::vector<double> LcmsDotGain(const std::string& path, int channel)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_CMYK_DBL, xyz, TYPE_XYZ_DBL,
                                                 INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    auto xyzOf = [&](double tone) {
        double cmyk[4] = {0, 0, 0, 0};
        cmyk[channel] = tone;
        cmsCIEXYZ out{};
        cmsDoTransform(transform, cmyk, &out, 1);
        return out;
    };
    const cmsCIEXYZ solid = xyzOf(100);
    const double m = std::max({solid.X, solid.Y, solid.Z});
    std::vector<double> values;
    for (int k = 0; k < 100; ++k) {
        const cmsCIEXYZ c = xyzOf(k * 100.0 / 99);
        values.push_back((m - solid.Y) * c.Y + (m - solid.X) * c.X + (m - solid.Z) * c.Z);
    }
    std::vector<double> gain;
    for (int k = 0; k < 100; ++k)
        gain.push_back((values[0] - values[k]) * 100 / (values[0] - values[99]) - 100.0 * k / 99);
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyz);
    cmsCloseProfile(profile);
    return gain;
}

TEST(DotGain, ProfileSweepAgreesWithLittleCmsAndStartsAndEndsAtZero)
{
    const std::vector<std::string> profiles = CmykProfiles();
    if (profiles.empty()) GTEST_SKIP() << "no CMYK profiles installed";
    for (const std::string& path : profiles) {
        FileSpec file;
        ASSERT_EQ(PathSet(&file, path), kStatusOk);
        GradationCurve curve{};
        std::vector<std::vector<double>> expected;
        bool flat = false;
        for (int c = 0; c < 4; ++c) {
            expected.push_back(LcmsDotGain(path, c));
            flat = flat || !std::isfinite(expected.back()[50]);
        }
        // A solid of XYZ 0 (a black that reflects nothing) leaves method 2
        // no weight: the channel is flat and cannot be normalised.
        const StatusCode status = CalcToneCurvesFromProfileFile(&file, kToneDotGain, &curve);
        if (flat) {
            EXPECT_EQ(status, kStatusIllegalArgument) << path;
            continue;
        }
        ASSERT_EQ(status, kStatusOk) << path;
        for (int c = 0; c < 4; ++c) {
            double sum = 0, worst = 0;
            for (int k = 0; k < 100; ++k) {
                const double d = std::fabs(curve.baseTable[c][k] - expected[size_t(c)][size_t(k)]);
                sum += d;
                worst = std::max(worst, d);
            }
            EXPECT_LE(sum / 100, 0.2) << path << " channel " << c;
            EXPECT_LE(worst, 1.0) << path << " channel " << c;
            EXPECT_NEAR(curve.Evaluate(0, c), 0, 1e-9) << path;
            EXPECT_NEAR(curve.Evaluate(100, c), 0, 1e-9) << path;
            EXPECT_GT(curve.Evaluate(50, c), 0) << path << " channel " << c;
        }
        // The density methods normalise to zero at both ends as well.
        ASSERT_EQ(CalcToneCurvesFromProfileFile(&file, kToneDensityDotGain, &curve), kStatusOk) << path;
        EXPECT_NEAR(curve.baseTable[1][0], 0, 1e-9);
        EXPECT_NEAR(curve.baseTable[1][99], 0, 1e-9);
    }
}

// A CMYK printer profile with an XYZ connection space whose device-to-XYZ
// table has two points per input: every single-ink ramp is linear in XYZ,
// so it prints exactly its nominal dot area and has no gain anywhere.
std::string LinearRampProfile(const TempFolder& folder)
{
    // Paper, and what each ink takes away from it (uneven in X, Y, Z so that
    // the weighted distance of the dot-gain method is not flat).
    const double paper[3] = {88, 91, 75};
    const double ink[4][3] = {{55, 40, 10}, {30, 55, 35}, {5, 8, 60}, {80, 84, 68}};
    std::vector<uint16_t> clut(16 * 3);
    for (int node = 0; node < 16; ++node)
        for (int q = 0; q < 3; ++q) {
            double v = paper[q];
            for (int c = 0; c < 4; ++c)
                if ((node >> (3 - c)) & 1) v -= ink[c][q];
            clut[size_t(node) * 3 + size_t(q)] = uint16_t(std::lround(std::max(v, 1.0) / 199.997 * 65535));
        }
    return SaveTwoPointPrinterProfile(folder.File("dotgain_linear_ramps.icc"),
                                      IccSig("CMYK"), IccSig("XYZ "), paper, "linear ramps", clut,
                                      std::vector<uint16_t>(8 * 4, 0));
}

TEST(DotGainNominalTone, RampsWithoutGainGiveZeroAtEveryEntry)
{
    // Entry k stands for k x 100 / 99 %, not that value cut to a whole
    // percent: a ramp that prints its nominal area has zero gain throughout,
    // here and in the same sweep through LittleCMS.
    TempFolder folder;
    const std::string path = LinearRampProfile(folder);
    ASSERT_FALSE(path.empty());
    FileSpec file;
    ASSERT_EQ(PathSet(&file, path), kStatusOk);
    for (int32_t method : {kToneDotGain, kToneXYZDotGain}) {
        GradationCurve curve{};
        ASSERT_EQ(CalcToneCurvesFromProfileFile(&file, method, &curve), kStatusOk) << method;
        double fromZero = 0, fromLcms = 0;
        for (int c = 0; c < 4; ++c) {
            const std::vector<double> lcms = LcmsDotGain(path, c);
            for (int k = 0; k < 100; ++k) {
                fromZero = std::max(fromZero, std::fabs(curve.baseTable[c][k]));
                if (method == kToneDotGain)
                    fromLcms = std::max(fromLcms, std::fabs(curve.baseTable[c][k] - lcms[size_t(k)]));
            }
        }
        std::printf("dot gain of linear ramps, method %d: largest |gain| %.4f, largest distance from LittleCMS %.4f\n",
                    int(method), fromZero, fromLcms);
        EXPECT_LE(fromZero, 0.1) << method;
        EXPECT_LE(fromLcms, 0.1) << method;
    }
}

TEST(DotGain, MethodsAndSpacesThatCannotBeSwept)
{
    GradationCurve curve{};
    FileSpec file;
    const char* srgb = "/usr/share/color/icc/colord/sRGB.icc";
    const std::vector<std::string> cmyk = CmykProfiles();
    struct Case {
        std::string path;
        int32_t method;
        StatusCode status;
    };
    std::vector<Case> cases;
    if (std::filesystem::exists(srgb)) {
        cases.push_back({srgb, kToneDensityDotGain, kStatusIllegalColorType});
        cases.push_back({srgb, kToneDotGain, kStatusOk});
    }
    if (!cmyk.empty()) {
        cases.push_back({cmyk[0], 0, kStatusIllegalArgument});
        cases.push_back({cmyk[0], 5, kStatusIllegalArgument});
        cases.push_back({cmyk[0], kToneXYZDotGain, kStatusOk});
    }
    cases.push_back({"/nonexistent/profile.icc", kToneDotGain, StatusCode(-1)});
    for (const Case& c : cases) {
        ASSERT_EQ(PathSet(&file, c.path), kStatusOk);
        const StatusCode status = CalcToneCurvesFromProfileFile(&file, c.method, &curve);
        if (c.status == StatusCode(-1)) EXPECT_NE(status, kStatusOk);
        else EXPECT_EQ(status, c.status) << c.path << " " << c.method;
    }
}

// A CMYK device set with one wedge per channel at the given tone values, and
// a measured set of flat spectra whose dot area is tone + gain(tone) on a
// paper of reflectance 0.9 with a solid of 0.05.
struct Wedges {
    ColorDataSet* device = nullptr;
    ColorDataSet* measured = nullptr;
    ~Wedges()
    {
        DataSetFree(device);
        DataSetFree(measured);
    }
};

double Gain(double tone) { return 15 * std::sin(tone / 100 * M_PI); }

void MakeWedges(Wedges* w, const std::vector<double>& tones, const std::vector<double>& areas)
{
    const int32_t n = int32_t(tones.size()) * 4;
    w->device = DataSetCreate(kColorCMYK, n, 0);
    w->measured = DataSetCreate(kColorSpkt, n, 0);
    ASSERT_NE(w->device, nullptr);
    ASSERT_NE(w->measured, nullptr);
    for (int32_t c = 0; c < 4; ++c)
        for (size_t s = 0; s < tones.size(); ++s) {
            const int32_t i = c * int32_t(tones.size()) + int32_t(s);
            double values[10] = {};
            values[c] = tones[s];
            ASSERT_EQ(DataSetSetColor(w->device, i, values), kStatusOk);
            std::vector<double> spectrum(36, 0.9 - areas[s] / 100 * (0.9 - 0.05));
            ASSERT_EQ(DataSetSetValues(w->measured, i, spectrum.data()), kStatusOk);
        }
}

TEST(DotGain, WedgesGiveTheMurrayDaviesDotArea)
{
    std::vector<double> tones, areas;
    for (int t = 0; t <= 100; t += 5) {
        tones.push_back(t);
        areas.push_back(t + Gain(t));
    }
    Wedges w;
    MakeWedges(&w, tones, areas);
    GradationCurve curve{};
    ASSERT_EQ(CalcDotGainFromWedges(w.measured, w.device, &curve), kStatusOk);
    for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(curve.pointCount[c], 11);
        for (int j = 0; j <= 10; ++j) {
            EXPECT_EQ(curve.controlX[c][j], 10.0 * j);
            EXPECT_NEAR(curve.controlY[c][j], 10.0 * j + Gain(10.0 * j), 1e-3) << c << " " << j;
        }
    }
}

TEST(DotGain, CloseStepsMergeAndShortWedgesFail)
{
    // 10.05 is within 0.1 of 10: the first of the two stays, so the odd
    // density at 10.05 does not show.
    std::vector<double> tones = {0, 10, 10.05, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    std::vector<double> areas;
    for (double t : tones) areas.push_back(t == 10.05 ? 80 : t);
    Wedges merged;
    MakeWedges(&merged, tones, areas);
    GradationCurve curve{};
    ASSERT_EQ(CalcDotGainFromWedges(merged.measured, merged.device, &curve), kStatusOk);
    EXPECT_NEAR(curve.controlY[0][1], 10, 1e-3);

    struct Case {
        std::vector<double> tones, areas;
    };
    const Case cases[] = {
        {{0, 100}, {0, 100}},              // paper and solid only
        {{0, 0.05, 100}, {0, 1, 100}},     // three steps, two of them one
        {{0, 50, 100}, {0, 0, 0}},         // no density at all
    };
    for (const Case& c : cases) {
        Wedges w;
        MakeWedges(&w, c.tones, c.areas);
        EXPECT_EQ(CalcDotGainFromWedges(w.measured, w.device, &curve), kStatusIllegalArgument) << c.tones.size();
    }
}

TEST(DotGain, WedgeCollectsSingleChannelStepsSortedWithTiesInPatchOrder)
{
    ColorDataSet* device = DataSetCreate(kColorCMYK, 7, 0);
    const double rows[7][4] = {{50, 0, 0, 0}, {0, 0, 0, 0}, {50, 1e-7, 0, 0}, {20, 0, 0, 1},
                               {100, 0, 0, 0}, {20, 0, 0, 0}, {0, 30, 0, 0}};
    for (int i = 0; i < 7; ++i) {
        double values[10] = {};
        std::copy(rows[i], rows[i] + 4, values);
        DataSetSetColor(device, i, values);
    }
    int32_t indices[7] = {};
    int32_t count = 0;
    ASSERT_EQ(CollectWedge(device, 0, indices, &count), kStatusOk);
    EXPECT_EQ(std::vector<int32_t>(indices, indices + count), (std::vector<int32_t>{1, 5, 0, 2, 4}));
    ASSERT_EQ(CollectWedge(device, 1, indices, &count), kStatusOk);
    EXPECT_EQ(std::vector<int32_t>(indices, indices + count), (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(CollectWedge(device, 4, indices, &count), kStatusIllegalArgument);
    DataSetFree(device);
}

// A CMYK printer whose inks darken X, Y and Z linearly with the tone, except
// that black holds its Z back (1 - 0.8 k^3 against 1 - 0.8 k): through Y the
// black has no dot gain, through Z a large negative one.
int SampleSyntheticPrinter(const cmsUInt16Number in[], cmsUInt16Number out[], void*)
{
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double inks = (1 - 0.5 * c) * (1 - 0.4 * m) * (1 - 0.3 * y);
    const cmsCIEXYZ xyz{cmsD50_XYZ()->X * inks * (1 - 0.8 * k), inks * (1 - 0.8 * k),
                        cmsD50_XYZ()->Z * inks * (1 - 0.8 * k * k * k)};
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    cmsFloat2LabEncoded(out, &lab);
    return 1;
}

std::string WriteSyntheticPrinter(const std::string& path)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigCmykData);
    cmsSetPCS(h, cmsSigLabData);
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, SampleSyntheticPrinter, nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, clut);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(h, cmsSigAToB0Tag, lut);
    cmsWriteTag(h, cmsSigAToB1Tag, lut);
    cmsPipelineFree(lut);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Synthetic printer");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
    cmsWriteTag(h, cmsSigCopyrightTag, text);
    cmsMLUfree(text);
    const bool saved = cmsSaveProfileToFile(h, path.c_str());
    cmsCloseProfile(h);
    return saved ? path : std::string();
}

// One component of a channel's ramp through LittleCMS, normalised linearly
// from paper to solid (no nominal value taken off).
std::vector<double> LcmsRamp(const std::string& path, int channel, int component)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_CMYK_DBL, xyz, TYPE_XYZ_DBL,
                                                 INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    std::vector<double> values;
    for (int k = 0; k < 100; ++k) {
        double cmyk[4] = {0, 0, 0, 0};
        cmyk[channel] = k * 100.0 / 99;
        cmsCIEXYZ out{};
        cmsDoTransform(transform, cmyk, &out, 1);
        values.push_back(component == 0 ? out.X : component == 1 ? out.Y : out.Z);
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyz);
    cmsCloseProfile(profile);
    std::vector<double> ramp;
    for (double v : values) ramp.push_back((values[0] - v) * 100 / (values[0] - values[99]));
    return ramp;
}

TEST(DotGainChannels, TheXYZMethodReadsEachChannelThroughItsOwnComponent)
{
    TempFolder folder;
    const std::string path = WriteSyntheticPrinter(folder.File("printer.icc"));
    ASSERT_FALSE(path.empty());
    FileSpec file;
    ASSERT_EQ(PathSet(&file, path), kStatusOk);
    GradationCurve curve{};
    ASSERT_EQ(CalcToneCurvesFromProfileFile(&file, kToneXYZDotGain, &curve), kStatusOk);
    // C through X, M through Y, Y through Z, K through Y. The nominal tone
    // is the same for every channel, so differences between channels
    // compare without it.
    const int component[4] = {0, 1, 2, 1};
    std::vector<std::vector<double>> ramps;
    for (int c = 0; c < 4; ++c) ramps.push_back(LcmsRamp(path, c, component[c]));
    const std::vector<double> kThroughZ = LcmsRamp(path, 3, 2);
    double largestZ = 0;
    for (int c = 1; c < 4; ++c) {
        for (int k = 0; k < 100; ++k) {
            const double ours = curve.baseTable[c][k] - curve.baseTable[0][k];
            const double theirs = ramps[size_t(c)][size_t(k)] - ramps[0][size_t(k)];
            ASSERT_NEAR(ours, theirs, 0.05) << "channel " << c << " step " << k;
            if (c == 3) largestZ = std::max(largestZ, std::fabs(kThroughZ[size_t(k)] - ramps[3][size_t(k)]));
        }
    }
    // Read through Z the black would be tens of percent off.
    EXPECT_GT(largestZ, 20);
}

} // namespace
