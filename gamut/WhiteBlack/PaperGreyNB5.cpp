// The NB5 paper-grey and neutral-grey mappings.
#include <algorithm>
#include <cmath>

#include "colorimetry/Spaces/ColorFormulas.h"
#include "gamut/WhiteBlack/GamutTransformation.h"
#include "gamut/WhiteBlack/WhiteBlackInternal.h"

using whiteblack::Chroma;
using whiteblack::ConvertedTo;
using whiteblack::XYZColour;

namespace {

constexpr double kZeroXYZ[3] = {0.0, 0.0, 0.0};
constexpr double kLightnessTop = 100.0;
// f < 0: the bend of the lightness map follows the range of the medium.
constexpr double kBendFromRange = -1.0;

}  // namespace

paperGreyPerceptualNB5Trans::paperGreyPerceptualNB5Trans()
{
    version4 = 1;
    mappingBlack = XYZColour(kZeroXYZ);
    // The scaling is the first step: what it gives goes on through the
    // lightness map or the chroma blend.
    scaling.unfinished = true;
}

StatusCode paperGreyPerceptualNB5Trans::SetMode(uint8_t newMode)
{
    mode = newMode;
    prepared = 0;
    return kStatusOk;
}

bool paperGreyPerceptualNB5Trans::IsComposite()
{
    return true;
}

StatusCode paperGreyPerceptualNB5Trans::Prepare()
{
    StatusCode status = gamutTransformation::Prepare();
    // The lightness map spreads Lb..Lw: a white not lighter than the black
    // leaves it undefined.
    if (status == kStatusOk && !(whiteLab.values[0] > blackLab.values[0])) status = kStatusIllegalArgument;

    mappingBlack = blackXYZ;
    if (mode == 0) {
        // A neutral black of the measured luminance: the paper's tint is
        // not carried into the shadows.
        mappingBlack.values[0] = kGamutD50[0] * blackXYZ.values[1] / 100.0;
        mappingBlack.values[2] = kGamutD50[2] * blackXYZ.values[1] / 100.0;
    }
    scaling.SetBlackPoint(mappingBlack);
    scaling.SetWhitePoint(whiteXYZ);
    scaling.SetTargetPoints(XYZColour(IccV4PerceptualBlack), XYZColour(kGamutD50));
    const StatusCode scalingStatus = scaling.Prepare();
    if (status == kStatusOk) status = scalingStatus;
    prepareStatus = status;
    return status;
}

void paperGreyPerceptualNB5Trans::Apply(const ColorValue& in, ColorValue& out)
{
    const ColorValue source = in;
    if (EnsurePrepared() != kStatusOk) {
        out = source;
        return;
    }
    clipped = 0;
    const double L = ConvertedTo(source, kColorLab).values[0];
    ColorValue result = ConvertedTo(source, kColorXYZ);
    // A colour darker than the black comes out of the scaling with
    // components below 0, and clipped; they are taken as 0.
    scaling.Apply(result, result);
    if (scaling.WasClipped()) clipped = 1;
    for (int c = 0; c < 3; ++c) result.values[c] = std::max(result.values[c], 0.0);

    result = ConvertedTo(result, kColorLab);
    result.values[0] = PaperGreyLightnessMap(L, blackLab.values[0], whiteLab.values[0],
                                             kIccV4PerceptualBlackLightness, kLightnessTop, kBendFromRange);
    if (result.values[0] < -0.001) clipped = 1;
    // The version-4 black taken away after the lightness is set, so that
    // what lies below it is clipped too.
    if (version4 == 0) {
        version.Apply(result, result);
        if (version.WasClipped()) clipped = 1;
    }
    FinishInRealColours(result, source.type, out);
}

void neutralGreyPerceptualNB5Trans::Apply(const ColorValue& in, ColorValue& out)
{
    const ColorValue source = in;
    if (EnsurePrepared() != kStatusOk) {
        out = source;
        return;
    }
    clipped = 0;
    const ColorValue xyz = ConvertedTo(source, kColorXYZ);
    const ColorValue lab1 = ConvertedTo(source, kColorLab);
    const ColorValue jab1 = ConvertedTo(source, kColorJab2);
    ColorValue mapped = xyz;
    scaling.Apply(mapped, mapped);
    const ColorValue lab2 = ConvertedTo(mapped, kColorLab);
    const ColorValue jab2 = ConvertedTo(mapped, kColorJab2);

    const double lightness = PaperGreyLightnessMap(lab1.values[0], blackLab.values[0], whiteLab.values[0],
                                                   kIccV4PerceptualBlackLightness, kLightnessTop, kBendFromRange);
    const double t = (lightness - kIccV4PerceptualBlackLightness) / (kLightnessTop - kIccV4PerceptualBlackLightness);
    // Light colours take the chroma of the scaled colour, dark ones keep
    // their own; with the mode set the deepest shadows lean to the scaled
    // colour as well.
    double e = std::clamp(std::pow(t, 5.0), 0.0, 1.0);
    if (mode != 0) e = std::clamp(e + std::pow(1.0 - t, 10.0), 0.0, 1.0);
    const double g = 1.0 - e;
    const double C = g * Chroma(lab1) + e * Chroma(lab2);
    const double u = 1.0 - 1.0 / (1.0 + 0.02 * C * C);
    const double kc = 0.75 + 25.0 / (whiteLab.values[0] - blackLab.values[0]);

    double Y = ColorYFromLightness(lightness);
    if (version4 == 0) Y = (Y - IccV4PerceptualBlack[1]) * 100.0 / (100.0 - IccV4PerceptualBlack[1]);
    clipped = Y < -0.1 ? 1 : 0;

    ColorValue result{};
    result.type = kColorJab2;
    result.values[0] = CIECAM02GreyJ(Y);
    const double absoluteWeight = u * kc + (1.0 - u) * g;
    const double relativeWeight = (1.0 - u) * e;
    for (int c = 1; c < 3; ++c) result.values[c] = absoluteWeight * jab1.values[c] + relativeWeight * jab2.values[c];
    result = ConvertedTo(result, kColorLab);
    result.values[0] = ColorYToLightness(Y);
    FinishInRealColours(result, source.type, out);
}
