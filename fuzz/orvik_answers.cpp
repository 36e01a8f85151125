// Fuzz target for the Orvik answer parsers: one arbitrary answer line goes
// through every parser. The name must stay terminated inside its buffer, a
// failed parse must leave the caller's values untouched, and one that
// succeeds gives finite values only.
#include "measuring/Orvik/OrvikParse.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input carries no terminating zero, so the string supplies one; a zero byte within the
    // input ends the text early for parsers that get only the pointer.
    const std::string line(reinterpret_cast<const char*>(data), size);
    const char* text = line.c_str();

    // Each call gets the same start pointer, so any progress between tokens has to be made in the
    // buffer itself; the separate copy keeps the line whole for the parsers below. The limit of
    // 200 ends the loop even if tokens keep coming.
    std::string copy = line;
    char token[kOrvikTokenSize];
    for (int i = 0; i < 200 && OrvikNextToken(copy.data(), token) == kStatusOk; ++i)
        if (std::strlen(token) >= kOrvikTokenSize) __builtin_trap();

    (void)OrvikAnswerCode(text);
    int32_t numbers[8];
    if (OrvikAnswerNumbers(text, numbers, 8) > 8) __builtin_trap();
    for (int32_t skip : {2, 3}) {
        char name[kOrvikNameSize + 1];
        // A marker just past the space a name may fill shows a write beyond it; it is checked
        // after refused answers too.
        name[kOrvikNameSize] = '#';
        int32_t type = 0;
        if (OrvikParseIdentity(text, skip, name, &type) == kStatusOk) {
            if (strnlen(name, kOrvikNameSize) >= kOrvikNameSize) __builtin_trap();
            (void)OrvikModuleForName(name, type, true);
            (void)OrvikModuleForName(name, type, false);
        }
        if (name[kOrvikNameSize] != '#') __builtin_trap();
    }
    (void)OrvikParseKey(text);
    int32_t illumination = -7, observer = -7, filter = -7;
    // A status refused after only one of the three values was stored traps as well.
    if (!OrvikParseStatus(text, &illumination, &observer, &filter) &&
        (illumination != -7 || observer != -7 || filter != -7))
        __builtin_trap();
    int32_t error = 0;
    (void)OrvikParseError(text, &error);
    (void)OrvikParseTrigger(text);
    double color[3] = {-1, -1, -1};
    const bool colorRead = OrvikParseColor(text, color) == kStatusOk;
    // After a success -1 passes as a finite value; after a failure every component must still be
    // -1.
    for (double value : color)
        if (colorRead ? !std::isfinite(value) : value != -1) __builtin_trap();
    double bands[kOrvikSpectrumBands];
    std::memset(bands, 0, sizeof bands);
    const bool spectrumRead = OrvikParseSpectrum(text, bands) == kStatusOk;
    for (double band : bands)
        if (spectrumRead ? !std::isfinite(band) : band != 0) __builtin_trap();
    double number = -7;
    if (OrvikParseNumber(text, &number) ? !std::isfinite(number) : number != -7) __builtin_trap();
    (void)OrvikParseTableState(text);
    return 0;
}
