// Data-set services of chart measurement: addressing the 46 named patches of
// the FOGRA media wedge, recognising multicolour sets, predicting their
// colours from the colorants, and the display conversions that show patches
// not yet measured as pale versions of their colours.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTypes.h"
#include "foundation/System/StatusCode.h"

#include <cstdint>

// The number of patches of the FOGRA media wedge.
inline constexpr int32_t kMediaWedgePatches = 46;

// The wedge name of an index 0..45; null outside.
const char* MediaWedgeName(int32_t index);
// True when the attribute "FORMAT" is exactly "FOGRA_MEDIA_WEDGE"; false for
// a null set.
bool DataSetIsMediaWedge(const ColorDataSet* set);
// The patch whose trimmed label is the wedge name of the index; -1 for an
// index outside 0..45, a set that is no media wedge, or no such patch.
int32_t MediaWedgeFindPatch(const ColorDataSet* set, int32_t index);
// Stores ten values into the patch of the wedge name: 0 for a null set, 20703
// when no patch bears the name, 20107 above 10 channels.
StatusCode MediaWedgeSetColor(ColorDataSet* set, int32_t index, const double* values);
// The same for a whole row of channel-count values, for any channel count.
StatusCode MediaWedgeSetValues(ColorDataSet* set, int32_t index, const double* values);
// True for a set with "KELMCOPTIONS" whose space is neither 'RGB ', 'spkt'
// nor colorimetric.
bool DataSetIsMultiColorSet(const ColorDataSet* set);
// A new set of the space (same count and row length) whose patch i is the
// colorant-mix prediction of patch i over the set's colorants; null for a
// null set, without colorants or when a patch fails.
ColorDataSet* DataSetPredictToSpace(const ColorDataSet* set, ColorDataType colorSpace);
// Colour converters for DataSetConvertWith. ConvertPale shows the colour as a
// pale RGB (each channel x * 0.2 + 150) in the target space; ConvertForDisplay
// converts colorimetric colours plainly and every other one pale. Both always
// answer 0.
StatusCode ConvertPale(ColorDataType source, ColorValue value, ColorDataType destination, double* out);
StatusCode ConvertForDisplay(ColorDataType source, ColorValue value, ColorDataType destination, double* out);
