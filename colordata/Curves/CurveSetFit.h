// Curve sets fitted from a pair of data sets with the same patches (device
// values and their measured colours): visual linearisation curves per
// channel, device linearisation curves of three-channel devices by one of
// three methods, and the per-channel samples and exponents the device models
// alternate with. The curves run from device value 0..1 to a relative linear
// value 0..1.
#pragma once
#include <cstdint>

#include "colordata/Curves/CurveSet.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

// Visual linearisation: per device channel 51 points of perceived distance
// (in Lab) from the channel's minimum, as a fraction of the distance to its
// maximum, regularised and normalised. 20003 for a missing argument.
StatusCode CurvesFitFromDataSets(ColorDataSet* device, ColorDataSet* colour, CurveSet* curves);

// The options of the device-model method.
struct CurvesDeviceModelOptions {
    int32_t selector = 0;     // non-zero: the device-model method (51 points)
    int32_t extendEnds = 0;
    int32_t greyBalance = 0;
    int32_t soft = 0;
    int32_t powerBlend = 0;
    const double* matrix = nullptr;  // nine doubles replacing the fitted matrix, or null
};

// Three-channel device linearisation curves: x tables (k / (n - 1))^spacing,
// y tables sampled at k / (n - 1) by the grey-axis method, the device-model
// method or the primaries-matrix method. 20003 for a missing argument.
StatusCode CurvesBuildFromDataSets(CurveSet* curves, ColorDataSet* device, ColorDataSet* colour, double spacing,
                                   int32_t greyAxis, int32_t resample, int32_t greyResidual, int32_t greyExtend,
                                   const CurvesDeviceModelOptions& options);

// Per channel n samples of linear value against device value by local
// weighted fits of A x^gamma + B + C x (output channel after channel); the
// first failing fit's status, its sample and every later one then t.
StatusCode CurvesFitRgbGamma(ColorDataSet* device, ColorDataSet* colour, const double* exponents,
                             const double* xyzToRgb, int32_t unused, int32_t n, double* output);
// Per device channel the mean of ln(linear) / ln(device) over the patches
// whose relative values lie strictly within 0.1..0.9 (1 without any). With
// ownWhite the lightest patch of each set is the reference white. Always 0.
StatusCode CurvesEstimateRgbGamma(ColorDataSet* device, ColorDataSet* colour, double* exponents,
                                  const double* xyzToRgb, int32_t ownWhite);

// Table tools of the device-model method (exposed for their tests).
// Continues the table after the anchor by a quadratic that keeps the anchor's
// mean slope and reaches slope 1 at the end.
void CurvesExtendEnd(double* table, int32_t length, int32_t anchor);
// Negative values to 0, the mean of the running maximum from the left and
// minimum from the right, then steps of at least minSlope / (count - 1)
// (never above the last value).
void CurvesMonotoneEnvelope(int32_t count, double minSlope, double* table);
// The mean of three natural splines through shifted knots. 20003 for more
// than 51 values, 20101 for fewer than two knots.
StatusCode CurvesSplineSmooth3(int32_t count, double* table);
// A + B + C fit of y = A x^gamma + B + C x around t over sorted points.
double CurvesLocalPowerFit(int32_t m, const double* xs, const double* ys, double t, double gamma,
                           const double* weights, int32_t soft);
