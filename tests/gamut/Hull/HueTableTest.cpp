// Hue tables: periodic fill from samples, wrap-around lookups for any finite
// hue, refusal of samples that cannot be sorted.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gamut/Hull/HueTable.h"

namespace {

// Lightness equal to the hue in 0..180, falling back to 0 at 360;
// colourfulness constant 30 but 60 at hue 90.
HueTable Ramp()
{
    HueTable table;
    const double l[] = {0, 90, 180, 90};
    const double m[] = {30, 60, 30, 30};
    const double h[] = {0, 90, 180, 270};
    EXPECT_EQ(table.Fill(l, m, h, 4, kColorJMh2), kStatusOk);
    return table;
}

}  // namespace

TEST(HueTable, InitHasItsDefaults)
{
    HueTable table;
    EXPECT_EQ(table.count, 3601);
    EXPECT_EQ(table.type, kColorJMh2);
    EXPECT_DOUBLE_EQ(table.base[3601], 360.1);
    EXPECT_EQ(table.lightness[1800], 0);
    EXPECT_DOUBLE_EQ(table.BaseValue(123.45), 123.45);
}

TEST(HueTable, FillInterpolatesPeriodically)
{
    const HueTable table = Ramp();
    struct Case {
        double hue, lightness;
    } cases[] = {
        {0, 0}, {45, 45}, {90, 90}, {135, 135}, {315, 45}, {359.95, 0.05}, {-0.05, 0.05}, {360, 0}, {720.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        EXPECT_NEAR(table.Lightness(c.hue), c.lightness, 1e-9);
    }
    EXPECT_NEAR(table.Colourfulness(45), 45, 1e-9);
    EXPECT_NEAR(table.Colourfulness(90), 60, 1e-9);
    EXPECT_NEAR(table.Colourfulness(300), 30, 1e-9);
    // Entry 3601 repeats entry 1 so that a lookup just below 360 has a right end.
    EXPECT_EQ(table.lightness[3601], table.lightness[1]);
    // The mean runs over the 3601 entries of the colourfulness row.
    double sum = 0;
    for (int i = 0; i < 3601; ++i) sum += table.colourfulness[i];
    EXPECT_DOUBLE_EQ(table.meanColourfulness, sum / 3601);
}

TEST(HueTable, LookupsWrapAnyFiniteHue)
{
    const HueTable table = Ramp();
    // -0.05 and 359.95 read the same interval; 360 wraps to 0.
    EXPECT_DOUBLE_EQ(table.Lightness(-0.05), table.Lightness(359.95));
    EXPECT_DOUBLE_EQ(table.Lightness(360), table.Lightness(0));
    // Hues beyond one turn in either direction wrap as well.
    for (double hue : {45.0, 200.25, 359.95}) {
        for (int turns : {-5, -2, -1, 1, 2, 7}) {
            EXPECT_NEAR(table.Lightness(hue + 360.0 * turns), table.Lightness(hue), 1e-9) << hue << " " << turns;
            EXPECT_NEAR(table.Colourfulness(hue + 360.0 * turns), table.Colourfulness(hue), 1e-9);
        }
    }
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(std::isnan(table.Lightness(bad)));
        EXPECT_TRUE(std::isnan(table.Colourfulness(bad)));
        EXPECT_TRUE(std::isnan(table.BaseValue(bad)));
    }
}

TEST(HueTable, FillWithoutSamplesOrWithUnsortableOnes)
{
    HueTable table;
    EXPECT_EQ(table.Fill(nullptr, nullptr, nullptr, 0, kColorJMh2), kStatusOk);
    for (int i = 0; i < kHueTableEntries; ++i) {
        EXPECT_EQ(table.lightness[i], 0);
        EXPECT_EQ(table.colourfulness[i], 0);
    }
    table = Ramp();
    const double before = table.Lightness(45);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double l[] = {10, 20};
    const double m[] = {10, 20};
    for (const double* bad : {new double[2]{0, nan}, new double[2]{inf, 4}}) {
        EXPECT_EQ(table.Fill(l, m, bad, 2, kColorJMh2), kStatusIllegalArgument);
        EXPECT_EQ(table.Fill(bad, m, l, 2, kColorJMh2), kStatusIllegalArgument);
        delete[] bad;
    }
    EXPECT_EQ(table.Fill(l, nullptr, l, 2, kColorJMh2), kStatusIllegalArgument);
    EXPECT_DOUBLE_EQ(table.Lightness(45), before);
    // Samples at hues of several turns are wrapped before sorting.
    const double h[] = {-270, 630};
    ASSERT_EQ(table.Fill(l, m, h, 2, kColorJab2), kStatusOk);
    EXPECT_EQ(table.type, kColorJab2);
    EXPECT_NEAR(table.Lightness(90), 10, 1e-9);
    EXPECT_NEAR(table.Lightness(180), 15, 1e-9);
}

TEST(HueTable, FillFromCornersUsesThreeSamplesPerCorner)
{
    HueTable table;
    const double corners[6][3] = {{50, 80, 20}, {90, 70, 90}, {60, 60, 140}, {70, 40, 200}, {30, 50, 260}, {45, 75, 330}};
    const double widths[6] = {5, 5, 5, 5, 5, 5};
    ASSERT_EQ(table.FillFromCorners(corners, widths), kStatusOk);
    for (const auto& c : corners) {
        for (double offset : {-5.0, 0.0, 5.0}) {
            EXPECT_NEAR(table.Lightness(c[2] + offset), c[0], 1e-9);
            EXPECT_NEAR(table.Colourfulness(c[2] + offset), c[1], 1e-9);
        }
    }
    // Between corners the values run linearly: halfway from 25 to 85.
    EXPECT_NEAR(table.Lightness(55), 70, 1e-9);
    // Across 0 degrees: from 335 (45) to 15 (50).
    EXPECT_NEAR(table.Lightness(355), 45 + 5 * 20.0 / 40, 1e-9);
}
