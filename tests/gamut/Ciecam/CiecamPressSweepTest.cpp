// The CIECAM02 mapping as the gamut-mapping filter runs it, onto measured
// presses with their device values: hue sweeps at three lightnesses and two
// chromas whose neighbours must stay neighbours, grey ramps in quarter
// steps that must never run backwards, and the presses' own patches, which
// must come back where they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "tests/gamut/Ciecam/CiecamTestSupport.h"

namespace {

// The mapping with the parameters the filter's fields hand it by default.
CiecamPtr PreparedAsTheFilterDoes(const Chart& chart)
{
    return PreparedOn(chart, {{"HueCorrectionWidth", "8"},
                              {"LightnessStrictness", "0.5"},
                              {"NormalLightnessVsColorfulnessRate", "0.6"},
                              {"HueCorrection", "1"},
                              {"ColorfOflightCorrectionThreshold", "0.25"},
                              {"MappingTolerance", "1"},
                              {"ICCProfileVersion", "2"},
                              {"MaxLightnessCorrection", "40"},
                              {"ControlHueShifts", "0"},
                              {"MinLightnessCorrection", "-40"},
                              {"canChangeAnyColor", "1"},
                              {"MaxHueShift", "20"},
                              {"MappingMethod", "3"},
                              {"MaxLightnessCorrectionRate", "0.7"},
                              {"DoesTheMapping", "1"}});
}

std::string PressPath(const char* name) { return std::string("/usr/share/color/icc/") + name; }

// The body run on each installed press of six, with its chart and the
// mapping prepared on it as the filter prepares it; the number of presses
// run.
template <typename Body>
int OnSixPresses(Body body)
{
    int pressesRun = 0;
    for (const char* press : {"TR002.ti3", "FOGRA28L.ti3", "FOGRA39L.ti3", "FOGRA40L.ti3", "TR003.ti3", "TR006.ti3"}) {
        const Chart chart = LoadChart(PressPath(press).c_str(), kColorCMYK);
        if (!chart.colors || !chart.device) continue;
        ++pressesRun;
        CiecamPtr m = PreparedAsTheFilterDoes(chart);
        if (m == nullptr) {
            ADD_FAILURE() << press;
            continue;
        }
        body(press, chart, m.get());
    }
    return pressesRun;
}

}  // namespace

// TR002 (newsprint) and FOGRA39: along every sweep a 2-degree step of hue
// (2.8 at chroma 80) moves the result by at most 6. A press's corners with
// black ink over its colours are no cusps of its gamut; taken as cusps they
// dropped the clipping focus between neighbouring hues (TR002 at L* 50,
// C* 80: 12.9 between hues 32 and 34). ArgyllCMS's clipping on the same
// data steps by at most 4.6.
TEST(CiecamPressSweeps, NeighbouringHuesStayNeighbours)
{
    int pressesRun = 0;
    for (const char* press : {"TR002.ti3", "FOGRA39L.ti3"}) {
        const Chart chart = LoadChart(PressPath(press).c_str(), kColorCMYK);
        if (!chart.colors || !chart.device) continue;
        ++pressesRun;
        CiecamPtr m = PreparedAsTheFilterDoes(chart);
        ASSERT_NE(m, nullptr);
        for (const double lightness : {30.0, 50.0, 70.0}) {
            for (const double chroma : {40.0, 80.0}) {
                double largest = 0;
                int atHue = 0;
                ColorValue previous{};
                for (int hue = 0; hue <= 360; hue += 2) {
                    const double angle = hue * M_PI / 180;
                    const ColorValue in{{lightness, chroma * std::cos(angle), chroma * std::sin(angle)}, kColorLab};
                    ColorValue out{};
                    double device[kColorValueChannels] = {};
                    ASSERT_EQ(m->MapColorToDevice(&in, &out, nullptr, chart.device.get(), device, nullptr), kStatusOk)
                        << press << " h " << hue;
                    const double step = hue == 0 ? 0 : ColorDeltaE(kDeltaE1976, kColorLab, previous.values, out.values);
                    if (step > largest) {
                        largest = step;
                        atHue = hue;
                    }
                    previous = out;
                }
                std::printf("%s L* %g C* %g: largest step %.2f (hue %d)\n", press, lightness, chroma, largest, atHue);
                EXPECT_LE(largest, 6.0) << press << " L* " << lightness << " C* " << chroma << " at hue " << atHue;
            }
        }
    }
    if (pressesRun == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}

// Greys and near greys (a* and b* of 2) from L* 0 to 100 in quarter steps:
// the result's lightness never falls as the ramp rises (but for the
// clipping's rounding on the near greys' lines, which meet no gamut corner
// exactly), and greys the press can print come back as they are. TR002's
// grey axis leaves its gamut below the paper (L* 76.8): there the only
// boundary crossing of a grey's line lay just beyond its clipping focus,
// and L* 81.25 to 82.5 fell back to the axis's end, below the result of
// L* 81. A near grey above a tinted paper was clipped toward a focus on the
// axis and slid down the tilt of the gamut's top as it rose: FOGRA40L's
// near greys fell back by 0.62 above L* 87, TR002's by 0.25 at L* 79.75
// (ArgyllCMS's clipping falls back by up to 0.1 on FOGRA39L and TR002).
TEST(CiecamPressSweeps, GreyRampsNeverRunBackwards)
{
    const struct {
        double a, b;
        double slack;
    } ramps[] = {{0, 0, 1e-9}, {-2, 2, 0.06}, {2, -2, 0.06}, {2, 2, 0.06}, {-2, -2, 0.06}};
    const int pressesRun = OnSixPresses([&](const char* press, const Chart& chart, TCIECAMGamutMapping* m) {
        for (const auto& ramp : ramps) {
            SCOPED_TRACE(testing::Message() << press << " a* " << ramp.a << " b* " << ramp.b);
            double previous = -1, worst = 0, at = 0;
            int kept = 0;
            for (int step = 0; step <= 400; ++step) {
                const ColorValue in{{step * 0.25, ramp.a, ramp.b}, kColorLab};
                ColorValue out{};
                double device[kColorValueChannels] = {};
                ASSERT_EQ(m->MapColorToDevice(&in, &out, nullptr, chart.device.get(), device, nullptr), kStatusOk)
                    << "L* " << in.values[0];
                if (step > 0 && previous - out.values[0] > worst) {
                    worst = previous - out.values[0];
                    at = in.values[0];
                }
                previous = out.values[0];
                if (ramp.a != 0 || ramp.b != 0) continue;
                ColorValue jab{};
                ASSERT_EQ(ColorValueConvertTo(&in, kColorJab2, &jab), kStatusOk);
                HullCell* cell = m->hull.LocateCell(jab.values);
                if (cell == nullptr || m->hull.outsideFlag != 0) continue;
                ++kept;
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.values[c], in.values[c], 1e-9) << "L* " << in.values[0];
            }
            EXPECT_LE(worst, ramp.slack) << "at L* " << at;
            if (ramp.a == 0 && ramp.b == 0) EXPECT_GT(kept, 100);
        }
    });
    if (pressesRun == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}

// Greys beyond a press's gamut keep the results they always had: only the
// colours' cusps are the colour inks' corners; a grey's clipping focus is
// the mean over every corner the press prints, its black among them.
TEST(CiecamPressSweeps, GreysBeyondTheGamutKeepTheirResults)
{
    const struct {
        const char* press;
        double lightness;
        double expected[3];
    } cases[] = {
        {"FOGRA28L.ti3", 1.5, {12.948689796278039, 0, 0}},
        {"FOGRA28L.ti3", 93, {91.069432876151097, -0.19767629435873957, 0.42716255399939396}},
        {"FOGRA39L.ti3", 96.5, {94.658530909374079, -0.00046526752034425911, -0.10891810239206379}},
        {"FOGRA40L.ti3", 2.5, {13.698598916028061, 0, 0}},
        {"FOGRA40L.ti3", 88, {85.563464366397284, -0.018106134727247092, 1.6050010024070582}},
        {"TR006.ti3", 96.5, {94.680434806356132, -0.00083178074794520995, -0.057385166035417434}},
    };
    int casesRun = 0;
    for (const auto& c : cases) {
        const Chart chart = LoadChart(PressPath(c.press).c_str(), kColorCMYK);
        if (!chart.colors || !chart.device) continue;
        ++casesRun;
        CiecamPtr m = PreparedAsTheFilterDoes(chart);
        ASSERT_NE(m, nullptr);
        const ColorValue in{{c.lightness, 0, 0}, kColorLab};
        ColorValue out{};
        double device[kColorValueChannels] = {};
        ASSERT_EQ(m->MapColorToDevice(&in, &out, nullptr, chart.device.get(), device, nullptr), kStatusOk);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.values[k], c.expected[k], 1e-9) << c.press << " L* " << c.lightness;
    }
    if (casesRun == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}

// Every patch of a press mapped onto that press comes back near itself: it
// lies on or inside the gamut. A patch at a corner of the hull, which the
// walk placed in a removed cell beside it, has no boundary crossing on its
// line to the focus; the nearest crossing beyond the focus lay on the far
// side of the gamut and FOGRA39L's 1325 (93.74 / 1.75 / -2.61, a light
// paper tint) came out as 59.65 / -26.20 / 49.33. The darkest patches move
// most (up to 10.1, the JMh step lifting the darkest black).
TEST(CiecamPressSweeps, PressPatchesComeBackNearThemselves)
{
    const int pressesRun = OnSixPresses([](const char* press, const Chart& chart, TCIECAMGamutMapping* m) {
        double largest = 0;
        int32_t atPatch = -1;
        for (int32_t i = 0; i < DataSetGetCount(chart.colors.get()); ++i) {
            ColorValue in{};
            ASSERT_EQ(DataSetGetColorValue(chart.colors.get(), i, &in), kStatusOk);
            ColorValue out{};
            double device[kColorValueChannels] = {};
            ASSERT_EQ(m->MapColorToDevice(&in, &out, nullptr, chart.device.get(), device, nullptr), kStatusOk)
                << press << " patch " << i + 1;
            const double moved = ColorDeltaE(kDeltaE1976, kColorLab, in.values, out.values);
            if (moved > largest) {
                largest = moved;
                atPatch = i + 1;
            }
        }
        EXPECT_LE(largest, 12.0) << press << " patch " << atPatch;
    });
    if (pressesRun == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}
