// The per-code rules between CIE XYZ (D50, Y = 100) and the colorimetric
// codes that are not plain Lab: Luv, Yxy, the square-root and logarithmic
// Lab forms, 'cie1', the cone spaces, CAT02 RGB, CIECAM02 and the modified
// LCh. Internal to the conversion hub; each works in place on a triple.
#pragma once

#include "colorimetry/Spaces/ColorTypes.h"

// The D50 reference white of the conversions.
const double* ColorReferenceWhite();

// XYZ of a colour of a colorimetric source code, in place; false for a code
// that has no way back to XYZ (then the triple is unchanged).
bool ColorCIEToXYZ(ColorDataType code, double* v);
// The colour of a colorimetric destination code from XYZ, in place; false
// for a code that XYZ does not reach (then the triple is unchanged).
bool ColorCIEFromXYZ(ColorDataType code, double* v);
