// The measurement dialogs driven as a modal run answers them: each test's
// run hook calls the dialog's timer handler with a stepped instrument clock
// and presses its buttons, against a scripted instrument.
#include "measuring/Dialogs/MeasureDialog.h"
#include "measuring/Dialogs/MeasureDialogModules.h"
#include "measuring/Dialogs/MoniMeasureDialog.h"
#include "measuring/Library/MeasuringExports.h"
#include "measuring_ui/MeasureUiTestSupport.h"
#include "support/IdlePaints.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/DataSet/MeasuredCharts.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Resources/Languages.h"
#include "foundation/System/PlatformServices.h"
#include "measuring/Clock/MeasuringClock.h"
#include "support/TempFolder.h"
#include "ui/Windows/UiHooks.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QImage>
#include <QWidget>

#include <lcms2.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps one QApplication alive for the whole test program: googletest calls SetUp before the first
// test and TearDown after the last, so widgets in the tests can count on it.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication takes argc by reference and keeps using argv, so both must live as long as
        // the application object. Static storage gives them that; locals would be gone once SetUp
        // returns.
        static int argc = 1;
        static char name[] = "measuring_ui_tests";
        static char* argv[] = {name, nullptr};
        // When an application already exists, application_ stays null and TearDown deletes
        // nothing, so an instance created elsewhere is left to its owner.
        if (QApplication::instance() == nullptr) application_ = new QApplication(argc, argv);
        screenshot_test::SteadyCarets();
    }
    void TearDown() override { delete application_; }

private:
    QApplication* application_ = nullptr;
};
// The initializer runs before main, so the environment is registered before the tests start.
// googletest takes ownership of the pointer, which is why it is not deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A sum of durations, not a number of beeps: one beep of 0.3 s adds 3. The fixture sets it back to
// 0 before each test.
int g_beeps = 0;

// Counts the beeps in tenths of a second.
class BeepCounter : public PlatformServices {
public:
    void Beep(int tenths) override { g_beeps += tenths; }
};

// An instrument whose readings come from a queue of results; an empty queue
// reads a Lab colour made from a counter.
class ScriptedInstrument : public TDevice {
public:
    // The module name can change the outcome of a run: with "DeviceStripola" DeviceMeasureChart
    // writes no INSTRUMENTATION attribute, with the default name it does.
    explicit ScriptedInstrument(const char* module = "DeviceScripted") : TDevice(module) {}
    StatusCode CheckMode(int32_t) override { return kStatusOk; }
    bool IsEventPending() override { return eventPending; }
    // Counts the attempt before returning the status, so failed triggers are counted too and a
    // test can see how often the dialog retries. The cursor is sampled at this moment because the
    // dialog has changed it back by the time the tick is over.
    StatusCode Trigger() override
    {
        ++triggers;
        cursorAtTrigger = dialog != nullptr ? dialog->GetCursorKind() : 0;
        return triggerStatus;
    }
    // Takes one status from the queue for each call. A failure leaves the colour and the counter
    // alone, so the next good reading carries on the series without a gap: reading 0 is Lab (10,
    // 0, 0), reading 3 is (13, -3, 6). A test can therefore tell from a patch's L which reading
    // landed there.
    StatusCode GetColor(ColorDataType, ColorValue* color) override
    {
        ++reads;
        StatusCode status = kStatusOk;
        if (!results.empty()) {
            status = results.front();
            results.pop_front();
        }
        if (status != kStatusOk) return status;
        *color = ColorValue{};
        color->type = kColorLab;
        color->values[0] = 10.0 + stored;
        color->values[1] = -stored;
        color->values[2] = 2.0 * stored;
        ++stored;
        return kStatusOk;
    }
    // Ignores the results queue and succeeds each time. Band b of reading n is 0.2 + 0.01 * b +
    // 0.05 * n, so the second reading (n = 1) has 0.25 in band 0.
    StatusCode GetSpectrum(Spectrum* spectrum) override
    {
        ++reads;
        for (int b = 0; b < kSpectrumBands; ++b) (*spectrum)[size_t(b)] = 0.2 + 0.01 * b + 0.05 * stored;
        ++stored;
        return kStatusOk;
    }
    // Holds double quotes, a tab and a degree sign in UTF-8 on purpose: the attribute must keep
    // them as they are, while the saved chart turns the double quotes into single ones.
    StatusCode GetConditionsText(char* buffer, size_t size) override
    {
        std::snprintf(buffer, size, "\"Scripted\"\tD50, 2\xC2\xB0");
        return kStatusOk;
    }

    // Stays as the test sets it; reading a colour does not clear it. While it is true the dialog
    // finds a new measurement on every tick, with no trigger needed.
    bool eventPending = false;
    StatusCode triggerStatus = kStatusOk;
    // Statuses for the coming GetColor calls, the front one first. Once they are used up, reads
    // succeed.
    std::deque<StatusCode> results;
    int triggers = 0;
    // Calls to read, failed ones included; stored counts only the successful ones. The difference
    // between the two shows the retries.
    int reads = 0;
    int stored = 0;
    int32_t cursorAtTrigger = 0;
    // Not owned, and needed only by a test that checks the cursor; while it is null,
    // cursorAtTrigger stays 0.
    TDialog* dialog = nullptr;
};

// The run hook calls the current test's script with the opened dialog.
std::function<int32_t(TMeasureDialog*)> g_measureScript;

// Takes the place of the modal loop, so the script decides when time passes and which button is
// pressed. The cast needs the dialog to be a TMeasureDialog, which holds for the dialogs run under
// this fixture. Without a script the run ends at once with 0.
int32_t RunMeasureScript(TDialog* dialog)
{
    return g_measureScript ? g_measureScript(static_cast<TMeasureDialog*>(TickedByHand(dialog))) : 0;
}

// Fills the first four channels with (i * 13 + c * 29) % 100 and leaves the rest 0. Patch 2 thus
// starts with 26 in channel 0, whereas the scripted instrument's third reading would put 12 there,
// so a test can tell an untouched patch from a measured one.
SetPtr MakeChart(ColorDataType space, int32_t count, int32_t rowLength)
{
    SetPtr set(DataSetCreate(space, count, rowLength));
    for (int32_t i = 0; i < count; ++i) {
        double v[kColorValueChannels] = {};
        for (int c = 0; c < 4; ++c) v[c] = (i * 13 + c * 29) % 100;
        DataSetSetColor(set.get(), i, v);
    }
    return set;
}

// Gives each test a clock that moves only in steps, the script as modal loop and a beep counter in
// place of the platform's. These are process-wide settings, so TearDown has to undo them before
// the next test.
class MeasureDialogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now = 1000;
        g_beeps = 0;
        MeasureClockSetTestClock(SteppedNow, SteppedSleep);
        previousRun_ = UiSetRunModalHook(RunMeasureScript);
        PlatformInstall(&beeps_);
    }
    void TearDown() override
    {
        // Scripts capture locals of the test body by reference, and those are gone by now, so the
        // script is dropped before anything else could call it.
        g_measureScript = nullptr;
        UiSetRunModalHook(previousRun_);
        // The platform holds a pointer to beeps_, a member of this fixture, so it must be taken
        // out before the fixture is destroyed.
        PlatformInstall(nullptr);
        MeasureClockSetTestClock(nullptr, nullptr);
    }
    UiRunModalHook previousRun_ = nullptr;
    BeepCounter beeps_;
};

double Channel(const ColorDataSet* set, int32_t index, int channel)
{
    double v[kColorValueChannels] = {};
    DataSetGetColor(set, index, v);
    return v[channel];
}

} // namespace

// Finishing and closing are two separate ticks: the first sets the finished state with the window
// still open, the second closes it. The run then counts as a success although no patch was
// measured.
TEST_F(MeasureDialogRun, AnEmptyChartFinishesOnTheFirstTickAndClosesOnTheNext)
{
    SetPtr chart = MakeChart(kColorLab, 0, 1);
    ScriptedInstrument instrument;
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetDevice(&instrument);
    ASSERT_EQ(dialog.SetChart(chart.get(), nullptr), kStatusOk);
    g_measureScript = [](TMeasureDialog* d) {
        // Navigation has nothing to move to.
        d->ItemHit(nullptr, 7);
        // Both ">" and "<<" must leave the position at 0, since a chart without patches has no
        // other valid one.
        d->ItemHit(nullptr, 5);
        EXPECT_EQ(d->GetCurrent(), 0);
        d->OnIdle(nullptr);
        EXPECT_EQ(d->GetState(), uint32_t(kMeasureFinished));
        EXPECT_TRUE(d->IsOpen());
        d->OnIdle(nullptr);
        EXPECT_FALSE(d->IsOpen());
        return 0;
    };
    // The script returns 0 here and also in the runs that end as kStatusCancelled, so the result
    // comes from how far the dialog got and not from the hook's return value.
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(instrument.triggers, 0);
}

TEST_F(MeasureDialogRun, MeasuresEveryPatchIntoTheChartAndShowsUnmeasuredOnesPale)
{
    // A CMYK chart: before measuring it holds pale Lab placeholders.
    SetPtr chart = MakeChart(kColorCMYK, 6, 3);
    // Has to be read before SetChart, which replaces the CMYK values in the chart itself with pale
    // Lab colours. Afterwards the device colour could no longer be fetched from it.
    ColorValue first{};
    DataSetGetColorValue(chart.get(), 0, &first);
    double pale[kColorValueChannels] = {};
    ConvertPale(kColorCMYK, first, kColorLab, pale);
    ScriptedInstrument instrument;
    instrument.eventPending = true;
    TMeasureDialog dialog(kTextMeasurePromptInstrument);
    dialog.SetDevice(&instrument);
    ASSERT_EQ(dialog.SetChart(chart.get(), "chart.txt"), kStatusOk);
    // The chart handed in was converted in place, not a copy of it, so the caller sees the Lab
    // placeholders as well.
    EXPECT_EQ(DataSetGetColorSpace(chart.get()), kColorLab);
    EXPECT_NEAR(Channel(chart.get(), 0, 0), pale[0], 1e-9);
    EXPECT_STREQ(dialog.GetChartTitle(), "chart.txt");
    g_measureScript = [&](TMeasureDialog* d) {
        EXPECT_EQ(ItemText(d, 2), LangGetString(kTextMeasurePromptInstrument));
        // The default buttons are hidden: only the instrument measures.
        EXPECT_FALSE(d->IsItemEnabled(3));
        // The first tick finds the measurement; every later one stores it and
        // finds the next.
        EXPECT_EQ(Tick(d, 4), 4);
        EXPECT_EQ(d->GetCurrent(), 3);
        // Far more ticks than the three remaining patches and the closing need, so the run reaches
        // its end by itself.
        Tick(d, 100);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(instrument.stored, 6);
    // Reading i has L = 10 + i, so this checks the order of the patches as well as the fact that
    // each was measured.
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Channel(chart.get(), i, 0), 10.0 + i) << i;
    EXPECT_EQ(instrument.triggers, 0);
    EXPECT_TRUE(dialog.ReachedEnd());
}

TEST_F(MeasureDialogRun, AWindowClosedBeforeTheLastPatchIsNoResultAndGetsNoAttributes)
{
    SetPtr chart = MakeChart(kColorLab, 5, 5);
    ScriptedInstrument instrument;
    instrument.eventPending = true;
    // The caller keeps its own reference: DeviceMeasureChart runs the dialog without using that
    // reference up, so each dialog made with new here is released after its run.
    auto* dialog = new TMeasureDialog(kTextMeasurePromptStart);
    g_measureScript = [](TMeasureDialog* d) {
        Tick(d, 3);  // two patches stored
        d->Close();
        return 0;
    };
    // Ending early is reported as cancelled, but the two readings already taken stay in the chart.
    // Patch 1 holds 11 from reading 1, patch 2 still holds the 26 from MakeChart. Only the
    // attributes that would mark the chart as measured are held back.
    EXPECT_EQ(DeviceMeasureChart(dialog, &instrument, "Scripted", nullptr, nullptr, chart.get(), nullptr, nullptr),
              kStatusCancelled);
    EXPECT_EQ(instrument.stored, 2);
    EXPECT_EQ(Channel(chart.get(), 1, 0), 11.0);
    EXPECT_EQ(Channel(chart.get(), 2, 0), 26.0);  // never measured
    EXPECT_EQ(DataSetGetAttribute(chart.get(), "INSTRUMENTATION", nullptr), nullptr);
    EXPECT_EQ(DataSetGetAttribute(chart.get(), "MEASUREMENT_SOURCE", nullptr), nullptr);
    dialog->Release();

    // A finished run writes both; a time-out from the dialog stays a failure.
    dialog = new TMeasureDialog(kTextMeasurePromptStart);
    g_measureScript = [](TMeasureDialog* d) {
        Tick(d, 100);
        return 0;
    };
    // The same chart is measured again from its first patch. The instrument's counter goes on from
    // 2, which does not matter here because only the attributes are compared.
    ASSERT_EQ(DeviceMeasureChart(dialog, &instrument, "Scripted", nullptr, nullptr, chart.get(), nullptr, nullptr),
              kStatusOk);
    EXPECT_STREQ(DataSetGetAttribute(chart.get(), "INSTRUMENTATION", nullptr), "Scripted");
    EXPECT_STREQ(DataSetGetAttribute(chart.get(), "MEASUREMENT_SOURCE", nullptr), "\"Scripted\"\tD50, 2\xC2\xB0");
    dialog->Release();

    SetPtr second = MakeChart(kColorLab, 3, 3);
    // This module name is the special case: the instrument name passed in is not written, while
    // the conditions text still is. The script of the run before is still set and finishes this
    // one too.
    ScriptedInstrument stripola("DeviceStripola");
    stripola.eventPending = true;
    dialog = new TMeasureDialog(kTextMeasurePromptStart);
    ASSERT_EQ(DeviceMeasureChart(dialog, &stripola, "Stripola", nullptr, nullptr, second.get(), nullptr, nullptr),
              kStatusOk);
    EXPECT_EQ(DataSetGetAttribute(second.get(), "INSTRUMENTATION", nullptr), nullptr);
    EXPECT_NE(DataSetGetAttribute(second.get(), "MEASUREMENT_SOURCE", nullptr), nullptr);
    dialog->Release();

    // Fails in the preparation step, to show that a status other than a cancel comes back from
    // DeviceMeasureChart unchanged and that no attribute is written for it.
    class TimingOut : public TMeasureDialog {
    public:
        TimingOut() : TMeasureDialog(kTextMeasurePromptStart) {}
        StatusCode PrepareMeasurement() override { return kStatusSerialTimeout; }
    };
    SetPtr third = MakeChart(kColorLab, 3, 3);
    TimingOut timingOut;
    EXPECT_EQ(DeviceMeasureChart(&timingOut, &instrument, "Scripted", nullptr, nullptr, third.get(), nullptr,
                                 nullptr),
              kStatusSerialTimeout);
    EXPECT_EQ(DataSetGetAttribute(third.get(), "MEASUREMENT_SOURCE", nullptr), nullptr);
    // Dialog, instrument and chart are each required; leaving out one of them is refused as an
    // illegal argument.
    EXPECT_EQ(DeviceMeasureChart(nullptr, &instrument, "", nullptr, nullptr, third.get(), nullptr, nullptr),
              kStatusIllegalArgument);
    EXPECT_EQ(DeviceMeasureChart(&timingOut, nullptr, "", nullptr, nullptr, third.get(), nullptr, nullptr),
              kStatusIllegalArgument);
    EXPECT_EQ(DeviceMeasureChart(&timingOut, &instrument, "", nullptr, nullptr, nullptr, nullptr, nullptr),
              kStatusIllegalArgument);
}

TEST_F(MeasureDialogRun, ATransmissionErrorIsReadOnceMoreAndASecondAsksToRepeat)
{
    SetPtr chart = MakeChart(kColorLab, 4, 4);
    ScriptedInstrument instrument;
    instrument.eventPending = true;
    // Two pairs of reads. The first pair fails and then succeeds, which the dialog settles by
    // itself; the second fails twice, which uses up its one retry.
    instrument.results = {kStatusMeasureTransmission, kStatusOk,
                          kStatusMeasureTransmission, kStatusMeasureTransmission};
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetDevice(&instrument);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [&](TMeasureDialog* d) {
        Tick(d, 2);  // pending, then stored after one retry
        EXPECT_EQ(d->GetCurrent(), 1);
        EXPECT_EQ(instrument.reads, 2);
        EXPECT_EQ(g_beeps, 0);
        // The retry happens within the same tick, so this single tick raises the reads from 2 to
        // 4. The patch at hand stays 1, so the repeated measurement will go to the patch that
        // failed.
        Tick(d, 1);  // both reads fail: the patch stays and the user is asked
        EXPECT_EQ(instrument.reads, 4);
        EXPECT_EQ(d->GetCurrent(), 1);
        EXPECT_EQ(ItemText(d, 2), "Repeat the last patch...");
        EXPECT_EQ(g_beeps, 3);  // 0.3 s
        // No automatic trigger is armed after the failure: the dialog waits for the user to repeat
        // the patch.
        EXPECT_FALSE(d->HasDeadline());
        d->Close();
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
}

// In wedge mode a reading goes to the patch with the next wedge name, not to the next index. With
// the names stored as A2, A1, K10, reading 0 lands in patch 1 and reading 1 in patch 0. The third
// reading is for A3, which the chart lacks, so it must not fall into K10 instead.
TEST_F(MeasureDialogRun, MissingWedgePatchIsRefusedAndAskedAgain)
{
    SetPtr chart(DataSetCreate(kColorLab, 3, 3));
    DataSetSetAttribute(chart.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
    DataSetSetPatchName(chart.get(), 0, "A2");
    DataSetSetPatchName(chart.get(), 1, "A1");
    DataSetSetPatchName(chart.get(), 2, "K10");  // A3 is missing
    ScriptedInstrument instrument;
    instrument.eventPending = true;
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetDevice(&instrument);
    dialog.SetWedgeMode(true);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [&](TMeasureDialog* d) {
        // One tick to find the measurement and two to store A1 and A2; from the fourth on, the
        // readings are for the missing A3.
        Tick(d, 4);
        EXPECT_EQ(Channel(chart.get(), 1, 0), 10.0);  // A1 went to patch 1
        EXPECT_EQ(Channel(chart.get(), 0, 0), 11.0);
        Tick(d, 2);
        // The position stays at 2 however many readings arrive, because a refused reading does not
        // move the dialog on.
        EXPECT_EQ(d->GetCurrent(), 2);
        EXPECT_EQ(ItemText(d, 2), "Repeat the last patch...");
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(MeasureDialogRun, NavigationByPatchAndRow)
{
    SetPtr chart = MakeChart(kColorLab, 10, 4);
    ScriptedInstrument instrument;
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetDevice(&instrument);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [](TMeasureDialog* d) {
        // Rows of 4 in 10 patches start at 0, 4 and 8. Item 7 steps forward and 6 back, both
        // stopping at the ends. Item 8 goes to the next row start, or to the last patch from the
        // last row (8 to 9). Item 5 goes to the start of its own row (5 to 4), or from a row start
        // to the row before (4 to 0).
        const struct {
            int16_t item;
            int32_t expected;
        } steps[] = {{7, 1}, {7, 2}, {8, 4}, {7, 5}, {5, 4}, {5, 0}, {6, 0}, {8, 4}, {8, 8}, {8, 9},
                     {7, 9}, {5, 8}, {6, 7}, {5, 4}};
        for (const auto& step : steps) {
            d->ItemHit(nullptr, step.item);
            EXPECT_EQ(d->GetCurrent(), step.expected) << "item " << step.item;
            // Moving about by hand must not arm an automatic trigger.
            EXPECT_FALSE(d->HasDeadline());
        }
        // "<<" at patch 1: off for a plain chart, on in wedge mode.
        d->ItemHit(nullptr, 5);
        d->ItemHit(nullptr, 7);
        EXPECT_EQ(d->GetCurrent(), 1);
        EXPECT_FALSE(d->IsItemEnabled(5));
        EXPECT_TRUE(d->IsItemEnabled(6));
        d->SetWedgeMode(true);
        // The buttons are set for a patch when it is shown, so patch 1 is shown again after the
        // mode change before they are checked.
        d->ShowPatch(1);
        EXPECT_TRUE(d->IsItemEnabled(5));
        d->ShowPatch(0);
        EXPECT_FALSE(d->IsItemEnabled(5));
        EXPECT_FALSE(d->IsItemEnabled(6));
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(MeasureDialogRun, RowStartsOfTheSpecialLayouts)
{
    // 264 patches with a row length of 19 have eight rows of 19 and then rows of 22: starts at 133
    // and 152 (8 * 19), then at 174 (152 + 22) and 240 (152 + 4 * 22). The 288, 928 and 10 patch
    // cases are plain multiples of their row length. With a row length of 0, a patch in the middle
    // such as 3 counts as a row start.
    const struct {
        int32_t count, rowLength, index;
        bool start;
    } cases[] = {{264, 19, 150, false}, {264, 19, 151, false}, {264, 19, 152, true}, {264, 19, 174, true},
                 {264, 19, 173, false}, {264, 19, 240, true},  {264, 19, 241, false}, {264, 19, 133, true},
                 {288, 22, 264, true},  {288, 22, 265, false}, {288, 22, 242, true}, {928, 38, 38, true},
                 {928, 38, 39, false},  {10, 4, 8, true},      {10, 0, 3, true}};
    for (const auto& c : cases) {
        SetPtr chart(DataSetCreate(kColorLab, c.count, c.rowLength));
        // Set once more after creation, so that the chart surely has a row length of 0 whatever
        // DataSetCreate makes of that argument.
        if (c.rowLength == 0) DataSetSetRowLength(chart.get(), 0);
        TMeasureDialog dialog(kTextMeasurePromptStart);
        dialog.SetChart(chart.get(), nullptr);
        EXPECT_EQ(dialog.IsRowStart(c.index), c.start) << c.count << "/" << c.rowLength << " @" << c.index;
    }
}

TEST_F(MeasureDialogRun, AutomaticTriggerAfterTheDelayWaitsAtRowStartsAndSurvivesThe32BitWrap)
{
    // 264 patches in rows of 19 (then 22): after patch 150 the next trigger
    // is automatic, after 151 the dialog waits (152 starts a row).
    SetPtr chart(DataSetCreate(kColorLab, 264, 19));
    ScriptedInstrument instrument;
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetDevice(&instrument);
    // Hides none of the buttons, so Start and Stop are there for a run that is driven by triggers.
    dialog.SetHideFlags(0);
    dialog.SetDelay(2000);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [&](TMeasureDialog* d) {
        // eventPending stays false in this test, so a reading can only follow a trigger; walking
        // here with ">" neither triggers nor reads.
        for (int i = 0; i < 150; ++i) d->ItemHit(nullptr, 7);
        EXPECT_EQ(d->GetCurrent(), 150);
        // Just below 2^32 ms: a 32-bit deadline would wrap and fire at once.
        g_now = (uint64_t(1) << 32) - 600;
        d->ItemHit(nullptr, 3);  // Start: trigger on the next tick
        Tick(d, 1);
        EXPECT_EQ(instrument.triggers, 1);
        Tick(d, 1);  // stored; 151 is no row start: armed for now + 2000
        EXPECT_EQ(d->GetCurrent(), 151);
        EXPECT_TRUE(d->HasDeadline());
        // The delay counts from the moment the reading is stored, not from the trigger before it.
        EXPECT_EQ(d->GetDeadline(), g_now + 2000);
        EXPECT_GT(d->GetDeadline(), uint64_t(1) << 32);
        // Three steps of the clock stay short of the 2000 ms and the fourth reaches it, so the
        // trigger must come on that tick and not earlier.
        Tick(d, 3);
        EXPECT_EQ(instrument.triggers, 1);
        Tick(d, 1);
        EXPECT_EQ(instrument.triggers, 2);
        Tick(d, 1);  // stored; 152 starts a row: wait for the user
        EXPECT_EQ(d->GetCurrent(), 152);
        EXPECT_FALSE(d->HasDeadline());
        // Twenty ticks are well beyond the delay; the trigger count staying at 2 shows that the
        // dialog really waits at a row start and is not just slow.
        Tick(d, 20);
        EXPECT_EQ(instrument.triggers, 2);
        // A failing trigger is tried again on every tick, and says why.
        instrument.triggerStatus = kStatusCommunication;
        d->ItemHit(nullptr, 3);
        // The delay does not apply to retries: three ticks give three attempts, which takes the
        // count from 2 to 5.
        Tick(d, 3);
        EXPECT_EQ(instrument.triggers, 5);
        // rfind with position 0 tests whether the text begins with the status message; something
        // else may follow it.
        EXPECT_EQ(ItemText(d, 2).rfind(LangGetString(kStatusCommunication), 0), 0u) << ItemText(d, 2);
        // Stop: no more triggers.
        d->ItemHit(nullptr, 4);
        EXPECT_FALSE(d->HasDeadline());
        Tick(d, 3);
        EXPECT_EQ(instrument.triggers, 5);
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(MeasureDialogRun, WithoutAnInstrumentNothingIsTriggered)
{
    SetPtr chart = MakeChart(kColorLab, 3, 3);
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetHideFlags(0);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [](TMeasureDialog* d) {
        // The buttons are off although no hide flag is set: without an instrument they have
        // nothing to act on.
        EXPECT_FALSE(d->IsItemEnabled(3));
        EXPECT_FALSE(d->IsItemEnabled(4));
        // Nothing started: the window rests once shown.
        QWidget* window = WindowTitled("Measurement");
        EXPECT_NE(window, nullptr);
        // The paints of the window's opening are let through first, so the counter started
        // afterwards sees only what an idle window paints.
        IdlePaintCounter::Settle();
        IdlePaintCounter counter;
        EXPECT_LE(counter.IdleFor(2000)[window], IdlePaintCounter::kHandful) << "painted while idle";
        // ItemHit calls the handler directly and so gets past the disabled button. The dialog
        // itself must do nothing then, and the ticks after it must leave it at patch 0.
        d->ItemHit(nullptr, 3);
        Tick(d, 4);
        EXPECT_EQ(d->GetCurrent(), 0);
        EXPECT_EQ(d->TriggerMeasurement(), kStatusInstrumentNotFound);
        ColorValue color{};
        EXPECT_EQ(d->ReadColor(&color), kStatusInstrumentNotFound);
        d->Close();
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
}

// Two colour spaces are in play: the chart keeps the spectra as read, while the dialog's document
// holds the Lab colours for the grid. This is unlike a CMYK chart, which SetChart converts to Lab.
TEST_F(MeasureDialogRun, ASpectralChartKeepsItsSpectraAndShowsTheirLab)
{
    SetPtr chart(DataSetCreate(kColorSpkt, 2, 2));
    ScriptedInstrument instrument;
    instrument.eventPending = true;
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetDevice(&instrument);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [](TMeasureDialog* d) {
        Tick(d, 100);
        return 0;
    };
    ASSERT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(DataSetGetColorSpace(chart.get()), kColorSpkt);
    double bands[kSpectrumBands] = {};
    DataSetGetValues(chart.get(), 1, bands);
    // Patch 1 holds reading 1: band 0 is 0.2 + 0.05 = 0.25 and band 35 is 0.2 + 0.35 + 0.05 = 0.6.
    EXPECT_NEAR(bands[0], 0.25, 1e-12);
    EXPECT_NEAR(bands[35], 0.6, 1e-12);
    Spectrum spectrum{};
    std::copy(bands, bands + kSpectrumBands, spectrum.begin());
    // The expected Lab is computed from the stored bands, so it follows from what the chart really
    // holds and not from the formula of the instrument.
    double lab[3] = {};
    SpectrumToColor(&spectrum, nullptr, nullptr, kColorLab, lab);
    double shown[kColorValueChannels] = {};
    ASSERT_NE(dialog.GetDocument(), nullptr);
    dialog.GetDocument()->GetColor(1, shown);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], lab[c], 1e-9);
}

// Two charts work together: the reference supplies the RGB colour shown for each patch, the chart
// receives the Lab reading at the same index. The colour must be on the screen and settled before
// the trigger, or the instrument would measure the patch before.
TEST_F(MeasureDialogRun, MonitorFieldShowsEachReferencePatchBeforeItsTrigger)
{
    SetPtr reference(DataSetCreate(kColorRGB, 3, 3));
    const double rgb[3][kColorValueChannels] = {{255, 0, 0}, {0, 128, 255}, {10, 20, 30}};
    for (int i = 0; i < 3; ++i) DataSetSetColor(reference.get(), i, rgb[i]);
    SetPtr chart(DataSetCreate(kColorLab, 3, 3));
    ScriptedInstrument instrument;
    TMoniMeasureDialog dialog;
    // Lets Trigger look at the dialog's cursor at the very moment of measuring.
    instrument.dialog = &dialog;
    dialog.SetDevice(&instrument);
    ASSERT_EQ(dialog.SetReference(reference.get(), nullptr), kStatusOk);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [&](TMeasureDialog* d) {
        auto* moni = static_cast<TMoniMeasureDialog*>(d);
        EXPECT_EQ(ItemText(d, 2), "Position the instrument on the monitor.");
        EXPECT_EQ(moni->GetShownColor(), (GfxColor{255, 0, 0}));
        EXPECT_TRUE(moni->GetBackground().IsOpen());
        EXPECT_TRUE(d->IsItemEnabled(3));  // Start and Stop are shown
        // Navigating repaints the field and waits for it to settle.
        const uint64_t before = g_now;
        d->ItemHit(nullptr, 7);
        EXPECT_EQ(moni->GetShownColor(), (GfxColor{0, 128, 255}));
        // The dialog waits through the stepped clock, so the settling time shows up as an exact
        // advance of g_now and costs the test no real time.
        EXPECT_EQ(g_now - before, kMoniSettleMs);
        // Back to patch 0, so that the run started next covers all three patches.
        d->ItemHit(nullptr, 6);
        d->ItemHit(nullptr, 3);
        Tick(d, 1);
        EXPECT_EQ(instrument.triggers, 1);
        EXPECT_EQ(instrument.cursorAtTrigger, -2);  // no cursor over the field
        // Once the trigger is done the cursor is given back, so the user can work with the dialog
        // between measurements.
        EXPECT_EQ(d->GetCursorKind(), 0);
        Tick(d, 1);  // stored, next patch shown and armed at once
        EXPECT_TRUE(d->HasDeadline());
        // A deadline of 0 is a real one that has already passed, so the next tick triggers without
        // a delay. HasDeadline is what tells it from having no deadline at all.
        EXPECT_EQ(d->GetDeadline(), 0u);
        Tick(d, 20);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(instrument.stored, 3);
    // The last patch's colour is still the one remembered after the run, which shows that the
    // field went through the whole reference.
    EXPECT_EQ(dialog.GetShownColor(), (GfxColor{10, 20, 30}));
    EXPECT_FALSE(dialog.GetBackground().IsOpen() && dialog.IsOpen());
}

// Without a reference there is no colour to show, and a reading would belong to nothing. The
// dialog therefore refuses the trigger itself, and the instrument is not reached even though Start
// was pressed.
TEST_F(MeasureDialogRun, MonitorWithoutReferenceNeverTriggers)
{
    SetPtr chart(DataSetCreate(kColorLab, 2, 2));
    ScriptedInstrument instrument;
    TMoniMeasureDialog dialog;
    dialog.SetDevice(&instrument);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [&](TMeasureDialog* d) {
        d->ItemHit(nullptr, 3);
        Tick(d, 5);
        EXPECT_EQ(instrument.triggers, 0);
        EXPECT_NE(d->TriggerMeasurement(), kStatusOk);
        d->Close();
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);
}

// Needs neither the clock nor the run hook, as nothing runs modally; the application from the
// environment is enough.
TEST(BackgroundDialog, CoversTheScreenAndAnUnknownScreenIsEmpty)
{
    TBackgroundDialog background;
    ASSERT_EQ(background.Create(0, nullptr, 0), kStatusOk);
    GfxRect rect{};
    background.GetWindowRect(&rect);
    GfxRect screen{};
    GfxGetScreenRect(&screen);
    EXPECT_EQ(rect.right - rect.left, screen.right - screen.left);
    const GfxColor grey{128, 128, 128};
    background.SetColor(&grey);
    EXPECT_EQ(background.GetBackColor(), grey);
    // A screen number that does not exist is not an error: the call succeeds and the window
    // shrinks to a width of at most 1.
    EXPECT_EQ(background.MoveToScreen(99), kStatusOk);
    background.GetWindowRect(&rect);
    EXPECT_LE(rect.right - rect.left, 1);
}

// The kind set before hiding comes back afterwards. The -2 is the mark of a hidden cursor and not
// the negated kind: the monitor test also reads -2, and there the cursor goes back to 0.
TEST(DialogCursor, HideAndRestore)
{
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetCursorKind(2);
    dialog.HideCursor();
    EXPECT_EQ(dialog.GetCursorKind(), -2);
    dialog.RestoreCursor();
    EXPECT_EQ(dialog.GetCursorKind(), 2);
}

namespace {

// Offers one dialog name for each mode, so that a single module can stand for the good and the bad
// answers a device module may give.
class ModeModule : public TDeviceModuleInterface {
public:
    TDevice* CreateDevice() override { return new ScriptedInstrument(); }
    const char* GetMeasureDialogModuleName(int32_t mode) override
    {
        // The mode is the index, so it has to be 0 to 6. Modes 0 to 3 name dialog modules, 4 names
        // a module that makes no measurement dialog, 5 a name that is not registered, and 6 gives
        // no name at all.
        static const char* const kNames[] = {"MeasureDialog", "StandardMeasureDialog", "MoniMeasureDialog",
                                             "MeasureDialogDotrel", "DeviceDTP92", "NoSuchDialog", nullptr};
        return kNames[mode];
    }
    const char* GetModuleName() override { return "DeviceScripted"; }
    const char* GetDisplayName() override { return "Scripted"; }
};

} // namespace

TEST(MeasureDialogModules, EachModuleMakesItsDialogAndOnlyDialogModulesAreMade)
{
    OwnComponentManager components;
    // Dialog modules are looked up by name, so they must be registered before NewMeasureDialog or
    // ComponentCreate can find them.
    ASSERT_EQ(RegisterMeasuringModules(), kStatusOk);
    ModeModule module;
    ScriptedInstrument instrument;
    // Modes 0 and 1 differ in the prompt alone, and mode 2 is the only one that gives a monitor
    // dialog.
    const struct {
        int32_t mode;
        bool dialog;
        int32_t prompt;
        bool moni;
    } cases[] = {{0, true, kTextMeasurePromptStart, false}, {1, true, kTextMeasurePromptInstrument, false},
                 {2, true, kTextMeasurePromptStart, true},  {3, true, kTextMeasurePromptStart, false},
                 {4, false, 0, false},                      {5, false, 0, false},
                 {6, false, 0, false}};
    for (const auto& c : cases) {
        // NewMeasureDialog gets no mode as an argument; it depends on the one the instrument was
        // opened with.
        instrument.Open(c.mode, 0);
        // Starts as a non-null value that is no object. A null after the call then proves that
        // NewMeasureDialog cleared the pointer, which an initial null would hide.
        TMeasureDialog* dialog = reinterpret_cast<TMeasureDialog*>(1);
        // Having no dialog for a mode is not a failure at this level: the status is still
        // kStatusOk, and the null pointer is what tells the caller.
        EXPECT_EQ(NewMeasureDialog(&instrument, &module, &dialog), kStatusOk) << c.mode;
        EXPECT_EQ(dialog != nullptr, c.dialog) << c.mode;
        if (dialog == nullptr) continue;
        EXPECT_STREQ(dialog->GetPromptText(0), LangGetString(c.prompt));
        EXPECT_EQ(dynamic_cast<TMoniMeasureDialog*>(dialog) != nullptr, c.moni);
        dialog->Release();
    }
    TMeasureDialog* dialog = nullptr;
    EXPECT_EQ(NewMeasureDialog(nullptr, &module, &dialog), kStatusIllegalArgument);
    // The two missing arguments differ: a null device is an error, a null module just means that
    // there is no dialog.
    EXPECT_EQ(NewMeasureDialog(&instrument, nullptr, &dialog), kStatusOk);
    EXPECT_EQ(dialog, nullptr);
    TDeviceModuleMeasureDialogInterface* dotrel =
        static_cast<TDeviceModuleMeasureDialogInterface*>(ComponentCreate("MeasureDialogDotrel"));
    ASSERT_NE(dotrel, nullptr);
    EXPECT_EQ(dotrel->CreateSetupDialog(&instrument), nullptr);
    dotrel->Release();

    // Without a dialog for its mode a module cannot measure a chart.
    SetPtr chart(DataSetCreate(kColorLab, 2, 2));
    // Here the missing dialog does become an error, since a chart cannot be measured without one.
    // The two calls after it leave out the chart and then the module.
    EXPECT_EQ(DoMeasureChart(&module, 4, 0, nullptr, nullptr, chart.get(), nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(DoMeasureChart(&module, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(DoMeasureChart(nullptr, 0, 0, nullptr, nullptr, chart.get(), nullptr, nullptr), kStatusIllegalArgument);
}


TEST_F(MeasureDialogRun, ScreenshotOfAPartlyMeasuredChart)
{
    // A CMYK chart shown pale, its first eight patches measured.
    SetPtr chart(DataSetCreate(kColorCMYK, 24, 6));
    for (int32_t i = 0; i < 24; ++i) {
        const double cmyk[kColorValueChannels] = {double(i % 6) * 20, double(i / 6) * 30, double(i % 3) * 40, 0};
        DataSetSetColor(chart.get(), i, cmyk);
    }
    ScriptedInstrument instrument;
    instrument.eventPending = true;
    TMeasureDialog dialog(kTextMeasurePromptStart);
    dialog.SetDevice(&instrument);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [](TMeasureDialog* d) {
        // The first tick finds the measurement and the next eight store one patch each, which
        // leaves 16 of the 24 patches pale.
        Tick(d, 9);
        // Lets the paints that the ticks asked for happen before the window is compared.
        QApplication::processEvents();
        QWidget* window = WindowTitled("Measurement");
        // ASSERT macros leave the function with a plain return, which a lambda returning a number
        // does not allow. A null window is therefore reported here and guarded against by the if
        // below.
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_EQ(DifferingPixels(window, "150-partly-measured.png"), 0);
        }
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
    EXPECT_EQ(instrument.stored, 8);
}

// The patch a measurement dialog is at is framed in its grid. Each move
// with the arrows and each reading moves the frame: the screen then shows
// it whole at the new patch and nothing of it at the old one, as a full
// paint of the window shows it. The monitor's dialog shows the colour field
// over its grid, and also that as a full paint shows it.
TEST_F(MeasureDialogRun, TheFrameOfThePatchAtHandMovesWholeOnTheScreen)
{
    const struct {
        const char* title;
        bool monitor;
    } dialogs[] = {{"Measurement", false}, {"Monitor Measurement", true}};
    for (const auto& kind : dialogs) {
        SCOPED_TRACE(kind.title);
        SetPtr reference = MakeChart(kColorRGB, 12, 4), chart = MakeChart(kColorLab, 12, 4);
        ScriptedInstrument instrument;
        TMeasureDialog plain(kTextMeasurePromptStart);
        TMoniMeasureDialog monitor;
        // Both dialogs are built in each round, but only the chosen one gets the device and the
        // charts and is run.
        TMeasureDialog& dialog = kind.monitor ? monitor : plain;
        dialog.SetDevice(&instrument);
        dialog.SetReference(reference.get(), nullptr);
        dialog.SetChart(chart.get(), nullptr);
        g_measureScript = [&](TMeasureDialog* d) {
            QWidget* window = WindowTitled(kind.title);
            EXPECT_NE(window, nullptr);
            if (window == nullptr) {
                d->Close();
                return 0;
            }
            // ">", ">>", "<", "<<", then a reading.
            for (const int16_t item : {7, 8, 6, 5, 0}) {
                const int32_t before = d->GetCurrent();
                if (item != 0) {
                    d->ItemHit(nullptr, item);
                } else {
                    // Pending just for these two ticks, one to find the measurement and one to
                    // store it, so that exactly one patch is read.
                    instrument.eventPending = true;
                    Tick(d, 2);
                    instrument.eventPending = false;
                }
                EXPECT_NE(d->GetCurrent(), before) << item;
                EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0) << item;
                GfxRect patch{};
                d->GetPatchRect(d->GetCurrent(), &patch);
                // In the monitor dialog the colour field covers the grid, so no whole frame can be
                // seen there; the comparison with a full paint above still applies.
                if (!kind.monitor) {
                    EXPECT_TRUE(FramedWhole(window, patch)) << item;
                }
            }
            d->Close();
            return 0;
        };
        dialog.RunModal(0, nullptr);
    }
}

TEST_F(MeasureDialogRun, ScreenshotsOfTheMonitorDialogAndItsBackground)
{
    SetPtr reference(DataSetCreate(kColorRGB, 4, 4));
    const double rgb[kColorValueChannels] = {40, 160, 90};
    // Patch 1 alone gets a colour, and the script goes there with ">", so the screenshot shows
    // this colour in the field.
    DataSetSetColor(reference.get(), 1, rgb);
    SetPtr chart(DataSetCreate(kColorLab, 4, 4));
    ScriptedInstrument instrument;
    TMoniMeasureDialog dialog;
    dialog.SetDevice(&instrument);
    dialog.SetReference(reference.get(), nullptr);
    dialog.SetChart(chart.get(), nullptr);
    g_measureScript = [](TMeasureDialog* d) {
        d->ItemHit(nullptr, 7);
        QApplication::processEvents();
        QWidget* window = WindowTitled("Monitor Measurement");
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_EQ(DifferingPixels(window, "153-monitor.png"), 0);
            // Counting starts after the comparison, so the paints of showing the patch do not
            // count as idle ones.
            IdlePaintCounter counter;
            EXPECT_LE(counter.IdleFor(2000)[window], IdlePaintCounter::kHandful) << "painted while idle";
        }
        const GfxColor grey{128, 128, 128};
        static_cast<TMoniMeasureDialog*>(d)->GetBackground().SetColor(&grey);
        QApplication::processEvents();
        QWidget* background = WindowTitled("Background");
        EXPECT_NE(background, nullptr);
        if (background != nullptr) {
            EXPECT_TRUE(background->windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(DifferingPixels(background, "827-background.png"), 0);
            IdlePaintCounter counter;
            EXPECT_LE(counter.IdleFor(2000)[background], IdlePaintCounter::kHandful) << "painted while idle";
        }
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

// ---- Real charts -------------------------------------------------------------

namespace {

// This chart and the one below come from system packages; the tests that need them skip themselves
// when the file is absent.
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr const char* kFograStrip = "/usr/share/color/argyll/ref/FograStrip2_2.ti2";
// Charts are written with this precision at most.
constexpr double kWritten = 0.005;

// A LittleCMS handle is a void pointer, which unique_ptr cannot delete by itself. The deleter is
// not called for null, so a failed load needs no special care.
struct It8Free {
    void operator()(void* it8) const { cmsIT8Free(it8); }
};
using It8Ptr = std::unique_ptr<void, It8Free>;

// The chart's device values (CMYK for both charts here).
SetPtr LoadChart(const std::string& path)
{
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetLoadAnyFile(path.c_str(), kColorCMYK, true, false, &set), kStatusOk) << path;
    return SetPtr(set);
}

// The row of a chart read by LittleCMS whose SAMPLE_NAME (SAMPLE_LOC in a
// chart of ArgyllCMS's) is the name; -1.
int RowNamed(cmsHANDLE it8, const std::string& name)
{
    int column = cmsIT8FindDataFormat(it8, "SAMPLE_NAME");
    if (column < 0) column = cmsIT8FindDataFormat(it8, "SAMPLE_LOC");
    if (column < 0) return -1;
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < rows; ++row) {
        const char* text = cmsIT8GetDataRowCol(it8, row, column);
        // Comparing a std::string with a null pointer is undefined, so an empty cell has to be
        // passed over first.
        if (text != nullptr && name == text) return row;
    }
    return -1;
}

double It8Value(cmsHANDLE it8, int row, const char* column)
{
    return cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, column));
}

// Runs DeviceMeasureChart over the chart with the instrument reporting a
// measurement on every tick, and saves the chart; its LittleCMS reading.
It8Ptr MeasureAndSave(TMeasureDialog* dialog, ScriptedInstrument* instrument, ColorDataSet* chart,
                      const TempFolder& folder)
{
    instrument->eventPending = true;
    g_measureScript = [](TMeasureDialog* d) {
        // Above the 1617 patches of the larger chart plus the ticks for finding the first
        // measurement and for closing.
        Tick(d, 5000);
        return 0;
    };
    EXPECT_EQ(DeviceMeasureChart(dialog, instrument, "Scripted Instrument", nullptr, nullptr, chart, nullptr, nullptr),
              kStatusOk);
    const std::string path = folder.File("measured.txt");
    EXPECT_EQ(DataSetSaveFile(chart, nullptr, path.c_str()), kStatusOk);
    return It8Ptr(cmsIT8LoadFromFile(nullptr, path.c_str()));
}

} // namespace

// FOGRA39L as a CMYK chart: before measuring every patch is the pale Lab of
// its CMYK values; measured, every patch holds its reading, and LittleCMS
// reads the saved chart with the instrument's name and conditions (quotes
// kept as single quotes, tab and degree sign as they are).
TEST_F(MeasureDialogRun, Fogra39AsACmykChartIsShownPaleAndMeasuredWhole)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    SetPtr chart = LoadChart(kFogra39);
    ASSERT_TRUE(chart);
    ASSERT_EQ(DataSetGetColorSpace(chart.get()), kColorCMYK);
    const int32_t count = DataSetGetCount(chart.get());
    ASSERT_EQ(count, 1617);
    std::vector<std::array<double, 3>> pale;
    // First, middle and last patch serve as samples. Their pale colours are worked out now,
    // because SetChart below overwrites the CMYK values.
    for (int32_t i : {0, 800, 1616}) {
        ColorValue cmyk{};
        DataSetGetColorValue(chart.get(), i, &cmyk);
        double lab[kColorValueChannels] = {};
        ConvertPale(kColorCMYK, cmyk, kColorLab, lab);
        pale.push_back({lab[0], lab[1], lab[2]});
    }
    ScriptedInstrument instrument;
    TMeasureDialog dialog(kTextMeasurePromptInstrument);
    // This dialog is never run: setting the chart is enough to put the placeholders in, so they
    // can be checked before a reading replaces them.
    ASSERT_EQ(dialog.SetChart(chart.get(), nullptr), kStatusOk);
    EXPECT_EQ(DataSetGetColorSpace(chart.get()), kColorLab);
    int k = 0;
    for (int32_t i : {0, 800, 1616}) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(Channel(chart.get(), i, c), pale[k][c], 1e-9) << i;
        ++k;
    }
    // A pale placeholder is light: a device colour never looks measured.
    EXPECT_GT(Channel(chart.get(), 1616, 0), 55.0);

    TempFolder folder;
    // A fresh instrument starts at reading 0, so that row r of the saved file must hold L = 10 +
    // r.
    ScriptedInstrument measuring;
    auto* run = new TMeasureDialog(kTextMeasurePromptInstrument);
    It8Ptr measured = MeasureAndSave(run, &measuring, chart.get(), folder);
    run->Release();
    ASSERT_TRUE(measured);
    ASSERT_EQ(cmsIT8GetPropertyDbl(measured.get(), "NUMBER_OF_SETS"), count);
    // Row 1616 expects Lab (1626, -1616, 3232). Such values are far outside real colours, so the
    // check also shows that neither storing nor saving clips them.
    for (int row : {0, 1, 800, 1616}) {
        EXPECT_NEAR(It8Value(measured.get(), row, "LAB_L"), 10.0 + row, kWritten) << row;
        EXPECT_NEAR(It8Value(measured.get(), row, "LAB_A"), -row, kWritten) << row;
        EXPECT_NEAR(It8Value(measured.get(), row, "LAB_B"), 2.0 * row, kWritten) << row;
    }
    EXPECT_STREQ(cmsIT8GetProperty(measured.get(), "INSTRUMENTATION"), "Scripted Instrument");
    EXPECT_STREQ(cmsIT8GetProperty(measured.get(), "MEASUREMENT_SOURCE"), "'Scripted'\tD50, 2\xC2\xB0");
}

// The FOGRA media wedge of ArgyllCMS's two-strip chart, labelled with the
// wedge names and marked as a wedge, its second strip stored first: in
// wedge mode the i-th reading lands in the patch bearing the i-th wedge name.
TEST_F(MeasureDialogRun, AFograMediaWedgeTakesEachReadingAtItsWedgeName)
{
    std::ifstream in(kFograStrip);
    if (!in) GTEST_SKIP() << "argyll-ref is not installed";
    std::string line, header;
    std::vector<std::string> rows;
    bool data = false;
    while (std::getline(in, line)) {
        // END_DATA_FORMAT begins with END_DATA as well, so it has to be ruled out, or reading
        // would stop in the header before the first data row.
        if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0) break;
        if (data) {
            rows.push_back(line);
            continue;
        }
        if (line.rfind("NUMBER_OF_FIELDS", 0) == 0) line = "NUMBER_OF_FIELDS 9";
        header += line + "\n";
        // Set after the line has gone into the header, so the rows begin with the line after
        // BEGIN_DATA.
        if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0) data = true;
    }
    // Two strips of 23 patches; the loop below relies on this when it indexes the rows.
    ASSERT_EQ(rows.size(), 46u);
    // "A18".."A23" and "B18".."B23" are the grey steps "K10".."K100" and
    // "G10".."G100" of the wedge.
    std::string text = header.substr(0, header.find("BEGIN_DATA\n"));
    // FORMAT is declared with KEYWORD before it is used, and both go in front of the SAMPLE_LOC
    // declaration, which must be present: insert throws if find does not succeed.
    text.insert(text.find("KEYWORD \"SAMPLE_LOC\""), "KEYWORD \"FORMAT\"\nFORMAT \"FOGRA_MEDIA_WEDGE\"\n");
    text += "BEGIN_DATA\n";
    // Writes rows 23 to 45 first and then 0 to 22, so the order in the file differs from the wedge
    // order. Wedge position 0 ends up at patch 23 and position 45 at patch 22.
    for (int half : {1, 0})
        for (int i = 0; i < 23; ++i) {
            const int wedge = half * 23 + i;
            std::string row = rows[static_cast<size_t>(wedge)];
            // Replaces the text between the first pair of quotes in the row and keeps the quotes
            // themselves, so the rest of the row stays as it was.
            const size_t open = row.find('"'), close = row.find('"', open + 1);
            row.replace(open + 1, close - open - 1, MediaWedgeName(wedge));
            text += row + "\n";
        }
    text += "END_DATA\n";
    TempFolder folder;
    SetPtr chart = LoadChart(folder.Write("wedge.ti2", text));
    ASSERT_TRUE(chart);
    ASSERT_TRUE(DataSetIsMediaWedge(chart.get()));
    EXPECT_EQ(MediaWedgeFindPatch(chart.get(), 0), 23);
    EXPECT_EQ(MediaWedgeFindPatch(chart.get(), 45), 22);

    ScriptedInstrument instrument;
    auto* dialog = new TMeasureDialog(kTextMeasurePromptInstrument);
    dialog->SetWedgeMode(true);
    It8Ptr measured = MeasureAndSave(dialog, &instrument, chart.get(), folder);
    dialog->Release();
    ASSERT_TRUE(measured);
    EXPECT_EQ(instrument.stored, 46);
    // Looks each patch up by name, not by index: the first wedge name must hold L = 10 although it
    // was stored as patch 23. Filling the patches in file order would put 33 there.
    for (int32_t wedge = 0; wedge < 46; ++wedge) {
        const int row = RowNamed(measured.get(), MediaWedgeName(wedge));
        ASSERT_GE(row, 0) << MediaWedgeName(wedge);
        EXPECT_NEAR(It8Value(measured.get(), row, "LAB_L"), 10.0 + wedge, kWritten) << MediaWedgeName(wedge);
    }
}
