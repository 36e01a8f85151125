// The binary frames of the Techkon instruments: the 4-byte command frame and
// the measurement frame the instrument sends after each reading, with the
// condition (illuminant and observer) and colour space it reports in.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

// The room of one measurement frame.
inline constexpr int32_t kTechkonFrameSize = 94;
// The fields of a reading end at this byte.
inline constexpr int32_t kTechkonReadingEnd = 16;
// Condition codes 0..7: D65, D50, C, A, each with 2 and 10 degrees.
inline constexpr int32_t kTechkonConditionCount = 8;

struct TechkonReading {
    double values[3];
    ColorDataType space;   // the space the values are in
    uint8_t condition;     // 0..7
};

// The measurement frame of count bytes: 20711 when it is not one (too short
// included), 20703 for an unknown condition or colour-space code. The
// reading is written only on success.
StatusCode TechkonParseFrame(const uint8_t* frame, int32_t count, TechkonReading* out);
// The reading as XYZ relative to D50: XYZ and Yxy readings are scaled per
// axis from the reading's white to D50; the white-relative spaces (Lab, LCh,
// Luv, LChu) are decoded against the reading's own white, which leaves them
// relative to the reference white already.
StatusCode TechkonReadingToXYZ(const TechkonReading& reading, double xyz[3]);
// The conditions text of a code; null for codes outside 0..7.
const char* TechkonConditionsText(int32_t condition);
