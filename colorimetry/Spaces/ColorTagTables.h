// The channel names and letters of the colour-space codes, as fixed tables
// (defined in ColorTagTables.cpp). Used by the channel name and letter lookups.
#pragma once
#include <cstddef>

#include "colorimetry/Spaces/ColorTypes.h"

// One code that names its channels. Missing names are null; letters holds one
// character per lettered channel.
struct ColorChannelTexts {
    ColorDataType code;
    const char* names[4];
    const char* letters;
};

extern const ColorChannelTexts kColorChannelTexts[];
extern const size_t kColorChannelTextsCount;

// The channel names "1" to "15" of the n-colour and multichannel codes.
inline constexpr int kColorNColorNameCount = 15;
extern const char* const kColorNColorChannelNames[kColorNColorNameCount];
