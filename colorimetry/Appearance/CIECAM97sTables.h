// The fixed matrices of the revised CIECAM97s model (defined in
// CIECAM97sTables.cpp), row-major 3 x 3, used exactly as stored: they are not
// recomputed from each other.
#pragma once

extern const double kCIECAM97sCat[9];         // M_CAT: XYZ to the adaptation RGB
extern const double kCIECAM97sCatInverse[9];  // adaptation RGB to XYZ (rounded)
extern const double kCIECAM97sToCone[9];      // M_HC = M_HPE x M_CAT^-1
extern const double kCIECAM97sFromCone[9];    // M_HC^-1
