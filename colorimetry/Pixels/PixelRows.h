// Pixel rows adapted between the in-memory form and the forms image files use:
// inverted grey, Lab with signed a and b ('LabS'), n-colour data whose extra
// inks are stored inverted. Each pixel is followed by `extra` bytes or words
// (alpha, spot channels) that the colour code does not count.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"

// Every row function works in place when source and destination are the same
// row, and does nothing when either row is null or the counts are negative.
// A code the function has no rule for is copied unchanged.

// Inverts the code's channel bytes (bitwise complement) and leaves the
// destination's extra bytes untouched; an 'RGB ' row is copied unchanged.
void PixelRowInvert8(ColorDataType code, int32_t pixelCount, const uint8_t* source,
                     uint8_t* destination, int32_t extraBytes);

// '5CLR' to 'ACLR': channels beyond the fourth inverted. Inverted grey: the
// channel inverted. 'LabS': a and b between offset and signed form.
void PixelRowAdjustNColor8(ColorDataType code, int32_t pixelCount, const uint8_t* source,
                           uint8_t* destination, int32_t extraBytes);

// The inverted-grey and 'LabS' rules of PixelRowAdjustNColor8 only.
void PixelRowAdjust8(ColorDataType code, int32_t pixelCount, const uint8_t* source,
                     uint8_t* destination, int32_t extraBytes);

// Memory form to file form: inverted grey inverted; 'LabS' maps L 0..65535
// onto 0..65280 and a and b from the colour kernel's words (0 at 32896, as
// ColorEncode16Scaled gives them) to signed 1/256 steps, to the nearest step.
void PixelRowAdjust16(ColorDataType code, int32_t pixelCount, const uint16_t* source,
                      uint16_t* destination, int32_t extraWords);

// File form to memory form, the inverse of PixelRowAdjust16 ('LabS' L above
// 65280, which no writer produces, gives 65535; a and b to the nearest word,
// those above 127 to 127). File values up to 127 come back unchanged through
// both, memory words within one.
void PixelRowAdjust16Back(ColorDataType code, int32_t pixelCount, const uint16_t* source,
                          uint16_t* destination, int32_t extraWords);
