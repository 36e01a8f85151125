// The dialog window: building the item widgets from the template and bridging
// Qt's events and signals to the dialog's window messages.
#include "ui/qt/DialogWindow.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/System/PlatformServices.h"
#include "foundation/Resources/Languages.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Dialogs/WinStyles.h"
#include "ui/qt/ControlWidgets.h"
#include "ui/qt/ItemWidgets.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QChildEvent>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMimeData>
#include <QMoveEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

int32_t g_baseX = 6;
int32_t g_baseY = 13;

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    return static_cast<int32_t>(std::lround(static_cast<double>(a) * b / c));
}

QFont DialogFont(int pointSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The windows of their own in the order they opened: a new one cascades
// from the last of them still standing.
std::vector<QPointer<QWidget>> g_topLevels;

// The least cascade step: a title bar, where the window manager reports a
// smaller one or none.
constexpr int kCascadeStep = 24;

Qt::WindowFlags FlagsOf(DialogWindowKind kind)
{
    switch (kind) {
    case DialogWindowKind::Anchored: return Qt::Widget;
    case DialogWindowKind::Tool: return Qt::Tool;
    case DialogWindowKind::Owned: return Qt::Dialog;
    case DialogWindowKind::TopLevel: break;
    }
    return Qt::Window;
}

// Where the template's coordinates start for a window of its own: the
// owner's client area below its menu bar, so that no new window hides the
// menus. Before the window manager has framed the owner, its position is
// where its frame will go; a title bar is allowed for then.
QPoint ClientOrigin(const QWidget* owner)
{
    if (owner == nullptr) return {};
    QPoint origin = owner->mapToGlobal(QPoint(0, 0));
    if (owner->frameGeometry().top() == owner->geometry().top()) origin.ry() += kCascadeStep;
    if (const auto* main = qobject_cast<const QMainWindow*>(owner))
        if (const QWidget* menus = main->menuWidget())
            origin.ry() += std::max(menus->height(), menus->sizeHint().height());
    return origin;
}

// A window still on the screen, or made and not yet shown.
bool StillStanding(const QWidget* window)
{
    return window != nullptr && (window->isVisible() || !window->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// The place of a new window of its own: one title bar down and right from
// the last one that still stands, back at the first place when that would
// leave the screen.
QPoint CascadePlace(const QPoint& first, const QSize& size, const QWidget* owner)
{
    QPoint place = first;
    std::erase_if(g_topLevels, [](const QPointer<QWidget>& window) { return !StillStanding(window.data()); });
    if (!g_topLevels.empty()) {
        const QWidget* last = g_topLevels.back().data();
        const int titleBar = last->geometry().top() - last->frameGeometry().top();
        const int step = std::max(titleBar, kCascadeStep);
        place = last->pos() + QPoint(step, step);
    }
    QScreen* screen = QGuiApplication::screenAt(first);
    if (screen == nullptr && owner != nullptr) screen = owner->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return place;
    const QRect room = screen->availableGeometry();
    // The window's frame is not known before it is shown: a title bar is
    // allowed for.
    const QSize framed = size + QSize(0, kCascadeStep);
    if (!room.contains(QRect(place, framed))) place = first;
    // A first place off the screen is pulled in as far as the window fits.
    place.setX(std::max(room.left(), std::min(place.x(), room.right() + 1 - framed.width())));
    place.setY(std::max(room.top(), std::min(place.y(), room.bottom() + 1 - framed.height())));
    return place;
}

// Each pass of the event loop (this thread's, nested ones included)
// announces itself with one of these two signals.
void WatchEventLoop()
{
    static QPointer<QAbstractEventDispatcher> watched;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || dispatcher == watched.data()) return;
    watched = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { PlatformMouseEvent::EventLoopRuns(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { PlatformMouseEvent::EventLoopRuns(); });
}

// Where the handler of a mouse event finds the mouse: at the event's screen
// position while the handler runs, until the event loop runs again under it.
PlatformMouseEvent MouseEventScope(const QMouseEvent* event)
{
    WatchEventLoop();
    const QPoint screen = event->globalPosition().toPoint();
    return PlatformMouseEvent(screen.x(), screen.y());
}

// The edit the user has typed into since its text was last taken; null
// when none.
QPointer<QWidget> g_typedEdit;
// How many program texts are being set now.
int g_programTexts = 0;

} // namespace

UiProgramText::UiProgramText() { ++g_programTexts; }
UiProgramText::~UiProgramText() { --g_programTexts; }
bool UiProgramText::Active() { return g_programTexts > 0; }

void UiNoteTyping(QWidget* edit)
{
    // A key or a press in another edit has ended the typing in the one
    // before already (the item watcher sees them first); a change that comes
    // without either (keys the program itself sends) hands it over as it is.
    if (edit != nullptr) g_typedEdit = edit;
}

bool UiHoldsTyping(const QWidget* widget)
{
    return widget != nullptr && widget == g_typedEdit && widget->hasFocus();
}

void UiTypingDone(QWidget* edit)
{
    if (edit == nullptr || edit != g_typedEdit) return;
    // Cleared first: what the dialog does with the field (an alert, a focus
    // it moves) finds no typing left to end.
    g_typedEdit = nullptr;
    auto* window = dynamic_cast<DialogWindow*>(edit->parentWidget());
    if (window == nullptr || !edit->isVisible()) return;
    window->SendCommand(window->ItemNumberOf(edit), kEnTypingDone);
}

bool UiDropsTyping(const QWidget* control)
{
    const auto* window = control != nullptr ? dynamic_cast<const DialogWindow*>(control->parentWidget()) : nullptr;
    if (window == nullptr) return false;
    const int32_t cancel = window->CancelItem();
    return cancel != 0 && window->ItemWidget(cancel) == control;
}

void UiTypingInterrupted(const QWidget* control)
{
    QWidget* edit = g_typedEdit;
    if (edit == nullptr || control == nullptr || control == edit || control->window() != edit->window()) return;
    if (UiDropsTyping(control)) return;
    UiTypingDone(edit);
}

int32_t UiDluToPixelsX(int32_t units) { return MulDiv(units, g_baseX, 4); }
int32_t UiDluToPixelsY(int32_t units) { return MulDiv(units, g_baseY, 8); }

void UiSetDialogBaseUnits(int32_t x, int32_t y)
{
    g_baseX = x > 0 ? x : 6;
    g_baseY = y > 0 ? y : 13;
}

void UiGetDialogBaseUnits(int32_t* x, int32_t* y)
{
    if (x != nullptr) *x = g_baseX;
    if (y != nullptr) *y = g_baseY;
}

DialogWindow* UiDialogWindowOf(UiWindow window)
{
    return dynamic_cast<DialogWindow*>(UiWidgetOfHandle(window));
}

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, QWidget* owner, DialogWindowKind kind)
    : QWidget(owner, FlagsOf(kind))
{
    handle_ = UiHandleOfWidget(this);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Moves without a button pressed reach the dialog too: windows that take
    // mouse events read out what lies under the mouse.
    setMouseTracking(true);
    setFont(DialogFont(dialogTemplate.pointSize));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kUiDefaultDialogColor.red, kUiDefaultDialogColor.green,
                                              kUiDefaultDialogColor.blue));
    setPalette(palette);
    setAutoFillBackground(true);
    setWindowTitle(UiTextToQt(dialogTemplate.caption));
    const QSize size(UiDluToPixelsX(dialogTemplate.cx), UiDluToPixelsY(dialogTemplate.cy));
    resize(size);
    QPoint origin(UiDluToPixelsX(dialogTemplate.x), UiDluToPixelsY(dialogTemplate.y));
    if (kind == DialogWindowKind::TopLevel) {
        origin = CascadePlace(origin + ClientOrigin(owner), size, owner);
        g_topLevels.emplace_back(this);
    } else if (owner != nullptr && kind != DialogWindowKind::Anchored) {
        origin += owner->mapToGlobal(QPoint(0, 0));
    }
    move(origin);
    if (dialogTemplate.exStyle & kWsExAcceptFiles) setAcceptDrops(true);
    BuildItems(dialogTemplate);
}

DialogWindow::~DialogWindow()
{
    if (loop_ != nullptr) loop_->exit(endValue_);
}

QImage& DialogWindow::Backing()
{
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = size() * ratio;
    // A window of another size starts from a clear image, which its paint
    // (a resize repaints the whole window) fills anew: what was drawn for the
    // old size, where items and the grid no longer are, must not stay behind.
    if (backing_.size() != wanted || backing_.devicePixelRatio() != ratio) {
        QImage fresh(wanted.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        fresh.setDevicePixelRatio(ratio);
        fresh.fill(Qt::transparent);
        backing_ = fresh;
        invalid_ = QRegion(rect());
    }
    return backing_;
}

QWidget* DialogWindow::ItemWidget(int32_t item) const
{
    for (const QPointer<QWidget>& widget : items_)
        if (widget != nullptr && widget->property("vtItem").toInt() == item) return widget;
    return nullptr;
}

int32_t DialogWindow::ItemNumberOf(const QWidget* widget) const
{
    for (const QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
        const QVariant item = w->property("vtItem");
        if (item.isValid()) return item.toInt();
    }
    return -1;
}

int32_t DialogWindow::ItemAt(const QPoint& point) const
{
    // The first item in template order whose rectangle holds the point,
    // whether it is shown and enabled or not.
    for (const QPointer<QWidget>& widget : items_)
        if (widget != nullptr && widget->geometry().contains(point)) return widget->property("vtItem").toInt();
    return -1;
}

intptr_t DialogWindow::Send(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    TDialog* dialog = UiDialogOfWindow(handle_);
    if (dialog == nullptr) return 0;
    // A handler may close its own window (a command that closes every
    // window, sent by a script the window runs): the purge that follows
    // releases the dialog, which must outlive the handler still using it.
    dialog->Retain();
    const intptr_t result = Deliver(dialog, message, wParam, lParam);
    dialog->Release();
    return result;
}

intptr_t DialogWindow::Deliver(TDialog* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case kWmMove:
    case kWmActivate:
    case kWmHelp:
        return dialog->SubclassProc(message, wParam, lParam);
    case kWmCommand:
        // A button's focus report is for the window procedure in front.
        if ((wParam >> 16) == kBnSetFocus || (wParam >> 16) == kBnKillFocus)
            return dialog->SubclassProc(message, wParam, lParam);
        [[fallthrough]];
    default:
        return dialog->DialogProc(message, wParam, lParam);
    }
}

intptr_t DialogWindow::SendCommand(int32_t item, uint32_t notification)
{
    if (muted > 0) return 0;
    QWidget* widget = ItemWidget(item);
    return Send(kWmCommand, UiMakeWParam(static_cast<uint32_t>(item), notification),
                reinterpret_cast<intptr_t>(UiHandleOfWidget(widget != nullptr ? widget : this)));
}

intptr_t DialogWindow::SendNotify(int32_t item, int32_t code, int32_t delta, int32_t row)
{
    if (muted > 0) return 0;
    UiNotifyRecord record;
    record.from = UiHandleOfWidget(ItemWidget(item));
    record.item = item;
    record.code = code;
    record.delta = delta;
    record.row = row;
    return Send(kWmNotify, static_cast<uintptr_t>(item), reinterpret_cast<intptr_t>(&record));
}

void DialogWindow::SetDefaultId(int32_t item)
{
    defaultId_ = item;
    for (const QPointer<QWidget>& widget : items_)
        if (auto* button = qobject_cast<QPushButton*>(widget.data()))
            button->setDefault(button->property("vtItem").toInt() == item);
}

namespace {

// A push button of the template (plain, default or drawn by its control),
// not a check box, a radio button or a group box that share its class.
QAbstractButton* PushButtonOf(QWidget* widget)
{
    if (widget == nullptr || widget->property("vtClass").toInt() != static_cast<int>(DialogItemClass::Button))
        return nullptr;
    const uint32_t type = widget->property("vtStyle").toUInt() & kBsTypeMask;
    if (type != kBsPushButton && type != kBsDefPushButton && type != kBsOwnerDraw) return nullptr;
    return qobject_cast<QAbstractButton*>(widget);
}

// The texts a Cancel button shows: the template's and the language's.
bool SaysCancel(const QAbstractButton* button)
{
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    if (text.isEmpty()) return false;
    for (const int32_t message : {17002, 31003}) {
        QString cancel = UiTextToQt(LangGetString(message));
        if (!cancel.isEmpty() && text.compare(cancel.remove(QLatin1Char('&')).trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return text.compare(QStringLiteral("Cancel"), Qt::CaseInsensitive) == 0;
}

} // namespace

int32_t DialogWindow::ReturnItem() const
{
    if (defaultId_ > 0 && PushButtonOf(ItemWidget(defaultId_)) != nullptr) return defaultId_;
    return PushButtonOf(ItemWidget(1)) != nullptr ? 1 : 0;
}

int32_t DialogWindow::CancelItem() const
{
    const QAbstractButton* button = PushButtonOf(ItemWidget(2));
    return button != nullptr && SaysCancel(button) ? 2 : 0;
}

namespace {

// The program and the instrument library each run modal interactions of
// their own over the one event loop: the count lives on the application
// object they share, so that each sees the other's runs too.
const char kModalRunsProperty[] = "vtModalRuns";

int ModalRuns()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr ? application->property(kModalRunsProperty).toInt() : 0;
}

void CountModalRuns(int delta)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(kModalRunsProperty, ModalRuns() + delta);
    // What the menus enable changes with a run, and back after it.
    UiSetMenusDirty();
}

} // namespace

UiModalRunScope::UiModalRunScope() { CountModalRuns(1); }
UiModalRunScope::~UiModalRunScope() { CountModalRuns(-1); }

bool UiModalRunActive() { return ModalRuns() > 0; }

bool UiWindowHeldByModalRun(UiWindow handle)
{
    if (!UiModalRunActive()) return false;
    QWidget* widget = UiWidgetOfHandle(handle);
    if (widget == nullptr) return false;
    const QWidget* window = widget->window();
    // A popup menu runs on behalf of a window it does not name.
    if (QApplication::activePopupWidget() != nullptr) return true;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || !top->isModal()) continue;
        if (top->windowModality() == Qt::ApplicationModal) return true;
        for (QWidget* owner = top->parentWidget(); owner != nullptr; owner = owner->parentWidget())
            if (owner->window() == window) return true;
    }
    return false;
}

int32_t DialogWindow::RunModalLoop()
{
    const UiModalRunScope run;
    QEventLoop loop;
    loop_ = &loop;
    const int value = loop.exec();
    loop_ = nullptr;
    return value;
}

void DialogWindow::EndModal(int32_t value)
{
    endValue_ = value;
    if (loop_ != nullptr) loop_->exit(value);
}

void DialogWindow::StartFrameworkTimer(int periodMs)
{
    StopFrameworkTimer();
    timerId_ = startTimer(periodMs);
}

void DialogWindow::StopFrameworkTimer()
{
    if (timerId_ != 0) killTimer(timerId_);
    timerId_ = 0;
}

void DialogWindow::ShowDrawn(const QRect& area)
{
    if (painting != 0) return;
    if (area.isNull())
        update();
    else
        update(area);
}

void DialogWindow::Invalidate(const QRect& area)
{
    if (painting != 0) return;
    const QRect target = area.isNull() ? rect() : area.intersected(rect());
    if (target.isEmpty()) return;
    invalid_ += target;
    update(target);
}

void DialogWindow::PaintDialog(const QRegion& area)
{
    QImage& image = Backing();
    const QRegion kept = QRegion(rect()).subtracted(area);
    // Outside the area the image stays as it is, also where the dialog's
    // paint draws: only a copy of it is needed when some of it stays.
    const QImage before = kept.isEmpty() ? QImage() : image.copy();
    {
        QPainter eraser(&image);
        eraser.setCompositionMode(QPainter::CompositionMode_Source);
        eraser.setClipRegion(area);
        eraser.fillRect(rect(), Qt::transparent);
    }
    ++painting;
    Send(kWmPaint, 0, 0);
    --painting;
    QImage& painted = Backing();
    if (before.isNull() || before.size() != painted.size()) return;
    QPainter restorer(&painted);
    restorer.setCompositionMode(QPainter::CompositionMode_Source);
    restorer.setClipRegion(kept);
    restorer.drawImage(QPoint(0, 0), before);
}

void DialogWindow::paintEvent(QPaintEvent*)
{
    // Only what was invalidated is painted by the dialog; every other paint
    // (what was drawn outside a paint, an item's area repainted by Qt, a
    // grab) shows the image as it is. An image made anew for another size
    // or pixel ratio has the whole window painted.
    Backing();
    const QRegion area = invalid_.intersected(rect());
    invalid_ = QRegion();
    if (!area.isEmpty()) PaintDialog(area);
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Backing());
}

void DialogWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window coming onto the screen is painted whole.
    Invalidate();
}

void DialogWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size repaints the whole window from a clear image.
    Invalidate();
    Send(kWmSize, isMaximized() ? kSizeMaximized : kSizeRestored,
         static_cast<intptr_t>(UiMakeLParamPoint(width(), height())));
}

void DialogWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Send(kWmMove, 0, static_cast<intptr_t>(UiMakeLParamPoint(x(), y())));
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // The close box asks the dialog; its Close destroys the window or not.
    event->ignore();
    Send(kWmSysCommand, kScClose, 0);
}

void DialogWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press on what the dialog draws (a curve, a swatch) uses the window.
    UiTypingInterrupted(this);
    const QPoint p = event->position().toPoint();
    const PlatformMouseEvent mouse = MouseEventScope(event);
    Send(kWmLButtonDown, 1, static_cast<intptr_t>(UiMakeLParamPoint(p.x(), p.y())));
}

void DialogWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const PlatformMouseEvent mouse = MouseEventScope(event);
    Send(kWmLButtonUp, 0, static_cast<intptr_t>(UiMakeLParamPoint(p.x(), p.y())));
}

void DialogWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    const PlatformMouseEvent mouse = MouseEventScope(event);
    Send(kWmLButtonDblClk, 1, static_cast<intptr_t>(UiMakeLParamPoint(p.x(), p.y())));
}

void DialogWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const PlatformMouseEvent mouse = MouseEventScope(event);
    Send(kWmMouseMove, event->buttons() & Qt::LeftButton ? 1 : 0,
         static_cast<intptr_t>(UiMakeLParamPoint(p.x(), p.y())));
}

void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    // Dialog navigation for keys no item took: Enter presses the default
    // button, Escape the Cancel button, F1 asks for help. A panel without
    // such a button (a settings panel inside another window) passes the key
    // on to the window around it; a window without one lets it go.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: {
        const bool escape = event->key() == Qt::Key_Escape;
        const int32_t item = escape ? CancelItem() : ReturnItem();
        if (item == 0) {
            event->ignore();
            return;
        }
        if (ItemWidget(item)->isEnabled()) SendCommand(item, kBnClicked);
        return;
    }
    case Qt::Key_F1:
        Send(kWmHelp, 0, 0);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DialogWindow::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timerId_) Send(kWmTimer, 1, 0);
}

void DialogWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        Send(kWmActivate, isActiveWindow() ? kWaActive : kWaInactive, 0);
}

void DialogWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void DialogWindow::dropEvent(QDropEvent* event)
{
    auto* drop = new KelFileDrop;
    const QPoint p = event->position().toPoint();
    drop->x = p.x();
    drop->y = p.y();
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) drop->paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    if (drop->paths.empty()) {
        delete drop;
        return;
    }
    event->acceptProposedAction();
    UiTypingInterrupted(this);
    Send(kWmDropFiles, reinterpret_cast<uintptr_t>(drop), 0);
}

bool DialogWindow::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationStateChange) {
        Send(kWmActivateApp, QGuiApplication::applicationState() == Qt::ApplicationActive ? 1 : 0, 0);
    }
    return QWidget::event(event);
}

void DialogWindow::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->added() && event->child()->isWidgetType()) event->child()->installEventFilter(this);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* child = qobject_cast<QWidget*>(watched);
    if (child != nullptr && child->parentWidget() == this && !child->isWindow()) {
        switch (event->type()) {
        case QEvent::Hide:
            Invalidate(child->geometry());
            break;
        case QEvent::Move:
            if (child->isVisible())
                Invalidate(QRect(static_cast<QMoveEvent*>(event)->oldPos(), child->size()));
            break;
        case QEvent::Resize:
            if (child->isVisible())
                Invalidate(QRect(child->pos(), static_cast<QResizeEvent*>(event)->oldSize()));
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DialogWindow::BuildItems(const DialogTemplate& dialogTemplate)
{
    QButtonGroup* radioGroup = nullptr;
    QWidget* previousTabStop = nullptr;
    QLabel* labelWaiting = nullptr;
    for (const DialogItemTemplate& item : dialogTemplate.items) {
        if (item.style & kWsGroup) radioGroup = nullptr;
        QWidget* widget = MakeItem(item, &radioGroup);
        widget->setProperty("vtItem", item.id);
        widget->setProperty("vtClass", static_cast<int>(item.itemClass));
        widget->setProperty("vtStyle", QVariant::fromValue(item.style));
        widget->setProperty("vtBytes", QByteArray::fromStdString(item.text));
        QRect rect(UiDluToPixelsX(item.x), UiDluToPixelsY(item.y), UiDluToPixelsX(item.cx), UiDluToPixelsY(item.cy));
        // A combo box's template height is its dropped height.
        if (item.itemClass == DialogItemClass::ComboBox) rect.setHeight(widget->sizeHint().height());
        widget->setGeometry(rect);
        widget->setEnabled(!(item.style & kWsDisabled));
        widget->setVisible((item.style & kWsVisible) != 0);
        UiHandleOfWidget(widget);
        items_.emplace_back(widget);
        const bool tabStop = (item.style & kWsTabStop) != 0;
        if (tabStop) {
            if (labelWaiting != nullptr) labelWaiting->setBuddy(widget);
            labelWaiting = nullptr;
            if (previousTabStop != nullptr) setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        } else if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        // A static's mnemonic moves the focus to the next tab stop.
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && item.text.find('&') != std::string::npos &&
                                                         !(item.style & kSsNoPrefix))
            labelWaiting = label;
        ConnectItem(widget, item);
    }
}

QWidget* DialogWindow::MakeItem(const DialogItemTemplate& item, QButtonGroup** radioGroup)
{
    const QString text = UiTextToQt(item.text);
    switch (item.itemClass) {
    case DialogItemClass::Button: {
        const uint32_t type = item.style & kBsTypeMask;
        if (type == kBsDefPushButton && defaultId_ == 0) defaultId_ = item.id;
        if (type == kBsGroupBox) {
            auto* box = new QGroupBox(text, this);
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            return box;
        }
        if (type == kBsCheckBox || type == kBsAutoCheckBox || type == kBs3State || type == kBsAuto3State) {
            auto* box = new QCheckBox(text, this);
            box->setTristate(type == kBs3State || type == kBsAuto3State);
            if (item.style & kBsLeftText) box->setLayoutDirection(Qt::RightToLeft);
            return box;
        }
        if (type == kBsRadioButton || type == kBsAutoRadioButton) {
            auto* radio = new QRadioButton(text, this);
            radio->setAutoExclusive(false);
            if (type == kBsAutoRadioButton) {
                if (*radioGroup == nullptr) {
                    *radioGroup = new QButtonGroup(this);
                    (*radioGroup)->setExclusive(true);
                }
                (*radioGroup)->addButton(radio);
            }
            return radio;
        }
        if (type == kBsOwnerDraw) return new OwnerDrawButton(this);
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        button->setDefault(type == kBsDefPushButton);
        return button;
    }
    case DialogItemClass::Static: {
        const uint32_t type = item.style & kSsTypeMask;
        auto* label = new QLabel(this);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFocusPolicy(Qt::NoFocus);
        if (type == kSsBlackFrame || type == kSsGrayFrame || type == kSsWhiteFrame || type == kSsEtchedFrame ||
            type == kSsEtchedHorz || type == kSsEtchedVert) {
            label->setFrameStyle(QFrame::Box | QFrame::Sunken);
            return label;
        }
        if (type == kSsBlackRect || type == kSsGrayRect || type == kSsWhiteRect) {
            const QColor fill = type == kSsBlackRect ? Qt::black : type == kSsGrayRect ? Qt::gray : Qt::white;
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, fill);
            label->setPalette(palette);
            label->setAutoFillBackground(true);
            return label;
        }
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(type == kSsLeft || type == kSsCenter || type == kSsRight);
        label->setAlignment((type == kSsCenter ? Qt::AlignHCenter : type == kSsRight ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignTop);
        if (item.style & kSsSunken) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A static with text paints its background; an empty one lets the
        // dialog's image show through.
        label->setAutoFillBackground(!text.isEmpty());
        return label;
    }
    case DialogItemClass::Edit: {
        if (item.style & kEsMultiline) {
            auto* edit = new QPlainTextEdit(text, this);
            edit->setReadOnly(item.style & kEsReadOnly);
            edit->setTabChangesFocus(true);
            // A field the user cannot edit keeps no history of what the
            // program wrote into it (a log would keep every line twice).
            if (item.style & kEsReadOnly) edit->setUndoRedoEnabled(false);
            // As on Windows: a multi-line field that scrolls sideways does
            // not wrap its lines.
            if (item.style & kEsAutoHScroll) edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            return edit;
        }
        auto* edit = new QLineEdit(text, this);
        edit->setReadOnly(item.style & kEsReadOnly);
        if (item.style & kEsPassword) edit->setEchoMode(QLineEdit::Password);
        edit->setAlignment(item.style & kEsRight ? Qt::AlignRight : item.style & kEsCenter ? Qt::AlignHCenter
                                                                                         : Qt::AlignLeft);
        edit->setFrame(true);
        return edit;
    }
    case DialogItemClass::ListBox: {
        auto* list = new QListWidget(this);
        if (item.style & kLbsSort) list->setSortingEnabled(true);
        if (item.style & (kLbsMultipleSel | kLbsExtendedSel))
            list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        if (item.style & kLbsNoSel) list->setSelectionMode(QAbstractItemView::NoSelection);
        return list;
    }
    case DialogItemClass::ComboBox: {
        auto* combo = new QComboBox(this);
        combo->setEditable((item.style & 0x3) == kCbsDropDown || (item.style & 0x3) == kCbsSimple);
        return combo;
    }
    case DialogItemClass::ListView: {
        auto* view = new QTreeWidget(this);
        view->setRootIsDecorated(false);
        view->setHeaderHidden((item.style & 0x3) != kLvsReport);
        view->setColumnCount(1);
        view->setHeaderLabels({QString()});
        if (!(item.style & kLvsSingleSel)) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        if (item.style & kLvsEditLabels) view->setEditTriggers(QAbstractItemView::EditKeyPressed);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        return view;
    }
    case DialogItemClass::Trackbar: {
        const bool vertical = (item.style & kTbsVert) != 0;
        auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, this);
        slider->setRange(0, 100);
        // The minimum sits at the top of a vertical trackbar.
        slider->setInvertedAppearance(vertical);
        slider->setInvertedControls(vertical);
        if (item.style & kTbsAutoTicks) slider->setTickPosition(QSlider::TicksBelow);
        return slider;
    }
    case DialogItemClass::UpDown:
        return new UpDownWidget((item.style & kUdsHorz) != 0, this);
    }
    return new QWidget(this);
}

void DialogWindow::ConnectItem(QWidget* widget, const DialogItemTemplate& item)
{
    const int32_t id = item.id;
    widget->installEventFilter(new ItemWatcher(this, id));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        const uint32_t type = item.style & kBsTypeMask;
        const bool keepsState = type == kBsCheckBox || type == kBsRadioButton || type == kBs3State;
        if (qobject_cast<QCheckBox*>(widget) != nullptr || qobject_cast<QRadioButton*>(widget) != nullptr)
            button->setCheckable(true);
        connect(button, &QAbstractButton::clicked, this, [this, button, id, keepsState](bool checked) {
            // A check box or radio button that is not automatic keeps its
            // state: the dialog decides.
            if (keepsState) {
                QSignalBlocker blocker(button);
                button->setChecked(!checked);
            }
            SendCommand(id, kBnClicked);
        });
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit, id] {
            edit->setProperty("vtBytes", QVariant());
            // Noted before the dialog hears of the key, so that what it
            // writes meanwhile does not replace the text being typed.
            if (!UiProgramText::Active()) UiNoteTyping(edit);
            SendCommand(id, kEnChange);
        });
        connect(edit, &QLineEdit::returnPressed, this, [edit] { UiTypingDone(edit); });
        return;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, id] {
            edit->setProperty("vtBytes", QVariant());
            SendCommand(id, kEnChange);
        });
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        const bool notify = (item.style & kLbsNotify) != 0;
        connect(list, &QListWidget::currentRowChanged, this, [this, id, notify] {
            if (notify) SendCommand(id, kLbnSelChange);
        });
        connect(list, &QListWidget::itemDoubleClicked, this, [this, id, notify] {
            if (notify) SendCommand(id, kLbnDblClk);
        });
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::activated, this, [this, id] { SendCommand(id, kCbnSelEndOk); });
        return;
    }
    if (auto* view = qobject_cast<QTreeWidget*>(widget)) {
        auto rowOf = [view](QTreeWidgetItem* row) { return row == nullptr ? -1 : view->indexOfTopLevelItem(row); };
        connect(view, &QTreeWidget::itemClicked, this, [this, id, rowOf](QTreeWidgetItem* row) {
            SendNotify(id, kNmClick, 0, rowOf(row));
        });
        connect(view, &QTreeWidget::itemDoubleClicked, this, [this, id, rowOf](QTreeWidgetItem* row) {
            SendNotify(id, kNmDblClk, 0, rowOf(row));
        });
        connect(view, &QWidget::customContextMenuRequested, this, [this, id, view](const QPoint& p) {
            SendNotify(id, kNmRClick, 0, view->indexOfTopLevelItem(view->itemAt(p)));
        });
        // Every change of selection, focus or check mark is reported, whether
        // the user or the program made it.
        connect(view, &QTreeWidget::currentItemChanged, this, [this, id, rowOf](QTreeWidgetItem* row) {
            SendNotify(id, kLvnItemChanged, 0, rowOf(row));
        });
        connect(view, &QTreeWidget::itemSelectionChanged, this, [this, id, view] {
            SendNotify(id, kLvnItemChanged, 0, view->indexOfTopLevelItem(view->currentItem()));
        });
        // A check mark and a text change the item alike: the roles tell them
        // apart, and only a new text in column 0 is a label edit.
        connect(view->model(), &QAbstractItemModel::dataChanged, this,
                [this, id, view](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                    if (roles.contains(Qt::CheckStateRole)) {
                        SendNotify(id, kLvnItemChanged, 0, topLeft.row());
                        return;
                    }
                    if (muted > 0 || topLeft.column() != 0 || !roles.contains(Qt::EditRole)) return;
                    QTreeWidgetItem* row = view->topLevelItem(topLeft.row());
                    if (row == nullptr) return;
                    UiNotifyRecord record;
                    record.from = UiHandleOfWidget(view);
                    record.item = id;
                    record.code = kLvnEndLabelEdit;
                    record.row = topLeft.row();
                    record.hasText = true;
                    record.text = UiTextFromQt(row->text(0));
                    Send(kWmNotify, static_cast<uintptr_t>(id), reinterpret_cast<intptr_t>(&record));
                });
        return;
    }
    if (auto* slider = qobject_cast<QSlider*>(widget)) {
        const uint32_t message = slider->orientation() == Qt::Vertical ? kWmVScroll : kWmHScroll;
        connect(slider, &QSlider::valueChanged, this, [this, slider, message] {
            if (muted == 0) Send(message, 0, reinterpret_cast<intptr_t>(UiHandleOfWidget(slider)));
        });
        return;
    }
    if (auto* upDown = dynamic_cast<UpDownWidget*>(widget)) {
        upDown->onStep = [this, id, upDown](int delta) {
            UiTypingInterrupted(upDown);
            SendNotify(id, kUdnDeltaPos, delta);
        };
    }
}
