// The file-name part of paths: finding, copying and replacing it within the
// bounds of the buffer.
#include "foundation/Files/PathTail.h"

#include <gtest/gtest.h>

#include <string>

// The name begins after the last '/', so a path ending in one has an empty name, and a path
// without any is a name as a whole.
TEST(PathTail, FileNameAfterTheLastSeparator)
{
    struct Case { const char* path; const char* name; };
    for (Case c : {Case{"/a/b/c.txt", "c.txt"}, Case{"plain", "plain"}, Case{"/folder/", ""}, Case{"", ""},
                   // Only '/' separates: a backslash belongs to the name.
                   Case{"/home/ann/Q1\\v1.2/page", "page"}, Case{"/home/ann/Q1\\v1.2", "Q1\\v1.2"},
                   Case{"C:\\x\\y.icc", "C:\\x\\y.icc"}, Case{"a\\b/c", "c"}}) {
        EXPECT_STREQ(PathGetFileName(c.path), c.name) << c.path;
    }
    // Null gives an empty string, not null, so the result can go straight to string functions.
    EXPECT_STREQ(PathGetFileName(nullptr), "");

    char buffer[kPathBufferSize];
    EXPECT_EQ(PathCopyFileName("/a/b/c.txt", buffer), kStatusOk);
    EXPECT_STREQ(buffer, "c.txt");
    // Room for four characters and the terminator: "c.txt" is one too long, "c.tx" fits exactly.
    // The filling shows that the refused copy empties the buffer.
    char small[5] = "zzzz";
    EXPECT_EQ(PathCopyFileName("/a/b/c.txt", small, sizeof small), kStatusBufferTooSmall);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(PathCopyFileName("/a/b/c.tx", small, sizeof small), kStatusOk);
    EXPECT_STREQ(small, "c.tx");
    EXPECT_EQ(PathCopyFileName(nullptr, buffer), kStatusIllegalArgument);
}

TEST(PathTail, ReplaceFileNameStaysInsideTheBuffer)
{
    char path[kPathBufferSize] = "/charts/page.tif";
    EXPECT_EQ(PathReplaceFileName(path, "page 2.tif"), kStatusOk);
    EXPECT_STREQ(path, "/charts/page 2.tif");

    // The folder name holds a backslash and a dot; only "page" after the last '/' may change.
    char backslash[kPathBufferSize] = "/home/ann/Q1\\v1.2/page";
    EXPECT_EQ(PathReplaceFileName(backslash, "page.txt"), kStatusOk);
    EXPECT_STREQ(backslash, "/home/ann/Q1\\v1.2/page.txt");

    // Without a separator the whole buffer is the file name and is replaced completely.
    char bare[kPathBufferSize] = "name.txt";
    EXPECT_EQ(PathReplaceFileName(bare, "other.txt"), kStatusOk);
    EXPECT_STREQ(bare, "other.txt");

    // Exactly 1023 characters fit; one more is refused and the path stays.
    std::string folder = "/" + std::string(100, 'f') + "/";
    // The folder part has 102 characters, which leaves 921 for the name under the limit of 1023.
    std::string fits(kPathMaxLength - folder.size(), 'n');
    // The zeros terminate the folder copied in below, so the path starts with an empty file name.
    char longPath[kPathBufferSize] = {};
    folder.copy(longPath, folder.size());
    EXPECT_EQ(PathReplaceFileName(longPath, fits.c_str()), kStatusOk);
    EXPECT_EQ(std::string(longPath), folder + fits);
    std::string tooLong = fits + "x";
    EXPECT_EQ(PathReplaceFileName(longPath, tooLong.c_str()), kStatusBufferTooSmall);
    // The refusal leaves the old path in place, whereas PathCopyFileName empties its output when
    // the name does not fit.
    EXPECT_EQ(std::string(longPath), folder + fits);

    char small[8] = "/a/b";
    // "/a/" and "cdefg" need nine bytes with the terminator; "cdef" needs exactly the eight there
    // are.
    EXPECT_EQ(PathReplaceFileName(small, "cdefg", sizeof small), kStatusBufferTooSmall);
    EXPECT_STREQ(small, "/a/b");
    EXPECT_EQ(PathReplaceFileName(small, "cdef", sizeof small), kStatusOk);
    EXPECT_STREQ(small, "/a/cdef");
    EXPECT_EQ(PathReplaceFileName(nullptr, "x"), kStatusIllegalArgument);
    EXPECT_EQ(PathReplaceFileName(small, nullptr), kStatusIllegalArgument);
}
