// Interval search and linear table lookup, especially at the table ends.
#include "foundation/Numerics/Splines/NumTableLookup.h"

#include <gtest/gtest.h>

#include <limits>

// Pins down the table helpers at the places where an index or a division could go wrong: the ends,
// empty or absent tables, nearly equal knots and non-finite positions. Interval search, two-point
// interpolation, the complete lookup and the conversion of a position to an index are each tested
// directly, with exact comparison where no rounding is expected.
TEST(NumTableLookup, FindIntervalAtAndBeyondTheEnds)
{
    const double xs[] = {0, 1, 2};
    struct Case { double x; int expected; };
    // A knot belongs to the interval it starts, except the last: x = 2 still gives interval 1.
    // Beyond the table the answer is 2, the index of the last knot, which starts no interval.
    for (Case c : {Case{-1, 0}, Case{0, 0}, Case{0.5, 0}, Case{1, 1}, Case{1.5, 1}, Case{2, 1}, Case{3, 2}})
        EXPECT_EQ(NumTableFindInterval(3, xs, c.x), c.expected) << c.x;
    const double many[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(NumTableFindInterval(9, many, i + 0.25), i);
    EXPECT_EQ(NumTableFindInterval(0, nullptr, 1.0), 0);
}

TEST(NumTableLookup, InterpolationAndDegenerateIntervals)
{
    EXPECT_EQ(NumInterpolateLinear(1, 5, 1, 7, 3), 3.0);             // x itself, not y0
    EXPECT_EQ(NumInterpolateLinear(1, 5, 1 + 1e-7, 7, 3), 3.0);      // within 1.2e-7
    EXPECT_DOUBLE_EQ(NumInterpolateLinear(0, 10, 2, 20, 1), 15.0);
    EXPECT_DOUBLE_EQ(NumInterpolateLinear(0, 10, 2, 20, 4), 30.0);  // extrapolates
}

TEST(NumTableLookup, LookupClampsAndPassesThroughWithoutTable)
{
    const double xs[] = {0, 1, 3};
    const double ys[] = {10, 20, 60};
    EXPECT_EQ(NumTableLookupLinear(3, nullptr, ys, 0.5), 0.5);
    EXPECT_EQ(NumTableLookupLinear(3, xs, nullptr, 0.5), 0.5);
    EXPECT_EQ(NumTableLookupLinear(3, xs, ys, -4), 10.0);
    EXPECT_EQ(NumTableLookupLinear(3, xs, ys, 3), 60.0);
    EXPECT_EQ(NumTableLookupLinear(3, xs, ys, 9), 60.0);
    EXPECT_DOUBLE_EQ(NumTableLookupLinear(3, xs, ys, 0.5), 15.0);
    // Halfway between knots 1 and 3: 20 + (60 - 20) / 2 = 40.
    EXPECT_DOUBLE_EQ(NumTableLookupLinear(3, xs, ys, 2), 40.0);
    EXPECT_DOUBLE_EQ(NumTableLookupLinear(3, xs, ys, 1), 20.0);
}

TEST(NumTableLookup, IndexStaysInsideTheTableForEveryPosition)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double position; int expected; };
    // 3e9 does not fit a 32-bit int, so the limit has to be applied before the conversion; NaN
    // goes to entry 0.
    for (Case c : {Case{std::numeric_limits<double>::quiet_NaN(), 0}, Case{-inf, 0}, Case{-1, 0}, Case{0, 0},
                   Case{7, 7}, Case{255, 255}, Case{256, 255}, Case{3e9, 255}, Case{inf, 255}})
        EXPECT_EQ(NumTableIndex(c.position, 256), c.expected) << c.position;
    EXPECT_EQ(NumTableIndex(5, 1), 0);
}
