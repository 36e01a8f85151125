// The plausibility bounds of a colour, checked in CIELAB.
#include "colorimetry/Spaces/ColorPlausible.h"

#include <cmath>
#include <cstring>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorTags.h"

bool ColorIsPlausible(ColorDataType code, const double* values)
{
    if (values == nullptr) return false;
    const int16_t channels = ColorGetChannelCount(code);
    if (!ColorIsColorimetric(code)) {
        for (int16_t c = 0; c < channels && c < kColorValueChannels; ++c)
            if (!std::isfinite(values[c])) return false;
        return true;
    }
    for (int c = 0; c < 3; ++c)
        if (!std::isfinite(values[c])) return false;
    ColorValue colour{};
    std::memcpy(colour.values, values, 3 * sizeof(double));
    colour.type = code;
    double lab[kColorValueChannels] = {};
    double xyz[kColorValueChannels] = {};
    if (ColorConvert(code, colour, kColorLab, lab) != kStatusOk ||
        ColorConvert(code, colour, kColorXYZ, xyz) != kStatusOk)
        return false;
    // Written so that a NaN fails every comparison.
    for (int c = 0; c < 3; ++c)
        if (!(xyz[c] >= kPlausibleXYZMin) || !std::isfinite(xyz[c])) return false;
    return lab[0] >= kPlausibleLightnessMin && lab[0] <= kPlausibleLightnessMax &&
           std::fabs(lab[1]) <= kPlausibleOpponentLimit && std::fabs(lab[2]) <= kPlausibleOpponentLimit;
}

bool ColorIsPlausibleWhite(ColorDataType code, const double* values)
{
    if (!ColorIsColorimetric(code) || !ColorIsPlausible(code, values)) return false;
    ColorValue colour{};
    std::memcpy(colour.values, values, 3 * sizeof(double));
    colour.type = code;
    double xyz[kColorValueChannels] = {};
    if (ColorConvert(code, colour, kColorXYZ, xyz) != kStatusOk) return false;
    double diffuser[kColorValueChannels] = {};
    for (int c = 0; c < 3; ++c) {
        if (!(xyz[c] > 0.0)) return false;
        const double d50 = WhitePointTable[kWhiteD50][c];
        diffuser[c] = d50 * (d50 / xyz[c]);
    }
    return ColorIsPlausible(kColorXYZ, diffuser);
}
