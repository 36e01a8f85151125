// The script dialog under the application object: Special > "Script..."
// opens it, an empty folder offers "Default", choosing, new scripts, closing
// and reopening keep every edit, Reset gives a fresh state, a "#" text runs
// as a command script (an unknown word failing it), a typed script's relative
// paths are of the home folder, and a Lua session on FOGRA39 exports a copy.
#include "app/scripting/ScriptDialog.h"

#include "AppTestSupport.h"
#include "DocumentTestSupport.h"
#include "app/AppReceivers.h"
#include "app/documents/DocumentFunctions.h"
#include "app/scripting/CmdScript.h"
#include "app/scripting/LuaScript.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/FileSizeLimit.h"
#include "support/HomeFolderScope.h"
#include "support/TempFolder.h"
#include "ui/Windows/MainObj.h"
#include "ui/qt/WindowRegistry.h"

#include <QTest>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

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
    // A closed document's handle is a wrong call, logged with its place.
    log.clear();
    dialog->SetItemText(2, "d = finddoc('copy')\nclose(d)\nprint(getcount(d))");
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

} // namespace
