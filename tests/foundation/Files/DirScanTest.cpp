// Folder scans: full paths in a stable order, restart by counting, bounded
// output, and the current folder left alone.
#include "foundation/Files/DirScan.h"

#include "foundation/System/Memory.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string CurrentFolder()
{
    return std::filesystem::current_path().string();
}

// Collects from wherever the scan stands, not from its start. A status other than kStatusOk ends
// the loop, so an error looks like the end and callers must check how many paths came back.
std::vector<std::string> ScanAll(DirScan* scan)
{
    std::vector<std::string> paths;
    char path[kPathBufferSize];
    while (DirNext(scan, path) == kStatusOk) paths.push_back(path);
    return paths;
}

} // namespace

TEST(DirScan, ListGivesFullPathsAndLeavesTheCurrentFolder)
{
    TempFolder folder;
    // Created out of alphabetical order, so creation order can't pass for the sorted result.
    folder.Write("b.txt", "b");
    folder.Write("a.txt", "a");
    folder.Write("c.txt", "c");
    const std::string before = CurrentFolder();
    int16_t count = 0;
    char* block = nullptr;
    ASSERT_EQ(DirList(folder.Path().c_str(), &count, &block), kStatusOk);
    ASSERT_EQ(count, 3);
    // One block holds the paths in fixed slots: path i starts at i * kPathBufferSize, and one
    // MemDispose frees them all.
    EXPECT_EQ(MemGetSize(block), 3 * kPathBufferSize);
    const std::string full = std::filesystem::canonical(folder.Path()).string();
    EXPECT_EQ(std::string(block), full + "/a.txt");
    EXPECT_EQ(std::string(block + kPathBufferSize), full + "/b.txt");
    EXPECT_EQ(std::string(block + 2 * kPathBufferSize), full + "/c.txt");
    MemDispose(block);
    EXPECT_EQ(CurrentFolder(), before);

    // count still holds 3 and block the disposed pointer, so the next two checks prove that a
    // failed call resets both.
    EXPECT_EQ(DirList(folder.File("missing").c_str(), &count, &block), -ENOENT);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(block, nullptr);
}

TEST(DirScan, ScanDeliversFoldersTooAndRestartsAfterCounting)
{
    TempFolder folder;
    folder.Write("file", "x");
    std::filesystem::create_directory(folder.File("sub"));
    folder.Write(".hidden", "x");
    DirScan* scan = nullptr;
    ASSERT_EQ(DirOpen(folder.Path().c_str(), &scan), kStatusOk);
    EXPECT_EQ(DirCount(scan), 3);
    char path[kPathBufferSize];
    ASSERT_EQ(DirNext(scan, path), kStatusOk);
    EXPECT_EQ(DirCount(scan), 2);   // counts what was left, then starts again
    const std::vector<std::string> paths = ScanAll(scan);
    ASSERT_EQ(paths.size(), 3u);
    const std::string full = std::filesystem::canonical(folder.Path()).string();
    // '.' sorts before letters and 'f' before 's', which leaves "file" in the middle.
    EXPECT_EQ(paths[0], full + "/.hidden");
    EXPECT_EQ(paths[2], full + "/sub");
    EXPECT_EQ(DirNext(scan, path), kStatusDirEnd);
    EXPECT_EQ(DirNext(scan, nullptr), kStatusDirEnd);
    DirClose(scan);
    DirClose(nullptr);
}

TEST(DirScan, RelativeFolderGivesFullPathsAndLongPathsDoNotOverflow)
{
    TempFolder folder;
    const std::string name(200, 'n');
    folder.Write(name, "x");
    folder.Write("short", "x");
    const std::string before = CurrentFolder();
    // The change of folder spans DirOpen alone. It is undone before the status is asserted,
    // because a failed ASSERT leaves the test at once and later tests would run in the temporary
    // folder.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    DirScan* scan = nullptr;
    const StatusCode opened = DirOpen(".", &scan);
    ASSERT_EQ(chdir(before.c_str()), 0);
    ASSERT_EQ(opened, kStatusOk);

    const std::string full = std::filesystem::canonical(folder.Path()).string();
    // The 200-character name can't fit in 64 bytes, and 'n' sorts before 's', so it is met first.
    char small[64];
    EXPECT_EQ(DirNext(scan, small, sizeof small), kStatusBufferTooSmall);
    EXPECT_STREQ(small, "");
    char path[kPathBufferSize];
    EXPECT_EQ(DirNext(scan, path), kStatusOk); // the long entry was passed
    EXPECT_EQ(std::string(path), full + "/short");
    DirClose(scan);

    EXPECT_EQ(DirOpen(folder.File(name).c_str(), &scan), -ENOTDIR);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(DirOpen(nullptr, &scan), kStatusIllegalArgument);
}
