/*
 * Reads a colour chart with a Dotrel instrument, patch by patch or a whole strip per scan, and
 * stores the readings in the chart. PrepareMeasurement builds the tables that turn a patch index
 * into strip and position and back; navigation, matching, storing and drawing depend on them, so
 * it has to run first. OnIdle takes a pending reading, has StoreCurrentPatch read, check and store
 * it, and then moves current_ on. Scans are checked against expected colours, and resultCode_
 * carries the outcome from one check to the next and on to the prompt that asks for a repeat.
 */
#include "measuring/Dialogs/DotrelDialog.h"

#include "colordata/DataSet/MeasuredCharts.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/StrUtils.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Correlation/StripCorrelator.h"
#include "measuring/Lumivis/DotrelDevice.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/NonInteractive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr int32_t kTextTitle = 15011;
constexpr int32_t kTextModeLabel = 15701;
constexpr int32_t kTextModePatch = 15702;
constexpr int32_t kTextClose = 15704;
constexpr int32_t kTextModeWithoutGaps = 15705;
constexpr int32_t kTextModeWithGaps = 15706;
constexpr int32_t kTextDelayLabel = 15210;
// The four delay texts need consecutive ids, because OnInitDialog adds 0 to 3 to this one.
constexpr int32_t kTextDelayFirst = 15222;  // "Short", "Middle", "Long", "manual"
constexpr int32_t kTextReadPatch = 15710;
constexpr int32_t kTextRepeatPatch = 15711;
constexpr int32_t kTextReadStrip = 15712;
constexpr int32_t kTextWrongCount = 15713;
constexpr int32_t kTextBorders = 15714;
constexpr int32_t kTextWrongStrip = 15715;
constexpr int32_t kTextTooManyErrors = 15716;

constexpr int32_t kDelayCount = 4;
// A chooser selection, counted from 1, and so the last entry of kDelays.
constexpr uint16_t kDelayManual = 4;
// Looked up with the selection less one: selection 2 gives 1500, the manual selection 4 the last
// and by far the longest delay.
constexpr uint32_t kDelays[kDelayCount] = {0, 1500, 3000, 0x70000000};

// A wedge strip whose every reading lies within this of the expected one is
// taken as the strip that was read.
constexpr double kWedgeMatchLimit = 40.0;
// The neutral Lab the coded-strip layout learns for an expected colour that
// cannot be read.
constexpr LvLab kDefaultLab = {50.0, 0.0, 0.0};

std::string WithText(int32_t textId, const char* value)
{
    std::string text = LangGetString(textId);
    // The value is put in by replacement and not as a printf argument, so a translation without
    // the placeholder just shows no value.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string WithNumber(int32_t textId, int32_t value)
{
    std::string text = LangGetString(textId);
    const size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return text;
}

LvLab LabOf(const ColorDataSet* set, int32_t index)
{
    // The buffer holds a whole colour of all channels, although only the first three are used.
    double v[kColorValueChannels] = {};
    // An unreadable colour becomes the neutral default instead of an error, so callers always get
    // a Lab they can compare or draw.
    if (set == nullptr || DataSetGetColor(set, index, v) != kStatusOk) return kDefaultLab;
    return {v[0], v[1], v[2]};
}

} // namespace

TMeasureDialog* MakeReadDotrelDialog() { return new (std::nothrow) TReadDotrelDialog(); }

TReadDotrelDialog::TReadDotrelDialog() : TMeasureDialog(kTextMeasurePromptStart)
{
    SetDialogNumber(kDotrelDialogTemplate);
    SetHideFlags(kMeasureHideSetup);
    delay_ = DelayOf(delayIndex_);
}

// The dialog owns only the Lab copy made in OnInitDialog; the reference it was made from is not
// freed here.
TReadDotrelDialog::~TReadDotrelDialog() { DataSetFree(displayCopy_); }

// Null without a device and for a device of another class, so each caller tests the result before
// using it.
TDotrelDevice* TReadDotrelDialog::Dotrel() const { return dynamic_cast<TDotrelDevice*>(device_); }

uint32_t TReadDotrelDialog::DelayOf(int32_t index) const
{
    // Anything outside 1 to 4 counts as the manual delay.
    return index >= 1 && index <= kDelayCount ? kDelays[index - 1] : kDelays[kDelayManual - 1];
}

// ---- strip tables -----------------------------------------------------------

int32_t TReadDotrelDialog::StripOf(int32_t index) const
{
    // Strips are counted along y and positions within a strip along x. An index outside the table
    // gives -1, and a patch without a place has a negative strip.
    return index >= 0 && size_t(index) < positions_.size() ? positions_[size_t(index)].y : -1;
}

int32_t TReadDotrelDialog::PositionOf(int32_t index) const
{
    return index >= 0 && size_t(index) < positions_.size() ? positions_[size_t(index)].x : -1;
}

int32_t TReadDotrelDialog::FirstUnmeasuredInLayout() const
{
    // Patches without a place in the layout are passed over, since no strip leads to them and the
    // run could never reach them.
    for (int32_t i = 0; i < chartCount_; ++i)
        if (StripOf(i) >= 0 && !IsMeasured(i)) return i;
    return -1;
}

int32_t TReadDotrelDialog::FindPatch(int32_t position, int32_t strip) const
{
    if (position < 0 || strip < 0 || position >= maxPositions_ || strip >= stripCount_) return -1;
    // The table is stored strip by strip: with 10 positions per strip, position 3 of strip 2 is
    // entry 23. A place without a patch holds -1.
    return indexTable_[size_t(strip) * size_t(maxPositions_) + size_t(position)];
}

int32_t TReadDotrelDialog::FindPatchForward(int32_t position, int32_t strip) const
{
    const int32_t found = FindPatch(position, strip);
    // The search goes on only from position 0, where the caller wants the start of a strip or,
    // failing that, the next patch there is. A miss at another position is final.
    if (found >= 0 || position != 0) return found;
    for (int32_t s = strip < 0 ? 0 : strip; s < stripCount_; ++s)
        for (int32_t p = 0; p < maxPositions_; ++p)
            if (const int32_t index = FindPatch(p, s); index >= 0) return index;
    return -1;
}

int32_t TReadDotrelDialog::FindPatchBackward(int32_t position, int32_t strip) const
{
    while (strip >= 0) {
        // Stepping below position 0 wraps to the end of the strip before: with 10 positions, (-1,
        // 2) goes on at (9, 1). Places past the end of a short strip hold no patch and are stepped
        // over.
        if (position < 0) {
            --strip;
            position = maxPositions_ - 1;
            continue;
        }
        if (const int32_t index = FindPatch(position, strip); index >= 0) return index;
        --position;
    }
    return -1;
}

StatusCode TReadDotrelDialog::BuildStripTables()
{
    const int32_t count = DataSetGetCount(reference_);
    const int32_t rowLength = DataSetGetRowLength(reference_);
    // The first pass notes each patch's place and the extent of the layout; the index table can be
    // sized only after it, so a second pass fills it.
    positions_.assign(size_t(count), LayoutPosition{-1, -1});
    int32_t maxPositions = 0, strips = 0;
    for (int32_t i = 0; i < count; ++i) {
        const LayoutPosition at = DataSetPositionFromIndex(count, rowLength, i);
        positions_[size_t(i)] = at;
        // A patch without a place keeps its negative position and takes no part in the extents or
        // the index table.
        if (at.x < 0 || at.y < 0) continue;
        maxPositions = std::max(maxPositions, at.x + 1);
        strips = std::max(strips, at.y + 1);
    }
    // One scan returns at most a scan buffer of readings: a longer strip
    // would be stored from past its end.
    if (maxPositions > kDotrelScanCapacity) return kStatusIllegalArgument;
    maxPositions_ = static_cast<int16_t>(maxPositions);
    stripCount_ = static_cast<int16_t>(strips);
    stripLength_.assign(size_t(strips), 0);
    indexTable_.assign(size_t(strips) * size_t(maxPositions), -1);
    for (int32_t i = 0; i < count; ++i) {
        const LayoutPosition at = positions_[size_t(i)];
        if (at.x < 0 || at.y < 0) continue;
        // Each patch overwrites the length, so the one with the highest index decides it; this
        // counts on positions rising with the index within a strip.
        stripLength_[size_t(at.y)] = at.x + 1;
        indexTable_[size_t(at.y) * size_t(maxPositions) + size_t(at.x)] = i;
    }
    return kStatusOk;
}

StatusCode TReadDotrelDialog::PrepareMeasurement()
{
    if (chart_ == nullptr || reference_ == nullptr) return kStatusNoObject;
    // The wedge table takes the reference's stored values as Lab without converting them, so a
    // wedge in another colour space is treated as an ordinary chart.
    wedgeLab_ = DataSetIsMediaWedge(reference_) && DataSetGetColorSpace(reference_) == kColorLab;
    if (TDotrelDevice* dotrel = Dotrel()) {
        // Both modes are calibrated before the run, because the mode chooser can switch between
        // single patches and scans while the dialog is open.
        const int32_t modes[] = {kLvModeScanningReflectance, kLvModeSingleReflectance};
        const StatusCode status = dotrel->CalibrateModes(modes, 2, false, nullptr);
        if (status != kStatusOk) return status;
    }
    StatusCode status = BuildStripTables();
    if (status != kStatusOk) return status;
    wedgeTable_.clear();
    if (wedgeLab_) {
        const int32_t count = DataSetGetCount(reference_);
        wedgeTable_.resize(size_t(count));
        for (int32_t c = 0; c < count; ++c) {
            const int32_t p = PositionOf(c), s = StripOf(c);
            const LvLab own = LabOf(reference_, c);
            // Position p of a strip of length n mirrors to n - 1 - p: in a strip of 10, position 2
            // pairs with 7. The middle patch of an odd strip is its own mirror.
            const int32_t mirror = s >= 0 ? FindPatch(stripLength_[size_t(s)] - p - 1, s) : -1;
            // Every patch needs a partner: a patch without a place, or a gap at the mirrored
            // position, fails the preparation.
            if (mirror < 0) return kStatusChartPatchCount;
            std::copy(own.begin(), own.end(), wedgeTable_[size_t(c)].own);
            // Stored with the partner's entry, so that each entry holds the colour expected there
            // when the strip is scanned backwards.
            std::copy(own.begin(), own.end(), wedgeTable_[size_t(mirror)].mirrored);
        }
    }
    previewStrip_ = static_cast<int16_t>(StripOf(0));
    previewPosition_ = static_cast<int16_t>(PositionOf(0));
    return kStatusOk;
}

// ---- dialog -----------------------------------------------------------------

StatusCode TReadDotrelDialog::SetUpCodedStrips()
{
    int32_t colorants = std::atoi(DataSetGetAttribute(reference_, "CORR_COLORANTS_COUNT", "0"));
    // A missing attribute or a count below 2 falls back to the channel count of the reference's
    // colour space.
    if (colorants < 2) colorants = ColorGetChannelCount(DataSetGetColorSpace(reference_));
    // stripCount_ comes from BuildStripTables, so PrepareMeasurement must have run before this
    // test means anything.
    if (DataSetGetRowLength(reference_) == 0 || stripCount_ < 5) return kStatusIllegalArgument;
    std::vector<int32_t> codes(size_t(maxPositions_), 0);
    if (maxPositions_ > 0) codes[0] = kStripCodeDark;
    if (maxPositions_ > 1) codes[1] = kStripCodeLight;
    int32_t base = kStripCodeFirstBase, data = kStripCodeFirstData;
    // The colorants' base codes come first, then data codes, and the last two positions keep code
    // 0. With 12 positions and 4 colorants, positions 2 to 5 are base, 6 to 9 data, and 10 and 11
    // stay 0.
    for (int32_t p = 2; p < maxPositions_ - 2; ++p) codes[size_t(p)] = p - 2 < colorants ? base++ : data++;
    try {
        if (!layout_.SetPatchCount(maxPositions_)) return kStatusIllegalArgument;
        layout_.SetCodes(codes.data());
    } catch (const TMultiColorException&) {
        // The layout reports bad codes by exception; it is turned into a status here so that
        // OnInitDialog can close the dialog in order.
        return kStatusIllegalArgument;
    }
    std::vector<LvLab> expected;
    ExpectedStrip(0, expected);
    // The layout first learns strip 0 from its expected colours, before anything is scanned; when
    // strip 0 is read, IdentifyCodedStrip teaches it again from the readings.
    layout_.LearnFromScan(expected.data(), nullptr, int32_t(expected.size()));
    return kStatusOk;
}

void TReadDotrelDialog::ExpectedStrip(int32_t strip, std::vector<LvLab>& out) const
{
    out.clear();
    if (strip < 0 || strip >= stripCount_) return;
    for (int32_t p = 0; p < stripLength_[size_t(strip)]; ++p) {
        const int32_t index = FindPatch(p, strip);
        // A gap is filled with the neutral colour and not left out, so that entry p still belongs
        // to position p.
        out.push_back(index >= 0 ? LabOf(displayCopy_, index) : kDefaultLab);
    }
}

StatusCode TReadDotrelDialog::OnInitDialog()
{
    StatusCode status = TMeasureDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    SetTitle(LangGetString(kTextTitle));
    SetItemTextId(kDotrelItemClose, kTextClose);
    SetItemTextId(kDotrelItemModeLabel, kTextModeLabel);

    // The expected colours as Lab, for the preview and the alignments.
    DataSetFree(displayCopy_);
    // Cleared at once, because the pointer would otherwise stay dangling when there is no expected
    // set to copy, and the destructor would free it again.
    displayCopy_ = nullptr;
    // A second set takes precedence over the reference as the source of expected colours.
    const ColorDataSet* expected = second_ != nullptr ? second_ : reference_;
    if (expected != nullptr) {
        if (DataSetIsMultiColorSet(expected)) {
            displayCopy_ = DataSetPredictToSpace(expected, kColorLab);
        } else if ((displayCopy_ = DataSetClone(expected)) != nullptr &&
                   DataSetConvertWith(displayCopy_, kColorLab, nullptr) != kStatusOk) {
            // A copy that could not be converted is dropped, since LabOf would take its values for
            // Lab; without a copy it answers with the neutral default.
            DataSetFree(displayCopy_);
            displayCopy_ = nullptr;
        }
    }

    // The selection number is used directly as scan mode here and in ItemHit, so the items must be
    // added in the order of the mode values.
    modeChooser_.Attach(this, kDotrelItemMode);
    for (const int32_t text : {kTextModePatch, kTextModeWithoutGaps, kTextModeWithGaps})
        modeChooser_.AddItem(LangGetString(text));
    const char* mode = DataSetGetAttribute(reference_, "Measurement_mode", "");
    // A chart without the attribute, or with an unknown value, starts in patch mode with all three
    // choices open; a known value disables the modes that do not suit the chart.
    scanMode_ = kDotrelScanPatch;
    codedStrips_ = false;
    if (StrCompareNoCase(mode, "patch") == 0) {
        modeChooser_.EnableItem(kDotrelScanChaotified, false);
        modeChooser_.EnableItem(kDotrelScanGap, false);
    } else if (StrCompareNoCase(mode, "chaotified") == 0) {
        modeChooser_.EnableItem(kDotrelScanGap, false);
        scanMode_ = kDotrelScanChaotified;
    } else if (StrCompareNoCase(mode, "gap") == 0 || StrCompareNoCase(mode, "correlate") == 0) {
        modeChooser_.EnableItem(kDotrelScanChaotified, false);
        scanMode_ = kDotrelScanGap;
        codedStrips_ = StrCompareNoCase(mode, "correlate") == 0;
    }
    // Must follow the making of displayCopy_, from which the layout learns its expected colours.
    if (codedStrips_ && (status = SetUpCodedStrips()) != kStatusOk) {
        Close();
        return status;
    }
    modeChooser_.SetSelection(scanMode_);
    EnableItem(kDotrelItemMode, false);
    SetItemTextId(kDotrelItemDelayLabel, kTextDelayLabel);
    delayChooser_.Attach(this, kDotrelItemDelay);
    for (int32_t i = 0; i < kDelayCount; ++i) delayChooser_.AddItem(LangGetString(kTextDelayFirst + i));
    delayChooser_.SetSelection(delayIndex_);
    EnableItem(kDotrelItemDelay, false);
    GetItemRect(kDotrelItemPreview, &previewRect_);
    if (device_ != nullptr) {
        EnableItem(kDotrelItemMode, true);
        EnableItem(kDotrelItemDelay, true);
    }
    delay_ = DelayOf(delayIndex_);
    // Needed although scanMode_ already has this value: the call also switches the instrument,
    // moves to the first patch of the strip, shows the prompt and arms the trigger.
    status = SetScanMode(scanMode_);
    if (status != kStatusOk) {
        Close();
        return status;
    }
    return kStatusOk;
}

StatusCode TReadDotrelDialog::SetScanMode(int32_t mode)
{
    if (TDotrelDevice* dotrel = Dotrel()) {
        const auto sdkMode = [](int32_t scanMode) {
            // Both strip modes use the same instrument mode; they differ only in how
            // StoreCurrentPatch checks the scan.
            return scanMode == kDotrelScanPatch ? kLvModeSingleReflectance : kLvModeScanningReflectance;
        };
        // The instrument is switched before any state of the dialog changes, so a refusal leaves
        // the dialog in its old mode.
        const StatusCode status = dotrel->SetMeasurementMode(sdkMode(mode));
        if (status != kStatusOk) {
            // A switch that failed half way can leave the instrument in the
            // new mode: it is put back into the one the chooser shows.
            if (mode != scanMode_) dotrel->SetMeasurementMode(sdkMode(scanMode_));
            modeChooser_.SetSelection(scanMode_);
            return status;
        }
    }
    // The old highlight has to go while scanMode_ still holds the old mode, because HighlightPatch
    // chooses between patch and strip by it.
    HighlightPatch(current_, false);
    scanMode_ = mode;
    EnableItem(kDotrelItemDelay, mode == kDotrelScanPatch && device_ != nullptr);
    // A new mode starts at the beginning of the current strip; when current_ has no place, the
    // strip is -1 and the search yields the first patch of the layout.
    const int32_t first = FindPatchForward(0, StripOf(current_));
    if (first >= 0 && first != current_) current_ = static_cast<int16_t>(first);
    ShowPatch(current_);
    HighlightPatch(current_, true);
    ArmTrigger();
    // Drops a measurement left from the old mode. ArmTrigger does this only in patch mode at
    // position 0, so the other cases rely on this call.
    if (TDotrelDevice* dotrel = Dotrel()) dotrel->ClearMeasurement();
    state_ = kMeasureWaiting;
    return kStatusOk;
}

StatusCode TReadDotrelDialog::ShowPrompt(bool error)
{
    std::string text;
    if (current_ >= chartCount_ || finished_) {
        text = LangGetString(kTextDotrelFinished);
    } else if (scanMode_ == kDotrelScanPatch) {
        char label[64] = {};
        DataSetGetPatchLabel(chart_, current_, label, sizeof label);
        text = WithText(error ? kTextRepeatPatch : kTextReadPatch, label);
    } else {
        int32_t id = kTextReadStrip;
        // The numbers are the kLvMatch codes: 1 an interior gap, 2 a gap at an end, 3 another
        // strip; 4 and everything else get the last text.
        if (error) id = resultCode_ == 1 ? kTextWrongCount : resultCode_ == 2 ? kTextBorders
                       : resultCode_ == 3 ? kTextWrongStrip : kTextTooManyErrors;
        // Strips count from 0 in the tables and from 1 for the user.
        text = WithNumber(id, StripOf(current_) + 1);
    }
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
    return SetItemText(kMeasureItemInfo, text.c_str());
}

StatusCode TReadDotrelDialog::ShowPatch(int32_t index)
{
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
    ShowPrompt(false);
    UpdateNavigation(index, true);
    return UpdateButtons(index);
}

StatusCode TReadDotrelDialog::UpdateButtons(int32_t index)
{
    const int32_t s = StripOf(index), p = PositionOf(index);
    const bool patchMode = scanMode_ == kDotrelScanPatch;
    const bool laterStrip = s >= 0 && FindPatchForward(0, s + 1) >= 0 && s + 1 < stripCount_;
    // The end of a strip still counts as having a later patch when another strip follows, which
    // matches the way MovePatch crosses over.
    const bool laterPatch = FindPatch(p + 1, s) >= 0 || laterStrip;
    EnableItem(kMeasureItemForward, patchMode && laterPatch);
    EnableItem(kMeasureItemBack, patchMode && index > 0);
    EnableItem(kMeasureItemRowForward, laterStrip);
    EnableItem(kMeasureItemRowBack, s > 0);
    // A scan covers a whole strip, so in the strip modes only the row arrows can be enabled.
    if (!patchMode) {
        EnableItem(kMeasureItemStart, false);
        EnableItem(kMeasureItemStop, false);
        return kStatusOk;
    }
    // While the instrument triggers by itself only Stop is at hand.
    if (autoTrigger_)
        for (const int16_t item : {int16_t(kDotrelItemDelay), int16_t(kDotrelItemMode), int16_t(kMeasureItemRowBack),
                                   int16_t(kMeasureItemBack), int16_t(kMeasureItemForward),
                                   int16_t(kMeasureItemRowForward), int16_t(kMeasureItemStart)})
            EnableItem(item, false);
    else
        // Stop gives back every control that Start took.
        for (const int16_t item : {int16_t(kDotrelItemDelay), int16_t(kDotrelItemMode), int16_t(kMeasureItemStart)})
            EnableItem(item, device_ != nullptr);
    EnableItem(kMeasureItemStop, delayIndex_ != kDelayManual && autoTrigger_);
    return kStatusOk;
}

void TReadDotrelDialog::MovePatch(bool forward)
{
    const int32_t s = StripOf(current_), p = PositionOf(current_);
    int32_t target = -1;
    if (forward) {
        target = FindPatch(p + 1, s);
        // Past the last patch of a strip, the move goes on to the first patch found from the next
        // strip on.
        if (target < 0) target = FindPatchForward(0, s + 1);
    } else {
        target = FindPatchBackward(p - 1, s);
        // Going back reopens a finished chart; otherwise ShowPrompt would keep showing the
        // finished text.
        finished_ = false;
    }
    // With no patch in that direction current_ stays where it is.
    if (target >= 0) current_ = static_cast<int16_t>(target);
    ShowPatch(current_);
    InvalidateItem(kMeasureItemGrid);
}

void TReadDotrelDialog::MoveStrip(bool forward)
{
    const int32_t s = StripOf(current_);
    int32_t target = -1;
    if (forward) {
        if (s + 1 < stripCount_) target = FindPatchForward(0, s + 1);
    } else {
        if (s > 0) target = FindPatchForward(0, s - 1);
        finished_ = false;
    }
    if (target >= 0) current_ = static_cast<int16_t>(target);
    ShowPatch(current_);
    InvalidateItem(kMeasureItemGrid);
}

StatusCode TReadDotrelDialog::ItemHit(TKelEvent* event, int16_t item)
{
    TDotrelDevice* dotrel = Dotrel();
    StatusCode status = kStatusOk;
    switch (item) {
    case kMeasureItemStart:
        // Set before UpdateButtons runs below, which leaves only Stop enabled while the instrument
        // triggers by itself.
        autoTrigger_ = scanMode_ == kDotrelScanPatch && delayIndex_ != kDelayManual;
        TMeasureDialog::ItemHit(event, item);
        UpdateButtons(current_);
        return kStatusOk;
    case kMeasureItemStop:
        if (dotrel != nullptr) dotrel->ClearMeasurement();
        autoTrigger_ = false;
        TMeasureDialog::ItemHit(event, item);
        UpdateButtons(current_);
        return kStatusOk;
    case kMeasureItemRowBack: MoveStrip(false); break;
    case kMeasureItemBack: MovePatch(false); break;
    case kMeasureItemForward: MovePatch(true); break;
    case kMeasureItemRowForward: MoveStrip(true); break;
    case kDotrelItemDelay: {
        const int32_t chosen = delayChooser_.GetSelection();
        // A selection outside the list leaves the delay in force.
        if (chosen >= 1 && chosen <= kDelayCount) delayIndex_ = static_cast<uint16_t>(chosen);
        delay_ = DelayOf(delayIndex_);
        UpdateButtons(current_);
        break;
    }
    case kDotrelItemMode: {
        const int32_t chosen = modeChooser_.GetSelection();
        // A refused switch is shown to the user; the chooser keeps the
        // mode in force.
        if (chosen >= kDotrelScanPatch && chosen <= kDotrelScanGap) status = SetScanMode(chosen);
        InvalidateItem(kMeasureItemGrid);
        break;
    }
    case kDotrelItemClose: Close(); return kStatusOk;
    default: return TMeasureDialog::ItemHit(event, item);
    }
    // This range test counts on the four arrow items having adjacent ids, from row back to row
    // forward.
    if (item >= kMeasureItemRowBack && item <= kMeasureItemRowForward) {
        instrumentLost_ = false;
        // The deadline belonged to the patch just left; without this it could trigger a reading on
        // the one moved to.
        SetDeadlineNever();
        state_ = kMeasureWaiting;
    }
    SetPreviewStrip(current_, current_);
    return status;
}

// ---- measuring --------------------------------------------------------------

void TReadDotrelDialog::NextPatch()
{
    const int32_t s = StripOf(current_), p = PositionOf(current_);
    int32_t next = -1;
    if (scanMode_ == kDotrelScanPatch) {
        next = FindPatch(p + 1, s);
        if (next < 0 && s + 1 < GetRowLength()) next = FindPatch(0, s + 1);
    } else if (s + 1 < stripCount_) {
        // In the strip modes current_ only stands for its strip, as StoreCurrentPatch works on all
        // of it; the last patch of the next strip serves for that here.
        next = FindPatch(stripLength_[size_t(s + 1)] - 1, s + 1);
    }
    // When nothing follows, current_ stays unchanged, and OnIdle takes that as the end of the
    // chart.
    if (next >= 0) current_ = static_cast<int16_t>(next);
}

void TReadDotrelDialog::ArmTrigger()
{
    if (scanMode_ == kDotrelScanPatch) {
        // At the start of a strip no deadline runs, so the user has time to move the instrument
        // over; the patches after it are due one delay from now.
        if (PositionOf(current_) == 0) {
            SetDeadlineNever();
            if (TDotrelDevice* dotrel = Dotrel()) dotrel->ClearMeasurement();
        } else {
            SetDeadlineAt(MeasureClockNow() + delay_);
        }
        return;
    }
    SetDeadlineNever();
}

StatusCode TReadDotrelDialog::ReadColor(ColorValue* color)
{
    if (scanMode_ == kDotrelScanPatch) return TMeasureDialog::ReadColor(color);
    *color = ColorValue{};
    color->type = kColorLab;
    if (readIndex_ >= 0 && readIndex_ < kDotrelScanCapacity && readIndex_ < scannedCount_)
        for (int c = 0; c < 3; ++c) color->values[c] = scanned_[readIndex_][c];
    return kStatusOk;
}

void TReadDotrelDialog::ReverseScan()
{
    // Values and spectra are reversed together, so that entry i of both stays the same reading.
    std::reverse(scanned_, scanned_ + scannedCount_);
    std::reverse(scannedSpectra_, scannedSpectra_ + scannedCount_);
}

void TReadDotrelDialog::CorrelateChaotified(int32_t first)
{
    LvLabList list;
    for (int32_t i = 0; i < scannedCount_; ++i) list.items[size_t(i)] = {scanned_[i][0], scanned_[i][1], scanned_[i][2]};
    list.count = scannedCount_;
    TLvDotrelCorrelator correlator;
    resultCode_ = correlator.Correlate(list, scannedCount_, displayCopy_, first);
    // Any other result leaves the scan as it was read; StoreCurrentPatch then stores nothing and
    // the strip is asked for again.
    if (resultCode_ != kLvMatchComplete) return;
    // Each aligned reading takes the spectrum of the reading it came from.
    Spectrum spectra[kDotrelScanCapacity] = {};
    const int32_t aligned = std::min(list.count, kDotrelScanCapacity);
    for (int32_t j = 0; j < aligned; ++j) {
        const LvLab& lab = list.items[size_t(j)];
        for (int32_t k = 0; k < scannedCount_; ++k)
            if (scanned_[k][0] == lab[0] && scanned_[k][1] == lab[1] && scanned_[k][2] == lab[2]) {
                // The source is found by exact equality of the three values. Of equal readings the
                // first is taken, and an entry without an equal keeps a spectrum of zeros.
                spectra[j] = scannedSpectra_[k];
                break;
            }
    }
    // Written back only after all spectra are collected: doing it in the loop above would
    // overwrite readings that later entries still have to find.
    for (int32_t j = 0; j < aligned; ++j) {
        for (int c = 0; c < 3; ++c) scanned_[j][c] = list.items[size_t(j)][size_t(c)];
        scannedSpectra_[j] = spectra[j];
    }
    scannedCount_ = aligned;
}

void TReadDotrelDialog::IdentifyCodedStrip(int32_t strip)
{
    std::vector<LvLab> values(static_cast<size_t>(scannedCount_));
    for (int32_t i = 0; i < scannedCount_; ++i) values[size_t(i)] = {scanned_[i][0], scanned_[i][1], scanned_[i][2]};
    try {
        if (strip > 0) {
            const int32_t base = layout_.BaseColorCount();
            // The number is treated as three digits in the count of base colours: 4 base colours
            // give 64 numbers.
            const int32_t cycle = base > 0 ? base * base * base : 1;
            const int32_t number = layout_.IdentifyStrip(values.data(), scannedSpectra_, scannedCount_);
            // Numbers start at strip 1 and repeat with each cycle: with 64 numbers, strips 1 and
            // 65 both expect 0. A negative number means that no strip was recognised.
            if (number < 0 || number != (strip - 1) % cycle) {
                resultCode_ = kLvMatchOtherStrip;
                return;
            }
            if (layout_.Symmetric()) {
                std::vector<LvLab> expected;
                ExpectedStrip(strip, expected);
                const int32_t n = std::min(int32_t(expected.size()), layout_.PatchCount());
                // For a symmetric layout the direction is settled by the expected colours of the
                // strip; n is the shorter length, so neither list is read past its end.
                if (layout_.ReversedMatchesBetter(layout_.Values().data(), expected.data(), n)) layout_.ReverseValues();
            }
        } else if (!layout_.LearnFromScan(values.data(), scannedSpectra_, scannedCount_)) {
            resultCode_ = kLvMatchOtherStrip;
            return;
        }
    } catch (const TMultiColorException&) {
        resultCode_ = kLvMatchNone;
        return;
    }
    // From here on the layout's values replace the raw scan, one per patch of the layout, and the
    // length test in StoreCurrentPatch sees this new count.
    scannedCount_ = std::min(layout_.PatchCount(), kDotrelScanCapacity);
    for (int32_t i = 0; i < scannedCount_; ++i) {
        for (int c = 0; c < 3; ++c) scanned_[i][c] = layout_.Values()[size_t(i)][size_t(c)];
        if (size_t(i) < layout_.Spectra().size()) scannedSpectra_[i] = layout_.Spectra()[size_t(i)];
    }
}

void TReadDotrelDialog::MatchWedgeStrip(int32_t strip)
{
    int32_t best = -1;
    bool bestReversed = false;
    double bestSum = 0.0;
    for (int32_t t = 0; t < stripCount_; ++t) {
        double ownSum = 0.0, ownMax = 0.0, mirroredSum = 0.0, mirroredMax = 0.0;
        // Each reading is compared with both colours of the patch at its position, so one pass
        // judges the forward and the backward scan of strip t.
        for (int32_t j = 0; j < scannedCount_; ++j) {
            const int32_t patch = FindPatch(j, t);
            if (patch < 0 || size_t(patch) >= wedgeTable_.size()) continue;
            const double own = ColorDistance(scanned_[j], wedgeTable_[size_t(patch)].own);
            const double mirrored = ColorDistance(scanned_[j], wedgeTable_[size_t(patch)].mirrored);
            ownSum += own;
            mirroredSum += mirrored;
            ownMax = std::max(ownMax, own);
            mirroredMax = std::max(mirroredMax, mirrored);
        }
        // Equal sums count as a forward scan.
        const bool reversed = mirroredSum < ownSum;
        const double sum = reversed ? mirroredSum : ownSum;
        const double worst = reversed ? mirroredMax : ownMax;
        // The worst reading decides whether a strip qualifies, the sum which one wins: a strip
        // with sum 50 but one reading off by 45 is out, while one with sum 60 and a worst of 12
        // stays in. On equal sums the earlier strip is kept.
        if (worst < kWedgeMatchLimit && (best < 0 || sum < bestSum)) {
            best = t;
            bestSum = sum;
            bestReversed = reversed;
        }
    }
    // The best match has to be the strip asked for; best is still -1 when none qualified, which
    // ends as another strip too. A backward scan of the right strip is turned round before it is
    // stored.
    if (best != strip) resultCode_ = kLvMatchOtherStrip;
    else if (bestReversed) ReverseScan();
}

void TReadDotrelDialog::StoreStrip(int32_t strip)
{
    const bool spectral = DataSetGetColorSpace(chart_) == kColorSpkt;
    // Turned off while the patches are stored, which makes HighlightPatch return at once, and back
    // on at the end.
    drawEnabled_ = false;
    for (int32_t j = 0; j < stripLength_[size_t(strip)]; ++j) {
        const int32_t patch = FindPatch(j, strip);
        if (patch < 0 || patch >= chartCount_) continue;
        ColorValue lab{};
        lab.type = kColorLab;
        if (j < scannedCount_)
            for (int c = 0; c < 3; ++c) lab.values[c] = scanned_[j][c];
        // A spectral chart takes the spectrum of the reading, any other the Lab colour; positions
        // beyond the scan are stored as zeros.
        if (spectral) {
            const Spectrum zeros{};
            DataSetSetValues(chart_, patch, (j < scannedCount_ ? scannedSpectra_[j] : zeros).data());
        } else {
            DataSetSetColor(chart_, patch, lab.values);
        }
        MarkMeasured(patch);
        if (document_ != nullptr) {
            // The document gets the Lab colour for a spectral chart as well.
            document_->SetColor(patch, lab);
            TBasicColorDlg::DrawPatch(patch);
        }
    }
    drawEnabled_ = true;
}

StatusCode TReadDotrelDialog::StoreCurrentPatch()
{
    // Single patches are left to the base class; everything below deals with a whole strip.
    if (scanMode_ == kDotrelScanPatch) return StorePatch(current_);
    const int32_t strip = StripOf(current_);
    if (strip < 0) return kStatusIllegalArgument;
    const int32_t first = FindPatchForward(0, strip);
    TDotrelDevice* dotrel = Dotrel();
    if (dotrel == nullptr) return kStatusDeviceNotFound;
    double values[kDotrelScanCapacity * 3] = {};
    scannedCount_ = 0;
    StatusCode status = dotrel->ReadScan(kColorLab, values, scannedSpectra_, kDotrelScanCapacity, &scannedCount_);
    // The count indexes fixed arrays from here on, so it is forced into their range before the
    // first use, even when the read failed.
    scannedCount_ = std::clamp(scannedCount_, 0, kDotrelScanCapacity);
    for (int32_t i = 0; i < scannedCount_; ++i)
        for (int c = 0; c < 3; ++c) scanned_[i][c] = values[3 * i + c];
    if (status != kStatusOk) return status;
    // Each check below runs only while the result is still complete, so the first failure is the
    // one the prompt explains.
    resultCode_ = kLvMatchComplete;
    if (scanMode_ == kDotrelScanChaotified) CorrelateChaotified(first);
    // Has to come before the length test, because it replaces the scan by one entry per patch of
    // the layout.
    if (codedStrips_ && resultCode_ == kLvMatchComplete) IdentifyCodedStrip(strip);
    if (scanMode_ == kDotrelScanGap && resultCode_ == kLvMatchComplete) {
        // A scan of another length than the strip is asked for again as a
        // wrong number of patches.
        if (scannedCount_ != stripLength_[size_t(strip)]) resultCode_ = kLvMatchInteriorGap;
        else if (wedgeLab_) MatchWedgeStrip(strip);
    }
    // Nothing has been written to the chart up to here, so a refused scan leaves earlier readings
    // of the strip in place.
    if (resultCode_ != kLvMatchComplete) return kStatusMeasuringError;
    StoreStrip(strip);
    return kStatusOk;
}

StatusCode TReadDotrelDialog::OnIdle(TKelEvent* event)
{
    if (RunStarted() && state_ == kMeasurePending) {
        // Kept to notice that NextPatch found nothing, and to show the strip just read in the
        // preview.
        const int32_t old = current_;
        TDotrelDevice* dotrel = Dotrel();
        const StatusCode status = StoreCurrentPatch();
        if (StopForLostInstrument(status)) {
            // said and stopped
        } else if (status != kStatusOk) {
            SysBeep(3);
            HighlightPatch(current_, true);
            ShowPrompt(true);
            // The same patch or strip stays current and nothing is triggered by time, so the
            // repeat waits for the user.
            SetDeadlineNever();
        } else {
            instrumentLost_ = false;
            NextPatch();
            finished_ = current_ == old;
            // Back for skipped patches, the run does not go over readings
            // again.
            if (finished_ || (collecting_ && IsMeasured(current_))) {
                // A patch or strip passed with the arrows still holds its
                // placeholder: the user is taken to it.
                const int32_t missing = FirstUnmeasuredInLayout();
                if (missing >= 0) {
                    // Example: strip 2 of strips 0 to 4 was skipped. After strip 4 the run comes
                    // back to 2; from there NextPatch leads to 3, which is already measured, so
                    // the search runs again, finds nothing and the chart is finished.
                    collecting_ = true;
                    current_ = static_cast<int16_t>(missing);
                    finished_ = false;
                } else {
                    finished_ = true;
                }
            }
            // The run is complete once every patch holds a reading.
            if (finished_) reachedEnd_ = FirstUnmeasured() < 0;
            ShowPatch(current_);
            ArmTrigger();
            // ArmTrigger may just have set a deadline for current_, so it must be cancelled after
            // that call and not before.
            if (finished_) SetDeadlineNever();
        }
        SetPreviewStrip(old, current_);
        HighlightPatch(current_, true);
        // The handled measurement is cleared and the state set back to waiting, or the next idle
        // call would store the same reading again.
        if (dotrel != nullptr) dotrel->ClearMeasurement();
        state_ = kMeasureWaiting;
    }
    const StatusCode status = TMeasureDialog::OnIdle(event);
    // A run without a user has nobody to press Close once the chart is read:
    // it closes as Close would.
    if (finished_ && IsOpen() && UiIsNonInteractive()) ItemHit(nullptr, kDotrelItemClose);
    return status;
}

// ---- drawing ----------------------------------------------------------------

std::vector<int32_t> TReadDotrelDialog::StripPatches(int32_t strip) const
{
    std::vector<int32_t> patches;
    if (strip < 0 || size_t(strip) >= stripLength_.size()) return patches;
    for (int32_t p = 0; p < stripLength_[size_t(strip)]; ++p)
        if (const int32_t patch = FindPatch(p, strip); patch >= 0) patches.push_back(patch);
    return patches;
}

StatusCode TReadDotrelDialog::StripFrame(const std::vector<int32_t>& patches, GfxRect* out)
{
    // The frame spans the first and last patch only, which covers the strip when its patches lie
    // in one line; the minima and maxima allow for either direction.
    if (patches.empty()) return kStatusCancelled;
    GfxRect first{}, last{};
    StatusCode status = GetPatchRect(patches.front(), &first);
    if (status == kStatusOk) status = GetPatchRect(patches.back(), &last);
    if (status != kStatusOk) return status;
    *out = GfxRect{std::min(first.top, last.top), std::min(first.left, last.left), std::max(first.bottom, last.bottom),
                   std::max(first.right, last.right)};
    return kStatusOk;
}

StatusCode TReadDotrelDialog::GetHighlightRect(int32_t index, GfxRect* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    if (scanMode_ == kDotrelScanPatch) return TMeasureDialog::GetHighlightRect(index, out);
    return StripFrame(StripPatches(StripOf(index)), out);
}

StatusCode TReadDotrelDialog::HighlightPatch(int32_t index, bool on)
{
    // Also silent while StoreStrip has drawing turned off.
    if (!IsOpen() || !drawEnabled_) return kStatusOk;
    if (scanMode_ == kDotrelScanPatch) return TBasicColorDlg::HighlightPatch(index, on);
    const std::vector<int32_t> patches = StripPatches(StripOf(index));
    if (patches.empty()) return kStatusOk;
    if (!on) {
        // The strip's frame is taken away by resetting the highlight of every patch in it.
        for (const int32_t patch : patches) TBasicColorDlg::HighlightPatch(patch, false);
        return kStatusOk;
    }
    GfxRect frame{};
    if (StripFrame(patches, &frame) != kStatusOk) return kStatusOk;
    int32_t sum = 0;
    for (const int32_t patch : patches) {
        uint8_t rgb[3] = {};
        GetPatchRGB(patch, rgb);
        sum += rgb[0] + rgb[1] + rgb[2];
    }
    // The mean of red + green + blue, at most 765, is compared with about half of that: a strip of
    // grey 100 averages 300 and gets a white frame, one of grey 200 averages 600 and gets a black
    // one.
    const GfxColor color = sum / int32_t(patches.size()) < 385 ? GfxColor{255, 255, 255} : GfxColor{0, 0, 0};
    SelectPort();
    GfxColor saved{};
    GfxGetForeColor(&saved);
    GfxSetForeColor(&color);
    GfxFrameRect(&frame);
    GfxSetForeColor(&saved);
    return kStatusOk;
}

StatusCode TReadDotrelDialog::SetPreviewStrip(int32_t index, int32_t current)
{
    previewStrip_ = static_cast<int16_t>(StripOf(index));
    // Compared with the strip set just above; when the current patch lies in another strip, -1
    // matches no cell and none is framed.
    previewPosition_ = static_cast<int16_t>(StripOf(current) == previewStrip_ ? PositionOf(current) : -1);
    DrawStripPreview();
    return kStatusOk;
}

void TReadDotrelDialog::DrawPreviewCell(const double* color, ColorDataType space, int32_t cell, int32_t position,
                                        bool lower)
{
    const int32_t width = previewRect_.right - previewRect_.left;
    const int32_t height = previewRect_.bottom - previewRect_.top;
    if (maxPositions_ <= 0 || width <= 0 || height <= 0) return;
    const int32_t cellWidth = width / maxPositions_;
    // Two rows of square cells, or half the height each when that does not fit: at a cell width of
    // 10, a height of 40 gives rows of 10 and a height of 16 rows of 8.
    const int32_t h = height < 2 * cellWidth ? height / 2 : cellWidth;
    GfxRect rect{};
    // Multiplying before dividing makes each cell end where the next begins: three cells over a
    // width of 100 have their edges at 0, 33, 66 and 100.
    rect.left = static_cast<int16_t>(previewRect_.left + cell * width / maxPositions_);
    rect.right = static_cast<int16_t>(previewRect_.left + (cell + 1) * width / maxPositions_);
    rect.top = static_cast<int16_t>(previewRect_.top + (lower ? h : 0));
    rect.bottom = static_cast<int16_t>(rect.top + h);
    uint8_t rgb[3] = {};
    ColorToRGB(space, color, rgb);
    const GfxColor fill{rgb[0], rgb[1], rgb[2]};
    GfxSetForeColor(&fill);
    GfxFillRect(&rect);
    // Only the measured row marks the current patch, and only in patch mode, in black on light
    // colours and white on dark ones.
    if (lower && scanMode_ == kDotrelScanPatch && cell == position) {
        const GfxColor frame = rgb[0] + rgb[1] + rgb[2] > 383 ? GfxColor{0, 0, 0} : GfxColor{255, 255, 255};
        GfxSetForeColor(&frame);
        GfxFrameRect(&rect);
    }
}

void TReadDotrelDialog::DrawStripPreview()
{
    if (rowLength_ == 0 || !IsOpen()) return;
    SelectPort();
    GfxColor saved{};
    GfxGetForeColor(&saved);
    // Without a valid strip the area is filled with the background colour, so that no earlier
    // preview stays visible.
    if (previewStrip_ < 0 || previewStrip_ >= stripCount_) {
        GfxColor background{};
        GfxGetBackColor(&background);
        GfxSetForeColor(&background);
        GfxFillRect(&previewRect_);
    } else {
        // Without a document LabOf gets a null set, and the lower row shows the neutral default.
        const ColorDataSet* measured = document_ != nullptr ? document_->GetDataSet() : nullptr;
        for (int32_t p = 0; p < stripLength_[size_t(previewStrip_)]; ++p) {
            const int32_t patch = FindPatch(p, previewStrip_);
            if (patch < 0) continue;
            // The colour converters read a whole colour of ten channels.
            const LvLab expected = LabOf(displayCopy_, patch), now = LabOf(measured, patch);
            double upper[kColorValueChannels] = {expected[0], expected[1], expected[2]};
            double lower[kColorValueChannels] = {now[0], now[1], now[2]};
            DrawPreviewCell(upper, kColorLab, p, previewPosition_, false);
            DrawPreviewCell(lower, kColorLab, p, previewPosition_, true);
        }
    }
    GfxSetForeColor(&saved);
}

StatusCode TReadDotrelDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TMeasureDialog::OnPaint(event);
    // Preview and highlight follow the base class's painting, which could otherwise draw over
    // them.
    DrawStripPreview();
    ValidateItem(kDotrelItemPreview);
    HighlightPatch(current_, true);
    return status;
}
