// CIEDE2000: the 34 published test pairs of Sharma, Wu and Dalal in both
// orders, LittleCMS 2 on random, near-neutral and hue-wrapping pairs (with the
// stated mean-hue difference bounded), the LCh and difference vectors, and the
// colour layer's entry points.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colorimetry/CMetry/CMetryCalculator.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDifference.h"

namespace {

using namespace Corvane::CMetry;

CVColorVector Lab(double L, double a, double b)
{
    CVColorVector v;
    v[0] = static_cast<float>(L);
    v[1] = static_cast<float>(a);
    v[2] = static_cast<float>(b);
    return v;
}

float DeltaE00(const cmsCIELab& x, const cmsCIELab& y)
{
    return CMetryCalculator().GetDeltaE_2000(Lab(x.L, x.a, x.b), Lab(y.L, y.a, y.b), 1, 1, 1);
}

TEST(CIEDE2000, SharmaWuDalalPairsInBothOrders)
{
    std::ifstream in(VANTARIS_DATA_DIR "/ciede2000_sharma2005_34.txt");
    std::string line;
    int pairs = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        cmsCIELab x, y;
        double published = 0;
        fields >> x.L >> x.a >> x.b >> y.L >> y.a >> y.b >> published;
        ++pairs;
        EXPECT_NEAR(DeltaE00(x, y), published, 1e-4) << "pair " << pairs;
        EXPECT_NEAR(DeltaE00(y, x), published, 1e-4) << "pair " << pairs << " swapped";
    }
    EXPECT_EQ(pairs, 34);
}

// Random pairs anywhere in Lab, close pairs, pairs near the neutral axis and
// pairs on both sides of the positive a axis (the hue wrap at 0/360).
std::vector<std::pair<cmsCIELab, cmsCIELab>> PeerPairs()
{
    std::mt19937 engine(2000);
    std::uniform_real_distribution<double> lightness(0, 100), opponent(-120, 120), step(-5, 5), tiny(-0.5, 0.5),
        angle(-0.6, 0.6), chroma(0, 80);
    std::vector<std::pair<cmsCIELab, cmsCIELab>> pairs;
    for (int i = 0; i < 40000; ++i) {
        cmsCIELab x{lightness(engine), opponent(engine), opponent(engine)}, y{};
        switch (i % 4) {
        case 0: y = {lightness(engine), opponent(engine), opponent(engine)}; break;
        case 1: y = {x.L + step(engine), x.a + step(engine), x.b + step(engine)}; break;
        case 2:
            x = {lightness(engine), tiny(engine), tiny(engine)};
            y = {x.L + step(engine), tiny(engine), tiny(engine)};
            break;
        default: {
            const double c1 = chroma(engine), c2 = chroma(engine), h1 = angle(engine), h2 = angle(engine);
            x = {lightness(engine), c1 * std::cos(h1), c1 * std::sin(h1)};
            y = {lightness(engine), c2 * std::cos(h2), c2 * std::sin(h2)};
        }
        }
        pairs.push_back({x, y});
    }
    return pairs;
}

TEST(CIEDE2000, AgreesWithLittleCms)
{
    // Two known sources of difference: the inputs become 32-bit floats, and
    // for hues more than 180 degrees apart the mean hue is always
    // (H1 + H2 + 360) / 2 where LittleCMS subtracts 360 when H1 + H2 >= 360.
    // The two means are the same angle, so only the rotation term sees it.
    double worst = 0;
    for (const auto& [x, y] : PeerPairs()) {
        cmsCIELab xf{float(x.L), float(x.a), float(x.b)}, yf{float(y.L), float(y.a), float(y.b)};
        worst = std::max(worst, std::fabs(DeltaE00(x, y) - cmsCIE2000DeltaE(&xf, &yf, 1, 1, 1)));
    }
    EXPECT_LT(worst, 3e-4);
    RecordProperty("largest_difference_to_lcms", std::to_string(worst));
}

TEST(CIEDE2000, Vectors)
{
    const CMetryCalculator calculator;
    const struct {
        CVColorVector lab;
        float h;
    } hues[] = {{Lab(50, 0, 0), 360}, {Lab(50, 10, 0), 360}, {Lab(50, 0, 10), 90}, {Lab(50, 0, -10), 270},
                {Lab(50, -10, 0), 180}, {Lab(50, 0.000001, -0.000001), 360}};
    for (const auto& c : hues) {
        CVColorVector lch;
        ASSERT_TRUE(calculator.GetVector_CIELCh_ab(c.lab, lch));
        EXPECT_EQ(lch[0], 50);
        EXPECT_NEAR(lch[2], c.h, 1e-4);
    }
    CVColorVector lch;
    calculator.GetVector_CIELCh_ab(Lab(60, 3, -4), lch);
    EXPECT_FLOAT_EQ(lch[1], 5);

    CVColorVector delta;
    ASSERT_TRUE(calculator.GetVector_DeltaCIELCH_ab(Lab(50, 10, 0), Lab(50, 0, 10), delta));
    EXPECT_NEAR(delta[0], 0, 1e-6);
    EXPECT_NEAR(delta[1], 0, 1e-6);
    EXPECT_NEAR(delta[2], -10 * std::sqrt(2.0), 1e-5);
    calculator.GetVector_DeltaCIELCH_ab(Lab(50, 0, 10), Lab(40, 10, 0), delta);
    EXPECT_NEAR(delta[0], 10, 1e-6);
    EXPECT_NEAR(delta[2], 10 * std::sqrt(2.0), 1e-5);
}

TEST(CIEDE2000, WeightsAndUndefinedHues)
{
    const CMetryCalculator calculator;
    const CVColorVector x = Lab(50, 2.6772, -79.7751), y = Lab(50, 0, -82.7485);
    EXPECT_NEAR(calculator.GetDeltaE_2000(x, y, 1, 1, 1), 2.0425, 1e-4);
    EXPECT_EQ(calculator.GetDeltaE_2000(x, x, 1, 1, 1), 0.0f);
    EXPECT_EQ(calculator.GetDeltaE_2000(x, y, 1, 0, 1), kDeltaE2000Failure);
    EXPECT_EQ(calculator.GetDeltaE_2000(x, y, 0, 1, 1), kDeltaE2000Failure);
    // Doubling every weight halves the difference.
    EXPECT_NEAR(calculator.GetDeltaE_2000(x, y, 2, 2, 2), 2.0425 / 2, 1e-4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(calculator.GetDeltaE_2000(Lab(50, nan, 3), y, 1, 1, 1), kDeltaE2000Failure);
}

TEST(CIEDE2000, ColourLayerEntryPoints)
{
    const double lab1[3] = {50, 2.6772, -79.7751}, lab2[3] = {50, 0, -82.7485};
    EXPECT_NEAR(ColorDeltaE2000(kColorLab, lab1, lab2), 2.0425, 1e-4);
    EXPECT_NEAR(ColorDifference(kDeltaE2000, kColorLab, lab1, lab2), 2.0425, 1e-4);
    for (DeltaEKind kind : {kDeltaE1976, kDeltaE94, kDeltaECMC11, kDeltaECMC21})
        EXPECT_EQ(ColorDifference(kind, kColorLab, lab1, lab2), ColorDeltaE(kind, kColorLab, lab1, lab2));

    // Equal colours in any colorimetric code; other codes reach Lab first.
    for (ColorDataType code : {kColorLab, kColorXYZ, kColorLCh, kColorLuv, kColorYxy}) {
        double colour[3];
        ColorConvertCIE(kColorLab, lab1, code, colour);
        EXPECT_EQ(ColorDeltaE2000(code, colour, colour), 0.0);
    }
    double xyz1[3], xyz2[3];
    ColorConvertCIE(kColorLab, lab1, kColorXYZ, xyz1);
    ColorConvertCIE(kColorLab, lab2, kColorXYZ, xyz2);
    EXPECT_NEAR(ColorDeltaE2000(kColorXYZ, xyz1, xyz2), 2.0425, 1e-3);

    // Values beyond the float range are limited, not turned into infinities.
    const double huge[3] = {1e300, 0, 0}, white[3] = {100, 0, 0};
    EXPECT_TRUE(std::isfinite(ColorDeltaE2000(kColorLab, huge, white)));
}

}  // namespace
