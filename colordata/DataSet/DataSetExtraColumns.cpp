// Extra named columns of a data set, kept in step with its patches: one value
// per patch, room reserved for the capacity, and the same additions,
// removals, exchanges and copies as the patches themselves.
#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"

// Treats the extra columns as arrays parallel to the patches, so whoever adds, removes or
// exchanges patches has to make the matching call here with the same index or count. Operations
// that need memory obtain it before changing any value and report failure by bool or status,
// except DataSetCopyExtraColumns, which throws. Erasing and swapping check no index and rely on
// the caller. Deleting resets pointer and count together, so later loops over the count find no
// columns.
void DataSetDeleteExtraColumns(ColorDataSet* set)
{
    delete[] set->extraColumns;
    set->extraColumns = nullptr;
    set->extraColumnCount = 0;
}

// Null means that there is nothing to copy, while lack of memory is thrown as bad_alloc, so the
// caller can tell the two apart. The caller owns the returned array and releases it with delete[].
ExtraColumn* DataSetCopyExtraColumns(const ColorDataSet* source, int32_t capacity)
{
    if (source->extraColumnCount <= 0 || source->extraColumns == nullptr) return nullptr;
    auto* columns = new ExtraColumn[size_t(source->extraColumnCount)];
    try {
        for (int32_t c = 0; c < source->extraColumnCount; ++c) {
            const ExtraColumn& from = source->extraColumns[c];
            columns[c].name = from.name;
            columns[c].values.reserve(size_t(capacity));
            // Brings each copy to exactly one value per patch: a column with 3 values in a set of
            // 5 patches gets two zeros, and a longer one is cut.
            const size_t kept = std::min(from.values.size(), size_t(source->patchCount));
            columns[c].values.assign(from.values.begin(), from.values.begin() + std::ptrdiff_t(kept));
            columns[c].values.resize(size_t(source->patchCount), 0.0);
        }
    } catch (const std::bad_alloc&) {
        // The array is held by a raw pointer, so it has to be freed before the exception goes on.
        delete[] columns;
        throw;
    }
    return columns;
}

// Works from the current patchCount, so it has to be called before the count is raised for the new
// patch.
bool DataSetExtraAppendZero(ColorDataSet* set)
{
    return DataSetExtraResize(set, set->patchCount + 1);
}

bool DataSetExtraResize(ColorDataSet* set, int32_t count)
{
    // All columns get their room first, so no resize below needs memory. Either every column
    // changes length or none does, which keeps them equally long.
    if (!DataSetExtraReserve(set, count)) return false;
    for (int32_t c = 0; c < set->extraColumnCount; ++c) set->extraColumns[c].values.resize(size_t(count), 0.0);
    return true;
}

bool DataSetExtraReserve(ColorDataSet* set, int32_t capacity)
{
    try {
        for (int32_t c = 0; c < set->extraColumnCount; ++c) set->extraColumns[c].values.reserve(size_t(capacity));
    } catch (const std::bad_alloc&) {
        return false;  // reserving more room changes no value
    }
    return true;
}

// The index must lie within the columns. Later values move down by one: erasing index 1 from 5, 7,
// 9 leaves 5, 9.
void DataSetExtraErase(ColorDataSet* set, int32_t index)
{
    for (int32_t c = 0; c < set->extraColumnCount; ++c) {
        std::vector<double>& values = set->extraColumns[c].values;
        values.erase(values.begin() + index);
    }
}

void DataSetExtraSwap(ColorDataSet* set, int32_t i, int32_t j)
{
    for (int32_t c = 0; c < set->extraColumnCount; ++c) {
        std::vector<double>& values = set->extraColumns[c].values;
        std::swap(values[size_t(i)], values[size_t(j)]);
    }
}

// The new column goes last and starts with a zero for each patch. The name is not compared with
// existing ones, so the same name can occur twice.
StatusCode DataSetAddExtraColumn(ColorDataSet* set, const char* name)
{
    if (set == nullptr || name == nullptr) return kStatusIllegalArgument;
    ExtraColumn* columns = nullptr;
    ExtraColumn added;
    try {
        added.name = name;
        added.values.reserve(size_t(set->capacity));
        added.values.assign(size_t(set->patchCount), 0.0);
        // The array has a fixed length, so adding a column means a new array with one more place,
        // into which the old columns are moved.
        columns = new ExtraColumn[size_t(set->extraColumnCount) + 1];
    } catch (const std::bad_alloc&) {
        return kStatusOutOfMemory;
    }
    // Moving strings and vectors cannot fail: the set is changed only now.
    for (int32_t c = 0; c < set->extraColumnCount; ++c) columns[c] = std::move(set->extraColumns[c]);
    columns[set->extraColumnCount] = std::move(added);
    // Only moved-from columns are left in the old array, so deleting it loses no values.
    delete[] set->extraColumns;
    set->extraColumns = columns;
    ++set->extraColumnCount;
    return kStatusOk;
}
