// Pixel encoders: the exact rounding of each code family against a table of
// known codes, and decode-then-encode giving every 8- and 16-bit code back for
// every colour-space code.
#include "colorimetry/Pixels/PixelEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "colorimetry/Spaces/ColorTags.h"

namespace {

// Checks the pixel encoders and decoders in three code forms, selected by this enum. Encode and
// Decode turn a form into the matching library call, check its status and widen the result to a
// common type, so one table can mix forms. Two tables pin exact results, while two further tests
// cover the round trips: code to value to code must be lossless, and value to code to value must
// stay within a stated step. The lossless test bypasses the helpers and passes the library
// functions directly to FirstLostWord.
enum class Form { Bits8, Bits16, Scaled16 };

const char* FormName(Form form)
{
    switch (form) {
    case Form::Bits8: return "8-bit";
    case Form::Bits16: return "16-bit";
    case Form::Scaled16: return "16-bit scaled";
    }
    // Reached only for a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new form lacks a name.
    return "";
}

std::string TagName(ColorDataType code)
{
    // Four tag characters and the terminator. The result becomes a std::string before this local
    // buffer goes away.
    char text[5];
    return ColorTagToText(code, text);
}

std::vector<unsigned> Encode(Form form, ColorDataType code, std::vector<double> values)
{
    const int count = ColorGetChannelCount(code);
    // Fits the list to the code's channel count: a short one is padded with zeros, a long one is
    // cut. The encoders are given no length, so the buffer must have this size.
    values.resize(size_t(count));
    std::vector<unsigned> result;
    if (form == Form::Bits8) {
        // The fill makes a channel the encoder skipped show up as 238 and not as a plausible 0.
        std::vector<uint8_t> bytes(size_t(count), 0xEE);
        EXPECT_EQ(ColorEncode8(code, values.data(), bytes.data()), 0);
        result.assign(bytes.begin(), bytes.end());
    } else {
        std::vector<uint16_t> words(size_t(count), 0xEEEE);
        const StatusCode status = form == Form::Bits16
                                      ? ColorEncode16(code, values.data(), words.data())
                                      : ColorEncode16Scaled(code, values.data(), words.data());
        EXPECT_EQ(status, 0);
        result.assign(words.begin(), words.end());
    }
    return result;
}

// Sizes its buffers from codes, so the caller must pass exactly one code per channel; unlike
// Encode, nothing is padded. The fill of -999 lies outside the expected values and exposes a
// channel left unwritten.
std::vector<double> Decode(Form form, ColorDataType code, const std::vector<unsigned>& codes)
{
    std::vector<double> values(codes.size(), -999.0);
    if (form == Form::Bits8) {
        const std::vector<uint8_t> bytes(codes.begin(), codes.end());
        EXPECT_EQ(ColorDecode8(code, bytes.data(), values.data()), 0);
    } else {
        const std::vector<uint16_t> words(codes.begin(), codes.end());
        const StatusCode status = form == Form::Bits16
                                      ? ColorDecode16(code, words.data(), values.data())
                                      : ColorDecode16Scaled(code, words.data(), values.data());
        EXPECT_EQ(status, 0);
    }
    return values;
}

// A small number used as a code is its own channel count, so this one has two channels on 0..100.
const ColorDataType kRaw2 = 2;
// A tag outside the known set is treated as three channels on 0..100.
const ColorDataType kUnknown = ColorMakeTag('Q', 'u', 'x', '!');
// NaN must encode as 0, the low end, in the truncating and the rounding families alike.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// expected needs one entry per channel of the code, because the vector comparison also compares
// lengths.
struct EncodeCase {
    Form form;
    ColorDataType code;
    std::vector<double> values;
    std::vector<unsigned> expected;
};

// Halves separate the families: 50 on 0..100 is 32767.5 in 16 bits, which CMYK truncates to 32767
// while Gray, and CMYK in scaled form, round to 32768. In 8-bit Lab an a of 0.4 is 128.4 and gives
// 128, and a b of -0.6 is 127.4 and gives 127. A K of 50 in LabK is (50 + 128) / 228 * 255 =
// 199.08, hence 199.
const std::vector<EncodeCase> kEncodeCases = {
    // CMYK scales by the double just above 2.55 and truncates: 100 % is 255.
    {Form::Bits8, kColorCMYK, {100, 50, -3, 120}, {255, 127, 0, 255}},
    {Form::Bits8, kColorCMYK, {0.2, 99.99, 39.2, kNaN}, {0, 254, 99, 0}},
    // Lab: L on 0..100, a and b on -128..127, rounded half up.
    {Form::Bits8, kColorLab, {100, 127, -128}, {255, 255, 0}},
    {Form::Bits8, kColorLab, {50, 128, -200}, {128, 255, 0}},
    {Form::Bits8, kColorLab, {0.19, 0.4, -0.6}, {0, 128, 127}},
    // RGB is limited and truncated, not rounded.
    {Form::Bits8, kColorRGB, {255, 12.99, -1}, {255, 12, 0}},
    {Form::Bits8, kColorRGBL, {300, 0.999, 128.5}, {255, 0, 128}},
    // Everything else rounds over the channel range.
    {Form::Bits8, kColorGray, {50}, {128}},
    {Form::Bits8, kColorHSV, {360, 50, 0}, {255, 128, 0}},
    {Form::Bits8, kColorXYZ, {199.997, -1, 100}, {255, 0, 128}},
    {Form::Bits8, kColorDens, {4, 2, 1, kNaN}, {255, 128, 64, 0}},
    {Form::Bits8, kColorLabK, {100, -128, 128, 50}, {255, 0, 255, 199}},  // K on -128..100
    {Form::Bits8, kRaw2, {100, 50}, {255, 128}},
    {Form::Bits8, kUnknown, {100, 50, 0}, {255, 128, 0}},

    {Form::Bits16, kColorCMYK, {100, 50, 0.001, 101}, {65535, 32767, 0, 65535}},
    {Form::Bits16, kColorRGB, {255, 1, 127.5}, {65535, 257, 32767}},
    {Form::Bits16, kColorRGB, {-5, kNaN, 255.001}, {0, 0, 65535}},
    {Form::Bits16, kColorRGBL, {254.999, 0.5, 1e9}, {65534, 128, 65535}},
    {Form::Bits16, kColorLab, {100, 127, -128}, {65535, 65535, 0}},
    {Form::Bits16, kColorLab, {50, 0, -0.001}, {32768, 32896, 32896}},
    {Form::Bits16, kColorGray, {50}, {32768}},
    {Form::Bits16, kColorHSV, {180, 100, 0}, {32768, 65535, 0}},

    // Scaled: every channel range onto 0..65535, CMYK and RGB included.
    {Form::Scaled16, kColorCMYK, {100, 50, 0, -1}, {65535, 32768, 0, 0}},
    {Form::Scaled16, kColorRGB, {255, 127.5, 1}, {65535, 32768, 257}},
    {Form::Scaled16, kColorLab, {100, 127, -128}, {65535, 65535, 0}},
    {Form::Scaled16, kColorHSV, {180, 100, 0}, {32768, 65535, 0}},
};

// codes must hold one entry per channel, and expected must have the same length.
struct DecodeCase {
    Form form;
    ColorDataType code;
    std::vector<unsigned> codes;
    std::vector<double> expected;
};

// The codes are picked for short results: 51 is a fifth of 255 and 13107 a fifth of 65535, so they
// give 20 on 0..100, and 13107 gives 0.8 on the density range 0..4. On Lab b, 51 is 51 - 128 =
// -77.
const std::vector<DecodeCase> kDecodeCases = {
    {Form::Bits8, kColorRGB, {200, 0, 255}, {200, 0, 255}},
    {Form::Bits8, kColorCMYK, {255, 0, 51, 102}, {100, 0, 20, 40}},
    {Form::Bits8, kColorLab, {255, 255, 0}, {100, 127, -128}},
    {Form::Bits8, kColorLab, {0, 128, 51}, {0, 0, -77}},
    {Form::Bits8, kColorHSV, {255, 51, 0}, {360, 20, 0}},
    {Form::Bits8, kRaw2, {255, 51}, {100, 20}},
    {Form::Bits16, kColorRGB, {65535, 257, 0}, {255, 1, 0}},
    {Form::Bits16, kColorCMYK, {65535, 0, 13107, 655}, {100, 0, 20, 65500.0 / 65535}},
    {Form::Bits16, kColorLab, {65535, 65535, 0}, {100, 127, -128}},
    {Form::Bits16, kColorDens, {65535, 0, 13107, 0}, {4, 0, 0.8, 0}},
    {Form::Scaled16, kColorCMYK, {65535, 0, 13107, 0}, {100, 0, 20, 0}},
    {Form::Scaled16, kColorRGB, {65535, 257, 0}, {255, 1, 0}},
    {Form::Scaled16, kColorLab, {65535, 0, 65535}, {100, -128, 127}},
    {Form::Scaled16, kColorHSV, {65535, 0, 65535}, {360, 0, 100}},
};

// Every code the kernel knows, the raw channel counts and an unknown code.
const std::vector<ColorDataType> kEveryCode = {
    kColorNone, 1, 2, 3, 4, 5, 6, 7, 8,
    kColorXYZ, kColorYxy, kColorLab, kColorLCh, kColorLuv, kColorLChu, kColorLabm, kColorLChm,
    kColorJab2, kColorJMh2, kColorLMSh, kColorLMSj, kColorRGB2, kColorCie1, kColorKel, kColorKelx,
    kColorRGB, kColorRGBL, kColorCMY, kColorCMYK, kColorGray, kColorGrayInverted, kColorHSV,
    kColorHLS, kColorYCbr, kColorLabK, kColorLabS, kColorDens, kColorStat, kColorNrm1, kColorNrm3,
    kColorNrm4, kColorSpkt,
    kColor2CLR, kColor3CLR, kColor4CLR, kColor5CLR, kColor6CLR, kColor7CLR, kColor8CLR, kColor9CLR,
    kColorACLR, kColorBCLR, kColorCCLR, kColorDCLR, kColorECLR, kColorFCLR,
    kColorMCH2, kColorMCH3, kColorMCH4, kColorMCH5, kColorMCH6, kColorMCH7, kColorMCH8,
    kUnknown,
};

// Decodes code w on every channel and encodes the result again; the first
// word that does not come back, or -1.
template <typename Word>
long FirstLostWord(ColorDataType code, long maxWord,
                   StatusCode (*decode)(ColorDataType, const Word*, double*),
                   StatusCode (*encode)(ColorDataType, const double*, Word*))
{
    const size_t count = size_t(ColorGetChannelCount(code));
    std::vector<Word> in(count), out(count);
    std::vector<double> values(count);
    // The counter is a long because a 16-bit one would wrap at 65535 and never end the loop.
    for (long w = 0; w <= maxWord; ++w) {
        // Shifting each channel by 977 gives neighbours different words, so swapped channels are
        // noticed, and the modulo still takes every channel through every word. In 8 bits, w = 0
        // gives 0, 209, 162.
        for (size_t c = 0; c < count; ++c) in[c] = Word((w + long(c) * 977) % (maxWord + 1));
        decode(code, in.data(), values.data());
        encode(code, values.data(), out.data());
        // w is the word on channel 0; the channel that failed may hold a shifted one.
        if (in != out) return w;
    }
    return -1;
}

}  // namespace

TEST(PixelEncoding, EncodersFollowTheRoundingOfEachCodeFamily)
{
    for (const EncodeCase& c : kEncodeCases) {
        // The comparison prints only codes, so the trace names the form, tag and input of the
        // failing row.
        SCOPED_TRACE(testing::Message() << FormName(c.form) << " " << TagName(c.code) << " "
                                        << testing::PrintToString(c.values));
        EXPECT_EQ(Encode(c.form, c.code, c.values), c.expected);
    }
}

TEST(PixelEncoding, DecodersGiveTheValuesOnTheChannelScale)
{
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(testing::Message() << FormName(c.form) << " " << TagName(c.code) << " "
                                        << testing::PrintToString(c.codes));
        const std::vector<double> values = Decode(c.form, c.code, c.codes);
        // Must stop the test on a mismatch, since the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(values.size(), c.expected.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-12 * (1 + std::fabs(c.expected[i]))) << "channel " << i;
    }
    // A byte of RGB is its own value, without rounding noise.
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(Decode(Form::Bits8, kColorRGB, {b, b, b})[1], double(b));
}

TEST(PixelEncoding, DecodingThenEncodingGivesEveryCodeBack)
{
    for (ColorDataType code : kEveryCode) {
        // The number is added because raw channel counts such as 3 are not made of four
        // characters.
        SCOPED_TRACE(TagName(code) + " (" + std::to_string(code) + ")");
        // Truncating codes are the hard case: a decoded value lies right on the edge of its step,
        // so the slightest shortfall when encoding would give the code below.
        EXPECT_EQ(FirstLostWord<uint8_t>(code, 255, ColorDecode8, ColorEncode8), -1) << "8-bit";
        EXPECT_EQ(FirstLostWord<uint16_t>(code, 65535, ColorDecode16, ColorEncode16), -1) << "16-bit";
        EXPECT_EQ(FirstLostWord<uint16_t>(code, 65535, ColorDecode16Scaled, ColorEncode16Scaled), -1)
            << "16-bit scaled";
    }
}

TEST(PixelEncoding, EncodingThenDecodingStaysWithinOneStep)
{
    // Truncating codes may lose up to one step, rounding codes half a step.
    struct Span {
        // step is the permitted error in channel units. Truncating CMYK gets a full step of 100 /
        // 255, while rounded Lab a gets 0.5, half of its step of 1. The spectral row uses channel
        // 35, the last of 36, with half of 200 / 255.
        Form form;
        ColorDataType code;
        int channel;
        double lo, hi, step;
    };
    const Span spans[] = {
        {Form::Bits8, kColorCMYK, 2, 0, 100, 100.0 / 255},
        {Form::Bits8, kColorRGB, 0, 0, 255, 1},
        {Form::Bits8, kColorLab, 1, -128, 127, 0.5},
        {Form::Bits8, kColorSpkt, 35, 0, 200, 100.0 / 255},
        {Form::Bits16, kColorCMYK, 3, 0, 100, 100.0 / 65535},
        {Form::Bits16, kColorRGBL, 1, 0, 255, 255.0 / 65535},
        {Form::Bits16, kColorLab, 0, 0, 100, 50.0 / 65535},
        {Form::Scaled16, kColorRGB, 2, 0, 255, 127.5 / 65535},
    };
    for (const Span& s : spans) {
        SCOPED_TRACE(testing::Message() << FormName(s.form) << " " << TagName(s.code));
        // Runs over 1001 evenly spaced values with both ends included: i = 0 gives lo and i = 1000
        // gives hi.
        for (int i = 0; i <= 1000; ++i) {
            // The other channels stay at 0; only the channel under test is varied and compared.
            std::vector<double> values(size_t(ColorGetChannelCount(s.code)), 0.0);
            values[size_t(s.channel)] = s.lo + (s.hi - s.lo) * i / 1000;
            const double back = Decode(s.form, s.code, Encode(s.form, s.code, values))[size_t(s.channel)];
            // The factor leaves room for floating-point error when a value falls exactly between
            // two codes and the loss equals the limit.
            EXPECT_NEAR(back, values[size_t(s.channel)], s.step * (1 + 1e-9)) << values[size_t(s.channel)];
        }
    }
}
