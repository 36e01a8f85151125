// Device models and device linearisation curves on a synthetic RGB device
// (gamma 2.2 per channel through a fixed matrix to XYZ): the exponents, the
// matrix and the curves of every method come back within stated tolerances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colordata/Curves/CurveSetFit.h"
#include "colordata/DataSetTestSupport.h"
#include "colordata/Models/ModelFit.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

// Turns relative XYZ into measured XYZ; it is kept apart from the matrix because some fits return
// relative values and others absolute ones.
constexpr double kWhite[3] = {96.42, 100.0, 82.49};
// Linear RGB to XYZ relative to the white: every row sums to 1.
constexpr double kRelative[9] = {0.4361 / 0.9643, 0.3851 / 0.9643, 0.1431 / 0.9643,
                                 0.2225,          0.7169,          0.0606,
                                 0.0139 / 0.8251, 0.0971 / 0.8251, 0.7141 / 0.8251};
constexpr double kGamma = 2.2;

// The two sets are matched by patch index, so they need the same count and order.
struct Device {
    DataSetPtr rgb, xyz;
};

// Blue runs fastest, so patch 0 is black and the last patch is white. Each matrix row sums to 1,
// so full RGB gives kWhite up to rounding. g must be at least 2 because the levels divide by g -
// 1.
Device MakeDevice(int g, double gamma = kGamma)
{
    Device d{MakeSet(kColorRGB, g * g * g), MakeSet(kColorXYZ, g * g * g)};
    int i = 0;
    for (int r = 0; r < g; ++r)
        for (int gg = 0; gg < g; ++gg)
            for (int b = 0; b < g; ++b, ++i) {
                // Starting with 255.0 keeps the arithmetic in double; r / (g - 1) in integers
                // would collapse the levels to 0 and 1.
                double rgb[kColorValueChannels] = {255.0 * r / (g - 1), 255.0 * gg / (g - 1), 255.0 * b / (g - 1)};
                double lin[3], xyz[kColorValueChannels] = {};
                for (int c = 0; c < 3; ++c) lin[c] = std::pow(rgb[c] / 255.0, gamma);
                for (int row = 0; row < 3; ++row)
                    xyz[row] = kWhite[row] * (kRelative[row * 3] * lin[0] + kRelative[row * 3 + 1] * lin[1] +
                                              kRelative[row * 3 + 2] * lin[2]);
                DataSetSetColor(d.rgb.get(), i, rgb);
                DataSetSetColor(d.xyz.get(), i, xyz);
            }
    return d;
}

// The worst distance of a three-channel sampled curve set from t^gamma. The
// y values are sampled at t = k / (n - 1) whatever the spacing of the x table.
double WorstFromPower(const CurveSet& curves, double gamma)
{
    double worst = 0;
    for (int c = 0; c < 3; ++c) {
        // The count is read per channel because the methods return tables of different lengths.
        // Dividing by n - 1 puts the last entry at t = 1.
        const int n = curves.sampled.pointCount[c];
        for (int k = 0; k < n; ++k)
            worst = std::max(worst, std::abs(curves.sampled.y[c][k] - std::pow(double(k) / (n - 1), gamma)));
    }
    return worst;
}

}  // namespace

TEST(DeviceModel, ExponentEstimateFindsTheDeviceGamma)
{
    Device d = MakeDevice(9);
    double inverse[9], exponents[3] = {};
    // The estimate works through the inverse of the relative matrix, which takes the measured
    // colours back to linear RGB.
    ASSERT_EQ(NumMatInvert3(kRelative, inverse), kStatusOk);
    ASSERT_EQ(CurvesEstimateRgbGamma(d.rgb.get(), d.xyz.get(), exponents, inverse, 0), kStatusOk);
    for (double e : exponents) EXPECT_NEAR(e, kGamma, 1e-9);
    // Both values of the last argument must find the same exponent on this noise-free device.
    ASSERT_EQ(CurvesEstimateRgbGamma(d.rgb.get(), d.xyz.get(), exponents, inverse, 1), kStatusOk);
    for (double e : exponents) EXPECT_NEAR(e, kGamma, 1e-9);
    // A set whose relative values all lie outside 0.1..0.9 gives 1.
    DataSetPtr dark = MakeSetOf(kColorRGB, {{0, 0, 0}, {255, 255, 255}});
    // Black and white alone give the relative values 0 and 1, leaving nothing to estimate from.
    DataSetPtr darkXyz = MakeSetOf(kColorXYZ, {{0, 0, 0}, {96.42, 100, 82.49}});
    ASSERT_EQ(CurvesEstimateRgbGamma(dark.get(), darkXyz.get(), exponents, inverse, 0), kStatusOk);
    // The array still held about 2.2 from the previous call, so an exact 1 shows that the fallback
    // was written.
    for (double e : exponents) EXPECT_EQ(e, 1.0);
}

TEST(DeviceModel, IterativeFitRecoversMatrixAndExponents)
{
    Device d = MakeDevice(9);
    double matrix[9], exponents[3];
    // Neither the matrix nor the exponents are initialised, as the call is expected to fill both.
    ASSERT_EQ(ModelFitMatrixIterative(d.rgb.get(), d.xyz.get(), matrix, exponents, 0, 1, 1e-6), kStatusOk);
    double worst = 0;
    // The fitted matrix is relative to the white, so it is compared with kRelative without the
    // factor kWhite.
    for (int e = 0; e < 9; ++e) worst = std::max(worst, std::abs(matrix[e] - kRelative[e]));
    std::printf("iterative fit: worst matrix element error %.2e, exponents %.4f %.4f %.4f\n", worst, exponents[0],
                exponents[1], exponents[2]);
    EXPECT_LT(worst, 5e-3);
    for (double e : exponents) EXPECT_NEAR(e, kGamma, 0.01);
}

TEST(DeviceModel, PrimariesFitGivesThePrimariesXYZ)
{
    Device d = MakeDevice(9);
    double matrix[9], inverse[9];
    ASSERT_EQ(ModelFitMatrixFromPrimaries(d.rgb.get(), d.xyz.get(), matrix, inverse), kStatusOk);
    // Column p: the XYZ of primary p divided by 255. The log weight favours
    // the dark patches, so the seven-term model misses the full primaries
    // by up to about one unit of Y = 100.
    double worst = 0;
    // For the Y of green the expected value is 100 * 0.7169 = 71.69, so the matrix element itself
    // is about 0.281.
    for (int row = 0; row < 3; ++row)
        for (int p = 0; p < 3; ++p)
            worst = std::max(worst, std::abs(matrix[row * 3 + p] * 255 - kWhite[row] * kRelative[row * 3 + p]));
    std::printf("primaries fit: worst primary XYZ error %.4f\n", worst);
    EXPECT_LT(worst, 1.5);
    double product[9];
    NumMatMultiply(3, matrix, inverse, product);
    // Indices 0, 4 and 8 are the diagonal of a 3 by 3 matrix, where the identity has its ones.
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(product[e], e % 4 == 0 ? 1 : 0, 1e-9);
}

TEST(DeviceModel, ArgumentErrors)
{
    Device d = MakeDevice(3);
    DataSetPtr shorter = MakeSet(kColorXYZ, 5);
    double matrix[9] = {}, exponents[3] = {1, 1, 1};
    // 27 device patches against 5 measured ones. A mismatch in count and a null set answer with
    // different status codes.
    EXPECT_EQ(ModelFitMatrixFromPrimaries(d.rgb.get(), shorter.get(), matrix, nullptr), kStatusColorIllegalArgument);
    EXPECT_EQ(ModelFitMatrixIterative(d.rgb.get(), shorter.get(), matrix, exponents, 0, 1, 0.01),
              kStatusColorIllegalArgument);
    // The refused fits must leave the caller's matrix at its initial zero.
    EXPECT_EQ(matrix[0], 0);
    EXPECT_EQ(ModelFitMatrixFromPrimaries(nullptr, d.xyz.get(), matrix, nullptr), kStatusIllegalArgument);
    ModelFit* three = ModelFitNew(1, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->basisCount, 3);
    ModelFitFree(three);
    // A basis count of 3 is accepted as it stands and 40 is limited to 19, but 4 with this first
    // argument yields no model at all. Callers must therefore check for null, and release a
    // returned model with ModelFitFree.
    EXPECT_EQ(ModelFitNew(5, 4), nullptr);
    ModelFit* clamped = ModelFitNew(-3, 40);
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->basisCount, 19);
    ModelFitFree(clamped);
}

TEST(DeviceLinearisation, EveryMethodFindsTheDeviceCurves)
{
    Device d = MakeDevice(9);
    struct Case {
        const char* name;
        double spacing;
        int32_t greyAxis, resample, residual;
        int32_t selector;
        // The expected table length and the allowed error belong to the method. The plain
        // primaries matrix gives 11 points, and the same settings with resampling give 51.
        int32_t points;
        double tolerance;
    } cases[] = {
        {"primaries matrix", 1.0, 0, 0, 0, 0, 11, 0.02},
        {"device model", 2.0, 0, 0, 0, 2, 51, 0.01},
        {"grey axis", 1.0, 1, 0, 0, 0, 51, 0.03},
        {"grey axis with model residuals", 1.0, 1, 0, 1, 0, 51, 0.03},
        {"primaries matrix resampled", 1.0, 0, 1, 0, 0, 51, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new curve set for each case, so that no table from an earlier method can satisfy the
        // checks.
        auto curves = std::make_unique<CurveSet>();
        CurvesDeviceModelOptions options;
        options.selector = c.selector;
        ASSERT_EQ(CurvesBuildFromDataSets(curves.get(), d.rgb.get(), d.xyz.get(), c.spacing, c.greyAxis, c.resample,
                                          c.residual, 0, options),
                  kStatusOk);
        EXPECT_EQ(curves->kind, CurveSampled);
        EXPECT_EQ(curves->sampled.pointCount[0], c.points);
        const double worst = WorstFromPower(*curves, kGamma);
        std::printf("%s: worst curve error %.4f\n", c.name, worst);
        EXPECT_LT(worst, c.tolerance);
        // Black must map to exactly zero, with no tolerance.
        EXPECT_EQ(curves->sampled.y[1][0], 0.0);
    }
}

TEST(DeviceLinearisation, DeviceModelTablesAndTheirOptions)
{
    // A different exponent and a coarser grid than in the other tests; the six levels lie 51
    // apart.
    Device d = MakeDevice(6, 1.8);
    auto curves = std::make_unique<CurveSet>();
    CurvesDeviceModelOptions options;
    options.selector = 1;
    options.greyBalance = 1;
    ASSERT_EQ(CurvesBuildFromDataSets(curves.get(), d.rgb.get(), d.xyz.get(), 2.0, 0, 0, 0, 0, options), kStatusOk);
    // x tables are (k/50)^2, the y values sampled at k/50; grey balance
    // makes the three tables equal, ends at 0 and 1.
    for (int k = 0; k <= 50; ++k) EXPECT_DOUBLE_EQ(curves->sampled.x[2][k], (k / 50.0) * (k / 50.0));
    // Compared exactly, because grey balance must yield one common curve and not three similar
    // ones.
    for (int k = 0; k <= 50; ++k) {
        EXPECT_EQ(curves->sampled.y[0][k], curves->sampled.y[1][k]);
        EXPECT_EQ(curves->sampled.y[2][k], curves->sampled.y[1][k]);
    }
    EXPECT_EQ(curves->sampled.y[0][0], 0.0);
    EXPECT_EQ(curves->sampled.y[0][50], 1.0);
    // The middle entry stands for t = 0.5, where the device gives 0.5^1.8, about 0.287. Its x
    // table entry is 0.25, so reading y against x would give the wrong expectation.
    EXPECT_NEAR(curves->sampled.y[0][25], std::pow(0.5, 1.8), 0.02);

    // The three low bits switch the three options, which covers all eight combinations. Flags 5,
    // for example, sets extendEnds and powerBlend but not soft.
    for (int32_t flags = 0; flags < 8; ++flags) {
        // The reset also clears the grey balance set earlier.
        options = {};
        options.selector = 1;
        options.extendEnds = flags & 1;
        options.soft = (flags >> 1) & 1;
        options.powerBlend = (flags >> 2) & 1;
        SCOPED_TRACE(flags);
        ASSERT_EQ(CurvesBuildFromDataSets(curves.get(), d.rgb.get(), d.xyz.get(), 1.0, 0, 0, 0, 0, options),
                  kStatusOk);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(curves->sampled.y[c][0], 0.0);
            // The upper end may stay below 1 here, whereas with grey balance it had to be exactly
            // 1.
            EXPECT_LE(curves->sampled.y[c][50], 1.0);
            EXPECT_NEAR(curves->sampled.y[c][25], std::pow(0.5, 1.8), 0.03);
        }
    }
    DataSetPtr shorter = MakeSet(kColorXYZ, 5);
    // The curve builder has its own status for a mismatch in patch count, unlike the matrix fits.
    EXPECT_EQ(CurvesBuildFromDataSets(curves.get(), d.rgb.get(), shorter.get(), 1.0, 0, 0, 0, 0, {}),
              kStatusChartPatchCount);
    EXPECT_EQ(CurvesBuildFromDataSets(nullptr, d.rgb.get(), d.xyz.get(), 1.0, 0, 0, 0, 0, {}), kStatusIllegalArgument);
}

TEST(DeviceLinearisation, TableTools)
{
    double table[11];
    for (int i = 0; i < 11; ++i) table[i] = std::pow(i / 10.0, 2);
    double copy[11];
    std::copy(table, table + 11, copy);
    // With the anchor at the last index there is nothing beyond it to continue, so the table must
    // stay as it is.
    CurvesExtendEnd(table, 11, 10);
    EXPECT_TRUE(std::equal(table, table + 11, copy));
    // The squares already rise, so an envelope with minimum slope 0 has nothing to change.
    CurvesMonotoneEnvelope(11, 0, table);
    EXPECT_TRUE(std::equal(table, table + 11, copy));
    // The continuation keeps the anchor's value and reaches slope 1.
    CurvesExtendEnd(table, 11, 6);
    // The last interval is 0.1 wide, so the factor 10 below turns its rise into a slope; the check
    // accepts 0.79 to 1.01.
    EXPECT_EQ(table[6], copy[6]);
    EXPECT_NEAR((table[10] - table[9]) * 10, 1.0 - 0.1, 0.11);
    // A falling bump is flattened; the minimum slope is kept below the end.
    double bumpy[5] = {0, 0.5, 0.3, 0.6, 1.0};
    // Five entries span four intervals of 0.25, so a minimum slope of 0.4 means a rise of at least
    // 0.1 per entry. The input falls from 0.5 to 0.3 at index 2, which the envelope has to remove.
    CurvesMonotoneEnvelope(5, 0.4, bumpy);
    for (int i = 1; i < 5; ++i) EXPECT_GE(bumpy[i], bumpy[i - 1] + 0.1 - 1e-12);
    double longTable[52] = {};
    // A table of 52 entries is refused while 51 are accepted.
    EXPECT_EQ(CurvesSplineSmooth3(52, longTable), kStatusIllegalArgument);
    double ramp[51];
    for (int i = 0; i < 51; ++i) ramp[i] = i / 50.0;
    ASSERT_EQ(CurvesSplineSmooth3(51, ramp), kStatusOk);
    // Smoothing must not bend a straight line, so the ramp has to come back to within rounding.
    for (int i = 0; i < 51; ++i) EXPECT_NEAR(ramp[i], i / 50.0, 1e-12);
}

TEST(DeviceModel, FitsRefuseAPairWithAValueTheyCannotCarry)
{
    // One device or measured value that is not finite or too large: every
    // fit answers 20003 and leaves its outputs as they were.
    Device d = MakeDevice(4);
    for (double bad : kUnusablePointValues) {
        for (bool inDevice : {true, false}) {
            SCOPED_TRACE(testing::Message() << bad << (inDevice ? ", device" : ", measured"));
            // One set carries the bad value in channel 2 of patch 5, and the other is a plain
            // copy. Working on copies leaves the device intact for the next round.
            DataSetPtr rgb = inDevice ? WithValue(d.rgb.get(), 5, 2, bad) : DataSetPtr(DataSetClone(d.rgb.get()));
            DataSetPtr xyz = inDevice ? DataSetPtr(DataSetClone(d.xyz.get())) : WithValue(d.xyz.get(), 5, 2, bad);
            double matrix[9] = {7}, inverse[9] = {7}, exponents[3] = {2, 2, 2};
            EXPECT_EQ(ModelFitMatrixFromPrimaries(rgb.get(), xyz.get(), matrix, inverse), kStatusIllegalArgument);
            EXPECT_EQ(ModelFitMatrixWithCurves(exponents, matrix, rgb.get(), xyz.get(), 1, 0, nullptr),
                      kStatusIllegalArgument);
            EXPECT_EQ(ModelFitMatrixIterative(rgb.get(), xyz.get(), matrix, exponents, 0, 1, 1e-6),
                      kStatusIllegalArgument);
            // The markers are read after all three fits have run, so a write by any of them would
            // be seen.
            EXPECT_EQ(matrix[0], 7);
            EXPECT_EQ(inverse[0], 7);
            EXPECT_EQ(exponents[0], 2);
        }
    }
}
