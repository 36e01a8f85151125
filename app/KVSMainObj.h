// TKVSMainObj: the program's application object. It names the program, runs
// the start routine (preferences, plug-in modules, resources, language, the
// instrument library, the menu bar and the log window), opens files into
// documents and the recent files, and saves the recent files at shut-down.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/MainObj.h"

#include <cstddef>
#include <cstdint>

class TDialog;
class TBasicColorDlg;

class TKVSMainObj : public TMainObj {
public:
    TKVSMainObj();

    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override;
    bool IsCommandEnabled(TKelEvent* event) override;
    StatusCode Startup() override;
    StatusCode Shutdown() override;
    char* GetAboutText(char* buffer, size_t size) override;
    StatusCode ShowAbout() override;
    StatusCode OpenFile(const char* path) override;
    uint32_t GetFlags() override;
};

// The application name.
inline constexpr const char* kAppName = "Vantaris";

// How the shell puts a framework dialog into its main view (kind 1: the
// dialog follows the view's size, 2: the frame fits the dialog); a status.
using AppDialogHost = StatusCode (*)(TDialog* dialog, int32_t kind, bool passive);
void AppSetDialogHost(AppDialogHost host);

// The folder the start routine makes current (the program's folder when
// none was set); tests point it at a folder of their own.
void AppSetProgramFolder(const char* folder);

// Routes log channels 0 to 2 to the log window (command 310 along the object
// chain), as the start routine does.
void AppRouteLogToWindow();

// The front colour-document window; null when it is gone.
TDialog* GetFrontColorDialog();
void AppSetFrontColorDialog(TDialog* dialog);
// GetFrontColorDialog as the framework's colour view (its front-colour-window
// hook); null when the front window is no colour view.
TBasicColorDlg* AppFrontColorDialog();
