// The device values the CIECAM02 mapping writes, with FOGRA39L and FOGRA29L
// as source and target: a grey ramp and a hue sweep through the mapping, each
// result printed back through the measured data (the program's forward
// interpolation of the chart, and the FOGRA39 profile ArgyllCMS's colprof made
// from the same data, through LittleCMS) and compared with the mapped colour
// and with its neighbours; the colour change reported against the true one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "tests/gamut/Ciecam/CiecamTestSupport.h"

namespace {

// What one colour of a ramp or sweep came to.
struct DeviceResult {
    ColorValue mapped;          // 'Lab ', as the mapping returns it
    double device[kColorValueChannels];
    double reported;            // the mapping's colour change
    double printedLab[3];       // the device values through the data
};

std::vector<DeviceResult> MapAll(const Chart& chart, TCIECAMGamutMapping* m, const std::vector<ColorValue>& colours)
{
    std::vector<DeviceResult> results;
    for (const ColorValue& in : colours) {
        DeviceResult r{};
        double difference = -1;
        EXPECT_EQ(m->MapColorToDevice(&in, &r.mapped, &difference, chart.device.get(), r.device, nullptr), kStatusOk);
        r.reported = m->lastColorDelta;
        EXPECT_EQ(difference, r.reported);
        double printed[kColorValueChannels] = {};
        EXPECT_EQ(DataSetInterpolate(chart.device.get(), chart.colors.get(), r.device, printed, nullptr, nullptr),
                  kStatusOk);
        std::copy(printed, printed + 3, r.printedLab);
        results.push_back(r);
    }
    return results;
}

std::vector<ColorValue> GreyRamp(double from, double to, int steps)
{
    std::vector<ColorValue> ramp;
    for (int i = 0; i <= steps; ++i) ramp.push_back(ColorValue{{from + (to - from) * i / steps, 0, 0}, kColorLab});
    return ramp;
}

double LargestStep(const std::vector<DeviceResult>& results, int channel)
{
    double largest = 0;
    for (size_t i = 1; i < results.size(); ++i)
        largest = std::max(largest, std::fabs(results[i].device[channel] - results[i - 1].device[channel]));
    return largest;
}

}  // namespace

// FOGRA39, L* 16 to 26 in steps of 0.2 and the whole grey axis in steps of 2:
// the device values print the mapped grey (through the data within 1, through
// the profile within 2.5), the black changes by at most 1 per step on the
// short ramp and falls with lightness, and the colour change reported is the
// one between the mapped grey and its print.
TEST(CiecamDeviceValues, GreyRampPrintsItsGreysWithSmoothBlack)
{
    const Chart chart = LoadChart("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK);
    if (!chart.colors || !chart.device) GTEST_SKIP() << "FOGRA39L.ti3 is not installed";
    CiecamPtr m = PreparedOn(chart);
    ASSERT_NE(m, nullptr);
    for (const auto& [ramp, largestK] : {std::pair{GreyRamp(16, 26, 50), 1.0}, std::pair{GreyRamp(12, 94, 41), 4.0}}) {
        const std::vector<DeviceResult> results = MapAll(chart, m.get(), ramp);
        double worstPrint = 0, worstReport = 0;
        for (size_t i = 0; i < results.size(); ++i) {
            const DeviceResult& r = results[i];
            const double printed = ColorDeltaE(kDeltaE1976, kColorLab, r.mapped.values, r.printedLab);
            worstPrint = std::max(worstPrint, printed);
            // Greys inside the gamut are not clipped: the change made is the
            // print's distance from the mapped grey.
            if (ColorDeltaE(kDeltaE1976, kColorLab, ramp[i].values, r.mapped.values) < 1e-6)
                worstReport = std::max(worstReport, std::fabs(r.reported - printed));
            if (i > 0) EXPECT_LE(r.device[3], results[i - 1].device[3] + 0.5) << ramp[i].values[0];
        }
        std::printf("FOGRA39 grey ramp L %g..%g: K %.1f -> %.1f, largest K step %.2f, CMY steps %.2f %.2f %.2f, "
                    "worst print %.2f\n",
                    ramp.front().values[0], ramp.back().values[0], results.front().device[3], results.back().device[3],
                    LargestStep(results, 3), LargestStep(results, 0), LargestStep(results, 1), LargestStep(results, 2),
                    worstPrint);
        EXPECT_LT(worstPrint, 1.0);
        EXPECT_LT(worstReport, 1e-6);
        EXPECT_LT(LargestStep(results, 3), largestK);
    }
#ifdef VANTARIS_FOGRA39_PROFILE
    // The same ramp through the profile made from the data, absolute.
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
    ASSERT_NE(cmyk, nullptr);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform =
        cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
    ASSERT_NE(transform, nullptr);
    double worst = 0;
    for (const DeviceResult& r : MapAll(chart, m.get(), GreyRamp(16, 26, 50))) {
        double printed[3];
        cmsDoTransform(transform, r.device, printed, 1);
        worst = std::max(worst, ColorDeltaE(kDeltaE1976, kColorLab, r.mapped.values, printed));
    }
    cmsDeleteTransform(transform);
    std::printf("FOGRA39 grey ramp L 16..26 through the profile: worst %.2f\n", worst);
    EXPECT_LT(worst, 2.5);
#endif
}

// FOGRA39 at L* 50, chroma 60, every 10 degrees of hue: colours inside the
// gamut stay, the others are clipped onto it; every result's device values
// print it within 1, and the change reported is the change made: from the
// colour given to the print.
TEST(CiecamDeviceValues, HueSweepPrintsItsColours)
{
    const Chart chart = LoadChart("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK);
    if (!chart.colors || !chart.device) GTEST_SKIP() << "FOGRA39L.ti3 is not installed";
    CiecamPtr m = PreparedOn(chart);
    ASSERT_NE(m, nullptr);
    std::vector<ColorValue> sweep;
    for (int h = 0; h < 360; h += 10) {
        const double rad = h * M_PI / 180;
        sweep.push_back(ColorValue{{50, 60 * std::cos(rad), 60 * std::sin(rad)}, kColorLab});
    }
    for (const ColorValue& in : sweep) {
        ColorValue out{}, before{};
        double device[kColorValueChannels] = {};
        ASSERT_EQ(m->MapColorToDevice(&in, &out, nullptr, chart.device.get(), device, &before), kStatusOk);
        double printed[kColorValueChannels] = {};
        ASSERT_EQ(DataSetInterpolate(chart.device.get(), chart.colors.get(), device, printed, nullptr, nullptr),
                  kStatusOk);
        EXPECT_LT(ColorDeltaE(kDeltaE1976, kColorLab, out.values, printed), 1.0) << in.values[1] << " " << in.values[2];
        EXPECT_NEAR(m->lastColorDelta, ColorDeltaE(kDeltaE1976, kColorLab, in.values, printed), 1e-6);
    }
}

// FOGRA29, whose darkest colour is L* 26: greys from 0 to 40 map to a
// lightness that never falls as the grey rises, the black never jumps, each
// print lies within 1 of the mapped grey, and the change reported below the
// gamut's black is the true one, not 0.
TEST(CiecamDeviceValues, GreysBelowAnUncoatedBlackStayInOrder)
{
    const Chart chart = LoadChart("/usr/share/color/icc/FOGRA29L.ti3", kColorCMYK);
    if (!chart.colors || !chart.device) GTEST_SKIP() << "FOGRA29L.ti3 is not installed";
    CiecamPtr m = PreparedOn(chart);
    ASSERT_NE(m, nullptr);
    const std::vector<ColorValue> ramp = GreyRamp(0, 40, 40);
    const std::vector<DeviceResult> results = MapAll(chart, m.get(), ramp);
    for (size_t i = 0; i < results.size(); ++i) {
        const DeviceResult& r = results[i];
        SCOPED_TRACE(testing::Message() << "L " << ramp[i].values[0]);
        if (i > 0) EXPECT_GE(r.mapped.values[0], results[i - 1].mapped.values[0] - 1e-9);
        const double printed = ColorDeltaE(kDeltaE1976, kColorLab, r.mapped.values, r.printedLab);
        EXPECT_LT(printed, 1.0);
        EXPECT_GE(r.reported, ColorDeltaE(kDeltaE1976, kColorLab, ramp[i].values, r.printedLab) - printed - 1.0);
    }
    EXPECT_LT(LargestStep(results, 3), 3.0);
}

// Colours that are no colours on the way in: the mapping with device values
// answers a failure, or finite colours and device values within the device's
// range.
TEST(CiecamDeviceValues, ColoursThatAreNoColoursGiveNoAbsurdDeviceValues)
{
    const Chart chart = LoadChart("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK);
    if (!chart.colors || !chart.device) GTEST_SKIP() << "FOGRA39L.ti3 is not installed";
    CiecamPtr m = PreparedOn(chart);
    ASSERT_NE(m, nullptr);
    const double nan = std::nan(""), inf = HUGE_VAL;
    for (const ColorValue& in : {ColorValue{{nan, 0, 0}, kColorLab}, ColorValue{{50, inf, 0}, kColorLab},
                                 ColorValue{{50, 0, -inf}, kColorLab}, ColorValue{{1e300, 0, 0}, kColorLab},
                                 ColorValue{{-1e300, 1e300, -1e300}, kColorLab}, ColorValue{{50, 1e300, 0}, kColorLab}}) {
        ColorValue out{};
        double device[kColorValueChannels] = {};
        const StatusCode status = m->MapColorToDevice(&in, &out, nullptr, chart.device.get(), device, nullptr);
        if (status != kStatusOk) continue;
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(out.values[c])) << in.values[0] << " " << in.values[1];
        for (int c = 0; c < 4; ++c) {
            EXPECT_GE(device[c], 0.0);
            EXPECT_LE(device[c], 100.0);
        }
        EXPECT_TRUE(std::isfinite(m->lastColorDelta));
    }
}

// The colour change the mapping reports is the change it made: from the
// colour given to what its device values print, and without device values to
// the result. Measured from the mapped colour before clipping, it exceeded
// the change made for colours the JMh step moved away from where the clip
// then brought them (50/-120/0: 98.2 reported, 79.3 made).
TEST(CiecamDeviceValues, ReportedChangeIsTheChangeMade)
{
    const Chart chart = LoadChart("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK);
    if (!chart.colors || !chart.device) GTEST_SKIP() << "FOGRA39L.ti3 is not installed";
    CiecamPtr m = PreparedOn(chart, {{"NormalLightnessVsColorfulnessRate", "0.6"}});
    ASSERT_NE(m, nullptr);
    std::vector<ColorValue> colours{ColorValue{{50, -120, 0}, kColorLab}};
    for (double l = 5; l <= 95; l += 15)
        for (double a = -120; a <= 120; a += 40)
            for (double b = -120; b <= 120; b += 40) colours.push_back(ColorValue{{l, a, b}, kColorLab});
    const std::vector<DeviceResult> results = MapAll(chart, m.get(), colours);
    for (size_t i = 0; i < colours.size(); ++i) {
        const ColorValue& in = colours[i];
        SCOPED_TRACE(testing::Message() << in.values[0] << "/" << in.values[1] << "/" << in.values[2]);
        EXPECT_NEAR(results[i].reported, ColorDeltaE(kDeltaE1976, kColorLab, in.values, results[i].printedLab), 1e-6);
        ColorValue out{};
        double difference = -1;
        ASSERT_EQ(m->MapColorToDevice(&in, &out, &difference, nullptr, nullptr, nullptr), kStatusOk);
        EXPECT_NEAR(difference, ColorDeltaE(kDeltaE1976, kColorLab, in.values, out.values), 1e-6);
        EXPECT_EQ(m->lastColorDelta, difference);
    }
}
