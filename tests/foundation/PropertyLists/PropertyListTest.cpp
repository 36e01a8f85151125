// The property list's data model: items in order with case-sensitive keys,
// replacement in place with its ownership rules, typed getters that never
// misread a value of another kind, reals in the C locale, copying and walking.
#include "foundation/System/Memory.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "tests/foundation/PListTestSupport.h"
#include "support/NonFiniteNumberTokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

TEST(PropertyList, KeysAreCaseSensitiveAndReplacedInPlace)
{
    ListPtr list = NewList();
    // Room for 20 items is there from the start; "GrowsBeyondItsFirstCapacity" depends on the same
    // number.
    EXPECT_EQ(list->capacity, 20);
    ASSERT_EQ(PListSetInt(list.get(), "Width", 1), 0);
    ASSERT_EQ(PListSetInt(list.get(), "width", 2), 0);
    ASSERT_EQ(PListSetString(list.get(), "Name", "first"), 0);
    // Replaces an int by a string under the same key. The item keeps index 0 and takes on the new
    // kind, while "width" is untouched.
    ASSERT_EQ(PListSetString(list.get(), "Width", "replaced"), 0);

    EXPECT_EQ(Keys(list.get()), (std::vector<std::string>{"Width", "width", "Name"}));
    EXPECT_EQ(PListGetKind(list.get(), "Width"), kPListString);
    EXPECT_STREQ(PListGetString(list.get(), "Width", nullptr), "replaced");
    EXPECT_EQ(PListGetInt(list.get(), "width", 0), 2);
    EXPECT_FALSE(PListHasKey(list.get(), "WIDTH"));
    EXPECT_EQ(PListFindKey(list.get(), "Name"), 2);

    // Three items have the indexes 0 to 2, so 3 is the first one out of range. Bad indexes,
    // missing keys and a null list are answered with 0, null or -1 rather than an error status, so
    // callers can ask without checking first.
    EXPECT_EQ(PListGetKindAt(list.get(), 3), 0);
    EXPECT_EQ(PListGetNameAt(list.get(), -1), nullptr);
    EXPECT_EQ(PListGetValueAt(nullptr, 0), 0);
    EXPECT_EQ(PListGetValue(list.get(), "missing"), 0);
    EXPECT_EQ(PListFindKey(nullptr, "Name"), -1);
}

TEST(PropertyList, GrowsBeyondItsFirstCapacity)
{
    ListPtr list = NewList();
    for (int i = 0; i < 45; ++i) ASSERT_EQ(PListSetInt(list.get(), std::to_string(i).c_str(), i), 0);
    EXPECT_EQ(list->count, 45);
    // 45 items do not fit into 40 places, and the next size is 60: the capacity grows in steps of
    // 20, as doubling would have ended at 80.
    EXPECT_EQ(list->capacity, 60);
    EXPECT_EQ(PListGetInt(list.get(), "44", -1), 44);
    EXPECT_EQ(PListGetInt(list.get(), "0", -1), 0);
}

TEST(PropertyList, LongListsKeepOrderAndFindEveryKeyAfterRemovals)
{
    // Long lists are searched through an index that must follow every change.
    ListPtr list = NewList();
    constexpr int kCount = 3000;
    // The two spellings alternate, so "key" + i lies at index 2 * i and "KEY" + i right behind it
    // at 2 * i + 1. The checks below are worked out from this.
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(PListSetInt(list.get(), ("key" + std::to_string(i)).c_str(), i), 0);
        ASSERT_EQ(PListSetInt(list.get(), ("KEY" + std::to_string(i)).c_str(), -i), 0);
    }
    ASSERT_EQ(list->count, 2 * kCount);
    for (int i = 0; i < kCount; i += 7) {
        EXPECT_EQ(PListFindKey(list.get(), ("key" + std::to_string(i)).c_str()), 2 * i);
        // The stored values are 0 or less, so the default 1 could only come from a failed search.
        EXPECT_EQ(PListGetInt(list.get(), ("KEY" + std::to_string(i)).c_str(), 1), -i);
    }
    EXPECT_EQ(PListFindKey(list.get(), "Key5"), -1);
    ASSERT_EQ(PListSetString(list.get(), "key10", "text"), 0);
    EXPECT_EQ(PListFindKey(list.get(), "key10"), 20) << "a replaced value keeps its place";

    // Every later item moves down by one, so "key10" goes from 20 to 19, which is the index the
    // next removal uses. An index that kept the old positions would now find the wrong items.
    ASSERT_EQ(PListRemoveAt(list.get(), 0, true), 0);
    ASSERT_EQ(PListRemoveAt(list.get(), 19, true), 0); // "key10"
    EXPECT_EQ(PListFindKey(list.get(), "key0"), -1);
    EXPECT_EQ(PListFindKey(list.get(), "key10"), -1);
    // "KEY0" moved from 1 to 0 by the first removal. Items behind both removals moved by two:
    // "KEY10" from 21 to 19, and "key2999" from 5998 to 5996, which is 2 * 3000 - 4.
    EXPECT_EQ(PListFindKey(list.get(), "KEY0"), 0);
    EXPECT_EQ(PListFindKey(list.get(), "KEY10"), 19);
    EXPECT_EQ(PListFindKey(list.get(), "key2999"), 2 * kCount - 4);
    ASSERT_EQ(PListSetInt(list.get(), "key10", 10), 0);
    EXPECT_EQ(PListFindKey(list.get(), "key10"), list->count - 1) << "a key set again comes last";
    // The count itself is one past the last index and is refused.
    EXPECT_EQ(PListRemoveAt(list.get(), list->count, true), 20003);

    // A removed nested list is freed only when asked to.
    PropertyList* nested = PListGetOrAddList(list.get(), "nested");
    ASSERT_NE(nested, nullptr);
    // With false the list only lets go of the item, and whoever holds the pointer has to free it,
    // as the next line does.
    ASSERT_EQ(PListRemoveAt(list.get(), PListFindKey(list.get(), "nested"), false), 0);
    PListFree(nested, true);
}

TEST(PropertyList, RejectsNullArguments)
{
    ListPtr list = NewList();
    EXPECT_EQ(PListSetInt(nullptr, "a", 1), 20003);
    EXPECT_EQ(PListSetInt(list.get(), nullptr, 1), 20003);
    EXPECT_EQ(PListSetString(list.get(), "a", nullptr), 20003);
    // A refused call leaves no item behind, not even one with a key and no value.
    EXPECT_EQ(list->count, 0);
    PListFree(nullptr, true);
}

TEST(PropertyList, GetStringAnswersTheDefaultForValuesThatAreNoText)
{
    // A hand-edited file can turn a text into a number; the caller must never
    // get the number as an address.
    ListPtr list = NewList();
    // Read as an address, 0x1234 would most likely crash the program in the string comparison
    // below.
    PListSetInt(list.get(), "Int", 0x1234);
    PListSetBool(list.get(), "Bool", true);
    PListSet(list.get(), "Pointer", kPListPointer, reinterpret_cast<PListValue>(&list));
    PListGetOrAddList(list.get(), "List");
    for (const char* key : {"Int", "Bool", "Pointer", "List", "missing"})
        EXPECT_STREQ(PListGetString(list.get(), key, "default"), "default") << key;
    PListSetString(list.get(), "Text", "value");
    EXPECT_STREQ(PListGetString(list.get(), "Text", "default"), "value");
}

TEST(PropertyList, CopyStringChecksTheDestination)
{
    ListPtr list = NewList();
    PListSetString(list.get(), "Text", "value");
    PListSetInt(list.get(), "Int", 5);
    // Exactly enough for "value" and its NUL.
    char buffer[6];
    EXPECT_EQ(PListCopyString(list.get(), "Text", buffer, sizeof buffer, "d"), 0);
    EXPECT_STREQ(buffer, "value");
    EXPECT_EQ(PListCopyString(list.get(), "Int", buffer, sizeof buffer, "d"), 0);
    EXPECT_STREQ(buffer, "d") << "a number has no text";
    // A null default stands for an empty text, and a missing key is no error here.
    EXPECT_EQ(PListCopyString(list.get(), "missing", buffer, sizeof buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "");
    // With one byte too few the buffer is emptied instead of holding the cut text "valu", so a
    // caller that ignores the status does not go on with a wrong text.
    EXPECT_EQ(PListCopyString(list.get(), "Text", buffer, 5, nullptr), 20215) << "no room for the NUL";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(PListCopyString(list.get(), "Text", nullptr, 10, nullptr), 20003);
}

TEST(PropertyList, IntAndBoolGettersReadEachKind)
{
    ListPtr list = NewList();
    PListSetInt(list.get(), "Int", -7);
    PListSetBool(list.get(), "Bool", true);
    PListGetOrAddList(list.get(), "List");
    // 99 is the default passed to both getters, so it marks a text that the getter could not read
    // as its kind.
    struct Case {
        const char* text;
        int32_t asInt;
        int32_t asBool;
    };
    // The words yes, no, true and false mean something to the bool getter only, in any letter
    // case. Numbers must fill the whole text apart from blanks around them, so "1.5" is not read
    // as 1, and they must fit 32 bits: 4294967297 would otherwise wrap to 1.
    const Case cases[] = {
        {"42", 42, 42},          {" -3 ", -3, -3},       {"yes", 99, 1},
        {"YES", 99, 1},          {"No", 99, 0},          {"TRUE", 99, 1},
        {"false", 99, 0},        {"1", 1, 1},            {"0", 0, 0},
        {"2", 2, 2},             {"maybe", 99, 99},      {"", 99, 99},
        {"2147483647", 2147483647, 2147483647},          {"-2147483648", INT32_MIN, INT32_MIN},
        {"2147483648", 99, 99},  {"4294967297", 99, 99}, {"1.5", 99, 99},
    };
    for (const Case& c : cases) {
        PListSetString(list.get(), "Text", c.text);
        EXPECT_EQ(PListGetInt(list.get(), "Text", 99), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(PListGetBool(list.get(), "Text", 99), c.asBool) << '"' << c.text << '"';
    }
    EXPECT_EQ(PListGetInt(list.get(), "Int", 0), -7);
    // The bool getter hands numbers through unchanged, so a caller has to test for nonzero and not
    // compare with 1.
    EXPECT_EQ(PListGetBool(list.get(), "Int", 0), -7);
    EXPECT_EQ(PListGetInt(list.get(), "Bool", 0), 1);
    EXPECT_EQ(PListGetInt(list.get(), "List", 5), 5);
    EXPECT_EQ(PListGetBool(list.get(), "missing", 5), 5);
}

TEST(PropertyList, RealsAreTextInTheCLocale)
{
    ListPtr list = NewList();
    ASSERT_EQ(PListSetReal(list.get(), "Gamma", 0.1), 0);
    // A real is stored as a string with up to 18 significant digits, which is why the string
    // getter can show it.
    EXPECT_STREQ(PListGetString(list.get(), "Gamma", nullptr), "0.100000000000000006");
    EXPECT_EQ(PListGetReal(list.get(), "Gamma", 0), 0.1);
    // Blanks in front are skipped and text after the number is ignored, which is more lenient than
    // the int getter with its "1.5".
    PListSetString(list.get(), "Lead", "  2.5e3 and more");
    EXPECT_EQ(PListGetReal(list.get(), "Lead", 0), 2500.0);
    PListSetString(list.get(), "Word", "abc");
    EXPECT_EQ(PListGetReal(list.get(), "Word", -1), -1);
    PListSetInt(list.get(), "Int", 3);
    EXPECT_EQ(PListGetReal(list.get(), "Int", -1), -1) << "only strings hold reals";

    const double values[3] = {1, -0.5, 1e300};
    ASSERT_EQ(PListSetRealItems(list.get(), 3, values), 0);
    // The position in the array becomes the key, so "1" names the second value.
    EXPECT_STREQ(PListGetString(list.get(), "1", nullptr), "-0.5");
    EXPECT_EQ(PListGetReal(list.get(), "2", 0), 1e300);
}

TEST(PropertyList, RealArrayReadsUpToThirtySixBracketedReals)
{
    ListPtr list = NewList();
    double values[40];
    // The count works both ways: it goes in as the number of reals wanted and comes out as the
    // number read.
    int32_t count = 3;

    PListSetString(list.get(), "Two", "[1.5,\t -2]");
    // Too few reals is an error, but those found are still delivered, and the rest of the wanted
    // places are set to 0.
    EXPECT_EQ(PListGetRealArray(list.get(), "Two", &count, values), 20003);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], -2.0);
    EXPECT_EQ(values[2], 0.0);

    std::string text = "[";
    // Writes the 37 numbers from 0 to 36, one more than a single call can read.
    for (int i = 0; i < 37; ++i) text += (i > 0 ? ", " : "") + std::to_string(i);
    PListSetString(list.get(), "Many", (text + "]").c_str());
    count = 36;
    // More numbers in the text than wanted is no error; the last one is just not read.
    EXPECT_EQ(PListGetRealArray(list.get(), "Many", &count, values), 0);
    EXPECT_EQ(count, 36);
    EXPECT_EQ(values[35], 35.0);
    // The text does hold 37 reals, but the scan ends after 36, so this request cannot be met and
    // the last place becomes 0.
    count = 37;
    EXPECT_EQ(PListGetRealArray(list.get(), "Many", &count, values), 20003);
    EXPECT_EQ(count, 36);
    EXPECT_EQ(values[36], 0.0);

    PListSetString(list.get(), "Spaced", "[1 ,2]");
    count = 2;
    EXPECT_EQ(PListGetRealArray(list.get(), "Spaced", &count, values), 20003);
    EXPECT_EQ(count, 1) << "a blank before the comma ends the scan";

    PListSetInt(list.get(), "Int", 1);
    for (const char* key : {"Int", "missing"}) {
        // Set again for each key, to show that the getter clears the place even when it finds no
        // text at all.
        values[0] = 9;
        count = 2;
        EXPECT_EQ(PListGetRealArray(list.get(), key, &count, values), 20003);
        EXPECT_EQ(values[0], 0.0);
        EXPECT_EQ(count, 0);
    }
}

// A real of a settings file or a key text that is no finite number is no
// real: the default, or the end of an array's scan; what is finite reads as
// before (signed zero, hexadecimal, a value too small for a double as 0).
// Nor is a NaN or an infinity ever written.
TEST(PropertyList, RealsAreFiniteOnlyReadAndWritten)
{
    ListPtr list = NewList();
    for (const std::string& token : NonFiniteNumberTokens()) {
        SCOPED_TRACE(token);
        PListSetString(list.get(), "Real", token.c_str());
        EXPECT_EQ(PListGetReal(list.get(), "Real", -1), -1);
        // The token stands between two valid numbers, so a count of 1 shows that the scan ends
        // there and does not skip ahead to the 3.
        PListSetString(list.get(), "Array", ("[1.5, " + token + ", 3]").c_str());
        // The -7 matches no result, so the 0 expected behind the first value must have been
        // written by the getter.
        double values[3] = {-7, -7, -7};
        int32_t count = 3;
        EXPECT_EQ(PListGetRealArray(list.get(), "Array", &count, values), 20003);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(values[0], 1.5);
        EXPECT_EQ(values[1], 0.0);
    }
    // "-0" is quoted to keep it a string, the one kind that PListGetReal reads. 0x1p3 means 1
    // times 2 to the power 3, which is 8; 1e-400 is too small for a double and becomes 0, while
    // 4.9e-324 is read as the smallest double above 0.
    const std::string text = "Zero = \"-0\"\nHex = 0x1p3\nTiny = 1e-400\nSmall = 4.9e-324\nBad = nan\n";
    ListPtr read = NewList();
    ASSERT_EQ(PListReadFromMemory(read.get(), text.data(), uint32_t(text.size())), 0);
    EXPECT_EQ(PListGetReal(read.get(), "Zero", 1), 0.0);
    EXPECT_TRUE(std::signbit(PListGetReal(read.get(), "Zero", 1)));
    EXPECT_EQ(PListGetReal(read.get(), "Hex", 0), 8.0);
    EXPECT_EQ(PListGetReal(read.get(), "Tiny", 1), 0.0);
    EXPECT_EQ(PListGetReal(read.get(), "Small", 1), 4.9e-324);
    EXPECT_EQ(PListGetReal(read.get(), "Bad", -1), -1);

    ASSERT_EQ(PListSetReal(list.get(), "Kept", 2.5), 0);
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        // The refusal comes before the old value is touched, so "Kept" stays 2.5, and no item is
        // made for "New".
        EXPECT_EQ(PListSetReal(list.get(), "Kept", bad), 20003);
        EXPECT_STREQ(PListGetString(list.get(), "Kept", nullptr), "2.5");
        EXPECT_EQ(PListSetReal(list.get(), "New", bad), 20003);
        EXPECT_FALSE(PListHasKey(list.get(), "New"));
    }
    const double items[3] = {1, std::numeric_limits<double>::quiet_NaN(), 3};
    ListPtr numbered = NewList();
    EXPECT_EQ(PListSetRealItems(numbered.get(), 3, items), 20003);
    // What was stored before the failure is not taken back: item "0" stays, and 3 is never tried.
    EXPECT_EQ(numbered->count, 1) << "the items stop at the first that cannot be written";
}

TEST(PropertyList, NestedListsAreFoundOrAdded)
{
    ListPtr list = NewList();
    PListSetString(list.get(), "Window", "not a list");
    EXPECT_EQ(PListGetList(list.get(), "Window"), nullptr);
    // An item of another kind under this key is replaced by an empty list, so the old text is
    // lost. Calling it again returns the same list.
    PropertyList* window = PListGetOrAddList(list.get(), "Window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PListGetKind(list.get(), "Window"), kPListList);
    EXPECT_EQ(PListGetOrAddList(list.get(), "Window"), window);
    EXPECT_EQ(PListGetList(list.get(), "Window"), window);
    EXPECT_EQ(PListGetOrAddList(nullptr, "Window"), nullptr);
}

TEST(PropertyList, CopyDuplicatesOwnedValuesAndMergesNestedLists)
{
    ListPtr source = NewList();
    PListSetString(source.get(), "Text", "abc");
    PListSetInt(source.get(), "Int", 3);
    // Lives outside the list: a pointer item is only an address, and copies share it.
    int target = 0;
    PListSet(source.get(), "Pointer", kPListPointer, reinterpret_cast<PListValue>(&target));
    // Four bytes for "xyz" and its NUL. Once set as a block item it belongs to the list, so the
    // test does not free it itself.
    auto* block = static_cast<char*>(MemAllocFixed(4));
    std::memcpy(block, "xyz", 4);
    PListSet(source.get(), "Block", kPListBlock, reinterpret_cast<PListValue>(block));
    PListSetInt(PListGetOrAddList(source.get(), "Nested"), "Inner", 1);

    ListPtr shallow = NewList();
    ASSERT_EQ(PListCopy(source.get(), shallow.get(), false), 0);
    // A copy that is not deep leaves nested lists out altogether instead of sharing them, as two
    // owners would both free the same list.
    EXPECT_FALSE(PListHasKey(shallow.get(), "Nested"));
    EXPECT_EQ(PListGetValue(shallow.get(), "Pointer"), reinterpret_cast<PListValue>(&target));
    const auto* copiedBlock = reinterpret_cast<const char*>(PListGetValue(shallow.get(), "Block"));
    EXPECT_NE(copiedBlock, block) << "each list owns its own block";
    EXPECT_STREQ(copiedBlock, "xyz");
    EXPECT_NE(PListGetString(shallow.get(), "Text", nullptr), PListGetString(source.get(), "Text", nullptr));

    ListPtr deep = NewList();
    PropertyList* kept = PListGetOrAddList(deep.get(), "Nested");
    // This item exists only in the destination, so it shows whether the copy merges into the
    // nested list or replaces it.
    PListSetInt(kept, "Kept", 2);
    ASSERT_EQ(PListCopy(source.get(), deep.get(), true), 0);
    EXPECT_EQ(PListGetList(deep.get(), "Nested"), kept);
    EXPECT_EQ(PListGetInt(kept, "Inner", 0), 1);
    EXPECT_EQ(PListGetInt(kept, "Kept", 0), 2);
    // The three lists are freed independently; a shared block would be freed twice.
}

TEST(PropertyList, ForEachStopsAtTheFirstFailure)
{
    ListPtr list = NewList();
    for (const char* key : {"a", "b", "c"}) PListSetInt(list.get(), key, 0);
    std::vector<std::string> seen;
    // The lambda captures nothing; the vector reaches it through the user pointer that
    // PListForEach hands on with each item.
    auto visit = [](void* user, const char* key, int32_t, PListValue) -> StatusCode {
        auto* keys = static_cast<std::vector<std::string>*>(user);
        keys->emplace_back(key);
        // Fails at the second of three items, so the walk must have visited "b" and must not reach
        // "c".
        return keys->size() == 2 ? StatusCode{20214} : StatusCode{0};
    };
    // The callback's status comes back unchanged, which is how WriteText in the text tests gets
    // the writer's own error.
    EXPECT_EQ(PListForEach(list.get(), visit, &seen), 20214);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    // A null list is walked like an empty one, with status 0 and no call to the callback.
    EXPECT_EQ(PListForEach(nullptr, visit, &seen), 0);
}
