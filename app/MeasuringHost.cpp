// Opening and attaching the instrument library. The library stays loaded for
// the rest of the run: the modules it registered live in it.
#include "app/MeasuringHost.h"

#include "foundation/System/LogChannels.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/System/SysUtils.h"
#include "measuring/KeloMeasuring.h"

#include <string>
#include <vector>

namespace {

std::string g_libraryPath;
PluginHandle g_library = nullptr;
bool g_attached = false;
// Libraries that attached stay loaded: their modules are registered.
std::vector<PluginHandle> g_keptLibraries;

std::string LibraryPath()
{
    if (!g_libraryPath.empty()) return g_libraryPath;
    char folder[kPathBufferSize];
    if (SysGetExeFolder(folder, sizeof folder) != kStatusOk) return std::string();
    return std::string(folder) + "/" + kMeasuringLibFile;
}

} // namespace

void AppSetMeasuringLibPath(const char* path)
{
    if (g_library != nullptr) {
        if (g_attached)
            g_keptLibraries.push_back(g_library);
        else
            PluginFreeLibrary(g_library);
    }
    g_library = nullptr;
    g_attached = false;
    g_libraryPath = path != nullptr ? path : "";
}

StatusCode AppAttachMeasuringLib(TKelObject* firstObject, int16_t version, ComponentManager* manager)
{
    if (g_library == nullptr) {
        const std::string path = LibraryPath();
        if (path.empty() || PluginLoadLibrary(path.c_str(), &g_library) != kStatusOk || g_library == nullptr) {
            g_library = nullptr;
            LogPrintf(0, "The instrument library %s is not available.\n", path.c_str());
            return kStatusFileNotFound;
        }
    }
    const auto attach = reinterpret_cast<AttachMeasuringLibProc>(PluginGetProcAddress(g_library, kAttachMeasuringLibName));
    if (attach == nullptr) return kStatusNotDefined;
    const StatusCode status = attach(firstObject, version, manager);
    g_attached = g_attached || status == kStatusOk;
    return status;
}
