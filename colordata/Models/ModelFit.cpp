// Fitting the device models: tone curves, then least squares over basis
// terms of the linearised channels against the measured XYZ, with the
// log weight that favours dark colours where the caller asks for it.
#include "colordata/Models/ModelFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "colordata/Curves/CurveSetFit.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Fitting/NumBasisModel.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"

namespace {

// Dividing row j of a fitted matrix by component j turns XYZ on the Y = 100 scale into values
// relative to the white, the scale of kModelStartMatrix.
constexpr double kD50White[3] = {96.42, 100.0, 82.49};
constexpr double kDeviceFull = 255.0;
// Below this many terms a failing fit is not retried with fewer.
constexpr int kMinRetryTerms = 6;
constexpr int kMaxRounds = 100;
constexpr int kIterativeSamples = 11;

// Reaches the fit callbacks as their untyped user pointer. The brightest colour is filled in only
// for a log-weighted fit; otherwise it stays zero and LogWeight is not passed.
struct FitContext {
    ModelFit* model;
    bool logWeight;
    double brightest[kColorValueChannels];
};

// Scales 0..255 to 0..1 before the tone curves, so 127.5 enters them as 0.5. Three values are
// written to out even when the curves fail, so the status must be checked before they are used.
StatusCode Linearise(const CurveSet* curves, const double* device, double* out)
{
    double in[kColorValueChannels] = {};
    for (int c = 0; c < 3; ++c) in[c] = device[c] / kDeviceFull;
    double lin[kColorValueChannels] = {};
    const StatusCode status = CurvesApply(curves, kColorNrm3, in, lin);
    std::copy(lin, lin + 3, out);
    return status;
}

// A sample is a patch index. The device set is read through the model, so this works only while
// FitModel has its pointers set.
StatusCode FitInput(int sample, double* values, void* user)
{
    const auto* context = static_cast<const FitContext*>(user);
    double device[kColorValueChannels];
    const StatusCode status = DataSetGetColor(context->model->deviceSet, sample, device);
    if (status != kStatusOk) return status;
    return Linearise(&context->model->curves, device, values);
}

// Converts from the type each patch carries, so the colour set need not hold XYZ. The values are
// left alone when reading or converting fails.
StatusCode FitTarget(int sample, double* values, void* user)
{
    const auto* context = static_cast<const FitContext*>(user);
    ColorValue colour{};
    StatusCode status = DataSetGetColorValue(context->model->colourSet, sample, &colour);
    double xyz[kColorValueChannels];
    if (status == kStatusOk) status = ColorConvert(colour.type, colour, kColorXYZ, xyz);
    if (status == kStatusOk) std::copy(xyz, xyz + 3, values);
    return status;
}

// Dark colours weigh more; patches beyond the brightest patch in any channel
// (clipped device values) weigh nothing.
double LogWeight(int sample, int output, const double*, const double* target, void* user)
{
    const auto* context = static_cast<const FitContext*>(user);
    double device[kColorValueChannels];
    if (DataSetGetColor(context->model->deviceSet, sample, device) != kStatusOk) return 0.0;
    for (int c = 0; c < 3; ++c) {
        // One channel above the brightest patch is enough: with a brightest patch of 250, 250,
        // 250, the patch 255, 0, 0 drops out, while a patch equal to the brightest stays in.
        if (device[c] > context->brightest[c]) return 0.0;
    }
    const double y = target[output];
    // A difference quotient over a step of 0.01, that is, about the slope of the log encoding at
    // y. Errors in y thus count roughly as they would after encoding.
    return 100.0 * (ColorEncodeLog(y + 0.01) - ColorEncodeLog(y));
}

// Fits the coefficients for curves already set in the model. On return basisCount may be smaller
// than before, and the coefficients are laid out for that smaller count.
StatusCode FitModel(ModelFit* model, ColorDataSet* device, ColorDataSet* colour, bool logWeight)
{
    if (device == nullptr || colour == nullptr) return kStatusIllegalArgument;
    if (device->patchCount != colour->patchCount) return kStatusColorIllegalArgument;
    FitContext context{model, logWeight, {}};
    if (logWeight) {
        const StatusCode status = DataSetGetExtremeColor(device, kExtremeLightest, context.brightest);
        if (status != kStatusOk) return status;
    }
    // The callbacks find the sets here. They are borrowed for the length of the fit and cleared
    // below on success and failure alike.
    model->deviceSet = device;
    model->colourSet = colour;
    StatusCode status;
    for (;;) {
        status = NumFitBasisModel(device->patchCount, 3, FitInput, &context, kModelFitOutputs, FitTarget, &context,
                                  logWeight ? LogWeight : nullptr, &context, model->basisCount, model->basis,
                                  model->coefficients, nullptr, nullptr, nullptr);
        // Each retry drops the last three terms: 19 terms can fall to 16, 13, 10 and 7. The
        // seven-term and three-term models built in this file get a single try, since 7 - 3 is
        // already below the limit.
        if (status == kStatusOk || model->basisCount - 3 <= kMinRetryTerms) break;
        model->basisCount = int16_t(model->basisCount - 3);
    }
    model->deviceSet = nullptr;
    model->colourSet = nullptr;
    return status;
}

// Frees the model on every early return of the fits below.
struct ModelFitDeleter {
    void operator()(ModelFit* model) const { ModelFitFree(model); }
};
using ModelFitPtr = std::unique_ptr<ModelFit, ModelFitDeleter>;

}  // namespace

double ModelBasisOne(const double* x)
{
    return NumBasisOne(x);
}

double ModelBasisProduct(const double* x)
{
    return NumBasisX0X1(x);
}

ModelFit* ModelFitNew(int32_t first, int32_t last)
{
    // Clamping comes before the order test, so 20..25 gives a model of the single entry 18, not
    // null. The widest range, 0..18, fills the basis array exactly.
    first = std::clamp(first, 0, kModelFitMaxBasis - 1);
    last = std::clamp(last, 0, kModelFitMaxBasis - 1);
    if (last < first) return nullptr;
    auto* model = static_cast<ModelFit*>(MemAllocFixed(sizeof(ModelFit)));
    if (model == nullptr) return nullptr;
    CurvesReset(&model->curves);
    model->basisCount = int16_t(last - first + 1);
    for (int b = 0; b < model->basisCount; ++b) model->basis[b] = NumBasis3Saturating[first + b];
    // Table entry 0 is replaced by the constant term, so only models that start at 0 have an
    // offset.
    if (first == 0) model->basis[0] = ModelBasisOne;
    return model;
}

void ModelFitFree(ModelFit* model)
{
    MemDispose(model);
}

// Uses the same linearisation as the fit, so the curves must not change between fitting and
// predicting. The result has a meaning only once the coefficients are fitted.
StatusCode ModelFitPredict(const ModelFit* model, const double* device, double* xyz)
{
    if (model == nullptr || device == nullptr || xyz == nullptr) return kStatusIllegalArgument;
    double x[3];
    const StatusCode status = Linearise(&model->curves, device, x);
    if (status != kStatusOk) return status;
    return NumEvalBasisModel(model->basisCount, model->basis, model->coefficients, 3, x, kModelFitOutputs, xyz);
}

StatusCode ModelFitMatrixFromPrimaries(ColorDataSet* device, ColorDataSet* colour, double* matrix, double* inverse)
{
    if (device == nullptr || colour == nullptr) return kStatusIllegalArgument;
    if (device->patchCount != colour->patchCount) return kStatusColorIllegalArgument;
    StatusCode status = DataSetCheckPointPair(device, colour);
    if (status != kStatusOk) return status;
    // Entries 0 to 6: the constant and six further terms. The model serves only to predict the
    // three primaries and is freed on return.
    ModelFitPtr model(ModelFitNew(0, 6));
    if (model == nullptr) return kStatusOutOfMemory;
    double exponents[3] = {1.0, 1.0, 1.0};
    status = CurvesEstimateRgbGamma(device, colour, exponents, kModelInverseStartMatrix, 0);
    if (status == kStatusOk) status = CurvesSetGamma(&model->curves, 3, exponents, 0.01);
    if (status == kStatusOk) status = FitModel(model.get(), device, colour, true);
    if (status != kStatusOk) return status;
    double primaries[9];
    for (int p = 0; p < 3; ++p) {
        double rgb[3] = {0, 0, 0};
        rgb[p] = kDeviceFull;
        double xyz[3];
        status = ModelFitPredict(model.get(), rgb, xyz);
        if (status != kStatusOk) return status;
        // Primary p fills column p. A predicted X of 51 for full red gives 51 / 255 = 0.2, so the
        // matrix takes device values on the 0..255 scale, not linear 0..1.
        for (int row = 0; row < 3; ++row) primaries[row * 3 + p] = xyz[row] / kDeviceFull;
    }
    // Inverting before the copy leaves the caller's matrix untouched when the primaries are
    // singular. Without an inverse asked for, singularity is not tested.
    if (inverse != nullptr) {
        status = NumMatInvert3(primaries, inverse);
        if (status != kStatusOk) return status;
    }
    if (matrix != nullptr) std::memcpy(matrix, primaries, sizeof(primaries));
    return kStatusOk;
}

StatusCode ModelFitMatrixWithCurves(const double* exponents, double* matrix, ColorDataSet* device,
                                    ColorDataSet* colour, int32_t normalise, int32_t sampleCount,
                                    const double* samples)
{
    // This path ignores samples and normalise, and its matrix is scaled by 1 / 255 instead of by
    // the white.
    if (exponents == nullptr) return ModelFitMatrixFromPrimaries(device, colour, matrix, nullptr);
    if (device == nullptr || colour == nullptr || matrix == nullptr) return kStatusIllegalArgument;
    StatusCode status = DataSetCheckPointPair(device, colour);
    if (status != kStatusOk) return status;
    ModelFitPtr model(ModelFitNew(1, 3));
    if (model == nullptr) return kStatusOutOfMemory;
    // Samples take precedence over the exponents, which must still be given to get past the
    // primaries fit above.
    status = samples != nullptr ? CurvesSetSampled3(&model->curves, sampleCount, samples)
                                           : CurvesSetGamma(&model->curves, 3, exponents, 0.0);
    if (status == kStatusOk) status = FitModel(model.get(), device, colour, false);
    if (status != kStatusOk) return status;
    for (int row = 0; row < 3; ++row) {
        double* r = matrix + row * 3;
        // The stride of 3 holds because FitModel cannot shrink a three-term model; with a larger
        // basis it would have to follow basisCount.
        for (int b = 0; b < 3; ++b) r[b] = model->coefficients[row * 3 + b] / kD50White[row];
        const double sum = r[0] + r[1] + r[2];
        // Applied after the division by the white: 0.5, 0.2, 0.1 sums to 0.8 and becomes 0.625,
        // 0.25, 0.125. A row summing to zero is left as it is.
        if (normalise != 0 && sum != 0) {
            for (int b = 0; b < 3; ++b) r[b] /= sum;
        }
    }
    return kStatusOk;
}

StatusCode ModelFitMatrixIterative(ColorDataSet* device, ColorDataSet* colour, double* matrix, double* exponents,
                                   int32_t equalise, int32_t mode, double threshold)
{
    if (device == nullptr || colour == nullptr || matrix == nullptr || exponents == nullptr)
        return kStatusIllegalArgument;
    if (device->patchCount != colour->patchCount) return kStatusColorIllegalArgument;
    const StatusCode usable = DataSetCheckPointPair(device, colour);
    if (usable != kStatusOk) return usable;
    // The matrix is output only: what the caller put in it is overwritten, but not before the pair
    // has passed the checks.
    std::memcpy(matrix, kModelStartMatrix, sizeof(kModelStartMatrix));
    double samples[3 * kIterativeSamples];
    for (int round = 0; round < kMaxRounds; ++round) {
        double inverse[9];
        StatusCode status = NumMatInvert3(matrix, inverse);
        if (status != kStatusOk) return status;
        CurvesEstimateRgbGamma(device, colour, exponents, inverse, mode);
        if (mode != 0) {
            // A failed local fit leaves its samples on the identity; the
            // matrix fit goes on with them.
            CurvesFitRgbGamma(device, colour, exponents, inverse, 0, kIterativeSamples, samples);
        }
        if (equalise != 0) {
            // With exponents 1.8, 2.2 and 2.0 the common value is 2.05 with mode set, where the
            // middle channel counts double, and 2.0 without. The samples are already made by then,
            // so a sampled matrix fit does not see it in this round.
            const double common = mode != 0 ? (exponents[0] + 2 * exponents[1] + exponents[2]) / 4
                                            : (exponents[0] + exponents[1] + exponents[2]) / 3;
            std::fill(exponents, exponents + 3, common);
        }
        double old[9];
        // The fit below overwrites the matrix, so the previous one is kept for the convergence
        // test.
        std::memcpy(old, matrix, sizeof(old));
        status = ModelFitMatrixWithCurves(exponents, matrix, device, colour, mode, mode != 0 ? kIterativeSamples : 0,
                                          mode != 0 ? samples : nullptr);
        if (status != kStatusOk) return status;
        // With mode 0 there is no early stop: all rounds run unless a step fails.
        if (mode != 0) {
            double change = 0;
            for (int e = 0; e < 9; ++e) {
                // Sums relative changes over the entries: 0.50 becoming 0.51 adds 0.02. Zero
                // entries are skipped to avoid dividing by zero, as with the start matrix's
                // seventh entry in the first round.
                if (old[e] != 0) change += std::abs(1.0 - matrix[e] / old[e]);
            }
            if (change < threshold) return status;
        }
    }
    // Running out of rounds also returns success, so the status does not tell whether the
    // threshold was met.
    return kStatusOk;
}
