// Curve sets: one transfer curve per channel of a colour space (at most ten),
// all of one kind (identity, sampled table, gamma with range mapping, odd
// power and root, logarithmic lightness, threshold, shaping, table used
// backwards), evaluated forward and inverse over each channel's component
// range; built from exponents or samples, saved to and read from property
// lists. A null curve set is the identity.
#pragma once
#include <cstdint>

#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

enum CurveKind : int16_t {
    CurveIdentity = 0,
    CurveSampled = 1,
    CurveGamma = 2,
    CurveOddPower = 3,
    CurveOddRoot = 4,
    CurveLightness = 5,
    CurveLightnessInverse = 6,
    CurveThreshold = 7,
    CurveShaping = 8,
    CurveSampledInverse = 9,
};

inline constexpr int kCurveMaxChannels = 10;
inline constexpr int kCurveMaxPoints = 256;

// Kinds 1 and 9: per channel the first pointCount entries of its tables,
// x non-decreasing.
struct CurveSampledTables {
    int16_t pointCount[kCurveMaxChannels];
    double x[kCurveMaxChannels][kCurveMaxPoints];
    double y[kCurveMaxChannels][kCurveMaxPoints];
};

// Kinds 2, 7 and 8, one entry per channel: input start a and end b, output
// start c and end d, and the exponent e (the threshold as a fraction of the
// range for kind 7, the shaping coefficient for kind 8).
struct CurveParameters {
    double a[kCurveMaxChannels];
    double b[kCurveMaxChannels];
    double c[kCurveMaxChannels];
    double d[kCurveMaxChannels];
    double e[kCurveMaxChannels];
};

// A plain record of fixed size, copied, embedded and cleared as a whole.
struct CurveSet {
    int16_t kind;          // a CurveKind
    int16_t channelCount;  // 1..10
    union {
        CurveSampledTables sampled;
        CurveParameters parametric;
    };
};

// Sets the kind to identity; returns the set (null stays null).
CurveSet* CurvesReset(CurveSet* set);

// The value of one channel forward (inverse) over the channel's range of the
// colour space; a null set writes x. 20707 for an unknown kind and 20003 for
// a channel outside 0..9, out untouched. Allocates nothing.
StatusCode CurvesEvaluate(const CurveSet* set, ColorDataType space, int16_t channel, double x, double* out);
StatusCode CurvesEvaluateInverse(const CurveSet* set, ColorDataType space, int16_t channel, double x,
                                 double* out);
// Every channel of the colour space from ten input values (read before any
// output is written, so the two may be one array); the first failure stops.
// 20107 for a space of more than ten channels.
StatusCode CurvesApply(const CurveSet* set, ColorDataType space, const double* input, double* output);
StatusCode CurvesApplyInverse(const CurveSet* set, ColorDataType space, const double* input, double* output);

// x + 4c(x - x^2), c held to -0.25..0.25, the result to 0..1.
double CurveShape(double x, double c);
// Its inverse (not clamped); y itself for |c| < 1.2e-6.
double CurveShapeInverse(double y, double c);

// Gamma curves from one exponent per channel and a base level. 20003 for a
// null set or exponents and for a channel count outside 1..10.
StatusCode CurvesSetGamma(CurveSet* set, int16_t channelCount, const double* exponents, double base);
// Three sampled channels of n points each (x from 0 to 1 in equal steps, y
// the channel's n values, channel after channel). 20003 for a null set, n
// outside 0..256 or missing values.
StatusCode CurvesSetSampled3(CurveSet* set, int32_t n, const double* y);

// A sampled curve set in a property list: "TypeID" 1, "Channels", then per
// channel "Channel1", "Channel2", ... with "Entries" and the x and y tables
// as "SrcGrad" and "DstGrad". Saving: 20003 for a null set or list, 20005
// when the kind is not CurveSampled, else the first failing write.
StatusCode CurvesSaveToList(const CurveSet* set, PropertyList* list);
// Loading: 20003 for a null set, and for a channel or point count beyond the
// tables (the set keeps no channels then); 20005 when "TypeID" is not 1 (the
// kind then holds the value read). Missing values read as 0.
StatusCode CurvesLoadFromList(const PropertyList* list, CurveSet* set);

// count reals under the keys "0", "1", ...; the first failing write.
StatusCode CurvesPutReals(int32_t count, const double* values, PropertyList* list);
// count reals from the keys "0", "1", ... of a list (may be null), 0 for
// every missing key. Always 0.
StatusCode CurvesGetReals(int32_t count, const PropertyList* list, double* values);
