// Whether numbers handed in as a colour describe a colour at all. The bounds
// are far wider than any measured surface or display colour (a print's L*
// stays within 0..100, real surface colours keep a* and b* within about
// -170..150 under D50, lights a little beyond): they refuse only numbers
// that no measurement can give, such as overflowed, mistyped or absurd
// values, before they are built into a gamut or a point mapping.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"

inline constexpr double kPlausibleLightnessMin = -50.0;
inline constexpr double kPlausibleLightnessMax = 200.0;
inline constexpr double kPlausibleOpponentLimit = 500.0;
// XYZ (white Y 100) below this is no colour either; the conversion to CIELAB
// would hide it, taking negative components as 0.
inline constexpr double kPlausibleXYZMin = -10.0;

// True when the colour (the code's values; three for the colorimetric codes)
// converts to CIELAB under D50 with L* within kPlausibleLightnessMin..Max and
// a*, b* within +-kPlausibleOpponentLimit, and to XYZ with no component below
// kPlausibleXYZMin. A code that is not colorimetric only needs finite values.
bool ColorIsPlausible(ColorDataType code, const double* values);

// True when the colour can be a white point, the colour other colours are
// measured against: a plausible colour (ColorIsPlausible) with every XYZ
// component above 0 whose own reference, the perfect diffuser (D50, Y 100),
// measured against it channel by channel (D50 times D50 over the white) is a
// plausible colour as well. That keeps a white on the scale of the colours
// it serves: one a thousand times too dark (Y 0.1, or 1e-300) would make
// every colour relative to it a thousand times too light, or, in models that
// take its absolute level, turn every colour black. Not colorimetric: false.
bool ColorIsPlausibleWhite(ColorDataType code, const double* values);
