// Quantisation: clamping, half-up rounding and the round trip through codes.
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

#include <gtest/gtest.h>

// The range lo..hi is spread over all codes of the width, and values outside land on the nearer
// end.
TEST(NumQuantize, EndsAndClampingPerWidth)
{
    EXPECT_EQ(NumQuantize8(0.0, 0.0, 1.0), 0u);
    EXPECT_EQ(NumQuantize8(1.0, 0.0, 1.0), 255u);
    EXPECT_EQ(NumQuantize8(-5.0, 0.0, 1.0), 0u);
    EXPECT_EQ(NumQuantize8(7.0, 0.0, 1.0), 255u);
    EXPECT_EQ(NumQuantize16(-1.0, -1.0, 3.0), 0u);
    EXPECT_EQ(NumQuantize16(3.0, -1.0, 3.0), 65535u);
    // Converting so large a double to an integer is undefined in C++, so the value has to be
    // limited before the conversion.
    EXPECT_EQ(NumQuantize16(1e300, -1.0, 3.0), 65535u);
    EXPECT_EQ(NumQuantize32(0.0, 0.0, 1.0), 0u);
    // 4294967295 is exact in a double, so the top code is reached without rounding past 32 bits.
    EXPECT_EQ(NumQuantize32(1.0, 0.0, 1.0), 4294967295u);
    EXPECT_EQ(NumQuantize32(2.0, 0.0, 1.0), 4294967295u);
}

TEST(NumQuantize, HalfwayRoundsUpAndJustBelowRoundsDown)
{
    // On the range 0..max a value k + 0.5 lies exactly between two codes.
    EXPECT_EQ(NumQuantize8(0.5, 0.0, 255.0), 1u);
    EXPECT_EQ(NumQuantize8(0.4999, 0.0, 255.0), 0u);
    EXPECT_EQ(NumQuantize8(254.5, 0.0, 255.0), 255u);
    EXPECT_EQ(NumQuantize16(1.5, 0.0, 65535.0), 2u);
    EXPECT_EQ(NumQuantize16(2.5, 0.0, 65535.0), 3u);  // half up, not half even
    EXPECT_EQ(NumQuantize16(-0.5, 0.0, 65535.0), 0u);
    EXPECT_EQ(NumQuantize16(-0.50001, 0.0, 65535.0), 0u);
}

// With lo equal to hi there is no width to divide by. Values up to lo give 0, values above it give
// the top code, and each code turns back into lo.
TEST(NumQuantize, EmptyRangeIsAStepAtLo)
{
    EXPECT_EQ(NumQuantize8(2.0, 2.0, 2.0), 0u);
    EXPECT_EQ(NumQuantize8(2.5, 2.0, 2.0), 255u);
    EXPECT_EQ(NumQuantize16(1.5, 2.0, 2.0), 0u);
    EXPECT_EQ(NumDequantize16(1234, 2.0, 2.0), 2.0);
}

TEST(NumQuantize, EveryCodeSurvivesTheRoundTrip)
{
    for (uint32_t c = 0; c <= 255; ++c)
        ASSERT_EQ(NumQuantize8(NumDequantize8(c, -0.3, 1.7), -0.3, 1.7), c) << c;
    for (uint32_t c = 0; c <= 65535; ++c)
        ASSERT_EQ(NumQuantize16(NumDequantize16(c, 0.0, 2.0), 0.0, 2.0), c) << c;
    EXPECT_EQ(NumDequantize8(0, -0.3, 1.7), -0.3);
    // The low end comes back exactly, but the top one is compared with a few units of rounding
    // allowed.
    EXPECT_DOUBLE_EQ(NumDequantize16(65535, 0.0, 2.0), 2.0);
}
