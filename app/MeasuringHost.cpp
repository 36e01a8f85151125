// Opening and attaching the instrument library. The library stays loaded for
// the rest of the run: the modules it registered live in it.
#include "app/MeasuringHost.h"

#include "foundation/Objects/ComponentManager.h"
#include "foundation/System/LogChannels.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/System/SysUtils.h"
#include "measuring/KeloMeasuring.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_libraryPath;
PluginHandle g_library = nullptr;
bool g_attached = false;
// Libraries that attached stay loaded for the rest of the run: their
// modules are registered. So does the list of them, which is never
// destroyed, so that at exit their records are still held, not leaked.
std::vector<PluginHandle>& KeptLibraries()
{
    static auto* kept = new std::vector<PluginHandle>;
    return *kept;
}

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
            KeptLibraries().push_back(g_library);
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
        // Refused unless only its owner (this user or root) could have
        // changed it, as every library of outside code; the refusal is logged.
        const StatusCode loaded =
            path.empty() ? StatusCode(kStatusFileNotFound) : PluginLoadTrustedLibrary(path.c_str(), &g_library);
        if (loaded != kStatusOk || g_library == nullptr) {
            g_library = nullptr;
            LogPrintf(0, "The instrument library %s is not available.\n", path.c_str());
            return loaded == kStatusPermission ? loaded : StatusCode(kStatusFileNotFound);
        }
    }
    const auto attach = reinterpret_cast<AttachMeasuringLibProc>(PluginGetProcAddress(g_library, kAttachMeasuringLibName));
    if (attach == nullptr) return kStatusNotDefined;
    const StatusCode status = attach(firstObject, version, manager);
    g_attached = g_attached || status == kStatusOk;
    return status;
}

namespace {

template <class Proc>
Proc EntryPoint(const char* name)
{
    if (g_library == nullptr) return nullptr;
    return reinterpret_cast<Proc>(PluginGetProcAddress(g_library, name));
}

} // namespace

StatusCode AppEnumDevices(EnumDevicesCallback callback, void* user)
{
    const auto proc = EntryPoint<EnumDevicesProc>(kEnumDevicesName);
    return proc != nullptr ? proc(callback, user) : StatusCode{kStatusNotDefined};
}

StatusCode AppFindDevice(int16_t port, TDeviceModuleInterface* moduleInterface, DeviceProgressCallback callback,
                         void* user)
{
    const auto proc = EntryPoint<FindDeviceProc>(kFindDeviceName);
    return proc != nullptr ? proc(port, moduleInterface, callback, user) : StatusCode{kStatusNotDefined};
}

StatusCode AppOpenDevice(TDeviceModuleInterface* moduleInterface, int32_t mode, int32_t port, TDevice** outDevice,
                         DevicePollCallback callback, void* user)
{
    const auto proc = EntryPoint<OpenDeviceProc>(kOpenDeviceName);
    if (proc == nullptr) {
        if (outDevice != nullptr) *outDevice = nullptr;
        return kStatusNotDefined;
    }
    return proc(moduleInterface, mode, port, outDevice, callback, user);
}

const char* AppGetPortName(int32_t number)
{
    const auto proc = EntryPoint<KelGetPortNameProc>(kKelGetPortNameName);
    return proc != nullptr ? proc(number) : nullptr;
}

StatusCode AppCreateDeviceModule(const char* name, TDeviceModuleInterface** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (name == nullptr || *name == '\0') return kStatusDeviceNotFound;
    // The stored name comes from a user file: only a registered instrument
    // module may be made and treated as one.
    bool listed = false;
    for (int32_t i = 0; const char* entry = ComponentGetAt(kDeviceModulesCategory, i); ++i)
        if (std::strcmp(entry, name) == 0) listed = true;
    if (!listed) return kStatusDeviceNotFound;
    *out = static_cast<TDeviceModuleInterface*>(ComponentCreate(name));
    return *out != nullptr ? kStatusOk : kStatusDeviceNotFound;
}
