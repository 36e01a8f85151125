// Command scripts: the tokenizer's states, the statements of the word table
// and sendcmd against a recording receiver, the signature line, the depth
// limit, and the real chain's enabling and menus by their text.
#include "AppTestSupport.h"
#include "DocumentTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMenus.h"
#include "app/scripting/CmdScript.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Streams/Streams.h"
#include "support/HomeFolderScope.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Files/FileDialogs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the recording receiver saw: target kind, command and the parameter
// as text (for the commands that take one) or as a number.
struct Sent {
    int32_t target;
    int32_t command;
    std::string parameter;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent)
{
    return out << "{" << sent.target << ", " << sent.command << ", \"" << sent.parameter << "\"}";
}

std::vector<Sent> g_sent;
std::string g_log;
StatusCode g_failWith = kStatusOk;
int32_t g_failCommand = 0;

StatusCode Record(int32_t target, int16_t command, std::intptr_t parameter)
{
    const bool text = CmdScriptTakesText(command);
    g_sent.push_back({target, command,
                      text ? std::string(reinterpret_cast<const char*>(parameter)) : std::to_string(parameter)});
    return command == g_failCommand ? g_failWith : StatusCode{kStatusOk};
}

void KeepLog(void*, const char* text) { g_log += text; }

// Records what scripts send and log; the default receiver and log come back
// at the end.
class Recording {
public:
    explicit Recording(CmdScriptDispatcher dispatcher = Record) : previous_(CmdScriptSetDispatcher(dispatcher))
    {
        g_sent.clear();
        g_log.clear();
        g_failWith = kStatusOk;
        g_failCommand = 0;
        LogSetChannel(0, KeepLog, nullptr);
    }
    ~Recording()
    {
        CmdScriptSetDispatcher(previous_);
        LogSetChannel(0, nullptr, nullptr);
    }

private:
    CmdScriptDispatcher previous_;
};

StatusCode RunText(const std::string& text)
{
    TMemoryFile stream(text.data(), static_cast<uint32_t>(text.size()));
    stream.Open(1);
    return CmdScriptRun(&stream);
}

struct TokenCase {
    std::string input;
    std::vector<std::string> tokens; // "<text>|flags": c complete, e end of line, q quoted
    StatusCode last;                 // the status that ends the input
};

std::string Describe(const char* token, bool complete, bool endOfLine, bool quoted)
{
    return std::string(token) + "|" + (complete ? "c" : "") + (endOfLine ? "e" : "") + (quoted ? "q" : "");
}

} // namespace

TEST(CmdScriptTokens, FollowTheStateTable)
{
    const TokenCase cases[] = {
        {"open  /a/b\\c.ti3\n", {"open|c", "/a/b\\c.ti3|ce"}, kStatusUnexpectedEof},
        {"\"a b\\\\c\\\"d\" x", {"a b\\c\"d|cq", "x|c"}, kStatusUnexpectedEof},
        // A line end inside quotes is part of the text; "" is an empty token.
        {"\"two\nlines\" \"\"\n", {"two\nlines|cq", "|q", "|e"}, kStatusUnexpectedEof},
        // A comment's line end ends no statement; CR and LF each end a line.
        {"export\n# comment \"x\n\r\n/tmp/x", {"export|ce", "|e", "|e", "/tmp/x|c"}, kStatusUnexpectedEof},
        {"word # trailing comment\nnext\n", {"word|c", "next|ce"}, kStatusUnexpectedEof},
        // The end of the input ends a bare token, never a quoted one.
        {"quit", {"quit|c"}, kStatusUnexpectedEof},
        {"\"unclosed", {}, kStatusUnexpectedEof},
        {"\"escape\\", {}, kStatusUnexpectedEof},
        {"", {}, kStatusUnexpectedEof},
        {std::string(1023, 'a') + " ", {std::string(1023, 'a') + "|c"}, kStatusUnexpectedEof},
        {std::string(1024, 'a'), {}, kStatusBufferTooSmall},
        {"\"" + std::string(1024, 'q') + "\"", {}, kStatusBufferTooSmall},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        TMemoryFile stream(c.input.data(), static_cast<uint32_t>(c.input.size()));
        stream.Open(1);
        std::vector<std::string> tokens;
        char token[kCmdScriptTokenSize];
        bool complete = false, endOfLine = false, quoted = false;
        StatusCode status = kStatusOk;
        while ((status = CmdScriptNextToken(&stream, &complete, &endOfLine, &quoted, token)) == kStatusOk)
            tokens.push_back(Describe(token, complete, endOfLine, quoted));
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(status, c.last);
        EXPECT_LT(std::string(token).size(), kCmdScriptTokenSize);
        EXPECT_FALSE(complete);
    }
}

TEST(CmdScriptTable, FindsWordsExactly)
{
    ASSERT_NE(CmdScriptFindCommand("filter"), nullptr);
    EXPECT_EQ(CmdScriptFindCommand("filter")->command, 1449);
    EXPECT_EQ(CmdScriptFindCommand("filter")->argument, kCmdScriptArgText);
    EXPECT_EQ(CmdScriptFindCommand("open")->target, kCmdScriptTargetApp);
    EXPECT_EQ(CmdScriptFindCommand("selectall")->command, 305);
    EXPECT_EQ(CmdScriptFindCommand("Quit"), nullptr);
    EXPECT_EQ(CmdScriptFindCommand("echo"), nullptr);
    EXPECT_EQ(CmdScriptFindCommand(""), nullptr);
}

struct ScriptCase {
    std::string script;
    StatusCode status;
    std::vector<Sent> sent;
    std::string log;
};

// Runs each case's text against the recording receiver.
template <size_t N>
void ExpectScriptCases(const ScriptCase (&cases)[N])
{
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script.substr(0, 60));
        Recording recording;
        EXPECT_EQ(RunText(c.script), c.status);
        EXPECT_EQ(g_sent, c.sent);
        EXPECT_EQ(g_log, c.log);
    }
}

TEST(CmdScriptRun, TurnsStatementsIntoCommands)
{
    const std::string kIllegalArgument = "Internal error. (Illegal argument) (Error 20003)\n";
    const std::string kUnexpectedEnd = "Unexpected end of file reached while reading. (Error 20207)\n";
    const std::string kKeywordNotFound = "Error in file format! (Keyword not found) (Error 20202)\n";
    const std::string plist = "<dict><key>Class</key><string>LTDefaultColorTrafo</string></dict>";
    const ScriptCase cases[] = {
        {"open /data/a\\b.ti3\nexport \"/out dir/x\\\\y.txt\"\n", 0,
         {{2, 201, "/data/a\\b.ti3"}, {1, 213, "/out dir/x\\y.txt"}}, ""},
        {"export\n# where it goes\n/tmp/x.txt\n", 0, {{1, 213, "/tmp/x.txt"}}, ""},
        // A blank after the word and then a line end: the argument is empty.
        {"open \n", 0, {{2, 201, ""}}, ""},
        {"filter \"" + plist + "\"\nundo\n", 0, {{1, 1449, plist}, {1, 300, "0"}}, ""},
        {"sendcmd 1449 1 \"" + plist + "\"\nsendcmd 300 1 0\n", 0, {{1, 1449, plist}, {1, 300, "0"}}, ""},
        {"sendcmd 311 0 ready\nsendcmd 1116 7 \"1281450528\"\nsendcmd 201 2 /x/y\n", 0,
         {{0, 311, "ready"}, {0, 1116, "1281450528"}, {2, 201, "/x/y"}}, ""},
        {"sendcmd +1510 -1 -3xyz\n", 0, {{0, 1510, "-3"}}, ""},
        // Numbers beyond 32 bits stop at the nearest end.
        {"sendcmd 1510 0 2147483648\nsendcmd 1510 0 99999999999999999999\nsendcmd 1510 0 -2147483649\n", 0,
         {{0, 1510, "2147483647"}, {0, 1510, "2147483647"}, {0, 1510, "-2147483648"}}, ""},
        // Commands whose receivers expect records or objects are not sent.
        // The failure that ends a script is logged with its line.
        {"sendcmd 1201 1 5\nquit\n", kStatusIllegalArgument, {},
         "Command not allowed in a script: 1201\nText:1: sendcmd 1201: " + kIllegalArgument},
        {"\n# a comment\n  sendcmd 1511 0 0\n", kStatusIllegalArgument, {},
         "Command not allowed in a script: 1511\nText:3: sendcmd 1511: " + kIllegalArgument},
        {"sendcmd x\n", kStatusUnexpectedEof, {}, "Text:1: sendcmd x: " + kUnexpectedEnd},
        // A word that is no command fails the script at its line; the rest
        // is not run. Words are matched exactly: a capital letter makes an
        // unknown word of a command and of the built-in words alike.
        {"Quit\nquit\n", kStatusKeywordNotFound, {}, "Unknown command: Quit\nText:1: Quit: " + kKeywordNotFound},
        {"new\n\nfrobnicate 12\nopen \"x.ti3\"\n", kStatusKeywordNotFound, {{2, 211, "0"}},
         "Unknown command: frobnicate\nText:3: frobnicate: " + kKeywordNotFound},
        {"\"Open\" /a\nquit\n", kStatusKeywordNotFound, {}, "Unknown command: Open\nText:1: Open: " + kKeywordNotFound},
        {"Echo x\n", kStatusKeywordNotFound, {}, "Unknown command: Echo\nText:1: Echo: " + kKeywordNotFound},
        {"SENDCMD 300 1 0\n", kStatusKeywordNotFound, {}, "Unknown command: SENDCMD\nText:1: SENDCMD: " + kKeywordNotFound},
        {"MenuCmd \"Save As\"\n", kStatusKeywordNotFound, {},
         "Unknown command: MenuCmd\nText:1: MenuCmd: " + kKeywordNotFound},
        {"# last\nundo\nredo", kStatusKeywordNotFound, {{1, 300, "0"}}, "Unknown command: redo\nText:3: redo: " + kKeywordNotFound},
        {"\"quit\"", 0, {{2, 210, "0"}}, ""},
        {"\n\n  \nnew\r\nquit", 0, {{2, 211, "0"}, {2, 210, "0"}}, ""},
        {"export", kStatusUnexpectedEof, {}, "Text:1: export: " + kUnexpectedEnd},
        {"export \"/tmp/cut off", kStatusUnexpectedEof, {}, "Text:1: export: " + kUnexpectedEnd},
        // A line end is CR LF, CR or LF; a comment's line counts too.
        {"new\r\n\r\n#\rnew\n\nexport \"/tmp/cut off", kStatusUnexpectedEof, {{2, 211, "0"}, {2, 211, "0"}},
         "Text:6: export: " + kUnexpectedEnd},
        {"echo \"%s %n done\"\necho two words\n", kStatusKeywordNotFound, {},
         "%s %n done\ntwo\nUnknown command: words\nText:2: words: " + kKeywordNotFound},
        {"open " + std::string(1100, 'p') + "\nquit\n", kStatusBufferTooSmall, {},
         "Text:1: open: Buffer is too small (Error 20215)\n"},
        {"close\n# nothing more\n", 0, {{1, 404, "0"}}, ""},
    };
    ExpectScriptCases(cases);
}

TEST(CmdScriptRun, AFailingCommandEndsTheScript)
{
    Recording recording;
    g_failCommand = 213;
    g_failWith = kStatusFileCannotCreate;
    UiFileErrorScope fileErrors;
    EXPECT_EQ(RunText("open /a\nexport /nowhere/x\nquit\n"), kStatusFileCannotCreate);
    EXPECT_EQ(g_sent, (std::vector<Sent>{{2, 201, "/a"}, {1, 213, "/nowhere/x"}}));
    // The log names the statement's line, the alert the file.
    EXPECT_EQ(g_log, "Text:2: export /nowhere/x: " + UiStatusMessage(kStatusFileCannotCreate) + "\n");
    EXPECT_EQ(UiNotedFileError(kStatusFileCannotCreate), "/nowhere/x");
}

TEST(CmdScriptRunFile, NeedsTheSignatureLine)
{
    TempFolder folder;
    const struct {
        std::string bytes;
        StatusCode status;
        size_t sent;
    } cases[] = {
        {"#KeloScript\nquit\n", 0, 1},
        {"#!KeloScript\r\nnew\r\nquit", 0, 2},
        {"#KeloScript", 0, 0},
        {"#KeloScript \nquit\n", kStatusFileFormat, 0},
        {"#keloscript\nquit\n", kStatusFileFormat, 0},
        {"quit\n", kStatusFileFormat, 0},
        {"#KeloScript" + std::string(200, ' ') + "\nquit\n", kStatusFileFormat, 0},
        {"", kStatusUnexpectedEof, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 30));
        Recording recording;
        FileSpec spec;
        PathSet(&spec, folder.Write("script" + std::to_string(n++), c.bytes));
        EXPECT_EQ(CmdScriptRunFile(spec), c.status);
        EXPECT_EQ(g_sent.size(), c.sent);
    }
    Recording recording;
    FileSpec missing;
    PathSet(&missing, folder.File("missing"));
    EXPECT_NE(CmdScriptRunFile(missing), kStatusOk);
}

namespace {

// Opens a file as the program does when it is no document: runs it.
StatusCode OpenByRunning(int32_t target, int16_t command, std::intptr_t parameter)
{
    Record(target, command, parameter);
    if (command != 201) return kStatusOk;
    FileSpec spec;
    PathSet(&spec, reinterpret_cast<const char*>(parameter));
    return CmdScriptRunFile(spec);
}

} // namespace

TEST(CmdScriptRunFile, AScriptThatOpensItselfStopsAtTheDepthLimit)
{
    TempFolder folder;
    const std::string a = folder.File("a.kelo");
    const std::string b = folder.File("b.kelo");
    folder.Write("a.kelo", "#KeloScript\nopen \"" + b + "\"\nquit\n");
    folder.Write("b.kelo", "#KeloScript\nopen \"" + a + "\"\nquit\n");
    Recording recording(OpenByRunning);
    FileSpec spec;
    PathSet(&spec, a);
    EXPECT_EQ(CmdScriptRunFile(spec), kStatusMiscError);
    EXPECT_EQ(g_sent.size(), static_cast<size_t>(kCmdScriptMaxDepth));
    // Each script, innermost first, names the line that failed.
    std::string trace = "Command scripts nested too deeply: " + a + "\n";
    for (int32_t depth = kCmdScriptMaxDepth; depth >= 1; --depth) {
        const bool inB = depth % 2 == 0;
        trace += (inB ? b : a) + ":2: open " + (inB ? a : b) + ": " + UiStatusMessage(kStatusMiscError) + "\n";
    }
    EXPECT_EQ(g_log, trace);
    // The limit is left behind: the next run starts at the top again.
    g_sent.clear();
    g_log.clear();
    EXPECT_EQ(RunText("quit\n"), kStatusOk);
    EXPECT_EQ(g_sent.size(), 1u);
}

// A relative path that a statement names is a file of the script file's
// folder, also in a script that another one runs and in the script that ran
// it afterwards; a text that is no file takes its paths in the home folder.
// An absolute path stays as it is, an empty one empty, and a text argument
// (filter) is no path. A path that would grow too long for a path is
// refused before any command is sent.
namespace {

// Opens a script as the program does (runs it); any other file opens.
StatusCode OpenScriptsByRunning(int32_t target, int16_t command, std::intptr_t parameter)
{
    const std::string path = command == 201 ? reinterpret_cast<const char*>(parameter) : "";
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".kelo") != 0) return Record(target, command, parameter);
    return OpenByRunning(target, command, parameter);
}

} // namespace

TEST(CmdScriptRunFile, RelativePathsAreTheScriptFolders)
{
    HomeFolderScope user;
    const std::string home = user.home.Path();
    TempFolder folder;
    const std::string scripts = folder.File("scripts");
    std::filesystem::create_directories(scripts + "/sub");
    folder.Write("scripts/sub/inner.kelo", "#KeloScript\nexport inner.txt\n");
    folder.Write("scripts/outer.kelo", "#KeloScript\nopen chart.ti3\nopen sub/inner.kelo\nexport \"out dir/x.txt\"\n"
                                       "sendcmd 213 1 ../up.txt\nexport /abs/y.txt\n");
    {
        Recording recording(OpenScriptsByRunning);
        FileSpec spec;
        PathSet(&spec, folder.File("scripts/outer.kelo"));
        EXPECT_EQ(CmdScriptRunFile(spec), kStatusOk);
        EXPECT_EQ(g_sent, (std::vector<Sent>{{2, 201, scripts + "/chart.ti3"},
                                             {2, 201, scripts + "/sub/inner.kelo"},
                                             {1, 213, scripts + "/sub/inner.txt"},
                                             {1, 213, scripts + "/out dir/x.txt"},
                                             {1, 213, scripts + "/../up.txt"},
                                             {1, 213, "/abs/y.txt"}}));
    }
    const std::string plist = "<dict><key>Class</key><string>LTDefaultColorTrafo</string></dict>";
    const ScriptCase cases[] = {
        {"open rel.ti3\nsendcmd 201 2 \"a b.ti3\"\nexport sub/x.txt\nsendcmd 213 1 y.txt\n", 0,
         {{2, 201, home + "/rel.ti3"}, {2, 201, home + "/a b.ti3"}, {1, 213, home + "/sub/x.txt"},
          {1, 213, home + "/y.txt"}},
         ""},
        {"open /data/a.ti3\nopen \n", 0, {{2, 201, "/data/a.ti3"}, {2, 201, ""}}, ""},
        {"filter \"" + plist + "\"\nsendcmd 311 0 ready\n", 0, {{1, 1449, plist}, {0, 311, "ready"}}, ""},
        {"open " + std::string(1000, 'p') + "\nquit\n", kStatusBufferTooSmall, {},
         "Text:1: open " + std::string(1000, 'p') + ": Buffer is too small (Error 20215)\n"},
    };
    ExpectScriptCases(cases);
}

// ---- the real chain ------------------------------------------------------------

namespace {

std::vector<std::string> g_opened;
int g_infoRuns = 0;
int g_newRuns = 0;

StatusCode RecordOpen(const char* path)
{
    g_opened.emplace_back(path);
    return kStatusOk;
}

class CmdScriptChain : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        g_opened.clear();
        g_infoRuns = 0;
        g_newRuns = 0;
    }
};

} // namespace

TEST_F(CmdScriptChain, OnlyEnabledCommandsRun)
{
    BuildMenus();
    Recording recording(nullptr);
    AppSetDocumentOpener(RecordOpen);
    EXPECT_EQ(RunText("open /data/x.ti3\n"), kStatusOk);
    EXPECT_EQ(g_opened, std::vector<std::string>{"/data/x.ti3"});

    // No new-document receiver: 211 is not enabled and does not run.
    g_log.clear();
    EXPECT_EQ(RunText("new\nopen /data/y.ti3\n"), kStatusMiscError);
    EXPECT_EQ(g_log, "Command not enabled: 211\nText:1: new: " + UiStatusMessage(kStatusMiscError) + "\n");
    EXPECT_EQ(g_opened.size(), 1u);
    AppSetNewDocumentReceiver([](int32_t) {
        ++g_newRuns;
        return StatusCode{kStatusOk};
    });
    EXPECT_EQ(RunText("new\nsendcmd 211 2 0\n"), kStatusOk);
    EXPECT_EQ(g_newRuns, 2);

    // Select all is never enabled; without a front window nothing reaches
    // every window instead.
    for (const char* script : {"selectall\n", "close\n", "sendcmd 404 1 0\n", "undo\n"}) {
        SCOPED_TRACE(script);
        g_log.clear();
        EXPECT_EQ(RunText(script), kStatusMiscError);
        EXPECT_NE(g_log.find("Command not enabled"), std::string::npos);
    }
}

TEST_F(CmdScriptChain, MenuItemsByTheirShownText)
{
    BuildMenus();
    Recording recording(nullptr);
    TKVSMenu menu;
    menu.SetMenuNumber(98);
    ASSERT_EQ(menu.CreateHandle("Script test"), kStatusOk);
    menu.AddItem("Save &As...", 308, kMenuTargetApp, 0, "P");
    menu.AddItem("Save...As", 211, kMenuTargetApp, 0, nullptr);
    AppSetToolReceiver(AppTool::DocumentInfo, [] {
        ++g_infoRuns;
        return StatusCode{kStatusOk};
    });
    AppSetNewDocumentReceiver([](int32_t) {
        ++g_newRuns;
        return StatusCode{kStatusOk};
    });

    const struct {
        const char* text;
        int info;
        int created;
        bool missed;
    } cases[] = {
        {"Save As", 1, 0, false},      // "&", the shortcut and the trailing dots go
        {"Save As...", 1, 0, false},   // the text as the menu shows it
        {"Save As.....", 0, 0, true},  // other dots are part of the name
        {"save as", 0, 0, true},       // case counts
        {"Save...As", 0, 1, false},    // dots inside stay
        {"Save", 0, 0, true},
        {"Info", 1, 0, false},         // the File menu's item sends the same command
        {"", 0, 0, true},              // separators never match
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_infoRuns = g_newRuns = 0;
        g_log.clear();
        EXPECT_EQ(RunText(std::string("menucmd \"") + c.text + "\"\n"), kStatusOk);
        EXPECT_EQ(g_infoRuns, c.info);
        EXPECT_EQ(g_newRuns, c.created);
        EXPECT_EQ(g_log, c.missed ? std::string("Menu item not found or not enabled: ") + c.text + "\n" : "");
    }

    // A disabled item is not invoked, and the miss does not stop the script;
    // the failure hook hears of it all the same, as of an item whose command
    // failed, and of the status that ends a script.
    static std::vector<StatusCode> heard;
    heard.clear();
    const CmdScriptFailureHook previous = CmdScriptSetFailureHook([](StatusCode status) { heard.push_back(status); });
    AppSetToolReceiver(AppTool::DocumentInfo, nullptr);
    g_log.clear();
    EXPECT_EQ(RunText("menucmd \"Save As\"\nmenucmd \"Save as\"\nnew\n"), kStatusOk);
    EXPECT_EQ(g_log, "Menu item not found or not enabled: Save As\n"
                     "Menu item not found or not enabled: Save as\n");
    EXPECT_EQ(g_newRuns, 1);
    EXPECT_EQ(heard, (std::vector<StatusCode>{kStatusMiscError, kStatusMiscError}));

    heard.clear();
    AppSetToolReceiver(AppTool::DocumentInfo, [] { return StatusCode{kStatusCancelled}; });
    AppSetNewDocumentReceiver([](int32_t) { return StatusCode{kStatusFileFormat}; });
    EXPECT_EQ(RunText("menucmd \"Info\"\nmenucmd \"Save...As\"\nnew\nmenucmd \"Info\"\n"), kStatusFileFormat);
    EXPECT_EQ(heard, (std::vector<StatusCode>{kStatusCancelled, kStatusFileFormat, kStatusFileFormat}));
    CmdScriptSetFailureHook(previous);
}

namespace {

int g_fileDialogs = 0;

class CmdScriptDocument : public DocumentFixture {};

} // namespace

TEST_F(CmdScriptDocument, MenuItemsFollowTheFrontWindow)
{
    BuildMenus();
    OpenWindowOn(MakeLabDocument(6, 3), "Front");
    g_fileDialogs = 0;
    const UiFileDialogHook previous = UiSetFileDialogHook([](const UiFileDialogRequest&, UiFileDialogAnswer*) {
        ++g_fileDialogs;
        return false;
    });
    Recording recording(nullptr);
    // The File menu's "Save as..." answers to its own spelling only; without
    // a reference set "Switch to reference" is not enabled.
    EXPECT_EQ(RunText("menucmd \"Save As\"\nmenucmd \"Switch to reference\"\nmenucmd \"Save as\"\n"), kStatusOk);
    EXPECT_EQ(g_fileDialogs, 1);
    EXPECT_EQ(g_log, "Menu item not found or not enabled: Save As\n"
                     "Menu item not found or not enabled: Switch to reference\n");
    UiSetFileDialogHook(previous);
}
