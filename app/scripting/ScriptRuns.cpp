// The count of running scripts, the window the outermost one started from,
// and the quit that waits for them.
#include "app/scripting/ScriptRuns.h"

#include "app/KVSMainObj.h"
#include "app/documents/VSColorDialog.h"
#include "foundation/Objects/ObjectChain.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Dialogs/DialogLoop.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiWindows.h"

#include <cstdint>

namespace {

constexpr int16_t kCmdQuit = 210;
// A window's own run (an alert) that holds the program is looked at again
// after this many milliseconds.
constexpr int kQuitRetryMs = 100;

int32_t gScriptsRunning = 0;
bool gQuitWaiting = false;
// The window in front when the outermost script started.
UiWindow gStartedFrom = nullptr;

void QuitOnceScriptsEnd()
{
    if (gScriptsRunning > 0) {
        gQuitWaiting = true;
        return;
    }
    // The quit would be refused while a window runs a loop of its own.
    if (UiAnyDialogLoopRunning()) {
        UiRunLater(QuitOnceScriptsEnd, kQuitRetryMs);
        return;
    }
    if (TMainObj* main = UiGetMainObject()) KelDispatchCommand(main, kCmdQuit, 0);
}

} // namespace

ScriptRunScope::ScriptRunScope()
{
    if (gScriptsRunning++ == 0) gStartedFrom = UiGetFrontWindow();
}

ScriptRunScope::~ScriptRunScope()
{
    if (--gScriptsRunning > 0 || !gQuitWaiting) return;
    gQuitWaiting = false;
    UiRunLater(QuitOnceScriptsEnd);
}

bool ScriptIsRunning() { return gScriptsRunning > 0; }

UiWindow ScriptCommandFrontWindow(UiWindow front)
{
    if (gScriptsRunning == 0 || front == nullptr || front != gStartedFrom) return front;
    if (dynamic_cast<TVSColorDialog*>(UiDialogOfWindow(front)) != nullptr) return front;
    TDialog* document = GetFrontColorDialog();
    return document != nullptr ? document->GetWindow() : nullptr;
}

StatusCode ScriptQuitAfterRun()
{
    gQuitWaiting = true;
    return kStatusOk;
}
