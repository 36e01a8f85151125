// TTiffReader and TTiffWriter: the TIFF codec behind the framework's reader
// and writer interfaces.
#include "imageio/Tiff/TiffCodec.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Streams/ByteOrder.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// The tags a read carries over to a rewrite; IPTC data are 32-bit words in
// the file's order, the other two plain bytes.
constexpr struct {
    uint16_t tag;
    bool swap;
} kCarriedTags[] = {{kTiffTagImageDescription, false}, {kTiffTagIptc, true}, {kTiffTagPhotoshop, false}};

// Drops the fraction and clamps to 32 bits. The negated comparison also turns NaN into 0, and the
// upper limit matters because converting a double outside the integer's range is undefined.
uint32_t Truncated(double value)
{
    if (!(value > 0)) return 0;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(value);
}

}  // namespace

TTiffReader::~TTiffReader()
{
    Close();
}

StatusCode TTiffReader::Open(TFile* stream, ImageSourceInfo* outSource)
{
    TImageReader::Open(stream, outSource);
    StatusCode status = TiffOpen(stream, 1, &tiff_);
    if (status != kStatusOk) return status;
    // Handed out still empty: ReadHeader fills it with the carried tags later. The caller's
    // pointer is valid until Close, so a writer that uses it as its source has to write its header
    // before then.
    carried_.reset(new (std::nothrow) TiffDirectory());
    if (!carried_) return kStatusOutOfMemory;
    TiffDirInit(carried_.get());
    if (outSource != nullptr) {
        outSource->fileType = kImageFileTiff;
        outSource->data = carried_.get();
    }
    return kStatusOk;
}

StatusCode TTiffReader::ReadHeader(ImageFileInfo* info)
{
    StatusCode status = TImageReader::ReadHeader(info);
    if (status != kStatusOk) return status;
    if (!tiff_) return kStatusTiffIo;
    // Both checks come before any field of the image is used, and the strips are begun only at the
    // end, once the information and tags are complete.
    image_ = TiffImageOpen(tiff_.get(), nullptr, 0);
    if (!image_) return kStatusTiffIo;
    status = TiffImageCheck(image_.get());
    uint64_t bytes = 0;
    if (status == kStatusOk) status = TiffImageCheckSize(image_.get(), &bytes);
    if (status != kStatusOk) return status;

    const TiffImage& image = *image_;
    info->colorSpace = TiffMemorySpace(image.colorSpace);
    info->width = image.width;
    info->height = image.length;
    info->samplesPerPixel = image.samplesPerPixel;
    info->bitsPerSample = image.bitsPerSample;
    info->orientationFlags = 0;
    double x = 72;
    double y = 72;
    // A zero x denominator counts as no resolution and leaves both axes at 72; a zero y
    // denominator alone gives 0 for y.
    if (image.xDenominator != 0) {
        x = image.xNumerator / image.xDenominator;
        y = image.yDenominator != 0 ? image.yNumerator / image.yDenominator : 0;
    }
    if (image.resolutionUnit == 2) {
        info->resolutionUnit = kImageUnitPerInch;
    } else if (image.resolutionUnit == 3) {
        // TIFF unit 3 is the centimetre, so 300 per centimetre becomes 30 per millimetre.
        info->resolutionUnit = kImageUnitPerMillimetre;
        x /= 10;
        y /= 10;
    } else {
        info->resolutionUnit = kImageUnitNone;
    }
    info->xResolution = x;
    info->yResolution = y;

    std::vector<uint8_t> data;
    uint32_t count = 0;
    uint16_t type = 0;
    if (TiffGetTagArray(&image, kTiffTagIccProfile, &data, nullptr, &count, &type, false) == kStatusOk &&
        !data.empty()) {
        // info points into this vector, so it must not change until FinishRead has cleared the
        // pointer.
        profile_ = std::move(data);
        info->profileLength = uint32_t(profile_.size());
        info->profileData = profile_.data();
    }
    for (const auto& carried : kCarriedTags) {
        // A tag that cannot be fetched is skipped without an error, but failing to store a fetched
        // one ends the read.
        if (TiffGetTagArray(&image, carried.tag, &data, nullptr, &count, &type, carried.swap) != kStatusOk) continue;
        status = TiffDirSetTag(carried_.get(), carried.tag, type, count, data.data());
        if (status != kStatusOk) return status;
    }
    return TiffStripsBegin(image_.get());
}

StatusCode TTiffReader::ReadRows(uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr) return kStatusIllegalArgument;
    if (!image_ || image_->decodeBuffer.empty()) return kStatusTiffIo;
    // Multiplied in 64 bits so that the check against the 32-bit byte count sees the true size
    // rather than a wrapped one.
    const uint64_t pixelCount = uint64_t(rowCount) * image_->width;
    const uint64_t bytes = pixelCount * TiffBytesPerPixel(image_.get());
    if (bytes > 0xFFFFFFFFu) return kStatusIllegalArgument;
    if (TiffReadBytes(image_.get(), uint32_t(bytes), pixels) != bytes) return TiffShortReadStatus(image_.get());
    const uint32_t extra = image_->samplesPerPixel - uint32_t(ColorGetChannelCount(image_->colorSpace));
    // Converts in place in the caller's buffer, from the file's colour space rather than the one
    // reported in info. The extra samples are those beyond the colour channels, such as 1 for RGB
    // with 4 samples per pixel.
    TiffRowsToMemory(image_->colorSpace, image_->bitsPerSample, uint32_t(pixelCount), extra, pixels);
    return kStatusOk;
}

StatusCode TTiffReader::FinishRead()
{
    if (image_) TiffStripsEnd(image_.get());
    profile_.clear();
    // The profile buffer has just been cleared, so the caller's information must stop pointing to
    // it.
    if (info_ != nullptr) {
        info_->profileLength = 0;
        info_->profileData = nullptr;
    }
    return kStatusOk;
}

StatusCode TTiffReader::Close()
{
    // The image was opened on tiff_, so it goes first. The reset pointers make a second call
    // harmless, which matters because the destructor calls Close again.
    image_.reset();
    tiff_.reset();
    if (carried_) TiffDirFree(carried_.get());
    carried_.reset();
    profile_.clear();
    return kStatusOk;
}

TTiffWriter::~TTiffWriter()
{
    Close();
}

StatusCode TTiffWriter::Open(TFile* stream, const ImageSourceInfo* source, const PropertyList* options)
{
    TImageWriter::Open(stream, source, options);
    return TiffOpen(stream, 2, &tiff_);
}

StatusCode TTiffWriter::WriteHeader(ImageFileInfo* info)
{
    StatusCode status = TImageWriter::WriteHeader(info);
    if (status != kStatusOk) return status;
    if (!tiff_) return kStatusIllegalArgument;
    if (info->bitsPerSample != 8 && info->bitsPerSample != 16) return kStatusUnsupportedBits;
    const int channels = ColorGetChannelCount(info->colorSpace);
    if (channels <= 0 || info->samplesPerPixel < uint32_t(channels)) return kStatusIllegalArgument;
    extraChannels_ = info->samplesPerPixel - uint32_t(channels);
    // RGB with 16 bits and 1000 pixels gives 1000 * 3 * 2 = 6000 bytes. The 32-bit limit exists
    // because WriteRows passes the row size to the stream as a 32-bit count.
    const uint64_t rowBytes = uint64_t(info->width) * info->samplesPerPixel * (info->bitsPerSample == 16 ? 2 : 1);
    if (rowBytes > 0xFFFFFFFFu) return kStatusIllegalImageSize;
    try {
        row_.assign(size_t(rowBytes), 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    // A TIFF source lends its own directory, so the carried tags reach the new file. It is not
    // owned here, and the profile set below changes the lender's directory too.
    if (source_ != nullptr && source_->fileType == kImageFileTiff && source_->data != nullptr) {
        directory_ = static_cast<TiffDirectory*>(source_->data);
    } else {
        owned_.reset(new (std::nothrow) TiffDirectory());
        if (!owned_) return kStatusOutOfMemory;
        TiffDirInit(owned_.get());
        directory_ = owned_.get();
    }
    if (info->profileLength > 0 && info->profileData != nullptr) {
        status = TiffDirSetTag(directory_, kTiffTagIccProfile, kTiffUndefined, info->profileLength, info->profileData);
        if (status != kStatusOk) return status;
    }
    // Resolutions are written as fractions over 1000, which keeps three decimals: 72.5 per inch
    // becomes 72500/1000. For millimetres the factor of 10000 also converts to centimetres, so 12
    // per millimetre becomes 120000/1000, or 120 per centimetre.
    uint16_t unit = 1;
    double scale = 1000;
    if (info->resolutionUnit == kImageUnitPerInch) {
        unit = 2;
    } else if (info->resolutionUnit == kImageUnitPerMillimetre) {
        unit = 3;
        scale = 10000;
    }
    return TiffWriteHeader(tiff_.get(), info->width, info->height, Truncated(info->xResolution * scale), 1000,
                           Truncated(info->yResolution * scale), 1000, info->colorSpace, extraChannels_, unit,
                           info->bitsPerSample, directory_);
}

StatusCode TTiffWriter::WriteRows(const uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr) return kStatusIllegalArgument;
    if (info_ == nullptr || row_.empty() || !tiff_) return kStatusIllegalArgument;
    for (uint32_t r = 0; r < rowCount; ++r) {
        // The caller's pixels are const, so each row is converted into row_. Its size is also the
        // distance between input rows, which therefore must be packed without padding.
        TiffRowsToFile(info_->colorSpace, info_->bitsPerSample, info_->width, extraChannels_,
                       pixels + size_t(r) * row_.size(), row_.data());
        uint32_t written = 0;
        // Rows go straight to the stream without a seek, so they follow wherever WriteHeader left
        // the position, and they must arrive in order.
        const StatusCode status = stream_->Write(uint32_t(row_.size()), &written, row_.data());
        if (status != kStatusOk) return status;
        // A stream may report success and yet take fewer bytes; that counts as a failure too.
        if (written != row_.size()) return kStatusFileWriteFailed;
    }
    return kStatusOk;
}

StatusCode TTiffWriter::FinishWrite()
{
    row_.clear();
    return kStatusOk;
}

StatusCode TTiffWriter::Close()
{
    tiff_.reset();
    owned_.reset();
    // May point to the source's directory, which is only forgotten here and not freed.
    directory_ = nullptr;
    row_.clear();
    return kStatusOk;
}
