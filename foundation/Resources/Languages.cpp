// Loading language tables through the resource search, and looking messages
// up in them. Texts handed out are kept in a pool of their own, so that a
// later language load cannot take them away from a caller still holding one.
#include "foundation/Resources/Languages.h"

#include "foundation/Resources/LanguageTables.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Resources.h"

#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// Per-module state: the loaded tables (a list of nested lists, the loaded
// language first), and every text handed out so far.
PropertyList* g_languages = nullptr;
std::unordered_set<std::string> g_handedOut;

constexpr const char* kMissingText = "-";
constexpr const char* kEnglish = "English";

// A copy of the text that lives as long as the process; "-" without memory.
const char* KeepForCaller(const char* text)
{
    try {
        return g_handedOut.insert(text).first->c_str();
    } catch (const std::bad_alloc&) {
        return kMissingText;
    }
}

void TrimTrailingBlanks(char* text)
{
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
}

// The text of a message in the loaded tables, trimmed where it is stored;
// null when no table has it.
char* StoredText(int32_t number)
{
    char key[16];
    const auto [end, error] = std::to_chars(key, key + sizeof key - 1, number);
    *end = '\0';
    for (int32_t i = 0; i < g_languages->count; ++i) {
        if (PListGetKindAt(g_languages, i) != kPListList) continue;
        const auto* table = reinterpret_cast<const PropertyList*>(PListGetValueAt(g_languages, i));
        if (PListGetKind(table, key) != kPListString) continue;
        char* text = reinterpret_cast<char*>(PListGetValue(table, key));
        TrimTrailingBlanks(text);
        return text;
    }
    return nullptr;
}

// Parses a loaded text and stores it under the name; frees the text.
StatusCode AddTable(PropertyList* state, const char* name, MemHandle text)
{
    PropertyList* table = LangParseTable(text, name);
    MemDispose(text);
    if (table == nullptr) return kStatusOutOfMemory;
    const StatusCode status = PListSet(state, name, kPListList, reinterpret_cast<PListValue>(table));
    if (status != kStatusOk) PListFree(table, true);
    return status;
}

StatusCode LoadText(const std::string& name, MemHandle* text)
{
    return ResLoadNamed(nullptr, kResKindText, name.c_str(), text);
}

} // namespace

StatusCode LangLoad(const char* language)
{
    if (language == nullptr) return kStatusIllegalArgument;
    PListFree(g_languages, true);
    g_languages = nullptr;

    MemHandle own = nullptr;
    MemHandle english = nullptr;
    bool ownFound = LoadText(std::string(language) + "Language", &own) == kStatusOk ||
                    LoadText("DefaultLanguage", &own) == kStatusOk;
    StatusCode status = kStatusOk;
    if (!ownFound || std::strstr(language, kEnglish) == nullptr) {
        const StatusCode englishStatus = LoadText("EnglishLanguage", &english);
        if (!ownFound) status = englishStatus;
    }

    PropertyList* state = PListCreate();
    if (state == nullptr) {
        MemDispose(own);
        MemDispose(english);
        return kStatusOutOfMemory;
    }
    StatusCode added = kStatusOk;
    if (own != nullptr) added = AddTable(state, language, own);
    if (english != nullptr) {
        const StatusCode englishAdded = AddTable(state, kEnglish, english);
        if (added == kStatusOk) added = englishAdded;
    }
    g_languages = state;
    return added != kStatusOk ? added : status;
}

bool LangIsLoaded(const char* language)
{
    return language != nullptr && PListHasKey(g_languages, language);
}

const char* LangGetString(int32_t number)
{
    if (g_languages == nullptr) LangLoad(kEnglish);
    if (g_languages == nullptr) return kMissingText;
    const char* text = StoredText(number);
    return text != nullptr ? KeepForCaller(text) : kMissingText;
}

StatusCode LangCopyString(int32_t number, char* buffer, size_t size)
{
    if (buffer == nullptr) return kStatusIllegalArgument;
    if (size == 0) return kStatusBufferTooSmall;
    const char* text = LangGetString(number);
    const bool missing = text == kMissingText;
    const size_t length = std::strlen(text);
    const size_t copied = length < size ? length : size - 1;
    std::memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    if (missing) return kStatusMiscError;
    return copied < length ? StatusCode{kStatusBufferTooSmall} : StatusCode{kStatusOk};
}

PropertyList* LangParseTable(MemHandle block, const char* language)
{
    PropertyList* table = PListCreate();
    if (table == nullptr) return nullptr;
    PListSetLineMode(table, true);
    if (block != nullptr) PListReadFromHandle(table, block);
    for (int32_t i = 0; i < table->count; ++i)
        if (PListGetKindAt(table, i) == kPListString)
            LangFixText(reinterpret_cast<char*>(PListGetValueAt(table, i)), language);
    return table;
}

void LangFixText(char* text, const char* language)
{
    if (text == nullptr) return;
    for (char* c = text; *c != '\0'; ++c) {
        if (c[0] == '\\' && c[1] == 'n') {
            c[0] = ' ';
            c[1] = '\n';
            ++c;
        }
    }
    if (language == nullptr) return;
    size_t count = 0;
    const LanguageLetterMapping* mappings = LanguageLetterMappings(&count);
    for (size_t m = 0; m < count; ++m) {
        if (std::strstr(language, mappings[m].language) == nullptr) continue;
        for (char* c = text; *c != '\0'; ++c)
            if (static_cast<unsigned char>(*c) == mappings[m].macRoman) *c = static_cast<char>(mappings[m].windows);
    }
}
