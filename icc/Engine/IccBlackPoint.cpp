// The black point of printer and scanner profiles for black-point
// compensation, the scaling between a zero black and a black point on XYZ
// values and on engine words, and scaling three primaries to a white.
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Engine/IccMatch.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr double kWhite[3] = {96.42, 100.0, 82.49};

struct MatchFree {
    void operator()(IccMatch* match) const { IccFreeMatch(match); }
};

// Runs one colour of the profile's space through a relative-colorimetric
// chain to Lab, optionally from Lab; a and b are dropped, the result is XYZ
// clamped below the white.
StatusCode BlackThrough(IccProfile* profile, ColorDataType sourceOverride, const double* device, bool clampL,
                        double* out)
{
    std::unique_ptr<IccMatch, MatchFree> match(IccNewMatch());
    if (!match) return kStatusOutOfMemory;
    const uint16_t intents[2] = {1, 1};
    StatusCode status = IccLinkProfiles(match.get(), sourceOverride, kColorLab, 1, &profile, intents);
    double lab[kIccStageChannels] = {};
    if (status == kStatusOk) status = IccApplyMatchToValues(match.get(), device, lab);
    if (status != kStatusOk) return status;
    if (clampL) lab[0] = std::clamp(lab[0], 0.0, 50.0);
    lab[1] = lab[2] = 0.0;
    double xyz[3];
    status = ColorConvertCIE(kColorLab, lab, kColorXYZ, xyz);
    if (status != kStatusOk) return status;
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(xyz[i], 0.0, kWhite[i] - 1.0);
    return kStatusOk;
}

// out_i = bk_i + XYZ_i (W_i - bk_i) / W_i, or its inverse.
StatusCode ScaleBlack(ColorDataType space, const double* value, double* out, const double* blackPoint, bool add)
{
    double xyz[3];
    StatusCode status = ColorConvertCIE(space, value, kColorXYZ, xyz);
    if (status != kStatusOk) return status;
    for (int i = 0; i < 3; ++i) {
        const double range = kWhite[i] - blackPoint[i];
        xyz[i] = add ? blackPoint[i] + xyz[i] * range / kWhite[i] : (xyz[i] - blackPoint[i]) * kWhite[i] / range;
    }
    return ColorConvertCIE(kColorXYZ, xyz, space, out);
}

void ScaleBlackWords(ColorDataType space, const uint16_t* words, uint16_t* outWords, const double* blackPoint,
                     bool add)
{
    if (words != outWords) std::memcpy(outWords, words, sizeof(uint16_t) * kIccStageChannels);
    double value[kIccStageChannels], scaled[kIccStageChannels];
    ColorDecode16Scaled(space, outWords, value);
    if (ScaleBlack(space, value, scaled, blackPoint, add) == kStatusOk) ColorEncode16Scaled(space, scaled, outWords);
}

} // namespace

StatusCode IccGetProfileBlackPoint(IccProfile* profile, double* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    out[0] = out[1] = out[2] = 0.0;
    switch (IccGetDeviceClass(profile)) {
    case IccSig("scnr"): return IccScannerBlackPoint(profile, out);
    case IccSig("prtr"): return IccPrinterBlackPoint(profile, out);
    default: return kStatusOk;
    }
}

StatusCode IccPrinterBlackPoint(IccProfile* profile, double* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    out[0] = out[1] = out[2] = 0.0;
    const double labBlack[kIccStageChannels] = {};
    double black[3];
    StatusCode status = BlackThrough(profile, kColorLab, labBlack, true, black);
    if (status == kStatusOk) std::memcpy(out, black, sizeof black);
    return status;
}

StatusCode IccScannerBlackPoint(IccProfile* profile, double* out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    out[0] = out[1] = out[2] = 0.0;
    // The darkest colour is full colorant for gray and CMYK (gray counts as
    // ink in the engine) and device zero for additive spaces.
    const ColorDataType space = IccGetColorSpace(profile);
    double device[kIccStageChannels] = {};
    if (space == kColorGray || space == kColorCMYK)
        for (int c = 0; c < ColorGetChannelCount(space); ++c) device[c] = ColorGetChannelMax(space, int16_t(c));
    double black[3];
    StatusCode status = BlackThrough(profile, 0, device, false, black);
    if (status == kStatusOk) std::memcpy(out, black, sizeof black);
    return status;
}

StatusCode IccAddBlackPoint(ColorDataType space, const double* value, double* out, const double* blackPoint)
{
    return ScaleBlack(space, value, out, blackPoint, true);
}

StatusCode IccRemoveBlackPoint(ColorDataType space, const double* value, double* out, const double* blackPoint)
{
    return ScaleBlack(space, value, out, blackPoint, false);
}

void IccAddBlackPointToWords(ColorDataType space, const uint16_t* words, uint16_t* outWords, const double* blackPoint)
{
    ScaleBlackWords(space, words, outWords, blackPoint, true);
}

void IccRemoveBlackPointFromWords(ColorDataType space, const uint16_t* words, uint16_t* outWords,
                                  const double* blackPoint)
{
    ScaleBlackWords(space, words, outWords, blackPoint, false);
}

StatusCode NormalisePrimaries(const double* white, double* red, double* green, double* blue)
{
    if (white == nullptr || red == nullptr || green == nullptr || blue == nullptr) return kStatusIllegalArgument;
    double clamped[3][3], sum[3];
    double* primaries[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        sum[i] = 0.0;
        for (int p = 0; p < 3; ++p) {
            clamped[p][i] = std::clamp(primaries[p][i], 0.0, 200.0);
            sum[i] += clamped[p][i];
        }
        // A component no primary carries cannot be scaled to the white's.
        if (sum[i] == 0.0) return kStatusIllegalArgument;
    }
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 3; ++i) primaries[p][i] = clamped[p][i] * white[i] / sum[i];
    return kStatusOk;
}
