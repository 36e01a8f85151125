// The gradation curve's operations: set-up on the diagonal, the base table,
// fitting the correction through the control points, evaluation forward and
// by bisection backwards, reset onto the base table and comparison.
#include "colordata/Curves/GradationCurve.h"

#include <algorithm>
#include <cmath>

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Splines/NumCubicSpline.h"
#include "foundation/Numerics/Fitting/NumRootFind.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

namespace {

// Splits each channel into two parts that are stored separately and added on reading: a base
// table, and a correction holding the distance from that table to the control points. Fit turns
// the points into correction coefficients, Evaluate adds the two parts and clamps the sum, and
// EvaluateInverse searches over Evaluate. Evaluate reads the base table directly but the points
// only through the coefficients, so after a change to points, point count, mode or base table, Fit
// must run before the curve passes through its points again. Init and ResetToBase end with that
// call themselves.
constexpr int kInverseHalvings = 12;

bool IsChannel(int32_t channel)
{
    return channel >= 0 && channel < kGradationMaxChannels;
}

// The channels an operation visits: all the colour space has (at most ten)
// for -1, else the one when the space has it.
void ChannelRange(ColorDataType space, int32_t channel, int32_t* first, int32_t* last)
{
    // The result is a half-open range, empty when the channel is not selected. With three
    // channels, -1 gives 0 to 3, channel 1 gives 1 to 2, and channel 5 gives 5 to 5, so a caller's
    // loop does nothing and still reports success.
    const int32_t count = std::min<int32_t>(ColorGetChannelCount(space), kGradationMaxChannels);
    if (channel == -1) {
        *first = 0;
        *last = count;
    } else {
        *first = channel;
        *last = IsChannel(channel) && channel < count ? channel + 1 : channel;
    }
}

// The control points a channel's record may be trusted with: a stored count
// beyond the tables is read as the tables' size.
int32_t UsablePoints(const GradationCurve& curve, int32_t channel)
{
    return std::clamp<int32_t>(curve.pointCount[channel], 0, kGradationMaxPoints);
}

double Clamp100(double v)
{
    return std::clamp(v, 0.0, 100.0);
}

// Reads what FitChannel stored, by the current mode. Fewer than two points, an unknown mode or a
// failed spline evaluation give 0, which leaves the bare base table as the curve.
double Correction(const GradationCurve& curve, int32_t channel, double x)
{
    const int32_t n = UsablePoints(curve, channel);
    if (n < 2) return 0.0;
    const double* xs = curve.controlX[channel];
    if (curve.mode == kGradationSpline) {
        double value = 0.0;
        if (NumSplineEval(n - 1, xs, curve.coefficients[0][channel], curve.coefficients[1][channel],
                          curve.coefficients[2][channel], curve.coefficients[3][channel], x, &value) != kStatusOk)
            return 0.0;
        return value;
    }
    if (curve.mode == kGradationLinear) return NumTableLookupLinear(n, xs, curve.coefficients[0][channel], x);
    return 0.0;
}

// Fits the differences between the control points and the base table, not the points themselves.
// With a base value of 40 at x = 50 and a control y of 55, the stored difference is 15, and
// Evaluate gets 40 + 15 = 55 back.
StatusCode FitChannel(GradationCurve& curve, int32_t channel)
{
    const int32_t n = curve.pointCount[channel];
    // The raw count is checked here, not the clamped one: a count of 40 is refused, while
    // Correction would read it as 32.
    if (n < 2 || n > kGradationMaxPoints) return kStatusMathIllegalArgument;
    double d[kGradationMaxPoints];
    for (int32_t i = 0; i < n; ++i)
        d[i] = curve.controlY[channel][i] - curve.BaseValue(channel, curve.controlX[channel][i]);
    if (curve.mode == kGradationLinear) {
        std::copy(d, d + n, curve.coefficients[0][channel]);
        return kStatusOk;
    }
    // The spline goes to scratch tables first, so a failing channel keeps
    // the coefficients it had.
    double a[kGradationMaxPoints] = {}, b[kGradationMaxPoints] = {}, c[kGradationMaxPoints] = {},
           e[kGradationMaxPoints] = {};
    // n points make n - 1 segments. The two zeros are the second derivatives at the ends, which
    // makes the spline a natural one.
    const StatusCode status = NumSplineCoefficients(n - 1, curve.controlX[channel], d, 0.0, 0.0,
                                                    kNumSplineSecondDerivative, a, b, c, e);
    if (status != kStatusOk) return status;
    std::copy(a, a + n, curve.coefficients[0][channel]);
    std::copy(b, b + n, curve.coefficients[1][channel]);
    std::copy(c, c + n, curve.coefficients[2][channel]);
    std::copy(e, e + n, curve.coefficients[3][channel]);
    return kStatusOk;
}

struct InverseTarget {
    const GradationCurve* curve;
    int32_t channel;
};

double EvaluateForRoot(double x, void* user)
{
    const auto* target = static_cast<const InverseTarget*>(user);
    return target->curve->Evaluate(x, target->channel);
}

// Compares by value, not by bytes: 0.0 equals -0.0, and a NaN differs even from itself, so a
// record holding one in a compared table is not equal to its own copy.
template <std::size_t N>
bool SameDoubles(const double (&a)[N], const double (&b)[N])
{
    return std::equal(a, a + N, b);
}

}  // namespace

StatusCode GradationCurve::Init(ColorDataType space, int32_t n, int32_t channel)
{
    typeWord = kGradationTypeWord;
    colorSpace = space;
    // The mode belongs to the whole record, so initialising a single channel also switches the
    // others to the spline; channels fitted linearly then need a new Fit.
    mode = kGradationSpline;
    if (n > kGradationMaxPoints || (channel != -1 && !IsChannel(channel))) return kStatusIllegalArgument;
    n = std::max<int32_t>(n, 2);
    const int32_t first = channel == -1 ? 0 : channel;
    const int32_t last = channel == -1 ? kGradationMaxChannels : channel + 1;
    for (int32_t ch = first; ch < last; ++ch) {
        pointCount[ch] = n;
        std::fill(std::begin(controlX[ch]), std::end(controlX[ch]), 0.0);
        std::fill(std::begin(controlY[ch]), std::end(controlY[ch]), 0.0);
        for (auto& table : coefficients) std::fill(std::begin(table[ch]), std::end(table[ch]), 0.0);
        // With n = 5 the points lie at 0, 25, 50, 75 and 100. Raising n to at least 2 beforehand
        // keeps the divisor from being 0.
        for (int32_t k = 0; k < n; ++k) controlX[ch][k] = controlY[ch][k] = k * 100.0 / (n - 1);
        std::fill(std::begin(baseTable[ch]), std::end(baseTable[ch]), 0.0);
    }
    // Needs the zero base table set above: the differences are then the diagonal itself, so the
    // curve returns its input. A channel beyond the colour space is not fitted and evaluates to 0.
    Fit(channel);
    return kStatusOk;
}

double GradationCurve::BaseValue(int32_t channel, double x) const
{
    if (!IsChannel(channel)) return 0.0;
    // NaN has no place in the table (as an entry number it would read
    // anywhere): it comes back, so that the caller sees no value was found.
    if (std::isnan(x)) return x;
    x = Clamp100(x);
    // Entries lie 100/99 apart, so x * 0.99 is the position in entries. x = 50 gives 49.5, hence c
    // = 49 and a value halfway between entries 49 and 50. x = 100 gives 99, the last entry, which
    // has no right neighbour and is returned directly below.
    const int c = static_cast<int>(std::trunc(x * 0.99));
    const double* table = baseTable[channel];
    if (c >= kGradationBaseSize - 1) return table[kGradationBaseSize - 1];
    return NumInterpolateLinear(c * 100.0 / 99.0, table[c], (c + 1) * 100.0 / 99.0, table[c + 1], x);
}

StatusCode GradationCurve::Fit(int32_t channel)
{
    if (channel != -1 && !IsChannel(channel)) return kStatusIllegalArgument;
    if (mode != kGradationSpline && mode != kGradationLinear) return kStatusOk;
    int32_t first = 0, last = 0;
    ChannelRange(colorSpace, channel, &first, &last);
    // Channels are fitted in turn, so when one fails, those before it already have their new
    // coefficients.
    for (int32_t ch = first; ch < last; ++ch) {
        const StatusCode status = FitChannel(*this, ch);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

double GradationCurve::Evaluate(double x, int32_t channel) const
{
    if (!IsChannel(channel)) return 0.0;
    return Clamp100(BaseValue(channel, x) + Correction(*this, channel, x));
}

double GradationCurve::EvaluateInverse(int32_t channel, double y) const
{
    InverseTarget target{this, channel};
    double x = 0.0;
    // Twelve halvings narrow 0..100 to 100 / 4096, about 0.024, which bounds how finely x is
    // resolved.
    NumFindRootBisect(EvaluateForRoot, y, 0.0, 100.0, kInverseHalvings, &x, &target);
    return x;
}

StatusCode GradationCurve::ResetToBase(int32_t channel)
{
    if (channel != -1 && !IsChannel(channel)) return kStatusIllegalArgument;
    int32_t first = 0, last = 0;
    ChannelRange(colorSpace, channel, &first, &last);
    for (int32_t ch = first; ch < last; ++ch) {
        const int32_t n = UsablePoints(*this, ch);
        // Uses the same BaseValue call as FitChannel, so the differences come out as exactly 0.
        // The x positions stay where they were.
        for (int32_t i = 0; i < n; ++i) controlY[ch][i] = BaseValue(ch, controlX[ch][i]);
    }
    return Fit(channel);
}

// Looks at whole tables, including entries past the point count, and for -1 at all ten channels
// whatever the colour space has. Two curves that evaluate alike can therefore still differ here.
int GradationCurve::Equals(const GradationCurve& other, int32_t channel) const
{
    if (channel != -1 && !IsChannel(channel)) return 0;
    if (typeWord != other.typeWord || colorSpace != other.colorSpace) return 0;
    const int32_t first = channel == -1 ? 0 : channel;
    const int32_t last = channel == -1 ? kGradationMaxChannels : channel + 1;
    for (int32_t ch = first; ch < last; ++ch) {
        if (pointCount[ch] != other.pointCount[ch]) return 0;
        if (!SameDoubles(controlX[ch], other.controlX[ch]) || !SameDoubles(controlY[ch], other.controlY[ch])) return 0;
        for (int t = 0; t < 4; ++t)
            if (!SameDoubles(coefficients[t][ch], other.coefficients[t][ch])) return 0;
    }
    if (mode != other.mode) return 0;
    for (int32_t ch = first; ch < last; ++ch)
        if (!SameDoubles(baseTable[ch], other.baseTable[ch])) return 0;
    return 1;
}
