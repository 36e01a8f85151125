// Real colours, the distance to another document's gamut, the rescan
// correction and the ink coverage.
#include "filters/Conversion/ColorLimitFilters.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetChooseAndLoad.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Models/RescanCorrection.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "gamut/GamutCore.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Windows/UiHooks.h"

#include <algorithm>
#include <new>

namespace {

enum : int16_t { kItemTolerance = 5, kItemMode = 7 };

// The order must follow kRealColorsMark, kRealColorsClip and kRealColorsShrink: the chooser's
// one-based entry is used directly as the mode.
constexpr const char* kModeTexts[] = {"IsRealColor", "Map2RealColor", "ShrinkRealColor"};
// The colour unreal colours are marked with, as RGB.
constexpr double kMarkerGrey = 128;
// The point every colour's way to the gamut boundary heads for.
constexpr double kMidGrey[kColorValueChannels] = {50, 0, 0};

// Gives null for a dialog that is not a colour window, for a window without a document and for a
// document without a data set. The set still belongs to its document, so a caller that wants to
// change it needs a clone.
const ColorDataSet* MainSetOf(TDialog* dialog)
{
    auto* window = dynamic_cast<TBasicColorDlg*>(dialog);
    THandleColor* document = window != nullptr ? window->GetDocument() : nullptr;
    return document != nullptr ? document->GetDataSet() : nullptr;
}

bool HasMainDataSet(TDialog* dialog) { return MainSetOf(dialog) != nullptr; }

} // namespace

// The item range holds a single field, so the generic dialog's parameters_[0] is the tolerance;
// Prepare and WriteParameters both rely on that index.
TCRealColorsPI::TCRealColorsPI()
{
    SetDialogNumber(kRealColorsDialog);
    SetItemRange(kItemTolerance, kItemTolerance);
}

StatusCode TCRealColorsPI::OnInitDialog()
{
    // The chooser is filled first: the generic initialisation shows the mode.
    modeChooser_.Attach(this, kItemMode);
    modeChooser_.Clear();
    for (const char* text : kModeTexts) modeChooser_.AddItem(text);
    modeChooser_.SetSelection(mode_);
    return TCGenericFilterDialog::OnInitDialog();
}

StatusCode TCRealColorsPI::ItemHit(TKelEvent* event, int16_t item)
{
    if (item == kItemMode) {
        // The clamp keeps mode_ within the three cases TransformColor knows: an empty selection of
        // 0 becomes 1, marking.
        mode_ = static_cast<int16_t>(std::clamp<int32_t>(modeChooser_.GetSelection(), 1, 3));
        return Apply();
    }
    return TCGenericFilterDialog::ItemHit(event, item);
}

StatusCode TCRealColorsPI::WriteParameters()
{
    parameters_[0] = tolerance_;
    SetItemNumber(kItemTolerance, 1, &tolerance_, "%g");
    modeChooser_.SetSelection(mode_);
    return WriteEnableOnly();
}

StatusCode TCRealColorsPI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TCGenericFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    // The tolerance is taken over only after the base preparation has succeeded, so a failed one
    // leaves the previous value in force.
    tolerance_ = parameters_[0];
    // The chooser is read only while the window is open; otherwise the run uses the mode already
    // stored.
    if (IsOpen()) mode_ = static_cast<int16_t>(std::clamp<int32_t>(modeChooser_.GetSelection(), 1, 3));
    ColorValue grey{{kMarkerGrey, kMarkerGrey, kMarkerGrey}, kColorRGB};
    std::fill(std::begin(marker_), std::end(marker_), 0.0);
    // The marker is converted once per run into the document's own colour type, so marking a
    // colour is a plain copy. It is cleared beforehand so that no channel keeps a value from an
    // earlier run with another type.
    return ColorConvert(kColorRGB, grey, sourceType_, marker_);
}

StatusCode TCRealColorsPI::TransformColor(double* values)
{
    switch (mode_) {
    case kRealColorsMark:
        // Colours that pass the test stay untouched; a failing one has all its channels replaced,
        // so nothing of the old colour remains behind the marker.
        if (GamutIsRealColor(sourceType_, values, tolerance_) == 0) std::copy_n(marker_, kColorValueChannels, values);
        return kStatusOk;
    case kRealColorsClip:
        return GamutClipToRealColor(sourceType_, values, values, tolerance_);
    case kRealColorsShrink:
        // Shrinking takes no tolerance, so the dialog's field has no effect in this mode.
        return GamutCompressToRealColor(sourceType_, values, values);
    default:
        return kStatusIllegalArgument;
    }
}

TDistance2GamutPI::~TDistance2GamutPI() { FreeReference(); }

void TDistance2GamutPI::FreeReference()
{
    // Clearing the pointer afterwards lets Prepare, AfterRun and the destructor all call this
    // without freeing the same set twice.
    DataSetFree(reference_);
    reference_ = nullptr;
}

StatusCode TDistance2GamutPI::Prepare(FilterIORecord* record)
{
    // A failed earlier run never reached AfterRun: its reference goes here.
    FreeReference();
    TDialog* chosen = UiSelectDocument(HasMainDataSet, nullptr);
    if (chosen == nullptr) return kStatusCancelled;
    StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    const ColorDataSet* set = MainSetOf(chosen);
    if (set == nullptr) return kStatusCancelled;
    // The conversion to Lab below rewrites the set, so it works on a clone and the other document
    // keeps its own values. If the conversion fails, the clone stays in reference_ until the next
    // Prepare or the destructor frees it.
    reference_ = DataSetClone(set);
    if (reference_ == nullptr) return kStatusOutOfMemory;
    status = DataSetConvertWith(reference_, kColorLab, ColorConvert);
    if (status != kStatusOk) return status;
    // The result is one number per colour, so the output is declared as grey.
    destinationType_ = kColorGray;
    return kStatusOk;
}

StatusCode TDistance2GamutPI::TransformColor(double* values)
{
    if (reference_ == nullptr) return kStatusIllegalArgument;
    ColorValue colour{};
    std::copy_n(values, kColorValueChannels, colour.values);
    colour.type = sourceType_;
    double lab[kColorValueChannels] = {};
    StatusCode status = ColorConvert(sourceType_, colour, kColorLab, lab);
    if (status != kStatusOk) return status;
    double limit[kColorValueChannels] = {};
    // Finds the limit on the line between the colour and mid grey, so the distance is measured
    // along that line and need not be the shortest way to the gamut. Colour, grey and reference
    // are all in Lab here.
    status = DataSetFindMixLimit(reference_, lab, kMidGrey, limit, nullptr);
    if (status != kStatusOk) return status;
    // The input is cleared only now, after it has been converted; the distance then stands alone
    // in the first channel.
    std::fill_n(values, kColorValueChannels, 0.0);
    values[0] = ColorDistance(lab, limit);
    return kStatusOk;
}

StatusCode TDistance2GamutPI::AfterRun(FilterIORecord* record)
{
    FreeReference();
    return TFilterDialog::AfterRun(record);
}

StatusCode TCReScanPI::Run(FilterIORecord* record)
{
    StatusCode status = TFilterDialog::Run(record);
    if (status != kStatusOk) return status;
    UiMessageBoxRequest message;
    message.text = "Select the reference file for the printed testchart!";
    UiRunMessageBox(message);
    ColorDataSet* reference = nullptr;
    status = DataSetChooseAndLoad(nullptr, 0, false, false, &reference);
    if (status != kStatusOk) return status;
    // A successful return without a set counts as a cancelled choice, so the run ends with that
    // status rather than with an uncorrected copy reported as done.
    if (reference == nullptr) return kStatusCancelled;
    // The status is kept instead of returned at once, so the reference is freed whether or not the
    // correction succeeds.
    status = ApplyRescanCorrection(reference, record->destination->GetDataSet());
    DataSetFree(reference);
    return status;
}

StatusCode TInkCoveragePI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    destinationType_ = kColorGray;
    return kStatusOk;
}

StatusCode TInkCoveragePI::TransformColor(double* values)
{
    const int16_t n = ColorGetChannelCount(sourceType_);
    // Guards both the division by n and the reads below, which must stay within the channels a
    // patch holds.
    if (n <= 0 || n > kColorValueChannels) return kStatusIllegalColorType;
    double sum = 0;
    for (int16_t c = 0; c < n; ++c) sum += values[c];
    std::fill_n(values, kColorValueChannels, 0.0);
    // CMYK values of 50, 20, 30 and 100 add up to 200 and give 200 / 4 = 50. It is the mean over
    // the channels, not the summed coverage.
    values[0] = sum / n;
    return kStatusOk;
}

TFilterDialog* NewRealColorsFilter(int32_t, intptr_t) { return new (std::nothrow) TCRealColorsPI; }
TFilterDialog* NewGamutDistanceFilter(int32_t, intptr_t) { return new (std::nothrow) TDistance2GamutPI; }
TFilterDialog* NewRescanFilter(int32_t, intptr_t) { return new (std::nothrow) TCReScanPI; }
TFilterDialog* NewInkCoverageFilter(int32_t, intptr_t) { return new (std::nothrow) TInkCoveragePI; }
