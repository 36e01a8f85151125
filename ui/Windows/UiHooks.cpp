// The hook table of the framework with its defaults.
#include "ui/Windows/UiHooks.h"

#include "foundation/System/SysUtils.h"

// The Qt defaults live in ui/qt/.
UiButton UiQtMessageBox(const UiMessageBoxRequest& request);
StatusCode UiQtLaunchHelp(const std::string& path, const std::string& topic);

namespace {

// Null in a slot means that no hook is installed; each function below then picks its own default.
UiMessageBoxHook g_messageBox = nullptr;
UiRunModalHook g_runModal = nullptr;
UiHelpLauncherHook g_helpLauncher = nullptr;
UiBeepHook g_beep = nullptr;
UiFindChildFrameHook g_findChildFrame = nullptr;
UiFrontColorDialogHook g_frontColorDialog = nullptr;
UiCreateDialogHook g_createDialog = nullptr;

// Handing back the old hook lets a caller install its own for a while and put the former one back.
// If there was none, the null it got restores the default.
template <typename Hook>
Hook Swap(Hook* slot, Hook hook)
{
    Hook previous = *slot;
    *slot = hook;
    return previous;
}

} // namespace

UiMessageBoxHook UiSetMessageBoxHook(UiMessageBoxHook hook) { return Swap(&g_messageBox, hook); }
UiRunModalHook UiSetRunModalHook(UiRunModalHook hook) { return Swap(&g_runModal, hook); }
UiHelpLauncherHook UiSetHelpLauncherHook(UiHelpLauncherHook hook) { return Swap(&g_helpLauncher, hook); }
UiBeepHook UiSetBeepHook(UiBeepHook hook) { return Swap(&g_beep, hook); }
UiFindChildFrameHook UiSetFindChildFrameHook(UiFindChildFrameHook hook) { return Swap(&g_findChildFrame, hook); }
UiFrontColorDialogHook UiSetFrontColorDialogHook(UiFrontColorDialogHook hook)
{
    return Swap(&g_frontColorDialog, hook);
}

UiCreateDialogHook UiSetCreateDialogHook(UiCreateDialogHook hook) { return Swap(&g_createDialog, hook); }

// Without a hook the status is kStatusOk, which lets the window be made.
StatusCode UiAskCreateDialog(TDialog* dialog) { return g_createDialog != nullptr ? g_createDialog(dialog) : StatusCode{kStatusOk}; }

UiButton UiRunMessageBox(const UiMessageBoxRequest& request)
{
    return g_messageBox != nullptr ? g_messageBox(request) : UiQtMessageBox(request);
}

// Gives the bare pointer instead of calling it: the caller must test for null and handle the
// answer kUiRunModalAsUsual.
UiRunModalHook UiGetRunModalHook() { return g_runModal; }

StatusCode UiLaunchHelp(const std::string& path, const std::string& topic)
{
    return g_helpLauncher != nullptr ? g_helpLauncher(path, topic) : UiQtLaunchHelp(path, topic);
}

void UiBeep()
{
    // The default is the system beep of the foundation layer, not a Qt function as for message
    // boxes and help.
    if (g_beep != nullptr)
        g_beep();
    else
        SysBeep(1);
}

UiWindow FindChildFrameWindow(TDialog* dialog)
{
    // There is no default lookup, so callers must expect null.
    return g_findChildFrame != nullptr ? g_findChildFrame(dialog) : nullptr;
}

TBasicColorDlg* UiGetFrontColorDialog() { return g_frontColorDialog != nullptr ? g_frontColorDialog() : nullptr; }
