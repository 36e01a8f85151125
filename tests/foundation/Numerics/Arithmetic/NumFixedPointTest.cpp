// Fixed-point conversions against the ICC s15Fixed16 and u8Fixed8 encodings:
// the published example words, rounding near integers, and clamping at the
// ends of each format.
#include "foundation/Numerics/Arithmetic/NumFixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NumFixedPoint, Fixed16MatchesTheIccExampleWords)
{
    struct Case { double value; uint32_t word; };
    // The ICC format's own examples, and a few words with both halves in use.
    const Case cases[] = {
        {-32768.0, 0x80000000u}, {0.0, 0x00000000u}, {1.0, 0x00010000u},
        {32767.0 + 65535.0 / 65536.0, 0x7FFFFFFFu}, {-1.5, 0xFFFE8000u}, {-1.0 / 65536.0, 0xFFFFFFFFu},
        {0.5, 0x00008000u}, {2.25, 0x00024000u}, {-0.25, 0xFFFFC000u}};
    for (const Case& c : cases) {
        EXPECT_EQ(NumDoubleToFixed16(c.value), c.word) << c.value;
        EXPECT_EQ(NumFixed16ToDouble(c.word), c.value) << std::hex << c.word;
    }
}

TEST(NumFixedPoint, Fixed16RoundsToTheNearestStepAndUpToAnIntegerJustBelow)
{
    EXPECT_EQ(NumDoubleToFixed16(1.0 - 5e-8), 0x00010000u);
    EXPECT_EQ(NumDoubleToFixed16(-2.0 - 5e-8), 0xFFFE0000u);
    EXPECT_EQ(NumDoubleToFixed16(1.5 / 65536.0), 2u);  // half a step rounds up
    EXPECT_EQ(NumDoubleToFixed16(1.49 / 65536.0), 1u);
    // Every word survives a round trip through the double.
    for (uint64_t step = 0; step <= 0xFFFFFFFFu; step += 0x12345u) {
        const auto word = static_cast<uint32_t>(step);
        ASSERT_EQ(NumDoubleToFixed16(NumFixed16ToDouble(word)), word) << std::hex << word;
    }
}

TEST(NumFixedPoint, Fixed16ClampsInsteadOfWrapping)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double value; uint32_t word; };
    const Case cases[] = {{32768.0, 0x7FFFFFFFu}, {32767.999999, 0x7FFFFFFFu}, {1e12, 0x7FFFFFFFu},
                          {inf, 0x7FFFFFFFu},    {-32769.0, 0x80000000u},     {-1e12, 0x80000000u},
                          {-inf, 0x80000000u},   {std::nan(""), 0u}};
    for (const Case& c : cases) EXPECT_EQ(NumDoubleToFixed16(c.value), c.word) << c.value;
}

TEST(NumFixedPoint, Fixed8MatchesTheIccDefinition)
{
    struct Case { double value; uint16_t word; };
    const Case cases[] = {{0.0, 0x0000}, {1.0, 0x0100}, {255.0 + 255.0 / 256.0, 0xFFFF}, {2.2, 0x0233},
                          {1.8, 0x01CD}, {-0.5, 0x0000}, {0.5 / 256.0, 0x0001},
                          {2.999, 0x02FF}};  // the fraction stops at 255/256
    for (const Case& c : cases) EXPECT_EQ(NumDoubleToFixed8(c.value), c.word) << c.value;
    EXPECT_EQ(NumFixed8ToDouble(0x0233), 2.0 + 51.0 / 256.0);
    EXPECT_EQ(NumFixed8ToDouble(0x0100), 1.0);
    EXPECT_EQ(NumFixed8ToDouble(0xFFFF), 255.0 + 255.0 / 256.0);
    EXPECT_EQ(NumFixed8ToDouble(0x12340080u), 0.5);  // only the low 16 bits count
}

TEST(NumFixedPoint, Fixed8ClampsAboveItsRange)
{
    EXPECT_EQ(NumDoubleToFixed8(256.0), 0xFFFF);
    EXPECT_EQ(NumDoubleToFixed8(1e9), 0xFFFF);
    EXPECT_EQ(NumDoubleToFixed8(std::numeric_limits<double>::infinity()), 0xFFFF);
    EXPECT_EQ(NumDoubleToFixed8(std::nan("")), 0x0000);
}
