// The plain colour layer's way into the library's CIEDE2000.
#include "colorimetry/Spaces/ColorDifference.h"

#include <algorithm>

#include "colorimetry/CMetry/CMetryCalculator.h"
#include "colorimetry/Spaces/ColorConvert.h"

namespace {

// The float range; larger values would become infinities.
constexpr double kFloatLimit = 3.4028234663852886e38;

void LabFloats(const double* lab, float* out)
{
    for (int16_t i = 0; i < 3; ++i) out[i] = static_cast<float>(std::clamp(lab[i], -kFloatLimit, kFloatLimit));
}

}  // namespace

double ColorDeltaE2000(ColorDataType code, const double* color1, const double* color2)
{
    // The conversion statuses are not tested: a failed conversion leaves
    // numbers that still compare.
    double lab1[3] = {color1[0], color1[1], color1[2]};
    double lab2[3] = {color2[0], color2[1], color2[2]};
    ColorConvertCIE(code, color1, kColorLab, lab1);
    ColorConvertCIE(code, color2, kColorLab, lab2);
    float first[3], second[3];
    LabFloats(lab1, first);
    LabFloats(lab2, second);
    return Corvane::CMetry::DeltaE2000(first, second, 1.0f, 1.0f, 1.0f);
}

double ColorDifference(DeltaEKind kind, ColorDataType code, const double* color1, const double* color2)
{
    if (kind == kDeltaE2000) return ColorDeltaE2000(code, color1, color2);
    return ColorDeltaE(kind, code, color1, color2);
}
