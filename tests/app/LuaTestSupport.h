// Chunks run in a Lua state of the program and in a plain state of Lua's own
// libraries, so that a test can hold the program's answers against Lua's; a
// precompiled chunk that a state must not load; a guard that fails the test
// program when a script ends the process; and a fixture over the shared
// state.
#pragma once
#include "app/scripting/LuaScript.h"
#include "foundation/System/LogChannels.h"
#include "support/HeadlessScriptBridge.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

// The start of the chunks that compare with Lua's own functions: show(...)
// notes values with their types, try(f, ...) what a protected call gives;
// the chunk returns the notes, a line each.
inline constexpr const char* kLuaNotes = R"LUA(
local out = {}
local function show(...)
  local parts = {}
  for i = 1, select('#', ...) do local v = select(i, ...) parts[#parts + 1] = type(v) .. ':' .. tostring(v) end
  out[#out + 1] = table.concat(parts, ' ')
end
local function try(f, ...) show(pcall(f, ...)) end
)LUA";

// The text that a chunk (after kLuaNotes) returns, or "failed: " and its error.
inline std::string LuaEvaluate(lua_State* state, const char* cases)
{
    const std::string chunk = std::string(kLuaNotes) + cases;
    std::string result;
    if (luaL_loadstring(state, chunk.c_str()) == 0 && lua_pcall(state, 0, 1, 0) == 0) {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        result.assign(text != nullptr ? text : "", length);
    } else {
        result = std::string("failed: ") + lua_tostring(state, -1);
    }
    lua_pop(state, 1);
    return result;
}

// The same in a state of Lua's own libraries, as Lua ships them.
inline std::string LuaEvaluateInPlainLua(const char* chunk)
{
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    const std::string result = LuaEvaluate(plain, chunk);
    lua_close(plain);
    return result;
}

// The text without the addresses that values print as (functions, tables,
// files), which differ between states.
inline std::string LuaWithoutAddresses(std::string text)
{
    for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 1))
        text.erase(at + 2, text.find_first_not_of("0123456789abcdef", at + 2) - at - 2);
    return text;
}

// Expects the chunk (after kLuaNotes) to give in the state what it gives in
// a plain state of Lua, addresses aside.
inline void ExpectAnswersAsPlainLua(lua_State* state, const std::string& cases)
{
    const std::string expected = LuaEvaluateInPlainLua(cases.c_str());
    const std::string got = LuaEvaluate(state, cases.c_str());
    ASSERT_EQ(got.rfind("failed", 0), std::string::npos) << got;
    EXPECT_EQ(LuaWithoutAddresses(got), LuaWithoutAddresses(expected));
}

// A precompiled chunk that sets the global ESCAPED, made in a state of its own.
inline std::string LuaPrecompiledChunk()
{
    lua_State* maker = luaL_newstate();
    luaL_openlibs(maker);
    std::string bytes;
    if (luaL_dostring(maker, "return string.dump(function() ESCAPED = true end)") == 0)
        bytes.assign(lua_tostring(maker, -1), lua_objlen(maker, -1));
    lua_close(maker);
    return bytes;
}

// A script that ended the process (os.exit) would end the test program as
// if every test had passed: while a guard lives, an exit fails the program.
class ScriptExitGuard {
public:
    ScriptExitGuard()
    {
        static const bool registered = std::atexit(FailTheExit) == 0;
        (void)registered;
        Armed() = true;
    }
    ~ScriptExitGuard() { Armed() = false; }
    ScriptExitGuard(const ScriptExitGuard&) = delete;
    ScriptExitGuard& operator=(const ScriptExitGuard&) = delete;

private:
    static bool& Armed()
    {
        static bool armed = false;
        return armed;
    }
    static void FailTheExit()
    {
        if (!Armed()) return;
        std::fputs("A script ended the process.\n", stderr);
        std::_Exit(1);
    }
};

// The shared state built with the fixture's options, its start-up script
// looked for in the test's folder, log channel 0 kept in `log`, documents
// without windows.
class LuaStateTest : public ::testing::Test {
protected:
    virtual ScriptStateOptions Options() { return {}; }
    void SetUp() override
    {
        LogSetChannel(0, [](void* log, const char* text) { *static_cast<std::string*>(log) += text; }, &log);
        ScriptSetStartupFolder(folder.File("").c_str());
        ScriptSetStateOptions(Options());
        ASSERT_EQ(ScriptResetState(), kStatusOk);
    }
    void TearDown() override
    {
        ScriptSetStateOptions(ScriptStateOptions{});
        ScriptResetState();
        LogSetChannel(0, nullptr, nullptr);
        ScriptSetStartupFolder(nullptr);
    }

    // Runs the text and answers what it logged.
    std::string Run(const std::string& text)
    {
        log.clear();
        EXPECT_EQ(ScriptRunText(text.c_str()), kStatusOk) << text;
        return log;
    }

    TempFolder folder;
    HeadlessScriptBridge bridge;
    std::string log;
};
