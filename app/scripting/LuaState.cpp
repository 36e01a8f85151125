// The shared Lua state: building it (libraries, print, the document
// functions, the start-up script), running texts and files in it, and the
// limits a state may be given. The set-up runs protected, so that a failure
// in it (memory) never reaches Lua's panic handler, which would end the
// program.
#include "app/scripting/LuaScript.h"
#include "app/scripting/LuaScriptInternal.h"
#include "app/scripting/ScriptPaths.h"
#include "app/scripting/ScriptRuns.h"

#include "filters/FilterScriptHook.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Streams/FileStream.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/PlatformServices.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio_ext.h>
#include <string>
#include <unistd.h>

namespace {

lua_State* gState = nullptr;
ScriptStateOptions gOptions;
std::string gStartupFolder;
int32_t gRunning = 0;  // chunks running in the shared state

constexpr const char* kStartupScript = "LUAInit.txt";

// The allocator of a state: counts its bytes against the limit.
struct Allocation {
    size_t used = 0;
    size_t limit = 0;
};
Allocation gAllocation;

void* LimitedAlloc(void* userData, void* block, size_t oldSize, size_t newSize)
{
    auto* allocation = static_cast<Allocation*>(userData);
    if (newSize == 0) {
        std::free(block);
        allocation->used -= oldSize;
        return nullptr;
    }
    if (allocation->limit != 0 && newSize > oldSize && allocation->used - oldSize + newSize > allocation->limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr) allocation->used = allocation->used - oldSize + newSize;
    return grown;
}

// The run of the outermost chunk. Lua keeps an instruction count per
// coroutine, so the hook fires every `period` instructions in each and adds
// them up here; a coroutine is charged one period when it is made, for the
// instructions it may run before its first hook.
// Ended: the script itself ended it (os.exit), which is no error.
enum class RunStop { None, Limit, Cancelled, Ended };
struct ChunkRun {
    int64_t limit = 0;  // 0: none
    int64_t used = 0;
    int period = 0;
    uint64_t start = 0;
    RunStop stop = RunStop::None;
};
ChunkRun gRun;
RunStop gLastRunStop = RunStop::None;

// With a limit the hook fires often, so that no coroutine runs far past it
// unseen; without one it fires only to look at the clock.
constexpr int kLimitedHookPeriod = 100;
constexpr int kHookPeriod = 1000;

void RunHook(lua_State* state, lua_Debug*);

// Raises the run's error once it must stop. From then on every instruction
// of this coroutine and of the state's main one raises (so that pcall cannot
// catch it and go on, nor a resume that returns it), and every other one
// raises at its next hook.
void StopIfDue(lua_State* state)
{
    if (gRun.stop == RunStop::None && gRun.limit > 0 && gRun.used >= gRun.limit) gRun.stop = RunStop::Limit;
    if (gRun.stop == RunStop::None &&
        ScriptCurrentBridge().RunProgress(Platform().TickCount() - gRun.start) == kStatusCancelled)
        gRun.stop = RunStop::Cancelled;
    if (gRun.stop == RunStop::None) return;
    lua_sethook(state, RunHook, LUA_MASKCOUNT, 1);
    if (gState != nullptr && gState != state) lua_sethook(gState, RunHook, LUA_MASKCOUNT, 1);
    if (gRun.stop == RunStop::Limit) luaL_error(state, "instruction limit reached");
    if (gRun.stop == RunStop::Ended) luaL_error(state, "the script ended the program");
    luaL_error(state, "%s", LangGetString(kStatusCancelled));
}

void RunHook(lua_State* state, lua_Debug*)
{
    if (gRunning == 0) return;  // a coroutine kept from an earlier run, resumed outside one
    gRun.used += lua_gethookcount(state);
    StopIfDue(state);
    // A coroutine that stopped an earlier run counts in periods again.
    if (lua_gethookcount(state) != gRun.period) lua_sethook(state, RunHook, LUA_MASKCOUNT, gRun.period);
}

// coroutine.create and coroutine.wrap (the original is the upvalue), which
// charge the new coroutine's first period.
int ChargedCoroutine(lua_State* state)
{
    ScriptChargeWork(state, gRun.period);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

void ChargeCoroutines(lua_State* state)
{
    lua_getglobal(state, "coroutine");
    if (lua_istable(state, -1)) {
        for (const char* name : {"create", "wrap"}) {
            lua_getfield(state, -1, name);
            lua_pushcclosure(state, ChargedCoroutine, 1);
            lua_setfield(state, -2, name);
        }
    }
    lua_pop(state, 1);
}

// Sets a global to nil (a library function the state must not offer).
void RemoveGlobal(lua_State* state, const char* table, const char* name)
{
    if (table == nullptr) {
        lua_pushnil(state);
        lua_setglobal(state, name);
        return;
    }
    lua_getglobal(state, table);
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        lua_setfield(state, -2, name);
    }
    lua_pop(state, 1);
}

// The scripted filter's step in its run: looks up the global dofilter,
// clears it and calls it with the two documents (arguments 1 and 2). Kept in
// the registry under the key's address, so that nothing is allocated outside
// the run to call it.
bool gFilterFunctionFound = false;
char gFilterCallKey;

int CallFilterFunction(lua_State* state)
{
    lua_getglobal(state, "dofilter");
    gFilterFunctionFound = lua_isfunction(state, -1);
    if (!gFilterFunctionFound) return 0;
    // Cleared before the call, so that a later text that defines none never
    // runs this one again.
    lua_pushnil(state);
    lua_setglobal(state, "dofilter");
    lua_insert(state, 1);
    lua_call(state, 2, 0);
    return 0;
}

// The program reads nothing from its standard input, but a script could
// (io.read, io.lines, loadfile without a name, /dev/stdin, a command that
// reads): started from a terminal, or from a pipe that stays open, such a
// read would hold the program where no cancel reaches. Scripts find it
// empty, as it is for a program started from the desktop.
void EmptyStandardInput()
{
    const int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (empty < 0) return;
    if (empty == STDIN_FILENO) {
        fcntl(STDIN_FILENO, F_SETFD, 0);
    } else {
        dup2(empty, STDIN_FILENO);
        close(empty);
    }
    // Nothing read from the old input before is handed out either.
    __fpurge(stdin);
    std::clearerr(stdin);
}

// Removes a library from the globals and from package.loaded, so that
// require cannot hand it back.
void RemoveLibrary(lua_State* state, const char* name)
{
    RemoveGlobal(state, nullptr, name);
    lua_getglobal(state, "package");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "loaded");
        if (lua_istable(state, -1)) {
            lua_pushnil(state);
            lua_setfield(state, -2, name);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}

// Everything that raises: the libraries, print, the document functions.
int SetUpState(lua_State* state)
{
    luaL_openlibs(state);
    ScriptLoadOnlyTexts(state);
    lua_pushlightuserdata(state, &gFilterCallKey);
    lua_pushcfunction(state, CallFilterFunction);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_register(state, "print", ScriptPrint);
    ScriptTakePathsInScriptFolders(state);
    ScriptRunCommandsInScriptFolders(state);
    // Scripts written for the old loader call the global loadlib.
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "loadlib");
    lua_setglobal(state, "loadlib");
    lua_pop(state, 1);
    ScriptRegisterBindings(state);
    ScriptRegisterPatterns(state);
    ScriptGuardLibraries(state);
    ChargeCoroutines(state);
    if (gOptions.withoutSystemAccess) {
        // io and os reach files and the shell, debug reads any value,
        // string.dump makes precompiled chunks (which no state loads), and
        // the collector is the state's own.
        for (const char* name : {"io", "os", "debug"}) RemoveLibrary(state, name);
        for (const char* name : {"loadlib", "dofile", "loadfile", "collectgarbage"})
            RemoveGlobal(state, nullptr, name);
        RemoveGlobal(state, "package", "loadlib");
        RemoveGlobal(state, "string", "dump");
        // Only the loader of preloaded modules stays.
        lua_getglobal(state, "package");
        lua_newtable(state);
        lua_getfield(state, -2, "loaders");
        lua_rawgeti(state, -1, 1);
        lua_rawseti(state, -3, 1);
        lua_pop(state, 1);
        lua_setfield(state, -2, "loaders");
        lua_pop(state, 1);
    }
    return 0;
}

// Logs the error at the top of the stack and pops it.
void LogError(lua_State* state)
{
    if (lua_isstring(state, -1)) {
        LogPrintf(0, "%s\n", lua_tostring(state, -1));
    } else {
        LogPrintf(0, "(error object is a %s value)\n", luaL_typename(state, -1));
    }
    lua_pop(state, 1);
}

// Whether the error of a chunk that failed is no error to tell: the user's
// cancel, once the run is over (the user knows of it), or the script's own
// end of its run, in every chunk that it runs.
bool StoppedQuietly()
{
    if (gRunning > 0) return gRun.stop == RunStop::Ended;
    return gLastRunStop == RunStop::Cancelled || gLastRunStop == RunStop::Ended;
}

// The status of a run that raised (its error at the top of the stack, which
// goes): 20002 when the user cancelled it or the script ended it, else 20004
// with the error logged.
StatusCode FailedRun(lua_State* state)
{
    if (StoppedQuietly()) {
        lua_pop(state, 1);
        return kStatusCancelled;
    }
    LogError(state);
    return kStatusMiscError;
}

} // namespace

void ScriptSetStateOptions(const ScriptStateOptions& options)
{
    gOptions = options;
}

void ScriptSetStartupFolder(const char* folder)
{
    gStartupFolder = folder != nullptr ? folder : "";
}

lua_State* ScriptGetState()
{
    if (gState == nullptr) ScriptResetState();
    return gState;
}

StatusCode ScriptResetState()
{
    if (gRunning > 0) {
        LogPrintf(0, "The Lua state cannot be reset while a script runs.\n");
        return kStatusMiscError;
    }
    if (gState != nullptr) lua_close(gState);
    ScriptReleaseWindowless();
    EmptyStandardInput();
    gAllocation = Allocation{0, gOptions.memoryLimit};
    gState = lua_newstate(LimitedAlloc, &gAllocation);
    if (gState != nullptr && lua_cpcall(gState, SetUpState, nullptr) != 0) {
        LogError(gState);
        lua_close(gState);
        gState = nullptr;
    }
    if (gState == nullptr) {
        LogPrintf(0, "No Lua state could be created.\n");
        return kStatusOutOfMemory;
    }
    // Start-up makes the program's folder current.
    const std::string folder = gStartupFolder.empty() ? std::string(".") : gStartupFolder;
    const std::string startup = FileFindInFolder(folder, kStartupScript);
    // A missing start-up script or an error in it leaves the state usable.
    if (!startup.empty() && ScriptRunFile(gState, startup.c_str(), nullptr) < 0)
        LogPrintf(0, "%s: %s\n", startup.c_str(), kScriptBinaryChunkRefused);
    return kStatusOk;
}

int ScriptCallProtected(lua_State* state, int arguments)
{
    const ScriptRunScope running;
    // A run is the outermost chunk; files that it runs share it.
    const bool outermost = gRunning++ == 0;
    if (outermost) {
        gRun = ChunkRun{};
        gRun.limit = gOptions.instructionLimit;
        gRun.period = gRun.limit > 0 ? std::min<int>(gRun.limit, kLimitedHookPeriod) : kHookPeriod;
        gRun.start = Platform().TickCount();
        lua_sethook(state, RunHook, LUA_MASKCOUNT, gRun.period);
    }
    const int called = lua_pcall(state, arguments, 0, 0);
    if (outermost) {
        lua_sethook(state, nullptr, 0, 0);
        ScriptCurrentBridge().RunEnded();
        gLastRunStop = gRun.stop;
    }
    --gRunning;
    return called;
}

bool ScriptRunWasCancelled()
{
    return gLastRunStop == RunStop::Cancelled;
}

void ScriptEndRun(lua_State* state)
{
    if (gRunning == 0) return;
    if (gRun.stop == RunStop::None) gRun.stop = RunStop::Ended;
    StopIfDue(state);
}

void ScriptChargeWork(lua_State* state, int64_t instructions)
{
    if (gRunning == 0) return;
    gRun.used += instructions;
    StopIfDue(state);
}

void ScriptWorkMeter::Add(int64_t steps)
{
    if (steps > 0) pending_ += steps;
    if (pending_ >= kScriptChargeBatch) Finish();
}

void ScriptWorkMeter::Finish()
{
    const int64_t steps = pending_;
    pending_ = 0;
    if (steps > 0) ScriptChargeWork(state_, steps);
}

StatusCode ScriptRunChunk(lua_State* state, int loaded)
{
    if (loaded == 0) loaded = ScriptCallProtected(state, 0);
    if (loaded != 0 && StoppedQuietly()) {
        lua_pop(state, 1);
        return gRunning == 0 && gLastRunStop == RunStop::Cancelled ? kStatusCancelled : kStatusOk;
    }
    if (loaded != 0) LogError(state);
    return kStatusOk;
}

StatusCode ScriptRunText(const char* text)
{
    lua_State* state = ScriptGetState();
    if (state == nullptr) return kStatusOutOfMemory;
    if (text == nullptr) return kStatusIllegalArgument;
    return ScriptRunChunk(state, ScriptLoadBuffer(state, text, std::strlen(text), "Text"));
}

StatusCode ScriptRunFilterText(const char* text)
{
    lua_State* state = ScriptGetState();
    if (state == nullptr) return kStatusOutOfMemory;
    if (text == nullptr) return kStatusIllegalArgument;
    int loaded = ScriptLoadBuffer(state, text, std::strlen(text), "Text");
    if (loaded == 0) loaded = ScriptCallProtected(state, 0);
    if (loaded == 0) return kStatusOk;
    return FailedRun(state);
}

int ScriptRunFile(lua_State* state, const char* path, bool* opened)
{
    const std::string& folder = gOptions.fileFolder;
    const std::string text = path;
    const bool allowed =
        folder.empty() || (text.rfind(folder + "/", 0) == 0 && text.find("/..") == std::string::npos);
    FILE* file = nullptr;
    if (allowed && FileOpen(path, kFileModeRead, &file) != kStatusOk) file = nullptr;
    if (opened != nullptr) *opened = file != nullptr;
    if (file == nullptr) return 0;
    struct Reader {
        FILE* file;
        char buffer[4096];
    } reader{file, {}};
    const lua_Reader read = [](lua_State*, void* data, size_t* size) -> const char* {
        auto* r = static_cast<Reader*>(data);
        *size = std::fread(r->buffer, 1, sizeof r->buffer, r->file);
        return *size > 0 ? r->buffer : nullptr;
    };
    const std::string chunk = std::string("@") + path;
    bool binary = false;
    const int loaded = ScriptLoad(state, read, &reader, chunk.c_str(), &binary);
    std::fclose(file);
    if (binary) {
        lua_pop(state, 1);
        return -1;
    }
    const ScriptFileScope inItsFolder(path);
    ScriptRunChunk(state, loaded);
    return 0;
}

StatusCode ScriptCallFilter(THandleColor* source, THandleColor* destination)
{
    lua_State* state = ScriptGetState();
    if (state == nullptr) return kStatusOutOfMemory;
    // The lookup runs a script's code where the globals have an __index or
    // __newindex: it belongs to the run, with its limit and its cancel.
    lua_pushlightuserdata(state, &gFilterCallKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(state, source);
    lua_pushlightuserdata(state, destination);
    gFilterFunctionFound = false;
    if (ScriptCallProtected(state, 2) != 0) return FailedRun(state);
    return gFilterFunctionFound ? StatusCode{kStatusOk} : StatusCode{kStatusKeywordNotFound};
}

void ScriptInstallFilterHooks()
{
    static const FilterScriptHooks hooks = {ScriptRunFilterText, ScriptCallFilter};
    FilterSetScriptHooks(&hooks);
}
