// LT colours over data sets: patches in and out (spectra only with spectral
// sets), a transform applied patch by patch with the destination retagged,
// and a published characterisation file converted the same way as the data
// set's own conversion does.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/colordata/DataSetTestSupport.h"
#include "colordata/DataSet/LTDataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/LT/LTColorTrafos.h"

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
