// Patches as LT colours, and colour transforms applied to whole data sets.
#include "colordata/DataSet/LTDataSet.h"

#include <algorithm>

#include "colorimetry/Spaces/ColorTags.h"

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
    LTColor colour;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        LTStatus status = LTColorFromPatch(source, i, colour);
        if (status == 0) status = trafo->ApplyColor(colour, colour);
        if (status == 0) status = LTColorToPatch(destination, i, colour);
        if (status != 0) return status;
    }
    const ColorDataType code = trafo->GetDstSpace();
    if (code != kColorNone && code != destination->colorSpace) return DataSetRetag(destination, code);
    return 0;
}
