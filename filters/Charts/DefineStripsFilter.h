// "Testchart Define": lays the patches of a chart document out as printable
// strip charts for one of five measuring devices. The dialog derives the
// geometry (patch and chart sizes, counts, resolution, all snapped to whole
// pixels); a run paints each chart as a picture, keeps the whole layout as a
// chart document, and opens every further picture and list in a window.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "filters/Charts/ChartDefinitionText.h"
#include "filters/GenericFilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstdint>
#include <string>
#include <vector>

class THandleColor;
class THandleTC;

inline constexpr int16_t kDefineStripsDialog = 873;

// Device kinds: the 1-based entries of the device chooser.
enum : uint32_t {
    kStripDeviceDTP41 = 1,
    kStripDeviceLumivis = 2,
    kStripDeviceTraverso = 3,
    kStripDeviceStripola = 4,
    kStripDeviceGeneric = 5,
};

// The dialog's items.
enum : int16_t {
    kStripItemDevice = 5,
    kStripItemReset = 6,
    kStripItemUpdate = 7,
    kStripItemResolution = 8,
    kStripItemOptimize = 9,
    kStripItemPatchWidth = 10,
    kStripItemFixedPatchWidth = 11,
    kStripItemPatchHeight = 12,
    kStripItemFixedPatchHeight = 13,
    kStripItemGap = 14,
    kStripItemAccurate = 15,
    kStripItemChartWidth = 16,
    kStripItemFixedChartWidth = 17,
    kStripItemChartHeight = 18,
    kStripItemFixedChartHeight = 19,
    kStripItemInclFrame = 20,
    kStripItemCalibrFrame = 21,
    kStripItemCharts = 22,
    kStripItemColumns = 23,
    kStripItemFixedColumns = 24,
    kStripItemRows = 25,
    kStripItemFixedRows = 26,
    kStripItemSaveSettings = 27,
    kStripItemLoadSettings = 28,
    kStripItemDocumentColumns = 45,
    kStripItemDocumentRows = 48,
};

// The words of a layout refused on OK: the picture's side (pixels, then the
// resolution) and the number of charts (the count, then the most).
enum : int32_t { kTextStripPictureWide = 8731, kTextStripPictureHigh = 8732, kTextStripTooManyCharts = 8733 };

// More charts than this are not made in one run.
inline constexpr int32_t kStripMaxCharts = 99;
// Layout positions are 16-bit: no picture side may exceed this many pixels.
inline constexpr int32_t kStripMaxPixels = 32767;

class TDefineStripsPI : public TCGenericFilterDialog {
public:
    TDefineStripsPI();
    ~TDefineStripsPI() override;

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // The fields are read by OK itself; the generic parameter grid is empty.
    StatusCode ReadParameters() override { return kStatusOk; }
    StatusCode WriteParameters() override { return WriteEnableOnly(); }
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;

    // Geometry.
    double SnapLength(double millimetres) const;
    bool MmToPixels(int32_t* out, double millimetres) const;
    double FrameExtra(bool horizontal, double size, double gap);
    double ChartLength(bool horizontal, double size, double gap, int32_t count);
    void SetDevice(uint32_t kind);
    bool ReadGeometry();
    bool UpdateFromFields();
    // The geometry as OK would read it from the fields, for runs without the
    // dialog: the device kind, resolution, patches per chart, patch size and
    // gap; the chart sizes and the number of charts for documentCount
    // patches follow. 20003 for values OK would refuse.
    StatusCode SetGeometry(uint32_t kind, double resolution, int32_t columns, int32_t rows, double patchWidth,
                           double patchHeight, double gap, int32_t documentCount);

    // Field access: false for an invalid field (the value then reads 0).
    bool ReadRealItem(double* out, int16_t item);
    bool ReadCountItem(int32_t* out, int16_t item);
    void WriteRealItem(int16_t item, double value);
    void WriteCountItem(int16_t item, int32_t value);
    void SetFixed(int16_t edit, bool on);
    bool IsChecked(int16_t item);

    // The chart definition file through the "CSV-File" save dialog; the
    // dialog's status when cancelled, else that of the write. A geometry
    // the file cannot state is refused (20003) before the dialog.
    StatusCode WriteChartDefinition();
    // The definition values of the current geometry, in tenths of a mm;
    // nothing when a length has more tenths than the integers count.
    std::optional<ChartDefinitionValues> DefinitionValues();
    StatusCode SaveSettings();
    StatusCode LoadSettings();
    // Applies a settings text to the items, then recomputes ("Update").
    void ApplySettingsText(const char* text);
    std::string SettingsText();

    // Painting into a picture document, lengths in mm.
    StatusCode FillRectMm(THandleColor* picture, double x, double y, double w, double h, const double* colour);
    // The patch at the position (x, y), the position moved along the strip
    // by the patch, then, with a gap, the gap in its colour and the position
    // moved by it.
    void PaintPatchAndGap(THandleColor* picture, double* position, bool horizontal, const double* patch,
                          const double* gapColour);
    StatusCode ContrastColor(const double* a, const double* b, double* out);
    void DrawDashedFrame(THandleColor* picture, double width, double height);
    void PaintCalibrationRing(THandleColor* picture, double x0, double y0);
    // Shows a document (taken over) in a new window under the title.
    StatusCode OpenResultWindow(THandleColor* document, const char* title);

    uint32_t DeviceKind() const { return kind_; }
    double Resolution() const { return resolution_; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }
    int32_t Charts() const { return charts_; }
    double PatchWidth() const { return patchWidth_; }
    double PatchHeight() const { return patchHeight_; }
    double Gap() const { return gap_; }
    double ChartWidth() const { return chartWidth_; }
    double ChartHeight() const { return chartHeight_; }
    double FrameLine() const { return SnapLength(0.5); }
    double MarginLeft() const { return left_; }
    double MarginTop() const { return top_; }
    double MarginRight() const { return right_; }
    double MarginBottom() const { return bottom_; }
    double AreaWidth() const { return areaWidth_; }
    double AreaHeight() const { return areaHeight_; }
    // The run's layout list while the filter still holds it (not handed to a
    // window); null otherwise.
    THandleTC* LayoutList() const { return layoutList_; }

private:
    enum class Axis { Horizontal, Vertical };
    struct AxisItems {
        int16_t patch, fixedPatch, chart, fixedChart, count, fixedCount;
    };
    static AxisItems ItemsOf(Axis axis);
    bool IsHorizontalStrip() const { return kind_ == kStripDeviceLumivis; }
    void WriteNumberOfCharts(int32_t columns, int32_t rows);
    bool RecomputeCount(Axis axis);
    void RecomputePatchSize(Axis axis);
    bool UpdateChartLength(Axis axis);
    void CountRule(Axis axis);
    void PatchAction(Axis axis);
    void ChartAction(Axis axis);
    void ReleaseLists();
    // The device's margins, then the patch area and picture size in mm.
    void SetMargins();
    void MeasurePicture();
    // The picture's size in pixels (0 without a resolution): 20739 when a
    // side is beyond 16-bit layout positions, 20003 when it is negative.
    StatusCode PicturePixels(double* width, double* height) const;
    // 20739 when the layout list would hold more patches than a set can.
    StatusCode CheckLayoutPatches() const;
    // A geometry that reads but that a run would refuse (a picture side,
    // the patches, the number of charts): an error box in words that name
    // what is too large, and 20002 with the dialog left open; 0 otherwise.
    StatusCode RefuseLayout();
    StatusCode FillCells(THandleColor* source);
    StatusCode PaintChart(THandleColor* picture, int32_t k);

    struct Cell {
        double colour[kColorValueChannels];
        bool holdsPatch;
    };

    TChooser deviceChooser_;
    uint32_t kind_ = 0;
    double white_[kColorValueChannels] = {};
    double black_[kColorValueChannels] = {};
    double grey_[kColorValueChannels] = {};
    double calibration_[5][kColorValueChannels] = {};
    double resolution_ = 0;
    int32_t charts_ = 0;
    double chartWidth_ = 0, chartHeight_ = 0;
    double areaWidth_ = 0, areaHeight_ = 0;
    double imageWidth_ = 0, imageHeight_ = 0;
    int32_t columns_ = 0, rows_ = 0;
    int32_t documentCount_ = 0;
    int32_t perChart_ = 0;
    double patchWidth_ = 0, patchHeight_ = 0, gap_ = 0;
    double top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
    THandleTC* layoutList_ = nullptr;
    std::vector<THandleTC*> chartLists_;
    std::vector<Cell> cells_;
    int32_t gridWidth_ = 0, gridHeight_ = 0;
};

TFilterDialog* NewDefineStripsFilter(int32_t command, intptr_t argument);
