// Loading chunks: texts only. Lua takes a chunk whose first byte is ESC for
// precompiled code and undumps it unchecked: a damaged one asks for absurd
// amounts of memory or runs without end in C, where no cancel reaches, and a
// crafted one reads and writes outside the state. Every way a chunk comes in
// (a text run, a file run, loadstring, load, loadfile, dofile and require's
// search of Lua files) goes through one reader that refuses such a chunk
// before Lua looks at it. Lua's own loaders are replaced, not wrapped, so
// that no upvalue hands them back to a script.
#include "app/scripting/LuaScriptInternal.h"

#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A reader whose first piece is looked at before Lua sees it.
struct TextOnlyReader {
    lua_Reader reader;
    void* data;
    bool first = true;
    bool binary = false;
};

const char* ReadTextOnly(lua_State* state, void* data, size_t* size)
{
    auto* source = static_cast<TextOnlyReader*>(data);
    const char* piece = source->reader(state, source->data, size);
    // An empty piece ends the chunk: the first one with bytes decides.
    if (source->first && piece != nullptr && *size > 0) {
        source->first = false;
        if (piece[0] == LUA_SIGNATURE[0]) {
            source->binary = true;
            lua_pushstring(state, kScriptBinaryChunkRefused);
            lua_error(state);
        }
    }
    return piece;
}

// A text handed over whole.
struct TextPiece {
    const char* text;
    size_t size;
};

const char* ReadTextPiece(lua_State*, void* data, size_t* size)
{
    auto* piece = static_cast<TextPiece*>(data);
    *size = piece->size;
    piece->size = 0;
    return *size > 0 ? piece->text : nullptr;
}

// A file as Lua's loadfile reads it: a first line starting with '#' (a
// shell's line) is skipped, a line end standing in its place so that the
// lines keep their numbers.
struct FilePieces {
    FILE* file;
    bool lineEnd;
    char buffer[LUAL_BUFFERSIZE];
};

const char* ReadFilePiece(lua_State*, void* data, size_t* size)
{
    auto* pieces = static_cast<FilePieces*>(data);
    if (pieces->lineEnd) {
        pieces->lineEnd = false;
        *size = 1;
        return "\n";
    }
    if (std::feof(pieces->file)) return nullptr;
    *size = std::fread(pieces->buffer, 1, sizeof pieces->buffer, pieces->file);
    return *size > 0 ? pieces->buffer : nullptr;
}

// The error of a file that could not be opened or read, as Lua words it;
// LUA_ERRFILE.
int FileError(lua_State* state, const char* what, const char* name)
{
    lua_pushfstring(state, "cannot %s %s: %s", what, name, std::strerror(errno));
    return LUA_ERRFILE;
}

// luaL_loadfile refusing precompiled files; a null name reads the standard
// input.
int LoadFile(lua_State* state, const char* name)
{
    const std::string chunk = name != nullptr ? std::string("@") + name : std::string("=stdin");
    FilePieces pieces{name != nullptr ? std::fopen(name, "r") : stdin, false, {}};
    if (pieces.file == nullptr) return FileError(state, "open", name);
    int first = std::getc(pieces.file);
    if (first == '#') {
        pieces.lineEnd = true;
        while (first != EOF && first != '\n') first = std::getc(pieces.file);
        if (first == '\n') first = std::getc(pieces.file);
        // A precompiled file keeps no line to number.
        if (first == LUA_SIGNATURE[0]) pieces.lineEnd = false;
    }
    if (first != EOF) std::ungetc(first, pieces.file);
    const int loaded = ScriptLoad(state, ReadFilePiece, &pieces, chunk.c_str());
    const bool failed = std::ferror(pieces.file) != 0;
    if (name != nullptr) std::fclose(pieces.file);
    if (!failed) return loaded;
    lua_pop(state, 1);
    return FileError(state, "read", chunk.c_str() + 1);
}

// The answer of loadstring, load and loadfile: the function, or nil and the
// message.
int LoadAnswer(lua_State* state, int loaded)
{
    if (loaded == 0) return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// loadstring(text [, chunkname])
int LoadString(lua_State* state)
{
    size_t size = 0;
    const char* text = luaL_checklstring(state, 1, &size);
    const char* name = luaL_optstring(state, 2, text);
    return LoadAnswer(state, ScriptLoadBuffer(state, text, size, name));
}

// The pieces of load's function (argument 1); each is kept in slot 3 while
// Lua reads it.
const char* ReadFunctionPiece(lua_State* state, void*, size_t* size)
{
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1)) luaL_error(state, "reader function must return a string");
    lua_replace(state, 3);
    return lua_tolstring(state, 3, size);
}

// load(function [, chunkname])
int Load(lua_State* state)
{
    const char* name = luaL_optstring(state, 2, "=(load)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 3);
    return LoadAnswer(state, ScriptLoad(state, ReadFunctionPiece, nullptr, name));
}

// loadfile([name])
int LoadFileFunction(lua_State* state)
{
    return LoadAnswer(state, LoadFile(state, luaL_optstring(state, 1, nullptr)));
}

// dofile([name]): the chunk's results.
int DoFile(lua_State* state)
{
    const char* name = luaL_optstring(state, 1, nullptr);
    const int before = lua_gettop(state);
    if (LoadFile(state, name) != 0) return lua_error(state);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - before;
}

// require's search of Lua files (the second of package.loaders): the first
// readable file of package.path (the package table is upvalue 1) with the
// module's name, its dots as folders, in place of each '?'; a text that lists
// the files tried when there is none.
int SearchLuaFile(lua_State* state)
{
    const char* module = luaL_checkstring(state, 1);
    const std::string name = luaL_gsub(state, module, ".", "/");
    lua_getfield(state, lua_upvalueindex(1), "path");
    const char* path = lua_tostring(state, -1);
    if (path == nullptr) luaL_error(state, "'package.path' must be a string");
    std::string tried;
    for (const char* at = path; *at != '\0';) {
        if (*at == ';') {
            ++at;
            continue;
        }
        const char* end = std::strchr(at, ';');
        if (end == nullptr) end = at + std::strlen(at);
        std::string file(at, end);
        at = end;
        for (size_t mark = file.find('?'); mark != std::string::npos; mark = file.find('?', mark + name.size()))
            file.replace(mark, 1, name);
        if (FILE* readable = std::fopen(file.c_str(), "r")) {
            std::fclose(readable);
            if (LoadFile(state, file.c_str()) != 0)
                luaL_error(state, "error loading module '%s' from file '%s':\n\t%s", module, file.c_str(),
                           lua_tostring(state, -1));
            return 1;
        }
        tried += "\n\tno file '" + file + "'";
    }
    lua_pushlstring(state, tried.data(), tried.size());
    return 1;
}

} // namespace

int ScriptLoad(lua_State* state, lua_Reader reader, void* data, const char* name, bool* binary)
{
    TextOnlyReader textOnly{reader, data};
    const int loaded = lua_load(state, ReadTextOnly, &textOnly, name);
    if (binary != nullptr) *binary = textOnly.binary;
    return loaded;
}

int ScriptLoadBuffer(lua_State* state, const char* text, size_t size, const char* name)
{
    TextPiece piece{text, size};
    return ScriptLoad(state, ReadTextPiece, &piece, name);
}

void ScriptLoadOnlyTexts(lua_State* state)
{
    lua_register(state, "loadstring", LoadString);
    lua_register(state, "load", Load);
    lua_register(state, "loadfile", LoadFileFunction);
    lua_register(state, "dofile", DoFile);
    lua_getglobal(state, "package");
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "loaders");
        if (lua_istable(state, -1)) {
            lua_pushvalue(state, -2);
            lua_pushcclosure(state, SearchLuaFile, 1);
            lua_rawseti(state, -2, 2);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}
