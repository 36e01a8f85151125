// The in-memory raster image: a plain record with C-style functions that
// return a status. Pixels are stored row by row from the top, each pixel the
// colour channels then the extra channels, one byte per sample for 1 to 8
// bits and one native 16-bit word for 9 to 16 bits.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/Memory.h"
#include "foundation/System/StatusCode.h"
#include "imageio/ImageProgress.h"

#include <cstddef>
#include <cstdint>

struct ImageBuffer {
    int32_t height = 0;
    int32_t width = 0;
    ColorDataType colorSpace = 0;
    int32_t extraChannels = 0;
    int32_t bitsPerSample = 8;
    MemHandle pixels = nullptr;
    void* lockedAddress = nullptr;
    int32_t resolutionNumerator = 72;
    int32_t resolutionDenominator = 1;
};

// The largest pixel block a buffer may hold; larger images are refused with
// 21002 rather than allocated.
inline constexpr uint64_t kImageBufferMaxBytes = uint64_t(1) << 31;

// A zeroed record (no pixels, 8 bits, resolution 72 / 1); null without memory.
ImageBuffer* ImageBufferNew();
// Frees the pixels and the record; null is ignored.
void ImageBufferFree(ImageBuffer* buffer);
// Sets the header of *buffer (creating the record when *buffer is null) and
// gives it a fresh zeroed pixel block of the byte size. 20003 for no pointer,
// 21002 when memory is short or the size exceeds kImageBufferMaxBytes (a
// record made by this call is then freed again and *buffer stays null);
// 20003 for negative sizes.
StatusCode ImageBufferAllocate(ImageBuffer** buffer, int32_t height, int32_t width, int32_t extraChannels,
                               ColorDataType colorSpace, int32_t bitsPerSample);
// Copies header, resolution and pixels; 20003 when either is missing or the
// destination's block is smaller than the source's byte size.
StatusCode ImageBufferCopy(const ImageBuffer* source, ImageBuffer* destination);
// A new unlocked buffer with the source's header and its own copy of the
// pixels; null when memory is short.
ImageBuffer* ImageBufferDuplicate(const ImageBuffer* source);

ColorDataType ImageBufferGetColorSpace(const ImageBuffer* buffer);
// Bytes per sample: 1 for 1 to 8 bits, 2 above.
int32_t ImageBufferBytesPerSample(const ImageBuffer* buffer);
// (colour channels + extra channels) x bytes per sample; 0 for null.
int32_t ImageBufferPixelSize(const ImageBuffer* buffer);
// height x width x pixel size, computed in 64 bits; 0 for null.
uint64_t ImageBufferByteSize(const ImageBuffer* buffer);

// The pixel address, kept in the record until ImageBufferUnlock; null for no
// buffer or no pixels.
void* ImageBufferLock(ImageBuffer* buffer);
void ImageBufferUnlock(ImageBuffer* buffer);

// Copies one pixel (all channels) out of or into the buffer. Negative
// positions count as 0, positions past the end as the last row or column.
// Positions are 32-bit so that every pixel of a picture wider or taller than
// 32767 can be reached. 20003 for no destination or source, or a buffer
// without pixels.
StatusCode ImageBufferGetPixel(ImageBuffer* buffer, int32_t row, int32_t column, void* destination);
StatusCode ImageBufferSetPixel(ImageBuffer* buffer, int32_t row, int32_t column, const void* source);

// A 16-bit buffer becomes 8-bit in place, every sample keeping its high byte;
// the block keeps its size. Other buffers are unchanged.
void ImageBufferTo8Bit(ImageBuffer* buffer);

// Converts every pixel of source into destination's colour space and bit
// depth (the destination's extra channels are not written). 20003 for a
// missing buffer or pixel block, 21502 when the sizes differ, 20217 for a
// bit depth outside 1 to 16, the conversion's status otherwise. The progress
// callback gets row x 65535 / height after each row and 65535 at the end.
StatusCode ImageBufferConvert(ImageBuffer* source, ImageBuffer* destination, ImageProgressProc progress,
                              intptr_t user);

// Applies orientation flags (1 rotate left, 2 rotate 180, 4 transpose, 8 flip
// vertically, 16 mirror horizontally) after reducing 2 + 8 to one mirror and
// 2 + 16 to one flip. Null or 0 flags do nothing. The status of the last
// transform applied.
StatusCode ImageBufferOrient(ImageBuffer* buffer, uint32_t flags);
// Each: 20003 for a null buffer (or one without pixels), 21002 when the
// temporary memory cannot be had.
StatusCode ImageBufferRotateLeft(ImageBuffer* buffer);
StatusCode ImageBufferRotate180(ImageBuffer* buffer);
StatusCode ImageBufferTranspose(ImageBuffer* buffer);
StatusCode ImageBufferFlipVertical(ImageBuffer* buffer);
StatusCode ImageBufferMirrorHorizontal(ImageBuffer* buffer);

// RAII owner of a buffer for the routes that build one for a caller.
struct ImageBufferDeleter {
    void operator()(ImageBuffer* buffer) const { ImageBufferFree(buffer); }
};
