// The framework's window globals, window placement, icons, the pump of one
// window and wildcard paths.
#include "ui/Windows/UiWindows.h"

#include "foundation/System/Memory.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Resources/Resources.h"
#include "foundation/System/SysUtils.h"
#include "ui/Windows/Gfx.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <vector>

namespace {

// Turns opaque window handles into Qt widgets through the registry and works on those, so a handle
// whose widget is gone comes back as null and is turned away before use. The menu, main and owner
// handles are plain process-wide state; the main one is also marked on its widget. Placements go
// out to a property list as text and come back through the same measure of the window's inside.
// Pumping one window runs Qt's normal event processing under a filter that exists only for that
// call.
UiWindow g_menuWindow = nullptr;
UiWindow g_mainWindow = nullptr;
UiWindow g_ownerWindow = nullptr;
const char kMainWindowProperty[] = "vtMainWindow";

// Walks up the parent chain, so the window itself, its controls and dialogs parented to it count
// as inside. A null window matches nothing.
bool IsInside(QObject* object, QWidget* window)
{
    // Input from the window system reaches the window's QWindow first, which
    // is no child of its widget.
    if (window != nullptr && object == window->windowHandle()) return true;
    for (QObject* o = object; o != nullptr; o = o->parent())
        if (o == window) return true;
    return false;
}

// Lets paints and the window's own events through and swallows the input
// and timer events of every other window while one window is pumped.
class PumpFilter : public QObject {
public:
    explicit PumpFilter(QWidget* window) : window_(window) {}
    // Set by the filter and read after the pump: it says whether an event that counts as a message
    // came by, even one that was swallowed.
    bool taken = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            taken = true;
            // Returning true stops delivery. Input for another window is therefore dropped for
            // good, not kept for later.
            return !IsInside(watched, window_);
        case QEvent::Timer:
            // A timer swallowed here comes again at its next tick, a zero
            // or overdue one at once: counted as taken, it would keep the
            // caller's "while a message is waiting" pump going for ever.
            if (!IsInside(watched, window_)) return true;
            taken = true;
            return false;
        default:
            taken = true;
            return false;
        }
    }

private:
    QWidget* window_;
};

} // namespace

void UiSetMenuWindow(UiWindow window) { g_menuWindow = window; }
UiWindow UiGetMenuWindow() { return g_menuWindow; }
// The old mark is cleared before the new one is set, so setting the same window twice leaves it
// marked. An invalid QVariant removes a dynamic property.
void UiSetMainWindow(UiWindow window)
{
    // The mark lets the instrument library, with its own copy of these
    // globals, find the program's main window.
    if (QWidget* previous = UiWidgetOfHandle(g_mainWindow)) previous->setProperty(kMainWindowProperty, QVariant());
    g_mainWindow = window;
    if (QWidget* widget = UiWidgetOfHandle(window)) widget->setProperty(kMainWindowProperty, true);
}

UiWindow UiGetMainWindow() { return g_mainWindow; }

UiWindow UiFindProgramMainWindow()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets may be touched only from the application's thread, so a call from another thread
    // finds nothing. The cast also turns away a missing application or one without widgets.
    if (application == nullptr || QThread::currentThread() != application->thread()) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->property(kMainWindowProperty).toBool()) return UiHandleOfWidget(widget);
    return nullptr;
}

void UiCloseMainWindow()
{
    // close() sends a close event, which the window may refuse, so the window can still be open
    // afterwards.
    if (QWidget* widget = UiWidgetOfHandle(g_mainWindow)) widget->close();
}

void UiSetOwnerWindow(UiWindow window) { g_ownerWindow = window; }
UiWindow UiGetOwnerWindow() { return g_ownerWindow; }

const char* UiGetCurrentFolder()
{
    // The result points into one static buffer that the next call overwrites; callers who need it
    // longer must copy it.
    static char folder[kPathBufferSize];
    if (SysGetCurrentDir(folder, sizeof folder - 1) != kStatusOk) folder[0] = '\0';
    const size_t length = std::char_traits<char>::length(folder);
    // Ends the path in exactly one added slash where it lacks one: "/home/a" becomes "/home/a/",
    // while "/" stays as it is.
    if (length + 1 < sizeof folder && (length == 0 || folder[length - 1] != '/')) {
        folder[length] = '/';
        folder[length + 1] = '\0';
    }
    return folder;
}

void UiGetWindowRect(UiWindow window, GfxRect* out)
{
    QWidget* widget = UiWidgetOfHandle(window);
    if (widget == nullptr || out == nullptr) return;
    // A top-level window is measured with its frame. A child's geometry is relative to its parent,
    // so its corner is mapped to the screen below. The far edges are computed as corner plus size
    // because QRect::bottom() is one less: top 10 and height 5 give 15, not 14.
    QRect rect = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
    if (!widget->isWindow()) rect.moveTopLeft(widget->mapToGlobal(QPoint(0, 0)));
    *out = GfxRect{static_cast<int16_t>(rect.top()), static_cast<int16_t>(rect.left()),
                   static_cast<int16_t>(rect.top() + rect.height()), static_cast<int16_t>(rect.left() + rect.width())};
}

StatusCode UiMoveWindowToRect(const GfxRect* rect, UiWindow window)
{
    QWidget* widget = UiWidgetOfHandle(window);
    if (widget == nullptr || rect == nullptr) return kStatusIllegalArgument;
    // A child window's rectangle is in its parent's client coordinates.
    const QPoint topLeft(rect->left, rect->top);
    // move() places the frame's corner but resize() sets the inside, so the frame's share is taken
    // off: a rectangle 400 wide with 8 of frame leaves 392.
    const QSize frameExtra = widget->isWindow() ? widget->frameGeometry().size() - widget->size() : QSize(0, 0);
    widget->move(topLeft);
    widget->resize(std::max(0, rect->right - rect->left - frameExtra.width()),
                   std::max(0, rect->bottom - rect->top - frameExtra.height()));
    return kStatusOk;
}

// A placement is kept as the window's inside: the frame round it is the
// window manager's, and is not there yet when a start restores the
// placement before the window shows. Kept with the frame, it was added to
// the window's size at every start.
namespace {

QRect PlacementOf(QWidget* widget)
{
    QRect rect = widget->geometry();
    if (!widget->isWindow()) rect.moveTopLeft(widget->mapToGlobal(QPoint(0, 0)));
    return rect;
}

} // namespace

StatusCode UiSaveWindowRect(UiWindow window, PropertyList* list, const char* key)
{
    QWidget* widget = UiWidgetOfHandle(window);
    if (widget == nullptr || list == nullptr || key == nullptr) return kStatusIllegalArgument;
    const QRect rect = PlacementOf(widget);
    char text[64];
    // Written as left, top, right, bottom with exclusive far edges, the order the restore reads:
    // left 100 and width 300 store 100 and 400.
    std::snprintf(text, sizeof text, "%d %d %d %d", rect.left(), rect.top(), rect.left() + rect.width(),
                  rect.top() + rect.height());
    return PListSetString(list, key, text);
}

StatusCode UiRestoreWindowRect(UiWindow window, const PropertyList* list, const char* key, bool keepSize)
{
    QWidget* widget = UiWidgetOfHandle(window);
    if (widget == nullptr || list == nullptr) return kStatusIllegalArgument;
    int left = 0, top = 0, right = 0, bottom = 0;
    const char* text = PListGetString(list, key, nullptr);
    // A missing or malformed entry is no error: the window keeps its present placement.
    if (text == nullptr || std::sscanf(text, "%d %d %d %d", &left, &top, &right, &bottom) != 4) return kStatusOk;
    // Only the stored corner is used here; the far edges follow from the present size, so the
    // screen check below tests the rectangle really applied.
    if (keepSize) {
        const QRect now = PlacementOf(widget);
        right = left + now.width();
        bottom = top + now.height();
    }
    GfxRect screen{};
    GfxGetScreenRect(&screen);
    if (left < 0 || top < 0 || left >= right || top >= bottom || right >= screen.right || bottom >= screen.bottom)
        return kStatusOk;
    QRect placed(left, top, right - left, bottom - top);
    // The stored corner is in screen coordinates, but setGeometry() takes a child's position
    // relative to its parent.
    if (!widget->isWindow() && widget->parentWidget() != nullptr)
        placed.moveTopLeft(widget->parentWidget()->mapFromGlobal(placed.topLeft()));
    widget->setGeometry(placed);
    return kStatusOk;
}

StatusCode UiGrowWindow(UiWindow window, int32_t dw, int32_t dh)
{
    QWidget* widget = UiWidgetOfHandle(window);
    if (widget == nullptr) return kStatusIllegalArgument;
    // Negative amounts shrink the window, and the size stops at zero.
    widget->resize(std::max(0, widget->width() + dw), std::max(0, widget->height() + dh));
    return kStatusOk;
}

StatusCode UiSetWindowIcon(UiWindow window, int32_t iconNumber)
{
    QWidget* widget = UiWidgetOfHandle(window);
    if (widget == nullptr) return kStatusIllegalArgument;
    const std::string name = std::to_string(iconNumber);
    constexpr int32_t kKindIcon = 3;
    MemHandle block = nullptr;
    if (ResLoadNamed(ResFindModuleByKind(kKindIcon, name.c_str()), kKindIcon, name.c_str(), &block) != kStatusOk ||
        block == nullptr)
        return kStatusSystemCallFailed;
    QPixmap pixmap;
    // The pixmap decodes into its own pixels, so the block can be released before the result is
    // checked, on success and failure alike.
    pixmap.loadFromData(static_cast<const uchar*>(MemLock(block)), static_cast<uint>(MemGetSize(block)));
    MemUnlock(block);
    MemDispose(block);
    if (pixmap.isNull()) return kStatusSystemCallFailed;
    widget->setWindowIcon(QIcon(pixmap));
    return kStatusOk;
}

void UiRunLater(std::function<void()> task, int milliseconds)
{
    // Without an application no event loop can fire a timer, so the task runs at once and the
    // delay is ignored. Otherwise qApp as context runs it in the application's thread.
    if (qApp == nullptr) {
        task();
        return;
    }
    QTimer::singleShot(milliseconds, qApp, std::move(task));
}

bool UiPumpMessageFor(UiWindow window)
{
    QWidget* widget = UiWidgetOfHandle(window);
    if (widget == nullptr) return false;
    PumpFilter filter(widget);
    qApp->installEventFilter(&filter);
    // Handles what is pending and returns without waiting for more, so a false result means
    // nothing countable was there.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&filter);
    return filter.taken;
}

StatusCode PathResolveWildcard(std::string* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    if (path->size() > kPathBufferSize - 1) return kStatusBufferTooSmall;
    const size_t slash = path->rfind('/');
    // Splits at the last slash, so wildcards work only in the final part: "/tmp/a*.txt" gives
    // "/tmp" and "a*.txt", "/a*" gives "/", and "a*" searches the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path->substr(0, slash);
    const std::string pattern = slash == std::string::npos ? *path : path->substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return kStatusFileNotFound;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // With FNM_PERIOD a leading dot must be spelled out in the pattern, so "*" passes over
        // hidden files.
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0) matches.push_back(name);
    }
    closedir(dir);
    if (matches.empty()) return kStatusFileNotFound;
    // The listing's order is the file system's: take the first by name, so
    // one pattern always opens the same file.
    std::sort(matches.begin(), matches.end());
    // The caller's own prefix is put back, so "a*" resolves to a bare name without "./". The path
    // is replaced only after the length check, so a failure leaves it untouched.
    const std::string resolved = (slash == std::string::npos ? std::string() : path->substr(0, slash + 1)) + matches[0];
    if (resolved.size() > kPathBufferSize - 1) return kStatusBufferTooSmall;
    *path = resolved;
    return kStatusOk;
}

bool UiGetWindowItemRect(UiWindow window, int16_t item, GfxRect* out)
{
    DialogWindow* dialogWindow = UiDialogWindowOf(window);
    QWidget* widget = dialogWindow != nullptr ? dialogWindow->ItemWidget(item) : nullptr;
    if (widget == nullptr || out == nullptr) return false;
    // The rectangle is relative to the item's parent widget, not to the screen as in
    // UiGetWindowRect.
    const QRect r = widget->geometry();
    *out = GfxRect{static_cast<int16_t>(r.top()), static_cast<int16_t>(r.left()),
                   static_cast<int16_t>(r.top() + r.height()), static_cast<int16_t>(r.left() + r.width())};
    return true;
}
