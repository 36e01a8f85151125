// The TIFF routes of the image-file front end: whole and sampled reads into a
// buffer, the header query, and the write of a buffer in the program's one
// TIFF layout.
#include "imageio/ImageFile.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "imageio/AtomicWriteStream.h"
#include "imageio/ImageBufferPixels.h"
#include "imageio/ImageSampling.h"
#include "imageio/Tiff/TiffFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kStreamBuffer = 65536;

// An open TIFF: the file stream, the byte-order wrapper and the first
// directory's image.
struct OpenTiff {
    SpecialKelFile file;
    std::unique_ptr<TiffStream> tiff;
    std::unique_ptr<TiffImage> image;

    StatusCode Open(const FileSpec* spec)
    {
        file.SetSpec(*spec);
        StatusCode status = file.SetBuffer(nullptr, kStreamBuffer);
        if (status == kStatusOk) status = file.Open(1);
        if (status == kStatusOk) status = TiffOpen(&file, 1, &tiff);
        if (status != kStatusOk) return status;
        image = TiffImageOpen(tiff.get(), nullptr, 0);
        return image ? kStatusOk : kStatusTiffIo;
    }
    // Opens and checks that the image can be decoded into memory.
    StatusCode OpenForPixels(const FileSpec* spec)
    {
        StatusCode status = Open(spec);
        if (status == kStatusOk) status = TiffImageCheck(image.get());
        // Sizes beyond the buffer's fields cannot be held.
        if (status == kStatusOk && (image->width > 0x7FFFFFFFu || image->length > 0x7FFFFFFFu))
            status = kStatusTiffIo;
        return status;
    }
    ~OpenTiff()
    {
        image.reset();
        file.Close();
    }
};

uint32_t ExtraChannels(const TiffImage* image)
{
    return image->samplesPerPixel - uint32_t(ColorGetChannelCount(image->colorSpace));
}

StatusCode AllocateFor(const TiffImage* image, uint32_t height, uint32_t width, ImageBuffer* buffer)
{
    ImageBuffer* target = buffer;
    return ImageBufferAllocate(&target, int32_t(height), int32_t(width), int32_t(ExtraChannels(image)),
                               TiffMemorySpace(image->colorSpace), int32_t(image->bitsPerSample));
}

StatusCode ReadWhole(TiffImage* image, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user)
{
    uint64_t bytes = 0;
    StatusCode status = TiffImageCheckSize(image, &bytes);
    if (status == kStatusOk) status = AllocateFor(image, image->length, image->width, buffer);
    if (status == kStatusOk) status = TiffStripsBegin(image);
    if (status == kStatusOk) status = ImageProgressReport(progress, user, 0);
    if (status != kStatusOk) return status;

    const uint32_t pixelBytes = TiffBytesPerPixel(image);
    const uint64_t chunk = image->decodeBuffer.size();  // whole pixels
    const uint64_t totalPixels = uint64_t(image->width) * image->length;
    ImagePixelsScope pixels(buffer);
    uint64_t done = 0;
    while (done < bytes) {
        const uint32_t want = uint32_t(std::min(chunk, bytes - done));
        uint8_t* at = pixels.Address() + done;
        // The block has exactly the image's bytes; no decoded byte can land
        // beyond it, and too few of them is a broken file, not a picture.
        if (TiffReadBytes(image, want, at) != want) return TiffShortReadStatus(image);
        TiffRowsToMemory(image->colorSpace, image->bitsPerSample, want / pixelBytes, ExtraChannels(image), at);
        done += want;
        status = ImageProgressReport(progress, user, ImageProgressScale(done / pixelBytes, totalPixels));
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

}  // namespace

StatusCode TiffFileRead(const FileSpec* spec, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    if (buffer == nullptr) return kStatusIllegalArgument;
    OpenTiff tiff;
    StatusCode status = tiff.OpenForPixels(spec);
    if (status == kStatusOk) status = ReadWhole(tiff.image.get(), buffer, progress, user);
    return status == kStatusOk ? StatusCode(kStatusOk) : ImageBufferDiscardPixels(buffer, status);
}

namespace {

StatusCode ReadSampled(TiffImage* image, ImageBuffer* buffer, double horizontalMargin, double verticalMargin,
                       ImageProgressProc progress, intptr_t user)
{
    const ImageSampleGeometry geometry = ImageSampleGeometryFor(image->width, image->length, horizontalMargin,
                                                                verticalMargin, buffer->width, buffer->height);
    const uint32_t pixelBytes = TiffBytesPerPixel(image);
    const uint64_t rowBytes = uint64_t(image->width) * pixelBytes;
    uint64_t imageBytes = 0;
    StatusCode status = TiffImageCheckSize(image, &imageBytes);
    // Only one source row is held, but it must still be a sane size, and one
    // the file can actually deliver (the size check has not looked at rows
    // when the whole image is too large): a tiny file claiming a row of a
    // gigabyte is broken, not worth clearing a gigabyte for.
    if (status == kStatusOutOfMemory && rowBytes <= kImageBufferMaxBytes)
        status = TiffImageFileCanHold(image, rowBytes) ? kStatusOk : kStatusTiffIo;
    if (status == kStatusOk) status = AllocateFor(image, geometry.outHeight, geometry.outWidth, buffer);
    if (status == kStatusOk) status = TiffStripsBegin(image);
    if (status != kStatusOk) return status;
    // Rows without bytes, or a sample without pixels, leave nothing to read:
    // walking the rows one by one would cost as many steps as the header
    // claims rows (hundreds of millions in a file of a few bytes) for no data.
    if (rowBytes == 0 || uint64_t(geometry.outWidth) * geometry.outHeight == 0) return kStatusOk;
    std::vector<uint8_t> row;
    try {
        row.resize(size_t(rowBytes));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    ImagePixelsScope pixels(buffer);
    status = ImageSampleRows(
        geometry, pixelBytes,
        [&](const uint8_t** next, bool) {
            if (TiffReadBytes(image, uint32_t(rowBytes), row.data()) != rowBytes) return TiffShortReadStatus(image);
            *next = row.data();
            return StatusCode(kStatusOk);
        },
        pixels.Address(), kStatusTiffIo, progress, user);
    if (status != kStatusOk) return status;
    TiffRowsToMemory(image->colorSpace, image->bitsPerSample, geometry.outWidth * geometry.outHeight,
                     ExtraChannels(image), pixels.Address());
    return kStatusOk;
}

}  // namespace

StatusCode TiffFileReadSampled(const FileSpec* spec, ImageBuffer* buffer, double horizontalMargin,
                               double verticalMargin, ImageProgressProc progress, intptr_t user)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    if (buffer == nullptr || !ImageSampleMarginUsable(horizontalMargin) || !ImageSampleMarginUsable(verticalMargin))
        return kStatusIllegalArgument;
    OpenTiff tiff;
    StatusCode status = tiff.OpenForPixels(spec);
    if (status == kStatusOk)
        status = ReadSampled(tiff.image.get(), buffer, horizontalMargin, verticalMargin, progress, user);
    return status == kStatusOk ? StatusCode(kStatusOk) : ImageBufferDiscardPixels(buffer, status);
}

StatusCode TiffFileGetInfo(const FileSpec* spec, ColorDataType* outColorSpace, int32_t* outWidth,
                           int32_t* outHeight)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    OpenTiff tiff;
    const StatusCode status = tiff.Open(spec);
    if (status != kStatusOk) return status;
    const TiffImage& image = *tiff.image;
    if (outColorSpace != nullptr)
        *outColorSpace = image.colorSpace == kColorGrayInverted ? kColorGray : image.colorSpace;
    if (outWidth != nullptr) *outWidth = int32_t(std::min<uint32_t>(image.width, 0x7FFFFFFFu));
    if (outHeight != nullptr) *outHeight = int32_t(std::min<uint32_t>(image.length, 0x7FFFFFFFu));
    return kStatusOk;
}

StatusCode TiffFileWrite(const char* path, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user)
{
    if (path == nullptr) return kStatusFileInvalidDesc;
    if (buffer == nullptr || buffer->height < 0 || buffer->width < 0) return kStatusIllegalArgument;
    // The header states 8 bits; any other buffer would be mislabelled.
    if (buffer->bitsPerSample != 8) return kStatusNotDefined;
    if (buffer->pixels == nullptr || MemGetSize(buffer->pixels) < ImageBufferByteSize(buffer))
        return kStatusIllegalArgument;
    AtomicWriteStream file;
    StatusCode status = file.Begin(path, kStreamBuffer);
    std::unique_ptr<TiffStream> tiff;
    if (status == kStatusOk) status = TiffOpen(&file, 2, &tiff);
    if (status == kStatusOk)
        status = TiffWriteHeader(tiff.get(), uint32_t(buffer->width), uint32_t(buffer->height),
                                 uint32_t(buffer->resolutionNumerator), uint32_t(buffer->resolutionDenominator),
                                 uint32_t(buffer->resolutionNumerator), uint32_t(buffer->resolutionDenominator),
                                 buffer->colorSpace, uint32_t(std::max(buffer->extraChannels, 0)), 2, 8, nullptr);
    if (status != kStatusOk) return status;
    const size_t rowBytes = size_t(ImageBufferPixelSize(buffer)) * size_t(buffer->width);
    std::vector<uint8_t> row(rowBytes);
    const uint64_t totalPixels = uint64_t(buffer->width) * uint64_t(buffer->height);
    {
        ImagePixelsScope pixels(buffer);
        for (int32_t r = 0; r < buffer->height; ++r) {
            TiffRowsToFile(buffer->colorSpace, 8, uint32_t(buffer->width), uint32_t(buffer->extraChannels),
                           pixels.Address() + size_t(r) * rowBytes, row.data());
            uint32_t written = 0;
            status = file.Write(uint32_t(rowBytes), &written, row.data());
            if (status == kStatusOk && written != rowBytes) status = kStatusFileWriteFailed;
            if (status != kStatusOk) return status;
            // A write is not cancelled: the callback's answer is ignored.
            ImageProgressReport(progress, user, ImageProgressScale(uint64_t(r + 1) * buffer->width, totalPixels));
        }
    }
    return file.Commit();
}
