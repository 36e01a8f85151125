// Creating, checking and freeing data sets, and the bookkeeping of patch
// records and the extreme cache that every other data-set module shares.
#include <cmath>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/DataSet/DataSetTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/System/Memory.h"

namespace {

// A set owns its value block, patch records with their names, extra columns, attributes and both
// sub-sets; creation and release here must cover the same parts. Row lengths come from a table by
// patch count, or else from the square root cut to a whole number, so 1000 patches without an
// entry get 31.
int16_t DefaultRowLength(int32_t patchCount)
{
    for (const DataSetRowLengthEntry& entry : kDataSetDefaultRowLengths) {
        if (entry.patchCount == patchCount) return entry.rowLength;
    }
    return int16_t(std::sqrt(double(patchCount)));
}

}  // namespace

void DataSetClearExtremes(ColorDataSet* set)
{
    for (int16_t& entry : set->extremes) entry = -1;
}

void DataSetInitPatchRecord(PatchInfo* record, int32_t index)
{
    // The slot must hold null or a name it owns; an uninitialised pointer would be freed here.
    MemDispose(record->name);
    record->name = nullptr;
    record->mark = int16_t(index);
    record->sampleNumber = index + 1;
}

int32_t DataSetPatchRecordRoom(const PatchInfo* patches)
{
    return patches ? int32_t(MemGetSize(patches) / sizeof(PatchInfo)) : 0;
}

void DataSetFreePatchBlock(PatchInfo* patches)
{
    // The room comes from the block's allocated size, so names beyond the patch count are freed
    // too.
    const int32_t room = DataSetPatchRecordRoom(patches);
    for (int32_t i = 0; i < room; ++i) MemDispose(patches[i].name);
    MemDispose(patches);
}

ColorDataSet* DataSetCreate(ColorDataType colorSpace, int32_t n, int32_t rowLength)
{
    // Zero patches are allowed, and a row length of 0 or less asks for the default.
    if (n < 0 || n > kDataSetMaxPatches || rowLength > kDataSetMaxPatches) return nullptr;
    auto* set = static_cast<ColorDataSet*>(MemAllocFixed(sizeof(ColorDataSet)));
    if (set == nullptr) return nullptr;
    set->typeCode = kDataSetTypeCode;
    set->rowLength = rowLength > 0 ? int16_t(rowLength) : DefaultRowLength(n);
    set->colorSpace = colorSpace;
    set->channelCount = ColorGetChannelCount(colorSpace);
    set->patchCount = int16_t(n);
    set->capacity = int16_t(n);
    set->sortChannel = -1;
    set->values = static_cast<double*>(MemAllocFixed(size_t(n) * size_t(set->channelCount) * sizeof(double)));
    set->patches = static_cast<PatchInfo*>(MemAllocFixed(size_t(n) * sizeof(PatchInfo)));
    // DataSetFree also cleans up a half-built set, whichever block is missing.
    if (set->values == nullptr || set->patches == nullptr) {
        DataSetFree(set);
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) DataSetInitPatchRecord(&set->patches[i], i);
    DataSetClearExtremes(set);
    return set;
}

void DataSetFree(ColorDataSet* set)
{
    if (set == nullptr) return;
    MemDispose(set->values);
    DataSetFreePatchBlock(set->patches);
    DataSetDeleteExtraColumns(set);
    PListFree(set->attributes, true);
    // Sub-sets are freed recursively, and a null one ends the recursion. No two sets may therefore
    // share a sub-set.
    DataSetFree(set->emission);
    DataSetFree(set->reference);
    MemDispose(set);
}

StatusCode DataSetCheck(const ColorDataSet* set)
{
    // A null set passes, so callers that need a set must test for null themselves.
    if (set == nullptr) return kStatusOk;
    return set->typeCode == kDataSetTypeCode ? kStatusOk : kStatusVersionConflict;
}
