// Shortcuts as symbolic links: creation through a link of a fresh name renamed
// over the wanted one (so an existing shortcut is replaced in one step), and
// resolution through readlink.
#include "foundation/Files/Shortcuts.h"

#include "foundation/Files/PathTail.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/System/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates and resolves shortcuts that are symbolic links. ShortcutCreate completes the name's
// ending and passes on to ShellLinkCreate, which makes the link text absolute and has the link
// made aside before the rename. ShortcutResolve passes on to ShellLinkResolve, which reads the
// link's text and requires that its target exists. ShortcutIsLink judges the name alone, whereas
// IsLinkFile asks the file system.
constexpr int kLinkNameAttempts = 100;

std::string CurrentFolder()
{
    std::string folder(kPathBufferSize, '\0');
    // ERANGE means the buffer was too small, so it doubles from 1024 to 2048 and on; any other
    // error gives an empty folder.
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return {};
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

// The folder part of a path with its trailing '/', "" when it has none.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text of the link: the target as an absolute path.
std::string LinkText(const char* target)
{
    // The system reads a relative link text from the link's own folder, not from the current one,
    // so a relative target must be completed here.
    if (target[0] == '/') return target;
    std::string folder = CurrentFolder();
    if (folder.empty()) return target;
    if (folder.back() != '/') folder += '/';
    return folder + target;
}

// Makes a link with a fresh name beside the wanted one; the name, or empty
// with errno set.
std::string MakeLinkAside(const std::string& text, const std::string& linkPath)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < kLinkNameAttempts; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        const std::string aside = linkPath + suffix;
        if (symlink(text.c_str(), aside.c_str()) == 0) return aside;
        // Only a name already taken is worth another random suffix.
        if (errno != EEXIST) return {};
    }
    return {};
}

bool IsLinkFile(const char* path)
{
    // lstat looks at the link itself, where stat would follow it.
    struct stat info {};
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

bool ShortcutIsLink(const char* path)
{
    if (path == nullptr) return false;
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && StrCompareNoCase(dot, ".lnk") == 0;
}

StatusCode ShortcutResolve(const char* linkPath, char* outTarget, size_t size)
{
    return ShellLinkResolve(linkPath, outTarget, nullptr, size);
}

StatusCode ShortcutCreate(char* linkPath, const char* target, const char* relativePath, size_t linkSize)
{
    if (linkPath == nullptr || target == nullptr) return kStatusIllegalArgument;
    if (!ShortcutIsLink(linkPath)) {
        const size_t length = std::strlen(linkPath);
        // Four characters and the NUL must fit: with 1024 bytes, a name of 1019 passes and 1020 is
        // refused.
        if (length + 4 >= linkSize) return kStatusBufferTooSmall;
        std::memcpy(linkPath + length, ".LNK", 5);
    }
    const std::string workingFolder(target, static_cast<size_t>(PathGetFileName(target) - target));
    return ShellLinkCreate(target, relativePath, workingFolder.c_str(), linkPath, "");
}

StatusCode ShellLinkCreate(const char* target, const char* /*relativePath*/, const char* /*workingFolder*/,
                           const char* linkPath, const char* /*description*/)
{
    if (target == nullptr || linkPath == nullptr || target[0] == '\0' || linkPath[0] == '\0')
        return kStatusIllegalArgument;
    const std::string aside = MakeLinkAside(LinkText(target), linkPath);
    if (aside.empty()) return StatusFromLastError(0);
    if (std::rename(aside.c_str(), linkPath) != 0) {
        // The status is taken before unlink, which may change errno.
        const StatusCode status = StatusFromLastError(0);
        unlink(aside.c_str());
        return status;
    }
    return kStatusOk;
}

StatusCode ShellLinkResolve(const char* linkPath, char* outTarget, void* /*ownerWindow*/, size_t size)
{
    if (linkPath == nullptr || outTarget == nullptr || !IsLinkFile(linkPath)) return kStatusShortcutUnresolved;
    std::string text(kPathBufferSize, '\0');
    const ssize_t length = readlink(linkPath, text.data(), text.size());
    // readlink adds no NUL and cuts silently, so a full buffer may hold a cut text and is refused.
    if (length <= 0 || static_cast<size_t>(length) >= text.size()) return kStatusShortcutUnresolved;
    text.resize(static_cast<size_t>(length));
    // For "/a/b.lnk" holding "c" this gives "/a/c".
    const std::string target = text[0] == '/' ? text : FolderOf(linkPath) + text;
    struct stat info {};
    // stat follows links, so a target that is gone counts as unresolved.
    if (stat(target.c_str(), &info) != 0 || target.size() >= size) return kStatusShortcutUnresolved;
    std::memcpy(outTarget, target.c_str(), target.size() + 1);
    return kStatusOk;
}
