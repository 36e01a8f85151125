// PNG through the codec objects and the front end: files made by libpng's own
// writer read with our conventions (grey inverted, alpha as an extra channel,
// 8 bits), and what our writer makes read back by libpng with its chunks.
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"
#include "tests/imageio/ImageTestSupport.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <fstream>
#include <iterator>

namespace {

// How libpng writes a test file: samples as PNG stores them (16-bit ones as
// native words), optional palette with transparency, optional interlacing.
struct PngSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    // Bits per sample as the file stores them, 1 to 16. This also decides the layout of samples:
    // below 8 they are still one byte each, at 16 two bytes each.
    int depth = 8;
    int colorType = PNG_COLOR_TYPE_GRAY;
    bool interlaced = false;
    std::vector<png_color> palette;
    // One alpha byte per palette entry, in palette order. The list may be shorter than the
    // palette, and PNG treats the entries it leaves out as opaque.
    std::vector<png_byte> transparency;
    std::vector<uint8_t> samples;  // rows of PNG samples, one byte each for depth <= 8
    // Samples per pixel, which must agree with colorType: 1 for grey and palette, 2 for grey with
    // alpha, 3 for RGB, 4 for RGB with alpha. The row stride in WriteWithLibpng is computed from
    // this field, not from colorType.
    int channels = 1;
};

// Gives the reader tests input that our own writer had no part in. It returns false when the file
// cannot be opened or libpng reports an error, and a pixelsPerMetre of 0 leaves the pHYs chunk
// out.
bool WriteWithLibpng(const std::string& path, const PngSpec& spec, uint32_t pixelsPerMetre = 0)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so the handles are freed and the file
    // closed here as well as at the normal end. The locals made after this line are plain numbers,
    // so a jump past them skips no destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    // Palette transparency goes in as a list of alphas. The last argument is the single
    // transparent colour of grey and RGB files, which these tests do not use.
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    if (pixelsPerMetre != 0) png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The caller's rows hold one sample per byte and libpng packs them, four to a byte at depth 2.
    // Packing and swapping are set after png_write_info, the order libpng asks for when writing.
    if (spec.depth < 8) png_set_packing(png);
    // PNG stores 16-bit samples most significant byte first. The swap takes words in little-endian
    // order, which is the native order on a little-endian host.
    if (spec.depth == 16) png_set_swap(png);
    // The count is 7 for Adam7 and 1 otherwise. Every pass has to be handed all the rows in full,
    // since libpng itself picks out the pixels that belong to the pass.
    const int passes = png_set_interlace_handling(png);
    // The stride of the caller's unpacked rows, not of the packed rows in the file. Seven RGB
    // pixels at depth 16 take 7 * 3 * 2 = 42 bytes.
    const size_t rowBytes = size_t(spec.width) * spec.channels * (spec.depth == 16 ? 2 : 1);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < spec.height; ++y)
            png_write_row(png, const_cast<uint8_t*>(spec.samples.data()) + rowBytes * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return true;
}

// What libpng reads from a file, untransformed apart from unpacking depths
// below 8 and host-order 16-bit samples.
struct LibpngRead {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    // Both stay 0 when the file has no pHYs chunk.
    uint32_t xPerMetre = 0, yPerMetre = 0;
    std::string profileName;
    std::vector<uint8_t> profile;
    // Rows without padding between them: one byte per sample for depths up to 8, a two-byte word
    // per sample at depth 16.
    std::vector<uint8_t> samples;
};

// The second opinion on files from our writer: it goes straight to libpng and applies none of the
// memory conventions, so grey comes back as the file has it. A failure shows only in ok, which
// callers must check before using the other fields.
LibpngRead ReadWithLibpng(const std::string& path)
{
    LibpngRead r;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(in);
        return r;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    r.width = png_get_image_width(png, info);
    r.height = png_get_image_height(png, info);
    r.depth = png_get_bit_depth(png, info);
    r.colorType = png_get_color_type(png, info);
    r.interlace = png_get_interlace_type(png, info);
    int unit = 0;
    png_get_pHYs(png, info, &r.xPerMetre, &r.yPerMetre, &unit);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    // The name and profile pointers lead into memory owned by info, so both are copied before
    // png_destroy_read_struct frees it.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0) {
        r.profileName = name;
        r.profile.assign(profile, profile + length);
    }
    // These settings must come before png_read_update_info, which works out the row size from
    // them. Six grey pixels at depth 2 are 2 bytes in the file but 6 once unpacked, and the buffer
    // below is sized from the second figure.
    if (r.depth < 8) png_set_packing(png);
    if (r.depth == 16) png_set_swap(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    r.samples.resize(rowBytes * r.height);
    std::vector<png_bytep> rows(r.height);
    // png_read_image wants a pointer for each row. They all point into one block, so the samples
    // end up contiguous and can be compared by a single index.
    for (uint32_t y = 0; y < r.height; ++y) rows[y] = r.samples.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    // Set only after png_read_end, so a file that breaks anywhere earlier leaves it false.
    r.ok = true;
    return r;
}

struct Messages {
    std::vector<std::string> texts;
};

// The message callback handed to the codecs. The user value is the address of a Messages object,
// which must therefore outlive the codec calls that may report to it; text beyond 511 characters
// is cut off.
void CollectMessage(intptr_t user, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    reinterpret_cast<Messages*>(user)->texts.emplace_back(text);
}

// The information is taken by value, so whatever the codec does through the pointer stays out of
// the caller's copy. Without a Messages object no callback is installed.
StatusCode WritePngWithWriter(const std::string& path, ImageFileInfo info, const Raster& raster,
                           const PropertyList* options = nullptr, Messages* messages = nullptr)
{
    return WriteWithCodec(kImageFilePng, path, &info, raster.bytes.data(), options,
                          messages != nullptr ? CollectMessage : nullptr, reinterpret_cast<intptr_t>(messages));
}

// The resolution of 300 per inch is what later checks rely on: 300 / 0.0254 = 11811.02, stored as
// 11811 pixels per metre.
ImageFileInfo PngInfoOf(const Raster& raster, ColorDataType space)
{
    return InfoFor(raster, space, kImageUnitPerInch, 300);
}

// The chunk CRC of PNG (bitwise, reflected polynomial 0xEDB88320).
uint32_t Crc32(const uint8_t* data, size_t length)
{
    // The register starts as all ones and is complemented at the end, as the PNG standard
    // requires; leaving out either step gives a checksum libpng rejects.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // The expression 0u - (crc & 1) is all ones when the low bit is set and zero when it is
        // not, so the polynomial is applied only for a set bit, without a branch. Eight rounds use
        // up one input byte.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

}  // namespace

// Each PNG form read through the front end: the colour space, the extra
// channel and every sample under the program's conventions.
TEST(PngRead, EachColourTypeReadsUnderTheMemoryConventions)
{
    TempFolder folder;
    // Neither side is a multiple of 8, so the Adam7 pattern is cut off at the edges, and a row of
    // 7 samples at depth 2 takes 14 bits and ends in two unused ones.
    const uint32_t w = 7, h = 5;
    struct Case {
        const char* name;
        PngSpec spec;
        ColorDataType space;
        // Extra channels expected beyond the colour space's own: 1 where the file carries alpha or
        // palette transparency, otherwise 0.
        int32_t extra;
        // The expected memory sample for PNG pixel (y, x), channel c.
        std::function<uint8_t(uint32_t, uint32_t, uint32_t)> expected;
    };
    // Returns a copy of the spec with its size set and its samples made by value(y, x, channel).
    // The depth and channel count must be set beforehand, because they fix the size of the buffer
    // and the position of each sample.
    auto fill = [&](PngSpec s, const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& value) {
        s.width = w;
        s.height = h;
        const int bytes = s.depth == 16 ? 2 : 1;
        s.samples.resize(size_t(w) * h * s.channels * bytes);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < s.channels; ++c) {
                    // A position in samples, not in bytes: row 1, column 2 of an RGB image starts
                    // at (1 * 7 + 2) * 3 = 27. The 16-bit branch doubles it to get the byte
                    // offset.
                    const size_t i = (size_t(y) * w + x) * s.channels + c;
                    const uint32_t v = value(y, x, uint32_t(c));
                    if (bytes == 1) {
                        s.samples[i] = uint8_t(v);
                    } else {
                        const uint16_t word = uint16_t(v);
                        std::memcpy(&s.samples[i * 2], &word, 2);
                    }
                }
        return s;
    };
    // Channels lie 70 apart, so swapped channels show up as wrong values. Sums past 255 wrap: row
    // 4, column 6, channel 3 gives 160 + 54 + 210 = 424, which becomes 168.
    auto v8 = [](uint32_t y, uint32_t x, uint32_t c) { return (y * 40 + x * 9 + c * 70) & 0xFF; };
    PngSpec palette;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    for (int i = 0; i < 4; ++i) palette.palette.push_back(png_color{uint8_t(i * 60), uint8_t(200 - i), uint8_t(i)});
    palette.transparency = {0, 128};  // entries 2 and 3 stay opaque
    PngSpec paletteOpaque = palette;
    paletteOpaque.transparency.clear();
    PngSpec gray;
    PngSpec gray2;
    gray2.depth = 2;
    PngSpec rgb16;
    rgb16.depth = 16;
    rgb16.colorType = PNG_COLOR_TYPE_RGB;
    rgb16.channels = 3;
    PngSpec grayAlpha;
    grayAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grayAlpha.channels = 2;
    PngSpec rgba;
    rgba.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.channels = 4;
    auto index = [](uint32_t y, uint32_t x, uint32_t) { return (y + x) % 4; };
    // Looks up the entry that index stored at the same pixel. Both palette cases share it; the
    // opaque one has only three channels to compare and so never asks for the alpha.
    auto paletteSample = [&](uint32_t y, uint32_t x, uint32_t c) -> uint8_t {
        const png_color& e = palette.palette[(y + x) % 4];
        const uint8_t alpha[] = {0, 128, 255, 255};
        return c == 0 ? e.red : c == 1 ? e.green : c == 2 ? e.blue : alpha[(y + x) % 4];
    };
    // The formulas say what memory must hold. Grey of depth 2 is spread over 0 to 255 in steps of
    // 85 and then inverted, so a stored 1 becomes 255 - 85 = 170. 16-bit samples keep their high
    // byte and are not rounded: row 0, column 1, channel 0 holds 427 and must read as 1, where
    // rounding 427 / 257 would give 2.
    const Case cases[] = {
        {"grey 8", fill(gray, v8), kColorGray, 0, [&](uint32_t y, uint32_t x, uint32_t c) { return uint8_t(255 - v8(y, x, c)); }},
        {"grey 2", fill(gray2, [](uint32_t y, uint32_t x, uint32_t) { return (y + x) % 4; }), kColorGray, 0,
         [](uint32_t y, uint32_t x, uint32_t) { return uint8_t(255 - ((y + x) % 4) * 85); }},
        {"rgb 16", fill(rgb16, [](uint32_t y, uint32_t x, uint32_t c) { return (y * 4000 + x * 300 + c * 9000 + 0x7F) & 0xFFFF; }),
         kColorRGB, 0, [](uint32_t y, uint32_t x, uint32_t c) { return uint8_t(((y * 4000 + x * 300 + c * 9000 + 0x7F) & 0xFFFF) >> 8); }},
        {"palette with transparency", fill(palette, index), kColorRGB, 1, paletteSample},
        {"palette", fill(paletteOpaque, index), kColorRGB, 0, paletteSample},
        {"grey with alpha", fill(grayAlpha, v8), kColorGray, 1,
         [&](uint32_t y, uint32_t x, uint32_t c) { return uint8_t(c == 0 ? 255 - v8(y, x, c) : v8(y, x, c)); }},
        {"rgba", fill(rgba, v8), kColorRGB, 1, [&](uint32_t y, uint32_t x, uint32_t c) { return uint8_t(v8(y, x, c)); }},
    };
    for (const Case& c : cases) {
        // Interlacing changes only the order of pixels in the file, so the same expected samples
        // apply to both runs.
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
            PngSpec spec = c.spec;
            spec.interlaced = interlaced;
            const std::string path = folder.File("in.png");
            ASSERT_TRUE(WriteWithLibpng(path, spec));
            StatusCode status = kStatusOk;
            BufferPtr buffer = ReadImage(path, &status);
            ASSERT_EQ(status, kStatusOk);
            EXPECT_EQ(buffer->colorSpace, c.space);
            EXPECT_EQ(buffer->extraChannels, c.extra);
            EXPECT_EQ(buffer->bitsPerSample, 8);
            ASSERT_EQ(buffer->width, int32_t(w));
            ASSERT_EQ(buffer->height, int32_t(h));
            const std::vector<uint8_t> bytes = PixelBytes(buffer.get());
            const uint32_t channels = uint32_t(ColorGetChannelCount(c.space) + c.extra);
            // Mismatches are counted, not checked one by one, so a reader that gets everything
            // wrong fails with one line per case and not with one per sample.
            size_t wrong = 0;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    for (uint32_t ch = 0; ch < channels; ++ch)
                        wrong += bytes[(size_t(y) * w + x) * channels + ch] != c.expected(y, x, ch);
            EXPECT_EQ(wrong, 0u);
        }
    }
}

TEST(PngRead, ResolutionAndProfileReachTheInformation)
{
    TempFolder folder;
    const std::string path = folder.File("res.png");
    // This test needs the system's AdobeRGB1998 profile. When it is absent the next check fails
    // the test; it does not skip it.
    const std::vector<uint8_t> profile = FileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_FALSE(profile.empty());
    // Written by our writer with a profile, then the pHYs of libpng's writer.
    Raster raster = NoiseRaster(4, 3, 3, 8);
    ImageFileInfo info = PngInfoOf(raster, kColorRGB);
    info.profileLength = uint32_t(profile.size());
    // The field is not const, hence the cast. It points at the vector's own bytes, so the vector
    // must stay alive and unresized until the write is done.
    info.profileData = const_cast<uint8_t*>(profile.data());
    ASSERT_EQ(WritePngWithWriter(path, info, raster), kStatusOk);

    TImageReader* reader = nullptr;
    ASSERT_EQ(ImageReaderCreate(kImageFilePng, &reader), kStatusOk);
    SpecialKelFile file;
    file.SetSpec(SpecOf(path));
    ASSERT_EQ(file.Open(1), kStatusOk);
    ImageSourceInfo source;
    ASSERT_EQ(reader->Open(&file, &source), kStatusOk);
    EXPECT_EQ(source.fileType, -1);
    ImageFileInfo read{};
    ASSERT_EQ(reader->ReadHeader(&read), kStatusOk);
    EXPECT_EQ(read.resolutionUnit, kImageUnitPerMillimetre);
    // 300 per inch is written as 11811 whole pixels per metre, and dividing by 1000 gives 11.811
    // per millimetre. The inch value is not restored on reading.
    EXPECT_DOUBLE_EQ(read.xResolution, 11.811);
    EXPECT_DOUBLE_EQ(read.yResolution, 11.811);
    ASSERT_EQ(read.profileLength, profile.size());
    // The profile has to be looked at before FinishRead, which clears the pointer.
    EXPECT_EQ(std::memcmp(read.profileData, profile.data(), profile.size()), 0);
    std::vector<uint8_t> rows(raster.bytes.size());
    ASSERT_EQ(reader->ReadRows(rows.data(), raster.height), kStatusOk);
    EXPECT_EQ(rows, raster.bytes);
    EXPECT_EQ(reader->FinishRead(), kStatusOk);
    // FinishRead takes no argument yet resets this field, so the reader keeps hold of the
    // structure given to ReadHeader. That structure must stay in place until reading is finished.
    EXPECT_EQ(read.profileData, nullptr);
    // The reader works on the file it was given in Open, so it is closed and released before the
    // file is.
    reader->Close();
    reader->Release();
    file.Close();
}

namespace {

// The header information the PNG reader gives for a file.
ImageFileInfo ReadPngHeader(const std::string& path)
{
    // Zeroed first, so when the reader cannot be created or the file cannot be opened the caller
    // gets an empty header and its own checks fail as well.
    ImageFileInfo read{};
    TImageReader* reader = nullptr;
    EXPECT_EQ(ImageReaderCreate(kImageFilePng, &reader), kStatusOk);
    if (reader == nullptr) return read;
    SpecialKelFile file;
    file.SetSpec(SpecOf(path));
    EXPECT_EQ(file.Open(1), kStatusOk);
    ImageSourceInfo source;
    // Only the header is read, with no rows and no FinishRead. The callers use just the plain
    // values, such as resolution, colour space and sample count.
    if (reader->Open(&file, &source) == kStatusOk) {
        EXPECT_EQ(reader->ReadHeader(&read), kStatusOk);
    }
    reader->Close();
    reader->Release();
    file.Close();
    return read;
}

} // namespace

TEST(PngWrite, ResolutionIsStoredAsTheNearestWholePixelsPerMetre)
{
    TempFolder folder;
    const std::string path = folder.File("res.png");
    // pHYs holds whole numbers only, so the writer must round to the nearest: cutting off the
    // fraction would store 9999 for 254 dpi and 2834 for 72 dpi. Reading back is therefore not
    // exact, as 2.835 per millimetre is about 72.009 dpi.
    const struct {
        int32_t unit;
        double resolution;
        uint32_t perMetre;
        double perMillimetre; // read back
    } cases[] = {
        {kImageUnitPerMillimetre, 10, 10000, 10},
        {kImageUnitPerInch, 254, 10000, 10},  // 9999.99... before rounding
        {kImageUnitPerInch, 300, 11811, 11.811},
        {kImageUnitPerInch, 72, 2835, 2.835}, // 2834.65
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + (c.unit == kImageUnitPerInch ? " dpi" : " px/mm"));
        Raster raster = NoiseRaster(3, 2, 3, 8);
        ASSERT_EQ(WritePngWithWriter(path, InfoFor(raster, kColorRGB, c.unit, c.resolution), raster), kStatusOk);
        // libpng shows the number really stored and our reader shows its conversion, so an error
        // in the writer cannot be hidden by a matching one in the reader.
        const LibpngRead r = ReadWithLibpng(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.xPerMetre, c.perMetre);
        EXPECT_EQ(r.yPerMetre, c.perMetre);
        const ImageFileInfo read = ReadPngHeader(path);
        EXPECT_EQ(read.resolutionUnit, kImageUnitPerMillimetre);
        EXPECT_DOUBLE_EQ(read.xResolution, c.perMillimetre);
        EXPECT_DOUBLE_EQ(read.yResolution, c.perMillimetre);
    }
}

TEST(PngRead, PaletteWithTransparencyHasFourSamplesPerPixel)
{
    TempFolder folder;
    const std::string path = folder.File("palette.png");
    PngSpec spec;
    spec.colorType = PNG_COLOR_TYPE_PALETTE;
    spec.width = 2;
    spec.height = 1;
    spec.palette = {png_color{10, 20, 30}, png_color{200, 100, 50}};
    // One alpha for two palette entries: pixel 0 uses entry 0 and gets alpha 0, while pixel 1 uses
    // entry 1, which has none, and must get 255.
    spec.transparency = {0};
    spec.samples = {0, 1};
    ASSERT_TRUE(WriteWithLibpng(path, spec));
    const ImageFileInfo read = ReadPngHeader(path);
    EXPECT_EQ(read.colorSpace, kColorRGB);
    // The header must already count the alpha, because callers size their row buffers from
    // samplesPerPixel before any row is read.
    EXPECT_EQ(read.samplesPerPixel, 4);
    BufferPtr buffer = ReadImage(path);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(PixelBytes(buffer.get()), (std::vector<uint8_t>{10, 20, 30, 0, 200, 100, 50, 255}));
}

// What the writer makes, read by libpng: header, inverted grey, alpha, 16-bit
// byte order, packed low depths, pHYs and the interlace option.
TEST(PngWrite, LibpngReadsTheWrittenSamplesAndChunks)
{
    TempFolder folder;
    struct Case {
        const char* name;
        Raster raster;
        ColorDataType space;
        int interlace;
        int colorType;
        // The PNG sample libpng should read for memory sample index i.
        std::function<uint32_t(const Raster&, size_t)> expected;
        uint32_t pngChannels;
    };
    auto same = [](const Raster& r, size_t i) { return r.bits == 16 ? 0u : uint32_t(r.bytes[i]); };
    auto inverted = [](const Raster& r, size_t i) { return uint32_t(255 - r.bytes[i]); };
    // Grey is inverted within its own depth: at 2 bits a memory value of 1 is stored as 3 - 1 = 2.
    // With alpha only the even indices, the grey ones, are inverted. The 9 by 11 image is larger
    // than one 8 by 8 Adam7 tile in both directions.
    const Case cases[] = {
        {"grey", NoiseRaster(5, 4, 1, 8), kColorGray, 0, PNG_COLOR_TYPE_GRAY, inverted, 1},
        {"grey interlaced", NoiseRaster(9, 11, 1, 8), kColorGray, 1, PNG_COLOR_TYPE_GRAY, inverted, 1},
        {"rgb", NoiseRaster(5, 4, 3, 8), kColorRGB, 0, PNG_COLOR_TYPE_RGB, same, 3},
        {"rgb with alpha", NoiseRaster(5, 4, 4, 8), kColorRGB, 0, PNG_COLOR_TYPE_RGB_ALPHA, same, 4},
        {"grey with alpha", NoiseRaster(5, 4, 2, 8), kColorGray, 0, PNG_COLOR_TYPE_GRAY_ALPHA,
         [](const Raster& r, size_t i) { return uint32_t(i % 2 == 0 ? 255 - r.bytes[i] : r.bytes[i]); }, 2},
        {"grey 2-bit", MakeRaster(6, 3, 1, 8, [](uint32_t y, uint32_t x, uint32_t) { return (y + x) % 4; }), kColorGray,
         0, PNG_COLOR_TYPE_GRAY, [](const Raster& r, size_t i) { return uint32_t(3 - r.bytes[i]); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("out.png");
        ImageFileInfo info = PngInfoOf(c.raster, c.space);
        // The raster holds one sample per byte with values 0 to 3; declaring 2 bits here is what
        // makes the writer pack them.
        if (std::string(c.name) == "grey 2-bit") info.bitsPerSample = 2;
        PropertyList* options = PListCreate();
        PListSetInt(PListGetOrAddList(options, "PNG_WriterOptions"), "PNG_InterlaceOption", c.interlace);
        ASSERT_EQ(WritePngWithWriter(path, info, c.raster, options), kStatusOk);
        // The list belongs to the test, and the write has finished with it by the time the call
        // returns.
        PListFree(options, true);
        const LibpngRead r = ReadWithLibpng(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.width, c.raster.width);
        EXPECT_EQ(r.height, c.raster.height);
        EXPECT_EQ(r.colorType, c.colorType);
        EXPECT_EQ(r.depth, int(info.bitsPerSample));
        EXPECT_EQ(r.interlace, c.interlace);
        EXPECT_EQ(r.xPerMetre, 11811u);
        EXPECT_EQ(r.yPerMetre, 11811u);
        // Sizes agree even for the 2-bit case because libpng unpacks to one byte per sample. The
        // loop below depends on this, as it uses one index for both buffers.
        ASSERT_EQ(r.samples.size(), c.raster.bytes.size());
        size_t wrong = 0;
        for (size_t i = 0; i < r.samples.size(); ++i) wrong += r.samples[i] != c.expected(c.raster, i);
        EXPECT_EQ(wrong, 0u);
        // Read back through the front end, the image is the one written.
        if (info.bitsPerSample == 8) {
            // The 2-bit case is left out because reading widens it to 8 bits: memory value 1 is
            // stored as 2 and would come back as 255 - 2 * 85 = 85.
            BufferPtr back = ReadImage(path);
            ASSERT_TRUE(back);
            EXPECT_EQ(PixelBytes(back.get()), c.raster.bytes);
        }
    }
}

TEST(PngWrite, SixteenBitSamplesAreStoredMostSignificantByteFirst)
{
    TempFolder folder;
    const std::string path = folder.File("16.png");
    const Raster raster = NoiseRaster(3, 2, 1, 16);
    ASSERT_EQ(WritePngWithWriter(path, PngInfoOf(raster, kColorGray), raster), kStatusOk);
    const LibpngRead r = ReadWithLibpng(path);  // host-order words
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.depth, 16);
    for (uint32_t i = 0; i < 6; ++i) {
        uint16_t word;
        std::memcpy(&word, r.samples.data() + 2 * i, 2);
        // Inverting a 16-bit grey flips all its bits, since 65535 - v equals ~v in 16 bits. The
        // cast cuts off the higher bits that the wider arithmetic of ~ sets.
        EXPECT_EQ(word, uint16_t(~raster.Sample(i / 3, i % 3, 0)));
    }
    // Reading reduces to the high byte, inverted back to ink.
    BufferPtr back = ReadImage(path);
    ASSERT_TRUE(back);
    const std::vector<uint8_t> bytes = PixelBytes(back.get());
    // Inverting twice leaves the high byte unchanged: 0x1234 is stored as 0xEDCB, read as 0xED,
    // and 255 - 0xED gives 0x12.
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(bytes[i], raster.Sample(i / 3, i % 3, 0) >> 8);
}

TEST(PngWrite, ProfilesUpTo32KAreEmbeddedUnderTheirDescription)
{
    TempFolder folder;
    std::vector<uint8_t> profile = FileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_FALSE(profile.empty());
    const Raster raster = NoiseRaster(4, 4, 3, 8);
    // One size on each side of the 32768-byte limit, so both outcomes are covered.
    for (uint32_t size : {30000u, 40000u}) {
        SCOPED_TRACE(size);
        // The real profile grown to the size, its header's length field along.
        std::vector<uint8_t> grown = profile;
        grown.resize(size, 0);
        // An ICC profile begins with its own size, most significant byte first, and it must match
        // the length handed over. 30000 is 0x7530, giving the bytes 0, 0, 0x75, 0x30.
        grown[0] = uint8_t(size >> 24);
        grown[1] = uint8_t(size >> 16);
        grown[2] = uint8_t(size >> 8);
        grown[3] = uint8_t(size);
        ImageFileInfo info = PngInfoOf(raster, kColorRGB);
        info.profileLength = size;
        info.profileData = grown.data();
        Messages messages;
        const std::string path = folder.File("p.png");
        ASSERT_EQ(WritePngWithWriter(path, info, raster, nullptr, &messages), kStatusOk);
        const LibpngRead r = ReadWithLibpng(path);
        ASSERT_TRUE(r.ok);
        if (size <= 32768) {
            EXPECT_EQ(r.profile, grown);
            EXPECT_EQ(r.profileName, "Compatible with Adobe RGB (1998)");
        } else {
            // A profile that is too large does not fail the write: the image is stored without it,
            // and a single message tells the caller.
            EXPECT_TRUE(r.profile.empty());
            ASSERT_EQ(messages.texts.size(), 1u);
            EXPECT_EQ(messages.texts[0], "ICC Profile is too large (>32k) to embed");
        }
    }
}

TEST(PngWrite, RefusedInformation)
{
    TempFolder folder;
    // Four samples per pixel give 16 bytes, enough for the image each case below declares, so a
    // wrongly accepted case would not read past the raster.
    const Raster raster = NoiseRaster(2, 2, 4, 8);
    struct Case {
        ColorDataType space;
        uint32_t samples;
        uint32_t bits;
        // The first two cases use colour spaces the PNG writer refuses; the last two have a valid
        // space but a depth, 3 or 12, that PNG does not have.
        StatusCode status;
    } const cases[] = {
        {kColorCMYK, 4, 8, kStatusImageColorSpace},
        {kColorLab, 3, 8, kStatusImageColorSpace},
        {kColorRGB, 3, 3, kStatusUnsupportedBits},
        {kColorGray, 1, 12, kStatusUnsupportedBits},
    };
    for (const Case& c : cases) {
        ImageFileInfo info = PngInfoOf(raster, c.space);
        info.samplesPerPixel = c.samples;
        info.bitsPerSample = c.bits;
        EXPECT_EQ(WritePngWithWriter(folder.File("x.png"), info, raster), c.status);
    }
    TImageWriter* writer = nullptr;
    ASSERT_EQ(ImageWriterCreate(kImageFilePng, &writer), kStatusOk);
    // The writer has not been given a file, so the null argument must be caught before the writer
    // needs one.
    EXPECT_EQ(writer->WriteHeader(nullptr), kStatusIllegalArgument);
    writer->Release();
}

// Damaged files end in 20203 with libpng's message at the callback and no
// buffer; a header beyond the read limits is refused before any allocation.
TEST(PngRead, DamagedFilesAreRefused)
{
    TempFolder folder;
    const std::string good = folder.File("good.png");
    const Raster raster = NoiseRaster(40, 30, 3, 8);
    ASSERT_EQ(WritePngWithWriter(good, PngInfoOf(raster, kColorRGB), raster), kStatusOk);
    const std::vector<uint8_t> bytes = FileBytes(good);

    // Takes a file's content through the whole reader sequence and returns the first status that
    // is not OK. Later steps are skipped after a failure, but closing and releasing still happen.
    auto readStatus = [&](const std::vector<uint8_t>& content, Messages* messages) {
        const std::string path = folder.File("bad.png");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    std::streamsize(content.size()));
        TImageReader* reader = nullptr;
        ImageReaderCreate(kImageFilePng, &reader);
        SpecialKelFile file;
        file.SetSpec(SpecOf(path));
        file.Open(1);
        ImageFileInfo info{};
        StatusCode status = reader->Open(&file, nullptr);
        reader->SetMessageCallback(CollectMessage, reinterpret_cast<intptr_t>(messages));
        if (status == kStatusOk) status = reader->ReadHeader(&info);
        // The size comes from info even after a failed header, where zero fields give an empty
        // vector. A refused header must therefore not leave its huge dimensions behind here.
        std::vector<uint8_t> rows(size_t(info.width) * info.samplesPerPixel * info.height);
        if (status == kStatusOk) status = reader->ReadRows(rows.data(), info.height);
        if (status == kStatusOk) status = reader->FinishRead();
        reader->Close();
        reader->Release();
        file.Close();
        return status;
    };
    Messages truncated;
    // Noise hardly compresses, so half the file still has a whole header and breaks off in the
    // image data; the error has to come from decoding.
    EXPECT_EQ(readStatus({bytes.begin(), bytes.begin() + bytes.size() / 2}, &truncated), kStatusFileFormat);
    ASSERT_FALSE(truncated.texts.empty());
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(truncated.texts.back().rfind("PNG-Library ERROR: ", 0), 0u);

    // IHDR width 2^30 (CRC fixed up so that only the limit refuses it).
    std::vector<uint8_t> huge = bytes;
    // The signature takes bytes 0 to 7 and the chunk's length and type bytes 8 to 15, so the width
    // is at 16 to 19, most significant byte first: 0x40000000 is 2^30.
    huge[16] = 0x40;
    huge[17] = huge[18] = huge[19] = 0;
    // The checksum covers the four type bytes and the 13 data bytes, 17 in all from offset 12, but
    // not the length field. It is stored right after them at 29 to 32, most significant byte
    // first.
    const uint32_t crc = Crc32(huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = uint8_t(crc >> (24 - 8 * i));
    Messages limits;
    EXPECT_EQ(readStatus(huge, &limits), kStatusFileFormat);

    StatusCode status = kStatusOk;
    const std::string path = folder.File("bad.png");
    // The same kind of damage through the front end: 100 bytes cover the 8-byte signature and the
    // 25-byte header chunk but not the whole image data. ReadImage must return both an empty
    // buffer and the error status.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);
    EXPECT_FALSE(ReadImage(path, &status));
    EXPECT_EQ(status, kStatusFileFormat);
}

// Row by row, and for an interlaced file (decoded whole) at its one report.
TEST(PngRead, CancelGivesNoBuffer)
{
    TempFolder folder;
    const std::string path = folder.File("c.png");
    const Raster raster = NoiseRaster(8, 8, 3, 8);
    ASSERT_EQ(WritePngWithWriter(path, PngInfoOf(raster, kColorRGB), raster), kStatusOk);
    PngSpec interlaced;
    interlaced.width = interlaced.height = 8;
    interlaced.interlaced = true;
    interlaced.samples = NoiseRaster(8, 8, 1, 8).bytes;
    const std::string interlacedPath = folder.File("i.png");
    ASSERT_TRUE(WriteWithLibpng(interlacedPath, interlaced));
    // Reports up to 20000 let reading go on, so cancelling happens at a later report and not at
    // the very start. The interlaced file is cancelled only if its report lies above that value.
    auto cancel = [](intptr_t, int32_t progress) -> StatusCode {
        return StatusCode(progress > 20000 ? kStatusCancelled : kStatusOk);
    };
    for (const std::string& file : {path, interlacedPath}) {
        ImageBuffer* buffer = nullptr;
        const FileSpec spec = SpecOf(file);
        EXPECT_EQ(ImageFileRead(&spec, &buffer, cancel, 0), kStatusCancelled);
        EXPECT_EQ(buffer, nullptr);
    }
}

// An interlaced image is decoded whole into the caller's rows when they ask
// for all of them, and through the reader's own rows when they come one at a
// time: both give the same (inverted grey) samples.
TEST(PngRead, InterlacedRowsAreAlikeWholeOrOneAtATime)
{
    TempFolder folder;
    const std::string path = folder.File("adam7.png");
    // Sides of 37 and 23 are not multiples of 8, so the last Adam7 tiles are incomplete in both
    // directions.
    const Raster raster = NoiseRaster(37, 23, 1, 8);
    PngSpec spec;
    spec.width = raster.width;
    spec.height = raster.height;
    spec.interlaced = true;
    spec.samples = raster.bytes;
    ASSERT_TRUE(WriteWithLibpng(path, spec));

    // rowsPerCall must divide the height, or the last call would ask for rows beyond the image.
    // With 23 rows only 1 and 23 do.
    auto read = [&](uint32_t rowsPerCall) {
        TImageReader* reader = nullptr;
        EXPECT_EQ(ImageReaderCreate(kImageFilePng, &reader), kStatusOk);
        SpecialKelFile file;
        file.SetSpec(SpecOf(path));
        EXPECT_EQ(file.Open(1), kStatusOk);
        ImageFileInfo info{};
        EXPECT_EQ(reader->Open(&file, nullptr), kStatusOk);
        EXPECT_EQ(reader->ReadHeader(&info), kStatusOk);
        // For an interlaced file the reader proposes the full height, as no row is complete before
        // the last passes are decoded. Callers may still ask for fewer rows, which the second run
        // does.
        EXPECT_EQ(reader->RowsPerRead(), raster.height);
        std::vector<uint8_t> rows(raster.bytes.size());
        for (uint32_t y = 0; y < raster.height; y += rowsPerCall)
            EXPECT_EQ(reader->ReadRows(rows.data() + size_t(y) * raster.width, rowsPerCall), kStatusOk);
        EXPECT_EQ(reader->FinishRead(), kStatusOk);
        reader->Close();
        reader->Release();
        file.Close();
        return rows;
    };
    std::vector<uint8_t> inverted = raster.bytes;
    // The noise was written as PNG grey, so memory must hold its inverse.
    for (uint8_t& b : inverted) b = uint8_t(255 - b);
    EXPECT_EQ(read(raster.height), inverted);
    EXPECT_EQ(read(1), inverted);
}

// pngcheck, an independent PNG checker, reads our chunks: the header with
// interlacing, the profile under its description and 300 ppi as 11811 per
// metre; exiftool returns the embedded profile byte for byte.
TEST(PngWrite, ToolsReadTheChunks)
{
    if (!HaveTool("pngcheck") || !HaveTool("exiftool")) GTEST_SKIP() << "pngcheck or exiftool missing";
    TempFolder folder;
    const std::string path = folder.File("tool.png");
    const std::vector<uint8_t> profile = FileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_FALSE(profile.empty());
    const Raster raster = NoiseRaster(33, 17, 3, 8);
    ImageFileInfo info = PngInfoOf(raster, kColorRGB);
    info.profileLength = uint32_t(profile.size());
    info.profileData = const_cast<uint8_t*>(profile.data());
    PropertyList* options = PListCreate();
    PListSetInt(PListGetOrAddList(options, "PNG_WriterOptions"), "PNG_InterlaceOption", 1);
    ASSERT_EQ(WritePngWithWriter(path, info, raster, options), kStatusOk);
    PListFree(options, true);
    const std::string report = Output("pngcheck -v " + path);
    EXPECT_NE(report.find("33 x 17 image, 24-bit RGB, interlaced"), std::string::npos) << report;
    EXPECT_NE(report.find("profile name = Compatible with Adobe RGB (1998)"), std::string::npos) << report;
    EXPECT_NE(report.find("11811x11811 pixels/meter (300 dpi)"), std::string::npos) << report;
    EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
    const std::string extracted = Output("exiftool -b -ICC_Profile " + path);
    // The profile is binary and may contain zero bytes, so the expected string is built from the
    // whole range and not from a C string. Comparing inside EXPECT_TRUE keeps those bytes out of a
    // failure message.
    EXPECT_TRUE(extracted == std::string(profile.begin(), profile.end()));
}

// Real files decoded by netpbm's pngtopam, an independent reader, compared
// under our conventions: grey inverted, alpha as the extra channel, 16-bit
// samples by their high byte.
TEST(PngRead, RealFilesMatchPngtopam)
{
    if (!HaveTool("pngtopam")) GTEST_SKIP() << "netpbm missing";
    const std::string folder = "/usr/share/doc/libtiff-doc/manual/_images/";
    for (const char* name : {"esri.png", "safe.png", "weogeo.png", "leica.png"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + name;
        // The skip leaves the whole test, so files later in the list are not compared either once
        // one is missing.
        if (FileBytes(path).empty()) GTEST_SKIP() << path << " missing";
        // With -alphapam the alpha comes as one more plane next to the colours, the same layout as
        // our extra channel.
        const std::string pam = Output("pngtopam -alphapam " + path + " 2>/dev/null");
        const size_t end = pam.find("ENDHDR\n");
        ASSERT_NE(end, std::string::npos);
        int width = 0, height = 0, depth = 0, maxval = 0;
        char tupleType[64] = {};
        ASSERT_EQ(std::sscanf(pam.c_str(), "P7 WIDTH %d HEIGHT %d DEPTH %d MAXVAL %d TUPLTYPE %63s", &width, &height,
                              &depth, &maxval, tupleType),
                  5);
        // The samples start right after the 7 characters of ENDHDR and its newline.
        const std::string samples = pam.substr(end + 7);
        // PAM uses two bytes per sample, most significant first, once maxval exceeds 255. The size
        // check below makes sure that the indexing in the comparison stays inside the string.
        const size_t bytes = maxval > 255 ? 2 : 1;
        ASSERT_EQ(samples.size(), size_t(width) * height * depth * bytes);

        StatusCode status = kStatusOk;
        BufferPtr buffer = ReadImage(path, &status);
        ASSERT_EQ(status, kStatusOk);
        ASSERT_EQ(buffer->width, width);
        ASSERT_EQ(buffer->height, height);
        // Matching only the start also accepts GRAYSCALE_ALPHA, which is grey with an extra
        // channel for us.
        const bool gray = std::string(tupleType).rfind("GRAYSCALE", 0) == 0;
        EXPECT_EQ(buffer->colorSpace, gray ? kColorGray : kColorRGB);
        ASSERT_EQ(ImageBufferPixelSize(buffer.get()), depth);
        const std::vector<uint8_t> ours = PixelBytes(buffer.get());
        size_t wrong = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            uint8_t theirs = uint8_t(samples[i * bytes]);  // the high byte comes first
            // Only the first sample of a pixel is grey. With a depth of 2 the even indices are
            // inverted and the odd ones, the alpha, are compared as they are.
            if (gray && i % size_t(depth) == 0) theirs = uint8_t(255 - theirs);
            wrong += ours[i] != theirs;
        }
        EXPECT_EQ(wrong, 0u);
    }
}
