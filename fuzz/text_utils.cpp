// Fuzz target for the text functions that take outside text: command lines,
// tokens, numbers, the text test, character translation and numbered names.
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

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
    StrMapCharset(input, kCharsetMacToWindows);
    StrMapCharset(input, kCharsetWindowsToMac);

    std::string copy(text.size() + 1, '\0');
    int32_t number = 0;
    StrSplitTrailingNumber(input, copy.data(), &number);
    char next[1024];
    PathNextNumberedName(input, next, sizeof next);
    return 0;
}
