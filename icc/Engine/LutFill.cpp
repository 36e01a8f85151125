// Creating, describing and filling lookup tables: sizes checked before any
// allocation, the per-input grid offsets, and sampling of the input tables,
// the grid nodes and the output tables through evaluator functions.
#include "icc/Engine/Lut.h"

#include "icc/LinkOpt/TableEngine.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

int BitLength(uint32_t v)
{
    int n = 0;
    for (; v != 0; v >>= 1) ++n;
    return n;
}

bool ValidGridPoints(uint32_t g)
{
    return g == 3 || g == 5 || g == 9 || g == 17 || g == 33 || g == 65;
}

// An output whose table equals an earlier one's reads that one; the output
// tables are set.
void ShareEqualOutputTables(Lut* lut)
{
    const size_t tableBytes = size_t(lut->outEntries) * lut->entrySize;
    for (uint32_t c = 0; c < lut->outputs; ++c) {
        lut->outputTableStart[c] = c * lut->outEntries;
        for (uint32_t earlier = 0; earlier < c; ++earlier) {
            if (std::memcmp(lut->outputTables + c * tableBytes, lut->outputTables + earlier * tableBytes,
                            tableBytes) == 0) {
                lut->outputTableStart[c] = earlier * lut->outEntries;
                break;
            }
        }
    }
    lut->outputTablesSet = 1;
}

// Input tables: every channel sampled at the same value, one call per value.
StatusCode FillInputCurves(Lut* lut, LutTableEvaluator evaluator, void* userData)
{
    if (lut == nullptr) return kStatusIllegalArgument;
    lut->inputTablesSet = 0;
    if (evaluator == nullptr) return kStatusOk;
    uint8_t bytes[kLutMaxChannels] = {};
    uint16_t out[kLutMaxChannels] = {};
    for (uint32_t v = 0; v < lut->inEntries; ++v) {
        StatusCode status;
        if (lut->entrySize == 1) {
            std::memset(bytes, int(v), sizeof bytes);
            status = evaluator(bytes, out, userData, 1, 2);
        } else {
            for (uint16_t& w : out) w = uint16_t(v);
            status = evaluator(out, out, userData, 2, 2);
        }
        if (status != kStatusOk) return status;
        for (uint32_t c = 0; c < lut->inputs; ++c) lut->inputTables[c * lut->inEntries + v] = out[c];
    }
    lut->inputTablesSet = 1;
    return kStatusOk;
}

// The grid's nodes in order, last input fastest: each node's coordinates
// from an index per input that counts like an odometer, in place of a
// division per input and node.
class GridNodes {
public:
    explicit GridNodes(const Lut* lut) : inputs_(int(lut->inputs)), g_(lut->gridPoints)
    {
        count_ = 1;
        for (int i = 0; i < inputs_; ++i) count_ *= g_;
        for (uint32_t h = 0; h < g_; ++h) levels_[h] = uint16_t((h * 65535u + (g_ - 1) / 2) / (g_ - 1));
        for (int i = 0; i < inputs_; ++i) coordinates_[i] = levels_[0];
    }
    uint64_t Count() const { return count_; }
    const uint16_t* Coordinates() const { return coordinates_; }
    void Next()
    {
        for (int i = inputs_ - 1; i >= 0; --i) {
            if (++index_[i] < g_) {
                coordinates_[i] = levels_[index_[i]];
                return;
            }
            index_[i] = 0;
            coordinates_[i] = levels_[0];
        }
    }

private:
    int inputs_;
    uint32_t g_;
    uint64_t count_;
    uint16_t levels_[kLutMaxGridPoints];
    uint32_t index_[kLutMaxChannels] = {};
    uint16_t coordinates_[kLutMaxChannels] = {};
};

StatusCode SampleGrid(Lut* lut, LutGridEvaluator evaluator, void* userData)
{
    if (lut->grid == nullptr) return kStatusNoObject;
    if (evaluator == nullptr) return kStatusOk;
    GridNodes nodes(lut);
    uint16_t out[kLutMaxChannels] = {};
    uint16_t* node = lut->grid;
    for (uint64_t m = 0; m < nodes.Count(); ++m, node += lut->outputs) {
        if (StatusCode status = evaluator(nodes.Coordinates(), out, userData, 2); status != kStatusOk) return status;
        for (uint32_t c = 0; c < lut->outputs; ++c) node[c] = out[c];
        nodes.Next();
    }
    return kStatusOk;
}

// The same nodes handed to the evaluator many at a time.
StatusCode SampleGridByRuns(Lut* lut, LutGridRunEvaluator evaluator, void* userData)
{
    if (lut->grid == nullptr) return kStatusNoObject;
    if (evaluator == nullptr) return kStatusOk;
    constexpr int kRun = 256;
    GridNodes nodes(lut);
    // Words an evaluator leaves unwritten stay 0, as in one node's buffer.
    std::unique_ptr<uint16_t[]> in(new (std::nothrow) uint16_t[2 * kRun * kLutMaxChannels]());
    if (!in) return kStatusOutOfMemory;
    uint16_t* out = in.get() + kRun * kLutMaxChannels;
    uint16_t* node = lut->grid;
    for (uint64_t m = 0; m < nodes.Count();) {
        const int n = nodes.Count() - m < uint64_t(kRun) ? int(nodes.Count() - m) : kRun;
        for (int k = 0; k < n; ++k, nodes.Next())
            for (uint32_t i = 0; i < lut->inputs; ++i) in[k * kLutMaxChannels + i] = nodes.Coordinates()[i];
        if (StatusCode status = evaluator(in.get(), out, n, userData); status != kStatusOk) return status;
        for (int k = 0; k < n; ++k, node += lut->outputs)
            for (uint32_t c = 0; c < lut->outputs; ++c) node[c] = out[k * kLutMaxChannels + c];
        m += uint64_t(n);
    }
    return kStatusOk;
}

StatusCode FillOutputCurves(Lut* lut, LutTableEvaluator evaluator, void* userData)
{
    if (lut == nullptr) return kStatusIllegalArgument;
    lut->outputTablesSet = 0;
    if (evaluator == nullptr) return kStatusOk;
    uint16_t words[kLutMaxChannels] = {};
    uint8_t bytes[kLutMaxChannels] = {};
    for (uint32_t v = 0; v < lut->outEntries; ++v) {
        for (uint16_t& w : words) w = uint16_t(v);
        StatusCode status;
        if (lut->entrySize == 1) {
            status = evaluator(words, bytes, userData, 2, 1);
            for (uint32_t c = 0; c < lut->outputs; ++c) lut->outputTables[c * lut->outEntries + v] = bytes[c];
        } else {
            status = evaluator(words, words, userData, 2, 2);
            auto* table = reinterpret_cast<uint16_t*>(lut->outputTables);
            for (uint32_t c = 0; c < lut->outputs; ++c) table[c * lut->outEntries + v] = words[c];
        }
        if (status != kStatusOk) return status;
    }
    ShareEqualOutputTables(lut);
    return kStatusOk;
}

// The values a run evaluator is given at a time.
constexpr int kTableRun = 256;

// As FillInputCurves and FillOutputCurves, by runs of values. Each value's
// samples start as one value's buffer would hold them there: the value
// itself where the evaluator got it in place (words in, words out), else 0.
StatusCode FillCurvesByRuns(Lut* lut, bool output, LutTableRunEvaluator evaluator, void* userData)
{
    uint32_t& set = output ? lut->outputTablesSet : lut->inputTablesSet;
    set = 0;
    if (evaluator == nullptr) return kStatusOk;
    const uint32_t entries = output ? lut->outEntries : lut->inEntries;
    const uint32_t channels = output ? lut->outputs : lut->inputs;
    const int inBytes = output || lut->entrySize == 2 ? 2 : 1, outBytes = output ? int(lut->entrySize) : 2;
    std::unique_ptr<uint16_t[]> buffer(new (std::nothrow) uint16_t[kTableRun * kLutMaxChannels]);
    if (!buffer) return kStatusOutOfMemory;
    auto* bytes = reinterpret_cast<uint8_t*>(buffer.get());
    for (uint32_t first = 0; first < entries; first += kTableRun) {
        const int n = entries - first < uint32_t(kTableRun) ? int(entries - first) : kTableRun;
        // Only the table's own channels are read back.
        if (outBytes == 1) {
            for (int k = 0; k < n; ++k) std::memset(bytes + k * kLutMaxChannels, 0, channels);
        } else {
            const bool inPlace = inBytes == 2;
            for (int k = 0; k < n; ++k) {
                const uint16_t initial = inPlace ? uint16_t(first + uint32_t(k)) : uint16_t(0);
                for (uint32_t c = 0; c < channels; ++c) buffer[k * kLutMaxChannels + c] = initial;
            }
        }
        if (StatusCode status = evaluator(first, n, inBytes, outBytes, buffer.get(), userData); status != kStatusOk)
            return status;
        for (uint32_t c = 0; c < channels; ++c) {
            if (!output) {
                for (int k = 0; k < n; ++k) lut->inputTables[c * entries + first + k] = buffer[k * kLutMaxChannels + c];
            } else if (outBytes == 1) {
                for (int k = 0; k < n; ++k) lut->outputTables[c * entries + first + k] = bytes[k * kLutMaxChannels + c];
            } else {
                auto* table = reinterpret_cast<uint16_t*>(lut->outputTables);
                for (int k = 0; k < n; ++k) table[c * entries + first + k] = buffer[k * kLutMaxChannels + c];
            }
        }
    }
    if (output) ShareEqualOutputTables(lut);
    else set = 1;
    return kStatusOk;
}

} // namespace

StatusCode LutNew(uint32_t inputs, uint32_t outputs, uint32_t entrySize, uint32_t gridPoints, Lut** out)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (!ValidGridPoints(gridPoints) || inputs == 0 || inputs > kLutMaxChannels || outputs == 0 || outputs > kLutMaxChannels ||
        (entrySize != 1 && entrySize != 2))
        return kStatusIllegalArgument;
    // Every grid offset is a signed 32-bit entry count.
    uint64_t entries = outputs;
    for (uint32_t i = 0; i < inputs; ++i) {
        entries *= gridPoints;
        if (entries > uint64_t(INT32_MAX)) return kStatusIllegalArgument;
    }
    if (uint64_t(outputs) * 65536u * entrySize > uint64_t(INT32_MAX)) return kStatusIllegalArgument;

    Lut* lut = static_cast<Lut*>(std::calloc(1, sizeof(Lut)));
    if (lut == nullptr) return kStatusOutOfMemory;
    lut->inEntries = entrySize == 1 ? 256 : 65536;
    lut->outEntries = 65536;
    lut->gridPoints = gridPoints;
    lut->entrySize = entrySize;
    lut->inputs = inputs;
    lut->outputs = outputs;
    for (uint32_t c = 0; c < outputs; ++c) lut->outputTableStart[c] = c * lut->outEntries;
    // The three tables share one block, input tables first: one allocation
    // instead of three, which the allocator can hand back for the next table
    // without returning its pages to the system in between. Each table's
    // size is a multiple of 512 bytes, so every table stays aligned. The grid
    // is padded by one node's worth of samples: the vector kernels read four
    // samples of a node whatever its output count.
    const size_t inputBytes = size_t(inputs) * lut->inEntries * sizeof(uint16_t);
    const size_t outputBytes = size_t(outputs) * lut->outEntries * entrySize;
    const size_t gridBytes = (size_t(entries) + 4) * sizeof(uint16_t);
    auto* block = static_cast<uint8_t*>(std::calloc(inputBytes + outputBytes + gridBytes, 1));
    if (block == nullptr) {
        LutFree(lut);
        return kStatusOutOfMemory;
    }
    lut->inputTables = reinterpret_cast<uint16_t*>(block);
    lut->outputTables = block + inputBytes;
    lut->grid = reinterpret_cast<uint16_t*>(block + inputBytes + outputBytes);
    const int bits = BitLength(gridPoints - 1);
    lut->shift = int16_t(17 - bits);
    lut->mask = uint16_t(0xFFFFu >> (bits - 1));
    for (uint32_t i = 0; i < inputs; ++i) {
        uint64_t stride = outputs;
        for (uint32_t k = i + 1; k < inputs; ++k) stride *= gridPoints;
        for (uint32_t j = 0; j < gridPoints; ++j) lut->offsets[i][j] = int32_t(j * stride);
    }
    *out = lut;
    return kStatusOk;
}

StatusCode LutFree(Lut* lut)
{
    if (lut == nullptr) return kStatusNoObject;
    std::free(lut->inputTables);  // the block holding all three tables
    std::free(lut);
    return kStatusOk;
}

StatusCode LutGetInfo(const Lut* lut, LutInfo* info)
{
    if (lut == nullptr || info == nullptr) return kStatusIllegalArgument;
    info->inEntries = lut->inEntries;
    info->outEntries = lut->outEntries;
    info->gridPoints = uint16_t(lut->gridPoints);
    info->entrySize = uint16_t(lut->entrySize);
    info->mask = lut->mask;
    info->shift = uint16_t(lut->shift);
    info->inputTablesSet = lut->inputTablesSet;
    info->outputTablesSet = lut->outputTablesSet;
    info->inputs = uint16_t(lut->inputs);
    info->outputs = uint16_t(lut->outputs);
    info->inputTables = lut->inputTables;
    info->outputTables = lut->outputTables;
    info->grid = lut->grid;
    std::memcpy(info->offsets, lut->offsets, sizeof info->offsets);
    return kStatusOk;
}

StatusCode LutFill(Lut* lut, const IccPrecalcParams* params, LutTableEvaluator inputEvaluator,
                   LutGridEvaluator gridEvaluator, LutTableEvaluator outputEvaluator, void* userData)
{
    if (lut == nullptr) return kStatusIllegalArgument;
    StatusCode status = FillInputCurves(lut, inputEvaluator, userData);
    if (status != kStatusOk) return status;
    if (params != nullptr && params->useTableEngine != 0)
        status = LutFillGridByTableEngine(lut->grid, params, int(lut->inputs), int(lut->outputs),
                                          int(lut->gridPoints));
    else
        status = SampleGrid(lut, gridEvaluator, userData);
    if (status != kStatusOk) return status;
    return FillOutputCurves(lut, outputEvaluator, userData);
}

StatusCode LutFillByRuns(Lut* lut, LutTableRunEvaluator inputEvaluator, LutGridRunEvaluator gridEvaluator,
                         LutTableRunEvaluator outputEvaluator, void* userData)
{
    if (lut == nullptr) return kStatusIllegalArgument;
    StatusCode status = FillCurvesByRuns(lut, false, inputEvaluator, userData);
    if (status == kStatusOk) status = SampleGridByRuns(lut, gridEvaluator, userData);
    if (status != kStatusOk) return status;
    return FillCurvesByRuns(lut, true, outputEvaluator, userData);
}

StatusCode LutFillFromCallbacks(Lut* lut, LutTableEvaluator inputEvaluator, LutGridEvaluator gridEvaluator,
                                LutTableEvaluator outputEvaluator, void* userData)
{
    const IccPrecalcParams params{};
    return LutFill(lut, &params, inputEvaluator, gridEvaluator, outputEvaluator, userData);
}
