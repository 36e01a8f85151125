// Reading and writing the fields of a data set: counts and row length, patch
// values as colours or as whole rows, marks, names and attributes.
#include <cstring>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

// Gives callers checked access to a data set's fields, patch values, patch records and attributes.
// Most calls that take a patch index treat a null set as a successful no-op, then check the index
// before touching memory. The colour forms work on ten-value arrays and build on the same patch
// rows as the value forms. Setting the count or a patch's values through these functions also
// clears the cached extremes, since those are patch indices derived from the values.
int32_t DataSetGetCount(const ColorDataSet* set)
{
    return set ? set->patchCount : 0;
}

StatusCode DataSetSetCount(ColorDataSet* set, int32_t n)
{
    if (set == nullptr || n < 0 || n > set->capacity) return kStatusIllegalArgument;
    // The extra columns are resized before the count moves, so running out of memory leaves the
    // patch count as it was.
    if (!DataSetExtraResize(set, n)) return kStatusOutOfMemory;
    set->patchCount = int16_t(n);
    DataSetClearExtremes(set);
    return kStatusOk;
}

int32_t DataSetGetRowLength(const ColorDataSet* set)
{
    return set ? set->rowLength : 0;
}

// Negative lengths are stored too, as the field also carries layout codes; DataSetGetRowCount
// answers 0 for them. The limits keep the value within 16 bits.
StatusCode DataSetSetRowLength(ColorDataSet* set, int32_t rowLength)
{
    if (set == nullptr || rowLength > kDataSetMaxPatches || rowLength < -kDataSetMaxPatches) {
        return kStatusIllegalArgument;
    }
    set->rowLength = int16_t(rowLength);
    return kStatusOk;
}

int32_t DataSetGetRowCount(const ColorDataSet* set)
{
    if (set == nullptr || set->rowLength < 1) return 0;
    // Rounds up: 10 patches in rows of 4 give 13 / 4 = 3 rows, and an empty set gives 0.
    return (set->patchCount + set->rowLength - 1) / set->rowLength;
}

ColorDataType DataSetGetColorSpace(const ColorDataSet* set)
{
    return set ? set->colorSpace : kColorNone;
}

// Hands out the set's own block, not a copy. Writing through the pointer does not clear the cached
// extremes, as DataSetSetValues does.
double* DataSetGetValueArray(ColorDataSet* set)
{
    return set ? set->values : nullptr;
}

ColorValue DataSetGetHeaderColor(const ColorDataSet* set)
{
    return set ? set->headerColor : ColorValue{};
}

StatusCode DataSetSetColor(ColorDataSet* set, int32_t index, const double* values)
{
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    // Keeps the copy in DataSetSetValues within the caller's ten doubles. A four-channel set reads
    // only the first four of them.
    if (set->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    return DataSetSetValues(set, index, values);
}

StatusCode DataSetGetColor(const ColorDataSet* set, int32_t index, double* values)
{
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    if (set->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    for (int c = 0; c < kColorValueChannels; ++c) {
        // Positions beyond the set's channels are written as 0, so a three-channel colour fills 0
        // to 2 and clears 3 to 9.
        values[c] = c < set->channelCount ? DataSetPatchValues(set, index)[c] : 0.0;
    }
    return kStatusOk;
}

StatusCode DataSetGetColorValue(const ColorDataSet* set, int32_t index, ColorValue* out)
{
    if (set == nullptr) return kStatusOk;
    // Filled locally first, so that an error leaves the caller's record untouched.
    ColorValue value{};
    const StatusCode status = DataSetGetColor(set, index, value.values);
    if (status != kStatusOk) return status;
    value.type = set->colorSpace;
    *out = value;
    return kStatusOk;
}

StatusCode DataSetSetValues(ColorDataSet* set, int32_t index, const double* values)
{
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    // Copies one whole row, which for spectra can be more than ten doubles; the caller's array
    // must hold the channel count and must not overlap the patch's own row.
    std::memcpy(DataSetPatchValues(set, index), values, size_t(set->channelCount) * sizeof(double));
    DataSetClearExtremes(set);
    return kStatusOk;
}

StatusCode DataSetGetValues(const ColorDataSet* set, int32_t index, double* values)
{
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    std::memcpy(values, DataSetPatchValues(set, index), size_t(set->channelCount) * sizeof(double));
    return kStatusOk;
}

StatusCode DataSetGetPatchMark(const ColorDataSet* set, int32_t index, int16_t* mark)
{
    // Success with a null set leaves *mark unwritten, so the caller needs a value in it
    // beforehand.
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    *mark = set->patches[index].mark;
    return kStatusOk;
}

StatusCode DataSetSetPatchMark(ColorDataSet* set, int32_t index, int16_t mark)
{
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    set->patches[index].mark = mark;
    return kStatusOk;
}

StatusCode DataSetSetPatchName(ColorDataSet* set, int32_t index, const char* name)
{
    if (set == nullptr) return kStatusOk;
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    char* copy = nullptr;
    if (name != nullptr) {
        // The copy is made before the old name is freed: a failed allocation keeps the old name,
        // and passing the patch's own current name works.
        copy = StrDuplicate(name);
        if (copy == nullptr) return kStatusOutOfMemory;
    }
    MemDispose(set->patches[index].name);
    set->patches[index].name = copy;
    return kStatusOk;
}

StatusCode DataSetSetAttribute(ColorDataSet* set, const char* key, const char* text)
{
    if (set == nullptr) return kStatusIllegalArgument;
    if (set->attributes == nullptr) {
        // A list created here stays with the set even when storing the item then fails.
        set->attributes = PListCreate();
        if (set->attributes == nullptr) return kStatusOutOfMemory;
    }
    return PListSetString(set->attributes, key, text);
}

const char* DataSetGetAttribute(const ColorDataSet* set, const char* key, const char* defaultText)
{
    if (set == nullptr) return defaultText;
    return PListGetString(set->attributes, key, defaultText);
}
