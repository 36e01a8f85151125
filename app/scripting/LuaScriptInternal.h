// Shared between the state and the document functions.
#pragma once
#include "foundation/System/StatusCode.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>

class ScriptBridge;

// The replacement print: its arguments on log channel 0, tab-separated.
int ScriptPrint(lua_State* state);
// lua_pcall of a function and its arguments with the state's limits; no
// results. Lua's answer; the error stays on the stack. The outermost call
// is a run: its instructions count against the limit in every coroutine,
// and once it has lasted a moment the bridge shows its progress.
int ScriptCallProtected(lua_State* state, int arguments);
// True when the last run was stopped by the user's cancel.
bool ScriptRunWasCancelled();
// Ends the run that calls it (os.exit, once it has asked for the program's
// quit): from here on the run stops as a cancelled one does, and its end is
// no error. Raises; outside a run it does nothing.
void ScriptEndRun(lua_State* state);
// Charges work done in C (pattern matching) to the run as that many
// instructions: past the limit, or once the user cancelled, it raises the
// run's error, as the instruction hook does. Outside a run it does nothing.
void ScriptChargeWork(lua_State* state, int64_t instructions);
// Work done in C is charged in batches of this many steps; bytes scanned or
// copied in bulk (memchr, memcpy) cost one step per kScriptBulkBytesPerStep.
inline constexpr int64_t kScriptChargeBatch = 1024;
inline constexpr int64_t kScriptBulkBytesPerStep = 16;
// Counts the steps of a function's work in C and charges them to the run in
// batches, so that the cancel and the limit stop it as they stop Lua code.
class ScriptWorkMeter {
public:
    explicit ScriptWorkMeter(lua_State* state = nullptr) : state_(state) {}
    // A count below 0 counts as none: it would pay back work done before.
    void Add(int64_t steps);
    // Charges the steps not charged yet.
    void Finish();

private:
    lua_State* state_;
    int64_t pending_ = 0;
};
// Replaces the library functions whose work a count sets (unpack,
// string.rep, the table functions) by ones that check the count and charge
// their work, and takes away every way to give a userdata a finalizer or to
// set a hook: Lua runs both with the hook off, where no cancel reaches.
void ScriptGuardLibraries(lua_State* state);
// The error of a chunk refused for being precompiled.
inline constexpr const char* kScriptBinaryChunkRefused = "binary chunks are not accepted";
// lua_load of texts only: a chunk whose first byte marks precompiled code is
// refused with the error "binary chunks are not accepted" (binary, when
// given, tells so) before Lua reads it. The load's status.
int ScriptLoad(lua_State* state, lua_Reader reader, void* data, const char* name, bool* binary = nullptr);
// ScriptLoad of a text in memory.
int ScriptLoadBuffer(lua_State* state, const char* text, size_t size, const char* name);
// Puts loadstring, load, loadfile, dofile and require's search of Lua files
// that load through ScriptLoad in place of Lua's own.
void ScriptLoadOnlyTexts(lua_State* state);
// Makes the functions of Lua's libraries that take a file's name (io.open,
// os.remove, dofile ...) take a relative name as the script's (ScriptPathOf).
void ScriptTakePathsInScriptFolders(lua_State* state);
// Makes os.execute and io.popen run their commands, and require search its
// relative module paths, in the script's folder (ScriptFolder).
void ScriptRunCommandsInScriptFolders(lua_State* state);
// Puts the pattern functions that charge their work into the string table.
void ScriptRegisterPatterns(lua_State* state);
// The bridge in use (the windows' unless one was installed).
ScriptBridge& ScriptCurrentBridge();
// Runs a loaded chunk (loaded: lua_load's answer) with the state's limits
// and logs a load or run error; 0.
StatusCode ScriptRunChunk(lua_State* state, int loaded);
// Loads and runs a Lua file, chunk name "@" and the path; opened tells
// whether the file could be opened (nothing ran when not). 0; -1 (nothing
// ran) for a precompiled file. While it runs, relative paths are taken in its
// folder.
int ScriptRunFile(lua_State* state, const char* path, bool* opened);
// Frees the documents that newdoc made without a window and that no window
// took over; their handles die with the state that held them.
void ScriptReleaseWindowless();
