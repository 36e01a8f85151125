// Fuzz target for the Lumivis option texts the driver reads: any text as
// "LastError", "PhysicalFilter", "Colorimetric.WhiteBase" and "2009". The
// answers must stay within their few values, a number read is finite, and
// the condition text must hold the white base as given.
#include "measuring/Lumivis/LumivisOptions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* option = text.c_str();

    const StatusCode status = LvOutcomeStatus(LvOutcomeOf(option));
    if (status != kStatusOk && status != kStatusMathOutOfRange) __builtin_trap();

    const char* filter = LvFilterName(option);
    if (std::strcmp(filter, "No") != 0 && std::strcmp(filter, "UVcut") != 0 && std::strcmp(filter, "Undefined") != 0)
        __builtin_trap();

    double value = -7;
    if (LvParseNumber(option, &value) ? !std::isfinite(value) : value != 0.0) __builtin_trap();
    char formatted[32];
    if (LvFormatNumber(value, formatted, sizeof formatted)) {
        if (strnlen(formatted, sizeof formatted) >= sizeof formatted) __builtin_trap();
        double back = 0;
        if (!LvParseNumber(formatted, &back) || (std::isfinite(value) && std::fabs(back - value) > 1e-6 * (1 + std::fabs(value))))
            __builtin_trap();
    }

    for (int32_t mode = 0; mode <= 6; ++mode) {
        const std::string conditions = LvConditionsText(mode, option, option);
        if (mode != 1 && mode != 4 && conditions.find(std::string("WhiteBase=") + option) == std::string::npos)
            __builtin_trap();
    }
    return 0;
}
