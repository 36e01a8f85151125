// The resource folder, the resource libraries loaded from it, and the search
// for a named resource: override file, first-searched module, libraries, then
// this deliverable's embedded resources.
#include "foundation/Resources/Resources.h"

#include "foundation/Files/DirScan.h"
#include "foundation/Resources/EmbeddedResources.h"
#include "foundation/Files/FileUtils.h"
#include "foundation/Files/PathNames.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Resources/ResourceLibrary.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

// Per-module state: the resource folder (empty until set), the module
// searched first, and the loaded resource libraries in slot order.
std::string g_folder;
// Held without ownership: ResSetMainModule stores only the pointer, so a module set here has to
// outlive its use by the searches below.
ResModule g_mainModule = nullptr;
// Each library is its own heap object, so the raw pointers given out by ResFindModule stay valid
// when the vector grows. Entries are only ever appended, which also keeps the slot order stable.
std::vector<std::unique_ptr<ResourceModule>> g_libraries;

constexpr StatusCode kResourceNotFound = -ENOENT;

StatusCode CopyIfFits(const std::string& text, char* out, size_t size)
{
    // The size counts the NUL: 255 characters fit a buffer of 256, while 256 characters do not.
    // With size 0 not even the NUL is written.
    if (text.size() >= size) {
        if (size > 0) out[0] = '\0';
        return kStatusBufferTooSmall;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return kStatusOk;
}

bool IsResourceNumber(const char* name)
{
    // Without this test the loop would pass the empty name as a number. "12" counts as a number,
    // "12a" does not.
    if (name[0] == '\0') return false;
    for (const char* c = name; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// A resource name is a plain name: one that could leave the resource folder
// ("../x", "a/b") names no file there.
bool CanNameAFile(const char* name)
{
    return name[0] != '\0' && std::strpbrk(name, "/\\") == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

bool IsRegularFile(const char* path)
{
    // stat follows symbolic links, so a link to a regular file is accepted, while a folder whose
    // name ends in the library extension is not.
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsLibraryFileName(const char* path)
{
    // The last dot of the whole path is enough: when it lies in a folder name, as in "/a.b/file",
    // the rest is ".b/file" and cannot equal the extension.
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && StrCompareNoCase(dot, kResourceLibraryExtension) == 0;
}

// Compares the exact path spelling. This lets ResLoadModules run again over the same folder
// without filling a second slot with the same library.
bool IsLoadedLibrary(const char* path)
{
    return std::any_of(g_libraries.begin(), g_libraries.end(),
                       [path](const auto& library) { return library->path == path; });
}

std::unique_ptr<ResourceModule> LoadLibraryFile(const char* path)
{
    MemHandle block = nullptr;
    uint32_t length = 0;
    if (FileLoad(path, &block, &length) != kStatusOk) return nullptr;
    auto library = std::make_unique<ResourceModule>();
    // The parser copies what it keeps into the module, so the block can be disposed of right after
    // it, whether or not the parse succeeded.
    const bool parsed =
        ResourceLibraryParse(std::string_view(static_cast<const char*>(MemLock(block)), length), library.get());
    MemDispose(block);
    if (!parsed) return nullptr;
    library->path = path;
    return library;
}

// In the file name of an entry: the whole name equal ignoring case (the way a
// file system that ignores case would find the file), or the name without its
// extension equal exactly.
struct FolderMatch {
    // Full paths, not bare names; an empty string means that no entry has matched so far.
    std::string wholeName;
    std::string stem;
};

StatusCode MatchFolderEntries(const char* name, FolderMatch* match)
{
    DirScan* opened = nullptr;
    const StatusCode status = DirOpen(g_folder.c_str(), &opened);
    if (status != kStatusOk) return status;
    // Closes the scan on every way out of the function.
    std::unique_ptr<DirScan, decltype(&DirClose)> scan(opened, &DirClose);
    const size_t nameLength = std::strlen(name);
    char path[kPathBufferSize];
    for (StatusCode next; (next = DirNext(scan.get(), path)) != kStatusDirEnd;) {
        // Only kStatusDirEnd ends the loop; an entry that reports any other status is passed over,
        // as its path cannot be relied on.
        if (next != kStatusOk) continue;
        const char* fileName = PathGetFileName(path);
        if (match->wholeName.empty() && StrCompareNoCase(fileName, name) == 0) match->wholeName = path;
        const char* dot = std::strrchr(fileName, '.');
        // The length test makes the comparison cover the whole stem: "intro" matches "intro.txt"
        // (last dot at 5), but neither "intro2.txt" (dot at 6) nor "intro.tar.gz" (last dot at 9).
        // The test for an empty stem keeps the first match in scan order.
        if (match->stem.empty() && dot != nullptr && static_cast<size_t>(dot - fileName) == nameLength &&
            std::strncmp(fileName, name, nameLength) == 0)
            match->stem = path;
    }
    return kStatusOk;
}

const ResourceModule::Entry* FindIn(ResModule module, const char* type, const char* name)
{
    return module != nullptr ? module->Find(type, name) : nullptr;
}

// The first-searched module, then the libraries in slot order.
ResModule ModuleHolding(const char* type, const char* name)
{
    if (FindIn(g_mainModule, type, name) != nullptr) return g_mainModule;
    for (const auto& library : g_libraries)
        if (library->Find(type, name) != nullptr) return library.get();
    return nullptr;
}

uint32_t PackVersion(std::string_view text)
{
    uint32_t parts[4] = {};
    const char* position = text.data();
    const char* end = text.data() + text.size();
    for (uint32_t& part : parts) {
        const auto [next, error] = std::from_chars(position, end, part);
        // A failed conversion leaves the part at 0, and so are all parts after it.
        if (error != std::errc()) break;
        // Any character other than a dot or comma after a number moves the position to the end, so
        // the next conversion fails: "1.2 beta" reads as 1, 2, 0, 0.
        position = next < end && (*next == '.' || *next == ',') ? next + 1 : end;
    }
    return ((parts[0] & 0xF) << 24) | ((parts[1] & 0xF) << 20) | ((parts[2] & 0xF) << 16) | (parts[3] & 0xFFFF);
}

} // namespace

StatusCode ResSetFolder(const char* name)
{
    if (name == nullptr) return kStatusIllegalArgument;
    std::string folder = name;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // Tested after the backslashes were replaced, so a leading backslash counts as a leading "/"
    // here.
    const bool asItStands = folder.empty() || folder[0] == '.' || folder[0] == '/' ||
                            (folder.size() > 1 && folder[1] == ':');
    if (!asItStands) {
        char programFolder[kPathBufferSize];
        const StatusCode status = SysGetExeFolder(programFolder, sizeof programFolder);
        if (status != kStatusOk) return status;
        folder = std::string(programFolder) + "/" + folder;
    }
    // Checked before g_folder is assigned, so a name that is too long leaves the former folder in
    // force. From the assignment on the new folder stays set, even when ResLoadModules then fails
    // to open it.
    if (folder.size() >= kResFolderBufferSize) return kStatusBufferTooSmall;
    g_folder = folder;
    return ResLoadModules();
}

StatusCode ResGetFolder(char* out, size_t size)
{
    if (out == nullptr) return kStatusIllegalArgument;
    return CopyIfFits(g_folder, out, size);
}

StatusCode ResBuildPath(char* out, const char* name, size_t size)
{
    if (out == nullptr || !PathNameStaysInFolder(name)) return kStatusIllegalArgument;
    // Without a folder the bare name is used; joining it to the empty folder would give "/name", a
    // path from the root.
    return CopyIfFits(g_folder.empty() ? std::string(name) : g_folder + "/" + name, out, size);
}

StatusCode ResLoadModules()
{
    if (g_folder.empty()) return kStatusOk;
    DirScan* opened = nullptr;
    const StatusCode status = DirOpen(g_folder.c_str(), &opened);
    if (status != kStatusOk) return status;
    std::unique_ptr<DirScan, decltype(&DirClose)> scan(opened, &DirClose);
    char path[kPathBufferSize];
    // Libraries beyond the tenth slot would never be searched: they are not read.
    for (StatusCode next; g_libraries.size() < kResLibrarySlots && (next = DirNext(scan.get(), path)) != kStatusDirEnd;) {
        // The status comes first because path is only meaningful after a successful step, and the
        // name test spares other files the stat call.
        if (next != kStatusOk || !IsLibraryFileName(path) || !IsRegularFile(path) || IsLoadedLibrary(path))
            continue;
        // A file that fails to load or parse takes no slot, so later libraries can still use it.
        if (auto library = LoadLibraryFile(path)) g_libraries.push_back(std::move(library));
    }
    return kStatusOk;
}

ResModule ResGetMainModule()
{
    return g_mainModule;
}

void ResSetMainModule(ResModule module)
{
    g_mainModule = module;
}

ResModule ResGetOwnModule()
{
    // Built once, on the first call, so every call returns the same address. The entries point
    // straight at the embedded bytes, and the module's own bytes string stays empty.
    static const ResourceModule own = [] {
        ResourceModule module;
        size_t count = 0;
        const EmbeddedResource* table = ResEmbeddedTable(&count);
        for (size_t i = 0; i < count; ++i)
            module.entries.push_back({table[i].type, table[i].name, table[i].data, table[i].size});
        return module;
    }();
    return &own;
}

const char* ResTypeForKind(int32_t kind)
{
    switch (kind) {
    case kResKindData:
    case kResKindImage:
    case 10: return "RCDATA";
    case kResKindText: return "TEXT";
    case 1: return "CURSOR";
    case 2: return "BITMAP";
    case 3: return "ICON";
    case 4: return "MENU";
    case 5: return "DIALOG";
    case 6: return "STRING";
    case 16: return "VERSION";
    default: return nullptr;
    }
}

StatusCode ResFindFile(ResModule module, int32_t kind, const char* name, char* out, size_t size)
{
    if (out == nullptr || name == nullptr) return kStatusIllegalArgument;
    // Emptied before the search, so out holds an empty string on every not-found return; size must
    // therefore be at least 1.
    out[0] = '\0';
    const bool fileKind = kind == kResKindData || kind == kResKindImage || kind == kResKindText;
    if (module != nullptr || !fileKind || IsResourceNumber(name) || !CanNameAFile(name) || g_folder.empty())
        return kStatusFileNotFound;
    const std::string direct = g_folder + "/" + name;
    // The exact path is tried first and saves a folder scan. After it, a whole name that differs
    // only in case wins over a stem match, whichever the scan met first.
    if (FileExists(direct.c_str())) return CopyIfFits(direct, out, size);
    FolderMatch match;
    if (MatchFolderEntries(name, &match) != kStatusOk) return kStatusFileNotFound;
    if (!match.wholeName.empty()) return CopyIfFits(match.wholeName, out, size);
    if (!match.stem.empty()) return CopyIfFits(match.stem, out, size);
    return kStatusFileNotFound;
}

ResModule ResFindModule(const char* type, const char* name)
{
    if (type == nullptr || name == nullptr) return nullptr;
    return ModuleHolding(type, name);
}

ResModule ResFindModuleByKind(int32_t kind, const char* name)
{
    // A kind without a type gives a null type, which ResFindModule answers with null.
    return ResFindModule(ResTypeForKind(kind), name);
}

StatusCode ResLoadCopy(int32_t kind, ResModule module, const char* name, MemHandle* out)
{
    if (out == nullptr || name == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    const char* type = ResTypeForKind(kind);
    if (type == nullptr) return kResourceNotFound;
    // A given module that lacks the resource does not end the search; it goes on as if none had
    // been given. FindIn accepts a null module, so neither this step nor the next needs a test of
    // its own.
    const ResourceModule::Entry* entry = FindIn(module, type, name);
    if (entry == nullptr) entry = FindIn(ModuleHolding(type, name), type, name);
    if (entry == nullptr) entry = ResGetOwnModule()->Find(type, name);
    if (entry == nullptr) return kResourceNotFound;
    MemHandle block = MemAllocMoveable(entry->size + 1);
    if (block == nullptr) return kStatusOutOfMemory;
    std::memcpy(MemLock(block), entry->data, entry->size);
    MemUnlock(block);
    *out = block;
    return kStatusOk;
}

StatusCode ResLoadNamed(ResModule module, int32_t kind, const char* name, MemHandle* out)
{
    if (out == nullptr || name == nullptr) return kStatusIllegalArgument;
    char path[kPathBufferSize];
    // A file that is found but cannot be loaded is not an error: the search falls through to the
    // modules. With a module given, ResFindFile reports no file, so overrides apply only to a null
    // module.
    if (ResFindFile(module, kind, name, path) == kStatusOk && FileLoad(path, out, nullptr) == kStatusOk)
        return kStatusOk;
    return ResLoadCopy(kind, module, name, out);
}

uint32_t ResGetModuleVersion(const char* moduleName)
{
    ResModule module = nullptr;
    if (moduleName == nullptr) {
        module = g_mainModule != nullptr ? g_mainModule : ResGetOwnModule();
    } else {
        // Compares file names without their folder; if several libraries share one, the lowest
        // slot wins. An unknown name leaves module null, and the result is then 0.
        const auto named = std::find_if(g_libraries.begin(), g_libraries.end(), [moduleName](const auto& library) {
            return FileNameEqual(PathGetFileName(library->path.c_str()), moduleName);
        });
        if (named != g_libraries.end()) module = named->get();
    }
    const ResourceModule::Entry* version = FindIn(module, "VERSION", "1");
    if (version == nullptr) return 0;
    // The view is bounded by the entry's size, so parsing does not depend on a closing NUL.
    return PackVersion(std::string_view(reinterpret_cast<const char*>(version->data), version->size));
}
