// The link-table builders through the table-engine entry and directly,
// on the installed profiles, with LittleCMS 2 as the colorimetric oracle.
#include "icc/LinkOpt/LinkOpt.h"
#include "icc/LinkOpt/TableEngine.h"

#include "foundation/Files/FileSpec.h"
#include "icc/Engine/IccPrecalc.h"
#include "icc/Profile/IccTagWrite.h"
#include "tests/icc/IccTestBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#if VANTARIS_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace {

const std::string kBuildIcc = "/usr/share/color/icc/";
const std::string kBuildSrgb = kBuildIcc + "sRGB.icc";
const std::string kBuildDefaultCmyk = kBuildIcc + "ghostscript/default_cmyk.icc";
const std::string kAdobeRgb = kBuildIcc + "colord/AdobeRGB1998.icc";

std::string Fogra39()
{
#ifdef VANTARIS_FOGRA39_PROFILE
    return VANTARIS_FOGRA39_PROFILE;
#else
    return "";
#endif
}

bool BuildExists(const std::string& path) { return !path.empty() && std::filesystem::exists(path); }

IccPrecalcParams Block(const std::string& source, const std::string& destination, int16_t intent)
{
    IccPrecalcParams params{};
    params.useTableEngine = 1;
    std::strncpy(params.sourceProfile, source.c_str(), sizeof params.sourceProfile - 1);
    std::strncpy(params.destinationProfile, destination.c_str(), sizeof params.destinationProfile - 1);
    params.intent = intent;
    params.chromaGainStrength = 1.0;
    params.cornerRadius = 3;
    return params;
}

// Only the search: no K, axis or corner pass.
IccPrecalcParams SearchOnly(const std::string& source, const std::string& destination, int16_t intent)
{
    IccPrecalcParams params = Block(source, destination, intent);
    params.kPassLevel = 2;
    params.axisPassLevel = 2;
    params.cornerAnchoringOff = 1;
    return params;
}

struct FilledTable {
    StatusCode status;
    std::vector<uint16_t> words;
};

FilledTable Fill(const IccPrecalcParams& params, int inputs, int outputs, int gridPoints)
{
    size_t count = size_t(outputs);
    for (int i = 0; i < inputs; ++i) count *= size_t(gridPoints);
    FilledTable table{0, std::vector<uint16_t>(count, 0xBEEF)};
    table.status = LutFillGridByTableEngine(table.words.data(), &params, inputs, outputs, gridPoints);
    return table;
}

struct BuildReleaser {
    void operator()(LinkOptContext* context) const
    {
        LinkOptRelease(context);
        delete context;
    }
};
using BuildContext = std::unique_ptr<LinkOptContext, BuildReleaser>;

// A prepared context with its word table, as the entry hands it to a builder.
BuildContext BuildPrepared(const std::string& source, const std::string& destination, int16_t intent, uint32_t optimise,
                 int gridPoints)
{
    BuildContext context(new LinkOptContext{});
    context->intent = intent;
    context->optimise = optimise;
    context->chromaGainStrength = 1.0;
    context->cornerRadius = 3;
    if (LinkOptPrepare(source.c_str(), destination.c_str(), context.get()) != kStatusOk) return BuildContext();
    context->gridPoints = int16_t(gridPoints);
    size_t count = size_t(context->outputs);
    for (int i = 0; i < context->inputs; ++i) count *= size_t(gridPoints);
    context->tableSize = uint32_t(count);
    context->wordTable = new uint16_t[count]();
    return context;
}

// Device value of grid index i: where the precalculated table puts node i.
double BuildNode(int i, int gridPoints) { return i * 255.0 / (gridPoints - 1); }

TEST(LinkOptBuild, IdenticalCmykProfilesGiveTheIdentityWithFullAs65535)
{
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) GTEST_SKIP() << "no FOGRA39 profile";
    const int n = 17;
    const FilledTable table = Fill(Block(fogra, fogra, 1), 4, 4, n);
    ASSERT_EQ(table.status, kStatusOk);
    size_t p = 0;
    for (int c = 0; c < n; ++c)
        for (int m = 0; m < n; ++m)
            for (int y = 0; y < n; ++y)
                for (int k = 0; k < n; ++k, ++p) {
                    const int index[4] = {c, m, y, k};
                    for (int q = 0; q < 4; ++q)
                        ASSERT_EQ(table.words[p * 4 + size_t(q)], uint16_t(std::trunc(BuildNode(index[q], n) * 257 + 0.5)))
                            << p << " " << q;
                }
    EXPECT_EQ(table.words.back(), 65535);
}

using Precalc = std::unique_ptr<IccPrecalc, StatusCode (*)(IccPrecalc*)>;

// The precalculated transform of a pair through the table engine, with 8-
// or 16-bit samples, on a grid of 5 points per input (quality code 1; 3
// gives 17).
Precalc EnginePrecalc(const IccPrecalcParams& params, bool sixteenBit, uint32_t quality = 1)
{
    FileSpec specs[2];
    PathSet(&specs[0], params.sourceProfile);
    PathSet(&specs[1], params.destinationProfile);
    const uint16_t intents[1] = {uint16_t(params.intent)};
    const uint32_t flags = IccSetPrecalcFlag(IccSetPrecalcFlag(0, 3, quality), 2, sixteenBit ? 1 : 0);
    IccPrecalc* precalc = nullptr;
    EXPECT_EQ(IccNewPrecalcFromProfiles(0, 0, 2, specs, intents, flags, nullptr, nullptr, 1, &params, &precalc),
              kStatusOk);
    return Precalc(precalc, IccFreePrecalc);
}

TEST(LinkOptBuild, SearchedOutputsReachFullScaleInBothSampleSizes)
{
    // Every builder stores device values on the ICC scale (255 is 65535): a
    // full searched output comes out of the engine's 16-bit path as 65535,
    // and its 8-bit path (the word's high byte) still gives a whole value v
    // as v.
    const struct {
        std::string source, destination;
        int inputs, outputs;
    } cases[] = {
        {kBuildDefaultCmyk, kBuildDefaultCmyk, 4, 4},
        {kBuildDefaultCmyk, kBuildSrgb, 4, 3},
        {kBuildSrgb, kAdobeRgb, 3, 3},
    };
    for (const auto& c : cases) {
        if (!BuildExists(c.destination)) continue;
        SCOPED_TRACE(c.source + " -> " + c.destination);
        // The CMYK pair is the same profile at intent 0 so that the
        // searches differ from their starts (no identity).
        const IccPrecalcParams params = SearchOnly(c.source, c.destination, c.inputs == 4 && c.outputs == 4 ? 0 : 1);
        const FilledTable table = Fill(params, c.inputs, c.outputs, 5);
        ASSERT_EQ(table.status, kStatusOk);
        EXPECT_EQ(*std::max_element(table.words.begin(), table.words.end()), 65535);
        for (uint16_t v = 0; v < 256; ++v) ASSERT_EQ(uint16_t(std::trunc(v * 257 + 0.5)) >> 8, v);

        // The grid's corners, where both sample sizes hit a node exactly.
        const Precalc wide = EnginePrecalc(params, true), narrow = EnginePrecalc(params, false);
        ASSERT_TRUE(wide && narrow);
        bool full = false;
        for (int corner = 0; corner < (1 << c.inputs); ++corner) {
            uint16_t in16[4] = {}, out16[4] = {};
            uint8_t in8[4] = {}, out8[4] = {};
            size_t node = 0;
            for (int i = 0; i < c.inputs; ++i) {
                const bool on = (corner >> (c.inputs - 1 - i)) & 1;
                in16[i] = on ? 65535 : 0;
                in8[i] = on ? 255 : 0;
                node = node * 5 + (on ? 4 : 0);
            }
            ASSERT_EQ(IccApplyPrecalc(wide.get(), 1, in16, out16, 0, 0, nullptr, nullptr), kStatusOk);
            ASSERT_EQ(IccApplyPrecalc(narrow.get(), 1, in8, out8, 0, 0, nullptr, nullptr), kStatusOk);
            for (int q = 0; q < c.outputs; ++q) {
                const uint16_t word = table.words[node * size_t(c.outputs) + size_t(q)];
                EXPECT_EQ(out16[q], word) << corner << " " << q;
                EXPECT_EQ(out8[q], word >> 8) << corner << " " << q;
                full = full || (out16[q] == 65535 && out8[q] == 255);
            }
        }
        EXPECT_TRUE(full);
    }
}

TEST(LinkOptBuild, CancelAtTheFirstProgressCallComputesNoPoint)
{
    struct Case {
        std::string source, destination;
        uint32_t optimise;
        StatusCode (*builder)(LinkOptContext*, LinkOptProgress, void*);
    };
    const Case cases[] = {
        {kBuildDefaultCmyk, kBuildDefaultCmyk, 1, LinkOptBuildCmykToCmyk},
        {kBuildDefaultCmyk, kBuildSrgb, 1, LinkOptBuildCmykToRgb},
        {kBuildSrgb, kAdobeRgb, 1, LinkOptBuildRgbToRgb},
        {kBuildSrgb, kBuildDefaultCmyk, 0, LinkOptBuildGeneric},
    };
    for (const Case& c : cases) {
        if (!BuildExists(c.destination)) continue;
        SCOPED_TRACE(c.source + " -> " + c.destination);
        BuildContext context = BuildPrepared(c.source, c.destination, 1, c.optimise, 5);
        ASSERT_TRUE(context);
        std::vector<int32_t> calls;
        auto cancel = [](void* user, int32_t progress) -> StatusCode {
            static_cast<std::vector<int32_t>*>(user)->push_back(progress);
            return 1;
        };
        EXPECT_EQ(c.builder(context.get(), cancel, &calls), kStatusCancelled);
        EXPECT_EQ(calls, std::vector<int32_t>{0});
        for (uint32_t i = 0; i < context->tableSize; ++i) ASSERT_EQ(context->wordTable[i], 0);
        // Letting it run: one call per step of the first input.
        calls.clear();
        auto keepGoing = [](void* user, int32_t progress) -> StatusCode {
            static_cast<std::vector<int32_t>*>(user)->push_back(progress);
            return 0;
        };
        EXPECT_EQ(c.builder(context.get(), keepGoing, &calls), kStatusOk);
        EXPECT_EQ(calls, (std::vector<int32_t>{0, 13107, 26214, 39321, 52428}));
    }
}

TEST(LinkOptBuild, RelativeColorimetricMapsNeitherLightnessNorChroma)
{
    // With intent 1 the searches aim at the source's own Lab: a fully
    // converged saturated node reads back its source Lab, whatever the
    // chroma-gain strength; with intent 2 the gain moves it.
    BuildContext context = BuildPrepared(kBuildSrgb, kAdobeRgb, 1, 1, 5);
    ASSERT_TRUE(context);
    const std::vector<uint16_t> plain = [&] {
        EXPECT_EQ(LinkOptBuildRgbToRgb(context.get(), nullptr, nullptr), kStatusOk);
        return std::vector<uint16_t>(context->wordTable, context->wordTable + context->tableSize);
    }();
    for (int k = 0; k < kLinkOptChromaEntries; ++k) context->chromaGain[k] = 3.0;
    ASSERT_EQ(LinkOptBuildRgbToRgb(context.get(), nullptr, nullptr), kStatusOk);
    EXPECT_EQ(plain, std::vector<uint16_t>(context->wordTable, context->wordTable + context->tableSize));

    BuildContext saturation = BuildPrepared(kBuildSrgb, kAdobeRgb, 2, 1, 5);
    ASSERT_TRUE(saturation);
    ASSERT_EQ(LinkOptBuildRgbToRgb(saturation.get(), nullptr, nullptr), kStatusOk);
    EXPECT_NE(plain, std::vector<uint16_t>(saturation->wordTable, saturation->wordTable + saturation->tableSize));

    // The CMYK to CMYK builder: white and black of one profile stay where
    // they are at intent 1 (no black-point mapping); intent 0 maps them.
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) return;
    const FilledTable relative = Fill(SearchOnly(fogra, kBuildDefaultCmyk, 1), 4, 4, 3);
    ASSERT_EQ(relative.status, kStatusOk);
    BuildContext lab = BuildPrepared(fogra, kBuildDefaultCmyk, 1, 1, 3);
    ASSERT_TRUE(lab);
    const double black[4] = {255, 255, 255, 255};
    double source[3], reached[3];
    ASSERT_EQ(LinkOptTransformLab(lab->sourceToLab, 4, black, source), kStatusOk);
    // The 50 % grey node (index 1 everywhere but K) keeps its lightness.
    const size_t mid = ((1 * 3 + 1) * 3 + 1) * 3 + 0;
    const double grey[4] = {128, 128, 128, 0};
    ASSERT_EQ(LinkOptTransformLab(lab->sourceToLab, 4, grey, source), kStatusOk);
    double out[4];
    for (int q = 0; q < 4; ++q) out[q] = relative.words[mid * 4 + size_t(q)] / 257.0;
    ASSERT_EQ(LinkOptDestinationLab(lab.get(), out, reached), kStatusOk);
    EXPECT_NEAR(reached[0], source[0], 1.5);
}

TEST(LinkOptBuild, EquallyLightSourceWhiteAndBlackKeepLightness)
{
    // Lightness is mapped from the source's white-to-black range; a source
    // without one keeps each colour's own lightness instead of dividing by 0.
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) GTEST_SKIP() << "no FOGRA39 profile";
    BuildContext flat = BuildPrepared(fogra, kBuildDefaultCmyk, 2, 1, 3);
    BuildContext relative = BuildPrepared(fogra, kBuildDefaultCmyk, 1, 1, 3);
    ASSERT_TRUE(flat && relative);
    flat->sourceWhiteL = flat->sourceBlackL = 100;
    ASSERT_EQ(LinkOptBuildCmykToCmyk(flat.get(), nullptr, nullptr), kStatusOk);
    ASSERT_EQ(LinkOptBuildCmykToCmyk(relative.get(), nullptr, nullptr), kStatusOk);
    for (uint32_t i = 0; i < flat->tableSize; ++i) ASSERT_TRUE(std::isfinite(flat->doubleTable[i])) << i;
    // White and the four-colour black are neutral enough for no chroma gain:
    // they come out as without any mapping.
    const uint32_t black = flat->tableSize - 4;
    for (uint32_t q = 0; q < 4; ++q) {
        EXPECT_EQ(flat->wordTable[q], relative->wordTable[q]) << q;
        EXPECT_EQ(flat->wordTable[black + q], relative->wordTable[black + q]) << q;
    }
}

// A six-colour printer profile with flat tables (every colour mid grey), in
// the folder.
std::string SixColourProfile(const TempFolder& folder)
{
    std::vector<uint16_t> toLab(64 * 3);
    for (size_t i = 0; i < 64; ++i) {
        toLab[i * 3] = 0x8000;
        toLab[i * 3 + 1] = toLab[i * 3 + 2] = 0x8080;
    }
    return SaveTwoPointPrinterProfile(folder.File("linkopt_six_colour.icc"),
                                      IccSig("6CLR"), IccSig("Lab "), {96.42, 100, 82.49}, "six colours", toLab,
                                      std::vector<uint16_t>(8 * 6, 0x4000));
}

TEST(TableEngineBuilders, EntryPicksTheBuilders)
{
    // K-pass level 3: every pair gets the straight conversion.
    const struct {
        std::string source, destination;
        int inputs, outputs;
    } pairs[] = {{kBuildDefaultCmyk, kBuildDefaultCmyk, 4, 4}, {kBuildDefaultCmyk, kBuildSrgb, 4, 3}, {kBuildSrgb, kAdobeRgb, 3, 3}};
    for (const auto& pair : pairs) {
        if (!BuildExists(pair.destination)) continue;
        SCOPED_TRACE(pair.source + " -> " + pair.destination);
        IccPrecalcParams params = Block(pair.source, pair.destination, 1);
        params.kPassLevel = 3;
        const FilledTable table = Fill(params, pair.inputs, pair.outputs, 3);
        ASSERT_EQ(table.status, kStatusOk);
        BuildContext generic = BuildPrepared(pair.source, pair.destination, 1, 0, 3);
        ASSERT_TRUE(generic);
        ASSERT_EQ(LinkOptBuildGeneric(generic.get(), nullptr, nullptr), kStatusOk);
        EXPECT_EQ(table.words, std::vector<uint16_t>(generic->wordTable, generic->wordTable + generic->tableSize));
        // Optimised (level 0) the table is another one.
        params.kPassLevel = 0;
        const FilledTable optimised = Fill(params, pair.inputs, pair.outputs, 3);
        ASSERT_EQ(optimised.status, kStatusOk);
        EXPECT_NE(optimised.words, table.words);
    }

    // A six-colour pair is never optimised; its flat tables give flat words.
    TempFolder folder;
    const std::string six = SixColourProfile(folder);
    ASSERT_FALSE(six.empty());
    const FilledTable sixTable = Fill(Block(six, six, 1), 6, 6, 3);
    ASSERT_EQ(sixTable.status, kStatusOk);
    for (size_t i = 0; i < sixTable.words.size(); ++i) ASSERT_EQ(sixTable.words[i], sixTable.words[i % 6]) << i;

    // A builder that fails makes the entry answer 1: black generation on a
    // three-output link.
    IccPrecalcParams black = Block(kBuildSrgb, kAdobeRgb, 1);
    black.separationMethod = 1;
    black.kPassLevel = 3;
    EXPECT_EQ(Fill(black, 3, 3, 3).status, 1);
    IccPrecalcParams sixBlack = Block(six, six, 1);
    sixBlack.separationMethod = 2;
    EXPECT_EQ(Fill(sixBlack, 6, 6, 3).status, 1);
}

TEST(LinkOptBuild, GenericRgbDisplayToCmykPrintsPaperWhiteAsZeros)
{
    // Never optimised (type 11), even when asked.
    const FilledTable table = Fill(Block(kBuildSrgb, kBuildDefaultCmyk, 1), 3, 4, 5);
    ASSERT_EQ(table.status, kStatusOk);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(table.words[table.words.size() - 4 + size_t(q)], 0) << q;
    // Black still prints.
    EXPECT_GT(table.words[3], 40000);
}

#if VANTARIS_HAVE_LCMS2

struct Lcms {
    cmsHTRANSFORM handle = nullptr;
    Lcms(const std::string& from, cmsUInt32Number fromFormat, const std::string& to, cmsUInt32Number toFormat,
         int intent)
    {
        cmsHPROFILE a = from.empty() ? cmsCreateLab4Profile(nullptr) : cmsOpenProfileFromFile(from.c_str(), "r");
        cmsHPROFILE b = to.empty() ? cmsCreateLab4Profile(nullptr) : cmsOpenProfileFromFile(to.c_str(), "r");
        handle = cmsCreateTransform(a, fromFormat, b, toFormat, cmsUInt32Number(intent), 0);
        cmsCloseProfile(a);
        cmsCloseProfile(b);
    }
    ~Lcms() { if (handle != nullptr) cmsDeleteTransform(handle); }
    Lcms(const Lcms&) = delete;
    Lcms& operator=(const Lcms&) = delete;
};

cmsUInt32Number BuildFormat(int channels) { return channels == 4 ? TYPE_CMYK_DBL : TYPE_RGB_DBL; }
double Scale(int channels) { return channels == 4 ? 100.0 / 255.0 : 1.0 / 255.0; }

cmsCIELab LabOf(const Lcms& toLab, const double* device, int channels)
{
    double in[4];
    for (int c = 0; c < channels; ++c) in[c] = device[c] * Scale(channels);
    cmsCIELab lab;
    cmsDoTransform(toLab.handle, in, &lab, 1);
    return lab;
}

double DeltaE00(const cmsCIELab& a, const cmsCIELab& b) { return cmsCIE2000DeltaE(&a, &b, 1, 1, 1); }

struct Figure {
    double sum = 0, worst = 0;
    int count = 0;
    void Add(double d)
    {
        sum += d;
        worst = std::max(worst, d);
        ++count;
    }
    double Mean() const { return count > 0 ? sum / count : 0; }
};

// Whether a Lab colour survives LittleCMS's round trip through a profile
// within 1 Delta E 2000 (inside its gamut).
bool Inside(const Lcms& toDevice, const Lcms& toLab, const cmsCIELab& lab)
{
    double device[4];
    cmsDoTransform(toDevice.handle, &lab, device, 1);
    cmsCIELab back;
    cmsDoTransform(toLab.handle, device, &back, 1);
    return DeltaE00(lab, back) <= 1.0;
}

// Every grid node of a table: its index in grid order, its device values and
// its grid indices.
template <typename Visit>
void ForEachNode(int inputs, int gridPoints, Visit visit)
{
    size_t points = 1;
    for (int i = 0; i < inputs; ++i) points *= size_t(gridPoints);
    int index[4] = {};
    for (size_t p = 0; p < points; ++p) {
        double device[4];
        for (int i = 0; i < inputs; ++i) device[i] = BuildNode(index[i], gridPoints);
        visit(p, device, index);
        for (int i = inputs - 1; i >= 0; --i) {
            if (++index[i] < gridPoints) break;
            index[i] = 0;
        }
    }
}

TEST(LinkOptOracle, GenericFollowsTheEngineAndLittleCms)
{
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) GTEST_SKIP() << "no FOGRA39 profile";
    struct Pair {
        std::string source, destination;
        int inputs, outputs;
        std::vector<int16_t> intents;
    };
    // The version-2 sRGB into the version-4 ps_cmyk (perceptual tables only)
    // meets at the connection space as a chain does, black and all.
    const std::vector<Pair> pairs = {{kBuildSrgb, kBuildDefaultCmyk, 3, 4, {0, 1}},
                                     {fogra, kBuildSrgb, 4, 3, {0, 1}},
                                     {kBuildSrgb, kBuildIcc + "ghostscript/ps_cmyk.icc", 3, 4, {0}}};
    for (const Pair& pair : pairs)
        for (int16_t intent : pair.intents) {
            SCOPED_TRACE(pair.source + " -> " + pair.destination + " intent " + std::to_string(intent));
            const int n = 9;
            IccPrecalcParams params = Block(pair.source, pair.destination, intent);
            params.kPassLevel = 3;
            params.cornerAnchoringOff = 1;
            const FilledTable table = Fill(params, pair.inputs, pair.outputs, n);
            ASSERT_EQ(table.status, kStatusOk);
            // Our own engine's two-profile chain at the same nodes.
            IccMatch* chain = IccNewMatch();
            FileSpec specs[2];
            PathSet(&specs[0], pair.source);
            PathSet(&specs[1], pair.destination);
            const uint16_t intents[1] = {uint16_t(intent)};
            ASSERT_EQ(IccLinkProfileFiles(chain, 0, 0, 2, specs, intents), kStatusOk);
            const Lcms link(pair.source, BuildFormat(pair.inputs), pair.destination, BuildFormat(pair.outputs), intent);
            const Lcms destinationLab(pair.destination, BuildFormat(pair.outputs), "", TYPE_Lab_DBL,
                                      INTENT_RELATIVE_COLORIMETRIC);
            Figure words, colour;
            size_t points = table.words.size() / size_t(pair.outputs);
            int index[4] = {};
            for (size_t p = 0; p < points; ++p) {
                uint16_t in[16] = {}, out[16] = {};
                double device[4];
                for (int i = 0; i < pair.inputs; ++i) {
                    device[i] = index[i] * 255.0 / (n - 1);
                    in[i] = uint16_t(std::trunc(device[i] * 257));
                }
                ASSERT_EQ(IccApplyMatch(in, out, chain, 2), kStatusOk);
                double ours[4], theirs[4], lcmsIn[4];
                for (int q = 0; q < pair.outputs; ++q) {
                    const uint16_t word = table.words[p * size_t(pair.outputs) + size_t(q)];
                    words.Add(std::fabs(double(word) - out[q]));
                    ours[q] = word / 257.0;
                }
                for (int i = 0; i < pair.inputs; ++i) lcmsIn[i] = device[i] * Scale(pair.inputs);
                cmsDoTransform(link.handle, lcmsIn, theirs, 1);
                for (int q = 0; q < pair.outputs; ++q) theirs[q] /= Scale(pair.outputs);
                colour.Add(DeltaE00(LabOf(destinationLab, ours, pair.outputs),
                                    LabOf(destinationLab, theirs, pair.outputs)));
                for (int i = pair.inputs - 1; i >= 0; --i) {
                    if (++index[i] < n) break;
                    index[i] = 0;
                }
            }
            IccFreeMatch(chain);
            std::printf("generic %s -> %s intent %d: words from our chain mean %.2f max %.0f; dE00 to LittleCMS "
                        "mean %.3f max %.3f\n",
                        pair.source.c_str(), pair.destination.c_str(), intent, words.Mean(), words.worst,
                        colour.Mean(), colour.worst);
            EXPECT_LE(words.worst, 8);
            EXPECT_LE(colour.Mean(), 0.1);
            EXPECT_LE(colour.worst, 1.0);
        }
}

// Delta E 2000 between each node's source colour and the colour its table
// output prints, over the nodes inside the destination's gamut. Words are
// read as device values by the divisor (257: the ICC scale).
Figure NodeColour(const std::vector<uint16_t>& words, int inputs, int outputs, int n, const std::string& source,
                  const std::string& destination, double divisor)
{
    const Lcms sourceLab(source, BuildFormat(inputs), "", TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    const Lcms destinationLab(destination, BuildFormat(outputs), "", TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    const Lcms destinationDevice("", TYPE_Lab_DBL, destination, BuildFormat(outputs), INTENT_RELATIVE_COLORIMETRIC);
    Figure figure;
    ForEachNode(inputs, n, [&](size_t p, const double* device, const int*) {
        const cmsCIELab target = LabOf(sourceLab, device, inputs);
        if (!Inside(destinationDevice, destinationLab, target)) return;
        double out[4];
        for (int q = 0; q < outputs; ++q)
            out[q] = std::min(words[p * size_t(outputs) + size_t(q)] / divisor, 255.0);
        figure.Add(DeltaE00(target, LabOf(destinationLab, out, outputs)));
    });
    return figure;
}

cmsUInt32Number BuildFormat16(int channels) { return channels == 4 ? TYPE_CMYK_16 : TYPE_RGB_16; }

// LittleCMS's own device link of a pair, relative colorimetric, on a grid of
// n points, read at the grid's nodes: words on the ICC scale.
std::vector<uint16_t> LcmsLinkWords(const std::string& source, int inputs, const std::string& destination,
                                    int outputs, int n)
{
    cmsHPROFILE a = cmsOpenProfileFromFile(source.c_str(), "r");
    cmsHPROFILE b = cmsOpenProfileFromFile(destination.c_str(), "r");
    cmsHTRANSFORM t = cmsCreateTransform(a, BuildFormat16(inputs), b, BuildFormat16(outputs), INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHPROFILE linkProfile = cmsTransform2DeviceLink(t, 4.3, cmsFLAGS_GRIDPOINTS(n));
    cmsDeleteTransform(t);
    cmsHTRANSFORM viaLink = cmsCreateTransform(linkProfile, BuildFormat16(inputs), nullptr, BuildFormat16(outputs), 0, 0);
    size_t points = 1;
    for (int i = 0; i < inputs; ++i) points *= size_t(n);
    std::vector<uint16_t> words(points * size_t(outputs));
    ForEachNode(inputs, n, [&](size_t p, const double* device, const int*) {
        uint16_t in[4];
        for (int i = 0; i < inputs; ++i) in[i] = uint16_t(std::lround(device[i] * 257));
        cmsDoTransform(viaLink, in, &words[p * size_t(outputs)], 1);
    });
    cmsDeleteTransform(viaLink);
    cmsCloseProfile(linkProfile);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return words;
}

TEST(LinkOptOracle, CmykToCmykMeetsItsTargetsBesideLittleCmsAndCollink)
{
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) GTEST_SKIP() << "no FOGRA39 profile";
    const int n = 17;
    const FilledTable table = Fill(Block(fogra, kBuildDefaultCmyk, 1), 4, 4, n);  // every pass on
    ASSERT_EQ(table.status, kStatusOk);
    const Figure ours = NodeColour(table.words, 4, 4, n, fogra, kBuildDefaultCmyk, 257.0);
    const Figure lcms = NodeColour(LcmsLinkWords(fogra, 4, kBuildDefaultCmyk, 4, n), 4, 4, n, fogra, kBuildDefaultCmyk, 257.0);

    std::printf("CMYK to CMYK fogra39 -> default_cmyk, intent 1, grid 17, every pass: dE00 mean %.3f max %.3f over "
                "%d in-gamut nodes; LittleCMS link mean %.3f max %.3f\n",
                ours.Mean(), ours.worst, ours.count, lcms.Mean(), lcms.worst);
    EXPECT_GT(ours.count, 1000);
    EXPECT_LE(ours.Mean(), 1.0);
    EXPECT_LE(ours.worst, 4.0);
}

// Delta E 2000 between a CMYK source's colours and what a CMYK to RGB link
// prints, at device values in tenths of full (mostly between the grid's
// nodes) inside the destination's gamut. The link is applied to 16-bit
// samples: our table through our engine's precalculated transform, or
// LittleCMS's device link of the same grid through LittleCMS.
Figure LinkColourBetweenNodes(const std::function<void(const uint16_t*, uint16_t*)>& link,
                              const std::string& source, const std::string& destination)
{
    const Lcms sourceLab(source, TYPE_CMYK_DBL, "", TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    const Lcms destinationLab(destination, TYPE_RGB_DBL, "", TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    const Lcms destinationDevice("", TYPE_Lab_DBL, destination, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC);
    Figure figure;
    ForEachNode(4, 11, [&](size_t, const double* device, const int*) {
        const cmsCIELab target = LabOf(sourceLab, device, 4);
        if (!Inside(destinationDevice, destinationLab, target)) return;
        uint16_t in[4], out[3];
        for (int i = 0; i < 4; ++i) in[i] = uint16_t(std::lround(device[i] * 257));
        link(in, out);
        const double printed[3] = {out[0] / 257.0, out[1] / 257.0, out[2] / 257.0};
        figure.Add(DeltaE00(target, LabOf(destinationLab, printed, 3)));
    });
    return figure;
}

TEST(LinkOptOracle, CmykToRgbMeetsItsTargetsBesideLittleCms)
{
    // With the passes off, the search and its smoothing meet the source's
    // colours about as well as LittleCMS's device link of the same grid does
    // between the nodes; at the nodes their only error is the search's. The
    // K-axis and corner passes then move black and the primaries on purpose.
    const int n = 17;
    std::vector<std::string> sources = {kBuildDefaultCmyk};
    if (BuildExists(Fogra39())) sources.push_back(Fogra39());
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        cmsHPROFILE a = cmsOpenProfileFromFile(source.c_str(), "r");
        cmsHPROFILE b = cmsOpenProfileFromFile(kBuildSrgb.c_str(), "r");
        cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_CMYK_16, b, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsHPROFILE linkProfile = cmsTransform2DeviceLink(t, 4.3, cmsFLAGS_GRIDPOINTS(n));
        cmsHTRANSFORM viaLink = cmsCreateTransform(linkProfile, TYPE_CMYK_16, nullptr, TYPE_RGB_16, 0, 0);
        const Figure lcms = LinkColourBetweenNodes(
            [&](const uint16_t* in, uint16_t* out) { cmsDoTransform(viaLink, in, out, 1); }, source, kBuildSrgb);
        cmsDeleteTransform(viaLink);
        cmsCloseProfile(linkProfile);
        cmsDeleteTransform(t);
        cmsCloseProfile(a);
        cmsCloseProfile(b);

        const IccPrecalcParams searchOnly = SearchOnly(source, kBuildSrgb, 1);
        const Precalc ours = EnginePrecalc(searchOnly, true, 3);
        ASSERT_TRUE(ours);
        const Figure between = LinkColourBetweenNodes(
            [&](const uint16_t* in, uint16_t* out) { IccApplyPrecalc(ours.get(), 1, in, out, 0, 0, nullptr, nullptr); },
            source, kBuildSrgb);
        const FilledTable table = Fill(searchOnly, 4, 3, n);
        ASSERT_EQ(table.status, kStatusOk);
        const Figure nodes = NodeColour(table.words, 4, 3, n, source, kBuildSrgb, 257.0);
        const FilledTable passes = Fill(Block(source, kBuildSrgb, 1), 4, 3, n);
        ASSERT_EQ(passes.status, kStatusOk);
        const Figure every = NodeColour(passes.words, 4, 3, n, source, kBuildSrgb, 257.0);
        std::printf("CMYK to RGB %s -> sRGB, intent 1, grid 17, dE00 mean/max: no pass between the nodes %.3f/%.3f "
                    "over %d values, LittleCMS link %.3f/%.3f; at the nodes no pass %.3f/%.3f, every pass %.3f/%.3f\n",
                    source.c_str(), between.Mean(), between.worst, between.count, lcms.Mean(), lcms.worst,
                    nodes.Mean(), nodes.worst, every.Mean(), every.worst);
        EXPECT_GT(between.count, 1000);
        EXPECT_LE(between.Mean(), 1.5 * lcms.Mean());
        EXPECT_LE(nodes.Mean(), 0.15);
        // Smoothed nodes just outside sRGB stay within 2.
        EXPECT_LE(nodes.worst, 2.0);
    }
}

TEST(LinkOptOracle, RgbToCmykAndCmykToCmykBesideLittleCms)
{
    // The straight conversion into a printer (RGB display to CMYK) and the
    // searched CMYK to CMYK link, passes off, against LittleCMS's device
    // links of the same grid.
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) GTEST_SKIP() << "no FOGRA39 profile";
    struct Pair {
        std::string source, destination;
        int inputs, n;
        double mean, worst;  // ours may not be worse than these
    };
    for (const Pair& pair : {Pair{kBuildSrgb, fogra, 3, 17, 0.45, 1.05}, Pair{kBuildSrgb, kBuildDefaultCmyk, 3, 17, 0.47, 1.05},
                             Pair{fogra, kBuildDefaultCmyk, 4, 17, 0.33, 2.5}}) {
        SCOPED_TRACE(pair.source + " -> " + pair.destination);
        const FilledTable table = Fill(SearchOnly(pair.source, pair.destination, 1), pair.inputs, 4, pair.n);
        ASSERT_EQ(table.status, kStatusOk);
        const Figure ours = NodeColour(table.words, pair.inputs, 4, pair.n, pair.source, pair.destination, 257.0);
        const Figure lcms = NodeColour(LcmsLinkWords(pair.source, pair.inputs, pair.destination, 4, pair.n),
                                       pair.inputs, 4, pair.n, pair.source, pair.destination, 257.0);
        std::printf("%s -> %s, intent 1, grid %d, no pass: dE00 mean %.3f max %.3f over %d nodes; LittleCMS link "
                    "mean %.3f max %.3f\n",
                    pair.source.c_str(), pair.destination.c_str(), pair.n, ours.Mean(), ours.worst, ours.count,
                    lcms.Mean(), lcms.worst);
        EXPECT_GT(ours.count, 100);
        EXPECT_LE(ours.Mean(), pair.mean);
        EXPECT_LE(ours.worst, pair.worst);
    }
}

TEST(LinkOptOracle, RgbToRgbAgreesWithLittleCms)
{
    if (!BuildExists(kAdobeRgb)) GTEST_SKIP() << "no AdobeRGB1998.icc";
    const int n = 17;
    // Corner anchoring sends sRGB's primaries to AdobeRGB's on purpose; the
    // colorimetric comparison leaves the passes off.
    const FilledTable table = Fill(SearchOnly(kBuildSrgb, kAdobeRgb, 1), 3, 3, n);
    ASSERT_EQ(table.status, kStatusOk);
    const Lcms link(kBuildSrgb, TYPE_RGB_DBL, kAdobeRgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC);
    const Lcms adobeLab(kAdobeRgb, TYPE_RGB_DBL, "", TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    // Below about 6 units a gamma-2.2 channel beside bright ones changes the
    // engine's 16-bit XYZ by a word or two per unit at most, which its Lab
    // words do not always show: no search through the engine can place such
    // a value closer than a few units.
    constexpr double kResolved = 6;
    Figure units, colour, unresolved;
    int beyondOne = 0;
    ForEachNode(3, n, [&](size_t p, const double* device, const int*) {
        double in[3], expected[3], ours[3];
        for (int i = 0; i < 3; ++i) in[i] = device[i] / 255;
        cmsDoTransform(link.handle, in, expected, 1);
        for (int q = 0; q < 3; ++q) {
            expected[q] = std::clamp(expected[q], 0.0, 1.0) * 255;
            ours[q] = table.words[p * 3 + size_t(q)] / 257.0;
            const double d = std::fabs(ours[q] - expected[q]);
            units.Add(d);
            if (expected[q] >= kResolved) beyondOne += d > 1 ? 1 : 0;
            else unresolved.Add(d);
        }
        colour.Add(DeltaE00(LabOf(adobeLab, ours, 3), LabOf(adobeLab, expected, 3)));
    });
    std::printf("RGB to RGB sRGB -> AdobeRGB, intent 1, grid 17, no pass: mean %.3f max %.3f device units from "
                "LittleCMS, %d of %d values from %.0f up beyond 1, below that max %.3f; dE00 mean %.3f max %.3f\n",
                units.Mean(), units.worst, beyondOne, units.count - unresolved.count, kResolved, unresolved.worst,
                colour.Mean(), colour.worst);
    EXPECT_LE(units.Mean(), 0.1);
    EXPECT_EQ(beyondOne, 0);
    EXPECT_LE(unresolved.worst, 3.0);
    EXPECT_LE(colour.worst, 0.5);
}

TEST(LinkOptOracle, PerceptualNeutralsLandOnTheLightnessMapping)
{
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) GTEST_SKIP() << "no FOGRA39 profile";
    const int n = 9;
    const FilledTable table = Fill(SearchOnly(fogra, kBuildDefaultCmyk, 0), 4, 4, n);
    ASSERT_EQ(table.status, kStatusOk);
    BuildContext context = BuildPrepared(fogra, kBuildDefaultCmyk, 0, 1, n);
    ASSERT_TRUE(context);
    const double lb = context->destBlackL * 0.98;
    Figure figure;
    ForEachNode(4, n, [&](size_t p, const double* device, const int*) {
        double lab[3];
        ASSERT_EQ(LinkOptTransformLab(context->sourceToLab, 4, device, lab), kStatusOk);
        if (std::hypot(lab[1] - 128, lab[2] - 128) > 2 || lab[0] < 80 || lab[0] > 200) return;
        const double lm = lb + (context->destWhiteL - lb) * (lab[0] - context->sourceBlackL) /
                                   (context->sourceWhiteL - context->sourceBlackL);
        double out[4], reached[3];
        for (int q = 0; q < 4; ++q) out[q] = table.words[p * 4 + size_t(q)] / 257.0;
        ASSERT_EQ(LinkOptDestinationLab(context.get(), out, reached), kStatusOk);
        figure.Add(std::fabs(reached[0] - lm));
    });
    std::printf("intent 0 neutral mid-tones: |L - Lm| mean %.3f max %.3f (L on 0..255) over %d nodes\n",
                figure.Mean(), figure.worst, figure.count);
    EXPECT_GT(figure.count, 3);
    EXPECT_LE(figure.worst, 1.5);  // the search's tolerance, plus the table's word
}

TEST(TableEngineBuilders, BlackGenerationAfterTheCmykBuilderTradesGreyForK)
{
    const std::string fogra = Fogra39();
    if (!BuildExists(fogra)) GTEST_SKIP() << "no FOGRA39 profile";
    const int n = 9;
    const FilledTable plain = Fill(SearchOnly(fogra, kBuildDefaultCmyk, 1), 4, 4, n);
    ASSERT_EQ(plain.status, kStatusOk);
    const Lcms destinationLab(kBuildDefaultCmyk, TYPE_CMYK_DBL, "", TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC);
    for (uint32_t method : {1u, 2u}) {
        IccPrecalcParams params = SearchOnly(fogra, kBuildDefaultCmyk, 1);
        params.separationMethod = method;
        params.blackStart = 20;
        params.maxBlack = 95;
        params.totalInkLimit = 320;
        const FilledTable black = Fill(params, 4, 4, n);
        ASSERT_EQ(black.status, kStatusOk);
        Figure colour;
        int neutral = 0;
        ForEachNode(4, n, [&](size_t p, const double*, const int*) {
            double before[4], after[4];
            for (int q = 0; q < 4; ++q) {
                before[q] = plain.words[p * 4 + size_t(q)] / 257.0;
                after[q] = black.words[p * 4 + size_t(q)] / 257.0;
            }
            const cmsCIELab printed = LabOf(destinationLab, before, 4);
            colour.Add(DeltaE00(printed, LabOf(destinationLab, after, 4)));
            // Nodes that print neutral and dark enough to lie beyond the black
            // start trade their grey component for K (below the K limit).
            if (std::hypot(printed.a, printed.b) < 3 && printed.L < 60 && before[3] < 100 &&
                std::min({before[0], before[1], before[2]}) > 60) {
                ++neutral;
                EXPECT_LT(after[0] + after[1] + after[2], before[0] + before[1] + before[2] - 3) << p;
                EXPECT_GT(after[3], before[3] + 1) << p;
            }
        });
        EXPECT_GT(neutral, 10);
        std::printf("black generation method %u after the CMYK builder: %d neutral nodes; colour change dE00 mean "
                    "%.3f max %.3f\n",
                    method, neutral, colour.Mean(), colour.worst);
    }
}

#endif

}  // namespace
