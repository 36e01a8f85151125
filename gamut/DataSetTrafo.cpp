// The data-set transform: gamut mapping into the source set's gamut, then the
// local fit through the pair on top of its chart model.
#include "gamut/DataSetTrafo.h"

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "gamut/GamutCore.h"
#include "gamut/GamutMapping.h"

#include <cstring>
#include <new>

namespace {

// Mappings of this type number and above compress lightness; a fit that
// stays this far (squared) from the mapped colour gets up to five more
// compressions.
constexpr double kLightnessCompressingType = 3.0;
// Compared with the squared residual as it stands, so 4 means a distance of 2.
constexpr double kRetryResidual = 4.0;
constexpr int kRetryCount = 5;
constexpr int32_t kChartModelCount = 16;

// Fits one colour from the source patches that the current neighbour strategy picks for it. If
// that choice fails, the outputs are not touched. The model is handed on even when it is null,
// which is how a pair without a chart model still works.
StatusCode SelectAndFit(const DataSetTrafo* trafo, const double* color, double* outDestination, double* outFitted,
                        double* residual)
{
    int32_t count = 0;
    int32_t indices[kDataSetMaxNeighbours];
    const StatusCode status = DataSetGetNeighbourStrategy()(trafo->source, color, &count, indices);
    if (status != kStatusOk) return status;
    return DataSetInterpLocalFit(trafo->source, trafo->destination, count, indices, color, outDestination,
                                 outFitted, residual, trafo->model, nullptr);
}

}  // namespace

// The braces zero every member. Init and Free both pass model to ChartModelFree, so it must start
// as null and not as a stray pointer.
StatusCode DataSetTrafoCreate(DataSetTrafo** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = new (std::nothrow) DataSetTrafo{};
    return *out != nullptr ? kStatusOk : kStatusOutOfMemory;
}

// May be called again on the same transform: the earlier model is released and replaced. A null
// argument returns before anything changes, whereas a rejected pair also wipes an earlier good
// setup.
StatusCode DataSetTrafoInit(DataSetTrafo* trafo, ColorDataSet* source, ColorDataSet* destination,
                            TGamutMapping* mapping)
{
    if (trafo == nullptr || source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    if (DataSetCheckPointPair(source, destination) != kStatusOk) {
        // Nothing maps through such a pair: the transform stays as created.
        ChartModelFree(trafo->model);
        *trafo = DataSetTrafo{};
        return kStatusIllegalArgument;
    }
    trafo->source = source;
    trafo->destination = destination;
    trafo->mapping = mapping;
    ChartModelFree(trafo->model);
    trafo->model = ChartModelNew();
    // The model's default widths, no progress and plain curves.
    if (trafo->model != nullptr &&
        ChartModelFit(source, destination, 0.0, kChartModelCount, trafo->model, nullptr, nullptr, 0.0, 1.0,
                      ChartModelCurveOptions{}) != kStatusOk) {
        // The pointer must be cleared along with the model, or later colours would use freed
        // memory and DataSetTrafoFree would release it twice. Init still succeeds, and colours are
        // then fitted without a model.
        ChartModelFree(trafo->model);
        trafo->model = nullptr;
    }
    return kStatusOk;
}

StatusCode DataSetTrafoFree(DataSetTrafo* trafo)
{
    if (trafo == nullptr) return kStatusOk;
    ChartModelFree(trafo->model);
    delete trafo;
    return kStatusOk;
}

// Takes one of three paths: the fit alone, a mapping that yields device values itself, or a
// mapping followed by the fit. It needs a transform that Init has filled. deviation must not be
// null and is written only on success; outDestination goes straight to the fit, so after a failure
// its contents do not count.
StatusCode DataSetTrafoMapColor(DataSetTrafo* trafo, const double* color, double* outDestination,
                                double* outFitted, double* deviation)
{
    const ColorDataType sourceType = DataSetGetColorSpace(trafo->source);
    double fitted[kColorValueChannels] = {};
    double residual = 0.0;
    // Without a mapping, or with a source space that is not colorimetric, the colour is fitted
    // unmapped and the deviation is the fit's own residual.
    if (!ColorIsColorimetric(sourceType) || trafo->mapping == nullptr) {
        const StatusCode status = SelectAndFit(trafo, color, outDestination, fitted, &residual);
        if (status != kStatusOk) return status;
        if (outFitted != nullptr) std::memcpy(outFitted, fitted, sizeof fitted);
        *deviation = residual;
        return kStatusOk;
    }
    ColorValue input{};
    std::memcpy(input.values, color, sizeof input.values);
    input.type = sourceType;
    TGamutMapping* mapping = trafo->mapping;
    // Such a mapping writes the destination values itself, so neither the neighbours nor the chart
    // model are used. Its lastColorDelta is state of the mapping object and has to be read before
    // another colour goes through it.
    if (mapping->ProvidesDeviceValues()) {
        ColorValue mapped = input;
        const StatusCode status =
            mapping->MapColorToDevice(&input, &mapped, nullptr, trafo->destination, outDestination, nullptr);
        if (status != kStatusOk) return status;
        if (outFitted != nullptr) std::memcpy(outFitted, mapped.values, sizeof mapped.values);
        *deviation = mapping->lastColorDelta;
        return kStatusOk;
    }
    ColorValue mapped = input;
    StatusCode status = mapping->MapColor(&input, &mapped, nullptr);
    if (status != kStatusOk) return status;
    status = SelectAndFit(trafo, mapped.values, outDestination, fitted, &residual);
    if (status == kStatusOk && mapping->GetTypeNumber() >= kLightnessCompressingType) {
        for (int retry = 0; retry < kRetryCount && status == kStatusOk && residual > kRetryResidual; ++retry) {
            // Works in place and adds up over the retries. With exponent 1 the weight is 0.95: L
            // 90 moves to 50 + 0.95 * 40 = 88 and chroma shrinks by 5 percent; five rounds leave
            // about 77 percent of the chroma. Values of a type other than kColorLab stay
            // unchanged.
            GamutCompressLightness(sourceType, 0.0, 100.0, 0.0, mapped.values, 0.95, mapped.values);
            status = SelectAndFit(trafo, mapped.values, outDestination, fitted, &residual);
        }
    }
    if (status != kStatusOk) return status;
    // The deviation below is taken from the input, not from the mapped colour, so it includes the
    // shift made by the gamut mapping and the retries.
    if (outFitted != nullptr) std::memcpy(outFitted, fitted, sizeof fitted);
    *deviation = ColorDeltaE(kDeltaE1976, sourceType, input.values, fitted);
    return kStatusOk;
}

// Converts into the source set's space, maps, then converts from the destination set's space to
// the requested type. Each successful mapping overwrites trafo->deviation, so one transform must
// not serve several threads at once; a failed mapping leaves the previous colour's value there.
StatusCode DataSetTrafoApply(ColorDataType sourceType, const ColorValue& value, ColorDataType destinationType,
                             double* out, void* user)
{
    auto* trafo = static_cast<DataSetTrafo*>(user);
    if (trafo == nullptr || out == nullptr) return kStatusIllegalArgument;
    ColorValue color{};
    StatusCode status = ColorConvert(sourceType, value, DataSetGetColorSpace(trafo->source), color.values);
    if (status != kStatusOk) return status;
    ColorValue result{};
    status = DataSetTrafoMapColor(trafo, color.values, result.values, nullptr, &trafo->deviation);
    if (status != kStatusOk) return status;
    result.type = DataSetGetColorSpace(trafo->destination);
    return ColorConvert(result.type, result, destinationType, out);
}
