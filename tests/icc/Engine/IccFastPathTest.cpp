// The shortcuts of the engine's per-colour path against the general code
// they stand in for, bit for bit on grids of inputs: the direct Lab/XYZ
// word encoding, conversion and perceptual black, the inline 3 x 3 product,
// the inverse TRC with its knee and 1 / g worked out once, the inverse of
// monotone tables, and the inline quantiser.
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "icc/Engine/IccStage.h"
#include "icc/Engine/IccStageConstants.h"
#include "icc/Engine/IccStageKernelSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Words through ColorDecode16Scaled, ColorConvertCIE and ColorEncode16Scaled.
void GeneralConvert(ColorDataType from, ColorDataType to, uint16_t* words)
{
    // The status goes no further than this function: when ColorConvertCIE fails, the words stay as
    // they came in, which is also what IccConvertWords is expected to do with a pair it refuses.
    double value[kIccStageChannels] = {}, converted[kIccStageChannels] = {};
    ColorDecode16Scaled(from, words, value);
    if (ColorConvertCIE(from, value, to, converted) == kStatusOk) ColorEncode16Scaled(to, converted, words);
}

TEST(IccFastPath, WordConversionsMatchTheGeneralRoute)
{
    struct Case {
        std::string name;
        ColorDataType from, to;
    };
    const Case cases[] = {
        {"Lab to XYZ", kColorLab, kColorXYZ},
        {"XYZ to Lab", kColorXYZ, kColorLab},
        {"Lab to LCh (general)", kColorLab, kColorLCh},
        {"XYZ to Luv (general)", kColorXYZ, kColorLuv},
    };
    // Every 1021st word, the ends and the neutral words on each channel.
    std::vector<uint16_t> steps;
    // The step gives 65 words, 0 to 65344, and the three pushed below make 68, so each pair of
    // spaces is tried on 68 * 68 * 68 = 314432 triples. In 16-bit ICC Lab, 32768 (0x8000) is a* =
    // 0 in the version 2 encoding and 32896 (0x8080) in the version 4 one.
    for (uint32_t w = 0; w < 65536; w += 1021) steps.push_back(uint16_t(w));
    steps.push_back(65535);
    steps.push_back(32768);
    steps.push_back(32896);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Differences are counted and checked once per case, so a wrong encoding gives one failure
        // with a number instead of hundreds of thousands of messages.
        int mismatches = 0;
        for (uint16_t a : steps)
            for (uint16_t b : steps)
                for (uint16_t d : steps) {
                    uint16_t fast[kIccStageChannels] = {a, b, d}, general[kIccStageChannels] = {a, b, d};
                    ASSERT_EQ(IccConvertWords(c.from, c.to, fast), kStatusOk);
                    GeneralConvert(c.from, c.to, general);
                    for (int i = 0; i < 3; ++i) mismatches += fast[i] != general[i];
                }
        EXPECT_EQ(mismatches, 0);
    }
    // The perceptual black's move, on Lab and XYZ words, against the same
    // arithmetic through the general conversions.
    for (ColorDataType space : {kColorLab, kColorXYZ})
        for (bool toVersion4 : {false, true}) {
            SCOPED_TRACE(testing::Message() << (space == kColorLab ? "Lab" : "XYZ") << " to version "
                                            << (toVersion4 ? 4 : 2));
            int mismatches = 0;
            for (uint16_t a : steps)
                for (uint16_t b : steps) {
                    // The third word comes from the other two, so all three channels vary with
                    // only 68 * 68 = 4624 triples; where a equals b it is 0.
                    uint16_t fast[kIccStageChannels] = {a, b, uint16_t(a ^ b)};
                    uint16_t general[kIccStageChannels] = {a, b, uint16_t(a ^ b)};
                    ASSERT_EQ(IccAdjustPerceptualBlack(true, toVersion4, fast, space), kStatusOk);
                    double value[kIccStageChannels] = {}, xyz[3];
                    ColorDecode16Scaled(space, general, value);
                    ColorConvertCIE(space, value, kColorXYZ, xyz);
                    // Toward version 4 the scale comes before the offset, toward version 2 the
                    // offset is taken off before the scale. The results are compared as exact
                    // words, so keep this order of operations when the engine's arithmetic is
                    // changed.
                    for (int i = 0; i < 3; ++i)
                        xyz[i] = toVersion4 ? xyz[i] * kIccToVersion4BlackScale[i] + kIccEnginePerceptualBlack[i]
                                            : (xyz[i] - kIccEnginePerceptualBlack[i]) * kIccToVersion2BlackScale[i];
                    ColorConvertCIE(kColorXYZ, xyz, space, value);
                    ColorEncode16Scaled(space, value, general);
                    for (int i = 0; i < 3; ++i) mismatches += fast[i] != general[i];
                }
            EXPECT_EQ(mismatches, 0);
        }
    // A pair the colour code cannot convert fails and leaves the words alone.
    uint16_t words[kIccStageChannels] = {1, 2, 3};
    EXPECT_NE(IccConvertWords(kColorLab, kColorRGB, words), kStatusOk);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[2], 3);
}

TEST(IccFastPath, WordEncodingMatchesTheGeneralEncoders)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The list crosses the ends of the encodings, such as -128 and 127 for a* and b*, and holds
    // values just inside them. NaN is there because turning it into an integer is undefined in
    // C++, so both encoders have to treat it explicitly and alike.
    const double values[] = {nan, -300.0, -128.0, -127.9999, -0.5, 0.0, 1e-9, 0.0019, 33.3, 50.0, 99.99, 100.0,
                             126.998, 127.0, 128.0, 199.997, 250.0};
    for (ColorDataType space : {kColorLab, kColorXYZ, kColorRGB, kColorCMYK}) {
        SCOPED_TRACE(space);
        for (double a : values)
            for (double b : values) {
                // The difference a - b adds values outside the list, down to -300 - 250 = -550,
                // and carries a NaN from either operand. All kIccStageChannels words are compared,
                // so for three-channel spaces a stray write to a further channel shows up against
                // the zeroed arrays.
                const double in[kIccStageChannels] = {a, b, a - b, b};
                uint16_t fast[kIccStageChannels] = {}, general[kIccStageChannels] = {};
                IccEncodeWords(space, in, fast);
                ColorEncode16Scaled(space, in, general);
                ASSERT_EQ(std::memcmp(fast, general, sizeof fast), 0) << a << ", " << b;
                double back[kIccStageChannels] = {}, generalBack[kIccStageChannels] = {};
                IccDecodeWords(space, fast, back);
                ColorDecode16Scaled(space, fast, generalBack);
                ASSERT_EQ(std::memcmp(back, generalBack, sizeof back), 0) << a << ", " << b;
            }
    }
}

TEST(IccFastPath, InlineProductAndQuantiserMatchTheGeneralCode)
{
    // The last matrix goes to the limits of double: with y = 1e308 the product 1e300 * 1e308
    // overflows to infinity, and with x = 1e-310 the product 1e-300 * 1e-310 underflows to zero.
    const double matrices[][9] = {
        {0.4361, 0.3851, 0.1431, 0.2225, 0.7169, 0.0606, 0.0139, 0.0971, 0.7141},
        {3.1339, -1.6169, -0.4907, -0.9788, 1.9161, 0.0335, 0.0719, -0.2290, 1.4052},
        {1e-300, 1e300, -0.0, 1, 1, 1, -1, 0.5, 0.25},
    };
    const double values[] = {0.0, -0.0, 1e-310, 0.1, 1.0 / 3, 0.5, 0.99999, 1.0, 1.5, -2.0, 1e308};
    for (const auto& m : matrices)
        for (double x : values)
            for (double y : values) {
                const double v[3] = {x, y, 1.0 - x};
                double general[3], fast[3];
                NumMatMulVec(3, m, v, general);
                IccMatMulVec3(m, v, fast);
                // Bytes are compared because == takes 0.0 and -0.0 as equal. A different order of
                // the additions can change the last bit and fail here.
                for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&general[i], &fast[i], sizeof(double)), 0);
            }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Half a step of a 16-bit word is 0.5 / 65535 = 7.6295e-6, so 7.62e-6 and 7.63e-6 lie on
    // either side of the rounding limit between words 0 and 1.
    const double quantised[] = {nan, -1.0, -1e-17, 0.0, 7.62e-6, 7.63e-6, 0.25, 0.5, 1.0 / 3, 0.9999924, 1.0,
                                1.0000001, 2.0, 1e300};
    for (double x : quantised) {
        SCOPED_TRACE(x);
        // IccQuantizeWord takes a value already scaled to words with the rounding half added. For
        // the range 0 to 2 the scale is 65535 / 2 = 32767.5, which brings 1.0 to exactly 32768.
        EXPECT_EQ(IccQuantizeWord(x * 65535.0 + 0.5), NumQuantize16(x, 0.0, 1.0));
        EXPECT_EQ(IccQuantizeWord(x * 32767.5 + 0.5), NumQuantize16(x, 0.0, 2.0));
    }
}

// One parametric TRC held by the test.
struct Trc {
    // The set points into this object's own vector, so it is usable only while the Trc lives, and
    // a copied Trc would still point at the numbers of the one it was copied from. Only channel 0
    // is filled.
    Trc(uint8_t kind, std::vector<double> numbers) : values(std::move(numbers))
    {
        set.active = 1;
        set.paramKind[0] = kind;
        set.counts[0] = uint16_t(values.size());
        set.values = values.data();
    }
    std::vector<double> values;
    IccCurveSet set{};
};

// Samples f at n even steps with both ends included; n must be at least 2, since n = 1 would
// divide zero by zero.
template <typename F>
std::vector<double> Table(int n, F f)
{
    std::vector<double> samples(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) samples[size_t(i)] = f(double(i) / (n - 1));
    return samples;
}

TEST(IccFastPath, PreparedInverseTrcMatchesTheUnpreparedOne)
{
    struct Case {
        std::string name;
        uint8_t kind;
        std::vector<double> parameters;
    };
    // Kind 0 is a table; the others take the numbers of the ICC parametric curves. Kind 4 is (a x
    // + b)^g from x = d upward and c x below, so the sRGB knee lies at y = 0.04045 / 12.92 =
    // 0.00313. The falling curve climbs to 0.25 at x = 0.5 and then drops to 0. Where a curve has
    // flats or turns back, several x give one y, and both routes have to pick the same one.
    const Case cases[] = {
        {"sRGB", 4, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}},
        {"kind 5 with offsets", 5, {2.2, 0.9, 0.1, 0.08, 0.05, 0.01, 0.002}},
        {"knee at an end", 4, {1.8, 1.0, 0.0, 0.5, 0.0}},
        {"falling (bisection)", 4, {2.0, -1.0, 1.0, 0.5, 0.5}},
        {"plain gamma", 1, {2.2}},
        {"kind 3", 3, {2.0, 1.0, 0.0, 0.1}},
        {"rising table", 0, Table(1024, [](double x) { return std::pow(x, 2.2); })},
        {"falling table", 0, Table(4096, [](double x) { return 1.0 - std::sqrt(x); })},
        {"table with flats", 0, Table(257, [](double x) { return std::floor(x * 16) / 16; })},
        {"table that turns back", 0, Table(300, [](double x) { return std::fabs(std::sin(7 * x)); })},
        {"short table", 0, {0.0, 0.2, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preparation works on the set it is given, so the same curve is built twice and one copy
        // stays unprepared.
        Trc plain(c.kind, c.parameters), prepared(c.kind, c.parameters);
        IccPrepareInverseTrc(&prepared.set);
        // Runs y from -0.0039 to 1.0039, a little past both ends, so that values outside the
        // curve's range are compared too.
        for (int i = -40; i <= 10280; ++i) {
            const double y = i / 10240.0;
            const double a = IccEvalInverseTrc(y, &plain.set), b = IccEvalInverseTrc(y, &prepared.set);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "y = " << y;
        }
    }
}

} // namespace
