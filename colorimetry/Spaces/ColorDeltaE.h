// Colour differences of the CIE 1976, 1994 and CMC(l:c) formulas. Both colours
// are given in one colorimetric code and compared in CIELAB (D50).
#pragma once

#include "colorimetry/Spaces/ColorTypes.h"

// The colour-difference formulas, by the numbers stored in settings and
// documents. CIEDE2000 is computed by the colour-difference report.
enum DeltaEKind : int {
    kDeltaE1976 = 0,
    kDeltaE94 = 1,
    kDeltaECMC11 = 2,
    kDeltaECMC21 = 3,
    kDeltaE2000 = 4,
};

// The squared difference for kinds 0 to 3; 0 for any other kind.
double ColorDeltaESquared(DeltaEKind kind, ColorDataType code, const double* color1, const double* color2);
// The square root of ColorDeltaESquared.
double ColorDeltaE(DeltaEKind kind, ColorDataType code, const double* color1, const double* color2);

// Delta E 94 with kL = kC = kH = 1, weighted by the geometric mean of the two
// chromas, so symmetric in the colours.
double ColorDeltaE94Squared(ColorDataType code, const double* color1, const double* color2);
double ColorDeltaE94(ColorDataType code, const double* color1, const double* color2);

// CMC(l:c); the reference colour sets the weights, so the order matters.
double ColorDeltaCMCSquared(const double* reference, double l, double c, const double* other, ColorDataType code);
double ColorDeltaCMC11Squared(ColorDataType code, const double* reference, const double* other);
double ColorDeltaCMC21Squared(ColorDataType code, const double* reference, const double* other);
