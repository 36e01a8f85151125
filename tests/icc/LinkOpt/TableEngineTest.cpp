// The table-engine entry's refusals and statuses, and black generation on
// small synthetic tables.
#include "icc/LinkOpt/TableEngine.h"

#include "icc/Engine/IccPrecalc.h"
#include "icc/LinkOpt/LinkOpt.h"
#include "icc/Profile/IccStatus.h"
#include "foundation/Files/FileSpec.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kEngineDefaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

IccPrecalcParams EngineBlock(const std::string& source, const std::string& destination, int16_t intent = 1)
{
    IccPrecalcParams params{};
    params.useTableEngine = 1;
    std::strncpy(params.sourceProfile, source.c_str(), sizeof params.sourceProfile - 1);
    std::strncpy(params.destinationProfile, destination.c_str(), sizeof params.destinationProfile - 1);
    params.intent = intent;
    return params;
}

TEST(TableEngine, EntryStatuses)
{
    const std::string lab = "/usr/share/color/icc/ghostscript/lab.icc";
    const std::string gray = "/usr/share/color/icc/Gray.icc";
    const std::string srgb = "/usr/share/color/icc/sRGB.icc";
    struct Case {
        const char* what;
        IccPrecalcParams params;
        int inputs, outputs;
        StatusCode status;
    };
    IccPrecalcParams method3 = EngineBlock("/nonexistent/a.icc", "/nonexistent/b.icc");
    method3.separationMethod = 3;
    IccPrecalcParams rgbBlack = EngineBlock(srgb, srgb);
    rgbBlack.separationMethod = 1;
    rgbBlack.kPassLevel = 3;
    const Case cases[] = {
        // Refused before any file is opened.
        {"separation method 3", method3, 4, 4, 2002},
        {"intent 9", EngineBlock(kEngineDefaultCmyk, kEngineDefaultCmyk, 9), 4, 4, kStatusRenderOptInvalid},
        {"missing profile", EngineBlock("/nonexistent/a.icc", kEngineDefaultCmyk), 4, 4, kStatusProfileCannotOpen},
        {"Lab to printer", EngineBlock(lab, kEngineDefaultCmyk), 3, 4, 3},
        // The tag counts must be the table's: a one-channel display read as
        // three, or a caller's grid of other counts, is never written.
        {"grey display", EngineBlock(gray, srgb), 1, 3, kStatusIllegalArgument},
        {"other input count", EngineBlock(kEngineDefaultCmyk, kEngineDefaultCmyk), 3, 4, kStatusIllegalArgument},
        // Prepared and built, but black generation needs four outputs.
        {"failing builder", rgbBlack, 3, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> grid(size_t(std::pow(3, c.inputs)) * c.outputs, 0xBEEF);
        EXPECT_EQ(LutFillGridByTableEngine(grid.data(), &c.params, c.inputs, c.outputs, 3), c.status);
        for (uint16_t w : grid) ASSERT_EQ(w, 0xBEEF);
    }
}

// A copy of ps_cmyk.icc whose A2B0 claims another input count, in the folder.
std::string CraftedCount(const TempFolder& folder, uint8_t count)
{
    std::ifstream in("/usr/share/color/icc/ghostscript/ps_cmyk.icc", std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(data[at])) << 24 | uint32_t(uint8_t(data[at + 1])) << 16 |
               uint32_t(uint8_t(data[at + 2])) << 8 | uint8_t(data[at + 3]);
    };
    for (uint32_t i = 0; i < be32(128); ++i)
        if (std::memcmp(&data[132 + 12 * i], "A2B0", 4) == 0) data[be32(132 + 12 * i + 4) + 8] = char(count);
    const std::string path = folder.File("crafted_count_" + std::to_string(count) + ".icc");
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    return path;
}

TEST(TableEngine, ACraftedCountNeverReachesTheGrid)
{
    TempFolder folder;
    for (uint8_t count : {uint8_t(3), uint8_t(9), uint8_t(200)}) {
        SCOPED_TRACE(int(count));
        const std::string crafted = CraftedCount(folder, count);
        IccPrecalcParams params = EngineBlock(crafted, crafted, 0);
        params.kPassLevel = 3;  // not optimised: the A2B0 tag is read
        std::vector<uint16_t> grid(81 * 4, 0xBEEF);
        const StatusCode status = LutFillGridByTableEngine(grid.data(), &params, 4, 4, 3);
        // Refused by the tag loader (5005), the engine's transform (4) or the
        // count check (20003): never copied into the grid.
        EXPECT_TRUE(status == kStatusProfileTagNotFound || status == 4 || status == kStatusIllegalArgument) << status;
        for (uint16_t w : grid) ASSERT_EQ(w, 0xBEEF);
    }
}

TEST(TableEngine, PrecalcFromProfilesPassesTheBareStatus)
{
    FileSpec specs[2];
    PathSet(&specs[0], kEngineDefaultCmyk);
    PathSet(&specs[1], kEngineDefaultCmyk);
    const uint16_t intents[1] = {1};
    IccPrecalcParams params = EngineBlock(kEngineDefaultCmyk, kEngineDefaultCmyk);
    params.separationMethod = 3;
    IccPrecalc* precalc = nullptr;
    EXPECT_EQ(IccNewPrecalcFromProfiles(0, 0, 2, specs, intents, 0, nullptr, nullptr, 1, &params, &precalc), 2002);
    EXPECT_EQ(precalc, nullptr);
}

struct EngineReleaser {
    void operator()(LinkOptContext* context) const
    {
        SepBlackFree(context);
        LinkOptRelease(context);
        delete context;
    }
};
using EngineContext = std::unique_ptr<LinkOptContext, EngineReleaser>;

// A prepared CMYK context with a one-input table of `points` colours.
EngineContext CmykTable(const std::vector<std::array<double, 4>>& colours, int method)
{
    EngineContext context(new LinkOptContext{});
    context->intent = 1;
    EXPECT_EQ(LinkOptPrepare(kEngineDefaultCmyk.c_str(), kEngineDefaultCmyk.c_str(), context.get()), kStatusOk);
    context->inputs = 1;
    context->gridPoints = int16_t(colours.size());
    context->separationMethod = method;
    context->doubleTable = new double[colours.size() * 4];
    context->wordTable = new uint16_t[colours.size() * 4]();
    for (size_t i = 0; i < colours.size(); ++i)
        for (int c = 0; c < 4; ++c) context->doubleTable[i * 4 + c] = colours[i][c];
    return context;
}

TEST(SepBlack, BlackReferenceZeroOnlyRewritesWords)
{
    for (int method : {1, 2}) {
        EngineContext context = CmykTable({{0, 0, 0, 0}, {100.7, 100.3, 99.9, 10.5}, {250.2, 240.6, 230.9, 0.4}}, method);
        context->blackStart = 10;
        context->maxBlack = 90;
        context->totalInkLimit = 300;
        ASSERT_EQ(SepGenerateBlack(context.get()), kStatusOk);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(context->wordTable[i], uint16_t(std::trunc(context->doubleTable[i] * 257))) << method << " " << i;
        EXPECT_EQ(context->black.factor, 0.0);
        EXPECT_EQ(context->black.softCurve, nullptr);  // freed before return
    }
}

TEST(SepBlack, RefusesOtherThanFourOutputsAndMethod3)
{
    EngineContext context = CmykTable({{0, 0, 0, 0}}, 1);
    context->outputs = 3;
    EXPECT_EQ(SepGenerateBlack(context.get()), 9);
    context->outputs = 5;
    EXPECT_EQ(SepGenerateBlack(context.get()), 9);
    context->outputs = 4;
    context->separationMethod = 3;
    EXPECT_EQ(SepGenerateBlack(context.get()), 2002);
}

TEST(SepBlack, CurvesFactorAndSoftLimitByHand)
{
    EngineContext context = CmykTable({{0, 0, 0, 0}}, 1);
    context->blackStart = 20;
    context->maxBlack = 90;
    context->totalInkLimit = 300;
    for (double& r : context->black.reference) r = 255;
    ASSERT_EQ(SepBlackPrepare(context.get()), kStatusOk);
    const LinkOptBlackState& black = context->black;
    EXPECT_DOUBLE_EQ(black.blackStart, 51);
    EXPECT_DOUBLE_EQ(black.maxBlack, 229.5);
    EXPECT_DOUBLE_EQ(black.inkLimit, 765);
    EXPECT_EQ(black.taperLimit, 10);
    // Grey table row 5: C = M = Y = 50, K = 54 percent.
    EXPECT_EQ(black.greyTable[0 * 11 + 5], 50);
    EXPECT_EQ(black.greyTable[3 * 11 + 5], 54);
    // Curves through the grey table's ends; the K of 50 % ink is near 54 %.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(black.kFromChannel[c * 256 + 0], 0, 1e-9);
        EXPECT_NEAR(black.kFromChannel[c * 256 + 255], 255, 1e-9);
        EXPECT_NEAR(black.kFromChannel[c * 256 + 51], 0.22 * 255, 0.5);  // 20 % ink -> 22 % K
        EXPECT_NEAR(black.channelFromK[c * 256 + 255], 255, 1e-9);
    }
    // Factor: with g = 255 and l = 204 the removed ink is 3 x channel(204).
    const double removed = 3 * black.channelFromK[204];
    EXPECT_NEAR(black.factor, (765 + 229.5 - 765) / removed, 1e-12);
    // Soft limit: 153 and 165.75 pass, the generated maximum becomes the
    // maximum black.
    ASSERT_NE(black.softCurve, nullptr);
    EXPECT_NEAR(black.softCurve[153], 153, 0.6);
    EXPECT_NEAR(black.softCurve[165], 165, 0.8);
    EXPECT_NEAR(black.softCurve[black.softLength - 1], 229.5, 1e-6);
    double result[4];
    const double ref[4] = {255, 255, 255, 255};
    SepBlackMethod2(ref, context.get(), result, 0);
    EXPECT_NEAR(result[3], 229.5, 1e-6);
}

// A context of the method prepared for black generation from 10 % with at
// most 100 % black and 350 % ink.
EngineContext PreparedBlack(int method)
{
    EngineContext context = CmykTable({{0, 0, 0, 0}}, method);
    context->blackStart = 10;
    context->maxBlack = 100;
    context->totalInkLimit = 350;
    for (double& r : context->black.reference) r = 255;
    EXPECT_EQ(SepBlackPrepare(context.get()), kStatusOk);
    EXPECT_GT(context->black.factor, 0);
    return context;
}

TEST(SepBlack, Method1KeepsChromaticColoursAtTheTaperLimit)
{
    EngineContext context = PreparedBlack(1);
    ASSERT_GT(context->black.factor, 0);
    const double colour[4] = {180, 170, 160, 20};
    double result[4];
    for (double chroma : {10.0, 25.0}) {
        SepBlackMethod1(colour, context.get(), result, chroma);
        for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(result[c], colour[c]) << chroma;
        // No K is added; K still passes the soft limit.
        EXPECT_DOUBLE_EQ(result[3], context->black.softCurve[20]) << chroma;
    }
    // A neutral one trades its grey component for K.
    SepBlackMethod1(colour, context.get(), result, 0);
    for (int c = 0; c < 3; ++c) EXPECT_LT(result[c], colour[c]);
    EXPECT_GT(result[3], colour[3]);
}

TEST(SepBlack, Method2TapersOnlyTheChannelsAboveTheirMaximum)
{
    EngineContext context = PreparedBlack(2);
    ASSERT_GT(context->black.factor, 0);
    // Cyan at 250 is above its maximum (244.8), magenta and yellow are not.
    const double colour[4] = {250, 120, 120, 0};
    double neutral[4], chromatic[4];
    SepBlackMethod2(colour, context.get(), neutral, 0);
    SepBlackMethod2(colour, context.get(), chromatic, 9);  // taper (cos(pi / 2) + 1) / 2
    for (int c = 0; c < 3; ++c) ASSERT_LT(neutral[c], colour[c]) << c;
    EXPECT_NEAR(colour[0] - chromatic[0], 0.5 * (colour[0] - neutral[0]), 1e-9);
    for (int c = 1; c < 3; ++c) EXPECT_DOUBLE_EQ(chromatic[c], neutral[c]) << c;
    // The K added does not depend on the chroma.
    EXPECT_DOUBLE_EQ(chromatic[3], neutral[3]);
}

}  // namespace
