// The colour types shared by every colour layer: the four-character code that
// names a colour space, a single colour of up to ten channels with its code,
// and the 36-band spectrum.
#pragma once
#include <array>
#include <cstdint>

// A colour-space code: four characters in one 32-bit integer, the first
// character in the most significant byte. Codes are compared as integers; a
// trailing blank is part of the code. 0 means no type, and the raw numbers 1
// to 8 stand for untyped data of that many channels.
using ColorDataType = uint32_t;

// The code of four characters as written: ColorMakeTag('L', 'a', 'b', ' ') is
// 0x4C616220 on every host.
constexpr ColorDataType ColorMakeTag(char c0, char c1, char c2, char c3)
{
    return (ColorDataType(static_cast<unsigned char>(c0)) << 24) |
           (ColorDataType(static_cast<unsigned char>(c1)) << 16) |
           (ColorDataType(static_cast<unsigned char>(c2)) << 8) |
           ColorDataType(static_cast<unsigned char>(c3));
}

inline constexpr ColorDataType kColorNone = 0;  // no type: three unnamed channels

// Colorimetric (CIE-type) codes, reachable by the conversion hub.
inline constexpr ColorDataType kColorXYZ = ColorMakeTag('X', 'Y', 'Z', ' ');
inline constexpr ColorDataType kColorYxy = ColorMakeTag('Y', 'x', 'y', ' ');
inline constexpr ColorDataType kColorLab = ColorMakeTag('L', 'a', 'b', ' ');
inline constexpr ColorDataType kColorLCh = ColorMakeTag('L', 'C', 'h', ' ');
inline constexpr ColorDataType kColorLuv = ColorMakeTag('L', 'u', 'v', ' ');
inline constexpr ColorDataType kColorLChu = ColorMakeTag('L', 'C', 'h', 'u');
inline constexpr ColorDataType kColorLabm = ColorMakeTag('L', 'a', 'b', 'm');  // destination only
inline constexpr ColorDataType kColorLChm = ColorMakeTag('L', 'C', 'h', 'm');  // destination only
inline constexpr ColorDataType kColorJab2 = ColorMakeTag('J', 'a', 'b', '2');
inline constexpr ColorDataType kColorJMh2 = ColorMakeTag('J', 'M', 'h', '2');
inline constexpr ColorDataType kColorLMSh = ColorMakeTag('L', 'M', 'S', 'h');
inline constexpr ColorDataType kColorLMSj = ColorMakeTag('L', 'M', 'S', 'j');
inline constexpr ColorDataType kColorRGB2 = ColorMakeTag('R', 'G', 'B', '2');
inline constexpr ColorDataType kColorCie1 = ColorMakeTag('c', 'i', 'e', '1');
inline constexpr ColorDataType kColorKel = ColorMakeTag('K', 'e', 'l', ' ');
inline constexpr ColorDataType kColorKelx = ColorMakeTag('K', 'e', 'l', 'x');

// Device and other codes.
inline constexpr ColorDataType kColorRGB = ColorMakeTag('R', 'G', 'B', ' ');
inline constexpr ColorDataType kColorRGBL = ColorMakeTag('R', 'G', 'B', 'L');
inline constexpr ColorDataType kColorCMY = ColorMakeTag('C', 'M', 'Y', ' ');
inline constexpr ColorDataType kColorCMYK = ColorMakeTag('C', 'M', 'Y', 'K');
inline constexpr ColorDataType kColorGray = ColorMakeTag('G', 'R', 'A', 'Y');
inline constexpr ColorDataType kColorGrayInverted = ColorMakeTag('G', 'R', 'A', '`');
inline constexpr ColorDataType kColorHSV = ColorMakeTag('H', 'S', 'V', ' ');
inline constexpr ColorDataType kColorHLS = ColorMakeTag('H', 'L', 'S', ' ');
inline constexpr ColorDataType kColorYCbr = ColorMakeTag('Y', 'C', 'b', 'r');
inline constexpr ColorDataType kColorLabK = ColorMakeTag('L', 'a', 'b', 'K');
inline constexpr ColorDataType kColorLabS = ColorMakeTag('L', 'a', 'b', 'S');
inline constexpr ColorDataType kColorDens = ColorMakeTag('d', 'e', 'n', 's');
inline constexpr ColorDataType kColorStat = ColorMakeTag('s', 't', 'a', 't');
inline constexpr ColorDataType kColorNrm1 = ColorMakeTag('n', 'r', 'm', '1');
inline constexpr ColorDataType kColorNrm3 = ColorMakeTag('n', 'r', 'm', '3');
inline constexpr ColorDataType kColorNrm4 = ColorMakeTag('n', 'r', 'm', '4');
inline constexpr ColorDataType kColorSpkt = ColorMakeTag('s', 'p', 'k', 't');  // a Spectrum

// n-colour ink data: the digit or letter of the channel count, then "CLR".
inline constexpr ColorDataType kColor2CLR = ColorMakeTag('2', 'C', 'L', 'R');
inline constexpr ColorDataType kColor3CLR = ColorMakeTag('3', 'C', 'L', 'R');
inline constexpr ColorDataType kColor4CLR = ColorMakeTag('4', 'C', 'L', 'R');
inline constexpr ColorDataType kColor5CLR = ColorMakeTag('5', 'C', 'L', 'R');
inline constexpr ColorDataType kColor6CLR = ColorMakeTag('6', 'C', 'L', 'R');
inline constexpr ColorDataType kColor7CLR = ColorMakeTag('7', 'C', 'L', 'R');
inline constexpr ColorDataType kColor8CLR = ColorMakeTag('8', 'C', 'L', 'R');
inline constexpr ColorDataType kColor9CLR = ColorMakeTag('9', 'C', 'L', 'R');
inline constexpr ColorDataType kColorACLR = ColorMakeTag('A', 'C', 'L', 'R');
inline constexpr ColorDataType kColorBCLR = ColorMakeTag('B', 'C', 'L', 'R');
inline constexpr ColorDataType kColorCCLR = ColorMakeTag('C', 'C', 'L', 'R');
inline constexpr ColorDataType kColorDCLR = ColorMakeTag('D', 'C', 'L', 'R');
inline constexpr ColorDataType kColorECLR = ColorMakeTag('E', 'C', 'L', 'R');
inline constexpr ColorDataType kColorFCLR = ColorMakeTag('F', 'C', 'L', 'R');

// Multichannel ink data of 2 to 8 channels.
inline constexpr ColorDataType kColorMCH2 = ColorMakeTag('M', 'C', 'H', '2');
inline constexpr ColorDataType kColorMCH3 = ColorMakeTag('M', 'C', 'H', '3');
inline constexpr ColorDataType kColorMCH4 = ColorMakeTag('M', 'C', 'H', '4');
inline constexpr ColorDataType kColorMCH5 = ColorMakeTag('M', 'C', 'H', '5');
inline constexpr ColorDataType kColorMCH6 = ColorMakeTag('M', 'C', 'H', '6');
inline constexpr ColorDataType kColorMCH7 = ColorMakeTag('M', 'C', 'H', '7');
inline constexpr ColorDataType kColorMCH8 = ColorMakeTag('M', 'C', 'H', '8');

static_assert(kColorLab == 0x4C616220 && kColorXYZ == 0x58595A20);
static_assert(kColorGrayInverted == 0x47524160);

// A single colour: ten channel values followed by their code. Channels beyond
// the code's channel count are 0.
inline constexpr int kColorValueChannels = 10;
struct ColorValue {
    double values[kColorValueChannels];
    ColorDataType type;
};

// A spectrum: band i is the value at 380 + 10 i nm, up to 730 nm. Reflectance
// is on 0..1; emission and illuminant spectra are relative powers.
inline constexpr int kSpectrumBands = 36;
inline constexpr int kSpectrumFirstNm = 380;
inline constexpr int kSpectrumStepNm = 10;
using Spectrum = std::array<double, kSpectrumBands>;
