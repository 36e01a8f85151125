// The property-list text form: the exact written text, items that cannot be
// written, what the reader makes of words, quotes, comments, nesting, line
// mode and the end of the data, and write-read round trips of every kind,
// awkward keys and reals under a decimal-comma locale.
#include "foundation/System/Memory.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "tests/foundation/PListTestSupport.h"
#include "support/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// The text form of a list, or the writer's status.
StatusCode WriteText(const PropertyList* list, std::string* text, uint64_t* bytes = nullptr)
{
    // The count is copied out whatever the status, so a caller can compare it with the text even
    // after a failure. PListForEach hands over the items in list order and stops at the first one
    // that PListWriteItem refuses, so items written before that one stay in text.
    PListWriter writer;
    writer.write = AppendToString;
    writer.context = text;
    const StatusCode status = PListForEach(list, PListWriteItem, &writer);
    if (bytes != nullptr) *bytes = writer.byteCount;
    return status;
}

// Reads into a new list, with line mode set before any byte is read. The list comes back even when
// status is not 0, because several tests check which items were stored before the reader stopped.
ListPtr Read(const std::string& text, StatusCode* status, bool lineMode = false)
{
    ListPtr list(PListCreate());
    PListSetLineMode(list.get(), lineMode);
    *status = PListReadFromMemory(list.get(), text.data(), static_cast<uint32_t>(text.size()));
    return list;
}

// Lists equal in order, keys, kinds and values (texts by content).
void ExpectSameList(const PropertyList* expected, const PropertyList* actual, const std::string& where = "")
{
    // The counts have to match before the loop, since each index is used on both lists. A failed
    // ASSERT returns from this call only: after a mismatch in a nested list, the comparison of the
    // outer list goes on with its next item.
    ASSERT_EQ(expected->count, actual->count) << where;
    for (int32_t i = 0; i < expected->count; ++i) {
        const std::string key = PListGetNameAt(expected, i);
        // The path grows with each level, so a mismatch in the round-trip test below can be
        // reported as "/nested list/}/deep key".
        const std::string at = where + "/" + key;
        ASSERT_STREQ(PListGetNameAt(actual, i), key.c_str()) << at;
        const int32_t kind = PListGetKindAt(expected, i);
        // The kind is settled before the values because it decides how they may be read: a string
        // or list value is an address and differs between two equal lists, so those are compared
        // by content, while the other kinds compare directly.
        ASSERT_EQ(PListGetKindAt(actual, i), kind) << at;
        const PListValue a = PListGetValueAt(expected, i);
        const PListValue b = PListGetValueAt(actual, i);
        if (kind == kPListString)
            EXPECT_STREQ(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) << at;
        else if (kind == kPListList)
            ExpectSameList(reinterpret_cast<const PropertyList*>(a), reinterpret_cast<const PropertyList*>(b), at);
        else
            EXPECT_EQ(a, b) << at;
    }
}

// Uses EXPECT throughout because GoogleTest's ASSERT macros need a function that returns void. A
// failure is therefore recorded and the list still returned, and the caller's comparison then
// shows what was lost.
ListPtr RoundTrip(const PropertyList* list)
{
    std::string text;
    EXPECT_EQ(WriteText(list, &text), 0);
    // Starts at a value that no test expects, so a reader that never set the status would be
    // noticed.
    StatusCode status = -1;
    ListPtr back = Read(text, &status);
    EXPECT_EQ(status, 0) << text;
    return back;
}

} // namespace

TEST(PListText, WriterShowsEveryKindAsTheReaderExpects)
{
    ListPtr list(PListCreate());
    PListSetString(list.get(), "Name", "say \"hi\" C:\\x");
    PListSetString(list.get(), "two words", "");
    PListSetBool(list.get(), "On", true);
    PListSetBool(list.get(), "Off", false);
    PListSetInt(list.get(), "Int", -12);
    // A pointer item is passed over without an error: the expected text goes straight from Int to
    // Nested, and the status is still 0.
    PListSet(list.get(), "Pointer", kPListPointer, reinterpret_cast<PListValue>(&list));
    PropertyList* nested = PListGetOrAddList(list.get(), "Nested");
    PListSetInt(nested, "Inner", 1);
    // An empty list still gets its braces, so it can be read back as a list rather than disappear.
    PListGetOrAddList(nested, "Empty");
    // A backslash alone does not make a key need quotes, and in a bare key it stands undoubled,
    // unlike the one in the quoted value of Name. The value "1" is quoted although it has no
    // blank, because a bare 1 would be read back as an int.
    PListSetString(list.get(), "back\\slash", "1");

    std::string text;
    uint64_t bytes = 0;
    ASSERT_EQ(WriteText(list.get(), &text, &bytes), 0);
    EXPECT_EQ(text,
              "Name = \"say \\\"hi\\\" C:\\\\x\"\r\n"
              "\"two words\" = \"\"\r\n"
              "On = true\r\n"
              "Off = false\r\n"
              "Int = -12\r\n"
              "Nested = {\r\n"
              "\tInner = 1\r\n"
              "\tEmpty = {\r\n"
              "\t}\r\n"
              "}\r\n"
              "back\\slash = \"1\"\r\n");
    // The writer counts every byte it hands out, tabs, CR LF pairs and escape characters included.
    EXPECT_EQ(bytes, text.size());
}

TEST(PListText, AnItemThatCannotBeWrittenFailsBeforeAnyOutput)
{
    void* block = MemAllocFixed(8);
    ListPtr list(PListCreate());
    PListSet(list.get(), "Block", kPListBlock, reinterpret_cast<PListValue>(block));
    std::string text;
    // A missing writer gives the same status as an item that cannot be written.
    EXPECT_EQ(PListWriteItem(nullptr, "k", kPListInt, 1), 20003);
    PListWriter writer;
    writer.write = AppendToString;
    writer.context = &text;
    EXPECT_EQ(PListWriteItem(&writer, "Block", kPListBlock, 0), 20003);
    // 9 is passed as a kind the writer does not know; it is refused rather than skipped as a
    // pointer item is.
    EXPECT_EQ(PListWriteItem(&writer, "Odd", 9, 0), 20003);
    ListPtr outer(PListCreate());
    PListSetInt(outer.get(), "First", 1);
    // The block is put two levels below "Deep" and after the writable "Fine". A writer that
    // checked items only as it reached them would already have put out the opening lines of both
    // lists, so the empty text shows that the whole item is checked first.
    PListSetInt(PListGetOrAddList(PListGetOrAddList(outer.get(), "Deep"), "Deeper"), "Fine", 1);
    PListSet(PListGetList(PListGetList(outer.get(), "Deep"), "Deeper"), "Block", kPListBlock, 0);
    // The promise holds for one item at a time: walking outer with PListForEach would write
    // "First" before it came to "Deep".
    EXPECT_EQ(PListWriteItem(&writer, "Deep", kPListList, PListGetValue(outer.get(), "Deep")), 20003);
    EXPECT_EQ(text, "") << "nothing of a failing item is written";
}

TEST(PListText, ReaderTypesBareWordsAndKeepsQuotedTextAsString)
{
    StatusCode status = -1;
    // The comment line and the blank line give no item, and the line break inside the quotes of
    // "Wrapped" does not end that item, which leaves nine items for the count at the end.
    ListPtr list = Read("# settings\r\n\r\n"
                        "Count = 12\n"
                        "Quoted = \"12\"\n"
                        "Flag = TRUE\n"
                        "Off = False\n"
                        "Word = hello\n"
                        "Hash = \"a # b\"   # trailing comment\n"
                        "Big = 4294967296\n"
                        "Wrapped = \"line one\r\nline two\"\n"
                        "\"key with blank\" = 1\n",
                        &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PListGetKind(list.get(), "Count"), kPListInt);
    EXPECT_EQ(PListGetInt(list.get(), "Count", 0), 12);
    // Quotes alone make the difference: the bare 12 of "Count" becomes an int, the same digits in
    // quotes stay a string.
    EXPECT_EQ(PListGetKind(list.get(), "Quoted"), kPListString);
    EXPECT_EQ(PListGetKind(list.get(), "Flag"), kPListBool);
    // The defaults here are the opposite of the expected answers, so a missing item could not
    // pass. TRUE and False also show that letter case does not matter for these words.
    EXPECT_EQ(PListGetBool(list.get(), "Flag", 0), 1);
    EXPECT_EQ(PListGetBool(list.get(), "Off", 1), 0);
    EXPECT_STREQ(PListGetString(list.get(), "Word", ""), "hello");
    // Inside quotes # is plain text; after the closing quote it starts a comment that runs to the
    // line end.
    EXPECT_STREQ(PListGetString(list.get(), "Hash", ""), "a # b");
    // 4294967296 is 2 to the power 32, whose low 32 bits are all 0. The word stays a string, so no
    // digit is lost.
    EXPECT_EQ(PListGetKind(list.get(), "Big"), kPListString) << "too large for 32 bits: no wrap to 0";
    EXPECT_STREQ(PListGetString(list.get(), "Big", ""), "4294967296");
    EXPECT_STREQ(PListGetString(list.get(), "Wrapped", ""), "line one\r\nline two");
    EXPECT_EQ(PListGetInt(list.get(), "key with blank", 0), 1);
    EXPECT_EQ(list->count, 9);
}

TEST(PListText, ReaderStopsAtErrorsAndAtTheEnd)
{
    struct Case {
        std::string text;
        StatusCode status;
        int32_t count;        // items stored
        const char* lastKey;  // last item stored, null for none
        const char* lastValue;
    };
    // Only a key without "=" is an error. Data that merely ends early gives status 0 and drops the
    // unfinished item, except that a bare last value counts as complete. The NUL case passes its
    // length, 12, because a string built from the bare literal would end at the NUL and never hand
    // over "b = 2".
    const Case cases[] = {
        {"a = 1\nb 2\nc = 3\n", 20214, 1, "a", nullptr},          // key not followed by "="
        {"a = 1\nb = 2", 0, 2, "b", nullptr},                      // last bare value without line end
        {"a = 1\nb = \"two\"", 0, 2, "b", "two"},                  // quoted value at the end
        {"a = 1\nb = \"cut off", 0, 1, "a", nullptr},              // quoted value cut by the end
        {"a = 1\nb =", 0, 1, "a", nullptr},                        // no value at all
        {"a = 1\nb", 0, 1, "a", nullptr},                          // no "=" before the end
        {"a = 1\n}\nb = 2\n", 0, 1, "a", nullptr},                 // a lone "}" ends reading
        {std::string("a = 1\0b = 2\n", 12), 0, 1, "a", nullptr}, // a NUL ends the data
        {"a = \"x\\", 0, 0, nullptr, nullptr},                     // cut inside an escape
        {"", 0, 0, nullptr, nullptr},
        {"\"\" = \"empty key\"", 0, 1, "", "empty key"},
    };
    for (const Case& c : cases) {
        StatusCode status = -1;
        ListPtr list = Read(c.text, &status);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(list->count, c.count);
        // With no items there is no last index to look at. The test is for null, not for an empty
        // text, because "" is a valid key in the last case.
        if (c.lastKey != nullptr) {
            EXPECT_STREQ(PListGetNameAt(list.get(), list->count - 1), c.lastKey);
            // Null stands for rows whose last value is not checked; in those the item is an int,
            // for which PListGetString would only answer its default.
            if (c.lastValue != nullptr) {
                EXPECT_STREQ(PListGetString(list.get(), c.lastKey, nullptr), c.lastValue);
            }
        }
    }
}

TEST(PListText, ReadingOnPastDamageLosesOnlyTheDamagedItem)
{
    // No status is listed, since every row holds some damage and so expects the same one.
    struct Case {
        const char* text;
        std::vector<std::string> keys; // top-level keys read, in order
    };
    // Where the reader takes up again depends on what it found in place of "=". In "broken line"
    // the second word has already used up the line end, so skipping to the next line end would
    // lose b. In "broken" followed by "b = 2" the word found is itself the next key, and has to be
    // kept as one.
    const Case cases[] = {
        {"a = 1\nLastFolder \"/home/ann/charts\"\nb = \"x\"\n", {"a", "b"}}, // a separator missing
        {"a = 1\nbroken line\nb = 2\n", {"a", "b"}},        // the line's last word ended it
        {"a = 1\nbroken\nb = 2\n", {"a", "b"}},             // a key alone: the next line is an item
        {"a = 1\nbroken\n\"q k\" = 2\n", {"a", "q k"}},
        {"a = 1\nb 2 3 4\r\nc = 3", {"a", "c"}},             // CR LF, last bare value at the end
        {"a = 1\n}\nb = 2\n", {"a", "b"}},                   // a "}" that closes nothing
        {"s = {\n\tx 1\n\ty = 2\n}\nc = 3\n", {"s", "c"}},  // damage inside a nested list
        {"a = 1\nb 2", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ListPtr list = NewList();
        // The range is the reader's whole state: the data, its length and a position that starts
        // at 0. Each read needs a fresh one, because the position moves on as bytes are taken.
        PListMemoryRange range{c.text, static_cast<uint32_t>(std::strlen(c.text)), 0};
        // Damage is still reported after reading has gone on to the end, so a caller must not take
        // this status to mean that the list is empty.
        EXPECT_EQ(PListReadSkippingDamage(list.get(), PListMemoryReader, &range), 20214);
        EXPECT_EQ(Keys(list.get()), c.keys);
    }
    ListPtr nested = NewList();
    const char* text = "s = {\n\tx 1\n\ty = 2\n}\nc = 3\n";
    PListMemoryRange range{text, static_cast<uint32_t>(std::strlen(text)), 0};
    PListReadSkippingDamage(nested.get(), PListMemoryReader, &range);
    // Only "x 1" is lost. The damage does not close the nested list either: y still lands in s,
    // and c, as the table above shows, at the top level.
    EXPECT_EQ(Keys(PListGetList(nested.get(), "s")), std::vector<std::string>{"y"});

    // Undamaged text reads exactly as PListRead reads it.
    const std::string clean = "a = 1\n# note\ns = {\n\tx = \"y z\"\n}\nflag = TRUE\n";
    // The same text goes through both readers into separate lists, and ExpectSameList then
    // compares order, kinds and values down to the nested list.
    ListPtr plain = NewList(), skipping = NewList();
    ASSERT_EQ(PListReadFromMemory(plain.get(), clean.data(), static_cast<uint32_t>(clean.size())), 0);
    PListMemoryRange cleanRange{clean.data(), static_cast<uint32_t>(clean.size()), 0};
    EXPECT_EQ(PListReadSkippingDamage(skipping.get(), PListMemoryReader, &cleanRange), 0);
    ExpectSameList(plain.get(), skipping.get());
}

TEST(PListText, NestedListsReadBackAndMergeIntoExistingOnes)
{
    StatusCode status = -1;
    ListPtr list = Read("Window = {\r\n\tLeft = 10\r\n\tSize = {\r\n\t\tWidth = 5\r\n\t}\r\n}\r\nAfter = 1\r\n", &status);
    ASSERT_EQ(status, 0);
    PropertyList* window = PListGetList(list.get(), "Window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PListGetInt(window, "Left", 0), 10);
    EXPECT_EQ(PListGetInt(PListGetList(window, "Size"), "Width", 0), 5);
    EXPECT_EQ(PListGetInt(list.get(), "After", 0), 1);

    // Line ends are not needed between items: blanks separate them just as well, even inside the
    // braces.
    const std::string more = "Window = { Top = 3 Left = 11 }";
    ASSERT_EQ(PListReadFromMemory(list.get(), more.data(), static_cast<uint32_t>(more.size())), 0);
    // Comparing addresses matters here, because a caller may hold the nested list across a second
    // read; replacing it would leave that pointer dangling.
    EXPECT_EQ(PListGetList(list.get(), "Window"), window) << "the nested list is reused";
    EXPECT_EQ(PListGetInt(window, "Left", 0), 11);
    EXPECT_EQ(PListGetInt(window, "Top", 0), 3);
    EXPECT_NE(PListGetList(window, "Size"), nullptr) << "items not in the text stay";

    // A nested list that the text itself replaces is freed (a leak checker sees it).
    ListPtr replaced = Read("Grid = { Cells = { A = 1 } }\nGrid = 5\n", &status);
    EXPECT_EQ(status, 0);
    // The second Grid changes the item's kind from list to int, and the later item of the text
    // wins.
    EXPECT_EQ(PListGetInt(replaced.get(), "Grid", 0), 5);
}

TEST(PListText, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    std::string text;
    // A reader that called itself for each level without a limit would need 100000 stack frames
    // for this text, so it has to give up at some depth with an error status.
    for (int i = 0; i < 100000; ++i) text += "a = { ";
    StatusCode status = -1;
    ListPtr list = Read(text, &status);
    EXPECT_EQ(status, 20214);

    text.clear();
    // The limit must stay above 100 levels. These lists are never closed, yet the status is 0,
    // since data that ends inside open lists is no error, as with the cut texts above.
    for (int i = 0; i < 100; ++i) text += "a = { ";
    list = Read(text, &status);
    EXPECT_EQ(status, 0) << "a hundred levels read";
}

TEST(PListText, LineModeTakesTheRestOfEachLine)
{
    StatusCode status = -1;
    // The key ends at the first blank, tab or line end, and the rest of the line is the value as
    // it stands: both blanks before "now" and the quotes around "Quoted" are kept. The four rows
    // from 102 on also end in four ways: LF, LF, a lone CR and the end of the data.
    ListPtr list = Read("# language table\r\n"
                        "100\tOpen the file  now\r\n"
                        "101\r\n"
                        "102\t\"Quoted\" text\n"
                        "103\n"
                        "104 #hash\r"
                        "105\tlast line",
                        &status, true);
    ASSERT_EQ(status, 0);
    EXPECT_STREQ(PListGetString(list.get(), "100", nullptr), "Open the file  now");
    // The null default tells the two cases apart: a key with nothing after it is stored with an
    // empty text, while a missing key would give null and fail the comparison.
    EXPECT_STREQ(PListGetString(list.get(), "101", nullptr), "");
    EXPECT_STREQ(PListGetString(list.get(), "102", nullptr), "\"Quoted\" text");
    EXPECT_STREQ(PListGetString(list.get(), "103", nullptr), "") << "an LF line end ends the line too";
    EXPECT_STREQ(PListGetString(list.get(), "104", nullptr), "hash") << "a leading # is dropped";
    EXPECT_STREQ(PListGetString(list.get(), "105", nullptr), "last line") << "kept without a line end";
    // The six keys run from 100 to 105; the line that starts with # is a comment and adds none.
    EXPECT_EQ(list->count, 6);

    // A key cut off by the end of the data still counts as an item here, whereas outside line mode
    // a key without "=" at the end is dropped.
    list = Read("7", &status, true);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(PListGetString(list.get(), "7", nullptr), "");
}

TEST(PListText, TokenizerGrowsItsBufferAndReportsTheEnd)
{
    const std::string text = std::string(300, 'x') + " \"q\\\"uote\" tail";
    // The range keeps its position between calls, so the four calls below read one token after
    // another from the same text.
    PListMemoryRange range{text.data(), static_cast<uint32_t>(text.size()), 0};
    // Starting from null and 0 leaves the allocation to the tokenizer. Later calls get the same
    // pointer and size back and can reuse the buffer, so both must be passed on unchanged.
    char* token = nullptr;
    uint32_t size = 0;
    // Set to true so that the first, unquoted token proves that the flag is written in both
    // directions.
    bool quoted = true;
    ASSERT_EQ(PListReadToken(PListMemoryReader, &range, &token, &size, false, &quoted), 0);
    EXPECT_EQ(std::string(token), std::string(300, 'x'));
    EXPECT_FALSE(quoted);
    // The size goes from 0 to 100, 300 and then 700. The last step is needed because 300
    // characters and their NUL take 301 bytes, one more than the second size holds.
    EXPECT_EQ(size, 2u * (2u * 100u + 100u) + 100u) << "grown from nothing as 2 x size + 100";
    ASSERT_EQ(PListReadToken(PListMemoryReader, &range, &token, &size, false, &quoted), 0);
    EXPECT_STREQ(token, "q\"uote");
    EXPECT_TRUE(quoted);
    // The end status can come together with a token, as no blank follows "tail". A caller has to
    // look at the token before it treats this status as the end; only the next call, with an empty
    // token, has nothing left.
    EXPECT_EQ(PListReadToken(PListMemoryReader, &range, &token, &size, false, &quoted), 20207);
    EXPECT_STREQ(token, "tail") << "the characters read before the end are there";
    EXPECT_EQ(PListReadToken(PListMemoryReader, &range, &token, &size, false, &quoted), 20207);
    EXPECT_STREQ(token, "");
    // The buffer belongs to the caller, who frees it once after the last call.
    MemDispose(token);
}

TEST(PListText, EveryKindAndAwkwardKeysRoundTrip)
{
    ListPtr list(PListCreate());
    // Each of these would be misread if written bare in the wrong place: a leading # would start a
    // comment, a brace would open or close a list, and a blank or line end would split the key.
    const char* keys[] = {"plain", "with blank", "tab\there", "quote\"d", "back\\slash\"", "", "#hash",
                          "}", "{", "=", "line\r\nend", "trail ", "\"", "a#b"};
    // Every text serves as key and as value, so the quoting rules of both sides are tried with the
    // same characters.
    for (const char* key : keys) PListSetString(list.get(), key, key);
    // Besides the characters that have a meaning in the text form, this holds a control character
    // and the byte E4, which is not valid UTF-8 on its own. Both must come back as the same bytes.
    PListSetString(list.get(), "text", "\"\\ # { } = \t\r\n\x01\xE4");
    // These two texts look like an int and a bool. They keep their kind only if the writer quotes
    // them, which the comparison of kinds would reveal.
    PListSetString(list.get(), "number text", "42");
    PListSetString(list.get(), "word text", "true");
    PListSetBool(list.get(), "yes", true);
    PListSetBool(list.get(), "no", false);
    // The digits of INT32_MIN without the sign, 2147483648, do not fit a positive int32_t, so the
    // reader must not parse them first and negate afterwards in 32 bits.
    PListSetInt(list.get(), "min", INT32_MIN);
    PListSetInt(list.get(), "max", INT32_MAX);
    PListSetReal(list.get(), "real", -1.0 / 3.0);
    PropertyList* nested = PListGetOrAddList(list.get(), "nested list");
    PListSetInt(nested, "in", 1);
    // If the key "}" were written without quotes, the reader would take it as the end of "nested
    // list", and the items after it would land in the wrong list.
    PListSetString(PListGetOrAddList(nested, "}"), "deep key", "deep");
    PListGetOrAddList(list.get(), "empty");

    ListPtr back = RoundTrip(list.get());
    ExpectSameList(list.get(), back.get());
}

TEST(PListText, RealsRoundTripUnderADecimalCommaLocale)
{
    DecimalCommaLocale locale;
    // Without the locale the test would pass while proving nothing, so it is reported as skipped.
    if (!locale.active()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/setup.sh generates it)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    // Checks that printf follows the locale now; otherwise the checks below would run under a
    // decimal point.
    ASSERT_STREQ(probe, "0,5") << "the locale really writes a decimal comma";

    // The values cover both ends of the exponent range, one third, which has no exact binary form,
    // the negative zero and 5e-324, the smallest double above 0.
    const double values[] = {0.1, -2.5e-300, 1.0 / 3.0, 6.02214076e23, 123456789.125, -0.0, 5e-324};
    ListPtr list(PListCreate());
    ASSERT_EQ(PListSetRealItems(list.get(), 7, values), 0);
    // 18 significant digits with a decimal point, whatever the locale says. 17 are enough to tell
    // any two doubles apart, so no value changes on the way through the text.
    EXPECT_STREQ(PListGetString(list.get(), "0", nullptr), "0.100000000000000006");
    ListPtr back = RoundTrip(list.get());
    for (int i = 0; i < 7; ++i) {
        // The items carry their index as key, "0" to "6". The default 99 is none of the values, so
        // a missing item cannot pass.
        const double value = PListGetReal(back.get(), std::to_string(i).c_str(), 99);
        EXPECT_EQ(value, values[i]) << i;
        // -0.0 == 0.0 is true, so only the sign bit shows whether the minus sign survived.
        EXPECT_EQ(std::signbit(value), std::signbit(values[i])) << i;
    }
    // Under this locale a parser built on strtod would stop at the point and read 0 from "0.25".
    PListSetString(list.get(), "array", "[0.25, 1e3]");
    double pair[2] = {};
    int32_t count = 2;
    EXPECT_EQ(PListGetRealArray(list.get(), "array", &count, pair), 0);
    EXPECT_EQ(pair[0], 0.25);
}

TEST(PListText, FilesAreWrittenWholeOrNotAtAll)
{
    // The process id keeps test programs that run at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("plist-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Settings.txt").string();

    ListPtr list(PListCreate());
    PListSetString(list.get(), "Name", "first");
    PListSetInt(PListGetOrAddList(list.get(), "Window"), "Left", 4);
    ASSERT_EQ(PListWriteToFile(list.get(), path.c_str()), 0);
    ListPtr back(PListCreate());
    ASSERT_EQ(PListReadFromFile(back.get(), path.c_str()), 0);
    ExpectSameList(list.get(), back.get());

    std::stringstream before;
    // Read in binary mode, so the two copies are compared byte for byte, line ends included.
    before << std::ifstream(path, std::ios::binary).rdbuf();
    // The block comes after two writable items, so a save that wrote directly into the old file
    // would have replaced its start before it failed.
    PListSet(list.get(), "Block", kPListBlock, 0);
    EXPECT_EQ(PListWriteToFile(list.get(), path.c_str()), 20003);
    std::stringstream after;
    after << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(after.str(), before.str()) << "a failed save leaves the old file";
    // The one entry is Settings.txt, so whatever the failed save created on its way is gone again.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file left";

    EXPECT_EQ(PListReadFromFile(back.get(), (folder / "missing.txt").c_str()), 20204);
    // The list still holds its unwritable block, yet the status is that of the missing folder:
    // this failure is met first.
    EXPECT_EQ(PListWriteToFile(list.get(), (folder / "no" / "such.txt").c_str()), 20204);
    std::filesystem::remove_all(folder);
}

TEST(PListText, ReadFromHandleReadsTheWholeBlock)
{
    const std::string text = "a = 1\r\nb = \"two\"";
    // Exactly the bytes of the text go into the block, without a NUL, so the quoted value at the
    // end has to be bounded by the block's size.
    MemHandle handle = MemAllocMoveable(text.size());
    std::memcpy(MemLock(handle), text.data(), text.size());
    MemUnlock(handle);
    ListPtr list(PListCreate());
    EXPECT_EQ(PListReadFromHandle(list.get(), handle), 0);
    // The handle was unlocked before the call, so a count of 0 shows that the reader undid every
    // lock it took.
    EXPECT_EQ(MemGetLockCount(handle), 0u);
    EXPECT_STREQ(PListGetString(list.get(), "b", nullptr), "two");
    // Reading does not take the handle over; the caller still frees it.
    MemDispose(handle);
}
