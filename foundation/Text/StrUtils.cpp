// Basic text functions: case folding and comparison, copies, widening,
// character replacement and removal, and the test whether data is text.
#include "foundation/Text/StrUtils.h"

#include "foundation/System/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kTextSampleLength = 1000;

char FoldToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool CountsAsTextByte(signed char c)
{
    // The parameter is signed, so bytes from 0x80 up are negative and fall below the blank:
    // accented letters in 8-bit text do not count.
    return (c >= ' ' && c <= 'z') || c == '\r' || c == '\n' || c == '\t';
}

} // namespace

int StrCompareNoCase(const char* a, const char* b)
{
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    for (;; ++a, ++b) {
        // The signed cast fixes the order whatever the platform's plain char is: byte 0xE9
        // compares as -23, before every ASCII letter.
        const auto left = static_cast<signed char>(FoldToLower(*a));
        const auto right = static_cast<signed char>(FoldToLower(*b));
        if (left != right) return left - right;
        // Reaching this with 0 means both texts ended together. When only one has ended, the line
        // above has already answered, so neither pointer runs past its NUL.
        if (left == 0) return 0;
    }
}

char* StrCopy(char* destination, const char* source)
{
    return std::strcpy(destination, source);
}

char* StrDuplicate(const char* text)
{
    if (text == nullptr) return nullptr;
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MemAllocFixed(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

char* StrToUpper(char* text)
{
    if (text == nullptr) return nullptr;
    for (char* c = text; *c != '\0'; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return text;
}

void StrWiden(const char* text, char16_t* out)
{
    if (text == nullptr) text = "";
    for (;; ++text, ++out) {
        *out = static_cast<char16_t>(static_cast<unsigned char>(*text));
        // The test follows the store, so the NUL is written too. The store goes through unsigned
        // char because a signed 0xE9 would widen to 0xFFE9.
        if (*text == '\0') return;
    }
}

void StrReplaceChar(char* text, char oldChar, char newChar)
{
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        if (*text == oldChar) *text = newChar;
}

int32_t StrRemoveChars(const char* set, const char* text, char* out, size_t size)
{
    if (text == nullptr) text = "";
    if (set == nullptr) set = "";
    int32_t removed = 0;
    size_t stored = 0;
    for (; *text != '\0'; ++text) {
        // strchr would also find the set's own terminator, but the loop condition keeps a NUL from
        // getting here.
        if (std::strchr(set, *text) != nullptr) {
            ++removed;
            continue;
        }
        // One byte stays free for the NUL: size 4 stores three characters. Written as an addition,
        // the test also holds for size 0, where size - 1 would wrap. Once the buffer is full the
        // loop goes on, so removed covers the whole text.
        if (out != nullptr && stored + 1 < size) out[stored++] = *text;
    }
    if (out != nullptr && size > 0) out[stored] = '\0';
    return removed;
}

bool StrLooksLikeText(int32_t length, const void* data)
{
    if (data == nullptr || length <= 0) return false;
    const int32_t sample = std::min(length, kTextSampleLength);
    const auto* bytes = static_cast<const signed char*>(data);
    int32_t textBytes = 0;
    for (int32_t i = 0; i < sample; ++i)
        if (CountsAsTextByte(bytes[i])) ++textBytes;
    // Exactly half is not enough: one text byte out of two gives 2 > 2, which is false.
    return textBytes * 2 > sample;
}

std::string StrPrintV(const char* format, va_list arguments)
{
    if (format == nullptr) return {};
    va_list measuring;
    // Formatting uses up a va_list, so the measuring pass runs on a copy and leaves the arguments
    // for the second pass.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0) return {};
    // vsnprintf writes a NUL as well, so "abc" needs four bytes here. The resize below then drops
    // the NUL from the string's length.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<size_t>(length));
    return text;
}

std::string StrPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = StrPrintV(format, arguments);
    va_end(arguments);
    return text;
}
