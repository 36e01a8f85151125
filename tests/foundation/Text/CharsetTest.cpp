// Mac/Windows character translation: known pairs, untouched low bytes, the
// round trip of every byte (0xFF included) and texts of any length.
#include "foundation/Text/StrUtils.h"

#include <gtest/gtest.h>

#include <string>

// Runs byte strings through StrMapCharset in both directions and compares what comes back. The
// first test pins single pairs and the range 1 to 0x7F, which must pass unchanged; the next sends
// the 255 nonzero bytes there and back; the last maps a text of 5003 bytes. Byte 0 is left out
// because it ends a C string.
TEST(Charset, KnownPairsAndLowBytes)
{
    EXPECT_STREQ(StrMapCharset("\x8A", kCharsetMacToWindows), "\xE4") << "a with diaeresis";
    EXPECT_STREQ(StrMapCharset("\xE4", kCharsetWindowsToMac), "\x8A");
    EXPECT_STREQ(StrMapCharset("\xA5", kCharsetMacToWindows), "\x80") << "bullet";
    EXPECT_STREQ(StrMapCharset("\x80", kCharsetWindowsToMac), "\xA5") << "euro sign";
    EXPECT_STREQ(StrMapCharset("\xF0", 7), "\x95") << "any direction but 1 is Mac to Windows";

    std::string low;
    for (int byte = 1; byte < 0x80; ++byte) low += static_cast<char>(byte);
    EXPECT_EQ(StrMapCharset(low.c_str(), kCharsetMacToWindows), low);
    EXPECT_EQ(StrMapCharset(low.c_str(), kCharsetWindowsToMac), low);
    EXPECT_STREQ(StrMapCharset(nullptr, kCharsetMacToWindows), "");
}

TEST(Charset, EveryByteRoundTripsAndNoneEndsTheText)
{
    std::string all;
    for (int byte = 1; byte < 0x100; ++byte) all += static_cast<char>(byte);
    const std::string windows = StrMapCharset(all.c_str(), kCharsetMacToWindows);
    // The size is asserted first: a byte mapped to 0 would end the returned text early and make
    // the comparison after it misleading.
    ASSERT_EQ(windows.size(), all.size()) << "0xFF no longer cuts the text";
    EXPECT_EQ(StrMapCharset(windows.c_str(), kCharsetWindowsToMac), all);

    const std::string mac = StrMapCharset(all.c_str(), kCharsetWindowsToMac);
    ASSERT_EQ(mac.size(), all.size());
    EXPECT_EQ(StrMapCharset(mac.c_str(), kCharsetMacToWindows), all);

    EXPECT_STREQ(StrMapCharset("\xFF", kCharsetWindowsToMac), "\xD8") << "y with diaeresis";
    EXPECT_STREQ(StrMapCharset("\xD8", kCharsetMacToWindows), "\xFF");
}

TEST(Charset, LongTextsAreNotCut)
{
    std::string text(5000, '\x8A');
    text += "end";
    const std::string mapped = StrMapCharset(text.c_str(), kCharsetMacToWindows);
    ASSERT_EQ(mapped.size(), text.size());
    EXPECT_EQ(mapped.substr(0, 3), "\xE4\xE4\xE4");
    // Offset 5000 is the first byte after the repeated ones, so this sees just the three low
    // letters.
    EXPECT_EQ(mapped.substr(5000), "end");
}
