// The matrices of the revised CIECAM97s model with their stored five-digit
// values; forward followed by inverse therefore agrees only to about five
// significant digits.
#include "colorimetry/Appearance/CIECAM97sTables.h"

const double kCIECAM97sCat[9] = {
    0.8562, 0.3372, -0.1934,
    -0.8360, 1.8327, 0.0033,
    0.0357, -0.0469, 1.0112,
};

const double kCIECAM97sCatInverse[9] = {
    0.9874, -0.17683, 0.18943,
    0.45044, 0.46493, 0.084632,
    -0.013968, 0.027807, 0.98616,
};

const double kCIECAM97sToCone[9] = {
    0.69624, 0.24923, 0.054539,
    0.30548, 0.59213, 0.10239,
    -0.013968, 0.027807, 0.98616,
};

const double kCIECAM97sFromCone[9] = {
    1.7606, -0.74008, -0.020529,
    -0.91708, 2.0826, -0.16551,
    0.050796, -0.069205, 1.0184,
};
