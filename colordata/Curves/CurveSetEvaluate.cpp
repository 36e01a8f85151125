// Evaluating curve sets: one switch on the kind per channel, forward and
// inverse, with at most one table search and no allocation, and the
// quadratic shaping curve with its inverse.
#include "colordata/Curves/CurveSet.h"

#include <algorithm>
#include <cmath>

#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Fitting/NumCurveRamps.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"

namespace {

// Carries one channel value, or a whole colour, through a curve set. The four public entry points
// for sets only pick a direction; Apply walks the channels of the space and hands each to
// Evaluate, which takes the channel's range from the space and switches on the kind. Paired kinds
// share one formula, and comparing the kind with the direction decides which way it runs, so
// inverting one kind is the same as running its partner forward. Nothing is kept between calls.
constexpr double kOddCurveBase = 4.0;

enum class Direction { Forward, Inverse };

struct Range {
    double lo, hi;
    // The range must not be empty, since its width is the divisor. Values outside it give
    // fractions outside 0..1; nothing is clamped here.
    double Fraction(double x) const { return (x - lo) / (hi - lo); }
    double FromFraction(double u) const { return lo + (hi - lo) * u; }
};

// The white of kinds 5 and 6: entry i of the white-point table read as one
// flat list (D50 for channels 0 to 2, then D65, A and C).
double FlatWhite(int16_t channel)
{
    // Integer division picks the white and the remainder its component: channel 4 reads row 1,
    // entry 1, the second component of D65.
    return WhitePointTable[channel / 3][channel % 3];
}

double Sign(double s)
{
    return s > 0 ? 1.0 : (s < 0 ? -1.0 : 0.0);
}

double OddCurve(double x, Range r, bool logarithmic)
{
    // The middle of the range becomes 0, so only the distance from it is bent and the sign is put
    // back afterwards. Over 0..100, the values 75 and 25 become 0.5 and -0.5 and end equally far
    // from 50.
    const double s = NumInterpolateLinear(r.lo, -1.0, r.hi, 1.0, x);
    const double bent = logarithmic ? NumLogCurve(std::fabs(s), kOddCurveBase) : NumExpCurve(std::fabs(s), kOddCurveBase);
    return NumInterpolateLinear(-1.0, r.lo, 1.0, r.hi, Sign(s) * bent);
}

// A sampled lookup from one table into the other over the fraction of the
// range; a channel without points gives x back.
double Sampled(const CurveSet& set, int16_t channel, double x, Range r, bool backwards)
{
    // Clamping the stored count keeps the lookup inside the fixed-size tables even if the set
    // holds a bad count.
    const int n = std::clamp<int>(set.sampled.pointCount[channel], 0, kCurveMaxPoints);
    const double* from = backwards ? set.sampled.y[channel] : set.sampled.x[channel];
    const double* to = backwards ? set.sampled.x[channel] : set.sampled.y[channel];
    return r.FromFraction(NumTableLookupLinear(n, from, to, r.Fraction(x)));
}

StatusCode Evaluate(const CurveSet* set, ColorDataType space, int16_t channel, double x, double* out,
                    Direction direction)
{
    // A missing set acts as the identity, and this is tested before the channel, so even an
    // out-of-range channel passes its value through.
    if (set == nullptr) {
        *out = x;
        return kStatusOk;
    }
    if (channel < 0 || channel >= kCurveMaxChannels) return kStatusIllegalArgument;
    const bool forward = direction == Direction::Forward;
    const Range r{ColorGetChannelMin(space, channel), ColorGetChannelMax(space, channel)};
    const CurveParameters& p = set->parametric;
    switch (set->kind) {
    case CurveIdentity:
        *out = x;
        return kStatusOk;
    case CurveSampled:
        *out = Sampled(*set, channel, x, r, !forward);
        return kStatusOk;
    case CurveSampledInverse:
        *out = Sampled(*set, channel, x, r, forward);
        return kStatusOk;
    case CurveGamma:
        if (forward) {
            // Forward maps the range onto a..b, raises to e and reads the result back from c..d;
            // the inverse undoes these steps in reverse order with 1 / e. With a range, a..b and
            // c..d of 0..1 and e = 2, 0.5 becomes 0.25 and returns to 0.5. A negative base with a
            // fractional exponent gives NaN.
            const double g = NumInterpolateLinear(r.lo, p.a[channel], r.hi, p.b[channel], x);
            *out = NumInterpolateLinear(p.c[channel], r.lo, p.d[channel], r.hi, std::pow(g, p.e[channel]));
        } else {
            const double g = NumInterpolateLinear(r.lo, p.c[channel], r.hi, p.d[channel], x);
            *out = NumInterpolateLinear(p.a[channel], r.lo, p.b[channel], r.hi, std::pow(g, 1.0 / p.e[channel]));
        }
        return kStatusOk;
    // Channel 0 passes unchanged in both directions. A forward power and an inverse root both take
    // the logarithmic branch.
    case CurveOddPower:
    case CurveOddRoot:
        *out = channel == 0 ? x : OddCurve(x, r, (set->kind == CurveOddPower) == forward);
        return kStatusOk;
    case CurveLightness:
    case CurveLightnessInverse: {
        const double w = FlatWhite(channel);
        *out = (set->kind == CurveLightness) == forward ? w * ColorEncodeLog(x / w) : w * ColorDecodeLog(x / w);
        return kStatusOk;
    }
    // A step has no inverse, so both directions give the same result. Over 0..100 with e = 0.5, 49
    // gives 0 and 50 gives 100.
    case CurveThreshold:
        *out = r.Fraction(x) < p.e[channel] ? r.lo : r.hi;
        return kStatusOk;
    case CurveShaping: {
        const double u = r.Fraction(x);
        *out = r.FromFraction(forward ? CurveShape(u, p.e[channel]) : CurveShapeInverse(u, p.e[channel]));
        return kStatusOk;
    }
    default:
        return kStatusColorIllegalFunction;
    }
}

StatusCode Apply(const CurveSet* set, ColorDataType space, const double* input, double* output, Direction direction)
{
    const int16_t count = ColorGetChannelCount(space);
    if (count > kCurveMaxChannels) return kStatusMathDimMismatch;
    double in[kCurveMaxChannels];
    // The copy lets input and output be the same array. It reads kCurveMaxChannels values whatever
    // the space's count, so the input must be that long.
    std::copy(input, input + kCurveMaxChannels, in);
    for (int16_t i = 0; i < count; ++i) {
        const StatusCode status = Evaluate(set, space, i, in[i], &output[i], direction);
        // Channels before the failing one have already been written to the output.
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

}  // namespace

StatusCode CurvesEvaluate(const CurveSet* set, ColorDataType space, int16_t channel, double x, double* out)
{
    return Evaluate(set, space, channel, x, out, Direction::Forward);
}

StatusCode CurvesEvaluateInverse(const CurveSet* set, ColorDataType space, int16_t channel, double x, double* out)
{
    return Evaluate(set, space, channel, x, out, Direction::Inverse);
}

StatusCode CurvesApply(const CurveSet* set, ColorDataType space, const double* input, double* output)
{
    return Apply(set, space, input, output, Direction::Forward);
}

StatusCode CurvesApplyInverse(const CurveSet* set, ColorDataType space, const double* input, double* output)
{
    return Apply(set, space, input, output, Direction::Inverse);
}

double CurveShape(double x, double c)
{
    // Within this limit the slope 1 + 4c(1 - 2x) stays between 0 and 2 over 0..1, so the curve
    // never turns back and can be inverted. With c = 0.25, 0.5 gives 0.75.
    c = std::clamp(c, -0.25, 0.25);
    return std::clamp(x + 4 * c * (x - x * x), 0.0, 1.0);
}

double CurveShapeInverse(double y, double c)
{
    // Near zero the curve is the identity, and the division by k below would break down.
    if (std::fabs(c) < kNumTolerance) return y;
    c = std::clamp(c, -0.25, 0.25);
    const double k = 4 * c;
    // Solves x^2 - 2mx + y / k = 0, which is the shaping formula rearranged. For c = 0.25 and y =
    // 0.75, k and m are 1, the root is 0.5 and the result 0.5. For y within 0..1 the term under
    // the root is not negative.
    const double m = 0.5 / k + 0.5;
    // The root within 0..1 lies below m for a positive coefficient and above
    // it for a negative one.
    const double root = std::sqrt(m * m - y / k);
    return k > 0 ? m - root : m + root;
}
