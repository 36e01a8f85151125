// The nine tone ramps in both device spaces, and the refused ramps and spaces.
#include "colorimetry/Spaces/ToneRampColor.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Checks TC2CurvesRampColor against a table holding one row per ramp, each tried in CMYK and in
// RGB at the same tone. Further tests cover tones of 100 and above and the refusal of other ramps
// and spaces. Output arrays are filled beforehand with values the call would not produce, so that
// a missing or surplus write shows.
struct RampRow {
    int16_t ramp;
    std::array<double, 4> cmyk; // at tone 40
    std::array<double, 3> rgb;  // at tone 40: 102
};

// RGB channels rise with the tone on a scale of 255: 40 * 255 / 100 = 102.
constexpr double v = 40, w = 102;
// Ramps 3, 4 and 5 differ in their inks but share one RGB grey, so only the CMYK half tells them
// apart.
const RampRow kRows[] = {
    {0, {v, 0, 0, 0}, {0, w, w}}, {1, {0, v, 0, 0}, {w, 0, w}}, {2, {0, 0, v, 0}, {w, w, 0}},
    {3, {0, 0, 0, v}, {w, w, w}}, {4, {v, v, v, 0}, {w, w, w}}, {5, {v, v, v, v}, {w, w, w}},
    {6, {0, v, v, 0}, {w, 0, 0}}, {7, {v, 0, v, 0}, {0, w, 0}}, {8, {v, v, 0, 0}, {0, 0, w}},
};

TEST(ToneRampColor, EveryRampInBothSpaces)
{
    for (const RampRow& row : kRows) {
        double cmyk[10], rgb[10];
        // Ten elements leave room past the last channel, so a surplus write lands inside the
        // array.
        std::fill(cmyk, cmyk + 10, -7.0);
        std::fill(rgb, rgb + 10, -7.0);
        ASSERT_EQ(TC2CurvesRampColor(40, kColorCMYK, cmyk, row.ramp), kStatusOk);
        ASSERT_EQ(TC2CurvesRampColor(40, kColorRGB, rgb, row.ramp), kStatusOk);
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(cmyk[k], row.cmyk[k]) << "ramp " << row.ramp << " channel " << k;
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(rgb[k], row.rgb[k]) << "ramp " << row.ramp << " channel " << k;
        // Only the space's own channels are written.
        EXPECT_EQ(cmyk[4], -7.0);
        EXPECT_EQ(rgb[3], -7.0);
    }
}

TEST(ToneRampColor, FullToneOfTheFourColourGreyAndToneIsNotLimited)
{
    double out[4] = {};
    ASSERT_EQ(TC2CurvesRampColor(100, kColorCMYK, out, 5), kStatusOk);
    // All four inks stay at 100, a sum of 400, so no total ink limit is applied.
    for (double value : out) EXPECT_EQ(value, 100);
    ASSERT_EQ(TC2CurvesRampColor(100, kColorRGB, out, 5), kStatusOk);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(out[k], 255);
    ASSERT_EQ(TC2CurvesRampColor(120, kColorCMYK, out, 0), kStatusOk);
    EXPECT_EQ(out[0], 120);
}

TEST(ToneRampColor, AnotherRampOrSpaceIsRefused)
{
    double out[4] = {9, 9, 9, 9};
    EXPECT_EQ(TC2CurvesRampColor(50, kColorCMYK, out, 9), kStatusColorIllegalArgument);
    for (double value : out) EXPECT_EQ(value, 0); // the space was valid: zeroed
    EXPECT_EQ(TC2CurvesRampColor(50, kColorRGB, out, -1), kStatusColorIllegalArgument);
    std::fill(out, out + 4, 9.0);
    // Ramp 3 is valid, so the space alone causes this refusal.
    EXPECT_EQ(TC2CurvesRampColor(50, kColorLab, out, 3), kStatusColorIllegalArgument);
    for (double value : out) EXPECT_EQ(value, 9); // untouched
}

} // namespace
