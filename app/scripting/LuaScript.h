// The one Lua state the program shares: the script dialog and the scripted
// filter run their texts in it. Scripts see documents as light user data
// holding a THandleColor pointer (null: no document); every function checks
// that the pointer is a live document before it touches it. What a script
// does with windows, files and menus goes through a bridge, so that the same
// functions run against the windows of the program or against documents
// without windows. Every file a script names by a relative path, through these
// functions or Lua's own (io.open, dofile ...), is taken in the folder of the
// script file that runs (ScriptPaths.h), never in the program's folder.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;
class THandleColor;

// Window side of the script functions. Operations on a document that no
// window shows answer 20001 (titles, selection) or do nothing.
class ScriptBridge {
public:
    virtual ~ScriptBridge() = default;
    // The front colour window's document; null when there is none.
    virtual THandleColor* CurrentDocument() = 0;
    // Whether a window shows the document.
    virtual bool HasWindow(THandleColor* document) = 0;
    virtual StatusCode GetTitle(THandleColor* document, std::string* title) = 0;
    virtual StatusCode SetTitle(THandleColor* document, const char* title) = 0;
    // The window redraws one patch after a script changed its values or its
    // name; the views that follow the whole content follow when the run ends.
    virtual void InvalidatePatch(THandleColor* document, int32_t index) = 0;
    virtual StatusCode GetSelection(THandleColor* document, int32_t index, bool* on) = 0;
    virtual StatusCode SetSelection(THandleColor* document, int32_t index, bool on) = 0;
    // Shows a new document in a new test-chart window with that title; the
    // window owns it from then on.
    virtual StatusCode ShowDocument(THandleColor* document, const char* title) = 0;
    // The old document's window shows the new one and releases the old.
    virtual StatusCode ReplaceDocument(THandleColor* old, THandleColor* document) = 0;
    // The document of the first colour window with exactly that title.
    virtual THandleColor* FindByTitle(const char* title) = 0;
    // Opens a file as the program's File > Open does; its status.
    virtual StatusCode OpenFile(const char* path) = 0;
    virtual StatusCode ExportDocument(THandleColor* document, const char* path) = 0;
    virtual StatusCode CloseDocument(THandleColor* document) = 0;
    virtual void MenuCommand(const char* text) = 0;
    // Runs a text with the command-script interpreter; its status.
    virtual StatusCode RunCommandScript(const char* text) = 0;
    // Called every few thousand instructions of a run with the milliseconds
    // it has lasted: a long run shows its progress with a Cancel; 20002 once
    // the user cancelled. Without windows nothing is shown.
    virtual StatusCode RunProgress(uint64_t elapsedMs)
    {
        (void)elapsedMs;
        return kStatusOk;
    }
    // The run has ended: what RunProgress showed goes, and every window whose
    // content the run changed is brought up to date as after a filter's run.
    virtual void RunEnded() {}
};

// A run shows its progress once it has lasted this long.
inline constexpr uint64_t kScriptProgressDelayMs = 1000;

// The bridge to the program's windows.
ScriptBridge* ScriptWindowBridge();
// Installs a bridge (null: the windows') and answers the previous one.
ScriptBridge* ScriptSetBridge(ScriptBridge* bridge);

// Limits and library set of states built from now on. The defaults are
// those of the program: every library, no limits.
struct ScriptStateOptions {
    // Memory of the state's allocations in bytes; 0: no limit.
    size_t memoryLimit = 0;
    // Instructions a run may take before it raises an error, counted over
    // the outermost chunk with every coroutine it makes and the work of the
    // pattern functions; 0: no limit.
    int32_t instructionLimit = 0;
    // Leaves out io, os, debug, string.dump, dynamic loading, the loading of
    // files by name (also through require) and collectgarbage. (Every state
    // leaves out newproxy, a script's hooks and the file handles' metatable,
    // since finalizers and hook functions run where neither a limit nor the
    // cancel reaches, and refuses precompiled chunks, which Lua undumps
    // unchecked.)
    bool withoutSystemAccess = false;
    // When set, run opens only files below this folder.
    std::string fileFolder;
};
void ScriptSetStateOptions(const ScriptStateOptions& options);

// The folder where the start-up script "LUAInit.txt" is looked for; by
// default (null) the current folder, which start-up makes the program's.
void ScriptSetStartupFolder(const char* folder);

// The shared state, built on first use; null when it cannot be built.
lua_State* ScriptGetState();
// Closes the shared state and builds a new one that has run "LUAInit.txt".
// 0; 20004 (with a log line) while a script runs, so that no chunk loses its
// state under it; 21002 when no state can be built (logged).
StatusCode ScriptResetState();
// Runs the text as a chunk named "Text"; errors go to log channel 0. 0 also
// when the chunk fails or ends the program (os.exit); 20002 when the user
// cancelled it from its progress display; 21002 when no state can be built.
StatusCode ScriptRunText(const char* text);
// As ScriptRunText, but a chunk that fails to compile or raises answers
// 20004 (logged), a cancelled one or one that ends the program 20002: the
// scripted filter's run-text operation, which must not go on with a text
// that did not run.
StatusCode ScriptRunFilterText(const char* text);
// Registers the 21 document functions as globals of the state.
void ScriptRegisterBindings(lua_State* state);

// Calls the global dofilter(source, destination) and clears it, in a run of
// its own (a lookup may run a script's __index): the scripted filter's step
// after its text ran. 20202 without dofilter, 20004 (logged) when it failed,
// 20002 when the user cancelled it or it ended the program, 21002 without a
// state.
StatusCode ScriptCallFilter(THandleColor* source, THandleColor* destination);
// Gives the filters the shared state (run a text, call dofilter).
void ScriptInstallFilterHooks();
