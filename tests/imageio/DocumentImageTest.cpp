// Colour documents as images: one pixel per patch at its grid position, the
// strip and orientation forms, the background where the grid has no patch,
// and multicolour sets shown in their predicted colours.
#include "imageio/DocumentImage.h"
#include "tests/colordata/DataSetTestSupport.h"

#include "colordata/Colorants/ColorantMix.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {

// An RGB set whose patch i has the colour (i, 255 - i, 7).
DataSetPtr NumberedSet(int32_t count, int32_t rowLength)
{
    DataSetPtr set(DataSetCreate(kColorRGB, count, rowLength));
    for (int32_t i = 0; i < count; ++i) {
        double values[kColorValueChannels] = {double(i % 256), double(255 - i % 256), 7};
        EXPECT_EQ(DataSetSetColor(set.get(), i, values), kStatusOk);
    }
    return set;
}

std::array<uint8_t, 3> PixelAt(ImageBuffer* image, int32_t row, int32_t column)
{
    std::array<uint8_t, 3> rgb{};
    EXPECT_EQ(ImageBufferGetPixel(image, int16_t(row), int16_t(column), rgb.data()), kStatusOk);
    return rgb;
}

std::array<uint8_t, 3> PatchColour(int32_t i)
{
    return {uint8_t(i % 256), uint8_t(255 - i % 256), 7};
}

BufferPtr FromDocument(const ColorDataSet* set, int32_t strip, int32_t orientation, StatusCode* status = nullptr)
{
    ImageBuffer* image = nullptr;
    const StatusCode s = ImageBufferFromDocument(set, kColorRGB, &image, strip, orientation);
    if (status != nullptr) *status = s;
    return BufferPtr(image);
}

const std::array<uint8_t, 3> kBackground = {212, 208, 200};

}  // namespace

// 100 patches in rows of 10 make a 10 x 10 image; patch i sits at row
// i % 10, column i / 10.
TEST(DocumentImage, OnePixelPerPatchAtItsGridPlace)
{
    const DataSetPtr set = NumberedSet(100, 10);
    BufferPtr image = FromDocument(set.get(), -1, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->height, 10);
    EXPECT_EQ(image->width, 10);
    EXPECT_EQ(image->colorSpace, kColorRGB);
    EXPECT_EQ(image->extraChannels, 0);
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(PixelAt(image.get(), i % 10, i / 10), PatchColour(i)) << i;
}

// Rows of 20 as strips of 17: strip 0 shows places 0 to 16 of every row,
// strip 1 places 17 to 19 at its top with the background below.
TEST(DocumentImage, StripsShowSeventeenPlacesOfEveryRow)
{
    const DataSetPtr set = NumberedSet(60, 20);
    BufferPtr first = FromDocument(set.get(), 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->height, 17);
    EXPECT_EQ(first->width, 3);
    for (int32_t a = 0; a < 3; ++a)
        for (int32_t b = 0; b < 17; ++b) EXPECT_EQ(PixelAt(first.get(), b, a), PatchColour(a * 20 + b));

    BufferPtr second = FromDocument(set.get(), 1, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->height, 17);
    for (int32_t a = 0; a < 3; ++a) {
        for (int32_t b = 0; b < 3; ++b) EXPECT_EQ(PixelAt(second.get(), b, a), PatchColour(a * 20 + 17 + b));
        for (int32_t b = 3; b < 17; ++b) EXPECT_EQ(PixelAt(second.get(), b, a), kBackground);
    }
}

// The orientation flag turns the grid: rows become image rows, places run
// from the right; an incomplete last row leaves the background.
TEST(DocumentImage, OrientationAndIncompleteGrid)
{
    const DataSetPtr set = NumberedSet(5, 3);
    BufferPtr plain = FromDocument(set.get(), -1, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->height, 3);
    EXPECT_EQ(plain->width, 2);
    EXPECT_EQ(PixelAt(plain.get(), 2, 1), kBackground);

    BufferPtr turned = FromDocument(set.get(), -1, 1);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->height, 2);
    EXPECT_EQ(turned->width, 3);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(PixelAt(turned.get(), i / 3, 2 - i % 3), PatchColour(i)) << i;
    EXPECT_EQ(PixelAt(turned.get(), 1, 0), kBackground);

    StatusCode status = kStatusOk;
    EXPECT_FALSE(FromDocument(nullptr, -1, 0, &status));
    EXPECT_EQ(status, kStatusIllegalArgument);
    EXPECT_EQ(ImageBufferFromDocument(set.get(), kColorRGB, nullptr, -1, 0), kStatusIllegalArgument);
}

// A multicolour set shows each patch in the colour the colorant model
// predicts from the inks' solid colours and the paper.
TEST(DocumentImage, MulticolourSetsShowPredictedColours)
{
    const ColorDataType twoColour = ColorMakeTag('2', 'C', 'L', 'R');
    DataSetPtr set(DataSetCreate(twoColour, 4, 2));
    const double coverages[4][2] = {{0, 0}, {100, 0}, {0, 100}, {60, 30}};
    for (int32_t i = 0; i < 4; ++i) {
        double values[kColorValueChannels] = {coverages[i][0], coverages[i][1]};
        ASSERT_EQ(DataSetSetColor(set.get(), i, values), kStatusOk);
    }
    DataSetPtr inks(DataSetCreate(kColorLab, 3, 1));
    const double labs[3][3] = {{55, -37, -50}, {48, 74, -3}, {95, 0, -2}};
    for (int32_t i = 0; i < 3; ++i) {
        double values[kColorValueChannels] = {labs[i][0], labs[i][1], labs[i][2]};
        ASSERT_EQ(DataSetSetColor(inks.get(), i, values), kStatusOk);
    }
    ImageBuffer* image = nullptr;
    ASSERT_EQ(ImageBufferFromDocumentWithInks(set.get(), inks.get(), kColorLab, &image, -1, 0), kStatusOk);
    BufferPtr owner(image);
    EXPECT_EQ(image->colorSpace, kColorLab);
    for (int32_t i = 0; i < 4; ++i) {
        ColorValue coverage{};
        coverage.values[0] = coverages[i][0];
        coverage.values[1] = coverages[i][1];
        ColorValue predicted{};
        ASSERT_EQ(PredictColorantMix(twoColour, coverage, kColorLab, &predicted, inks.get()), kStatusOk);
        std::array<uint8_t, 3> expected{};
        ColorEncode8(kColorLab, predicted.values, expected.data());
        EXPECT_EQ(PixelAt(image, i % 2, i / 2), expected) << i;
    }
    // The paper shows for no ink, a solid for full ink.
    std::array<uint8_t, 3> paper{};
    ColorEncode8(kColorLab, labs[2], paper.data());
    EXPECT_EQ(PixelAt(image, 0, 0), paper);
}
