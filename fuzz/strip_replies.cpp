// Fuzz target for what the strip readers send and what a chart carries for
// them: one arbitrary line read as a DTP51 Lab line, a DTP41 XYZ line and a
// DTP41 spectral line, and as the patch height attribute, the strip name of
// a patch label, and the strip definitions built from what was read. A
// refused line leaves nothing half-written that the dialog would store; the
// definitions never exceed their fixed widths.
#include "measuring/Dialogs/StripReplies.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const char* text = line.c_str();

    double lab[3] = {-7, -7, -7};
    (void)StripParseDTP51Line(text, lab);
    double xyz[3] = {-7, -7, -7};
    (void)StripParseDTP41Xyz(text, xyz);
    Spectrum spectrum{};
    spectrum.fill(-7.0);
    if (StripParseDTP41Spectrum(text, &spectrum) != kStatusOk) {
        for (double v : spectrum)
            if (v != -7.0) __builtin_trap();
    } else if (spectrum[0] != spectrum[2] || spectrum[1] != spectrum[2] || spectrum[35] != spectrum[32]) {
        __builtin_trap();
    }

    double height = 7.0;
    if (StripReadHeight(text, &height)) {
        if (!(height > 0.0 && height < 100.0)) __builtin_trap();
    } else if (height != 7.0) {
        __builtin_trap();
    }

    char label[10] = {};
    std::strncpy(label, text, sizeof label - 1);
    StripNameFromLabel(label);
    const size_t length = std::strlen(label);
    if (length > 0 && (label[length - 1] == ' ' || (label[length - 1] >= '0' && label[length - 1] <= '9')))
        __builtin_trap();

    // The definitions for a count taken from the line's first bytes.
    const int32_t patches = size >= 2 ? int32_t(data[0]) * 8 + data[1] % 8 - 2 : int32_t(size);
    char command[64];
    if (StripDTP51Definition(patches, command, sizeof command) == kStatusOk &&
        std::strlen(command) != std::strlen("KELOLab0100F1000000A1 480230000\r"))
        __builtin_trap();
    if (StripDTP41Geometry(patches, height, 0.7, size % 2 == 0, command, sizeof command) == kStatusOk &&
        std::strlen(command) != (size % 2 == 0 ? 20u : 16u))
        __builtin_trap();
    char fill[128];
    if (StripDTP51Fill(patches, fill, sizeof fill) == kStatusOk && std::strlen(fill) != size_t(patches) + 1)
        __builtin_trap();
    return 0;
}
