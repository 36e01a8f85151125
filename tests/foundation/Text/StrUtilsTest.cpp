// Basic text functions: folded comparison, copies and in-place edits, integer
// digits, character removal and the text test.
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Calls the StrUtils functions on literal texts and local buffers, with no state shared between
// the tests. Besides the plain results they fix the edges: null texts, bytes above 0x7F, radixes
// out of range and an output too small for the result.
TEST(StrUtils, CompareNoCaseFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(StrCompareNoCase("Keyword", "KEYWORD"), 0);
    EXPECT_LT(StrCompareNoCase("a", "B"), 0) << "folded, a comes before B";
    EXPECT_GT(StrCompareNoCase("b", "A"), 0);
    // The result is the difference of the first unequal pair, here -1, not merely some negative
    // number.
    EXPECT_EQ(StrCompareNoCase("abc", "abd"), 'c' - 'd');
    EXPECT_LT(StrCompareNoCase("ab", "abc"), 0);
    EXPECT_NE(StrCompareNoCase("\xE4", "\xC4"), 0) << "bytes above 0x7F are not folded";
    EXPECT_LT(StrCompareNoCase("\xE4", "a"), 0) << "compared as signed characters";
    EXPECT_EQ(StrCompareNoCase(nullptr, ""), 0);
}

TEST(StrUtils, CopiesAndInPlaceEdits)
{
    char buffer[16];
    EXPECT_EQ(StrCopy(buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");

    char* copy = StrDuplicate("Hello, world");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "Hello, world");
    // Twelve characters plus the terminating zero make 13. The block belongs to the caller, who
    // returns it with MemDispose.
    EXPECT_EQ(MemGetSize(copy), 13u);
    MemDispose(copy);
    EXPECT_EQ(StrDuplicate(nullptr), nullptr);

    char text[] = "mixed Case \xE4z";
    EXPECT_STREQ(StrToUpper(text), "MIXED CASE \xE4Z");
    EXPECT_EQ(StrToUpper(nullptr), nullptr);

    StrReplaceChar(text, ' ', '_');
    EXPECT_STREQ(text, "MIXED_CASE_\xE4Z");
    StrReplaceChar(nullptr, 'a', 'b');

    char16_t wide[8];
    StrWiden("A\xE9z", wide);
    EXPECT_EQ(wide[0], u'A');
    EXPECT_EQ(wide[1], char16_t{0xE9}) << "zero-extended, not sign-extended";
    EXPECT_EQ(wide[2], u'z');
    EXPECT_EQ(wide[3], u'\0');
    // A non-zero first unit, so the zero expected below can only be the terminator written for the
    // null text.
    wide[0] = u'x';
    StrWiden(nullptr, wide);
    EXPECT_EQ(wide[0], u'\0');
}

TEST(StrUtils, FromIntInEveryRadix)
{
    struct Case {
        int32_t value;
        int radix;
        const char* expected;
    };
    // Only radix 10 writes a minus sign: -255 in radix 16 gives the digits of its 32-bit two's
    // complement, ffffff01. Radixes 1 and 37 give an empty text.
    const Case cases[] = {
        {-255, 16, "ffffff01"}, {-255, 10, "-255"},     {255, 16, "ff"},   {0, 10, "0"},
        {5, 2, "101"},          {-1, 2, "11111111111111111111111111111111"},
        {35, 36, "z"},          {INT32_MIN, 10, "-2147483648"},            {7, 1, ""},  {7, 37, ""},
    };
    for (const Case& c : cases) {
        // The longest result, -1 in radix 2, has 32 digits and needs a terminator.
        char buffer[33];
        EXPECT_STREQ(StrFromInt(c.value, buffer, c.radix), c.expected) << c.value << " radix " << c.radix;
    }
}

TEST(StrUtils, RemoveCharsCountsAndCutsToTheBuffer)
{
    char out[64];
    EXPECT_EQ(StrRemoveChars("-/ ", "12-34/56 78", out, sizeof out), 3);
    EXPECT_STREQ(out, "12345678");
    // The count covers the whole input, not just what fits: three dashes are removed, although
    // size 3 has room only for "ab" and the terminator.
    EXPECT_EQ(StrRemoveChars("-", "a-b-c-d", out, 3), 3);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(StrRemoveChars("", "abc", out, sizeof out), 0);
    EXPECT_STREQ(out, "abc");

    const std::string longText(5000, 'x');
    std::vector<char> large(6000);
    // The only y stands after 5000 kept characters, so it is counted only if the whole text is
    // scanned.
    EXPECT_EQ(StrRemoveChars("y", (longText + "y").c_str(), large.data(), large.size()), 1);
    EXPECT_EQ(std::string(large.data()), longText) << "no limit on the text's length";
}

TEST(StrUtils, LooksLikeTextCountsPrintableBytesOfTheFirstThousand)
{
    const std::string ascii(2000, 'a');
    EXPECT_TRUE(StrLooksLikeText(2000, ascii.data()));

    std::string high(2000, '\xC4');
    EXPECT_FALSE(StrLooksLikeText(2000, high.data()));
    const std::string zeros(100, '\0');
    EXPECT_FALSE(StrLooksLikeText(100, zeros.data()));

    // Text beyond the first 1000 bytes does not count.
    std::string lateText(1000, '\x01');
    lateText += std::string(5000, 'a');
    EXPECT_FALSE(StrLooksLikeText(static_cast<int32_t>(lateText.size()), lateText.data()));

    // Exactly half is not more than half; CR, LF and TAB count; "{" does not.
    EXPECT_FALSE(StrLooksLikeText(4, "ab\x01\x02"));
    // Here a, CR and LF make three of four bytes, more than half.
    EXPECT_TRUE(StrLooksLikeText(4, "a\r\n\x01"));
    EXPECT_TRUE(StrLooksLikeText(3, "\t z"));
    EXPECT_FALSE(StrLooksLikeText(3, "{|}"));
    EXPECT_FALSE(StrLooksLikeText(0, "abc"));
}
