// Pixel-row adapters: each file-form rule over a small row with extra bytes
// or words, run once into a separate row and once in place, and the 16-bit
// Lab lightness and chroma mappings over their whole ranges.
#include "colorimetry/Pixels/PixelRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

std::string RowTagName(ColorDataType code)
{
    char text[5];
    return ColorTagToText(code, text);
}

// A value the function must not write: out of place the destination keeps its
// fill, in place the source value stays.
constexpr long kUntouched = -1;

template <typename Word>
using RowFunction = void (*)(ColorDataType, int32_t, const Word*, Word*, int32_t);

template <typename Word>
struct RowCase {
    const char* function;
    RowFunction<Word> run;
    ColorDataType code;
    int32_t pixels;
    int32_t extra;
    std::vector<Word> source;
    std::vector<long> expected;
};

template <typename Word>
void ExpectRowCase(const RowCase<Word>& c)
{
    SCOPED_TRACE(std::string(c.function) + " " + RowTagName(c.code));
    ASSERT_EQ(c.source.size(), c.expected.size());
    const Word fill = Word(0xEEEE);
    std::vector<Word> separate(c.source.size(), fill);
    std::vector<Word> inPlace = c.source;
    c.run(c.code, c.pixels, c.source.data(), separate.data(), c.extra);
    c.run(c.code, c.pixels, inPlace.data(), inPlace.data(), c.extra);
    for (size_t i = 0; i < c.source.size(); ++i) {
        const bool untouched = c.expected[i] == kUntouched;
        EXPECT_EQ(separate[i], untouched ? fill : Word(c.expected[i])) << "separate, word " << i;
        EXPECT_EQ(inPlace[i], untouched ? c.source[i] : Word(c.expected[i])) << "in place, word " << i;
    }
}

const std::vector<RowCase<uint8_t>> kRows8 = {
    // Channel bytes complemented; the extra byte is skipped, not written.
    {"PixelRowInvert8", PixelRowInvert8, kColorCMYK, 2, 1,
     {0, 10, 200, 255, 7, 1, 2, 3, 4, 9},
     {255, 245, 55, 0, kUntouched, 254, 253, 252, 251, kUntouched}},
    {"PixelRowInvert8", PixelRowInvert8, kColorGray, 2, 0, {0x0F, 0x80}, {0xF0, 0x7F}},
    {"PixelRowInvert8", PixelRowInvert8, kColorRGB, 2, 1,
     {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    // Inks past the fourth are stored inverted; extra bytes copied.
    {"PixelRowAdjustNColor8", PixelRowAdjustNColor8, kColor7CLR, 1, 2,
     {1, 2, 3, 4, 5, 6, 0xFF, 8, 9},
     {1, 2, 3, 4, 0xFA, 0xF9, 0x00, 8, 9}},
    {"PixelRowAdjustNColor8", PixelRowAdjustNColor8, kColorACLR, 1, 0,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     {1, 2, 3, 4, 0xFA, 0xF9, 0xF8, 0xF7, 0xF6, 0xF5}},
    {"PixelRowAdjustNColor8", PixelRowAdjustNColor8, kColorBCLR, 1, 0,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"PixelRowAdjustNColor8", PixelRowAdjustNColor8, kColor4CLR, 1, 1,
     {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    {"PixelRowAdjustNColor8", PixelRowAdjustNColor8, kColorGrayInverted, 2, 1,
     {0x00, 0x11, 0x3C, 0x22}, {0xFF, 0x11, 0xC3, 0x22}},
    {"PixelRowAdjustNColor8", PixelRowAdjustNColor8, kColorLabS, 2, 1,
     {50, 0x80, 0x00, 9, 255, 0xFF, 0x7F, 8},
     {50, 0x00, 0x80, 9, 255, 0x7F, 0xFF, 8}},
    {"PixelRowAdjustNColor8", PixelRowAdjustNColor8, kColorCMYK, 1, 1,
     {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
    // The 8-bit adjuster knows grey and LabS only: n-colour data passes.
    {"PixelRowAdjust8", PixelRowAdjust8, kColorLabS, 1, 0, {100, 0x80, 0x81}, {100, 0x00, 0x01}},
    {"PixelRowAdjust8", PixelRowAdjust8, kColorGrayInverted, 3, 0, {0, 1, 255}, {255, 254, 0}},
    {"PixelRowAdjust8", PixelRowAdjust8, kColor6CLR, 1, 0,
     {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
};

// 16-bit Lab in memory: a* and b* as the colour kernel encodes them (0 at
// 32896, 127 at 65535, 20 at 148 x 257); in the file signed 1/256 steps.
const std::vector<RowCase<uint16_t>> kRows16 = {
    {"PixelRowAdjust16", PixelRowAdjust16, kColorLabS, 2, 1,
     {65535, 32896, 0, 77, 0, 65535, 38036, 78},
     {65280, 0x0000, 0x8000, 77, 0, 0x7F00, 0x1400, 78}},
    {"PixelRowAdjust16", PixelRowAdjust16, kColorGrayInverted, 2, 1,
     {0, 5, 0x1234, 6}, {0xFFFF, 5, 0xEDCB, 6}},
    {"PixelRowAdjust16", PixelRowAdjust16, kColorLab, 1, 1,
     {65535, 0x8000, 0, 3}, {65535, 0x8000, 0, 3}},
    {"PixelRowAdjust16Back", PixelRowAdjust16Back, kColorLabS, 2, 1,
     {65280, 0x0000, 0x8000, 77, 0, 0x7F00, 0x1400, 78},
     {65535, 32896, 0, 77, 0, 65535, 38036, 78}},
    // A lightness past 65280 (no writer produces one) stays white; an a*
    // past 127 (the file's 127.996) stays 127.
    {"PixelRowAdjust16Back", PixelRowAdjust16Back, kColorLabS, 1, 0,
     {65535, 0, 0x7FFF}, {65535, 32896, 65535}},
    {"PixelRowAdjust16Back", PixelRowAdjust16Back, kColorGrayInverted, 1, 0, {1}, {0xFFFE}},
    {"PixelRowAdjust16Back", PixelRowAdjust16Back, kColorCMYK, 1, 2,
     {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
};

}  // namespace

TEST(PixelRows, EachRuleAdaptsChannelsAndHandlesExtraWordsInPlaceOrNot)
{
    for (const auto& c : kRows8) ExpectRowCase(c);
    for (const auto& c : kRows16) ExpectRowCase(c);
}

TEST(PixelRows, LabLightnessFileFormRoundTrips)
{
    // File form to memory and back keeps every file lightness; memory form
    // to file and back is off by at most one step of 65535.
    for (uint32_t l = 0; l <= 65535; ++l) {
        const uint16_t pixel[3] = {uint16_t(l), 0, 0};
        uint16_t there[3], back[3];
        if (l <= 65280) {
            PixelRowAdjust16Back(kColorLabS, 1, pixel, there, 0);
            PixelRowAdjust16(kColorLabS, 1, there, back, 0);
            ASSERT_EQ(back[0], l) << "file lightness";
        }
        PixelRowAdjust16(kColorLabS, 1, pixel, there, 0);
        ASSERT_LE(there[0], 65280u);
        PixelRowAdjust16Back(kColorLabS, 1, there, back, 0);
        ASSERT_LE(std::abs(long(l) - long(back[0])), 1) << "memory lightness " << l;
    }
}

TEST(PixelRows, LabChromaFileStepsAreTheKernelsLab)
{
    // Every signed file b* (the same rule serves a*) becomes the word whose
    // kernel value is nearest to it, 127 above 127, and comes back as the
    // same file value; every memory word becomes the nearest file step and
    // comes back within one word.
    const double step = 255.0 / 65535;
    for (int32_t s = -32768; s <= 32767; ++s) {
        const uint16_t file[3] = {0, 0, uint16_t(s)};
        uint16_t memory[3], back[3];
        PixelRowAdjust16Back(kColorLabS, 1, file, memory, 0);
        double lab[3];
        ColorDecode16Scaled(kColorLab, memory, lab);
        const double wanted = std::min(s / 256.0, 127.0);
        ASSERT_NEAR(lab[2], wanted, step / 2 + 1e-9) << "file " << s;
        PixelRowAdjust16(kColorLabS, 1, memory, back, 0);
        if (s <= 127 * 256) ASSERT_EQ(back[2], uint16_t(s)) << "file " << s;
    }
    for (uint32_t w = 0; w <= 65535; ++w) {
        const uint16_t memory[3] = {0, uint16_t(w), 0};
        uint16_t file[3], back[3];
        PixelRowAdjust16(kColorLabS, 1, memory, file, 0);
        double lab[3];
        ColorDecode16Scaled(kColorLab, memory, lab);
        ASSERT_NEAR(int16_t(file[1]) / 256.0, lab[1], 0.5 / 256 + 1e-9) << "memory " << w;
        PixelRowAdjust16Back(kColorLabS, 1, file, back, 0);
        ASSERT_LE(std::abs(long(w) - long(back[1])), 1) << "memory " << w;
    }
}

TEST(PixelRows, MissingRowsOrCountsLeaveEverythingAlone)
{
    uint8_t bytes[4] = {1, 2, 3, 4};
    uint16_t words[4] = {1, 2, 3, 4};
    PixelRowInvert8(kColorCMYK, 1, nullptr, bytes, 0);
    PixelRowAdjustNColor8(kColorLabS, 1, nullptr, bytes, 0);
    PixelRowAdjust8(kColorGrayInverted, 4, bytes, nullptr, 0);
    PixelRowAdjust16(kColorLabS, 1, nullptr, words, 0);
    PixelRowAdjust16Back(kColorGrayInverted, 4, words, nullptr, 0);
    PixelRowInvert8(kColorCMYK, 0, bytes, bytes, 0);
    PixelRowAdjust8(kColorGrayInverted, -1, bytes, bytes, 0);
    PixelRowAdjust16(kColorGrayInverted, 1, words, words, -1);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), std::vector<uint8_t>({1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint16_t>(words, words + 4), std::vector<uint16_t>({1, 2, 3, 4}));
}
