// The shell commands and modules of a script in the folder its other paths
// are taken in (ScriptFolder): the process's current folder is the program's,
// which holds nothing of the user's, so os.execute and io.popen run their
// command there and require searches the relative entries of its paths
// there, as a user who keeps a script beside its files expects.
#include "app/scripting/LuaScriptInternal.h"
#include "app/scripting/ScriptPaths.h"

#include <lua.hpp>

#include <string>

namespace {

// The folder as one word of the shell, quoted so that no character of it
// means anything to the shell.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// os.execute or io.popen of Lua's libraries (upvalue 1): the command
// (argument 1, when given) runs in the script's folder; where that folder is
// gone, nothing of the command runs and the shell ends with 127.
int RunInScriptFolder(lua_State* state)
{
    if (lua_gettop(state) >= 1 && lua_type(state, 1) == LUA_TSTRING) {
        const std::string folder = ScriptFolder();
        if (folder.empty()) return luaL_error(state, "no folder to run the command in");
        const std::string command = "cd -- " + ShellQuoted(folder) + " || exit 127\n" + lua_tostring(state, 1);
        lua_pushlstring(state, command.data(), command.size());
        lua_replace(state, 1);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// A search path of package.path's form with every relative template taken in
// the folder ("./?.lua" becomes "<folder>/?.lua"); without a folder the
// relative templates go, as a relative path names nothing then.
std::string TemplatesInFolder(const std::string& path, const std::string& folder)
{
    std::string result;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(';', start);
        std::string entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool keep = true;
        if (!entry.empty() && entry[0] != '/') {
            if (entry.compare(0, 2, "./") == 0) entry.erase(0, 2);
            keep = !folder.empty();
            entry = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + entry;
        }
        if (keep) result += (result.empty() ? "" : ";") + entry;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return result;
}

// require of Lua's libraries (upvalue 1) with package.path and package.cpath
// taken in the script's folder while it searches and loads. Afterwards they
// are as they were, unless the module loaded set them itself.
int RequireInScriptFolder(lua_State* state)
{
    const int arguments = lua_gettop(state);
    lua_getfield(state, LUA_GLOBALSINDEX, "package");
    const int package = lua_gettop(state);
    const char* const fields[2] = {"path", "cpath"};
    std::string kept[2], moved[2];
    bool changed[2] = {false, false};
    if (lua_istable(state, package)) {
        const std::string folder = ScriptFolder();
        for (int k = 0; k < 2; ++k) {
            lua_getfield(state, package, fields[k]);
            if (lua_type(state, -1) == LUA_TSTRING) {
                kept[k] = lua_tostring(state, -1);
                moved[k] = TemplatesInFolder(kept[k], folder);
                lua_pushlstring(state, moved[k].data(), moved[k].size());
                lua_setfield(state, package, fields[k]);
                changed[k] = true;
            }
            lua_pop(state, 1);
        }
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    for (int i = 1; i <= arguments; ++i) lua_pushvalue(state, i);
    const int status = lua_pcall(state, arguments, LUA_MULTRET, 0);
    for (int k = 0; k < 2; ++k) {
        if (!changed[k]) continue;
        lua_getfield(state, package, fields[k]);
        const bool untouched = lua_type(state, -1) == LUA_TSTRING && moved[k] == lua_tostring(state, -1);
        lua_pop(state, 1);
        if (!untouched) continue;
        lua_pushlstring(state, kept[k].data(), kept[k].size());
        lua_setfield(state, package, fields[k]);
    }
    if (status != 0) return lua_error(state);
    return lua_gettop(state) - package;
}

// Replaces table.name (a global when table is null) by the closure of
// function over it; nothing when there is no such function.
void Wrap(lua_State* state, const char* table, const char* name, lua_CFunction function)
{
    const int top = lua_gettop(state);
    if (table != nullptr) {
        lua_getfield(state, LUA_GLOBALSINDEX, table);
    } else {
        lua_pushvalue(state, LUA_GLOBALSINDEX);
    }
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, name);
        if (lua_isfunction(state, -1)) {
            lua_pushcclosure(state, function, 1);
            lua_setfield(state, -2, name);
        }
    }
    lua_settop(state, top);
}

} // namespace

void ScriptRunCommandsInScriptFolders(lua_State* state)
{
    Wrap(state, "os", "execute", RunInScriptFolder);
    Wrap(state, "io", "popen", RunInScriptFolder);
    Wrap(state, nullptr, "require", RequireInScriptFolder);
}
