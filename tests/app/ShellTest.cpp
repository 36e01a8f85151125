// The main frame: its menu bar, the hosted log window, Ctrl-key accelerators
// on key release, and the close button going through the quit command.
#include "AppTestSupport.h"

#include "app/KVSMainObj.h"
#include "app/KVSMenus.h"
#include "app/shell/MainFrame.h"
#include "foundation/Objects/KelEvent.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/Menus.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDropEvent>
#include <QLineEdit>
#include <QUrl>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

int g_fileDialogs = 0;

bool CountFileDialog(const UiFileDialogRequest&, UiFileDialogAnswer*)
{
    ++g_fileDialogs;
    return false;
}

// A window that refuses to close while asked to.
class StubbornDialog : public TDialog {
public:
    StubbornDialog() { SetDialogNumber(898); }
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode == 404 && refuse) return kStatusCancelled;
        return TDialog::DoCommand(event, commandCode);
    }
    bool refuse = true;
};

class Shell : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        frame_ = CreateMainFrame(nullptr, true, main_->GetFlags(), nullptr);
        BuildMenus();
        AppSetDialogHost(HostDialogInView);
        InstallShortcutFilter();
        previousFileDialog_ = UiSetFileDialogHook(CountFileDialog);
        g_fileDialogs = 0;
    }
    void TearDown() override
    {
        UiSetFileDialogHook(previousFileDialog_);
        AppSetDialogHost(nullptr);
        AppFixture::TearDown();
        delete frame_;
    }
    void Pump()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    CMainFrame* frame_ = nullptr;
    UiFileDialogHook previousFileDialog_ = nullptr;
};

TEST_F(Shell, FrameShowsTheMenusAndHostsTheLogWindow)
{
    EXPECT_EQ(frame_->size(), QSize(350, 160));
    EXPECT_FALSE(frame_->windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList titles;
    for (QAction* action : frame_->menuBar()->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "F&ilter", "&Tools", "&Special", "&Window", "&Help"}));

    auto* log = new TLogDialog;
    ASSERT_EQ(HostDialogInView(log, 1, true), kStatusOk);
    QWidget* logWidget = UiWidgetOfHandle(log->GetWindow());
    ASSERT_NE(logWidget, nullptr);
    EXPECT_EQ(logWidget->parentWidget(), frame_->View());
    Pump();
    EXPECT_EQ(logWidget->size(), frame_->View()->size());
    // Log channel texts reach it as command 310.
    EXPECT_EQ(KelDispatchCommand(nullptr, 310, reinterpret_cast<std::intptr_t>("hello\n")), kStatusOk);
    // The passive log window never becomes the front dialog.
    EXPECT_NE(UiGetFrontDialog(), static_cast<TDialog*>(log));
    const QImage shot = frame_->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // For looking at: the window, and the screen with the File menu open.
    if (const char* folder = std::getenv("VANTARIS_SCREENSHOT_DIR")) {
        shot.save(QString(folder) + "/main-frame.png");
        QMenu* file = frame_->menuBar()->actions().value(0)->menu();
        file->popup(frame_->mapToGlobal(frame_->menuBar()->geometry().bottomLeft()));
        QTest::qWait(500);
        frame_->screen()->grabWindow(0).save(QString(folder) + "/file-menu.png");
        file->close();
    }
    log->Close();
}

TEST_F(Shell, CtrlKeysActOnReleaseAndNotWithAlt)
{
    QTest::keyPress(frame_, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(g_fileDialogs, 0);
    QTest::keyRelease(frame_, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(g_fileDialogs, 1);
    QTest::keyRelease(frame_, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyRelease(frame_, Qt::Key_O, Qt::NoModifier);
    EXPECT_EQ(g_fileDialogs, 1);
    EXPECT_EQ(FindShortcutCommand('O'), 30502);
    EXPECT_EQ(FindShortcutCommand('Y'), 320);
    EXPECT_EQ(FindShortcutCommand('R'), 0); // pop-ups show no accelerators
    EXPECT_EQ(FindShortcutCommand('+'), 0);
}

// A quick hand lets Ctrl go before the letter: the accelerator counts when
// Ctrl (without Alt) was held as the letter went down or as it came up.
TEST_F(Shell, CtrlKeysCountWhenCtrlWasHeldAtTheLettersPressOrRelease)
{
    const struct {
        const char* hand;
        Qt::KeyboardModifiers press, release;
        int opened;
    } cases[] = {
        {"Ctrl held throughout", Qt::ControlModifier, Qt::ControlModifier, 1},
        {"Ctrl let go first", Qt::ControlModifier, Qt::NoModifier, 1},
        {"Ctrl pressed after the letter", Qt::NoModifier, Qt::ControlModifier, 1},
        {"no Ctrl", Qt::NoModifier, Qt::NoModifier, 0},
        {"Ctrl and Alt", Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier | Qt::AltModifier, 0},
        {"Ctrl and Alt, let go first", Qt::ControlModifier | Qt::AltModifier, Qt::NoModifier, 0},
    };
    for (const auto& c : cases) {
        g_fileDialogs = 0;
        QTest::keyPress(frame_, Qt::Key_O, c.press);
        EXPECT_EQ(g_fileDialogs, 0) << c.hand;
        QTest::keyRelease(frame_, Qt::Key_O, c.release);
        EXPECT_EQ(g_fileDialogs, c.opened) << c.hand;
        // Released once, the key opens nothing more.
        QTest::keyRelease(frame_, Qt::Key_O, Qt::NoModifier);
        EXPECT_EQ(g_fileDialogs, c.opened) << c.hand;
    }
}

// A file dialog in which the user selects all text with Ctrl+A (a Ctrl key
// without accelerator) and then chooses OK.
QWidget* g_dialogField = nullptr;

bool SelectAllThenOk(const UiFileDialogRequest&, UiFileDialogAnswer* answer)
{
    ++g_fileDialogs;
    QTest::keyPress(g_dialogField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(g_dialogField, Qt::Key_A, Qt::ControlModifier);
    answer->path = "/no such folder/chosen.ti3";
    return true;
}

// The key that opened a modal dialog is one keystroke, however many keys
// were pressed inside the dialog: when the dialog ends, the key's release
// travels no further and opens nothing again. The shortcut is released over
// a child of the frame, from which an untaken key goes on to its parents.
TEST_F(Shell, KeysInsideAModalDialogDoNotRepeatItsShortcut)
{
    MessageBoxes boxes;
    QLineEdit field;
    g_dialogField = &field;
    UiSetFileDialogHook(SelectAllThenOk);
    ASSERT_EQ(FindShortcutCommand('A'), 0);
    QWidget* child = frame_->View();
    QTest::keyPress(child, Qt::Key_O, Qt::ControlModifier);
    QTest::keyRelease(child, Qt::Key_O, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(g_fileDialogs, 1);
    g_dialogField = nullptr;
}

TEST_F(Shell, TheCloseButtonAsksEveryWindow)
{
    auto* stubborn = new StubbornDialog;
    ASSERT_EQ(stubborn->Create(0, nullptr, 0), kStatusOk);
    frame_->windowHandle()->close();
    Pump();
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(stubborn->IsOpen());

    stubborn->refuse = false;
    frame_->windowHandle()->close();
    Pump();
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_FALSE(stubborn->IsOpen());
    delete stubborn;
}

} // namespace

TEST_F(Shell, AFailedDropNamesTheFileInItsAlert)
{
    MessageBoxes boxes;
    MessageBoxes::shown.clear();
    const std::string path = "/no such folder/FOGRA39L.ti3";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Offscreen, no drag precedes the drop: the event goes to the frame itself.
    static_cast<QObject*>(frame_)->event(&drop);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    const std::string& alert = MessageBoxes::shown[0].text;
    EXPECT_NE(alert.find("(Error "), std::string::npos) << alert;
    EXPECT_EQ(alert.substr(alert.find('\n') + 1), path);
}
