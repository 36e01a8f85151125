// Command-line arguments and tokens: quoting, separators, buffer bounds and
// the empty quoted argument.
#include "foundation/System/Memory.h"
#include "foundation/Text/StrUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the arguments found by StrSplitArgs in a vector, so that whole lists can be compared.
// Each argument is copied before MemDispose releases it, and the array goes last because the loop
// still reads from it. Later tests step through text with StrNextArg, which returns where to go
// on, and StrReadToken, which returns the number of characters consumed.
std::vector<std::string> SplitArgs(const char* text)
{
    int32_t count = -1;
    char** args = nullptr;
    EXPECT_EQ(StrSplitArgs(text, &count, &args), 0);
    std::vector<std::string> result;
    for (int32_t i = 0; i < count; ++i) {
        result.emplace_back(args[i]);
        MemDispose(args[i]);
    }
    MemDispose(args);
    return result;
}

} // namespace

TEST(StrArgs, SplitArgsKeepsQuotedBlanks)
{
    using Args = std::vector<std::string>;
    EXPECT_EQ(SplitArgs("\"C:/Program Files/a b.txt\" -open  now"), (Args{"C:/Program Files/a b.txt", "-open", "now"}));
    EXPECT_EQ(SplitArgs(" \t\r\n one\ttwo\r\nthree \n"), (Args{"one", "two", "three"}));
    EXPECT_EQ(SplitArgs("a \"\" b"), (Args{"a", "", "b"})) << "an empty quoted argument does not end the list";
    EXPECT_EQ(SplitArgs("\"\""), (Args{""}));
    EXPECT_EQ(SplitArgs("x \"unterminated quote"), (Args{"x", "unterminated quote"}));
    EXPECT_EQ(SplitArgs("a\"b c\""), (Args{"a\"b", "c\""})) << "a quote inside a plain argument is kept";
    EXPECT_EQ(SplitArgs(""), Args{});
    EXPECT_EQ(SplitArgs("   "), Args{});
    EXPECT_EQ(SplitArgs(nullptr), Args{});
}

TEST(StrArgs, NextArgCopiesWhatFitsAndReportsTheNeededSize)
{
    char out[5];
    size_t needed = 0;
    const char* text = "  abcdefgh next";
    // The argument has 8 characters, so needed is 9 with the terminator although only 4 fit; the
    // returned pointer still skips the whole argument.
    const char* rest = StrNextArg(text, out, sizeof out, &needed);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(needed, 9u);
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "next");

    rest = StrNextArg(rest, out, sizeof out, &needed);
    EXPECT_STREQ(out, "next");
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(*rest, '\0') << "stops at the end of the text, never past it";
    EXPECT_EQ(StrNextArg(rest, out, sizeof out, &needed), nullptr);
    EXPECT_STREQ(out, "");

    // With no buffer the call just measures: an empty quoted argument needs 1 byte, for its
    // terminator.
    EXPECT_NE(StrNextArg("\"\" x", nullptr, 0, &needed), nullptr);
    EXPECT_EQ(needed, 1u);
    EXPECT_NE(StrNextArg("abc", out, 0, nullptr), nullptr) << "size 0 copies nothing";
}

TEST(StrArgs, ReadTokenSkipsSeparatorsAndHonoursQuotes)
{
    char out[32];
    // Skipped separators count too: 5 of them plus the 4 letters of "word" make 9.
    EXPECT_EQ(StrReadToken("  \r\n\tword rest", out, sizeof out, false), 9);
    EXPECT_STREQ(out, "word");
    EXPECT_EQ(StrReadToken("say \"two words\" x", out, sizeof out, true), 3);
    EXPECT_STREQ(out, "say");
    // Both quotes are consumed but not copied: 9 characters plus 2 quotes make 11.
    EXPECT_EQ(StrReadToken("\"two words\" x", out, sizeof out, true), 11);
    EXPECT_STREQ(out, "two words");
    EXPECT_EQ(StrReadToken("\"two words\" x", out, sizeof out, false), 4);
    EXPECT_STREQ(out, "\"two");
    // The count covers all 8 characters, though a buffer of 4 holds 3 and the terminator.
    EXPECT_EQ(StrReadToken("abcdefgh", out, 4, false), 8);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(StrReadToken("   ", out, sizeof out, false), 3);
    EXPECT_STREQ(out, "");
}
