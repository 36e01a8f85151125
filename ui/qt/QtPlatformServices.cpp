// The Qt platform services and the application key filter.
#include "ui/qt/QtPlatformServices.h"

#include "foundation/Files/AtomicFile.h"
#include "foundation/System/SysUtils.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/UiStartup.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <xcb/xcb.h>
#ifdef VANTARIS_HAVE_XCB_RANDR
#include <xcb/randr.h>
#endif

#include <cstdlib>
#include <memory>

namespace {

// "TEXT" uses the standard type, so plain text can be exchanged with other programs. Any other
// format gets a private type built from its name: "ABCD" becomes "application/x-kelo-ABCD".
QString MimeOfFormat(const char* format)
{
    if (std::string(format) == "TEXT") return QStringLiteral("text/plain");
    return QStringLiteral("application/x-kelo-") + QString::fromUtf8(format);
}

// Hands every key press and release of the program to the front dialog,
// then lets Qt's own handling (navigation, mnemonics) go on.
class KeyFilter : public QObject {
public:
    explicit KeyFilter(QtPlatformServices* services) : services_(services) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        // Qt also sends keys to objects that are not widgets, such as the native window; those
        // deliveries are left alone.
        if (!watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The set of held keys is updated before the repeat test and before looking for a dialog.
        // Inserting or erasing twice does no harm, and IsKeyDown stays right while no dialog is
        // open.
        const int code = UiFrameworkKeyOfQtKey(key->key());
        if (code != 0) {
            if (event->type() == QEvent::KeyPress)
                services_->keysDown.insert(code);
            else
                services_->keysDown.erase(code);
        }
        // One event reaches the filter once per widget it passes through
        // (and once for its window): it counts once.
        const Seen seen{event, event->type(), key->key(), key->timestamp(), key->text()};
        // The same key on its way up through the parent widgets stops here.
        if (seen == last_) return false;
        last_ = seen;
        TDialog* front = UiGetFrontDialog();
        if (front == nullptr) return false;
        const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
        if (event->type() == QEvent::KeyPress) {
            const unsigned virtualKey = UiVirtualKeyOfQtKey(key->key());
            // A key press can give two calls, the key first and then its character: an unshifted A
            // sends 0x41 and then 97. A key without a virtual code sends its character only.
            if (virtualKey != 0) front->HandleKey(alt ? kWmSysKeyDown : kWmKeyDown, virtualKey, 0);
            const QString text = key->text();
            // Return and Escape carry control characters as their text, which fail isPrint, so
            // they arrive as key-down only.
            if (!text.isEmpty() && text.at(0).isPrint())
                front->HandleKey(kWmChar, text.toUcs4().value(0), 0);
        } else if (!key->isAutoRepeat()) {
            // Releases made by auto-repeat are skipped above: a key held down gives many key-downs
            // but one key-up.
            const unsigned virtualKey = UiVirtualKeyOfQtKey(key->key());
            if (virtualKey != 0) front->HandleKey(alt ? kWmSysKeyUp : kWmKeyUp, virtualKey, 0);
        }
        // A handler may have run a modal dialog whose keys passed here
        // meanwhile: this key is the one seen last again, so that on its way
        // on to the parent widgets it is not handed over a second time.
        last_ = seen;
        // Never swallows the key, whatever the dialog did with it, so Qt's own handling still
        // follows.
        return false;
    }

private:
    // Identifies one key event. The address alone would not do, since a later event may be built
    // at the same place, so type, key, time and text are compared too. The pointer is only
    // compared and never followed, as its event may be long gone.
    struct Seen {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        quint64 timestamp = 0;
        QString text;
        bool operator==(const Seen& other) const
        {
            return event == other.event && type == other.type && key == other.key && timestamp == other.timestamp &&
                   text == other.text;
        }
    };
    // Not owned: the filter must be gone before the services are deleted.
    QtPlatformServices* services_;
    Seen last_;
};

// Declared before the filter that points to it, so that at program exit the filter is destroyed
// first.
std::unique_ptr<QtPlatformServices> g_services;
std::unique_ptr<KeyFilter> g_keyFilter;

// The bytes of an X11 root-window property; empty when it is missing.
QByteArray RootProperty(const QByteArray& name)
{
    // The X11 interface is null on other Qt platforms such as offscreen; the property then counts
    // as missing.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return QByteArray();
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) return QByteArray();
    const xcb_window_t root = screens.data->root;
    // The 1 asks only for an atom that exists already, so an unknown name yields XCB_ATOM_NONE
    // instead of being created. Replies of xcb belong to the caller and are released with free.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (atom == nullptr) return QByteArray();
    const xcb_atom_t property = atom->atom;
    free(atom);
    if (property == XCB_ATOM_NONE) return QByteArray();
    QByteArray bytes;
    uint32_t offset = 0;
    // Read in pieces: a profile may be larger than one reply.
    for (;;) {
        // Offset and length count units of four bytes, so one request fetches up to 65536 * 4 =
        // 262144 bytes.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, property, XCB_ATOM_ANY, offset, 1 << 16), nullptr);
        if (reply == nullptr) break;
        const int length = xcb_get_property_value_length(reply);
        // Only properties made of 8-bit values are collected; one of 16-bit or 32-bit values ends
        // as an empty result.
        if (reply->format == 8 && length > 0)
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
        // Read before the reply is freed, as it decides whether another piece follows.
        const uint32_t after = reply->bytes_after;
        free(reply);
        // An empty piece ends the loop as well, since the offset would no longer move.
        if (after == 0 || length <= 0) break;
        // Back from bytes to four-byte units: a full piece of 262144 bytes moves the offset by
        // 65536. A piece with more to follow is full, so the division leaves no remainder.
        offset += static_cast<uint32_t>(length) / 4;
    }
    return bytes;
}

} // namespace

// Gives the Windows virtual-key code of a Qt key, or 0 for a key not listed, which KeyFilter takes
// as nothing to send. The three ranges rely on both numberings being consecutive: F5 gives 0x70 +
// 4 = 0x74.
unsigned UiVirtualKeyOfQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned>(0x41 + key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned>(0x30 + key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<unsigned>(0x70 + key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Help: return 0x2F;
    // Qt reports Shift+Tab as Key_Backtab; both are the same physical key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_End: return 0x23;
    default: return 0;
    }
}

// Gives the key code under which KeyFilter stores held keys and IsKeyDown looks them up, or 0 for
// keys that are not tracked, such as letters and digits. F1 to F12 take 22 to 33, just below Tab
// at 34. Return and Enter share a code, so releasing either one clears both.
int UiFrameworkKeyOfQtKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 22 + key - Qt::Key_F1;
    switch (key) {
    case Qt::Key_CapsLock: return 1;
    case Qt::Key_Shift: return 2;
    case Qt::Key_Control: return 3;
    case Qt::Key_Escape: return 4;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 5;
    case Qt::Key_Alt: return 8;
    case Qt::Key_Left: return 14;
    case Qt::Key_Right: return 15;
    case Qt::Key_Up: return 16;
    case Qt::Key_Down: return 17;
    case Qt::Key_PageUp: return 18;
    case Qt::Key_PageDown: return 19;
    case Qt::Key_Delete: return 20;
    case Qt::Key_Backspace: return 21;
    case Qt::Key_Tab: return 34;
    case Qt::Key_Space: return 36;
    default: return 0;
    }
}

// Shift, Control and Alt are asked of the window system at the moment of the call, so they are
// right even if their key events went to another program. The other keys come from keysDown, which
// knows only the events that KeyFilter has seen.
bool QtPlatformServices::IsKeyDown(int frameworkKeyCode)
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    switch (frameworkKeyCode) {
    case 2: return (modifiers & Qt::ShiftModifier) != 0;
    case 3: return (modifiers & Qt::ControlModifier) != 0;
    // UiFrameworkKeyOfQtKey never returns 13, so keysDown could not answer for it; it shares the
    // Alt modifier with 8.
    case 8:
    case 13: return (modifiers & Qt::AltModifier) != 0;
    default: return keysDown.count(frameworkKeyCode) != 0;
    }
}

void QtPlatformServices::CursorPosition(int32_t* x, int32_t* y)
{
    const QPoint position = QCursor::pos();
    // Either pointer may be null when the caller wants one coordinate only.
    if (x != nullptr) *x = position.x();
    if (y != nullptr) *y = position.y();
}

void QtPlatformServices::PumpMessages()
{
    // Handlers run inside this call and may close windows or call back into the caller, so state
    // held across it must be checked again.
    QCoreApplication::processEvents();
}

void QtPlatformServices::Beep(int)
{
    QApplication::beep();
}

StatusCode QtPlatformServices::OpenDocument(const char* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    // fromLocalFile keeps characters such as '#' part of the name instead of reading them as URL
    // syntax. Success means that the desktop took the request, not that the document has opened.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path))) ? kStatusOk
                                                                                  : kStatusFileCannotOpen;
}

bool QtPlatformServices::ClipboardHasFormat(const char* format)
{
    if (format == nullptr) return false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasFormat(MimeOfFormat(format));
}

StatusCode QtPlatformServices::ClipboardSet(const char* format, const void* data, size_t size)
{
    // A null pointer is accepted with size 0 and stores an empty entry.
    if (format == nullptr || (data == nullptr && size != 0)) return kStatusIllegalArgument;
    auto* mime = new QMimeData;
    mime->setData(MimeOfFormat(format), QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size)));
    // The clipboard takes ownership of the object, so it is not deleted here. It replaces the
    // whole contents: after two calls with different formats only the second one is left.
    QGuiApplication::clipboard()->setMimeData(mime);
    return kStatusOk;
}

StatusCode QtPlatformServices::ClipboardGet(const char* format, std::string* data)
{
    if (format == nullptr || data == nullptr) return kStatusIllegalArgument;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // A missing format leaves *data untouched; a format present with no bytes succeeds with an
    // empty string.
    if (mime == nullptr || !mime->hasFormat(MimeOfFormat(format))) return kStatusNotHandled;
    *data = mime->data(MimeOfFormat(format)).toStdString();
    return kStatusOk;
}

// Lists the primary screen first and the others in Qt's order. MonitorOfWindow returns indexes
// into this same order, which hold only until the screens change.
std::vector<PlatformMonitor> QtPlatformServices::Monitors()
{
    std::vector<PlatformMonitor> monitors;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (QScreen* screen : screens) {
        PlatformMonitor monitor;
        const QRect whole = screen->geometry();
        const QRect work = screen->availableGeometry();
        monitor.left = whole.left();
        monitor.top = whole.top();
        // Right and bottom lie one past the last pixel. QRect::right() would be one less: a screen
        // 1920 wide at 0 gives 1920 here, not 1919.
        monitor.right = whole.left() + whole.width();
        monitor.bottom = whole.top() + whole.height();
        monitor.workLeft = work.left();
        monitor.workTop = work.top();
        monitor.workRight = work.left() + work.width();
        monitor.workBottom = work.top() + work.height();
        monitor.primary = screen == primary;
        monitor.name = screen->name().toStdString();
        monitors.push_back(std::move(monitor));
    }
    return monitors;
}

// Returns the index in Monitors(), or -1 if the handle has no widget or the widget has no screen.
// Screens are matched by name because Monitors() moves the primary one to the front, so Qt's own
// index would not fit.
int QtPlatformServices::MonitorOfWindow(const void* window)
{
    QWidget* widget = UiWidgetOfHandle(static_cast<UiWindow>(const_cast<void*>(window)));
    if (widget == nullptr || widget->screen() == nullptr) return -1;
    const std::vector<PlatformMonitor> monitors = Monitors();
    const std::string name = widget->screen()->name().toStdString();
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].name == name) return static_cast<int>(i);
    return -1;
}

// Copies the profile that the X11 root window holds for a screen into a file and returns its path.
// *path is set only after the save has succeeded, so a failure leaves it as it was.
StatusCode QtPlatformServices::DisplayProfile(int screen, std::string* path)
{
    if (path == nullptr) return kStatusIllegalArgument;
    const int index = screen < 0 ? 0 : screen;
    // The first screen's property has no number: 0 and negative values read "_ICC_PROFILE", while
    // 2 reads "_ICC_PROFILE_2".
    const QByteArray name = index == 0 ? QByteArray("_ICC_PROFILE") : "_ICC_PROFILE_" + QByteArray::number(index);
    const QByteArray profile = RootProperty(name);
    if (profile.isEmpty()) return kStatusFileNotFound;
    // The profile is kept in the user's cache, one file per screen; without
    // an absolute cache folder there is nowhere to keep it (a relative one
    // would be a folder of the program's).
    const std::string cache = SysGetUserFolder("XDG_CACHE_HOME", ".cache");
    if (cache.empty()) return kStatusFileCannotCreate;
    const QString folder = QFile::decodeName(cache.c_str()) + "/Kelo";
    if (!QDir().mkpath(folder)) return kStatusFileCannotCreate;
    const std::string file = QFile::encodeName(folder + "/DisplayProfile" + QString::number(index) + ".icc")
                                 .toStdString();
    // Written anew on each call, so a changed profile replaces the earlier file of that screen.
    const StatusCode status = AtomicSaveBytes(file.c_str(), profile.constData(), static_cast<size_t>(profile.size()));
    if (status != kStatusOk) return status;
    *path = file;
    return kStatusOk;
}

// Reads the gamma ramp of the output with the given name. The three vectors stay untouched until a
// ramp has been received; a ramp of size 0 empties them and still reports kStatusNotDefined. Built
// without RandR, it checks the arguments and reports the same status.
StatusCode QtPlatformServices::DisplayGammaRamp(const char* output, std::vector<uint16_t>* red,
                                                std::vector<uint16_t>* green, std::vector<uint16_t>* blue)
{
    if (output == nullptr || red == nullptr || green == nullptr || blue == nullptr) return kStatusIllegalArgument;
#ifdef VANTARIS_HAVE_XCB_RANDR
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return kStatusNotDefined;
    xcb_connection_t* connection = x11->connection();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem == 0) return kStatusNotDefined;
    // The output of that name, then its CRTC, then the CRTC's ramp.
    xcb_randr_get_screen_resources_current_reply_t* resources = xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, screens.data->root), nullptr);
    if (resources == nullptr) return kStatusNotDefined;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
    const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources);
    // XCB_NONE also means "not found yet", so the loop stops at the first match.
    xcb_randr_crtc_t crtc = XCB_NONE;
    for (int i = 0; i < outputCount && crtc == XCB_NONE; ++i) {
        xcb_randr_get_output_info_reply_t* info = xcb_randr_get_output_info_reply(
            connection, xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp), nullptr);
        if (info == nullptr) continue;
        // The name in the reply has no terminating zero, so its length must be passed along.
        const QByteArray name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                              xcb_randr_get_output_info_name_length(info));
        // An output without a CRTC shows no picture and has no ramp to read.
        if (name == output && info->crtc != XCB_NONE) crtc = info->crtc;
        free(info);
    }
    // Freed only after the loop, since outputs points into this reply.
    free(resources);
    if (crtc == XCB_NONE) return kStatusNotDefined;
    xcb_randr_get_crtc_gamma_reply_t* gamma =
        xcb_randr_get_crtc_gamma_reply(connection, xcb_randr_get_crtc_gamma(connection, crtc), nullptr);
    if (gamma == nullptr) return kStatusNotDefined;
    // These three point into the reply, so the values are copied out before it is freed.
    const uint16_t* r = xcb_randr_get_crtc_gamma_red(gamma);
    const uint16_t* g = xcb_randr_get_crtc_gamma_green(gamma);
    const uint16_t* b = xcb_randr_get_crtc_gamma_blue(gamma);
    const size_t size = gamma->size;
    red->assign(r, r + size);
    green->assign(g, g + size);
    blue->assign(b, b + size);
    free(gamma);
    return size > 0 ? StatusCode{kStatusOk} : StatusCode{kStatusNotDefined};
#else
    return kStatusNotDefined;
#endif
}

namespace {

// A variable that is set but empty counts as not set.
bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

} // namespace

// Chooses the Qt platform, or returns null when QT_QPA_PLATFORM already names one. "offscreen"
// needs both a run without a user and no display of either kind; with DISPLAY set, even such a run
// gets "xcb".
const char* UiWindowSystemFor(bool withoutUser)
{
    if (Named("QT_QPA_PLATFORM")) return nullptr;
    if (withoutUser && !Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) return "offscreen";
    return "xcb";
}

// Must run before the QApplication is built, which reads the variable as it starts. The final 1
// lets setenv replace a variable that is present but empty. A second call changes nothing, as the
// variable is named by then.
void UiChooseWindowSystem(bool withoutUser)
{
    if (const char* platform = UiWindowSystemFor(withoutUser)) setenv("QT_QPA_PLATFORM", platform, 1);
}

// May be called before the QApplication exists: the services are made at once, the key filter only
// by a call that finds an application. Another call is therefore needed once it is there, or
// keysDown stays empty and dialogs get no keys.
PlatformServices* UiPlatformServices()
{
    if (g_services == nullptr) g_services = std::make_unique<QtPlatformServices>();
    if (g_keyFilter == nullptr && qApp != nullptr) {
        g_keyFilter = std::make_unique<KeyFilter>(g_services.get());
        qApp->installEventFilter(g_keyFilter.get());
    }
    return g_services.get();
}

// The order matters: the filter goes first because it points to the services, and
// PlatformInstall(nullptr) comes before the services are deleted. Works with or without an
// application, and a later UiPlatformServices call builds both anew.
void UiRemovePlatformServices()
{
    if (g_keyFilter != nullptr && qApp != nullptr) qApp->removeEventFilter(g_keyFilter.get());
    g_keyFilter.reset();
    PlatformInstall(nullptr);
    g_services.reset();
}
