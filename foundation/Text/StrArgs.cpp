// Command lines and tokens: the next argument of a command line (double quotes
// group blanks), splitting a whole command line into owned texts, and reading
// one token.
#include "foundation/Text/StrUtils.h"

#include "foundation/System/Memory.h"

#include <cstring>
#include <vector>

namespace {

// Cuts command-line text into arguments, where the position one call returns is the start for the
// next. StrSplitArgs walks the text twice with StrNextArg, first to measure and allocate, then to
// copy, so the text must not change in between. StrReadToken works apart from them and lets quotes
// open and close inside a token.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* SkipSeparators(const char* text)
{
    while (IsSeparator(*text)) ++text;
    return text;
}

void FreeArgs(std::vector<char*>& args)
{
    for (char* arg : args) MemDispose(arg);
    args.clear();
}

} // namespace

const char* StrNextArg(const char* text, char* out, size_t size, size_t* needed)
{
    if (out != nullptr && size > 0) out[0] = '\0';
    if (needed != nullptr) *needed = 1;
    if (text == nullptr) return nullptr;
    text = SkipSeparators(text);
    // Null means no argument was left. An argument that reaches the end of the text returns a
    // pointer to the NUL instead, and the next call then stops here.
    if (*text == '\0') return nullptr;

    // A quote groups only at the start of an argument: a"b c" splits into a"b and c".
    const bool quoted = *text == '"';
    if (quoted) ++text;
    size_t length = 0;
    while (text[length] != '\0' && (quoted ? text[length] != '"' : !IsSeparator(text[length]))) ++length;

    if (out != nullptr && size > 0) {
        // A long argument is cut to leave room for the NUL, while needed still reports its full
        // size.
        const size_t copied = length < size - 1 ? length : size - 1;
        std::memcpy(out, text, copied);
        out[copied] = '\0';
    }
    if (needed != nullptr) *needed = length + 1;
    // Step over the character that ended the argument, but never over the end
    // of the text.
    const char* end = text + length;
    return *end == '\0' ? end : end + 1;
}

StatusCode StrSplitArgs(const char* text, int32_t* count, char*** args)
{
    if (count == nullptr || args == nullptr) return kStatusIllegalArgument;
    *count = 0;
    *args = nullptr;
    std::vector<char*> owned;
    const char* position = text;
    size_t needed = 0;
    // needed includes the NUL: x "a b" measures 2, then 4.
    while ((position = StrNextArg(position, nullptr, 0, &needed)) != nullptr) {
        auto* arg = static_cast<char*>(MemAllocFixed(needed));
        if (arg == nullptr) {
            FreeArgs(owned);
            return kStatusOutOfMemory;
        }
        owned.push_back(arg);
    }
    if (owned.empty()) return kStatusOk;

    // The array and each text are separate blocks, all handed to the caller on success.
    auto* array = static_cast<char**>(MemAllocFixed(owned.size() * sizeof(char*)));
    if (array == nullptr) {
        FreeArgs(owned);
        return kStatusOutOfMemory;
    }
    position = text;
    for (size_t i = 0; i < owned.size(); ++i) {
        position = StrNextArg(position, owned[i], MemGetSize(owned[i]), nullptr);
        array[i] = owned[i];
    }
    *count = static_cast<int32_t>(owned.size());
    *args = array;
    return kStatusOk;
}

int32_t StrReadToken(const char* text, char* out, size_t size, bool quoteFlag)
{
    if (out != nullptr && size > 0) out[0] = '\0';
    if (text == nullptr) return 0;
    size_t index = 0;
    while (IsSeparator(text[index])) ++index;
    size_t stored = 0;
    bool quoting = false;
    for (; text[index] != '\0' && (quoting || !IsSeparator(text[index])); ++index) {
        if (quoteFlag && text[index] == '"') {
            quoting = !quoting;
            continue;
        }
        // Characters that do not fit are dropped, but index moves on, so the result counts the
        // whole token with its leading blanks and quotes.
        if (out != nullptr && stored + 1 < size) out[stored++] = text[index];
    }
    if (out != nullptr && size > 0) out[stored] = '\0';
    return static_cast<int32_t>(index);
}
