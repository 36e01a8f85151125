// The settings store: where an application's key tree lives below
// XDG_CONFIG_HOME, the registry typing of what comes back, saves that replace
// a key completely and atomically, deletion, and the keys it refuses.
#include "foundation/Files/AtomicFile.h"
#include "foundation/System/LogChannels.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Settings/SettingsStore.h"
#include "tests/foundation/PListTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads in binary so that comparisons are exact to the byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string FileText(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Points XDG_CONFIG_HOME at a fresh folder for each test.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/settings-store-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // An unset variable and an empty one are different states; the flag lets TearDown restore
        // the right one. The value is copied because setenv may invalidate the pointer from
        // getenv.
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so what is left here would reach the tests
        // that run afterwards.
        if (hadOld_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        // Deleting entries needs write permission on the folder that holds them, so the owner's
        // rights are put back before the removal.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }

    // An application's user settings share one file: a section such as "Framework" is a subkey
    // inside it, not a file of its own.
    fs::path UserFile(const std::string& app) const { return folder_ / "Kelo" / app / "Settings.txt"; }

    fs::path folder_;
    std::string old_;
    bool hadOld_ = false;
};

// The subpath is empty, so the calls that use this key pass the full path, starting at Software,
// as a separate argument.
const RegKey kUser{kRegCurrentUser, ""};

} // namespace

TEST_F(SettingsStore, ValuesComeBackInRegistryTyping)
{
    ListPtr list = NewList();
    PropertyList* window = PListGetOrAddList(list.get(), "Window");
    PListSetInt(window, "Left", -20);
    PListSetString(PListGetOrAddList(window, "Inner"), "Deep", "yes");
    // Quotes, equals sign and braces are part of the file's own syntax, so this value comes back
    // whole only if it is quoted and escaped properly.
    PListSetString(list.get(), "Name", "Lab \"D50\" = {}");
    PListSetBool(list.get(), "AskBeforeClose", true);
    PListSetBool(list.get(), "Off", false);
    PListSetInt(list.get(), "ImageMaxWidth", 800);
    // A pointer is left out silently and the save still succeeds, unlike a block, which makes the
    // save fail in a later test.
    PListSet(list.get(), "Pointer", kPListPointer, reinterpret_cast<PListValue>(&list));
    PListSetReal(list.get(), "Gamma", 2.2);
    PListSetString(list.get(), "Long", std::string(2000, 'x').c_str());

    ASSERT_EQ(PrefsSaveUser(list.get(), "TestApp", nullptr), 0);
    ASSERT_TRUE(fs::is_regular_file(UserFile("TestApp")));

    ListPtr back = NewList();
    ASSERT_EQ(PrefsLoadUser(back.get(), "TestApp", nullptr), 0);
    // Window was added first but comes back last, since the values of a key are stored ahead of
    // its subkeys.
    EXPECT_EQ(Keys(back.get()), (std::vector<std::string>{"Name", "AskBeforeClose", "Off", "ImageMaxWidth", "Gamma",
                                                          "Long", "Window"}))
        << "values first, then subkeys; pointers are not stored";
    EXPECT_STREQ(PListGetString(back.get(), "Name", nullptr), "Lab \"D50\" = {}");
    EXPECT_EQ(PListGetKind(back.get(), "AskBeforeClose"), kPListInt) << "a boolean is stored as a number";
    EXPECT_EQ(PListGetBool(back.get(), "AskBeforeClose", 0), 1);
    // The default is 1 here, so a result of 0 can only come from the stored value. The
    // neighbouring checks use defaults that differ from what was saved for the same reason.
    EXPECT_EQ(PListGetInt(back.get(), "Off", 1), 0);
    EXPECT_EQ(PListGetInt(back.get(), "ImageMaxWidth", 0), 800);
    EXPECT_EQ(PListGetReal(back.get(), "Gamma", 0), 2.2);
    EXPECT_EQ(std::string(PListGetString(back.get(), "Long", "")).size(), 2000u);
    PropertyList* windowBack = PListGetList(back.get(), "Window");
    ASSERT_NE(windowBack, nullptr);
    EXPECT_EQ(PListGetInt(windowBack, "Left", 0), -20);
    EXPECT_STREQ(PListGetString(PListGetList(windowBack, "Inner"), "Deep", nullptr), "yes");
}

TEST_F(SettingsStore, SavingReplacesTheKeyAndKeepsItsNeighbours)
{
    ListPtr first = NewList();
    PListSetInt(first.get(), "Kept", 1);
    PListSetInt(first.get(), "Dropped", 2);
    PListGetOrAddList(first.get(), "OldSubkey");
    ASSERT_EQ(PrefsSaveUser(first.get(), "App", "Framework"), 0);
    ListPtr other = NewList();
    PListSetString(other.get(), "Recent", "a.txt");
    ASSERT_EQ(PrefsSaveUser(other.get(), "App", "RecentFiles"), 0);

    ListPtr second = NewList();
    PListSetInt(second.get(), "Kept", 3);
    ASSERT_EQ(PrefsSaveUser(second.get(), "App", "Framework"), 0);

    ListPtr back = NewList();
    ASSERT_EQ(PrefsLoadUser(back.get(), "App", "Framework"), 0);
    EXPECT_EQ(Keys(back.get()), std::vector<std::string>{"Kept"}) << "values and subkeys no longer held are gone";
    EXPECT_EQ(PListGetInt(back.get(), "Kept", 0), 3);
    ListPtr recent = NewList();
    // The registry path names the same key as application "App" with section "RecentFiles", which
    // shows that both interfaces reach one tree.
    ASSERT_EQ(RegLoadPList(recent.get(), kUser, "Software\\Kelo\\App\\RecentFiles"), 0);
    EXPECT_STREQ(PListGetString(recent.get(), "Recent", nullptr), "a.txt") << "the neighbouring key stays";

    // Saving the application key itself replaces its whole tree, sections included.
    ASSERT_EQ(PrefsSaveUser(second.get(), "App", nullptr), 0);
    // Framework and RecentFiles were subkeys of the application key, so neither may appear after
    // the save without a section.
    ListPtr whole = NewList();
    ASSERT_EQ(PrefsLoadUser(whole.get(), "App", nullptr), 0);
    EXPECT_EQ(Keys(whole.get()), std::vector<std::string>{"Kept"});
}

TEST_F(SettingsStore, MachineSettingsLiveInTheirOwnTree)
{
    ListPtr user = NewList();
    PListSetString(user.get(), "Who", "user");
    ListPtr machine = NewList();
    PListSetString(machine.get(), "Who", "machine");
    ASSERT_EQ(PrefsSaveUser(user.get(), "App", nullptr), 0);
    // Both saves use the same application name; the machine tree goes into a Machine folder below
    // the application's, with the section kept inside the file.
    ASSERT_EQ(PrefsSaveMachine(machine.get(), "App", "MchPrefs"), 0);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "Kelo" / "App" / "Machine" / "Settings.txt"));

    ListPtr back = NewList();
    ASSERT_EQ(PrefsLoadMachine(back.get(), "App", "MchPrefs"), 0);
    EXPECT_STREQ(PListGetString(back.get(), "Who", nullptr), "machine");
    ListPtr userBack = NewList();
    ASSERT_EQ(PrefsLoadUser(userBack.get(), "App", nullptr), 0);
    EXPECT_STREQ(PListGetString(userBack.get(), "Who", nullptr), "user");
}

TEST_F(SettingsStore, AFailedSaveLeavesTheStoredTreeAsItWas)
{
    ListPtr list = NewList();
    PListSetInt(list.get(), "Value", 1);
    ASSERT_EQ(PrefsSaveUser(list.get(), "App", "Section"), 0);
    // The snapshot is compared byte for byte after each refused operation below, so even a rewrite
    // with equal contents in another layout would show.
    const std::string before = FileText(UserFile("App"));

    ListPtr bad = NewList();
    // A storable value comes before the block, which sits in a nested list. A save that wrote as
    // it went would already have changed the file when it met the block.
    PListSetInt(bad.get(), "First", 1);
    PListSet(PListGetOrAddList(bad.get(), "Nested"), "Block", kPListBlock, 0);
    EXPECT_EQ(PrefsSaveUser(bad.get(), "App", "Section"), 20001) << "a block has no stored form";
    EXPECT_EQ(PrefsSaveUser(bad.get(), "App", nullptr), 20001);
    EXPECT_EQ(FileText(UserFile("App")), before);

    // The target cannot be replaced: the failure is reported as every refused
    // save is, with the system's reason, and nothing is left behind.
    fs::create_directories(folder_ / "Kelo" / "Stuck" / "Settings.txt");
    // A folder named Settings.txt stands where the file should go. The last failure is cleared
    // first so that the reason read below must come from this save.
    AtomicForgetSaveFailure();
    EXPECT_EQ(PrefsSaveUser(list.get(), "Stuck", nullptr), kStatusFileCannotOpen);
    EXPECT_EQ(AtomicLastSaveFailure().error, EISDIR);
    // The one entry is the Settings.txt folder itself; a leftover temporary file would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "Kelo" / "Stuck"), {}), 1);
    // A read-only settings file is kept as it is, also by root.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // Replacing a file by rename asks for write permission on the folder, not on the file, and
    // root passes permission checks anyway, so the file's own mode has to be what stops the save.
    fs::permissions(UserFile("App"), readOnly);
    EXPECT_EQ(PrefsSaveUser(list.get(), "App", "Other"), kStatusFileCannotOpen);
    EXPECT_EQ(RegDeleteTree(kUser, "Software\\Kelo\\App\\Section"), kStatusFileCannotOpen);
    EXPECT_EQ(FileText(UserFile("App")), before);
    EXPECT_EQ(fs::status(UserFile("App")).permissions(), readOnly);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "Kelo" / "App"), {}), 1);
    // The application's folder cannot be made.
    std::ofstream(folder_ / "Kelo" / "Blocked") << "a file";
    // A plain file stands where the application's folder belongs. Trouble with the folder comes
    // back as a negative errno value, while a settings file that cannot be replaced gives
    // kStatusFileCannotOpen. Loading fails the same way.
    EXPECT_EQ(PrefsSaveUser(list.get(), "Blocked", nullptr), -ENOTDIR);
    EXPECT_EQ(PrefsLoadUser(list.get(), "Blocked", nullptr), -ENOTDIR);
}

TEST_F(SettingsStore, DeleteTreeRemovesKeysNotValues)
{
    ListPtr list = NewList();
    PListSetInt(list.get(), "Value", 1);
    PListSetInt(PListGetOrAddList(list.get(), "A"), "x", 1);
    PListGetOrAddList(PListGetOrAddList(list.get(), "B"), "C");
    // The stored key Top now holds Value, A with a value in it, and B with an empty subkey C.
    ASSERT_EQ(PrefsSaveUser(list.get(), "App", "Top"), 0);

    EXPECT_EQ(RegDeleteTree(kUser, "Software\\Kelo\\App\\Top\\A"), 0);
    // Deleting a key that is already gone is reported, so callers that do not mind have to accept
    // -ENOENT.
    EXPECT_EQ(RegDeleteTree(kUser, "Software\\Kelo\\App\\Top\\A"), -ENOENT);
    EXPECT_EQ(RegDeleteTree(kUser, "Software\\Kelo\\App\\Top\\Value"), -ENOENT) << "a value is not a key";
    ListPtr back = NewList();
    ASSERT_EQ(PrefsLoadUser(back.get(), "App", "Top"), 0);
    EXPECT_EQ(Keys(back.get()), (std::vector<std::string>{"Value", "B"}));

    // With a null path the key named by the RegKey is emptied of its subkeys but stays, together
    // with its values: B goes with its C, and Value remains.
    EXPECT_EQ(RegDeleteTree(RegKey{kRegCurrentUser, "Software\\Kelo\\App\\Top"}, nullptr), 0);
    ListPtr values = NewList();
    ASSERT_EQ(PrefsLoadUser(values.get(), "App", "Top"), 0);
    EXPECT_EQ(Keys(values.get()), std::vector<std::string>{"Value"});

    // With a path, the key itself goes too. As this is the application's root key, the whole
    // settings file is removed instead of being left empty.
    EXPECT_EQ(RegDeleteTree(kUser, "Software\\Kelo\\App"), 0);
    EXPECT_FALSE(fs::exists(UserFile("App")));
    EXPECT_EQ(RegDeleteTree(kUser, "Software\\Kelo\\App"), -ENOENT);
}

TEST_F(SettingsStore, MissingKeysAndKeysOutsideTheStore)
{
    ListPtr list = NewList();
    // RegLoadPList reports a missing key, while PrefsLoadUser on the next line takes it as
    // success, so an application without saved settings starts without an error.
    EXPECT_EQ(RegLoadPList(list.get(), kUser, "Software\\Kelo\\Nothing"), -ENOENT);
    EXPECT_EQ(PrefsLoadUser(list.get(), "Nothing", "Section"), 0) << "a missing key is not reported";
    EXPECT_TRUE(fs::is_directory(folder_ / "Kelo" / "Nothing")) << "the key's folder is created";
    PListSetInt(list.get(), "v", 1);
    ASSERT_EQ(PrefsSaveUser(list.get(), "Nothing", "Section"), 0);
    // The file exists by now, so this covers a missing key inside a stored tree, not a missing
    // file.
    EXPECT_EQ(RegLoadPList(list.get(), kUser, "Software\\Kelo\\Nothing\\Other"), -ENOENT);

    // The paths are refused in turn for naming no application, for a different second part, for
    // not starting with Software, for a ".." part and for a slash inside a name. The last two
    // could lead out of the application's folder if they became part of a file path.
    for (const char* path : {"Software\\Kelo", "Software\\Other\\App", "Hardware\\Kelo\\App", "Software\\Kelo\\..",
                             "Software\\Kelo\\a/b"})
        EXPECT_EQ(RegSavePList(list.get(), kUser, path), 20003) << path;
    // The path is one the store accepts elsewhere, so the refusal comes from the root value alone.
    EXPECT_EQ(RegSavePList(list.get(), RegKey{7, "Software\\Kelo\\App"}, nullptr), 20003);
    EXPECT_EQ(PrefsSaveUser(list.get(), nullptr, nullptr), 20003);
    // The section's 500 bytes would fit by themselves; with the 18 bytes of "Software\Kelo\App\"
    // in front the path comes to 518.
    EXPECT_EQ(PrefsSaveUser(list.get(), "App", std::string(500, 's').c_str()), 20003) << "beyond 512 bytes";
    EXPECT_EQ(RegWriteItem(nullptr, "k", kPListInt, 1), 0);
}

TEST_F(SettingsStore, HandEditedFilesLoadInRegistryTyping)
{
    fs::create_directories(folder_ / "Kelo" / "App");
    std::ofstream(UserFile("App"), std::ios::binary) << "Flag = TRUE\nCount = 7\nName = word\n"
                                                       "Sub = { x = 1 }\nbroken line\nLater = 1\n";
    ListPtr list = NewList();
    // The status is an error, yet the list is filled with what could be read, so a caller must not
    // take a nonzero result to mean an empty list.
    EXPECT_EQ(RegLoadPList(list.get(), kUser, "Software\\Kelo\\App"), 20214) << "the damage is reported";
    EXPECT_EQ(PListGetKind(list.get(), "Flag"), kPListInt);
    // The unquoted word TRUE comes back as the number 1, the same typing a saved boolean gets.
    EXPECT_EQ(PListGetInt(list.get(), "Flag", 0), 1);
    EXPECT_STREQ(PListGetString(list.get(), "Name", nullptr), "word");
    EXPECT_EQ(PListGetInt(PListGetList(list.get(), "Sub"), "x", 0), 1);
    EXPECT_EQ(PListGetInt(list.get(), "Later", 0), 1) << "reading goes on after the damaged line";
}

TEST_F(SettingsStore, ADamagedLineIsNeverSavedAwayWithWhatFollowsIt)
{
    fs::create_directories(folder_ / "Kelo" / "App");
    // The second entry lacks its equals sign. Entries stand on both sides of it, so the test sees
    // what happens to those before and those after the damage.
    const std::string original = "Framework = {\n\tDeviceName = \"Spectro 1\"\n}\n"
                                 "LastFolder \"/home/ann/charts\"\n"
                                 "DeviceMode = 3\n"
                                 "RecentFiles = {\n\tFile1 = \"/home/ann/a.txt\"\n}\n";
    std::ofstream(UserFile("App"), std::ios::binary) << original;
    std::vector<std::string> logged;
    // The lambda captures nothing, so it converts to a plain function pointer; the vector reaches
    // it through the context argument.
    LogSetChannel(0, [](void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); },
                  &logged);

    ListPtr list = NewList();
    EXPECT_EQ(PrefsLoadUser(list.get(), "App", nullptr), 20214) << "the load says the file is damaged";
    // LastFolder is missing from the list. Saving this list would lose that line for good, which
    // is why the original has to be kept.
    EXPECT_EQ(Keys(list.get()), (std::vector<std::string>{"DeviceMode", "Framework", "RecentFiles"}));
    EXPECT_STREQ(PListGetString(PListGetList(list.get(), "RecentFiles"), "File1", nullptr), "/home/ann/a.txt");

    // The whole tree is saved back: the original stays beside it.
    PListSetInt(list.get(), "DeviceMode", 4);
    ASSERT_EQ(PrefsSaveUser(list.get(), "App", nullptr), 0);
    const fs::path kept = UserFile("App").string() + ".damaged";
    EXPECT_EQ(FileText(kept), original);
    // Loading and saving together log a single message, and it names the kept file so that the
    // user can find it.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(kept.string()), std::string::npos) << logged[0];
    ListPtr back = NewList();
    EXPECT_EQ(PrefsLoadUser(back.get(), "App", nullptr), 0) << "the new file reads cleanly";
    EXPECT_EQ(PListGetInt(back.get(), "DeviceMode", 0), 4);
    EXPECT_STREQ(PListGetString(PListGetList(back.get(), "Framework"), "DeviceName", nullptr), "Spectro 1");

    // A save into one key of a damaged file keeps the original the same way.
    std::ofstream(UserFile("App"), std::ios::binary) << "A = 1\nbroken\nB = 2\n";
    // The file has been replaced by a different damaged one, and the list to save holds none of
    // its contents. The save must read the rest of the tree itself.
    ListPtr section = NewList();
    PListSetInt(section.get(), "x", 1);
    ASSERT_EQ(PrefsSaveUser(section.get(), "App", "Section"), 0);
    // The copy kept from the first round has been replaced: there is one .damaged file, holding
    // the latest damaged original.
    EXPECT_EQ(FileText(kept), "A = 1\nbroken\nB = 2\n");
    ListPtr whole = NewList();
    EXPECT_EQ(PrefsLoadUser(whole.get(), "App", nullptr), 0);
    // Saving a section rewrites the file with the readable entries A and B, so the line between
    // them survives in the kept copy alone.
    EXPECT_EQ(Keys(whole.get()), (std::vector<std::string>{"A", "B", "Section"}));
    // The channel holds the address of the local vector, so it has to be detached before the
    // vector goes out of scope.
    LogSetChannel(0, nullptr, nullptr);
}

TEST_F(SettingsStore, LoadsReportEveryFailureButAMissingKey)
{
    // A folder takes the place of the settings file. It exists but cannot be read as a file, and
    // that must not pass for a missing key.
    fs::create_directories(UserFile("Unreadable"));
    ListPtr list = NewList();
    EXPECT_EQ(PrefsLoadUser(list.get(), "Unreadable", nullptr), -EISDIR);
    EXPECT_EQ(PrefsLoadUser(list.get(), "Absent", nullptr), 0);
}

TEST_F(SettingsStore, AnotherUsersHomeIsNeverWrittenInto)
{
    // Changing a file's owner to another user takes root's rights, so for other users the
    // situation cannot be set up.
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a home that belongs to another user";
    // Root with HOME still naming the user who called sudo.
    const fs::path home = folder_ / "ann";
    fs::create_directories(home / ".config");
    ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((home / ".config").c_str(), 65534, 65534), 0);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    // With XDG_CONFIG_HOME set, HOME would not be consulted. TearDown puts the variable back.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.c_str(), 1);
    const passwd* root = getpwuid(geteuid());
    ASSERT_NE(root, nullptr);
    // getpwuid returns storage that a later call may overwrite, so the folder is copied into a
    // path before the store runs.
    const fs::path ownConfig = fs::path(root->pw_dir) / ".config";
    // This test writes into root's real home. What was there beforehand is recorded so that the
    // cleanup removes just the folders the test made.
    const bool hadConfig = fs::exists(ownConfig), hadKelo = fs::exists(ownConfig / "Kelo");
    // The process id keeps the name apart from real applications and from another run of this test
    // at the same time.
    const std::string app = "SettingsStoreTest-" + std::to_string(getpid());

    ListPtr list = NewList();
    PListSetInt(list.get(), "v", 1);
    // Results are stored and checked after HOME has been restored, so a failing check cannot leave
    // the changed value behind.
    const StatusCode saved = PrefsSaveUser(list.get(), app.c_str(), nullptr);
    ListPtr back = NewList();
    const StatusCode loaded = PrefsLoadUser(back.get(), app.c_str(), nullptr);
    if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");

    EXPECT_EQ(saved, 0);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(PListGetInt(back.get(), "v", 0), 1);
    EXPECT_FALSE(fs::exists(home / ".config" / "Kelo")) << "nothing was made in the other user's home";
    EXPECT_TRUE(fs::is_regular_file(ownConfig / "Kelo" / app / "Settings.txt")) << "root's own home took it";
    std::error_code ignored;
    // The error code form does not throw, so a failed cleanup does not hide the results above. The
    // folders go from the inside out, and the outer ones only if they were absent before.
    fs::remove_all(ownConfig / "Kelo" / app, ignored);
    if (!hadKelo) fs::remove_all(ownConfig / "Kelo", ignored);
    if (!hadConfig) fs::remove_all(ownConfig, ignored);
}

TEST_F(SettingsStore, HomeConfigFolderWithoutXdgConfigHome)
{
    const char* home = std::getenv("HOME");
    const std::string oldHome = home != nullptr ? home : "";
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", folder_.c_str(), 1);
    ListPtr list = NewList();
    PListSetInt(list.get(), "v", 1);
    const StatusCode status = PrefsSaveUser(list.get(), "App", nullptr);
    if (home != nullptr) setenv("HOME", oldHome.c_str(), 1);
    EXPECT_EQ(status, 0);
    // Without XDG_CONFIG_HOME the tree has the same shape, one level down in .config below HOME.
    EXPECT_TRUE(fs::is_regular_file(folder_ / ".config" / "Kelo" / "App" / "Settings.txt"));
}

// A save whose folder cannot be made notes the system's reason with the
// settings file it was to write, as a refused save of the file itself does,
// so that the user can be told which file and why.
TEST_F(SettingsStore, AFolderThatCannotBeMadeIsNotedWithItsFile)
{
    ListPtr list = NewList();
    PListSetInt(list.get(), "Value", 1);
    // The file takes the name of the folder above the applications' folders, so creating the path
    // fails with ENOTDIR before a settings file can be opened.
    std::ofstream(folder_ / "Kelo") << "a file";
    // Both ways of saving are tried, as each has to note the failure.
    for (const auto& save : {std::function<StatusCode()>([&] { return PrefsSaveUser(list.get(), "App", nullptr); }),
                             std::function<StatusCode()>([&] {
                                 return RegSavePList(list.get(), RegKey{kRegCurrentUser, "Software\\Kelo\\App"},
                                                     "Framework");
                             })}) {
        // Cleared in each round, or the second save could pass on the record left by the first.
        AtomicForgetSaveFailure();
        // The status is the negated errno value, while the noted failure holds the positive one.
        // The noted path is the settings file, not the folder that could not be made.
        EXPECT_EQ(save(), -ENOTDIR);
        EXPECT_EQ(AtomicLastSaveFailure().error, ENOTDIR);
        EXPECT_EQ(AtomicLastSaveFailure().path, UserFile("App").string());
    }
}

// A relative HOME or XDG_CONFIG_HOME would be taken in whatever folder is
// current, the program's, so the settings would be written there and not be
// found from any other folder at the next start. A relative value counts as
// unset: the home comes from the user database (or an absolute HOME), the
// user's and the machine's files are written there, and they read back with
// another folder current.
TEST_F(SettingsStore, ARelativeHomeIsNeverTakenInTheCurrentFolder)
{
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    // Copied at once, because the store may look up the user too and overwrite what getpwuid
    // returned.
    const fs::path databaseConfig = fs::path(user->pw_dir) / ".config";
    const fs::path absoluteHome = folder_ / "home";
    fs::create_directories(absoluteHome);
    // The first three cases have a relative or empty HOME and fall back to the user database. The
    // fourth has an absolute HOME, so its relative XDG_CONFIG_HOME must lead to .config below that
    // home.
    const struct {
        const char* home;          // null: the absolute home above
        const char* configHome;    // null: unset
        const char* relativeMade;  // what the program folder must not get
        fs::path config;           // where the settings belong
    } cases[] = {
        {".", nullptr, ".config", databaseConfig},
        {"Scripts", nullptr, "Scripts/.config", databaseConfig},
        {"", nullptr, ".config", databaseConfig},
        {nullptr, "cfg", "cfg", absoluteHome / ".config"},
    };
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    const fs::path before = fs::current_path();
    const fs::path program = folder_ / "program", elsewhere = folder_ / "elsewhere";
    // The folder Scripts really exists here, so a HOME of "Scripts" taken relative to the program
    // would work and leave a .config in it, which the check below would find.
    fs::create_directories(program / "Scripts");
    fs::create_directories(elsewhere);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("HOME=") + (c.home != nullptr ? c.home : absoluteHome.c_str()) +
                     (c.configHome != nullptr ? std::string(" XDG_CONFIG_HOME=") + c.configHome : ""));
        const std::string app = "SettingsStoreTest-" + std::to_string(getpid());
        // Recorded anew in each round, since the cases differ in their target folder and each
        // round cleans up after itself.
        const bool hadConfig = fs::exists(c.config), hadKelo = fs::exists(c.config / "Kelo");
        setenv("HOME", c.home != nullptr ? c.home : absoluteHome.c_str(), 1);
        if (c.configHome != nullptr) setenv("XDG_CONFIG_HOME", c.configHome, 1);
        else unsetenv("XDG_CONFIG_HOME");

        // Saving happens with one folder current and loading with another. A path resolved against
        // the current folder would then point to two places, and the values would not be found
        // again.
        fs::current_path(program);
        ListPtr list = NewList();
        PListSetInt(list.get(), "ImageMaxWidth", 640);
        EXPECT_EQ(PrefsSaveUser(list.get(), app.c_str(), nullptr), 0);
        EXPECT_EQ(PrefsSaveMachine(list.get(), app.c_str(), nullptr), 0);
        fs::current_path(elsewhere);
        ListPtr user = NewList(), machine = NewList();
        EXPECT_EQ(PrefsLoadUser(user.get(), app.c_str(), nullptr), 0);
        EXPECT_EQ(PrefsLoadMachine(machine.get(), app.c_str(), nullptr), 0);
        // Folder and environment are restored before the checks, so the next case and the later
        // tests start from the fixture's state whatever the checks find.
        fs::current_path(before);
        if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
        else unsetenv("HOME");
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);

        // The default is 0, so 640 proves that the value was read from the file.
        EXPECT_EQ(PListGetInt(user.get(), "ImageMaxWidth", 0), 640);
        EXPECT_EQ(PListGetInt(machine.get(), "ImageMaxWidth", 0), 640);
        EXPECT_FALSE(fs::exists(program / c.relativeMade)) << "written into the current folder";
        EXPECT_TRUE(fs::is_regular_file(c.config / "Kelo" / app / "Settings.txt"));
        EXPECT_TRUE(fs::is_regular_file(c.config / "Kelo" / app / "Machine" / "Settings.txt"));
        std::error_code ignored;
        // Three of the cases write into the real home of the user running the test, so the
        // application's folder is removed, and its parents only where this round created them.
        fs::remove_all(c.config / "Kelo" / app, ignored);
        if (!hadKelo) fs::remove_all(c.config / "Kelo", ignored);
        if (!hadConfig) fs::remove_all(c.config, ignored);
    }
}
