// Replacing a file keeps the old one until the new one is complete.
#include "foundation/AtomicFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Checks that a target file changes only when a save is committed. Data goes to a temporary file,
// either through Stream or by an outside writer given its path by HandOverPath; Commit or
// CommitHandedOver then replaces the target, while Abandon or destruction drops the new data.
// Counting the folder's entries shows that no temporary file stays behind.
TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    TempFolder folder;
    const std::string path = folder.File("settings.txt");
    ASSERT_EQ(AtomicSaveBytes(path.c_str(), "old", 3), kStatusOk);

    AtomicFile file;
    ASSERT_EQ(file.Open(path.c_str()), kStatusOk);
    std::fputs("new content", file.Stream());
    EXPECT_EQ(folder.Read("settings.txt"), "old") << "the target is untouched while writing";
    file.Abandon();
    EXPECT_EQ(folder.Read("settings.txt"), "old");
    EXPECT_EQ(folder.EntryCount(), 1u) << "an abandoned temporary file is removed";

    // The same object can be opened again after Abandon.
    ASSERT_EQ(file.Open(path.c_str()), kStatusOk);
    std::fputs("new content", file.Stream());
    ASSERT_EQ(file.Commit(), kStatusOk);
    EXPECT_EQ(folder.Read("settings.txt"), "new content");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(AtomicFile, FailuresLeaveNothingBehind)
{
    TempFolder folder;
    EXPECT_EQ(AtomicSaveBytes("", "x", 1), kStatusFileCannotOpen);
    EXPECT_EQ(AtomicSaveBytes(folder.File("missing/file").c_str(), "x", 1), kStatusFileCannotOpen);
    EXPECT_EQ(AtomicSaveBytes(folder.File("f").c_str(), nullptr, 1), kStatusIllegalArgument);
    {
        // The inner scope destroys the object with its data still uncommitted, before the entries
        // are counted.
        AtomicFile dropped;
        ASSERT_EQ(dropped.Open(folder.File("g").c_str()), kStatusOk);
        std::fputs("lost", dropped.Stream());
    }
    EXPECT_EQ(folder.EntryCount(), 0u) << "destruction without commit abandons";
}

TEST(AtomicFile, WritersThatOpenAPathGetTheTemporaryOne)
{
    TempFolder folder;
    const std::string path = folder.File("image.tif");
    ASSERT_EQ(AtomicSaveBytes(path.c_str(), "old", 3), kStatusOk);
    // The uncommitted round runs first, because both rounds expect to find the old content before
    // their end.
    for (bool commit : {false, true}) {
        AtomicFile file;
        EXPECT_EQ(file.HandOverPath(), nullptr) << "nothing to hand over before Open";
        ASSERT_EQ(file.Open(path.c_str()), kStatusOk);
        const std::string temporary = file.HandOverPath();
        // Once the path is handed over there is no stream any more; the outside writer opens the
        // file itself.
        EXPECT_EQ(file.Stream(), nullptr);
        EXPECT_NE(temporary, path);
        EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(path).parent_path());
        FILE* writer = std::fopen(temporary.c_str(), "wb");
        ASSERT_NE(writer, nullptr);
        std::fputs("new", writer);
        std::fclose(writer);
        EXPECT_EQ(folder.Read("image.tif"), "old");
        if (commit) {
            EXPECT_EQ(file.CommitHandedOver(), kStatusOk);
        }
    }
    EXPECT_EQ(folder.Read("image.tif"), "new") << "only the committed hand-over replaced the target";
    EXPECT_EQ(folder.EntryCount(), 1u);
}
