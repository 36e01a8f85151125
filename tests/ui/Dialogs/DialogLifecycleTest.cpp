// Dialogs open modeless, hidden, anchored and modal, and close, refuse and
// delete themselves as the framework's protocol says.
#include "tests/ui/UiTestSupport.h"

#include "foundation/Objects/ObjectChain.h"
#include "ui/qt/DialogWindow.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

int32_t g_hookCalls = 0;
bool g_hookSawOpenWindow = false;

int32_t AnswerModal(TDialog* dialog)
{
    ++g_hookCalls;
    g_hookSawOpenWindow = dialog->IsOpen() && WindowWidgetOf(dialog)->isVisible();
    // Pressing OK: the dialog's handler closes it with a status.
    dialog->SetItemText(4, "typed");
    return 0;
}

class CountingDialog : public RecordingDialog {
public:
    explicit CountingDialog(int* destroyed) : destroyed_(destroyed) {}
    ~CountingDialog() override { ++*destroyed_; }

private:
    int* destroyed_;
};

} // namespace

TEST(DialogLifecycle, ModelessShownHiddenAndClosed)
{
    RecordingDialog shown;
    ASSERT_EQ(shown.Create(0, nullptr, 0), kStatusOk);
    ASSERT_TRUE(shown.IsOpen());
    EXPECT_TRUE(WindowWidgetOf(&shown)->isVisible());
    EXPECT_EQ(WindowWidgetOf(&shown)->windowTitle().toStdString(), "Every control");
    // A second Create does nothing.
    const UiWindow window = shown.GetWindow();
    EXPECT_EQ(shown.Create(0, nullptr, 0), kStatusOk);
    EXPECT_EQ(shown.GetWindow(), window);

    RecordingDialog hidden;
    ASSERT_EQ(hidden.Create(kDlgHidden, nullptr, 0), kStatusOk);
    EXPECT_FALSE(WindowWidgetOf(&hidden)->isVisible());
    hidden.Show();
    EXPECT_TRUE(WindowWidgetOf(&hidden)->isVisible());

    EXPECT_EQ(KelSendCommandTo(&shown, 404, 0), kStatusOk);
    EXPECT_FALSE(shown.IsOpen());
    hidden.Close();
    ProcessEvents();
}

TEST(DialogLifecycle, AnchoredChildSitsOverTheAnchorItem)
{
    RecordingDialog host;
    ASSERT_EQ(host.Create(0, nullptr, 0), kStatusOk);
    RecordingDialog child;
    ASSERT_EQ(child.Create(kDlgAnchored, host.GetWindow(), 12), kStatusOk);
    QWidget* childWidget = WindowWidgetOf(&child);
    EXPECT_EQ(childWidget->parentWidget(), WindowWidgetOf(&host));
    EXPECT_EQ(childWidget->geometry(), ItemWidgetOf(&host, 12)->geometry());
    EXPECT_TRUE(childWidget->isVisible());
    EXPECT_EQ(child.GetAnchorObject(), &host);
    EXPECT_EQ(child.GetAnchorItem(), 12);
    child.Close();
    host.Close();
    ProcessEvents();
}

TEST(DialogLifecycle, ModalRunIsAnsweredByTheHookAndReleasesWithFlag1)
{
    g_hookCalls = 0;
    UiRunModalHook previous = UiSetRunModalHook(AnswerModal);
    int destroyed = 0;
    auto* dialog = new CountingDialog(&destroyed);
    dialog->answer = 0;
    const StatusCode result = dialog->RunModal(kDlgDeleteWhenClosed, nullptr);
    EXPECT_EQ(result, kStatusOk);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_TRUE(g_hookSawOpenWindow);
    EXPECT_EQ(destroyed, 1);

    // Without flag 1 the dialog stays with its creator and keeps its result.
    RecordingDialog kept;
    kept.AddFlags(0);
    EXPECT_EQ(KelSendCommandTo(&kept, 406, 0), kStatusOk);
    EXPECT_FALSE(kept.IsOpen());
    EXPECT_TRUE(kept.IsModal());
    UiSetRunModalHook(previous);
    ProcessEvents();
}

TEST(DialogLifecycle, RefusedCloseAnswers20002AndStopsAQuit)
{
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    dialog.refuseClose = true;
    EXPECT_EQ(KelSendCommandTo(&dialog, 404, 210), kStatusCancelled);
    EXPECT_TRUE(dialog.IsOpen());

    // 404 is enabled for a quit even without flag 0x20.
    dialog.SetFlags(dialog.GetFlags() & ~kDlgCloseEnabled);
    TKelEvent event;
    event.InitCommand(nullptr, 404, 0);
    EXPECT_FALSE(dialog.IsCommandEnabled(&event));
    event.InitCommand(nullptr, 404, 210);
    EXPECT_TRUE(dialog.IsCommandEnabled(&event));
    dialog.refuseClose = false;
    dialog.Close();
    ProcessEvents();
}

TEST(DialogLifecycle, ModelessWithFlag1IsReleasedByTheNextPurge)
{
    TKelObject head; // the head of the chain is never purged: the dialog is not it
    int destroyed = 0;
    auto* dialog = new CountingDialog(&destroyed);
    ASSERT_EQ(dialog->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    dialog->Close();
    EXPECT_TRUE(dialog->IsMarkedForDeletion());
    EXPECT_EQ(destroyed, 0);
    KelPurgeObjects();
    EXPECT_EQ(destroyed, 1);
    ProcessEvents();
}

TEST(DialogLifecycle, DestroyingAnOpenDialogWarnsAndClosesTheWindow)
{
    MessageBoxRecorder boxes;
    auto* dialog = new RecordingDialog;
    ASSERT_EQ(dialog->Create(0, nullptr, 0), kStatusOk);
    QPointer<QWidget> widget = WindowWidgetOf(dialog);
    dialog->Release();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Attention: TDialog will be deleted, but window is not closed!");
    ProcessEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

TEST(DialogLifecycle, CloseBoxAsksTheDialogAndTimerClosingItsDialogIsSafe)
{
    RecordingDialog dialog;
    ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
    WindowWidgetOf(&dialog)->close();
    EXPECT_FALSE(dialog.IsOpen());

    int destroyed = 0;
    auto* ticking = new CountingDialog(&destroyed);
    ASSERT_EQ(ticking->Create(0, nullptr, 0), kStatusOk);
    int ticks = 0;
    ticking->onIdle = [&ticks](RecordingDialog* self) {
        ++ticks;
        self->Close();
        self->Release();
    };
    ticking->StartTimer(1);
    for (int i = 0; i < 50 && destroyed == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(ticks, 1);
    ProcessEvents();
}

namespace {

Qt::WindowType g_modalWindowType = Qt::Widget;

int32_t NoteModalWindowType(TDialog* dialog)
{
    g_modalWindowType = WindowWidgetOf(dialog)->windowType();
    return 0;
}

} // namespace

TEST(DialogLifecycle, WindowsOfTheirOwnCascadeAndStackFreely)
{
    // Windows of their own are plain windows (no transient owner the window
    // manager would keep them above or minimise them with), each one step
    // down and right from the last one still open.
    std::vector<std::unique_ptr<RecordingDialog>> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(std::make_unique<RecordingDialog>());
        ASSERT_EQ(windows.back()->Create(0, nullptr, 0), kStatusOk);
        EXPECT_EQ(WindowWidgetOf(windows.back().get())->windowType(), Qt::Window) << i;
    }
    const QPoint first = WindowWidgetOf(windows[0].get())->pos();
    const QPoint step = WindowWidgetOf(windows[1].get())->pos() - first;
    EXPECT_GT(step.x(), 0);
    EXPECT_EQ(step.y(), step.x());
    EXPECT_EQ(WindowWidgetOf(windows[2].get())->pos(), first + 2 * step);
    // A closed window is not cascaded from: the next takes its place.
    windows[2]->Close();
    RecordingDialog next;
    ASSERT_EQ(next.Create(0, nullptr, 0), kStatusOk);
    EXPECT_EQ(WindowWidgetOf(&next)->pos(), first + 2 * step);

    // Windows that belong to another window, and modal dialogs, stay above
    // their owner.
    RecordingDialog owned;
    ASSERT_EQ(owned.Create(0, windows[0]->GetWindow(), 0), kStatusOk);
    EXPECT_EQ(WindowWidgetOf(&owned)->windowType(), Qt::Dialog);
    EXPECT_EQ(WindowWidgetOf(&owned)->parentWidget(), WindowWidgetOf(windows[0].get()));
    UiRunModalHook previous = UiSetRunModalHook(NoteModalWindowType);
    RecordingDialog modal;
    modal.RunModal(0, nullptr);
    UiSetRunModalHook(previous);
    EXPECT_EQ(g_modalWindowType, Qt::Dialog);

    // The cascade starts again up and left before a window would leave the
    // screen.
    const QRect screen = WindowWidgetOf(&next)->screen()->availableGeometry();
    QPoint last = WindowWidgetOf(&next)->pos();
    bool wrapped = false;
    for (int i = 0; i < 100 && !wrapped; ++i) {
        windows.push_back(std::make_unique<RecordingDialog>());
        ASSERT_EQ(windows.back()->Create(0, nullptr, 0), kStatusOk);
        const QWidget* widget = WindowWidgetOf(windows.back().get());
        EXPECT_TRUE(screen.contains(widget->geometry())) << i;
        wrapped = widget->pos().x() < last.x() && widget->pos().y() < last.y();
        if (!wrapped) {
            EXPECT_EQ(widget->pos(), last + step) << i;
        }
        last = widget->pos();
    }
    EXPECT_TRUE(wrapped);

    owned.Close();
    next.Close();
    for (auto& window : windows)
        if (window->IsOpen()) window->Close();
    ProcessEvents();
}

// A topmost dialog floats above other windows for real: commands 408 and 409
// raise and drop the window's stays-on-top hint, it stays shown, and a dialog
// that asked for no topmost is never raised.
TEST(DialogLifecycle, TopmostDialogsGiveUpAndTakeBackStayingOnTop)
{
    RecordingDialog topmost;
    ASSERT_EQ(topmost.Create(kDlgTopmost, nullptr, 0), kStatusOk);
    RecordingDialog plain;
    ASSERT_EQ(plain.Create(0, nullptr, 0), kStatusOk);
    const auto onTop = [](TDialog* dialog) {
        return WindowWidgetOf(dialog)->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    EXPECT_TRUE(onTop(&topmost));
    EXPECT_FALSE(onTop(&plain));

    ASSERT_EQ(KelDispatchCommand(nullptr, 409, 0), kStatusOk);
    EXPECT_FALSE(onTop(&topmost));
    EXPECT_TRUE(WindowWidgetOf(&topmost)->isVisible());
    ASSERT_EQ(KelDispatchCommand(nullptr, 408, 0), kStatusOk);
    EXPECT_TRUE(onTop(&topmost));
    EXPECT_TRUE(WindowWidgetOf(&topmost)->isVisible());
    EXPECT_FALSE(onTop(&plain));
}

namespace {

// A modal dialog as the program's dialogs are made: item 5 is a step on the
// way that answers what the test sets (a chooser left, a value refused), OK
// and Cancel end the run.
class StepDialog : public TDialog {
public:
    StepDialog() { SetDialogNumber(900); }
    StatusCode ItemHit(TKelEvent*, int16_t item) override
    {
        if (item == 1 || item == 2) {
            Close();
            return item == 1 ? StatusCode(kStatusOk) : StatusCode(kStatusCancelled);
        }
        return item == 5 ? stepAnswer : StatusCode(kStatusOk);
    }
    StatusCode stepAnswer = kStatusOk;
};

// Clicks the item of the window that runs modally, from a timer while its
// modal loop runs; the close box for item 0.
void ClickInModalLater(int delay, StepDialog* dialog, int16_t item)
{
    QTimer::singleShot(delay, [dialog, item] {
        if (item == 0) {
            WindowWidgetOf(dialog)->close();
        } else {
            QWidget* button = ItemWidgetOf(dialog, item);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
}

} // namespace

// A modal run answers as the press that ended it: OK gives 0 whatever a step
// on the way answered, and Cancel or the close box 20002. A refused step is
// still shown when it happens.
TEST(DialogLifecycle, TheRunAnswersAsThePressThatEndedIt)
{
    const struct {
        const char* name;
        StatusCode step;   // the answer of the step pressed first
        int16_t end;       // 1 OK, 2 Cancel, 0 the close box
        StatusCode result;
        size_t alerts;
    } cases[] = {
        {"OK alone", kStatusOk, 1, kStatusOk, 0},
        {"a step cancelled, then OK", kStatusCancelled, 1, kStatusOk, 0},
        {"a step refused aloud, then OK", kStatusIllegalArgument, 1, kStatusOk, 1},
        {"a step cancelled, then Cancel", kStatusCancelled, 2, kStatusCancelled, 0},
        {"a step refused aloud, then the close box", kStatusIllegalArgument, 0, kStatusCancelled, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxRecorder boxes;
        StepDialog dialog;
        dialog.stepAnswer = c.step;
        ClickInModalLater(50, &dialog, 5);
        ClickInModalLater(300, &dialog, c.end);
        EXPECT_EQ(dialog.RunModal(0, nullptr), c.result);
        EXPECT_EQ(MessageBoxRecorder::shown.size(), c.alerts);
        ProcessEvents();
    }
}

namespace {

// Closes itself at a press, as a filter's OK does when its run failed, and
// answers the failure for the framework to show.
class ClosingWithFailureDialog : public CountingDialog {
public:
    using CountingDialog::CountingDialog;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override
    {
        RecordingDialog::ItemHit(event, item);
        Close();
        return kStatusFileFormat;
    }
};

int* g_destroyedCount = nullptr;
int g_destroyedWhileShown = -1;

// The real alert runs the event loop, and every dispatch in it purges the
// objects closed on the way.
UiButton PurgingAlert(const UiMessageBoxRequest&)
{
    KelPurgeObjects();
    g_destroyedWhileShown = *g_destroyedCount;
    return UiButton::Ok;
}

} // namespace

// A modeless dialog closed by its own button with a failure stays whole while
// the failure is on screen, and goes once it has been said (the sanitized
// tree catches the writes into a dialog released under its alert).
TEST(DialogLifecycle, ADialogClosedByAFailingPressOutlivesItsAlert)
{
    TKelObject head; // the head of the chain is never purged: the dialog is not it
    int destroyed = 0;
    g_destroyedCount = &destroyed;
    g_destroyedWhileShown = -1;
    auto* dialog = new ClosingWithFailureDialog(&destroyed);
    ASSERT_EQ(dialog->Create(kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    auto* ok = qobject_cast<QAbstractButton*>(ItemWidgetOf(dialog, 1));
    ASSERT_NE(ok, nullptr);
    const UiMessageBoxHook previous = UiSetMessageBoxHook(PurgingAlert);
    ok->click();
    UiSetMessageBoxHook(previous);
    EXPECT_EQ(g_destroyedWhileShown, 0);
    KelPurgeObjects();
    EXPECT_EQ(destroyed, 1);
    ProcessEvents();
}
