// The separation dialog run modally through the framework's hooks: deferred
// typing, the spread of totals, method switches, presets, Cancel, settings
// files, drops, Neutralize and the preview against the separation itself.
#include "UiTestSupport.h"
#include "filters/Separation/SeparationDialog.h"
#include "filters/Separation/SeparationTestSupport.h"

#include "colordata/Curves/GradationCurve.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "gamut/GreyBalance.h"
#include "support/DecimalCommaLocale.h"
#include "support/Screenshots.h"
#include "support/TempFolder.h"
#include "ui/Files/FileDialogs.h"

#include <QComboBox>
#include <QSlider>
#include <QWidget>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace separation_test;

namespace {

// Item numbers of the dialog. Most quantities have two items, a bar and a field: black maximum 7
// and 27, black start 17 and 10, black width 29 and 28, total 12 and 33. The tests hand these
// numbers straight to SetItemValue, SetItemText and ItemHit, so they must match the dialog's own.
enum : int16_t {
    kMethod = 5, kBlackMax = 7, kStartEdit = 10, kTotal = 12, kMaxC = 15, kStart = 17, kMaxM = 20, kPreset = 23,
    kLoad = 24, kSave = 25, kMaxY = 26, kMaxK = 27, kWidthEdit = 28, kWidth = 29, kTotalEdit = 33,
    kNeutralize = 34, kBlackPoint = 41,
};

// Reads the method from the record, not from the list, because the two can differ: some methods
// are shown as another entry.
int16_t MethodOf(const SepSettings* record)
{
    int16_t method = -1;
    SepGetSettings(record, &method, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return method;
}

// Picks a list entry as a user would: the position is set first because setting it alone tells the
// dialog nothing; ItemHit makes it act. Positions count from 1.
void Choose(TDialog* dialog, int16_t item, int32_t position)
{
    dialog->SetItemValue(item, position);
    dialog->ItemHit(nullptr, item);
}

// Types into a field. The hit only starts the waiting time; the record changes when OnIdle runs
// after the deadline or when the test calls ApplySettings.
void Type(TDialog* dialog, int16_t item, const char* text)
{
    dialog->SetItemText(item, text);
    dialog->ItemHit(nullptr, item);
}

// Runs each test against a clock it sets itself through platform.now, in milliseconds, so that the
// one-second delay is stepped through without waiting.
class SeparationDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        GradationInstallBlackCurveOps();
        // The rotating channel of the spread outlives a dialog, so a test that ran earlier would
        // shift which ink gets the odd units. Index 0 makes each test begin at C.
        SeparationSetSpreadIndex(0);
    }
    // Runs the dialog over the record with the script; the run's status.
    StatusCode Run(SepSettings* record, std::function<int32_t(TSeparationDialog*)> script)
    {
        TSeparationDialog dialog(record, 2, nullptr);
        // The stored script refers to this call's dialog and script, so it is good only while
        // RunModal below is running. Each Run puts its own script in place first.
        ModalScripts()[kSeparationDialog] = [&](TDialog*) { return script(&dialog); };
        return dialog.RunModal(0, nullptr);
    }
    TestPlatform platform;
    ModalScope modal;
};

TEST_F(SeparationDialog, TypedTotalIsSpreadOverCMYOneUnitAtATimeAfterASecond)
{
    SettingsPtr record = NewSettings(kSepUCR, 100, 100, 100, 100);
    const StatusCode status = Run(record.get(), [&](TSeparationDialog* d) {
        Type(d, kTotalEdit, "350");
        platform.now += 500;
        d->OnIdle(nullptr);
        // Half a second after the typing nothing may have reached the record yet.
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{100, 100, 100, 100}));
        // Now 1001 ms have passed since the typing, just beyond the deadline of 1000.
        platform.now += 501;
        d->OnIdle(nullptr);
        EXPECT_FALSE(d->ApplyPending());
        // 50 units off, C, M, Y in turn from C.
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{83, 83, 84, 100}));
        char text[16];
        d->GetItemText(kTotalEdit, text, sizeof text);
        EXPECT_STREQ(text, "350");
        return d->ItemHit(nullptr, 1);
    });
    EXPECT_EQ(status, kStatusOk);
    // The rotating channel goes on where it stopped: Y is next.
    EXPECT_EQ(SeparationSpreadIndex(), 2);
}

TEST_F(SeparationDialog, TheApplyDeadlineDoesNotWrapAt32Bits)
{
    SettingsPtr record = NewSettings(kSepUCR, 100, 100, 100, 100);
    Run(record.get(), [&](TSeparationDialog* d) {
        // Near the 32-bit wrap a deadline of 32 bits would lie in the past.
        platform.now = (uint64_t(1) << 32) - 600;
        Type(d, kMaxC, "90");
        // The start is 600 below the wrap, and the delay of 1000 carries the deadline 400 beyond
        // it.
        EXPECT_EQ(d->ApplyDeadline(), (uint64_t(1) << 32) + 400);
        platform.now += 500;
        d->OnIdle(nullptr);
        EXPECT_TRUE(d->ApplyPending());
        EXPECT_EQ(Maxima(record.get())[0], 100);
        platform.now += 501;
        d->OnIdle(nullptr);
        EXPECT_FALSE(d->ApplyPending());
        EXPECT_EQ(Maxima(record.get())[0], 90);
        // Nothing pending: later ticks change nothing.
        platform.now = ~uint64_t(0);
        // Setting the text without ItemHit starts no new deadline, so even the largest clock value
        // must not make OnIdle read the field.
        d->SetItemText(kMaxC, "70");
        d->OnIdle(nullptr);
        EXPECT_EQ(Maxima(record.get())[0], 90);
        return d->ItemHit(nullptr, 1);
    });
}

// NoK and MaxK write 0 and 100 as the black maximum, so the dialog has to remember the 60 it had
// before and return it when another method is picked.
TEST_F(SeparationDialog, NoKAndMaxKKeepTheMaximaToComeBackTo)
{
    SettingsPtr record = NewSettings(kSepGCR2, 90, 80, 70, 60);
    Run(record.get(), [&](TSeparationDialog* d) {
        Choose(d, kMethod, 7);  // NoK
        EXPECT_EQ(MethodOf(record.get()), kSepNoK);
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 80, 70, 0}));
        // Without black, the bars and fields for its maximum, start and width have nothing to act
        // on, so all six are disabled.
        for (int16_t item : {kBlackMax, kStartEdit, kStart, kMaxK, kWidthEdit, kWidth})
            EXPECT_FALSE(d->IsItemEnabled(item)) << item;
        Choose(d, kMethod, 1);  // UCR
        EXPECT_EQ(MethodOf(record.get()), kSepUCR);
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 80, 70, 60}));
        EXPECT_TRUE(d->IsItemEnabled(kBlackMax));
        Choose(d, kMethod, 8);  // MaxK
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 80, 70, 100}));
        Choose(d, kMethod, 2);  // GCR1
        // The 60 must survive a second forced value too: the 100 of MaxK may not be taken for a
        // maximum the user chose.
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 80, 70, 60}));
        return d->ItemHit(nullptr, 1);
    });
}

TEST_F(SeparationDialog, TrackbarsRebalanceTheTotal)
{
    SettingsPtr record = NewSettings(kSepUCR, 20, 20, 20, 60);
    Run(record.get(), [&](TSeparationDialog* d) {
        // Black down to 10 leaves a total of 70, spread back up to 100.
        d->SetItemValue(kBlackMax, 10);
        d->ItemHit(nullptr, kBlackMax);
        // 20 + 20 + 20 + 10 is 70. The missing 30 goes to C, M and Y, 10 each, while K stays where
        // the user put it.
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{30, 30, 30, 10}));
        // The total bar at 250: 150 off C, M and Y.
        d->SetItemValue(kTotal, 150);
        d->ItemHit(nullptr, kTotal);
        const std::vector<double> maxima = Maxima(record.get());
        EXPECT_EQ(maxima[0] + maxima[1] + maxima[2] + maxima[3], 250);
        EXPECT_EQ(maxima[3], 10);
        // Black start and width follow their bars.
        d->SetItemValue(kStart, 45);
        d->ItemHit(nullptr, kStart);
        // The width bar is in percent while the record holds a fraction: 25 becomes 0.25. The
        // start is stored as it is shown.
        d->SetItemValue(kWidth, 25);
        d->ItemHit(nullptr, kWidth);
        double StartK = 0, WidthK = 0;
        SepGetSettings(record.get(), nullptr, &StartK, &WidthK, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(StartK, 45);
        EXPECT_EQ(WidthK, 0.25);
        return d->ItemHit(nullptr, 1);
    });
}

TEST_F(SeparationDialog, RaisingBlackStopsAtItsChannelLimit)
{
    // Black may go down freely and up as far as its limit (90 here), by the
    // bar and by the field alike; the bar runs from 0 to 100.
    const struct {
        bool typed;
        int32_t value;
        double expected;
    } cases[] = {{false, 70, 70}, {false, 95, 90}, {true, 70, 70}, {true, 95, 90}, {false, 30, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.typed ? "typed " : "bar at ") << c.value);
        SettingsPtr record = NewSettings(kSepUCR, 20, 20, 20, 50);
        Run(record.get(), [&](TSeparationDialog* d) {
            d->SetChannelLimits(100, 100, 100, 90);
            if (c.typed) {
                Type(d, kMaxK, std::to_string(c.value).c_str());
                // Takes over the typed value at once, without moving the clock past the deadline.
                d->ApplySettings();
            } else {
                d->SetItemValue(kBlackMax, c.value);
                d->ItemHit(nullptr, kBlackMax);
            }
            // Only K is compared, since a change of black can also shift C, M and Y: in the last
            // case the total would drop to 90.
            EXPECT_EQ(Maxima(record.get())[3], c.expected);
            return d->ItemHit(nullptr, 1);
        });
    }
}

TEST_F(SeparationDialog, APresetKeepsItsNameUntilTheMaximaMoveAway)
{
    SettingsPtr record = NewSettings(kSepUCR, 100, 100, 100, 100);
    Run(record.get(), [&](TSeparationDialog* d) {
        Choose(d, kPreset, 2);  // Offset: GCR2, 90/70/65/95
        EXPECT_EQ(MethodOf(record.get()), kSepGCR2);
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 70, 65, 95}));
        // Black start and width are not part of the comparison with the preset, so moving both
        // must leave its name in the list.
        d->SetItemValue(kStart, 30);
        d->ItemHit(nullptr, kStart);
        d->SetItemValue(kWidth, 40);
        d->ItemHit(nullptr, kWidth);
        EXPECT_EQ(d->GetItemValue(kPreset), 2);
        // Squared differences of 4 keep the name, 5 show "Custom".
        Type(d, kMaxC, "88");
        d->ApplySettings();
        EXPECT_EQ(d->GetItemValue(kPreset), 2);
        // C at 88 against 90 gives 4. M at 69 against 70 adds 1, and the sum of 5 is the first to
        // lose the name.
        Type(d, kMaxM, "69");
        d->ApplySettings();
        EXPECT_EQ(d->GetItemValue(kPreset), 1);
        return d->ItemHit(nullptr, 1);
    });
}

TEST_F(SeparationDialog, CancelPutsBackMethodValuesAndBlackCurve)
{
    SettingsPtr record = NewSettings(kSepGCR3, 95, 85, 85, 90, 20, 0.5);
    const double x[3] = {0, 50, 100}, y[3] = {0, 40, 90};
    // Sets the same values again, now with a black curve of three points, so that Cancel has a
    // curve to bring back. Its last output equals the black maximum of 90.
    SepSetSettings(record.get(), kSepGCR3, 20, 0.5, 95, 85, 85, 90, 3, x, y);
    const StatusCode status = Run(record.get(), [&](TSeparationDialog* d) {
        // Both choices go into the record while the dialog is still open, so Cancel has to write
        // the old state back and cannot just drop pending edits.
        Choose(d, kPreset, 4);  // Newspaper: no curve
        Choose(d, kMethod, 7);
        EXPECT_EQ(MethodOf(record.get()), kSepNoK);
        return d->ItemHit(nullptr, 2);
    });
    EXPECT_EQ(status, kStatusCancelled);
    EXPECT_EQ(MethodOf(record.get()), kSepGCR3);
    EXPECT_EQ(Maxima(record.get()), (std::vector<double>{95, 85, 85, 90}));
    // n goes in as the room in cx and cy and comes back as the number of curve points.
    int16_t n = 32;
    double cx[32], cy[32], StartK = 0, WidthK = 0;
    SepGetSettings(record.get(), nullptr, &StartK, &WidthK, nullptr, &n, cx, cy);
    EXPECT_EQ(StartK, 20);
    EXPECT_EQ(WidthK, 0.5);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(cy[1], 40);
}

TEST_F(SeparationDialog, MethodsTheListDoesNotOffer)
{
    // A method in the record and the list position it must be shown at. kSepPS and kSepMueller
    // have no entry of their own here and appear at position 1, which is UCR.
    struct Case {
        int16_t method;
        int32_t position;
    };
    for (const Case c : {Case{kSepSimple, 6}, Case{kSepPS, 1}, Case{kSepMueller, 1}, Case{kSepTC40, 17}}) {
        SettingsPtr record = NewSettings(c.method, 100, 100, 100, 100);
        Run(record.get(), [&](TSeparationDialog* d) {
            EXPECT_EQ(d->GetItemValue(kMethod), c.position) << c.method;
            // Shown as another entry, the method stays until the user picks one.
            EXPECT_EQ(MethodOf(record.get()), c.method);
            // Picking a line without a method is still a choice by the user: it replaces the
            // method kept so far with kSepSimple.
            Choose(d, kMethod, 9);  // an empty line
            EXPECT_EQ(MethodOf(record.get()), kSepSimple);
            return d->ItemHit(nullptr, 1);
        });
    }
    // The mapping between methods and positions needs no record, so this dialog is built on null
    // and never run.
    TSeparationDialog dialog(nullptr, 2, nullptr);
    EXPECT_EQ(dialog.MethodFromListIndex(0), kSepSimple);
    EXPECT_EQ(dialog.MethodFromListIndex(22), kSepGCR3);
    EXPECT_EQ(dialog.ListIndexFromMethod(kSepTest3), 21);
}

TEST_F(SeparationDialog, ChannelLimitsBelow400DisablePresets)
{
    SettingsPtr record = NewSettings(kSepUCR, 100, 100, 100, 100);
    Run(record.get(), [&](TSeparationDialog* d) {
        auto* presets = qobject_cast<QComboBox*>(ItemWidgetOf(d, kPreset));
        const auto disabled = [presets] {
            std::vector<int> off;
            // Starts after "Custom" at index 0 and counts the presets from 0. Offset, position 2
            // in the list, is therefore 0, and Newspaper, position 4, is 2.
            for (int i = 1; i < presets->count(); ++i)
                if (presets->itemData(i).toUInt() & 1u) off.push_back(i - 1);
            return off;
        };
        EXPECT_TRUE(disabled().empty());
        // 330 in all and black at most 95 leave Offset (320) and Newspaper (240).
        d->SetChannelLimits(80, 80, 75, 95);
        // Offset stays although its C of 90 is above the limit of 80: presets are judged by their
        // total and their black, not by C, M or Y alone.
        EXPECT_EQ(disabled(), (std::vector<int>{1, 3, 4, 5, 6, 7}));
        return d->ItemHit(nullptr, 1);
    });
}

TEST_F(SeparationDialog, SettingsFilesRoundTripInAnyLocale)
{
    DecimalCommaLocale comma;
    TempFolder folder;
    // The hook's lambda captures nothing, so the path and the offered name are shared with it
    // through statics. The path is set before the hook can be called.
    static std::string s_path;
    static std::string s_offeredName;
    s_path = folder.Path() + "/saved.txt";
    // Answers the save and the load with the same path, so that Load reads exactly what Save
    // wrote. Only the save request's suggested name is kept.
    const UiFileDialogHook previous = UiSetFileDialogHook([](const UiFileDialogRequest& request, UiFileDialogAnswer* answer) {
        if (request.save) s_offeredName = request.fileName;
        answer->path = s_path;
        return true;
    });
    SettingsPtr record = NewSettings(kSepGCR2, 90.5, 70, 65, 95, 12, 0.375);
    Run(record.get(), [&](TSeparationDialog* d) {
        EXPECT_EQ(d->ItemHit(nullptr, kSave), kStatusOk);
        // Another preset between saving and loading changes the record, so the values checked
        // below can only have come back through the file.
        Choose(d, kPreset, 3);
        EXPECT_EQ(d->ItemHit(nullptr, kLoad), kStatusOk);
        return d->ItemHit(nullptr, 1);
    });
    // The hook is global, so the previous one returns before the checks, and a failing check
    // cannot leave this one installed.
    UiSetFileDialogHook(previous);
    EXPECT_EQ(s_offeredName.find('/'), std::string::npos) << s_offeredName;
    EXPECT_NE(s_offeredName.find("_"), std::string::npos) << s_offeredName;
    EXPECT_EQ(s_offeredName.substr(s_offeredName.size() - 4), ".txt");
    std::ifstream file(s_path);
    std::stringstream text;
    text << file.rdbuf();
    // The locale writes a comma for decimals, but the file must hold a point, or it could not be
    // read under another locale.
    EXPECT_NE(text.str().find("0.375"), std::string::npos) << text.str();
    EXPECT_EQ(MethodOf(record.get()), kSepGCR2);
    double StartK = 0, WidthK = 0;
    SepGetSettings(record.get(), nullptr, &StartK, &WidthK, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(WidthK, 0.375);
    EXPECT_EQ(StartK, 12);
    // The edits show whole numbers, so the fraction of MaxC is kept only
    // through the file, not through the fields.
    EXPECT_NEAR(Maxima(record.get())[0], 90.5, 0.5);
}

TEST_F(SeparationDialog, DropsAreTriedAsSettingsThenDeviceThenOwnSpaceThenLab)
{
    TempFolder folder;
    const std::string settings = folder.Path() + "/sep.txt";
    {
        SettingsPtr stored = NewSettings(kSepGCR2, 80, 70, 60, 90, 10, 0.5);
        PropertyList* list = PListCreate();
        ASSERT_EQ(SepWriteSettings(stored.get(), list), kStatusOk);
        ASSERT_EQ(PListWriteToFile(list, settings.c_str()), kStatusOk);
        PListFree(list, true);
    }
    // This file holds device values only and the next one Lab only, so each can succeed at just
    // one step of the order in which a drop is tried.
    const std::string rgb = folder.Write("rgb.txt", "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                                                    "SAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n"
                                                    "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 0 0 0\n2 255 255 255\nEND_DATA\n");
    const std::string lab = folder.Write("lab.txt", "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                                                    "SAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
                                                    "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 10 0 0\n2 95 0 0\nEND_DATA\n");
    SettingsPtr record = NewSettings(kSepUCR, 100, 100, 100, 100);
    Run(record.get(), [&](TSeparationDialog* d) {
        EXPECT_EQ(d->HandleDroppedFile(nullptr, settings.c_str()), kStatusOk);
        EXPECT_EQ(MethodOf(record.get()), kSepGCR2);
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{80, 70, 60, 90}));
        // A drop taken as settings ends there and must not leave a data set behind.
        EXPECT_EQ(d->DeviceSet(), nullptr);
        EXPECT_EQ(d->HandleDroppedFile(nullptr, rgb.c_str()), kStatusOk);
        EXPECT_NE(d->DeviceSet(), nullptr);
        if (d->DeviceSet() != nullptr) {
            EXPECT_EQ(DataSetGetColorSpace(d->DeviceSet()), kColorRGB);
        }
        EXPECT_EQ(d->LabSet(), nullptr);
        EXPECT_EQ(d->HandleDroppedFile(nullptr, lab.c_str()), kStatusOk);
        EXPECT_NE(d->LabSet(), nullptr);
        if (d->LabSet() != nullptr) {
            EXPECT_EQ(DataSetGetColorSpace(d->LabSet()), kColorLab);
        }
        if (std::ifstream(kFogra39).good()) {
            // Device values first: the CMYK of FOGRA39L replaces the RGB set.
            EXPECT_EQ(d->HandleDroppedFile(nullptr, kFogra39), kStatusOk);
            EXPECT_EQ(DataSetGetColorSpace(d->DeviceSet()), kColorCMYK);
            // CMYK device values and a Lab set are now both present, and the method is still the
            // GCR2 from the settings file, so Neutralize becomes available.
            EXPECT_TRUE(d->IsItemEnabled(kNeutralize));
        }
        return d->ItemHit(nullptr, 1);
    });
}

TEST_F(SeparationDialog, NeutralizeTakesTheFittedMaximaOnce)
{
    ColorDataSet* device = nullptr;
    ColorDataSet* lab = nullptr;
    // The same measurement file is loaded twice, once for its CMYK values and once for its Lab
    // values, since a set is read in one colour space at a time.
    if (DataSetLoadAnyFile(kFogra39, kColorCMYK, false, false, &device) != kStatusOk ||
        DataSetLoadAnyFile(kFogra39, kColorLab, false, false, &lab) != kStatusOk)
        GTEST_SKIP() << "FOGRA39L.ti3 is not installed";
    // The test owns both sets. They must outlive the dialog that is given the bare pointers, and
    // they do, because Run destroys the dialog before it returns.
    SetPtr deviceOwner(device), labOwner(lab);
    // The array is both start and result of the fit. It begins with the same maxima as the record
    // below, so the dialog's own fit must end at exactly the same numbers.
    double expected[4] = {100, 85, 95, 100};
    ASSERT_EQ(FitGreyBalance(device, lab, expected), kStatusOk);
    SettingsPtr record = NewSettings(kSepGCR2, 100, 85, 95, 100);
    Run(record.get(), [&](TSeparationDialog* d) {
        EXPECT_FALSE(d->IsItemEnabled(kNeutralize));
        d->SetNeutralizeData(device, lab);
        d->ApplySettings();
        EXPECT_TRUE(d->IsItemEnabled(kNeutralize));
        EXPECT_EQ(d->ItemHit(nullptr, kNeutralize), kStatusOk);
        const std::vector<double> maxima = Maxima(record.get());
        for (int c = 0; c < 4; ++c) EXPECT_EQ(maxima[size_t(c)], expected[c]) << c;
        // After a successful run the button goes off, so the same fit cannot be applied again on
        // top of its own result.
        EXPECT_FALSE(d->IsItemEnabled(kNeutralize));
        // A duplex method never neutralizes.
        Choose(d, kMethod, 10);
        EXPECT_FALSE(d->IsItemEnabled(kNeutralize));
        return d->ItemHit(nullptr, 1);
    });
}

// Records every value the preview places.
class RecordingSeparationDialog : public TSeparationDialog {
public:
    using TSeparationDialog::TSeparationDialog;
    // Notes the value pair before it becomes pixels, then passes it on, so the preview is drawn as
    // usual and the test can compare unrounded numbers.
    GfxPoint ValueToPoint(const GfxRect& rect, double x, double y) override
    {
        placed.push_back({x, y});
        return TSeparationDialog::ValueToPoint(rect, x, y);
    }
    std::vector<std::pair<double, double>> placed;
};

TEST_F(SeparationDialog, ThePreviewIsTheSeparationAtItsGreys)
{
    SettingsPtr record = NewSettings(kSepGCR3, 95, 85, 80, 90, 15, 0.6);
    RecordingSeparationDialog dialog(record.get(), 2, nullptr);
    ModalScripts()[kSeparationDialog] = [&](TDialog*) {
        // Opening the dialog may already have drawn the preview, so the list is emptied to hold
        // one drawing only.
        dialog.placed.clear();
        dialog.DrawPreview(true);
        // 33 black points, then 32 segments of three inks.
        EXPECT_EQ(dialog.placed.size(), 33u + 32u * 3u * 2u);
        for (size_t k = 0; k < dialog.placed.size(); ++k) {
            const auto [grey, value] = dialog.placed[k];
            double inks[4];
            SepSeparateColor(record.get(), grey, grey, grey, inks);
            int channel = 3;
            // After the black points come six entries per segment, two ends for each ink, and the
            // first ink moves on by one with each segment. For k = 41, k - 33 is 8: segment 1,
            // second ink, channel (1 + 1) % 3 = 2, which is Y.
            if (k >= 33) {
                const size_t segment = (k - 33) / 6, within = (k - 33) % 6 / 2;
                channel = int((segment + within) % 3);
            }
            EXPECT_EQ(value, inks[channel]) << k;
        }
        // The end points of the frame's inside.
        const GfxRect rect{10, 20, 110, 120};
        // Naming the base class calls its version directly, so these two conversions are not
        // recorded.
        EXPECT_EQ(dialog.TShowSeparationDlg::ValueToPoint(rect, 0, 0), GfxMakePoint(21, 109));
        EXPECT_EQ(dialog.TShowSeparationDlg::ValueToPoint(rect, 100, 100), GfxMakePoint(118, 11));
        return dialog.ItemHit(nullptr, 1);
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
}

}  // namespace

namespace {

TEST_F(SeparationDialog, OpeningChangesNothingAndOneTypedValueIsNotUndoneByTheOthers)
{
    // Black start and width show cut to whole numbers; a K typed in moves the
    // total, whose stale text must not take it back.
    SettingsPtr record = NewSettings(kSepGCR1, 90, 90, 90, 90, 12.6, 0.375);
    Run(record.get(), [&](TSeparationDialog* d) {
        double StartK = 0, WidthK = 0;
        SepGetSettings(record.get(), nullptr, &StartK, &WidthK, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(StartK, 12.6);
        EXPECT_EQ(WidthK, 0.375);
        Type(d, kMaxK, "50");
        d->ApplySettings();
        // The total field still reads 360 when K drops to 50. Taken as typed, it would push the 40
        // missing units onto C, M and Y; instead it must follow the inks to 270 + 50 = 320.
        EXPECT_EQ(Maxima(record.get()), (std::vector<double>{90, 90, 90, 50}));
        char total[16];
        d->GetItemText(kTotalEdit, total, sizeof total);
        EXPECT_STREQ(total, "320");
        return d->ItemHit(nullptr, 1);
    });
}

}  // namespace

namespace {

// Dragging Black Start moves the preview's curves on the screen at once: the
// preview is painted by the dialog over a hidden item.
TEST_F(SeparationDialog, ADraggedBlackStartReachesThePreviewOnTheScreen)
{
    SettingsPtr record = NewSettings(kSepGCR3, 95, 85, 80, 90, 0, 0.6);
    Run(record.get(), [&](TSeparationDialog* d) {
        QWidget* window = ItemWidgetOf(d, kStart)->window();
        // The screen must match a fresh painting before anything moves, or the same check after
        // the drag would prove nothing.
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
        const QImage before = window->grab().toImage();
        auto* slider = qobject_cast<QSlider*>(ItemWidgetOf(d, kStart));
        // An ASSERT cannot be used inside a lambda that returns a value, so the failure is added
        // by hand and Cancel ends the modal run.
        if (slider == nullptr) {
            ADD_FAILURE() << "Black Start is no slider";
            return d->ItemHit(nullptr, 2);
        }
        // Moves the slider itself instead of calling ItemHit, so the change takes the path from
        // the Qt widget to the dialog. Several steps stand for a drag, and the last one counts.
        for (const int value : {20, 35, 47}) slider->setValue(value);
        double StartK = 0;
        SepGetSettings(record.get(), nullptr, &StartK, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NEAR(StartK, 47, 1e-9);
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
        // The check above shows that the screen is up to date, and this one that the picture
        // really changed; either alone would pass if the preview ignored the new start or was not
        // repainted.
        EXPECT_NE(window->grab().toImage(), before);
        return d->ItemHit(nullptr, 2);
    });
}

}  // namespace
