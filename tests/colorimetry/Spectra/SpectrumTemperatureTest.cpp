// Illuminants of a colour temperature against Planck's law and the CIE
// daylight formula, and the correlated colour temperature of known whites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "colorimetry/Spectra/SpectrumTables.h"

namespace {

double Nanometres(int band)
{
    return 380.0 + 10.0 * band;
}

// Planck's law in SI units (CODATA 2018 constants), relative to 560 nm.
double PlanckRelative(double nanometres, double kelvin)
{
    const double h = 6.62607015e-34, c = 299792458.0, k = 1.380649e-23;
    auto radiance = [&](double nm) {
        const double lambda = nm * 1e-9;
        return 2.0 * h * c * c / std::pow(lambda, 5) / std::expm1(h * c / (lambda * k * kelvin));
    };
    return 100.0 * radiance(nanometres) / radiance(560.0);
}

// The CIE daylight spectrum of a correlated colour temperature by the CIE 015
// formulas for x_D, y_D, M1 and M2 (unrounded).
Spectrum CieDaylight(double kelvin)
{
    const double t = kelvin, t2 = t * t, t3 = t2 * t;
    const double x = kelvin <= 7000.0 ? -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063
                                      : -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
    const double y = -3.000 * x * x + 2.870 * x - 0.275;
    const double m = 0.0241 + 0.2562 * x - 0.7341 * y;
    const double m1 = (-1.3515 - 1.7703 * x + 5.9114 * y) / m;
    const double m2 = (0.0300 - 31.4424 * x + 30.0717 * y) / m;
    Spectrum s;
    for (int i = 0; i < kSpectrumBands; ++i) s[i] = kDaylightS0[i] + m1 * kDaylightS1[i] + m2 * kDaylightS2[i];
    return s;
}

ColorValue XYZValue(const double* xyz)
{
    return ColorValue{{xyz[0], xyz[1], xyz[2]}, kColorXYZ};
}

}  // namespace

TEST(SpectrumPlanck, FollowsPlancksLawWith100At560)
{
    for (int kelvin : {1000, 2856, 3999, 6500, 20000}) {
        SCOPED_TRACE(kelvin);
        Spectrum s;
        ASSERT_EQ(SpectrumPlanck(&s, kelvin), 0);
        EXPECT_EQ(s[18], 100.0);
        // The radiation constant used (14387929.43 nm K) is 1.1e-5 above the
        // CODATA value: a relative difference of at most 1.5e-4 here.
        for (int i = 0; i < kSpectrumBands; ++i)
            EXPECT_NEAR(s[i], PlanckRelative(Nanometres(i), kelvin), 3e-4 * s[i]) << Nanometres(i);
    }
    // Very low temperatures still give exactly 100 at 560 nm and no NaN.
    for (int kelvin : {1, 10, 35, 37}) {
        Spectrum s;
        ASSERT_EQ(SpectrumPlanck(&s, kelvin), 0);
        EXPECT_EQ(s[18], 100.0) << kelvin;
        for (double v : s) EXPECT_FALSE(std::isnan(v)) << kelvin;
    }
    Spectrum s;
    EXPECT_EQ(SpectrumPlanck(&s, 0), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumPlanck(&s, -300), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumPlanck(nullptr, 5000), kStatusColorIllegalArgument);
}

TEST(SpectrumOfTemperature, BlackbodyBelow4000DaylightFrom4000)
{
    Spectrum planck, s;
    SpectrumPlanck(&planck, 3999);
    ASSERT_EQ(SpectrumOfTemperature(&s, 3999), 0);
    EXPECT_EQ(s, planck);

    ASSERT_EQ(SpectrumOfTemperature(&s, 4000), 0);
    for (int i = 0; i < kSpectrumBands; ++i)
        EXPECT_DOUBLE_EQ(s[i], kDaylightS0[i] - 1.505 * kDaylightS1[i] + 2.827 * kDaylightS2[i]);

    // Above the table the last row holds.
    Spectrum last;
    SpectrumOfTemperature(&last, 25000);
    ASSERT_EQ(SpectrumOfTemperature(&s, 30000), 0);
    EXPECT_EQ(s, last);

    // 6504 K is a row of the table, 0.4 K above the temperature of CIE D65:
    // its M1 (-0.294) differs from D65's (-0.295) by one in the last digit,
    // at most 0.0463 in any band (S1 peaks at 46.3).
    std::ifstream published(std::string(VANTARIS_DATA_DIR) + "/illuminants_10nm.txt");
    std::string line;
    std::getline(published, line);
    ASSERT_EQ(SpectrumOfTemperature(&s, 6504), 0);
    for (int i = 0; i < kSpectrumBands; ++i) {
        double nm, d50, d50u, d55, d65;
        published >> nm >> d50 >> d50u >> d55 >> d65;
        std::getline(published, line);
        EXPECT_NEAR(s[i], d65, 0.047) << nm;
    }
}

TEST(SpectrumOfTemperature, AgreesWithTheCieDaylightFormula)
{
    // The table's coefficients are rounded to three decimals (0.05 at most)
    // and interpolated linearly in T between rows 100 to 1000 K apart (0.11 %
    // at most at 12500 K, where the rows are 1000 K apart).
    for (int kelvin : {4000, 4250, 5003, 5500, 6504, 6777, 7200, 8888, 10250, 12500}) {
        SCOPED_TRACE(kelvin);
        Spectrum s;
        ASSERT_EQ(SpectrumOfTemperature(&s, kelvin), 0);
        const Spectrum cie = CieDaylight(kelvin);
        for (int i = 0; i < kSpectrumBands; ++i) EXPECT_NEAR(s[i], cie[i], std::max(0.05, 0.0012 * cie[i])) << Nanometres(i);
    }
}

TEST(ColorTemperatureOf, FindsKnownIlluminantsWithinTheGridStep)
{
    // Illuminant A (2856 K) from its published spectrum, D65 from the white
    // table, and D50 as Lab 100/0/0.
    std::ifstream published(std::string(VANTARIS_DATA_DIR) + "/illuminants_10nm.txt");
    std::string line;
    std::getline(published, line);
    Spectrum a;
    for (int i = 0; i < kSpectrumBands; ++i) {
        double skip;
        for (int column = 0; column < 7; ++column) published >> skip;
        published >> a[i];
        std::getline(published, line);
    }
    double xyz[3];
    ASSERT_EQ(SpectrumWhiteXYZ(&a, nullptr, xyz), 0);
    EXPECT_NEAR(ColorTemperatureOf(kColorXYZ, XYZValue(xyz)), 2856, 100);
    EXPECT_NEAR(ColorTemperatureOf(kColorXYZ, XYZValue(WhitePointTable[kWhiteD65])), 6504, 100);
    EXPECT_NEAR(ColorTemperatureOf(kColorLab, ColorValue{{100.0, 0.0, 0.0}, kColorLab}), 5003, 100);

    // The white of a grid temperature finds that temperature.
    for (int kelvin : {1000, 2000, 3900, 4000, 6500, 9000, 15000, 24900}) {
        ASSERT_EQ(ColorTemperatureWhite(xyz, kelvin), 0);
        EXPECT_EQ(ColorTemperatureOf(kColorXYZ, XYZValue(xyz)), kelvin);
    }
}

TEST(ColorTemperatureOf, FarColoursStillGetAGridTemperature)
{
    // A saturated green, a deep blue, and a colour with no chromaticity.
    const double colours[][3] = {{15.0, 60.0, 5.0}, {18.0, 7.0, 95.0}, {0.0, 0.0, 0.0}};
    for (const auto& c : colours) {
        const int32_t kelvin = ColorTemperatureOf(kColorXYZ, XYZValue(c));
        EXPECT_GE(kelvin, 1000);
        EXPECT_LE(kelvin, 24900);
        EXPECT_EQ(kelvin % 100, 0);
    }
}
