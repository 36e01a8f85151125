// Bringing XYZ onto the real colours: lights and greys stay, colours without
// luminance become black, others move at their luminance toward their grey
// until they reach the cone of the spectral colours; numbers that are not
// finite are left to the callers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "colorimetry/Spectra/SpectrumTables.h"
#include "gamut/WhiteBlack/GamutTransformation.h"
#include "gamut/WhiteBlack/RealColours.h"

namespace {

struct Moved {
    double xyz[3];
    double change;
};

Moved Bring(double x, double y, double z)
{
    Moved m{{x, y, z}, 0.0};
    m.change = WhiteBlackBringOntoRealColours(m.xyz);
    return m;
}

TEST(WhiteBlackRealColours, LightsAndGreysStay)
{
    // Every spectral colour of the observer, at any level, and the mixtures
    // of two of them are lights; so are the greys.
    for (int i = 0; i < kSpectrumBands; ++i) {
        for (double level : {0.5, 40.0}) {
            const Moved spectral = Bring(kObserver2X[i] * level, kObserver2Y[i] * level, kObserver2Z[i] * level);
            EXPECT_LT(spectral.change, 1e-9 * level) << "band " << i;
            const int j = (i + 11) % kSpectrumBands;
            const Moved mixed = Bring((kObserver2X[i] + kObserver2X[j]) * level, (kObserver2Y[i] + kObserver2Y[j]) * level,
                                      (kObserver2Z[i] + kObserver2Z[j]) * level);
            EXPECT_LT(mixed.change, 1e-9 * level) << "bands " << i << ", " << j;
        }
    }
    for (double y : {0.0, 1e-6, 18.0, 100.0, 250.0})
        EXPECT_EQ(Bring(kGamutD50[0] * y / 100.0, y, kGamutD50[2] * y / 100.0).change, 0.0) << y;
}

TEST(WhiteBlackRealColours, ColoursNoLightHasMoveAtTheirLuminance)
{
    const struct {
        const char* name;
        double in[3];
    } cases[] = {
        {"X and Z without Y", {0.113, 0.0, 1.36}},
        {"below black", {-1.0, -2.0, -3.0}},
        {"Y below 0, X and Z above", {0.4, -0.05, 0.2}},
        {"negative Z", {3.68, 3.89, -1.09}},
        {"negative X", {-0.5, 10.0, 20.0}},
        {"Y alone", {0.0, 0.5, 0.0}},
        {"beyond the purple line", {0.402, 0.0184, 0.206}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Moved m = Bring(c.in[0], c.in[1], c.in[2]);
        EXPECT_GT(m.change, 0.0);
        for (double v : m.xyz) EXPECT_GE(v, 0.0);
        if (c.in[1] <= 0.0) {
            // Black is black.
            for (double v : m.xyz) EXPECT_EQ(v, 0.0);
            continue;
        }
        EXPECT_EQ(m.xyz[1], c.in[1]);
        // On the line from the colour to its grey, and on the cone: a second
        // pass leaves it.
        double grey[3], t[3];
        for (int k = 0; k < 3; ++k) grey[k] = kGamutD50[k] * c.in[1] / 100.0;
        for (int k : {0, 2}) t[k] = (m.xyz[k] - grey[k]) / (c.in[k] - grey[k]);
        EXPECT_NEAR(t[0], t[2], 1e-9);
        EXPECT_GE(t[0], 0.0);
        EXPECT_LT(t[0], 1.0);
        double again[3] = {m.xyz[0], m.xyz[1], m.xyz[2]};
        EXPECT_LT(WhiteBlackBringOntoRealColours(again), 1e-12);
    }
}

TEST(WhiteBlackRealColours, NumbersThatAreNotFiniteOrHuge)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Moved& m : {Bring(nan, 1.0, 1.0), Bring(1.0, inf, 1.0), Bring(1.0, 1.0, -inf)})
        EXPECT_EQ(m.change, 0.0);
    for (const Moved& m : {Bring(1e300, 1e300, 1e300), Bring(1e300, 1e-300, -1e300), Bring(-1e300, 1e300, 1e300)}) {
        for (double v : m.xyz) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_GE(v, 0.0);
        }
    }
}

}  // namespace
