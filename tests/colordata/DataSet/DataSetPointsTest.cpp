// The check of point sets that geometry and fits are built from: one value
// anywhere in any channel that is not finite or beyond the limit refuses the
// set; the limit itself is still usable.
#include <gtest/gtest.h>

#include <cmath>

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/DataSetTestSupport.h"
#include "foundation/System/StatusDetail.h"

TEST(DataSetCheckPoints, OneValueThatIsNotFiniteOrTooLargeRefusesTheSet)
{
    struct Case {
        ColorDataType space;
        int channel;  // the last channel of the space: every channel counts
    };
    std::vector<double> refused = kUnusablePointValues;
    refused.push_back(std::nextafter(kPointSetLimit, INFINITY));
    refused.push_back(-std::nextafter(kPointSetLimit, INFINITY));
    for (const Case c : {Case{kColorLab, 2}, Case{kColorCMYK, 3}, Case{kColorSpkt, 35}}) {
        DataSetPtr good = MakeSet(c.space, 4);
        ASSERT_EQ(good->channelCount, c.channel + 1);
        EXPECT_EQ(DataSetCheckPoints(good.get()), kStatusOk);
        for (double value : refused) {
            SCOPED_TRACE(testing::Message() << c.channel << " " << value);
            DataSetPtr bad = WithValue(good.get(), 3, c.channel, value);
            EXPECT_EQ(DataSetCheckPoints(bad.get()), kStatusIllegalArgument);
            EXPECT_EQ(DataSetCheckPointPair(good.get(), bad.get()), kStatusIllegalArgument);
            EXPECT_EQ(DataSetCheckPointPair(bad.get(), good.get()), kStatusIllegalArgument);
            EXPECT_FALSE(PointValuesUsable(&value, 1));
        }
        for (double value : {kPointSetLimit, -kPointSetLimit, 1e-320}) {
            DataSetPtr large = WithValue(good.get(), 0, c.channel, value);
            EXPECT_EQ(DataSetCheckPoints(large.get()), kStatusOk) << value;
        }
    }
    // Patches beyond the count are not the set's; a missing or empty set has
    // nothing to refuse (its users answer for it themselves).
    DataSetPtr lab = MakeSet(kColorLab, 2);
    ASSERT_EQ(DataSetGrow(lab.get(), 1), kStatusOk);
    lab->values[6] = NAN;
    EXPECT_EQ(DataSetCheckPoints(lab.get()), kStatusOk);
    EXPECT_EQ(DataSetCheckPoints(nullptr), kStatusOk);
    EXPECT_EQ(DataSetCheckPoints(MakeSet(kColorLab, 0).get()), kStatusOk);
    EXPECT_EQ(DataSetCheckPointPair(nullptr, lab.get()), kStatusOk);
}

// A set of colours holds plausible colours only when every patch of a
// colorimetric code is one, in its reference sub-set too; device values and
// codes that do not read back as CIELAB need finite values alone.
TEST(DataSetHoldsPlausibleColours, EveryColourOfAColorimetricCode)
{
    EXPECT_TRUE(DataSetHoldsPlausibleColours(nullptr));
    EXPECT_TRUE(DataSetHoldsPlausibleColours(MakeSet(kColorLab, 0).get()));
    const struct {
        ColorDataType space;
        std::vector<double> colour;
        bool plausible;
    } cases[] = {
        {kColorLab, {50, 20, -30}, true},     {kColorLab, {1e300, 1e300, 1e300}, false},
        {kColorLab, {250, 0, 0}, false},      {kColorLab, {50, 0, NAN}, false},
        {kColorXYZ, {96.42, 100, 82.49}, true}, {kColorXYZ, {1e300, 1e300, 1e300}, false},
        {kColorLCh, {50, 900, 10}, false},    {kColorCMYK, {1e300, 0, 0, 0}, true},
        {kColorCMYK, {0, INFINITY, 0, 0}, false}, {kColorLabm, {500, 900, 10}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.space << std::dec << " " << c.colour[0]);
        DataSetPtr set = MakeSetOf(c.space, {c.colour, c.colour});
        EXPECT_EQ(DataSetHoldsPlausibleColours(set.get()), c.plausible);
        // The same colour in the reference sub-set of a plausible set.
        DataSetPtr outer = MakeSetOf(kColorLab, {{50, 0, 0}});
        outer->reference = DataSetClone(set.get());
        EXPECT_EQ(DataSetHoldsPlausibleColours(outer.get()), c.plausible);
    }
}

// A set that says it holds a light's colours (ILLUMINATION_NAME "Emission",
// or a MEASUREMENT_SOURCE naming it, as CIE Colors writes) holds them at any
// luminance; the same numbers measured against a white are none. The check
// names the first patch that is no colour on the set's scale.
TEST(DataSetHoldsPlausibleColours, OnTheScaleTheSetSays)
{
    const struct {
        const char* key;
        const char* value;
        bool plausible;
    } cases[] = {
        {nullptr, nullptr, false},
        {"ILLUMINATION_NAME", "Emission", true},
        {"ILLUMINATION_NAME", "emission", true},
        {"MEASUREMENT_SOURCE", "Illumination=Emission\tObserverAngle=2", true},
        {"MEASUREMENT_SOURCE", "Illumination=D50\tObserverAngle=2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "nothing said");
        DataSetPtr set = MakeSetOf(kColorXYZ, {{50, 50, 50}, {3649.44, 3649.16, 3650.37}});
        if (c.key != nullptr) ASSERT_EQ(DataSetSetAttribute(set.get(), c.key, c.value), kStatusOk);
        EXPECT_EQ(DataSetColorScale(set.get()), c.plausible ? ColorScale::kAbsolute : ColorScale::kRelative);
        EXPECT_EQ(DataSetHoldsPlausibleColours(set.get()), c.plausible);
        StatusForgetDetail();
        EXPECT_EQ(DataSetCheckColours(set.get(), kStatusFileFormat), c.plausible ? kStatusOk : kStatusFileFormat);
        if (!c.plausible)
            EXPECT_EQ(StatusDetailOf(kStatusFileFormat).rfind("Patch 2 (", 0), 0u) << StatusDetailOf(kStatusFileFormat);
    }
    // A light below nothing is no light's colour either.
    DataSetPtr below = MakeSetOf(kColorXYZ, {{-50, -50, -50}});
    ASSERT_EQ(DataSetSetAttribute(below.get(), "ILLUMINATION_NAME", "Emission"), kStatusOk);
    EXPECT_FALSE(DataSetHoldsPlausibleColours(below.get()));
    // Only the patches from the first one asked for are looked at.
    DataSetPtr mixed = MakeSetOf(kColorLab, {{1e30, 0, 0}, {50, 0, 0}});
    EXPECT_EQ(DataSetCheckColours(mixed.get(), kStatusMathOutOfRange, 1), kStatusOk);
    EXPECT_EQ(DataSetCheckColours(mixed.get(), kStatusMathOutOfRange), kStatusMathOutOfRange);
}
