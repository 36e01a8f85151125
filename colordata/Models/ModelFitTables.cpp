// The fixed start matrix of the device-model fits (linear RGB to XYZ relative
// to the white, rows X, Y, Z) and its inverse.
#include "colordata/Models/ModelFit.h"

const double kModelStartMatrix[9] = {
    0.61875637, 0.17675841, 0.20448522,
    0.299,      0.5864,     0.1146,
    0,          0.05584657, 0.94415343,
};

const double kModelInverseStartMatrix[9] = {
    1.87331082,  -0.532184,  -0.3411269,
    -0.9663548,  1.99979324, -0.0334385,
    0.05715978,  -0.1182875, 1.06112777,
};
