// The colour input and output shared by the appearance functions: any
// colorimetric code to XYZ (relative to D50) and on to the adapting white,
// and back.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"

// 'Lab ', 'LCh ' and 'LChu': the codes whose values are read relative to a white.
bool AppearanceIsLabType(ColorDataType code);
// The colour as XYZ; rescaled from D50 to the adapting white when asked.
void AppearanceColorToXYZ(ColorDataType code, const double* white, const double* colour, bool rescale,
                          double* xyz);
// XYZ rescaled from the adapting white to D50 when asked, then in the code.
void AppearanceColorFromXYZ(const double* xyz, ColorDataType code, const double* white, bool rescale, double* out);
