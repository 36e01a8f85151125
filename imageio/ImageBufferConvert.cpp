// Conversion of a whole buffer into another colour space and bit depth, pixel
// by pixel through the colour kernel's decoders, conversion hub and encoders.
#include "imageio/ImageBuffer.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "imageio/ImageBufferPixels.h"

#include <cstring>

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

StatusCode EncodePixel(ColorDataType code, int32_t bits, const double* values, uint8_t* pixel)
{
    if (bits <= 8) return ColorEncode8(code, values, pixel);
    uint16_t words[kColorValueChannels];
    const StatusCode status = ColorEncode16Scaled(code, values, words);
    std::memcpy(pixel, words, size_t(ColorGetChannelCount(code)) * 2);
    return status;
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

    const uint8_t* in = from.Address();
    uint8_t* out = to.Address();
    for (int32_t row = 0; row < source->height; ++row) {
        for (int32_t column = 0; column < source->width; ++column) {
            ColorValue value{};
            value.type = source->colorSpace;
            StatusCode status = DecodePixel(source->colorSpace, source->bitsPerSample, in, value.values);
            double converted[kColorValueChannels] = {};
            if (status == kStatusOk)
                status = ColorConvert(source->colorSpace, value, destination->colorSpace, converted);
            if (status == kStatusOk)
                status = EncodePixel(destination->colorSpace, destination->bitsPerSample, converted, out);
            if (status != kStatusOk) return status;
            in += sourcePixel;
            out += destinationPixel;
        }
        const StatusCode status = ImageProgressReport(
            progress, user, static_cast<int32_t>(int64_t(row) * kImageProgressDone / source->height));
        if (status != kStatusOk) return status;
    }
    return ImageProgressReport(progress, user, kImageProgressDone);
}
