// The statistics windows.
#include "app/StatisticsDialogs.h"

#include "app/AppReceivers.h"
#include "app/documents/CompareBinding.h"
#include "app/documents/VSColorDialog.h"
#include "colordata/Documents/DocumentServices.h"
#include "colordata/Reports/DeltaEReport.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Text/CLocaleScope.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Objects/ObjectChain.h"
#include "icc/Profile/IccProfileStatistics.h"
#include "ui/Files/DocumentPreview.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/MainObj.h"
#include "ui/Controls/PlateControl.h"
#include "ui/Dialogs/StandardDialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Opens, fills and paints the windows that compare a reference set with a sample set. SetDataSets
// stores the window's own copies, and Recompute leads from them through ComputeStatistics to the
// table, the log line and a repaint. A non-null statistics_ is the sign that a comparison exists;
// without it the figures stay blank and the report button is off. TStatistics2Dlg feeds the same
// path from two choosers over the open document windows and refills them on activation or when a
// chosen document changes. InstallStatisticsWindows hands the entry points to the rest of the
// program.
enum : int16_t {
    kItemFormula = 1,
    kItemRowTotal = 2, kItemRowBest = 3, kItemRowWorst = 4,
    kItemColumnAverage = 5, kItemColumnSigma = 6, kItemColumnMaximum = 7,
    kItemFirstValue = 8,
    kItemSaveReport = 17,
    kItemGrid = 18,
    kItemValueLine = 19,
    kItemSwatch = 20,
    kItemPatchLine = 21,
    kItemReferenceLabel = 22, kItemReferenceChooser = 23, kItemReferencePreview = 24,
    kItemSampleLabel = 25, kItemSampleChooser = 26, kItemSamplePreview = 27,
};

constexpr int32_t kTextStatistics = 29015;
constexpr int32_t kTextComparing = 29046;
constexpr int32_t kTextReference = 49058;
constexpr int32_t kTextSample = 49059;
constexpr int32_t kTextSaveReport = 49060;
// Row and column labels, item by item from item 2.
constexpr int32_t kTableTexts[] = {49065, 49066, 49067, 49062, 49063, 49064};
// The formula chooser's entries: formulas 0 to 4.
constexpr int32_t kFormulaTexts[] = {49105, 49106, 49158, 49162, 49159};

// The report is a measurement text; its chooser offers that kind.
constexpr int32_t kReportFileKind = 5;
constexpr const char* kReportChooserKey = "CompReport";
constexpr int32_t kOpenDocumentCommand = 201;
constexpr size_t kMaxListedWindows = 20;
constexpr size_t kTitleSize = 256;

const GfxColor kFrameRed{255, 0, 0};
const GfxColor kFrameAmber{255, 224, 0};
const GfxColor kWhite{255, 255, 255};

const char* Text(int32_t number)
{
    // A missing text becomes an empty one, so the result can go straight into a "%s" or an item.
    const char* text = LangGetString(number);
    return text != nullptr ? text : "";
}

ColorDataSet* SetOf(THandleColor* document) { return document != nullptr ? document->GetDataSet() : nullptr; }

// The window's own copy of a set: the colours the comparison takes of it, so
// that a spectral set is shown, read out, compared and reported as its Lab.
StatusCode ComparedCopyOf(const ColorDataSet* set, ColorDataSet** copy)
{
    // Success without a copy means that the set's colours are taken as they stand; the clone below
    // then gives the caller a set of its own in that case too. The test relies on the caller
    // passing a pointer that starts out null.
    StatusCode status = DeltaEColoursOf(set, copy);
    if (status != kStatusOk || *copy != nullptr) return status;
    *copy = DataSetClone(set);
    return *copy != nullptr ? kStatusOk : kStatusOutOfMemory;
}

// Has the swatch painted anew with the frame round it that shows while no
// patch is picked.
void InvalidateSwatch(TDialog* dialog)
{
    GfxRect framed{};
    dialog->GetItemRect(kItemSwatch, &framed);
    // Grown by one pixel on each side, the same amount by which OnPaint sets the empty swatch's
    // frame outside the item.
    GfxInsetRect(&framed, -1, -1);
    dialog->InvalidateRect(&framed);
}

} // namespace

// ---- TStatisticsDlg

TStatisticsDlg::TStatisticsDlg()
{
    SetDialogNumber(kStatisticsDialog);
    AddFlags(kDlgCloseEnabled);
    SetItemNumbers(kItemGrid, 0, kItemValueLine);
    // The patch under the mouse and the clicked one are read out.
    SetMouseEvents(true);
    // Read here so that FillFormulaChooser finds the formula to select when the window opens.
    formula_ = StatisticsFormulaFromPrefs(UiMainPrefs());
}

TStatisticsDlg::~TStatisticsDlg()
{
    // Setting null releases the sample document held.
    SetSampleDocument(nullptr);
    FreeStatistics();
}

void TStatisticsDlg::FreeStatistics()
{
    DataSetFree(statistics_);
    // Cleared at once, because the other methods take a non-null pointer for a valid comparison.
    statistics_ = nullptr;
}

StatusCode TStatisticsDlg::OnInitDialog()
{
    const StatusCode status = TBasicColorDlg::OnInitDialog();
    SetTitle(Text(kTextComparing));
    SetItemText(kItemValueLine, "");
    SetItemText(kItemPatchLine, "");
    // Items 2 to 7 and the entries of kTableTexts run in step: the three rows first, then the
    // three columns. A change to the order of one needs the same change in the other.
    for (int16_t i = 0; i < 6; ++i) SetItemText(kItemRowTotal + i, Text(kTableTexts[i]));
    SetItemText(kItemSaveReport, Text(kTextSaveReport));
    // No sets have been given yet, so this blanks the figures and disables the report button and
    // the formula chooser.
    ShowStatistics();
    formulaChooser_.Attach(this, kItemFormula);
    FillFormulaChooser();
    // The chooser stores its path under the key and "File", so the last
    // report is remembered as "CompReportFile".
    reportChooser_.Setup(Text(kTextUntitled), Text(kTextSaveReport), 0, kReportFileKind, GetWindow(), nullptr,
                         kReportChooserKey, UiMainPrefs());
    // The items on the right follow the right edge and the grid takes what
    // is left: below the size it opens at they would lie over the grid and
    // the choosers, so that size is the smallest.
    KeepSizeAsMinimum();
    return status;
}

StatusCode TStatisticsDlg::OnResize()
{
    // The grid takes the new room; the second text line stays under the
    // value line, and the formula, the table, the report button and the
    // swatch stay on the right edge, clear of the grid.
    MoveItem(kItemPatchLine, 2);
    StretchItem(kItemPatchLine, 1);
    // Walks all the item numbers from 1 to 17, so an item numbered in between moves with the right
    // edge as well.
    for (int16_t item = kItemFormula; item <= kItemSaveReport; ++item) MoveItem(item, 1);
    MoveItem(kItemSwatch, 1);
    return TBasicColorDlg::OnResize();
}

StatusCode TStatisticsDlg::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemFormula: {
        const int32_t entry = formulaChooser_.GetSelection();
        // Entries count from 1 and formulas from 0, so entry 5 is formula 4. An empty choice
        // leaves the formula as it is.
        if (entry < 1 || entry > 5) return kStatusOk;
        formula_ = static_cast<DeltaEKind>(entry - 1);
        if (PropertyList* prefs = UiMainPrefs()) PListSetInt(prefs, kPrefStatisticsFormula, formula_);
        // The formula changes the sort order, the groups and the frames, so a repaint alone would
        // not do.
        return Recompute();
    }
    case kItemSaveReport:
        return SaveReport();
    case kItemGrid:
        return ShowPatchAtMouse();
    default:
        // A click that names no item is tried as a click on a patch too.
        if (item <= 0) return ShowPatchAtMouse();
        return TBasicColorDlg::ItemHit(event, item);
    }
}

StatusCode TStatisticsDlg::OnMouseMove(TKelEvent* event)
{
    const StatusCode status = TBasicColorDlg::OnMouseMove(event);
    // Without a comparison there are no patches on show to pick from.
    if (statistics_ != nullptr) SelectPatchAtMouse();
    return status;
}

StatusCode TStatisticsDlg::OnPaint(TKelEvent* event)
{
    const StatusCode status = TBasicColorDlg::OnPaint(event);
    if (!IsOpen()) return status;
    SelectPort();
    GfxRect swatch;
    GetItemRect(kItemSwatch, &swatch);
    GfxColor background;
    GuiSettingsGetColor(&background, "PlattenBackground", &kUiDefaultDialogColor);
    PlateDraw(window_, &swatch, &background, &kWhite, 0, false, false);
    // Both conditions count: selected_ may still hold a patch after a formula change whose
    // comparison failed, when there is nothing left to show for it.
    if (selected_ >= 0 && statistics_ != nullptr) {
        DrawPatchComparison(selected_, &swatch);
    } else {
        GfxColor saved;
        GfxGetForeColor(&saved);
        GfxSetForeColor(&kWhite);
        GfxRect frame = swatch;
        GfxInsetRect(&frame, -1, -1);
        GfxFrameRect(&frame);
        GfxSetForeColor(&saved);
    }
    return status;
}

StatusCode TStatisticsDlg::GetPatchValueText(int32_t index, char* text, size_t size)
{
    // Emptied before the checks, so the caller has a valid string even when the call is cancelled.
    if (text != nullptr && size > 0) text[0] = '\0';
    if (GetDocument() == nullptr || sample_ == nullptr || statistics_ == nullptr) return kStatusCancelled;
    return StatisticsPatchText(GetDocument(), sample_, GetColorSpace(), formula_, index, text, size);
}

StatusCode TStatisticsDlg::DrawPatch(int32_t index)
{
    if (GetDocument() == nullptr || index < 0 || index >= GetDocument()->GetCount()) return kStatusCancelled;
    GfxRect rect;
    StatusCode status = GetPatchRect(index, &rect);
    if (status == kStatusOk) status = DrawPatchComparison(index, &rect);
    // Drawing the patch covers its highlight, so the highlight of the selected patch is put back
    // on top.
    if (index == GetSelection()) HighlightPatch(index, true);
    return status;
}

StatusCode TStatisticsDlg::PaintPatches()
{
    // The grid stays empty without a comparison, even while the document already holds patches.
    if (statistics_ == nullptr) return kStatusOk;
    const StatusCode status = TBasicColorDlg::PaintPatches();
    // The clicked patch is drawn again with the grid, so the swatch and the grid show the same
    // pair of colours.
    if (selected_ >= 0) {
        GfxRect swatch;
        GetItemRect(kItemSwatch, &swatch);
        DrawPatchComparison(selected_, &swatch);
    }
    return status;
}

StatusCode TStatisticsDlg::DrawColorPair(const GfxRect* rect, ColorDataType type, const double* reference,
                                         const double* sample)
{
    if (rect == nullptr) return kStatusIllegalArgument;
    uint8_t rgb[2][3] = {};
    ColorToRGB(type, reference, rgb[0]);
    ColorToRGB(type, sample, rgb[1]);
    GfxColor saved;
    GfxGetForeColor(&saved);
    const GfxPoint topLeft = GfxMakePoint(rect->left, rect->top), topRight = GfxMakePoint(rect->right, rect->top),
                   bottomLeft = GfxMakePoint(rect->left, rect->bottom),
                   bottomRight = GfxMakePoint(rect->right, rect->bottom);
    // The diagonal from the top right to the bottom left corner splits the rectangle: the
    // reference fills the upper left triangle, the sample the lower right one. Two equal colours
    // therefore look like one plain field.
    const GfxPoint upper[3] = {topLeft, topRight, bottomLeft}, lower[3] = {topRight, bottomRight, bottomLeft};
    GfxColor color;
    GfxSetRGB(&color, rgb[0][0], rgb[0][1], rgb[0][2]);
    GfxSetForeColor(&color);
    GfxFillPolygon(3, upper);
    GfxSetRGB(&color, rgb[1][0], rgb[1][1], rgb[1][2]);
    GfxSetForeColor(&color);
    GfxFillPolygon(3, lower);
    GfxSetForeColor(&saved);
    return kStatusOk;
}

StatusCode TStatisticsDlg::DrawPatchComparison(int32_t index, const GfxRect* rect)
{
    THandleColor* reference = GetDocument();
    if (reference == nullptr || index < 0 || index >= reference->GetCount()) return kStatusCancelled;
    double ref[kColorValueChannels] = {}, smp[kColorValueChannels] = {};
    const ColorDataType type = GetColorSpace();
    const StatusCode status = StatisticsPatchColors(reference, sample_, type, index, ref, smp);
    if (status != kStatusOk) return status;
    // Worked out anew from the two colours, because statistics_ is sorted by difference and its
    // entry at this index is generally another patch.
    const double difference = StatisticsPatchDifference(type, formula_, ref, smp);
    DrawColorPair(rect, type, ref, smp);
    // The frame comes after the fill, which would otherwise cover it.
    const StatisticsFrame frame = StatisticsFrameOf(difference, summary_);
    if (frame != StatisticsFrame::None) {
        GfxColor saved;
        GfxGetForeColor(&saved);
        GfxSetForeColor(frame == StatisticsFrame::Red ? &kFrameRed : &kFrameAmber);
        GfxFrameRect(rect);
        GfxSetForeColor(&saved);
    }
    return kStatusOk;
}

StatusCode TStatisticsDlg::ShowPatchAtMouse()
{
    if (statistics_ == nullptr) return kStatusOk;
    GfxPoint mouse = 0;
    GfxGetMouse(&mouse);
    // The mouse position arrives in screen coordinates, while the patches are laid out in those of
    // the window.
    const int32_t index = PatchAtPoint(GlobalToLocal(mouse));
    // A click beside the patches keeps the patch picked before, along with its text and swatch.
    if (index < 0) return kStatusCancelled;
    selected_ = index;
    char text[kDlgTextLimit];
    // A patch that cannot be read out blanks the line, so the text of the one before does not
    // stand beside the new swatch.
    if (GetPatchValueText(index, text, sizeof text) != kStatusOk) text[0] = '\0';
    SetItemText(kItemPatchLine, text);
    InvalidateSwatch(this);
    return kStatusOk;
}

StatusCode TStatisticsDlg::SetDataSets(const ColorDataSet* reference, const ColorDataSet* sample)
{
    // The frame of the patch under the mouse goes while the old grid is
    // still laid out: that patch belongs to the comparison being replaced.
    SelectPatch(-1);
    if (reference != nullptr) {
        ColorDataSet* copy = nullptr;
        const StatusCode status = ComparedCopyOf(reference, &copy);
        if (status != kStatusOk) return status;
        auto* document = new THandleTC();
        document->SetDataSet(copy);
        SetDocument(document);
    } else {
        // Without a reference the document goes as well, and the comparison below ends as
        // cancelled.
        SetDocument(nullptr);
    }
    // Made once and kept; later calls only exchange the set inside it.
    if (sample_ == nullptr) sample_ = new THandleTC();
    ColorDataSet* copy = nullptr;
    if (sample != nullptr) {
        const StatusCode status = ComparedCopyOf(sample, &copy);
        if (status != kStatusOk) return status;
    }
    // A missing sample stores null here, so the set of an earlier comparison is not compared by
    // mistake.
    sample_->SetDataSet(copy);
    // The figures and the picked index belong to the sets just replaced. If the old sets had 100
    // patches and the new ones have 24, an index of 60 would point at nothing.
    FreeStatistics();
    selected_ = -1;
    return Recompute();
}

void TStatisticsDlg::ShowDefaultTitle() { SetTitle(Text(kTextStatistics)); }

StatusCode TStatisticsDlg::Recompute()
{
    // Showing the statistics empties the value line, so the frame of the
    // patch it read out goes with it; the next mouse move over the grid
    // reads the patch out anew.
    SelectPatch(-1);
    const StatusCode status = ComputeStatistics();
    if (status != kStatusOk) {
        // PaintPatches draws nothing without statistics, so the patches of the last comparison
        // have to be erased here.
        EraseGrid();
        FreeStatistics();
    }
    // Has to come before the reason is written: ShowStatistics rewrites the value line through
    // ShowMessageTexts and would wipe it out.
    ShowStatistics();
    // Figures left out would read as two identical sets; the value line says
    // why there are none (differing patch counts above all).
    if (status != kStatusOk && status != kStatusCancelled && referenceTextNumber_ == 0) {
        char reason[kDlgTextLimit] = {};
        if (LangCopyString(status, reason, sizeof reason) == kStatusOk) SetItemText(kItemValueLine, reason);
    }
    InvalidateItem(kItemGrid);
    InvalidateSwatch(this);
    if (status == kStatusOk) {
        char line[256];
        {
            // The C locale lasts only for the formatting; the log command below runs after it has
            // been left.
            CLocaleScope cLocale;
            std::snprintf(line, sizeof line, "Average = %.2f, sigma = %.2f, max = %.2f\n", summary_.total.average,
                          summary_.total.sigma, summary_.total.maximum);
        }
        // The command carries a pointer to a local buffer, so its receiver may use the text only
        // during the call.
        KelDispatchCommand(nullptr, kCmdLogWriteText, reinterpret_cast<intptr_t>(line));
    }
    return status;
}

THandleColor* TStatisticsDlg::GetSampleDocument() { return sample_; }

void TStatisticsDlg::SetSampleDocument(THandleColor* document)
{
    // Setting the document already held must do nothing: it would be released and then kept as a
    // dangling pointer. Otherwise the window takes over the caller's reference and gives it up
    // with a later call or in the destructor.
    if (document == sample_) return;
    if (sample_ != nullptr) sample_->Release();
    sample_ = document;
}

void TStatisticsDlg::SetValueMode(int32_t mode) { valueMode_ = mode; }

double TStatisticsDlg::ScaleToPercent(double value) { return StatisticsScaleToPercent(value, maximumGrey_, valueMode_); }

void TStatisticsDlg::SetSampleTextNumber(int32_t number) { sampleTextNumber_ = number; }
void TStatisticsDlg::SetReferenceTextNumber(int32_t number) { referenceTextNumber_ = number; }
int32_t TStatisticsDlg::GetSampleTextNumber() { return sampleTextNumber_; }
int32_t TStatisticsDlg::GetReferenceTextNumber() { return referenceTextNumber_; }

void TStatisticsDlg::ShowMessageTexts()
{
    const auto show = [this](int16_t item, const char* format, int32_t number) {
        // Number 0 stands for no message, and then the line is emptied. Both lines are thus
        // rewritten at each call, whatever they read out before.
        if (number == 0) {
            SetItemText(item, "");
            return;
        }
        char text[kDlgTextLimit];
        std::snprintf(text, sizeof text, format, Text(number));
        SetItemText(item, text);
    };
    show(kItemValueLine, "Ref: %s", referenceTextNumber_);
    show(kItemPatchLine, "Sample: %s", sampleTextNumber_);
}

StatusCode TStatisticsDlg::CompareSets()
{
    // StatisticsCompute starts by overwriting the pointer with null, so a set still held here
    // would be lost without being freed.
    FreeStatistics();
    return StatisticsCompute(GetReferenceSet(), GetSampleSet(), formula_, &statistics_, &summary_);
}

void TStatisticsDlg::FillFormulaChooser()
{
    formulaChooser_.Clear();
    for (const int32_t number : kFormulaTexts) formulaChooser_.AddItem(Text(number));
    // The chooser counts from 1: formula 0 is entry 1. ItemHit takes the 1 off again.
    formulaChooser_.SetSelection(formula_ + 1);
}

StatusCode TStatisticsDlg::ComputeStatistics()
{
    FreeStatistics();
    summary_ = {};
    // Message texts take the place of a comparison. As a cancel, this leaves the figures blank
    // without an error text in the value line.
    if (referenceTextNumber_ != 0 || sampleTextNumber_ != 0) return kStatusCancelled;
    return CompareSets();
}

void TStatisticsDlg::ShowStatistics()
{
    ShowMessageTexts();
    const StatisticsGroup* groups[3] = {&summary_.total, &summary_.best, &summary_.worst};
    for (int16_t row = 0; row < 3; ++row) {
        const double values[3] = {groups[row]->average, groups[row]->sigma, groups[row]->maximum};
        for (int16_t column = 0; column < 3; ++column) {
            // The nine figures are items 8 to 16, row by row. The sigma of the worst group, row 2
            // and column 1, is item 8 + 6 + 1 = 15.
            const auto item = static_cast<int16_t>(kItemFirstValue + 3 * row + column);
            // Without a comparison there are no figures: zeros would claim a match.
            // The shared number form turns to exponent form above a million,
            // so that no figure is wider than its column ("1000000.00").
            char text[64] = {};
            if (statistics_ != nullptr) StrFormatReals(1, &values[column], "%7.2f", text, sizeof text);
            SetItemText(item, text);
        }
    }
    SetItemEnabled(kItemSaveReport, statistics_ != nullptr);
    SetItemEnabled(kItemFormula, statistics_ != nullptr);
}

StatusCode TStatisticsDlg::SaveReport()
{
    reportChooser_.SetFilterIndex(StatisticsReportFilterIndex(DocumentGetProductName()));
    const ColorDataSet* reference = GetReferenceSet();
    if (reference == nullptr) return kStatusCancelled;
    // The path is chosen first and written through a temporary file, so a
    // failed write leaves an older report as it was.
    StatusCode status = reportChooser_.ChooseSaveFile(GetWindow());
    if (status != kStatusOk) return status;
    // Held in a string of its own, as the command at the end gets just a pointer to the characters
    // and needs them for the whole call.
    const std::string path = reportChooser_.GetPath();
    status = StatisticsWriteReport(path.c_str(), reference, GetSampleSet(), formula_);
    if (status != kStatusOk) return status;
    // Reached only once the report has been written; the main object then opens it like any other
    // document.
    return KelSendCommandTo(UiGetMainObject(), kOpenDocumentCommand, reinterpret_cast<intptr_t>(path.c_str()));
}

ColorDataSet* TStatisticsDlg::GetReferenceSet() { return SetOf(GetDocument()); }
ColorDataSet* TStatisticsDlg::GetSampleSet() { return SetOf(sample_); }

// ---- TStatistics2Dlg

TStatistics2Dlg::TStatistics2Dlg() { SetDialogNumber(kStatistics2Dialog); }

TStatistics2Dlg::~TStatistics2Dlg() = default;

StatusCode TStatistics2Dlg::OnInitDialog()
{
    const StatusCode status = TStatisticsDlg::OnInitDialog();
    SetItemText(kItemReferenceLabel, Text(kTextReference));
    SetItemText(kItemSampleLabel, Text(kTextSample));
    referenceChooser_.Attach(this, kItemReferenceChooser);
    sampleChooser_.Attach(this, kItemSampleChooser);
    referenceChooser_.Clear();
    sampleChooser_.Clear();
    FillChoosers();
    ApplyChoice();
    referenceChooser_.SetSelection(1);
    // A single listed document is compared with itself; with two or more, the sample starts on the
    // second.
    sampleChooser_.SetSelection(sampleChooser_.Count() == 1 ? 1 : 2);
    return status;
}

StatusCode TStatistics2Dlg::OnActivate(TKelEvent* event)
{
    const StatusCode status = TStatisticsDlg::OnActivate(event);
    // Catches up with documents opened or closed while another window was in front.
    FollowDocumentWindows();
    return status;
}

void TStatistics2Dlg::FollowDocumentWindows()
{
    // The choices stay with the windows chosen, wherever the new list has
    // them: a window closed or opened before them moves them in the list. A
    // chosen window that has closed leaves its choice empty, never another
    // document in its place.
    const TBasicColorDlg* reference = WindowOfEntry(referenceChooser_.GetSelection());
    const TBasicColorDlg* sample = WindowOfEntry(sampleChooser_.GetSelection());
    // This clears windows_, which is why both windows were looked up first. From here on the two
    // pointers may belong to closed windows; EntryOfWindow only compares them and never follows
    // them.
    FillChoosers();
    referenceChooser_.SetSelection(EntryOfWindow(reference));
    sampleChooser_.SetSelection(EntryOfWindow(sample));
    ApplyChoice();
}

bool TStatistics2Dlg::Compares(const TBasicColorDlg* window)
{
    // An empty choice yields null from WindowOfEntry, so without the null test a null window would
    // match it.
    return window != nullptr && (WindowOfEntry(referenceChooser_.GetSelection()) == window ||
                                 WindowOfEntry(sampleChooser_.GetSelection()) == window);
}

const TBasicColorDlg* TStatistics2Dlg::WindowOfEntry(int32_t entry) const
{
    // Entries count from 1, the list from 0; an empty choice, entry 0, gives null.
    return entry >= 1 && entry <= static_cast<int32_t>(windows_.size()) ? windows_[entry - 1] : nullptr;
}

int32_t TStatistics2Dlg::EntryOfWindow(const TBasicColorDlg* window) const
{
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    // The result 0 clears the choice in the chooser. It is given for null as well as for a window
    // that has left the list.
    return window != nullptr && found != windows_.end() ? static_cast<int32_t>(found - windows_.begin()) + 1 : 0;
}

StatusCode TStatistics2Dlg::ItemHit(TKelEvent* event, int16_t item)
{
    if (item == kItemReferenceChooser || item == kItemSampleChooser) return ApplyChoice();
    return TStatisticsDlg::ItemHit(event, item);
}

StatusCode TStatistics2Dlg::OnPaint(TKelEvent* event)
{
    const StatusCode status = TStatisticsDlg::OnPaint(event);
    if (!IsOpen()) return status;
    GfxRect rect;
    GetItemRect(kItemReferencePreview, &rect);
    // The previews draw the window's own copies, the same sets the figures come from, and not the
    // chosen documents themselves.
    DocumentDrawPreview(GetReferenceSet(), GetWindow(), &rect, -1, 0);
    GetItemRect(kItemSamplePreview, &rect);
    DocumentDrawPreview(GetSampleSet(), GetWindow(), &rect, -1, 0);
    ValidateItem(kItemReferencePreview);
    ValidateItem(kItemSamplePreview);
    return status;
}

void TStatistics2Dlg::FillChoosers()
{
    referenceChooser_.Clear();
    sampleChooser_.Clear();
    windows_.clear();
    for (TKelObject* object = KelGetFirstObject(); object != nullptr && windows_.size() < kMaxListedWindows;
         object = KelGetNextObject(object)) {
        // Statistics windows are colour windows too and hold a document, so the test below has to
        // exclude them by type; this window would otherwise offer itself.
        auto* window = dynamic_cast<TBasicColorDlg*>(object);
        // A window that is closing lists no more.
        if (window == nullptr || window->GetWindow() == nullptr || window->IsMarkedForDeletion() ||
            dynamic_cast<TStatisticsDlg*>(object) != nullptr)
            continue;
        if (SetOf(window->GetDocument()) == nullptr) continue;
        // The window and its title in both choosers are added together, which keeps entry i naming
        // windows_[i - 1] in either chooser.
        windows_.push_back(window);
        char title[kTitleSize] = {};
        window->GetTitle(title, sizeof title);
        referenceChooser_.AddItem(title);
        sampleChooser_.AddItem(title);
    }
}

const ColorDataSet* TStatistics2Dlg::SetOfEntry(int32_t entry)
{
    if (entry < 1 || entry > static_cast<int32_t>(windows_.size())) return nullptr;
    // The window may have closed since the list was made.
    auto* window = dynamic_cast<TBasicColorDlg*>(KelFindObject(windows_[entry - 1]));
    // A window that is no longer found or open counts as no choice: SetDataSets gets null and the
    // comparison is cancelled.
    return window != nullptr && window->IsOpen() ? SetOf(window->GetDocument()) : nullptr;
}

StatusCode TStatistics2Dlg::ApplyChoice()
{
    // Both sets are copied at this point, so the figures on show do not depend on the chosen
    // documents staying open.
    const StatusCode status =
        SetDataSets(SetOfEntry(referenceChooser_.GetSelection()), SetOfEntry(sampleChooser_.GetSelection()));
    InvalidateItem(kItemReferencePreview);
    InvalidateItem(kItemSamplePreview);
    // Callers learn only that there is no comparison; where comparing failed, for instance on
    // differing patch counts, Recompute has already looked for a text to put in the value line.
    return status != kStatusOk ? StatusCode{kStatusCancelled} : StatusCode{kStatusOk};
}

// ---- Opening the windows

StatusCode OpenStatisticsWindow(const ColorDataSet* reference, const ColorDataSet* sample)
{
    auto* window = new TStatisticsDlg();
    StatusCode status = window->Create(kDlgDeleteWhenClosed, nullptr, 0);
    if (status != kStatusOk) {
        // A window that was not created is deleted directly. Once created it carries the
        // delete-when-closed flag, so a later failure goes through Close instead.
        delete window;
        return status;
    }
    status = window->SetDataSets(reference, sample);
    if (status != kStatusOk) window->Close();
    return status;
}

namespace {

// The window Compare runs for, while its document choice is open.
TBasicColorDlg* g_compareWindow = nullptr;

// Document windows whose main set has the type and count of the comparing
// window's.
bool IsComparableWindow(TDialog* dialog)
{
    auto* window = dynamic_cast<TBasicColorDlg*>(dialog);
    const ColorDataSet* set = window != nullptr ? SetOf(window->GetDocument()) : nullptr;
    const ColorDataSet* own = g_compareWindow != nullptr ? SetOf(g_compareWindow->GetDocument()) : nullptr;
    // Both sets must exist, so with g_compareWindow null no window qualifies.
    return set != nullptr && own != nullptr && set->colorSpace == own->colorSpace &&
           set->patchCount == own->patchCount;
}

} // namespace

StatusCode CompareWindowWithDocument(TBasicColorDlg* window)
{
    const ColorDataSet* own = window != nullptr ? SetOf(window->GetDocument()) : nullptr;
    if (own == nullptr) return kStatusCancelled;
    // The filter receives nothing but the candidate window, so the window to compare with reaches
    // it through this variable.
    g_compareWindow = window;
    auto* other = dynamic_cast<TBasicColorDlg*>(UiSelectDocument(IsComparableWindow, window->GetWindow()));
    // Reset as soon as the choice returns, whether or not a document was chosen, so no pointer to
    // the window stays behind.
    g_compareWindow = nullptr;
    const ColorDataSet* sample = other != nullptr ? SetOf(other->GetDocument()) : nullptr;
    if (sample == nullptr) return kStatusCancelled;

    auto* statistics = new TStatisticsDlg();
    // The hosted flag is carried over from the comparing window, so statistics opened from a
    // hosted window are hosted too.
    StatusCode status =
        statistics->Create(kDlgDeleteWhenClosed | (window->GetFlags() & kDlgHosted), nullptr, 0);
    if (status != kStatusOk) {
        delete statistics;
        return status;
    }
    status = statistics->SetDataSets(own, sample);
    if (status != kStatusOk) {
        statistics->Close();
        return status;
    }
    char title[kTitleSize] = {}, otherTitle[kTitleSize] = {};
    window->GetTitle(title, sizeof title);
    other->GetTitle(otherTitle, sizeof otherTitle);
    // Set after the comparison has succeeded; windows titled "Press" and "Proof" give
    // "Press-Proof".
    const std::string combined = std::string(title) + "-" + otherTitle;
    statistics->SetTitle(combined.c_str());
    return kStatusOk;
}

namespace {

StatusCode CompareColorDocument(TVSColorDialog* window) { return CompareWindowWithDocument(window); }

// A document window's content changed: every comparing window that shows its
// set compares anew at once, as a filter's change or an activation makes it.
void FollowChangedDocument(TVSColorDialog* window)
{
    // The windows are collected first and refreshed afterwards, so nothing a refresh creates or
    // releases can disturb the object chain during the walk.
    std::vector<TStatistics2Dlg*> following;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* comparing = dynamic_cast<TStatistics2Dlg*>(object);
            comparing != nullptr && comparing->IsOpen() && comparing->Compares(window))
            following.push_back(comparing);
    for (TStatistics2Dlg* comparing : following) comparing->FollowDocumentWindows();
}

} // namespace

bool AnyColorDocumentWindow()
{
    // One open colour window settles the answer, so the walk stops at the first.
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* window = dynamic_cast<TBasicColorDlg*>(object); window != nullptr && window->IsOpen()) return true;
    return false;
}

StatusCode OpenComparingWindow() { return AppOpenToolWindow(new TStatistics2Dlg()); }

void InstallStatisticsWindows()
{
    // Each call hands over a function that is called later from elsewhere: the tool command, the
    // query for open colour documents, Compare in a document window, the notice of a changed
    // document and the profile statistics.
    AppSetToolReceiver(AppTool::Comparing, OpenComparingWindow);
    AppSetColorDocumentQuery(AnyColorDocumentWindow);
    DocumentSetCompareHandler(CompareColorDocument);
    DocumentSetChangeFollower(FollowChangedDocument);
    IccSetStatisticsWindowOpener(OpenStatisticsWindow);
}
