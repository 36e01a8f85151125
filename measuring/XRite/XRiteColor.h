// Handing an instrument's three values to the caller in the space asked for.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

// Converts the three values from `source` to `space` into `color`; on a
// failure `color` stays as it was.
StatusCode XRiteStoreColor(ColorDataType source, const double in[3], ColorDataType space, ColorValue* color);
// Rescales an XYZ measured against the white (100, 100, 100) to the D50 white.
void XRiteScaleToD50(double xyz[3]);
