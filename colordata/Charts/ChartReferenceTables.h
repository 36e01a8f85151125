// The published chart tables behind the chart references (see
// ChartReferences.h for their use): device values by sample number and the
// patch orders of the ECI 2002 random layout.
#pragma once
#include <cstdint>

inline constexpr int32_t kEci2002SampleCount = 1485;
inline constexpr int32_t kIso12642SampleCount = 928;

extern const uint8_t kEci2002Cmyk[kEci2002SampleCount][4];
extern const uint8_t kIso12642Cmyk[kIso12642SampleCount][4];
extern const int16_t kEci2002RandomByStrips[kEci2002SampleCount];
extern const int16_t kEci2002RandomByColumns[kEci2002SampleCount];
