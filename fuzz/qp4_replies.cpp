// Fuzz target for the Visora QP4 replies: one arbitrary reply read as an
// identification, a status line, a trigger answer, the settings (with and
// without the text line) and spectral lines of both lengths. A refused reply
// leaves the caller's values untouched; a spectral line read holds finite
// values only.
#include "measuring/Visora/QP4Parse.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const char* text = reply.c_str();
    (void)QP4IdentificationOk(text);
    (void)QP4StatusReady(text);
    (void)QP4ParseTrigger(text);

    int32_t settings[kQP4SettingCount];
    std::string settingsText = "kept";
    for (std::string* wanted : {static_cast<std::string*>(nullptr), &settingsText}) {
        for (int32_t& value : settings) value = -7;
        if (QP4ParseSettings(text, settings, wanted) != kStatusOk) {
            for (int32_t value : settings)
                if (value != -7) __builtin_trap();
            if (settingsText != "kept") __builtin_trap();
        }
    }
    for (int32_t line = 0; line < kQP4SpectralLines; ++line) {
        double values[6] = {-7, -7, -7, -7, -7, -7};
        const int32_t count = QP4SpectralLineCount(line);
        if (count != 6 && count != 4) __builtin_trap();
        const bool read = QP4ParseSpectralLine(text, count, values);
        for (int32_t i = 0; i < count; ++i)
            if (read ? !std::isfinite(values[i]) : values[i] != -7) __builtin_trap();
    }
    return 0;
}
