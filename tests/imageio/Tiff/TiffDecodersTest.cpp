// The strip decoders on hand-assembled and libtiff-made strips: LZW code
// widths and a full table, strips without an end code, the predictor across
// calls, PackBits headers, and whole pixels per call.
#include "imageio/Tiff/TiffDecoders.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Packs codes most significant bit first, each with its width.
class CodeWriter {
public:
    void Put(uint32_t code, uint32_t width)
    {
        for (int bit = int(width) - 1; bit >= 0; --bit) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((code >> bit) & 1) bytes_.back() |= uint8_t(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t used_ = 0;
};

// The width TIFF's LZW uses for the data code with index i after a clear:
// every code after the first adds an entry, and the width grows when the
// next free entry reaches 511, 1023 and 2047.
uint32_t WidthOf(uint32_t index)
{
    const uint32_t nextFree = 258 + (index == 0 ? 0 : index - 1);
    if (nextFree >= 2047) return 12;
    if (nextFree >= 1023) return 11;
    if (nextFree >= 511) return 10;
    return 9;
}

struct TiffDecoded {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> consumed;
};

// Decodes a strip through the given read function in calls of `piece` bytes.
template <typename Decoder, typename ReadFn>
TiffDecoded DecodeAll(Decoder* decoder, ReadFn read, uint32_t piece)
{
    TiffDecoded out;
    std::vector<uint8_t> buffer(piece);
    for (int guard = 0; guard < 1000000; ++guard) {
        uint32_t consumed = 0;
        uint32_t count = piece;
        EXPECT_EQ(read(decoder, &consumed, &count, buffer.data()), kStatusOk);
        out.bytes.insert(out.bytes.end(), buffer.begin(), buffer.begin() + count);
        out.consumed.push_back(consumed);
        if (consumed != 0 || count == 0) break;
    }
    return out;
}

struct Strip {
    std::vector<uint8_t> data;
    std::unique_ptr<TMemoryFile> stream;

    explicit Strip(std::vector<uint8_t> bytes) : data(std::move(bytes))
    {
        stream = std::make_unique<TMemoryFile>(data.data(), uint32_t(data.size()));
        stream->SetBuffer(nullptr, 256);
        stream->Open(1);
    }
    TiffDecoderShape Shape(uint32_t width, uint32_t samples, uint32_t bytesPerSample = 1, bool predictor = false)
    {
        TiffDecoderShape shape;
        shape.stream = stream.get();
        shape.width = width;
        shape.samplesPerPixel = samples;
        shape.bytesPerSample = bytesPerSample;
        shape.predictor = predictor;
        shape.fileIsLittleEndian = true;
        return shape;
    }
};

TiffDecoded Lzw(Strip& strip, const TiffDecoderShape& shape, uint32_t piece)
{
    LzwDecoder* decoder = LzwCreate(shape);
    EXPECT_NE(decoder, nullptr);
    LzwReset(decoder, uint32_t(strip.data.size()));
    TiffDecoded out = DecodeAll(decoder, LzwRead, piece);
    LzwFree(decoder);
    return out;
}

// The first strip's compressed bytes of a file libtiff writes at path;
// empty when libtiff fails.
std::vector<uint8_t> LibtiffRawStrip(const std::string& path, const Raster& raster, const LibtiffOptions& options)
{
    if (!WriteWithLibtiff(path, raster, options)) return {};
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return {};
    std::vector<uint8_t> raw(size_t(TIFFRawStripSize(tif, 0)));
    if (TIFFReadRawStrip(tif, 0, raw.data(), tmsize_t(raw.size())) <= 0) raw.clear();
    TIFFClose(tif);
    return raw;
}

}  // namespace

TEST(TiffLzwDecoder, CodeWidthGrowsOneCodeEarly)
{
    // 300 literal codes: 9 bits up to the one that makes entry 510, 10 bits
    // from then on. A decoder that widened at 512 would read garbage.
    CodeWriter writer;
    writer.Put(256, 9);
    std::vector<uint8_t> expected;
    for (uint32_t i = 0; i < 300; ++i) {
        writer.Put(i % 251, WidthOf(i));
        expected.push_back(uint8_t(i % 251));
    }
    writer.Put(257, WidthOf(300));
    Strip strip(writer.Bytes());
    const TiffDecoded decoded = Lzw(strip, strip.Shape(300, 1), 4096);
    EXPECT_EQ(decoded.bytes, expected);
    EXPECT_EQ(decoded.consumed.back(), strip.data.size());
}

TEST(TiffLzwDecoder, FullTableKeepsTwelveBitCodesAndItsEntries)
{
    // 3839 literals fill the table to 4096 entries; then, without a clear,
    // more 12-bit literals and a code of the first entry (258 = bytes 0, 1).
    CodeWriter writer;
    writer.Put(256, 9);
    std::vector<uint8_t> expected;
    uint32_t i = 0;
    for (; i < 3839 + 50; ++i) {
        writer.Put(i % 200, WidthOf(i));
        expected.push_back(uint8_t(i % 200));
    }
    writer.Put(258, 12);
    expected.push_back(0);
    expected.push_back(1);
    // No end code: the strip simply runs out.
    Strip strip(writer.Bytes());
    const TiffDecoded decoded = Lzw(strip, strip.Shape(1000, 1), 1000);
    EXPECT_EQ(decoded.bytes, expected);
    EXPECT_EQ(decoded.consumed.back(), strip.data.size());
}

TEST(TiffLzwDecoder, RepeatedStringCodeAndLateClear)
{
    // "A", then code 258 before it exists (A A), then a clear and "B".
    CodeWriter writer;
    writer.Put(256, 9);
    writer.Put('A', 9);
    writer.Put(258, 9);
    writer.Put(256, 9);
    writer.Put('B', 9);
    writer.Put(257, 9);
    Strip strip(writer.Bytes());
    const TiffDecoded decoded = Lzw(strip, strip.Shape(4, 1), 64);
    EXPECT_EQ(std::string(decoded.bytes.begin(), decoded.bytes.end()), "AAAB");
}

TEST(TiffLzwDecoder, CallsDeliverWholePixels)
{
    CodeWriter writer;
    writer.Put(256, 9);
    for (uint32_t i = 0; i < 20; ++i) writer.Put(i, WidthOf(i));
    writer.Put(257, WidthOf(20));
    Strip strip(writer.Bytes());
    LzwDecoder* decoder = LzwCreate(strip.Shape(20, 3));
    LzwReset(decoder, uint32_t(strip.data.size()));
    uint8_t buffer[10];
    uint32_t consumed = 99;
    uint32_t count = 10;
    EXPECT_EQ(LzwRead(decoder, &consumed, &count, buffer), kStatusOk);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(consumed, 0u);
    LzwFree(decoder);
}

TEST(TiffLzwDecoder, BrokenStreamsDecodeAlikeInAnyPieces)
{
    // A string that fits the caller's room is written straight into it,
    // the rest of one that does not waits for the next call: one-byte
    // pieces take the second way for every string, one large piece the
    // first. Streams of random codes (repeats beyond the next entry, clears
    // and ends anywhere, full tables) and libtiff's strips cut short give
    // the same bytes and the same end either way.
    std::vector<std::vector<uint8_t>> streams;
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (int n = 0; n < 40; ++n) {
        CodeWriter writer;
        uint32_t entries = 0;
        const uint32_t codes = 50 + next() % 5000;
        for (uint32_t i = 0; i < codes; ++i) {
            const uint32_t roll = next() % 1000;
            uint32_t code = roll < 3 ? 256 : (roll < 4 ? 257 : next() % (roll < 500 ? 256 : 262 + entries));
            writer.Put(std::min(code, 4095u), WidthOf(entries));
            entries = code == 256 ? 0 : entries + 1;
        }
        streams.push_back(writer.Bytes());
    }
    TempFolder folder;
    const Raster raster = NoiseRaster(40, 30, 1, 8, 2);
    LibtiffOptions options;
    options.compression = COMPRESSION_LZW;
    const std::vector<uint8_t> raw = LibtiffRawStrip(folder.File("cut.tif"), raster, options);
    ASSERT_FALSE(raw.empty());
    for (size_t cut : {raw.size() / 3, raw.size() / 2, raw.size() - 1}) streams.emplace_back(raw.begin(), raw.begin() + long(cut));

    for (size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        Strip byByte(streams[i]);
        Strip whole(streams[i]);
        const TiffDecoded a = Lzw(byByte, byByte.Shape(40, 1), 1);
        const TiffDecoded b = Lzw(whole, whole.Shape(40, 1), 1u << 20);
        EXPECT_EQ(a.bytes, b.bytes);
        EXPECT_EQ(a.consumed.back(), b.consumed.back());
    }
}

TEST(TiffLzwDecoder, LongStringsFromLibtiffInAnyPieces)
{
    // Flat areas and slow ramps make strings of tens to thousands of bytes;
    // short ones are copied whole, long ones walked back to their first
    // bytes, and pieces of every size cut them anywhere, also a few bytes
    // before the end of the room.
    TempFolder folder;
    const struct {
        const char* name;
        std::function<uint32_t(uint32_t, uint32_t, uint32_t)> value;
    } pictures[] = {
        {"flat", [](uint32_t, uint32_t, uint32_t s) { return 17u * s + 3u; }},
        {"bands", [](uint32_t y, uint32_t x, uint32_t) { return (x / 37 + y / 5) & 0xFFu; }},
        {"steps", [](uint32_t y, uint32_t x, uint32_t s) { return ((x * x + y) / 997 + s) & 0xFFu; }},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const Raster raster = MakeRaster(300, 40, 3, 8, picture.value);
        LibtiffOptions options;
        options.compression = COMPRESSION_LZW;
        const std::vector<uint8_t> raw = LibtiffRawStrip(folder.File("long.tif"), raster, options);
        ASSERT_FALSE(raw.empty());
        for (uint32_t piece : {3u, 9u, 21u, 4095u, 1u << 20}) {
            Strip strip(raw);
            const TiffDecoded decoded = Lzw(strip, strip.Shape(300, 3), piece);
            EXPECT_EQ(decoded.bytes, raster.bytes) << "piece " << piece;
        }
    }
}

TEST(TiffLzwDecoder, PredictorAcrossCallsEqualsOneCall)
{
    // A strip made by libtiff with horizontal differencing, decoded in
    // pieces that start mid-row, for 8- and 16-bit samples, one to four
    // samples per pixel, and rows of one pixel.
    TempFolder folder;
    const struct {
        uint32_t width;
        uint16_t samples;
    } shapes[] = {{29, 3}, {29, 1}, {13, 4}, {1, 3}};
    for (const auto& shape : shapes) {
        for (uint16_t bits : {uint16_t(8), uint16_t(16)}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << shape.samples << " x " << shape.width);
            const Raster raster = NoiseRaster(shape.width, 6, shape.samples, bits, 4);
            LibtiffOptions options;
            options.compression = COMPRESSION_LZW;
            options.predictor = 2;
            const std::vector<uint8_t> raw = LibtiffRawStrip(folder.File("p.tif"), raster, options);
            ASSERT_FALSE(raw.empty());
            const uint32_t pixel = uint32_t(shape.samples) * bits / 8;
            for (uint32_t piece : {pixel, 5 * pixel, 31 * pixel, 100000u}) {
                Strip strip(raw);
                const TiffDecoded decoded = Lzw(strip, strip.Shape(shape.width, shape.samples, bits / 8, true), piece);
                EXPECT_EQ(decoded.bytes, raster.bytes) << "piece " << piece;
            }
        }
    }
}

TEST(TiffPackBitsDecoder, HeadersOfEveryKind)
{
    std::vector<uint8_t> data = {0x80, 0x7F};  // -128 is skipped; 127 copies 128 bytes
    std::vector<uint8_t> expected;
    for (int i = 0; i < 128; ++i) {
        data.push_back(uint8_t(i * 3));
        expected.push_back(uint8_t(i * 3));
    }
    data.push_back(0x81);  // -127 repeats the next byte 128 times
    data.push_back(0x55);
    expected.insert(expected.end(), 128, 0x55);
    data.push_back(0x00);  // a single literal
    data.push_back(0x09);
    expected.push_back(0x09);
    data.push_back(0xFF);  // -1: two copies
    data.push_back(0x42);
    expected.insert(expected.end(), 2, 0x42);
    for (uint32_t piece : {1u, 7u, 4096u}) {
        Strip strip(data);
        PackBitsDecoder* decoder = PackBitsCreate(strip.Shape(259, 1));
        ASSERT_NE(decoder, nullptr);
        PackBitsReset(decoder, uint32_t(data.size()));
        const TiffDecoded decoded = DecodeAll(decoder, PackBitsRead, piece);
        EXPECT_EQ(decoded.bytes, expected) << "piece " << piece;
        EXPECT_EQ(decoded.consumed.back(), data.size());
        PackBitsFree(decoder);
    }
}

TEST(TiffPackBitsDecoder, CallsDeliverWholePixels)
{
    Strip strip({0xF7, 0x11});  // 10 copies
    PackBitsDecoder* decoder = PackBitsCreate(strip.Shape(10, 3));
    PackBitsReset(decoder, 2);
    uint8_t buffer[10];
    uint32_t consumed = 0;
    uint32_t count = 10;
    EXPECT_EQ(PackBitsRead(decoder, &consumed, &count, buffer), kStatusOk);
    EXPECT_EQ(count, 9u);
    PackBitsFree(decoder);
}
