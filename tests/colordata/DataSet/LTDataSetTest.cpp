// LT colours over data sets: patches in and out (spectra only with spectral
// sets), a transform applied patch by patch with the destination retagged,
// every channel of an output of another channel count kept, and a published characterisation file converted the same way as the data
// set's own conversion does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/DataSet/LTDataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/LT/LTConvertColor.h"
#include "colorimetry/Spaces/ColorTags.h"

TEST(LTDataSet, PatchesInAndOut)
{
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 10, -10}, {80, 0, 5}});
    LTColor colour;
    ASSERT_EQ(LTColorFromPatch(lab.get(), 1, colour), 0);
    EXPECT_EQ(colour.GetColorSpace(), kColorLab);
    EXPECT_EQ(colour.GetData()[0], 80.0);
    EXPECT_EQ(LTColorFromPatch(lab.get(), 2, colour), kStatusColorIllegalArgument);

    colour.SetColorVarArgs(kColorLab, {1, 2, 3});
    ASSERT_EQ(LTColorToPatch(lab.get(), 0, colour), 0);
    EXPECT_EQ(lab->values[2], 3.0);

    // Spectra: all 36 values, and only into a spectral set.
    DataSetPtr spectra = MakeSet(kColorSpkt, 1);
    LTColor spectrum;
    spectrum.SetColorSpace(kColorSpkt);
    for (uint32_t i = 0; i < 36; ++i) spectrum.GetData()[i] = 0.01 * i;
    ASSERT_EQ(LTColorToPatch(spectra.get(), 0, spectrum), 0);
    LTColor back;
    ASSERT_EQ(LTColorFromPatch(spectra.get(), 0, back), 0);
    EXPECT_EQ(back.GetColorSpace(), kColorSpkt);
    EXPECT_EQ(back.GetData()[35], spectrum.GetData()[35]);
    EXPECT_EQ(LTColorToPatch(lab.get(), 0, spectrum), kStatusIllegalColorType);

    // More than ten values do not fit a patch colour.
    LTColor wide;
    wide.SetList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_EQ(LTColorToPatch(lab.get(), 0, wide), kStatusMathDimMismatch);
}

TEST(LTDataSet, ApplyRetagsOnlyToANamedCode)
{
    DataSetPtr source = MakeSetOf(kColorLab, {{50, 10, -10}, {80, 0, 5}, {20, -30, 40}});
    LTDefaultColorTrafo toXYZ;
    toXYZ.SetDstSpace(kColorXYZ);
    DataSetPtr destination(DataSetClone(source.get()));
    ASSERT_EQ(LTApplyToDataSet(&toXYZ, source.get(), destination.get()), 0);
    EXPECT_EQ(destination->colorSpace, kColorXYZ);
    DataSetPtr expected(DataSetClone(source.get()));
    ASSERT_EQ(DataSetConvertWith(expected.get(), kColorXYZ, nullptr), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(destination->values[i], expected->values[i]);

    // The black and white point mapping names no code: the set keeps its own.
    LTCIEBlackWhiteTrafo mapping;
    DataSetPtr mapped(DataSetClone(source.get()));
    ASSERT_EQ(LTApplyToDataSet(&mapping, source.get(), mapped.get()), 0);
    EXPECT_EQ(mapped->colorSpace, kColorLab);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(mapped->values[i], source->values[i], 1e-9);

    // The first failure ends the loop: formulas without text fail at patch 0.
    LTUPNColorTrafo formulas;
    formulas.SetSrcSpace(kColorLab);
    formulas.SetDstSpace(kColorLab);
    DataSetPtr untouched(DataSetClone(source.get()));
    untouched->values[0] = -1.0;
    EXPECT_EQ(LTApplyToDataSet(&formulas, source.get(), untouched.get()), kStatusIllegalArgument);
    EXPECT_EQ(untouched->values[0], -1.0);
    EXPECT_EQ(LTApplyToDataSet(nullptr, source.get(), untouched.get()), kStatusIllegalArgument);
}

namespace {

// Formulas whose output i is the first source channel plus i + 1, so that
// every output channel carries a value of its own.
void LTDataSetStepFormulas(LTUPNColorTrafo& trafo, ColorDataType from, ColorDataType to)
{
    trafo.SetSrcSpace(from);
    trafo.SetDstSpace(to);
    for (uint32_t i = 0; i < trafo.GetDstDim(); ++i)
        trafo.GetUPNTrafo()->SetFormula(i, ("x0 " + std::to_string(i + 1) + " +").c_str());
}

} // namespace

// A transform whose output has more or fewer channels than its input fills
// every channel of the output, into a copy of the source or in place, and
// the patches keep their names and sample numbers.
TEST(LTDataSet, ApplyKeepsEveryChannelOfTheOutput)
{
    const struct {
        ColorDataType from, to;
    } cases[] = {
        {kColorRGB, kColorCMYK}, {kColorCMYK, kColorRGB}, {kColorGray, kColorRGB},
        {kColorRGB, kColorGray}, {kColorLab, kColor6CLR}, {kColorGray, kColorACLR},
    };
    for (const auto& c : cases) {
        for (const bool inPlace : {false, true}) {
            char from[5], to[5];
            SCOPED_TRACE(std::string(LTTagToText(c.from, from)) + " to " + LTTagToText(c.to, to) +
                         (inPlace ? " in place" : ""));
            DataSetPtr source = MakeSetOf(c.from, {{10, 20, 30, 40}, {50, 60, 70, 80}, {0, 0, 0, 0}});
            ASSERT_EQ(DataSetSetPatchName(source.get(), 1, "second"), kStatusOk);
            source->patches[1].sampleNumber = 42;
            LTUPNColorTrafo trafo;
            LTDataSetStepFormulas(trafo, c.from, c.to);
            DataSetPtr copy(DataSetClone(source.get()));
            ColorDataSet* destination = inPlace ? copy.get() : DataSetClone(source.get());
            DataSetPtr owned(inPlace ? nullptr : destination);
            ASSERT_EQ(LTApplyToDataSet(&trafo, copy.get(), destination), 0);
            ASSERT_EQ(destination->colorSpace, c.to);
            ASSERT_EQ(destination->channelCount, ColorGetChannelCount(c.to));
            ASSERT_EQ(destination->patchCount, 3);
            for (int32_t patch = 0; patch < 3; ++patch) {
                double values[kColorValueChannels] = {};
                ASSERT_EQ(DataSetGetColor(destination, patch, values), kStatusOk);
                for (int k = 0; k < destination->channelCount; ++k)
                    EXPECT_EQ(values[k], source->values[size_t(patch) * size_t(source->channelCount)] + k + 1)
                        << "patch " << patch << " channel " << k;
            }
            EXPECT_STREQ(destination->patches[1].name, "second");
            EXPECT_EQ(destination->patches[1].sampleNumber, 42);
        }
    }

    // Spectra from colours and back, the set keeping its names.
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 10, -10}, {80, 0, 5}});
    ASSERT_EQ(DataSetSetPatchName(lab.get(), 0, "first"), kStatusOk);
    LTDefaultColorTrafo toSpectra;
    toSpectra.SetDstSpace(kColorSpkt);
    DataSetPtr spectra(DataSetClone(lab.get()));
    ASSERT_EQ(LTApplyToDataSet(&toSpectra, lab.get(), spectra.get()), 0);
    ASSERT_EQ(spectra->colorSpace, kColorSpkt);
    EXPECT_STREQ(spectra->patches[0].name, "first");
    LTDefaultColorTrafo toLab;
    toLab.SetDstSpace(kColorLab);
    ASSERT_EQ(LTApplyToDataSet(&toLab, spectra.get(), spectra.get()), 0);
    ASSERT_EQ(spectra->colorSpace, kColorLab);
    EXPECT_NEAR(spectra->values[0], 50, 1.0);

    // A failure at the last patch (no square root of a negative value)
    // leaves the destination as it was, in its own space.
    DataSetPtr rgb = MakeSetOf(kColorRGB, {{10, 20, 30}, {40, 50, 60}, {-1, 0, 0}});
    LTUPNColorTrafo failing;
    failing.SetSrcSpace(kColorRGB);
    failing.SetDstSpace(kColorCMYK);
    for (uint32_t i = 0; i < 4; ++i) failing.GetUPNTrafo()->SetFormula(i, "x0 sqrt");
    DataSetPtr untouched(DataSetClone(rgb.get()));
    EXPECT_NE(LTApplyToDataSet(&failing, rgb.get(), untouched.get()), 0);
    EXPECT_EQ(untouched->colorSpace, kColorRGB);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(untouched->values[i], rgb->values[i]) << i;
}

TEST(LTDataSet, PublishedFileConvertsLikeTheDataSet)
{
    const char* path = "/usr/share/color/icc/FOGRA39L.ti3";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed (icc-profiles-free)";
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(path, kColorLab, false, false, &read), 0);
    DataSetPtr source(read);
    ASSERT_EQ(source->colorSpace, kColorLab);
    ASSERT_GT(source->patchCount, 1000);

    LTDefaultColorTrafo trafo;
    trafo.SetSrcSpace(kColorLab);
    trafo.SetDstSpace(kColorXYZ);
    DataSetPtr applied(DataSetClone(source.get()));
    ASSERT_EQ(LTApplyToDataSet(&trafo, source.get(), applied.get()), 0);
    DataSetPtr converted(DataSetClone(source.get()));
    ASSERT_EQ(DataSetConvertWith(converted.get(), kColorXYZ, nullptr), 0);
    ASSERT_EQ(applied->colorSpace, kColorXYZ);
    ASSERT_EQ(applied->patchCount, converted->patchCount);
    for (int32_t i = 0; i < 3 * applied->patchCount; ++i) ASSERT_EQ(applied->values[i], converted->values[i]) << i;
}

// An emission (a lamp's spectrum) through a transform that makes colours of
// it gives the light's own colour, as CIE Colors computes it: a flat lamp of
// 50 is XYZ 3649.44/3649.16/3650.37, not a reflectance of 50 under D50 (XYZ
// 4820.81/5000/4128.39, L 411). A reflectance set is taken under D50 as ever,
// and a transform that keeps spectra keeps the lamp's.
TEST(LTDataSet, AnEmissionGivesTheLightsOwnColour)
{
    DataSetPtr lamps = MakeSet(kColorSpkt, 2);
    std::vector<double> flat(kSpectrumBands, 50.0), ramp(kSpectrumBands);
    for (int b = 0; b < kSpectrumBands; ++b) ramp[size_t(b)] = 0.0004 + 0.0001 * b;
    DataSetSetValues(lamps.get(), 0, flat.data());
    DataSetSetValues(lamps.get(), 1, ramp.data());
    DataSetPtr reflectances(DataSetClone(lamps.get()));
    ASSERT_EQ(DataSetSetAttribute(lamps.get(), "ILLUMINATION_NAME", "Emission"), kStatusOk);

    for (const ColorDataType code : {kColorXYZ, kColorLab, kColorLCh}) {
        SCOPED_TRACE(int(code));
        LTDefaultColorTrafo trafo;
        ASSERT_EQ(trafo.SetDstSpace(code), 0);
        for (const ColorDataSet* source : std::vector<const ColorDataSet*>{lamps.get(), reflectances.get()}) {
            DataSetPtr result(DataSetClone(source));
            ASSERT_EQ(LTApplyToDataSet(&trafo, source, result.get()), 0);
            ASSERT_EQ(result->colorSpace, code);
            ColorDataSet* computed = nullptr;
            ASSERT_EQ(DataSetSpectraAsColors(source, nullptr, nullptr, code, &computed), kStatusOk);
            const DataSetPtr expected(computed);
            for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(result->values[i], expected->values[i], 1e-9) << i;
        }
    }
    LTDefaultColorTrafo toXYZ;
    toXYZ.SetDstSpace(kColorXYZ);
    DataSetPtr xyz(DataSetClone(lamps.get()));
    ASSERT_EQ(LTApplyToDataSet(&toXYZ, lamps.get(), xyz.get()), 0);
    EXPECT_NEAR(xyz->values[0], 3649.44, 0.01);
    EXPECT_NEAR(xyz->values[1], 3649.16, 0.01);
    EXPECT_NEAR(xyz->values[2], 3650.37, 0.01);

    LTDefaultColorTrafo toSpectra;
    toSpectra.SetDstSpace(kColorSpkt);
    DataSetPtr spectra(DataSetClone(lamps.get()));
    ASSERT_EQ(LTApplyToDataSet(&toSpectra, lamps.get(), spectra.get()), 0);
    EXPECT_EQ(spectra->colorSpace, kColorSpkt);
    for (int32_t i = 0; i < 2 * kSpectrumBands; ++i) EXPECT_EQ(spectra->values[i], lamps->values[i]) << i;
}
