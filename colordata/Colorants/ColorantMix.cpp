// PredictColorantMix: a product of per-colorant filters over the paper, on XYZ
// relative to the D50 white, component by component.
#include "colordata/Colorants/ColorantMix.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"

#include <algorithm>

namespace {

// Predicts an overprint by starting from the paper's XYZ and multiplying in one factor per
// colorant. Each factor blends the solid's XYZ with the paper's by coverage and divides by the
// paper, so an unprinted colorant contributes exactly 1. PatchXYZ brings patches into XYZ from
// whatever space the set uses, and the finished mix is converted once, at the end.
constexpr double kD50White[3] = {96.42, 100.0, 82.49};
// The paper as a divisor: a black or absurd paper must not divide by 0.
constexpr double kDivisorMin = 0.001;
constexpr double kDivisorMax = 1000000.0;

StatusCode PatchXYZ(const ColorDataSet* set, int32_t index, double* xyz)
{
    // Sized for the widest colour value, since the set's own space decides how many channels are
    // read.
    double values[kColorValueChannels] = {};
    const StatusCode status = DataSetGetColor(set, index, values);
    if (status != kStatusOk) return status;
    return ColorConvertCIE(DataSetGetColorSpace(set), values, kColorXYZ, xyz);
}

}  // namespace

StatusCode PredictColorantMix(ColorDataType deviceSpace, ColorValue percentages, ColorDataType destinationSpace,
                              ColorValue* result, const ColorDataSet* colorants)
{
    if (result == nullptr || colorants == nullptr) return kStatusIllegalArgument;
    const int32_t n = ColorGetChannelCount(deviceSpace);
    if (n < 0 || n > kColorValueChannels) return kStatusIllegalColorType;
    double paper[3] = {kD50White[0], kD50White[1], kD50White[2]};
    StatusCode status = kStatusOk;
    // The paper patch comes after the n solids, so it is read only when the set holds more than n
    // patches.
    if (DataSetGetCount(colorants) > n) status = PatchXYZ(colorants, n, paper);
    if (status != kStatusOk) return status;
    double mix[3] = {paper[0], paper[1], paper[2]};
    double divisor[3];
    for (int k = 0; k < 3; ++k) divisor[k] = std::clamp(paper[k], kDivisorMin, kDivisorMax);
    for (int32_t i = 0; i < n; ++i) {
        double solid[3];
        status = PatchXYZ(colorants, i, solid);
        if (status != kStatusOk) return status;
        const double x = percentages.values[i] * 0.01;
        // With paper 80, solid 20 and coverage 50 the factor is (10 + 40) / 80 = 0.625, taking 80
        // to 50; a second such colorant gives 31.25. The order of colorants does not matter.
        for (int k = 0; k < 3; ++k) mix[k] *= (x * solid[k] + (1 - x) * divisor[k]) / divisor[k];
    }
    ColorValue xyz{};
    std::copy(mix, mix + 3, xyz.values);
    xyz.type = kColorXYZ;
    double out[kColorValueChannels] = {};
    status = ColorConvert(kColorXYZ, xyz, destinationSpace, out);
    if (status != kStatusOk) return status;
    std::copy(out, out + kColorValueChannels, result->values);
    result->type = destinationSpace;
    return kStatusOk;
}
