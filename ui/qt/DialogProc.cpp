// The dialog procedure and the window procedure in front of it: the window
// messages that the bridge raises become framework events and handler calls.
#include "ui/Dialogs/Dialog.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Controls/Controls.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/Menus.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/ItemWidgets.h"
#include "ui/qt/WindowRegistry.h"

#include <QComboBox>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QWidget>

#include <cstring>
#include <vector>

namespace {

uint32_t g_mouseDownFlag = 0;

// The item number of every dialog's OK button.
constexpr int16_t kOkItem = 1;

int16_t LowWord(uintptr_t value) { return static_cast<int16_t>(value & 0xffff); }
uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xffff); }

// Virtual-key codes to framework key codes.
uint8_t FrameworkKeyOf(uint32_t virtualKey)
{
    switch (virtualKey) {
    case 0x25: return 14; // left
    case 0x27: return 15; // right
    case 0x26: return 16; // up
    case 0x28: return 17; // down
    case 0x21: return 18; // page up
    case 0x22: return 19; // page down
    case 0x2E: return 20; // delete
    case 0x2F:            // help
    case 0x70: return 22; // F1
    case 0x71: return 23; // F2
    case 0x09: return 34; // tab
    default:
        if (virtualKey >= 0x72 && virtualKey <= 0x7B) return static_cast<uint8_t>(24 + virtualKey - 0x72);
        return 0;
    }
}

// The window messages by which the user acts on a window: presses, item
// hits of its controls, drops and its close box. A menu command (a command
// message without a control) reaches the window as a command event.
bool ActsOnWindow(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case kWmLButtonDown:
    case kWmLButtonDblClk:
    case kWmDropFiles:
    case kWmHScroll:
    case kWmVScroll:
        return true;
    case kWmCommand:
        return lParam != 0;
    case kWmNotify: {
        const auto* record = reinterpret_cast<const UiNotifyRecord*>(lParam);
        return record != nullptr && record->code != kTtnGetDispInfo;
    }
    case kWmSysCommand:
        return (wParam & 0xFFF0) == kScClose;
    default:
        return false;
    }
}

} // namespace

bool UiMouseDownFlag() { return (g_mouseDownFlag & 1) != 0; }

bool UiIsTypingDone(const TKelEvent* event)
{
    return event != nullptr && event->GetNotifyCode() == kKelNotifyTypingDone;
}

void TDialog::NoteHandlerStatus(StatusCode status)
{
    if (status == kStatusOk || status == kStatusHandled) return;
    result_ = status;
    if (status == kStatusCancelled || errorDisplay_ == 0) return;
    errorDisplay_ = 0;
    const uint32_t inTimer = inTimer_;
    inTimer_ = 0;
    // The alert runs the event loop, whose dispatches purge the objects
    // closed on the way: a dialog that closed itself with this failure (a
    // filter whose OK run was refused) is held until the alert is answered,
    // and may go with the last reference here.
    Retain();
    UiShowError(status, window_);
    inTimer_ = inTimer;
    errorDisplay_ = 1;
    Release();
}

intptr_t TDialog::DialogProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (textDepth_ != 0) return 1;
    // A handler that fails on a file it was opening names it in the alert.
    UiFileErrorScope fileErrors;
    DialogWindow* window = UiDialogWindowOf(window_);
    TKelEvent event;
    // A loop holding the window meets the action first (DialogLoop.h); the
    // window never closes under it.
    if (loop_ != nullptr && ActsOnWindow(message, wParam, lParam) &&
        (message == kWmSysCommand || !AdmitAction())) {
        if (message == kWmDropFiles) {
            // The event gives the refused drop's record back as it goes.
            event.kind = kKelEventDropFiles;
            event.SetParameter(static_cast<intptr_t>(wParam));
        }
        return 0;
    }
    switch (message) {
    case kWmInitDialog: {
        initialising_ = 1;
        if (LangIsLoaded("Japanese")) RescaleForJapanese();
        initialising_ = 0;
        const StatusCode status = OnInitDialog();
        if (status == kStatusOk) NoteOpenedLayout();
        if (status == kStatusOk && !(flags_ & (kDlgHidden | kDlgAnchored))) Show();
        NoteHandlerStatus(status);
        return 1;
    }
    case kWmCommand: {
        const intptr_t answer = HandleCommandMessage(wParam, lParam);
        UiUpdateMenus(true);
        return answer;
    }
    case kWmNotify:
        return HandleNotifyMessage(lParam);
    case kWmHScroll:
    case kWmVScroll: {
        QWidget* control = UiWidgetOfHandle(reinterpret_cast<UiWindow>(lParam));
        if (window == nullptr || control == nullptr) return 0;
        const auto item = static_cast<int16_t>(window->ItemNumberOf(control));
        // The control attached to the item sees the scroll first.
        if (TControl* attached = UiFindControl(window_, item)) {
            event.kind = kKelEventScroll;
            event.message = message;
            event.wParam = wParam;
            event.lParam = lParam;
            attached->HandleEvent(&event);
        }
        NoteHandlerStatus(ItemHit(nullptr, item));
        return 0;
    }
    case kWmLButtonDown:
    case kWmLButtonUp:
    case kWmLButtonDblClk:
        return HandleMouseButton(message, wParam, lParam);
    case kWmMouseMove:
        if (mouseEvents_ != 0) {
            event.kind = kKelEventMouseMove;
            NoteHandlerStatus(OnMouseMove(&event));
        }
        return 0;
    case kWmDropFiles: {
        // The event owns the drop record and frees it when it goes.
        event.kind = kKelEventDropFiles;
        event.SetParameter(static_cast<intptr_t>(wParam));
        NoteHandlerStatus(OnDropFiles(&event));
        return 0;
    }
    case kWmTimer:
        TimerTick();
        return 0;
    case kWmSysCommand:
        if ((wParam & 0xFFF0) == kScClose) {
            const bool modal = (flags_ & kDlgModal) != 0;
            NoteHandlerStatus(Close());
            // A modal run that its frame ends is cancelled: the run answers
            // as its Cancel does, never as an OK nobody pressed.
            if (modal && !IsOpen()) result_ = kStatusCancelled;
            UiUpdateMenus(true);
        }
        return 0;
    case kWmSetCursor:
        ApplyCursor();
        return 1;
    case kWmDestroy:
        SetWindow(nullptr);
        return 0;
    case kWmSize:
        if (wParam == kSizeRestored || wParam == kSizeMaximized) {
            Invalidate();
            if (initialising_ == 0) {
                FollowEdges();
                OnResize();
            }
        }
        return 0;
    case kWmPaint:
        PaintMessage();
        return 0;
    case kWmEraseBkgnd:
        return hasBackground_ != 0 ? 1 : 0;
    case kWmActivateApp:
        event.kind = wParam != 0 ? kKelEventAppActivate : kKelEventAppDeactivate;
        NoteHandlerStatus(wParam != 0 ? OnAppActivate(&event) : OnAppDeactivate(&event));
        return 0;
    default:
        return 0;
    }
}

intptr_t TDialog::HandleCommandMessage(uintptr_t wParam, intptr_t lParam)
{
    const int16_t item = LowWord(wParam);
    const uint16_t notification = HighWord(wParam);
    TKelEvent event;
    if (lParam == 0 && (notification == 0 || notification == 1)) {
        // A menu or accelerator command.
        const uint16_t number = static_cast<uint16_t>(wParam & 0xffff);
        event.kind = kKelEventMenu;
        event.SetMenu(static_cast<int16_t>(number / 100));
        event.SetItem(static_cast<int16_t>(number % 100));
        NoteHandlerStatus(KelDispatchEvent(&event));
        return 0;
    }
    DialogWindow* window = UiDialogWindowOf(window_);
    QWidget* control = window != nullptr ? window->ItemWidget(item) : nullptr;
    switch (notification) {
    case kBnClicked: {
        const bool ending = item == kOkItem && (flags_ & kDlgModal) != 0 && IsOpen();
        const StatusCode status = ItemHit(nullptr, item);
        // An OK that ends a modal run is the run's answer: a step cancelled
        // or refused on the way (a file chooser left, a value corrected after
        // its alert) is no failure of the dialog the user then confirmed.
        if (ending && status == kStatusOk && !IsOpen()) result_ = kStatusOk;
        NoteHandlerStatus(status);
        break;
    }
    case kLbnSelChange:
        if (GetItemKind(item) != kItemKindComboBox) NoteHandlerStatus(ItemHit(nullptr, item));
        break;
    case kLbnDblClk:
        if (GetItemKind(item) == kItemKindListBox && control != nullptr && control->isEnabled()) {
            event.SetDoubleClick(true);
            NoteHandlerStatus(ItemHit(&event, item));
        }
        break;
    case kCbnSetFocus:
        comboInFocus_ = item;
        comboSelection_ = static_cast<int16_t>(GetItemValue(item) - 1);
        break;
    case kCbnSelEndOk: {
        // A separator or disabled entry (item data bit 0) cannot be chosen:
        // the previous choice comes back.
        if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && item == comboInFocus_) {
            const int chosen = combo->currentIndex();
            if (chosen >= 0 && (combo->itemData(chosen).toUInt() & 1) != 0) {
                QSignalBlocker blocker(combo);
                combo->setCurrentIndex(comboSelection_);
            } else {
                comboSelection_ = static_cast<int16_t>(chosen);
            }
            combo->hidePopup();
        }
        NoteHandlerStatus(ItemHit(nullptr, item));
        break;
    }
    case kEnChange:
        NoteHandlerStatus(ItemHit(nullptr, item));
        break;
    case kEnTypingDone:
        event.SetNotifyCode(kKelNotifyTypingDone);
        NoteHandlerStatus(ItemHit(&event, item));
        break;
    default:
        break;
    }
    return 0;
}

intptr_t TDialog::HandleNotifyMessage(intptr_t lParam)
{
    auto* record = reinterpret_cast<UiNotifyRecord*>(lParam);
    if (record == nullptr) return 0;
    const int16_t item = static_cast<int16_t>(record->item);
    TKelEvent event;
    switch (record->code) {
    case kNmClick:
        NoteHandlerStatus(ItemHit(nullptr, item));
        return 0;
    case kNmRClick:
        event.SetRightClick();
        NoteHandlerStatus(ItemHit(&event, item));
        return 0;
    case kNmDblClk:
        event.SetDoubleClick(true);
        NoteHandlerStatus(ItemHit(&event, item));
        return 0;
    case kLvnItemChanged:
        event.SetListNotification(kKelListItemChanged);
        NoteHandlerStatus(ItemHit(&event, item));
        return 0;
    case kLvnEndLabelEdit:
        if (record->hasText) {
            event.SetListNotification(kKelListLabelEdited);
            event.SetParameter(record->row);
            NoteHandlerStatus(ItemHit(&event, item));
        }
        return 1;
    case kUdnDeltaPos:
        event.SetNotifyCode(record->delta > 0 ? kKelNotifySpinUp : kKelNotifySpinDown);
        NoteHandlerStatus(ItemHit(&event, item));
        return 0;
    case kTtnGetDispInfo: {
        char buffer[256] = {0};
        if (GetItemHelpText(item, buffer, sizeof buffer) == kStatusOk) {
            buffer[sizeof buffer - 1] = '\0';
            record->text.assign(buffer, std::min<size_t>(std::strlen(buffer), 79));
        }
        return 1;
    }
    default:
        return 0;
    }
}

intptr_t TDialog::HandleMouseButton(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    DialogWindow* window = UiDialogWindowOf(window_);
    const int32_t x = static_cast<int16_t>(lParam & 0xffff);
    const int32_t y = static_cast<int16_t>((lParam >> 16) & 0xffff);
    TKelEvent event;
    if (message == kWmLButtonDown) {
        if (window != nullptr) window->grabMouse();
        g_mouseDownFlag |= 1;
        if (mouseEvents_ == 0) return 0;
        event.kind = kKelEventMouseDown;
        event.SetKey(static_cast<uint8_t>(wParam));
        NoteHandlerStatus(OnMouseDown(&event));
        if (window_ == nullptr) return 0;
        pressedItem_ = ItemAtPoint(x, y);
        TKelEvent itemEvent;
        itemEvent.kind = kKelEventMouseDown;
        itemEvent.SetItem(static_cast<int16_t>(pressedItem_));
        if (pressedItem_ >= 0 && IsItemEnabled(static_cast<int16_t>(pressedItem_)))
            NoteHandlerStatus(ItemHit(&itemEvent, static_cast<int16_t>(pressedItem_)));
        return 0;
    }
    if (window != nullptr) window->releaseMouse();
    g_mouseDownFlag &= ~1u;
    if (mouseEvents_ == 0) return 0;
    const bool doubleClick = message == kWmLButtonDblClk;
    const int32_t item = ItemAtPoint(x, y);
    event.kind = doubleClick ? kKelEventMouseDown : kKelEventMouseUp;
    event.SetItem(static_cast<int16_t>(item));
    event.SetDoubleClick(doubleClick);
    // OnMouseUp passes the item on to ItemHit; only a release over the item
    // that was pressed (or a double click) counts as a hit of the item.
    if (item < 0 || !IsItemEnabled(static_cast<int16_t>(item)) || !(item == pressedItem_ || doubleClick))
        event.SetItem(0);
    NoteHandlerStatus(OnMouseUp(&event));
    pressedItem_ = -1;
    return 0;
}

intptr_t TDialog::SubclassProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (textDepth_ != 0) return 0;
    intptr_t answer = 0;
    TKelEvent event;
    switch (message) {
    case kWmMove:
        NoteHandlerStatus(OnMove());
        break;
    case kWmHelp:
        NoteHandlerStatus(KelSendCommandTo(this, 312, 0));
        break;
    case kWmDrawItem:
        // An owner-drawn button or static: its control paints it.
        if (TControl* control = UiFindControl(window_, static_cast<int16_t>(wParam))) {
            SelectPort();
            NoteHandlerStatus(control->OnPaint(&event));
        }
        answer = 1;
        break;
    case kWmCommand: {
        // A framework button that takes the focus becomes the default button
        // while it has it; the template's default comes back afterwards.
        const uint16_t notification = HighWord(wParam);
        DialogWindow* window = UiDialogWindowOf(window_);
        QWidget* button = window != nullptr ? window->ItemWidget(LowWord(wParam)) : nullptr;
        if ((notification != kBnSetFocus && notification != kBnKillFocus) || !UiIsOwnerDrawnButton(button)) {
            answer = DialogProc(message, wParam, lParam);
            break;
        }
        if (button->hasFocus())
            window->SetDefaultId(LowWord(wParam));
        else if (defaultButton_ > 0)
            window->SetDefaultId(defaultButton_);
        InvalidateItem(LowWord(wParam));
        answer = 1;
        break;
    }
    case kWmActivate:
        if ((wParam & 0xffff) == kWaActive || (wParam & 0xffff) == kWaClickActive) {
            event.kind = kKelEventActivate;
            NoteHandlerStatus(OnActivate(&event));
        } else {
            event.kind = kKelEventDeactivate;
            NoteHandlerStatus(OnDeactivate(&event));
        }
        break;
    default:
        answer = DialogProc(message, wParam, lParam);
        break;
    }
    UiUpdateMenus(false);
    return answer;
}

StatusCode TDialog::HandleKey(uint32_t message, uint32_t key, intptr_t)
{
    TKelEvent event;
    switch (message) {
    case kWmKeyDown:
    case kWmSysKeyDown:
        event.kind = kKelEventKeyDown;
        event.SetKey(FrameworkKeyOf(key));
        return OnKeyDown(&event);
    case kWmChar:
        // A typed character: no key code, the character as parameter.
        event.kind = kKelEventKeyDown;
        event.SetParameter(static_cast<intptr_t>(key));
        return OnKeyDown(&event);
    case kWmKeyUp:
    case kWmSysKeyUp:
        event.kind = kKelEventKeyUp;
        event.SetKey(FrameworkKeyOf(key));
        return OnKeyUp(&event);
    default:
        return kStatusOk;
    }
}

void TDialog::PaintMessage()
{
    SelectPort();
    TKelEvent event;
    event.kind = kKelEventPaint;
    // The area always counts as painted, whatever OnPaint answers.
    NoteHandlerStatus(OnPaint(&event));
    GfxSetPort(nullptr);
}

StatusCode TDialog::OnPaint(TKelEvent* event)
{
    DrawContents(event);
    return PaintLightweightControls(event);
}

StatusCode TDialog::PaintLightweightControls(TKelEvent* event)
{
    // At most one table of controls: the first 100 of this dialog in chain
    // order. Walked from the last one, each control's area is then kept from
    // the controls collected before it, so none of them paints over it.
    std::vector<TControl*> controls = UiControlsOf(window_);
    if (controls.size() > kDlgItemSlots) controls.resize(kDlgItemSlots);
    if (controls.empty()) return kStatusOk;
    SelectPort();
    UiClipRegion* saved = GfxSaveClip();
    StatusCode result = kStatusOk;
    for (auto control = controls.rbegin(); control != controls.rend(); ++control) {
        if (dynamic_cast<TButton*>(*control) != nullptr) continue;
        const StatusCode status = (*control)->OnPaint(event);
        if (result == kStatusOk) result = status;
        GfxRect rect;
        GetItemRect((*control)->GetItem(), &rect);
        if (rect.right > rect.left && rect.bottom > rect.top)
            GfxClipRect(GfxMakePoint(rect.left, rect.top), GfxMakePoint(rect.right, rect.bottom), 1);
    }
    GfxRestoreClip(saved);
    return result;
}

StatusCode TDialog::RescaleForJapanese()
{
    DialogWindow* window = UiDialogWindowOf(window_);
    if (window == nullptr) return kStatusOk;
    const int bx = std::max(1, UiDluToPixelsX(4));
    const int by = std::max(1, UiDluToPixelsY(8));
    const bool noted = ForgetOpenedLayout();
    window->resize(window->width() * 6 / bx, window->height() * 13 / by);
    for (int16_t item = 0; item < kDlgItemSlots; ++item) {
        QWidget* widget = window->ItemWidget(item);
        if (widget == nullptr) continue;
        const QRect r = widget->geometry();
        const int left = r.left() * 6 / bx, right = (r.left() + r.width()) * 6 / bx;
        const int top = r.top() * 13 / by, bottom = (r.top() + r.height()) * 13 / by;
        widget->setGeometry(left, top, right - left, bottom - top);
    }
    if (noted) NoteOpenedLayout();
    return kStatusOk;
}
