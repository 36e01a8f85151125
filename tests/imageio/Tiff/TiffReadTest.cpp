// Reading TIFF: files written by libtiff and its tools in every variant the
// codec accepts read pixel-identical to their uncompressed little-endian
// twins; everything else is refused with its status, and broken files never
// come back as pictures.
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"
#include "imageio/Tiff/TiffCodec.h"
#include "support/TiffWriting.h"
#include "tests/imageio/ImageTestSupport.h"

#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Form {
    const char* name;
    uint16_t photometric;
    uint16_t samples;
    uint16_t bits;
    uint16_t extra;
    ColorDataType memorySpace;
};

const Form kForms[] = {
    {"miniswhite8", PHOTOMETRIC_MINISWHITE, 1, 8, 0, kColorGray},
    {"minisblack16", PHOTOMETRIC_MINISBLACK, 1, 16, 0, kColorGray},
    {"rgb8", PHOTOMETRIC_RGB, 3, 8, 0, kColorRGB},
    {"rgb16", PHOTOMETRIC_RGB, 3, 16, 0, kColorRGB},
    {"rgba8", PHOTOMETRIC_RGB, 4, 8, 1, kColorRGB},
    {"cmyk8", PHOTOMETRIC_SEPARATED, 4, 8, 0, kColorCMYK},
    {"cmyk16", PHOTOMETRIC_SEPARATED, 4, 16, 0, kColorCMYK},
    {"cielab8", PHOTOMETRIC_CIELAB, 3, 8, 0, kColorLab},
    {"icclab16", PHOTOMETRIC_ICCLAB, 3, 16, 0, kColorLab},
};

struct Variant {
    const char* name;
    uint16_t compression;
    uint16_t predictor;
    bool bigEndian;
    uint32_t rowsPerStrip;
};

const Variant kVariants[] = {
    {"mm", COMPRESSION_NONE, 1, true, 0},
    {"strips", COMPRESSION_NONE, 1, false, 3},
    {"lzw", COMPRESSION_LZW, 1, false, 0},
    {"lzw-mm-strips", COMPRESSION_LZW, 1, true, 5},
    {"lzw2", COMPRESSION_LZW, 2, false, 0},
    {"lzw2-mm-strips", COMPRESSION_LZW, 2, true, 4},
    {"packbits", COMPRESSION_PACKBITS, 1, false, 0},
    {"packbits-mm-strips", COMPRESSION_PACKBITS, 1, true, 7},
};

std::string WriteForm(const TempFolder& folder, const std::string& name, const Raster& raster, const Form& form,
                      LibtiffOptions options = {})
{
    options.photometric = form.photometric;
    options.extraSamples = form.extra;
    const std::string path = folder.File(name);
    EXPECT_TRUE(WriteWithLibtiff(path, raster, options)) << name;
    return path;
}

// Sets the value of an in-line entry of a little-endian file (and its count
// when given).
void PatchTag(std::string* bytes, uint16_t tag, uint32_t value, uint32_t count = 0)
{
    auto le16 = [&](size_t at) { return uint16_t(uint8_t((*bytes)[at]) | uint8_t((*bytes)[at + 1]) << 8); };
    uint32_t offset;
    std::memcpy(&offset, bytes->data() + 4, 4);
    const uint16_t entries = le16(offset);
    for (uint16_t i = 0; i < entries; ++i) {
        const size_t e = offset + 2 + 12 * size_t(i);
        if (le16(e) != tag) continue;
        if (count != 0) std::memcpy(bytes->data() + e + 4, &count, 4);
        if (le16(e + 2) == 3 && count <= 1) {
            const uint16_t v = uint16_t(value);
            std::memcpy(bytes->data() + e + 8, &v, 2);
        } else {
            std::memcpy(bytes->data() + e + 8, &value, 4);
        }
        return;
    }
    ADD_FAILURE() << "tag " << tag << " not in file";
}

StatusCode ReadStatus(const std::string& path)
{
    StatusCode status = kStatusOk;
    BufferPtr buffer = ReadImage(path, &status);
    EXPECT_EQ(buffer == nullptr, status != kStatusOk);
    return status;
}

}  // namespace

TEST(TiffRead, UncompressedFilesGiveTheMemoryForm)
{
    // Ink amounts for grey and CMYK, light for RGB, unsigned Lab.
    TempFolder folder;
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        const Raster raster = NoiseRaster(13, 9, form.samples, form.bits, 5);
        const std::string path = WriteForm(folder, std::string(form.name) + ".tif", raster, form);
        StatusCode status = kStatusOk;
        BufferPtr buffer = ReadImage(path, &status);
        ASSERT_EQ(status, kStatusOk);
        EXPECT_EQ(buffer->colorSpace, form.memorySpace);
        EXPECT_EQ(buffer->extraChannels, form.extra);
        EXPECT_EQ(buffer->bitsPerSample, form.bits);
        ASSERT_EQ(buffer->width, 13);
        ASSERT_EQ(buffer->height, 9);
        Raster expected = raster;
        const uint32_t top = form.bits == 8 ? 0xFF : 0xFFFF;
        for (uint32_t y = 0; y < raster.height; ++y) {
            for (uint32_t x = 0; x < raster.width; ++x) {
                if (form.photometric == PHOTOMETRIC_MINISBLACK) expected.SetSample(y, x, 0, top - raster.Sample(y, x, 0));
                if (form.photometric == PHOTOMETRIC_CIELAB)
                    for (uint32_t s : {1u, 2u}) expected.SetSample(y, x, s, (raster.Sample(y, x, s) + 0x80) & 0xFF);
            }
        }
        EXPECT_EQ(PixelBytes(buffer.get()), expected.bytes);
    }
}

TEST(TiffRead, SixteenBitCieLabIsTheColourKernelsLabBothWays)
{
    // A 16-bit CIELab file holds L* on 0..65280 and a*, b* signed in steps
    // of 1/256; a picture holds the colour kernel's words (a* = b* = 0 at
    // 32896), which the ICC engine, the display and the read-out take. Read,
    // each file colour decodes to itself within a word (a* past 127 to
    // 127); written, the kernel's words give the file's numbers within a
    // step. Greys are exact both ways.
    struct Case {
        const char* name;
        double L, a, b;
    } cases[] = {
        {"grey 50", 50, 0, 0},       {"white", 100, 0, 0},          {"black", 0, 0, 0},
        {"ends", 100, 127, -128},    {"other ends", 0, -128, 127},  {"quarters", 62.5, 10.25, -33.75},
        {"small", 41.25, -0.5, 0.25}, {"past 127 in the file", 70, 127.75, -127.5},
    };
    const uint32_t width = uint32_t(std::size(cases));
    const Raster file = MakeRaster(width, 1, 3, 16, [&](uint32_t, uint32_t x, uint32_t s) {
        const Case& c = cases[x];
        if (s == 0) return uint32_t(std::lround(c.L * 652.8));
        return uint32_t(uint16_t(int16_t(std::lround((s == 1 ? c.a : c.b) * 256))));
    });
    TempFolder folder;
    LibtiffOptions options;
    options.photometric = PHOTOMETRIC_CIELAB;
    const std::string path = folder.File("cielab16.tif");
    ASSERT_TRUE(WriteWithLibtiff(path, file, options));
    StatusCode status = kStatusOk;
    BufferPtr buffer = ReadImage(path, &status);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_EQ(buffer->colorSpace, kColorLab);
    ASSERT_EQ(buffer->bitsPerSample, 16);
    const std::vector<uint8_t> bytes = PixelBytes(buffer.get());
    std::vector<uint16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), bytes.size());

    std::vector<uint16_t> kernel(size_t(width) * 3);
    for (uint32_t x = 0; x < width; ++x) {
        const Case& c = cases[x];
        SCOPED_TRACE(c.name);
        double lab[10] = {};
        ASSERT_EQ(ColorDecode16Scaled(kColorLab, &words[3 * x], lab), kStatusOk);
        EXPECT_NEAR(lab[0], c.L, 100.0 / 65535);
        EXPECT_NEAR(lab[1], std::min(c.a, 127.0), 255.0 / 65535);
        EXPECT_NEAR(lab[2], std::min(c.b, 127.0), 255.0 / 65535);
        if (c.a == 0 && c.b == 0) {
            EXPECT_EQ(words[3 * x + 1], 32896);
            EXPECT_EQ(words[3 * x + 2], 32896);
        }
        const double values[10] = {c.L, std::min(c.a, 127.0), std::min(c.b, 127.0)};
        ASSERT_EQ(ColorEncode16Scaled(kColorLab, values, &kernel[3 * x]), kStatusOk);
    }

    const std::string written = folder.File("written.tif");
    ASSERT_EQ(WriteSixteenBitTiff(written, kColorLab, width, 1, kernel), kStatusOk);
    const LibtiffRead read = ReadWithLibtiff(written);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.photometric, PHOTOMETRIC_CIELAB);
    for (uint32_t x = 0; x < width; ++x) {
        const Case& c = cases[x];
        SCOPED_TRACE(c.name);
        EXPECT_LE(std::abs(long(read.raster.Sample(0, x, 0)) - std::lround(c.L * 652.8)), 1);
        for (uint32_t s : {1u, 2u}) {
            const double wanted = std::min(s == 1 ? c.a : c.b, 127.0) * 256;
            const double got = int16_t(uint16_t(read.raster.Sample(0, x, s)));
            if (wanted == 0)
                EXPECT_EQ(got, 0) << "channel " << s;
            else
                EXPECT_NEAR(got, wanted, 1.0) << "channel " << s;
        }
    }
}

TEST(TiffRead, EveryAcceptedVariantMatchesItsUncompressedTwin)
{
    TempFolder folder;
    for (const Form& form : kForms) {
        // Wide enough that LZW tables fill and clear, and 16-bit predictor
        // sums wrap.
        const Raster raster = NoiseRaster(67, 23, form.samples, form.bits, 11);
        const std::string twinPath = WriteForm(folder, std::string(form.name) + "-twin.tif", raster, form);
        BufferPtr twin = ReadImage(twinPath);
        ASSERT_TRUE(twin) << form.name;
        const std::vector<uint8_t> expected = PixelBytes(twin.get());
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(std::string(form.name) + " " + variant.name);
            LibtiffOptions options;
            options.compression = variant.compression;
            options.predictor = variant.predictor;
            options.bigEndian = variant.bigEndian;
            options.rowsPerStrip = variant.rowsPerStrip;
            const std::string path =
                WriteForm(folder, std::string(form.name) + "-" + variant.name + ".tif", raster, form, options);
            StatusCode status = kStatusOk;
            BufferPtr buffer = ReadImage(path, &status);
            ASSERT_EQ(status, kStatusOk);
            EXPECT_EQ(buffer->colorSpace, twin->colorSpace);
            EXPECT_EQ(PixelBytes(buffer.get()), expected);
        }
    }
}

TEST(TiffRead, OtherCompressionsLayoutsAndModelsAreRefused)
{
    TempFolder folder;
    const Raster rgb = NoiseRaster(16, 16, 3, 8);
    const Form rgbForm = {"rgb", PHOTOMETRIC_RGB, 3, 8, 0, kColorRGB};
    struct Case {
        const char* name;
        std::function<std::string()> make;
        StatusCode expected;
    } cases[] = {
        {"deflate",
         [&] {
             LibtiffOptions o;
             o.compression = COMPRESSION_ADOBE_DEFLATE;
             return WriteForm(folder, "zip.tif", rgb, rgbForm, o);
         },
         kStatusTiffCompressed},
        {"jpeg",
         [&] {
             // A JPEG-compressed file must not be taken for LZW with a
             // predictor.
             std::string bytes = folder.Read(WriteForm(folder, "j0.tif", rgb, rgbForm).substr(folder.Path().size() + 1));
             PatchTag(&bytes, 259, 7);
             return folder.Write("jpeg.tif", bytes);
         },
         kStatusTiffCompressed},
        {"predictor3",
         [&] {
             LibtiffOptions o;
             o.compression = COMPRESSION_LZW;
             o.predictor = 2;
             std::string bytes = folder.Read(WriteForm(folder, "p2.tif", rgb, rgbForm, o).substr(folder.Path().size() + 1));
             PatchTag(&bytes, 317, 3);
             return folder.Write("p3.tif", bytes);
         },
         kStatusTiffCompressed},
        {"palette",
         [&] {
             const Form palette = {"palette", PHOTOMETRIC_PALETTE, 1, 8, 0, 0};
             LibtiffOptions o;
             o.moreTags = [](TIFF* tif) {
                 std::vector<uint16_t> map(256, 0);
                 TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
             };
             return WriteForm(folder, "palette.tif", NoiseRaster(16, 16, 1, 8), palette, o);
         },
         kStatusTiffNoColorSpace},
        {"4-bit",
         [&] {
             const Form gray = {"g4", PHOTOMETRIC_MINISWHITE, 1, 8, 0, kColorGray};
             std::string bytes = folder.Read(WriteForm(folder, "g8.tif", MakeRaster(16, 4, 1, 8, [](uint32_t, uint32_t, uint32_t) { return 0x5A; }), gray).substr(folder.Path().size() + 1));
             PatchTag(&bytes, 258, 4);
             return folder.Write("g4.tif", bytes);
         },
         kStatusUnsupportedBits},
        {"planes",
         [&] {
             std::string bytes = folder.Read(WriteForm(folder, "pl.tif", rgb, rgbForm).substr(folder.Path().size() + 1));
             PatchTag(&bytes, 284, 2);
             return folder.Write("planes.tif", bytes);
         },
         kStatusTiffDataType},
        {"fewer samples than channels",
         [&] {
             std::string bytes = folder.Read(WriteForm(folder, "s.tif", rgb, rgbForm).substr(folder.Path().size() + 1));
             PatchTag(&bytes, 277, 2);
             return folder.Write("samples.tif", bytes);
         },
         kStatusTiffIo},
        {"bad magic", [&] { return folder.Write("magic.tif", std::string("II\x2b\0\x08\0\0\0", 8)); }, kStatusTiffIo},
        {"directory past the end",
         [&] { return folder.Write("ifd.tif", std::string("II*\0\xff\0\0\0", 8)); },
         kStatusTiffIo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make();
        EXPECT_EQ(ReadStatus(path), c.expected);
    }
}

TEST(TiffRead, TiledFilesAreNeverReadAsPixels)
{
    if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp missing";
    TempFolder folder;
    const Form rgbForm = {"rgb", PHOTOMETRIC_RGB, 3, 8, 0, kColorRGB};
    const std::string path = WriteForm(folder, "s.tif", NoiseRaster(64, 64, 3, 8), rgbForm);
    ASSERT_TRUE(RunCommand("tiffcp -t -w 16 -l 16 '" + path + "' '" + folder.File("t.tif") + "'"));
    EXPECT_NE(ReadStatus(folder.File("t.tif")), kStatusOk);
}

TEST(TiffRead, InconsistentSizesAndShortDataAreErrorsNotPictures)
{
    TempFolder folder;
    const Form rgbForm = {"rgb", PHOTOMETRIC_RGB, 3, 8, 0, kColorRGB};
    const Raster raster = NoiseRaster(20, 12, 3, 8);
    LibtiffOptions strips;
    strips.rowsPerStrip = 4;
    const std::string base = folder.Read(WriteForm(folder, "base.tif", raster, rgbForm, strips).substr(folder.Path().size() + 1));
    LibtiffOptions lzwOptions;
    lzwOptions.compression = COMPRESSION_LZW;
    const std::string lzw = folder.Read(WriteForm(folder, "lzw.tif", raster, rgbForm, lzwOptions).substr(folder.Path().size() + 1));
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        StatusCode expected;
    } cases[] = {
        {"pixels beyond any buffer",
         [&] {
             std::string b = base;
             PatchTag(&b, 256, 60000);
             PatchTag(&b, 257, 60000);
             return b;
         },
         kStatusOutOfMemory},
        {"more pixels than the file holds",
         [&] {
             std::string b = base;
             PatchTag(&b, 257, 5000);
             return b;
         },
         kStatusTiffIo},
        {"truncated pixel data", [&] { return base.substr(0, base.size() - 100); }, kStatusTiffIo},
        {"strip arrays of different lengths",
         [&] {
             // Two strip offsets, three byte counts: only two strips exist.
             std::string b = base;
             uint32_t offset;
             std::memcpy(&offset, b.data() + 4, 4);
             const uint16_t entries = uint16_t(uint8_t(b[offset]) | uint8_t(b[offset + 1]) << 8);
             for (uint16_t i = 0; i < entries; ++i) {
                 const size_t e = offset + 2 + 12 * size_t(i);
                 if (uint8_t(b[e]) == (273 & 0xFF) && uint8_t(b[e + 1]) == (273 >> 8)) b[e + 4] = 2;
             }
             return b;
         },
         kStatusTiffIo},
        {"LZW data cut short",
         [&] {
             std::string b = lzw;
             uint32_t offset;
             std::memcpy(&offset, b.data() + 4, 4);
             const uint16_t entries = uint16_t(uint8_t(b[offset]) | uint8_t(b[offset + 1]) << 8);
             for (uint16_t i = 0; i < entries; ++i) {
                 const size_t e = offset + 2 + 12 * size_t(i);
                 if (uint8_t(b[e]) != (279 & 0xFF) || uint8_t(b[e + 1]) != (279 >> 8)) continue;
                 uint32_t count = 0;
                 std::memcpy(&count, b.data() + e + 8, uint8_t(b[e + 2]) == 3 ? 2 : 4);
                 PatchTag(&b, 279, count / 2);
             }
             return b;
         },
         kStatusTiffIo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadStatus(folder.Write("case.tif", c.bytes())), c.expected);
    }
}

TEST(TiffRead, ProgressRisesToTheEndAndACancelLeavesNoBuffer)
{
    TempFolder folder;
    const Form rgbForm = {"rgb", PHOTOMETRIC_RGB, 3, 8, 0, kColorRGB};
    // Large enough for several decode pieces of 65535 bytes.
    const std::string path = WriteForm(folder, "p.tif", NoiseRaster(300, 200, 3, 8), rgbForm);
    const FileSpec spec = SpecOf(path);
    std::vector<int32_t> reports;
    auto record = [](intptr_t user, int32_t value) -> StatusCode {
        reinterpret_cast<std::vector<int32_t>*>(user)->push_back(value);
        return kStatusOk;
    };
    ImageBuffer* buffer = nullptr;
    ASSERT_EQ(ImageFileRead(&spec, &buffer, record, reinterpret_cast<intptr_t>(&reports)), kStatusOk);
    BufferPtr hold(buffer);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 65535);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    struct Countdown {
        int calls;
    } countdown{2};
    auto cancel = [](intptr_t user, int32_t) -> StatusCode {
        auto* c = reinterpret_cast<Countdown*>(user);
        return --c->calls <= 0 ? kStatusCancelled : kStatusOk;
    };
    buffer = reinterpret_cast<ImageBuffer*>(1);
    EXPECT_EQ(ImageFileRead(&spec, &buffer, cancel, reinterpret_cast<intptr_t>(&countdown)), kStatusCancelled);
    EXPECT_EQ(buffer, nullptr);

    // The same through the sampled route: the buffer is freed.
    countdown.calls = 2;
    ImageBuffer* scaled = nullptr;
    EXPECT_EQ(ImageFileReadScaled(&spec, &scaled, 100, 100, cancel, reinterpret_cast<intptr_t>(&countdown)),
              kStatusCancelled);
    EXPECT_EQ(scaled, nullptr);
}

TEST(TiffRead, FrontEndArgumentsAndTypes)
{
    TempFolder folder;
    ImageBuffer* buffer = nullptr;
    EXPECT_EQ(ImageFileRead(nullptr, &buffer, nullptr, 0), kStatusFileInvalidDesc);
    const FileSpec text = SpecOf(folder.Write("t.txt", "just text"));
    EXPECT_EQ(ImageFileRead(&text, &buffer, nullptr, 0), kStatusFileFormat);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(ImageFileGetInfo(&text, nullptr, nullptr, nullptr), kStatusFileFormat);
    EXPECT_EQ(ImageFileGetInfo(nullptr, nullptr, nullptr, nullptr), kStatusFileInvalidDesc);
    ImageBuffer* sampled = ImageBufferNew();
    EXPECT_EQ(ImageFileReadSampled(&text, sampled, 0, 0, nullptr, 0), kStatusFileFormat);  // and freed

    const Form light = {"light", PHOTOMETRIC_MINISBLACK, 1, 8, 0, kColorGray};
    const FileSpec tiff = SpecOf(WriteForm(folder, "l.tif", NoiseRaster(31, 17, 1, 8), light));
    ColorDataType space = 0;
    int32_t width = 0, height = 0;
    ASSERT_EQ(ImageFileGetInfo(&tiff, &space, &width, &height), kStatusOk);
    EXPECT_EQ(space, kColorGray);
    EXPECT_EQ(width, 31);
    EXPECT_EQ(height, 17);
    const Form lab = {"lab", PHOTOMETRIC_CIELAB, 3, 8, 0, kColorLab};
    const FileSpec labSpec = SpecOf(WriteForm(folder, "lab.tif", NoiseRaster(3, 3, 3, 8), lab));
    ASSERT_EQ(ImageFileGetInfo(&labSpec, &space, nullptr, nullptr), kStatusOk);
    EXPECT_EQ(space, kColorLabS);
}

TEST(TiffReader, HeaderResolutionProfileAndRows)
{
    TempFolder folder;
    const Form rgbForm = {"rgb", PHOTOMETRIC_RGB, 3, 8, 0, kColorRGB};
    const std::string profile = "not really a profile, but bytes to carry";
    struct Case {
        uint16_t unit;
        float x, y;
        int32_t expectedUnit;
        double expectedX, expectedY;
    } cases[] = {{RESUNIT_INCH, 300, 150, kImageUnitPerInch, 300, 150},
                 {RESUNIT_CENTIMETER, 300, 150, kImageUnitPerMillimetre, 30, 15},
                 {RESUNIT_NONE, 7, 3, kImageUnitNone, 7, 3}};
    const Raster raster = NoiseRaster(40, 30, 3, 8);
    for (const Case& c : cases) {
        LibtiffOptions options;
        options.compression = COMPRESSION_LZW;
        options.predictor = 2;
        options.rowsPerStrip = 7;
        options.moreTags = [&](TIFF* tif) {
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, c.unit);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, c.x);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, c.y);
            TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(profile.size()), profile.data());
        };
        const std::string path = WriteForm(folder, "r.tif", raster, rgbForm, options);
        TImageReader* reader = nullptr;
        ASSERT_EQ(ImageReaderCreate(kImageFileTiff, &reader), kStatusOk);
        SpecialKelFile file;
        file.SetSpec(SpecOf(path));
        file.SetBuffer(nullptr, 4096);
        ASSERT_EQ(file.Open(1), kStatusOk);
        ImageSourceInfo source;
        ASSERT_EQ(reader->Open(&file, &source), kStatusOk);
        EXPECT_EQ(source.fileType, kImageFileTiff);
        ImageFileInfo info{};
        info.orientationFlags = 5;
        ASSERT_EQ(reader->ReadHeader(&info), kStatusOk);
        EXPECT_EQ(info.resolutionUnit, c.expectedUnit);
        EXPECT_DOUBLE_EQ(info.xResolution, c.expectedX);
        EXPECT_DOUBLE_EQ(info.yResolution, c.expectedY);
        EXPECT_EQ(info.orientationFlags, 0u);
        ASSERT_EQ(info.profileLength, profile.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(info.profileData), info.profileLength), profile);
        // Rows one by one (the predictor spans decoder calls) equal libtiff's.
        std::vector<uint8_t> rows(raster.bytes.size());
        for (uint32_t y = 0; y < raster.height; ++y)
            ASSERT_EQ(reader->ReadRows(rows.data() + y * raster.RowBytes(), 1), kStatusOk);
        EXPECT_EQ(rows, raster.bytes);
        // Past the last row there is nothing more: an error, not 255s.
        EXPECT_EQ(reader->ReadRows(rows.data(), 1), kStatusTiffIo);
        EXPECT_EQ(reader->FinishRead(), kStatusOk);
        EXPECT_EQ(info.profileLength, 0u);
        EXPECT_EQ(info.profileData, nullptr);
        reader->Close();
        reader->Release();
    }
}

TEST(TiffReader, ProfileFieldsAreClearedWhenTheFileHasNone)
{
    TempFolder folder;
    const Form grayForm = {"g", PHOTOMETRIC_MINISWHITE, 1, 8, 0, kColorGray};
    const std::string path = WriteForm(folder, "g.tif", NoiseRaster(4, 4, 1, 8), grayForm);
    TImageReader* reader = nullptr;
    ASSERT_EQ(ImageReaderCreate(kImageFileTiff, &reader), kStatusOk);
    SpecialKelFile file;
    file.SetSpec(SpecOf(path));
    ASSERT_EQ(file.Open(1), kStatusOk);
    ASSERT_EQ(reader->Open(&file, nullptr), kStatusOk);
    uint8_t stale = 0;
    ImageFileInfo info{};
    info.profileLength = 99;
    info.profileData = &stale;
    ASSERT_EQ(reader->ReadHeader(&info), kStatusOk);
    EXPECT_EQ(info.profileLength, 0u);
    EXPECT_EQ(info.profileData, nullptr);
    EXPECT_EQ(reader->ReadHeader(nullptr), kStatusIllegalArgument);
    ImageCodecRelease(reader);
    ImageCodecRelease(nullptr);
}

TEST(TiffReader, RewriteWithTheSourceInformationKeepsCarriedTags)
{
    TempFolder folder;
    const Form rgbForm = {"rgb", PHOTOMETRIC_RGB, 3, 8, 0, kColorRGB};
    const Raster raster = NoiseRaster(9, 5, 3, 8);
    const std::string iptc = std::string("\x1c\x02\x00\x00\x02\x00\x02", 7) + "caption";
    const std::string photoshop = "8BIM\x04\x04 resource bytes";
    const std::string description = "A carried description";
    LibtiffOptions options;
    options.bigEndian = true;
    options.moreTags = [&](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
        // libtiff stores this tag as bytes (UNDEFINED).
        TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, uint32_t(iptc.size()), iptc.data());
        TIFFSetField(tif, TIFFTAG_PHOTOSHOP, uint32_t(photoshop.size()), photoshop.data());
    };
    const std::string source = WriteForm(folder, "src.tif", raster, rgbForm, options);

    TImageReader* reader = nullptr;
    TImageWriter* writer = nullptr;
    ASSERT_EQ(ImageReaderCreate(kImageFileTiff, &reader), kStatusOk);
    ASSERT_EQ(ImageWriterCreate(kImageFileTiff, &writer), kStatusOk);
    SpecialKelFile in;
    in.SetSpec(SpecOf(source));
    ASSERT_EQ(in.Open(1), kStatusOk);
    ImageSourceInfo info;
    ASSERT_EQ(reader->Open(&in, &info), kStatusOk);
    ImageFileInfo header{};
    ASSERT_EQ(reader->ReadHeader(&header), kStatusOk);
    std::vector<uint8_t> rows(raster.bytes.size());
    ASSERT_EQ(reader->ReadRows(rows.data(), raster.height), kStatusOk);

    const std::string target = folder.File("dst.tif");
    SpecialKelFile out;
    out.SetSpec(SpecOf(target));
    ASSERT_EQ(out.Open(2), kStatusOk);
    ASSERT_EQ(writer->Open(&out, &info, nullptr), kStatusOk);
    ASSERT_EQ(writer->WriteHeader(&header), kStatusOk);
    ASSERT_EQ(writer->WriteRows(rows.data(), raster.height), kStatusOk);
    writer->FinishWrite();
    writer->Close();
    writer->Release();
    ASSERT_EQ(out.Close(), kStatusOk);
    reader->FinishRead();
    reader->Close();
    reader->Release();

    TIFF* tif = TIFFOpen(target.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    char* text = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text));
    EXPECT_EQ(std::string(text), description);
    uint32_t count = 0;
    void* data = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_RICHTIFFIPTC, &count, &data));
    ASSERT_EQ(count, iptc.size());
    EXPECT_EQ(std::string(static_cast<char*>(data), count), iptc);
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_PHOTOSHOP, &count, &data));
    EXPECT_EQ(std::string(static_cast<char*>(data), count), photoshop);
    TIFFClose(tif);
    EXPECT_EQ(ReadWithLibtiff(target).raster.bytes, raster.bytes);
}

TEST(TiffRead, ReaderRouteGivesTheSamePixelsAsTheDirectRoute)
{
    TempFolder folder;
    const Form cmykForm = {"cmyk", PHOTOMETRIC_SEPARATED, 5, 16, 1, kColorCMYK};
    LibtiffOptions options;
    options.compression = COMPRESSION_PACKBITS;
    options.bigEndian = true;
    const std::string path = WriteForm(folder, "c.tif", NoiseRaster(23, 11, 5, 16), cmykForm, options);
    const FileSpec spec = SpecOf(path);
    BufferPtr direct = ReadImage(path);
    ASSERT_TRUE(direct);
    BufferPtr viaReader(ImageBufferNew());
    std::vector<int32_t> reports;
    auto record = [](intptr_t user, int32_t value) -> StatusCode {
        reinterpret_cast<std::vector<int32_t>*>(user)->push_back(value);
        return kStatusOk;
    };
    ASSERT_EQ(ImageFileReadWithReader(kImageFileTiff, viaReader.get(), &spec, record,
                                      reinterpret_cast<intptr_t>(&reports)),
              kStatusOk);
    EXPECT_EQ(viaReader->extraChannels, 1);
    EXPECT_EQ(PixelBytes(viaReader.get()), PixelBytes(direct.get()));
    ASSERT_EQ(reports.size(), 11u);
    EXPECT_EQ(reports.back(), 65535);
    // Codes without a reader object.
    BufferPtr none(ImageBufferNew());
    EXPECT_EQ(ImageFileReadWithReader(20, none.get(), &spec, nullptr, 0), kStatusUnknownFileFormat);
}

TEST(TiffRead, FilesFoundByFuzzingAreRefusedCleanly)
{
    const struct {
        const char* name;
        StatusCode expected;
    } cases[] = {
        {"empty-strip-offsets.tif", kStatusTiffIo},  // StripOffsets with count 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(VANTARIS_TEST_DATA_DIR) + "/imageio/" + c.name;
        EXPECT_EQ(ReadStatus(path), c.expected);
        TImageReader* reader = nullptr;
        ASSERT_EQ(ImageReaderCreate(kImageFileTiff, &reader), kStatusOk);
        SpecialKelFile file;
        file.SetSpec(SpecOf(path));
        ASSERT_EQ(file.Open(1), kStatusOk);
        ImageFileInfo info{};
        ASSERT_EQ(reader->Open(&file, nullptr), kStatusOk);
        if (reader->ReadHeader(&info) == kStatusOk) {
            std::vector<uint8_t> row(size_t(info.width) * info.samplesPerPixel * 2 + 1);
            EXPECT_EQ(reader->ReadRows(row.data(), 1), c.expected);
        }
        reader->Close();
        reader->Release();
    }
}
