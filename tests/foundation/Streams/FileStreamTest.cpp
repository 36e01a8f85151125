// File-stream wrappers: open modes, short transfers, seeks, lengths and
// whole-stream reads.
#include "foundation/Streams/FileStream.h"

#include "foundation/System/Memory.h"

#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <string>

namespace {

// A stream opened by FileOpen, closed at the end.
struct OpenStream {
    // The open status is stored, not asserted, so a test can expect a refusal as well as a
    // success.
    OpenStream(const std::string& path, int32_t mode) { status = FileOpen(path.c_str(), mode, &stream); }
    ~OpenStream()
    {
        // A refused open leaves stream null, and fclose on a null pointer is undefined.
        // WriteModesRefuseAReadOnlyFile relies on this check, since it builds the struct for opens
        // that must fail.
        if (stream != nullptr) std::fclose(stream);
    }
    FILE* stream = nullptr;
    StatusCode status = -1;
};

} // namespace

TEST(FileStream, OpenRefusesBadPathsAndModes)
{
    TempFolder folder;
    std::string existing = folder.Write("a.txt", "x");
    struct Case { const char* path; int32_t mode; };
    // The cases are a null path, an empty path, the modes just outside 1 to 4 on a file that does
    // exist, and a missing folder for both reading and writing.
    for (Case c : {Case{nullptr, 1}, Case{"", 1}, Case{existing.c_str(), 0}, Case{existing.c_str(), 5},
                   Case{"/nonexistent-folder/a.txt", 1}, Case{"/nonexistent-folder/a.txt", 2}}) {
        // Starting from a bogus non-null pointer shows that FileOpen itself clears the result on
        // failure. With a null start the check below would pass even if the pointer had not been
        // touched.
        FILE* stream = reinterpret_cast<FILE*>(1);
        EXPECT_EQ(FileOpen(c.path, c.mode, &stream), kStatusFileCannotOpen) << c.mode;
        EXPECT_EQ(stream, nullptr);
    }
    // Without a place for the stream the answer is an argument error, although the path and mode
    // are good.
    EXPECT_EQ(FileOpen(existing.c_str(), 1, nullptr), kStatusIllegalArgument);
}

// Every file read by name is opened here: what is not a regular file (a named
// pipe nobody writes into, a folder, a device) is refused at once, where the
// pipe would hold the reader until someone writes.
TEST(FileStream, ReadingTakesRegularFilesOnly)
{
    TempFolder folder;
    const NamedPipe pipe(folder.File("profile.icc"));
    bool waited = false;
    const StatusCode piped = pipe.Answer(
        [&] {
            FILE* stream = nullptr;
            const StatusCode status = FileOpen(pipe.Path().c_str(), kFileModeRead, &stream);
            // The lambda closes a stream it did not expect to get, so a failing test does not leak
            // it.
            if (stream != nullptr) std::fclose(stream);
            return status;
        },
        &waited);
    EXPECT_FALSE(waited) << "the open waited on the pipe";
    EXPECT_EQ(piped, kStatusFileFormat);
    std::filesystem::create_directory(folder.File("folder.icc"));
    // A folder and a device give kStatusFileFormat like the pipe, which sets them apart from a
    // path that cannot be opened at all (kStatusFileCannotOpen).
    for (const std::string& path : {folder.File("folder.icc"), std::string("/dev/null")}) {
        FILE* stream = reinterpret_cast<FILE*>(1);
        EXPECT_EQ(FileOpen(path.c_str(), kFileModeRead, &stream), kStatusFileFormat) << path;
        EXPECT_EQ(stream, nullptr) << path;
    }
    // A regular file reads as ever, and blocking reads are back on.
    OpenStream file(folder.Write("a.txt", "abc"), kFileModeRead);
    ASSERT_EQ(file.status, kStatusOk);
    // F_GETFL reads the status flags of the open file. O_NONBLOCK must not remain set on the
    // stream handed out, or later reads could return early instead of waiting for data.
    EXPECT_EQ(fcntl(fileno(file.stream), F_GETFL) & O_NONBLOCK, 0);
    char text[3] = {};
    EXPECT_EQ(FileRead(file.stream, 3, nullptr, text), kStatusOk);
    EXPECT_EQ(std::string(text, 3), "abc");
}

TEST(FileStream, StreamsAreClosedOnExec)
{
    // No program the system starts may inherit an open file.
    TempFolder folder;
    const std::string path = folder.Write("a.txt", "x");
    for (int32_t mode : {1, 2, 3, 4}) {
        OpenStream file(path, mode);
        ASSERT_EQ(file.status, kStatusOk);
        // FD_CLOEXEC belongs to the descriptor, so it is read with F_GETFD and not with F_GETFL as
        // O_NONBLOCK is. The four valid modes are all tried, because a flag missing in one of them
        // would go unnoticed in the others.
        EXPECT_NE(fcntl(fileno(file.stream), F_GETFD) & FD_CLOEXEC, 0) << "mode " << mode;
    }
}

TEST(FileStream, WriteModesTruncateAndAppendModeReadsToo)
{
    TempFolder folder;
    for (int32_t mode : {2, 3}) {
        std::string path = folder.Write("t.txt", "old contents");
        {
            // The inner scope closes the stream before the file is read back, so text still held
            // in the stdio buffer reaches the disk first.
            OpenStream file(path, mode);
            ASSERT_EQ(file.status, kStatusOk);
            EXPECT_EQ(FileWriteString(file.stream, "new"), kStatusOk);
        }
        // The new text is shorter than the old on purpose: without truncation the file would hold
        // "new contents".
        EXPECT_EQ(folder.Read("t.txt"), "new") << mode;
    }

    std::string path = folder.Write("a.txt", "head");
    OpenStream file(path, 4);
    ASSERT_EQ(file.status, kStatusOk);
    EXPECT_EQ(FileWriteString(file.stream, "+tail"), kStatusOk);
    // On a stream open for both directions, C requires a flush or a seek between a write and the
    // read that follows. The seek also goes back to 0, so the nine bytes read are "head" and
    // "+tail".
    ASSERT_EQ(FileSeek(file.stream, 0, true), kStatusOk);
    char text[16] = {};
    uint32_t got = 0;
    EXPECT_EQ(FileRead(file.stream, 9, &got, text), kStatusOk);
    EXPECT_STREQ(text, "head+tail");
}

// A read-only file is not written, also by root, whom the system would let
// truncate it; it still reads.
TEST(FileStream, WriteModesRefuseAReadOnlyFile)
{
    TempFolder folder;
    const std::string path = folder.Write("kept.txt", "old contents");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    for (int32_t mode : {2, 3, 4}) {
        OpenStream file(path, mode);
        EXPECT_EQ(file.status, kStatusFileCannotOpen) << mode;
        EXPECT_EQ(file.stream, nullptr);
    }
    // The old text must survive the three attempts: refusing a file after truncating it would
    // already have lost the contents.
    EXPECT_EQ(folder.Read("kept.txt"), "old contents");
    OpenStream reading(path, 1);
    EXPECT_EQ(reading.status, kStatusOk);
}

TEST(FileStream, ShortTransfersAndNullArguments)
{
    TempFolder folder;
    OpenStream reader(folder.Write("r.txt", "abcd"), 1);
    ASSERT_EQ(reader.status, kStatusOk);
    char text[10] = {};
    uint32_t got = 99;
    // Ten bytes are asked for and four exist: the status is a failure, yet the four bytes are
    // delivered and counted. A caller that wants the partial data must look at the count and not
    // stop at the status. SpecialFile::Read differs and answers kStatusOk for a short read.
    EXPECT_EQ(FileRead(reader.stream, 10, &got, text), kStatusFileReadFailed);
    EXPECT_EQ(got, 4u);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(FileRead(reader.stream, 1, nullptr, nullptr), kStatusIllegalArgument);
    // Writing to a stream opened for reading goes nowhere.
    uint32_t went = 99;
    EXPECT_EQ(FileWrite(reader.stream, 3, &went, "xyz"), kStatusFileWriteFailed);
    // The count starts at 99, so a 0 here shows that it is set on failure too.
    EXPECT_EQ(went, 0u);
    EXPECT_EQ(FileWrite(reader.stream, 1, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(FileWriteString(reader.stream, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(FileRead(nullptr, 1, nullptr, text), kStatusIllegalArgument);
    EXPECT_EQ(FileSeek(nullptr, 0, true), kStatusIllegalArgument);
}

TEST(FileStream, SeekAndLength)
{
    TempFolder folder;
    OpenStream file(folder.Write("s.txt", "0123456789"), 1);
    ASSERT_EQ(file.status, kStatusOk);
    ASSERT_EQ(FileSeek(file.stream, 3, true), kStatusOk);
    // The absolute seek goes to 3 and the relative one adds 2, so the position is 5, where the
    // byte '5' stands.
    ASSERT_EQ(FileSeek(file.stream, 2, false), kStatusOk);
    uint32_t length = 0;
    EXPECT_EQ(FileGetLength(file.stream, &length), kStatusOk);
    EXPECT_EQ(length, 10u);
    // The length leaves the position where it was.
    char byte = 0;
    EXPECT_EQ(FileRead(file.stream, 1, nullptr, &byte), kStatusOk);
    EXPECT_EQ(byte, '5');
    // A target before the start is refused by the seek itself, while MemFileSeek accepts it and
    // lets the next transfer fail.
    EXPECT_EQ(FileSeek(file.stream, -1, true), kStatusFileSeekFailed);
    EXPECT_EQ(FileGetLength(file.stream, nullptr), kStatusIllegalArgument);
}

TEST(FileStream, ReadAllTakesTheWholeStreamWithANul)
{
    TempFolder folder;
    {
        OpenStream file(folder.Write("e.txt", ""), 1);
        uint32_t length = 99;
        char* block = FileReadAll(file.stream, &length);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(length, 0u);
        // The block holds one byte more than the reported length, for the closing NUL, so an empty
        // file still gives a valid block of size 1. The caller owns the block and releases it with
        // MemDispose.
        EXPECT_EQ(MemGetSize(block), 1u);
        EXPECT_EQ(block[0], '\0');
        MemDispose(block);
    }
    {
        OpenStream file(folder.Write("f.txt", std::string("ab\0cd", 5)), 1);
        // Reading starts from the beginning wherever the stream stands: from position 3 the length
        // is still 5, not 2.
        ASSERT_EQ(FileSeek(file.stream, 3, true), kStatusOk);
        uint32_t length = 0;
        char* block = FileReadAll(file.stream, &length);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(length, 5u);
        // Both strings are built with explicit lengths, because the NUL inside the data would end
        // a C-string comparison after "ab".
        EXPECT_EQ(std::string(block, 6), std::string("ab\0cd\0", 6));
        MemDispose(block);
    }
    {
        // A stream that cannot be read gives null.
        OpenStream writeOnly(folder.File("w.txt"), 2);
        ASSERT_EQ(FileWriteString(writeOnly.stream, "xyz"), kStatusOk);
        EXPECT_EQ(FileReadAll(writeOnly.stream, nullptr), nullptr);
        EXPECT_EQ(FileReadAll(nullptr, nullptr), nullptr);
    }
}
