// The one decoder of the program's texts: UTF-8 where the bytes are valid
// UTF-8, else each byte as its Windows-1252 character, both as UTF-16 units
// and as UTF-8 for writers whose files must hold UTF-8.
#include "foundation/Text/Utf16Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(Utf16Text, TextsAsUtf8AndAsUtf16)
{
    const struct {
        const char* what;
        std::string text;
        std::string utf8;
        std::vector<uint16_t> units;
    } cases[] = {
        {"empty", "", "", {}},
        {"ASCII, controls too", "A\t1\r", "A\t1\r", {'A', '\t', '1', '\r'}},
        {"UTF-8 as it is", "Gr\xC3\xBCn \xE2\x82\xAC", "Gr\xC3\xBCn \xE2\x82\xAC", {'G', 'r', 0xFC, 'n', ' ', 0x20AC}},
        {"four-byte UTF-8", "\xF0\x9F\x8E\xA8", "\xF0\x9F\x8E\xA8", {0xD83C, 0xDFA8}},
        {"a degree sign in Windows-1252", "2\xB0", "2\xC2\xB0", {'2', 0xB0}},
        {"the range Windows-1252 fills", "\x80\x8D\x9F", "\xE2\x82\xAC\xC2\x8D\xC5\xB8", {0x20AC, 0x8D, 0x178}},
        {"Latin-1 letters", "\xE9t\xE9 \xFF", "\xC3\xA9t\xC3\xA9 \xC3\xBF", {0xE9, 't', 0xE9, ' ', 0xFF}},
        // One fault makes the whole text Windows-1252, its UTF-8 part too.
        {"mixed", "\xC3\xBC\xFC", "\xC3\x83\xC2\xBC\xC3\xBC", {0xC3, 0xBC, 0xFC}},
        {"a cut sequence", "a\xE2\x82", "a\xC3\xA2\xE2\x80\x9A", {'a', 0xE2, 0x201A}},
        {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", {0xC0, 0xAF}},
        {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", {0xED, 0xA0, 0x20AC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string utf8 = "<";
        StrAppendAsUtf8(utf8, c.text);
        EXPECT_EQ(utf8, "<" + c.utf8);
        EXPECT_EQ(StrToUtf16Units(c.text.data(), c.text.size()), c.units);
        // UTF-8 made once stays as it is.
        std::string again;
        StrAppendAsUtf8(again, c.utf8);
        EXPECT_EQ(again, c.utf8);
    }
}

// Text in UTF-8 whose letters are mostly beyond ASCII is text, which a count
// of ASCII bytes misses; bytes that are no UTF-8, or mostly controls, are not.
TEST(Utf16Text, Utf8TextWhateverItsScript)
{
    std::string greek;
    for (int i = 0; i < 400; ++i) greek += "\xCE\xB1";  // alpha, 800 bytes
    std::string cut = std::string(999, 'a') + "\xC3\xA9" + "rest";  // a character cut at byte 1000
    std::string latin1(1200, '\xE9');
    std::string controls;
    for (int i = 0; i < 100; ++i) controls += "\x01\x02\xC3\xA9";
    const struct {
        const char* what;
        std::string text;
        bool utf8Text;
    } cases[] = {
        {"ASCII", "SAMPLE_ID LAB_L\r\n1 50\r\n", true},
        {"Greek letters", "CGATS.17\r\n" + greek, true},
        {"a character cut by the sample's end", cut, true},
        {"Windows-1252", latin1, false},
        {"mostly controls", controls, false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StrLooksLikeUtf8Text(c.text.data(), c.text.size()), c.utf8Text);
    }
    EXPECT_FALSE(StrLooksLikeUtf8Text(nullptr, 10));
}
