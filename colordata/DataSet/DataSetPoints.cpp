// Refusing point sets whose values the builders cannot carry.
#include "colordata/DataSet/DataSetPoints.h"

#include <algorithm>
#include <cmath>

#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/System/StatusDetail.h"

// Two levels of checking work here: a plain size and finiteness test for numeric builders, and a
// colour test for sets in colorimetric codes. The colour test first asks whether the code converts
// back to CIELAB and on which scale the set is measured. Whole-set tests descend into sub-sets,
// whereas DataSetCheckColours looks at the patches alone and reports the first bad one.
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
    // Widening before the multiplication keeps the product out of 32-bit arithmetic.
    const size_t count = static_cast<size_t>(set->patchCount) * static_cast<size_t>(set->channelCount);
    return PointValuesUsable(set->values, count, limit) ? kStatusOk : kStatusIllegalArgument;
}

StatusCode DataSetCheckPointPair(const ColorDataSet* first, const ColorDataSet* second, double limit)
{
    // The second set is examined only when the first passes.
    const StatusCode status = DataSetCheckPoints(first, limit);
    return status != kStatusOk ? status : DataSetCheckPoints(second, limit);
}

bool DataSetHoldsFiniteValues(const ColorDataSet* set)
{
    if (set == nullptr) return true;
    if (set->patchCount > 0 && !NumVecAllFinite(set->patchCount * set->channelCount, set->values)) return false;
    // Extra columns are checked over their whole stored length, and even when the set has no
    // patches.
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
    // Only the two conversion statuses decide; the values that come back are not compared with the
    // grey.
    ColorValue grey{};
    grey.type = kColorLab;
    grey.values[0] = 50.0;
    ColorValue there{};
    there.type = code;
    double back[kColorValueChannels] = {};
    return ColorConvert(kColorLab, grey, code, there.values) == kStatusOk &&
           ColorConvert(code, there, kColorLab, back) == kStatusOk;
}

// Whether the patches of the set are held to the colour rule beyond finite
// values.
bool HeldAsColours(const ColorDataSet* set)
{
    // The cheap tests come first, so the trial conversions run only for colorimetric sets with at
    // least three channels.
    return ColorIsColorimetric(set->colorSpace) && set->channelCount >= 3 && ReadsBackAsLab(set->colorSpace);
}

const double* PatchValues(const ColorDataSet* set, int32_t i)
{
    return set->values + static_cast<size_t>(i) * static_cast<size_t>(set->channelCount);
}

bool HoldsPlausibleColours(const ColorDataSet* set, ColorScale outer)
{
    if (set == nullptr) return true;
    // An absolute scale passes down to every nested reference, while under a relative one each set
    // decides by its own emission word.
    const ColorScale scale = outer == ColorScale::kAbsolute ? outer : DataSetColorScale(set);
    if (HeldAsColours(set)) {
        for (int32_t i = 0; i < set->patchCount; ++i)
            if (!ColorIsPlausible(set->colorSpace, PatchValues(set, i), scale)) return false;
    }
    // The reference is checked even when this set's own code is not held to the colour rule.
    // Emission sub-sets are not followed here.
    return HoldsPlausibleColours(set->reference, scale);
}

}  // namespace

ColorScale DataSetColorScale(const ColorDataSet* set)
{
    return DataSetSaysEmission(set) != 0 ? ColorScale::kAbsolute : ColorScale::kRelative;
}

bool DataSetHoldsPlausibleColours(const ColorDataSet* set)
{
    // Finiteness comes first, so the plausibility test never sees a NaN or an infinity.
    return DataSetHoldsFiniteValues(set) && HoldsPlausibleColours(set, ColorScale::kRelative);
}

StatusCode DataSetCheckColours(const ColorDataSet* set, StatusCode refusal, int32_t first)
{
    if (set == nullptr) return kStatusOk;
    // Determined once before the loop, as the answer depends on the set and not on the patch.
    const bool colours = HeldAsColours(set);
    const ColorScale scale = DataSetColorScale(set);
    // A negative first starts at patch 0, and one at or past the count checks nothing and returns
    // success.
    for (int32_t i = std::max<int32_t>(first, 0); i < set->patchCount; ++i) {
        const double* values = PatchValues(set, i);
        const ColorFault fault =
            colours ? ColorFindFault(set->colorSpace, values, scale)
                    : (NumVecAllFinite(set->channelCount, values) ? ColorFault::kNone : ColorFault::kNotFinite);
        if (fault == ColorFault::kNone) continue;
        char label[256] = "";
        DataSetGetPatchLabel(set, i, label, sizeof label);
        // The detail is noted under the same status that is returned, and the loop stops there, so
        // it describes one patch only.
        StatusNoteDetail(refusal, ColorFaultWords(fault, ColorPatchSubject(i, label), set->colorSpace, values));
        return refusal;
    }
    return kStatusOk;
}
