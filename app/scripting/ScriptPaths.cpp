// The folders in which scripts' relative paths are taken: a stack of the
// script files that run inside one another, all on the user-interface thread.
#include "app/scripting/ScriptPaths.h"

#include "foundation/Files/PathLimits.h"
#include "foundation/System/SysUtils.h"

#include <vector>

namespace {

std::vector<std::string>& RunningScriptFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

// The folder part of an absolute path, without its last '/' ("/" for a file
// of the root).
std::string ScriptFolderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string JoinedScriptPath(const std::string& folder, const char* path)
{
    if (folder.empty()) return {};
    return folder + (folder.back() == '/' ? "" : "/") + path;
}

} // namespace

ScriptFileScope::ScriptFileScope(const char* scriptPath)
{
    std::string path = scriptPath != nullptr ? scriptPath : "";
    if (path.empty() || path[0] != '/') {
        char current[kPathBufferSize] = "";
        if (SysGetCurrentDir(current, sizeof current) == kStatusOk) path = JoinedScriptPath(current, path.c_str());
    }
    // A folder that cannot be told (the current folder gone) leaves relative
    // paths without a place: they name nothing rather than a guess.
    RunningScriptFolders().push_back(path.empty() || path[0] != '/' ? std::string() : ScriptFolderPart(path));
}

ScriptFileScope::~ScriptFileScope() { RunningScriptFolders().pop_back(); }

std::string ScriptFolder()
{
    const std::vector<std::string>& folders = RunningScriptFolders();
    return folders.empty() ? SysGetHomeFolder() : folders.back();
}

std::string ScriptPathOf(const char* path)
{
    if (path == nullptr || path[0] == '\0') return {};
    if (path[0] == '/') return path;
    return JoinedScriptPath(ScriptFolder(), path);
}
