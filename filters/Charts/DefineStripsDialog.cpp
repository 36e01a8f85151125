// The strip definition dialog: device presets, the fields and their rules,
// and the geometry derived from them, all lengths snapped to whole pixels of
// the chosen resolution.
#include "filters/Charts/DefineStripsFilter.h"

#include "colordata/Documents/ColorDocument.h"
#include "filters/Charts/StripSettings.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/Text/CLocaleScope.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Files/FileDialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* kInvalidValue = "Invalid Value";
constexpr const char* kInvalidResolution = "Invalid Resolution";
constexpr int32_t kFileTypeCsv = 30;

// Lengths are in millimetres. A count other than 0 replaces the number shown in the dialog.
struct DevicePreset {
    const char* name;
    double patchWidth, patchHeight, gap;
    int32_t columns, rows; // 0: the current count is kept
};

// The order is fixed by the device kinds: SetDevice takes entry kind - 1, and OnInitDialog fills
// the chooser from this table, so an entry's chooser position is also its kind. An insertion or
// reordering here must be matched in the kStripDevice values.
const DevicePreset kPresets[] = {
    {"X-Rite DTP41", 13.0, 7.0, 1.0, 0, 25},
    {"lumivis", 10.0, 8.0, 0.75, 18, 0},
    {"Traverso", 7.0, 7.0, 0.5, 0, 0},
    {"Stripola", 7.0, 8.0, 0.0, 18, 0},
    {"Generic", 7.0, 7.0, 0.5, 0, 0},
};

// Guards the index into kPresets. The upper bound must follow the table's length when a device is
// added.
bool ValidKind(int32_t kind) { return kind >= 1 && kind <= 5; }

} // namespace

// Until OnInitDialog or SetGeometry has run, kind_ and resolution_ are both 0: SnapLength then
// gives 0 and MmToPixels returns false.
TDefineStripsPI::TDefineStripsPI()
{
    SetDialogNumber(kDefineStripsDialog);
    SetItemRange(0, 0);
}

TDefineStripsPI::~TDefineStripsPI() { ReleaseLists(); }

// Lets the recompute rules be written once for both axes. The gap has no entry because the two
// axes share one gap field.
TDefineStripsPI::AxisItems TDefineStripsPI::ItemsOf(Axis axis)
{
    if (axis == Axis::Horizontal)
        return {kStripItemPatchWidth, kStripItemFixedPatchWidth, kStripItemChartWidth, kStripItemFixedChartWidth,
                kStripItemColumns, kStripItemFixedColumns};
    return {kStripItemPatchHeight, kStripItemFixedPatchHeight, kStripItemChartHeight, kStripItemFixedChartHeight,
            kStripItemRows, kStripItemFixedRows};
}

// Rounds a length to the nearest whole pixel and returns it in millimetres again. At 76.2 dpi a
// millimetre holds 3 pixels, so 0.75 mm is 2.25 pixels, becomes 2 and comes back as 0.67 mm.
double TDefineStripsPI::SnapLength(double x) const
{
    if (!(resolution_ > 0)) return 0;
    // A length of more pixels than an integer counts lies beyond any
    // picture, and a double that large has no fraction of a pixel left to
    // snap: it stays as it is, for the layout to refuse.
    const std::optional<int64_t> pixels = NumCheckedInt<int64_t>(x * resolution_ / 25.4 + 0.5);
    if (!pixels) return x;
    // A positive length keeps at least one pixel, so thin lines and small gaps do not vanish: 0.1
    // mm at 76.2 dpi is 0.3 pixels and becomes 1. Zero stays 0, and a negative length becomes 0 as
    // well.
    const int64_t n = *pixels > 0 ? *pixels : x > 0 ? 1 : 0;
    return double(n) * 25.4 / resolution_;
}

// Converts for painting. Unlike SnapLength it has no minimum of one pixel and lets negative
// positions through. On false, out is left as it was, so the caller must check the result.
bool TDefineStripsPI::MmToPixels(int32_t* out, double x) const
{
    if (!(resolution_ > 0)) return false;
    // Beyond any picture: kept inside the integer range for the clipping.
    constexpr int32_t kFar = 1000000000;
    const std::optional<int32_t> pixels = NumClampedInt<int32_t>(resolution_ * x / 25.4 + 0.5, -kFar, kFar);
    if (!pixels) return false;
    *out = *pixels;
    return true;
}

// What the frame adds to a chart along one axis, with a the patch size and g the gap on that axis.
// The sum begins with the two outer frame lines, then adds the device's own space. The result
// depends on kind_, resolution_ and the calibration box, so those must be current before the call.
double TDefineStripsPI::FrameExtra(bool horizontal, double a, double g)
{
    double extra = 2 * SnapLength(0.5);
    switch (kind_) {
    case kStripDeviceDTP41:
        if (!horizontal) extra += SnapLength(38) + 2 * (a + g) + 4 * a;
        break;
    case kStripDeviceLumivis:
        extra += 2 * SnapLength(17);
        break;
    case kStripDeviceStripola:
        extra += horizontal ? 2 * SnapLength(1) : SnapLength(40.5) + SnapLength(38.5);
        break;
    default:
        extra += 2 * a;
        break;
    }
    // The calibration frame takes one more patch and gap on either side.
    if (IsChecked(kStripItemCalibrFrame)) extra += 2 * (a + g);
    return extra;
}

// Gaps lie only between patches, hence one fewer than the count: 25 rows of 7 mm with a 1 mm gap
// give 8 * 25 - 1 = 199 mm. RecomputeCount and RecomputePatchSize solve this same formula for its
// other terms, so the three must change together.
double TDefineStripsPI::ChartLength(bool horizontal, double size, double gap, int32_t count)
{
    double length = (size + gap) * count - gap;
    if (IsChecked(kStripItemInclFrame)) length += FrameExtra(horizontal, size, gap);
    return length;
}

bool TDefineStripsPI::IsChecked(int16_t item) { return GetItemValue(item) != 0; }

// Relies on the item numbering: each "fixed" box directly follows its edit field, as 10 and 11 or
// 23 and 24. A fixed field is also disabled, so that it can't be typed into while the rules hold
// it.
void TDefineStripsPI::SetFixed(int16_t edit, bool on)
{
    SetItemValue(static_cast<int16_t>(edit + 1), on ? 1 : 0);
    SetItemEnabled(edit, !on);
}

// The value is cleared first because several recompute methods ignore the result and go on with 0
// for a field that can't be read. The range test is written so that a NaN fails it too.
bool TDefineStripsPI::ReadRealItem(double* out, int16_t item)
{
    *out = 0;
    char text[64] = "";
    GetItemText(item, text, sizeof text);
    // An empty field reads 0.
    if (text[0] == '\0') return true;
    // The dialogs' one reader; lengths as long as twenty digits write, no
    // longer, as the field always took them.
    double value = 0;
    if (GetItemNumber(item, 1, &value) != kStatusOk || !(std::fabs(value) < 1e20)) return false;
    *out = value;
    return true;
}

// Zero is refused here, unlike in ReadRealItem, so a count read with true is at least 1. Callers
// that ignore the result get 0 and have to handle it before dividing.
bool TDefineStripsPI::ReadCountItem(int32_t* out, int16_t item)
{
    *out = 0;
    // A count is a whole number of one to nine digits, typed as any number
    // is ("1e2" is 100); any other is refused, not cut.
    double value = 0;
    if (GetItemNumber(item, 1, &value) != kStatusOk || value != std::floor(value) || !(value >= 1 && value < 1e9))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// The text is rounded to two decimals, or one for Stripola, so a value read back from its field
// can differ slightly from the one written. kind_ must therefore be set before the fields are
// filled.
void TDefineStripsPI::WriteRealItem(int16_t item, double value)
{
    // Items 13 and 15 are a "fixed" box and the Accurate item, not number fields; a write to
    // either is dropped.
    if (item == 13 || item == 15) return;
    char text[64];
    {
        // Holds the C locale while the number is formatted, so the decimal sign is a point
        // whatever the user's locale.
        CLocaleScope cLocale;
        std::snprintf(text, sizeof text, kind_ == kStripDeviceStripola ? "%.1f" : "%.2f", value);
    }
    SetItemText(item, text);
}

void TDefineStripsPI::WriteCountItem(int16_t item, int32_t value)
{
    if (item == 13 || item == 15) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetItemText(item, text);
}

// Rounds the division up, since a partly filled chart is still a chart: 450 patches at 18 * 24 =
// 432 per chart give (450 + 431) / 432 = 2. An empty document still counts as one chart, while a
// zero row or column count shows 0. The product is formed in 64 bits because two nine-digit counts
// overflow 32.
void TDefineStripsPI::WriteNumberOfCharts(int32_t columns, int32_t rows)
{
    const int64_t perChart = int64_t(columns) * rows;
    int64_t charts = 0;
    if (perChart != 0) charts = std::max<int64_t>(1, (documentCount_ + perChart - 1) / perChart);
    WriteCountItem(kStripItemCharts, static_cast<int32_t>(std::min<int64_t>(charts, INT32_MAX)));
}

// The dialog needs a live link to a colour document, whose width and height become the starting
// layout: everything on one chart. Without one it fails before any field is written.
StatusCode TDefineStripsPI::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    auto* linked = dynamic_cast<TBasicColorDlg*>(LiveLink());
    THandleColor* document = linked != nullptr ? linked->GetDocument() : nullptr;
    if (document == nullptr) return kStatusGeneralError;
    // Exactly 3 pixels per millimetre (3 * 25.4), so whole millimetres need no rounding.
    resolution_ = 76.2;
    columns_ = document->GetWidth();
    rows_ = document->GetHeight();
    documentCount_ = perChart_ = columns_ * rows_;
    charts_ = 1;
    WriteRealItem(kStripItemResolution, resolution_);
    WriteCountItem(kStripItemColumns, columns_);
    WriteCountItem(kStripItemRows, rows_);
    WriteCountItem(kStripItemDocumentColumns, columns_);
    WriteCountItem(kStripItemDocumentRows, rows_);
    WriteCountItem(kStripItemCharts, charts_);
    deviceChooser_.Attach(this, kStripItemDevice);
    for (const DevicePreset& preset : kPresets) deviceChooser_.AddItem(preset.name);
    deviceChooser_.SetSelection(1);
    // Comes last because it uses the resolution, the counts, the patch total and the filled
    // chooser set up above.
    SetDevice(kStripDeviceDTP41);
    return kStatusOk;
}

// Loads a device's preset into the fields, whether or not their "fixed" boxes are set. Only kind_
// changes among the members; sizes and counts stay in the fields until ReadGeometry takes them. So
// after Lumivis has shown its 18 columns, choosing Generic brings back the count held in columns_.
void TDefineStripsPI::SetDevice(uint32_t kind)
{
    if (!ValidKind(static_cast<int32_t>(kind))) return;
    kind_ = kind;
    if (deviceChooser_.GetSelection() != int32_t(kind)) deviceChooser_.SetSelection(int32_t(kind));
    WriteCountItem(kStripItemColumns, columns_);
    WriteCountItem(kStripItemRows, rows_);
    // Cleared before the chart lengths are worked out below, because ChartLength reads these
    // boxes: a preset's chart size is shown without a frame.
    SetItemValue(kStripItemInclFrame, 0);
    SetItemValue(kStripItemCalibrFrame, 0);
    const DevicePreset& preset = kPresets[kind - 1];
    const int32_t columns = preset.columns != 0 ? preset.columns : columns_;
    const int32_t rows = preset.rows != 0 ? preset.rows : rows_;
    WriteRealItem(kStripItemPatchWidth, preset.patchWidth);
    WriteRealItem(kStripItemPatchHeight, preset.patchHeight);
    WriteRealItem(kStripItemGap, preset.gap);
    WriteCountItem(kStripItemColumns, columns);
    WriteCountItem(kStripItemRows, rows);
    WriteRealItem(kStripItemChartWidth, ChartLength(true, preset.patchWidth, preset.gap, columns));
    WriteRealItem(kStripItemChartHeight, ChartLength(false, preset.patchHeight, preset.gap, rows));
    WriteNumberOfCharts(columns, rows);
}

// Takes the geometry from the fields. The remaining members are assigned only after every field
// has passed, so a bad one leaves the old layout in place; the resolution is the exception and is
// kept as soon as it is valid. The chart width and height fields are not read: both lengths are
// derived from patch size, gap and count.
bool TDefineStripsPI::ReadGeometry()
{
    double resolution = 0;
    if (!ReadRealItem(&resolution, kStripItemResolution) || !(resolution > 0)) return false;
    resolution_ = resolution;
    int32_t columns = 0, rows = 0, charts = 0;
    double patchWidth = 0, patchHeight = 0, gap = 0;
    // The smallest patch that can be painted: 0.33 mm at 76.2 dpi. An empty patch field reads as 0
    // and fails this test, while an empty gap is accepted as no gap.
    const double onePixel = 25.4 / resolution_;
    if (!ReadCountItem(&columns, kStripItemColumns) || !ReadCountItem(&rows, kStripItemRows)) return false;
    if (!ReadRealItem(&patchWidth, kStripItemPatchWidth) || patchWidth < onePixel) return false;
    if (!ReadRealItem(&patchHeight, kStripItemPatchHeight) || patchHeight < onePixel) return false;
    if (!ReadCountItem(&charts, kStripItemCharts)) return false;
    // A negative gap would lay patches over each other.
    if (!ReadRealItem(&gap, kStripItemGap) || gap < 0) return false;
    columns_ = columns;
    rows_ = rows;
    patchWidth_ = patchWidth;
    patchHeight_ = patchHeight;
    charts_ = charts;
    gap_ = gap;
    // Without the frame, even when the include-frame box is set; the chart fields written by
    // UpdateFromFields do add it.
    chartWidth_ = SnapLength((patchWidth_ + gap_) * columns_ - gap_);
    chartHeight_ = SnapLength((patchHeight_ + gap_) * rows_ - gap_);
    perChart_ = static_cast<int32_t>(std::min<int64_t>(int64_t(columns_) * rows_, INT32_MAX));
    return true;
}

// Sets the same members as ReadGeometry without touching the dialog's items, and changes nothing
// when it refuses. The number of charts is computed here instead of being read from a field.
StatusCode TDefineStripsPI::SetGeometry(uint32_t kind, double resolution, int32_t columns, int32_t rows,
                                        double patchWidth, double patchHeight, double gap, int32_t documentCount)
{
    // The comparisons are negated so that a NaN is refused as well. With both counts at least 1,
    // the division by perChart below can't be by zero.
    if (!ValidKind(int32_t(kind)) || !(resolution > 0) || columns <= 0 || rows <= 0 || documentCount < 0 ||
        !(patchWidth >= 25.4 / resolution) || !(patchHeight >= 25.4 / resolution) || !(gap >= 0))
        return kStatusIllegalArgument;
    kind_ = kind;
    resolution_ = resolution;
    columns_ = columns;
    rows_ = rows;
    patchWidth_ = patchWidth;
    patchHeight_ = patchHeight;
    gap_ = gap;
    documentCount_ = documentCount;
    const int64_t perChart = int64_t(columns) * rows;
    perChart_ = static_cast<int32_t>(std::min<int64_t>(perChart, INT32_MAX));
    charts_ = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(1, (documentCount + perChart - 1) / perChart), INT32_MAX));
    chartWidth_ = SnapLength((patchWidth_ + gap_) * columns_ - gap_);
    chartHeight_ = SnapLength((patchHeight_ + gap_) * rows_ - gap_);
    return kStatusOk;
}

// Reads the fields and writes them back in their display format, together with the chart lengths
// and number of charts that follow from them. The derived fields are replaced even when marked
// fixed. On false no field has been rewritten, and the caller reports the error.
bool TDefineStripsPI::UpdateFromFields()
{
    if (!ReadGeometry()) return false;
    WriteRealItem(kStripItemPatchWidth, patchWidth_);
    WriteRealItem(kStripItemPatchHeight, patchHeight_);
    WriteRealItem(kStripItemGap, gap_);
    WriteCountItem(kStripItemColumns, columns_);
    WriteCountItem(kStripItemRows, rows_);
    WriteRealItem(kStripItemChartWidth, ChartLength(true, patchWidth_, gap_, columns_));
    WriteRealItem(kStripItemChartHeight, ChartLength(false, patchHeight_, gap_, rows_));
    WriteNumberOfCharts(columns_, rows_);
    return true;
}

// Finds how many whole patches fit the chart length shown. False means the count is fixed and
// nothing was changed, which tells the caller to adjust another field instead.
bool TDefineStripsPI::RecomputeCount(Axis axis)
{
    const AxisItems items = ItemsOf(axis);
    if (IsChecked(items.fixedCount)) return false;
    const bool horizontal = axis == Axis::Horizontal;
    int32_t other = 0;
    ReadCountItem(&other, ItemsOf(horizontal ? Axis::Vertical : Axis::Horizontal).count);
    double size = 0, gap = 0, chart = 0;
    ReadRealItem(&size, items.patch);
    ReadRealItem(&gap, kStripItemGap);
    ReadRealItem(&chart, items.chart);
    // The frame is taken off first, since the chart field includes it when the box is set.
    const double net = IsChecked(kStripItemInclFrame) ? chart - FrameExtra(horizontal, size, gap) : chart;
    // ChartLength solved for the count: 199 mm with 7 mm patches and a 1 mm gap give 200 / 8 = 25.
    // A 205 mm chart gives 25.75 and also 25, as a part of a patch is not counted. A patch and gap
    // that sum to 0 give 0 instead of a division by zero.
    const double count = size + gap == 0 ? 0 : std::trunc((net + gap) / (size + gap));
    // Clamped first, because converting a double beyond the integer's range is undefined.
    const auto written = static_cast<int32_t>(std::clamp(count, -1e9, 1e9));
    WriteCountItem(items.count, written);
    WriteNumberOfCharts(horizontal ? written : other, horizontal ? other : written);
    return true;
}

// ChartLength solved for the patch size: 199 mm, 25 patches and a 1 mm gap give 200 / 25 - 1 = 7
// mm. The formula knows nothing of the frame, so the patch size is left alone while the chart
// field includes it.
void TDefineStripsPI::RecomputePatchSize(Axis axis)
{
    const AxisItems items = ItemsOf(axis);
    if (IsChecked(items.fixedPatch) || IsChecked(kStripItemInclFrame)) return;
    double chart = 0, gap = 0;
    int32_t count = 0;
    ReadRealItem(&chart, items.chart);
    ReadRealItem(&gap, kStripItemGap);
    ReadCountItem(&count, items.count);
    WriteRealItem(items.patch, count == 0 ? 0 : (chart + gap) / count - gap);
}

// False means that the chart length is fixed and was not written; CountRule then lets the patch
// size give way.
bool TDefineStripsPI::UpdateChartLength(Axis axis)
{
    const AxisItems items = ItemsOf(axis);
    if (IsChecked(items.fixedChart)) return false;
    double size = 0, gap = 0;
    int32_t count = 0;
    ReadRealItem(&size, items.patch);
    ReadRealItem(&gap, kStripItemGap);
    ReadCountItem(&count, items.count);
    WriteRealItem(items.chart, ChartLength(axis == Axis::Horizontal, size, gap, count));
    return true;
}

// After a change of count the chart length follows; if that is fixed, the patch size does. While
// either count can't be read, for instance during typing, no field is touched.
void TDefineStripsPI::CountRule(Axis axis)
{
    int32_t columns = 0, rows = 0;
    if (!ReadCountItem(&columns, kStripItemColumns) || !ReadCountItem(&rows, kStripItemRows)) return;
    WriteNumberOfCharts(columns, rows);
    if (!UpdateChartLength(axis)) RecomputePatchSize(axis);
}

// After a change of patch size or gap the count gives way first, within the chart length shown.
// Only with a fixed count does the chart length follow.
void TDefineStripsPI::PatchAction(Axis axis)
{
    if (!RecomputeCount(axis) && !IsChecked(ItemsOf(axis).fixedChart)) UpdateChartLength(axis);
}

// After a change of chart length the count gives way first, and with a fixed count the patch size.
void TDefineStripsPI::ChartAction(Axis axis)
{
    if (!RecomputeCount(axis)) RecomputePatchSize(axis);
}

// Each edit field leads to the rule for its axis; the gap belongs to both axes and runs the rule
// twice. Invalid input is reported in a message box, and the dialog stays open.
StatusCode TDefineStripsPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case 1:
        if (!ReadGeometry()) {
            UiMessageBox(kInvalidValue, 0, "", GetWindow(), 0, 0);
            return kStatusIllegalArgument;
        }
        // A layout the run would refuse is refused here, before the dialog
        // closes, so that the values can be corrected.
        if (const StatusCode refused = RefuseLayout(); refused != kStatusOk) return refused;
        return AcceptAndClose();
    case kStripItemDevice:
        SetDevice(static_cast<uint32_t>(deviceChooser_.GetSelection()));
        return kStatusOk;
    case kStripItemReset: {
        double resolution = 0;
        // The resolution has to be taken over before SetDevice, which snaps with resolution_. If
        // the field is invalid, the last good value is put back and the preset is still loaded.
        if (ReadRealItem(&resolution, kStripItemResolution) && resolution > 0) {
            resolution_ = resolution;
        } else {
            UiMessageBox(kInvalidResolution, 0, "", GetWindow(), 0, 0);
            WriteRealItem(kStripItemResolution, resolution_);
        }
        SetDevice(kind_);
        return kStatusOk;
    }
    case kStripItemUpdate:
        if (!UpdateFromFields()) UiMessageBox(kInvalidValue, 0, "", GetWindow(), 0, 0);
        return kStatusOk;
    case kStripItemOptimize: {
        double r = 0;
        if (!ReadRealItem(&r, kStripItemResolution) || !(r > 0)) r = 72;
        // Rounds the resolution up to a whole number of pixels per millimetre: 72 gives 97.39 /
        // 25.4 = 3.83, cut to 3, and so 76.2. Adding 25.39 rather than 25.4 keeps a value that is
        // already a multiple from moving up a step. Only the field changes here; resolution_
        // follows when the fields are next read.
        const double n = std::trunc((std::min(r, 1e12) + 25.39) / 25.4);
        WriteRealItem(kStripItemResolution, n * 25.4);
        return kStatusOk;
    }
    case kStripItemPatchWidth: PatchAction(Axis::Horizontal); return kStatusOk;
    case kStripItemPatchHeight: PatchAction(Axis::Vertical); return kStatusOk;
    case kStripItemGap:
        PatchAction(Axis::Horizontal);
        PatchAction(Axis::Vertical);
        return kStatusOk;
    case kStripItemAccurate:
        // Shows the sizes as they will be painted: at 76.2 dpi a 0.75 mm gap is rewritten as 0.67.
        // An empty gap stays 0, as SnapLength adds no pixel to zero.
        for (const int16_t field : {kStripItemPatchWidth, kStripItemPatchHeight, kStripItemGap}) {
            double value = 0;
            ReadRealItem(&value, field);
            WriteRealItem(field, SnapLength(value));
        }
        if (!UpdateFromFields()) UiMessageBox(kInvalidValue, 0, "", GetWindow(), 0, 0);
        return kStatusOk;
    case kStripItemChartWidth: ChartAction(Axis::Horizontal); return kStatusOk;
    case kStripItemChartHeight: ChartAction(Axis::Vertical); return kStatusOk;
    case kStripItemFixedPatchWidth:
    case kStripItemFixedPatchHeight:
    case kStripItemFixedChartWidth:
    case kStripItemFixedChartHeight:
    case kStripItemFixedColumns:
    case kStripItemFixedRows: {
        // The click toggles the box through SetFixed, which expects the edit field, one number
        // lower. Fixing a field changes no values, but releasing one lets both axes settle again.
        const bool wasFixed = IsChecked(item);
        SetFixed(static_cast<int16_t>(item - 1), !wasFixed);
        if (wasFixed) {
            CountRule(Axis::Horizontal);
            CountRule(Axis::Vertical);
        }
        return kStatusOk;
    }
    case kStripItemInclFrame:
    case kStripItemCalibrFrame:
        SetItemValue(item, IsChecked(item) ? 0 : 1);
        CountRule(Axis::Horizontal);
        CountRule(Axis::Vertical);
        return kStatusOk;
    case kStripItemColumns: CountRule(Axis::Horizontal); return kStatusOk;
    case kStripItemRows: CountRule(Axis::Vertical); return kStatusOk;
    case kStripItemSaveSettings: return SaveSettings();
    case kStripItemLoadSettings: return LoadSettings();
    default:
        return TCGenericFilterDialog::ItemHit(event, item);
    }
}

// Margins depend on the device and patch size, so they are set before the base class prepares the
// run.
StatusCode TDefineStripsPI::Prepare(FilterIORecord* record)
{
    SetMargins();
    return TCGenericFilterDialog::Prepare(record);
}

// Space between the frame line and the patch area, from kind_, the patch size and the resolution.
// It has to be repeated whenever one of these changes; RefuseLayout and Prepare both do so.
void TDefineStripsPI::SetMargins()
{
    switch (kind_) {
    case kStripDeviceDTP41:
        left_ = right_ = 0;
        top_ = SnapLength(38) + 2 * patchHeight_;
        bottom_ = 2 * patchHeight_;
        break;
    case kStripDeviceLumivis:
        left_ = right_ = top_ = bottom_ = SnapLength(17);
        break;
    case kStripDeviceStripola:
        left_ = right_ = SnapLength(1);
        top_ = SnapLength(38.5);
        bottom_ = SnapLength(40.5);
        break;
    default:
        left_ = right_ = patchWidth_;
        top_ = bottom_ = 2 * patchHeight_;
        break;
    }
}

// Measures the layout just read by ReadGeometry and reports the first limit it exceeds: picture
// side, then patches, then number of charts. The margins come first because the picture size
// includes them.
StatusCode TDefineStripsPI::RefuseLayout()
{
    SetMargins();
    MeasurePicture();
    std::string why;
    double width = 0, height = 0;
    char text[1024] = "";
    if (PicturePixels(&width, &height) == kStatusTooManyPatches) {
        // Width is named first when both sides are too large. The negated test also counts a NaN
        // width as too wide.
        const bool across = !(width <= kStripMaxPixels);
        std::snprintf(text, sizeof text, LangGetString(across ? kTextStripPictureWide : kTextStripPictureHigh),
                      across ? width : height, resolution_);
        why = text;
    } else if (const StatusCode patches = CheckLayoutPatches(); patches != kStatusOk) {
        UiStatusWords(patches, &why);
    } else if (charts_ > kStripMaxCharts) {
        std::snprintf(text, sizeof text, LangGetString(kTextStripTooManyCharts), int(charts_), int(kStripMaxCharts));
        why = text;
    }
    if (why.empty()) return kStatusOk;
    // Said here, with the dialog and its values still up to be corrected;
    // the 20002 keeps the refusal from being shown a second time.
    UiMessageBox(why.c_str(), 1, nullptr, GetWindow(), 0, 0);
    return kStatusCancelled;
}

// Settings and definition files.

std::string TDefineStripsPI::SettingsText()
{
    // Text fields are saved as displayed, the boxes and the device as numbers. The device comes
    // from the chooser, whose 1-based selection is the number ApplySettingsText checks with
    // ValidKind.
    return StripSettingsFormat([this](const StripSettingsRow& row) -> std::string {
        if (row.number) {
            const int32_t value = row.item == kStripItemDevice ? deviceChooser_.GetSelection() : GetItemValue(row.item);
            return std::to_string(value);
        }
        char text[128] = "";
        GetItemText(row.item, text, sizeof text);
        return text;
    });
}

void TDefineStripsPI::ApplySettingsText(const char* text)
{
    StripSettingsParse(text, [this](const StripSettingsRow& row, const char* value) {
        if (!row.number) {
            SetItemText(row.item, value);
            return;
        }
        int32_t number = 0;
        // A number that can't be read leaves its item as it was, and the remaining rows are still
        // applied.
        if (!StripSettingsNumber(value, &number)) return;
        if (row.item == kStripItemDevice) {
            // The device as saved, without its preset: the fields follow.
            if (!ValidKind(number)) return;
            deviceChooser_.SetSelection(number);
            kind_ = static_cast<uint32_t>(number);
        } else if (row.item == kStripItemInclFrame || row.item == kStripItemCalibrFrame) {
            SetItemValue(row.item, number != 0 ? 1 : 0);
        } else {
            // The other numeric rows are "fixed" boxes. They go through SetFixed so that the edit
            // field before each is enabled or disabled to match.
            SetFixed(static_cast<int16_t>(row.item - 1), number != 0);
        }
    });
    if (!UpdateFromFields()) UiMessageBox(kInvalidValue, 0, "", GetWindow(), 0, 0);
}

StatusCode TDefineStripsPI::SaveSettings()
{
    char path[1024] = "";
    // Leaving the file dialog without a path is not an error here: the strip dialog carries on.
    if (UiGetSaveFileName(path, "TXT", kFileTypeText, GetWindow(), nullptr) != kStatusOk) return kStatusOk;
    const std::string text = SettingsText();
    return AtomicSaveBytes(path, text.data(), text.size());
}

// Reads the whole file before applying any of it, so a failed read changes no item from a partial
// text. Cancelling counts as success, while open and read errors are returned after the fields
// have been refreshed.
StatusCode TDefineStripsPI::LoadSettings()
{
    char path[1024] = "";
    StatusCode status = UiGetOpenFileName(path, kFileTypeText, GetWindow(), "TXT", nullptr);
    if (status == kStatusOk) {
        std::FILE* file = nullptr;
        status = FileOpen(path, kFileModeRead, &file);
        if (status == kStatusOk) {
            std::string text;
            char block[4096];
            size_t got = 0;
            try {
                while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
            } catch (const std::bad_alloc&) {
                // Caught here so that the file is still closed below.
                status = kStatusOutOfMemory;
            }
            // fread returns 0 both at the end of the file and on an error; only ferror tells them
            // apart.
            if (status == kStatusOk && std::ferror(file)) status = kStatusFileReadFailed;
            std::fclose(file);
            if (status == kStatusOk) {
                ApplySettingsText(text.c_str());
                return kStatusOk;
            }
        }
    }
    if (!UpdateFromFields()) UiMessageBox(kInvalidValue, 0, "", GetWindow(), 0, 0);
    return status == kStatusCancelled ? StatusCode{kStatusOk} : status;
}

std::optional<ChartDefinitionValues> TDefineStripsPI::DefinitionValues()
{
    const double L = SnapLength(0.5);
    const double I = SnapLength(5), G = SnapLength(1.5), S = SnapLength(5), T = SnapLength(7);
    const double Wa = areaWidth_, Ha = areaHeight_, pw = patchWidth_, ph = patchHeight_;
    const double B = Wa - 2 * I;
    bool fits = true;
    // A length that doesn't fit is noted in fits and stands as 0 for the moment; the check at the
    // end then drops the whole set, so no such 0 reaches a file.
    auto tenths = [&fits](double mm) {
        const std::optional<int32_t> value = ChartDefinitionTenths(mm);
        fits = fits && value.has_value();
        return value.value_or(0);
    };
    ChartDefinitionValues v;
    v.chartSize[0] = tenths(2 * L + left_ + right_ + Wa);
    v.chartSize[1] = tenths(2 * L + top_ + bottom_ + Ha);
    // The centre of the bar, and so of the patch area. With L 0.5, a left margin of 7 and an area
    // 100 wide, B is 90 and the centre 0.5 + 7 + 5 + 45 = 57.5 mm, or 575 tenths.
    v.smallBarPos[0] = tenths(L + left_ + I + B / 2);
    v.smallBarPos[1] = tenths(L + top_ - G - S / 2);
    v.smallBarSize[0] = tenths(B);
    v.smallBarSize[1] = tenths(S);
    v.largeBarPos[0] = v.smallBarPos[0];
    v.largeBarPos[1] = tenths(L + top_ + Ha + G + T / 2);
    v.largeBarSize[0] = v.smallBarSize[0];
    v.largeBarSize[1] = tenths(T);
    v.patchArray[0] = columns_;
    v.patchArray[1] = rows_;
    v.firstPatchPos[0] = tenths(L + left_ + pw / 2);
    v.firstPatchPos[1] = tenths(L + top_ + ph / 2);
    v.lastPatchPos[0] = tenths(L + left_ + Wa - pw / 2);
    v.lastPatchPos[1] = tenths(L + top_ + Ha - ph / 2);
    v.patchSize[0] = tenths(pw);
    v.patchSize[1] = tenths(ph);
    if (layoutList_ != nullptr) {
        // Looks up the patch in the bottom-right cell of the layout. If the list gives no index
        // for that position, the label stays empty.
        const int32_t index = layoutList_->IndexFromPosition(columns_ - 1, rows_ - 1);
        char label[128] = "";
        if (index >= 0) DataSetGetPatchLabel(layoutList_->GetDataSet(), index, label, sizeof label);
        v.lastValidPatch = label;
    }
    if (!fits) return std::nullopt;
    return v;
}

StatusCode TDefineStripsPI::WriteChartDefinition()
{
    const std::optional<ChartDefinitionValues> values = DefinitionValues();
    if (!values) return kStatusIllegalArgument;
    char path[1024] = "";
    const StatusCode status = UiGetSaveFileName(path, "CSV-File", kFileTypeCsv, GetWindow(), nullptr);
    if (status != kStatusOk) return status;
    const std::string text = ChartDefinitionText(*values, false);
    return AtomicSaveBytes(path, text.data(), text.size());
}

// Both arguments are ignored. The result is null when the memory for the filter can't be had, so
// the caller must check it.
TFilterDialog* NewDefineStripsFilter(int32_t, intptr_t) { return new (std::nothrow) TDefineStripsPI; }
