// Spectra for a colour: the fixed colour basis, the three-box model and the
// affine fit through the four nearest table entries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

ColorValue XYZValue(double x, double y, double z)
{
    return ColorValue{{x, y, z}, kColorXYZ};
}

}  // namespace

TEST(SpectrumFromColor, BasisSpectrumIntegratesBackToTheColour)
{
    const double colours[][3] = {{50.0, 0.0, 0.0}, {70.0, 40.0, 20.0}, {30.0, -20.0, -45.0}, {95.0, -2.0, 5.0}};
    for (const auto& c : colours) {
        const ColorValue lab{{c[0], c[1], c[2]}, kColorLab};
        Spectrum s;
        ASSERT_EQ(SpectrumFromColor(kColorLab, lab, &s), 0);
        double back[3];
        SpectrumToColor(&s, nullptr, nullptr, kColorLab, back);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c[k], 2e-3) << c[0] << " " << k;
    }
    Spectrum untouched;
    untouched.fill(-1.0);
    EXPECT_EQ(SpectrumFromColor(kColorCMYK, ColorValue{{1, 2, 3, 4}, kColorCMYK}, &untouched),
              kStatusIllegalColorType);
    EXPECT_EQ(untouched[0], -1.0);
}

TEST(SpectrumModel, BoxSpectraAndTheirInverseReproduceTheColour)
{
    SpectrumModel model;
    double inverse[9];
    ASSERT_EQ(SpectrumModelInit(&model, inverse), 0);
    // Red: 0 to 570, 0.5 at 580, 1 from 590; green: 0.5 at 490 and 580, 1
    // from 500 to 570; blue: 1 to 480, 0.5 at 490. Together a flat 1.
    const int bands[] = {0, 10, 11, 12, 19, 20, 21, 35};
    const double red[] = {0, 0, 0, 0, 0, 0.5, 1, 1};
    const double green[] = {0, 0, 0.5, 1, 1, 0.5, 0, 0};
    const double blue[] = {1, 1, 0.5, 0, 0, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(model.basis[0][bands[k]], red[k]) << bands[k];
        EXPECT_EQ(model.basis[1][bands[k]], green[k]) << bands[k];
        EXPECT_EQ(model.basis[2][bands[k]], blue[k]) << bands[k];
    }
    for (int i = 0; i < kSpectrumBands; ++i)
        EXPECT_EQ(model.basis[0][i] + model.basis[1][i] + model.basis[2][i], 1.0) << i;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(inverse[k], model.inverse[k]);

    // The model spectrum of a colour integrates back to it.
    const ColorValue colour = XYZValue(41.2, 35.0, 18.3);
    Spectrum s;
    ASSERT_EQ(SpectrumFromColorModel(kColorXYZ, colour, model.basis, inverse, &s), 0);
    double xyz[3];
    SpectrumToXYZ(&s, nullptr, nullptr, xyz);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(xyz[c], colour.values[c], 1e-10);
    // The D50 white is the flat spectrum of 1.
    ASSERT_EQ(SpectrumFromColorModel(kColorLab, ColorValue{{100, 0, 0}, kColorLab}, model.basis, inverse, &s), 0);
    double white[3];
    const Spectrum ones = [] { Spectrum o; o.fill(1.0); return o; }();
    SpectrumToXYZ(&ones, nullptr, nullptr, white);
    double labWhite[3];
    SpectrumToColor(&s, nullptr, nullptr, kColorLab, labWhite);
    EXPECT_NEAR(labWhite[0], 100.0, 1e-9);
}

TEST(SpectrumFromColorNeighbours, AffineFitThroughTheFourNearest)
{
    // Around the colour q: A at squared distance 1, B at 4, C and D both at 9,
    // E at 2.25 (it comes after the table is full and displaces the later of
    // C and D), F far away. A, B, C and E lie on one affine spectral model; D
    // and F lie off it, so choosing either changes the result.
    const double q[3] = {50, 40, 30};
    const double xyz[][3] = {
        {51, 40, 30}, {50, 42, 30}, {50, 40, 33}, {50, 40, 27}, {48.5, 40, 30}, {90, 10, 10},
    };
    auto model = [](const double* c, int band) {
        return 0.01 * c[0] - 0.002 * c[1] * band / 35.0 + 0.004 * c[2] + 0.1;
    };
    const int count = 6;
    std::vector<Spectrum> spectra(count);
    std::vector<double> table;
    for (int e = 0; e < count; ++e) {
        const bool offModel = e == 3 || e == 5;
        for (int i = 0; i < kSpectrumBands; ++i) spectra[e][i] = model(xyz[e], i) + (offModel ? 0.3 : 0.0);
        table.insert(table.end(), xyz[e], xyz[e] + 3);
    }
    Spectrum out;
    ASSERT_EQ(SpectrumFromColorNeighbours(kColorXYZ, XYZValue(q[0], q[1], q[2]), spectra.data(), table.data(),
                                          count, &out),
              0);
    for (int i = 0; i < kSpectrumBands; ++i) EXPECT_NEAR(out[i], model(q, i), 1e-12) << i;

    // Between the entries the fit is the model as well.
    const double between[3] = {50.4, 41.1, 30.7};
    ASSERT_EQ(SpectrumFromColorNeighbours(kColorXYZ, XYZValue(between[0], between[1], between[2]), spectra.data(),
                                          table.data(), count, &out),
              0);
    for (int i = 0; i < kSpectrumBands; ++i) EXPECT_NEAR(out[i], model(between, i), 1e-12) << i;
}

TEST(SpectrumFromColorNeighbours, RefusesTablesThatCannotBeFitted)
{
    std::vector<Spectrum> spectra(4);
    for (Spectrum& s : spectra) s.fill(0.5);
    // Four entries in one plane (Z = 50) give a singular system.
    const double flat[] = {50, 50, 50, 51, 50, 50, 50, 51, 50, 51, 51, 50};
    Spectrum out;
    out.fill(-1.0);
    EXPECT_EQ(SpectrumFromColorNeighbours(kColorXYZ, XYZValue(50, 50, 50), spectra.data(), flat, 4, &out),
              kStatusMathSingular);
    EXPECT_EQ(out[0], -1.0);
    // Fewer than four entries, and a colour without a usable distance.
    const double solid[] = {50, 50, 50, 51, 50, 50, 50, 51, 50, 50, 50, 51};
    EXPECT_EQ(SpectrumFromColorNeighbours(kColorXYZ, XYZValue(50, 50, 50), spectra.data(), solid, 3, &out),
              kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumFromColorNeighbours(kColorXYZ, XYZValue(NAN, 50, 50), spectra.data(), solid, 4, &out),
              kStatusColorIllegalArgument);
    EXPECT_EQ(SpectrumFromColorNeighbours(kColorXYZ, XYZValue(50, 50, 50), spectra.data(), solid, 4, &out), 0);
}
