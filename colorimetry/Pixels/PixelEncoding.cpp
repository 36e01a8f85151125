// Pixel encoders and decoders. 'CMYK' and 'RGB ' keep their historical
// truncating scale factors; everything else goes through the shared
// quantisation kernels, so the rounding is the same as in lookup tables.
#include "colorimetry/Pixels/PixelEncoding.h"

#include <cstring>

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

namespace {

struct EncodingRange {
    double lo;
    double hi;
};

// The range a channel is quantised over. Lab's a and b use -128..127 so that
// 0 and the byte midpoint line up. Untyped data has the inverted range that
// marks the absence of limits; it is taken as 0..100 like an unknown code.
EncodingRange EncodingRangeOf(ColorDataType code, int channel)
{
    if (code == kColorLab) return {channel == 0 ? 0.0 : -128.0, channel == 0 ? 100.0 : 127.0};
    const EncodingRange range = {ColorGetChannelMin(code, int16_t(channel)),
                                 ColorGetChannelMax(code, int16_t(channel))};
    if (range.lo > range.hi) return {0.0, 100.0};
    return range;
}

struct Width8 {
    using Word = uint8_t;
    static constexpr double kMax = 255.0;
    // The double just above 2.55, so that 100 % gives exactly 255.
    static constexpr double kCmykScale = 2.5500000000000003;
    static constexpr double kRgbScale = 1.0;
    static Word Quantize(double x, EncodingRange r) { return NumQuantize8(x, r.lo, r.hi); }
    static double Dequantize(Word w, EncodingRange r) { return NumDequantize8(w, r.lo, r.hi); }
};

struct Width16 {
    using Word = uint16_t;
    static constexpr double kMax = 65535.0;
    static constexpr double kCmykScale = 655.35;
    static constexpr double kRgbScale = 257.0;
    static Word Quantize(double x, EncodingRange r) { return NumQuantize16(x, r.lo, r.hi); }
    static double Dequantize(Word w, EncodingRange r) { return NumDequantize16(w, r.lo, r.hi); }
};

// x limited to 0..max and truncated; NaN gives 0.
template <typename Width>
typename Width::Word Truncate(double x)
{
    if (!(x > 0.0)) return 0;
    if (x >= Width::kMax) return static_cast<typename Width::Word>(Width::kMax);
    return static_cast<typename Width::Word>(x);
}

template <typename Width>
void QuantizeChannels(ColorDataType code, const double* values, typename Width::Word* words)
{
    const int count = ColorGetChannelCount(code);
    for (int i = 0; i < count; ++i) words[i] = Width::Quantize(values[i], EncodingRangeOf(code, i));
}

template <typename Width>
void DequantizeChannels(ColorDataType code, const typename Width::Word* words, double* values)
{
    const int count = ColorGetChannelCount(code);
    for (int i = 0; i < count; ++i) values[i] = Width::Dequantize(words[i], EncodingRangeOf(code, i));
}

template <typename Width>
void TruncateChannels(int count, double scale, const double* values, typename Width::Word* words)
{
    for (int i = 0; i < count; ++i) words[i] = Truncate<Width>(values[i] * scale);
}

// The decoders of the truncating encoders multiply before they divide: the
// result is then exact enough that encoding it gives the same code again
// (w / 65535 first would lose one step for some words).
template <typename Width>
void ScaleChannels(int count, double full, const typename Width::Word* words, double* values)
{
    for (int i = 0; i < count; ++i) values[i] = words[i] * full / Width::kMax;
}

template <typename Width>
void Encode(ColorDataType code, const double* values, typename Width::Word* words)
{
    switch (code) {
    case kColorCMYK:
        TruncateChannels<Width>(4, Width::kCmykScale, values, words);
        break;
    case kColorRGB:
    case kColorRGBL:
        TruncateChannels<Width>(3, Width::kRgbScale, values, words);
        break;
    default:
        QuantizeChannels<Width>(code, values, words);
        break;
    }
}

template <typename Width>
void Decode(ColorDataType code, const typename Width::Word* words, double* values)
{
    switch (code) {
    case kColorCMYK:
        ScaleChannels<Width>(4, 100.0, words, values);
        break;
    case kColorRGB:
    case kColorRGBL:
        ScaleChannels<Width>(3, 255.0, words, values);
        break;
    default:
        DequantizeChannels<Width>(code, words, values);
        break;
    }
}

template <typename Width>
void QuantizeRun(ColorDataType code, const double* values, size_t valueStride, int32_t count, uint8_t* bytes,
                 size_t byteStride)
{
    const int channels = ColorGetChannelCount(code);
    EncodingRange ranges[kColorValueChannels];
    for (int i = 0; i < channels; ++i) ranges[i] = EncodingRangeOf(code, i);
    // Word by word: a copy of a length known only at run time would call
    // the library for every pixel.
    using Word = typename Width::Word;
    for (int32_t pixel = 0; pixel < count; ++pixel) {
        for (int i = 0; i < channels; ++i) {
            const Word word = Width::Quantize(values[i], ranges[i]);
            std::memcpy(bytes + size_t(i) * sizeof word, &word, sizeof word);
        }
        values += valueStride;
        bytes += byteStride;
    }
}

}  // namespace

StatusCode ColorEncode8(ColorDataType code, const double* values, uint8_t* bytes)
{
    Encode<Width8>(code, values, bytes);
    return kStatusOk;
}

StatusCode ColorDecode8(ColorDataType code, const uint8_t* bytes, double* values)
{
    Decode<Width8>(code, bytes, values);
    return kStatusOk;
}

StatusCode ColorEncode16(ColorDataType code, const double* values, uint16_t* words)
{
    Encode<Width16>(code, values, words);
    return kStatusOk;
}

StatusCode ColorDecode16(ColorDataType code, const uint16_t* words, double* values)
{
    Decode<Width16>(code, words, values);
    return kStatusOk;
}

StatusCode ColorEncode16Scaled(ColorDataType code, const double* values, uint16_t* words)
{
    QuantizeChannels<Width16>(code, values, words);
    return kStatusOk;
}

StatusCode ColorDecode16Scaled(ColorDataType code, const uint16_t* words, double* values)
{
    DequantizeChannels<Width16>(code, words, values);
    return kStatusOk;
}

StatusCode ColorEncode8Run(ColorDataType code, const double* values, size_t valueStride, int32_t count,
                           uint8_t* bytes, size_t byteStride)
{
    if (code == kColorCMYK || code == kColorRGB || code == kColorRGBL) {
        for (int32_t pixel = 0; pixel < count; ++pixel)
            Encode<Width8>(code, values + size_t(pixel) * valueStride, bytes + size_t(pixel) * byteStride);
        return kStatusOk;
    }
    // A channel at a time along the row.
    const int channels = ColorGetChannelCount(code);
    for (int i = 0; i < channels; ++i) {
        const EncodingRange range = EncodingRangeOf(code, i);
        NumQuantize8Run(values + i, valueStride, count, range.lo, range.hi, bytes + i, byteStride);
    }
    return kStatusOk;
}

StatusCode ColorEncode16ScaledRun(ColorDataType code, const double* values, size_t valueStride, int32_t count,
                                  uint8_t* bytes, size_t byteStride)
{
    QuantizeRun<Width16>(code, values, valueStride, count, bytes, byteStride);
    return kStatusOk;
}
