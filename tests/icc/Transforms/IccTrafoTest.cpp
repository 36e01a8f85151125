// The transform front end over its engines: the own engine's kinds give
// what the engine gives, kind 3 what a LittleCMS transform built the same
// way gives, and the plug-in module what a LittleCMS double transform over
// the same list gives; plus the front end's own features (gray polarity,
// black preservation, extra samples) and the mended faults.
#include "tests/icc/IccLcmsCompare.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "icc/Engine/IccPrecalc.h"
#include "icc/Transforms/IccTrafo.h"
#include "icc/Transforms/IccTrafoEngines.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kTrafoIcc = "/usr/share/color/icc/";
const std::string kTrafoCmyk = "ghostscript/default_cmyk.icc";

struct TrafoFreer {
    void operator()(IccTrafo* trafo) const { IccFreeTrafo(trafo); }
};
using Trafo = std::unique_ptr<IccTrafo, TrafoFreer>;

bool TrafoAvailable(const std::string& name)
{
    FILE* file = std::fopen((kTrafoIcc + name).c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

std::vector<FileSpec> Specs(const std::vector<std::string>& names)
{
    std::vector<FileSpec> specs(names.size());
    for (size_t i = 0; i < names.size(); ++i) PathSet(&specs[i], kTrafoIcc + names[i]);
    return specs;
}

Trafo New(IccEngineKind kind, const std::vector<std::string>& names, const uint16_t* intents, int16_t format,
          const IccBlackPreservation* black = nullptr, StatusCode expected = kStatusOk)
{
    const std::vector<FileSpec> specs = Specs(names);
    IccTrafo* trafo = nullptr;
    EXPECT_EQ(IccNewTrafo(kind, 0, 0, int16_t(specs.size()), specs.data(), intents, 0, format, black, &trafo),
              expected);
    return Trafo(trafo);
}

template <typename Sample>
std::vector<Sample> RandomPixels(size_t samples, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<Sample> pixels(samples);
    for (Sample& s : pixels) s = Sample(random());
    return pixels;
}

} // namespace

TEST(IccTrafo, OwnEngineKindsGiveTheEngineResults)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const std::vector<FileSpec> specs = Specs({"sRGB.icc", kTrafoCmyk});
    const uint16_t intents[2] = {0, 0};
    const size_t count = 4096;
    for (int16_t format : {kIccTrafo8Bit, kIccTrafo16Bit}) {
        SCOPED_TRACE(format);
        const std::vector<uint16_t> words = RandomPixels<uint16_t>(3 * count, 7);
        const void* source = words.data();
        const size_t outBytes = 4 * count * (format == kIccTrafo16Bit ? 2 : 1);

        // Kinds 0 and 1: the precalculated table of quality code 7.
        IccPrecalc* precalc = nullptr;
        uint32_t flags = IccSetPrecalcFlag(IccSetPrecalcFlag(0, 3, 7), 2, uint32_t(format));
        const IccPrecalcParams params{};
        ASSERT_EQ(IccNewPrecalcFromProfiles(0, 0, 2, specs.data(), intents, flags, nullptr, nullptr, 1, &params,
                                            &precalc),
                  kStatusOk);
        std::vector<uint8_t> expected(outBytes), actual(outBytes);
        ASSERT_EQ(IccApplyPrecalc(precalc, int32_t(count), source, expected.data(), 0, 0, nullptr, nullptr), kStatusOk);
        IccFreePrecalc(precalc);
        for (IccEngineKind kind : {kIccEngineDefault, kIccEnginePrecalc}) {
            const Trafo trafo = New(kind, {"sRGB.icc", kTrafoCmyk}, intents, format);
            ASSERT_NE(trafo, nullptr);
            EXPECT_EQ(trafo->kind, kIccEnginePrecalc);
            EXPECT_EQ(IccGetTrafoSourceSpace(trafo.get()), kColorRGB);
            EXPECT_EQ(IccGetTrafoDestSpace(trafo.get()), kColorCMYK);
            ASSERT_EQ(IccApplyTrafo(trafo.get(), int32_t(count), source, actual.data(), 0, 0, nullptr), kStatusOk);
            EXPECT_EQ(actual, expected);
        }

        // Kind 4: the stage chain.
        IccMatch* match = IccNewMatch();
        ASSERT_EQ(IccLinkProfileFiles(match, 0, 0, 2, specs.data(), intents), kStatusOk);
        ASSERT_EQ(IccApplyMatchPixels(match, nullptr, source, expected.data(), int32_t(count), 3, 4, 0, 0,
                                      format == kIccTrafo16Bit ? 2 : 1),
                  kStatusOk);
        IccFreeMatch(match);
        const Trafo trafo = New(kIccEngineMatch, {"sRGB.icc", kTrafoCmyk}, intents, format);
        ASSERT_EQ(IccApplyTrafo(trafo.get(), int32_t(count), source, actual.data(), 0, 0, nullptr), kStatusOk);
        EXPECT_EQ(actual, expected);
    }
}

TEST(IccTrafo, RefusedArguments)
{
    const std::vector<FileSpec> specs = Specs({"sRGB.icc"});
    IccTrafo* trafo = reinterpret_cast<IccTrafo*>(1);
    for (IccEngineKind kind : {2, 5, 8, -1})
        EXPECT_EQ(IccNewTrafo(kind, 0, 0, 1, specs.data(), nullptr, 0, 0, nullptr, &trafo), kStatusIllegalArgument);
    EXPECT_EQ(trafo, nullptr);
    EXPECT_EQ(IccNewTrafo(1, 0, 0, 1, specs.data(), nullptr, 0, 0, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(IccFreeTrafo(nullptr), kStatusIllegalArgument);
    EXPECT_EQ(IccGetTrafoSourceSpace(nullptr), 0u);
    EXPECT_EQ(IccGetTrafoDestSpace(nullptr), 0u);
}

// One intent for every profile of a kind-3 transform.
TEST(IccTrafo, SystemEngineIntentRule)
{
    const uint16_t none = 0xFFFF;
    struct Case {
        std::vector<uint16_t> list;
        uint16_t expected;
    };
    const Case cases[] = {{{1, none, none}, 1}, {{none, 2, none}, 2}, {{none, none, none}, 0},
                          {{3, 1}, 3},          {{none, 1}, 0},       {{2}, 2},
                          {{none, none, 3, none}, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(IccSystemEngineIntent(int16_t(c.list.size()), c.list.data()), c.expected) << c.list.size();
    EXPECT_EQ(IccSystemEngineIntent(3, nullptr), 0);
}

TEST(IccTrafo, InvertSamples)
{
    uint8_t bytes[3] = {0, 10, 255};
    IccInvertSamples(kIccTrafo8Bit, bytes, 2);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 245);
    EXPECT_EQ(bytes[2], 255);
    uint16_t words[2] = {1, 65535};
    IccInvertSamples(kIccTrafo16Bit, words, 2);
    EXPECT_EQ(words[0], 65534);
    EXPECT_EQ(words[1], 0);
}

// Black preservation after the conversion (mode 2): K at or above the
// threshold is kept, C, M, Y come from the conversion of (C, M, Y, 0).
TEST(IccTrafo, BlackPreservationAfterConversion)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const uint16_t intents[2] = {1, 1};
    const IccBlackPreservation black{1, 2, 90.0};
    const Trafo plain = New(kIccEngineMatch, {kTrafoCmyk, kTrafoCmyk}, intents, kIccTrafo8Bit);
    const Trafo keeping = New(kIccEngineMatch, {kTrafoCmyk, kTrafoCmyk}, intents, kIccTrafo8Bit, &black);
    ASSERT_NE(keeping, nullptr);
    const uint8_t source[8] = {10, 20, 30, 250, 10, 20, 30, 200};
    uint8_t kept[8] = {}, expected[8] = {};
    ASSERT_EQ(IccApplyTrafo(keeping.get(), 2, source, kept, 0, 0, nullptr), kStatusOk);
    const uint8_t withoutK[4] = {10, 20, 30, 0};
    ASSERT_EQ(IccApplyTrafo(plain.get(), 1, withoutK, expected, 0, 0, nullptr), kStatusOk);
    ASSERT_EQ(IccApplyTrafo(plain.get(), 1, source + 4, expected + 4, 0, 0, nullptr), kStatusOk);
    expected[3] = 250;
    for (int k = 0; k < 8; ++k) EXPECT_EQ(kept[k], expected[k]) << k;

    // Mode 2 on one buffer converts from a copy.
    uint8_t inPlace[8];
    std::copy(source, source + 8, inPlace);
    ASSERT_EQ(IccApplyTrafo(keeping.get(), 2, inPlace, inPlace, 0, 0, nullptr), kStatusOk);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(inPlace[k], expected[k]) << k;

    // Any other mode on one buffer is refused before a pixel changes.
    const IccBlackPreservation other{1, 3, 90.0};
    const Trafo refusing = New(kIccEngineMatch, {kTrafoCmyk, kTrafoCmyk}, intents, kIccTrafo8Bit, &other);
    std::copy(source, source + 8, inPlace);
    EXPECT_EQ(IccApplyTrafo(refusing.get(), 2, inPlace, inPlace, 0, 0, nullptr), kStatusNotDefined);
    EXPECT_TRUE(std::equal(source, source + 8, inPlace));
}

TEST(IccTrafo, BlackPreservationInsideThePrecalculatedEngine)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const uint16_t intents[2] = {1, 1};
    const IccBlackPreservation black{1, 1, 50.0};
    const Trafo trafo = New(kIccEnginePrecalc, {kTrafoCmyk, kTrafoCmyk}, intents, kIccTrafo16Bit, &black);
    ASSERT_NE(trafo, nullptr);
    const uint16_t source[4] = {0, 0, 0, 65535};
    uint16_t out[4] = {};
    ASSERT_EQ(IccApplyTrafo(trafo.get(), 1, source, out, 0, 0, nullptr), kStatusOk);
    EXPECT_EQ(out[3], 65535);
}

#if VANTARIS_HAVE_LCMS2
namespace {

std::vector<cmsHPROFILE> OpenAll(const std::vector<std::string>& names, bool doubleMiddle)
{
    std::vector<cmsHPROFILE> profiles;
    for (size_t i = 0; i < names.size(); ++i) {
        cmsHPROFILE profile = cmsOpenProfileFromFile((kTrafoIcc + names[i]).c_str(), "r");
        profiles.push_back(profile);
        if (doubleMiddle && i > 0 && i + 1 < names.size()) profiles.push_back(profile);
    }
    return profiles;
}

void CloseAll(std::vector<cmsHPROFILE> profiles)
{
    std::sort(profiles.begin(), profiles.end());
    profiles.erase(std::unique(profiles.begin(), profiles.end()), profiles.end());
    for (cmsHPROFILE p : profiles) cmsCloseProfile(p);
}

cmsUInt32Number TrafoFormat(ColorDataType space, int bytes, int extra)
{
    const int pt = space == kColorCMYK ? PT_CMYK : space == kColorLab ? PT_Lab : space == kColorGray ? PT_GRAY : PT_RGB;
    return COLORSPACE_SH(pt) | CHANNELS_SH(ColorGetChannelCount(space)) | BYTES_SH(bytes) | EXTRA_SH(extra);
}

} // namespace

// Kind 3 gives, bit for bit, what LittleCMS gives with the same list (middle
// profiles twice), the one intent, its own 8- and 16-bit formats and the
// extra samples skipped and left alone.
TEST(IccTrafo, SystemEngineEqualsLcms)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    struct Case {
        std::vector<std::string> names;
        std::vector<uint16_t> intents;
        cmsUInt32Number lcmsIntent;
        cmsUInt32Number lcmsFlags;
    };
    const Case cases[] = {
        {{"sRGB.icc", kTrafoCmyk}, {0, 0}, 0, 0},
        {{"sRGB.icc", kTrafoCmyk}, {4, 4}, 1, cmsFLAGS_BLACKPOINTCOMPENSATION},
        {{"sRGB.icc", kTrafoCmyk, "sRGB.icc"}, {0xFFFF, 1, 0xFFFF}, 1, 0},
        {{kTrafoCmyk, "sRGB.icc"}, {}, 0, 0},
        {{"Gray.icc", "sRGB.icc"}, {2, 2}, 2, 0},
        // A profile alone: to its connection space.
        {{kTrafoCmyk}, {0}, 0, 0},
    };
    for (const Case& c : cases) {
        for (int16_t format : {kIccTrafo8Bit, kIccTrafo16Bit}) {
            for (int extra : {0, 1}) {
                SCOPED_TRACE(c.names.size() * 100 + format * 10 + extra);
                const Trafo trafo = New(kIccEngineSystem, c.names, c.intents.empty() ? nullptr : c.intents.data(),
                                        format);
                ASSERT_NE(trafo, nullptr);
                const ColorDataType in = trafo->sourceSpace, out = trafo->destSpace;
                const int bytes = format == kIccTrafo16Bit ? 2 : 1;
                std::vector<cmsHPROFILE> profiles = OpenAll(c.names, true);
                const LcmsTransform direct(cmsCreateMultiprofileTransform(
                    profiles.data(), cmsUInt32Number(profiles.size()), TrafoFormat(in, bytes, extra),
                    TrafoFormat(out, bytes, extra), c.lcmsIntent, c.lcmsFlags));
                CloseAll(profiles);
                ASSERT_NE(direct, nullptr);
                const size_t count = 2000;
                const size_t inStride = size_t(ColorGetChannelCount(in) + extra) * size_t(bytes);
                const size_t outStride = size_t(ColorGetChannelCount(out) + extra) * size_t(bytes);
                const std::vector<uint8_t> source = RandomPixels<uint8_t>(count * inStride, 11);
                std::vector<uint8_t> ours(count * outStride, 0xA5), theirs(count * outStride, 0xA5);
                ASSERT_EQ(IccApplyTrafo(trafo.get(), int32_t(count), source.data(), ours.data(), extra, extra,
                                        nullptr),
                          kStatusOk);
                // LittleCMS reads gray the other way round from the program.
                std::vector<uint8_t> fed = source;
                for (size_t i = 0; in == kColorGray && i < count; ++i) {
                    if (bytes == 2)
                        IccInvertSamples(kIccTrafo16Bit, &fed[i * inStride], 1);
                    else
                        IccInvertSamples(kIccTrafo8Bit, &fed[i * inStride], 1);
                }
                cmsDoTransform(direct.get(), fed.data(), theirs.data(), cmsUInt32Number(count));
                EXPECT_EQ(ours, theirs);
                // The extra samples are never written.
                for (size_t i = 0; extra != 0 && i < count; ++i) {
                    EXPECT_EQ(ours[i * outStride + outStride - 1], 0xA5) << i;
                }
            }
        }
    }
}

// The gray polarity of the outside engines: the program's gray goes in
// complemented, and the caller's source stays as it was.
TEST(IccTrafo, SystemEngineGray)
{
    const uint16_t intents[2] = {1, 1};
    const Trafo trafo = New(kIccEngineSystem, {"Gray.icc", "sRGB.icc"}, intents, kIccTrafo8Bit);
    ASSERT_NE(trafo, nullptr);
    EXPECT_EQ(trafo->sourceSpace, kColorGray);
    const uint8_t source[4] = {0, 1, 255, 7}; // two pixels of gray and one extra sample
    uint8_t copy[4];
    std::copy(source, source + 4, copy);
    uint8_t out[6] = {};
    ASSERT_EQ(IccApplyTrafo(trafo.get(), 2, copy, out, 1, 0, nullptr), kStatusOk);
    EXPECT_TRUE(std::equal(source, source + 4, copy));
    // Gray 0 is white, 255 black for the program.
    EXPECT_GE(out[0], 250);
    EXPECT_LE(out[3], 5);
    // In place, the result is the same.
    uint8_t buffer[6] = {0, 255};
    const Trafo grayToGray = New(kIccEngineSystem, {"Gray.icc", "Gray.icc"}, intents, kIccTrafo8Bit);
    ASSERT_EQ(IccApplyTrafo(grayToGray.get(), 2, buffer, buffer, 0, 0, nullptr), kStatusOk);
    EXPECT_LE(buffer[0], 2);
    EXPECT_GE(buffer[1], 253);
}

TEST(IccTrafo, SystemEngineStatuses)
{
    const std::vector<FileSpec> specs = Specs({"sRGB.icc", "no such profile.icc"});
    IccTrafo* trafo = nullptr;
    EXPECT_EQ(IccNewTrafo(kIccEngineSystem, 0, 0, 2, specs.data(), nullptr, 0, 0, nullptr, &trafo), -ENOENT);
    std::vector<uint8_t> junk(200, 7);
    FileSpec memory[2];
    PathSet(&memory[0], kTrafoIcc + "sRGB.icc");
    MemFileInitMemory(junk.data(), uint32_t(junk.size()), &memory[1]);
    EXPECT_EQ(IccNewTrafo(kIccEngineSystem, 0, 0, 2, memory, nullptr, 0, 0, nullptr, &trafo), 5001);
    const uint16_t ownOnly[2] = {1028, 1028};
    EXPECT_EQ(IccNewTrafo(kIccEngineSystem, 0, 0, 1, specs.data(), ownOnly, 0, 0, nullptr, &trafo), 8001);
    // A list LittleCMS cannot link (RGB data into a CMYK output format).
    EXPECT_EQ(IccNewTrafo(kIccEngineSystem, 0, kColorCMYK, 1, specs.data(), nullptr, 0, 0, nullptr, &trafo), 21201);
    EXPECT_EQ(trafo, nullptr);
}

namespace {

// LittleCMS's double transform over a list, values as the plug-in gives them.
void LcmsDouble(const std::vector<cmsHPROFILE>& profiles, const std::vector<cmsUInt32Number>& intents,
                const std::vector<cmsBool>& bpc, bool optimise, ColorDataType in, ColorDataType out,
                const std::vector<uint16_t>& words, std::vector<uint16_t>* result, size_t count)
{
    std::vector<cmsFloat64Number> adaptation(profiles.size(), 1.0);
    auto fmt = [](ColorDataType space) {
        return space == kColorCMYK ? TYPE_CMYK_DBL : space == kColorLab ? TYPE_Lab_DBL : TYPE_RGB_DBL;
    };
    cmsHTRANSFORM t = cmsCreateExtendedTransform(
        nullptr, cmsUInt32Number(profiles.size()), const_cast<cmsHPROFILE*>(profiles.data()),
        const_cast<cmsBool*>(bpc.data()), const_cast<cmsUInt32Number*>(intents.data()), adaptation.data(), nullptr, 0,
        fmt(in), fmt(out), optimise ? 0 : cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(t, nullptr);
    const int ni = ColorGetChannelCount(in), no = ColorGetChannelCount(out);
    const double inScale = in == kColorCMYK ? 100.0 : 1.0, outScale = out == kColorCMYK ? 100.0 : 1.0;
    result->assign(count * size_t(no), 0);
    for (size_t i = 0; i < count; ++i) {
        double a[4], b[4];
        for (int k = 0; k < ni; ++k) a[k] = words[i * size_t(ni) + size_t(k)] / 65535.0 * inScale;
        cmsDoTransform(t, a, b, 1);
        for (int k = 0; k < no; ++k)
            (*result)[i * size_t(no) + size_t(k)] =
                uint16_t(std::clamp(std::lround(b[k] / outScale * 65535.0), 0L, 65535L));
    }
    cmsDeleteTransform(t);
}

} // namespace

// Kinds 6 and 7 through the module agree with a LittleCMS double transform
// over the same list within 1/65535.
TEST(IccTrafo, PluginModuleEqualsLcmsDouble)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    struct Case {
        std::vector<std::string> names;
        std::vector<uint16_t> intents;
    };
    const Case cases[] = {{{"sRGB.icc", kTrafoCmyk}, {0, 0}},
                          {{kTrafoCmyk, "sRGB.icc"}, {4, 4}},
                          {{"sRGB.icc", kTrafoCmyk, "sRGB.icc"}, {0, 1, 1}}};
    const size_t count = 500;
    for (const Case& c : cases) {
        for (IccEngineKind kind : {kIccEnginePluginOptimised, kIccEnginePluginFull}) {
            SCOPED_TRACE(std::to_string(c.names.size()) + " profiles, kind " + std::to_string(kind));
            const Trafo trafo = New(kind, c.names, c.intents.data(), kIccTrafo16Bit);
            ASSERT_NE(trafo, nullptr);
            const ColorDataType in = trafo->sourceSpace, out = trafo->destSpace;
            const std::vector<uint16_t> words = RandomPixels<uint16_t>(count * size_t(ColorGetChannelCount(in)), 5);
            std::vector<uint16_t> ours(count * size_t(ColorGetChannelCount(out)));
            ASSERT_EQ(IccApplyTrafo(trafo.get(), int32_t(count), words.data(), ours.data(), 0, 0, nullptr), kStatusOk);
            // The list the module links: each middle profile twice, with the
            // intent of the link before it and after it.
            std::vector<cmsHPROFILE> profiles = OpenAll(c.names, true);
            std::vector<cmsUInt32Number> intents;
            std::vector<cmsBool> bpc;
            const std::vector<int> intentIndex = c.names.size() == 3 ? std::vector<int>{0, 0, 1, 1}
                                                 : std::vector<int>(c.names.size(), 0);
            for (int index : intentIndex) {
                const uint16_t intent = c.intents[size_t(index)];
                intents.push_back(intent == 4 ? 1 : intent);
                bpc.push_back(intent == 4);
            }
            std::vector<uint16_t> theirs;
            LcmsDouble(profiles, intents, bpc, kind == kIccEnginePluginOptimised, in, out, words, &theirs, count);
            CloseAll(profiles);
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(theirs[i])));
            EXPECT_LE(worst, 1);
        }
    }
}

// One profile through the module ends in its connection space, encoded as
// the engine encodes it: Lab L 0..100 and a, b -128..127, XYZ 0..1.99997.
TEST(IccTrafo, PluginModuleConnectionSpaces)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const uint16_t intents[1] = {1};
    const Trafo toXyz = New(kIccEnginePluginFull, {"sRGB.icc"}, intents, kIccTrafo16Bit);
    ASSERT_NE(toXyz, nullptr);
    EXPECT_EQ(toXyz->destSpace, kColorXYZ);
    const uint16_t white[3] = {65535, 65535, 65535};
    uint16_t xyz[3] = {};
    ASSERT_EQ(IccApplyTrafo(toXyz.get(), 1, white, xyz, 0, 0, nullptr), kStatusOk);
    EXPECT_NEAR(xyz[0], 0.9642 * 32768, 3);
    EXPECT_NEAR(xyz[1], 32768, 3);
    EXPECT_NEAR(xyz[2], 0.8249 * 32768, 3);

    const Trafo toLab = New(kIccEnginePluginFull, {kTrafoCmyk}, intents, kIccTrafo16Bit);
    ASSERT_NE(toLab, nullptr);
    EXPECT_EQ(toLab->destSpace, kColorLab);
    cmsHPROFILE cmyk = cmsOpenProfileFromFile((kTrafoIcc + kTrafoCmyk).c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM direct = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, 1, cmsFLAGS_NOOPTIMIZE);
    const std::vector<uint16_t> words = RandomPixels<uint16_t>(4 * 200, 3);
    double worst = 0;
    for (size_t i = 0; i < 200; ++i) {
        uint16_t out[3] = {};
        ASSERT_EQ(IccApplyTrafo(toLab.get(), 1, &words[4 * i], out, 0, 0, nullptr), kStatusOk);
        double in[4];
        for (int k = 0; k < 4; ++k) in[k] = words[4 * i + size_t(k)] / 655.35;
        cmsCIELab expected;
        cmsDoTransform(direct, in, &expected, 1);
        worst = std::max({worst, std::fabs(out[0] / 655.35 - expected.L),
                          std::fabs(out[1] * 255.0 / 65535 - 128 - expected.a),
                          std::fabs(out[2] * 255.0 / 65535 - 128 - expected.b)});
    }
    cmsDeleteTransform(direct);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
    EXPECT_LT(worst, 0.005);
}

// Three profiles through the plug-in against the own stage chain with the
// same intent pattern.
TEST(IccTrafo, PluginModuleAgreesWithOwnEngineOnThreeProfiles)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const uint16_t intents[3] = {1, 1, 1};
    const std::vector<std::string> names = {"sRGB.icc", kTrafoCmyk, "sRGB.icc"};
    const Trafo plugin = New(kIccEnginePluginFull, names, intents, kIccTrafo16Bit);
    const Trafo own = New(kIccEngineMatch, names, intents, kIccTrafo16Bit);
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(own, nullptr);
    const size_t count = 2000;
    const std::vector<uint16_t> words = RandomPixels<uint16_t>(3 * count, 9);
    std::vector<uint16_t> a(3 * count), b(3 * count);
    ASSERT_EQ(IccApplyTrafo(plugin.get(), int32_t(count), words.data(), a.data(), 0, 0, nullptr), kStatusOk);
    ASSERT_EQ(IccApplyTrafo(own.get(), int32_t(count), words.data(), b.data(), 0, 0, nullptr), kStatusOk);
    cmsHPROFILE srgb = cmsOpenProfileFromFile((kTrafoIcc + "sRGB.icc").c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL, 1, cmsFLAGS_NOOPTIMIZE);
    double sum = 0, max = 0;
    for (size_t i = 0; i < count; ++i) {
        cmsCIELab x, y;
        cmsDoTransform(toLab, &a[3 * i], &x, 1);
        cmsDoTransform(toLab, &b[3 * i], &y, 1);
        const double d = cmsCIE2000DeltaE(&x, &y, 1, 1, 1);
        sum += d;
        max = std::max(max, d);
    }
    cmsDeleteTransform(toLab);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    std::printf("[ plug-in vs own chain ] sRGB > CMYK > sRGB: ΔE2000 mean %.3f max %.3f\n", sum / count, max);
    // The own engine's gate on sRGB and default_cmyk.icc: mean 0.45, max 1.5.
    EXPECT_LE(sum / count, 0.45);
    EXPECT_LE(max, 1.5);
}
#endif

// Two live plug-in transforms each hold an instance of their own; freeing
// one leaves the other working (the module stays loaded).
TEST(IccTrafo, PluginTransformsAreIndependent)
{
    if (!TrafoAvailable(kTrafoCmyk)) GTEST_SKIP() << "libgs-common is not installed";
    const uint16_t intents[2] = {1, 1};
    Trafo first = New(kIccEnginePluginFull, {"sRGB.icc", kTrafoCmyk}, intents, kIccTrafo8Bit);
    const Trafo second = New(kIccEnginePluginFull, {kTrafoCmyk, "sRGB.icc"}, intents, kIccTrafo8Bit);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const uint8_t rgb[3] = {200, 40, 90};
    uint8_t cmykBefore[4] = {}, cmykAfter[4] = {}, back[3] = {};
    ASSERT_EQ(IccApplyTrafo(first.get(), 1, rgb, cmykBefore, 0, 0, nullptr), kStatusOk);
    ASSERT_EQ(IccApplyTrafo(second.get(), 1, cmykBefore, back, 0, 0, nullptr), kStatusOk);
    const Trafo third = New(kIccEnginePluginFull, {"sRGB.icc", kTrafoCmyk}, intents, kIccTrafo8Bit);
    ASSERT_EQ(IccApplyTrafo(first.get(), 1, rgb, cmykAfter, 0, 0, nullptr), kStatusOk);
    EXPECT_TRUE(std::equal(cmykBefore, cmykBefore + 4, cmykAfter));
    first.reset();
    uint8_t again[3] = {};
    ASSERT_EQ(IccApplyTrafo(second.get(), 1, cmykBefore, again, 0, 0, nullptr), kStatusOk);
    EXPECT_TRUE(std::equal(back, back + 3, again));
    EXPECT_NEAR(back[0], 200, 12);
}

TEST(IccTrafo, PluginRefusals)
{
    const std::vector<FileSpec> four = Specs({"sRGB.icc", "sRGB.icc", "sRGB.icc", "sRGB.icc"});
    IccTrafo* trafo = nullptr;
    // A chain the module could not prepare is refused before an instance exists.
    EXPECT_EQ(IccNewTrafo(kIccEnginePluginFull, 0, 0, 4, four.data(), nullptr, 0, 0, nullptr, &trafo),
              kStatusIllegalArgument);
    EXPECT_EQ(IccNewTrafo(kIccEnginePluginFull, 0, 0, 0, four.data(), nullptr, 0, 0, nullptr, &trafo),
              kStatusIllegalArgument);
    const uint16_t ownOnly[1] = {1028};
    EXPECT_EQ(IccNewTrafo(kIccEnginePluginOptimised, 0, kColorLab, 1, four.data(), ownOnly, 0, 0, nullptr, &trafo),
              kStatusIllegalArgument);
    EXPECT_EQ(trafo, nullptr);
#ifdef VANTARIS_INCOMPLETE_CMM
    PluginHandle module = nullptr;
    EXPECT_EQ(IccLoadPluginCmmFrom(VANTARIS_INCOMPLETE_CMM, &module), kStatusComponentMissing);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(IccLoadPluginCmmFrom("/nonexistent/libsampleICCCmm.so", &module), kStatusComponentMissing);
    // The real module is found in "Modules" beside the program.
    ASSERT_EQ(IccLoadPluginCmm(&module), kStatusOk);
    EXPECT_NE(module, nullptr);
    IccReleasePluginCmm();
#endif
}

// The module is code from outside the program: a copy that others may write,
// or a symbolic link to one, is refused without being opened (so its
// constructors never run), as a plug-in of the Modules folder would be.
TEST(IccTrafo, APluginModuleOthersCouldChangeIsNeverOpened)
{
    char folderName[] = "/tmp/vantaris-cmm-XXXXXX";
    ASSERT_NE(mkdtemp(folderName), nullptr);
    const std::string folder = folderName;
    const std::string open = folder + "/libsampleICCCmm.so";
    std::filesystem::copy_file(VANTARIS_PROGRAM_DIR "/libsampleICCCmm.so", open);
    ASSERT_EQ(chmod(open.c_str(), 0666), 0);
    const std::string linked = folder + "/linked.so";
    ASSERT_EQ(symlink(open.c_str(), linked.c_str()), 0);
    for (const std::string& path : {open, linked}) {
        PluginHandle module = nullptr;
        EXPECT_EQ(IccLoadPluginCmmFrom(path.c_str(), &module), kStatusComponentMissing) << path;
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(dlopen(open.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << path << " was opened";
    }
    // Its owner alone may write it: then it loads.
    ASSERT_EQ(chmod(open.c_str(), 0644), 0);
    PluginHandle module = nullptr;
    ASSERT_EQ(IccLoadPluginCmmFrom(open.c_str(), &module), kStatusOk);
    EXPECT_NE(module, nullptr);
    IccReleasePluginCmm();
    std::filesystem::remove_all(folder);
}
