// Horizontal strips for the strip scanner: each column of the arranged set
// is one strip of positions; a bar before every position and dashed lines
// between the strips guide the scanner, and the strip codes tell it which
// strip it reads.
#include <algorithm>
#include <cstdio>

#include "charts/Painters/InstrumentPainters.h"
#include "colordata/Charts/DataSetLayout.h"

namespace {

// The positions of every strip that hold its code patches.
constexpr int32_t kCodePositions = 3;
// Between two patches lie 0.075 cm of bare paper and then the 0.075 cm bar that PaintTile draws
// directly before the next patch, 0.15 cm together.
constexpr double kPositionGap = 0.15;
// The part of the tile width that does not grow with the columns: 1.65 cm up to the left edge of
// the first patch and 1.5 cm to the right of the closing bar. PaintTile's fixed offsets 1.575,
// 1.65, 1.9 and 1.5 rest on this split, so they have to change along with it.
constexpr double kMargins = 3.15;

} // namespace

// A strip limit below 27 cm is raised to 27 cm.
TLumivisTCPainter::TLumivisTCPainter(double maximumStripLength)
    : maximumStripLength_(std::max(maximumStripLength, 27.0))
{
    smallestWidth_ = 1.0;
    smallestHeight_ = 0.8;
    largestWidth_ = 1.5;
    largestHeight_ = 1.2;
    gap_ = 0.05;
}

// Columns are positions along a strip and rows are strips. Both counts leave room for the gap band
// on either side of the tile. With a 27 cm limit and 1.0 cm patches, 20 columns make a tile of 20
// * 1.15 + 3.15 = 26.15 cm, which still fits with its two gaps. The minimums of 10 columns and 2
// rows hold even where the paper is too small for them.
void TLumivisTCPainter::ComputeGrid(double printableWidth, double printableHeight, double pw, double ph,
                                    int16_t* columns, int16_t* rows)
{
    const double length = std::min(printableWidth, maximumStripLength_);
    *columns = std::max<int16_t>(10, PainterFloorCount((length - kMargins - 2 * gap_) / (pw + kPositionGap)));
    *rows = std::max<int16_t>(2, PainterFloorCount((printableHeight - 2 - 2 * gap_) / ph));
}

// Counts strips rather than plain grid lines: three positions of each strip are lost to the code,
// and one further strip is added to the chart. For 100 patches at 20 positions, 17 carry data, so
// 6 strips are needed and the result is 7.
int16_t TLumivisTCPainter::RowsForPatches(int16_t n, int16_t per) const
{
    // The lower limit of 1 keeps the division valid when a strip has no more than the code
    // positions.
    const int32_t data = std::max<int32_t>(per - kCodePositions, 1);
    return static_cast<int16_t>(std::min<int32_t>((int32_t{n} + data - 1) / data + 1, INT16_MAX));
}

// The inverse of RowsForPatches: the extra strip is taken off once for the whole chart, not once
// per tile. With 20 columns, 10 rows and 2 tiles this gives 17 * 19 = 323 patches, for which
// RowsForPatches returns the full 20 strips.
int32_t TLumivisTCPainter::PatchesForTiles(int16_t tiles) const
{
    return (int32_t{capacityColumns_} - kCodePositions) * (int32_t{tiles} * capacityRows_ - 1);
}

// The row count is ignored, because the number of strips follows from the patches and the data
// positions. The caller owns the returned set; on each failure path the holders free what was
// built so far.
ColorDataSet* TLumivisTCPainter::ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t)
{
    const int32_t data = std::max<int32_t>(columns - kCodePositions, 1);
    const int32_t n = DataSetGetCount(set);
    PainterSetHolder reflowed(ReflowIntoRows(set, data, std::max<int32_t>((n + data - 1) / data, 1), true));
    if (reflowed == nullptr) return nullptr;
    PainterSetHolder result(ArrangeCorrelationChart(reflowed.get()));
    if (result == nullptr) return nullptr;
    if (DataSetSetAttribute(result.get(), kMeasurementModeKey, "correlate") != kStatusOk) return nullptr;
    return result.release();
}

void TLumivisTCPainter::TileSize(double pw, double ph, int16_t columns, int16_t rows, double* width,
                                 double* height)
{
    *width = columns * (pw + kPositionGap) + kMargins;
    *height = rows * ph + 2;
}

StatusCode TLumivisTCPainter::PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag)
{
    // tileCount_ comes from the layout step, so Setup has to run before a tile can be painted.
    if (tile < 0 || tile >= tileCount_) return kStatusIllegalArgument;
    TTCPatchList* list = canvas->GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;
    const uint16_t ink = list->GetFullInkIndex();
    const int32_t n = list->GetCount();
    // The row length of the arranged set is the number of strips in the whole chart, not on this
    // tile.
    const int32_t strips = std::max<int32_t>(DataSetGetRowLength(list->GetDataSet()), 0);
    // The last tile takes what the earlier ones left over: 20 strips at 8 rows on 3 tiles leave 20
    // - 16 = 4. The bars are cut to this height so that they do not run past the last strip.
    const int32_t onTile =
        std::max<int32_t>(tile == tileCount_ - 1 ? strips - int32_t{rows_} * (tileCount_ - 1) : rows_, 0);
    const double x0 = originX_, y0 = originY_;
    const double pw = patchWidth_, ph = patchHeight_;
    const double pitch = pw + kPositionGap;
    StatusCode status = kStatusOk;
    // Keeps the first failure while the later drawing calls still run, so one failed call does not
    // stop the rest of the tile.
    auto run = [&status](StatusCode s) {
        if (status == kStatusOk) status = s;
    };
    char text[1024];
    if (tileCount_ > 1) {
        std::snprintf(text, sizeof text, "%d", int{tileCount_});
        list->SetAttribute(kNumberOfStripsKey, text);
    }
    for (int32_t j = 0; j < rows_; ++j) {
        const int32_t q = rows_ * tile + j;
        if (q >= strips) break;
        const double y = y0 + 1 + j * ph;
        for (int32_t i = 0; i < columns_; ++i) {
            // Neighbours along a strip are a whole row of the set apart. With 20 strips and 8
            // rows, row 2 of tile 1 is strip 10, and its position 3 is patch 10 + 3 * 20 = 70.
            const int64_t index = q + int64_t{i} * strips;
            if (index < n)
                run(canvas->FillRect(x0 + 1.65 + i * pitch, y, pw, ph, static_cast<uint16_t>(index), 0));
        }
        // The label follows the chart-wide strip number, so labelling runs on from one tile to the
        // next.
        DataSetColumnLabel(q, text, sizeof text);
        run(canvas->DrawText(text, stripLabelSize_, x0 + 0.1, y + 0.5 * ph, kCanvasAlignLeft, kCanvasAlignMiddle, 0,
                             ink));
        // Each strip draws only the guides along its lower edge; the upper edge of the first strip
        // is drawn after the loop.
        run(canvas->DrawLine(x0 + 0.1, y + ph, 1.125, 0, kCanvasDashed, ink, 0));
        run(canvas->DrawLine(x0 + 1.9 + columns_ * pitch, y + ph, 1.125, 0, kCanvasDashed, ink, 0));
    }
    for (int32_t i = 0; i < columns_; ++i) {
        DataSetRowLabel(i, text, sizeof text, 26);
        run(canvas->DrawText(text, stripLabelSize_, x0 + 1.65 + i * pitch + pw / 2, y0 + rows_ * ph + 1.1,
                             kCanvasAlignCentre, kCanvasAlignTop, 0, ink));
        run(canvas->FillRect(x0 + 1.575 + i * pitch, y0 + 1, 0.075, onTile * ph, ink, 0));
    }
    run(canvas->DrawLine(x0 + 0.1, y0 + 1, 1.125, 0, kCanvasDashed, ink, 0));
    run(canvas->DrawLine(x0 + 1.9 + columns_ * pitch, y0 + 1, 1.125, 0, kCanvasDashed, ink, 0));
    const double centre = x0 + (columns_ * pitch + kMargins) / 2;
    run(canvas->DrawText(PainterCut(list->Name(), 99).c_str(), titleTextSize_, centre, y0 + 0.5, kCanvasAlignCentre,
                         kCanvasAlignBottom, 0, ink));
    FormatCaption(text, sizeof text, tile, unitFlag, canvas);
    run(canvas->DrawText(text, captionTextSize_, centre, y0 + 0.5, kCanvasAlignCentre, kCanvasAlignTop, 0, ink));
    run(canvas->DrawText(GetTileLabel(), labelTextSize_, x0 + columns_ * pitch + 1.5, y0 + rows_ * ph + 1.9,
                         kCanvasAlignRight, kCanvasAlignBottom, 0, ink));
    // The loop put a bar before each position, so the last position still needs this one behind
    // it.
    run(canvas->FillRect(x0 + 1.575 + columns_ * pitch, y0 + 1, 0.075, onTile * ph, ink, 0));
    return status;
}
