// Refusing point sets whose values the builders cannot carry.
#include "colordata/DataSet/DataSetPoints.h"

#include <cmath>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumVector.h"

bool PointValuesUsable(const double* values, size_t count, double limit)
{
    if (values == nullptr) return count == 0;
    for (size_t i = 0; i < count; ++i)
        if (!(std::fabs(values[i]) <= limit)) return false;  // also false for NaN
    return true;
}

StatusCode DataSetCheckPoints(const ColorDataSet* set, double limit)
{
    if (set == nullptr || set->patchCount <= 0) return kStatusOk;
    const size_t count = static_cast<size_t>(set->patchCount) * static_cast<size_t>(set->channelCount);
    return PointValuesUsable(set->values, count, limit) ? kStatusOk : kStatusIllegalArgument;
}

StatusCode DataSetCheckPointPair(const ColorDataSet* first, const ColorDataSet* second, double limit)
{
    const StatusCode status = DataSetCheckPoints(first, limit);
    return status != kStatusOk ? status : DataSetCheckPoints(second, limit);
}

bool DataSetHoldsFiniteValues(const ColorDataSet* set)
{
    if (set == nullptr) return true;
    if (set->patchCount > 0 && !NumVecAllFinite(set->patchCount * set->channelCount, set->values)) return false;
    for (int32_t c = 0; c < set->extraColumnCount; ++c) {
        const std::vector<double>& column = set->extraColumns[c].values;
        if (!NumVecAllFinite(static_cast<int>(column.size()), column.data())) return false;
    }
    return DataSetHoldsFiniteValues(set->emission) && DataSetHoldsFiniteValues(set->reference);
}

namespace {

// Whether colours of the code read back as CIELAB: a mid grey taken there
// and back.
bool ReadsBackAsLab(ColorDataType code)
{
    ColorValue grey{};
    grey.type = kColorLab;
    grey.values[0] = 50.0;
    ColorValue there{};
    there.type = code;
    double back[kColorValueChannels] = {};
    return ColorConvert(kColorLab, grey, code, there.values) == kStatusOk &&
           ColorConvert(code, there, kColorLab, back) == kStatusOk;
}

bool HoldsPlausibleColours(const ColorDataSet* set)
{
    if (set == nullptr) return true;
    if (ColorIsColorimetric(set->colorSpace) && set->channelCount >= 3 && ReadsBackAsLab(set->colorSpace)) {
        for (int32_t i = 0; i < set->patchCount; ++i) {
            const double* values = set->values + static_cast<size_t>(i) * static_cast<size_t>(set->channelCount);
            if (!ColorIsPlausible(set->colorSpace, values)) return false;
        }
    }
    return HoldsPlausibleColours(set->reference);
}

}  // namespace

bool DataSetHoldsPlausibleColours(const ColorDataSet* set)
{
    return DataSetHoldsFiniteValues(set) && HoldsPlausibleColours(set);
}
