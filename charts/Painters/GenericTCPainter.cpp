// The generic painter: the patches in the rows of the source data set, one
// tile as large as the grid, no gap and no marks.
#include "charts/Painters/TCPainter.h"

#include <algorithm>

// Lays the whole chart out as a single gapless tile, with patch edges between 0.025 and 2.5. Setup
// must run first: it fills the painting list and fixes the patch size, grid and tile size that
// PaintTile then reads. A source row runs downwards on the page, so the row length becomes rows_
// and the number of source rows becomes columns_.
TGenericTCPainter::TGenericTCPainter()
{
    largestWidth_ = 2.5;
    largestHeight_ = 2.5;
    smallestWidth_ = 0.025;
    smallestHeight_ = 0.025;
    gap_ = 0.0;
}

StatusCode TGenericTCPainter::Setup(int16_t percent, double, double, const TTCPatchList& chart,
                                    TTCPatchList* painting)
{
    // A failure here does not stop the geometry below; the status is handed back at the end.
    const StatusCode status = painting->SetFromDataSet(chart.GetDataSet());
    percent_ = percent;
    PatchSizeForPercent(percent, &patchWidth_, &patchHeight_);
    // A row length below 1 counts as 1, as the data-set layouts do.
    const int32_t rowLength = std::max<int32_t>(DataSetGetRowLength(chart.GetDataSet()), 1);
    // rows_ has 16 bits, so a longer row length is held at INT16_MAX before the cast.
    rows_ = capacityRows_ = static_cast<int16_t>(std::min<int32_t>(rowLength, INT16_MAX));
    columns_ = capacityColumns_ = RowsForPatches(static_cast<int16_t>(painting->GetCount()), rows_);
    TileSize(patchWidth_, patchHeight_, columns_, rows_, &tileWidth_, &tileHeight_);
    cellWidth_ = tileWidth_;
    cellHeight_ = tileHeight_;
    tileCount_ = 1;
    return status;
}

ColorDataSet* TGenericTCPainter::ArrangePatches(const ColorDataSet* set, int16_t, int16_t)
{
    // The caller gets a set of its own and the source stays unchanged.
    return DataSetClone(set);
}

void TGenericTCPainter::TileSize(double patchWidth, double patchHeight, int16_t columns, int16_t rows,
                                 double* width, double* height)
{
    *width = columns * patchWidth;
    *height = rows * patchHeight;
}

StatusCode TGenericTCPainter::PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t)
{
    const TTCPatchList* list = canvas->GetPatchList();
    if (list == nullptr) return kStatusOutOfMemory;
    const int32_t count = list->GetCount();
    for (int32_t i = 0; i < columns_; ++i) {
        for (int32_t j = 0; j < rows_; ++j) {
            // Counts down a column first, then across: with 4 rows, i = 1 and j = 2 give index 6.
            const int64_t index = j + int64_t{rows_} * (int64_t{columns_} * tile + i);
            // The last column may be only partly filled: 10 patches in 3 columns of 4 leave places
            // 10 and 11 unpainted.
            if (index >= count) continue;
            const StatusCode status = canvas->FillRect(originX_ + i * patchWidth_, originY_ + j * patchHeight_,
                                                       patchWidth_, patchHeight_, static_cast<uint16_t>(index), 0);
            if (status != kStatusOk) return status;
        }
    }
    return kStatusOk;
}
