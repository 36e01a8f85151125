// Precalculated transforms: the flag word, grid points by quality, which
// evaluators fill the table, the table the same as one filled colour by
// colour through the public chain calls, and the null cases. Their accuracy against
// LittleCMS is checked with the chains in IccMatchLcmsTest.
#include "icc/Engine/IccPrecalc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds transforms from an empty chain and from chains linked out of profile files, then looks
// straight into their table through precalc->lut. These deleters let unique_ptr own the C-style
// handles, so a failed ASSERT, which returns from the test at once, still frees them. The fill
// comparison needs a fixed order: link, choose the curve split mode, build the transform, then
// sample the same match again into a second Lut of equal dimensions. A case whose profile files
// cannot be opened is passed over.
struct PrecalcMatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};
struct PrecalcFree {
    void operator()(IccPrecalc* precalc) const { IccFreePrecalc(precalc); }
};

// The setter maps values instead of just shifting them: field 0 turns 2 into 3, and field 1 sets
// bit 7 for the value 0. Field 3 sits in bits 4 to 6, so replacing it with 2 in a word of all ones
// gives 0x8F | 0x20 = 0xAF in the low byte. The unknown fields 5 and -1 leave the word as it was.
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
    // One row for each quality code, one column for each entry of spaces. Codes 0 to 4 fix the
    // grid whatever the space; codes 5 to 7 shrink it as channels are added, because the node
    // count is the grid raised to the number of inputs: 33 points for RGB make 35937 nodes, while
    // CMYK at the same code drops to 17 and 83521 nodes.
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
    std::unique_ptr<IccMatch, PrecalcMatchFree> match(IccNewMatch());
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
    // With 17 points the nodes lie about 4096 apart, so 1000 falls between the first two and 30000
    // between nodes 7 and 8. The check therefore covers interpolation as well as stored nodes, and
    // one step is left for rounding.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(out[c], in[c], 1);

    // A per-stage callback samples the whole chain at the nodes only.
    IccSetMatchCallbacks(match.get(), [](int16_t, int16_t, ColorDataType, uint16_t*, void*) {}, nullptr, nullptr);
    ASSERT_EQ(IccNewPrecalc(match.get(), 0, &raw), kStatusOk);
    // The first transform is still owned here although raw has been overwritten; reset frees it
    // after taking the new one.
    precalc.reset(raw);
    EXPECT_EQ(precalc->lut->inputTablesSet, 0u);
    EXPECT_EQ(precalc->lut->entrySize, 1u);

    // The table engine's bare status passes through; nothing is returned.
    IccSetMatchCallbacks(match.get(), nullptr, nullptr, nullptr);
    IccSetCurveSplitMode(match.get(), 0);
    IccPrecalcParams tableEngine{};
    tableEngine.useTableEngine = 1;
    std::strcpy(tableEngine.sourceProfile, "/usr/share/color/icc/ghostscript/lab.icc");
    std::strcpy(tableEngine.destinationProfile, "/usr/share/color/icc/ghostscript/default_cmyk.icc");
    IccPrecalc untouched{};
    // raw starts out non-null so that the null check below proves the failing call wrote it. The
    // second transform stays owned by precalc, so nothing is lost by redirecting raw.
    raw = &untouched;
    EXPECT_EQ(IccNewPrecalcWithParams(match.get(), 0, &tableEngine, &raw), 3);
    EXPECT_EQ(raw, nullptr);
}

std::string PrecalcProfilePath(const std::string& name)
{
#ifdef VANTARIS_FOGRA39_PROFILE
    // Without the macro the name falls through to the system directory like the others, and the
    // caller finds out by trying to open the file.
    if (name == "FOGRA39") return VANTARIS_FOGRA39_PROFILE;
#endif
    return "/usr/share/color/icc/" + name;
}

// The public chain calls in the shapes the table fill takes.
StatusCode WholeChain(const void* in, void* out, void* match, int bytes)
{
    return IccApplyMatch(in, out, static_cast<IccMatch*>(match), bytes);
}
StatusCode GridPart(const void* in, void* out, void* match, int bytes)
{
    return IccApplyMatchGridPart(in, out, static_cast<IccMatch*>(match), bytes);
}
StatusCode InputPart(const void* in, void* out, void* match, int inBytes, int outBytes)
{
    return IccApplyMatchInputPart(in, out, static_cast<IccMatch*>(match), inBytes, outBytes);
}
StatusCode OutputPart(const void* in, void* out, void* match, int inBytes, int outBytes)
{
    // The curve callbacks take two byte counts, unlike the grid callback, because the sizes can
    // differ: grid entries are 16-bit words, while output table entries are entrySize bytes wide.
    return IccApplyMatchOutputPart(in, out, static_cast<IccMatch*>(match), inBytes, outBytes);
}

TEST(IccPrecalc, TableMatchesColourByColourFill)
{
    // The transform samples the chain on a plan made once per table; every
    // table must be bit for bit what the public calls give node by node.
    struct Case {
        std::vector<std::string> profiles;
        // Zero where the last profile ends the chain; the single-profile cases name Lab here to
        // give the chain its other end.
        ColorDataType destOverride;
        uint16_t intent;
        // 1 fills input tables, grid and output tables through three callbacks; 0 samples the
        // whole chain at the nodes and passes null for both curve callbacks.
        int16_t split;
        uint32_t sixteenBit;
    };
    const Case cases[] = {
        {{"sRGB.icc", "FOGRA39"}, 0, 0, 1, 1},
        {{"FOGRA39", "sRGB.icc"}, 0, 1, 1, 0},
        {{"FOGRA39", "sRGB.icc"}, 0, 3, 0, 1},
        {{"sRGB.icc"}, kColorLab, 0, 1, 1},
        {{"sRGB.icc", "compatibleWithAdobeRGB1998.icc"}, 0, 0, 1, 1},
        {{"sRGB.icc", "compatibleWithAdobeRGB1998.icc"}, 0, 3, 0, 0},
        // Short paths for the curve tables: a LUT's device-side curves in
        // bytes and words, Lab leaving as bytes, a gray device side.
        {{"sRGB.icc", "FOGRA39"}, 0, 0, 1, 0},
        {{"FOGRA39", "sRGB.icc"}, 0, 0, 1, 1},
        {{"sRGB.icc"}, kColorLab, 0, 1, 0},
        {{"ghostscript/default_cmyk.icc", "ghostscript/sgray.icc"}, 0, 0, 1, 1},
        {{"ghostscript/sgray.icc", "ghostscript/default_cmyk.icc"}, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profiles.front() + " -> " + c.profiles.back());
        std::vector<FileSpec> specs(c.profiles.size());
        bool available = true;
        for (size_t i = 0; i < c.profiles.size(); ++i) {
            FILE* file = std::fopen(PrecalcProfilePath(c.profiles[i]).c_str(), "rb");
            if (file == nullptr) available = false;
            else std::fclose(file);
            PathSet(&specs[i], PrecalcProfilePath(c.profiles[i]));
        }
        if (!available) continue;
        std::unique_ptr<IccMatch, PrecalcMatchFree> match(IccNewMatch());
        std::vector<uint16_t> intents(c.profiles.size(), c.intent);
        ASSERT_EQ(IccLinkProfileFiles(match.get(), 0, c.destOverride, int(specs.size()), specs.data(),
                                      intents.data()),
                  kStatusOk);
        IccSetCurveSplitMode(match.get(), c.split);
        IccPrecalc* raw = nullptr;
        ASSERT_EQ(IccNewPrecalc(match.get(), IccSetPrecalcFlag(0, 2, c.sixteenBit), &raw), kStatusOk);
        std::unique_ptr<IccPrecalc, PrecalcFree> precalc(raw);

        const Lut& ours = *precalc->lut;
        Lut* reference = nullptr;
        // The reference copies the dimensions the transform chose, so the memcmp lengths below
        // hold for both tables.
        ASSERT_EQ(LutNew(ours.inputs, ours.outputs, ours.entrySize, ours.gridPoints, &reference), kStatusOk);
        std::unique_ptr<Lut, StatusCode (*)(Lut*)> owned(reference, LutFree);
        if (c.split == 1)
            ASSERT_EQ(LutFillFromCallbacks(reference, InputPart, GridPart, OutputPart, match.get()), kStatusOk);
        else
            ASSERT_EQ(LutFillFromCallbacks(reference, nullptr, WholeChain, nullptr, match.get()), kStatusOk);

        EXPECT_EQ(ours.inputTablesSet, reference->inputTablesSet);
        EXPECT_EQ(ours.outputTablesSet, reference->outputTablesSet);
        // The grid is a full lattice: 33 points and 3 inputs give 35937 nodes, each holding one
        // 16-bit word per output.
        size_t nodes = 1;
        for (uint32_t i = 0; i < ours.inputs; ++i) nodes *= ours.gridPoints;
        EXPECT_EQ(std::memcmp(ours.grid, reference->grid, nodes * ours.outputs * sizeof(uint16_t)), 0);
        EXPECT_EQ(std::memcmp(ours.inputTables, reference->inputTables,
                              size_t(ours.inputs) * ours.inEntries * sizeof(uint16_t)),
                  0);
        EXPECT_EQ(std::memcmp(ours.outputTables, reference->outputTables,
                              size_t(ours.outputs) * ours.outEntries * ours.entrySize),
                  0);
    }
}

TEST(IccPrecalc, NullTransform)
{
    // The same buffer serves as input and output, so an unchanged 9 shows that the null transform
    // returns before writing.
    uint16_t out[3] = {9, 9, 9};
    EXPECT_EQ(IccApplyPrecalc(nullptr, 1, out, out, 0, 0, nullptr, nullptr), kStatusNoObject);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(IccGetPrecalcSourceSpace(nullptr), 0x7FFFFFFFu);
    EXPECT_EQ(IccGetPrecalcDestSpace(nullptr), 0x7FFFFFFFu);
    EXPECT_EQ(IccFreePrecalc(nullptr), kStatusOk);
}

} // namespace
