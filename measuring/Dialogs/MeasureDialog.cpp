/*
 * Measures a chart patch by patch, with StorePatch putting each reading both into the caller's
 * chart_ and into the grid's own document. The device, chart and reference have to be set before
 * the window opens, because OnInitDialog clones the reference or the chart for the grid and then
 * starts the timer. From then on OnIdle moves state_ from waiting to pending, directly or through
 * a due trigger, stores the reading on the following tick and steps on until no patch lacks one.
 * ItemHit steers the same run between ticks by changing current_, state_ and the deadline.
 */
#include "measuring/Dialogs/MeasureDialog.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/MeasuredCharts.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Objects/KelElement.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/KeloMeasuring.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/NonInteractive.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kTextInitialInfo = 15021;
constexpr int32_t kTextRepeat = 15024;
constexpr int32_t kTextMeasurementTitle = 41100;

void SetForeBlack()
{
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
}

// To Lab for display: multicolour sets by their predicted colours, device
// colours pale, colorimetric colours (spectra included) as they are. A chart
// keeps its spectra, since the measured spectra go into it.
StatusCode ConvertForGrid(ColorDataSet* set, bool keepSpectra)
{
    if (keepSpectra && DataSetGetColorSpace(set) == kColorSpkt) return kStatusOk;
    if (DataSetIsMultiColorSet(set)) {
        ColorDataSet* predicted = DataSetPredictToSpace(set, kColorLab);
        if (predicted != nullptr) {
            // The prediction is a new set, so it is copied back into the caller's set, whose
            // pointer must stay valid, and then freed. Without a prediction the set falls through
            // to the pale conversion below.
            const StatusCode copied = DataSetCopy(predicted, set);
            DataSetFree(predicted);
            if (copied != kStatusOk) return copied;
        }
        return DataSetConvertWith(set, kColorLab, ConvertPale);
    }
    return DataSetConvertWith(set, kColorLab, ConvertForDisplay);
}

} // namespace

TMeasureDialog::TMeasureDialog(int32_t promptTextId) : promptTextId_(promptTextId)
{
    SetDialogNumber(kMeasureDialogTemplate);
    flags_ |= kDlgNoRestorePosition;
    SetItemNumbers(kMeasureItemGrid, 0, 0);
    SetPlateMode(true);
}

// Frees the two clones made by SetReference. The chart and the device belong to the caller and are
// left alone.
TMeasureDialog::~TMeasureDialog()
{
    DataSetFree(reference_);
    DataSetFree(second_);
    StopTimer();
    if (IsOpen()) TDialog::Close();
}

// ---- configuration ----------------------------------------------------------

StatusCode TMeasureDialog::PrepareMeasurement() { return kStatusOk; }

void TMeasureDialog::SetDevice(TDevice* device) { device_ = device; }

// Converts the caller's set in place: unless it holds spectra, its original values are gone once
// this returns, so a caller who still needs them must copy them first. A null chart only clears
// the title and leaves the earlier chart, counts and flags as they were.
StatusCode TMeasureDialog::SetChart(ColorDataSet* chart, const char* title)
{
    if (chart == nullptr) {
        title_[0] = '\0';
        return kStatusOk;
    }
    if (title != nullptr) std::snprintf(title_, sizeof title_, "%s", title);
    else title_[0] = '\0';
    current_ = 0;
    rowLength_ = static_cast<int16_t>(DataSetGetRowLength(chart));
    chartCount_ = static_cast<int16_t>(DataSetGetCount(chart));
    const int32_t length = GetRowLength();
    // Rounds up so that a short last row counts: 50 patches in rows of 12 give (50 + 11) / 12 = 5.
    // GetRowLength is at least 1, which keeps the division valid, and it reads rowLength_, so that
    // has to be set first.
    rows_ = static_cast<int16_t>((chartCount_ + length - 1) / length);
    chart_ = chart;
    measured_.assign(size_t(chartCount_ > 0 ? chartCount_ : 0), false);
    collecting_ = false;
    // Before measuring, the chart holds what the grid shows; every measured
    // patch then replaces its value.
    return ConvertForGrid(chart, true);
}

StatusCode TMeasureDialog::SetReference(const ColorDataSet* reference, const ColorDataSet* second)
{
    DataSetFree(reference_);
    DataSetFree(second_);
    // Cleared at once, so that a clone failing below cannot leave a freed pointer for the
    // destructor to free again.
    reference_ = nullptr;
    second_ = nullptr;
    if (reference != nullptr && (reference_ = DataSetClone(reference)) == nullptr) return kStatusOutOfMemory;
    if (second != nullptr && (second_ = DataSetClone(second)) == nullptr) return kStatusOutOfMemory;
    referenceSpace_ = DataSetGetColorSpace(reference_);
    return kStatusOk;
}

void TMeasureDialog::SetCommandTarget(TCommandObject* target) { commandTarget_ = target; }

// ---- dialog -----------------------------------------------------------------

StatusCode TMeasureDialog::BuildDisplayDocument()
{
    // Without a grid item there is no document; StorePatch and DisplayIndexOf test document_ for
    // that case.
    if (gridItem_ == 0) return kStatusOk;
    auto* document = new (std::nothrow) THandleTC();
    if (document == nullptr) return kStatusOutOfMemory;
    // The reference is preferred, as it shows the colours to expect; then the chart itself, then
    // an empty Lab set of the same size. The grid works on a copy, so drawing readings into it
    // does not touch the source.
    ColorDataSet* copy = reference_ != nullptr ? DataSetClone(reference_)
                         : chart_ != nullptr   ? DataSetClone(chart_)
                                               : DataSetCreate(kColorLab, chartCount_, rowLength_);
    // Spectra are not kept here, unlike in SetChart: StorePatch writes Lab values into this
    // document.
    StatusCode status = copy != nullptr ? ConvertForGrid(copy, false) : StatusCode(kStatusOutOfMemory);
    if (status == kStatusOk) status = document->SetDataSet(copy);
    if (status == kStatusOk) {
        copy = nullptr;  // the document owns it now
        status = SetDocument(document);
        if (status == kStatusOk) return kStatusOk;
        // The view holds the document although the call failed, so releasing it here would take it
        // away from under the view.
        if (GetDocument() == document) return status;  // kept by the view
    }
    // If the document took the set, copy is null by now and the set is not freed a second time.
    DataSetFree(copy);
    document->Release();
    return status;
}

StatusCode TMeasureDialog::OnInitDialog()
{
    StatusCode status = TBasicColorDlg::OnInitDialog();
    if (status != kStatusOk) return status;
    SetItemTextId(kMeasureItemStart, kTextMeasureStart);
    SetItemTextId(kMeasureItemStop, kTextMeasureStop);
    SetItemTextId(kMeasureItemSetup, kTextMeasureSetup);
    SetTitle(LangGetString(kTextMeasurementTitle));
    BuildDisplayDocument();
    if (hideFlags_ & kMeasureHideSetup) ShowItem(kMeasureItemSetup, false);
    if (hideFlags_ & kMeasureHideStop) ShowItem(kMeasureItemStop, false);
    if (hideFlags_ & kMeasureHideStart) ShowItem(kMeasureItemStart, false);
    // All start disabled; InitInstrument enables them again only when there is a device, so Start
    // and Stop stay grey without one.
    for (const int16_t item : {kMeasureItemStart, kMeasureItemStop, kMeasureItemRowBack, kMeasureItemBack, kMeasureItemForward, kMeasureItemRowForward,
                               kMeasureItemSetup})
        EnableItem(item, false);
    // Opening the window again restarts at the first patch, but the measured flags are reset only
    // by SetChart, so readings stored earlier still count.
    current_ = 0;
    state_ = kMeasureWaiting;
    reachedEnd_ = false;
    collecting_ = false;
    instrumentLost_ = false;
    endStatus_ = kStatusCancelled;
    SetDeadlineNever();
    SetItemText(kMeasureItemInfo, LangGetString(kTextInitialInfo));
    SetArrowCursor();
    status = InitInstrument();
    if (status != kStatusOk) return status;
    ShowPatch(current_);
    status = StartTimer(kMeasureTickMs);
    // Set last, because OnIdle ignores every tick until this is true; a failed InitInstrument or
    // timer therefore leaves the run unstarted.
    runStarted_ = status == kStatusOk;
    return status;
}

StatusCode TMeasureDialog::InitInstrument()
{
    if (device_ == nullptr) return kStatusOk;
    const struct {
        int16_t item;
        uint32_t hidden;
    } buttons[] = {{kMeasureItemStart, kMeasureHideStart}, {kMeasureItemStop, kMeasureHideStop}, {kMeasureItemSetup, kMeasureHideSetup}};
    for (const auto& button : buttons)
        if ((hideFlags_ & button.hidden) == 0) EnableItem(button.item, true);
    // Relies on the four arrow items having consecutive numbers. ShowPatch afterwards greys those
    // that lead nowhere from the current patch.
    for (int16_t item = kMeasureItemRowBack; item <= kMeasureItemRowForward; ++item) EnableItem(item, true);
    if ((hideFlags_ & kMeasureHideSetup) == 0) EnableItem(kMeasureItemSetup, true);
    return kStatusOk;
}

void TMeasureDialog::RunSetup() {}

StatusCode TMeasureDialog::SetItemTextId(int16_t item, int32_t textId)
{
    SetForeBlack();
    return SetItemText(item, LangGetString(textId));
}

// The index is unused here; ShowPatch passes it so that a derived dialog can word the prompt for
// each patch.
const char* TMeasureDialog::GetPromptText(int32_t) { return LangGetString(promptTextId_); }

void TMeasureDialog::ShowRepeatPrompt() { SetItemTextId(kMeasureItemInfo, kTextRepeat); }

StatusCode TMeasureDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TBasicColorDlg::OnPaint(event);
    DrawItemText(kMeasureItemInfo, false);
    return status;
}

StatusCode TMeasureDialog::Close()
{
    // Cleared before the window goes, so that an idle call arriving during or after closing stores
    // nothing.
    runStarted_ = false;
    StopTimer();
    return TDialog::Close();
}

StatusCode TMeasureDialog::RunModal(uint32_t extraFlags, UiWindow owner)
{
    const StatusCode status = TBasicColorDlg::RunModal(extraFlags, owner);
    if (status != kStatusOk) return status;
    // Patches without a reading still hold their pale placeholders: such a
    // chart is no measurement result.
    return reachedEnd_ ? StatusCode(kStatusOk) : endStatus_;
}

StatusCode TMeasureDialog::DrawPatch(int32_t index)
{
    if (commandTarget_ != nullptr)
        if (auto* element = dynamic_cast<TKelElement*>(commandTarget_))
            element->SendCommandParam(kCmdInvalidatePatch, current_);
    // Selected after the command, since its handler could leave another drawing port selected.
    SelectPort();
    return TBasicColorDlg::DrawPatch(index);
}

StatusCode TMeasureDialog::PaintPatches() { return TBasicColorDlg::PaintPatches(); }

// ---- navigation -------------------------------------------------------------

StatusCode TMeasureDialog::GetPatchLabel(int32_t index, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return kStatusIllegalArgument;
    DataSetMakePatchLabel(nullptr, chartCount_, index, rowLength_, buffer, size, nullptr);
    return kStatusOk;
}

StatusCode TMeasureDialog::MoveBy(int32_t delta)
{
    // An empty chart has no patch to move to.
    if (chartCount_ <= 0) return kStatusOk;
    const int32_t length = GetRowLength();
    int32_t c = current_;
    // A step that leaves the row lands on a row start. With rows of 10, +10 from patch 13 gives d
    // = 2 and goes to 20; -10 from 13 goes to 10, the start of its own row, and only from 10 on to
    // 0. A single step back from 20 still reaches 19, because 20 is a row start and takes the
    // plain addition.
    const int32_t d = (c + delta) / length;
    if (d - c / length > 0) c = length * d;
    else if (d - c / length < 0 && c % length != 0) c -= c % length;
    else c += delta;
    // Stepping a row on from the last row ends at the last patch, and stepping back within the
    // first row ends at patch 0.
    if (c > chartCount_ - 1) c = chartCount_ - 1;
    if (c < 0) c = 0;
    current_ = static_cast<int16_t>(c);
    return ShowPatch(current_);
}

// OnIdle also calls this after the last patch, with an index equal to chartCount_, so overrides
// must accept an index one past the end.
StatusCode TMeasureDialog::ShowPatch(int32_t index)
{
    if ((hideFlags_ & kMeasureHideSetup) == 0) EnableItem(kMeasureItemSetup, index < 1);
    SetForeBlack();
    SetItemText(kMeasureItemInfo, GetPromptText(index));
    return UpdateNavigation(index, true);
}

StatusCode TMeasureDialog::UpdateNavigation(int32_t index, bool enable)
{
    if (enable) {
        EnableItem(kMeasureItemBack, index > 0);
        // At patch 1 the row button would only reach patch 0, just as the single step does, so
        // outside wedge mode it stays grey there.
        EnableItem(kMeasureItemRowBack, wedgeMode_ != 0 ? index > 0 : index > 1);
        EnableItem(kMeasureItemForward, index + 1 < chartCount_);
        EnableItem(kMeasureItemRowForward, index + GetRowLength() < chartCount_);
    }
    if (commandTarget_ != nullptr)
        if (auto* element = dynamic_cast<TKelElement*>(commandTarget_))
            element->SendCommandParam(kCmdSelectPatch, current_);
    SelectPort();
    SelectPatch(DisplayIndexOf(index));
    return kStatusOk;
}

// Two known layouts have rows of unequal length. With 264 patches there are 8 rows of 19 (0 to
// 151), 4 rows of 22 (152 to 239) and one of 24 from 240; patch 174 is a start because 174 - 152 =
// 22. With 288 patches there are 12 rows of 22 and one of 24 from 264.
bool TMeasureDialog::IsRowStart(int32_t i) const
{
    const int32_t length = GetRowLength();
    if (DataSetIsKnownLayout(chartCount_, rowLength_)) {
        if (chartCount_ == 264)
            return (i < 152 && i % 19 == 0) || (i >= 152 && i < 240 && (i - 152) % 22 == 0) || i == 240;
        if (chartCount_ == 288) return (i < 264 && i % 22 == 0) || i == 264;
    }
    return i % length == 0;
}

int32_t TMeasureDialog::DisplayIndexOf(int32_t index) const
{
    if (wedgeMode_ == 0 || document_ == nullptr) return index;
    // The grid shows the chart's own order: the run's wedge index lands on
    // the patch that bears its name.
    const int32_t patch = MediaWedgeFindPatch(document_->GetDataSet(), index);
    return patch >= 0 ? patch : index;
}

// ---- measuring --------------------------------------------------------------

bool TMeasureDialog::IsEventPending() { return device_ != nullptr && device_->IsEventPending(); }

// Without a device this answers the same status as a lost instrument, which makes OnIdle stop the
// run; ReadSpectrum and TriggerMeasurement do the same.
StatusCode TMeasureDialog::ReadColor(ColorValue* color)
{
    if (device_ == nullptr) return kStatusInstrumentNotFound;
    return device_->GetColor(kColorLab, color);
}

StatusCode TMeasureDialog::ReadSpectrum(Spectrum* spectrum)
{
    if (device_ == nullptr) return kStatusInstrumentNotFound;
    return device_->GetSpectrum(spectrum);
}

StatusCode TMeasureDialog::TriggerMeasurement()
{
    if (device_ == nullptr) return kStatusInstrumentNotFound;
    return device_->Trigger();
}

StatusCode TMeasureDialog::StorePatch(int32_t index)
{
    ColorValue lab{};
    lab.type = kColorLab;
    StatusCode status = kStatusOk;
    if (DataSetGetColorSpace(chart_) == kColorSpkt) {
        Spectrum spectrum{};
        status = ReadSpectrum(&spectrum);
        if (status != kStatusOk) return status;
        status = wedgeMode_ != 0 ? MediaWedgeSetValues(chart_, index, spectrum.data())
                                 : DataSetSetValues(chart_, index, spectrum.data());
        if (status != kStatusOk) return status;
        // The chart keeps the spectrum itself; this Lab value serves only the grid.
        SpectrumToColor(&spectrum, nullptr, nullptr, kColorLab, lab.values);
    } else {
        status = ReadColor(&lab);
        if (status != kStatusOk) return status;
        status = wedgeMode_ != 0 ? MediaWedgeSetColor(chart_, index, lab.values)
                                 : DataSetSetColor(chart_, index, lab.values);
        if (status != kStatusOk) return status;
    }
    // Reached only after the value is in the chart, so a failed read or store leaves the patch
    // marked as missing and FirstUnmeasured still finds it.
    MarkMeasured(index);
    if (document_ != nullptr) {
        lab.type = kColorLab;
        document_->SetColor(DisplayIndexOf(index), lab);
        DrawPatch(DisplayIndexOf(current_));
    }
    return kStatusOk;
}

// Tries at most twice; a second failure is returned and brings up the repeat prompt in OnIdle.
StatusCode TMeasureDialog::StoreCurrentPatch()
{
    StatusCode status = StorePatch(current_);
    // A garbled transmission is worth one more read at once.
    if (status == kStatusMeasureTransmission) status = StorePatch(current_);
    return status;
}

// May leave current_ equal to chartCount_, which OnIdle takes as the end of the pass.
void TMeasureDialog::NextPatch() { ++current_; }

// An index outside the run answers false, so OnIdle may ask about the position just past the last
// patch.
bool TMeasureDialog::IsMeasured(int32_t index) const
{
    return index >= 0 && size_t(index) < measured_.size() && measured_[size_t(index)];
}

int32_t TMeasureDialog::FirstUnmeasured() const
{
    for (int32_t i = 0; i < chartCount_; ++i)
        if (!IsMeasured(i)) return i;
    return -1;
}

void TMeasureDialog::MarkMeasured(int32_t index)
{
    if (index >= 0 && size_t(index) < measured_.size()) measured_[size_t(index)] = true;
}

void TMeasureDialog::ReturnToPatch(int32_t index)
{
    collecting_ = true;
    current_ = static_cast<int16_t>(index);
    // No automatic trigger for a patch the run jumped to: it waits for Start or for a measurement
    // made on the instrument.
    SetDeadlineNever();
    ShowPatch(current_);
}

bool TMeasureDialog::StopForLostInstrument(StatusCode status)
{
    if (status != kStatusInstrumentNotFound) return false;
    // Still true for a loss already reported, so that callers do not add their own failure
    // message.
    if (instrumentLost_) return true;
    instrumentLost_ = true;
    ItemHit(nullptr, kMeasureItemStop);
    // The status number doubles as the id of its message text.
    SetItemTextId(kMeasureItemInfo, kStatusInstrumentNotFound);
    // Nobody can plug it in again or close the window.
    if (UiIsNonInteractive() && IsOpen()) {
        // Has to be set before closing, since RunModal returns it.
        endStatus_ = status;
        Close();
    }
    return true;
}

void TMeasureDialog::ShowTriggerFailure(StatusCode status)
{
    // A trigger that is not yet due (a table not set up) answers the silent
    // cancel status: nothing went wrong.
    if (status == kStatusCancelled) return;
    SetForeBlack();
    SetItemText(kMeasureItemInfo, UiStatusMessage(status).c_str());
}

// The first patch of a row waits for the user, who has to move the instrument; the others are
// triggered delay_ milliseconds after the previous reading. The default delay of 0x0FFFFFFF ms is
// about 3.1 days, so in practice nothing triggers by itself until SetDelay is called.
void TMeasureDialog::ArmTrigger()
{
    if (IsRowStart(current_)) SetDeadlineNever();
    else SetDeadlineAt(MeasureClockNow() + delay_);
}

StatusCode TMeasureDialog::OnIdle(TKelEvent* event)
{
    TBasicColorDlg::OnIdle(event);
    // Before the run has started (the window not yet open, or the prompt of
    // the instrument's calibration still up) no press of the instrument is a
    // reading of the patch the run will ask for.
    if (!RunStarted()) return kStatusOk;
    if (state_ == kMeasurePending) {
        const StatusCode status = StoreCurrentPatch();
        if (StopForLostInstrument(status)) {
            // said and stopped
        } else if (status != kStatusOk) {
            SysBeep(3);
            ShowRepeatPrompt();
            // After a failed reading the same patch stays current and is not triggered again by
            // itself.
            SetDeadlineNever();
        } else {
            instrumentLost_ = false;
            const int32_t stored = current_;
            NextPatch();
            // Back for skipped patches, the run does not go over readings
            // again: it goes on to the next patch still without one. (A
            // patch measured several times keeps the run where it is.)
            if (collecting_ && current_ != stored && IsMeasured(current_)) current_ = chartCount_;
            ShowPatch(current_);
            ArmTrigger();
        }
        state_ = kMeasureWaiting;
    }
    // Asked again because a lost instrument may have closed the window just above.
    if (!RunStarted()) return kStatusOk;
    // An instrument that went away has been said: the window waits for the
    // user (Start, the arrows) without asking the instrument at every tick,
    // whose answer would only be read, fail and be drawn again.
    if (state_ == kMeasureWaiting && instrumentLost_) return kStatusOk;
    if (state_ == kMeasureWaiting) {
        if (current_ >= chartCount_) {
            // A patch passed with ">" still holds its placeholder: the user
            // is taken to it rather than the run ending with it as a reading.
            const int32_t missing = FirstUnmeasured();
            // With patches 3 and 7 of 10 skipped, the pass ends at 10 and returns to 3. Once that
            // is stored, patch 4 already has a reading, so current_ jumps to 10 and this search
            // finds 7; after 7 nothing is missing and the run finishes.
            if (missing >= 0) {
                ReturnToPatch(missing);
                return kStatusOk;
            }
            // The window closes on the next tick, through the last test of this method.
            state_ = kMeasureFinished;
            // An empty chart is finished as soon as it starts.
            reachedEnd_ = true;
            return kStatusOk;
        }
        // Until the deadline passes, or when there is none, a measurement made on the instrument
        // itself is accepted.
        if (!deadlineSet_ || deadline_ > MeasureClockNow()) {
            if (IsEventPending()) state_ = kMeasurePending;
        } else {
            state_ = kMeasureTriggerDue;
        }
    }
    // A test of its own rather than an else, so that a deadline found to have passed above
    // triggers in the same tick.
    if (state_ == kMeasureTriggerDue) {
        const StatusCode status = TriggerMeasurement();
        state_ = status == kStatusOk ? kMeasurePending : kMeasureWaiting;
        // The deadline stays in the past after such a failure, so the next tick tries the trigger
        // again; only a lost instrument clears it.
        if (status != kStatusOk && !StopForLostInstrument(status)) ShowTriggerFailure(status);
        return kStatusOk;
    }
    if (state_ == kMeasureFinished) Close();
    return kStatusOk;
}

StatusCode TMeasureDialog::ItemHit(TKelEvent*, int16_t item)
{
    switch (item) {
    case kMeasureItemStart:
        instrumentLost_ = false;
        // Tick 0 has already passed on any clock reading, so the next tick triggers at once, even
        // at a row start.
        SetDeadlineAt(0);
        state_ = kMeasureWaiting;
        break;
    case kMeasureItemStop:
        SysBeep(1);
        // A measurement already made but not yet stored is fetched and dropped, so that it is not
        // taken for a later patch.
        if (state_ == kMeasurePending) {
            ColorValue discarded{};
            ReadColor(&discarded);
        }
        SetDeadlineNever();
        state_ = kMeasureWaiting;
        SetItemFocus(kMeasureItemStart);
        break;
    case kMeasureItemRowBack:
    case kMeasureItemBack:
    case kMeasureItemForward:
    case kMeasureItemRowForward: {
        const int32_t length = GetRowLength();
        const int32_t delta = item == kMeasureItemRowBack ? -length : item == kMeasureItemBack ? -1 : item == kMeasureItemForward ? 1
                                                                                                             : length;
        // Moving counts as the user acting after a loss: OnIdle asks the instrument again, but
        // without a deadline it does not trigger it.
        instrumentLost_ = false;
        MoveBy(delta);
        SetDeadlineNever();
        state_ = kMeasureWaiting;
        break;
    }
    case kMeasureItemSetup:
        RunSetup();
        break;
    default:
        break;
    }
    return kStatusOk;
}
