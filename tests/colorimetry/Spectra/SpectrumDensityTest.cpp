// Spectral and status densities, the density basis, and the 'dens' code of
// the colour conversions that rests on them.
#include <gtest/gtest.h>

#include <cmath>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

// Follows densities through the spectral functions in both directions. SpectrumFromDensities
// builds a density spectrum, SpectrumFromDensitySpectrum turns it into reflectance, and
// SpectrumToStatusDensities reads the densities back under a filter set. The later tests hold
// ColorFromDensities, ColorToDensity and ColorConvert to the results of those same steps, so a
// change in one step shows up in several tests. Flat supplies spectra whose densities can be
// worked out by hand.
Spectrum Flat(double value)
{
    Spectrum s;
    s.fill(value);
    return s;
}

}  // namespace

TEST(SpectrumDensity, DensitySpectrumAndBack)
{
    Spectrum r = Flat(0.5);
    r[0] = 0.00005;  // below 0.0001: density 4
    r[1] = 0.0001;
    r[2] = 1.0;
    r[3] = 0.0;
    // Reflectance above 1 is not clamped: 2.0 gives the negative density -0.301, and it survives
    // the way back.
    r[4] = 2.0;
    Spectrum d;
    ASSERT_EQ(SpectrumToDensitySpectrum(&r, &d), 0);
    EXPECT_EQ(d[0], 4.0);
    EXPECT_EQ(d[1], 4.0);
    EXPECT_EQ(d[2], 0.0);
    EXPECT_EQ(d[3], 4.0);
    EXPECT_NEAR(d[4], -std::log10(2.0), 1e-15);
    EXPECT_NEAR(d[5], std::log10(2.0), 1e-15);

    Spectrum back;
    ASSERT_EQ(SpectrumFromDensitySpectrum(&d, &back), 0);
    // Band 0 is left out because 0.00005 was cut to density 4 and returns as 0.0001.
    for (int i = 1; i < kSpectrumBands; ++i) {
        if (i == 3) continue;  // 0 came back as 10^-4
        EXPECT_NEAR(back[i], r[i], 1e-14) << i;
    }
    // In place.
    ASSERT_EQ(SpectrumToDensitySpectrum(&r, &r), 0);
    // With one spectrum as input and output the result must match the two-buffer call exactly; r
    // holds densities from here on.
    EXPECT_EQ(r, d);

    EXPECT_EQ(SpectrumToDensitySpectrum(nullptr, &d), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumToDensitySpectrum(&d, nullptr), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumFromDensitySpectrum(nullptr, &d), kStatusColorIllegalArgument);
}

TEST(SpectrumDensity, StatusDensitiesUnderEverySet)
{
    // A constant has the same weighted mean under any normalised weights, so each filter set must
    // give -log10(0.1) = 1 in all four channels.
    const Spectrum tenth = Flat(0.1);
    for (const DensityFilterSet& set : kDensityFilterSets) {
        double dens[4];
        ASSERT_EQ(SpectrumToStatusDensities(&tenth, &set, dens), 0);
        for (double d : dens) EXPECT_NEAR(d, 1.0, 2e-6);
    }
    // DIN narrow band reads one band per colour channel.
    Spectrum r = Flat(0.5);
    // The band index is (nm - 380) / 10, so 620 nm is band 24 and 530 nm is band 15.
    r[24] = 0.01;  // 620 nm
    r[15] = 0.1;   // 530 nm
    double dens[4];
    SpectrumToStatusDensities(&r, &kDensityFilterSets[kDensityFiltersDinNB], dens);
    EXPECT_NEAR(dens[0], 2.0, 1e-15);
    EXPECT_NEAR(dens[1], 1.0, 1e-15);
    // The third channel reads neither changed band, so it still sees 0.5, which is density 0.301.
    EXPECT_NEAR(dens[2], std::log10(2.0), 1e-15);

    // Null is the default set (status T).
    double byDefault[4], statusT[4];
    SpectrumToStatusDensities(&r, nullptr, byDefault);
    SpectrumToStatusDensities(&r, DensityFilterSetDefault(), statusT);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(byDefault[k], statusT[k]);
    EXPECT_EQ(SpectrumToStatusDensities(nullptr, nullptr, dens), kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumToStatusDensities(&r, nullptr, nullptr), kStatusColorIllegalArgument);
}

TEST(SpectrumDensity, DensitiesMakeASpectrumWithThoseDensities)
{
    const double cases[][4] = {{0.8, 0.5, 0.3, 0.6}, {0.5, 0.2, 0.6, 0.4}, {0, 0, 0, 0}, {1.2, 0.3, 0.2, 0.5}};
    for (const auto& d : cases) {
        Spectrum density, reflectance;
        ASSERT_EQ(SpectrumFromDensities(d, &density), 0);
        // Reflectance is cut off at density 4 when converted, so a band at or beyond that could
        // not make the round trip.
        for (double v : density) ASSERT_LT(v, 4.0) << "stays above the density floor";
        SpectrumFromDensitySpectrum(&density, &reflectance);
        double back[4];
        SpectrumToStatusDensities(&reflectance, nullptr, back);
        // The round trip is compared with a tolerance, while the Lab values below must match
        // exactly because both sides use the same reflectance.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(back[k], d[k], 2e-5) << k;

        // The colour of the densities is that reflectance under D50, 2 degrees.
        double lab[3] = {-1, -1, -1}, expected[3];
        ColorFromDensities(d, kColorLab, lab);
        SpectrumToColor(&reflectance, nullptr, nullptr, kColorLab, expected);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(lab[c], expected[c]);
    }
    double untouched[3] = {1, 2, 3};
    const double d[4] = {0.5, 0.5, 0.5, 0.5};
    // CMYK is not a space this function can deliver, and the output must keep its old contents.
    ColorFromDensities(d, kColorCMYK, untouched);
    EXPECT_EQ(untouched[0], 1.0);
    EXPECT_EQ(untouched[2], 3.0);
    EXPECT_EQ(SpectrumFromDensities(nullptr, nullptr), kStatusColorIllegalArgument);
}

TEST(SpectrumDensity, ColourToDensityGoesThroughTheColourBasis)
{
    const ColorValue lab{{55.0, 20.0, -30.0}, kColorLab};
    Spectrum spectrum;
    ASSERT_EQ(SpectrumFromColor(kColorLab, lab, &spectrum), 0);
    // Null and an explicit set are both tried, to show that the set is passed on to the density
    // step.
    for (const DensityFilterSet* set : {static_cast<const DensityFilterSet*>(nullptr), &kDensityFilterSets[2]}) {
        double dens[4], expected[4];
        ASSERT_EQ(ColorToDensity(kColorLab, lab, set, dens), 0);
        SpectrumToStatusDensities(&spectrum, set, expected);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(dens[k], expected[k]);
    }
    double dens[4] = {7, 7, 7, 7};
    // The value is still tagged Lab, so it is the space argument that decides the refusal; the
    // output stays as it was.
    EXPECT_EQ(ColorToDensity(kColorCMYK, lab, nullptr, dens), kStatusIllegalColorType);
    EXPECT_EQ(dens[0], 7.0);
}

TEST(SpectrumDensity, ColorConvertRoutesDensitiesThroughTheSpectralModel)
{
    // Densities to a colour: the colour of the densities' spectrum.
    const ColorValue densities{{0.8, 0.5, 0.3, 0.6}, kColorDens};
    double out[kColorValueChannels], lab[3];
    ASSERT_EQ(ColorConvert(kColorDens, densities, kColorLab, out), 0);
    ColorFromDensities(densities.values, kColorLab, lab);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(out[c], lab[c]);
    // Only the status is checked for RGB; the numbers are compared for Lab alone.
    EXPECT_EQ(ColorConvert(kColorDens, densities, kColorRGB, out), 0);

    // A colour to densities: the status densities of its spectrum.
    const ColorValue colour{{60.0, -10.0, 25.0}, kColorLab};
    ASSERT_EQ(ColorConvert(kColorLab, colour, kColorDens, out), 0);
    double expected[4];
    ColorToDensity(kColorLab, colour, nullptr, expected);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], expected[k], 1e-12);
    const ColorValue cmyk{{0, 0, 0, 100}, kColorCMYK};
    // ColorConvert accepts CMYK as a source for densities, although ColorToDensity refuses it when
    // called directly.
    ASSERT_EQ(ColorConvert(kColorCMYK, cmyk, kColorDens, out), 0);
    // A density above 1 means that less than a tenth of the light is reflected.
    EXPECT_GT(out[3], 1.0) << "black ink is dense";
}
