// PredictColorantMix: the filter model over the paper, checked against
// values worked out by hand from the model's own formula.
#include "colordata/Colorants/ColorantMix.h"
#include "tests/colordata/DataSetTestSupport.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A set of XYZ patches.
DataSetPtr XyzSet(std::initializer_list<std::array<double, 3>> patches)
{
    DataSetPtr set(DataSetCreate(kColorXYZ, int32_t(patches.size()), 1));
    int32_t i = 0;
    for (const auto& p : patches) {
        double values[kColorValueChannels] = {p[0], p[1], p[2]};
        EXPECT_EQ(DataSetSetColor(set.get(), i++, values), kStatusOk);
    }
    return set;
}

ColorValue Coverage(std::initializer_list<double> percent)
{
    ColorValue v{};
    int i = 0;
    for (double p : percent) v.values[i++] = p;
    return v;
}

constexpr ColorDataType k2Colour = ColorMakeTag('2', 'C', 'L', 'R');

}  // namespace

// No ink gives the paper (or D50 white without a paper patch); one solid
// colorant gives that colorant exactly; half coverage of two colorants is
// the product of their half-strength filters.
TEST(ColorantMix, PaperSolidsAndMixtures)
{
    const std::array<double, 3> cyan = {20, 30, 60};
    const std::array<double, 3> magenta = {40, 20, 30};
    const std::array<double, 3> paper = {90, 92, 80};
    const DataSetPtr withPaper = XyzSet({cyan, magenta, paper});
    const DataSetPtr withoutPaper = XyzSet({cyan, magenta});
    ColorValue out{};

    ASSERT_EQ(PredictColorantMix(k2Colour, Coverage({0, 0}), kColorXYZ, &out, withPaper.get()), kStatusOk);
    EXPECT_EQ(out.type, kColorXYZ);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(out.values[k], paper[k]);
    ASSERT_EQ(PredictColorantMix(k2Colour, Coverage({0, 0}), kColorXYZ, &out, withoutPaper.get()), kStatusOk);
    EXPECT_DOUBLE_EQ(out.values[0], 96.42);
    EXPECT_DOUBLE_EQ(out.values[1], 100);
    EXPECT_DOUBLE_EQ(out.values[2], 82.49);

    ASSERT_EQ(PredictColorantMix(k2Colour, Coverage({0, 100}), kColorXYZ, &out, withPaper.get()), kStatusOk);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.values[k], magenta[k], 1e-12);

    ASSERT_EQ(PredictColorantMix(k2Colour, Coverage({50, 50}), kColorXYZ, &out, withPaper.get()), kStatusOk);
    for (int k = 0; k < 3; ++k) {
        const double expected =
            paper[k] * ((cyan[k] + paper[k]) / 2 / paper[k]) * ((magenta[k] + paper[k]) / 2 / paper[k]);
        EXPECT_NEAR(out.values[k], expected, 1e-9);
    }

    // Coverages beyond 100 extrapolate; the result arrives in the
    // destination space.
    ASSERT_EQ(PredictColorantMix(k2Colour, Coverage({0, 0}), kColorLab, &out, withPaper.get()), kStatusOk);
    double lab[3];
    ColorConvertCIE(kColorXYZ, paper.data(), kColorLab, lab);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.values[k], lab[k], 1e-9);
    ASSERT_EQ(PredictColorantMix(k2Colour, Coverage({200, 0}), kColorXYZ, &out, withPaper.get()), kStatusOk);
    EXPECT_NEAR(out.values[1], 92 * (2 * 30 - 92) / 92.0, 1e-9);
}

// A paper component of 0 divides as 0.001, but the mix still starts from the
// true paper value.
TEST(ColorantMix, BlackPaperComponentDividesAsAThousandth)
{
    const DataSetPtr set = XyzSet({{10, 20, 30}, {50, 0, 40}});
    ColorValue out{};
    // A grey device space has one colorant; patch 1 is the paper.
    ASSERT_EQ(PredictColorantMix(kColorGray, Coverage({50}), kColorXYZ, &out, set.get()), kStatusOk);
    EXPECT_DOUBLE_EQ(out.values[1], 0.0);
    EXPECT_NEAR(out.values[0], 50 * (0.5 * 10 + 0.5 * 50) / 50, 1e-9);
    ASSERT_EQ(PredictColorantMix(kColorGray, Coverage({100}), kColorXYZ, &out, set.get()), kStatusOk);
    EXPECT_NEAR(out.values[1], 0.0, 1e-12);
}

TEST(ColorantMix, FailuresLeaveTheResult)
{
    const DataSetPtr set = XyzSet({{10, 20, 30}});
    ColorValue out{};
    out.values[0] = 123;
    // Three colorants but one patch.
    EXPECT_EQ(PredictColorantMix(ColorMakeTag('3', 'C', 'L', 'R'), Coverage({0, 0, 0}), kColorXYZ, &out,
                                 set.get()),
              kStatusColorIllegalArgument);
    EXPECT_EQ(out.values[0], 123);
    // A colorant set that cannot reach XYZ.
    DataSetPtr cmyk(DataSetCreate(kColorCMYK, 2, 1));
    EXPECT_EQ(PredictColorantMix(kColorGray, Coverage({10}), kColorXYZ, &out, cmyk.get()), kStatusIllegalColorType);
    EXPECT_EQ(out.values[0], 123);
}
