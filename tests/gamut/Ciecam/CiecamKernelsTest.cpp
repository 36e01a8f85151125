// The per-colour kernels of the CIECAM mappings on a real printing gamut:
// what they keep, the weights that steer them, the clipping onto the hull,
// the device values and the inverse of the JMh mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "tests/gamut/Ciecam/CiecamTestSupport.h"
#include "tests/gamut/WhiteBlack/WhiteBlackTestSupport.h"

namespace {

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

const Chart& Fogra39()
{
    static const Chart chart = LoadChart(kFogra39, kColorCMYK);
    return chart;
}

// Lab colours spread over and beyond a printing gamut.
std::vector<ColorValue> LabGrid(double step)
{
    std::vector<ColorValue> colors;
    for (double l = 5; l <= 95; l += step)
        for (double a = -100; a <= 100; a += step)
            for (double b = -100; b <= 100; b += step) colors.push_back(ColorValue{{l, a, b}, kColorLab});
    return colors;
}

// Every hue of the table the same lightness and colourfulness.
void FillFlat(HueTable* table, double j, double m)
{
    const double lightness[2] = {j, j}, colourfulness[2] = {m, m}, hues[2] = {0, 180};
    ASSERT_EQ(table->Fill(lightness, colourfulness, hues, 2, kColorJMh2), kStatusOk);
}

// An unprepared mapping with hand-made tables: gamut black J 0 on the axis,
// gamut white J 100, the adjusted axis ends equal to them.
CiecamPtr HandMadeMapping()
{
    CiecamPtr m = NewCiecam();
    if (m == nullptr) return m;
    m->gamutWhiteJab = ColorValue{{100, 0, 0}, kColorJab2};
    m->gamutBlackJab = ColorValue{{0, 0, 0}, kColorJab2};
    m->neutralTopAdjusted = m->gamutWhiteJab;
    m->neutralBottomAdjusted = m->gamutBlackJab;
    return m;
}

}  // namespace

TEST(CiecamKernels, CuspClampKeepsColoursInsideTheCuspTriangle)
{
    CiecamPtr m = NewCiecam();
    ASSERT_NE(m, nullptr);
    // Cusp J 60, M 50.
    const struct {
        double j, m, expectedJ, expectedM;
    } cases[] = {
        {60, 50, 60, 50},       // the cusp itself
        {40, 30, 40, 30},       // less colourful than the cusp
        {-3, 0.00005, 0, 0.00005},  // neutral: lightness raised to 0
        {60, 80, 60, 50},       // beyond the cusp at its lightness: onto it
        {20, 60, 100 - 80.0 / 60 * 50, 50},  // dark side: along the line from white
        {90, 60, 75, 50},       // light side: along the line from black
        {95, 52, 95.0 / 52 * 50, 50},  // light side, just beyond the cusp
        {62, 200, 60, 50},      // light side, far beyond: onto the cusp
    };
    for (const auto& c : cases) {
        double j = 0, mm = 0;
        m->CuspClamp(c.j, c.m, 60, 50, &j, &mm);
        EXPECT_NEAR(j, c.expectedJ, 1e-9) << c.j << " " << c.m;
        EXPECT_NEAR(mm, c.expectedM, 1e-9) << c.j << " " << c.m;
    }
}

TEST(CiecamKernels, MappingMethodShapesTheWeights)
{
    CiecamPtr m = NewCiecam();
    ASSERT_NE(m, nullptr);
    m->parameters.colorfOflightCorrectionThreshold = 0.25;
    // M 30 below a cusp of M 50 (R = 49) at J 40 < Jc 50, dJ 10: the ramps
    // start at K = 12.25 (a quarter of R), so the ramp value is 17.75 / 36.75.
    const double ramp = 17.75 / 36.75;
    const struct {
        int method;
        double weightL, weightH;
    } cases[] = {
        {3, ramp, ramp * ramp},
        {0, (30.0 / 49) * (30.0 / 49), 30.0 / 49},
        {1, ramp, ramp},
        {2, ramp * ramp, ramp * ramp},
        {13, ramp, ramp * ramp},
    };
    for (const auto& c : cases) {
        m->parameters.mappingMethod = c.method;
        double wl = -1, wh = -1;
        m->ComputeMappingWeights(30, 50, 40, 50, &wl, &wh, 10, 0);
        EXPECT_NEAR(wl, c.weightL, 1e-12) << c.method;
        EXPECT_NEAR(wh, c.weightH, 1e-12) << c.method;
    }
    // Neutral colours and a mapping that may not change colours get no weight.
    double wl = -1, wh = -1;
    m->ComputeMappingWeights(0, 50, 40, 50, &wl, &wh, 10, 5);
    EXPECT_EQ(wl, 0);
    EXPECT_EQ(wh, 0);
    m->parameters.canChangeAnyColor = 0.5;
    m->ComputeMappingWeights(30, 50, 40, 50, &wl, &wh, 10, 5);
    EXPECT_EQ(wl, 0);
    EXPECT_EQ(wh, 0);
}

TEST(CiecamKernels, NeutralColoursKeepLightnessAndHue)
{
    ASSERT_TRUE(Fogra39().colors);
    CiecamPtr m = PreparedOn(Fogra39());
    ASSERT_NE(m, nullptr);
    for (double j : {5.0, 20.0, 50.0, 80.0, 99.0}) {
        for (double h : {0.0, 33.0, 141.8, 255.0, 359.9}) {
            ColorValue out{};
            EXPECT_TRUE(m->MapColorJMh(ColorValue{{j, 0, h}, kColorJMh2}, &out));
            EXPECT_EQ(out.values[0], j);
            EXPECT_EQ(out.values[1], 0);
            EXPECT_EQ(out.values[2], h);
        }
        // In 'Jab2' a neutral stays on the axis.
        ColorValue in{{j, 0, 0}, kColorJab2}, jmh{}, out{}, jab{};
        ColorValueConvertTo(&in, kColorJMh2, &jmh);
        m->MapColorJMh(jmh, &out);
        ColorValueConvertTo(&out, kColorJab2, &jab);
        EXPECT_NEAR(jab.values[1], 0, 1e-12);
        EXPECT_NEAR(jab.values[2], 0, 1e-12);
    }
}

TEST(CiecamKernels, CanChangeAnyColorBelowNineTenthsLeavesTheJMhStepOut)
{
    ASSERT_TRUE(Fogra39().colors);
    for (const char* name : {"CIECAM02 GamutMapping", "Combined GamutMapping"}) {
        CiecamPtr m = PreparedOn(Fogra39(), {{"canChangeAnyColor", "0.5"}}, name);
        ASSERT_NE(m, nullptr);
        const ColorValue in{{60, 40, 110}, kColorJMh2};
        ColorValue out{};
        EXPECT_FALSE(m->MapColorJMh(in, &out)) << name;
        EXPECT_EQ(std::memcmp(out.values, in.values, sizeof in.values), 0) << name;
    }
    // The combined mapping then maps by the chroma-plus step alone.
    CiecamPtr m = PreparedOn(Fogra39(), {{"canChangeAnyColor", "0.5"}}, "Combined GamutMapping");
    for (const ColorValue& lab : LabGrid(45)) {
        ColorValue combined{}, chromaPlus{};
        ASSERT_EQ(m->MapColor(&lab, &combined, nullptr), kStatusOk);
        ColorValue real{{}, kColorLab};
        GamutCompressToRealColor(kColorLab, lab.values, real.values);
        ASSERT_EQ(m->TChromaPlusGamutMapping::MapColor(&real, &chromaPlus, nullptr), kStatusOk);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(combined.values[i], chromaPlus.values[i], 1e-9);
    }
}

TEST(CiecamKernels, ClippingKeepsColoursInsideTheHullAndMovesTheOthersOntoIt)
{
    ASSERT_TRUE(Fogra39().colors);
    for (const char* method : {"0", "1.01"}) {
        CiecamPtr m = PreparedOn(Fogra39(), {{"ClippingMethod", method}});
        ASSERT_NE(m, nullptr);
        int inside = 0, clipped = 0;
        for (const ColorValue& lab : LabGrid(15)) {
            ColorValue out{}, before{};
            double difference = -1;
            ASSERT_EQ(m->MapColorToDevice(&lab, &out, &difference, nullptr, nullptr, &before), kStatusOk);
            ASSERT_TRUE(Finite(out));
            EXPECT_EQ(out.type, kColorLab);
            EXPECT_EQ(before.type, kColorLab);
            ColorValue beforeJab{};
            ColorValueConvertTo(&before, kColorJab2, &beforeJab);
            HullCell* cell = m->hull.LocateCell(beforeJab.values);
            if (cell != nullptr && m->hull.outsideFlag == 0) {
                ++inside;
                for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.values[i], before.values[i], 1e-9);
            } else {
                ++clipped;
            }
            // The change reported is the change made, the JMh step's and the
            // clip's together.
            EXPECT_NEAR(difference, ColorDeltaE(kDeltaE1976, kColorLab, lab.values, out.values), 1e-9);
            EXPECT_EQ(m->lastColorDelta, difference);
        }
        EXPECT_GT(inside, 100) << method;
        EXPECT_GT(clipped, 1000) << method;
    }
}

TEST(CiecamKernels, DeviceValuesOfGamutColoursPrintThem)
{
    ASSERT_TRUE(Fogra39().colors && Fogra39().device);
    for (const char* smooth : {"0", "1"}) {
        CiecamPtr m = PreparedOn(Fogra39(), {{"InterpolateSmooth", smooth}, {"canChangeAnyColor", "0.5"}});
        ASSERT_NE(m, nullptr);
        // Measured patches inside the gamut map onto themselves, and the
        // measured data print their device values as the patch's colour. The
        // patch's own inking is not what comes back: the chart prints many a
        // colour with more than one inking (a grey of black alone beside one
        // of three colours), and neighbouring colours must get neighbouring
        // device values.
        double worst = 0;
        int taken = 0;
        for (int32_t i = 0; i < DataSetGetCount(Fogra39().colors.get()); i += 37) {
            ColorValue lab{}, out{};
            DataSetGetColorValue(Fogra39().colors.get(), i, &lab);
            double values[kColorValueChannels] = {};
            ASSERT_EQ(m->MapColorToDevice(&lab, &out, nullptr, Fogra39().device.get(), values, nullptr), kStatusOk);
            for (int c = 0; c < 4; ++c) {
                EXPECT_GE(values[c], -0.01);
                EXPECT_LE(values[c], 100.01);
            }
            if (ColorDeltaE(kDeltaE1976, kColorLab, lab.values, out.values) > 0.01) continue;
            double printed[kColorValueChannels] = {};
            ASSERT_EQ(DataSetInterpolate(Fogra39().device.get(), Fogra39().colors.get(), values, printed, nullptr,
                                         nullptr),
                      kStatusOk);
            worst = std::max(worst, ColorDeltaE(kDeltaE1976, kColorLab, lab.values, printed));
            EXPECT_LT(m->lastColorDelta, 1.0) << "patch " << i;
            ++taken;
        }
        EXPECT_GT(taken, 20) << smooth;
        EXPECT_LT(worst, 1.0) << smooth;
    }
    // A device set that does not match the gamut is refused.
    CiecamPtr m = PreparedOn(Fogra39());
    DataSetPtr shorter(CiecamEmptySet(kColorCMYK, 3));
    ColorValue lab{{50, 0, 0}, kColorLab}, out{};
    double values[kColorValueChannels];
    EXPECT_EQ(m->MapColorToDevice(&lab, &out, nullptr, shorter.get(), values, nullptr), kStatusIllegalArgument);
}

// The version and the methods are typed as numbers: one beyond the integers
// names no version or method that exists, as any other unknown number does,
// and the mapping prepares and maps as it does with those.
TEST(CiecamKernels, VersionAndMethodsBeyondTheIntegersNameNone)
{
    const Chart gamut = SmallGamut();
    const ColorValue lab{{50, 20, -10}, kColorLab};
    for (const char* typed : {"1e300", "-1e300", "4294967296"}) {
        SCOPED_TRACE(typed);
        CiecamPtr m =
            PreparedOn(gamut, {{"MappingMethod", typed}, {"ICCProfileVersion", typed}, {"ClippingMethod", typed}});
        ASSERT_NE(m, nullptr);
        ColorValue out{};
        ASSERT_EQ(m->MapColor(&lab, &out, nullptr), kStatusOk);
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(out.values[c])) << c;
    }
}

TEST(CiecamKernels, ForcedDeviceBlackAnswersTheBlackPoint)
{
    ASSERT_TRUE(Fogra39().colors && Fogra39().device);
    const ColorValue deviceBlack{{85, 75, 70, 100}, kColorCMYK};
    for (const auto& [version, l] : {std::pair{"2", 0.0}, std::pair{"4", kIccV4PerceptualBlackL}}) {
        CiecamPtr m = PreparedOn(Fogra39(), {{"ForceDeviceBlackUse", "1"}, {"ICCProfileVersion", version}});
        ASSERT_NE(m, nullptr);
        m->SetAuxiliaryColor(deviceBlack);
        const ColorValue black{{l, 0, 0}, kColorLab};
        ColorValue out{}, copy{};
        double difference = -1;
        double values[kColorValueChannels] = {};
        ASSERT_EQ(m->MapColorToDevice(&black, &out, &difference, Fogra39().device.get(), values, &copy), kStatusOk);
        EXPECT_EQ(out.type, kColorLab);
        EXPECT_EQ(out.values[0], l);
        EXPECT_EQ(out.values[1], 0);
        EXPECT_EQ(difference, 0);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(values[c], deviceBlack.values[c]);
        // Any other colour is mapped as usual.
        const ColorValue nearBlack{{l + 1, 0, 0}, kColorLab};
        ASSERT_EQ(m->MapColorToDevice(&nearBlack, &out, &difference, Fogra39().device.get(), values, &copy), kStatusOk);
        EXPECT_GT(out.values[0], l + 0.5);
        EXPECT_NE(values[0], deviceBlack.values[0]);
    }
}

TEST(CiecamKernels, RatesAndReductionAtZeroGiveFiniteColours)
{
    ASSERT_TRUE(Fogra39().colors);
    for (const char* name : {"CIECAM02 GamutMapping", "Combined GamutMapping"}) {
        // Without clipping room every hue where the reference is the more
        // colourful gamut is reduced, with no limit on the reduction.
        CiecamPtr m = PreparedOn(Fogra39(),
                                 {{"MaxChromaReduction", "0"},
                                  {"MinClipping", "0"},
                                  {"MaxClipping", "0"},
                                  {"MaxLightnessCorrectionRate", "0"},
                                  {"MaxLightnessVsColorfulnessRate", "0"},
                                  {"NormalLightnessVsColorfulnessRate", "-1"}},
                                 name);
        ASSERT_NE(m, nullptr);
        for (const ColorValue& lab : LabGrid(30)) {
            ColorValue out{}, pre{};
            ASSERT_EQ(m->MapColor(&lab, &out, nullptr), kStatusOk) << name;
            EXPECT_TRUE(Finite(out)) << name << " " << lab.values[0] << " " << lab.values[1] << " " << lab.values[2];
            ColorValue in = lab;
            ASSERT_EQ(m->PrecompressColor(&in, &pre), kStatusOk);
            EXPECT_TRUE(Finite(pre)) << name;
        }
        // Saturated colours at every hue: the reduction stays finite, and the
        // precompression does not take all colourfulness away.
        for (double h = 0; h < 360; h += 15) {
            const ColorValue in{{50, 80, h}, kColorJMh2};
            ColorValue out{}, pre{};
            m->MapColorJMh(in, &out);
            EXPECT_TRUE(Finite(out)) << name << " " << h;
            ColorValue copy = in;
            m->PrecompressColor(&copy, &pre);
            EXPECT_GT(pre.values[1], 40) << name << " " << h;
        }
        // A colour less colourful than its cusp whose hue and lightness need
        // no correction gets no weight (0 / 0 would decide it otherwise).
        double wl = -1, wh = -1;
        m->ComputeMappingWeights(30, 50, 40, 50, &wl, &wh, 0, 0);
        EXPECT_EQ(wl, 0) << name;
        EXPECT_EQ(wh, 0) << name;
    }
}

TEST(CiecamKernels, SaturatedColoursTakeTheTargetsHue)
{
    ASSERT_TRUE(Fogra39().colors);
    CiecamPtr m = PreparedOn(Fogra39());
    ASSERT_NE(m, nullptr);
    // Far beyond the reference cusp the hue weight is 1: the hue lands on the
    // target table's base hue, whichever way that lies.
    int shifted = 0, up = 0;
    for (double h = 0; h < 360; h += 2.5) {
        const double d = Wrap180(m->targetTable.BaseValue(h) - h);
        if (std::fabs(d) < 0.5) continue;
        ++shifted;
        up += d > 0;
        const double j = m->referenceCornerTable.Lightness(h);
        const double mc = std::max(m->referenceCornerTable.Colourfulness(h), 0.1);
        ColorValue out{};
        ASSERT_TRUE(m->MapColorJMh(ColorValue{{j, 3 * mc, h}, kColorJMh2}, &out));
        EXPECT_NEAR(Wrap180(out.values[2] - m->targetTable.BaseValue(h)), 0, 1e-9) << h << " shift " << d;
    }
    EXPECT_GT(shifted, 10);
    EXPECT_GT(up, 0);
    EXPECT_LT(up, shifted);
}

TEST(CiecamKernels, ColourfulnessIsReducedAtMostByTheLargestReduction)
{
    // The reference cusp is M 100, the target's upper clipping bound
    // (1 + MaxClipping) x 30 / 1.9 = 30: the ratio 0.3 asks for more than the
    // largest reduction, 2, allows.
    CiecamPtr m = HandMadeMapping();
    ASSERT_NE(m, nullptr);
    m->gamutCornersFound = 1;
    m->parameters.maxChromaReduction = 2;
    FillFlat(&m->referenceCornerTable, 50, 100);
    FillFlat(&m->targetTable, 50, 30 / (1 + m->parameters.maxClipping));
    for (double mm : {5.0, 20.0, 50.0, 80.0, 100.0, 140.0}) {
        ColorValue out{};
        ASSERT_TRUE(m->MapColorJMh(ColorValue{{50, mm, 120}, kColorJMh2}, &out));
        const double kept = std::min(mm, 100.0);  // beyond the cusp M is first clamped onto it
        EXPECT_LT(out.values[1], kept) << mm;
        EXPECT_GE(out.values[1], kept / 2 * (1 - 1e-3)) << mm;  // the knee curve is tabulated
        EXPECT_EQ(out.values[0], 50) << mm;
        EXPECT_EQ(out.values[2], 120) << mm;
    }
    // The reference cusp itself is reduced by just that factor.
    ColorValue cusp{};
    m->MapColorJMh(ColorValue{{50, 100, 120}, kColorJMh2}, &cusp);
    EXPECT_NEAR(cusp.values[1], 50, 0.5);
}

TEST(CiecamKernels, SecondClippingFocusFollowsTheSideOfTheCusp)
{
    // Corner-candidate cusp J 50, M 40 at every hue; gamut J 0..100 on the
    // axis. Far beyond the cusp the border and the axis point are the cusp's
    // J; the lightness weight then comes from the colour's own side: above
    // the cusp (J - Jc - 10) / (max(Jw - Jc, 35) - 2), below it
    // (Jc - J - 10) / (max(Jc, 35) - Jb), at most 0.8.
    CiecamPtr m = HandMadeMapping();
    ASSERT_NE(m, nullptr);
    FillFlat(&m->cornerCandidateTable, 50, 40);
    const struct {
        double j;
        double focusJ;
        uint8_t dark;
    } cases[] = {
        {90, 0.625 * 90 + 0.375 * 50, 0},  // light: k = 30 / 48
        {10, 0.6 * 10 + 0.4 * 50, 1},      // dark: k = 30 / 50
        {55, 50, 0},                       // within 10 of the cusp: the cusp's J
    };
    for (const auto& c : cases) {
        for (double h : {30.0, 200.0}) {
            ColorValue focus{};
            m->ClippingFocusSecond(ColorValue{{c.j, 80, h}, kColorJMh2}, &focus);
            EXPECT_EQ(focus.type, kColorJab2);
            EXPECT_NEAR(focus.values[0], c.focusJ, 1e-9) << c.j << " " << h;
            EXPECT_NEAR(focus.values[1], 0, 1e-9) << c.j << " " << h;
            EXPECT_NEAR(focus.values[2], 0, 1e-9) << c.j << " " << h;
            EXPECT_EQ(m->darkSide, c.dark) << c.j << " " << h;
        }
    }
}

TEST(CiecamKernels, PrecompressionIsUndoneByTheJMhMapping)
{
    ASSERT_TRUE(Fogra39().colors);
    CiecamPtr m = PreparedOn(Fogra39());
    ASSERT_NE(m, nullptr);
    // The rounds go on until hue and lightness both come back: a colour whose
    // lightness error is small at once still has its hue brought home.
    int checked = 0, converged = 0, hueMoved = 0;
    for (double j = 10; j <= 95; j += 7)
        for (double mm = 0; mm <= 90; mm += 10)
            for (double h = 0; h < 360; h += 13) {
                ColorValue in{{j, mm, h}, kColorJMh2}, pre{}, back{};
                ASSERT_EQ(m->PrecompressColor(&in, &pre), kStatusOk);
                ASSERT_EQ(pre.type, kColorJMh2);
                ++checked;
                if (std::fabs(m->precompressErrors[0]) > 0.01 || std::fabs(m->precompressErrors[1]) > 0.01) continue;
                ++converged;
                hueMoved += std::fabs(Wrap180(pre.values[2] - h)) > 0.5;
                m->MapColorJMh(pre, &back);
                EXPECT_NEAR(back.values[0], j, 0.05) << j << " " << mm << " " << h;
                EXPECT_NEAR(Wrap180(back.values[2] - h), 0, 0.05) << j << " " << mm << " " << h;
            }
    // What is left (about 4 % of the grid) are colours near or beyond the
    // reference cusp, whose lightness the JMh mapping's cusp clamp cannot
    // produce; a loop that stopped at the first small error would leave more
    // than half.
    EXPECT_GT(converged, checked * 9 / 10) << converged << " of " << checked;
    // The grid reaches colours whose hue the mapping shifts.
    EXPECT_GT(hueMoved, checked / 10);
}
