// The arithmetic of matrix/TRC, gray and connection-space stages on one colour
// of ten 16-bit words, and the move between the version-2 and version-4
// perceptual black that every profile stage applies on its connection side.
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorCIESpaces.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageConstants.h"
#include "icc/Engine/IccStageKernelSupport.h"

#include <cstring>

namespace {

// Lab and XYZ words to doubles and back, with the arithmetic of
// ColorDecode16Scaled and ColorEncode16Scaled for these two spaces.
constexpr double kLabLow[3] = {0.0, -128.0, -128.0}, kLabHigh[3] = {100.0, 127.0, 127.0};
constexpr double kXyzHigh = 199.997;

// NumDequantize16 and NumQuantize16, inline so that the constant ranges fold.
inline double DequantizeWord(uint16_t word, double lo, double hi)
{
    return lo + word * (1.0 / 65535.0) * (hi - lo);
}

inline uint16_t QuantizeToWord(double x, double lo, double hi)
{
    return IccQuantizeWord((x - lo) * 65535.0 / (hi - lo) + 0.5);
}

void DecodeLabOrXyz(bool lab, const uint16_t* words, double* value)
{
    if (lab) {
        for (int i = 0; i < 3; ++i) value[i] = DequantizeWord(words[i], kLabLow[i], kLabHigh[i]);
    } else {
        for (int i = 0; i < 3; ++i) value[i] = DequantizeWord(words[i], 0.0, kXyzHigh);
    }
}

void EncodeLabOrXyz(bool lab, const double* value, uint16_t* words)
{
    if (lab) {
        for (int i = 0; i < 3; ++i) words[i] = QuantizeToWord(value[i], kLabLow[i], kLabHigh[i]);
    } else {
        for (int i = 0; i < 3; ++i) words[i] = QuantizeToWord(value[i], 0.0, kXyzHigh);
    }
}

} // namespace

void IccEncodeWords(ColorDataType space, const double* values, uint16_t* words)
{
    if (space == kColorLab || space == kColorXYZ) EncodeLabOrXyz(space == kColorLab, values, words);
    else ColorEncode16Scaled(space, values, words);
}

void IccDecodeWords(ColorDataType space, const uint16_t* words, double* values)
{
    if (space == kColorLab || space == kColorXYZ) DecodeLabOrXyz(space == kColorLab, words, values);
    else ColorDecode16Scaled(space, words, values);
}

StatusCode IccConvertWords(ColorDataType from, ColorDataType to, uint16_t* words)
{
    double value[kIccStageChannels], converted[kIccStageChannels];
    const bool labToXyz = from == kColorLab && to == kColorXYZ, xyzToLab = from == kColorXYZ && to == kColorLab;
    if (labToXyz || xyzToLab) {
        DecodeLabOrXyz(labToXyz, words, value);
        if (labToXyz) ColorXYZFromLab(value, ColorReferenceWhite(), converted);
        else ColorXYZToLab(value, ColorReferenceWhite(), converted);
        EncodeLabOrXyz(xyzToLab, converted, words);
        return kStatusOk;
    }
    ColorDecode16Scaled(from, words, value);
    StatusCode status = ColorConvertCIE(from, value, to, converted);
    if (status == kStatusOk) ColorEncode16Scaled(to, converted, words);
    return status;
}

StatusCode IccAdjustPerceptualBlack(bool enabled, bool toVersion4, uint16_t* words, ColorDataType space)
{
    if (!enabled) return kStatusOk;
    const bool lab = space == kColorLab;
    double value[3], xyz[3];
    DecodeLabOrXyz(lab, words, value);
    if (lab) ColorXYZFromLab(value, ColorReferenceWhite(), xyz);
    else std::memcpy(xyz, value, sizeof xyz);
    for (int i = 0; i < 3; ++i)
        xyz[i] = toVersion4 ? xyz[i] * kIccToVersion4BlackScale[i] + kIccEnginePerceptualBlack[i]
                            : (xyz[i] - kIccEnginePerceptualBlack[i]) * kIccToVersion2BlackScale[i];
    if (lab) ColorXYZToLab(xyz, ColorReferenceWhite(), value);
    else std::memcpy(value, xyz, sizeof value);
    EncodeLabOrXyz(lab, value, words);
    return kStatusOk;
}

StatusCode IccEvalMatrixTrcForward(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                   IccStageFlags flags, bool skipPerceptualBlack)
{
    uint16_t words[kIccStageChannels];
    std::memcpy(words, in, sizeof words);
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = words[i] * kIccInverseWord;
    if (flags & kIccPartMiddle) {
        for (int i = 0; i < 3; ++i) v[i] = IccEvalTrc(v[i], &data->trc[i]);
        IccMatMulVec3(data->matrix, v, v);
        for (int i = 0; i < 3; ++i) words[i] = IccQuantizeWord(v[i] * 32767.5 + 0.5); // XYZ, 1.0 is Y = 100
    } else {
        for (int i = 0; i < 3; ++i) words[i] = IccQuantizeWord(v[i] * 65535.0 + 0.5);
    }
    // The words leaving are XYZ words whatever the header's connection space says.
    StatusCode status = IccAdjustPerceptualBlack(
        IccPerceptualBlackApplies(skipPerceptualBlack, data->isVersion2, data->perceptual, flags & kIccPartOutput),
        true, words, kColorXYZ);
    std::memcpy(out, words, sizeof words);
    return status;
}

StatusCode IccEvalMatrixTrcInverse(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                   IccStageFlags flags, bool skipPerceptualBlack)
{
    uint16_t words[kIccStageChannels];
    std::memcpy(words, in, sizeof words);
    StatusCode status = IccAdjustPerceptualBlack(
        IccPerceptualBlackApplies(skipPerceptualBlack, data->isVersion2, data->perceptual, flags & kIccPartInput),
        false, words, kColorXYZ);
    if (status != kStatusOk) {
        std::memcpy(out, words, sizeof words);
        return status;
    }
    double v[3];
    if (flags & kIccPartMiddle) {
        for (int i = 0; i < 3; ++i) v[i] = words[i] * kIccInverseXyzWord;
        IccMatMulVec3(data->matrix, v, v);
        for (int i = 0; i < 3; ++i) v[i] = IccEvalInverseTrc(v[i], &data->trc[i]);
    } else {
        for (int i = 0; i < 3; ++i) v[i] = words[i] * kIccInverseWord;
    }
    for (int i = 0; i < 3; ++i) words[i] = IccQuantizeWord(v[i] * 65535.0 + 0.5);
    std::memcpy(out, words, sizeof words);
    return kStatusOk;
}

StatusCode IccEvalGrayForward(const IccGrayData* data, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                              bool skipPerceptualBlack)
{
    uint16_t words[kIccStageChannels];
    std::memcpy(words, in, sizeof words);
    if (flags & kIccPartMiddle) {
        if (data->pcs != kColorLab && data->pcs != kColorXYZ) return kStatusProfilePcsInvalid;
        // Gray is ink-like here: device 0 is white.
        const double v = IccClamp01(IccEvalTrc(1.0 - words[0] * kIccInverseWord, &data->trc));
        if (data->pcs == kColorLab) {
            words[0] = IccToWord(v * 65535.0);
            words[1] = words[2] = kIccLabNeutralWord;
        } else {
            for (int i = 0; i < 3; ++i) words[i] = IccToWord(v * kIccD50XyzWords[i]);
        }
    }
    StatusCode status = IccAdjustPerceptualBlack(
        IccPerceptualBlackApplies(skipPerceptualBlack, data->isVersion2, data->perceptual, flags & kIccPartOutput),
        true, words, data->pcs);
    std::memcpy(out, words, sizeof words);
    return status;
}

StatusCode IccEvalGrayInverse(const IccGrayData* data, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                              bool skipPerceptualBlack)
{
    uint16_t words[kIccStageChannels];
    std::memcpy(words, in, sizeof words);
    if ((flags & kIccPartMiddle) && data->pcs != kColorLab && data->pcs != kColorXYZ)
        return kStatusProfilePcsInvalid;
    StatusCode status = IccAdjustPerceptualBlack(
        IccPerceptualBlackApplies(skipPerceptualBlack, data->isVersion2, data->perceptual, flags & kIccPartInput),
        false, words, data->pcs);
    if (status == kStatusOk && (flags & kIccPartMiddle)) {
        double v = data->pcs == kColorLab ? words[0] * kIccInverseWord : words[1] * kIccInverseXyzWord;
        v = IccEvalInverseTrc(IccClamp01(v), &data->trc);
        words[0] = IccToWord(IccClamp01(1.0 - v) * 65535.0);
    }
    std::memcpy(out, words, sizeof words);
    return status;
}

StatusCode IccEvalPcsConversion(const IccPcsConversionData* data, const uint16_t* in, uint16_t* out,
                                IccStageFlags flags)
{
    uint16_t words[kIccStageChannels];
    std::memcpy(words, in, sizeof words);
    StatusCode status = kStatusOk;
    if ((flags & kIccPartMiddle) && data->fromSpace != data->toSpace)
        status = IccConvertWords(data->fromSpace, data->toSpace, words);
    std::memcpy(out, words, sizeof words); // unchanged after a failed conversion
    return status;
}

void IccGetStageSpaces(const IccMatchStage* stage, IccStageFlags flags, ColorDataType* inSpace,
                       ColorDataType* outSpace)
{
    const ColorDataType device = stage->colorSpace != 0 ? stage->colorSpace : IccGetColorSpace(stage->profile);
    const ColorDataType connection = IccGetPCS(stage->profile);
    ColorDataType in = stage->direction == 0 ? device : connection;
    ColorDataType out = stage->direction == 0 ? connection : device;
    if (flags == kIccPartInput) out = in;
    if (flags == kIccPartOutput) in = out;
    if (stage->kind == kIccStageMatrixTrcForward && out == kColorLab) out = kColorXYZ;
    if (stage->kind == kIccStageMatrixTrcInverse && in == kColorLab) in = kColorXYZ;
    *inSpace = in;
    *outSpace = out;
}
