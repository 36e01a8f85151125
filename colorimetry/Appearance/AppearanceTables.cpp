// The RLAB and LLAB matrices exactly as the models fix them; the inverses
// are rounded tables, so inverse models agree with the forward ones only to
// about four decimals.
#include "colorimetry/Appearance/AppearanceTables.h"

const double kRlabMInverse[9] = {
    1.9102, -1.1122, 0.2019,
    0.3709, 0.6291, 0.0,
    0.0, 0.0, 1.0,
};

const double kRlabR[9] = {
    1.9570, -1.1883, 0.2314,
    0.3612, 0.6388, 0.0,
    0.0, 0.0, 1.0,
};

const double kRlabRInverse[9] = {
    0.3804, 0.7076, -0.0880,
    -0.2151, 1.1653, 0.0498,
    0.0, 0.0, 1.0,
};

const double kLlabBradfordInverse[9] = {
    0.9869, -0.1470, 0.1599,
    0.4323, 0.5184, 0.0493,
    -0.0085, 0.0400, 0.9685,
};
