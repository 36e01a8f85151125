// The text entry dialog and the log window.
#include "ui/Dialogs/StandardDialogs.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/PlatformServices.h"
#include "foundation/System/SysUtils.h"
#include "foundation/Text/StrUtils.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/UiWindows.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/DialogLoop.h"
#include "ui/Controls/Controls.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Dialog items.
enum : int16_t {
    kItemOk = 1,
    kItemCancel = 2,
    kItemEntry = 4,
    kItemLogList = 1,
    kItemLogStatus = 2,
    kItemLogClear = 3,
};

} // namespace

// ---- TEnterStrDialog

TEnterStrDialog::TEnterStrDialog(char* buffer, size_t size) : buffer_(buffer), size_(size)
{
    SetDialogNumber(kEnterStringDialog);
}

StatusCode TEnterStrDialog::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) {
        return status;
    }
    SetItemText(kItemEntry, buffer_ != nullptr ? std::string(buffer_, strnlen(buffer_, size_)).c_str() : "");
    SelectItemText(kItemEntry, 0, -1);
    const char* title = UiGetAppTitle();
    if (title != nullptr && title[0] != '\0') {
        SetTitle(title);
    }
    return kStatusOk;
}

StatusCode TEnterStrDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk:
        if (buffer_ != nullptr && size_ > 0) {
            GetItemText(kItemEntry, buffer_, static_cast<int32_t>(std::min<size_t>(size_, INT32_MAX)));
        }
        Close();
        return kStatusOk;
    case kItemCancel:
        Close();
        return kStatusCancelled;
    default:
        return TDialog::ItemHit(event, item);
    }
}

StatusCode UiEnterString(char* buffer, UiWindow owner, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return kStatusIllegalArgument;
    }
    // The caller goes on with what it read from the owner before asking (a
    // patch, a data set): the owner takes no action while the prompt waits.
    const TDialogLoop prompt(UiDialogOfWindow(owner), DialogLoopKind::kLoopRefusesActions);
    TEnterStrDialog dialog(buffer, size);
    return dialog.RunModal(0, owner);
}

// ---- TLogDialog

TLogDialog::TLogDialog()
{
    SetDialogNumber(kLogDialog);
    LaysOutItsItems();
}

StatusCode TLogDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    const char* text = event != nullptr ? reinterpret_cast<const char*>(event->GetParameter()) : nullptr;
    switch (commandCode) {
    case kCmdLogStatusText:
        return SetStatusText(text);
    case kCmdLogWriteText:
        return WriteText(text);
    case 404:
        if (event != nullptr && !IsCommandEnabled(event)) return kStatusOk;
        [[fallthrough]];
    default:
        return TDialog::DoCommand(event, commandCode);
    }
}

bool TLogDialog::IsCommandEnabled(TKelEvent* event)
{
    // Nothing opens the log window again (the main window hosts it): of the
    // close commands only the quit's (parameter 210) ends it, never one that
    // a script sends to every window. A close box, where it has one, still
    // closes it.
    if (event != nullptr && event->GetCommandCode() == 404 && event->GetParameter() != 210) return false;
    return TDialog::IsCommandEnabled(event);
}

StatusCode TLogDialog::ItemHit(TKelEvent* event, int16_t item)
{
    if (item == kItemLogClear) {
        return ClearList(kItemLogList);
    }
    return TDialog::ItemHit(event, item);
}

StatusCode TLogDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    GetClientRect(&openedClient_);
    GetItemRect(kItemLogList, &openedList_);
    GetItemRect(kItemLogStatus, &openedStatus_);
    GetItemRect(kItemLogClear, &openedClear_);
    return status;
}

StatusCode TLogDialog::OnResize()
{
    // The lines take the room; the status line and the Clear button stay
    // under them, on the bottom edge. Each size is laid out afresh from the
    // opening layout: a window that passes through a size too small for the
    // lines comes back with the button below them, not over them.
    if (openedClient_.right <= openedClient_.left) return TDialog::OnResize();
    GfxRect client{};
    GetClientRect(&client);
    const int dw = (client.right - client.left) - (openedClient_.right - openedClient_.left);
    const int dh = (client.bottom - client.top) - (openedClient_.bottom - openedClient_.top);
    const auto shifted = [](int16_t value, int by) { return static_cast<int16_t>(value + by); };
    GfxRect list = openedList_;
    list.right = std::max(list.left, shifted(list.right, dw));
    list.bottom = std::max(list.top, shifted(list.bottom, dh));
    GfxRect status = openedStatus_;
    status.top = shifted(status.top, dh);
    status.bottom = shifted(status.bottom, dh);
    status.right = std::max(status.left, shifted(status.right, dw));
    GfxRect clear = openedClear_;
    clear.left = shifted(clear.left, dw);
    clear.right = shifted(clear.right, dw);
    clear.top = shifted(clear.top, dh);
    clear.bottom = shifted(clear.bottom, dh);
    SetItemRect(kItemLogList, &list);
    SetItemRect(kItemLogStatus, &status);
    SetItemRect(kItemLogClear, &clear);
    return TDialog::OnResize();
}

StatusCode TLogDialog::SetStatusText(const char* text) { return SetItemText(kItemLogStatus, text); }

StatusCode TLogDialog::WriteText(const char* text)
{
    if (text == nullptr) {
        return kStatusOk;
    }
    for (const char* c = text; *c != '\0'; ++c) {
        PutChar(*c);
    }
    return kStatusOk;
}

StatusCode TLogDialog::PutChar(char c)
{
    if (c == '\r' || c == '\n') {
        line_[lineLength_] = '\0';
        AddListItem(kItemLogList, line_, true);
        Invalidate();
        lineLength_ = 0;
    } else if (lineLength_ < kLogLineLimit) {
        line_[lineLength_++] = c;
    }
    return kStatusOk;
}

StatusCode TLogDialog::Print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    StatusCode status = Printf(format, arguments);
    va_end(arguments);
    return status;
}

StatusCode TLogDialog::Printf(const char* format, va_list arguments)
{
    if (format == nullptr) {
        return kStatusOk;
    }
    // Formatted to its full length: a long text cannot overrun a buffer.
    const std::string text = StrPrintV(format, arguments);
    if (text.empty()) {
        return kStatusOk;
    }
    return WriteText(text.c_str());
}

// ---- TStdProgressDlg

namespace {

TStdProgressDlg* g_progress = nullptr;
// Set when the dialog goes before its run ends (Cancel, its close box, a
// quit); the end of the outermost run clears it, and so does a new run that
// opens a new dialog.
bool g_progressCancelled = false;

// What the dialog showed when a run inside another opened it: given back when
// that inner run closes it.
struct SharedProgress {
    uint32_t maximum;
    uint32_t value;
    std::string text;
    bool ownWindowOnly;
};
// One entry per run that holds the dialog now, the outermost first. The
// outermost run's entry is never given back (its dialog closes).
std::vector<SharedProgress> g_progressRuns;

enum : int16_t { kItemBar = 1, kItemProgressCancel = 2, kItemProgressText = 3 };

// The open progress dialog, null when none (or when it was closed).
TStdProgressDlg* OpenProgress() { return g_progress != nullptr && g_progress->IsOpen() ? g_progress : nullptr; }

} // namespace

TStdProgressDlg::TStdProgressDlg()
{
    SetDialogNumber(kProgressDialog);
    // File > Close is not for it: the window is its run's, and it goes with
    // the run or with the run's Cancel.
    SetFlags(0);
    // Its Cancel is the only way out of a long run: it floats above every
    // window, those that stay on top (the script window) included.
    AddFlags(kDlgTopmost);
    g_progress = this;
}

TStdProgressDlg::~TStdProgressDlg()
{
    if (g_progress == this) {
        g_progress = nullptr;
    }
}

StatusCode TStdProgressDlg::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    windowColor_ = kUiWindowColor;
    highlightColor_ = kUiHighlightColor;
    SetItemText(kItemProgressCancel, LangGetString(31003));
    SetText(LangGetString(31002));
    SetTitle(LangGetString(1130));
    Update(0);
    return status;
}

StatusCode TStdProgressDlg::OnPaint(TKelEvent* event)
{
    StatusCode status = TDialog::OnPaint(event);
    DrawBar(value_);
    return status;
}

StatusCode TStdProgressDlg::ItemHit(TKelEvent* event, int16_t item)
{
    if (item == kItemProgressCancel) {
        Close();
        return kStatusCancelled;
    }
    return TDialog::ItemHit(event, item);
}

StatusCode TStdProgressDlg::Close()
{
    // Only a display that a run holds has work to cancel.
    if (g_progress == this && IsOpen() && !runEnded_ && !g_progressRuns.empty()) {
        g_progressCancelled = true;
    }
    return TDialog::Close();
}

void TStdProgressDlg::CloseAtRunEnd()
{
    runEnded_ = true;
    TDialog::Close();
}

StatusCode TStdProgressDlg::SetText(const char* text)
{
    text_ = text != nullptr ? text : "";
    SetItemText(kItemProgressText, text_.c_str());
    return InvalidateItem(kItemProgressText);
}

StatusCode TStdProgressDlg::SetMaximum(uint32_t maximum)
{
    maximum_ = maximum;
    return kStatusOk;
}

StatusCode TStdProgressDlg::DrawBar(uint32_t value)
{
    if (window_ == nullptr) {
        return kStatusOk;
    }
    value_ = std::min(value, maximum_);
    GfxRect area;
    GetItemRect(kItemBar, &area);
    GfxInsetRect(&area, 1, 1);
    GfxSetPort(window_);
    GfxSetForeColor(&windowColor_);
    GfxFillRect(&area);
    if (value_ > 0 && maximum_ > 0 && area.right > area.left) {
        // 64-bit: width times value does not overflow.
        const int64_t width = area.right - area.left;
        const int64_t right = area.left + 2 + (width - 2) * value_ / maximum_;
        GfxRect filled = area;
        filled.right = static_cast<int16_t>(std::min<int64_t>(right, area.right));
        GfxSetForeColor(&highlightColor_);
        GfxFillRect(&filled);
    }
    return kStatusOk;
}

StatusCode TStdProgressDlg::Update(uint32_t value)
{
    // A run that lets only this window's messages through (a script's)
    // leaves the user no other window: the display opens as the active
    // window, so that Escape reaches its Cancel without a click first. Any
    // other run leaves the focus where the user works (typing in a dialog
    // whose preview runs).
    if (value != 0 && window_ != nullptr && !IsShown()) {
        if (ownWindowOnly_ != 0) {
            Activate();
        } else {
            Show();
        }
    }
    const uint64_t now = Platform().TickCount();
    if (updated_ && now - lastUpdate_ < kProgressPumpIntervalMs) {
        return kStatusOk;
    }
    DrawBar(value);
    // Cancel closes the dialog during the pump: the reference keeps it.
    Retain();
    if (ownWindowOnly_ != 0 && value != 0) {
        while (window_ != nullptr && UiPumpMessageFor(window_)) {
        }
    } else {
        SysPumpMessages();
    }
    lastUpdate_ = Platform().TickCount();
    updated_ = true;
    Release();
    return kStatusOk;
}

StatusCode UiOpenProgress(bool ownWindowOnly)
{
    if (TStdProgressDlg* dialog = OpenProgress()) {
        // A run inside another (a script run while a filter's run pumps, a
        // filter a script applies) shares the display of the run outside.
        g_progressRuns.push_back(
            {dialog->GetMaximum(), dialog->GetValue(), dialog->GetText(), dialog->IsOwnWindowOnly()});
        // A run that lets only the display's messages through keeps to that
        // while it lasts, whoever opened the display.
        if (ownWindowOnly) dialog->SetOwnWindowOnly(true);
        return kStatusOk;
    }
    if (!g_progressRuns.empty() && g_progressCancelled) {
        // The run outside was cancelled and has not seen it yet: the run
        // inside it is part of the cancelled work.
        g_progressRuns.push_back({0xffff, 0, std::string(), ownWindowOnly});
        return kStatusOk;
    }
    g_progressCancelled = false;
    auto* dialog = new TStdProgressDlg();
    dialog->SetOwnWindowOnly(ownWindowOnly);
    StatusCode status = dialog->Create(kDlgHidden | kDlgDeleteWhenClosed, nullptr, 0);
    if (status != kStatusOk) {
        dialog->Release();
        return status;
    }
    g_progressRuns.push_back({dialog->GetMaximum(), 0, dialog->GetText(), ownWindowOnly});
    return kStatusOk;
}

void UiProgressSetMaximum(uint32_t maximum)
{
    if (TStdProgressDlg* dialog = OpenProgress()) {
        dialog->SetMaximum(maximum);
    }
}

void UiProgressSetText(const char* text)
{
    if (TStdProgressDlg* dialog = OpenProgress()) {
        dialog->SetText(text);
    }
}

StatusCode UiProgressUpdate(uint32_t value)
{
    if (TStdProgressDlg* dialog = OpenProgress()) {
        dialog->Update(value);
    }
    // The user may have cancelled during that update's pump.
    return g_progressCancelled ? kStatusCancelled : kStatusOk;
}

void UiCloseProgress()
{
    if (g_progressRuns.size() > 1) {
        // An inner run ends: the run outside gets its display back as it was.
        const SharedProgress outer = g_progressRuns.back();
        g_progressRuns.pop_back();
        if (TStdProgressDlg* dialog = OpenProgress()) {
            dialog->SetMaximum(outer.maximum);
            dialog->SetText(outer.text.c_str());
            dialog->SetOwnWindowOnly(outer.ownWindowOnly);
            dialog->DrawBar(outer.value);
        }
        return;
    }
    g_progressRuns.clear();
    // A cancel belongs to the run it ended: the work that comes after it
    // (a later run, or an update made with no run open) is not cancelled.
    g_progressCancelled = false;
    if (TStdProgressDlg* dialog = OpenProgress()) {
        dialog->CloseAtRunEnd();
    }
    CursorSetArrow();
}

// ---- TSelectCountRowLengthDialog

namespace {

enum : int16_t { kItemCountLabel = 3, kItemCount = 4, kItemRowLengthLabel = 5, kItemRowLength = 6 };

// A field's count: the dialog's one reader, a whole number above 0 and
// within 32 bits; any other text or number is refused.
bool PositiveField(TDialog* dialog, int16_t item, int32_t* out)
{
    double value = 0;
    if (dialog->GetItemNumber(item, 1, &value) != kStatusOk) return false;
    if (!(value >= 1 && value <= INT32_MAX) || value != std::floor(value)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

} // namespace

StatusCode TSelectCountRowLengthDialog::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    SetItemText(kItemOk, LangGetString(13401));
    SetItemText(kItemCancel, LangGetString(17002));
    SetItemText(kItemCountLabel, LangGetString(49075));
    SetItemText(kItemRowLengthLabel, LangGetString(49076));
    SetItemText(kItemCount, "432");
    SetItemText(kItemRowLength, "18");
    SelectItemText(kItemCount, 0, -1);
    return status;
}

bool TSelectCountRowLengthDialog::ReadEntry(int32_t* count, int32_t* rowLength)
{
    return PositiveField(this, kItemCount, count) && PositiveField(this, kItemRowLength, rowLength);
}

StatusCode TSelectCountRowLengthDialog::ItemHit(TKelEvent* event, int16_t item)
{
    int32_t count = 0, rowLength = 0;
    switch (item) {
    case kItemOk: {
        // OK is disabled for an invalid entry, so this holds for Enter too.
        if (!ReadEntry(&count, &rowLength)) {
            return kStatusOk;
        }
        count_ = count;
        rowLength_ = rowLength;
        accepted_ = 1;
        Close();
        return kStatusOk;
    }
    case kItemCancel:
        Close();
        return kStatusCancelled;
    case kItemCount:
    case kItemRowLength:
        return EnableItem(kItemOk, ReadEntry(&count, &rowLength));
    default:
        return TDialog::ItemHit(event, item);
    }
}

// ---- TSelectRowColDialog

TSelectRowColDialog::TSelectRowColDialog() { SetDialogNumber(kRowColDialog); }

StatusCode TSelectRowColDialog::OnInitDialog()
{
    StatusCode status = TSelectCountRowLengthDialog::OnInitDialog();
    SetTitle(LangGetString(13513));
    SetItemText(kItemCountLabel, LangGetString(13512));
    SetItemText(kItemRowLengthLabel, LangGetString(13510));
    SetItemText(kItemCount, "24");
    SelectItemText(kItemCount, 0, -1);
    return status;
}

bool TSelectRowColDialog::ReadEntry(int32_t* count, int32_t* rowLength)
{
    return TSelectCountRowLengthDialog::ReadEntry(count, rowLength) &&
           static_cast<int64_t>(*count) * *rowLength <= INT32_MAX;
}

StatusCode TSelectRowColDialog::ItemHit(TKelEvent* event, int16_t item)
{
    const bool wasAccepted = accepted_ != 0;
    StatusCode status = TSelectCountRowLengthDialog::ItemHit(event, item);
    if (item == kItemOk && !wasAccepted && accepted_ != 0) {
        count_ *= rowLength_;
    }
    return status;
}

StatusCode UiSelectRowCol(int32_t* outCount, int32_t* outRowLength, UiWindow owner)
{
    if (outCount == nullptr || outRowLength == nullptr) {
        return kStatusIllegalArgument;
    }
    TSelectRowColDialog dialog;
    StatusCode status = dialog.RunModal(0, owner);
    if (status == kStatusOk && !dialog.IsAccepted()) {
        status = kStatusCancelled;
    }
    *outCount = status == kStatusOk ? dialog.GetCount() : 0;
    *outRowLength = status == kStatusOk ? dialog.GetRowLength() : 0;
    return status;
}

// ---- TSelectDocumentDialog

namespace {

enum : int16_t { kItemDocumentList = 3 };

} // namespace

TSelectDocumentDialog::TSelectDocumentDialog(UiDocumentFilter filter) : filter_(filter)
{
    SetDialogNumber(kSelectDocumentDialog);
}

std::vector<TDialog*> TSelectDocumentDialog::Offered()
{
    // The choice itself is never offered: it is gone once the choice is made.
    std::vector<TDialog*> dialogs;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* dialog = dynamic_cast<TDialog*>(object);
        if (dialog != nullptr && dialog != this && dialog->IsOpen() && (filter_ == nullptr || filter_(dialog))) {
            dialogs.push_back(dialog);
        }
    }
    return dialogs;
}

StatusCode TSelectDocumentDialog::OnInitDialog()
{
    StatusCode status = TDialog::OnInitDialog();
    SetItemText(kItemOk, LangGetString(13401));
    SetItemText(kItemCancel, LangGetString(17002));
    for (TDialog* dialog : Offered()) {
        char title[256];
        dialog->GetTitle(title, sizeof title);
        AddListItem(kItemDocumentList, title, false);
    }
    return status;
}

StatusCode TSelectDocumentDialog::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    case kItemOk: {
        const int32_t row = GetItemValue(kItemDocumentList);
        const std::vector<TDialog*> dialogs = Offered();
        if (row >= 0 && static_cast<size_t>(row) < dialogs.size()) {
            chosen_ = dialogs[static_cast<size_t>(row)];
        }
        Close();
        return kStatusOk;
    }
    case kItemCancel:
        Close();
        return kStatusCancelled;
    case kItemDocumentList:
        if (event != nullptr && event->IsDoubleClick() && GetItemValue(kItemDocumentList) >= 0) {
            return ItemHit(event, kItemOk);
        }
        return kStatusOk;
    default:
        return TDialog::ItemHit(event, item);
    }
}

TDialog* UiSelectDocument(UiDocumentFilter filter, UiWindow owner)
{
    TSelectDocumentDialog dialog(filter);
    return dialog.RunModal(0, owner) == kStatusOk ? dialog.GetChosen() : nullptr;
}
