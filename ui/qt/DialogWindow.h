// The Qt window of a framework dialog: a QWidget built from a dialog template,
// with one child widget per item, a backing image the framework draws into,
// and the bridge that turns Qt's events and signals into the window messages
// of the dialog's procedures. The widget finds its dialog through the object
// chain by its handle, so an event that arrives after the dialog went is
// dropped.
#pragma once
#include "ui/Dialogs/DialogTemplate.h"
#include "ui/Windows/UiTypes.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <vector>

class TDialog;
class QEventLoop;

// Dialog units to pixels: 6 x 13 pixels per 4 x 8 dialog units.
int32_t UiDluToPixelsX(int32_t units);
int32_t UiDluToPixelsY(int32_t units);
// The base units of the dialogs (4 x 8 dialog units in pixels); tests may
// inject others.
void UiSetDialogBaseUnits(int32_t x, int32_t y);
void UiGetDialogBaseUnits(int32_t* x, int32_t* y);

// How a dialog's window stands to its owner.
enum class DialogWindowKind {
    Anchored, // a child widget over an item of its owner
    Tool,     // floats above its owner
    Owned,    // modal or belonging to another window: kept above that window, placed by the template relative to it
    TopLevel, // a window of its own that the window manager stacks; new ones cascade from the last one
};

class DialogWindow : public QWidget {
public:
    DialogWindow(const DialogTemplate& dialogTemplate, QWidget* owner, DialogWindowKind kind);
    ~DialogWindow() override;

    UiWindow Handle() const { return handle_; }
    // The item widgets in template order (null where a widget is gone).
    const std::vector<QPointer<QWidget>>& Items() const { return items_; }
    QWidget* ItemWidget(int32_t item) const;
    int32_t ItemNumberOf(const QWidget* widget) const;
    int32_t ItemAt(const QPoint& point) const;

    // The image the framework draws into (logical pixels; HiDPI sharp).
    QImage& Backing();
    // Sends a message to the dialog's procedures; 0 when the dialog is gone.
    intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t SendCommand(int32_t item, uint32_t notification);
    intptr_t SendNotify(int32_t item, int32_t code, int32_t delta = 0, int32_t row = -1);

    // Modal run: waits until EndModal; the answer is the end value.
    int32_t RunModalLoop();
    void EndModal(int32_t value);
    bool InModalLoop() const { return loop_ != nullptr; }
    // The one timer of the dialog.
    void StartFrameworkTimer(int periodMs);
    void StopFrameworkTimer();
    // The push button that Enter presses (0: none); setting it moves the
    // default look to that button.
    int32_t DefaultId() const { return defaultId_; }
    void SetDefaultId(int32_t item);
    // The dialog's own buttons for the keys: Return presses its default
    // button (without one, the push button numbered 1, the number reserved
    // for OK), Escape its Cancel (the push button numbered 2, the number
    // reserved for Cancel, when it says Cancel). 0 when the dialog has none:
    // a check box, a label or a button of another purpose that happens to
    // carry the number is never pressed by a key.
    int32_t ReturnItem() const;
    int32_t CancelItem() const;
    // Text changes made by the framework mute the bridge's notifications.
    int32_t muted = 0;
    // Set while the window paints: drawing into the backing image then asks
    // for no further paint.
    int32_t painting = 0;
    // Brings what the framework drew into the backing image to the screen
    // (the whole window for an empty area). The dialog's paint does not run
    // for it: what a window draws outside its paint goes straight to the
    // screen and stays there until the window draws over it or its area is
    // invalidated. While the window paints, the paint under way shows it
    // already: asking for another one then would have every paint ask for
    // the next, and an idle window never rest.
    void ShowDrawn(const QRect& area = QRect());
    // The dialog's content in an area (the whole window for an empty one)
    // changed: the next paint erases the areas invalidated since the last one
    // and has the dialog paint them anew, whether items cover them or not
    // (plots, previews and swatches are painted over hidden items). The
    // dialog's paint reaches only those areas, so nothing it no longer draws
    // stays behind there, and what was drawn outside a paint elsewhere stays.
    // Asked for while the window paints, it is dropped: the paint under way
    // draws the content already, and an idle window must come to rest.
    void Invalidate(const QRect& area = QRect());

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    // An item (or a window anchored here) that is hidden, moved or resized
    // uncovers the dialog's area beneath it: that area is invalidated.
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Hands a message to the procedure in front or to the dialog's own.
    static intptr_t Deliver(TDialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Runs the dialog's paint on the erased area and keeps the image outside
    // it as it was.
    void PaintDialog(const QRegion& area);

    void BuildItems(const DialogTemplate& dialogTemplate);
    QWidget* MakeItem(const DialogItemTemplate& item, class QButtonGroup** radioGroup);
    void ConnectItem(QWidget* widget, const DialogItemTemplate& item);

    UiWindow handle_ = nullptr;
    std::vector<QPointer<QWidget>> items_;
    QImage backing_;
    QEventLoop* loop_ = nullptr;
    int32_t endValue_ = 0;
    int timerId_ = 0;
    int32_t defaultId_ = 0;
    // The areas to be painted by the dialog at the next paint.
    QRegion invalid_;
};

// The dialog window of a handle, null for other widgets or gone ones.
DialogWindow* UiDialogWindowOf(UiWindow window);


// Counts a modal interaction's own event loop for its lifetime
// (UiModalRunActive).
class UiModalRunScope {
public:
    UiModalRunScope();
    ~UiModalRunScope();
    UiModalRunScope(const UiModalRunScope&) = delete;
    UiModalRunScope& operator=(const UiModalRunScope&) = delete;
};

// The text the user types into an edit is the user's until the typing is
// done: the edit left for another control of its window (not for another
// window, a popup or the menus, after which the typing goes on), Return
// pressed in it, or another control of its window used (pressed, its wheel
// turned, a spin stepped, a file dropped). Cancel ends no typing: it drops
// what was typed with everything else. The edit's dialog is then told
// (kEnTypingDone, an item hit whose event has the notify code
// kKelNotifyTypingDone) and reads the field: a value typed beside a slider
// is taken before the slider moves. Until then the program's own texts do
// not replace what the user is typing.
//
// Notes a change of an edit's text made by the user (not by the program).
void UiNoteTyping(QWidget* edit);
// Whether the widget is the edit the user is typing into now (typed and
// holding the keyboard focus).
bool UiHoldsTyping(const QWidget* widget);
// The typing in this edit is done.
void UiTypingDone(QWidget* edit);
// A control of a window was used: the typing in another edit of the same
// window is done first.
void UiTypingInterrupted(const QWidget* control);
// Whether the control drops the typing rather than ending it: the dialog's
// Cancel (DialogWindow::CancelItem), which leaves the dialog as if nothing
// had been typed.
bool UiDropsTyping(const QWidget* control);
// The program sets an item's text while one lives: not the user's typing.
class UiProgramText {
public:
    UiProgramText();
    ~UiProgramText();
    UiProgramText(const UiProgramText&) = delete;
    UiProgramText& operator=(const UiProgramText&) = delete;
    static bool Active();
};
