// JPEG through the codec objects and the front end routes. libjpeg's own
// decoder (called directly) is the peer for our decoded samples, djpeg and
// exiftool read what we write, and hand-made APP2 markers show how broken
// profiles are dropped while the picture still decodes.
#include "imageio/ImageCodec.h"
#include "imageio/ImageFile.h"
#include "imageio/ImageSampling.h"
#include "imageio/Jpeg/JpegCodec.h"
#include "tests/imageio/ImageTestSupport.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <jpeglib.h>

// Rows libjpeg has decoded into pixels. Every call of jpeg_read_scanlines in
// this program, the readers' and libjpeg's own, comes here on its way to the
// library, so a test can bound the work of a read without timing it.
size_t gJpegRowsDecoded = 0;

extern "C" JDIMENSION jpeg_read_scanlines(j_decompress_ptr info, JSAMPARRAY rows, JDIMENSION count)
{
    using Decode = JDIMENSION (*)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
    static const auto decode = reinterpret_cast<Decode>(dlsym(RTLD_NEXT, "jpeg_read_scanlines"));
    const JDIMENSION decoded = decode(info, rows, count);
    gJpegRowsDecoded += decoded;
    return decoded;
}

namespace {

// What libjpeg itself decodes, as it stores it (grey and CMYK as light).
struct Decoded {
    Raster raster;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    bool ok = false;
};

Decoded DecodeWithLibjpeg(const std::vector<uint8_t>& bytes)
{
    Decoded result;
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        jpeg_start_decompress(&info);
        result.space = info.out_color_space;
        result.raster = Raster{info.output_width, info.output_height, uint16_t(info.output_components), 8, {}};
        result.raster.bytes.resize(result.raster.RowBytes() * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = result.raster.bytes.data() + result.raster.RowBytes() * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        result.ok = true;
    }
    jpeg_destroy_decompress(&info);
    return result;
}

// Writes a raster through the JPEG writer object.
StatusCode WriteJpeg(const std::string& path, ImageFileInfo info, const Raster& raster,
                     const PropertyList* options = nullptr, ImageMessageProc messages = nullptr,
                     intptr_t user = 0)
{
    return WriteWithCodec(kImageFileJpeg, path, &info, raster.bytes.data(), options, messages, user);
}

// Reads a file through the JPEG reader object; the profile is copied out
// before FinishRead frees it.
struct ReaderResult {
    StatusCode status = kStatusOk;
    ImageFileInfo info{};
    std::vector<uint8_t> profile;
    std::vector<uint8_t> app13;
    std::vector<uint8_t> pixels;
};

ReaderResult ReadWithReader(const std::string& path)
{
    ReaderResult result;
    TImageReader* reader = nullptr;
    result.status = ImageReaderCreate(kImageFileJpeg, &reader);
    if (result.status != kStatusOk) return result;
    SpecialKelFile file;
    file.SetSpec(SpecOf(path));
    file.SetBuffer(nullptr, 65536);
    ImageSourceInfo source;
    result.status = file.Open(1);
    if (result.status == kStatusOk) result.status = reader->Open(&file, &source);
    if (result.status == kStatusOk) result.status = reader->ReadHeader(&result.info);
    if (result.status == kStatusOk) {
        result.profile.assign(result.info.profileData, result.info.profileData + result.info.profileLength);
        const auto* app13 = static_cast<const JpegApp13*>(source.data);
        EXPECT_EQ(source.fileType, kImageFileJpeg);
        if (app13 != nullptr) result.app13.assign(app13->bytes, app13->bytes + app13->length);
        result.pixels.resize(size_t(result.info.width) * result.info.height * result.info.samplesPerPixel);
        result.status = reader->ReadRows(result.pixels.data(), result.info.height);
    }
    if (result.status == kStatusOk) result.status = reader->FinishRead();
    reader->Close();
    reader->Release();
    file.Close();
    return result;
}

// A smooth picture: compressed with little loss, so inversions show plainly.
Raster SmoothRaster(uint32_t width, uint32_t height, uint16_t samples)
{
    return MakeRaster(width, height, samples, 8,
                      [](uint32_t y, uint32_t x, uint32_t s) { return (20 + x * 2 + y * 2 + s * 30) % 256; });
}

// A profile-like block: a size field and then counting bytes.
std::vector<uint8_t> ProfileBytes(uint32_t size)
{
    std::vector<uint8_t> p(size);
    for (uint32_t i = 0; i < size; ++i) p[i] = uint8_t(i * 7 + i / 251);
    p[0] = uint8_t(size >> 24);
    p[1] = uint8_t(size >> 16);
    p[2] = uint8_t(size >> 8);
    p[3] = uint8_t(size);
    return p;
}

// An APP2 "ICC_PROFILE" marker with the given sequence number, count and data.
std::vector<uint8_t> IccMarker(int sequence, int count, const std::vector<uint8_t>& data)
{
    const size_t length = data.size() + 16;
    std::vector<uint8_t> m = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length),
                              'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
    m.push_back(uint8_t(sequence));
    m.push_back(uint8_t(count));
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

// A plain JPEG with the markers inserted right after its start marker.
std::vector<uint8_t> WithMarkers(const std::vector<uint8_t>& jpeg, const std::vector<std::vector<uint8_t>>& markers)
{
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    for (const auto& m : markers) out.insert(out.end(), m.begin(), m.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The APP2 markers of a file: (data length, sequence, count) of each.
std::vector<std::array<uint32_t, 3>> IccMarkersOf(const std::vector<uint8_t>& bytes)
{
    std::vector<std::array<uint32_t, 3>> found;
    size_t i = 2;
    while (i + 4 <= bytes.size() && bytes[i] == 0xFF && bytes[i + 1] != 0xDA) {
        const uint32_t length = uint32_t(bytes[i + 2]) << 8 | bytes[i + 3];
        if (bytes[i + 1] == 0xE2 && i + 18 <= bytes.size() && std::memcmp(&bytes[i + 4], "ICC_PROFILE", 12) == 0)
            found.push_back({length - 2, bytes[i + 16], bytes[i + 17]});
        i += 2 + length;
    }
    return found;
}

bool HasMarker(const std::vector<uint8_t>& bytes, uint8_t code)
{
    size_t i = 2;
    while (i + 4 <= bytes.size() && bytes[i] == 0xFF) {
        if (bytes[i + 1] == code) return true;
        if (bytes[i + 1] == 0xDA) return false;
        i += 2 + (uint32_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    }
    return false;
}

void CollectMessages(intptr_t user, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    reinterpret_cast<std::string*>(user)->append(text);
}

}  // namespace

// Every colour space written by our writer and read by libjpeg's decoder:
// grey and CMYK are stored inverted, RGB as it is; reading back through the
// front end gives exactly libjpeg's samples under the memory convention.
TEST(JpegCodec, EachColourSpaceRoundTripsUnderTheMemoryConventions)
{
    TempFolder folder;
    const struct {
        ColorDataType space;
        uint16_t samples;
        J_COLOR_SPACE jpeg;
    } cases[] = {{kColorGray, 1, JCS_GRAYSCALE}, {kColorRGB, 3, JCS_RGB}, {kColorCMYK, 4, JCS_CMYK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const std::string path = folder.File("p.jpg");
        const Raster raster = SmoothRaster(37, 21, c.samples);
        PropertyList* options = PListCreate();
        PListSetInt(PListGetOrAddList(options, "JPG_WriterOptions"), "JPG_CompressionRate", 100);
        ASSERT_EQ(WriteJpeg(path, InfoFor(raster, c.space, kImageUnitPerInch, 72), raster, options), kStatusOk);
        PListFree(options, true);

        const Decoded peer = DecodeWithLibjpeg(FileBytes(path));
        ASSERT_TRUE(peer.ok);
        EXPECT_EQ(peer.space, c.jpeg);
        const bool invert = c.space != kColorRGB;
        int worst = 0;
        for (size_t i = 0; i < raster.bytes.size(); ++i) {
            const int stored = invert ? 255 - peer.raster.bytes[i] : peer.raster.bytes[i];
            worst = std::max(worst, std::abs(stored - int(raster.bytes[i])));
        }
        EXPECT_LE(worst, 3) << "quality 100 keeps smooth samples within a few steps";

        StatusCode status = kStatusOk;
        BufferPtr buffer = ReadImage(path, &status);
        ASSERT_EQ(status, kStatusOk);
        EXPECT_EQ(buffer->colorSpace, c.space);
        EXPECT_EQ(buffer->width, 37);
        EXPECT_EQ(buffer->height, 21);
        EXPECT_EQ(buffer->extraChannels, 0);
        const std::vector<uint8_t> ours = PixelBytes(buffer.get());
        ASSERT_EQ(ours.size(), peer.raster.bytes.size());
        size_t wrong = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            wrong += ours[i] != (invert ? 255 - peer.raster.bytes[i] : peer.raster.bytes[i]);
        EXPECT_EQ(wrong, 0u);

        const ReaderResult object = ReadWithReader(path);
        ASSERT_EQ(object.status, kStatusOk);
        EXPECT_EQ(object.pixels, ours) << "the reader object and the route agree";
    }
}

// The profile of 100000 bytes goes out as two markers (65519 and 34481
// profile bytes, numbered 1 and 2 of 2) and comes back byte for byte, also
// through exiftool; the density survives as written.
TEST(JpegCodec, ProfileAndDensityRoundTrip)
{
    TempFolder folder;
    const std::string path = folder.File("icc.jpg");
    const Raster raster = SmoothRaster(16, 8, 3);
    const std::vector<uint8_t> profile = ProfileBytes(100000);
    ImageFileInfo info = InfoFor(raster, kColorRGB, kImageUnitPerInch, 300);
    info.profileData = const_cast<uint8_t*>(profile.data());
    info.profileLength = uint32_t(profile.size());
    ASSERT_EQ(WriteJpeg(path, info, raster), kStatusOk);

    const std::vector<std::array<uint32_t, 3>> markers = IccMarkersOf(FileBytes(path));
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0], (std::array<uint32_t, 3>{65519 + 14, 1, 2}));
    EXPECT_EQ(markers[1], (std::array<uint32_t, 3>{34481 + 14, 2, 2}));

    const ReaderResult back = ReadWithReader(path);
    ASSERT_EQ(back.status, kStatusOk);
    EXPECT_EQ(back.profile, profile);
    EXPECT_EQ(back.info.resolutionUnit, kImageUnitPerInch);
    EXPECT_EQ(back.info.xResolution, 300);
    EXPECT_EQ(back.info.yResolution, 300);

    if (HaveTool("exiftool")) {
        const std::string fromTool = Output("exiftool -b -ICC_Profile " + path);
        EXPECT_TRUE(fromTool == std::string(profile.begin(), profile.end()));
        EXPECT_NE(Output("exiftool -s -XResolution -ResolutionUnit " + path).find("300"), std::string::npos);
    }
}

// Resolution units: per millimetre goes out per centimetre and comes back as
// whole per-millimetre numbers; "no unit" comes back as unknown (666).
TEST(JpegCodec, ResolutionUnits)
{
    TempFolder folder;
    const Raster raster = SmoothRaster(8, 8, 1);
    const struct {
        int32_t unit;
        double resolution;
        int32_t unitBack;
        double resolutionBack;
    } cases[] = {{kImageUnitPerMillimetre, 11.81, kImageUnitPerMillimetre, 11},
                 {kImageUnitPerInch, 150.7, kImageUnitPerInch, 150},
                 {kImageUnitNone, 2, kImageUnitUnknown, 2},
                 {kImageUnitUnknown, 1, kImageUnitUnknown, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        const std::string path = folder.File("r.jpg");
        ASSERT_EQ(WriteJpeg(path, InfoFor(raster, kColorGray, c.unit, c.resolution), raster), kStatusOk);
        const ReaderResult back = ReadWithReader(path);
        ASSERT_EQ(back.status, kStatusOk);
        EXPECT_EQ(back.info.resolutionUnit, c.unitBack);
        EXPECT_EQ(back.info.xResolution, c.resolutionBack);
        EXPECT_EQ(back.info.yResolution, c.resolutionBack);
    }
    // The two directions keep densities of their own.
    const struct {
        int32_t unit;
        double x, y;
    } directions[] = {{kImageUnitPerInch, 300, 150}, {kImageUnitPerMillimetre, 10, 5}};
    for (const auto& d : directions) {
        SCOPED_TRACE(d.unit);
        const std::string path = folder.File("xy.jpg");
        ImageFileInfo info = InfoFor(raster, kColorGray, d.unit, d.x);
        info.yResolution = d.y;
        ASSERT_EQ(WriteJpeg(path, info, raster), kStatusOk);
        const ReaderResult back = ReadWithReader(path);
        ASSERT_EQ(back.status, kStatusOk);
        EXPECT_EQ(back.info.resolutionUnit, d.unit);
        EXPECT_EQ(back.info.xResolution, d.x);
        EXPECT_EQ(back.info.yResolution, d.y);
    }
}

// Broken profiles never break the picture: only a first chunk numbered 1
// with a plausible size starts a profile, a chunk out of order or with
// another count drops it, and other applications' APP2 markers and short
// ones are skipped. A missing last chunk leaves the bytes that came.
TEST(JpegCodec, BrokenProfileMarkersAreDroppedWhileThePictureDecodes)
{
    TempFolder folder;
    const std::string plainPath = folder.File("plain.jpg");
    const Raster raster = SmoothRaster(24, 16, 3);
    ASSERT_EQ(WriteJpeg(plainPath, InfoFor(raster, kColorRGB, kImageUnitPerInch, 72), raster), kStatusOk);
    const std::vector<uint8_t> plain = FileBytes(plainPath);
    const ReaderResult reference = ReadWithReader(plainPath);
    ASSERT_EQ(reference.status, kStatusOk);

    const std::vector<uint8_t> profile = ProfileBytes(1000);
    const std::vector<uint8_t> first(profile.begin(), profile.begin() + 600);
    const std::vector<uint8_t> second(profile.begin() + 600, profile.end());
    auto sized = [&](uint32_t size) {
        std::vector<uint8_t> p = first;
        p[0] = uint8_t(size >> 24), p[1] = uint8_t(size >> 16), p[2] = uint8_t(size >> 8), p[3] = uint8_t(size);
        return p;
    };
    const std::vector<uint8_t> otherApp = {0xFF, 0xE2, 0x00, 0x08, 'M', 'P', 'F', 0, 1, 2};
    const std::vector<uint8_t> shortApp2 = {0xFF, 0xE2, 0x00, 0x0C, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L'};
    const std::vector<uint8_t> emptyChunk = {0xFF, 0xE2, 0x00, 0x10, 'I', 'C', 'C', '_', 'P', 'R',
                                             'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    const struct {
        const char* name;
        std::vector<std::vector<uint8_t>> markers;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"whole", {IccMarker(1, 2, first), IccMarker(2, 2, second)}, profile},
        {"other markers skipped", {otherApp, shortApp2, IccMarker(1, 2, first), otherApp, IccMarker(2, 2, second)},
         profile},
        {"second chunk missing", {IccMarker(1, 2, first)}, first},
        {"first chunk numbered 2", {IccMarker(2, 2, first), IccMarker(1, 2, second)}, {}},
        {"size below a header", {IccMarker(1, 2, sized(3))}, {}},
        {"size beyond the chunks", {IccMarker(1, 1, sized(70000))}, {}},
        {"huge size", {IccMarker(1, 2, sized(0xFFFFFFF0u))}, {}},
        {"chunk repeated", {IccMarker(1, 2, first), IccMarker(1, 2, first)}, {}},
        {"count changes", {IccMarker(1, 2, first), IccMarker(2, 3, second)}, {}},
        {"no room for the size", {emptyChunk}, {}},
        {"count 0", {IccMarker(1, 0, first)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File("m.jpg");
        Save(path, WithMarkers(plain, c.markers));
        const ReaderResult back = ReadWithReader(path);
        ASSERT_EQ(back.status, kStatusOk);
        EXPECT_EQ(back.profile, c.expected);
        EXPECT_EQ(back.pixels, reference.pixels);
    }
}

// A profile that would need more than 255 markers cannot be numbered: the
// file is written without it and the message callback says why.
TEST(JpegCodec, ProfileBeyond255MarkersIsNotEmbedded)
{
    TempFolder folder;
    const std::string path = folder.File("big.jpg");
    const Raster raster = SmoothRaster(8, 8, 1);
    std::vector<uint8_t> profile(size_t(255) * 65519 + 1, 0x5A);
    ImageFileInfo info = InfoFor(raster, kColorGray, kImageUnitPerInch, 72);
    info.profileData = profile.data();
    info.profileLength = uint32_t(profile.size());
    std::string messages;
    ASSERT_EQ(WriteJpeg(path, info, raster, nullptr, CollectMessages, reinterpret_cast<intptr_t>(&messages)),
              kStatusOk);
    EXPECT_TRUE(IccMarkersOf(FileBytes(path)).empty());
    EXPECT_NE(messages.find("too large"), std::string::npos);
    EXPECT_LT(FileBytes(path).size(), 10000u);

    // 255 markers exactly still go in.
    profile.resize(size_t(255) * 65519);
    info.profileLength = uint32_t(profile.size());
    ASSERT_EQ(WriteJpeg(path, info, raster), kStatusOk);
    EXPECT_EQ(IccMarkersOf(FileBytes(path)).size(), 255u);
}

// Writer options: the quality key is used only when present (its absence
// leaves libjpeg's default, which is 75), progressive writes a progressive
// frame; the APP13 data of a read file are written again.
TEST(JpegCodec, WriterOptionsAndApp13)
{
    TempFolder folder;
    const Raster raster = NoiseRaster(64, 48, 3, 8);
    const ImageFileInfo info = InfoFor(raster, kColorRGB, kImageUnitPerInch, 72);
    auto write = [&](const std::string& name, std::function<void(PropertyList*)> set) {
        PropertyList* options = PListCreate();
        if (set) set(PListGetOrAddList(options, "JPG_WriterOptions"));
        EXPECT_EQ(WriteJpeg(folder.File(name), info, raster, options), kStatusOk);
        PListFree(options, true);
        return FileBytes(folder.File(name));
    };
    const std::vector<uint8_t> none = write("none.jpg", nullptr);
    const std::vector<uint8_t> q75 =
        write("q75.jpg", [](PropertyList* o) { PListSetInt(o, "JPG_CompressionRate", 75); });
    const std::vector<uint8_t> q20 =
        write("q20.jpg", [](PropertyList* o) { PListSetInt(o, "JPG_CompressionRate", 20); });
    const std::vector<uint8_t> progressive =
        write("p.jpg", [](PropertyList* o) { PListSetBool(o, "JPG_UseProgressive", true); });
    EXPECT_EQ(none, q75);
    EXPECT_LT(q20.size(), none.size());
    EXPECT_TRUE(HasMarker(none, 0xC0));
    EXPECT_TRUE(HasMarker(progressive, 0xC2));
    EXPECT_FALSE(HasMarker(progressive, 0xC0));

    // A file with APP13 data: read, then rewritten with the reader's source
    // information.
    const std::vector<uint8_t> app13Data = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', 0, 1, 2, 3};
    std::vector<uint8_t> app13Marker = {0xFF, 0xED, 0x00, uint8_t(app13Data.size() + 2)};
    app13Marker.insert(app13Marker.end(), app13Data.begin(), app13Data.end());
    const std::string source = folder.File("app13.jpg");
    Save(source, WithMarkers(none, {app13Marker}));
    const ReaderResult read = ReadWithReader(source);
    ASSERT_EQ(read.status, kStatusOk);
    EXPECT_EQ(read.app13, app13Data);

    JpegApp13 carried{uint32_t(app13Data.size()), const_cast<uint8_t*>(app13Data.data())};
    const ImageSourceInfo sourceInfo{kImageFileJpeg, &carried};
    TImageWriter* writer = nullptr;
    ASSERT_EQ(ImageWriterCreate(kImageFileJpeg, &writer), kStatusOk);
    SpecialKelFile file;
    file.SetSpec(SpecOf(folder.File("again.jpg")));
    file.SetBuffer(nullptr, 65536);
    ASSERT_EQ(file.Open(2), kStatusOk);
    ImageFileInfo again = info;
    EXPECT_EQ(writer->Open(&file, &sourceInfo, nullptr), kStatusOk);
    EXPECT_EQ(writer->WriteHeader(&again), kStatusOk);
    EXPECT_EQ(writer->WriteRows(raster.bytes.data(), raster.height), kStatusOk);
    EXPECT_EQ(writer->FinishWrite(), kStatusOk);
    writer->Close();
    writer->Release();
    ASSERT_EQ(file.Close(), kStatusOk);
    EXPECT_EQ(ReadWithReader(folder.File("again.jpg")).app13, app13Data);
}

TEST(JpegCodec, RefusedInformation)
{
    TempFolder folder;
    const Raster rgb = SmoothRaster(4, 4, 3);
    const Raster rgba = SmoothRaster(4, 4, 4);
    const Raster wide = MakeRaster(4, 4, 3, 16, [](uint32_t, uint32_t, uint32_t) { return 1000; });
    const struct {
        const char* name;
        ImageFileInfo info;
        const Raster* raster;
        StatusCode expected;
    } cases[] = {{"16 bits", InfoFor(wide, kColorRGB, 1, 72), &wide, kStatusUnsupportedBits},
                 {"Lab", InfoFor(rgb, kColorLab, 1, 72), &rgb, kStatusJpegColorSpace},
                 {"extra channel", InfoFor(rgba, kColorRGB, 1, 72), &rgba, kStatusFileFormat}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteJpeg(folder.File("x.jpg"), c.info, *c.raster), c.expected);
    }
    TImageWriter* writer = nullptr;
    ASSERT_EQ(ImageWriterCreate(kImageFileJpeg, &writer), kStatusOk);
    EXPECT_EQ(writer->WriteRows(nullptr, 1), kStatusIllegalArgument);
    writer->Release();
}

// The front end's routes: a buffer written as JPEG reads back as libjpeg
// decodes it (djpeg, the command-line decoder, agrees); a grey file read
// gives 255 minus djpeg's samples; the header query reports the size.
TEST(JpegRoutes, WriteAndReadAgreeWithDjpeg)
{
    TempFolder folder;
    const Raster raster = SmoothRaster(30, 20, 1);
    BufferPtr gray(BufferOf(raster, kColorGray, 0));
    const std::string path = folder.File("g.jpg");
    ASSERT_EQ(ImageFileWrite(path.c_str(), gray.get(), kImageWriteJpeg, nullptr, 0), kStatusOk);
    StatusCode status = kStatusOk;
    BufferPtr back = ReadImage(path, &status);
    ASSERT_EQ(status, kStatusOk);
    const std::vector<uint8_t> ours = PixelBytes(back.get());

    if (HaveTool("djpeg")) {
        const std::string pgm = Output("djpeg -pnm " + path);
        const size_t header = std::string("P5\n30 20\n255\n").size();
        ASSERT_EQ(pgm.substr(0, header), "P5\n30 20\n255\n");
        ASSERT_EQ(pgm.size() - header, ours.size());
        size_t wrong = 0;
        for (size_t i = 0; i < ours.size(); ++i) wrong += ours[i] != 255 - uint8_t(pgm[header + i]);
        EXPECT_EQ(wrong, 0u);
    }
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(ours[i]) - int(raster.bytes[i])));
    EXPECT_LE(worst, 12);

    ColorDataType space = 0;
    int32_t width = 0, height = 0;
    const FileSpec spec = SpecOf(path);
    ASSERT_EQ(ImageFileGetInfo(&spec, &space, &width, &height), kStatusOk);
    EXPECT_EQ(space, kColorGray);
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 20);

    // Extra channels are skipped and Lab is refused.
    BufferPtr lab(BufferOf(SmoothRaster(4, 4, 3), kColorLab, 0));
    EXPECT_EQ(ImageFileWrite(folder.File("lab.jpg").c_str(), lab.get(), kImageWriteJpeg, nullptr, 0),
              kStatusJpegColorSpace);
    BufferPtr rgba(BufferOf(SmoothRaster(6, 5, 4), kColorRGB, 1));
    ASSERT_EQ(ImageFileWrite(folder.File("rgba.jpg").c_str(), rgba.get(), kImageWriteJpeg, nullptr, 0), kStatusOk);
    BufferPtr rgb = ReadImage(folder.File("rgba.jpg"));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->extraChannels, 0);
    EXPECT_EQ(rgb->width, 6);
}

// cjpeg's grey, quality and progressive files and the real pictures of
// libtiff's manual decode as djpeg decodes them.
TEST(JpegRoutes, ToolMadeAndRealFilesMatchDjpeg)
{
    if (!HaveTool("djpeg") || !HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    TempFolder folder;
    const Raster raster = NoiseRaster(50, 33, 3, 8);
    std::string ppm = "P6\n50 33\n255\n";
    ppm.append(raster.bytes.begin(), raster.bytes.end());
    const std::string source = folder.Write("in.ppm", ppm);
    std::vector<std::string> files;
    for (const char* options : {"-grayscale", "-quality 30", "-progressive", "-quality 95 -sample 1x1"}) {
        const std::string out = folder.File("t" + std::to_string(files.size()) + ".jpg");
        ASSERT_TRUE(RunCommand(std::string("cjpeg ") + options + " -outfile " + out + " " + source));
        files.push_back(out);
    }
    for (const char* name : {"bali.jpg", "cover.jpg", "quad.jpg", "smallliz.jpg"}) {
        const std::string path = std::string("/usr/share/doc/libtiff-doc/manual/_images/") + name;
        if (!FileBytes(path).empty()) files.push_back(path);
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string pnm = Output("djpeg -pnm " + path);
        int width = 0, height = 0, maxval = 0, consumed = 0;
        char kind = 0;
        ASSERT_EQ(std::sscanf(pnm.c_str(), "P%c %d %d %d%n", &kind, &width, &height, &maxval, &consumed), 4);
        const std::string samples = pnm.substr(size_t(consumed) + 1);
        StatusCode status = kStatusOk;
        BufferPtr buffer = ReadImage(path, &status);
        ASSERT_EQ(status, kStatusOk);
        ASSERT_EQ(buffer->width, width);
        ASSERT_EQ(buffer->height, height);
        const bool gray = kind == '5';
        EXPECT_EQ(buffer->colorSpace, gray ? kColorGray : kColorRGB);
        const std::vector<uint8_t> ours = PixelBytes(buffer.get());
        ASSERT_EQ(ours.size(), samples.size());
        size_t wrong = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            wrong += ours[i] != (gray ? 255 - uint8_t(samples[i]) : uint8_t(samples[i]));
        EXPECT_EQ(wrong, 0u);
    }
}

// Scaled reads keep the aspect ratio and never enlarge; each kept pixel is
// the source pixel the nearest-sample walk picks.
TEST(JpegRoutes, ScaledReadsFitTheMaximum)
{
    TempFolder folder;
    const struct {
        int32_t width, height, maxWidth, maxHeight, outWidth, outHeight;
    } cases[] = {{4000, 3000, 800, 800, 800, 600}, {3000, 4000, 800, 800, 600, 800}, {500, 300, 800, 800, 500, 300},
                 // Never a side of 0, which no picture can have.
                 {60, 40, 1, 1, 1, 1}, {600, 2, 100, 100, 100, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Raster raster = MakeRaster(uint32_t(c.width), uint32_t(c.height), 1, 8,
                                         [](uint32_t y, uint32_t x, uint32_t) { return (x / 50 + y / 50) * 9 % 256; });
        BufferPtr source(BufferOf(raster, kColorGray, 0));
        const std::string path = folder.File("big.jpg");
        ASSERT_EQ(ImageFileWrite(path.c_str(), source.get(), kImageWriteJpeg, nullptr, 0), kStatusOk);
        const FileSpec spec = SpecOf(path);
        ImageBuffer* scaled = nullptr;
        ASSERT_EQ(ImageFileReadScaled(&spec, &scaled, c.maxWidth, c.maxHeight, nullptr, 0), kStatusOk);
        BufferPtr owner(scaled);
        EXPECT_EQ(scaled->width, c.outWidth);
        EXPECT_EQ(scaled->height, c.outHeight);
        EXPECT_EQ(scaled->colorSpace, kColorGray);
        if (c.width != 4000) continue;
        BufferPtr whole = ReadImage(path);
        ASSERT_TRUE(whole);
        const std::vector<uint8_t> all = PixelBytes(whole.get());
        const std::vector<uint8_t> some = PixelBytes(scaled);
        // A step of 1/5: output (r, k) is source (5r, 5k), or its neighbour
        // below or to the right where the accumulated step rounds down.
        size_t wrong = 0;
        for (int32_t r = 0; r < c.outHeight; ++r)
            for (int32_t k = 0; k < c.outWidth; ++k) {
                const uint8_t v = some[size_t(r) * c.outWidth + k];
                bool found = false;
                for (int dr = 0; dr < 2; ++dr)
                    for (int dk = 0; dk < 2; ++dk)
                        found |= v == all[(size_t(r) * 5 + dr) * c.width + size_t(k) * 5 + dk];
                wrong += !found;
            }
        EXPECT_EQ(wrong, 0u);
    }
}

// A cancel from the progress callback gives 20002 and no buffer, for the
// whole and the scaled read; damaged files fail without a buffer, a
// truncated one decodes as far as it goes.
TEST(JpegRoutes, CancelAndDamage)
{
    TempFolder folder;
    const std::string path = folder.File("c.jpg");
    BufferPtr source(BufferOf(NoiseRaster(64, 64, 3, 8), kColorRGB, 0));
    ASSERT_EQ(ImageFileWrite(path.c_str(), source.get(), kImageWriteJpeg, nullptr, 0), kStatusOk);
    auto cancel = [](intptr_t, int32_t progress) -> StatusCode {
        return StatusCode(progress > 20000 ? kStatusCancelled : kStatusOk);
    };
    const FileSpec spec = SpecOf(path);
    ImageBuffer* buffer = nullptr;
    EXPECT_EQ(ImageFileRead(&spec, &buffer, cancel, 0), kStatusCancelled);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(ImageFileReadScaled(&spec, &buffer, 32, 32, cancel, 0), kStatusCancelled);
    EXPECT_EQ(buffer, nullptr);

    const std::vector<uint8_t> good = FileBytes(path);
    std::vector<uint8_t> garbage = good;
    for (size_t i = 2; i < 200 && i < garbage.size(); ++i) garbage[i] = uint8_t(i * 13);
    Save(folder.File("garbage.jpg"), garbage);
    StatusCode status = kStatusOk;
    EXPECT_FALSE(ReadImage(folder.File("garbage.jpg"), &status));
    EXPECT_EQ(status, kStatusDecodeError);

    Save(folder.File("half.jpg"), std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)));
    BufferPtr half = ReadImage(folder.File("half.jpg"), &status);
    EXPECT_EQ(status, kStatusOk);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width, 64);
    EXPECT_EQ(half->height, 64);

    Save(folder.File("header.jpg"), std::vector<uint8_t>(good.begin(), good.begin() + 20));
    EXPECT_FALSE(ReadImage(folder.File("header.jpg"), &status));
    EXPECT_EQ(status, kStatusDecodeError);

    // A progressive file announcing 60000 x 60000 pixels would need gigabytes
    // of coefficients before its first row: the decoder refuses it.
    PropertyList* options = PListCreate();
    PListSetBool(PListGetOrAddList(options, "JPG_WriterOptions"), "JPG_UseProgressive", true);
    const Raster raster = SmoothRaster(16, 16, 3);
    ASSERT_EQ(WriteJpeg(folder.File("p.jpg"), InfoFor(raster, kColorRGB, kImageUnitPerInch, 72), raster, options),
              kStatusOk);
    PListFree(options, true);
    std::vector<uint8_t> huge = FileBytes(folder.File("p.jpg"));
    size_t sof = 2;
    while (sof + 9 < huge.size() && !(huge[sof] == 0xFF && huge[sof + 1] == 0xC2)) ++sof;
    ASSERT_LT(sof + 9, huge.size());
    huge[sof + 5] = huge[sof + 7] = 0xEA;  // 60000 = 0xEA60
    huge[sof + 6] = huge[sof + 8] = 0x60;
    Save(folder.File("huge.jpg"), huge);
    EXPECT_EQ(ReadWithReader(folder.File("huge.jpg")).status, kStatusDecodeError);
    EXPECT_FALSE(ReadImage(folder.File("huge.jpg"), &status));
}

namespace {

// What a sampled read must give: the pixels the nearest-sample walk picks
// from the rows of the whole picture.
std::vector<uint8_t> SampleOfWhole(ImageBuffer* whole, const ImageSampleGeometry& geometry)
{
    const uint32_t pixelBytes = uint32_t(ImageBufferPixelSize(whole));
    const std::vector<uint8_t> all = PixelBytes(whole);
    std::vector<uint8_t> out(size_t(geometry.outWidth) * geometry.outHeight * pixelBytes);
    size_t next = 0;
    const StatusCode status = ImageSampleRows(
        geometry, pixelBytes,
        [&](const uint8_t** row, bool) {
            *row = all.data() + next++ * size_t(whole->width) * pixelBytes;
            return StatusCode(kStatusOk);
        },
        out.data(), kStatusDecodeError, nullptr, 0);
    EXPECT_EQ(status, kStatusOk);
    return out;
}

}  // namespace

// A sampled read decodes the row groups of the rows it keeps and passes over
// the others, which libjpeg then only reads: a small sample of a tall
// picture, or of one whose data end long before its last row, costs little
// more than its own rows. The pixels are those of the whole picture, for
// every subsampling, for a progressive file and for a truncated one.
TEST(JpegRoutes, SampledReadsDecodeOnlyTheRowsTheyKeep)
{
    TempFolder folder;
    constexpr uint32_t kWidth = 96, kHeight = 700;
    std::vector<std::string> files;
    const struct {
        ColorDataType space;
        uint16_t samples;
        bool progressive;
    } written[] = {{kColorRGB, 3, false}, {kColorRGB, 3, true}, {kColorGray, 1, false}, {kColorCMYK, 4, false}};
    for (const auto& w : written) {
        const Raster raster = NoiseRaster(kWidth, kHeight, w.samples, 8, uint32_t(files.size()) + 1);
        PropertyList* options = PListCreate();
        PListSetBool(PListGetOrAddList(options, "JPG_WriterOptions"), "JPG_UseProgressive", w.progressive);
        files.push_back(folder.File("w" + std::to_string(files.size()) + ".jpg"));
        ASSERT_EQ(WriteJpeg(files.back(), InfoFor(raster, w.space, kImageUnitPerInch, 72), raster, options), kStatusOk);
        PListFree(options, true);
    }
    // The data of a 4:2:0 picture end before 40 % of its rows.
    const std::vector<uint8_t> full = FileBytes(files.front());
    files.push_back(folder.File("cut.jpg"));
    Save(files.back(), std::vector<uint8_t>(full.begin(), full.begin() + long(full.size() * 4 / 10)));
    if (HaveTool("cjpeg")) {
        const Raster raster = NoiseRaster(kWidth, kHeight, 3, 8, 9);
        std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        ppm.append(raster.bytes.begin(), raster.bytes.end());
        const std::string source = folder.Write("in.ppm", ppm);
        for (const char* sampling : {"1x1", "2x1", "1x2", "2x2,1x2,2x1"}) {
            files.push_back(folder.File("c" + std::to_string(files.size()) + ".jpg"));
            ASSERT_TRUE(RunCommand(std::string("cjpeg -sample ") + sampling + " -outfile " + files.back() + " " + source));
        }
    }
    const struct {
        double horizontalMargin, verticalMargin;
        int32_t width, height;
    } reads[] = {{0, 0, 17, 9}, {0.1, 0.27, 40, 30}, {0.3, 0.05, 96, 700}};
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        BufferPtr whole = ReadImage(path);
        ASSERT_TRUE(whole);
        for (const auto& r : reads) {
            SCOPED_TRACE(r.verticalMargin);
            const FileSpec spec = SpecOf(path);
            BufferPtr sampled(ImageBufferNew());
            sampled->width = r.width;
            sampled->height = r.height;
            gJpegRowsDecoded = 0;
            ASSERT_EQ(JpegFileReadSampled(&spec, sampled.get(), r.horizontalMargin, r.verticalMargin, nullptr, 0),
                      kStatusOk);
            const ImageSampleGeometry geometry = ImageSampleGeometryFor(
                kWidth, kHeight, r.horizontalMargin, r.verticalMargin, r.width, r.height);
            ASSERT_EQ(sampled->width, int32_t(geometry.outWidth));
            ASSERT_EQ(sampled->height, int32_t(geometry.outHeight));
            // Each row kept is decoded, with at most two row groups of 16
            // rows around it.
            EXPECT_GE(gJpegRowsDecoded, geometry.outHeight);
            EXPECT_LE(gJpegRowsDecoded, 32u * geometry.outHeight + 16);
            EXPECT_TRUE(PixelBytes(sampled.get()) == SampleOfWhole(whole.get(), geometry));
        }
    }

    // A baseline header announcing 30000 rows of 20000 pixels over data that
    // end at once: a 17 x 9 sample decodes a few hundred rows, not the 26000
    // above its last row.
    std::vector<uint8_t> huge = full;
    size_t sof = 2;
    while (sof + 9 < huge.size() && !(huge[sof] == 0xFF && huge[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, huge.size());
    huge[sof + 5] = 0x75;  // 30000 = 0x7530 rows
    huge[sof + 6] = 0x30;
    huge[sof + 7] = 0x4E;  // 20000 = 0x4E20 columns
    huge[sof + 8] = 0x20;
    Save(folder.File("huge.jpg"), huge);
    const FileSpec spec = SpecOf(folder.File("huge.jpg"));
    BufferPtr sampled(ImageBufferNew());
    sampled->width = 17;
    sampled->height = 9;
    gJpegRowsDecoded = 0;
    EXPECT_EQ(JpegFileReadSampled(&spec, sampled.get(), 0.1, 0.1, nullptr, 0), kStatusOk);
    EXPECT_EQ(sampled->width, 17);
    EXPECT_EQ(sampled->height, 9);
    EXPECT_LE(gJpegRowsDecoded, 32u * 9 + 16);
}
