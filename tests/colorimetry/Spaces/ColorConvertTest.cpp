// The conversion hub: the documented behaviour at the guards and clamps,
// failures for codes without a route, ink reduction, the device models,
// in-place use, and round trips over every pair of convertible codes.
#include "colorimetry/Spaces/ColorConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

constexpr ColorDataType kColorUnknown = ColorMakeTag('Q', 'u', 'x', '!');

std::string Name(ColorDataType code)
{
    char text[5];
    return ColorTagToText(code, text);
}

ColorValue Value(std::initializer_list<double> values)
{
    ColorValue v{};
    std::copy(values.begin(), values.end(), v.values);
    return v;
}

// ColorConvert on a fresh output array.
struct Converted {
    StatusCode status;
    double out[kColorValueChannels];
};

Converted Convert(ColorDataType from, ColorValue value, ColorDataType to)
{
    Converted c{};
    c.status = ColorConvert(from, value, to, c.out);
    return c;
}

TEST(ColorConvertCIE, WhiteAndDarkLightness)
{
    const double white[3] = {96.42, 100.0, 82.49};
    double lab[3];
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, white, kColorLab, lab), 0);
    EXPECT_NEAR(lab[0], 100.0, 1e-12);
    EXPECT_NEAR(lab[1], 0.0, 1e-12);
    EXPECT_NEAR(lab[2], 0.0, 1e-12);

    const double dark[3] = {0.5 * 0.9642, 0.5, 0.5 * 0.8249};
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, dark, kColorLab, lab), 0);
    EXPECT_NEAR(lab[0], 116.0 * 7.787 * 0.005, 1e-12);  // the linear branch
    EXPECT_NEAR(ColorYToLightness(0.5), lab[0], 1e-12);
    EXPECT_NEAR(ColorYFromLightness(lab[0]), 0.5, 1e-12);
}

TEST(ColorConvertCIE, NegativeLightnessIsClampedButKeepsItsOpponents)
{
    // L -5 lies below black: Y becomes negative on the linear branch. Back in
    // Lab, L is stored as 0 while a and b follow the unclamped function.
    const double lab[3] = {-5.0, 20.0, -30.0};
    double xyz[3], back[3];
    ASSERT_EQ(ColorConvertCIE(kColorLab, lab, kColorXYZ, xyz), 0);
    EXPECT_LT(xyz[1], 0.0);
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorLab, back), 0);
    EXPECT_EQ(back[0], 0.0);
    EXPECT_NEAR(back[1], 20.0, 1e-9);
    EXPECT_NEAR(back[2], -30.0, 1e-9);
}

TEST(ColorConvertCIE, PolarTwinsSkipXYZ)
{
    // An LCh colour whose Lab lies far outside XYZ's range converts exactly:
    // the pair never passes through XYZ (whose guards would change it).
    const double lch[3] = {-20.0, 300.0, 45.0};
    double lab[3];
    ASSERT_EQ(ColorConvertCIE(kColorLCh, lch, kColorLab, lab), 0);
    EXPECT_EQ(lab[0], -20.0);
    EXPECT_NEAR(lab[1], 300.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(lab[2], 300.0 / std::sqrt(2.0), 1e-12);

    const double grey[3] = {50.0, 0.0, 0.0};
    double polar[3];
    for (ColorDataType from : {kColorLab, kColorLuv, kColorJab2}) {
        ColorDataType to;
        ASSERT_EQ(ColorGetPolarTag(from, &to), 0);
        ASSERT_EQ(ColorConvertCIE(from, grey, to, polar), 0) << Name(from);
        EXPECT_EQ(polar[0], 50.0);
        EXPECT_EQ(polar[1], 0.0);
        EXPECT_EQ(polar[2], 0.0);
    }
}

TEST(ColorConvertCIE, UnsupportedCodesFailWithTheDocumentedContents)
{
    const double lab[3] = {50.0, 10.0, 20.0};
    double out[3];
    // A source without a way back: the output holds the copied source.
    for (ColorDataType from : {kColorLabm, kColorLChm, kColorRGB, kColorUnknown}) {
        EXPECT_EQ(ColorConvertCIE(from, lab, kColorXYZ, out), kStatusIllegalColorType) << Name(from);
        EXPECT_EQ(out[0], 50.0);
        EXPECT_EQ(out[2], 20.0);
    }
    // A destination XYZ does not reach: the output holds the intermediate XYZ.
    double xyz[3];
    ColorConvertCIE(kColorLab, lab, kColorXYZ, xyz);
    EXPECT_EQ(ColorConvertCIE(kColorLab, lab, kColorYCbr, out), kStatusIllegalColorType);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], xyz[i]);
}

TEST(ColorConvertCIE, YxyGuards)
{
    const double black[3] = {0.0, 0.0, 0.0};
    double yxy[3];
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, black, kColorYxy, yxy), 0);
    EXPECT_EQ(yxy[0], 0.0);
    EXPECT_NEAR(yxy[1], 0.3457, 5e-5);
    EXPECT_NEAR(yxy[2], 0.3585, 5e-5);

    // y = 0 is read as 0.01; X = 50 * 0.3 / 0.01 = 1500 and Z = 50 * 0.69 /
    // 0.01 = 3450 are limited to 200.
    const double flat[3] = {50.0, 0.3, 0.0};
    double xyz[3];
    ASSERT_EQ(ColorConvertCIE(kColorYxy, flat, kColorXYZ, xyz), 0);
    EXPECT_EQ(xyz[0], 200.0);
    EXPECT_EQ(xyz[1], 50.0);
    EXPECT_EQ(xyz[2], 200.0);
}

TEST(ColorConvertCIE, LuvAndCieCamGuards)
{
    // Below L 0.1 the Luv inverse gives only Y.
    const double nearBlack[3] = {0.05, 30.0, -40.0};
    double xyz[3];
    ASSERT_EQ(ColorConvertCIE(kColorLuv, nearBlack, kColorXYZ, xyz), 0);
    EXPECT_EQ(xyz[0], 0.0);
    EXPECT_NEAR(xyz[1], ColorYFromLightness(0.05), 1e-15);
    EXPECT_EQ(xyz[2], 0.0);

    // CIECAM02 back to XYZ: negative components become 0, and a result
    // brighter than the white is scaled back to Y = 100.
    const double bright[3] = {140.0, 0.0, 0.0};
    ASSERT_EQ(ColorConvertCIE(kColorJMh2, bright, kColorXYZ, xyz), 0);
    EXPECT_NEAR(xyz[1], 100.0, 1e-9);
    const double saturated[3] = {20.0, 90.0, 250.0};
    ASSERT_EQ(ColorConvertCIE(kColorJMh2, saturated, kColorXYZ, xyz), 0);
    for (double v : xyz) EXPECT_GE(v, 0.0);

    const double white[3] = {96.42, 100.0, 82.49};
    double jab[3];
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, white, kColorJab2, jab), 0);
    EXPECT_NEAR(jab[0], 100.0, 1e-9);
    EXPECT_NEAR(std::hypot(jab[1], jab[2]), 0.0, 1e-6);
    // The toe lifts black: cone responses of 0 become 0.75, so J(0) is about 6.7.
    EXPECT_NEAR(CIECAM02GreyJ(0.0), 6.72, 0.01);
    EXPECT_LT(CIECAM02GreyJ(20.0), CIECAM02GreyJ(50.0));
}

TEST(ColorConvertCIE, ModifiedLChOfAGrey)
{
    // Lab 50/0/0: Lm = 24.407 ln 8.5 + 0.43075 * 50, Cm = 0, and the hue
    // series at theta = 0 sums to 0.17914 - 0.09622 - 0.06742 - 0.02137 - 0.00587.
    const double grey[3] = {50.0, 0.0, 0.0};
    double lchm[3], labm[3];
    ASSERT_EQ(ColorConvertCIE(kColorLab, grey, kColorLChm, lchm), 0);
    EXPECT_NEAR(lchm[0], 24.407 * std::log(8.5) + 0.43075 * 50.0, 1e-9);
    EXPECT_NEAR(lchm[1], 0.0, 1e-9);
    EXPECT_NEAR(lchm[2], -0.01174 * 180.0 / M_PI, 1e-9);
    ASSERT_EQ(ColorConvertCIE(kColorLab, grey, kColorLabm, labm), 0);
    EXPECT_NEAR(labm[0], lchm[0], 1e-12);
    // Below L 16 the lightness is linear.
    const double dark[3] = {10.0, 0.0, 0.0};
    ASSERT_EQ(ColorConvertCIE(kColorLab, dark, kColorLChm, lchm), 0);
    EXPECT_NEAR(lchm[0], 19.569471624266144, 1e-9);
}

TEST(ColorConvert, DeviceModelsMeetTheWhite)
{
    const Converted rgb = Convert(kColorCMY, Value({0, 0, 0}), kColorRGB);
    ASSERT_EQ(rgb.status, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb.out[i], 255.0, 1e-12);

    const Converted xyz = Convert(kColorRGB, Value({255, 255, 255}), kColorXYZ);
    ASSERT_EQ(xyz.status, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz.out[i], WhitePointTable[kWhiteD50][i], 1e-6);

    const Converted lab = Convert(kColorGray, Value({30}), kColorLab);
    ASSERT_EQ(lab.status, 0);
    EXPECT_EQ(lab.out[0], 70.0);
    EXPECT_EQ(lab.out[1], 0.0);
    EXPECT_EQ(lab.out[2], 0.0);
    const Converted grey = Convert(kColorLab, Value({70, 0, 0}), kColorGray);
    ASSERT_EQ(grey.status, 0);
    EXPECT_NEAR(grey.out[0], 30.0, 1e-12);
}

TEST(ColorConvert, CmykIsReachedByBlackGeneration)
{
    // RGB 51/102/153 is CMY 80/60/40; K = 40, and folding the CMYK back
    // gives the CMY again.
    const Converted cmyk = Convert(kColorRGB, Value({51, 102, 153}), kColorCMYK);
    ASSERT_EQ(cmyk.status, 0);
    EXPECT_NEAR(cmyk.out[3], 40.0, 1e-9);
    const Converted cmy = Convert(kColorCMYK, Value({cmyk.out[0], cmyk.out[1], cmyk.out[2], cmyk.out[3]}),
                                  kColorCMY);
    ASSERT_EQ(cmy.status, 0);
    EXPECT_NEAR(cmy.out[0], 80.0, 1e-9);
    EXPECT_NEAR(cmy.out[1], 60.0, 1e-9);
    EXPECT_NEAR(cmy.out[2], 40.0, 1e-9);

    // A destination past CMYK fails but leaves the CMYK in the output (reached
    // through XYZ and back, hence the device matrices' rounding).
    const Converted failed = Convert(kColorRGB, Value({51, 102, 153}), kColorYCbr);
    EXPECT_EQ(failed.status, kStatusIllegalColorType);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(failed.out[i], cmyk.out[i], 1e-5);
}

TEST(ColorConvert, InkDataIsReducedToGreyOrCmy)
{
    // Extra inks are overprinted onto the chromatic inks: 100 - (100 - e)(100 - x) / 100.
    const auto over = [](double x, double e) { return 100.0 - (100.0 - e) * (100.0 - x) / 100.0; };
    struct Case {
        ColorDataType code;
        ColorValue value;
        double c, m, y, k;  // the CMYK the inks fold into
    };
    const Case cases[] = {
        {kColor4CLR, Value({10, 20, 30, 40}), 10, 20, 30, 40},
        {kColorMCH4, Value({10, 20, 30, 40}), 10, 20, 30, 40},
        {kColor5CLR, Value({10, 20, 30, 40, 50}), 10, over(20, 50), over(30, 50), 40},
        {kColorMCH6, Value({10, 20, 30, 40, 50, 60}), over(10, 60), over(20, 50), over(over(30, 50), 60), 40},
        {kColor7CLR, Value({10, 20, 30, 40, 50, 60, 70}), over(over(10, 60), 70), over(over(20, 50), 70),
         over(over(30, 50), 60), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.code));
        const Converted expected = Convert(kColorCMYK, Value({c.c, c.m, c.y, c.k}), kColorCMY);
        const Converted cmy = Convert(c.code, c.value, kColorCMY);
        ASSERT_EQ(cmy.status, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(cmy.out[i], expected.out[i], 1e-12);
    }
    const Converted three = Convert(kColorMCH3, Value({10, 20, 30}), kColorCMY);
    EXPECT_EQ(three.status, 0);
    EXPECT_EQ(three.out[1], 20.0);

    // Two inks, or eight and more, become the grey of their average.
    const Converted two = Convert(kColor2CLR, Value({20, 40}), kColorGray);
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.out[0], 30.0);
    const Converted eight = Convert(kColorMCH8, Value({8, 8, 8, 8, 16, 16, 16, 16}), kColorLab);
    EXPECT_EQ(eight.status, 0);
    EXPECT_EQ(eight.out[0], 88.0);
    // Fifteen inks: a colour holds ten, and only those are averaged.
    const Converted fifteen = Convert(kColorFCLR, Value({10, 10, 10, 10, 10, 10, 10, 10, 10, 10}), kColorGray);
    EXPECT_EQ(fifteen.status, 0);
    EXPECT_EQ(fifteen.out[0], 10.0);
}

// CMYK into a colorimetric code is the black folded into CMY and CMY on from
// there, bit for bit, over a grid of inks with and without black.
TEST(ColorConvert, CmykToColorimetricIsItsCmyRoad)
{
    const ColorDataType destinations[] = {kColorXYZ, kColorYxy, kColorLab, kColorLCh, kColorLuv, kColorLChu,
                                          kColorLabm, kColorLChm};
    for (const ColorDataType to : destinations) {
        SCOPED_TRACE(Name(to));
        for (double c = 0; c <= 100; c += 12.5)
            for (double m = 0; m <= 100; m += 25)
                for (double y = 0; y <= 100; y += 33)
                    for (double k : {0.0, 7.0, 50.0, 100.0}) {
                        const Converted cmy = Convert(kColorCMYK, Value({c, m, y, k}), kColorCMY);
                        const Converted expected = Convert(kColorCMY, Value({cmy.out[0], cmy.out[1], cmy.out[2]}), to);
                        const Converted direct = Convert(kColorCMYK, Value({c, m, y, k}), to);
                        ASSERT_EQ(direct.status, expected.status);
                        for (int i = 0; i < 3; ++i) ASSERT_EQ(direct.out[i], expected.out[i]) << c << ' ' << m << ' ' << y << ' ' << k;
                        ASSERT_EQ(direct.out[3], k);
                    }
    }
}

TEST(ColorConvert, InkDestinationsOnlyPadChannels)
{
    const Converted six = Convert(kColorLab, Value({50, 10, 20, 7, 7, 7, 7}), kColor6CLR);
    ASSERT_EQ(six.status, 0);
    EXPECT_EQ(six.out[0], 50.0);
    EXPECT_EQ(six.out[2], 20.0);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(six.out[i], 0.0);
    EXPECT_EQ(six.out[6], 7.0);  // past the destination's channels

    const Converted fewer = Convert(kColorCMYK, Value({1, 2, 3, 4}), kColorMCH2);
    EXPECT_EQ(fewer.status, 0);
    EXPECT_EQ(fewer.out[3], 4.0);
}

TEST(ColorConvert, LabWithBlackTakesKFromCmykOrGrey)
{
    const Converted fromCmyk = Convert(kColorCMYK, Value({10, 20, 30, 40}), kColorLabK);
    ASSERT_EQ(fromCmyk.status, 0);
    EXPECT_EQ(fromCmyk.out[3], 40.0);
    const Converted lab = Convert(kColorCMYK, Value({10, 20, 30, 40}), kColorLab);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fromCmyk.out[i], lab.out[i], 1e-12);

    const Converted fromGrey = Convert(kColorGray, Value({25}), kColorLabK);
    EXPECT_EQ(fromGrey.out[0], 75.0);
    EXPECT_EQ(fromGrey.out[3], 25.0);
    const Converted fromRgb = Convert(kColorRGB, Value({10, 20, 30, 99}), kColorLabK);
    EXPECT_EQ(fromRgb.out[3], 0.0);

    // The K of a LabK source is ignored.
    const Converted a = Convert(kColorLabK, Value({60, 5, 5, 0}), kColorRGB);
    const Converted b = Convert(kColorLabK, Value({60, 5, 5, 80}), kColorRGB);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.out[i], b.out[i]);
}

TEST(ColorConvert, CodesWithoutARouteFail)
{
    const ColorDataType noRoute[] = {kColorUnknown, kColorYCbr, kColorSpkt, 3};
    for (ColorDataType code : noRoute) {
        SCOPED_TRACE(Name(code));
        EXPECT_EQ(Convert(code, Value({1, 2, 3}), kColorLab).status, kStatusIllegalColorType);
        EXPECT_EQ(Convert(code, Value({1, 2, 3}), kColorRGB).status, kStatusIllegalColorType);
        EXPECT_EQ(Convert(kColorLab, Value({50, 0, 0}), code).status, kStatusIllegalColorType);
    }
    EXPECT_EQ(Convert(kColorLabm, Value({50, 0, 0}), kColorCMYK).status, kStatusIllegalColorType);
    // Equal codes copy, whatever they are.
    const Converted same = Convert(kColorUnknown, Value({1, 2, 3}), kColorUnknown);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out[2], 3.0);
}

TEST(ColorFormulas, HsvAndHlsOfPrimaries)
{
    struct Case {
        double rgb[3];
        double hsv[3];
        double hls[3];
    };
    const Case cases[] = {
        {{255, 0, 0}, {0, 100, 100}, {0, 50, 100}},
        {{0, 255, 0}, {120, 100, 100}, {120, 50, 100}},
        {{0, 0, 255}, {240, 100, 100}, {240, 50, 100}},
        {{255, 0, 255}, {300, 100, 100}, {300, 50, 100}},
        {{255, 255, 255}, {0, 0, 100}, {0, 100, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{255, 128, 128}, {0, 100 * 127.0 / 255, 100}, {0, 100 * 383.0 / 510, 100}},
    };
    for (const Case& c : cases) {
        double hsv[3], hls[3], back[3];
        ColorRGBToHSV(c.rgb, hsv);
        ColorRGBToHLS(c.rgb, hls);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(hsv[i], c.hsv[i], 1e-9) << i;
            EXPECT_NEAR(hls[i], c.hls[i], 1e-9) << i;
        }
        ColorHSVToRGB(hsv, back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.rgb[i], 1e-9);
        ColorHLSToRGB(hls, back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.rgb[i], 1e-9);
    }
    // Hue 360 is hue 0.
    const double full[3] = {360, 100, 100};
    double rgb[3];
    ColorHSVToRGB(full, rgb);
    EXPECT_NEAR(rgb[0], 255.0, 1e-9);
    EXPECT_NEAR(rgb[1], 0.0, 1e-9);
}

TEST(ColorFormulas, WhiteHelpers)
{
    const double* d50 = WhitePointTable[kWhiteD50];
    const double* d65 = WhitePointTable[kWhiteD65];
    double scaled[3];
    ColorScaleWhite(d50, d50, d65, scaled);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(scaled[i], d65[i], 1e-12);

    // ScaleWhiteIn: Lab of the D50 white scaled to D65 is the Lab of D65.
    const double whiteLab[3] = {100, 0, 0};
    double out[3], expected[3];
    ASSERT_EQ(ColorScaleWhiteIn(kColorLab, whiteLab, d50, d65, out), 0);
    ColorConvertCIE(kColorXYZ, d65, kColorLab, expected);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], expected[i], 1e-9);

    // Black 1 and white 90 onto 0 and 100 per axis; a collapsed axis keeps the value.
    const double value[3] = {45.5, 45.5, 7.0};
    const double srcBlack[3] = {1, 1, 5}, srcWhite[3] = {90, 90, 5};
    const double dstBlack[3] = {0, 0, 0}, dstWhite[3] = {100, 100, 100};
    ColorMapBlackWhite(value, srcBlack, srcWhite, dstBlack, dstWhite, out);
    EXPECT_NEAR(out[0], 50.0, 1e-12);
    EXPECT_EQ(out[2], 7.0);

    const double black[3] = {0, 0, 0};
    EXPECT_NEAR(ColorDistanceIn(kColorXYZ, d50, black, kColorLab), 100.0, 1e-9);
    EXPECT_NEAR(ColorDistanceSquaredIn(kColorXYZ, d50, black, kColorLab), 10000.0, 1e-7);
}

// ---- Round trips and in-place use over every pair of codes ----

// A code with the round-trip error its own rules allow, in percent of each
// channel's range. The cone and 'cie1' matrices are given to four or five
// digits, so their way back is an inverse only to about 5e-4.
struct RoundTripCode {
    ColorDataType code;
    double tolerance;
};

const RoundTripCode kRoundTripCodes[] = {
    {kColorXYZ, 1e-4},  {kColorYxy, 1e-4},  {kColorLab, 1e-4},  {kColorLCh, 1e-4},
    {kColorLuv, 1e-4},  {kColorLChu, 1e-4}, {kColorJab2, 1e-4}, {kColorJMh2, 1e-4},
    {kColorRGB2, 1e-4}, {kColorKel, 1e-4},  {kColorKelx, 1e-4}, {kColorCie1, 0.05},
    {kColorLMSh, 0.4},  {kColorLMSj, 1.0},  {kColorRGB, 1e-4},  {kColorCMY, 1e-4},
    {kColorCMYK, 1e-4}, {kColorHSV, 1e-4},  {kColorHLS, 1e-4},  {kColorLabK, 1e-4},
};

// Chromatic device colours away from full ink, where black generation does
// not clamp, expressed in the code under test.
std::vector<ColorValue> SamplesIn(ColorDataType code)
{
    std::vector<ColorValue> samples;
    const double levels[] = {20, 90, 160, 235};
    for (double r : levels)
        for (double g : levels)
            for (double b : levels) {
                if (r == g && g == b) continue;  // hue undefined
                ColorValue v = Value({r, g, b});
                EXPECT_EQ(ColorConvert(kColorRGB, v, code, v.values), 0);
                samples.push_back(v);
            }
    return samples;
}

bool IsHueChannel(ColorDataType code, int channel)
{
    if (code == kColorHSV || code == kColorHLS) return channel == 0;
    return channel == 2 && (code == kColorLCh || code == kColorLChu || code == kColorJMh2);
}

// The difference of one channel in percent of its range; hues compare on
// the circle.
double ChannelError(ColorDataType code, int channel, double a, double b)
{
    double d = std::fabs(a - b);
    if (IsHueChannel(code, channel)) d = std::min(d, 360.0 - d);
    return d / (ColorGetChannelMax(code, int16_t(channel)) - ColorGetChannelMin(code, int16_t(channel))) * 100.0;
}

TEST(ColorConvert, EveryPairRoundTrips)
{
    for (const RoundTripCode& from : kRoundTripCodes) {
        const std::vector<ColorValue> samples = SamplesIn(from.code);
        // LabK's K is set by its source, so only its Lab part must return.
        const int channels = from.code == kColorLabK ? 3 : ColorGetChannelCount(from.code);
        for (const RoundTripCode& via : kRoundTripCodes) {
            const double tolerance = std::max(from.tolerance, via.tolerance);
            double worst = 0.0;
            for (const ColorValue& sample : samples) {
                ColorValue there{};
                ASSERT_EQ(ColorConvert(from.code, sample, via.code, there.values), 0)
                    << Name(from.code) << " to " << Name(via.code);
                double back[kColorValueChannels];
                ASSERT_EQ(ColorConvert(via.code, there, from.code, back), 0)
                    << Name(via.code) << " to " << Name(from.code);
                for (int i = 0; i < channels; ++i)
                    worst = std::max(worst, ChannelError(from.code, i, sample.values[i], back[i]));
            }
            EXPECT_LE(worst, tolerance) << Name(from.code) << " via " << Name(via.code);
        }
    }
}

TEST(ColorConvert, InPlaceGivesTheSameResult)
{
    std::vector<ColorDataType> codes;
    for (const RoundTripCode& c : kRoundTripCodes) codes.push_back(c.code);
    codes.insert(codes.end(), {kColorGray, kColorLabm, kColorLChm, kColor3CLR, kColor5CLR, kColorMCH7,
                               kColor8CLR, kColorYCbr});
    const ColorValue sample = Value({31, 47, 23, 11, 5, 9, 13, 17});
    for (ColorDataType from : codes)
        for (ColorDataType to : codes) {
            double separate[kColorValueChannels];
            const StatusCode status = ColorConvert(from, sample, to, separate);
            ColorValue inPlace = sample;
            EXPECT_EQ(ColorConvert(from, inPlace, to, inPlace.values), status);
            for (int i = 0; i < kColorValueChannels; ++i)
                EXPECT_EQ(std::isnan(inPlace.values[i]) ? 0.0 : inPlace.values[i],
                          std::isnan(separate[i]) ? 0.0 : separate[i])
                    << Name(from) << " to " << Name(to) << " channel " << i;

            if (!ColorIsColorimetric(from) || !ColorIsColorimetric(to)) continue;
            double triple[3] = {sample.values[0], sample.values[1], sample.values[2]};
            double apart[3];
            const StatusCode apartStatus = ColorConvertCIE(from, triple, to, apart);
            EXPECT_EQ(ColorConvertCIE(from, triple, to, triple), apartStatus);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(triple[i], apart[i]);
        }
}

}  // namespace
