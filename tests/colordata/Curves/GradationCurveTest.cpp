// The gradation curve: the diagonal after set-up in both interpolation modes,
// the base table lookup at its edges, the correction through the control
// points, reset onto the base, the numeric inverse, failed fits that keep the
// old coefficients, comparison channel by channel, and this curve and the
// sampled curve sets read at inputs that are no finite number or far beyond
// their range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "colordata/Curves/CurveSet.h"
#include "colordata/Curves/GradationCurve.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

namespace {

std::unique_ptr<GradationCurve> NewCurve(ColorDataType space, int32_t n)
{
    auto curve = std::make_unique<GradationCurve>();
    EXPECT_EQ(curve->Init(space, n, -1), kStatusOk);
    return curve;
}

// Moves channel 0 onto the points given and fits it.
StatusCode SetPoints(GradationCurve& curve, std::initializer_list<std::pair<double, double>> points)
{
    curve.pointCount[0] = static_cast<int32_t>(points.size());
    int i = 0;
    for (auto [x, y] : points) {
        curve.controlX[0][i] = x;
        curve.controlY[0][i++] = y;
    }
    return curve.Fit(0);
}

TEST(GradationCurve, InitPutsThePointsOnTheDiagonalInBothModes)
{
    for (int32_t mode : {kGradationSpline, kGradationLinear}) {
        for (int32_t n : {1, 2, 5, 32}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", n " << n);
            auto curve = NewCurve(kColorCMYK, n);
            EXPECT_EQ(curve->typeWord, 4);
            EXPECT_EQ(curve->pointCount[9], std::max(n, 2));
            EXPECT_EQ(curve->controlX[2][0], 0.0);
            EXPECT_EQ(curve->controlY[2][curve->pointCount[2] - 1], 100.0);
            curve->mode = mode;
            ASSERT_EQ(curve->Fit(-1), kStatusOk);
            for (double x = 0; x <= 100; x += 2.5)
                for (int32_t ch = 0; ch < 4; ++ch) EXPECT_NEAR(curve->Evaluate(x, ch), x, 1e-9);
        }
    }
}

TEST(GradationCurve, InitRefusesMoreThan32PointsAndKeepsThePoints)
{
    auto curve = NewCurve(kColorRGB, 4);
    curve->mode = kGradationLinear;
    EXPECT_EQ(curve->Init(kColorLab, 33, -1), kStatusIllegalArgument);
    EXPECT_EQ(curve->colorSpace, kColorLab);
    EXPECT_EQ(curve->mode, kGradationSpline);
    EXPECT_EQ(curve->pointCount[0], 4);
    EXPECT_NEAR(curve->controlX[0][1], 100.0 / 3, 1e-12);

    // One channel only: the others keep their points and base tables.
    curve->baseTable[1][50] = 7.0;
    curve->baseTable[2][50] = 7.0;
    ASSERT_EQ(curve->Init(kColorRGB, 3, 2), kStatusOk);
    EXPECT_EQ(curve->pointCount[2], 3);
    EXPECT_EQ(curve->pointCount[1], 4);
    EXPECT_EQ(curve->baseTable[1][50], 7.0);
    EXPECT_EQ(curve->baseTable[2][50], 0.0);
    EXPECT_EQ(curve->Init(kColorRGB, 3, 10), kStatusIllegalArgument);
}

TEST(GradationCurve, BaseValueInterpolatesTheTable)
{
    auto curve = NewCurve(kColorGray, 2);
    for (int k = 0; k < kGradationBaseSize; ++k) curve->baseTable[0][k] = k * k * 0.01;
    const double* t = curve->baseTable[0];
    EXPECT_EQ(curve->BaseValue(0, 100.0), t[99]);
    EXPECT_EQ(curve->BaseValue(0, 250.0), t[99]);
    EXPECT_EQ(curve->BaseValue(0, -3.0), t[0]);
    EXPECT_NEAR(curve->BaseValue(0, 99.5), NumInterpolateLinear(9800.0 / 99, t[98], 100.0, t[99], 99.5), 1e-12);
    EXPECT_GT(curve->BaseValue(0, 99.5), t[98]);
    EXPECT_LT(curve->BaseValue(0, 99.5), t[99]);
    EXPECT_NEAR(curve->BaseValue(0, 50.0 * 100 / 99), t[50], 1e-12);
    EXPECT_EQ(curve->BaseValue(11, 50.0), 0.0);
}

TEST(GradationCurve, CorrectionPassesThroughTheControlPoints)
{
    for (int32_t mode : {kGradationSpline, kGradationLinear}) {
        SCOPED_TRACE(mode);
        auto curve = NewCurve(kColorGray, 2);
        for (int k = 0; k < kGradationBaseSize; ++k) curve->baseTable[0][k] = 20.0 + k * 0.3;
        curve->mode = mode;
        ASSERT_EQ(SetPoints(*curve, {{0, 10}, {25, 30}, {60, 75}, {100, 90}}), kStatusOk);
        EXPECT_NEAR(curve->Evaluate(0, 0), 10.0, 1e-9);
        EXPECT_NEAR(curve->Evaluate(25, 0), 30.0, 1e-9);
        EXPECT_NEAR(curve->Evaluate(60, 0), 75.0, 1e-9);
        EXPECT_NEAR(curve->Evaluate(100, 0), 90.0, 1e-9);
        // Between points the linear mode follows the base plus a straight
        // correction; the spline bends smoothly.
        const double linear = curve->BaseValue(0, 40) + NumInterpolateLinear(25, 30 - curve->BaseValue(0, 25), 60,
                                                                              75 - curve->BaseValue(0, 60), 40);
        if (mode == kGradationLinear) EXPECT_NEAR(curve->Evaluate(40, 0), linear, 1e-9);
        else EXPECT_GT(std::fabs(curve->Evaluate(40, 0) - linear), 0.1);
    }

    // Any other mode adds nothing to the base; results stay within 0..100.
    auto curve = NewCurve(kColorGray, 3);
    for (int k = 0; k < kGradationBaseSize; ++k) curve->baseTable[0][k] = -20.0 + k * 1.5;
    curve->mode = 3;
    EXPECT_NEAR(curve->Evaluate(50, 0), curve->BaseValue(0, 50), 1e-12);
    EXPECT_EQ(curve->Evaluate(0, 0), 0.0);
    EXPECT_EQ(curve->Evaluate(100, 0), 100.0);
}

TEST(GradationCurve, ResetToBaseFollowsTheBaseCurveClamped)
{
    for (int32_t mode : {kGradationSpline, kGradationLinear}) {
        SCOPED_TRACE(mode);
        auto curve = NewCurve(kColorRGB, 7);
        for (int32_t ch = 0; ch < 3; ++ch)
            for (int k = 0; k < kGradationBaseSize; ++k) curve->baseTable[ch][k] = -10.0 + k * 1.2 + ch;
        curve->mode = mode;
        curve->controlY[1][3] = 5.0;
        ASSERT_EQ(curve->ResetToBase(-1), kStatusOk);
        for (int32_t ch = 0; ch < 3; ++ch)
            for (double x = 0; x <= 100; x += 0.7)
                EXPECT_NEAR(curve->Evaluate(x, ch), std::clamp(curve->BaseValue(ch, x), 0.0, 100.0), 1e-9);
    }
}

TEST(GradationCurve, InverseUndoesEvaluate)
{
    auto curve = NewCurve(kColorGray, 2);
    ASSERT_EQ(SetPoints(*curve, {{0, 0}, {30, 55}, {70, 85}, {100, 100}}), kStatusOk);
    for (double x = 0; x <= 100; x += 1.25)
        EXPECT_NEAR(curve->EvaluateInverse(0, curve->Evaluate(x, 0)), x, 100.0 / 4096);

    // Beyond the curve's range the inverse runs to the nearer end.
    ASSERT_EQ(SetPoints(*curve, {{0, 10}, {100, 80}}), kStatusOk);
    EXPECT_GT(curve->EvaluateInverse(0, 95.0), 99.0);
    EXPECT_LT(curve->EvaluateInverse(0, 2.0), 1.0);
}

TEST(GradationCurve, FailedFitKeepsTheOldCoefficients)
{
    auto curve = NewCurve(kColorCMYK, 3);
    for (int32_t ch = 0; ch < 4; ++ch) curve->controlY[ch][1] = 70.0;
    ASSERT_EQ(curve->Fit(-1), kStatusOk);
    const GradationCurve before = *curve;

    // Channel 1's points stop rising: channel 0 is refitted, 1 to 3 are not.
    for (int32_t ch = 0; ch < 4; ++ch) curve->controlY[ch][1] = 20.0;
    curve->controlX[1][1] = 100.0;
    EXPECT_EQ(curve->Fit(-1), kStatusMathIllegalArgument);
    EXPECT_NEAR(curve->Evaluate(50, 0), 20.0, 1e-9);
    for (int32_t ch : {1, 2, 3}) EXPECT_NEAR(curve->Evaluate(50, ch), before.Evaluate(50, ch), 0.0);
    EXPECT_EQ(curve->ResetToBase(1), kStatusMathIllegalArgument);

    // A stored point count beyond the tables is refused, never read past.
    curve->pointCount[2] = 40;
    EXPECT_EQ(curve->Fit(2), kStatusMathIllegalArgument);
    EXPECT_TRUE(std::isfinite(curve->Evaluate(50, 2)));
}

TEST(GradationCurve, FitVisitsTheColourSpacesChannelsOnly)
{
    // A GRAY curve fits channel 0 only: channel 4 has no correction yet.
    auto curve = NewCurve(kColorGray, 3);
    EXPECT_NEAR(curve->Evaluate(50, 0), 50.0, 1e-9);
    EXPECT_EQ(curve->Evaluate(50, 4), 0.0);
    curve->controlY[4][1] = 90.0;
    ASSERT_EQ(curve->Fit(-1), kStatusOk);
    EXPECT_EQ(curve->Evaluate(50, 4), 0.0);
    curve->colorSpace = kColorCMYK;
    ASSERT_EQ(curve->Fit(-1), kStatusOk);
    EXPECT_EQ(curve->Evaluate(50, 4), 0.0);
    curve->colorSpace = ColorNColorTag(5);
    ASSERT_EQ(curve->Fit(-1), kStatusOk);
    EXPECT_NEAR(curve->Evaluate(50, 4), 90.0, 1e-9);

    // A spectral space has 36 channels; the curve's ten bound the work.
    curve->colorSpace = kColorSpkt;
    EXPECT_EQ(curve->Fit(-1), kStatusOk);
    EXPECT_EQ(curve->ResetToBase(-1), kStatusOk);
}

TEST(GradationCurve, EqualsComparesTheSelectedChannels)
{
    auto a = NewCurve(kColorGray, 4);
    auto b = NewCurve(kColorGray, 4);
    EXPECT_EQ(a->Equals(*b, -1), 1);

    struct Change {
        const char* what;
        void (*apply)(GradationCurve&);
        bool seenByChannel0;
    };
    const Change changes[] = {
        {"base table of channel 7", [](GradationCurve& c) { c.baseTable[7][3] = 1.0; }, false},
        {"control y of channel 0", [](GradationCurve& c) { c.controlY[0][31] = 1.0; }, true},
        {"coefficient of channel 5", [](GradationCurve& c) { c.coefficients[3][5][0] = 1e-300; }, false},
        {"point count of channel 9", [](GradationCurve& c) { c.pointCount[9] = 5; }, false},
        {"mode", [](GradationCurve& c) { c.mode = kGradationLinear; }, true},
        {"colour space", [](GradationCurve& c) { c.colorSpace = kColorRGB; }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        GradationCurve copy = *a;
        change.apply(copy);
        EXPECT_EQ(a->Equals(copy, -1), 0);
        EXPECT_EQ(copy.Equals(*a, -1), 0);
        EXPECT_EQ(a->Equals(copy, 0), change.seenByChannel0 ? 0 : 1);
    }
    EXPECT_EQ(a->Equals(*b, 10), 0);
}

// ---- inputs that are no finite number --------------------------------------

// A colour of huge values brings curves inputs that are no finite number or
// lie far beyond their range: no curve reads outside its tables (the
// sanitized build reports any such read), NaN comes back as NaN, and beyond
// either end a curve gives its end value.
TEST(GradationCurve, NoCurveReadsOutsideItsTableAndNaNStaysNaN)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // CMYK gradation curves: a rising base table and a bend through three
    // points on every channel.
    const auto bent = [](int32_t mode) {
        auto curve = NewCurve(kColorCMYK, 3);
        curve->mode = mode;
        for (int32_t ch = 0; ch < 4; ++ch) {
            for (int k = 0; k < kGradationBaseSize; ++k) curve->baseTable[ch][k] = 10 + 0.8 * k;
            curve->controlY[ch][1] = 70;
        }
        EXPECT_EQ(curve->Fit(-1), kStatusOk);
        return curve;
    };
    const auto spline = bent(kGradationSpline);
    const auto linear = bent(kGradationLinear);
    // A sampled curve set of rising tables over the whole range, read
    // forward and backward.
    CurveSet sampled;
    std::memset(static_cast<void*>(&sampled), 0, sizeof sampled);
    sampled.kind = CurveSampled;
    sampled.channelCount = 4;
    for (int ch = 0; ch < 4; ++ch) {
        sampled.sampled.pointCount[ch] = 5;
        for (int i = 0; i < 5; ++i) {
            sampled.sampled.x[ch][i] = i / 4.0;
            sampled.sampled.y[ch][i] = (i / 4.0) * (i / 4.0);
        }
    }
    const auto curveSetAt = [&sampled](double x, bool inverse) {
        double out = -999;
        const StatusCode status = inverse ? CurvesEvaluateInverse(&sampled, kColorCMYK, 3, x, &out)
                                          : CurvesEvaluate(&sampled, kColorCMYK, 3, x, &out);
        EXPECT_EQ(status, kStatusOk);
        return out;
    };
    struct Reading {
        const char* name;
        std::function<double(double)> at;
        // The value beyond each end; NaN where the curve runs on past its end
        // (a spline's end piece), which then only has to stay within 0..100.
        double low, high;
    };
    const Reading readings[] = {
        {"gradation base table", [&](double x) { return spline->BaseValue(3, x); }, 10, 10 + 0.8 * 99},
        {"gradation, linear", [&](double x) { return linear->Evaluate(x, 3); }, linear->Evaluate(0, 3),
         linear->Evaluate(100, 3)},
        {"gradation, spline", [&](double x) { return spline->Evaluate(x, 3); }, kNaN, kNaN},
        {"sampled curve set", [&](double x) { return curveSetAt(x, false); }, 0, 100},
        {"sampled curve set backwards", [&](double x) { return curveSetAt(x, true); }, 0, 100},
    };
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.name);
        EXPECT_TRUE(std::isnan(reading.at(kNaN)));
        for (double x : {-kInf, -1e300, 1e300, kInf}) {
            SCOPED_TRACE(x);
            const double value = reading.at(x);
            const double end = x < 0 ? reading.low : reading.high;
            if (std::isnan(end)) {
                EXPECT_FALSE(value < 0 || value > 100) << value;
            } else {
                EXPECT_EQ(value, end);
            }
        }
    }
    // The inverse searches within 0..100 whatever it is asked.
    for (double y : {kNaN, -kInf, kInf, 1e300}) {
        const double x = spline->EvaluateInverse(3, y);
        EXPECT_TRUE(x >= 0 && x <= 100) << y << " gives " << x;
    }
}

}  // namespace
