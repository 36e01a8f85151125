// Strict decimal integers: white space only around the digits, a sign for the
// signed form, empty text only when allowed, and no wrap-around past 32 bits.
#include "foundation/Text/StrUtils.h"

#include <gtest/gtest.h>

#include <cstdint>

// Runs each text of the table through StrParseUnsigned and StrParseInt with the same allowEmpty
// flag and checks both the returned success and the output. The two answers are independent:
// "4294967295" fits only the unsigned parser, "-15" only the signed one.
TEST(StrParseInteger, AcceptsOnlyDecimalTextInRange)
{
    struct Case {
        const char* text;
        bool allowEmpty;
        bool unsignedOk;
        // Compared only when unsignedOk is true; the failing rows carry 0 as filler.
        uint32_t unsignedValue;
        bool signedOk;
        int32_t signedValue;
    };
    const Case cases[] = {
        {"42", false, true, 42, true, 42},
        {" \t\r\n7 \r\n", false, true, 7, true, 7},
        {"-15", false, false, 0, true, -15},
        {"+15", false, false, 0, true, 15},
        {"", false, false, 0, false, 0},
        {"  ", true, true, 0, true, 0},
        {"-", false, false, 0, false, 0},
        {"+", true, false, 0, true, 0},
        {"1 2", false, false, 0, false, 0},
        {"12a", false, false, 0, false, 0},
        {"0x10", false, false, 0, false, 0},
        {"4294967295", false, true, 4294967295u, false, 0},
        {"4294967296", false, false, 0, false, 0},
        {"99999999999999999999", false, false, 0, false, 0},
        {"2147483647", false, true, 2147483647u, true, INT32_MAX},
        {"2147483648", false, true, 2147483648u, false, 0},
        {"-2147483648", false, false, 0, true, INT32_MIN},
        {"-2147483649", false, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects 12345, so an output that a failed parse overwrites, even with 0, shows
        // up.
        uint32_t u = 12345;
        EXPECT_EQ(StrParseUnsigned(c.text, &u, c.allowEmpty), c.unsignedOk);
        EXPECT_EQ(u, c.unsignedOk ? c.unsignedValue : 12345u) << "untouched on failure";
        int32_t s = 12345;
        EXPECT_EQ(StrParseInt(c.text, &s, c.allowEmpty), c.signedOk);
        EXPECT_EQ(s, c.signedOk ? c.signedValue : 12345);
    }
    uint32_t u = 0;
    // A null text fails even with allowEmpty true, unlike the blank text "  ", which then yields
    // 0.
    EXPECT_FALSE(StrParseUnsigned(nullptr, &u, true));
}
