// The NB4 paper-grey and neutral-grey mappings.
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
// A mapped black within this fraction of D50 counts as the white itself (the
// round trip through Lab leaves a few ulps).
constexpr double kSamePoint = 1e-9;
}

paperGreyPerceptualNB4Trans::paperGreyPerceptualNB4Trans()
{
    version4 = 1;
    targetBlack = XYZColour(kZeroXYZ);
    mappedBlack = XYZColour(kZeroXYZ);
}

StatusCode paperGreyPerceptualNB4Trans::SetMode(uint8_t newMode)
{
    mode = newMode;
    prepared = 0;
    return kStatusOk;
}

void paperGreyPerceptualNB4Trans::SetVariant(uint8_t newVariant)
{
    variant = newVariant;
    prepared = 0;
}

StatusCode paperGreyPerceptualNB4Trans::Prepare()
{
    StatusCode status = gamutTransformation::Prepare();
    targetBlack = XYZColour(version4 != 0 ? IccV4PerceptualBlack : kZeroXYZ);
    for (int c = 0; c < 3; ++c) {
        blackScale[c] = 1.0;
        blackOffset[c] = 0.0;
    }
    if (status != kStatusOk) return status;

    // Where the curves take the black without the black scaling; the scaling
    // then moves that point onto the target black and keeps D50. The point
    // is taken as the curves give it: brought onto the real colours first
    // (the neutral-grey curves give the black a* and b* at L* 0), it would
    // change the scaling of every colour.
    const uint8_t savedMode = mode;
    mode = 0;
    unfinished = true;
    Apply(blackXYZ, mappedBlack);
    unfinished = false;
    mode = savedMode;
    for (int c = 0; c < 3; ++c) {
        const double A = mappedBlack.values[c];
        const double span = kGamutD50[c] - A;
        if (!(std::fabs(span) > kSamePoint * kGamutD50[c])) {
            // The black lands on the white: no line keeps both apart.
            status = kStatusIllegalArgument;
            continue;
        }
        const double k = (kGamutD50[c] - targetBlack.values[c]) / span;
        blackScale[c] = k;
        blackOffset[c] = -k * A;
    }
    prepareStatus = status;
    return status;
}

void paperGreyPerceptualNB4Trans::ApplyBlackScaling(ColorValue& colour) const
{
    colour = ConvertedTo(colour, kColorXYZ);
    for (int c = 0; c < 3; ++c) colour.values[c] = blackScale[c] * colour.values[c] + blackOffset[c];
}

void paperGreyPerceptualNB4Trans::Apply(const ColorValue& in, ColorValue& out)
{
    const ColorValue source = in;
    if (EnsurePrepared() != kStatusOk) {
        out = source;
        return;
    }
    clipped = 0;
    ColorValue q = ConvertedTo(source, kColorXYZ);
    for (int c = 0; c < 3; ++c) q.values[c] *= scale[c];

    ColorValue result = XYZColour(kZeroXYZ);
    for (int c = 0; c < 3; ++c) {
        const double D = kGamutD50[c];
        result.values[c] = PaperGreyLogCurve(q.values[c] / D, scaledBlack[c] / D, 1.0) * D;
    }
    if (result.values[1] < -0.1) clipped = 1;
    for (int c = 0; c < 3; ++c) result.values[c] = std::max(result.values[c], 0.0);

    if (variant == 0) {
        const double y = PaperGreyPowerCurve(q.values[1] / 100.0, scaledBlack[1] / 100.0, 1.0) * 100.0;
        if (y < -0.1) clipped = 1;
        result = ConvertedTo(result, kColorLab);
        result.values[0] = ColorYToLightness(y);
    }
    if (mode != 0) ApplyBlackScaling(result);
    FinishInRealColours(result, source.type, out);
}

StatusCode neutralGreyPerceptualNB4Trans::Prepare()
{
    if (!(whiteLab.values[0] > blackLab.values[0])) {
        // The chroma factor spreads over Lw - Lb: without that range the
        // mapping is undefined.
        gamutTransformation::Prepare();
        prepareStatus = kStatusIllegalArgument;
        return prepareStatus;
    }
    const StatusCode status = paperGreyPerceptualNB4Trans::Prepare();
    if (status == kStatusOk && mode != 0) {
        inner.SetBlackPoint(mappedBlack);
        inner.SetWhitePoint(XYZColour(kGamutD50));
        inner.SetMode(1);
        inner.version4 = version4;
        inner.prepared = 0;
    }
    return status;
}

void neutralGreyPerceptualNB4Trans::Apply(const ColorValue& in, ColorValue& out)
{
    const ColorValue source = in;
    if (EnsurePrepared() != kStatusOk) {
        out = source;
        return;
    }
    clipped = 0;
    const ColorValue lab1 = ConvertedTo(source, kColorLab);
    const ColorValue xyz = ConvertedTo(source, kColorXYZ);
    ColorValue relative = xyz;
    for (int c = 0; c < 3; ++c) relative.values[c] *= scale[c];
    const ColorValue lab2 = ConvertedTo(relative, kColorLab);

    const double wY = whiteXYZ.values[1] / 100.0;
    const double bY = blackXYZ.values[1] / 100.0;
    const double cY = xyz.values[1] / 100.0;
    double y = PaperGreyLogCurve(cY, bY, wY) * 100.0;
    // Dark colours keep their measured chroma, light ones move towards the
    // white-relative chroma.
    const double e = std::clamp((y / 100.0) * (y / 100.0), 0.0, 1.0);
    const double g = 1.0 - e;
    const double C = g * Chroma(lab1) + e * Chroma(lab2);
    const double u = 1.0 - 1.0 / (1.0 + 0.02 * C * C);
    const double kc = 0.75 + 25.0 / (whiteLab.values[0] - blackLab.values[0]);
    if (variant == 0) y = PaperGreyPowerCurve(cY, bY, wY) * 100.0;

    ColorValue result{};
    result.type = kColorLab;
    result.values[0] = ColorYToLightness(y);
    const double absoluteWeight = u * kc + (1.0 - u) * g;
    const double relativeWeight = (1.0 - u) * e;
    for (int c = 1; c < 3; ++c) result.values[c] = absoluteWeight * lab1.values[c] + relativeWeight * lab2.values[c];
    if (mode != 0) inner.Apply(result, result);
    FinishInRealColours(result, source.type, out);
}
