// Applying an LT colour transform to an image. One pixel at a time goes
// through a work buffer sized for the larger of the two pixels and the
// transform's output, so neither image's channel count can overrun it.
#include "imageio/LTImage.h"

#include "colorimetry/Spaces/ColorTags.h"

#include <algorithm>
#include <vector>

LTStatus LTApplyToImage(LTColorTrafo* trafo, ImageBuffer* source, ImageBuffer* destination)
{
    if (!trafo || !source || !destination || !source->pixels || !destination->pixels)
        return kStatusIllegalArgument;
    if (source->height != destination->height || source->width != destination->width ||
        source->bitsPerSample != 8 || destination->bitsPerSample != 8)
        return kStatusIllegalArgument;
    const ColorDataType code = ImageBufferGetColorSpace(source);
    const int32_t outputChannels = ColorGetChannelCount(trafo->GetDstSpaceFor(code));
    const size_t size = size_t(std::max({ImageBufferPixelSize(source), ImageBufferPixelSize(destination),
                                         outputChannels, int32_t(1)}));
    std::vector<uint8_t> pixel(size);
    for (int32_t row = 0; row < destination->height; ++row) {
        for (int32_t column = 0; column < source->width; ++column) {
            StatusCode status = ImageBufferGetPixel(source, row, column, pixel.data());
            if (status != 0) return status;
            LTStatus applied = trafo->ApplyBytes(code, 1, pixel.data(), pixel.data());
            if (applied != 0) return applied;
            status = ImageBufferSetPixel(destination, row, column, pixel.data());
            if (status != 0) return status;
        }
    }
    return 0;
}
