// A window held by a loop that runs the event loop: what it does with each
// kind of action while the loop runs, for a loop that ends on an action and
// one that refuses actions, and that it takes every action again once the
// loop is over.
#include "tests/ui/UiTestSupport.h"

#include "ui/Dialogs/DialogLoop.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/DialogWindow.h"

#include <vector>

namespace {

constexpr int16_t kOwnCommand = 1234;

// A dialog that takes one command of its own and counts what reaches it.
class ActedOnDialog : public RecordingDialog {
public:
    ActedOnDialog() { SetMouseEvents(true); }
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode == kOwnCommand) ++commands;
        return RecordingDialog::DoCommand(event, commandCode);
    }
    bool IsCommandEnabled(TKelEvent* event) override
    {
        return event->GetCommandCode() == kOwnCommand || RecordingDialog::IsCommandEnabled(event);
    }
    StatusCode OnMouseDown(TKelEvent*) override
    {
        ++presses;
        return kStatusOk;
    }
    int commands = 0;
    int presses = 0;
};

bool Enabled(TDialog* target, int16_t command)
{
    TKelEvent event;
    event.InitCommand(target, command, 0);
    return KelIsEventEnabled(&event);
}

} // namespace

TEST(DialogLoop, AWindowHeldByALoopEndsItOrRefusesEachActionAndNeverCloses)
{
    struct Case {
        const char* name;
        DialogLoopKind kind;
        bool takesActions; // carried out after asking the loop to end; else refused
    };
    const Case cases[] = {
        {"ends on an action", DialogLoopKind::kLoopEndsOnAction, true},
        {"refuses actions", DialogLoopKind::kLoopRefusesActions, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActedOnDialog dialog;
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        DialogWindow* window = UiDialogWindowOf(dialog.GetWindow());
        UiClearMenusDirty();
        {
            const TDialogLoop loop(&dialog, c.kind);
            // The menus show what the window takes at every idle time.
            EXPECT_TRUE(UiMenusDirty());
            UiClearMenusDirty();
            EXPECT_TRUE(dialog.IsHeldByLoop());
            EXPECT_TRUE(UiAnyDialogLoopRunning());
            // Housekeeping and commands for every object are no actions.
            EXPECT_EQ(KelSendCommandTo(&dialog, 405, 0), kStatusOk);
            EXPECT_EQ(KelDispatchCommand(nullptr, kOwnCommand, 0), kStatusOk);
            EXPECT_EQ(dialog.commands, 1);
            EXPECT_FALSE(loop.EndRequested());
            // The window never closes under the loop, and shows it.
            EXPECT_FALSE(Enabled(&dialog, 404));
            EXPECT_EQ(KelSendCommandTo(&dialog, 404, 0), kStatusCancelled);
            window->Send(kWmSysCommand, kScClose, 0);
            EXPECT_TRUE(dialog.IsOpen());
            // A command aimed at the window, a press on it.
            EXPECT_EQ(Enabled(&dialog, kOwnCommand), c.takesActions);
            EXPECT_EQ(KelSendCommandTo(&dialog, kOwnCommand, 0), c.takesActions ? kStatusOk : kStatusCancelled);
            window->Send(kWmLButtonDown, 1, 0);
            window->Send(kWmLButtonUp, 0, 0);
            EXPECT_EQ(dialog.commands, c.takesActions ? 2 : 1);
            EXPECT_EQ(dialog.presses, c.takesActions ? 1 : 0);
            EXPECT_EQ(loop.EndRequested(), c.takesActions);
        }
        EXPECT_TRUE(UiMenusDirty());
        EXPECT_FALSE(dialog.IsHeldByLoop());
        EXPECT_FALSE(UiAnyDialogLoopRunning());
        EXPECT_TRUE(Enabled(&dialog, kOwnCommand));
        EXPECT_TRUE(Enabled(&dialog, 404));
        EXPECT_EQ(KelSendCommandTo(&dialog, kOwnCommand, 0), kStatusOk);
        window->Send(kWmLButtonDown, 1, 0);
        window->Send(kWmLButtonUp, 0, 0);
        EXPECT_EQ(dialog.presses, c.takesActions ? 2 : 1);
        EXPECT_EQ(KelSendCommandTo(&dialog, 404, 0), kStatusOk);
        EXPECT_FALSE(dialog.IsOpen());
        ProcessEvents();
    }
}
