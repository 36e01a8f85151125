// One block of strips per tile for the strip reader: the leaders carry the
// sheet into and out of the reader, the small and large position bars mark
// where the block begins and ends, and the chart definition text tells the
// reader the block's geometry.
#include <algorithm>
#include <cmath>

#include "charts/Painters/InstrumentPainters.h"
#include "colordata/Charts/DataSetLayout.h"

namespace {

// The reader takes at most this many patches per sheet.
constexpr int32_t kMaxTilePatches = 1200;
// Both limits include the gap band around the tile, since ComputeGrid subtracts the gaps after
// applying them.
constexpr double kMaxBlockWidth = 12.5;
constexpr double kMaxSheetLength = 85.0;

// Turns a feed percent into a leader length in steps of 1/40 cm, from 3.2 cm at 0 percent to 8 cm
// at 100. At 10 percent, 19.2 steps are cut to 19, which gives 0.475 + 3.2 = 3.675 cm.
double Leader(int32_t percent)
{
    return std::floor(40.0 * percent * 0.048) / 40.0 + 3.2;
}

} // namespace

TStripolaTCPainter::TStripolaTCPainter(int32_t leadingFeed, int32_t trailingFeed)
    : leadingFeed_(std::clamp(leadingFeed, 0, 100)), trailingFeed_(std::clamp(trailingFeed, 0, 100))
{
    smallestWidth_ = 0.65;
    smallestHeight_ = 0.8;
    largestWidth_ = 1.2;
    largestHeight_ = 1.2;
    gap_ = 0.05;
    // The leaders depend only on the clamped feeds, so they are fixed here, before ComputeGrid and
    // TileSize need them.
    topLeader_ = Leader(leadingFeed_);
    bottomLeader_ = Leader(trailingFeed_);
}

// Besides the grid this stores blockWidth_ and sideMargin_, which ArrangePatches, TileSize and
// PaintTile read later. A call with other sizes therefore changes the layout state. The stored
// width stays right for the final grid because BalanceGrid keeps the column count.
void TStripolaTCPainter::ComputeGrid(double printableWidth, double printableHeight, double pw, double ph,
                                     int16_t* columns, int16_t* rows)
{
    const double width = std::min(printableWidth, kMaxBlockWidth);
    const int16_t c = std::max<int16_t>(3, PainterFloorCount((width - 0.2 - 2 * gap_) / pw));
    // The 1.5 cm hold the 0.5 cm upper bar, the 0.7 cm lower bar and 0.15 cm of paper between each
    // bar and the patches.
    int16_t r = std::max<int16_t>(
        1, PainterFloorCount((std::min(printableHeight, kMaxSheetLength) - topLeader_ - 1.5 - bottomLeader_ - 2 * gap_) /
                             ph));
    // At 18 columns the sheet limit allows 1200 / 18 = 66 rows, that is 1188 patches. The minimum
    // of 3 columns rules out a division by zero.
    r = static_cast<int16_t>(std::min<int32_t>(r, kMaxTilePatches / c));
    *columns = c;
    *rows = r;
    blockWidth_ = c * pw;
    // Centres the block: 18 columns of 0.65 cm fill 11.7 of 12.4 cm and leave 0.35 cm on each
    // side. The margin is 0 when the forced 3 columns are wider than the paper.
    sideMargin_ = std::max(0.0, (width - 2 * gap_ - blockWidth_) / 2);
}

// Reflows the patches for whole tiles and attaches the chart definition to the new set. The caller
// owns the result; a failure gives null.
ColorDataSet* TStripolaTCPainter::ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t rows)
{
    const int32_t perTile = std::max<int32_t>(int32_t{columns} * rows, 1);
    const int32_t n = DataSetGetCount(set);
    const int32_t tiles = (n + perTile - 1) / perTile;
    PainterSetHolder result(ReflowIntoRows(set, int32_t{columns} * tiles, rows, true));
    if (result == nullptr) return nullptr;
    StripolaGeometry g = {};
    // Setup fills tileWidth_ and tileHeight_ only after the patches are arranged, so the size is
    // worked out here instead of being read from those members.
    TileSize(patchWidth_, patchHeight_, columns, rows, &g.tileWidth, &g.tileHeight);
    g.blockWidth = blockWidth_;
    g.sideMargin = sideMargin_;
    g.topLeader = topLeader_;
    g.patchWidth = patchWidth_;
    g.patchHeight = patchHeight_;
    g.columns = columns;
    g.rows = rows;
    char label[64];
    // The definition carries the label of the last place on the first tile, the same place
    // PaintTile labels at that tile's bottom right corner.
    DataSetGetPatchLabel(result.get(), perTile - 1, label, sizeof label);
    const std::string text = StripolaChartDefinition(g, label);
    if (DataSetSetAttribute(result.get(), kStripolaCsvKey, text.c_str()) != kStatusOk) return nullptr;
    return result.release();
}

// The width uses the margin from the latest ComputeGrid call, so that call has to come first.
void TStripolaTCPainter::TileSize(double pw, double ph, int16_t columns, int16_t rows, double* width,
                                  double* height)
{
    *width = columns * pw + 2 * sideMargin_;
    *height = rows * ph + topLeader_ + bottomLeader_ + 1.5;
}

StatusCode TStripolaTCPainter::PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag)
{
    if (tile < 0 || tile >= tileCount_) return kStatusIllegalArgument;
    const TTCPatchList* list = canvas->GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;
    const uint16_t ink = list->GetFullInkIndex();
    const int32_t n = list->GetCount();
    const double x0 = originX_, y0 = originY_;
    const double pw = patchWidth_, ph = patchHeight_;
    const double w = tileWidth_, h = tileHeight_;
    const double m = sideMargin_, b = blockWidth_, top = topLeader_;
    StatusCode status = kStatusOk;
    auto run = [&status](StatusCode s) {
        if (status == kStatusOk) status = s;
    };
    // Both bars are inset by 0.5 cm at each end of the block, and this one is the thinner of the
    // two.
    run(canvas->FillRect(x0 + m + 0.5, y0 + top, b - 1, 0.5, ink, 0));
    run(canvas->FillRect(x0 + m + 0.5, y0 + top + rows_ * ph + 0.8, b - 1, 0.7, ink, 0));
    for (int32_t i = 0; i < columns_; ++i) {
        for (int32_t j = 0; j < rows_; ++j) {
            // Patches run down a column, then on to the next column, then to the next tile. With
            // 60 rows and 18 columns, row 5 of column 2 on tile 1 is 5 + 60 * (18 + 2) = 1205.
            int64_t index = j + int64_t{rows_} * (int64_t{columns_} * tile + i);
            // Places after the last patch show the paper.
            if (index >= n) index = n;
            run(canvas->FillRect(x0 + m + i * pw, y0 + top + 0.65 + j * ph, pw, ph, static_cast<uint16_t>(index), 0));
        }
    }
    // Index of the tile's first patch. With 60 rows and 18 columns the corners of tile 0 are
    // patches 0 and 1020 at the top, 59 and 1079 at the bottom.
    const int64_t p = int64_t{tile} * columns_ * rows_;
    char text[1024];
    auto corner = [&](int64_t index, double x, double y, int32_t hAlign, int32_t vAlign) {
        list->GetPatchLabel(static_cast<int32_t>(index), text, 10);
        run(canvas->DrawText(text, stripLabelSize_, x, y, hAlign, vAlign, 0, ink));
    };
    corner(p, x0 + 0.1, y0 + 0.05, kCanvasAlignLeft, kCanvasAlignTop);
    corner(p + int64_t{columns_ - 1} * rows_, x0 + w - 0.1, y0 + 0.05, kCanvasAlignRight, kCanvasAlignTop);
    corner(p + rows_ - 1, x0 + 0.1, y0 + h - 0.05, kCanvasAlignLeft, kCanvasAlignBottom);
    corner(p + int64_t{columns_} * rows_ - 1, x0 + w - 0.1, y0 + h - 0.05, kCanvasAlignRight, kCanvasAlignBottom);
    // Title and caption sit in the upper leader, which is at least 3.2 cm long and so keeps them
    // clear of the position bar.
    run(canvas->DrawText(list->Name(), titleTextSize_, x0 + w / 2, y0 + 0.05, kCanvasAlignCentre, kCanvasAlignTop, 0,
                         ink));
    // Reuses the buffer of the corner labels, so it has to come after the last corner call.
    FormatCaption(text, sizeof text, tile, unitFlag, canvas);
    run(canvas->DrawText(text, captionTextSize_, x0 + w / 2, y0 + 0.475, kCanvasAlignCentre, kCanvasAlignTop, 0,
                         ink));
    run(canvas->DrawText(GetTileLabel(), labelTextSize_, x0 + w / 2, y0 + h, kCanvasAlignCentre, kCanvasAlignBottom,
                         0, ink));
    return status;
}
