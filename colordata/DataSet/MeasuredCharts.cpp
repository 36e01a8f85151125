/*
 * Addresses the patches of a media wedge by a fixed index and converts patch colours for
 * prediction or display. An index becomes a name from a constant table, the name is looked up
 * among the set's labels, and the two storing functions write to the patch found, so the order of
 * patches within a set does not matter. Prediction builds a new set from the caller's one and
 * hands over its ownership, while the two display converters work on single colours and touch no
 * set.
 */
#include "colordata/DataSet/MeasuredCharts.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/Colorants/ColorantMix.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"

#include <cstring>

namespace {

// The position in this table is the index callers pass, so 0 is A1, 17 is K10, 23 is B1 and 40 is
// G10; reordering it would send values to other patches.
constexpr const char* kWedgeNames[kMediaWedgePatches] = {
    "A1",  "A2",  "A3",  "A4",  "A5",  "A6",  "A7",  "A8",  "A9",  "A10", "A11", "A12", "A13", "A14", "A15", "A16",
    "A17", "K10", "K20", "K40", "K60", "K80", "K100", "B1", "B2",  "B3",  "B4",  "B5",  "B6",  "B7",  "B8",  "B9",
    "B10", "B11", "B12", "B13", "B14", "B15", "B16", "B17", "G10", "G20", "G40", "G60", "G80", "G100",
};

// The patch of the wedge name, or the status that refuses storing into it.
StatusCode WedgeTarget(const ColorDataSet* set, int32_t index, int32_t* patch)
{
    *patch = MediaWedgeFindPatch(set, index);
    // A bad index, a set that is no wedge and a missing label all arrive as -1 and share this
    // status.
    if (*patch < 0 || *patch >= DataSetGetCount(set)) return kStatusColorIllegalArgument;
    return kStatusOk;
}

} // namespace

const char* MediaWedgeName(int32_t index)
{
    return index >= 0 && index < kMediaWedgePatches ? kWedgeNames[index] : nullptr;
}

bool DataSetIsMediaWedge(const ColorDataSet* set)
{
    if (set == nullptr) return false;
    // The null default tells a missing attribute from a present one, and it is tested first
    // because strcmp needs a string.
    const char* format = DataSetGetAttribute(set, "FORMAT", nullptr);
    return format != nullptr && std::strcmp(format, "FOGRA_MEDIA_WEDGE") == 0;
}

int32_t MediaWedgeFindPatch(const ColorDataSet* set, int32_t index)
{
    const char* name = MediaWedgeName(index);
    if (name == nullptr || !DataSetIsMediaWedge(set)) return -1;
    return DataSetFindPatchByLabel(set, name);
}

StatusCode MediaWedgeSetColor(ColorDataSet* set, int32_t index, const double* values)
{
    if (set == nullptr) return kStatusOk;
    int32_t patch = -1;
    if (const StatusCode status = WedgeTarget(set, index, &patch); status != kStatusOk) return status;
    // Checked after the lookup, so a missing patch is reported before too many channels.
    if (set->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    return DataSetSetColor(set, patch, values);
}

StatusCode MediaWedgeSetValues(ColorDataSet* set, int32_t index, const double* values)
{
    if (set == nullptr) return kStatusOk;
    int32_t patch = -1;
    if (const StatusCode status = WedgeTarget(set, index, &patch); status != kStatusOk) return status;
    return DataSetSetValues(set, patch, values);
}

bool DataSetIsMultiColorSet(const ColorDataSet* set)
{
    if (set == nullptr || DataSetGetAttribute(set, "KELMCOPTIONS", nullptr) == nullptr) return false;
    const ColorDataType space = DataSetGetColorSpace(set);
    return space != kColorRGB && space != kColorSpkt && !ColorIsColorimetric(space);
}

ColorDataSet* DataSetPredictToSpace(const ColorDataSet* set, ColorDataType colorSpace)
{
    if (set == nullptr) return nullptr;
    ColorDataSet* colorants = DataSetGetInkLabs(set);
    if (colorants == nullptr) return nullptr;
    const int32_t count = DataSetGetCount(set);
    ColorDataSet* result = DataSetCreate(colorSpace, count, DataSetGetRowLength(set));
    bool ok = result != nullptr;
    // The first patch that fails ends the loop, and the partly filled result is freed instead of
    // returned.
    for (int32_t i = 0; ok && i < count; ++i) {
        ColorValue patch{};
        ColorValue predicted{};
        ok = DataSetGetColorValue(set, i, &patch) == kStatusOk &&
             PredictColorantMix(DataSetGetColorSpace(set), patch, colorSpace, &predicted, colorants) == kStatusOk &&
             DataSetSetColor(result, i, predicted.values) == kStatusOk;
    }
    // Only the sets made here are freed; the caller's set stays whole.
    DataSetFree(colorants);
    if (ok) return result;
    DataSetFree(result);
    return nullptr;
}

StatusCode ConvertPale(ColorDataType source, ColorValue value, ColorDataType destination, double* out)
{
    double rgb[kColorValueChannels] = {};
    ColorConvert(source, value, kColorRGB, rgb);
    ColorValue pale{};
    pale.type = kColorRGB;
    // A channel of 0 becomes 150 and one of 255 becomes 201, so the full range shrinks to a span
    // of 51.
    for (int i = 0; i < 3; ++i) pale.values[i] = rgb[i] * 0.2 + 150.0;
    ColorConvert(kColorRGB, pale, destination, out);
    return kStatusOk;
}

StatusCode ConvertForDisplay(ColorDataType source, ColorValue value, ColorDataType destination, double* out)
{
    if (ColorIsColorimetric(source)) {
        ColorConvert(source, value, destination, out);
        return kStatusOk;
    }
    return ConvertPale(source, value, destination, out);
}
