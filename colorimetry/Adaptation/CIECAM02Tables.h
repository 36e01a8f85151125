// The fixed matrices of the CIECAM02 model (defined in CIECAM02Tables.cpp),
// row-major 3 x 3.
#pragma once

extern const double kCIECAM02Cat02[9];         // M_CAT02: XYZ to sharpened RGB
extern const double kCIECAM02Cat02Inverse[9];  // its exact inverse
extern const double kCIECAM02HpeFromCat02[9];  // M_HPE x M_CAT02^-1
extern const double kCIECAM02Cat02FromHpe[9];  // M_CAT02 x M_HPE^-1
