// A plug-in module for the loader tests. It links its own copy of the
// foundation, records its own state, adopts what the host hands over,
// registers a probe component and logs through the shared channels.
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/Resources/Resources.h"
#include "TestPluginProbe.h"

#include <dlfcn.h>
#include <string>

namespace {

TestPluginProbe g_probe;

void* ProbeFactory(const char* /*name*/)
{
    return &g_probe;
}

std::string OwnFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ProbeFactory), &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

std::string ResourceFolder()
{
    char folder[kResFolderBufferSize];
    return ResGetFolder(folder) == kStatusOk ? std::string(folder) : std::string("?");
}

} // namespace

StatusCode KelAttachLibrary(TKelObject* firstObject, ComponentManager* manager, const char* resourceFolder)
{
    ++g_probe.attachCount;
    g_probe.ownHeadBefore = KelGetFirstObject();
    g_probe.ownFolderBefore = ResourceFolder();
    g_probe.ownEnglishLoadedBefore = LangIsLoaded("English");
    g_probe.ownManagerBefore = ComponentGetManager();
    g_probe.ownGetManagerFunction = reinterpret_cast<const void*>(&ComponentGetManager);
    g_probe.handedHead = firstObject;
    g_probe.handedManager = manager;
    g_probe.handedFolder = resourceFolder != nullptr ? resourceFolder : "(null)";

    ComponentSetManager(manager);
    KelSetFirstObject(firstObject);
    ResSetFolder(resourceFolder);
    g_probe.headAfter = KelGetFirstObject();
    g_probe.managerAfter = ComponentGetManager();
    g_probe.folderAfter = ResourceFolder();

    // The name must live as long as the process.
    static const std::string name = kTestPluginPrefix + OwnFile();
    const StatusCode status = ComponentRegister(name.c_str(), "VantarisPlugin", ProbeFactory);
    LogPrintf(0, "attached %s", OwnFile().c_str());
    return status;
}
