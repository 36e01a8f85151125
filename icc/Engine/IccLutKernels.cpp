// The arithmetic of LUT stages: the legacy 'mft1'/'mft2' layout with its
// version-2 Lab encoding, the 'mAB '/'mBA ' element orders, and the
// interpolation of the CLUT: tetrahedral for three inputs not indexed by Lab,
// else n-linear over the 2^n corners of a cell.
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageConstants.h"
#include "icc/Engine/IccStageKernelSupport.h"
#include "icc/Engine/IccStageRead.h"
#include "foundation/System/CpuFeatures.h"

#include <cstring>
#if defined(VANTARIS_X86_AVX2)
#include <immintrin.h>
#endif
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Each of n values through curve i of the set.
void ApplyCurves(const IccCurveSet& set, double* v, int n)
{
    for (int i = 0; i < n; ++i) {
        // Tables, the common kind, without the call.
        if (set.paramKind[i] == 0 && set.counts[i] > 2)
            v[i] = IccTableCurveAt(IccClamp01(v[i]), set.counts[i], set.values + set.offsets[i]);
        else
            v[i] = IccEvalCurveSetMember(&set, i, v[i]);
    }
}

// The 3 x 3 matrix and its offsets on the first three values, each clamped.
void ApplyMatrix(const IccLutData* data, double* v)
{
    double product[3];
    IccMatMulVec3(data->matrix, v, product);
    for (int i = 0; i < 3; ++i) v[i] = IccClamp01(product[i] + data->matrix[9 + i]);
}

// A CLUT word, already in host order (as IccLoadU16, but inline in the
// interpolation's inner loop).
inline uint16_t LoadWord(const uint8_t* at)
{
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// The CLUT entries of count corners summed by their weights: corner by
// corner, so that each corner's outputs are read in one run; every output
// sums its corners in the order m = 0, 1, ... kOutputs is the output count,
// or 0 for outputs.
template <bool kSixteenBit, int kOutputs>
void SumCorners(const uint8_t* entries, const double* weights, const uint32_t* corners, int count, int outputs,
                double* out)
{
    const int n = kOutputs > 0 ? kOutputs : outputs;
    double sums[kIccStageChannels] = {};
    for (int m = 0; m < count; ++m) {
        const double w = weights[m];
        const uint32_t at = corners[m];
        for (int o = 0; o < n; ++o) {
            const double entry = kSixteenBit ? LoadWord(entries + 2 * (uint64_t(at) + uint32_t(o))) : entries[at + o];
            sums[o] += w * entry;
        }
    }
    for (int o = 0; o < n; ++o) out[o] = kSixteenBit ? sums[o] * kIccInverseWord : sums[o] / 255.0;
}

#if defined(__SSE2__)
// Two consecutive 16-bit entries as the two lanes of a vector.
inline __m128d LoadTwoWords(const uint8_t* at)
{
    uint32_t pair;
    std::memcpy(&pair, at, sizeof pair);
    return _mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_cvtsi32_si128(int(pair)), _mm_setzero_si128()));
}

// SumCorners for 16-bit entries and three or four outputs, two outputs to a
// vector: each lane takes the scalar loop's products and sums in its order,
// so the results are the same to the last bit.
template <int kOutputs>
void SumCornerWords(const uint8_t* entries, const double* weights, const uint32_t* corners, int count, double* out)
{
    static_assert(kOutputs == 3 || kOutputs == 4);
    __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
    double third = 0.0;
    for (int m = 0; m < count; ++m) {
        const __m128d w = _mm_set1_pd(weights[m]);
        const uint8_t* at = entries + 2 * uint64_t(corners[m]);
        low = _mm_add_pd(low, _mm_mul_pd(w, LoadTwoWords(at)));
        if constexpr (kOutputs == 4) high = _mm_add_pd(high, _mm_mul_pd(w, LoadTwoWords(at + 4)));
        else third += weights[m] * double(LoadWord(at + 4));
    }
    double sums[4];
    _mm_storeu_pd(sums, low);
    _mm_storeu_pd(sums + 2, high);
    if constexpr (kOutputs == 3) sums[2] = third;
    for (int o = 0; o < kOutputs; ++o) out[o] = sums[o] * kIccInverseWord;
}
#endif

template <bool kSixteenBit>
void InterpolateClut(const IccLutData* data, const double* in, double* out)
{
    const int inputs = data->inputs, outputs = data->outputs;
    // The cell of each input and the colour's fraction of it.
    uint32_t low[kIccStageChannels];
    double fraction[kIccStageChannels];
    for (int j = 0; j < inputs; ++j) {
        const int grid = data->gridPoints[j];
        const double c = (grid - 1) * in[j];
        int q = 0;
        double f = 0.0;
        if (c > 0.0) { // also keeps NaN in the first cell
            q = c < grid - 1 ? int(c) : grid - 1;
            f = c - q;
            if (q >= grid - 1) { // 1.0 falls into the last cell
                q = grid - 2;
                f = 1.0;
            }
        }
        low[j] = uint32_t(q) * data->strides[j];
        fraction[j] = f;
    }
    double weights[1 << kIccStageChannels];
    uint32_t corners[1 << kIccStageChannels];
    int count = 1;
    if (!data->tetrahedral && inputs == 3) {
        // The n-linear weights below, unrolled for three inputs: corner
        // 4 b0 + 2 b1 + b2 weighs ((g0 g1) g2), g the fraction or its
        // complement, multiplied in that order.
        const double f0 = fraction[0], f1 = fraction[1], f2 = fraction[2];
        const double g0[2] = {1.0 - f0, f0}, g1[2] = {1.0 - f1, f1}, g2[2] = {1.0 - f2, f2};
        const uint32_t s0 = data->strides[0], s1 = data->strides[1], s2 = data->strides[2];
        for (int m = 0; m < 8; ++m) {
            const int b0 = m >> 2, b1 = (m >> 1) & 1, b2 = m & 1;
            weights[m] = 1.0 * g0[b0] * g1[b1] * g2[b2];
            corners[m] = low[0] + low[1] + low[2] + (b0 ? s0 : 0u) + (b1 ? s1 : 0u) + (b2 ? s2 : 0u);
        }
        count = 8;
    } else if (data->tetrahedral && inputs == 3) {
        // From the cell's low corner to its high corner, one input at a
        // time in order of decreasing fraction; ties take the earlier input
        // first (the corner between them then weighs nothing).
        int order[3] = {0, 1, 2};
        for (int i = 1; i < 3; ++i)
            for (int j = i; j > 0 && fraction[order[j - 1]] < fraction[order[j]]; --j) std::swap(order[j - 1], order[j]);
        corners[0] = low[0] + low[1] + low[2];
        weights[0] = 1.0 - fraction[order[0]];
        for (int k = 0; k < 3; ++k) {
            corners[k + 1] = corners[k] + data->strides[order[k]];
            weights[k + 1] = fraction[order[k]] - (k < 2 ? fraction[order[k + 1]] : 0.0);
        }
        count = 4;
    } else {
        // Corner weights and entry offsets, built input by input: corner m
        // has bit (inputs - 1 - j) set when it takes the upper node of input j.
        weights[0] = 1.0;
        corners[0] = 0;
        for (int j = 0; j < inputs; ++j) {
            const double f = fraction[j];
            for (int m = count - 1; m >= 0; --m) {
                const double w = weights[m];
                const uint32_t at = corners[m] + low[j];
                weights[2 * m] = w * (1.0 - f);
                corners[2 * m] = at;
                weights[2 * m + 1] = w * f;
                corners[2 * m + 1] = at + data->strides[j];
            }
            count *= 2;
        }
    }
    // The usual output counts have sums of their own, held in registers.
#if defined(__SSE2__)
    if constexpr (kSixteenBit) {
        if (outputs == 3) return SumCornerWords<3>(data->clutData, weights, corners, count, out);
        if (outputs == 4) return SumCornerWords<4>(data->clutData, weights, corners, count, out);
    }
#endif
    switch (outputs) {
    case 3: SumCorners<kSixteenBit, 3>(data->clutData, weights, corners, count, outputs, out); break;
    case 4: SumCorners<kSixteenBit, 4>(data->clutData, weights, corners, count, outputs, out); break;
    default: SumCorners<kSixteenBit, 0>(data->clutData, weights, corners, count, outputs, out); break;
    }
}

void EvalClut(const IccLutData* data, double* v)
{
    double out[kIccStageChannels];
    IccEvalStageClut(data, v, out);
    for (int o = 0; o < data->outputs; ++o) v[o] = out[o];
}

// A curve set the four-wide kernel can run: off, or tables of more than two
// samples for its first n curves.
bool TablesOnly(const IccCurveSet& set, int n)
{
    if (!set.active) return true;
    for (int i = 0; i < n; ++i)
        if (set.paramKind[i] != 0 || set.counts[i] <= 2) return false;
    return true;
}

// The whole of a legacy LUT stage with three inputs, no matrix and an
// n-linear CLUT: the common shape of a printer profile's B2A tag.
bool MftRunFits(const IccLutData* data, IccStageFlags flags)
{
    return data->legacy && flags == kIccPartsAll && !data->matrixActive && data->inputs == 3 && !data->tetrahedral &&
           data->outputs >= 1 && data->outputs <= 8 && data->clutEntries < (1u << 29) && TablesOnly(data->inputCurves, 3) &&
           TablesOnly(data->outputCurves, data->outputs);
}

#if defined(VANTARIS_X86_AVX2)
// IccTableCurveAt on four values.
__attribute__((target("avx2"), always_inline)) inline __m256d TableCurve4(__m256d x, uint32_t n, const double* samples)
{
    x = _mm256_min_pd(_mm256_max_pd(x, _mm256_setzero_pd()), _mm256_set1_pd(1.0));  // IccClamp01
    const __m256d t = _mm256_mul_pd(x, _mm256_set1_pd(double(n - 1)));
    const __m128i i = _mm_min_epi32(_mm256_cvttpd_epi32(t), _mm_set1_epi32(int32_t(n - 2)));
    // Scalar loads: gathers are slow on some processors of this class.
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), i);
    const __m256d low = _mm256_set_pd(samples[at[3]], samples[at[2]], samples[at[1]], samples[at[0]]);
    const __m256d high = _mm256_set_pd(samples[at[3] + 1], samples[at[2] + 1], samples[at[1] + 1], samples[at[0] + 1]);
    return _mm256_add_pd(low, _mm256_mul_pd(_mm256_sub_pd(high, low), _mm256_sub_pd(t, _mm256_cvtepi32_pd(i))));
}

// The bytes of a whole CLUT entry as one integer, host order.
template <typename Entry>
inline Entry LoadEntry(const uint8_t* at)
{
    Entry v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// IccToWord of four values: NaN and below 0 give 0, 65535 and above 65535.
__attribute__((target("avx2"), always_inline)) inline __m128i ToWords4(__m256d v)
{
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(65535.0)));
}

// IccEvalMftStage on colours in fours, for the stages MftRunFits accepts:
// each lane does the scalar kernel's operations in its order (no fused
// multiply-add is enabled here), so each colour gets the same words.
// Answers how many colours it did.
template <bool kSixteenBit, int kOutputs>
__attribute__((target("avx2"))) int MftRunAvx2(const IccLutData* data, ColorDataType inSpace, ColorDataType outSpace,
                                               uint16_t* words, size_t stride, int count)
{
    const bool legacyLab = data->sixteenBitCurves != 0;
    const __m256d scale = _mm256_set1_pd(inSpace == kColorLab && legacyLab ? 1.0 / kIccLegacyLabFactor : kIccInverseWord);
    const bool labOut = outSpace == kColorLab && legacyLab;
    // Four outputs, the usual count, are known while compiling, so that
    // their sums stay in registers.
    const int outputs = kOutputs > 0 ? kOutputs : data->outputs;
    const uint8_t* entries = data->clutData;
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    int p = 0;
    for (; p + 4 <= count; p += 4) {
        uint16_t* c0 = words + size_t(p) * stride;
        uint16_t* colour[4] = {c0, c0 + stride, c0 + 2 * stride, c0 + 3 * stride};
        __m256d g[3][2];
        __m128i low = _mm_setzero_si128();
        for (int j = 0; j < 3; ++j) {
            __m256d x = _mm256_mul_pd(
                _mm256_set_pd(double(colour[3][j]), double(colour[2][j]), double(colour[1][j]), double(colour[0][j])),
                scale);
            if (data->inputCurves.active)
                x = TableCurve4(x, data->inputCurves.counts[j], data->inputCurves.values + data->inputCurves.offsets[j]);
            // InterpolateClut's cell and fraction: 0 and 0 unless above 0,
            // the last cell and 1 from the last node on.
            const int grid = data->gridPoints[j];
            const __m256d last = _mm256_set1_pd(double(grid - 1));
            const __m256d c = _mm256_mul_pd(last, x);
            const __m256d above = _mm256_cmp_pd(c, zero, _CMP_GT_OQ);
            const __m256d inside = _mm256_cmp_pd(c, last, _CMP_LT_OQ);
            const __m128i truncated = _mm256_cvttpd_epi32(c);
            const __m256d fraction = _mm256_sub_pd(c, _mm256_cvtepi32_pd(truncated));
            __m256d f = _mm256_blendv_pd(one, fraction, inside);
            f = _mm256_and_pd(f, above);
            const __m128i insideWords = _mm256_cvtpd_epi32(_mm256_and_pd(inside, one));   // 1 or 0 per lane
            const __m128i aboveWords = _mm256_cvtpd_epi32(_mm256_and_pd(above, one));
            __m128i q = _mm_blendv_epi8(_mm_set1_epi32(grid - 2), truncated, _mm_cmpeq_epi32(insideWords, _mm_set1_epi32(1)));
            q = _mm_and_si128(q, _mm_cmpeq_epi32(aboveWords, _mm_set1_epi32(1)));
            low = _mm_add_epi32(low, _mm_mullo_epi32(q, _mm_set1_epi32(int32_t(data->strides[j]))));
            g[j][0] = _mm256_sub_pd(one, f);
            g[j][1] = f;
        }
        __m256d sums[8];
        for (int o = 0; o < outputs; ++o) sums[o] = zero;
        for (int m = 0; m < 8; ++m) {
            const int b0 = m >> 2, b1 = (m >> 1) & 1, b2 = m & 1;
            const __m256d w = _mm256_mul_pd(_mm256_mul_pd(g[0][b0], g[1][b1]), g[2][b2]);
            const uint32_t step = (b0 ? data->strides[0] : 0u) + (b1 ? data->strides[1] : 0u) + (b2 ? data->strides[2] : 0u);
            alignas(16) uint32_t at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi32(low, _mm_set1_epi32(int32_t(step))));
            if (outputs == 4) {
                // The corner's four outputs in one load per colour: four
                // bytes, or four words (whole entries, so nothing past the
                // table).
                __m128i parts[4];
                if (kSixteenBit) {
                    const __m256i entry = _mm256_set_epi64x(LoadEntry<int64_t>(entries + 2 * size_t(at[3])),
                                                            LoadEntry<int64_t>(entries + 2 * size_t(at[2])),
                                                            LoadEntry<int64_t>(entries + 2 * size_t(at[1])),
                                                            LoadEntry<int64_t>(entries + 2 * size_t(at[0])));
                    const __m256i lowHalves = _mm256_set_epi32(0, 0, 0, 0, 6, 4, 2, 0);
                    const __m256i highHalves = _mm256_set_epi32(0, 0, 0, 0, 7, 5, 3, 1);
                    const __m128i first = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(entry, lowHalves));
                    const __m128i second = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(entry, highHalves));
                    const __m128i mask = _mm_set1_epi32(0xFFFF);
                    parts[0] = _mm_and_si128(first, mask);
                    parts[1] = _mm_srli_epi32(first, 16);
                    parts[2] = _mm_and_si128(second, mask);
                    parts[3] = _mm_srli_epi32(second, 16);
                } else {
                    const __m128i entry = _mm_set_epi32(LoadEntry<int32_t>(entries + at[3]), LoadEntry<int32_t>(entries + at[2]),
                                                        LoadEntry<int32_t>(entries + at[1]), LoadEntry<int32_t>(entries + at[0]));
                    const __m128i mask = _mm_set1_epi32(0xFF);
                    for (int o = 0; o < 4; ++o) parts[o] = _mm_and_si128(_mm_srli_epi32(entry, 8 * o), mask);
                }
                for (int o = 0; o < 4; ++o) sums[o] = _mm256_add_pd(sums[o], _mm256_mul_pd(w, _mm256_cvtepi32_pd(parts[o])));
                continue;
            }
            for (int o = 0; o < outputs; ++o) {
                auto entry = [&](int k) {
                    return kSixteenBit ? double(LoadWord(entries + 2 * (uint64_t(at[k]) + uint32_t(o))))
                                       : double(entries[at[k] + uint32_t(o)]);
                };
                sums[o] = _mm256_add_pd(sums[o], _mm256_mul_pd(w, _mm256_set_pd(entry(3), entry(2), entry(1), entry(0))));
            }
        }
        for (int o = 0; o < outputs; ++o) {
            __m256d v = kSixteenBit ? _mm256_mul_pd(sums[o], _mm256_set1_pd(kIccInverseWord))
                                    : _mm256_div_pd(sums[o], _mm256_set1_pd(255.0));
            if (data->outputCurves.active)
                v = TableCurve4(v, data->outputCurves.counts[o], data->outputCurves.values + data->outputCurves.offsets[o]);
            const __m128i codes = labOut ? ToWords4(_mm256_mul_pd(_mm256_min_pd(v, _mm256_set1_pd(kIccLegacyLabClamp)),
                                                                  _mm256_set1_pd(kIccLegacyLabFactor)))
                                         : ToWords4(_mm256_mul_pd(v, _mm256_set1_pd(65535.0)));
            alignas(16) int32_t out[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), codes);
            for (int k = 0; k < 4; ++k) colour[k][o] = uint16_t(out[k]);
        }
    }
    return p;
}
#endif

} // namespace

void IccEvalStageClut(const IccLutData* data, const double* in, double* out)
{
    if (data->clutSixteenBit) InterpolateClut<true>(data, in, out);
    else InterpolateClut<false>(data, in, out);
}

StatusCode IccEvalMftStage(const IccLutData* data, ColorDataType inSpace, ColorDataType outSpace,
                           const uint16_t* in, uint16_t* out, IccStageFlags flags)
{
    int n = flags & (kIccPartInput | kIccPartMiddle) ? data->inputs : data->outputs;
    if (data->matrixActive && flags == kIccPartInput) {
        IccCopyWords(in, out);
        return kStatusOk;
    }
    double v[kIccStageChannels];
    // 'mft2' holds Lab in the legacy 16-bit encoding (L 100 at 0xFF00);
    // 'mft1' in 8 bits, where L 100 is 255 and a* = b* = 0 is 128, the
    // engine word's own proportions.
    const bool legacyLab = data->sixteenBitCurves != 0;
    const double scale = inSpace == kColorLab && legacyLab ? 1.0 / kIccLegacyLabFactor : kIccInverseWord;
    for (int i = 0; i < n; ++i) v[i] = in[i] * scale;
    const bool matrixApplied = data->matrixActive && (flags & (kIccPartInput | kIccPartMiddle));
    if (matrixApplied) {
        double product[3];
        IccMatMulVec3(data->matrix, v, product);
        std::memcpy(v, product, sizeof product);
        for (int i = 0; i < n; ++i) v[i] = IccClamp01(v[i]);
    }
    // The input tables follow the matrix. When the matrix runs in the middle
    // part alone (a table sampled with separate input curves, whose input
    // part passes the words on), the tables go with it, or they would be
    // applied nowhere.
    const bool inputTables = (flags & kIccPartInput) || (matrixApplied && (flags & kIccPartMiddle));
    if (inputTables && data->inputCurves.active) ApplyCurves(data->inputCurves, v, n);
    if (flags & kIccPartMiddle) {
        EvalClut(data, v);
        n = data->outputs;
    }
    if ((flags & kIccPartOutput) && data->outputCurves.active) {
        if (n != data->outputs) return kStatusMatchOutChanMismatch;
        ApplyCurves(data->outputCurves, v, n);
    }
    // Out is written only now: a failure above leaves it as it was.
    IccCopyWords(in, out);
    for (int i = 0; i < n; ++i) {
        if (outSpace == kColorLab && legacyLab) {
            const double clamped = v[i] < kIccLegacyLabClamp ? v[i] : kIccLegacyLabClamp;
            out[i] = IccToWord(clamped * kIccLegacyLabFactor);
        } else {
            out[i] = IccToWord(v[i] * 65535.0);
        }
    }
    return kStatusOk;
}

StatusCode IccEvalLutAtoB(const IccLutData* data, double* v, uint16_t* out, IccStageFlags flags)
{
    int n = data->inputs;
    if ((flags & kIccPartInput) && data->inputCurves.active) ApplyCurves(data->inputCurves, v, n);
    // The input part alone leaves every input channel; later parts hold the outputs.
    if (data->clutPresent && (flags & (kIccPartMiddle | kIccPartOutput))) {
        if (flags & kIccPartMiddle) EvalClut(data, v);
        n = data->outputs;
    }
    if (flags & kIccPartMiddle) {
        if (data->middleCurves.active) ApplyCurves(data->middleCurves, v, n);
        if (data->matrixActive) {
            if (n != 3) return data->clutPresent ? kStatusMatchOutChanMismatch : kStatusMatchInChanMismatch;
            ApplyMatrix(data, v);
        }
    }
    if ((flags & kIccPartOutput) && data->outputCurves.active) {
        if (n != data->outputs) return kStatusMatchOutChanMismatch;
        ApplyCurves(data->outputCurves, v, n);
    }
    for (int i = 0; i < n; ++i) out[i] = IccToWord(v[i] * 65535.0);
    return kStatusOk;
}

StatusCode IccEvalLutBtoA(const IccLutData* data, double* v, uint16_t* out, IccStageFlags flags)
{
    int n = data->inputs;
    if ((flags & kIccPartInput) && data->inputCurves.active) ApplyCurves(data->inputCurves, v, n);
    if (flags & kIccPartMiddle) {
        if (data->matrixActive) {
            if (n != 3) return kStatusMatchInChanMismatch;
            ApplyMatrix(data, v);
        }
        if (data->middleCurves.active) ApplyCurves(data->middleCurves, v, n);
    }
    // The input part alone leaves every input channel; later parts hold the outputs.
    if (data->clutPresent && (flags & (kIccPartMiddle | kIccPartOutput))) {
        if (flags & kIccPartMiddle) EvalClut(data, v);
        n = data->outputs;
    }
    if ((flags & kIccPartOutput) && data->outputCurves.active) {
        if (n != data->outputs) return kStatusMatchOutChanMismatch;
        ApplyCurves(data->outputCurves, v, n);
    }
    for (int i = 0; i < n; ++i) out[i] = IccToWord(v[i] * 65535.0);
    return kStatusOk;
}

StatusCode IccEvalLutStage(const IccMatchStage* stage, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                           bool skipPerceptualBlack)
{
    ColorDataType inSpace = 0, outSpace = 0;
    if (stage->data.lut.legacy) IccGetStageSpaces(stage, flags, &inSpace, &outSpace);
    return IccEvalLutStageOnSides(stage, IccGetPCS(stage->profile), inSpace, outSpace, in, out, flags,
                                  skipPerceptualBlack);
}

namespace {

// A version-2 perceptual table moves the black (a version-4 one is referred
// to the engine's version-4 perceptual black already), and only where the
// connection side holds colorimetric words: a device link's second side is
// a device space.
bool MovesPerceptualBlack(const IccLutData* data, ColorDataType connection, bool skipPerceptualBlack)
{
    const bool colorimetric = connection == kColorLab || connection == kColorXYZ;
    return colorimetric && !skipPerceptualBlack && data->isVersion2 && data->perceptualTag;
}

// The table itself on one colour's words, in place.
StatusCode EvalLutKernel(const IccLutData* data, ColorDataType inSpace, ColorDataType outSpace, uint16_t* words,
                         IccStageFlags flags)
{
    if (data->legacy) return IccEvalMftStage(data, inSpace, outSpace, words, words, flags);
    double v[kIccStageChannels];
    const int n = data->inputs > data->outputs ? data->inputs : data->outputs;
    for (int i = 0; i < n; ++i) v[i] = words[i] * kIccInverseWord;
    return data->forward ? IccEvalLutAtoB(data, v, words, flags) : IccEvalLutBtoA(data, v, words, flags);
}

} // namespace

StatusCode IccEvalLutStageOnSides(const IccMatchStage* stage, ColorDataType connection, ColorDataType inSpace,
                                  ColorDataType outSpace, const uint16_t* in, uint16_t* out, IccStageFlags flags,
                                  bool skipPerceptualBlack)
{
    const IccLutData* data = &stage->data.lut;
    // In place on out: every step reads its words before it writes them.
    IccCopyWords(in, out);
    uint16_t* words = out;
    const bool black = MovesPerceptualBlack(data, connection, skipPerceptualBlack);
    StatusCode status = IccAdjustPerceptualBlack(black && !data->forward && (flags & kIccPartInput), false,
                                                 words, connection);
    if (status == kStatusOk) status = EvalLutKernel(data, inSpace, outSpace, words, flags);
    if (status == kStatusOk)
        status = IccAdjustPerceptualBlack(black && data->forward && (flags & kIccPartOutput), true, words, connection);
    return status;
}

StatusCode IccEvalLutStageRun(const IccMatchStage* stage, ColorDataType connection, ColorDataType inSpace,
                              ColorDataType outSpace, uint16_t* words, size_t stride, int count, IccStageFlags flags,
                              bool skipPerceptualBlack, double* scratch)
{
    const IccLutData* data = &stage->data.lut;
    const bool black = MovesPerceptualBlack(data, connection, skipPerceptualBlack);
    if (black && !data->forward && (flags & kIccPartInput))
        IccAdjustPerceptualBlackRun(false, words, stride, count, connection, scratch);
    int p = 0;
#if defined(VANTARIS_X86_AVX2)
    if (CpuHasAvx2() && MftRunFits(data, flags))
        p = data->outputs == 4
                ? (data->clutSixteenBit ? MftRunAvx2<true, 4>(data, inSpace, outSpace, words, stride, count)
                                        : MftRunAvx2<false, 4>(data, inSpace, outSpace, words, stride, count))
                : (data->clutSixteenBit ? MftRunAvx2<true, 0>(data, inSpace, outSpace, words, stride, count)
                                        : MftRunAvx2<false, 0>(data, inSpace, outSpace, words, stride, count));
#endif
    for (; p < count; ++p)
        if (StatusCode status = EvalLutKernel(data, inSpace, outSpace, words + size_t(p) * stride, flags);
            status != kStatusOk)
            return status;
    if (black && data->forward && (flags & kIccPartOutput))
        IccAdjustPerceptualBlackRun(true, words, stride, count, connection, scratch);
    return kStatusOk;
}
