// Lengths and paper sizes shared by painters, generator and canvases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "charts/Canvases/CanvasUnits.h"
#include "charts/Painters/TCPainter.h"

namespace {

TEST(CanvasUnits, PaperTableLookUp)
{
    struct Case {
        int32_t key, orientation;
        bool inCm;
        double width, height;
        const char* name;
    };
    // The centimetre rows are the inch size times 2.54: A4 is 8.27 x 11.69 inches, and 8.27 * 2.54
    // = 21.0058. Orientation 1 swaps width and height. The keys 99 and -1 are not in the table and
    // still return kStatusOk, with zero sizes and an empty name.
    const Case cases[] = {
        {1, 0, true, 21.0058, 29.6926, "A4"},
        {1, 1, true, 29.6926, 21.0058, "A4"},
        {1, 0, false, 8.27, 11.69, "A4"},
        {1, 7, true, 21.0058, 29.6926, "A4"},  // any other orientation is portrait
        {16, 0, true, 9.8298, 19.5, "Monarch"},
        {7, 1, true, 25.7048, 18.2118, "B5 (JIS)"},
        {99, 0, true, 0.0, 0.0, ""},
        {-1, 1, false, 0.0, 0.0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The outputs start with values no row expects, so an unknown key passes only if the call
        // really overwrites them with zeros and an empty string.
        double width = -1, height = -1;
        char name[24] = "stale";
        EXPECT_EQ(CanvasGetPaperSize(c.key, c.orientation, &width, &height, c.inCm, name, sizeof name), kStatusOk);
        EXPECT_NEAR(width, c.width, 1e-12);
        EXPECT_NEAR(height, c.height, 1e-12);
        EXPECT_STREQ(name, c.name);
    }
    // Every out argument may be absent, and the name is cut to the room.
    char shortName[3];
    // The room counts the terminating zero: three bytes hold two letters.
    EXPECT_EQ(CanvasGetPaperSize(12, 0, nullptr, nullptr, true, shortName, sizeof shortName), kStatusOk);
    EXPECT_STREQ(shortName, "Ex");
    EXPECT_EQ(CanvasGetPaperSize(12, 0, nullptr, nullptr, true, nullptr, 0), kStatusOk);

    // 17 rows with distinct keys 0 to 16.
    int seen = 0;
    // Each key sets its own bit, so a missing key leaves a hole in the mask and a key of 17 sets a
    // bit too many. The shift needs keys that fit the bits of an int.
    for (const PaperSize& row : PaperSizeTable) seen |= 1 << row.key;
    EXPECT_EQ(seen, (1 << 17) - 1);
}

TEST(CanvasUnits, RoundingHelpers)
{
    struct Case {
        double (*function)(double);
        double in, out;
    };
    // Truncation goes towards zero: 1.2399 / 0.025 = 49.6 gives 49 steps or 1.225, and -0.03 gives
    // -0.025, where a floor would give -0.05. The other two roundings forgive a tiny shortfall, so
    // that a product such as 399.99999999 counts as 400, while 399.9999 still drops to 399.
    const Case cases[] = {
        {CanvasTruncTo025Cm, 1.2399, 1.225},     {CanvasTruncTo025Cm, -0.03, -0.025},
        {CanvasTruncTo025Cm, 0.52, 0.5},         {CanvasTruncTo025Cm, 0.0249, 0.0},
        {CanvasFloorTo005Cm, 2.34999999, 2.35},  {CanvasFloorTo005Cm, 2.349, 2.3},
        {CanvasFloorTo005Cm, 26.6926, 26.65},    {CanvasFloorTo005Cm, 18.0058, 18.0},
        {WholeUnits, 399.99999999, 400.0},       {WholeUnits, 399.9999, 399.0},
        {WholeUnits, 7.5, 7.0},                  {WholeUnits, 0.0, 0.0},
        {CanvasCmToInch, 2.54, 1.0},             {CanvasCmToInch, 21.0058, 8.27},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.function(c.in), c.out, 1e-12) << c.in;
}

TEST(CanvasUnits, PatchSizeGrowsFromSmallestToLargestIn40thsOfACentimetre)
{
    TGenericTCPainter generic;
    struct Case {
        int16_t percent;
        double size;
    };
    // Sizes are whole steps of 0.025 cm, for example 33 steps or 0.825 at 33 percent. Zero percent
    // still gives one step, so a patch never vanishes.
    for (const Case& c : {Case{0, 0.025}, Case{20, 0.5}, Case{50, 1.25}, Case{100, 2.5}, Case{33, 0.825}}) {
        double width = 0, height = 0;
        generic.PatchSizeForPercent(c.percent, &width, &height);
        EXPECT_NEAR(width, c.size, 1e-12) << c.percent;
        EXPECT_NEAR(height, c.size, 1e-12) << c.percent;
    }
}

} // namespace
