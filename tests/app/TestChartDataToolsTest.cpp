// The data tools of the test-chart window, sent as their commands to an open
// window: sort orders, IT8 layouts as rectangles, gradients through the
// modal dialog, redundant patches, neighbour distances, the row length, the
// colorant corners, the child windows, the profile statistics through the
// file dialog, and undo after each tool that changes data.
#include "DocumentTestSupport.h"

#include "app/documents/TestChartDataTools.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/Documents/DocumentServices.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Text/StrUtils.h"
#include "icc/Profile/IccProfileStatistics.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "ui/Displays/HistogramDisplay.h"
#include "ui/Displays/ICCGamutDisplay.h"
#include "ui/Windows/UiHooks.h"
#include "ui/qt/DialogWindow.h"

#include "support/ArgyllSpec2cie.h"
#include "ui/qt/WindowRegistry.h"

#include <QLineEdit>
#include <QTest>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <filesystem>
#include <map>
#include <set>
#include "icc/Profile/DotGain.h"
#include "ui/Controls/SettingsViewer.h"

namespace {

// Drives the chart tools by sending command numbers to an open window and then reading back its
// document, selection or child windows. SetUp binds the tools, a test opens a window on a made
// chart, sends one command and compares the result with values worked out from the original
// content. Tools that ask the user are answered by hook functions that read and fill global
// variables, so a test sets those variables before it sends the command. Tools may replace the
// data set, so pointers to it are fetched again afterwards.
StatusCode DataToolsSend(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

// The gradient dialog filled in and confirmed: start, end (empty: left as
// the dialog opened them), count and the grid box; the colours the dialog
// opened with and the item OK answered with are kept.
struct GradientEntry {
    std::string start, end, count;
    bool grid = false;
};
// Global because the modal hook is a plain function that receives the dialog and nothing else. Set
// it before each command that opens the gradient dialog.
GradientEntry gradientEntry;
std::string gradientOpenStart, gradientOpenEnd;
StatusCode gradientOkStatus = 0;
// Stands in for the modal loop: it reads the start and end fields (items 4 and 6) as they opened,
// fills in the entry, presses OK (item 1) and returns the dialog's result as the loop would.
int32_t FillGradient(TDialog* dialog)
{
    char text[1024] = "";
    dialog->GetItemText(4, text, sizeof text);
    gradientOpenStart = text;
    dialog->GetItemText(6, text, sizeof text);
    gradientOpenEnd = text;
    // An empty entry leaves the field alone, which lets a test use the colours the dialog offers
    // by itself.
    if (!gradientEntry.start.empty()) dialog->SetItemText(4, gradientEntry.start.c_str());
    if (!gradientEntry.end.empty()) dialog->SetItemText(6, gradientEntry.end.c_str());
    dialog->SetItemText(8, gradientEntry.count.c_str());
    dialog->SetItemValue(9, gradientEntry.grid ? 1 : 0);
    // Calls the handler of OK directly, without a click. The status is kept because a refusal
    // shows here, while the dialog's result afterwards is that of the cancel.
    gradientOkStatus = dialog->ItemHit(nullptr, 1);
    // A field that cannot be read leaves the dialog open; the user cancels.
    if (dialog->IsOpen()) dialog->ItemHit(nullptr, 2);
    return dialog->GetResult();
}

class TestChartDataTools : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallTestChartDataTools();
    }
    void TearDown() override
    {
        // Other suites of the program see the window without its tools.
        for (const int32_t command : {1113, 1115, 1120, 1121, 1126, 1130, 1131, 1137, 1139, 1141, 1502, 1525})
            TestChartBindOperation(command, nullptr);
        DocumentFixture::TearDown();
    }
};

// Copies the first three channels of every patch. The copy stays valid when a tool replaces the
// set, but a fourth channel such as black would not be compared.
std::vector<std::array<double, 3>> AllColors(THandleColor* document)
{
    std::vector<std::array<double, 3>> colors;
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        double v[10] = {};
        document->GetColor(i, v);
        colors.push_back({v[0], v[1], v[2]});
    }
    return colors;
}

// An RGB document whose channels repeat with few values, so that ties in
// each channel occur.
THandleTC* MakeTiedRGB()
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, 6, 24, kColorRGB), kStatusOk);
    for (int32_t i = 0; i < 24; ++i) {
        ColorValue value{};
        value.type = kColorRGB;
        // Gives 0, 100 and 200 in turn for the first channel and 0, 50, 100, 150 for the second.
        // Each pair of the two occurs twice among 24 patches: patches 0 and 12 both have 0 and 0.
        value.values[0] = double((i * 7) % 3) * 100;
        value.values[1] = double((i * 5) % 4) * 50;
        // As 11 and 24 have no common factor, each value from 0 to 23 occurs once. It decides
        // between patches equal in the first two channels: patch 0 has 0, patch 12 has 132 % 24 =
        // 12.
        value.values[2] = double((i * 11) % 24);
        document->SetColor(i, value);
    }
    return document;
}

TEST_F(TestChartDataTools, SortOrdersByFirstChannelOrWithAltByLastChannelFirst)
{
    for (const bool alt : {false, true}) {
        THandleTC* document = MakeTiedRGB();
        // Taken before the window sorts the document, then sorted here by the rule the tool has to
        // follow.
        std::vector<std::array<double, 3>> expected = AllColors(document);
        TTestChartDialog* window = OpenWindowOn(document, alt ? "alt" : "plain");
        std::stable_sort(expected.begin(), expected.end(), [alt](const auto& a, const auto& b) {
            // With Alt the channels are compared from last to first, without it from first to
            // last. The tuples compare the next channel only when the ones before it are equal.
            return alt ? std::make_tuple(a[2], a[1], a[0]) < std::make_tuple(b[2], b[1], b[0])
                       : std::make_tuple(a[0], a[1], a[2]) < std::make_tuple(b[0], b[1], b[2]);
        });
        ASSERT_EQ(DataToolsSend(window, 1113, alt ? 1 : 0), kStatusOk);
        EXPECT_EQ(AllColors(window->GetDocument()), expected) << alt;
        EXPECT_TRUE(window->GetDocument()->IsModified());
    }
}

TEST_F(TestChartDataTools, RectangularFormatOf288PatchesHolds384WithTheGreysTwice)
{
    // The chart has 288 patches in rows of 22. The last 24, from index 264 on, are the grey
    // patches the rectangle repeats.
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(288, 22, kColorRGB), "288");
    ASSERT_EQ(DataToolsSend(window, 1121), kStatusOk);
    const ColorDataSet* set = window->GetDocument()->GetDataSet();
    ASSERT_EQ(DataSetGetCount(set), 384);
    // 384 patches in rows of 16 are 24 full rows.
    EXPECT_EQ(DataSetGetRowLength(set), 16);
    // Every old patch (whole numbers) shows once, the 24 grey patches twice;
    // the rest hold the middle of the RGB ranges, 127.5.
    std::map<double, int> seen;
    int middles = 0;
    for (int32_t i = 0; i < 384; ++i) {
        double v[10] = {};
        DataSetGetColor(set, i, v);
        // Old patches have whole numbers in the first channel, so 127.5 can only be a filler.
        if (v[0] == 127.5) ++middles;
        else ++seen[v[0]];
    }
    EXPECT_EQ(seen.size(), 288u);
    // The first channel identifies a patch by its index plus 10, so values from 274 on belong to
    // the greys from index 264 on and have to be counted twice.
    for (const auto& [lightness, times] : seen) EXPECT_EQ(times, lightness >= 10 + 264 ? 2 : 1) << lightness;
    // That leaves 72 places for fillers.
    EXPECT_EQ(middles, 384 - 288 - 24);
}

TEST_F(TestChartDataTools, RectangularFormatOf928PatchesPlacesEveryPatchOnce)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(928, 38, kColorRGB), "928");
    ASSERT_EQ(DataToolsSend(window, 1121), kStatusOk);
    const ColorDataSet* set = window->GetDocument()->GetDataSet();
    // 988 patches are 38 rows of 26, so 988 - 928 = 60 places are fillers. This layout repeats no
    // patch, and the count of other values has to be exactly 928.
    ASSERT_EQ(DataSetGetCount(set), 988);
    EXPECT_EQ(DataSetGetRowLength(set), 26);
    int placed = 0;
    for (int32_t i = 0; i < 988; ++i) {
        double v[10] = {};
        DataSetGetColor(set, i, v);
        if (v[0] != 127.5) ++placed;
    }
    EXPECT_EQ(placed, 928);
}

TEST_F(TestChartDataTools, DeviceValuesAndNamesTravelWithTheirPatches)
{
    // Tools that move patches without changing their values. The argument 1 chooses the second
    // form of a command, such as the sort with Alt.
    const struct {
        const char* name;
        int32_t command;
        intptr_t argument;
    } tools[] = {{"sort", 1113, 0}, {"sort with Alt", 1113, 1}, {"2D scope", 1115, 1}, {"scope", 1115, 0},
                 {"rectangle", 1121, 0}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        TTestChartDialog* window = OpenWindowOn(MakeChartWithDeviceValues(), tool.name);
        const auto nameAt = [](TTestChartDialog* w, int32_t i) {
            char name[256] = "";
            w->GetDocument()->GetPatchName(i, name, sizeof name);
            return std::string(name);
        };
        // Every patch's L* is its own: it tells the name the patch had.
        std::map<double, std::string> nameOfL;
        // Recorded before the tool runs. The L* values are copied and not recalculated, so they
        // serve as exact keys although they are floating-point numbers.
        for (int32_t i = 0; i < 928; ++i) nameOfL[ColorOf(window->GetDocument(), i)[0]] = nameAt(window, i);
        ASSERT_EQ(DataToolsSend(window, tool.command, tool.argument), kStatusOk);
        THandleColor* document = window->GetDocument();
        const ColorDataSet* device = document->GetSecondDataSet();
        ASSERT_NE(device, nullptr);
        // The second set has to follow the first in count and row length, or index i would name
        // different patches in the two.
        ASSERT_EQ(DataSetGetCount(device), document->GetCount());
        EXPECT_EQ(DataSetGetRowLength(device), DataSetGetRowLength(document->GetDataSet()));
        int32_t fillers = 0;
        for (int32_t i = 0; i < document->GetCount(); ++i) {
            double lab[10] = {}, cmyk[10] = {};
            document->GetColor(i, lab);
            DataSetGetColor(device, i, cmyk);
            // The rectangle's filler patches hold mid-range device values.
            if (tool.command == 1121 && cmyk[0] == 50 && cmyk[3] == 50) {
                ++fillers;
                continue;
            }
            // The chart was made with the cyan of each patch equal to its L*, so a device value
            // that stayed behind while its patch moved shows as a difference.
            ASSERT_EQ(cmyk[0], lab[0]) << "patch " << i;
            ASSERT_EQ(nameAt(window, i), nameOfL[lab[0]]) << "patch " << i;
        }
        EXPECT_EQ(fillers, tool.command == 1121 ? 988 - 928 : 0);
        // Undo brings the device values back with the patches.
        ASSERT_EQ(DataToolsSend(window, 300), kStatusOk);
        EXPECT_EQ(DataSetGetCount(window->GetDocument()->GetSecondDataSet()), 928);
    }
}

TEST_F(TestChartDataTools, NeighbourDistancesKeepTheDeviceValuesOfTheirFirstPatch)
{
    TTestChartDialog* window = OpenWindowOn(MakeChartWithDeviceValues(), "distance");
    // Copied first, because the tool puts new sets in place of the ones read here.
    std::vector<double> cyan;
    for (int32_t i = 0; i < 928; ++i) {
        double cmyk[10] = {};
        DataSetGetColor(window->GetDocument()->GetSecondDataSet(), i, cmyk);
        cyan.push_back(cmyk[0]);
    }
    ASSERT_EQ(DataToolsSend(window, 1137), kStatusOk);
    const ColorDataSet* device = window->GetDocument()->GetSecondDataSet();
    // One row of 38 is lost, as the patches of the last row have no neighbour below them: 890
    // remain.
    ASSERT_EQ(DataSetGetCount(device), 928 - 38);
    for (int32_t i = 0; i < 928 - 38; ++i) {
        double cmyk[10] = {};
        DataSetGetColor(device, i, cmyk);
        // Result i stands for the distance between patch i and the one a row below, and keeps the
        // device values of patch i, the first of the two.
        ASSERT_EQ(cmyk[0], cyan[size_t(i)]) << i;
    }
}

TEST_F(TestChartDataTools, RectangularFormatOnAnotherLayoutFailsAndLeavesTheSet)
{
    // Sent by a script on a plain 40 x 20 layout, rows reach beyond the
    // 384-patch rectangle.
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(800, 20), "plain");
    // The pointer itself is compared below, so the tool has to leave the very same set in the
    // document and not an equal copy.
    const ColorDataSet* before = window->GetDocument()->GetDataSet();
    EXPECT_EQ(DataToolsSend(window, 1121), kStatusIllegalArgument);
    EXPECT_EQ(window->GetDocument()->GetDataSet(), before);
    EXPECT_EQ(DataSetGetCount(before), 800);
}

TEST_F(TestChartDataTools, GradientAddsStepsOrAGridThroughTheDialog)
{
    struct Case {
        const char* count;
        bool grid;
        int32_t added;
        StatusCode status;
    };
    // A plain gradient adds as many patches as the count says; a grid adds the count to the power
    // of the channels, 11 * 11 * 11 = 1331 for RGB. "1.95" becomes 2.05 and is cut to 2, while "1"
    // becomes 1.1 and falls below the least count of 2.
    const Case cases[] = {
        {"11", false, 11, kStatusOk},
        {"11", true, 1331, kStatusOk},
        {"1.95", false, 2, kStatusOk},   // read as the number + 0.1, truncated
        {"1", false, 0, kStatusCancelled}, // refused: the dialog stays open
        {"33", true, 0, kStatusCancelled},  // 35937 patches, beyond a set: refused the same way
    };
    const UiRunModalHook previous = UiSetRunModalHook(FillGradient);
    for (const Case& c : cases) {
        // Starts with 4 patches, so that the added ones begin at index 4 and the old ones are seen
        // to stay.
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2, kColorRGB), c.count);
        gradientEntry = {"0 0 0", "100 100 100", c.count, c.grid};
        EXPECT_EQ(DataToolsSend(window, 1525), c.status) << c.count;
        const ColorDataSet* set = window->GetDocument()->GetDataSet();
        EXPECT_EQ(DataSetGetCount(set), 4 + c.added) << c.count;
        if (c.added == 11) {
            for (int32_t i = 0; i < 11; ++i) {
                double v[10] = {};
                DataSetGetColor(set, 4 + i, v);
                // Eleven steps from 0 to 100 have ten gaps, so each patch is 10 further than the
                // last and both ends are included.
                EXPECT_NEAR(v[0], 10.0 * i, 1e-9);
                EXPECT_NEAR(v[2], 10.0 * i, 1e-9);
            }
        }
        if (c.added == 1331) {
            double v[10] = {};
            DataSetGetColor(set, 4 + 1, v); // the last channel steps fastest
            EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{0, 0, 10}));
            // Index 121 is 11 * 11: the two faster channels have gone through all their steps, and
            // the first channel takes its first one.
            DataSetGetColor(set, 4 + 121, v);
            EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{10, 0, 0}));
        }
        if (c.status == kStatusCancelled) {
            EXPECT_EQ(gradientOkStatus, kStatusCancelled);
            ASSERT_EQ(boxes.shown.size(), 1u);
            // Tests only how the message starts, since the upper limit that follows is not
            // compared here.
            EXPECT_EQ(boxes.shown[0].text.rfind("Count: enter a number from 2 to ", 0), 0u) << boxes.shown[0].text;
            EXPECT_FALSE(window->GetDocument()->IsModified());
            // Emptied so that the next refused case again finds exactly one message.
            boxes.shown.clear();
        }
        window->GetDocument()->SetModified(0);
        window->Close();
    }
    // Without a document the gradient opens as a new untitled RGB chart.
    gradientEntry = {"0 0 0", "100 100 100", "5", false};
    TTestChartDialog* empty = OpenWindowOn(nullptr, "empty");
    EXPECT_EQ(DataToolsSend(empty, 1525), kStatusOk);
    ASSERT_NE(empty->GetDocument(), nullptr);
    EXPECT_EQ(empty->GetDocument()->GetColorDataType(), kColorRGB);
    EXPECT_EQ(empty->GetDocument()->GetCount(), 5);
    // The hook is global, so the one before it is put back for the tests that follow.
    UiSetRunModalHook(previous);
}

TEST_F(TestChartDataTools, GradientFromTheFieldsAsTheyOpenOnEachColourType)
{
    // The user only sets the count (and the grid): the start and end colours
    // are the ones the dialog opened with, each channel's range.
    const struct {
        const char* name;
        ColorDataType type; // 0: no document, an RGB chart is made
        const char* count;
        bool grid;
        int32_t added;
        std::vector<std::pair<int32_t, std::vector<double>>> patches; // index among the added, values
    } cases[] = {
        {"Lab", kColorLab, "3", false, 3, {{0, {0, -128, -128}}, {1, {50, 0, 0}}, {2, {100, 128, 128}}}},
        {"Lab grid", kColorLab, "2", true, 8, {{0, {0, -128, -128}}, {1, {0, -128, 128}}, {4, {100, -128, -128}},
                                               {7, {100, 128, 128}}}},
        {"CMYK", kColorCMYK, "5", false, 5, {{0, {0, 0, 0, 0}}, {2, {50, 50, 50, 50}}, {4, {100, 100, 100, 100}}}},
        {"CMYK grid", kColorCMYK, "3", true, 81, {{1, {0, 0, 0, 50}}, {27, {50, 0, 0, 0}}, {80, {100, 100, 100, 100}}}},
        {"grey grid", kColorGray, "11", true, 11, {{0, {0}}, {10, {100}}}},
        {"6 colours", kColor6CLR, "2", false, 2, {{1, {100, 100, 100, 100, 100, 100}}}},
        {"no document", 0, "2", true, 8, {{0, {0, 0, 0}}, {7, {255, 255, 255}}}},
    };
    const UiRunModalHook previous = UiSetRunModalHook(FillGradient);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        TTestChartDialog* window = OpenWindowOn(c.type != 0 ? MakeLabDocument(4, 2, c.type) : nullptr, c.name);
        // A window without a document has no old patches, so the added ones start at index 0 and
        // have the three channels of RGB.
        const int32_t before = c.type != 0 ? 4 : 0;
        const int32_t channels = ColorGetChannelCount(c.type != 0 ? c.type : kColorRGB);
        gradientEntry = {"", "", c.count, c.grid};
        EXPECT_EQ(DataToolsSend(window, 1525), kStatusOk);
        EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
        // The fields opened with one readable number per channel.
        double opened[10] = {};
        // Parsed with the channel count of the chart, so that a field opened with too few numbers
        // or an unreadable one is noticed.
        EXPECT_EQ(StrParseFloats(gradientOpenStart.c_str(), channels, opened), kStatusOk) << gradientOpenStart;
        EXPECT_EQ(StrParseFloats(gradientOpenEnd.c_str(), channels, opened), kStatusOk) << gradientOpenEnd;
        ASSERT_NE(window->GetDocument(), nullptr);
        const ColorDataSet* set = window->GetDocument()->GetDataSet();
        ASSERT_EQ(DataSetGetCount(set), before + c.added);
        for (const auto& [index, values] : c.patches) {
            double v[10] = {};
            DataSetGetColor(set, before + index, v);
            // Compared exactly, over as many channels as the case lists. The expected steps, such
            // as 50 or 127, are numbers a double holds without rounding.
            EXPECT_EQ(std::vector<double>(v, v + values.size()), values) << index;
        }
        EXPECT_TRUE(window->GetDocument()->IsModified());
        window->GetDocument()->SetModified(0);
        window->Close();
    }
    UiSetRunModalHook(previous);
}

// The gradient dialog answered as a user answers it: the colours typed and
// the real OK button clicked. What OK left is kept (the dialog still open,
// the text selected in each colour field); a dialog still open is cancelled.
struct GradientClicked {
    bool stillOpen = false;
    std::string selected[2];
};
// Filled by the hook while the dialog exists, because the test gets control back only after the
// dialog is done.
GradientClicked gradientClicked;
// Goes through the button itself, so the way from the click to the check of the fields is tested
// too. The grid box is not touched and keeps the state it opened with.
int32_t TypeColorsAndClickOk(TDialog* dialog)
{
    dialog->SetItemText(4, gradientEntry.start.c_str());
    dialog->SetItemText(6, gradientEntry.end.c_str());
    dialog->SetItemText(8, gradientEntry.count.c_str());
    DialogWindow* window = UiDialogWindowOf(dialog->GetWindow());
    if (window == nullptr) return kStatusCancelled;
    QTest::mouseClick(window->ItemWidget(1), Qt::LeftButton);
    // Reset before anything is recorded, so that the selections of an earlier case cannot pass for
    // those of this one.
    gradientClicked = {};
    gradientClicked.stillOpen = dialog->IsOpen();
    if (!gradientClicked.stillOpen) return dialog->GetResult();
    // k = 0 gives item 4, the start colour, and k = 1 gives item 6, the end colour. Read before
    // the cancel, while the fields are still there.
    for (int k = 0; k < 2; ++k)
        if (auto* edit = qobject_cast<QLineEdit*>(window->ItemWidget(int16_t(4 + 2 * k))))
            gradientClicked.selected[k] = edit->selectedText().toStdString();
    dialog->ItemHit(nullptr, 2);
    return dialog->GetResult();
}

// NaN and infinity, however typed, are no colour: OK refuses them as any
// unreadable colour, and nothing reaches the document. Extreme finite values
// are still taken as typed.
TEST_F(TestChartDataTools, GradientColoursThatAreNoFiniteNumbersAreRefusedByOk)
{
    // "1e999" is beyond the range of a double and becomes infinity, so it is refused like "inf".
    // "1e-320" is finite, though smaller than the normal doubles, and has to be taken.
    const struct {
        const char *start, *end;
        const char* said; // null: taken
    } cases[] = {
        {"0 0 0", "nan 0 0", "End Color: could not be read: enter 3 number(s) separated by blanks."},
        {"0 0 0", "0 -nan 0", "End Color: could not be read: enter 3 number(s) separated by blanks."},
        {"0 0 0", "0 0 NAN", "End Color: could not be read: enter 3 number(s) separated by blanks."},
        {"0 0 0", "inf 100 100", "End Color: could not be read: enter 3 number(s) separated by blanks."},
        {"-inf 0 0", "100 100 100", "Start Color: could not be read: enter 3 number(s) separated by blanks."},
        {"0 infinity 0", "100 100 100", "Start Color: could not be read: enter 3 number(s) separated by blanks."},
        {"0 0 0", "100 1e999 100", "End Color: could not be read: enter 3 number(s) separated by blanks."},
        {"0 0 -1e999", "100 100 100", "Start Color: could not be read: enter 3 number(s) separated by blanks."},
        {"0 0 0", "1e2 -0.5 1e-320", nullptr},
    };
    const UiRunModalHook previous = UiSetRunModalHook(TypeColorsAndClickOk);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.end);
        boxes.shown.clear();
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2, kColorRGB), c.end);
        gradientEntry = {c.start, c.end, "5", false};
        const StatusCode status = DataToolsSend(window, 1525);
        THandleColor* document = window->GetDocument();
        if (c.said == nullptr) {
            EXPECT_EQ(status, kStatusOk);
            EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown[0].text);
            ASSERT_EQ(document->GetCount(), 4 + 5);
            // Index 8 is the last of the 4 old and 5 new patches. It has to be the end colour
            // exactly as typed, tiny third channel included, without rounding from the steps.
            EXPECT_EQ(ColorOf(document, 8), (std::vector<double>{1e2, -0.5, 1e-320}));
        } else {
            EXPECT_EQ(status, kStatusCancelled);
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text, c.said);
            EXPECT_TRUE(gradientClicked.stillOpen);
            // The start of the message tells which field was refused. The whole text of that field
            // has to be selected, ready to be typed over.
            const bool startRefused = std::string(c.said).rfind("Start", 0) == 0;
            EXPECT_EQ(gradientClicked.selected[startRefused ? 0 : 1], startRefused ? c.start : c.end);
            EXPECT_EQ(document->GetCount(), 4);
            EXPECT_FALSE(document->IsModified());
        }
        document->SetModified(0);
        window->Close();
    }
    UiSetRunModalHook(previous);
}

TEST_F(TestChartDataTools, GradientSetLimits)
{
    // Ten places per colour, as the other colour arrays here; RGB uses the first three and the
    // rest are zero.
    const double start[10] = {0, 0, 0}, end[10] = {255, 255, 255};
    ColorDataSet* set = nullptr;
    EXPECT_EQ(MakeGradientSet(kColorRGB, start, end, 1, false, &set), kStatusIllegalArgument);
    // 32^3 = 32768 patches is one beyond a set's limit; 31^3 fits. Beyond
    // it the refusal names the limit.
    EXPECT_EQ(MakeGradientSet(kColorRGB, start, end, 32, true, &set), kStatusTooManyPatches);
    // A refused call hands out no set, so there is nothing to free.
    EXPECT_EQ(set, nullptr);
    // Four channels reach the limit with fewer steps: 14 to the fourth power is 38416.
    EXPECT_EQ(MakeGradientSet(kColorCMYK, start, end, 14, true, &set), kStatusTooManyPatches);
    EXPECT_EQ(MakeGradientSet(kColorGray, start, end, 32768, false, &set), kStatusTooManyPatches);
    ASSERT_EQ(MakeGradientSet(kColorRGB, start, end, 31, true, &set), kStatusOk);
    EXPECT_EQ(DataSetGetCount(set), 29791);
    // The last patch of the largest RGB grid that fits. It has to be the end colour, so all three
    // channels reach their last step.
    double last[10] = {};
    DataSetGetColor(set, 29790, last);
    EXPECT_EQ(std::vector<double>(last, last + 3), (std::vector<double>{255, 255, 255}));
    // The set belongs to the caller and was never given to a document.
    DataSetFree(set);
}

TEST_F(TestChartDataTools, ShowRedundanceMarksTheLaterOfTwoEqualPatches)
{
    THandleTC* document = MakeLabDocument(30, 6);
    double v[10] = {};
    document->GetColor(3, v);
    ColorValue same{};
    same.type = kColorLab;
    // Copies patch 3 whole, so that the small change of L* is the one difference between patches 3
    // and 17.
    std::copy(v, v + 10, same.values);
    same.values[0] += 0.2; // 0.04 squared: below the limit
    document->SetColor(17, same);
    TTestChartDialog* window = OpenWindowOn(document, "redundant");
    ASSERT_EQ(DataToolsSend(window, 1120), kStatusOk);
    // One patch is marked, not two: the later one counts as the repeat and the first stays
    // unmarked. The other patches of the chart are further apart than the limit.
    EXPECT_EQ(window->SelectedCount(), 1);
    bool on = false;
    window->IsSelected(17, &on);
    EXPECT_TRUE(on);
    window->IsSelected(3, &on);
    EXPECT_FALSE(on);
}

TEST_F(TestChartDataTools, NeighbourDistanceOfA4By5ChartLeaves15GreyPatches)
{
    THandleTC* document = MakeLabDocument(20, 5);
    // The colours are needed later for the expected distances, and the tool replaces the Lab set
    // with a grey one.
    const std::vector<std::array<double, 3>> colors = AllColors(document);
    TTestChartDialog* window = OpenWindowOn(document, "neighbours");
    ASSERT_EQ(DataToolsSend(window, 1137), kStatusOk);
    const ColorDataSet* set = window->GetDocument()->GetDataSet();
    // 20 patches in rows of 5 have three rows with another one below them, which gives 15
    // distances.
    ASSERT_EQ(DataSetGetCount(set), 15);
    EXPECT_EQ(DataSetGetColorSpace(set), kColorGray);
    for (int32_t b = 0; b < 15; ++b) {
        double d2 = 0;
        // The patch below b is b + 5, one row further. The distance is the root of the summed
        // squares over the three Lab channels.
        for (int k = 0; k < 3; ++k) d2 += (colors[b][k] - colors[b + 5][k]) * (colors[b][k] - colors[b + 5][k]);
        double v[10] = {};
        DataSetGetColor(set, b, v);
        EXPECT_NEAR(v[0], std::sqrt(d2), 1e-6) << b;
    }
}

TEST_F(TestChartDataTools, RowLengthChangesTheLayoutAndRefusesBelowOne)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "rows");
    // The argument carries the new row length. A refused one must change neither the layout nor
    // the modified mark.
    EXPECT_EQ(DataToolsSend(window, 1502, 0), kStatusIllegalArgument);
    EXPECT_EQ(DataToolsSend(window, 1502, -3), kStatusIllegalArgument);
    EXPECT_EQ(DataSetGetRowLength(window->GetDocument()->GetDataSet()), 5);
    EXPECT_FALSE(window->GetDocument()->IsModified());
    ASSERT_EQ(DataToolsSend(window, 1502, 4), kStatusOk);
    EXPECT_EQ(DataSetGetRowLength(window->GetDocument()->GetDataSet()), 4);
    // The patches stay the same 20, now as five rows of 4.
    EXPECT_EQ(window->GetDocument()->GetWidth() * window->GetDocument()->GetHeight(), 20);
    EXPECT_TRUE(window->GetDocument()->IsModified());
    // Nothing is kept for undo.
    EXPECT_EQ(window->GetFilterSource(), nullptr);
}

TEST_F(TestChartDataTools, UndoRestoresTheContentBeforeEachDataTool)
{
    struct Case {
        int32_t command;
        intptr_t argument;
        int32_t count, rowLength;
    };
    // Covers tools that reorder, shrink (20 to 15 patches), enlarge (288 to 384) and only mark.
    // Content and row length both have to return, so a changed layout is noticed too.
    const Case cases[] = {
        {1113, 0, 20, 5}, {1113, 1, 20, 5}, {1115, 0, 20, 5}, {1115, 1, 20, 5},
        {1137, 0, 20, 5}, {1121, 0, 288, 22}, {1120, 0, 20, 5},
    };
    for (const Case& c : cases) {
        THandleTC* document = MakeLabDocument(c.count, c.rowLength);
        const std::vector<std::array<double, 3>> before = AllColors(document);
        TTestChartDialog* window = OpenWindowOn(document, "undo");
        // One tool and one undo for each fresh document, so that no case depends on what an
        // earlier one kept.
        ASSERT_EQ(DataToolsSend(window, c.command, c.argument), kStatusOk) << c.command;
        ASSERT_EQ(window->UndoFilter(), kStatusOk) << c.command;
        EXPECT_EQ(AllColors(window->GetDocument()), before) << c.command << " " << c.argument;
        EXPECT_EQ(DataSetGetRowLength(window->GetDocument()->GetDataSet()), c.rowLength);
        window->GetDocument()->SetModified(0);
        window->Close();
    }
    // The gradient too, through its dialog.
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2, kColorRGB), "gradient");
    gradientEntry = {"0 0 0", "9 9 9", "3", false};
    const UiRunModalHook previous = UiSetRunModalHook(FillGradient);
    ASSERT_EQ(DataToolsSend(window, 1525), kStatusOk);
    UiSetRunModalHook(previous);
    // The 4 old patches and the 3 steps; undo has to take the steps away again.
    ASSERT_EQ(window->GetDocument()->GetCount(), 7);
    ASSERT_EQ(window->UndoFilter(), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetCount(), 4);
}

TEST_F(TestChartDataTools, FindColorantsMarksTheCornersOfAnRGBCube)
{
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(0, 9, 27, kColorRGB), kStatusOk);
    for (int32_t i = 0; i < 27; ++i) {
        ColorValue value{};
        value.type = kColorRGB;
        // The index is 9 * first + 3 * second + third, with steps 0 to 2 for the values 0, 127.5
        // and 255.
        value.values[0] = (i / 9) * 127.5;
        value.values[1] = (i / 3 % 3) * 127.5;
        value.values[2] = (i % 3) * 127.5;
        document->SetColor(i, value);
    }
    TTestChartDialog* window = OpenWindowOn(document, "corners");
    ASSERT_EQ(DataToolsSend(window, 1139), kStatusOk);
    EXPECT_EQ(window->SelectedCount(), 8);
    // Corners have steps 0 or 2 in every channel: 6 is 0, 2, 0 and 26 is 2, 2, 2. With the count
    // of 8 above, this shows that no patch with a middle value is marked.
    for (const int32_t corner : {0, 2, 6, 8, 18, 20, 24, 26}) {
        bool on = false;
        window->IsSelected(corner, &on);
        EXPECT_TRUE(on) << corner;
    }
    EXPECT_EQ(DataToolsSend(OpenWindowOn(nullptr, "none"), 1139), kStatusCancelled);
}

TEST_F(TestChartDataTools, GamutAndHistogramOpenAsChildWindows)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "views");
    ASSERT_EQ(DataToolsSend(window, 1131), kStatusOk);
    THistogramDisplay* histogram = window->HistogramWindow();
    ASSERT_NE(histogram, nullptr);
    EXPECT_EQ(histogram->GetChannelCount(), 3);
    ASSERT_EQ(DataToolsSend(window, 1130), kStatusOk);
    TICCGamutDisplay* gamut = nullptr;
    // The gamut window is searched for in the object chain, as the command returns only a status.
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* found = dynamic_cast<TICCGamutDisplay*>(object)) gamut = found;
    ASSERT_NE(gamut, nullptr);
    EXPECT_EQ(DataSetGetCount(gamut->GetGamut(0)), 20);
    gamut->Close();
    histogram->Close();

    TTestChartDialog* empty = OpenWindowOn(nullptr, "empty");
    // Both tools need a document and report its absence with the same status.
    EXPECT_EQ(DataToolsSend(empty, 1131), kStatusIllegalArgument);
    EXPECT_EQ(DataToolsSend(empty, 1130), kStatusIllegalArgument);
}

// Tools > Show Gamut of a spectral document: each of 24 coloured spectra is
// drawn at its colour (D50, 2 degrees), as ArgyllCMS's spec2cie computes it,
// on the u'v' diagram the display opens with and on the ab diagram; before,
// every patch lay at one point (the diagram's zero). The display painted on
// the screen shows a frame at each patch's point.
TEST_F(TestChartDataTools, ShowGamutOfSpectraDrawsEachPatchAtItsColour)
{
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(6, 4, 24, kColorSpkt), kStatusOk);
    std::vector<Spectrum> spectra(24);
    for (int32_t i = 0; i < 24; ++i) {
        for (int band = 0; band < kSpectrumBands; ++band) {
            // A bell curve around 400 + 13 * i nm over bands of 10 nm from 380 nm on. The peaks
            // run from 400 to 699 nm, so neighbouring patches have clearly different colours, with
            // values between 0.05 and 0.90.
            const double offset = (380 + 10 * band - (400 + 13 * i)) / 60.0;
            spectra[size_t(i)][size_t(band)] = 0.05 + 0.85 * std::exp(-offset * offset);
        }
        ASSERT_EQ(DataSetSetValues(document->GetDataSet(), i, spectra[size_t(i)].data()), kStatusOk);
    }
    TTestChartDialog* window = OpenWindowOn(document, "spectra");
    ASSERT_EQ(DataToolsSend(window, 1130), kStatusOk);
    TICCGamutDisplay* gamut = nullptr;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* found = dynamic_cast<TICCGamutDisplay*>(object)) gamut = found;
    ASSERT_NE(gamut, nullptr);
    const ColorDataSet* shown = gamut->GetGamut(0);
    ASSERT_EQ(DataSetGetCount(shown), 24);

    // The comparison needs the external program and is left out without it. The drawing below is
    // tested either way.
    if (HaveSpec2cie()) {
        const auto theirs = Spec2cie(spectra, kIlluminantD50, "", "1931_2");
        ASSERT_EQ(theirs.size(), spectra.size());
        for (size_t i = 0; i < spectra.size(); ++i) {
            ColorValue ours{};
            ASSERT_EQ(DataSetGetColorValue(shown, int32_t(i), &ours), kStatusOk);
            double lab[3] = {};
            // Converts in place: the same value is source and result.
            ASSERT_EQ(ColorValueConvertTo(&ours, kColorLab, &ours), kStatusOk);
            std::copy(ours.values, ours.values + 3, lab);
            // spec2cie gives XYZ on a scale to 100, while lcms2 expects a white of Y = 1. Both
            // sides then use D50 as white for Lab.
            const cmsCIEXYZ xyz{theirs[i][0] / 100, theirs[i][1] / 100, theirs[i][2] / 100};
            cmsCIELab peer{};
            cmsXYZ2Lab(cmsD50_XYZ(), &peer, &xyz);
            // spec2cie resamples the 10 nm bands onto its own tables: these
            // saturated spectra differ by up to 0.013.
            EXPECT_NEAR(lab[0], peer.L, 0.02) << i;
            EXPECT_NEAR(lab[1], peer.a, 0.02) << i;
            EXPECT_NEAR(lab[2], peer.b, 0.02) << i;
        }
    }

    // The display on the screen, as it paints: a frame around each patch's
    // point, the points far apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gamut->PaintedGamuts() == 1; }, 10000));
    QWidget* screen = UiWidgetOfHandle(gamut->GetWindow());
    ASSERT_NE(screen, nullptr);
    for (const ColorDataType diagram : {kColorLuv, kColorLab}) {
        SCOPED_TRACE(diagram == kColorLab ? "ab" : "u'v'");
        gamut->SetDiagram(diagram);
        // Painted again after each change of diagram, so that the grabbed picture and the points
        // from ColorToPoint belong to the same axes.
        gamut->Paint();
        const QImage image = screen->grab().toImage();
        std::set<std::pair<int, int>> points;
        for (int32_t i = 0; i < 24; ++i) {
            ColorValue value{};
            DataSetGetColorValue(shown, i, &value);
            const GfxPoint at = gamut->ColorToPoint(value);
            points.insert({GfxPointH(at), GfxPointV(at)});
            // The pixel one step up and to the left of the point lies on the frame around it,
            // which is black.
            EXPECT_EQ(image.pixelColor(GfxPointH(at) - 1, GfxPointV(at) - 1), QColor(Qt::black)) << i;
        }
        // Not all 24, because neighbouring colours may fall on the same pixel. Patches all drawn
        // in one place would give a single point.
        EXPECT_GE(points.size(), 20u);
    }
    gamut->Close();
}

// The file dialog answers with the chosen profile (or cancels); the
// statistics window records what it is given.
std::string chosenProfile;
std::vector<double> shownSample;

StatusCode ChooseTheProfile(FileSpec* path, const char*, int32_t, const int32_t*, int32_t*, int32_t)
{
    if (chosenProfile.empty()) return kStatusCancelled;
    return PathSet(path, chosenProfile);
}

// Takes the place of the statistics window. The values are copied, count times channels of them,
// so the test can compare them after the command has returned.
StatusCode RecordStatistics(const ColorDataSet*, const ColorDataSet* sample)
{
    shownSample.assign(sample->values, sample->values + size_t(DataSetGetCount(sample)) * sample->channelCount);
    return kStatusOk;
}

TEST_F(TestChartDataTools, ProfileStatisticsAsksForTheProfileAndTakesAltAsAbsoluteIntent)
{
#ifndef VANTARIS_FOGRA39_PROFILE
    GTEST_SKIP() << "no FOGRA39 profile";
#else
    // The statistics need the match runner to send colours through the profile, so it is installed
    // before the first command.
    IccInstallDataSetMatchRunner();
    DocumentSetFileDialog(ChooseTheProfile);
    IccSetStatisticsWindowOpener(RecordStatistics);
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "statistics");
    chosenProfile.clear();
    EXPECT_EQ(DataToolsSend(window, 1126), kStatusCancelled);

    chosenProfile = VANTARIS_FOGRA39_PROFILE;
    FileSpec profile;
    PathSet(&profile, chosenProfile);
    for (const bool alt : {false, true}) {
        services.alt = alt;
        // Emptied for each round, so that values left from the round before cannot pass the
        // comparison.
        shownSample.clear();
        ASSERT_EQ(DataToolsSend(window, 1126), kStatusOk);
        ColorDataSet* reference = nullptr;
        ColorDataSet* sample = nullptr;
        // Works out the same sets directly. Rendering intent 3 is the absolute colorimetric one of
        // ICC and 0 the perceptual one.
        ASSERT_EQ(IccProfileStatisticsSets(&profile, window->GetDocument()->GetDataSet(), alt ? 3 : 0, &reference,
                                           &sample),
                  kStatusOk);
        // 20 patches with three channels each are 60 values, compared without tolerance because
        // both ways run the same calculation.
        EXPECT_EQ(shownSample, std::vector<double>(sample->values, sample->values + 60)) << alt;
        DataSetFree(reference);
        DataSetFree(sample);
    }
    services.alt = false;
    // The opener and the file dialog are global; null takes out the functions of this test.
    IccSetStatisticsWindowOpener(nullptr);
    DocumentSetFileDialog(nullptr);
#endif
}

} // namespace

namespace {

// Collects the values windows in the order of the object chain, which the dot-gain test uses as
// the order of the inks.
std::vector<TKelValuesDialog*> OpenValuesWindows()
{
    std::vector<TKelValuesDialog*> windows;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* window = dynamic_cast<TKelValuesDialog*>(object);
        // Windows that are closed or marked for deletion can still be in the chain and must not be
        // counted.
        if (window != nullptr && window->IsOpen() && !window->IsMarkedForDeletion()) windows.push_back(window);
    }
    return windows;
}

TEST_F(TestChartDataTools, DotGainsNeedReferenceDataAndSayItInGerman)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "no reference");
    // Emptied so that the one message expected below is surely from this command.
    MessageBoxes::shown.clear();
    EXPECT_EQ(DataToolsSend(window, 1141), kStatusCancelled);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(MessageBoxes::shown[0].text, "Das geht nur, wenn das Dokument Referenzdaten enthält.");
    EXPECT_TRUE(OpenValuesWindows().empty());
}

TEST_F(TestChartDataTools, DotGainsOfFogra39AgreeWithItsProfile)
{
    const char* data = "/usr/share/color/icc/FOGRA39L.ti3";
#ifndef VANTARIS_FOGRA39_PROFILE
    GTEST_SKIP() << "no FOGRA39 profile";
#else
    if (!std::filesystem::exists(data)) GTEST_SKIP() << "no FOGRA39L.ti3";
    FileSpec file;
    PathSet(&file, data);
    THandleTC* document = THandleTC::OpenFile(&file);
    ASSERT_NE(document, nullptr);
    // The dot gains need the reference data as well as the measured colours, and this file brings
    // both.
    ASSERT_NE(document->GetSecondDataSet(), nullptr);
    TTestChartDialog* window = OpenWindowOn(document, "FOGRA39L");
    ASSERT_EQ(DataToolsSend(window, 1141), kStatusOk);
    const std::vector<TKelValuesDialog*> windows = OpenValuesWindows();
    // One window for each of the four inks.
    ASSERT_EQ(windows.size(), 4u);

    FileSpec profile;
    PathSet(&profile, VANTARIS_FOGRA39_PROFILE);
    GradationCurve fromProfile{};
    // The second way to the same numbers: dot gains taken from the profile's own tone curves
    // instead of the measured chart.
    ASSERT_EQ(CalcToneCurvesFromProfileFile(&profile, kToneDensityDotGain, &fromProfile), kStatusOk);
    for (int32_t c = 0; c < 4; ++c) {
        const PropertyList* list = windows[size_t(c)]->GetValues();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(PListGetInt(list, "GradationSamplingPointsCount", 0), 11);
        const PropertyList* coverages = PListGetList(list, "GradationInkCoverages");
        ASSERT_NE(coverages, nullptr);
        for (int32_t j = 0; j <= 10; ++j) {
            // The entries are stored under their index as text, "0" to "10", for the tones 0 to
            // 100 % in steps of 10.
            const double area = PListGetReal(coverages, std::to_string(j).c_str(), -1);
            // The window lists the printed area and the profile curve the gain, so the nominal
            // tone is subtracted first: an area of 64 at the 50 % tone is a gain of 14. The two
            // may differ by 2 percentage points.
            EXPECT_NEAR(area - 10.0 * j, fromProfile.BaseValue(c, 10.0 * j), 2.0) << c << " " << j;
        }
    }
#endif
}

} // namespace
