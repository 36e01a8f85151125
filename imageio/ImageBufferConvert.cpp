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
#include "colorimetry/Spaces/ColorLabFunction.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/System/ParallelRows.h"
#include "imageio/ImageBufferPixels.h"

#include <cstring>
#include <memory>
#include <new>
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
    RGB8Memo(int channels, int64_t pixels)
    {
        if (channels < 1 || channels > kMaxChannels || pixels < (int64_t(1) << (kMinBits + 2))) return;
        int bits = kMinBits;
        while (bits < kMaxBits && (int64_t(1) << (bits + 2)) < pixels) ++bits;
        shift_ = 32 - bits;
        entries_.resize(size_t(1) << bits);
    }
    bool Enabled() const { return !entries_.empty(); }
    // Counts a look-up; after a few thousand, a table that finds fewer than
    // one colour in eight (noise) is dropped, as it costs more than it saves.
    // The results are the same with it or without.
    void Count(bool found)
    {
        hits_ += found ? 1 : 0;
        if (++lookups_ == kTrial && hits_ * 8 < lookups_) entries_ = {};
    }
    static uint32_t Key(const uint8_t* in) { return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16; }
    // Copies a kept result into values and answers true, or answers false.
    bool Find(uint32_t key, double* values) const
    {
        const Entry& entry = entries_[Slot(key)];
        if (entry.key != (key | kValid)) return false;
        std::memcpy(values, entry.values, sizeof entry.values);
        return true;
    }
    void Keep(uint32_t key, const double* values)
    {
        Entry& entry = entries_[Slot(key)];
        entry.key = key | kValid;
        std::memcpy(entry.values, values, sizeof entry.values);
    }

private:
    static constexpr int kMinBits = 10;
    static constexpr int kMaxBits = 14;
    static constexpr uint32_t kValid = 1u << 24;
    static constexpr int64_t kTrial = 1 << 14;
    struct Entry {
        uint32_t key = 0;
        double values[kMaxChannels];
    };
    size_t Slot(uint32_t key) const { return (key * 2654435761u) >> shift_; }
    int shift_ = 32;
    int64_t lookups_ = 0, hits_ = 0;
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
        const bool found = memo.Enabled() && memo.Find(key, values);
        if (memo.Enabled()) memo.Count(found);
        if (!found) {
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

// Room for one row of the Lab road's colours not kept.
struct LabScratch {
    explicit LabScratch(int32_t width) : f(size_t(width) * 3), pending(size_t(width)), keys(size_t(width)) {}
    std::vector<double> f;
    std::vector<int32_t> pending;
    std::vector<uint32_t> keys;
};

// Lab, the commonest destination, with XYZ to Lab's arithmetic in three
// passes over the row, so that the cube roots of many pixels are under way
// at once: the colours not kept are gathered as X, Y, Z over the white, all
// of those compressed, and L*, a*, b* made of them.
void ConvertRowRGB8Lab(const Route& route, RGB8Memo& memo, LabScratch& scratch, const uint8_t* in, int32_t width,
                       double* values)
{
    const double* white = WhitePointTable[kWhiteD50];
    double* f = scratch.f.data();
    int32_t misses = 0;
    for (int32_t x = 0; x < width; ++x, in += route.fromPixel) {
        const uint32_t key = RGB8Memo::Key(in);
        if (memo.Enabled()) {
            const bool found = memo.Find(key, values + size_t(x) * kColorValueChannels);
            memo.Count(found);
            if (found) continue;
        }
        const double linear[3] = {route.linear[0][in[0]], route.linear[1][in[1]], route.linear[2][in[2]]};
        double xyz[3];
        ColorLinearRGBToXYZ(linear, kColorDeviceRGBToXYZ, white, xyz);
        for (int i = 0; i < 3; ++i) f[size_t(misses) * 3 + size_t(i)] = xyz[i] / white[i];
        scratch.pending[size_t(misses)] = x;
        scratch.keys[size_t(misses++)] = key;
    }
    ColorLabFRun(f, size_t(misses) * 3);
    for (int32_t m = 0; m < misses; ++m) {
        double* lab = values + size_t(scratch.pending[size_t(m)]) * kColorValueChannels;
        ColorLabFromF(f + size_t(m) * 3, lab);
        if (memo.Enabled()) memo.Keep(scratch.keys[size_t(m)], lab);
    }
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

    // Each thread keeps its own colours and row of values; a row's result
    // depends on its pixels alone, so the picture is the same on any number
    // of threads.
    const int64_t pixels = int64_t(source->width) * source->height;
    const int32_t threads = ParallelThreadCount(pixels, kImagePixelsPerThread, source->height);
    struct Worker {
        Worker(int channels, int64_t pixels, int32_t width)
            : memo(channels, pixels), values(size_t(width) * kColorValueChannels), lab(width)
        {
        }
        RGB8Memo memo;
        std::vector<double> values;
        LabScratch lab;
    };
    std::vector<std::unique_ptr<Worker>> workers;
    try {
        for (int32_t t = 0; t < threads; ++t)
            workers.push_back(std::make_unique<Worker>(rgb8 ? ColorGetChannelCount(route->to) : 0,
                                                       pixels / threads, source->width));
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    const uint8_t* in = from.Address();
    uint8_t* out = to.Address();
    const size_t sourceRow = sourcePixel * size_t(source->width);
    const size_t destinationRow = destinationPixel * size_t(destination->width);
    auto row = [&](int32_t worker, int32_t y) {
        Worker& work = *workers[size_t(worker)];
        const uint8_t* from = in + sourceRow * size_t(y);
        int32_t done = source->width;
        StatusCode status = kStatusOk;
        if (rgb8 && route->to == kColorLab)
            ConvertRowRGB8Lab(*route, work.memo, work.lab, from, source->width, work.values.data());
        else if (rgb8)
            status = ConvertRowRGB8(*route, work.memo, from, source->width, work.values.data(), &done);
        else
            status = ConvertRowGeneric(*route, from, source->width, work.values.data(), &done);
        EncodeRow(*route, work.values.data(), done, out + destinationRow * size_t(y));
        return status;
    };
    auto rowDone = [&](int32_t last) {
        return ImageProgressReport(progress, user,
                                   static_cast<int32_t>(int64_t(last) * kImageProgressDone / source->height));
    };
    if (StatusCode status = ParallelRows(source->height, threads, row, rowDone); status != kStatusOk) return status;
    return ImageProgressReport(progress, user, kImageProgressDone);
}
