// The allocator: both block kinds, sizes, locking and disposal.
#include "foundation/System/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

// The allocator hands out two kinds of block: fixed ones used directly as pointers, and moveable
// ones whose handle must be locked to get at the data. MemGetSize and MemDispose take both kinds
// and accept null.
TEST(Memory, FixedAndMoveableBlocksReportTheirSizeAndStartZeroed)
{
    auto* fixed = static_cast<unsigned char*>(MemAllocFixed(17));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(MemGetSize(fixed), 17u);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(fixed[i], 0);

    MemHandle handle = MemAllocMoveable(33);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(MemGetSize(handle), 33u);
    auto* data = static_cast<unsigned char*>(MemLock(handle));
    ASSERT_NE(data, nullptr);
    std::memset(data, 0xAB, 33);
    MemUnlock(handle);

    MemDispose(fixed);
    MemDispose(handle);
    MemDispose(nullptr);
    EXPECT_EQ(MemGetSize(nullptr), 0u);
    EXPECT_EQ(MemLock(nullptr), nullptr);
}

TEST(Memory, UnlockReleasesEveryLock)
{
    MemHandle handle = MemAllocMoveable(8);
    ASSERT_NE(handle, nullptr);
    MemLock(handle);
    MemLock(handle);
    MemLock(handle);
    EXPECT_EQ(MemGetLockCount(handle), 3u);
    // Locks are counted but not nested: one unlock takes the count from 3 to 0, so it also ends
    // the locks of any other holder.
    MemUnlock(handle);
    EXPECT_EQ(MemGetLockCount(handle), 0u);
    MemUnlock(nullptr);
    MemDispose(handle);
}

TEST(Memory, MoveBlockHandlesOverlap)
{
    char text[] = "abcdefgh";
    // The source comes first, the destination second, unlike memmove. The two calls overlap in
    // opposite directions, so copying in one fixed direction would spoil one of them.
    MemMoveBlock(text, text + 2, 5);
    EXPECT_STREQ(text, "ababcdeh");
    MemMoveBlock(text + 2, text, 5);
    EXPECT_STREQ(text, "abcdedeh");
}

TEST(Memory, ImpossibleSizeGivesNull)
{
    EXPECT_EQ(MemAllocFixed(SIZE_MAX), nullptr);
    EXPECT_EQ(MemAllocMoveable(SIZE_MAX - 8), nullptr);
}
