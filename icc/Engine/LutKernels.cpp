// Applying a lookup table to pixel rows: simplex interpolation over n + 1
// vertices of the grid cell, in integers, with the common 3- and 4-input
// shapes compiled for their channel counts so the loops unroll, rows worked
// in blocks of pixels pass by pass, 8-bit samples located in the grid once
// per row, and 3-input grids interpolated in vector registers. Every kernel
// gives the same integers as the plain walk.
#include "icc/Engine/Lut.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The table's fields a row reads, copied once so that writes through the
// output samples (which may alias anything) do not force them to be reloaded.
struct Kernel {
    const uint16_t* inputTables;
    const uint8_t* outputTables;
    const uint32_t* outputTableStart;
    const uint16_t* grid;
    const int32_t (*offsets)[kLutMaxGridPoints];
    uint32_t inEntries, outEntries, shift, mask;
    bool inputTablesSet, outputTablesSet;
    int inputs, outputs;
};

// Where one input sample puts a pixel: the grid offset of its cell along
// that input, and its fraction of the cell (mask + 1 for 0xFFFF, which lies
// on the last node).
struct Axis {
    int32_t base;
    uint32_t fraction;
};

template <typename Sample>
Axis Locate(const Kernel& k, int input, Sample sample)
{
    uint32_t v;
    if (k.inputTablesSet) v = k.inputTables[size_t(input) * k.inEntries + sample];
    else v = sizeof(Sample) == 1 ? uint32_t(sample) * 257u : uint32_t(sample);
    return {k.offsets[input][v >> k.shift], v == 0xFFFF ? k.mask + 1 : (v & k.mask)};
}

// Output o's interpolated value through its table, or shortened to the
// sample size.
template <typename Sample>
Sample Emit(const Kernel& k, int o, uint32_t value)
{
    if (!k.outputTablesSet) return Sample(sizeof(Sample) == 1 ? value >> 8 : value);
    const size_t at = size_t(k.outputTableStart[o]) + value;
    if constexpr (sizeof(Sample) == 1) return k.outputTables[at];
    else return reinterpret_cast<const uint16_t*>(k.outputTables)[at];
}

// One pixel of any shape: the inputs sorted by decreasing fraction, then
// the walk from the cell's base node along them.
template <typename Sample>
void InterpolatePixel(const Kernel& k, const Sample* in, Sample* out)
{
    uint32_t fraction[kLutMaxChannels + 1] = {};
    int order[kLutMaxChannels] = {};
    int32_t base = 0;
    for (int i = 0; i < k.inputs; ++i) {
        const Axis axis = Locate(k, i, in[i]);
        base += axis.base;
        fraction[i] = axis.fraction;
        // Insertion by decreasing fraction.
        int j = i;
        for (; j > 0 && fraction[order[j - 1]] < fraction[i]; --j) order[j] = order[j - 1];
        order[j] = i;
    }
    uint32_t sum[kLutMaxChannels];
    const uint16_t* vertex = k.grid + base;
    uint32_t weight = k.mask + 1 - fraction[order[0]];
    for (int o = 0; o < k.outputs; ++o) sum[o] = weight * vertex[o];
    for (int j = 0; j < k.inputs; ++j) {
        vertex += k.offsets[order[j]][1];
        weight = fraction[order[j]] - (j + 1 < k.inputs ? fraction[order[j + 1]] : 0);
        for (int o = 0; o < k.outputs; ++o) sum[o] += weight * vertex[o];
    }
    for (int o = 0; o < k.outputs; ++o) out[o] = Emit<Sample>(k, o, sum[o] >> k.shift);
}

// The fixed shapes: the simplex walk with the inputs ranked by comparisons
// rather than sorted, so that no branch depends on the pixel, and with the
// channel counts known so that every loop unrolls. Ties rank the earlier
// input first; with equal fractions the vertex between them weighs 0.
template <int NIn, int NOut>
void InterpolateFixed(const Kernel& k, const Axis* axes, uint32_t* values)
{
    int32_t base = 0;
#pragma GCC unroll 8
    for (int i = 0; i < NIn; ++i) base += axes[i].base;
    uint32_t fraction[NIn + 1];
    int32_t step[NIn];
#pragma GCC unroll 8
    for (int i = 0; i < NIn; ++i) {
        int rank = 0;
#pragma GCC unroll 8
        for (int j = 0; j < NIn; ++j) {
            if (j < i) rank += axes[j].fraction >= axes[i].fraction;
            else if (j > i) rank += axes[j].fraction > axes[i].fraction;
        }
        fraction[rank] = axes[i].fraction;
        step[rank] = k.offsets[i][1];
    }
    fraction[NIn] = 0;
    const uint16_t* vertex = k.grid + base;
    uint32_t weight = k.mask + 1 - fraction[0];
    uint32_t sum[NOut];
#pragma GCC unroll 8
    for (int o = 0; o < NOut; ++o) sum[o] = weight * vertex[o];
#pragma GCC unroll 8
    for (int j = 0; j < NIn; ++j) {
        vertex += step[j];
        weight = fraction[j] - fraction[j + 1];
#pragma GCC unroll 8
        for (int o = 0; o < NOut; ++o) sum[o] += weight * vertex[o];
    }
#pragma GCC unroll 8
    for (int o = 0; o < NOut; ++o) values[o] = sum[o] >> k.shift;
}

Kernel KernelOf(const Lut* lut)
{
    return {lut->inputTables,  lut->outputTables,  lut->outputTableStart, lut->grid, lut->offsets,
            lut->inEntries,    lut->outEntries,    uint32_t(lut->shift), lut->mask,
            lut->inputTablesSet != 0, lut->outputTablesSet != 0, int(lut->inputs), int(lut->outputs)};
}

// Rows of 8-bit samples long enough to repay it locate every possible sample
// of each input once.
constexpr int32_t kLocateAllFrom = 256;

// Rows go in blocks of pixels, each in three passes: input samples to grid
// positions, positions to interpolated values, values through the output
// tables. Every pass has short chains of dependent loads and many
// independent ones, so the processor overlaps the table look-ups of many
// pixels rather than waiting for each pixel's input, grid and output
// look-ups in turn.
constexpr int kBlock = 64;

template <typename Sample, int NIn, int NOut, bool OutputTables, typename LocateSample, typename Interpolate>
StatusCode ApplyBlockedRow(const Kernel& k, int32_t count, const Sample* in, Sample* out, int32_t srcExtra,
                           int32_t dstExtra, LutProgress progress, LocateSample locate, Interpolate interpolate)
{
    constexpr int kValues = NOut < 4 ? 4 : NOut;  // room for a vector of four
    const size_t inStep = size_t(NIn + srcExtra), outStep = size_t(NOut + dstExtra);
    Axis axes[sizeof(Sample) == 1 ? 1 : kBlock][NIn];
    alignas(16) uint32_t values[kBlock][kValues];
    // Held apart from the kernel so that the pixel stores cannot make the
    // compiler read them again.
    size_t tableStart[NOut];
    for (int o = 0; o < NOut; ++o) tableStart[o] = OutputTables ? k.outputTableStart[o] : 0;
    StatusCode status = kStatusOk;
    for (int32_t first = 0; first < count; first += kBlock) {
        const int n = int(std::min<int32_t>(kBlock, count - first));
        // 8-bit samples are located from tables that stay in the nearest
        // cache, and go on to the grid at once; without output tables they
        // are written at once too. Otherwise the whole block is read before
        // any of it is written, which also keeps rows converted in place
        // right.
        if constexpr (sizeof(Sample) == 1 && !OutputTables) {
            for (int j = 0; j < n; ++j) {
                const Sample* pixel = in + size_t(j) * inStep;
                Axis pixelAxes[NIn];
#pragma GCC unroll 8
                for (int i = 0; i < NIn; ++i) pixelAxes[i] = locate(i, pixel[i]);
                interpolate(pixelAxes, values[0]);
                Sample* result = out + size_t(j) * outStep;
#pragma GCC unroll 8
                for (int o = 0; o < NOut; ++o) result[o] = Sample(values[0][o] >> 8);
            }
        } else if constexpr (sizeof(Sample) == 1) {
            for (int j = 0; j < n; ++j) {
                const Sample* pixel = in + size_t(j) * inStep;
                Axis pixelAxes[NIn];
#pragma GCC unroll 8
                for (int i = 0; i < NIn; ++i) pixelAxes[i] = locate(i, pixel[i]);
                interpolate(pixelAxes, values[j]);
            }
        } else {
            for (int j = 0; j < n; ++j) {
                const Sample* pixel = in + size_t(j) * inStep;
#pragma GCC unroll 8
                for (int i = 0; i < NIn; ++i) axes[j][i] = locate(i, pixel[i]);
            }
            for (int j = 0; j < n; ++j) interpolate(axes[j], values[j]);
        }
        for (int j = 0; j < (sizeof(Sample) == 1 && !OutputTables ? 0 : n); ++j) {
            Sample* pixel = out + size_t(j) * outStep;
#pragma GCC unroll 8
            for (int o = 0; o < NOut; ++o) {
                const uint32_t value = values[j][o];
                if constexpr (!OutputTables) pixel[o] = Sample(sizeof(Sample) == 1 ? value >> 8 : value);
                else if constexpr (sizeof(Sample) == 1) pixel[o] = k.outputTables[tableStart[o] + value];
                else pixel[o] = reinterpret_cast<const uint16_t*>(k.outputTables)[tableStart[o] + value];
            }
        }
        // Progress every 1024 pixels, at the first of them; blocks start on
        // multiples of 64.
        if (progress != nullptr && (first & 0x3FF) == 0) status = progress(first, count);
        in += size_t(n) * inStep;
        out += size_t(n) * outStep;
    }
    return status;
}

// A row through a blocked kernel, with 8-bit samples located beforehand when
// the row is long enough.
template <typename Sample, int NIn, int NOut, typename Interpolate>
StatusCode ApplyRow(const Kernel& k, int32_t count, const void* src, void* dst, int32_t srcExtra, int32_t dstExtra,
                    LutProgress progress, Interpolate interpolate)
{
    const auto* in = static_cast<const Sample*>(src);
    auto* out = static_cast<Sample*>(dst);
    auto run = [&](auto locate) {
        return k.outputTablesSet ? ApplyBlockedRow<Sample, NIn, NOut, true>(k, count, in, out, srcExtra, dstExtra,
                                                                            progress, locate, interpolate)
                                 : ApplyBlockedRow<Sample, NIn, NOut, false>(k, count, in, out, srcExtra, dstExtra,
                                                                             progress, locate, interpolate);
    };
    if (sizeof(Sample) == 1 && count >= kLocateAllFrom) {
        Axis located[NIn][256];
        for (int i = 0; i < NIn; ++i)
            for (int v = 0; v < 256; ++v) located[i][v] = Locate(k, i, Sample(v));
        return run([&located](int i, Sample s) { return located[i][s]; });
    }
    return run([&k](int i, Sample s) { return Locate(k, i, s); });
}

template <typename Sample, int NIn, int NOut>
StatusCode ApplyFixedRow(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra,
                         int32_t dstExtra, LutProgress progress)
{
    const Kernel k = KernelOf(lut);
    return ApplyRow<Sample, NIn, NOut>(k, count, src, dst, srcExtra, dstExtra, progress,
                                       [&k](const Axis* axes, uint32_t* values) {
                                           InterpolateFixed<NIn, NOut>(k, axes, values);
                                       });
}

#if defined(__SSE2__)
// Three inputs on a grid of 5 points or more (every weight then fits a signed
// 16-bit word): the tetrahedron chosen from three comparisons through a table
// of vertex offsets, the fractions sorted and the four vertices weighed in
// vector registers.
// The sum is the same integer as the plain walk's, so the results are too.
struct Tetrahedra {
    int32_t vertex1[8], vertex2[8], vertex3;  // grid offsets from the base node
    uint32_t one;                             // mask + 1, the weight of a whole cell
};

// Case index: bit 0 for x >= y, bit 1 for y >= z, bit 2 for x > z. Index 3
// comes only with three equal fractions, where any order serves, and 4
// cannot occur; ties may rank either way, as the vertex between two equal
// fractions weighs nothing.
Tetrahedra TetrahedraOf(const Kernel& k)
{
    const int32_t x = k.offsets[0][1], y = k.offsets[1][1], z = k.offsets[2][1];
    Tetrahedra t{};
    const int32_t first[8] = {z, z, y, x, x, x, y, x};
    const int32_t second[8] = {y, x, z, y, y, z, x, y};
    for (int c = 0; c < 8; ++c) {
        t.vertex1[c] = first[c];
        t.vertex2[c] = first[c] + second[c];
    }
    t.vertex3 = x + y + z;
    t.one = k.mask + 1;
    return t;
}

// The grid sum of one pixel for each output, before the shift: NOut of the
// four 32-bit lanes (the grid is padded so that reading a fourth sample of a
// 3-output node stays inside it).
template <int NOut>
inline __m128i TetrahedralSum(const Kernel& k, const Tetrahedra& t, const Axis& a, const Axis& b, const Axis& c)
{
    static_assert(NOut == 3 || NOut == 4);
    // The fractions as words (they fit: the grid has 5 points or more), sorted
    // by vector minimum and maximum, which no pixel can mispredict.
    const __m128i f = _mm_insert_epi16(_mm_cvtsi32_si128(int(a.fraction | b.fraction << 16)), int(c.fraction), 2);
    const __m128i rotated = _mm_shufflelo_epi16(f, _MM_SHUFFLE(3, 0, 2, 1));  // y, z, x
    // Lanes 0 to 2: y > x, z > y, x > z.
    const int above = _mm_movemask_epi8(_mm_cmpgt_epi16(rotated, f));
    const int index = (~above & 1) | (~above >> 1 & 2) | (above >> 2 & 4);
    const __m128i pairMax = _mm_max_epi16(f, rotated), pairMin = _mm_min_epi16(f, rotated);
    const __m128i high = _mm_max_epi16(pairMax, _mm_shufflelo_epi16(pairMax, _MM_SHUFFLE(3, 0, 2, 1)));
    const __m128i low = _mm_min_epi16(pairMin, _mm_shufflelo_epi16(pairMin, _MM_SHUFFLE(3, 0, 2, 1)));
    // The middle one: the largest of the three pairwise minima.
    const __m128i middle = _mm_max_epi16(pairMin, _mm_shufflelo_epi16(pairMin, _MM_SHUFFLE(3, 0, 2, 1)));
    const __m128i middle3 = _mm_max_epi16(middle, _mm_shufflelo_epi16(pairMin, _MM_SHUFFLE(3, 1, 0, 2)));
    // Words one, high, middle, low less high, middle, low, 0: the weights.
    const __m128i hm = _mm_unpacklo_epi16(high, middle3);                       // high, middle
    const __m128i lz = _mm_unpacklo_epi16(low, _mm_setzero_si128());           // low, 0
    const __m128i sorted = _mm_unpacklo_epi32(hm, lz);                          // high, middle, low, 0
    const __m128i upper = _mm_or_si128(_mm_slli_epi64(sorted, 16), _mm_cvtsi32_si128(int(t.one)));
    const __m128i weights = _mm_sub_epi16(upper, sorted);
    const uint16_t* v0 = k.grid + (a.base + b.base + c.base);
    const __m128i c0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v0));
    const __m128i c1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v0 + t.vertex1[index]));
    const __m128i c2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v0 + t.vertex2[index]));
    const __m128i c3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v0 + t.vertex3));
    // Samples biased to signed words; the bias returns as one * 0x8000.
    const __m128i flip = _mm_set1_epi16(int16_t(0x8000));
    const __m128i pairs01 = _mm_xor_si128(_mm_unpacklo_epi16(c0, c1), flip);
    const __m128i pairs23 = _mm_xor_si128(_mm_unpacklo_epi16(c2, c3), flip);
    const __m128i weights01 = _mm_shuffle_epi32(weights, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128i weights23 = _mm_shuffle_epi32(weights, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs01, weights01), _mm_madd_epi16(pairs23, weights23));
    return _mm_add_epi32(sum, _mm_set1_epi32(int32_t(t.one << 15)));
}

// The vector kernel where it applies; false leaves the row to the others.
template <typename Sample, int NOut>
bool ApplyTetrahedral(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra, int32_t dstExtra,
                      LutProgress progress, StatusCode* status)
{
    if (lut->gridPoints < 5) return false;
    const Kernel k = KernelOf(lut);
    const Tetrahedra t = TetrahedraOf(k);
    const __m128i shift = _mm_cvtsi32_si128(int(k.shift));
    *status = ApplyRow<Sample, 3, NOut>(k, count, src, dst, srcExtra, dstExtra, progress,
                                        [&k, &t, shift](const Axis* axes, uint32_t* values) {
                                            const __m128i sum = TetrahedralSum<NOut>(k, t, axes[0], axes[1], axes[2]);
                                            // The shifted sums fit 16 bits.
                                            _mm_store_si128(reinterpret_cast<__m128i*>(values),
                                                            _mm_srl_epi32(sum, shift));
                                        });
    return true;
}
#endif

// Any other shape: the generic kernel, pixel by pixel.
template <typename Sample>
StatusCode ApplyGenericRow(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra,
                           int32_t dstExtra, LutProgress progress)
{
    const Kernel k = KernelOf(lut);
    const auto* in = static_cast<const Sample*>(src);
    auto* out = static_cast<Sample*>(dst);
    StatusCode status = kStatusOk;
    for (int32_t p = 0; p < count; ++p) {
        InterpolatePixel<Sample>(k, in, out);
        if (progress != nullptr && (p & 0x3FF) == 0) status = progress(p, count);
        in += k.inputs + srcExtra;
        out += k.outputs + dstExtra;
    }
    return status;
}

template <typename Sample>
StatusCode ApplyVariant(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra,
                        int32_t dstExtra, LutProgress progress)
{
#if defined(__SSE2__)
    StatusCode status = kStatusOk;
    if (lut->inputs == 3 && lut->outputs == 3 &&
        ApplyTetrahedral<Sample, 3>(lut, count, src, dst, srcExtra, dstExtra, progress, &status))
        return status;
    if (lut->inputs == 3 && lut->outputs == 4 &&
        ApplyTetrahedral<Sample, 4>(lut, count, src, dst, srcExtra, dstExtra, progress, &status))
        return status;
#endif
    switch (lut->inputs * 256 + lut->outputs) {
    case 0x303: return ApplyFixedRow<Sample, 3, 3>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x304: return ApplyFixedRow<Sample, 3, 4>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x403: return ApplyFixedRow<Sample, 4, 3>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x404: return ApplyFixedRow<Sample, 4, 4>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x406: return ApplyFixedRow<Sample, 4, 6>(lut, count, src, dst, srcExtra, dstExtra, progress);
    default: return ApplyGenericRow<Sample>(lut, count, src, dst, srcExtra, dstExtra, progress);
    }
}

} // namespace

StatusCode LutApply(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra, int32_t dstExtra,
                    LutProgress progress)
{
    if (lut == nullptr) return kStatusNoObject;
    if (src == nullptr || dst == nullptr || count < 0 || srcExtra < 0 || dstExtra < 0) return kStatusIllegalArgument;
    if (lut->entrySize == 1) return ApplyVariant<uint8_t>(lut, count, src, dst, srcExtra, dstExtra, progress);
    return ApplyVariant<uint16_t>(lut, count, src, dst, srcExtra, dstExtra, progress);
}
