// The main frame, its view and menu bar, and the routing of menu commands
// and Ctrl-key accelerators into the framework's menus.
#include "app/shell/MainFrame.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/Files/PathLimits.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/UiWindows.h"
#include "ui/qt/QtText.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <cstring>

namespace {

CMainFrame* g_frame = nullptr;

constexpr int kFrameWidth = 350;
constexpr int kFrameHeight = 160;
constexpr const char* kPlacementKey = "Window";

// The items' texts and nesting: equal signatures need no rebuild.
void AppendSignature(const MenuRecord* record, std::string* out)
{
    for (const MenuItemRecord& item : record->items) {
        *out += item.separator ? "-" : item.text;
        if (item.submenu != nullptr) {
            *out += '{';
            AppendSignature(item.submenu, out);
            *out += '}';
        }
        *out += '\n';
    }
}

QString LabelOf(const MenuItemRecord& item)
{
    const size_t tab = item.text.find('\t');
    QString label = UiTextToQt(item.text.substr(0, tab));
    if (tab != std::string::npos && item.submenu == nullptr)
        label += QLatin1Char('\t') + UiTextToQt(item.text.substr(tab + 1));
    return label;
}

void FillQtMenu(QMenu* menu, const MenuRecord* record)
{
    for (const MenuItemRecord& item : record->items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        if (item.submenu != nullptr) {
            QMenu* sub = menu->addMenu(LabelOf(item));
            FillQtMenu(sub, item.submenu);
            continue;
        }
        // Only the text shows the accelerator: Ctrl keys reach the menus on
        // key release through the shortcut filter, never as Qt shortcuts.
        QAction* action = menu->addAction(LabelOf(item));
        const int32_t command = item.command;
        QObject::connect(action, &QAction::triggered, qApp,
                         [command] { QTimer::singleShot(0, qApp, [command] { RouteMenuCommand(command); }); });
    }
}

// The enable and check states of the Qt menu from the record; the menu was
// built from a record of the same shape.
void UpdateQtMenu(QMenu* menu, const MenuRecord* record)
{
    const QList<QAction*> actions = menu->actions();
    const size_t count = std::min(static_cast<size_t>(actions.size()), record->items.size());
    for (size_t i = 0; i < count; ++i) {
        const MenuItemRecord& item = record->items[i];
        QAction* action = actions[static_cast<qsizetype>(i)];
        if (item.separator) continue;
        if (item.submenu != nullptr) {
            action->setEnabled(item.submenu->enabled);
            if (QMenu* sub = action->menu()) UpdateQtMenu(sub, item.submenu);
            continue;
        }
        action->setEnabled(item.enabled);
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
}

void RedrawBar(UiWindow window, MenuRecord* bar)
{
    if (g_frame != nullptr && window == g_frame->Handle()) g_frame->SyncMenuBar(bar);
}

bool IsShortcutKey(int key)
{
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

bool IsCtrlWithoutAlt(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
}

// Ctrl + letter or digit without Alt: the menu item that shows that
// accelerator, on the letter's release. Ctrl counts when it was held as the
// letter went down or as it comes up: a quick hand often lets Ctrl go first.
// A key event passes the filter once for every widget it is offered to; it
// counts once.
class ShortcutFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() != QEvent::KeyRelease && event->type() != QEvent::KeyPress) || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() || !IsShortcutKey(key->key())) return false;
        if (event->type() == QEvent::KeyPress) {
            // A press begins a keystroke of its own: the release that follows
            // is never the one remembered.
            Remember(nullptr, 0, false);
            if (IsCtrlWithoutAlt(key->modifiers()))
                pressedWithCtrl_.insert(key->key());
            else
                pressedWithCtrl_.remove(key->key());
            return false;
        }
        if (event == lastEvent_ && key->timestamp() == lastTimestamp_) return lastTaken_;
        const bool ctrlAtPress = pressedWithCtrl_.remove(key->key());
        if (!ctrlAtPress && !IsCtrlWithoutAlt(key->modifiers())) return false;
        const char letter = key->key() <= Qt::Key_9 ? static_cast<char>('0' + key->key() - Qt::Key_0)
                                                     : static_cast<char>('A' + key->key() - Qt::Key_A);
        const int32_t command = FindShortcutCommand(letter);
        Remember(event, key->timestamp(), command != 0);
        if (command == 0) return false;
        RouteMenuCommand(command);
        // The command may have run a modal dialog whose own keys passed this
        // filter meanwhile: the key that opened it is remembered again, so
        // that on its way on to the parent widgets it stays taken and never
        // runs the command a second time.
        Remember(event, key->timestamp(), true);
        return true;
    }

private:
    void Remember(const QEvent* event, quint64 timestamp, bool taken)
    {
        lastEvent_ = event;
        lastTimestamp_ = timestamp;
        lastTaken_ = taken;
    }

    const QEvent* lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
    bool lastTaken_ = false;
    // The shortcut keys now down that went down with Ctrl and without Alt.
    QSet<int> pressedWithCtrl_;
};

} // namespace

// ---- CKeloView -------------------------------------------------------------

CKeloView::CKeloView(QWidget* parent) : QWidget(parent) {}

void CKeloView::Host(TDialog* dialog, int32_t kind, bool passive)
{
    QWidget* widget = dialog != nullptr ? UiWidgetOfHandle(dialog->GetWindow()) : nullptr;
    if (widget == nullptr) return;
    widget->setParent(this, Qt::Widget);
    widget->move(0, 0);
    hosted_ = dialog->GetWindow();
    kind_ = kind;
    passive_ = passive;
    // A passive dialog never becomes the front dialog by activation.
    if (passive) widget->installEventFilter(this);
    dialog->Show();
    if (kind == 1) dialog->ResizeClamped(GfxMakePoint(width(), height()));
}

TDialog* CKeloView::HostedDialog() const { return UiDialogOfWindow(hosted_); }

void CKeloView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (kind_ != 1) return;
    if (TDialog* dialog = HostedDialog()) dialog->ResizeClamped(GfxMakePoint(width(), height()));
}

void CKeloView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(192, 192, 192));
}

bool CKeloView::eventFilter(QObject* watched, QEvent* event)
{
    if (passive_ && event->type() == QEvent::ActivationChange && watched == UiWidgetOfHandle(hosted_)) return true;
    return QWidget::eventFilter(watched, event);
}

// ---- CMainFrame ------------------------------------------------------------

CMainFrame::CMainFrame(uint32_t appFlags, PropertyList* settings) : settings_(settings)
{
    g_frame = this;
    handle_ = UiHandleOfWidget(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (appFlags & kAppToolbar) addToolBar(new QToolBar(this));
    if (appFlags & kAppStatusBar) statusBar();
    if (appFlags & kAppAcceptFiles) setAcceptDrops(true);
    resize(kFrameWidth, kFrameHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kFrameWidth / 2, kFrameHeight / 2));
    if (settings_ != nullptr) UiRestoreWindowRect(handle_, settings_, kPlacementKey, false);
    MenuSetBarRedrawHook(RedrawBar);
}

CMainFrame::~CMainFrame()
{
    if (g_frame == this) {
        g_frame = nullptr;
        MenuSetBarRedrawHook(nullptr);
    }
    if (UiGetMenuWindow() == handle_) UiSetMenuWindow(nullptr);
    if (UiGetMainWindow() == handle_) UiSetMainWindow(nullptr);
    if (UiGetOwnerWindow() == handle_) UiSetOwnerWindow(nullptr);
}

CKeloView* CMainFrame::View()
{
    auto* view = dynamic_cast<CKeloView*>(centralWidget());
    if (view == nullptr) {
        view = new CKeloView(this);
        setCentralWidget(view);
    }
    return view;
}

void CMainFrame::SyncMenuBar(MenuRecord* bar)
{
    if (bar == nullptr) {
        menuBar()->clear();
        barSignature_.clear();
        return;
    }
    std::string signature;
    AppendSignature(bar, &signature);
    if (signature != barSignature_) {
        // A menu that is open stays as it is until it closes.
        if (QApplication::activePopupWidget() != nullptr) {
            QTimer::singleShot(100, this, [] { MenuDrawBar(nullptr); });
            return;
        }
        menuBar()->clear();
        for (const MenuItemRecord& item : bar->items) {
            if (item.submenu == nullptr) continue;
            QMenu* menu = menuBar()->addMenu(LabelOf(item));
            FillQtMenu(menu, item.submenu);
            connect(menu, &QMenu::aboutToShow, this, [] { UiUpdateMenus(true); });
        }
        barSignature_ = signature;
    }
    const QList<QAction*> titles = menuBar()->actions();
    qsizetype index = 0;
    for (const MenuItemRecord& item : bar->items) {
        if (item.submenu == nullptr || index >= titles.size()) continue;
        QAction* title = titles[index++];
        title->setEnabled(item.submenu->enabled);
        if (QMenu* menu = title->menu()) UpdateQtMenu(menu, item.submenu);
    }
}

StatusCode CMainFrame::DoCommand(TKelEvent* event, int32_t commandCode)
{
    switch (commandCode) {
    case 311: {
        const char* text = reinterpret_cast<const char*>(event->GetParameter());
        statusText_ = text != nullptr ? text : "";
        if (QStatusBar* bar = findChild<QStatusBar*>()) bar->showMessage(UiTextToQt(statusText_));
        repaint();
        return kStatusHandled;
    }
    case 400: {
        // Any object may forbid closing the main window.
        int32_t forbid = 0;
        KelDispatchCommand(nullptr, 1511, reinterpret_cast<std::intptr_t>(&forbid));
        closeAllowed_ = forbid == 0;
        // Every other object refreshes its menus as well.
        return kStatusOk;
    }
    case 404:
        // The quit command asks every window to close; when none refuses it
        // closes the frame before control returns to the event loop.
        if (event->GetParameter() == 210) {
            quitApproved_ = true;
            QTimer::singleShot(0, this, [this] { quitApproved_ = false; });
        }
        return kStatusOk;
    default:
        return TKelObject::DoCommand(event, commandCode);
    }
}

void CMainFrame::SavePlacement()
{
    if (settings_ != nullptr) UiSaveWindowRect(handle_, settings_, kPlacementKey);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (quitApproved_) {
        // The quit command decided: the program ends.
        SavePlacement();
        event->accept();
        // Queued, so that a quit from the command line (a script run during
        // start-up) also ends the event loop that has not started yet.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    // The close button asks the application object to quit; any window may
    // refuse. The quit closes the frame again, outside this handler.
    event->ignore();
    if (!closeAllowed_) return;
    QTimer::singleShot(0, this, [] {
        if (TMainObj* main = UiGetMainObject()) KelDispatchCommand(main, 210, 0);
    });
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The main window is never maximised.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized))
        QTimer::singleShot(0, this, [this] { showNormal(); });
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    activateWindow();
    StatusCode status = kStatusOk;
    std::string path;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        path = QFile::encodeName(url.toLocalFile()).toStdString();
        TMainObj* main = UiGetMainObject();
        // A dropped script names the file it failed on.
        UiFileErrorScope fileErrors;
        status = path.size() > kPathMaxLength ? StatusCode{kStatusBufferTooSmall}
                 : main != nullptr          ? main->OpenFile(path.c_str())
                                            : StatusCode{kStatusOk};
        if (const std::string noted = UiNotedFileError(status); !noted.empty()) path = noted;
    }
    event->acceptProposedAction();
    // Only the last file's failure is shown, with that file's name.
    if (status != kStatusOk) UiShowFileError(status, path.c_str(), handle_);
}

// ---- functions -------------------------------------------------------------

CMainFrame* AppMainFrame() { return g_frame; }

CMainFrame* CreateMainFrame(TDialog* dialog, bool show, uint32_t appFlags, PropertyList* settings)
{
    auto* frame = new CMainFrame(appFlags, settings);
    UiSetMenuWindow(frame->Handle());
    UiSetMainWindow(frame->Handle());
    UiSetOwnerWindow(frame->Handle());
    if (show) {
        const char* title = UiGetAppTitle();
        frame->setWindowTitle(UiTextToQt(title != nullptr ? title : ""));
        frame->show();
    }
    if (dialog != nullptr) HostDialogInView(dialog, 1, false);
    return frame;
}

StatusCode HostDialogInView(TDialog* dialog, int32_t kind, bool passive)
{
    CMainFrame* frame = AppMainFrame();
    if (frame == nullptr || dialog == nullptr) return kStatusOk;
    CKeloView* view = frame->View();
    const StatusCode status = dialog->Create(kDlgDeleteWhenClosed, UiHandleOfWidget(view), 0);
    if (status != kStatusOk) return status;
    view->Host(dialog, kind, passive);
    if (kind == 2) {
        // The frame fits the dialog exactly and keeps that size.
        QWidget* widget = UiWidgetOfHandle(dialog->GetWindow());
        if (widget != nullptr) {
            const QSize grow = widget->size() - view->size();
            frame->setFixedSize(frame->size() + grow);
        }
    }
    return kStatusOk;
}

StatusCode RouteMenuCommand(int32_t id)
{
    if (TDialog* front = UiGetFrontDialog())
        if (QWidget* widget = UiWidgetOfHandle(front->GetWindow())) widget->window()->raise();
    TKelEvent event;
    event.kind = kKelEventMenu;
    event.SetMenu(static_cast<int16_t>(id / 100));
    event.SetItem(static_cast<int16_t>(id % 100));
    // A command that fails on a file it was opening names it in the alert.
    UiFileErrorScope fileErrors;
    const StatusCode status = KelDispatchEvent(&event);
    UiUpdateMenus(true);
    if (status != kStatusOk && status != kStatusCancelled) UiShowError(status, UiGetOwnerWindow());
    return status;
}

bool GetToolbarButtonState(int32_t id)
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* menu = dynamic_cast<TMenu*>(object);
        if (menu != nullptr && menu->GetMenuNumber() == id / 100) return menu->IsItemEnabled(id % 100);
    }
    return false;
}

int32_t FindShortcutCommand(char key)
{
    int32_t command = 0;
    if (g_frame != nullptr && MenuFindShortcut(MenuGetBar(g_frame->Handle()), key, &command) != 0) return command;
    if (TDialog* front = UiGetFrontDialog())
        if (MenuRecord* menu = MenuGetBar(front->GetWindow()); menu != nullptr)
            if (MenuFindShortcut(menu, key, &command) != 0) return command;
    return 0;
}

void InstallShortcutFilter()
{
    static ShortcutFilter* filter = nullptr;
    if (filter != nullptr || qApp == nullptr) return;
    filter = new ShortcutFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}
