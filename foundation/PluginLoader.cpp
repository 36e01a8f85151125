// Opening plug-in libraries with dlopen and attaching them to this module's
// object chain, component manager and resource folder.
#include "foundation/PluginLoader.h"

#include "foundation/ComponentManager.h"
#include "foundation/DirScan.h"
#include "foundation/Memory.h"
#include "foundation/ObjectChain.h"
#include "foundation/PathLimits.h"
#include "foundation/Resources.h"
#include "foundation/Shortcuts.h"
#include "foundation/StrUtils.h"
#include "foundation/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <sys/stat.h>

// What a PluginHandle points to: allocated by PluginLoadLibrary, released by PluginFreeLibrary.
struct PluginRecord {
    void* module;
};

namespace {

// A relative path taken below the program's folder, so that nothing is ever
// opened from the library search path or the current folder by accident.
StatusCode InProgramFolder(const char* path, std::string* full)
{
    // An absolute path is kept as it is; "plugins/a.so" becomes the program's folder followed by
    // "/plugins/a.so". The slash makes dlopen treat the result as a path, not as a name to search
    // for.
    if (path[0] == '/') {
        *full = path;
        return kStatusOk;
    }
    char folder[kPathBufferSize];
    const StatusCode status = SysGetExeFolder(folder, sizeof folder);
    if (status != kStatusOk) return status;
    *full = std::string(folder) + "/" + path;
    return kStatusOk;
}

// dlopen leaves errno unset: a file that is there but does not open is no
// library this process can load.
StatusCode OpenFailure(const std::string& path)
{
    struct stat info {};
    // Unlike dlopen, a failing stat does set errno, so a missing file gets its own status.
    if (stat(path.c_str(), &info) != 0) return StatusFromLastError(0);
    return static_cast<StatusCode>(-ENOEXEC);
}

bool IsPluginFile(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    struct stat info {};
    // The last dot decides, in any letter case: "a.b.SO" passes, "liba.so.1" yields ".1" and is
    // refused. The S_ISREG test keeps out a folder named like a library.
    return dot != nullptr && StrCompareNoCase(dot, ".so") == 0 && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

void LoadFolderEntry(char* path)
{
    // The link's target overwrites the path in the caller's buffer, so the checks below apply to
    // the target and not to the link.
    if (ShortcutIsLink(path) && ShortcutResolve(path, path) != kStatusOk) return;
    if (!IsPluginFile(path)) return;
    PluginHandle handle = nullptr;
    if (PluginLoad(path, &handle) != kStatusOk) return; // attached or not, a failed one stays open
    // PluginLoad also succeeds for a library without the attach function; such a library has
    // joined nothing and can be closed. An attached one must stay loaded, since the chain may hold
    // objects whose code lives in it.
    if (PluginGetProcAddress(handle, kPluginAttachName) == nullptr) PluginFreeLibrary(handle);
}

} // namespace

StatusCode PluginLoadLibrary(const char* path, PluginHandle* outHandle)
{
    if (outHandle == nullptr || path == nullptr) return kStatusIllegalArgument;
    *outHandle = nullptr;
    std::string full;
    StatusCode status = InProgramFolder(path, &full);
    if (status != kStatusOk) return status;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols from satisfying those of libraries loaded later.
    void* module = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return OpenFailure(full);
    auto* record = static_cast<PluginRecord*>(MemAllocFixed(sizeof(PluginRecord)));
    if (record == nullptr) {
        dlclose(module);
        return kStatusOutOfMemory;
    }
    record->module = module;
    *outHandle = record;
    return kStatusOk;
}

void PluginFreeLibrary(PluginHandle handle)
{
    if (handle == nullptr) return;
    // Once the last reference is gone, addresses obtained through PluginGetProcAddress are no
    // longer valid.
    dlclose(handle->module);
    MemDispose(handle);
}

void* PluginGetProcAddress(PluginHandle handle, const char* name)
{
    if (handle == nullptr || name == nullptr) return nullptr;
    return dlsym(handle->module, name);
}

StatusCode PluginLoad(const char* path, PluginHandle* outHandle)
{
    StatusCode status = PluginLoadLibrary(path, outHandle);
    if (status != kStatusOk) return status;
    char resourceFolder[kResFolderBufferSize];
    status = ResGetFolder(resourceFolder, sizeof resourceFolder);
    // From here on a failure leaves the library open and the handle set, so freeing it is up to
    // the caller.
    if (status != kStatusOk) return status;
    auto attach = reinterpret_cast<KelAttachLibraryProc>(PluginGetProcAddress(*outHandle, kPluginAttachName));
    if (attach == nullptr) return kStatusOk;
    // The folder text lives in this function's buffer and is gone after the call, so the plug-in
    // must copy it to keep it.
    return attach(KelGetFirstObject(), ComponentGetManager(), resourceFolder);
}

StatusCode PluginLoadFolder(const char* folder)
{
    if (folder == nullptr) return kStatusIllegalArgument;
    std::string full;
    StatusCode status = InProgramFolder(folder, &full);
    if (status != kStatusOk) return status;
    DirScan* opened = nullptr;
    status = DirOpen(full.c_str(), &opened);
    if (status != kStatusOk) return status;
    std::unique_ptr<DirScan, decltype(&DirClose)> scan(opened, &DirClose);
    char path[kPathBufferSize];
    // Only kStatusDirEnd ends the scan; an entry that cannot be read or loaded is passed over and
    // does not change the result.
    for (StatusCode next; (next = DirNext(scan.get(), path)) != kStatusDirEnd;)
        if (next == kStatusOk) LoadFolderEntry(path);
    return kStatusOk;
}
