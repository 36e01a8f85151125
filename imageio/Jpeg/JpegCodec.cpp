// TJFIFReader and TJFIFWriter: the codec framework's JPEG objects over the
// program's streams.
#include "imageio/Jpeg/JpegCodec.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <cmath>

namespace {

// A JFIF density field holds 0 to 65535.
uint16_t DensityOf(double value)
{
    // Written as a negation so that NaN, which compares false with everything, gives 0 along with
    // zero and negatives; converting it to an integer would be undefined.
    if (!(value > 0)) return 0;
    if (value >= 65535) return 65535;
    // Drops the fraction: 72.9 becomes 72.
    return uint16_t(value);
}

}  // namespace

// ---------------------------------------------------------------- reader

TJFIFReader::~TJFIFReader()
{
    Close();
}

// Only sets up the decoding context; no byte of the stream is read until ReadHeader. Closing first
// frees the context of an earlier Open, so one reader can serve several streams in turn.
StatusCode TJFIFReader::Open(TFile* stream, ImageSourceInfo* outSource)
{
    TImageReader::Open(stream, outSource);
    Close();
    const StatusCode status = JpegReaderCreate(&context_, StreamReadByte, reinterpret_cast<intptr_t>(stream),
                                               nullptr, nullptr, 0, messageCallback_, messageUser_);
    if (status != kStatusOk) return status;
    if (outSource != nullptr) {
        outSource->fileType = kImageFileJpeg;
        // Points at a member of this reader, so the caller may use it only while the reader object
        // lives. Close empties the record behind it.
        outSource->data = &app13_;
    }
    return kStatusOk;
}

StatusCode TJFIFReader::ReadHeader(ImageFileInfo* info)
{
    StatusCode status = TImageReader::ReadHeader(info);
    if (status != kStatusOk) return status;
    if (context_ == nullptr || stream_ == nullptr) return kStatusIllegalArgument;
    // The decoder must begin at the file's first byte, wherever earlier use left the stream.
    status = stream_->Seek(0, kSeekFromStart);
    // The first call decodes row 0 as well as the header. That row waits in the context's buffer,
    // and ReadRows hands it out first.
    if (status == kStatusOk) status = JpegReadNextRow(context_);
    if (status != kStatusOk) return status;
    const jpeg_decompress_struct& jpeg = context_->info;
    info->width = context_->width;
    info->height = context_->height;
    info->colorSpace = JpegColorDataType(jpeg.out_color_space);
    info->samplesPerPixel = context_->components;
    info->bitsPerSample = 8;
    switch (jpeg.density_unit) {
    case 1:
        info->resolutionUnit = kImageUnitPerInch;
        info->xResolution = jpeg.X_density;
        info->yResolution = jpeg.Y_density;
        break;
    case 2:  // per centimetre to per millimetre, as whole numbers
        info->resolutionUnit = kImageUnitPerMillimetre;
        // The division is between integers: 118 per centimetre gives 11 per millimetre, not 11.8.
        info->xResolution = jpeg.X_density / 10;
        info->yResolution = jpeg.Y_density / 10;
        break;
    default:
        info->resolutionUnit = kImageUnitUnknown;
        info->xResolution = jpeg.X_density;
        info->yResolution = jpeg.Y_density;
        break;
    }
    info->orientationFlags = 0;
    info->profileLength = context_->iccStored;
    // Borrowed from the context, not copied: the pointer holds until FinishRead or Close.
    info->profileData = context_->iccStored > 0 ? context_->icc : nullptr;
    // Also borrowed, but FinishRead leaves these bytes alone, so a writer can still take them
    // until this reader is closed.
    app13_.length = context_->app13Length;
    app13_.bytes = context_->app13;
    return kStatusOk;
}

// Continues where the previous call stopped, since the position is kept in the context. The buffer
// must hold rowCount * width * samplesPerPixel bytes.
StatusCode TJFIFReader::ReadRows(uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr || info_ == nullptr) return kStatusIllegalArgument;
    if (context_ == nullptr) return kStatusDecodeError;
    const bool invert = info_->colorSpace != kColorRGB;
    // Widened before multiplying: 50000 rows of 50000 CMYK pixels are 10,000,000,000 samples, more
    // than 32 bits hold.
    const uint64_t count = uint64_t(rowCount) * info_->width * info_->samplesPerPixel;
    // When the image ends before the count is reached, the status is still kStatusOk and the rest
    // of the buffer stays untouched.
    for (uint64_t i = 0; i < count; ++i) {
        const int byte = JpegReadByte(context_);
        // A decoder that failed says so; the end of the data just stops.
        if (byte < 0) return context_->status;
        pixels[i] = uint8_t(invert ? 255 - byte : byte);
    }
    return kStatusOk;
}

StatusCode TJFIFReader::FinishRead()
{
    if (context_ != nullptr) {
        JpegReadFinish(context_);
        // JpegReadFinish keeps the profile, so it is released here. The pointer must then be
        // nulled, because JpegReaderFree releases it again.
        JpegMemoryRelease(context_->memory, context_->icc);
        context_->icc = nullptr;
        context_->iccStored = 0;
    }
    if (info_ != nullptr) {
        // The caller's record still points at the profile just released.
        info_->profileLength = 0;
        info_->profileData = nullptr;
    }
    return kStatusOk;
}

StatusCode TJFIFReader::Close()
{
    // A null context is ignored, so Close may run repeatedly, as it does from Open and the
    // destructor.
    JpegReaderFree(context_);
    context_ = nullptr;
    // The bytes belonged to the context just freed.
    app13_ = JpegApp13{};
    return kStatusOk;
}

// ---------------------------------------------------------------- writer

TJFIFWriter::~TJFIFWriter()
{
    Close();
}

StatusCode TJFIFWriter::Open(TFile* stream, const ImageSourceInfo* source, const PropertyList* options)
{
    Close();
    // Options of an earlier Open must not carry over when the new list lacks them.
    progressive_ = false;
    qualityGiven_ = false;
    quality_ = 75;
    if (const PropertyList* own = PListGetList(options, "JPG_WriterOptions"); own != nullptr) {
        qualityGiven_ = PListHasKey(own, "JPG_CompressionRate");
        quality_ = PListGetInt(own, "JPG_CompressionRate", 75);
        progressive_ = PListGetBool(own, "JPG_UseProgressive", 0) != 0;
    }
    return TImageWriter::Open(stream, source, options);
}

StatusCode TJFIFWriter::WriteHeader(ImageFileInfo* info)
{
    StatusCode status = TImageWriter::WriteHeader(info);
    if (status != kStatusOk) return status;
    if (stream_ == nullptr) return kStatusIllegalArgument;
    if (info->bitsPerSample != 8) return kStatusUnsupportedBits;
    if (JpegColorSpaceCode(info->colorSpace) == 0) return kStatusJpegColorSpace;
    // Refuses, for example, RGB with four samples per pixel, where the colour space has three
    // channels.
    if (info->samplesPerPixel != uint32_t(ColorGetChannelCount(info->colorSpace))) return kStatusFileFormat;
    JpegWriterFree(context_);
    // Cleared before creating, so that a failed create cannot leave a freed pointer for Close.
    context_ = nullptr;
    status = JpegWriterCreate(&context_, StreamWriteByte, reinterpret_cast<intptr_t>(stream_), nullptr, nullptr, 0,
                              messageCallback_, messageUser_, info->width, info->height, info->colorSpace);
    if (status != kStatusOk) return status;

    JpegWriteSettings settings;
    settings.density = true;
    switch (info->resolutionUnit) {
    case kImageUnitPerMillimetre:
        settings.densityUnit = 2;
        // 12 per millimetre becomes 120 per centimetre; 7000 would become 70000 and is held at
        // 65535.
        settings.xDensity = DensityOf(info->xResolution * 10);
        settings.yDensity = DensityOf(info->yResolution * 10);
        break;
    case kImageUnitPerInch:
        settings.densityUnit = 1;
        settings.xDensity = DensityOf(info->xResolution);
        settings.yDensity = DensityOf(info->yResolution);
        break;
    default:
        settings.densityUnit = 0;
        settings.xDensity = DensityOf(info->xResolution);
        settings.yDensity = DensityOf(info->yResolution);
        break;
    }
    // Without the key, -1 goes out instead of the stored 75, leaving libjpeg's own default in
    // force.
    settings.quality = qualityGiven_ ? quality_ : -1;
    settings.progressive = progressive_;
    // The file type is what tells that the untyped data is a JpegApp13. Its bytes belong to the
    // reader, which must still be open here.
    if (source_ != nullptr && source_->fileType == kImageFileJpeg && source_->data != nullptr) {
        const auto* app13 = static_cast<const JpegApp13*>(source_->data);
        settings.app13 = app13->bytes;
        settings.app13Length = app13->length;
    }
    if (info->profileLength > 0 && info->profileData != nullptr) {
        settings.profile = info->profileData;
        settings.profileLength = info->profileLength;
    }
    return JpegWriteStart(context_, &settings);
}

StatusCode TJFIFWriter::WriteRows(const uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr || info_ == nullptr) return kStatusIllegalArgument;
    if (context_ == nullptr) return kStatusDecodeError;
    // The same inversion as in ReadRows, so a grey or CMYK sample of 40 is stored as 215 and read
    // back as 40.
    const bool invert = info_->colorSpace != kColorRGB;
    const uint64_t count = uint64_t(rowCount) * info_->width * info_->samplesPerPixel;
    for (uint64_t i = 0; i < count; ++i) {
        // The context gathers samples into rows itself, and a failure stops at the sample that
        // caused it.
        const StatusCode status = JpegWritePushByte(context_, invert ? 255 - pixels[i] : pixels[i]);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TJFIFWriter::FinishWrite()
{
    if (context_ == nullptr) return kStatusDecodeError;
    return JpegWriteRow(context_);
}

StatusCode TJFIFWriter::Close()
{
    // Also reached with a null context, from the first Open or after an earlier Close.
    JpegWriterFree(context_);
    context_ = nullptr;
    return kStatusOk;
}
