// Building curve sets: the identity, gamma curves from exponents and three
// sampled channels from explicit values.
#include "colordata/Curves/CurveSet.h"

#include <algorithm>
#include <cmath>

#include "foundation/Numerics/Fitting/NumCurveRamps.h"

// Fills caller-owned curve sets in place, writing only the fields that the chosen kind uses. The
// two setters check their arguments before the first write, so a refused call leaves the set as it
// was.
CurveSet* CurvesReset(CurveSet* set)
{
    if (set != nullptr) set->kind = CurveIdentity;
    return set;
}

StatusCode CurvesSetGamma(CurveSet* set, int16_t channelCount, const double* exponents, double base)
{
    if (set == nullptr || exponents == nullptr || channelCount < 1 || channelCount > kCurveMaxChannels)
        return kStatusIllegalArgument;
    set->kind = CurveGamma;
    set->channelCount = channelCount;
    CurveParameters& p = set->parametric;
    for (int16_t i = 0; i < channelCount; ++i) {
        const double e = exponents[i];
        p.e[i] = e;
        p.b[i] = p.d[i] = 1.0;
        // The base level goes to the smaller end, and the other end follows so that c = a^e. Base
        // 0.01 with e = 2 gives a = 0.1, c = 0.01; base 0.25 with e = 0.5 gives a = 0.25, c = 0.5.
        // Base 0 is handled apart because pow(0, 0) would be 1.
        if (e < 1) {
            p.a[i] = base;
            p.c[i] = base == 0 ? 0.0 : std::pow(base, e);
        } else {
            p.a[i] = base == 0 ? 0.0 : std::pow(base, 1.0 / e);
            p.c[i] = base;
        }
    }
    return kStatusOk;
}

StatusCode CurvesSetSampled3(CurveSet* set, int32_t n, const double* y)
{
    // The tables hold 256 points: a longer curve is refused, not cut short.
    if (set == nullptr || n < 0 || n > kCurveMaxPoints || (n > 0 && y == nullptr)) return kStatusIllegalArgument;
    set->kind = CurveSampled;
    set->channelCount = 3;
    CurveSampledTables& t = set->sampled;
    // Clears all ten counts, so channels 3 to 9 hold no stale points.
    std::fill(std::begin(t.pointCount), std::end(t.pointCount), int16_t{0});
    for (int channel = 0; channel < 3; ++channel) {
        t.pointCount[channel] = static_cast<int16_t>(n);
        NumRampLinear(n, t.x[channel]);
        std::copy(y + channel * n, y + (channel + 1) * n, t.y[channel]);
    }
    return kStatusOk;
}
