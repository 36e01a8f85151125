// Delta E 1976, 1994 and CMC(l:c). Conversion statuses are not checked: a
// code without a route to Lab compares whatever the conversion left.
#include "colorimetry/Spaces/ColorDeltaE.h"

#include <cmath>
#include <numbers>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorFormulas.h"

namespace {

// The two colours in Lab with their chromas and the parts of their
// difference: lightness, chroma and (squared) hue.
struct LabPair {
    double lab1[3], lab2[3];
    double C1, C2;
    // dL and dC are signed, first colour minus second; dH2 is already squared and never negative.
    double dL, dC, dH2;
};

LabPair ToLabPair(ColorDataType code, const double* color1, const double* color2)
{
    LabPair p;
    ColorConvertCIE(code, color1, kColorLab, p.lab1);
    ColorConvertCIE(code, color2, kColorLab, p.lab2);
    p.C1 = std::hypot(p.lab1[1], p.lab1[2]);
    p.C2 = std::hypot(p.lab2[1], p.lab2[2]);
    p.dL = p.lab1[0] - p.lab2[0];
    p.dC = p.C1 - p.C2;
    // The hue part is what the squared Lab distance leaves after lightness and chroma, so no
    // angles are subtracted and no wrap at 360 arises. For (50, 3, 4) and (50, 5, 0) both chromas
    // are 5, so dL and dC are 0 and dH2 is 20.
    const double dH2 = ColorDistanceSquared(p.lab1, p.lab2) - p.dL * p.dL - p.dC * p.dC;
    // For colours of equal hue, rounding can push the remainder slightly below zero.
    p.dH2 = dH2 < 0.0 ? 0.0 : dH2;
    return p;
}

double CosDegrees(double degrees)
{
    return std::cos(degrees * (std::numbers::pi / 180.0));
}

}  // namespace

double ColorDeltaESquared(DeltaEKind kind, ColorDataType code, const double* color1, const double* color2)
{
    switch (kind) {
    case kDeltaE1976:
        return ColorDistanceSquaredIn(code, color1, color2, kColorLab);
    case kDeltaE94:
        return ColorDeltaE94Squared(code, color1, color2);
    case kDeltaECMC11:
        return ColorDeltaCMC11Squared(code, color1, color2);
    case kDeltaECMC21:
        return ColorDeltaCMC21Squared(code, color1, color2);
    // kDeltaE2000 ends here too and yields 0, the same as equal colours; ColorDifference handles
    // that kind before it calls ColorDeltaE.
    default:
        return 0.0;
    }
}

double ColorDeltaE(DeltaEKind kind, ColorDataType code, const double* color1, const double* color2)
{
    return std::sqrt(ColorDeltaESquared(kind, code, color1, color2));
}

double ColorDeltaE94Squared(ColorDataType code, const double* color1, const double* color2)
{
    const LabPair p = ToLabPair(code, color1, color2);
    // If either colour is grey, C is 0, both weights are 1 and the result is the plain squared Lab
    // distance. At C = 20 the weights are 1.9 and 1.3.
    const double C = std::sqrt(p.C1 * p.C2);
    const double SC = 1.0 + 0.045 * C;
    const double SH = 1.0 + 0.015 * C;
    return p.dL * p.dL + p.dC * p.dC / (SC * SC) + p.dH2 / (SH * SH);
}

double ColorDeltaE94(ColorDataType code, const double* color1, const double* color2)
{
    return std::sqrt(ColorDeltaE94Squared(code, color1, color2));
}

double ColorDeltaCMCSquared(const double* reference, double l, double c, const double* other, ColorDataType code)
{
    const LabPair p = ToLabPair(code, reference, other);
    const double L1 = p.lab1[0];
    double chroma, h1;
    // Just the hue is needed from here; chroma repeats p.C1.
    ColorToPolar(p.lab1[1], p.lab1[2], &chroma, &h1);

    // The two branches nearly meet: at L1 = 16 the curve gives about 0.5112.
    const double SL = L1 < 16.0 ? 0.511 : 0.040975 * L1 / (1.0 + 0.01765 * L1);
    const double SC = 0.0638 * p.C1 / (1.0 + 0.0131 * p.C1) + 0.638;
    const double C14 = p.C1 * p.C1 * p.C1 * p.C1;
    // F runs from 0 for a grey reference towards 1 for a vivid one; C1 = 10 gives about 0.917. The
    // 1900 keeps the divisor above zero at C1 = 0.
    const double F = std::sqrt(C14 / (C14 + 1900.0));
    // ColorToPolar returns degrees from 0 up, so h1 needs no wrapping before the range test. A hue
    // of 270 takes the first branch and gives about 0.60.
    const double T = (h1 >= 164.0 && h1 <= 345.0) ? 0.56 + std::fabs(0.2 * CosDegrees(h1 + 168.0))
                                                  : 0.36 + std::fabs(0.4 * CosDegrees(h1 + 35.0));
    // F blends from SC alone at 0 to SC * T at 1, so hue direction stops mattering near grey.
    const double SH = SC * (F * T + 1.0 - F);

    // l and c are divisors and must not be zero. Hue has no factor of its own; l = 2 cuts the
    // lightness term to a quarter.
    const double lSL = l * SL, cSC = c * SC;
    return p.dL * p.dL / (lSL * lSL) + p.dC * p.dC / (cSC * cSC) + p.dH2 / (SH * SH);
}

double ColorDeltaCMC11Squared(ColorDataType code, const double* reference, const double* other)
{
    return ColorDeltaCMCSquared(reference, 1.0, 1.0, other, code);
}

double ColorDeltaCMC21Squared(ColorDataType code, const double* reference, const double* other)
{
    return ColorDeltaCMCSquared(reference, 2.0, 1.0, other, code);
}
