// TKelByteBuffer: room checks, big-endian numbers, Pascal strings (the length
// byte never exceeds 255), hexadecimal lines and saving.
#include "foundation/Streams/TKelByteBuffer.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The tests fill a byte buffer and compare its used bytes with literals. Init gives the block and
// its capacity, the Put calls append, the At calls overwrite at an offset without changing the
// length, and Clear empties the buffer but keeps the block. Calls answer 0 for success, 21002 for
// lack of room and 20204 for a failed save. Contents copies by length, not up to a NUL, so zero
// bytes and padding are compared too.
std::string Contents(const TKelByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetLength());
}

} // namespace

TEST(TKelByteBuffer, RoomIsCheckedBeforeWriting)
{
    TKelByteBuffer buffer;
    EXPECT_EQ(buffer.PutByte(1), 21002) << "no block before Init";
    ASSERT_EQ(buffer.Init(4), 0);
    EXPECT_EQ(buffer.PutByte(1), 0);
    EXPECT_EQ(buffer.PutByte(2), 0);
    EXPECT_EQ(buffer.PutByte(3), 0);
    // PutByte asks for one byte more than it uses: at length 3 of 4 it already refuses. PutBytes
    // below has no such margin and fills all four.
    EXPECT_EQ(buffer.PutByte(4), 21002) << "the last byte is never filled by PutByte";
    EXPECT_EQ(buffer.GetLength(), 3u);

    buffer.Clear();
    EXPECT_EQ(buffer.PutBytes("abcd", 4), 0);
    EXPECT_EQ(buffer.PutBytes("e", 1), 21002);
    EXPECT_EQ(Contents(buffer), "abcd");

    buffer.Clear();
    EXPECT_EQ(buffer.PutString("abc"), 0);
    EXPECT_EQ(buffer.PutLong(1), 21002);
    EXPECT_EQ(buffer.PutShort(1), 21002);
    EXPECT_EQ(buffer.PutString("de"), 21002);
    EXPECT_EQ(buffer.PutHexLines("x", 1), 21002);
    EXPECT_EQ(buffer.PutPascalString("", 1), 0);
    EXPECT_EQ(Contents(buffer), std::string("abc\0", 4));
}

TEST(TKelByteBuffer, NumbersAreBigEndianAndOffsetsKeepTheLength)
{
    TKelByteBuffer buffer;
    ASSERT_EQ(buffer.Init(32), 0);
    EXPECT_EQ(buffer.PutShort(-2), 0);
    EXPECT_EQ(buffer.PutUShort(0x1234), 0);
    EXPECT_EQ(buffer.PutLong(0x01020304), 0);
    // The explicit size is needed wherever a literal may hold a zero byte. Here -2 gives FF FE,
    // the high byte first.
    EXPECT_EQ(Contents(buffer), std::string("\xFF\xFE\x12\x34\x01\x02\x03\x04", 8));

    EXPECT_EQ(buffer.PutLongAt(-1, 0), 0);
    // Offset 6 holds 03 04, the low half of the earlier long, which "xy" replaces.
    EXPECT_EQ(buffer.PutStringAt("xy", 6), 0);
    EXPECT_EQ(buffer.GetLength(), 8u);
    EXPECT_EQ(Contents(buffer), std::string("\xFF\xFF\xFF\xFF\x01\x02xy", 8));
    EXPECT_EQ(buffer.PutLongAt(7, 28), 0) << "within the capacity though beyond the length";
    // 28 + 4 = 32 just fits the capacity; 29 + 4 = 33 does not, nor does 30 + 3 for the string.
    EXPECT_EQ(buffer.PutLongAt(7, 29), 21002);
    EXPECT_EQ(buffer.PutStringAt("abc", 30), 21002);
    // Added in 32 bits, 0xFFFFFFFE + 4 would be 2 and look like a valid end.
    EXPECT_EQ(buffer.PutLongAt(7, 0xFFFFFFFEu), 21002) << "no wrap-around of the offset";

    TKelByteBuffer other;
    ASSERT_EQ(other.Init(16), 0);
    // Only the 8 used bytes are taken over, so they fit a block of 16 although the source has 32;
    // the long put at 28 stays behind.
    EXPECT_EQ(other.PutBuffer(buffer), 0);
    EXPECT_EQ(Contents(other), Contents(buffer));
}

TEST(TKelByteBuffer, PascalStringsArePaddedToTheAlignment)
{
    TKelByteBuffer buffer;
    ASSERT_EQ(buffer.Init(1024), 0);
    // Length byte and text count together: 1 + 3 = 4 is even and gets no padding, while "abcd"
    // makes 5 and gets one zero.
    EXPECT_EQ(buffer.PutPascalString("abc", 2), 0);
    EXPECT_EQ(Contents(buffer), std::string("\x03" "abc", 4));
    buffer.Clear();
    EXPECT_EQ(buffer.PutPascalString("abcd", 2), 0);
    EXPECT_EQ(Contents(buffer), std::string("\x04" "abcd\0", 6));
    buffer.Clear();
    EXPECT_EQ(buffer.PutPascalString("ab", 4), 0);
    // Alignment 0 means no padding: the empty string adds just its length byte, after a first
    // record padded from 3 to 4.
    EXPECT_EQ(buffer.PutPascalString("", 0), 0);
    EXPECT_EQ(Contents(buffer), std::string("\x02" "ab\0\0", 5));

    // The new length byte and 'z' land on the old 'a' and 'b'; the total stays 5.
    EXPECT_EQ(buffer.PutPascalStringAt("z", 1, 4), 0);
    EXPECT_EQ(buffer.GetLength(), 5u);
    EXPECT_EQ(Contents(buffer), std::string("\x02\x01z\0\0", 5));
}

TEST(TKelByteBuffer, HugeAlignmentsDoNotWrapTheSize)
{
    // Padded sizes that would wrap round 32 bits must not fit as small ones.
    TKelByteBuffer buffer;
    ASSERT_EQ(buffer.Init(64), 0);
    ASSERT_EQ(buffer.PutString("keep"), 0);
    // The record takes 4 bytes. Rounding up by adding alignment - 1 gives 4 + 0xFFFFFFFE = 2 in 32
    // bits for the first value, which would seem to fit into 64.
    for (uint32_t alignment : {0xFFFFFFFFu, 0x80000000u, 0xFFFFFFFEu}) {
        EXPECT_EQ(buffer.PutPascalString("abc", alignment), 21002) << alignment;
        EXPECT_EQ(buffer.PutPascalStringAt("abc", 0, alignment), 21002) << alignment;
    }
    EXPECT_EQ(Contents(buffer), "keep") << "nothing was written";
}

TEST(TKelByteBuffer, LongPascalStringsAreCutTo255Characters)
{
    TKelByteBuffer buffer;
    ASSERT_EQ(buffer.Init(1024), 0);
    const std::string text(300, 'p');
    EXPECT_EQ(buffer.PutPascalString(text.c_str(), 2), 0);
    // 255 characters and the length byte make 256, already even. The check is fatal because the
    // lines below index into the data.
    ASSERT_EQ(buffer.GetLength(), 256u);
    EXPECT_EQ(buffer.GetData()[0], 255);
    EXPECT_EQ(Contents(buffer).substr(1), std::string(255, 'p'));
    EXPECT_EQ(buffer.PutLong(0x11223344), 0);
    EXPECT_EQ(buffer.GetData()[256], 0x11) << "what follows the record stays where the length byte says";

    const std::string exactly(256, 'q');
    buffer.Clear();
    EXPECT_EQ(buffer.PutPascalString(exactly.c_str(), 1), 0);
    EXPECT_EQ(buffer.GetData()[0], 255) << "not 256 modulo 256 = 0";
    EXPECT_EQ(buffer.GetLength(), 256u);
}

TEST(TKelByteBuffer, HexLinesOfThirtyTwoBytes)
{
    unsigned char data[33];
    // The values rise by 8, so the first five read 00 08 10 18 20; the last, 32 * 8 = 256, is cut
    // to 00.
    for (int i = 0; i < 33; ++i) data[i] = static_cast<unsigned char>(i * 8);
    TKelByteBuffer buffer;
    ASSERT_EQ(buffer.Init(200), 0);
    ASSERT_EQ(buffer.PutString("x"), 0);
    ASSERT_EQ(buffer.PutHexLines(data, 33), 0);
    // A line is "% ", two digits a byte and a CR: 2 + 64 + 1 = 67 for the full one, 2 + 2 + 1 = 5
    // for the rest. The "x" before them makes the length 73.
    EXPECT_EQ(TKelByteBuffer::HexLinesSize(33), 72u);
    EXPECT_EQ(buffer.GetLength(), 73u);
    const std::string text = Contents(buffer).substr(1);
    EXPECT_EQ(text.substr(0, 12), "% 0008101820");
    EXPECT_EQ(text.substr(66, 1), "\r");
    EXPECT_EQ(text.substr(67), "% 00\r");
    EXPECT_EQ(text.substr(2, 64).find_first_not_of("0123456789abcdef"), std::string::npos);

    EXPECT_EQ(TKelByteBuffer::HexLinesSize(0), 0u);
    EXPECT_EQ(TKelByteBuffer::HexLinesSize(32), 67u);
    // A second Init starts over with length 0. One full line needs 67 bytes, one more than there
    // is, and the refusal leaves no partial line.
    ASSERT_EQ(buffer.Init(66), 0);
    EXPECT_EQ(buffer.PutHexLines(data, 32), 21002);
    EXPECT_EQ(buffer.GetLength(), 0u);
}

TEST(TKelByteBuffer, SaveToFileWritesTheUsedBytes)
{
    TempFolder folder;
    // The older content is longer than the new, so any tail left of it would show.
    const std::string path = folder.Write("out.bin", "an older and longer file");
    TKelByteBuffer buffer;
    ASSERT_EQ(buffer.Init(16), 0);
    ASSERT_EQ(buffer.PutString("fresh"), 0);
    ASSERT_EQ(buffer.SaveToFile(path.c_str()), 0);
    EXPECT_EQ(folder.Read("out.bin"), "fresh");
    EXPECT_EQ(folder.EntryCount(), 1u) << "no temporary file left";

    // A missing folder is not created; it fails the same way as an empty path.
    EXPECT_EQ(buffer.SaveToFile(folder.File("missing/out.bin").c_str()), 20204);
    EXPECT_EQ(buffer.SaveToFile(""), 20204);
}
