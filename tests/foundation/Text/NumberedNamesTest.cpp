// Numbered names: splitting a trailing number off a name, and the next
// numbered name of a path.
#include "foundation/Text/StrUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Feeds names and paths to StrSplitTrailingNumber and PathNextNumberedName and compares text,
// number and status. In the tables a trailing number up to 99 is split off when a blank precedes
// it or it is the whole name; otherwise the name stays whole and the number is 1. The next name
// adds one to that number and keeps the extension behind it.
TEST(NumberedNames, SplitTrailingNumberRules)
{
    struct Case {
        const char* name;
        const char* copy;
        int32_t number;
    };
    const Case cases[] = {
        {"Chart 7", "Chart", 7},     {"Chart 07", "Chart", 7},      {"Chart 99", "Chart", 99},
        {"42", "", 42},              {"Chart ", "Chart", 0},         {"Chart", "Chart", 1},
        {"Chart7", "Chart7", 1},     {"Chart 100", "Chart 100", 1},  {"100", "100", 1},
        {"", "", 1},                 {"A B 3", "A B", 3},           {"x 99999999999999999999", "x 99999999999999999999", 1},
    };
    for (const Case& c : cases) {
        char copy[64];
        // Neither the 'z' fill nor the -5 below matches an expected result, so an output left
        // unwritten fails the case.
        std::memset(copy, 'z', sizeof copy);
        int32_t number = -5;
        StrSplitTrailingNumber(c.name, copy, &number);
        EXPECT_STREQ(copy, c.copy) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
    int32_t number = 0;
    StrSplitTrailingNumber("Chart 5", nullptr, &number);
    EXPECT_EQ(number, 5);
}

TEST(NumberedNames, NextNumberedNameCountsUpToOneHundred)
{
    // 99 still counts up to 100, but 100 is no longer split off, so it stays in the name and a 2
    // follows it.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/Chart.txt", "/data/Chart 2.txt"},     {"/data/Chart 2.txt", "/data/Chart 3.txt"},
        {"/data/Chart 99.txt", "/data/Chart 100.txt"}, {"/data/Chart 100.txt", "/data/Chart 100 2.txt"},
        {"/data/Chart .txt", "/data/Chart 1.txt"},    {"/data/7.txt", "/data/8.txt"},
        {"Chart", "Chart 2"},                         {"/v1.2/Chart", "/v1.2/Chart 2"},
        {"/data/a.b.txt", "/data/a.b 2.txt"},         {"/data/.txt", "/data/2.txt"},
    };
    for (const auto& [path, expected] : cases) {
        char out[1024];
        ASSERT_EQ(PathNextNumberedName(path, out, sizeof out), 0) << path;
        EXPECT_STREQ(out, expected) << path;
    }
}

TEST(NumberedNames, NextNumberedNameIsBounded)
{
    // The path and its terminator fill 1024 bytes exactly, so the two extra characters of " 2"
    // cannot fit.
    const std::string path = "/data/" + std::string(1013, 'n') + ".txt"; // 1023 characters
    char out[1024];
    EXPECT_EQ(PathNextNumberedName(path.c_str(), out, sizeof out), 20215);
    char small[11];
    EXPECT_EQ(PathNextNumberedName("Chart 9.txt", small, sizeof small), 20215);
    // "Chart 10.txt" has 12 characters, so 13 bytes with the terminator is the smallest buffer
    // that works.
    char exact[13];
    EXPECT_EQ(PathNextNumberedName("Chart 9.txt", exact, sizeof exact), 0);
    EXPECT_STREQ(exact, "Chart 10.txt");
    EXPECT_EQ(PathNextNumberedName(nullptr, out, sizeof out), 20003);
}
