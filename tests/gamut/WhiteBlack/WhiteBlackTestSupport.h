// Helpers of the white and black point tests: colours from three values,
// conversions, and the points of a realistic paper.
#pragma once
#include <cmath>
#include <initializer_list>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTypes.h"

inline ColorValue Colour(ColorDataType type, double v0, double v1, double v2)
{
    ColorValue colour{};
    colour.type = type;
    colour.values[0] = v0;
    colour.values[1] = v1;
    colour.values[2] = v2;
    return colour;
}

inline ColorValue In(const ColorValue& colour, ColorDataType type)
{
    ColorValue result{};
    result.type = type;
    ColorConvert(colour.type, colour, type, result.values);
    return result;
}

inline double MaxDifference(const ColorValue& a, const ColorValue& b)
{
    double worst = 0.0;
    for (int c = 0; c < 3; ++c) worst = std::fmax(worst, std::fabs(a.values[c] - b.values[c]));
    return std::isnan(a.values[0] + a.values[1] + a.values[2] + b.values[0] + b.values[1] + b.values[2])
               ? INFINITY
               : worst;
}

inline bool Finite(const ColorValue& colour)
{
    return std::isfinite(colour.values[0]) && std::isfinite(colour.values[1]) && std::isfinite(colour.values[2]);
}

// A coated paper: a slightly blue white and a warm, not quite neutral black.
inline const ColorValue kPaperWhite = Colour(kColorLab, 95.0, 0.5, -3.0);
inline const ColorValue kPaperBlack = Colour(kColorLab, 12.0, 0.8, -1.5);
