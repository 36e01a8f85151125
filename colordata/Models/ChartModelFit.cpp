// Fitting a chart model: tone curves from the chart, a global model over all
// patches, then local models added greedily at the worst predicted patch,
// each with the Gaussian width that predicts the chart best.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "colordata/Models/ChartModel.h"
#include "colordata/Models/ChartModelInternal.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Fitting/NumBasisModel.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"

namespace {

// Builds the model that ChartModelApply evaluates. ChartModelFit checks the two sets, fits the
// tone curves and has PrepareWork store the linearised chart in a FitWork that the later fits
// share. FitOne then fits the global model, and a loop uses CompareChart to find the worst patch,
// AddModel to place a local model there and OptimiseWidth to choose its width. The order matters:
// the curves must exist before PrepareWork runs, and the global model must be entry 0, because
// prediction starts that entry at full weight without looking at distance.
constexpr double kChartSpan = 255.0 / 100.0;
constexpr double kWorstWithin = 1.0;

// The chart as the fits see it: linearised device colours and measured
// colours in the destination type, patch after patch.
struct FitWork {
    int inputs = 0;
    int32_t count = 0;
    std::vector<double> device;  // count x inputs
    std::vector<double> target;  // count x 3
    // Borrowed from the model being fitted; FitOne sets it together with width before
    // GaussianWeight reads them.
    const double* centre = nullptr;
    double width = 0;
};

StatusCode WorkInput(int sample, double* values, void* user)
{
    const auto* work = static_cast<const FitWork*>(user);
    std::memcpy(values, &work->device[size_t(sample) * size_t(work->inputs)], sizeof(double) * size_t(work->inputs));
    return kStatusOk;
}

StatusCode WorkTarget(int sample, double* values, void* user)
{
    const auto* work = static_cast<const FitWork*>(user);
    std::memcpy(values, &work->target[size_t(sample) * 3], sizeof(double) * 3);
    return kStatusOk;
}

// Uses the same scaled distance as ChartModelPredictLinear, but without its factor 1.1, so the
// blend share falls off slightly faster than the fit weight: where a patch weighs 0.01 in the fit,
// the share is 0.01 to the power 1.1, about 0.006.
double GaussianWeight(int, int, const double* input, const double*, void* user)
{
    const auto* work = static_cast<const FitWork*>(user);
    double d2 = 0;
    for (int c = 0; c < work->inputs; ++c) {
        const double d = kChartDistanceScale * (input[c] - work->centre[c]);
        d2 += d * d;
    }
    return std::exp(-work->width * d2);
}

// The basis and coefficient pointers inside the models point into the two pools, so they are
// released with the pools and not one by one.
void FreeLocals(LocalModelSet* locals)
{
    if (locals == nullptr) return;
    MemDispose(locals->models);
    MemDispose(locals->basisPool);
    MemDispose(locals->coefficientPool);
    MemDispose(locals->weights);
    MemDispose(locals);
}

// Sizes the pools for the largest basis in each model, so nothing is reallocated later and the
// pointers AddModel hands out stay valid. Ten CMYK models at 27 functions need 270 functions and
// 810 coefficients. The counters are not set here: AddModel depends on MemAllocFixed returning
// cleared memory.
LocalModelSet* NewLocals(int inputs, int32_t models, int32_t basisPerModel)
{
    auto* locals = static_cast<LocalModelSet*>(MemAllocFixed(sizeof(LocalModelSet)));
    if (locals == nullptr) return nullptr;
    locals->inputs = int16_t(inputs);
    locals->outputs = 3;
    locals->modelCapacity = int16_t(models);
    locals->basisCapacity = models * basisPerModel;
    locals->coefficientCapacity = models * basisPerModel * 3;
    locals->models = static_cast<LocalModel*>(MemAllocFixed(sizeof(LocalModel) * size_t(models)));
    locals->basisPool =
        static_cast<NumBasisFunction*>(MemAllocFixed(sizeof(NumBasisFunction) * size_t(locals->basisCapacity)));
    locals->coefficientPool =
        static_cast<double*>(MemAllocFixed(sizeof(double) * size_t(locals->coefficientCapacity)));
    locals->weights = static_cast<double*>(MemAllocFixed(sizeof(double) * size_t(models)));
    if (locals->models == nullptr || locals->basisPool == nullptr || locals->coefficientPool == nullptr ||
        locals->weights == nullptr) {
        FreeLocals(locals);
        return nullptr;
    }
    return locals;
}

StatusCode AddModel(LocalModelSet* locals, const NumBasisFunction* basis, int count, const double* centre,
                    LocalModel** out)
{
    // Checked before anything changes, so a refused model leaves the set as it was.
    if (locals->count >= locals->modelCapacity || locals->basisUsed + count > locals->basisCapacity ||
        locals->coefficientsUsed + 3 * count > locals->coefficientCapacity)
        return kStatusMathBufferFull;
    LocalModel& m = locals->models[locals->count++];
    m.basisCount = int16_t(count);
    std::memset(m.centre, 0, sizeof(m.centre));
    if (centre != nullptr) std::memcpy(m.centre, centre, sizeof(double) * size_t(locals->inputs));
    // The width and coefficients are placeholders until FitOne has run; the new entry already
    // counts in predictions, so fit it before predicting.
    m.width = 0;
    NumBasisFunction* pool = locals->basisPool + locals->basisUsed;
    std::memcpy(pool, basis, sizeof(NumBasisFunction) * size_t(count));
    m.basis = pool;
    m.coefficients = locals->coefficientPool + locals->coefficientsUsed;
    locals->basisUsed += count;
    locals->coefficientsUsed += 3 * count;
    *out = &m;
    return kStatusOk;
}

// Least squares of one model over the chart; width 0 weighs every patch 1.
StatusCode FitOne(LocalModel* m, FitWork& work, double width)
{
    // The width is kept in the model for the blend, and in the work data for GaussianWeight, which
    // sees nothing but the user pointer.
    m->width = width;
    work.centre = m->centre;
    work.width = width;
    return NumFitBasisModel(work.count, work.inputs, WorkInput, &work, 3, WorkTarget, &work,
                            width > 0 ? GaussianWeight : nullptr, &work, m->basisCount, m->basis, m->coefficients,
                            nullptr, nullptr, nullptr);
}

struct DataSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using DataSetPtr = std::unique_ptr<ColorDataSet, DataSetDeleter>;

// The model's prediction of the whole chart against the measurements.
StatusCode CompareChart(const ColorDataSet* device, const ColorDataSet* measured, const ChartModel* model,
                        int32_t* worstIndex, double* worst, double* sum)
{
    // ChartModelApplyToSet overwrites its set, and the device colours are needed again for the
    // next comparison. The errors are those of the whole blend, not of the newest model alone.
    DataSetPtr predicted(DataSetClone(device));
    if (predicted == nullptr) return kStatusOutOfMemory;
    StatusCode status = ChartModelApplyToSet(predicted.get(), model);
    if (status != kStatusOk) return status;
    return DataSetCompare(predicted.get(), measured, worstIndex, worst, sum);
}

struct Progress {
    ChartModelProgress callback;
    void* data;
    StatusCode Report(double fraction) const
    {
        if (callback == nullptr) return kStatusOk;
        // The fraction is truncated, so 0.5 is reported as 32767.
        return callback(data, int32_t(fraction * 65535.0));
    }
};

// Tries widths by doubling, which narrows the Gaussian, and stops at the first one that raises the
// summed error over the chart. The model must already be in the set, since CompareChart judges it
// through the blend. If wEnd is not above wStart, no width is tried and the model is fitted with
// width 0, like the global one.
StatusCode OptimiseWidth(LocalModel* m, FitWork& work, const ColorDataSet* device, const ColorDataSet* measured,
                         const ChartModel* model, double wStart, double wEnd, const Progress& progress,
                         double fraction)
{
    double best = kNumUnbounded, bestWidth = 0;
    for (double w = wStart; w < wEnd; w *= 2) {
        // Reported before each trial, so the callback can stop the fit between two widths; the
        // fraction stays the same for the whole search.
        StatusCode status = progress.Report(fraction);
        if (status == kStatusOk) status = FitOne(m, work, w);
        double sum = 0;
        if (status == kStatusOk) status = CompareChart(device, measured, model, nullptr, nullptr, &sum);
        if (status != kStatusOk) return status;
        // An equal sum does not stop the search, so a tie goes to the narrower Gaussian.
        if (sum > best) break;
        best = sum;
        bestWidth = w;
    }
    // The last trial may have left the coefficients of a worse width in the model, so it is fitted
    // again with the best one.
    return FitOne(m, work, bestWidth);
}

// The chart converted and linearised into the working arrays.
StatusCode PrepareWork(const ColorDataSet* device, const ColorDataSet* measured, const ChartModel* model,
                       FitWork& work)
{
    // The measured set is read with the same index, which relies on the equal patch counts checked
    // in ChartModelFit.
    work.count = device->patchCount;
    work.device.assign(size_t(work.count) * size_t(work.inputs), 0.0);
    work.target.assign(size_t(work.count) * 3, 0.0);
    for (int32_t i = 0; i < work.count; ++i) {
        ColorValue d{}, c{};
        double converted[kColorValueChannels], linear[kColorValueChannels], target[kColorValueChannels];
        StatusCode status = DataSetGetColorValue(device, i, &d);
        if (status == kStatusOk) status = ColorConvert(d.type, d, model->sourceType, converted);
        // The same conversion and curves as in ChartModelApply, so that the models are fitted on
        // the inputs they later receive.
        if (status == kStatusOk) status = CurvesApply(&model->curves, model->sourceType, converted, linear);
        if (status == kStatusOk) status = DataSetGetColorValue(measured, i, &c);
        if (status == kStatusOk) status = ColorConvert(c.type, c, model->destinationType, target);
        if (status != kStatusOk) return status;
        std::memcpy(&work.device[size_t(i) * size_t(work.inputs)], linear, sizeof(double) * size_t(work.inputs));
        std::memcpy(&work.target[size_t(i) * 3], target, sizeof(double) * 3);
    }
    return kStatusOk;
}

}  // namespace

// Only the curves are set up explicitly. The null local models and zero types that mark a model
// without a fit come from the cleared allocation.
ChartModel* ChartModelNew()
{
    auto* model = static_cast<ChartModel*>(MemAllocFixed(sizeof(ChartModel)));
    if (model != nullptr) CurvesReset(&model->curves);
    return model;
}

void ChartModelFree(ChartModel* model)
{
    if (model == nullptr) return;
    FreeLocals(model->locals);
    MemDispose(model);
}

// The argument, colour space and patch count checks return before the model is touched, so an
// earlier fit survives them. From the point check on, the earlier local models are gone, even if a
// later step fails.
StatusCode ChartModelFit(ColorDataSet* device, ColorDataSet* measured, double width, int32_t maxModels,
                         ChartModel* model, ChartModelProgress progressCallback, void* progressData,
                         double progressStart, double progressEnd, const ChartModelCurveOptions& curveOptions)
{
    if (device == nullptr || measured == nullptr || model == nullptr) return kStatusIllegalArgument;
    const bool rgb = device->colorSpace == kColorRGB;
    if ((!rgb && device->colorSpace != kColorCMYK) || !ColorIsColorimetric(measured->colorSpace))
        return kStatusIllegalColorType;
    if (device->patchCount != measured->patchCount) return kStatusColorIllegalArgument;
    if (DataSetCheckPointPair(device, measured) != kStatusOk) {
        // Nothing is fitted to such a chart: the model answers as before a fit.
        FreeLocals(model->locals);
        model->locals = nullptr;
        model->sourceType = 0;
        model->destinationType = 0;
        return kStatusIllegalArgument;
    }
    // The global model needs one place, whatever the caller asks for.
    if (maxModels < 1) maxModels = 1;

    const bool compact = rgb && curveOptions.extendEnds != 0;
    const NumBasisFunction* globalBasis = rgb ? kChartRgbGlobal : kChartCmykGlobal;
    const int globalCount = rgb ? 3 : 27;
    const NumBasisFunction* localBasis = rgb ? (compact ? kChartRgbLocalCompact : kChartRgbLocal) : kChartCmykLocal;
    const int localCount = rgb ? (compact ? 4 : 7) : 16;

    FreeLocals(model->locals);
    model->locals = nullptr;
    // Both types are set before the fitting starts, because PrepareWork converts to them and
    // CompareChart predicts through ChartModelApply, which refuses a source type of 0.
    model->sourceType = rgb ? kColorRGB : kColorCMYK;
    model->destinationType = rgb ? kColorXYZ : kColorLab;
    // The larger basis differs by chart: the local one for RGB (7 or 4 against 3), the global one
    // for CMYK (27 against 16).
    model->locals = NewLocals(rgb ? 3 : 4, maxModels, globalCount > localCount ? globalCount : localCount);
    if (model->locals == nullptr) return kStatusOutOfMemory;

    StatusCode status;
    if (rgb) {
        CurvesDeviceModelOptions options;
        options.selector = 2;
        options.extendEnds = curveOptions.extendEnds;
        options.greyBalance = curveOptions.greyBalance;
        options.soft = curveOptions.soft;
        options.powerBlend = curveOptions.powerBlend;
        options.matrix = curveOptions.matrix;
        status = CurvesBuildFromDataSets(&model->curves, device, measured, 2.0, 0, 0, 0, 0, options);
    } else {
        status = CurvesFitFromDataSets(device, measured, &model->curves);
    }
    FitWork work;
    work.inputs = model->locals->inputs;
    if (status == kStatusOk) status = PrepareWork(device, measured, model, work);
    const Progress progress{progressCallback, progressData};
    if (status == kStatusOk) status = progress.Report(progressStart);
    LocalModel* global = nullptr;
    if (status == kStatusOk) status = AddModel(model->locals, globalBasis, globalCount, nullptr, &global);
    if (status == kStatusOk) status = FitOne(global, work, 0.0);
    if (status != kStatusOk) return status;
    if (rgb) {
        // Linear light adds up: no primary may take light away.
        for (int o = 0; o < 3; ++o) {
            double* c = global->coefficients + o * 3;
            // Negative coefficients become 0 and the others are scaled to keep the old sum. For
            // 0.5, 0.6 and -0.1 the sum is 1.0 and the clamped sum 1.1, giving about 0.455, 0.545
            // and 0.
            const double sum = c[0] + c[1] + c[2];
            for (int b = 0; b < 3; ++b) c[b] = c[b] < 0 ? 0 : c[b];
            const double clamped = c[0] + c[1] + c[2];
            // With no positive coefficient left, the output stays at 0 and the division is
            // avoided.
            if (clamped > 0) {
                for (int b = 0; b < 3; ++b) c[b] *= sum / clamped;
            }
        }
    }

    const double span = width > 0 ? width : (rgb ? 0.04 : 0.2);
    // Chosen so that the fit weight drops to 1/100 at a scaled distance of kChartSpan, here about
    // 0.71. At wEnd it does so at span times that distance: 0.04 gives about 443, so at most ten
    // doublings are tried, and 0.2 gives about 17.7 and at most five.
    const double wStart = std::log(100.0) / (kChartSpan * kChartSpan);
    const double wEnd = std::log(100.0) / ((span * kChartSpan) * (span * kChartSpan));
    while (model->locals->count < maxModels) {
        // The global model is already counted, so with maxModels 5 the fractions lie at 0.2, 0.4,
        // 0.6 and 0.8 of the way; progressEnd itself is not reported.
        const double k = double(model->locals->count) / maxModels;
        const double fraction = progressStart * (1 - k) + progressEnd * k;
        int32_t worstIndex = -1;
        double worst = 0;
        // A comparison that fails also ends the loop, and the fit then succeeds with the models
        // made so far.
        if (CompareChart(device, measured, model, &worstIndex, &worst, nullptr) != kStatusOk || worstIndex < 0 ||
            worst < kWorstWithin)
            break;
        LocalModel* local = nullptr;
        // The centre is the linearised colour of the worst patch, in the same space as the input
        // of ChartModelPredictLinear. At that point the new model's share is 1 and the earlier
        // models drop out, so it alone answers for the patch.
        status = AddModel(model->locals, localBasis, localCount,
                          &work.device[size_t(worstIndex) * size_t(work.inputs)], &local);
        if (status == kStatusOk)
            status = OptimiseWidth(local, work, device, measured, model, wStart, wEnd, progress, fraction);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}
