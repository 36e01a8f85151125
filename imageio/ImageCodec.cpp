// The base parts of the reader and writer classes and the factories that
// create a codec by file-type code.
#include "imageio/ImageCodec.h"

#include "imageio/TiffCodec.h"

#include <new>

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
    info->profileLength = 0;
    info->profileData = nullptr;
    return kStatusOk;
}

StatusCode TImageWriter::Open(TFile* stream, const ImageSourceInfo* source, const PropertyList*)
{
    stream_ = stream;
    source_ = source;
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
    info_ = info;
    info->orientationFlags = 0;
    return kStatusOk;
}

namespace {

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
    default: return kStatusUnknownFileFormat;
    }
}

StatusCode ImageWriterCreate(int32_t fileType, TImageWriter** outWriter)
{
    if (outWriter == nullptr) return kStatusIllegalArgument;
    *outWriter = nullptr;
    switch (fileType) {
    case kImageFileTiff: return Make<TImageWriter, TTiffWriter>(outWriter);
    default: return kStatusUnknownFileFormat;
    }
}

void ImageCodecRelease(TBasicObject* codec)
{
    if (codec != nullptr) codec->Release();
}
