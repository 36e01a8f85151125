// Comparing two data sets patch by patch: weighted Lab differences for
// colorimetric sets, squared distances for device data.
#include <cmath>

#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Numerics/Matrices/NumVector.h"

// Scores two equally long sets by pairing patches of the same index and keeping the sum and the
// worst pair. When both sets are colorimetric, each colour of the second is first brought into the
// space of the first, and the pair then goes through Lab with a weight that favours near-neutral
// colours. Other sets must share one space and are compared channel by channel. No square root is
// taken on either path, so the largest value and the sum are in squared units.
double LabWeightedDifference(const ColorValue& a, const ColorValue& b, ColorDataType space)
{
    double la[kColorValueChannels] = {}, lb[kColorValueChannels] = {};
    ColorConvert(space, a, kColorLab, la);
    ColorConvert(space, b, kColorLab, lb);
    const double c1 = la[1] * la[1] + la[2] * la[2];
    const double c2 = lb[1] * lb[1] + lb[2] * lb[2];
    // c1 and c2 are squared chromas, and the weight runs from 6 for neutrals down towards 1 for
    // saturated pairs. Two greys give exp(0) = 1 and w = 6; two colours of chroma 10 give c1 = c2
    // = 100, an exponent near -1 and w of about 2.84. The 0.01 in the divisor prevents 0/0 when
    // both are neutral.
    const double w = 1.0 + 5.0 * std::exp(-0.01 * 2.0 * c1 * c2 / (c1 + c2 + 0.01));
    return w * NumVecDistanceSquared(3, la, lb);
}

StatusCode DataSetCompare(const ColorDataSet* a, const ColorDataSet* b, int32_t* largestIndex, double* largest,
                          double* sum)
{
    // Set before the checks, so an early error return leaves -1 here, while largest and sum are
    // written only on success.
    if (largestIndex != nullptr) *largestIndex = -1;
    if (a == nullptr || b == nullptr) return kStatusIllegalArgument;
    if (a->patchCount != b->patchCount) return kStatusMathNumberMismatch;
    const bool colorimetric = ColorIsColorimetric(a->colorSpace) && ColorIsColorimetric(b->colorSpace);
    if (!colorimetric && a->colorSpace != b->colorSpace) return kStatusIllegalColorType;
    double total = 0, worst = 0;
    int32_t worstIndex = -1;
    for (int32_t i = 0; i < a->patchCount; ++i) {
        ColorValue va{}, vb{};
        StatusCode status = DataSetGetColorValue(a, i, &va);
        if (status == kStatusOk) status = DataSetGetColorValue(b, i, &vb);
        if (status != kStatusOk) return status;
        double difference;
        if (colorimetric) {
            double converted[kColorValueChannels];
            status = ColorConvert(b->colorSpace, vb, a->colorSpace, converted);
            if (status != kStatusOk) return status;
            ColorValue vc{};
            std::copy(converted, converted + kColorValueChannels, vc.values);
            vc.type = a->colorSpace;
            difference = LabWeightedDifference(va, vc, a->colorSpace);
        } else {
            difference = NumVecDistanceSquared(a->channelCount, va.values, vb.values);
        }
        total += difference;
        // The strict comparison keeps the first of equal worst patches. If every difference is 0,
        // or there are no patches, the index stays -1 although the status is ok.
        if (difference > worst) {
            worst = difference;
            worstIndex = i;
        }
    }
    if (largestIndex != nullptr) *largestIndex = worstIndex;
    if (largest != nullptr) *largest = worst;
    if (sum != nullptr) *sum = total;
    return kStatusOk;
}
