// Fuzz target for the Techkon measurement frame: any bytes of any length are
// decoded and, when they are a frame, converted as the driver does. A
// refused frame leaves the reading untouched.
#include "measuring/Techkon/TechkonFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 200) return 0;
    TechkonReading reading{};
    reading.values[0] = -7;
    const StatusCode status = TechkonParseFrame(data, static_cast<int32_t>(size), &reading);
    if (status != kStatusOk) {
        if (reading.values[0] != -7) __builtin_trap();
        return 0;
    }
    if (reading.condition >= kTechkonConditionCount || TechkonConditionsText(reading.condition) == nullptr)
        __builtin_trap();
    double xyz[3];
    (void)TechkonReadingToXYZ(reading, xyz);
    return 0;
}
