// The colour difference of any kind for the plain colour layer: kinds 0 to 3
// by ColorDeltaE, CIEDE2000 (kind 4) through the colorimetry library.
#pragma once

#include "colorimetry/Spaces/ColorDeltaE.h"
#include "colorimetry/Spaces/ColorTypes.h"

// CIEDE2000 (kL = kC = kH = 1) of the first three channels of two colours of a
// colorimetric code, compared in Lab as 32-bit floats. 0 when the library
// fails, which callers cannot tell from equal colours.
double ColorDeltaE2000(ColorDataType code, const double* color1, const double* color2);

// Kind 4: ColorDeltaE2000; any other kind: ColorDeltaE.
double ColorDifference(DeltaEKind kind, ColorDataType code, const double* color1, const double* color2);
