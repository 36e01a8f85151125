// The tone ramps as channel masks, one row per ramp.
#include "colorimetry/Spaces/ToneRampColor.h"

#include <algorithm>

namespace {

// Which channels carry the tone: C, M, Y, K for CMYK and R, G, B for RGB.
struct RampChannels {
    bool cmyk[4];
    bool rgb[3];
};

constexpr RampChannels kRamps[kToneRampCount] = {
    {{true, false, false, false}, {false, true, true}},  // cyan
    {{false, true, false, false}, {true, false, true}},  // magenta
    {{false, false, true, false}, {true, true, false}},  // yellow
    {{false, false, false, true}, {true, true, true}},   // black
    {{true, true, true, false}, {true, true, true}},     // CMY grey
    {{true, true, true, true}, {true, true, true}},      // four-colour grey
    {{false, true, true, false}, {true, false, false}},  // red
    {{true, false, true, false}, {false, true, false}},  // green
    {{true, true, false, false}, {false, false, true}},  // blue
};

} // namespace

StatusCode TC2CurvesRampColor(double tone, ColorDataType space, double* result, int16_t ramp)
{
    if (result == nullptr || (space != kColorCMYK && space != kColorRGB)) return kStatusColorIllegalArgument;
    const bool cmyk = space == kColorCMYK;
    const int channels = cmyk ? 4 : 3;
    std::fill(result, result + channels, 0.0);
    if (ramp < 0 || ramp >= kToneRampCount) return kStatusColorIllegalArgument;
    const double v = cmyk ? tone : tone * 2.55;
    const bool* mask = cmyk ? kRamps[ramp].cmyk : kRamps[ramp].rgb;
    for (int k = 0; k < channels; ++k)
        if (mask[k]) result[k] = v;
    return kStatusOk;
}
