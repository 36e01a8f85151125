// Adding and removing patches and growing a set's room. Patch records own
// their names, so every move hands a name over exactly once: a removed
// patch's name is freed and a vacated slot keeps no pointer.
#include <cstring>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "foundation/System/Memory.h"

namespace {

// Appends one patch: values (channel-count doubles) or zeros when null.
StatusCode AppendPatch(ColorDataSet* set, const double* values)
{
    if (set->patchCount >= set->capacity) return kStatusColorIllegalArgument;
    if (!DataSetExtraAppendZero(set)) return kStatusOutOfMemory;
    const int32_t index = set->patchCount++;
    DataSetInitPatchRecord(&set->patches[index], index);
    double* row = DataSetPatchValues(set, index);
    if (values != nullptr) {
        std::memcpy(row, values, size_t(set->channelCount) * sizeof(double));
    } else {
        std::memset(row, 0, size_t(set->channelCount) * sizeof(double));
    }
    DataSetClearExtremes(set);
    return kStatusOk;
}

}  // namespace

StatusCode DataSetAddPatch(ColorDataSet* set, const double* values)
{
    if (set == nullptr) return kStatusOk;
    return AppendPatch(set, set->channelCount > kColorValueChannels ? nullptr : values);
}

StatusCode DataSetAddPatchValues(ColorDataSet* set, const double* values)
{
    if (set == nullptr) return kStatusOk;
    return AppendPatch(set, values);
}

StatusCode DataSetRemovePatch(ColorDataSet* set, int32_t index)
{
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    MemDispose(set->patches[index].name);
    const int32_t later = set->patchCount - index - 1;
    MemMoveBlock(DataSetPatchValues(set, index + 1), DataSetPatchValues(set, index),
                 size_t(later) * size_t(set->channelCount) * sizeof(double));
    MemMoveBlock(&set->patches[index + 1], &set->patches[index], size_t(later) * sizeof(PatchInfo));
    --set->patchCount;
    set->patches[set->patchCount].name = nullptr;  // its name now belongs to the slot below
    DataSetExtraErase(set, index);
    DataSetClearExtremes(set);
    return kStatusOk;
}

StatusCode DataSetGrow(ColorDataSet* set, int32_t n)
{
    if (set == nullptr || n < 0 || n > kDataSetMaxPatches - set->capacity) return kStatusIllegalArgument;
    const int32_t capacity = set->capacity + n;
    auto* values = static_cast<double*>(MemAllocFixed(size_t(capacity) * size_t(set->channelCount) * sizeof(double)));
    auto* patches = static_cast<PatchInfo*>(MemAllocFixed(size_t(capacity) * sizeof(PatchInfo)));
    if (values == nullptr || patches == nullptr || !DataSetExtraReserve(set, capacity)) {
        MemDispose(values);
        MemDispose(patches);
        return kStatusOutOfMemory;
    }
    std::memcpy(values, set->values, size_t(set->patchCount) * size_t(set->channelCount) * sizeof(double));
    // The names of the patches in use move to the new block; names left in
    // slots beyond the count are freed with the old block.
    std::memcpy(patches, set->patches, size_t(set->patchCount) * sizeof(PatchInfo));
    for (int32_t i = 0; i < set->patchCount; ++i) set->patches[i].name = nullptr;
    MemDispose(set->values);
    DataSetFreePatchBlock(set->patches);
    set->values = values;
    set->patches = patches;
    set->capacity = int16_t(capacity);
    return kStatusOk;
}
