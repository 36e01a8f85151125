// TPngReader and TPngWriter. libpng reports errors by a long jump back to the
// operation that armed it, so the functions that arm the jump keep no objects
// with destructors in their frames and hold their buffers in plain members.
#include "imageio/Png/PngCodec.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Streams/ByteOrder.h"
#include "imageio/ImageBuffer.h"

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

// Largest width and height libpng may accept; the pixel block is checked
// against the image buffer's own limit as well.
constexpr uint32_t kMaxDimension = 1000000;
constexpr uint32_t kMaxEmbeddedProfile = 32768;
constexpr size_t kMaxProfileName = 63;
// libpng refuses an empty iCCP keyword, so a profile without a readable
// description is embedded under this name.
constexpr char kFallbackProfileName[] = "ICC Profile";

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The profile's description as printable ASCII (the 'desc' tag as a
// textDescription or the first record of a multi-localised text), at most
// kMaxProfileName characters; empty when the profile holds none.
void ProfileDescription(const uint8_t* profile, uint32_t length, char* name)
{
    // The early returns below leave this empty name, and WriteHeader then falls back to the fixed
    // one.
    name[0] = '\0';
    if (length < 132) return;
    const uint32_t count = Be32(profile + 128);
    // Each tag entry takes 12 bytes. Dividing the room instead of multiplying the count keeps a
    // huge count from wrapping: 156 bytes allow at most 2 entries.
    if (count > (length - 132) / 12) return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = profile + 132 + 12 * size_t(i);
        if (Be32(entry) != 0x64657363u) continue;  // 'desc'
        const uint32_t offset = Be32(entry + 4);
        const uint32_t size = Be32(entry + 8);
        // Compared by subtraction, as offset + size could wrap in 32 bits. The first 12 bytes must
        // exist because the type and the text length are read from them.
        if (offset > length || size > length - offset || size < 12) return;
        const uint8_t* tag = profile + offset;
        const uint8_t* text = nullptr;
        uint32_t textLength = 0;
        uint32_t step = 1;
        if (Be32(tag) == 0x64657363u) {  // textDescriptionType
            textLength = Be32(tag + 8);
            text = tag + 12;
            if (textLength > size - 12) textLength = size - 12;
        } else if (Be32(tag) == 0x6D6C7563u && size >= 28) {  // multiLocalizedUnicodeType
            // The first record gives the text's length in bytes at 20 and its offset, counted from
            // the start of the tag, at 24. Both lie inside the 28 bytes tested above. A tag of
            // another type leaves textLength at 0 and the name empty.
            textLength = Be32(tag + 20);
            const uint32_t at = Be32(tag + 24);
            if (at > size || textLength > size - at) return;
            text = tag + at + 1;  // the low byte of each big-endian UTF-16 unit
            step = 2;
        }
        size_t n = 0;
        // The test covers the whole unit, so half a UTF-16 unit at the end is dropped: with 5
        // bytes and step 2, k takes 0 and 2 only. Stopping at 63 characters leaves room for the
        // closing 0.
        for (uint32_t k = 0; k + step - 1 < textLength && n < kMaxProfileName; k += step) {
            const uint8_t c = text[k];
            if (c == 0) break;
            name[n++] = (c >= 0x20 && c < 0x7F) ? char(c) : '?';
        }
        // Keywords may not start or end with a space.
        while (n > 0 && name[n - 1] == ' ') --n;
        name[n] = '\0';
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------- reader

TPngReader::~TPngReader()
{
    Close();
}

// libpng requires that this never returns. The jump lands in the setjmp branch armed last, which
// is why the operations that read from the file each arm their own.
void TPngReader::OnError(png_structp png, png_const_charp text)
{
    auto* self = static_cast<TPngReader*>(png_get_error_ptr(png));
    ImageMessageEmit(self->messageCallback_, self->messageUser_, "PNG-Library ERROR: %s\r", text);
    png_longjmp(png, 1);
}

void TPngReader::OnWarning(png_structp png, png_const_charp text)
{
    auto* self = static_cast<TPngReader*>(png_get_error_ptr(png));
    ImageMessageEmit(self->messageCallback_, self->messageUser_, "PNG-Library WARNING: %s\r", text);
}

void TPngReader::OnRead(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<TFile*>(png_get_io_ptr(png));
    uint32_t got = 0;
    // libpng needs exactly the bytes it asked for, so a short read is an error like a failed one.
    // The length test guards the 32-bit count the stream takes.
    if (length > 0xFFFFFFFFu || stream == nullptr || stream->Read(uint32_t(length), &got, data) != kStatusOk ||
        got != length)
        png_error(png, "Read Error");
}

StatusCode TPngReader::Open(TFile* stream, ImageSourceInfo* outSource)
{
    TImageReader::Open(stream, outSource);
    Close();
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_ != nullptr) {
        pngInfo_ = png_create_info_struct(png_);
        endInfo_ = png_create_info_struct(png_);
    }
    if (png_ == nullptr || pngInfo_ == nullptr || endInfo_ == nullptr) {
        Close();
        return kStatusOutOfMemory;
    }
    png_set_read_fn(png_, stream, OnRead);
    png_set_user_limits(png_, kMaxDimension, kMaxDimension);
    return kStatusOk;
}

StatusCode TPngReader::ReadHeader(ImageFileInfo* info)
{
    StatusCode status = TImageReader::ReadHeader(info);
    if (status != kStatusOk) return status;
    if (png_ == nullptr || stream_ == nullptr) return kStatusIllegalArgument;
    if (setjmp(png_jmpbuf(png_))) return kStatusFileFormat;

    if (stream_->Seek(0, kSeekFromStart) != kStatusOk) png_error(png_, "Seek Error");
    // Tells libpng that no signature bytes were consumed, matching the seek to 0, so it reads and
    // checks the signature itself.
    png_set_sig_bytes(png_, 0);
    png_read_info(png_, pngInfo_);

    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png_, pngInfo_, &profileName, &compression, &profile, &profileLength) != 0 &&
        profileLength > 0) {
        // libpng owns the profile it returns, so a copy is kept. info->profileData borrows that
        // copy, which lives until FinishRead, Close or the next header with a profile frees it.
        std::free(profile_);
        profile_ = static_cast<uint8_t*>(std::malloc(profileLength));
        if (profile_ == nullptr) return kStatusOutOfMemory;
        std::memcpy(profile_, profile, profileLength);
        info->profileLength = profileLength;
        info->profileData = profile_;
    }

    const png_uint_32 width = png_get_image_width(png_, pngInfo_);
    const png_uint_32 height = png_get_image_height(png_, pngInfo_);
    const int depth = png_get_bit_depth(png_, pngInfo_);
    const int colorType = png_get_color_type(png_, pngInfo_);
    // The transformations bring each accepted file to 8-bit grey or RGB, with or without alpha:
    // palette entries become RGB, a palette's transparency becomes a fourth channel, and grey
    // below 8 bits is scaled, so a 1-bit sample reads 0 or 255.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png_);
        if (png_get_valid(png_, pngInfo_, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png_);
    } else if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png_);
    }
    if (depth == 16) png_set_strip_16(png_);
    passes_ = 1;
    if (png_get_interlace_type(png_, pngInfo_) != PNG_INTERLACE_NONE) passes_ = png_set_interlace_handling(png_);
    // Must follow the transformation requests: from here on the channel count and colour type
    // describe the rows as delivered, no longer as stored.
    png_read_update_info(png_, pngInfo_);

    channels_ = png_get_channels(png_, pngInfo_);
    switch (png_get_color_type(png_, pngInfo_)) {
    case PNG_COLOR_TYPE_GRAY: info->colorSpace = kColorGray; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: info->colorSpace = kColorGray; break;
    case PNG_COLOR_TYPE_RGB: info->colorSpace = kColorRGB; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: info->colorSpace = kColorRGB; break;
    default: return kStatusFileFormat;
    }
    info->width = width;
    info->height = height;
    info->samplesPerPixel = channels_;
    info->bitsPerSample = 8;
    info->resolutionUnit = kImageUnitPerMillimetre;
    png_uint_32 xPerMetre = 0;
    png_uint_32 yPerMetre = 0;
    int unit = 0;
    if (png_get_pHYs(png_, pngInfo_, &xPerMetre, &yPerMetre, &unit) == 0 || unit != PNG_RESOLUTION_METER) {
        xPerMetre = 0;
        yPerMetre = 0;
    }
    info->xResolution = xPerMetre * 0.001;
    info->yResolution = yPerMetre * 0.001;
    info->orientationFlags = 0;

    // An interlaced read holds the whole image; sizes in 64 bits so that a
    // large header cannot wrap the allocation. The rows are allocated when a
    // read first needs them: a whole interlaced image is decoded straight
    // into the caller's pixels.
    rowBytes_ = uint64_t(width) * channels_;
    // A pass fills in just some of the pixels, so an interlaced picture must stay complete between
    // passes; a plain one needs a single row at a time.
    rowsSize_ = rowBytes_ * (passes_ > 1 ? height : 1);
    if (rowsSize_ == 0 || rowsSize_ > kImageBufferMaxBytes) return kStatusOutOfMemory;
    std::free(rows_);
    rows_ = nullptr;
    rowsLeft_ = 0;
    rowsDelivered_ = 0;
    return kStatusOk;
}

uint32_t TPngReader::RowsPerRead() const
{
    return passes_ > 1 && rowBytes_ != 0 ? uint32_t(rowsSize_ / rowBytes_) : 1;
}

// Each pass visits all rows again and libpng merges that pass's pixels into what the row already
// holds, so pixels must be the same block throughout and hold rowsSize_ bytes.
StatusCode TPngReader::ReadPasses(uint8_t* pixels)
{
    if (setjmp(png_jmpbuf(png_))) return kStatusFileFormat;
    const uint32_t height = uint32_t(rowsSize_ / rowBytes_);
    for (int pass = 0; pass < passes_; ++pass)
        for (uint32_t y = 0; y < height; ++y) png_read_row(png_, pixels + rowBytes_ * y, nullptr);
    return kStatusOk;
}

// Called when the buffer is used up: decodes the next row, or the whole interlaced picture.
// rowsLeft_ is raised only at the end, so after a decoding error nothing from the buffer counts as
// readable.
StatusCode TPngReader::FillRows()
{
    if (rows_ == nullptr) {
        rows_ = static_cast<uint8_t*>(std::malloc(size_t(rowsSize_)));
        if (rows_ == nullptr) return kStatusOutOfMemory;
    }
    if (setjmp(png_jmpbuf(png_))) return kStatusFileFormat;
    if (passes_ == 1) {
        png_read_row(png_, rows_, nullptr);
    } else {
        const uint32_t height = uint32_t(rowsSize_ / rowBytes_);
        for (int pass = 0; pass < passes_; ++pass)
            for (uint32_t y = 0; y < height; ++y) png_read_row(png_, rows_ + rowBytes_ * y, nullptr);
    }
    rowsLeft_ = rowsSize_;
    return kStatusOk;
}

StatusCode TPngReader::ReadRows(uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr || info_ == nullptr) return kStatusIllegalArgument;
    if (png_ == nullptr || rowsSize_ == 0) return kStatusFileFormat;
    uint64_t wanted = rowBytes_ * rowCount;
    const bool gray = info_->colorSpace == kColorGray;
    // The whole interlaced image at once needs no image-sized copy.
    if (passes_ > 1 && rowsDelivered_ == 0 && wanted == rowsSize_) {
        const StatusCode status = ReadPasses(pixels);
        if (status != kStatusOk) return status;
        // Memory holds ink and PNG holds light, so grey is inverted. Stepping by channels_ touches
        // the grey sample and leaves an alpha sample as it is.
        if (gray)
            for (uint64_t i = 0; i < wanted; i += channels_) pixels[i] = uint8_t(~pixels[i]);
        rowsDelivered_ = wanted;
        return kStatusOk;
    }
    rowsDelivered_ += wanted;
    while (wanted > 0) {
        if (rowsLeft_ == 0) {
            const StatusCode status = FillRows();
            if (status != kStatusOk) return status;
        }
        const uint64_t n = wanted < rowsLeft_ ? wanted : rowsLeft_;
        // The unread part sits at the end of the buffer. With 10 interlaced rows of 30 bytes,
        // after a read of 4 rows rowsLeft_ is 180 and the next read starts at 300 - 180 = 120.
        const uint8_t* from = rows_ + (rowsSize_ - rowsLeft_);
        std::memcpy(pixels, from, size_t(n));
        if (gray)
            for (uint64_t i = 0; i < n; i += channels_) pixels[i] = uint8_t(~pixels[i]);
        pixels += n;
        wanted -= n;
        rowsLeft_ -= n;
    }
    return kStatusOk;
}

// Comes after the last rows. The profile copy is freed here, so the pointer in the image info is
// cleared with it and a caller must have used or copied the profile before.
StatusCode TPngReader::FinishRead()
{
    std::free(profile_);
    profile_ = nullptr;
    if (info_ != nullptr) {
        info_->profileLength = 0;
        info_->profileData = nullptr;
    }
    if (png_ == nullptr) return kStatusOk;
    if (setjmp(png_jmpbuf(png_))) return kStatusFileFormat;
    png_read_end(png_, endInfo_);
    return kStatusOk;
}

// Serves Open, its failure path and the destructor, so it must stand being run twice; the freed
// pointers are nulled and the row counters zeroed. The stream is not closed.
StatusCode TPngReader::Close()
{
    if (png_ != nullptr) png_destroy_read_struct(&png_, &pngInfo_, &endInfo_);
    png_ = nullptr;
    pngInfo_ = nullptr;
    endInfo_ = nullptr;
    std::free(rows_);
    rows_ = nullptr;
    std::free(profile_);
    profile_ = nullptr;
    rowsSize_ = rowsLeft_ = rowsDelivered_ = 0;
    return kStatusOk;
}

// ---------------------------------------------------------------- writer

TPngWriter::~TPngWriter()
{
    Close();
}

void TPngWriter::Message(const char* format, const char* text)
{
    ImageMessageEmit(messageCallback_, messageUser_, format, text);
}

void TPngWriter::OnError(png_structp png, png_const_charp text)
{
    static_cast<TPngWriter*>(png_get_error_ptr(png))->Message("PNG-Library ERROR: %s\r", text);
    png_longjmp(png, 1);
}

void TPngWriter::OnWarning(png_structp png, png_const_charp text)
{
    static_cast<TPngWriter*>(png_get_error_ptr(png))->Message("PNG-Library WARNING: %s\r", text);
}

void TPngWriter::OnWrite(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<TFile*>(png_get_io_ptr(png));
    uint32_t put = 0;
    if (length > 0xFFFFFFFFu || stream == nullptr || stream->Write(uint32_t(length), &put, data) != kStatusOk ||
        put != length)
        png_error(png, "Write Error");
}

// Has to exist although it does nothing: given a null flush function, libpng installs its own,
// which treats the stream pointer as a stdio FILE.
void TPngWriter::OnFlush(png_structp) {}

StatusCode TPngWriter::Open(TFile* stream, const ImageSourceInfo* source, const PropertyList* options)
{
    TImageWriter::Open(stream, source, options);
    Close();
    interlaceOption_ = 0;
    filterOption_ = 8;
    if (const PropertyList* own = PListGetList(options, "PNG_WriterOptions"); own != nullptr) {
        interlaceOption_ = PListGetInt(own, "PNG_InterlaceOption", 0);
        filterOption_ = PListGetInt(own, "PNG_FilterOption", 8);
    }
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png_ != nullptr) pngInfo_ = png_create_info_struct(png_);
    if (png_ == nullptr || pngInfo_ == nullptr) {
        Close();
        return kStatusOutOfMemory;
    }
    png_set_write_fn(png_, stream, OnWrite, OnFlush);
    return kStatusOk;
}

StatusCode TPngWriter::WriteHeader(ImageFileInfo* info)
{
    if (info == nullptr || png_ == nullptr) return kStatusIllegalArgument;
    // Armed before the base class runs; libpng errors in the calls below return kStatusFileFormat,
    // for example RGB with fewer than 8 bits, which PNG does not define.
    if (setjmp(png_jmpbuf(png_))) return kStatusFileFormat;
    StatusCode status = TImageWriter::WriteHeader(info);
    if (status != kStatusOk) return status;

    const uint32_t bits = info->bitsPerSample;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return kStatusUnsupportedBits;
    int colorType = 0;
    uint32_t channels = 0;
    if (info->colorSpace == kColorRGB && info->samplesPerPixel >= 3) {
        // The first extra channel becomes alpha and further ones are dropped: RGB with 5 samples
        // is written with 4. WriteRows repeats this choice and must agree with it.
        colorType = info->samplesPerPixel == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
        channels = info->samplesPerPixel == 3 ? 3 : 4;
    } else if (info->colorSpace == kColorGray && info->samplesPerPixel >= 1) {
        colorType = info->samplesPerPixel == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_GRAY_ALPHA;
        channels = info->samplesPerPixel == 1 ? 1 : 2;
    } else {
        return kStatusImageColorSpace;
    }

    png_set_IHDR(png_, pngInfo_, info->width, info->height, int(bits), colorType,
                 interlaceOption_ == 1 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, filterOption_);

    if (info->profileLength > 0 && info->profileData != nullptr) {
        if (info->profileLength <= kMaxEmbeddedProfile) {
            char name[kMaxProfileName + 1];
            ProfileDescription(info->profileData, info->profileLength, name);
            png_set_iCCP(png_, pngInfo_, name[0] != '\0' ? name : kFallbackProfileName, PNG_COMPRESSION_TYPE_BASE,
                         info->profileData, info->profileLength);
        } else {
            ImageMessageEmit(messageCallback_, messageUser_, "ICC Profile is too large (>32k) to embed");
        }
    }
    if (info->resolutionUnit != kImageUnitUnknown) {
        // PNG stores pixels per metre. A unit other than per millimetre is taken as per inch, 1000
        // / 25.4, so 300 becomes 11811.
        const double scale = info->resolutionUnit == kImageUnitPerMillimetre ? 1000.0 : 39.37007874015747;
        const double x = info->xResolution * scale;
        const double y = info->yResolution * scale;
        // Rounded, not cut: 254 dpi is 9999.99... px/m in binary and 10000 in the file.
        png_set_pHYs(png_, pngInfo_, x > 0 && x < 2147483647.0 ? png_uint_32(std::lround(x)) : 0,
                     y > 0 && y < 2147483647.0 ? png_uint_32(std::lround(y)) : 0, PNG_RESOLUTION_METER);
    }
    png_write_info(png_, pngInfo_);
    // libpng takes these two transformations only once the header is out:
    // 16-bit samples arrive as host words, depths below 8 one per byte.
    if (bits > 8 && HostIsLittleEndian()) png_set_swap(png_);
    if (bits < 8) png_set_packing(png_);
    passes_ = interlaceOption_ == 1 ? png_set_interlace_handling(png_) : 1;

    // Counts the buffer's bytes, not the file's: depths below 8 still take one byte per sample.
    // 100 pixels of 16-bit RGB with alpha take 100 * 4 * 2 = 800.
    rowBytes_ = uint64_t(info->width) * channels * (bits == 16 ? 2 : 1);
    rowsSize_ = rowBytes_ * (passes_ > 1 ? info->height : 1);
    if (rowsSize_ == 0 || rowsSize_ > kImageBufferMaxBytes) return kStatusOutOfMemory;
    std::free(rows_);
    rows_ = static_cast<uint8_t*>(std::calloc(size_t(rowsSize_), 1));
    if (rows_ == nullptr) return kStatusOutOfMemory;
    rowsFill_ = 0;
    // Set last: WriteRows and FinishWrite test it, so after a failed first header no rows are
    // taken and no end chunk is written.
    headerDone_ = true;
    return kStatusOk;
}

StatusCode TPngWriter::EmitRows()
{
    if (setjmp(png_jmpbuf(png_))) return kStatusFileFormat;
    const uint32_t height = uint32_t(rowsSize_ / rowBytes_);
    // An interlaced image is offered in full for each pass and libpng picks the pixels it needs,
    // so the buffer must keep the complete picture until the last pass.
    for (int pass = 0; pass < passes_; ++pass)
        for (uint32_t y = 0; y < height; ++y) png_write_row(png_, rows_ + rowBytes_ * y);
    rowsFill_ = 0;
    return kStatusOk;
}

// Converts rows into the buffer, which is emitted when full: after each row of a plain image,
// after the last row of an interlaced one.
StatusCode TPngWriter::WriteRows(const uint8_t* pixels, uint32_t rowCount)
{
    if (pixels == nullptr || info_ == nullptr) return kStatusIllegalArgument;
    if (!headerDone_ || rows_ == nullptr) return kStatusFileFormat;
    const uint32_t bytes = info_->bitsPerSample == 16 ? 2 : 1;
    const uint32_t colours = info_->colorSpace == kColorRGB ? 3 : 1;
    const bool alpha = info_->samplesPerPixel > colours;
    const bool gray = info_->colorSpace == kColorGray;
    // Grey is inverted within its depth: memory holds ink, PNG holds light.
    const uint32_t grayMax = info_->bitsPerSample >= 8 ? 0xFFFFu : (1u << info_->bitsPerSample) - 1;
    const size_t sourcePixel = size_t(info_->samplesPerPixel) * bytes;
    // The strides differ when channels are dropped: 8-bit RGB with 5 samples is read in steps of 5
    // bytes and written in steps of 4.
    const size_t targetPixel = size_t(colours + (alpha ? 1 : 0)) * bytes;
    for (uint32_t r = 0; r < rowCount; ++r) {
        uint8_t* target = rows_ + rowsFill_;
        for (uint32_t x = 0; x < info_->width; ++x) {
            const uint8_t* from = pixels + sourcePixel * x;
            uint8_t* to = target + targetPixel * x;
            std::memcpy(to, from, targetPixel);
            if (!gray) continue;
            if (bytes == 2) {
                uint16_t v;
                std::memcpy(&v, to, 2);
                v = uint16_t(~v);
                std::memcpy(to, &v, 2);
            } else {
                // In 4 bits a 3 becomes 15 - 3 = 12; the mask drops bits above the depth.
                to[0] = uint8_t((grayMax & 0xFF) - (to[0] & grayMax));
            }
        }
        pixels += sourcePixel * info_->width;
        rowsFill_ += rowBytes_;
        if (rowsFill_ == rowsSize_) {
            const StatusCode status = EmitRows();
            if (status != kStatusOk) return status;
        }
    }
    return kStatusOk;
}

StatusCode TPngWriter::FinishWrite()
{
    StatusCode status = kStatusOk;
    if (png_ != nullptr && headerDone_) {
        // An error while closing the file only sets the status, so the row buffer is freed on both
        // paths.
        if (setjmp(png_jmpbuf(png_))) {
            status = kStatusFileFormat;
        } else {
            png_write_end(png_, pngInfo_);
        }
    }
    std::free(rows_);
    rows_ = nullptr;
    return status;
}

// Does not write the end of the file; FinishWrite has to come first for a complete PNG.
StatusCode TPngWriter::Close()
{
    if (png_ != nullptr) png_destroy_write_struct(&png_, &pngInfo_);
    png_ = nullptr;
    pngInfo_ = nullptr;
    std::free(rows_);
    rows_ = nullptr;
    headerDone_ = false;
    rowsSize_ = rowsFill_ = 0;
    return kStatusOk;
}
