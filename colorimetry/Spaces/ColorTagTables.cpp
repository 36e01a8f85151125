// The channel names and letters of the colour-space codes that name their
// channels. Every code not listed here has numbered channels and digit letters.
#include "colorimetry/Spaces/ColorTagTables.h"

// The extern declaration in the header gives this const array external linkage, so the include
// above has to stay. Each code needs its own row, because the lookup returns the first match.
// Names and letters are read separately: YCbr names channel 1 "Cb" but letters it 'b'. A null name
// makes the name lookup fall back to the channel's number.
const ColorChannelTexts kColorChannelTexts[] = {
    // code          names                                       letters
    {kColorXYZ,  {"X", "Y", "Z", nullptr},                       "XYZ"},
    {kColorYxy,  {"Y", "x", "y", nullptr},                       "Yxy"},
    {kColorLab,  {"L", "a", "b", nullptr},                       "Lab"},
    {kColorLCh,  {"L", "C", "h", nullptr},                       "LCh"},
    {kColorLuv,  {"L", "u", "v", nullptr},                       "Luv"},
    {kColorJab2, {"J", "a", "b", nullptr},                       "Jab"},
    {kColorJMh2, {"J", "M", "h", nullptr},                       "JMh"},
    {kColorRGB2, {"R", "G", "B", nullptr},                       "RGB"},
    {kColorRGB,  {"Red", "Green", "Blue", nullptr},              "RGB"},
    {kColorCMY,  {"Cyan", "Magenta", "Yellow", "Black"},         "CMY"},
    {kColorCMYK, {"Cyan", "Magenta", "Yellow", "Black"},         "CMYK"},
    {kColorGray, {"Gray", nullptr, nullptr, nullptr},            "G"},
    {kColorHSV,  {"H", "s", "v", nullptr},                       "Hsv"},
    {kColorHLS,  {"H", "l", "s", nullptr},                       "Hls"},
    {kColorYCbr, {"Y", "Cb", "Cr", nullptr},                     "Ybr"},
    {kColorLabK, {"L", "a", "b", "K"},                           "LabK"},
};

// Computed here because the header declares the array without a size, so sizeof works only beside
// the initialiser; a new row is counted by itself.
const size_t kColorChannelTextsCount = sizeof kColorChannelTexts / sizeof kColorChannelTexts[0];

// Indexed by the zero-based channel, so entry 0 reads "1".
const char* const kColorNColorChannelNames[kColorNColorNameCount] = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15",
};
