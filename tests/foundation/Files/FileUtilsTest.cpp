// Whole-file helpers: loading, deleting, sizes and fresh temporary files.
#include "foundation/Files/FileUtils.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points TMPDIR at a folder for the life of the object.
class TemporaryFolderOverride {
public:
    // The folder path need not outlive the constructor, since setenv copies the value.
    explicit TemporaryFolderOverride(const std::string& folder)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may become invalid once the variable changes.
        const char* old = std::getenv("TMPDIR");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOverride()
    {
        // A variable that was unset before is removed again rather than left empty, so later tests
        // in the same process see the environment as it was.
        if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
        else unsetenv("TMPDIR");
    }

private:
    // Tells an unset variable from one set to an empty string; old_ is empty in both cases.
    bool hadOld_ = false;
    std::string old_;
};

// Counts the direct entries of any kind without entering subfolders. The iterator leaves out "."
// and "..", and throws if the folder cannot be opened.
size_t CountFiles(const std::string& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

} // namespace

TEST(FileUtils, LoadGivesTheWholeFileWithATrailingNul)
{
    TempFolder folder;
    // The explicit length 3 keeps the NUL inside the data; without it the string would end after
    // "a". The file has 70003 bytes, and a length found by searching for a NUL would come out as
    // 1.
    const std::string bytes = std::string("a\0b", 3) + std::string(70000, 'x');
    MemHandle block = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(FileLoad(folder.Write("data", bytes).c_str(), &block, &length), kStatusOk);
    ASSERT_EQ(length, bytes.size());
    // The block is one byte larger than the reported length, here 70004 against 70003, to hold the
    // terminator checked below.
    EXPECT_EQ(MemGetSize(block), bytes.size() + 1);
    const char* data = static_cast<const char*>(MemLock(block));
    EXPECT_EQ(std::string(data, length), bytes);
    EXPECT_EQ(data[length], '\0');
    MemDispose(block);

    // An empty file still gives a real block holding just the terminator, so the caller has to
    // dispose of it as well.
    ASSERT_EQ(FileLoad(folder.Write("empty", "").c_str(), &block, &length), kStatusOk);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(static_cast<const char*>(MemLock(block))[0], '\0');
    MemDispose(block);

    // A failed load must hand back a null handle, so that a caller cannot mistake an earlier block
    // for the result.
    EXPECT_EQ(FileLoad(folder.File("missing").c_str(), &block, &length), kStatusFileNotFound);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(FileLoad(nullptr, &block, nullptr), kStatusFileNotFound);
}

TEST(FileUtils, DeleteSizeAndExistence)
{
    TempFolder folder;
    const std::string path = folder.Write("readonly.txt", "12345");
    // Mode 0444 takes away write permission on the file itself. On POSIX, removing a name depends
    // on the folder's permissions, so the delete below still has to succeed.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Starts at a wrong value, so the 5 below can only come from the call.
    uint32_t size = 99;
    EXPECT_EQ(FileGetSize(path.c_str(), &size), kStatusOk);
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_EQ(FileDelete(path.c_str()), kStatusOk);
    EXPECT_FALSE(FileExists(path.c_str()));
    // System failures come back as negated errno values, while a null path is answered with a
    // status constant of its own.
    EXPECT_EQ(FileDelete(path.c_str()), -ENOENT);
    EXPECT_EQ(FileGetSize(path.c_str(), &size), -ENOENT);
    EXPECT_EQ(FileGetSize(folder.Path().c_str(), &size), -EISDIR);
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_EQ(FileDelete(nullptr), kStatusIllegalArgument);
}

TEST(FileUtils, SizeOfFourGigabytesOrMoreIsRefused)
{
    TempFolder folder;
    const std::string path = folder.Write("sparse", "");
    // Growing the file with truncate writes no data, so the huge size costs little disk space
    // where sparse files are supported. 0xFFFFFFFF is the largest size a uint32_t can hold.
    ASSERT_EQ(truncate(path.c_str(), 0xFFFFFFFFll), 0);
    uint32_t size = 0;
    EXPECT_EQ(FileGetSize(path.c_str(), &size), kStatusOk);
    EXPECT_EQ(size, 0xFFFFFFFFu);
    ASSERT_EQ(truncate(path.c_str(), 0x100000000ll), 0);
    // One byte more would become 0 if cut to 32 bits and look like an empty file, so the status
    // has to report it.
    EXPECT_EQ(FileGetSize(path.c_str(), &size), kStatusFileLengthFailed);
    // The variable held 0xFFFFFFFF from the call before, so this shows that a refusal resets the
    // output.
    EXPECT_EQ(size, 0u);
}

TEST(FileUtils, NamesEqualIgnoringCaseWhenBothAreGiven)
{
    EXPECT_TRUE(FileNameEqual("/A/Chart.TXT", "/a/chart.txt"));
    EXPECT_FALSE(FileNameEqual("/a/chart.txt", "/a/chart.txt2"));
    // Two null names do not count as equal: a missing name matches nothing.
    EXPECT_FALSE(FileNameEqual(nullptr, nullptr));
    EXPECT_FALSE(FileNameEqual("a", nullptr));
}

TEST(FileUtils, TempNamesAreFreshFilesOnlyThisCallCreated)
{
    TempFolder folder;
    // Declared after the folder and so destroyed before it: TMPDIR is restored while the folder
    // still exists.
    TemporaryFolderOverride tmp(folder.Path());
    char first[kPathBufferSize];
    char second[kPathBufferSize];
    ASSERT_EQ(FileMakeTempName(first), kStatusOk);
    ASSERT_EQ(FileMakeTempName(second), kStatusOk);
    EXPECT_STRNE(first, second);
    for (const char* path : {first, second}) {
        // With start position 0, rfind can match only at the very beginning, which makes this a
        // "starts with" check.
        EXPECT_EQ(std::string(path).rfind(folder.Path() + "/kel", 0), 0u) << path;
        struct stat info {};
        ASSERT_EQ(stat(path, &info), 0) << path;
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_size, 0);
        // The mask 0077 covers all permission bits of group and others; a single one set fails the
        // test.
        EXPECT_EQ(info.st_mode & 0077, 0u) << "readable by others";
    }
    // A buffer too small for the path: no file is left behind.
    char small[8];
    EXPECT_EQ(FileMakeTempName(small, sizeof small), kStatusFileLengthFailed);
    // The two files are those named by first and second; a leftover from the refused call would
    // make it three.
    EXPECT_EQ(CountFiles(folder.Path()), 2u);
}

TEST(FileUtils, DataFilesAreFoundExactlyFirstThenIgnoringCase)
{
    TempFolder folder;
    folder.Write("spc.TXT", "a");
    // Only the other spelling exists so far, and the result carries the name as it is on disk, not
    // as it was asked for.
    EXPECT_EQ(FileFindInFolder(folder.Path(), "Spc.txt"), folder.File("spc.TXT"));
    folder.Write("Spc.txt", "b");
    // Both spellings now exist side by side, which needs a case-sensitive file system. The exact
    // one must win whatever order the folder lists them in.
    EXPECT_EQ(FileFindInFolder(folder.Path(), "Spc.txt"), folder.File("Spc.txt"));
    EXPECT_EQ(FileFindInFolder(folder.Path(), "Other.txt"), "");
    // A folder that does not exist reads as "not found", with no exception reaching the caller.
    EXPECT_EQ(FileFindInFolder(folder.Path() + "/missing", "Spc.txt"), "");
    EXPECT_EQ(FileFindInFolder(folder.Path(), nullptr), "");
    // A name from data never reaches outside the folder, though the file exists.
    TempFolder inner;
    const std::string sub = inner.File("sub");
    std::filesystem::create_directory(sub);
    inner.Write("Spc.txt", "outside");
    EXPECT_EQ(FileFindInFolder(sub, "../Spc.txt"), "");
    EXPECT_EQ(FileFindInFolder(sub, ".."), "");
}
