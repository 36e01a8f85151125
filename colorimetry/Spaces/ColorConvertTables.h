// The fixed numbers of the colour conversions (defined in
// ColorConvertTables.cpp): the white points, the built-in device RGB model,
// the cone matrices, the 'cie1' matrices and the hue terms of 'LChm'.
// Matrices are row-major 3 x 3.
#pragma once

// The rows of WhitePointTable, in table order.
enum ColorWhitePoint { kWhiteD50 = 0, kWhiteD65, kWhiteA, kWhiteC, kWhiteE, kWhitePointCount };

// Five whites as XYZ (Y = 100). D50 is the reference white of every
// colorimetric conversion.
extern const double WhitePointTable[kWhitePointCount][3];

// White-relative device RGB (0..1) to white-relative XYZ, and back.
extern const double kColorDeviceRGBToXYZ[9];
extern const double kColorDeviceXYZToRGB[9];
// The per-channel gamma of the built-in device RGB model.
extern const double kColorDeviceRGBGamma[3];

// Cone matrices on white-relative XYZ: Hunt-Pointer-Estevez ('LMSh') and Judd
// ('LMSj'), each with its way back.
extern const double kColorXYZToLMSh[9];
extern const double kColorLMShToXYZ[9];
extern const double kColorXYZToLMSj[9];
extern const double kColorLMSjToXYZ[9];

// 'cie1' on the Lab function values of X/Xn, Y/Yn, Z/Zn, and back.
extern const double kColorLabFToCie1[9];
extern const double kColorCie1ToLabF[9];

// Hue terms of 'LChm': cosine coefficients c0..c3 and sine coefficients
// s1..s3 (s0 is unused and 0).
extern const double kColorLChmCos[4];
extern const double kColorLChmSin[4];
