// The Orvik set-up and chart dialogs against a virtual instrument: an Orvik
// driver whose exchanges are answered in-process. As a table it carries a
// sheet of patches at table coordinates, a head that the dialog moves and a
// sight that the test places over a patch before it presses the table key;
// a trigger reads the patch under the head.
#include "measuring/Dialogs/OrvikDialogModules.h"
#include "measuring/Dialogs/OrvikMeasureDialogs.h"
#include "measuring/Dialogs/OrvikSetupDialog.h"
#include "measuring/Library/MeasuringExports.h"
#include "measuring/Orvik/OrvikDevice.h"

#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Plugins/PluginLoader.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Resources/Resources.h"
#include "measuring/Clock/MeasuringClock.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/WindowRegistry.h"
#include "MeasureUiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The stepped instrument clock: only sleeping moves it, so the waits of the
// dialogs can be read off it.
uint64_t g_slept = 0;
std::function<void(uint32_t)> g_onSleep;
uint64_t SteppedNow() { return 1000 + g_slept; }
void SteppedSleep(uint32_t milliseconds)
{
    g_slept += milliseconds;
    if (g_onSleep) g_onSleep(milliseconds);
}

std::vector<UiMessageBoxRequest> g_boxes;
std::vector<UiButton> g_boxAnswers;
UiButton AnswerBox(const UiMessageBoxRequest& request)
{
    g_boxes.push_back(request);
    if (g_boxAnswers.empty()) return UiButton::Ok;
    const UiButton answer = g_boxAnswers.front();
    g_boxAnswers.erase(g_boxAnswers.begin());
    return answer;
}

std::function<int32_t(TDialog*)> g_run;
int32_t RunHook(TDialog* dialog) { return g_run ? g_run(dialog) : 0; }

// A sheet on the table: patch (row r, place c) of the layout lies at
// origin + r * rowStep + c * placeStep.
struct VirtualSheet {
    double origin[2] = {1000, 2000};
    double rowStep[2] = {70, 4};
    double placeStep[2] = {-3, 90};
    int32_t count = 0, rowLength = 1;
    int32_t first = 0;  // the first patch of the chart on this sheet
    void Center(int32_t index, double* x, double* y) const
    {
        const LayoutPosition p = DataSetPositionFromIndex(count, rowLength, index);
        *x = origin[0] + p.x * rowStep[0] + p.y * placeStep[0];
        *y = origin[1] + p.x * rowStep[1] + p.y * placeStep[1];
    }
};

// The Lab of a patch, shifted by where inside the patch it is read.
void PatchLab(int32_t index, double dx, double dy, double* lab)
{
    lab[0] = 20.0 + index % 60;
    lab[1] = -30.0 + index % 17 * 3 + dx * 0.25;
    lab[2] = 25.0 - index % 11 * 4 + dy * 0.25;
}

class VirtualOrvik : public TOrvikDevice {
public:
    VirtualOrvik(const char* module, int32_t mode) : TOrvikDevice(module) { mode_ = mode; }

    StatusCode SendCommand(const char* command) override
    {
        std::string text = command;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        commands.push_back(text);
        int a = 0, b = 0;
        if (text == "; 0") {
            answer = "@ 11 0 0 " + std::to_string(illumination) + " " + std::to_string(observer) + " " +
                     std::to_string(filter);
        } else if (std::sscanf(text.c_str(), "; 22 2 1 %d %d", &a, &b) == 2) {
            illumination = a, observer = b;
            answer = "@ 22 0";
        } else if (std::sscanf(text.c_str(), "; 178 %d", &a) == 1) {
            filter = a;
            answer = "@ 178 0";
        } else if (text == "; 208 5 0" || text == "; 208 5 1") {
            const int y = head[1] + (text == "; 208 5 1" ? sightDelta : 0);
            answer = positionAnswer.empty()
                         ? "@ 209 0 0 0 " + std::to_string(head[0]) + " " + std::to_string(y) + " 0"
                         : positionAnswer;
        } else {
            answer = "@ 0 0";
        }
        return kStatusOk;
    }
    StatusCode ReadReply(char* buffer, int32_t size) override
    {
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
        ++pendingQuestions;
        return eventPending;
    }
    StatusCode Calibrate() override
    {
        commands.push_back("calibrate");
        if (onCalibrate) onCalibrate();
        return calibration;
    }
    StatusCode Trigger() override
    {
        commands.push_back("; 32");
        return kStatusOk;
    }
    StatusCode GetColor(ColorDataType, ColorValue* color) override
    {
        *color = ColorValue{};
        color->type = kColorLab;
        const VirtualSheet& s = sheets.empty() ? VirtualSheet{} : sheets[sheet];
        // The patch under the head: its centre is nearest.
        int32_t best = -1;
        double bestDistance = 1e30, bx = 0, by = 0;
        for (int32_t i = 0; i < s.count; ++i) {
            double x, y;
            s.Center(i, &x, &y);
            const double d = std::hypot(head[0] - x, head[1] - y);
            if (d < bestDistance) bestDistance = d, best = i, bx = x, by = y;
        }
        reads.push_back({head[0], head[1]});
        PatchLab(best, head[0] - bx, head[1] - by, color->values);
        return kStatusOk;
    }
    StatusCode GetKeyState(int32_t* outFlag) override
    {
        ++keyPolls;
        if (onKeyPoll) onKeyPoll();
        *outFlag = keyPressed ? 1 : 0;
        keyPressed = false;
        return kStatusOk;
    }
    StatusCode MoveHead(OrvikHeadPosition position) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "; 208 0 0 %hd %hd", position.x, position.y);
        commands.push_back(text);
        head[0] = position.x, head[1] = position.y;
        return kStatusOk;
    }

    // The user brings the sight over a patch of the current sheet.
    void PlaceSight(int32_t index)
    {
        double x, y;
        sheets[sheet].Center(index, &x, &y);
        head[0] = int(std::lround(x));
        head[1] = int(std::lround(y)) - sightDelta;
    }
    int32_t Count(const std::string& command) const
    {
        int32_t n = 0;
        for (const std::string& c : commands) n += c == command;
        return n;
    }
    std::string Joined(size_t from = 0) const
    {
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
    int sightDelta = 150;
    std::string positionAnswer;  // overrides the position answer when set
    std::vector<VirtualSheet> sheets;
    size_t sheet = 0;
    std::vector<std::array<int, 2>> reads;
    std::function<void()> onKeyPoll;
    std::function<void()> onCalibrate;
    std::vector<std::string> commands;
    std::string answer;
};

// The host: a main object with user preferences, attached to the library
// once per process (the library keeps the first main object it found).
class TestMainObj : public TMainObj {
public:
    TestMainObj() { userPrefs_ = PListCreate(); }
};

PropertyList* HostPrefs()
{
    static TestMainObj* host = nullptr;
    if (host == nullptr) {
        host = new TestMainObj();
        char folder[kResFolderBufferSize] = {};
        ResGetFolder(folder);
        // The attachment sets the plate colour of the library; the other
        // dialogs of this program keep the colour they had.
        const bool hadPlate = PListFindKey(GuiSettingsTree(), "PlattenBackground") >= 0;
        KelAttachLibrary(KelGetFirstObject(), ComponentGetManager(), folder);
        if (!hadPlate) {
            const int32_t at = PListFindKey(GuiSettingsTree(), "PlattenBackground");
            if (at >= 0) PListRemoveAt(GuiSettingsTree(), at, true);
        }
    }
    return host->GetPrefs();
}

// The stored conditions every set-up starts from.
PropertyList* StoredConditions(int32_t illumination, int32_t observer, int32_t filter)
{
    PropertyList* prefs = HostPrefs();
    PListSetInt(prefs, kPrefOrvikIllum, illumination);
    PListSetInt(prefs, kPrefOrvikObserver, observer);
    PListSetInt(prefs, kPrefOrvikFilter, filter);
    return prefs;
}

struct SetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using SetPtr = std::unique_ptr<ColorDataSet, SetDeleter>;

class OrvikDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_slept = 0;
        g_onSleep = nullptr;
        g_boxes.clear();
        g_boxAnswers.clear();
        MeasureClockSetTestClock(SteppedNow, SteppedSleep);
        previousRun_ = UiSetRunModalHook(RunHook);
        previousBox_ = UiSetMessageBoxHook(AnswerBox);
    }
    void TearDown() override
    {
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
bool Hidden(TDialog* dialog, int16_t item)
{
    QWidget* widget = UiWidgetOfHandle(dialog->GetItemWindow(item));
    return widget == nullptr || widget->isHidden();
}
std::string ItemText(TDialog* dialog, int16_t item)
{
    char text[1024] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

} // namespace

// ---- set-up dialog --------------------------------------------------------------

TEST_F(OrvikDialogs, SetupInSpectralModeLeavesIlluminationAndObserverAlone)
{
    PropertyList* prefs = StoredConditions(2, 1, 3);
    ASSERT_NE(prefs, nullptr);
    VirtualOrvik device(kOrvikOcello, kMeasureReflectanceSpectrum);
    device.illumination = 3, device.observer = 0, device.filter = 2;
    {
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
    EXPECT_EQ(device.Count("; 178 3"), 2);
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikIllum, 0), 2);
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikObserver, 0), 1);
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikFilter, 0), 3);
}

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
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikObserver, 9), 0);
    EXPECT_EQ(PListGetInt(prefs, kPrefOrvikFilter, 0), 5);
    EXPECT_GE(device.flushes, 2);  // before each status query and at the close
}

TEST_F(OrvikDialogs, SetupPollsTheInstrumentAndShowsAFilterFiveOnRadioSix)
{
    HostPrefs();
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
        g_boxes.clear();
        TOrvikSetupDialog setup(&device);
        g_run = [&](TDialog* d) {
            const size_t before = device.commands.size();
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
        ASSERT_EQ(g_boxes.size(), 1u) << module;
        EXPECT_EQ(g_boxes[0].text, "Filter settings must be changed manually on the instrument!");
        EXPECT_EQ(device.Joined().find("; 178"), std::string::npos) << module;
    }
}

TEST_F(OrvikDialogs, SetupCalibrationPassesItsResultOn)
{
    StoredConditions(3, 0, 0);
    VirtualOrvik device(kOrvikFalcora, kMeasureReflectance);
    TOrvikSetupDialog setup(&device);
    bool busyDuring = false;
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
    EXPECT_EQ(device.Count("; 22 2 1 3 0"), 1);  // the one of the start only
    EXPECT_EQ(setup.GetCalibrationResult(), kStatusOk);
}

// A plug-in host has no main object: the defaults hold and nothing is
// written. Run in a process of its own, before any attachment.
TEST_F(OrvikDialogs, WithoutHostSetupUsesTheDefaultsAndWritesNothing)
{
    if (MeasuringHostMainObject() != nullptr) GTEST_SKIP() << "the host was attached in this process";
    VirtualOrvik device(kOrvikOcello, kMeasureReflectance);
    {
        TOrvikSetupDialog setup(&device);
        EXPECT_EQ(setup.GetIllumination(), 3);
        EXPECT_EQ(setup.GetObserver(), 0);
        EXPECT_EQ(setup.GetFilter(), 0);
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

TEST_F(OrvikDialogs, DialogModulesMakeTheirDialogsAndSetups)
{
    ComponentSetManager(ComponentManagerCreate());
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
    ComponentForEach(nullptr, [](void* user, const char* name, const char*) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
        return int32_t(0);
    }, &names);
    std::vector<std::string> orvik;
    for (const std::string& name : names)
        if (name.find("Orvik") != std::string::npos) orvik.push_back(name);
    const std::vector<std::string> registered = {
        "OrvikKVTMeasureDialog",      "DeviceOrvikKVT",
        "OrvikOcelloMeasureDialog",   "DeviceOrvikOcello",
        "OrvikFalcoraMeasureDialog",  "DeviceOrvikFalcora",
        "OrvikTraversoMeasureDialog", "DeviceOrvikTraverso",
        "OrvikTraversoTStandardMeasureDialog", "OrvikTraversoTMeasureDialog", "DeviceOrvikTraversoT",
        "OrvikTabloriaMeasureDialog", "DeviceOrvikTabloria"};
    std::vector<std::string> reversed(registered.rbegin(), registered.rend());
    EXPECT_TRUE(orvik == registered || orvik == reversed) << orvik.size();
}
