// The nearest-pixel walk of the sampled reads: accumulators along rows and
// columns decide which source pixel lands on which output position.
#include "imageio/ImageSampling.h"

#include <algorithm>
#include <cstring>

ImageSampleGeometry ImageSampleGeometryFor(uint32_t fileWidth, uint32_t fileHeight, double horizontalMargin,
                                           double verticalMargin, int32_t wantedWidth, int32_t wantedHeight)
{
    ImageSampleGeometry g;
    g.top = uint32_t(fileHeight * verticalMargin);
    g.left = uint32_t(fileWidth * horizontalMargin);
    g.croppedHeight = fileHeight - 2 * g.top;
    g.croppedWidth = fileWidth - 2 * g.left;
    // A side that has pixels keeps at least one: a reduction to nothing (a
    // 60 x 40 picture fitted to a width of 1 is 1 x 0 by the aspect ratio)
    // would be a picture no writer can store and no reader can open.
    const auto side = [](uint32_t file, double margin, uint32_t cropped, int32_t wanted) {
        const int64_t kept = std::min<int64_t>(int64_t((1 - 2 * margin) * file), std::max<int32_t>(wanted, 0));
        return uint32_t(cropped > 0 ? std::max<int64_t>(kept, 1) : kept);
    };
    g.outHeight = side(fileHeight, verticalMargin, g.croppedHeight, wantedHeight);
    g.outWidth = side(fileWidth, horizontalMargin, g.croppedWidth, wantedWidth);
    return g;
}

StatusCode ImageSampleRows(const ImageSampleGeometry& g, uint32_t pixelBytes, const ImageRowSource& next,
                           uint8_t* out, StatusCode shortStatus, ImageProgressProc progress, intptr_t user)
{
    const uint8_t* row = nullptr;
    for (uint32_t r = 0; r < g.top; ++r) {
        const StatusCode status = next(&row, false);
        if (status != kStatusOk) return status;
    }
    const double rowStep = g.croppedHeight > 0 ? double(g.outHeight) / g.croppedHeight : 0;
    const double columnStep = g.croppedWidth > 0 ? double(g.outWidth) / g.croppedWidth : 0;
    const uint64_t outPixels = uint64_t(g.outWidth) * g.outHeight;
    double rowAccumulator = 0;
    uint32_t outRow = 0;
    for (uint32_t r = 0; r < g.croppedHeight && outRow < g.outHeight; ++r) {
        const bool kept = uint32_t(rowAccumulator) == outRow;
        StatusCode status = next(&row, kept);
        if (status != kStatusOk) return status;
        if (kept) {
            uint8_t* target = out + size_t(outRow) * g.outWidth * pixelBytes;
            double columnAccumulator = 0;
            uint32_t outColumn = 0;
            for (uint32_t c = 0; c < g.croppedWidth && outColumn < g.outWidth; ++c) {
                if (uint32_t(columnAccumulator) == outColumn) {
                    std::memcpy(target + size_t(outColumn) * pixelBytes, row + size_t(g.left + c) * pixelBytes,
                                pixelBytes);
                    ++outColumn;
                }
                columnAccumulator += columnStep;
            }
            ++outRow;
        }
        rowAccumulator += rowStep;
        status = ImageProgressReport(progress, user, ImageProgressScale(uint64_t(outRow) * g.outWidth, outPixels));
        if (status != kStatusOk) return status;
    }
    return outRow < g.outHeight ? shortStatus : StatusCode(kStatusOk);
}
