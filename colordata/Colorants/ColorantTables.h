// The fixed tables of colorants: the built-in inks with their reflectance
// spectra (the last is the default paper), the TL84 metamerism light, the
// CMYK-plus spaces and the default inks of each space.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"

struct BuiltInInk {
    const char* name;
    Spectrum reflectance;
};
inline constexpr int kBuiltInInkCount = 14;
extern const BuiltInInk kBuiltInInks[kBuiltInInkCount];
// The default paper of a colorant list: an entry of the ink table.
inline constexpr const char* kDefaultPaperName = "ShinyWhite";
// The spectral power distribution of the TL84 fluorescent lamp.
extern const Spectrum kTL84Spectrum;

// The Hexachrome ink set: CMYK plus orange and green.
inline constexpr ColorDataType kColorantHexachrome = ColorMakeTag('H', 'e', 'x', 'a');

// The CMYK-plus spaces of ink sets, which only colorant lists know, with
// their channel counts.
struct CmykPlusSpace {
    ColorDataType space;
    int16_t channelCount;
};
inline constexpr int kCmykPlusSpaceCount = 8;
extern const CmykPlusSpace kCmykPlusSpaces[kCmykPlusSpaceCount];

// The default inks a list gives the channels of a space, and whether the
// first four are made by CMYK separation. setTotal: the total ink limit
// becomes the effective one.
struct ColorantSpaceInks {
    ColorDataType space;
    int16_t inkCount;
    const char* inks[7];
    bool separation;
    bool setTotal;
};
inline constexpr int kColorantSpaceInkRows = 10;
extern const ColorantSpaceInks kColorantSpaceInks[kColorantSpaceInkRows];
// The row of a space; null when it has none.
const ColorantSpaceInks* ColorantFindSpaceInks(ColorDataType space);
