// The emission and reference sub-sets of a data set: whether a set holds
// emission spectra, and looking a patch up by label along the chain of
// emission sub-sets.
#include <cstring>

#include "colordata/DataSet/DataSet.h"
#include "colordata/Charts/DataSetLayout.h"
#include "foundation/Text/StrUtils.h"

int32_t DataSetIsEmission(const ColorDataSet* set)
{
    return set != nullptr && set->colorSpace == kColorSpkt ? DataSetSaysEmission(set) : 0;
}

int32_t DataSetSaysEmission(const ColorDataSet* set)
{
    if (set == nullptr) return 0;
    if (StrCompareNoCase(DataSetGetAttribute(set, "ILLUMINATION_NAME", ""), "Emission") == 0) return 1;
    return std::strstr(DataSetGetAttribute(set, "MEASUREMENT_SOURCE", ""), "Emission") != nullptr ? 1 : 0;
}

int32_t DataSetFindInSubsets(const ColorDataSet* set, const char* label, double* values, int32_t valueCount)
{
    if (set == nullptr || label == nullptr || values == nullptr) return 0;
    for (const ColorDataSet* subset = set->emission; subset != nullptr; subset = subset->emission) {
        if (subset->channelCount > valueCount) continue;
        const int32_t index = DataSetFindPatchByLabel(subset, label);
        if (index >= 0 && DataSetGetValues(subset, index, values) == kStatusOk) return 1;
    }
    return 0;
}
