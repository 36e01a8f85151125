// Applying a lookup table to pixel rows: simplex interpolation over n + 1
// vertices of the grid cell, in integers, with the common 3- and 4-input
// shapes compiled for their channel counts so the loops unroll, and runs of
// equal pixels answered from the previous result.
#include "icc/Lut.h"

#include <cstring>

namespace {

// One pixel. NIn / NOut fix the channel counts at compile time; 0 takes
// them from the table.
template <typename Sample, int NIn, int NOut>
void InterpolatePixel(const Lut* lut, const Sample* in, Sample* out)
{
    const int nIn = NIn != 0 ? NIn : int(lut->inputs);
    const int nOut = NOut != 0 ? NOut : int(lut->outputs);
    const uint32_t one = uint32_t(lut->mask) + 1;
    uint32_t fraction[kLutMaxChannels] = {};
    int order[kLutMaxChannels] = {};
    int32_t base = 0;
    for (int i = 0; i < nIn; ++i) {
        uint32_t v;
        if (lut->inputTablesSet) v = lut->inputTables[size_t(i) * lut->inEntries + in[i]];
        else v = sizeof(Sample) == 1 ? uint32_t(in[i]) * 257u : uint32_t(in[i]);
        fraction[i] = v == 0xFFFF ? one : (v & lut->mask);
        base += lut->offsets[i][v >> lut->shift];
        // Insertion by decreasing fraction.
        int k = i;
        for (; k > 0 && fraction[order[k - 1]] < fraction[i]; --k) order[k] = order[k - 1];
        order[k] = i;
    }
    uint32_t sum[kLutMaxChannels];
    const uint16_t* vertex = lut->grid + base;
    uint32_t weight = one - fraction[order[0]];
    for (int o = 0; o < nOut; ++o) sum[o] = weight * vertex[o];
    for (int k = 0; k < nIn; ++k) {
        vertex += lut->offsets[order[k]][1];
        weight = fraction[order[k]] - (k + 1 < nIn ? fraction[order[k + 1]] : 0);
        for (int o = 0; o < nOut; ++o) sum[o] += weight * vertex[o];
    }
    for (int o = 0; o < nOut; ++o) {
        const uint32_t value = sum[o] >> lut->shift;
        if (lut->outputTablesSet) {
            const size_t at = size_t(o) * lut->outEntries + value;
            if constexpr (sizeof(Sample) == 1) out[o] = lut->outputTables[at];
            else out[o] = reinterpret_cast<const uint16_t*>(lut->outputTables)[at];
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
    const int nIn = int(lut->inputs), nOut = int(lut->outputs);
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
            InterpolatePixel<Sample, NIn, NOut>(lut, in, out);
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
