// Mapping one colour through a pair of data sets: convex weights of the
// selected source neighbours, the same mix of their destination values, and
// the chart model's prediction underneath when one is given.
#include "colordata/Models/DataSetInterpolate.h"

#include <cstring>

#include "colordata/Models/ChartModel.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Numerics/Fitting/NumWeights.h"

namespace {

constexpr double kConvexTolerance = 0.1;
// Value rows of spectral sets have 36 values.
constexpr int kMaxRowValues = 36;

// dest += w x chart model's residual at neighbour i (its destination colour
// minus the model's prediction for its source colour).
StatusCode AddModelResidual(const ColorDataSet* source, const ColorDataSet* destination, int32_t index, double w,
                            const ChartModel* model, double* out)
{
    // The patch is read as a full ColorValue because the model takes one, while the measured
    // destination needs only its channel values.
    ColorValue patch{};
    StatusCode status = DataSetGetColorValue(source, index, &patch);
    double predicted[kColorValueChannels] = {};
    if (status == kStatusOk) status = ChartModelApply(patch, destination->colorSpace, predicted, model);
    double actual[kColorValueChannels] = {};
    if (status == kStatusOk) status = DataSetGetColor(destination, index, actual);
    if (status != kStatusOk) return status;
    // With w = 0.25, a measured 50 and a predicted 46, the channel gains 1. For a single neighbour
    // of weight 1 whose prediction equals that of the colour, the prediction cancels and the
    // measured value is left.
    for (int c = 0; c < destination->channelCount; ++c) out[c] += w * (actual[c] - predicted[c]);
    return kStatusOk;
}

// Turns a neighbour list into weights once and derives each requested output from those same
// weights. The outputs are written in the order destination, fitted colour, residual, so a failure
// while mixing leaves the last two untouched.
StatusCode LocalFit(const ColorDataSet* source, const ColorDataSet* destination, int32_t count, const int32_t* indices,
                    const double* color, double* outDestination, double* outFitted, double* outResidual,
                    const ChartModel* model, double* outRow)
{
    if (source == nullptr || color == nullptr || (count > 0 && indices == nullptr)) return kStatusIllegalArgument;
    // The patch buffer and the matrix g have room for kColorValueChannels values per neighbour, so
    // a wider source set has to be turned away before the loop.
    if (source->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    // Weights of nothing would mix nothing into the outputs.
    if (count <= 0 || count > kDataSetMaxNeighbours) return kStatusMathError;
    const int n = source->channelCount;
    double g[kDataSetMaxNeighbours * kColorValueChannels];
    for (int32_t i = 0; i < count; ++i) {
        double patch[kColorValueChannels];
        const StatusCode status = DataSetGetColor(source, indices[i], patch);
        if (status != kStatusOk) return status;
        // Taking the colour as origin turns the fit into finding the mix of offsets nearest zero.
        // Rows are packed n apart, not kColorValueChannels apart, to match the dimensions passed
        // to the fit.
        NumVecSubtract(n, patch, color, g + i * n);
    }
    double weights[kDataSetMaxNeighbours];
    double residual = 0;
    // For a one-channel colour 50 with patches 60 and 70 the offsets are 10 and 20. The best
    // weights are 1 and 0, and the squared residual is 100.
    StatusCode status = NumFitConvexWeights(n, count, g, weights, kConvexTolerance, &residual, true);
    if (status != kStatusOk) return status;

    if (destination != nullptr) {
        // Without a colour output there is nothing for the model to correct, so a request for a
        // value row alone takes the plain mix even when a model is given.
        if (model == nullptr || outDestination == nullptr) {
            status = DataSetCombineNeighbours(destination, count, indices, weights, outDestination, outRow);
        } else {
            ColorValue value{};
            // Copies the whole values array, so color must point to kColorValueChannels doubles
            // even if the source set has fewer channels.
            std::memcpy(value.values, color, sizeof(value.values));
            value.type = source->colorSpace;
            double out[kColorValueChannels] = {};
            // The prediction for the colour itself is the base; the loop then adds each
            // neighbour's weighted residual and stops at the first failure.
            status = ChartModelApply(value, destination->colorSpace, out, model);
            for (int32_t i = 0; i < count && status == kStatusOk; ++i)
                status = AddModelResidual(source, destination, indices[i], weights[i], model, out);
            // The sum is built in a local array, so outDestination keeps its old content when the
            // model or a patch lookup fails.
            if (status == kStatusOk) std::memcpy(outDestination, out, sizeof(out));
            // The row needs its own call with a null colour output, because the combine step fills
            // only one output per call. It stays a plain mix of destination rows without the
            // model.
            if (status == kStatusOk && outRow != nullptr)
                status = DataSetCombineNeighbours(destination, count, indices, weights, nullptr, outRow);
        }
        if (status != kStatusOk) return status;
    }
    // color is read again here, after outDestination was written, so the two must not share
    // storage when the fitted colour is wanted.
    if (outFitted != nullptr) {
        double fitted[kColorValueChannels] = {};
        NumCombineWeighted(n, count, g, weights, fitted, nullptr);
        // g holds offsets from the colour, so adding the colour back gives the weighted mix of the
        // patches: 50 + 1 x 10 = 60 in the example above. Channels from n on are set to 0.
        for (int c = 0; c < kColorValueChannels; ++c) outFitted[c] = c < n ? color[c] + fitted[c] : 0.0;
    }
    if (outResidual != nullptr) *outResidual = residual;
    return kStatusOk;
}

StatusCode InterpolateWith(const ColorDataSet* source, const ColorDataSet* destination, const double* color,
                           double* outDestination, double* outFitted, double* outResidual, double* outRow)
{
    if (source == nullptr || color == nullptr) return kStatusIllegalArgument;
    // The pair is checked before the strategy runs, because the strategies read raw patch values
    // and look only at pointers and the channel count.
    StatusCode status = DataSetCheckPointPair(source, destination);
    if (status != kStatusOk) return status;
    int32_t count = 0;
    int32_t indices[kDataSetMaxNeighbours];
    // The strategy gets no array size, so any function installed there must keep to
    // kDataSetMaxNeighbours entries. A count of 0 from an empty set becomes kStatusMathError in
    // LocalFit.
    status = DataSetGetNeighbourStrategy()(source, color, &count, indices);
    if (status != kStatusOk) return status;
    return LocalFit(source, destination, count, indices, color, outDestination, outFitted, outResidual, nullptr,
                    outRow);
}

}  // namespace

StatusCode DataSetInterpolate(const ColorDataSet* source, const ColorDataSet* destination, const double* color,
                              double* outDestination, double* outFitted, double* outResidual)
{
    return InterpolateWith(source, destination, color, outDestination, outFitted, outResidual, nullptr);
}

StatusCode DataSetInterpolateIndexed(const ColorDataSet* source, const ColorDataSet* destination,
                                     const double* color, double* outRow, double* outFitted, double* outResidual)
{
    // The null colour output is what makes the combine step mix whole value rows.
    return InterpolateWith(source, destination, color, nullptr, outFitted, outResidual, outRow);
}

StatusCode DataSetInterpolateBasic(const ColorDataSet* source, const ColorDataSet* destination, const double* color,
                                   double* outDestination)
{
    return InterpolateWith(source, destination, color, outDestination, nullptr, nullptr, nullptr);
}

StatusCode DataSetInterpolateIndexedBasic(const ColorDataSet* source, const ColorDataSet* destination,
                                          const double* color, double* outRow)
{
    return InterpolateWith(source, destination, color, nullptr, nullptr, nullptr, outRow);
}

// Works on a neighbour list chosen by the caller, so the current strategy plays no part. It
// applies the same pair check as the interpolation and is the entry through which a chart model
// reaches the fit.
StatusCode DataSetInterpLocalFit(const ColorDataSet* source, const ColorDataSet* destination, int32_t count,
                                 const int32_t* indices, const double* color, double* outDestination,
                                 double* outFitted, double* outResidual, const ChartModel* model, double* outRow)
{
    if (source == nullptr || color == nullptr) return kStatusIllegalArgument;
    const StatusCode status = DataSetCheckPointPair(source, destination);
    if (status != kStatusOk) return status;
    return LocalFit(source, destination, count, indices, color, outDestination, outFitted, outResidual, model,
                    outRow);
}

StatusCode DataSetCombineNeighbours(const ColorDataSet* destination, int32_t count, const int32_t* indices,
                                    const double* weights, double* outColor, double* outRow)
{
    if (outColor == nullptr && outRow == nullptr) return kStatusOk;
    if (destination == nullptr || indices == nullptr || weights == nullptr) return kStatusIllegalArgument;
    if (count <= 0) return kStatusMathError;
    // The colour output takes precedence: outRow is written only when outColor is null.
    const bool rows = outColor == nullptr;
    if (rows && destination->channelCount > kMaxRowValues) return kStatusMathDimMismatch;
    double* out = rows ? outRow : outColor;
    if (count == 1) {
        // The weight is not applied to a single neighbour, so its destination values come through
        // without rounding. This is the path taken after an exact hit.
        return rows ? DataSetGetValues(destination, indices[0], out) : DataSetGetColor(destination, indices[0], out);
    }
    const int n = destination->channelCount;
    // Summing into a local array leaves the output untouched if a later neighbour cannot be read.
    // Weights 0.25 and 0.75 on values 40 and 80 give 70.
    double sum[kMaxRowValues] = {};
    for (int32_t i = 0; i < count; ++i) {
        double values[kMaxRowValues] = {};
        const StatusCode status = rows ? DataSetGetValues(destination, indices[i], values)
                                       : DataSetGetColor(destination, indices[i], values);
        if (status != kStatusOk) return status;
        for (int c = 0; c < n; ++c) sum[c] += weights[i] * values[c];
    }
    if (rows) {
        // A row output receives just the destination's channel count of doubles, while a colour
        // output receives kColorValueChannels, with zeros after the last channel.
        std::memcpy(out, sum, sizeof(double) * size_t(n));
    } else {
        std::memcpy(out, sum, sizeof(double) * kColorValueChannels);
    }
    return kStatusOk;
}

ColorValue* ColorValueCopy(ColorValue* destination, const ColorValue* source)
{
    // With either pointer null nothing is copied, and the destination comes back as it was passed,
    // possibly null.
    if (destination != nullptr && source != nullptr) *destination = *source;
    return destination;
}

ColorValue* ColorValueFromXYZ(ColorValue* destination, double x, double y, double z)
{
    if (destination == nullptr) return destination;
    destination->values[0] = x;
    destination->values[1] = y;
    destination->values[2] = z;
    destination->type = kColorXYZ;
    return destination;
}
