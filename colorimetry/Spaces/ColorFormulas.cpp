// Lightness, Lab, polar form, the logarithmic curve and the small helpers on
// XYZ triples. Plain arithmetic over caller arrays: no state, no allocation.
#include "colorimetry/Spaces/ColorFormulas.h"

#include <cmath>
#include <numbers>

#include "colorimetry/Spaces/ColorLabFunction.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kLn13 = 2.564949357;

}  // namespace

double ColorYToLightness(double Y)
{
    const double L = 116.0 * ColorLabF(Y * 0.01) - 16.0;
    return L < 0.0 ? 0.0 : L;
}

double ColorYFromLightness(double L)
{
    return 100.0 * ColorLabFInverse((L + 16.0) / 116.0);
}

void ColorXYZToLab(const double* xyz, const double* white, double* lab)
{
    const double f[3] = {ColorLabF(xyz[0] / white[0]), ColorLabF(xyz[1] / white[1]), ColorLabF(xyz[2] / white[2])};
    ColorLabFromF(f, lab);
}

void ColorXYZFromLab(const double* lab, const double* white, double* xyz)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = fy + lab[1] * 0.002;
    const double fz = fy - lab[2] * 0.005;
    xyz[0] = white[0] * ColorLabFInverse(fx);
    xyz[1] = white[1] * ColorLabFInverse(fy);
    xyz[2] = white[2] * ColorLabFInverse(fz);
}

void ColorToPolar(double a, double b, double* chroma, double* hue)
{
    double h = std::atan2(b, a) * kDegreesPerRadian;
    if (h < 0.0) h += 360.0;
    *chroma = std::sqrt(a * a + b * b);
    *hue = h;
}

void ColorFromPolar(double chroma, double hue, double* a, double* b)
{
    const double radians = hue / kDegreesPerRadian;
    *a = chroma * std::cos(radians);
    *b = chroma * std::sin(radians);
}

double ColorEncodeLog(double t)
{
    return t <= 0.0 ? 10.0 * t : std::log(1.0 + 12.0 * t) / kLn13;
}

double ColorDecodeLog(double y)
{
    return y <= 0.0 ? 0.1 * y : (std::pow(13.0, y) - 1.0) / 12.0;
}

void ColorScaleWhite(const double* xyz, const double* fromWhite, const double* toWhite, double* out)
{
    for (int i = 0; i < 3; ++i) out[i] = xyz[i] / fromWhite[i] * toWhite[i];
}

void ColorMapBlackWhite(const double* xyz, const double* srcBlack, const double* srcWhite,
                        const double* dstBlack, const double* dstWhite, double* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = NumInterpolateLinear(srcBlack[i], dstBlack[i], srcWhite[i], dstWhite[i], xyz[i]);
}

double ColorDistanceSquared(const double* a, const double* b)
{
    return NumVecDistanceSquared(3, a, b);
}

double ColorDistance(const double* a, const double* b)
{
    return std::sqrt(ColorDistanceSquared(a, b));
}
