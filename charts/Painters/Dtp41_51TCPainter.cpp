// Vertical strips for the strip readers: each data-set row is one strip
// between a start and an end bar; a separator fills the gap between two
// light patches, whose edge the reader could not see otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/Painters/InstrumentPainters.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "foundation/Text/CLocaleScope.h"

namespace {

// Room above the first strip patch for the strip labels and the reader's
// lead-in, and the gap between two patches of a strip.
constexpr double kLeadIn = 3.8;
constexpr double kRowGap = 0.1;
// Sideways distance between neighbouring strips, part of the column pitch in ComputeGrid, TileSize
// and PaintTile alike.
constexpr double kStripGap = 0.05;
// Lab lightness that both neighbours must exceed before PaintTile draws a separator between them.
constexpr double kLightL = 75.0;

} // namespace

TDtp41_51TCPainter::TDtp41_51TCPainter()
{
    smallestWidth_ = 1.0;
    smallestHeight_ = 0.7;
    largestWidth_ = 2.0;
    largestHeight_ = 1.5;
    gap_ = 0.05;
}

TDtp41_51TCPainter::~TDtp41_51TCPainter()
{
    // kept_ is this painter's own clone, separate from the set that ArrangePatches hands to its
    // caller.
    DataSetFree(kept_);
}

// The printable width is ignored. With patches 1.0 wide and gap_ at 0.05, 8.75 / 1.05 floors to 8,
// and the added one makes 9 strips.
void TDtp41_51TCPainter::ComputeGrid(double, double printableHeight, double pw, double ph, int16_t* columns,
                                     int16_t* rows)
{
    // The reader's guide is as wide as it is whatever the paper.
    *columns = std::max<int16_t>(1, PainterFloorCount((9.5 - pw / 2 - 0.15 - 2 * gap_) / (pw + kStripGap)) + 1);
    // Takes off what TileSize adds around the patches: the lead-in, one pitch for the start bar,
    // and 3 * ph + 1.7 for the end bar and texts. For a height of 25 and patches 1.0 high, 15.3 /
    // 1.1 gives 13 rows.
    const int16_t r =
        PainterFloorCount((printableHeight - kLeadIn - (ph + kRowGap) - (3 * ph + 1.7) - 2 * gap_) / (ph + kRowGap));
    *rows = std::clamp<int16_t>(r, 1, 98);
}

// The column count plays no part here. The caller owns the returned set, while a second copy stays
// in kept_ until the next call or the destructor.
ColorDataSet* TDtp41_51TCPainter::ArrangePatches(const ColorDataSet* set, int16_t, int16_t rows)
{
    DataSetFree(kept_);
    kept_ = nullptr;
    const int32_t r = std::max<int32_t>(rows, 1);
    const int32_t n = DataSetGetCount(set);
    // The strip count is rounded up and the last strip filled with paper: 50 patches at 13 per
    // strip give 62 / 13 = 4 strips, so 52 places with 2 of paper.
    PainterSetHolder result(ReflowIntoRows(set, (n + r - 1) / r, r, true));
    if (result == nullptr) return nullptr;
    // PaintTile reads lightness from this clone, because the result itself leaves with the caller.
    kept_ = DataSetClone(result.get());
    if (kept_ == nullptr) return nullptr;
    // The numbers below become attribute text, which must have a decimal point whatever locale the
    // program runs in.
    const CLocaleScope cLocale;
    char text[64];
    std::snprintf(text, sizeof text, "%.4lg", patchHeight_);
    if (DataSetSetAttribute(result.get(), kDtpPatchHeightKey, text) != kStatusOk) return nullptr;
    std::snprintf(text, sizeof text, "%.4lg", kRowGap);
    if (DataSetSetAttribute(result.get(), kDtpGapHeightKey, text) != kStatusOk) return nullptr;
    return result.release();
}

// Must agree with the offsets in PaintTile: 0.15 stays free at each side, and below the end bar 2
// * ph + 1.7 remains for the three text lines.
void TDtp41_51TCPainter::TileSize(double pw, double ph, int16_t columns, int16_t rows, double* width,
                                  double* height)
{
    *width = columns * pw + (columns - 1) * kStripGap + 0.3;
    *height = (rows + 1) * (ph + kRowGap) + 3 * ph + 1.7 + kLeadIn;
}

StatusCode TDtp41_51TCPainter::PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag)
{
    // A tile outside the chart would name patches before the first one.
    if (tile < 0 || tile >= tileCount_) return kStatusIllegalArgument;
    const TTCPatchList* list = canvas->GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;
    const uint16_t ink = list->GetFullInkIndex();
    const int32_t n = list->GetCount();
    const int32_t stripCount = DataSetGetRowCount(list->GetDataSet());
    const double x0 = originX_, y0 = originY_;
    const double pw = patchWidth_, ph = patchHeight_;
    const double w = tileWidth_, h = tileHeight_;
    // Ink Labs are fetched once per tile and only for an n-colour set; a null kept_ counts as not
    // n-colour.
    PainterSetHolder inks(DataSetIsNColor(kept_) ? DataSetGetInkLabs(kept_) : nullptr);
    StatusCode status = kStatusOk;
    // Remembers the first failure only. The drawing calls after it are still made, since each
    // argument is evaluated before run looks at the status.
    auto run = [&status](StatusCode s) {
        if (status == kStatusOk) status = s;
    };
    char text[1024];
    for (int32_t k = 0; k < columns_; ++k) {
        // Strips are numbered on across tiles: with 9 columns, tile 1 starts at strip 9. The
        // 64-bit product cannot overflow.
        const int64_t strip = int64_t{tile} * columns_ + k;
        const double x = x0 + 0.15 + k * (pw + kStripGap);
        // A column past the last strip gets neither bars nor a label.
        if (strip < stripCount) {
            run(canvas->FillRect(x, y0 + kLeadIn, pw, ph, ink, 0));
            run(canvas->FillRect(x, y0 + kLeadIn + (rows_ + 1) * (ph + kRowGap), pw, ph, ink, 0));
            DataSetRowLabel(static_cast<int32_t>(strip), text, sizeof text, 26);
            run(canvas->DrawText(text, stripLabelSize_, x + pw / 2, y0 + 0.1, kCanvasAlignCentre, kCanvasAlignTop, 0,
                                 ink));
        }
        // Starts again at 0 for each strip, so the first patch gets no separator towards the start
        // bar.
        double previousL = 0.0;
        for (int32_t j = 0; j < rows_; ++j) {
            const int64_t index = j + int64_t{rows_} * strip;
            // Indices run down the strip, so once one is past the end the rest of the strip is
            // too. With 13 rows, strip 2 begins at index 26.
            if (index >= n) break;
            run(canvas->FillRect(x, y0 + kLeadIn + (j + 1) * (ph + kRowGap), pw, ph, static_cast<uint16_t>(index),
                                 0));
            double lab[kColorValueChannels] = {};
            if (kept_ != nullptr) PainterPatchLab(kept_, inks.get(), static_cast<int32_t>(index), lab);
            // The offset 3.7 is kLeadIn minus kRowGap, which puts the bar exactly into the gap
            // above patch j. For patches 1.0 high and j = 2, the patch starts at 7.1 and the bar
            // covers 7.0 to 7.1.
            if (lab[0] > kLightL && previousL > kLightL)
                run(canvas->FillRect(x, y0 + 3.7 + (j + 1) * (ph + kRowGap), pw, kRowGap, ink, 0));
            previousL = lab[0];
        }
    }
    // The three texts are stacked by their bottom edges, 0.65, 0.3 and 0 above the tile's lower
    // edge.
    run(canvas->DrawText(PainterCut(list->Name(), 200).c_str(), titleTextSize_, x0 + w / 2, y0 + h - 0.65,
                         kCanvasAlignCentre, kCanvasAlignBottom, 0, ink));
    FormatCaption(text, sizeof text, tile, unitFlag, canvas);
    run(canvas->DrawText(text, captionTextSize_, x0 + w / 2, y0 + h - 0.3, kCanvasAlignCentre, kCanvasAlignBottom, 0,
                         ink));
    run(canvas->DrawText(GetTileLabel(), labelTextSize_, x0 + w / 2, y0 + h, kCanvasAlignCentre, kCanvasAlignBottom,
                         0, ink));
    return status;
}
