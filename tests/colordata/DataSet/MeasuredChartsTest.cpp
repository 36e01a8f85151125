/*
 * Checks three groups of data-set functions: finding and filling media wedge patches by name,
 * predicting a multi-colour set's colours from its inks, and converting colours for display. The
 * wedge tests start from a set whose names are shuffled, so a lookup that returned the name index
 * itself would fail. Writes made through a name index are read back by plain patch index, which
 * checks the lookup independently. The prediction test compares the whole-set result with mixes
 * computed one patch at a time, and the display tests compare pale with true conversions.
 */
#include "colordata/DataSet/MeasuredCharts.h"

#include "colordata/Colorants/ColorantMix.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "tests/colordata/DataSetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A media wedge holding the 46 names in a shuffled order (every name at
// patch (i * 7) % 46), with one more name-less patch at the end.
DataSetPtr MakeWedge(ColorDataType space = kColorLab)
{
    // The 47th patch makes the set larger than the wedge, so the tests also show that an extra
    // patch does not stop recognition or lookup.
    DataSetPtr set = MakeSet(space, kMediaWedgePatches + 1, 1);
    // 7 and 46 share no factor, so the products modulo 46 hit each patch exactly once and no name
    // overwrites another. Name 3, for example, lands on patch 21.
    for (int32_t i = 0; i < kMediaWedgePatches; ++i)
        DataSetSetPatchName(set.get(), (i * 7) % kMediaWedgePatches, MediaWedgeName(i));
    DataSetSetPatchName(set.get(), kMediaWedgePatches, "X1");
    DataSetSetAttribute(set.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
    return set;
}

} // namespace

TEST(MediaWedge, NamesInWedgeOrder)
{
    const struct {
        int32_t index;
        const char* name;
    } cases[] = {{0, "A1"}, {16, "A17"}, {17, "K10"}, {22, "K100"}, {23, "B1"}, {39, "B17"}, {40, "G10"}, {45, "G100"}};
    // The indices sit on the edges of four runs: 0-16 for A, 17-22 for K, 23-39 for B and 40-45
    // for G, 46 names in all.
    for (const auto& c : cases) EXPECT_STREQ(MediaWedgeName(c.index), c.name) << c.index;
    EXPECT_EQ(MediaWedgeName(-1), nullptr);
    EXPECT_EQ(MediaWedgeName(46), nullptr);
}

TEST(MediaWedge, RecognisedOnlyByTheExactFormat)
{
    DataSetPtr set = MakeWedge();
    EXPECT_TRUE(DataSetIsMediaWedge(set.get()));
    for (const char* other : {"fogra_media_wedge", "FOGRA_MEDIA_WEDGE ", "IT8.7/4"}) {
        DataSetSetAttribute(set.get(), "FORMAT", other);
        EXPECT_FALSE(DataSetIsMediaWedge(set.get())) << other;
        // The patch names are still in place here, so the -1 comes from the format alone.
        EXPECT_EQ(MediaWedgeFindPatch(set.get(), 0), -1) << other;
    }
    EXPECT_FALSE(DataSetIsMediaWedge(nullptr));
}

TEST(MediaWedge, FindsPatchesByNameWhereverTheyLie)
{
    DataSetPtr set = MakeWedge();
    for (int32_t i = 0; i < kMediaWedgePatches; ++i) EXPECT_EQ(MediaWedgeFindPatch(set.get(), i), (i * 7) % 46);
    // Patch 46 does exist, named X1, but the argument counts wedge names, which end at 45.
    EXPECT_EQ(MediaWedgeFindPatch(set.get(), 46), -1);
    EXPECT_EQ(MediaWedgeFindPatch(set.get(), -1), -1);
    // Case counts.
    DataSetSetPatchName(set.get(), 0, "a1");
    EXPECT_EQ(MediaWedgeFindPatch(set.get(), 0), -1);
}

TEST(MediaWedge, StoresIntoTheNamedPatchOrRefuses)
{
    DataSetPtr set = MakeWedge();
    const double lab[kColorValueChannels] = {55, 1, 2};
    ASSERT_EQ(MediaWedgeSetColor(set.get(), 3, lab), kStatusOk);
    double back[kColorValueChannels] = {};
    // Name index 3 is A4, which MakeWedge put at patch 3 * 7 = 21.
    DataSetGetColor(set.get(), 21, back);
    EXPECT_EQ(back[0], 55);
    EXPECT_EQ(back[2], 2);

    // A wedge that lacks the patch of a name refuses it.
    DataSetSetPatchName(set.get(), 21, "Z9");
    EXPECT_EQ(MediaWedgeSetColor(set.get(), 3, lab), kStatusColorIllegalArgument);
    EXPECT_EQ(MediaWedgeSetValues(set.get(), 3, lab), kStatusColorIllegalArgument);
    // A null set is accepted as nothing to do, unlike a missing patch, which is an error.
    EXPECT_EQ(MediaWedgeSetColor(nullptr, 3, lab), kStatusOk);

    // Spectra: the colour form refuses 36 channels, the value form stores them.
    DataSetPtr spectra = MakeWedge(kColorSpkt);
    double bands[kSpectrumBands];
    for (int b = 0; b < kSpectrumBands; ++b) bands[b] = b / 100.0;
    EXPECT_EQ(MediaWedgeSetColor(spectra.get(), 45, bands), kStatusMathDimMismatch);
    ASSERT_EQ(MediaWedgeSetValues(spectra.get(), 45, bands), kStatusOk);
    double stored[kSpectrumBands] = {};
    DataSetGetValues(spectra.get(), (45 * 7) % 46, stored);
    // Exact comparison holds because 35 / 100.0 rounds to the same double as the literal 0.35.
    EXPECT_EQ(stored[35], 0.35);
}

TEST(MultiColorSets, ByOptionsAndSpace)
{
    const struct {
        ColorDataType space;
        bool options;
        bool multi;
    } cases[] = {{kColorCMYK, true, true}, {kColor6CLR, true, true}, {kColorCMYK, false, false},
                 {kColorRGB, true, false}, {kColorLab, true, false}, {kColorSpkt, true, false}};
    // Both conditions are needed: CMYK without the attribute fails, and so do RGB, Lab and spectra
    // with it.
    for (const auto& c : cases) {
        DataSetPtr set = MakeSet(c.space, 2);
        if (c.options) DataSetSetAttribute(set.get(), "KELMCOPTIONS", "");
        EXPECT_EQ(DataSetIsMultiColorSet(set.get()), c.multi) << c.space;
    }
    EXPECT_FALSE(DataSetIsMultiColorSet(nullptr));
}

TEST(MultiColorSets, PredictionMatchesThePatchByPatchMixAndKeepsTheCaller)
{
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{0, 0, 0, 0}, {100, 0, 0, 0}, {50, 50, 0, 0}, {0, 0, 0, 100}});
    DataSetSetRowLength(cmyk.get(), 2);
    EXPECT_EQ(DataSetPredictToSpace(cmyk.get(), kColorLab), nullptr);  // no colorants
    DataSetSetAttribute(cmyk.get(), "KELMCOPTIONS", "");
    DataSetPtr predicted(DataSetPredictToSpace(cmyk.get(), kColorLab));
    ASSERT_NE(predicted, nullptr);
    EXPECT_EQ(predicted->colorSpace, kColorLab);
    EXPECT_EQ(predicted->patchCount, 4);
    EXPECT_EQ(predicted->rowLength, 2);
    // The returned set is owned by the caller, hence the DataSetPtr; its inks feed each
    // single-patch mix below.
    DataSetPtr inks(DataSetGetInkLabs(cmyk.get()));
    for (int32_t i = 0; i < 4; ++i) {
        ColorValue patch{}, want{};
        DataSetGetColorValue(cmyk.get(), i, &patch);
        ASSERT_EQ(PredictColorantMix(kColorCMYK, patch, kColorLab, &want, inks.get()), kStatusOk);
        double got[kColorValueChannels];
        DataSetGetColor(predicted.get(), i, got);
        for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(got[c], want.values[c]) << i;
    }
    EXPECT_EQ(cmyk->colorSpace, kColorCMYK);  // the caller's set is untouched
    EXPECT_EQ(DataSetPredictToSpace(nullptr, kColorLab), nullptr);
}

TEST(DisplayConversions, PaleForDeviceColoursTrueForColorimetric)
{
    ColorValue black{};
    black.type = kColorRGB;
    double lab[kColorValueChannels] = {};
    // RGB 0 becomes RGB 150: a light grey, never black.
    ASSERT_EQ(ConvertPale(kColorRGB, black, kColorRGB, lab), kStatusOk);
    EXPECT_NEAR(lab[0], 150, 1e-9);
    ColorValue white{{255, 255, 255}, kColorRGB};
    ConvertPale(kColorRGB, white, kColorRGB, lab);
    // White drops to 201 while black rises to 150, so the 0-255 range is squeezed; both points fit
    // 150 + v / 5.
    EXPECT_NEAR(lab[2], 201, 1e-9);

    // A CMYK solid cyan is shown pale through ConvertForDisplay...
    ColorValue cyan{{100, 0, 0, 0}, kColorCMYK};
    double shown[kColorValueChannels] = {}, pale[kColorValueChannels] = {};
    ConvertForDisplay(kColorCMYK, cyan, kColorLab, shown);
    ConvertPale(kColorCMYK, cyan, kColorLab, pale);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(shown[c], pale[c]);
    EXPECT_GT(shown[0], 55);
    // ...a Lab colour keeps its true value.
    ColorValue dark{{20, 10, -5}, kColorLab};
    // Source and target are both Lab, so only paling could move these numbers.
    ConvertForDisplay(kColorLab, dark, kColorLab, shown);
    EXPECT_NEAR(shown[0], 20, 1e-9);
    EXPECT_NEAR(shown[1], 10, 1e-9);
}
