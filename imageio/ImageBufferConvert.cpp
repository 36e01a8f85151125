// Conversion of a whole buffer into another colour space and bit depth, row
// by row through the colour kernel's decoders, conversion hub and encoders.
// 8-bit RGB into a colorimetric code takes a shorter road with the same
// arithmetic: each channel's linearisation depends on one byte alone, so it
// is looked up in a table made by the same formula, and the rest goes
// through the hub's own matrix and CIE steps.
#include "imageio/ImageBuffer.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorDeviceFormulas.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "imageio/ImageBufferPixels.h"

#include <cstring>
#include <vector>

namespace {

bool BitsSupported(int32_t bits)
{
    return bits >= 1 && bits <= 16;
}

StatusCode DecodePixel(ColorDataType code, int32_t bits, const uint8_t* pixel, double* values)
{
    if (bits <= 8) return ColorDecode8(code, pixel, values);
    uint16_t words[kColorValueChannels];
    std::memcpy(words, pixel, size_t(ColorGetChannelCount(code)) * 2);
    return ColorDecode16Scaled(code, words, values);
}

// What one row conversion needs, set up once per buffer.
struct Route {
    ColorDataType from;
    ColorDataType to;
    int32_t fromBits;
    int32_t toBits;
    size_t fromPixel;
    size_t toPixel;
    // The linear value of each byte of each channel, for 8-bit RGB.
    double linear[3][256];
};

// Pictures repeat colours (flat areas, gradients, noise over a few levels),
// and an 8-bit RGB pixel's result depends on its three bytes alone. Results
// already computed in this conversion are kept in a small direct-mapped table
// keyed by the bytes, so a repeated colour costs a lookup instead of three
// cube roots; the numbers are the ones the conversion itself produced.
class RGB8Memo {
public:
    static constexpr int kMaxChannels = 3;
    // Off for other roads (channels 0), results wider than kMaxChannels and
    // pictures too small to repay the table; the table grows with the
    // picture up to 2^14 entries (512 KB), a quarter of its pixels.
    RGB8Memo(int channels, int64_t pixels) : channels_(channels)
    {
        if (channels < 1 || channels > kMaxChannels || pixels < (int64_t(1) << (kMinBits + 2))) return;
        int bits = kMinBits;
        while (bits < kMaxBits && (int64_t(1) << (bits + 2)) < pixels) ++bits;
        shift_ = 32 - bits;
        entries_.resize(size_t(1) << bits);
    }
    bool Enabled() const { return !entries_.empty(); }
    static uint32_t Key(const uint8_t* in) { return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16; }
    // Copies a kept result into values and answers true, or answers false.
    bool Find(uint32_t key, double* values) const
    {
        const Entry& entry = entries_[Slot(key)];
        if (entry.key != (key | kValid)) return false;
        std::memcpy(values, entry.values, sizeof(double) * size_t(channels_));
        return true;
    }
    void Keep(uint32_t key, const double* values)
    {
        Entry& entry = entries_[Slot(key)];
        entry.key = key | kValid;
        std::memcpy(entry.values, values, sizeof(double) * size_t(channels_));
    }

private:
    static constexpr int kMinBits = 10;
    static constexpr int kMaxBits = 14;
    static constexpr uint32_t kValid = 1u << 24;
    struct Entry {
        uint32_t key = 0;
        double values[kMaxChannels];
    };
    size_t Slot(uint32_t key) const { return (key * 2654435761u) >> shift_; }
    int channels_;
    int shift_ = 32;
    std::vector<Entry> entries_;
};

// Each row converter fills values (kColorValueChannels per pixel) and
// reports in *done how many pixels it converted before any failure.
StatusCode ConvertRowGeneric(const Route& route, const uint8_t* in, int32_t width, double* values, int32_t* done)
{
    ColorValue value{};
    value.type = route.from;
    for (*done = 0; *done < width; ++*done) {
        StatusCode status = DecodePixel(route.from, route.fromBits, in, value.values);
        if (status == kStatusOk) status = ColorConvert(route.from, value, route.to, values);
        if (status != kStatusOk) return status;
        in += route.fromPixel;
        values += kColorValueChannels;
    }
    return kStatusOk;
}

// The road ColorConvert takes from device RGB to a colorimetric code, with
// the linearisation looked up.
bool TakesRGB8Road(const Route& route)
{
    return route.from == kColorRGB && route.fromBits <= 8 && ColorIsColorimetric(route.to);
}

void FillLinearTables(Route& route)
{
    for (int byte = 0; byte < 256; ++byte) {
        const uint8_t grey[3] = {uint8_t(byte), uint8_t(byte), uint8_t(byte)};
        double decoded[kColorValueChannels] = {};
        ColorDecode8(kColorRGB, grey, decoded);
        for (int channel = 0; channel < 3; ++channel)
            route.linear[channel][byte] = ColorRGBChannelToLinear(decoded[channel], kColorDeviceRGBGamma, channel);
    }
}

StatusCode ConvertRowRGB8(const Route& route, RGB8Memo& memo, const uint8_t* in, int32_t width, double* values,
                          int32_t* done)
{
    const double* white = WhitePointTable[kWhiteD50];
    for (*done = 0; *done < width; ++*done) {
        const uint32_t key = RGB8Memo::Key(in);
        if (!memo.Enabled() || !memo.Find(key, values)) {
            const double linear[3] = {route.linear[0][in[0]], route.linear[1][in[1]], route.linear[2][in[2]]};
            ColorLinearRGBToXYZ(linear, kColorDeviceRGBToXYZ, white, values);
            const StatusCode status = ColorConvertCIE(kColorXYZ, values, route.to, values);
            if (status != kStatusOk) return status;
            if (memo.Enabled()) memo.Keep(key, values);
        }
        in += route.fromPixel;
        values += kColorValueChannels;
    }
    return kStatusOk;
}

// Writes the first count converted pixels of a row.
void EncodeRow(const Route& route, const double* values, int32_t count, uint8_t* out)
{
    if (route.toBits <= 8)
        ColorEncode8Run(route.to, values, kColorValueChannels, count, out, route.toPixel);
    else
        ColorEncode16ScaledRun(route.to, values, kColorValueChannels, count, out, route.toPixel);
}

}  // namespace

StatusCode ImageBufferConvert(ImageBuffer* source, ImageBuffer* destination, ImageProgressProc progress,
                              intptr_t user)
{
    if (source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    if (source->height != destination->height || source->width != destination->width) return kStatusPixmapSize;
    if (source->pixels == nullptr || destination->pixels == nullptr) return kStatusIllegalArgument;
    if (MemGetSize(source->pixels) < ImageBufferByteSize(source) ||
        MemGetSize(destination->pixels) < ImageBufferByteSize(destination))
        return kStatusIllegalArgument;

    ImagePixelsScope from(source);
    ImagePixelsScope to(destination);
    const size_t sourcePixel = size_t(ImageBufferPixelSize(source));
    const size_t destinationPixel = size_t(ImageBufferPixelSize(destination));
    if (source->colorSpace == destination->colorSpace && sourcePixel == destinationPixel) {
        std::memmove(to.Address(), from.Address(), static_cast<size_t>(ImageBufferByteSize(source)));
        return ImageProgressReport(progress, user, kImageProgressDone);
    }
    // A depth the encoders cannot serve is reported as such, not as a
    // system error.
    if (!BitsSupported(source->bitsPerSample) || !BitsSupported(destination->bitsPerSample))
        return kStatusUnsupportedBits;
    if (ColorGetChannelCount(source->colorSpace) > kColorValueChannels ||
        ColorGetChannelCount(destination->colorSpace) > kColorValueChannels)
        return kStatusIllegalColorType;

    Route routeStorage;
    Route* route = &routeStorage;
    route->from = source->colorSpace;
    route->to = destination->colorSpace;
    route->fromBits = source->bitsPerSample;
    route->toBits = destination->bitsPerSample;
    route->fromPixel = sourcePixel;
    route->toPixel = destinationPixel;
    const bool rgb8 = TakesRGB8Road(*route);
    if (rgb8) FillLinearTables(*route);
    RGB8Memo memo(rgb8 ? ColorGetChannelCount(route->to) : 0, int64_t(source->width) * source->height);

    std::vector<double> values(size_t(source->width) * kColorValueChannels);
    const uint8_t* in = from.Address();
    uint8_t* out = to.Address();
    const size_t sourceRow = sourcePixel * size_t(source->width);
    const size_t destinationRow = destinationPixel * size_t(destination->width);
    for (int32_t row = 0; row < source->height; ++row) {
        int32_t done = 0;
        StatusCode status = rgb8 ? ConvertRowRGB8(*route, memo, in, source->width, values.data(), &done)
                                 : ConvertRowGeneric(*route, in, source->width, values.data(), &done);
        EncodeRow(*route, values.data(), done, out);
        if (status != kStatusOk) return status;
        in += sourceRow;
        out += destinationRow;
        status = ImageProgressReport(progress, user,
                                     static_cast<int32_t>(int64_t(row) * kImageProgressDone / source->height));
        if (status != kStatusOk) return status;
    }
    return ImageProgressReport(progress, user, kImageProgressDone);
}
