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
    // Text changes made by the framework mute the bridge's notifications.
    int32_t muted = 0;
    // Set while the window paints: drawing into the backing image then asks
    // for no further paint.
    int32_t painting = 0;
    // Brings what the framework drew into the backing image to the screen
    // (the whole window for an empty area). While the window paints, the
    // paint under way shows it already: asking for another one then would
    // have every paint ask for the next, and an idle window never rest.
    void ShowDrawn(const QRect& area = QRect());
    // The dialog's content changed: the next paint starts from an erased
    // image and the whole window shows it. The dialog draws everything it
    // shows in its paint, so nothing a paint no longer draws stays behind,
    // and areas the dialog paints itself over hidden items (plots, previews,
    // swatches) reach the screen although no widget of theirs is shown.
    void Invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;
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

private:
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
    bool erasePending_ = false;
};

// The dialog window of a handle, null for other widgets or gone ones.
DialogWindow* UiDialogWindowOf(UiWindow window);
