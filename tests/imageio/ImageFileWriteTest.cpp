// The picture write routes take pictures of 8 bits per sample only: every
// route refuses any other depth with "Function not defined" (20005) before
// a file is begun, so an existing file is kept and no temporary file is left.
// Nor does any writer take a picture without pixels.
#include "ImageTestSupport.h"

#include <string>

namespace {

// Every way a picture buffer is written as a file.
const struct {
    const char* name;
    StatusCode (*write)(const char* path, ImageBuffer* buffer);
} kImageWriteRoutes[] = {
    {"front end, TIFF", [](const char* p, ImageBuffer* b) { return ImageFileWrite(p, b, kImageWriteTiff, nullptr, 0); }},
    {"front end, JPEG", [](const char* p, ImageBuffer* b) { return ImageFileWrite(p, b, kImageWriteJpeg, nullptr, 0); }},
    {"TIFF route", [](const char* p, ImageBuffer* b) { return TiffFileWrite(p, b, nullptr, 0); }},
    {"JPEG route", [](const char* p, ImageBuffer* b) { return JpegFileWrite(p, b, nullptr, 0); }},
};

}  // namespace

TEST(ImageFileWrite, EveryRouteRefusesPicturesThatAreNot8Bit)
{
    TempFolder folder;
    const std::string path = folder.Write("old.tif", "previous content");
    for (const auto& route : kImageWriteRoutes) {
        for (int32_t bits : {16, 12, 4}) {
            SCOPED_TRACE(std::string(route.name) + ", " + std::to_string(bits) + " bits");
            ImageBuffer* raw = nullptr;
            ASSERT_EQ(ImageBufferAllocate(&raw, 3, 4, 0, kColorRGB, bits), kStatusOk);
            BufferPtr picture(raw);
            EXPECT_EQ(route.write(path.c_str(), picture.get()), kStatusNotDefined);
            EXPECT_EQ(folder.Read("old.tif"), "previous content");
            EXPECT_EQ(folder.EntryCount(), 1u);
        }
    }
}

// A picture with a side of 0 holds no pixels: a TIFF of it states
// RowsPerStrip 0, which libtiff refuses, and saving it over a file would
// replace the file with nothing anyone can open. Every route refuses it as
// an illegal image size (20506) and the file at the path stays as it was;
// the writer objects of every format refuse its header.
TEST(ImageFileWrite, APictureWithASideOfZeroIsRefusedByEveryWriter)
{
    const struct {
        int32_t width, height;
    } sizes[] = {{1, 0}, {0, 40}, {0, 0}};
    TempFolder folder, objects;
    const std::string path = folder.Write("old.tif", "previous content");
    for (const auto& size : sizes) {
        const std::string label = std::to_string(size.width) + " x " + std::to_string(size.height);
        ImageBuffer* raw = nullptr;
        ASSERT_EQ(ImageBufferAllocate(&raw, size.height, size.width, 0, kColorRGB, 8), kStatusOk) << label;
        BufferPtr picture(raw);
        for (const auto& route : kImageWriteRoutes) {
            SCOPED_TRACE(std::string(route.name) + ", " + label);
            EXPECT_EQ(route.write(path.c_str(), picture.get()), kStatusIllegalImageSize);
            EXPECT_EQ(folder.Read("old.tif"), "previous content");
            EXPECT_EQ(folder.EntryCount(), 1u);
        }
        for (const int32_t type : {kImageFileTiff, kImageFileJpeg, kImageFilePng, kImageFileBmp, kImageFileScitexCT}) {
            SCOPED_TRACE("writer object " + std::to_string(type) + ", " + label);
            const Raster raster{uint32_t(size.width), uint32_t(size.height), 3, 8, {}};
            ImageFileInfo info = InfoFor(raster, kColorRGB, kImageUnitPerInch, 72);
            const uint8_t row[3] = {};
            EXPECT_EQ(WriteWithCodec(type, objects.File("object.img"), &info, row), kStatusIllegalImageSize);
        }
    }
}
