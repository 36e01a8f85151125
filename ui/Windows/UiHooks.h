// Hooks of the framework: the places where a modal interaction or a service
// of a higher layer is answered. The Qt implementation stands in by default;
// tests install their own answers, and the application shell installs the
// frame lookup of its hosted dialogs.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>
#include <string>

class TDialog;
class TBasicColorDlg;

// The buttons a message box answers with.
enum class UiButton { Ok, Cancel, Yes, No };

struct UiMessageBoxRequest {
    std::string text;
    std::string caption;
    int32_t kind = 0;          // 1 error, 2 OK/Cancel, 3 Yes/No, 4 and 5 Yes/No/Cancel, else OK
    int32_t defaultButton = 1; // 1, 2 or 3
    UiWindow owner = nullptr;
    bool applicationModal = false;
};

using UiMessageBoxHook = UiButton (*)(const UiMessageBoxRequest& request);
// Answers a modal run once the dialog is initialised; the answer ends the
// run as its end value, except kUiRunModalAsUsual, with which the dialog runs
// its modal loop as it would without the hook.
using UiRunModalHook = int32_t (*)(TDialog* dialog);
inline constexpr int32_t kUiRunModalAsUsual = INT32_MIN;
// Opens a help page (a local file path, with "#topic" or not); a status.
using UiHelpLauncherHook = StatusCode (*)(const std::string& path, const std::string& topic);
using UiBeepHook = void (*)();
// The frame of the shell that hosts a dialog; null when it has none.
using UiFindChildFrameHook = UiWindow (*)(TDialog* dialog);
// The front colour-document window of the shell; null when there is none.
using UiFrontColorDialogHook = TBasicColorDlg* (*)();
// Asked before a dialog's window is made from its resource; a status other
// than 0 refuses the window with that status (tests use it to make window
// creation fail).
using UiCreateDialogHook = StatusCode (*)(TDialog* dialog);

// Each setter answers the previous hook; null restores the default.
UiMessageBoxHook UiSetMessageBoxHook(UiMessageBoxHook hook);
UiRunModalHook UiSetRunModalHook(UiRunModalHook hook);
UiHelpLauncherHook UiSetHelpLauncherHook(UiHelpLauncherHook hook);
UiBeepHook UiSetBeepHook(UiBeepHook hook);
UiFindChildFrameHook UiSetFindChildFrameHook(UiFindChildFrameHook hook);
UiFrontColorDialogHook UiSetFrontColorDialogHook(UiFrontColorDialogHook hook);
UiCreateDialogHook UiSetCreateDialogHook(UiCreateDialogHook hook);

UiButton UiRunMessageBox(const UiMessageBoxRequest& request);
UiRunModalHook UiGetRunModalHook();
StatusCode UiLaunchHelp(const std::string& path, const std::string& topic);
void UiBeep();
// The shell's frame of a hosted dialog; null without a shell.
UiWindow FindChildFrameWindow(TDialog* dialog);
// The shell's front colour-document window; null until the shell installs
// its lookup, and whenever it has none.
TBasicColorDlg* UiGetFrontColorDialog();
// 0 without a hook, else the hook's answer for the dialog.
StatusCode UiAskCreateDialog(TDialog* dialog);
