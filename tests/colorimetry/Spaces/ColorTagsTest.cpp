// Colour-space codes: the properties of every known code checked against one
// table, the raw and n-colour codes, the code as text, the polar twins and
// clamping.
#include "colorimetry/Spaces/ColorTags.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One code as the colour kernel must describe it. A null name means the
// channel is numbered; channels past the letters get the digit sequence.
// min and max hold channels 0 to 3, so a three-channel code also shows what a
// channel past its own gets.
struct TagRow {
    ColorDataType code;
    // The clamping test uses this as an index into arrays of 40 values, to look at the first value
    // past the code's channels, so a row's count must stay at 39 or below. The spectral code with
    // 36 is the widest here.
    int count;
    std::array<const char*, 4> names;
    // One character per lettered channel. The length of this text decides where the digits take
    // over, independently of names: 'CMY ' has a fourth name, "Black", but three letters, so its
    // channel 3 is expected to have the letter '4'.
    const char* letters;
    std::array<double, 4> min;
    std::array<double, 4> max;
    // Whether ColorIsColorimetric must answer 1. The flags are also added up over the table, so a
    // new colorimetric row needs the expected total in the first test raised as well.
    bool cie;
};

constexpr std::array<const char*, 4> kNumbered = {nullptr, nullptr, nullptr, nullptr};
constexpr std::array<double, 4> kZero = {0, 0, 0, 0};
// The fourth value is more than a filler: 'LabK' takes its K minimum from here, so K may go down
// to -128 although its maximum is 100. The clamping test relies on that.
constexpr std::array<double, 4> kLabMin = {0, -128, -128, -128};
constexpr std::array<double, 4> kLabMax = {100, 128, 128, 128};
// 181 is just under 128 times the square root of 2 (181.02), the chroma at a corner of the a, b
// square. This limit alone therefore still lets a or b pass 128 at other hues, which is why 'LCh '
// has a clamp of its own.
constexpr std::array<double, 4> kPolarMax = {100, 181, 360, 100};
constexpr std::array<double, 4> kPercent = {100, 100, 100, 100};
constexpr std::array<double, 4> kXYZMax = {199.997, 199.997, 199.997, 199.997};

// The rows are shared by the property, text and clamping tests. The last ones are codes the kernel
// does not know; they pin the fallback of three numbered channels from 0 to 100.
const std::vector<TagRow> kTagTable = {
    {kColorXYZ, 3, {"X", "Y", "Z", nullptr}, "XYZ", kZero, kXYZMax, true},
    {kColorYxy, 3, {"Y", "x", "y", nullptr}, "Yxy", kZero, {199.997, 1, 1, 1}, true},
    {kColorLab, 3, {"L", "a", "b", nullptr}, "Lab", kLabMin, kLabMax, true},
    {kColorLCh, 3, {"L", "C", "h", nullptr}, "LCh", kZero, kPolarMax, true},
    {kColorLuv, 3, {"L", "u", "v", nullptr}, "Luv", kLabMin, kLabMax, true},
    {kColorLChu, 3, kNumbered, "", kZero, kPolarMax, true},
    {kColorLabm, 3, kNumbered, "", kLabMin, {112.22, 128, 128, 128}, true},
    {kColorLChm, 3, kNumbered, "", kZero, {112.22, 181, 360, 112.22}, true},
    {kColorJab2, 3, {"J", "a", "b", nullptr}, "Jab", kLabMin, kLabMax, true},
    {kColorJMh2, 3, {"J", "M", "h", nullptr}, "JMh", kZero, kPolarMax, true},
    {kColorLMSh, 3, kNumbered, "", kZero, kPercent, true},
    {kColorLMSj, 3, kNumbered, "", kZero, kPercent, true},
    {kColorRGB2, 3, {"R", "G", "B", nullptr}, "RGB", kZero, kPercent, true},
    {kColorCie1, 3, kNumbered, "", kZero, kPercent, true},
    {kColorKel, 3, kNumbered, "", kLabMin, kLabMax, true},
    {kColorKelx, 3, kNumbered, "", kZero, kXYZMax, true},
    {kColorRGB, 3, {"Red", "Green", "Blue", nullptr}, "RGB", kZero, {255, 255, 255, 255}, false},
    {kColorRGBL, 3, kNumbered, "", kZero, {255, 255, 255, 255}, false},
    {kColorCMY, 3, {"Cyan", "Magenta", "Yellow", "Black"}, "CMY", kZero, kPercent, false},
    {kColorCMYK, 4, {"Cyan", "Magenta", "Yellow", "Black"}, "CMYK", kZero, kPercent, false},
    {kColorGray, 1, {"Gray", nullptr, nullptr, nullptr}, "G", kZero, kPercent, false},
    {kColorGrayInverted, 1, kNumbered, "", kZero, kPercent, false},
    {kColorHSV, 3, {"H", "s", "v", nullptr}, "Hsv", kZero, {360, 100, 100, 100}, false},
    {kColorHLS, 3, {"H", "l", "s", nullptr}, "Hls", kZero, {360, 100, 100, 100}, false},
    {kColorYCbr, 3, {"Y", "Cb", "Cr", nullptr}, "Ybr", kZero, kPercent, false},
    {kColorLabK, 4, {"L", "a", "b", "K"}, "LabK", kLabMin, {100, 128, 128, 100}, false},
    {kColorLabS, 3, kNumbered, "", kZero, kPercent, false},
    {kColorDens, 4, kNumbered, "", kZero, {4, 4, 4, 4}, false},
    {kColorStat, 4, kNumbered, "", kZero, kPercent, false},
    {kColorNrm1, 1, kNumbered, "", kZero, {1, 1, 1, 1}, false},
    {kColorNrm3, 3, kNumbered, "", kZero, {1, 1, 1, 1}, false},
    {kColorNrm4, 4, kNumbered, "", kZero, {1, 1, 1, 1}, false},
    {kColorSpkt, 36, kNumbered, "", kZero, {200, 200, 200, 200}, false},
    {kColorNone, 3, kNumbered, "", kZero, kPercent, false},
    {ColorMakeTag('Q', 'u', 'x', '!'), 3, kNumbered, "", kZero, kPercent, false},
    {ColorMakeTag('l', 'a', 'b', ' '), 3, kNumbered, "", kZero, kPercent, false},  // case matters
    {ColorMakeTag('L', 'a', 'b', '\0'), 3, kNumbered, "", kZero, kPercent, false},  // so does the blank
};

std::string TagName(ColorDataType code)
{
    // Four characters and the closing NUL. The returned pointer may point into this local array,
    // so the function returns a std::string, which copies the text before the array goes away.
    char text[5];
    return ColorTagToText(code, text);
}

char DigitLetter(int channel)
{
    // Holds for channels 0 to 15; the callers here pass 0 to 3. Larger and negative channels,
    // where the sequence wraps, have their own table of expected letters further down.
    return "123456789ABCDEFG"[channel];
}

void ExpectNamesAndLetters(const TagRow& row)
{
    // Four channels are asked for whatever the code's count, so a one-channel code such as gray
    // also shows how the channels past its own are named.
    for (int16_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "channel " << i);
        char buffer[kColorChannelNameSize];
        if (row.names[i] != nullptr) {
            // A channel with a fixed name needs no buffer: the same text must come back with and
            // without one.
            EXPECT_STREQ(ColorGetChannelName(row.code, i, buffer), row.names[i]);
            EXPECT_STREQ(ColorGetChannelName(row.code, i, nullptr), row.names[i]);
        } else {
            // Comparing the pointers shows that the number was written into the caller's buffer.
            // Without a buffer there is nowhere to write it, and the answer must be null rather
            // than some shared text.
            EXPECT_EQ(ColorGetChannelName(row.code, i, buffer), buffer);
            EXPECT_EQ(std::string(buffer), std::to_string(i + 1));
            EXPECT_EQ(ColorGetChannelName(row.code, i, nullptr), nullptr);
        }
        const char expected = size_t(i) < std::strlen(row.letters) ? row.letters[i] : DigitLetter(i);
        EXPECT_EQ(ColorGetChannelLetter(row.code, i), expected);
    }
}

}  // namespace

TEST(ColorTags, EveryKnownCodeHasItsCountNamesLettersRangesAndCieFlag)
{
    int cieCodes = 0;
    for (const TagRow& row : kTagTable) {
        SCOPED_TRACE(TagName(row.code));
        EXPECT_EQ(ColorGetChannelCount(row.code), row.count);
        EXPECT_EQ(ColorIsColorimetric(row.code), row.cie ? 1 : 0);
        EXPECT_EQ(ColorIsNColorTag(row.code), 0);
        cieCodes += row.cie;
        for (int16_t i = 0; i < 4; ++i) {
            EXPECT_EQ(ColorGetChannelMin(row.code, i), row.min[i]) << "channel " << i;
            EXPECT_EQ(ColorGetChannelMax(row.code, i), row.max[i]) << "channel " << i;
        }
        ExpectNamesAndLetters(row);
    }
    // The loop compares each row with the kernel but cannot notice a row that has gone missing;
    // the total does, for the colorimetric codes.
    EXPECT_EQ(cieCodes, 16);
}

TEST(ColorTags, NColorAndMultichannelCodesNameTheirChannelsByNumber)
{
    const ColorDataType nColor[] = {kColor2CLR, kColor3CLR, kColor4CLR, kColor5CLR, kColor6CLR,
                                    kColor7CLR, kColor8CLR, kColor9CLR, kColorACLR, kColorBCLR,
                                    kColorCCLR, kColorDCLR, kColorECLR, kColorFCLR};
    for (int16_t count = 2; count <= 15; ++count) {
        // The list starts at two channels, so count 2 reads entry 0 and count 15 reads entry 13,
        // the last.
        const ColorDataType code = nColor[count - 2];
        SCOPED_TRACE(TagName(code));
        EXPECT_EQ(ColorNColorTag(count), code);
        EXPECT_EQ(ColorIsNColorTag(code), 1);
        EXPECT_EQ(ColorGetChannelCount(code), count);
        EXPECT_EQ(ColorIsColorimetric(code), 0);
        EXPECT_EQ(ColorGetChannelMin(code, 0), 0.0);
        EXPECT_EQ(ColorGetChannelMax(code, int16_t(count - 1)), 100.0);
    }
    const ColorDataType multichannel[] = {kColorMCH2, kColorMCH3, kColorMCH4, kColorMCH5,
                                          kColorMCH6, kColorMCH7, kColorMCH8};
    for (int16_t count = 2; count <= 8; ++count) {
        const ColorDataType code = multichannel[count - 2];
        SCOPED_TRACE(TagName(code));
        EXPECT_EQ(ColorGetChannelCount(code), count);
        // These codes have channel counts like the n-colour ones but are a separate family, so a
        // test for n-colour codes must not be replaced by a test of the count.
        EXPECT_EQ(ColorIsNColorTag(code), 0);
        EXPECT_EQ(ColorGetChannelMax(code, 0), 100.0);
        // Channel 11 lies past the channels of each of these codes. The name still comes without a
        // buffer, unlike the numbered channels of the codes in the table.
        EXPECT_STREQ(ColorGetChannelName(code, 11, nullptr), "12");
    }

    // Names "1" to "15" are constant texts, whatever the code's own count.
    EXPECT_STREQ(ColorGetChannelName(kColor5CLR, 4, nullptr), "5");
    EXPECT_STREQ(ColorGetChannelName(kColor2CLR, 14, nullptr), "15");
    char buffer[kColorChannelNameSize];
    // Index 15 would be "16", the first number without a constant text, so from here on the buffer
    // is needed again.
    EXPECT_EQ(ColorGetChannelName(kColorFCLR, 15, buffer), buffer);
    EXPECT_STREQ(buffer, "16");
    EXPECT_EQ(ColorGetChannelName(kColorFCLR, 15, nullptr), nullptr);
    EXPECT_EQ(ColorGetChannelLetter(kColorECLR, 13), 'E');

    // Neighbours of the n-colour codes are not n-colour codes.
    for (int16_t count : {-1, 0, 1, 16, 17, 32767}) EXPECT_EQ(ColorNColorTag(count), 0u) << count;
    // The characters just outside the two valid runs: '1' and ':' enclose 2 to 9, '@' and 'G'
    // enclose A to F. A plain range check from '2' to 'F' would wrongly let ':' and '@' through.
    for (char first : {'0', '1', ':', '@', 'G', 'a'}) {
        const ColorDataType code = ColorMakeTag(first, 'C', 'L', 'R');
        EXPECT_EQ(ColorIsNColorTag(code), 0) << first;
        EXPECT_EQ(ColorGetChannelCount(code), 3) << first;
    }
    EXPECT_EQ(ColorGetChannelCount(ColorMakeTag('M', 'C', 'H', '9')), 3);
    EXPECT_EQ(ColorGetChannelCount(ColorMakeTag('M', 'C', 'H', '1')), 3);
}

TEST(ColorTags, RawChannelCountsAreUntypedWithoutLimits)
{
    for (ColorDataType raw = 1; raw <= 8; ++raw) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(ColorGetChannelCount(raw), int16_t(raw));
        EXPECT_EQ(ColorIsColorimetric(raw), 0);
        EXPECT_EQ(ColorIsNColorTag(raw), 0);
        for (int16_t i = 0; i < int16_t(raw); ++i) {
            // The minimum lies above the maximum, so the range is empty. Clamping to it would turn
            // every value into one of the two limits, hence the check below that clamping leaves
            // raw data alone.
            EXPECT_EQ(ColorGetChannelMin(raw, i), 3.4e38);
            EXPECT_EQ(ColorGetChannelMax(raw, i), -3.4e38);
        }
        // The helper reads just the code, names and letters of the row, so the zero limits given
        // here are not compared with anything.
        ExpectNamesAndLetters({raw, int(raw), kNumbered, "", kZero, kZero, false});

        // Clamping leaves untyped data as it is.
        double values[8] = {-1e30, 1e30, -5, 5, 0, 1e-9, 300, -300};
        double original[8];
        std::memcpy(original, values, sizeof values);
        ColorClampValue(raw, values);
        // All eight values are compared bit by bit, including those past the raw code's own count.
        EXPECT_EQ(std::memcmp(values, original, sizeof values), 0);
    }
    // 9 is the first number past the raw counts and falls back to the unknown code's three
    // channels up to 100.
    EXPECT_EQ(ColorGetChannelCount(9), 3);
    EXPECT_EQ(ColorGetChannelMax(9, 0), 100.0);
}

TEST(ColorTags, NumberedNamesAndDigitLettersCoverTheWholeIndexRange)
{
    char buffer[kColorChannelNameSize];
    EXPECT_STREQ(ColorGetChannelName(kColorSpkt, 7, buffer), "8");
    EXPECT_EQ(ColorGetChannelName(kColorSpkt, 7, nullptr), nullptr);
    // The number is the index plus one, worked out in a type wider than int16_t: 32767 must give
    // 32768 and not wrap. "-32767" with its NUL takes seven characters, which the buffer size has
    // to allow for.
    EXPECT_STREQ(ColorGetChannelName(kColorSpkt, 32767, buffer), "32768");
    EXPECT_STREQ(ColorGetChannelName(kColorSpkt, -32768, buffer), "-32767");
    EXPECT_STREQ(ColorGetChannelName(kColorLab, -1, buffer), "0");
    EXPECT_STREQ(ColorGetChannelName(kColorRGB, 3, buffer), "4");

    // Letters repeat every 16 channels: 35 leaves 3 and gives '4'. For -1 the remainder is -1, one
    // before '1', which gives '0'.
    const struct {
        int16_t channel;
        char letter;
    } letters[] = {{0, '1'}, {8, '9'}, {9, 'A'}, {15, 'G'}, {16, '1'}, {35, '4'},
                   {-16, '1'}, {-1, '0'}};  // a negative remainder keeps its sign
    for (const auto& c : letters) EXPECT_EQ(ColorGetChannelLetter(kColorSpkt, c.channel), c.letter) << c.channel;
    EXPECT_EQ(ColorGetChannelLetter(kColorLab, -1), '0');
    EXPECT_EQ(ColorGetChannelLetter(kColorLab, 3), '4');
}

TEST(ColorTags, CodesAndTextsConvertInReadingOrder)
{
    char text[5];
    EXPECT_STREQ(ColorTagToText(kColorLChu, text), "LChu");
    EXPECT_STREQ(ColorTagToText(kColorXYZ, text), "XYZ");
    EXPECT_STREQ(ColorTagToText(kColorGrayInverted, text), "GRA`");
    EXPECT_STREQ(ColorTagToText(ColorMakeTag('A', ' ', 'B', ' '), text), "A B");  // only the 4th blank goes
    EXPECT_EQ(ColorTagToText(kColorLab, nullptr), nullptr);

    EXPECT_EQ(ColorTagFromText("CMY"), kColorCMY);
    // The first character sits in the highest byte: 4C, 61, 62 are L, a, b, and the missing fourth
    // character is filled with a blank, 20.
    EXPECT_EQ(ColorTagFromText("Lab"), 0x4C616220u);
    EXPECT_EQ(ColorTagFromText("LabKxyz"), kColorLabK);
    EXPECT_EQ(ColorTagFromText("L"), ColorMakeTag('L', ' ', ' ', ' '));
    EXPECT_EQ(ColorTagFromText(""), ColorMakeTag(' ', ' ', ' ', ' '));
    EXPECT_EQ(ColorTagFromText(nullptr), ColorMakeTag(' ', ' ', ' ', ' '));
    // If char is signed, E9 would widen to a negative number and its sign bits would overwrite the
    // bytes above it.
    EXPECT_EQ(ColorTagFromText("\xE9t\xE9 "), 0xE974E920u);  // bytes above 127 stay unsigned

    for (const TagRow& row : kTagTable) {
        // The row 'Lab' with a closing NUL would become the text "Lab" and come back padded with a
        // blank, as kColorLab, a different code.
        if (row.code == kColorNone || (row.code & 0xFF) == 0) continue;  // a NUL ends the text
        EXPECT_EQ(ColorTagFromText(ColorTagToText(row.code, text)), row.code) << TagName(row.code);
    }
}

TEST(ColorTags, PolarAndCartesianTwins)
{
    const struct {
        ColorDataType code, polar, cartesian;
    } twins[] = {{kColorLab, kColorLCh, kColorLab},   {kColorLCh, kColorLCh, kColorLab},
                 {kColorLuv, kColorLChu, kColorLuv},  {kColorLChu, kColorLChu, kColorLuv},
                 {kColorJab2, kColorJMh2, kColorJab2}, {kColorJMh2, kColorJMh2, kColorJab2}};
    for (const auto& t : twins) {
        ColorDataType polar = 0, cartesian = 0;
        EXPECT_EQ(ColorGetPolarTag(t.code, &polar), kStatusOk);
        EXPECT_EQ(ColorGetCartesianTag(t.code, &cartesian), kStatusOk);
        EXPECT_EQ(polar, t.polar) << TagName(t.code);
        EXPECT_EQ(cartesian, t.cartesian) << TagName(t.code);
    }
    for (ColorDataType code : {kColorXYZ, kColorLChm, kColorLabm, kColorKel, kColorNone, ColorDataType(3)}) {
        // A code that neither function can answer with, so finding it unchanged afterwards shows
        // that a refusal leaves the output alone.
        ColorDataType twin = kColorCMYK;
        EXPECT_EQ(ColorGetPolarTag(code, &twin), kStatusIllegalColorType) << TagName(code);
        EXPECT_EQ(ColorGetCartesianTag(code, &twin), kStatusIllegalColorType) << TagName(code);
        EXPECT_EQ(twin, kColorCMYK);
    }
    // Pins the number itself, so renumbering the status codes shows up here.
    EXPECT_EQ(kStatusIllegalColorType, 20704);
}

TEST(ColorTags, ClampingRaisesToTheMinimumAndLowersToTheMaximumOfEachChannel)
{
    for (const TagRow& row : kTagTable) {
        if (row.code == kColorLCh) continue;  // clamped by its own rule below
        SCOPED_TRACE(TagName(row.code));
        // Room for the 36 spectral channels and at least one more, which must keep its starting
        // value.
        double low[40], high[40];
        for (int i = 0; i < 40; ++i) {
            low[i] = -1e6;
            high[i] = 1e6;
        }
        ColorClampValue(row.code, low);
        ColorClampValue(row.code, high);
        for (int16_t i = 0; i < row.count; ++i) {
            EXPECT_EQ(low[i], ColorGetChannelMin(row.code, i));
            EXPECT_EQ(high[i], ColorGetChannelMax(row.code, i));
        }
        EXPECT_EQ(low[row.count], -1e6) << "a value past the code's channels was touched";
        EXPECT_EQ(high[row.count], 1e6) << "a value past the code's channels was touched";
    }

    double labK[4] = {50, -20, 300, -200};
    ColorClampValue(kColorLabK, labK);
    EXPECT_EQ(labK[2], 128.0);
    // K is lowered to the Lab minimum of -128, not to 0.
    EXPECT_EQ(labK[3], -128.0);
    double inRange[3] = {0.25, 0.5, 0.75};
    ColorClampValue(kColorNrm3, inRange);
    EXPECT_EQ(inRange[0], 0.25);
    EXPECT_EQ(inRange[2], 0.75);
}

TEST(ColorTags, LChClampingKeepsTheColourInsideTheLabCube)
{
    double lch[3] = {120, 200, 370};
    // Lightness drops to 100 and the hue to 370 - 360 = 10. At that hue a would be 200 cos 10,
    // about 197, so the chroma shrinks to 128 / cos 10, about 130, which puts a at 128.
    ColorClampLCh(lch);
    EXPECT_EQ(lch[0], 100.0);
    EXPECT_DOUBLE_EQ(lch[2], 10.0);
    const double pi = 3.14159265358979323846;
    EXPECT_NEAR(lch[1] * std::cos(lch[2] * pi / 180), 128.0, 1e-9);  // a lands on the edge

    // At hue 45 a chroma of 181 gives a and b of about 127.99, still inside, so it stays. At hue
    // 90 all of it falls on b, and it is cut to 128.
    const struct {
        double l, c, h;
        double expectL, expectC, expectH;
    } cases[] = {
        {-5, -3, -30, 0, 0, 330},          // negatives raised, hue wrapped up
        {50, 50, 0, 50, 50, 0},            // inside: unchanged
        {50, 181, 90, 50, 128, 90},        // b on the edge
        {50, 150, 180, 50, 128, 180},      // a on the negative edge
        {50, 150, 270, 50, 128, 270},      // b on the negative edge
        {50, 181, 45, 50, 181, 45},        // the cube's corner is beyond 181
        {50, 181, 720, 50, 128, 360},      // subtracted once only; 360 counts as the a side
        {50, 181, -400, 50, 128, -40},     // added once only; no quadrant, so 128
        {50, 0, 100, 50, 0, 100},
    };
    for (const auto& c : cases) {
        double v[3] = {c.l, c.c, c.h};
        ColorClampLCh(v);
        EXPECT_NEAR(v[0], c.expectL, 1e-9) << c.l << " " << c.c << " " << c.h;
        EXPECT_NEAR(v[1], c.expectC, 1e-9) << c.l << " " << c.c << " " << c.h;
        EXPECT_NEAR(v[2], c.expectH, 1e-9) << c.l << " " << c.c << " " << c.h;
    }

    // A value of 'LCh ' takes the same route through the generic clamp.
    double viaValue[3] = {120, 200, 370};
    ColorClampValue(kColorLCh, viaValue);
    // lch still holds the result of the direct call above, so equal bytes mean that both routes
    // calculate the same.
    EXPECT_EQ(std::memcmp(viaValue, lch, sizeof lch), 0);
}
