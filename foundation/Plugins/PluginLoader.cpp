// Opening plug-in libraries with dlopen and attaching them to this module's
// object chain, component manager and resource folder.
#include "foundation/Plugins/PluginLoader.h"

#include "foundation/Objects/ComponentManager.h"
#include "foundation/Files/DirScan.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/Memory.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/Resources/Resources.h"
#include "foundation/Files/Shortcuts.h"
#include "foundation/System/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

struct PluginRecord {
    void* module;
};

namespace {

// A relative path taken below the program's folder, so that nothing is ever
// opened from the library search path or the current folder by accident.
StatusCode InProgramFolder(const char* path, std::string* full)
{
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
    if (stat(path.c_str(), &info) != 0) return StatusFromLastError(0);
    return static_cast<StatusCode>(-ENOEXEC);
}

// Modules that were attached stay loaded for the life of the process: their
// components and log tables are in use until the end. Their records are kept
// here and freed at exit, without closing the modules.
class AttachedModules {
public:
    ~AttachedModules()
    {
        for (PluginHandle handle : handles_) MemDispose(handle);
    }
    void Keep(PluginHandle handle) { handles_.push_back(handle); }
    void Forget(PluginHandle handle) { handles_.erase(std::remove(handles_.begin(), handles_.end(), handle), handles_.end()); }

private:
    std::vector<PluginHandle> handles_;
};

AttachedModules& Attached()
{
    static AttachedModules modules;
    return modules;
}

// Why a file or folder may not hold code this process runs: anyone but its
// owner could change it, or its owner is neither this user nor root. Null
// when it may.
const char* UntrustedReason(const struct stat& info)
{
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by group or others";
    if (info.st_uid != geteuid() && info.st_uid != 0) return "owned by another user";
    return nullptr;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// Why a file (its lstat) may not be loaded as code: not a regular file, or
// not trusted; null when it may.
const char* FileRefusal(const struct stat& info, const char* linkReason)
{
    if (!S_ISREG(info.st_mode)) return S_ISLNK(info.st_mode) ? linkReason : "not a regular file";
    return UntrustedReason(info);
}

void LogRefused(const std::string& path, const char* reason)
{
    LogPrintf(0, "Plug-in %s not loaded: %s", path.c_str(), reason);
}

// The library a folder entry stands for: the entry itself when it is a regular
// file ending ".so", or the target of a ".lnk" shortcut (which must be one, in
// a folder as trusted as the Modules folder). Empty for an entry that is no
// plug-in at all; a refused one is logged.
std::string PluginFileOf(const char* entry)
{
    std::string path = entry;
    struct stat info {};
    if (lstat(entry, &info) != 0) return {};
    if (ShortcutIsLink(entry)) {
        char target[kPathBufferSize];
        if (ShortcutResolve(entry, target, sizeof target) != kStatusOk) {
            LogRefused(path, "the shortcut cannot be resolved");
            return {};
        }
        path = target;
        struct stat folder {};
        if (stat(FolderOf(path).c_str(), &folder) != 0) return {};
        if (const char* reason = UntrustedReason(folder)) {
            LogRefused(path, (std::string("its folder is ") + reason).c_str());
            return {};
        }
        if (lstat(path.c_str(), &info) != 0) return {};
    } else if (!EndsWith(path, ".so")) {
        return {};
    }
    if (!EndsWith(path, ".so")) {
        LogRefused(path, "the name does not end in .so");
        return {};
    }
    if (const char* reason = FileRefusal(info, "a symbolic link (only .lnk shortcuts are followed)")) {
        LogRefused(path, reason);
        return {};
    }
    return path;
}

void LoadFolderEntry(const char* entry)
{
    const std::string path = PluginFileOf(entry);
    if (path.empty()) return;
    PluginHandle handle = nullptr;
    if (PluginLoad(path.c_str(), &handle) != kStatusOk) return; // attached or not, a failed one stays open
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

StatusCode PluginLoadTrustedLibrary(const char* path, PluginHandle* outHandle)
{
    if (outHandle == nullptr || path == nullptr) return kStatusIllegalArgument;
    *outHandle = nullptr;
    std::string full;
    const StatusCode status = InProgramFolder(path, &full);
    if (status != kStatusOk) return status;
    struct stat info {};
    if (stat(FolderOf(full).c_str(), &info) != 0) return StatusFromLastError(0);
    if (const char* reason = UntrustedReason(info)) {
        LogRefused(full, (std::string("its folder is ") + reason).c_str());
        return kStatusPermission;
    }
    if (lstat(full.c_str(), &info) != 0) return StatusFromLastError(0);  // no library: nothing to refuse
    if (const char* reason = FileRefusal(info, "a symbolic link")) {
        LogRefused(full, reason);
        return kStatusPermission;
    }
    return PluginLoadLibrary(full.c_str(), outHandle);
}

void PluginFreeLibrary(PluginHandle handle)
{
    if (handle == nullptr) return;
    Attached().Forget(handle);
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
    // A module is code from outside the program, wherever it is named from.
    StatusCode status = PluginLoadTrustedLibrary(path, outHandle);
    if (status != kStatusOk) return status;
    char resourceFolder[kResFolderBufferSize];
    status = ResGetFolder(resourceFolder, sizeof resourceFolder);
    if (status != kStatusOk) return status;
    auto attach = reinterpret_cast<KelAttachLibraryProc>(PluginGetProcAddress(*outHandle, kPluginAttachName));
    if (attach == nullptr) return kStatusOk;
    Attached().Keep(*outHandle);
    return attach(KelGetFirstObject(), ComponentGetManager(), resourceFolder);
}

StatusCode PluginLoadFolder(const char* folder)
{
    if (folder == nullptr) return kStatusIllegalArgument;
    std::string full;
    StatusCode status = InProgramFolder(folder, &full);
    if (status != kStatusOk) return status;
    struct stat info {};
    if (stat(full.c_str(), &info) != 0) return StatusFromLastError(0);
    if (const char* reason = UntrustedReason(info)) {
        LogPrintf(0, "Plug-in folder %s not loaded: %s", full.c_str(), reason);
        return kStatusPermission;
    }
    DirScan* opened = nullptr;
    status = DirOpen(full.c_str(), &opened);
    if (status != kStatusOk) return status;
    std::unique_ptr<DirScan, decltype(&DirClose)> scan(opened, &DirClose);
    char path[kPathBufferSize];
    for (StatusCode next; (next = DirNext(scan.get(), path)) != kStatusDirEnd;)
        if (next == kStatusOk) LoadFolderEntry(path);
    return kStatusOk;
}
