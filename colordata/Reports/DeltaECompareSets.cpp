// Colour differences of two data sets patch by patch, and their mean,
// standard deviation and maximum.
#include <algorithm>
#include <cmath>
#include <memory>

#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Reports/DeltaEReport.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDifference.h"
#include "colorimetry/Spaces/ColorTags.h"

// Success with a null result means the set is not spectral and can be used directly. Otherwise the
// caller owns the converted Lab set and must free it.
StatusCode DeltaEColoursOf(const ColorDataSet* set, ColorDataSet** converted)
{
    if (converted == nullptr) return kStatusIllegalArgument;
    *converted = nullptr;
    if (DataSetGetColorSpace(set) != kColorSpkt) return kStatusOk;
    return DataSetSpectraAsColors(set, nullptr, nullptr, kColorLab, converted);
}

// Refers to the caller's set unless a conversion produced a new one. A failure shows only in the
// status, so that is checked before the set is used.
DeltaEComparedSet::DeltaEComparedSet(const ColorDataSet* set) : set_(set)
{
    status_ = DeltaEColoursOf(set, &converted_);
    if (converted_ != nullptr) set_ = converted_;
}

// Frees the converted set only; the caller's own set is not touched.
DeltaEComparedSet::~DeltaEComparedSet() { DataSetFree(converted_); }

StatusCode DeltaECompareSets(const ColorDataSet* set1, const ColorDataSet* set2, DeltaEKind kind,
                             ColorDataSet* statistics, double* mean, double* deviation, double* maximum)
{
    if (set1 == nullptr || set2 == nullptr || statistics == nullptr) return kStatusColorIllegalArgument;
    const int32_t count = DataSetGetCount(set1);
    if (count != DataSetGetCount(set2)) return kStatusChartPatchCount;
    // Spectra are compared as the colours they stand for.
    const DeltaEComparedSet compared1(set1), compared2(set2);
    if (compared1.Status() != kStatusOk) return compared1.Status();
    if (compared2.Status() != kStatusOk) return compared2.Status();
    // From here both pointers may refer to sets owned by the two local objects, which therefore
    // have to live until the function ends.
    set1 = compared1.Get();
    set2 = compared2.Get();

    const ColorDataType type1 = DataSetGetColorSpace(set1), type2 = DataSetGetColorSpace(set2);
    const bool colorimetric = ColorIsColorimetric(type1) != 0;
    // Colours are compared in Lab, device values channel by channel: device
    // numbers of one kind mean nothing beside colours or other device values.
    if (colorimetric != (ColorIsColorimetric(type2) != 0) || (!colorimetric && type1 != type2))
        return kStatusCompareDeviceAndColor;
    const int n = ColorGetChannelCount(type1);
    if (maximum != nullptr) *maximum = 0.0;

    // Two running sums are enough for both statistics. Differences of 1 and 3 give sums 4 and 10,
    // hence a mean of 2 and a deviation of sqrt(10 / 2 - 4) = 1.
    double sum = 0.0, sumOfSquares = 0.0;
    StatusCode status = kStatusOk;
    for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
        double colour1[kColorValueChannels] = {}, colour2[kColorValueChannels] = {};
        status = DataSetGetColor(set1, i, colour1);
        if (status == kStatusOk) status = DataSetGetColor(set2, i, colour2);
        if (status == kStatusOk && colorimetric) {
            // Each colour is converted from its own set's space, so an XYZ set can be compared
            // with a Lab set.
            status = ColorConvertCIE(type1, colour1, kColorLab, colour1);
            if (status == kStatusOk) status = ColorConvertCIE(type2, colour2, kColorLab, colour2);
        }
        if (status != kStatusOk) break;
        double diff[kColorValueChannels] = {};
        double length = 0.0;
        for (int c = 0; c < std::min(n, kColorValueChannels); ++c) {
            diff[c] = colour1[c] - colour2[c];
            length += diff[c] * diff[c];
        }
        // The kind matters only for colours; device values use the Euclidean distance over their
        // channels.
        const double deltaE = colorimetric ? ColorDifference(kind, kColorLab, colour1, colour2) : std::sqrt(length);
        sum += deltaE;
        sumOfSquares += deltaE * deltaE;
        if (maximum != nullptr) *maximum = std::max(*maximum, deltaE);
        // The differences are signed, first set minus second, and only three fit. Four-channel
        // patches differing by 1 in each channel give the row 2, 1, 1, 1: the fourth counts in the
        // distance but is not stored.
        double row[kColorValueChannels] = {deltaE, diff[0], diff[1], diff[2]};
        status = DataSetSetColor(statistics, i, row);
    }

    // Two empty sets have no differences: all statistics 0.
    const double average = count > 0 ? sum / count : 0.0;
    // Rounding can make the variance a tiny negative number.
    const double spread = count > 0 ? std::sqrt(std::max(0.0, sumOfSquares / count - average * average)) : 0.0;
    DataSetRetag(statistics, kColorStat);
    if (mean != nullptr) *mean = average;
    if (deviation != nullptr) *deviation = spread;
    return status;
}
