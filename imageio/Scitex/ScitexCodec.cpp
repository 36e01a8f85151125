// TScitexCTReader and TScitexCTWriter: Scitex CT with the program's own code.
#include "imageio/Scitex/ScitexCodec.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Text/StrUtils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The parameter block sits at 1024 and the image data at 2048. WriteHeader uses kBlockOffset as
// the length of both areas it writes, so 1024 + 1024 has to stay equal to kDataOffset.
constexpr int32_t kBlockOffset = 1024;
constexpr uint32_t kBlockSize = 256;
constexpr int32_t kDataOffset = 2048;
// Largest line or pixel count a file may state.
constexpr long kMaxCount = 1000000;

// Ties a colour space to the separation count stored in byte 1 of the block and the mask stored in
// byte 3. The reader searches by count and the writer by space, so both must be unique among the
// rows.
struct Layout {
    ColorDataType space;
    uint8_t separations;
    uint8_t mask;
};
constexpr Layout kLayouts[] = {{kColorGray, 1, 0x08}, {kColorRGB, 3, 0x07}, {kColorCMYK, 4, 0x0F}};

const Layout* LayoutOf(ColorDataType space)
{
    for (const Layout& l : kLayouts)
        if (l.space == space) return &l;
    return nullptr;
}

// A field of the block as a string of its own.
void FieldText(const uint8_t* block, size_t at, size_t size, char* text)
{
    // The fields carry no terminator in the file, so strtol on the block itself could run on into
    // the next field. The caller's array needs size + 1 bytes.
    std::memcpy(text, block + at, size);
    text[size] = '\0';
}

// A size in units as "%lf" reads it; 0 (no size) when it is unreadable, no
// finite number or beyond a double's range.
double SizeInUnits(const char* text)
{
    double size = 0;
    StrReadFiniteReal(text, text + std::strlen(text), &size, StrRealForm::kScanf);
    return size;
}

// Pixels per unit; 0 (unknown) without a positive size, or when a size too
// small for its pixels gives no finite resolution.
double Resolution(long pixels, double size)
{
    const double resolution = size > 0 ? double(pixels) / size : 0;
    return std::isfinite(resolution) ? resolution : 0;
}

StatusCode ReadExactly(TFile* stream, uint32_t count, void* data)
{
    uint32_t got = 0;
    const StatusCode status = stream->Read(count, &got, data);
    // An end-of-file status is not final here: the byte count decides, so a read that ends exactly
    // at the end of the file still succeeds.
    if (status != kStatusOk && status != kStatusUnexpectedEof) return status;
    return got == count ? kStatusOk : kStatusUnexpectedEof;
}

// The 14-character size field: "+." with 8 mantissa digits, "E+" and a
// 2-digit exponent, for a positive size in units.
void ScitexSizeField(double size, char field[15])
{
    int exponent = 0;
    double v = size > 0 && std::isfinite(size) ? size : 0;
    // Brings the value below 1 while counting the decimal exponent: 10 becomes 0.1 with exponent
    // 2, stored as "+.10000000E+02". A size below 1 keeps exponent 0 and gets leading zeros
    // instead, as 0.05 gives "+.05000000E+00". The limit of 99 keeps the exponent to two digits.
    while (v >= 1 && exponent < 99) {
        v *= 0.1;
        ++exponent;
    }
    // Eight digits of the mantissa; when rounding reaches 1.0 the value is
    // renormalised rather than stored as "+.00000000".
    long long mantissa = std::llround(v * 1e8);
    // For example 0.999999996 rounds to 100000000, so it becomes exponent 1 with mantissa
    // 10000000.
    if (mantissa >= 100000000 && exponent < 99) {
        ++exponent;
        mantissa = std::llround(v * 1e7);
    }
    // Reached only when the exponent is already 99; a ninth digit would make the field too long.
    if (mantissa > 99999999) mantissa = 99999999;
    char text[32];
    std::snprintf(text, sizeof text, "+.%08lldE+%02d", mantissa, exponent);
    // 2 + 8 + 2 + 2 characters and the terminator make 15 bytes; callers copy just the first 14
    // into the block.
    std::memcpy(field, text, 15);
}

}  // namespace

StatusCode TScitexCTReader::Open(TFile* stream, ImageSourceInfo* outSource)
{
    TImageReader::Open(stream, outSource);
    if (stream == nullptr) return kStatusIllegalArgument;
    StatusCode status = stream->Seek(kBlockOffset, kSeekFromStart);
    if (status == kStatusOk) status = ReadExactly(stream, kBlockSize, block_);
    // A block that cannot be read leaves outSource as it was, and Open still succeeds; ReadHeader
    // repeats the read and reports the failure. The data pointer refers to a member, so it is
    // valid only while this reader exists.
    if (status == kStatusOk && outSource != nullptr) {
        outSource->fileType = kImageFileScitexCT;
        outSource->data = block_;
    }
    return kStatusOk;
}

StatusCode TScitexCTReader::ReadHeader(ImageFileInfo* info)
{
    StatusCode status = TImageReader::ReadHeader(info);
    if (status != kStatusOk) return status;
    if (stream_ == nullptr) return kStatusIllegalArgument;
    status = stream_->Seek(kBlockOffset, kSeekFromStart);
    if (status == kStatusOk) status = ReadExactly(stream_, kBlockSize, block_);
    if (status != kStatusOk) return status;
    const Layout* layout = nullptr;
    for (const Layout& l : kLayouts)
        if (l.separations == block_[1]) layout = &l;
    if (layout == nullptr) return kStatusGeneralError;

    char heightUnits[15], widthUnits[15], lines[13], pixels[13];
    FieldText(block_, 4, 14, heightUnits);
    FieldText(block_, 18, 14, widthUnits);
    FieldText(block_, 32, 12, lines);
    FieldText(block_, 44, 12, pixels);
    const double heightSize = SizeInUnits(heightUnits);
    const double widthSize = SizeInUnits(widthUnits);
    // strtol accepts the leading plus, so "+00000002480" gives 2480. Text without digits gives 0,
    // and an overflow gives the largest long; the range check below refuses both.
    const long height = std::strtol(lines, nullptr, 10);
    const long width = std::strtol(pixels, nullptr, 10);
    if (height <= 0 || width <= 0 || height > kMaxCount || width > kMaxCount) return kStatusFileFormat;

    info->colorSpace = layout->space;
    info->width = uint32_t(width);
    info->height = uint32_t(height);
    info->samplesPerPixel = layout->separations;
    info->bitsPerSample = 8;
    info->resolutionUnit = block_[0];
    info->xResolution = Resolution(width, widthSize);
    info->yResolution = Resolution(height, heightSize);
    info->orientationFlags = 0;
    samples_ = layout->separations;
    invert_ = layout->space != kColorRGB;
    try {
        // Holds one line, separation after separation, without pad bytes. The cap on the width
        // limits it to 4 * 1000000 bytes, so its size fits the 32-bit count used in ReadRows.
        line_.assign(size_t(samples_) * size_t(width), 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    // Reading the block left the stream at 1280; ReadRows does not seek and relies on starting at
    // the image data.
    return stream_->Seek(kDataOffset, kSeekFromStart);
}

StatusCode TScitexCTReader::ReadRows(uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr || info_ == nullptr) return kStatusIllegalArgument;
    // An empty line buffer means that ReadHeader has not succeeded or that FinishRead has already
    // run.
    if (line_.empty() || stream_ == nullptr) return kStatusIllegalArgument;
    const uint32_t width = info_->width;
    for (uint32_t r = 0; r < rowCount; ++r) {
        StatusCode status = kStatusOk;
        // With an odd width one pad byte follows each separation. A CMYK line of 5 pixels takes 4
        // * (5 + 1) = 24 bytes in the file but 20 in line_; without skipping the pads, later
        // samples would shift. Even widths have no pads and are read in one call.
        if (width % 2 != 0) {
            for (uint32_t s = 0; s < samples_ && status == kStatusOk; ++s) {
                uint8_t pad = 0;
                status = ReadExactly(stream_, width, line_.data() + size_t(s) * width);
                if (status == kStatusOk) status = ReadExactly(stream_, 1, &pad);
            }
        } else {
            status = ReadExactly(stream_, uint32_t(line_.size()), line_.data());
        }
        if (status != kStatusOk) return status;
        for (uint32_t i = 0; i < width; ++i)
            for (uint32_t s = 0; s < samples_; ++s) {
                // Turns separations into interleaved pixels: with width 5 and CMYK, sample 1 of
                // pixel 2 comes from line_[7] and goes to pixels[9].
                const uint8_t v = line_[size_t(s) * width + i];
                pixels[size_t(i) * samples_ + s] = invert_ ? uint8_t(255 - v) : v;
            }
        pixels += size_t(width) * samples_;
    }
    return kStatusOk;
}

StatusCode TScitexCTReader::FinishRead()
{
    line_.clear();
    line_.shrink_to_fit();
    return kStatusOk;
}

StatusCode TScitexCTReader::Close()
{
    return kStatusOk;
}

StatusCode TScitexCTWriter::WriteHeader(ImageFileInfo* info)
{
    StatusCode status = TImageWriter::WriteHeader(info);
    if (status != kStatusOk) return status;
    if (stream_ == nullptr) return kStatusIllegalArgument;
    if (info->bitsPerSample != 8) return kStatusUnsupportedBits;
    const Layout* layout = LayoutOf(info->colorSpace);
    if (layout == nullptr) return kStatusImageColorSpace;
    if (info->samplesPerPixel != layout->separations) return kStatusFileFormat;
    samples_ = layout->separations;
    invert_ = layout->space != kColorRGB;
    try {
        line_.assign(size_t(samples_) * info->width, 0);
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }

    // The first 1024 bytes are an 80-character name field padded with blanks, then the letters CT,
    // then zeros.
    uint8_t head[kBlockOffset] = {};
    std::memset(head, ' ', 80);
    std::memcpy(head, "Test.sct", 8);
    head[80] = 'C';
    head[81] = 'T';

    // Longer than the 256 bytes that carry parameters: the zeros after them fill the file up to
    // the image data.
    uint8_t block[kBlockOffset] = {};
    // The block of a Scitex source keeps the fields this writer does not
    // interpret; the unit, sizes and counts always describe the image written,
    // or the file would claim the source's size.
    if (source_ != nullptr && source_->fileType == kImageFileScitexCT && source_->data != nullptr)
        std::memcpy(block, source_->data, kBlockSize);
    const bool inch = info->resolutionUnit == kImageUnitPerInch;
    block[0] = inch ? 1 : 0;
    // Without a resolution, 72 pixels per inch in either unit.
    const double fallback = inch ? 72.0 : 72.0 / 25.4;
    // The inverse of the reader's Resolution: 720 pixels without a resolution become 10 inches or
    // 254 millimetres.
    const auto size = [&](uint32_t pixels, double resolution) {
        return double(pixels) / (resolution > 0 ? resolution : fallback);
    };
    char text[16];
    ScitexSizeField(size(info->height, info->yResolution), text);
    std::memcpy(block + 4, text, 14);
    ScitexSizeField(size(info->width, info->xResolution), text);
    std::memcpy(block + 18, text, 14);
    // A plus and 11 digits fill the 12-character field exactly; a 32-bit count has at most 10
    // digits, so it cannot overflow.
    std::snprintf(text, sizeof text, "+%011u", info->height);
    std::memcpy(block + 32, text, 12);
    std::snprintf(text, sizeof text, "+%011u", info->width);
    std::memcpy(block + 44, text, 12);
    // Set after the source block was copied, so that a source with another number of separations
    // cannot leave its count or mask behind.
    block[1] = layout->separations;
    block[2] = 0;
    block[3] = layout->mask;
    status = ImageStreamWriteAll(stream_, head, kBlockOffset);
    if (status == kStatusOk) status = ImageStreamWriteAll(stream_, block, kBlockOffset);
    return status;
}

StatusCode TScitexCTWriter::WriteRows(const uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr || info_ == nullptr) return kStatusIllegalArgument;
    if (line_.empty() || stream_ == nullptr) return kStatusIllegalArgument;
    const uint32_t width = info_->width;
    static const uint8_t kPad = 0;
    for (uint32_t r = 0; r < rowCount; ++r) {
        for (uint32_t i = 0; i < width; ++i)
            for (uint32_t s = 0; s < samples_; ++s) {
                const uint8_t v = pixels[size_t(i) * samples_ + s];
                // The reverse of the reader's reordering; 255 - v undoes itself, so a grey or CMYK
                // sample survives writing and reading unchanged.
                line_[size_t(s) * width + i] = invert_ ? uint8_t(255 - v) : v;
            }
        StatusCode status = kStatusOk;
        // Odd widths need the pad byte after each separation that ReadRows skips.
        if (width % 2 != 0) {
            for (uint32_t s = 0; s < samples_ && status == kStatusOk; ++s) {
                status = ImageStreamWriteAll(stream_, line_.data() + size_t(s) * width, width);
                if (status == kStatusOk) status = ImageStreamWriteAll(stream_, &kPad, 1);
            }
        } else {
            status = ImageStreamWriteAll(stream_, line_.data(), uint32_t(line_.size()));
        }
        if (status != kStatusOk) return status;
        pixels += size_t(width) * samples_;
    }
    return kStatusOk;
}

StatusCode TScitexCTWriter::FinishWrite()
{
    line_.clear();
    line_.shrink_to_fit();
    return kStatusOk;
}

StatusCode TScitexCTWriter::Close()
{
    line_.clear();
    line_.shrink_to_fit();
    return kStatusOk;
}
