// The dialog's wider services: help on F1, dropped files, the window menu,
// pumping one window, the key filter, the clipboard and the cursors.
#include "tests/ui/UiTestSupport.h"

#include "foundation/System/PlatformServices.h"
#include "foundation/System/SysUtils.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/UiStartup.h"
#include "ui/Windows/UiWindows.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/Cursors.h"
#include "ui/qt/QtPlatformServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWindow>
#include <QTest>
#include <QTimer>

namespace {

class CommandDialog : public RecordingDialog {
public:
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode != 400) commands.push_back(commandCode);
        return RecordingDialog::DoCommand(event, commandCode);
    }
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override
    {
        kinds.push_back(event->kind);
        dropped.emplace_back(path);
        return dropped.size() == 2 ? kStatusCancelled : kStatusOk;
    }
    std::vector<int32_t> commands;
    std::vector<int32_t> kinds;
    std::vector<std::string> dropped;
};

// Qt's services with a cursor the test moves.
class MovedCursor : public QtPlatformServices {
public:
    MovedCursor() { PlatformInstall(this); }
    ~MovedCursor() override { PlatformInstall(nullptr); }
    void CursorPosition(int32_t* x, int32_t* y) override
    {
        *x = GfxPointH(at);
        *y = GfxPointV(at);
    }
    GfxPoint at = 0;
};

// Reads the mouse when pressed, then again after a pass of the event loop.
class PressReader : public RecordingDialog {
public:
    PressReader() { SetMouseEvents(true); }
    StatusCode OnMouseDown(TKelEvent* event) override
    {
        GfxGetMouse(&read[0]);
        read[1] = GfxPoint(event->GetMouse());
        SysPumpMessages();
        GfxGetMouse(&read[2]);
        return kStatusOk;
    }
    GfxPoint read[3] = {};
};

} // namespace

// The mouse is pressed and moved on before the press is handled: the press
// finds the mouse where it was pressed, until the handler lets the event
// loop run (a drag that follows the mouse then reads it where it is).
TEST(DialogServices, APressFindsTheMouseWhereItWasPressedUntilTheEventLoopRuns)
{
    MovedCursor cursor;
    PressReader dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    ProcessEvents();
    QWidget* window = WindowWidgetOf(&dialog);
    ASSERT_NE(window, nullptr);
    const QPoint pressed(30, 20);
    const QPoint global = window->mapToGlobal(pressed);
    QPointingDevice device("queued mouse", 100, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                           QInputDevice::Capability::Position, 1, 3);
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, pressed, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier, &device));
    cursor.at = GfxMakePoint(global.x() + 40, global.y() + 25);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialog.read[0], GfxMakePoint(global.x(), global.y()));
    EXPECT_EQ(dialog.read[1], GfxMakePoint(global.x(), global.y()));
    EXPECT_EQ(dialog.read[2], cursor.at);
    // Outside a mouse event the mouse is where the cursor is.
    GfxPoint now = 0;
    GfxGetMouse(&now);
    EXPECT_EQ(now, cursor.at);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, pressed);
    dialog.Close();
    ProcessEvents();
}

TEST(DialogServices, F1AsksForHelpAndDroppedFilesArriveAsKind31)
{
    CommandDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    QTest::keyClick(WindowWidgetOf(&dialog), Qt::Key_F1);
    ASSERT_EQ(dialog.commands.size(), 1u);
    EXPECT_EQ(dialog.commands[0], 312);

    auto* drop = new KelFileDrop;
    drop->paths = {"/tmp/a.txt", "/tmp/b.txt", "/tmp/c.txt"};
    dialog.DialogProc(kWmDropFiles, reinterpret_cast<uintptr_t>(drop), 0);
    // The walk stops at the first failure.
    ASSERT_EQ(dialog.dropped.size(), 2u);
    EXPECT_EQ(dialog.dropped[1], "/tmp/b.txt");
    EXPECT_EQ(dialog.kinds[0], kKelEventDropFiles);
    EXPECT_EQ(dialog.GetResult(), kStatusCancelled);
    dialog.Close();
    ProcessEvents();
}

TEST(DialogServices, WindowMenuListsOpenDialogsAndChecksTheFront)
{
    RecordingDialog first, second, unlisted;
    ASSERT_EQ(first.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(second.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(unlisted.Create(kDlgNotInWindowMenu, nullptr, 0), kStatusOk);
    first.SetTitle("Alpha");
    second.SetTitle("Beta");
    second.Activate();
    TWindowMenu menu;
    ASSERT_EQ(menu.Build(), kStatusOk);
    menu.AppendItem("Tile", nullptr, nullptr);
    menu.UpdateItems();
    ASSERT_EQ(menu.CountItems(), 4);
    EXPECT_TRUE(menu.GetRecord()->items[1].separator);
    char text[32];
    menu.GetItemText(3, text, sizeof text);
    EXPECT_STREQ(text, "Alpha");
    menu.GetItemText(4, text, sizeof text);
    EXPECT_STREQ(text, "Beta");
    EXPECT_TRUE(menu.GetRecord()->items[3].checked);
    EXPECT_FALSE(menu.GetRecord()->items[2].checked);
    // Choosing Alpha brings it to the front.
    TKelEvent event;
    menu.InvokeItem(&event, 3);
    EXPECT_EQ(UiGetFrontDialog(), &first);
    first.Close();
    second.Close();
    unlisted.Close();
    ProcessEvents();
}

TEST(DialogServices, PumpingOneWindowDropsOtherWindowsInput)
{
    RecordingDialog pumped, other;
    ASSERT_EQ(pumped.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(other.Create(0, nullptr, 0), kStatusOk);
    QWidget* button = ItemWidgetOf(&other, 2);
    const QPointF centre = QPointF(button->rect().center());
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                        button->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                                                        Qt::NoModifier));
    EXPECT_TRUE(UiPumpMessageFor(pumped.GetWindow()));
    ProcessEvents();
    EXPECT_TRUE(other.hits.empty());
    EXPECT_FALSE(UiPumpMessageFor(nullptr));
    // The pumped window's own input comes from the window system through its
    // QWindow, and reaches its buttons.
    QWidget* own = ItemWidgetOf(&pumped, 2);
    QWindow* handle = own->window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPointF at = QPointF(own->mapTo(own->window(), own->rect().center()));
    const QPointF global = QPointF(own->mapToGlobal(own->rect().center()));
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
    EXPECT_TRUE(UiPumpMessageFor(pumped.GetWindow()));
    ASSERT_EQ(pumped.hits.size(), 1u);
    EXPECT_EQ(pumped.hits[0].item, 2);
    pumped.Close();
    other.Close();
    ProcessEvents();
}

TEST(DialogServices, PumpingOneWindowEndsWhileAnotherWindowsTimerKeepsFiring)
{
    // A progress display pumps its own window while messages are waiting. A
    // timer of another window that is always due (a zero interval, or any
    // interval on a machine slower than it) is swallowed there and comes
    // straight back: it must not count as a message waiting for the window.
    RecordingDialog pumped;
    ASSERT_EQ(pumped.Create(0, nullptr, 0), kStatusOk);
    ProcessEvents();
    QTimer busy;
    int fired = 0;
    QObject::connect(&busy, &QTimer::timeout, [&fired] { ++fired; });
    busy.start(0);
    int rounds = 0;
    while (rounds < 1000 && UiPumpMessageFor(pumped.GetWindow())) ++rounds;
    EXPECT_LT(rounds, 1000);
    EXPECT_EQ(fired, 0);
    busy.stop();
    pumped.Close();
    ProcessEvents();
}

TEST(DialogServices, KeyFilterHandsKeysToTheFrontDialog)
{
    PlatformInstall(UiPlatformServices());
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    dialog.Activate();
    QWidget* edit = ItemWidgetOf(&dialog, 4);
    QTest::keyClick(edit, Qt::Key_F5);
    QTest::keyClick(edit, Qt::Key_ParenLeft, Qt::NoModifier);
    ASSERT_GE(dialog.keysDown.size(), 2u);
    EXPECT_EQ(dialog.keysDown[0].first, 26);
    bool sawParen = false;
    for (const auto& key : dialog.keysDown) sawParen = sawParen || (key.first == 0 && key.second == '(');
    EXPECT_TRUE(sawParen);
    ASSERT_FALSE(dialog.keysUp.empty());
    EXPECT_EQ(dialog.keysUp[0].first, 26);
    dialog.Close();
    UiRemovePlatformServices();
    ProcessEvents();
}

namespace {

// A window whose F5 runs a modal dialog in which the user types.
class ModalOnF5Dialog : public RecordingDialog {
public:
    StatusCode OnKeyDown(TKelEvent* event) override
    {
        RecordingDialog::OnKeyDown(event);
        if (event->GetKey() == 26 && field != nullptr) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_X);
        }
        return kStatusOk;
    }
    QWidget* field = nullptr;
};

} // namespace

// A key that runs a modal dialog reaches the window once: the keys typed in
// that dialog do not make it new again on its way on from the item it was
// pressed over (a label, which leaves keys to its window).
TEST(DialogServices, AKeyThatRunsAModalDialogReachesTheWindowOnce)
{
    PlatformInstall(UiPlatformServices());
    ModalOnF5Dialog window;
    ASSERT_EQ(window.Create(0, nullptr, 0), kStatusOk);
    QLineEdit field;
    window.field = &field;
    window.Activate();
    ProcessEvents();
    QWidget* label = ItemWidgetOf(&window, 3);
    ASSERT_NE(label, nullptr);
    QTest::keyPress(label, Qt::Key_F5);
    QTest::keyRelease(label, Qt::Key_F5);
    window.field = nullptr;
    size_t f5 = 0;
    for (const auto& key : window.keysDown) f5 += key.first == 26 ? 1 : 0;
    EXPECT_EQ(f5, 1u);
    size_t f5Up = 0;
    for (const auto& key : window.keysUp) f5Up += key.first == 26 ? 1 : 0;
    EXPECT_EQ(f5Up, 1u);
    window.Close();
    UiRemovePlatformServices();
    ProcessEvents();
}

TEST(DialogServices, ClipboardFormatsAsMimeTypes)
{
    QtPlatformServices services;
    ASSERT_EQ(services.ClipboardSet("TEXT", "hello", 5), kStatusOk);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "hello");
    ASSERT_EQ(services.ClipboardSet("CXF", "<cxf/>", 6), kStatusOk);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("application/x-kelo-CXF"));
    EXPECT_TRUE(services.ClipboardHasFormat("CXF"));
    EXPECT_FALSE(services.ClipboardHasFormat("TEXT"));
    std::string data;
    ASSERT_EQ(services.ClipboardGet("CXF", &data), kStatusOk);
    EXPECT_EQ(data, "<cxf/>");
    EXPECT_EQ(services.ClipboardGet("TEXT", &data), kStatusNotHandled);
    EXPECT_FALSE(services.Monitors().empty());
    EXPECT_TRUE(services.Monitors().front().primary);
}

TEST(DialogServices, ProgramCursorsComeFromTheResources)
{
    const QCursor three = UiCursorOfKind(3);
    const QCursor twelve = UiCursorOfKind(12);
    ASSERT_FALSE(three.pixmap().isNull());
    EXPECT_EQ(three.pixmap().toImage(), twelve.pixmap().toImage());
    EXPECT_NE(three.pixmap().toImage(), UiCursorOfKind(4).pixmap().toImage());
    EXPECT_EQ(UiCursorOfKind(99).shape(), Qt::ArrowCursor);
    EXPECT_EQ(UiCursorOfKind(-1).shape(), Qt::WaitCursor);
}

// The front window closes while windows closed before it still wait for the
// purge that releases them; the next open window in activation order
// becomes the front one, and its activation purges the others. The record
// then names that window, never one the purge released (a quit closing many
// windows meets exactly this). Chain order Y, X, C, A; activation order X,
// C, Y, A.
TEST(DialogServices, TheFrontWindowRecordNeverNamesAReleasedWindow)
{
    auto* y = new RecordingDialog;
    auto* x = new RecordingDialog;
    auto* c = new RecordingDialog;
    auto* a = new RecordingDialog;
    for (RecordingDialog* dialog : {y, x, c, a}) ASSERT_EQ(dialog->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    for (RecordingDialog* dialog : {x, c, y, a}) {
        dialog->Activate();
        ProcessEvents();
    }
    ASSERT_EQ(UiGetFrontDialog(), a);
    x->Close();
    y->Close();
    a->Close();
    EXPECT_EQ(UiGetFrontDialog(), static_cast<TDialog*>(c));
    EXPECT_EQ(UiGetFrontWindow(), c->GetWindow());
    c->Close();
    EXPECT_EQ(UiGetFrontDialog(), nullptr);
    KelPurgeObjects();
    ProcessEvents();
}

// A window that closes by ending its modal run, or any other way than its
// own Close, leaves the front-window record too.
TEST(DialogServices, AWindowClosedAnyWayLeavesTheFrontWindowRecord)
{
    RecordingDialog window;
    ASSERT_EQ(window.Create(0, nullptr, 0), kStatusOk);
    window.Activate();
    ASSERT_EQ(UiGetFrontDialog(), &window);
    window.CloseWindow(false, 0);
    EXPECT_EQ(UiGetFrontDialog(), nullptr);
    ProcessEvents();
}

// A window that belongs to another (a histogram over its chart) goes with
// it: its dialog is closed from then on, leaves the front-window record and,
// made to be deleted when closed, is released by the next purge.
TEST(DialogServices, AWindowGoneWithTheWindowItBelongsToIsClosed)
{
    RecordingDialog owner;
    ASSERT_EQ(owner.Create(0, nullptr, 0), kStatusOk);
    auto* owned = new RecordingDialog;
    ASSERT_EQ(owned->Create(kDlgDeleteWhenClosed, owner.GetWindow(), 0), kStatusOk);
    owned->Activate();
    ASSERT_EQ(UiGetFrontDialog(), owned);
    owner.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(KelFindObject(owned), static_cast<TKelObject*>(owned));
    EXPECT_FALSE(owned->IsOpen());
    EXPECT_EQ(UiGetFrontDialog(), nullptr);
    KelPurgeObjects();
    EXPECT_EQ(KelFindObject(owned), nullptr);
    ProcessEvents();
}
