// Building small profiles with curve, XYZ and LUT tags for the engine's stage
// tests, and a stage holder that frees its tables.
#pragma once
#include "icc/Engine/IccStage.h"

#include "IccTestBytes.h"

#include <cmath>
#include <cstdint>
#include <vector>

// A 'curv' element: the count, then the entries, padded to 4 bytes.
inline std::vector<uint8_t> CurvTag(const std::vector<uint16_t>& entries)
{
    BigEndianBytes bytes;
    bytes.Type("curv").U32(uint32_t(entries.size()));
    for (uint16_t e : entries) bytes.U16(e);
    if (bytes.Size() % 4) bytes.U16(0);
    return bytes.Bytes();
}

inline std::vector<uint8_t> RampCurv(uint32_t n)
{
    std::vector<uint16_t> entries(n);
    for (uint32_t k = 0; k < n; ++k) entries[k] = uint16_t(uint64_t(k) * 65535 / (n - 1));
    return CurvTag(entries);
}

inline std::vector<uint8_t> ParaTag(uint16_t function, const std::vector<double>& parameters)
{
    BigEndianBytes bytes;
    bytes.Type("para").U16(function).U16(0);
    for (double p : parameters) bytes.U32(uint32_t(int32_t(std::lround(p * 65536.0))));
    return bytes.Bytes();
}

inline std::vector<uint8_t> XYZTag(double x, double y, double z)
{
    BigEndianBytes bytes;
    bytes.Type("XYZ ");
    for (double v : {x, y, z}) bytes.U32(uint32_t(int32_t(std::lround(v * 65536.0))));
    return bytes.Bytes();
}

inline std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// An 'mft2' tag: 3 x 3 matrix, tables of inEntries / outEntries words per
// channel, grid^inputs x outputs CLUT words.
struct Mft2Spec {
    uint8_t inputs = 3, outputs = 3, grid = 2;
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint16_t inEntries = 2, outEntries = 2;
    std::vector<uint16_t> inTables, clut, outTables; // empty: ramps, and an identity-like CLUT of 0s
};

inline std::vector<uint8_t> Mft2Tag(const Mft2Spec& spec)
{
    BigEndianBytes bytes;
    bytes.Type("mft2").U8(spec.inputs).U8(spec.outputs).U8(spec.grid).U8(0);
    for (double m : spec.matrix) bytes.U32(uint32_t(int32_t(std::lround(m * 65536.0))));
    bytes.U16(spec.inEntries).U16(spec.outEntries);
    auto ramps = [](uint32_t channels, uint32_t n) {
        std::vector<uint16_t> t;
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t k = 0; k < n; ++k) t.push_back(uint16_t(uint64_t(k) * 65535 / (n - 1)));
        return t;
    };
    const auto in = spec.inTables.empty() ? ramps(spec.inputs, spec.inEntries) : spec.inTables;
    const auto out = spec.outTables.empty() ? ramps(spec.outputs, spec.outEntries) : spec.outTables;
    uint64_t points = spec.outputs;
    for (int i = 0; i < spec.inputs; ++i) points *= spec.grid;
    std::vector<uint16_t> clut = spec.clut;
    if (clut.empty()) clut.assign(points, 0);
    for (uint16_t w : in) bytes.U16(w);
    for (uint16_t w : clut) bytes.U16(w);
    for (uint16_t w : out) bytes.U16(w);
    return bytes.Bytes();
}

// An 'mAB ' or 'mBA ' tag from its elements (empty ones absent), laid out in
// the order B, matrix, M, CLUT, A after the 32-byte header.
struct LutABSpec {
    bool aToB = true;
    uint8_t inputs = 3, outputs = 3;
    std::vector<uint8_t> bCurves, matrix, mCurves, clut, aCurves;
};

inline std::vector<uint8_t> LutABTag(const LutABSpec& spec)
{
    BigEndianBytes bytes;
    bytes.Type(spec.aToB ? "mAB " : "mBA ").U8(spec.inputs).U8(spec.outputs).U16(0);
    const std::vector<uint8_t>* elements[5] = {&spec.bCurves, &spec.matrix, &spec.mCurves, &spec.clut, &spec.aCurves};
    uint32_t at = 32;
    std::vector<uint8_t> body;
    for (const auto* element : elements) {
        bytes.U32(element->empty() ? 0 : at);
        body.insert(body.end(), element->begin(), element->end());
        body.resize((body.size() + 3) & ~size_t(3), 0);
        at = 32 + uint32_t(body.size());
    }
    bytes.Append(body);
    return bytes.Bytes();
}

// A CLUT element: grid points per input, precision, entries.
inline std::vector<uint8_t> ClutElement(const std::vector<uint8_t>& grid, uint8_t precision,
                                        const std::vector<uint16_t>& entries)
{
    BigEndianBytes bytes;
    for (int i = 0; i < 16; ++i) bytes.U8(i < int(grid.size()) ? grid[i] : 0);
    bytes.U8(precision).U8(0).U16(0);
    for (uint16_t e : entries) {
        if (precision == 2) bytes.U16(e);
        else bytes.U8(uint8_t(e));
    }
    return bytes.Bytes();
}

inline std::vector<uint8_t> MatrixElement(const std::vector<double>& twelve)
{
    BigEndianBytes bytes;
    for (double m : twelve) bytes.U32(uint32_t(int32_t(std::lround(m * 65536.0))));
    return bytes.Bytes();
}

// A profile of the given class, spaces and version from tags.
inline std::vector<uint8_t> StageProfile(const char (&deviceClass)[5], const char (&space)[5], const char (&pcs)[5],
                                         uint32_t version, const std::vector<TestTag>& tags)
{
    std::vector<uint8_t> file = BuildProfile(tags);
    auto patch = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    patch(8, version);
    patch(12, IccSig(deviceClass));
    patch(16, IccSig(space));
    patch(20, IccSig(pcs));
    return file;
}

// A stage whose tables are freed with it.
struct StageHolder {
    StageHolder() = default;
    StageHolder(const StageHolder&) = delete;
    StageHolder& operator=(const StageHolder&) = delete;
    ~StageHolder() { IccFreeStageData(&stage); }
    IccMatchStage stage{};
};
