// How separation settings are shown: the display name of a setting (its
// method and numbers) and the colour that draws each channel of a space.
#include <cmath>
#include <cstdio>

#include "colorimetry/Separation/SepSettings.h"
#include "colorimetry/Separation/SepTables.h"

namespace {

// trunc(v) as an int; values beyond the int range (or NaN) would make the
// conversion undefined, so they are held at its ends (NaN as 0).
int TruncToInt(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(std::trunc(v));
}

const char* MethodName(int16_t method)
{
    return method >= 0 && method < kSepMethodCount ? kSepMethodNames[method] : kSepUnknownMethodName;
}

}  // namespace

void SepGetSettingsName(const SepSettings* settings, char* text, int32_t detail)
{
    if (text == nullptr) return;
    text[0] = '\0';
    if (settings == nullptr) return;
    const SepSettings& s = *settings;
    const char* name = MethodName(s.method);
    const int width = TruncToInt(s.WidthK * 100.5);
    if (s.method == kSepNoK) {
        std::snprintf(text, kSepNameSize, "%s-%d", name, TruncToInt(s.MaxC + s.MaxM + s.MaxY));
    } else if (detail != 0) {
        std::snprintf(text, kSepNameSize, "%s-%d-%d-%d/%d/%d/%d", name, TruncToInt(s.StartK), width,
                      TruncToInt(s.MaxC), TruncToInt(s.MaxM), TruncToInt(s.MaxY), TruncToInt(s.MaxK));
    } else {
        std::snprintf(text, kSepNameSize, "%s-%d-%d-%d", name, TruncToInt(s.StartK), width,
                      TruncToInt(s.MaxC + s.MaxM + s.MaxY + s.MaxK));
    }
}

SepChannelColor GetChannelColor(ColorDataType colorSpace, int32_t channel)
{
    for (const SepChannelColorRow& row : kSepChannelColorTable)
        if (row.colorSpace == colorSpace && channel >= 0 && channel < row.channelCount) return row.colors[channel];
    return kSepDefaultChannelColor;
}
