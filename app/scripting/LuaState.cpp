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
#include <string>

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
enum class RunStop { None, Limit, Cancelled };
struct ChunkRun {
    int64_t limit = 0;  // 0: none
    int64_t used = 0;
    int period = 0;
    uint64_t start = 0;
    RunStop stop = RunStop::None;
};
ChunkRun gRun;
bool gLastRunCancelled = false;

// With a limit the hook fires often, so that no coroutine runs far past it
// unseen; without one it fires only to look at the clock.
constexpr int kLimitedHookPeriod = 100;
constexpr int kHookPeriod = 1000;

void RunHook(lua_State* state, lua_Debug*);

// Raises the run's error once it must stop. From then on every instruction
// of this coroutine raises (so that pcall cannot catch it and go on), and
// every other one raises at its next hook.
void StopIfDue(lua_State* state)
{
    if (gRun.stop == RunStop::None && gRun.limit > 0 && gRun.used >= gRun.limit) gRun.stop = RunStop::Limit;
    if (gRun.stop == RunStop::None &&
        ScriptCurrentBridge().RunProgress(Platform().TickCount() - gRun.start) == kStatusCancelled)
        gRun.stop = RunStop::Cancelled;
    if (gRun.stop == RunStop::None) return;
    lua_sethook(state, RunHook, LUA_MASKCOUNT, 1);
    if (gRun.stop == RunStop::Limit) luaL_error(state, "instruction limit reached");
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

// Lua takes a chunk whose first byte is ESC for precompiled code and runs it
// unchecked: a crafted one reads and writes outside the state.
bool IsPrecompiled(const char* data, size_t size)
{
    return size > 0 && data[0] == LUA_SIGNATURE[0];
}

constexpr const char* kPrecompiledRefused = "precompiled chunks are not loaded";

// luaL_loadbuffer that refuses precompiled chunks in a state without system
// access.
int LoadText(lua_State* state, const char* text, size_t size, const char* name)
{
    if (gOptions.withoutSystemAccess && IsPrecompiled(text, size)) {
        lua_pushstring(state, kPrecompiledRefused);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(state, text, size, name);
}

// Answers a load: the function, or nil and the message.
int LoadAnswer(lua_State* state, int loaded)
{
    if (loaded == 0) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// loadstring(text [, chunkname]) of a state without system access.
int CheckedLoadString(lua_State* state)
{
    size_t size = 0;
    const char* text = luaL_checklstring(state, 1, &size);
    const char* name = luaL_optstring(state, 2, text);
    return LoadAnswer(state, LoadText(state, text, size, name));
}

// load(function [, chunkname]) of a state without system access: the pieces
// are joined first, so that the first byte can be checked.
int CheckedLoad(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(state, 2, "=(load)");
    lua_settop(state, 2);
    luaL_Buffer joined;
    luaL_buffinit(state, &joined);
    for (;;) {
        lua_pushvalue(state, 1);
        lua_call(state, 0, 1);
        if (lua_isnil(state, -1)) {
            lua_pop(state, 1);
            break;
        }
        if (!lua_isstring(state, -1)) luaL_error(state, "reader function must return a string");
        if (lua_objlen(state, -1) == 0) {
            lua_pop(state, 1);
            break;
        }
        luaL_addvalue(&joined);
    }
    luaL_pushresult(&joined);
    size_t size = 0;
    const char* text = lua_tolstring(state, -1, &size);
    return LoadAnswer(state, LoadText(state, text, size, name));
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
        // string.dump makes precompiled chunks, and the collector is the
        // state's own.
        for (const char* name : {"io", "os", "debug"}) RemoveLibrary(state, name);
        for (const char* name : {"loadlib", "dofile", "loadfile", "collectgarbage"})
            RemoveGlobal(state, nullptr, name);
        RemoveGlobal(state, "package", "loadlib");
        RemoveGlobal(state, "string", "dump");
        lua_register(state, "loadstring", CheckedLoadString);
        lua_register(state, "load", CheckedLoad);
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

// The status of a run that raised (its error at the top of the stack, which
// goes): 20002 when the user cancelled it, else 20004 with the error logged.
StatusCode FailedRun(lua_State* state)
{
    if (gRunning == 0 && gLastRunCancelled) {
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
    if (!startup.empty()) ScriptRunFile(gState, startup.c_str(), nullptr);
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
        gLastRunCancelled = gRun.stop == RunStop::Cancelled;
    }
    --gRunning;
    return called;
}

bool ScriptRunWasCancelled()
{
    return gLastRunCancelled;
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
    // The user knows that the run was cancelled: that is no error.
    if (loaded != 0 && gRunning == 0 && gLastRunCancelled) {
        lua_pop(state, 1);
        return kStatusCancelled;
    }
    if (loaded != 0) LogError(state);
    return kStatusOk;
}

StatusCode ScriptRunText(const char* text)
{
    lua_State* state = ScriptGetState();
    if (state == nullptr) return kStatusOutOfMemory;
    if (text == nullptr) return kStatusIllegalArgument;
    return ScriptRunChunk(state, LoadText(state, text, std::strlen(text), "Text"));
}

StatusCode ScriptRunFilterText(const char* text)
{
    lua_State* state = ScriptGetState();
    if (state == nullptr) return kStatusOutOfMemory;
    if (text == nullptr) return kStatusIllegalArgument;
    int loaded = LoadText(state, text, std::strlen(text), "Text");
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
    if (gOptions.withoutSystemAccess) {
        const int first = std::getc(file);
        if (first == static_cast<unsigned char>(LUA_SIGNATURE[0])) {
            std::fclose(file);
            return -1;
        }
        if (first != EOF) std::ungetc(first, file);
    }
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
    const int loaded = lua_load(state, read, &reader, chunk.c_str());
    std::fclose(file);
    const ScriptFileScope inItsFolder(path);
    ScriptRunChunk(state, loaded);
    return 0;
}

StatusCode ScriptCallFilter(THandleColor* source, THandleColor* destination)
{
    lua_State* state = ScriptGetState();
    if (state == nullptr) return kStatusOutOfMemory;
    lua_getglobal(state, "dofilter");
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return kStatusKeywordNotFound;
    }
    // Cleared before the call, so that a later text that defines none never
    // runs this one again.
    lua_pushnil(state);
    lua_setglobal(state, "dofilter");
    lua_pushlightuserdata(state, source);
    lua_pushlightuserdata(state, destination);
    return ScriptCallProtected(state, 2) == 0 ? StatusCode{kStatusOk} : FailedRun(state);
}

void ScriptInstallFilterHooks()
{
    static const FilterScriptHooks hooks = {ScriptRunFilterText, ScriptCallFilter};
    FilterSetScriptHooks(&hooks);
}
