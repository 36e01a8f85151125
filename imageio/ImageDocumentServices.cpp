// Image buffers and image files behind the operations that colour documents
// use. Documents see an opaque buffer; everything here forwards to the
// buffer functions and the file front end.
#include "imageio/ImageDocumentServices.h"

#include "colordata/Documents/DocumentServices.h"
#include "imageio/ImageFile.h"

#include <cmath>
#include <numeric>

namespace {

bool AddressablePosition(const ImageBuffer* image, int32_t row, int32_t column)
{
    // Pixel access clamps; documents ask only inside the image, anything else
    // is refused rather than clamped.
    return image && row >= 0 && column >= 0 && row < image->height && column < image->width;
}

ImageBuffer* Create(int32_t width, int32_t height, ColorDataType colorSpace, int32_t bitsPerSample)
{
    ImageBuffer* image = nullptr;
    if (ImageBufferAllocate(&image, height, width, 0, colorSpace, bitsPerSample) != kStatusOk) return nullptr;
    return image;
}

void Free(ImageBuffer* image) { ImageBufferFree(image); }

ImageBuffer* Duplicate(const ImageBuffer* image) { return image ? ImageBufferDuplicate(image) : nullptr; }

void GetInfo(const ImageBuffer* image, DocumentImageInfo* info)
{
    if (!info) return;
    *info = DocumentImageInfo{};
    if (!image) return;
    info->width = image->width;
    info->height = image->height;
    info->colorSpace = image->colorSpace;
    info->extraChannels = image->extraChannels;
    info->bitsPerSample = image->bitsPerSample;
}

void SetColorSpace(ImageBuffer* image, ColorDataType colorSpace)
{
    if (image) image->colorSpace = colorSpace;
}

// The buffer keeps its resolution as a fraction (pixels per inch); a
// resolution with decimals is kept to a thousandth.
void SetResolution(ImageBuffer* image, double resolution, int32_t /*unit*/)
{
    if (!image || !(resolution > 0) || resolution > 1e6) return;
    const int32_t numerator = int32_t(std::lround(resolution * 1000));
    const int32_t divisor = std::gcd(numerator, 1000);
    image->resolutionNumerator = numerator / divisor;
    image->resolutionDenominator = 1000 / divisor;
}

StatusCode GetPixel(const ImageBuffer* image, int32_t row, int32_t column, void* samples)
{
    if (!AddressablePosition(image, row, column)) return kStatusIllegalArgument;
    return ImageBufferGetPixel(const_cast<ImageBuffer*>(image), row, column, samples);
}

StatusCode SetPixel(ImageBuffer* image, int32_t row, int32_t column, const void* samples)
{
    if (!AddressablePosition(image, row, column)) return kStatusIllegalArgument;
    return ImageBufferSetPixel(image, row, column, samples);
}

StatusCode Read(const FileSpec* file, ImageBuffer** outImage)
{
    return ImageFileRead(file, outImage, nullptr, 0);
}

StatusCode ReadScaled(const FileSpec* file, ImageBuffer** outImage, int32_t maxWidth, int32_t maxHeight)
{
    if (!outImage) return kStatusIllegalArgument;
    *outImage = nullptr;
    return ImageFileReadScaled(file, outImage, maxWidth, maxHeight, nullptr, 0);
}

StatusCode Write(const FileSpec* file, const ImageBuffer* image, int32_t kind)
{
    if (!file || !image) return kStatusIllegalArgument;
    return ImageFileWrite(file->Path(), const_cast<ImageBuffer*>(image), kind, nullptr, 0);
}

// The header size of the files that pictures are read reduced from (TIFF and
// JPEG); other files are read whole.
StatusCode FileSize(const FileSpec* file, int32_t* width, int32_t* height)
{
    if (!file || !width || !height) return kStatusIllegalArgument;
    return ImageFileGetInfo(file, nullptr, width, height);
}

const DocumentImageOps kImageOps = {Create, Free, Duplicate, GetInfo, SetColorSpace, SetResolution,
                                    GetPixel, SetPixel, Read, ReadScaled, Write, FileSize};

} // namespace

void ImageInstallDocumentImageOps() { DocumentSetImageOps(&kImageOps); }
