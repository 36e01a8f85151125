// Lua's pattern functions (string.find, match, gmatch and gsub) with their
// work counted: a pattern that backtracks runs in C, out of reach of the
// instruction hook, and a short text can keep it busy for hours. These
// match exactly as the library's own do, but charge every step of the
// matcher to the run (ScriptChargeWork), so that the instruction limit and a
// cancel from the progress display stop them as they stop Lua code, and
// they refuse patterns nested deeper than the C stack should go.
#include "app/scripting/LuaScriptInternal.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace {

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int kMaxCaptures = 32;
constexpr ptrdiff_t kCaptureUnfinished = -1;
constexpr ptrdiff_t kCapturePosition = -2;
// Pattern items that recurse (captures, repetitions, optional items) may
// nest this deep.
constexpr int kMaxMatchDepth = 200;
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

struct MatchState {
    const char* sourceInit;
    const char* sourceEnd;
    lua_State* state;
    int level;
    int depth;
    ScriptWorkMeter meter;
    struct {
        const char* init;
        ptrdiff_t length;
    } capture[kMaxCaptures];
};

// One step of work, or count steps; every batch the run is charged (and may
// stop the script there).
void Step(MatchState* ms, int64_t count = 1) { ms->meter.Add(count); }

int CheckCapture(MatchState* ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].length == kCaptureUnfinished)
        return luaL_error(ms->state, "invalid capture index");
    return l;
}

int CaptureToClose(MatchState* ms)
{
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].length == kCaptureUnfinished) return level;
    return luaL_error(ms->state, "invalid pattern capture");
}

const char* ClassEnd(MatchState* ms, const char* p)
{
    switch (*p++) {
    case kEscape:
        if (*p == '\0') luaL_error(ms->state, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^') p++;
        do {  // look for a ']'
            if (*p == '\0') luaL_error(ms->state, "malformed pattern (missing ']')");
            Step(ms);
            if (*(p++) == kEscape && *p != '\0') p++;  // skip escapes (such as "%]")
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

bool MatchClass(int c, int cl)
{
    int result;
    switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c); break;
    case 'c': result = std::iscntrl(c); break;
    case 'd': result = std::isdigit(c); break;
    case 'l': result = std::islower(c); break;
    case 'p': result = std::ispunct(c); break;
    case 's': result = std::isspace(c); break;
    case 'u': result = std::isupper(c); break;
    case 'w': result = std::isalnum(c); break;
    case 'x': result = std::isxdigit(c); break;
    case 'z': result = c == 0; break;
    default: return cl == c;
    }
    if (std::isupper(cl)) result = !result;
    return result != 0;
}

bool MatchBracketClass(MatchState* ms, int c, const char* p, const char* ec)
{
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;  // skip the '^'
    }
    while (++p < ec) {
        Step(ms);
        if (*p == kEscape) {
            p++;
            if (MatchClass(c, Byte(*p))) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (Byte(*(p - 2)) <= c && c <= Byte(*p)) return sig;
        } else if (Byte(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

bool SingleMatch(MatchState* ms, int c, const char* p, const char* ep)
{
    Step(ms);
    switch (*p) {
    case '.': return true;  // any character
    case kEscape: return MatchClass(c, Byte(*(p + 1)));
    case '[': return MatchBracketClass(ms, c, p, ep - 1);
    default: return Byte(*p) == c;
    }
}

const char* Match(MatchState* ms, const char* s, const char* p);

// Match one level deeper; the depth is given back on the way out.
const char* MatchDeeper(MatchState* ms, const char* s, const char* p)
{
    if (++ms->depth > kMaxMatchDepth) luaL_error(ms->state, "pattern too complex");
    const char* result = Match(ms, s, p);
    --ms->depth;
    return result;
}

const char* MatchBalance(MatchState* ms, const char* s, const char* p)
{
    if (*p == '\0' || *(p + 1) == '\0') luaL_error(ms->state, "unbalanced pattern");
    if (*s != *p) return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int count = 1;
    while (++s < ms->sourceEnd) {
        Step(ms);
        if (*s == close) {
            if (--count == 0) return s + 1;
        } else if (*s == open) {
            count++;
        }
    }
    return nullptr;  // the text ends out of balance
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    ptrdiff_t i = 0;  // the most repetitions of the item
    while (s + i < ms->sourceEnd && SingleMatch(ms, Byte(*(s + i)), p, ep)) i++;
    // The rest of the pattern with as many repetitions as will do.
    while (i >= 0) {
        const char* result = MatchDeeper(ms, s + i, ep + 1);
        if (result != nullptr) return result;
        i--;
    }
    return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep)
{
    for (;;) {
        const char* result = MatchDeeper(ms, s, ep + 1);
        if (result != nullptr) return result;
        if (s < ms->sourceEnd && SingleMatch(ms, Byte(*s), p, ep))
            s++;  // one repetition more
        else
            return nullptr;
    }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what)
{
    const int level = ms->level;
    if (level >= kMaxCaptures) luaL_error(ms->state, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].length = what;
    ms->level = level + 1;
    const char* result = MatchDeeper(ms, s, p);
    if (result == nullptr) ms->level--;  // undo the capture
    return result;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p)
{
    const int l = CaptureToClose(ms);
    ms->capture[l].length = s - ms->capture[l].init;  // close the capture
    const char* result = MatchDeeper(ms, s, p);
    if (result == nullptr) ms->capture[l].length = kCaptureUnfinished;  // undo it
    return result;
}

const char* MatchCapture(MatchState* ms, const char* s, int l)
{
    l = CheckCapture(ms, l);
    // A position capture's length reads as the largest size, as in Lua's own
    // library, so a back-reference to it never matches; it is the attempt
    // that is charged then, not that length.
    const size_t length = static_cast<size_t>(ms->capture[l].length);
    if (static_cast<size_t>(ms->sourceEnd - s) < length) {
        Step(ms);
        return nullptr;
    }
    Step(ms, 1 + static_cast<int64_t>(length));
    return std::memcmp(ms->capture[l].init, s, length) == 0 ? s + length : nullptr;
}

const char* Match(MatchState* ms, const char* s, const char* p)
{
    for (;;) {  // the tail of the pattern loops instead of recursing
        Step(ms);
        switch (*p) {
        case '(':
            if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapturePosition);
            return StartCapture(ms, s, p + 1, kCaptureUnfinished);
        case ')':
            return EndCapture(ms, s, p + 1);
        case '\0':
            return s;  // the end of the pattern: a match
        case '$':
            if (*(p + 1) == '\0') return s == ms->sourceEnd ? s : nullptr;
            break;  // a '$' inside the pattern is a plain item
        case kEscape:
            if (*(p + 1) == 'b') {  // a balanced text
                s = MatchBalance(ms, s, p + 2);
                if (s == nullptr) return nullptr;
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {  // a frontier
                p += 2;
                if (*p != '[') luaL_error(ms->state, "missing '[' after '%%f' in pattern");
                const char* ep = ClassEnd(ms, p);
                const char previous = s == ms->sourceInit ? '\0' : *(s - 1);
                if (MatchBracketClass(ms, Byte(previous), p, ep - 1) || !MatchBracketClass(ms, Byte(*s), p, ep - 1))
                    return nullptr;
                p = ep;
                continue;
            }
            if (std::isdigit(Byte(*(p + 1)))) {  // a capture again (%1 to %9)
                s = MatchCapture(ms, s, Byte(*(p + 1)));
                if (s == nullptr) return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A pattern item, with its repetition if it has one.
        const char* ep = ClassEnd(ms, p);
        const bool m = s < ms->sourceEnd && SingleMatch(ms, Byte(*s), p, ep);
        switch (*ep) {
        case '?': {
            if (m) {
                const char* result = MatchDeeper(ms, s + 1, ep + 1);
                if (result != nullptr) return result;
            }
            p = ep + 1;
            continue;
        }
        case '*':
            return MaxExpand(ms, s, p, ep);
        case '+':
            return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-':
            return MinExpand(ms, s, p, ep);
        default:
            if (!m) return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}

void StartMatch(MatchState* ms, lua_State* state, const char* source, size_t length)
{
    ms->state = state;
    ms->sourceInit = source;
    ms->sourceEnd = source + length;
    ms->level = 0;
    ms->depth = 0;
    ms->meter = ScriptWorkMeter(state);
}

// Charges what a match left uncharged.
void FinishMatch(MatchState* ms) { ms->meter.Finish(); }

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e)
{
    if (i >= ms->level) {
        if (i == 0)  // no captures: the whole match
            lua_pushlstring(ms->state, s, static_cast<size_t>(e - s));
        else
            luaL_error(ms->state, "invalid capture index");
        return;
    }
    const ptrdiff_t length = ms->capture[i].length;
    if (length == kCaptureUnfinished) luaL_error(ms->state, "unfinished capture");
    if (length == kCapturePosition)
        lua_pushinteger(ms->state, ms->capture[i].init - ms->sourceInit + 1);
    else
        lua_pushlstring(ms->state, ms->capture[i].init, static_cast<size_t>(length));
}

int PushCaptures(MatchState* ms, const char* s, const char* e)
{
    const int levels = (ms->level == 0 && s != nullptr) ? 1 : ms->level;
    luaL_checkstack(ms->state, levels, "too many captures");
    for (int i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
    return levels;
}

// A position counted from the end when negative.
ptrdiff_t RelativePosition(ptrdiff_t position, size_t length)
{
    if (position < 0) position += static_cast<ptrdiff_t>(length) + 1;
    return position >= 0 ? position : 0;
}

// A plain search, its comparisons counted.
const char* FindPlain(MatchState* ms, const char* s1, size_t l1, const char* s2, size_t l2)
{
    if (l2 == 0) return s1;  // the empty text is everywhere
    if (l2 > l1) return nullptr;
    l2--;  // the first character is found by memchr
    l1 = l1 - l2;
    const char* init;
    while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
        Step(ms, (init - s1) / kScriptBulkBytesPerStep + 1 + static_cast<int64_t>(l2));
        init++;
        if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
        l1 -= static_cast<size_t>(init - s1);
        s1 = init;
    }
    return nullptr;
}

int FindAux(lua_State* state, bool find)
{
    size_t l1 = 0, l2 = 0;
    const char* s = luaL_checklstring(state, 1, &l1);
    const char* p = luaL_checklstring(state, 2, &l2);
    ptrdiff_t init = RelativePosition(luaL_optinteger(state, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > l1)
        init = static_cast<ptrdiff_t>(l1);
    MatchState ms;
    StartMatch(&ms, state, s, l1);
    if (find && (lua_toboolean(state, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
        const char* found = FindPlain(&ms, s + init, l1 - static_cast<size_t>(init), p, l2);
        FinishMatch(&ms);
        if (found != nullptr) {
            lua_pushinteger(state, found - s + 1);
            lua_pushinteger(state, static_cast<lua_Integer>(found - s + static_cast<ptrdiff_t>(l2)));
            return 2;
        }
    } else {
        const bool anchor = *p == '^';
        if (anchor) p++;
        const char* s1 = s + init;
        do {
            ms.level = 0;
            ms.depth = 0;
            const char* result = Match(&ms, s1, p);
            if (result != nullptr) {
                FinishMatch(&ms);
                if (find) {
                    lua_pushinteger(state, s1 - s + 1);  // start
                    lua_pushinteger(state, result - s);  // end
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, result);
            }
        } while (s1++ < ms.sourceEnd && !anchor);
        FinishMatch(&ms);
    }
    lua_pushnil(state);  // not found
    return 1;
}

int Find(lua_State* state) { return FindAux(state, true); }

int MatchFunction(lua_State* state) { return FindAux(state, false); }

int GmatchStep(lua_State* state)
{
    size_t length = 0;
    const char* s = lua_tolstring(state, lua_upvalueindex(1), &length);
    const char* p = lua_tostring(state, lua_upvalueindex(2));
    MatchState ms;
    StartMatch(&ms, state, s, length);
    for (const char* source = s + static_cast<size_t>(lua_tointeger(state, lua_upvalueindex(3)));
         source <= ms.sourceEnd; source++) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = Match(&ms, source, p);
        if (e != nullptr) {
            FinishMatch(&ms);
            lua_Integer next = e - s;
            if (e == source) next++;  // an empty match: on by one at least
            lua_pushinteger(state, next);
            lua_replace(state, lua_upvalueindex(3));
            return PushCaptures(&ms, source, e);
        }
    }
    FinishMatch(&ms);
    return 0;  // no more matches
}

int Gmatch(lua_State* state)
{
    luaL_checkstring(state, 1);
    luaL_checkstring(state, 2);
    lua_settop(state, 2);
    lua_pushinteger(state, 0);
    lua_pushcclosure(state, GmatchStep, 3);
    return 1;
}

// gsub's result grows by whole texts (a capture, the match, a value of the
// table or the function); a replacement can name them many times, so each
// copy is charged.
void AddCopiedText(MatchState* ms, luaL_Buffer* b, const char* text, size_t length)
{
    luaL_addlstring(b, text, length);
    Step(ms, static_cast<int64_t>(length) / kScriptBulkBytesPerStep);
}

// As AddCopiedText, for the value at the top of the stack (a text or a
// number), which goes.
void AddCopiedValue(MatchState* ms, luaL_Buffer* b)
{
    size_t length = 0;
    lua_tolstring(ms->state, -1, &length);
    luaL_addvalue(b);
    Step(ms, static_cast<int64_t>(length) / kScriptBulkBytesPerStep);
}

void AddString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    size_t length = 0;
    const char* replacement = lua_tolstring(ms->state, 3, &length);
    for (size_t i = 0; i < length; i++) {
        if (replacement[i] != kEscape) {
            luaL_addchar(b, replacement[i]);
            continue;
        }
        i++;  // skip the escape
        if (!std::isdigit(Byte(replacement[i]))) {
            luaL_addchar(b, replacement[i]);
        } else if (replacement[i] == '0') {
            AddCopiedText(ms, b, s, static_cast<size_t>(e - s));
        } else {
            PushOneCapture(ms, replacement[i] - '1', s, e);
            AddCopiedValue(ms, b);
        }
    }
    Step(ms, static_cast<int64_t>(length));
}

void AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e)
{
    lua_State* state = ms->state;
    switch (lua_type(state, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddString(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(state, 3);
        const int n = PushCaptures(ms, s, e);
        lua_call(state, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        lua_gettable(state, 3);
        break;
    default:
        break;
    }
    if (!lua_toboolean(state, -1)) {  // nil or false: the text as it was
        lua_pop(state, 1);
        lua_pushlstring(state, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(state, -1)) {
        luaL_error(state, "invalid replacement value (a %s)", luaL_typename(state, -1));
    }
    AddCopiedValue(ms, b);
}

int Gsub(lua_State* state)
{
    size_t sourceLength = 0;
    const char* source = luaL_checklstring(state, 1, &sourceLength);
    const char* p = luaL_checkstring(state, 2);
    const int type = lua_type(state, 3);
    const int most = luaL_optint(state, 4, static_cast<int>(sourceLength + 1));
    const bool anchor = *p == '^';
    if (anchor) p++;
    luaL_argcheck(state, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(state, &b);
    MatchState ms;
    StartMatch(&ms, state, source, sourceLength);
    int n = 0;
    while (n < most) {
        ms.level = 0;
        ms.depth = 0;
        const char* e = Match(&ms, source, p);
        if (e != nullptr) {
            n++;
            AddValue(&ms, &b, source, e);
        }
        if (e != nullptr && e > source)  // a match that is not empty: skip it
            source = e;
        else if (source < ms.sourceEnd)
            luaL_addchar(&b, *source++);
        else
            break;
        if (anchor) break;
    }
    AddCopiedText(&ms, &b, source, static_cast<size_t>(ms.sourceEnd - source));
    FinishMatch(&ms);
    luaL_pushresult(&b);
    lua_pushinteger(state, n);  // the number of replacements
    return 2;
}

} // namespace

void ScriptRegisterPatterns(lua_State* state)
{
    lua_getglobal(state, "string");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    const luaL_Reg functions[] = {{"find", Find}, {"match", MatchFunction}, {"gmatch", Gmatch}, {"gsub", Gsub}};
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(state, function.func);
        lua_setfield(state, -2, function.name);
    }
    // The old name of gmatch, where the library still has it.
    lua_getfield(state, -1, "gfind");
    const bool hasOldName = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (hasOldName) {
        lua_pushcfunction(state, Gmatch);
        lua_setfield(state, -2, "gfind");
    }
    lua_pop(state, 1);
}
