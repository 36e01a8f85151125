// The parameter grid and deferred re-runs: one run a quiet second after the
// last edit, typing with "Enable" off, empty fields, unticking "Enable", a
// failing idle re-run, a deadline beyond 32 bits, and the item range.
#include "FilterTestData.h"

#include "support/DecimalCommaLocale.h"
#include "ui/Dialogs/Alerts.h"

#include <limits>

using namespace filter_test;

namespace {

// Drives a filter attached to a document double by clicks, typed fields and idle broadcasts, on a
// clock the tests set by hand. While the filter is enabled, an edit sets a deadline and the first
// idle past it runs the filter; the tests then check run counts, field texts and shown colours
// against a clone of the source. Item 4 is "Enable", item 1 is OK, and the fields from item 13 on
// feed the parameters from 0 on. SetUp leaves the filter open but disabled, so the idle runs start
// with a click on item 4.
class FilterRerun : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = MakeDocumentDouble(LabDocument(20));
        // Cloned before the filter is attached, so it keeps the original colours whatever the
        // document shows later.
        source.reset(document->ShownData()->Clone());
        filter = new TestGridFilter;
        // Readable after it closed: idle and menu dispatches purge closed dialogs.
        filter->Retain();
        // A disabled filter is refused with kStatusCancelled, yet its dialog stays open for the
        // clicks that follow.
        ASSERT_EQ(document->AttachFilter(filter, true), kStatusCancelled);
    }
    void TearDown() override
    {
        // OK may already have closed the dialog. The reference from SetUp goes last, so the purge
        // cannot free the filter before Release.
        if (filter->IsOpen()) filter->Close();
        ProcessEvents();
        KelPurgeObjects();
        filter->Release();
    }
    void IdleAt(uint64_t now)
    {
        clock.now = now;
        KelBroadcastIdle();
    }

    FilterTestClock clock{5000};
    std::unique_ptr<FilterLinkDocument> document;
    DocumentPtr source;
    TestGridFilter* filter = nullptr;
};

TEST_F(FilterRerun, TwoEditsApartGiveOneRunASecondAfterTheLast)
{
    Click(filter, 4);
    ASSERT_EQ(filter->runs, 1);
    Type(filter, 13, "70");
    clock.now += 600;
    Type(filter, 13, "60");
    const uint64_t lastEdit = clock.now;
    // The edits fall at 5000 and 5600. Idle at 6599 is over a second after the first edit but must
    // not run, so the second edit has moved the deadline; 6600 is still too early, 6601 runs.
    for (uint64_t at : {lastEdit + 400, lastEdit + 999, lastEdit + 1000}) {
        IdleAt(at);
        EXPECT_EQ(filter->runs, 1) << at - lastEdit;
    }
    IdleAt(lastEdit + 1001);
    EXPECT_EQ(filter->runs, 2);
    IdleAt(lastEdit + 5000);
    EXPECT_EQ(filter->runs, 2);
    // Worked out from the source, so a second run that built on the first result would differ.
    DocumentPtr expected(Expected(source.get(), 60));
    EXPECT_TRUE(SameColours(document->ShownData(), expected.get()));
}

TEST_F(FilterRerun, TypingWhileDisabledChangesNothingAndOkAppliesOnce)
{
    THandleColor* shown = document->ShownData();
    Type(filter, 13, "50");
    IdleAt(clock.now + 2000);
    EXPECT_EQ(filter->patches, 0);
    EXPECT_EQ(document->ShownData(), shown);
    Click(filter, 1);
    EXPECT_EQ(filter->runs, 1);
    DocumentPtr expected(Expected(source.get(), 50));
    EXPECT_TRUE(SameColours(document->ShownData(), expected.get()));
    EXPECT_FALSE(document->HasFilter());
}

// A field without a number is refused: its parameter stays what it was,
// not 0, and the field shows it again.
TEST_F(FilterRerun, FieldsWithoutANumberKeepTheirParameters)
{
    filter->SetParameter(0, 12);
    filter->SetParameter(1, 13);
    filter->SetItemText(13, "");
    filter->SetItemText(14, "abc");
    filter->SetItemText(15, " 7.5");
    EXPECT_EQ(filter->ReadParameters(), kStatusOk);
    EXPECT_EQ(filter->GetParameter(0), 12);
    EXPECT_EQ(filter->GetParameter(1), 13);
    EXPECT_EQ(filter->GetParameter(2), 7.5);
    char text[32];
    filter->GetItemText(13, text, sizeof text);
    EXPECT_STREQ(text, "12.00");
    filter->GetItemText(14, text, sizeof text);
    EXPECT_STREQ(text, "13.00");
}

TEST_F(FilterRerun, UntickingEnableRestoresTheSource)
{
    filter->SetItemText(13, "50");
    Click(filter, 4);
    EXPECT_EQ(filter->GetItemValue(4), 1);
    EXPECT_TRUE(document->ShowsFilterResult());
    Click(filter, 4);
    EXPECT_EQ(filter->GetItemValue(4), 0);
    EXPECT_TRUE(SameColours(document->ShownData(), source.get()));
    EXPECT_FALSE(document->ShowsFilterResult());
}

TEST_F(FilterRerun, FailingIdleRunIsShownOnce)
{
    MessageBoxRecorder boxes;
    Click(filter, 4);
    filter->switches.failAtPatch = 3;
    Type(filter, 13, "50");
    clock.now += 1001;
    // The broadcast hands back the run's status. The failure uses up the pending re-run, so the
    // next broadcast at the same time finds nothing to do.
    EXPECT_EQ(KelBroadcastIdle(), kStatusMiscError);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(KelBroadcastIdle(), kStatusOk);
    EXPECT_EQ(boxes.shown.size(), 1u);
    // A cancelled idle run stays silent.
    filter->switches.failStatus = kStatusCancelled;
    Type(filter, 13, "40");
    clock.now += 1001;
    EXPECT_EQ(KelBroadcastIdle(), kStatusCancelled);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(FilterRerun, DeadlineBeyond32Bits)
{
    Click(filter, 4);
    const uint64_t wrap = uint64_t(1) << 32;
    clock.now = wrap - 300;
    filter->ScheduleApply();
    // The deadline is wrap + 700. Cut to 32 bits it would be 700, and the idle at wrap - 1 would
    // already run.
    for (uint64_t at : {wrap - 1, wrap + 1, wrap + 700}) {
        IdleAt(at);
        EXPECT_EQ(filter->runs, 1) << at;
    }
    IdleAt(wrap + 701);
    EXPECT_EQ(filter->runs, 2);
    // Without a pending re-run nothing fires, whatever the time.
    for (uint64_t at : {wrap - 1, wrap + uint64_t(0xFFFFFFFF), std::numeric_limits<uint64_t>::max()}) {
        IdleAt(at);
        EXPECT_EQ(filter->runs, 2) << at;
    }
    // A run cancels a pending re-run.
    clock.now = 10000;
    filter->ScheduleApply();
    EXPECT_EQ(filter->Apply(), kStatusOk);
    EXPECT_FALSE(filter->IsRerunPending());
}

TEST_F(FilterRerun, ItemRangeFitsTheThirtyParameters)
{
    TCGenericFilterDialog grid;
    EXPECT_EQ(grid.GetFirstItem(), 21);
    EXPECT_EQ(grid.GetLastItem(), 36);
    EXPECT_FALSE(grid.IsEnabled());
    // Both ends count, so 1..30 fits and 1..31 has one item too many. The length of -32768..32767
    // is 65536, which is 0 in 16 bits and must still be refused. Each refusal is checked against
    // the range the rows before it left, here 1..30.
    const struct {
        int16_t first, last;
        StatusCode status;
    } cases[] = {{13, 20, kStatusOk}, {1, 30, kStatusOk}, {1, 31, kStatusIllegalArgument},
                 {20, 13, kStatusIllegalArgument}, {-32768, 32767, kStatusIllegalArgument}, {7, 7, kStatusOk}};
    for (const auto& c : cases) {
        const int16_t first = grid.GetFirstItem(), last = grid.GetLastItem();
        EXPECT_EQ(grid.SetItemRange(c.first, c.last), c.status) << c.first << ".." << c.last;
        if (c.status != kStatusOk) {
            EXPECT_EQ(grid.GetFirstItem(), first);
            EXPECT_EQ(grid.GetLastItem(), last);
        }
    }
}

TEST_F(FilterRerun, FieldsUseTheFormatWhateverTheLocale)
{
    DecimalCommaLocale comma;
    filter->SetParameter(0, 0.5);
    filter->SetParameter(1, -12.254);
    EXPECT_EQ(filter->WriteParameters(), kStatusOk);
    char text[32];
    filter->GetItemText(13, text, sizeof text);
    EXPECT_STREQ(text, " 0.50");
    filter->GetItemText(14, text, sizeof text);
    EXPECT_STREQ(text, "-12.25");
    // Reading takes the two decimals in the field, so -12.254 comes back as -12.25.
    filter->ReadParameters();
    EXPECT_EQ(filter->GetParameter(0), 0.5);
    EXPECT_EQ(filter->GetParameter(1), -12.25);
    // The program's own writing schedules no re-run.
    EXPECT_FALSE(filter->IsRerunPending());
}

} // namespace
