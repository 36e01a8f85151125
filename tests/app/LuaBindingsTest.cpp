// The shared Lua state and its document functions on documents without
// windows: values at keys 0..n-1, rounding of indices, usage texts, print,
// run, an export the system refuses, reset, and dead and foreign handles.
#include "app/scripting/CmdScript.h"
#include "app/scripting/LuaScript.h"

#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/ColorDocument.h"
#include "filters/FilterScriptHook.h"
#include "foundation/Streams/Streams.h"
#include "foundation/System/LogChannels.h"
#include "support/FileSizeLimit.h"
#include "support/HeadlessScriptBridge.h"
#include "support/HomeFolderScope.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class LuaBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        LogSetChannel(0, [](void* log, const char* text) { *static_cast<std::string*>(log) += text; }, &log);
        ScriptSetStartupFolder(folder.File("").c_str());
        ASSERT_EQ(ScriptResetState(), kStatusOk);
    }
    void TearDown() override
    {
        LogSetChannel(0, nullptr, nullptr);
        ScriptSetStartupFolder(nullptr);
    }

    // Runs the text and answers what it logged.
    std::string Run(const std::string& text)
    {
        log.clear();
        EXPECT_EQ(ScriptRunText(text.c_str()), kStatusOk);
        return log;
    }
    // A global of the shared state as a number.
    double Number(const char* name)
    {
        lua_State* state = ScriptGetState();
        lua_getglobal(state, name);
        const double value = lua_tonumber(state, -1);
        lua_pop(state, 1);
        return value;
    }
    // A new windowless document of count patches shown as "Chart".
    THandleColor* Chart(ColorDataType type, int32_t count)
    {
        auto* document = new THandleTC;
        EXPECT_EQ(document->Create(0, 0, count, type), kStatusOk);
        bridge.Show(document, "Chart");
        bridge.current = document;
        return document;
    }

    TempFolder folder;
    HeadlessScriptBridge bridge;
    std::string log;
};

TEST_F(LuaBindings, ValuesSitAtKeysFromZeroAndIndicesRound)
{
    THandleColor* lab = Chart(kColorLab, 4);
    ColorValue value{{50, 10, -20}, kColorLab};
    ASSERT_EQ(lab->SetColor(2, value), kStatusOk);
    ASSERT_EQ(lab->SetPatchName(1, "one"), kStatusOk);
    EXPECT_EQ(Run("d = currentdoc(); t = {}; getcolor(d, 1.6, t)\n"
                  "a, b, c, extra = t[0], t[1], t[2], t[3]\n"
                  "print(getname(d, 1.6), getcount(d), getdatatype(d), gettitle(d))"),
              "one\t4\tLab\tChart\n");
    EXPECT_EQ(Number("a"), 50);
    EXPECT_EQ(Number("b"), 10);
    EXPECT_EQ(Number("c"), -20);
    lua_getglobal(ScriptGetState(), "extra");
    EXPECT_TRUE(lua_isnil(ScriptGetState(), -1));
    lua_pop(ScriptGetState(), 1);

    // setcolor reads keys 0..n-1, a missing entry as 0, and redraws the patch.
    EXPECT_EQ(Run("setcolor(currentdoc(), 0.5, {[0] = 1, 2})"), "");
    double read[kColorValueChannels];
    ASSERT_EQ(lab->GetColor(1, read), kStatusOk);
    EXPECT_EQ(read[0], 1);
    EXPECT_EQ(read[1], 2);
    EXPECT_EQ(read[2], 0);
    EXPECT_EQ(bridge.invalidated, std::vector<int32_t>{1});

    // A patch outside the document leaves the table as it was.
    EXPECT_EQ(Run("t = {[0] = 'kept'}; getcolor(currentdoc(), 99, t); print(t[0])"), "kept\n");
}

// A NaN or an infinity, computed or converted from text, and numbers that
// are no colour on the document's scale never reach the patch: setcolor
// stops the script with words that name the patch, the values and why, and
// the patch keeps its colour. A light's own colours (an emission) take any
// luminance; device values need finite numbers only.
TEST_F(LuaBindings, SetColorRefusesValuesThatAreNoColoursNamingThem)
{
    THandleColor* lab = Chart(kColorLab, 1);
    THandleColor* lamp = Chart(kColorXYZ, 1);
    ASSERT_EQ(DataSetSetAttribute(lamp->GetDataSet(), "ILLUMINATION_NAME", "Emission"), kStatusOk);
    THandleColor* cmyk = Chart(kColorCMYK, 1);
    THandleColor* spectral = Chart(kColorSpkt, 1);
    const double kept[kColorValueChannels] = {50, 10, -20, 5};
    for (THandleColor* document : {lab, lamp, cmyk}) {
        ColorValue value{{kept[0], kept[1], kept[2], kept[3]}, document->GetColorDataType()};
        ASSERT_EQ(document->SetColor(0, value), kStatusOk);
    }
    const struct {
        THandleColor* document;
        const char* table;
        const char* words;  // in the error; null: stored
        std::vector<double> stored;
    } cases[] = {
        {lab, "{[0] = 0/0, 5, 5}", " 5 5, is no colour: a value is not a finite number.", {}},
        {lab, "{[0] = 0/0, 1/0, -1/0}", "is not a finite number", {}},
        {lab, "{[0] = 'nan', '-inf', '1e999'}", "is not a finite number", {}},
        {lab, "{[0] = 50, tonumber('infinity'), '1e2'}", "Lab 50 inf 100, is no colour", {}},
        {lab, "{[0] = 1e30, 0, 0}", "Lab 1e+30 0 0, is no colour: its lightness", {}},
        {lab, "{[0] = -1e30, 0, 0}", "Lab -1e+30 0 0, is no colour", {}},
        {lab, "{[0] = 50, 1e6, 1e6}", "Lab 50 1e+06 1e+06, is no colour: its a* or b*", {}},
        {lab, "{[0] = -0.5, '1e-320', 0}", nullptr, {-0.5, 1e-320, 0}},
        {lamp, "{[0] = 3649.44, 3649.16, 3650.37}", nullptr, {3649.44, 3649.16, 3650.37}},
        {lamp, "{[0] = -50, -50, -50}", "XYZ -50 -50 -50, is no colour: the luminance", {}},
        {cmyk, "{[0] = 300, 0, 0, 0}", nullptr, {300, 0, 0, 0}},
        {cmyk, "{[0] = 0, 0/0, 0, 0}", "is not a finite number", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        double before[kColorValueChannels] = {};
        ASSERT_EQ(c.document->GetColor(0, before), kStatusOk);
        log.clear();
        const std::string text = std::string("setcolor(d, 0, ") + c.table + ")";
        lua_pushlightuserdata(ScriptGetState(), c.document);
        lua_setglobal(ScriptGetState(), "d");
        // A chunk that raises answers 0 and logs its error.
        ASSERT_EQ(ScriptRunText(text.c_str()), kStatusOk);
        double read[kColorValueChannels] = {};
        ASSERT_EQ(c.document->GetColor(0, read), kStatusOk);
        const size_t channels = c.document == cmyk ? 4 : 3;
        if (c.words == nullptr) {
            EXPECT_EQ(log, "");
            EXPECT_EQ(std::vector<double>(read, read + channels), c.stored);
        } else {
            EXPECT_NE(log.find("setcolor: Patch 1 (A1), "), std::string::npos) << log;
            EXPECT_NE(log.find(c.words), std::string::npos) << log;
            EXPECT_EQ(std::vector<double>(read, read + channels), std::vector<double>(before, before + channels));
        }
    }
    // Spectra too: a band that is no number leaves the patch as it was.
    double bands[kSpectrumBands] = {};
    ASSERT_EQ(spectral->SetSpectrum(0, bands), kStatusOk);
    lua_pushlightuserdata(ScriptGetState(), spectral);
    lua_setglobal(ScriptGetState(), "d");
    log.clear();
    ASSERT_EQ(ScriptRunText("t = {}; for k = 0, 35 do t[k] = 0.5 end; t[20] = 0/0; setcolor(d, 0, t)"), kStatusOk);
    EXPECT_NE(log.find("setcolor: Patch 1 (A1), spkt "), std::string::npos) << log;
    ASSERT_EQ(spectral->GetSpectrum(0, bands), kStatusOk);
    EXPECT_EQ(bands[0], 0);
}

TEST_F(LuaBindings, SpectraHaveThirtySixValues)
{
    THandleColor* spectral = Chart(kColorSpkt, 1);
    double bands[kSpectrumBands];
    for (int i = 0; i < kSpectrumBands; ++i) bands[i] = i / 100.0;
    ASSERT_EQ(spectral->SetSpectrum(0, bands), kStatusOk);
    EXPECT_EQ(Run("t = {}; getcolor(currentdoc(), 0, t); n = 0; for k in pairs(t) do n = n + 1 end\n"
                  "print(n, t[0], t[35], getchannels(currentdoc()))"),
              "36\t0\t0.35\t36\n");
}

TEST_F(LuaBindings, ChannelsNewDocumentsAndTitles)
{
    EXPECT_EQ(Run("print(getchannels('CMYK'), getchannels('Lab'))"), "4\t3\n");
    EXPECT_EQ(Run("d = newdoc('Lab', 10, 5); print(getcount(d), gettitle(d) == '', getdatatype(d))"),
              "10\ttrue\tLab\n");
    EXPECT_TRUE(bridge.windows.empty());
    // No window owns it: the next reset frees it.
    lua_getglobal(ScriptGetState(), "d");
    const void* windowless = lua_touserdata(ScriptGetState(), -1);
    lua_pop(ScriptGetState(), 1);
    EXPECT_TRUE(DocumentIsLive(windowless));
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    EXPECT_FALSE(DocumentIsLive(windowless));
    EXPECT_EQ(Run("x = newdoc('Lab', 10, 5, 'x'); print(gettitle(x), finddoc('X'), finddoc('x') == x)"),
              "x\tuserdata:(nil)\ttrue\n");
    ASSERT_EQ(bridge.windows.size(), 1u);
    EXPECT_EQ(bridge.windows[0].document->GetCount(), 10);
    EXPECT_EQ(bridge.windows[0].document->GetHeight(), 5);
    EXPECT_EQ(Run("settitle(x, 'y'); print(x)"), "doc: y\n");
    // A height of 0 takes the default row length; a count out of range or an
    // unknown data type is a wrong call.
    EXPECT_EQ(Run("print(getcount(newdoc('RGB', 7, 0)))"), "7\n");
    EXPECT_EQ(Run("print(getcount(newdoc('RGB ', 32767, 1)))"), "32767\n"); // the largest count
    for (const char* call : {"newdoc('Lab', -2, 5)", "newdoc('Lab', 32768, 5)", "newdoc('Qqqq', 1, 1)",
                             "newdoc('Lab', 0/0, 1)"}) {
        EXPECT_EQ(Run(call), "[string \"Text\"]:1: usage: doc = newdoc( datatype, count, height [,title])\n")
            << call;
    }
}

TEST_F(LuaBindings, EveryWrongCallGivesItsUsageText)
{
    const struct {
        const char* call;
        const char* usage;
    } cases[] = {
        {"gettitle(1)", "usage: title = gettitle(doc)"},
        {"getdatatype()", "usage: datatype = getdatatype(doc)"},
        {"getchannels({})", "usage: n = getchannels( doc or datatype)"},
        {"settitle(currentdoc())", "usage: settitle( doc, title)"},
        {"getcount('x')", "usage: n = getcount(doc)"},
        {"getcolor(currentdoc(), 0)", "usage: getcolor( doc, i, c)"},
        {"setcolor(currentdoc(), 'a', {})", "usage: setcolor( doc, i, c)"},
        {"getselection(currentdoc())", "usage: state = getselection( doc, i)"},
        {"setselection(currentdoc(), 3, 1)", "usage: setselection( doc, i, state)"},
        {"keloscript()", "usage: keloscript( text)"},
        {"newdoc('Lab')", "usage: doc = newdoc( datatype, count, height [,title])"},
        {"finddoc()", "usage: doc = finddoc( title)"},
        {"replacedoc(currentdoc())", "usage: replacedoc( old, new)"},
        {"getname(currentdoc())", "usage: name = getname( doc, i)"},
        {"setname(currentdoc(), 0)", "usage: setname( doc, i, name)"},
        {"run()", "usage: run( filename)"},
        {"open()", "usage: open( filename)"},
        {"close(io.stdout)", "usage: close( doc)"},
        {"export(currentdoc())", "usage: export( doc, filename)"},
        {"menucmd()", "usage: menucmd( name)"},
    };
    Chart(kColorLab, 4);
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.call), std::string("[string \"Text\"]:1: ") + c.usage + "\n") << c.call;
    }
}

TEST_F(LuaBindings, PrintRunAndErrorsAreLogged)
{
    const std::string table = Run("print(1, nil, true, {})");
    EXPECT_EQ(table.rfind("1\tnil\ttrue\ttable:0x", 0), 0u) << table;
    EXPECT_EQ(table.back(), '\n');

    const std::string missing = folder.File("missing.lua");
    EXPECT_EQ(Run("run('" + missing + "')"), "[string \"Text\"]:1: can't open " + missing + "\n");
    folder.Write("bad.lua", "x = = 1");
    EXPECT_EQ(Run("run('" + folder.File("bad.lua") + "'); print('goes on')"),
              folder.File("bad.lua") + ":1: unexpected symbol near '='\ngoes on\n");
    EXPECT_EQ(Run("x = = 1"), "[string \"Text\"]:1: unexpected symbol near '='\n");
    EXPECT_EQ(Run("error({})"), "(error object is a table value)\n");
    // The old global loader name and the compatibility functions are there.
    EXPECT_EQ(Run("print(loadlib == package.loadlib, table.getn({1, 2}), math.mod(7, 3))"), "true\t2\t1\n");
    // A file that runs itself stops at Lua's C-stack limit and the program lives.
    folder.Write("self.lua", "run('" + folder.File("self.lua") + "')");
    const std::string deep = Run("run('" + folder.File("self.lua") + "')");
    // Lua counts parser and call levels together: the limit shows as either.
    EXPECT_TRUE(deep.find("too many syntax levels") != std::string::npos ||
                deep.find("stack overflow") != std::string::npos)
        << deep.substr(0, 300);
}

// An export that the system refuses logs why before the script's error, and
// the old file stays as it was.
TEST_F(LuaBindings, AnExportRefusedByTheSystemSaysWhy)
{
    Chart(kColorLab, 400);
    const std::string path = folder.Write("copy.txt", "old");
    std::string logged;
    {
        FileSizeLimit limit(4096);
        logged = Run("export(currentdoc(), '" + path + "')");
    }
    EXPECT_EQ(logged, "copy.txt could not be written: File too large.\n[string \"Text\"]:1: can't export to file: " +
                          path + "\n");
    EXPECT_EQ(folder.Read("copy.txt"), "old");
}

TEST_F(LuaBindings, ResetStartsAFreshStateWithTheStartupScript)
{
    folder.Write("LUAInit.txt", "fromInit = 7");
    Run("fromInit = 1; mine = 2");
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    EXPECT_EQ(Number("fromInit"), 7);
    EXPECT_EQ(Run("print(mine)"), "nil\n");

    // A reset from inside a running chunk (a modal dialog can offer one) is
    // refused: the chunk keeps its state.
    lua_register(ScriptGetState(), "tryreset", [](lua_State* state) {
        lua_pushnumber(state, ScriptResetState());
        return 1;
    });
    EXPECT_EQ(Run("mine = 3; print(tryreset(), mine)"),
              "The Lua state cannot be reset while a script runs.\n20004\t3\n");
}

// The paths of the command-script texts that scripts run (keloscript),
// which run for real against a receiver that keeps what it is sent.
std::vector<std::string> g_luaCommandPaths;

StatusCode LuaKeepCommandPath(int32_t, int16_t command, std::intptr_t parameter)
{
    if (CmdScriptTakesPath(command)) g_luaCommandPaths.emplace_back(reinterpret_cast<const char*>(parameter));
    return kStatusOk;
}

class LuaCommandScriptBridge : public HeadlessScriptBridge {
public:
    LuaCommandScriptBridge() : previous_(CmdScriptSetDispatcher(LuaKeepCommandPath)) { g_luaCommandPaths.clear(); }
    ~LuaCommandScriptBridge() override { CmdScriptSetDispatcher(previous_); }
    StatusCode RunCommandScript(const char* text) override
    {
        TMemoryFile stream(text, static_cast<uint32_t>(std::strlen(text)));
        stream.Open(1);
        return CmdScriptRun(&stream);
    }

private:
    CmdScriptDispatcher previous_;
};

// Every file a script names by a relative path, through the program's
// functions (open, export, run, a command-script text's statements) and
// through Lua's (io.open, io.lines, io.input, io.output, os.rename,
// os.remove, dofile, loadfile), is a file of the script file's folder, in a
// file that it runs that file's, and the first one's again afterwards. A text
// that is no file takes its paths in the home folder; the start-up script
// takes its own folder's, the program's.
TEST_F(LuaBindings, RelativePathsAreTheScriptFolders)
{
    HomeFolderScope user;
    const std::string home = user.home.Path();
    LuaCommandScriptBridge windows;
    const std::string scripts = folder.File("scripts");
    std::filesystem::create_directories(scripts + "/sub");
    std::filesystem::copy_file(std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3", scripts + "/chart.ti3");
    folder.Write("scripts/sub/nested.lua", "local f = io.open('nested.txt', 'w') f:write('nested') f:close()");
    folder.Write("scripts/sub/loaded.lua", "loaded = 'loaded'");
    folder.Write("scripts/sub/ran.lua", "local f = io.open('ran.txt', 'w') f:write('ran') f:close()");
    folder.Write("scripts/paths.lua",
                 "open('chart.ti3')\n"
                 "export(currentdoc(), 'copy.txt')\n"
                 "keloscript('export kelo.txt')\n"
                 "local f = io.open('written.txt', 'w') f:write('line') f:close()\n"
                 "for line in io.lines('written.txt') do lines = line end\n"
                 "io.input('written.txt') input = io.read('*l') io.input():close() io.input(io.stdin)\n"
                 "io.output('output.txt') io.write('out') io.close() io.output(io.stdout)\n"
                 "os.rename('written.txt', 'renamed.txt')\n"
                 "os.remove('output.txt')\n"
                 "dofile('sub/nested.lua')\n"
                 "loadfile('sub/loaded.lua')()\n"
                 "run('sub/ran.lua')\n"
                 "local g = io.open('after.txt', 'w') g:write('after') g:close()\n");
    EXPECT_EQ(Run("run('" + scripts + "/paths.lua')"), "");
    EXPECT_EQ(windows.calls, (std::vector<std::string>{"open " + scripts + "/chart.ti3",
                                                       "export chart.ti3 " + scripts + "/copy.txt"}));
    EXPECT_EQ(g_luaCommandPaths, std::vector<std::string>{scripts + "/kelo.txt"});
    EXPECT_TRUE(std::filesystem::is_regular_file(scripts + "/copy.txt"));
    EXPECT_EQ(folder.Read("scripts/renamed.txt"), "line");
    EXPECT_FALSE(std::filesystem::exists(scripts + "/written.txt"));
    EXPECT_FALSE(std::filesystem::exists(scripts + "/output.txt"));
    EXPECT_EQ(folder.Read("scripts/sub/nested.txt"), "nested");
    EXPECT_EQ(folder.Read("scripts/sub/ran.txt"), "ran");
    EXPECT_EQ(folder.Read("scripts/after.txt"), "after");
    EXPECT_EQ(Run("print(lines, input, loaded)"), "line\tline\tloaded\n");

    // A text: the home folder.
    g_luaCommandPaths.clear();
    EXPECT_EQ(Run("local f = io.open('typed.txt', 'w') f:write('typed') f:close()\n"
                  "keloscript('open typed.kelo')\nopen('typed.ti3')"),
              "[string \"Text\"]:3: can't open file: typed.ti3\n");
    EXPECT_EQ(windows.calls.back(), "open " + home + "/typed.ti3");
    EXPECT_EQ(g_luaCommandPaths, std::vector<std::string>{home + "/typed.kelo"});
    EXPECT_EQ(user.home.Read("typed.txt"), "typed");

    // The start-up script runs a file of its own folder.
    folder.Write("LUAInit.txt", "run('init-helper.lua')");
    folder.Write("init-helper.lua", "fromInitHelper = 3");
    ASSERT_EQ(ScriptResetState(), kStatusOk);
    EXPECT_EQ(Number("fromInitHelper"), 3);
}

// Commands and modules follow the same rule as every other path of a
// script, not the program's folder (the process's current one): a shell
// command (os.execute, io.popen either way) runs in the script file's folder
// and require finds the modules beside it, and loadlib a library named by a
// relative path there; a text that is no file takes the home folder. A
// module of the same name in the program's folder is not taken, and the
// module paths are as they were afterwards.
TEST_F(LuaBindings, CommandsAndModulesRunInTheScriptsFolder)
{
    HomeFolderScope user;
    const std::string home = user.home.Path();
    TempFolder program;
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(program.Path());
    program.Write("beside.lua", "return 'program'");
    program.Write("typedmod.lua", "return 'program'");
    const std::string scripts = folder.File("scripts");
    std::filesystem::create_directories(scripts + "/sub");
    folder.Write("scripts/beside.lua", "return 'script'");
    folder.Write("scripts/sub/deep.lua", "return 'deep'");
    user.home.Write("typedmod.lua", "return 'home'");
    folder.Write("scripts/commands.lua",
                 "os.execute('echo executed > executed.txt')\n"
                 "local p = io.popen('pwd') ranIn = p:read('*l') p:close()\n"
                 "local q = io.popen('cat > piped.txt', 'w') q:write('piped') q:close()\n"
                 "besideModule = require('beside')\n"
                 "deepModule = require('sub.deep')\n"
                 "local lib, message = loadlib('./nolib.so', 'f') libMessage = message\n"
                 "local lib2, message2 = package.loadlib('sub/nolib.so', 'f') libMessage2 = message2\n");
    lua_State* state = ScriptGetState();
    const auto text = [state](const char* name) {
        lua_getglobal(state, name);
        const std::string value = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
        lua_pop(state, 1);
        return value;
    };
    const std::string paths = Run("print(package.path .. '|' .. package.cpath)");
    EXPECT_EQ(Run("run('" + scripts + "/commands.lua')"), "");
    EXPECT_EQ(folder.Read("scripts/executed.txt"), "executed\n");
    EXPECT_EQ(text("ranIn"), std::filesystem::canonical(scripts).string());
    EXPECT_EQ(folder.Read("scripts/piped.txt"), "piped");
    EXPECT_EQ(text("besideModule"), "script");
    EXPECT_EQ(text("deepModule"), "deep");
    EXPECT_NE(text("libMessage").find(scripts + "/./nolib.so"), std::string::npos) << text("libMessage");
    EXPECT_NE(text("libMessage2").find(scripts + "/sub/nolib.so"), std::string::npos) << text("libMessage2");
    EXPECT_EQ(Run("print(package.path .. '|' .. package.cpath)"), paths);

    // A text of the script dialog: the home folder.
    Run("os.execute('echo typed > typed.txt')\n"
        "local p = io.popen('pwd') typedIn = p:read('*l') p:close()\n"
        "typedModule = require('typedmod')\n");
    EXPECT_EQ(user.home.Read("typed.txt"), "typed\n");
    EXPECT_EQ(text("typedIn"), std::filesystem::canonical(home).string());
    EXPECT_EQ(text("typedModule"), "home");

    // Nothing of it in the program's folder.
    for (const char* name : {"executed.txt", "piped.txt", "typed.txt"})
        EXPECT_FALSE(std::filesystem::exists(program.File(name))) << name;
    std::filesystem::current_path(was);
}

// A file name that would not fit the program's path buffers, as written or
// once joined to the folder it is taken in, is refused by open and export,
// never cut to the name of another file.
TEST_F(LuaBindings, AFileNameTooLongForAPathIsRefusedNotCut)
{
    HomeFolderScope user;
    Chart(kColorLab, 2);
    const std::string absolute = "/" + std::string(1100, 'a');
    const std::string grows = std::string(1020, 'r');  // fits alone, not below the home folder
    const struct {
        std::string call;
        std::string logged;
    } cases[] = {
        {"open('" + absolute + "')", "[string \"Text\"]:1: can't open file: " + absolute + "\n"},
        {"open('" + grows + "')", "[string \"Text\"]:1: can't open file: " + grows + "\n"},
        {"export(currentdoc(), '" + absolute + "')", "[string \"Text\"]:1: can't export to file: " + absolute + "\n"},
        {"export(currentdoc(), '" + grows + "')", "[string \"Text\"]:1: can't export to file: " + grows + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.substr(0, 20));
        EXPECT_EQ(Run(c.call), c.logged);
        EXPECT_TRUE(bridge.calls.empty()) << "nothing was sent";
    }
}

TEST_F(LuaBindings, DeadAndForeignHandlesAreWrongCalls)
{
    Chart(kColorLab, 4);
    EXPECT_EQ(Run("d = currentdoc(); close(d); print(getcount(d))"),
              "[string \"Text\"]:1: usage: n = getcount(doc)\n");
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"close Chart"});
    EXPECT_EQ(Run("print(getcount(io.stdout))"), "[string \"Text\"]:1: usage: n = getcount(doc)\n");
    // A null document is no document: empty answers, nothing done.
    EXPECT_EQ(Run("d = currentdoc(); t = {}; getcolor(d, 0, t); print(d, getcount(d), getname(d, 0), "
                  "getdatatype(d), getselection(d, 0), next(t))"),
              "userdata:(nil)\t0\t\t\tfalse\tnil\n");
}

TEST_F(LuaBindings, ReplaceKillsTheOldHandleAndRefusesAShownDocument)
{
    THandleColor* shown = Chart(kColorLab, 4);
    Run("old = currentdoc(); replacedoc(old, old); new = newdoc('RGB', 3, 0)");
    EXPECT_EQ(bridge.windows[0].document, shown);
    Run("other = newdoc('RGB', 2, 0, 'other')");
    EXPECT_EQ(Run("replacedoc(old, other)"), "[string \"Text\"]:1: usage: replacedoc( old, new)\n");
    EXPECT_EQ(Run("replacedoc(old, new); print(getcount(finddoc('Chart')))"), "3\n");
    EXPECT_EQ(Run("getcount(old)"), "[string \"Text\"]:1: usage: n = getcount(doc)\n");
}

TEST_F(LuaBindings, SelectionAndCommandsReachTheWindows)
{
    Chart(kColorLab, 4);
    EXPECT_EQ(Run("d = currentdoc(); setselection(d, 2.5, true); print(getselection(d, 3), getselection(d, 0))\n"
                  "keloscript('echo hi'); menucmd('Undo'); open('/nowhere/x.ti3')"),
              "true\tfalse\n[string \"Text\"]:2: can't open file: /nowhere/x.ti3\n");
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"keloscript echo hi", "menucmd Undo", "open /nowhere/x.ti3"}));
}

TEST_F(LuaBindings, TheFiltersCallDofilterOnceAndItIsCleared)
{
    THandleColor* source = Chart(kColorLab, 2);
    THandleColor* destination = Chart(kColorLab, 2);
    ScriptInstallFilterHooks();
    const FilterScriptHooks* hooks = FilterGetScriptHooks();
    ASSERT_NE(hooks, nullptr);
    EXPECT_EQ(hooks->callFilter(source, destination), kStatusKeywordNotFound);
    EXPECT_EQ(hooks->runText("function dofilter(s, d) t = {}; getcolor(s, 1, t); t[0] = t[0] + 5\n"
                             "setcolor(d, 1, t) end"),
              kStatusOk);
    ASSERT_EQ(source->SetColor(1, ColorValue{{40, 1, 2}, kColorLab}), kStatusOk);
    EXPECT_EQ(hooks->callFilter(source, destination), kStatusOk);
    double values[kColorValueChannels];
    destination->GetColor(1, values);
    EXPECT_EQ(values[0], 45);
    EXPECT_EQ(hooks->callFilter(source, destination), kStatusKeywordNotFound);
    hooks->runText("function dofilter() error('bad') end");
    log.clear();
    EXPECT_EQ(hooks->callFilter(source, destination), kStatusMiscError);
    EXPECT_EQ(log, "[string \"Text\"]:1: bad\n");
    FilterSetScriptHooks(nullptr);
}

// The filters learn that a text failed; the script dialog's runner still
// answers 0 and only logs.
TEST_F(LuaBindings, TheFiltersTextRunnerReportsAFailingChunk)
{
    ScriptInstallFilterHooks();
    const FilterScriptHooks* hooks = FilterGetScriptHooks();
    ASSERT_NE(hooks, nullptr);
    for (const char* text : {"this is no Lua", "error('stop')"}) {
        log.clear();
        EXPECT_EQ(hooks->runText(text), kStatusMiscError) << text;
        EXPECT_FALSE(log.empty()) << text;
        log.clear();
        EXPECT_EQ(ScriptRunText(text), kStatusOk) << text;
        EXPECT_FALSE(log.empty()) << text;
    }
    EXPECT_EQ(hooks->runText("x = 1"), kStatusOk);
    FilterSetScriptHooks(nullptr);
}

} // namespace
