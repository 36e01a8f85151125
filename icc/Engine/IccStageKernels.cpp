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

// What the run kernels below make of each colour's first three words before
// the cube roots or the encoding: XYZ over the white; Lab made XYZ, its
// perceptual black moved and over the white; XYZ with its black moved.
enum class RunStart { kXyzOverWhite, kLabBlackOverWhite, kXyzBlack };

#if defined(VANTARIS_X86_AVX2)
// ColorLabFInverse on four values.
__attribute__((target("avx2"))) __m256d LabFInverse4(__m256d f)
{
    const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(f, f), f);
    const __m256d above = _mm256_cmp_pd(f, _mm256_set1_pd(6.0 / 29.0), _CMP_GE_OQ);
    if (_mm256_movemask_pd(above) == 15) return cube;  // the usual case: no division
    const __m256d linear = _mm256_div_pd(_mm256_sub_pd(f, _mm256_set1_pd(16.0 / 116.0)), _mm256_set1_pd(7.787));
    return _mm256_blendv_pd(linear, cube, above);
}

// The start of the run kernels, four colours at a time with the scalar
// steps' operations in their order (DequantizeWord, ColorXYZFromLab, the
// black move, the division by the white); scratch holds X, Y, Z planes of
// count values. Answers how many colours it did.
__attribute__((target("avx2"))) int RunStartAvx2(RunStart start, bool toVersion4, const uint16_t* words,
                                                 size_t stride, int count, const double* white, double* scratch)
{
    const bool lab = start == RunStart::kLabBlackOverWhite;
    const __m256d inverseWord = _mm256_set1_pd(1.0 / 65535.0);
    int p = 0;
    for (; p + 4 <= count; p += 4) {
        const uint16_t* c = words + size_t(p) * stride;
        __m256d v[3];
        for (int i = 0; i < 3; ++i) {
            const __m256d w = _mm256_set_pd(double(c[3 * stride + size_t(i)]), double(c[2 * stride + size_t(i)]),
                                            double(c[stride + size_t(i)]), double(c[i]));
            const double lo = lab ? kLabLow[i] : 0.0, hi = lab ? kLabHigh[i] : kXyzHigh;
            v[i] = _mm256_add_pd(_mm256_set1_pd(lo), _mm256_mul_pd(_mm256_mul_pd(w, inverseWord), _mm256_set1_pd(hi - lo)));
        }
        if (lab) {
            const __m256d fy = _mm256_div_pd(_mm256_add_pd(v[0], _mm256_set1_pd(16.0)), _mm256_set1_pd(116.0));
            const __m256d fx = _mm256_add_pd(fy, _mm256_mul_pd(v[1], _mm256_set1_pd(0.002)));
            const __m256d fz = _mm256_sub_pd(fy, _mm256_mul_pd(v[2], _mm256_set1_pd(0.005)));
            v[0] = _mm256_mul_pd(_mm256_set1_pd(white[0]), LabFInverse4(fx));
            v[1] = _mm256_mul_pd(_mm256_set1_pd(white[1]), LabFInverse4(fy));
            v[2] = _mm256_mul_pd(_mm256_set1_pd(white[2]), LabFInverse4(fz));
        }
        for (int i = 0; i < 3; ++i) {
            if (start != RunStart::kXyzOverWhite) {
                const __m256d black = _mm256_set1_pd(kIccEnginePerceptualBlack[i]);
                v[i] = toVersion4 ? _mm256_add_pd(_mm256_mul_pd(v[i], _mm256_set1_pd(kIccToVersion4BlackScale[i])), black)
                                  : _mm256_mul_pd(_mm256_sub_pd(v[i], black), _mm256_set1_pd(kIccToVersion2BlackScale[i]));
            }
            if (start != RunStart::kXyzBlack) v[i] = _mm256_div_pd(v[i], _mm256_set1_pd(white[i]));
            _mm256_storeu_pd(scratch + size_t(i) * size_t(count) + size_t(p), v[i]);
        }
    }
    return p;
}
#endif

// The start of the run kernels on count colours; the same values as one at
// a time.
void RunStartValues(RunStart start, bool toVersion4, const uint16_t* words, size_t stride, int count, double* scratch)
{
    const bool lab = start == RunStart::kLabBlackOverWhite;
    const double* white = ColorReferenceWhite();
    int p = 0;
#if defined(VANTARIS_X86_AVX2)
    if (CpuHasAvx2()) p = RunStartAvx2(start, toVersion4, words, stride, count, white, scratch);
#endif
    for (; p < count; ++p) {
        double value[3], xyz[3];
        DecodeLabOrXyz(lab, words + size_t(p) * stride, value);
        if (lab) ColorXYZFromLab(value, white, xyz);
        else std::memcpy(xyz, value, sizeof xyz);
        for (int i = 0; i < 3; ++i) {
            double v = xyz[i];
            if (start != RunStart::kXyzOverWhite)
                v = toVersion4 ? v * kIccToVersion4BlackScale[i] + kIccEnginePerceptualBlack[i]
                               : (v - kIccEnginePerceptualBlack[i]) * kIccToVersion2BlackScale[i];
            scratch[i * count + p] = start != RunStart::kXyzBlack ? v / white[i] : v;
        }
    }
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
    RunStartValues(RunStart::kXyzOverWhite, false, words, stride, count, scratch);
    CompressedToLabWords(scratch, count, words, stride);
}

void IccAdjustPerceptualBlackRun(bool toVersion4, uint16_t* words, size_t stride, int count, ColorDataType space,
                                 double* scratch)
{
    if (space == kColorLab) {
        RunStartValues(RunStart::kLabBlackOverWhite, toVersion4, words, stride, count, scratch);
        CompressedToLabWords(scratch, count, words, stride);
        return;
    }
    RunStartValues(RunStart::kXyzBlack, toVersion4, words, stride, count, scratch);
    for (int i = 0; i < 3; ++i) QuantizeWordsRun(scratch + i * count, count, 0.0, kXyzHigh, words + i, stride);
}

#if defined(VANTARIS_X86_AVX2)
namespace {

// The middle of a matrix/TRC stage on colours of 8-bit samples in fours:
// the curves looked up, IccMatMulVec3's sums from 0 in its order, and
// IccQuantizeWord's clamp (NaN to 0). Answers how many colours it did.
__attribute__((target("avx2"))) int MatrixTrcOfBytesAvx2(const double* matrix, const double (*trcOfByte)[256],
                                                         uint16_t* words, size_t stride, int count)
{
    int p = 0;
    for (; p + 4 <= count; p += 4) {
        uint16_t* c = words + size_t(p) * stride;
        __m256d v[3];
        for (int i = 0; i < 3; ++i) {
            const double* curve = trcOfByte[i];
            v[i] = _mm256_set_pd(curve[c[3 * stride + size_t(i)] / 257], curve[c[2 * stride + size_t(i)] / 257],
                                 curve[c[stride + size_t(i)] / 257], curve[c[i] / 257]);
        }
        for (int r = 0; r < 3; ++r) {
            __m256d sum = _mm256_setzero_pd();
            for (int k = 0; k < 3; ++k) sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(matrix[3 * r + k]), v[k]));
            __m256d t = _mm256_add_pd(_mm256_mul_pd(sum, _mm256_set1_pd(32767.5)), _mm256_set1_pd(0.5));
            t = _mm256_min_pd(_mm256_max_pd(t, _mm256_setzero_pd()), _mm256_set1_pd(65535.0));
            alignas(16) int32_t codes[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm256_cvttpd_epi32(t));
            for (int k = 0; k < 4; ++k) c[size_t(k) * stride + size_t(r)] = uint16_t(codes[k]);
        }
    }
    return p;
}
} // namespace
#endif

void IccEvalMatrixTrcForwardRun(const IccMatrixTrcData* data, uint16_t* words, size_t stride, int count,
                                IccStageFlags flags, bool skipPerceptualBlack, const double (*trcOfByte)[256],
                                double* scratch)
{
    int p = 0;
#if defined(VANTARIS_X86_AVX2)
    if (trcOfByte != nullptr && (flags & kIccPartMiddle) && CpuHasAvx2())
        p = MatrixTrcOfBytesAvx2(data->matrix, trcOfByte, words, stride, count);
#endif
    for (; p < count; ++p) {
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
    if (IccShaperMovesPerceptualBlack(skipPerceptualBlack, data->perceptual, flags & kIccPartOutput))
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
    // XYZ goes straight through: no copies of values just stored, which a
    // wider load would wait for.
    double value[3], xyz[3], moved[3];
    DecodeLabOrXyz(lab, words, value);
    if (lab) ColorXYZFromLab(value, ColorReferenceWhite(), xyz);
    const double* from = lab ? xyz : value;
    for (int i = 0; i < 3; ++i)
        moved[i] = toVersion4 ? from[i] * kIccToVersion4BlackScale[i] + kIccEnginePerceptualBlack[i]
                              : (from[i] - kIccEnginePerceptualBlack[i]) * kIccToVersion2BlackScale[i];
    if (lab) {
        ColorXYZToLab(moved, ColorReferenceWhite(), value);
        EncodeLabOrXyz(true, value, words);
    } else {
        EncodeLabOrXyz(false, moved, words);
    }
    return kStatusOk;
}

void IccResetTrcMemo(IccTrcMemo* memo)
{
    for (auto& channel : memo->words)
        for (uint32_t& word : channel) word = kIccTrcMemoEmpty;
}

StatusCode IccEvalMatrixTrcForward(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                   IccStageFlags flags, bool skipPerceptualBlack)
{
    return IccEvalMatrixTrcForwardMemo(data, in, out, flags, skipPerceptualBlack, nullptr);
}

StatusCode IccEvalMatrixTrcForwardMemo(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                       IccStageFlags flags, bool skipPerceptualBlack, IccTrcMemo* memo)
{
    // In place on out: every step reads its words before it writes them.
    IccCopyWords(in, out);
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = out[i] * kIccInverseWord;
    if (flags & kIccPartMiddle) {
        for (int i = 0; i < 3; ++i) {
            if (memo == nullptr) {
                v[i] = IccEvalTrc(v[i], &data->trc[i]);
                continue;
            }
            // The slot of a word is its top six bits: grid levels of up to
            // 65 points each have their own.
            const int slot = out[i] >> 10;
            if (memo->words[i][slot] != out[i]) {
                memo->words[i][slot] = out[i];
                memo->values[i][slot] = IccEvalTrc(v[i], &data->trc[i]);
            }
            v[i] = memo->values[i][slot];
        }
        IccMatMulVec3(data->matrix, v, v);
        for (int i = 0; i < 3; ++i) out[i] = IccQuantizeWord(v[i] * 32767.5 + 0.5); // XYZ, 1.0 is Y = 100
    } else {
        for (int i = 0; i < 3; ++i) out[i] = IccQuantizeWord(v[i] * 65535.0 + 0.5);
    }
    // The words leaving are XYZ words whatever the header's connection space says.
    return IccAdjustPerceptualBlack(
        IccShaperMovesPerceptualBlack(skipPerceptualBlack, data->perceptual, flags & kIccPartOutput),
        true, out, kColorXYZ);
}

StatusCode IccEvalMatrixTrcInverse(const IccMatrixTrcData* data, const uint16_t* in, uint16_t* out,
                                   IccStageFlags flags, bool skipPerceptualBlack)
{
    IccCopyWords(in, out);
    StatusCode status = IccAdjustPerceptualBlack(
        IccShaperMovesPerceptualBlack(skipPerceptualBlack, data->perceptual, flags & kIccPartInput),
        false, out, kColorXYZ);
    if (status != kStatusOk) return status;
    double v[3];
    if (flags & kIccPartMiddle) {
        for (int i = 0; i < 3; ++i) v[i] = out[i] * kIccInverseXyzWord;
        IccMatMulVec3(data->matrix, v, v);
        for (int i = 0; i < 3; ++i) v[i] = IccEvalInverseTrc(v[i], &data->trc[i]);
    } else {
        for (int i = 0; i < 3; ++i) v[i] = out[i] * kIccInverseWord;
    }
    for (int i = 0; i < 3; ++i) out[i] = IccQuantizeWord(v[i] * 65535.0 + 0.5);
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
        IccShaperMovesPerceptualBlack(skipPerceptualBlack, data->perceptual, flags & kIccPartOutput),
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
        IccShaperMovesPerceptualBlack(skipPerceptualBlack, data->perceptual, flags & kIccPartInput),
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
    IccCopyWords(in, out);
    StatusCode status = kStatusOk;
    if ((flags & kIccPartMiddle) && data->fromSpace != data->toSpace)
        status = IccConvertWords(data->fromSpace, data->toSpace, out); // unchanged when it fails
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
