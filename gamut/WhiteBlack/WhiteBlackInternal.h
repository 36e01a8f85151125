// Small helpers shared by the white and black point transformations.
#pragma once
#include <cmath>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTypes.h"

namespace whiteblack {

// The colour converted to the code; the conversion's status is not looked at
// (a failed conversion leaves what the converter left).
inline ColorValue ConvertedTo(const ColorValue& colour, ColorDataType code)
{
    ColorValue result{};
    result.type = code;
    ColorConvert(colour.type, colour, code, result.values);
    return result;
}

// An XYZ colour of three values, the other channels 0.
inline ColorValue XYZColour(const double* xyz)
{
    ColorValue result{};
    result.type = kColorXYZ;
    for (int c = 0; c < 3; ++c) result.values[c] = xyz[c];
    return result;
}

inline double Chroma(const ColorValue& colour)
{
    return std::hypot(colour.values[1], colour.values[2]);
}

}  // namespace whiteblack
