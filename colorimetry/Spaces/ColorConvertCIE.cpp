// Conversion between colorimetric codes: polar twins directly, everything
// else through XYZ relative to D50. The route is chosen by integer
// comparison of the codes.
#include <cmath>

#include "colorimetry/Adaptation/CIECAM02Model.h"
#include "colorimetry/Spaces/ColorCIESpaces.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorFormulas.h"

namespace {

// The pairs that only change between Cartesian and polar form.
bool ConvertTwin(ColorDataType source, ColorDataType destination, double* v)
{
    // Component 0 is the same in both forms of a pair, so a twin changes v[1] and v[2] alone.
    const bool toPolar = (source == kColorLab && destination == kColorLCh) ||
                         (source == kColorLuv && destination == kColorLChu) ||
                         (source == kColorJab2 && destination == kColorJMh2);
    if (toPolar) {
        // The two inputs go in by value, so the results may land on the same elements: a = -3, b =
        // -4 becomes chroma 5 and hue 233.13.
        ColorToPolar(v[1], v[2], &v[1], &v[2]);
        return true;
    }
    const bool toCartesian = (source == kColorLCh && destination == kColorLab) ||
                             (source == kColorLChu && destination == kColorLuv) ||
                             (source == kColorJMh2 && destination == kColorJab2);
    if (toCartesian) {
        ColorFromPolar(v[1], v[2], &v[1], &v[2]);
        return true;
    }
    return false;
}

void Copy3(const double* from, double* to)
{
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
}

}  // namespace

StatusCode ColorConvertCIE(ColorDataType source, const double* in, ColorDataType destination,
                           double* out)
{
    // The later steps all work in place on out, so the source has to be there first.
    if (out != in) Copy3(in, out);
    // Equal codes succeed before any route is looked up, even for a code that has none.
    if (source == destination) return kStatusOk;
    // Tried before XYZ, because the detour would add rounding to a pair that differs just in form.
    if (ConvertTwin(source, destination, out)) return kStatusOk;
    if (!ColorCIEToXYZ(source, out)) return kStatusIllegalColorType;
    return ColorCIEFromXYZ(destination, out) ? kStatusOk : kStatusIllegalColorType;
}

StatusCode ColorScaleWhiteIn(ColorDataType code, const double* in, const double* fromWhite,
                             const double* toWhite, double* out)
{
    // A local triple lets out share memory with in, and leaves out untouched when the first
    // conversion fails.
    double v[3];
    StatusCode status = ColorConvertCIE(code, in, kColorXYZ, v);
    if (status != kStatusOk) return status;
    // With D50 to D65, an X of 48.21 is half of 96.42 and becomes half of 95.04, which is 47.52.
    ColorScaleWhite(v, fromWhite, toWhite, v);
    return ColorConvertCIE(kColorXYZ, v, code, out);
}

double ColorDistanceSquaredIn(ColorDataType code, const double* a, const double* b, ColorDataType into)
{
    // ColorConvertCIE copies its input before it looks for a route, so both arrays hold numbers
    // even after a failure.
    double ca[3], cb[3];
    ColorConvertCIE(code, a, into, ca);
    ColorConvertCIE(code, b, into, cb);
    return ColorDistanceSquared(ca, cb);
}

double ColorDistanceIn(ColorDataType code, const double* a, const double* b, ColorDataType into)
{
    return std::sqrt(ColorDistanceSquaredIn(code, a, b, into));
}

double CIECAM02GreyJ(double Y)
{
    return CIECAM02DefaultModel().GreyJ(Y);
}
