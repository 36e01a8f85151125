// The multicolour predictor against values worked out by hand: the paper,
// single solids, an overprint, spectra, and sets it cannot be built from.
#include "filters/Multicolour/MultiColorPredictor.h"

#include "colordata/Curves/CurveSet.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// White point on the scale where Y is 100. Dividing an XYZ by it gives the ratio per channel that
// the hand calculations multiply, and multiplying by it again returns to XYZ.
constexpr double kPredictorD50[3] = {96.42, 100, 82.49};

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using Set = std::unique_ptr<ColorDataSet, SetDeleter>;
struct PredictorDeleter {
    void operator()(MultiColorPredictor* p) const { MultiColorPredictorFree(p); }
};
using Predictor = std::unique_ptr<MultiColorPredictor, PredictorDeleter>;

const double kSolids[2][3] = {{55, -37, -50}, {48, 74, -3}};
const double kPaper[3] = {95, 0.5, -2.5};

// Two colorants ('2CLR') and the paper, in Lab.
Predictor TwoInkPredictor()
{
    // Both sets are freed when this function returns, so the tests predict after the data the
    // predictor was built from is gone.
    Set device(DataSetCreate(kColor2CLR, 3, 3)), colours(DataSetCreate(kColorLab, 3, 3));
    // The solids come first and the paper last, and row i of the device set must describe the same
    // patch as row i of the colours.
    const double rows[3][10] = {{100, 0}, {0, 100}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        DataSetSetColor(device.get(), i, rows[i]);
        DataSetSetValues(colours.get(), i, i < 2 ? kSolids[i] : kPaper);
    }
    MultiColorPredictor* raw = nullptr;
    // An output space of 0 leaves the choice to the colour set, which gives Lab here. EXPECT is
    // used because ASSERT cannot return from a function with a result; callers see a failure as a
    // null predictor.
    EXPECT_EQ(MultiColorPredictorCreate(device.get(), colours.get(), 0, &raw), kStatusOk);
    return Predictor(raw);
}

std::array<double, 3> XYZOf(const double* lab)
{
    // The conversion runs in place, so the caller's Lab values are copied first.
    std::array<double, 3> xyz{lab[0], lab[1], lab[2]};
    ColorConvertCIE(kColorLab, xyz.data(), kColorXYZ, xyz.data());
    return xyz;
}

void ExpectLabOfXYZ(const double* lab, const double* xyz)
{
    double expected[3] = {xyz[0], xyz[1], xyz[2]};
    ColorConvertCIE(kColorXYZ, expected, kColorLab, expected);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lab[k], expected[k], 1e-6) << k;
}

TEST(MultiColorPredictor, PaperAndSolidsAreLiftedByTheFloor)
{
    Predictor predictor = TwoInkPredictor();
    ASSERT_NE(predictor, nullptr);
    EXPECT_EQ(predictor->n, 2);
    // The model works on three channels for a Lab set, against 36 for the spectral set further
    // down.
    EXPECT_EQ(predictor->dimension, 3);
    EXPECT_EQ(predictor->outputSpace, kColorLab);
    const double device[3][10] = {{0, 0}, {100, 0}, {0, 100}};
    const double* colours[3] = {kPaper, kSolids[0], kSolids[1]};
    for (int c = 0; c < 3; ++c) {
        double lab[10] = {};
        ASSERT_EQ(MultiColorPredictorPredict(predictor.get(), device[c], lab), kStatusOk);
        const auto xyz = XYZOf(colours[c]);
        double expected[3];
        // The floor mixes 0.5 % of the white into every colour. Paper with L 95 has Y 87.62, which
        // becomes 0.995 * 87.62 + 0.5 = 87.68; the cyan solid goes from 22.93 to 23.32.
        for (int k = 0; k < 3; ++k) expected[k] = 0.995 * xyz[k] + 0.005 * kPredictorD50[k];
        ExpectLabOfXYZ(lab, expected);
    }
}

TEST(MultiColorPredictor, AnOverprintIsWeakenedByTheInkBelow)
{
    // Both solids: the second ink has g = 1 - min(0.1 sqrt(100), 2) / 4 =
    // 0.75, so its transmittance T becomes T + 0.4 (T - T^2).
    Predictor predictor = TwoInkPredictor();
    const auto paper = XYZOf(kPaper), cyan = XYZOf(kSolids[0]), magenta = XYZOf(kSolids[1]);
    double expected[3];
    for (int k = 0; k < 3; ++k) {
        const double p = paper[k] / kPredictorD50[k];
        // Dividing by the paper leaves the transmittance of the ink alone, so the paper enters the
        // product below only once.
        const double t0 = cyan[k] / kPredictorD50[k] / p, t1 = magenta[k] / kPredictorD50[k] / p;
        // For Y, t1 = 0.168 / 0.876 = 0.192 and e1 = 0.192 + 0.4 * (0.192 - 0.037) = 0.254. A
        // transmittance of 0 or 1 would stay as it is.
        const double e1 = t1 + 0.4 * (t1 - t1 * t1);
        // Paper, first ink and weakened second ink are multiplied before the floor is applied. For
        // Y this gives 0.876 * 0.262 * 0.254 = 0.058, and 0.063 with the floor, so Y is about 6.3.
        expected[k] = (p * t0 * e1 * 0.995 + 0.005) * kPredictorD50[k];
    }
    const double device[10] = {100, 100};
    double lab[10] = {};
    ASSERT_EQ(MultiColorPredictorPredict(predictor.get(), device, lab), kStatusOk);
    ExpectLabOfXYZ(lab, expected);

    // Half coverage of the first ink alone: s = CurveShape(0.5, 0.13).
    const double half[10] = {50, 0};
    ASSERT_EQ(MultiColorPredictorPredict(predictor.get(), half, lab), kStatusOk);
    const double s = CurveShape(0.5, 0.13);
    for (int k = 0; k < 3; ++k) {
        const double p = paper[k] / kPredictorD50[k], t0 = cyan[k] / kPredictorD50[k] / p;
        // The covered share s transmits t0 and the bare share 1 - s transmits 1, so s = 0 would
        // give the paper and s = 1 the solid. No ink lies below, hence no weakening term.
        expected[k] = ((s * t0 + 1 - s) * p * 0.995 + 0.005) * kPredictorD50[k];
    }
    ExpectLabOfXYZ(lab, expected);
}

TEST(MultiColorPredictor, SpectraGiveTheOutputSpace)
{
    Set device(DataSetCreate(kColorGray, 2, 2)), colours(DataSetCreate(kColorSpkt, 2, 2));
    const double rows[2][10] = {{100}, {0}};
    double ink[36], paper[36];
    for (int b = 0; b < 36; ++b) {
        // The ink rises evenly from 0.05 in the first band to 0.85 in the last and stays below the
        // flat 0.9 of the paper.
        ink[b] = 0.05 + 0.8 * b / 35.0;
        paper[b] = 0.9;
    }
    for (int i = 0; i < 2; ++i) DataSetSetColor(device.get(), i, rows[i]);
    DataSetSetValues(colours.get(), 0, ink);
    DataSetSetValues(colours.get(), 1, paper);
    MultiColorPredictor* raw = nullptr;
    ASSERT_EQ(MultiColorPredictorCreate(device.get(), colours.get(), kColorXYZ, &raw), kStatusOk);
    Predictor predictor(raw);
    // The prediction runs on the 36 bands and is reduced to XYZ only for the output, so out
    // receives three values.
    EXPECT_EQ(predictor->dimension, 36);
    double out[10] = {};
    ASSERT_EQ(MultiColorPredictorPredict(predictor.get(), rows[0], out), kStatusOk);
    Spectrum expected{};
    // At full coverage the paper cancels, p * (ink / p) = ink, leaving only the floor: 0.05
    // becomes 0.05475 and 0.85 becomes 0.85075.
    for (int b = 0; b < 36; ++b) expected[b] = ink[b] * 0.995 + 0.005;
    ColorValue xyz{};
    ASSERT_EQ(SpectrumToColorValue(&expected, kColorXYZ, &xyz), kStatusOk);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], xyz.values[k], 1e-6);
}

TEST(MultiColorPredictor, SetsItCannotBeBuiltFromGiveNoPredictor)
{
    Set device(DataSetCreate(kColor2CLR, 3, 3)), cmyk(DataSetCreate(kColorCMYK, 3, 3)),
        empty(DataSetCreate(kColorLab, 0, 1)), emptyDevice(DataSetCreate(kColor2CLR, 0, 1));
    // A non-null start value, never dereferenced, shows that a refused call itself writes null to
    // the output.
    MultiColorPredictor* out = reinterpret_cast<MultiColorPredictor*>(1);
    EXPECT_EQ(MultiColorPredictorCreate(device.get(), cmyk.get(), 0, &out), kStatusIllegalColorType);
    EXPECT_EQ(out, nullptr);
    // Only failure is required for sets without rows, not a particular status.
    EXPECT_NE(MultiColorPredictorCreate(emptyDevice.get(), empty.get(), 0, &out), kStatusOk);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(MultiColorPredictorCreate(nullptr, cmyk.get(), 0, &out), kStatusIllegalArgument);
    EXPECT_EQ(MultiColorPredictorCreate(device.get(), cmyk.get(), 0, nullptr), kStatusIllegalArgument);
    double values[10] = {};
    EXPECT_EQ(MultiColorPredictorPredict(nullptr, values, values), kStatusIllegalArgument);
    // Freeing null must do nothing; the test passes simply by getting past this call.
    MultiColorPredictorFree(nullptr);
}

} // namespace
