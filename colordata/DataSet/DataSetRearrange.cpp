// A data set's patches in a new order or as a subset, each patch whole: its
// values, record and extra-column values go together, so that no command that
// reorders or thins a set can leave a name or a column behind.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

// A rearranged set is built completely beside the source and handed over only when every step has
// succeeded, so the source stays unchanged. Until then SetPtr owns the new set and frees it on
// each early return. Numbering added patches is a separate step that works in place on a finished
// set.
struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetFree>;

// The middle of each channel's range; channels a colour value does not hold
// stay 0.
void FillMidRange(ColorDataSet* set, int32_t index)
{
    double* values = DataSetPatchValues(set, index);
    // A range of 0 to 100 gives 50. The second bound keeps the channel lookups within what a
    // colour value holds.
    for (int16_t k = 0; k < set->channelCount && k < kColorValueChannels; ++k)
        values[k] = (ColorGetChannelMin(set->colorSpace, k) + ColorGetChannelMax(set->colorSpace, k)) / 2;
}

}  // namespace

// Entry i of origin names the source patch for position i; a negative entry asks for a mid-range
// filler patch. Entries may repeat or leave out patches. On success the caller owns *out, and on
// failure it stays null.
StatusCode DataSetRearranged(const ColorDataSet* set, const int32_t* origin, int32_t count, int32_t rowLength,
                             bool keepNumbers, ColorDataSet** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (set == nullptr || (origin == nullptr && count > 0)) return kStatusIllegalArgument;
    const StatusCode checked = DataSetCheckPatchCount(count);
    if (checked != kStatusOk) return checked;
    // All origins are checked before anything is allocated, so the copy loop can index the source
    // without further tests.
    for (int32_t i = 0; i < count; ++i)
        if (origin[i] >= set->patchCount) return kStatusColorIllegalArgument;
    SetPtr made(DataSetCreate(set->colorSpace, count, rowLength > 0 ? rowLength : set->rowLength));
    if (made == nullptr) return kStatusOutOfMemory;
    StatusCode status = DataSetCopyAttributes(set, made.get());
    if (status == kStatusOk) status = DataSetReplaceSubset(&made->emission, set->emission);
    if (status == kStatusOk) status = DataSetReplaceSubset(&made->reference, set->reference);
    // The columns must exist before the patch loop, which writes into them by the same column
    // index.
    for (int32_t c = 0; c < set->extraColumnCount && status == kStatusOk; ++c)
        status = DataSetAddExtraColumn(made.get(), set->extraColumns[c].name.c_str());
    if (status != kStatusOk) return status;
    const size_t channels = size_t(set->channelCount);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t from = origin[i];
        if (from < 0) {
            // A filler keeps the record DataSetCreate gave it: no name, mark i and sample number i
            // + 1.
            FillMidRange(made.get(), i);
            continue;
        }
        std::copy_n(DataSetPatchValues(set, from), channels, DataSetPatchValues(made.get(), i));
        const PatchInfo& record = set->patches[from];
        status = DataSetSetPatchName(made.get(), i, record.name);
        if (status != kStatusOk) return status;
        made->patches[i].mark = record.mark;
        // Without keepNumbers the patches stay numbered 1 to count in their new order.
        if (keepNumbers) made->patches[i].sampleNumber = record.sampleNumber;
        for (int32_t c = 0; c < set->extraColumnCount; ++c)
            made->extraColumns[c].values[size_t(i)] = set->extraColumns[c].values[size_t(from)];
    }
    *out = made.release();
    return kStatusOk;
}

// Only patches from first on are renumbered, and only when their number already occurred earlier
// in the set. With numbers 1, 2, 3, 2, 7 and first 3, the second 2 becomes 8 and 7 stays.
void DataSetNumberAddedPatches(ColorDataSet* set, int32_t first)
{
    if (set == nullptr) return;
    int32_t highest = 0;
    for (int32_t i = 0; i < set->patchCount; ++i) highest = std::max(highest, set->patches[i].sampleNumber);
    std::set<int32_t> taken;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        int32_t& number = set->patches[i].sampleNumber;
        // The insert must come first in the condition so that every patch's number is recorded,
        // including those before first. The INT32_MAX test keeps ++highest from overflowing; at
        // that limit duplicates remain.
        if (!taken.insert(number).second && i >= first && highest < INT32_MAX) taken.insert(number = ++highest);
    }
}
