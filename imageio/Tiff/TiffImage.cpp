// The first image directory of a TIFF being read: its fields, the checks that
// decide whether it can be decoded into memory, and the strip machinery that
// hands out decoded bytes strip after strip.
#include "imageio/Tiff/TiffFormat.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelRows.h"
#include "foundation/Streams/ByteOrder.h"
#include "imageio/ImageBuffer.h"
#include "imageio/Tiff/TiffDecoders.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Turns a tag directory into a checked image description and then serves its pixel bytes as one
// continuous stream. TiffImageOpen fills the fields, and the two check functions judge them
// against what memory and the file can hold. TiffStripsBegin must run before any read; from then
// on TiffReadBytes pulls pieces through DecodeNext, which starts strips and calls either the
// decoder or the stream itself. The strip counters, the buffer positions and the first failure
// live in the TiffImage and carry over from call to call. The row functions at the end convert
// samples between the file's colour form and the one in memory.
constexpr uint32_t kDecodeBlock = 65536;

// The most bytes one strip byte can decode to: PackBits repeats 128 copies
// for two bytes; one 12-bit LZW code stands for at most 4096 bytes.
uint64_t LargestExpansion(uint32_t compression)
{
    // Twelve bits are 1.5 bytes, so 4096 / 1.5 = 2730.7, rounded up to 2731 so that the bound
    // never refuses a strip that could be genuine.
    switch (compression) {
    case kTiffCompressionPackBits: return 64;
    case kTiffCompressionLzw:
    case kTiffCompressionLzwPredictor: return 2731;
    default: return 1;
    }
}

bool CompressionSupported(uint32_t compression)
{
    return compression == kTiffCompressionNone || compression == kTiffCompressionLzw ||
           compression == kTiffCompressionLzwPredictor || compression == kTiffCompressionPackBits;
}

// Reads a SHORT or LONG array as 32-bit values.
StatusCode ReadOffsetArray(const TiffImage* image, uint16_t tag, std::vector<uint32_t>* out)
{
    std::vector<uint8_t> data;
    uint32_t size = 0;
    uint32_t count = 0;
    uint16_t type = 0;
    StatusCode status = TiffGetTagArray(image, tag, &data, &size, &count, &type, true);
    if (status != kStatusOk) return status;
    // Only elements of two or four bytes can be widened below; other sizes would make the copy
    // loop misread the data.
    if (size != 2 && size != 4) return kStatusTiffIo;
    try {
        out->resize(count);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (size == 2) {
            uint16_t v;
            std::memcpy(&v, data.data() + size_t(i) * 2, 2);
            (*out)[i] = v;
        } else {
            std::memcpy(&(*out)[i], data.data() + size_t(i) * 4, 4);
        }
    }
    return kStatusOk;
}

}  // namespace

// The image owns its decoder through a plain pointer, so it is released here even when
// TiffStripsEnd was not called. The stream belongs to the caller and is left alone.
TiffImage::~TiffImage()
{
    TiffDecoderFree(this);
}

uint32_t TiffBytesPerPixel(const TiffImage* image)
{
    // Bits round up to whole bytes: 12 bits give (12 + 7) / 8 = 2 bytes, 8 bits give 1.
    const uint32_t bytesPerSample = (image->bitsPerSample + 7) / 8;
    return bytesPerSample * image->samplesPerPixel;
}

std::unique_ptr<TiffImage> TiffImageOpen(TiffStream* ts, std::unique_ptr<TiffIfd> ifd, int32_t)
{
    if (ts == nullptr) return nullptr;
    if (!ifd) ifd = TiffReadIfd(ts);
    if (!ifd) return nullptr;
    std::unique_ptr<TiffImage> image(new (std::nothrow) TiffImage());
    if (!image) return nullptr;
    // The array lookup further down takes the image rather than the directory, so the stream and
    // the directory have to be in place before it is called.
    image->stream = ts;
    image->swap = ts->Swaps();
    image->ifd = std::move(ifd);
    // Stays valid after the move, because the image now owns the directory.
    const TiffIfd* dir = image->ifd.get();
    uint32_t bitsCount = 0;
    if (TiffGetTagValue(dir, kTiffTagImageWidth, &image->width) != kStatusOk ||
        TiffGetTagValue(dir, kTiffTagImageLength, &image->length) != kStatusOk ||
        TiffFindTag(dir, kTiffTagBitsPerSample, nullptr, &bitsCount, nullptr) != kStatusOk)
        return nullptr;
    // BitsPerSample holds one value per sample; the first one counts.
    std::vector<uint8_t> bits;
    uint32_t size = 0;
    if (TiffGetTagArray(image.get(), kTiffTagBitsPerSample, &bits, &size, nullptr, nullptr, true) != kStatusOk ||
        bits.empty())
        return nullptr;
    // The element size decides how the first value is read: an RGB file with the SHORT values 8,
    // 8, 8 has size 2 and yields 8.
    if (size == 2) {
        uint16_t v;
        std::memcpy(&v, bits.data(), 2);
        image->bitsPerSample = v;
    } else if (size == 4) {
        std::memcpy(&image->bitsPerSample, bits.data(), 4);
    } else {
        image->bitsPerSample = bits[0];
    }
    // The defaults are stored again after a failed lookup instead of trusting the initial field
    // values, since the lookup may already have written 0 to the output.
    if (TiffGetTagValue(dir, kTiffTagSamplesPerPixel, &image->samplesPerPixel) != kStatusOk)
        image->samplesPerPixel = 1;
    if (TiffGetTagValue(dir, kTiffTagResolutionUnit, &image->resolutionUnit) != kStatusOk)
        image->resolutionUnit = 2;
    if (TiffGetTagValue(dir, kTiffTagPlanarConfiguration, &image->planarConfiguration) != kStatusOk)
        image->planarConfiguration = 1;
    if (TiffGetTagValue(dir, kTiffTagPredictor, &image->predictor) != kStatusOk) image->predictor = 1;
    // LZW with predictor 2 comes back under its own code, which is why TiffImageCheck can refuse
    // plain LZW with a predictor other than 1.
    TiffGetCompression(dir, &image->compression);
    TiffGetRational(ts, dir, kTiffTagXResolution, &image->xNumerator, &image->xDenominator);
    TiffGetRational(ts, dir, kTiffTagYResolution, &image->yNumerator, &image->yDenominator);
    image->colorSpace = TiffColorDataTypeOf(dir);
    return image;
}

StatusCode TiffImageCheck(const TiffImage* image)
{
    if (image->colorSpace == 0) return kStatusTiffNoColorSpace;
    // The row conversions treat every depth other than 16 as 8 bits, so this test must pass before
    // they are used.
    if (image->bitsPerSample != 8 && image->bitsPerSample != 16) return kStatusUnsupportedBits;
    // With a single sample per pixel, separate planes and interleaved data have the same layout,
    // so that case is let through.
    if (image->planarConfiguration == 2 && image->samplesPerPixel > 1) return kStatusTiffDataType;
    // More samples than channels are accepted; the surplus counts as extra channels. Too few would
    // leave colour channels without data.
    if (image->samplesPerPixel < uint32_t(ColorGetChannelCount(image->colorSpace))) return kStatusTiffIo;
    // Predictor 3 (floating point) and unknown predictors cannot be undone.
    if (image->compression == kTiffCompressionLzw && image->predictor != 1) return kStatusTiffCompressed;
    if (!CompressionSupported(image->compression)) return kStatusTiffCompressed;
    return kStatusOk;
}

StatusCode TiffImageCheckSize(const TiffImage* image, uint64_t* outBytes)
{
    const uint64_t bytes = uint64_t(image->width) * image->length * TiffBytesPerPixel(image);
    *outBytes = bytes;
    // The output is already set at this point, so callers must go by the status and not by the
    // value.
    if (bytes > kImageBufferMaxBytes) return kStatusOutOfMemory;
    // A header claiming more than the strips can hold is inconsistent; so is
    // one whose rows are too long for the file even when it claims none.
    const uint64_t rowBytes = uint64_t(image->width) * TiffBytesPerPixel(image);
    return TiffImageFileCanHold(image, bytes) && TiffImageFileCanHold(image, rowBytes) ? kStatusOk : kStatusTiffIo;
}

bool TiffImageFileCanHold(const TiffImage* image, uint64_t bytes)
{
    // The factor is 64 bits wide, so the product cannot overflow. A PackBits file of 1000 bytes
    // can hold at most 64000 pixel bytes.
    return bytes <= image->stream->fileLength * LargestExpansion(image->compression);
}

StatusCode TiffDecoderCreate(TiffImage* image)
{
    // Releases a decoder left from an earlier start, so strips can be begun again without a leak.
    TiffDecoderFree(image);
    TiffDecoderShape shape;
    shape.stream = image->stream->stream;
    shape.width = image->width;
    shape.samplesPerPixel = image->samplesPerPixel;
    shape.bytesPerSample = (image->bitsPerSample + 7) / 8;
    shape.predictor = image->compression == kTiffCompressionLzwPredictor;
    // The predictor adds samples as numbers but stores the sums back in file order; DecodeNext
    // swaps them to host order afterwards. Swapping in both places would undo the conversion.
    shape.fileIsLittleEndian = image->stream->fileIsLittleEndian;
    switch (image->compression) {
    // The decoder stays null, which is the sign for TiffReadStripData to read the stream directly.
    case kTiffCompressionNone: return kStatusOk;
    case kTiffCompressionLzw:
    case kTiffCompressionLzwPredictor:
        image->decoder = TiffNewLzwDecoder(shape);
        break;
    case kTiffCompressionPackBits:
        image->decoder = TiffNewPackBitsDecoder(shape);
        break;
    default: return kStatusTiffCompressed;
    }
    return image->decoder != nullptr ? kStatusOk : kStatusOutOfMemory;
}

void TiffDecoderFree(TiffImage* image)
{
    delete image->decoder;
    image->decoder = nullptr;
}

StatusCode TiffStripStart(TiffImage* image, uint32_t offset, uint32_t byteCount)
{
    if (!CompressionSupported(image->compression)) return kStatusTiffCompressed;
    // A strip never reaches past the end of the file.
    const uint32_t length = image->stream->fileLength;
    // Seek takes a signed 32-bit position, so offsets above 0x7FFFFFFF cannot be expressed. An
    // offset equal to the length passes and gives an empty strip.
    if (offset > length || offset > 0x7FFFFFFFu) return kStatusTiffIo;
    // In a file of 1000 bytes, a strip at 900 claiming 500 is cut to 100.
    byteCount = std::min(byteCount, length - offset);
    const StatusCode status = image->stream->stream->Seek(int32_t(offset), kSeekFromStart);
    if (status != kStatusOk) return status;
    image->stripRemaining = byteCount;
    // The decoder gets the trimmed count, the same number as stripRemaining, so when it reports
    // the whole strip consumed the remainder drops to exactly 0. It reads on from the position
    // just sought, so nothing else may move the stream while a strip is being read.
    if (image->decoder != nullptr) image->decoder->Reset(byteCount);
    return kStatusOk;
}

StatusCode TiffReadStripData(TiffImage* image, uint32_t* inOutConsumed, uint32_t* inOutCapacity, uint8_t* buffer)
{
    if (image->decoder != nullptr) return image->decoder->Read(inOutConsumed, inOutCapacity, buffer);
    // Without compression, bytes consumed and bytes produced are the same, except when a short
    // read gives up the rest of the strip.
    const uint32_t want = std::min(*inOutCapacity, image->stripRemaining);
    uint32_t got = 0;
    const StatusCode status = want > 0 ? image->stream->stream->Read(want, &got, buffer) : StatusCode(kStatusOk);
    *inOutCapacity = got;
    // A file that ends inside the strip ends the strip.
    *inOutConsumed = got < want || status != kStatusOk ? image->stripRemaining : got;
    return status;
}

StatusCode TiffStripsBegin(TiffImage* image)
{
    StatusCode status = ReadOffsetArray(image, kTiffTagStripOffsets, &image->stripOffsets);
    if (status == kStatusOk) status = ReadOffsetArray(image, kTiffTagStripByteCounts, &image->stripByteCounts);
    if (status != kStatusOk) return status;
    // Arrays of different lengths: only strips with both an offset and a
    // byte count exist.
    image->stripCount = uint32_t(std::min(image->stripOffsets.size(), image->stripByteCounts.size()));
    image->stripIndex = 0;
    image->stripRemaining = 0;
    image->decodedAvailable = 0;
    image->readPosition = 0;
    image->failure = kStatusOk;
    // A pixel size of 0 would make the remainder below a division by zero.
    const uint32_t pixel = std::max<uint32_t>(TiffBytesPerPixel(image), 1);
    // Pixels of 3 bytes give 65536 - 1 = 65535. A pixel larger than the block makes the first term
    // 0, and the buffer then holds one pixel.
    const uint32_t block = std::max(kDecodeBlock - kDecodeBlock % pixel, pixel);
    try {
        image->decodeBuffer.assign(block, 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return TiffDecoderCreate(image);
}

void TiffStripsEnd(TiffImage* image)
{
    TiffDecoderFree(image);
    // The empty buffer also marks the strips as closed: DecodeNext delivers nothing until
    // TiffStripsBegin runs again. The failure is kept, so TiffShortReadStatus still answers
    // correctly afterwards.
    image->decodeBuffer.clear();
    image->decodeBuffer.shrink_to_fit();
    image->stripOffsets.clear();
    image->stripByteCounts.clear();
    image->stripCount = 0;
    image->decodedAvailable = 0;
    image->readPosition = 0;
}

namespace {

// Decodes the next piece of at most `room` bytes (at least one pixel) into
// the given bytes; 0 when the strips have ended or failed.
uint32_t DecodeNext(TiffImage* image, uint8_t* into, uint32_t room)
{
    if (image->decodeBuffer.empty()) return 0;
    // A failure is lasting: once recorded, later calls return 0 without touching the stream.
    while (image->failure == kStatusOk) {
        if (image->stripRemaining == 0) {
            if (image->stripIndex >= image->stripCount) return false;
            // The index advances before the strip is started, so a strip is tried only once.
            const uint32_t index = image->stripIndex++;
            const StatusCode status =
                TiffStripStart(image, image->stripOffsets[index], image->stripByteCounts[index]);
            if (status != kStatusOk) {
                image->failure = status;
                return 0;
            }
            // Goes round again because the strip may be empty, in which case the next one is
            // started.
            continue;
        }
        uint32_t consumed = 0;
        uint32_t count = room;
        const StatusCode status = TiffReadStripData(image, &consumed, &count, into);
        if (status != kStatusOk) {
            image->failure = status;
            return 0;
        }
        // A piece that brings nothing without ending the strip would never
        // end; it ends the strip.
        if (count == 0 && consumed == 0) consumed = image->stripRemaining;
        // The LZW decoder reports 0 until its strip ends and then the full byte count, so the
        // remainder stays unchanged in between. The minimum keeps the subtraction from wrapping.
        image->stripRemaining -= std::min(consumed, image->stripRemaining);
        if (count == 0) continue;
        if (image->swap && image->bitsPerSample == 16)
            for (uint32_t i = 0; i + 1 < count; i += 2) SwapShortInPlace(into + i);
        return count;
    }
    return 0;
}

bool FillDecodeBuffer(TiffImage* image)
{
    image->readPosition = 0;
    image->decodedAvailable = DecodeNext(image, image->decodeBuffer.data(), uint32_t(image->decodeBuffer.size()));
    return image->decodedAvailable > 0;
}

}  // namespace

// Buffered bytes go out first, which keeps the order. With 3-byte pixels and 10 bytes asked, up to
// 9 are decoded straight into the destination; the tenth comes from the buffer, where the rest of
// its piece waits for the next call. A null destination skips bytes.
uint32_t TiffReadBytes(TiffImage* image, uint32_t count, uint8_t* destination)
{
    uint32_t delivered = 0;
    const uint32_t pixel = std::max<uint32_t>(TiffBytesPerPixel(image), 1);
    while (delivered < count) {
        // Whole pixels the caller takes at once are decoded in place.
        const uint32_t room = count - delivered - (count - delivered) % pixel;
        if (image->readPosition >= image->decodedAvailable && destination != nullptr && room > 0 &&
            !image->decodeBuffer.empty()) {
            const uint32_t n = DecodeNext(image, destination + delivered, room);
            if (n == 0) break;
            delivered += n;
            continue;
        }
        if (image->readPosition >= image->decodedAvailable && !FillDecodeBuffer(image)) break;
        const uint32_t n = std::min(count - delivered, image->decodedAvailable - image->readPosition);
        if (destination != nullptr)
            std::memcpy(destination + delivered, image->decodeBuffer.data() + image->readPosition, n);
        image->readPosition += n;
        delivered += n;
    }
    return delivered;
}

int TiffReadByte(TiffImage* image)
{
    uint8_t byte = 0;
    // A byte of 0xFF is returned as 255 and so cannot be confused with -1.
    return TiffReadBytes(image, 1, &byte) == 1 ? byte : -1;
}

StatusCode TiffShortReadStatus(const TiffImage* image)
{
    // Without a recorded failure the strips simply ended too early, which counts as a fault of the
    // file.
    return image->failure != kStatusOk ? image->failure : StatusCode(kStatusTiffIo);
}

ColorDataType TiffMemorySpace(ColorDataType fileSpace)
{
    if (fileSpace == kColorGrayInverted) return kColorGray;
    if (fileSpace == kColorLabS) return kColorLab;
    return fileSpace;
}

void TiffRowsToMemory(ColorDataType fileSpace, uint32_t bitsPerSample, uint32_t pixelCount, uint32_t extraChannels,
                      uint8_t* pixels)
{
    if (pixelCount == 0) return;
    // The conversion works in place. At 16 bits the samples must already be in host order, as
    // TiffReadBytes delivers them, and the pointer aligned for them.
    if (bitsPerSample == 16)
        PixelRowAdjust16Back(fileSpace, int32_t(pixelCount), reinterpret_cast<const uint16_t*>(pixels),
                             reinterpret_cast<uint16_t*>(pixels), int32_t(extraChannels));
    else
        PixelRowAdjust8(fileSpace, int32_t(pixelCount), pixels, pixels, int32_t(extraChannels));
}

void TiffRowsToFile(ColorDataType memorySpace, uint32_t bitsPerSample, uint32_t pixelCount,
                    uint32_t extraChannels, const uint8_t* source, uint8_t* destination)
{
    if (pixelCount == 0) return;
    // Lab is written with signed a and b; grey as light is written as held.
    const ColorDataType form = memorySpace == kColorLab ? kColorLabS : memorySpace;
    // One hundred pixels of three channels and one extra at 16 bits make 100 x 4 x 2 = 800 bytes.
    const size_t bytes = size_t(pixelCount) * (size_t(ColorGetChannelCount(memorySpace)) + extraChannels) *
                         (bitsPerSample == 16 ? 2 : 1);
    if (form == kColorGrayInverted) {
        // The move allows source and destination to overlap or be the same row.
        std::memmove(destination, source, bytes);
        return;
    }
    if (bitsPerSample == 16)
        PixelRowAdjust16(form, int32_t(pixelCount), reinterpret_cast<const uint16_t*>(source),
                         reinterpret_cast<uint16_t*>(destination), int32_t(extraChannels));
    else
        PixelRowAdjustNColor8(form, int32_t(pixelCount), source, destination, int32_t(extraChannels));
}
