// DC compensation on a real chart layout: the ColorCheckerSG reference (its
// border ring of white, black and grey patches) and an RGB capture of it made
// through a known gamma, evenly lit or with a lighting ramp from left to
// right.
#include <gtest/gtest.h>

#include "filters/Models/DCCompensation.h"
#include "support/ColorCheckerSGChart.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace sg_chart;

std::vector<double> Values(const ColorDataSet* set)
{
    std::vector<double> values;
    for (int32_t i = 0; i < DataSetGetCount(set); ++i) {
        double v[10] = {};
        DataSetGetColor(set, i, v);
        values.insert(values.end(), v, v + 3);
    }
    return values;
}

// The border ring's light patches: Y above 0.9 x the brightest of the ring.
std::vector<int32_t> LightBorderPatches(const ColorDataSet* reference)
{
    std::vector<int32_t> ring, light;
    for (int32_t column = 0; column < kColumns; ++column) {
        for (int32_t row = 0; row < kRows; ++row) {
            if (column == 0 || column == kColumns - 1 || row == 0 || row == kRows - 1) ring.push_back(At(row, column));
        }
    }
    double brightest = 0;
    for (int32_t i : ring) {
        double xyz[10] = {};
        DataSetGetColor(reference, i, xyz);
        brightest = std::max(brightest, xyz[1]);
    }
    for (int32_t i : ring) {
        double xyz[10] = {};
        DataSetGetColor(reference, i, xyz);
        if (xyz[1] > 0.9 * brightest) light.push_back(i);
    }
    return light;
}

class DCCompensation : public ::testing::Test {
protected:
    void SetUp() override
    {
        reference = Reference();
        if (reference == nullptr) GTEST_SKIP() << kPath << " is not installed";
    }
    Set reference;
};

TEST_F(DCCompensation, ALightingRampComesOutFlat)
{
    Set rgb = Capture(reference.get(), 0.10);
    DCChannelModel model[3];
    ASSERT_EQ(DCCompensationFit(rgb.get(), reference.get(), model), kStatusOk);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(model[c].gamma, kGamma, 1e-3) << c;

    // Before, the white border patches differ by the ramp (10 %); after, the
    // linearised value of each over its reference agrees within 1 %: what
    // is left is the chart's own spread of whites that a plane cannot follow.
    ASSERT_EQ(DCCompensate(rgb.get(), reference.get()), kStatusOk);
    const std::vector<int32_t> light = LightBorderPatches(reference.get());
    ASSERT_GE(light.size(), 10u);
    std::vector<double> ratios[3];
    for (int32_t i : light) {
        double xyz[10] = {}, v[10] = {};
        DataSetGetColor(reference.get(), i, xyz);
        DataSetGetColor(rgb.get(), i, v);
        for (int c = 0; c < 3; ++c) ratios[c].push_back(std::pow(v[c] / 255, kGamma) * 100 / xyz[c]);
    }
    for (int c = 0; c < 3; ++c) {
        const auto [low, high] = std::minmax_element(ratios[c].begin(), ratios[c].end());
        EXPECT_LT(*high / *low - 1, 0.01) << "channel " << c;
    }
}

TEST_F(DCCompensation, AnEvenBorderKeepsTheValues)
{
    // Every light border patch measured alike: the plane is flat.
    const std::vector<int32_t> light = LightBorderPatches(reference.get());
    double first[10] = {};
    DataSetGetColor(reference.get(), light.front(), first);
    for (int32_t i : light) DataSetSetColor(reference.get(), i, first);
    Set rgb = Capture(reference.get(), 0);
    const std::vector<double> before = Values(rgb.get());
    ASSERT_EQ(DCCompensate(rgb.get(), reference.get()), kStatusOk);
    const std::vector<double> after = Values(rgb.get());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-6) << i;
}

TEST_F(DCCompensation, DarkValuesAreRestoredLinearlyThroughZero)
{
    // An inner patch below the darkest grey: twice the value comes back as
    // twice the result, and zero stays zero.
    const int32_t inner = At(3, 5);
    auto compensated = [&](double v) {
        Set rgb = Capture(reference.get(), 0.10);
        const double values[10] = {v, v, v};
        DataSetSetColor(rgb.get(), inner, values);
        EXPECT_EQ(DCCompensate(rgb.get(), reference.get()), kStatusOk);
        double out[10] = {};
        DataSetGetColor(rgb.get(), inner, out);
        return std::vector<double>(out, out + 3);
    };
    DCChannelModel model[3];
    Set rgb = Capture(reference.get(), 0.10);
    ASSERT_EQ(DCCompensationFit(rgb.get(), reference.get(), model), kStatusOk);
    const double darkest = std::min({model[0].rgb[2], model[1].rgb[2], model[2].rgb[2]});
    const std::vector<double> once = compensated(darkest / 4), twice = compensated(darkest / 2);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(once[c], 0);
        EXPECT_NEAR(twice[c], 2 * once[c], 1e-9) << c;
    }
    EXPECT_EQ(compensated(0), std::vector<double>(3, 0.0));
}

TEST_F(DCCompensation, ValuesRaisedPastTheTopAreStoredAsTheTop)
{
    // Near-white inner patches at the dim and at the bright end of a
    // lighting ramp: the dim one is raised beyond 255, the bright one lowered.
    Set rgb = Capture(reference.get(), 0.10);
    const int32_t dim = At(3, 1), bright = At(3, kColumns - 2);
    const double nearWhite[10] = {254, 254, 254};
    DataSetSetColor(rgb.get(), dim, nearWhite);
    DataSetSetColor(rgb.get(), bright, nearWhite);
    ASSERT_EQ(DCCompensate(rgb.get(), reference.get()), kStatusOk);
    double v[10] = {};
    DataSetGetColor(rgb.get(), dim, v);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(v[c], 255) << c;
    DataSetGetColor(rgb.get(), bright, v);
    for (int c = 0; c < 3; ++c) EXPECT_LT(v[c], 254) << c;
    for (double value : Values(rgb.get())) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 255);
    }
}

TEST_F(DCCompensation, ModelsThatCannotBeFittedLeaveTheChartAsItWas)
{
    const int32_t greyRow = kRows / 2; // the greys lie in rows 4, 5 and 6
    // The grey of one edge column at a row, sorted by Y later.
    auto setXYZ = [](ColorDataSet* set, int32_t index, int channel, double value) {
        double v[10] = {};
        DataSetGetColor(set, index, v);
        v[channel] = value;
        DataSetSetColor(set, index, v);
    };
    auto get = [](const ColorDataSet* set, int32_t index, int channel) {
        double v[10] = {};
        DataSetGetColor(set, index, v);
        return v[channel];
    };
    // Rows 4, 5, 6 of both edge columns: which is hi, mid and lo by Y.
    auto greys = [&](int32_t column) {
        std::vector<int32_t> rows = {greyRow - 1, greyRow, greyRow + 1};
        std::sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
            return get(reference.get(), At(a, column), 1) > get(reference.get(), At(b, column), 1);
        });
        return rows; // hi, mid, lo
    };
    using Change = std::function<void(ColorDataSet* rgb, ColorDataSet* ref)>;
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"a single light border patch",
         [&](ColorDataSet*, ColorDataSet* ref) { setXYZ(ref, At(0, 4), 1, 500); }},
        {"light border patches along one row only",
         [&](ColorDataSet*, ColorDataSet* ref) {
             for (int32_t column = 1; column < kColumns - 1; ++column) setXYZ(ref, At(0, column), 1, 500);
         }},
        {"a reference of another row length",
         [&](ColorDataSet*, ColorDataSet* ref) { DataSetSetRowLength(ref, kRows); }},
        {"greys whose ratio no exponent from 1 to 4 meets",
         [&](ColorDataSet*, ColorDataSet* ref) {
             for (int32_t column : {0, kColumns - 1}) {
                 const std::vector<int32_t> g = greys(column);
                 for (int c = 0; c < 3; ++c) setXYZ(ref, At(g[1], column), c, get(ref, At(g[0], column), c) - 0.01);
             }
         }},
        {"X of the brightest grey equal to X of the darkest",
         [&](ColorDataSet*, ColorDataSet* ref) {
             for (int32_t column : {0, kColumns - 1}) {
                 const std::vector<int32_t> g = greys(column);
                 setXYZ(ref, At(g[2], column), 0, get(ref, At(g[0], column), 0));
             }
         }},
        {"Z of the brightest grey equal to Z of the darkest",
         [&](ColorDataSet*, ColorDataSet* ref) {
             for (int32_t column : {0, kColumns - 1}) {
                 const std::vector<int32_t> g = greys(column);
                 setXYZ(ref, At(g[2], column), 2, get(ref, At(g[0], column), 2));
             }
         }},
        {"a darkest grey of RGB 0",
         [&](ColorDataSet* rgb, ColorDataSet*) {
             for (int32_t column : {0, kColumns - 1}) {
                 for (int c = 0; c < 3; ++c) setXYZ(rgb, At(greys(column)[2], column), c, 0);
             }
         }},
        {"a slope of 0: the two brighter greys alike in X and red",
         [&](ColorDataSet* rgb, ColorDataSet* ref) {
             for (int32_t column : {0, kColumns - 1}) {
                 const std::vector<int32_t> g = greys(column);
                 setXYZ(ref, At(g[1], column), 0, get(ref, At(g[0], column), 0));
                 setXYZ(rgb, At(g[1], column), 0, get(rgb, At(g[0], column), 0));
             }
         }},
        {"a light border patch whose value is not a number",
         [&](ColorDataSet* rgb, ColorDataSet* ref) {
             setXYZ(rgb, LightBorderPatches(ref).back(), 1, std::nan(""));
         }},
        {"three equal greys",
         [&](ColorDataSet*, ColorDataSet* ref) {
             for (int32_t row : {greyRow - 1, greyRow + 1}) setXYZ(ref, At(row, 0), 1, get(ref, At(greyRow, 0), 1));
         }},
        // Patches that neither the greys nor the border planes read.
        {"an inner reference patch whose value is not a number",
         [&](ColorDataSet*, ColorDataSet* ref) { setXYZ(ref, At(3, 5), 1, std::nan("")); }},
        {"an inner reference patch beyond the point-set limit",
         [&](ColorDataSet*, ColorDataSet* ref) { setXYZ(ref, At(3, 5), 2, -1e250); }},
        {"an inner RGB patch that is infinite",
         [&](ColorDataSet* rgb, ColorDataSet*) { setXYZ(rgb, At(3, 5), 0, HUGE_VAL); }},
    };
    for (const auto& c : cases) {
        Set ref(DataSetClone(reference.get()));
        Set rgb = Capture(reference.get(), 0.10);
        c.change(rgb.get(), ref.get());
        const std::vector<double> before = Values(rgb.get());
        DCChannelModel model[3];
        model[0].gamma = -7;
        EXPECT_EQ(DCCompensationFit(rgb.get(), ref.get(), model), kStatusChartPatchCount) << c.what;
        EXPECT_EQ(model[0].gamma, -7) << c.what << ": the models as they were";
        EXPECT_EQ(DCCompensate(rgb.get(), ref.get()), kStatusChartPatchCount) << c.what;
        const std::vector<double> after = Values(rgb.get());
        for (size_t i = 0; i < before.size(); ++i) {
            // NaN is not equal to itself: compare the bits that were there.
            if (!std::isnan(before[i])) {
                EXPECT_EQ(after[i], before[i]) << c.what << " at " << i;
            }
        }
    }
}

TEST_F(DCCompensation, OnlyRGBSetsAreCompensated)
{
    Set lab(DataSetCreate(kColorLab, kColumns * kRows, kColumns));
    EXPECT_EQ(DCCompensate(lab.get(), reference.get()), kStatusIllegalColorType);
    EXPECT_EQ(DCCompensate(nullptr, reference.get()), kStatusIllegalArgument);
    Set rgb = Capture(reference.get(), 0.10);
    EXPECT_EQ(DCCompensate(rgb.get(), nullptr), kStatusChartPatchCount);
}

} // namespace
