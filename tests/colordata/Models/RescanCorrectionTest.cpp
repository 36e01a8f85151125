// The rescan correction on a small chart whose numbers can be checked by
// hand: paper, black alone, cyan alone and cyan with black.
#include "colordata/Models/RescanCorrection.h"

#include "colordata/DataSetTestSupport.h"

#include <gtest/gtest.h>

namespace {

DataSetPtr Reference()
{
    return MakeSetOf(kColorCMYK, {{0, 0, 0, 0}, {0, 0, 0, 50}, {50, 0, 0, 0}, {50, 0, 0, 50}});
}

} // namespace

TEST(ApplyRescanCorrection, PatchesWithBlackTakeTheBlackFreeColourScaledByTheBlackAlone)
{
    DataSetPtr reference = Reference();
    DataSetPtr scanned = MakeSetOf(kColorXYZ, {{90, 90, 90}, {45, 45, 45}, {40, 70, 90}, {25, 40, 50}});
    ASSERT_EQ(ApplyRescanCorrection(reference.get(), scanned.get()), kStatusOk);
    // P0 = paper, P1 = the colour without black, P2 = black alone:
    // black alone 90 x 90 / 45, cyan with black 90 x (40, 70, 90) / 45. The
    // black-alone patch comes first and is corrected first; cyan with black
    // is still predicted through its measured value.
    const std::vector<std::vector<double>> expected = {{90, 90, 90}, {180, 180, 180}, {40, 70, 90}, {80, 140, 180}};
    for (int32_t i = 0; i < 4; ++i) {
        double got[kColorValueChannels] = {};
        ASSERT_EQ(DataSetGetColor(scanned.get(), i, got), kStatusOk);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[size_t(i)][size_t(c)], 1e-6) << i << " " << c;
    }
}

TEST(ApplyRescanCorrection, NoBlackLeavesTheScanAndAZeroDivisorGivesTheLargeValue)
{
    DataSetPtr noBlack = MakeSetOf(kColorCMYK, {{0, 0, 0, 0}, {50, 0, 0, 0}, {0, 50, 0, 0}});
    DataSetPtr scan = MakeSetOf(kColorXYZ, {{90, 90, 90}, {40, 70, 90}, {70, 40, 80}});
    DataSetPtr copy(DataSetClone(scan.get()));
    ASSERT_EQ(ApplyRescanCorrection(noBlack.get(), scan.get()), kStatusOk);
    for (int32_t i = 0; i < 3; ++i) {
        double a[kColorValueChannels] = {}, b[kColorValueChannels] = {};
        DataSetGetColor(scan.get(), i, a);
        DataSetGetColor(copy.get(), i, b);
        for (int c = 0; c < kColorValueChannels; ++c) EXPECT_EQ(a[c], b[c]) << i;
    }

    // Black alone measured as 0 in its first channel.
    DataSetPtr reference = Reference();
    DataSetPtr dark = MakeSetOf(kColorXYZ, {{90, 90, 90}, {0, 45, 45}, {40, 70, 90}, {25, 40, 50}});
    ASSERT_EQ(ApplyRescanCorrection(reference.get(), dark.get()), kStatusOk);
    double got[kColorValueChannels] = {};
    DataSetGetColor(dark.get(), 3, got);
    EXPECT_FLOAT_EQ(static_cast<float>(got[0]), 3.4e38f);
    EXPECT_NEAR(got[1], 90 * 70 / 45.0, 1e-6);

    EXPECT_EQ(ApplyRescanCorrection(nullptr, dark.get()), kStatusIllegalArgument);
    DataSetPtr empty = MakeSet(kColorCMYK, 0);
    EXPECT_NE(ApplyRescanCorrection(empty.get(), dark.get()), kStatusOk);
}
