// Passes over a finished link table: relaxing the points whose search did
// not converge toward their neighbours, smoothing a curve, and pulling the
// corners and the dark end of the K ramp onto their ideal values.
#include "icc/LinkOpt/LinkOpt.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kCmyk = IccSig("CMYK");
constexpr uint32_t kRgb = IccSig("RGB ");

size_t PointCount(int inputs, int gridPoints)
{
    size_t points = 1;
    for (int i = 0; i < inputs; ++i) points *= size_t(gridPoints);
    return points;
}

}  // namespace

// Up to 128 the usual factor of 257 is scaled down by 255/256; above that the scale climbs
// linearly to exactly 1 at 255. So 128 gives 32767 rather than 32896, while 255 still reaches
// 65535. The clamp precedes the cast because converting an out-of-range double to uint16_t is
// undefined.
uint16_t LinkOptPostPassWord(double value)
{
    const double w = value <= 128 ? 255.0 / 256.0 : 255.0 / 256.0 + (value - 128) / (256.0 * 127.0);
    return uint16_t(std::clamp(std::trunc(w * value * 257.0), 0.0, 65535.0));
}

// A pass moves each point with a positive weight toward the mean of its neighbours: weight 1
// replaces it with the mean, weight 0 pins it. The table is updated in place, so neighbours at
// lower indices already hold this pass's values and those at higher indices still the previous
// ones. Results therefore depend on the scan order.
StatusCode LinkOptSmoothMasked(LinkOptGrid* grid, int passes)
{
    const int inputs = grid->inputs, outputs = grid->outputs, n = grid->gridPoints;
    if (inputs < 1 || inputs > kLinkOptMaxChannels || outputs < 1 || outputs > kLinkOptMaxChannels || n < 3)
        return kStatusOk;  // no grid point has a neighbour on both sides
    size_t stride[kLinkOptMaxChannels];
    for (int i = inputs - 1; i >= 0; --i) stride[i] = i == inputs - 1 ? 1 : stride[i + 1] * size_t(n);
    const size_t points = PointCount(inputs, n);
    uint16_t* table = grid->table;
    for (int pass = 0; pass < passes; ++pass) {
        int index[kLinkOptMaxChannels] = {};
        for (size_t p = 0; p < points; ++p) {
            const double w = grid->weights[p];
            if (w > 0) {
                double sum[kLinkOptMaxChannels] = {};
                int count = 0;
                for (int i = 0; i < inputs; ++i) {
                    // An axis on which the point sits at an end adds nothing, which also keeps the
                    // two reads below inside the table. A point on a face is thus smoothed only
                    // within that face, and a corner ends with count 0 and stays as it is.
                    if (index[i] <= 0 || index[i] >= n - 1) continue;
                    const uint16_t* below = table + (p - stride[i]) * size_t(outputs);
                    const uint16_t* above = table + (p + stride[i]) * size_t(outputs);
                    for (int c = 0; c < outputs; ++c) sum[c] += double(below[c]) + double(above[c]);
                    count += 2;
                }
                if (count > 0) {
                    uint16_t* entry = table + p * size_t(outputs);
                    for (int c = 0; c < outputs; ++c) {
                        const double v = entry[c];
                        const double smoothed = std::trunc((sum[c] / count - v) * w + v);
                        entry[c] = uint16_t(std::clamp(smoothed, 0.0, std::min(grid->maximum[c], 65535.0)));
                    }
                }
            }
            // Advances the per-axis indices in step with p, last input fastest. This has to run
            // for pinned points too, or the indices would no longer describe p.
            for (int i = inputs - 1; i >= 0; --i) {
                if (++index[i] < n) break;
                index[i] = 0;
            }
        }
    }
    return kStatusOk;
}

// Treats the curve as a table with one input and one output and smooths it in place. The two end
// points could not move anyway, having a neighbour on one side only; the peak near the middle and
// the point before the last are held by their zero weights.
StatusCode LinkOptSmoothCurve(uint16_t* words, int count, int passes)
{
    if (count < 1) return kStatusOk;
    std::unique_ptr<double[]> weights(new (std::nothrow) double[size_t(count)]);
    if (!weights) return kLinkOptNoWeights;
    std::fill(weights.get(), weights.get() + count, 1.0);
    // The middle pin is looked for among five points round the centre; short
    // curves have fewer, and the search must stay on the curve.
    const int first = std::max(count / 2 - 3, 0), last = std::min(count / 2 + 1, count - 1);
    int highest = first;
    for (int i = first + 1; i <= last; ++i)
        if (words[i] > words[highest]) highest = i;
    weights[size_t(highest)] = 0;
    weights[0] = 0;
    weights[size_t(count - 1)] = 0;
    if (count >= 2) weights[size_t(count - 2)] = 0;
    LinkOptGrid grid{words, weights.get(), 1, 1, int16_t(std::min(count, 32767)), {65535}};
    return LinkOptSmoothMasked(&grid, passes);
}

StatusCode LinkOptWordsToDoubles(uint32_t count, LinkOptContext* context)
{
    // The count is in table entries, not grid points. Dividing by 257 takes 65535 to exactly 255,
    // the scale on which the corner and K ramp passes work.
    for (uint32_t i = 0; i < count; ++i) context->doubleTable[i] = std::min(context->wordTable[i] / 257.0, 255.0);
    return kStatusOk;
}

// Measures how far each of six corners is from its ideal colour and adds that error, fading
// linearly with distance, to the grid points around it. The error comes from doubleTable, so the
// doubles must be filled before this runs; both tables are then updated together. Corners are
// taken in turn, each starting from what the earlier ones left.
StatusCode LinkOptAnchorCorners(LinkOptContext* context)
{
    const int inputs = context->inputs, outputs = context->outputs, n = context->gridPoints;
    if (inputs < 3 || inputs > kLinkOptMaxChannels || outputs < 1 || outputs > kLinkOptMaxChannels || n < 2)
        return kStatusOk;
    const int radius = context->cornerRadius;
    const bool complementary = (context->sourceSpace == kCmyk && context->destSpace == kRgb) ||
                               (context->sourceSpace == kRgb && context->destSpace == kCmyk);
    // An RGB source into four or more outputs keeps its black.
    const int adjusted = inputs <= 3 && outputs >= 4 ? 3 : outputs;
    size_t stride[kLinkOptMaxChannels];
    for (int i = inputs - 1; i >= 0; --i) stride[i] = i == inputs - 1 ? 1 : stride[i + 1] * size_t(n);
    const int boxInputs = std::min(inputs, 4);

    static constexpr int kCorners[6][3] = {{0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}};
    for (const auto& corner : kCorners) {
        int cornerIndex[kLinkOptMaxChannels] = {};
        for (int i = 0; i < 3; ++i) cornerIndex[i] = corner[i] * (n - 1);
        size_t at = 0;
        for (int i = 0; i < inputs; ++i) at += size_t(cornerIndex[i]) * stride[i];
        double delta[kLinkOptMaxChannels] = {};
        for (int q = 0; q < adjusted; ++q) {
            const double device = q < inputs ? cornerIndex[q] * 255.0 / (n - 1) : 0.0;
            // Between CMYK and RGB the scale is inverted: corner 0, 0, 1 has device levels 0, 0,
            // 255 and aims at 255, 255, 0.
            const double ideal = complementary ? 255 - device : device;
            delta[q] = ideal - context->doubleTable[at * size_t(outputs) + size_t(q)];
        }
        int low[4], high[4];
        for (int i = 0; i < boxInputs; ++i) {
            low[i] = std::max(cornerIndex[i] - radius, 0);
            // The upper bound is exclusive, which loses nothing, since a point at exactly the
            // radius has weight 0. With 17 grid points and radius 3, a corner index of 16 covers
            // 13 to 16 and a corner index of 0 covers 0 to 2.
            high[i] = std::min(cornerIndex[i] + radius, n);
            if (low[i] >= high[i]) return kStatusOk;  // no radius: nothing moves
        }
        int index[4];
        std::copy(low, low + boxInputs, index);
        for (;;) {
            double squared = 0;
            size_t point = 0;
            for (int i = 0; i < boxInputs; ++i) {
                squared += double(index[i] - cornerIndex[i]) * (index[i] - cornerIndex[i]);
                point += size_t(index[i]) * stride[i];
            }
            const double distance = std::sqrt(squared);
            const double w = distance < radius ? 1 - distance / radius : 0.0;
            if (w > 0.001) {
                for (int q = 0; q < adjusted; ++q) {
                    double& value = context->doubleTable[point * size_t(outputs) + size_t(q)];
                    value = std::clamp(value + w * delta[q], 0.0, 255.0);
                    context->wordTable[point * size_t(outputs) + size_t(q)] =
                        uint16_t(std::min(std::trunc(value * 257.0), 65535.0));
                }
            }
            int i = boxInputs - 1;
            for (; i >= 0; --i) {
                if (++index[i] < high[i]) break;
                index[i] = low[i];
            }
            if (i < 0) break;
        }
    }
    return kStatusOk;
}

// Works on the first gridPoints entries of the table, where only the last input varies. Their
// final stretch becomes a straight line toward 255 in the fourth output and 0 in the others.
StatusCode LinkOptStraightenKRamp(LinkOptContext* context)
{
    const int n = context->gridPoints, outputs = context->outputs;
    if (n < 1 || outputs < 1 || outputs > kLinkOptMaxChannels) return kStatusOk;
    // Seventeen points give m = 5 and a = 11: point 11 keeps its level, though its word is
    // rewritten, points 12 to 16 advance by a fifth each, and 16 lands on the target.
    const int m = int(std::round(0.3 * n));
    const int a = n - m - 1;
    double start[kLinkOptMaxChannels], target[kLinkOptMaxChannels];
    for (int c = 0; c < outputs; ++c) {
        start[c] = context->doubleTable[size_t(a) * size_t(outputs) + size_t(c)];
        target[c] = c == 3 ? 255.0 : 0.0;
    }
    for (int j = a; j < n; ++j) {
        // A one-point ramp has no run: its point is the target.
        const double t = m > 0 ? double(j - a) / m : 1.0;
        for (int c = 0; c < outputs; ++c) {
            const double value = std::clamp(start[c] + (target[c] - start[c]) * t, 0.0, 255.0);
            const size_t at = size_t(j) * size_t(outputs) + size_t(c);
            context->doubleTable[at] = value;
            context->wordTable[at] = LinkOptPostPassWord(value);
        }
    }
    return kStatusOk;
}
