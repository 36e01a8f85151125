// The base parts of the reader and writer classes and the factories that
// create a codec by file-type code.
#include "imageio/ImageCodec.h"

#include "imageio/Bmp/BmpCodec.h"
#include "imageio/Jpeg/JpegCodec.h"
#include "imageio/Png/PngCodec.h"
#include "imageio/Scitex/ScitexCodec.h"
#include "imageio/Tiff/TiffCodec.h"

#include <new>

// Holds the shared base state of the readers and writers and picks the concrete codec for a
// file-type code. The base Open, SetMessageCallback and header methods store the pointers they are
// given without copying or owning what they point to, so the stream, the record and the source
// information must outlive their use by the codec. The factories null the caller's pointer before
// choosing a class, so a failed creation cannot leave an old object behind. The remaining
// functions are small checks and helpers around streams and object release.
void ImageMessageEmit(ImageMessageProc callback, intptr_t user, const char* format, ...)
{
    if (callback == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    // The argument list ends right after this call, so a callback that wants to keep the message
    // must format it before it returns.
    callback(user, format, arguments);
    va_end(arguments);
}

void ImageFileInfoClear(ImageFileInfo* info)
{
    if (info != nullptr) *info = ImageFileInfo{};
}

StatusCode TImageReader::Open(TFile* stream, ImageSourceInfo* outSource)
{
    stream_ = stream;
    if (outSource != nullptr) *outSource = ImageSourceInfo{};
    return kStatusOk;
}

StatusCode TImageReader::SetMessageCallback(ImageMessageProc callback, intptr_t user)
{
    messageCallback_ = callback;
    messageUser_ = user;
    return kStatusOk;
}

StatusCode TImageReader::ReadHeader(ImageFileInfo* info)
{
    if (info == nullptr) return kStatusIllegalArgument;
    info_ = info;
    // A record reused from an earlier read must not show the old profile as this file's. The old
    // pointer is dropped here, not freed.
    info->profileLength = 0;
    info->profileData = nullptr;
    return kStatusOk;
}

StatusCode TImageWriter::Open(TFile* stream, const ImageSourceInfo* source, const PropertyList*)
{
    stream_ = stream;
    source_ = source;
    // Until WriteHeader supplies a new record, a reused writer has none, rather than the one of
    // its previous file.
    info_ = nullptr;
    return kStatusOk;
}

StatusCode TImageWriter::SetMessageCallback(ImageMessageProc callback, intptr_t user)
{
    messageCallback_ = callback;
    messageUser_ = user;
    return kStatusOk;
}

StatusCode TImageWriter::WriteHeader(ImageFileInfo* info)
{
    if (info == nullptr) return kStatusIllegalArgument;
    // The record is stored before the size is judged, so info_ is set even when a 0 x 100 picture
    // is refused.
    info_ = info;
    info->orientationFlags = 0;
    return ImageSizeWritable(info->width, info->height);
}

namespace {

// The nothrow form of new turns a failed allocation into a status instead of an exception.
template <typename Base, typename Codec>
StatusCode Make(Base** out)
{
    *out = new (std::nothrow) Codec();
    return *out != nullptr ? kStatusOk : kStatusOutOfMemory;
}

}  // namespace

StatusCode ImageReaderCreate(int32_t fileType, TImageReader** outReader)
{
    if (outReader == nullptr) return kStatusIllegalArgument;
    *outReader = nullptr;
    switch (fileType) {
    case kImageFileTiff: return Make<TImageReader, TTiffReader>(outReader);
    case kImageFileJpeg: return Make<TImageReader, TJFIFReader>(outReader);
    case kImageFilePng: return Make<TImageReader, TPngReader>(outReader);
    case kImageFileBmp: return Make<TImageReader, TBitmapReader>(outReader);
    case kImageFileScitexCT: return Make<TImageReader, TScitexCTReader>(outReader);
    // The EPS/DCS code 24 also ends here, because it has no reader class.
    default: return kStatusUnknownFileFormat;
    }
}

StatusCode ImageWriterCreate(int32_t fileType, TImageWriter** outWriter)
{
    if (outWriter == nullptr) return kStatusIllegalArgument;
    *outWriter = nullptr;
    switch (fileType) {
    case kImageFileTiff: return Make<TImageWriter, TTiffWriter>(outWriter);
    case kImageFileJpeg: return Make<TImageWriter, TJFIFWriter>(outWriter);
    case kImageFilePng: return Make<TImageWriter, TPngWriter>(outWriter);
    case kImageFileBmp: return Make<TImageWriter, TBitmapWriter>(outWriter);
    case kImageFileScitexCT: return Make<TImageWriter, TScitexCTWriter>(outWriter);
    default: return kStatusUnknownFileFormat;
    }
}

StatusCode ImageSizeWritable(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 ? kStatusOk : kStatusIllegalImageSize;
}

StatusCode ImageStreamWriteAll(TFile* stream, const void* data, uint32_t count)
{
    uint32_t written = 0;
    // A stream may report success and still take fewer bytes: 1000 written of 4096 becomes
    // kStatusFileWriteFailed. The stream's own error comes first when there is one.
    const StatusCode status = stream->Write(count, &written, data);
    if (status != kStatusOk) return status;
    return written == count ? kStatusOk : kStatusFileWriteFailed;
}

void ImageCodecRelease(TBasicObject* codec)
{
    if (codec != nullptr) codec->Release();
}
