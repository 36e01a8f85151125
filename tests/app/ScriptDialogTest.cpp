// The script dialog under the application object: Special > "Script..."
// opens it, an empty folder offers "Default", choosing, new scripts, closing
// and reopening keep every edit, Reset gives a fresh state, a "#" text runs
// as a command script (an unknown word failing it), a typed script's relative
// paths are of the home folder, and a Lua session on FOGRA39 exports a copy.
// Scripts run from Execute neither crash the program nor escape the cancel of
// their progress window, a quit they ask for (os.exit too) waits until they
// and the window have returned and asks about unsaved documents, the commands
// they send mean the front document rather than the script window, closing
// every window leaves the log, and without a home variable they are kept in
// the user's own folder, never in the program's.
#include "app/scripting/ScriptDialog.h"

#include "AppTestSupport.h"
#include "DocumentTestSupport.h"
#include "LuaTestSupport.h"
#include "app/AppReceivers.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/TestChartDataTools.h"
#include "app/scripting/CmdScript.h"
#include "app/scripting/LuaScript.h"
#include "app/shell/MainFrame.h"
#include "filters/Scripting/LuaFilter.h"
#include "foundation/Settings/ScriptStore.h"
#include "foundation/System/SysUtils.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/FileSizeLimit.h"
#include "support/HomeFolderScope.h"
#include "support/TempFolder.h"
#include "ui/Choosers/LightSourceChooser.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Windows/MainObj.h"
#include "ui/qt/QtPlatformServices.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kScriptFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// What the name dialog is answered with (empty: cancel).
std::string g_typedName;

int32_t AnswerName(TDialog* dialog)
{
    if (g_typedName.empty()) return kStatusCancelled;
    dialog->SetItemText(4, g_typedName.c_str());
    dialog->ItemHit(nullptr, 1);
    return kStatusOk;
}

bool IsScriptDialog(TKelObject* object)
{
    return dynamic_cast<TVantarisScriptDialog*>(object) != nullptr;
}

// The progress window that is open now, null when none.
TStdProgressDlg* OpenProgressWindow()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* progress = dynamic_cast<TStdProgressDlg*>(object);
        if (progress != nullptr && progress->IsOpen() && !progress->IsMarkedForDeletion()) return progress;
    }
    return nullptr;
}

// A person in front of a script that runs too long. Every look at the clock
// (the run looks at it while it goes) lets 50 ms pass; once the run's
// progress window is open, active and holds the focus, the person presses
// Escape, as a key of the keyboard reaches the window with the focus. A
// window that never takes the focus is cancelled with its button after ten
// minutes of the run's time, so that the test ends, and noted.
class PersonAtTheKeyboard : public QtPlatformServices {
public:
    PersonAtTheKeyboard() { PlatformInstall(this); }
    ~PersonAtTheKeyboard() override { PlatformInstall(nullptr); }
    uint64_t TickCount() override
    {
        now += 50;
        TStdProgressDlg* progress = OpenProgressWindow();
        if (progress == nullptr || acted) return now;
        QWidget* window = UiWidgetOfHandle(progress->GetWindow());
        QWidget* focus = QApplication::focusWidget();
        if (window != nullptr && QApplication::activeWindow() == window && focus != nullptr &&
            window->isAncestorOf(focus)) {
            acted = pressedEscape = true;
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        } else if (shownAt == 0) {
            shownAt = now;
        } else if (now - shownAt > 600000) {
            acted = true;
            QTest::mouseClick(UiWidgetOfHandle(progress->GetItemWindow(2)), Qt::LeftButton);
        }
        return now;
    }
    uint64_t now = 100000;
    uint64_t shownAt = 0;
    bool acted = false;
    bool pressedEscape = false;
};

class ScriptDialog : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        BuildMenus();
        ScriptInstallReceivers();
        LogSetChannel(0, [](void* log, const char* text) { *static_cast<std::string*>(log) += text; }, &log);
        ScriptSetStartupFolder(folder.File("program").c_str());
        std::filesystem::create_directories(folder.File("program"));
        ScriptDialogStore().SetFolder(folder.File("user/Scripts").c_str(), folder.File("program/Scripts").c_str());
        ScriptDialogStore().Scan();
        PListSetString(UiMainPrefs(), kPrefCurrentScript, kDefaultScriptName);
        ScriptResetState();
        previousHook_ = UiSetRunModalHook(AnswerName);
    }
    void TearDown() override
    {
        // The dialog deletes itself when it closes.
        while (TKelObject* dialog = KelFindNextObject(IsScriptDialog, nullptr))
            if (static_cast<TVantarisScriptDialog*>(dialog)->Close() != kStatusOk) break;
        // Windows the scripts opened.
        CloseAllDocumentWindows();
        UiSetRunModalHook(previousHook_);
        LogSetChannel(0, nullptr, nullptr);
        ScriptSetStartupFolder(nullptr);
        AppFixture::TearDown();
    }

    // Opens the dialog through the Special menu and answers it.
    TVantarisScriptDialog* Open()
    {
        CmdScriptMenuCommand("Script");
        return static_cast<TVantarisScriptDialog*>(KelFindNextObject(IsScriptDialog, nullptr));
    }
    // Types the text into the field and clicks Execute.
    static void Execute(TVantarisScriptDialog* dialog, const char* text)
    {
        dialog->SetItemText(2, text);
        QTest::mouseClick(UiWidgetOfHandle(dialog->GetItemWindow(1)), Qt::LeftButton);
    }
    // A text and what its run writes to the log.
    struct Logged {
        const char* text;
        const char* logged;
    };
    // Executes each text in the dialog and compares the log it leaves.
    template <size_t N>
    void ExpectLogs(TVantarisScriptDialog* dialog, const Logged (&runs)[N])
    {
        for (const Logged& run : runs) {
            SCOPED_TRACE(run.text);
            log.clear();
            Execute(dialog, run.text);
            EXPECT_EQ(log, run.logged);
        }
    }
    std::string Field(TVantarisScriptDialog* dialog)
    {
        char text[4096] = "";
        dialog->GetItemText(2, text, sizeof text);
        return text;
    }

    TempFolder folder;
    std::string log;
    UiRunModalHook previousHook_ = nullptr;
};

TEST_F(ScriptDialog, AnEmptyFolderOffersDefaultAndRunningWritesIt)
{
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    char title[256] = "";
    dialog->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Vantaris Script");
    EXPECT_EQ(dialog->CurrentName(), "Default");
    EXPECT_EQ(Field(dialog), "");
    dialog->SetItemText(2, "print('hello', 1 + 1)");
    EXPECT_EQ(dialog->ItemHit(nullptr, 1), kStatusOk);
    EXPECT_EQ(log, "hello\t2\n");
    EXPECT_EQ(folder.Read("user/Scripts/Default"), "print('hello', 1 + 1)");
}

TEST_F(ScriptDialog, ChoosingNewAndClosingKeepEveryEdit)
{
    std::filesystem::create_directories(folder.File("program/Scripts"));
    folder.Write("program/Scripts/shipped", "x = 1");
    ScriptDialogStore().Scan();
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->CurrentName(), "Default");  // no script of that name: the first shown
    // A new script stores the old one's text first.
    g_typedName = "mine";
    dialog->SetItemText(2, "print('a')");
    EXPECT_EQ(dialog->ItemHit(nullptr, 4), kStatusOk);
    EXPECT_EQ(dialog->CurrentName(), "mine");
    EXPECT_EQ(Field(dialog), "");
    // Names that would leave the folder are refused.
    for (const char* bad : {"..", "../x", "a/b"}) {
        g_typedName = bad;
        EXPECT_EQ(dialog->ItemHit(nullptr, 4), kStatusIllegalArgument) << bad;
    }
    g_typedName.clear();
    EXPECT_EQ(dialog->ItemHit(nullptr, 4), kStatusCancelled);
    EXPECT_EQ(dialog->CurrentName(), "mine");

    dialog->SetItemText(2, "print('mine')");
    dialog->Close();
    EXPECT_EQ(folder.Read("user/Scripts/mine"), "print('mine')");
    EXPECT_FALSE(std::filesystem::exists(folder.File("user/Scripts/Default")));

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->CurrentName(), "mine");
    EXPECT_EQ(Field(dialog), "print('mine')");
    // Choosing the shipped script stores the current text first; running the
    // shipped script unedited writes no user copy.
    dialog->SetItemText(2, "print('edited')");
    EXPECT_EQ(dialog->ItemHit(nullptr, 3), kStatusOk);
    EXPECT_EQ(folder.Read("user/Scripts/mine"), "print('edited')");
    g_typedName = "shipped";
    EXPECT_EQ(dialog->ItemHit(nullptr, 4), kStatusOk);
    EXPECT_EQ(Field(dialog), "x = 1");
    EXPECT_EQ(dialog->ItemHit(nullptr, 1), kStatusOk);
    EXPECT_FALSE(std::filesystem::exists(folder.File("user/Scripts/shipped")));
    dialog->Close();
}

// An edited text whose file cannot be written (read-only, or a full disk)
// is said when the window closes, as at quit, naming the file and the
// system's reason; the file stays as it was. A text that is written closes
// without a word.
TEST_F(ScriptDialog, AnEditThatCannotBeSavedIsSaidWhenTheWindowCloses)
{
    std::filesystem::create_directories(folder.File("user/Scripts"));
    const std::string file = folder.Write("user/Scripts/Default", "print('old')");
    ScriptDialogStore().Scan();
    const struct {
        const char* what;
        bool readOnly;
        bool full;
        const char* said;  // empty: nothing
    } cases[] = {
        {"read-only", true, false, "Default could not be written: Permission denied."},
        {"full", false, true, "Default could not be written: File too large."},
        {"writable", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::permissions(file, c.readOnly ? std::filesystem::perms(0444) : std::filesystem::perms(0644));
        TVantarisScriptDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        const std::string edited = std::string("print('") + std::string(200, 'x') + "')";
        dialog->SetItemText(2, edited.c_str());
        MessageBoxes boxes;
        MessageBoxes::shown.clear();
        {
            std::unique_ptr<FileSizeLimit> limit(c.full ? new FileSizeLimit(64) : nullptr);
            dialog->Close();
        }
        if (c.said[0] == '\0') {
            EXPECT_TRUE(MessageBoxes::shown.empty());
            EXPECT_EQ(folder.Read("user/Scripts/Default"), edited);
        } else {
            ASSERT_EQ(MessageBoxes::shown.size(), 1u);
            EXPECT_EQ(MessageBoxes::shown[0].text.rfind(c.said, 0), 0u) << MessageBoxes::shown[0].text;
            EXPECT_NE(MessageBoxes::shown[0].text.find(file), std::string::npos) << MessageBoxes::shown[0].text;
            EXPECT_EQ(folder.Read("user/Scripts/Default"), "print('old')");
        }
    }
}

TEST_F(ScriptDialog, ResetRerunsTheStartupScriptAndHashRunsCommands)
{
    folder.Write("program/LUAInit.txt", "init = 'yes'");
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->SetItemText(2, "mine = 1; init = 'no'");
    dialog->ItemHit(nullptr, 1);
    EXPECT_EQ(dialog->ItemHit(nullptr, 6), kStatusOk);
    log.clear();
    dialog->SetItemText(2, "print(init, mine)");
    dialog->ItemHit(nullptr, 1);
    EXPECT_EQ(log, "yes\tnil\n");

    log.clear();
    dialog->SetItemText(2, "# a command script\necho \"from commands\"\n");
    EXPECT_EQ(dialog->ItemHit(nullptr, 1), kStatusOk);
    EXPECT_EQ(log, "from commands\n");
    dialog->Close();
}

// A word that is no command ends the commands as a failure: the log names
// the word and its line, and pressing Execute shows the alert of any failed
// action.
TEST_F(ScriptDialog, AnUnknownWordFailsTheRunWithItsLine)
{
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"#\nnosuchword\necho never\n",
         "Unknown command: nosuchword\nText:2: nosuchword: Error in file format! (Keyword not found) (Error 20202)\n"},
        {"# commands\necho first\n\nQuit\necho never",
         "first\nUnknown command: Quit\nText:4: Quit: Error in file format! (Keyword not found) (Error 20202)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        MessageBoxes boxes;
        Execute(dialog, c.text);
        EXPECT_EQ(log, c.logged);
        ASSERT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_NE(MessageBoxes::shown[0].text.find("Error in file format! (Keyword not found) (Error 20202)"),
                  std::string::npos)
            << MessageBoxes::shown[0].text;
    }
    dialog->Close();
}

// A script typed in the dialog is no file of its own (the file that keeps it
// is in the dialog's script folder): a command text and a Lua text run by a
// click on Execute take their relative paths in the home folder, as the file
// dialogs start there, never in the program's folder or the script folder.
TEST_F(ScriptDialog, ATypedScriptsRelativePathsAreOfTheHomeFolder)
{
    DocumentInstallReceivers();
    HomeFolderScope user;
    std::filesystem::copy_file(std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3", user.home.File("chart.ti3"));
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"# a command text\nopen chart.ti3\nexport command.txt\nclose\n", "command.txt"},
        {"open('chart.ti3')\nexport(finddoc('chart.ti3'), 'lua.txt')\nclose(finddoc('chart.ti3'))", "lua.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        MessageBoxes boxes;
        Execute(dialog, c.text);
        EXPECT_EQ(log, "");
        EXPECT_TRUE(MessageBoxes::shown.empty());
        EXPECT_TRUE(std::filesystem::is_regular_file(user.home.File(c.written)));
        EXPECT_FALSE(std::filesystem::exists(c.written)) << "the current folder stays as it was";
    }
    EXPECT_EQ(user.home.EntryCount(), 3u);
    // The program folder holds nothing, the script folder the typed script only.
    const auto entries = [](const std::string& path) {
        return std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator());
    };
    EXPECT_EQ(entries(folder.File("program")), 0);
    EXPECT_EQ(entries(folder.File("user/Scripts")), 1);
    dialog->Close();
}

TEST_F(ScriptDialog, ALuaSessionCopiesFogra39IntoANewWindowAndExportsIt)
{
    if (!std::filesystem::exists(kScriptFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    DocumentInstallReceivers();
    const std::string exported = folder.File("copy.txt");
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->SetItemText(2, (std::string("open('") + kScriptFogra39 + "')\n" + R"(
src = finddoc("FOGRA39L.ti3") or currentdoc(); n = getcount(src)
dst = newdoc("Lab", n, 0, "copy")
t = {}
for i = 0, n - 1 do
  getcolor(src, i, t); setcolor(dst, i, t); setname(dst, i, getname(src, i))
end
print(gettitle(src), "patches", getcount(finddoc("copy")))
export(dst, ")" + exported + "\")\n").c_str());
    EXPECT_EQ(dialog->ItemHit(nullptr, 1), kStatusOk);
    EXPECT_EQ(log, "FOGRA39L.ti3\tpatches\t1617\n");
    EXPECT_TRUE(std::filesystem::exists(folder.File("user/Scripts/Default")));

    using It8Ptr = std::unique_ptr<void, decltype(&cmsIT8Free)>;
    It8Ptr source(cmsIT8LoadFromFile(nullptr, kScriptFogra39), cmsIT8Free);
    It8Ptr copy(cmsIT8LoadFromFile(nullptr, exported.c_str()), cmsIT8Free);
    ASSERT_TRUE(source && copy);
    ASSERT_EQ(cmsIT8GetPropertyDbl(copy.get(), "NUMBER_OF_SETS"), 1617);
    double worst = 0;
    for (int row = 0; row < 1617; ++row) {
        for (const char* column : {"LAB_L", "LAB_A", "LAB_B"}) {
            const double ours = cmsIT8GetDataRowColDbl(copy.get(), row, cmsIT8FindDataFormat(copy.get(), column));
            const double theirs =
                cmsIT8GetDataRowColDbl(source.get(), row, cmsIT8FindDataFormat(source.get(), column));
            worst = std::max(worst, std::fabs(ours - theirs));
        }
    }
    EXPECT_LE(worst, 0.005);
    // The export moved the copy to its file, which its title now names. A
    // closed document's handle is a wrong call, logged with its place.
    log.clear();
    dialog->SetItemText(2, "d = finddoc('copy.txt')\nclose(d)\nprint(getcount(d))");
    dialog->ItemHit(nullptr, 1);
    EXPECT_EQ(log, "[string \"Text\"]:3: usage: n = getcount(doc)\n");
    dialog->Close();
}

// A Lua script that fails on a file says which, at the line of the call (after
// why the system refused a file it saved); a command text that it runs names
// the line of its failing statement and the file, which would otherwise go
// unsaid (keloscript's status is dropped).
TEST_F(ScriptDialog, FailuresOnFilesNameTheFileAndTheLine)
{
    DocumentInstallReceivers();
    const std::string chart = std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3";
    const std::string missing = folder.File("missing.txt");
    const std::string unwritable = folder.File("no such folder/copy.txt");
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"x = 1\nopen('" + missing + "')", "[string \"Text\"]:2: can't open file: " + missing + "\n"},
        {"open('" + chart + "')\n\nexport(finddoc('six-patches.ti3'), '" + unwritable + "')",
         "copy.txt could not be written: No such file or directory.\n[string \"Text\"]:3: can't export to file: " +
             unwritable + "\n"},
        {"keloscript('echo a\\n\\nopen \"" + missing + "\"\\necho b')",
         "a\nText:3: open " + missing + ": The file cannot be opened! (Error 20204)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        EXPECT_EQ(ScriptRunText(c.text.c_str()), kStatusOk);
        EXPECT_EQ(log, c.logged);
        CloseAllDocumentWindows();
    }
}

// Lua's library functions with a count or a level, fed counts no table or
// string has and levels no stack has, answer or fail as a script's error;
// none of them writes past the stack or runs for ever. The library's own
// unpack wrote far beyond the stack for the first of these, and its traceback
// wrote a line for each of two thousand million levels for the last.
TEST_F(ScriptDialog, CountsOutOfRangeAreAnsweredOrRefused)
{
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const Logged cases[] = {
        {"print(pcall(unpack, {}, -2^31, 2^31-1))", "false\ttoo many results to unpack\n"},
        {"print(pcall(unpack, {}, -2^31, 0))", "false\ttoo many results to unpack\n"},
        {"print(pcall(unpack, {}, 1, 1e300))", "false\ttoo many results to unpack\n"},
        {"print(unpack({1, 2, 3}, 0, 2))", "nil\t1\t2\n"},
        {"print(unpack({1, 2, 3}, 2^31-1, -2^31))", "\n"},
        {"print(#string.rep('ab', -2^31), string.rep('ab', 2.9))", "0\tabab\n"},
        {"print(table.concat({1, 2, 3}, ',', 2^31-1, -2^31), table.concat({1, 2, 3}, ',', 2))", "\t2,3\n"},
        {"print(pcall(table.concat, {1, 2, 3}, ',', 1, 2^31-1))",
         "false\tinvalid value (nil) at index 4 in table for 'concat'\n"},
        {"local t = {1, 2} print(table.remove(t, -2^31), table.remove(t, 2^31-1), #t)", "nil\tnil\t2\n"},
        {"print(string.byte('abc', -2^31, 2^31-1))", "97\t98\t99\n"},
        {"print(#string.format('%99.99f', 1e308), pcall(string.format, '%100d', 1))",
         "409\tfalse\tinvalid format (width or precision too long)\n"},
        {"print(pcall(select, -2^31, 1))", "false\tbad argument #1 to '?' (index out of range)\n"},
        {"print(debug.traceback('x', -300000))", "x\nstack traceback:\n"},
        {"print(debug.traceback('x', 2^31))", "x\nstack traceback:\n"},
    };
    ExpectLogs(dialog, cases);
    dialog->Close();
}

// A script that runs on and on is stopped from its progress window: the
// window takes the focus as it opens, and Escape cancels the run, whether
// the script loops, first tried to take the program's hook away, or keeps a
// library function busy with a count no table or text has. Ways to run code
// where no cancel reaches (a finalizer, also one put through the file
// handles' __index, a hook of the script's, a precompiled chunk, which Lua
// undumps unchecked: a damaged one, whose first text claims 2^64 - 1 bytes,
// asked for that much) are not offered at all: the script fails at once
// with an error.
TEST_F(ScriptDialog, ARunIsCancelledFromItsProgressWindowWithEscape)
{
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    const char* const endless[] = {
        "while true do end",
        "pcall(debug.sethook) while true do end",
        "pcall(debug.sethook, function() while true do end end, '', 1) while true do end",
        "local s = string.rep('x', 2^31 - 1)",
        "table.insert({}, -2^31, 1)",
        "local t = {} for i = 1, 1000 do t[i] = 'x' end local s = table.concat(t, string.rep('y', 1e7))",
        "local t = {string.byte(string.rep('a', 7000), 1, -1)} while true do table.sort(t, math.randomseed) end",
    };
    for (const char* text : endless) {
        SCOPED_TRACE(text);
        PersonAtTheKeyboard person;
        log.clear();
        Execute(dialog, text);
        EXPECT_TRUE(person.pressedEscape) << "the progress window never took the focus";
        EXPECT_EQ(OpenProgressWindow(), nullptr);
        EXPECT_EQ(log, "") << "a cancelled run is no error";
        Execute(dialog, "print('next')");
        EXPECT_EQ(log, "next\n");
    }
    const Logged refused[] = {
        {"local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
         "[string \"Text\"]:1: attempt to call global 'newproxy' (a nil value)\n"},
        {"local f = io.tmpfile() getmetatable(f).__gc = function() while true do end end f = nil collectgarbage()",
         "[string \"Text\"]:1: attempt to index a string value\n"},
        {"debug.setmetatable(io.tmpfile(), {__gc = function() while true do end end}) collectgarbage()",
         "[string \"Text\"]:1: attempt to call field 'setmetatable' (a nil value)\n"},
        {"debug.getregistry()['FILE*'].__gc = function() while true do end end",
         "[string \"Text\"]:1: attempt to call field 'getregistry' (a nil value)\n"},
        {"io.stdout.__index.__gc = function() while true do end end io.open('/dev/null') collectgarbage()",
         "[string \"Text\"]:1: attempt to index field '__index' (a nil value)\n"},
        {"print(loadstring(string.dump(function() print('loaded') end)))", "nil\tbinary chunks are not accepted\n"},
        {"local d = string.dump(function() end)\n"
         "print(loadstring(d:sub(1, 12) .. string.rep('\\255', 8) .. d:sub(21)))",
         "nil\tbinary chunks are not accepted\n"},
        {"debug.sethook() while true do end",
         "[string \"Text\"]:1: debug.sethook is not available: the program's hook stops scripts\n"},
    };
    ExpectLogs(dialog, refused);
    dialog->Close();
}

// A finalizer runs also when Reset closes the state, outside any run: no
// script can leave one behind, so Reset neither runs a script's code nor
// quits the program for it.
TEST_F(ScriptDialog, ResetRunsNoFinalizerOfAScript)
{
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    Execute(dialog, "for _, f in ipairs({io.stdout, io.open('/dev/null')}) do\n"
                    "  pcall(function() f.__index.__gc = function() print('finalized') keloscript('quit') end end)\n"
                    "end");
    EXPECT_EQ(log, "");
    QTest::mouseClick(UiWidgetOfHandle(dialog->GetItemWindow(6)), Qt::LeftButton);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(log, "");
    ASSERT_EQ(KelFindNextObject(IsScriptDialog, nullptr), dialog) << "the program quit";
    dialog->Close();
}

// The program's standard input is the terminal, or a pipe, it was started
// from: a script that read it held the program. It reads nothing there.
TEST_F(ScriptDialog, AScriptReadsNothingFromTheProgramsStandardInput)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "typed\n", 6), 6);
    const int kept = dup(STDIN_FILENO);
    ASSERT_GE(kept, 0);
    dup2(pipeEnds[0], STDIN_FILENO);
    close(pipeEnds[0]);
    TVantarisScriptDialog* dialog = Open();
    if (dialog != nullptr) {
        // The state the program builds at its start, as Reset builds it.
        QTest::mouseClick(UiWidgetOfHandle(dialog->GetItemWindow(6)), Qt::LeftButton);
        log.clear();
        Execute(dialog, "print(io.read())");
        dialog->Close();
    }
    close(pipeEnds[1]);
    dup2(kept, STDIN_FILENO);
    close(kept);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(log, "nil\n");
}

// os.exit ended the program at once, and a change of a document with it. It
// asks for the program's quit as the script's quit does: once the script and
// its window have returned, the unsaved document is asked about, once; Cancel
// keeps the program and the change, No quits.
TEST_F(ScriptDialog, OsExitQuitsThroughTheProgramsQuit)
{
    DocumentInstallReceivers();
    const std::string chart = std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3";
    const std::string text =
        "open('" + chart + "') setcolor(currentdoc(), 0, {[0] = 50, 10, 10}) os.exit(0) print('after the exit')";
    const auto openWindows = [] {
        return KelFindNextObject([](TKelObject* o) { return dynamic_cast<TVSColorDialog*>(o) != nullptr; }, nullptr);
    };
    const ScriptExitGuard exitGuard;
    for (const UiButton answer : {UiButton::Cancel, UiButton::No}) {
        SCOPED_TRACE(answer == UiButton::Cancel ? "Cancel" : "No");
        MessageBoxes boxes;
        MessageBoxes::answer = answer;
        TVantarisScriptDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        log.clear();
        Execute(dialog, text.c_str());
        EXPECT_EQ(log, "");
        QTRY_VERIFY_WITH_TIMEOUT(!MessageBoxes::shown.empty(), 10000);
        if (answer == UiButton::Cancel) {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            auto* window = dynamic_cast<TVSColorDialog*>(openWindows());
            ASSERT_NE(window, nullptr);
            EXPECT_NE(window->GetDocument()->IsModified(), 0);
            EXPECT_NE(KelFindNextObject(IsScriptDialog, nullptr), nullptr);
            dialog->Close();
            CloseAllDocumentWindows();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(KelFindNextObject(IsScriptDialog, nullptr) == nullptr, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(openWindows() == nullptr, 10000);
        }
        EXPECT_EQ(MessageBoxes::shown.size(), 1u);
    }
}

// The script window is in front while its Execute runs: the commands a
// script sends to the front window, and the menu items it invokes, mean the
// front document, as currentdoc() does, never the script window itself.
TEST_F(ScriptDialog, AScriptsCommandsActOnTheFrontDocument)
{
    DocumentInstallReceivers();
    InstallTestChartDataTools();
    THandleTC* document = MakeLabDocument(6, 3);
    ColorValue first{{90, 0, 0}, kColorLab};
    ASSERT_EQ(document->SetColor(0, first), kStatusOk);
    TTestChartDialog* chart = OpenWindowOn(document, "chart");
    ASSERT_NE(chart, nullptr);
    TVantarisScriptDialog* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    dialog->Activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return UiGetFrontWindow() == dialog->GetWindow(); }, 10000));
    const struct {
        const char* text;
        double firstL;
    } sorts[] = {
        {"#\nmenucmd \"Sort\"\n", 11},
        {"setcolor(currentdoc(), 0, {[0] = 95, 0, 0}) menucmd('Sort')", 12},
    };
    for (const auto& sort : sorts) {
        SCOPED_TRACE(sort.text);
        log.clear();
        MessageBoxes boxes;
        Execute(dialog, sort.text);
        EXPECT_EQ(log, "");
        EXPECT_TRUE(MessageBoxes::shown.empty());
        EXPECT_EQ(ColorOf(document, 0)[0], sort.firstL);
    }
    document->SetModified(0);
    Execute(dialog, "#\nclose\n");
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(OpenChartWindows().empty());
    ASSERT_EQ(KelFindNextObject(IsScriptDialog, nullptr), dialog);
    EXPECT_TRUE(dialog->IsOpen());
    dialog->Close();
}

// A script that closes every window (sendcmd 404 to the whole chain) closed
// the main window's log pane too, which nothing opens again, also when the
// user then kept an unsaved document. The log stays; the quit alone ends it.
TEST_F(ScriptDialog, ClosingEveryWindowLeavesTheLog)
{
    DocumentInstallReceivers();
    CMainFrame* frame = CreateMainFrame(nullptr, true, main_->GetFlags(), nullptr);
    AppSetDialogHost(HostDialogInView);
    auto* logWindow = new TLogDialog;
    ASSERT_EQ(HostDialogInView(logWindow, 1, true), kStatusOk);
    const auto logOpen = [logWindow] { return KelFindObject(logWindow) == logWindow && logWindow->IsOpen(); };
    for (const UiButton answer : {UiButton::Cancel, UiButton::No}) {
        SCOPED_TRACE(answer == UiButton::Cancel ? "Cancel" : "No");
        THandleTC* document = MakeLabDocument(6, 3);
        document->SetModified(1);
        ASSERT_NE(OpenWindowOn(document, "changed"), nullptr);
        TVantarisScriptDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        MessageBoxes boxes;
        MessageBoxes::answer = answer;
        Execute(dialog, "#\nsendcmd 404 0 0\n");
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_EQ(OpenChartWindows().empty(), answer == UiButton::No);
        EXPECT_TRUE(logOpen());
        if (KelFindNextObject(IsScriptDialog, nullptr) != nullptr) dialog->Close();
        CloseAllDocumentWindows();
    }
    // The quit's close ends it.
    KelDispatchCommand(nullptr, 404, 210);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(logOpen());
    if (logOpen()) logWindow->Close();
    AppSetDialogHost(nullptr);
    delete frame;
}

// The script that asks for the quit, and the window whose Execute ran it,
// return first: the statements after the quit still find their windows, and
// the quit then closes them all. A command that closes every window, the
// script window among them, leaves that window's handler a live object.
TEST_F(ScriptDialog, AQuitAskedByAScriptWaitsForTheScriptAndItsWindow)
{
    DocumentInstallReceivers();
    const std::string chart = std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3";
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"#\nopen \"" + chart + "\"\nquit\necho \"after the quit\"", "after the quit\n"},
        {"open('" + chart + "') keloscript('quit') print(gettitle(currentdoc()))", "six-patches.ti3\n"},
        {"#\nopen \"" + chart + "\"\nsendcmd 404 0 0\necho \"still running\"", "still running\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TVantarisScriptDialog* dialog = Open();
        ASSERT_NE(dialog, nullptr);
        log.clear();
        Execute(dialog, c.text.c_str());
        EXPECT_EQ(log, c.logged);
        // Every window has gone once the event loop ran.
        QTRY_VERIFY_WITH_TIMEOUT(KelFindNextObject(IsScriptDialog, nullptr) == nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(KelFindNextObject(
                                     [](TKelObject* o) { return dynamic_cast<TVSColorDialog*>(o) != nullptr; },
                                     nullptr) == nullptr,
                                 10000);
    }
}

// Without HOME and XDG_DATA_HOME the scripts of the script window and of the
// scripted filter are kept in the user's own data folder (the home the user
// database gives), never in the program's folder, the current one.
TEST_F(ScriptDialog, WithoutAHomeVariableScriptsGoToTheUsersOwnFolder)
{
    const passwd* user = getpwuid(geteuid());
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') GTEST_SKIP() << "no home in passwd";
    namespace fs = std::filesystem;
    const fs::path data = fs::path(user->pw_dir) / ".local" / "share";
    const fs::path ours = data / "Kelo" / SysGetProductName();
    // Folders that this test makes are removed again, nothing else.
    fs::path firstMade;
    for (fs::path p = ours; !p.empty() && p != p.root_path(); p = p.parent_path())
        if (!fs::exists(p)) firstMade = p;
    const std::string scripts = (ours / "Scripts").string(), filterScripts = (ours / "FilterScripts").string();
    ASSERT_FALSE(fs::exists(scripts + "/Default")) << "left by someone else";
    const fs::path program = folder.File("program");
    const fs::path before = fs::current_path();
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string savedHome = home != nullptr ? home : "", savedData = dataHome != nullptr ? dataHome : "";
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    fs::current_path(program);
    UiUseScriptFolders(&ScriptDialogStore(), "Scripts");
    UiUseScriptFolders(&FilterScriptStore(), kFilterScriptsFolder);
    TVantarisScriptDialog* dialog = Open();
    if (dialog != nullptr) {
        Execute(dialog, "print('kept')");
        dialog->Close();
    }
    FilterScriptStore().AddScript("mine");
    const StatusCode filterSaved = FilterScriptStore().SetText(FilterScriptStore().FindByName("mine"), "x = 1");
    fs::current_path(before);
    if (home != nullptr) setenv("HOME", savedHome.c_str(), 1);
    if (dataHome != nullptr) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    const bool scriptKept = fs::is_regular_file(scripts + "/Default");
    const bool filterKept = fs::is_regular_file(filterScripts + "/mine");
    std::error_code ignored;
    fs::remove(scripts + "/Default", ignored);
    fs::remove(filterScripts + "/mine", ignored);
    fs::remove(scripts, ignored);  // only when empty
    fs::remove(filterScripts, ignored);
    if (!firstMade.empty()) fs::remove_all(firstMade, ignored);

    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(log, "kept\n");
    EXPECT_TRUE(scriptKept) << scripts;
    EXPECT_EQ(filterSaved, kStatusOk);
    EXPECT_TRUE(filterKept) << filterScripts;
    EXPECT_EQ(std::distance(fs::directory_iterator(program), fs::directory_iterator()), 0)
        << "the program folder was written into";
}

} // namespace
