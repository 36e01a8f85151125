// The link optimiser's preparation and inverse search on the installed
// profiles, checked against LittleCMS 2 where it is present.
#include "icc/LinkOpt/LinkOpt.h"

#include "foundation/Files/FileSpec.h"
#include "icc/Profile/IccStatus.h"

#include "../IccPackagedProfiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if VANTARIS_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace {

const std::string kOptIcc = "/usr/share/color/icc/";
const std::string kOptSrgb = kOptIcc + "sRGB.icc";
const std::string kOptDefaultCmyk = kOptIcc + "ghostscript/default_cmyk.icc";
const std::string kPsCmyk = kOptIcc + "ghostscript/ps_cmyk.icc";
const std::string kLab = kOptIcc + "ghostscript/lab.icc";
const std::string kOptAdobeRgb = kOptIcc + "colord/AdobeRGB1998.icc";

std::string OptFogra39()
{
#ifdef VANTARIS_FOGRA39_PROFILE
    return VANTARIS_FOGRA39_PROFILE;
#else
    return "";
#endif
}

bool OptExists(const std::string& path) { return !path.empty() && std::filesystem::exists(path); }

IccHeader HeaderOf(const std::string& path)
{
    IccHeader header{};
    FileSpec spec;
    PathSet(&spec, path);
    IccProfile* profile = nullptr;
    if (IccOpenProfile(&profile, &spec) == kStatusOk) {
        IccGetHeader(profile, &header);
        IccFreeProfile(profile);
    }
    return header;
}

struct OptReleaser {
    void operator()(LinkOptContext* context) const
    {
        LinkOptRelease(context);
        delete context;
    }
};
using OptContext = std::unique_ptr<LinkOptContext, OptReleaser>;

OptContext Fresh(int16_t intent, uint32_t optimise, double strength = 1.0)
{
    OptContext context(new LinkOptContext{});
    context->intent = intent;
    context->optimise = optimise;
    context->chromaGainStrength = strength;
    return context;
}

OptContext OptPrepared(const std::string& source, const std::string& destination, int16_t intent, uint32_t optimise)
{
    OptContext context = Fresh(intent, optimise);
    const StatusCode status = LinkOptPrepare(source.c_str(), destination.c_str(), context.get());
    EXPECT_EQ(status, kStatusOk) << source << " -> " << destination;
    return status == kStatusOk ? std::move(context) : OptContext();
}

// A copy of a profile with bytes replaced, in the test's temporary folder.
std::string PatchedCopy(const TempFolder& folder, const std::string& path, const std::string& name, size_t offset,
                        const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> data = ReadBytes(path);
    for (size_t i = 0; i < bytes.size() && offset + i < data.size(); ++i) data[offset + i] = bytes[i];
    const std::string out = folder.File(name);
    FILE* file = std::fopen(out.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
    return out;
}

TEST(LinkOptClassify, RealHeadersGiveTheirLinkTypes)
{
    ASSERT_TRUE(OptExists(kOptSrgb) && OptExists(kOptDefaultCmyk)) << "icc-profiles-free and libgs-common are needed";
    TempFolder folder;
    const std::string scanner = PatchedCopy(folder, kOptSrgb, "scanner.icc", 12, {'s', 'c', 'n', 'r'});
    struct Case {
        std::string source, destination;
        int16_t type;
        uint32_t optimiseAfter;
    } cases[] = {
        {kOptSrgb, kOptDefaultCmyk, 11, 0},
        {kOptDefaultCmyk, kPsCmyk, 1, 1},
        {kOptDefaultCmyk, kOptSrgb, 4, 1},
        {kOptSrgb, kOptIcc + "compatibleWithAdobeRGB1998.icc", 7, 1},
        {scanner, kOptDefaultCmyk, 11, 0},
        {kOptIcc + "Gray.icc", kOptSrgb, 14, 1},
        {kLab, kOptDefaultCmyk, 15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.destination);
        const IccHeader source = HeaderOf(c.source), destination = HeaderOf(c.destination);
        int16_t type = 0;
        uint32_t optimise = 1;
        EXPECT_EQ(LinkOptClassify(&source, &destination, &type, &optimise), kStatusOk);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(optimise, c.optimiseAfter);
    }
    // Six-colour pairs are never optimised.
    IccHeader six = HeaderOf(kOptDefaultCmyk);
    six.colorSpace = IccSig("6CLR");
    int16_t type = 0;
    uint32_t optimise = 1;
    LinkOptClassify(&six, &six, &type, &optimise);
    EXPECT_EQ(type, 10);
    EXPECT_EQ(optimise, 0u);
}

TEST(LinkOptPrepare, RefusesBeforeOpeningAndPassesOpenAndTagStatuses)
{
    // An intent outside 0-4 is refused before any file is looked at.
    OptContext context = Fresh(5, 1);
    EXPECT_EQ(LinkOptPrepare("/nonexistent/a.icc", "/nonexistent/b.icc", context.get()), kStatusRenderOptInvalid);
    context = Fresh(1, 1);
    EXPECT_EQ(LinkOptPrepare("/nonexistent/a.icc", kOptDefaultCmyk.c_str(), context.get()), kStatusProfileCannotOpen);
    // The Lab profile cannot be linked to a printer.
    context = Fresh(1, 1);
    EXPECT_EQ(LinkOptPrepare(kLab.c_str(), kOptDefaultCmyk.c_str(), context.get()), 3);
    // ps_cmyk.icc has no A2B1: the tag read's status.
    context = Fresh(1, 1);
    EXPECT_EQ(LinkOptPrepare(kOptDefaultCmyk.c_str(), kPsCmyk.c_str(), context.get()), kStatusProfileTagNotFound);
}

TEST(LinkOptPrepare, DisplaySideIsNeverReadAndChromaGainRises)
{
    // sRGB.icc has no table tags at all: reading them would fail.
    OptContext context = OptPrepared(kOptSrgb, kOptDefaultCmyk, 0, 1);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->linkType, 11);
    EXPECT_EQ(context->optimise, 0u);
    EXPECT_EQ(context->inputs, 3);
    EXPECT_EQ(context->outputs, 4);
    EXPECT_EQ(context->iterationLimit, 16);
    EXPECT_TRUE(context->sourceToLab && context->labToSource && context->destToLab && context->labToDest);
    // Not optimised: no reference lightnesses, no grey vector, no matrix.
    EXPECT_EQ(context->destBlackL, 0.0);
    EXPECT_EQ(context->grey[0], 0.0);
    EXPECT_EQ(context->defaultInverse[0][0], 0.0);
    // Gain 1 up to chroma 45, rising to 1 + base x strength at 85.
    EXPECT_EQ(context->chromaGain[44], 1.0);
    EXPECT_EQ(context->chromaGain[45], 1.0);
    EXPECT_DOUBLE_EQ(context->chromaGain[65], 1.2);
    EXPECT_DOUBLE_EQ(context->chromaGain[85], 1.4);
    EXPECT_DOUBLE_EQ(context->chromaGain[199], 1.4);
    // Saturation: base 0.4 x 1.3 and strength 1 whatever the block says.
    context = Fresh(2, 0, 5.0);
    ASSERT_EQ(LinkOptPrepare(kOptSrgb.c_str(), kOptDefaultCmyk.c_str(), context.get()), kStatusOk);
    EXPECT_DOUBLE_EQ(context->chromaGain[85], 1.52);
}

#if VANTARIS_HAVE_LCMS2
struct OptLcmsTransform {
    cmsHTRANSFORM handle = nullptr;
    OptLcmsTransform(const std::string& profile, bool toLab, cmsUInt32Number deviceFormat, cmsUInt32Number labFormat)
    {
        cmsHPROFILE device = cmsOpenProfileFromFile(profile.c_str(), "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        if (toLab) handle = cmsCreateTransform(device, deviceFormat, lab, labFormat, INTENT_RELATIVE_COLORIMETRIC, 0);
        else handle = cmsCreateTransform(lab, labFormat, device, deviceFormat, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsCloseProfile(device);
        cmsCloseProfile(lab);
    }
    ~OptLcmsTransform() { if (handle != nullptr) cmsDeleteTransform(handle); }
};

// L* of a CMYK colour (device values 0-255) through LittleCMS's A2B1, 16-bit.
double LcmsLightness(const OptLcmsTransform& t, double c, double m, double y, double k)
{
    const cmsUInt16Number in[4] = {cmsUInt16Number(c * 257), cmsUInt16Number(m * 257), cmsUInt16Number(y * 257),
                                   cmsUInt16Number(k * 257)};
    cmsUInt16Number out[3];
    cmsDoTransform(t.handle, in, out, 1);
    return out[0] * 100.0 / 65535.0;
}

TEST(LinkOptPrepare, ReferenceLightnessesAgreeWithLittleCms)
{
    for (const std::string& path : {OptFogra39(), kOptDefaultCmyk}) {
        if (!OptExists(path)) continue;
        SCOPED_TRACE(path);
        OptContext context = OptPrepared(path, path, 0, 1);
        ASSERT_TRUE(context);
        EXPECT_EQ(context->linkType, 1);
        const OptLcmsTransform lcms(path, true, TYPE_CMYK_16, TYPE_Lab_16);
        ASSERT_NE(lcms.handle, nullptr);
        const double scale = 100.0 / 255.0;
        EXPECT_NEAR(context->destWhiteL * scale, LcmsLightness(lcms, 0, 0, 0, 0), 0.1);
        EXPECT_NEAR(context->sourceWhiteL * scale, LcmsLightness(lcms, 0, 0, 0, 0), 0.1);
        EXPECT_NEAR(context->destBlackL * scale, LcmsLightness(lcms, 255, 255, 255, 255), 0.1);
        EXPECT_NEAR(context->sourceBlackL * scale, LcmsLightness(lcms, 255, 255, 255, 255), 0.1);
        const double lw = LcmsLightness(lcms, 0, 0, 0, 0), lk = LcmsLightness(lcms, 0, 0, 0, 50),
                     lc = LcmsLightness(lcms, 50, 50, 50, 0);
        EXPECT_NEAR(context->grey[0], 50 * (lw - lk) / (lw - lc), 0.5);
        EXPECT_EQ(context->grey[3], -50.0);
        EXPECT_NE(context->defaultInverse[0][0], 0.0);
    }
}

double OptDeltaE00(const cmsCIELab& a, const cmsCIELab& b) { return cmsCIE2000DeltaE(&a, &b, 1, 1, 1); }

// An RGB search point aimed at a LittleCMS Lab colour from a start, at the
// tolerance given or, for a negative one, at the builders' (1.1 - L / 255).
LinkOptSearchPoint RgbPoint(LinkOptContext* context, const cmsCIELab& lab, const double* start, double tolerance)
{
    LinkOptSearchPoint point{};
    double* p = point.v;
    p[0] = lab.L * 2.55;
    p[1] = lab.a + 128;
    p[2] = lab.b + 128;
    std::copy(start, start + 3, p + 3);
    p[14] = 100000;
    p[15] = tolerance >= 0 ? tolerance : 1.1 - p[0] / 255;
    p[16] = std::hypot(lab.a, lab.b);
    p[17] = p[18] = 1;
    context->stepScale = 1.0;
    context->stepDamping = 0.8;
    return point;
}

TEST(LinkOptSearch, RgbMatchesLittleCmsInverse)
{
    // At the builders' tolerance and at a tight one alike the search
    // settles on LittleCMS's inverse: it goes on past its Lab tolerance
    // until no channel would move by a quarter unit.
    struct Bound {
        bool tight;
        double mean, max;
    };
    for (const Bound bound : {Bound{false, 0.1, 0.5}, Bound{true, 0.1, 0.5}})
    for (const std::string& path : {kOptSrgb, kOptAdobeRgb}) {
        if (!OptExists(path)) continue;
        SCOPED_TRACE(path + (bound.tight ? " tight" : " builders' tolerance"));
        OptContext context = OptPrepared(path, path, 1, 1);
        ASSERT_TRUE(context);
        const OptLcmsTransform toLab(path, true, TYPE_RGB_DBL, TYPE_Lab_DBL);
        const OptLcmsTransform fromLab(path, false, TYPE_RGB_DBL, TYPE_Lab_DBL);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.05, 0.95);
        double sum = 0, worst = 0;
        const int count = 300;
        for (int i = 0; i < count; ++i) {
            const double rgb[3] = {unit(random), unit(random), unit(random)};
            cmsCIELab lab;
            cmsDoTransform(toLab.handle, rgb, &lab, 1);
            double expected[3];
            cmsDoTransform(fromLab.handle, &lab, expected, 1);
            // Start where the destination's own inverse puts the target.
            uint16_t words[16] = {LinkOptLabWordFromL(lab.L * 2.55), LinkOptLabWordFromAb(lab.a + 128),
                                  LinkOptLabWordFromAb(lab.b + 128)};
            ASSERT_EQ(IccApplyMatch(words, words, context->labToDest, 2), kStatusOk);
            const double start[3] = {double(words[0] / 257), double(words[1] / 257), double(words[2] / 257)};
            LinkOptSearchPoint point = RgbPoint(context.get(), lab, start, bound.tight ? 0.01 : -1);
            const double* p = point.v;
            ASSERT_EQ(LinkOptSearchRgb(&point, context.get(), 0), kStatusOk);
            for (int c = 0; c < 3; ++c) {
                const double d = std::fabs(p[10 + c] - expected[c] * 255);
                sum += d;
                worst = std::max(worst, d);
            }
        }
        const double mean = sum / (3 * count);
        std::printf("RGB search %s, tolerance %s: mean %.3f max %.3f device units\n", path.c_str(),
                    bound.tight ? "0.01" : "1.1 - L/255", mean, worst);
        EXPECT_LE(mean, bound.mean);
        EXPECT_LE(worst, bound.max);
    }
}

TEST(LinkOptSearchRgbRefinement, NearlyOffChannelsBesideBrightOnesLandWithinAUnit)
{
    // A channel at a tenth of full beside bright ones changes the colour by
    // less than the Lab tolerance per unit: a search from sRGB's values for
    // sRGB's colours in AdobeRGB must still find the AdobeRGB values.
    if (!OptExists(kOptAdobeRgb)) GTEST_SKIP() << "no AdobeRGB1998.icc";
    OptContext context = OptPrepared(kOptSrgb, kOptAdobeRgb, 1, 1);
    ASSERT_TRUE(context);
    const OptLcmsTransform toLab(kOptAdobeRgb, true, TYPE_RGB_DBL, TYPE_Lab_DBL);
    struct Case {
        double expected[3], start[3];
    };
    const Case cases[] = {
        {{13.1, 23.3, 250.1}, {0, 15.9, 255}},
        {{219.0, 23.3, 250.1}, {255, 15.9, 255}},
        {{135.6, 7.5, 250.2}, {159.4, 0, 255}},
        {{24.0, 158.6, 12.0}, {0, 175.3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.expected[0]) + " " + std::to_string(c.expected[1]) + " " +
                     std::to_string(c.expected[2]));
        const double rgb[3] = {c.expected[0] / 255, c.expected[1] / 255, c.expected[2] / 255};
        cmsCIELab lab;
        cmsDoTransform(toLab.handle, rgb, &lab, 1);
        LinkOptSearchPoint point = RgbPoint(context.get(), lab, c.start, -1);
        const double* p = point.v;
        ASSERT_EQ(LinkOptSearchRgb(&point, context.get(), 0), kStatusOk);
        for (int q = 0; q < 3; ++q) EXPECT_NEAR(p[10 + q], c.expected[q], 1.0) << q;
        EXPECT_LE(p[14], p[15]);
    }
}

TEST(LinkOptSearch, CmykMeetsLittleCmsTargets)
{
    for (const std::string& path : {OptFogra39(), kOptDefaultCmyk}) {
        if (!OptExists(path)) continue;
        SCOPED_TRACE(path);
        OptContext context = OptPrepared(path, path, 1, 1);
        ASSERT_TRUE(context);
        const OptLcmsTransform toLab(path, true, TYPE_CMYK_DBL, TYPE_Lab_DBL);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0, 100);
        double sum = 0, worst = 0, worstShare = 0;
        int converged = 0, folded = 0;
        const int count = 300;
        for (int i = 0; i < count; ++i) {
            const double cmyk[4] = {unit(random), unit(random), unit(random), unit(random) * 0.6};
            cmsCIELab target;
            cmsDoTransform(toLab.handle, cmyk, &target, 1);
            LinkOptSearchPoint point{};
            double* p = point.v;
            p[0] = target.L * 2.55;
            p[1] = target.a + 128;
            p[2] = target.b + 128;
            // Start where the destination's own inverse table puts the target.
            uint16_t words[16] = {LinkOptLabWordFromL(p[0]), LinkOptLabWordFromAb(p[1]), LinkOptLabWordFromAb(p[2])};
            ASSERT_EQ(IccApplyMatch(words, words, context->labToDest, 2), kStatusOk);
            for (int c = 0; c < 4; ++c) p[3 + c] = words[c] / 257;
            p[14] = 100000;
            p[15] = (1.1 - p[0] / 255);
            p[16] = std::hypot(target.a, target.b);
            p[17] = p[18] = 1;
            context->stepScale = 1.0;
            context->stepDamping = 0.8;
            ASSERT_EQ(LinkOptSearchCmyk(&point, context.get(), 0), kStatusOk);
            // A converged search above the black keeps the start's share of
            // grey component between the smallest colorant and K.
            // Searches that met an end of the ink range fold their overshoot
            // along the grey vector, which trades colorants for K on purpose.
            bool inside = true;
            for (int c = 0; c < 4; ++c) inside = inside && p[10 + c] > 0 && p[10 + c] < 255;
            if (p[14] <= p[15] && p[0] > context->destBlackL && !inside) ++folded;
            if (p[14] <= p[15] && p[0] > context->destBlackL && inside) {
                // The channel is the start's smallest colorant.
                const int m = p[3] <= p[4] && p[3] <= p[5] ? 0 : p[4] <= p[5] ? 1 : 2;
                auto share = [m](const double* v) { return v[m] + v[3] > 0 ? v[m] / (v[m] + v[3]) : 1.0; };
                worstShare = std::max(worstShare, std::fabs(share(p + 10) - share(p + 3)));
                ++converged;
            }
            const double found[4] = {p[10] / 2.55, p[11] / 2.55, p[12] / 2.55, p[13] / 2.55};
            cmsCIELab reached;
            cmsDoTransform(toLab.handle, found, &reached, 1);
            const double de = OptDeltaE00(target, reached);
            sum += de;
            worst = std::max(worst, de);
        }
        std::printf("CMYK search %s: dE00 mean %.3f max %.3f; %d converged inside the ink range, share kept within %.4f; %d at an end\n",
                    path.c_str(), sum / count, worst, converged, worstShare, folded);
        EXPECT_LE(worstShare, 0.05);
        EXPECT_LE(sum / count, 0.5);
        EXPECT_LE(worst, 2.0);
    }
}
#endif

TEST(LinkOptSearch, InvertAndDefaultMatrix)
{
    const double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 1, 1}};
    double out[3][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    EXPECT_EQ(LinkOptInvert3x3(singular, out), 6);
    for (auto& row : out)
        for (double v : row) EXPECT_EQ(v, 9.0);
    const double m[3][3] = {{2, 1, 0}, {0, 3, 1}, {1, 0, 4}};
    ASSERT_EQ(LinkOptInvert3x3(m, out), kStatusOk);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += m[r][k] * out[k][c];
            EXPECT_NEAR(v, r == c ? 1.0 : 0.0, 1e-12);
        }
    // K above 0 with the switch on: the default, nothing evaluated (the
    // context has no transform to evaluate with).
    OptContext context = Fresh(1, 1);
    context->defaultInverse[0][0] = 0.5;
    context->defaultInverse[2][1] = -0.25;
    const double point[4] = {100, 100, 100, 10};
    double matrix[3][3];
    EXPECT_EQ(LinkOptInverseJacobian(point, matrix, context.get(), 1), kStatusOk);
    EXPECT_EQ(matrix[0][0], 0.5);
    EXPECT_EQ(matrix[2][1], -0.25);
    // With the switch off it must evaluate, and has nothing to do it with.
    EXPECT_EQ(LinkOptInverseJacobian(point, matrix, context.get(), 0), 5);
    EXPECT_EQ(matrix[0][0], 0.5);
}

// A search point aimed at the Lab the destination gives for a CMYK value.
LinkOptSearchPoint PointAt(LinkOptContext* context, const double* target, const double* start)
{
    LinkOptSearchPoint point{};
    double* p = point.v;
    for (int k = 0; k < 3; ++k) p[k] = target[k];
    for (int c = 0; c < 4; ++c) p[3 + c] = start[c];
    p[14] = 100000;
    p[15] = 1.1 - p[0] / 255;
    p[16] = std::hypot(p[1] - 128, p[2] - 128);
    p[17] = p[18] = 1;
    context->stepScale = 1.0;
    context->stepDamping = 0.8;
    return point;
}

TEST(LinkOptSearch, CmykEdgeCases)
{
    OptContext context = OptPrepared(kOptDefaultCmyk, kOptDefaultCmyk, 1, 1);
    ASSERT_TRUE(context);
    // An exact first hit: the start already gives the target.
    const double start[4] = {60, 40, 30, 20};
    double lab[3];
    ASSERT_EQ(LinkOptDestinationLab(context.get(), start, lab), kStatusOk);
    LinkOptSearchPoint point = PointAt(context.get(), lab, start);
    ASSERT_EQ(LinkOptSearchCmyk(&point, context.get(), 0), kStatusOk);
    EXPECT_EQ(point.v[19], 1.0);
    EXPECT_EQ(point.v[14], 0.0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(point.v[10 + c], start[c]);

    // A dark neutral target below the destination black: its L is raised to
    // just above the black, and the result is pulled toward full ink.
    const double black = context->destBlackL;
    const double deep[3] = {black - 10, 129, 128};  // chroma 1
    const double mid[4] = {150, 140, 140, 100};
    point = PointAt(context.get(), deep, mid);
    ASSERT_EQ(LinkOptSearchCmyk(&point, context.get(), 0), kStatusOk);
    EXPECT_DOUBLE_EQ(point.v[0], black + 4.0 / 18);
    const double blend = 1 - 1.0 / 20;
    for (int c = 0; c < 4; ++c) EXPECT_GE(point.v[10 + c], blend * 255 - 1e-9);

    // Near K-only start: no blend; the best point as found.
    const double kOnly[4] = {5, 5, 5, 250};
    point = PointAt(context.get(), deep, kOnly);
    ASSERT_EQ(LinkOptSearchCmyk(&point, context.get(), 0), kStatusOk);
    EXPECT_LT(point.v[10], blend * 255);
    // Its target was raised too (C, M, Y under 10, K over 128).
    EXPECT_DOUBLE_EQ(point.v[0], black + 4.0 / 18);
}

// The device words of the destination transform's second evaluation.
struct SecondEvaluation {
    int count = 0;
    uint16_t words[4] = {};
    static void Callback(int16_t stage, int16_t, ColorDataType, uint16_t* words, void* user)
    {
        auto* self = static_cast<SecondEvaluation*>(user);
        if (stage != 0 || ++self->count != 2) return;
        std::copy(words, words + 4, self->words);
    }
};

TEST(LinkOptSearch, KBeyondFullIsCarriedIntoTheColorants)
{
    OptContext context = OptPrepared(kOptDefaultCmyk, kOptDefaultCmyk, 1, 1);
    ASSERT_TRUE(context);
    // A step of +50 in C, M and Y (one unit per unit of L difference) from a
    // start with a grey share of 0.2: keeping the share asks 200 more K. The
    // fold along a K-only grey vector at chroma 30 takes back only part of
    // the 65 beyond full (K 298.3), and the 43.3 left go into C, M and Y.
    std::fill(&context->defaultInverse[0][0], &context->defaultInverse[0][0] + 9, 0.0);
    context->defaultInverse[0][0] = context->defaultInverse[0][1] = context->defaultInverse[0][2] = 1;
    context->grey[0] = context->grey[1] = context->grey[2] = 0;
    context->grey[3] = -50;
    context->iterationLimit = 2;
    const double start[4] = {30, 30, 30, 120};
    double lab[3];
    ASSERT_EQ(LinkOptDestinationLab(context.get(), start, lab), kStatusOk);
    const double target[3] = {lab[0] - 50, 158, 128};
    ASSERT_GT(target[0], context->destBlackL);
    LinkOptSearchPoint point = PointAt(context.get(), target, start);
    point.v[15] = 0;
    SecondEvaluation seen;
    IccSetMatchCallbacks(context->destToLab, SecondEvaluation::Callback, nullptr, &seen);
    ASSERT_EQ(LinkOptSearchCmyk(&point, context.get(), 0), kStatusOk);
    IccSetMatchCallbacks(context->destToLab, nullptr, nullptr, nullptr);
    ASSERT_EQ(seen.count, 2);
    // Without the carry C, M and Y would be 80 (word 20560).
    const double k = 320 - 195.0 / 292.5 * 0.65 * 50;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen.words[c], (80 + k - 255) * 257, 300) << c;
    EXPECT_EQ(seen.words[3], 65535);
}

}  // namespace
