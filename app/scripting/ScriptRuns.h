// Whether a script runs (a Lua chunk, a command script, one inside the
// other), the window it was started from, and a quit that a script asks for.
// A script runs inside a window's handler (the script window's Execute, a
// scripted filter's OK): a quit carried out at once would close that window
// under its own handler and leave the rest of the script without windows. It
// waits until the outermost script, and the handler that ran it, have
// returned.
#pragma once
#include "foundation/System/StatusCode.h"
#include "ui/Windows/UiTypes.h"

// Counts a script as running for the life of the object.
class ScriptRunScope {
public:
    ScriptRunScope();
    ~ScriptRunScope();
    ScriptRunScope(const ScriptRunScope&) = delete;
    ScriptRunScope& operator=(const ScriptRunScope&) = delete;
};

bool ScriptIsRunning();
// The front window as the commands of a running script mean it. A script
// starts from the window in front (the script window's Execute, a scripted
// filter's OK): while that window, when it shows no document, is still in
// front, the script's commands for the front window (close, export, a menu
// item) go to the front document window, the one currentdoc() names, or to
// none when there is no document. Otherwise, and when no script runs, the
// front window itself.
UiWindow ScriptCommandFrontWindow(UiWindow front);
// Notes the program's quit for when no script runs any more; 0. It is sent
// then from the event loop, as the quit command to the application object,
// once no window's run of its own (an alert) holds the program.
StatusCode ScriptQuitAfterRun();
