// Memory-file handles over memory ranges, moveable blocks and file paths.
#include "foundation/Files/FileSpec.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A memory-file handle opened on a caller range, closed at the end.
struct OpenRange {
    OpenRange(void* data, uint32_t size, int32_t mode)
    {
        // The spec first records the caller's range and the handle is then opened from it. The
        // range stays the caller's and must outlive this struct.
        MemFileInitMemory(data, size, &spec);
        status = MemFileOpen(&spec, mode, &handle);
    }
    // MemFileClose accepts null, so a failed open needs no check here.
    ~OpenRange() { MemFileClose(handle); }
    FileSpec spec;
    MemFile* handle = nullptr;
    StatusCode status = -1;
};

} // namespace

TEST(MemFile, OpenOnADescriptorCopiesItWithTheMode)
{
    char range[8] = "abcdefg";
    OpenRange file(range, 8, 1);
    ASSERT_EQ(file.status, kStatusOk);
    EXPECT_EQ(file.handle->mode, 1);
    // Comparing addresses shows that the handle works directly on the caller's bytes and not on a
    // copy of them.
    EXPECT_EQ(file.handle->data, range);
    EXPECT_EQ(file.handle->size, 8u);
    // The handle moves; the reference stays as it was.
    char out[3];
    EXPECT_EQ(MemFileRead(file.handle, 3, nullptr, out), kStatusOk);
    EXPECT_EQ(file.handle->position, 3u);
    // Only the descriptor inside the handle took the mode 1 and moved to position 3. The one in
    // the spec keeps position 0 and its fresh mode.
    EXPECT_EQ(file.spec.Memory()->position, 0u);
    EXPECT_EQ(file.spec.Memory()->mode, kMemFileModeFresh);

    EXPECT_EQ(MemFileOpen(&file.spec, 1, nullptr), kStatusIllegalArgument);
    MemFile* handle = nullptr;
    EXPECT_EQ(MemFileOpen(nullptr, 1, &handle), kStatusIllegalArgument);
}

TEST(MemFile, ShortReadCopiesWhatIsLeft)
{
    char range[] = "0123456789";
    // The size 10 leaves out the array's closing NUL, so the range ends right after '9'.
    OpenRange file(range, 10, 1);
    ASSERT_EQ(file.status, kStatusOk);
    ASSERT_EQ(MemFileSeek(file.handle, 6, true), kStatusOk);
    char out[10] = {};
    uint32_t got = 99;
    // From position 6 of 10 just four bytes are left: they are copied and counted, the position
    // moves to 10, and the status still reports a failed read. The next read finds nothing and
    // must set the count to 0.
    EXPECT_EQ(MemFileRead(file.handle, 10, &got, out), kStatusFileReadFailed);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(out, 4), "6789");
    EXPECT_EQ(file.handle->position, 10u);
    EXPECT_EQ(MemFileRead(file.handle, 1, &got, out), kStatusFileReadFailed);
    EXPECT_EQ(got, 0u);
}

TEST(MemFile, WritePastTheSizeChangesNothing)
{
    char range[] = "abcdef";
    OpenRange file(range, 6, 2);
    ASSERT_EQ(file.status, kStatusOk);
    ASSERT_EQ(MemFileSeek(file.handle, 2, true), kStatusOk);
    uint32_t went = 99;
    // A write is all or nothing, unlike a read: 2 + 5 exceeds the size 6, so not even the four
    // bytes that would fit are written, and the position stays at 2.
    EXPECT_EQ(MemFileWrite(file.handle, 5, &went, "VWXYZ"), kStatusFileWriteFailed);
    EXPECT_EQ(went, 0u);
    EXPECT_STREQ(range, "abcdef");
    EXPECT_EQ(file.handle->position, 2u);

    // 2 + 4 reaches exactly the size 6, which is still allowed.
    EXPECT_EQ(MemFileWrite(file.handle, 4, &went, "WXYZ"), kStatusOk);
    EXPECT_EQ(went, 4u);
    EXPECT_STREQ(range, "abWXYZ");
    EXPECT_EQ(file.handle->position, 6u);
    uint32_t length = 0;
    EXPECT_EQ(MemFileGetLength(file.handle, &length), kStatusOk);
    // The length is the size of the range, which writing cannot extend.
    EXPECT_EQ(length, 6u);
}

TEST(MemFile, DirectionAndNullHandleErrors)
{
    char range[4] = {};
    char byte = 0;
    OpenRange reader(range, 4, 1);
    OpenRange writer(range, 4, 2);
    // Using a handle against its direction gives kStatusPermission, which is kept apart from the
    // kStatusIllegalArgument of a null handle or buffer.
    EXPECT_EQ(MemFileWrite(reader.handle, 1, nullptr, "x"), kStatusPermission);
    EXPECT_EQ(MemFileRead(writer.handle, 1, nullptr, &byte), kStatusPermission);

    uint32_t length = 0;
    EXPECT_EQ(MemFileRead(nullptr, 1, nullptr, &byte), kStatusIllegalArgument);
    EXPECT_EQ(MemFileWrite(nullptr, 1, nullptr, &byte), kStatusIllegalArgument);
    EXPECT_EQ(MemFileSeek(nullptr, 0, true), kStatusIllegalArgument);
    EXPECT_EQ(MemFileGetLength(nullptr, &length), kStatusIllegalArgument);
    EXPECT_EQ(MemFileRead(reader.handle, 1, nullptr, nullptr), kStatusIllegalArgument);
    MemFileClose(nullptr);
}

// Any seek is accepted; outside the range nothing is transferred, also when a
// relative seek goes before the start.
TEST(MemFile, SeeksOutsideTheRangeTransferNothing)
{
    char range[] = "abcd";
    // The fresh mode allows both directions, so one handle can try the read and the write.
    OpenRange file(range, 4, kMemFileModeFresh);
    char out = 0;
    uint32_t got = 9;
    struct Case { int32_t offset; bool absolute; };
    // The targets are exactly the end, far past it, before the start, and before the start by a
    // relative step.
    for (Case c : {Case{4, true}, Case{100, true}, Case{-1, true}, Case{-10, false}}) {
        // Each case starts from 0, so that the relative -10 really leads before the start and does
        // not depend on the case before it.
        ASSERT_EQ(MemFileSeek(file.handle, 0, true), kStatusOk);
        EXPECT_EQ(MemFileSeek(file.handle, c.offset, c.absolute), kStatusOk);
        EXPECT_EQ(MemFileRead(file.handle, 1, &got, &out), kStatusFileReadFailed) << c.offset;
        EXPECT_EQ(got, 0u);
        EXPECT_EQ(MemFileWrite(file.handle, 1, &got, "z"), kStatusFileWriteFailed) << c.offset;
    }
    EXPECT_STREQ(range, "abcd");
    ASSERT_EQ(MemFileSeek(file.handle, 3, true), kStatusOk);
    // 3 - 2 gives position 1, the 'b'. The handle works normally again after the seeks outside the
    // range.
    ASSERT_EQ(MemFileSeek(file.handle, -2, false), kStatusOk);
    EXPECT_EQ(MemFileRead(file.handle, 1, &got, &out), kStatusOk);
    EXPECT_EQ(out, 'b');
}

// A range in a moveable block is locked around each copy and unlocked after.
TEST(MemFile, MoveableBlockIsLockedOnlyAroundCopies)
{
    MemHandle block = MemAllocMoveable(6);
    ASSERT_NE(block, nullptr);
    // The address of a moveable block is used just while the block is locked, so the text is
    // copied in between the lock and the unlock.
    std::memcpy(MemLock(block), "hello", 6);
    MemUnlock(block);

    // The handle is filled in by hand to name a block where the other tests give a plain address.
    // The test owns the block and disposes of it at the end.
    MemFile handle;
    handle.magic = kMemFileMagic;
    handle.mode = kMemFileModeFresh;
    handle.size = 6;
    handle.block = block;
    EXPECT_EQ(MemFileWrite(&handle, 1, nullptr, "j"), kStatusOk);
    // A lock left behind by the write would show here as a count above 0.
    EXPECT_EQ(MemGetLockCount(block), 0u);
    char out[6] = {};
    // The write moved the position to 1, so without this seek the read of six bytes would run past
    // the end.
    ASSERT_EQ(MemFileSeek(&handle, 0, true), kStatusOk);
    EXPECT_EQ(MemFileRead(&handle, 6, nullptr, out), kStatusOk);
    EXPECT_STREQ(out, "jello");
    EXPECT_EQ(MemGetLockCount(block), 0u);
    MemDispose(block);
}

TEST(MemFile, HandleOnAPathUsesTheFileStream)
{
    TempFolder folder;
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, folder.File("data.bin")), kStatusOk);

    MemFile* handle = nullptr;
    ASSERT_EQ(MemFileOpen(&spec, 2, &handle), kStatusOk);
    // The handle was opened with mode 2 but keeps the fresh mode: for a path, the direction is not
    // recorded in this field.
    EXPECT_EQ(handle->mode, kMemFileModeFresh);
    ASSERT_NE(handle->stream, nullptr);
    EXPECT_EQ(MemFileWrite(handle, 6, nullptr, "abcdef"), kStatusOk);
    // Closing comes before the file is read back, so that buffered bytes have reached it.
    MemFileClose(handle);
    EXPECT_EQ(folder.Read("data.bin"), "abcdef");

    ASSERT_EQ(MemFileOpen(&spec, 1, &handle), kStatusOk);
    uint32_t length = 0;
    EXPECT_EQ(MemFileGetLength(handle, &length), kStatusOk);
    EXPECT_EQ(length, 6u);
    char out[8] = {};
    uint32_t got = 0;
    EXPECT_EQ(MemFileSeek(handle, 4, true), kStatusOk);
    // From offset 4 of 6, eight bytes are asked for and two arrive, with the same failure status
    // and count as a short read from memory.
    EXPECT_EQ(MemFileRead(handle, 8, &got, out), kStatusFileReadFailed);
    EXPECT_EQ(got, 2u);
    EXPECT_STREQ(out, "ef");
    MemFileClose(handle);
}
