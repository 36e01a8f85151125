// Writing a raster page as a picture: header from the list's colour type and
// the page's size and resolution, then the rows expanded to the list's
// 8-bit channel values.
#include "charts/Canvases/ImageWriterPaintCanvas.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imageio/AtomicWriteStream.h"
#include "imageio/ImageCodec.h"

namespace {

// Turns a page of patch-list row numbers into a finished picture in a single call. Open merely
// keeps the path and marks the canvas open; WritePage then creates the codec for the canvas's file
// type, streams header and rows through it and commits the result. Close touches no picture data,
// so the file already stands when it runs.
constexpr uint32_t kPageStreamBuffer = 65536;

struct WriterReleaser {
    void operator()(TImageWriter* writer) const { ImageCodecRelease(writer); }
};

} // namespace

StatusCode TImageWriterPaintCanvas::Open(const char* path)
{
    const StatusCode status = TPaintCanvas::Open(path);
    path_ = path != nullptr ? path : "";
    return status;
}

StatusCode TImageWriterPaintCanvas::Close()
{
    return TPaintCanvas::Close();
}

StatusCode TImageWriterPaintCanvas::WritePage()
{
    StatusCode status = TPaintCanvas::WritePage();
    if (status != kStatusOk) return status;
    const TTCPatchList* list = GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;

    // Declared ahead of the writer, so on an early return the writer, which was opened on this
    // stream, is destroyed first.
    AtomicWriteStream stream;
    status = stream.Begin(path_.c_str(), kPageStreamBuffer);
    if (status != kStatusOk) return status;
    TImageWriter* made = nullptr;
    status = ImageWriterCreate(FileTypeId(), &made);
    if (status != kStatusOk) return status;
    std::unique_ptr<TImageWriter, WriterReleaser> writer(made);
    status = writer->Open(&stream, nullptr, nullptr);
    if (status != kStatusOk) return status;

    ImageFileInfo info;
    ImageFileInfoClear(&info);
    info.colorSpace = list->GetColorDataType();
    info.width = pixelWidth_;
    info.height = pixelHeight_;
    info.samplesPerPixel = list->GetChannelCount();
    info.bitsPerSample = 8;
    info.resolutionUnit = kImageUnitPerInch;
    info.xResolution = xResolution_;
    info.yResolution = yResolution_;
    status = writer->WriteHeader(&info);
    if (status != kStatusOk) return status;

    const size_t channels = list->GetChannelCount();
    std::vector<uint8_t> row;
    try {
        row.resize(channels * pixelWidth_);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    const bool bottomUp = RowOrder() == 8;
    for (uint32_t k = 0; k < pixelHeight_ && status == kStatusOk; ++k) {
        // With 100 rows and bottom-up order, k = 0 reads row 99 and k = 99 reads row 0.
        const uint32_t y = bottomUp ? pixelHeight_ - 1 - k : k;
        // A page never allocated is row 0 everywhere, as a fresh page is.
        const uint16_t* source = Drawable() ? &pixels_[size_t{y} * pixelWidth_] : nullptr;
        for (uint32_t x = 0; x < pixelWidth_; ++x) {
            // A pixel whose row has no bytes in the list is written as zeros in all channels, so
            // the row buffer never carries over values from the row before.
            const uint8_t* bytes = list->RowBytes(source != nullptr ? source[x] : 0);
            uint8_t* out = row.data() + size_t(x) * channels;
            if (bytes != nullptr)
                std::memcpy(out, bytes, channels);
            else
                std::memset(out, 0, channels);
        }
        status = writer->WriteRows(row.data(), 1);
    }
    if (status == kStatusOk) status = writer->FinishWrite();
    if (status == kStatusOk) status = writer->Close();
    // The writer has to let go of the stream before Commit puts the temporary file in place of the
    // path.
    writer.reset();
    if (status == kStatusOk) status = stream.Commit();
    return status;
}
