/*
 * Runs a dialog that edits ink separation settings with a live preview. Values typed or dragged go
 * into current_, NormaliseValues brings them into range, and ApplySettings stores them in the
 * caller's record. The preview, the settings files and the curve editor work from that record, so
 * current_ is stored before they run and read again after a load. Cancel writes the starting
 * values back. Code that changes current_ must refresh the edit fields before ApplySettings, which
 * reads them first and takes any text that differs as typed.
 */
#include "filters/Separation/SeparationDialog.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Separation/SepTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Separation/SeparationGradationDlg.h"
#include "foundation/Files/FileTypes.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/PlatformServices.h"
#include "gamut/GreyBalance.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Items of the separation dialog.
enum : int16_t {
    // kItemFirstPlate begins a run of four consecutive items, 43 to 46, one for each plate.
    kItemMethod = 5, kItemMethodLabel = 6, kItemBlackMax = 7, kItemBlackMaxLabel = 9, kItemStartEdit = 10,
    kItemTotal = 12, kItemTotalLabel = 14, kItemMaxC = 15, kItemStart = 17, kItemStartLabel = 19, kItemMaxM = 20,
    kItemStartEnd = 21, kItemPresetLabel = 22, kItemPreset = 23, kItemLoad = 24, kItemSave = 25, kItemMaxY = 26,
    kItemMaxK = 27, kItemWidthEdit = 28, kItemWidth = 29, kItemWidthLabel = 30, kItemWidthMin = 31,
    kItemWidthMax = 32, kItemTotalEdit = 33, kItemNeutralize = 34, kItemWidthPicture = 39,
    kItemWidthColorPicture = 40, kItemBlackPoint = 41, kItemFirstPlate = 43,
};
// Indexed by channel in the order of SeparationValues::maxima, so the two orders must stay the
// same.
constexpr int16_t kMaximumEdits[4] = {kItemMaxC, kItemMaxM, kItemMaxY, kItemMaxK};

constexpr uint32_t kTimerPeriodMs = 500;
// Further typing in an edit moves the deadline this far ahead again, so a half-typed number, such
// as 32 on the way to 320, is not applied while the typing goes on.
constexpr uint64_t kApplyDelayMs = 1000;
constexpr int16_t kCurvePointCapacity = kGradationMaxPoints;

// The method list: text, id and the lowest list mode that offers it.
struct MethodEntry {
    const char* text;
    int16_t id;
    int16_t listMode;
};
// Entries must stay sorted by listMode. The dialog adds those up to its own mode, which then form
// an unbroken start of this table, and so a list position is the table index plus one. An entry
// out of order would make the position select a different method.
constexpr MethodEntry kMethodList[] = {
    {"UCR", kSepUCR, 0}, {"GCR1", kSepGCR1, 0}, {"GCR2", kSepGCR2, 0}, {"GCR3", kSepGCR3, 0},
    {"GCR4", kSepGCR4, 0}, {"", kSepSimple, 0}, {"NoK", kSepNoK, 0}, {"MaxK", kSepMaxK, 0},
    {"", kSepSimple, 1}, {"Duplex CK", kSepDuplexCK, 1}, {"Duplex MK", kSepDuplexMK, 1},
    {"Duplex YK", kSepDuplexYK, 1}, {"Triplex CMK", kSepTriplexCMK, 1}, {"Triplex CYK", kSepTriplexCYK, 1},
    {"Triplex MYK", kSepTriplexMYK, 1}, {"", kSepSimple, 2}, {"TC4.x", kSepTC40, 2}, {"", kSepSimple, 2},
    {"Test1", kSepTest1, 2}, {"Test2", kSepTest2, 2}, {"Test3", kSepTest3, 2},
};
constexpr int32_t kMethodListSize = int32_t(sizeof kMethodList / sizeof kMethodList[0]);

// The language messages of the preset names, preset 0 first.
constexpr int32_t kPresetMessages[kSepPresetCount] = {29017, 29018, 29019, 29020, 29060, 29021, 29022, 29059};

// The chromatic channel (0 to 2) that takes the next one-percent step in Spread. It is shared by
// all dialogs and carries on between calls, so that many small changes do not all fall on the
// first channel.
int32_t g_spreadIndex = 0;

int32_t Rounded(double value) { return int32_t(value + 0.5); }

// Relies on the ids from kSepDuplexCK to kSepTriplexMYK forming one run with no other method in
// between.
bool IsDuplexOrTriplex(int16_t method) { return method >= kSepDuplexCK && method <= kSepTriplexMYK; }

// The edit's number, a whole one within the field's range (the dialog's one
// reader); false when the text is no number.
bool ReadWhole(TDialog* dialog, int16_t item, double maximum, int32_t* value)
{
    // On failure the caller's value is left as it was, so callers test the result before they use
    // it.
    double read = 0;
    if (dialog->ReadItemNumber(item, UiNumberRange{0, maximum, true}, &read) != kStatusOk) return false;
    *value = int32_t(read);
    return true;
}

// The black start's corner in a black curve's points: three points with no
// black, one spacing apart round the black start, where the black sets in.
bool AtBlackStart(double x, double start) { return std::fabs(x - start) <= 2 * kGradationTripleSpacing; }

// The first of the corner's three points at start, or -1. A curve of fewer
// than five points holds none.
int32_t FindCorner(int32_t count, const double* x, double start)
{
    // Looks for three neighbouring points that all lie within two spacings of start, so a corner
    // is still found when its points are slightly off their exact places.
    for (int32_t i = 0; count >= 5 && i + 2 < count; ++i)
        if (AtBlackStart(x[i], start) && AtBlackStart(x[i + 1], start) && AtBlackStart(x[i + 2], start)) return i;
    return -1;
}

// Moves the corner at the black start `from` to the black start `to`, with
// its outputs (at 0 it goes: the curve starts there anyway); without `from`
// (-1) a corner with no black comes in at `to`. A curve without a corner at
// `from` stays as it is. Points inside the corner's span give way to it;
// every other point stays as it is.
void MoveBlackStart(int32_t* count, double* x, double* y, double from, double to)
{
    // Stays at zero when a new corner comes in, which gives three points with no black. A moved
    // corner brings its own outputs instead.
    double outputs[3] = {0, 0, 0};
    if (from >= 0) {
        // With `from` at 0, or equal to `to`, there is nothing to move and the function leaves
        // here through the -1.
        const int32_t at = from > 0 && from != to ? FindCorner(*count, x, from) : -1;
        if (at < 0) return;
        std::copy(y + at, y + at + 3, outputs);
        // Closes the gap by shifting the later points three places down. The target lies before
        // the source, so a forward copy is right for the overlap.
        std::copy(x + at + 3, x + *count, x + at);
        std::copy(y + at + 3, y + *count, y + at);
        *count -= 3;
    }
    // The old corner is already out at this point. A start of 0 therefore leaves the curve without
    // one, and a corner that already stands at `to` is not added twice.
    if (to <= 0 || FindCorner(*count, x, to) >= 0) return;
    const double corner[3] = {to - kGradationTripleSpacing, to, to + kGradationTripleSpacing};
    double keptX[kGradationMaxPoints], keptY[kGradationMaxPoints];
    int32_t kept = 0;
    // Both ends of the span count as inside, so no kept point shares an x with a corner point.
    for (int32_t i = 0; i < *count; ++i)
        if (x[i] < corner[0] || x[i] > corner[2]) {
            keptX[kept] = x[i];
            keptY[kept++] = y[i];
        }
    // Keeps three places free for the corner in arrays of kGradationMaxPoints. It matters when a
    // corner is added to a full curve; after a move the old corner has already made the room.
    kept = std::min(kept, kGradationMaxPoints - 3);
    int32_t out = 0, i = 0;
    // Merges in three runs: kept points below the corner, the corner, then the rest. This needs x
    // to ascend on entry and keeps it ascending.
    for (; i < kept && keptX[i] < corner[0]; ++i, ++out) {
        x[out] = keptX[i];
        y[out] = keptY[i];
    }
    for (int k = 0; k < 3; ++k, ++out) {
        x[out] = corner[k];
        y[out] = outputs[k];
    }
    for (; i < kept; ++i, ++out) {
        x[out] = keptX[i];
        y[out] = keptY[i];
    }
    *count = out;
}

// Lets a unique_ptr release the list, so that the file functions can return early on an error
// without freeing it by hand.
struct ListFreer {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using ListPtr = std::unique_ptr<PropertyList, ListFreer>;

struct SettingsFreer {
    void operator()(SepSettings* settings) const { SepFreeSettings(settings); }
};
using SettingsPtr = std::unique_ptr<SepSettings, SettingsFreer>;

}  // namespace

int32_t SeparationSpreadIndex() { return g_spreadIndex; }
// Wraps any index into 0..2. The extra addition is needed because % keeps the sign of a negative
// number: -1 gives -1, then 2; 4 gives 1.
void SeparationSetSpreadIndex(int32_t index) { g_spreadIndex = ((index % 3) + 3) % 3; }

// ---- values ----------------------------------------------------------------

void SeparationValues::Read(const SepSettings* record)
{
    // Goes in as the room in the arrays and comes back as the number of points.
    int16_t n = kCurvePointCapacity;
    // When the settings cannot be read, the values hold no black curve points.
    if (SepGetSettings(record, &method, &StartK, &WidthK, maxima, &n, blackX, blackY) != kStatusOk) n = 0;
    blackPoints = std::clamp<int16_t>(n, 0, kCurvePointCapacity);
}

void SeparationValues::Store(SepSettings* record) const
{
    SepSetSettings(record, method, StartK, WidthK, maxima[0], maxima[1], maxima[2], maxima[3], blackPoints, blackX,
                   blackY);
}

// ---- TShowSeparationDlg ----------------------------------------------------

TShowSeparationDlg::TShowSeparationDlg(SepSettings* record) : record_(record)
{
    SetDialogNumber(kSeparationDialog);
    // Both start out equal. current_ is what the controls change, while initial_ stays as read
    // here for Cancel to put back.
    initial_.Read(record_);
    current_.Read(record_);
    fileChooser_.Setup(nullptr, LangGetString(19021), 0, kFileTypeText, nullptr, nullptr, nullptr, nullptr);
}

TShowSeparationDlg::~TShowSeparationDlg() = default;

StatusCode TShowSeparationDlg::RunModal(uint32_t extraFlags, UiWindow owner)
{
    // Starts as cancelled, so a dialog closed in any way other than its OK item reports a cancel,
    // whatever the base class returns.
    dialogResult_ = kStatusCancelled;
    const StatusCode status = TDialog::RunModal(extraFlags, owner);
    return dialogResult_ != kStatusOk ? StatusCode(kStatusCancelled) : status;
}

StatusCode TShowSeparationDlg::OnInitDialog()
{
    // Item numbers stand as the template has them: this framework gives every
    // dialog its own numbering, so the shift by the item offset is none.
    return TDialog::OnInitDialog();
}

StatusCode TShowSeparationDlg::ItemHit(TKelEvent* event, int16_t item)
{
    // The record already follows the controls while the dialog is open. OK therefore just adds
    // what was typed but not yet applied, while Cancel has to write the initial values over what
    // was applied.
    if (item == itemOk_) {
        // The fields belong to the derived dialog. For a dialog of another type the cast gives
        // null and the held values are stored as they are.
        if (auto* editor = dynamic_cast<TSeparationDialog*>(this)) editor->ReadFields();
        current_.Store(record_);
        dialogResult_ = kStatusOk;
        Close();
        return kStatusOk;
    }
    if (item == itemCancel_) {
        initial_.Store(record_);
        dialogResult_ = kStatusCancelled;
        Close();
        return kStatusCancelled;
    }
    return TDialog::ItemHit(event, item);
}

// Maps percentages to pixels just inside the rectangle, with y growing upwards. In a rectangle
// from (0, 0) to right 103 and bottom 102, the axes run from 1 to 101, so (50, 50) lands on (51,
// 51) and y = 100 on row 1.
GfxPoint TShowSeparationDlg::ValueToPoint(const GfxRect& rect, double x, double y)
{
    const double left = rect.left + 1, right = rect.right - 2;
    const double bottom = rect.bottom - 1, top = rect.top + 1;
    // Ink values lie within 0..100 %; settings that make one no number put
    // it at the axis rather than past the integers.
    const auto pixel = [](double at, double none) {
        return NumClampedInt<int32_t>(at, -30000, 30000).value_or(int32_t(none));
    };
    return GfxMakePoint(pixel(left + (right - left) * x / 100, left),
                        pixel(bottom + (top - bottom) * y / 100, bottom));
}

// Draws from record_, not from current_, so changed values show up here once they have been
// stored.
void TShowSeparationDlg::DrawPreview(bool withFrame)
{
    if (!IsOpen()) return;
    SelectPort();
    GfxRect area;
    GetItemRect(itemPreview_, &area);
    GfxInsetRect(&area, 1, 1);
    const GfxColor background{222, 222, 222}, centre{212, 208, 200}, black{0, 0, 0};
    GfxSetBackColor(&background);
    GfxEraseRect(&area);
    GfxSetForeColor(&centre);
    const int32_t midH = (area.left + area.right) / 2, midV = (area.top + area.bottom) / 2;
    GfxLine(GfxMakePoint(area.left, midV), GfxMakePoint(area.right, midV));
    GfxLine(GfxMakePoint(midH, area.top), GfxMakePoint(midH, area.bottom));

    // 32 segments need 33 samples, 3.125 % apart, so that both 0 and 100 % are sampled.
    constexpr int kSegments = 32;
    constexpr double kStep = 100.0 / kSegments;
    double inks[kSegments + 1][4] = {};
    for (int n = 0; n <= kSegments; ++n) {
        const double grey = kStep * n;
        // Equal amounts of all three inputs walk along the grey axis, and each curve shows one ink
        // over that axis.
        SepSeparateColor(record_, grey, grey, grey, inks[n]);
    }
    GfxSetForeColor(&black);
    GfxMoveTo(ValueToPoint(area, 0, inks[0][3]));
    for (int n = 1; n <= kSegments; ++n) GfxLineTo(ValueToPoint(area, kStep * n, inks[n][3]));
    // The chromatic curves take turns from segment to segment, so that where
    // they overlap each stays visible.
    for (int n = 0; n < kSegments; ++n)
        for (int k = 0; k < 3; ++k) {
            // Segment 0 draws channels 0, 1, 2 and segment 1 draws 1, 2, 0, so a different channel
            // ends up on top each time.
            const int channel = (n + k) % 3;
            const SepChannelColor ink = GetChannelColor(kColorCMYK, channel);
            const GfxColor colour{ink.red, ink.green, ink.blue};
            GfxSetForeColor(&colour);
            GfxLine(ValueToPoint(area, kStep * n, inks[n][channel]),
                    ValueToPoint(area, kStep * (n + 1), inks[n + 1][channel]));
        }
    if (withFrame) {
        GfxSetForeColor(&black);
        GfxFrameRect(&area);
    }
}

StatusCode TShowSeparationDlg::OnPaint(TKelEvent* event)
{
    GfxRect area;
    GetItemRect(itemPreview_, &area);
    // The clip set here holds just for the base class's painting. It must be restored before
    // DrawPreview, which would otherwise draw under it.
    UiClipRegion* saved = GfxSaveClip();
    GfxClipRect(GfxMakePoint(area.left, area.top), GfxMakePoint(area.right, area.bottom), 1);
    const StatusCode status = TDialog::OnPaint(event);
    GfxRestoreClip(saved);
    DrawPreview(true);
    return status;
}

StatusCode TShowSeparationDlg::SaveSettingsFile()
{
    char name[kSepNameSize] = {};
    // The proposed file name comes from the settings' own name.
    SepGetSettingsName(record_, name, 1);
    std::string fileName(name);
    // A slash would be taken as a folder separator in a path: a name "A/B" becomes "A_B.txt".
    std::replace(fileName.begin(), fileName.end(), '/', '_');
    fileName += ".txt";
    fileChooser_.SetTitle(LangGetString(19030));
    StatusCode status = fileChooser_.ChooseSaveFileAs(fileName.c_str());
    if (status != kStatusOk) return status;
    ListPtr list(PListCreate());
    if (list == nullptr) return kStatusOutOfMemory;
    status = SepWriteSettings(record_, list.get());
    if (status != kStatusOk) return status;
    return PListWriteToFile(list.get(), fileChooser_.GetPath());
}

// Fills record_ and leaves current_ alone, so a caller must read current_ from the record after a
// success. A null path asks the user for the file, and a cancelled chooser comes back as its
// status, before the record is touched.
StatusCode TShowSeparationDlg::LoadSettingsFile(const char* path)
{
    if (path == nullptr) {
        fileChooser_.SetTitle(LangGetString(19031));
        const StatusCode status = fileChooser_.ChooseOpenFile(GetWindow());
        if (status != kStatusOk) return status;
        path = fileChooser_.GetPath();
    }
    ListPtr list(PListCreate());
    if (list == nullptr) return kStatusOutOfMemory;
    const StatusCode status = PListReadFromFile(list.get(), path);
    if (status != kStatusOk) return status;
    return SepReadSettings(record_, list.get());
}

// ---- TSeparationDialog -----------------------------------------------------

TSeparationDialog::TSeparationDialog(SepSettings* record, int16_t listMode, void*)
    : TShowSeparationDlg(record), listMode_(listMode)
{
    previousMethod_ = current_.method;
}

TSeparationDialog::~TSeparationDialog()
{
    // The dialog owns both sets: they are either clones made by SetNeutralizeData or sets loaded
    // from dropped files.
    DataSetFree(deviceSet_);
    DataSetFree(labSet_);
}

StatusCode TSeparationDialog::OnInitDialog()
{
    // The status is kept for the end; the rest of the setup runs whatever it says.
    const StatusCode status = TShowSeparationDlg::OnInitDialog();
    for (int i = 0; i < 4; ++i) {
        plates_[i].Attach(this, int16_t(kItemFirstPlate + i));
        plates_[i].SetPlateNumber(i + 1);
    }
    PlateArrangeAll(this);
    loadButton_.Attach(this, kItemLoad);
    loadButton_.SetBitmapIds(3000, 3001, 3002, 3003, false, false);
    saveButton_.Attach(this, kItemSave);
    saveButton_.SetBitmapIds(3010, 3011, 3012, 3013, false, false);
    widthPicture_.Attach(this, kItemWidthPicture);
    widthColorPicture_.Attach(this, kItemWidthColorPicture);
    widthColorPicture_.LoadFile("blackwidthcolor");
    const GfxColor white{255, 255, 255};
    SetBackColor(&white);

    SetTitle(LangGetString(19024));
    SetItemText(itemOk_, LangGetString(19001));
    SetItemText(itemCancel_, LangGetString(19002));
    const std::pair<int16_t, int32_t> labels[] = {
        {kItemMethodLabel, 19021}, {kItemBlackMaxLabel, 19022}, {kItemTotalLabel, 19020},
        {kItemStartLabel, 19025}, {kItemPresetLabel, 19023}, {kItemWidthLabel, 30011},
        {kItemWidthMin, 19027}, {kItemWidthMax, 19028}, {kItemBlackPoint, 19026},
    };
    for (const auto& [item, message] : labels) {
        SetItemText(item, LangGetString(message));
        if (item != kItemBlackPoint) SetItemBold(item, true);
    }
    SetItemText(kItemNeutralize, LangGetString(30010));
    SetItemText(kItemStartEnd, "90");
    SetItemBold(kItemStartEnd, true);

    SetTrackbarMin(kItemBlackMax, 0);
    SetTrackbarMax(kItemBlackMax, 100);
    SetTrackbarMin(kItemTotal, 0);
    // The track's 0 to 300 stands for a total of 100 to 400 %; TrackbarChanged and UpdateControls
    // add and subtract the 100.
    SetTrackbarMax(kItemTotal, 300);
    SetTrackbarMin(kItemStart, 0);
    SetTrackbarMax(kItemStart, 90);
    SetTrackbarMin(kItemWidth, 0);
    SetTrackbarMax(kItemWidth, 100);

    methodList_.Attach(this, kItemMethod);
    for (const MethodEntry& entry : kMethodList)
        if (entry.listMode <= listMode_) AddListItem(kItemMethod, entry.text, false);
    methodList_.SetSelection(1);
    presetList_.Attach(this, kItemPreset);
    // This first entry is no preset. Preset i therefore stands at list position i + 2, the offset
    // used wherever the list is read or set.
    presetList_.AddItem(LangGetString(29016));
    for (int32_t message : kPresetMessages) presetList_.AddItem(LangGetString(message));
    presetList_.SetSelection(1);
    RefreshPresetList();
    SelectItemText(kItemStartEdit, 0, 5);

    // Must come before ApplySettings, which reads the edits: until they show the held values, the
    // text they start with would be taken as typed.
    UpdateControls();
    ApplySettings();
    applyPending_ = false;
    AcceptFiles(true);
    StartTimer(kTimerPeriodMs);
    return status;
}

// Positions count from 1, so 4 gives the fourth entry, GCR3. Positions outside the table fall back
// to a fixed method rather than reading past it.
int16_t TSeparationDialog::MethodFromListIndex(int32_t position)
{
    if (position <= 0) return kSepSimple;
    if (position > kMethodListSize) return kSepGCR3;
    return kMethodList[position - 1].id;
}

// Takes the first entry with the id. kSepSimple occurs several times and always comes back as
// position 6; an id not in the table gives position 1, UCR.
int32_t TSeparationDialog::ListIndexFromMethod(int16_t method)
{
    for (int32_t i = 0; i < kMethodListSize; ++i)
        if (kMethodList[i].id == method) return i + 1;
    return 1;
}

// Changes the total by whole percents, dealt out in turn to C, M and Y; K is not touched. From 330
// to 326 with g_spreadIndex at 0, C loses 2 and M and Y lose 1 each, and the next call begins with
// M. Nothing is held to 0..100 here: NormaliseValues does that afterwards.
void TSeparationDialog::Spread(double from, double to)
{
    double* maxima = current_.maxima;
    // Rounds even when there are no steps to make, so the chromatic maxima are whole numbers after
    // any call.
    for (int c = 0; c < 3; ++c) maxima[c] = Rounded(maxima[c]);
    const int32_t steps = std::abs(Rounded(to) - Rounded(from));
    const double step = to > from ? 1.0 : -1.0;
    for (int32_t i = 0; i < steps; ++i) {
        maxima[g_spreadIndex] += step;
        g_spreadIndex = (g_spreadIndex + 1) % 3;
    }
}

// Brings the total back between 100 and LimitTotal() by moving the chromatic inks, so a K just set
// is kept. With a limit of 300, maxima of 80, 80, 80 and 100 are 40 over: one channel drops by 14
// and the others by 13.
void TSeparationDialog::Rebalance()
{
    const double total = current_.Total(), limit = LimitTotal();
    if (limit < total)
        Spread(total, limit);
    else if (total < 100)
        Spread(total, 100);
}

// Turns the track position into a value in current_ only; the caller stores it and redraws.
StatusCode TSeparationDialog::TrackbarChanged(int16_t item)
{
    const int32_t minimum = GetTrackbarMin(item), maximum = GetTrackbarMax(item);
    // An empty range would make the fraction below divide by zero.
    if (maximum <= minimum) return kStatusIllegalArgument;
    const double fraction = double(GetItemValue(item) - minimum) / (maximum - minimum);
    switch (item) {
    case kItemBlackMax: {
        double K = 100 * fraction;
        // The channel limit holds back a rise only. A K of 95 above a limit of 90 can still be
        // lowered to 93.
        if (K > current_.maxima[3]) K = std::min(K, limits_[3]);
        current_.maxima[3] = K;
        Rebalance();
        break;
    }
    case kItemTotal: {
        // The middle of the track, a fraction of 0.5, asks for a total of 250.
        double target = 100 + 300 * fraction;
        const double total = current_.Total();
        if (target > total) target = std::min(target, LimitTotal());
        Spread(total, target);
        break;
    }
    case kItemStart: current_.StartK = 90 * fraction; break;
    case kItemWidth: current_.WidthK = fraction; break;
    default: break;
    }
    NormaliseValues();
    return kStatusOk;
}

StatusCode TSeparationDialog::ReadFields()
{
    if (!IsOpen()) return kStatusOk;
    double* maxima = current_.maxima;
    // Every edit is compared with the value it was showing: one typed value
    // changes others (a new K moves the total), and the stale text of those
    // must not undo it. A text that is no number changes nothing.
    const SeparationValues shown = current_;
    int32_t value = 0;
    // K is read before the other inks because its Rebalance moves them; values typed for those
    // then go on top.
    if (ReadWhole(this, kItemMaxK, 100, &value) && value != Rounded(shown.maxima[3])) {
        double K = value;
        if (K > maxima[3]) K = std::min(K, limits_[3]);
        // Typing 95 with K already at its limit of 90 ends at 90 again, and the other inks are
        // then left alone.
        if (K != maxima[3]) {
            maxima[3] = K;
            Rebalance();
        }
    }
    for (int c = 0; c < 3; ++c) {
        if (!ReadWhole(this, kMaximumEdits[c], 100, &value) || value == Rounded(shown.maxima[c])) continue;
        double wanted = value;
        // A rise may use up just the room left in the total. With a limit of 320, a total of 310
        // and C at 80, typing 95 gives 90. If the total is already over, the room counts as 0 and
        // C stays. The channels are read in order, so C takes its share of the room before M and
        // Y.
        if (wanted > maxima[c]) wanted = std::min(wanted, maxima[c] + std::max(0.0, LimitTotal() - current_.Total()));
        maxima[c] = std::clamp(wanted, 0.0, 100.0);
    }
    if (ReadWhole(this, kItemTotalEdit, 400, &value) && value != Rounded(shown.Total())) {
        double target = value;
        const double total = current_.Total();
        if (target > total) target = std::min(target, LimitTotal());
        Spread(total, target);
    }
    // Black start and width show their values rounded to whole numbers, so
    // they count as changed only when they differ from that: merely opening
    // the dialog leaves a black start of 12.6 as it is.
    if (ReadWhole(this, kItemStartEdit, 90, &value) && value != Rounded(shown.StartK)) current_.StartK = value;
    if (ReadWhole(this, kItemWidthEdit, 100, &value) && value != Rounded(shown.WidthK * 100))
        current_.WidthK = value / 100.0;
    NormaliseValues();
    // The fields are taken: they show the values now held, so that a button
    // or a deferred apply that reads them again reads no stale text as typed.
    ShowFieldValues();
    applyPending_ = false;
    return kStatusOk;
}

// The total is rounded from the exact sum, so it can differ from the sum of the figures shown:
// four maxima of 70.4 show as 70 each and 282 in total.
void TSeparationDialog::ShowFieldValues()
{
    for (int c = 0; c < 4; ++c) SetItemTextF(kMaximumEdits[c], "%d", Rounded(current_.maxima[c]));
    SetItemTextF(kItemStartEdit, "%d", Rounded(current_.StartK));
    SetItemTextF(kItemWidthEdit, "%d", Rounded(current_.WidthK * 100));
    SetItemTextF(kItemTotalEdit, "%d", Rounded(current_.Total()));
}

int16_t TSeparationDialog::NormaliseValues()
{
    double& C = current_.maxima[0];
    double& M = current_.maxima[1];
    double& Y = current_.maxima[2];
    double& K = current_.maxima[3];
    const auto over = [](double x) { return std::max(0.0, x - 100); };
    // Passes what an ink has above 100 in halves to the other two, before the clamp below cuts it
    // off. With C 80, M 110 and Y 90, C becomes 85, Y 95 and M is cut to 100, so the total stays
    // 280. Each line already sees the result of the one before.
    C += over(M) / 2 + over(Y) / 2;
    M += over(C) / 2 + over(Y) / 2;
    Y += over(C) / 2 + over(M) / 2;
    current_.StartK = std::clamp(current_.StartK, 0.0, 90.0);
    current_.WidthK = std::clamp(current_.WidthK, 0.0, 1.0);
    // The black curve is one curve for the editor and the separation: a new
    // black start keeps its points and moves its corner from the black start
    // the record's curve was made with.
    if (current_.blackPoints >= 2 && record_ != nullptr && current_.StartK != record_->StartK) {
        // Needs the record to hold the old black start still, so this has to run before Store.
        // Once stored, both starts agree and the curve is left alone.
        int32_t n = current_.blackPoints;
        MoveBlackStart(&n, current_.blackX, current_.blackY, record_->StartK, current_.StartK);
        current_.blackPoints = int16_t(n);
    }
    for (double& maximum : current_.maxima) maximum = std::clamp(maximum, 0.0, 100.0);
    // Runs after the clamp on every pass, so a value typed or spread onto an ink that the method
    // leaves out goes back to 0.
    switch (current_.method) {
    case kSepNoK: K = 0; break;
    case kSepDuplexCK: M = Y = 0; break;
    case kSepDuplexMK: C = Y = 0; break;
    case kSepDuplexYK: C = M = 0; break;
    case kSepTriplexCMK: Y = 0; break;
    case kSepTriplexCYK: M = 0; break;
    case kSepTriplexMYK: C = 0; break;
    default: break;
    }
    return current_.method;
}

// Makes the controls show current_, edit texts included.
StatusCode TSeparationDialog::UpdateControls()
{
    if (!IsOpen()) return kStatusOk;
    methodList_.SetSelection(ListIndexFromMethod(current_.method));
    const auto place = [this](int16_t item, double fraction) {
        const int32_t minimum = GetTrackbarMin(item), maximum = GetTrackbarMax(item);
        SetItemValue(item, int32_t(minimum + (maximum - minimum) * fraction));
    };
    // The added half turns the cut to a whole position in `place` into rounding: a K of 79.6 gives
    // 80.1 and lands on 80. The lines below do the same in their own units.
    place(kItemBlackMax, (current_.maxima[3] + 0.5) / 100);
    place(kItemTotal, (current_.Total() + 0.5 - 100) / 300);
    place(kItemStart, (current_.StartK + 0.5) / 90);
    place(kItemWidth, current_.WidthK + 0.005);
    const int32_t width = GetItemValue(kItemWidth);
    // Picks the picture for the nearest quarter. Positions are whole, so 12 still shows the first
    // and 13 the second.
    const char* picture = width < 12.5   ? "blackwidth0"
                          : width < 37.5 ? "blackwidth25"
                          : width < 62.5 ? "blackwidth50"
                          : width < 87.5 ? "blackwidth75"
                                         : "blackwidth100";
    widthPicture_.LoadFile(picture);
    ShowFieldValues();
    return kStatusOk;
}

bool TSeparationDialog::NeutralizeAllowed() const
{
    if (IsDuplexOrTriplex(current_.method) || deviceSet_ == nullptr || labSet_ == nullptr) return false;
    if (!neutralizeDone_) return true;
    double squares = 0;
    for (int c = 0; c < 4; ++c) squares += (current_.maxima[c] - neutralized_[c]) * (current_.maxima[c] - neutralized_[c]);
    // Neutralizing again is offered once the maxima have moved noticeably from the last result. A
    // change of 1 % in one ink is enough, while rounding C, M and Y by up to 0.5 each makes at
    // most 0.87 and does not count.
    return std::sqrt(squares) >= 0.9;
}

// Takes the fields, stores them, then brings the preset list, controls and preview into line with
// the record. The store comes before the preset search and the redraw because both look at the
// record. With the dialog closed, just the store takes effect.
void TSeparationDialog::ApplySettings()
{
    ReadFields();
    current_.Store(record_);
    if (IsOpen()) presetList_.SetSelection(SepFindPreset(record_) + 2);
    UpdateControls();
    if (!IsOpen()) return;
    InvalidateItem(itemPreview_);
    // NoK holds K at 0, so the black controls are switched off with it.
    const bool black = current_.method != kSepNoK;
    for (int16_t item : {kItemBlackMax, kItemStartEdit, kItemStart, kItemMaxK, kItemWidthEdit, kItemWidth})
        EnableItem(item, black);
    EnableItem(kItemNeutralize, NeutralizeAllowed());
}

void TSeparationDialog::SaveBackup()
{
    std::copy(current_.maxima, current_.maxima + 4, backup_);
    backupSet_ = true;
}

void TSeparationDialog::RestoreBackup()
{
    // The backup serves once. It puts back all four maxima, so changes made to them since the
    // backup are dropped as well.
    if (!backupSet_) return;
    std::copy(backup_, backup_ + 4, current_.maxima);
    backupSet_ = false;
}

void TSeparationDialog::RefreshPresetList()
{
    if (!IsOpen()) return;
    const double limit = LimitTotal();
    for (int16_t i = 0; i < kSepPresetCount; ++i) {
        const SepPreset& preset = kSepPresetTable[i];
        // A limit of 400 or more rules out no preset. Below that, both the preset's total and its
        // black must fit: at a limit of 300, one that adds up to 320 is disabled.
        const bool fits = limit >= 400 || (preset.MaxC + preset.MaxM + preset.MaxY + preset.MaxK <= limit &&
                                           preset.MaxK <= limits_[3]);
        presetList_.EnableItem(i + 2, fits);
    }
}

StatusCode TSeparationDialog::Neutralize()
{
    ReadFields();
    SetWaitCursor();
    // The fit works on a copy, so a failure leaves the current maxima as they were.
    double point[4];
    std::copy(current_.maxima, current_.maxima + 4, point);
    const StatusCode status = FitGreyBalance(deviceSet_, labSet_, point);
    SetArrowCursor();
    if (status != kStatusOk) return status;
    std::copy(point, point + 4, current_.maxima);
    // Remembered so that NeutralizeAllowed can tell how far the maxima have moved since.
    std::copy(point, point + 4, neutralized_);
    neutralizeDone_ = true;
    EnableItem(kItemNeutralize, false);
    UpdateControls();
    ApplySettings();
    return kStatusOk;
}

StatusCode TSeparationDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemMethod: {
        // Values typed a moment ago are taken before the method moves them.
        ReadFields();
        const int16_t chosen = MethodFromListIndex(methodList_.GetSelection());
        const int16_t was = current_.method;
        if (chosen != was) {
            // The restore comes before a new backup. Going from NoK to MaxK, the backup then holds
            // the maxima from before NoK and not the K of 0.
            if (was == kSepNoK || was == kSepMaxK) RestoreBackup();
            if (chosen == kSepNoK) SaveBackup();
            if (chosen == kSepMaxK) {
                SaveBackup();
                // MaxK takes all the black the channel limit allows, and Rebalance lowers the
                // other inks to make room for it.
                current_.maxima[3] = std::min(100.0, limits_[3]);
                Rebalance();
            }
            previousMethod_ = was;
            current_.method = chosen;
        }
        NormaliseValues();
        UpdateControls();
        ApplySettings();
        return kStatusOk;
    }
    case kItemBlackMax:
    case kItemTotal:
    case kItemStart:
    case kItemWidth:
        // A value typed a moment ago, before its apply was due, is taken
        // first (its own trackbar moved from it already: the typing ended
        // when the trackbar was pressed); the trackbar's position then
        // counts.
        ReadFields();
        TrackbarChanged(item);
        UpdateControls();
        ApplySettings();
        return kStatusOk;
    case kItemPreset: {
        // The preset goes into the record first and current_ is read from there. If it fails, as
        // the list's first entry may with its index of -1, current_ stays, and the refresh below
        // sets the list back to what the record matches.
        const StatusCode status = SepLoadPreset(record_, int16_t(presetList_.GetSelection() - 2));
        if (status == kStatusOk) current_.Read(record_);
        UpdateControls();
        ApplySettings();
        return status;
    }
    case kItemLoad: {
        const StatusCode status = LoadSettingsFile(nullptr);
        // A cancelled or failed load ends here and leaves the controls as they are.
        if (status != kStatusOk) return status;
        current_.Read(record_);
        UpdateControls();
        ApplySettings();
        return kStatusOk;
    }
    case kItemSave:
        ReadFields();
        // The file is written from the record, so the values have to be applied before it is
        // saved.
        ApplySettings();
        return SaveSettingsFile();
    case kItemNeutralize: return Neutralize();
    case kItemBlackPoint: return EditCurves();
    case kItemStartEdit:
    case kItemMaxC:
    case kItemMaxM:
    case kItemMaxY:
    case kItemMaxK:
    case kItemWidthEdit:
    case kItemTotalEdit:
        // The typing done (the field left, Return, a trackbar pressed): the
        // value applies now, so that a trackbar moves from it.
        if (UiIsTypingDone(event)) {
            ApplySettings();
            return kStatusOk;
        }
        // The value waits for OnIdle to find the deadline passed. A ReadFields in the meantime
        // takes the value and cancels the wait.
        applyDeadline_ = Platform().TickCount() + kApplyDelayMs;
        applyPending_ = true;
        return kStatusOk;
    default: return TShowSeparationDlg::ItemHit(event, item);
    }
}

StatusCode TSeparationDialog::OnIdle(TKelEvent* event)
{
    if (applyPending_ && Platform().TickCount() > applyDeadline_) {
        applyPending_ = false;
        ApplySettings();
    }
    return TShowSeparationDlg::OnIdle(event);
}

// Finds out what the file is by trying: a settings file, then CMYK data, then other data that is
// not colorimetric, and at last Lab data. The first two kinds of data replace the device set, the
// last one the Lab set. If nothing fits, the old sets stay and the last status is returned.
StatusCode TSeparationDialog::HandleDroppedFile(TKelEvent*, const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    if (LoadSettingsFile(path) == kStatusOk) {
        current_.Read(record_);
        UpdateControls();
    } else {
        ColorDataSet* set = nullptr;
        if (DataSetLoadAnyFile(path, kColorCMYK, false, false, &set) == kStatusOk) {
            DataSetFree(deviceSet_);
            deviceSet_ = set;
        } else if (DataSetLoadAnyFile(path, kColorNone, false, false, &set) == kStatusOk &&
                   !ColorIsColorimetric(DataSetGetColorSpace(set))) {
            DataSetFree(deviceSet_);
            deviceSet_ = set;
        } else {
            // The attempt before may have loaded a set that turned out to be colorimetric; it is
            // released before the file is read again as Lab.
            DataSetFree(set);
            set = nullptr;
            const StatusCode status = DataSetLoadAnyFile(path, kColorLab, false, false, &set);
            if (status != kStatusOk) return status;
            DataSetFree(labSet_);
            labSet_ = set;
        }
    }
    ApplySettings();
    return kStatusOk;
}

void TSeparationDialog::SetNeutralizeData(const ColorDataSet* deviceSet, const ColorDataSet* labSet)
{
    // Clones are kept, so the caller's sets stay its own. The comparison matters when the dialog's
    // own set is passed in: it would be freed before it could be cloned. A null drops the set
    // held.
    if (deviceSet != deviceSet_) {
        DataSetFree(deviceSet_);
        deviceSet_ = deviceSet != nullptr ? DataSetClone(deviceSet) : nullptr;
    }
    if (labSet != labSet_) {
        DataSetFree(labSet_);
        labSet_ = labSet != nullptr ? DataSetClone(labSet) : nullptr;
    }
}

// Does not change the current maxima. The new limits count from the next rise or Rebalance on, and
// for the presets offered from now.
void TSeparationDialog::SetChannelLimits(double limitC, double limitM, double limitY, double limitK)
{
    limits_[0] = limitC;
    limits_[1] = limitM;
    limits_[2] = limitY;
    limits_[3] = limitK;
    RefreshPresetList();
}

void TSeparationDialog::SetFilePrefs(PropertyList* list) { fileChooser_.SetPrefs("SeparationData", list); }

// Fills the curve for the editor from a record, which is itself left unchanged. The base tables
// hold the inks along the grey axis, and the black control points come from the settings or,
// without a curve there, from the black start. Returns false if a record cannot be copied.
bool TSeparationDialog::BuildSeparationCurve(const SepSettings* record, GradationCurve* curve)
{
    SettingsPtr copy(SepCopySettings(record));
    if (copy == nullptr) return false;
    // Noted now because it decides twice below whether the black curve is built afresh or shown as
    // held.
    const bool hadCurve = copy->blackCurve != nullptr;
    curve->Init(kColorCMYK, 2, -1);
    constexpr int32_t kBlack = 3;
    int16_t n = kCurvePointCapacity;
    double x[kGradationMaxPoints] = {}, y[kGradationMaxPoints] = {};
    SepGetSettings(copy.get(), nullptr, nullptr, nullptr, nullptr, &n, x, y);
    n = std::min<int16_t>(n, kCurvePointCapacity);
    if (n >= 2) {
        curve->pointCount[kBlack] = n;
        std::copy(x, x + n, curve->controlX[kBlack]);
        std::copy(y, y + n, curve->controlY[kBlack]);
    }
    // Without a curve of its own the black starts at StartK: a sharp corner
    // of three points with no black. A curve the settings hold is shown as
    // it is, the curve the separation uses; it keeps its corner at the
    // black start as the black start moves (NormaliseValues).
    if (!hadCurve)
        MoveBlackStart(&curve->pointCount[kBlack], curve->controlX[kBlack], curve->controlY[kBlack], -1,
                       copy->StartK);
    // A second copy without the black curve gives the black base table, so that the base shows the
    // black before the curve acts on it. The chromatic inks come from the copy that has the curve.
    SettingsPtr plain(SepCopySettings(record));
    if (plain == nullptr) return false;
    SepSetBlackCurve(plain.get(), 0, nullptr, nullptr);
    for (int i = 0; i < kGradationBaseSize; ++i) {
        // Dividing by one less than the size makes the first entry 0 and the last exactly 100.
        const double grey = i * 100.0 / (kGradationBaseSize - 1);
        double inks[4], black[4];
        SepSeparateColor(copy.get(), grey, grey, grey, inks);
        SepSeparateColor(plain.get(), grey, grey, grey, black);
        for (int c = 0; c < 3; ++c) curve->baseTable[c][i] = inks[c];
        curve->baseTable[kBlack][i] = black[3];
    }
    for (int c = 0; c < 3; ++c) curve->ResetToBase(c);
    if (!hadCurve) curve->ResetToBase(kBlack);
    curve->Fit(-1);
    return true;
}

StatusCode TSeparationDialog::EditCurves()
{
    ReadFields();
    // The curve is built from the record, so typed values must be in it first.
    current_.Store(record_);
    auto curve = std::make_unique<GradationCurve>();
    if (!BuildSeparationCurve(record_, curve.get())) return kStatusOutOfMemory;
    constexpr int32_t kBlack = 3;
    // Keeps the points as they were shown, to tell after OK whether the user changed any.
    const std::vector<double> shownX(curve->controlX[kBlack], curve->controlX[kBlack] + curve->pointCount[kBlack]);
    const std::vector<double> shownY(curve->controlY[kBlack], curve->controlY[kBlack] + curve->pointCount[kBlack]);
    auto editor = std::make_unique<TSeparationGradationDlg>(kSeparationGradationDialog, kGradationPaneDialog, 3,
                                                            curve.get());
    const StatusCode status = editor->RunModal(0, GetWindow());
    editor.reset();
    // On a cancel the edited points are dropped with the local curve and current_ keeps its own.
    if (status != kStatusOk) return status;
    const int32_t n = std::min(curve->pointCount[kBlack], kGradationMaxPoints);
    // The curve shown is the one the settings hold: left untouched, it
    // changes nothing (not the black maximum either).
    if (std::equal(shownX.begin(), shownX.end(), curve->controlX[kBlack], curve->controlX[kBlack] + n) &&
        std::equal(shownY.begin(), shownY.end(), curve->controlY[kBlack], curve->controlY[kBlack] + n))
        return kStatusOk;
    current_.blackPoints = int16_t(n);
    std::copy(curve->controlX[kBlack], curve->controlX[kBlack] + n, current_.blackX);
    std::copy(curve->controlY[kBlack], curve->controlY[kBlack] + n, current_.blackY);
    // The new points must be fitted before the curve is evaluated. Its output at 100 becomes the
    // black maximum, so that the field and the curve's end agree.
    curve->Fit(kBlack);
    current_.maxima[3] = curve->Evaluate(100, kBlack);
    current_.Store(record_);
    UpdateControls();
    ApplySettings();
    return kStatusOk;
}

// Answers the curve editor while it is open: a changed black curve alters the separation, so the
// chromatic curves are worked out again for it. Other commands, and curves that are not CMYK, just
// pass on the base class's status.
StatusCode TSeparationDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const StatusCode status = TShowSeparationDlg::DoCommand(event, commandCode);
    if (commandCode != kGradationCurveChanged || event == nullptr) return status;
    auto* curve = reinterpret_cast<GradationCurve*>(event->GetParameter());
    if (curve == nullptr || curve->colorSpace != kColorCMYK) return status;
    constexpr int32_t kBlack = 3;
    // The settings take the edited curve only when the editor is left with
    // OK: until then a record of their own shows what it would give.
    SettingsPtr temporary(SepCopySettings(record_));
    if (temporary == nullptr) return status;
    const int16_t n = int16_t(std::min(curve->pointCount[kBlack], kGradationMaxPoints));
    SepSetSettings(temporary.get(), current_.method, current_.StartK, current_.WidthK, current_.maxima[0],
                   current_.maxima[1], current_.maxima[2], curve->Evaluate(100, kBlack), n, curve->controlX[kBlack],
                   curve->controlY[kBlack]);
    // The edited points go in through the temporary record and come back out of it, because this
    // call begins with Init on the very curve that the editor sent.
    BuildSeparationCurve(temporary.get(), curve);
    return status;
}
