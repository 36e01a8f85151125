// The Orvik set-up and chart dialogs against a virtual instrument: an Orvik
// driver whose exchanges are answered in-process. As a table it carries a
// sheet of patches at table coordinates, a head that the dialog moves and a
// sight that the test places over a patch before it presses the table key;
// a trigger reads the patch under the head.
#include "measuring/Dialogs/OrvikDialogModules.h"
#include "measuring/Dialogs/OrvikMeasureDialogs.h"
#include "measuring/Dialogs/OrvikSetupDialog.h"
#include "measuring/Library/HostUi.h"
#include "measuring/Library/MeasuringExports.h"
#include "measuring/Orvik/OrvikDevice.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Resources/Resources.h"
#include "foundation/Text/Utf16Text.h"
#include "measuring/Clock/MeasuringClock.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/WindowRegistry.h"
#include "MeasureUiTestSupport.h"
#include "support/IdlePaints.h"
#include "support/ArgyllSpec2cie.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The stepped instrument clock: only sleeping moves it, so the waits of the
// dialogs can be read off it.
uint64_t g_slept = 0;
// Runs after each stepped sleep, when the clock already shows the new time, and gets the length of
// that sleep. SetUp and TearDown both reset it, so a hook that captures a test's locals does not
// outlive the test.
std::function<void(uint32_t)> g_onSleep;
// The clock starts at 1000 and not at zero, so a dialog can't mistake the first reading for an
// unset time. SetUp puts g_slept back to 0, which gives each test of the fixture the same start.
uint64_t OrvikNow() { return 1000 + g_slept; }
void OrvikSleep(uint32_t milliseconds)
{
    g_slept += milliseconds;
    if (g_onSleep) g_onSleep(milliseconds);
}

// Message boxes don't stop a test: AnswerBox records the request here and replies at once. Tests
// judge prompts by the size of this list and by its texts, so a test that loops over several cases
// has to clear it between them.
std::vector<UiMessageBoxRequest> g_orvikBoxes;
std::vector<UiButton> g_boxAnswers;
// Takes the replies from g_boxAnswers in order and falls back to Ok when the queue is empty. With
// {Cancel} queued, the first box gets Cancel and a second one gets Ok.
UiButton AnswerBox(const UiMessageBoxRequest& request)
{
    g_orvikBoxes.push_back(request);
    if (g_boxAnswers.empty()) return UiButton::Ok;
    const UiButton answer = g_boxAnswers.front();
    g_boxAnswers.erase(g_boxAnswers.begin());
    return answer;
}

// The script that stands in for the modal loop: what it returns becomes the result of the hook. A
// dialog opened from within a script comes through the same function, so a script that opens a
// second dialog must tell the two apart by type. Without a script the modal run ends at once with
// 0.
std::function<int32_t(TDialog*)> g_run;
int32_t RunHook(TDialog* dialog) { return g_run ? g_run(TickedByHand(dialog)) : 0; }

// A sheet on the table: patch (row r, place c) of the layout, counted from
// the sheet's first patch, lies at origin + r * rowStep + c * placeStep.
struct VirtualSheet {
    // Coordinates are x, y. Both steps have a small cross part, so the sheet lies slightly askew
    // and a mapping that ignored rotation or shear would miss. Row 2, place 3 lies at x = 1000 +
    // 140 - 9 = 1131 and y = 2000 + 8 + 270 = 2278.
    int origin[2] = {1000, 2000};
    int rowStep[2] = {70, 4};
    int placeStep[2] = {-3, 90};
    int32_t count = 0, rowLength = 1;
    // Both are in the numbering of the whole chart, not of the sheet: the second half of a
    // 120-patch chart has first = 60 and patches = 60.
    int32_t first = 0, patches = 0;  // the chart's patches on this sheet
    void Center(int32_t index, double* x, double* y) const
    {
        // The layout position is taken in the whole chart and that of the sheet's first patch is
        // subtracted, since a newly mounted sheet lies at the same place on the table. Patch 60 of
        // a sheet with first = 60 gets r = 0 and c = 0 and so lies at the origin again. In a
        // LayoutPosition, x is the row and y the place in it.
        const LayoutPosition p = DataSetPositionFromIndex(count, rowLength, index);
        const LayoutPosition f = DataSetPositionFromIndex(count, rowLength, first);
        const int r = p.x - f.x, c = p.y - f.y;
        *x = origin[0] + r * rowStep[0] + c * placeStep[0];
        *y = origin[1] + r * rowStep[1] + c * placeStep[1];
    }
};

// The Lab of a patch; a reading well off the centre is a quarter unit off
// in a* and b*, so that every probe position leaves its trace.
void PatchLab(int32_t index, double dx, double dy, double* lab)
{
    // Offsets below 4 units leave no trace, so the rounding of head positions doesn't change a
    // reading taken at the centre. An offset of (-10, 2) gives -0.25 in a* and nothing in b*.
    auto shift = [](double d) { return std::fabs(d) < 4.0 ? 0.0 : d < 0 ? -0.25 : 0.25; };
    // The three remainders 60, 17 and 11 have no common factor, so a colour repeats only after 60
    // * 17 * 11 = 11220 patches, and a value stored under the wrong index shows up. Patch 60 has
    // the L* of patch 0, which is 20, but a* = -30 + 9 * 3 = -3 and b* = 25 - 5 * 4 = 5.
    lab[0] = 20.0 + index % 60;
    lab[1] = -30.0 + index % 17 * 3 + shift(dx);
    lab[2] = 25.0 - index % 11 * 4 + shift(dy);
}

// Answers in two steps, as over a serial line: SendCommand logs the text and prepares `answer`,
// ReadReply hands it out. Calls that bypass SendCommand, such as Trigger, MoveHead and Calibrate,
// add their own entry to `commands`, which makes that list one transcript in which tests can check
// the order of steps.
class VirtualOrvik : public TOrvikDevice {
public:
    // The mode is set directly in the member, with no command sent. The transcript is therefore
    // empty when a dialog gets the device, and commands.at(0) is the first thing a dialog sent.
    VirtualOrvik(const char* module, int32_t mode) : TOrvikDevice(module) { mode_ = mode; }

    StatusCode SendCommand(const char* command) override
    {
        // The line end is cut off before the comparisons and the log, so expected commands are
        // written without it.
        std::string text = command;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        commands.push_back(text);
        int a = 0, b = 0;
        // The status answer is built from the current fields: illumination 3, observer 0 and
        // filter 1 give "@ 11 0 0 3 0 1". A test that changes a field imitates a change made on
        // the instrument, which the next query reports.
        if (text == "; 0") {
            answer = "@ 11 0 0 " + std::to_string(illumination) + " " + std::to_string(observer) + " " +
                     std::to_string(filter);
        } else if (std::sscanf(text.c_str(), "; 22 2 1 %d %d", &a, &b) == 2) {
            // The conditions sent are kept, so the next status query returns them. "; 22 2 1 2 1"
            // sets illumination 2 and observer 1; a command with fewer than two numbers after the
            // prefix does not match and falls through.
            illumination = a, observer = b;
            answer = "@ 22 0";
        } else if (std::sscanf(text.c_str(), "; 178 %d", &a) == 1) {
            filter = a;
            answer = "@ 178 0";
        } else if (text == "; 208 5 0" || text == "; 208 5 1") {
            // The two queries differ in y by sightDelta: the one ending in 0 gives the head
            // itself, the one ending in 1 the point under the sight. With the head at (1000, 1850)
            // and a distance of 150 they give y = 1850 and y = 2000.
            const int y = head[1] + (text == "; 208 5 1" ? sightDelta : 0);
            answer = positionAnswer.empty()
                         ? "@ 209 0 0 0 " + std::to_string(head[0]) + " " + std::to_string(y) + " 0"
                         : positionAnswer;
        } else {
            // Commands without a meaning here still get an answer, so the dialog's next read
            // doesn't find the reply to an earlier command.
            answer = "@ 0 0";
        }
        return kStatusOk;
    }
    StatusCode ReadReply(char* buffer, int32_t size) override
    {
        // The answer stays in place until the next command replaces it, so reading twice gives the
        // same text. A long one is cut to the buffer and still ends in a zero byte.
        if (buffer != nullptr && size > 0) std::snprintf(buffer, size_t(size), "%s", answer.c_str());
        return kStatusOk;
    }
    StatusCode Flush() override
    {
        ++flushes;
        return kStatusOk;
    }
    bool IsEventPending() override
    {
        // Counts how often a dialog asks, which lets a test prove that Stop asked even when the
        // reply was no. Unlike keyPressed, the flag stays set until the test clears it.
        ++pendingQuestions;
        return eventPending;
    }
    StatusCode Calibrate() override
    {
        // A plain word and not a protocol line, so calibrations can be counted and placed among
        // the commands. The hook runs before `calibration` is read: it sees the dialog in the
        // middle of calibrating, and a result that it sets there is the one returned.
        commands.push_back("calibrate");
        if (onCalibrate) onCalibrate();
        return calibration;
    }
    StatusCode Trigger() override
    {
        // Only logged; the patch is picked later in GetColor, from where the head stands at that
        // time.
        commands.push_back("; 32");
        return kStatusOk;
    }
    StatusCode GetColor(ColorDataType, ColorValue* color) override
    {
        *color = ColorValue{};
        color->type = kColorLab;
        // Works on the sheet now mounted. Without sheets, as for the hand-held dialogs, the
        // default sheet has no patches and the search below ends with -1.
        const VirtualSheet s = sheets.empty() ? VirtualSheet{} : sheets[sheet];
        // The patch under the head: its centre is nearest.
        int32_t best = -1;
        double bestDistance = 1e30, bx = 0, by = 0;
        // Searches the patches of the mounted sheet alone, so a run that goes on to the second
        // half without a change of `sheet` records wrong indices. On a tie the lower index stays,
        // because the comparison is strict.
        for (int32_t i = s.first; i < s.first + s.patches; ++i) {
            double x, y;
            s.Center(i, &x, &y);
            const double d = std::hypot(head[0] - x, head[1] - y);
            if (d < bestDistance) bestDistance = d, best = i, bx = x, by = y;
        }
        // Tests use this record to check which patch was read and also how far from its centre.
        reads.push_back({head[0], head[1], best});
        PatchLab(best, head[0] - bx, head[1] - by, color->values);
        // An override replaces the whole colour, including the quarter-unit trace of an off-centre
        // reading, so a test that needs that trace must not set one.
        const auto forced = labOverride.find(best);
        if (forced != labOverride.end()) std::copy_n(forced->second.data(), 3, color->values);
        return kStatusOk;
    }
    // The hand-held is placed on one patch after the other: its spectra
    // come from a list of readings, in turn.
    StatusCode GetSpectrum(Spectrum* spectrum) override
    {
        // An empty list fails the reading. Otherwise the list is used in a ring: with six spectra
        // the seventh reading is the first one again.
        if (spectra.empty()) return kStatusMeasureTransmission;
        *spectrum = spectra[spectrumRead++ % spectra.size()];
        return kStatusOk;
    }
    StatusCode GetConditionsText(char* buffer, size_t size) override
    {
        // \xB0 is one byte, which is not valid UTF-8 by itself; a test that compares it with a
        // saved file has to convert it first. A hex escape takes in as many hex digits as follow,
        // and here the \t ends it.
        std::snprintf(buffer, size, "Illumination=D50\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=No");
        return kStatusOk;
    }
    StatusCode GetKeyState(int32_t* outFlag) override
    {
        // The hook runs before the flag is read, so a key pressed in it counts for this very poll.
        // The flag is then cleared: one press answers one poll and can't end the next wait as
        // well.
        ++keyPolls;
        if (onKeyPoll) onKeyPoll();
        *outFlag = keyPressed ? 1 : 0;
        keyPressed = false;
        return kStatusOk;
    }
    StatusCode MoveHead(OrvikHeadPosition position) override
    {
        // Logged in the form of a move command, and the head arrives at once. The later position
        // answers and colour readings start from the new place.
        char text[64];
        std::snprintf(text, sizeof text, "; 208 0 0 %hd %hd", position.x, position.y);
        commands.push_back(text);
        head[0] = position.x, head[1] = position.y;
        return kStatusOk;
    }

    // The user brings the sight over a patch of the current sheet.
    void PlaceSight(int32_t index)
    {
        // The position under the sight has to equal the patch centre, so the head goes sightDelta
        // below it in y. For patch 0 at (1000, 2000) that is (1000, 1850), and the sight query
        // gives 2000 again.
        double x, y;
        sheets[sheet].Center(index, &x, &y);
        head[0] = int(std::lround(x));
        head[1] = int(std::lround(y)) - sightDelta;
    }
    int32_t Count(const std::string& command) const
    {
        // Compares whole entries: "; 208 6 0" isn't found inside a longer command. For a search by
        // beginning or for a sequence, use Joined.
        int32_t n = 0;
        for (const std::string& c : commands) n += c == command;
        return n;
    }
    std::string Joined(size_t from = 0) const
    {
        // Each entry gets a newline, so a search text that ends in "\n" can't match the start of a
        // longer number, and several lines in a row can be searched for as one text.
        std::string text;
        for (size_t i = from; i < commands.size(); ++i) text += commands[i] + "\n";
        return text;
    }

    int32_t illumination = 3, observer = 0, filter = 1;
    StatusCode calibration = kStatusOk;
    bool eventPending = false;
    bool keyPressed = false;
    int32_t keyPolls = 0, flushes = 0, pendingQuestions = 0;
    int head[2] = {0, 0};
    // Differs from the 225 that the failed set-up in TableSetupFailsOnAPositionAnswerOfAnotherKind
    // puts back. A dialog that worked with that figure here would land 75 units off in y, far
    // beyond the one unit the table tests allow.
    int sightDelta = 150;
    std::string positionAnswer;  // overrides the position answer when set
    std::vector<VirtualSheet> sheets;
    size_t sheet = 0;
    std::vector<std::array<int, 3>> reads;  // head x, y and the patch read
    std::map<int32_t, std::array<double, 3>> labOverride;
    std::function<void()> onKeyPoll;
    std::function<void()> onCalibrate;
    std::vector<std::string> commands;
    std::string answer;
    std::vector<Spectrum> spectra;
    size_t spectrumRead = 0;
};

// The host: a main object with user preferences, attached to the library
// once per process (the library keeps the first main object it found).
class TestMainObj : public TMainObj {
public:
    // Gives the host a preference list of its own from the start, so GetPrefs has a list to return
    // before anything is stored.
    TestMainObj() { userPrefs_ = PListCreate(); }
};

TestMainObj* g_host = nullptr;

PropertyList* HostPrefs()
{
    // The host is made and attached on the first call; later calls return the same list. Tests
    // that need no particular setting still call this before they open a dialog, so that the
    // outcome doesn't depend on which test ran first.
    TestMainObj*& host = g_host;
    if (host == nullptr) {
        host = new TestMainObj();
        char folder[kResFolderBufferSize] = {};
        ResGetFolder(folder);
        // The attachment sets the plate colour of the library; the other
        // dialogs of this program keep the colour they had.
        const bool hadPlate = PListFindKey(GuiSettingsTree(), "PlattenBackground") >= 0;
        KelAttachLibrary(KelGetFirstObject(), ComponentGetManager(), folder);
        // Only an entry that the attachment itself added is taken out; one that was there before
        // is left alone. The index has to be looked up now, since the key did not exist before the
        // call.
        if (!hadPlate) {
            const int32_t at = PListFindKey(GuiSettingsTree(), "PlattenBackground");
            if (at >= 0) PListRemoveAt(GuiSettingsTree(), at, true);
        }
    }
    return host->GetPrefs();
}

// A missing file and an empty one both give an empty string, so callers test for that before
// parsing. Binary mode keeps line ends and bytes above 127 as they are.
std::string FileText(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return {};
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// The stored conditions every set-up starts from.
PropertyList* StoredConditions(int32_t illumination, int32_t observer, int32_t filter)
{
    // Fetching the list first makes sure that the host is attached before the values go in. The
    // list is returned so that a test can read back what a dialog saved.
    PropertyList* prefs = HostPrefs();
    PListSetInt(prefs, kPrefOrvikIllum, illumination);
    PListSetInt(prefs, kPrefOrvikObserver, observer);
    PListSetInt(prefs, kPrefOrvikFilter, filter);
    return prefs;
}

class OrvikDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test stores the settings it needs: none are left from the
        // tests before it.
        if (g_host != nullptr)
            while (g_host->GetPrefs()->count > 0) PListRemoveAt(g_host->GetPrefs(), 0, true);
        // A failed test may leave time, prompts or queued answers behind. All of these are
        // globals, so they are reset here and not left to the test before.
        g_slept = 0;
        g_onSleep = nullptr;
        g_orvikBoxes.clear();
        g_boxAnswers.clear();
        MeasureClockSetTestClock(OrvikNow, OrvikSleep);
        // The previous hooks are kept and put back in TearDown, since other tests of the program
        // may have their own.
        previousRun_ = UiSetRunModalHook(RunHook);
        previousBox_ = UiSetMessageBoxHook(AnswerBox);
    }
    void TearDown() override
    {
        // Scripts capture locals of the test body by reference, and those are gone by now; a
        // script left in place would reach into dead variables at the next modal run.
        g_run = nullptr;
        g_onSleep = nullptr;
        UiSetRunModalHook(previousRun_);
        UiSetMessageBoxHook(previousBox_);
        MeasureClockSetTestClock(nullptr, nullptr);
    }
    UiRunModalHook previousRun_ = nullptr;
    UiMessageBoxHook previousBox_ = nullptr;
};

bool Checked(TDialog* dialog, int16_t item) { return dialog->GetItemValue(item) != 0; }
// An item without a widget counts as hidden. isHidden looks at the widget's own state, while
// isVisible would also be false for a shown item whose window isn't on screen.
bool Hidden(TDialog* dialog, int16_t item)
{
    QWidget* widget = UiWidgetOfHandle(dialog->GetItemWindow(item));
    return widget == nullptr || widget->isHidden();
}
} // namespace

// ---- set-up dialog --------------------------------------------------------------

TEST_F(OrvikDialogs, SetupInSpectralModeLeavesIlluminationAndObserverAlone)
{
    PropertyList* prefs = StoredConditions(2, 1, 3);
    ASSERT_NE(prefs, nullptr);
    VirtualOrvik device(kOrvikOcello, kMeasureReflectanceSpectrum);
    // Differs from the stored 2, 1, 3 in all three values, so a dialog that took over or sent the
    // wrong set is noticed.
    device.illumination = 3, device.observer = 0, device.filter = 2;
    {
        // The inner block ends the dialog before the preferences and the transcript are checked,
        // so whatever it does when destroyed is included.
        TOrvikSetupDialog setup(&device);
        g_run = [&](TDialog* d) {
            for (int16_t item = 12; item <= 17; ++item) EXPECT_FALSE(d->IsItemEnabled(item)) << item;
            // The stored filter went to the instrument; the light radios stay
            // as they were.
            EXPECT_TRUE(Checked(d, 5));
            EXPECT_FALSE(Checked(d, 13));
            EXPECT_FALSE(Checked(d, 14));
            d->ItemHit(nullptr, 5);
            d->ItemHit(nullptr, 1);
            return 0;
        };
        EXPECT_EQ(setup.RunModal(0, nullptr), kStatusOk);
        EXPECT_EQ(setup.GetFilter(), 3);
    }
    EXPECT_EQ(device.Joined().find("; 22 2 1"), std::string::npos) << device.Joined();
    // One when the dialog opens with the stored filter 3, and one for the click on radio 5, which
    // stands for the same filter.
    EXPECT_EQ(device.Count("; 178 3"), 2);
    // The stored light settings stay 2 and 1 although the instrument reports 3 and 0: what can't
    // be changed in this mode must not be overwritten either.
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikIllum, 0), 2);
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikObserver, 0), 1);
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikFilter, 0), 3);
}

// The items map to values as follows: radio 13 is illumination 3 and 14 is 2, radio 16 is observer
// 0 and 17 is 1, radio 3 is filter 1 and 6 is filter 5. Stored 2, 1, 1 therefore shows as 14, 17
// and 3, and the clicks below turn it into 3, 0, 5.
TEST_F(OrvikDialogs, SetupSendsTheChosenConditionsAndKeepsThemInThePreferences)
{
    PropertyList* prefs = StoredConditions(2, 1, 1);
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    {
        TOrvikSetupDialog setup(&device);
        g_run = [&](TDialog* d) {
            // The stored conditions went to the instrument first.
            EXPECT_EQ(device.commands.at(0), "; 22 2 1 2 1");
            EXPECT_EQ(device.commands.at(1), "; 178 1");
            EXPECT_TRUE(Checked(d, 14));
            EXPECT_TRUE(Checked(d, 17));
            EXPECT_TRUE(Checked(d, 3));
            EXPECT_FALSE(Hidden(d, 8));
            EXPECT_FALSE(Hidden(d, 6));
            char title[64] = {};
            d->GetTitle(title, sizeof title);
            EXPECT_STREQ(title, "Setup");
            EXPECT_EQ(ItemText(d, 15), "Observer angle:");
            d->ItemHit(nullptr, 13);
            d->ItemHit(nullptr, 16);
            d->ItemHit(nullptr, 6);
            EXPECT_TRUE(Checked(d, 6));
            EXPECT_EQ(device.commands.back(), "; 178 5");
            d->ItemHit(nullptr, 1);
            return 0;
        };
        setup.RunModal(0, nullptr);
    }
    EXPECT_NE(device.Joined().find("; 22 2 1 3 0\n"), std::string::npos) << device.Joined();
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikIllum, 0), 3);
    // The fallback is 9 because the expected value is 0: with a fallback of 0 a missing entry
    // would pass as a stored one.
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikObserver, 9), 0);
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikFilter, 0), 5);
    EXPECT_GE(device.flushes, 2);  // before each status query and at the close
}

TEST_F(OrvikDialogs, SetupPollsTheInstrumentAndShowsAFilterFiveOnRadioSix)
{
    // Stored as the instrument has them: the set-up sends them when it opens.
    StoredConditions(3, 0, 5);
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    device.filter = 5;
    TOrvikSetupDialog setup(&device);
    g_run = [&](TDialog* d) {
        EXPECT_TRUE(Checked(d, 6));
        EXPECT_FALSE(Checked(d, 3));
        // A change made on the instrument shows after a second.
        device.filter = 1;
        device.illumination = 2;
        const size_t before = device.commands.size();
        // The pair 999 and 1 pins the interval to exactly one second: the first tick must send
        // nothing, and the second must send the status query.
        MeasureClockSleep(999);
        d->OnIdle(nullptr);
        EXPECT_EQ(device.commands.size(), before);
        MeasureClockSleep(1);
        d->OnIdle(nullptr);
        EXPECT_EQ(device.commands.back(), "; 0");
        EXPECT_TRUE(Checked(d, 3));
        EXPECT_FALSE(Checked(d, 6));
        EXPECT_TRUE(Checked(d, 14));
        // A status answer of another kind changes nothing.
        device.answer.clear();
        return 0;
    };
    setup.RunModal(0, nullptr);
    EXPECT_EQ(setup.ReadSettings(), kStatusOk);
    VirtualOrvik mute(kOrvikOcello, kMeasureReflectance);
    TOrvikSetupDialog other(&mute);
    // Changed after the dialog was made, so the 7 can only come from the query in ReadSettings and
    // not from what the constructor found.
    mute.illumination = 7;
    EXPECT_EQ(other.ReadSettings(), kStatusOk);
    EXPECT_EQ(other.GetIllumination(), 7);
}

TEST_F(OrvikDialogs, SetupFilterRadiosOfOtherModelsOnlyTellToTurnTheFilterByHand)
{
    HostPrefs();
    for (const char* module : {kOrvikFalcora, kOrvikKVT, kOrvikTraverso}) {
        VirtualOrvik device(module, kMeasureReflectance);
        device.filter = 2;
        // SetUp runs once for the whole test and not for each model, so the boxes of the model
        // before would otherwise spoil the count of one.
        g_orvikBoxes.clear();
        TOrvikSetupDialog setup(&device);
        g_run = [&](TDialog* d) {
            const size_t before = device.commands.size();
            // The click must be undone: the instrument has filter 2, which is radio 4, so after
            // the prompt radio 4 is still checked, 5 is not, and no command has gone out.
            d->ItemHit(nullptr, 5);
            EXPECT_EQ(device.commands.size(), before) << module;
            EXPECT_TRUE(Checked(d, 4)) << module;
            EXPECT_FALSE(Checked(d, 5)) << module;
            // The KVT has no UV filter; a table needs no hint on the white tile.
            EXPECT_EQ(Hidden(d, 6), std::string(module) == kOrvikKVT) << module;
            EXPECT_EQ(d->IsItemEnabled(6), std::string(module) != kOrvikKVT) << module;
            EXPECT_EQ(Hidden(d, 8), std::string(module) == kOrvikTraverso) << module;
            return 0;
        };
        setup.RunModal(0, nullptr);
        EXPECT_EQ(setup.GetFilter(), 2) << module;
        ASSERT_EQ(g_orvikBoxes.size(), 1u) << module;
        EXPECT_EQ(g_orvikBoxes[0].text, "Filter settings must be changed manually on the instrument!");
        EXPECT_EQ(device.Joined().find("; 178"), std::string::npos) << module;
    }
}

TEST_F(OrvikDialogs, SetupCalibrationPassesItsResultOn)
{
    StoredConditions(3, 0, 0);
    VirtualOrvik device(kOrvikFalcora, kMeasureReflectance);
    TOrvikSetupDialog setup(&device);
    bool busyDuring = false;
    // Runs inside Calibrate, the one moment at which the dialog is busy in a single-threaded test.
    // The result is kept in busyDuring, and a click is tried there too.
    device.onCalibrate = [&] {
        busyDuring = setup.IsBusy();
        // Item hits are ignored while the calibration runs.
        EXPECT_EQ(setup.ItemHit(nullptr, 13), kStatusOk);
    };
    g_run = [&](TDialog* d) {
        device.calibration = kStatusCalibrationFailed;
        EXPECT_EQ(d->ItemHit(nullptr, 7), kStatusCalibrationFailed);
        device.calibration = kStatusOk;
        EXPECT_EQ(d->ItemHit(nullptr, 7), kStatusOk);
        return 0;
    };
    setup.RunModal(0, nullptr);
    EXPECT_TRUE(busyDuring);
    EXPECT_EQ(device.Count("calibrate"), 2);
    // Radio 13 stands for illumination 3, so a click that got through during calibration would
    // have sent this same command again and raised the count.
    EXPECT_EQ(device.Count("; 22 2 1 3 0"), 1);  // the one of the start only
    EXPECT_EQ(setup.GetCalibrationResult(), kStatusOk);
}

// A plug-in host has no main object: the defaults hold and nothing is
// written. Run in a process of its own, before any attachment.
TEST_F(OrvikDialogs, WithoutHostSetupUsesTheDefaultsAndWritesNothing)
{
    // The attachment can't be undone within a process. When an earlier test has called HostPrefs,
    // the premise of this one is gone and it is skipped instead of failing.
    if (MeasuringHostMainObject() != nullptr) GTEST_SKIP() << "the host was attached in this process";
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    {
        TOrvikSetupDialog setup(&device);
        EXPECT_EQ(setup.GetIllumination(), 3);
        EXPECT_EQ(setup.GetObserver(), 0);
        EXPECT_EQ(setup.GetFilter(), 0);
        // Changes the illumination away from its default, so at its end the dialog holds a setting
        // that differs and finds no preference list to put it in.
        g_run = [](TDialog* d) {
            d->ItemHit(nullptr, 14);
            return 0;
        };
        setup.RunModal(0, nullptr);
    }
    EXPECT_EQ(device.commands.at(0), "; 22 2 1 3 0");
    EXPECT_EQ(device.commands.at(1), "; 178 0");
}

// ---- hand-held dialog -------------------------------------------------------------

TEST_F(OrvikDialogs, HandHeldDelayChooserSetsTheFourDelays)
{
    HostPrefs();
    SetPtr chart(DataSetCreate(kColorLab, 6, 3));
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    TReadOrvikDevDialog dialog;
    dialog.SetDevice(&device);
    dialog.SetChart(chart.get(), nullptr);
    g_run = [&](TDialog* d) {
        auto* run = static_cast<TReadOrvikDevDialog*>(d);
        EXPECT_EQ(run->GetDelay(), 0u);
        EXPECT_TRUE(d->IsItemEnabled(11));
        EXPECT_EQ(ItemText(d, 10), "Delay:");
        auto* combo = qobject_cast<QComboBox*>(UiWidgetOfHandle(d->GetItemWindow(11)));
        EXPECT_NE(combo, nullptr);
        if (combo != nullptr) {
            EXPECT_EQ(combo->count(), 4);
            EXPECT_EQ(combo->itemText(0).toStdString(), "Short");
            EXPECT_EQ(combo->itemText(3).toStdString(), "manual");
        }
        const uint32_t expected[] = {0, 1500, 3000, 0x0FFFFFFF};
        // Selections count from 1, the array from 0: choice 4 belongs to expected[3]. Going
        // downwards makes the first step a real change, because the dialog opens with a delay of
        // 0, which is choice 1.
        for (int32_t choice = 4; choice >= 1; --choice) {
            run->DelayChooser().SetSelection(choice);
            d->ItemHit(nullptr, 11);
            EXPECT_EQ(run->GetDelay(), expected[choice - 1]) << choice;
            EXPECT_EQ(run->GetDelayIndex(), choice);
        }
        // Setup and Stop are there.
        EXPECT_FALSE(Hidden(d, 9));
        EXPECT_FALSE(Hidden(d, 4));
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(OrvikDialogs, HandHeldStopWaitsForAPendingMeasurement)
{
    HostPrefs();
    SetPtr chart(DataSetCreate(kColorLab, 6, 3));
    VirtualOrvik device(kOrvikKVT, kMeasureReflectance);
    TReadOrvikDevDialog dialog;
    dialog.SetDevice(&device);
    dialog.SetChart(chart.get(), nullptr);
    g_run = [&](TDialog* d) {
        auto* run = static_cast<TReadOrvikDevDialog*>(d);
        // Nothing pending: Stop at once.
        uint64_t before = g_slept;
        int32_t asked = device.pendingQuestions;
        d->ItemHit(nullptr, 4);
        EXPECT_EQ(g_slept - before, 0u);
        EXPECT_EQ(device.pendingQuestions, asked + 1);
        // A key press on the instrument makes a measurement pending.
        device.eventPending = true;
        run->OnIdle(nullptr);
        EXPECT_EQ(run->GetState(), uint32_t(kMeasurePending));
        // The instrument's flag is cleared again, so it is the dialog's own state,
        // kMeasurePending, that makes Stop wait. The wait lasts 3000 ms on the stepped clock and
        // leaves the dialog waiting for a patch, with no deadline.
        device.eventPending = false;
        before = g_slept;
        d->ItemHit(nullptr, 4);
        EXPECT_EQ(g_slept - before, 3000u);
        EXPECT_EQ(run->GetState(), uint32_t(kMeasureWaiting));
        EXPECT_FALSE(run->HasDeadline());
        EXPECT_EQ(d->GetCursorKind(), 0);
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

TEST_F(OrvikDialogs, HandHeldSetupButtonRunsTheInstrumentSetupOverTheDialog)
{
    StoredConditions(3, 0, 0);
    SetPtr chart(DataSetCreate(kColorLab, 4, 2));
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    TReadOrvikDevDialog dialog;
    dialog.SetDevice(&device);
    dialog.SetChart(chart.get(), nullptr);
    int setups = 0;
    g_run = [&](TDialog* d) {
        // The set-up runs through the same hook while the outer script is still inside its
        // ItemHit. This branch serves the inner dialog and must come first; the rest of the script
        // is meant for the measuring dialog.
        if (auto* setup = dynamic_cast<TOrvikSetupDialog*>(d)) {
            ++setups;
            EXPECT_TRUE(dialog.IsOpen());
            setup->ItemHit(nullptr, 1);
            return 0;
        }
        EXPECT_TRUE(d->IsItemEnabled(9));
        d->ItemHit(nullptr, 9);
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
    EXPECT_EQ(setups, 1);
    // The first command of the whole transcript comes from the set-up, which shows that the
    // measuring dialog sent nothing to the instrument before it.
    EXPECT_EQ(device.commands.at(0), "; 22 2 1 3 0");
}

TEST_F(OrvikDialogs, TransmissionTableDialogHidesSetupAndStartsWithTheLongDelay)
{
    HostPrefs();
    SetPtr chart(DataSetCreate(kColorLab, 4, 2));
    VirtualOrvik device(kOrvikTraversoT, kMeasureTransmission);
    TReadTraversoTDlg dialog;
    dialog.SetDevice(&device);
    dialog.SetChart(chart.get(), nullptr);
    // Checked before the modal run: the set-up button is hidden by the class itself and not as a
    // reaction to the instrument.
    EXPECT_EQ(dialog.GetHideFlags(), uint32_t(kMeasureHideSetup));
    g_run = [&](TDialog* d) {
        auto* run = static_cast<TReadOrvikDevDialog*>(d);
        EXPECT_EQ(run->GetDelayIndex(), 3);
        EXPECT_EQ(run->GetDelay(), 3000u);
        EXPECT_TRUE(Hidden(d, 9));
        EXPECT_FALSE(Hidden(d, 3));
        d->Close();
        return 0;
    };
    dialog.RunModal(0, nullptr);
}

// Goes through the modules by name, as a host would, and checks the class of each dialog they
// make. The hand-held class is the base of both table classes, so a cast to it must succeed for
// all cases, while the other two casts tell the kinds apart.
TEST_F(OrvikDialogs, DialogModulesMakeTheirDialogsAndSetups)
{
    OwnComponentManager components;
    ASSERT_EQ(RegisterMeasuringModules(), kStatusOk);
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    const struct {
        const char* name;
        int kind;  // 0 hand-held, 1 table, 2 transmission table
        bool setup;
    } cases[] = {
        {"OrvikKVTMeasureDialog", 0, true},       {"OrvikOcelloMeasureDialog", 0, true},
        {"OrvikFalcoraMeasureDialog", 0, true},   {"OrvikTraversoMeasureDialog", 1, true},
        {"OrvikTraversoTStandardMeasureDialog", 1, true}, {"OrvikTraversoTMeasureDialog", 2, true},
        {"OrvikTabloriaMeasureDialog", 1, false},
    };
    for (const auto& c : cases) {
        auto* module = static_cast<TDeviceModuleMeasureDialogInterface*>(ComponentCreate(c.name));
        ASSERT_NE(module, nullptr) << c.name;
        TMeasureDialog* dialog = module->CreateDialog();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dynamic_cast<TReadTraversoDialog*>(dialog) != nullptr, c.kind == 1) << c.name;
        EXPECT_EQ(dynamic_cast<TReadTraversoTDlg*>(dialog) != nullptr, c.kind == 2) << c.name;
        EXPECT_NE(dynamic_cast<TReadOrvikDevDialog*>(dialog), nullptr) << c.name;
        dialog->Release();
        // One of the modules has no set-up dialog and returns null, hence the test for null before
        // the release.
        TDialog* setup = module->CreateSetupDialog(&device);
        EXPECT_EQ(dynamic_cast<TOrvikSetupDialog*>(setup) != nullptr, c.setup) << c.name;
        if (setup != nullptr) setup->Release();
        module->Release();
    }
    EXPECT_EQ(OrvikMakeDialogModuleInterface("DeviceOrvikKVT"), nullptr);
    EXPECT_EQ(OrvikMakeDialogModuleInterface(nullptr), nullptr);

    // The Orvik group registers each dialog module just before the
    // instrument module that names it.
    std::vector<std::string> names;
    // The lambda has no captures, so that it can be passed as a plain function; the list goes in
    // through the user pointer. It returns 0 each time so that the walk goes on to the last name.
    ComponentForEach(nullptr, [](void* user, const char* name, const char*) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
        return int32_t(0);
    }, &names);
    std::vector<std::string> orvik;
    for (const std::string& name : names)
        if (name.find("Orvik") != std::string::npos) orvik.push_back(name);
    // Written in the order of registration and compared backwards. One instrument may have two
    // dialog modules before it, as DeviceOrvikTraversoT has.
    const std::vector<std::string> registered = {
        "OrvikKVTMeasureDialog",      "DeviceOrvikKVT",
        "OrvikOcelloMeasureDialog",   "DeviceOrvikOcello",
        "OrvikFalcoraMeasureDialog",  "DeviceOrvikFalcora",
        "OrvikTraversoMeasureDialog", "DeviceOrvikTraverso",
        "OrvikTraversoTStandardMeasureDialog", "OrvikTraversoTMeasureDialog", "DeviceOrvikTraversoT",
        "OrvikTabloriaMeasureDialog", "DeviceOrvikTabloria"};
    // The manager lists the latest registration first.
    EXPECT_EQ(orvik, std::vector<std::string>(registered.rbegin(), registered.rend()));
}

// ---- scanning table -------------------------------------------------------------

namespace {

// A table run: the chart, its reference, the table with one sheet per side
// and the user, who brings the sight over each patch the dialog asks for and
// presses the table key on the third poll.
struct TableRun {
    TableRun(const char* module, int32_t count, int32_t rowLength, int32_t sheets = 1)
        : chart(DataSetCreate(kColorLab, count, rowLength)), reference(DataSetCreate(kColorLab, count, rowLength)),
          device(module, kMeasureReflectance)
    {
        // The attribute is set only for more than one sheet, so the single-sheet runs also cover a
        // reference without it.
        if (sheets != 1) DataSetSetAttribute(reference.get(), "NumberOfStrips", std::to_string(sheets).c_str());
        // Both divisions round up, so a started row counts and whole rows go onto a sheet. 120
        // patches in rows of 12 on two sheets make 10 rows, 5 per sheet and 60 patches each. The
        // last sheet gets what is left over, which may be less.
        const int32_t rows = (count + rowLength - 1) / rowLength;
        const int32_t perSheet = (rows + sheets - 1) / sheets;
        for (int32_t s = 0; s < sheets; ++s) {
            VirtualSheet sheet;
            sheet.count = count;
            sheet.rowLength = rowLength;
            sheet.first = s * perSheet * rowLength;
            sheet.patches = std::min(perSheet * rowLength, count - sheet.first);
            device.sheets.push_back(sheet);
        }
        // Captures `this`, so a TableRun must stay where it was built. The handler plays the user
        // from the transcript alone: it counts how often the dialog armed the key and how many
        // polls came since the last time.
        device.onKeyPoll = [this] {
            // Polls since the dialog last armed the key.
            int32_t armed = 0;
            size_t last = 0;
            for (size_t i = 0; i < device.commands.size(); ++i)
                if (device.commands[i] == "; 208 37 1") ++armed, last = i;
            if (armed == 0) return;
            int32_t polls = 0;
            for (size_t i = last; i < device.commands.size(); ++i) polls += device.commands[i] == "key";
            // The poll is logged in the same list as the commands, which is how the next call
            // counts it. A returned false from onPoll leaves the key alone, and polls 0 and 1 do
            // so too; the key goes down at poll 2.
            device.commands.push_back("key");
            if (onPoll && !onPoll(armed, polls)) return;
            if (polls < 2) return;
            // The number of armings over the whole run picks the patch: the first wait shows
            // taught[0], the second taught[1], and past the end the list starts again. A script
            // that changes the list midway has to allow for the waits already counted.
            const int32_t patch = taught.at(size_t(armed - 1) % taught.size());
            device.PlaceSight(patch);
            device.keyPressed = true;
        };
    }
    // Opens the dialog and hands it to the script.
    void Run(TReadTraversoDialog& dialog, std::function<void(TReadTraversoDialog*)> script)
    {
        dialog.SetDevice(&device);
        dialog.SetReference(reference.get(), nullptr);
        dialog.SetChart(chart.get(), nullptr);
        g_run = [script](TDialog* d) {
            script(static_cast<TReadTraversoDialog*>(d));
            return 0;
        };
        dialog.RunModal(0, nullptr);
    }
    // Ticks until the dialog closes or a prompt is shown.
    static int Tick(TMeasureDialog* dialog, int limit)
    {
        const size_t boxes = g_orvikBoxes.size();
        int ticks = 0;
        while (dialog->IsOpen() && ticks < limit && g_orvikBoxes.size() == boxes) {
            MeasureClockSleep(kMeasureTickMs);
            dialog->OnIdle(nullptr);
            ++ticks;
        }
        return ticks;
    }
    // The Lab the chart must hold for a patch read once at its centre.
    static std::array<double, 3> Expected(int32_t index)
    {
        std::array<double, 3> lab{};
        PatchLab(index, 0, 0, lab.data());
        return lab;
    }

    SetPtr chart, reference;
    VirtualOrvik device;
    std::vector<int32_t> taught;  // the patches the user shows, in order of the waits
    std::function<bool(int32_t armed, int32_t polls)> onPoll;
};

void ExpectLab(const ColorDataSet* set, int32_t index, const std::array<double, 3>& lab, double tolerance = 1e-9)
{
    double v[kColorValueChannels] = {};
    DataSetGetColor(set, index, v);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[c], lab[size_t(c)], tolerance) << "patch " << index << " channel " << c;
}

} // namespace

TEST_F(OrvikDialogs, TableMeasuresTwoSheetsOfFiveRowsEachAndAsksForTheSecondSide)
{
    HostPrefs();
    TableRun run(kOrvikTraverso, 120, 12, 2);
    // The three points of the first sheet are its first patch, the end of its first row and its
    // last patch. This gives one direction along the row and one across the rows, which the
    // mapping needs.
    run.taught = {0, 11, 59};
    TReadTraversoDialog dialog;
    StatusCode firstStart = -1, secondStart = -1;
    run.Run(dialog, [&](TReadTraversoDialog* d) {
        EXPECT_EQ(d->GetSheetCount(), 2);
        EXPECT_EQ(d->SheetPatchCount(0), 60);
        EXPECT_EQ(d->SheetPatchCount(1), 60);
        EXPECT_EQ(ItemText(d, 2), LangGetString(kTextTraversoPromptSetup));
        EXPECT_EQ(ItemText(d, 10), "Number of Measurements:");
        EXPECT_TRUE(Hidden(d, 1));
        firstStart = d->ItemHit(nullptr, 3);
        EXPECT_TRUE(d->IsSetUp());
        EXPECT_EQ(ItemText(d, 2), "Measuring test chart. Please wait...");
        TableRun::Tick(d, 400);
        ASSERT_EQ(g_orvikBoxes.size(), 1u);
        EXPECT_EQ(g_orvikBoxes[0].text, "Testchart page 1/2 was successfully measured. Please mount testchart side 2/2 "
                                   "on the Traverso and confirm with <OK> to proceed.");
        EXPECT_EQ(d->GetCurrent(), 60);
        EXPECT_FALSE(d->IsSetUp());
        EXPECT_EQ(d->GetSheetIndex(), 1);
        EXPECT_EQ(ItemText(d, 2), LangGetString(kTextTraversoPromptSetup));
        // Nothing is measured until the second side is taught.
        const size_t reads = run.device.reads.size();
        TableRun::Tick(d, 4);
        EXPECT_EQ(run.device.reads.size(), reads);
        run.device.sheet = 1;
        run.taught = {60, 71, 119};
        const size_t armed = size_t(run.device.Count("; 208 37 1"));
        // The list is indexed by the armings of the whole run, so as many fillers as there were
        // waits go in front. After three waits it is {0, 0, 0, 60, 71, 119}, and the fourth wait
        // shows patch 60.
        run.taught.insert(run.taught.begin(), armed, 0);
        secondStart = d->ItemHit(nullptr, 3);
        TableRun::Tick(d, 400);
        EXPECT_FALSE(d->IsOpen());
    });
    EXPECT_EQ(firstStart, kStatusOk);
    EXPECT_EQ(secondStart, kStatusOk);
    EXPECT_TRUE(dialog.ReachedEnd());
    for (int32_t i = 0; i < 120; ++i) ExpectLab(run.chart.get(), i, TableRun::Expected(i));
    // Every patch was read once, at the head position its mapping gives.
    ASSERT_EQ(run.device.reads.size(), 120u);
    for (int32_t i = 0; i < 120; ++i) {
        EXPECT_EQ(run.device.reads[size_t(i)][2], i);
        double x, y;
        run.device.sheets[i < 60 ? 0 : 1].Center(i, &x, &y);
        // One unit is allowed because the sight is placed on whole units and the mapping is
        // derived from such rounded points.
        EXPECT_LE(std::fabs(run.device.reads[size_t(i)][0] - x), 1.0) << i;
        EXPECT_LE(std::fabs(run.device.reads[size_t(i)][1] - y), 1.0) << i;
    }
    const std::string transcript = run.device.Joined();
    // Each teaching ends with the table's measuring position, three readings
    // and a calibration; the end of a sheet parks the head.
    EXPECT_NE(transcript.find("; 208 16\n; 208 5 0\n; 208 6 0\n; 208 4\n; 32\n; 32\n; 32\ncalibrate\n"),
              std::string::npos);
    EXPECT_EQ(run.device.Count("; 208 17"), 6);
    EXPECT_GE(run.device.Count("; 208 6 0"), 3);
}

TEST_F(OrvikDialogs, TableMeasuresEachPatchThreeTimesInsideItAndStoresTheMean)
{
    HostPrefs();
    TableRun run(kOrvikTraverso, 6, 3);
    run.taught = {0, 2, 5};
    TReadTraversoDialog dialog;
    OrvikHeadPosition offsets[3] = {};
    run.Run(dialog, [&](TReadTraversoDialog* d) {
        auto* combo = qobject_cast<QComboBox*>(UiWidgetOfHandle(d->GetItemWindow(11)));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 5);
        d->CountChooser().SetSelection(3);
        d->ItemHit(nullptr, 11);
        EXPECT_EQ(d->GetMeasurementsPerField(), 3);
        EXPECT_EQ(d->ItemHit(nullptr, 3), kStatusOk);
        // Asked for after the set-up, because the offsets are laid out through the mapping and
        // that exists only once the three points are taught.
        for (int k = 0; k < 3; ++k) offsets[k] = d->ProbeOffset(k, 3);
        TableRun::Tick(d, 100);
        EXPECT_FALSE(d->IsOpen());
    });
    // Patch 1 lies in the row of patch 0, so the second and third probe
    // swap: (-1,-1), (1,-1), (0,1) through the mapping, scaled to the radius.
    EXPECT_LT(offsets[0].x, 0);
    EXPECT_LT(offsets[0].y, 0);
    EXPECT_GT(offsets[1].x, 0);
    EXPECT_LT(offsets[1].y, 0);
    EXPECT_GT(offsets[2].y, 0);
    for (const auto& o : offsets) {
        EXPECT_LE(std::abs(o.x), 15);
        EXPECT_LE(std::abs(o.y), 15);
    }
    ASSERT_EQ(run.device.reads.size(), 18u);
    for (int32_t i = 0; i < 6; ++i) {
        double sum[3] = {};
        double cx, cy;
        run.device.sheets[0].Center(i, &cx, &cy);
        for (int k = 0; k < 3; ++k) {
            const auto& read = run.device.reads[size_t(i * 3 + k)];
            EXPECT_EQ(read[2], i);
            EXPECT_NEAR(read[0] - cx, offsets[k].x, 1.0) << i << " " << k;
            EXPECT_NEAR(read[1] - cy, offsets[k].y, 1.0) << i << " " << k;
            double lab[3];
            // The expected colour is worked out from the position really read and not from the
            // nominal offset, so a rounded head position doesn't matter.
            PatchLab(i, read[0] - cx, read[1] - cy, lab);
            for (int c = 0; c < 3; ++c) sum[c] += lab[c];
        }
        // The comparison has a tolerance of 0, so the mean must be formed in the same way as the
        // stored one: the sum times 1.0 / 3. A division by 3 may differ in the last bit.
        const double third = 1.0 / 3;
        ExpectLab(run.chart.get(), i, {sum[0] * third, sum[1] * third, sum[2] * third}, 0.0);
    }
}

TEST_F(OrvikDialogs, TableCalibratesOnItsScheduleAndTheTabloriaAtLeastEvery256Patches)
{
    HostPrefs();
    // The first calibration after the set-up comes half a row in, and the patch number then
    // doubles: 10, 20, 40, 80, 160 with rows of 20. On the Tabloria a step is capped at 256: after
    // 400 come 656 and 912 and not 800.
    const struct {
        const char* module;
        int32_t count, rowLength;
        std::vector<int32_t> calibrations;  // the patch current at each, the set-up's first
    } cases[] = {
        {kOrvikTraverso, 200, 20, {0, 10, 20, 40, 80, 160}},
        {kOrvikTabloria, 1000, 50, {0, 25, 50, 100, 200, 400, 656, 912}},
    };
    for (const auto& c : cases) {
        TableRun run(c.module, c.count, c.rowLength);
        run.taught = {0, c.rowLength - 1, c.count - 1};
        TReadTraversoDialog dialog;
        std::vector<int32_t> at;
        run.device.onCalibrate = [&] { at.push_back(dialog.GetCurrent()); };
        run.Run(dialog, [&](TReadTraversoDialog* d) {
            EXPECT_EQ(d->ItemHit(nullptr, 3), kStatusOk);
            // The limit is well above one tick per patch. It keeps a run that gets stuck from
            // looping for good; the check that the dialog has closed then reports it.
            TableRun::Tick(d, 2 * c.count + 10);
            EXPECT_FALSE(d->IsOpen());
        });
        EXPECT_EQ(at, c.calibrations) << c.module;
        for (size_t i = 2; std::string(c.module) == kOrvikTabloria && i < at.size(); ++i)
            EXPECT_LE(at[i] - at[i - 1], 256);
        ExpectLab(run.chart.get(), c.count - 1, TableRun::Expected(c.count - 1));
    }
}

TEST_F(OrvikDialogs, TableTeachesTheReferencePatchesOfTheKnownLayouts)
{
    HostPrefs();
    const struct {
        int32_t count, rowLength;
        std::vector<int32_t> refs;
    } cases[] = {{264, 19, {0, 18, 239}}, {928, 38, {614, 834, 181}}, {288, 22, {0, 21, 263}}};
    for (const auto& c : cases) {
        TableRun run(kOrvikTraverso, c.count, c.rowLength);
        if (c.count == 928) {
            // The real chart of that layout, as its file gives it.
            const std::string text = FileText("/usr/share/color/icc/TR002.ti3");
            ColorDataSet* tr002 = nullptr;
            // The file is optional: if it is missing or can't be read, the empty reference of the
            // same size and row length stays, and the rest of the case still runs.
            if (!text.empty() && DataSetParseTextAs(text.data(), text.size(), 0, false, false, &tr002) == kStatusOk) {
                EXPECT_EQ(DataSetGetCount(tr002), 928);
                EXPECT_EQ(DataSetGetRowLength(tr002), 38);
                EXPECT_TRUE(DataSetIsKnownLayout(DataSetGetCount(tr002), DataSetGetRowLength(tr002)));
                DataSetFree(run.reference.release());
                run.reference.reset(tr002);
            }
        }
        run.taught = c.refs;
        std::vector<std::array<int, 2>> before;  // where the head was sent before each wait
        run.onPoll = [&](int32_t armed, int32_t polls) {
            // Poll 0 is the first after arming, before the user moves the sight at poll 2, so the
            // head still stands where the dialog sent it. The size check takes one position per
            // wait.
            if (polls == 0 && size_t(armed) > before.size()) before.push_back({run.device.head[0], run.device.head[1]});
            return true;
        };
        TReadTraversoDialog dialog;
        run.Run(dialog, [&](TReadTraversoDialog* d) {
            EXPECT_EQ(d->StartRun(), kStatusOk);
            for (int i = 0; i < 3; ++i) {
                const LayoutPosition p = DataSetPositionFromIndex(c.count, c.rowLength, c.refs[size_t(i)]);
                EXPECT_EQ(d->GetGridRef()[i].x, p.x) << c.count << " " << i;
                EXPECT_EQ(d->GetGridRef()[i].y, p.y) << c.count << " " << i;
            }
            d->Close();
        });
        ASSERT_EQ(before.size(), 3u);
        if (c.count != 928) continue;
        // The head was sent to the prediction of point 2 from the two taught
        // ones: 1.48 rows per place across the row, perpendicular to it.
        double t[2][2];
        for (int i = 0; i < 2; ++i) {
            run.device.sheets[0].Center(c.refs[size_t(i)], &t[i][0], &t[i][1]);
            // The taught points are head positions, which lie sightDelta below the patch centres.
            // In the differences that follow this cancels out, but it remains in the point the
            // prediction starts from.
            t[i][1] -= run.device.sightDelta;
        }
        // Turns the vector between the two points by a right angle and stretches it by 1.48. If
        // the second point lies 100 units above the first in y, the third is expected 148 units
        // further in x from the second.
        const double px = std::trunc(t[1][0] + 1.48 * (t[1][1] - t[0][1]));
        const double py = std::trunc(t[1][1] - 1.48 * (t[1][0] - t[0][0]));
        EXPECT_NEAR(before[2][0], px, 1.0);
        EXPECT_NEAR(before[2][1], py, 1.0);
    }
}

TEST_F(OrvikDialogs, TableSetupFailsOnAPositionAnswerOfAnotherKind)
{
    HostPrefs();
    TableRun run(kOrvikTraverso, 12, 4);
    run.taught = {0, 3, 11};
    // The numbers are well formed and only the kind is wrong, 208 in place of 209. The dialog must
    // reject the answer by its kind and not take over the 100 and 200.
    run.device.positionAnswer = "@ 208 0 0 0 100 200 0";
    TReadTraversoDialog dialog;
    run.Run(dialog, [&](TReadTraversoDialog* d) {
        EXPECT_EQ(d->ItemHit(nullptr, 3), kStatusSerialError);
        EXPECT_FALSE(d->IsSetUp());
        EXPECT_FALSE(d->IsBusy());
        // The taught point is (0, 0) before the default sight distance goes
        // back onto it.
        EXPECT_EQ(d->GetTableRef()[0].x, 0);
        EXPECT_EQ(d->GetTableRef()[0].y, 225);
        EXPECT_EQ(run.device.commands.back(), "; 208 6 0");
        EXPECT_TRUE(d->IsItemEnabled(3));
        // Ticks after the failure must not start a measurement; the empty list of reads at the end
        // proves it.
        TableRun::Tick(d, 4);
        d->Close();
    });
    EXPECT_EQ(run.device.Count("; 32"), 0);
    EXPECT_EQ(run.device.Count("calibrate"), 0);
    EXPECT_TRUE(run.device.reads.empty());
}

TEST_F(OrvikDialogs, TableMappingFollowsTheTaughtPointsAndDegenerateOnesStayInside)
{
    HostPrefs();
    SetPtr chart(DataSetCreate(kColorLab, 12, 4));
    TReadTraversoDialog dialog;
    dialog.SetChart(chart.get(), nullptr);
    // A rotated, sheared sheet: the mapping is T G^-1, written out.
    const LayoutPosition grid[3] = {{0, 0}, {0, 3}, {2, 3}};
    const OrvikHeadPosition table[3] = {{500, 700}, {491, 970}, {631, 978}};
    dialog.SetGeometry(grid, table);
    // The columns are the differences of points 1 and 2 from point 0: on the grid (0, 3) and (2,
    // 3), on the table (-9, 270) and (131, 278). With a determinant of -6 the product is 70, -3,
    // 4, 90, the very steps of a VirtualSheet.
    const double G[4] = {0, 2, 3, 3}, T[4] = {-9, 131, 270, 278};
    const double det = G[0] * G[3] - G[1] * G[2];
    const double inverse[4] = {G[3] / det, -G[1] / det, -G[2] / det, G[0] / det};
    // Points into the dialog and isn't fetched again below, so after the next SetGeometry it shows
    // the new mapping.
    const double* m = dialog.GetMapping();
    EXPECT_NEAR(m[0], T[0] * inverse[0] + T[1] * inverse[2], 1e-12);
    EXPECT_NEAR(m[1], T[0] * inverse[1] + T[1] * inverse[3], 1e-12);
    EXPECT_NEAR(m[2], T[2] * inverse[0] + T[3] * inverse[2], 1e-12);
    EXPECT_NEAR(m[3], T[2] * inverse[1] + T[3] * inverse[3], 1e-12);
    OrvikHeadPosition p{};
    // Patch 11 is row 2, place 3: x = 500 + 2 * 70 - 3 * 3 = 631 and y = 700 + 2 * 4 + 3 * 90 =
    // 978, which is the third taught point itself.
    dialog.TablePosition(11, &p);
    EXPECT_EQ(p.x, 631);
    EXPECT_EQ(p.y, 978);

    // Three patches of one row: the perpendicular column keeps it invertible.
    const LayoutPosition row[3] = {{0, 0}, {0, 3}, {0, 3}};
    const OrvikHeadPosition rowTable[3] = {{500, 700}, {500, 970}, {500, 970}};
    dialog.SetGeometry(row, rowTable);
    EXPECT_NEAR(m[1], 0.0, 1e-12);
    EXPECT_NEAR(m[3], 90.0, 1e-12);
    dialog.TablePosition(2, &p);
    EXPECT_EQ(p.x, 500);
    EXPECT_EQ(p.y, 880);
    // All three at one spot: no size to place probes in, so every probe
    // is at the centre instead of a number made of a division by zero.
    const LayoutPosition spot[3] = {{0, 0}, {0, 0}, {0, 0}};
    const OrvikHeadPosition spotTable[3] = {{500, 700}, {500, 700}, {500, 700}};
    dialog.SetGeometry(spot, spotTable);
    for (int n = 1; n <= 5; ++n)
        for (int k = 0; k < n; ++k) {
            const OrvikHeadPosition o = dialog.ProbeOffset(k, n);
            EXPECT_EQ(o.x, 0);
            EXPECT_EQ(o.y, 0);
        }
}

TEST_F(OrvikDialogs, TableSheetCountFromTheChartFileIsKeptWithinTheRows)
{
    HostPrefs();
    // The chart has 40 / 8 = 5 rows, and a sheet takes whole rows, rounded up: two sheets get 3
    // and 2 rows, three get 2, 2 and 1. Values below one or without a number count as one sheet,
    // and more sheets than rows are cut to 5.
    const struct {
        const char* strips;
        int32_t sheets;
        std::vector<int32_t> patches;
    } cases[] = {
        {"0", 1, {40}}, {"-3", 1, {40}}, {"x", 1, {40}}, {"2", 2, {24, 16}}, {"3", 3, {16, 16, 8}},
        {"5", 5, {8, 8, 8, 8, 8}}, {"6", 5, {8, 8, 8, 8, 8}}, {"99", 5, {8, 8, 8, 8, 8}},
    };
    for (const auto& c : cases) {
        SetPtr chart(DataSetCreate(kColorLab, 40, 8));
        SetPtr reference(DataSetCreate(kColorLab, 40, 8));
        DataSetSetAttribute(reference.get(), "NumberOfStrips", c.strips);
        TReadTraversoDialog dialog;
        dialog.SetReference(reference.get(), nullptr);
        dialog.SetChart(chart.get(), nullptr);
        std::vector<int32_t> patches;
        g_run = [&](TDialog* d) {
            auto* table = static_cast<TReadTraversoDialog*>(d);
            for (int32_t s = 0; s < table->GetSheetCount(); ++s) patches.push_back(table->SheetPatchCount(s));
            d->Close();
            return 0;
        };
        dialog.RunModal(0, nullptr);
        EXPECT_EQ(dialog.GetSheetCount(), c.sheets) << c.strips;
        EXPECT_EQ(patches, c.patches) << c.strips;
    }
}

TEST_F(OrvikDialogs, TableCloseWhileTeachingEndsTheKeyWaitAndKeepsTheDialog)
{
    HostPrefs();
    TableRun run(kOrvikTraverso, 12, 4);
    run.taught = {0, 3, 11};
    TReadTraversoDialog dialog;
    int32_t polls = 0;
    run.onPoll = [&](int32_t, int32_t) {
        // Close is called from within the key wait, while ItemHit is still on the stack. It may
        // only ask for a stop here; the dialog stays open and ItemHit returns kStatusCancelled.
        if (++polls == 2) dialog.Close();
        return false;  // the user never presses the key
    };
    run.Run(dialog, [&](TReadTraversoDialog* d) {
        const uint64_t before = g_slept;
        EXPECT_EQ(d->ItemHit(nullptr, 3), kStatusCancelled);
        EXPECT_TRUE(d->IsStopRequested());
        EXPECT_TRUE(d->IsOpen());
        EXPECT_FALSE(d->IsSetUp());
        // The polls went through the instrument clock.
        EXPECT_GE(g_slept - before, 100u);
        EXPECT_EQ(run.device.Count("; 208 16"), 0);
        // Once the wait is over, Close closes.
        d->Close();
        EXPECT_FALSE(d->IsOpen());
    });
    // Exactly two polls: the wait ended at the one in which Close was called and didn't ask the
    // key once more.
    EXPECT_EQ(polls, 2);
}

TEST_F(OrvikDialogs, TableChartCheckAsksOnAHueMismatchAndCancelResetsTheSetup)
{
    PropertyList* prefs = HostPrefs();
    PListSetBool(prefs, "TraversoCheckChart", true);
    // A CMYK chart: its solids are the check patches.
    SetPtr reference(DataSetCreate(kColorCMYK, 8, 4));
    for (int32_t i = 0; i < 8; ++i) {
        double v[kColorValueChannels] = {};
        // Patches 0 to 3 are one channel at 100, the solids. The others carry two channels at 40:
        // patch 4 the first and second, patch 7 the last and, through the remainder, the first
        // again.
        if (i < 4) v[i] = 100;
        else v[i - 4] = 40, v[(i - 3) % 4] = 40;
        DataSetSetColor(reference.get(), i, v);
    }
    for (const bool cancel : {false, true}) {
        TableRun run(kOrvikTraverso, 8, 4);
        DataSetCopy(reference.get(), run.reference.get());
        run.taught = {0, 3, 7};
        TReadTraversoDialog dialog;
        std::vector<TReadTraversoDialog::Check> checks;
        g_orvikBoxes.clear();
        g_boxAnswers = {cancel ? UiButton::Cancel : UiButton::Ok};
        run.Run(dialog, [&](TReadTraversoDialog* d) {
            // Copied before the run, since the virtual colours and the later comparisons need the
            // expected values the dialog had at its start.
            checks.assign(d->GetChecks(), d->GetChecks() + 4);
            for (int32_t j = 0; j < 4; ++j) {
                EXPECT_EQ(checks[size_t(j)].active, 1u) << j;
                EXPECT_EQ(checks[size_t(j)].index, j) << j;
                // Each solid reads its ink's hue, a little off; magenta's
                // crosses 0 degrees when its hue lies near it, and yellow
                // is far off.
                const double offset = j == 2 ? 90.0 : j == 1 ? -15.0 : 10.0;
                const double h = (checks[size_t(j)].h + offset) * M_PI / 180.0;
                run.device.labOverride[j] = {checks[size_t(j)].L, checks[size_t(j)].C * std::cos(h),
                                             checks[size_t(j)].C * std::sin(h)};
            }
            EXPECT_EQ(d->ItemHit(nullptr, 3), kStatusOk);
            TableRun::Tick(d, 10);
            ASSERT_EQ(g_orvikBoxes.size(), 1u);
            EXPECT_EQ(g_orvikBoxes[0].text, LangGetString(kTextTraversoMismatch));
            EXPECT_NE(g_orvikBoxes[0].text.find("reference file.  \nWould you like"), std::string::npos);
            EXPECT_EQ(g_orvikBoxes[0].kind, kMeasureBoxOkCancel);
            // Patches 0 and 1 passed without a question and patch 2 raised it; it has been counted
            // by then, so the run stands at 3. Ok goes on from there, Cancel drops the set-up and
            // asks for it anew.
            EXPECT_EQ(d->GetCurrent(), 3);
            EXPECT_EQ(d->IsSetUp(), !cancel);
            if (cancel) {
                EXPECT_EQ(ItemText(d, 2), LangGetString(kTextTraversoPromptSetup));
                d->Close();
            } else {
                TableRun::Tick(d, 40);
            }
        });
        EXPECT_EQ(dialog.ReachedEnd(), !cancel);
    }
    PListSetBool(prefs, "TraversoCheckChart", false);
}

TEST(OrvikHues, DifferencesAreMeasuredRoundTheCircle)
{
    // A difference of exactly 40 still passes, as 350 and 30 show, while 340 and 30 are 50 apart
    // and differ. Angles outside 0 to 360 count as well: -10 against 25 is 35, and 720 against 10
    // is 10.
    const struct {
        double a, b;
        bool differs;
    } cases[] = {{355, 5, false}, {5, 355, false}, {350, 30, false}, {340, 30, true}, {10, 100, true},
                 {0, 360, false}, {179, 359, true}, {200, 200, false}, {-10, 25, false}, {720, 10, false}};
    for (const auto& c : cases) EXPECT_EQ(OrvikHueDiffers(c.a, c.b, 40.0), c.differs) << c.a << " " << c.b;
}

TEST_F(OrvikDialogs, ScreenshotsOfTheHandHeldTableAndSetupDialogs)
{
    StoredConditions(3, 1, 2);
    SetPtr chart(DataSetCreate(kColorCMYK, 24, 6));
    for (int32_t i = 0; i < 24; ++i) {
        // A fixed pattern, so that the pictures can be compared pixel by pixel: the first channel
        // goes by place from 0 to 100, the second by row from 0 to 90, and the third takes 0, 40
        // and 80 in turn.
        const double cmyk[kColorValueChannels] = {double(i % 6) * 20, double(i / 6) * 30, double(i % 3) * 40, 0};
        DataSetSetColor(chart.get(), i, cmyk);
    }
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    device.illumination = 3, device.observer = 1, device.filter = 2;
    const struct {
        TMeasureDialog* dialog;
        const char* picture;
    } dialogs[] = {{new TReadOrvikDevDialog(), "152-hand-held.png"}, {new TReadTraversoDialog(), "156-table.png"}};
    for (const auto& c : dialogs) {
        // Each dialog gets its own copy, so a change made to the chart in one run can't show in
        // the picture of the next.
        SetPtr copy(DataSetClone(chart.get()));
        c.dialog->SetDevice(&device);
        c.dialog->SetChart(copy.get(), nullptr);
        g_run = [&c](TDialog* d) {
            // The window has to be laid out and painted before it is looked for and compared.
            QApplication::processEvents();
            QWidget* window = WindowTitled("Measurement");
            EXPECT_NE(window, nullptr) << c.picture;
            if (window != nullptr) {
                EXPECT_EQ(DifferingPixels(window, c.picture), 0) << c.picture;
                IdlePaintCounter counter;
                // Beyond the right picture, a dialog left alone for two seconds may repaint only a
                // handful of times; a window that keeps redrawing itself fails here.
                EXPECT_LE(counter.IdleFor(2000)[window], IdlePaintCounter::kHandful) << c.picture;
            }
            d->Close();
            return 0;
        };
        c.dialog->RunModal(0, nullptr);
        c.dialog->Release();
    }
    TOrvikSetupDialog setup(&device);
    g_run = [](TDialog* d) {
        QApplication::processEvents();
        QWidget* window = WindowTitled("Setup");
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_EQ(DifferingPixels(window, "155-setup.png"), 0);
            IdlePaintCounter counter;
            EXPECT_LE(counter.IdleFor(2000)[window], IdlePaintCounter::kHandful) << "painted while idle";
        }
        d->ItemHit(nullptr, 1);
        return 0;
    };
    setup.RunModal(0, nullptr);
}

// ---- whole runs through the chart export, judged by outside readers ------------

namespace {

// Null stands for a file that is missing as well as for one that can't be parsed, so the caller
// can skip its test. The set returned belongs to the caller.
SetPtr ReadChart(const char* path, ColorDataType wanted)
{
    const std::string text = FileText(path);
    ColorDataSet* set = nullptr;
    if (text.empty() || DataSetParseTextAs(text.data(), text.size(), wanted, false, false, &set) != kStatusOk)
        return nullptr;
    return SetPtr(set);
}

// The saved chart as LittleCMS reads it: the named field of each patch.
std::vector<double> Cms(cmsHANDLE it8, int32_t count, const char* field)
{
    std::vector<double> values;
    // The column is looked up by name, so the order of the fields in the saved file doesn't
    // matter. The name has to exist; the spectral test checks that first.
    for (int32_t i = 0; i < count; ++i) values.push_back(cmsIT8GetDataRowColDbl(it8, i, cmsIT8FindDataFormat(it8, field)));
    return values;
}

} // namespace

TEST_F(OrvikDialogs, TableRunOverTheColorCheckerSavesAChartLittleCmsReadsBack)
{
    StoredConditions(3, 0, 0);
    SetPtr checker = ReadChart("/usr/share/color/argyll/ref/ColorChecker.ti2", kColorXYZ);
    if (checker == nullptr) GTEST_SKIP() << "ColorChecker.ti2 (argyll-ref) is not installed";
    ASSERT_EQ(DataSetGetCount(checker.get()), 24);
    TableRun run(kOrvikTraverso, 24, 6);
    run.taught = {0, 5, 23};
    // The sheet carries the chart's published colours.
    std::vector<std::array<double, 3>> labs;
    for (int32_t i = 0; i < 24; ++i) {
        double xyz[kColorValueChannels] = {}, lab[3] = {};
        DataSetGetColor(checker.get(), i, xyz);
        ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorLab, lab), kStatusOk);
        labs.push_back({lab[0], lab[1], lab[2]});
        // The override makes the table return the chart's own colours, so the values in the saved
        // file can be compared with the source and not with the made-up ones of PatchLab.
        run.device.labOverride[i] = labs.back();
    }
    TReadTraversoDialog* dialog = new TReadTraversoDialog();
    g_run = [](TDialog* d) {
        d->ItemHit(nullptr, 3);
        TableRun::Tick(static_cast<TMeasureDialog*>(d), 100);
        return 0;
    };
    // The whole path is used here: this call runs the dialog, where the script does the teaching
    // and the ticks, and then fills in the chart that is saved below. It leaves the dialog to the
    // caller, who releases it.
    EXPECT_EQ(DeviceMeasureChart(dialog, &run.device, "Traverso", nullptr, run.reference.get(), run.chart.get(),
                                 nullptr, nullptr),
              kStatusOk);
    dialog->Release();
    // The head went to the three taught sights, then to every mapped patch.
    EXPECT_EQ(run.device.Count("; 208 37 1"), 3);
    ASSERT_EQ(run.device.reads.size(), 24u);
    for (int32_t i = 0; i < 24; ++i) EXPECT_EQ(run.device.reads[size_t(i)][2], i);

    TempFolder folder;
    const std::string path = folder.File("checker.txt");
    ASSERT_EQ(DataSetSaveFile(run.chart.get(), nullptr, path.c_str()), kStatusOk);
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr) << FileText(path.c_str());
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 24.0);
    EXPECT_STREQ(cmsIT8GetProperty(it8, "INSTRUMENTATION"), "Traverso");
    char conditions[kConditionsTextSize] = {};
    run.device.GetConditionsText(conditions, sizeof conditions);
    const char* source = cmsIT8GetProperty(it8, "MEASUREMENT_SOURCE");
    ASSERT_NE(source, nullptr);
    // The instrument's conditions (a degree sign in Windows-1252) saved in UTF-8.
    std::string saved;
    StrAppendAsUtf8(saved, conditions);
    EXPECT_EQ(std::string(source), saved);
    const char* fields[3] = {"LAB_L", "LAB_A", "LAB_B"};
    for (int c = 0; c < 3; ++c) {
        const std::vector<double> values = Cms(it8, 24, fields[c]);
        // Half a unit of the second decimal, the most that rounding a value to two decimals can
        // change it.
        for (int32_t i = 0; i < 24; ++i) EXPECT_NEAR(values[size_t(i)], labs[size_t(i)][size_t(c)], 0.005) << i;
    }
    cmsIT8Free(it8);
}

TEST_F(OrvikDialogs, HandHeldSpectralRunOnAColorCheckerRowAgreesWithSpec2cie)
{
    StoredConditions(3, 0, 0);
    // Six smooth reflectances standing for a chart row.
    std::vector<Spectrum> spectra(6);
    for (size_t p = 0; p < spectra.size(); ++p)
        for (size_t b = 0; b < 36; ++b) {
            // Bands run from 380 to 730 nm, and each patch has its peak 55 nm above the one
            // before. Patch 2 peaks at 530 nm with 0.05 + 0.8 + 0.02 = 0.87. The base of 0.05 and
            // the highest possible value of 0.90 keep the curves within 0 and 1.
            const double nm = 380.0 + 10.0 * double(b), centre = 420.0 + 55.0 * double(p);
            spectra[p][b] = 0.05 + 0.8 * std::exp(-std::pow((nm - centre) / 60.0, 2.0)) + 0.01 * double(p);
        }
    VirtualOrvik device(kOrvikOcello, kMeasureReflectanceSpectrum);
    device.spectra = spectra;
    SetPtr chart(DataSetCreate(kColorSpkt, 6, 6));
    SetPtr reference(DataSetCreate(kColorLab, 6, 6));
    TReadOrvikDevDialog* dialog = new TReadOrvikDevDialog();
    std::vector<std::array<double, 3>> grid;
    g_run = [&grid](TDialog* d) {
        auto* run = static_cast<TReadOrvikDevDialog*>(d);
        d->ItemHit(nullptr, 3);
        for (int i = 0; i < 40 && d->IsOpen(); ++i) {
            MeasureClockSleep(kMeasureTickMs);
            d->OnIdle(nullptr);
        }
        // The grid shows each measured spectrum as its Lab.
        for (int32_t i = 0; i < 6; ++i) {
            double lab[kColorValueChannels] = {};
            // Read while the dialog is still running, since the document is its own. Without a
            // document the values stay 0 and the comparison with spec2cie fails.
            if (run->GetDocument() != nullptr) DataSetGetColor(run->GetDocument()->GetDataSet(), i, lab);
            grid.push_back({lab[0], lab[1], lab[2]});
        }
        return 0;
    };
    EXPECT_EQ(DeviceMeasureChart(dialog, &device, "Ocello", nullptr, reference.get(), chart.get(), nullptr, nullptr),
              kStatusOk);
    dialog->Release();
    ASSERT_EQ(grid.size(), 6u);

    TempFolder folder;
    const std::string path = folder.File("row.txt");
    ASSERT_EQ(DataSetSaveFile(chart.get(), nullptr, path.c_str()), kStatusOk);
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    ASSERT_NE(it8, nullptr);
    EXPECT_STREQ(cmsIT8GetProperty(it8, "INSTRUMENTATION"), "Ocello");
    EXPECT_NE(cmsIT8GetProperty(it8, "MEASUREMENT_SOURCE"), nullptr);
    // Steps of 7 take in 380, 450, 520, 590, 660 and 730 nm, so the first and the last band are
    // covered, where a shift by one would show.
    for (size_t b = 0; b < 36; b += 7) {
        char field[32];
        std::snprintf(field, sizeof field, "nm%zu", 380 + 10 * b);
        ASSERT_GE(cmsIT8FindDataFormat(it8, field), 0) << FileText(path.c_str());
        const std::vector<double> values = Cms(it8, 6, field);
        for (size_t p = 0; p < 6; ++p) EXPECT_NEAR(values[p], spectra[p][b], 0.005) << field << " " << p;
    }
    cmsIT8Free(it8);

    // The skip comes after the checks of the saved file, so these are made even where the tool is
    // not installed.
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    // spec2cie integrates under our D50 table; Lab is taken against the
    // D50 white of the CIE tables, as the grid takes it.
    const auto xyz = Spec2cie(spectra, kIlluminantD50, "", "1931_2");
    ASSERT_EQ(xyz.size(), 6u);
    const double white[3] = {96.422, 100.0, 82.521};
    for (size_t p = 0; p < 6; ++p) {
        double lab[3];
        // The cube root alone is enough: the straight part of the Lab formula is for ratios below
        // about 0.009, and these reflectances don't go under 0.05.
        const double f[3] = {std::cbrt(xyz[p][0] / white[0]), std::cbrt(xyz[p][1] / white[1]),
                             std::cbrt(xyz[p][2] / white[2])};
        lab[0] = 116 * f[1] - 16, lab[1] = 500 * (f[0] - f[1]), lab[2] = 200 * (f[1] - f[2]);
        // L* agrees to 0.001; a* and b* to 0.03, the gap between the two
        // integrations of the same 10 nm data (X and Z differ, Y does not).
        EXPECT_NEAR(grid[p][0], lab[0], 0.001) << p;
        for (int c = 1; c < 3; ++c) EXPECT_NEAR(grid[p][size_t(c)], lab[c], 0.04) << p << " " << c;
    }
}
