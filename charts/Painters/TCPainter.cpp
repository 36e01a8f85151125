// The painter base: patch size from the percent, grid balancing, tile
// counting, the caption and the dashed cut marks around each tile.
#include "charts/Painters/TCPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "charts/Canvases/CanvasUnits.h"

namespace {

// Lets a unique_ptr release a set through the library's own free function.
struct SetFreer {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// Saturates instead of wrapping, so a count that is too large becomes 32767 and not a negative
// number.
int16_t Clamp16(int64_t v)
{
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

} // namespace

// Interpolates linearly between the painter's smallest size at 0 percent and its largest at 100; a
// percent outside that range extrapolates. For widths from 1.0 to 1.5 cm, 33 percent gives 1.165,
// cut to 1.15. Either output pointer may be null.
void TTCPainter::PatchSizeForPercent(int16_t percent, double* width, double* height) const
{
    const double share = 0.01 * percent;
    if (width != nullptr) *width = CanvasTruncTo025Cm(smallestWidth_ + (largestWidth_ - smallestWidth_) * share);
    if (height != nullptr)
        *height = CanvasTruncTo025Cm(smallestHeight_ + (largestHeight_ - smallestHeight_) * share);
}

// A null text counts as empty. The stored text later serves as a printf format, so its conversions
// must match, in order, the arguments FormatCaption passes: two ints, two doubles, a string and an
// int.
void TTCPainter::SetCaptionTemplate(const char* text)
{
    if (text == nullptr) text = "";
    captionTemplate_.assign(text, strnlen(text, kTCNameLength));
}

void TTCPainter::FormatCaption(char* buffer, size_t length, int32_t tile, int32_t unitFlag,
                               const TPaintCanvas* canvas) const
{
    if (buffer == nullptr || length == 0) return;
    // The size shown is that of the cell, so it includes the band with the cut marks.
    double width = cellWidth_;
    double height = cellHeight_;
    const char* unit = "cm";
    // Each unit flag other than 1 selects inches.
    if (unitFlag != 1) {
        width = CanvasCmToInch(width);
        height = CanvasCmToInch(height);
        unit = "inch";
    }
    // Without a canvas or a list the caption reports 0 patches.
    const TTCPatchList* list = canvas != nullptr ? canvas->GetPatchList() : nullptr;
    const int patches = list != nullptr ? list->GetCount() : 0;
    // The template is one of the program's own texts, never outside input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(buffer, length, captionTemplate_.c_str(), tile + 1, int{tileCount_}, width, height, unit, patches);
#pragma GCC diagnostic pop
}

int16_t TTCPainter::RowsForPatches(int16_t n, int16_t per) const
{
    // A count per line below 1 counts as 1, as the data-set layouts do.
    const int32_t divisor = std::max<int32_t>(per, 1);
    // Rounds up, so a part-filled line counts as a whole one: 100 patches at 15 per line take 7
    // lines.
    return Clamp16((int32_t{n} + divisor - 1) / divisor);
}

int16_t TTCPainter::TilesForPatches(int16_t n) const
{
    // This call is virtual, so a painter that needs extra lines has them counted in its tiles as
    // well.
    const int32_t lines = RowsForPatches(n, capacityColumns_);
    const int32_t per = std::max<int32_t>(capacityRows_, 1);
    return Clamp16((lines + per - 1) / per);
}

int32_t TTCPainter::PatchesForTiles(int16_t tiles) const
{
    return int32_t{tiles} * capacityRows_ * capacityColumns_;
}

// Keeps the columns and the number of tiles but lowers the rows, so that the last tile is not left
// nearly empty while the others are full. Either output may be null.
void TTCPainter::BalanceGrid(int16_t n, int16_t capacityColumns, int16_t capacityRows, int16_t* columns,
                             int16_t* rows) const
{
    const int32_t r = std::max<int32_t>(capacityRows, 1);
    const int32_t lines = RowsForPatches(n, capacityColumns);
    // With 10 rows and 23 lines there are 3 tiles and 7 spare lines; 7 / 3 = 2 rows come off,
    // leaving 8. Rounding that quotient down makes sure the lines still fit, here 23 into 24.
    const int32_t tiles = (lines + r - 1) / r;
    if (columns != nullptr) *columns = capacityColumns;
    // Shorten the rows until the tiles are filled as evenly as possible; an
    // empty chart keeps the capacity.
    if (rows != nullptr) *rows = tiles == 0 ? Clamp16(r) : Clamp16(r - (r * tiles - lines) / tiles);
}

void TTCPainter::FinishLayout(const TTCPatchList& painting)
{
    cellWidth_ = tileWidth_ + 2.0 * gap_;
    cellHeight_ = tileHeight_ + 2.0 * gap_;
    const int32_t perTile = std::max<int32_t>(int32_t{rows_} * columns_, 1);
    // Counts the painting list and not the source chart, because arranging can change the number
    // of patches.
    tileCount_ = Clamp16((int32_t{painting.GetCount()} + perTile - 1) / perTile);
}

// The steps build on each other: the patch size gives the capacity, the capacity the balanced
// grid, and the grid the arranged patches, the tile size and the tile count. Overrides may rely on
// what earlier steps stored, as a painter does whose tile margin is set in ComputeGrid.
StatusCode TTCPainter::Setup(int16_t percent, double printableWidth, double printableHeight,
                             const TTCPatchList& chart, TTCPatchList* painting)
{
    percent_ = percent;
    PatchSizeForPercent(percent, &patchWidth_, &patchHeight_);
    ComputeGrid(printableWidth, printableHeight, patchWidth_, patchHeight_, &capacityColumns_, &capacityRows_);
    BalanceGrid(static_cast<int16_t>(chart.GetCount()), capacityColumns_, capacityRows_, &columns_, &rows_);
    StatusCode status = kStatusOk;
    // A chart without a data set leaves the painting list untouched, but the tile size and count
    // are still worked out.
    if (chart.GetDataSet() != nullptr) {
        // This pointer owns the new set and frees it when the block ends, so ArrangePatches has to
        // hand over a set that nothing else will free.
        std::unique_ptr<ColorDataSet, SetFreer> arranged(ArrangePatches(chart.GetDataSet(), columns_, rows_));
        if (arranged == nullptr)
            status = kStatusOutOfMemory;
        else
            status = painting->SetFromDataSet(arranged.get());
    }
    TileSize(patchWidth_, patchHeight_, columns_, chart.GetCount() == 0 ? capacityRows_ : rows_, &tileWidth_,
             &tileHeight_);
    // Runs even when arranging failed, so the sizes are always filled in; the caller has to look
    // at the status.
    FinishLayout(*painting);
    return status;
}

// The origin here is the corner of the cell, not of the tile as in PaintTile. The marks fill the
// band of gap width just inside the cell's edge. An unknown side draws nothing and reports
// success.
StatusCode TTCPainter::PaintCutMarks(TPaintCanvas* canvas, int32_t side)
{
    const TTCPatchList* list = canvas->GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;
    const uint16_t ink = list->GetFullInkIndex();
    const double x0 = originX_;
    const double y0 = originY_;
    switch (side) {
    case 0:
        return DrawDashedLine(canvas, x0, y0, gap_, cellWidth_, false, ink);
    case 1:
        return DrawDashedLine(canvas, x0 + tileWidth_ + gap_, y0, gap_, cellHeight_, true, ink);
    case 2:
        return DrawDashedLine(canvas, x0, y0 + gap_ + tileHeight_, gap_, cellWidth_, false, ink);
    case 3:
        return DrawDashedLine(canvas, x0, y0, gap_, cellHeight_, true, ink);
    default:
        return kStatusOk;
    }
}

StatusCode DrawDashedLine(TPaintCanvas* canvas, double x, double y, double thickness, double length, bool vertical,
                          uint16_t colour)
{
    const double quarters = std::floor(4.0 * length);
    // Written as a negated comparison so that a NaN length also ends here.
    if (!(quarters >= 1.0)) return kStatusOk;
    // The cap keeps the conversion to an integer in range for huge lengths.
    const int64_t q = static_cast<int64_t>(std::min(quarters, 1e9));
    // Dashes and gaps alternate in quarters of a centimetre, and an odd number of quarters makes
    // the line both start and end with a dash.
    const int64_t n = (q % 2 == 1) ? q : q - 1;
    // For a length of 3.1 there are 12 quarters, so 11 are used and 0.175 is spare at each end.
    // The first dash then runs from 0 to 0.425 and the sixth and last from 2.675 to 3.1.
    const double spare = (length - n * 0.25) / 2.0;
    const int64_t last = (n - 1) / 2;
    for (int64_t k = 0; k <= last; ++k) {
        double from = spare + 0.5 * k;
        double to = from + 0.25;
        if (k == 0) from = 0.0;
        if (k == last && n > 1) to = length;
        const StatusCode status = vertical ? canvas->FillRect(x, y + from, thickness, to - from, colour, 0)
                                           : canvas->FillRect(x + from, y, to - from, thickness, colour, 0);
        // Stops at the first failure, so a line may be left partly drawn.
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}
