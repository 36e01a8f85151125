// The library functions whose work a script's count sets (unpack,
// string.rep, the table functions) and the library's ways to run code that no
// cancel reaches (finalizers, hooks), made safe in every state the program
// builds.
//
// The library's own unpack computes its count in 32 bits: a range such as
// -2^31 .. 2^31-1 wraps past its check and writes far beyond the stack. The
// others loop in C as often as a number or the length of a table says (a
// position of -2^31, a separator repeated a million times), out of reach of
// the instruction hook, so neither a cancel nor the instruction limit could
// stop them. These do what Lua 5.1's own do, with counts taken whole and
// every step of work charged to the run (ScriptChargeWork).
//
// Lua runs finalizers (a userdata's __gc) and hook functions with the hook
// switched off: a loop in one would run for ever with the program frozen.
// Scripts therefore get no way to give a userdata a finalizer (newproxy, the
// metatable of file handles, reached through getmetatable or as the handles'
// __index, and the debug functions Lua 5.1 added that reach metatables,
// environments and the registry) and no way to set or clear a hook.
//
// debug.traceback walks as many levels as it is asked for, and os.exit ends
// the process with every unsaved document: the one answers at once for a
// level that names no frame, the other asks for the program's own quit.
#include "app/scripting/LuaScript.h"
#include "app/scripting/LuaScriptInternal.h"

#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"

#include <lua.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A number argument taken whole as Lua 5.1 takes it (truncated toward zero),
// kept within the 32-bit range that its counts and positions have; NaN is 0.
int64_t WholeArgument(lua_State* state, int index)
{
    return NumClampedInt<int32_t>(luaL_checknumber(state, index), std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max())
        .value_or(0);
}

int64_t OptionalWhole(lua_State* state, int index, int64_t fallback)
{
    return lua_isnoneornil(state, index) ? fallback : WholeArgument(state, index);
}

// Keys as numbers: a position beyond 32 bits stays the key it names.
void PushField(lua_State* state, int table, int64_t key)
{
    lua_pushnumber(state, static_cast<lua_Number>(key));
    lua_rawget(state, table < 0 ? table - 1 : table);
}

void SetField(lua_State* state, int table, int64_t key)
{
    lua_pushnumber(state, static_cast<lua_Number>(key));
    lua_insert(state, -2);
    lua_rawset(state, table < 0 ? table - 1 : table);
}

int64_t TableLength(lua_State* state, int index)
{
    luaL_checktype(state, index, LUA_TTABLE);
    return static_cast<int64_t>(lua_objlen(state, index));
}

// unpack(t [, i [, j]])
int Unpack(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const int64_t first = OptionalWhole(state, 2, 1);
    const int64_t last = lua_isnoneornil(state, 3) ? TableLength(state, 1) : WholeArgument(state, 3);
    if (first > last) return 0;
    const int64_t count = last - first + 1;
    if (count >= std::numeric_limits<int>::max() || !lua_checkstack(state, static_cast<int>(count)))
        return luaL_error(state, "too many results to unpack");
    for (int64_t key = first; key <= last; ++key) PushField(state, 1, key);
    return static_cast<int>(count);
}

// string.rep(s, n)
int Rep(lua_State* state)
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const int64_t times = WholeArgument(state, 2);
    if (times <= 0 || length == 0) {
        lua_pushliteral(state, "");
        return 1;
    }
    ScriptWorkMeter meter(state);
    luaL_Buffer result;
    luaL_buffinit(state, &result);
    for (int64_t i = 0; i < times; ++i) {
        luaL_addlstring(&result, text, length);
        meter.Add(1 + static_cast<int64_t>(length) / kScriptBulkBytesPerStep);
    }
    meter.Finish();
    luaL_pushresult(&result);
    return 1;
}

// table.concat(t [, sep [, i [, j]]])
int Concat(lua_State* state)
{
    size_t separatorLength = 0;
    const char* separator = luaL_optlstring(state, 2, "", &separatorLength);
    luaL_checktype(state, 1, LUA_TTABLE);
    int64_t key = OptionalWhole(state, 3, 1);
    const int64_t last = lua_isnoneornil(state, 4) ? TableLength(state, 1) : WholeArgument(state, 4);
    ScriptWorkMeter meter(state);
    luaL_Buffer result;
    luaL_buffinit(state, &result);
    for (; key <= last; ++key) {
        PushField(state, 1, key);
        if (!lua_isstring(state, -1))
            return luaL_error(state, "invalid value (%s) at index %d in table for 'concat'", luaL_typename(state, -1),
                              static_cast<int>(key));
        meter.Add(1 + static_cast<int64_t>(lua_objlen(state, -1) + separatorLength) / kScriptBulkBytesPerStep);
        luaL_addvalue(&result);
        if (key < last) luaL_addlstring(&result, separator, separatorLength);
    }
    meter.Finish();
    luaL_pushresult(&result);
    return 1;
}

// table.insert(t, [pos,] value): the elements from pos on move up by one.
int Insert(lua_State* state)
{
    int64_t end = TableLength(state, 1) + 1;
    int64_t position = end;
    switch (lua_gettop(state)) {
    case 2: break;
    case 3: {
        position = WholeArgument(state, 2);
        if (position > end) end = position;
        ScriptWorkMeter meter(state);
        for (int64_t key = end; key > position; --key) {
            PushField(state, 1, key - 1);
            SetField(state, 1, key);
            meter.Add(1);
        }
        meter.Finish();
        break;
    }
    default: return luaL_error(state, "wrong number of arguments to 'insert'");
    }
    lua_pushvalue(state, -1);
    SetField(state, 1, position);
    return 0;
}

// table.remove(t [, pos]): the elements after pos move down by one.
int Remove(lua_State* state)
{
    const int64_t end = TableLength(state, 1);
    int64_t position = OptionalWhole(state, 2, end);
    if (!(1 <= position && position <= end)) return 0;
    PushField(state, 1, position);
    ScriptWorkMeter meter(state);
    for (; position < end; ++position) {
        PushField(state, 1, position + 1);
        SetField(state, 1, position);
        meter.Add(1);
    }
    meter.Finish();
    lua_pushnil(state);
    SetField(state, 1, end);
    return 1;
}

// table.maxn(t)
int Maxn(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    lua_Number largest = 0;
    ScriptWorkMeter meter(state);
    lua_pushnil(state);
    while (lua_next(state, 1) != 0) {
        lua_pop(state, 1);
        if (lua_type(state, -1) == LUA_TNUMBER && lua_tonumber(state, -1) > largest) largest = lua_tonumber(state, -1);
        meter.Add(1);
    }
    meter.Finish();
    lua_pushnumber(state, largest);
    return 1;
}

// Calls the function at index 2 with the two values on top of the stack
// (which go); true, with the result left on the stack, when it is not nil.
bool CallUntilAnswer(lua_State* state, ScriptWorkMeter* meter)
{
    lua_pushvalue(state, 2);
    lua_insert(state, -3);
    meter->Add(1);
    lua_call(state, 2, 1);
    if (!lua_isnil(state, -1)) return true;
    lua_pop(state, 1);
    return false;
}

// table.foreachi(t, f)
int Foreachi(lua_State* state)
{
    const int64_t end = TableLength(state, 1);
    luaL_checktype(state, 2, LUA_TFUNCTION);
    ScriptWorkMeter meter(state);
    for (int64_t key = 1; key <= end; ++key) {
        lua_pushnumber(state, static_cast<lua_Number>(key));
        PushField(state, 1, key);
        if (CallUntilAnswer(state, &meter)) return 1;
    }
    meter.Finish();
    return 0;
}

// table.foreach(t, f)
int Foreach(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    luaL_checktype(state, 2, LUA_TFUNCTION);
    ScriptWorkMeter meter(state);
    lua_pushnil(state);
    while (lua_next(state, 1) != 0) {
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        if (CallUntilAnswer(state, &meter)) return 1;
    }
    meter.Finish();
    return 0;
}

// Comparisons of the sort that runs, not yet charged.
int64_t gUnchargedComparisons = 0;

void ChargeComparisons(lua_State* state)
{
    const int64_t comparisons = gUnchargedComparisons;
    gUnchargedComparisons = 0;
    ScriptChargeWork(state, comparisons);
}

// The order of table.sort, each comparison a step of work: the given
// function (upvalue 1) or, without one, Lua's "<".
int ChargedOrder(lua_State* state)
{
    if (++gUnchargedComparisons >= kScriptChargeBatch) ChargeComparisons(state);
    if (lua_isnil(state, lua_upvalueindex(1))) {
        lua_pushboolean(state, lua_lessthan(state, 1, 2));
        return 1;
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 2, 1);
    return 1;
}

// table.sort(t [, comp]): Lua's own sort (upvalue 1) with an order that is
// charged.
int Sort(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    if (!lua_isnoneornil(state, 2)) luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_settop(state, 2);
    lua_pushcclosure(state, ChargedOrder, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    gUnchargedComparisons = 0;
    lua_call(state, 2, 0);
    ChargeComparisons(state);
    return 0;
}

// debug.traceback([thread,] [message [, level]]), as Lua's own writes it.
// Lua takes a negative level for that many lost tail calls, and a level of
// 2^31 as -2^31, and writes a line for each, in C; here a level is taken
// whole, and one that names no frame (below 0, or beyond the stack) gives the
// header alone, at once.
constexpr int kTracebackFirstLevels = 12;
constexpr int kTracebackLastLevels = 10;

// The deepest level of the thread's stack, at least `known`, which exists.
int DeepestLevel(lua_State* thread, int known)
{
    lua_Debug frame;
    int beyond = known + 1;
    while (lua_getstack(thread, beyond, &frame)) {
        known = beyond;
        beyond = known * 2 + 1;
    }
    while (beyond - known > 1) {
        const int middle = known + (beyond - known) / 2;
        if (lua_getstack(thread, middle, &frame))
            known = middle;
        else
            beyond = middle;
    }
    return known;
}

int Traceback(lua_State* state)
{
    int arg = 0;
    lua_State* thread = state;
    if (lua_isthread(state, 1)) {
        arg = 1;
        thread = lua_tothread(state, 1);
    }
    int64_t level = thread == state ? 1 : 0;
    if (lua_isnumber(state, arg + 2)) {
        level = WholeArgument(state, arg + 2);
        lua_pop(state, 1);
    }
    if (lua_gettop(state) == arg)
        lua_pushliteral(state, "");
    else if (!lua_isstring(state, arg + 1))
        return 1;  // a message that is no text is the answer
    else
        lua_pushliteral(state, "\n");
    lua_pushliteral(state, "stack traceback:");
    lua_Debug frame;
    int at = static_cast<int>(level);
    if (level < 0 || !lua_getstack(thread, at, &frame)) {
        lua_concat(state, lua_gettop(state) - arg);
        return 1;
    }
    // The levels up to the twelfth, "..." and the last ten, where more follow.
    const int deepest = DeepestLevel(thread, at);
    bool firstPart = true;
    for (; at <= deepest; ++at) {
        if (firstPart && at >= kTracebackFirstLevels) {
            firstPart = false;
            if (deepest - at > kTracebackLastLevels) {
                lua_pushliteral(state, "\n\t...");
                at = deepest - kTracebackLastLevels;
                continue;
            }
        }
        lua_getstack(thread, at, &frame);
        lua_getinfo(thread, "Snl", &frame);
        lua_pushliteral(state, "\n\t");
        lua_pushfstring(state, "%s:", frame.short_src);
        if (frame.currentline > 0) lua_pushfstring(state, "%d:", frame.currentline);
        if (*frame.namewhat != '\0')
            lua_pushfstring(state, " in function '%s'", frame.name);
        else if (*frame.what == 'm')
            lua_pushliteral(state, " in main chunk");
        else if (*frame.what == 'C' || *frame.what == 't')
            lua_pushliteral(state, " ?");
        else
            lua_pushfstring(state, " in function <%s:%d>", frame.short_src, frame.linedefined);
        lua_concat(state, lua_gettop(state) - arg);
    }
    lua_concat(state, lua_gettop(state) - arg);
    return 1;
}

// os.exit([code]): the program's own quit, as a script's quit asks for it,
// which asks about unsaved documents once the run is over; the script ends
// here. The code is checked as Lua checks it; the program ends with its own.
int Exit(lua_State* state)
{
    luaL_optint(state, 1, EXIT_SUCCESS);
    ScriptCurrentBridge().RunCommandScript("quit\n");
    ScriptEndRun(state);
    return 0;
}

// debug.sethook: the run's hook is how the cancel and the instruction limit
// reach a script; a hook function of the script would run where neither
// does.
int RefusedSetHook(lua_State* state)
{
    return luaL_error(state, "debug.sethook is not available: the program's hook stops scripts");
}

// Sets table.name (a field of a global table) to a function; with keep, the
// function gets the old value as its upvalue.
void Replace(lua_State* state, const char* table, const char* name, lua_CFunction function, bool keep = false)
{
    lua_getglobal(state, table);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    if (keep) {
        lua_getfield(state, -1, name);
        lua_pushcclosure(state, function, 1);
    } else {
        lua_pushcfunction(state, function);
    }
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

void ClearField(lua_State* state, const char* table, const char* name)
{
    lua_getglobal(state, table);
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        lua_setfield(state, -2, name);
    }
    lua_pop(state, 1);
}

} // namespace

void ScriptGuardLibraries(lua_State* state)
{
    lua_register(state, "unpack", Unpack);
    Replace(state, "string", "rep", Rep);
    Replace(state, "table", "concat", Concat);
    Replace(state, "table", "insert", Insert);
    Replace(state, "table", "remove", Remove);
    Replace(state, "table", "maxn", Maxn);
    Replace(state, "table", "foreachi", Foreachi);
    Replace(state, "table", "foreach", Foreach);
    Replace(state, "table", "sort", Sort, true);

    // No finalizers: newproxy is the only way to make a userdata in Lua; the
    // file handles' metatable is shown as a name, not as the table, and their
    // methods are a table of their own rather than the metatable itself.
    lua_pushnil(state);
    lua_setglobal(state, "newproxy");
    luaL_getmetatable(state, LUA_FILEHANDLE);
    if (lua_istable(state, -1)) {
        lua_pushliteral(state, LUA_FILEHANDLE);
        lua_setfield(state, -2, "__metatable");
        lua_newtable(state);
        lua_pushnil(state);
        while (lua_next(state, -3) != 0) {
            const bool method = lua_type(state, -2) == LUA_TSTRING && std::strncmp(lua_tostring(state, -2), "__", 2) != 0;
            if (!method) {
                lua_pop(state, 1);
                continue;
            }
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, -4);
        }
        lua_setfield(state, -2, "__index");
    }
    lua_pop(state, 1);
    Replace(state, "os", "exit", Exit);
    // The debug library as Lua 5.0 had it, without a hook of the script's.
    for (const char* name : {"getregistry", "getmetatable", "setmetatable", "getfenv", "setfenv"})
        ClearField(state, "debug", name);
    Replace(state, "debug", "sethook", RefusedSetHook);
    Replace(state, "debug", "traceback", Traceback);
}
