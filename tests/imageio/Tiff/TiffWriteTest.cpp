// Writing TIFF: the exact layout of the program's one form, and every colour
// form it writes read back by libtiff with the file's samples.
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"
#include "imageio/Tiff/TiffCodec.h"
#include "tests/imageio/ImageTestSupport.h"
#include "support/TiffWriting.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>

namespace {

// Writes small noise images as TIFF and checks them from three sides: the raw bytes through
// Directory, the samples as libtiff reads them, and the memory form ReadImage returns. WriteBuffer
// takes the front end, ImageFileWrite, with an ImageBuffer, while WriteTiffWithWriter hands an
// ImageFileInfo and rows to the writer, which lets tests use 16-bit forms the front end refuses.
// The little-endian helpers join single bytes, so host byte order and alignment do not matter, but
// the caller must keep the offset within the string.
uint16_t TiffLe16(const std::string& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t TiffLe32(const std::string& b, size_t at)
{
    return uint32_t(TiffLe16(b, at)) | uint32_t(TiffLe16(b, at + 2)) << 16;
}

struct Entry {
    uint16_t type;
    uint32_t count;
    // The entry's last four bytes as one number: the data itself when it fits, otherwise its
    // offset in the file. A lone SHORT reads correctly because the two bytes after it are zero.
    uint32_t value;
};

// The directory of a little-endian file we wrote, by tag.
std::map<uint16_t, Entry> Directory(const std::string& bytes)
{
    std::map<uint16_t, Entry> entries;
    // Bytes 4 to 7 of the header locate the first directory, the only one walked here.
    const uint32_t offset = TiffLe32(bytes, 4);
    const uint16_t count = TiffLe16(bytes, offset);
    for (uint16_t i = 0; i < count; ++i) {
        // A two-byte count precedes the 12-byte entries, each holding tag, type, count and value.
        // With the directory at 8, entry 0 starts at 10 and entry 1 at 22. A repeated tag would
        // overwrite its predecessor in the map, so the map's size counts distinct tags.
        const size_t e = offset + 2 + 12 * size_t(i);
        entries[TiffLe16(bytes, e)] = Entry{TiffLe16(bytes, e + 2), TiffLe32(bytes, e + 4), TiffLe32(bytes, e + 8)};
    }
    return entries;
}

std::string WriteBuffer(const TempFolder& folder, const std::string& name, ImageBuffer* buffer)
{
    const std::string path = folder.File(name);
    // Not fatal, so the path is returned even after a failed write and the caller's own checks
    // then fail too.
    EXPECT_EQ(ImageFileWrite(path.c_str(), buffer, kImageWriteTiff, nullptr, 0), kStatusOk);
    return path;
}

// Writes through a TTiffWriter with the given information and rows.
StatusCode WriteTiffWithWriter(const std::string& path, ImageFileInfo info, const Raster& raster,
                               const ImageSourceInfo* source = nullptr)
{
    return WriteTiffThroughWriter(path, info, raster.bytes.data(), raster.height, source);
}

}  // namespace

TEST(TiffWrite, SmallRgbImageHasTheFixedLayout)
{
    TempFolder folder;
    BufferPtr buffer(BufferOf(NoiseRaster(3, 2, 3, 8), kColorRGB, 0));
    const std::string path = WriteBuffer(folder, "rgb.tif", buffer.get());
    const std::string bytes = folder.Read("rgb.tif");
    // The header takes 8 bytes and the directory 2 + 13 * 12 + 4 = 162, ending at 170. Three
    // SHORTs of BitsPerSample reach 176, two 8-byte resolutions reach 192, and 3 * 2 pixels of 3
    // bytes add the last 18. A new tag or out-of-line value moves every offset checked below.
    ASSERT_EQ(bytes.size(), 192u + 18u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
    EXPECT_EQ(TiffLe32(bytes, 4), 8u);
    const auto dir = Directory(bytes);
    ASSERT_EQ(dir.size(), 13u);
    EXPECT_EQ(dir.at(258).value, 170u);  // BitsPerSample, 6 bytes out of line
    EXPECT_EQ(dir.at(282).value, 176u);
    EXPECT_EQ(dir.at(283).value, 184u);
    EXPECT_EQ(dir.at(273).value, 192u);  // pixels
    EXPECT_EQ(dir.at(279).value, 18u);
    EXPECT_EQ(dir.at(262).value, 2u);
    // Without extra channels the ExtraSamples tag is left out altogether.
    EXPECT_EQ(dir.count(338), 0u);
    // A resolution is a rational, numerator before denominator: 72/1.
    EXPECT_EQ(TiffLe32(bytes, 176), 72u);
    EXPECT_EQ(TiffLe32(bytes, 180), 1u);
    const std::vector<uint8_t> pixels = PixelBytes(buffer.get());
    EXPECT_EQ(bytes.substr(192), std::string(pixels.begin(), pixels.end()));

    // tiffdump, an independent reader of the layout, sees the same offsets.
    if (HaveTool("tiffdump")) {
        const std::string dump = Output("tiffdump '" + path + "' 2>&1");
        EXPECT_NE(dump.find("Directory 0: offset 8 (0x8) next 0"), std::string::npos) << dump;
        // Matches the tag number, type, type number and count that tiffdump prints for an entry,
        // so the number of matches is the number of entries.
        const std::regex entry(R"(\(\d+\) [A-Z]+ \(\d+\) \d+<)");
        const auto entryLines = size_t(std::distance(std::sregex_iterator(dump.begin(), dump.end(), entry),
                                                     std::sregex_iterator()));
        EXPECT_EQ(entryLines, 13u) << dump;
        EXPECT_NE(dump.find("BitsPerSample (258) SHORT (3) 3<8 8 8>"), std::string::npos) << dump;
        EXPECT_NE(dump.find("StripOffsets (273) LONG (4) 1<192>"), std::string::npos) << dump;
    }
}

TEST(TiffWrite, GreyWithOneExtraChannelKeepsTheValuesInTheEntry)
{
    TempFolder folder;
    BufferPtr buffer(BufferOf(NoiseRaster(4, 3, 2, 8), kColorGray, 1));
    WriteBuffer(folder, "g.tif", buffer.get());
    const auto dir = Directory(folder.Read("g.tif"));
    EXPECT_EQ(dir.at(258).count, 2u);
    // Two SHORTs just fill the four value bytes, so this is 8 | 8 << 16 and not an offset.
    EXPECT_EQ(dir.at(258).value, 0x00080008u);
    EXPECT_EQ(dir.at(277).value, 2u);
    EXPECT_EQ(dir.at(338).count, 1u);
    // In TIFF terms 1 means associated alpha. A single extra channel is marked so, unlike several,
    // which are listed as unspecified.
    EXPECT_EQ(dir.at(338).value, 1u);
}

TEST(TiffWrite, SeveralExtraChannelsAreListedOneByOne)
{
    // ExtraSamples with count 1 and the value n would be refused by TIFF
    // readers for n > 2; each channel is listed as unspecified instead.
    TempFolder folder;
    BufferPtr buffer(BufferOf(NoiseRaster(5, 2, 7, 8), kColorCMYK, 3));
    const std::string path = WriteBuffer(folder, "x.tif", buffer.get());
    const auto dir = Directory(folder.Read("x.tif"));
    // Three SHORTs need six bytes, so the entry's value is an offset here and only the count is
    // compared; tiffinfo below shows the values themselves.
    EXPECT_EQ(dir.at(338).count, 3u);
    const LibtiffRead read = ReadWithLibtiff(path);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.raster.samples, 7);
    EXPECT_EQ(read.raster.bytes, PixelBytes(buffer.get()));
    // libtiff's own dump of every tag and sample finds nothing to complain of.
    if (HaveTool("tiffinfo")) {
        const std::string info = Output("tiffinfo -D '" + path + "' 2>&1");
        EXPECT_NE(info.find("Extra Samples: 3<unspecified, unspecified, unspecified>"), std::string::npos) << info;
        EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
        EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    }
}

TEST(TiffWrite, LibtiffReadsEveryColourFormWithTheFileSamples)
{
    // Memory form -> file form: Lab gets signed a and b (16-bit ones in
    // steps of 1/256 from the colour kernel's words), inks after the fourth
    // of 5 to 10 n-colour channels are inverted, the rest as held.
    struct Case {
        const char* name;
        ColorDataType space;
        int extra;
        uint16_t bits;
        // TIFF's codes: 0 white is zero, 1 black is zero, 2 RGB, 5 separated, 8 CIELab. Grey held
        // as ink goes out as 0, so its samples need no inversion.
        uint16_t photometric;
    } cases[] = {
        {"gray8", kColorGray, 0, 8, 0},     {"gray16", kColorGray, 0, 16, 0},
        {"light8", kColorGrayInverted, 0, 8, 1}, {"rgb8", kColorRGB, 0, 8, 2},
        {"rgb16", kColorRGB, 0, 16, 2},     {"rgba8", kColorRGB, 1, 8, 2},
        {"cmyk8", kColorCMYK, 0, 8, 5},     {"cmyk16", kColorCMYK, 2, 16, 5},
        {"6clr8", kColor6CLR, 1, 8, 5},     {"4clr16", kColor4CLR, 0, 16, 5},
        {"lab8", kColorLab, 0, 8, 8},       {"lab16", kColorLab, 0, 16, 8},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t samples = uint16_t(ColorGetChannelCount(c.space) + c.extra);
        const Raster raster = NoiseRaster(9, 4, samples, c.bits, 7);
        // Zeroed, so the fields not set below, the profile among them, start out empty.
        ImageFileInfo info{};
        info.colorSpace = c.space;
        info.width = raster.width;
        info.height = raster.height;
        info.samplesPerPixel = samples;
        info.bitsPerSample = c.bits;
        info.resolutionUnit = kImageUnitPerInch;
        info.xResolution = info.yResolution = 300;
        const std::string path = folder.File(std::string(c.name) + ".tif");
        ASSERT_EQ(WriteTiffWithWriter(path, info, raster), kStatusOk);
        const LibtiffRead read = ReadWithLibtiff(path);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.photometric, c.photometric);
        ASSERT_EQ(read.raster.bytes.size(), raster.bytes.size());
        const int channels = ColorGetChannelCount(c.space);
        for (uint32_t y = 0; y < raster.height; ++y) {
            for (uint32_t x = 0; x < raster.width; ++x) {
                for (uint32_t s = 0; s < samples; ++s) {
                    uint32_t expected = raster.Sample(y, x, s);
                    const uint32_t top = c.bits == 8 ? 0xFF : 0xFFFF;
                    if (c.space == kColorLab && (s == 1 || s == 2) && c.bits == 16) {
                        // Kernel words spread 0..65535 over -128..127, so 32896 is neutral: 32896
                        // * 255 / 65535 - 128 = 0. The file holds signed steps of 1/256, hence a
                        // tolerance of half a step for rounding plus a little for floating point.
                        const double kernel = expected * 255.0 / 65535 - 128;
                        ASSERT_NEAR(int16_t(read.raster.Sample(y, x, s)) / 256.0, kernel, 0.5 / 256 + 1e-9)
                            << y << "," << x << "," << s;
                        continue;
                    }
                    // Only 8-bit a and b get here, as the 16-bit ones were dealt with above.
                    // Adding 0x80 within a byte turns offset into signed: neutral 0x80 becomes
                    // 0x00 and 0xFF becomes 0x7F.
                    if (c.space == kColorLab && (s == 1 || s == 2)) expected = (expected + 0x80) & top;
                    // Scales 0..65535 down to 0..65280 in integers: for 65535 the shifted term is
                    // 255, leaving 65280, and 0 stays 0.
                    if (c.space == kColorLab && s == 0 && c.bits == 16)
                        expected = expected - ((expected * 255u + 256u) >> 16);
                    // For 6clr8 this inverts samples 4 and 5, so 200 becomes 55, while sample 6 is
                    // the extra channel and keeps its value.
                    if (c.bits == 8 && channels >= 5 && s >= 4 && s < uint32_t(channels)) expected = top - expected;
                    ASSERT_EQ(read.raster.Sample(y, x, s), expected) << y << "," << x << "," << s;
                }
            }
        }
        // And our reader returns the memory form we wrote.
        StatusCode status = kStatusOk;
        BufferPtr back = ReadImage(path, &status);
        ASSERT_EQ(status, kStatusOk);
        // Some spaces do not survive the trip: light grey returns as ink, and both n-colour forms
        // return as CMYK.
        EXPECT_EQ(back->colorSpace, c.space == kColorGrayInverted ? kColorGray : (c.space == kColor6CLR || c.space == kColor4CLR ? kColorCMYK : c.space));
        EXPECT_EQ(back->bitsPerSample, c.bits);
        // Byte equality holds only where the reader undoes what the writer did. Light grey comes
        // back as ink, so it is left out.
        if (c.space != kColorGrayInverted && c.bits == 8 && channels <= 4) {
            EXPECT_EQ(PixelBytes(back.get()), raster.bytes);
        }
        if (c.space == kColorLab && c.bits == 16) {
            // L is stored on 0..65280 in the file, a and b in steps of 1/256:
            // back within one code.
            const std::vector<uint8_t> bytes = PixelBytes(back.get());
            // Borrows the raster's shape so that Sample can address the bytes read back. Inside
            // this block the name hides the libtiff result.
            Raster read = raster;
            read.bytes = bytes;
            for (uint32_t y = 0; y < raster.height; ++y)
                for (uint32_t x = 0; x < raster.width; ++x) {
                    // The file's L scale has 255 fewer codes than memory, so some neighbouring
                    // values merge and exact equality cannot be asked for.
                    EXPECT_NEAR(double(read.Sample(y, x, 0)), double(raster.Sample(y, x, 0)), 1.0);
                    EXPECT_NEAR(double(read.Sample(y, x, 1)), double(raster.Sample(y, x, 1)), 1.0);
                    EXPECT_NEAR(double(read.Sample(y, x, 2)), double(raster.Sample(y, x, 2)), 1.0);
                }
        }
    }
}

TEST(TiffWrite, UnsupportedFormsAreRefused)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(2, 2, 3, 8);
    ImageFileInfo info{};
    info.colorSpace = kColorRGB;
    info.width = info.height = 2;
    info.samplesPerPixel = 3;
    // One field is wrong at a time, so each status can be traced to its cause: first the depth
    // with a good colour space, then the space with a good depth.
    info.bitsPerSample = 4;
    EXPECT_EQ(WriteTiffWithWriter(folder.File("a.tif"), info, raster), kStatusUnsupportedBits);
    info.bitsPerSample = 8;
    info.colorSpace = kColorLabS;
    EXPECT_EQ(WriteTiffWithWriter(folder.File("b.tif"), info, raster), kStatusTiffDataType);
    info.colorSpace = kColor3CLR;
    EXPECT_EQ(WriteTiffWithWriter(folder.File("c.tif"), info, raster), kStatusTiffDataType);
    // Kind 20 is unknown as well, yet the null result pointer is what gets reported.
    EXPECT_EQ(ImageWriterCreate(20, nullptr), kStatusIllegalArgument);
    // A non-null start value, never dereferenced, shows that a failed create clears the pointer.
    TImageWriter* writer = reinterpret_cast<TImageWriter*>(1);
    EXPECT_EQ(ImageWriterCreate(20, &writer), kStatusUnknownFileFormat);
    EXPECT_EQ(writer, nullptr);
}

TEST(TiffWrite, ResolutionUnitsAreConvertedToTiffUnits)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(2, 2, 1, 8);
    struct Case {
        int32_t unit;
        double x, y;
        // 1 is no unit, 2 the inch, 3 the centimetre. TIFF has no millimetre, so 11.8 per
        // millimetre must arrive as 118 per centimetre.
        uint16_t tiffUnit;
        float tiffX, tiffY;
    } cases[] = {{kImageUnitPerInch, 300, 150, 2, 300, 150},
                 {kImageUnitPerMillimetre, 11.8, 4, 3, 118, 40},
                 {kImageUnitNone, 2.5, 1, 1, 2.5f, 1}};
    for (const Case& c : cases) {
        ImageFileInfo info{};
        info.colorSpace = kColorGray;
        info.width = info.height = 2;
        info.samplesPerPixel = 1;
        info.bitsPerSample = 8;
        info.resolutionUnit = c.unit;
        info.xResolution = c.x;
        info.yResolution = c.y;
        const std::string path = folder.File("r.tif");
        ASSERT_EQ(WriteTiffWithWriter(path, info, raster), kStatusOk);
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        // TIFFGetField is variadic and the compiler cannot check its pointers: the unit must be a
        // uint16_t and the resolutions floats, or libtiff writes the wrong number of bytes.
        uint16_t unit = 0;
        float x = 0, y = 0;
        TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
        TIFFClose(tif);
        EXPECT_EQ(unit, c.tiffUnit);
        EXPECT_NEAR(x, c.tiffX, 1e-3);
        EXPECT_NEAR(y, c.tiffY, 1e-3);
    }
}

TEST(TiffWrite, FrontEndWriteKeepsNoHalfFileAndReportsProgress)
{
    TempFolder folder;
    const std::string path = folder.Write("old.tif", "previous content");
    // A 16-bit buffer is refused before anything is written; the old file
    // is kept and no temporary file is left.
    const Raster raster16 = NoiseRaster(4, 4, 3, 16);
    BufferPtr wide(BufferOf(raster16, kColorRGB, 0));
    EXPECT_EQ(ImageFileWrite(path.c_str(), wide.get(), kImageWriteTiff, nullptr, 0), kStatusNotDefined);
    // A colour space TIFF cannot take fails after the file was begun.
    BufferPtr labs(BufferOf(NoiseRaster(4, 4, 3, 8), kColorLabS, 0));
    EXPECT_EQ(ImageFileWrite(path.c_str(), labs.get(), kImageWriteTiff, nullptr, 0), kStatusTiffDataType);
    EXPECT_EQ(folder.Read("old.tif"), "previous content");
    EXPECT_EQ(folder.EntryCount(), 1u);
    // This buffer would fail with kStatusTiffDataType by itself, so the other statuses here show
    // that path and format are checked before the colour space.
    EXPECT_EQ(ImageFileWrite(nullptr, labs.get(), kImageWriteTiff, nullptr, 0), kStatusFileInvalidDesc);
    EXPECT_EQ(ImageFileWrite(path.c_str(), nullptr, kImageWriteTiff, nullptr, 0), kStatusIllegalArgument);
    EXPECT_EQ(ImageFileWrite(path.c_str(), labs.get(), 7, nullptr, 0), kStatusFileFormat);

    // A successful write replaces the file; progress rises to 65535, and a
    // cancel answer does not stop a write.
    BufferPtr rgb(BufferOf(NoiseRaster(10, 6, 3, 8), kColorRGB, 0));
    std::vector<int32_t> reports;
    // Captures nothing, so it converts to a plain function pointer; the vector travels through the
    // user value instead.
    auto record = [](intptr_t user, int32_t value) -> StatusCode {
        reinterpret_cast<std::vector<int32_t>*>(user)->push_back(value);
        return kStatusCancelled;
    };
    ASSERT_EQ(ImageFileWrite(path.c_str(), rgb.get(), kImageWriteTiff, record, reinterpret_cast<intptr_t>(&reports)),
              kStatusOk);
    // One report for each of the six rows, so the cancel answer given at the first did not cut the
    // write short.
    ASSERT_EQ(reports.size(), 6u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 65535);
    // Still a single entry: the new file took the old one's name and no temporary file stayed
    // behind.
    EXPECT_EQ(folder.EntryCount(), 1u);
    EXPECT_EQ(ReadWithLibtiff(path).raster.bytes, PixelBytes(rgb.get()));
}

TEST(TiffWrite, ProfileIsEmbeddedByteForByte)
{
    const char* profilePath = "/usr/share/color/icc/sRGB.icc";
    MemHandle block = nullptr;
    uint32_t length = 0;
    if (FileLoad(profilePath, &block, &length) != kStatusOk) GTEST_SKIP() << "no sRGB.icc";
    // Copied out before MemDispose, since the locked pointer is of no use once the block is gone.
    std::string profile(static_cast<const char*>(MemLock(block)), length);
    MemDispose(block);
    TempFolder folder;
    const Raster raster = NoiseRaster(5, 3, 3, 8);
    ImageFileInfo info{};
    info.colorSpace = kColorRGB;
    info.width = 5;
    info.height = 3;
    info.samplesPerPixel = 3;
    info.bitsPerSample = 8;
    info.resolutionUnit = kImageUnitPerInch;
    info.xResolution = info.yResolution = 72;
    info.profileLength = uint32_t(profile.size());
    // Points into the string's own storage, so profile must stay alive and unchanged until the
    // write is done.
    info.profileData = reinterpret_cast<uint8_t*>(profile.data());
    const std::string path = folder.File("p.tif");
    ASSERT_EQ(WriteTiffWithWriter(path, info, raster), kStatusOk);
    // The pixels must still be found and intact with a profile in the file; this part is checked
    // even without exiftool.
    EXPECT_EQ(ReadWithLibtiff(path).raster.bytes, raster.bytes);
    if (HaveTool("exiftool")) {
        ASSERT_TRUE(RunCommand("exiftool -b -ICC_Profile '" + path + "' > '" + folder.File("out.icc") + "'"));
        EXPECT_EQ(folder.Read("out.icc"), profile);
    }
}
