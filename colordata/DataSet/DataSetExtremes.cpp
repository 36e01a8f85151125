// The value range of a data set and its eight extreme patches: the patches
// that reach furthest towards black, white and the six corners of the RGB
// cube, cached in the set until its values or count change.
#include <cstring>

#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/DataSet/DataSetTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

// A score has to exceed this for its patch to be recorded; a direction in which no patch does so
// keeps the index -1.
constexpr double kNoScore = -10000.0;

// The eight scores of one patch colour.
StatusCode ScorePatch(ColorDataType space, const ColorValue& color, double scores[kDataSetExtremeCount])
{
    double rgb[kColorValueChannels];
    StatusCode status = ColorConvert(space, color, kColorRGB, rgb);
    if (status != kStatusOk) return status;
    // Each score is the projection of the RGB colour on one direction, so the patch reaching
    // furthest that way scores highest. Device colours use all eight; for colorimetric ones the
    // darkest and lightest scores are replaced below.
    for (int k = 0; k < kDataSetExtremeCount; ++k) scores[k] = NumVecDot(3, rgb, kDataSetExtremeDirections[k]);
    if (!ColorIsColorimetric(space)) return kStatusOk;
    // Measured colours: darkest means low lightness and little chroma,
    // lightest the largest logarithmic XYZ.
    double lch[3], kelx[3];
    status = ColorConvertCIE(space, color.values, kColorLCh, lch);
    if (status == kStatusOk) status = ColorConvertCIE(space, color.values, kColorKelx, kelx);
    if (status != kStatusOk) return status;
    // Half the chroma is subtracted, so of two equally dark patches the more neutral wins:
    // lightness 20 scores 80 at chroma 0 but only 75 at chroma 10.
    scores[kExtremeDarkest] = 100.0 - lch[0] - lch[1] / 2.0;
    // The squared length ranks patches as the length would, so no root is needed.
    scores[kExtremeLightest] = NumVecNormSquared(3, kelx);
    return kStatusOk;
}

}  // namespace

// Either output may be null; otherwise it must hold kColorValueChannels doubles, whatever the
// channel count of the set. Both are written on errors too, as zeros for a null, empty or too wide
// set.
StatusCode DataSetGetMinMax(const ColorDataSet* set, double* minimum, double* maximum)
{
    double low[kColorValueChannels] = {}, high[kColorValueChannels] = {};
    StatusCode status = kStatusOk;
    if (set == nullptr || set->patchCount == 0) {
        status = kStatusColorIllegalArgument;
    } else if (set->channelCount > kColorValueChannels) {
        status = kStatusMathDimMismatch;
    } else {
        // The range starts from the first patch and not from zero, since a zero start would give a
        // minimum of 0 for a channel whose values are all positive.
        DataSetGetColor(set, 0, low);
        std::memcpy(high, low, sizeof(high));
        for (int32_t i = 1; i < set->patchCount; ++i) {
            double color[kColorValueChannels];
            DataSetGetColor(set, i, color);
            for (int c = 0; c < kColorValueChannels; ++c) {
                if (color[c] < low[c]) low[c] = color[c];
                if (color[c] > high[c]) high[c] = color[c];
            }
        }
    }
    if (minimum != nullptr) std::memcpy(minimum, low, sizeof(low));
    if (maximum != nullptr) std::memcpy(maximum, high, sizeof(high));
    return status;
}

// Fills the cache that DataSetGetExtremeIndex and DataSetGetExtremeColor read. Indices are
// collected in a local array and stored only after every patch has been scored, so a conversion
// error cannot leave a half-searched result. A null set counts as success.
StatusCode DataSetFindExtremes(ColorDataSet* set)
{
    if (set == nullptr) return kStatusOk;
    if (set->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    DataSetClearExtremes(set);
    double best[kDataSetExtremeCount];
    int16_t found[kDataSetExtremeCount];
    for (int k = 0; k < kDataSetExtremeCount; ++k) {
        best[k] = kNoScore;
        found[k] = -1;
    }
    for (int32_t i = 0; i < set->patchCount; ++i) {
        ColorValue color{};
        DataSetGetColorValue(set, i, &color);
        double scores[kDataSetExtremeCount];
        const StatusCode status = ScorePatch(set->colorSpace, color, scores);
        if (status != kStatusOk) return status;  // the cache stays cleared
        for (int k = 0; k < kDataSetExtremeCount; ++k) {
            if (scores[k] > best[k]) {  // ties keep the lower index
                best[k] = scores[k];
                found[k] = int16_t(i);
            }
        }
    }
    std::memcpy(set->extremes, found, sizeof(found));
    return kStatusOk;
}

int32_t DataSetGetExtremeIndex(ColorDataSet* set, int32_t k)
{
    if (set == nullptr || k < 0 || k >= kDataSetExtremeCount) return -1;
    // An entry of -1 means not searched yet, so the first request scans the set and later ones
    // read the cache. That is why the set is not const. If the search fails or the set is empty
    // the entry stays -1, which is returned, and the next request scans again.
    if (set->extremes[k] == -1) DataSetFindExtremes(set);
    return set->extremes[k];
}

StatusCode DataSetGetExtremeColor(ColorDataSet* set, int32_t k, double* values)
{
    // A null set gives an ok status without writing values, so the status alone does not show that
    // a colour was delivered.
    if (set == nullptr) return kStatusOk;
    if (k < 0 || k >= kDataSetExtremeCount) return kStatusColorIllegalArgument;
    if (set->extremes[k] == -1) {
        const StatusCode status = DataSetFindExtremes(set);
        if (status != kStatusOk) return status;
    }
    const int32_t index = set->extremes[k];
    // Even a successful search can leave -1, as with an empty set, so the index is checked before
    // a patch is read.
    if (DataSetIsBadIndex(set, index)) return kStatusColorIllegalArgument;
    return DataSetGetColor(set, index, values);
}
