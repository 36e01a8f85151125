// LT vectors and colours: storage that only grows, the element operations
// with their mismatches and zero divisors, quantisation and text forms, and
// a colour's code kept in step with its count.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/LT/LTColor.h"
#include "colorimetry/Pixels/PixelEncoding.h"

namespace {

// Drives LTVector and LTColor through their public calls and compares both the returned status and
// the values left behind. Vec builds inputs in one expression, and VectorValues copies out
// GetCount() doubles, so one comparison covers length and content. Several tests carry one object
// through a chain of calls, so an expectation holds only if the steps above it stay in order.
// Where an operation is refused, the old values are usually checked again, because a refusal must
// not leave a half-changed vector.
std::vector<double> VectorValues(const LTVector& v)
{
    return std::vector<double>(v.GetData(), v.GetData() + v.GetCount());
}

LTVector Vec(std::initializer_list<double> values)
{
    LTVector v;
    v.SetList(values);
    return v;
}

}  // namespace

TEST(LTVector, StorageGrowsToExactlyTheCountAndNeverShrinks)
{
    LTVector v = Vec({1, 2, 3, 4, 5});
    EXPECT_EQ(v.GetCapacity(), 5u);
    // Lowering the count hides elements but keeps the allocation, so capacity stays at 5.
    ASSERT_EQ(v.SetCount(2), 0);
    EXPECT_EQ(v.GetCapacity(), 5u);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{1, 2}));
    // Going past the capacity of 5 needs new storage. Only the two elements inside the count
    // before the growth are checked for survival.
    ASSERT_EQ(v.SetCount(7), 0);
    EXPECT_EQ(v.GetCapacity(), 7u);
    EXPECT_EQ(v.GetData()[0], 1.0);
    EXPECT_EQ(v.GetData()[1], 2.0);

    // Copies are deep; assigning a vector to itself changes nothing.
    LTVector copy(v);
    // Writes through the copy's own pointer; with shared storage the 9 would show up in v.
    copy.GetData()[0] = 9.0;
    EXPECT_EQ(v.GetData()[0], 1.0);
    v.Assign(v);
    EXPECT_EQ(v.GetCount(), 7u);
}

TEST(LTVector, ElementOperations)
{
    LTVector v = Vec({1, 2, 3});
    EXPECT_EQ(v.Add(Vec({1, 1, 1})), 0);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{2, 3, 4}));
    // From {2, 3, 4}: subtracting gives {0, 1, 2}, doubling {0, 2, 4}, squaring {0, 4, 16}.
    EXPECT_EQ(v.Subtract(Vec({2, 2, 2})), 0);
    EXPECT_EQ(v.MultiplyBy(Vec({2, 2, 2})), 0);
    EXPECT_EQ(v.PowBy(Vec({2, 2, 2})), 0);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{0, 4, 16}));
    // From {0, 4, 16}: adding gives {1, 5, 17}, subtracting {-1, 3, 15}, scaling {-2, 6, 30}.
    EXPECT_EQ(v.AddScalar(1), 0);
    EXPECT_EQ(v.SubtractScalar(2), 0);
    EXPECT_EQ(v.Scale(2), 0);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{-2, 6, 30}));
    EXPECT_EQ(v.Clamp(0, 10), 0);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{0, 6, 10}));
    // Has to follow the clamp, which turned -2 into 0: a negative base has no real square root.
    EXPECT_EQ(v.PowScalar(0.5), 0);
    EXPECT_DOUBLE_EQ(v.GetData()[2], std::sqrt(10.0));
    EXPECT_EQ(v.Fill(3), 0);
    EXPECT_EQ(v.Sum(), 9.0);
    EXPECT_EQ(v.Mean(), 3.0);
    EXPECT_EQ(v.SumOfSquares(), 27.0);
    EXPECT_DOUBLE_EQ(v.Length(), std::sqrt(27.0));
    EXPECT_EQ(v.DivideByScalar(3), 0);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{1, 1, 1}));

    // Vectors of different lengths are refused with the plain mismatch code.
    LTVector two = Vec({1, 2});
    // The braced list compiles only while these members share one signature, from which the
    // pointer type is deduced. An operation with other parameters needs its own check.
    for (auto operation : {&LTVector::Add, &LTVector::Subtract, &LTVector::MultiplyBy, &LTVector::PowBy,
                           &LTVector::DivideBy}) {
        EXPECT_EQ((v.*operation)(two), kStatusMathDimMismatch);
        EXPECT_EQ(VectorValues(v), (std::vector<double>{1, 1, 1}));
    }
    // The dot product runs over the shorter count.
    EXPECT_EQ(Vec({1, 2, 3}).Dot(two), 5.0);
}

TEST(LTVector, ZeroDivisorsAndEmptyVectors)
{
    LTVector v = Vec({2, 4, 6});
    // The zero sits in the middle on purpose: a loop that merely skipped it would still turn the 6
    // into 3.
    EXPECT_EQ(v.DivideBy(Vec({1, 0, 2})), kLTVectorDivZero);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(v.DivideByScalar(0), kLTVectorDivZero);
    EXPECT_EQ(VectorValues(v), (std::vector<double>{2, 4, 6}));

    // A zero vector has length 0, so normalising it would divide by zero; it is refused and left
    // as it was.
    LTVector zero = Vec({0, 0});
    EXPECT_EQ(zero.Normalize(), kLTVectorDivZero);
    EXPECT_EQ(VectorValues(zero), (std::vector<double>{0, 0}));
    // The length is 5, so the first element becomes 3 / 5 = 0.6.
    LTVector three = Vec({3, 4});
    EXPECT_EQ(three.Normalize(), 0);
    EXPECT_DOUBLE_EQ(three.GetData()[0], 0.6);
    // The mean of no elements is defined as 0, not the NaN of 0 / 0.
    EXPECT_EQ(LTVector().Mean(), 0.0);

    // Right angle, same direction, opposite direction, and a zero vector, whose cosine is defined
    // as 0. The lengths 2 and 3 show that magnitude cancels out.
    const struct {
        LTVector a, b;
        double cosine;
    } cases[] = {{Vec({1, 0}), Vec({0, 1}), 0.0},
                 {Vec({1, 0}), Vec({2, 0}), 1.0},
                 {Vec({1, 0}), Vec({-3, 0}), -1.0},
                 {Vec({1, 0}), Vec({0, 0}), 0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.a.Cosine(c.b), c.cosine);
}

TEST(LTVector, QuantisedForms)
{
    // One bound per channel. The -128 in v equals its lower bound, so it must become code 0.
    const LTVector lo = Vec({0, -128, -128}), hi = Vec({100, 127, 127});
    LTVector v = Vec({50, 0, -128});
    uint16_t words[3];
    uint8_t bytes[3];
    ASSERT_EQ(v.ToWords(words, lo, hi), 0);
    ASSERT_EQ(v.ToBytes(bytes, lo, hi), 0);
    EXPECT_EQ(bytes[2], 0);
    LTVector back;
    ASSERT_EQ(back.FromWords(words, lo, hi), 0);
    // Allows one whole 16-bit step of the widest channel, which spans 255.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(back.GetData()[i], v.GetData()[i], 255.0 / 65535.0);
    ASSERT_EQ(back.FromBytes(bytes, lo, hi), 0);
    // An 8-bit step on the widest channel is 255 / 255 = 1, so rounding may cost half of that;
    // 1e-9 absorbs floating-point error.
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(back.GetData()[i], v.GetData()[i], 255.0 / 255.0 / 2 + 1e-9);

    // Refused arguments are a null buffer on either side and a bound whose count differs from the
    // three values.
    EXPECT_EQ(v.ToWords(nullptr, lo, hi), kLTVectorIllegalArgument);
    EXPECT_EQ(v.ToBytes(bytes, Vec({0, 0}), hi), kLTVectorIllegalArgument);
    EXPECT_EQ(back.FromWords(words, lo, Vec({1, 1})), kLTVectorIllegalArgument);
    EXPECT_EQ(back.FromBytes(nullptr, lo, hi), kLTVectorIllegalArgument);
}

TEST(LTVector, TextFormInTheCLocaleAndCutAtTheBuffer)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string behind the pointer.
    const std::string saved = previous ? previous : "C";
    // German writes a decimal comma, so text that followed the locale would differ. A null result
    // means the locale is not installed and nothing was switched.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;

    const LTVector v = Vec({50, -3.14159, 2.5e7});
    char text[64];
    ASSERT_EQ(v.ToText(text, sizeof text), 0);
    // Fields are padded to seven characters with no separator, so the eight characters of 2.50e+07
    // touch the number before them.
    EXPECT_STREQ(text, "  50.00  -3.142.50e+07");
    // The count is set beforehand because FromText expects that many numbers; the two in "1 2" are
    // refused below.
    LTVector back = Vec({0, 0, 0});
    // Numbers are read as the doubles of their decimal texts.
    ASSERT_EQ(back.FromText("50.00 -3.14 2.2e7"), 0);
    EXPECT_EQ(VectorValues(back), (std::vector<double>{50, -3.14, 2.2e7}));
    EXPECT_EQ(back.FromText("1 2"), kLTVectorIllegalArgument);
    EXPECT_EQ(VectorValues(back), (std::vector<double>{50, -3.14, 2.2e7}));

    // A short buffer holds the start of the text, always terminated.
    char small[10];
    std::memset(small, 'x', sizeof small);
    // Size 8 leaves seven characters and the terminator, exactly the first field. The x at index 8
    // proves nothing was written beyond the stated size.
    EXPECT_EQ(v.ToText(small, 8), kLTVectorBufferTooSmall);
    EXPECT_STREQ(small, "  50.00");
    EXPECT_EQ(small[8], 'x');
    // With size 0 there is no room even for the terminator, so this is an illegal argument and not
    // a short buffer.
    EXPECT_EQ(v.ToText(small, 0), kLTVectorIllegalArgument);
    EXPECT_EQ(LTVector().ToText(small, sizeof small), 0);
    EXPECT_STREQ(small, "");

    // The locale belongs to the whole process. It is put back before the skip, since GTEST_SKIP
    // returns from the test.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german) GTEST_SKIP() << "no German locale: the C-locale check ran under the default locale";
}

TEST(LTColor, CodeFollowsTheCount)
{
    LTColor colour;
    ASSERT_EQ(colour.SetColorVarArgs(kColorLab, {50, 10, -10}), 0);
    EXPECT_EQ(colour.GetColorSpace(), kColorLab);
    // Resized to a count that does not fit the code: the code goes.
    ASSERT_EQ(colour.SetCount(4), 0);
    EXPECT_EQ(colour.GetColorSpace(), kColorNone);
    uint8_t bytes[4];
    // Without a code there are no channel ranges to scale by, so both directions refuse.
    EXPECT_EQ(colour.ToBytes(bytes), kLTColorNoCode);
    EXPECT_EQ(colour.FromBytes(bytes), kLTColorNoCode);

    LTColor cmyk;
    ASSERT_EQ(cmyk.SetColorVarArgs(kColorCMYK, {10, 20, 30, 40}), 0);
    EXPECT_EQ(cmyk.GetCount(), 4u);
    // Code 0 keeps the values; a list too short for the code is refused.
    ASSERT_EQ(cmyk.SetColorSpace(kColorNone), 0);
    EXPECT_EQ(VectorValues(cmyk), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(cmyk.SetColorVarArgs(kColorCMYK, {1, 2, 3}), kLTColorIllegalArgument);
    EXPECT_EQ(VectorValues(cmyk), (std::vector<double>{10, 20, 30, 40}));

    // The code's count is taken from a shorter or longer vector.
    const LTColor fromVector(kColorRGB, Vec({1, 2}));
    EXPECT_EQ(VectorValues(fromVector), (std::vector<double>{1, 2, 0}));
    // A copy must carry the code along with the values.
    const LTColor copy(fromVector);
    EXPECT_EQ(copy.GetColorSpace(), kColorRGB);
}

TEST(LTColor, PixelEncodingsOfTheCode)
{
    const struct {
        ColorDataType code;
        std::vector<double> values;
    } cases[] = {{kColorLab, {50, 20, -30}}, {kColorCMYK, {10, 50, 0, 100}}, {kColorRGB, {255, 128, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        LTColor colour;
        ASSERT_EQ(colour.SetColor(c.code, c.values.data()), 0);
        uint8_t bytes[4], expected[4];
        uint16_t words[4], expectedWords[4];
        ASSERT_EQ(colour.ToBytes(bytes), 0);
        ASSERT_EQ(colour.ToWords(words), 0);
        ColorEncode8(c.code, c.values.data(), expected);
        // ToWords follows the scaled encoder, not ColorEncode16. The CMYK value 50 tells them
        // apart: 32768 scaled, 32767 truncated.
        ColorEncode16Scaled(c.code, c.values.data(), expectedWords);
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(bytes[i], expected[i]);
            EXPECT_EQ(words[i], expectedWords[i]);
        }
        LTColor back;
        // The code comes first because it supplies the count and ranges FromWords works with.
        back.SetColorSpace(c.code);
        ASSERT_EQ(back.FromWords(words), 0);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(back.GetData()[i], c.values[i], (ColorGetChannelMax(c.code, int16_t(i)) -
                                                          ColorGetChannelMin(c.code, int16_t(i))) / 65535.0);
    }
    // Spectra have no pixel encoding.
    LTColor spectrum;
    spectrum.SetColorSpace(kColorSpkt);
    uint8_t bytes[36];
    uint16_t words[36];
    EXPECT_EQ(spectrum.ToBytes(bytes), kLTColorNotDefined);
    EXPECT_EQ(spectrum.ToWords(words), kLTColorNotDefined);
}

TEST(LTColor, ColourValueTakesAtMostTenValues)
{
    LTColor spectrum;
    ASSERT_EQ(spectrum.SetColorSpace(kColorSpkt), 0);
    // Setting the code alone sized the vector to 36. Each element holds its own index, so a
    // shifted copy would be noticed.
    for (uint32_t i = 0; i < 36; ++i) spectrum.GetData()[i] = i;
    double out[12];
    // The fill marks what was not written: out[10] and out[11] must keep it, as GetColorValue is
    // given no buffer size.
    std::fill(out, out + 12, -1.0);
    ASSERT_EQ(spectrum.GetColorValue(out), 0);
    EXPECT_EQ(out[9], 9.0);
    EXPECT_EQ(out[10], -1.0);
    EXPECT_EQ(out[11], -1.0);
}

TEST(LTColor, RangeOfACode)
{
    LTVector lo, hi;
    // The range depends on the argument, not on the colour, which has no code here. Empty lo and
    // hi are resized by the call, and reused for CMYK they grow from 3 to 4.
    ASSERT_EQ(LTColor().GetRange(kColorLab, lo, hi), 0);
    EXPECT_EQ(VectorValues(lo), (std::vector<double>{0, -128, -128}));
    EXPECT_EQ(hi.GetCount(), 3u);
    EXPECT_EQ(hi.GetData()[0], 100.0);
    ASSERT_EQ(LTColor().GetRange(kColorCMYK, lo, hi), 0);
    EXPECT_EQ(VectorValues(hi), (std::vector<double>{100, 100, 100, 100}));
}
