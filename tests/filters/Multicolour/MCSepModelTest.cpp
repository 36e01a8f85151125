// The multicolour separation model: the hue geometry against independent
// constructions, the colorant hues, and separations worked out by hand.
#include "filters/Multicolour/MCSepModel.h"

#include "colorimetry/Spaces/ColorConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct ModelDeleter {
    void operator()(MCSepModel* model) const { MCSepModelFree(model); }
};
using Model = std::unique_ptr<MCSepModel, ModelDeleter>;

// C, M and Y as device colours, then the extra colorants.
Model CmyModel(std::initializer_list<std::array<double, 3>> extra = {})
{
    MCSepModel* raw = nullptr;
    EXPECT_EQ(MCSepModelCreate(&raw), kStatusOk);
    Model model(raw);
    auto add = [&](double c, double m, double y) {
        const double values[10] = {c, m, y};
        EXPECT_EQ(MCSepModelAddColorant(model.get(), kColorCMY, values), kStatusOk);
    };
    add(100, 0, 0);
    add(0, 100, 0);
    add(0, 0, 100);
    for (const auto& e : extra) add(e[0], e[1], e[2]);
    EXPECT_EQ(MCSepModelComputeHues(model.get()), kStatusOk);
    return model;
}

std::vector<double> Separate(const MCSepModel* model, ColorDataType space, std::vector<double> in)
{
    double values[10] = {}, out[10] = {};
    std::copy(in.begin(), in.end(), values);
    EXPECT_EQ(MCSeparate(space, values, out, model), kStatusOk);
    return std::vector<double>(out, out + 10);
}

TEST(MCSepModel, ChordRadiusIsWhereTheRayCrossesTheChord)
{
    // Independent construction: the chord lies at 100 cos(half its arc) from
    // the centre, perpendicular to its middle direction, so the ray at angle
    // h meets it at that distance over cos(h - middle).
    std::mt19937 random(57);
    std::uniform_real_distribution<double> start(0, 360), span(5, 175), share(0, 1);
    for (int i = 0; i < 2000; ++i) {
        const double a = start(random), arc = span(random), h = a + share(random) * arc;
        const double b = a + arc;
        const double middle = (a + b) / 2 * kPi / 180;
        const double expected = 100 * std::cos(arc / 2 * kPi / 180) / std::cos(h * kPi / 180 - middle);
        EXPECT_NEAR(ChordRadius(std::fmod(h, 360), std::fmod(a, 360), std::fmod(b, 360)), expected, 1e-6 * expected)
            << a << " " << b << " " << h;
    }
    // At a chord end the ray meets the circle itself.
    EXPECT_NEAR(ChordRadius(60, 60, 180), 100, 1e-9);
    // Parallel ray and chord: a diameter along the ray, or a chord of one point.
    EXPECT_EQ(ChordRadius(0, 0, 180), 100);
    EXPECT_EQ(ChordRadius(30, 45, 45), 100);
}

TEST(MCSepModel, HueNeighbours)
{
    struct Row {
        std::vector<double> hues;
        double hue;
        int32_t below, above;
    };
    const Row rows[] = {
        {{180, 300, 60}, 0, 1, 2},    // between magenta (-60) and yellow (+60)
        {{180, 300, 60}, 60, 2, 0},   // on yellow: it counts as below
        {{180, 300, 60}, 359, 1, 2},  // the wrap at 360
        {{10, 10, 50}, 20, 0, 2},     // the first index wins a tie
        {{10}, 20, 0, 0},             // nothing above: 0
        {{30}, 20, 0, 0},             // nothing below: 0
    };
    for (const Row& row : rows) {
        int32_t below = -1, above = -1;
        ASSERT_EQ(HueNeighbours(static_cast<int32_t>(row.hues.size()), row.hues.data(), row.hue, &below, &above),
                  kStatusOk);
        EXPECT_EQ(below, row.below) << row.hue;
        EXPECT_EQ(above, row.above) << row.hue;
    }
    int32_t below = 0, above = 0;
    EXPECT_EQ(HueNeighbours(3, nullptr, 0, &below, &above), kStatusIllegalArgument);
}

TEST(MCSepModel, SplitAndLimitHelpers)
{
    double out[8];
    ASSERT_EQ(SplitBetweenNeighbours(30, 3, 30, 3, 30, 40, 1, out), kStatusOk);
    EXPECT_EQ(out[3], 40);
    EXPECT_EQ(out[0] + out[1] + out[2] + out[4], 0);
    // Half way: u = 0.5 and the bulge adds a quarter to each side.
    ASSERT_EQ(SplitBetweenNeighbours(0, 1, 60, 4, 30, 40, 1, out), kStatusOk);
    EXPECT_DOUBLE_EQ(out[1], 30);
    EXPECT_DOUBLE_EQ(out[4], 30);
    // Across 0: distances of 20 and 40 degrees.
    ASSERT_EQ(SplitBetweenNeighbours(340, 0, 40, 2, 0, 90, 0, out), kStatusOk);
    EXPECT_DOUBLE_EQ(out[0], 60);
    EXPECT_DOUBLE_EQ(out[2], 30);
    EXPECT_EQ(SplitBetweenNeighbours(0, 8, 60, 1, 30, 40, 1, out), kStatusIllegalArgument);
    EXPECT_EQ(SplitBetweenNeighbours(0, 0, 60, 1, 30, 40, 1, nullptr), kStatusIllegalArgument);

    const double a[3] = {60, 70, 0}, b[3] = {50, 0, -5};
    double sum[3];
    AddAndLimit100(3, a, b, sum);
    EXPECT_DOUBLE_EQ(sum[0], 100);
    EXPECT_DOUBLE_EQ(sum[1], 70 * 100 / 110.0);
    EXPECT_DOUBLE_EQ(sum[2], -5 * 100 / 110.0);
}

TEST(MCSepModel, CreateAddAndHues)
{
    EXPECT_EQ(MCSepModelCreate(nullptr), kStatusIllegalArgument);
    Model model = CmyModel({{0, 50, 100}});
    EXPECT_EQ(model->blackPosition, -1);
    // Device colorants sit at the hues HSV gives them.
    EXPECT_NEAR(model->hues[0], 180, 1e-9);
    EXPECT_NEAR(model->hues[1], 300, 1e-9);
    EXPECT_NEAR(model->hues[2], 60, 1e-9);
    EXPECT_NEAR(model->hues[3], 30, 1e-9);
    const double lab[10] = {50, 60, 20};
    EXPECT_EQ(MCSepModelAddColorant(model.get(), kColorLab, lab), kStatusIllegalColorType);
    for (int i = 4; i < 8; ++i) ASSERT_EQ(MCSepModelAddColorant(model.get(), kColorCMY, lab), kStatusOk);
    EXPECT_EQ(MCSepModelAddColorant(model.get(), kColorCMY, lab), kStatusMathBufferFull);
    EXPECT_EQ(MCSepModelAddColorant(nullptr, kColorCMY, lab), kStatusIllegalArgument);

    MCSepModel* two = nullptr;
    ASSERT_EQ(MCSepModelCreate(&two), kStatusOk);
    Model owned(two);
    MCSepModelAddColorant(two, kColorCMY, lab);
    MCSepModelAddColorant(two, kColorCMY, lab);
    EXPECT_EQ(MCSepModelComputeHues(two), kStatusIllegalArgument);
}

TEST(MCSepModel, LabColorantsAreRemappedOntoTheDeviceHues)
{
    MCSepModel* raw = nullptr;
    ASSERT_EQ(MCSepModelCreate(&raw), kStatusOk);
    Model model(raw);
    // FOGRA39 solids: cyan, magenta, yellow, and a red half way between.
    const double solids[4][10] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {47, 68, 48}};
    for (const auto& solid : solids) ASSERT_EQ(MCSepModelAddColorant(model.get(), kColorLab, solid), kStatusOk);
    ASSERT_EQ(MCSepModelComputeHues(model.get()), kStatusOk);
    EXPECT_NEAR(model->hues[0], 180, 1e-9);
    EXPECT_NEAR(model->hues[1], 300, 1e-9);
    EXPECT_NEAR(model->hues[2], 60, 1e-9);
    // Red lies between magenta (300) and yellow (60 + 360): h 35 of 357.7..93.
    EXPECT_NEAR(model->hues[3], 300 + 120 * (35.2176 + 360 - 357.6785) / (93.0775 + 360 - 357.6785), 0.01);
}

TEST(MCSepModel, GreysAndWeakColoursUseCMYAlone)
{
    Model model = CmyModel({{0, 50, 100}, {100, 0, 100}, {50, 100, 0}});
    std::vector<double> out = Separate(model.get(), kColorCMY, {40, 40, 40});
    EXPECT_EQ(out, std::vector<double>({40, 40, 40, 0, 0, 0, 0, 0, 0, 0}));
    // 20 % saturation lies well inside the CMY chord at any hue.
    out = Separate(model.get(), kColorCMY, {30, 10, 10});
    EXPECT_NEAR(out[0], 30, 1e-9);
    EXPECT_NEAR(out[1], 10, 1e-9);
    EXPECT_NEAR(out[2], 10, 1e-9);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(out[k], 0);
}

TEST(MCSepModel, ASaturatedRedGoesToOrangeAndMagenta)
{
    // Orange at hue 30. Red (hue 0, S = 100) lies beyond the CMY chord, so
    // E = 100: nothing stays in C, M, Y, and the split between orange (30
    // degrees away) and magenta (60 away) is u = 2/3, w = 2/9.
    Model model = CmyModel({{0, 50, 100}});
    const std::vector<double> out = Separate(model.get(), kColorCMY, {0, 100, 100});
    EXPECT_NEAR(out[0], 0, 1e-9);
    EXPECT_NEAR(out[1], 100 * (1 / 3.0 + 2 / 9.0), 1e-9);
    EXPECT_NEAR(out[2], 0, 1e-9);
    EXPECT_NEAR(out[3], 100 * (2 / 3.0 + 2 / 9.0), 1e-9);
}

TEST(MCSepModel, BlackPassesThroughAtItsPosition)
{
    Model model = CmyModel({{0, 50, 100}});
    ASSERT_EQ(MCSepModelSetBlack(model.get(), 3), kStatusOk);
    std::vector<double> out = Separate(model.get(), kColorCMYK, {10, 20, 30, 40});
    EXPECT_EQ(out[3], 40);
    // Grey 10 and chroma (0, 10, 20): weak enough for C, M and Y alone.
    EXPECT_NEAR(out[0], 10, 1e-9);
    EXPECT_NEAR(out[1], 20, 1e-9);
    EXPECT_NEAR(out[2], 30, 1e-9);
    EXPECT_EQ(out[4], 0);
    // Not CMYK: black is 0.
    out = Separate(model.get(), kColorCMY, {10, 20, 30});
    EXPECT_EQ(out[3], 0);
    // Black first: the colorants move up by one.
    ASSERT_EQ(MCSepModelSetBlack(model.get(), 0), kStatusOk);
    out = Separate(model.get(), kColorCMYK, {50, 50, 50, 40});
    EXPECT_EQ(out, std::vector<double>({40, 50, 50, 50, 0, 0, 0, 0, 0, 0}));
    // A black beyond the colorants is refused.
    ASSERT_EQ(MCSepModelSetBlack(model.get(), 5), kStatusOk);
    double values[10] = {10, 20, 30, 40}, result[10];
    EXPECT_EQ(MCSeparate(kColorCMYK, values, result, model.get()), kStatusIllegalArgument);
    EXPECT_EQ(MCSeparate(kColorCMYK, values, result, nullptr), kStatusIllegalArgument);
}

TEST(MCSepModel, WithoutABlackRowKIsFoldedIntoCMY)
{
    Model model = CmyModel();
    const std::vector<double> out = Separate(model.get(), kColorCMYK, {0, 0, 0, 60});
    EXPECT_GT(out[0], 30);
    EXPECT_NEAR(out[0], out[1], 1e-9);
    EXPECT_NEAR(out[1], out[2], 1e-9);
}

TEST(MCSepModel, GreyIsAddedWithoutExceeding100)
{
    // A Lab colour beyond the device gamut converts to CMY above 100.
    Model model = CmyModel({{0, 50, 100}});
    const std::vector<double> out = Separate(model.get(), kColorCMY, {150, 120, 50});
    for (int k = 0; k < 3; ++k) EXPECT_LE(out[k], 100 + 1e-9);
    EXPECT_NEAR(std::max({out[0], out[1], out[2]}), 100, 1e-9);
    EXPECT_NEAR(out[0] / out[1], 150 / 120.0, 1e-9); // scaled together
}

} // namespace
