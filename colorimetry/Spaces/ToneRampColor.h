// The device colours of the nine standard tone ramps (single inks, greys,
// two-ink overprints) at a tone value, for CMYK and RGB. The tone-curve
// export builds its ramp patches from them.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

inline constexpr int16_t kToneRampCount = 9;

// The colour of ramp 0..8 at tone percent (not limited): CMYK in percent,
// RGB as tone x 2.55. The first four (CMYK) or three (RGB) values of result
// are zeroed, then the ramp's channels set. 20703 for another space (result
// untouched) or another ramp (result zeroed).
StatusCode TC2CurvesRampColor(double tone, ColorDataType space, double* result, int16_t ramp);
