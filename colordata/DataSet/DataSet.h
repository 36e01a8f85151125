// The measurement data set: an ordered list of patches, each with the values of
// one colour space, a name, a mark and a sample number, plus the chart row
// length, the attribute dictionary, emission and reference sub-sets and extra
// named columns. Plain record, plain functions, 16-bit status codes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusCode.h"

// The type code every data set record carries.
inline constexpr uint32_t kDataSetTypeCode = 7;
// Patch counts are 16-bit: no set holds more patches than this.
inline constexpr int32_t kDataSetMaxPatches = 32767;
// The one check of the patch limit, whose refusal names it: 0 for a count
// of 0..kDataSetMaxPatches, 20739 above, 20003 for a negative count.
inline StatusCode DataSetCheckPatchCount(int64_t count)
{
    if (count < 0) return kStatusIllegalArgument;
    return count <= kDataSetMaxPatches ? StatusCode{kStatusOk} : StatusCode{kStatusTooManyPatches};
}
// The same limit on the places of a layout side (16-bit positions): a chart
// or picture of width x height places.
inline StatusCode DataSetCheckLayoutExtent(int64_t width, int64_t height)
{
    if (width < 0 || height < 0) return kStatusIllegalArgument;
    return width <= kDataSetMaxPatches && height <= kDataSetMaxPatches ? StatusCode{kStatusOk}
                                                                       : StatusCode{kStatusTooManyPatches};
}
// The eight cached extreme patches (see DataSetFindExtremes).
inline constexpr int kDataSetExtremeCount = 8;
enum : int {
    kExtremeDarkest = 0,
    kExtremeLightest = 1,
    kExtremeRed = 2,
    kExtremeGreen = 3,
    kExtremeBlue = 4,
    kExtremeCyan = 5,
    kExtremeMagenta = 6,
    kExtremeYellow = 7,
};

struct PatchInfo {
    char* name;            // owned fixed block, or null: the label comes from the chart layout
    int16_t mark;          // travels with the patch when sorting; negative excludes the patch
    int32_t sampleNumber;  // 1-based, the SampleID of the measurement text
};

// Named per-patch numbers without a colour space. The values are kept in step
// with the patches: values.size() is always the set's patch count (room is
// reserved for its capacity), and every operation that adds, removes, moves or
// copies patches does the same to them.
struct ExtraColumn {
    std::string name;
    std::vector<double> values;
};

// Create with DataSetCreate, free with DataSetFree; whoever holds the pointer
// owns the set. Record, value block, patch-record block and patch names are
// fixed blocks; the extra columns are an array from new[].
struct ColorDataSet {
    uint32_t typeCode;             // always kDataSetTypeCode
    ColorDataType colorSpace;      // of every patch's values ('spkt' for spectra)
    int16_t channelCount;          // ColorGetChannelCount(colorSpace)
    int16_t patchCount;            // patches in use
    int16_t capacity;              // patches the value and patch blocks have room for
    int16_t rowLength;             // chart layout code (patches per row or a special layout)
    int16_t sortChannel;           // channel of the last sort, -1 when never sorted
    int16_t extremes[kDataSetExtremeCount];  // cached patch indices, -1 = not computed
    PropertyList* attributes;      // string items, null until the first is set
    double* values;                // capacity x channelCount doubles, patch after patch
    PatchInfo* patches;            // capacity records
    ColorDataSet* emission;        // owned emission sub-set, or null
    ColorDataSet* reference;       // owned reference sub-set (media wedge copy), or null
    ColorValue headerColor;        // zero from creation on; no operation writes it
    int32_t extraColumnCount;
    ExtraColumn* extraColumns;     // extraColumnCount records from new[], or null
};

// A per-colour converter with the contract of ColorConvert: ten values of the
// source code in, ten values of the destination code out.
using DataSetColorConverter = StatusCode (*)(ColorDataType source, ColorValue value, ColorDataType destination,
                                             double* out);

// Every function accepts a null set; unless said otherwise that answers 0 and
// does nothing. A bad index is one outside 0 to patch count - 1 (20703).

// Lifecycle.
// A set of n patches (all values 0, marks 0..n-1, no names, sample numbers
// 1..n); a row length <= 0 is chosen from n. Null without memory or for n
// outside 0..kDataSetMaxPatches.
ColorDataSet* DataSetCreate(ColorDataType colorSpace, int32_t n, int32_t rowLength);
// Frees the set and all it owns, both sub-sets recursively.
void DataSetFree(ColorDataSet* set);
// 21515 when the record's type code is not 7.
StatusCode DataSetCheck(const ColorDataSet* set);
// A deep copy whose capacity is the patch count; null on failure.
ColorDataSet* DataSetClone(const ColorDataSet* set);
// Room for n more patches, everything kept and the caller's pointer still
// valid. 20003 for a null set, a negative n or a capacity beyond
// kDataSetMaxPatches; 21002 without memory (the set unchanged on failure).
StatusCode DataSetGrow(ColorDataSet* set, int32_t n);

// Counts, layout and plain fields.
int32_t DataSetGetCount(const ColorDataSet* set);
// Moves the count within the capacity (patch records are neither initialised
// nor freed; extra columns follow). 20003 for a null set or n outside
// 0..capacity.
StatusCode DataSetSetCount(ColorDataSet* set, int32_t n);
int32_t DataSetGetRowLength(const ColorDataSet* set);
StatusCode DataSetSetRowLength(ColorDataSet* set, int32_t rowLength);  // 20003 for a null set
// ceil(patch count / row length); 0 for a null set or a row length below 1.
int32_t DataSetGetRowCount(const ColorDataSet* set);
ColorDataType DataSetGetColorSpace(const ColorDataSet* set);
double* DataSetGetValueArray(ColorDataSet* set);
ColorValue DataSetGetHeaderColor(const ColorDataSet* set);

// Patch values. The colour forms take ten doubles and need a set of at most 10
// channels (else 20107); the value forms take channel-count doubles.
StatusCode DataSetSetColor(ColorDataSet* set, int32_t index, const double* values);
StatusCode DataSetGetColor(const ColorDataSet* set, int32_t index, double* values);
// Patch i's values and the set's colour space; *out unchanged on error.
StatusCode DataSetGetColorValue(const ColorDataSet* set, int32_t index, ColorValue* out);
StatusCode DataSetSetValues(ColorDataSet* set, int32_t index, const double* values);
StatusCode DataSetGetValues(const ColorDataSet* set, int32_t index, double* values);

// Patch records.
StatusCode DataSetGetPatchMark(const ColorDataSet* set, int32_t index, int16_t* mark);
StatusCode DataSetSetPatchMark(ColorDataSet* set, int32_t index, int16_t mark);
// Stores an owned copy of the name (null clears it); 21002 without memory.
StatusCode DataSetSetPatchName(ColorDataSet* set, int32_t index, const char* name);

// Attributes (header keys of the measurement text).
// 20003 for a null set; creates the list on first use (21002); errors of
// PListSetString.
StatusCode DataSetSetAttribute(ColorDataSet* set, const char* key, const char* text);
// The item's text, or the default when the key is absent or the set is null.
const char* DataSetGetAttribute(const ColorDataSet* set, const char* key, const char* defaultText);

// Adding and removing patches. Appending needs room (20703 when the count
// has reached the capacity; only DataSetGrow adds room). The new patch gets
// mark = index, no name and sample number index + 1.
// Ten doubles; a set of more than 10 channels gets a patch of zero values.
StatusCode DataSetAddPatch(ColorDataSet* set, const double* values);
StatusCode DataSetAddPatchValues(ColorDataSet* set, const double* values);
// Moves every later patch one place down; the removed patch's name is freed.
StatusCode DataSetRemovePatch(ColorDataSet* set, int32_t index);
// Appends an extra column of zeros (one per patch) named name. 20003 for a
// null set or name, 21002 without memory.
StatusCode DataSetAddExtraColumn(ColorDataSet* set, const char* name);

// Range and extremes.
// Per-channel minimum and maximum over ten positions (beyond the channel
// count 0); either output may be null. The outputs are written even on error:
// 20703 for a null set or no patches, 20107 above 10 channels.
StatusCode DataSetGetMinMax(const ColorDataSet* set, double* minimum, double* maximum);
// Fills the cache with the patch furthest in each of eight RGB directions
// (darkest and lightest measured in LCh and 'Kelx' for colorimetric sets).
// 20107 above 10 channels; errors of ColorConvert (cache cleared).
StatusCode DataSetFindExtremes(ColorDataSet* set);
// The cached index (computed when missing); -1 for a null set or k outside 0..7.
int32_t DataSetGetExtremeIndex(ColorDataSet* set, int32_t k);
// The colour (ten doubles) of extreme patch k; 20703 when there is none.
StatusCode DataSetGetExtremeColor(ColorDataSet* set, int32_t k, double* values);

// Sorts ascending by one channel, moving values, patch records and extra
// column values together; quick != 0 uses NumSortQuick, 0 NumSortBubble.
// 20703 for a null set or a channel outside 0..9 or beyond the channel count.
StatusCode DataSetSortByChannel(ColorDataSet* set, int32_t channel, int32_t quick);

// Copying.
// Merges the source's attributes into the destination's (deep copy). 20703
// for a null argument, 21002 when the list cannot be created.
StatusCode DataSetCopyAttributes(const ColorDataSet* source, ColorDataSet* destination);
// Sample numbers, marks, names, attributes, sub-sets (as clones) and the
// extreme cache. 20703 for a null argument or differing counts; 21002.
StatusCode DataSetCopyPatchInfo(const ColorDataSet* source, ColorDataSet* destination);
StatusCode DataSetCopyExtremeCache(const ColorDataSet* source, ColorDataSet* destination);
// Everything but the header colour into an existing set. 20703 for a null
// argument; 21002.
StatusCode DataSetCopy(const ColorDataSet* source, ColorDataSet* destination);

// A new set of the set's patches in another order or number, each patch
// whole: patch i is patch origin[i] of the set with its values in every
// channel, name, mark and extra-column values; a negative origin makes a
// filler (the middle of each channel's range, no name). Sample numbers go
// with their patches when keepNumbers is true, else they number the new
// places 1..count. Attributes and sub-sets as the set's; row length rowLength
// (0: the set's). *out null on failure: 20003 for a null set or out,
// DataSetCheckPatchCount's refusal of the count; 20703 for an origin beyond
// the set; 21002.
StatusCode DataSetRearranged(const ColorDataSet* set, const int32_t* origin, int32_t count, int32_t rowLength,
                             bool keepNumbers, ColorDataSet** out);

// Patches added at the end take the sample number of their place, which a
// patch before them may already have (a file numbers its samples as it
// likes): each patch from index first on whose number an earlier patch has
// gets the next number above all of the set's, so that a sample ID names
// one patch.
void DataSetNumberAddedPatches(ColorDataSet* set, int32_t first);

// Conversion. A 'spkt' source is first integrated to XYZ (D50, 2 degrees).
// Converter null means ColorConvert.
// Source and destination of equal count; 20003 for a null argument or
// differing counts, 20107 when a colour does not fit ten doubles; the
// converter's status (stops at the first error).
StatusCode DataSetConvertInto(const ColorDataSet* source, ColorDataSet* destination,
                              DataSetColorConverter converter);
// In place: new colour space and values; patch records, attributes, sub-sets
// and extra columns stay. Capacity becomes the patch count, the header colour
// zero. 20003 for a null set; 21002; as DataSetConvertInto.
StatusCode DataSetConvertWith(ColorDataSet* set, ColorDataType colorSpace, DataSetColorConverter converter);
// New colour space, same numbers (ColorCopyConverter). A set already in that
// space is left as it is.
StatusCode DataSetRetag(ColorDataSet* set, ColorDataType colorSpace);
// The identity converter: copies the ten values.
StatusCode ColorCopyConverter(ColorDataType source, ColorValue value, ColorDataType destination, double* out);

// Sub-sets.
// 1 for a 'spkt' set that says it holds emissions (DataSetSaysEmission).
int32_t DataSetIsEmission(const ColorDataSet* set);
// 1 for a set, of any code, whose "ILLUMINATION_NAME" is "Emission" (any
// case) or whose "MEASUREMENT_SOURCE" contains "Emission": the spectra of
// lights, and the colours computed of them, which keep the word.
int32_t DataSetSaysEmission(const ColorDataSet* set);
// Walks the emission sub-sets (the set's, then its sub-set's, ...) for the
// first patch labelled label and copies its values into values, which has
// room for valueCount doubles (a sub-set whose patches have more channels
// than that is passed over). 1 when found, else 0.
int32_t DataSetFindInSubsets(const ColorDataSet* set, const char* label, double* values, int32_t valueCount);

// A single colour: converted in place, the code changed only on success (the
// values too); or into a second record that takes the target code whatever
// the status. Errors of ColorConvert; 20003 for a null record.
StatusCode ColorValueConvert(ColorValue* value, ColorDataType colorSpace);
StatusCode ColorValueConvertTo(const ColorValue* value, ColorDataType colorSpace, ColorValue* out);
