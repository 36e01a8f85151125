// Framework dialogs: TSysDialog, the thin wrapper of one top-level window, and
// TDialog, a window built from a dialog template with its one dialog procedure,
// item services, one timer, cursors, drag and drop, topmost handling and the
// tracking of the front dialog. Every window of the program is a TDialog.
#pragma once
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/UiTypes.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

class TDialogLoop;

// Creation and behaviour flags of TDialog.
enum : uint32_t {
    kDlgDeleteWhenClosed = 0x1,
    kDlgNoRestorePosition = 0x2,
    kDlgModal = 0x10,
    kDlgCloseEnabled = 0x20,
    kDlgAnchored = 0x40,
    kDlgHosted = 0x80,
    kDlgSecondHost = 0x100,
    kDlgHidden = 0x800,
    kDlgNotInWindowMenu = 0x2000,
    kDlgTopmost = 0x4000,
    kDlgAnchoredMouse = 0x8000,
};

// Item kinds of GetItemKind.
enum : int32_t {
    kItemKindOther = 0, kItemKindButton = 1, kItemKindListBox = 2, kItemKindComboBox = 3, kItemKindStatic = 4,
    kItemKindEdit = 5, kItemKindTrackbar = 6,
};

// What a numeric field may hold: a typed value beyond the ends is limited to
// them (never wrapped or cut), and a whole field takes the nearest whole
// number. The default takes any finite number.
struct UiNumberRange {
    double minimum = -1.7976931348623157e308;
    double maximum = 1.7976931348623157e308;
    bool whole = false;
    // The value as the field takes it: rounded when whole, then limited to
    // the ends (a range whose minimum is above its maximum limits nothing).
    double Limit(double value) const;
};

// Per-item colours and fonts exist for items 0 to 99 only.
inline constexpr int32_t kDlgItemSlots = 100;
// GetItemText's size -1 reads up to this many bytes.
inline constexpr int32_t kDlgTextLimit = 1024;
// Distinct fonts one dialog keeps; a further one gets none.
inline constexpr size_t kDlgFontCacheSize = 100;

// The logical font of an item: height in logical pixels (negative: the
// character height), weight (400 normal, 700 bold), italic flag and face. The
// face is cleared after its NUL, so two records compare byte for byte.
struct UiLogFont {
    int32_t height = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    char face[32] = {};
};

class TSysDialog : public TKelObject {
public:
    TSysDialog();

    virtual UiWindow GetWindow();
    virtual void SetWindow(UiWindow window);
    virtual int16_t GetId();
    virtual void SelectPort();
    virtual StatusCode Show();
    virtual StatusCode Maximize();
    virtual StatusCode Hide();
    virtual StatusCode ReservedWindowOp();
    virtual StatusCode GetWindowRect(GfxRect* out);
    virtual StatusCode GetClientRect(GfxRect* out);
    virtual StatusCode MoveTo(const GfxRect* rect);
    virtual StatusCode Resize(GfxPoint size);
    virtual StatusCode Invalidate();

    void SetDialogNumber(int16_t number) { dialogNumber_ = number; }
    int16_t GetDialogNumber() const { return dialogNumber_; }
    void SetHelpNumber(int16_t number) { helpNumber_ = number; }
    bool IsShown() const { return shown_ != 0; }

    // Placement beside a reference dialog (RestorePosition): mode, side 0
    // left of the reference, 1 right of it.
    void SetPlacement(int32_t mode, int32_t side, TSysDialog* reference)
    {
        placementMode_ = mode;
        placementSide_ = side;
        placementReference_ = reference;
    }

protected:
    uint32_t topmostRequest_ = 0;
    UiWindow window_ = nullptr;
    int16_t dialogNumber_ = 0;
    int16_t helpNumber_ = 0;
    uint32_t shown_ = 0;
    UiWindow anchorWindow_ = nullptr;
    int16_t anchorItem_ = 0;
    int32_t lastItem_ = -1;
    int32_t placementMode_ = 0;
    int32_t placementSide_ = 0;
    TSysDialog* placementReference_ = nullptr;
};

class TDialog : public TSysDialog {
public:
    TDialog();
    ~TDialog() override;

    // TKelElement.
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsTarget(const void* target) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    // While a loop holds the window (DialogLoop.h): closing always, and every
    // command aimed at the window but its housekeeping when the loop must run
    // to its end.
    bool IsCommandRefused(TKelEvent* event) override;
    // A command that a loop holding the window refuses answers 20002; any
    // other aimed at the window first asks such a loop to end.
    StatusCode HandleEvent(TKelEvent* event) override;
    StatusCode OnDropFiles(TKelEvent* event) override;
    StatusCode OnMouseMove(TKelEvent* event) override;
    StatusCode OnMouseDown(TKelEvent* event) override;
    StatusCode OnMouseUp(TKelEvent* event) override;
    StatusCode OnKeyDown(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnDeactivate(TKelEvent* event) override;
    StatusCode OnAppActivate(TKelEvent* event) override;
    StatusCode OnAppDeactivate(TKelEvent* event) override;
    StatusCode OnKind30Event(TKelEvent* event) override;
    StatusCode OnScroll(TKelEvent* event) override;

    // TSysDialog.
    StatusCode Show() override;
    StatusCode GetWindowRect(GfxRect* out) override;
    StatusCode MoveTo(const GfxRect* rect) override;
    StatusCode Resize(GfxPoint size) override;

    // The dialog procedure and the window procedure in front of it.
    virtual intptr_t DialogProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual intptr_t SubclassProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Turns a key message into a key event (the key is a virtual-key code,
    // or the character of a WM_CHAR message).
    virtual StatusCode HandleKey(uint32_t message, uint32_t key, intptr_t lParam);
    virtual void ApplyCursor();
    virtual uint32_t GetFlags();
    virtual StatusCode Create(uint32_t extraFlags, UiWindow ownerOrAnchor, int16_t anchorItem);
    virtual StatusCode RunModal(uint32_t extraFlags, UiWindow owner);
    virtual StatusCode SavePosition();
    virtual StatusCode RestorePosition(bool moveOnly);
    virtual StatusCode OnInitDialog();
    virtual StatusCode Close();
    virtual StatusCode ItemHit(TKelEvent* event, int16_t item);
    // The tooltip text of an item into a buffer of size bytes.
    virtual StatusCode GetItemHelpText(int16_t item, char* buffer, size_t size);
    virtual StatusCode HandleDroppedFile(TKelEvent* event, const char* path);
    virtual StatusCode OnDropData(TKelEvent* event);
    virtual StatusCode HandleDroppedData(TKelEvent* event, const KelDropEntry* entry);
    virtual StatusCode OnMove();
    virtual bool IsFront();
    virtual bool IsModal();
    virtual StatusCode BringToFront();
    virtual StatusCode ResizeClamped(GfxPoint size);
    virtual StatusCode ClampSize(GfxPoint* size);
    virtual StatusCode SetMinSize(int32_t width, int32_t height);
    virtual StatusCode SetMaxSize(int32_t width, int32_t height);
    virtual StatusCode OnResize();
    virtual StatusCode AcceptFiles(bool on);

    // Item services.
    virtual bool IsItemEnabled(int16_t item);
    virtual StatusCode SetItemEnabled(int16_t item, bool on);
    virtual StatusCode SetItemVisible(int16_t item, bool on);
    // Sets the text (muting the notifications it raises), redraws a coloured
    // item and checks the text's width.
    virtual StatusCode SetItemText(int16_t item, const char* text);
    // Copies the item text and its NUL, at most size bytes (-1: 1024).
    virtual StatusCode GetItemText(int16_t item, char* buffer, int32_t size);
    virtual StatusCode SetItemTextColor(int16_t item, const GfxColor* color);
    virtual StatusCode ValidateItem(int16_t item);
    virtual StatusCode SetTitle(const char* text);
    // Copies the title and its NUL, at most size bytes.
    virtual StatusCode GetTitle(char* buffer, size_t size);
    // Reads the item's text as exactly count numbers separated by white
    // space, as a person types them (StrReadTypedReals); 20002, values
    // untouched, when the text is anything else.
    virtual StatusCode GetItemNumber(int16_t item, int32_t count, double* values);
    // Writes count numbers with the printf format (null: "%7.2f"), a blank
    // between two that would touch, so that GetItemNumber reads them back.
    virtual StatusCode SetItemNumber(int16_t item, int32_t count, const double* values, const char* format);
    virtual StatusCode SetItemBackColor(int16_t item, const GfxColor* color);
    virtual StatusCode SetBackColor(const GfxColor* color);
    virtual GfxColor GetItemBackColor(int16_t item);
    virtual GfxColor GetBackColor();
    virtual StatusCode DrawContents(TKelEvent* event);
    virtual StatusCode OnScreenChanged(int32_t newScreen, int32_t oldScreen);
    virtual StatusCode PlaceAtAnchor();
    virtual void SetUserValue(uintptr_t value);
    virtual uintptr_t GetUserValue();
    virtual StatusCode CheckItemTextLength(int16_t item, const char* text);

    // Non-virtual operations.
    bool IsOpen() const { return window_ != nullptr; }
    // Whether a loop that runs the event loop holds the window now.
    bool IsHeldByLoop() const { return loop_ != nullptr; }
    bool IsTopmost() const { return topmostRequest_ != 0; }
    int16_t GetAnchorItem() const { return anchorItem_; }
    TKelObject* GetAnchorObject();
    void SetTopmostFlag(bool flag) { topmostRequest_ = flag ? 1 : 0; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    void AddFlags(uint32_t flags) { flags_ |= flags; }
    void SetMouseEvents(bool on) { mouseEvents_ = on ? 1 : 0; }
    int32_t GetLastItem();
    StatusCode CreateFromResource(int16_t number, UiWindow owner, bool modal);
    StatusCode CloseWindow(bool modal, StatusCode result);
    StatusCode StartTimer(uint32_t periodMs);
    StatusCode StopTimer();
    void SetCursorKind(int32_t kind);
    void SetWaitCursor() { SetCursorKind(-1); }
    void SetArrowCursor() { SetCursorKind(0); }
    int32_t GetCursorKind() const { return cursorKind_; }
    // Hides the mouse cursor over the dialog, remembering its kind, and
    // brings that kind back.
    void HideCursor()
    {
        hiddenCursorKind_ = cursorKind_;
        SetCursorKind(-2);
    }
    void RestoreCursor() { SetCursorKind(hiddenCursorKind_); }
    // Paints what is pending at once and puts it on the screen, for callers
    // that must see a colour shown before they go on.
    StatusCode UpdateNow();
    // A window without frame or title bar (full-screen backgrounds).
    StatusCode SetFrameless();
    StatusCode Activate();
    StatusCode CaptureMouse(UiWindow window);
    StatusCode TrackPopupMenu(struct MenuRecord* menu, const GfxPoint* point, uint32_t flag);
    int32_t GetMonitor();
    StatusCode PaintLightweightControls(TKelEvent* event);
    StatusCode GetResult() const { return result_; }
    bool HasBackColor() const { return hasBackground_ != 0; }

    UiWindow GetItemWindow(int16_t item);
    StatusCode GetItemRect(int16_t item, GfxRect* out);
    StatusCode SetItemRect(int16_t item, const GfxRect* rect);
    StatusCode InvalidateItem(int16_t item);
    StatusCode InvalidateRect(const GfxRect* rect);
    StatusCode ValidateRect(const GfxRect* rect);
    StatusCode SetItemFocus(int16_t item);
    StatusCode SetItemTextRaw(int16_t item, const char* text);
    StatusCode GetItemTextRaw(int16_t item, char* buffer, size_t size);
    int32_t GetItemTextLength(int16_t item);
    StatusCode SelectItemText(int16_t item, int32_t from, int32_t to);
    StatusCode SetItemTextIfChanged(int16_t item, const char* text);
    StatusCode SetItemTextF(int16_t item, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool IsItemWindowEnabled(int16_t item);
    StatusCode EnableItem(int16_t item, bool on);
    StatusCode ShowItem(int16_t item, bool on);
    int32_t GetItemKind(int16_t item);
    // The one reader of a field that holds one number: the typed number
    // limited to the range; 20002, value untouched, when the text is no
    // number (the caller keeps what it held and shows it again).
    StatusCode ReadItemNumber(int16_t item, const UiNumberRange& range, double* value);
    // Whether the item's text reads as exactly this number, so that a field
    // whose value was refused, limited or rounded can be shown again.
    bool ItemShowsNumber(int16_t item, double value);
    int32_t GetItemValue(int16_t item);
    StatusCode SetItemValue(int16_t item, int32_t value);
    int32_t GetTrackbarMin(int16_t item);
    int32_t GetTrackbarMax(int16_t item);
    StatusCode SetTrackbarMin(int16_t item, int32_t minimum);
    StatusCode SetTrackbarMax(int16_t item, int32_t maximum);
    StatusCode AddListItem(int16_t item, const char* text, bool scroll);
    StatusCode ClearList(int16_t item);
    GfxPoint GlobalToLocal(GfxPoint point);
    GfxPoint LocalToGlobal(GfxPoint point);
    bool ItemContainsPoint(int16_t item, GfxPoint point);
    StatusCode MoveItem(int16_t item, uint32_t bits);
    StatusCode StretchItem(int16_t item, uint32_t bits);
    StatusCode SetItemBold(int16_t item, bool on);
    StatusCode SetItemFontStyle(int16_t item, int32_t style, int32_t points);
    StatusCode DrawItemText(int16_t item, bool singleLine);
    // The picture of a resource number or file becomes the background picture
    // of an item's rectangle (the whole window for item 0 and below).
    StatusCode SetItemPicture(int16_t item, int32_t resourceNumber, const char* fileName, bool fit);
    int32_t PointsToLogicalHeight(int32_t points);
    // The cached entry equal to the request, else the first free entry made
    // a copy of it; null when every entry holds another font.
    const UiLogFont* GetCachedFont(const UiLogFont* request);
    // Scales a dialog laid out for the current base units to the
    // proportions of base units 6 x 13 (dialogs for the Japanese language).
    StatusCode RescaleForJapanese();

    // Per-item styling, read by the Qt side when it paints.
    bool ItemHasBackColor(int16_t item) const;
    bool ItemHasTextColor(int16_t item) const;
    GfxColor ItemTextColor(int16_t item) const;
    bool ItemBold(int16_t item) const;
    bool ItemHasSize(int16_t item) const;
    int32_t ItemSize(int16_t item) const;
    // The item number of the first item in template order under a client
    // point (hidden and disabled items included); -1 for none.
    int32_t ItemAtPoint(int32_t x, int32_t y);
    int32_t GetTextDepth() const { return textDepth_; }
    int32_t GetPressedItem() const { return pressedItem_; }
    int32_t GetDefaultButton() const { return defaultButton_; }

protected:
    friend class TDialogLoop;
    // Whether an action on the window (a command aimed at it, a press, an
    // item hit, a drop) may be carried out now; a loop holding the window
    // that can end is asked to end first (DialogLoop.h).
    bool AdmitAction();
    bool AdmitCommand(TKelEvent* event);
    // Whether one of the loops holding the window must run to its end.
    bool HeldByRefusingLoop() const;
    // Records a handler's status as the dialog procedure does: the result,
    // and one alert for failures other than 20002.
    void NoteHandlerStatus(StatusCode status);
    intptr_t HandleCommandMessage(uintptr_t wParam, intptr_t lParam);
    intptr_t HandleNotifyMessage(intptr_t lParam);
    intptr_t HandleMouseButton(uint32_t message, uintptr_t wParam, intptr_t lParam);
    StatusCode PassMouseToControls(TKelEvent* event);
    void TimerTick();
    void PaintMessage();
    // The framework's layout of a dialog that does not lay its items out
    // itself: the size it opens at is its minimum, so that every item stays
    // in view, and the items of its bottom row (OK, Cancel and their kind)
    // follow the bottom edge, those right of the middle the right edge too.
    // A window with its own OnResize layout calls LaysOutItsItems() in its
    // constructor.
    void LaysOutItsItems() { followEdges_ = false; }
    // For such a window whose layout needs the room it opens with: its size
    // now (at the end of its initialisation) becomes its minimum.
    void KeepSizeAsMinimum();
    void NoteOpenedLayout();
    bool ForgetOpenedLayout();
    void FollowEdges();

    uint32_t flags_ = kDlgCloseEnabled;
    GfxRect rememberedRect_{};
    GfxColor backColor_ = kUiDefaultDialogColor;
    uint32_t hasBackground_ = 0;
    int32_t minWidth_ = 40, minHeight_ = 40;
    bool followEdges_ = true;
    struct EdgeItem {
        int16_t index; // in template order
        GfxRect opened;
        bool right;
    };
    std::vector<EdgeItem> edgeItems_;
    int32_t openedWidth_ = 0, openedHeight_ = 0;
    int32_t maxWidth_ = 0x7fff, maxHeight_ = 0x7fff;
    int32_t currentMonitor_ = 0;
    uint32_t mouseEvents_ = 0;
    uintptr_t userValue_ = 0;
    uint32_t topmostNow_ = 0;
    int16_t comboInFocus_ = 0;
    int16_t comboSelection_ = 0;
    int32_t textDepth_ = 0;
    StatusCode result_ = 0;
    uint32_t inTimer_ = 0;
    uint32_t errorDisplay_ = 1;
    uint32_t initialising_ = 0;
    GfxRect pictureRect_{};
    void* picture_ = nullptr;   // the background picture (owned)
    struct ItemStyle {
        GfxColor backColor;
        uint32_t hasBackColor = 0;
        GfxColor textColor;
        uint32_t hasTextColor = 0;
        uint32_t bold = 0;
        uint32_t hasSize = 0;
        int32_t size = 0;
    };
    ItemStyle items_[kDlgItemSlots];
    int32_t pressedItem_ = -1;
    int32_t defaultButton_ = 0;
    int32_t cursorKind_ = 0;
    int32_t hiddenCursorKind_ = 0;
    uint32_t timer_ = 0;
    std::vector<UiLogFont> fontCache_;  // filled front to back, never reordered
    TDialogLoop* loop_ = nullptr;       // the innermost loop holding the window
};

// The window a caller remembered without owning it, while it is still in the
// object chain and open; null once it has gone.
template <class Dialog>
Dialog* DialogIfOpen(Dialog* dialog)
{
    if (dialog == nullptr || KelFindObject(dialog) != static_cast<TKelObject*>(dialog)) return nullptr;
    return dialog->IsOpen() ? dialog : nullptr;
}

// Whether an edit's item hit says that the user's typing there is done (the
// edit left, Return, or another control of its window used): the dialog
// reads the field now, and shows what it took. Every other item hit of an
// edit is a change on the way.
bool UiIsTypingDone(const TKelEvent* event);

// The front dialog (activated last), null when none; a dialog leaves the
// record when its window closes.
TDialog* UiGetFrontDialog();
bool UiIsModalRunning();
UiWindow UiGetFrontWindow();
// Whether a modal interaction runs an event loop of its own now: a dialog's
// modal run, an alert, a file dialog or a popup menu. The command that
// opened it is still under way below that loop and holds its window: the
// quit waits until every one has ended.
bool UiModalRunActive();
// Whether such a run holds the window: it runs over the window (or over a
// window above it), over every window, or as a popup menu. The command
// below it may still use the window, which therefore does not close on
// command; the modal dialog innermost of all is held by none.
bool UiWindowHeldByModalRun(UiWindow window);
// Pumps pending events, then answers whether the left button is down in a dialog.
bool UiIsMouseDown();
// The menus dirty flag (consumed by UiUpdateMenus).
void UiSetMenusDirty();
bool UiMenusDirty();
void UiClearMenusDirty();
// The dialog of a window handle (a dialog window or one of its items).
TDialog* UiDialogOfWindow(UiWindow window);

// Plain functions of the item services.
PropertyList* UiGetPrefsNode(int16_t dialogNumber);
void UiGetLanguage(char* buffer, size_t size);
uint32_t ColorToColorRef(const GfxColor* color);
