// The colour-appearance functions over a viewing-conditions record: the
// revised CIECAM97s, RLAB and LLAB, forward and inverse, for colours of any
// colorimetric code. Pure functions; nothing is reported (every one answers
// 0), and inputs are not checked.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

enum : int32_t {
    kMediumReflective = 1,  // hard copy; other values act as 1
    kMediumTransmissive = 2,
    kMediumEmissive = 3,    // display
};
enum : int32_t {
    kSurroundAverage = 1,
    kSurroundDim = 2,  // other values act as 2
    kSurroundDark = 3,
};

struct ViewingConditions {
    double white[3];  // X, Y, Z of the reference white of the viewing conditions
    double LA;        // adapting luminance, cd/m2
    double Yb;        // relative luminance of the background
    int32_t medium;
    int32_t surround;
};

// Copies the source's white into the destination and sets the other fields;
// the destination, or null when it is null.
ViewingConditions* AppearanceCopyConditions(ViewingConditions* destination, const ViewingConditions* source,
                                            double LA, double Yb, int32_t medium, int32_t surround);

// In all six, white is the adapting white of the colour (three doubles),
// distinct from the white of the viewing conditions. Forward: out = J, C, h.
StatusCode AppearanceCIECAM97sForward(ColorDataType code, const double* white, const double* colour,
                                      const ViewingConditions* conditions, double* out);
StatusCode AppearanceCIECAM97sInverse(double J, double C, double h, const ViewingConditions* conditions,
                                      ColorDataType code, const double* white, double* out);
// out = RLAB L, a, b.
StatusCode AppearanceRLABForward(ColorDataType code, const double* white, const double* colour,
                                 const ViewingConditions* conditions, double* out);
StatusCode AppearanceRLABInverse(double L, double a, double b, const ViewingConditions* conditions,
                                 ColorDataType code, const double* white, double* out);
// out = LLAB lightness, chroma, hue angle.
StatusCode AppearanceLLABForward(ColorDataType code, const double* white, const double* colour,
                                 const ViewingConditions* conditions, double* out);
StatusCode AppearanceLLABInverse(double L, double C, double h, const ViewingConditions* conditions,
                                 ColorDataType code, const double* white, double* out);
