// Placing the painter's cells on pages and painting a page.
#include "charts/Painters/TCStripStitcher.h"

#include <algorithm>
#include <cmath>

namespace {

// Returns at least 1, even when the cell is larger than the side or has no valid size, so the
// callers can divide by the result. The cap of 32767 keeps the product of two such counts within
// 32 bits.
int32_t CellsThatFit(double side, double cell)
{
    if (!(cell > 0.0)) return 1;
    const double n = std::floor(side / cell);
    return n >= 1.0 ? static_cast<int32_t>(std::min(n, 32767.0)) : 1;
}

int32_t CeilDiv(int32_t a, int32_t b)
{
    return b > 0 ? (a + b - 1) / b : 0;
}

} // namespace

// Takes the cell size and tile count from the painter at this moment, so the painter has to be set
// up first; a later Setup would leave the page count and page sizes out of date.
TTCStripStitcher::TTCStripStitcher(double printableWidth, double printableHeight, TTCPainter* painter)
    : painter_(painter)
{
    const double cw = painter->GetCellWidth();
    const double ch = painter->GetCellHeight();
    const int32_t tiles = std::max<int32_t>(painter->GetTileCount(), 0);
    tilesAcross_ = CellsThatFit(printableWidth, cw);
    tilesDown_ = CellsThatFit(printableHeight, ch);
    // With 2 cells across, 3 down and 10 tiles there are 2 pages; the first is 2 by 3 cells, and
    // the last holds the other 4 tiles in 2 by 2.
    pageCount_ = CeilDiv(tiles, tilesAcross_ * tilesDown_);

    tilesAcrossFull_ = std::min(tilesAcross_, tiles);
    tileRowsFull_ = std::min(tilesDown_, CeilDiv(tiles, tilesAcross_));
    fullWidth_ = cw * tilesAcrossFull_;
    fullHeight_ = ch * tileRowsFull_;

    // The lower limit of 0 covers a chart without tiles, whose last page then has no size.
    const int32_t rest = tiles - tilesAcross_ * std::max(pageCount_ - 1, 0) * tilesDown_;
    lastWidth_ = cw * std::min(rest, tilesAcross_);
    lastHeight_ = ch * CeilDiv(rest, tilesAcross_);
}

double TTCStripStitcher::GetPageWidth(int32_t page) const
{
    return page == pageCount_ - 1 ? lastWidth_ : fullWidth_;
}

double TTCStripStitcher::GetPageHeight(int32_t page) const
{
    return page == pageCount_ - 1 ? lastHeight_ : fullHeight_;
}

// Moves the painter's origin from cell to cell and puts the caller's origin back at the end, after
// a failure too.
StatusCode TTCStripStitcher::PaintPage(TPaintCanvas* canvas, int32_t page, int32_t unitFlag)
{
    const double savedX = painter_->GetOriginX();
    const double savedY = painter_->GetOriginY();
    const double g = painter_->GetGap();
    const double cw = painter_->GetCellWidth();
    const double ch = painter_->GetCellHeight();
    StatusCode status = canvas->ClearPage();
    for (int32_t i = 0; i < tilesDown_ && status == kStatusOk; ++i) {
        for (int32_t j = 0; j < tilesAcross_ && status == kStatusOk; ++j) {
            const int64_t tile = j + int64_t{tilesAcross_} * (int64_t{page} * tilesDown_ + i);
            if (tile >= painter_->GetTileCount()) continue;
            // The tile starts one gap inside its cell, which leaves the band for the cut marks
            // free.
            painter_->SetOrigin(g + cw * j, g + ch * i);
            status = painter_->PaintTile(canvas, static_cast<int32_t>(tile), unitFlag);
            // PaintCutMarks measures from the cell's corner, so the origin moves back by the gap
            // before the edges are drawn.
            painter_->SetOrigin(cw * j, ch * i);
            for (int32_t side : {1, 2, 0, 3})
                if (status == kStatusOk) status = painter_->PaintCutMarks(canvas, side);
        }
    }
    painter_->SetOrigin(savedX, savedY);
    return status;
}
