// The image buffer: sizes, pixel access with clamped positions, copies,
// the 8-bit reduction, whole-buffer conversion and the orientation flags.
#include "imageio/ImageBuffer.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "tests/imageio/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace {

// A w x h 8-bit grey buffer whose pixel (r, c) holds r * w + c.
BufferPtr Numbered(int32_t height, int32_t width)
{
    // MakeRaster takes the width first, while this helper and ImageBufferAllocate take the height
    // first. The numbers fit a byte only while height times width is at most 256, so keep these
    // pictures small.
    const Raster raster = MakeRaster(uint32_t(width), uint32_t(height), 1, 8,
                                     [&](uint32_t y, uint32_t x, uint32_t) { return y * uint32_t(width) + x; });
    // The last argument counts the extra channels, so the raster's samples per pixel must equal
    // the colour channels plus this number: 1 + 0 here, 3 + 1 for RGB with an extra channel.
    return BufferPtr(BufferOf(raster, kColorGray, 0));
}

// Reads a buffer of one byte per pixel back as rows of numbers. It takes the height and width from
// the buffer at the time of the call, so after a rotation or a copy the result has the new shape,
// and comparing two grids compares their sizes too.
std::vector<std::vector<int>> Grid(ImageBuffer* buffer)
{
    std::vector<uint8_t> bytes = PixelBytes(buffer);
    std::vector<std::vector<int>> grid(size_t(buffer->height), std::vector<int>(size_t(buffer->width)));
    // Rows follow each other without padding: in a picture 4 wide, pixel (2, 1) is byte 2 * 4 + 1
    // = 9.
    for (int32_t r = 0; r < buffer->height; ++r)
        for (int32_t c = 0; c < buffer->width; ++c) grid[size_t(r)][size_t(c)] = bytes[size_t(r * buffer->width + c)];
    return grid;
}

}  // namespace

TEST(ImageBuffer, NewBufferHasNoPixelsAndDefaultResolution)
{
    BufferPtr buffer(ImageBufferNew());
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->pixels, nullptr);
    EXPECT_EQ(buffer->bitsPerSample, 8);
    EXPECT_EQ(buffer->resolutionNumerator, 72);
    EXPECT_EQ(buffer->resolutionDenominator, 1);
    // Asking a null buffer for its colour space is allowed and gives 0, not a status code.
    EXPECT_EQ(ImageBufferGetColorSpace(nullptr), 0u);
}

TEST(ImageBuffer, SizesFollowChannelsExtraAndBits)
{
    ImageBuffer* raw = nullptr;
    // The order is height, width, extra channels, colour space, bits. Two rows of three pixels
    // with 4 + 1 channels of 2 bytes make 2 * 3 * 5 * 2 = 60 bytes.
    ASSERT_EQ(ImageBufferAllocate(&raw, 2, 3, 1, kColorCMYK, 16), kStatusOk);
    BufferPtr buffer(raw);
    EXPECT_EQ(ImageBufferPixelSize(buffer.get()), 10);
    EXPECT_EQ(ImageBufferByteSize(buffer.get()), 60u);
    // A fresh block is exactly as large as the pixels need; after an 8-bit reduction in place this
    // no longer has to hold.
    EXPECT_EQ(MemGetSize(buffer->pixels), 60u);
}

TEST(ImageBuffer, AllocateRefusesSizesBeyondTheLimitInsteadOfWrapping)
{
    // 65536 x 65536 x 4 bytes wraps to 0 in 32 bits.
    ImageBuffer* raw = nullptr;
    // A wrapped size of 0 would let the allocation succeed with a block far too small for the
    // picture, so the product has to be checked before it is cut to 32 bits.
    EXPECT_EQ(ImageBufferAllocate(&raw, 65536, 65536, 0, kColorCMYK, 8), kStatusOutOfMemory);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(ImageBufferAllocate(nullptr, 1, 1, 0, kColorRGB, 8), kStatusIllegalArgument);
    // An existing buffer keeps its record.
    BufferPtr buffer(ImageBufferNew());
    // A pointer that is not null on entry names a record to be reused. BufferPtr still owns that
    // record, so a failed call must neither free nor replace it, or the owner would release a
    // stale pointer.
    raw = buffer.get();
    // 46341 * 46341 * 8 bytes is 17179906248, which cut to 32 bits leaves only 37064. Unlike the
    // case above, the wrapped size is a plausible small number, so a mere test for zero would miss
    // it.
    EXPECT_EQ(ImageBufferAllocate(&raw, 46341, 46341, 1, kColorRGB, 16), kStatusOutOfMemory);
    EXPECT_EQ(raw, buffer.get());
    // 2^40 pixels of 2^24 channels wrap to 0 in 64 bits.
    raw = nullptr;
    // The extra channels are 2^24 - 4 so that CMYK's own four bring the sum to exactly 2^24. The
    // total is then 2^64 bytes, which shows that a 64-bit product alone is not enough.
    EXPECT_EQ(ImageBufferAllocate(&raw, 1 << 20, 1 << 20, (1 << 24) - 4, kColorCMYK, 8), kStatusOutOfMemory);
    EXPECT_EQ(raw, nullptr);
}

TEST(ImageBuffer, PixelPositionsAreClampedToTheBuffer)
{
    BufferPtr buffer = Numbered(3, 4);
    struct Case {
        int16_t row, column;
        int expected;
    } cases[] = {{-5, 0, 0}, {0, -1, 0}, {1, 100, 7}, {100, 100, 11}, {2, 1, 9}};
    // Row and column are clamped separately. With 3 rows of 4, (1, 100) becomes (1, 3), number 7,
    // and (100, 100) becomes (2, 3), number 11; (2, 1) lies inside and stays as it is.
    for (const Case& c : cases) {
        // 0xEE is 238, which does not occur in a picture numbered 0 to 11, so a call that returned
        // success without writing would be noticed.
        uint8_t value = 0xEE;
        EXPECT_EQ(ImageBufferGetPixel(buffer.get(), c.row, c.column, &value), kStatusOk);
        EXPECT_EQ(value, c.expected) << c.row << "," << c.column;
    }
    const uint8_t written = 200;
    // Writing clamps like reading: (9, -9) lands on the last row and first column, which is (2,
    // 0).
    EXPECT_EQ(ImageBufferSetPixel(buffer.get(), 9, -9, &written), kStatusOk);
    EXPECT_EQ(Grid(buffer.get())[2][0], 200);
    EXPECT_EQ(ImageBufferGetPixel(buffer.get(), 0, 0, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(ImageBufferSetPixel(buffer.get(), 0, 0, nullptr), kStatusIllegalArgument);
}

TEST(ImageBuffer, PositionsBeyond32767ReachTheirPixelInWideAndTallPictures)
{
    // Pixel (r, c) holds the high byte of its position along the long side.
    for (const bool wide : {true, false}) {
        // 40000 lies beyond the range of a signed 16-bit number, and the short side of 2 keeps the
        // picture small. Each orientation is tried because rows and columns are handled
        // separately.
        const uint32_t w = wide ? 40000 : 2, h = wide ? 2 : 40000;
        const Raster raster =
            MakeRaster(w, h, 1, 8, [&](uint32_t y, uint32_t x, uint32_t) { return (wide ? x : y) >> 8; });
        BufferPtr buffer(BufferOf(raster, kColorGray, 0));
        const int32_t far = 39000, near = 1;
        const int32_t row = wide ? near : far, column = wide ? far : near;
        uint8_t value = 0;
        ASSERT_EQ(ImageBufferGetPixel(buffer.get(), row, column, &value), kStatusOk);
        // 39000 >> 8 is 152. A position cut to 16 signed bits would become -26536, be clamped to 0
        // and read 0 instead.
        EXPECT_EQ(value, far >> 8) << (wide ? "wide" : "tall");
        ASSERT_EQ(ImageBufferGetPixel(buffer.get(), wide ? 0 : 70000, wide ? 70000 : 0, &value), kStatusOk);
        // 70000 clamps to 39999, whose high byte is 156. Cut to 16 bits it would be 4464, a valid
        // position holding 17, so the clamp has to work on the full number.
        EXPECT_EQ(value, 39999 >> 8) << "clamped to the last, " << (wide ? "wide" : "tall");
        const uint8_t written = 7;
        ASSERT_EQ(ImageBufferSetPixel(buffer.get(), row, column, &written), kStatusOk);
        // The bytes are looked at directly, not through ImageBufferGetPixel, so that a read and a
        // write sharing the same wrong position cannot agree with each other. The wide case checks
        // byte 1 * 40000 + 39000 = 79000.
        EXPECT_EQ(PixelBytes(buffer.get())[size_t(row) * w + size_t(column)], written);
    }
}

TEST(ImageBuffer, To8BitKeepsTheHighByte)
{
    // 0x12AB tells cutting from rounding: divided by 257 it is about 18.6 and would round to 0x13,
    // while the high byte is 0x12.
    const Raster raster = MakeRaster(2, 1, 1, 16, [](uint32_t, uint32_t x, uint32_t) { return x == 0 ? 0x12AB : 0xFF01; });
    BufferPtr buffer(BufferOf(raster, kColorGray, 0));
    const size_t blockSize = MemGetSize(buffer->pixels);
    ImageBufferTo8Bit(buffer.get());
    EXPECT_EQ(buffer->bitsPerSample, 8);
    // The samples are packed within the existing block, which keeps its size. After the reduction
    // the block size is therefore no measure of how many pixel bytes are in use.
    EXPECT_EQ(MemGetSize(buffer->pixels), blockSize);
    const std::vector<uint8_t> bytes = PixelBytes(buffer.get());
    EXPECT_EQ(bytes[0], 0x12);
    EXPECT_EQ(bytes[1], 0xFF);
}

TEST(ImageBuffer, DuplicateOfALockedBufferIsUnlockedAndSeparate)
{
    BufferPtr source = Numbered(2, 2);
    // The lock is held across the duplication on purpose, and its address is used afterwards to
    // write to the source.
    uint8_t* locked = static_cast<uint8_t*>(ImageBufferLock(source.get()));
    source->resolutionNumerator = 300;
    BufferPtr copy(ImageBufferDuplicate(source.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->lockedAddress, nullptr);
    EXPECT_EQ(copy->resolutionNumerator, 300);
    // Written after the copy was made: if both buffers shared one block, the copy's first pixel
    // would turn from 0 to 99.
    locked[0] = 99;
    EXPECT_EQ(Grid(copy.get())[0][0], 0);
    // The source's lock is as the caller left it.
    EXPECT_EQ(source->lockedAddress, locked);
    ImageBufferUnlock(source.get());
}

TEST(ImageBuffer, CopyNeedsARoomyEnoughDestination)
{
    BufferPtr source = Numbered(3, 3);
    BufferPtr small = Numbered(2, 2);
    // Nine bytes do not fit into a block for four. The destination is not enlarged; the copy is
    // refused.
    EXPECT_EQ(ImageBufferCopy(source.get(), small.get()), kStatusIllegalArgument);
    BufferPtr large = Numbered(4, 4);
    EXPECT_EQ(ImageBufferCopy(source.get(), large.get()), kStatusOk);
    // The destination takes over the source's dimensions, though its block was made for 4 x 4. Its
    // rows are then 3 bytes long, which the grid comparison relies on.
    EXPECT_EQ(large->height, 3);
    EXPECT_EQ(Grid(large.get()), Grid(source.get()));
    EXPECT_EQ(ImageBufferCopy(nullptr, large.get()), kStatusIllegalArgument);
}

TEST(ImageBufferConvert, RefusesMismatchesAndUnsupportedDepths)
{
    ImageBuffer* a = nullptr;
    ImageBuffer* b = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&a, 10, 10, 0, kColorRGB, 8), kStatusOk);
    ASSERT_EQ(ImageBufferAllocate(&b, 10, 11, 0, kColorRGB, 8), kStatusOk);
    // Both owners are set before b is allocated again below. That is sound because
    // ImageBufferAllocate keeps the record it is given, so holdB still owns b afterwards.
    BufferPtr holdA(a), holdB(b);
    EXPECT_EQ(ImageBufferConvert(a, b, nullptr, 0), kStatusPixmapSize);
    EXPECT_EQ(ImageBufferConvert(nullptr, b, nullptr, 0), kStatusIllegalArgument);
    // With equal sizes and different colour spaces the call gets past the size check and cannot be
    // answered by a plain copy, so the depth is what decides.
    ASSERT_EQ(ImageBufferAllocate(&b, 10, 10, 0, kColorLab, 8), kStatusOk);
    a->bitsPerSample = 0;  // same block size, but no encoder for 0 bits
    EXPECT_EQ(ImageBufferConvert(a, b, nullptr, 0), kStatusUnsupportedBits);
}

TEST(ImageBufferConvert, SameSpaceAndSizeCopiesThePixels)
{
    BufferPtr source(BufferOf(NoiseRaster(10, 10, 3, 8), kColorRGB, 0));
    ImageBuffer* raw = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&raw, 10, 10, 0, kColorRGB, 8), kStatusOk);
    BufferPtr destination(raw);
    EXPECT_EQ(ImageBufferConvert(source.get(), destination.get(), nullptr, 0), kStatusOk);
    EXPECT_EQ(PixelBytes(destination.get()), PixelBytes(source.get()));
}

namespace {

// ImageBufferConvert with every progress report kept in reports.
StatusCode ConvertRecordingProgress(ImageBuffer* source, ImageBuffer* destination, std::vector<int32_t>* reports)
{
    // The lambda captures nothing, so that it can serve as a plain callback; the vector travels as
    // the integer user value instead and must outlive the conversion. Returning kStatusOk lets the
    // run go on, whereas another test returns kStatusCancelled to stop it.
    auto record = [](intptr_t user, int32_t value) -> StatusCode {
        reinterpret_cast<std::vector<int32_t>*>(user)->push_back(value);
        return kStatusOk;
    };
    return ImageBufferConvert(source, destination, record, reinterpret_cast<intptr_t>(reports));
}

}  // namespace

TEST(ImageBufferConvert, EveryPixelGoesThroughTheColourKernel)
{
    // RGB 8-bit with an extra channel into Lab 16-bit: each pixel equals the
    // kernel's own decode, convert and encode; the progress ends at 65535.
    const Raster raster = NoiseRaster(7, 5, 4, 8, 3);
    BufferPtr source(BufferOf(raster, kColorRGB, 1));
    ImageBuffer* raw = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&raw, 5, 7, 0, kColorLab, 16), kStatusOk);
    BufferPtr destination(raw);
    std::vector<int32_t> reports;
    ASSERT_EQ(ConvertRecordingProgress(source.get(), destination.get(), &reports), kStatusOk);
    // Stops here when nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 65535);
    const std::vector<uint8_t> out = PixelBytes(destination.get());
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) {
            // Only samples 0 to 2 are colour. The fourth is the extra channel, which has no place
            // in the Lab destination and must not influence the result.
            const uint8_t rgb[3] = {uint8_t(raster.Sample(y, x, 0)), uint8_t(raster.Sample(y, x, 1)),
                                    uint8_t(raster.Sample(y, x, 2))};
            ColorValue value{};
            ColorDecode8(kColorRGB, rgb, value.values);
            double lab[kColorValueChannels];
            ASSERT_EQ(ColorConvert(kColorRGB, value, kColorLab, lab), kStatusOk);
            uint16_t expected[3];
            ColorEncode16Scaled(kColorLab, lab, expected);
            uint16_t got[3];
            // A destination pixel is 3 samples of 2 bytes, so pixel (1, 2) starts at (7 + 2) * 6 =
            // 54. Copying avoids reading 16-bit values through a byte pointer.
            std::memcpy(got, out.data() + (size_t(y) * 7 + x) * 6, 6);
            EXPECT_EQ(std::vector<uint16_t>(got, got + 3), std::vector<uint16_t>(expected, expected + 3));
        }
    }
}

// The conversion as it was first written, one pixel at a time through the
// kernel's decoder, hub and encoder: the row conversion must give the same
// bytes.
std::vector<uint8_t> ConvertPixelByPixel(const Raster& raster, ColorDataType from, ColorDataType to, int toBits)
{
    const int toChannels = ColorGetChannelCount(to);
    const size_t toPixel = size_t(toChannels) * (toBits <= 8 ? 1 : 2);
    std::vector<uint8_t> out(size_t(raster.width) * raster.height * toPixel);
    for (uint32_t y = 0; y < raster.height; ++y) {
        for (uint32_t x = 0; x < raster.width; ++x) {
            // The source step uses the raster's own sample count and depth, the target step those
            // of the destination: 8-bit CMYK to 16-bit RGB moves 4 bytes on one side and 6 on the
            // other.
            const size_t at = (size_t(y) * raster.width + x) * raster.samples * (raster.bits / 8);
            const uint8_t* pixel = raster.bytes.data() + at;
            ColorValue value{};
            value.type = from;
            if (raster.bits <= 8) {
                ColorDecode8(from, pixel, value.values);
            } else {
                uint16_t words[kColorValueChannels];
                std::memcpy(words, pixel, size_t(raster.samples) * 2);
                ColorDecode16Scaled(from, words, value.values);
            }
            double converted[kColorValueChannels] = {};
            // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
            // function has to return its bytes.
            EXPECT_EQ(ColorConvert(from, value, to, converted), kStatusOk);
            uint8_t* target = out.data() + (size_t(y) * raster.width + x) * toPixel;
            if (toBits <= 8) {
                ColorEncode8(to, converted, target);
            } else {
                uint16_t words[kColorValueChannels];
                ColorEncode16Scaled(to, converted, words);
                std::memcpy(target, words, size_t(toChannels) * 2);
            }
        }
    }
    return out;
}

TEST(ImageBufferConvert, RowConversionEqualsThePixelByPixelKernelBitForBit)
{
    // Every byte value in every channel (column x, row y, and a mix of both),
    // so each linearisation table entry is used; CMYK takes the general road,
    // and so does 16-bit RGB, whose samples are not bytes. The same space at
    // another depth is a conversion, not a copy of the bytes.
    const struct {
        ColorDataType from;
        uint16_t samples;
        uint16_t fromBits;
        ColorDataType to;
        int toBits;
    } cases[] = {
        {kColorRGB, 3, 8, kColorLab, 8},   {kColorRGB, 3, 8, kColorLab, 16},  {kColorRGB, 3, 8, kColorXYZ, 16},
        {kColorRGB, 3, 8, kColorLCh, 8},   {kColorRGB, 3, 8, kColorLuv, 16},  {kColorRGB, 3, 8, kColorCMYK, 8},
        {kColorCMYK, 4, 8, kColorLab, 8},  {kColorCMYK, 4, 8, kColorRGB, 16}, {kColorRGB, 3, 8, kColorRGB, 16},
        {kColorRGB, 3, 16, kColorRGB, 8},  {kColorRGB, 3, 16, kColorLab, 8},  {kColorRGB, 3, 16, kColorLab, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ColorGetChannelCount(c.from) << " channels of " << c.fromBits
                                        << " bits to code " << c.to << "/" << c.toBits);
        // The second picture repeats colours, thousands of them, so results
        // are both reused and displaced from the conversion's memo. 16-bit
        // samples keep the byte patterns in their high byte and vary the low.
        const uint32_t scale = c.fromBits == 8 ? 1 : 257;
        // Multiplying by 257 repeats a byte in both halves, and the XOR then changes only the low
        // half: byte 0x12 in sample 1 becomes 0x1212 ^ 0x35 = 0x1227. Sample 2 uses 0x6A, so the
        // low bytes differ between channels while the high bytes keep the pattern.
        const uint32_t low = c.fromBits == 8 ? 0 : 0x35;
        const Raster rasters[] = {
            MakeRaster(256, 256, c.samples, c.fromBits,
                       [=](uint32_t y, uint32_t x, uint32_t s) {
                           // Sample 0 runs through all bytes along a row and sample 1 down a
                           // column. The factor 7 is odd, so the third sample also meets each of
                           // the 256 values once in a row.
                           return (s == 0 ? x : s == 1 ? y : (x * 7 + y * 13 + s) & 0xFF) * scale ^ (low * s);
                       }),
            MakeRaster(256, 256, c.samples, c.fromBits,
                       [=](uint32_t y, uint32_t x, uint32_t s) {
                           return (s == 0 ? (x * 5) & 0xFF : s == 1 ? (y * 3) & 0xFF : ((x + y) / 8 * 37 + s) & 0xFF) *
                                      scale ^
                                  (low * s);
                       }),
        };
        for (const Raster& raster : rasters) {
            BufferPtr source(BufferOf(raster, c.from, 0));
            ImageBuffer* raw = nullptr;
            ASSERT_EQ(ImageBufferAllocate(&raw, 256, 256, 0, c.to, c.toBits), kStatusOk);
            BufferPtr destination(raw);
            ASSERT_EQ(ImageBufferConvert(source.get(), destination.get(), nullptr, 0), kStatusOk);
            // Whole byte vectors are compared with no tolerance, so even a last-bit rounding
            // difference in the row conversion fails. The trace above names the case.
            EXPECT_TRUE(PixelBytes(destination.get()) == ConvertPixelByPixel(raster, c.from, c.to, c.toBits));
        }
    }
}

// A picture large enough to be shared out among threads, noise above (every
// colour new, so the conversion stops keeping them) and a few colours below:
// every pixel is still what the kernel gives it alone, and the progress rises
// to the end.
TEST(ImageBufferConvert, LargePicturesOnManyThreadsEqualThePixelByPixelKernel)
{
    const struct {
        ColorDataType from;
        uint16_t samples;
        ColorDataType to;
        int toBits;
    } cases[] = {{kColorRGB, 3, kColorLab, 8}, {kColorRGB, 3, kColorLCh, 16}, {kColorCMYK, 4, kColorLab, 8}};
    constexpr uint32_t kWidth = 1024, kHeight = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ColorGetChannelCount(c.from) << " channels to code " << c.to << "/"
                                        << c.toBits);
        const Raster raster = MakeRaster(kWidth, kHeight, c.samples, 8, [](uint32_t y, uint32_t x, uint32_t s) {
            // The unsigned product wraps at 32 bits and its top byte is kept, which scatters
            // neighbouring numbers: the samples of the first pixel are 0, 158 and 60. The factor 4
            // leaves room for up to four samples, so no two share a number.
            if (y < kHeight / 2) return ((y * kWidth + x) * 4 + s) * 2654435761u >> 24;
            // Blocks 64 wide and 100 high, so the lower 300 rows hold at most 16 * 3 = 48 colours.
            // At row 300, column 64, sample 0 is (40 + 270) & 0xFF = 54.
            return (x / 64 * 40 + y / 100 * 90 + s * 17) & 0xFF;
        });
        BufferPtr source(BufferOf(raster, c.from, 0));
        ImageBuffer* raw = nullptr;
        ASSERT_EQ(ImageBufferAllocate(&raw, kHeight, kWidth, 0, c.to, c.toBits), kStatusOk);
        BufferPtr destination(raw);
        std::vector<int32_t> reports;
        ASSERT_EQ(ConvertRecordingProgress(source.get(), destination.get(), &reports), kStatusOk);
        EXPECT_TRUE(PixelBytes(destination.get()) == ConvertPixelByPixel(raster, c.from, c.to, c.toBits));
        ASSERT_FALSE(reports.empty());
        // Equal neighbours are allowed, but a step back is not, even when the rows are finished by
        // several threads.
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), 65535);
    }
}

TEST(ImageBufferConvert, ACancelFromTheCallbackStopsTheRun)
{
    BufferPtr source(BufferOf(NoiseRaster(4, 4, 3, 8), kColorRGB, 0));
    ImageBuffer* raw = nullptr;
    ASSERT_EQ(ImageBufferAllocate(&raw, 4, 4, 0, kColorCMYK, 8), kStatusOk);
    BufferPtr destination(raw);
    // Refuses at the first report. The conversion must hand this status back to its caller, and it
    // goes from RGB to CMYK so that the equal-space copy does not apply.
    auto cancel = [](intptr_t, int32_t) -> StatusCode { return kStatusCancelled; };
    EXPECT_EQ(ImageBufferConvert(source.get(), destination.get(), cancel, 0), kStatusCancelled);
}

TEST(ImageBufferOrient, EachTransformMovesPixelsAsNamed)
{
    // Original 2 x 3:  0 1 2
    //                  3 4 5
    using G = std::vector<std::vector<int>>;
    // Combined flags apply the rotation first. For 1 + 8, rotating left and then flipping gives 0
    // 3 / 1 4 / 2 5, the same as a transpose; flipping first would give 5 2 / 4 1 / 3 0.
    const struct {
        uint32_t flags;
        G expected;
    } cases[] = {
        {1, {{2, 5}, {1, 4}, {0, 3}}},          // rotate left
        {2, {{5, 4, 3}, {2, 1, 0}}},            // rotate 180
        {4, {{0, 3}, {1, 4}, {2, 5}}},          // transpose
        {8, {{3, 4, 5}, {0, 1, 2}}},            // flip vertically
        {16, {{2, 1, 0}, {5, 4, 3}}},           // mirror horizontally
        {2 + 8, {{2, 1, 0}, {5, 4, 3}}},        // one mirror
        {2 + 16, {{3, 4, 5}, {0, 1, 2}}},       // one flip
        {0, {{0, 1, 2}, {3, 4, 5}}},
        {1 + 8, {{0, 3}, {1, 4}, {2, 5}}},      // rotate left, then flip
    };
    for (const auto& c : cases) {
        // Each case needs its own buffer, as the transforms change the picture in place.
        BufferPtr buffer = Numbered(2, 3);
        EXPECT_EQ(ImageBufferOrient(buffer.get(), c.flags), kStatusOk);
        EXPECT_EQ(Grid(buffer.get()), c.expected) << "flags " << c.flags;
    }
    // The flag-driven entry accepts a null buffer as nothing to do, while the single transforms
    // report it as an illegal argument.
    EXPECT_EQ(ImageBufferOrient(nullptr, 1), kStatusOk);
    EXPECT_EQ(ImageBufferRotateLeft(nullptr), kStatusIllegalArgument);
    EXPECT_EQ(ImageBufferMirrorHorizontal(nullptr), kStatusIllegalArgument);
}

TEST(ImageBufferOrient, TransformsKeepWholeMultiBytePixels)
{
    // Thousands give the pixel number and units the channel, so a sample that strayed from its
    // 8-byte pixel could be traced. The largest value, 5003, fits 16 bits.
    const Raster raster = MakeRaster(3, 2, 4, 16, [](uint32_t y, uint32_t x, uint32_t s) { return (y * 3 + x) * 1000 + s; });
    BufferPtr buffer(BufferOf(raster, kColorCMYK, 0));
    ASSERT_EQ(ImageBufferRotateLeft(buffer.get()), kStatusOk);
    EXPECT_EQ(buffer->height, 3);
    EXPECT_EQ(buffer->width, 2);
    uint16_t pixel[4];
    ASSERT_EQ(ImageBufferGetPixel(buffer.get(), 0, 1, pixel), kStatusOk);
    // New (0, 1) is old (1, 2): number 5.
    EXPECT_EQ(pixel[0], 5000);
    // The last sample is checked as well as the first, which shows that all four channels moved
    // together and in order.
    EXPECT_EQ(pixel[3], 5003);
}
