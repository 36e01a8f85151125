// Applying a lookup table to pixel rows: simplex interpolation over n + 1
// vertices of the grid cell, in integers, with the common 3- and 4-input
// shapes compiled for their channel counts so the loops unroll, and runs of
// equal pixels answered from the previous result.
#include "icc/Lut.h"

#include <cstring>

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

// One pixel. NIn / NOut fix the channel counts at compile time; 0 takes
// them from the table.
template <typename Sample, int NIn, int NOut>
void InterpolatePixel(const Kernel& k, const Sample* in, Sample* out)
{
    const int nIn = NIn != 0 ? NIn : k.inputs;
    const int nOut = NOut != 0 ? NOut : k.outputs;
    constexpr int kIn = NIn != 0 ? NIn : kLutMaxChannels;
    constexpr int kOut = NOut != 0 ? NOut : kLutMaxChannels;
    const uint32_t one = k.mask + 1;
    uint32_t fraction[kIn];
    int order[kIn];
    order[0] = 0;
    fraction[0] = 0;
    int32_t base = 0;
    for (int i = 0; i < nIn; ++i) {
        uint32_t v;
        if (k.inputTablesSet) v = k.inputTables[size_t(i) * k.inEntries + in[i]];
        else v = sizeof(Sample) == 1 ? uint32_t(in[i]) * 257u : uint32_t(in[i]);
        fraction[i] = v == 0xFFFF ? one : (v & k.mask);
        base += k.offsets[i][v >> k.shift];
        // Insertion by decreasing fraction.
        int j = i;
        for (; j > 0 && fraction[order[j - 1]] < fraction[i]; --j) order[j] = order[j - 1];
        order[j] = i;
    }
    uint32_t sum[kOut];
    const uint16_t* vertex = k.grid + base;
    uint32_t weight = one - fraction[order[0]];
    for (int o = 0; o < nOut; ++o) sum[o] = weight * vertex[o];
    for (int j = 0; j < nIn; ++j) {
        vertex += k.offsets[order[j]][1];
        weight = fraction[order[j]] - (j + 1 < nIn ? fraction[order[j + 1]] : 0);
        for (int o = 0; o < nOut; ++o) sum[o] += weight * vertex[o];
    }
    for (int o = 0; o < nOut; ++o) {
        const uint32_t value = sum[o] >> k.shift;
        if (k.outputTablesSet) {
            const size_t at = size_t(o) * k.outEntries + value;
            if constexpr (sizeof(Sample) == 1) out[o] = k.outputTables[at];
            else out[o] = reinterpret_cast<const uint16_t*>(k.outputTables)[at];
        } else {
            out[o] = Sample(sizeof(Sample) == 1 ? value >> 8 : value);
        }
    }
}

template <typename Sample, int NIn, int NOut>
StatusCode ApplyRow(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra, int32_t dstExtra,
                    LutProgress progress)
{
    constexpr bool reuse = NIn != 0;
    const Kernel k{lut->inputTables, lut->outputTables, lut->grid,          lut->offsets,
                   lut->inEntries,   lut->outEntries,   uint32_t(lut->shift), lut->mask,
                   lut->inputTablesSet != 0, lut->outputTablesSet != 0, int(lut->inputs), int(lut->outputs)};
    const int nIn = NIn != 0 ? NIn : k.inputs, nOut = NOut != 0 ? NOut : k.outputs;
    const auto* in = static_cast<const Sample*>(src);
    auto* out = static_cast<Sample*>(dst);
    // Copies, so that a row converted in place still compares its inputs.
    Sample lastIn[kLutMaxChannels], lastOut[kLutMaxChannels];
    bool havePrevious = false;
    StatusCode status = kStatusOk;
    for (int32_t p = 0; p < count; ++p) {
        if (reuse && havePrevious && std::memcmp(lastIn, in, sizeof(Sample) * size_t(NIn)) == 0) {
            std::memcpy(out, lastOut, sizeof(Sample) * size_t(nOut));
        } else {
            if (reuse) std::memcpy(lastIn, in, sizeof(Sample) * size_t(NIn));
            InterpolatePixel<Sample, NIn, NOut>(k, in, out);
            if (reuse) std::memcpy(lastOut, out, sizeof(Sample) * size_t(nOut));
            havePrevious = true;
        }
        if (progress != nullptr && (p & 0x3FF) == 0) status = progress(p, count);
        in += nIn + srcExtra;
        out += nOut + dstExtra;
    }
    return status;
}

template <typename Sample>
StatusCode ApplyVariant(const Lut* lut, int32_t count, const void* src, void* dst, int32_t srcExtra,
                        int32_t dstExtra, LutProgress progress)
{
    switch (lut->inputs * 256 + lut->outputs) {
    case 0x303: return ApplyRow<Sample, 3, 3>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x304: return ApplyRow<Sample, 3, 4>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x403: return ApplyRow<Sample, 4, 3>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x404: return ApplyRow<Sample, 4, 4>(lut, count, src, dst, srcExtra, dstExtra, progress);
    case 0x406: return ApplyRow<Sample, 4, 6>(lut, count, src, dst, srcExtra, dstExtra, progress);
    default: return ApplyRow<Sample, 0, 0>(lut, count, src, dst, srcExtra, dstExtra, progress);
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
