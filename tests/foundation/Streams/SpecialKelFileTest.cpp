// The buffered stream over a file: writing, reading back, raw seeks and
// lengths, and failures of the file itself.
#include "foundation/Streams/Streams.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// These tests drive one stream class over real files, at two levels. The buffered route sets a
// spec and a buffer, then opens for writing (2) or reading (1) and goes through Write, ReadLine
// and Seek to Close. The raw route skips the buffer: RawOpen takes the spec itself, and the raw
// calls work straight on the file position. SpecFor turns a path into the spec both routes need; a
// failed PathSet is recorded, yet the spec is still returned.
FileSpec SpecFor(const std::string& path)
{
    FileSpec spec;
    EXPECT_EQ(PathSet(&spec, path), kStatusOk);
    return spec;
}

} // namespace

TEST(SpecialKelFile, WritesThroughItsBufferAndReadsLinesBack)
{
    TempFolder folder;
    {
        SpecialKelFile out;
        out.SetSpec(SpecFor(folder.File("lines.txt")));
        // The text has 24 bytes and the buffer 5, so a single Write has to pass through the buffer
        // several times.
        ASSERT_EQ(out.SetBuffer(nullptr, 5), kStatusOk);
        ASSERT_EQ(out.Open(2), kStatusOk);
        const std::string text = "first line\r\nsecond\rthird";
        uint32_t went = 0;
        EXPECT_EQ(out.Write(static_cast<uint32_t>(text.size()), &went, text.data()), kStatusOk);
        EXPECT_EQ(went, text.size());
        EXPECT_EQ(out.Close(), kStatusOk);
    }
    EXPECT_EQ(folder.Read("lines.txt"), "first line\r\nsecond\rthird");

    SpecialKelFile in;
    in.SetSpec(SpecFor(folder.File("lines.txt")));
    ASSERT_EQ(in.SetBuffer(nullptr, 4), kStatusOk);
    ASSERT_EQ(in.Open(1), kStatusOk);
    uint32_t length = 0;
    in.GetLength(&length);
    // 10 + 2 + 6 + 1 + 5: the line ends count as the bytes they are.
    EXPECT_EQ(length, 24u);
    char line[32];
    uint32_t count = 0;
    EXPECT_EQ(in.ReadLine(line, sizeof line, &count), kStatusOk);
    EXPECT_STREQ(line, "first line");
    // The offset is a distance back from the end: 24 - 5 = 19, where "third" begins.
    EXPECT_EQ(in.Seek(5, kSeekFromEnd), kStatusOk);
    // The last line has no terminator; the end of the file closes it with success, and the read
    // after it reports the end.
    EXPECT_EQ(in.ReadLine(line, sizeof line, &count), kStatusOk);
    EXPECT_STREQ(line, "third");
    EXPECT_EQ(in.ReadLine(line, sizeof line, &count), kStatusUnexpectedEof);
    // A seek makes the stream readable again after the end was hit. Byte 12 follows the CR LF
    // pair, and a lone CR ends "second".
    EXPECT_EQ(in.Seek(12, kSeekFromStart), kStatusOk);
    EXPECT_EQ(in.ReadLine(line, sizeof line, &count), kStatusOk);
    EXPECT_STREQ(line, "second");
}

TEST(SpecialKelFile, RawOperationsOverTheFile)
{
    TempFolder folder;
    SpecialKelFile file;
    uint32_t value = 0;
    char bytes[8] = {};
    EXPECT_EQ(file.RawRead(1, &value, bytes), kStatusFileManagerError);
    EXPECT_EQ(file.RawWrite(1, &value, bytes), kStatusFileManagerError);
    EXPECT_EQ(file.RawSeek(0, 0), kStatusFileManagerError);
    EXPECT_EQ(file.RawLength(&value), kStatusFileManagerError);

    ASSERT_EQ(file.RawOpen(SpecFor(folder.Write("raw.bin", "0123456789")), 1), kStatusOk);
    EXPECT_EQ(file.RawLength(&value), kStatusOk);
    EXPECT_EQ(value, 10u);
    struct Case { int32_t offset; int32_t origin; char expected; };
    // Each read moves on one byte, and the next case builds on that. Origin 1 counts back from the
    // end: 10 - 3 = 7. Origin 2 is relative to the position, by then 8: 8 - 2 = 6. An unknown
    // origin such as 9 succeeds without moving, so the byte after '6' is read.
    for (Case c : {Case{2, 0, '2'}, Case{3, 1, '7'}, Case{-2, 2, '6'}, Case{5, 9, '7'}}) {
        EXPECT_EQ(file.RawSeek(c.offset, c.origin), kStatusOk) << c.origin;
        EXPECT_EQ(file.RawRead(1, &value, bytes), kStatusOk);
        EXPECT_EQ(bytes[0], c.expected) << c.origin;
    }
    // 10 - 11 lies before the start of the file and fails, while the end itself, 10, is a valid
    // position with nothing left to read.
    EXPECT_EQ(file.RawSeek(11, 1), kStatusFileSeekFailed);
    EXPECT_EQ(file.RawSeek(10, 0), kStatusOk);
    EXPECT_EQ(file.RawRead(4, &value, bytes), kStatusFileReadFailed);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(file.RawClose(), kStatusOk);
}

TEST(SpecialKelFile, OpenFailures)
{
    SpecialKelFile missing;
    missing.SetSpec(SpecFor("/nonexistent-folder/x.txt"));
    EXPECT_EQ(missing.Open(1), kStatusFileCannotOpen);
    EXPECT_EQ(missing.GetChar(), -1);

    // A memory descriptor names no file.
    char range[4] = "abc";
    FileSpec memory;
    MemFileInitMemory(range, 3, &memory);
    SpecialKelFile file;
    file.SetSpec(memory);
    EXPECT_EQ(file.Open(1), kStatusFileCannotOpen);
}

// Data the runtime still held when the file is closed but could not write out
// is reported, not lost in silence.
TEST(SpecialKelFile, CloseReportsDataThatCouldNotBeWritten)
{
    SpecialKelFile full;
    full.SetSpec(SpecFor("/dev/full"));
    ASSERT_EQ(full.SetBuffer(nullptr, 16), kStatusOk);
    ASSERT_EQ(full.Open(2), kStatusOk);
    // Five bytes fit the buffer of 16, so Write succeeds; the device has no space, which shows
    // when Close pushes them out.
    EXPECT_EQ(full.Write(5, nullptr, "hello"), kStatusOk);
    EXPECT_EQ(full.Close(), kStatusFileWriteFailed);
}
