// The fixed tables of black generation: the built-in presets, the method
// names and the channel display colours.
#pragma once
#include <cstdint>

#include "colorimetry/Separation/SepSettings.h"

// One built-in preset: a full setting without curve.
struct SepPreset {
    int16_t method;
    double StartK, WidthK, MaxC, MaxM, MaxY, MaxK;
};
extern const SepPreset kSepPresetTable[kSepPresetCount];

// The names of the method ids 0..19, and the name of every other id.
inline constexpr int16_t kSepMethodCount = 20;
extern const char* const kSepMethodNames[kSepMethodCount];
extern const char* const kSepUnknownMethodName;

// The display colours of the first four channels of the spaces that have
// their own; every other channel is drawn in the default colour.
struct SepChannelColorRow {
    ColorDataType colorSpace;
    int32_t channelCount;  // channels with a colour of their own
    SepChannelColor colors[4];
};
inline constexpr int kSepChannelColorRows = 4;
extern const SepChannelColorRow kSepChannelColorTable[kSepChannelColorRows];
extern const SepChannelColor kSepDefaultChannelColor;
