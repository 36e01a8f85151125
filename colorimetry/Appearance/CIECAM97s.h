// The revised CIECAM97s colour-appearance model: a linear chromatic
// adaptation in a sharpened RGB space, symmetric compression of the cone
// responses, an achromatic offset of 3.05 and the chroma exponents 0.973,
// 0.945 and 1.41. Pure functions without state; no input is checked.
#pragma once
#include <array>

// The viewing conditions: adapting luminance LA (cd/m2), the white (Yw
// normally 100), the background luminance factor Yb, the impact of surround
// c, the chromatic induction factor Nc and the degree-of-adaptation factor F.
// The model divides by LA, Yb and the white's adaptation RGB: callers pass
// positive values.
struct Ciecam97sConditions {
    double LA;
    double Xw, Yw, Zw;
    double Yb;
    double c, Nc, F;
};

// Lightness J, chroma C and hue angle h in degrees (0 up to 360).
struct Ciecam97sJCh {
    double J, C, h;
};

// Tristimulus values on the scale of the white.
struct Ciecam97sXYZ {
    double X, Y, Z;
};

using Ciecam97sTriple = std::array<double, 3>;

Ciecam97sJCh CIECAM97sForward(double X, double Y, double Z, const Ciecam97sConditions& conditions);
Ciecam97sXYZ CIECAM97sInverse(double J, double C, double h, const Ciecam97sConditions& conditions);

// The building blocks of both directions.
Ciecam97sTriple CIECAM97sToAdaptationRGB(const Ciecam97sTriple& xyz);    // M_CAT
Ciecam97sTriple CIECAM97sFromAdaptationRGB(const Ciecam97sTriple& rgb);  // M_CAT^-1
Ciecam97sTriple CIECAM97sToCone(const Ciecam97sTriple& rgb);             // M_HC
Ciecam97sTriple CIECAM97sFromCone(const Ciecam97sTriple& cone);          // M_HC^-1
// Rc = (D 100 / Rw + 1 - D) R, likewise G and B, from the unnormalised
// adaptation RGB of the colour and of the white.
Ciecam97sTriple CIECAM97sAdapt(double R, double G, double B, double Rw, double Gw, double Bw, double D);
// Per channel 40 m / (m + 2) + 1 with m = (FL R' / 100)^0.73; a negative
// response is compressed by magnitude and keeps its sign around 1.
Ciecam97sTriple CIECAM97sCompress(double R, double G, double B, double FL);
// The inverse of the compression of one channel.
double CIECAM97sExpand(double Ra, double FL);
// The hue eccentricity: linear between (0, 0.8565), (20.14, 0.8), (90, 0.7),
// (164.25, 1.0), (237.53, 1.2) and (360, 0.8565).
double CIECAM97sEccentricity(double h);
