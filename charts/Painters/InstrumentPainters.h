// The painters of charts that an instrument reads by itself: vertical strips
// fed through a strip reader, horizontal strips with strip codes, one strip
// block with position bars, and a patch field with corner frames for a
// scanning table. Each adds its own grid, arrangement, tile size and marks
// to the painter base.
#pragma once
#include <memory>
#include <string>

#include "charts/Painters/TCPainter.h"

// Attribute keys the measuring dialogs read from an arranged chart.
inline constexpr const char* kDtpPatchHeightKey = "KELDTP41_51PATCHHEIGHT";
inline constexpr const char* kDtpGapHeightKey = "KELDTP41_51GAPHEIGHT";
inline constexpr const char* kMeasurementModeKey = "Measurement_mode";
inline constexpr const char* kCorrColorantsKey = "CORR_COLORANTS_COUNT";
inline constexpr const char* kStripolaCsvKey = "STRIPOLA_CSV";
inline constexpr const char* kNumberOfStripsKey = "NumberOfStrips";

// Strip readers: one data-set row per vertical strip, a start and an end bar,
// and a separator between two light patches so that the reader finds the
// patch edge.
class TDtp41_51TCPainter : public TTCPainter {
public:
    TDtp41_51TCPainter();
    ~TDtp41_51TCPainter() override;
    void ComputeGrid(double printableWidth, double printableHeight, double patchWidth, double patchHeight,
                     int16_t* columns, int16_t* rows) override;
    ColorDataSet* ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t rows) override;
    void TileSize(double patchWidth, double patchHeight, int16_t columns, int16_t rows, double* width,
                  double* height) override;
    StatusCode PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag) override;

private:
    ColorDataSet* kept_ = nullptr;  // the last arrangement, for the lightness test
};

// Horizontal strips of positions; the chart's first strip calibrates the
// instrument and every other strip carries its number in code colours.
class TLumivisTCPainter : public TTCPainter {
public:
    // A maximum strip length below 27 cm counts as 27.
    explicit TLumivisTCPainter(double maximumStripLength);
    void ComputeGrid(double printableWidth, double printableHeight, double patchWidth, double patchHeight,
                     int16_t* columns, int16_t* rows) override;
    ColorDataSet* ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t rows) override;
    void TileSize(double patchWidth, double patchHeight, int16_t columns, int16_t rows, double* width,
                  double* height) override;
    StatusCode PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag) override;
    int16_t RowsForPatches(int16_t n, int16_t per) const override;
    int32_t PatchesForTiles(int16_t tiles) const override;
    double GetMaximumStripLength() const { return maximumStripLength_; }

private:
    double maximumStripLength_ = 27.0;
};

// One block of strips per tile between a small and a large position bar,
// with leaders for feeding the sheet and the chart's definition text.
class TStripolaTCPainter : public TTCPainter {
public:
    // Feeds in percent, each held to 0..100.
    TStripolaTCPainter(int32_t leadingFeed, int32_t trailingFeed);
    void ComputeGrid(double printableWidth, double printableHeight, double patchWidth, double patchHeight,
                     int16_t* columns, int16_t* rows) override;
    ColorDataSet* ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t rows) override;
    void TileSize(double patchWidth, double patchHeight, int16_t columns, int16_t rows, double* width,
                  double* height) override;
    StatusCode PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag) override;
    double GetTopLeader() const { return topLeader_; }
    double GetBottomLeader() const { return bottomLeader_; }
    double GetBlockWidth() const { return blockWidth_; }
    double GetSideMargin() const { return sideMargin_; }

private:
    int32_t leadingFeed_ = 50;
    int32_t trailingFeed_ = 50;
    double topLeader_ = 5.6;
    double bottomLeader_ = 5.6;
    double blockWidth_ = 0.0;
    double sideMargin_ = 0.4;
};

// A field of square patches with frames around three corner places, which
// the scanning table uses to find the field.
class TTraversoTCPainter : public TTCPainter {
public:
    TTraversoTCPainter();
    void ComputeGrid(double printableWidth, double printableHeight, double patchWidth, double patchHeight,
                     int16_t* columns, int16_t* rows) override;
    ColorDataSet* ArrangePatches(const ColorDataSet* set, int16_t columns, int16_t rows) override;
    void TileSize(double patchWidth, double patchHeight, int16_t columns, int16_t rows, double* width,
                  double* height) override;
    StatusCode PaintTile(TPaintCanvas* canvas, int32_t tile, int32_t unitFlag) override;
    void BalanceGrid(int16_t n, int16_t capacityColumns, int16_t capacityRows, int16_t* columns,
                     int16_t* rows) const override;
};

// The paper colour of a type: 255 in every channel of 'RGB ', else each
// channel's minimum. values takes the type's channel count.
void PaperValuesForType(ColorDataType type, double* values);
// A new set of the set's type with row length b: the patches in order, then
// paper up to a x b patches with the pad flag; the attributes copied. Null
// when the set cannot be made.
ColorDataSet* ReflowIntoRows(const ColorDataSet* set, int32_t a, int32_t b, bool pad);
bool DataSetIsNColor(const ColorDataSet* set);
// The strip chart with calibration strip and strip codes from a set of Q
// rows of f patches: (f + 1) x (Q + 3) patches in rows of f + 1. Null on
// failure.
ColorDataSet* ArrangeCorrelationChart(const ColorDataSet* set);
// The chart definition text of a strip block (lengths in cm), its lines
// separated by '|'.
struct StripolaGeometry {
    double tileWidth, tileHeight;
    double blockWidth, sideMargin, topLeader;
    double patchWidth, patchHeight;
    int32_t columns, rows;
};
std::string StripolaChartDefinition(const StripolaGeometry& geometry, const char* lastValidPatch);

// The patch's Lab (ten values) in the set: through the mixing prediction for
// an n-colour set with ink Labs, else converted. The conversion's status.
StatusCode PainterPatchLab(const ColorDataSet* set, const ColorDataSet* inkLabs, int32_t index, double* lab);
// The floor of a count of patches; lengths are multiples of 0.025 cm, so a
// binary rounding just below a whole number must not cost a patch.
int16_t PainterFloorCount(double value);
struct PainterSetFreer {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using PainterSetHolder = std::unique_ptr<ColorDataSet, PainterSetFreer>;
// Copies a text cut to at most length - 1 characters.
std::string PainterCut(const char* text, size_t length);
