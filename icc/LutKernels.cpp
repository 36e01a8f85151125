// Applying a lookup table to pixel rows: simplex interpolation over n + 1
// vertices of the grid cell, in integers, with the common 3- and 4-input
// shapes compiled for their channel counts so the loops unroll, 8-bit
// samples located in the grid once per row, and runs of equal pixels
// answered from the previous result.
#include "icc/Lut.h"

#include <cstddef>

namespace {

// The table's fields a row reads, copied once so that writes through the
// output samples (which may alias anything) do not force them to be reloaded.
struct Kernel {
    const uint16_t* inputTables;
    const uint8_t* outputTables;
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
    const size_t at = size_t(o) * k.outEntries + value;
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
template <typename Sample, int NIn, int NOut>
void InterpolateFixed(const Kernel& k, const Axis* axes, Sample* out)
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
    for (int o = 0; o < NOut; ++o) out[o] = Emit<Sample>(k, o, sum[o] >> k.shift);
}

Kernel KernelOf(const Lut* lut)
{
    return {lut->inputTables,  lut->outputTables,  lut->grid,           lut->offsets,
            lut->inEntries,    lut->outEntries,    uint32_t(lut->shift), lut->mask,
            lut->inputTablesSet != 0, lut->outputTablesSet != 0, int(lut->inputs), int(lut->outputs)};
}

// Rows of 8-bit samples long enough to repay it locate every possible sample
// of each input once.
constexpr int32_t kLocateAllFrom = 256;

template <typename Sample, int NIn, int NOut>
StatusCode ApplyFixedRow(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra,
                         int32_t dstExtra, LutProgress progress)
{
    const Kernel k = KernelOf(lut);
    constexpr bool kLocateAll = sizeof(Sample) == 1;
    Axis located[kLocateAll ? NIn : 1][kLocateAll ? 256 : 1];
    const bool useLocated = kLocateAll && count >= kLocateAllFrom;
    if (useLocated)
        for (int i = 0; i < NIn; ++i)
            for (int v = 0; v < (kLocateAll ? 256 : 1); ++v) located[i][v] = Locate(k, i, Sample(v));
    const auto* in = static_cast<const Sample*>(src);
    auto* out = static_cast<Sample*>(dst);
    Sample last[NIn] = {}, lastOut[NOut] = {};
    StatusCode status = kStatusOk;
    for (int32_t p = 0; p < count; ++p) {
        // Read before writing: a row may be converted in place.
        Sample sample[NIn];
        bool same = p > 0;
#pragma GCC unroll 8
        for (int i = 0; i < NIn; ++i) {
            sample[i] = in[i];
            same &= sample[i] == last[i];
        }
        if (!same) {
            Axis axes[NIn];
#pragma GCC unroll 8
            for (int i = 0; i < NIn; ++i) {
                axes[i] = useLocated ? located[i][kLocateAll ? sample[i] : 0] : Locate(k, i, sample[i]);
                last[i] = sample[i];
            }
            InterpolateFixed<Sample, NIn, NOut>(k, axes, lastOut);
        }
#pragma GCC unroll 8
        for (int o = 0; o < NOut; ++o) out[o] = lastOut[o];
        if (progress != nullptr && (p & 0x3FF) == 0) status = progress(p, count);
        in += NIn + srcExtra;
        out += NOut + dstExtra;
    }
    return status;
}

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
