// A colour document (a measurement data set) as a small image with one pixel
// per patch, laid out as the chart grid: the row length runs down the image,
// the rows across it. Previews and picture controls draw it stretched.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "imageio/ImageBuffer.h"

// The colour shown where the grid has no patch (the window background).
inline constexpr uint8_t kDocumentBackgroundRGB[3] = {212, 208, 200};
// A strip shows at most this many places of every row.
inline constexpr int32_t kDocumentStripLength = 17;

// A new 8-bit image of the set in colorSpace (0: the set's own) with no extra
// channels: height the extent along the row length (at most 17 when a strip
// >= 0 is asked for, showing that strip's places only), width the extent
// across; the orientation flag swaps the two. Spectra show as D50 colours.
// Multicolour sets are predicted from their colorants' solid colours (inkLabs:
// the full-tone Lab of each colorant and the paper last; null for other
// sets). 20003 without set or out pointer; on failure *outBuffer is null.
StatusCode ImageBufferFromDocumentWithInks(const ColorDataSet* set, const ColorDataSet* inkLabs,
                                           ColorDataType colorSpace, ImageBuffer** outBuffer, int32_t strip,
                                           int32_t orientation);
// The same for sets whose colours need no colorant model.
StatusCode ImageBufferFromDocument(const ColorDataSet* set, ColorDataType colorSpace, ImageBuffer** outBuffer,
                                   int32_t strip, int32_t orientation);
