// The JPEG routes of the image-file front end: whole and sampled reads into a
// buffer, the header query, and the write of a buffer. They drive the
// decoding and encoding contexts over buffered C streams; grey and CMYK are
// inverted at the file boundary, RGB passes unchanged.
#include "imageio/ImageFile.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelRows.h"
#include "foundation/Streams/FileStream.h"
#include "imageio/AtomicWriteStream.h"
#include "imageio/ImageBufferPixels.h"
#include "imageio/ImageSampling.h"
#include "imageio/Jpeg/JpegContext.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kStreamBuffer = 65536;

// The file belongs to one reading call: its bytes are taken without the
// stream lock that getc takes for every byte.
int FileReadByte(intptr_t user)
{
    const int byte = getc_unlocked(reinterpret_cast<FILE*>(user));
    return byte == EOF ? -1 : byte;
}

size_t FileReadBlock(intptr_t user, uint8_t* out, size_t capacity)
{
    return std::fread(out, 1, capacity, reinterpret_cast<FILE*>(user));
}

// An open JPEG file with its decoding context, the header read and the first
// row decoded.
struct OpenJpeg {
    FILE* file = nullptr;
    JpegDecodeContext* context = nullptr;

    StatusCode Open(const FileSpec* spec)
    {
        if (FileOpen(spec->Path(), kFileModeRead, &file) != kStatusOk) return kStatusFileCannotOpen;
        StatusCode status = JpegReaderCreate(&context, FileReadByte, reinterpret_cast<intptr_t>(file), nullptr,
                                             nullptr, 0, nullptr, 0);
        if (status == kStatusOk) context->blockReader = FileReadBlock;
        if (status == kStatusOk) status = JpegReadNextRow(context);
        if (status == kStatusOk && ColorSpace() == 0) status = kStatusJpegColorSpace;
        return status;
    }
    ColorDataType ColorSpace() const { return JpegColorDataType(context->info.out_color_space); }
    // Makes the just-decoded row the current one, decoding the next when the
    // current one was used.
    StatusCode NextRow(bool first)
    {
        if (first) return kStatusOk;
        const uint32_t before = context->rowsRead;
        const StatusCode status = JpegReadNextRow(context);
        if (status != kStatusOk) return status;
        return context->rowsRead > before ? StatusCode(kStatusOk) : StatusCode(kStatusDecodeError);
    }
    // A read stopped by a cancel is not finished, only destroyed.
    void MarkCancel(StatusCode status)
    {
        if (context != nullptr && status == kStatusCancelled) context->cancelled = true;
    }
    ~OpenJpeg()
    {
        JpegReaderFree(context);
        if (file != nullptr) std::fclose(file);
    }
};

StatusCode Allocate(const OpenJpeg& jpeg, uint32_t height, uint32_t width, ImageBuffer* buffer)
{
    const int32_t channels = ColorGetChannelCount(jpeg.ColorSpace());
    ImageBuffer* target = buffer;
    return ImageBufferAllocate(&target, int32_t(height), int32_t(width),
                               int32_t(jpeg.context->components) - channels, jpeg.ColorSpace(), 8);
}

// JPEG stores grey and CMYK as light; memory holds ink amounts. RGB rows
// stay as they are.
void RowsToMemory(ColorDataType colorSpace, uint8_t* pixels, uint32_t width, uint32_t rows)
{
    const size_t rowBytes = size_t(width) * uint32_t(ColorGetChannelCount(colorSpace));
    for (uint32_t r = 0; r < rows; ++r, pixels += rowBytes)
        PixelRowInvert8(colorSpace, int32_t(width), pixels, pixels, 0);
}

StatusCode ReadWhole(OpenJpeg& jpeg, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user)
{
    JpegDecodeContext* c = jpeg.context;
    StatusCode status = Allocate(jpeg, c->height, c->width, buffer);
    if (status != kStatusOk) return status;
    ImagePixelsScope pixels(buffer);
    const uint64_t totalPixels = uint64_t(c->width) * c->height;
    for (uint32_t r = 0; r < c->height; ++r) {
        status = jpeg.NextRow(r == 0);
        if (status != kStatusOk) return status;
        uint8_t* at = pixels.Address() + c->rowSize * r;
        if (c->rowSize == size_t(c->width) * uint32_t(ColorGetChannelCount(jpeg.ColorSpace()))) {
            // Copied and turned into memory form in one pass.
            PixelRowInvert8(jpeg.ColorSpace(), int32_t(c->width), c->row, at, 0);
        } else {
            std::memcpy(at, c->row, c->rowSize);
            RowsToMemory(jpeg.ColorSpace(), at, c->width, 1);
        }
        status = ImageProgressReport(progress, user, ImageProgressScale(uint64_t(r + 1) * c->width, totalPixels));
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode FileWriteByte(intptr_t user, int byte)
{
    const uint8_t value = uint8_t(byte);
    uint32_t put = 0;
    const StatusCode status = reinterpret_cast<AtomicWriteStream*>(user)->Write(1, &put, &value);
    if (status != kStatusOk) return status;
    return put == 1 ? StatusCode(kStatusOk) : StatusCode(kStatusFileWriteFailed);
}

struct EncoderHolder {
    JpegEncodeContext* context = nullptr;
    ~EncoderHolder() { JpegWriterFree(context); }
};

}  // namespace

StatusCode JpegFileRead(const FileSpec* spec, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    if (buffer == nullptr) return kStatusIllegalArgument;
    OpenJpeg jpeg;
    StatusCode status = jpeg.Open(spec);
    if (status == kStatusOk) status = ReadWhole(jpeg, buffer, progress, user);
    jpeg.MarkCancel(status);
    return status == kStatusOk ? StatusCode(kStatusOk) : ImageBufferDiscardPixels(buffer, status);
}

StatusCode JpegFileReadSampled(const FileSpec* spec, ImageBuffer* buffer, double horizontalMargin,
                               double verticalMargin, ImageProgressProc progress, intptr_t user)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    if (buffer == nullptr || !ImageSampleMarginUsable(horizontalMargin) || !ImageSampleMarginUsable(verticalMargin))
        return kStatusIllegalArgument;
    OpenJpeg jpeg;
    StatusCode status = jpeg.Open(spec);
    if (status == kStatusOk) {
        JpegDecodeContext* c = jpeg.context;
        const ImageSampleGeometry geometry = ImageSampleGeometryFor(c->width, c->height, horizontalMargin,
                                                                    verticalMargin, buffer->width, buffer->height);
        status = Allocate(jpeg, geometry.outHeight, geometry.outWidth, buffer);
        if (status == kStatusOk) {
            ImagePixelsScope pixels(buffer);
            // Rows the walk does not keep are passed over, not decoded: a
            // small sample of a large picture (or of one whose data ended
            // long before its last row) costs little more than its rows.
            uint32_t index = 0;
            status = ImageSampleRows(
                geometry, c->components,
                [&](const uint8_t** row, bool wanted) {
                    const uint32_t at = index++;
                    if (!wanted) return StatusCode(kStatusOk);
                    const StatusCode read = JpegReadRow(c, at);
                    *row = c->row;
                    return read;
                },
                pixels.Address(), kStatusDecodeError, progress, user);
            if (status == kStatusOk)
                RowsToMemory(jpeg.ColorSpace(), pixels.Address(), geometry.outWidth, geometry.outHeight);
        }
    }
    jpeg.MarkCancel(status);
    return status == kStatusOk ? StatusCode(kStatusOk) : ImageBufferDiscardPixels(buffer, status);
}

StatusCode JpegFileGetInfo(const FileSpec* spec, ColorDataType* outColorSpace, int32_t* outWidth,
                           int32_t* outHeight)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    OpenJpeg jpeg;
    const StatusCode status = jpeg.Open(spec);
    if (status != kStatusOk) return status;
    if (outColorSpace != nullptr) *outColorSpace = jpeg.ColorSpace();
    if (outWidth != nullptr) *outWidth = int32_t(jpeg.context->width);
    if (outHeight != nullptr) *outHeight = int32_t(jpeg.context->height);
    return kStatusOk;
}

StatusCode JpegFileWrite(const char* path, ImageBuffer* buffer, ImageProgressProc progress, intptr_t user)
{
    if (path == nullptr) return kStatusFileInvalidDesc;
    if (buffer == nullptr || buffer->height < 0 || buffer->width < 0) return kStatusIllegalArgument;
    if (buffer->bitsPerSample != 8) return kStatusNotDefined;
    if (JpegColorSpaceCode(buffer->colorSpace) == 0) return kStatusJpegColorSpace;
    if (buffer->pixels == nullptr || MemGetSize(buffer->pixels) < ImageBufferByteSize(buffer))
        return kStatusIllegalArgument;
    AtomicWriteStream file;
    StatusCode status = file.Begin(path, kStreamBuffer);
    EncoderHolder encoder;
    if (status == kStatusOk)
        status = JpegWriterCreate(&encoder.context, FileWriteByte, reinterpret_cast<intptr_t>(&file), nullptr,
                                  nullptr, 0, nullptr, 0, uint32_t(buffer->width), uint32_t(buffer->height),
                                  buffer->colorSpace);
    if (status != kStatusOk) return status;
    const bool invert = buffer->colorSpace != kColorRGB;
    const uint32_t channels = uint32_t(ColorGetChannelCount(buffer->colorSpace));
    const size_t pixelSize = size_t(ImageBufferPixelSize(buffer));
    const uint64_t totalPixels = uint64_t(buffer->width) * uint64_t(buffer->height);
    {
        ImagePixelsScope pixels(buffer);
        const uint8_t* at = pixels.Address();
        for (int32_t r = 0; r < buffer->height; ++r) {
            for (int32_t x = 0; x < buffer->width; ++x, at += pixelSize)
                for (uint32_t s = 0; s < channels && status == kStatusOk; ++s)
                    status = JpegWritePushByte(encoder.context, invert ? 255 - at[s] : at[s]);
            if (status != kStatusOk) return status;
            // A write is not cancelled: the callback's answer is ignored.
            ImageProgressReport(progress, user, ImageProgressScale(uint64_t(r + 1) * buffer->width, totalPixels));
        }
    }
    if (!encoder.context->finished) return kStatusDecodeError;  // an empty picture makes no file
    return file.Commit();
}
