// Chart-model prediction: the colour in the model's device type through the
// tone curves, then the blend in which each later (more local) model
// dominates near its centre.
#include <cmath>
#include <cstring>
#include <vector>

#include "colordata/Models/ChartModel.h"
#include "colordata/Models/ChartModelInternal.h"
#include "foundation/Numerics/Fitting/NumBasisModel.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"

// Turns a device colour into a measured one by blending the fitted models. ChartModelApply
// converts the colour to the model's source type, runs it through the tone curves and hands the
// result to ChartModelPredictLinear, whose answer is in the destination type and is converted once
// more for the caller. ChartModelApplyToSet repeats this over a data set. The fit uses the same
// path while it is still adding models, so a change here also changes which patches and widths the
// fit picks.
StatusCode ChartModelPredictLinear(const LocalModelSet* locals, const double* x, double* out)
{
    double weights[64];
    std::vector<double> heap;
    double* v = weights;
    if (locals->count > 64) {
        heap.resize(size_t(locals->count));
        v = heap.data();
    }
    for (int i = 0; i < locals->count; ++i) {
        const LocalModel& m = locals->models[i];
        double d2 = 0;
        for (int c = 0; c < locals->inputs; ++c) {
            const double d = kChartDistanceScale * (x[c] - m.centre[c]);
            d2 += d * d;
        }
        v[i] = i == 0 ? 1.0 : std::exp(-1.1 * m.width * d2);
        // The new model takes its share v[i] and the earlier ones are scaled by what is left, so
        // the weights keep adding up to 1. Two local models with shares of 0.5 each give 0.25,
        // 0.25 and 0.5.
        for (int j = 0; j < i; ++j) v[j] *= 1.0 - v[i];
    }
    double sum[3] = {};
    for (int i = 0; i < locals->count; ++i) {
        if (std::abs(v[i]) <= kNumTolerance) continue;
        const LocalModel& m = locals->models[i];
        double y[3];
        const StatusCode status =
            NumEvalBasisModel(m.basisCount, m.basis, m.coefficients, locals->inputs, x, locals->outputs, y);
        if (status != kStatusOk) return status;
        for (int o = 0; o < 3; ++o) sum[o] += v[i] * y[o];
    }
    std::memcpy(out, sum, sizeof(sum));
    return kStatusOk;
}

StatusCode ChartModelApply(const ColorValue& color, ColorDataType outType, double* out, const ChartModel* model)
{
    if (model == nullptr || out == nullptr) return kStatusIllegalArgument;
    if (model->locals == nullptr || model->locals->count == 0 || model->sourceType == 0)
        return kStatusIllegalColorType;
    double device[kColorValueChannels], linear[kColorValueChannels];
    StatusCode status = ColorConvert(color.type, color, model->sourceType, device);
    if (status == kStatusOk) status = CurvesApply(&model->curves, model->sourceType, device, linear);
    ColorValue predicted{};
    if (status == kStatusOk) status = ChartModelPredictLinear(model->locals, linear, predicted.values);
    if (status != kStatusOk) return status;
    predicted.type = model->destinationType;
    return ColorConvert(model->destinationType, predicted, outType, out);
}

StatusCode ChartModelApplyToSet(ColorDataSet* set, const ChartModel* model)
{
    if (set == nullptr || model == nullptr) return kStatusIllegalArgument;
    const int32_t count = set->patchCount;
    std::vector<ColorValue> colours(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const StatusCode status = DataSetGetColorValue(set, i, &colours[size_t(i)]);
        if (status != kStatusOk) return status;
    }
    // The colours were copied out above because the retag and the writes change the set they come
    // from. A failure in the loop leaves the set retagged and partly rewritten, so pass a clone
    // where the source is still needed.
    StatusCode status = DataSetRetag(set, model->destinationType);
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        double out[kColorValueChannels] = {};
        status = ChartModelApply(colours[size_t(i)], model->destinationType, out, model);
        if (status == kStatusOk) status = DataSetSetColor(set, i, out);
    }
    return status;
}
