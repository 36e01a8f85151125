// Fuzz target for the strip settings reader: arbitrary bytes walked as a
// settings text (tokens, quotes, "#" comments, the key table) and every value
// scanned as a number row would be. Nothing may crash, leak or hang, and a
// value handed out is never longer than a token may be.
#include "filters/Charts/StripSettings.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    StripSettingsParse(text.c_str(), [](const StripSettingsRow& row, const char* value) {
        if (std::strlen(value) > 1023 || row.key == nullptr) __builtin_trap();
        int32_t number = 0;
        StripSettingsNumber(value, &number);
    });
    return 0;
}
