// The fixed numbers of the spectral computations (defined in the
// Spectrum...Tables.cpp files): observer weights, illuminants, the daylight
// components and coefficient table, and the colour and density bases.
#pragma once

#include "colorimetry/Spaces/ColorTypes.h"

// Observer weighting tables, 380 to 730 nm.
extern const double kObserver2X[kSpectrumBands];
extern const double kObserver2Y[kSpectrumBands];
extern const double kObserver2Z[kSpectrumBands];
extern const double kObserver10X[kSpectrumBands];
extern const double kObserver10Y[kSpectrumBands];
extern const double kObserver10Z[kSpectrumBands];
extern const double kObserverEstevezL[kSpectrumBands];
extern const double kObserverEstevezM[kSpectrumBands];
extern const double kObserverEstevezS[kSpectrumBands];

// CIE daylight components S0, S1, S2.
extern const double kDaylightS0[kSpectrumBands];
extern const double kDaylightS1[kSpectrumBands];
extern const double kDaylightS2[kSpectrumBands];

// The daylight coefficients M1, M2 by temperature (increasing kelvin).
inline constexpr int kDaylightRows = 61;
extern const double kDaylightTemperatures[kDaylightRows];
extern const double kDaylightM1[kDaylightRows];
extern const double kDaylightM2[kDaylightRows];

// Colour basis B0, B1, B2: 0.01 (X B0 + Y B1 + Z B2) is a spectrum for XYZ.
extern const double kColorBasis[3][kSpectrumBands];
// Density weights of ANSI status A, E and T (rows red, green, blue, each
// summing to 1) and the visual row shared by every density standard (summing
// to 100), 380 to 730 nm.
extern const double kDensityWeightsAnsiA[3][kSpectrumBands];
extern const double kDensityWeightsAnsiE[3][kSpectrumBands];
extern const double kDensityWeightsAnsiT[3][kSpectrumBands];
extern const double kDensityWeightsVisual[kSpectrumBands];

// Density basis T0 to T3 in the channel order of the density filter sets.
extern const double kDensityBasis[4][kSpectrumBands];
