// The revised CIECAM97s model: its building blocks at their defining points,
// a grey computed by hand from the shared parameters, the white and black,
// and forward-then-inverse round trips under every surround at several
// adapting luminances and backgrounds (no published worked example of the
// revised model exists, so these are the oracles).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "colorimetry/Appearance/CIECAM97s.h"

namespace {

// Surround constants c, Nc, F.
struct Surround {
    const char* name;
    double c, Nc, F;
};
const Surround kSurrounds[] = {{"average", 0.69, 1.0, 1.0}, {"dim", 0.59, 0.95, 0.9}, {"dark", 0.525, 0.8, 0.9}};

Ciecam97sConditions Conditions(const Surround& s, double LA, double Yb, const double* white)
{
    return {LA, white[0], white[1], white[2], Yb, s.c, s.Nc, s.F};
}

const double kCam97D65[3] = {95.047, 100.0, 108.883};
const double kCam97D50[3] = {96.42, 100.0, 82.49};
const double kCam97E[3] = {100.0, 100.0, 100.0};

// Object colours under a white: Lab colours inside a generous gamut.
std::vector<Ciecam97sTriple> SampleColours(const double* white, int count)
{
    std::mt19937 engine(97);
    std::uniform_real_distribution<double> L(10.0, 98.0), ab(-60.0, 60.0);
    auto f = [](double t) { return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0); };
    std::vector<Ciecam97sTriple> colours;
    while (int(colours.size()) < count) {
        const double l = L(engine), a = ab(engine), b = ab(engine);
        const double fy = (l + 16.0) / 116.0;
        const Ciecam97sTriple xyz = {white[0] * f(fy + a / 500.0), white[1] * f(fy), white[2] * f(fy - b / 200.0)};
        if (std::min({xyz[0], xyz[1], xyz[2]}) > 0.0) colours.push_back(xyz);
    }
    return colours;
}

}  // namespace

TEST(CIECAM97s, EccentricityAtItsTablePointsAndBetween)
{
    const struct {
        double h, e;
    } cases[] = {{0.0, 0.8565}, {20.14, 0.8}, {90.0, 0.7}, {164.25, 1.0}, {237.53, 1.2}, {360.0, 0.8565},
                 {55.07, 0.75}, {10.07, 0.82825}, {298.765, 1.02825}};
    for (const auto& c : cases) EXPECT_NEAR(CIECAM97sEccentricity(c.h), c.e, 1e-12) << c.h;
}

TEST(CIECAM97s, CompressionIsSymmetricAndExpansionUndoesIt)
{
    const double FL = 0.7937005275461673;
    EXPECT_EQ(CIECAM97sCompress(0, 0, 0, FL), (Ciecam97sTriple{1.0, 1.0, 1.0}));
    // 100 / FL compresses to m = 1: 40 / 3 + 1.
    EXPECT_NEAR(CIECAM97sCompress(100.0 / FL, 0, 0, FL)[0], 40.0 / 3.0 + 1.0, 1e-12);
    for (double r : {-250.0, -40.0, -0.5, 0.0, 0.5, 40.0, 250.0, 3000.0}) {
        SCOPED_TRACE(r);
        const Ciecam97sTriple a = CIECAM97sCompress(r, -r, r, FL);
        EXPECT_NEAR(a[0] + a[1], 2.0, 1e-12);  // mirrored around 1
        EXPECT_NEAR(CIECAM97sExpand(a[0], FL), r, 1e-9 * std::max(1.0, std::fabs(r)));
        EXPECT_NEAR(CIECAM97sExpand(a[1], FL), -r, 1e-9 * std::max(1.0, std::fabs(r)));
    }
}

TEST(CIECAM97s, AdaptationTreatsEveryChannelAlike)
{
    // Full adaptation maps the white's own RGB to 100 in every channel.
    const Ciecam97sTriple white = CIECAM97sToAdaptationRGB({kCam97D65[0], kCam97D65[1], kCam97D65[2]});
    const Ciecam97sTriple adapted = CIECAM97sAdapt(white[0], white[1], white[2], white[0], white[1], white[2], 1.0);
    for (double v : adapted) EXPECT_NEAR(v, 100.0, 1e-12);
    // No adaptation leaves the colour.
    EXPECT_EQ(CIECAM97sAdapt(10, 20, 30, 90, 100, 110, 0.0), (Ciecam97sTriple{10, 20, 30}));
    // The matrices as stored: the cone matrix and its inverse agree to five digits.
    const Ciecam97sTriple back = CIECAM97sFromCone(CIECAM97sToCone({20.0, 50.0, 80.0}));
    EXPECT_NEAR(back[0], 20.0, 1e-3);
    EXPECT_NEAR(back[1], 50.0, 1e-3);
    EXPECT_NEAR(back[2], 80.0, 1e-3);
}

TEST(CIECAM97s, GreyComputedByHand)
{
    // LA 100, Yb 20, average surround: the shared parameters worked out
    // independently of the model's code.
    // n = Yb / Yw = 0.2 enters through Nbb and z.
    const double D = 0.9754045270643995, FL = 0.7937005275461673, Nbb = 1.0003040045593807,
                 z = 1.4472135954999579;
    const Ciecam97sConditions v = Conditions(kSurrounds[0], 100.0, 20.0, kCam97D65);
    for (double fraction : {0.05, 0.2, 0.5, 0.9}) {
        SCOPED_TRACE(fraction);
        const Ciecam97sTriple w = CIECAM97sToAdaptationRGB({kCam97D65[0], kCam97D65[1], kCam97D65[2]});
        const Ciecam97sTriple g = {w[0] * fraction, w[1] * fraction, w[2] * fraction};
        auto achromatic = [&](const Ciecam97sTriple& rgb) {
            Ciecam97sTriple rc;
            for (int i = 0; i < 3; ++i) rc[i] = (D * 100.0 / w[i] + 1.0 - D) * rgb[i];
            const Ciecam97sTriple cone = CIECAM97sToCone(rc);
            double a[3];
            for (int i = 0; i < 3; ++i) {
                const double m = std::pow(FL * cone[i] / 100.0, 0.73);
                a[i] = 40.0 * m / (m + 2.0) + 1.0;
            }
            return (2.0 * a[0] + a[1] + a[2] / 20.0 - 3.05) * Nbb;
        };
        const double J = 100.0 * std::pow(achromatic(g) / achromatic(w), 0.69 * z);
        const Ciecam97sJCh jch = CIECAM97sForward(kCam97D65[0] * fraction, kCam97D65[1] * fraction, kCam97D65[2] * fraction, v);
        EXPECT_NEAR(jch.J, J, 1e-9);
    }
}

TEST(CIECAM97s, WhiteAndBlack)
{
    for (const Surround& s : kSurrounds) {
        for (double LA : {10.0, 318.31}) {
            SCOPED_TRACE(std::string(s.name) + " LA " + std::to_string(LA));
            // The white: J 100 exactly; an equal-energy white has a = b = 0
            // up to the five-digit matrices, so C vanishes.
            const Ciecam97sJCh white = CIECAM97sForward(kCam97E[0], kCam97E[1], kCam97E[2], Conditions(s, LA, 20.0, kCam97E));
            EXPECT_DOUBLE_EQ(white.J, 100.0);
            EXPECT_LT(white.C, 0.05);
            EXPECT_DOUBLE_EQ(CIECAM97sForward(kCam97D65[0], kCam97D65[1], kCam97D65[2], Conditions(s, LA, 20.0, kCam97D65)).J, 100.0);
            // Black: every compressed response 1, A = 0, J = 0, C = 0.
            const Ciecam97sJCh black = CIECAM97sForward(0, 0, 0, Conditions(s, LA, 20.0, kCam97D65));
            EXPECT_EQ(black.J, 0.0);
            EXPECT_EQ(black.C, 0.0);
            // ... and back: no chroma at J = 0 is black, not 0 / 0.
            const Ciecam97sXYZ xyz = CIECAM97sInverse(0.0, 0.0, 0.0, Conditions(s, LA, 20.0, kCam97D65));
            EXPECT_NEAR(xyz.X, 0.0, 1e-12);
            EXPECT_NEAR(xyz.Y, 0.0, 1e-12);
            EXPECT_NEAR(xyz.Z, 0.0, 1e-12);
        }
    }
}

TEST(CIECAM97s, ForwardThenInverseUnderEveryCondition)
{
    // The five-digit matrices limit the round trip to about 1e-4 relative
    // (about 1.2e-5 seen).
    double worst = 0.0;
    for (const double* white : {kCam97D65, kCam97D50}) {
        const std::vector<Ciecam97sTriple> colours = SampleColours(white, 60);
        for (const Surround& s : kSurrounds) {
            for (double LA : {4.0, 31.83, 200.0, 2000.0}) {
                for (double Yb : {5.0, 20.0, 60.0}) {
                    const Ciecam97sConditions v = Conditions(s, LA, Yb, white);
                    for (const Ciecam97sTriple& xyz : colours) {
                        const Ciecam97sJCh jch = CIECAM97sForward(xyz[0], xyz[1], xyz[2], v);
                        ASSERT_GE(jch.h, 0.0);
                        ASSERT_LT(jch.h, 360.0);
                        const Ciecam97sXYZ back = CIECAM97sInverse(jch.J, jch.C, jch.h, v);
                        const double scale = std::max({xyz[0], xyz[1], xyz[2]});
                        const double error = std::max({std::fabs(back.X - xyz[0]), std::fabs(back.Y - xyz[1]),
                                                       std::fabs(back.Z - xyz[2])}) / scale;
                        worst = std::max(worst, error);
                        ASSERT_LT(error, 1e-4) << s.name << " LA " << LA << " Yb " << Yb << " XYZ " << xyz[0]
                                               << " " << xyz[1] << " " << xyz[2];
                    }
                }
            }
        }
    }
    RecordProperty("worst_relative_error", std::to_string(worst));
}

TEST(CIECAM97s, NegativeConeResponseSurvivesTheRoundTrip)
{
    // A saturated blue: the sharpened adaptation gives a negative response
    // (bluer still, A itself turns negative and J is not defined).
    const Ciecam97sConditions v = Conditions(kSurrounds[0], 200.0, 20.0, kCam97D65);
    const Ciecam97sTriple blue = {5.0, 4.0, 60.0};
    const Ciecam97sTriple rgb = CIECAM97sToAdaptationRGB(blue);
    const Ciecam97sTriple w = CIECAM97sToAdaptationRGB({kCam97D65[0], kCam97D65[1], kCam97D65[2]});
    double D = 1.0 - 1.0 / (1.0 + 2.0 * std::pow(200.0, 0.25) + 200.0 * 200.0 / 300.0);
    const Ciecam97sTriple cone = CIECAM97sToCone(CIECAM97sAdapt(rgb[0], rgb[1], rgb[2], w[0], w[1], w[2], D));
    ASSERT_LT(std::min({cone[0], cone[1], cone[2]}), 0.0);

    const Ciecam97sJCh jch = CIECAM97sForward(blue[0], blue[1], blue[2], v);
    const Ciecam97sXYZ back = CIECAM97sInverse(jch.J, jch.C, jch.h, v);
    EXPECT_NEAR(back.X, blue[0], 1e-4 * 60.0);
    EXPECT_NEAR(back.Y, blue[1], 1e-4 * 60.0);
    EXPECT_NEAR(back.Z, blue[2], 1e-4 * 60.0);
}

TEST(CIECAM97s, HuesOnTheAxesTakeTheirSigns)
{
    // At 90 the inverse takes +1 (b > 0, yellowish), at 270 -1 (b < 0):
    // the colour found comes back with the same hue.
    const Ciecam97sConditions v = Conditions(kSurrounds[1], 64.0, 20.0, kCam97D50);
    for (double h : {0.0, 90.0, 180.0, 270.0}) {
        SCOPED_TRACE(h);
        const Ciecam97sXYZ xyz = CIECAM97sInverse(50.0, 25.0, h, v);
        const Ciecam97sJCh jch = CIECAM97sForward(xyz.X, xyz.Y, xyz.Z, v);
        EXPECT_NEAR(jch.J, 50.0, 0.02);
        EXPECT_NEAR(jch.C, 25.0, 0.02);
        const double dh = std::remainder(jch.h - h, 360.0);
        EXPECT_NEAR(dh, 0.0, 0.05);
    }
}
