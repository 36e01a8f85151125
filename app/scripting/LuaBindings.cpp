// The document functions of the Lua state. A document reaches a script as
// light user data; before any use its pointer is checked against the live
// documents, so a closed document or an unrelated user data (io.stdout) is a
// wrong call, never a dereference. Exceptions of ours never cross Lua's
// protected calls (they would come back as a meaningless error object): each
// function turns them into a Lua error. Lua's own errors are C++ exceptions
// of another type and pass through untouched.
#include "app/scripting/LuaScript.h"
#include "app/scripting/LuaScriptInternal.h"
#include "app/scripting/ScriptPaths.h"

#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/AtomicFile.h"
#include "foundation/Files/PathLimits.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/StatusDetail.h"
#include "ui/Dialogs/Alerts.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

ScriptBridge* gBridge = nullptr;
// Documents newdoc made without a window; the state's reset frees those that
// no window took over meanwhile.
std::vector<THandleColor*> gWindowless;

ScriptBridge& Bridge()
{
    return gBridge != nullptr ? *gBridge : *ScriptWindowBridge();
}

// Largest patch count of a new document.
constexpr double kMaxNewCount = 32767;

// Raises the usage text (with the caller's place) and does not return.
[[noreturn]] void Usage(lua_State* state, const char* text)
{
    luaL_error(state, "%s", text);
    std::abort();  // luaL_error never returns
}

// Argument i as a document: null for a null light user data; a usage error
// for anything that is no live document.
THandleColor* ToDocument(lua_State* state, int i, const char* usage)
{
    if (!lua_isuserdata(state, i)) Usage(state, usage);
    void* pointer = lua_touserdata(state, i);
    if (pointer == nullptr && lua_islightuserdata(state, i)) return nullptr;
    if (!DocumentIsLive(pointer)) Usage(state, usage);
    return static_cast<THandleColor*>(pointer);
}

double ToNumber(lua_State* state, int i, const char* usage)
{
    if (!lua_isnumber(state, i)) Usage(state, usage);
    return lua_tonumber(state, i);
}

const char* ToText(lua_State* state, int i, const char* usage)
{
    if (!lua_isstring(state, i)) Usage(state, usage);
    return lua_tostring(state, i);
}

// Patch indices: rounded (x + 0.5, toward zero) or truncated; -1 when the
// number is no index at all (NaN, out of range).
int32_t Index(double value, bool round)
{
    const double index = std::trunc(round ? value + 0.5 : value);
    if (!(index >= INT32_MIN && index <= INT32_MAX)) return -1;
    return static_cast<int32_t>(index);
}

void PushDocument(lua_State* state, THandleColor* document)
{
    lua_pushlightuserdata(state, document);
}

int ChannelCount(THandleColor* document)
{
    return document == nullptr ? 0 : ColorGetChannelCount(document->GetColorDataType());
}

std::string Title(THandleColor* document)
{
    std::string title;
    if (document != nullptr && Bridge().GetTitle(document, &title) != kStatusOk) title.clear();
    return title.substr(0, 255);
}

// The codes the colour kernel knows, for new documents.
bool IsKnownType(ColorDataType type)
{
    static constexpr ColorDataType kOthers[] = {
        kColorKel, kColorKelx, kColorRGB, kColorRGBL, kColorCMY, kColorCMYK, kColorGray, kColorGrayInverted,
        kColorHSV, kColorHLS, kColorYCbr, kColorLabK, kColorLabS, kColorDens, kColorStat, kColorNrm1,
        kColorNrm3, kColorNrm4, kColorSpkt, kColorMCH2, kColorMCH3, kColorMCH4, kColorMCH5, kColorMCH6,
        kColorMCH7, kColorMCH8, kColorLabm, kColorLChm, kColorRGB2, kColorCie1, kColorLMSh, kColorLMSj,
    };
    if (ColorIsColorimetric(type) || ColorIsNColorTag(type)) return true;
    for (ColorDataType known : kOthers) {
        if (known == type) return true;
    }
    return false;
}

int CurrentDoc(lua_State* state)
{
    THandleColor* document = Bridge().CurrentDocument();
    PushDocument(state, DocumentIsLive(document) ? document : nullptr);
    return 1;
}

int GetTitle(lua_State* state)
{
    THandleColor* document = ToDocument(state, 1, "usage: title = gettitle(doc)");
    lua_pushstring(state, Title(document).c_str());
    return 1;
}

int GetDataType(lua_State* state)
{
    THandleColor* document = ToDocument(state, 1, "usage: datatype = getdatatype(doc)");
    char text[5] = "";
    if (document != nullptr) ColorTagToText(document->GetColorDataType(), text);
    lua_pushstring(state, text);
    return 1;
}

int GetChannels(lua_State* state)
{
    constexpr const char* kUsage = "usage: n = getchannels( doc or datatype)";
    int count = 0;
    if (lua_isuserdata(state, 1)) {
        count = ChannelCount(ToDocument(state, 1, kUsage));
    } else {
        count = ColorGetChannelCount(ColorTagFromText(ToText(state, 1, kUsage)));
    }
    lua_pushnumber(state, count);
    return 1;
}

int SetTitle(lua_State* state)
{
    constexpr const char* kUsage = "usage: settitle( doc, title)";
    THandleColor* document = ToDocument(state, 1, kUsage);
    const char* title = ToText(state, 2, kUsage);
    if (document != nullptr) Bridge().SetTitle(document, title);
    return 0;
}

int GetCount(lua_State* state)
{
    THandleColor* document = ToDocument(state, 1, "usage: n = getcount(doc)");
    lua_pushnumber(state, document == nullptr ? 0 : document->GetCount());
    return 1;
}

// The arguments of getcolor and setcolor: document, rounded index, table.
struct PatchCall {
    THandleColor* document;
    int32_t index;
    bool spectral;
    int count;  // values at keys 0..count-1
};

PatchCall PatchArguments(lua_State* state, const char* usage)
{
    PatchCall call{ToDocument(state, 1, usage), Index(ToNumber(state, 2, usage), true), false, 0};
    if (!lua_istable(state, 3)) Usage(state, usage);
    if (call.document != nullptr) {
        call.spectral = call.document->GetColorDataType() == kColorSpkt;
        call.count = call.spectral ? kSpectrumBands : std::min(ChannelCount(call.document), kColorValueChannels);
    }
    return call;
}

int GetColor(lua_State* state)
{
    const PatchCall call = PatchArguments(state, "usage: getcolor( doc, i, c)");
    if (call.document == nullptr) return 0;
    double values[kSpectrumBands] = {};
    const StatusCode status = call.spectral ? call.document->GetSpectrum(call.index, values)
                                            : call.document->GetColor(call.index, values);
    // A patch that cannot be read leaves the table as it was.
    if (status != kStatusOk) return 0;
    for (int channel = 0; channel < call.count; ++channel) {
        lua_pushnumber(state, values[channel]);
        lua_rawseti(state, 3, channel);
    }
    return 0;
}

int SetColor(lua_State* state)
{
    const PatchCall call = PatchArguments(state, "usage: setcolor( doc, i, c)");
    if (call.document == nullptr) return 0;
    double values[kSpectrumBands] = {};
    for (int channel = 0; channel < call.count; ++channel) {
        lua_rawgeti(state, 3, channel);
        values[channel] = lua_tonumber(state, -1);  // missing or no number: 0
        lua_pop(state, 1);
    }
    // A NaN, an infinity ("nan" and "inf" convert as well) or numbers that
    // are no colour on the document's scale never reach the patch: the
    // script stops with words that name them, as a typed patch is refused.
    const bool finite = std::all_of(values, values + call.count, [](double v) { return std::isfinite(v); });
    if (call.spectral && !finite) {
        const std::string words = ColorFaultWords(ColorFault::kNotFinite,
                                                  DocumentPatchSubject(call.document, call.index), kColorSpkt, values);
        luaL_error(state, "setcolor: %s", words.c_str());
    }
    if (!call.spectral &&
        DocumentCheckPatchColour(call.document, call.index, call.document->GetColorDataType(), values) != kStatusOk)
        luaL_error(state, "setcolor: %s", StatusDetailOf(kStatusMathOutOfRange).c_str());
    StatusCode status;
    if (call.spectral) {
        status = call.document->SetSpectrum(call.index, values);
    } else {
        ColorValue value{};
        std::copy(values, values + call.count, value.values);
        value.type = call.document->GetColorDataType();
        status = call.document->SetColor(call.index, value);
    }
    if (status == kStatusOk) Bridge().InvalidatePatch(call.document, call.index);
    return 0;
}

int GetSelection(lua_State* state)
{
    constexpr const char* kUsage = "usage: state = getselection( doc, i)";
    THandleColor* document = ToDocument(state, 1, kUsage);
    const int32_t index = Index(ToNumber(state, 2, kUsage), true);
    bool on = false;
    if (document != nullptr && Bridge().GetSelection(document, index, &on) != kStatusOk) on = false;
    lua_pushboolean(state, on);
    return 1;
}

int SetSelection(lua_State* state)
{
    constexpr const char* kUsage = "usage: setselection( doc, i, state)";
    THandleColor* document = ToDocument(state, 1, kUsage);
    const int32_t index = Index(ToNumber(state, 2, kUsage), true);
    if (!lua_isboolean(state, 3)) Usage(state, kUsage);
    if (document != nullptr) Bridge().SetSelection(document, index, lua_toboolean(state, 3) != 0);
    return 0;
}

int KeloScript(lua_State* state)
{
    Bridge().RunCommandScript(ToText(state, 1, "usage: keloscript( text)"));
    return 0;
}

int NewDoc(lua_State* state)
{
    constexpr const char* kUsage = "usage: doc = newdoc( datatype, count, height [,title])";
    const ColorDataType type = ColorTagFromText(ToText(state, 1, kUsage));
    const double count = std::trunc(ToNumber(state, 2, kUsage) + 0.5);
    const int32_t height = Index(ToNumber(state, 3, kUsage), true);
    const char* title = lua_gettop(state) == 4 && lua_type(state, 4) == LUA_TSTRING ? lua_tostring(state, 4) : nullptr;
    if (!(count >= 0 && count <= kMaxNewCount) || !IsKnownType(type)) Usage(state, kUsage);
    THandleTC prototype;
    THandleColor* document = prototype.NewInstance();
    if (document == nullptr) {
        PushDocument(state, nullptr);
        return 1;
    }
    ColorDataSet* set = DataSetCreate(type, static_cast<int32_t>(count), height);
    if (set == nullptr || document->SetDataSet(set) != kStatusOk) {
        if (set != nullptr) DataSetFree(set);
        document->Release();
        PushDocument(state, nullptr);
        return 1;
    }
    if (title == nullptr) gWindowless.push_back(document);
    if (title != nullptr && Bridge().ShowDocument(document, title) != kStatusOk) {
        // The window refused it; nothing else owns it.
        if (DocumentIsLive(document) && !Bridge().HasWindow(document)) document->Release();
        PushDocument(state, nullptr);
        return 1;
    }
    PushDocument(state, document);
    return 1;
}

int FindDoc(lua_State* state)
{
    THandleColor* document = Bridge().FindByTitle(ToText(state, 1, "usage: doc = finddoc( title)"));
    PushDocument(state, DocumentIsLive(document) ? document : nullptr);
    return 1;
}

int ReplaceDoc(lua_State* state)
{
    constexpr const char* kUsage = "usage: replacedoc( old, new)";
    THandleColor* old = ToDocument(state, 1, kUsage);
    THandleColor* document = ToDocument(state, 2, kUsage);
    if (old == document) return 0;
    // A document another window shows would then have two owners.
    if (document != nullptr && Bridge().HasWindow(document)) Usage(state, kUsage);
    if (old != nullptr && document != nullptr && Bridge().HasWindow(old)) Bridge().ReplaceDocument(old, document);
    return 0;
}

int GetName(lua_State* state)
{
    constexpr const char* kUsage = "usage: name = getname( doc, i)";
    THandleColor* document = ToDocument(state, 1, kUsage);
    const int32_t index = Index(ToNumber(state, 2, kUsage), false);
    char name[256] = "";
    if (document != nullptr && document->GetPatchName(index, name, sizeof name) != kStatusOk) name[0] = '\0';
    name[sizeof name - 1] = '\0';
    lua_pushstring(state, name);
    return 1;
}

int SetName(lua_State* state)
{
    constexpr const char* kUsage = "usage: setname( doc, i, name)";
    THandleColor* document = ToDocument(state, 1, kUsage);
    const int32_t index = Index(ToNumber(state, 2, kUsage), false);
    const char* name = ToText(state, 3, kUsage);
    if (document == nullptr) return 0;
    char before[256] = "", after[256] = "";
    document->GetPatchName(index, before, sizeof before);
    document->SetPatchName(index, name);
    document->GetPatchName(index, after, sizeof after);
    // A patch renamed is a change to keep, as a renaming in the window is (a
    // picture's pixels have no names to change).
    if (std::strncmp(before, after, sizeof before) != 0) {
        document->SetModified(1);
        Bridge().InvalidatePatch(document, index);
    }
    return 0;
}

// The messages name a file as the script wrote it; the file itself is the one
// the script means (ScriptPathOf: a relative path in the script's folder).
int Run(lua_State* state)
{
    const char* path = ToText(state, 1, "usage: run( filename)");
    bool opened = false;
    const int ran = ScriptRunFile(state, ScriptPathOf(path).c_str(), &opened);
    if (!opened) luaL_error(state, "can't open %s", path);
    if (ran < 0) luaL_error(state, "%s: %s", path, kScriptBinaryChunkRefused);
    return 0;
}

// A path that a command receives in a buffer of the fixed size, where a longer
// one would be cut to another file's name; empty then.
std::string CommandPathOf(const char* path)
{
    std::string file = ScriptPathOf(path);
    if (file.size() > kPathMaxLength) file.clear();
    return file;
}

int Open(lua_State* state)
{
    const char* path = ToText(state, 1, "usage: open( filename)");
    const std::string file = CommandPathOf(path);
    if (file.empty() || Bridge().OpenFile(file.c_str()) != kStatusOk) luaL_error(state, "can't open file: %s", path);
    return 0;
}

int Close(lua_State* state)
{
    THandleColor* document = ToDocument(state, 1, "usage: close( doc)");
    if (document != nullptr && Bridge().HasWindow(document)) Bridge().CloseDocument(document);
    return 0;
}

int Export(lua_State* state)
{
    constexpr const char* kUsage = "usage: export( doc, filename)";
    THandleColor* document = ToDocument(state, 1, kUsage);
    const char* path = ToText(state, 2, kUsage);
    if (document == nullptr || !Bridge().HasWindow(document)) return 0;
    AtomicForgetSaveFailure();
    const std::string file = CommandPathOf(path);
    const StatusCode status = file.empty() ? StatusCode{kStatusFileCannotOpen}
                                           : Bridge().ExportDocument(document, file.c_str());
    if (status == kStatusOk) return 0;
    // A refusal of the system (a full disk) is logged with its reason, as the
    // alert would say it; the error itself stays what scripts expect.
    if (const std::string reason = UiSaveFailureWords(status, file.c_str()); !reason.empty())
        LogPrintf(0, "%s\n", reason.c_str());
    luaL_error(state, "can't export to file: %s", path);
    return 0;
}

int MenuCmd(lua_State* state)
{
    Bridge().MenuCommand(ToText(state, 1, "usage: menucmd( name)"));
    return 0;
}

// Runs a function and turns an exception of ours into a Lua error. The
// message is copied out of the handler first, so that raising happens with
// no exception in flight.
template <lua_CFunction Function>
int Guarded(lua_State* state)
{
    char message[256];
    try {
        return Function(state);
    } catch (const std::bad_alloc&) {
        std::snprintf(message, sizeof message, "not enough memory");
    } catch (const std::exception& error) {
        std::snprintf(message, sizeof message, "%s", error.what());
    }
    return luaL_error(state, "%s", message);
}

// A function of Lua's libraries (upvalue 1) whose first arguments (as many as
// upvalue 2 says) name files where they are texts: a relative name is taken
// as a path of the script (ScriptPathOf). When upvalue 3 is true the function
// runs the file it names (dofile), whose own paths are then taken in its folder.
// When upvalue 4 is true only a name with a '/' is a path: a bare library
// name is searched by the system (loadlib), never in the current folder.
int WithScriptPaths(lua_State* state)
{
    const int paths = static_cast<int>(lua_tonumber(state, lua_upvalueindex(2)));
    const bool slashOnly = lua_toboolean(state, lua_upvalueindex(4)) != 0;
    for (int i = 1; i <= paths && i <= lua_gettop(state); ++i) {
        if (!lua_isstring(state, i)) continue;  // a file handle, or nothing
        if (slashOnly && std::strchr(lua_tostring(state, i), '/') == nullptr) continue;
        const std::string path = ScriptPathOf(lua_tostring(state, i));
        lua_pushlstring(state, path.data(), path.size());
        lua_replace(state, i);
    }
    std::optional<ScriptFileScope> runs;
    if (lua_toboolean(state, lua_upvalueindex(3)) && lua_gettop(state) >= 1 && lua_isstring(state, 1))
        runs.emplace(lua_tostring(state, 1));
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

struct PathFunction {
    const char* table;  // null: a global
    const char* name;
    int paths;
    bool runsFile;
    bool slashOnly = false;
};

// Every function of the libraries that opens, writes, removes, runs or loads
// a file by name. (Shell commands and require: LuaScriptFolders.cpp.)
constexpr PathFunction kPathFunctions[] = {
    {"io", "open", 1, false},   {"io", "lines", 1, false},   {"io", "input", 1, false},
    {"io", "output", 1, false}, {"os", "remove", 1, false},  {"os", "rename", 2, false},
    {nullptr, "dofile", 1, true}, {nullptr, "loadfile", 1, false},
    {"package", "loadlib", 1, false, true},
};

struct Binding {
    const char* name;
    lua_CFunction function;
};

constexpr Binding kBindings[] = {
    {"currentdoc", Guarded<CurrentDoc>}, {"gettitle", Guarded<GetTitle>},
    {"getdatatype", Guarded<GetDataType>}, {"getchannels", Guarded<GetChannels>},
    {"settitle", Guarded<SetTitle>}, {"getcount", Guarded<GetCount>},
    {"getcolor", Guarded<GetColor>}, {"setcolor", Guarded<SetColor>},
    {"getselection", Guarded<GetSelection>}, {"setselection", Guarded<SetSelection>},
    {"keloscript", Guarded<KeloScript>}, {"newdoc", Guarded<NewDoc>},
    {"finddoc", Guarded<FindDoc>}, {"replacedoc", Guarded<ReplaceDoc>},
    {"getname", Guarded<GetName>}, {"setname", Guarded<SetName>},
    {"run", Guarded<Run>}, {"open", Guarded<Open>},
    {"close", Guarded<Close>}, {"export", Guarded<Export>},
    {"menucmd", Guarded<MenuCmd>},
};
static_assert(std::size(kBindings) == 21);

} // namespace

ScriptBridge& ScriptCurrentBridge() { return Bridge(); }

ScriptBridge* ScriptSetBridge(ScriptBridge* bridge)
{
    ScriptBridge* previous = gBridge;
    gBridge = bridge;
    return previous;
}

void ScriptReleaseWindowless()
{
    for (THandleColor* document : gWindowless) {
        if (DocumentIsLive(document) && !Bridge().HasWindow(document)) document->Release();
    }
    gWindowless.clear();
}

void ScriptTakePathsInScriptFolders(lua_State* state)
{
    for (const PathFunction& function : kPathFunctions) {
        const int table = lua_gettop(state) + 1;
        if (function.table != nullptr) {
            lua_getglobal(state, function.table);
        } else {
            lua_pushvalue(state, LUA_GLOBALSINDEX);
        }
        if (lua_istable(state, table)) {
            lua_getfield(state, table, function.name);
            if (lua_isfunction(state, -1)) {
                lua_pushnumber(state, function.paths);
                lua_pushboolean(state, function.runsFile);
                lua_pushboolean(state, function.slashOnly);
                lua_pushcclosure(state, Guarded<WithScriptPaths>, 4);
                lua_setfield(state, table, function.name);
            } else {
                lua_pop(state, 1);
            }
        }
        lua_settop(state, table - 1);
    }
}

void ScriptRegisterBindings(lua_State* state)
{
    for (const Binding& binding : kBindings) {
        lua_pushstring(state, binding.name);
        lua_pushcclosure(state, binding.function, 0);
        lua_settable(state, LUA_GLOBALSINDEX);
    }
}

int ScriptPrint(lua_State* state)
{
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) LogPrintf(0, "\t");
        const int type = lua_type(state, i);
        if (type == LUA_TNUMBER || type == LUA_TSTRING) {
            LogPrintf(0, "%s", lua_tostring(state, i));
        } else if (type == LUA_TNIL) {
            LogPrintf(0, "nil");
        } else if (type == LUA_TBOOLEAN) {
            LogPrintf(0, "%s", lua_toboolean(state, i) ? "true" : "false");
        } else if ((type == LUA_TLIGHTUSERDATA || type == LUA_TUSERDATA) && DocumentIsLive(lua_touserdata(state, i))) {
            LogPrintf(0, "doc: %s", Title(static_cast<THandleColor*>(lua_touserdata(state, i))).c_str());
        } else {
            LogPrintf(0, "%s:%p", lua_typename(state, type), lua_topointer(state, i));
        }
    }
    LogPrintf(0, "\n");
    return 0;
}
