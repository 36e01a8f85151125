// Converting a data set patch by patch into another colour space, in place
// or into a second set, with any per-colour converter; relabelling the
// numbers with the identity converter; and converting single colours.
#include <cstring>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/System/Memory.h"

namespace {

// The colour of patch i as the converter takes it; spectra are integrated to
// XYZ first.
StatusCode SourceColor(const ColorDataSet* set, int32_t index, ColorValue* color)
{
    if (set->colorSpace == kColorSpkt) {
        Spectrum spectrum;
        DataSetGetValues(set, index, spectrum.data());
        *color = ColorValue{};
        // The type tells DataSetConvertInto what the numbers now are: it passes color.type to the
        // converter, not the space of the source set, so a spectral patch is converted as XYZ.
        color->type = kColorXYZ;
        return SpectrumToXYZ(&spectrum, nullptr, nullptr, color->values);
    }
    return DataSetGetColorValue(set, index, color);
}

}  // namespace

// Ignores both spaces and copies the whole channel array, so out must have room for as many
// doubles as a ColorValue holds.
StatusCode ColorCopyConverter(ColorDataType, ColorValue value, ColorDataType, double* out)
{
    std::memcpy(out, value.values, sizeof(value.values));
    return kStatusOk;
}

// The target space is the one the destination already has, and a null converter means
// ColorConvert. Patches are written as they are converted, so an error at patch i leaves the
// earlier ones overwritten; DataSetConvertWith avoids that for its caller by passing a temporary
// set.
StatusCode DataSetConvertInto(const ColorDataSet* source, ColorDataSet* destination,
                              DataSetColorConverter converter)
{
    if (source == nullptr || destination == nullptr || source->patchCount != destination->patchCount) {
        return kStatusIllegalArgument;
    }
    // Each result passes through an array of kColorValueChannels doubles, which could not fill a
    // wider destination patch.
    if (destination->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    if (converter == nullptr) converter = ColorConvert;
    for (int32_t i = 0; i < source->patchCount; ++i) {
        ColorValue color{};
        StatusCode status = SourceColor(source, i, &color);
        if (status != kStatusOk) return status;
        double out[kColorValueChannels] = {};
        status = converter(color.type, color, destination->colorSpace, out);
        if (status == kStatusOk) status = DataSetSetColor(destination, i, out);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

// Converts into a temporary set and takes over its values only when every patch has succeeded, so
// on any error the set keeps its old numbers and space. A new block is needed because the target
// space may have another channel count.
StatusCode DataSetConvertWith(ColorDataSet* set, ColorDataType colorSpace, DataSetColorConverter converter)
{
    if (set == nullptr) return kStatusIllegalArgument;
    ColorDataSet* converted = DataSetCreate(colorSpace, set->patchCount, set->rowLength);
    if (converted == nullptr) return kStatusOutOfMemory;
    const StatusCode status = DataSetConvertInto(set, converted, converter);
    if (status != kStatusOk) {
        DataSetFree(converted);
        return status;
    }
    DataSetTakeValues(set, converted);
    DataSetFree(converted);
    return kStatusOk;
}

// Needs two sets of equal patch count. Only the value block and what describes it change hands;
// patch records, attributes and extra columns stay with the set. The old block ends up in
// converted and is released when the caller frees that set.
void DataSetTakeValues(ColorDataSet* set, ColorDataSet* converted)
{
    std::swap(set->values, converted->values);
    set->colorSpace = converted->colorSpace;
    set->channelCount = converted->channelCount;
    // The new block was created for patchCount patches, so the old spare room is gone: a set with
    // capacity 100 and 24 patches comes out with capacity 24.
    set->capacity = set->patchCount;
    // The header colour and the cached extremes belong to the replaced values and would be stale.
    set->headerColor = ColorValue{};
    DataSetClearExtremes(set);
}

StatusCode DataSetRetag(ColorDataSet* set, ColorDataType colorSpace)
{
    // Leaving early keeps the spare capacity, header colour and extreme cache, which a conversion
    // would reset. A null set falls through and gets its error from DataSetConvertWith.
    if (set != nullptr && set->colorSpace == colorSpace) return kStatusOk;
    return DataSetConvertWith(set, colorSpace, ColorCopyConverter);
}

StatusCode ColorValueConvert(ColorValue* value, ColorDataType colorSpace)
{
    if (value == nullptr) return kStatusIllegalArgument;
    // The result is built aside, so a failed conversion leaves both the numbers and the type of
    // the value untouched.
    double out[kColorValueChannels] = {};
    const StatusCode status = ColorConvert(value->type, *value, colorSpace, out);
    if (status != kStatusOk) return status;
    std::memcpy(value->values, out, sizeof(out));
    value->type = colorSpace;
    return kStatusOk;
}

StatusCode ColorValueConvertTo(const ColorValue* value, ColorDataType colorSpace, ColorValue* out)
{
    if (value == nullptr || out == nullptr) return kStatusIllegalArgument;
    // Unlike ColorValueConvert, this writes the output even when the conversion fails, already
    // labelled with the target space, so the caller has to look at the status. Building the result
    // in a local lets out be the same object as value.
    ColorValue result{};
    const StatusCode status = ColorConvert(value->type, *value, colorSpace, result.values);
    result.type = colorSpace;
    *out = result;
    return status;
}
