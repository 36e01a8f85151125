// Copying data sets: attributes, patch records with sub-sets and extreme
// cache, the whole set into an existing one, and deep clones.
#include <algorithm>
#include <cstring>
#include <new>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

// Makes copies that share no memory with their source. DataSetCopy first obtains the blocks and
// extra columns it needs, then replaces those of the destination, and finally has
// DataSetCopyPatchInfo bring over records, attributes, sub-sets and the extreme cache. Sub-sets
// are cloned through DataSetClone, which itself uses DataSetCopy, so the copy recurses through
// emission and reference sets and relies on these never leading back to the source. Replacing a
// sub-set clones before it frees, so the slot keeps its old set if memory runs out, and a null
// source empties the slot.
StatusCode DataSetReplaceSubset(ColorDataSet** slot, const ColorDataSet* source)
{
    ColorDataSet* clone = nullptr;
    if (source != nullptr) {
        clone = DataSetClone(source);
        if (clone == nullptr) return kStatusOutOfMemory;
    }
    DataSetFree(*slot);
    *slot = clone;
    return kStatusOk;
}

namespace {

// The patch records' names, marks and sample numbers of equal-count sets.
StatusCode CopyPatchRecords(const ColorDataSet* source, ColorDataSet* destination)
{
    for (int32_t i = 0; i < source->patchCount; ++i) {
        const PatchInfo& from = source->patches[i];
        PatchInfo& to = destination->patches[i];
        to.sampleNumber = from.sampleNumber;
        to.mark = from.mark;
        char* name = nullptr;
        // Each record owns its name, so the text is duplicated, and before the old one is
        // released: on failure this record still has a valid name. Records handled earlier keep
        // their new contents.
        if (from.name != nullptr && (name = StrDuplicate(from.name)) == nullptr) return kStatusOutOfMemory;
        MemDispose(to.name);
        to.name = name;
    }
    return kStatusOk;
}

// Whether the destination's blocks can take the source's patches. When they
// can, the destination's capacity is what its blocks hold in the source's
// channel count.
bool KeepsBlocks(const ColorDataSet* source, const ColorDataSet* destination, int32_t* capacity)
{
    if (destination->values == nullptr || destination->patches == nullptr) return false;
    // Room is counted in doubles, because the two sets may differ in channel count. A destination
    // of capacity 100 with 3 channels has 300; a source of 60 patches with 4 channels needs 240
    // and fits, and the new capacity is min(100, 300 / 4) = 75. With fewer source channels the old
    // capacity is the limit, since there are no more patch records than that.
    const size_t room = size_t(destination->capacity) * size_t(destination->channelCount);
    // Compares with the patches in use, not the capacity, so a destination with fewer patches than
    // the source gets new blocks even if its spare room would do.
    if (destination->patchCount < source->patchCount) return false;
    if (room < size_t(source->patchCount) * size_t(source->channelCount)) return false;
    *capacity = int32_t(std::min<size_t>(destination->capacity, room / size_t(source->channelCount)));
    return true;
}

}  // namespace

StatusCode DataSetCopyAttributes(const ColorDataSet* source, ColorDataSet* destination)
{
    if (source == nullptr || destination == nullptr) return kStatusColorIllegalArgument;
    // A source without attributes leaves those of the destination as they are; they are not
    // cleared.
    if (source->attributes == nullptr || source == destination) return kStatusOk;
    if (destination->attributes == nullptr) {
        destination->attributes = PListCreate();
        if (destination->attributes == nullptr) return kStatusOutOfMemory;
    }
    return PListCopy(source->attributes, destination->attributes, true);
}

// The cache holds patch indices, so it is meaningful in the destination only if both sets have the
// same values in the same order; only the count is checked here.
StatusCode DataSetCopyExtremeCache(const ColorDataSet* source, ColorDataSet* destination)
{
    if (source == nullptr || destination == nullptr || source->patchCount != destination->patchCount) {
        return kStatusColorIllegalArgument;
    }
    std::memcpy(destination->extremes, source->extremes, sizeof(destination->extremes));
    return kStatusOk;
}

// Copies what accompanies the values but not the values themselves, which the caller must already
// have matched for the extreme cache to hold. The first failure stops the sequence, and the parts
// copied before it stay.
StatusCode DataSetCopyPatchInfo(const ColorDataSet* source, ColorDataSet* destination)
{
    if (source == nullptr || destination == nullptr || source->patchCount != destination->patchCount) {
        return kStatusColorIllegalArgument;
    }
    if (source == destination) return kStatusOk;
    StatusCode status = CopyPatchRecords(source, destination);
    if (status == kStatusOk) status = DataSetCopyAttributes(source, destination);
    if (status == kStatusOk) status = DataSetReplaceSubset(&destination->emission, source->emission);
    if (status == kStatusOk) status = DataSetReplaceSubset(&destination->reference, source->reference);
    if (status == kStatusOk) status = DataSetCopyExtremeCache(source, destination);
    return status;
}

// Running out of memory for the blocks or columns leaves the destination unchanged. A failure in
// the last step, DataSetCopyPatchInfo, comes after the values are replaced and can leave records
// or sub-sets partly copied.
StatusCode DataSetCopy(const ColorDataSet* source, ColorDataSet* destination)
{
    if (source == nullptr || destination == nullptr) return kStatusColorIllegalArgument;
    if (source == destination) return kStatusOk;
    int32_t capacity = 0;
    const bool keep = KeepsBlocks(source, destination, &capacity);
    double* values = nullptr;
    PatchInfo* patches = nullptr;
    if (!keep) {
        capacity = source->capacity;
        values = static_cast<double*>(MemAllocFixed(size_t(capacity) * size_t(source->channelCount) * sizeof(double)));
        patches = static_cast<PatchInfo*>(MemAllocFixed(size_t(capacity) * sizeof(PatchInfo)));
    }
    ExtraColumn* columns = nullptr;
    bool columnsCopied = true;
    // The exception is turned into a flag so that the value and patch blocks allocated above are
    // released in one place. A null result alone is no failure, as it also stands for a source
    // without extra columns.
    try {
        columns = DataSetCopyExtraColumns(source, capacity);
    } catch (const std::bad_alloc&) {
        columnsCopied = false;
    }
    if (!keep && (values == nullptr || patches == nullptr || !columnsCopied)) {
        MemDispose(values);
        MemDispose(patches);
        delete[] columns;
        return kStatusOutOfMemory;
    }
    // Reached with the flag unset only when the old blocks are kept; nothing was allocated then
    // and nothing has been changed.
    if (!columnsCopied) return kStatusOutOfMemory;

    if (!keep) {
        MemDispose(destination->values);
        // The records own their names, so this block has its own release function, while the
        // values are a plain block.
        DataSetFreePatchBlock(destination->patches);
        destination->values = values;
        destination->patches = patches;
    }
    destination->capacity = int16_t(capacity);
    // The new columns already exist at this point, so deleting the old ones cannot leave the set
    // without a replacement.
    DataSetDeleteExtraColumns(destination);
    destination->extraColumns = columns;
    destination->extraColumnCount = columns ? source->extraColumnCount : 0;
    destination->colorSpace = source->colorSpace;
    destination->channelCount = source->channelCount;
    // Must be set before the final call, which rejects sets of unequal patch count.
    destination->patchCount = source->patchCount;
    destination->rowLength = source->rowLength;
    destination->sortChannel = source->sortChannel;
    std::memcpy(destination->values, source->values,
                size_t(source->patchCount) * size_t(source->channelCount) * sizeof(double));
    return DataSetCopyPatchInfo(source, destination);
}

// The result belongs to the caller. Null stands both for a null argument and for a failed copy,
// and a partly filled clone is freed here.
ColorDataSet* DataSetClone(const ColorDataSet* set)
{
    if (set == nullptr) return nullptr;
    ColorDataSet* clone = DataSetCreate(set->colorSpace, set->patchCount, set->rowLength);
    if (clone == nullptr) return nullptr;
    if (DataSetCopy(set, clone) != kStatusOk) {
        DataSetFree(clone);
        return nullptr;
    }
    return clone;
}
