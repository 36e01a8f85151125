// The arithmetic of matrix/TRC, gray and connection-space stages on one colour
// of ten 16-bit words, and the move between the version-2 and version-4
// perceptual black that every profile stage applies on its connection side.
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorCIESpaces.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorLabFunction.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageConstants.h"
#include "icc/Engine/IccStageKernelSupport.h"
#include "foundation/System/CpuFeatures.h"

#include <cstring>
#if defined(VANTARIS_X86_AVX2)
#include <immintrin.h>
#endif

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

// XYZ over the white of colour p in f[p], f[count + p], f[2 * count + p],
// compressed together (ColorLabFRun: the cube roots of the whole run at
// once, each with ColorLabF's bits), then L*, a*, b* as ColorLabFromF makes
// them, encoded into each colour's first three words.
#if defined(VANTARIS_X86_AVX2)
// QuantizeToWord on count values into words[0], words[stride], ..., four
// at a time with the same operations in the same order; the clamp keeps 0
// for NaN as IccQuantizeWord does. Answers how many values it did.
__attribute__((target("avx2"))) int QuantizeWordsAvx2(const double* x, int count, double lo, double hi,
                                                      uint16_t* words, size_t stride)
{
    const __m256d low = _mm256_set1_pd(lo), scale = _mm256_set1_pd(65535.0), span = _mm256_set1_pd(hi - lo);
    const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        __m256d t = _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(x + i), low), scale), span),
                                  half);
        t = _mm256_min_pd(_mm256_max_pd(t, zero), scale);
        alignas(16) int32_t codes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm256_cvttpd_epi32(t));
        for (int k = 0; k < 4; ++k) words[size_t(i + k) * stride] = uint16_t(codes[k]);
    }
    return i;
}
#endif

void QuantizeWordsRun(const double* x, int count, double lo, double hi, uint16_t* words, size_t stride)
{
    int i = 0;
#if defined(VANTARIS_X86_AVX2)
    if (CpuHasAvx2()) i = QuantizeWordsAvx2(x, count, lo, hi, words, stride);
#endif
    for (; i < count; ++i) words[size_t(i) * stride] = QuantizeToWord(x[i], lo, hi);
}

void CompressedToLabWords(double* f, int count, uint16_t* words, size_t stride)
{
    ColorLabFRun(f, size_t(count) * 3);
    double *fx = f, *fy = f + count, *fz = f + 2 * count;
    // L*, a*, b* in place of the compressed values, then each channel encoded.
    for (int p = 0; p < count; ++p) {
        double lab[3];
        const double compressed[3] = {fx[p], fy[p], fz[p]};
        ColorLabFromF(compressed, lab);
        fx[p] = lab[0], fy[p] = lab[1], fz[p] = lab[2];
    }
    for (int i = 0; i < 3; ++i) QuantizeWordsRun(f + i * count, count, kLabLow[i], kLabHigh[i], words + i, stride);
}

} // namespace

void IccXyzToLabWordsRun(uint16_t* words, size_t stride, int count, double* scratch)
{
    const double* white = ColorReferenceWhite();
    for (int p = 0; p < count; ++p) {
        double xyz[3];
        DecodeLabOrXyz(false, words + size_t(p) * stride, xyz);
        for (int i = 0; i < 3; ++i) scratch[i * count + p] = xyz[i] / white[i];
    }
    CompressedToLabWords(scratch, count, words, stride);
}

void IccAdjustPerceptualBlackRun(bool toVersion4, uint16_t* words, size_t stride, int count, ColorDataType space,
                                 double* scratch)
{
    const bool lab = space == kColorLab;
    const double* white = ColorReferenceWhite();
    for (int p = 0; p < count; ++p) {
        double value[3], xyz[3];
        DecodeLabOrXyz(lab, words + size_t(p) * stride, value);
        if (lab) ColorXYZFromLab(value, white, xyz);
        else std::memcpy(xyz, value, sizeof xyz);
        for (int i = 0; i < 3; ++i) {
            const double moved = toVersion4 ? xyz[i] * kIccToVersion4BlackScale[i] + kIccEnginePerceptualBlack[i]
                                            : (xyz[i] - kIccEnginePerceptualBlack[i]) * kIccToVersion2BlackScale[i];
            scratch[i * count + p] = lab ? moved / white[i] : moved;
        }
    }
    if (lab) {
        CompressedToLabWords(scratch, count, words, stride);
        return;
    }
    for (int i = 0; i < 3; ++i) QuantizeWordsRun(scratch + i * count, count, 0.0, kXyzHigh, words + i, stride);
}

void IccEvalMatrixTrcForwardRun(const IccMatrixTrcData* data, uint16_t* words, size_t stride, int count,
                                IccStageFlags flags, bool skipPerceptualBlack, const double (*trcOfByte)[256],
                                double* scratch)
{
    for (int p = 0; p < count; ++p) {
        uint16_t* colour = words + size_t(p) * stride;
        double v[3];
        if (flags & kIccPartMiddle) {
            for (int i = 0; i < 3; ++i)
                v[i] = trcOfByte != nullptr ? trcOfByte[i][colour[i] / 257]
                                            : IccEvalTrc(colour[i] * kIccInverseWord, &data->trc[i]);
            IccMatMulVec3(data->matrix, v, v);
            for (int i = 0; i < 3; ++i) colour[i] = IccQuantizeWord(v[i] * 32767.5 + 0.5);
        } else {
            for (int i = 0; i < 3; ++i) colour[i] = IccQuantizeWord(colour[i] * kIccInverseWord * 65535.0 + 0.5);
        }
    }
    if (IccPerceptualBlackApplies(skipPerceptualBlack, data->isVersion2, data->perceptual, flags & kIccPartOutput))
        IccAdjustPerceptualBlackRun(true, words, stride, count, kColorXYZ, scratch);
}

void IccMatrixTrcOfBytes(const IccMatrixTrcData* data, double (*trcOfByte)[256])
{
    for (int i = 0; i < 3; ++i)
        for (int byte = 0; byte < 256; ++byte) trcOfByte[i][byte] = IccEvalTrc(byte * 257 * kIccInverseWord, &data->trc[i]);
}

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
