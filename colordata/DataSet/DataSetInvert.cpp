// Device values of a colour by a local weighted affine fit: the nearest
// patches of the colour set (growing the search radius until enough are
// found and the estimate is plausible) predict each device channel as an
// affine function of the colour channels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumLeastSquares.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

// Each call validates the pair, measures the colour's squared distance to every patch once, then
// repeats collecting, weighting and fitting with a wider radius until the estimate is plausible or
// the search is exhausted. Patches of the two sets belong together by index, so the order must
// match. The last estimate is clamped into the device ranges before it is handed out.
constexpr int32_t kMinPoints = 20;
// The search limit never drops below this, even when every patch lies nearer.
constexpr double kStartLargest = 10000.0;
// Radii are compared with squared distances, so 400 means 20 units away.
constexpr double kRadiusStep = 400.0;
constexpr double kRangeMargin = 0.1;

bool HasExtremes(ColorDataType space)
{
    return space == kColorCMYK || space == kColorCMY || space == kColorRGB;
}

}  // namespace

// outDevice and inRange are written only on success, and inRange may be null. Patches with a
// negative mark in the colour set are left out of the fit.
StatusCode DataSetInvertByWeighting(ColorDataSet* colorSet, ColorDataSet* deviceSet, const double* color,
                                    double* outDevice, double tolerance, int32_t* inRange)
{
    if (colorSet == nullptr || deviceSet == nullptr || color == nullptr || outDevice == nullptr)
        return kStatusIllegalArgument;
    // The fixed arrays below hold kColorValueChannels entries, so wider sets must be refused
    // first.
    if (colorSet->channelCount > kColorValueChannels || deviceSet->channelCount > kColorValueChannels)
        return kStatusMathDimMismatch;
    if (DataSetCheckPointPair(colorSet, deviceSet) != kStatusOk) return kStatusIllegalArgument;
    const int n = colorSet->channelCount;
    const int m = deviceSet->channelCount;
    const int32_t patches = std::min(colorSet->patchCount, deviceSet->patchCount);
    // An affine function of n channels has n + 1 unknowns: three channels need at least four
    // patches.
    if (patches < n + 1) return kStatusMathError;
    const int32_t wanted = std::min(std::max(kMinPoints, int32_t(n + 1)), patches);

    // Patches near the extremes of a printer or display chart (paper and
    // full black) weigh less: they pull affine fits off course.
    const bool extremes = HasExtremes(deviceSet->colorSpace);
    double e1[kColorValueChannels] = {}, e0[kColorValueChannels] = {};
    double s = 1;
    if (extremes) {
        StatusCode status = DataSetGetExtremeColor(deviceSet, kExtremeLightest, e1);
        if (status == kStatusOk) status = DataSetGetExtremeColor(deviceSet, kExtremeDarkest, e0);
        if (status != kStatusOk) return status;
        // A fourth power matches a * b below, a product of two squared distances. A channel
        // maximum of 100 gives 1, and 255 gives about 42.3.
        s = std::pow(ColorGetChannelMax(deviceSet->colorSpace, 0) * 0.01, 4);
        if (s == 0) s = 1;
    }

    std::vector<double> distance(static_cast<size_t>(patches));
    for (int32_t i = 0; i < patches; ++i)
        distance[size_t(i)] = NumVecDistanceSquared(n, DataSetPatchValues(colorSet, i), color);

    double estimate[kColorValueChannels] = {};
    double radius = 0, largest = kStartLargest;
    std::vector<int32_t> collected;
    std::vector<double> basis, targets, weights;
    for (;;) {
        // If each first pass finds enough patches, successive attempts use 400, 1200 and 2800.
        radius *= 2;
        // Once radius exceeds largest, every usable patch has been collected, so the loop may end
        // with fewer than wanted.
        do {
            radius += kRadiusStep;
            collected.clear();
            for (int32_t i = 0; i < patches; ++i) {
                if (colorSet->patches[i].mark < 0) continue;
                largest = std::max(largest, distance[size_t(i)]);
                if (distance[size_t(i)] < radius) collected.push_back(i);
            }
        } while (int32_t(collected.size()) < wanted && radius <= largest);

        const int32_t count = int32_t(collected.size());
        weights.assign(size_t(count), 0.0);
        double sum = 0;
        for (int32_t j = 0; j < count; ++j) {
            const int32_t i = collected[size_t(j)];
            // Adding 1 keeps the weight finite on an exact match: distance 0 gives 1, distance 20
            // gives 1/21.
            double w = 1.0 / (std::sqrt(distance[size_t(i)]) + 1.0);
            if (extremes) {
                const double* device = DataSetPatchValues(deviceSet, i);
                const double a = NumVecDistanceSquared(m, device, e1), b = NumVecDistanceSquared(m, device, e0);
                w /= std::log10(a * b / s + 1.0) + 1.0;
            }
            weights[size_t(j)] = w;
            sum += w;
        }
        for (double& w : weights) w = sum > 0 ? w / sum : 1.0 / count;
        const int terms = n + 1;
        // Values are stored term by term. Only the first n blocks are overwritten; the last stays
        // 1 and yields the constant term, coefficients[n].
        basis.assign(size_t(terms) * size_t(count), 1.0);
        for (int t = 0; t < n; ++t)
            for (int32_t j = 0; j < count; ++j)
                basis[size_t(t) * size_t(count) + size_t(j)] = DataSetPatchValues(colorSet, collected[size_t(j)])[t];
        targets.resize(size_t(count));
        bool plausible = true;
        for (int c = 0; c < m; ++c) {
            for (int32_t j = 0; j < count; ++j)
                targets[size_t(j)] = DataSetPatchValues(deviceSet, collected[size_t(j)])[c];
            double coefficients[kColorValueChannels + 1] = {};
            const StatusCode status =
                NumLeastSquaresSubset(terms, count, basis.data(), targets.data(), weights.data(), coefficients);
            // A failed fit ends the call; no wider radius is tried.
            if (status != kStatusOk) return status;
            estimate[c] = coefficients[n] + NumVecDot(n, coefficients, color);
            const double lo = ColorGetChannelMin(deviceSet->colorSpace, int16_t(c));
            const double hi = ColorGetChannelMax(deviceSet->colorSpace, int16_t(c));
            const double margin = (hi - lo) * kRangeMargin;
            // For a range of 0 to 100 this accepts -10 to 110. The remaining channels are still
            // computed, because this estimate may turn out to be the final one.
            if (estimate[c] < lo - margin || estimate[c] > hi + margin) plausible = false;
        }
        if (plausible || radius > largest) break;
    }

    double moved = 0;
    for (int c = 0; c < m; ++c) {
        const double lo = ColorGetChannelMin(deviceSet->colorSpace, int16_t(c));
        const double hi = ColorGetChannelMax(deviceSet->colorSpace, int16_t(c));
        const double clamped = std::clamp(estimate[c], lo, hi);
        moved += (clamped - estimate[c]) * (clamped - estimate[c]);
        outDevice[c] = clamped;
    }
    // With four channels and a tolerance of 1 the limit is 4: estimates of 101 and -1 on 0 to 100
    // channels add up to 2 and count as in range.
    if (inRange != nullptr) *inRange = moved < m * tolerance ? 1 : 0;
    return kStatusOk;
}
