// The checked conversion of a double to an integer: every value that does not
// fit (NaN, the infinities, huge values, one past either end of the type or of
// the caller's bounds) is refused, every value that fits is truncated toward
// zero, including the type's own ends.
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class T>
struct Case {
    double x;
    std::optional<T> expected;
};

template <class T, size_t N>
void ExpectCases(const Case<T> (&cases)[N])
{
    for (const Case<T>& c : cases) EXPECT_EQ(NumCheckedInt<T>(c.x), c.expected) << c.x;
}

} // namespace

TEST(NumCheckedInt, RefusesWhatDoesNotFitTheTypeAndTruncatesWhatDoes)
{
    const Case<int32_t> int32Cases[] = {
        {kNaN, std::nullopt},       {-kNaN, std::nullopt},        {kInf, std::nullopt},
        {-kInf, std::nullopt},      {1e300, std::nullopt},        {-1e300, std::nullopt},
        {2147483647.0, 2147483647}, {2147483647.9, 2147483647},   {2147483648.0, std::nullopt},
        {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN},   {-2147483649.0, std::nullopt},
        {0.0, 0},                   {-0.0, 0},                    {2.9, 2},
        {-2.9, -2},                 {5e-324, 0},                  {2.4184e9, std::nullopt},
    };
    ExpectCases(int32Cases);

    // The largest 64-bit values are not exact in a double: 2^63 itself is one
    // past the end, the double just below it fits.
    const double below63 = std::nextafter(9223372036854775808.0, 0.0);
    const Case<int64_t> int64Cases[] = {
        {kNaN, std::nullopt},
        {kInf, std::nullopt},
        {-kInf, std::nullopt},
        {1e300, std::nullopt},
        {3e19, std::nullopt},
        {9223372036854775808.0, std::nullopt},
        {below63, int64_t(below63)},
        {-9223372036854775808.0, INT64_MIN},
        {std::nextafter(-9223372036854775808.0, -kInf), std::nullopt},
    };
    ExpectCases(int64Cases);

    const Case<int16_t> int16Cases[] = {
        {32767.5, 32767}, {32768.0, std::nullopt}, {-32768.5, -32768}, {-32769.0, std::nullopt}, {kNaN, std::nullopt},
    };
    ExpectCases(int16Cases);

    // Unsigned: below zero is refused, but a fraction above -1 truncates to 0.
    const Case<uint32_t> unsignedCases[] = {
        {-1.0, std::nullopt}, {-0.5, 0u}, {4294967295.0, 4294967295u}, {4294967296.0, std::nullopt},
        {kNaN, std::nullopt}, {1e300, std::nullopt},
    };
    ExpectCases(unsignedCases);
    const Case<uint64_t> unsigned64Cases[] = {
        {18446744073709551616.0, std::nullopt},
        {std::nextafter(18446744073709551616.0, 0.0), uint64_t(std::nextafter(18446744073709551616.0, 0.0))},
        {-kInf, std::nullopt},
    };
    ExpectCases(unsigned64Cases);
}

TEST(NumCheckedInt, TheCallersBoundsAreIncludedAndAClampedValueFitsButNaNDoesNot)
{
    const struct {
        double x;
        std::optional<int32_t> expected;
    } cases[] = {
        {-30000.0, -30000}, {30000.0, 30000}, {30000.99, 30000}, {30001.0, std::nullopt},
        {-30001.0, std::nullopt}, {kNaN, std::nullopt}, {12.5, 12},
    };
    for (const auto& c : cases) EXPECT_EQ(NumCheckedInt<int32_t>(c.x, -30000, 30000), c.expected) << c.x;
    // Clamped first, every number fits the bounds; NaN stays NaN and is refused.
    for (const double x : {kInf, -kInf, 1e300, -1e300, 3e4, -3e4}) {
        const std::optional<int32_t> got = NumClampedInt<int32_t>(x, -30000, 30000);
        ASSERT_TRUE(got.has_value()) << x;
        EXPECT_EQ(*got, x > 0 ? 30000 : -30000) << x;
    }
    EXPECT_FALSE(NumClampedInt<int32_t>(kNaN, -30000, 30000).has_value());
}
