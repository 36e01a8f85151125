// Orientation of a buffer after reading: the five transforms and the flag
// set that combines them.
#include "imageio/ImageBuffer.h"

#include "imageio/ImageBufferPixels.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kRotateLeft = 1;
constexpr uint32_t kRotate180 = 2;
constexpr uint32_t kTranspose = 4;
constexpr uint32_t kFlipVertical = 8;
constexpr uint32_t kMirrorHorizontal = 16;

bool HasPixels(const ImageBuffer* buffer)
{
    return buffer != nullptr && buffer->pixels != nullptr && buffer->height >= 0 && buffer->width >= 0;
}

bool ScratchOf(size_t bytes, std::vector<uint8_t>* scratch)
{
    try {
        scratch->resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Builds a new block of width rows and height columns: source (r, c) goes to
// the position place(r, c) gives, then the buffer takes the block with its
// width and height swapped.
template <typename Place>
StatusCode Regrid(ImageBuffer* buffer, Place place)
{
    if (!HasPixels(buffer)) return kStatusIllegalArgument;
    const size_t bytes = static_cast<size_t>(ImageBufferByteSize(buffer));
    MemHandle block = MemAllocMoveable(bytes > 0 ? bytes : 1);
    if (block == nullptr) return kStatusOutOfMemory;
    const size_t pixel = size_t(ImageBufferPixelSize(buffer));
    const size_t height = size_t(buffer->height);
    const size_t width = size_t(buffer->width);
    {
        ImagePixelsScope from(buffer);
        uint8_t* to = static_cast<uint8_t*>(MemLock(block));
        for (size_t r = 0; r < height; ++r) {
            for (size_t c = 0; c < width; ++c) {
                size_t newRow = 0;
                size_t newColumn = 0;
                place(r, c, &newRow, &newColumn);
                std::memcpy(to + (newRow * height + newColumn) * pixel, from.Address() + (r * width + c) * pixel,
                            pixel);
            }
        }
        MemUnlock(block);
    }
    const bool wasLocked = buffer->lockedAddress != nullptr;
    MemUnlock(buffer->pixels);
    MemDispose(buffer->pixels);
    buffer->pixels = block;
    buffer->lockedAddress = wasLocked ? MemLock(block) : nullptr;
    std::swap(buffer->height, buffer->width);
    return kStatusOk;
}

// Reverses the order of count blocks of size bytes in place: pixels of a
// whole image turn it by 180 degrees, rows flip it, pixels of one row mirror it.
void ReverseBlocks(uint8_t* p, size_t count, size_t size, uint8_t* scratch)
{
    for (size_t i = 0; i < count / 2; ++i) {
        uint8_t* a = p + i * size;
        uint8_t* b = p + (count - 1 - i) * size;
        std::memcpy(scratch, a, size);
        std::memcpy(a, b, size);
        std::memcpy(b, scratch, size);
    }
}

}  // namespace

StatusCode ImageBufferRotate180(ImageBuffer* buffer)
{
    if (!HasPixels(buffer)) return kStatusIllegalArgument;
    const size_t pixel = size_t(ImageBufferPixelSize(buffer));
    const size_t count = size_t(buffer->height) * size_t(buffer->width);
    std::vector<uint8_t> scratch;
    if (!ScratchOf(pixel, &scratch)) return kStatusOutOfMemory;
    ImagePixelsScope pixels(buffer);
    ReverseBlocks(pixels.Address(), count, pixel, scratch.data());
    return kStatusOk;
}

StatusCode ImageBufferFlipVertical(ImageBuffer* buffer)
{
    if (!HasPixels(buffer)) return kStatusIllegalArgument;
    const size_t row = size_t(ImageBufferPixelSize(buffer)) * size_t(buffer->width);
    const size_t height = size_t(buffer->height);
    std::vector<uint8_t> scratch;
    if (!ScratchOf(row, &scratch)) return kStatusOutOfMemory;
    ImagePixelsScope pixels(buffer);
    ReverseBlocks(pixels.Address(), height, row, scratch.data());
    return kStatusOk;
}

StatusCode ImageBufferMirrorHorizontal(ImageBuffer* buffer)
{
    if (!HasPixels(buffer)) return kStatusIllegalArgument;
    const size_t pixel = size_t(ImageBufferPixelSize(buffer));
    const size_t width = size_t(buffer->width);
    std::vector<uint8_t> scratch;
    if (!ScratchOf(pixel, &scratch)) return kStatusOutOfMemory;
    ImagePixelsScope pixels(buffer);
    for (size_t r = 0; r < size_t(buffer->height); ++r)
        ReverseBlocks(pixels.Address() + r * width * pixel, width, pixel, scratch.data());
    return kStatusOk;
}

StatusCode ImageBufferTranspose(ImageBuffer* buffer)
{
    return Regrid(buffer, [](size_t r, size_t c, size_t* newRow, size_t* newColumn) {
        *newRow = c;
        *newColumn = r;
    });
}

StatusCode ImageBufferRotateLeft(ImageBuffer* buffer)
{
    const size_t width = buffer != nullptr ? size_t(buffer->width) : 0;
    return Regrid(buffer, [width](size_t r, size_t c, size_t* newRow, size_t* newColumn) {
        *newRow = width - 1 - c;
        *newColumn = r;
    });
}

StatusCode ImageBufferOrient(ImageBuffer* buffer, uint32_t flags)
{
    if (buffer == nullptr || flags == 0) return kStatusOk;
    StatusCode status = kStatusOk;
    // A half turn and a flip of one axis are one flip of the other axis.
    if ((flags & (kRotate180 | kFlipVertical)) == (kRotate180 | kFlipVertical)) {
        status = ImageBufferMirrorHorizontal(buffer);
        flags &= ~(kRotate180 | kFlipVertical);
    }
    if ((flags & (kRotate180 | kMirrorHorizontal)) == (kRotate180 | kMirrorHorizontal)) {
        status = ImageBufferFlipVertical(buffer);
        flags &= ~(kRotate180 | kMirrorHorizontal);
    }
    // A failed transform ends the run: applying the rest to a half-oriented
    // picture would only hide the failure.
    static constexpr struct {
        uint32_t flag;
        StatusCode (*apply)(ImageBuffer*);
    } kSteps[] = {{kRotateLeft, ImageBufferRotateLeft},
                  {kRotate180, ImageBufferRotate180},
                  {kTranspose, ImageBufferTranspose},
                  {kFlipVertical, ImageBufferFlipVertical},
                  {kMirrorHorizontal, ImageBufferMirrorHorizontal}};
    for (const auto& step : kSteps) {
        if (status != kStatusOk) break;
        if (flags & step.flag) status = step.apply(buffer);
    }
    return status;
}
