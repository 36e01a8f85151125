// BMP through the codec objects and the front end: the exact bytes the writer
// produces, files built byte by byte read with their pixels, and the header
// checks that keep a damaged file from sizing a buffer.
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"
#include "tests/imageio/ImageTestSupport.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <gtest/gtest.h>

namespace {

uint32_t Le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

void Put32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

// A 24-bit BMP built by hand from top-down RGB pixels; a negative height
// stores the rows top-down.
std::string MakeBmp(const Raster& rgb, bool topDown, uint32_t perMetre = 3780)
{
    const uint32_t rowBytes = rgb.width * 3;
    const uint32_t pad = (4 - rowBytes % 4) % 4;
    std::string b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(54 + (rowBytes + pad) * rgb.height));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, rgb.width);
    Put32(b, 22, topDown ? uint32_t(-int32_t(rgb.height)) : rgb.height);
    b[26] = 1;
    b[28] = 24;
    Put32(b, 38, perMetre);
    Put32(b, 42, perMetre);
    for (uint32_t i = 0; i < rgb.height; ++i) {
        const uint32_t y = topDown ? i : rgb.height - 1 - i;
        for (uint32_t x = 0; x < rgb.width; ++x)
            for (int c = 2; c >= 0; --c) b += char(rgb.Sample(y, x, uint32_t(c)));
        b.append(pad, '\0');
    }
    return b;
}

ImageFileInfo InfoOf(const Raster& raster, ColorDataType space, int32_t unit = kImageUnitPerInch,
                     double resolution = 72)
{
    return InfoFor(raster, space, unit, resolution);
}

// The rows of a raster bottom row first, as the writer asks for them.
std::vector<uint8_t> BottomUp(const Raster& r)
{
    std::vector<uint8_t> rows;
    for (uint32_t i = r.height; i-- > 0;)
        rows.insert(rows.end(), r.bytes.begin() + std::ptrdiff_t(i * r.RowBytes()),
                    r.bytes.begin() + std::ptrdiff_t((i + 1) * r.RowBytes()));
    return rows;
}

}  // namespace

TEST(BmpWrite, FivePixelRgbRowsArePaddedAndReadBackUnchanged)
{
    TempFolder folder;
    const std::string path = folder.File("five.bmp");
    const Raster raster = NoiseRaster(5, 3, 3, 8);
    ImageFileInfo info = InfoOf(raster, kColorRGB);
    const std::vector<uint8_t> rows = BottomUp(raster);
    ASSERT_EQ(WriteWithCodec(kImageFileBmp, path, &info, rows.data()), kStatusOk);
    EXPECT_EQ(info.orientationFlags, 8u);

    const std::string b = folder.Read("five.bmp");
    ASSERT_EQ(b.size(), 54u + 16 * 3);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 2), b.size());
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 18), 5u);
    EXPECT_EQ(Le32(b, 22), 3u);
    EXPECT_EQ(Le32(b, 28) & 0xFFFF, 24u);
    EXPECT_EQ(Le32(b, 34), b.size());  // the image size field repeats the file size
    EXPECT_EQ(Le32(b, 38), 2834u);     // 72 pixels per inch
    EXPECT_EQ(Le32(b, 46), 0u);
    // The first stored row is the bottom one, blue first, then one pad byte.
    EXPECT_EQ(uint8_t(b[54]), raster.Sample(2, 0, 2));
    EXPECT_EQ(uint8_t(b[56]), raster.Sample(2, 0, 0));
    EXPECT_EQ(b[54 + 15], '\0');
    // The file equals the one built by hand, and reads back as written.
    EXPECT_EQ(b.substr(54), MakeBmp(raster, false).substr(54));
    BufferPtr back = ReadImage(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->colorSpace, kColorRGB);
    EXPECT_EQ(PixelBytes(back.get()), raster.bytes);
}

TEST(BmpWrite, GreyIsWrittenAsPaletteIndicesOfLight)
{
    TempFolder folder;
    const std::string path = folder.File("grey.bmp");
    const Raster raster = MakeRaster(3, 2, 1, 8, [](uint32_t y, uint32_t x, uint32_t) { return y * 3 + x == 0 ? 0 : 200 + x; });
    ImageFileInfo info = InfoOf(raster, kColorGray, kImageUnitPerMillimetre, 11.811);
    const std::vector<uint8_t> rows = BottomUp(raster);
    ASSERT_EQ(WriteWithCodec(kImageFileBmp, path, &info, rows.data()), kStatusOk);
    const std::string b = folder.Read("grey.bmp");
    ASSERT_EQ(b.size(), 1078u + 4 * 2);
    EXPECT_EQ(Le32(b, 10), 1078u);
    EXPECT_EQ(Le32(b, 28) & 0xFFFF, 8u);
    EXPECT_EQ(Le32(b, 38), 11811u);
    EXPECT_EQ(Le32(b, 46), 256u);
    EXPECT_EQ(Le32(b, 50), 256u);
    EXPECT_EQ(Le32(b, 54 + 4 * 7), 0x00070707u);  // palette entry 7 is (7, 7, 7, 0)
    // Top-left pixel (no ink) is in the second stored row: index 255, white.
    EXPECT_EQ(uint8_t(b[1078 + 4]), 255);
    EXPECT_EQ(uint8_t(b[1078 + 5]), 255 - 201);
    EXPECT_EQ(b[1078 + 3], '\0');
    // The reader takes 24-bit files only.
    StatusCode status = kStatusOk;
    EXPECT_FALSE(ReadImage(path, &status));
    EXPECT_EQ(status, kStatusUnsupportedBits);
}

TEST(BmpWrite, RefusedInformation)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(2, 2, 4, 8);
    struct Case {
        ColorDataType space;
        uint32_t samples;
        uint32_t bits;
        StatusCode status;
    } const cases[] = {
        {kColorCMYK, 4, 8, kStatusIllegalColorType},
        {kColorRGB, 3, 16, kStatusUnsupportedBits},
        {kColorRGB, 4, 8, kStatusFileFormat},  // an extra channel
        {kColorGray, 2, 8, kStatusFileFormat},
    };
    for (const Case& c : cases) {
        ImageFileInfo info = InfoOf(raster, c.space);
        info.samplesPerPixel = c.samples;
        info.bitsPerSample = c.bits;
        EXPECT_EQ(WriteWithCodec(kImageFileBmp, folder.File("x.bmp"), &info, raster.bytes.data()), c.status);
    }
}

TEST(BmpRead, BottomUpAndTopDownFilesGiveTheSamePicture)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(6, 4, 3, 8);
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown);
        const std::string path = folder.Write("in.bmp", MakeBmp(raster, topDown));
        BufferPtr buffer = ReadImage(path);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->width, 6);
        EXPECT_EQ(buffer->height, 4);
        EXPECT_EQ(PixelBytes(buffer.get()), raster.bytes);
    }
    // 3780 pixels per metre are 3.78 per millimetre.
    TImageReader* reader = nullptr;
    ASSERT_EQ(ImageReaderCreate(kImageFileBmp, &reader), kStatusOk);
    SpecialKelFile file;
    file.SetSpec(SpecOf(folder.File("in.bmp")));
    ASSERT_EQ(file.Open(1), kStatusOk);
    ImageSourceInfo source;
    ASSERT_EQ(reader->Open(&file, &source), kStatusOk);
    EXPECT_EQ(source.fileType, kImageFileBmp);
    ImageFileInfo info{};
    ASSERT_EQ(reader->ReadHeader(&info), kStatusOk);
    EXPECT_EQ(info.resolutionUnit, kImageUnitPerMillimetre);
    EXPECT_DOUBLE_EQ(info.xResolution, 3.78);
    EXPECT_EQ(info.orientationFlags, 0u);  // the last file written was top-down
    reader->Close();
    reader->Release();
    file.Close();
}

// Damaged and unsupported headers never size a buffer from their fields.
TEST(BmpRead, HeaderChecks)
{
    TempFolder folder;
    const std::string good = MakeBmp(NoiseRaster(5, 4, 3, 8), false);
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        StatusCode status;
    } const cases[] = {
        {"RLE compressed", [](std::string& b) { Put32(b, 30, 1); }, kStatusUnknownFileFormat},
        {"two planes", [](std::string& b) { b[26] = 2; }, kStatusFileFormat},
        {"8 bits per pixel", [](std::string& b) { b[28] = 8; }, kStatusUnsupportedBits},
        {"width 0", [](std::string& b) { Put32(b, 18, 0); }, kStatusFileFormat},
        {"negative width", [](std::string& b) { Put32(b, 18, uint32_t(-5)); }, kStatusFileFormat},
        {"height 0", [](std::string& b) { Put32(b, 22, 0); }, kStatusFileFormat},
        {"huge width", [](std::string& b) { Put32(b, 18, 0x7FFFFFFF); }, kStatusFileFormat},
        {"more rows than data", [](std::string& b) { Put32(b, 22, 5); }, kStatusFileFormat},
        {"data offset past the end", [](std::string& b) { Put32(b, 10, 0xFFFFFF00u); }, kStatusFileFormat},
        {"pixel data cut short", [](std::string& b) { b.resize(b.size() - 20); }, kStatusFileFormat},
        {"header cut short", [](std::string& b) { b.resize(30); }, kStatusUnexpectedEof},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        StatusCode status = kStatusOk;
        EXPECT_FALSE(ReadImage(folder.Write("bad.bmp", bytes), &status));
        EXPECT_EQ(status, c.status);
    }
}

namespace {

// The samples of a binary PPM or PGM (maxval 255) as channels per pixel.
bool ParsePnm(const std::string& pnm, uint32_t* width, uint32_t* height, uint32_t* channels, std::string* samples)
{
    char magic[3] = {};
    int w = 0, h = 0, maxval = 0, consumed = 0;
    if (std::sscanf(pnm.c_str(), "%2s %d %d %d%n", magic, &w, &h, &maxval, &consumed) != 4 || maxval != 255)
        return false;
    *channels = std::string(magic) == "P6" ? 3 : std::string(magic) == "P5" ? 1 : 0;
    *width = uint32_t(w);
    *height = uint32_t(h);
    *samples = pnm.substr(size_t(consumed) + 1);
    return *channels != 0 && samples->size() == size_t(w) * size_t(h) * *channels;
}

}  // namespace

// netpbm, an independent BMP implementation, reads what we write and makes
// 24-bit files that we read with the same pixels.
TEST(BmpTools, NetpbmAgreesOnThePixels)
{
    if (!HaveTool("bmptopnm") || !HaveTool("ppmtobmp")) GTEST_SKIP() << "netpbm missing";
    TempFolder folder;
    for (ColorDataType space : {kColorRGB, kColorGray}) {
        SCOPED_TRACE(space == kColorRGB ? "rgb" : "grey");
        const Raster raster = NoiseRaster(5, 3, space == kColorRGB ? 3 : 1, 8);
        ImageFileInfo info = InfoOf(raster, space);
        const std::vector<uint8_t> rows = BottomUp(raster);
        const std::string path = folder.File("ours.bmp");
        ASSERT_EQ(WriteWithCodec(kImageFileBmp, path, &info, rows.data()), kStatusOk);
        uint32_t width = 0, height = 0, channels = 0;
        std::string samples;
        ASSERT_TRUE(ParsePnm(Output("bmptopnm " + path), &width, &height, &channels, &samples));
        ASSERT_EQ(width, 5u);
        ASSERT_EQ(height, 3u);
        size_t wrong = 0;
        for (size_t p = 0; p < size_t(width) * height; ++p)
            for (uint32_t c = 0; c < channels; ++c) {
                const uint8_t ours = raster.bytes[p * raster.samples + (raster.samples == 3 ? c : 0)];
                wrong += uint8_t(samples[p * channels + c]) != (space == kColorRGB ? ours : 255 - ours);
            }
        EXPECT_EQ(wrong, 0u);
    }
    // A 24-bit file made by ppmtobmp from a 7-pixel-wide PPM.
    const Raster raster = NoiseRaster(7, 4, 3, 8, 5);
    folder.Write("in.ppm", "P6\n7 4\n255\n" + std::string(raster.bytes.begin(), raster.bytes.end()));
    ASSERT_TRUE(RunCommand("ppmtobmp -bpp 24 " + folder.File("in.ppm") + " > " + folder.File("theirs.bmp")));
    BufferPtr buffer = ReadImage(folder.File("theirs.bmp"));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(PixelBytes(buffer.get()), raster.bytes);
}
