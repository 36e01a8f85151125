// The arithmetic of matrix/TRC, gray and connection-space stages on one colour
// of ten 16-bit words, and the move between the version-2 and version-4
// perceptual black that every profile stage applies on its connection side.
#include "colorimetry/ColorConvert.h"
#include "colorimetry/PixelEncoding.h"
#include "foundation/Numerics/NumQuantize.h"
#include "icc/IccStage.h"
#include "icc/IccStageConstants.h"
#include "icc/IccStageKernelSupport.h"

#include <cstring>

// Moves the first three words between the two blacks in place, with one scale and one offset for
// each XYZ component. Lab words are decoded and converted to XYZ for the move and then back. The
// words are written only by the final encode, so a failed conversion leaves them as they came.
StatusCode IccAdjustPerceptualBlack(bool enabled, bool toVersion4, uint16_t* words, ColorDataType space)
{
    // A disabled move skips the decode and encode too, so the words keep their exact values.
    if (!enabled) return kStatusOk;
    const bool lab = space == kColorLab;
    // Every space but Lab is coded as XYZ.
    const ColorDataType coded = lab ? kColorLab : kColorXYZ;
    double value[3], xyz[3];
    ColorDecode16Scaled(coded, words, value);
    if (!lab) {
        std::memcpy(xyz, value, sizeof xyz);
    } else if (StatusCode status = ColorConvertCIE(kColorLab, value, kColorXYZ, xyz); status != kStatusOk) {
        return status;
    }
    // The order of the steps differs by direction: towards version 4 the scale comes first, so an
    // XYZ of 0 lands exactly on the version-4 black; towards version 2 that black is subtracted
    // first, so it lands exactly on 0.
    for (int i = 0; i < 3; ++i)
        xyz[i] = toVersion4 ? xyz[i] * kIccToVersion4BlackScale[i] + kIccEnginePerceptualBlack[i]
                            : (xyz[i] - kIccEnginePerceptualBlack[i]) * kIccToVersion2BlackScale[i];
    if (!lab) {
        std::memcpy(value, xyz, sizeof value);
    } else if (StatusCode status = ColorConvertCIE(kColorXYZ, xyz, kColorLab, value); status != kStatusOk) {
        return status;
    }
    return ColorEncode16Scaled(coded, value, words);
}

// Runs the curves, then the matrix, then the black move, each only if its part is flagged. The
// work is done on a local copy, so in and out may be the same buffer, and the words after the
// third pass through unchanged.
StatusCode IccEvalMatrixTrcForward(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                   IccStageFlags flags, bool skipPerceptualBlack)
{
    uint16_t words[kIccStageChannels];
    std::memcpy(words, in, sizeof words);
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = words[i] * kIccInverseWord;
    if (flags & kIccPartMiddle) {
        for (int i = 0; i < 3; ++i) v[i] = IccEvalTrc(v[i], &data->trc[i]);
        // The vector is both operand and result, so the multiplication has to read all of it
        // before storing.
        IccMatMulVec3(data->matrix, v, v);
        for (int i = 0; i < 3; ++i) words[i] = NumQuantize16(v[i], 0.0, 2.0); // XYZ, 1.0 is Y = 100
    } else {
        for (int i = 0; i < 3; ++i) words[i] = NumQuantize16(v[i], 0.0, 1.0);
    }
    // The words leaving are XYZ words whatever the header's connection space says.
    StatusCode status = IccAdjustPerceptualBlack(
        IccPerceptualBlackApplies(skipPerceptualBlack, data->isVersion2, data->perceptual, flags & kIccPartOutput),
        true, words, kColorXYZ);
    // Written even when the black move failed; the words then hold the colour from before that
    // move.
    std::memcpy(out, words, sizeof words);
    return status;
}

// Mirrors the forward stage: the black moves first, while the words are still XYZ, then come the
// matrix and the inverse curves. The matrix is applied as stored; nothing is inverted here.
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
        // The matrix takes XYZ values, so the words are read on the XYZ scale. Without the middle
        // part they are read on the 0 to 1 scale that the quantizing below writes.
        for (int i = 0; i < 3; ++i) v[i] = words[i] * kIccInverseXyzWord;
        IccMatMulVec3(data->matrix, v, v);
        for (int i = 0; i < 3; ++i) v[i] = IccEvalInverseTrc(v[i], &data->trc[i]);
    } else {
        for (int i = 0; i < 3; ++i) v[i] = words[i] * kIccInverseWord;
    }
    for (int i = 0; i < 3; ++i) words[i] = NumQuantize16(v[i], 0.0, 1.0);
    std::memcpy(out, words, sizeof words);
    return kStatusOk;
}

// Spreads the single gray value in word 0 over three connection-space words, then moves the black.
// An unsupported connection space returns before out is written.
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
            // The curve's result becomes the lightness word, truncated: 0.5 gives 32767.5, stored
            // as 32767. The other two words are set neutral.
            words[0] = IccToWord(v * 65535.0);
            words[1] = words[2] = kIccLabNeutralWord;
        } else {
            // Scaling the D50 white by one factor keeps its proportions, so each gray stays
            // neutral.
            for (int i = 0; i < 3; ++i) words[i] = IccToWord(v * kIccD50XyzWords[i]);
        }
    }
    StatusCode status = IccAdjustPerceptualBlack(
        IccPerceptualBlackApplies(skipPerceptualBlack, data->isVersion2, data->perceptual, flags & kIccPartOutput),
        true, words, data->pcs);
    std::memcpy(out, words, sizeof words);
    return status;
}

// Undoes the black move before reading the gray value, and checks the connection space before
// either, so an unsupported one leaves out unwritten.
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
        // One word carries the gray: lightness in Lab, Y in XYZ. The other two are ignored, and
        // stay in the output as they are.
        double v = data->pcs == kColorLab ? words[0] * kIccInverseWord : words[1] * kIccInverseXyzWord;
        v = IccEvalInverseTrc(IccClamp01(v), &data->trc);
        // Turns the value back to ink-like gray: 0.25 becomes 0.75 * 65535 = 49151.25, stored as
        // 49151.
        words[0] = IccToWord(IccClamp01(1.0 - v) * 65535.0);
    }
    std::memcpy(out, words, sizeof words);
    return status;
}

// Decodes, converts and encodes, each step only if the one before succeeded. Equal spaces skip all
// three, so the words are not rounded again.
StatusCode IccEvalPcsConversion(const IccPcsConversionData* data, const uint16_t* in, uint16_t* out,
                                IccStageFlags flags)
{
    uint16_t words[kIccStageChannels];
    std::memcpy(words, in, sizeof words);
    StatusCode status = kStatusOk;
    if ((flags & kIccPartMiddle) && data->fromSpace != data->toSpace) {
        double value[3], converted[3];
        status = ColorDecode16Scaled(data->fromSpace, words, value);
        if (status == kStatusOk) status = ColorConvertCIE(data->fromSpace, value, data->toSpace, converted);
        if (status == kStatusOk) status = ColorEncode16Scaled(data->toSpace, converted, words);
    }
    std::memcpy(out, words, sizeof words); // unchanged after a failed conversion
    return status;
}

// Reports the spaces of the words entering and leaving a stage. Direction 0 runs from device to
// connection space, any other value the reverse.
void IccGetStageSpaces(const IccMatchStage* stage, IccStageFlags flags, ColorDataType* inSpace,
                       ColorDataType* outSpace)
{
    // A nonzero space set on the stage overrides the profile's own.
    const ColorDataType device = stage->colorSpace != 0 ? stage->colorSpace : IccGetColorSpace(stage->profile);
    const ColorDataType connection = IccGetPCS(stage->profile);
    ColorDataType in = stage->direction == 0 ? device : connection;
    ColorDataType out = stage->direction == 0 ? connection : device;
    // Equality, not a bit test: only a stage reduced to this one part has the same space on both
    // sides. With direction 0, input alone gives device on both, while input with middle still
    // ends in connection space.
    if (flags == kIccPartInput) out = in;
    if (flags == kIccPartOutput) in = out;
    // Matrix stages carry XYZ words on the connection side even where the profile declares Lab.
    if (stage->kind == kIccStageMatrixTrcForward && out == kColorLab) out = kColorXYZ;
    if (stage->kind == kIccStageMatrixTrcInverse && in == kColorLab) in = kColorXYZ;
    *inSpace = in;
    *outSpace = out;
}
