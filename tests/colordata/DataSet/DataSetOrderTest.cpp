// Ordering and ranking patches: sorting by a channel with names, marks and
// sample numbers travelling with their values (both sort kernels), the
// channel bounds, the value range, and the eight cached extreme patches.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorConvert.h"

namespace {

// Patch i gets a random key in channel 1, name "p<i>", sample number 100 + i.
DataSetPtr ShuffledSet(int n, unsigned seed)
{
    // Channels 0 and 2 hold i and -i, which identifies a patch wherever sorting puts it. The mark
    // is left at its initial value i and serves as a second witness.
    DataSetPtr set = MakeSet(kColorLab, n);
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> key(0, 9);  // many equal keys
    for (int i = 0; i < n; ++i) {
        // Ten entries because the colour calls take arrays of that length. A Lab set stores the
        // first three.
        const double colour[10] = {double(i), double(key(engine)), -double(i)};
        DataSetSetColor(set.get(), i, colour);
        DataSetSetPatchName(set.get(), i, ("p" + std::to_string(i)).c_str());
        set->patches[i].sampleNumber = 100 + i;
    }
    return set;
}

// After sorting, channel 0 tells which patch originally stood there, and the remaining fields are
// checked against that number. A kernel that moved values without their records would fail here.
TEST(DataSetSortByChannel, RecordsTravelWithTheirValues)
{
    // The flag picks the sort kernel: nonzero for the quick one, 0 for the bubble sort.
    for (int quick : {1, 0}) {
        DataSetPtr set = ShuffledSet(60, 7);
        ASSERT_EQ(DataSetSortByChannel(set.get(), 1, quick), kStatusOk);
        EXPECT_EQ(set->sortChannel, 1);
        for (int i = 0; i < 60; ++i) {
            const double* patch = set->values + 3 * i;
            const int original = int(patch[0]);
            if (i > 0) {
                // Not strictly less, since 60 patches share at most ten different keys.
                EXPECT_LE(set->values[3 * (i - 1) + 1], patch[1]) << "quick " << quick;
            }
            EXPECT_EQ(patch[2], -original);
            EXPECT_EQ(set->patches[i].mark, original);
            EXPECT_EQ(set->patches[i].sampleNumber, 100 + original);
            EXPECT_EQ(PatchName(set.get(), i), "p" + std::to_string(original));
        }
    }
}

TEST(DataSetSortByChannel, BubbleSortKeepsEqualKeysInOrder)
{
    // Forty patches with at most ten keys leave at least 30 of the 39 neighbouring pairs equal, so
    // the comparison below is certain to run.
    DataSetPtr set = ShuffledSet(40, 3);
    ASSERT_EQ(DataSetSortByChannel(set.get(), 1, 0), kStatusOk);
    for (int i = 1; i < 40; ++i) {
        if (set->values[3 * (i - 1) + 1] == set->values[3 * i + 1]) {
            // Marks still hold the original positions, so rising marks among equal keys mean a
            // stable order. This is asked of the bubble sort alone; the quick kernel gets no such
            // check.
            EXPECT_LT(set->patches[i - 1].mark, set->patches[i].mark);
        }
    }
}

TEST(DataSetSortByChannel, RefusesChannelsTheSetDoesNotHave)
{
    // Gray has one channel, so 0 is the sole valid index. The unsorted values let a refused call
    // prove that it moved nothing.
    DataSetPtr gray = MakeSetOf(kColorGray, {{3}, {1}, {2}});
    EXPECT_EQ(DataSetSortByChannel(gray.get(), 1, 1), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetSortByChannel(gray.get(), -1, 1), kStatusColorIllegalArgument);
    // -1 means that no channel has been sorted by, and a refused call must not record one.
    EXPECT_EQ(gray->sortChannel, -1);
    EXPECT_EQ(gray->values[0], 3) << "nothing moved";
    DataSetPtr spectra = MakeSet(kColorSpkt, 3);
    // A spectrum has 36 bands, yet channel 10 is refused and 9 accepted: sorting is limited to the
    // first ten channels.
    EXPECT_EQ(DataSetSortByChannel(spectra.get(), 10, 1), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetSortByChannel(spectra.get(), 9, 1), kStatusOk);
    EXPECT_EQ(DataSetSortByChannel(nullptr, 0, 1), kStatusColorIllegalArgument);
    EXPECT_EQ(DataSetSortByChannel(gray.get(), 0, 1), kStatusOk);
    EXPECT_EQ(gray->values[0], 1);
}

TEST(DataSetGetMinMax, ScansAllPatchesAndWritesOutputsOnError)
{
    DataSetPtr set = MakeSetOf(kColorCMYK, {{10, 50, 0, 5}, {80, 20, 30, 5}, {40, 90, 10, 0}});
    double low[10], high[10];
    ASSERT_EQ(DataSetGetMinMax(set.get(), low, high), kStatusOk);
    // Each bound is taken per channel and may come from different patches: channel 0 spans 10
    // (patch 0) to 80 (patch 1), channel 1 spans 20 to 90. Entries beyond the four CMYK channels
    // are 0.
    const double wantLow[10] = {10, 20, 0, 0}, wantHigh[10] = {80, 90, 30, 5};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(low[c], wantLow[c]);
        EXPECT_EQ(high[c], wantHigh[c]);
    }
    // Either bound may be unwanted; here the low output is left out and the call still succeeds.
    EXPECT_EQ(DataSetGetMinMax(set.get(), nullptr, high), kStatusOk);

    // A value the call would not produce, so that the 0 read after the failure must have been
    // written by it.
    for (double& v : low) v = 99;
    DataSetPtr empty = MakeSet(kColorCMYK, 0);
    EXPECT_EQ(DataSetGetMinMax(empty.get(), low, high), kStatusColorIllegalArgument);
    EXPECT_EQ(low[0], 0) << "written even on error";
    EXPECT_EQ(DataSetGetMinMax(nullptr, low, high), kStatusColorIllegalArgument);
    DataSetPtr spectra = MakeSet(kColorSpkt, 2);
    // The outputs have ten entries, which cannot hold the bounds of 36 bands.
    EXPECT_EQ(DataSetGetMinMax(spectra.get(), low, high), kStatusMathDimMismatch);
}

TEST(DataSetFindExtremes, DeviceSetsRankByRgbDirection)
{
    // RGB: black, white, red, green, blue, cyan, magenta, yellow, grey, in a
    // scrambled order.
    DataSetPtr set = MakeSetOf(kColorRGB, {{128, 128, 128},
                                           {255, 255, 0},
                                           {0, 0, 0},
                                           {255, 0, 255},
                                           {0, 255, 0},
                                           {255, 255, 255},
                                           {0, 0, 255},
                                           {255, 0, 0},
                                           {0, 255, 255}});
    ASSERT_EQ(DataSetFindExtremes(set.get()), kStatusOk);
    // Indexes into the scrambled list, in slot order: black at 2, white at 5, then red 7, green 4,
    // blue 6, cyan 8, magenta 3 and yellow 1.
    const int16_t want[8] = {2, 5, 7, 4, 6, 8, 3, 1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(set->extremes[k], want[k]) << "slot " << k;
    double colour[10];
    ASSERT_EQ(DataSetGetExtremeColor(set.get(), kExtremeYellow, colour), kStatusOk);
    EXPECT_EQ(colour[0], 255);
    EXPECT_EQ(colour[2], 0);
}

TEST(DataSetFindExtremes, EqualScoresKeepTheFirstPatch)
{
    // Patches 0 and 2 tie for darkest, 1 and 3 for lightest. A comparison that also accepted equal
    // scores would return 2 and 3. No explicit search is made first: asking for an index fills the
    // cache when needed.
    DataSetPtr set = MakeSetOf(kColorRGB, {{10, 10, 10}, {200, 200, 200}, {10, 10, 10}, {200, 200, 200}});
    EXPECT_EQ(DataSetGetExtremeIndex(set.get(), kExtremeDarkest), 0);
    EXPECT_EQ(DataSetGetExtremeIndex(set.get(), kExtremeLightest), 1);
}

TEST(DataSetFindExtremes, MeasuredSetsRankDarkByLightnessAndChroma)
{
    // The darkest patch is the one with the largest 100 - L - C/2: a dark
    // but very colourful patch loses to a slightly lighter neutral one.
    DataSetPtr set = MakeSetOf(kColorLab, {{8, 60, 0}, {12, 0, 0}, {96, 0, 2}, {90, -5, 80}});
    // The scores are 100 - 8 - 30 = 62 for patch 0 and 100 - 12 - 0 = 88 for patch 1, so patch 1
    // wins although its lightness is higher. Patch 2 reaches 3, and patch 3 is below zero.
    EXPECT_EQ(DataSetGetExtremeIndex(set.get(), kExtremeDarkest), 1);
    EXPECT_EQ(DataSetGetExtremeIndex(set.get(), kExtremeLightest), 2);
}

TEST(DataSetFindExtremes, CacheFollowsChangesAndBounds)
{
    DataSetPtr set = MakeSetOf(kColorGray, {{10}, {90}});
    EXPECT_EQ(DataSetGetExtremeIndex(set.get(), kExtremeLightest), 0) << "grey 10 is 10 % ink: light";
    const double ink[10] = {0};
    // With no ink, patch 1 becomes lighter than patch 0, so an answer still taken from the old
    // cache would be wrong.
    DataSetSetColor(set.get(), 1, ink);
    EXPECT_EQ(set->extremes[kExtremeLightest], -1) << "changing a value clears the cache";
    EXPECT_EQ(DataSetGetExtremeIndex(set.get(), kExtremeLightest), 1);
    // The slots run from 0 to 7. An index outside them gives -1, just as a missing or empty set
    // does.
    EXPECT_EQ(DataSetGetExtremeIndex(set.get(), 8), -1);
    EXPECT_EQ(DataSetGetExtremeIndex(nullptr, 0), -1);

    double colour[10];
    DataSetPtr empty = MakeSet(kColorGray, 0);
    EXPECT_EQ(DataSetGetExtremeIndex(empty.get(), 0), -1);
    EXPECT_EQ(DataSetGetExtremeColor(empty.get(), 0, colour), kStatusColorIllegalArgument);
    DataSetPtr spectra = MakeSet(kColorSpkt, 1);
    // Spectra have too many channels to be ranked as colours. This is reported as a dimension
    // mismatch, distinct from the illegal argument an empty set gives.
    EXPECT_EQ(DataSetFindExtremes(spectra.get()), kStatusMathDimMismatch);
    EXPECT_EQ(DataSetGetExtremeColor(spectra.get(), 0, colour), kStatusMathDimMismatch);
}

TEST(DataSetSortByChannel, RecomputesTheExtremes)
{
    DataSetPtr set = MakeSetOf(kColorRGB, {{255, 255, 255}, {0, 0, 0}});
    // White comes first, so an ascending sort swaps the two patches. The cache is then read
    // directly, which shows that the sort itself refreshed it and did not merely clear it.
    ASSERT_EQ(DataSetSortByChannel(set.get(), 0, 1), kStatusOk);
    EXPECT_EQ(set->extremes[kExtremeDarkest], 0);
    EXPECT_EQ(set->extremes[kExtremeLightest], 1);
}

}  // namespace
