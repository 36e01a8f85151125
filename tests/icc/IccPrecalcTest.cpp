// Precalculated transforms: the flag word, grid points by quality, which
// evaluators fill the table, and the null cases. Their accuracy against
// LittleCMS is checked with the chains in IccMatchLcmsTest.
#include "icc/IccPrecalc.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct MatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};
struct PrecalcFree {
    void operator()(IccPrecalc* precalc) const { IccFreePrecalc(precalc); }
};

TEST(IccPrecalc, FlagFields)
{
    struct Case {
        int field;
        uint32_t value, expected;
    };
    for (const Case& c : {Case{0, 2, 0x3}, Case{1, 0, 0x80}, Case{2, 1, 0x8}, Case{3, 7, 0x70}, Case{4, 3, 0xC00},
                          Case{5, 1, 0}, Case{-1, 1, 0}}) {
        EXPECT_EQ(IccSetPrecalcFlag(0, c.field, c.value), c.expected) << c.field;
    }
    // Replacing a field keeps the others.
    EXPECT_EQ(IccSetPrecalcFlag(0xFFFFFFFFu, 3, 2), 0xFFFFFFAFu);
}

TEST(IccPrecalc, GridPointsByQuality)
{
    const ColorDataType spaces[] = {kColorGray, kColorRGB, kColorCMYK, IccSig("6CLR"), IccSig("8CLR")};
    const uint32_t expected[][5] = {{3, 3, 3, 3, 3},    {5, 5, 5, 5, 5},    {9, 9, 9, 9, 9},
                                    {17, 17, 17, 17, 17}, {33, 33, 33, 33, 33}, {9, 9, 5, 3, 3},
                                    {17, 17, 9, 5, 5},  {33, 33, 17, 9, 5}, {9, 9, 9, 9, 9}};
    for (uint32_t code = 0; code < 9; ++code)
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(IccGridPointsForQuality(code, spaces[s]), expected[code][s]) << code << " " << s;
}

TEST(IccPrecalc, FillByMatch)
{
    // An empty chain passes colours through, so the table is the identity.
    std::unique_ptr<IccMatch, MatchFree> match(IccNewMatch());
    match->sourceSpace = match->destSpace = kColorCMYK;
    IccPrecalc* raw = nullptr;
    ASSERT_EQ(IccNewPrecalc(match.get(), IccSetPrecalcFlag(0, 2, 1), &raw), kStatusOk);
    std::unique_ptr<IccPrecalc, PrecalcFree> precalc(raw);
    EXPECT_EQ(precalc->lut->gridPoints, 17u); // quality 0 is 7
    EXPECT_EQ(precalc->lut->inputTablesSet, 1u);
    EXPECT_EQ(IccGetPrecalcSourceSpace(precalc.get()), kColorCMYK);
    const uint16_t in[4] = {1000, 30000, 65535, 0};
    uint16_t out[4];
    ASSERT_EQ(IccApplyPrecalc(precalc.get(), 1, in, out, 0, 0, nullptr, nullptr), kStatusOk);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[c], in[c], 1);

    // A per-stage callback samples the whole chain at the nodes only.
    IccSetMatchCallbacks(match.get(), [](int16_t, int16_t, ColorDataType, uint16_t*, void*) {}, nullptr, nullptr);
    ASSERT_EQ(IccNewPrecalc(match.get(), 0, &raw), kStatusOk);
    precalc.reset(raw);
    EXPECT_EQ(precalc->lut->inputTablesSet, 0u);
    EXPECT_EQ(precalc->lut->entrySize, 1u);

    // The table engine is not part of this build; nothing is returned.
    IccSetMatchCallbacks(match.get(), nullptr, nullptr, nullptr);
    IccSetCurveSplitMode(match.get(), 0);
    const IccPrecalcParams tableEngine{1};
    IccPrecalc untouched{};
    raw = &untouched;
    EXPECT_EQ(IccNewPrecalcWithParams(match.get(), 0, &tableEngine, &raw), kStatusNotDefined);
    EXPECT_EQ(raw, nullptr);
}

TEST(IccPrecalc, NullTransform)
{
    uint16_t out[3] = {9, 9, 9};
    EXPECT_EQ(IccApplyPrecalc(nullptr, 1, out, out, 0, 0, nullptr, nullptr), kStatusNoObject);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(IccGetPrecalcSourceSpace(nullptr), 0x7FFFFFFFu);
    EXPECT_EQ(IccGetPrecalcDestSpace(nullptr), 0x7FFFFFFFu);
    EXPECT_EQ(IccFreePrecalc(nullptr), kStatusOk);
}

} // namespace
