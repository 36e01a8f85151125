// Record management and pixel access of the image buffer. Sizes are computed
// in 64 bits and checked before any block is allocated, so a header from a
// file can never make a block smaller than the pixels written into it.
#include "imageio/ImageBuffer.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "imageio/ImageBufferPixels.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps a picture record and its movable pixel block together: allocating, copying, locking,
// single-pixel access and reduction to 8 bits. Sizes derive from the header through PixelSizeOf,
// so the header and the block must change together. Code that needs the pixels locks the block,
// and the address is kept in the record until it is unlocked or the block is dropped. A record may
// exist without pixels, and the access functions test for that.
int32_t BytesPerSample(int32_t bits)
{
    return bits > 8 ? 2 : 1;
}

uint64_t PixelSizeOf(ColorDataType colorSpace, int32_t extra, int32_t bits)
{
    // A negative channel count is taken as 0, since the cast to unsigned would make it enormous.
    // Three colour channels and one extra at 16 bits give (3 + 1) x 2 = 8 bytes.
    const int32_t channels = std::max<int32_t>(ColorGetChannelCount(colorSpace), 0);
    return (uint64_t(channels) + uint64_t(std::max(extra, 0))) * uint64_t(BytesPerSample(bits));
}

void DropPixels(ImageBuffer* buffer)
{
    if (buffer->pixels != nullptr) {
        // The block is unlocked before it is disposed of, and both fields are then cleared so that
        // a later lock cannot return the old address.
        MemUnlock(buffer->pixels);
        MemDispose(buffer->pixels);
    }
    buffer->pixels = nullptr;
    buffer->lockedAddress = nullptr;
}

}  // namespace

ImageBuffer* ImageBufferNew()
{
    return new (std::nothrow) ImageBuffer();
}

void ImageBufferFree(ImageBuffer* buffer)
{
    if (buffer == nullptr) return;
    DropPixels(buffer);
    delete buffer;
}

StatusCode ImageBufferAllocate(ImageBuffer** buffer, int32_t height, int32_t width, int32_t extraChannels,
                               ColorDataType colorSpace, int32_t bitsPerSample)
{
    if (buffer == nullptr || height < 0 || width < 0 || extraChannels < 0) return kStatusIllegalArgument;
    // Pixels are counted against the limit before they are multiplied by the
    // pixel size, which for many extra channels could wrap 64 bits.
    const uint64_t pixelSize = PixelSizeOf(colorSpace, extraChannels, bitsPerSample);
    // Two non-negative 32-bit sizes multiply to less than 2^62, so this product cannot wrap.
    const uint64_t pixelCount = uint64_t(height) * uint64_t(width);
    // Dividing the limit avoids an overflowing product. With 4-byte pixels 536870912 pixels just
    // fit, while 30000 x 20000 = 600000000 are refused. A pixel size of 0 skips the division. Up
    // to here an existing record is unchanged.
    if (pixelSize != 0 && pixelCount > kImageBufferMaxBytes / pixelSize) return kStatusOutOfMemory;
    const uint64_t bytes = pixelCount * pixelSize;
    const bool created = *buffer == nullptr;
    if (created) {
        *buffer = ImageBufferNew();
        if (*buffer == nullptr) return kStatusOutOfMemory;
    }
    ImageBuffer* b = *buffer;
    b->height = height;
    b->width = width;
    b->extraChannels = extraChannels;
    b->colorSpace = colorSpace;
    b->bitsPerSample = bitsPerSample;
    // The old block goes before the new one is requested, so the two are never held at once and
    // the old pixels are lost even if the request fails.
    DropPixels(b);
    b->pixels = MemAllocMoveable(static_cast<size_t>(bytes));
    if (b->pixels == nullptr) {
        // Only a record made by this call is freed. A caller's own record stays, with the new
        // header and no pixels.
        if (created) {
            ImageBufferFree(b);
            *buffer = nullptr;
        }
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

StatusCode ImageBufferCopy(const ImageBuffer* source, ImageBuffer* destination)
{
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    const uint64_t bytes = ImageBufferByteSize(source);
    // The destination is never reallocated here: its block must already be large enough, and a
    // larger one is accepted. The test comes before the header is written, so a refusal leaves the
    // destination unchanged.
    if (bytes > 0 && (source->pixels == nullptr || MemGetSize(destination->pixels) < bytes))
        return kStatusIllegalArgument;
    destination->height = source->height;
    destination->width = source->width;
    destination->colorSpace = source->colorSpace;
    destination->extraChannels = source->extraChannels;
    destination->bitsPerSample = source->bitsPerSample;
    destination->resolutionNumerator = source->resolutionNumerator;
    destination->resolutionDenominator = source->resolutionDenominator;
    // A source without pixel bytes still passes on its header and resolution.
    if (bytes == 0) return kStatusOk;
    ImagePixelsScope from(const_cast<ImageBuffer*>(source));
    ImagePixelsScope to(destination);
    std::memmove(to.Address(), from.Address(), static_cast<size_t>(bytes));
    return kStatusOk;
}

ImageBuffer* ImageBufferDuplicate(const ImageBuffer* source)
{
    if (source == nullptr) return nullptr;
    ImageBuffer* copy = nullptr;
    if (ImageBufferAllocate(&copy, source->height, source->width, source->extraChannels, source->colorSpace,
                            source->bitsPerSample) != kStatusOk)
        return nullptr;
    // The copy also brings the resolution, which ImageBufferAllocate does not set. It fails for a
    // source that has a size but no pixels, and the new buffer is then freed.
    if (ImageBufferCopy(source, copy) != kStatusOk) {
        ImageBufferFree(copy);
        return nullptr;
    }
    return copy;
}

ColorDataType ImageBufferGetColorSpace(const ImageBuffer* buffer)
{
    return buffer != nullptr ? buffer->colorSpace : 0;
}

int32_t ImageBufferBytesPerSample(const ImageBuffer* buffer)
{
    return buffer != nullptr ? BytesPerSample(buffer->bitsPerSample) : 0;
}

int32_t ImageBufferPixelSize(const ImageBuffer* buffer)
{
    if (buffer == nullptr) return 0;
    return static_cast<int32_t>(PixelSizeOf(buffer->colorSpace, buffer->extraChannels, buffer->bitsPerSample));
}

uint64_t ImageBufferByteSize(const ImageBuffer* buffer)
{
    // Negative sizes count as no bytes, because the unsigned casts below would turn -1 into 2^64 -
    // 1.
    if (buffer == nullptr || buffer->height <= 0 || buffer->width <= 0) return 0;
    return uint64_t(buffer->height) * uint64_t(buffer->width) * uint64_t(ImageBufferPixelSize(buffer));
}

void* ImageBufferLock(ImageBuffer* buffer)
{
    if (buffer == nullptr || buffer->pixels == nullptr) return nullptr;
    // Locks are not counted: a second call gets the kept address without another MemLock, and a
    // single ImageBufferUnlock ends it for all users of that address.
    if (buffer->lockedAddress == nullptr) buffer->lockedAddress = MemLock(buffer->pixels);
    return buffer->lockedAddress;
}

void ImageBufferUnlock(ImageBuffer* buffer)
{
    if (buffer == nullptr) return;
    if (buffer->pixels != nullptr) MemUnlock(buffer->pixels);
    buffer->lockedAddress = nullptr;
}

namespace {

// The byte offset of a clamped position, or false when the buffer holds no
// pixel at all.
bool PixelOffset(const ImageBuffer* buffer, int32_t row, int32_t column, size_t* offset)
{
    if (buffer == nullptr || buffer->pixels == nullptr || buffer->height <= 0 || buffer->width <= 0) return false;
    // The test above guarantees an upper bound of at least 0, which std::clamp needs. In a buffer
    // 10 wide, column 12 becomes 9 and -3 becomes 0.
    const int32_t r = std::clamp<int32_t>(row, 0, buffer->height - 1);
    const int32_t c = std::clamp<int32_t>(column, 0, buffer->width - 1);
    *offset = (size_t(r) * size_t(buffer->width) + size_t(c)) * size_t(ImageBufferPixelSize(buffer));
    return true;
}

}  // namespace

StatusCode ImageBufferGetPixel(ImageBuffer* buffer, int32_t row, int32_t column, void* destination)
{
    size_t offset = 0;
    // The destination must have room for a whole pixel, extra channels included.
    if (destination == nullptr || !PixelOffset(buffer, row, column, &offset)) return kStatusIllegalArgument;
    ImagePixelsScope pixels(buffer);
    std::memcpy(destination, pixels.Address() + offset, size_t(ImageBufferPixelSize(buffer)));
    return kStatusOk;
}

StatusCode ImageBufferSetPixel(ImageBuffer* buffer, int32_t row, int32_t column, const void* source)
{
    size_t offset = 0;
    if (source == nullptr || !PixelOffset(buffer, row, column, &offset)) return kStatusIllegalArgument;
    ImagePixelsScope pixels(buffer);
    std::memcpy(pixels.Address() + offset, source, size_t(ImageBufferPixelSize(buffer)));
    return kStatusOk;
}

void ImageBufferTo8Bit(ImageBuffer* buffer)
{
    if (buffer == nullptr || buffer->bitsPerSample <= 8 || buffer->pixels == nullptr) return;
    const uint64_t samples = ImageBufferByteSize(buffer) / 2;
    {
        ImagePixelsScope pixels(buffer);
        uint8_t* bytes = pixels.Address();
        // Ascending order makes the in-place packing work: sample 3 is read from bytes 6 and 7 and
        // written to byte 3, whose old content was already read with sample 1.
        for (uint64_t i = 0; i < samples; ++i) {
            uint16_t word;
            std::memcpy(&word, bytes + 2 * i, 2);
            // The low byte is cut off without rounding, so 0x12FF becomes 0x12.
            bytes[i] = static_cast<uint8_t>(word >> 8);
        }
    }
    // Set last, because the sample count above relies on the size computed with two bytes per
    // sample.
    buffer->bitsPerSample = 8;
}
