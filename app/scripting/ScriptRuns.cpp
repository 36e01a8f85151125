// The count of running scripts and the quit that waits for them.
#include "app/scripting/ScriptRuns.h"

#include "foundation/Objects/ObjectChain.h"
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

ScriptRunScope::ScriptRunScope() { ++gScriptsRunning; }

ScriptRunScope::~ScriptRunScope()
{
    if (--gScriptsRunning > 0 || !gQuitWaiting) return;
    gQuitWaiting = false;
    UiRunLater(QuitOnceScriptsEnd);
}

bool ScriptIsRunning() { return gScriptsRunning > 0; }

StatusCode ScriptQuitAfterRun()
{
    gQuitWaiting = true;
    return kStatusOk;
}
