// TBitmapReader and TBitmapWriter: BMP with the program's own code.
#include "imageio/Bmp/BmpCodec.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <cstring>
#include <new>

namespace {

// Converts between BMP files and rows of 8-bit samples, one row at a time. On both sides the
// header call comes first: it checks the geometry, sets rowBytes_ to the sample bytes of a row and
// sizes row_ to those bytes plus padding. The row calls reuse both and carry on from the stream's
// current position, so nothing else may move the stream between them. An empty row_ stands for a
// missing header call or a closed codec, and the row calls refuse it.
constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr uint32_t kHeadersSize = 54;
constexpr uint32_t kPaletteSize = 1024;

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift, since a byte of 128 or more shifted by 24
    // would not fit a signed int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t RowPad(uint64_t rowBytes)
{
    // Rows fill up to a multiple of four bytes: 15 bytes get 1 more, and the outer remainder turns
    // the 4 of a 12-byte row into 0.
    return uint32_t((4 - rowBytes % 4) % 4);
}

// Pixels per metre from the information's resolution: per millimetre times
// 1000, any other unit taken as inches.
int32_t PerMetre(int32_t unit, double resolution)
{
    const double value = resolution * (unit == kImageUnitPerMillimetre ? 1000.0 : 39.37007874015747);
    // The fraction is dropped, so 72 per inch gives 2834. Zero, negative, NaN and too large values
    // all become 0 before the cast could overflow.
    return value > 0 && value < 2147483647.0 ? int32_t(value) : 0;
}

}  // namespace

StatusCode TBitmapReader::Open(TFile* stream, ImageSourceInfo* outSource)
{
    TImageReader::Open(stream, outSource);
    headers_ = BmpHeaders{};
    if (outSource != nullptr) {
        outSource->fileType = kImageFileBmp;
        // The caller gets a pointer into this reader: the headers stay zero until ReadHeader fills
        // them, and the pointer must not outlive the reader.
        outSource->data = &headers_;
    }
    return kStatusOk;
}

StatusCode TBitmapReader::ReadHeader(ImageFileInfo* info)
{
    StatusCode status = TImageReader::ReadHeader(info);
    if (status != kStatusOk) return status;
    if (stream_ == nullptr) return kStatusIllegalArgument;
    // Fields are picked from raw bytes at fixed offsets, so neither struct padding nor the
    // machine's byte order matters.
    uint8_t bytes[kHeadersSize];
    uint32_t got = 0;
    status = stream_->Seek(0, kSeekFromStart);
    if (status == kStatusOk) status = stream_->Read(kHeadersSize, &got, bytes);
    if (status != kStatusOk) return status;
    if (got != kHeadersSize) return kStatusUnexpectedEof;
    BmpHeaders& h = headers_;
    h.type = Le16(bytes);
    h.fileSize = Le32(bytes + 2);
    h.dataOffset = Le32(bytes + 10);
    h.headerSize = Le32(bytes + 14);
    h.width = int32_t(Le32(bytes + 18));
    h.height = int32_t(Le32(bytes + 22));
    h.planes = Le16(bytes + 26);
    h.bitsPerPixel = Le16(bytes + 28);
    h.compression = Le32(bytes + 30);
    h.imageSize = Le32(bytes + 34);
    h.xPerMetre = int32_t(Le32(bytes + 38));
    h.yPerMetre = int32_t(Le32(bytes + 42));
    h.coloursUsed = Le32(bytes + 46);
    h.coloursImportant = Le32(bytes + 50);
    if (h.compression != 0) return kStatusUnknownFileFormat;
    if (h.planes != 1) return kStatusFileFormat;
    if (h.bitsPerPixel != 24) return kStatusUnsupportedBits;
    // A negative height is a top-down file; INT32_MIN has no positive twin.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return kStatusFileFormat;
    const bool topDown = h.height < 0;
    const uint32_t height = uint32_t(topDown ? -h.height : h.height);

    // The pixel rows must lie inside the file (the last row's padding may
    // be missing) before any buffer is sized from the header.
    const uint64_t rowBytes = uint64_t(h.width) * 3;
    // The sum below is done in 64 bits, which even the largest width and height cannot overflow.
    const uint64_t stride = rowBytes + RowPad(rowBytes);
    uint32_t length = 0;
    status = stream_->Seek(0, kSeekFromEnd);
    if (status == kStatusOk) status = stream_->Tell(&length);
    if (status != kStatusOk) return status;
    // The last row counts without padding: a 2 by 2 picture at offset 54 needs 54 + 8 + 6 = 68
    // bytes, not 70. Passing this also proves that rowBytes fits 32 bits.
    if (uint64_t(h.dataOffset) + stride * (height - 1) + rowBytes > length) return kStatusFileFormat;

    info->colorSpace = kColorRGB;
    info->width = uint32_t(h.width);
    info->height = height;
    info->samplesPerPixel = 3;
    info->bitsPerSample = 8;
    info->resolutionUnit = kImageUnitPerMillimetre;
    info->xResolution = h.xPerMetre * 0.001;
    info->yResolution = h.yPerMetre * 0.001;
    info->orientationFlags = topDown ? 0 : 8;
    rowBytes_ = uint32_t(rowBytes);
    try {
        row_.assign(size_t(stride), 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    // Leaves the stream at the first stored row, where ReadRows starts.
    return stream_->Seek(int32_t(h.dataOffset), kSeekFromStart);
}

// The caller provides rowBytes_ bytes for each row, without padding. Successive calls continue
// where the last one stopped.
StatusCode TBitmapReader::ReadRows(uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr) return kStatusIllegalArgument;
    if (row_.empty() || stream_ == nullptr) return kStatusIllegalArgument;
    for (uint32_t r = 0; r < rowCount; ++r) {
        uint32_t got = 0;
        const StatusCode status = stream_->Read(uint32_t(row_.size()), &got, row_.data());
        // An early end is let through here because the file's last row may lack its padding; the
        // next test still demands all of its samples.
        if (status != kStatusOk && status != kStatusUnexpectedEof) return status;
        if (got < rowBytes_) return kStatusUnexpectedEof;
        for (uint32_t i = 0; i < rowBytes_; i += 3) {
            // The file stores blue, green, red; the outer two bytes change places.
            pixels[i] = row_[i + 2];
            pixels[i + 1] = row_[i + 1];
            pixels[i + 2] = row_[i];
        }
        pixels += rowBytes_;
    }
    return kStatusOk;
}

StatusCode TBitmapReader::FinishRead()
{
    return kStatusOk;
}

StatusCode TBitmapReader::Close()
{
    // Emptying row_ makes later ReadRows calls fail until ReadHeader runs again; clear alone would
    // keep the memory.
    row_.clear();
    row_.shrink_to_fit();
    return kStatusOk;
}

StatusCode TBitmapWriter::WriteHeader(ImageFileInfo* info)
{
    StatusCode status = TImageWriter::WriteHeader(info);
    if (status != kStatusOk) return status;
    if (stream_ == nullptr) return kStatusIllegalArgument;
    const bool gray = info->colorSpace == kColorGray;
    if (!gray && info->colorSpace != kColorRGB) return kStatusIllegalColorType;
    if (info->bitsPerSample != 8) return kStatusUnsupportedBits;
    const uint32_t channels = gray ? 1 : 3;
    if (info->samplesPerPixel != channels) return kStatusFileFormat;
    // Set for the caller, who must deliver the bottom row first to match the positive height
    // stored below.
    info->orientationFlags = 8;

    const uint32_t offset = kHeadersSize + (gray ? kPaletteSize : 0);
    const uint64_t rowBytes = uint64_t(info->width) * channels;
    // A grey picture of 5 by 2 has rows of 5 + 3 bytes behind 54 + 1024, so 1094 bytes in all. The
    // limits on width and height in the next test also rule out a wrapped 64-bit product.
    const uint64_t fileSize = offset + (rowBytes + RowPad(rowBytes)) * info->height;
    if (info->width > 0x7FFFFFFFu || info->height > 0x7FFFFFFFu || fileSize > 0xFFFFFFFFu)
        return kStatusIllegalImageSize;

    uint8_t bytes[kHeadersSize] = {};
    PutLe16(bytes, kBmpType);
    PutLe32(bytes + 2, uint32_t(fileSize));
    PutLe32(bytes + 10, offset);
    PutLe32(bytes + 14, 40);
    PutLe32(bytes + 18, info->width);
    PutLe32(bytes + 22, info->height);
    PutLe16(bytes + 26, 1);
    PutLe16(bytes + 28, uint16_t(channels * 8));
    PutLe32(bytes + 34, uint32_t(fileSize));
    PutLe32(bytes + 38, uint32_t(PerMetre(info->resolutionUnit, info->xResolution)));
    PutLe32(bytes + 42, uint32_t(PerMetre(info->resolutionUnit, info->yResolution)));
    PutLe32(bytes + 46, gray ? 256 : 0);
    PutLe32(bytes + 50, gray ? 256 : 0);
    status = ImageStreamWriteAll(stream_, bytes, kHeadersSize);
    if (status == kStatusOk && gray) {
        uint8_t palette[kPaletteSize];
        for (uint32_t i = 0; i < 256; ++i) {
            // Equal blue, green and red make entry i the grey of level i; the fourth byte is
            // reserved.
            palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = uint8_t(i);
            palette[4 * i + 3] = 0;
        }
        status = ImageStreamWriteAll(stream_, palette, kPaletteSize);
    }
    if (status != kStatusOk) return status;
    rowBytes_ = uint32_t(rowBytes);
    try {
        // The padding bytes are zeroed here once; WriteRows overwrites only the first rowBytes_
        // bytes, so they stay zero in each row.
        row_.assign(size_t(rowBytes + RowPad(rowBytes)), 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

StatusCode TBitmapWriter::WriteRows(const uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr || info_ == nullptr) return kStatusIllegalArgument;
    if (row_.empty() || stream_ == nullptr) return kStatusIllegalArgument;
    // The colour space must still be the one WriteHeader saw, because rowBytes_ was computed from
    // it and the colour loop steps by three.
    const bool gray = info_->colorSpace == kColorGray;
    for (uint32_t r = 0; r < rowCount; ++r) {
        if (gray) {
            // Memory holds ink; the palette runs from black to white.
            for (uint32_t i = 0; i < rowBytes_; ++i) row_[i] = uint8_t(255 - pixels[i]);
        } else {
            for (uint32_t i = 0; i < rowBytes_; i += 3) {
                row_[i] = pixels[i + 2];
                row_[i + 1] = pixels[i + 1];
                row_[i + 2] = pixels[i];
            }
        }
        // Samples and padding go out in one write, which keeps the next row aligned.
        const StatusCode status = ImageStreamWriteAll(stream_, row_.data(), uint32_t(row_.size()));
        if (status != kStatusOk) return status;
        pixels += rowBytes_;
    }
    return kStatusOk;
}

StatusCode TBitmapWriter::FinishWrite()
{
    // Rows were written as they came, so none are pending. Clearing row_ makes further WriteRows
    // calls fail, while its memory may stay until Close.
    row_.clear();
    return kStatusOk;
}

StatusCode TBitmapWriter::Close()
{
    row_.clear();
    row_.shrink_to_fit();
    return kStatusOk;
}
