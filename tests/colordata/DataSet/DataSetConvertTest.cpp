// Converting data sets: in place and into a second set, with the standard
// converter, a custom one and the identity (relabelling); what a conversion
// keeps (records, attributes, sub-sets, extra columns) and what it resets
// (capacity, header colour); single colours converted in place or into a
// second record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

// A tag the converter has no conversion for, so asking for it as destination gives
// kStatusIllegalColorType.
constexpr ColorDataType kUnknownCode = ColorMakeTag('Z', 'Z', 'Z', 'Z');

// Fails by value, not by counting calls: a colour whose first channel is 3 is refused, and every
// other one goes on to ColorConvert. In the sets that number their patches 1, 2, 3, 4 in the first
// channel, this is the third patch, with one more left behind it.
StatusCode FailOnThirdColour(ColorDataType source, ColorValue value, ColorDataType destination, double* out)
{
    if (value.values[0] == 3) return kStatusDivisionByZero;
    return ColorConvert(source, value, destination, out);
}

TEST(DataSetConvertWith, ConvertsEveryPatchAndKeepsTheRest)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{50, 20, -30}, {95, 0, 0}, {10, 5, 5}});
    // Growing adds room for 4 more patches to the 3 in use, so the capacity of 3 expected after
    // the conversion shows that the spare room is dropped.
    ASSERT_EQ(DataSetGrow(set.get(), 4), kStatusOk);
    DataSetSetPatchName(set.get(), 1, "Paper");
    DataSetSetPatchMark(set.get(), 2, -1);
    DataSetSetAttribute(set.get(), "ORIGINATOR", "lab");
    set->emission = DataSetCreate(kColorSpkt, 1, 0);
    ASSERT_EQ(DataSetAddExtraColumn(set.get(), "Density"), kStatusOk);
    set->extraColumns[0].values = {0.1, 0.2, 0.3};
    // The header colour and the extremes get values other than their reset ones (0 and -1);
    // otherwise the checks below would pass even if the conversion left them alone.
    set->headerColor.values[0] = 5;
    set->extremes[0] = 1;

    // The first patch again, converted on its own as the reference for the set's first three
    // values.
    ColorValue lab{};
    lab.values[0] = 50;
    lab.values[1] = 20;
    lab.values[2] = -30;
    double xyz[10];
    ASSERT_EQ(ColorConvert(kColorLab, lab, kColorXYZ, xyz), kStatusOk);

    ASSERT_EQ(DataSetConvertWith(set.get(), kColorXYZ, nullptr), kStatusOk);
    EXPECT_EQ(set->colorSpace, kColorXYZ);
    EXPECT_EQ(set->channelCount, 3);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(set->values[c], xyz[c]);
    EXPECT_EQ(set->capacity, 3);
    EXPECT_EQ(set->headerColor.values[0], 0);
    EXPECT_EQ(set->extremes[0], -1);
    EXPECT_EQ(PatchName(set.get(), 1), "Paper");
    EXPECT_EQ(set->patches[2].mark, -1);
    EXPECT_STREQ(DataSetGetAttribute(set.get(), "ORIGINATOR", ""), "lab");
    EXPECT_NE(set->emission, nullptr);
    ASSERT_EQ(set->extraColumnCount, 1);
    EXPECT_EQ(set->extraColumns[0].values[2], 0.3);
}

TEST(DataSetConvertWith, ChangesChannelCount)
{
    DataSetPtr set = MakeSetOf(kColorCMYK, {{0, 0, 0, 0}, {10, 20, 30, 40}});
    ColorValue cmyk{};
    // Gives 10, 20, 30, 40, the same inks as the set's second patch.
    for (int c = 0; c < 4; ++c) cmyk.values[c] = 10.0 * (c + 1);
    double rgb[10];
    ASSERT_EQ(ColorConvert(kColorCMYK, cmyk, kColorRGB, rgb), kStatusOk);
    ASSERT_EQ(DataSetConvertWith(set.get(), kColorRGB, nullptr), kStatusOk);
    EXPECT_EQ(set->channelCount, 3);
    // The first patch carries no ink, so it comes out as white, and RGB runs to 255 here rather
    // than to 100.
    EXPECT_NEAR(set->values[0], 255, 1e-9);
    // The stride shrinks with the channel count: the second patch started at index 4 in CMYK and
    // starts at index 3 in RGB.
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(set->values[3 + c], rgb[c]);
}

TEST(DataSetConvertWith, FailureLeavesTheSetAsItWas)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // Kept to compare the pointer itself: a failed conversion must leave the set on its old array,
    // not on a new one with equal numbers.
    double* values = set->values;
    EXPECT_EQ(DataSetConvertWith(set.get(), kColorXYZ, FailOnThirdColour), kStatusDivisionByZero);
    EXPECT_EQ(set->colorSpace, kColorLab);
    EXPECT_EQ(set->values, values);
    // Index 6 is patch 2 times 3 channels, the first channel of the colour that was refused.
    EXPECT_EQ(set->values[6], 3);
    EXPECT_EQ(DataSetConvertWith(set.get(), kUnknownCode, nullptr), kStatusIllegalColorType);
    EXPECT_EQ(DataSetConvertWith(nullptr, kColorXYZ, nullptr), kStatusIllegalArgument);
}

TEST(DataSetConvertInto, StopsAtTheFirstErrorAndChecksItsArguments)
{
    DataSetPtr source = MakeSetOf(kColorLab, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // Unlike the conversion in place, this one writes straight into the destination, so an error
    // leaves it partly filled. The check for 0 at index 6 relies on the new set starting out with
    // zeros.
    DataSetPtr destination = MakeSet(kColorXYZ, 4);
    EXPECT_EQ(DataSetConvertInto(source.get(), destination.get(), FailOnThirdColour), kStatusDivisionByZero);
    EXPECT_GT(destination->values[3], 0) << "the patches before the error are converted";
    EXPECT_EQ(destination->values[6], 0) << "the failing one and those after it are not";
    DataSetPtr shorter = MakeSet(kColorXYZ, 3);
    EXPECT_EQ(DataSetConvertInto(source.get(), shorter.get(), nullptr), kStatusIllegalArgument);
    EXPECT_EQ(DataSetConvertInto(nullptr, shorter.get(), nullptr), kStatusIllegalArgument);
    // The patch counts agree this time, 4 and 4, so the refusal comes from the conversion of Lab
    // into a spectrum and has a different status from the one for a wrong count.
    DataSetPtr spectra = MakeSet(kColorSpkt, 4);
    EXPECT_EQ(DataSetConvertInto(source.get(), spectra.get(), nullptr), kStatusMathDimMismatch);
}

TEST(DataSetRetag, KeepsTheNumbers)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{50, 20, -30}, {95, 1, 2}});
    ASSERT_EQ(DataSetRetag(set.get(), kColorXYZ), kStatusOk);
    EXPECT_EQ(set->colorSpace, kColorXYZ);
    EXPECT_EQ(set->values[0], 50);
    EXPECT_EQ(set->values[2], -30);
    EXPECT_EQ(set->values[5], 2);

    // Into more channels the new ones are 0; into fewer the rest is dropped.
    ASSERT_EQ(DataSetRetag(set.get(), kColorCMYK), kStatusOk);
    // With four channels, index 3 is the new channel of patch 0 and patch 1 moves from index 3 to
    // index 4. In GRAY, below, each patch keeps one value, which puts the 95 at index 1.
    EXPECT_EQ(set->values[3], 0);
    EXPECT_EQ(set->values[4], 95);
    ASSERT_EQ(DataSetRetag(set.get(), kColorGray), kStatusOk);
    EXPECT_EQ(set->values[1], 95);
}

// Two reflectances: a perfect white and a reddish ramp.
DataSetPtr SpectralSet()
{
    // Each patch takes 36 values in a row, so band b of patch i lies at 36 * i + b. The ramp rises
    // evenly from 0.05 at band 0 to 0.85 at band 35.
    DataSetPtr set = MakeSet(kColorSpkt, 2);
    for (int b = 0; b < 36; ++b) {
        set->values[b] = 1.0;
        set->values[36 + b] = 0.05 + 0.8 * b / 35.0;
    }
    return set;
}

TEST(DataSetConvertWith, SpectraGoThroughXyz)
{
    DataSetPtr set = SpectralSet();
    DataSetSetPatchName(set.get(), 0, "White");
    DataSetSetAttribute(set.get(), "ILLUMINATION_NAME", "D50");
    set->emission = DataSetCreate(kColorSpkt, 1, 0);
    // The spectra are copied out first, because the conversion replaces the set's values and the
    // expected colours are computed from the spectra afterwards.
    std::array<Spectrum, 2> spectra;
    for (int i = 0; i < 2; ++i) std::copy_n(set->values + 36 * i, 36, spectra[size_t(i)].begin());

    ASSERT_EQ(DataSetConvertWith(set.get(), kColorLab, nullptr), kStatusOk);
    EXPECT_EQ(set->colorSpace, kColorLab);
    EXPECT_EQ(set->channelCount, 3);
    for (int i = 0; i < 2; ++i) {
        double lab[3];
        ASSERT_EQ(SpectrumToColor(&spectra[size_t(i)], nullptr, nullptr, kColorLab, lab), kStatusOk);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(set->values[3 * i + c], lab[c], 1e-9) << i;
    }
    EXPECT_NEAR(set->values[0], 100, 1e-9) << "a perfect white is L 100 under D50";
    // Index 4 is the a value of the second patch: 3 * 1 + 1.
    EXPECT_GT(set->values[4], 5) << "the ramp is reddish";
    EXPECT_EQ(PatchName(set.get(), 0), "White");
    EXPECT_STREQ(DataSetGetAttribute(set.get(), "ILLUMINATION_NAME", ""), "D50");
    EXPECT_NE(set->emission, nullptr);
}

TEST(DataSetRetag, SpectraBecomeTheirXyzValues)
{
    DataSetPtr set = SpectralSet();
    Spectrum ramp;
    std::copy_n(set->values + 36, 36, ramp.begin());
    double xyz[3];
    ASSERT_EQ(SpectrumToXYZ(&ramp, nullptr, nullptr, xyz), kStatusOk);
    ASSERT_EQ(DataSetRetag(set.get(), kColorLab), kStatusOk);
    EXPECT_EQ(set->colorSpace, kColorLab);
    // The numbers are XYZ although the label now says Lab: index 1 holds the Y of the perfect
    // white, which is 100, where a real conversion to Lab would give an a near 0.
    EXPECT_NEAR(set->values[1], 100, 1e-9);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(set->values[3 + c], xyz[c]);
}

TEST(DataSetRetag, SameSpaceChangesNothing)
{
    DataSetPtr spectra = MakeSet(kColorSpkt, 2);
    spectra->values[40] = 0.7;
    ASSERT_EQ(DataSetGrow(spectra.get(), 3), kStatusOk);
    EXPECT_EQ(DataSetRetag(spectra.get(), kColorSpkt), kStatusOk);
    // Still 2 + 3: retagging to the space the set already has returns without rebuilding it,
    // whereas a conversion would cut the capacity down to the patch count.
    EXPECT_EQ(spectra->capacity, 5);
    EXPECT_EQ(spectra->values[40], 0.7);
}

TEST(ColorValueConvert, ChangesTheCodeOnlyOnSuccess)
{
    ColorValue colour{};
    colour.type = kColorLab;
    colour.values[0] = 50;
    ASSERT_EQ(ColorValueConvert(&colour, kColorLCh), kStatusOk);
    EXPECT_EQ(colour.type, kColorLCh);
    // LCh keeps the lightness of Lab, so the first value stays 50.
    EXPECT_NEAR(colour.values[0], 50, 1e-9);

    ColorValue kept = colour;
    EXPECT_EQ(ColorValueConvert(&kept, kUnknownCode), kStatusIllegalColorType);
    EXPECT_EQ(kept.type, kColorLCh);
    EXPECT_EQ(kept.values[0], colour.values[0]);

    ColorValue out{};
    ASSERT_EQ(ColorValueConvertTo(&colour, kColorLab, &out), kStatusOk);
    EXPECT_EQ(out.type, kColorLab);
    EXPECT_NEAR(out.values[0], 50, 1e-9);
    // The two forms differ on failure: in place the colour keeps its old code, while the second
    // record already carries the target code, so callers must go by the status and not by the
    // type.
    EXPECT_EQ(ColorValueConvertTo(&colour, kUnknownCode, &out), kStatusIllegalColorType);
    EXPECT_EQ(out.type, kUnknownCode) << "the target code whatever the status";
}

TEST(ColorCopyConverter, CopiesTenValues)
{
    ColorValue colour{};
    // The half added to each value keeps them all away from 0, so a slot that was not copied would
    // show up against the zeroed output.
    for (int c = 0; c < 10; ++c) colour.values[c] = c + 0.5;
    double out[10] = {};
    EXPECT_EQ(ColorCopyConverter(kColorLab, colour, kColorXYZ, out), kStatusOk);
    for (int c = 0; c < 10; ++c) EXPECT_EQ(out[c], c + 0.5);
}

}  // namespace
