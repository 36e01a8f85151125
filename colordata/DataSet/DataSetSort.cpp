// Sorting a data set by one channel. The sort kernels only choose which
// positions to exchange; each exchange moves a patch's values, its record
// (name, mark, sample number) and its extra-column values together.
#include <utility>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "foundation/Numerics/Arithmetic/NumSort.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

int16_t ComparePatches(int i, int j, void* data, void*)
{
    const auto* set = static_cast<const ColorDataSet*>(data);
    if (set->sortChannel < 0 || i == j) return 0;
    const double a = DataSetPatchValues(set, i)[set->sortChannel];
    const double b = DataSetPatchValues(set, j)[set->sortChannel];
    if (a < b) return -1;
    return a > b ? 1 : 0;
}

void SwapPatches(int i, int j, void* data, void*)
{
    if (i == j) return;
    auto* set = static_cast<ColorDataSet*>(data);
    NumVecSwap(set->channelCount, DataSetPatchValues(set, i), DataSetPatchValues(set, j));
    std::swap(set->patches[i], set->patches[j]);
    DataSetExtraSwap(set, i, j);
}

}  // namespace

StatusCode DataSetSortByChannel(ColorDataSet* set, int32_t channel, int32_t quick)
{
    if (set == nullptr || channel < 0 || channel >= kColorValueChannels || channel >= set->channelCount) {
        return kStatusColorIllegalArgument;
    }
    set->sortChannel = int16_t(channel);
    DataSetClearExtremes(set);
    if (quick != 0) {
        NumSortQuick(0, set->patchCount - 1, ComparePatches, SwapPatches, set, nullptr);
    } else {
        NumSortBubble(0, set->patchCount - 1, ComparePatches, SwapPatches, set, nullptr);
    }
    DataSetFindExtremes(set);  // a set that cannot be scored keeps the cache cleared
    return kStatusOk;
}
