// The plausibility rule of a colour: the bounds of colours measured against
// a white at their edges in several codes, with numbers that are not finite;
// lights' own colours at any luminance; whites at any real level; the words
// of a refusal; and every colour of the measured charts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/System/StatusDetail.h"

#include <lcms2.h>

TEST(ColorPlausible, BoundsInEachCode)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ColorDataType code;
        std::vector<double> values;
        bool plausible;
    } cases[] = {
        {kColorLab, {50, 0, 0}, true},        {kColorLab, {-50, 0, 0}, true},     {kColorLab, {-50.01, 0, 0}, false},
        {kColorLab, {200, 0, 0}, true},       {kColorLab, {200.01, 0, 0}, false}, {kColorLab, {50, 500, -500}, true},
        {kColorLab, {50, 500.01, 0}, false},  {kColorLab, {50, 0, -500.01}, false}, {kColorLab, {1e30, 1e30, -1e30}, false},
        {kColorLab, {-1e30, 0, 0}, false},    {kColorLab, {nan, 0, 0}, false},    {kColorLab, {50, inf, 0}, false},
        {kColorLCh, {60, 250, 123}, true},    {kColorLCh, {60, 900, 45}, false},  {kColorXYZ, {96.42, 100, 82.49}, true},
        {kColorXYZ, {0, 0, 0}, true},         {kColorXYZ, {-0.5, -0.2, -0.1}, true}, {kColorXYZ, {-500, 10, 10}, false},
        {kColorXYZ, {1e6, 1e6, 1e6}, false},  {kColorXYZ, {nan, 1, 1}, false},   {kColorCMYK, {100, 0, 300, 5}, true},
        {kColorCMYK, {0, nan, 0, 0}, false},  {kColorRGB, {1e300, 0, 0}, true},
    };
    for (const auto& c : cases) {
        double values[kColorValueChannels] = {};
        std::copy(c.values.begin(), c.values.end(), values);
        EXPECT_EQ(ColorIsPlausible(c.code, values), c.plausible)
            << std::hex << c.code << std::dec << " " << c.values[0] << " " << c.values[1] << " " << c.values[2];
    }
    EXPECT_FALSE(ColorIsPlausible(kColorLab, nullptr));
}

// A white is any real colour of positive luminance, whatever its level: a
// display of 12 cd/m2 and a lamp of 20 000 as the relative scale's Y 100.
// It has X, Y and Z above 0, a chromaticity that a light has and a
// luminance that a light has.
TEST(ColorPlausible, WhitesOfAnyRealLevel)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ColorDataType code;
        std::vector<double> values;
        ColorFault fault;
    } cases[] = {
        {kColorXYZ, {96.42, 100, 82.49}, ColorFault::kNone},      {kColorXYZ, {95.04, 100, 108.89}, ColorFault::kNone},
        {kColorXYZ, {109.85, 100, 35.58}, ColorFault::kNone},     {kColorXYZ, {100, 100, 100}, ColorFault::kNone},
        {kColorLab, {95, 0.5, -3}, ColorFault::kNone},            {kColorLab, {50, 0, 0}, ColorFault::kNone},
        {kColorXYZ, {11.4, 12, 13.1}, ColorFault::kNone},         {kColorXYZ, {14.9, 15.4, 12.8}, ColorFault::kNone},
        {kColorXYZ, {0.095, 0.1, 0.11}, ColorFault::kNone},       {kColorXYZ, {620, 650, 540}, ColorFault::kNone},
        {kColorXYZ, {3649.44, 3649.16, 3650.37}, ColorFault::kNone},
        {kColorXYZ, {19000, 20000, 21000}, ColorFault::kNone},    {kColorLab, {0.0001, 0, 0}, ColorFault::kNone},
        {kColorLab, {0, 0, 0}, ColorFault::kWhiteComponent},      {kColorXYZ, {96.42, 100, 0}, ColorFault::kWhiteComponent},
        {kColorXYZ, {-1, 100, 82.49}, ColorFault::kWhiteComponent}, {kColorXYZ, {100, 0, 100}, ColorFault::kWhiteComponent},
        {kColorXYZ, {100, 1, 1}, ColorFault::kUnrealChromaticity}, {kColorXYZ, {1, 100, 1}, ColorFault::kUnrealChromaticity},
        // A spectral light's chromaticity, X or Z next to 0, is no white's.
        {kColorXYZ, {96.42, 100, 1e-300}, ColorFault::kUnrealChromaticity},
        {kColorXYZ, {1e-300, 100, 82.49}, ColorFault::kUnrealChromaticity},
        {kColorXYZ, {1e-300, 1e-300, 1e-300}, ColorFault::kWhiteLuminance},
        {kColorXYZ, {1e300, 1e300, 1e300}, ColorFault::kWhiteLuminance},
        {kColorLab, {1e30, 0, 0}, ColorFault::kWhiteLuminance},   {kColorLab, {1e300, 0, 0}, ColorFault::kNoConversion},
        {kColorXYZ, {96.42, nan, 82.49}, ColorFault::kNotFinite}, {kColorRGB, {255, 255, 255}, ColorFault::kNoConversion},
    };
    for (const auto& c : cases) {
        double values[kColorValueChannels] = {};
        std::copy(c.values.begin(), c.values.end(), values);
        EXPECT_EQ(ColorFindWhiteFault(c.code, values), c.fault)
            << std::hex << c.code << std::dec << " " << c.values[0] << " " << c.values[1] << " " << c.values[2];
        EXPECT_EQ(ColorIsPlausibleWhite(c.code, values), c.fault == ColorFault::kNone);
    }
    EXPECT_FALSE(ColorIsPlausibleWhite(kColorXYZ, nullptr));
}

// A light's own colour (an emission, Y in cd/m2) is a colour at any
// luminance: finite, Y not below 0, and of a chromaticity that a light has,
// monochromatic lights of every band of both observers included. The same
// numbers measured against a white keep that scale's bounds.
TEST(ColorPlausible, LightsAtAnyLuminance)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        ColorDataType code;
        std::vector<double> values;
        ColorFault absolute;
        ColorFault relative;
    } cases[] = {
        {kColorXYZ, {3649.44, 3649.16, 3650.37}, ColorFault::kNone, ColorFault::kLightness},
        {kColorLab, {368.76, 0, 0}, ColorFault::kNone, ColorFault::kLightness},
        {kColorXYZ, {19000, 20000, 21000}, ColorFault::kNone, ColorFault::kLightness},
        {kColorXYZ, {0, 0, 0}, ColorFault::kNone, ColorFault::kNone},
        {kColorXYZ, {11.4, 12, 13.1}, ColorFault::kNone, ColorFault::kNone},
        // A laser's yellow lies on the spectrum locus, Z 0.
        {kColorXYZ, {96.42, 100, 0}, ColorFault::kNone, ColorFault::kNone},
        {kColorXYZ, {-50, -50, -50}, ColorFault::kNegativeLuminance, ColorFault::kBelowXYZ},
        {kColorXYZ, {10, -0.01, 5}, ColorFault::kNegativeLuminance, ColorFault::kNone},
        {kColorXYZ, {100, 1, 0}, ColorFault::kUnrealChromaticity, ColorFault::kNone},
        {kColorXYZ, {1, 100, 1}, ColorFault::kUnrealChromaticity, ColorFault::kNone},
        {kColorXYZ, {-5, 10, 5}, ColorFault::kUnrealChromaticity, ColorFault::kNone},
        {kColorXYZ, {5, 0, 5}, ColorFault::kUnrealChromaticity, ColorFault::kNone},
        {kColorLab, {50, 1e6, 1e6}, ColorFault::kUnrealChromaticity, ColorFault::kOpponent},
        {kColorXYZ, {inf, 1, 1}, ColorFault::kNotFinite, ColorFault::kNotFinite},
        {kColorLab, {1e300, 0, 0}, ColorFault::kNoConversion, ColorFault::kLightness},
        {kColorCMYK, {100, 0, 300, 5}, ColorFault::kNone, ColorFault::kNone},
    };
    for (const auto& c : cases) {
        double values[kColorValueChannels] = {};
        std::copy(c.values.begin(), c.values.end(), values);
        SCOPED_TRACE(testing::Message() << std::hex << c.code << std::dec << " " << c.values[0] << " " << c.values[1]
                                        << " " << c.values[2]);
        EXPECT_EQ(ColorFindFault(c.code, values, ColorScale::kAbsolute), c.absolute);
        EXPECT_EQ(ColorFindFault(c.code, values, ColorScale::kRelative), c.relative);
    }
    // Every band of both observers alone, the purest lights there are.
    for (const SpectralObserver* observer : {&kObserver2Degree, &kObserver10Degree}) {
        for (int band = 0; band < kSpectrumBands; ++band) {
            const double xyz[kColorValueChannels] = {observer->x[band], observer->y[band], observer->z[band]};
            if (xyz[0] < 0 || xyz[1] < 0 || xyz[2] < 0) continue;
            EXPECT_TRUE(ColorIsPlausible(kColorXYZ, xyz, ColorScale::kAbsolute)) << band;
        }
    }
}

// A refusal's words name what was refused, its values and why.
TEST(ColorPlausible, RefusalsNameTheValueAndWhy)
{
    const double lab[kColorValueChannels] = {1e30, 0, 0};
    StatusForgetDetail();
    EXPECT_EQ(ColorCheckPlausible(ColorPatchSubject(2, "A3"), kColorLab, lab), kStatusMathOutOfRange);
    EXPECT_EQ(StatusDetailOf(kStatusMathOutOfRange),
              "Patch 3 (A3), Lab 1e+30 0 0, is no colour: its lightness L* lies outside -50 to 200, where no colour "
              "measured against a white lies.");
    const double white[kColorValueChannels] = {1e-300, 1e-300, 1e-300};
    EXPECT_EQ(ColorCheckPlausibleWhite(ColorWhiteSubject(), kColorXYZ, white), kStatusMathOutOfRange);
    EXPECT_EQ(StatusDetailOf(kStatusMathOutOfRange),
              "The white, XYZ 1e-300 1e-300 1e-300, is no white: its luminance Y lies outside 1e-06 to 1e+10, the "
              "luminances of real lights.");
    // A colour that is one notes nothing.
    StatusForgetDetail();
    const double dim[kColorValueChannels] = {11.4, 12, 13.1};
    EXPECT_EQ(ColorCheckPlausibleWhite(ColorWhiteSubject(), kColorXYZ, dim), kStatusOk);
    EXPECT_EQ(ColorCheckPlausible(ColorEntrySubject(), kColorXYZ, dim, ColorScale::kAbsolute), kStatusOk);
    EXPECT_EQ(StatusDetailOf(kStatusMathOutOfRange), "");
}

TEST(ColorPlausible, EveryMeasuredColourIsPlausible)
{
    int checked = 0;
    for (const char* chart : {"FOGRA29L.ti3", "FOGRA39L.ti3", "TR002.ti3", "TR006.ti3"}) {
        const std::string path = std::string("/usr/share/color/icc/") + chart;
        if (!std::filesystem::exists(path)) continue;
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
        ASSERT_NE(it8, nullptr) << chart;
        const int rows = int(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
        for (int i = 0; i < rows; ++i, ++checked) {
            const double lab[kColorValueChannels] = {cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_L")),
                                                     cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_A")),
                                                     cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "LAB_B"))};
            const double xyz[kColorValueChannels] = {cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "XYZ_X")),
                                                     cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "XYZ_Y")),
                                                     cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, "XYZ_Z"))};
            EXPECT_TRUE(ColorIsPlausible(kColorLab, lab)) << chart << " row " << i;
            EXPECT_TRUE(ColorIsPlausible(kColorXYZ, xyz)) << chart << " row " << i;
            // Any patch could be taken as a white; lit by a lamp, each is a
            // light's own colour.
            EXPECT_TRUE(ColorIsPlausibleWhite(kColorLab, lab)) << chart << " row " << i;
            EXPECT_TRUE(ColorIsPlausible(kColorXYZ, xyz, ColorScale::kAbsolute)) << chart << " row " << i;
        }
        cmsIT8Free(it8);
    }
    if (checked == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}
