// Reading curve sets for the engine's stages: 'curv' and 'para' curves from
// tag data (each curve read by its own type, since LUT tags may mix them) and
// the fixed-size tables of legacy LUT tags. Every count is checked against
// the bytes at hand before a number is read.
#include "foundation/System/Memory.h"
#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageRead.h"

#include <cstring>

namespace {

// Parameters of the ICC parametric function types 0 to 4.
constexpr uint16_t kParameterCounts[] = {1, 3, 4, 5, 7};

struct CurveLayout {
    uint8_t kind;     // 0 sampled, 1..5 parametric
    uint16_t count;   // samples or parameters
    uint32_t bytes;   // the curve's length, padded to 4 for 'curv'
};

// The layout of the curve at offset at; 20003 for an unknown type or function
// type, 20203 when the curve does not fit the available bytes.
StatusCode ReadCurveLayout(const uint8_t* data, uint32_t available, uint32_t at, CurveLayout* layout)
{
    if (at > available || available - at < 12) return kStatusFileFormat;
    const IccSignature type = IccLoadU32(data + at);
    const uint64_t left = available - at;
    if (type == IccSig("curv")) {
        const uint32_t n = IccLoadU32(data + at + 8);
        // Counts are 16-bit; a longer curve is no curve this engine holds.
        if (n > 0xFFFFu || 12 + 2 * uint64_t(n) > left) return kStatusFileFormat;
        *layout = {0, uint16_t(n), uint32_t((12 + 2 * n + 3) & ~3u)};
        return kStatusOk;
    }
    if (type == IccSig("para")) {
        const uint16_t function = IccLoadU16(data + at + 8);
        if (function > 4) return kStatusIllegalArgument;
        const uint16_t n = kParameterCounts[function];
        if (12 + 4 * uint64_t(n) > left) return kStatusFileFormat;
        *layout = {uint8_t(function + 1), n, uint32_t(12 + 4 * n)};
        return kStatusOk;
    }
    return kStatusIllegalArgument;
}

// True when the samples k of a curve of n entries equal the ramp k x full / (n - 1).
template <typename Load>
bool IsRamp(uint32_t n, uint32_t full, Load load)
{
    if (n < 2) return false;
    for (uint32_t k = 0; k < n; ++k)
        if (load(k) != uint64_t(k) * full / (n - 1)) return false;
    return true;
}

double* AllocValues(uint64_t count)
{
    // One block even for a set of identity curves, so a read set always owns values.
    return static_cast<double*>(MemAllocFixed(size_t(count == 0 ? 1 : count) * sizeof(double)));
}

} // namespace

uint32_t IccLoadU32(const uint8_t* at)
{
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

uint16_t IccLoadU16(const uint8_t* at)
{
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

StatusCode IccReadCurveSet(const uint8_t* tagData, uint32_t available, int count, IccCurveSet* set)
{
    if (set == nullptr || (tagData == nullptr && count > 0)) return kStatusIllegalArgument;
    if (set->active == 0) return kStatusOk;
    if (count < 1 || count > kIccStageChannels) return kStatusFileFormat;

    CurveLayout layouts[kIccStageChannels];
    uint32_t at = 0;
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        StatusCode status = ReadCurveLayout(tagData, available, at, &layouts[i]);
        if (status != kStatusOk) return status;
        at += layouts[i].bytes; // at most available + 3, no wrap
        total += layouts[i].count;
    }
    double* values = AllocValues(total);
    if (values == nullptr) return kStatusOutOfMemory;

    bool differs = false;
    uint32_t offset = 0;
    at = 0;
    for (int i = 0; i < count; ++i) {
        const CurveLayout& layout = layouts[i];
        const uint8_t* body = tagData + at + 12;
        double* out = values + offset;
        set->paramKind[i] = layout.kind;
        set->counts[i] = layout.count;
        set->offsets[i] = offset;
        if (layout.kind != 0) {
            for (uint32_t k = 0; k < layout.count; ++k) out[k] = NumFixed16ToDouble(IccLoadU32(body + 4 * k));
            differs = true; // parametric curves are always evaluated
        } else if (layout.count == 1) {
            out[0] = NumFixed8ToDouble(IccLoadU16(body));
            differs = differs || out[0] != 0.0;
        } else {
            for (uint32_t k = 0; k < layout.count; ++k) out[k] = IccLoadU16(body + 2 * k) / 65535.0;
            auto load = [&](uint32_t k) { return IccLoadU16(body + 2 * k); };
            differs = differs || (layout.count >= 2 && !IsRamp(layout.count, 65535, load));
        }
        offset += layout.count;
        at += layout.bytes;
    }
    set->values = values;
    set->active = differs ? 1 : 0;
    return kStatusOk;
}

namespace {

// Legacy tables: counts[i] entries per curve, bytes of width 1 or 2.
template <int kWidth>
StatusCode ReadLegacyTables(const uint8_t* table, int count, IccCurveSet* set)
{
    if (set == nullptr) return kStatusIllegalArgument;
    if (set->active == 0) return kStatusOk;
    if (count < 1 || count > kIccStageChannels) return kStatusFileFormat;
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) total += set->counts[i];
    double* values = AllocValues(total);
    if (values == nullptr) return kStatusOutOfMemory;

    bool differs = false;
    uint32_t offset = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t n = set->counts[i];
        auto load = [&](uint32_t k) -> uint32_t {
            return kWidth == 1 ? table[offset + k] : IccLoadU16(table + 2 * (uint64_t(offset) + k));
        };
        for (uint32_t k = 0; k < n; ++k)
            values[offset + k] = kWidth == 1 ? NumDequantize8(load(k), 0.0, 1.0) : NumDequantize16(load(k), 0.0, 1.0);
        if (kWidth == 1) {
            for (uint32_t k = 0; k < n && !differs; ++k) differs = load(k) != k;
        } else {
            differs = differs || !IsRamp(n, 65535, load);
        }
        set->paramKind[i] = 0;
        set->offsets[i] = offset;
        offset += n;
    }
    set->values = values;
    set->active = differs ? 1 : 0;
    return kStatusOk;
}

} // namespace

StatusCode IccReadCurveTable8(int count, const uint8_t* bytes, IccCurveSet* set)
{
    return ReadLegacyTables<1>(bytes, count, set);
}

StatusCode IccReadCurveTable16(const uint8_t* words, int count, IccCurveSet* set)
{
    return ReadLegacyTables<2>(words, count, set);
}

void IccFreeCurveSet(IccCurveSet* set)
{
    if (set == nullptr) return;
    MemDispose(set->values);
    set->values = nullptr;
}
