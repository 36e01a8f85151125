// The bridge from user actions to ItemHit and events: per control and action
// the item, event kind and flags the dialog sees, and what it must not see.
#include "tests/ui/UiTestSupport.h"

#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/ItemWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <functional>
#include <utility>
#include <vector>

namespace {

class Bridge : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        dialog.SetMouseEvents(true);
        dialog.AddListItem(10, "first", false);
        dialog.AddListItem(10, "second", false);
        dialog.AddListItem(11, "one", false);
        dialog.AddListItem(11, "two", false);
        WindowWidgetOf(&dialog)->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(WindowWidgetOf(&dialog)));
        ProcessEvents();
        dialog.hits.clear();
    }
    void TearDown() override
    {
        dialog.Close();
        ProcessEvents();
    }
public:
    QPoint Centre(int16_t item) { return ItemWidgetOf(&dialog, item)->geometry().center(); }

    RecordingDialog dialog;
};

} // namespace

TEST_F(Bridge, UserActionsReachItemHit)
{
    struct Case {
        const char* action;
        std::function<void(Bridge*)> act;
        int16_t item;
        bool hasEvent;
        int32_t kind;
        uint32_t notify;
        bool doubleClick;
    };
    const Case cases[] = {
        {"push button click", [](Bridge* b) { QTest::mouseClick(ItemWidgetOf(&b->dialog, 2), Qt::LeftButton); }, 2,
         false, 0, 0, false},
        {"check box click", [](Bridge* b) { QTest::mouseClick(ItemWidgetOf(&b->dialog, 5), Qt::LeftButton); }, 5,
         false, 0, 0, false},
        {"radio click", [](Bridge* b) { QTest::mouseClick(ItemWidgetOf(&b->dialog, 8), Qt::LeftButton); }, 8, false,
         0, 0, false},
        {"list box selection",
         [](Bridge* b) {
             auto* list = static_cast<QListWidget*>(ItemWidgetOf(&b->dialog, 10));
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
         },
         10, false, 0, 0, false},
        {"combo box choice",
         [](Bridge* b) {
             auto* combo = static_cast<QComboBox*>(ItemWidgetOf(&b->dialog, 11));
             combo->setFocus();
             emit combo->activated(1);
         },
         11, false, 0, 0, false},
        {"trackbar move",
         [](Bridge* b) {
             static_cast<QSlider*>(ItemWidgetOf(&b->dialog, 13))->triggerAction(QAbstractSlider::SliderPageStepAdd);
         },
         13, false, 0, 0, false},
        {"up arrow",
         [](Bridge* b) {
             QTest::mouseClick(static_cast<UpDownWidget*>(ItemWidgetOf(&b->dialog, 15))->UpButton(), Qt::LeftButton);
         },
         15, true, 0, kKelNotifySpinDown, false},
        {"down arrow",
         [](Bridge* b) {
             QTest::mouseClick(static_cast<UpDownWidget*>(ItemWidgetOf(&b->dialog, 15))->DownButton(),
                               Qt::LeftButton);
         },
         15, true, 0, kKelNotifySpinUp, false},
        {"static click passes to the dialog",
         [](Bridge* b) { QTest::mousePress(WindowWidgetOf(&b->dialog), Qt::LeftButton, {}, b->Centre(3)); }, 3, true,
         kKelEventMouseDown, 0, false},
        {"hidden item still found under the point",
         [](Bridge* b) { QTest::mousePress(WindowWidgetOf(&b->dialog), Qt::LeftButton, {}, b->Centre(18)); }, 18,
         true, kKelEventMouseDown, 0, false},
        // Typing goes on until another control is used (Bridge.TypingIs...):
        // the actions after it use none.
        {"typing into an edit",
         [](Bridge* b) { QTest::keyClick(ItemWidgetOf(&b->dialog, 4), Qt::Key_X); }, 4, false, 0, 0, false},
        {"Enter presses the default button",
         [](Bridge* b) { QTest::keyClick(WindowWidgetOf(&b->dialog), Qt::Key_Return); }, 1, false, 0, 0, false},
        {"Escape presses Cancel", [](Bridge* b) { QTest::keyClick(WindowWidgetOf(&b->dialog), Qt::Key_Escape); }, 2,
         false, 0, 0, false},
    };
    for (const Case& c : cases) {
        dialog.hits.clear();
        c.act(this);
        ProcessEvents();
        QTest::mouseRelease(WindowWidgetOf(&dialog), Qt::LeftButton, {}, QPoint(1, 1));
        ASSERT_GE(dialog.hits.size(), 1u) << c.action;
        const ItemHitRecord& hit = dialog.hits.front();
        EXPECT_EQ(hit.item, c.item) << c.action;
        EXPECT_EQ(hit.hasEvent, c.hasEvent) << c.action;
        if (c.hasEvent) {
            EXPECT_EQ(hit.kind, c.kind) << c.action;
            EXPECT_EQ(hit.notifyCode, c.notify) << c.action;
            EXPECT_EQ(hit.doubleClick, c.doubleClick) << c.action;
        }
    }
}

// A key typed into the edit, then the typing ended or dropped as a person
// does it: leaving the edit by Tab or a click elsewhere, Return, using
// another control (its slider pressed or wheeled, a spin stepped, the
// dialog's own area pressed) tells the dialog first that the typing is done
// (an item hit of the edit, notify code kKelNotifyTypingDone), before that
// control's own hit; Cancel and Escape drop it and say nothing.
TEST_F(Bridge, TypingIsDoneBeforeAnotherControlActsAndDroppedByCancel)
{
    QWidget* window = WindowWidgetOf(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* slider = static_cast<QSlider*>(ItemWidgetOf(&dialog, 13));
    const struct {
        const char* action;
        std::function<void()> act;
        bool done;
        int16_t then;  // the item hit after it; 0: none
    } cases[] = {
        {"Tab", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }, true, 0},
        {"Return", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, true, 1},
        {"slider pressed", [slider] { QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, 4)); },
         true, 13},
        {"slider wheeled",
         [slider] {
             QWheelEvent wheel(QPointF(4, 4), slider->mapToGlobal(QPointF(4, 4)), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(slider, &wheel);
         },
         true, 13},
        {"spin stepped",
         [this] {
             QTest::mouseClick(static_cast<UpDownWidget*>(ItemWidgetOf(&dialog, 15))->UpButton(), Qt::LeftButton);
         },
         true, 15},
        {"dialog pressed", [this, window] { QTest::mousePress(window, Qt::LeftButton, {}, Centre(3)); }, true, 3},
        {"Cancel clicked", [this] { QTest::mouseClick(ItemWidgetOf(&dialog, 2), Qt::LeftButton); }, false, 2},
        {"Escape", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QWidget* edit = ItemWidgetOf(&dialog, 4);
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; }));
        QTest::keyClick(edit, Qt::Key_X);
        ProcessEvents();
        dialog.hits.clear();
        c.act();
        ProcessEvents();
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(1, 1));
        std::vector<std::pair<int16_t, uint32_t>> hits;
        for (const ItemHitRecord& hit : dialog.hits) hits.emplace_back(hit.item, hit.notifyCode);
        std::vector<std::pair<int16_t, uint32_t>> expected;
        if (c.done) expected.emplace_back(4, kKelNotifyTypingDone);
        if (c.then != 0) {
            ASSERT_FALSE(hits.empty());
            expected.emplace_back(c.then, hits.back().second);
        }
        EXPECT_EQ(hits, expected);
        // Done once: a second action ends nothing more.
        dialog.hits.clear();
        QTest::mouseClick(ItemWidgetOf(&dialog, 5), Qt::LeftButton);
        ASSERT_FALSE(dialog.hits.empty());
        EXPECT_EQ(dialog.hits.front().item, c.done ? 5 : 4);
        QTest::mouseClick(ItemWidgetOf(&dialog, 5), Qt::LeftButton);
    }
}

// Return presses the dialog's default button (without one, a push button
// numbered 1) and Escape its Cancel, whatever else carries those numbers: a
// check box, a label or a button of another purpose is never pressed by a
// key. A panel shown inside another window has the keys it has no button for
// go to that window's buttons. The keys are typed into an edit, from which
// they travel on as a person's do.
TEST(DialogKeys, ReturnAndEscapePressOnlyTheDefaultButtonAndTheCancel)
{
    const struct {
        const char* layout;
        int16_t number;       // the dialog the key is typed into
        int16_t host;         // the window it is shown inside (0: none)
        int16_t edit;         // the edit that has the key
        Qt::Key key;
        std::vector<int16_t> hits;      // the item hits of the dialog
        std::vector<int16_t> hostHits;  // the item hits of the window around it
    } cases[] = {
        {"panel, Return", 905, 906, 3, Qt::Key_Return, {}, {9}},
        {"panel, Escape", 905, 906, 3, Qt::Key_Escape, {}, {2}},
        {"plotter, Return", 907, 0, 4, Qt::Key_Return, {}, {}},
        {"plotter, Escape", 907, 0, 4, Qt::Key_Escape, {}, {}},
        {"check box 2, Return", 908, 0, 3, Qt::Key_Return, {38}, {}},
        {"check box 2, Escape", 908, 0, 3, Qt::Key_Escape, {}, {}},
        {"plain OK, Return", 909, 0, 3, Qt::Key_Return, {1}, {}},
        {"plain OK, Escape", 909, 0, 3, Qt::Key_Escape, {2}, {}},
        {"every control, Enter", 900, 0, 4, Qt::Key_Enter, {1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        RecordingDialog host(c.host);
        RecordingDialog dialog(c.number);
        if (c.host != 0) {
            ASSERT_EQ(host.Create(0, nullptr, 0), kStatusOk);
            ASSERT_EQ(dialog.Create(kDlgAnchored, host.GetWindow(), 8), kStatusOk);
        } else {
            ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        }
        ProcessEvents();
        const bool checked = c.number == 905 && static_cast<QCheckBox*>(ItemWidgetOf(&dialog, 1))->isChecked();
        dialog.hits.clear();
        host.hits.clear();
        QTest::keyClick(ItemWidgetOf(&dialog, c.edit), c.key);
        ProcessEvents();
        std::vector<int16_t> hits, hostHits;
        for (const ItemHitRecord& hit : dialog.hits) hits.push_back(hit.item);
        for (const ItemHitRecord& hit : host.hits) hostHits.push_back(hit.item);
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(hostHits, c.hostHits);
        if (c.number == 905) {
            EXPECT_EQ(static_cast<QCheckBox*>(ItemWidgetOf(&dialog, 1))->isChecked(), checked);
        }
        dialog.Close();
        if (host.IsOpen()) host.Close();
        ProcessEvents();
    }
}

// Typing into an edit and then using a button numbered 2 that is no Cancel
// (a button that plots what was typed, a check box) ends the typing as any
// other control does: the dialog reads the field first. Only the dialog's
// Cancel drops it.
TEST(DialogKeys, OnlyTheCancelDropsTheTyping)
{
    const struct {
        const char* layout;
        int16_t number;
        int16_t edit;
        bool done;
    } cases[] = {
        {"a button 2 that plots", 907, 4, true},
        {"a check box 2", 908, 3, true},
        {"Cancel", 909, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        RecordingDialog dialog(c.number);
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        QWidget* window = WindowWidgetOf(&dialog);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* edit = ItemWidgetOf(&dialog, c.edit);
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; }));
        QTest::keyClicks(edit, "70");
        ProcessEvents();
        dialog.hits.clear();
        QTest::mouseClick(ItemWidgetOf(&dialog, 2), Qt::LeftButton);
        ProcessEvents();
        std::vector<std::pair<int16_t, uint32_t>> hits;
        for (const ItemHitRecord& hit : dialog.hits) hits.emplace_back(hit.item, hit.notifyCode);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits.back().first, 2);
        const bool done = hits.size() > 1 && hits.front() == std::make_pair(c.edit, uint32_t(kKelNotifyTypingDone));
        EXPECT_EQ(done, c.done);
        dialog.Close();
        ProcessEvents();
    }
}

// While the user types, the program's texts leave the edit as typed; once
// the typing is done, the dialog's text shows. Texts of other items, and
// of the edit when it is not being typed into, are set at once.
TEST_F(Bridge, TheProgramWritesNoTextOverTheKeys)
{
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowWidgetOf(&dialog)));
    auto* edit = static_cast<QLineEdit*>(ItemWidgetOf(&dialog, 4));
    dialog.SetItemText(4, "12");
    EXPECT_EQ(edit->text(), "12");
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([edit] { return QApplication::focusWidget() == edit; }));
    edit->selectAll();
    QTest::keyClicks(edit, "1e");
    dialog.SetItemText(4, "34");
    dialog.SetItemText(17, "beside");
    EXPECT_EQ(edit->text(), "1e");
    char beside[32] = "";
    dialog.GetItemText(17, beside, sizeof beside);
    EXPECT_STREQ(beside, "beside");
    QTest::keyClick(edit, Qt::Key_3);
    EXPECT_EQ(edit->text(), "1e3");
    QTest::keyClick(edit, Qt::Key_Tab);
    ProcessEvents();
    dialog.SetItemText(4, "1000");
    EXPECT_EQ(edit->text(), "1000");
}

TEST_F(Bridge, ProgramChangesRaiseNoNotifications)
{
    dialog.SetItemText(4, "set by the program");
    dialog.SetItemValue(10, 1);
    dialog.SetItemValue(11, 2);
    dialog.SetItemValue(13, 40);
    dialog.SetItemValue(5, 1);
    ProcessEvents();
    EXPECT_TRUE(dialog.hits.empty());
    // A raw text change is a change: EN_CHANGE reaches the dialog.
    dialog.SetItemTextRaw(4, "raw");
    ASSERT_EQ(dialog.hits.size(), 1u);
    EXPECT_EQ(dialog.hits[0].item, 4);
}

TEST_F(Bridge, ManualCheckBoxesAndRadiosKeepTheirState)
{
    QTest::mouseClick(ItemWidgetOf(&dialog, 6), Qt::LeftButton);
    QTest::mouseClick(ItemWidgetOf(&dialog, 9), Qt::LeftButton);
    EXPECT_EQ(dialog.GetItemValue(6), 0);
    EXPECT_EQ(dialog.GetItemValue(9), 0);
    QTest::mouseClick(ItemWidgetOf(&dialog, 5), Qt::LeftButton);
    EXPECT_EQ(dialog.GetItemValue(5), 1);
    QTest::mouseClick(ItemWidgetOf(&dialog, 7), Qt::LeftButton);
    QTest::mouseClick(ItemWidgetOf(&dialog, 8), Qt::LeftButton);
    EXPECT_EQ(dialog.GetItemValue(7), 0);
    EXPECT_EQ(dialog.GetItemValue(8), 1);
    ASSERT_EQ(dialog.hits.size(), 5u);
}

TEST_F(Bridge, ReleaseCountsOnlyOverThePressedItem)
{
    QWidget* window = WindowWidgetOf(&dialog);
    QTest::mousePress(window, Qt::LeftButton, {}, Centre(3));
    QTest::mouseRelease(window, Qt::LeftButton, {}, Centre(17));
    ASSERT_EQ(dialog.hits.size(), 1u);
    EXPECT_EQ(dialog.hits[0].kind, kKelEventMouseDown);
    dialog.hits.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, Centre(3));
    QTest::mouseRelease(window, Qt::LeftButton, {}, Centre(3));
    ASSERT_EQ(dialog.hits.size(), 2u);
    EXPECT_EQ(dialog.hits[1].kind, kKelEventMouseUp);
    EXPECT_EQ(dialog.hits[1].item, 3);
    EXPECT_EQ(dialog.GetPressedItem(), -1);
}

TEST_F(Bridge, KeysAndCharactersReachTheKeyHandlers)
{
    dialog.HandleKey(kWmKeyDown, 0x74, 0); // F5
    dialog.HandleKey(kWmKeyUp, 0x74, 0);
    dialog.HandleKey(kWmChar, '(', 0);     // never arrow down
    dialog.HandleKey(kWmKeyDown, 0x41, 0); // 'A' has no framework code
    ASSERT_EQ(dialog.keysDown.size(), 3u);
    EXPECT_EQ(dialog.keysDown[0].first, 26);
    EXPECT_EQ(dialog.keysDown[1].first, 0);
    EXPECT_EQ(dialog.keysDown[1].second, '(');
    EXPECT_EQ(dialog.keysDown[2].first, 0);
    ASSERT_EQ(dialog.keysUp.size(), 1u);
    EXPECT_EQ(dialog.keysUp[0].first, 26);
}

TEST_F(Bridge, TooltipTextIsCutTo79Characters)
{
    dialog.helpText = std::string(100, 'x');
    UiNotifyRecord record;
    record.item = 4;
    record.code = kTtnGetDispInfo;
    EXPECT_EQ(dialog.DialogProc(kWmNotify, 4, reinterpret_cast<intptr_t>(&record)), 1);
    EXPECT_EQ(record.text, std::string(79, 'x'));
}

TEST_F(Bridge, MenuCommandBecomesKind27)
{
    struct MenuCatcher : TKelObject {
        StatusCode OnMenuCommand(TKelEvent* event) override
        {
            menu = event->GetMenu();
            item = event->GetItem();
            return kStatusOk;
        }
        int16_t menu = 0, item = 0;
    } catcher;
    dialog.DialogProc(kWmCommand, 30502, 0);
    EXPECT_EQ(catcher.menu, 305);
    EXPECT_EQ(catcher.item, 2);
}

TEST_F(Bridge, HandlerFailuresAreRecordedAndShownOnce)
{
    MessageBoxRecorder boxes;
    dialog.answer = kStatusCancelled;
    QTest::mouseClick(ItemWidgetOf(&dialog, 2), Qt::LeftButton);
    EXPECT_EQ(dialog.GetResult(), kStatusCancelled);
    EXPECT_TRUE(boxes.shown.empty());
    dialog.answer = kStatusHandled;
    QTest::mouseClick(ItemWidgetOf(&dialog, 2), Qt::LeftButton);
    EXPECT_EQ(dialog.GetResult(), kStatusCancelled);
    dialog.answer = kStatusFileFormat;
    QTest::mouseClick(ItemWidgetOf(&dialog, 2), Qt::LeftButton);
    EXPECT_EQ(dialog.GetResult(), kStatusFileFormat);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, 1);
}

TEST_F(Bridge, ListViewNotifications)
{
    auto* view = static_cast<QTreeWidget*>(ItemWidgetOf(&dialog, 12));
    {
        QSignalBlocker blocker(view);
        view->addTopLevelItem(new QTreeWidgetItem(QStringList{"row"}));
    }
    const QPoint row = view->visualItemRect(view->topLevelItem(0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
    ProcessEvents();
    bool sawChange = false, sawClick = false;
    for (const ItemHitRecord& hit : dialog.hits) {
        EXPECT_EQ(hit.item, 12);
        sawChange = sawChange || hit.listNotification == kKelListItemChanged;
        sawClick = sawClick || !hit.hasEvent;
    }
    EXPECT_TRUE(sawChange);
    EXPECT_TRUE(sawClick);
}
