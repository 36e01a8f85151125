// Sampled reading shared by the routes that scale a picture down while they
// decode it: the output and crop geometry from the file size, the margins and
// the largest size wanted, and the walk over the source rows that keeps one
// pixel per output position (nearest, no smoothing). Only one source row is
// ever held.
#pragma once
#include "foundation/System/StatusCode.h"
#include "imageio/ImageProgress.h"

#include <cstdint>
#include <functional>

struct ImageSampleGeometry {
    uint32_t outWidth = 0;
    uint32_t outHeight = 0;
    uint32_t top = 0;   // rows skipped above the cropped area
    uint32_t left = 0;  // columns skipped at its left
    uint32_t croppedWidth = 0;
    uint32_t croppedHeight = 0;
};

// Whether a margin lies in 0 to below 0.5.
inline bool ImageSampleMarginUsable(double margin)
{
    return margin >= 0 && margin < 0.5;
}

// Margins are fractions (0 to below 0.5) cut away on each side; the output is
// never larger than the cropped file nor than the wanted size, and never
// smaller than one pixel a side where the cropped file has one.
ImageSampleGeometry ImageSampleGeometryFor(uint32_t fileWidth, uint32_t fileHeight, double horizontalMargin,
                                           double verticalMargin, int32_t wantedWidth, int32_t wantedHeight);

// Moves to the next source row and, when it is wanted, answers it (file
// width x pixel size bytes) in *row; or a status that stops the walk. A row
// that is not wanted may be passed over without being decoded.
using ImageRowSource = std::function<StatusCode(const uint8_t** row, bool wanted)>;

// Skips the top rows, then keeps the sampled pixels of the cropped rows in
// out (outHeight x outWidth pixels). Rows below the cropped area are not
// asked for. Progress after each source row; a non-zero answer stops.
// shortStatus when the rows ran out before every output row was filled.
StatusCode ImageSampleRows(const ImageSampleGeometry& geometry, uint32_t pixelBytes, const ImageRowSource& next,
                           uint8_t* out, StatusCode shortStatus, ImageProgressProc progress, intptr_t user);
