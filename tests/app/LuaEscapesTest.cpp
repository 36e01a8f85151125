// The program's own Lua state, with every library: no script runs code where
// neither the cancel nor the instruction limit reaches it (a finalizer put on
// the file handles' metatable, a traceback over two thousand million levels,
// the undumping of a precompiled chunk, a lookup of the program's outside any
// run), none reads the terminal or pipe that started the program, and
// os.exit asks for the program's own quit instead of ending the process.
#include "LuaTestSupport.h"

#include "colordata/Documents/ColorDocument.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LuaEscapes : public LuaStateTest {
protected:
    void SetGlobal(const char* name, const std::string& bytes)
    {
        lua_State* state = ScriptGetState();
        lua_pushlstring(state, bytes.data(), bytes.size());
        lua_setglobal(state, name);
    }

    ScriptExitGuard exitGuard;
};

// The file handles' methods are reached through their metatable's __index,
// which was the metatable itself: a script could give every file handle a
// finalizer there, which Lua runs with the hook off, in a run or at the
// state's reset. No table a script reaches is a metatable of a userdata, and
// the files work as before.
TEST_F(LuaEscapes, NoScriptGivesTheFileHandlesAFinalizer)
{
    const char* const refused[] = {
        "io.stdout.__index.__gc = print",
        "io.stdin.__index.__gc = print",
        "io.open('/dev/null').__index.__gc = print",
        "rawset(io.stdout.__index, '__gc', print)",
        "io.stdout.__gc = print",
        "getmetatable(io.stdout).__gc = print",
        "setmetatable(io.stdout, {__gc = print})",
    };
    for (const char* text : refused)
        EXPECT_EQ(Run(std::string("print((pcall(function() ") + text + " end)))"), "false\n") << text;

    // Whatever a script tried, no finalizer of its runs: not in a run, not at
    // the reset.
    EXPECT_EQ(Run("for _, f in ipairs({io.stdout, io.stdin, io.open('/dev/null')}) do\n"
                  "  pcall(function() f.__index.__gc = function() print('finalized') end end)\n"
                  "  pcall(function() getmetatable(f).__gc = function() print('finalized') end end)\n"
                  "end\n"
                  "for i = 1, 3 do io.open('/dev/null') end collectgarbage() collectgarbage()"),
              "");
    log.clear();
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    EXPECT_EQ(log, "");

    // The handles' methods answer as Lua's own do.
    const std::string path = folder.File("lines.txt");
    const std::string cases = "local path = '" + path + R"('
local f = io.open(path, 'w') show(io.type(f)) show((pcall(f.write, f, 'one', 2, '\n', 'three\n'))) show(f:close()) show(io.type(f))
try(f.write, f, 'x') show(pcall(function() return f:read() end))
for line in io.lines(path) do show(line) end
local g = io.open(path) show(g:read('*l'), g:seek('cur'), g:seek('set', 1), g:read(3), g:read('*n'))
show(g:setvbuf('no'), g:flush(), #g:read('*a'), g:read('*a'), g:read('*l'))
for line in g:lines() do show(line) end g:close()
show(tostring(g), io.type(io.stdout), io.type(42), type(io.stdout.write), io.stdout.nosuch)
show(getmetatable(''), getmetatable('').__index == string, ('x'):rep(3))
return table.concat(out, '\n')
)";
    ExpectAnswersAsPlainLua(ScriptGetState(), cases);
}

// A traceback walks as many levels as it is asked for, in C: Lua takes a
// negative level for that many lost tail calls and 2^31 as -2^31, and builds
// a line for each, minutes of work no cancel reaches. A level that names no
// frame (below 0, or beyond the stack) gives the message and the header
// only, at once; every other level answers as Lua's own traceback does.
TEST_F(LuaEscapes, ATracebackAnswersAtOnceForAnyLevel)
{
    const char* const absurd[] = {
        "debug.traceback('x', 2^31)", "debug.traceback('x', -300000)", "debug.traceback('x', -2^31)",
        "debug.traceback('x', 1e300)", "debug.traceback('x', -1e300)", "debug.traceback('x', -1)",
        "debug.traceback(coroutine.create(function() end), 'x', -300000)",
        "debug.traceback(coroutine.create(function() end), 'x', 2^31)",
    };
    for (const char* call : absurd) EXPECT_EQ(Run(std::string("print(") + call + ")"), "x\nstack traceback:\n") << call;
    EXPECT_EQ(Run("print(debug.traceback(nil, -300000), debug.traceback('', -300000))"), "nil\t\nstack traceback:\n");

    const char* const cases = R"LUA(
local function deep(n, ...) if n == 0 then return debug.traceback(...) end return (deep(n - 1, ...)) end
for _, level in ipairs({0, 1, 2, 3, 5, 1.9, '2', 50}) do show(debug.traceback('x', level)) show(deep(30, 'x', level)) end
show(debug.traceback()) show(debug.traceback('x')) show(deep(30)) show(deep(30, 'x')) show(debug.traceback(nil, 1))
show(debug.traceback({}, 1) ~= nil) show(debug.traceback(12, 1)) show(pcall(debug.traceback, 'x', nil))
local co = coroutine.create(function(...) coroutine.yield(debug.traceback(...)) end)
show(coroutine.resume(co, 'inside', 1))
show(debug.traceback(co)) show(debug.traceback(co, 'x')) show(debug.traceback(co, 'x', 0)) show(debug.traceback(co, 'x', 1))
show(select(2, xpcall(function() error('failed') end, debug.traceback)))
return table.concat(out, '\n')
)LUA";
    ExpectAnswersAsPlainLua(ScriptGetState(), cases);
}

// Lua undumps a precompiled chunk unchecked: a damaged one (here one whose
// first text claims 2^64 - 1 bytes) makes it ask for absurd memory or run
// without end. Every way a chunk is loaded refuses precompiled ones, in the
// program's state too; texts load as Lua's own functions load them.
TEST_F(LuaEscapes, BinaryChunksAreRefusedOnEveryWayIn)
{
    const std::string bytes = LuaPrecompiledChunk();
    ASSERT_GT(bytes.size(), 20u);
    const std::string damaged = bytes.substr(0, 12) + std::string(8, '\xff') + bytes.substr(20);
    SetGlobal("BYTES", bytes);
    SetGlobal("DAMAGED", damaged);
    const std::string compiled = folder.Write("compiled.luac", bytes);
    const std::string shebang = folder.Write("shebang.luac", "#!/usr/bin/lua\n" + bytes);
    folder.Write("module.lua", bytes);
    const std::string path = "package.path = '" + folder.File("?.lua") + "' package.cpath = '' ";
    const std::string refused = "binary chunks are not accepted";
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"print(loadstring(BYTES))", "nil\t" + refused + "\n"},
        {"print(loadstring(DAMAGED))", "nil\t" + refused + "\n"},
        {"print(loadstring(BYTES, 'named'))", "nil\t" + refused + "\n"},
        {"local i = 0 print(load(function() i = i + 1 if i == 1 then return BYTES:sub(1, 1) "
         "elseif i == 2 then return BYTES:sub(2) end end))",
         "nil\t" + refused + "\n"},
        {"print(load(function() local b = DAMAGED DAMAGED = nil return b end))", "nil\t" + refused + "\n"},
        {"print(loadfile('" + compiled + "'))", "nil\t" + refused + "\n"},
        {"print(loadfile('" + shebang + "'))", "nil\t" + refused + "\n"},
        {"print(pcall(dofile, '" + compiled + "'))", "false\t" + refused + "\n"},
        {path + "print(pcall(require, 'module'))",
         "false\terror loading module 'module' from file '" + folder.File("module.lua") + "':\n\t" + refused + "\n"},
        {"print(pcall(run, '" + compiled + "'))", "false\t" + compiled + ": " + refused + "\n"},
        {"run('" + compiled + "') print('not reached')", "[string \"Text\"]:1: " + compiled + ": " + refused + "\n"},
        {bytes, refused + "\n"},
        {damaged, refused + "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.text), c.logged) << c.text;
    EXPECT_EQ(Run("print(ESCAPED, package.loaded.module)"), "nil\tnil\n");
    // The start-up script is no exception: it is refused with a line in the log.
    folder.Write("LUAInit.txt", bytes);
    log.clear();
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    EXPECT_EQ(log, folder.File("/LUAInit.txt") + ": " + refused + "\n");
    EXPECT_EQ(Run("print(ESCAPED)"), "nil\n");
}

TEST_F(LuaEscapes, TextChunksLoadAsLuasOwnFunctionsLoadThem)
{
    folder.Write("plain.lua", "local a, b = ... return 'plain', a, b");
    folder.Write("shebang.lua", "#!/usr/bin/lua\nreturn 'shebang'\n");
    folder.Write("broken.lua", "#!/usr/bin/lua\nlocal x =\nreturn = 1\n");
    folder.Write("raises.lua", "\nerror('from the file')");
    folder.Write("empty.lua", "");
    folder.Write("mod.lua", "return {name = ..., loaded = true}");
    const std::string cases = "local dir = '" + folder.File("") + R"('
package.path = dir .. '?.lua' package.cpath = ''
try(loadstring, 'return 1 + 1') show(loadstring('return 1 + 1')()) show(loadstring('x = = 1')) show(loadstring('x = = 1', 'named'))
show(loadstring('return ...')(4, 5)) show(loadstring('')) try(loadstring) try(loadstring, {})
local parts = {'return ', '4', ' * 5'} local i = 0
show(load(function() i = i + 1 return parts[i] end, 'pieces')()) show(load(function() return nil end))
try(load, function() return {} end) try(load, 'return 1') show(load(function() error('reader') end))
i = 0 show(load(function() i = i + 1 if i == 1 then return 'return 7' end return '' end)())
show(loadfile(dir .. 'plain.lua')('a', 'b')) show(loadfile(dir .. 'shebang.lua')()) show(loadfile(dir .. 'broken.lua'))
show(loadfile(dir .. 'empty.lua')) show(loadfile(dir .. 'missing.lua')) try(loadfile, {})
try(dofile, dir .. 'plain.lua') try(dofile, dir .. 'shebang.lua') try(dofile, dir .. 'broken.lua')
try(dofile, dir .. 'raises.lua') try(dofile, dir .. 'missing.lua')
local mod = require('mod') show(mod.name, mod.loaded, package.loaded.mod == mod, require('mod') == mod)
try(require, 'missing')
return table.concat(out, '\n')
)";
    ExpectAnswersAsPlainLua(ScriptGetState(), cases);
}

// os.exit ended the process at once, and every change of a document with it.
// It asks for the program's own quit, as the command script's quit does,
// which asks about unsaved documents once the run is over; the script ends
// there, whether it called os.exit in a protected call, in a coroutine or in
// a file it ran, and that is no error.
TEST_F(LuaEscapes, ExitAsksForTheProgramsQuitAndEndsTheScript)
{
    folder.Write("exits.lua", "print('in the file') os.exit(2) print('not in the file')");
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"print('before') os.exit(0) print('after')", "before\n"},
        {"os.exit()", ""},
        {"print(pcall(os.exit, 3)) print('after')", ""},
        {"for i = 1, 3 do pcall(os.exit) end print('after')", ""},
        {"coroutine.wrap(function() os.exit() end)() print('after')", ""},
        {"print(coroutine.resume(coroutine.create(function() os.exit() end))) print('after')", ""},
        {"run('" + folder.File("exits.lua") + "') print('after')", "in the file\n"},
    };
    for (const auto& c : cases) {
        bridge.calls.clear();
        EXPECT_EQ(Run(c.text), c.logged) << c.text;
        EXPECT_EQ(bridge.calls, std::vector<std::string>{"keloscript quit\n"}) << c.text;
        EXPECT_EQ(Run("print('next run')"), "next run\n");
    }
    // A wrong argument is the error Lua's own raises, and no quit.
    bridge.calls.clear();
    EXPECT_EQ(Run("print(pcall(os.exit, 'now'))"), "false\tbad argument #1 to '?' (number expected, got string)\n");
    EXPECT_TRUE(bridge.calls.empty());

    // A scripted filter that exits stops as a cancelled one does.
    auto* source = new THandleTC;
    auto* destination = new THandleTC;
    ASSERT_EQ(source->Create(0, 0, 2, kColorLab), kStatusOk);
    ASSERT_EQ(destination->Create(0, 0, 2, kColorLab), kStatusOk);
    bridge.calls.clear();
    EXPECT_EQ(ScriptRunFilterText("os.exit()"), kStatusCancelled);
    EXPECT_EQ(ScriptRunFilterText("function dofilter() os.exit() end"), kStatusOk);
    EXPECT_EQ(ScriptCallFilter(source, destination), kStatusCancelled);
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"keloscript quit\n", "keloscript quit\n"}));
    source->Release();
    destination->Release();
}

// The scripted filter's step looked its dofilter up, and cleared it, outside
// any run: an __index of the globals ran there without a hook, and an error
// in it reached Lua's panic, which ends the program. The lookup is part of
// the filter's run now, with its limit, its errors and its cancel.
TEST_F(LuaEscapes, TheFiltersLookupOfDofilterIsPartOfItsRun)
{
    ScriptStateOptions options;
    options.instructionLimit = 100000;
    ScriptSetStateOptions(options);
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    auto* source = new THandleTC;
    auto* destination = new THandleTC;
    ASSERT_EQ(source->Create(0, 0, 2, kColorLab), kStatusOk);
    ASSERT_EQ(destination->Create(0, 0, 2, kColorLab), kStatusOk);
    const struct {
        const char* text;
        StatusCode status;
        const char* logged;
    } cases[] = {
        {"setmetatable(_G, {__index = function(_, name) error(name .. ' is not declared', 2) end})",
         kStatusMiscError, "dofilter is not declared\n"},
        {"setmetatable(_G, {__index = function() while true do end end})", kStatusMiscError,
         "instruction limit reached\n"},
        {"setmetatable(_G, {__index = {dofilter = print}, __newindex = function() while true do end end})",
         kStatusMiscError, "instruction limit reached\n"},
        {"kept = {dofilter = function(s, d) setcolor(d, 0, {[0] = 50, 0, 0}) end}\n"
         "setmetatable(_G, {__index = kept, __newindex = kept})",
         kStatusOk, ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ScriptResetState(), kStatusOk);
        EXPECT_EQ(ScriptRunFilterText(c.text), kStatusOk) << c.text;
        log.clear();
        EXPECT_EQ(ScriptCallFilter(source, destination), c.status) << c.text;
        if (c.logged[0] == '\0')
            EXPECT_EQ(log, "") << c.text;
        else
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.text << ": " << log;
        // dofilter is cleared, also where the globals keep it elsewhere.
        EXPECT_EQ(Run("local kept = rawget(_G, 'kept') or {} print(rawget(_G, 'dofilter'), rawget(kept, 'dofilter'))"),
                  "nil\tnil\n")
            << c.text;
    }
    double lab[kColorValueChannels] = {};
    ASSERT_EQ(destination->GetColor(0, lab), kStatusOk);
    EXPECT_EQ(lab[0], 50);
    source->Release();
    destination->Release();
}

// The program reads nothing from its standard input, but a script could:
// started from a terminal, or from a pipe that stays open, the read holds the
// program where no cancel reaches. Scripts find it empty, whichever way they
// read it, and so do the commands they run.
TEST_F(LuaEscapes, ScriptsDoNotReadTheProgramsStandardInput)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "secret\nmore\n", 12), 12);
    close(pipeEnds[1]);
    const int kept = dup(STDIN_FILENO);
    ASSERT_GE(kept, 0);
    ASSERT_EQ(dup2(pipeEnds[0], STDIN_FILENO), STDIN_FILENO);
    close(pipeEnds[0]);
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    const char* const reads[] = {
        "print(io.read())",
        "print(io.stdin:read('*a'))",
        "print(io.input():read('*l'))",
        "for line in io.lines() do print(line) end print('end')",
        "print(pcall(loadfile()))",
        "print(io.open('/dev/stdin'):read('*a'))",
        "print(io.popen('cat'):read('*a'))",
        "print(os.execute('read line && test -n \"$line\"'))",
    };
    std::vector<std::string> logged;
    for (const char* text : reads) logged.push_back(Run(text));
    dup2(kept, STDIN_FILENO);
    close(kept);
    const char* const expected[] = {"nil\n", "\n", "nil\n", "end\n", "true\n", "\n", "\n", "256\n"};
    for (size_t i = 0; i < std::size(reads); ++i) EXPECT_EQ(logged[i], expected[i]) << reads[i];
}

} // namespace
