// Questions about a colour-space code: channel count, channel names and
// letters, channel ranges, CIE-type test, n-colour codes, the code as text,
// polar and Cartesian twins, and clamping a value into range. All are pure
// functions: no state, no allocation, safe to call per pixel.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// The range of untyped data (raw channel counts 1 to 8) is inverted, minimum
// +kColorUnlimited and maximum -kColorUnlimited: it marks the absence of limits
// and is the start value of a minimum/maximum search.
inline constexpr double kColorUnlimited = 3.4e38;

// Size of a buffer that takes any numbered channel name ("-32767" to "32768").
inline constexpr int kColorChannelNameSize = 8;

// The number of channels of a code: 1 to 8 for the raw counts, 36 for 'spkt',
// 3 for 0 and for every unknown code.
int16_t ColorGetChannelCount(ColorDataType code);

// The lower and upper limit of one channel; an unknown code has 0..100.
double ColorGetChannelMin(ColorDataType code, int16_t channel);
double ColorGetChannelMax(ColorDataType code, int16_t channel);

// 1 for the sixteen CIE-type codes the conversion hub can reach, else 0.
int ColorIsColorimetric(ColorDataType code);

// The name of a channel: a constant text when the code names that channel;
// otherwise the 1-based channel number is written into buffer (at least
// kColorChannelNameSize bytes) and buffer is returned, or null without buffer.
const char* ColorGetChannelName(ColorDataType code, int16_t channel, char* buffer);

// One letter for a channel: the code's own letter, else '1' to '9', 'A' to 'G'
// by the channel index modulo 16.
char ColorGetChannelLetter(ColorDataType code, int16_t channel);

// Writes the four characters in reading order and a NUL into buffer (at least
// 5 bytes), dropping a blank fourth character ('Lab ' gives "Lab"). Returns
// buffer, null when there is none.
char* ColorTagToText(ColorDataType code, char* buffer);

// The code of the first four characters of text, missing ones (short text,
// empty text, null) taken as blanks: "Lab" gives 'Lab '.
ColorDataType ColorTagFromText(const char* text);

// '2CLR' ... '9CLR', 'ACLR' ... 'FCLR' for 2 to 15 channels, else 0.
ColorDataType ColorNColorTag(int16_t channelCount);

// 1 for the n-colour codes '2CLR' ... 'FCLR' (not for 'MCH2' ... 'MCH8').
int ColorIsNColorTag(ColorDataType code);

// The polar twin of 'Lab ', 'Luv ', 'Jab2' ('LCh ', 'LChu', 'JMh2'; the polar
// codes give themselves), and the Cartesian twin the other way. Any other code
// gives 20704 and leaves *twin unchanged.
StatusCode ColorGetPolarTag(ColorDataType code, ColorDataType* twin);
StatusCode ColorGetCartesianTag(ColorDataType code, ColorDataType* twin);

// Clamps the code's ColorGetChannelCount(code) values in place into their
// ranges; 'LCh ' is clamped by ColorClampLCh. Channels without limits (raw
// channel counts) stay as they are.
void ColorClampValue(ColorDataType code, double* values);

// Clamps L, C, h in place so that the colour stays inside the Lab cube with
// a and b in -128..128: L to 0..100, C to 0..181, h wrapped once into 0..360,
// then C limited by the edge of the cube at that hue.
void ColorClampLCh(double* lch);
