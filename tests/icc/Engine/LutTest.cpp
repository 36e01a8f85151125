// Lookup tables: sizes and refusals, grid sampling, and the kernels bit for
// bit against a plain simplex interpolation written here from the formula,
// for every fixed shape and the generic one, both sample sizes, with and
// without input and output tables; 3-input tables against LittleCMS's CLUT
// stage on the same grid.
#include "icc/Engine/Lut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#if VANTARIS_HAVE_LCMS2
#include <lcms2.h>
#endif

namespace {

// Builds lookup tables, fills them through evaluator callbacks, converts rows with LutApply and
// compares the samples. Each table is held by a LutPtr that frees it at scope end, and it must be
// filled before it is applied. The callbacks keep their state behind the user pointer, usually a
// seeded generator, so a run can be repeated. ReferencePixel reads the grid, offsets and curves
// out of the same Lut the kernels use, so those comparisons judge the interpolation and not the
// contents of the tables. They are exact; the comparison with LittleCMS allows a difference of 2.
struct LutFree_ {
    void operator()(Lut* lut) const { LutFree(lut); }
};
using LutPtr = std::unique_ptr<Lut, LutFree_>;

LutPtr NewLut(uint32_t inputs, uint32_t outputs, uint32_t entrySize, uint32_t gridPoints)
{
    Lut* lut = nullptr;
    // EXPECT and not ASSERT, because ASSERT needs a void function: a failed LutNew is recorded
    // here, but the caller carries on with whatever pointer came back.
    EXPECT_EQ(LutNew(inputs, outputs, entrySize, gridPoints, &lut), kStatusOk);
    return LutPtr(lut);
}

TEST(Lut, SizesAndRefusals)
{
    struct Case {
        uint32_t gridPoints;
        int16_t shift;
        uint16_t mask;
    };
    // A grid has 2^k + 1 points, so that a 16-bit value splits by shift and mask into cell and
    // fraction: 17 points are 16 cells, shift 16 - 4 = 12, and the low 12 bits (0x0FFF) are the
    // fraction.
    for (const Case& c : {Case{3, 15, 0x7FFF}, Case{5, 14, 0x3FFF}, Case{9, 13, 0x1FFF}, Case{17, 12, 0x0FFF},
                          Case{33, 11, 0x07FF}, Case{65, 10, 0x03FF}}) {
        LutPtr lut = NewLut(3, 4, 2, c.gridPoints);
        ASSERT_NE(lut, nullptr);
        EXPECT_EQ(lut->shift, c.shift);
        EXPECT_EQ(lut->mask, c.mask);
        // Offsets count grid words, with the outputs of a node side by side and the last input
        // varying fastest. For 17 points and 4 outputs, one step on input 0 is 4 * 17 * 17 = 1156
        // words, and two steps on input 2 are 8.
        EXPECT_EQ(lut->offsets[0][1], int32_t(4 * c.gridPoints * c.gridPoints));
        EXPECT_EQ(lut->offsets[2][2], 8);
        LutInfo info;
        ASSERT_EQ(LutGetInfo(lut.get(), &info), kStatusOk);
        EXPECT_EQ(info.inEntries, 65536u);
        EXPECT_EQ(info.grid, lut->grid);
    }
    struct Bad {
        uint32_t inputs, outputs, entrySize, gridPoints;
    };
    // One broken argument at a time: points that are not 2^k + 1, no or more than 16 inputs or
    // outputs, an entry size other than 1 or 2. In the last two each argument passes by itself but
    // the grid is too big: 65^6 nodes alone are about 7.5e10.
    for (const Bad& b : {Bad{3, 3, 2, 4}, Bad{3, 3, 2, 0}, Bad{0, 3, 2, 17}, Bad{17, 3, 2, 3}, Bad{3, 0, 2, 17},
                         Bad{3, 17, 2, 17}, Bad{3, 3, 3, 17}, Bad{16, 3, 2, 65}, Bad{6, 10, 1, 65}}) {
        Lut dummy{};
        // Starts non-null, so that the check below proves a refusal clears the caller's pointer.
        Lut* lut = &dummy;
        EXPECT_EQ(LutNew(b.inputs, b.outputs, b.entrySize, b.gridPoints, &lut), kStatusIllegalArgument);
        EXPECT_EQ(lut, nullptr);
    }
    // Called directly because unique_ptr does not run its deleter on a null pointer, so LutPtr
    // would never reach this case.
    EXPECT_EQ(LutFree(nullptr), kStatusNoObject);
    EXPECT_EQ(LutGetInfo(nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(LutApply(nullptr, 1, nullptr, nullptr, 0, 0, nullptr), kStatusNoObject);
}

TEST(Lut, GridSamplingCoordinates)
{
    LutPtr lut = NewLut(1, 1, 2, 17);
    std::vector<uint16_t> seen;
    struct Capture {
        static StatusCode Grid(const void* in, void* out, void* user, int bytes)
        {
            EXPECT_EQ(bytes, 2);
            const uint16_t v = *static_cast<const uint16_t*>(in);
            static_cast<std::vector<uint16_t>*>(user)->push_back(v);
            *static_cast<uint16_t*>(out) = v;
            return kStatusOk;
        }
    };
    ASSERT_EQ(LutFillFromCallbacks(lut.get(), nullptr, Capture::Grid, nullptr, &seen), kStatusOk);
    ASSERT_EQ(seen.size(), 17u);
    // The evaluator gets node i at i * 65535 / 16, rounded, which puts the last node exactly on
    // 65535. This differs a little from the shift addressing: node 15 is sampled at 61439, while
    // 15 << 12 is 61440.
    EXPECT_EQ(seen[1], 4096);
    EXPECT_EQ(seen[2], 8192);
    EXPECT_EQ(seen[15], 61439);
    EXPECT_EQ(seen[16], 65535);
    // A failing evaluator ends the fill with its status.
    auto fail = [](const void*, void*, void*, int) -> StatusCode { return kStatusCancelled; };
    EXPECT_EQ(LutFillFromCallbacks(lut.get(), nullptr, fail, nullptr, nullptr), kStatusCancelled);
    // A block asking for the table engine hands it the grid, whose status
    // comes back: a Lab profile cannot be linked to a printer (3).
    IccPrecalcParams tableEngine{};
    tableEngine.useTableEngine = 1;
    std::strcpy(tableEngine.sourceProfile, "/usr/share/color/icc/ghostscript/lab.icc");
    std::strcpy(tableEngine.destinationProfile, "/usr/share/color/icc/ghostscript/default_cmyk.icc");
    // Emptied so that the check after the call shows Capture::Grid was not run: this path does not
    // sample through the callback.
    seen.clear();
    EXPECT_EQ(LutFill(lut.get(), &tableEngine, nullptr, Capture::Grid, nullptr, &seen), 3);
    EXPECT_TRUE(seen.empty());
}

// Random grid and tables from a seed, filled through the evaluators.
struct RandomFill {
    // Shared by Table and Grid, so the contents depend on the order in which the fill calls them
    // as well as on the seed.
    std::mt19937 random;
    uint32_t inputs, outputs;
    static StatusCode Table(const void* in, void* out, void* user, int inBytes, int outBytes)
    {
        auto* self = static_cast<RandomFill*>(user);
        const uint32_t v = inBytes == 1 ? *static_cast<const uint8_t*>(in) : *static_cast<const uint16_t*>(in);
        // The same evaluator serves input and output curves and isn't told which is wanted, so it
        // writes the larger count; out must have room for that many. Curve c scales by (c + 2) /
        // (c + 3) and adds 0 to 299: a 16-bit 60000 on curve 0 gives 40000 to 40299.
        for (uint32_t c = 0; c < std::max(self->inputs, self->outputs); ++c) {
            // Monotone-ish curves with noise, so cells of every kind are hit.
            const uint32_t value = std::min<uint32_t>(65535, v * (inBytes == 1 ? 257 : 1) * (c + 2) / (c + 3) +
                                                                 self->random() % 300);
            if (outBytes == 1) static_cast<uint8_t*>(out)[c] = uint8_t(value >> 8);
            else static_cast<uint16_t*>(out)[c] = uint16_t(value);
        }
        return kStatusOk;
    }
    static StatusCode Grid(const void*, void* out, void* user, int)
    {
        auto* self = static_cast<RandomFill*>(user);
        // Grid words are 16 bits for 8-bit tables too, hence no look at the byte count.
        for (uint32_t c = 0; c < self->outputs; ++c) static_cast<uint16_t*>(out)[c] = uint16_t(self->random());
        return kStatusOk;
    }
};

// Simplex interpolation of one pixel straight from the formula.
template <typename Sample>
void ReferencePixel(const Lut* lut, const Sample* in, Sample* out)
{
    const int n = int(lut->inputs);
    std::vector<uint32_t> f(n);
    std::vector<int> order(n);
    int64_t base = 0;
    for (int i = 0; i < n; ++i) {
        // Positions in the grid are 16-bit for both sample sizes. Without input curves an 8-bit
        // sample is multiplied by 257, so that 255 becomes exactly 65535 and reaches the last
        // node.
        uint32_t v = lut->inputTablesSet ? lut->inputTables[size_t(i) * lut->inEntries + in[i]]
                                         : (sizeof(Sample) == 1 ? in[i] * 257u : in[i]);
        // 0xFFFF counts as a whole cell. With 17 points it falls in cell 15, and a fraction of
        // 4096 instead of 4095 puts the full weight on node 16; otherwise 1/4096 of node 15 would
        // stay in the result.
        f[i] = v == 0xFFFF ? lut->mask + 1u : (v & lut->mask);
        base += lut->offsets[i][v >> lut->shift];
    }
    std::iota(order.begin(), order.end(), 0);
    // Largest fraction first gives the path through the cell's corners. The order among equal
    // fractions doesn't matter, since the corner between them gets weight zero.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return f[a] > f[b]; });
    for (uint32_t o = 0; o < lut->outputs; ++o) {
        int64_t vertex = base;
        // The weights are the gaps between the sorted fractions and add up to mask + 1. Fractions
        // 3000, 1000, 2000 in a cell of 4096 give 1096 to the base corner, then 1000 each after
        // stepping along inputs 0, 2 and 1.
        uint64_t sum = uint64_t(lut->mask + 1u - f[order[0]]) * lut->grid[vertex + o];
        for (int k = 0; k < n; ++k) {
            // One node further on this input. It stays inside the grid even for the top value,
            // because v >> shift is at most the last cell, one node short of the end.
            vertex += lut->offsets[order[k]][1];
            const uint32_t w = f[order[k]] - (k + 1 < n ? f[order[k + 1]] : 0);
            sum += uint64_t(w) * lut->grid[vertex + o];
        }
        // Truncates and does not round, so a kernel that rounded would fail the exact comparison.
        // The weights add up to 1 << shift, so the value fits in 16 bits.
        const uint32_t value = uint32_t(sum >> lut->shift);
        // Output curves have 65536 entries per output and are indexed by the full 16-bit value,
        // even when the result is 8-bit. Without curves an 8-bit result is the high byte.
        if (lut->outputTablesSet)
            out[o] = sizeof(Sample) == 1 ? lut->outputTables[o * 65536u + value]
                                         : reinterpret_cast<const uint16_t*>(lut->outputTables)[o * 65536u + value];
        else
            out[o] = Sample(sizeof(Sample) == 1 ? value >> 8 : value);
    }
}

// Applies one shape to random pixels with spare samples between them and compares the whole
// buffer, spares included, with ReferencePixel.
template <typename Sample>
void CheckKernel(uint32_t inputs, uint32_t outputs, bool tables, uint32_t grid)
{
    SCOPED_TRACE(testing::Message() << inputs << " x " << outputs << ", " << sizeof(Sample) * 8 << " bit"
                                    << (tables ? ", tables" : "") << ", grid " << grid);
    LutPtr lut = NewLut(inputs, outputs, sizeof(Sample), grid);
    // Seeded from the shape, so a failing shape gets the same grid again whichever cases run
    // before it.
    RandomFill fill{std::mt19937(inputs * 100 + outputs), inputs, outputs};
    ASSERT_EQ(LutFillFromCallbacks(lut.get(), tables ? RandomFill::Table : nullptr, RandomFill::Grid,
                                   tables ? RandomFill::Table : nullptr, &fill),
              kStatusOk);
    std::mt19937 random(7);
    const int pixels = 3000;
    const uint32_t extraIn = 1, extraOut = 2;
    std::vector<Sample> src(pixels * (inputs + extraIn)), dst(pixels * (outputs + extraOut), Sample(0x5A)), ref;
    for (int p = 0; p < pixels; ++p) {
        Sample* px = &src[p * (inputs + extraIn)];
        for (uint32_t i = 0; i < inputs; ++i) {
            // Drawn afresh for each input, so one pixel can mix the cases. A node index of grid -
            // 1 wraps to 0 in the sample (16 << 12 is 65536); the last node is reached by the
            // 0xFFFF case instead.
            const uint32_t kind = random() % 8;
            // Nodes, the top value, equal fractions and runs of equal pixels.
            const uint32_t v = kind == 0 ? 0xFFFF : kind == 1 ? (random() % grid) << lut->shift : random();
            px[i] = kind == 2 && i > 0 ? px[0] : Sample(sizeof(Sample) == 1 ? v >> 8 : v);
        }
        if (p > 0 && random() % 4 == 0)
            std::memcpy(px, px - (inputs + extraIn), sizeof(Sample) * inputs);
    }
    // Copied before LutApply, so that ref holds the 0x5A filler in its spare samples and the
    // comparison also catches writes to them.
    ref = dst;
    ASSERT_EQ(LutApply(lut.get(), pixels, src.data(), dst.data(), extraIn, extraOut, nullptr), kStatusOk);
    for (int p = 0; p < pixels; ++p)
        ReferencePixel(lut.get(), &src[p * (inputs + extraIn)], &ref[p * (outputs + extraOut)]);
    EXPECT_EQ(dst, ref); // extra samples stay as they were in both
    // A short row, too short to locate every 8-bit sample beforehand.
    std::vector<Sample> shortRow(ref.size(), Sample(0x5A));
    ASSERT_EQ(LutApply(lut.get(), 100, src.data(), shortRow.data(), extraIn, extraOut, nullptr), kStatusOk);
    EXPECT_TRUE(std::equal(shortRow.begin(), shortRow.begin() + 100 * (outputs + extraOut), ref.begin()));
}

TEST(Lut, KernelsMatchTheReferenceBitForBit)
{
    const uint32_t shapes[][2] = {{3, 3}, {3, 4}, {4, 3}, {4, 4}, {4, 6}, {1, 3}, {2, 2}, {5, 3}, {6, 7}};
    // With 5 or 6 inputs the grid drops to 5 points: 5^6 is 15625 nodes, where 9 points would take
    // 531441.
    for (const auto& shape : shapes) {
        // The grids the precalculated transforms use for 3 and 4 inputs, and the coarsest.
        const std::vector<uint32_t> grids = shape[0] == 3   ? std::vector<uint32_t>{9, 33, 3}
                                            : shape[0] == 4 ? std::vector<uint32_t>{9, 17}
                                                            : std::vector<uint32_t>{shape[0] < 4 ? 9u : 5u};
        for (uint32_t grid : grids) {
            for (bool tables : {false, true}) {
                CheckKernel<uint8_t>(shape[0], shape[1], tables, grid);
                CheckKernel<uint16_t>(shape[0], shape[1], tables, grid);
            }
        }
    }
}

// Output curves 0, 2 and 3 alike, 1 different, and 3 apart from 0 in its
// very last entry only: 2 may read 0's table, 3 may not.
StatusCode AlikeOutputCurves(const void* in, void* out, void*, int inBytes, int outBytes)
{
    const uint32_t v = inBytes == 1 ? *static_cast<const uint8_t*>(in) * 257u : *static_cast<const uint16_t*>(in);
    // At 0xFFFF curve 0 gives 33767 and curve 3 gives 0. The gap is wide on purpose of the 8-bit
    // case, where the high bytes 131 and 0 still differ.
    const uint32_t curves[4] = {v / 2 + 1000, 65535 - v, v / 2 + 1000, v == 0xFFFF ? 0 : v / 2 + 1000};
    for (int c = 0; c < 4; ++c) {
        if (outBytes == 1) static_cast<uint8_t*>(out)[c] = uint8_t(curves[c] >> 8);
        else static_cast<uint16_t*>(out)[c] = uint16_t(curves[c]);
    }
    return kStatusOk;
}

// Writes four outputs whatever the table has, as AlikeOutputCurves does, so both fit four-output
// tables only.
StatusCode RandomGrid(const void*, void* out, void* user, int)
{
    auto* random = static_cast<std::mt19937*>(user);
    for (int c = 0; c < 4; ++c) static_cast<uint16_t*>(out)[c] = uint16_t((*random)());
    return kStatusOk;
}

template <typename Sample>
void CheckAlikeOutputCurves()
{
    SCOPED_TRACE(testing::Message() << sizeof(Sample) * 8 << " bit");
    LutPtr lut = NewLut(3, 4, sizeof(Sample), 9);
    std::mt19937 random(11);
    ASSERT_EQ(LutFillFromCallbacks(lut.get(), nullptr, RandomGrid, AlikeOutputCurves, &random), kStatusOk);
    // Sharing shows in the start positions: equal for curves 0 and 2, different for 1 and 3. The
    // comparison with ReferencePixel further down shows that it leaves the results alone.
    EXPECT_EQ(lut->outputTableStart[2], lut->outputTableStart[0]);
    EXPECT_NE(lut->outputTableStart[3], lut->outputTableStart[0]);
    EXPECT_NE(lut->outputTableStart[1], lut->outputTableStart[0]);
    std::vector<Sample> src(3 * 3000), dst(4 * 3000), ref(4 * 3000);
    // Every seventh sample is the top value. As 7 is no multiple of 3, it moves through the
    // inputs: samples 0, 7 and 14 are inputs 0, 1 and 2.
    for (size_t i = 0; i < src.size(); ++i) src[i] = Sample(i % 7 == 0 ? 0xFFFF : random());
    ASSERT_EQ(LutApply(lut.get(), 3000, src.data(), dst.data(), 0, 0, nullptr), kStatusOk);
    for (int p = 0; p < 3000; ++p) ReferencePixel(lut.get(), &src[size_t(p) * 3], &ref[size_t(p) * 4]);
    EXPECT_EQ(dst, ref);
}

TEST(Lut, OutputsWithEqualCurvesReadOneTableAndGiveTheSameResults)
{
    CheckAlikeOutputCurves<uint8_t>();
    CheckAlikeOutputCurves<uint16_t>();
}

// Every combination of a few samples per input (both ends, nodes, points
// beside nodes, equal fractions on several inputs) through the blocked and
// vector kernels, against the formula: rows of every grid size the kernels
// treat differently, converted in place and to another buffer, longer than a
// block and not a multiple of it, with runs of equal pixels across blocks.
template <typename Sample>
void CheckInputGrid(uint32_t inputs, uint32_t outputs, uint32_t grid, bool tables)
{
    SCOPED_TRACE(testing::Message() << inputs << " x " << outputs << ", " << sizeof(Sample) * 8 << " bit"
                                    << (tables ? ", tables" : "") << ", grid " << grid);
    LutPtr lut = NewLut(inputs, outputs, sizeof(Sample), grid);
    RandomFill fill{std::mt19937(grid * 10 + outputs), inputs, outputs};
    ASSERT_EQ(LutFillFromCallbacks(lut.get(), tables ? RandomFill::Table : nullptr, RandomFill::Grid,
                                   tables ? RandomFill::Table : nullptr, &fill),
              kStatusOk);
    // Width of a cell in 16-bit units, 4096 for 17 points, which makes the levels around the first
    // node 4095, 4096 and 4097 and the middle of the second cell 6144. Cut to 8 bits some levels
    // coincide, which only repeats pixels.
    const uint32_t cell = 65536u / (grid - 1);
    std::vector<uint32_t> levels = {0, 1, cell - 1, cell, cell + 1, 3 * cell / 2, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
    if (sizeof(Sample) == 1)
        for (uint32_t& v : levels) v >>= 8;
    std::vector<Sample> src;
    std::vector<size_t> digit(inputs, 0);
    // Counts through all combinations like an odometer, with done as a flag in a size_t. Ten
    // levels on 3 inputs give 1000 combinations; 11 of them are repeated 70 times, so the row has
    // 1759 pixels.
    for (size_t combination = 0, done = false; !done; ++combination) {
        // Now and then a run of equal pixels longer than a block.
        for (int repeat = combination % 97 == 5 ? 70 : 1; repeat > 0; --repeat)
            for (uint32_t i = 0; i < inputs; ++i) src.push_back(Sample(levels[digit[i]]));
        // Assumes the end until a digit moves without wrapping. A digit that wraps carries into
        // the next input, and when the last one wraps too, done stays true.
        done = true;
        for (uint32_t i = 0; i < inputs && done; ++i) {
            if (++digit[i] < levels.size()) done = false;
            else digit[i] = 0;
        }
    }
    const int pixels = int(src.size() / inputs);
    std::vector<Sample> ref(size_t(pixels) * outputs);
    for (int p = 0; p < pixels; ++p) ReferencePixel(lut.get(), &src[size_t(p) * inputs], &ref[size_t(p) * outputs]);
    std::vector<Sample> dst(ref.size());
    ASSERT_EQ(LutApply(lut.get(), pixels, src.data(), dst.data(), 0, 0, nullptr), kStatusOk);
    EXPECT_EQ(dst, ref);
    // With more outputs than inputs, writing in place would run over source pixels not yet read.
    // The spare output samples make both strides equal, so each result starts where its own source
    // pixel did; what is left behind it is not compared.
    if (outputs <= inputs) {
        // In place: the results packed at the front of the source row.
        std::vector<Sample> row = src;
        ASSERT_EQ(LutApply(lut.get(), pixels, row.data(), row.data(), 0, int32_t(inputs - outputs), nullptr), kStatusOk);
        for (int p = 0; p < pixels; ++p)
            ASSERT_TRUE(std::equal(ref.begin() + p * outputs, ref.begin() + (p + 1) * outputs, row.begin() + p * inputs))
                << "pixel " << p;
    }
}

TEST(Lut, FastKernelsOnAGridOfInputs)
{
    struct Case {
        uint32_t inputs, outputs, grid;
    };
    for (const Case& c : {Case{3, 3, 3}, Case{3, 3, 5}, Case{3, 3, 17}, Case{3, 4, 33}, Case{3, 4, 65},
                          Case{3, 3, 65}, Case{4, 3, 9}, Case{4, 4, 17}, Case{4, 6, 5}})
        for (bool tables : {false, true}) {
            CheckInputGrid<uint8_t>(c.inputs, c.outputs, c.grid, tables);
            CheckInputGrid<uint16_t>(c.inputs, c.outputs, c.grid, tables);
        }
}

TEST(Lut, NodesAndProgress)
{
    LutPtr lut = NewLut(3, 3, 2, 17);
    RandomFill fill{std::mt19937(3), 3, 3};
    ASSERT_EQ(LutFillFromCallbacks(lut.get(), nullptr, RandomFill::Grid, nullptr, &fill), kStatusOk);
    // Nodes by the shift addressing, and 0xFFFF on the last node.
    const uint16_t in[2][3] = {{5 << 12, 0, 11 << 12}, {0xFFFF, 0xFFFF, 0xFFFF}};
    // On a node every fraction is zero, so the output must be the grid word itself. Input 1 is at
    // node 0 in the first pixel and adds no offset.
    const size_t nodes[2] = {size_t(lut->offsets[0][5] + lut->offsets[2][11]),
                             size_t(lut->offsets[0][16] + lut->offsets[1][16] + lut->offsets[2][16])};
    for (int k = 0; k < 2; ++k) {
        uint16_t out[3];
        ASSERT_EQ(LutApply(lut.get(), 1, in[k], out, 0, 0, nullptr), kStatusOk);
        for (int o = 0; o < 3; ++o) EXPECT_EQ(out[o], lut->grid[nodes[k] + o]);
    }
    // A progress answer of cancel does not shorten the row; its last value comes back.
    static std::vector<int32_t> calls;
    // Static so that the progress lambda needs no capture and can pass as a plain function
    // pointer; cleared because it would keep its entries if the test ran again in the same
    // process.
    calls.clear();
    std::vector<uint16_t> src(3 * 2500, 1000), dst(3 * 2500, 0);
    const StatusCode status = LutApply(lut.get(), 2500, src.data(), dst.data(), 0, 0, [](int32_t index, int32_t count) {
        EXPECT_EQ(count, 2500);
        calls.push_back(index);
        return StatusCode(kStatusCancelled);
    });
    EXPECT_EQ(status, kStatusCancelled);
    // Progress comes every 1024 pixels, starting at 0, and goes on after the first cancel.
    EXPECT_EQ(calls, (std::vector<int32_t>{0, 1024, 2048}));
    // All source pixels are alike and dst began as zeros, so a last pixel equal to the first shows
    // the row was converted to its end.
    EXPECT_TRUE(std::equal(dst.end() - 3, dst.end(), dst.begin()));
}

#if VANTARIS_HAVE_LCMS2
TEST(Lut, ThreeInputTablesAgreeWithLittleCms)
{
    // One smooth function sampled on the same 17-point grid by both.
    auto function = [](const uint16_t* in, uint16_t* out) {
        // The cast keeps the product unsigned: 65535 * 65535 fits in 32 unsigned bits but
        // overflows int. The shift by 17 then leaves at most 32767.
        out[0] = uint16_t((uint32_t(in[0]) * in[1] >> 17));
        out[1] = uint16_t(65535 - in[2] / 2 - in[0] / 4);
        out[2] = uint16_t((uint32_t(in[1]) + in[2]) / 2);
        out[3] = uint16_t(uint32_t(in[0]) * in[0] >> 17);
    };
    LutPtr lut = NewLut(3, 4, 2, 17);
    ASSERT_EQ(LutFillFromCallbacks(
                  lut.get(), nullptr,
                  [](const void* in, void* out, void* user, int) {
                      (*static_cast<decltype(function)*>(user))(static_cast<const uint16_t*>(in),
                                                                  static_cast<uint16_t*>(out));
                      return StatusCode(kStatusOk);
                  },
                  nullptr, &function),
              kStatusOk);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 4);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 4, nullptr);
    ASSERT_TRUE(cmsStageSampleCLut16bit(
        clut,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* user) -> cmsInt32Number {
            (*static_cast<decltype(function)*>(user))(in, out);
            // LittleCMS stops sampling when the callback returns zero.
            return 1;
        },
        &function, 0));
    // The pipeline owns the stage from here on, so freeing the pipeline frees both.
    cmsPipelineInsertStage(pipeline, cmsAT_END, clut);
    std::mt19937 random(11);
    int worst = 0;
    for (int p = 0; p < 20000; ++p) {
        uint16_t in[3], ours[4], theirs[4];
        for (uint16_t& v : in) v = uint16_t(random());
        ASSERT_EQ(LutApply(lut.get(), 1, in, ours, 0, 0, nullptr), kStatusOk);
        cmsPipelineEval16(in, theirs, pipeline);
        for (int o = 0; o < 4; ++o) worst = std::max(worst, std::abs(int(ours[o]) - int(theirs[o])));
    }
    cmsPipelineFree(pipeline);
    // Not exact, because the engine finds its cell by shift, 4096 to a cell, and truncates the
    // result.
    EXPECT_LE(worst, 2);
    std::printf("3-input table against LittleCMS's CLUT stage: largest difference %d\n", worst);
}
#endif

} // namespace
