// The framework reaches the shell's front colour-document window through
// its hook: null until the shell installs its lookup, then the colour view
// the shell remembers, and null again once that window is gone or is no
// colour view.
#include "AppTestSupport.h"

#include "app/KVSMainObj.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Windows/UiHooks.h"

TEST(FrontColorDialog, FrameworkHookFollowsTheShell)
{
    const UiFrontColorDialogHook previous = UiSetFrontColorDialogHook(nullptr);
    auto* view = new TViewColorDlg();
    AppSetFrontColorDialog(view);
    EXPECT_EQ(UiGetFrontColorDialog(), nullptr);
    UiSetFrontColorDialogHook(AppFrontColorDialog);
    EXPECT_EQ(UiGetFrontColorDialog(), view);
    TDialog plain;
    AppSetFrontColorDialog(&plain);
    EXPECT_EQ(UiGetFrontColorDialog(), nullptr);
    AppSetFrontColorDialog(view);
    delete view;
    EXPECT_EQ(UiGetFrontColorDialog(), nullptr);
    AppSetFrontColorDialog(nullptr);
    UiSetFrontColorDialogHook(previous);
}
