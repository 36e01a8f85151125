// The picture write routes take pictures of 8 bits per sample only: every
// route refuses any other depth with "Function not defined" (20005) before
// a file is begun, so an existing file is kept and no temporary file is left.
#include "ImageTestSupport.h"

#include <string>

TEST(ImageFileWrite, EveryRouteRefusesPicturesThatAreNot8Bit)
{
    using Route = StatusCode (*)(const char*, ImageBuffer*);
    const struct {
        const char* name;
        Route write;
    } routes[] = {
        {"front end, TIFF", [](const char* p, ImageBuffer* b) { return ImageFileWrite(p, b, kImageWriteTiff, nullptr, 0); }},
        {"front end, JPEG", [](const char* p, ImageBuffer* b) { return ImageFileWrite(p, b, kImageWriteJpeg, nullptr, 0); }},
        {"TIFF route", [](const char* p, ImageBuffer* b) { return TiffFileWrite(p, b, nullptr, 0); }},
        {"JPEG route", [](const char* p, ImageBuffer* b) { return JpegFileWrite(p, b, nullptr, 0); }},
    };
    TempFolder folder;
    const std::string path = folder.Write("old.tif", "previous content");
    for (const auto& route : routes) {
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
