// The separation with a real user black curve: once the curve operations are
// installed, setting a black curve builds a GRAY gradation curve over the
// record's own separation of greys, the curve methods follow it, copies own
// their curve, and the control points read back as given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "colordata/Curves/GradationCurve.h"
#include "colorimetry/Separation/SepSettings.h"

namespace {

struct SettingsDeleter {
    void operator()(SepSettings* s) const { SepFreeSettings(s); }
};
using Settings = std::unique_ptr<SepSettings, SettingsDeleter>;

class GradationBlackCurve : public ::testing::Test {
protected:
    void SetUp() override { GradationInstallBlackCurveOps(); }
    void TearDown() override { SepSetBlackCurveOps(nullptr); }
};

Settings MaxKWithCurve(int16_t n, const double* x, const double* y)
{
    Settings s(SepNewSettings());
    SepSetSettings(s.get(), kSepMaxK, 0, 1, 100, 100, 100, 100, n, x, y);
    return s;
}

TEST_F(GradationBlackCurve, BuildsAGrayCurveOverTheSeparationOfGreys)
{
    const double x[3] = {0, 40, 100}, y[3] = {0, 20, 100};
    Settings s = MaxKWithCurve(3, x, y);
    ASSERT_NE(s->blackCurve, nullptr);
    const GradationCurve& curve = *s->blackCurve;
    EXPECT_EQ(curve.colorSpace, kColorGray);
    EXPECT_EQ(curve.pointCount[0], 3);
    EXPECT_EQ(curve.controlX[0][1], 40.0);
    // MaxK from black start 0 blackens each grey by its own level.
    for (int k : {0, 45, 99}) EXPECT_NEAR(curve.baseTable[0][k], k * 100.0 / 99, 1e-9);
    EXPECT_NEAR(curve.Evaluate(40, 0), 20.0, 1e-9);

    double px[32], py[32];
    EXPECT_EQ(GradationBlackCurveOps().controlPoints(s->blackCurve, 32, px, py), 3);
    EXPECT_EQ(py[1], 20.0);
    EXPECT_EQ(GradationBlackCurveOps().controlPoints(s->blackCurve, 2, px, py), 2);
    EXPECT_EQ(GradationBlackCurveOps().controlPoints(s->blackCurve, -1, px, py), 0);
}

TEST_F(GradationBlackCurve, CurveMethodsFollowTheCurve)
{
    // Two points at (0, 0) and (100, 50) over a diagonal base: the curve
    // halves every black.
    const double x[2] = {0, 100}, y[2] = {0, 50};
    const struct {
        double C, M, Y;
    } colours[] = {{70, 80, 90}, {20, 20, 20}, {100, 60, 90}, {5, 0, 40}};
    Settings s = MaxKWithCurve(2, x, y);
    Settings plain = MaxKWithCurve(0, nullptr, nullptr);
    for (const auto& c : colours) {
        SCOPED_TRACE(testing::Message() << c.C << " " << c.M << " " << c.Y);
        double without[4], with[4], expected[4];
        SepSeparateColor(plain.get(), c.C, c.M, c.Y, without);
        SepSeparateColor(s.get(), c.C, c.M, c.Y, with);
        SepApplyBlack(c.C, c.M, c.Y, without[3] / 2, 100, 100, 100, 100, expected, &s->inkLimit);
        // The grey behind a black is found by 12 halvings of 0..100.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(with[i], expected[i], 100.0 / 4096);
    }

    // The diagonal user curve changes nothing.
    const double dy[2] = {0, 100};
    Settings diagonal = MaxKWithCurve(2, x, dy);
    double a[4], b[4];
    SepSeparateColor(diagonal.get(), 70, 80, 90, a);
    SepSeparateColor(plain.get(), 70, 80, 90, b);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 100.0 / 4096);
}

TEST_F(GradationBlackCurve, GreysBeforeTheBlackStartFollowTheCurveToo)
{
    // MaxK puts no black on the greys below its start (grey 32 for an ink of
    // 40); the curve starts black earlier, at grey 10.
    const double x[4] = {0, 10, 60, 100}, y[4] = {0, 0, 55, 100};
    Settings s(SepNewSettings());
    SepSetSettings(s.get(), kSepMaxK, 40, 1, 100, 100, 100, 100, 4, x, y);
    ASSERT_NE(s->blackCurve, nullptr);
    const GradationCurve& curve = *s->blackCurve;
    ASSERT_EQ(curve.baseTable[0][20], 0.0);
    for (int g = 0; g <= 100; g += 5) {
        double inks[4];
        SepSeparateColor(s.get(), g, g, g, inks);
        // Within what the base table's straight pieces make of the greys.
        EXPECT_NEAR(inks[3], curve.Evaluate(g, 0), 0.02) << "grey " << g;
    }
    // A colour without black from the method takes the curve's black at its
    // grey component.
    double inks[4], expected[4];
    SepSeparateColor(s.get(), 30, 20, 25, inks);
    SepApplyBlack(30, 20, 25, curve.Evaluate(20, 0), 100, 100, 100, 100, expected, &s->inkLimit);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(inks[i], expected[i], 1e-9) << i;
}

// Colours of huge inks give a black that is no number under GCR. With the
// curve they separate as without it, so the run that meets them refuses them
// either way, and the curve is never read at a black that is no number.
TEST_F(GradationBlackCurve, HugeInksSeparateAsWithoutTheCurve)
{
    const double x[3] = {0, 50, 100}, y[3] = {0, 30, 100};
    Settings curved(SepNewSettings());
    SepLoadPreset(curved.get(), 0);
    Settings plain(SepCopySettings(curved.get()));
    SepSetBlackCurve(curved.get(), 3, x, y);
    ASSERT_NE(curved->blackCurve, nullptr);
    const struct {
        double C, M, Y;
        bool finite;
    } colours[] = {{0, 0, 1e300, false}, {1e300, 0, 0, false}, {0, 1e200, 5, false}, {60, 50, 45, true}};
    for (const auto& c : colours) {
        SCOPED_TRACE(testing::Message() << c.C << " " << c.M << " " << c.Y);
        double with[4], without[4];
        SepSeparateColor(curved.get(), c.C, c.M, c.Y, with);
        SepSeparateColor(plain.get(), c.C, c.M, c.Y, without);
        bool finite = true;
        for (int i = 0; i < 4; ++i) {
            finite = finite && std::isfinite(with[i]);
            if (!c.finite) {
                EXPECT_EQ(std::isnan(with[i]), std::isnan(without[i])) << i;
                if (!std::isnan(with[i])) {
                    EXPECT_EQ(with[i], without[i]) << i;
                }
            }
        }
        EXPECT_EQ(finite, c.finite);
        if (c.finite) {
            EXPECT_NE(with[3], without[3]) << "the curve was not read";
        }
    }

    // The curve's own operation finds no grey for a black or grey that is no
    // finite number, and leaves the black to the method.
    const double huge = std::numeric_limits<double>::infinity();
    for (double K : {std::numeric_limits<double>::quiet_NaN(), huge, -huge})
        for (const auto& [black, grey] : {std::pair{K, 50.0}, std::pair{50.0, K}}) {
            double remapped = -1;
            EXPECT_FALSE(GradationBlackCurveOps().remapBlack(curved->blackCurve, black, grey, &remapped));
            EXPECT_EQ(remapped, -1);
        }
}

TEST_F(GradationBlackCurve, CopiesOwnAnEqualCurveAndRebuildsReuseTheBlock)
{
    const double x[3] = {0, 50, 100}, y[3] = {0, 30, 90};
    Settings s = MaxKWithCurve(3, x, y);
    Settings copy(SepCopySettings(s.get()));
    ASSERT_NE(copy->blackCurve, nullptr);
    EXPECT_NE(copy->blackCurve, s->blackCurve);
    EXPECT_EQ(copy->blackCurve->Equals(*s->blackCurve, -1), 1);

    GradationCurve* block = s->blackCurve;
    const double y2[3] = {0, 60, 100};
    SepSetBlackCurve(s.get(), 3, x, y2);
    EXPECT_EQ(s->blackCurve, block);
    EXPECT_EQ(copy->blackCurve->Equals(*s->blackCurve, -1), 0);
    SepSetBlackCurve(s.get(), 0, nullptr, nullptr);
    EXPECT_EQ(s->blackCurve, nullptr);
}

}  // namespace
