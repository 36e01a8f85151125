// A field of square patches for the scanning table, numbered along its
// edges, with frames around three corner places by which the table finds the
// field and its orientation.
#include <algorithm>
#include <cstdio>

#include "charts/Painters/InstrumentPainters.h"
#include "colordata/Charts/DataSetLayout.h"

namespace {

// The free strip after a patch, counted into the pitch: a 0.6 patch repeats every 0.625.
constexpr double kPitchGap = 0.025;
// Everything a tile holds beside its pitches, along either axis: 0.75 before the first patch and
// 0.725 after the last pitch. PaintTile writes its offsets out as numbers, so a change here has to
// be carried over there.
constexpr double kFieldMargins = 1.475;
// Equal to kPitchGap, so a frame fills the gap round its patch and ends where the neighbour
// begins. A wider frame would paint over neighbouring patches.
constexpr double kFrame = 0.025;

} // namespace

TTraversoTCPainter::TTraversoTCPainter()
{
    smallestWidth_ = 0.6;
    smallestHeight_ = 0.6;
    largestWidth_ = 1.5;
    largestHeight_ = 1.5;
    gap_ = 0.05;
}

// The field is capped at 31.0 by 22.3 however large the page is. At the full cap with 0.6 patches
// the quotients are (31.0 - 1.575) / 0.625 = 47.08 and (22.3 - 1.575) / 0.625 = 33.16, so 47
// columns and 33 rows. The lower bounds of 3 and 1 hold even when the area is too small for them.
void TTraversoTCPainter::ComputeGrid(double printableWidth, double printableHeight, double pw, double ph,
                                     int16_t* columns, int16_t* rows)
{
    *columns = std::max<int16_t>(
        3, PainterFloorCount((std::min(printableWidth, 31.0) - kFieldMargins - 2 * gap_) / (pw + kPitchGap)));
    *rows = std::max<int16_t>(
        1, PainterFloorCount((std::min(printableHeight, 22.3) - kFieldMargins - 2 * gap_) / (ph + kPitchGap)));
}

void TTraversoTCPainter::BalanceGrid(int16_t n, int16_t capacityColumns, int16_t capacityRows, int16_t* columns,
                                     int16_t* rows) const
{
    int16_t c = capacityColumns, r = capacityRows;
    TTCPainter::BalanceGrid(n, capacityColumns, capacityRows, &c, &r);
    // An empty chart or an empty grid skips the sharing, which divides by perTile, r and tiles.
    if (n > 0 && c > 0 && r > 0) {
        // Share the empty columns out over the tiles.
        const int32_t perTile = int32_t{c} * r;
        const int32_t tiles = (n + perTile - 1) / perTile;
        // Both divisions round down, so the narrowed tiles still hold the patches in the same
        // number of tiles. For 100 patches on 10 x 8 there are 2 tiles and 60 free places: 60 / 8
        // = 7 columns, 7 / 2 = 3 per tile, which leaves 7 x 8 x 2 = 112 places.
        const int32_t spare = (perTile * tiles - n) / r / tiles;
        c = static_cast<int16_t>(std::max<int32_t>(c - spare, 1));
    }
    if (columns != nullptr) *columns = c;
    if (rows != nullptr) *rows = r;
}

ColorDataSet* TTraversoTCPainter::ArrangePatches(const ColorDataSet* set, int16_t, int16_t rows)
{
    const int32_t r = std::max<int32_t>(rows, 1);
    const int32_t n = DataSetGetCount(set);
    // A row of the reflowed set becomes one printed column, which is why PaintTile compares its
    // column numbers with the set's row count. 100 patches on 8 rows give 13 lines, the last one
    // partly filled.
    return ReflowIntoRows(set, (n + r - 1) / r, r, true);
}

// The height is taken from the patch width as well, since PaintTile draws squares with patchWidth_
// as their side.
void TTraversoTCPainter::TileSize(double pw, double, int16_t columns, int16_t rows, double* width, double* height)
{
    *width = columns * (pw + kPitchGap) + kFieldMargins;
    *height = rows * (pw + kPitchGap) + kFieldMargins;
}

StatusCode TTraversoTCPainter::PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag)
{
    if (tile < 0 || tile >= tileCount_) return kStatusIllegalArgument;
    TTCPatchList* list = canvas->GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;
    const uint16_t ink = list->GetFullInkIndex();
    const int32_t n = list->GetCount();
    const int32_t lines = DataSetGetRowCount(list->GetDataSet());
    const double x0 = originX_, y0 = originY_;
    const double s = patchWidth_;
    const double pitch = s + kPitchGap;
    StatusCode status = kStatusOk;
    // Keeps the first failure and lets the drawing go on, so a later success can't hide an earlier
    // error.
    auto run = [&status](StatusCode code) {
        if (status == kStatusOk) status = code;
    };
    char text[1024];
    if (tileCount_ > 1) {
        std::snprintf(text, sizeof text, "%d", int{tileCount_});
        list->SetAttribute(kNumberOfStripsKey, text);
    }
    const double centre = x0 + 0.75 + columns_ * pitch / 2;
    run(canvas->DrawText(PainterCut(list->Name(), 99).c_str(), titleTextSize_, centre, y0 + 0.375, kCanvasAlignCentre,
                         kCanvasAlignBottom, 0, ink));
    FormatCaption(text, sizeof text, tile, unitFlag, canvas);
    run(canvas->DrawText(text, captionTextSize_, centre, y0 + 0.375, kCanvasAlignCentre, kCanvasAlignTop, 0, ink));
    // The right end, 0.725 + columns * pitch, is the outer edge of the last patch: 0.75 less the
    // gap that the last pitch includes.
    run(canvas->DrawText(GetTileLabel(), labelTextSize_, x0 + 0.725 + columns_ * pitch, y0 + 1.475 + rows_ * pitch,
                         kCanvasAlignRight, kCanvasAlignBottom, 0, ink));
    for (int32_t i = 0; i < columns_; ++i) {
        // Columns count on from tile to tile. With 7 columns and 8 rows, tile 1 starts at column 7
        // and so at patch 56.
        const int64_t column = int64_t{columns_} * tile + i;
        for (int32_t j = 0; j < rows_; ++j) {
            const int64_t index = j + int64_t{rows_} * column;
            // Places past the last patch stay blank. The test also keeps the index clear of the
            // paper and full-ink rows, which follow the patches in the list.
            if (index < n)
                run(canvas->FillRect(x0 + 0.75 + i * pitch, y0 + 0.75 + j * pitch, s, s, static_cast<uint16_t>(index),
                                     0));
        }
        if (column < lines) {
            DataSetRowLabel(static_cast<int32_t>(column), text, sizeof text, 26);
            run(canvas->DrawText(text, stripLabelSize_, x0 + 0.75 + i * pitch + s / 2, y0 + 0.825 + rows_ * pitch,
                                 kCanvasAlignCentre, kCanvasAlignTop, 0, ink));
        }
    }
    for (int32_t j = 0; j < rows_; ++j) {
        DataSetColumnLabel(j, text, sizeof text);
        run(canvas->DrawText(text, stripLabelSize_, x0 + 1.375 + columns_ * pitch, y0 + 0.75 + j * pitch + s / 2,
                             kCanvasAlignRight, kCanvasAlignMiddle, 0, ink));
    }
    // The frame of the last column goes round the last column that holds
    // patches, so that the table finds the field's true end.
    const int32_t lastColumn =
        tile == tileCount_ - 1 ? std::clamp<int32_t>(lines - int32_t{columns_} * tile - 1, 0, columns_ - 1)
                               : columns_ - 1;
    auto frame = [&](int32_t column, int32_t row) {
        const double px = x0 + 0.75 + column * pitch, py = y0 + 0.75 + row * pitch;
        run(canvas->FillRect(px - kFrame, py - kFrame, s + 2 * kFrame, kFrame, ink, 0));
        run(canvas->FillRect(px - kFrame, py + s, s + 2 * kFrame, kFrame, ink, 0));
        run(canvas->FillRect(px - kFrame, py, kFrame, s, ink, 0));
        run(canvas->FillRect(px + s, py, kFrame, s, ink, 0));
    };
    // The top right corner gets no frame, and that asymmetry is what shows which way round the
    // sheet lies.
    frame(0, 0);
    frame(0, rows_ - 1);
    frame(lastColumn, rows_ - 1);
    return status;
}
