// Every engine honours every intent of a chain that ends in a connection
// space: a profile alone, and a soft proof without a destination profile,
// which goes on from the proofing profile's device values to its connection
// space. LittleCMS applies absolute colorimetric and black-point compensation
// only where two profiles meet, so the engines over it ended such chains
// media-relative: default_cmyk.icc's paper came out as Lab 100/0/0 at
// absolute colorimetric, where LittleCMS's own calculator (transicc -t3) and
// the own engine give 88.73/-0.25/3.65, and 400 % ink with compensation as
// L 11.77 where the own engine gives 0. The reference is LittleCMS in doubles
// over the same list ending in its Lab or XYZ identity profile, as transicc
// converts to Lab.
#include "tests/icc/IccLcmsCompare.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Transforms/IccTrafo.h"

#include <gtest/gtest.h>

#if VANTARIS_HAVE_LCMS2
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kIntentsIcc = "/usr/share/color/icc/";

struct IntentsTrafoFreer {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};
using IntentsTrafo = std::unique_ptr<IccTrafo, IntentsTrafoFreer>;

struct IntentsEngine {
    IccEngineKind kind;
    const char* name;
    // Its usual agreement with LittleCMS in doubles (CIEDE2000): the plug-in
    // module converts in doubles itself, LittleCMS's 16-bit transform is
    // optimised into a table, and the own engine has its own tables (its
    // gate on these profiles, max 1.5).
    double tolerance;
    bool own;
};
const IntentsEngine kIntentsEngines[] = {{kIccEnginePrecalc, "own, precalculated", 1.5, true},
                                         {kIccEngineMatch, "own, stage by stage", 1.5, true},
                                         {kIccEngineSystem, "LittleCMS", 0.3, false},
                                         {kIccEnginePluginOptimised, "plug-in, optimised", 0.3, false},
                                         {kIccEnginePluginFull, "plug-in", 0.01, false}};
const char* const kIntentNames[] = {"perceptual", "relative", "saturation", "absolute", "relative with compensation"};

// A colour of the source space in the engine's 16-bit words and in
// LittleCMS's doubles.
struct IntentsColour {
    const char* name;
    std::vector<uint16_t> words;
};

// The chain's colours through the front end, decoded as Lab or XYZ doubles.
std::vector<std::vector<double>> ByEngine(IccEngineKind kind, const std::vector<std::string>& names,
                                          ColorDataType destOverride, uint16_t intent,
                                          const std::vector<IntentsColour>& colours, ColorDataType* reached)
{
    std::vector<FileSpec> specs(names.size());
    for (size_t i = 0; i < names.size(); ++i) PathSet(&specs[i], kIntentsIcc + names[i]);
    const std::vector<uint16_t> intents(names.size(), intent);
    IccTrafo* raw = nullptr;
    EXPECT_EQ(IccNewTrafo(kind, 0, destOverride, int16_t(specs.size()), specs.data(), intents.data(), 1,
                          kIccTrafo16Bit, nullptr, &raw),
              kStatusOk);
    const IntentsTrafo trafo(raw);
    std::vector<std::vector<double>> out;
    *reached = trafo != nullptr ? trafo->destSpace : 0;
    if (trafo == nullptr) return out;
    for (const IntentsColour& colour : colours) {
        uint16_t words[3] = {};
        EXPECT_EQ(IccApplyTrafo(trafo.get(), 1, colour.words.data(), words, 0, 0, nullptr), kStatusOk);
        if (trafo->destSpace == kColorLab)
            out.push_back({words[0] / 655.35, words[1] * 255.0 / 65535 - 128, words[2] * 255.0 / 65535 - 128});
        else
            out.push_back({words[0] / 32768.0, words[1] / 32768.0, words[2] / 32768.0});
    }
    return out;
}

cmsUInt32Number DoubleFormat(cmsColorSpaceSignature space)
{
    switch (space) {
    case cmsSigCmykData: return TYPE_CMYK_DBL;
    case cmsSigLabData: return TYPE_Lab_DBL;
    case cmsSigXYZData: return TYPE_XYZ_DBL;
    default: return TYPE_RGB_DBL;
    }
}

// LittleCMS over the list (middle profiles twice, as it links them; the
// last once more when the chain goes on to its connection space) and the
// identity profile of that space, in doubles without optimisation. Lab is
// clipped as the engine's words clip it.
std::vector<std::vector<double>> ByLcms(const std::vector<std::string>& names, bool goesOn, uint16_t intent,
                                        const std::vector<IntentsColour>& colours)
{
    std::vector<cmsHPROFILE> list;
    for (size_t i = 0; i < names.size(); ++i) {
        cmsHPROFILE profile = cmsOpenProfileFromFile((kIntentsIcc + names[i]).c_str(), "r");
        list.push_back(profile);
        if ((i > 0 && i + 1 < names.size()) || (goesOn && i + 1 == names.size())) list.push_back(profile);
    }
    const cmsColorSpaceSignature pcs = cmsGetPCS(list.back());
    // Of version 2, so that LittleCMS adds no black compensation of its own
    // next to it (it does so next to a version-4 profile at perceptual).
    list.push_back(pcs == cmsSigLabData ? cmsCreateLab2Profile(nullptr) : cmsCreateXYZProfile());
    cmsSetProfileVersion(list.back(), 2.1);
    const cmsColorSpaceSignature source = cmsGetColorSpace(list.front());
    const cmsUInt32Number flags =
        cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE | (intent == 4 ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    cmsHTRANSFORM transform = cmsCreateMultiprofileTransform(list.data(), cmsUInt32Number(list.size()),
                                                             DoubleFormat(source), DoubleFormat(pcs),
                                                             intent == 4 ? 1 : intent, flags);
    std::vector<std::vector<double>> out;
    for (const IntentsColour& colour : colours) {
        double in[4] = {};
        const double scale = source == cmsSigCmykData ? 100.0 : 1.0;
        for (size_t k = 0; k < colour.words.size(); ++k) in[k] = colour.words[k] / 65535.0 * scale;
        double result[3] = {};
        if (transform != nullptr) cmsDoTransform(transform, in, result, 1);
        if (pcs == cmsSigLabData) result[0] = std::clamp(result[0], 0.0, 100.0);
        if (pcs == cmsSigXYZData)
            for (double& v : result) v = std::clamp(v, 0.0, 65535.0 / 32768.0);
        out.push_back({result[0], result[1], result[2]});
    }
    if (transform != nullptr) cmsDeleteTransform(transform);
    for (size_t i = 0; i < list.size(); ++i)
        if (i == 0 || list[i] != list[i - 1]) cmsCloseProfile(list[i]);
    return out;
}

// The difference of two results: CIEDE2000 for Lab, the largest of the
// differences in XYZ x 100 for XYZ.
double IntentsDifference(ColorDataType space, const std::vector<double>& a, const std::vector<double>& b)
{
    if (space != kColorLab) {
        double worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, 100 * std::fabs(a[size_t(k)] - b[size_t(k)]));
        return worst;
    }
    const cmsCIELab x{a[0], a[1], a[2]}, y{b[0], b[1], b[2]};
    return cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
}

struct IntentsChain {
    std::vector<std::string> names;
    ColorDataType destOverride;  // the dialog's output: the connection space of the last profile
    bool goesOn;                 // a soft proof without a destination
    std::vector<IntentsColour> colours;
};

} // namespace

// default_cmyk.icc alone to Lab, sRGB.icc alone to XYZ, and sRGB.icc soft
// proofed on default_cmyk.icc without a destination, in every intent and
// engine, against LittleCMS. One difference is intended: LittleCMS takes the
// media white of a version-2 display profile to be D50, the own engine takes
// the profile's 'wtpt' (sRGB.icc's is D65) as the ICC says, so at absolute
// colorimetric the own engine's sRGB white is that white.
TEST(IccEngineIntents, EveryEngineHonoursEveryIntentIntoTheConnectionSpace)
{
    if (!std::ifstream(kIntentsIcc + "ghostscript/default_cmyk.icc")) GTEST_SKIP() << "libgs-common is not installed";
    cmsSetLogErrorHandler([](cmsContext, cmsUInt32Number, const char*) {});
    const std::vector<IntentsColour> inks = {{"paper", {0, 0, 0, 0}},
                                             {"400 %", {65535, 65535, 65535, 65535}},
                                             {"cyan 50 %", {32768, 0, 0, 0}},
                                             {"dark brown", {20000, 45000, 60000, 40000}}};
    const std::vector<IntentsColour> rgb = {{"white", {65535, 65535, 65535}},
                                            {"black", {0, 0, 0}},
                                            {"grey", {32768, 32768, 32768}},
                                            {"orange", {60000, 30000, 5000}}};
    const IntentsChain chains[] = {
        {{"ghostscript/default_cmyk.icc"}, kColorLab, false, inks},
        {{"sRGB.icc"}, kColorXYZ, false, rgb},
        {{"ghostscript/ps_cmyk.icc"}, kColorXYZ, false, inks},
        {{"sRGB.icc", "ghostscript/default_cmyk.icc"}, kColorLab, true, rgb},
    };
    for (const IntentsChain& chain : chains) {
        std::string names;
        for (const std::string& name : chain.names) names += (names.empty() ? "" : " > ") + name;
        const bool displayWhite = chain.names.front() == "sRGB.icc";
        for (uint16_t intent = 0; intent <= 4; ++intent) {
            const std::vector<std::vector<double>> theirs = ByLcms(chain.names, chain.goesOn, intent, chain.colours);
            for (const IntentsEngine& engine : kIntentsEngines) {
                SCOPED_TRACE(names + ", " + kIntentNames[intent] + ", " + engine.name);
                ColorDataType reached = 0;
                const std::vector<std::vector<double>> ours =
                    ByEngine(engine.kind, chain.names, chain.destOverride, intent, chain.colours, &reached);
                ASSERT_EQ(reached, chain.destOverride);
                ASSERT_EQ(ours.size(), theirs.size());
                for (size_t c = 0; c < ours.size(); ++c) {
                    const double d = IntentsDifference(reached, ours[c], theirs[c]);
                    std::printf("%-44s %-26s %-19s %-10s ours %7.3f %7.3f %7.3f LittleCMS %7.3f %7.3f %7.3f d %.3f\n",
                                names.c_str(), kIntentNames[intent], engine.name, chain.colours[c].name, ours[c][0],
                                ours[c][1], ours[c][2], theirs[c][0], theirs[c][1], theirs[c][2], d);
                    if (engine.own && intent == 3 && displayWhite) continue;
                    EXPECT_LE(d, engine.tolerance) << chain.colours[c].name;
                }
                if (engine.own && intent == 3 && chain.names.size() == 1 && displayWhite) {
                    // sRGB.icc's 'wtpt': X 0.95015, Y 1, Z 1.08826.
                    EXPECT_NEAR(ours[0][0], 0.95015, 0.001);
                    EXPECT_NEAR(ours[0][1], 1.0, 0.001);
                    EXPECT_NEAR(ours[0][2], 1.08826, 0.001);
                }
            }
        }
    }
}

// The figures of transicc (default_cmyk.icc to its Lab identity): paper at
// absolute colorimetric 88.73/-0.25/3.65, and 400 % with compensation at
// L 0, in every engine, as the ICC Profile Conversion and a saved transform
// use them.
TEST(IccEngineIntents, PaperAndBlackOfAPrinterProfileAlone)
{
    if (!std::ifstream(kIntentsIcc + "ghostscript/default_cmyk.icc")) GTEST_SKIP() << "libgs-common is not installed";
    const std::vector<IntentsColour> inks = {{"paper", {0, 0, 0, 0}}, {"400 %", {65535, 65535, 65535, 65535}}};
    for (const IntentsEngine& engine : kIntentsEngines) {
        SCOPED_TRACE(engine.name);
        ColorDataType reached = 0;
        const std::vector<std::vector<double>> absolute =
            ByEngine(engine.kind, {"ghostscript/default_cmyk.icc"}, kColorLab, 3, inks, &reached);
        ASSERT_EQ(absolute.size(), 2u);
        EXPECT_NEAR(absolute[0][0], 88.73, 0.01);
        EXPECT_NEAR(absolute[0][1], -0.25, 0.01);
        EXPECT_NEAR(absolute[0][2], 3.65, 0.01);
        const std::vector<std::vector<double>> compensated =
            ByEngine(engine.kind, {"ghostscript/default_cmyk.icc"}, kColorLab, 4, inks, &reached);
        ASSERT_EQ(compensated.size(), 2u);
        EXPECT_NEAR(compensated[0][0], 100.0, 0.01);
        EXPECT_NEAR(compensated[1][0], 0.0, 0.01);
        // Relative colorimetric keeps LittleCMS's black of the profile.
        const std::vector<std::vector<double>> relative =
            ByEngine(engine.kind, {"ghostscript/default_cmyk.icc"}, kColorLab, 1, inks, &reached);
        ASSERT_EQ(relative.size(), 2u);
        EXPECT_NEAR(relative[1][0], 11.77, 0.05);
    }
}

// default_cmyk.icc (version 2) soft proofed on ps_cmyk.icc (version 4)
// without a destination, perceptual, 400 %: the two engines read the mix of
// versions each its own way, and both ways are kept. The own engine takes
// the version-2 perceptual table as it is (L 14.0); LittleCMS compensates
// the black next to a version-4 profile (L 3.3), as the plug-in module over
// it does too.
TEST(IccEngineIntents, AVersion2SourceBesideAVersion4ProofKeepsBothReadings)
{
    if (!std::ifstream(kIntentsIcc + "ghostscript/ps_cmyk.icc")) GTEST_SKIP() << "libgs-common is not installed";
    const std::vector<IntentsColour> black = {{"400 %", {65535, 65535, 65535, 65535}}};
    for (const IntentsEngine& engine : kIntentsEngines) {
        SCOPED_TRACE(engine.name);
        ColorDataType reached = 0;
        // The output is the proofing profile's connection space, XYZ.
        const std::vector<std::vector<double>> proofed = ByEngine(
            engine.kind, {"ghostscript/default_cmyk.icc", "ghostscript/ps_cmyk.icc"}, kColorXYZ, 0, black, &reached);
        ASSERT_EQ(reached, kColorXYZ);
        ASSERT_EQ(proofed.size(), 1u);
        const cmsCIEXYZ xyz{proofed[0][0], proofed[0][1], proofed[0][2]};
        cmsCIELab lab;
        cmsXYZ2Lab(nullptr, &lab, &xyz);
        std::printf("default_cmyk.icc > ps_cmyk.icc, perceptual, 400 %%, %s: L %.2f\n", engine.name, lab.L);
        EXPECT_NEAR(lab.L, engine.own ? 14.0 : 3.3, 0.1);
    }
}
#endif
