// Windows that a loop holds while the event loop runs, driven as their user
// drives them. A 3-D view flicked with the mouse keeps turning; each
// command, drop and tool that reaches the window while it turns either ends
// the turning and is carried out, or is refused while it turns, and its
// menu item shows which. Afterwards the window shows on the screen what a
// full repaint shows. Edits sent to a window while a filter runs on its
// content are refused, so that the run's result loses none of them.
#include "DocumentTestSupport.h"

#include "app/KVSMenus.h"
#include "app/shell/MainFrame.h"
#include "filters/FilterDialog.h"
#include "support/FileDialogAnswer.h"
#include "support/Screenshots.h"
#include "support/TempFolder.h"
#include "support/TestGridFilter.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/Displays/ColorInfoDialog.h"
#include "ui/Windows/Menus.h"
#include "ui/Windows/UiHooks.h"
#include "ui/Windows/UiWindows.h"
#include "ui/qt/DialogWindow.h"
#include "ui/qt/WindowRegistry.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

// The command the menu bar routes for the item of a menu shown as the text
// (without its shortcut); 0 when there is none.
int32_t MenuItemId(int32_t menu, const std::string& text)
{
    TMenu* found = FindMenu(menu);
    if (found == nullptr || found->GetRecord() == nullptr) return 0;
    for (const MenuItemRecord& item : found->GetRecord()->items) {
        std::string shown;
        for (char c : item.text) {
            if (c == '\t') break;
            if (c != '&') shown += c;
        }
        if (!item.separator && item.submenu == nullptr && shown == text) return item.command;
    }
    return 0;
}

// Whether the menu bar shows the item enabled now.
bool MenuItemEnabled(int32_t id)
{
    UiUpdateMenus(true);
    TMenu* menu = FindMenu(id / 100);
    if (menu == nullptr || menu->GetRecord() == nullptr) return false;
    for (const MenuItemRecord& item : menu->GetRecord()->items)
        if (item.command == id) return item.enabled;
    return false;
}

QWidget* WidgetOf(TDialog* window) { return UiWidgetOfHandle(window->GetWindow()); }

// What a flick saw.
struct FlickSeen {
    bool turningAfterRelease = false; // the view went on turning on its own
    bool endedByAction = false;       // the action ended it (no press needed)
};

class HeldWindow : public MenuDocumentFixture {
protected:
    // A window over a Lab chart read from a file (so that Revert has one to
    // read), with its 3-D view on, in front.
    TTestChartDialog* OpenTurnableWindow()
    {
        const std::string path = folder_.File("chart.txt");
        TTestChartDialog* writer = OpenWindowOn(MakeLabDocument(24, 6), "chart");
        EXPECT_EQ(KelSendCommandTo(writer, 213, reinterpret_cast<intptr_t>(path.c_str())), kStatusOk);
        CloseAllDocumentWindows();
        TTestChartDialog* window = OpenFileInWindow(path);
        if (window == nullptr) return nullptr;
        window->Activate();
        EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuTools, "3D View")), kStatusOk);
        EXPECT_TRUE(window->IsPlaneView());
        QCoreApplication::processEvents();
        return window;
    }

    // Presses in the middle of the 3-D view, moves the mouse sideways in
    // three steps with the event loop running between them and releases at
    // once, so that the view keeps turning (the clock stands still between
    // the last move and the release and runs 50 ms a step after it). The
    // action is taken once while the view turns (or, with inDrag, while the
    // button is still held). A view still turning some steps later is
    // stopped as its user stops it: a press and a release.
    FlickSeen Flick(TTestChartDialog* window, const std::function<void()>& action, bool inDrag = false)
    {
        FlickSeen seen;
        QWidget* widget = WidgetOf(window);
        const GfxRect grid = window->GetGridRect();
        QPoint local((grid.left + grid.right) / 2, (grid.top + grid.bottom) / 2);
        auto moveTo = [&](QPoint point) {
            const GfxPoint global = window->LocalToGlobal(GfxMakePoint(point.x(), point.y()));
            services.ownMouse = true;
            services.mouseX = GfxPointH(global);
            services.mouseY = GfxPointV(global);
        };
        services.ownClock = true;
        services.now = 100000;
        moveTo(local);
        int tick = 0;
        bool pressedAgain = false, acted = false;
        QTimer script;
        QObject::connect(&script, &QTimer::timeout, [&] {
            ++tick;
            if (tick <= 3) {
                local += QPoint(20, 0);
                moveTo(local);
                QTest::mouseMove(widget, local);
                services.now += 10;
                if (inDrag && tick == 2) {
                    acted = true;
                    action();
                }
            } else if (tick == 4) {
                QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local);
            } else if (tick < 8) {
                services.now += 50;
                seen.turningAfterRelease = window->IsRotating();
            } else if (tick == 8 && !inDrag) {
                acted = true;
                action();
            } else if (tick == 14 && window->IsRotating()) {
                pressedAgain = true;
                QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, local);
            } else if (tick == 16 && pressedAgain) {
                QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local);
            } else {
                services.now += 50;
            }
        });
        script.start(10);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, local);
        // An action that ended the turning returns here before the script
        // pressed again; one refused leaves the view turning until then.
        seen.endedByAction = acted && !pressedAgain;
        script.stop();
        // A drag that the action ended leaves the button held.
        if (inDrag && window->IsOpen()) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local);
        services.ownMouse = false;
        services.ownClock = false;
        return seen;
    }

    TempFolder folder_;
    FileDialogAnswer noFile_{""};
};

// The squares of the 3-D view lie anywhere in the grid's item, also where
// the grid of a long or a narrow chart leaves the item empty: every turn,
// by the drag and after the release, shows the whole view as a full paint
// of the window shows it.
TEST_F(HeldWindow, EveryTurnShowsTheWholeViewWhateverTheShapeOfTheChart)
{
    // 30 patches in one row, one column and rows of 6.
    for (const int32_t rowLength : {1, 30, 6}) {
        SCOPED_TRACE(rowLength);
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(30, rowLength), "chart");
        window->Activate();
        ASSERT_EQ(RouteMenuCommand(MenuItemId(kMenuTools, "3D View")), kStatusOk);
        QCoreApplication::processEvents();
        for (const bool inDrag : {true, false}) {
            int differing = -2;
            Flick(window, [&] { differing = screenshot_test::PixelsOnScreenNotRepainted(WidgetOf(window)); }, inDrag);
            EXPECT_EQ(differing, 0) << (inDrag ? "while dragged" : "after the release");
        }
        CloseAllDocumentWindows();
    }
}

// One action on the turning window.
struct TurnCase {
    const char* name;
    int32_t menu;     // the action is this menu item (0: see act)
    const char* item;
    // Sets the window up before the flick (may be null).
    std::function<void(TTestChartDialog*)> prepare;
    // The action when it is no menu item.
    std::function<void(TTestChartDialog*)> act;
    bool ends;        // it ends the turning and is carried out; else refused while it turns
    // What the window shows once it was carried out (may be null).
    std::function<void(TTestChartDialog*)> check;
    bool inDrag = false;
};

int32_t CountOf(TTestChartDialog* window)
{
    return window->GetDocument() != nullptr ? window->GetDocument()->GetCount() : -1;
}

void SelectFirst(TTestChartDialog* window, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) window->SetSelected(i, true);
}

void DeleteTwo(TTestChartDialog* window)
{
    SelectFirst(window, 2);
    EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuEdit, "Delete")), kStatusOk);
    EXPECT_EQ(CountOf(window), 22);
}

TEST_F(HeldWindow, EachActionOnATurningViewEndsTheTurningFirstOrIsRefused)
{
    const std::string dropped = folder_.File("dropped.txt");
    {
        TTestChartDialog* writer = OpenWindowOn(MakeLabDocument(10, 5), "dropped");
        ASSERT_EQ(KelSendCommandTo(writer, 213, reinterpret_cast<intptr_t>(dropped.c_str())), kStatusOk);
        CloseAllDocumentWindows();
    }
    const std::vector<TurnCase> cases = {
        {"3D View off", kMenuTools, "3D View", nullptr, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_FALSE(w->IsPlaneView()); }},
        {"3D View off while the button is held", kMenuTools, "3D View", nullptr, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_FALSE(w->IsPlaneView()); }, true},
        {"Mode CMY", kMenuMode, "CMY", nullptr, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_EQ(w->GetDocument()->GetColorDataType(), kColorCMY); }},
        {"Undo", kMenuEdit, "Undo", DeleteTwo, nullptr, true, [](TTestChartDialog* w) { EXPECT_EQ(CountOf(w), 24); }},
        {"Revert", kMenuFile, "Revert", DeleteTwo, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_EQ(CountOf(w), 24); }},
        {"Clear", kMenuEdit, "Clear", nullptr, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_EQ(w->GetDocument(), nullptr); }},
        {"Cut", kMenuEdit, "Cut", [](TTestChartDialog* w) { SelectFirst(w, 3); }, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_EQ(CountOf(w), 21); }},
        {"Paste", kMenuEdit, "Paste",
         [](TTestChartDialog* w) {
             SelectFirst(w, 3);
             EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuEdit, "Copy")), kStatusOk);
         },
         nullptr, true, [](TTestChartDialog* w) { EXPECT_NE(CountOf(w), 24); }},
        {"Paste Selection", kMenuEdit, "Paste Selection",
         [](TTestChartDialog* w) {
             SelectFirst(w, 5);
             EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuEdit, "Copy Selection")), kStatusOk);
             w->ClearSelection();
         },
         nullptr, true, [](TTestChartDialog* w) { EXPECT_EQ(w->SelectedCount(), 5); }},
        {"Add One Patch", kMenuEdit, "Add One Patch", nullptr, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_EQ(CountOf(w), 25); }},
        {"Delete", kMenuEdit, "Delete", [](TTestChartDialog* w) { SelectFirst(w, 2); }, nullptr, true,
         [](TTestChartDialog* w) { EXPECT_EQ(CountOf(w), 22); }},
        {"Rotate Selection", kMenuEdit, "Rotate Selection", [](TTestChartDialog* w) { SelectFirst(w, 2); }, nullptr,
         true, [](TTestChartDialog* w) { EXPECT_EQ(ColorOf(w->GetDocument(), 0)[0], 11); }},
        {"Add Gradient...", kMenuEdit, "Add Gradient...", nullptr, nullptr, true, nullptr},
        {"New Patches...", kMenuEdit, "New Patches...", nullptr, nullptr, true, nullptr},
        {"a document dropped in its place", 0, nullptr, nullptr,
         [&dropped](TTestChartDialog* w) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             static_cast<QObject*>(WidgetOf(w))->event(&drop);
         },
         true, [](TTestChartDialog* w) { EXPECT_EQ(CountOf(w), 10); }},
        {"its height set in the Info window", 0, nullptr,
         [](TTestChartDialog*) { EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuFile, "Info")), kStatusOk); },
         [](TTestChartDialog*) {
             // Height (item 10) and Set (item 13) of the Info window.
             THandleColorInfoDlg* info = ColorInfoFindOpen();
             ASSERT_NE(info, nullptr);
             info->SetItemText(10, "3");
             info->ItemHit(nullptr, 13);
         },
         true,
         [](TTestChartDialog* w) {
             EXPECT_EQ(w->GetDocument()->GetHeight(), 3);
             ColorInfoFindOpen()->Close();
         }},
        {"a resize", 0, nullptr, nullptr,
         [](TTestChartDialog* w) { w->Resize(GfxMakePoint(640, 520)); }, false, nullptr},
        {"another window's Mode", 0, nullptr,
         [](TTestChartDialog*) { OpenWindowOn(MakeLabDocument(12, 4), "other"); },
         [](TTestChartDialog* w) {
             TTestChartDialog* other = OpenChartWindows().back();
             other->Activate();
             EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuMode, "CMY")), kStatusOk);
             EXPECT_EQ(other->GetDocument()->GetColorDataType(), kColorCMY);
             w->Activate();
         },
         false, nullptr},
        {"Close", kMenuFile, "Close", nullptr, nullptr, false,
         [](TTestChartDialog* w) { EXPECT_TRUE(w->IsOpen()); }},
        {"the close box", 0, nullptr, nullptr,
         [](TTestChartDialog* w) { UiDialogWindowOf(w->GetWindow())->Send(kWmSysCommand, kScClose, 0); }, false,
         [](TTestChartDialog* w) { EXPECT_TRUE(w->IsOpen()); }},
        {"Quit", kMenuFile, "Quit", nullptr, nullptr, false,
         [](TTestChartDialog* w) { EXPECT_TRUE(w->IsOpen()); }},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window = OpenTurnableWindow();
        ASSERT_NE(window, nullptr);
        if (c.prepare) c.prepare(window);
        window->Activate();
        const int32_t id = c.menu != 0 ? MenuItemId(c.menu, c.item) : 0;
        if (c.menu != 0) {
            ASSERT_NE(id, 0) << c.item;
        }
        // Each action is one the window takes while its view stands still.
        if (c.menu != 0 && c.ends) {
            EXPECT_TRUE(MenuItemEnabled(id));
        }
        bool shownEnabled = true;
        const FlickSeen seen = Flick(
            window,
            [&] {
                if (id == 0) return c.act(window);
                // What the menu shows while the view turns is what it does.
                shownEnabled = MenuItemEnabled(id);
                RouteMenuCommand(id);
            },
            c.inDrag);
        if (!c.inDrag) {
            EXPECT_TRUE(seen.turningAfterRelease);
        }
        EXPECT_EQ(seen.endedByAction, c.ends);
        if (id != 0) {
            EXPECT_EQ(shownEnabled, c.ends);
        }
        EXPECT_FALSE(window->IsRotating());
        if (c.check) c.check(window);
        // Every turned view or grid shown equals a full repaint.
        if (window->IsOpen()) {
            EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(WidgetOf(window)), 0);
        }
        CloseAllDocumentWindows();
    }
}

// Every filter of the Filter menus that a Lab chart enables, chosen while
// its 3-D view turns: the turning ends first, then the filter opens (its
// windows cancelled) on the window.
TEST_F(HeldWindow, EveryFilterChosenWhileTheViewTurnsEndsTheTurningFirst)
{
    for (const int32_t menu : {kMenuMode, kMenuCIEFilter, kMenuOtherFilter, kMenuModeFilter, kMenuLayoutFilter}) {
        TMenu* found = FindMenu(menu);
        ASSERT_NE(found, nullptr);
        std::vector<int32_t> ids;
        for (const MenuItemRecord& item : found->GetRecord()->items)
            if (!item.separator && item.submenu == nullptr && item.command != 0) ids.push_back(item.command);
        for (const int32_t id : ids) {
            TTestChartDialog* window = OpenTurnableWindow();
            ASSERT_NE(window, nullptr);
            if (!MenuItemEnabled(id)) {
                CloseAllDocumentWindows();
                continue;
            }
            SCOPED_TRACE(id);
            const FlickSeen seen = Flick(window, [&] { RouteMenuCommand(id); });
            EXPECT_TRUE(seen.turningAfterRelease);
            EXPECT_TRUE(seen.endedByAction);
            EXPECT_FALSE(window->IsRotating());
            if (window->IsOpen()) {
                EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(WidgetOf(window)), 0);
            }
            CloseAllDocumentWindows();
        }
    }
}

// The framework command of a menu item.
int16_t CommandOf(int32_t id)
{
    TMenu* menu = FindMenu(id / 100);
    if (menu == nullptr) return 0;
    TKelEvent event;
    menu->MakeItemEvent(id % 100, &event);
    return static_cast<int16_t>(event.GetCommandCode());
}

// The edits that stayed enabled while a filter ran on a data set, and
// Revert, Close and Quit, chosen in the menu and sent straight to the
// window (as another window would) while the run lets events through: the
// menu shows them greyed, they are refused, and the run's result is the
// whole content filtered, with nothing added, cut or pasted meanwhile.
TEST_F(HeldWindow, EditsSentWhileAFilterRunsAreRefused)
{
    const std::pair<int32_t, const char*> edits[] = {
        {kMenuEdit, "Cut"},           {kMenuEdit, "Paste"},          {kMenuEdit, "Paste Selection"},
        {kMenuEdit, "Add One Patch"}, {kMenuEdit, "New Patches..."}, {kMenuEdit, "Add Gradient..."},
        {kMenuFile, "Revert"},        {kMenuFile, "Close"},          {kMenuFile, "Quit"},
    };
    for (const auto& [menu, text] : edits) {
        SCOPED_TRACE(text);
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(120, 12), "chart");
        ASSERT_NE(window, nullptr);
        window->Activate();
        SelectFirst(window, 2);
        EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuEdit, "Copy Selection")), kStatusOk);
        EXPECT_EQ(RouteMenuCommand(MenuItemId(kMenuEdit, "Copy")), kStatusOk);
        const std::vector<double> before = ColorOf(window->GetDocument(), 5);
        const int32_t id = MenuItemId(menu, text);
        ASSERT_NE(id, 0);
        bool reached = false, shownEnabled = true;
        StatusCode sent = kStatusOk;
        TestFilterSwitches switches;
        switches.onPatch = [&](int32_t index) {
            if (index != 10) return;
            reached = true;
            // The user turns from the filter window to the chart.
            window->Activate();
            QCoreApplication::processEvents();
            shownEnabled = MenuItemEnabled(id);
            RouteMenuCommand(id);
            sent = KelSendCommandTo(window, CommandOf(id), 0);
        };
        auto* filter = new TestGridFilter(switches);
        filter->Retain();
        filter->SetEnabled(true);
        ASSERT_EQ(window->AttachFilter(filter, false), kStatusOk);
        EXPECT_EQ(filter->Apply(), kStatusOk);
        EXPECT_TRUE(reached);
        EXPECT_FALSE(shownEnabled);
        EXPECT_EQ(sent, kStatusCancelled);
        ASSERT_TRUE(window->IsOpen());
        ASSERT_NE(window->GetDocument(), nullptr);
        EXPECT_EQ(CountOf(window), 120);
        const std::vector<double> after = ColorOf(window->GetDocument(), 5);
        for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-6);
        // Once the run is over the window takes edits again.
        window->Activate();
        EXPECT_TRUE(MenuItemEnabled(MenuItemId(kMenuEdit, "Add One Patch")));
        CloseAllDocumentWindows();
        filter->Release();
    }
}

// What the user does while a new name is asked for: a while passes and the
// program idles, then the name is typed and OK pressed.
DocumentTestServices* g_promptClock = nullptr;
UiRunModalHook g_answerPrompt = nullptr;
int32_t g_runsDuringPrompt = 0;
TestGridFilter* g_promptFilter = nullptr;

int32_t IdleThenAnswer(TDialog* dialog)
{
    const int32_t runs = g_promptFilter->runs;
    g_promptClock->now += 5000;
    for (int i = 0; i < 3; ++i) {
        KelBroadcastIdle();
        QCoreApplication::processEvents();
    }
    g_runsDuringPrompt += g_promptFilter->runs - runs;
    return g_answerPrompt(dialog);
}

// A filter's deferred re-run that falls due while the new name of a selected
// patch is asked for waits for the answer: the run would replace the data
// set that the renaming then writes the name into. Once the prompt is
// answered the run takes place at the next idle time.
TEST_F(HeldWindow, AReRunFallingDueWhileAPatchIsRenamedWaitsForTheAnswer)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4), "chart");
    ASSERT_NE(window, nullptr);
    auto* filter = new TestGridFilter;
    filter->Retain();
    filter->SetEnabled(true);
    ASSERT_EQ(window->AttachFilter(filter, false), kStatusOk);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    window->SetSelected(3, true);
    services.ownClock = true;
    services.now = 1000;
    filter->ScheduleApply();
    const int32_t runsBefore = filter->runs;
    {
        ModalScript script;
        ModalScript::answers = {ModalScript::Text("Renamed")};
        g_promptClock = &services;
        g_promptFilter = filter;
        g_runsDuringPrompt = 0;
        g_answerPrompt = UiSetRunModalHook(IdleThenAnswer);
        EXPECT_EQ(KelSendCommandTo(window, 313, 0), kStatusOk);
        UiSetRunModalHook(g_answerPrompt);
    }
    EXPECT_EQ(g_runsDuringPrompt, 0);
    EXPECT_EQ(filter->runs, runsBefore);
    EXPECT_TRUE(filter->IsRerunPending());
    KelBroadcastIdle();
    EXPECT_EQ(filter->runs, runsBefore + 1);
    EXPECT_FALSE(filter->IsRerunPending());
    CloseAllDocumentWindows();
    filter->Release();
}

} // namespace
