// The strip stitcher places as many cells (tiles with their cut-mark band)
// side by side and one below the other as fit the printable area, and paints
// one page of them at a time.
#pragma once
#include "charts/Painters/TCPainter.h"

class TTCStripStitcher {
public:
    // The painter stays the caller's and must be set up.
    TTCStripStitcher(double printableWidth, double printableHeight, TTCPainter* painter);
    virtual ~TTCStripStitcher() = default;

    // Clears the page and paints its tiles with their cut marks.
    virtual StatusCode PaintPage(TPaintCanvas* canvas, int32_t page, int32_t unitFlag);

    int32_t GetPageCount() const { return pageCount_; }
    int32_t GetTilesAcross() const { return tilesAcross_; }
    int32_t GetTilesDown() const { return tilesDown_; }
    // The content size of the page: the last page's for the last index, the
    // full page's for every other.
    double GetPageWidth(int32_t page) const;
    double GetPageHeight(int32_t page) const;

private:
    TTCPainter* painter_;
    int32_t tilesAcross_ = 1;
    int32_t tilesAcrossFull_ = 1;
    int32_t tilesDown_ = 1;
    int32_t tileRowsFull_ = 1;
    int32_t pageCount_ = 0;
    double fullWidth_ = 0.0;
    double fullHeight_ = 0.0;
    double lastWidth_ = 0.0;
    double lastHeight_ = 0.0;
};
