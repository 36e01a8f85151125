// The reader of the property-list text form: a tokenizer over single bytes
// (words, quoted texts with backslash escapes, "#" comments, and the line
// mode of language tables) and the reader that builds items and nested lists.
#include "foundation/PropertyLists/PropertyList.h"

#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

#include <cstring>
#include <string>
#include <unordered_set>

namespace {

// Nested lists deeper than this are refused, so that outside text cannot
// exhaust the stack.
constexpr int32_t kMaxNestingDepth = 512;
constexpr uint32_t kMaxTokenSize = 0x7FFFFFFFu;

enum class TokenState { Skip, Word, Quoted, Comment, Escape };

// How a token ended, beyond its status.
struct TokenInfo {
    bool quoted = false;       // it began with a double quote
    bool atLineEnd = false;    // a CR or LF ended it
    bool wordAtEnd = false;    // the data ended inside a bare word (complete)
};

// A byte source that stays at its end once it has reached it (a NUL byte
// ends the data for good, whatever follows it).
struct ByteSource {
    PListReadFunc read;
    void* context;
    bool ended = false;

    bool Next(char* byte)
    {
        if (ended) return false;
        uint32_t got = 0;
        uint8_t value = 0;
        if (read(context, 1, &got, &value) != kStatusOk || got == 0 || value == 0) {
            ended = true;
            return false;
        }
        *byte = static_cast<char>(value);
        return true;
    }
};

// Grows the token block to 2 x size + 100 bytes, keeping its contents.
bool GrowToken(char** token, uint32_t* size, uint32_t length)
{
    if (*size > (kMaxTokenSize - 100) / 2) return false;
    const uint32_t newSize = 2 * *size + 100;
    auto* grown = static_cast<char*>(MemAllocFixed(newSize));
    if (grown == nullptr) return false;
    if (*token != nullptr) MemMoveBlock(*token, grown, length);
    MemDispose(*token);
    *token = grown;
    *size = newSize;
    return true;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

StatusCode ReadToken(ByteSource& source, char** token, uint32_t* size, bool lineMode, TokenInfo* info)
{
    *info = TokenInfo{};
    uint32_t length = 0;
    if ((*token == nullptr || *size == 0) && !GrowToken(token, size, 0)) return kStatusUnexpectedEof;
    (*token)[0] = '\0';
    TokenState state = TokenState::Skip;
    for (;;) {
        char c = 0;
        if (!source.Next(&c)) {
            info->wordAtEnd = state == TokenState::Word;
            (*token)[length] = '\0';
            return kStatusUnexpectedEof;
        }
        bool store = false;
        bool done = false;
        switch (state) {
        case TokenState::Skip:
            if (IsLineEnd(c)) {
                done = lineMode;
                info->atLineEnd = lineMode;
            } else if (c == '"') {
                info->quoted = true;
                store = lineMode;
                state = lineMode ? TokenState::Word : TokenState::Quoted;
            } else if (c == '#') {
                state = lineMode ? TokenState::Word : TokenState::Comment;
            } else if (!IsBlank(c)) {
                info->quoted = false;
                store = true;
                state = TokenState::Word;
            }
            break;
        case TokenState::Word:
            if (IsLineEnd(c)) {
                done = true;
                info->atLineEnd = true;
            } else {
                done = IsBlank(c) && !lineMode;
                store = !done;
            }
            break;
        case TokenState::Quoted:
            if (c == '"') done = true;
            else if (c == '\\') state = TokenState::Escape;
            else store = true;
            break;
        case TokenState::Escape:
            store = true;
            state = TokenState::Quoted;
            break;
        case TokenState::Comment:
            if (IsLineEnd(c)) state = TokenState::Skip;
            break;
        }
        if (store) {
            if (length + 2 > *size && !GrowToken(token, size, length)) {
                (*token)[length] = '\0';
                return length == 0 ? kStatusUnexpectedEof : kStatusBufferTooSmall;
            }
            (*token)[length++] = c;
        }
        if (done) break;
    }
    (*token)[length] = '\0';
    return kStatusOk;
}

// A token block that frees itself.
struct TokenBuffer {
    char* data = nullptr;
    uint32_t size = 0;
    ~TokenBuffer() { MemDispose(data); }
};

class ListReader {
public:
    // With skipDamage set, a damaged item is passed over instead of ending the
    // read (see PListReadSkippingDamage).
    ListReader(PListReadFunc read, void* context, bool skipDamage)
        : source_{read, context}, skipDamage_(skipDamage)
    {
    }

    // Whether an item was passed over as damaged.
    bool Damaged() const { return damaged_; }

    // Reads items into the list up to its "}" (0) or the end of data (20207).
    StatusCode ReadItems(PropertyList* list, int32_t depth)
    {
        for (;;) {
            TokenInfo info;
            StatusCode status = NextKey(&info);
            const bool keyAtEnd = status == kStatusUnexpectedEof;
            if (status != kStatusOk && !(keyAtEnd && info.wordAtEnd)) return status;
            if (!info.quoted && std::strcmp(token_.data, "}") == 0) {
                // At the top a "}" closes nothing: what follows is still data.
                if (depth == 0 && skipDamage_ && !keyAtEnd) {
                    damaged_ = true;
                    continue;
                }
                return keyAtEnd ? kStatusUnexpectedEof : kStatusOk;
            }
            const std::string key = token_.data;
            if (list->lineMode != 0) status = ReadLineValue(list, key, keyAtEnd || info.atLineEnd);
            else if (!keyAtEnd) status = ReadValue(list, key, depth, info);
            if (keyAtEnd && status == kStatusOk) status = kStatusUnexpectedEof;
            if (status != kStatusOk) return status;
        }
    }

private:
    StatusCode Next(bool lineMode, TokenInfo* info)
    {
        return ReadToken(source_, &token_.data, &token_.size, lineMode, info);
    }

    // The next key: a token already read that turned out to begin an item, or
    // the next token.
    StatusCode NextKey(TokenInfo* info)
    {
        if (!pendingKey_) return Next(false, info);
        pendingKey_ = false;
        *info = pendingInfo_;
        return kStatusOk;
    }

    // A key followed by something other than "=": 20214, or, when damage is
    // skipped, the rest of the damaged line is passed over. A key alone on its
    // line is the damage by itself: the token after it begins the next item.
    StatusCode SkipDamagedItem(const TokenInfo& keyInfo, const TokenInfo& after)
    {
        if (!skipDamage_) return kStatusFileParse;
        damaged_ = true;
        if (keyInfo.atLineEnd) {
            pendingKey_ = true;
            pendingInfo_ = after;
            return kStatusOk;
        }
        char c = 0;
        bool more = !after.atLineEnd;
        while (more) more = source_.Next(&c) && !IsLineEnd(c);
        return source_.ended ? kStatusUnexpectedEof : kStatusOk;
    }

    // The rest of the line as a string; an empty one when the key ended it.
    StatusCode ReadLineValue(PropertyList* list, const std::string& key, bool keyEndedLine)
    {
        if (keyEndedLine) return PListSetString(list, key.c_str(), "");
        TokenInfo info;
        const StatusCode status = Next(true, &info);
        if (status != kStatusOk && status != kStatusUnexpectedEof) return status;
        const StatusCode stored = PListSetString(list, key.c_str(), token_.data);
        return stored != kStatusOk ? stored : status;
    }

    StatusCode ReadValue(PropertyList* list, const std::string& key, int32_t depth, const TokenInfo& keyInfo)
    {
        TokenInfo info;
        StatusCode status = Next(false, &info);
        const bool notEquals = std::strcmp(token_.data, "=") != 0;
        if (status != kStatusOk) {
            // A whole word that is no "=" at the very end is damage too.
            if (status == kStatusUnexpectedEof && info.wordAtEnd && notEquals && skipDamage_) damaged_ = true;
            return status;
        }
        if (notEquals) return SkipDamagedItem(keyInfo, info);
        status = Next(false, &info);
        const bool atEnd = status == kStatusUnexpectedEof;
        if (status != kStatusOk && !(atEnd && info.wordAtEnd)) return status;
        if (!info.quoted && std::strcmp(token_.data, "{") == 0) {
            if (depth + 1 >= kMaxNestingDepth) return kStatusFileParse;
            PropertyList* nested = PListGetList(list, key.c_str());
            if (nested == nullptr) {
                nested = PListGetOrAddList(list, key.c_str());
                if (nested == nullptr) return kStatusOutOfMemory;
                created_.insert(nested);
            }
            if (atEnd) return kStatusUnexpectedEof;
            return ReadItems(nested, depth + 1);
        }
        PropertyList* replaced = PListGetList(list, key.c_str());
        status = StoreValue(list, key, info.quoted);
        // A nested list made by this read and now replaced belongs to nobody.
        if (status == kStatusOk && replaced != nullptr && created_.count(replaced) != 0) PListFree(replaced, true);
        if (status == kStatusOk && atEnd) return kStatusUnexpectedEof;
        return status;
    }

    StatusCode StoreValue(PropertyList* list, const std::string& key, bool quoted)
    {
        const char* text = token_.data;
        if (!quoted) {
            if (StrCompareNoCase(text, "true") == 0) return PListSetBool(list, key.c_str(), true);
            if (StrCompareNoCase(text, "false") == 0) return PListSetBool(list, key.c_str(), false);
            int32_t value = 0;
            if (StrParseInt(text, &value, false)) return PListSetInt(list, key.c_str(), value);
        }
        return PListSetString(list, key.c_str(), text);
    }

    ByteSource source_;
    std::unordered_set<PropertyList*> created_;
    TokenBuffer token_;
    bool skipDamage_;
    bool damaged_ = false;
    bool pendingKey_ = false;
    TokenInfo pendingInfo_;
};

} // namespace

StatusCode PListReadToken(PListReadFunc reader, void* context, char** token, uint32_t* size, bool lineMode,
                          bool* quoted)
{
    if (reader == nullptr || token == nullptr || size == nullptr) return kStatusIllegalArgument;
    ByteSource source{reader, context};
    TokenInfo info;
    const StatusCode status = ReadToken(source, token, size, lineMode, &info);
    if (quoted != nullptr) *quoted = info.quoted;
    return status;
}

StatusCode PListRead(PropertyList* list, PListReadFunc reader, void* context)
{
    if (list == nullptr || reader == nullptr) return kStatusIllegalArgument;
    ListReader in(reader, context, false);
    const StatusCode status = in.ReadItems(list, 0);
    if (status == kStatusUnexpectedEof) return kStatusOk;
    return status;
}

StatusCode PListReadSkippingDamage(PropertyList* list, PListReadFunc reader, void* context)
{
    if (list == nullptr || reader == nullptr) return kStatusIllegalArgument;
    ListReader in(reader, context, true);
    StatusCode status = in.ReadItems(list, 0);
    if (status == kStatusUnexpectedEof) status = kStatusOk;
    return status == kStatusOk && in.Damaged() ? StatusCode{kStatusFileParse} : status;
}

StatusCode PListMemoryReader(void* context, uint32_t count, uint32_t* outCount, void* buffer)
{
    auto* range = static_cast<PListMemoryRange*>(context);
    if (outCount != nullptr) *outCount = 0;
    if (range == nullptr || buffer == nullptr) return kStatusIllegalArgument;
    if (range->position >= range->size) return kStatusUnexpectedEof;
    const uint32_t n = count < range->size - range->position ? count : range->size - range->position;
    MemMoveBlock(static_cast<const uint8_t*>(range->address) + range->position, buffer, n);
    range->position += n;
    if (outCount != nullptr) *outCount = n;
    return kStatusOk;
}

StatusCode PListReadFromMemory(PropertyList* list, const void* address, uint32_t size)
{
    PListMemoryRange range{address, address != nullptr ? size : 0, 0};
    return PListRead(list, PListMemoryReader, &range);
}

StatusCode PListReadFromHandle(PropertyList* list, MemHandle handle)
{
    if (handle == nullptr) return kStatusIllegalArgument;
    const size_t size = MemGetSize(handle);
    if (size > UINT32_MAX) return kStatusIllegalArgument;
    const void* data = MemLock(handle);
    const StatusCode status = PListReadFromMemory(list, data, static_cast<uint32_t>(size));
    MemUnlock(handle);
    return status;
}
