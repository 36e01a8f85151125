// The three 16-bit encodings of Lab that meet in the engine and its writers,
// each under its own name so that a word is never read in the wrong one.
// Each maps L from 0 and a*, b* from -128 linearly onto 0..65535; they
// differ in their tops, and so in the word of the neutral axis:
//   engine word         L 0..100, a*, b* -128..127 (0 is 32896): the colours
//                       between engine stages, ColorEncode16Scaled;
//   channel-range word  L 0..100, a*, b* -128..128 (0 is 32768): the channel
//                       ranges of the colour spaces, as the lookup-table
//                       writers and device-link grids store their CLUTs;
//   legacy file word    L 0..100.390625 (100 is 0xFF00), a*, b*
//                       -128..127.99609375 (0 is 0x8000): version-2 'mft2'
//                       tags and the Lab sides of the writers' tables.
#pragma once
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

#include <cstdint>

struct IccLab16Encoding {
    double lTop;
    double abTop;
};

inline constexpr IccLab16Encoding kIccLabEngineWord{100.0, 127.0};
inline constexpr IccLab16Encoding kIccLabChannelRangeWord{100.0, 128.0};
inline constexpr IccLab16Encoding kIccLabLegacyFileWord{100.390625, 127.99609375};

// L, a*, b* to three words and back (rounded and clamped to the range).
inline void IccEncodeLab16(const IccLab16Encoding& encoding, const double* lab, uint16_t* words)
{
    words[0] = NumQuantize16(lab[0], 0.0, encoding.lTop);
    words[1] = NumQuantize16(lab[1], -128.0, encoding.abTop);
    words[2] = NumQuantize16(lab[2], -128.0, encoding.abTop);
}

inline void IccDecodeLab16(const IccLab16Encoding& encoding, const uint16_t* words, double* lab)
{
    lab[0] = NumDequantize16(words[0], 0.0, encoding.lTop);
    lab[1] = NumDequantize16(words[1], -128.0, encoding.abTop);
    lab[2] = NumDequantize16(words[2], -128.0, encoding.abTop);
}
