// The built-in spectral tables: the values they must hold, the row sums the
// densities rely on, and the defining properties of the two bases.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "colorimetry/Spectra/Spectrum.h"
#include "colorimetry/Spectra/SpectrumTables.h"

namespace {

// Index of a wavelength in a spectral table with 10 nm steps from 380 nm: 380 gives 0, 560 gives
// 18 and 730 gives 35. The division truncates, so 555 would silently give the band of 550; pass
// multiples of ten from 380 to 730.
constexpr int Band(int nanometres)
{
    return (nanometres - 380) / 10;
}

// The row must hold kSpectrumBands values. The start value is 0.0 and not 0, because accumulate
// sums in the type of its start value and an int would cut off the fractions.
double Sum(const double* row)
{
    return std::accumulate(row, row + kSpectrumBands, 0.0);
}

}  // namespace

TEST(SpectrumTables, ObserversHoldTheirWeights)
{
    struct Case {
        int nm;
        double x2, y2, z2, x10, y10, z10;
    };
    // The small negative weights belong to the tables, so clamping them to zero would fail here.
    // The comparison is exact because the same decimal literal gives the same double.
    const Case cases[] = {
        {380, 0.011908, 0.000347132, 0.0560059, -0.00000984609, 0.00000355836, -0.000156606},
        {550, 2.96212, 6.79795, 0.0597086, 3.62689, 6.78768, 0.0264829},
        {570, 5.20626, 6.5016, 0.014386, 5.99054, 6.51773, -0.00031878},
        {660, 1.12538, 0.416174, -0.00000257901, 1.04355, 0.411771, 0.0},
        {730, 0.0186106, 0.00672063, 0.0, 0.0136983, 0.00535552, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nm);
        const int i = Band(c.nm);
        EXPECT_EQ(kObserver2Degree.x[i], c.x2);
        EXPECT_EQ(kObserver2Degree.y[i], c.y2);
        EXPECT_EQ(kObserver2Degree.z[i], c.z2);
        EXPECT_EQ(kObserver10Degree.x[i], c.x10);
        EXPECT_EQ(kObserver10Degree.y[i], c.y10);
        EXPECT_EQ(kObserver10Degree.z[i], c.z10);
    }
    // The absolute scale is the 2-degree y-bar sum / 100 (the table is rounded).
    EXPECT_NEAR(Sum(kObserver2Degree.y) / 100.0, kSpectrumAbsoluteScale, 1e-7);
}

TEST(SpectrumTables, IlluminantsAndDaylightHoldTheirValues)
{
    const double d50[] = {24.5, 29.88, 49.32, 56.53, 60.05, 57.83};
    // Half a unit in the last digit of each expected value: 24.5 has one decimal and allows 0.05,
    // 29.88 has two and allows 0.005. The table itself may carry more digits.
    const double precision[] = {0.05, 0.005, 0.005, 0.005, 0.005, 0.005};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(kIlluminantD50[i], d50[i], precision[i]) << 380 + 10 * i;
    for (double e : kIlluminantE) EXPECT_EQ(e, 100.0);
    EXPECT_EQ(kIlluminantD50[Band(560)], 100.0);

    // The first four bands, 380 to 410 nm, of the three daylight components.
    const double s0[] = {63.4, 65.8, 94.8, 104.8}, s1[] = {38.5, 35.0, 43.4, 46.3}, s2[] = {3.0, 1.2, -1.1, -0.5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kDaylightS0[i], s0[i]);
        EXPECT_EQ(kDaylightS1[i], s1[i]);
        EXPECT_EQ(kDaylightS2[i], s2[i]);
    }

    // 61 rows: 4000..5500 by 100, 5503, 5600..6500, 6504, 6600..7500, 7504,
    // 7600..8500, 9000..11000 by 500, 12000..15000 by 1000, 17000, 20000, 25000.
    std::vector<double> rows;
    // The groups add up as 16 + 1 + 10 + 1 + 10 + 1 + 10 + 5 + 4 + 3 = 61. The odd rows 5503, 6504
    // and 7504 must stand in ascending order between the round ones.
    for (int t = 4000; t <= 5500; t += 100) rows.push_back(t);
    rows.push_back(5503);
    for (int t = 5600; t <= 6500; t += 100) rows.push_back(t);
    rows.push_back(6504);
    for (int t = 6600; t <= 7500; t += 100) rows.push_back(t);
    rows.push_back(7504);
    for (int t = 7600; t <= 8500; t += 100) rows.push_back(t);
    for (int t = 9000; t <= 11000; t += 500) rows.push_back(t);
    for (int t = 12000; t <= 15000; t += 1000) rows.push_back(t);
    for (int t : {17000, 20000, 25000}) rows.push_back(t);
    // An ASSERT, because the loop below indexes rows up to kDaylightRows and would run past its
    // end if it were shorter.
    ASSERT_EQ(rows.size(), size_t(kDaylightRows));
    for (int i = 0; i < kDaylightRows; ++i) EXPECT_EQ(kDaylightTemperatures[i], rows[i]) << i;
    // The coefficients at both ends of the table, for 4000 K and 25000 K, tie the M1 and M2
    // columns to the temperatures checked above.
    EXPECT_EQ(kDaylightM1[0], -1.505);
    EXPECT_EQ(kDaylightM2[0], 2.827);
    EXPECT_EQ(kDaylightM1[kDaylightRows - 1], 2.907);
    EXPECT_EQ(kDaylightM2[kDaylightRows - 1], 1.665);
}

TEST(SpectrumTables, DensityFilterSetsHoldTheirWeightsAndSumToOne)
{
    const DensityFilterSet& ansiA = kDensityFilterSets[kDensityFiltersAnsiA];
    const DensityFilterSet& ansiT = kDensityFilterSets[kDensityFiltersAnsiT];
    const DensityFilterSet& din = kDensityFilterSets[kDensityFiltersDin];
    const DensityFilterSet& dinNB = kDensityFilterSets[kDensityFiltersDinNB];
    // Compares addresses: the default is the table's own entry, not a copy with equal weights.
    EXPECT_EQ(DensityFilterSetDefault(), &ansiT);

    // The first index is the channel row, the second the band. In the values below row 0 is
    // checked around 600 to 620 nm, row 1 around 530 nm and row 2 around 440 nm; row 3 is the
    // visual one. Small negative side weights are expected.
    EXPECT_EQ(ansiA.weights[0][Band(620)], 0.337973);
    EXPECT_EQ(ansiA.weights[0][Band(600)], -0.002997);
    EXPECT_EQ(ansiA.weights[1][Band(530)], 0.314337);
    EXPECT_EQ(ansiA.weights[1][Band(500)], -0.002564);
    EXPECT_EQ(ansiA.weights[2][Band(440)], 0.323954);
    EXPECT_EQ(ansiA.weights[2][Band(410)], -0.003725);
    EXPECT_EQ(ansiT.weights[0][Band(600)], 0.307130);
    EXPECT_EQ(ansiT.weights[1][Band(470)], -0.000096);
    EXPECT_EQ(ansiT.weights[1][Band(480)], 0.001727);
    EXPECT_EQ(ansiT.weights[1][Band(510)], 0.128804);
    EXPECT_EQ(ansiT.weights[1][Band(520)], 0.175926);
    EXPECT_EQ(ansiT.weights[1][Band(530)], 0.189941);
    EXPECT_EQ(ansiT.weights[2][Band(460)], 0.140388);

    const int dinBands[] = {590, 600, 610, 620, 630, 640, 650};
    const double dinKernel[] = {0.0405405, 0.108108, 0.216216, 0.270270, 0.216216, 0.108108, 0.0405405};
    // One symmetric seven-band kernel serves three rows, shifted by 90 nm for row 1 and by 190 nm
    // for row 2. Its centre at k = 3 thus falls on 620, 530 and 430 nm. The tolerance is half a
    // unit in the sixth decimal.
    for (int k = 0; k < 7; ++k) {
        EXPECT_NEAR(din.weights[0][Band(dinBands[k])], dinKernel[k], 5e-7);
        EXPECT_NEAR(din.weights[1][Band(dinBands[k] - 90)], dinKernel[k], 5e-7);
        EXPECT_NEAR(din.weights[2][Band(dinBands[k] - 190)], dinKernel[k], 5e-7);
    }
    // In this set a single band carries a weight of 1 in each of the three rows, at the same
    // centres as the DIN kernel.
    EXPECT_EQ(dinNB.weights[0][Band(620)], 1.0);
    EXPECT_EQ(dinNB.weights[1][Band(530)], 1.0);
    EXPECT_EQ(dinNB.weights[2][Band(430)], 1.0);

    // The visual row: 0 at 380 and 390 nm, the given values (divided by 100).
    const int visualBands[] = {400, 450, 500, 550, 570, 600, 650, 700, 730};
    const double visual[] = {0.0005454, 0.116553, 1.79218, 8.56894, 9.45784, 7.54736, 1.63677, 0.075346, 0.0100163};
    // The visual row is the same in all sets, so it is checked inside the loop over them.
    for (const DensityFilterSet& set : kDensityFilterSets) {
        EXPECT_EQ(set.weights[3][0], 0.0);
        EXPECT_EQ(set.weights[3][1], 0.0);
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(set.weights[3][Band(visualBands[k])], visual[k] / 100.0, 1e-15);
        // With a row sum of 1 a flat reflectance is its own weighted mean, so 0.1 gives a density
        // of -log10(0.1) = 1 in that channel. The tolerance leaves room for the rounding of the
        // weights.
        for (int row = 0; row < 4; ++row) EXPECT_NEAR(Sum(set.weights[row]), 1.0, 1.5e-6) << row;
    }
}

TEST(SpectrumTables, BasesStartWithTheirValuesAndKeepTheirProperties)
{
    EXPECT_EQ(kColorBasis[0][0], 0.4722);
    EXPECT_EQ(kColorBasis[0][1], 0.4331);
    EXPECT_EQ(kColorBasis[1][0], -0.353);
    EXPECT_EQ(kColorBasis[1][1], -0.3305);
    EXPECT_EQ(kColorBasis[2][0], 0.1058);
    EXPECT_EQ(kColorBasis[2][1], 0.1997);
    EXPECT_EQ(kDensityBasis[0][0], -3.139);
    EXPECT_EQ(kDensityBasis[1][0], -5.4407);
    EXPECT_EQ(kDensityBasis[2][0], 1.0204);
    EXPECT_EQ(kDensityBasis[3][0], 8.414);

    // Each colour basis spectrum integrates to 100 in its own channel only.
    for (int j = 0; j < 3; ++j) {
        Spectrum b;
        // The basis rows are plain arrays, while SpectrumToXYZ takes a Spectrum.
        std::copy(kColorBasis[j], kColorBasis[j] + kSpectrumBands, b.begin());
        double xyz[3];
        ASSERT_EQ(SpectrumToXYZ(&b, nullptr, nullptr, xyz), 0);
        // For j = 1 the result must be 0, 100, 0. As the integration is linear, adding the three
        // spectra with the factors X/100, Y/100 and Z/100 then gives a spectrum with that XYZ.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(xyz[c], c == j ? 100.0 : 0.0, 1e-3) << j << c;
    }
    // The default status densities of each density basis spectrum are a unit
    // vector.
    const DensityFilterSet& set = *DensityFilterSetDefault();
    // For k = 2 the sum must be 1 in row 2 and 0 in rows 0, 1 and 3. Four channel densities can
    // therefore serve directly as factors of the four basis spectra. This holds for the default
    // set; other weights give other sums.
    for (int k = 0; k < 4; ++k)
        for (int row = 0; row < 4; ++row) {
            double d = 0.0;
            // The basis values are densities already, so they are weighted as they stand, without
            // a logarithm, and may be negative.
            for (int i = 0; i < kSpectrumBands; ++i) d += kDensityBasis[k][i] * set.weights[row][i];
            EXPECT_NEAR(d, k == row ? 1.0 : 0.0, 1e-5) << k << row;
        }
}
