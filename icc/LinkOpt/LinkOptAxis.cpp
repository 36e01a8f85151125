// Corrections along the source's neutral axis: the grey diagonal of an RGB
// source or the K-only ramp of a CMYK source. Each correction is a curve
// over the axis level, spread into the neighbouring colours with a weight
// that falls to 0.05 at 16 device units from the axis.
#include "icc/LinkOpt/LinkOpt.h"

#include "foundation/Numerics/Splines/NumCubicSpline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// A curve has one entry per axis level 0..255, the scale of a device value. The curves of several
// outputs lie one after another in a single vector, 256 entries each.
constexpr int kCurveSize = 256;
// Axis grid points serve as spline knots, so the grid may not have more points per input than the
// spline accepts.
constexpr int kMaxKnots = kNumSplineMapMaxPoints;
// The weight exp(-d x kFallOff) is 1 on the axis, about 0.22 at 8 units, 0.05 at 16 and 0.0025 at
// 32.
const double kFallOff = std::log(20.0) / 16.0;

enum class Axis { Grey, KRamp };

// A view of the context's two tables as a grid; it owns neither. step turns a grid index into a
// level, 16 units per index with 17 points. A single grid point would make that division 256 / 0,
// so Fits has to pass before a Table is built.
struct Table {
    LinkOptContext* context;
    int inputs, outputs, n;
    double step;
    size_t stride[kLinkOptMaxChannels];

    explicit Table(LinkOptContext* c)
        : context(c), inputs(c->inputs), outputs(c->outputs), n(c->gridPoints), step(256.0 / (c->gridPoints - 1))
    {
        // The last input is the fastest: 17 points and four inputs give strides 4913, 289, 17 and
        // 1.
        for (int i = inputs - 1; i >= 0; --i) stride[i] = i == inputs - 1 ? 1 : stride[i + 1] * size_t(n);
    }
    size_t Points() const
    {
        size_t points = 1;
        for (int i = 0; i < inputs; ++i) points *= size_t(n);
        return points;
    }
    // Table point of axis point i.
    size_t AxisPoint(Axis axis, int i) const
    {
        // The grey diagonal moves three indices at once, so with 17 points its neighbours are 289
        // + 17 + 1 = 307 points apart. On the K ramp C, M and Y are 0 and K is the fastest input,
        // which makes it the first n points of the table.
        return axis == Axis::Grey ? size_t(i) * (stride[0] + stride[1] + stride[2]) : size_t(i);
    }
    double& Value(size_t point, int c) const { return context->doubleTable[point * size_t(outputs) + size_t(c)]; }
    // Writes the double and its word together, so that a following pass reading either table sees
    // the same correction.
    void Store(size_t point, int c, double value) const
    {
        value = std::clamp(value, 0.0, 255.0);
        Value(point, c) = value;
        context->wordTable[point * size_t(outputs) + size_t(c)] = LinkOptPostPassWord(value);
    }
};

bool Fits(const LinkOptContext* context, Axis axis, int outputs)
{
    const int inputs = axis == Axis::Grey ? 3 : 4;
    return context->inputs == inputs && context->outputs == outputs && context->gridPoints >= 2 &&
           context->gridPoints <= kMaxKnots;
}

double AxisPosition(int i, int n) { return i == n - 1 ? 1.0 : double(i) / (n - 1); }

// Level (curve index) and distance from the axis of a grid point.
void LevelAndDistance(const Table& t, Axis axis, const int* index, int* level, double* distance)
{
    double squared = 0, position;
    if (axis == Axis::Grey) {
        // Example with 17 points: indices (4, 4, 7) have mean 5, hence level 80, and lie sqrt(1 +
        // 1 + 4) x 16, about 39 units, from the diagonal.
        const double mean = (index[0] + index[1] + index[2]) / 3.0;
        for (int i = 0; i < t.inputs; ++i) squared += (index[i] - mean) * (index[i] - mean);
        position = mean;
    } else {
        for (int i = 0; i < t.inputs; ++i)
            if (i != 3) squared += double(index[i]) * index[i];
        position = index[3];
    }
    // The full end of the axis comes out as 256, one past the last curve entry, and is folded onto
    // 255.
    const double rounded = std::round(position * t.step);
    *level = rounded > 254 ? 255 : int(std::max(rounded, 0.0));
    *distance = std::sqrt(squared) * t.step;
}

// Adds w x curve_c[level] to every output of every grid point near the axis.
void ApplyCurves(const Table& t, Axis axis, const std::vector<double>& curves)
{
    int index[kLinkOptMaxChannels] = {};
    const size_t points = t.Points();
    for (size_t p = 0; p < points; ++p) {
        int level;
        double distance;
        LevelAndDistance(t, axis, index, &level, &distance);
        const double w = std::exp(-distance * kFallOff);
        // The weight passes this limit about 40.6 units from the axis; points farther away keep
        // their exact values and words.
        if (w > 0.0005)
            for (int c = 0; c < t.outputs; ++c)
                t.Store(p, c, t.Value(p, c) + w * curves[size_t(c) * kCurveSize + size_t(level)]);
        for (int i = t.inputs - 1; i >= 0; --i) {
            if (++index[i] < t.n) break;
            index[i] = 0;
        }
    }
}

// One curve per output through knots (x, y(c)); false when a spline fails.
bool CurvesThrough(const std::vector<double>& xs, const std::vector<std::vector<double>>& ys,
                   std::vector<double>& curves)
{
    // Callers must drop the curves when this returns false: outputs after the failing one are
    // still zero, which would otherwise count as a real curve.
    curves.assign(ys.size() * kCurveSize, 0.0);
    for (size_t c = 0; c < ys.size(); ++c)
        if (LinkOptCorrectionCurve(int(xs.size()), xs.data(), ys[c].data(), curves.data() + c * kCurveSize) !=
            kStatusOk)
            return false;
    return true;
}

// Knots (x(i), out_c(i) / 256) over the whole axis.
bool CurrentCurves(const Table& t, Axis axis, std::vector<double>& curves)
{
    std::vector<double> xs;
    std::vector<std::vector<double>> ys(size_t(t.outputs));
    for (int i = 0; i < t.n; ++i) {
        xs.push_back(AxisPosition(i, t.n));
        for (int c = 0; c < t.outputs; ++c) ys[size_t(c)].push_back(t.Value(t.AxisPoint(axis, i), c) / 256);
    }
    return CurvesThrough(xs, ys, curves);
}

// The curve of each output is its distance to the mean of the three. An axis point of (100, 110,
// 120) has mean 110, so the corrections are about +10, 0 and -10 and the point becomes neutral.
// Colours nearby shift by the same amounts times their weight.
StatusCode Balance(LinkOptContext* context, Axis axis)
{
    if (!Fits(context, axis, 3)) return kStatusOk;
    const Table t(context);
    std::vector<double> xs;
    std::vector<std::vector<double>> ys(3);
    for (int i = 0; i < t.n; ++i) {
        const size_t point = t.AxisPoint(axis, i);
        const double mean = (t.Value(point, 0) + t.Value(point, 1) + t.Value(point, 2)) / 3;
        xs.push_back(AxisPosition(i, t.n));
        for (int c = 0; c < 3; ++c) ys[size_t(c)].push_back((mean - t.Value(point, c)) / 256);
    }
    std::vector<double> curves;
    if (CurvesThrough(xs, ys, curves)) ApplyCurves(t, axis, curves);
    return kStatusOk;
}

// Applies reshaped − current.
void ApplyReshaping(const Table& t, Axis axis, const std::vector<double>& xs,
                    const std::vector<std::vector<double>>& ys)
{
    std::vector<double> current, reshaped;
    // Both sets of curves are made before the table is touched, so a failing spline leaves it
    // unchanged.
    if (!CurrentCurves(t, axis, current) || !CurvesThrough(xs, ys, reshaped)) return;
    // Only the change is spread. An off-axis colour thus keeps its own offset from the axis
    // instead of being pulled onto the new curve.
    for (size_t k = 0; k < reshaped.size(); ++k) reshaped[k] -= current[k];
    ApplyCurves(t, axis, reshaped);
}

}  // namespace

StatusCode LinkOptCorrectionCurve(int count, const double* xs, const double* ys, double* curve)
{
    // The zero fill gives the curve defined contents whatever the spline call manages to write.
    std::fill(curve, curve + kCurveSize, 0.0);
    return NumSplineMapValues(count, xs, ys, kCurveSize, curve, 256, 1);
}

StatusCode LinkOptBalanceGreyAxis(LinkOptContext* context) { return Balance(context, Axis::Grey); }

StatusCode LinkOptBalanceKAxis(LinkOptContext* context) { return Balance(context, Axis::KRamp); }

StatusCode LinkOptAnchorGreyAxisBlack(LinkOptContext* context)
{
    if (!Fits(context, Axis::Grey, 3)) return kStatusOk;
    const Table t(context);
    // With 17 points m is 5, so points 1 to 4 supply no knots and the spline bridges from zero at
    // x = 0 to point 5 at x = 0.3125.
    const int m = int(std::round(0.3 * t.n));
    // Zero output at zero input, then the axis from point m on.
    std::vector<double> xs{0.0};
    std::vector<std::vector<double>> ys(3, std::vector<double>{0.0});
    for (int i = std::max(m, 1); i < t.n; ++i) {
        xs.push_back(AxisPosition(i, t.n));
        for (int c = 0; c < 3; ++c) ys[size_t(c)].push_back(t.Value(t.AxisPoint(Axis::Grey, i), c) / 256);
    }
    ApplyReshaping(t, Axis::Grey, xs, ys);
    return kStatusOk;
}

StatusCode LinkOptAnchorKAxisBlack(LinkOptContext* context)
{
    if (!Fits(context, Axis::KRamp, 3)) return kStatusOk;
    const Table t(context);
    // With 17 points m is 5: points 0 to 10 are kept and 11 to 15 are bridged down to zero. With 2
    // points no ramp point qualifies, the single knot left is too few for the spline, and the
    // table stays as it is.
    const int m = int(std::round(0.3 * t.n));
    // The balanced ramp up to point n − m − 2, then nothing at full K.
    std::vector<double> xs;
    std::vector<std::vector<double>> ys(3);
    for (int i = 0; i <= t.n - m - 2; ++i) {
        const size_t point = t.AxisPoint(Axis::KRamp, i);
        const double mean = (t.Value(point, 0) + t.Value(point, 1) + t.Value(point, 2)) / 3;
        xs.push_back(AxisPosition(i, t.n));
        for (int c = 0; c < 3; ++c) ys[size_t(c)].push_back(mean / 256);
    }
    xs.push_back(1.0);
    for (auto& y : ys) y.push_back(0.0);
    ApplyReshaping(t, Axis::KRamp, xs, ys);
    return kStatusOk;
}

StatusCode LinkOptCleanKAxis(LinkOptContext* context)
{
    if (!Fits(context, Axis::KRamp, 4)) return kStatusOk;
    const Table t(context);
    // A copy is needed because the ramp is the first n points of the table: the loop below
    // overwrites them before it reaches the colours that still need their old values.
    std::vector<double> ramp(size_t(t.n) * 4);
    std::vector<uint16_t> kCurve(size_t(t.n));
    for (int i = 0; i < t.n; ++i) {
        for (int c = 0; c < 4; ++c) ramp[size_t(i) * 4 + size_t(c)] = t.Value(size_t(i), c);
        const double* out = &ramp[size_t(i) * 4];
        // Where the ramp prints chromatic ink its K rises by 0.4 of the
        // mean ink; at full K that would pass the largest word.
        const double word = std::trunc(std::trunc(out[3] * 257) + 0.4 * (out[0] + out[1] + out[2]) / 3);
        kCurve[size_t(i)] = uint16_t(std::clamp(word, 0.0, 65535.0));
    }
    // If smoothing fails, K keeps its values, but the chromatic ink is still removed.
    const bool smoothed = LinkOptSmoothCurve(kCurve.data(), t.n, 9) == kStatusOk;
    std::vector<double> kDifference(size_t(t.n), 0.0);
    // The word is divided as an integer, so the smoothed K counts in whole device values: ramp K
    // 200.6 and smoothed word 51500 (200) give a difference of 0.6.
    if (smoothed)
        for (int i = 0; i < t.n; ++i) kDifference[size_t(i)] = ramp[size_t(i) * 4 + 3] - double(kCurve[size_t(i)] / 257);

    int index[kLinkOptMaxChannels] = {};
    const size_t points = t.Points();
    for (size_t p = 0; p < points; ++p) {
        double squared = 0;
        for (int i = 0; i < 3; ++i) squared += double(index[i]) * index[i];
        // On the ramp itself the weight is 1, so C, M and Y lose exactly their own amount and end
        // at 0.
        const double w = std::exp(-std::sqrt(squared) * t.step * kFallOff);
        const size_t k = size_t(index[3]);
        for (int c = 0; c < 3; ++c) t.Store(p, c, t.Value(p, c) - w * ramp[k * 4 + size_t(c)]);
        if (smoothed) t.Store(p, 3, t.Value(p, 3) - w * kDifference[k]);
        // Replaces the word Store may have written and also runs when K was not corrected, so the
        // K words of the whole table share one scale: 128 gives 32896 here, not 32767.
        context->wordTable[p * 4 + 3] = uint16_t(std::min(std::trunc(t.Value(p, 3) * 257), 65535.0));
        for (int i = 3; i >= 0; --i) {
            if (++index[i] < t.n) break;
            index[i] = 0;
        }
    }
    return kStatusOk;
}
