// The colour-conversion hub. ColorConvertCIE converts a triple between two
// colorimetric codes through CIE XYZ relative to the D50 white;
// ColorConvert converts a whole colour between any two codes, adding the
// device codes by fixed built-in models. Neither allocates, and the output
// may be the input's memory.
#pragma once

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// Converts three components. Returns 0, or 20704 for a code without a route
// (the output then holds the copied source for a bad source code, the
// intermediate XYZ for a bad destination code).
StatusCode ColorConvertCIE(ColorDataType source, const double* in, ColorDataType destination,
                           double* out);

// Converts the ten values of a colour (value.type is not read: source names
// the code) into out (ten doubles). Returns 0, 20704, or the status of the
// colorimetric step; after a failure the output holds the last intermediate
// value and must not be used.
StatusCode ColorConvert(ColorDataType source, ColorValue value, ColorDataType destination, double* out);

// Converts a colour of a colorimetric code to XYZ, scales it per axis from
// one white to another and converts it back; the status of the conversions.
StatusCode ColorScaleWhiteIn(ColorDataType code, const double* in, const double* fromWhite,
                             const double* toWhite, double* out);

// Converts two colours of one code into the colorimetric code `into` and
// returns their squared, resp. plain, Euclidean distance there. Conversion
// statuses are not checked.
double ColorDistanceSquaredIn(ColorDataType code, const double* a, const double* b, ColorDataType into);
double ColorDistanceIn(ColorDataType code, const double* a, const double* b, ColorDataType into);

// CIECAM02 lightness J of an achromatic stimulus of luminance Y under the
// default model.
double CIECAM02GreyJ(double Y);
