// The plug-in loader with real plug-in modules: a module keeps its own copy
// of the foundation state and shares only the chain head and the component
// manager it is handed; the folder loader opens only ".so" files and
// shortcuts to them, never code that someone else could have changed, and
// closes libraries without the attach function.
#include "foundation/Plugins/PluginLoader.h"

#include "foundation/Objects/ComponentManager.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Resources.h"
#include "support/TempFolder.h"
#include "TestPluginProbe.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The build supplies this folder of finished plug-ins. The tests load copies of them and not these
// files.
const std::string kPluginDir = VANTARIS_TEST_PLUGIN_DIR;

// Each test copies the plug-in under a new name: a new file is a new module
// with fresh state, whereas the same file would be the same loaded module.
std::string CopyPlugin(const std::string& plugin, const std::string& to)
{
    // Copying onto an existing file throws, so each copy within a folder needs a name of its own.
    std::filesystem::copy_file(kPluginDir + "/" + plugin, to);
    return to;
}

// A module registers its probe under the prefix followed by its own path. The path given here must
// be spelled as the loader spelled it, or the lookup finds nothing.
const TestPluginProbe* ProbeOf(const std::string& file)
{
    return static_cast<const TestPluginProbe*>(ComponentCreate((kTestPluginPrefix + file).c_str()));
}

bool IsLoaded(const std::string& file)
{
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so the question
    // does not load it. A successful call still adds a reference, which dlclose has to give back;
    // otherwise asking would keep the module loaded.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) dlclose(module);
    return module != nullptr;
}

// The context is the vector to append to; the text is copied into a new string.
void Collect(void* context, const char* text)
{
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

// Host state for one test: a chain head, a resource folder, log channel 0;
// all restored afterwards.
class PluginLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ResSetFolder(resources_.Path().c_str()), kStatusOk);
        ASSERT_EQ(LangLoad("English"), kStatusOk);
        // The channel keeps the address of logged_, so TearDown must detach it before the fixture
        // is destroyed.
        LogSetChannel(0, Collect, &logged_);
        head_ = KelGetFirstObject();
        // An object is created only if the chain is empty. own_ remembers that, so TearDown
        // deletes what the fixture made and leaves an existing head alone; deleting a null pointer
        // does nothing.
        if (head_ == nullptr) head_ = own_ = new TKelObject;
    }
    void TearDown() override
    {
        delete own_;
        LogSetChannel(0, nullptr, nullptr);
        ResSetFolder("");
    }

    TempFolder resources_;
    TempFolder folder_;
    std::vector<std::string> logged_;
    // Either the existing head, which is only borrowed, or the same object as own_.
    TKelObject* head_ = nullptr;
    TKelObject* own_ = nullptr;
};

} // namespace

TEST_F(PluginLoader, ModuleKeepsItsOwnStateAndSharesWhatItIsHanded)
{
    const std::string file = CopyPlugin("TestPlugin.so", folder_.File("probe.so"));
    PluginHandle handle = nullptr;
    ASSERT_EQ(PluginLoad(file.c_str(), &handle), kStatusOk);
    ASSERT_NE(handle, nullptr);
    const TestPluginProbe* probe = ProbeOf(file);
    ASSERT_NE(probe, nullptr) << "the module registered in the host's manager";
    // A count of 1 shows that loading called the attach function exactly once.
    EXPECT_EQ(probe->attachCount, 1);

    // Its own foundation: no chain, no resource folder, no language tables, a
    // manager of its own, its own copy of the code.
    EXPECT_EQ(probe->ownHeadBefore, nullptr);
    EXPECT_EQ(probe->ownFolderBefore, "");
    // The host has loaded English in SetUp, so finding it absent in the module shows that the
    // language tables are separate.
    EXPECT_FALSE(probe->ownEnglishLoadedBefore);
    EXPECT_NE(probe->ownManagerBefore, nullptr);
    EXPECT_NE(probe->ownManagerBefore, ComponentGetManager());
    // The same function has a different address inside the module, which shows that its code was
    // linked in and not resolved to the host's.
    EXPECT_NE(probe->ownGetManagerFunction, reinterpret_cast<const void*>(&ComponentGetManager));

    // What the host handed over, adopted.
    EXPECT_EQ(probe->handedHead, head_);
    EXPECT_EQ(probe->handedManager, ComponentGetManager());
    EXPECT_EQ(probe->handedFolder, resources_.Path());
    EXPECT_EQ(probe->headAfter, head_);
    EXPECT_EQ(probe->managerAfter, ComponentGetManager());
    EXPECT_EQ(probe->folderAfter, resources_.Path());

    // It logged through the host's channel table.
    EXPECT_EQ(logged_, std::vector<std::string>{"attached " + file});

    // Only the attach function is exported.
    EXPECT_NE(PluginGetProcAddress(handle, kPluginAttachName), nullptr);
    // These are C++ linker names of foundation functions that the module contains but must not
    // make visible.
    EXPECT_EQ(PluginGetProcAddress(handle, "_Z19ComponentGetManagerv"), nullptr);
    EXPECT_EQ(PluginGetProcAddress(handle, "_Z10LogPrintfiPKcz"), nullptr);
}

TEST_F(PluginLoader, FolderLoadsOnlyPluginFilesAndShortcutsToThem)
{
    TempFolder elsewhere;
    // The loader reports resolved paths, so the expected names are built from the canonical folder
    // in case the temporary path itself runs through a link.
    const std::string full = std::filesystem::canonical(folder_.Path()).string();
    CopyPlugin("TestPlugin.so", folder_.File("a.so"));
    // This file and a.so.bak are working modules, so only their names can keep them from being
    // loaded.
    CopyPlugin("TestPlugin.so", folder_.File("plain"));
    CopyPlugin("TestPlugin.so", folder_.File("a.so.bak"));
    CopyPlugin("NoAttachPlugin.so", folder_.File("c.so"));
    const std::string linked = CopyPlugin("TestPlugin.so", elsewhere.File("b.so"));
    ASSERT_EQ(symlink(linked.c_str(), folder_.File("b.lnk").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.File("gone.so").c_str(), folder_.File("broken.lnk").c_str()), 0);
    folder_.Write("notes.txt", "text");
    // The name fits but the contents do not: opening it fails and the scan carries on.
    folder_.Write("fake.so", "not a library");
    std::filesystem::create_directory(folder_.File("dir.so"));

    // The unusable entries do not turn the result into an error; the folder call still succeeds.
    EXPECT_EQ(PluginLoadFolder(folder_.Path().c_str()), kStatusOk);
    ASSERT_NE(ProbeOf(full + "/a.so"), nullptr);
    // The module is known by the path of the target and not by that of the .lnk file.
    ASSERT_NE(ProbeOf(linked), nullptr) << "loaded from the shortcut's target";
    EXPECT_EQ(ProbeOf(full + "/plain"), nullptr);
    EXPECT_EQ(ProbeOf(full + "/a.so.bak"), nullptr);
    EXPECT_FALSE(IsLoaded(full + "/plain"));
    EXPECT_FALSE(IsLoaded(full + "/c.so")) << "a library without the attach function is closed again";
    // The comparison is exact, so it also fixes the order, which follows the entry names: a.so,
    // b.lnk, broken.lnk, dir.so. Files with other endings, c.so and fake.so leave no line.
    EXPECT_EQ(logged_, (std::vector<std::string>{
                           "attached " + full + "/a.so", "attached " + linked,
                           "Plug-in " + full + "/broken.lnk not loaded: the shortcut cannot be resolved",
                           "Plug-in " + full + "/dir.so not loaded: not a regular file"}));

    EXPECT_EQ(PluginLoadFolder(folder_.File("missing").c_str()), -ENOENT);
    EXPECT_EQ(PluginLoadFolder(nullptr), kStatusIllegalArgument);
}

TEST_F(PluginLoader, LibraryFailuresLeaveNoHandle)
{
    // The handle starts out as a non-null dummy, so finding null afterwards proves that the
    // failing call wrote to it.
    PluginHandle handle = reinterpret_cast<PluginHandle>(1);
    EXPECT_EQ(PluginLoadLibrary(folder_.File("missing.so").c_str(), &handle), -ENOENT);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(PluginLoadLibrary(folder_.Write("text.so", "text").c_str(), &handle), -ENOEXEC);
    EXPECT_EQ(handle, nullptr);

    const std::string file = CopyPlugin("NoAttachPlugin.so", folder_.File("noattach.so"));
    // Loading a single file accepts a module without the attach function, whereas the folder
    // loader closes such a library again.
    ASSERT_EQ(PluginLoad(file.c_str(), &handle), kStatusOk);
    EXPECT_NE(PluginGetProcAddress(handle, "TestPluginWithoutAttach"), nullptr);
    EXPECT_TRUE(IsLoaded(file));
    // This drops the only remaining reference, so the library leaves the process. IsLoaded must
    // have returned its own reference for that to happen.
    PluginFreeLibrary(handle);
    EXPECT_FALSE(IsLoaded(file));
    PluginFreeLibrary(nullptr);
    EXPECT_EQ(PluginGetProcAddress(nullptr, "x"), nullptr);
}

TEST_F(PluginLoader, FolderRefusesCodeFromOutsideOrThatOthersCouldChange)
{
    TempFolder elsewhere;
    const std::string full = std::filesystem::canonical(folder_.Path()).string();
    const std::string outside = CopyPlugin("TestPlugin.so", elsewhere.File("outside.so"));
    // The link is named .so and not .lnk, so it is refused even though its target is a working
    // module.
    ASSERT_EQ(symlink(outside.c_str(), folder_.File("linked.so").c_str()), 0);
    CopyPlugin("TestPlugin.so", folder_.File("upper.SO"));
    const std::string shared = CopyPlugin("TestPlugin.so", folder_.File("shared.so"));
    // 0775 lets the group write. 0757 below lets others write but not the group, so each of the
    // two bits is tested alone.
    ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
    const std::string open = CopyPlugin("TestPlugin.so", folder_.File("open.so"));
    ASSERT_EQ(chmod(open.c_str(), 0757), 0);
    // A shortcut whose target lies in a folder anyone may write to.
    TempFolder everyone;
    // 01777 lets anyone write and sets the sticky bit, which does not make the folder acceptable.
    // The mode of dropped.so is left alone, so its folder is the reason for the refusal.
    ASSERT_EQ(chmod(everyone.Path().c_str(), 01777), 0);
    const std::string dropped = CopyPlugin("TestPlugin.so", everyone.File("dropped.so"));
    ASSERT_EQ(symlink(dropped.c_str(), folder_.File("dropped.lnk").c_str()), 0);
    std::string foreign;
    // Only root may give a file to another user, so this case runs only then. Otherwise foreign
    // stays empty and its message is not expected.
    if (geteuid() == 0) {
        foreign = CopyPlugin("TestPlugin.so", folder_.File("foreign.so"));
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    }

    EXPECT_EQ(PluginLoadFolder(folder_.Path().c_str()), kStatusOk);
    // The list names foreign.so in any run; without root the file does not exist and the check
    // holds trivially.
    for (const std::string& file : {outside, full + "/upper.SO", full + "/shared.so", full + "/open.so", dropped,
                                    full + "/foreign.so"})
        EXPECT_FALSE(IsLoaded(file)) << file << " was opened, so its constructors ran";
    // The lines follow the order of the entry names, and the first one comes from dropped.lnk
    // although it reports the target's path.
    std::vector<std::string> expected = {
        "Plug-in " + dropped + " not loaded: its folder is writable by group or others",
        "Plug-in " + full + "/linked.so not loaded: a symbolic link (only .lnk shortcuts are followed)",
        "Plug-in " + full + "/open.so not loaded: writable by group or others",
        "Plug-in " + full + "/shared.so not loaded: writable by group or others"};
    // foreign.so sorts between dropped.lnk and linked.so, hence the second position.
    if (!foreign.empty()) expected.insert(expected.begin() + 1, "Plug-in " + full + "/foreign.so not loaded: owned by another user");
    EXPECT_EQ(logged_, expected) << "every refusal says which file and why; upper.SO is no plug-in name";

    // A Modules folder that others may write to is not loaded from at all.
    logged_.clear();
    CopyPlugin("TestPlugin.so", everyone.File("fine.so"));
    // The refusal applies to the folder as a whole and is returned as an error, unlike a refused
    // file inside an accepted folder, which leaves the result at kStatusOk.
    EXPECT_EQ(PluginLoadFolder(everyone.Path().c_str()), kStatusPermission);
    EXPECT_FALSE(IsLoaded(std::filesystem::canonical(everyone.Path()).string() + "/fine.so"));
    // The folder holds two modules but gives one line, so it was turned down before its entries
    // were looked at.
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("writable by group or others"), std::string::npos) << logged_[0];
}

TEST_F(PluginLoader, TrustedLibrariesMeetTheTermsOfTheModulesFolder)
{
    TempFolder elsewhere;
    const std::string full = std::filesystem::canonical(folder_.Path()).string();
    // The path is built from the canonical folder, so that apart from the property under test
    // nothing about it can cause a refusal.
    const std::string good = CopyPlugin("NoAttachPlugin.so", full + "/good.so");
    const std::string shared = CopyPlugin("NoAttachPlugin.so", full + "/shared.so");
    ASSERT_EQ(chmod(shared.c_str(), 0775), 0);
    const std::string outside = CopyPlugin("NoAttachPlugin.so", elsewhere.File("outside.so"));
    ASSERT_EQ(symlink(outside.c_str(), (full + "/linked.so").c_str()), 0);
    TempFolder everyone;
    ASSERT_EQ(chmod(everyone.Path().c_str(), 01777), 0);
    const std::string dropped = CopyPlugin("NoAttachPlugin.so", everyone.File("dropped.so"));
    std::string foreign;
    if (geteuid() == 0) {
        foreign = CopyPlugin("NoAttachPlugin.so", full + "/foreign.so");
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    }

    // Each row breaks one condition. The refusals give kStatusPermission and one line with the
    // reason; a missing file gives the negative errno and is not logged.
    const struct {
        std::string path;
        StatusCode status;
        std::string logged;  // "" for none
    } cases[] = {
        {shared, kStatusPermission, "Plug-in " + shared + " not loaded: writable by group or others"},
        {full + "/linked.so", kStatusPermission, "Plug-in " + full + "/linked.so not loaded: a symbolic link"},
        {dropped, kStatusPermission,
         "Plug-in " + dropped + " not loaded: its folder is writable by group or others"},
        {foreign, kStatusPermission, "Plug-in " + foreign + " not loaded: owned by another user"},
        {full + "/missing.so", -ENOENT, ""},
    };
    for (const auto& c : cases) {
        if (c.path.empty()) continue;  // not root: no file of another user
        // Emptied for each case so that the comparison below sees the lines of this call alone.
        logged_.clear();
        // A non-null dummy again, so the null check shows that a refusal clears the caller's
        // handle.
        PluginHandle handle = reinterpret_cast<PluginHandle>(1);
        EXPECT_EQ(PluginLoadTrustedLibrary(c.path.c_str(), &handle), c.status) << c.path;
        EXPECT_EQ(handle, nullptr);
        EXPECT_FALSE(IsLoaded(c.path)) << c.path << " was opened, so its constructors ran";
        EXPECT_EQ(logged_, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
    }
    // The table asks about the link's path; this asks about the file behind it.
    EXPECT_FALSE(IsLoaded(outside));

    logged_.clear();
    PluginHandle handle = nullptr;
    // An ordinary file in the same folder loads, which shows that the refusals above did not come
    // from the folder. The attach function is not required here, and success writes no log line.
    ASSERT_EQ(PluginLoadTrustedLibrary(good.c_str(), &handle), kStatusOk);
    EXPECT_NE(PluginGetProcAddress(handle, "TestPluginWithoutAttach"), nullptr);
    EXPECT_TRUE(logged_.empty());
    PluginFreeLibrary(handle);
}
