// Colour input and output of the appearance functions. Conversion failures
// are not reported: the functions promise a result, not a status.
#include "colorimetry/Appearance/AppearanceIO.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorFormulas.h"

bool AppearanceIsLabType(ColorDataType code)
{
    return code == kColorLab || code == kColorLCh || code == kColorLChu;
}

void AppearanceColorToXYZ(ColorDataType code, const double* white, const double* colour, bool rescale,
                          double* xyz)
{
    ColorConvertCIE(code, colour, kColorXYZ, xyz);
    if (rescale) ColorScaleWhite(xyz, WhitePointTable[kWhiteD50], white, xyz);
}

void AppearanceColorFromXYZ(const double* xyz, ColorDataType code, const double* white, bool rescale, double* out)
{
    double scaled[3] = {xyz[0], xyz[1], xyz[2]};
    if (rescale) ColorScaleWhite(scaled, white, WhitePointTable[kWhiteD50], scaled);
    ColorConvertCIE(kColorXYZ, scaled, code, out);
}
