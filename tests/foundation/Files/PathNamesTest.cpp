// Joining paths and setting extensions within the caller's buffer.
#include "foundation/Files/PathNames.h"

#include <gtest/gtest.h>

#include <string>

// Replacing swaps the last extension of the file name, or adds one if there is none. Appending
// keeps the name if it already ends in the extension in any case: "a.TXT" stays as it is, "a.csv"
// becomes "a.csv.txt".
TEST(PathNames, SetExtensionReplaceAndAppendModes)
{
    struct Case {
        const char* name;
        const char* extension;
        bool replace;
        const char* result;
    };
    for (Case c : {Case{"a.txt", ".csv", true, "a.csv"}, Case{"a.TXT", ".txt", true, "a.txt"},
                   Case{"a.txt", ".txt", true, "a.txt"}, Case{"a", ".txt", true, "a.txt"},
                   Case{"a.b.c", ".d", true, "a.b.d"},
                   // A dot in a folder name is no extension of the file name.
                   Case{"/charts.old/page", ".tif", true, "/charts.old/page.tif"},
                   // A backslash is part of a folder name here, not a separator.
                   Case{"/home/ann/Q1\\v1.2/page", ".txt", true, "/home/ann/Q1\\v1.2/page.txt"},
                   Case{"a.TXT", ".txt", false, "a.TXT"}, Case{"a.csv", ".txt", false, "a.csv.txt"},
                   Case{"a", ".txt", false, "a.txt"}, Case{"", ".tif", false, ".tif"}}) {
        // The extension is set in place, so each literal is first copied into a writable buffer.
        char name[kPathBufferSize];
        std::snprintf(name, sizeof name, "%s", c.name);
        EXPECT_EQ(PathSetExtension(name, c.extension, c.replace), kStatusOk) << c.name;
        EXPECT_STREQ(name, c.result) << c.name << " " << c.extension << " " << c.replace;
    }
}

TEST(PathNames, SetExtensionRefusesWhatDoesNotFit)
{
    // Zero-filled because std::string::copy writes no terminator.
    char name[kPathBufferSize] = {};
    // With a limit of 1023 characters the stem has 1018, so ".txt" makes 1022 and ".tiff" exactly
    // 1023.
    const std::string stem(kPathMaxLength - 5, 'n');
    stem.copy(name, stem.size());
    EXPECT_EQ(PathSetExtension(name, ".txt", false), kStatusOk);
    EXPECT_TRUE(std::string(name) == stem + ".txt");
    EXPECT_EQ(PathSetExtension(name, ".tiff", true), kStatusOk); // 1023 characters: fits
    EXPECT_TRUE(std::string(name) == stem + ".tiff");
    // Appending would need 1027 characters. The refusal leaves the name whole, with no cut-off
    // extension at its end.
    EXPECT_EQ(PathSetExtension(name, ".csv", false), kStatusBufferTooSmall);
    EXPECT_TRUE(std::string(name) == stem + ".tiff");
    // When replacing, the old extension does not count: 1018 + 6 = 1024 characters, just one too
    // many.
    EXPECT_EQ(PathSetExtension(name, ".tiffs", true), kStatusBufferTooSmall);
    EXPECT_TRUE(std::string(name) == stem + ".tiff");

    // Eight bytes hold seven characters and the terminator, which "abc.txt" fills exactly.
    char small[8] = "abc";
    EXPECT_EQ(PathSetExtension(small, ".txt", true, sizeof small), kStatusOk);
    EXPECT_STREQ(small, "abc.txt");
    EXPECT_EQ(PathSetExtension(small, ".txt2", false, sizeof small), kStatusBufferTooSmall);
    EXPECT_STREQ(small, "abc.txt");
    EXPECT_EQ(PathSetExtension(nullptr, ".txt", true), kStatusIllegalArgument);
    EXPECT_EQ(PathSetExtension(small, nullptr, true), kStatusIllegalArgument);
}

TEST(PathNames, JoinAddsOneSeparatorAndStaysInsideTheBuffer)
{
    char out[kPathBufferSize];
    EXPECT_EQ(PathJoin(out, "/scripts", "a.lua"), kStatusOk);
    EXPECT_STREQ(out, "/scripts/a.lua");
    // A folder that already ends in a separator gets no second one.
    EXPECT_EQ(PathJoin(out, "/scripts/", "a.lua"), kStatusOk);
    EXPECT_STREQ(out, "/scripts/a.lua");
    // The output may be the folder's buffer.
    EXPECT_EQ(PathJoin(out, out, "b"), kStatusOk);
    EXPECT_STREQ(out, "/scripts/a.lua/b");

    // For the limit of 1023, the folder's 1021 characters plus "/" and "n" just fit; "nn" makes
    // 1024.
    const std::string folder(kPathMaxLength - 2, 'f');
    EXPECT_EQ(PathJoin(out, folder.c_str(), "n"), kStatusOk);
    EXPECT_EQ(std::string(out), folder + "/n");
    EXPECT_EQ(PathJoin(out, folder.c_str(), "nn"), kStatusBufferTooSmall);
    // A join that does not fit empties the output, unlike PathSetExtension, which keeps the old
    // name. A caller that joins into the folder's own buffer must not count on the folder
    // surviving a failure.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(PathJoin(out, nullptr, "n"), kStatusIllegalArgument);
    EXPECT_EQ(PathJoin(out, "/a", nullptr), kStatusIllegalArgument);
    EXPECT_EQ(PathJoin(nullptr, "/a", "n"), kStatusIllegalArgument);
    EXPECT_EQ(PathGetSeparator(), '/');
}

// A name is refused as soon as one whole component is "..", even for "a/..", which would end in
// the folder itself. Dots within a longer component are harmless, as in "..." or "a..b/c", and
// "..\x" is a single component because only '/' separates.
TEST(PathNames, JoinRefusesNamesThatLeaveTheFolder)
{
    struct Case { const char* name; bool joins; };
    for (Case c : {Case{"..", false}, Case{"../etc/passwd", false}, Case{"a/../../b", false}, Case{"a/..", false},
                   Case{"...", true}, Case{"..a", true}, Case{"a..b/c", true}, Case{"sub/file", true},
                   Case{"..\\x", true}}) {
        char out[kPathBufferSize] = "unchanged";
        // One table drives both functions, so the join and the separate check cannot drift apart
        // unnoticed.
        EXPECT_EQ(PathJoin(out, "/data", c.name), c.joins ? kStatusOk : kStatusIllegalArgument) << c.name;
        EXPECT_EQ(PathNameStaysInFolder(c.name), c.joins) << c.name;
    }
}
