// The optimiser filter: the strengths and tuning from the fields, the
// analysis of the source, and the correction of each colour.
#include "filters/Multicolour/OptimizerPI.h"

#include "colordata/Documents/ColorDocument.h"

#include <algorithm>
#include <new>

namespace {

// Connects the optimiser model to the filter dialog. Prepare copies the exponent and balance
// fields into the shared tuning, rebuilds the model from a sample of the source, and computes
// levels and curves; TransformColor then applies them to one colour at a time. Prepare must
// therefore succeed before colours are transformed.
enum : int32_t { kParamExponent = 6, kParamBalance = 7 };

} // namespace

TOptimizerPI::TOptimizerPI()
{
    SetDialogNumber(kOptimizerDialog);
    // Eight items, as many as the six strengths plus the exponent and the balance.
    SetItemRange(11, 18);
    for (int32_t k = 0; k < kOptimizerStrengths; ++k) parameters_[k] = 100;
    parameters_[kParamExponent] = OptimizerGlobalTuning().curveExponent;
    // Held as a percentage in the field, 50 for the default 0.5; Prepare scales it back.
    parameters_[kParamBalance] = OptimizerGlobalTuning().targetBalance * 100;
    OptimizerInit(&model_);
}

StatusCode TOptimizerPI::Prepare(FilterIORecord* record)
{
    StatusCode status = TCGenericFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    OptimizerTuning& tuning = OptimizerGlobalTuning();
    tuning.curveExponent = parameters_[kParamExponent];
    tuning.targetBalance = parameters_[kParamBalance] * 0.01;
    // The fresh start discards the previous run's statistics, levels and table.
    OptimizerInit(&model_);
    status = Analyse(record);
    for (int32_t k = 0; k < kOptimizerStrengths && status == kStatusOk; ++k)
        status = OptimizerSetStrength(&model_, k, parameters_[k]);
    if (status == kStatusOk) status = OptimizerCompute(&model_);
    return status;
}

StatusCode TOptimizerPI::Analyse(FilterIORecord* record)
{
    if (record == nullptr || record->source == nullptr) return kStatusIllegalArgument;
    OptimizerClearStatistics(&model_);
    const int32_t count = record->source->GetCount();
    // Integer division: 9000 colours give step 1, 25000 give step 2 and so 12500 samples.
    const int32_t step = std::max(1, count / kOptimizerMaxSamples);
    for (int32_t i = 0; i < count; i += step) {
        double values[kColorValueChannels] = {};
        const StatusCode status = record->source->GetColor(i, values);
        if (status != kStatusOk) return status;
        // A colour that does not convert to RGB is left out of the statistics.
        OptimizerAddSample(&model_, sourceType_, values);
    }
    OptimizerFinishStatistics(&model_);
    return kStatusOk;
}

StatusCode TOptimizerPI::TransformColor(double* values)
{
    OptimizerApply(&model_, sourceType_, values);
    return kStatusOk;
}

// Without memory the result is null rather than an exception.
TFilterDialog* NewOptimizerFilter(int32_t, intptr_t) { return new (std::nothrow) TOptimizerPI; }
