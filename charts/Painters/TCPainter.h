// Chart painters lay the patches of the chart patch list out in tiles: a
// tile is a block of patch columns with the marks its instrument needs, and
// a band of gap width around it carries dashed cut marks. The generic
// painter is the plain grid of the data set's rows in one tile.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "charts/Canvases/PaintCanvas.h"
#include "charts/TCPatchList.h"

// The notice the instrument painters print under each tile.
inline constexpr const char* kTCTileLabel = "Cut at dashed line";
inline constexpr const char* kTCCaptionTemplate =
    "Testchart page %d of %d, Size: %.3lg x %.3lg %s, Total patches: %d";

class TTCPainter {
public:
    TTCPainter() = default;
    TTCPainter(const TTCPainter&) = delete;
    TTCPainter& operator=(const TTCPainter&) = delete;
    virtual ~TTCPainter() = default;

    // Lays out the chart for the printable area: patch size, grid, painting
    // list (rebuilt from the arranged patches), tile and cell size, tile
    // count. 21002 when the patches cannot be arranged.
    virtual StatusCode Setup(int16_t percent, double printableWidth, double printableHeight,
                             const TTCPatchList& chart, TTCPatchList* painting);
    virtual int16_t GetSizePercent() const { return secondPercent_; }
    virtual void ComputeGrid(double printableWidth, double printableHeight, double patchWidth, double patchHeight,
                             int16_t* columns, int16_t* rows) = 0;
    // A new set in painting order; null on failure.
    virtual ColorDataSet* ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t rows) = 0;
    virtual void TileSize(double patchWidth, double patchHeight, int16_t columns, int16_t rows, double* width,
                          double* height) = 0;
    // Paints the tile whose origin is set.
    virtual StatusCode PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag) = 0;
    // One dashed edge of the cell at the origin: 0 top, 1 right, 2 bottom, 3 left.
    virtual StatusCode PaintCutMarks(TPaintCanvas* canvas, int32_t side);
    virtual int16_t RowsForPatches(int16_t n, int16_t per) const;
    virtual int16_t TilesForPatches(int16_t n) const;
    virtual int32_t PatchesForTiles(int16_t tiles) const;
    virtual void BalanceGrid(int16_t n, int16_t capacityColumns, int16_t capacityRows, int16_t* columns,
                             int16_t* rows) const;

    // The patch size at the percent, truncated to 1/40 cm.
    void PatchSizeForPercent(int16_t percent, double* width, double* height) const;
    // Copies at most 1023 characters.
    void SetCaptionTemplate(const char* text);
    // The caption of tile t: page t + 1 of the tile count, the cell size in
    // cm (unit flag 1) or inch, and the patch count of the canvas's list.
    void FormatCaption(char* buffer, size_t length, int32_t tile, int32_t unitFlag, const TPaintCanvas* canvas) const;

    void SetOrigin(double x, double y) { originX_ = x, originY_ = y; }
    double GetOriginX() const { return originX_; }
    double GetOriginY() const { return originY_; }
    double GetPatchWidth() const { return patchWidth_; }
    double GetPatchHeight() const { return patchHeight_; }
    int16_t GetColumns() const { return columns_; }
    int16_t GetRows() const { return rows_; }
    int16_t GetCapacityColumns() const { return capacityColumns_; }
    int16_t GetCapacityRows() const { return capacityRows_; }
    double GetTileWidth() const { return tileWidth_; }
    double GetTileHeight() const { return tileHeight_; }
    double GetCellWidth() const { return cellWidth_; }
    double GetCellHeight() const { return cellHeight_; }
    double GetGap() const { return gap_; }
    int16_t GetTileCount() const { return tileCount_; }
    const char* GetTileLabel() const { return kTCTileLabel; }

protected:
    // Tile count and cell size from the tile size and the painting list.
    void FinishLayout(const TTCPatchList& painting);

    double largestWidth_ = 1.0;
    double largestHeight_ = 1.0;
    double smallestWidth_ = 0.5;
    double smallestHeight_ = 0.5;
    double gap_ = 0.05;
    int16_t percent_ = 0;
    int16_t secondPercent_ = 0;
    double patchWidth_ = 0.5;
    double patchHeight_ = 0.5;
    int16_t capacityColumns_ = 10;
    int16_t capacityRows_ = 10;
    int16_t columns_ = 10;
    int16_t rows_ = 10;
    double tileWidth_ = 15.0;
    double tileHeight_ = 15.0;
    double cellWidth_ = 16.0;
    double cellHeight_ = 16.0;
    int16_t tileCount_ = 1;
    double originX_ = 0.0;
    double originY_ = 0.0;
    std::string captionTemplate_ = kTCCaptionTemplate;
    double titleTextSize_ = 0.4;
    double captionTextSize_ = 0.35;
    double labelTextSize_ = 0.35;
    double stripLabelSize_ = 0.4;
};

// The plain grid: one tile of the data set's rows, as large as the grid
// whatever the paper, without gap.
class TGenericTCPainter : public TTCPainter {
public:
    TGenericTCPainter();
    StatusCode Setup(int16_t percent, double printableWidth, double printableHeight, const TTCPatchList& chart,
                     TTCPatchList* painting) override;
    void ComputeGrid(double, double, double, double, int16_t*, int16_t*) override {}
    ColorDataSet* ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t rows) override;
    void TileSize(double patchWidth, double patchHeight, int16_t columns, int16_t rows, double* width,
                  double* height) override;
    StatusCode PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag) override;
};

// A dashed line of the thickness (across the line) and length made of filled
// rectangles: dashes of 0.25 cm with gaps of 0.25 cm, the spare length shared
// by both ends; a line shorter than 0.25 cm draws nothing.
StatusCode DrawDashedLine(TPaintCanvas* canvas, double x, double y, double thickness, double length,
                          bool vertical, uint16_t colour);
