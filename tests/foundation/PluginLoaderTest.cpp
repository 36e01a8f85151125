// The plug-in loader with real plug-in modules: a module keeps its own copy
// of the foundation state and shares only the chain head and the component
// manager it is handed; the folder loader opens only ".so" files and
// shortcuts to them, and closes libraries without the attach function.
#include "foundation/PluginLoader.h"

#include "foundation/ComponentManager.h"
#include "foundation/Languages.h"
#include "foundation/LogChannels.h"
#include "foundation/ObjectChain.h"
#include "foundation/Resources.h"
#include "support/TempFolder.h"
#include "TestPluginProbe.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kPluginDir = VANTARIS_TEST_PLUGIN_DIR;

// Each test copies the plug-in under a new name: a new file is a new module
// with fresh state, whereas the same file would be the same loaded module.
std::string CopyPlugin(const std::string& plugin, const std::string& to)
{
    std::filesystem::copy_file(kPluginDir + "/" + plugin, to);
    return to;
}

const TestPluginProbe* ProbeOf(const std::string& file)
{
    return static_cast<const TestPluginProbe*>(ComponentCreate((kTestPluginPrefix + file).c_str()));
}

bool IsLoaded(const std::string& file)
{
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr) dlclose(module);
    return module != nullptr;
}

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
        LogSetChannel(0, Collect, &logged_);
        head_ = KelGetFirstObject();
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
    EXPECT_EQ(probe->attachCount, 1);

    // Its own foundation: no chain, no resource folder, no language tables, a
    // manager of its own, its own copy of the code.
    EXPECT_EQ(probe->ownHeadBefore, nullptr);
    EXPECT_EQ(probe->ownFolderBefore, "");
    EXPECT_FALSE(probe->ownEnglishLoadedBefore);
    EXPECT_NE(probe->ownManagerBefore, nullptr);
    EXPECT_NE(probe->ownManagerBefore, ComponentGetManager());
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
    EXPECT_EQ(PluginGetProcAddress(handle, "_Z19ComponentGetManagerv"), nullptr);
    EXPECT_EQ(PluginGetProcAddress(handle, "_Z10LogPrintfiPKcz"), nullptr);
}

TEST_F(PluginLoader, FolderLoadsOnlyPluginFilesAndShortcutsToThem)
{
    TempFolder elsewhere;
    const std::string full = std::filesystem::canonical(folder_.Path()).string();
    CopyPlugin("TestPlugin.so", folder_.File("a.so"));
    CopyPlugin("TestPlugin.so", folder_.File("plain"));
    CopyPlugin("TestPlugin.so", folder_.File("a.so.bak"));
    CopyPlugin("NoAttachPlugin.so", folder_.File("c.so"));
    const std::string linked = CopyPlugin("TestPlugin.so", elsewhere.File("b.so"));
    ASSERT_EQ(symlink(linked.c_str(), folder_.File("b.lnk").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.File("gone.so").c_str(), folder_.File("broken.lnk").c_str()), 0);
    folder_.Write("notes.txt", "text");
    folder_.Write("fake.so", "not a library");
    std::filesystem::create_directory(folder_.File("dir.so"));

    EXPECT_EQ(PluginLoadFolder(folder_.Path().c_str()), kStatusOk);
    ASSERT_NE(ProbeOf(full + "/a.so"), nullptr);
    ASSERT_NE(ProbeOf(linked), nullptr) << "loaded from the shortcut's target";
    EXPECT_EQ(ProbeOf(full + "/plain"), nullptr);
    EXPECT_EQ(ProbeOf(full + "/a.so.bak"), nullptr);
    EXPECT_FALSE(IsLoaded(full + "/plain"));
    EXPECT_FALSE(IsLoaded(full + "/c.so")) << "a library without the attach function is closed again";
    EXPECT_EQ(logged_, (std::vector<std::string>{"attached " + full + "/a.so", "attached " + linked}));

    EXPECT_EQ(PluginLoadFolder(folder_.File("missing").c_str()), -ENOENT);
    EXPECT_EQ(PluginLoadFolder(nullptr), kStatusIllegalArgument);
}

TEST_F(PluginLoader, LibraryFailuresLeaveNoHandle)
{
    PluginHandle handle = reinterpret_cast<PluginHandle>(1);
    EXPECT_EQ(PluginLoadLibrary(folder_.File("missing.so").c_str(), &handle), -ENOENT);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(PluginLoadLibrary(folder_.Write("text.so", "text").c_str(), &handle), -ENOEXEC);
    EXPECT_EQ(handle, nullptr);

    const std::string file = CopyPlugin("NoAttachPlugin.so", folder_.File("noattach.so"));
    ASSERT_EQ(PluginLoad(file.c_str(), &handle), kStatusOk);
    EXPECT_NE(PluginGetProcAddress(handle, "TestPluginWithoutAttach"), nullptr);
    EXPECT_TRUE(IsLoaded(file));
    PluginFreeLibrary(handle);
    EXPECT_FALSE(IsLoaded(file));
    PluginFreeLibrary(nullptr);
    EXPECT_EQ(PluginGetProcAddress(nullptr, "x"), nullptr);
}
