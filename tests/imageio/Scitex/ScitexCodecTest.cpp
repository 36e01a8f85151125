// Scitex CT through the codec objects and the front end: the header fields
// byte by byte, the separation layout with its odd-width padding, the
// parameter block carried through a rewrite, and the checks of the reader.
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"
#include "tests/imageio/ImageTestSupport.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "support/NonFiniteNumberTokens.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Only the header of an image of the given size, as the writer makes it.
std::string HeaderOf(const TempFolder& folder, uint32_t width, uint32_t height, int32_t unit, double resolution)
{
    // The raster has dimensions but no bytes, which is enough because no rows are written: the
    // file ends after the header. The empty buffer must never reach a call that reads pixels.
    ImageFileInfo info = InfoFor(Raster{width, height, 1, 8, {}}, kColorGray, unit, resolution);
    TImageWriter* writer = nullptr;
    EXPECT_EQ(ImageWriterCreate(kImageFileScitexCT, &writer), kStatusOk);
    SpecialKelFile file;
    file.SetSpec(SpecOf(folder.File("header.sct")));
    EXPECT_EQ(file.Open(2), kStatusOk);
    EXPECT_EQ(writer->Open(&file, nullptr, nullptr), kStatusOk);
    EXPECT_EQ(writer->WriteHeader(&info), kStatusOk);
    // The writer is closed and released while the file it was opened on is still open, and the
    // file is closed before its bytes are read back.
    writer->Close();
    writer->Release();
    file.Close();
    return folder.Read("header.sct");
}

// The header information the reader gives for the file at path.
ImageFileInfo ReadHeaderOf(const std::string& path, StatusCode* status)
{
    // Zeroed, so a failed open returns an empty description rather than stray values.
    ImageFileInfo info{};
    TImageReader* reader = nullptr;
    EXPECT_EQ(ImageReaderCreate(kImageFileScitexCT, &reader), kStatusOk);
    SpecialKelFile in;
    in.SetSpec(SpecOf(path));
    EXPECT_EQ(in.Open(1), kStatusOk);
    *status = reader->Open(&in, nullptr);
    // The header is read only after a successful open, so status keeps the first failure. Callers
    // must check it before they use the returned fields.
    if (*status == kStatusOk) *status = reader->ReadHeader(&info);
    reader->Close();
    reader->Release();
    in.Close();
    return info;
}

}  // namespace

TEST(ScitexWrite, CmykHeaderFieldsAndSeparations)
{
    TempFolder folder;
    const std::string path = folder.File("cmyk.sct");
    // Width and height differ, so a writer that swapped the two would fail the size and count
    // checks below.
    const Raster raster = NoiseRaster(300, 200, 4, 8);
    ImageFileInfo info = InfoFor(raster, kColorCMYK, kImageUnitPerInch, 300);
    ASSERT_EQ(WriteWithCodec(kImageFileScitexCT, path, &info, raster.bytes.data()), kStatusOk);
    const std::string b = folder.Read("cmyk.sct");
    // Two header blocks of 1024 bytes, then 240000 bytes of samples, 242048 in all. This has to be
    // an ASSERT because the lines below index into the string.
    ASSERT_EQ(b.size(), 2048u + 300 * 200 * 4);
    EXPECT_EQ(b.substr(0, 80), "Test.sct" + std::string(72, ' '));
    EXPECT_EQ(b.substr(80, 2), "CT");
    // 80 + 2 + 942 = 1024, so the zeros run exactly to the start of the parameter block.
    EXPECT_EQ(b.substr(82, 942), std::string(942, '\0'));
    // The unit byte: 1 for inches, 0 for millimetres. The separation count and a two-byte mask
    // follow it.
    EXPECT_EQ(b[1024], 1);
    EXPECT_EQ(b[1025], 4);
    EXPECT_EQ(b[1026], 0);
    EXPECT_EQ(b[1027], 0x0F);
    // Height comes before width: 200 / 300 = 0.66666667 inch, then 300 / 300 = 1 inch. A size
    // takes 14 characters: sign, point, eight digits, E, exponent sign and two exponent digits.
    EXPECT_EQ(b.substr(1028, 14), "+.66666667E+00");
    EXPECT_EQ(b.substr(1042, 14), "+.10000000E+01");
    // The counts keep the same order, lines and then pixels, as a sign and eleven digits.
    EXPECT_EQ(b.substr(1056, 12), "+00000000200");
    EXPECT_EQ(b.substr(1068, 12), "+00000000300");
    EXPECT_EQ(b.substr(1080, 968), std::string(968, '\0'));
    // Line 0: the cyan separation first, stored as 255 - ink.
    EXPECT_EQ(uint8_t(b[2048]), 255 - raster.Sample(0, 0, 0));
    // Separations follow one another within a line instead of being interleaved by pixel, so
    // magenta starts one width, 300 bytes, after cyan.
    EXPECT_EQ(uint8_t(b[2048 + 300]), 255 - raster.Sample(0, 0, 1));
    EXPECT_EQ(uint8_t(b[2048 + 1200 + 3 * 300 + 7]), 255 - raster.Sample(1, 7, 3));

    BufferPtr back = ReadImage(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->colorSpace, kColorCMYK);
    EXPECT_EQ(back->extraChannels, 0);
    EXPECT_EQ(PixelBytes(back.get()), raster.bytes);
}

// Checks how height divided by resolution becomes text. 999999999 / 1e9 = 0.999999999 would need a
// ninth digit, so it rounds to 1 and is written as .1 with exponent 1. 5 / 100 = 0.05 keeps its
// leading zero and exponent 0 instead of taking a negative exponent. Without a resolution, 720
// lines at 72 per inch are 10 inches or 254 mm.
TEST(ScitexWrite, SizeFields)
{
    TempFolder folder;
    struct Case {
        uint32_t height;
        int32_t unit;
        double resolution;
        const char* field;
    } const cases[] = {
        {3000, kImageUnitPerInch, 300, "+.10000000E+02"},        // exactly 10 inches
        {200, kImageUnitPerInch, 300, "+.66666667E+00"},
        {999999999, kImageUnitPerInch, 1e9, "+.10000000E+01"},   // rounds up to 1: renormalised
        {720, kImageUnitPerInch, 0, "+.10000000E+02"},           // no resolution: 72 per inch
        {720, kImageUnitPerMillimetre, 0, "+.25400000E+03"},     // and 72 per inch in millimetres
        {5, kImageUnitPerMillimetre, 100, "+.05000000E+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // The width stays at 4 because only the height field at 1028 is compared.
        const std::string b = HeaderOf(folder, 4, c.height, c.unit, c.resolution);
        ASSERT_EQ(b.size(), 2048u);
        EXPECT_EQ(b.substr(1028, 14), c.field);
        EXPECT_EQ(b[1024], c.unit == kImageUnitPerInch ? 1 : 0);
    }
}

// A width of 3 is stored as 4 bytes per separation line. The three colour spaces cover both
// polarities: grey and CMYK are stored as 255 minus the sample, RGB unchanged.
TEST(ScitexWrite, OddWidthsPadEachSeparationLine)
{
    TempFolder folder;
    struct Case {
        ColorDataType space;
        uint16_t samples;
        uint8_t mask;
        bool inverted;
    } const cases[] = {{kColorRGB, 3, 0x07, false}, {kColorGray, 1, 0x08, true}, {kColorCMYK, 4, 0x0F, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        const std::string path = folder.File("odd.sct");
        const Raster raster = NoiseRaster(3, 2, c.samples, 8, c.samples);
        ImageFileInfo info = InfoFor(raster, c.space, kImageUnitPerMillimetre, 4);
        ASSERT_EQ(WriteWithCodec(kImageFileScitexCT, path, &info, raster.bytes.data()), kStatusOk);
        const std::string b = folder.Read("odd.sct");
        // With the pad byte, two RGB lines give 2048 + 2 * 3 * 4 = 2072 bytes; without it there
        // would be 2066.
        ASSERT_EQ(b.size(), 2048u + 2 * c.samples * 4);
        EXPECT_EQ(b[1025], char(c.samples));
        EXPECT_EQ(b[1027], char(c.mask));
        for (uint32_t line = 0; line < 2; ++line)
            for (uint32_t s = 0; s < c.samples; ++s) {
                const size_t at = 2048 + (line * c.samples + s) * 4;
                for (uint32_t x = 0; x < 3; ++x) {
                    const uint32_t v = raster.Sample(line, x, s);
                    EXPECT_EQ(uint8_t(b[at + x]), c.inverted ? 255 - v : v);
                }
                // The pad byte is zero in the inverted spaces too; it is not an inverted sample.
                EXPECT_EQ(b[at + 3], '\0');
            }
        // Reading back must drop the pad bytes and undo the inversion, or the pixels would shift
        // or come out negative.
        BufferPtr back = ReadImage(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->colorSpace, c.space);
        EXPECT_EQ(PixelBytes(back.get()), raster.bytes);
    }
}

TEST(ScitexWrite, RewriteKeepsTheSourcesOtherFieldsButDescribesTheImageWritten)
{
    TempFolder folder;
    const Raster cmyk = NoiseRaster(4, 2, 4, 8);
    ImageFileInfo info = InfoFor(cmyk, kColorCMYK, kImageUnitPerInch, 200);
    const std::string first = folder.File("first.sct");
    ASSERT_EQ(WriteWithCodec(kImageFileScitexCT, first, &info, cmyk.bytes.data()), kStatusOk);
    std::string bytes = folder.Read("first.sct");
    // Offset 100 of the block lies past the sizes and counts, which end at offset 56. A nonzero
    // value shows whether the writer copied the block or cleared it.
    bytes[1024 + 100] = 0x55;  // a field the program does not interpret
    folder.Write("first.sct", bytes);

    TImageReader* reader = nullptr;
    ASSERT_EQ(ImageReaderCreate(kImageFileScitexCT, &reader), kStatusOk);
    SpecialKelFile in;
    in.SetSpec(SpecOf(first));
    ASSERT_EQ(in.Open(1), kStatusOk);
    // Filled by the reader's Open and handed to the writer's Open below, which is how the block
    // travels. The reader and its file stay open until the writer has finished.
    ImageSourceInfo source;
    ASSERT_EQ(reader->Open(&in, &source), kStatusOk);
    ASSERT_EQ(source.fileType, kImageFileScitexCT);
    ImageFileInfo read{};
    ASSERT_EQ(reader->ReadHeader(&read), kStatusOk);
    EXPECT_EQ(read.resolutionUnit, kImageUnitPerInch);
    // The resolution is derived again from pixels and a size in rounded decimal text, so it is
    // compared with a tolerance.
    EXPECT_NEAR(read.xResolution, 200, 1e-4);

    // A grey image of another size and unit written with the source's block:
    // the fields the writer does not interpret are kept, the unit, sizes and
    // counts are the written image's.
    const Raster gray = NoiseRaster(6, 3, 1, 8);
    ImageFileInfo grayInfo = InfoFor(gray, kColorGray, kImageUnitPerMillimetre, 1);
    TImageWriter* writer = nullptr;
    ASSERT_EQ(ImageWriterCreate(kImageFileScitexCT, &writer), kStatusOk);
    SpecialKelFile out;
    out.SetSpec(SpecOf(folder.File("second.sct")));
    ASSERT_EQ(out.Open(2), kStatusOk);
    ASSERT_EQ(writer->Open(&out, &source, nullptr), kStatusOk);
    ASSERT_EQ(writer->WriteHeader(&grayInfo), kStatusOk);
    ASSERT_EQ(writer->WriteRows(gray.bytes.data(), 3), kStatusOk);
    writer->Close();
    writer->Release();
    out.Close();
    reader->Close();
    reader->Release();
    in.Close();

    const std::string second = folder.Read("second.sct");
    std::string expected = bytes.substr(1024, 256);
    // The first 56 bytes are what the writer sets itself: 4 bytes of unit, separation count and
    // mask, two sizes of 14 and two counts of 12. A fresh header for the same 6 x 3 grey image
    // supplies them; the other 200 bytes must match the source.
    expected.replace(0, 56, HeaderOf(folder, 6, 3, kImageUnitPerMillimetre, 1).substr(1024, 56));
    EXPECT_EQ(second.substr(1024, 256), expected);
    EXPECT_EQ(uint8_t(second[1024 + 100]), 0x55);
    BufferPtr back = ReadImage(folder.File("second.sct"));
    ASSERT_TRUE(back);
    EXPECT_EQ(PixelBytes(back.get()), gray.bytes);
}

TEST(ScitexWrite, RefusedInformation)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(2, 2, 5, 8);
    struct Case {
        ColorDataType space;
        uint32_t samples;
        uint32_t bits;
        StatusCode status;
    } const cases[] = {
        {kColorCMYK, 4, 16, kStatusUnsupportedBits},
        {kColorLab, 3, 8, kStatusImageColorSpace},
        {kColorCMYK, 5, 8, kStatusFileFormat},  // an extra channel
    };
    for (const Case& c : cases) {
        // The description starts from the five-sample raster and then has its sample count and
        // depth overridden, so the cases differ in the description alone.
        ImageFileInfo info = InfoFor(raster, c.space, kImageUnitPerInch, 72);
        info.samplesPerPixel = c.samples;
        info.bitsPerSample = c.bits;
        EXPECT_EQ(WriteWithCodec(kImageFileScitexCT, folder.File("x.sct"), &info, raster.bytes.data()), c.status);
    }
}

TEST(ScitexRead, HeaderChecks)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(4, 3, 3, 8);
    ImageFileInfo info = InfoFor(raster, kColorRGB, kImageUnitPerInch, 72);
    ASSERT_EQ(WriteWithCodec(kImageFileScitexCT, folder.File("good.sct"), &info, raster.bytes.data()), kStatusOk);
    const std::string good = folder.Read("good.sct");
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        StatusCode status;
    } const cases[] = {
        {"two separations", [](std::string& b) { b[1025] = 2; }, kStatusGeneralError},
        {"no lines", [](std::string& b) { b.replace(1056, 12, "+00000000000"); }, kStatusFileFormat},
        {"negative lines", [](std::string& b) { b.replace(1056, 12, "-00000000003"); }, kStatusFileFormat},
        {"lines beyond the cap", [](std::string& b) { b.replace(1056, 12, "+09999999999"); }, kStatusFileFormat},
        {"no pixels", [](std::string& b) { b.replace(1068, 12, "+00000000000"); }, kStatusFileFormat},
        {"pixels not a number", [](std::string& b) { b.replace(1068, 12, "xxxxxxxxxxxx"); }, kStatusFileFormat},
        {"data cut short", [](std::string& b) { b.resize(b.size() - 5); }, kStatusUnexpectedEof},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage is applied to a fresh copy, so the cases do not add up.
        std::string bytes = good;
        c.damage(bytes);
        StatusCode status = kStatusOk;
        EXPECT_FALSE(ReadImage(folder.Write("bad.sct", bytes), &status));
        EXPECT_EQ(status, c.status);
    }
    // Zero sizes in units leave the resolution at 0 instead of dividing.
    std::string bytes = good;
    // 28 characters cover both size fields and stop just before the line count at 1056, so the
    // image dimensions stay valid.
    bytes.replace(1028, 28, std::string(28, '0'));
    BufferPtr buffer = ReadImage(folder.Write("zero.sct", bytes));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(PixelBytes(buffer.get()), raster.bytes);
}

// A size in units that is no finite number, or beyond a double's range, is
// no size: the resolution is unknown (0), as for a size of 0, and so is one
// that a size too small for its pixels would make infinite. The pixels read
// all the same.
TEST(ScitexRead, SizesThatAreNoFiniteNumberGiveNoResolution)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(4, 3, 3, 8);
    ImageFileInfo info = InfoFor(raster, kColorRGB, kImageUnitPerInch, 72);
    const std::string path = folder.File("sizes.sct");
    ASSERT_EQ(WriteWithCodec(kImageFileScitexCT, path, &info, raster.bytes.data()), kStatusOk);
    const std::string good = folder.Read("sizes.sct");
    // The first is a finite value of 1e-311, but 4 pixels divided by it overflow to infinity. The
    // second is itself beyond a double.
    std::vector<std::string> sizes = {"+.1E-310", "+.1E+999"};
    // Longer tokens do not fit the field, and 14 - size.size() below would wrap around for them.
    for (const std::string& token : NonFiniteNumberTokens())
        if (token.size() <= 14) sizes.push_back(token);
    for (const std::string& size : sizes) {
        SCOPED_TRACE(size);
        // One size is spoilt at a time, so the other must still give 72 and show that the two are
        // judged separately.
        for (const size_t field : {size_t(1028), size_t(1042)}) {
            std::string bytes = good;
            // Padding to exactly 14 bytes keeps the following fields at their offsets.
            bytes.replace(field, 14, size + std::string(14 - size.size(), '\0'));
            folder.Write("sizes.sct", bytes);
            StatusCode status = kStatusOk;
            const ImageFileInfo read = ReadHeaderOf(path, &status);
            ASSERT_EQ(status, kStatusOk);
            // The field at 1028 is the height and so decides yResolution; the one at 1042 is the
            // width and decides xResolution.
            EXPECT_EQ(field == 1028 ? read.yResolution : read.xResolution, 0.0);
            EXPECT_NEAR(field == 1028 ? read.xResolution : read.yResolution, 72, 1e-4);
            BufferPtr buffer = ReadImage(path);
            ASSERT_TRUE(buffer);
            EXPECT_EQ(PixelBytes(buffer.get()), raster.bytes);
        }
    }
}

// ImageMagick's read-only Scitex CT coder reads what we write with the same
// pixels: it takes 1, 3 and 4 separations, gives CMYK as ink (as memory
// holds it), grey as light (255 minus memory) and RGB as it is. The odd
// width exercises the padded separation lines.
TEST(ScitexTools, ImageMagickReadsOurFiles)
{
    const char* tool = "convert-im6.q16";
    if (!HaveTool(tool)) GTEST_SKIP() << "ImageMagick missing";
    TempFolder folder;
    const struct {
        ColorDataType space;
        uint16_t samples;
        const char* form;
        bool invert;
    } cases[] = {{kColorGray, 1, "gray", true}, {kColorRGB, 3, "rgb", false}, {kColorCMYK, 4, "cmyk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // 13 pixels make separation lines of 14 bytes.
        const Raster raster = NoiseRaster(13, 6, c.samples, 8, 5);
        ImageFileInfo info = InfoFor(raster, c.space, kImageUnitPerInch, 150);
        const std::string path = folder.File(std::string(c.form) + ".sct");
        ASSERT_EQ(WriteWithCodec(kImageFileScitexCT, path, &info, raster.bytes.data()), kStatusOk);
        // The tool writes headerless 8-bit interleaved samples to standard output, the order the
        // raster has in memory, so the two compare byte by byte.
        const std::string theirs = Output(std::string(tool) + " " + path + " -depth 8 " + c.form + ":- 2>/dev/null");
        ASSERT_EQ(theirs.size(), raster.bytes.size());
        // Mismatches are counted, so a wrong polarity gives one failure with a total instead of
        // one per byte.
        size_t wrong = 0;
        for (size_t i = 0; i < theirs.size(); ++i)
            wrong += uint8_t(theirs[i]) != (c.invert ? 255 - raster.bytes[i] : raster.bytes[i]);
        EXPECT_EQ(wrong, 0u);
    }
}
