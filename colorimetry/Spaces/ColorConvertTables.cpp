// The numbers of the colour conversions, copied exactly as the conversions
// fix them: white points, device RGB model, cone and 'cie1' matrices, and the
// hue terms of the modified LCh.
#include "colorimetry/Spaces/ColorConvertTables.h"

const double kColorXYZToLMSh[9] = {
    0.3897, 0.689, -0.0787,
    -0.2298, 1.1834, 0.0464,
    0.0, 0.0, 1.0,
};

const double kColorLMShToXYZ[9] = {
    1.9102, -1.1122, 0.2019,
    0.3709, 0.6291, 0.0,
    0.0, 0.0, 1.0,
};

const double kColorXYZToLMSj[9] = {
    0.0, 1.0, 0.0,
    -0.46, 1.359, 0.101,
    0.0, 0.0, 1.0,
};

const double kColorLMSjToXYZ[9] = {
    2.954, -2.174, 0.22,
    1.0, 0.0, 0.0,
    0.0, 0.0, 1.0,
};

const double kColorLabFToCie1[9] = {
    0.0, 100.0, 0.0,
    666.58, -649.37, -17.21,
    0.0, 255.0, -255.0,
};

const double kColorCie1ToLabF[9] = {
    0.01, 0.0015002, -0.0001012,
    0.01, 0.0, 0.0,
    0.01, 0.0, -0.0039216,
};

const double kColorLChmCos[4] = {-0.09622, -0.06742, -0.02137, -0.00587};
const double kColorLChmSin[4] = {0.0, -0.0539, -0.04029, -0.01043};
