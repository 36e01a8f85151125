// Script folders: the user's folder over the shipped one, texts read on
// first use and written back only into the user's folder, and names that
// could leave the folder refused.
#include "foundation/Files/AtomicFile.h"
#include "foundation/Settings/ScriptStore.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

TEST(ScriptStore, ListsBothFoldersSortedAndUserFilesHideShippedOnes)
{
    TempFolder root;
    std::filesystem::create_directories(root.File("user"));
    std::filesystem::create_directories(root.File("shipped"));
    root.Write("user/b", "user b");
    root.Write("shipped/b", "shipped b");
    root.Write("shipped/a", "shipped a");
    root.Write("shipped/Z.lua", "shipped Z");

    TScriptStore store;
    ASSERT_EQ(store.SetFolder(root.File("user").c_str(), root.File("shipped").c_str()), kStatusOk);
    ASSERT_EQ(store.Scan(), kStatusOk);
    ASSERT_EQ(store.GetCount(), 3);
    EXPECT_STREQ(store.GetName(0), "Z.lua");  // by bytes: capitals first
    EXPECT_STREQ(store.GetName(1), "a");
    EXPECT_STREQ(store.GetName(2), "b");
    EXPECT_EQ(store.GetName(3), nullptr);
    EXPECT_EQ(store.GetName(-1), nullptr);
    EXPECT_STREQ(store.GetText(2), "user b");
    EXPECT_EQ(store.FindByName("B"), -1);
    EXPECT_EQ(store.FindByName("a"), 1);
    EXPECT_EQ(store.GetText(7), nullptr);
}

TEST(ScriptStore, AnEditedShippedScriptBecomesAUserCopy)
{
    TempFolder root;
    std::filesystem::create_directories(root.File("shipped"));
    root.Write("shipped/a", "old");
    TScriptStore store;
    // The user's folder does not exist yet: the first write creates it.
    store.SetFolder(root.File("home/Scripts").c_str(), root.File("shipped").c_str());
    store.Scan();
    ASSERT_STREQ(store.GetText(0), "old");
    EXPECT_EQ(store.SetText(0, "new"), kStatusOk);
    EXPECT_EQ(root.Read("home/Scripts/a"), "new");
    EXPECT_EQ(root.Read("shipped/a"), "old");
    EXPECT_EQ(store.GetPath(0), root.File("home/Scripts/a"));

    // The same text again writes nothing.
    std::filesystem::remove(root.File("home/Scripts/a"));
    EXPECT_EQ(store.SetText(0, "new"), kStatusOk);
    EXPECT_FALSE(std::filesystem::exists(root.File("home/Scripts/a")));
    EXPECT_EQ(store.SetText(0, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(store.SetText(1, "x"), kStatusIllegalArgument);
}

TEST(ScriptStore, AddedScriptsAreMadeByTheirFirstWrite)
{
    TempFolder root;
    TScriptStore store;
    store.SetFolder(root.File("Scripts").c_str());
    ASSERT_EQ(store.Scan(), kStatusOk);  // neither folder exists
    EXPECT_EQ(store.GetCount(), 0);
    ASSERT_EQ(store.AddScript("Default"), kStatusOk);
    EXPECT_EQ(store.AddScript("Default"), kStatusOk);
    ASSERT_EQ(store.GetCount(), 1);
    EXPECT_STREQ(store.GetText(0), "");
    EXPECT_FALSE(std::filesystem::exists(root.File("Scripts/Default")));
    EXPECT_EQ(store.SetText(0, "print(1)"), kStatusOk);
    EXPECT_EQ(root.Read("Scripts/Default"), "print(1)");

    for (const char* name : {"", ".", "..", "../x", "a/b"}) {
        EXPECT_EQ(store.AddScript(name), kStatusIllegalArgument) << name;
    }
    EXPECT_EQ(store.AddScript(nullptr), kStatusIllegalArgument);
    EXPECT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.SetFolder(nullptr), kStatusIllegalArgument);
}

// The folder cannot be made: the failure is noted with the script's file and
// the system's reason, as a refused save of the file itself is.
TEST(ScriptStore, AFailedWriteIsReportedAndKeepsTheText)
{
    TempFolder root;
    root.Write("file", "not a folder");
    TScriptStore store;
    store.SetFolder(root.File("file/Scripts").c_str());
    store.Scan();
    store.AddScript("x");
    AtomicForgetSaveFailure();
    EXPECT_NE(store.SetText(0, "text"), kStatusOk);
    EXPECT_STREQ(store.GetText(0), "text");
    EXPECT_EQ(AtomicLastSaveFailure().path, root.File("file/Scripts/x"));
    EXPECT_EQ(AtomicLastSaveFailure().error, ENOTDIR);
}

TEST(ScriptStore, ARetryAfterAFailedWriteWrites)
{
    TempFolder root;
    root.Write("blocker", "not a folder");
    TScriptStore store;
    store.SetFolder(root.File("blocker/Scripts").c_str());
    store.Scan();
    store.AddScript("x");
    ASSERT_NE(store.SetText(0, "text"), kStatusOk);
    EXPECT_NE(store.SetText(0, "text"), kStatusOk);  // not saved: the same text is no success

    // Once the folder can be made, the same text is written.
    std::filesystem::remove(root.File("blocker"));
    std::filesystem::create_directories(root.File("blocker"));
    EXPECT_EQ(store.SetText(0, "text"), kStatusOk);
    EXPECT_EQ(root.Read("blocker/Scripts/x"), "text");
}

TEST(ScriptStore, ListsRegularFilesOnly)
{
    TempFolder root;
    std::filesystem::create_directories(root.File("user/folder"));
    root.Write("user/script", "s");
    root.Write("user/.hidden", "h");
    root.Write("user/.kelsave-a1b2c3", "left by a crash");
    std::filesystem::create_directories(root.File("shipped/sub"));
    root.Write("shipped/shipped.lua", "t");
    std::filesystem::create_symlink(root.File("user/script"), root.File("user/link"));
    std::filesystem::create_symlink(root.File("user/folder"), root.File("user/folderlink"));
    TScriptStore store;
    store.SetFolder(root.File("user").c_str(), root.File("shipped").c_str());
    ASSERT_EQ(store.Scan(), kStatusOk);
    ASSERT_EQ(store.GetCount(), 3);
    EXPECT_STREQ(store.GetName(0), "link");  // a link to a file is a file
    EXPECT_STREQ(store.GetName(1), "script");
    EXPECT_STREQ(store.GetName(2), "shipped.lua");
}

// Scripts are written only into a user's folder named whole: a relative one
// (or none, without a home folder) would be the current folder, which is the
// program's. The store then lists the shipped scripts and writes nothing.
TEST(ScriptStore, WithoutAnAbsoluteUserFolderNothingIsWritten)
{
    TempFolder root;
    std::filesystem::create_directories(root.File("program/Scripts"));
    root.Write("program/Scripts/shipped", "print(1)");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root.File("program"));
    for (const char* user : {"Scripts", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(user != nullptr ? user : "(null)");
        TScriptStore store;
        EXPECT_EQ(store.SetFolder(user, "Scripts"), kStatusIllegalArgument);
        ASSERT_EQ(store.Scan(), kStatusOk);
        ASSERT_EQ(store.GetCount(), 1);
        EXPECT_STREQ(store.GetText(0), "print(1)");
        EXPECT_EQ(store.SetText(0, "print(2)"), kStatusFileCannotCreate);
        EXPECT_EQ(store.AddScript("Default"), kStatusOk);
        EXPECT_STREQ(store.GetText(store.FindByName("Default")), "");
        EXPECT_EQ(store.SetText(store.FindByName("Default"), "x"), kStatusFileCannotCreate);
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(root.Read("program/Scripts/shipped"), "print(1)");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.File("program/Scripts")),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.File("program")),
                            std::filesystem::directory_iterator()),
              1);
}
