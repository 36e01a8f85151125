/*
 * Checks that a seed fixes the sequence drawn, whether it is given directly or read from a
 * replaceable clock, and that draws stay in range; seed and clock outlast each call, so every test
 * seeds before it draws.
 */
#include "foundation/Numerics/Arithmetic/NumRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Second 1 gives the same seed as NumRandomSeed(1), hence the first draw of 41.
int64_t FixedSeconds() { return 1; }

TEST(NumRandom, DrawsThePublishedSequenceFromSeedOne)
{
    NumRandomSeed(1);
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i) drawn.push_back(NumRandomNext());
    EXPECT_EQ(drawn, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
}

TEST(NumRandom, SeedsFromTheCalendarSeam)
{
    NumRandomSetClock(FixedSeconds);
    NumRandomSeedFromTime();
    EXPECT_EQ(NumRandomNext(), 41);
    NumRandomSeedFromTime();  // the same second draws the same sequence again
    EXPECT_EQ(NumRandomNext(), 41);
    NumRandomSetClock(nullptr);
}

TEST(NumRandom, StaysWithinItsRangeAcrossTheWholeState)
{
    NumRandomSeed(0xffffffffu);
    for (int i = 0; i < 100000; ++i) {
        int n = NumRandomNext();
        ASSERT_GE(n, 0);
        ASSERT_LE(n, kNumRandomMax);
    }
}

}  // namespace
