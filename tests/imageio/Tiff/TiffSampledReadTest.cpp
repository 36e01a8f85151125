// Scaled and sampled reads: a picture whose pixels hold their own coordinates
// shows which rows and columns were kept.
#include "imageio/ImageFile.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {

// 16-bit RGB: red = column, green = row, blue = 7. LZW with the predictor
// keeps even a large file small.
std::string WriteCoordinates(const TempFolder& folder, uint32_t width, uint32_t height)
{
    const Raster raster = MakeRaster(width, height, 3, 16, [](uint32_t y, uint32_t x, uint32_t s) {
        return s == 0 ? x : s == 1 ? y : 7;
    });
    LibtiffOptions options;
    options.compression = COMPRESSION_LZW;
    options.predictor = 2;
    options.rowsPerStrip = 16;
    const std::string path = folder.File(std::to_string(width) + "x" + std::to_string(height) + ".tif");
    EXPECT_TRUE(WriteWithLibtiff(path, raster, options));
    return path;
}

struct Coordinates {
    uint16_t column, row;
};

Coordinates At(ImageBuffer* buffer, int16_t row, int16_t column)
{
    uint16_t pixel[3] = {};
    EXPECT_EQ(ImageBufferGetPixel(buffer, row, column, pixel), kStatusOk);
    EXPECT_EQ(pixel[2], 7);
    return {pixel[0], pixel[1]};
}

}  // namespace

TEST(TiffSampledRead, LargePictureFitsTheMaximumWithoutDistortion)
{
    TempFolder folder;
    const FileSpec spec = SpecOf(WriteCoordinates(folder, 4000, 3000));
    ImageBuffer* raw = nullptr;
    ASSERT_EQ(ImageFileReadScaled(&spec, &raw, 800, 800, nullptr, 0), kStatusOk);
    BufferPtr buffer(raw);
    ASSERT_EQ(buffer->width, 800);
    ASSERT_EQ(buffer->height, 600);
    EXPECT_EQ(buffer->bitsPerSample, 16);
    // Every fifth row and column, in order, starting at the first.
    for (int16_t r = 0; r < 600; r += 37) {
        for (int16_t c = 0; c < 800; c += 41) {
            const Coordinates at = At(buffer.get(), r, c);
            EXPECT_GE(at.row, 5 * r);
            EXPECT_LE(at.row, 5 * r + 1);
            EXPECT_GE(at.column, 5 * c);
            EXPECT_LE(at.column, 5 * c + 1);
        }
    }
    EXPECT_EQ(At(buffer.get(), 0, 0).row, 0);
    EXPECT_EQ(At(buffer.get(), 0, 0).column, 0);
}

TEST(TiffSampledRead, SizesFitTheMaximumAndAreNeverEnlarged)
{
    TempFolder folder;
    const struct {
        uint32_t width, height;
        int32_t maxWidth, maxHeight;
        int32_t expectedWidth, expectedHeight;
    } cases[] = {
        {300, 400, 80, 80, 60, 80},
        {500, 300, 800, 800, 500, 300},
        {400, 300, 1000, 150, 200, 150},
        // A side the aspect ratio makes less than a pixel keeps one pixel:
        // a picture of no pixels can be neither shown nor saved.
        {60, 40, 1, 1, 1, 1},
        {600, 2, 100, 100, 100, 1},
        {2, 600, 100, 100, 1, 100},
        {60, 40, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const FileSpec spec = SpecOf(WriteCoordinates(folder, c.width, c.height));
        ImageBuffer* raw = nullptr;
        ASSERT_EQ(ImageFileReadScaled(&spec, &raw, c.maxWidth, c.maxHeight, nullptr, 0), kStatusOk);
        BufferPtr buffer(raw);
        EXPECT_EQ(buffer->width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(buffer->height, c.expectedHeight) << c.width << "x" << c.height;
        const Coordinates last = At(buffer.get(), int16_t(buffer->height - 1), int16_t(buffer->width - 1));
        EXPECT_LT(last.column, c.width);
        EXPECT_LT(last.row, c.height);
        if (c.expectedWidth == int32_t(c.width)) {
            EXPECT_EQ(last.column, c.width - 1);
            EXPECT_EQ(last.row, c.height - 1);
        }
    }
}

TEST(TiffSampledRead, MarginsAreCutOnEverySide)
{
    TempFolder folder;
    const FileSpec spec = SpecOf(WriteCoordinates(folder, 200, 100));
    BufferPtr buffer(ImageBufferNew());
    buffer->width = 1000;  // larger than the cropped source: one to one
    buffer->height = 1000;
    ImageBuffer* raw = buffer.release();
    ASSERT_EQ(ImageFileReadSampled(&spec, raw, 0.1, 0.25, nullptr, 0), kStatusOk);
    buffer.reset(raw);
    ASSERT_EQ(buffer->width, 160);
    ASSERT_EQ(buffer->height, 50);
    EXPECT_EQ(At(buffer.get(), 0, 0).column, 20);
    EXPECT_EQ(At(buffer.get(), 0, 0).row, 25);
    EXPECT_EQ(At(buffer.get(), 49, 159).column, 179);
    EXPECT_EQ(At(buffer.get(), 49, 159).row, 74);
    // Margins of a half or more leave nothing: refused, buffer freed.
    ImageBuffer* other = ImageBufferNew();
    EXPECT_EQ(ImageFileReadSampled(&spec, other, 0.5, 0, nullptr, 0), kStatusIllegalArgument);
}

TEST(TiffSampledRead, NonTiffFilesAreReadAtFullSize)
{
    TempFolder folder;
    const FileSpec text = SpecOf(folder.Write("a.txt", "not a picture"));
    ImageBuffer* raw = nullptr;
    // The header query fails, so the full read decides: no route for text.
    EXPECT_EQ(ImageFileReadScaled(&text, &raw, 10, 10, nullptr, 0), kStatusFileFormat);
    EXPECT_EQ(raw, nullptr);
}

namespace {

// Counts the progress reports of a read and cancels it after a thousand: a
// read reports once per row it walks.
StatusCode CountSteps(intptr_t user, int32_t)
{
    return ++*reinterpret_cast<int64_t*>(user) > 1000 ? kStatusCancelled : kStatusOk;
}

}  // namespace

TEST(TiffSampledRead, APictureWithoutPixelBytesIsNotWalkedRowByRow)
{
    // 361 bytes: width 0, 285 212 824 rows.
    const FileSpec spec = SpecOf(std::string(VANTARIS_TEST_DATA_DIR) + "/imageio/zero-width-many-rows.tif");
    int64_t steps = 0;
    ImageBuffer* scaled = nullptr;
    EXPECT_EQ(ImageFileReadScaled(&spec, &scaled, 40, 30, CountSteps, reinterpret_cast<intptr_t>(&steps)), kStatusOk);
    BufferPtr owned(scaled);
    EXPECT_LE(steps, 2);

    steps = 0;
    BufferPtr sampled(ImageBufferNew());
    sampled->width = 17;
    sampled->height = 9;
    EXPECT_EQ(TiffFileReadSampled(&spec, sampled.get(), 0.1, 0.05, CountSteps, reinterpret_cast<intptr_t>(&steps)),
              kStatusOk);
    EXPECT_LE(steps, 2);
    EXPECT_EQ(ImageBufferByteSize(sampled.get()), 0);
}
