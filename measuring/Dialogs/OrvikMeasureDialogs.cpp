/*
 * Runs chart measurements with hand-held instruments and with a table whose head travels to the
 * patches. For the table, StartRun has the user teach three reference patches, from which
 * ComputeMapping derives a 2x2 matrix from grid to table coordinates. TriggerMeasurement then
 * moves and reads, and NextPatch averages, checks and steps on to the next patch or sheet.
 * mapping_ depends on gridRef_ and tableRef_, so a change to either calls for ComputeMapping.
 * setupDone_ gates triggering, while busy_ and stopRequested_ let Close end a wait for the table
 * key without closing the dialog under it.
 */
#include "measuring/Dialogs/OrvikMeasureDialogs.h"

#include "colordata/Colorants/ColorantList.h"
#include "colordata/DataSet/MeasuredCharts.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/SysUtils.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Dialogs/OrvikSetupDialog.h"
#include "measuring/Library/HostUi.h"
#include "measuring/Library/MeasuringExports.h"
#include "measuring/Orvik/OrvikDevice.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr int32_t kTextMeasurement = 15011;
constexpr int32_t kTextDelayLabel = 15210;
constexpr int32_t kTextDelayFirst = 15222;
constexpr int32_t kTextMeasurementCount = 4037;
constexpr uint32_t kStopPendingMs = 3000;
// Between two polls of the table key.
constexpr uint32_t kKeyPollMs = 100;
constexpr int32_t kTableReplySize = 1000;
constexpr int32_t kPositionReplySize = 1024;
constexpr double kHueLimit = 40.0;
constexpr double kCheckZero = 1.2e-6;
// The default geometry and sight distance, in the table's units.
constexpr int16_t kDefaultOriginX = 300;
constexpr int16_t kDefaultPitch = 64;
constexpr int16_t kDefaultSightDelta = 225;

// Cuts toward zero and limits to the int16_t range: 12.9 gives 12, -12.9 gives -12 and 40000 gives
// 32767. NaN and infinity give 0, since converting them to an integer is undefined.
int16_t Truncate16(double value)
{
    if (!std::isfinite(value)) return 0;
    value = std::trunc(value);
    return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

} // namespace

bool OrvikHueDiffers(double h1, double h2, double limit)
{
    // Hue is an angle, so the shorter way round counts: 350 and 10 are 340 apart, which becomes
    // 20. A difference equal to the limit does not count as different.
    double difference = std::fmod(std::fabs(h1 - h2), 360.0);
    if (difference > 180.0) difference = 360.0 - difference;
    return difference > limit;
}

// ---- hand-held ----------------------------------------------------------------

TReadOrvikDevDialog::TReadOrvikDevDialog(int32_t promptTextId) : TMeasureDialog(promptTextId)
{
    SetDialogNumber(kOrvikDevDialogTemplate);
    hideFlags_ = 0;
}

uint32_t TReadOrvikDevDialog::DelayOf(int32_t choice)
{
    // Choices count from 1, so choice 4 reads kOrvikDelays[3]. Anything outside 1 to 4 falls back
    // to the first delay.
    return choice >= 1 && choice <= 4 ? kOrvikDelays[choice - 1] : kOrvikDelays[0];
}

StatusCode TReadOrvikDevDialog::OnInitDialog()
{
    // The table dialog uses the delay items for its measurement count, so they are filled with
    // delays only under the hand-held template.
    const bool handHeld = dialogNumber_ == kOrvikDevDialogTemplate;
    if (handHeld) {
        SetTitle(LangGetString(kTextMeasurement));
        SetItemTextId(kOrvikItemDelayLabel, kTextDelayLabel);
        delayChooser_.Attach(this, kOrvikItemDelay);
        for (int32_t i = 0; i < 4; ++i) delayChooser_.AddItem(LangGetString(kTextDelayFirst + i));
        delayChooser_.SetSelection(delayIndex_);
        EnableItem(kOrvikItemDelay, false);
    }
    const StatusCode status = TMeasureDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    if (handHeld) {
        delay_ = DelayOf(delayIndex_);
        EnableItem(kOrvikItemDelay, device_ != nullptr);
    }
    return kStatusOk;
}

void TReadOrvikDevDialog::RunSetup()
{
    if (device_ == nullptr) return;
    auto* setup = new (std::nothrow) TOrvikSetupDialog(device_);
    if (setup == nullptr) return;
    setup->RunModal(0, GetWindow());
    setup->Release();
}

StatusCode TReadOrvikDevDialog::StopRun(TKelEvent* event)
{
    // A measurement under way is given time to end before it is read over.
    if (state_ == kMeasurePending) MeasureClockSleep(kStopPendingMs);
    if (device_ != nullptr) device_->IsEventPending();
    // The base class is called by name because a virtual ItemHit with the stop item would come
    // straight back to StopRun without end.
    const StatusCode status = TMeasureDialog::ItemHit(event, kMeasureItemStop);
    SetArrowCursor();
    return status;
}

StatusCode TReadOrvikDevDialog::ItemHit(TKelEvent* event, int16_t item)
{
    if (item == kMeasureItemStop) return StopRun(event);
    if (item == kOrvikItemDelay) {
        delayIndex_ = static_cast<int16_t>(delayChooser_.GetSelection());
        delay_ = DelayOf(delayIndex_);
        return kStatusOk;
    }
    return TMeasureDialog::ItemHit(event, item);
}

void TReadOrvikDevDialog::ArmTrigger()
{
    // A key press made while the row was being finished is read over.
    if (current_ % GetRowLength() == 0 && device_ != nullptr) device_->IsEventPending();
    TMeasureDialog::ArmTrigger();
}

TReadTraversoTDlg::TReadTraversoTDlg()
{
    hideFlags_ = kMeasureHideSetup;
    // Choices count from 1, so DelayOf turns this into kOrvikDelays[2].
    delayIndex_ = 3;
}

// ---- scanning table -----------------------------------------------------------

TReadTraversoDialog::TReadTraversoDialog() : TReadOrvikDevDialog(kTextTraversoPromptSetup)
{
    SetDialogNumber(kTraversoDialogTemplate);
    // The table finds the patches itself: the dialog shows no patch grid.
    SetItemNumbers(0, 0, 0);
    for (Check& check : checks_) check = Check{};
    if (TKelObject* main = MeasuringHostMainObject())
        if (const PropertyList* prefs = static_cast<TMainObj*>(main)->GetPrefs())
            checkEnabled_ = PListGetBool(prefs, "TraversoCheckChart", 0) != 0 ? 1 : 0;
}

const ColorDataSet* TReadTraversoDialog::ReferenceSet() const
{
    // Without a reference the chart itself supplies the attributes and check patches. The result
    // is null when neither is set, so callers must allow for that.
    return reference_ != nullptr ? reference_ : chart_;
}

StatusCode TReadTraversoDialog::OnInitDialog()
{
    StatusCode status = TReadOrvikDevDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    if (dialogNumber_ != kTraversoDialogTemplate) return kStatusOk;
    const GfxColor white{255, 255, 255};
    SetItemBackColor(kOrvikItemDelayLabel, &white);
    SetItemTextId(kOrvikItemDelayLabel, kTextMeasurementCount);
    SetItemTextId(kMeasureItemInfo, kTextTraversoPromptSetup);
    countChooser_.Attach(this, kOrvikItemDelay);
    for (const char* text : {"1", "2", "3", "4", "5"}) countChooser_.AddItem(text);
    countChooser_.SetSelection(1);
    measurementsPerField_ = 1;
    ShowItem(kMeasureItemGrid, false);
    // The sheet count comes from the chart file: anything below one sheet
    // is one, more sheets than rows is one row per sheet, and sheets that
    // would stay empty are not counted.
    const int32_t rows = std::max<int32_t>(1, (chartCount_ + GetRowLength() - 1) / GetRowLength());
    int32_t sheets = std::atoi(DataSetGetAttribute(ReferenceSet(), "NumberOfStrips", "1"));
    sheets = std::clamp<int32_t>(sheets, 1, rows);
    // Both divisions round up. With 10 rows and 6 sheets asked for, perSheet is 15 / 6 = 2 and
    // sheetCount_ is 11 / 2 = 5, as a sixth sheet would hold no row.
    const int32_t perSheet = (rows + sheets - 1) / sheets;
    sheetCount_ = (rows + perSheet - 1) / perSheet;
    if (checkEnabled_ != 0) FindChecks();
    return kStatusOk;
}

// Picks one check patch per channel: the one where that channel is highest while the others stay
// at or below kCheckZero. The full tone of the matching colorant then supplies the hue that
// CheckPatch expects there.
void TReadTraversoDialog::FindChecks()
{
    const ColorDataSet* set = ReferenceSet();
    if (set == nullptr) return;
    const ColorDataType space = DataSetGetColorSpace(set);
    const int32_t channels = std::min<int32_t>(ColorGetChannelCount(space), kChecks);
    const int32_t count = DataSetGetCount(set);
    for (int32_t i = 0; i < channels; ++i) {
        double best = -std::numeric_limits<double>::infinity();
        for (int32_t p = 0; p < count; ++p) {
            double v[kColorValueChannels] = {};
            if (DataSetGetColor(set, p, v) != kStatusOk) continue;
            bool others = true;
            for (int32_t c = 0; c < channels && others; ++c)
                if (c != i && v[c] > kCheckZero) others = false;
            // The strict comparison keeps the first of several equal patches. Because best starts
            // at minus infinity, a patch with 0 in the channel is taken when no other qualifies
            // with more.
            if (others && v[i] > best) {
                best = v[i];
                checks_[i].active = 1;
                checks_[i].index = p;
            }
        }
    }
    TColorantList colorants;
    const bool inks = DataSetIsMultiColorSet(set) || space == kColorCMY || space == kColorCMYK || space == kColorRGB;
    // The search above may already have switched entries on, so they are switched off again when
    // the colour space has no inks or the colorants cannot be read.
    if (!inks || colorants.InitFromDataSet(set) != kStatusOk) {
        for (Check& check : checks_) check.active = 0;
        return;
    }
    for (int16_t j = 0; j < kChecks; ++j) {
        if (j >= colorants.GetChannelCount()) {
            checks_[j].active = 0;
            continue;
        }
        double lab[kColorValueChannels] = {};
        colorants.GetFullToneLab(j, lab, 0.0);
        double lch[3] = {};
        ColorConvertCIE(kColorLab, lab, kColorLCh, lch);
        checks_[j].L = lch[0];
        checks_[j].C = lch[1];
        checks_[j].h = lch[2];
    }
}

StatusCode TReadTraversoDialog::Close()
{
    // Teaching waits for the table key: the wait ends on this request and
    // the dialog closes only once it is back.
    if (busy_ != 0) {
        // WaitForPosition sees this after its next message pump and returns kStatusCancelled. OK
        // means only that the request was taken; Close goes through once StartRun has cleared
        // busy_.
        stopRequested_ = 1;
        return kStatusOk;
    }
    return TReadOrvikDevDialog::Close();
}

StatusCode TReadTraversoDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kMeasureItemStart:
        return StartRun();
    case kMeasureItemStop: {
        const StatusCode status = StopRun(event);
        SetItemTextId(kMeasureItemInfo, kTextTraversoPromptContinue);
        return status;
    }
    case kOrvikItemDelay: {
        const int32_t choice = countChooser_.GetSelection();
        measurementsPerField_ = std::clamp<int32_t>(choice, 1, 5);
        // The probe series starts over, since a lower count chosen in the middle of a patch could
        // leave the index beyond the new count.
        measurementIndex_ = 0;
        return kStatusOk;
    }
    default:
        return TReadOrvikDevDialog::ItemHit(event, item);
    }
}

int32_t TReadTraversoDialog::SheetPatchCount(int32_t sheet) const
{
    // Counts whole rows, so the last sheet can reach past the end of the chart. With 95 patches in
    // rows of 10 on 4 sheets, perSheet is 3: the first three sheets give 30 each and the last
    // gives 10, although only 5 patches remain.
    const int32_t length = GetRowLength();
    const int32_t rows = (chartCount_ + length - 1) / length;
    const int32_t sheets = std::max<int32_t>(1, sheetCount_);
    const int32_t perSheet = (rows + sheets - 1) / sheets;
    const int32_t held = sheet < sheets - 1 ? perSheet : rows - perSheet * (sheets - 1);
    return std::max<int32_t>(0, held) * length;
}

void TReadTraversoDialog::GridPosition(int32_t index, LayoutPosition* point)
{
    *point = DataSetPositionFromIndex(chartCount_, rowLength_, index);
}

void TReadTraversoDialog::TablePosition(int32_t index, OrvikHeadPosition* point)
{
    LayoutPosition p{};
    GridPosition(index, &p);
    const double dx = p.x - gridRef_[0].x, dy = p.y - gridRef_[0].y;
    // The grid offset from reference 0 is multiplied by the matrix and added to that reference's
    // table position. With mapping_ {64, 0, 0, 64} and an origin of (300, 0), an offset of (2, 3)
    // lands at (428, 192).
    point->x = Truncate16(tableRef_[0].x + mapping_[0] * dx + mapping_[1] * dy);
    point->y = Truncate16(tableRef_[0].y + mapping_[2] * dx + mapping_[3] * dy);
}

OrvikHeadPosition TReadTraversoDialog::ProbeOffset(int32_t k, int32_t n) const
{
    const double sx = std::hypot(mapping_[0], mapping_[2]);
    const double sy = std::hypot(mapping_[1], mapping_[3]);
    // A degenerate mapping has no patch size to place the probes in.
    if (!(sx > 0.0) || !(sy > 0.0)) return {};
    // The reach shrinks with the smaller patch side: a side of 64 gives 32 - 26.25 = 5.75 and a
    // side of 100 is held at 15. At 52.5 or less it is 0, and all probes fall on the same spot.
    const double r = std::clamp(std::min(sx, sy) * 0.5 - 11.25 - 15.0, 0.0, 15.0);
    // When patch 1 has the same x as patch 0, the second and the last probe change places. Four
    // probes then run 0, 3, 2, 1, which walks the square the other way round.
    if (n > 2 && DataSetPositionFromIndex(chartCount_, rowLength_, 1).x == 0) {
        if (k == 1) k = n - 1;
        else if (k == n - 1) k = 1;
    }
    static const int8_t kPatterns[6][5][2] = {
        {},
        {},
        {{-1, 0}, {1, 0}},
        {{-1, -1}, {0, 1}, {1, -1}},
        {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}},
        {{-1, -1}, {-1, 1}, {1, 1}, {0, 0}, {1, -1}},
    };
    double px = 0, py = 0;
    // The first index of the table is the probe count. A single probe or an index out of range
    // leaves px and py at 0, so the offset is zero.
    if (n >= 2 && n <= 5 && k >= 0 && k < n) {
        px = kPatterns[n][k][0];
        py = kPatterns[n][k][1];
    }
    const double dx = mapping_[0] * px + mapping_[1] * py;
    const double dy = mapping_[2] * px + mapping_[3] * py;
    // Dividing by sx and sy removes the mapping's scale and keeps its direction, which leaves r in
    // table units. With mapping_ {64, 0, 0, 64} the first of two probes gets (-5.75, 0), cut to
    // (-5, 0).
    return {Truncate16(r * dx / sx), Truncate16(r * dy / sy)};
}

StatusCode TReadTraversoDialog::MoveToPatch(int32_t index)
{
    OrvikHeadPosition position{};
    TablePosition(index, &position);
    const OrvikHeadPosition offset = ProbeOffset(measurementIndex_, measurementsPerField_);
    position.x = static_cast<int16_t>(position.x + offset.x);
    position.y = static_cast<int16_t>(position.y + offset.y);
    // dynamic_cast of a null pointer gives null, so a missing device and one of neither class both
    // end in kStatusDeviceNotFound.
    if (auto* table = dynamic_cast<TOrvikBaseDevice*>(device_)) return table->MoveHead(position);
    if (auto* orvik = dynamic_cast<TOrvikDevice*>(device_)) return orvik->MoveHead(position);
    return kStatusDeviceNotFound;
}

StatusCode TReadTraversoDialog::GetKeyState(int32_t* outFlag)
{
    if (auto* table = dynamic_cast<TOrvikBaseDevice*>(device_)) return table->GetKeyState(outFlag);
    if (auto* orvik = dynamic_cast<TOrvikDevice*>(device_)) return orvik->GetKeyState(outFlag);
    return kStatusDeviceNotFound;
}

// Reads the answer and drops it, so that it is not taken for the answer to the next command. Only
// failures of sending or reading are reported, not what the table replied.
StatusCode TReadTraversoDialog::TableCommand(const char* command)
{
    if (device_ == nullptr) return kStatusDeviceNotFound;
    char reply[kTableReplySize];
    StatusCode status = device_->SendCommand(command);
    if (status == kStatusOk) status = device_->ReadReply(reply, sizeof reply);
    return status;
}

StatusCode TReadTraversoDialog::ReadHeadPosition(OrvikHeadPosition* point, bool sight)
{
    if (device_ == nullptr) return kStatusDeviceNotFound;
    char reply[kPositionReplySize] = {};
    StatusCode status = device_->SendCommand(sight ? "; 208 5 1\r\n" : "; 208 5 0\r\n");
    if (status == kStatusOk) status = device_->ReadReply(reply, sizeof reply);
    if (status != kStatusOk) return status;
    // Marker, code 209, three fields, x, y.
    int32_t numbers[7] = {};
    const int32_t count = OrvikAnswerNumbers(reply, numbers, 7);
    // The code is number 0 and three fields follow, so x is number 4 and y number 5, and six
    // numbers are the least that will do. On an error point is left untouched.
    if (count < 6 || numbers[0] != 209) return kStatusSerialError;
    point->x = static_cast<int16_t>(std::clamp<int32_t>(numbers[4], -32768, 32767));
    point->y = static_cast<int16_t>(std::clamp<int32_t>(numbers[5], -32768, 32767));
    return kStatusOk;
}

StatusCode TReadTraversoDialog::WaitForPosition(OrvikHeadPosition* point)
{
    TableCommand("; 208 17\r\n");
    TableCommand("; 208 37 1\r\n");
    StatusCode status = kStatusOk;
    // Ends when bit 0 of the key state is set, when the state cannot be read or when a stop is
    // requested. There is no time limit.
    for (;;) {
        int32_t flag = 0;
        status = GetKeyState(&flag);
        if (status != kStatusOk) break;
        if (flag & 1) break;
        // Close and Stop reach the dialog while it waits.
        SysPumpMessages();
        if (stopRequested_ != 0) {
            status = kStatusCancelled;
            break;
        }
        MeasureClockSleep(kKeyPollMs);
    }
    if (status == kStatusOk) status = TableCommand("; 208 16\r\n");
    if (status == kStatusOk) status = ReadHeadPosition(point, false);
    // point is an entry of tableRef_ during teaching, so a failed wait wipes that reference.
    // StartRun then leaves setupDone_ at 0, and the next start begins again from DefaultGeometry.
    if (status != kStatusOk) *point = OrvikHeadPosition{};
    SetArrowCursor();
    return status;
}

void TReadTraversoDialog::ShowSetupPatch(int32_t index)
{
    UpdateNavigation(index, false);
    SysPumpMessages();
}

void TReadTraversoDialog::SetGeometry(const LayoutPosition grid[3], const OrvikHeadPosition table[3])
{
    for (int i = 0; i < 3; ++i) {
        gridRef_[i] = grid[i];
        tableRef_[i] = table[i];
    }
    ComputeMapping();
}

void TReadTraversoDialog::DefaultGeometry()
{
    const int32_t refs[3] = {0, GetRowLength() - 1, chartCount_ - 1};
    for (int i = 0; i < 3; ++i) GridPosition(refs[i], &gridRef_[i]);
    // One grid step becomes 64 table units, so a patch 5 steps along x from patch 0 lies at 300 +
    // 320 = 620. StartRun uses this as the starting guess that teaching then replaces.
    tableRef_[0] = {kDefaultOriginX, 0};
    for (int i = 1; i < 3; ++i) {
        tableRef_[i].x = static_cast<int16_t>(kDefaultOriginX + kDefaultPitch * (gridRef_[i].x - gridRef_[0].x));
        tableRef_[i].y = static_cast<int16_t>(kDefaultPitch * (gridRef_[i].y - gridRef_[0].y));
    }
    ComputeMapping();
}

StatusCode TReadTraversoDialog::ComputeMapping()
{
    const LayoutPosition* c = gridRef_;
    // The columns of G are the grid steps from reference 0 to references 1 and 2, and T holds the
    // same steps in table units. T times the inverse of G therefore turns any grid offset into a
    // table offset.
    double G[4] = {double(c[1].x - c[0].x), double(c[2].x - c[0].x), double(c[1].y - c[0].y),
                   double(c[2].y - c[0].y)};
    auto det = [&G] { return G[0] * G[3] - G[1] * G[2]; };
    // Three patches of one row lie on a line: a column perpendicular to
    // the other keeps G invertible.
    if (std::fabs(det()) < 0.1) {
        // A single row of ten along x gives G = {9, 9, 0, 0} with determinant 0. Replacing the
        // first column by (0, -9) makes it {0, 9, -9, 0} with determinant 81.
        G[0] = G[3];
        G[2] = -G[1];
        // If the second column is zero as well, as with a single patch, the columns become (1, 0)
        // and, below, (0, -1), which gives determinant -1.
        if (G[0] == 0.0 && G[2] == 0.0) G[0] = 1.0;
        if (std::fabs(det()) < 0.1) {
            G[1] = G[2];
            G[3] = -G[0];
        }
    }
    const OrvikHeadPosition* t = tableRef_;
    const double T[4] = {double(t[1].x - t[0].x), double(t[2].x - t[0].x), double(t[1].y - t[0].y),
                         double(t[2].y - t[0].y)};
    const StatusCode status = NumMatTimesInverse(2, G, T, mapping_);
    // The identity keeps mapping_ finite and ProbeOffset out of its degenerate case when the
    // inversion fails.
    if (status != kStatusOk) {
        mapping_[0] = 1.0;
        mapping_[1] = 0.0;
        mapping_[2] = 0.0;
        mapping_[3] = 1.0;
    }
    return status;
}

void TReadTraversoDialog::ReferencePatches(int32_t refs[3]) const
{
    if (DataSetIsKnownLayout(chartCount_, rowLength_)) {
        if (chartCount_ == 264) {
            refs[0] = 0, refs[1] = 18, refs[2] = 239;
            return;
        }
        if (chartCount_ == 288) {
            refs[0] = 0, refs[1] = 21, refs[2] = 263;
            return;
        }
        if (chartCount_ == 928) {
            refs[0] = 614, refs[1] = 834, refs[2] = 181;
            return;
        }
    }
    // Sheets before the last all hold as many patches as sheet 0, so the product is the first
    // patch of this one. With rows of 10 and three rows to a sheet, sheet 1 of several gives
    // references 30, 39 and 59.
    const int32_t first = SheetPatchCount(0) * sheetIndex_;
    refs[0] = first;
    refs[1] = first + GetRowLength() - 1;
    refs[2] = std::min<int32_t>(first + SheetPatchCount(sheetIndex_) - 1, chartCount_ - 1);
}

StatusCode TReadTraversoDialog::TeachPositions()
{
    int32_t sightDelta = kDefaultSightDelta;
    OrvikHeadPosition head{}, sight{};
    if (ReadHeadPosition(&head, false) == kStatusOk && ReadHeadPosition(&sight, true) == kStatusOk)
        sightDelta = sight.y - head.y;
    int32_t refs[3];
    ReferencePatches(refs);
    for (int i = 0; i < 3; ++i) {
        GridPosition(refs[i], &gridRef_[i]);
        // The user aims with the sight, so the head has to stand off by the distance between the
        // two. With y = 640 and a distance of 225 the head goes to 415 and the sight stands at
        // 640; the distance is added back after teaching.
        tableRef_[i].y = static_cast<int16_t>(tableRef_[i].y - sightDelta);
    }
    auto teach = [this, &refs](int i) {
        MoveToPatch(refs[i]);
        ShowSetupPatch(refs[i]);
        return WaitForPosition(&tableRef_[i]);
    };
    // The order matters: TablePosition starts from tableRef_[0], so the approach to point 1
    // already builds on the point taught here.
    StatusCode status = teach(0);
    const int32_t length = GetRowLength();
    const int32_t rows = (chartCount_ + length - 1) / length;
    if (status == kStatusOk) {
        if (length <= 1) {
            // A row of one patch has no second point to teach. The doubled reference makes G
            // singular, which ComputeMapping resolves with a perpendicular column.
            gridRef_[1] = gridRef_[0];
            tableRef_[1] = tableRef_[0];
        } else {
            status = teach(1);
        }
    }
    if (status == kStatusOk) {
        if (rows <= 1) {
            gridRef_[2] = gridRef_[1];
            tableRef_[2] = tableRef_[1];
        } else {
            // Point 2 is first guessed from the other two, so that the head
            // starts near it.
            double x = double(std::max(rows - 1, 1)) / double(std::max(length - 1, 1));
            x = DataSetIsKnownLayout(chartCount_, rowLength_) && chartCount_ == 928 ? 1.48 : -x;
            const OrvikHeadPosition* t = tableRef_;
            // Turns the taught row by a right angle at its end and scales it by x. With 21 rows of
            // 11 patches x is -2, so a row from (300, 0) to (940, 0) puts point 2 at (940, 1280).
            tableRef_[2].x = Truncate16(t[1].x + x * (t[1].y - t[0].y));
            tableRef_[2].y = Truncate16(t[1].y - x * (t[1].x - t[0].x));
            // The head is driven through mapping_ and not to tableRef_[2] directly, so the guess
            // takes effect only after this call.
            ComputeMapping();
            status = teach(2);
        }
    }
    for (OrvikHeadPosition& point : tableRef_) point.y = static_cast<int16_t>(point.y + sightDelta);
    // The shift just undone cancels out in the differences, but the last point taught is not yet
    // part of the mapping.
    if (status == kStatusOk) ComputeMapping();
    return status;
}

StatusCode TReadTraversoDialog::StartRun()
{
    EnableItem(kMeasureItemSetup, false);
    busy_ = 1;
    stopRequested_ = 0;
    const int32_t sheetFirst = SheetPatchCount(0) * sheetIndex_;
    StatusCode status = kStatusOk;
    if (setupDone_ == 0) DefaultGeometry();
    const bool deadlineAhead = !deadlineSet_ || deadline_ > MeasureClockNow();
    // Teaching runs without a valid set-up, and again when starting at patch 0 with the deadline
    // unset or still ahead. A run continued further into the chart keeps the stored geometry.
    if (setupDone_ == 0 || (current_ == 0 && deadlineAhead)) {
        for (const int16_t item : {kMeasureItemStart, kMeasureItemRowBack, kMeasureItemBack, kMeasureItemForward,
                                   kMeasureItemRowForward})
            EnableItem(item, false);
        SetItemTextId(kMeasureItemInfo, kTextTraversoPromptTeach);
        status = TeachPositions();
        EnableItem(kMeasureItemStart, true);
        UpdateNavigation(sheetFirst, true);
        if (status == kStatusOk) {
            char reply[kTableReplySize];
            status = device_ != nullptr ? device_->SendCommand("; 208 6 0\r\n") : StatusCode(kStatusDeviceNotFound);
            if (status == kStatusOk) status = device_->SendCommand("; 208 4\r\n");
            if (status == kStatusOk) status = device_->ReadReply(reply, sizeof reply);
            for (int i = 0; i < 3 && status == kStatusOk; ++i) status = device_->Trigger();
            if (status == kStatusOk) status = device_->Calibrate();
        }
        // Set only when teaching, the commands, the triggers and the calibration all succeeded;
        // TriggerMeasurement refuses to work until then.
        setupDone_ = status == kStatusOk ? 1 : 0;
    }
    if (status == kStatusOk) {
        // Half a row, rounded up, from the current patch: rows of 21 started at patch 0 give 11.
        nextCalibration_ = static_cast<int16_t>(std::min<int32_t>((GetRowLength() + 1) / 2 + current_, INT16_MAX));
        SetItemTextId(kMeasureItemInfo, kTextTraversoMeasuring);
        // Called by class name because this class's own ItemHit would lead back into StartRun.
        TReadOrvikDevDialog::ItemHit(nullptr, kMeasureItemStart);
    } else {
        TableCommand("; 208 6 0\r\n");
        UpdateNavigation(sheetFirst, true);
    }
    busy_ = 0;
    return status;
}

void TReadTraversoDialog::ResetSetup()
{
    // Puts the dialog back to waiting for Start. With setupDone_ at 0 the next StartRun teaches
    // the positions again, which a new sheet or a rejected check patch needs.
    SetDeadlineNever();
    state_ = kMeasureWaiting;
    SetItemFocus(kMeasureItemStart);
    setupDone_ = 0;
    TableCommand("; 208 6 0\r\n");
    SetItemTextId(kMeasureItemInfo, kTextTraversoPromptSetup);
}

void TReadTraversoDialog::ArmTrigger()
{
    SetDeadlineAt(0);
}

StatusCode TReadTraversoDialog::TriggerMeasurement()
{
    if (setupDone_ == 0) return kStatusCancelled;
    if (device_ == nullptr) return kStatusDeviceNotFound;
    StatusCode status = kStatusOk;
    const bool tabloria = device_->IsModule(kOrvikTabloria);
    // Past the first row a calibration that has fallen due waits for the start of a row, except on
    // the Tabloria, where it may come at any patch.
    if (current_ >= nextCalibration_ && (current_ < GetRowLength() || IsRowStart(current_) || tabloria)) {
        status = device_->Calibrate();
        // The gaps grow during a run. With rows of 21 the calibration at patch 11 sets 11 + 11 =
        // 22; the next row start past that is patch 42, which sets 22 + 42 = 64. The Tabloria
        // never waits more than 256 patches.
        int32_t next = int32_t(nextCalibration_) + current_;
        if (tabloria) next = std::min<int32_t>(next, current_ + 256);
        nextCalibration_ = static_cast<int16_t>(std::min<int32_t>(next, INT16_MAX));
    }
    if (status != kStatusOk) return status;
    MoveToPatch(current_);
    status = TableCommand("; 208 4\r\n");
    if (status == kStatusOk) status = device_->Trigger();
    return status;
}

// Compares hue alone, not lightness or chroma, after converting the reading from a spectrum or
// from Lab. Values that cannot be read or converted are passed over without a message. Any answer
// but OK discards the taught positions, and further checks are then dropped.
void TReadTraversoDialog::CheckPatch(int32_t index)
{
    const bool spectral = DataSetGetColorSpace(chart_) == kColorSpkt;
    for (const Check& check : checks_) {
        if (check.active == 0 || check.index != index) continue;
        double values[36] = {};
        if (DataSetGetValues(chart_, index, values) != kStatusOk) continue;
        double lch[3] = {};
        if (spectral) {
            Spectrum spectrum{};
            for (size_t b = 0; b < 36; ++b) spectrum[b] = values[b];
            if (SpectrumToColor(&spectrum, nullptr, nullptr, kColorLCh, lch) != kStatusOk) continue;
        } else if (ColorConvertCIE(kColorLab, values, kColorLCh, lch) != kStatusOk) {
            continue;
        }
        if (!OrvikHueDiffers(lch[2], check.h, kHueLimit)) continue;
        if (MeasureUiMessageBox(LangGetString(kTextTraversoMismatch), kMeasureBoxOkCancel) != kStatusOk) {
            ResetSetup();
            return;
        }
    }
}

void TReadTraversoDialog::NextPatch()
{
    const int32_t channels = std::min<int32_t>(chart_ != nullptr ? chart_->channelCount : 0, 36);
    const int32_t slot = std::clamp<int32_t>(measurementIndex_, 0, kMaxMeasurements - 1);
    // The reading is copied out of the chart because the next probe of the same patch overwrites
    // it there.
    DataSetGetValues(chart_, current_, measurementBuffer_[slot]);
    if (measurementsPerField_ > 1) {
        ++measurementIndex_;
        if (measurementIndex_ < measurementsPerField_) return;  // measured again at the next offset
        double sum[36] = {};
        for (int32_t i = 0; i < measurementIndex_ && i < kMaxMeasurements; ++i)
            NumVecAdd(channels, sum, measurementBuffer_[i], sum);
        // measurementIndex_ now equals the number of readings, so readings of 10, 11 and 12 give
        // 33 / 3 = 11, which replaces the last reading in the chart.
        NumVecScale(channels, sum, 1.0 / measurementIndex_, sum);
        DataSetSetValues(chart_, current_, sum);
        measurementIndex_ = 0;
    }
    const int32_t measured = current_;
    ++current_;
    if (checkEnabled_ != 0) CheckPatch(measured);
    // patchesDone_ holds the patches of the finished sheets: with 30 to a sheet, sheet 1 runs from
    // 30 and ends at 60.
    const int32_t sheetEnd = patchesDone_ + SheetPatchCount(sheetIndex_);
    if (current_ >= sheetEnd) {
        patchesDone_ = sheetEnd;
        ++sheetIndex_;
        if (sheetIndex_ < sheetCount_) {
            // Done before the message box so that no deadline is pending while it is open.
            ResetSetup();
            char text[1024];
            // sheetIndex_ was raised above, so it now equals the finished sheet's number counted
            // from 1: after the first of four the text receives 1, 4, 2, 4.
            std::snprintf(text, sizeof text, LangGetString(kTextTraversoNextSheet), int(sheetIndex_),
                          int(sheetCount_), int(sheetIndex_ + 1), int(sheetCount_));
            MeasureUiMessageBox(text, kMeasureBoxInformation);
        }
    }
}
