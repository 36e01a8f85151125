// The front end's dispatch by file type: whole, scaled and sampled reads, the
// header query, the write, and reads through a reader object. Routes of other
// formats join the tables here as their codecs are built.
#include "imageio/ImageFile.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileTypes.h"
#include "imageio/Dcs/EpsDcsReader.h"
#include "imageio/ImageBufferPixels.h"
#include "imageio/ImageCodec.h"

#include <algorithm>
#include <memory>

namespace {

// Routes each call by the detected file type. Whole reads send TIFF, JPEG and EPS/DCS to their own
// functions and the other known types through ImageFileReadWithReader, which drives a reader
// object chunk by chunk into the buffer. A scaled read asks for the header size, works out the
// fitted size and passes it to the sampled read in the buffer's height and width fields; without a
// header size it falls back to a whole read. Who frees the buffer after a failure differs between
// these functions, so check that before changing a return path.
constexpr uint32_t kStreamBuffer = 65536;

// Reads the spec without a null check, so callers must have refused a null one first.
StatusCode DetectType(const FileSpec* spec, int32_t* outType)
{
    return FileTypeDetect(spec->Path(), outType);
}

using BufferHolder = std::unique_ptr<ImageBuffer, ImageBufferDeleter>;

}  // namespace

StatusCode ImageFileRead(const FileSpec* spec, ImageBuffer** outBuffer, ImageProgressProc progress, intptr_t user)
{
    if (outBuffer == nullptr) return kStatusIllegalArgument;
    *outBuffer = nullptr;
    if (spec == nullptr) return kStatusFileInvalidDesc;
    int32_t type = -1;
    StatusCode status = DetectType(spec, &type);
    if (status != kStatusOk) return status;
    // The holder owns the buffer until the very end, so an early return or a failed route frees it
    // and the caller's pointer stays null.
    BufferHolder buffer(ImageBufferNew());
    if (!buffer) return kStatusOutOfMemory;
    switch (type) {
    case kImageFileTiff: status = TiffFileRead(spec, buffer.get(), progress, user); break;
    case kImageFileJpeg: status = JpegFileRead(spec, buffer.get(), progress, user); break;
    case kImageFileScitexCT:
    case kImageFilePng:
    case kImageFileBmp: status = ImageFileReadWithReader(type, buffer.get(), spec, progress, user); break;
    case kImageFileEpsDcs: {
        // The reader frees the buffer itself when it fails.
        ImageBuffer* read = buffer.release();
        // Ownership was given up before this call so that the holder and the reader cannot both
        // free the buffer; the holder then takes back whatever pointer the call leaves.
        status = EpsDcsFileRead(&read, spec, progress, user);
        buffer.reset(read);
        break;
    }
    default: status = kStatusFileFormat; break;
    }
    if (status == kStatusOk) *outBuffer = buffer.release();
    return status;
}

StatusCode ImageFileReadWithReader(int32_t fileType, ImageBuffer* buffer, const FileSpec* spec,
                                   ImageProgressProc progress, intptr_t user)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    if (buffer == nullptr) return kStatusIllegalArgument;
    TImageReader* created = nullptr;
    StatusCode status = ImageReaderCreate(fileType, &created);
    if (status != kStatusOk) return status;
    // Ties Close and Release to the end of the function, in that order, so each return below this
    // point gives the reader back.
    std::unique_ptr<TImageReader, void (*)(TImageReader*)> reader(created, [](TImageReader* r) {
        r->Close();
        r->Release();
    });
    SpecialKelFile file;
    file.SetSpec(*spec);
    status = file.SetBuffer(nullptr, kStreamBuffer);
    if (status == kStatusOk) status = file.Open(1);
    ImageSourceInfo source;
    ImageFileInfo info{};
    if (status == kStatusOk) status = reader->Open(&file, &source);
    if (status == kStatusOk) status = reader->ReadHeader(&info);
    // After an earlier failure this works on the zeroed record; the result is harmless because it
    // is used only while the status is ok.
    const int channels = ColorGetChannelCount(info.colorSpace);
    // The buffer keeps its sides as int32_t, so larger values would turn negative in the casts
    // below. The sample test keeps the extra channel count from going negative: with 3 colour
    // channels, 4 samples give 1 extra channel, while 2 samples are refused.
    if (status == kStatusOk && (info.height > 0x7FFFFFFFu || info.width > 0x7FFFFFFFu || channels <= 0 ||
                                info.samplesPerPixel < uint32_t(channels)))
        status = kStatusFileFormat;
    if (status == kStatusOk)
        status = ImageBufferAllocate(&buffer, int32_t(info.height), int32_t(info.width),
                                     int32_t(info.samplesPerPixel) - channels, info.colorSpace,
                                     int32_t(info.bitsPerSample));
    if (status == kStatusOk) {
        // This scope covers the row loop and FinishRead only; it has ended before the buffer is
        // oriented or its pixels are discarded.
        ImagePixelsScope pixels(buffer);
        // Rows lie back to back without padding. The size_t arithmetic matters for large pictures:
        // 120000 bytes a row times row 40000 is 4.8 billion, beyond 32 bits.
        const size_t stride = size_t(ImageBufferPixelSize(buffer)) * info.width;
        // At least one row per call, since a reader answering 0 would leave the row counter
        // standing still and the loop endless.
        const uint32_t chunk = std::max<uint32_t>(1, reader->RowsPerRead());
        for (uint32_t row = 0; row < info.height && status == kStatusOk;) {
            // The last chunk is cut to what remains: a height of 100 with chunks of 64 gives 64
            // rows, then 36.
            const uint32_t rows = std::min(chunk, info.height - row);
            status = reader->ReadRows(pixels.Address() + stride * row, rows);
            row += rows;
            // A non-zero answer from the callback becomes the status, which ends the loop and
            // skips FinishRead.
            if (status == kStatusOk)
                status = ImageProgressReport(progress, user, ImageProgressScale(row, info.height));
        }
        if (status == kStatusOk) status = reader->FinishRead();
    }
    file.Close();
    // Orientation needs the complete picture, so it waits until all rows are in; if it fails, the
    // pixels are discarded like after any other failure.
    if (status == kStatusOk) status = ImageBufferOrient(buffer, info.orientationFlags);
    return status == kStatusOk ? status : ImageBufferDiscardPixels(buffer, status);
}

StatusCode ImageFileGetInfo(const FileSpec* spec, ColorDataType* outColorSpace, int32_t* outWidth,
                            int32_t* outHeight)
{
    if (spec == nullptr) return kStatusFileInvalidDesc;
    int32_t type = -1;
    const StatusCode status = DetectType(spec, &type);
    if (status != kStatusOk) return status;
    if (type == kImageFileTiff) return TiffFileGetInfo(spec, outColorSpace, outWidth, outHeight);
    if (type == kImageFileJpeg) return JpegFileGetInfo(spec, outColorSpace, outWidth, outHeight);
    // ImageFileReadScaled relies on this failure to recognise the types it has to read whole.
    return kStatusFileFormat;
}

StatusCode ImageFileReadSampled(const FileSpec* spec, ImageBuffer* buffer, double horizontalMargin,
                                double verticalMargin, ImageProgressProc progress, intptr_t user)
{
    StatusCode status = kStatusFileFormat;
    int32_t type = -1;
    if (spec == nullptr)
        status = kStatusFileInvalidDesc;
    else if (buffer == nullptr)
        status = kStatusIllegalArgument;
    else if ((status = DetectType(spec, &type)) == kStatusOk)
        status = type == kImageFileTiff   ? TiffFileReadSampled(spec, buffer, horizontalMargin, verticalMargin,
                                                                progress, user)
                 : type == kImageFileJpeg ? JpegFileReadSampled(spec, buffer, horizontalMargin, verticalMargin,
                                                                progress, user)
                                          : StatusCode(kStatusFileFormat);
    // Covers every failure, including a type without a sampled route, so after a non-ok status the
    // caller must drop its pointer.
    if (status != kStatusOk) ImageBufferFree(buffer);
    return status;
}

StatusCode ImageFileReadScaled(const FileSpec* spec, ImageBuffer** buffer, int32_t maxWidth, int32_t maxHeight,
                               ImageProgressProc progress, intptr_t user)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    int32_t width = 0;
    int32_t height = 0;
    // A PNG, for example, takes this branch and arrives at full size whatever maximum was asked
    // for.
    if (ImageFileGetInfo(spec, nullptr, &width, &height) != kStatusOk) {
        ImageBuffer* read = nullptr;
        const StatusCode status = ImageFileRead(spec, &read, progress, user);
        if (status == kStatusOk) {
            ImageBufferFree(*buffer);
            *buffer = read;
        }
        return status;
    }
    // Fit within the maximum, never enlarged, aspect ratio kept (64-bit
    // products so that large pictures cannot overflow).
    int64_t w = width;
    int64_t h = height;
    if (maxWidth < width) {
        w = maxWidth;
        h = width > 0 ? int64_t(maxWidth) * height / width : 0;
    }
    // Compares with the height already reduced for the width, but derives the new width from the
    // original sides so that rounding does not add up. For 4000 x 3000 into 1000 x 500, the first
    // step gives 1000 x 750 and this one 666 x 500.
    if (maxHeight < h) {
        w = height > 0 ? int64_t(maxHeight) * width / height : 0;
        h = maxHeight;
    }
    if (*buffer == nullptr) {
        *buffer = ImageBufferNew();
        if (*buffer == nullptr) return kStatusOutOfMemory;
    }
    (*buffer)->height = int32_t(std::max<int64_t>(h, 0));
    (*buffer)->width = int32_t(std::max<int64_t>(w, 0));
    const StatusCode status = ImageFileReadSampled(spec, *buffer, 0, 0, progress, user);
    // The sampled read has already freed the buffer, so the caller's pointer is cleared to prevent
    // a second free.
    if (status != kStatusOk) *buffer = nullptr;
    return status;
}

StatusCode ImageFileWrite(const char* path, ImageBuffer* buffer, int32_t kind, ImageProgressProc progress,
                          intptr_t user)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    // The depth is checked before the path and the kind, so a 16-bit buffer is refused before any
    // route is called.
    if (buffer->bitsPerSample != 8) return kStatusNotDefined;
    if (path == nullptr) return kStatusFileInvalidDesc;
    if (kind == kImageWriteTiff) return TiffFileWrite(path, buffer, progress, user);
    if (kind == kImageWriteJpeg) return JpegFileWrite(path, buffer, progress, user);
    return kStatusFileFormat;
}
