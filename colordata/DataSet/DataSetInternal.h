// Helpers shared by the data-set modules: index checks, patch-record
// initialisation, the extreme cache and the bookkeeping of owned names and
// extra columns. Not for use outside colordata/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "colordata/DataSet/DataSet.h"

inline bool DataSetIsBadIndex(const ColorDataSet* set, int32_t index)
{
    return index < 0 || index >= set->patchCount;
}

inline double* DataSetPatchValues(ColorDataSet* set, int32_t index)
{
    return set->values + size_t(index) * size_t(set->channelCount);
}

inline const double* DataSetPatchValues(const ColorDataSet* set, int32_t index)
{
    return set->values + size_t(index) * size_t(set->channelCount);
}

// The set takes the other set's colour space and value block (same patch
// count) and keeps its records, attributes, sub-sets and extra columns;
// capacity becomes the patch count. The other set keeps the old block.
void DataSetTakeValues(ColorDataSet* set, ColorDataSet* converted);

// Replaces *slot (a sub-set) by a clone of source (null stays null); the old
// sub-set is freed only once the clone exists. 21002 without memory.
StatusCode DataSetReplaceSubset(ColorDataSet** slot, const ColorDataSet* source);

// Marks every cached extreme as not computed.
void DataSetClearExtremes(ColorDataSet* set);

// A fresh patch record: mark = index, sample number = index + 1, no name (a
// name left in the slot is freed first).
void DataSetInitPatchRecord(PatchInfo* record, int32_t index);

// The number of records the patch block really holds, whatever the capacity
// says; names are freed over all of them.
int32_t DataSetPatchRecordRoom(const PatchInfo* patches);
// Frees every name of a patch block and then the block.
void DataSetFreePatchBlock(PatchInfo* patches);

// Deletes the extra columns and leaves the set without any.
void DataSetDeleteExtraColumns(ColorDataSet* set);
// Copies of the source's extra columns, each with room for capacity values;
// null (count 0) when it has none. Throws std::bad_alloc without memory.
ExtraColumn* DataSetCopyExtraColumns(const ColorDataSet* source, int32_t capacity);

// Extra columns in step with the patches. The growing helpers answer false
// without memory and then leave the columns as they were.
bool DataSetExtraAppendZero(ColorDataSet* set);
bool DataSetExtraResize(ColorDataSet* set, int32_t count);
bool DataSetExtraReserve(ColorDataSet* set, int32_t capacity);
void DataSetExtraErase(ColorDataSet* set, int32_t index);
void DataSetExtraSwap(ColorDataSet* set, int32_t i, int32_t j);
