// The Lua state without system access, as outside scripts get it: every way
// back to files, the shell, hooks or precompiled code fails with a Lua error,
// while plain texts still load; the program's normal state keeps its
// libraries.
#include "app/scripting/LuaScript.h"

#include "LuaTestSupport.h"

#include "foundation/System/LogChannels.h"
#include "support/HeadlessScriptBridge.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

class LuaRestrictedState : public LuaStateTest {
protected:
    ScriptStateOptions Options() override
    {
        ScriptStateOptions options;
        options.instructionLimit = 100000;
        options.withoutSystemAccess = true;
        options.fileFolder = folder.File("").substr(0, folder.File("").size() - 1);
        return options;
    }
    void SetUp() override
    {
        LuaStateTest::SetUp();
        bytecode = LuaPrecompiledChunk();
        ASSERT_FALSE(bytecode.empty());
        lua_State* state = ScriptGetState();
        lua_pushlstring(state, bytecode.data(), bytecode.size());
        lua_setglobal(state, "BYTES");
        lua_pushstring(state, folder.Write("compiled.luac", bytecode).c_str());
        lua_setglobal(state, "COMPILED");
    }

    std::string bytecode;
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
        "newproxy(true)",
        "collectgarbage('collect')",
        "_G.newproxy(false)",
    };
    for (const char* escape : escapes) {
        const std::string text = std::string("local ok, message = pcall(function() ") + escape +
                                 " end) print(ok, type(message))";
        EXPECT_EQ(Run(text), "false\tstring\n") << escape;
    }
    EXPECT_EQ(Run("print(ESCAPED)"), "nil\n");

    // The precompiled chunk as the text itself is refused too.
    EXPECT_EQ(Run(bytecode), "binary chunks are not accepted\n");
    EXPECT_EQ(Run("print(ESCAPED)"), "nil\n");

    // Without debug the instruction limit holds.
    EXPECT_NE(Run("pcall(function() debug.sethook() end) while true do end").find("instruction limit reached"),
              std::string::npos);
}

// The limit counts the whole run: coroutines, nested ones too, share it
// (the fixture's limit is 100000 instructions, a loop step takes at least
// three).
TEST_F(LuaRestrictedState, TheLimitCountsEveryCoroutineOfTheRun)
{
    const char* const runs[] = {
        "local function spin() while true do total = total + 1 end end\n"
        "for k = 1, 200 do pcall(coroutine.wrap(spin)) end",
        "local function spin() while true do total = total + 1 end end\n"
        "for k = 1, 200 do local co = coroutine.create(spin) coroutine.resume(co) end",
        "local function nest(depth)\n"
        "  if depth < 100 then pcall(coroutine.wrap(nest), depth + 1) end\n"
        "  while true do total = total + 1 end\n"
        "end\n"
        "nest(0)",
        // Many coroutines that each stay below one hook period.
        "local function short() for i = 1, 20 do total = total + 1 end end\n"
        "while true do coroutine.wrap(short)() end",
    };
    for (const char* text : runs) {
        Run("total = 0");
        EXPECT_NE(Run(text).find("instruction limit reached"), std::string::npos) << text;
        const std::string total = Run("print(total)");
        EXPECT_LT(std::stol(total), 100000 / 3) << text;
    }
}

// Pattern matching runs in C: its work counts against the limit, so that a
// pattern that backtracks stops as a loop does (each of these takes far more
// than the limit's hundred thousand steps; three hundred letters in the first
// would take hours).
TEST_F(LuaRestrictedState, PatternWorkCountsAgainstTheLimit)
{
    const char* const runs[] = {
        "string.find(string.rep('a', 60), '.-.-.-.-b')",
        "string.match(string.rep('a', 60), '(.*)(.*)(.*)(.*)b')",
        "string.gsub(string.rep('a', 60), '.-.-.-.-b', '')",
        "for w in string.gmatch(string.rep('a', 60), 'a*a*a*a*b') do end",
        "(string.rep('a', 60)):find('a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?b')",
        "string.find(string.rep('a', 1000000), string.rep('a', 1000) .. 'b', 1, true)",
        // A back-reference to a position capture never matches, but every
        // attempt costs as much as one that fails on a letter.
        "string.find(string.rep('x', 20000), '()x*y')",
        "string.find(string.rep('x', 20000), '()x*%1')",
        "string.match(string.rep('x', 20000), '()x-%1$')",
        "for p in string.gmatch(string.rep('x', 20000), '()x*%1') do end",
        "string.gsub(string.rep('x', 20000), '()x*%1', '')",
        // What gsub copies into its result counts too: captures, the whole
        // match and values from a table or a function, many times over.
        "string.gsub(string.rep('x', 10000), '.*', string.rep('%0', 1000))",
        "string.gsub(string.rep('x', 10000), '(.*)', string.rep('%1', 1000))",
        "local big = string.rep('y', 10000) string.gsub(string.rep('x', 3000), 'x', {x = big})",
        "local big = string.rep('y', 10000) string.gsub(string.rep('x', 3000), 'x', function() return big end)",
    };
    for (const char* text : runs) {
        const std::string log = Run(std::string(text) + " print('done')");
        EXPECT_NE(log.find("instruction limit reached"), std::string::npos) << text << ": " << log;
        EXPECT_EQ(log.find("done"), std::string::npos) << text;
    }
    // Patterns nested deeper than the C stack should go are refused.
    EXPECT_NE(Run("print(pcall(string.find, string.rep('a', 300), string.rep('a?', 300)))").find("pattern too complex"),
              std::string::npos);
    EXPECT_EQ(Run("print(string.find(string.rep('a', 150), string.rep('a?', 150)))"), "1\t150\n");
}

// The library functions that loop in C as often as a count or a table's
// length says charge their work too: each of these would run for minutes or
// hours unseen by the instruction hook; counted, they stop at the limit's
// hundred thousand steps as a loop does.
TEST_F(LuaRestrictedState, CountedLibraryWorkCountsAgainstTheLimit)
{
    const char* const runs[] = {
        "local s = string.rep('x', 2^31 - 1)",
        "local s = string.rep(string.rep('x', 1000), 2^20)",
        "table.insert({}, -2^31, 1)",
        "local t = {string.byte(string.rep('a', 7000), 1, -1)} local s = table.concat(t, string.rep('y', 100000))",
    };
    for (const char* text : runs) {
        const std::string log = Run(std::string(text) + " print('done')");
        EXPECT_NE(log.find("instruction limit reached"), std::string::npos) << text << ": " << log;
        EXPECT_EQ(log.find("done"), std::string::npos) << text;
    }
    // A loop around a function that works through 7000 elements in C: a few
    // rounds use up the limit (uncounted, some ten thousand would run).
    const char* const rounds[] = {
        "table.concat(t, ',')", "table.sort(t, math.randomseed)", "table.sort(t)",  "table.foreachi(t, math.randomseed)",
        "table.foreach(t, math.randomseed)", "table.maxn(t)", "table.remove(t, 1) t[7000] = 1", "table.insert(t, 1, 1) t[7001] = nil",
    };
    for (const char* round : rounds) {
        const std::string text =
            std::string("t = {string.byte(string.rep('a', 7000), 1, -1)} n = 0 while true do n = n + 1 ") + round + " end";
        EXPECT_NE(Run(text).find("instruction limit reached"), std::string::npos) << round;
        const std::string done = Run("print(n)");
        EXPECT_LT(std::stoi(done), 100) << round;
    }
}

// The replaced library functions answer exactly as Lua's own do for every
// count a table or text can have: the same calls in a plain state of Lua
// give the same results and errors.
TEST_F(LuaRestrictedState, CountedLibraryFunctionsAnswerAsLuasOwn)
{
    const char* const cases = R"LUA(
local function list(t) local parts = {} for k, v in pairs(t) do parts[#parts + 1] = tostring(k) .. '=' .. tostring(v) end table.sort(parts) return table.concat(parts, ',') end
local t3 = {10, 20, 30, x = 'y'}
try(unpack, t3) try(unpack, t3, 2) try(unpack, t3, 2, 5) try(unpack, t3, -1, 1) try(unpack, t3, 3, 1) try(unpack, t3, 1.9, 2.9)
try(unpack, t3, -1.5, 0) try(unpack, {}) try(unpack, nil) try(unpack, t3, 'a') try(unpack, t3, '2', '3') try(unpack, t3, nil, 2)
try(unpack, {}, 1, 8000)
try(string.rep, 'ab', 3) try(string.rep, 'ab', 0) try(string.rep, 'ab', -1) try(string.rep, '', 5) try(string.rep, 'x', 2.9)
try(string.rep, 'ab', '2') try(string.rep, 12, 2) try(string.rep, 'ab') try(string.rep, {}, 1) show(('xy'):rep(2))
try(table.concat, {1, 2, 'c'}) try(table.concat, {1, 2, 3}, ', ') try(table.concat, {1, 2, 3}, '-', 2) try(table.concat, {1, 2, 3}, '-', 2, 2)
try(table.concat, {1, 2, 3}, '-', 3, 2) try(table.concat, {1, {}, 3}) try(table.concat, {1, 2}, '-', 0) try(table.concat, {})
try(table.concat, nil) try(table.concat, {1, 2}, {}) try(table.concat, {1.5, 2}, 3)
for _, args in ipairs({{'v'}, {1, 'v'}, {2, 'v'}, {4, 'v'}, {7, 'v'}, {0, 'v'}, {-1, 'v'}, {2.7, 'v'}, {}, {1, 2, 3}}) do
  local t = {'a', 'b', 'c'}
  show(pcall(table.insert, t, unpack(args, 1, table.maxn(args))))
  show(list(t))
end
try(table.insert, nil, 1) try(table.insert, {}, 'x', 1)
for _, pos in ipairs({1, 2, 3, 4, 0, -1, 2.5}) do
  local t = {'a', 'b', 'c'}
  try(table.remove, t, pos) show(list(t))
end
local e = {} try(table.remove, e) show(list(e)) try(table.remove, {'a'}) try(table.remove, nil)
try(table.maxn, {}) try(table.maxn, {1, 2, [10] = 3, [2.5] = 4, x = 5, [-3] = 6}) try(table.maxn, nil)
local seen = {}
try(table.foreachi, {'a', 'b', 'c'}, function(i, v) seen[#seen + 1] = i .. v end) show(table.concat(seen, ' '))
try(table.foreachi, {'a', 'b', 'c'}, function(i, v) if v == 'b' then return 'stop', i end end)
try(table.foreachi, {'a'}, 1) try(table.foreachi, nil, print)
seen = {}
try(table.foreach, {'a', 'b'}, function(k, v) seen[#seen + 1] = k .. v end) show(table.concat(seen, ' '))
try(table.foreach, {x = 1}, function(k, v) return k, v end) try(table.foreach, {x = 1}, 'f')
for _, t in ipairs({{3, 1, 2}, {'b', 'a', 'c'}, {5, 4, 3, 2, 1, 0, -1, 9, 8, 7, 6, 5, 4}, {}, {1}}) do
  try(table.sort, t) show(table.concat(t, ','))
  try(table.sort, t, function(a, b) return a > b end) show(table.concat(t, ','))
end
try(table.sort, {3, 'a', 1}) try(table.sort, {1, 2}, 'x') try(table.sort, nil) try(table.sort, {1, 2, 3}, nil)
try(table.sort, {3, 2, 1}, function(a, b) error('no order') end)
try(table.sort, {5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 5}, function(a, b) return true end)
return table.concat(out, '\n')
)LUA";
    ExpectAnswersAsPlainLua(ScriptGetState(), cases);
}

// The counted pattern functions answer exactly as Lua's own library does:
// the same calls in a plain state of Lua give the same results and errors.
TEST_F(LuaRestrictedState, PatternFunctionsMatchAsLuasOwn)
{
    const char* const cases = R"LUA(
local function all(s, p) local got = {} for a, b in string.gmatch(s, p) do got[#got + 1] = tostring(a) .. '/' .. tostring(b) end return table.concat(got, ',') end
local finds = {
  {'hello world', 'o w'}, {'hello', 'l+'}, {'hello', '^h(.-)o$'}, {'a.b', '.', 1, true}, {'a.b', '%.'},
  {'abc', 'b', -1}, {'abc', 'c', -1}, {'abc', '', 10}, {'abc', '', 4}, {'abc', 'a', -10}, {'  x  ', '^%s*(.-)%s*$'},
  {'THE (quick) fox', '%((%a+)%)'}, {'f(a(b)c)d', '%b()'}, {'f(a(b c)d', '%b()'}, {'THE (quick) fox', '%f[%a]%a+', 5},
  {'hello', '()ll()'}, {'abcabc', '(a)(b)(c)%1'}, {'x=1, y=2', '(%w+)=(%w+)'}, {'[]', '[]]'}, {'a-b', '[a-]'},
  {'a', '[^%a]'}, {'x\0a\0', '%z'}, {'abc', '[%a-z]+'}, {'aaab', 'a-b'}, {'aaa', 'a-b'}, {'key = value', '^(%w+)%s*=%s*(%w+)$'},
  {'2024-01-02', '(%d+)-(%d+)-(%d+)'}, {'abc', '$'}, {'a$c', 'a$c'}, {'ab', 'a?b?c?$'}, {'\t\n x', '%S'},
  {'AbC', '%u%l%u'}, {'a1_', '[%w_]+'}, {'%', '%%'}, {'ab', '.-$'}, {'THE END', '%f[%w]%w+$'}, {'x', '[a-]'},
  {'a', '%'}, {'a', '[a'}, {'a', '(a'}, {'a', 'a)'}, {'a', '%1'}, {'a', '%b'}, {'a', '%fa'}, {'aa', '(a)%2'},
  {'a', string.rep('(a?)', 33)}, {'a', '[%'}, {'(()', '%b()'}, {'xyz', '()', 2}, {'xyz', 'y()', -2},
  {'xx', '()x*%1'}, {'aaa', '()a%1'}, {'ab', '(a)()%2'}, {'abab', '(a)(b)%1%2'}, {'xyz', '()%1'}, {'', '()%1'},
  {'abab', '()(ab)%2'}, {'aa', '(a)%1'}, {'a', '%0'}, {'a', '()%2'},
}
for _, c in ipairs(finds) do
  try(string.find, unpack(c))
  try(string.match, c[1], c[2], c[3])
  show(pcall(all, c[1], c[2]))
end
try(string.gsub, 'hello world', 'o', '0')
try(string.gsub, 'hello world', '(o)', '%1%1')
try(string.gsub, 'hello', '', '-')
try(string.gsub, 'abc', '%w', '%0%0')
try(string.gsub, 'abc', '%w', {a = '1', b = 2})
try(string.gsub, 'abc', '%w', {a = true})
try(string.gsub, 'abc', '(%w)', function(c) if c == 'b' then return nil end return c:upper() end)
try(string.gsub, 'abc', '%w', 'x', 2)
try(string.gsub, 'aaa', '^a', 'b')
try(string.gsub, 'abc', 'b', 'x%')
try(string.gsub, 'abc', '(b)', '%2')
try(string.gsub, 'abc', 'b', '%1')
try(string.gsub, 'abc', 'b', true)
try(string.gsub, 'abc', '(b)()', '[%1%2]')
try(string.gsub, 'a,b,,c', ',', ';', 0)
try(string.gsub, 'x', 'x', 5)
try(string.gsub, 'xyz', '()%1', '-')
try(string.gsub, 'abab', '(a)()%2', '%2')
show(pcall(all, '^abc^', '^a'))
show(pcall(all, 'one two three', '%a+'))
try(string.find, 123, 2)
try(string.find, 'abc', nil)
try(string.gsub, 'abc', 'b')
show(("x-y"):find('-', 1, true))
show(("x-y"):match('(%w)-(%w)'))
return table.concat(out, '\n')
)LUA";
    const std::string expected = LuaEvaluateInPlainLua(cases);
    const std::string got = LuaEvaluate(ScriptGetState(), cases);
    ASSERT_EQ(got.rfind("failed", 0), std::string::npos) << got;
    size_t at = 0, line = 0;
    while (at < expected.size() || at < got.size()) {
        const size_t end = expected.find('\n', at), gotEnd = got.find('\n', at);
        EXPECT_EQ(got.substr(at, gotEnd - at), expected.substr(at, end - at)) << "result " << line;
        if (end != gotEnd || end == std::string::npos) break;
        at = end + 1;
        ++line;
    }
    EXPECT_EQ(got, expected);
}

TEST_F(LuaRestrictedState, PlainTextsStillLoad)
{
    EXPECT_EQ(Run("print(loadstring('return 1 + 1')(), loadstring('return', 'name') ~= nil)"), "2\ttrue\n");
    EXPECT_EQ(Run("local parts = {'return ', '4', ' * 5'} local i = 0 "
                  "print(load(function() i = i + 1 return parts[i] end, 'pieces')())"),
              "20\n");
    EXPECT_EQ(Run("print(loadstring('x = = 1'))"), "nil\t[string \"x = = 1\"]:1: unexpected symbol near '='\n");
    // A reader that fails fails the load, as Lua's own load does.
    EXPECT_EQ(Run("print(pcall(load, function() return {} end))"), "true\tnil\treader function must return a string\n");
    folder.Write("plain.lua", "PLAIN = 7");
    EXPECT_EQ(Run("run('" + folder.File("plain.lua") + "') print(PLAIN, math.max(1, 2), string.format('%d', 3))"),
              "7\t2\t3\n");
}

// Lua runs finalizers and hook functions with the hook off, where neither
// the cancel nor a limit reaches: the program's own state offers no way to
// give a userdata a finalizer or to set a hook either, and keeps the rest of
// its libraries (Lua 5.0's debug functions among them).
TEST(LuaNormalState, OffersNoFinalizerAndNoHook)
{
    ScriptSetStateOptions(ScriptStateOptions{});
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    lua_State* state = ScriptGetState();
    const char* const refused[] = {
        "newproxy(true)",
        "getmetatable(io.stdout).__gc = print",
        "setmetatable(io.stdout, {})",
        "debug.setmetatable(io.stdout, {__gc = print})",
        "debug.getmetatable(io.stdout).__gc = print",
        "debug.getregistry()['FILE*'].__gc = print",
        "debug.getfenv(io.stdout).__close = print",
        "debug.setfenv(io.stdout, {})",
        "debug.sethook()",
        "debug.sethook(print, 'l')",
        "require('debug').sethook()",
    };
    for (const char* text : refused) {
        const std::string chunk = std::string("return pcall(function() ") + text + " end)";
        ASSERT_EQ(luaL_dostring(state, chunk.c_str()), 0) << text;
        EXPECT_FALSE(lua_toboolean(state, -2)) << text;
        lua_pop(state, lua_gettop(state));
    }
    ASSERT_EQ(luaL_dostring(state, "return getmetatable(io.stdout), type(debug.traceback), type(debug.getinfo), "
                                   "type(debug.getlocal), type(debug.gethook), type(collectgarbage)"),
              0);
    EXPECT_STREQ(lua_tostring(state, -6), "FILE*");
    for (int i = -5; i < 0; ++i) EXPECT_STREQ(lua_tostring(state, i), "function") << i;
    lua_pop(state, 6);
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
