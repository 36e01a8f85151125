// TSysDialog and TDialog: creation from the template, modal runs, closing,
// the standard commands, activation and the front dialog, mouse and drop
// handling, the timer and the cursor.
#include "ui/Dialogs/Dialog.h"

#include "foundation/Files/FileSpec.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Windows/Bitmaps.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/DialogTemplate.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/Screens.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Windows/UiWindows.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/Cursors.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Runs a dialog's window from creation to closing. CreateFromResource turns a template into a
// DialogWindow, tells it to initialise and, for a modal dialog, stays inside until the run ends;
// CloseWindow takes the window apart again. TSysDialog holds the plain window operations, which do
// nothing and report success without a window, and TDialog adds flags, commands, events, layout
// and the timer. The front dialog and the activation order are shared by all dialogs: OnActivate
// writes them, and Close, CloseWindow and the destructor take a dialog out, so that neither keeps
// a pointer to a dead one.
bool UiMouseDownFlag();

namespace {

// Not a reference: the pointer does not keep the dialog alive. OnActivate sets it, and Close,
// CloseWindow and the destructor clear it.
TDialog* g_frontDialog = nullptr;
// Stays set from the first change until UiClearMenusDirty, so several activations in a row lead to
// one pending update.
bool g_menusDirty = false;
// Compared as an address and not dereferenced: TimerTick uses it to learn whether its own dialog
// died during the tick.
const TDialog* g_lastDestroyed = nullptr;
// Activation order, most recent last: the window system cannot list its
// stacking order, so the framework keeps its own.
std::vector<TDialog*> g_activationOrder;

// Does nothing for a dialog that is not in the list, so Close, CloseWindow and the destructor can
// each call it for the same dialog.
void ForgetActivation(TDialog* dialog)
{
    g_activationOrder.erase(std::remove(g_activationOrder.begin(), g_activationOrder.end(), dialog),
                            g_activationOrder.end());
}

// QRect::bottom() and right() lie one short of the edge, while GfxRect holds the edge itself,
// hence top plus height: top 10 and height 20 give bottom 30, not 29. Coordinates must fit 16
// bits.
GfxRect GfxRectOf(const QRect& rect)
{
    GfxRect out;
    out.top = static_cast<int16_t>(rect.top());
    out.left = static_cast<int16_t>(rect.left());
    out.bottom = static_cast<int16_t>(rect.top() + rect.height());
    out.right = static_cast<int16_t>(rect.left() + rect.width());
    return out;
}

} // namespace

// ---- globals ---------------------------------------------------------------

TDialog* UiGetFrontDialog() { return g_frontDialog; }
// Looks at the front dialog alone: a modal dialog that is open but not in front does not count.
bool UiIsModalRunning() { return g_frontDialog != nullptr && (g_frontDialog->GetFlags() & kDlgModal) != 0; }

UiWindow UiGetFrontWindow()
{
    // The framework's own record wins over Qt's active window, which is asked only while no dialog
    // is noted as front.
    if (g_frontDialog != nullptr) return g_frontDialog->GetWindow();
    return UiHandleOfWidget(QApplication::activeWindow());
}

bool UiIsMouseDown()
{
    // Waiting messages are handled before the flag is read, so a loop that polls this function can
    // see the release. Handlers may therefore run inside this call.
    SysPumpMessages();
    return UiMouseDownFlag();
}

void UiSetMenusDirty() { g_menusDirty = true; }
bool UiMenusDirty() { return g_menusDirty; }
void UiClearMenusDirty() { g_menusDirty = false; }

// Accepts the handle of an item inside a dialog too: it climbs the parents to the nearest
// DialogWindow and looks up the object registered under that window's handle. The result is null
// when there is no such window or its object is no TDialog.
TDialog* UiDialogOfWindow(UiWindow window)
{
    QWidget* widget = UiWidgetOfHandle(window);
    while (widget != nullptr && dynamic_cast<DialogWindow*>(widget) == nullptr) widget = widget->parentWidget();
    if (widget == nullptr) return nullptr;
    return dynamic_cast<TDialog*>(KelFindObject(static_cast<DialogWindow*>(widget)->Handle()));
}

// Packs red into the lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x00563412. A null
// colour gives 0, the same value as black.
uint32_t ColorToColorRef(const GfxColor* color)
{
    if (color == nullptr) return 0;
    return static_cast<uint32_t>(color->red) | (static_cast<uint32_t>(color->green) << 8) |
           (static_cast<uint32_t>(color->blue) << 16);
}

// ---- TSysDialog ------------------------------------------------------------

TSysDialog::TSysDialog() = default;

UiWindow TSysDialog::GetWindow() { return window_; }
void TSysDialog::SetWindow(UiWindow window) { window_ = window; }
int16_t TSysDialog::GetId() { return dialogNumber_; }

// A dialog that is not shown selects no port at all, even though its window may exist.
void TSysDialog::SelectPort()
{
    GfxSetPort(shown_ != 0 ? window_ : nullptr);
}

StatusCode TSysDialog::Show()
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    shown_ = 1;
    // A plain show() would leave a minimized window minimized.
    if (widget->isMinimized())
        widget->showNormal();
    else
        widget->show();
    return kStatusOk;
}

StatusCode TSysDialog::Maximize()
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) widget->setGeometry(QRect(QPoint(0, 0), screen->availableGeometry().size()));
    return kStatusOk;
}

StatusCode TSysDialog::Hide()
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    // The widget lives on; with the mark cleared, the next TDialog::Show sets the icon again and,
    // for a hosted dialog, the frame's title.
    shown_ = 0;
    widget->hide();
    return kStatusOk;
}

StatusCode TSysDialog::ReservedWindowOp() { return kStatusNotDefined; }

StatusCode TSysDialog::GetWindowRect(GfxRect* out)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    // Success does not mean that the rectangle was filled: without a window it keeps what the
    // caller put in, so callers set it beforehand.
    if (widget == nullptr || out == nullptr) return kStatusOk;
    UiGetWindowRect(window_, out);
    return kStatusOk;
}

// The rectangle is in the widget's own coordinates, so it starts at 0, 0 and its right and bottom
// are the width and height inside the frame.
StatusCode TSysDialog::GetClientRect(GfxRect* out)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr || out == nullptr) return kStatusOk;
    *out = GfxRectOf(widget->rect());
    return kStatusOk;
}

StatusCode TSysDialog::MoveTo(const GfxRect* rect)
{
    if (UiWidgetOfHandle(window_) == nullptr || rect == nullptr) return kStatusOk;
    return UiMoveWindowToRect(rect, window_);
}

StatusCode TSysDialog::Resize(GfxPoint size)
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    // Negative sizes become 0. Qt's resize sets the size without the frame, which matches
    // GetClientRect and not GetWindowRect.
    widget->resize(std::max<int>(0, GfxPointH(size)), std::max<int>(0, GfxPointV(size)));
    return kStatusOk;
}

// Asks for a later repaint and does not wait for it; UpdateNow is the call that paints at once. A
// DialogWindow has its own way to invalidate, other widgets take Qt's update.
StatusCode TSysDialog::Invalidate()
{
    if (DialogWindow* window = UiDialogWindowOf(window_))
        window->Invalidate();
    else if (QWidget* widget = UiWidgetOfHandle(window_))
        widget->update();
    return kStatusOk;
}

// ---- TDialog: life ---------------------------------------------------------

TDialog::TDialog()
{
    lastItem_ = -1;
}

TDialog::~TDialog()
{
    if (UiWidgetOfHandle(window_) != nullptr) {
        UiMessageBox("Attention: TDialog will be deleted, but window is not closed!", 0, nullptr, nullptr, 0, 0);
        StopTimer();
        // CloseWindow and not Close: Close would also choose a new front dialog and could mark
        // this object for deletion while it is already being destroyed.
        CloseWindow((flags_ & kDlgModal) != 0, 0);
    }
    if (g_frontDialog == this) g_frontDialog = nullptr;
    ForgetActivation(this);
    BitmapDelete(static_cast<UiBitmap>(picture_));
    // Tells a TimerTick further up the stack that this object is gone.
    g_lastDestroyed = this;
}

uint32_t TDialog::GetFlags() { return flags_; }
bool TDialog::IsModal() { return (flags_ & kDlgModal) != 0; }

TKelObject* TDialog::GetAnchorObject()
{
    return anchorWindow_ != nullptr ? KelFindObject(anchorWindow_) : nullptr;
}

// The window handle names the dialog as well. The null test matters because a closed dialog has a
// null handle, which would otherwise match a null target.
bool TDialog::IsTarget(const void* target)
{
    return TKelObject::IsTarget(target) || (target != nullptr && target == static_cast<const void*>(window_));
}

// Opens the dialog if it is not open yet. A modal dialog has already run and closed by the time
// CreateFromResource returns, so the status is then the answer of the run, and the steps after it
// meet a dialog without a window.
StatusCode TDialog::Create(uint32_t extraFlags, UiWindow ownerOrAnchor, int16_t anchorItem)
{
    if (window_ != nullptr) return kStatusOk;
    // The extra flags are added to the dialog's own and not taken back here, so they still hold
    // after this call, for closing and for IsModal.
    flags_ |= extraFlags;
    if (flags_ & kDlgAnchored) {
        anchorWindow_ = ownerOrAnchor;
        anchorItem_ = anchorItem;
    } else {
        // Only a dialog without an anchor can ask to be topmost; OnInitDialog and the commands 408
        // and 409 act on this request.
        topmostRequest_ = (flags_ & kDlgTopmost) != 0 ? 1 : 0;
    }
    // Number 0 means that there is no template to load. The dialog is still initialised, but this
    // class's OnInitDialog returns at once without a window.
    if (dialogNumber_ == 0) return OnInitDialog();
    StatusCode status = CreateFromResource(dialogNumber_, ownerOrAnchor, (flags_ & kDlgModal) != 0);
    // The window test skips this for a modal dialog that has closed and for a creation that failed
    // early.
    if (ownerOrAnchor != nullptr && anchorItem != 0 && window_ != nullptr) {
        GfxRect rect;
        if (UiGetWindowItemRect(ownerOrAnchor, anchorItem, &rect)) MoveTo(&rect);
    }
    // Anchored dialogs appear by themselves unless they are flagged hidden; other modeless dialogs
    // stay hidden until someone shows or activates them.
    if (status == kStatusOk && (flags_ & kDlgAnchored) && !(flags_ & kDlgHidden)) Show();
    if (placementMode_ != 0) RestorePosition(false);
    return status;
}

// The return value has two meanings: the status of the creation for a modeless dialog or an early
// failure, and the end value of the run for a modal one.
StatusCode TDialog::CreateFromResource(int16_t number, UiWindow owner, bool modal)
{
    // The program can refuse the dialog here, before anything is loaded or built, and its status
    // goes back to the caller unchanged.
    StatusCode status = UiAskCreateDialog(this);
    if (status != kStatusOk) return status;
    DialogTemplate dialogTemplate;
    status = DialogTemplateLoad(number, &dialogTemplate);
    if (status != kStatusOk) return status;
    // Dialogs for the Japanese language take the system's GUI font at 8
    // points; a template that cannot be rewritten stays as it is.
    if (LangIsLoaded("Japanese")) {
        std::string face;
        GetDefaultGuiFont(&face, nullptr);
        RewriteTemplateFont(&dialogTemplate, face.c_str(), 8, &dialogTemplate);
    }
    const bool anchored = (flags_ & kDlgAnchored) != 0;
    UiWindow ownerWindow = owner != nullptr ? owner : UiGetOwnerWindow();
    QWidget* ownerWidget = UiWidgetOfHandle(ownerWindow);
    // A topmost dialog floats above the main window as its tool window.
    const bool toolWindow = !anchored && (flags_ & kDlgTopmost) != 0;
    if (toolWindow && ownerWidget == nullptr) ownerWidget = UiWidgetOfHandle(UiGetMainWindow());
    // Modal dialogs and windows that belong to another window stay above it;
    // the others are windows of their own that the window manager stacks.
    const bool ownedByWindow = owner != nullptr && owner != UiGetOwnerWindow() && owner != UiGetMainWindow();
    // The first match wins. An anchored dialog whose owner has no widget falls through to the
    // later cases, so it becomes Owned if it is modal and can end up as a TopLevel window.
    const DialogWindowKind kind = anchored && ownerWidget != nullptr ? DialogWindowKind::Anchored
                                  : toolWindow                     ? DialogWindowKind::Tool
                                  : modal || ownedByWindow         ? DialogWindowKind::Owned
                                                                   : DialogWindowKind::TopLevel;
    auto* window = new DialogWindow(dialogTemplate, ownerWidget, kind);
    // With an owner, only that window and those above it in the parent chain are blocked; without
    // one, every window of the program is.
    if (modal) window->setWindowModality(ownerWidget != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The handle must be in place before the init message goes out, since OnInitDialog and the
    // window operations do nothing while it is null.
    SetWindow(window->Handle());
    window->Send(kWmInitDialog, 0, reinterpret_cast<intptr_t>(this));
    if (!modal) return kStatusOk;

    // A modal dialog is shown here because the caller does not get control back before the run is
    // over.
    shown_ = 1;
    window->show();
    int32_t endValue = 0;
    UiRunModalHook hook = UiGetRunModalHook();
    // The hook may run the dialog in its own way. Any answer other than kUiRunModalAsUsual is
    // taken as the end value, and the window is closed if the hook left it open.
    const int32_t answer = hook != nullptr ? hook(this) : kUiRunModalAsUsual;
    if (answer != kUiRunModalAsUsual) {
        endValue = answer;
        if (UiWidgetOfHandle(window_) != nullptr) CloseWindow(true, static_cast<StatusCode>(endValue));
    } else if (UiWidgetOfHandle(window_) != nullptr) {
        endValue = window->RunModalLoop();
    } else {
        // The dialog was closed during its initialisation or by the hook: there is nothing left to
        // loop on, and the result it recorded is the answer.
        endValue = result_;
    }
    return static_cast<StatusCode>(endValue);
}

StatusCode TDialog::RunModal(uint32_t extraFlags, UiWindow owner)
{
    StatusCode status = Create(extraFlags | kDlgModal, owner, 0);
    // A status other than kStatusOk, whether a failed creation or the end value of the run, is
    // returned as it is; result_ counts only after kStatusOk.
    StatusCode result = status == kStatusOk ? result_ : status;
    // Must stay last: the release may destroy the dialog, so the result has been copied before it.
    // Close leaves modal dialogs to this release.
    if (flags_ & kDlgDeleteWhenClosed) Release();
    return result;
}

// Detaches the dialog from its window and disposes of the window later. Unlike Close, it chooses
// no new front dialog and does not mark the object for deletion.
StatusCode TDialog::CloseWindow(bool modal, StatusCode result)
{
    DialogWindow* window = UiDialogWindowOf(window_);
    // Cleared before anything else runs: a nested call, from a child's closing or a handler, then
    // finds no window and returns early.
    SetWindow(nullptr);
    // A closed window is no longer in front, whichever way it closed.
    if (g_frontDialog == this) g_frontDialog = nullptr;
    ForgetActivation(this);
    if (window == nullptr) return kStatusOk;
    // The windows that belong to this one (a histogram over its chart, a
    // panel inside it) would go with it unseen by their dialogs, which would
    // then stay open without a window: they close first, as they close
    // themselves.
    for (QObject* child : window->children()) {
        // The children also include the ordinary item widgets, which the cast filters out.
        // CloseWindow uses deleteLater, so a child closed through it does not leave the list while
        // the loop walks it.
        auto* owned = dynamic_cast<DialogWindow*>(child);
        TDialog* dialog = owned != nullptr ? UiDialogOfWindow(owned->Handle()) : nullptr;
        if (dialog != nullptr && dialog != this && dialog->IsOpen()) dialog->Close();
    }
    // No tick should reach the dialog between now and the delayed deletion of the widget.
    window->StopFrameworkTimer();
    if (modal) window->EndModal(result);
    window->hide();
    // The widget may be inside one of its own handlers: it goes later.
    window->deleteLater();
    return kStatusOk;
}

// Switches the window's stays-on-top hint. Qt hides a window whose flags
// change, so a shown window is shown again, without taking the focus.
static void SetStaysOnTop(UiWindow handle, bool on)
{
    QWidget* widget = UiWidgetOfHandle(handle);
    // Leaving early when the hint already has the wanted state spares the window a needless hide
    // and show.
    if (widget == nullptr || widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) return;
    // Must be read before the flag changes, because the change itself hides the window.
    const bool shown = widget->isVisible();
    widget->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
        widget->show();
        // The attribute covers this one show; later ones may take the focus as usual.
        widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

StatusCode TDialog::OnInitDialog()
{
    if (window_ == nullptr) return kStatusOk;
    UiSetWindowIcon(window_, dialogNumber_);
    GuiSettingsApply(this, dialogNumber_);
    UiUpdateMenus(true);
    if (DialogWindow* window = UiDialogWindowOf(window_)) {
        // Stays 0 when no item qualifies; otherwise the first button in item order wins. Only the
        // low four bits of the style are compared, so 0x50010001 matches and 0x50010000 does not.
        defaultButton_ = 0;
        for (const QPointer<QWidget>& item : window->Items()) {
            if (item != nullptr && (item->property("vtStyle").toUInt() & 0xF) == 1 &&
                item->property("vtClass").toInt() == static_cast<int>(DialogItemClass::Button)) {
                defaultButton_ = item->property("vtItem").toInt();
                break;
            }
        }
    }
    // Turns the request noted by Create into the actual state. topmostNow_ has to change together
    // with the window hint, since commands 408 and 409 go by it.
    if (topmostRequest_ != 0) {
        topmostNow_ = 1;
        SetStaysOnTop(window_, true);
    }
    // The starting value; OnResize replaces it after each change of size.
    GetClientRect(&rememberedRect_);
    return kStatusOk;
}

// The full way to close: it frees the picture and the font cache, hands the front to another
// dialog, takes the window down and, for a modeless dialog that asks for it, marks the object for
// deletion.
StatusCode TDialog::Close()
{
    if (window_ != nullptr) {
        BitmapDelete(static_cast<UiBitmap>(picture_));
        picture_ = nullptr;
        fontCache_.clear();
        if (g_frontDialog == this) {
            // This dialog is still open at this point and is the most recent entry, so the search
            // below would find it first if it stayed in the list.
            ForgetActivation(this);
            g_frontDialog = nullptr;
            // The next window in activation order that belongs to a dialog.
            // Its activation makes it the front dialog itself: the order
            // changes under it then, and dialogs it releases leave it.
            TDialog* next = nullptr;
            // Walks from the most recent activation backwards and skips closed dialogs. The search
            // is finished before Activate runs, because Activate reorders the list.
            for (auto it = g_activationOrder.rbegin(); it != g_activationOrder.rend() && next == nullptr; ++it)
                if ((*it)->IsOpen()) next = *it;
            if (next != nullptr) next->Activate();
        }
        CloseWindow((flags_ & kDlgModal) != 0, 0);
        UiSetMenusDirty();
    }
    // Outside the window test, so a dialog whose window is already gone is marked too. A modal
    // dialog is left out because RunModal releases it.
    if ((flags_ & kDlgDeleteWhenClosed) && !(flags_ & kDlgModal)) MarkForDeletion();
    return kStatusOk;
}

// ---- commands --------------------------------------------------------------


StatusCode TDialog::DoCommand(TKelEvent* event, int32_t commandCode)
{
    switch (commandCode) {
    case 312:
        // The dialog number serves as the help number by default and is kept from the first
        // request on.
        if (helpNumber_ == 0) helpNumber_ = dialogNumber_;
        return UiShowHelp(helpNumber_, nullptr, window_);
    case 403:
        // The event's parameter carries the extra creation flags, so 403 and 406 need an event,
        // while the other commands handled here do not read it.
        if (!IsOpen()) return Create(static_cast<uint32_t>(event->GetParameter()), nullptr, 0);
        return kStatusOk;
    case 404:
        if (IsOpen()) {
            const bool modal = (flags_ & kDlgModal) != 0;
            Close();
            // A derived class may refuse to close, for instance after asking the user. The command
            // then counts as cancelled.
            if (IsOpen()) return kStatusCancelled;
            // A modal run closed on command answers as its Cancel does, as
            // when its frame ends it.
            if (modal) result_ = kStatusCancelled;
        }
        return kStatusOk;
    case 405:
        BringToFront();
        return kStatusOk;
    case 406:
        if (!IsOpen()) return RunModal(static_cast<uint32_t>(event->GetParameter()), nullptr);
        return kStatusOk;
    case 407:
        GuiSettingsApply(this, dialogNumber_);
        return kStatusOk;
    case 408:
        // Topmost dialogs float above every other window until a window that
        // must not be covered (a measured colour field) asks them to give up.
        if (topmostRequest_ != 0 && topmostNow_ == 0) {
            topmostNow_ = 1;
            SetStaysOnTop(window_, true);
        }
        return kStatusOk;
    case 409:
        if (topmostRequest_ != 0 && topmostNow_ != 0) {
            topmostNow_ = 0;
            SetStaysOnTop(window_, false);
        }
        return kStatusOk;
    default:
        return TKelObject::DoCommand(event, commandCode);
    }
}

bool TDialog::IsCommandEnabled(TKelEvent* event)
{
    switch (event->GetCommandCode()) {
    case 403:
    case 406: return !IsOpen();
    // Parameter 210 lets the close command through even without kDlgCloseEnabled, but not for a
    // dialog that is already closed.
    case 404: return IsOpen() && ((flags_ & kDlgCloseEnabled) != 0 || event->GetParameter() == 210);
    case 405: return !IsFront() && !UiIsModalRunning();
    case 312:
    case 407: return true;
    case 301:
    case 302:
    case 303:
    // Disabled for this class; a dialog that supports 301 to 304 has to enable them in its own
    // override.
    case 304: return false;
    default: return TKelObject::IsCommandEnabled(event);
    }
}

StatusCode TDialog::HandleEvent(TKelEvent* event)
{
    if (!AdmitCommand(event)) return kStatusCancelled;
    // Dropped data is taken out here, before the base class sees the event, and has to pass the
    // action check as well as the command check.
    if (event != nullptr && event->kind == kKelEventDropData) {
        if (!AdmitAction()) return kStatusCancelled;
        return OnDropData(event);
    }
    return TKelObject::HandleEvent(event);
}

StatusCode TDialog::OnKind30Event(TKelEvent*) { return OnInitDialog(); }
StatusCode TDialog::OnScroll(TKelEvent*) { return kStatusNotHandled; }

// ---- activation ------------------------------------------------------------

StatusCode TDialog::OnActivate(TKelEvent*)
{
    // The record comes first: the broadcast below ends with a purge of the
    // chain, and a dialog it releases (this one too) leaves the record
    // through its destructor, never the other way round.
    g_frontDialog = this;
    ForgetActivation(this);
    g_activationOrder.push_back(this);
    // Keeps the object alive through the broadcast, since Invalidate below still uses it. Nothing
    // may touch a member after the matching Release.
    Retain();
    // An ordinary dialog coming to the front lifts the topmost ones again. A topmost dialog sends
    // nothing, so those that gave way stay down until an ordinary dialog is activated.
    if (topmostRequest_ == 0) KelDispatchCommand(nullptr, 408, 0);
    UiSetMenusDirty();
    Invalidate();
    Release();
    return kStatusOk;
}

static bool ForeignWindowInFront()
{
    // True when another program has the focus. A switch between two windows of this program leaves
    // the application active and does not count.
    return QGuiApplication::applicationState() != Qt::ApplicationActive;
}

// The front dialog stays recorded, so it is still the front one while another program is active.
// Topmost dialogs give way only in that case.
StatusCode TDialog::OnDeactivate(TKelEvent*)
{
    UiSetMenusDirty();
    if (ForeignWindowInFront()) KelDispatchCommand(nullptr, 409, 0);
    return kStatusOk;
}

StatusCode TDialog::OnAppActivate(TKelEvent*) { return kStatusOk; }

StatusCode TDialog::OnAppDeactivate(TKelEvent*)
{
    // May repeat what OnDeactivate has sent; the second 409 finds topmostNow_ already 0 and
    // changes nothing.
    if (ForeignWindowInFront()) KelDispatchCommand(nullptr, 409, 0);
    return kStatusOk;
}

bool TDialog::IsFront()
{
    // An anchored dialog is part of its anchor's window and is in front exactly when that is;
    // nested anchors are followed upwards.
    if (flags_ & kDlgAnchored) {
        auto* anchor = dynamic_cast<TDialog*>(GetAnchorObject());
        return anchor != nullptr && anchor->IsFront();
    }
    // UiGetFrontWindow answers with the front dialog's window if there is one, so the second test
    // matters when no front dialog is recorded.
    return window_ != nullptr && (g_frontDialog == this || UiGetFrontWindow() == window_);
}

StatusCode TDialog::BringToFront()
{
    // A modal dialog in front blocks the others but may bring itself forward.
    if (UiIsModalRunning() && g_frontDialog != this) {
        UiBeep();
        return kStatusCancelled;
    }
    return Activate();
}

StatusCode TDialog::Activate()
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    Show();
    widget->raise();
    widget->activateWindow();
    // activateWindow is a request that the window manager may delay or refuse, so the record is
    // made directly. If the activation event follows, OnActivate runs again and leaves a single
    // entry in the order.
    if (g_frontDialog != this) OnActivate(nullptr);
    return kStatusOk;
}

StatusCode TDialog::Show()
{
    // Runs on the first show and again after Hide. A hosted dialog has its title displayed by the
    // frame around it, so the title is passed on to that widget.
    if (!shown_ && (flags_ & kDlgHosted)) {
        if (UiWindow frame = FindChildFrameWindow(this)) {
            char title[kDlgTextLimit];
            GetTitle(title, sizeof title);
            if (QWidget* frameWidget = UiWidgetOfHandle(frame)) frameWidget->setWindowTitle(UiTextToQt(title));
        }
    }
    if (!shown_) UiSetWindowIcon(window_, dialogNumber_);
    return TSysDialog::Show();
}

// ---- mouse, keys, drops ----------------------------------------------------

StatusCode TDialog::CaptureMouse(UiWindow window)
{
    if (QWidget* widget = UiWidgetOfHandle(window)) widget->grabMouse();
    return kStatusOk;
}

// The mouse events go on to every control attached to the window (not from
// an anchored child unless it asks for it).
StatusCode TDialog::PassMouseToControls(TKelEvent* event)
{
    // Success and not a refusal: OnMouseUp has by then offered the hit to ItemHit, and the event
    // simply goes no further.
    if ((flags_ & kDlgAnchored) && !(flags_ & kDlgAnchoredMouse)) return kStatusOk;
    for (TControl* control : UiControlsOf(window_)) {
        StatusCode status = kStatusOk;
        switch (event != nullptr ? event->kind : -1) {
        case kKelEventMouseDown: status = control->OnMouseDown(event); break;
        case kKelEventMouseUp: status = control->OnMouseUp(event); break;
        case kKelEventMouseMove: status = control->OnMouseMove(event); break;
        default: break;
        }
        // The first control that answers anything but kStatusOk, whether it handled the event or
        // failed, keeps it from the remaining ones.
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TDialog::OnMouseDown(TKelEvent* event) { return PassMouseToControls(event); }
StatusCode TDialog::OnMouseMove(TKelEvent* event) { return PassMouseToControls(event); }

StatusCode TDialog::OnMouseUp(TKelEvent* event)
{
    // The dialog procedure leaves the item 0 when the release is no hit.
    if (event == nullptr) return kStatusOk;
    StatusCode hit = kStatusOk;
    // Items count from 1 here. kStatusHandled ends the event; after any other answer the controls
    // still get the release, and a failure of the hit takes precedence over theirs.
    if (event->GetItem() > 0) {
        hit = ItemHit(event, event->GetItem());
        if (hit == kStatusHandled) return hit;
    }
    const StatusCode status = PassMouseToControls(event);
    // The item's failure reaches the dialog procedure, which shows it as it
    // shows a pressed button's: a release is a hit like any other.
    return hit != kStatusOk ? hit : status;
}

StatusCode TDialog::OnKeyDown(TKelEvent* event)
{
    if (event != nullptr && event->GetItem() > 0) {
        const StatusCode status = ItemHit(event, event->GetItem());
        // Stricter than OnMouseUp: any answer but kStatusOk, a failure included, keeps the key
        // from the base class.
        if (status != kStatusOk) return status;
    }
    return TKelObject::OnKeyDown(event);
}

StatusCode TDialog::ItemHit(TKelEvent*, int16_t) { return kStatusOk; }

StatusCode TDialog::GetItemHelpText(int16_t, char* buffer, size_t size)
{
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return kStatusOk;
}

// Stops at the first file that fails and reports it with its path. The files before it stay
// handled, and those after it are not tried.
StatusCode TDialog::OnDropFiles(TKelEvent* event)
{
    if (event == nullptr) return kStatusOk;
    for (uint32_t i = 0; i < event->GetDroppedFileCount(); ++i) {
        std::string path;
        StatusCode status = event->GetDroppedFile(i, &path);
        if (status == kStatusOk) status = HandleDroppedFile(event, path.c_str());
        if (status != kStatusOk) {
            UiNoteFileError(status, path.c_str());
            return status;
        }
    }
    return kStatusOk;
}

StatusCode TDialog::HandleDroppedFile(TKelEvent*, const char*) { return kStatusOk; }

StatusCode TDialog::OnDropData(TKelEvent* event)
{
    if (event == nullptr) return kStatusOk;
    for (uint32_t i = 0; i < event->GetDropDataCount(); ++i) {
        KelDropEntry entry;
        StatusCode status = event->GetDropData(i, &entry);
        if (status == kStatusOk) status = HandleDroppedData(event, &entry);
        // The failure is passed to the caller without a message, unlike in OnDropFiles.
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// Lets dropped data take the same path as dropped files: the words are written to a temporary file
// that goes to HandleDroppedFile. The file is deleted right after, so the handler must have
// finished with it when it returns.
StatusCode TDialog::HandleDroppedData(TKelEvent* event, const KelDropEntry* entry)
{
    if (entry == nullptr) return kStatusIllegalArgument;
    char path[kPathBufferSize];
    StatusCode status = FileMakeTempName(path, sizeof path);
    if (status != kStatusOk) return status;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return kStatusFileCannotCreate;
    const bool written = std::fwrite(entry->words, sizeof entry->words, 1, file) == 1;
    // fclose comes first in the condition so that the file is closed even after a failed write. It
    // can also fail by itself, when the buffered bytes do not reach the disk.
    if (std::fclose(file) != 0 || !written) {
        FileDelete(path);
        return kStatusFileWriteFailed;
    }
    status = HandleDroppedFile(event, path);
    FileDelete(path);
    return status;
}

StatusCode TDialog::AcceptFiles(bool on)
{
    if (QWidget* widget = UiWidgetOfHandle(window_)) widget->setAcceptDrops(on);
    return kStatusOk;
}

// ---- geometry --------------------------------------------------------------

StatusCode TDialog::GetWindowRect(GfxRect* out)
{
    if (window_ == nullptr || out == nullptr) return kStatusOk;
    return TSysDialog::GetWindowRect(out);
}

StatusCode TDialog::MoveTo(const GfxRect* rect)
{
    if (window_ == nullptr || rect == nullptr) return kStatusOk;
    // The rectangle can change the size as well, so the opening layout is dropped before the move
    // and measured anew after it, but only if there was one.
    const bool noted = ForgetOpenedLayout();
    const StatusCode status = TSysDialog::MoveTo(rect);
    if (noted) NoteOpenedLayout();
    return status;
}

StatusCode TDialog::Resize(GfxPoint size)
{
    if (window_ == nullptr) return kStatusOk;
    const bool noted = ForgetOpenedLayout();
    const StatusCode status = TSysDialog::Resize(size);
    if (noted) NoteOpenedLayout();
    return status;
}

// A size the dialog sets itself is its new opening layout: the old one is
// forgotten first, so that its minimum does not hold the new size back.
bool TDialog::ForgetOpenedLayout()
{
    // A width of 0 stands for no layout noted yet, which tells MoveTo and Resize not to note one
    // afterwards.
    if (openedWidth_ == 0) return false;
    edgeItems_.clear();
    openedWidth_ = openedHeight_ = 0;
    // A provisional lower limit for ClampSize, until NoteOpenedLayout puts the new opening size in
    // its place.
    minWidth_ = minHeight_ = 40;
    if (QWidget* widget = UiWidgetOfHandle(window_)) widget->setMinimumSize(0, 0);
    return true;
}

StatusCode TDialog::OnMove()
{
    const int32_t screen = GetMonitor();
    if (screen != currentMonitor_) {
        const int32_t old = currentMonitor_;
        // Stored before the notification, so that a move made by the handler on the same screen is
        // not reported again.
        currentMonitor_ = screen;
        return OnScreenChanged(screen, old);
    }
    return kStatusOk;
}

int32_t TDialog::GetMonitor()
{
    TMultiScreenHandler screens;
    return screens.GetWindowScreen(window_);
}

// The remembered rectangle is the window's inside: items follow its growth,
// which the frame does not change. The frame is not known before the window
// is shown (under a window manager, not until it has framed the window), so
// a rectangle with the frame would move items by the frame the first time.
StatusCode TDialog::OnResize()
{
    GetClientRect(&rememberedRect_);
    return Invalidate();
}

// Limits each direction by itself: 20 by 500 with limits of 40 to 400 becomes 40 by 400. The
// minimum must not exceed the maximum, as std::clamp requires.
StatusCode TDialog::ClampSize(GfxPoint* size)
{
    if (size == nullptr) return kStatusIllegalArgument;
    const int32_t width = std::clamp<int32_t>(GfxPointH(*size), minWidth_, maxWidth_);
    const int32_t height = std::clamp<int32_t>(GfxPointV(*size), minHeight_, maxHeight_);
    *size = GfxMakePoint(width, height);
    return kStatusOk;
}

StatusCode TDialog::ResizeClamped(GfxPoint size)
{
    ClampSize(&size);
    Resize(size);
    // Called directly so that the remembered rectangle is up to date on return, without waiting
    // for Qt's resize event.
    return OnResize();
}

StatusCode TDialog::SetMinSize(int32_t width, int32_t height)
{
    minWidth_ = width;
    minHeight_ = height;
    // Qt accepts no negative minimum, so it gets at least 0, while ClampSize keeps using the
    // values as they were given.
    if (QWidget* widget = UiWidgetOfHandle(window_)) widget->setMinimumSize(std::max(0, width), std::max(0, height));
    return kStatusOk;
}

StatusCode TDialog::SetMaxSize(int32_t width, int32_t height)
{
    maxWidth_ = width;
    maxHeight_ = height;
    if (QWidget* widget = UiWidgetOfHandle(window_)) widget->setMaximumSize(std::max(0, width), std::max(0, height));
    return kStatusOk;
}

void TDialog::KeepSizeAsMinimum()
{
    // Starts as zeros because GetClientRect leaves it untouched without a window; the minimum then
    // becomes 0 by 0.
    GfxRect client{};
    GetClientRect(&client);
    SetMinSize(client.right - client.left, client.bottom - client.top);
}

// Records the size the dialog opened with and the items that are to follow its edges, which
// FollowEdges then moves. Every early return leaves edgeItems_ empty, so that items stay where
// they are.
void TDialog::NoteOpenedLayout()
{
    edgeItems_.clear();
    DialogWindow* window = UiDialogWindowOf(window_);
    // Anchored and embedded dialogs take their size from the window around them and have no
    // opening layout of their own.
    if (!followEdges_ || (flags_ & kDlgAnchored) || window == nullptr || !window->isWindow()) return;
    openedWidth_ = window->width();
    openedHeight_ = window->height();
    struct Placed {
        int16_t index;
        QRect rect;
    };
    std::vector<Placed> placed;
    const auto& items = window->Items();
    // The limit keeps each index within int16_t.
    for (size_t i = 0; i < items.size() && i < 0x7fff; ++i) {
        QWidget* widget = items[i];
        // Only direct children count: the geometry of a deeper widget is relative to its own
        // parent and cannot be compared with the others.
        if (widget != nullptr && widget->parentWidget() == window)
            placed.push_back({static_cast<int16_t>(i), widget->geometry()});
    }
    // The window never gets smaller than it opened, which shows every item.
    SetMinSize(openedWidth_, openedHeight_);
    if (placed.empty()) return;
    // The bottom row: the lowest items and every item that reaches down
    // into them, as long as that stays in the lower half (a frame round the
    // whole dialog is no row).
    int row = 0;
    // Starts from the lowest top edge. With buttons at top 210 and one at top 204 with height 30,
    // the row begins at 210; the taller button reaches down to 233, so the row moves up to 204.
    for (const Placed& p : placed) row = std::max(row, p.rect.top());
    // Repeats because each step up can bring in further items. The row only moves up, and only to
    // the top of a placed item, so the loop ends.
    for (bool grown = true; grown;) {
        grown = false;
        for (const Placed& p : placed) {
            if (p.rect.top() < row && p.rect.bottom() >= row) {
                row = p.rect.top();
                grown = true;
            }
        }
    }
    // Only a row of buttons (OK, Cancel and their kind) hangs on the edges;
    // a last row of fields stays under the fields above it.
    bool buttons = false;
    for (const Placed& p : placed)
        buttons = buttons || (p.rect.top() >= row && qobject_cast<QPushButton*>(items[p.index]) != nullptr);
    // In a dialog 240 high, a row that has grown up to 100 lies above the middle at 120 and is
    // dropped. The minimum size set above stays in force.
    if (row < openedHeight_ / 2 || !buttons) return;
    for (const Placed& p : placed) {
        if (p.rect.top() < row) continue;
        const GfxRect opened{static_cast<int16_t>(p.rect.top()), static_cast<int16_t>(p.rect.left()),
                             static_cast<int16_t>(p.rect.top() + p.rect.height()),
                             static_cast<int16_t>(p.rect.left() + p.rect.width())};
        // The item's centre decides its side: in a dialog 300 wide, a button at left 210 with
        // width 80 has its centre at 249, beyond 150, and follows the right edge.
        edgeItems_.push_back({p.index, opened, p.rect.center().x() > openedWidth_ / 2});
    }
}

// Works from the rectangles noted at opening and not from the present ones, so repeated resizing
// adds up no error and the opening size restores the opening places.
void TDialog::FollowEdges()
{
    DialogWindow* window = UiDialogWindowOf(window_);
    if (edgeItems_.empty() || window == nullptr) return;
    // Opened at 300 by 240 and now 360 by 270 gives 60 and 30: items of the row move down by 30,
    // and those on the right also move right by 60. A smaller window moves nothing.
    const int dw = std::max(0, window->width() - openedWidth_);
    const int dh = std::max(0, window->height() - openedHeight_);
    for (const EdgeItem& edge : edgeItems_) {
        GfxRect rect = edge.opened;
        rect.top = static_cast<int16_t>(rect.top + dh);
        rect.bottom = static_cast<int16_t>(rect.bottom + dh);
        if (edge.right) {
            rect.left = static_cast<int16_t>(rect.left + dw);
            rect.right = static_cast<int16_t>(rect.right + dw);
        }
        const auto& items = window->Items();
        // The items are looked up afresh because one may have been destroyed since the layout was
        // noted.
        if (static_cast<size_t>(edge.index) < items.size() && items[edge.index] != nullptr)
            items[edge.index]->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
}

StatusCode TDialog::PlaceAtAnchor()
{
    // Item 0 means that no item was named, and the anchor must still be a living object.
    if (!(flags_ & kDlgAnchored) || GetAnchorObject() == nullptr || anchorItem_ == 0) return kStatusOk;
    GfxRect rect;
    if (UiGetWindowItemRect(anchorWindow_, anchorItem_, &rect)) MoveTo(&rect);
    return kStatusOk;
}

// ---- timer and cursor ------------------------------------------------------

StatusCode TDialog::StartTimer(uint32_t periodMs)
{
    DialogWindow* window = UiDialogWindowOf(window_);
    if (window == nullptr) return kStatusOk;
    window->StartFrameworkTimer(static_cast<int>(periodMs));
    timer_ = 1;
    return kStatusOk;
}

StatusCode TDialog::StopTimer()
{
    // After the window has closed there is nothing to stop, as CloseWindow has done so, and only
    // the mark is reset.
    if (timer_ != 0)
        if (DialogWindow* window = UiDialogWindowOf(window_)) window->StopFrameworkTimer();
    timer_ = 0;
    return kStatusOk;
}

void TDialog::TimerTick()
{
    // OnIdle may run a message loop of its own, in which the timer goes on firing; such nested
    // ticks are dropped.
    if (inTimer_ != 0) return;
    inTimer_ = 1;
    // Cleared first, since a dialog destroyed earlier may have had the same address as this one.
    g_lastDestroyed = nullptr;
    const StatusCode status = OnIdle(nullptr);
    // The tick may have destroyed this dialog: then nothing of it is touched.
    if (g_lastDestroyed == this) return;
    inTimer_ = 0;
    NoteHandlerStatus(status);
}

StatusCode TDialog::UpdateNow()
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    widget->repaint();
    // Update requests still waiting for the widget are delivered now instead of at the next turn
    // of the event loop.
    QCoreApplication::sendPostedEvents(widget, QEvent::UpdateRequest);
    return kStatusOk;
}

StatusCode TDialog::SetFrameless()
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return kStatusOk;
    // Read before the flag is set, since setting it hides the window.
    const bool visible = widget->isVisible();
    widget->setWindowFlag(Qt::FramelessWindowHint, true);
    // Changing the flags hides a shown window.
    if (visible) widget->show();
    return kStatusOk;
}

void TDialog::SetCursorKind(int32_t kind)
{
    // Without a window the kind is just remembered, and ApplyCursor returns without effect.
    cursorKind_ = kind;
    ApplyCursor();
}

void TDialog::ApplyCursor()
{
    QWidget* widget = UiWidgetOfHandle(window_);
    if (widget == nullptr) return;
    int32_t kind = cursorKind_;
    // Kinds outside -2 to 17 are treated as 0; the stored kind keeps its value.
    if (kind < -2 || kind > 17) kind = 0;
    if (kind == -2) {
        widget->setCursor(Qt::BlankCursor);
    } else if (kind == -1) {
        widget->setCursor(Qt::WaitCursor);
    } else if (kind == 2) {
        widget->setCursor(Qt::CrossCursor);
    } else if (kind == 11) {
        widget->setCursor(Qt::SizeAllCursor);
    } else if (CursorResourceOfKind(kind) > 0) {
        // Kinds with a cursor resource get the program's own cursor; whatever has none ends up
        // with the arrow.
        widget->setCursor(UiCursorOfKind(kind));
    } else {
        widget->setCursor(Qt::ArrowCursor);
    }
}

StatusCode TDialog::TrackPopupMenu(MenuRecord* menu, const GfxPoint* point, uint32_t)
{
    return MenuTrackPopup(menu, point, window_);
}
