// The event record: clearing and time stamp, the shared flags and parameter
// word, the command form, the cursor point and the drop readers.
#include "foundation/Objects/KelEvent.h"

#include "foundation/System/PlatformServices.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the real services so that a test decides what the clock and the cursor report. The
// fields are read at the moment of the call, so a test sets them first and then constructs, resets
// or queries the event.
class FakePlatform : public PlatformServices {
public:
    uint64_t ticks = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    uint64_t TickCount() override { return ticks; }
    void CursorPosition(int32_t* x, int32_t* y) override
    {
        *x = cursorX;
        *y = cursorY;
    }
};

class KelEvent : public ::testing::Test {
protected:
    // The installed pointer refers to a fixture member, so TearDown has to withdraw it before that
    // member is destroyed.
    void SetUp() override { PlatformInstall(&platform); }
    void TearDown() override { PlatformInstall(nullptr); }
    FakePlatform platform;
};

TEST_F(KelEvent, ConstructionAndResetClearEverythingAndStampTheLow32BitsOfTheClock)
{
    // The value needs 33 bits. The event keeps the low 32, so the leading 1 is dropped and
    // 0x23456789 is left. It is set before the event exists because the constructor takes the
    // stamp.
    platform.ticks = 0x1'2345'6789;
    TKelEvent event;
    EXPECT_EQ(event.time, 0x2345'6789u);
    EXPECT_EQ(event.kind, 0);
    EXPECT_EQ(event.target, nullptr);
    EXPECT_EQ(event.GetParameter(), 0);

    int someone = 0;
    // Non-zero values go in first, so that a field which Reset leaves alone shows up in the checks
    // below.
    event.kind = kKelEventScroll;
    event.message = 0x114;
    event.wParam = 3;
    event.lParam = -4;
    event.target = &someone;
    event.SetItem(-2);
    event.SetMenu(305);
    event.SetKey(14);
    event.SetModifiers(2);
    event.SetCommandCode(404);
    event.SetListNotification(kKelListLabelEdited);
    event.SetParameter(12345);
    // Reset takes a new stamp instead of zeroing the time: the upper half is cut off and 0x10
    // remains.
    platform.ticks = 0xFFFF'FFFF'0000'0010;
    event.Reset();
    EXPECT_EQ(event.time, 0x10u);
    EXPECT_EQ(event.kind, 0);
    EXPECT_EQ(event.message, 0u);
    EXPECT_EQ(event.wParam, 0u);
    EXPECT_EQ(event.lParam, 0);
    EXPECT_EQ(event.target, nullptr);
    EXPECT_EQ(event.GetItem(), 0);
    EXPECT_EQ(event.GetMenu(), 0);
    EXPECT_EQ(event.GetKey(), 0);
    EXPECT_EQ(event.GetModifiers(), 0);
    EXPECT_EQ(event.GetCommandCode(), 0);
    EXPECT_EQ(event.GetListNotification(), 0u);
    EXPECT_EQ(event.GetParameter(), 0);
}

TEST_F(KelEvent, FlagsShareTheParameterWord)
{
    TKelEvent event;
    event.SetDoubleClick(true);
    event.SetNotifyCode(kKelNotifySpinUp);
    // Bit 0 is the double click and bits 1 to 3 hold the notify code. Code 3 shifted left by one
    // is 6, and with bit 0 set that gives 7.
    EXPECT_EQ(event.GetParameter(), 0x7);
    event.SetNotifyCode(kKelNotifySpinDown); // replaces bits 1 to 3 only
    EXPECT_EQ(event.GetParameter(), 0x5);
    EXPECT_TRUE(event.IsDoubleClick());
    event.SetDoubleClick(false);
    EXPECT_EQ(event.GetParameter(), 0x4);
    event.SetRightClick(); // bit 1 alone, notify code 2 becomes 3
    EXPECT_EQ(event.GetNotifyCode(), 3u);
    event.SetNotifyCode(9); // wider codes keep to their three bits
    EXPECT_EQ(event.GetParameter(), 0x2);

    event.SetParameter(0x40); // a parameter replaces the flags
    EXPECT_FALSE(event.IsDoubleClick());
    EXPECT_EQ(event.GetNotifyCode(), 0u);
}

TEST_F(KelEvent, InitCommandMakesACommandEvent)
{
    int target = 0;
    TKelEvent event;
    event.InitCommand(&target, 1502, -1);
    EXPECT_EQ(event.kind, kKelEventCommand);
    EXPECT_EQ(event.target, &target);
    EXPECT_EQ(event.GetCommandCode(), 1502);
    EXPECT_EQ(event.GetParameter(), -1);
}

TEST_F(KelEvent, GetMouseIsTheCursorAsAFrameworkPoint)
{
    TKelEvent event;
    // The x coordinate goes into the high 16 bits and y into the low 16, each in two's complement:
    // -3 becomes 0xFFFD and 7 becomes 0x0007.
    platform.cursorX = -3;
    platform.cursorY = 7;
    EXPECT_EQ(event.GetMouse(), 0xFFFD'0007u);
    platform.cursorX = 100;
    // A negative y must be cut to 16 bits before the halves are joined, otherwise its sign bits
    // would overwrite the 0x0064 of x.
    platform.cursorY = -1;
    EXPECT_EQ(event.GetMouse(), 0x0064'FFFFu);
}

TEST_F(KelEvent, FileDropIsReadAndFinishedWithTheEvent)
{
    // The event takes over this allocation through its parameter, so the test must not delete it.
    // The two long paths lie on either side of the limit: 1023 characters and a terminator fill
    // 1024 bytes, one character more does not fit.
    auto* drop = new KelFileDrop{10, -2, {"/tmp/a b.txt", "/x", std::string(1023, 'p'), std::string(1024, 'q')}};
    auto event = std::make_unique<TKelEvent>();
    event->kind = kKelEventDropFiles;
    event->SetParameter(reinterpret_cast<std::intptr_t>(drop));

    EXPECT_EQ(event->GetDroppedFileCount(), 4u);
    std::string path;
    EXPECT_EQ(event->GetDroppedFile(1, &path), kStatusOk);
    EXPECT_EQ(path, "/x");
    EXPECT_EQ(event->GetDroppedFile(2, &path), kStatusOk);
    EXPECT_EQ(path.size(), 1023u);
    EXPECT_EQ(event->GetDroppedFile(3, &path), kStatusSystemCallFailed); // does not fit 1024 bytes
    // Index 4 equals the count, so it is the first one out of range.
    EXPECT_EQ(event->GetDroppedFile(4, &path), kStatusSystemCallFailed);
    uint32_t where = 0;
    EXPECT_EQ(event->GetWhere(&where), kStatusOk);
    EXPECT_EQ(where, 0x000A'FFFEu);
    event.reset(); // frees the drop (checked by the memory checker)

    // A file drop event with a zero parameter has no record: the count is 0 and the readers fail
    // instead of following a null pointer.
    TKelEvent empty;
    empty.kind = kKelEventDropFiles;
    EXPECT_EQ(empty.GetDroppedFileCount(), 0u);
    EXPECT_EQ(empty.GetDroppedFile(0, &path), kStatusSystemCallFailed);
    EXPECT_EQ(empty.GetWhere(&where), kStatusSystemCallFailed);
}

TEST_F(KelEvent, DataDropIsReadFromItsRecord)
{
    const KelDropEntry entries[2] = {{{1, 2, 3}}, {{4, 5, 6}}};
    // This record lives on the stack and the event only borrows it, unlike the file drop, which is
    // freed with its event. Its position is already packed and comes back unchanged.
    KelDropRecord record{0x0001'0002, 2, entries};
    TKelEvent event;
    event.kind = kKelEventDropData;
    event.SetParameter(reinterpret_cast<std::intptr_t>(&record));

    EXPECT_EQ(event.GetDropDataCount(), 2u);
    KelDropEntry entry;
    EXPECT_EQ(event.GetDropData(1, &entry), kStatusOk);
    EXPECT_EQ(entry.words[0], 4u);
    EXPECT_EQ(entry.words[2], 6u);
    EXPECT_EQ(event.GetDropData(2, &entry), kStatusIllegalArgument);
    // Index 0 is valid here, so the null output pointer alone causes the refusal.
    EXPECT_EQ(event.GetDropData(0, nullptr), kStatusIllegalArgument);
    uint32_t where = 0;
    EXPECT_EQ(event.GetWhere(&where), kStatusOk);
    EXPECT_EQ(where, 0x0001'0002u);

    event.SetParameter(0);
    EXPECT_EQ(event.GetDropDataCount(), 0u);
    EXPECT_EQ(event.GetDropData(0, &entry), kStatusGeneralError);
    EXPECT_EQ(event.GetWhere(&where), kStatusGeneralError);
}

TEST_F(KelEvent, OtherKindsNeverTakeTheParameterForADrop)
{
    TKelEvent event;
    // The parameter is not zero, so a test for null would not keep the readers from using it as an
    // address. They have to look at the event kind first.
    event.InitCommand(nullptr, 201, 0x1234); // a command parameter, not an address
    uint32_t where = 0;
    KelDropEntry entry;
    std::string path;
    EXPECT_EQ(event.GetDroppedFileCount(), 0u);
    EXPECT_EQ(event.GetDroppedFile(0, &path), kStatusSystemCallFailed);
    EXPECT_EQ(event.GetDropDataCount(), 0u);
    EXPECT_EQ(event.GetDropData(0, &entry), kStatusGeneralError);
    EXPECT_EQ(event.GetWhere(&where), kStatusIllegalArgument);
}

} // namespace
