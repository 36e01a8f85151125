// The buffered stream: reads, push-back, read limit, lines, tee stream,
// buffered writes and seeks, over memory and test streams.
#include "foundation/Streams/Streams.h"

#include "tests/foundation/StreamTestStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 0 means unbuffered, 1 needs a new fill for every byte, 3 cuts the test texts at awkward places,
// and 64 holds the short texts whole. Results must not depend on the size.
const std::vector<uint32_t> kBufferSizes = {0, 1, 3, 64};

// A TMemoryFile over text, opened for reading with the given buffer size.
struct MemoryReader {
    MemoryReader(const std::string& text, uint32_t bufferSize) : bytes(text), file(bytes.data(), bytes.size())
    {
        EXPECT_EQ(file.SetBuffer(nullptr, bufferSize), kStatusOk);
        EXPECT_EQ(file.Open(1), kStatusOk);
    }
    // The order of these two members matters: file is constructed from the address and size of
    // bytes, so bytes must be declared, and so built, first. A copy of this struct would be wrong
    // for the same reason, as its file could still point into the original's bytes.
    std::string bytes;
    TMemoryFile file;
};

// Reads count bytes and answers them (the status goes to *status).
std::string ReadText(SpecialFile& file, uint32_t count, StatusCode* status = nullptr)
{
    std::string out(count, '\0');
    uint32_t got = 0;
    StatusCode s = file.Read(count, &got, out.data());
    if (status != nullptr) *status = s;
    // Cutting the string to the reported count makes a short read visible as a shorter string.
    out.resize(got);
    return out;
}

// The lines of the stream as ReadLine gives them, each followed by its status.
std::vector<std::string> ReadLines(SpecialFile& file, uint32_t size)
{
    std::vector<std::string> lines;
    // The filler 'x' makes a count that is too large show up as stray characters in the line.
    std::vector<char> buffer(size + 1, 'x');
    // The bound stops the loop if the stream never reports its end. Normally the loop ends at
    // kStatusUnexpectedEof, whose entry is added before the break, so expected lists close with
    // it.
    for (int i = 0; i < 20; ++i) {
        uint32_t count = 99;
        StatusCode status = file.ReadLine(buffer.data(), size, &count);
        lines.push_back(std::string(buffer.data(), count) + "|" + std::to_string(status));
        if (status == kStatusUnexpectedEof) break;
    }
    return lines;
}

} // namespace

TEST(SpecialFile, ShortReadThenEndOfData)
{
    for (uint32_t size : kBufferSizes) {
        MemoryReader reader("abcdefgh", size);
        StatusCode status = -1;
        EXPECT_EQ(ReadText(reader.file, 4, &status), "abcd");
        // The read that runs into the end answers kStatusOk with what it got, here four of ten
        // bytes. Reads after that answer kStatusUnexpectedEof, and the position stays at 8.
        EXPECT_EQ(ReadText(reader.file, 10, &status), "efgh") << size;
        EXPECT_EQ(status, kStatusOk);
        EXPECT_EQ(ReadText(reader.file, 10, &status), "");
        EXPECT_EQ(status, kStatusUnexpectedEof);
        uint32_t position = 0;
        EXPECT_EQ(reader.file.Tell(&position), kStatusOk);
        EXPECT_EQ(position, 8u);
        EXPECT_EQ(reader.file.GetChar(), -1);
    }
}

TEST(SpecialFile, PushedBackByteComesFirstAndSeekDropsIt)
{
    for (uint32_t size : kBufferSizes) {
        MemoryReader reader("abcdef", size);
        EXPECT_EQ(reader.file.GetChar(), 'a');
        EXPECT_EQ(reader.file.GetChar(), 'b');
        // The pushed-back byte need not be the one last read: 'X' replaces 'b' for the next read,
        // and the text itself is unchanged.
        EXPECT_EQ(reader.file.Unget('X'), kStatusOk);
        EXPECT_EQ(ReadText(reader.file, 3), "Xcd") << size;

        EXPECT_EQ(reader.file.Unget('Y'), kStatusOk);
        uint32_t position = 0;
        reader.file.Tell(&position);
        // Pushing back moves the position back by one: two bytes read give 2, the first Unget
        // gives 1, reading "Xcd" gives 4, and the second Unget gives 3.
        EXPECT_EQ(position, 3u);
        // TMemoryFile has no raw seek, so a seek works just within the buffered bytes. That is
        // certain only when the buffer holds all six.
        if (size >= 6) {
            // Within the buffered bytes the seek succeeds and drops the byte.
            EXPECT_EQ(reader.file.Seek(0, kSeekFromCurrent), kStatusOk);
            EXPECT_EQ(ReadText(reader.file, 3), "def");
        }
    }
}

TEST(SpecialFile, ReadLimitStopsReading)
{
    std::string text(300, 'z');
    MemoryReader reader(text, 64);
    reader.file.SetReadLimit(100);
    ASSERT_EQ(ReadText(reader.file, 50).size(), 50u);
    StatusCode status = -1;
    // The limit is a position in the stream: after 50 bytes, a request for 200 gets the 50 that
    // remain up to 100. Stopping at the limit answers kStatusOk even with no bytes, so a loop that
    // waits for kStatusUnexpectedEof would not end there.
    EXPECT_EQ(ReadText(reader.file, 200, &status).size(), 50u);
    EXPECT_EQ(status, kStatusOk);
    EXPECT_EQ(ReadText(reader.file, 1).size(), 0u);
    EXPECT_EQ(reader.file.GetChar(), -1);

    // A limit already passed leaves nothing to read; it never wraps round
    // to "no limit".
    reader.file.SetReadLimit(60);
    // The position is 100 and the limit 60. An unsigned 60 - 100 would become a huge allowance, so
    // the passed limit has to be recognised before subtracting.
    EXPECT_EQ(ReadText(reader.file, 200, &status).size(), 0u);
    EXPECT_EQ(status, kStatusOk);
    reader.file.SetReadLimit(kNoReadLimit);
    // Lifting the limit makes the rest readable again: 300 - 100 = 200 bytes.
    EXPECT_EQ(ReadText(reader.file, 500).size(), 200u);
}

TEST(SpecialFile, ReadLineEndsEachKindOfLineOnce)
{
    struct Case { const char* text; std::vector<std::string> lines; };
    const std::string eof = "|" + std::to_string(kStatusUnexpectedEof);
    // "\r\n" and "\n\r" each end one line, while the same character twice ends two, the second of
    // them empty. An ending at the very end of the text adds no empty line after it.
    const std::vector<Case> cases = {
        {"a\r\nb", {"a|0", "b|0", eof}},
        {"a\n\rb", {"a|0", "b|0", eof}},
        {"a\rb\r", {"a|0", "b|0", eof}},
        {"a\nb\n", {"a|0", "b|0", eof}},
        {"a\r\rb", {"a|0", "|0", "b|0", eof}},
        {"a\n\nb", {"a|0", "|0", "b|0", eof}},
        {"\r\n\r\n", {"|0", "|0", eof}},
        {"", {eof}},
    };
    // With the small buffers the two characters of a pair can fall into different fills, so a pair
    // must be recognised across a refill too.
    for (uint32_t size : kBufferSizes) {
        for (const Case& c : cases) {
            MemoryReader reader(c.text, size);
            EXPECT_EQ(ReadLines(reader.file, 80), c.lines) << "buffer " << size << " text " << c.text;
        }
    }
}

TEST(SpecialFile, ReadLineTooLongComesInPieces)
{
    const std::string small = "|" + std::to_string(kStatusBufferTooSmall);
    const std::string eof = "|" + std::to_string(kStatusUnexpectedEof);
    MemoryReader reader("abcdefg\nhi", 3);
    // The size counts the closing NUL, so 4 leaves room for three characters. The rest of a long
    // line stays in the stream for the next call: "abc" and "def" come as too long, then "g" meets
    // the newline and ends normally.
    EXPECT_EQ(ReadLines(reader.file, 4),
              (std::vector<std::string>{"abc" + small, "def" + small, "g|0", "hi|0", eof}));

    char buffer[4] = "xyz";
    uint32_t count = 99;
    // Size 0 has no room even for the NUL, so the buffer must stay untouched. The stream is
    // already at its end here, yet the size error is the one reported.
    EXPECT_EQ(reader.file.ReadLine(buffer, 0, &count), kStatusBufferTooSmall);
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(buffer, "xyz");
}

TEST(SpecialFile, TeeStreamGetsEverythingReadAndLosesUngetBytes)
{
    for (uint32_t size : kBufferSizes) {
        MemoryReader reader("one\r\rtwo\nthree", size);
        StringSinkFile tee;
        ASSERT_EQ(tee.SetBuffer(nullptr, 256), kStatusOk);
        reader.file.SetTeeStream(&tee);
        // To tell "\r\r" from "\r\n" the reader must see the byte after the first "\r" and then
        // keep it for the next line. The tee must still receive that byte once, neither doubled
        // nor missing.
        ReadLines(reader.file, 80);
        // The tee's buffer is larger than the text, so the bytes have to be flushed by Close
        // before they are compared.
        EXPECT_EQ(tee.Close(), kStatusOk);
        EXPECT_EQ(tee.bytes, "one\r\rtwo\nthree") << size;
    }
}

TEST(SpecialFile, BufferedWriteArrivesCompleteAfterClose)
{
    StringSinkFile sink;
    ASSERT_EQ(sink.SetBuffer(nullptr, 4), kStatusOk);
    ASSERT_EQ(sink.Open(2), kStatusOk);
    uint32_t went = 0;
    EXPECT_EQ(sink.Write(10, &went, "0123456789"), kStatusOk);
    EXPECT_EQ(went, 10u);
    // With a buffer of four, ten bytes make two full blocks that go out at once, and "89" waits.
    // The next write adds "ab" to fill that block, and "c" waits until Close.
    EXPECT_EQ(sink.bytes, "01234567");
    EXPECT_EQ(sink.Write(3, &went, "abc"), kStatusOk);
    EXPECT_EQ(sink.bytes, "0123456789ab");
    uint32_t length = 0;
    sink.GetLength(&length);
    // The length includes the byte still pending: 12 written and 1 waiting.
    EXPECT_EQ(length, 13u);
    EXPECT_EQ(sink.Close(), kStatusOk);
    EXPECT_EQ(sink.bytes, "0123456789abc");
    // A second Close succeeds but does not reach RawClose again, so the count stays at 1.
    EXPECT_EQ(sink.Close(), kStatusOk);
    EXPECT_EQ(sink.rawCloses, 1);

    StringSinkFile direct;
    ASSERT_EQ(direct.SetBuffer(nullptr, 4), kStatusOk);
    direct.SetDirectWrite(true);
    // Two bytes would normally wait in the buffer of four. With direct write they arrive without a
    // flush.
    EXPECT_EQ(direct.Write(2, nullptr, "ab"), kStatusOk);
    EXPECT_EQ(direct.bytes, "ab");
}

TEST(SpecialFile, UnreadByteTakesBackTheLastPendingByte)
{
    StringSinkFile unbuffered;
    EXPECT_EQ(unbuffered.Write(1, nullptr, "a"), kStatusOk);
    // A byte can be taken back just while it is pending in the buffer. Unbuffered, it has already
    // gone to RawWrite.
    EXPECT_EQ(unbuffered.UnreadByte(), kStatusFileManagerError);

    StringSinkFile sink;
    ASSERT_EQ(sink.SetBuffer(nullptr, 8), kStatusOk);
    ASSERT_EQ(sink.Open(2), kStatusOk);
    EXPECT_EQ(sink.UnreadByte(), kStatusFileManagerError);
    EXPECT_EQ(sink.Write(3, nullptr, "abc"), kStatusOk);
    // Of the pending "abc" the last byte is dropped, so the length and the position both fall to 2
    // and Close sends just "ab".
    EXPECT_EQ(sink.UnreadByte(), kStatusOk);
    uint32_t length = 0;
    uint32_t position = 0;
    sink.GetLength(&length);
    sink.Tell(&position);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(sink.Close(), kStatusOk);
    EXPECT_EQ(sink.bytes, "ab");
}

TEST(SpecialFile, SeekFromTheEndUsesTheKnownLength)
{
    SeekableTextFile file("0123456789");
    ASSERT_EQ(file.SetBuffer(nullptr, 4), kStatusOk);
    ASSERT_EQ(file.Open(1), kStatusOk);
    uint32_t length = 0;
    file.GetLength(&length);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(file.Seek(0, kSeekFromEnd), kStatusOk);
    uint32_t position = 0;
    file.Tell(&position);
    EXPECT_EQ(position, 10u);
    EXPECT_EQ(ReadText(file, 1), "");
    // The offset from the end counts backwards as a positive number, unlike fseek: 10 - 3 = 7,
    // where "789" begins.
    EXPECT_EQ(file.Seek(3, kSeekFromEnd), kStatusOk);
    EXPECT_EQ(ReadText(file, 5), "789");
    EXPECT_EQ(file.Seek(0, 7), kStatusIllegalArgument);
}

// Seeks outside the buffered bytes drop them and land exactly on the target;
// relative seeks count from the stream's position, not the raw one; a raw
// failure is reported and leaves the stream reading where it was.
TEST(SpecialFile, SeekOutsideTheBufferDropsStaleBytes)
{
    SeekableTextFile file("0123456789abcdefghij");
    ASSERT_EQ(file.SetBuffer(nullptr, 4), kStatusOk);
    ASSERT_EQ(file.Open(1), kStatusOk);
    // Reading one byte can fill the buffer with four, which puts the raw position ahead of the
    // stream's. A relative offset therefore cannot be handed to RawSeek as it is.
    EXPECT_EQ(ReadText(file, 1), "0");

    EXPECT_EQ(file.Seek(12, kSeekFromStart), kStatusOk);
    EXPECT_EQ(ReadText(file, 3), "cde");
    // After "cde" the stream is at 15, so two further is 17, the 'h'. After "hi" it is at 19, and
    // 15 back gives 4.
    EXPECT_EQ(file.Seek(2, kSeekFromCurrent), kStatusOk);
    EXPECT_EQ(ReadText(file, 2), "hi");
    EXPECT_EQ(file.Seek(-15, kSeekFromCurrent), kStatusOk);
    EXPECT_EQ(ReadText(file, 2), "45");

    int seeks = file.rawSeeks;
    EXPECT_EQ(file.Seek(-1, kSeekFromCurrent), kStatusOk);
    EXPECT_EQ(file.rawSeeks, seeks); // inside the buffer: no raw seek
    EXPECT_EQ(ReadText(file, 1), "5");

    file.failSeeks = true;
    EXPECT_EQ(file.Seek(0, kSeekFromStart), kStatusFileSeekFailed);
    uint32_t position = 0;
    file.Tell(&position);
    EXPECT_EQ(position, 6u);
    // The stream goes on from 6 as if no seek had been tried. If the buffered bytes were dropped
    // before the raw seek succeeded, those not yet read would be lost here.
    EXPECT_EQ(ReadText(file, 4), "6789");

    // A stream without raw seeking reports that it has none.
    MemoryReader reader("abcdefgh", 2);
    EXPECT_EQ(ReadText(reader.file, 3), "abc");
    // Position 0 is no longer in the buffer of two bytes, so the seek needs RawSeek, which this
    // stream lacks. The failure costs no data: reading goes on with "de".
    EXPECT_EQ(reader.file.Seek(0, kSeekFromStart), kStatusNotDefined);
    EXPECT_EQ(ReadText(reader.file, 2), "de");
}

TEST(SpecialFile, UnbufferedSeekAfterUnget)
{
    SeekableTextFile file("0123456789");
    ASSERT_EQ(file.Open(1), kStatusOk);
    EXPECT_EQ(ReadText(file, 3), "012");
    EXPECT_EQ(file.Unget('2'), kStatusOk);
    // Unget moved the stream from 3 back to 2, so two further is 4. Counting from the raw position
    // 3 would land on 5 and read "56".
    EXPECT_EQ(file.Seek(2, kSeekFromCurrent), kStatusOk);
    EXPECT_EQ(ReadText(file, 2), "45");
}

TEST(SpecialFile, CallbackAutoCloseAndFinish)
{
    int calls = 0;
    MemoryReader reader(std::string(300, 'q'), 16);
    // The lambda captures nothing so that it can serve as a plain callback, and the counter
    // travels through the context pointer.
    reader.file.SetReadCallback([](void* context) { ++*static_cast<int*>(context); }, &calls);
    EXPECT_EQ(reader.file.GetChar(), 'q');
    EXPECT_EQ(reader.file.GetChar(), 'q');
    // Both bytes came from one fill of the 16-byte buffer, so the callback ran once and not per
    // byte.
    EXPECT_EQ(calls, 1);

    StringSinkFile tee;
    reader.file.SetTeeStream(&tee);
    EXPECT_EQ(reader.file.Finish(), kStatusOk);
    // Finish reads the remaining 300 - 2 bytes through to the tee. The 14 bytes already buffered
    // when the tee was attached count as well, so the tee takes bytes as they are handed out, not
    // as they are fetched.
    EXPECT_EQ(tee.bytes.size(), 298u);

    StringSinkFile sink;
    ASSERT_EQ(sink.SetBuffer(nullptr, 16), kStatusOk);
    ASSERT_EQ(sink.Write(3, nullptr, "xyz"), kStatusOk);
    // On a stream being written, Finish sends out the pending bytes without a Close.
    EXPECT_EQ(sink.Finish(), kStatusOk);
    EXPECT_EQ(sink.bytes, "xyz");

    // With automatic close, a read that finds the end closes the stream.
    SeekableTextFile closing("ab");
    closing.SetAutoClose(true);
    ASSERT_EQ(closing.Open(1), kStatusOk);
    EXPECT_EQ(ReadText(closing, 2), "ab");
    StatusCode status = -1;
    EXPECT_EQ(ReadText(closing, 1, &status), "");
    EXPECT_EQ(status, kStatusOk);
    // The seek still succeeds and the source could deliver "ab" again, but the closed stream gives
    // no more bytes.
    EXPECT_EQ(closing.Seek(0, kSeekFromStart), kStatusOk);
    EXPECT_EQ(ReadText(closing, 1, &status), ""); // closed for good
    EXPECT_EQ(status, kStatusUnexpectedEof);
}

TEST(SpecialFile, UndefinedOperations)
{
    TFile file;
    uint32_t value = 0;
    char byte = 0;
    EXPECT_EQ(file.Read(1, &value, &byte), kStatusNotDefined);
    EXPECT_EQ(file.Write(1, &value, &byte), kStatusNotDefined);
    EXPECT_EQ(file.Seek(0, 0), kStatusNotDefined);
    EXPECT_EQ(file.Tell(&value), kStatusNotDefined);

    SpecialFile special;
    EXPECT_EQ(special.RawSeek(0, 0), kStatusNotDefined);
    EXPECT_EQ(special.RawLength(&value), kStatusNotDefined);
    // The default RawRead behaves like an empty source, with kStatusOk and a count of 0, where the
    // other two raw calls report that they are not defined.
    EXPECT_EQ(special.RawRead(1, &value, &byte), kStatusOk);
    EXPECT_EQ(value, 0u);

    // A null range reads as empty.
    TMemoryFile empty(nullptr, 10);
    EXPECT_EQ(empty.Read(4, &value, &byte), kStatusOk);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(empty.GetChar(), -1);
}

TEST(SpecialFile, SetSpecReturnsToTheConstructedState)
{
    // A buffer of one byte fetches nothing beyond 'a', so no bytes read ahead are lost when the
    // stream is reset and "bc" can follow.
    MemoryReader reader("abc", 1);
    StringSinkFile tee;
    reader.file.SetTeeStream(&tee);
    reader.file.SetReadLimit(1);
    EXPECT_EQ(ReadText(reader.file, 3), "a");
    reader.file.Close();

    FileSpec spec;
    reader.file.SetSpec(spec);
    EXPECT_EQ(ReadText(reader.file, 3), "bc"); // unbuffered, open, no limit
    // The tee was detached as well, since "bc" did not reach it.
    EXPECT_EQ(tee.bytes, "a");
}
