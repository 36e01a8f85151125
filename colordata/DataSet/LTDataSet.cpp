// Patches as LT colours, and colour transforms applied to whole data sets.
#include "colordata/DataSet/LTDataSet.h"

#include <memory>

#include "colordata/DataSet/DataSetInternal.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"

namespace {

struct ResultsFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};

// A light's spectrum (an emission set) goes into a transform that makes
// colours of it as the light's own colour, its absolute XYZ with the 2-degree
// observer, as CIE Colors computes it: taken as a reflectance under D50, as
// spectra are otherwise, it would give another colour on another scale.
LTStatus TransformInput(const ColorDataSet* set, int32_t index, bool lightsColour, LTColor& out)
{
    if (!lightsColour) return LTColorFromPatch(set, index, out);
    Spectrum spectrum{};
    StatusCode status = DataSetGetValues(set, index, spectrum.data());
    double xyz[kColorValueChannels] = {};
    if (status == kStatusOk) status = SpectrumToColorAbsolute(&spectrum, nullptr, kColorXYZ, xyz);
    if (status != kStatusOk) return status;
    return out.SetColor(kColorXYZ, xyz);
}

}  // namespace

LTStatus LTColorFromPatch(const ColorDataSet* set, int32_t index, LTColor& out)
{
    if (set == nullptr) return kStatusIllegalArgument;
    if (set->colorSpace == kColorSpkt) {
        double values[kSpectrumBands];
        const StatusCode status = DataSetGetValues(set, index, values);
        if (status != kStatusOk) return status;
        return out.SetColor(kColorSpkt, values);
    }
    double values[kColorValueChannels];
    const StatusCode status = DataSetGetColor(set, index, values);
    if (status != kStatusOk) return status;
    return out.SetColor(set->colorSpace, values);
}

LTStatus LTColorToPatch(ColorDataSet* set, int32_t index, const LTColor& colour)
{
    if (set == nullptr) return kStatusIllegalArgument;
    if (colour.GetColorSpace() == kColorSpkt) {
        if (set->colorSpace != kColorSpkt) return kStatusIllegalColorType;
        return DataSetSetValues(set, index, colour.GetData());
    }
    if (colour.GetCount() > uint32_t(kColorValueChannels)) return kStatusMathDimMismatch;
    double values[kColorValueChannels] = {};
    colour.GetColorValue(values);
    return DataSetSetColor(set, index, values);
}

LTStatus LTApplyToDataSet(LTColorTrafo* trafo, const ColorDataSet* source, ColorDataSet* destination)
{
    if (trafo == nullptr || source == nullptr || destination == nullptr) return kStatusIllegalArgument;
    if (destination->patchCount != source->patchCount) return kStatusColorIllegalArgument;
    // The results gather in a block of the output's space, which takes the
    // place of the destination's values only once every patch went through.
    // Written into the destination's own block, an output with more channels
    // than the destination has would lose the rest (the black of CMYK made
    // from RGB), and a failure would leave the set half converted.
    const ColorDataType named = trafo->GetDstSpace();
    const ColorDataType code = named != kColorNone ? named : destination->colorSpace;
    std::unique_ptr<ColorDataSet, ResultsFree> results(
        DataSetCreate(code, source->patchCount, destination->rowLength));
    if (results == nullptr) return kStatusOutOfMemory;
    const bool lightsColour = DataSetIsEmission(source) != 0 && code != kColorSpkt;
    LTColor colour;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        LTStatus status = TransformInput(source, i, lightsColour, colour);
        if (status == 0) status = trafo->ApplyColor(colour, colour);
        if (status == 0) status = LTColorToPatch(results.get(), i, colour);
        if (status != 0) return status;
    }
    DataSetTakeValues(destination, results.get());
    return 0;
}
