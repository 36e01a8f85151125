// The Lua state without system access, as outside scripts get it: every way
// back to files, the shell, hooks or precompiled code fails with a Lua error,
// while plain texts still load; the program's normal state keeps its
// libraries.
#include "app/scripting/LuaScript.h"

#include "foundation/System/LogChannels.h"
#include "support/HeadlessScriptBridge.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

// A precompiled chunk that sets the global ESCAPED, made in a state of its own.
std::string PrecompiledChunk()
{
    lua_State* maker = luaL_newstate();
    luaL_openlibs(maker);
    std::string bytes;
    if (luaL_dostring(maker, "return string.dump(function() ESCAPED = true end)") == 0)
        bytes.assign(lua_tostring(maker, -1), lua_objlen(maker, -1));
    lua_close(maker);
    return bytes;
}

class LuaRestrictedState : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogSetChannel(0, [](void* log, const char* text) { *static_cast<std::string*>(log) += text; }, &log);
        ScriptSetStartupFolder(folder.File("").c_str());
        ScriptStateOptions options;
        options.instructionLimit = 100000;
        options.withoutSystemAccess = true;
        options.fileFolder = folder.File("").substr(0, folder.File("").size() - 1);
        ScriptSetStateOptions(options);
        ASSERT_EQ(ScriptResetState(), kStatusOk);
        bytecode = PrecompiledChunk();
        ASSERT_FALSE(bytecode.empty());
        lua_State* state = ScriptGetState();
        lua_pushlstring(state, bytecode.data(), bytecode.size());
        lua_setglobal(state, "BYTES");
        lua_pushstring(state, folder.Write("compiled.luac", bytecode).c_str());
        lua_setglobal(state, "COMPILED");
    }
    void TearDown() override
    {
        ScriptSetStateOptions(ScriptStateOptions{});
        ScriptResetState();
        LogSetChannel(0, nullptr, nullptr);
        ScriptSetStartupFolder(nullptr);
    }

    std::string Run(const std::string& text)
    {
        log.clear();
        EXPECT_EQ(ScriptRunText(text.c_str()), kStatusOk);
        return log;
    }

    TempFolder folder;
    HeadlessScriptBridge bridge;
    std::string bytecode;
    std::string log;
};

TEST_F(LuaRestrictedState, EveryEscapeFailsWithALuaError)
{
    const char* const escapes[] = {
        "io.open('/etc/passwd')",
        "require('io').popen('id')",
        "package.loaded.io.popen('id')",
        "package.loaded._G.io.open('/etc/passwd')",
        "os.execute('true')",
        "require('os').getenv('HOME')",
        "package.loaded.os.remove('x')",
        "debug.sethook()",
        "require('debug').sethook()",
        "package.loaded.debug.sethook()",
        "package.loadlib('libc.so.6', 'system')",
        "loadlib('libc.so.6', 'system')",
        "dofile('/etc/passwd')",
        "loadfile('/etc/passwd')",
        "string.dump(print)",
        "(''):dump()",
        "assert(loadstring(BYTES))()",
        "local i = 0; assert(load(function() i = i + 1; if i == 1 then return BYTES end end))()",
        "assert(load(function() local b = BYTES; BYTES = nil; return b end))()",
        "run(COMPILED)",
    };
    for (const char* escape : escapes) {
        const std::string text = std::string("local ok, message = pcall(function() ") + escape +
                                 " end) print(ok, type(message))";
        EXPECT_EQ(Run(text), "false\tstring\n") << escape;
    }
    EXPECT_EQ(Run("print(ESCAPED)"), "nil\n");

    // The precompiled chunk as the text itself is refused too.
    EXPECT_EQ(Run(bytecode), "precompiled chunks are not loaded\n");
    EXPECT_EQ(Run("print(ESCAPED)"), "nil\n");

    // Without debug the instruction limit holds.
    EXPECT_NE(Run("pcall(function() debug.sethook() end) while true do end").find("instruction limit reached"),
              std::string::npos);
}

TEST_F(LuaRestrictedState, PlainTextsStillLoad)
{
    EXPECT_EQ(Run("print(loadstring('return 1 + 1')(), loadstring('return', 'name') ~= nil)"), "2\ttrue\n");
    EXPECT_EQ(Run("local parts = {'return ', '4', ' * 5'} local i = 0 "
                  "print(load(function() i = i + 1 return parts[i] end, 'pieces')())"),
              "20\n");
    EXPECT_EQ(Run("print(loadstring('x = = 1'))"), "nil\t[string \"x = = 1\"]:1: unexpected symbol near '='\n");
    EXPECT_EQ(Run("print(pcall(load, function() return {} end))"), "false\treader function must return a string\n");
    folder.Write("plain.lua", "PLAIN = 7");
    EXPECT_EQ(Run("run('" + folder.File("plain.lua") + "') print(PLAIN, math.max(1, 2), string.format('%d', 3))"),
              "7\t2\t3\n");
}

TEST(LuaNormalState, KeepsItsLibraries)
{
    ScriptSetStateOptions(ScriptStateOptions{});
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    lua_State* state = ScriptGetState();
    ASSERT_EQ(luaL_dostring(state, "return type(io), type(os), type(debug), type(string.dump), type(require('io'))"),
              0);
    for (int i = -5; i < 0; ++i) EXPECT_STRNE(lua_tostring(state, i), "nil") << i;
    lua_pop(state, 5);
}

} // namespace
