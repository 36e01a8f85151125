// The stage kernels on hand-made stages: curve evaluators forward and
// inverse, the three 16-bit Lab encodings, gray as ink, the CLUT against
// plain multilinear and tetrahedral references, the parts of a stage, and
// the perceptual black and which stages move it.
#include "colorimetry/Pixels/PixelEncoding.h"
#include "icc/Profile/IccLabEncodings.h"
#include "icc/Engine/IccStageConstants.h"

#include "tests/icc/IccStageTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// A curve set of one curve held by the test.
struct OneCurve {
    // set.values points into this object's own vector, so the set is good only while the OneCurve
    // lives and its vector is not resized. A copied OneCurve would still point at the numbers of
    // the one it was copied from, which is why the tests build each in place.
    OneCurve(uint8_t kind, std::vector<double> numbers) : values(std::move(numbers))
    {
        set.active = 1;
        // Kind 0 is a sampled curve and kinds 1 to 5 are the parametric types 0 to 4, one higher
        // than the type number in the tag. counts then holds the number of samples or of
        // parameters.
        set.paramKind[0] = kind;
        set.counts[0] = uint16_t(values.size());
        set.values = values.data();
    }
    std::vector<double> values;
    IccCurveSet set{};
};

TEST(IccStageKernels, TableCurvesForwardAndInverse)
{
    const std::vector<double> rising = {0.0, 0.1, 0.5, 1.0};
    const std::vector<double> falling = {1.0, 0.5, 0.1, 0.0};
    struct Case {
        std::string name;
        const std::vector<double>* samples;
        double x, y;
    };
    // Four samples make three steps, so x 0.5 sits at position 1.5: halfway between 0.1 and 0.5,
    // which is 0.3. In the falling table x 1/3 lands exactly on the second sample, 0.5. Both
    // tables are strictly monotonic, so each row can be read backwards for the inverse.
    const Case cases[] = {
        {"rising start", &rising, 0.0, 0.0},        {"rising middle", &rising, 0.5, 0.3},
        {"rising end", &rising, 1.0, 1.0},          {"falling start", &falling, 0.0, 1.0},
        {"falling middle", &falling, 0.5, 0.3},     {"falling end", &falling, 1.0, 0.0},
        {"falling knee", &falling, 1.0 / 3, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(IccEvalTableCurve(c.x, 4, c.samples->data()), c.y, 1e-12);
        EXPECT_NEAR(IccEvalInverseTableCurve(c.y, 4, c.samples->data()), c.x, 1e-12);
    }
    // Beyond the table's values: the nearer end, in the table's own direction.
    EXPECT_EQ(IccEvalInverseTableCurve(-0.5, 4, rising.data()), 0.0);
    EXPECT_EQ(IccEvalInverseTableCurve(1.5, 4, rising.data()), 1.0);
    // -0.5 lies below the smallest value, 0.0, and a falling table holds that value at its far
    // end, so the answer is 1.0 where the rising table gave 0.0.
    EXPECT_EQ(IccEvalInverseTableCurve(-0.5, 4, falling.data()), 1.0);
    EXPECT_EQ(IccEvalInverseTableCurve(1.5, 4, falling.data()), 0.0);
    EXPECT_EQ(IccEvalTableCurve(-3.0, 4, rising.data()), 0.0);
    EXPECT_EQ(IccEvalTableCurve(7.0, 4, rising.data()), 1.0);
    // At exactly 1.0 the last step is used: the value after the table is
    // never read, not even multiplied by zero.
    const double guarded[] = {0.0, 0.5, 1.0, std::nan("")};
    // NaN times zero is still NaN, and NaN equals nothing, so even a read with zero weight would
    // fail these comparisons.
    EXPECT_EQ(IccEvalTableCurve(1.0, 3, guarded), 1.0);
    EXPECT_EQ(IccEvalTableCurve(1.5, 3, guarded), 1.0);
    EXPECT_EQ(IccEvalTableCurve(0.75, 3, guarded), 0.75);
}

TEST(IccStageKernels, InverseTableSearchHandlesTablesAbove32767Entries)
{
    // 65535 is the most entries a curve set can describe, since its counts are 16-bit. In that
    // table x 0.6 lies at position 39320, beyond the range of a signed 16-bit index, so a search
    // that kept its bounds in one would go astray there.
    for (uint32_t n : {32769u, 65535u}) {
        std::vector<double> samples(n);
        // A power curve rises strictly, so each value has one position and the inverse can be
        // compared with x itself rather than by evaluating forward again.
        for (uint32_t k = 0; k < n; ++k) samples[k] = std::pow(k / double(n - 1), 2.2);
        for (double x : {0.3, 0.6, 0.9, 0.999}) {
            const double y = IccEvalTableCurve(x, n, samples.data());
            EXPECT_NEAR(IccEvalInverseTableCurve(y, n, samples.data()), x, 1e-9) << n << " " << x;
        }
    }
}

TEST(IccStageKernels, ParametricCurvesAndTheirInverses)
{
    // Parameters stand in the order g, a, b, c, d, and for the last type e and f follow. The
    // linear part c * x applies below d, and (a * x + b) to the power g from d upwards.
    const double srgb[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    struct Case {
        std::string name;
        uint8_t kind;
        std::vector<double> p;
        double x, y;
    };
    // The knee of types 1 and 2 is at -b / a. For {2, 2, -0.5} that is 0.25, so x 0.5 gives (1 -
    // 0.5) squared = 0.25 and x 0.2 gives 0. With a = 0, as in the flat row, that quotient does
    // not exist and the result must still be c. In the last row 2 * 0.9 + 0.5 = 2.3 is cut to 1.
    const Case cases[] = {
        {"gamma", 1, {2.2}, 0.5, std::pow(0.5, 2.2)},
        {"type 1 above the knee", 2, {2.0, 2.0, -0.5}, 0.5, 0.25},
        {"type 1 below the knee", 2, {2.0, 2.0, -0.5}, 0.2, 0.0},
        {"type 2 with offset", 3, {1.0, 0.5, 0.0, 0.25}, 1.0, 0.75},
        {"type 2 below the knee", 3, {1.0, 1.0, -0.5, 0.25}, 0.25, 0.25},
        {"type 2 flat", 3, {1.0, 0.0, 0.0, 0.4}, 0.7, 0.4},
        {"sRGB linear part", 4, {srgb, srgb + 5}, 0.02, 0.02 / 12.92},
        {"sRGB power part", 4, {srgb, srgb + 5}, 0.5, std::pow((0.5 + 0.055) / 1.055, 2.4)},
        {"type 4 offsets", 5, {1.0, 1.0, 0.0, 0.5, 0.5, 0.1, 0.05}, 0.8, 0.9},
        {"type 4 linear", 5, {1.0, 1.0, 0.0, 0.5, 0.5, 0.1, 0.05}, 0.2, 0.15},
        {"clamped result", 5, {1.0, 2.0, 0.0, 1.0, 0.0, 0.5, 0.0}, 0.9, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneCurve curve(c.kind, c.p);
        EXPECT_NEAR(IccEvalTrc(c.x, &curve.set), c.y, 1e-12);
        // A set of one curve must read the same through the single-curve evaluator and through the
        // member evaluator that LUT stages use.
        EXPECT_NEAR(IccEvalCurveSetMember(&curve.set, 0, c.x), c.y, 1e-12);
    }

    // Inverse then forward gives the value back wherever the curve rises.
    const std::vector<std::pair<uint8_t, std::vector<double>>> curves = {
        {1, {2.2}},
        {2, {2.0, 0.9, 0.1}},
        {3, {1.8, 1.0, 0.0, 0.1}},
        {4, {srgb, srgb + 5}},
        {5, {2.2, 0.95, 0.05, 0.2, 0.1, 0.01, 0.02}},
        {5, {2.2, -0.95, 1.0, -0.2, 0.0, 0.01, 0.9}}, // falling: found by bisection
        {2, {0.0, 1.0, 0.0}},                         // constant 1 where a closed form divides by 0
    };
    for (const auto& [kind, p] : curves) {
        OneCurve curve(kind, p);
        // For the falling curve low is greater than high. The sweep from one to the other still
        // stays inside the curve's range, because it interpolates between the two end values
        // without caring which is larger.
        const double low = IccEvalTrc(0.0, &curve.set), high = IccEvalTrc(1.0, &curve.set);
        for (int i = 0; i <= 20; ++i) {
            const double y = low + (high - low) * i / 20.0;
            const double x = IccEvalInverseTrc(y, &curve.set);
            EXPECT_GE(x, 0.0);
            EXPECT_LE(x, 1.0);
            // On the constant curve every x gives the same value, so there is no particular answer
            // to ask for beyond one that lies in 0..1.
            if (low != high) {
                EXPECT_NEAR(IccEvalTrc(x, &curve.set), y, 1e-9) << int(kind) << " " << y;
            }
        }
        // Outside the range: the end whose value is nearer.
        const double below = std::min(low, high) - 0.01, above = std::max(low, high) + 0.01;
        // The value asked for must itself lie in 0..1, so a curve that already reaches 0 or 1
        // skips the check at that end. For the curve with offset 0.1 the value 0.09 is tried and
        // must come back as 0.1.
        if (below >= 0.0) {
            EXPECT_NEAR(IccEvalTrc(IccEvalInverseTrc(below, &curve.set), &curve.set), std::min(low, high), 1e-12);
        }
        if (above <= 1.0) {
            EXPECT_NEAR(IccEvalTrc(IccEvalInverseTrc(above, &curve.set), &curve.set), std::max(low, high), 1e-12);
        }
    }
}

TEST(IccStageKernels, SampledTrcShapes)
{
    // The number of samples decides the meaning: none is the identity, a single one is a gamma
    // exponent, and two or more are a table. Thus {2.0} turns 0.5 into 0.25, while {0.2, 0.6} is a
    // line that turns 0.5 into 0.4.
    OneCurve identity(0, {});
    OneCurve gammaZero(0, {0.0});
    OneCurve gamma(0, {2.0});
    OneCurve line(0, {0.2, 0.6});
    EXPECT_EQ(IccEvalTrc(0.3, &identity.set), 0.3);
    EXPECT_EQ(IccEvalInverseTrc(0.3, &identity.set), 0.3);
    // An exponent of 0 makes the curve 1 everywhere, at x = 0 as well. Its inverse cannot be
    // solved, so 1.0 is the fixed answer.
    for (double x : {0.0, 0.5, 1.0}) EXPECT_EQ(IccEvalTrc(x, &gammaZero.set), 1.0);
    EXPECT_EQ(IccEvalInverseTrc(0.4, &gammaZero.set), 1.0);
    EXPECT_DOUBLE_EQ(IccEvalTrc(0.5, &gamma.set), 0.25);
    EXPECT_DOUBLE_EQ(IccEvalInverseTrc(0.25, &gamma.set), 0.5);
    EXPECT_DOUBLE_EQ(IccEvalTrc(0.5, &line.set), 0.4);
    EXPECT_DOUBLE_EQ(IccEvalInverseTrc(0.4, &line.set), 0.5);
    // In a LUT's curve set the short forms are read the same way.
    EXPECT_DOUBLE_EQ(IccEvalCurveSetMember(&gamma.set, 0, 0.5), 0.25);
    EXPECT_EQ(IccEvalCurveSetMember(&identity.set, 0, 0.7), 0.7);
}

// A LUT stage of hand-made tags, with its profile.
struct LutStage {
    // Direction 0 selects the A2B tables and 1 the B2A tables. Opening and initialising share one
    // status, where a failed open wins and the initialiser is not called; callers must assert it
    // before using Eval. The default intent is 1, yet several tests supply just an A2B0 or B2A0
    // tag and so rely on the fallback to that table.
    explicit LutStage(std::vector<uint8_t> file, uint32_t direction = 0, int16_t intent = 1)
        : opened(std::move(file))
    {
        holder.stage.profile = opened.profile;
        holder.stage.kind = kIccStageLut;
        holder.stage.direction = direction;
        status = opened.status == kStatusOk
                     ? IccInitLutStage(&holder.stage.data.lut, opened.profile, direction, intent)
                     : opened.status;
    }
    // Both vectors are brought to the full kIccStageChannels, because the kernels work on whole
    // channel arrays while callers write down only the channels they mean. The input is taken by
    // value, so padding it leaves the caller's vector alone. skip stands for a chain of one
    // profile and keeps the perceptual black out of the results.
    StatusCode Eval(std::vector<uint16_t> in, std::vector<uint16_t>& out, IccStageFlags flags, bool skip = true)
    {
        in.resize(kIccStageChannels, 0);
        out.assign(kIccStageChannels, 0);
        return IccEvalLutStage(&holder.stage, in.data(), out.data(), flags, skip);
    }
    // Declared ahead of holder so that the profile is opened before the stage refers to it and is
    // closed after the stage is gone.
    OpenedProfile opened;
    StageHolder holder;
    StatusCode status;
};

TEST(IccStageKernels, LegacyLabEncodingOfOutputs)
{
    // 1 -> 3 CLUT whose two nodes are 1.0 and 0.5 on every output.
    Mft2Spec spec;
    spec.inputs = 1;
    // Three words for each node: device 0 gives the first three, device 65535 the last three. The
    // 32767 beside 32768 shows truncation, since 32767 x 257 / 256 is 32894.996 and rounding would
    // have given 32895.
    spec.clut = {32767, 32768, 32768, 65535, 65535, 65535};
    LutStage stage(StageProfile("scnr", "GRAY", "Lab ", 0x02400000, {{IccSig("A2B0"), Mft2Tag(spec)}}));
    ASSERT_EQ(stage.status, kStatusOk);
    std::vector<uint16_t> out;
    ASSERT_EQ(stage.Eval({65535}, out, kIccPartsAll), kStatusOk);
    EXPECT_EQ(out[0], 65535); // clamped at 256/257 first
    EXPECT_EQ(out[2], 65535);
    ASSERT_EQ(stage.Eval({0}, out, kIccPartsAll), kStatusOk);
    EXPECT_EQ(out[0], 32894); // 32767 x 257 / 256, truncated
    EXPECT_EQ(out[2], 32896); // 32768 x 257 / 256
    EXPECT_EQ(out[1], 32896); // version-2 a* = 0 becomes version-4 a* = 0

    // The inverse reads version-4 Lab words in the tag's legacy encoding.
    Mft2Spec inverse;
    inverse.outputs = 1;
    inverse.grid = 2;
    // The first input varies slowest, so the first four of the eight nodes have L at 0 and the
    // last four have L at 1.
    inverse.clut = {0, 0, 0, 0, 65535, 65535, 65535, 65535}; // the output follows L
    LutStage back(StageProfile("scnr", "GRAY", "Lab ", 0x02400000, {{IccSig("B2A0"), Mft2Tag(inverse)}}), 1);
    ASSERT_EQ(back.status, kStatusOk);
    ASSERT_EQ(back.Eval({65535, 32896, 32896}, out, kIccPartsAll), kStatusOk);
    // 65535 x 256 / 257 is 65280, the legacy word for L 100. The top of the engine's range
    // therefore stops a little short of the last node, and the output falls short of 65535 by the
    // same amount.
    EXPECT_EQ(out[0], uint16_t(65535.0 / kIccLegacyLabFactor * 65535.0));
}

// Each 16-bit Lab encoding by the words of L 100, the neutral axis and the
// top of a*; the engine word is ColorEncode16Scaled's, and the legacy file
// word is the engine word scaled by 256 / 257.
TEST(IccLabEncodings, WordsOfEachEncoding)
{
    struct Case {
        const char* name;
        IccLab16Encoding encoding;
        uint16_t lightness100, neutral, aTop;
    };
    const Case cases[] = {{"engine", kIccLabEngineWord, 65535, 32896, 65535},
                          {"channel range", kIccLabChannelRangeWord, 65535, 32768, 65535},
                          {"legacy file", kIccLabLegacyFileWord, 0xFF00, 0x8000, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // abTop is the a* or b* value that the encoding maps to 65535. It differs between
        // encodings, so it is taken from the encoding under test.
        const double lab[3] = {100.0, 0.0, c.encoding.abTop};
        uint16_t words[3];
        IccEncodeLab16(c.encoding, lab, words);
        EXPECT_EQ(words[0], c.lightness100);
        EXPECT_EQ(words[1], c.neutral);
        EXPECT_EQ(words[2], c.aTop);
        double back[3];
        IccDecodeLab16(c.encoding, words, back);
        // One word spans 255 / 65535 = 0.0039 in a* and b* and about 0.0015 in L, so rounding to
        // the nearest word loses less than 0.002.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], lab[i], 0.002); // half a word
    }
    std::mt19937 random(16);
    std::uniform_real_distribution<double> l(0.0, 100.0), ab(-128.0, 127.0);
    for (int trial = 0; trial < 100; ++trial) {
        const double lab[3] = {l(random), ab(random), ab(random)};
        uint16_t ours[3], engine[3], legacy[3];
        IccEncodeLab16(kIccLabEngineWord, lab, ours);
        ColorEncode16Scaled(kColorLab, lab, engine);
        EXPECT_EQ(std::vector<uint16_t>(ours, ours + 3), std::vector<uint16_t>(engine, engine + 3));
        IccEncodeLab16(kIccLabLegacyFileWord, lab, legacy);
        // The engine word has been rounded once before it is scaled here, while the legacy word is
        // encoded straight from the Lab values, so the two may be one step apart.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(legacy[i], engine[i] / kIccLegacyLabFactor * 65535.0, 1.0);
    }
}

// An 'mft1' tag: identity matrix, ramp tables and the given CLUT bytes.
std::vector<uint8_t> Mft1Tag(uint8_t inputs, uint8_t outputs, const std::vector<uint8_t>& clut)
{
    // The CLUT must hold 2 to the power of inputs, times outputs, bytes, because the grid is fixed
    // at 2 points: 6 bytes for 1 to 3 and 8 bytes for 3 to 1. Input tables, CLUT and output tables
    // follow one another in that order, and no table length is written, since this tag type always
    // has 256 entries in each table.
    BigEndianBytes bytes;
    bytes.Type("mft1").U8(inputs).U8(outputs).U8(2).U8(0);
    // Matrix entries are signed 16.16 fixed point, so 1 is written as 65536. Going through int32_t
    // keeps the two's complement form for a negative entry.
    for (double m : {1, 0, 0, 0, 1, 0, 0, 0, 1}) bytes.U32(uint32_t(int32_t(std::lround(m * 65536.0))));
    for (int c = 0; c < inputs; ++c)
        for (int k = 0; k < 256; ++k) bytes.U8(uint8_t(k));
    for (uint8_t e : clut) bytes.U8(e);
    for (int c = 0; c < outputs; ++c)
        for (int k = 0; k < 256; ++k) bytes.U8(uint8_t(k));
    return bytes.Bytes();
}

// 8-bit tags hold Lab as L 0..100 and a*, b* -128..127 over 0..255, in the
// proportions of the engine word: no legacy scaling on either side.
TEST(IccStageKernels, EightBitLabEncoding)
{
    // 1 -> 3 from Lab black to L 100, a* 127, b* -128.
    LutStage stage(StageProfile("scnr", "GRAY", "Lab ", 0x02100000,
                                {{IccSig("A2B0"), Mft1Tag(1, 3, {0, 128, 128, 255, 255, 0})}}));
    ASSERT_EQ(stage.status, kStatusOk);
    std::vector<uint16_t> out;
    ASSERT_EQ(stage.Eval({0}, out, kIccPartsAll), kStatusOk);
    EXPECT_EQ(out[0], 0);
    // The byte 128 widens to 128 x 257 = 32896, which is exactly the engine's word for a neutral
    // a* or b*.
    EXPECT_EQ(out[1], 32896);
    EXPECT_EQ(out[2], 32896);
    ASSERT_EQ(stage.Eval({65535}, out, kIccPartsAll), kStatusOk);
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[1], 65535);
    EXPECT_EQ(out[2], 0);
    ASSERT_EQ(stage.Eval({32768}, out, kIccPartsAll), kStatusOk);
    EXPECT_NEAR(out[0], 32768, 1); // L 50, not the 50.2 of the legacy 16-bit encoding

    // The inverse: the output follows L, so L 100 gives 1 and L 50 one half.
    std::vector<uint8_t> followsL(8, 0);
    // Nodes 4 to 7 are those with L at its upper end, because the first input varies slowest.
    for (int node = 4; node < 8; ++node) followsL[node] = 255;
    LutStage back(StageProfile("scnr", "GRAY", "Lab ", 0x02100000, {{IccSig("B2A0"), Mft1Tag(3, 1, followsL)}}), 1);
    ASSERT_EQ(back.status, kStatusOk);
    ASSERT_EQ(back.Eval({65535, 32896, 32896}, out, kIccPartsAll), kStatusOk);
    EXPECT_EQ(out[0], 65535);
    ASSERT_EQ(back.Eval({32768, 32896, 32896}, out, kIccPartsAll), kStatusOk);
    EXPECT_NEAR(out[0], 32768, 1);
}

// The curve is read at one minus the device value: device 0 takes the last sample, 0xF000, and is
// the lightest colour, while device 65535 takes the first sample, 0. The expected words are formed
// with the same truncating expression from that top value. In Lab it becomes L directly with
// neutral a* and b*; in XYZ it scales the D50 white.
TEST(IccStageKernels, GrayIsInkLike)
{
    for (const char* pcs : {"Lab ", "XYZ "}) {
        SCOPED_TRACE(pcs);
        const char sig[5] = {pcs[0], pcs[1], pcs[2], pcs[3], 0};
        OpenedProfile opened(StageProfile("mntr", "GRAY", sig[0] == 'L' ? "Lab " : "XYZ ", 0x04200000,
                                          {{IccSig("kTRC"), CurvTag({0, 0x1000, 0x8000, 0xF000})}}));
        ASSERT_EQ(opened.status, kStatusOk);
        StageHolder forward, inverse;
        forward.stage.kind = kIccStageGrayForward;
        inverse.stage.kind = kIccStageGrayInverse;
        ASSERT_EQ(IccInitGrayStage(&forward.stage.data.gray, opened.profile, 0, 1), kStatusOk);
        ASSERT_EQ(IccInitGrayStage(&inverse.stage.data.gray, opened.profile, 1, 1), kStatusOk);
        const bool lab = sig[0] == 'L';
        uint16_t white[kIccStageChannels] = {0}, black[kIccStageChannels] = {65535};
        // The kernels are called with the same array as input and output, so they must also work
        // in place.
        ASSERT_EQ(IccEvalGrayForward(&forward.stage.data.gray, white, white, kIccPartsAll, true), kStatusOk);
        ASSERT_EQ(IccEvalGrayForward(&forward.stage.data.gray, black, black, kIccPartsAll, true), kStatusOk);
        const double top = 0xF000 / 65535.0;
        if (lab) {
            EXPECT_EQ(white[0], uint16_t(top * 65535.0));
            EXPECT_EQ(white[1], 32896);
            EXPECT_EQ(black[0], 0);
        } else {
            EXPECT_EQ(white[1], uint16_t(top * kIccD50XyzWords[1]));
            EXPECT_EQ(white[2], uint16_t(top * kIccD50XyzWords[2]));
            EXPECT_EQ(black[0], 0);
        }
        // Back through the inverse where the curve is steep: the device value returns within a few steps.
        for (uint16_t g : {uint16_t(1000), uint16_t(20000), uint16_t(40000)}) {
            // 1000, 20000 and 40000 read the curve at about 0.98, 0.69 and 0.39, past its first
            // third. In that third 21845 device steps share 4096 output steps, so one step of
            // rounding would return as more than five device steps.
            uint16_t words[kIccStageChannels] = {g};
            ASSERT_EQ(IccEvalGrayForward(&forward.stage.data.gray, words, words, kIccPartsAll, true), kStatusOk);
            ASSERT_EQ(IccEvalGrayInverse(&inverse.stage.data.gray, words, words, kIccPartsAll, true), kStatusOk);
            EXPECT_NEAR(words[0], g, 3) << g;
        }
    }
    OpenedProfile odd(StageProfile("mntr", "GRAY", "RGB ", 0x04200000, {{IccSig("kTRC"), CurvTag({})}}));
    StageHolder holder;
    holder.stage.kind = kIccStageGrayForward;
    // Initialising accepts a connection space that is neither Lab nor XYZ. It is the evaluation
    // that refuses it, and it leaves the words as they were. Asking for the input part alone
    // succeeds, as that part does not touch the connection space.
    ASSERT_EQ(IccInitGrayStage(&holder.stage.data.gray, odd.profile, 0, 1), kStatusOk);
    uint16_t words[kIccStageChannels] = {5, 6, 7};
    EXPECT_EQ(IccEvalGrayForward(&holder.stage.data.gray, words, words, kIccPartsAll, true), kStatusProfilePcsInvalid);
    EXPECT_EQ(IccEvalGrayInverse(&holder.stage.data.gray, words, words, kIccPartsAll, true), kStatusProfilePcsInvalid);
    EXPECT_EQ(words[0], 5);
    EXPECT_EQ(IccEvalGrayForward(&holder.stage.data.gray, words, words, kIccPartInput, true), kStatusOk);
}

// A plain multilinear interpolation over the CLUT, written out per corner.
std::vector<double> MultilinearReference(const IccLutData& data, const std::vector<double>& in)
{
    std::vector<double> out(data.outputs, 0.0);
    const int n = data.inputs;
    // Bit j of corner chooses the lower or upper node on input j, and the weight is the product of
    // the matching fractions. On a 3 x 4 grid the input (0.5, 1.0) has positions 1 and 3, hence
    // cells 1 and 2 with fractions 0 and 1. The whole weight then falls on node 1 * 4 + 3 = 7.
    for (int corner = 0; corner < (1 << n); ++corner) {
        double weight = 1.0;
        uint64_t index = 0;
        for (int j = 0; j < n; ++j) {
            const int g = data.gridPoints[j];
            const double position = in[j] * (g - 1);
            // The lower node stops at g - 2 so that the upper one exists: an input of 1.0 uses the
            // last cell with a fraction of 1.
            const int cell = std::min(int(std::floor(position)), g - 2);
            const double f = position - cell;
            const bool upper = (corner >> j) & 1;
            weight *= upper ? f : 1.0 - f;
            index = index * g + cell + (upper ? 1 : 0);
        }
        for (int o = 0; o < data.outputs; ++o) {
            const uint8_t* at = data.clutData + (index * data.outputs + o) * (data.clutSixteenBit ? 2 : 1);
            // Entries are read low byte first: the stage keeps its CLUT in that order, not in the
            // big-endian order of the tag.
            const double entry = data.clutSixteenBit ? double(uint16_t(at[0] | at[1] << 8)) / 65535.0 : at[0] / 255.0;
            out[o] += weight * entry;
        }
    }
    return out;
}

TEST(IccStageKernels, ClutMatchesAMultilinearReference)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<int> word(0, 65535);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case {
        std::vector<uint8_t> grid;
        uint8_t outputs;
        uint8_t precision;
    };
    const Case cases[] = {{{5}, 3, 2}, {{3, 4}, 2, 1}, {{17, 9, 5}, 3, 2}, {{4, 3, 2, 5}, 3, 2}, {{2, 2, 2, 2, 2, 2}, 4, 1}};
    for (const Case& c : cases) {
        uint64_t points = c.outputs;
        for (uint8_t g : c.grid) points *= g;
        std::vector<uint16_t> entries(points);
        // For one-byte tables the random value is cut to 0..255, so entries also holds what the
        // tag stores and can be used for the check of the last node.
        for (auto& e : entries) e = uint16_t(c.precision == 2 ? word(random) : word(random) & 0xFF);
        LutABSpec spec;
        spec.inputs = uint8_t(c.grid.size());
        spec.outputs = c.outputs;
        spec.clut = ClutElement(c.grid, c.precision, entries);
        // Space names of the right channel counts: n-colour devices, n-colour
        // outputs on a link; three inputs are Lab, whose grids stay n-linear.
        const char spaces[][5] = {"", "GRAY", "2CLR", "Lab ", "CMYK", "5CLR", "6CLR"};
        std::vector<uint8_t> file = StageProfile("link", "RGB ", "RGB ", 0x04300000, {{IccSig("A2B0"), LutABTag(spec)}});
        // Header bytes 16 to 19 name the input space and 20 to 23 the connection space. They are
        // overwritten after the build because both must agree with the channel counts of the
        // table; spaces is indexed by that count.
        for (int i = 0; i < 4; ++i) {
            file[16 + i] = uint8_t(spaces[c.grid.size()][i]);
            file[20 + i] = uint8_t(c.outputs == 3 ? "RGB "[i] : spaces[c.outputs][i]);
        }
        LutStage stage(file);
        ASSERT_EQ(stage.status, kStatusOk);
        const IccLutData& data = stage.holder.stage.data.lut;
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<double> in(c.grid.size());
            for (auto& v : in) v = trial < 2 ? double(trial) : unit(random); // the corners 0 and 1 too
            double out[kIccStageChannels];
            IccEvalStageClut(&data, in.data(), out);
            const std::vector<double> expected = MultilinearReference(data, in);
            for (int o = 0; o < c.outputs; ++o) EXPECT_NEAR(out[o], expected[o], 1e-12);
        }
        // 1.0 falls into the last cell with all its weight on the upper node.
        std::vector<double> ones(c.grid.size(), 1.0);
        double out[kIccStageChannels];
        IccEvalStageClut(&data, ones.data(), out);
        // Index of the first output of the last node. For the 17 x 9 x 5 grid with 3 outputs there
        // are 2295 entries, and the last node starts at 2292.
        const uint64_t last = data.clutEntries - c.outputs;
        const double top = c.precision == 2 ? entries[last] / 65535.0 : entries[last] / 255.0;
        EXPECT_NEAR(out[0], top, 1e-15);
    }
}

// A CLUT that ends exactly where readable memory ends: the page after it is
// closed, so any read past its last entry stops the test in every build.
class ClutAtPageEnd {
public:
    // Maps two pages, closes the second and places the table so that its last byte is the last
    // byte of the first page. The table must fit in one page; the largest one used here takes 144
    // bytes. If the mapping fails data stays null, which the test asserts against before it
    // writes.
    explicit ClutAtPageEnd(size_t bytes) : page_(size_t(sysconf(_SC_PAGESIZE)))
    {
        mapped_ = static_cast<uint8_t*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (mapped_ == MAP_FAILED) {
            mapped_ = nullptr;
            return;
        }
        mprotect(mapped_ + page_, page_, PROT_NONE);
        data = mapped_ + page_ - bytes;
    }
    ~ClutAtPageEnd()
    {
        if (mapped_ != nullptr) munmap(mapped_, 2 * page_);
    }
    uint8_t* data = nullptr;

private:
    size_t page_;
    uint8_t* mapped_ = nullptr;
};

TEST(IccStageKernels, ClutAtTheUpperEndReadsNothingPastTheTable)
{
    struct Case {
        std::vector<uint8_t> grid;
        bool sixteenBit;
        bool tetrahedral;
    };
    const Case cases[] = {{{2, 2, 2}, true, true},   {{2, 2, 2}, false, true}, {{3, 2, 4}, true, false},
                          {{3, 2, 4}, false, false}, {{5}, true, false},       {{2, 3, 2, 2}, false, false}};
    for (const Case& c : cases) {
        IccLutData data{};
        data.inputs = uint8_t(c.grid.size());
        data.outputs = 3;
        uint32_t entries = data.outputs;
        // Strides are counted in entries, from the last input back to the first. A 3 x 2 x 4 grid
        // with 3 outputs gets strides 24, 12 and 3, and the running product ends as the total of
        // 72 entries.
        for (int j = data.inputs - 1; j >= 0; --j) {
            data.gridPoints[j] = c.grid[size_t(j)];
            data.strides[j] = entries;
            entries *= c.grid[size_t(j)];
        }
        data.clutPresent = 1;
        data.clutEntries = entries;
        data.clutSixteenBit = c.sixteenBit ? 1 : 0;
        // The record is filled by hand, so the choice of kernel is set here directly. That lets
        // the tetrahedral and the n-linear paths both run against the closed page.
        data.tetrahedral = c.tetrahedral ? 1 : 0;
        const size_t bytes = size_t(entries) * (c.sixteenBit ? 2 : 1);
        ClutAtPageEnd table(bytes);
        ASSERT_NE(table.data, nullptr);
        // Every entry its own index, so the last node is recognisable.
        for (uint32_t e = 0; e < entries; ++e) {
            if (c.sixteenBit) {
                // The largest index is 71, so 7100 fits a word and 71 fits a byte, and no two
                // entries share a value.
                const uint16_t word = uint16_t(e * 100);
                std::memcpy(table.data + 2 * e, &word, 2);
            } else {
                table.data[e] = uint8_t(e);
            }
        }
        data.clutData = table.data;
        const std::vector<double> ones(c.grid.size(), 1.0);
        double out[kIccStageChannels] = {};
        IccEvalStageClut(&data, ones.data(), out);
        const double last = double(entries - 1);
        // With all inputs at 1.0 the third output of the last node is the very last entry of the
        // table. For the 72-entry grid that is 7100 / 65535 or 71 / 255.
        EXPECT_NEAR(out[2], c.sixteenBit ? last * 100 / 65535.0 : last / 255.0, 1e-12) << c.grid.size();
    }
}

// Three inputs indexed by device values or XYZ: the tetrahedron of the cell
// that holds the colour, its corners reached from the low corner one input
// at a time in order of decreasing fraction. Indexed by Lab: n-linear.
TEST(IccStageKernels, ThreeInputClutsAreTetrahedralUnlessIndexedByLab)
{
    std::mt19937 random(23);
    std::uniform_int_distribution<int> word(0, 65535);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::vector<uint8_t> grid = {5, 9, 3};
    std::vector<uint16_t> entries(5 * 9 * 3 * 2);
    for (auto& e : entries) e = uint16_t(word(random));
    LutABSpec spec;
    spec.outputs = 2;
    spec.clut = ClutElement(grid, 2, entries);
    std::vector<uint8_t> file = StageProfile("link", "RGB ", "2CLR", 0x04300000, {{IccSig("A2B0"), LutABTag(spec)}});
    LutStage stage(file);
    ASSERT_EQ(stage.status, kStatusOk);
    const IccLutData& data = stage.holder.stage.data.lut;
    EXPECT_EQ(data.tetrahedral, 1u);
    // Written as nested products with the first input slowest and the outputs side by side, the
    // same layout the stage's strides describe.
    auto node = [&](int a, int b, int c, int o) { return entries[((a * 9 + b) * 3 + c) * 2 + o] / 65535.0; };
    for (int trial = 0; trial < 300; ++trial) {
        double in[3] = {unit(random), unit(random), unit(random)}, t[3];
        // Every third trial puts the first and last inputs on equal fractions.
        if (trial % 3 == 0) in[2] = (std::floor(in[2] * 2) + std::fmod(in[0] * 4, 1.0)) / 2;
        int cell[3];
        for (int j = 0; j < 3; ++j) {
            const double c = in[j] * (grid[j] - 1);
            cell[j] = std::min(int(c), grid[j] - 2);
            t[j] = c - cell[j];
        }
        int order[3] = {0, 1, 2};
        // Where two fractions are equal, the corner reached between those two steps gets the
        // weight zero, so either order gives the same colour.
        std::stable_sort(order, order + 3, [&](int a, int b) { return t[a] > t[b]; });
        double out[kIccStageChannels];
        IccEvalStageClut(&data, in, out);
        for (int o = 0; o < 2; ++o) {
            int at[3] = {cell[0], cell[1], cell[2]};
            // The four weights are the drops between the sorted fractions and add up to 1.
            // Fractions 0.7, 0.2 and 0.5 give 0.3 to the low corner, 0.2 after stepping the first
            // input, 0.3 after the third and 0.2 to the high corner.
            double expected = (1.0 - t[order[0]]) * node(at[0], at[1], at[2], o);
            for (int k = 0; k < 3; ++k) {
                ++at[order[k]];
                expected += (t[order[k]] - (k < 2 ? t[order[k + 1]] : 0.0)) * node(at[0], at[1], at[2], o);
            }
            EXPECT_NEAR(out[o], expected, 1e-12) << trial;
        }
    }
    // The same table indexed by Lab is n-linear: a colour inside the cell
    // away from the diagonal parts the two.
    for (int i = 0; i < 4; ++i) file[16 + i] = uint8_t("Lab "[i]);
    LutStage lab(file);
    ASSERT_EQ(lab.status, kStatusOk);
    EXPECT_EQ(lab.holder.stage.data.lut.tetrahedral, 0u);
    // On the 5 x 9 x 3 grid this colour has the fractions 0.4, 0.4 and 0.6. Since they are not all
    // equal, it lies off the cell's diagonal, where both methods would blend the same two corners
    // alike.
    const double in[3] = {0.1, 0.55, 0.3};
    double tetrahedral[kIccStageChannels], multilinear[kIccStageChannels];
    IccEvalStageClut(&data, in, tetrahedral);
    IccEvalStageClut(&lab.holder.stage.data.lut, in, multilinear);
    const std::vector<double> expected = MultilinearReference(lab.holder.stage.data.lut, {in[0], in[1], in[2]});
    EXPECT_NEAR(multilinear[0], expected[0], 1e-12);
    // Confirms that the header's input space changes the interpolation itself and not merely the
    // flag in the record.
    EXPECT_GT(std::fabs(tetrahedral[0] - multilinear[0]), 1e-4);
}

TEST(IccStageKernels, PartsOfALutStage)
{
    // Input and output curves that halve, a CLUT that is the identity.
    LutABSpec spec;
    // Type 2 with g 1, a 0.5 and zero offsets is y = x / 2. One such curve is needed for each
    // channel, so three are joined for either side.
    const auto halve = ParaTag(2, {1.0, 0.5, 0.0, 0.0});
    spec.aCurves = Concat({halve, halve, halve});
    spec.bCurves = spec.aCurves;
    std::vector<uint16_t> identity;
    for (int r = 0; r < 2; ++r)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b)
                for (int v : {r, g, b}) identity.push_back(uint16_t(v * 65535));
    spec.clut = ClutElement({2, 2, 2}, 2, identity);
    LutStage stage(StageProfile("scnr", "RGB ", "Lab ", 0x04300000, {{IccSig("A2B0"), LutABTag(spec)}}));
    ASSERT_EQ(stage.status, kStatusOk);
    const std::vector<uint16_t> in = {40000, 20000, 65535};
    struct Case {
        IccStageFlags flags;
        double factor;
    };
    // The flags are bits: 1 for the input curves, 2 for the CLUT, 4 for the output curves. Every
    // halving that runs shows as a factor: 40000 stays 40000 with the CLUT alone, becomes 20000
    // with one curve set and 10000 with both.
    for (const Case& c : {Case{2, 1.0}, Case{1, 0.5}, Case{4, 0.5}, Case{3, 0.5}, Case{7, 0.25}}) {
        std::vector<uint16_t> out;
        ASSERT_EQ(stage.Eval(in, out, c.flags), kStatusOk);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], in[i] * c.factor, 1.0) << c.flags << " " << i;
    }
}

TEST(IccStageKernels, LegacyMatrixUnderCurveSplitSampling)
{
    // XYZ in, a matrix that swaps the first two channels, input tables that
    // square, a 9-point identity CLUT, output tables that are ramps.
    Mft2Spec spec;
    spec.grid = 9;
    // The legacy matrix takes effect for XYZ input, which is why the profile below declares that
    // space. Swapping channels makes a skipped or doubled matrix show up at once, as an identity
    // matrix would not.
    double swap[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(swap, swap + 9, spec.matrix);
    spec.inEntries = 256;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 256; ++k) spec.inTables.push_back(uint16_t(std::lround(std::pow(k / 255.0, 2) * 65535)));
    for (int r = 0; r < 9; ++r)
        for (int g = 0; g < 9; ++g)
            for (int b = 0; b < 9; ++b)
                for (int v : {r, g, b}) spec.clut.push_back(uint16_t(v * 65535 / 8));
    LutStage stage(StageProfile("spac", "XYZ ", "RGB ", 0x02400000, {{IccSig("A2B0"), Mft2Tag(spec)}}));
    ASSERT_EQ(stage.status, kStatusOk);
    ASSERT_EQ(stage.holder.stage.data.lut.matrixActive, 1u);
    const std::vector<uint16_t> in = {30000, 50000, 10000};
    std::vector<uint16_t> whole, inputPart, gridPart, outputPart;
    ASSERT_EQ(stage.Eval(in, whole, kIccPartsAll), kStatusOk);
    ASSERT_EQ(stage.Eval(in, inputPart, kIccPartInput), kStatusOk);
    // The input part hands the words on untouched. Input tables of a transform treat one channel
    // at a time and cannot hold a matrix that mixes channels, so the matrix, and the tables that
    // come after it, must run in the middle part.
    EXPECT_EQ(std::vector<uint16_t>(inputPart.begin(), inputPart.begin() + 3), std::vector<uint16_t>(in));
    ASSERT_EQ(stage.Eval(inputPart, gridPart, kIccPartMiddle), kStatusOk);
    ASSERT_EQ(stage.Eval(gridPart, outputPart, kIccPartOutput), kStatusOk);
    for (int i = 0; i < 3; ++i) {
        // Output 0 is the square of input 1 and output 1 the square of input 0: 50000 gives about
        // 38147 and 30000 about 13733.
        const double expected = std::pow(in[i == 0 ? 1 : i == 1 ? 0 : 2] / 65535.0, 2) * 65535;
        EXPECT_NEAR(whole[i], expected, 40) << i;
        // Running the parts separately rounds to 16-bit words between them, which accounts for the
        // small difference allowed.
        EXPECT_NEAR(outputPart[i], whole[i], 2) << i; // the split path applies the input tables too
    }
}

TEST(IccStageKernels, MatrixOnlyLutChecksItsChannels)
{
    LutABSpec spec;
    // Nine matrix entries are followed by three offsets, so each channel becomes half its value
    // plus its own offset: 1.0 gives 0.6, 0 gives 0.2 and one half gives 0.55. The B curves are
    // empty and pass values through.
    spec.matrix = MatrixElement({0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0.1, 0.2, 0.3});
    spec.bCurves = Concat({CurvTag({}), CurvTag({}), CurvTag({})});
    LutStage stage(StageProfile("abst", "Lab ", "Lab ", 0x04300000, {{IccSig("A2B0"), LutABTag(spec)}}));
    ASSERT_EQ(stage.status, kStatusOk);
    std::vector<uint16_t> out;
    ASSERT_EQ(stage.Eval({65535, 0, 32768}, out, kIccPartsAll), kStatusOk);
    EXPECT_NEAR(out[0], 0.6 * 65535, 1);
    EXPECT_NEAR(out[1], 0.2 * 65535, 1);
    EXPECT_NEAR(out[2], (0.25 + 0.3) * 65535, 1.5);

    // A matrix meeting other than three channels (possible only in a record
    // not read from a tag) stops the kernel.
    IccLutData data = stage.holder.stage.data.lut;
    // Works on a copy of the record, keeping its matrix but claiming two channels. Without a CLUT
    // the mismatch is found on the input side in both directions.
    data.inputs = data.outputs = 2;
    double v[kIccStageChannels] = {0.5, 0.5};
    uint16_t words[kIccStageChannels] = {};
    EXPECT_EQ(IccEvalLutAtoB(&data, v, words, kIccPartsAll), kStatusMatchInChanMismatch);
    EXPECT_EQ(IccEvalLutBtoA(&data, v, words, kIccPartsAll), kStatusMatchInChanMismatch);
    // After a CLUT of two outputs.
    const uint16_t clut[2 * 2 * 2 * 2] = {};
    // A 2 x 2 table with two outputs is now placed ahead of the matrix. The kernel gets through
    // the CLUT and meets the matrix with two values, so the status names the output channels
    // instead. The strides follow from two outputs: 2 for the last input and 4 for the first.
    data.clutPresent = 1;
    data.clutSixteenBit = 1;
    data.clutData = reinterpret_cast<const uint8_t*>(clut);
    data.gridPoints[0] = data.gridPoints[1] = 2;
    data.strides[0] = 4;
    data.strides[1] = 2;
    EXPECT_EQ(IccEvalLutAtoB(&data, v, words, kIccPartsAll), kStatusMatchOutChanMismatch);
}

TEST(IccStageKernels, ConnectionSpaceConversion)
{
    const IccPcsConversionData labToXyz{kColorLab, kColorXYZ};
    // L 100 with neutral a* and b*. The nines fill the channels that the conversion does not use
    // and must arrive unchanged.
    const uint16_t white[kIccStageChannels] = {65535, 32896, 32896, 9, 9, 9, 9, 9, 9, 9};
    uint16_t out[kIccStageChannels];
    ASSERT_EQ(IccEvalPcsConversion(&labToXyz, white, out, kIccPartsAll), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], kIccD50XyzWords[i], 1.0) << i;
    EXPECT_EQ(out[9], 9);
    // Without the middle part, or between equal spaces, the words pass.
    ASSERT_EQ(IccEvalPcsConversion(&labToXyz, white, out, kIccPartInput | kIccPartOutput), kStatusOk);
    // The conversion counts as a middle part, so asking for just the curve parts leaves white as
    // its Lab words.
    EXPECT_EQ(out[0], 65535);
    const IccPcsConversionData same{kColorLab, kColorLab};
    ASSERT_EQ(IccEvalPcsConversion(&same, white, out, kIccPartsAll), kStatusOk);
    EXPECT_EQ(out[1], 32896);
    // A device space is refused, since the conversion knows how to go between Lab and XYZ and
    // nothing else.
    const IccPcsConversionData toDevice{kColorLab, kColorCMYK};
    EXPECT_EQ(IccEvalPcsConversion(&toDevice, white, out, kIccPartsAll), kStatusIllegalColorType);
    EXPECT_EQ(out[0], 65535);
}

TEST(IccStageKernels, PerceptualBlackBetweenVersions)
{
    // The version-4 black is LittleCMS's perceptual black on the scale Y = 100.
    EXPECT_DOUBLE_EQ(kIccEnginePerceptualBlack[0], 0.00336 * 100);
    EXPECT_DOUBLE_EQ(kIccEnginePerceptualBlack[1], 0.0034731 * 100);
    EXPECT_DOUBLE_EQ(kIccEnginePerceptualBlack[2], 0.00287 * 100);
    for (ColorDataType space : {kColorLab, kColorXYZ}) {
        // XYZ black is three zeros, but Lab black needs the neutral word in a* and b*, because a
        // zero there is the most negative value.
        uint16_t black[3] = {0, 0, 0};
        if (space == kColorLab) black[1] = black[2] = kIccLabNeutralWord;
        uint16_t words[3] = {black[0], black[1], black[2]};
        // The first flag switches the adjustment on and the second gives the direction, true
        // towards version 4. Going there and back must restore black to within one word, and with
        // the first flag off the words are left alone.
        ASSERT_EQ(IccAdjustPerceptualBlack(true, true, words, space), kStatusOk);
        EXPECT_GT(words[0], 0);
        ASSERT_EQ(IccAdjustPerceptualBlack(true, false, words, space), kStatusOk);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(words[i], black[i], 1) << i;
        uint16_t untouched[3] = {1, 2, 3};
        ASSERT_EQ(IccAdjustPerceptualBlack(false, true, untouched, space), kStatusOk);
        EXPECT_EQ(untouched[2], 3);
    }
    // White stays white on the way to version 4.
    uint16_t white[3] = {65535, kIccLabNeutralWord, kIccLabNeutralWord};
    ASSERT_EQ(IccAdjustPerceptualBlack(true, true, white, kColorLab), kStatusOk);
    EXPECT_NEAR(white[0], 65535, 1);

    // A version-2 perceptual stage moves its output; a single profile does not.
    Mft2Spec spec;
    spec.inputs = 1;
    LutStage stage(StageProfile("scnr", "GRAY", "Lab ", 0x02400000, {{IccSig("A2B0"), Mft2Tag(spec)}}), 0, 0);
    ASSERT_EQ(stage.status, kStatusOk);
    std::vector<uint16_t> moved, kept;
    // Both calls run the same stage on the same input; skip is the sole difference. The table
    // holds zeros, so whatever appears in moved[0] comes from the black adjustment.
    ASSERT_EQ(stage.Eval({0}, moved, kIccPartsAll, false), kStatusOk);
    ASSERT_EQ(stage.Eval({0}, kept, kIccPartsAll, true), kStatusOk);
    EXPECT_EQ(kept[0], 0);
    EXPECT_GT(moved[0], 0);
}

// Which profile stages move between the version-2 and the version-4
// perceptual black on their connection side. Matrix/TRC and gray profiles
// have no perceptual table, so their perceptual black is zero in either
// version: they move when they work perceptually, whatever their version.
// Of LUT stages only a version-2 perceptual table moves; a version-4 one is
// referred to the engine's black already. No stage moves in a chain of one
// profile. A stage that moves lifts device black off zero going forward,
// and takes the engine's black back to device black going inverse.
TEST(IccStageKernels, WhichStagesMoveThePerceptualBlack)
{
    enum Kind { kMatrix, kGray, kLut };
    const auto profile = [](Kind kind, uint32_t version) {
        // The three colorants add up to 0.9643, 1.0000 and 0.8251, the D50 white, and the curves
        // are identities. Device black is therefore exactly zero XYZ before any adjustment.
        if (kind == kMatrix)
            return StageProfile("mntr", "RGB ", "XYZ ", version,
                                {{IccSig("rXYZ"), XYZTag(0.4361, 0.2225, 0.0139)},
                                 {IccSig("gXYZ"), XYZTag(0.3851, 0.7169, 0.0971)},
                                 {IccSig("bXYZ"), XYZTag(0.1431, 0.0606, 0.7141)},
                                 {IccSig("rTRC"), CurvTag({})},
                                 {IccSig("gTRC"), CurvTag({})},
                                 {IccSig("bTRC"), CurvTag({})}});
        if (kind == kGray) return StageProfile("mntr", "GRAY", "XYZ ", version, {{IccSig("kTRC"), CurvTag({})}});
        // Gray to Lab through zeros, and Lab back to gray as L.
        Mft2Spec toLab;
        toLab.inputs = 1;
        Mft2Spec fromLab;
        fromLab.outputs = 1;
        fromLab.clut = {0, 0, 0, 0, 65535, 65535, 65535, 65535};
        // Tables are supplied for perceptual and for saturation intent, so the saturation case
        // finds its own table instead of falling back to the perceptual one. A stage that stays
        // put then does so because of its intent.
        return StageProfile("prtr", "GRAY", "Lab ", version,
                            {{IccSig("A2B0"), Mft2Tag(toLab)},
                             {IccSig("B2A0"), Mft2Tag(fromLab)},
                             {IccSig("A2B2"), Mft2Tag(toLab)},
                             {IccSig("B2A2"), Mft2Tag(fromLab)}});
    };
    struct Case {
        const char* what;
        Kind kind;
        uint32_t version;
        int16_t intent;
        bool moves;
    };
    const Case cases[] = {
        {"matrix/TRC, version 2, perceptual", kMatrix, 0x02400000, 0, true},
        {"matrix/TRC, version 4, perceptual", kMatrix, 0x04200000, 0, true},
        {"matrix/TRC, version 4, perceptual with absolute white", kMatrix, 0x04200000, 1028, true},
        {"matrix/TRC, version 4, relative colorimetric", kMatrix, 0x04200000, 1, false},
        {"matrix/TRC, version 2, saturation", kMatrix, 0x02400000, 2, false},
        {"gray, version 2, perceptual", kGray, 0x02400000, 0, true},
        {"gray, version 4, perceptual", kGray, 0x04200000, 0, true},
        {"gray, version 4, saturation", kGray, 0x04200000, 2, false},
        {"LUT, version 2, perceptual", kLut, 0x02400000, 0, true},
        {"LUT, version 4, perceptual", kLut, 0x04200000, 0, false},
        {"LUT, version 2, saturation", kLut, 0x02400000, 2, false},
    };
    for (const Case& c : cases) {
        OpenedProfile opened(profile(c.kind, c.version));
        ASSERT_EQ(opened.status, kStatusOk) << c.what;
        // Must agree with the connection spaces chosen in the profile lambda above: the LUT
        // profiles use Lab, the other two kinds XYZ.
        const ColorDataType pcs = c.kind == kLut ? kColorLab : kColorXYZ;
        const uint16_t deviceBlack = c.kind == kGray ? 65535 : 0; // gray is ink-like
        for (uint32_t direction : {0u, 1u}) {
            StageHolder holder;
            holder.stage.profile = opened.profile;
            holder.stage.direction = direction;
            StatusCode status = kStatusOk;
            switch (c.kind) {
            case kMatrix:
                holder.stage.kind = direction == 0 ? kIccStageMatrixTrcForward : kIccStageMatrixTrcInverse;
                status = IccInitMatrixTrcStage(&holder.stage.data.matrixTrc, opened.profile, direction, c.intent);
                break;
            case kGray:
                holder.stage.kind = direction == 0 ? kIccStageGrayForward : kIccStageGrayInverse;
                status = IccInitGrayStage(&holder.stage.data.gray, opened.profile, direction, c.intent);
                break;
            case kLut:
                holder.stage.kind = kIccStageLut;
                status = IccInitLutStage(&holder.stage.data.lut, opened.profile, direction, c.intent);
                break;
            }
            ASSERT_EQ(status, kStatusOk) << c.what;
            // Picks the kernel from the stage's kind, and for matrix and gray stages the direction
            // is already part of that kind. It works in place on the caller's words.
            const auto eval = [&](uint16_t* words, bool skip) {
                const IccMatchStage& stage = holder.stage;
                switch (stage.kind) {
                case kIccStageMatrixTrcForward:
                    return IccEvalMatrixTrcForward(&stage.data.matrixTrc, words, words, kIccPartsAll, skip);
                case kIccStageMatrixTrcInverse:
                    return IccEvalMatrixTrcInverse(&stage.data.matrixTrc, words, words, kIccPartsAll, skip);
                case kIccStageGrayForward:
                    return IccEvalGrayForward(&stage.data.gray, words, words, kIccPartsAll, skip);
                case kIccStageGrayInverse:
                    return IccEvalGrayInverse(&stage.data.gray, words, words, kIccPartsAll, skip);
                default: return IccEvalLutStage(&stage, words, words, kIccPartsAll, skip);
                }
            };
            for (bool skip : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (direction == 0 ? ", forward" : ", inverse") +
                             (skip ? ", single profile" : ""));
                // The table states what a stage does inside a longer chain; with skip set none may
                // move, whatever its row says.
                const bool moves = c.moves && !skip;
                uint16_t words[kIccStageChannels] = {};
                if (direction == 0) {
                    for (uint16_t& w : words) w = deviceBlack;
                    ASSERT_EQ(eval(words, skip), kStatusOk);
                    // Lightness is the first word in Lab but the second in XYZ, where it is Y.
                    const uint16_t lightness = pcs == kColorLab ? words[0] : words[1];
                    if (moves) EXPECT_GT(lightness, 100);
                    else EXPECT_EQ(lightness, 0);
                } else {
                    // The engine's black: zero moved to version 4.
                    if (pcs == kColorLab) words[1] = words[2] = kIccLabNeutralWord;
                    ASSERT_EQ(IccAdjustPerceptualBlack(true, true, words, pcs), kStatusOk);
                    ASSERT_EQ(eval(words, skip), kStatusOk);
                    // A stage that moves first takes the engine's black back to zero and so ends
                    // at device black, 0 or, for gray, 65535. One that does not move treats the
                    // lifted black as a real colour and stays visibly away from that end.
                    if (moves) EXPECT_NEAR(words[0], deviceBlack, 1);
                    else EXPECT_GT(std::abs(int(words[0]) - int(deviceBlack)), 100);
                }
            }
        }
    }
}

} // namespace
