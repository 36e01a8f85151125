// ImageBufferFromDocument: one pixel per patch at its chart-grid position,
// the colours converted into the image's colour space and encoded as 8-bit
// samples.
#include "imageio/DocumentImage.h"

#include "colordata/Colorants/ColorantMix.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "imageio/ImageBufferPixels.h"

#include <algorithm>
#include <memory>

namespace {

// Turns a colour data set into a small 8-bit picture, one pixel per patch. Both entry points end
// in Draw, which allocates the image, fills it with the background when grid places and patches
// differ in number, then converts and writes the patches one by one. Given ink Labs, PredictedSet
// first makes an XYZ copy of the set with the same count and row length, and Draw works from that
// copy. A failing status is passed up, and the caller gets an image only when no step has failed.
struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetHolder = std::unique_ptr<ColorDataSet, SetDeleter>;

// Every patch of a multicolour set predicted as XYZ from its colorants.
StatusCode PredictedSet(const ColorDataSet* set, const ColorDataSet* inkLabs, SetHolder* out)
{
    const int32_t count = DataSetGetCount(set);
    // The copy keeps the row length because Draw derives the chart grid from the count and the row
    // length alone.
    SetHolder xyz(DataSetCreate(kColorXYZ, count, DataSetGetRowLength(set)));
    if (!xyz) return kStatusOutOfMemory;
    const ColorDataType space = DataSetGetColorSpace(set);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue coverage{};
        ColorValue predicted{};
        StatusCode status = DataSetGetColor(set, i, coverage.values);
        if (status == kStatusOk) status = PredictColorantMix(space, coverage, kColorXYZ, &predicted, inkLabs);
        if (status == kStatusOk) status = DataSetSetColor(xyz.get(), i, predicted.values);
        // The holder frees the half-filled set on this return, and *out stays as it was.
        if (status != kStatusOk) return status;
    }
    *out = std::move(xyz);
    return kStatusOk;
}

// A patch's colour in the image's space as 8-bit samples.
StatusCode PatchSamples(const ColorDataSet* set, int32_t index, ColorDataType colorSpace, uint8_t* samples)
{
    const ColorDataType space = DataSetGetColorSpace(set);
    ColorValue value{};
    StatusCode status = kStatusOk;
    // Spectra are read as raw values and reduced to XYZ first. The type is then set by hand,
    // because the conversion below starts from value.type.
    if (space == kColorSpkt) {
        Spectrum spectrum{};
        status = DataSetGetValues(set, index, spectrum.data());
        if (status == kStatusOk) status = SpectrumToColorValue(&spectrum, kColorXYZ, &value);
        value.type = kColorXYZ;
    } else {
        status = DataSetGetColorValue(set, index, &value);
    }
    double converted[kColorValueChannels] = {};
    // Each step runs only while the status is good, so the samples count only when kStatusOk is
    // returned.
    if (status == kStatusOk) status = ColorConvert(value.type, value, colorSpace, converted);
    if (status == kStatusOk) status = ColorEncode8(colorSpace, converted, samples);
    return status;
}

// Converts the background colour once and repeats its samples over the whole image. A failed
// conversion returns before any pixel is written.
StatusCode FillBackground(ImageBuffer* image, ColorDataType colorSpace)
{
    ColorValue rgb{};
    for (int k = 0; k < 3; ++k) rgb.values[k] = kDocumentBackgroundRGB[k];
    rgb.type = kColorRGB;
    double converted[kColorValueChannels] = {};
    uint8_t samples[kColorValueChannels] = {};
    StatusCode status = ColorConvert(kColorRGB, rgb, colorSpace, converted);
    if (status == kStatusOk) status = ColorEncode8(colorSpace, converted, samples);
    if (status != kStatusOk) return status;
    const size_t pixelSize = size_t(ImageBufferPixelSize(image));
    ImagePixelsScope pixels(image);
    const size_t count = size_t(image->width) * size_t(image->height);
    for (size_t i = 0; i < count; ++i) std::copy(samples, samples + pixelSize, pixels.Address() + i * pixelSize);
    return kStatusOk;
}

StatusCode Draw(const ColorDataSet* set, ColorDataType colorSpace, ImageBuffer** outBuffer, int32_t strip,
                int32_t orientation)
{
    const int32_t count = DataSetGetCount(set);
    const int32_t rowLength = std::max<int32_t>(DataSetGetRowLength(set), 1);
    const LayoutSize size = DataSetGetLayoutSize(count, rowLength);
    int32_t along = size.height;
    int32_t across = size.width;
    // For a strip, an extent of 40 is cut to 17, which makes strips 0 to 2, the last with 6
    // places; an extent of 10 stays 10.
    if (strip >= 0) along = std::min(along, kDocumentStripLength);
    const int32_t extent = along;  // the capped extent a strip is counted in
    if (orientation != 0) std::swap(along, across);
    ImageBuffer* image = nullptr;
    StatusCode status = ImageBufferAllocate(&image, along, across, 0, colorSpace, 8);
    if (status != kStatusOk) return status;
    // Owns the image until the release at the end, so a failure on the way frees it and leaves
    // *outBuffer null.
    std::unique_ptr<ImageBuffer, ImageBufferDeleter> holder(image);
    // A short last row or a short last strip leaves places that no patch writes, and these keep
    // the background.
    if (int64_t(along) * across != count) status = FillBackground(image, colorSpace);
    const size_t pixelSize = size_t(ImageBufferPixelSize(image));
    // Declared after the holder, so that it is destroyed before the holder can free the image.
    ImagePixelsScope pixels(image);
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        const LayoutPosition position = DataSetPositionFromIndex(count, rowLength, i);
        int32_t a = position.x;
        int32_t b = position.y;
        if (a < 0 || b < 0) continue;
        if (strip >= 0) {
            // With a row length of 40 and an extent of 17, patch 20 gives 20 / 17 = 1 and belongs
            // to strip 1, where a b of 20 becomes 3. The extent is tested first so that the
            // division never meets a zero.
            if (extent <= 0 || (i % rowLength) / extent != strip) continue;
            b -= strip * extent;
        }
        // Pixel row b, column a; turned, row a and column e2 - 1 - b, e2
        // being the width after the swap.
        const int32_t row = orientation != 0 ? a : b;
        // With 17 places along the row, b = 3 lands in column 17 - 1 - 3 = 13 when turned, so b =
        // 0 lies at the right edge.
        const int32_t column = orientation != 0 ? across - 1 - b : a;
        // The last guard before the write: a position outside the allocated image is skipped.
        if (row < 0 || column < 0 || row >= image->height || column >= image->width) continue;
        uint8_t samples[kColorValueChannels] = {};
        status = PatchSamples(set, i, colorSpace, samples);
        if (status == kStatusOk)
            std::copy(samples, samples + pixelSize,
                      pixels.Address() + (size_t(row) * size_t(image->width) + size_t(column)) * pixelSize);
    }
    if (status == kStatusOk) *outBuffer = holder.release();
    return status;
}

}  // namespace

StatusCode ImageBufferFromDocumentWithInks(const ColorDataSet* set, const ColorDataSet* inkLabs,
                                           ColorDataType colorSpace, ImageBuffer** outBuffer, int32_t strip,
                                           int32_t orientation)
{
    if (outBuffer == nullptr) return kStatusIllegalArgument;
    *outBuffer = nullptr;
    if (set == nullptr) return kStatusIllegalArgument;
    // Taken from the original set before any prediction, so 0 never picks up the XYZ of the
    // predicted copy.
    if (colorSpace == 0) colorSpace = DataSetGetColorSpace(set);
    if (inkLabs == nullptr) return Draw(set, colorSpace, outBuffer, strip, orientation);
    SetHolder predicted;
    const StatusCode status = PredictedSet(set, inkLabs, &predicted);
    if (status != kStatusOk) return status;
    return Draw(predicted.get(), colorSpace, outBuffer, strip, orientation);
}

StatusCode ImageBufferFromDocument(const ColorDataSet* set, ColorDataType colorSpace, ImageBuffer** outBuffer,
                                   int32_t strip, int32_t orientation)
{
    // A multicolour set shows the colours its inks' solids and paper predict.
    const SetHolder inkLabs(set != nullptr ? DataSetGetInkLabs(set) : nullptr);
    // Without ink Labs the holder passes null, which selects direct drawing. A null set is refused
    // by the function called here.
    return ImageBufferFromDocumentWithInks(set, inkLabs.get(), colorSpace, outBuffer, strip, orientation);
}
