// TString: inline and heap storage, change stamps, search, substrings and
// fields.
#include "foundation/Text/TString.h"

#include <gtest/gtest.h>

#include <string>

// Checks where a TString keeps its characters, when its stamp changes, and what the search,
// substring and field calls return at their limits. Copying or assigning carries the stamp over,
// while new text or an append that adds something draws another. Positions past the end are
// clamped, and a field index outside the text gives an empty string, so callers get no error to
// handle.
TEST(TString, InlineUpToNineteenCharactersAndStampsTrackChanges)
{
    TString text("abcdefghijklmnopqrs"); // 19 characters
    EXPECT_EQ(text.Length(), 19);
    const auto* object = reinterpret_cast<const char*>(&text);
    // A text pointer within the object's own bytes proves that no heap block is in use; the 20th
    // character, appended below, moves the text out.
    EXPECT_TRUE(text.c_str() >= object && text.c_str() < object + sizeof text) << "stays inline";

    const uint32_t before = text.GetStamp();
    TString copy(text);
    EXPECT_EQ(copy.GetStamp(), before) << "a copy keeps the stamp";

    text.Append("t");
    EXPECT_STREQ(text.c_str(), "abcdefghijklmnopqrst");
    EXPECT_FALSE(text.c_str() >= object && text.c_str() < object + sizeof text) << "moved to a heap block";
    EXPECT_NE(text.GetStamp(), before);
    EXPECT_EQ(copy.GetStamp(), before);

    const uint32_t afterAppend = text.GetStamp();
    text.Append(TString());
    EXPECT_EQ(text.GetStamp(), afterAppend) << "appending nothing changes nothing";

    TString assigned;
    assigned = text;
    EXPECT_EQ(assigned, text);
    EXPECT_EQ(assigned.GetStamp(), afterAppend);
    const TString& itself = assigned; // named apart, so the self-assignment is not a slip
    assigned = itself;
    EXPECT_STREQ(assigned.c_str(), "abcdefghijklmnopqrst");

    EXPECT_NE(TString("same").GetStamp(), TString("same").GetStamp()) << "every new text draws a stamp";
    EXPECT_EQ(TString("same"), TString("same"));
    EXPECT_NE(TString("same"), TString("Same"));
    EXPECT_STREQ(TString(nullptr).c_str(), "");
}

TEST(TString, AppendAcrossStorageKindsAndToItself)
{
    TString text("0123456789");
    // Source and target are the same object, and 10 + 10 = 20 characters exceed the 19 that fit
    // inline, so the old text must stay readable while the storage changes.
    text.Append(text);
    EXPECT_STREQ(text.c_str(), "01234567890123456789");
    // The same from heap to heap: 20 characters grow to 40.
    text.Append(text);
    EXPECT_EQ(std::string(text.c_str()), std::string("01234567890123456789") + "01234567890123456789");
    TString small("ab");
    small.Append("cd");
    EXPECT_STREQ(small.c_str(), "abcd");
    TString copy(text);
    EXPECT_EQ(copy, text);
    TString assigned("short");
    assigned = text;
    // An 11-character text replaces one of 40 characters, so storage changes in the other
    // direction too.
    assigned = TString("short again");
    EXPECT_STREQ(assigned.c_str(), "short again");
}

TEST(TString, FindAndSubString)
{
    const TString text("one,two,three");
    EXPECT_EQ(text.FindChar(','), 3);
    EXPECT_EQ(text.FindChar(',', 4), 7);
    EXPECT_EQ(text.FindChar(',', 8), -1);
    EXPECT_EQ(text.FindChar('o', 100), -1) << "position clamped to the length";
    EXPECT_EQ(text.Find("two"), 4);
    EXPECT_EQ(text.Find("t", 5), 8);
    EXPECT_EQ(text.Find("four"), -1);
    // "three" starts at 8, so a search from 9 sees only "hree".
    EXPECT_EQ(text.Find("three", 9), -1);
    EXPECT_EQ(text.Find("", 5), 5);
    // The start 50 is clamped to the length, 13, and the empty text matches there.
    EXPECT_EQ(text.Find("", 50), 13);

    EXPECT_STREQ(text.SubString(4, 3).c_str(), "two");
    EXPECT_STREQ(text.SubString(8).c_str(), "three");
    EXPECT_STREQ(text.SubString(8, 100).c_str(), "three");
    EXPECT_STREQ(text.SubString(13).c_str(), "");
    EXPECT_STREQ(text.SubString(20, 2).c_str(), "");
    EXPECT_NE(text.SubString(20).GetStamp(), text.GetStamp());
}

TEST(TString, FieldsSplitAtTheSeparator)
{
    const TString three("a,b,c");
    // The count is the number of separators plus one, except that the empty text has no fields.
    EXPECT_EQ(three.CountFields(','), 3);
    EXPECT_EQ(TString("").CountFields(','), 0);
    EXPECT_EQ(TString("x").CountFields(','), 1);
    EXPECT_EQ(TString(",").CountFields(','), 2);

    EXPECT_STREQ(three.Field(0, ',').c_str(), "a");
    EXPECT_STREQ(three.Field(2, ',').c_str(), "c");
    EXPECT_STREQ(three.Field(5, ',').c_str(), "");
    EXPECT_STREQ(three.Field(-1, ',').c_str(), "");
    EXPECT_STREQ(TString("a,,c").Field(1, ',').c_str(), "") << "two separators in a row";
    EXPECT_STREQ(TString("a,,c").Field(2, ',').c_str(), "c");

    EXPECT_STREQ(three.FieldsFrom(1, ',').c_str(), "b,c");
    EXPECT_STREQ(three.FieldsFrom(0, ',').c_str(), "a,b,c");
    EXPECT_STREQ(three.FieldsFrom(3, ',').c_str(), "");
    // The trailing separator opens a third field, which is empty.
    EXPECT_STREQ(TString("a,b,").FieldsFrom(2, ',').c_str(), "");
}
