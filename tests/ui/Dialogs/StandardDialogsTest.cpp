// The text entry dialog and the log window.
#include "tests/ui/UiTestSupport.h"
#include "support/ModalEntryAnswer.h"
#include "support/Screenshots.h"

#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/QtPlatformServices.h"
#include "ui/qt/WindowRegistry.h"
#include "foundation/System/PlatformServices.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// What the entry dialog showed, and how the user answers it.
struct EntryScript {
    static inline std::string shownText, selectedText, title, typed;
    static inline int16_t button = 1;

    static int32_t Answer(TDialog* dialog)
    {
        auto* edit = qobject_cast<QLineEdit*>(ItemWidgetOf(dialog, 4));
        if (edit == nullptr) {
            return 0;
        }
        shownText = edit->text().toStdString();
        selectedText = edit->selectedText().toStdString();
        char buffer[256];
        dialog->GetTitle(buffer, sizeof buffer);
        title = buffer;
        if (!typed.empty()) {
            edit->setText(QString::fromStdString(typed));
        }
        QTest::mouseClick(ItemWidgetOf(dialog, button), Qt::LeftButton);
        return 0;
    }

    EntryScript() : previous(UiSetRunModalHook(&Answer))
    {
        shownText.clear();
        selectedText.clear();
        typed.clear();
        button = 1;
    }
    ~EntryScript() { UiSetRunModalHook(previous); }
    UiRunModalHook previous;
};

std::vector<std::string> Rows(TDialog* dialog)
{
    std::vector<std::string> rows;
    if (auto* list = qobject_cast<QListWidget*>(ItemWidgetOf(dialog, 1))) {
        for (int i = 0; i < list->count(); ++i) {
            rows.push_back(list->item(i)->text().toStdString());
        }
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(ItemWidgetOf(dialog, 1))) {
        // A field of lines holds none while it is empty and no line was
        // added (an empty first line leaves it empty too).
        if (lines->document()->isEmpty() && !lines->property("vtHoldsLines").toBool()) return rows;
        for (QTextBlock block = lines->document()->begin(); block.isValid(); block = block.next())
            rows.push_back(block.text().toStdString());
    }
    return rows;
}

} // namespace

TEST(StandardDialogs, EnterStringOkAndCancel)
{
    EntryScript script;
    UiSetAppTitle("Lab");
    char buffer[1024] = "old name";
    script.typed = "new name";
    EXPECT_EQ(UiEnterString(buffer, nullptr), kStatusOk);
    EXPECT_EQ(script.shownText, "old name");
    EXPECT_EQ(script.selectedText, "old name");
    EXPECT_EQ(script.title, "Lab");
    EXPECT_STREQ(buffer, "new name");

    script.typed = "dropped";
    script.button = 2;
    EXPECT_EQ(UiEnterString(buffer, nullptr), kStatusCancelled);
    EXPECT_STREQ(buffer, "new name");
    UiSetAppTitle(nullptr);

    // The entry is cut to the caller's buffer.
    char small[6] = "abc";
    script.typed = "longer text";
    script.button = 1;
    EXPECT_EQ(UiEnterString(small, nullptr, sizeof small), kStatusOk);
    EXPECT_STREQ(small, "longe");
    EXPECT_EQ(UiEnterString(nullptr, nullptr), kStatusIllegalArgument);
    ProcessEvents();
}

// The frame's close box ends a modal entry as its Cancel does, through the
// modal loop the user meets: whatever was typed, the caller hears 20002 and
// keeps what it had, never an OK nobody pressed.
TEST(StandardDialogs, TheCloseBoxOfAModalEntryIsItsCancel)
{
    const struct {
        const char* name;
        std::function<StatusCode()> run;
    } entries[] = {
        {"a text entry",
         [] {
             char buffer[1024] = "89.99 4.75 3.71";
             const StatusCode status = UiEnterString(buffer, nullptr);
             EXPECT_STREQ(buffer, "89.99 4.75 3.71");
             return status;
         }},
        {"the patch count and row length",
         [] {
             int32_t count = -1, rows = -1;
             const StatusCode status = UiSelectRowCol(&count, &rows, nullptr);
             EXPECT_EQ(count, 0);
             EXPECT_EQ(rows, 0);
             return status;
         }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        bool closed = false;
        AnswerNextModalEntry("50 0 0", EntryEnd::CloseBox, &closed);
        EXPECT_EQ(entry.run(), kStatusCancelled);
        EXPECT_TRUE(closed);
        ProcessEvents();
    }
}

TEST(StandardDialogs, LogLines)
{
    TLogDialog log;
    ASSERT_EQ(log.Create(0, nullptr, 0), kStatusOk);
    // CR LF ends the line and then adds an empty one.
    log.WriteText("first\r\nsecond");
    EXPECT_EQ(Rows(&log), (std::vector<std::string>{"first", ""}));
    log.PutChar('\n');
    EXPECT_EQ(Rows(&log), (std::vector<std::string>{"first", "", "second"}));
    log.WriteText(nullptr);
    log.WriteText("");
    EXPECT_EQ(Rows(&log).size(), 3u);

    // Lines keep their first 255 characters; formatting has no length limit.
    const std::string longText(600, 'x');
    log.Print("%s|%d\n", longText.c_str(), 7);
    EXPECT_EQ(Rows(&log).back(), std::string(255, 'x'));
    log.Print("%s", "after\n");
    EXPECT_EQ(Rows(&log).back(), "after");

    // The commands carry their text in the parameter.
    const char* status = "Reading";
    const char* line = "by command\n";
    EXPECT_EQ(KelSendCommandTo(&log, kCmdLogStatusText, reinterpret_cast<intptr_t>(status)), kStatusOk);
    EXPECT_EQ(KelSendCommandTo(&log, kCmdLogWriteText, reinterpret_cast<intptr_t>(line)), kStatusOk);
    char shown[64];
    log.GetItemText(2, shown, sizeof shown);
    EXPECT_STREQ(shown, "Reading");
    EXPECT_EQ(Rows(&log).back(), "by command");

    QTest::mouseClick(ItemWidgetOf(&log, 3), Qt::LeftButton);
    EXPECT_TRUE(Rows(&log).empty());
    log.Close();
    ProcessEvents();
}

TEST(StandardDialogs, LogClearButtonStaysBelowTheLinesOnTheBottomEdge)
{
    TLogDialog log;
    ASSERT_EQ(log.Create(0, nullptr, 0), kStatusOk);
    GfxRect client{}, list{}, clear{};
    log.GetClientRect(&client);
    log.GetItemRect(1, &list);
    log.GetItemRect(3, &clear);
    const int gap = clear.top - list.bottom;
    const int bottomMargin = client.bottom - clear.bottom;
    const int rightMargin = client.right - clear.right;
    ASSERT_GT(gap, 0);
    // The main window hosts the log: it passes through a tiny size while it
    // opens, then takes its own size, and grows when the user enlarges it.
    struct Step {
        GfxPoint size;
        bool roomForLines;
    };
    for (const Step& step : {Step{GfxMakePoint(100, 40), false}, Step{GfxMakePoint(350, 141), true},
                             Step{GfxMakePoint(700, 500), true}, Step{GfxMakePoint(350, 141), true}}) {
        log.ResizeClamped(step.size);
        log.GetClientRect(&client);
        log.GetItemRect(1, &list);
        log.GetItemRect(3, &clear);
        const std::string at = std::to_string(GfxPointH(step.size)) + " x " + std::to_string(GfxPointV(step.size));
        if (step.roomForLines) {
            EXPECT_EQ(clear.top - list.bottom, gap) << at;
        }
        EXPECT_EQ(client.bottom - clear.bottom, bottomMargin) << at;
        EXPECT_EQ(client.right - clear.right, rightMargin) << at;
    }
    log.Close();
    ProcessEvents();
}

namespace {

// A clock that moves only when the test says so.
class SteppedClock : public QtPlatformServices {
public:
    SteppedClock() { PlatformInstall(this); }
    ~SteppedClock() override { PlatformInstall(nullptr); }
    uint64_t TickCount() override { return now; }
    void PumpMessages() override
    {
        ++pumps;
        QtPlatformServices::PumpMessages();
    }
    uint64_t now = 1000;
    int pumps = 0;
};

class CountingProgress : public TStdProgressDlg {
public:
    StatusCode DrawBar(uint32_t value) override
    {
        drawn.push_back(value);
        return TStdProgressDlg::DrawBar(value);
    }
    std::vector<uint32_t> drawn;
};

// The colour of the bar's pixel at a distance from the left of its inside.
QColor BarPixel(TDialog* dialog, int32_t fromLeft)
{
    GfxRect bar;
    dialog->GetItemRect(1, &bar);
    return UiDialogWindowOf(dialog->GetWindow())->Backing().pixelColor(bar.left + 1 + fromLeft, (bar.top + bar.bottom) / 2);
}

} // namespace

TEST(StandardDialogs, ProgressDrawsAtMostEvery50Ms)
{
    TKelObject head;  // the head of the chain is never purged: the dialog is not it
    SteppedClock clock;
    auto* progress = new CountingProgress;
    ASSERT_EQ(progress->Create(kDlgHidden | kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    EXPECT_FALSE(WindowWidgetOf(progress)->isVisible());
    char title[64];
    progress->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Progress");
    progress->drawn.clear();

    const struct {
        uint64_t at;
        uint32_t value;
        bool draws;
    } steps[] = {{1020, 1, false}, {1050, 2, true}, {1080, 3, false}, {1099, 4, false}, {1100, 5, true}};
    for (const auto& step : steps) {
        clock.now = step.at;
        const int pumpsBefore = clock.pumps;
        EXPECT_EQ(UiProgressUpdate(step.value), kStatusOk);
        const bool drawn = std::find(progress->drawn.begin(), progress->drawn.end(), step.value) != progress->drawn.end();
        EXPECT_EQ(drawn, step.draws) << step.at;
        EXPECT_EQ(clock.pumps - pumpsBefore, step.draws ? 1 : 0) << step.at;
    }
    // The first non-zero update showed the dialog.
    EXPECT_TRUE(WindowWidgetOf(progress)->isVisible());
    UiCloseProgress();
    // A closed dialog is no cancel.
    EXPECT_EQ(UiProgressUpdate(6), kStatusOk);
    ProcessEvents();
    KelPurgeObjects();
}

namespace {

// The progress display that is open now, null when none.
TStdProgressDlg* OpenProgressDisplay()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* progress = dynamic_cast<TStdProgressDlg*>(object);
        if (progress != nullptr && progress->IsOpen()) return progress;
    }
    return nullptr;
}

} // namespace

// A run stops only when the user cancels it, and however the display goes
// while its run lasts, that is its Cancel: a run left without it would go on
// with no Cancel and keep the program from answering. File > Close is not
// offered for it.
TEST(StandardDialogs, ProgressStopsOnlyOnCancel)
{
    TKelObject head;  // the head of the chain is never purged: the dialog is not it
    SteppedClock clock;
    const struct {
        const char* name;
        std::function<void(TDialog*)> close;
    } ways[] = {
        {"its Cancel", [](TDialog* dialog) { QTest::mouseClick(ItemWidgetOf(dialog, 2), Qt::LeftButton); }},
        {"its close box", [](TDialog* dialog) { WindowWidgetOf(dialog)->close(); }},
        {"the close a quit sends every window", [](TDialog* dialog) { KelSendCommandTo(dialog, 404, 210); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(UiOpenProgress(false), kStatusOk);
        UiProgressSetText("Reading patches");
        clock.now += 100;
        EXPECT_EQ(UiProgressUpdate(10), kStatusOk);
        TStdProgressDlg* dialog = OpenProgressDisplay();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WindowWidgetOf(dialog)->isVisible());
        char text[64];
        dialog->GetItemText(3, text, sizeof text);
        EXPECT_STREQ(text, "Reading patches");
        // Its Cancel stays reachable above the windows kept on top (the script
        // window that started a run among them).
        EXPECT_EQ(UiWidgetOfHandle(dialog->GetWindow())->windowType(), Qt::Tool);
        TKelEvent fileClose;
        fileClose.InitCommand(dialog, 404, 0);
        EXPECT_FALSE(dialog->IsCommandEnabled(&fileClose));
        way.close(dialog);
        ProcessEvents();
        EXPECT_EQ(OpenProgressDisplay(), nullptr);
        clock.now += 100;
        EXPECT_EQ(UiProgressUpdate(11), kStatusCancelled);
        EXPECT_EQ(UiProgressUpdate(12), kStatusCancelled);
        UiCloseProgress();
        ProcessEvents();
        KelPurgeObjects();
        // A new dialog starts uncancelled.
        ASSERT_EQ(UiOpenProgress(false), kStatusOk);
        EXPECT_EQ(UiProgressUpdate(1), kStatusOk);
        UiCloseProgress();
        ProcessEvents();
        KelPurgeObjects();
    }
}

// A cancel ends the run it was given in and nothing after it: neither an
// update made when no run is open nor a display that no run holds, closed,
// leaves a cancel for the work that follows.
TEST(StandardDialogs, ACancelEndsOnlyItsOwnRun)
{
    TKelObject head;  // the head of the chain is never purged: the dialog is not it
    SteppedClock clock;
    ASSERT_EQ(UiOpenProgress(false), kStatusOk);
    clock.now += 100;
    ASSERT_EQ(UiProgressUpdate(10), kStatusOk);
    ASSERT_NE(OpenProgressDisplay(), nullptr);
    QTest::mouseClick(ItemWidgetOf(OpenProgressDisplay(), 2), Qt::LeftButton);
    EXPECT_EQ(UiProgressUpdate(11), kStatusCancelled);
    UiCloseProgress();
    ProcessEvents();
    KelPurgeObjects();
    EXPECT_EQ(UiProgressUpdate(1), kStatusOk) << "the cancelled run's cancel outlived it";

    {
        TStdProgressDlg unheld;
        ASSERT_EQ(unheld.Create(kDlgHidden, nullptr, 0), kStatusOk);
        unheld.Close();
    }
    ProcessEvents();
    auto* progress = new TStdProgressDlg;
    ASSERT_EQ(progress->Create(kDlgHidden | kDlgDeleteWhenClosed, nullptr, 0), kStatusOk);
    clock.now += 100;
    EXPECT_EQ(UiProgressUpdate(1), kStatusOk) << "a display no run held cancelled the next";
    progress->Close();
    ProcessEvents();
    KelPurgeObjects();
}

// A run inside another (a script run while a filter's run pumps, a filter a
// script applies) shares the display of the run outside. When it ends, the
// display stays for that run and shows its text, scale and bar again, and
// lets every window's messages through as that run asked. A Cancel while
// the inner run lasts ends both: they shared the display that went.
TEST(StandardDialogs, ARunInsideAnotherLeavesTheDisplayToTheRunOutside)
{
    TKelObject head;  // the head of the chain is never purged: the dialog is not it
    SteppedClock clock;
    ASSERT_EQ(UiOpenProgress(false), kStatusOk);
    UiProgressSetMaximum(100);
    UiProgressSetText("Converting");
    clock.now += 100;
    ASSERT_EQ(UiProgressUpdate(40), kStatusOk);
    TStdProgressDlg* dialog = OpenProgressDisplay();
    ASSERT_NE(dialog, nullptr);
    QWidget* window = WindowWidgetOf(dialog);
    const QImage outer = screenshot_test::OnScreen(window);

    ASSERT_EQ(UiOpenProgress(true), kStatusOk);
    EXPECT_EQ(OpenProgressDisplay(), dialog);
    EXPECT_TRUE(dialog->IsOwnWindowOnly());
    UiProgressSetMaximum(1000);
    UiProgressSetText("Running the script");
    clock.now += 100;
    ASSERT_EQ(UiProgressUpdate(900), kStatusOk);
    UiCloseProgress();

    ASSERT_EQ(OpenProgressDisplay(), dialog) << "the run outside lost its display";
    EXPECT_EQ(dialog->GetText(), "Converting");
    EXPECT_EQ(dialog->GetMaximum(), 100u);
    EXPECT_FALSE(dialog->IsOwnWindowOnly());
    EXPECT_EQ(screenshot_test::CountDifferingPixels(screenshot_test::OnScreen(window), outer), 0);
    clock.now += 100;
    EXPECT_EQ(UiProgressUpdate(50), kStatusOk);
    UiCloseProgress();
    EXPECT_EQ(OpenProgressDisplay(), nullptr);
    ProcessEvents();
    KelPurgeObjects();

    ASSERT_EQ(UiOpenProgress(false), kStatusOk);
    clock.now += 100;
    ASSERT_EQ(UiProgressUpdate(10), kStatusOk);
    ASSERT_EQ(UiOpenProgress(true), kStatusOk);
    clock.now += 100;
    ASSERT_EQ(UiProgressUpdate(20), kStatusOk);
    ASSERT_NE(OpenProgressDisplay(), nullptr);
    QTest::mouseClick(ItemWidgetOf(OpenProgressDisplay(), 2), Qt::LeftButton);
    EXPECT_EQ(UiProgressUpdate(21), kStatusCancelled);
    UiCloseProgress();
    EXPECT_EQ(UiProgressUpdate(11), kStatusCancelled);
    UiCloseProgress();
    ProcessEvents();
    KelPurgeObjects();
}

TEST(StandardDialogs, ProgressBarFill)
{
    SteppedClock clock;
    TStdProgressDlg progress;
    ASSERT_EQ(progress.Create(kDlgHidden, nullptr, 0), kStatusOk);
    GfxRect bar;
    progress.GetItemRect(1, &bar);
    const int32_t width = bar.right - bar.left - 2;
    const QColor white(255, 255, 255), highlight(10, 36, 106);

    // Maximum 0 is an empty bar, not a division by zero.
    progress.SetMaximum(0);
    progress.DrawBar(5);
    EXPECT_EQ(BarPixel(&progress, 0), white);
    // A small share still shows the first two pixels.
    progress.SetMaximum(10000);
    progress.DrawBar(11);
    EXPECT_EQ(BarPixel(&progress, 1), highlight);
    EXPECT_EQ(BarPixel(&progress, 3), white);
    // Width times value beyond 32 bits fills the whole bar.
    progress.SetMaximum(0xffffffffu);
    progress.DrawBar(0xffffffffu);
    EXPECT_EQ(BarPixel(&progress, width - 1), highlight);
    progress.DrawBar(0x7fffffffu);
    EXPECT_EQ(BarPixel(&progress, width / 2 - 3), highlight);
    EXPECT_EQ(BarPixel(&progress, width / 2 + 3), white);
    progress.DrawBar(0);
    EXPECT_EQ(BarPixel(&progress, 0), white);
    progress.Close();
    ProcessEvents();
}

namespace {

// Types into the row/column dialog and reports whether OK was enabled after
// each text, then presses a key or a button.
struct RowColScript {
    static inline std::vector<std::pair<std::string, bool>> typed;
    static inline std::string initialColumns, initialRows, title;
    static inline Qt::Key key = Qt::Key_Return;

    static int32_t Answer(TDialog* dialog)
    {
        auto* columns = qobject_cast<QLineEdit*>(ItemWidgetOf(dialog, 4));
        auto* rows = qobject_cast<QLineEdit*>(ItemWidgetOf(dialog, 6));
        if (columns == nullptr || rows == nullptr) {
            return 0;
        }
        initialColumns = columns->text().toStdString();
        initialRows = rows->text().toStdString();
        char buffer[128];
        dialog->GetTitle(buffer, sizeof buffer);
        title = buffer;
        for (auto& [text, enabled] : typed) {
            columns->selectAll();
            QTest::keyClicks(columns, QString::fromStdString(text));
            if (text.empty()) {
                QTest::keyClick(columns, Qt::Key_Backspace);
            }
            enabled = ItemWidgetOf(dialog, 1)->isEnabled();
        }
        QTest::keyClick(columns, key);
        return 0;
    }

    RowColScript() : previous(UiSetRunModalHook(&Answer)) {}
    ~RowColScript() { UiSetRunModalHook(previous); }
    UiRunModalHook previous;
};

} // namespace

TEST(StandardDialogs, RowColEntry)
{
    RowColScript script;
    script.typed = {{"2a", false}, {"0", false}, {"", false}, {"99999999999", false}, {"30", true}};
    script.key = Qt::Key_Return;
    int32_t count = -1, rows = -1;
    EXPECT_EQ(UiSelectRowCol(&count, &rows, nullptr), kStatusOk);
    EXPECT_EQ(script.initialColumns, "24");
    EXPECT_EQ(script.initialRows, "18");
    EXPECT_EQ(script.title, "Testchart Dimension");
    for (const auto& [text, enabled] : script.typed) {
        EXPECT_EQ(enabled, text == "30") << text;
    }
    EXPECT_EQ(count, 30 * 18);
    EXPECT_EQ(rows, 18);

    // Enter on a disabled OK does nothing; Escape cancels.
    script.typed = {{"x", false}};
    script.key = Qt::Key_Return;
    EXPECT_EQ(UiSelectRowCol(&count, &rows, nullptr), kStatusCancelled);
    script.typed = {};
    script.key = Qt::Key_Escape;
    EXPECT_EQ(UiSelectRowCol(&count, &rows, nullptr), kStatusCancelled);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rows, 0);
    ProcessEvents();
}

namespace {

// Shows the rows of the document choice, then picks one by OK or by a
// double click, or cancels.
struct DocumentScript {
    static inline std::vector<std::string> rows;
    static inline int row = -1;
    static inline bool doubleClick = false;
    static inline int16_t button = 1;

    static int32_t Answer(TDialog* dialog)
    {
        auto* list = qobject_cast<QListWidget*>(ItemWidgetOf(dialog, 3));
        if (list == nullptr) {
            return 0;
        }
        rows = Rows3(list);
        if (row >= 0) {
            list->setCurrentRow(row);
            if (doubleClick) {
                emit list->itemDoubleClicked(list->item(row));
                return 0;
            }
        }
        QTest::mouseClick(ItemWidgetOf(dialog, button), Qt::LeftButton);
        return 0;
    }
    static std::vector<std::string> Rows3(QListWidget* list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->count(); ++i) {
            texts.push_back(list->item(i)->text().toStdString());
        }
        return texts;
    }

    DocumentScript() : previous(UiSetRunModalHook(&Answer)) {}
    ~DocumentScript() { UiSetRunModalHook(previous); }
    UiRunModalHook previous;
};

bool NotBeta(TDialog* dialog)
{
    char title[64];
    dialog->GetTitle(title, sizeof title);
    return std::strcmp(title, "Beta") != 0;
}

} // namespace

TEST(StandardDialogs, SelectDocument)
{
    RecordingDialog alpha, beta, gamma, closed;
    for (auto [dialog, title] : {std::pair{&alpha, "Alpha"}, {&beta, "Beta"}, {&gamma, "Gamma"}}) {
        ASSERT_EQ(dialog->Create(0, nullptr, 0), kStatusOk);
        dialog->SetTitle(title);
    }
    DocumentScript script;
    const struct {
        int row;
        bool doubleClick;
        int16_t button;
        TDialog* chosen;
    } cases[] = {
        {1, false, 1, &gamma}, {0, true, 1, &alpha}, {-1, false, 1, nullptr}, {0, false, 2, nullptr},
    };
    for (const auto& c : cases) {
        script.row = c.row;
        script.doubleClick = c.doubleClick;
        script.button = c.button;
        EXPECT_EQ(UiSelectDocument(&NotBeta, nullptr), c.chosen) << c.row << c.button;
        // Open dialogs in chain order; the filtered and the closed ones are left out.
        EXPECT_EQ(script.rows, (std::vector<std::string>{"Alpha", "Gamma"}));
    }
    alpha.Close();
    beta.Close();
    gamma.Close();
    ProcessEvents();
}

TEST(StandardDialogs, EntryDialogsLookAsStored)
{
    char text[1024] = "Lab values";
    TEnterStrDialog entry(text, sizeof text);
    ASSERT_EQ(entry.Create(0, nullptr, 0), kStatusOk);
    TSelectRowColDialog rowCol;
    ASSERT_EQ(rowCol.Create(0, nullptr, 0), kStatusOk);
    // A letter in the columns leaves OK disabled.
    QTest::keyClicks(ItemWidgetOf(&rowCol, 4), "a");
    EXPECT_FALSE(ItemWidgetOf(&rowCol, 1)->isEnabled());
    if (WindowWidgetOf(&entry)->devicePixelRatioF() == 1.0) {
        ProcessEvents();
        EXPECT_EQ(DifferingPixelsFromStored(WindowWidgetOf(&entry), VANTARIS_SOURCE_DIR "/tests/ui/data/701.png"), 0);
        EXPECT_EQ(DifferingPixelsFromStored(WindowWidgetOf(&rowCol), VANTARIS_SOURCE_DIR "/tests/ui/data/305.png"), 0);
    }
    entry.Close();
    rowCol.Close();
    ProcessEvents();
}

// The bar is drawn at once, outside the dialog's paint, as the work goes on:
// after the event loop the screen shows each share, also once another part
// of the dialog was painted anew, as a full paint of the dialog shows it.
TEST(StandardDialogs, ProgressBarReachesTheScreenAsTheWorkGoesOn)
{
    TKelObject head;  // the head of the chain is never purged: the dialog is not it
    SteppedClock clock;
    ASSERT_EQ(UiOpenProgress(false), kStatusOk);
    UiProgressSetMaximum(100);
    clock.now += 100;
    ASSERT_EQ(UiProgressUpdate(1), kStatusOk);
    TDialog* dialog = UiGetFrontDialog();
    ASSERT_NE(dialog, nullptr);
    QWidget* window = WindowWidgetOf(dialog);
    GfxRect bar;
    dialog->GetItemRect(1, &bar);
    const int middle = (bar.top + bar.bottom) / 2;
    const QRgb highlight = qRgb(10, 36, 106);
    for (const uint32_t value : {25u, 60u, 90u}) {
        SCOPED_TRACE(value);
        clock.now += 100;
        ASSERT_EQ(UiProgressUpdate(value), kStatusOk);
        const int end = bar.left + 1 + int((bar.right - bar.left - 2) * value / 100);
        QImage screen = screenshot_test::OnScreen(window);
        EXPECT_EQ(screen.pixel(end - 4, middle), highlight);
        EXPECT_NE(screen.pixel(end + 4, middle), highlight);
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
        UiProgressSetText(value == 60u ? "Writing" : "Reading");
        screen = screenshot_test::OnScreen(window);
        EXPECT_EQ(screen.pixel(end - 4, middle), highlight);
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    }
    UiCloseProgress();
    ProcessEvents();
    KelPurgeObjects();
}

// A long log costs no more per line than a short one: a line is added at the
// end of the log's text, what stands before it is neither rewritten nor laid
// out again, and only the lines in view are ever laid out. (A list laid out
// all its rows for every line added: a chatty script slowed with the log.)
TEST(StandardDialogs, TheLogAddsEachLineAtItsEndAlone)
{
    TLogDialog log;
    ASSERT_EQ(log.Create(0, nullptr, 0), kStatusOk);
    log.Show();
    auto* lines = qobject_cast<QPlainTextEdit*>(ItemWidgetOf(&log, 1));
    ASSERT_NE(lines, nullptr) << "the log's lines are no field that adds at its end";
    for (int i = 0; i < 20000; ++i) log.Print("line %d\n", i);
    ProcessEvents();
    struct Change {
        int position, removed, added;
    };
    std::vector<Change> changes;
    QObject::connect(lines->document(), &QTextDocument::contentsChange,
                     [&changes](int position, int removed, int added) { changes.push_back({position, removed, added}); });
    int end = lines->document()->characterCount() - 1;
    for (int i = 0; i < 100; ++i) {
        const std::string line = "and one more, " + std::to_string(i);
        log.Print("%s\n", line.c_str());
        ASSERT_FALSE(changes.empty());
        for (const Change& change : changes) {
            EXPECT_EQ(change.removed, 0) << "line " << i;
            EXPECT_GE(change.position, end) << "line " << i;
        }
        changes.clear();
        end = lines->document()->characterCount() - 1;
    }
    ProcessEvents();
    EXPECT_EQ(Rows(&log).size(), 20100u);
    EXPECT_EQ(Rows(&log).back(), "and one more, 99");
    // The view follows the last line.
    EXPECT_EQ(lines->verticalScrollBar()->value(), lines->verticalScrollBar()->maximum());
    int laidOut = 0;
    for (QTextBlock block = lines->document()->begin(); block.isValid(); block = block.next())
        if (block.layout() != nullptr && block.layout()->lineCount() > 0) ++laidOut;
    EXPECT_LT(laidOut, 200) << "of 20100 lines";
    log.Close();
    ProcessEvents();
}

// A progress window that holds the program (a script's run lets only its
// messages through) opens as the active window with the focus, taking it
// from the window that started the run, so that Escape reaches it at once;
// Escape is its Cancel.
TEST(StandardDialogs, AProgressWindowTakesTheFocusAndEscapeCancels)
{
    TKelObject head;  // the head of the chain is never purged: the dialog is not it
    SteppedClock clock;
    TLogDialog starter;
    ASSERT_EQ(starter.Create(0, nullptr, 0), kStatusOk);
    starter.Activate();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), WindowWidgetOf(&starter), 10000);
    ASSERT_EQ(UiOpenProgress(true), kStatusOk);
    clock.now += 100;
    EXPECT_EQ(UiProgressUpdate(10), kStatusOk);
    TStdProgressDlg* dialog = OpenProgressDisplay();
    ASSERT_NE(dialog, nullptr);
    QWidget* window = WindowWidgetOf(dialog);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != nullptr && window->isAncestorOf(QApplication::focusWidget()),
                             10000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    clock.now += 100;
    EXPECT_EQ(UiProgressUpdate(11), kStatusCancelled);
    UiCloseProgress();
    starter.Close();
    ProcessEvents();
    KelPurgeObjects();
    // A new display starts uncancelled: the cancel stays with this test.
    ASSERT_EQ(UiOpenProgress(false), kStatusOk);
    UiCloseProgress();
    ProcessEvents();
    KelPurgeObjects();
}
