// The optimiser model: the strengths, the levels of a plain stretch, neutral
// ramps, and pictures whose statistics leave nothing to balance.
#include "filters/Multicolour/OptimizerModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Colours = std::vector<std::array<double, 3>>;

// A model of the colours with the six strengths in percent.
OptimizerModel Analysed(const Colours& colours, const std::array<double, 6>& strengths)
{
    OptimizerModel model;
    OptimizerInit(&model);
    for (const auto& c : colours) {
        const double values[10] = {c[0], c[1], c[2]};
        EXPECT_EQ(OptimizerAddSample(&model, kColorRGB, values), kStatusOk);
    }
    OptimizerFinishStatistics(&model);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(OptimizerSetStrength(&model, k, strengths[k]), kStatusOk);
    EXPECT_EQ(OptimizerCompute(&model), kStatusOk);
    return model;
}

// A slightly warm picture: a ramp from (20, 15, 10) to (235, 240, 230).
Colours WarmRamp(int n = 2000)
{
    Colours colours;
    for (int i = 0; i < n; ++i) {
        const double t = i / (n - 1.0);
        colours.push_back({20 + 215 * t, 15 + 225 * t, 10 + 220 * t * t});
    }
    return colours;
}

std::array<double, 3> Apply(const OptimizerModel& model, std::array<double, 3> rgb)
{
    double values[10] = {rgb[0], rgb[1], rgb[2]};
    OptimizerApply(&model, kColorRGB, values);
    return {values[0], values[1], values[2]};
}

TEST(OptimizerModel, StrengthsAreCheckedAndHeldTo0To1)
{
    OptimizerModel model;
    OptimizerInit(&model);
    struct Row {
        int32_t k;
        double percent;
        StatusCode status;
        double strength;
    };
    const Row rows[] = {{0, 50, kStatusOk, 0.5},          {1, 101, kStatusOk, 1},
                        {2, -1, kStatusOk, 0},            {3, 102, kStatusIllegalArgument, 1},
                        {4, -1.5, kStatusIllegalArgument, 1}, {5, NAN, kStatusIllegalArgument, 1}};
    for (const Row& row : rows) {
        EXPECT_EQ(OptimizerSetStrength(&model, row.k, row.percent), row.status) << row.percent;
        EXPECT_EQ(model.strengths[row.k], row.strength) << row.percent;
    }
    EXPECT_EQ(OptimizerSetStrength(&model, 6, 50), kStatusIllegalArgument);
    EXPECT_EQ(OptimizerSetStrength(&model, -1, 50), kStatusIllegalArgument);
}

TEST(OptimizerModel, FullStrengthMapsTheBlackAndWhitePointsToTheEnds)
{
    const OptimizerModel model = Analysed(WarmRamp(), {100, 100, 100, 100, 100, 100});
    EXPECT_NEAR(Apply(model, {model.blackPoint[0], model.blackPoint[1], model.blackPoint[2]})[1], 0, 1e-9);
    EXPECT_NEAR(Apply(model, {model.whitePoint[0], model.whitePoint[1], model.whitePoint[2]})[1], 255, 1e-9);
    // The casts of the extremes are held to 5 % saturation.
    for (const double* point : {model.blackPoint, model.whitePoint}) {
        const double hi = std::max({point[0], point[1], point[2]}), lo = std::min({point[0], point[1], point[2]});
        EXPECT_LE(hi > 0 ? (hi - lo) / hi : 0, 0.05 + 1e-9);
    }
}

TEST(OptimizerModel, WithoutMidToneCorrectionItIsALevelsStretch)
{
    const OptimizerModel model = Analysed(WarmRamp(), {100, 100, 0, 0, 100, 100});
    for (double base : model.bases) EXPECT_EQ(base, 1);
    // Linear: the middle of the input range lands in the middle of the output.
    for (int k = 0; k < 3; ++k) {
        std::array<double, 3> mid{};
        for (int c = 0; c < 3; ++c) mid[c] = (model.blackPoint[c] + model.whitePoint[c]) / 2;
        EXPECT_NEAR(Apply(model, mid)[k], model.newBlack[k] + model.outputRange[k] / 2, 1e-9);
    }

    // No lightness correction either: green keeps its levels, the other
    // blacks are scaled by black G / (black G + 1).
    const OptimizerModel kept = Analysed(WarmRamp(), {0, 0, 0, 0, 0, 0});
    EXPECT_DOUBLE_EQ(kept.newBlack[1], kept.blackPoint[1]);
    EXPECT_DOUBLE_EQ(kept.newWhite[1], kept.whitePoint[1]);
    const double e = kept.blackPoint[1] / (kept.blackPoint[1] + 1);
    EXPECT_DOUBLE_EQ(kept.newBlack[0], e * kept.blackPoint[0]);
    EXPECT_DOUBLE_EQ(kept.newBlack[2], e * kept.blackPoint[2]);
    EXPECT_DOUBLE_EQ(kept.newWhite[0], kept.whitePoint[0]);
}

TEST(OptimizerModel, ANeutralRampGetsEqualBases)
{
    Colours ramp;
    for (int i = 0; i < 3000; ++i) {
        const double v = 255.0 * std::pow(i / 2999.0, 2.2);
        ramp.push_back({v, v, v});
    }
    const OptimizerModel model = Analysed(ramp, {100, 100, 100, 100, 100, 100});
    EXPECT_NEAR(model.bases[0], model.bases[1], 1e-12);
    EXPECT_NEAR(model.bases[2], model.bases[1], 1e-12);
    // A dark-heavy ramp is brightened.
    EXPECT_GT(model.bases[1], 1);
    EXPECT_GT(Apply(model, {64, 64, 64})[1], 64);
}

TEST(OptimizerModel, FlatAndBlackPicturesStayFinite)
{
    const Colours flat(500, {128, 120, 110});
    const Colours black(500, {0, 0, 0});
    const Colours none;
    for (const Colours* colours : {&flat, &black, &none}) {
        const OptimizerModel model = Analysed(*colours, {100, 100, 100, 100, 100, 100});
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(model.bases[k]));
            EXPECT_TRUE(std::isfinite(model.newBlack[k]));
            EXPECT_TRUE(std::isfinite(model.newWhite[k]));
        }
        for (double v : {0.0, 60.0, 128.0, 255.0}) {
            for (double out : Apply(model, {v, v, v})) {
                EXPECT_TRUE(std::isfinite(out)) << v;
                EXPECT_GE(out, 0);
                EXPECT_LE(out, 255);
            }
        }
    }
}

// Whole values take the table OptimizerCompute makes, others the curve: both
// give the same bits, and computing again with another strength makes the
// table again.
TEST(OptimizerModel, WholeValuesAreCorrectedAsTheCurveDoes)
{
    OptimizerModel model = Analysed(WarmRamp(), {100, 100, 100, 100, 100, 100});
    ASSERT_NE(model.tabulated, 0);
    OptimizerModel untabulated = model;
    untabulated.tabulated = 0;
    for (int v = 0; v < 256; ++v) {
        const std::array<double, 3> grey = {double(v), double(v), double(v)};
        EXPECT_EQ(Apply(model, grey), Apply(untabulated, grey)) << v;
    }
    for (double v : {-0.0, -3.0, 12.5, 255.25, 300.0, double(NAN)}) {
        const std::array<double, 3> odd = {v, v, v};
        const std::array<double, 3> a = Apply(model, odd), b = Apply(untabulated, odd);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << v;
    }

    const std::array<double, 3> before = Apply(model, {100, 100, 100});
    ASSERT_EQ(OptimizerSetStrength(&model, 4, 0), kStatusOk);
    ASSERT_EQ(OptimizerCompute(&model), kStatusOk);
    untabulated = model;
    untabulated.tabulated = 0;
    EXPECT_NE(Apply(model, {100, 100, 100}), before);
    EXPECT_EQ(Apply(model, {100, 100, 100}), Apply(untabulated, {100, 100, 100}));
}

TEST(OptimizerModel, BalanceScore)
{
    // All counts in one bin: the score is that bin's position.
    const int32_t low[4] = {100, 0, 0, 0}, high[4] = {0, 0, 0, 100};
    EXPECT_DOUBLE_EQ(OptimizerBalanceScore(low, 4, 1, 2), 0);
    EXPECT_DOUBLE_EQ(OptimizerBalanceScore(high, 4, 1, 2), 1);
    // Even counts over an identity curve sit half way.
    const int32_t even[10] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_NEAR(OptimizerBalanceScore(even, 10, 1, 2), 0.5, 1e-12);
    // A brighter curve moves the balance up.
    EXPECT_GT(OptimizerBalanceScore(even, 10, 3, 2), 0.5);
}

} // namespace
