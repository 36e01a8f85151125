// The fixed numbers of the colour conversions (the rest defined in
// ColorConvertTables.cpp): the white points, the built-in device RGB model,
// the cone matrices, the 'cie1' matrices and the hue terms of 'LChm'.
// Matrices are row-major 3 x 3.
#pragma once

// The rows of WhitePointTable, in table order.
enum ColorWhitePoint { kWhiteD50 = 0, kWhiteD65, kWhiteA, kWhiteC, kWhiteE, kWhitePointCount };

// Five whites as XYZ (Y = 100). D50 is the reference white of every
// colorimetric conversion. These and the device RGB model are defined here,
// so that the per-colour conversions see them as constants.
inline constexpr double WhitePointTable[kWhitePointCount][3] = {
    {96.42, 100.0, 82.49},   // D50
    {95.04, 100.0, 108.89},  // D65
    {109.85, 100.0, 35.58},  // A
    {98.07, 100.0, 118.23},  // C
    {100.0, 100.0, 100.0},   // E
};

// White-relative device RGB (0..1) to white-relative XYZ, and back.
inline constexpr double kColorDeviceRGBToXYZ[9] = {
    0.40130692, 0.33720568, 0.2614874,
    0.2073, 0.6805, 0.1122,
    0.01515519, 0.10160039, 0.88324442,
};
inline constexpr double kColorDeviceXYZToRGB[9] = {
    3.3075625, -1.5216449, -0.7859176,
    -1.0175204, 1.96602792, 0.05149245,
    0.06029331, -0.2000447, 1.13975141,
};
// The per-channel gamma of the built-in device RGB model.
inline constexpr double kColorDeviceRGBGamma[3] = {2.0, 2.0, 2.0};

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
