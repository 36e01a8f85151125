// The strip-reading dialogs against the X-Rite simulator's strip personality:
// in memory with the stepped instrument clock for the set-up transcripts and
// the strip runs, and once through the real driver on a pty. LittleCMS checks
// the DTP41's XYZ lines, the FOGRA media wedge of ArgyllCMS's references
// gives the wedge run its readings.
#include "measuring/Dialogs/StripDialogs.h"
#include "measuring/Dialogs/StripReplies.h"

#include "colordata/DataSet/MeasuredCharts.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Resources/Languages.h"
#include "measuring/Library/MeasuringExports.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/PlatformServices.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/XRite/XRiteDevice.h"
#include "measuring_ui/MeasureUiTestSupport.h"
#include "support/IdlePaints.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "sim/SimClock.h"
#include "sim/SimPorts.h"
#include "support/ArgyllReference.h"
#include "support/ArgyllSpec2cie.h"
#include "support/TempFolder.h"
#include "sim/XRiteSimulator.h"
#include "sim/XRiteStripSim.h"
#include "ui/Windows/UiHooks.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QApplication>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An instrument in memory that speaks through the strip personality: every
// command's answer and every pulled strip join one input stream, which the
// dialog reads up to its terminators as it would a serial line.
class StripInstrument : public TDevice {
public:
    // The mode goes into the base class's mode_, the flag picks the personality. The DTP41 tests
    // rely on the mode: 2 and 5 bring the longer transmission geometry and an enabled Setup
    // button, 0 and 3 do not.
    StripInstrument(const char* module, bool dtp41, int32_t mode = 0) : TDevice(module), sim(dtp41) { mode_ = mode; }
    StatusCode SendCommand(const char* command) override
    {
        std::string text = command;
        // The closing carriage return is cut off, so the transcript and the personality see bare
        // command text such as "00DP", and the expected lists in the tests need no line ends.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        commands.push_back(text);
        // The answer is queued at once, behind whatever is still unread. A reply the dialog fails
        // to consume would therefore be read in place of the next strip.
        input += sim.Reply(text);
        return kStatusOk;
    }
    StatusCode ReadReply(char* buffer, int32_t size) override { return ReadUntil(buffer, ">", size); }
    // Reads the queue up to and including the first terminator. The buffer is emptied first, so a
    // caller that gets an error finds an empty string and not an older reply.
    StatusCode ReadUntil(char* buffer, const char* terminator, int32_t size) override
    {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        const size_t at = input.find(terminator);
        // Without the terminator the call fails at once instead of waiting, and the partial text
        // is thrown away, so a broken reply cannot run into the next one. The test clock does not
        // move here.
        if (at == std::string::npos) {
            input.clear();
            return kStatusSerialTimeout;
        }
        const std::string text = input.substr(0, at + std::strlen(terminator));
        input.erase(0, text.size());
        // A null buffer means read and discard: the text has already left the queue, and its size
        // no longer matters.
        if (buffer == nullptr) return kStatusOk;
        // One byte more than the text is needed for the NUL. A reply that does not fit is still
        // consumed, and the buffer stays the empty string set above.
        if (text.size() + 1 > size_t(size)) return kStatusSerialUnexpectedData;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return kStatusOk;
    }
    // Any unread byte counts as an event, whether or not a whole line has arrived.
    bool IsEventPending() override { return !input.empty(); }
    // Drops unread replies and strips alike, so a strip must be pulled after the set-up has
    // flushed. The count lets the tests demand exactly one flush per set-up.
    StatusCode Flush() override
    {
        input.clear();
        ++flushes;
        return kStatusOk;
    }
    // Nothing is really closed. The count shows whether a set-up gave up on the device: it stays 0
    // after a good one and is 1 when no chart was given.
    StatusCode Close() override
    {
        ++closes;
        return kStatusOk;
    }
    // Stands for the operator pulling a strip: the text waits in the queue until the dialog's next
    // ticks read it.
    void Pull(const std::string& text) { input += text; }

    XRiteStripPersonality sim;
    std::vector<std::string> commands;
    std::string input;
    int flushes = 0;
    int closes = 0;
};

// Sums the lengths of the beeps, not their number. In the runs below a stored strip adds 1 and a
// strip to be remeasured adds 3.
int g_stripBeeps = 0;
class StripBeepCounter : public PlatformServices {
public:
    void Beep(int tenths) override { g_stripBeeps += tenths; }
};

std::function<int32_t(TMeasureDialog*)> g_stripScript;
// Takes the place of the modal loop: RunModal hands the dialog over and the test's script ticks
// it, clicks its items and closes it. The cast holds because the fixture's tests run nothing but
// measure dialogs. With no script set it returns 0 at once.
int32_t RunStripScript(TDialog* dialog) { return g_stripScript ? g_stripScript(static_cast<TMeasureDialog*>(TickedByHand(dialog))) : 0; }

UiButton g_answer = UiButton::Ok;
int g_stripBoxes = 0;
// Answers a message box with g_answer, so no test waits for a user, and counts it, so a test can
// tell that the question was really asked.
UiButton AnswerStripBox(const UiMessageBoxRequest&)
{
    ++g_stripBoxes;
    return g_answer;
}

class StripDialogRun : public ::testing::Test {
protected:
    // Puts the globals back to known values before installing the hooks, since they outlive a
    // single test. The hooks found here are kept so that TearDown can put them back.
    void SetUp() override
    {
        g_now = 1000;
        g_stripBeeps = 0;
        g_stripBoxes = 0;
        g_answer = UiButton::Ok;
        MeasureClockSetTestClock(SteppedNow, SteppedSleep);
        previousRun_ = UiSetRunModalHook(RunStripScript);
        previousBox_ = UiSetMessageBoxHook(AnswerStripBox);
        PlatformInstall(&beeps_);
    }
    void TearDown() override
    {
        // The script captures local variables of the test body by reference, and these are gone by
        // now. Clearing it keeps a later dialog from running it.
        g_stripScript = nullptr;
        UiSetRunModalHook(previousRun_);
        UiSetMessageBoxHook(previousBox_);
        // The platform was given a pointer to a member of this fixture, so it has to let go before
        // the fixture is destroyed.
        PlatformInstall(nullptr);
        MeasureClockSetTestClock(nullptr, nullptr);
    }
    UiRunModalHook previousRun_ = nullptr;
    UiMessageBoxHook previousBox_ = nullptr;
    StripBeepCounter beeps_;
};

// Builds a Lab chart whose colours follow from the index: patch 41 gets L* 50 + 1 = 51, a* 6 and
// b* -1. L* stays between 50 and 89, so a reading such as L* 10 cannot be mistaken for the chart's
// own value.
SetPtr LabChart(int32_t count, int32_t rowLength)
{
    SetPtr set(DataSetCreate(kColorLab, count, rowLength));
    for (int32_t i = 0; i < count; ++i) {
        const double lab[kColorValueChannels] = {50.0 + i % 40, double(i % 7), -double(i % 5)};
        DataSetSetColor(set.get(), i, lab);
    }
    return set;
}

// What the instrument sends for a DTP51 strip of n readings from L* base
// on, between the white patch and the trailing patch given.
std::string DTP51Strip(StripInstrument& instrument, double base, int n, const std::string& trailing)
{
    std::vector<std::string> lines;
    // Line i reads L* base + i, a* -i, b* 2i: base 10 and three lines give (10, 0, 0), (11, -1,
    // 2), (12, -2, 4). Each patch of a strip differs from its neighbours, so a shifted or swapped
    // value shows.
    for (int i = 0; i < n; ++i) lines.push_back(XRiteStripPersonality::DTP51Line(base + i, -i, 2 * i));
    return instrument.sim.PullStrip(lines, true, XRiteStripPersonality::DTP51Line(95, 0, 2), trailing);
}

std::array<double, 3> ColorOf(const ColorDataSet* set, int32_t index)
{
    double v[kColorValueChannels] = {};
    DataSetGetColor(set, index, v);
    return {v[0], v[1], v[2]};
}

// The commands a DTP51 set-up must send, in order, for a strip of the given number of patches.
// That number includes the white patches at both ends, so a chart row of 19 is asked for as 21.
std::vector<std::string> DTP51SetupFor(int32_t patches)
{
    std::vector<std::string> commands = {"000ECF", "0105CF", "0106CF", "0207CF", "0008CF", "0009CF", "010ACF",
                                         "000BCF", "0100DS"};
    char definition[64];
    // The count fills two digits after "48": 21 patches give "48213 0000" without the space. Two
    // digits are also why 99 patches are the most a strip may have.
    std::snprintf(definition, sizeof definition, "KELOLab0100F1000000A1 48%02d30000", int(patches));
    commands.push_back(definition);
    commands.push_back("00DP");
    // The count comes a second time as one '1' per patch, so 21 patches send a line of 21
    // characters.
    commands.push_back(std::string(size_t(patches), '1'));
    // The last command is the name query. An instrument that confirms the strip gets it once, and
    // the test of the unconfirmed name replaces it with six rounds.
    for (const char* c : {"010ECF", "1PK", "0705RL"}) commands.push_back(c);
    return commands;
}

// The FOGRA media wedge, 46 patches in the wedge's order.
std::vector<std::array<double, 3>> FograStripXyz() { return ArgyllReferenceXyz("FograStrip2_2.ti2"); }

// An independent Lab value to compare with. The readings are on a scale where white has Y = 100,
// LittleCMS takes white as Y = 1, hence the division. The white point is D50.
std::array<double, 3> LcmsLab(const std::array<double, 3>& xyz100)
{
    const cmsCIEXYZ xyz{xyz100[0] / 100.0, xyz100[1] / 100.0, xyz100[2] / 100.0};
    cmsCIELab lab{};
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return {lab.L, lab.a, lab.b};
}

} // namespace

TEST_F(StripDialogRun, DTP51SetupWritesTheStripDefinitionOfTheChartRow)
{
    // A row of 19 gains two white patches and becomes 21, and 97 becomes 99, the most that two
    // digits hold. The wedge has 46 patches in 23 strips, so 2 per strip, and gets no white
    // patches.
    struct Case {
        int32_t count, rowLength;
        bool wedge;
        int32_t patches;  // in the instrument's strip definition
    } cases[] = {{264, 19, false, 21}, {46, 23, true, 2}, {12, 97, false, 99}};
    for (const Case& c : cases) {
        SetPtr chart = LabChart(c.count, c.rowLength);
        if (c.wedge) DataSetSetAttribute(chart.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
        StripInstrument instrument("DeviceDTP51", false);
        TReadDTP51Dialog dialog;
        // The steps are written out here: device, reference and chart first, then the preparation
        // that works out the strip, and the set-up last, since its definition needs the patch
        // count.
        dialog.SetDevice(&instrument);
        ASSERT_EQ(dialog.SetReference(chart.get(), nullptr), kStatusOk);
        ASSERT_EQ(dialog.SetChart(chart.get(), nullptr), kStatusOk);
        ASSERT_EQ(dialog.PrepareMeasurement(), kStatusOk) << c.count;
        const uint64_t before = g_now;
        EXPECT_EQ(dialog.InitInstrument(), kStatusOk) << c.count;
        EXPECT_EQ(instrument.commands, DTP51SetupFor(c.patches)) << c.count;
        EXPECT_EQ(g_now - before, 500u) << "one check, half a second after the definition";
        // A good set-up clears the line once and leaves the device open for the strips that
        // follow.
        EXPECT_EQ(instrument.flushes, 1);
        EXPECT_EQ(instrument.closes, 0);
        EXPECT_EQ(dialog.IsWedgeMode(), c.wedge);
        EXPECT_EQ(dialog.GetExtraPatches(), c.wedge ? 0 : 2);
    }
}

TEST_F(StripDialogRun, DTP51ThatNeverConfirmsItsStripNameStillMeasuresAndTheAnswerIsLogged)
{
    // A unit whose firmware answers the name query in another form: six
    // checks half a second apart, the answer logged, and the strips read.
    SetPtr chart = LabChart(6, 3);
    StripInstrument instrument("DeviceDTP51", false);
    // The simulated unit now answers the name query with something other than the defined name,
    // which the set-up must survive by giving up its checks without an error.
    instrument.sim.confirmDefinition = false;
    TReadDTP51Dialog dialog;
    ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
    const uint64_t before = g_now;
    std::string logged;
    uint64_t setupTime = 0;
    g_stripScript = [&](TMeasureDialog* d) {
        // The script starts after RunModal has done the set-up, so the clock difference is the
        // time the set-up took: six waits of 500 make 3000.
        setupTime = g_now - before;
        const std::string white = XRiteStripPersonality::DTP51Line(95, 0, 2);
        for (int strip = 0; strip < 2; ++strip) {
            std::vector<std::string> lines;
            // The first strip reads L* 20, 21, 22 and the second 30, 31, 32, so each stored value
            // tells its strip and its place in it.
            for (int i = 0; i < 3; ++i) lines.push_back(XRiteStripPersonality::DTP51Line(20 + 10 * strip + i, i, -i));
            instrument.Pull(instrument.sim.PullStrip(lines, true, white, white));
            Tick(d, 10);
        }
        return 0;
    };
    // The log channel takes a plain function and a user pointer, so the lambda captures nothing
    // and reaches the string through that pointer.
    LogSetChannel(0, [](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &logged);
    const StatusCode result = dialog.RunModal(0, nullptr);
    // The channel is detached right after the run, before the checks and before the string it
    // writes to goes out of scope.
    LogSetChannel(0, nullptr, nullptr);
    EXPECT_EQ(result, kStatusOk);
    // Rows of three plus two white patches make 5. The single closing name query is taken off, and
    // six pairs of the query and the command that follows an unconfirmed answer take its place.
    std::vector<std::string> expected = DTP51SetupFor(5);
    expected.pop_back();
    for (int i = 0; i < 6; ++i) {
        expected.push_back("0705RL");
        expected.push_back("3PK");
    }
    EXPECT_EQ(instrument.commands, expected);
    EXPECT_EQ(setupTime, 3000u);
    EXPECT_EQ(instrument.closes, 0);
    EXPECT_NE(logged.find("UNNAMED <00>"), std::string::npos) << logged;
    // Patch 4 is the second value of the second strip: 20 + 10 * 1 + 1 = 31.
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(ColorOf(chart.get(), i)[0], 20 + 10 * (i / 3) + i % 3) << i;
}

TEST_F(StripDialogRun, PreparationRefusesStripsTheDefinitionCannotCarryAndNeedsAReference)
{
    // Two white patches are added before the limit is tested. For the DTP51 97 + 2 = 99 still fits
    // two digits and 98 + 2 does not; for the DTP41 997 + 2 = 999 fits three and 998 + 2 does not.
    struct Case {
        bool dtp41;
        int32_t count, rowLength;
        StatusCode status;
    } cases[] = {{false, 97, 97, kStatusOk},     {false, 98, 98, kStatusIllegalArgument},
                 {true, 997, 997, kStatusOk},    {true, 998, 998, kStatusIllegalArgument}};
    for (const Case& c : cases) {
        SetPtr chart(DataSetCreate(kColorLab, c.count, c.rowLength));
        // The DTP41 dialog derives from the DTP51 one, so one pointer type serves both and the
        // same calls run against either limit.
        std::unique_ptr<TReadDTP51Dialog> dialog(c.dtp41 ? new TReadDTP41Dialog() : new TReadDTP51Dialog());
        dialog->SetReference(chart.get(), nullptr);
        dialog->SetChart(chart.get(), nullptr);
        EXPECT_EQ(dialog->PrepareMeasurement(), c.status) << c.rowLength;
    }
    TReadDTP41Dialog noReference;
    SetPtr chart = LabChart(4, 2);
    noReference.SetChart(chart.get(), nullptr);
    // A chart alone is not enough: the preparation stops with its own status when no reference has
    // been set.
    EXPECT_EQ(noReference.PrepareMeasurement(), kStatusNoObject);

    // A wedge shorter than the chart row still moves one patch per strip.
    struct Wedge {
        // For a wedge the row length of the chart is the number of strips, and the dialog's own
        // row is what one strip holds: 46 / 23 = 2, 46 / 46 = 1. 10 / 23 would be 0 in whole
        // numbers and is raised to 1, or the position would never advance.
        int32_t count, rowLength, perStrip;
    } wedges[] = {{46, 23, 2}, {10, 23, 1}, {46, 46, 1}};
    for (const Wedge& w : wedges) {
        SetPtr wedge(DataSetCreate(kColorLab, w.count, w.rowLength));
        DataSetSetAttribute(wedge.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
        TReadDTP51Dialog dialog;
        dialog.SetReference(wedge.get(), nullptr);
        dialog.SetChart(wedge.get(), nullptr);
        EXPECT_EQ(dialog.PrepareMeasurement(), kStatusOk);
        EXPECT_EQ(dialog.GetRowLength(), w.perStrip) << w.count << "/" << w.rowLength;
        const int32_t before = dialog.GetCurrent();
        // One step in wedge mode moves by a whole strip, so with two patches per strip the
        // position goes up by 2.
        dialog.NextPatch();
        EXPECT_EQ(dialog.GetCurrent(), before + w.perStrip);
    }
}

TEST_F(StripDialogRun, DTP41SetupSendsTheGeometryOfTheChartsHeights)
{
    // The geometry is three digits of patches, four of patch height and four of gap, both in
    // hundredths of a millimetre, then the ending. With 21 patches, 7 mm and 0.7 mm this gives
    // 021, 0700, 0070 and "08DS". The attributes are in centimetres, so "0.85" becomes 8.5 mm and
    // 0850. Heights out of range or unreadable leave the default, and transmission changes the
    // ending to "080002DS".
    struct Case {
        int32_t mode;
        ColorDataType space;
        const char* patchHeight;  // attribute, cm; null: none
        const char* gapHeight;
        bool wedge;
        const char* geometry;
    } cases[] = {
        {0, kColorLab, nullptr, nullptr, false, "0210700007008DS"},
        {0, kColorLab, "0.85", nullptr, false, "0210850007008DS"},
        {0, kColorLab, "12", "0.1", false, "0210700010008DS"},
        {0, kColorLab, "-1", "abc", false, "0210700007008DS"},
        {2, kColorLab, nullptr, nullptr, false, "02107000070080002DS"},
        {5, kColorSpkt, nullptr, nullptr, false, "02107000070080002DS"},
        {3, kColorSpkt, "0.65", nullptr, false, "0210650007008DS"},
        {0, kColorLab, nullptr, nullptr, true, "0020850010008DS"},
    };
    for (const Case& c : cases) {
        SetPtr chart(DataSetCreate(c.space, c.wedge ? 46 : 264, c.wedge ? 23 : 19));
        if (c.patchHeight != nullptr) DataSetSetAttribute(chart.get(), "KELDTP41_51PATCHHEIGHT", c.patchHeight);
        if (c.gapHeight != nullptr) DataSetSetAttribute(chart.get(), "KELDTP41_51GAPHEIGHT", c.gapHeight);
        // The wedge brings its own sizes: 2 patches, 8.5 mm high with gaps of 1 mm, which read
        // 002, 0850 and 0100.
        if (c.wedge) DataSetSetAttribute(chart.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
        StripInstrument instrument("DeviceDTP41T", true, c.mode);
        TReadDTP41Dialog dialog;
        ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
        const bool transmission = c.mode == 2 || c.mode == 5;
        // By the time this script runs the set-up commands are already in the transcript, so it
        // checks the Setup button and closes without reading a strip.
        g_stripScript = [&](TMeasureDialog* d) {
            EXPECT_EQ(d->IsItemEnabled(kMeasureItemSetup), transmission) << c.geometry;
            EXPECT_EQ(ItemText(d, kMeasureItemSetup), "Setup");
            d->Close();
            return 0;
        };
        dialog.RunModal(0, nullptr);
        std::vector<std::string> expected = {"0105CF", "0106CF", "0207CF", "0008CF", "0009CF",
                                             "020ACF", "0010CF", "0012CF", "0113CF"};
        // The colour space of the chart decides these commands, not the mode of the instrument: a
        // spectral chart gets one command, a Lab chart gets two.
        if (c.space == kColorSpkt) expected.push_back("0318CF");
        else {
            expected.push_back("0416CF");
            expected.push_back("0518CF");
        }
        expected.push_back(c.geometry);
        EXPECT_EQ(instrument.commands, expected) << c.geometry;
        EXPECT_EQ(instrument.flushes, 1);
    }
    // Without a chart the set-up cannot start.
    StripInstrument instrument("DeviceDTP41", true);
    TReadDTP41Dialog dialog;
    dialog.SetDevice(&instrument);
    // A set-up that cannot start reports the error and closes the device, unlike a good one, which
    // leaves it open.
    EXPECT_EQ(dialog.InitInstrument(), kStatusColorIllegalArgument);
    EXPECT_EQ(instrument.closes, 1);
}

TEST_F(StripDialogRun, DTP51RunStoresStripsAndAsksAgainForBadOnes)
{
    // Five patches in rows of three: the second strip's third value lies
    // beyond the chart and is dropped.
    SetPtr chart = LabChart(5, 3);
    StripInstrument instrument("DeviceDTP51", false);
    TReadDTP51Dialog dialog;
    ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
    const std::string white = XRiteStripPersonality::DTP51Line(95, 0, 2);
    // Shortens the calls below: all strips begin with the same white patch of L* 95, and the
    // trailing patch decides whether they are accepted.
    auto strip = [&](double base, int n, const std::string& trailing) { return DTP51Strip(instrument, base, n, trailing); };
    g_stripScript = [&](TMeasureDialog* d) {
        char label[10] = {};
        // The prompt names the strip, not the patch, so the patch label has to lose its number
        // before the comparison.
        d->GetPatchLabel(0, label, sizeof label);
        StripNameFromLabel(label);
        EXPECT_EQ(ItemText(d, 2), "Please read strip <" + std::string(label) + ">.");
        // Both white patches agree, so the three values are stored, the position moves from 0 to 3
        // and one short beep is heard.
        instrument.Pull(strip(10, 3, white));
        Tick(d, 2);
        EXPECT_EQ(d->GetCurrent(), 3);
        EXPECT_EQ(g_stripBeeps, 1);
        // White patches 35 apart: the strip is read again.
        instrument.Pull(strip(40, 3, XRiteStripPersonality::DTP51Line(60, 0, 2)));
        Tick(d, 2);
        EXPECT_EQ(d->GetCurrent(), 3);
        EXPECT_EQ(ItemText(d, 2), "Please remeasure the last strip...");
        EXPECT_EQ(g_stripBeeps, 1 + 3);
        instrument.Pull(strip(40, 3, XRiteStripPersonality::DTP51Line(60, 0, 2)));
        // Called directly, the store shows the status that the ticks above turn into the prompt.
        // It consumes the bad strip, so the next pull starts on an empty queue.
        EXPECT_EQ(d->StoreCurrentPatch(), kStatusMeasuringError);
        // A strip the instrument refused.
        instrument.Pull(XRiteStripPersonality::RefusedStrip());
        Tick(d, 2);
        EXPECT_EQ(d->GetCurrent(), 3);
        EXPECT_EQ(ItemText(d, 2), "Please remeasure the last strip...");
        EXPECT_EQ(g_stripBeeps, 1 + 3 + 3);
        // White patches 5 apart are still accepted, against the 35 refused above. The values are
        // 70, 71 and 72; the first two go to patches 3 and 4 and fill the chart.
        instrument.Pull(strip(70, 3, XRiteStripPersonality::DTP51Line(90, 0, 2)));
        Tick(d, 10);
        // The dialog closes by itself once no patch is left unread; the script does not close it.
        EXPECT_FALSE(d->IsOpen());
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_TRUE(instrument.input.empty()) << "the dropped value was read";
    // Nothing of the refused strips with L* from 40 may appear here: patch 3 goes straight from
    // unread to the 70 of the accepted one.
    const std::array<double, 3> expected[] = {{10, 0, 0}, {11, -1, 2}, {12, -2, 4}, {70, 0, 0}, {71, -1, 2}};
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(ColorOf(chart.get(), i), expected[i]) << i;
}

// A strip read is drawn at once, and the frame then moves on to the next
// strip's first patch, as it moves with the arrows: after each the screen
// shows the frame whole there and nothing of it where it was, as a full paint
// of the window shows it.
TEST_F(StripDialogRun, AStripReadAndTheArrowsMoveTheFrameWholeOnTheScreen)
{
    SetPtr chart = LabChart(9, 3);
    StripInstrument instrument("DeviceDTP51", false);
    TReadDTP51Dialog dialog;
    ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
    g_stripScript = [&](TMeasureDialog* d) {
        QWidget* window = WindowTitled("Measurement");
        // A fatal assertion cannot be used in a lambda that returns a value, so the missing window
        // is noted here and tested again before anything is drawn from it.
        EXPECT_NE(window, nullptr);
        // 0 reads a strip; 7 is ">", 6 "<", 8 ">>".
        for (const int16_t step : {0, 7, 8, 6}) {
            // Names the step in a failure message, as the same checks run for all four.
            SCOPED_TRACE(step);
            const int32_t before = d->GetCurrent();
            if (step == 0) {
                instrument.Pull(DTP51Strip(instrument, 20, 3, XRiteStripPersonality::DTP51Line(95, 0, 2)));
                Tick(d, 2);
            } else {
                d->ItemHit(nullptr, step);
            }
            EXPECT_NE(d->GetCurrent(), before);
            if (window == nullptr) continue;
            EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
            GfxRect patch{};
            // The rectangle is asked for after the step, so it belongs to the patch the frame has
            // moved to.
            d->GetPatchRect(d->GetCurrent(), &patch);
            EXPECT_TRUE(FramedWhole(window, patch));
        }
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(StripDialogRun, AStripSkippedWithTheArrowIsAskedForAgainBeforeTheRunEnds)
{
    // Three strips of two; the first is passed with ">>", then the window is
    // closed there, or the strip is read.
    SetPtr chart = LabChart(6, 2);
    StripInstrument instrument("DeviceDTP51", false);
    const std::string white = XRiteStripPersonality::DTP51Line(95, 0, 2);
    const auto pull = [&](double l) {
        instrument.Pull(instrument.sim.PullStrip({XRiteStripPersonality::DTP51Line(l, 0, 0),
                                                  XRiteStripPersonality::DTP51Line(l + 1, 0, 0)},
                                                 true, white, white));
    };
    // Both runs share the chart and the instrument. The first ends with patches 0 and 1 unread,
    // and the second goes through the same steps again and reads them.
    for (const bool readIt : {false, true}) {
        TReadDTP51Dialog dialog;
        ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
        g_stripScript = [&](TMeasureDialog* d) {
            d->ItemHit(nullptr, kMeasureItemRowForward);
            EXPECT_EQ(d->GetCurrent(), 2);
            // The strip passed over is 0, so these values, 30 and 31, go to patches 2 and 3, and
            // the next pull, 50 and 51, to patches 4 and 5.
            pull(30);
            Tick(d, 2);
            pull(50);
            Tick(d, 2);
            // Back at the strip passed over, not finished.
            EXPECT_TRUE(d->IsOpen());
            // The end of the chart is not the end of the run: the position wraps back to the first
            // strip still missing.
            EXPECT_EQ(d->GetCurrent(), 0);
            char label[10] = {};
            d->GetPatchLabel(0, label, sizeof label);
            StripNameFromLabel(label);
            EXPECT_EQ(ItemText(d, 2), "Please read strip <" + std::string(label) + ">.");
            if (!readIt) {
                d->Close();
                return 0;
            }
            pull(10);
            Tick(d, 4);
            EXPECT_FALSE(d->IsOpen());
            return 0;
        };
        // Closing with a strip still unread counts as a cancelled run, even though the other
        // strips were stored.
        EXPECT_EQ(dialog.RunModal(0, nullptr), readIt ? kStatusOk : kStatusCancelled);
    }
    // Patch 3 is the second value of the second strip: 10 + 20 * 1 + 1 = 31. Patches 0 and 1 must
    // hold 10 and 11 from the late strip.
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(ColorOf(chart.get(), i)[0], 10 + 20 * (i / 2) + i % 2) << i;
}

TEST_F(StripDialogRun, DTP51WedgeValuesLandOnThePatchesOfTheirWedgeNames)
{
    const auto xyz = FograStripXyz();
    if (xyz.size() != 46) GTEST_SKIP() << "FograStrip2_2.ti2 is not installed";
    // The wedge chart lists its patches in an order of its own: patch i bears
    // the wedge name of (i * 7) % 46.
    SetPtr chart(DataSetCreate(kColorLab, 46, 23));
    // 7 and 46 have no common factor, so each wedge name is given exactly once. Patch 7 bears the
    // name of 49 % 46 = 3, and storing by position instead of by name would put wrong colours
    // nearly throughout.
    for (int32_t i = 0; i < 46; ++i) DataSetSetPatchName(chart.get(), i, MediaWedgeName((i * 7) % 46));
    DataSetSetAttribute(chart.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
    StripInstrument instrument("DeviceDTP51", false);
    TReadDTP51Dialog dialog;
    ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
    g_stripScript = [&](TMeasureDialog* d) {
        // Strip s carries the wedge readings 2s and 2s + 1, so 23 strips cover all 46. The loop
        // stops early if the dialog has closed.
        for (int strip = 0; strip < 23 && d->IsOpen(); ++strip) {
            std::vector<std::string> lines;
            for (int k = 0; k < 2; ++k) {
                const auto lab = LcmsLab(xyz[size_t(2 * strip + k)]);
                lines.push_back(XRiteStripPersonality::DTP51Line(lab[0], lab[1], lab[2]));
            }
            // Wedge strips have no white patches at their ends, which matches the two patches per
            // strip in the definition.
            instrument.Pull(instrument.sim.PullStrip(lines, false, "", ""));
            Tick(d, 2);
        }
        Tick(d, 2);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    for (int32_t i = 0; i < 46; ++i) {
        // The reading expected at patch i is the one its name stands for, so patch 7 must hold
        // reading 3. The tolerance is half a step of the second decimal.
        const auto lab = LcmsLab(xyz[size_t((i * 7) % 46)]);
        const auto stored = ColorOf(chart.get(), i);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(stored[size_t(c)], lab[size_t(c)], 0.005) << i;
    }
}

TEST_F(StripDialogRun, DTP41StoresXyzLinesAsLabAndSpectralLinesAsSpectra)
{
    const auto xyz = FograStripXyz();
    if (xyz.size() != 46) GTEST_SKIP() << "FograStrip2_2.ti2 is not installed";
    // XYZ lines into a Lab chart of 46 patches in rows of 23.
    SetPtr chart = LabChart(46, 23);
    StripInstrument instrument("DeviceDTP41", true);
    TReadDTP41Dialog dialog;
    ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
    // The same white line goes at both ends of a strip, so the comparison of the white patches
    // cannot refuse it.
    const std::string white = XRiteStripPersonality::DTP41XyzLine(83.77, 87.26, 66.79);
    g_stripScript = [&](TMeasureDialog* d) {
        for (int strip = 0; strip < 2; ++strip) {
            std::vector<std::string> lines;
            for (int k = 0; k < 23; ++k) {
                // Reading 23 * strip + k follows the chart order: the first value of the second
                // strip is patch 23. The dialog has to turn the XYZ into Lab before storing it.
                const auto& v = xyz[size_t(23 * strip + k)];
                lines.push_back(XRiteStripPersonality::DTP41XyzLine(v[0], v[1], v[2]));
            }
            instrument.Pull(instrument.sim.PullStrip(lines, true, white, white));
            Tick(d, 2);
        }
        Tick(d, 2);
        return 0;
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_TRUE(instrument.input.empty()) << "the closing line of each strip was read";
    for (int32_t i = 0; i < 46; ++i) {
        const auto lab = LcmsLab(xyz[size_t(i)]);
        const auto stored = ColorOf(chart.get(), i);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(stored[size_t(c)], lab[size_t(c)], 1e-4) << i;
    }

    // 31 percent values into a spectral chart, 380/390 and 710-730 nm copied
    // from the ends.
    SetPtr spectral(DataSetCreate(kColorSpkt, 2, 2));
    StripInstrument spectro("DeviceDTP41", true, 3);
    TReadDTP41Dialog second;
    ASSERT_EQ(Prepare(second, &spectro, spectral.get(), spectral.get()), kStatusOk);
    double percent[2][31];
    for (int p = 0; p < 2; ++p)
        for (int b = 0; b < 31; ++b) percent[p][b] = 20.0 + 2.0 * b + 10.0 * p;
    g_stripScript = [&](TMeasureDialog* d) {
        std::vector<std::string> lines = {XRiteStripPersonality::DTP41SpectrumLine(percent[0]),
                                          XRiteStripPersonality::DTP41SpectrumLine(percent[1])};
        // The paper line serves as both white ends and so agrees with itself; that it equals the
        // second patch does not matter.
        const std::string paper = XRiteStripPersonality::DTP41SpectrumLine(percent[1]);
        spectro.Pull(spectro.sim.PullStrip(lines, true, paper, paper));
        Tick(d, 4);
        return 0;
    };
    EXPECT_EQ(second.RunModal(0, nullptr), kStatusOk);
    // Index 9 is the first command after the nine fixed ones of the DTP41 set-up, the place where
    // the chart's colour space shows.
    EXPECT_EQ(spectro.commands.at(9), "0318CF");
    std::vector<Spectrum> stored(2);
    for (int p = 0; p < 2; ++p) {
        ASSERT_EQ(DataSetGetValues(spectral.get(), p, stored[size_t(p)].data()), kStatusOk);
        for (int b = 0; b < kSpectrumBands; ++b) {
            // The readings run from 400 to 700 nm, the stored bands start at 380, so band b takes
            // reading b - 2. Bands 0 and 1 copy reading 0, band 32 takes the last reading, 30, and
            // the bands above copy it.
            const int source = b < 2 ? 0 : b > 32 ? 30 : b - 2;
            // The instrument sends percent and the data set holds fractions: 20 percent is stored
            // as 0.2.
            EXPECT_NEAR(stored[size_t(p)][size_t(b)], percent[p][source] * 0.01, 1e-12) << p << " " << b;
        }
    }
    // The spectra as stored give the colours ArgyllCMS computes from them.
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    const auto theirs = Spec2cie(stored, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(theirs.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        double ours[3] = {};
        // Agreement to 0.01 requires that the two null arguments stand for the same conditions
        // that spec2cie was given, D50 and the 1931 two degree observer.
        ASSERT_EQ(SpectrumToXYZ(&stored[size_t(p)], nullptr, nullptr, ours), kStatusOk);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(ours[c], theirs[size_t(p)][size_t(c)], 0.01) << p << " " << c;
    }
}

TEST_F(StripDialogRun, DTP41CalibrationRestoresThePromptOrReportsTheFailure)
{
    struct Case {
        UiButton answer;
        bool fails;
        const char* text;  // item 2 afterwards; null: the strip prompt
        bool sent;
    } cases[] = {{UiButton::Ok, false, nullptr, true},
                 {UiButton::Ok, true, "The calibration failed!", true},
                 {UiButton::Cancel, false, nullptr, false}};
    for (const Case& c : cases) {
        SetPtr chart = LabChart(4, 2);
        // Mode 2 is a transmission mode, and the Setup button that starts the calibration is
        // enabled only there and in mode 5.
        StripInstrument instrument("DeviceDTP41T", true, 2);
        instrument.sim.calibrationFails = c.fails;
        TReadDTP41Dialog dialog;
        ASSERT_EQ(Prepare(dialog, &instrument, chart.get(), chart.get()), kStatusOk);
        g_answer = c.answer;
        g_stripScript = [&](TMeasureDialog* d) {
            // The prompt is taken before the click, as a good calibration or a cancelled question
            // must bring back exactly this text.
            const std::string prompt = ItemText(d, 2);
            d->ItemHit(nullptr, kMeasureItemSetup);
            EXPECT_EQ(ItemText(d, 2), c.text != nullptr ? std::string(c.text) : prompt);
            d->Close();
            return 0;
        };
        dialog.RunModal(0, nullptr);
        // After Cancel the last command is still the geometry of the set-up. After Ok it is the
        // calibration command, whether or not the calibration then fails.
        EXPECT_EQ(instrument.commands.back() == "00CT", c.sent);
        // The reply to the calibration has to be consumed even when it reports a failure; left in
        // the queue it would be read as part of the next strip.
        EXPECT_TRUE(instrument.input.empty());
    }
    // One question for each of the three cases; SetUp had set the counter to 0.
    EXPECT_EQ(g_stripBoxes, 3);
}

TEST(StripDialogsOnAPty, TheDTP51SetupReachesTheSimulatedInstrumentThroughTheDriver)
{
    // This test stands outside the fixture, so it has no stepped clock and no hooks of its own and
    // brings a clock scope for the simulator instead.
    SimClockScope clock(10);
    PtySimulator pty;
    ASSERT_TRUE(pty.Ready());
    SimPorts ports;
    ports.Map(2, pty.SlavePath());
    XRiteStripPersonality strip(false);
    XRiteSimConfig config;
    config.model = "DTP51";
    // The simulator is given the address of the personality, which is declared before it and
    // therefore destroyed after it.
    config.strip = &strip;
    XRiteSimulator simulator(pty, config);
    TXRiteDevice device(kXRiteDTP51);
    ASSERT_EQ(device.Open(kMeasureReflectance, 2), kStatusOk);
    SetPtr chart = LabChart(264, 19);
    TReadDTP51Dialog dialog;
    ASSERT_EQ(Prepare(dialog, &device, chart.get(), chart.get()), kStatusOk);
    // Opening the device has already put commands into the transcript. Remembering its length
    // keeps them out of the comparison.
    const size_t before = pty.Transcript().size();
    EXPECT_EQ(dialog.InitInstrument(), kStatusOk);
    std::vector<std::string> sent;
    const auto transcript = pty.Transcript();
    // Lines that begin with "> " are the commands to the instrument; the rest of the transcript is
    // passed over, and the two marker characters are cut off.
    for (size_t i = before; i < transcript.size(); ++i)
        if (transcript[i].rfind("> ", 0) == 0) sent.push_back(transcript[i].substr(2));
    // The same list as in the memory tests must come through the driver: a row of 19 and two white
    // patches make 21.
    EXPECT_EQ(sent, DTP51SetupFor(21));
    EXPECT_EQ(strip.Definition(), "KELOLab0100F1000000A1 482130000");
    device.Close();
}

TEST(StripDialogModules, StandInTheXRiteGroupBeforeTheirInstrumentsAndMakeTheirDialogs)
{
    // A manager of the test's own, so that the list holds what the registration below adds.
    OwnComponentManager components;
    ASSERT_EQ(RegisterMeasuringModules(), kStatusOk);
    std::vector<std::string> names;
    ComponentForEach(nullptr, [](void* user, const char* name, const char*) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
        return int32_t(0);
    }, &names);
    // The manager lists the latest registration first.
    std::reverse(names.begin(), names.end());
    const auto first = std::find(names.begin(), names.end(), "DeviceDTP500");
    ASSERT_NE(first, names.end());
    // The end is limited to the list, so a group that is too short fails the comparison instead of
    // reading past the end.
    const std::vector<std::string> group(first, std::min(first + 10, names.end()));
    EXPECT_EQ(group, (std::vector<std::string>{"DeviceDTP500", "DeviceDTP22", "DeviceDTP938", "DTP51MeasureDialog",
                                               "DeviceDTP51", "DTP41MeasureDialog", "DeviceDTP41",
                                               "DTP41TMeasureDialog", "DeviceDTP41T", "DeviceDTP92"}));
    const struct {
        const char* module;
        bool dtp41;
    } cases[] = {{"DTP51MeasureDialog", false}, {"DTP41MeasureDialog", true}, {"DTP41TMeasureDialog", true}};
    StripInstrument instrument("DeviceDTP41", true);
    for (const auto& c : cases) {
        auto* module = static_cast<TDeviceModuleMeasureDialogInterface*>(ComponentCreate(c.module));
        ASSERT_NE(module, nullptr) << c.module;
        TMeasureDialog* dialog = module->CreateDialog();
        ASSERT_NE(dialog, nullptr);
        // A DTP41 dialog passes this cast too, as it derives from the DTP51 one, so the next cast
        // is needed to tell the two apart.
        EXPECT_NE(dynamic_cast<TReadDTP51Dialog*>(dialog), nullptr);
        EXPECT_EQ(dynamic_cast<TReadDTP41Dialog*>(dialog) != nullptr, c.dtp41) << c.module;
        EXPECT_EQ(module->CreateSetupDialog(&instrument), nullptr);
        // The test holds a reference to the dialog and one to the module and gives back both, the
        // dialog before the module that made it.
        dialog->Release();
        module->Release();
    }
}

TEST_F(StripDialogRun, ScreenshotsOfTheStripDialogs)
{
    // A CMYK chart of strips of six, shown pale; the DTP51 has read the
    // first strip, the DTP41 in transmission offers its calibration.
    SetPtr chart(DataSetCreate(kColorCMYK, 24, 6));
    for (int32_t i = 0; i < 24; ++i) {
        // Colours from the index: the last patch, 23, gets cyan 100, magenta 90, yellow 80 and no
        // black.
        const double cmyk[kColorValueChannels] = {double(i % 6) * 20, double(i / 6) * 30, double(i % 3) * 40, 0};
        DataSetSetColor(chart.get(), i, cmyk);
    }
    // The copy is made before the first run stores readings in the chart, so the DTP41 picture
    // shows the colours set above.
    SetPtr second(DataSetClone(chart.get()));
    StripInstrument dtp51("DeviceDTP51", false);
    TReadDTP51Dialog dialog51;
    ASSERT_EQ(Prepare(dialog51, &dtp51, chart.get(), chart.get()), kStatusOk);
    g_stripScript = [&](TMeasureDialog* d) {
        std::vector<std::string> lines;
        // Six readings from (30, 40, -20) in even steps to (80, -20, 20), clearly different from
        // one another on the picture.
        for (int i = 0; i < 6; ++i) lines.push_back(XRiteStripPersonality::DTP51Line(30 + 10 * i, 40 - 12 * i, -20 + 8 * i));
        const std::string white = XRiteStripPersonality::DTP51Line(95, 0, 2);
        dtp51.Pull(dtp51.sim.PullStrip(lines, true, white, white));
        Tick(d, 2);
        // Pending paint events have to be handled first, or the picture would be compared before
        // the strip has been drawn.
        QApplication::processEvents();
        QWidget* window = WindowTitled("Measurement");
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_EQ(DifferingPixels(window, "151-strip-read.png"), 0);
            IdlePaintCounter counter;
            // With nothing happening the window must hardly be painted at all; a dialog that
            // redraws itself on each tick would go over the limit.
            EXPECT_LE(counter.IdleFor(2000)[window], IdlePaintCounter::kHandful) << "painted while idle";
        }
        d->Close();
        return 0;
    };
    dialog51.RunModal(0, nullptr);

    StripInstrument dtp41("DeviceDTP41T", true, 2);
    TReadDTP41Dialog dialog41;
    ASSERT_EQ(Prepare(dialog41, &dtp41, second.get(), second.get()), kStatusOk);
    g_stripScript = [&](TMeasureDialog* d) {
        QApplication::processEvents();
        QWidget* window = WindowTitled("Measurement");
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_EQ(DifferingPixels(window, "154-transmission.png"), 0);
            IdlePaintCounter counter;
            EXPECT_LE(counter.IdleFor(2000)[window], IdlePaintCounter::kHandful) << "painted while idle";
        }
        d->Close();
        return 0;
    };
    dialog41.RunModal(0, nullptr);
}

// A reply value that is no finite number is no measurement, and a refused
// line leaves the caller's values as they were.
TEST(StripReplies, NonFiniteOrShortLinesLeaveTheCallersValues)
{
    // "1e999" is a well-formed number too large for a double, so it has to be refused like a
    // written infinity. In some lines the bad value comes last, behind two good ones.
    const char* const dtp51[] = {"L nan a 1 b 2\r", "L 1 a inf b 2\r", "L 1 a 2 b 1e999\r", "L 1 a -INF b 2\r",
                                 "L 5 a 6 b\r"};
    const char* const dtp41[] = {"nan 1 2\r", "1 -inf 2\r", "1 2 1e999\r", "NAN(1) 1 2\r", "5 6\r"};
    for (const char* line : dtp51) {
        // 7, 8 and 9 occur in none of the lines. A parser that wrote each value as it read it
        // would leave a 1 or a 5 here.
        double lab[3] = {7, 8, 9};
        EXPECT_EQ(StripParseDTP51Line(line, lab), kStatusMeasureTransmission) << line;
        EXPECT_EQ(std::vector<double>(lab, lab + 3), (std::vector<double>{7, 8, 9})) << line;
    }
    for (const char* line : dtp41) {
        double xyz[3] = {7, 8, 9};
        EXPECT_EQ(StripParseDTP41Xyz(line, xyz), kStatusMeasureTransmission) << line;
        EXPECT_EQ(std::vector<double>(xyz, xyz + 3), (std::vector<double>{7, 8, 9})) << line;
    }
    for (const char* bad : {"nan", "inf", "1e999", "-1e400"}) {
        std::string line;
        // The bad value stands at index 17, so 17 good bands come before it and 13 after it.
        for (int band = 0; band < 31; ++band) line += band == 17 ? std::string(bad) + " " : "50 ";
        Spectrum spectrum{};
        // A reading of 50 percent would be stored as 0.5, so any band written before the refusal
        // differs from this 0.25.
        spectrum.fill(0.25);
        EXPECT_EQ(StripParseDTP41Spectrum(line.c_str(), &spectrum), kStatusMeasureTransmission) << bad;
        for (double band : spectrum) EXPECT_EQ(band, 0.25) << bad;
    }
}

TEST(StripReplies, LinesHeightsAndDefinitionsAtTheirEdges)
{
    struct Line {
        const char* text;
        StatusCode lab, xyz;
    } lines[] = {
        {"L 95.12 a -0.40 b 2.31\r", kStatusOk, kStatusMeasureTransmission},
        {"41.2345 42.5 30.125\r", kStatusMeasureTransmission, kStatusOk},
        {"L 95.12 a -0.40\r", kStatusMeasureTransmission, kStatusMeasureTransmission},
        {"<12>\r", kStatusMeasureTransmission, kStatusMeasureTransmission},
        {"", kStatusMeasureTransmission, kStatusMeasureTransmission},
    };
    // Each line goes through both parsers, so a Lab line offered as XYZ, or the other way round,
    // must be refused and not half understood.
    for (const Line& l : lines) {
        double v[3] = {};
        EXPECT_EQ(StripParseDTP51Line(l.text, v), l.lab) << l.text;
        EXPECT_EQ(StripParseDTP41Xyz(l.text, v), l.xyz) << l.text;
    }
    double xyz[3] = {};
    ASSERT_EQ(StripParseDTP41Xyz("41.2345678 42.5 30.125", xyz), kStatusOk);
    // Near 41 a single precision value moves in steps of about 0.000004, so the seven decimals
    // would not survive a pass through float.
    EXPECT_DOUBLE_EQ(xyz[0], 41.2345678) << "read at double precision";
    Spectrum spectrum{};
    EXPECT_EQ(StripParseDTP41Spectrum("1 2 3", &spectrum), kStatusMeasureTransmission);

    // Heights are read in centimetres and returned in millimetres. They must lie above 0 and below
    // 10, as 10 cm would be 10000 hundredths of a millimetre and need a fifth digit. A refused
    // height leaves the caller's 7.0.
    struct Height {
        const char* attribute;
        bool taken;
        double mm;
    } heights[] = {{"0.85", true, 8.5}, {"12", false, 7.0}, {"10", false, 7.0}, {"9.5", true, 95.0},
                   {"0", false, 7.0},   {"-1", false, 7.0}, {"abc", false, 7.0}, {"nan", false, 7.0}};
    for (const Height& h : heights) {
        double mm = 7.0;
        EXPECT_EQ(StripReadHeight(h.attribute, &mm), h.taken) << h.attribute;
        EXPECT_DOUBLE_EQ(mm, h.mm) << h.attribute;
    }

    char command[64];
    EXPECT_EQ(StripDTP51Definition(21, command, sizeof command), kStatusOk);
    EXPECT_STREQ(command, "KELOLab0100F1000000A1 482130000\r");
    // 100 needs a third digit and 0 describes no strip, so both are refused before a command is
    // built.
    EXPECT_EQ(StripDTP51Definition(100, command, sizeof command), kStatusIllegalArgument);
    EXPECT_EQ(StripDTP51Definition(0, command, sizeof command), kStatusIllegalArgument);
    EXPECT_EQ(StripDTP41Geometry(999, 7.0, 0.7, false, command, sizeof command), kStatusOk);
    EXPECT_STREQ(command, "9990700007008DS\r");
    EXPECT_EQ(StripDTP41Geometry(1000, 7.0, 0.7, false, command, sizeof command), kStatusIllegalArgument);
    // A height just below 10 cm would round into a fifth digit.
    EXPECT_EQ(StripDTP41Geometry(21, 99.9996, 0.7, false, command, sizeof command), kStatusIllegalArgument);
    EXPECT_EQ(StripDTP41Geometry(21, 99.99, 0.7, true, command, sizeof command), kStatusOk);
    EXPECT_STREQ(command, "02199990070080002DS\r");
    char label[] = "AB12  ";
    // The name ends at the first digit, so the number and the blanks after it both go. The label
    // is shortened in place, which is why it is an array and not a literal.
    StripNameFromLabel(label);
    EXPECT_STREQ(label, "AB");
}

TEST(StripReplyBuffers, ACommandNeedsRoomForItsClosingNul)
{
    // The DTP41 geometry of 21 patches is 16 characters ("0210700007008DS\r"),
    // the DTP51 definition 32: a buffer of exactly that many has no room for
    // the NUL.
    char command[64];
    EXPECT_EQ(StripDTP41Geometry(21, 7.0, 0.7, false, command, 16), kStatusBufferTooSmall);
    EXPECT_EQ(StripDTP41Geometry(21, 7.0, 0.7, false, command, 17), kStatusOk);
    EXPECT_STREQ(command, "0210700007008DS\r");
    EXPECT_EQ(StripDTP51Definition(21, command, 32), kStatusBufferTooSmall);
    EXPECT_EQ(StripDTP51Definition(21, command, 33), kStatusOk);
    // The length leaves out the NUL, which is the one byte between the refused size of 32 and the
    // accepted 33.
    EXPECT_EQ(std::strlen(command), 32u);
}

TEST_F(StripDialogRun, ADTP41RunOverTheColorCheckerSavesAChartLittleCmsReads)
{
    const auto xyz = ArgyllReferenceXyz("ColorChecker.ti2");
    if (xyz.size() != 24) GTEST_SKIP() << "ColorChecker.ti2 is not installed";
    // Four strips of six; the instrument's readings are the chart's XYZ.
    SetPtr chart = LabChart(24, 6);
    StripInstrument instrument("DeviceDTP41", true);
    // Created with new because the test gives it back with Release at the end, which a dialog on
    // the stack must not get.
    auto* dialog = new TReadDTP41Dialog();
    const std::string white = XRiteStripPersonality::DTP41XyzLine(96.42, 100.0, 82.49);
    g_stripScript = [&](TMeasureDialog* d) {
        for (int strip = 0; strip < 4; ++strip) {
            std::vector<std::string> lines;
            for (int k = 0; k < 6; ++k) {
                // Strip s brings the readings 6s to 6s + 5, so the 24 patches are filled in chart
                // order.
                const auto& v = xyz[size_t(6 * strip + k)];
                lines.push_back(XRiteStripPersonality::DTP41XyzLine(v[0], v[1], v[2]));
            }
            instrument.Pull(instrument.sim.PullStrip(lines, true, white, white));
            Tick(d, 2);
        }
        Tick(d, 2);
        return 0;
    };
    // The whole path of a measurement in one call: the dialog is not prepared by hand here, and
    // the script above pulls the strips while it runs.
    ASSERT_EQ(DeviceMeasureChart(dialog, &instrument, "X-Rite DTP41", nullptr, chart.get(), chart.get(), nullptr,
                                 nullptr),
              kStatusOk);
    dialog->Release();
    TempFolder folder;
    const std::string path = folder.File("colorchecker.txt");
    ASSERT_EQ(DataSetSaveFile(chart.get(), nullptr, path.c_str()), kStatusOk);
    // LittleCMS reads the file with its own parser, so the check does not depend on the program's
    // reader agreeing with its writer.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_NE(cmsIT8GetProperty(it8, "INSTRUMENTATION"), nullptr);
    EXPECT_NE(cmsIT8GetProperty(it8, "MEASUREMENT_SOURCE"), nullptr);
    ASSERT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 24);
    const char* fields[] = {"LAB_L", "LAB_A", "LAB_B"};
    for (int i = 0; i < 24; ++i) {
        // Rows are expected in chart order, and the columns are looked up by field name, so their
        // order in the file is free.
        const auto lab = LcmsLab(xyz[size_t(i)]);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, fields[c])), lab[size_t(c)], 0.005)
                << i << " " << fields[c];
    }
    cmsIT8Free(it8);
}
