// The plausibility bounds of a colour at their edges in several codes, with
// numbers that are not finite, and every colour of the measured charts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spaces/ColorTags.h"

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

// A white must be a plausible colour on the scale of the colours measured
// against it: the perfect diffuser relative to it (D50 times D50 over the
// white) plausible too, which puts its Y between about 15.5 and 645.
TEST(ColorPlausible, WhitesOnTheScaleOfTheirColours)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        ColorDataType code;
        std::vector<double> values;
        bool white;
    } cases[] = {
        {kColorXYZ, {96.42, 100, 82.49}, true},     {kColorXYZ, {95.04, 100, 108.89}, true},
        {kColorXYZ, {109.85, 100, 35.58}, true},    {kColorXYZ, {100, 100, 100}, true},
        {kColorLab, {95, 0.5, -3}, true},           {kColorLab, {50, 0, 0}, true},
        {kColorXYZ, {15.0, 15.6, 12.9}, true},      {kColorXYZ, {14.9, 15.4, 12.8}, false},
        {kColorXYZ, {600, 640, 530}, true},         {kColorXYZ, {620, 650, 540}, false},
        {kColorXYZ, {1e-300, 1e-300, 1e-300}, false}, {kColorXYZ, {1e300, 1e300, 1e300}, false},
        {kColorLab, {0.0001, 0, 0}, false},         {kColorLab, {0, 0, 0}, false},
        {kColorXYZ, {96.42, 100, 0}, false},        {kColorXYZ, {-1, 100, 82.49}, false},
        {kColorXYZ, {96.42, nan, 82.49}, false},    {kColorRGB, {255, 255, 255}, false},
    };
    for (const auto& c : cases) {
        double values[kColorValueChannels] = {};
        std::copy(c.values.begin(), c.values.end(), values);
        EXPECT_EQ(ColorIsPlausibleWhite(c.code, values), c.white)
            << std::hex << c.code << std::dec << " " << c.values[0] << " " << c.values[1] << " " << c.values[2];
    }
    EXPECT_FALSE(ColorIsPlausibleWhite(kColorXYZ, nullptr));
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
            // Any patch from mid grey up could be taken as a white.
            if (lab[0] >= 50) EXPECT_TRUE(ColorIsPlausibleWhite(kColorLab, lab)) << chart << " row " << i;
        }
        cmsIT8Free(it8);
    }
    if (checked == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}
