// Fuzz target for the text functions that take outside text: command lines,
// tokens, numbers, the text tests, character translation, UTF-8 made of any
// bytes and numbered names.
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"
#include "foundation/Text/Utf16Text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* input = text.c_str();

    int32_t count = 0;
    char** args = nullptr;
    if (StrSplitArgs(input, &count, &args) == 0) {
        for (int32_t i = 0; i < count; ++i) MemDispose(args[i]);
        MemDispose(args);
    }

    char small[8];
    for (const char* position = input; position != nullptr;)
        position = StrNextArg(position, small, sizeof small, nullptr);
    StrReadToken(input, small, sizeof small, true);
    StrRemoveChars(" \t", input, small, sizeof small);

    double values[4];
    StrParseFloats(input, 4, values);
    char formatted[64];
    StrFormatReals(4, values, "%7.2f", formatted, sizeof formatted);

    StrLooksLikeText(static_cast<int32_t>(size), data);
    StrLooksLikeUtf8Text(text.data(), text.size());
    // Any bytes made UTF-8 are UTF-8, which stays as it is.
    std::string utf8, again;
    StrAppendAsUtf8(utf8, text);
    StrAppendAsUtf8(again, utf8);
    if (again != utf8) __builtin_trap();
    StrMapCharset(input, kCharsetMacToWindows);
    StrMapCharset(input, kCharsetWindowsToMac);

    std::string copy(text.size() + 1, '\0');
    int32_t number = 0;
    StrSplitTrailingNumber(input, copy.data(), &number);
    char next[1024];
    PathNextNumberedName(input, next, sizeof next);
    return 0;
}
