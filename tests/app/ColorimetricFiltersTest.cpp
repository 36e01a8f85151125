// The colorimetric filters on the test-chart window over FOGRA39L.ti3: the
// interpretation through a white and black point transformation, the black
// and white mapping, the two matrix filters and the colour edit, checked
// against LittleCMS and the closed forms.
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "app/scripting/CmdScript.h"
#include "app/shell/MainFrame.h"
#include "colordata/DataSet/DataSet.h"
#include "filters/Colorimetric/CIEBlackWhiteTrafo.h"
#include "filters/Colorimetric/CalcPI.h"
#include "filters/Colorimetric/CIECorrDialog.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorDifference.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Colorimetric/EditColorPI.h"
#include "filters/Colorimetric/MatrixTrafo.h"
#include "filters/Colorimetric/RelativeCIEDialog.h"
#include "filters/Separation/SeparationTestSupport.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Streams/Streams.h"
#include "foundation/System/LogChannels.h"
#include "foundation/System/StatusDetail.h"
#include "gamut/WhiteBlack/GamutMapDataSet.h"
#include "support/DecimalCommaLocale.h"
#include "support/TempFolder.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/DocumentServices.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"

#include <lcms2.h>

#include <QCoreApplication>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace appearance_test;
using separation_test::AddTypingSteps;
using separation_test::PersonAtTheScreen;
using separation_test::PersonStep;

namespace {

// The commands that attach the filters under test. They are sent as int16_t, so a new value has to
// stay at or below 32767 to survive the casts below.
enum : int32_t {
    kInterpretation = 1401,
    kMoreInterpretation = 1402,
    kBlackWhite = 1405,
    kEditColors = 1416,
    kCIEMatrix = 1424,
    kMatrixConversion = 1431,
    kFormulas = 1414,
    kCorrection = 1403,
};

StatusCode ColorimetricSend(TKelObject* window, int32_t command) { return KelSendCommandTo(window, static_cast<int16_t>(command), 0); }

// Asks the window about a command through an event that carries nothing but the code, so the
// enabled state is read without running the command.
bool ColorimetricEnabled(TKelObject* window, int32_t command)
{
    TKelEvent event;
    event.SetCommandCode(static_cast<int16_t>(command));
    return window->IsCommandEnabled(&event);
}

// LittleCMS's D50 Lab to XYZ on our 0..100 scale, and back.
void LcmsLabToXYZ(const double* lab, double* xyz)
{
    const cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsCIEXYZ out;
    cmsLab2XYZ(cmsD50_XYZ(), &out, &in);
    xyz[0] = out.X * 100;
    xyz[1] = out.Y * 100;
    xyz[2] = out.Z * 100;
}

// The inverse of LcmsLabToXYZ. LittleCMS has Y of white at 1 where the tests use 100, hence the
// division; forgetting it on one side would shift every expected Lab value.
void LcmsXYZToLab(const double* xyz, double* lab)
{
    const cmsCIEXYZ in{xyz[0] / 100, xyz[1] / 100, xyz[2] / 100};
    cmsCIELab out;
    cmsXYZ2Lab(cmsD50_XYZ(), &out, &in);
    lab[0] = out.L;
    lab[1] = out.a;
    lab[2] = out.b;
}

// Euclidean distance over the first three channels, which for two Lab colours is the CIE 1976
// Delta E. Both arguments need at least three values.
double Distance(const std::vector<double>& a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}


// Opens the test chart as Lab in one window and keeps a copy of its colours from before a filter
// is attached. The tests compare the document's current colours, read through Colour(), with that
// copy in lab.
class ColorimetricFilters : public DocumentFixture {
protected:
    void SetUp() override
    {
        // The skip comes before the base SetUp and leaves window null. GoogleTest still calls
        // TearDown after a skip, and TearDown uses the null window to leave out the base teardown
        // too.
        if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
        DocumentFixture::SetUp();
        InstallFilterBindings();
        // The interpretation kind is stored in the preferences and would carry over from one test
        // to the next; 0 is the kind "None".
        PListSetInt(UiMainPrefs(), kRelativeCIEKindKey, 0);
        ASSERT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
        const auto windows = OpenChartWindows();
        ASSERT_EQ(windows.size(), 1u);
        window = windows[0];
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
        count = window->GetDocument()->GetCount();
        for (int32_t i = 0; i < count; ++i) lab.push_back(ColorOf(window->GetDocument(), i));
    }
    void TearDown() override
    {
        if (window == nullptr) return;
        DocumentFixture::TearDown();
    }
    // The filter of a command, opened on the window; the run that follows
    // the opening is the one of a filter that starts enabled.
    template <class Filter>
    Filter* Open(int32_t command, StatusCode* opened = nullptr)
    {
        // Sending the command attaches the filter and returns the status of the run that follows.
        // The filter is fetched from the window whatever that status is, because a failed run can
        // still leave one attached. A filter of another class gives null, and the check here does
        // not stop the test, so callers assert the pointer themselves.
        const StatusCode status = ColorimetricSend(window, command);
        if (opened != nullptr) *opened = status;
        auto* filter = dynamic_cast<Filter*>(window->GetFilter());
        EXPECT_NE(filter, nullptr);
        return filter;
    }
    std::vector<double> Colour(int32_t i) { return ColorOf(window->GetDocument(), i); }
    // Compares what the document shows now, filter result included, with the copy taken in SetUp.
    // The default tolerance of 0 demands identical numbers, which suits a source that was restored
    // or copied. Runs that convert to XYZ and back pass a small tolerance for the rounding.
    bool Unchanged(double tolerance = 0)
    {
        for (int32_t i = 0; i < count; ++i)
            if (Distance(Colour(i), lab[i].data()) > tolerance) return false;
        return true;
    }

    TTestChartDialog* window = nullptr;
    int32_t count = 0;
    // The Lab colours as loaded, indexed by patch. The expected values are computed from these,
    // since the document itself changes with each run.
    std::vector<std::vector<double>> lab;
};

// ---- the registry ------------------------------------------------------------

TEST_F(ColorimetricFilters, EveryCommandIsBoundAndEnabledOnADocument)
{
    for (int32_t command : {kInterpretation, kMoreInterpretation, kBlackWhite, kEditColors, kCIEMatrix,
                            kMatrixConversion, kFormulas, kCorrection}) {
        EXPECT_NE(FilterRegistryConstructor(command), nullptr) << command;
        EXPECT_TRUE(ColorimetricEnabled(window, command)) << command;
    }
}

// ---- colorimetric interpretation --------------------------------------------

TEST_F(ColorimetricFilters, InterpretationNoneKeepsAndRelativeWhiteMovesTheWhite)
{
    auto* filter = Open<TRelativeCIEDialog>(kInterpretation);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetVariant(), 0);
    auto* combo = qobject_cast<QComboBox*>(ItemWidget(filter, 5));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 0);
    // Opened with "None": the run copied the colours unchanged.
    EXPECT_TRUE(Unchanged());

    ColorDataSet* source = window->GetDocument()->GetDataSet();
    // The index is looked up while the document still holds its source colours. The same patch is
    // then followed through the mapping and has to arrive at Lab 100 0 0.
    const int32_t lightest = DataSetGetExtremeIndex(source, kExtremeLightest);
    ASSERT_GE(lightest, 0);
    // Choose counts entries from 1 and kinds start at 0, so the third entry gives kind 2. Position
    // and kind do not match throughout the list: it has four entries, yet the next test finds kind
    // 9 in it.
    Choose(filter, 5, 3);
    EXPECT_EQ(filter->GetKind(), 2);
    const auto white = Colour(lightest);
    EXPECT_NEAR(white[0], 100, 1e-6);
    EXPECT_NEAR(white[1], 0, 1e-6);
    EXPECT_NEAR(white[2], 0, 1e-6);
    // The rest moved with it.
    EXPECT_FALSE(Unchanged(0.01));

    // Going back to the first entry recomputes from the source and not from the mapped colours,
    // otherwise the original values could not return.
    Choose(filter, 5, 1);
    EXPECT_TRUE(Unchanged(1e-9));
}

// A kind only the long list offers, stored by it, is run by the short list
// too, with no entry selected; each is the set mapping of that kind.
TEST_F(ColorimetricFilters, InterpretationRunsTheStoredKindsAsTheSetMapping)
{
    for (int32_t kind : {2, 9, 6, 16}) {
        PListSetInt(UiMainPrefs(), kRelativeCIEKindKey, kind);
        // The expected colours come from a clone made before the filter opens, so both mappings
        // start from the same source. The clone belongs to the test and is freed at the end of the
        // pass.
        ColorDataSet* expected = DataSetClone(window->GetDocument()->GetDataSet());
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(GamutMapDataSet(expected, kind, kColorNone, nullptr, nullptr, 0), kStatusOk) << kind;
        StatusCode opened = -1;
        auto* filter = Open<TRelativeCIEDialog>(kInterpretation, &opened);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(opened, kStatusOk) << kind;
        EXPECT_EQ(filter->GetKind(), kind);
        auto* combo = qobject_cast<QComboBox*>(ItemWidget(filter, 5));
        // Kinds 2 and 9 have an entry in the short list. Kinds 6 and 16 do not, so the combo shows
        // no selection (index -1) while the filter still runs them.
        const bool listed = kind == 2 || kind == 9;
        EXPECT_EQ(combo->currentIndex() >= 0, listed) << kind;
        double worst = 0;
        for (int32_t i = 0; i < count; ++i) {
            ColorValue value{};
            ASSERT_EQ(DataSetGetColorValue(expected, i, &value), kStatusOk);
            worst = std::max(worst, Distance(Colour(i), value.values));
        }
        EXPECT_LT(worst, 1e-9) << kind;
        DataSetFree(expected);
        // Cancelling brings the source colours back and closing removes the filter. The next pass
        // clones the document again, so leftovers of this mapping would spoil its expected values.
        filter->Cancel();
        filter->Close();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Unchanged()) << kind;
    }
}

// Kind 17 builds no transformation, so every run of the filter fails with
// 20003. Chosen from the menu or from a script's menu item, the failure is
// shown by its text and the document keeps its colours; the script goes on.
TEST_F(ColorimetricFilters, AFailedInterpretationIsShownAndChangesNothing)
{
    BuildMenus();
    MessageBoxes boxes;
    MessageBoxes::answer = UiButton::Ok;
    // Static because the log callback is a plain function pointer: a lambda that captures nothing
    // can reach static storage but not a local. It is cleared on entry since it keeps its text if
    // the test is repeated in one process.
    static std::string logged;
    logged.clear();
    LogSetChannel(0, [](void*, const char* text) { logged += text; }, nullptr);
    PListSetInt(UiMainPrefs(), kRelativeCIEKindKey, 17);
    const std::string script = "menucmd \"Colorimetric Interpretation...\"\necho after\n";
    // The same menu item is reached in two ways, directly by its command number and by its title
    // through a script. Both have to end in one message box and an unchanged document.
    const std::function<StatusCode()> ways[] = {
        [] { return RouteMenuCommand(17001); },
        [&] {
            TMemoryFile stream(script.data(), static_cast<uint32_t>(script.size()));
            stream.Open(1);
            return CmdScriptRun(&stream);
        },
    };
    for (const auto& choose : ways) {
        MessageBoxes::shown.clear();
        // Puts the chart window in front before each way, so that the menu command has the same
        // window to act on both times.
        window->BringToFront();
        const StatusCode status = choose();
        EXPECT_NE(dynamic_cast<TRelativeCIEDialog*>(window->GetFilter()), nullptr);
        ASSERT_EQ(MessageBoxes::shown.size(), 1u) << status;
        EXPECT_NE(MessageBoxes::shown[0].text.find("(Error 20003)"), std::string::npos) << MessageBoxes::shown[0].text;
        EXPECT_TRUE(Unchanged());
        // The filter stays attached although its run failed. It is closed here so that the second
        // way opens a new one instead of meeting the first.
        if (TFilterDialog* filter = window->GetFilter()) filter->Close();
        QCoreApplication::processEvents();
    }
    // The script alone echoes, so exactly one "after" shows that it went on past the failing menu
    // item.
    EXPECT_EQ(logged, "after\n");
    LogSetChannel(0, nullptr, nullptr);
}

TEST_F(ColorimetricFilters, InterpretationKindSurvivesReopening)
{
    {
        // The long list is destroyed at the end of this block, before the preference is read. The
        // dialog opened afterwards is the other variant, and it finds the 18 as well because both
        // use the same key.
        TRelativeCIEDialog longList(1);
        EXPECT_EQ(longList.GetKind(), 0);
        longList.SetKind(18);
    }
    EXPECT_EQ(PListGetInt(UiMainPrefs(), kRelativeCIEKindKey, -1), 18);
    TRelativeCIEDialog again(0);
    EXPECT_EQ(again.GetKind(), 18);
}

// ---- black and white ----------------------------------------------------------

TEST_F(ColorimetricFilters, BlackWhiteInitialColoursChangeNothing)
{
    auto* filter = Open<TCIEBlackWhiteTrafo>(kBlackWhite);
    ASSERT_NE(filter, nullptr);
    // This filter starts switched off, so opening it runs nothing. Fields 9 and 10 hold the old
    // black and white, and the click on item 4 enables it and causes the first run.
    EXPECT_FALSE(filter->IsEnabled());
    EXPECT_EQ(Text(filter, 9), "   0.00   0.00   0.00");
    EXPECT_EQ(Text(filter, 10), " 100.00   0.00   0.00");
    Click(filter, 4);
    ASSERT_TRUE(window->ShowsFilterResult());
    EXPECT_TRUE(Unchanged(1e-4));
}

TEST_F(ColorimetricFilters, BlackWhiteMapsTheWhiteAndRefusesShortFields)
{
    auto* filter = Open<TCIEBlackWhiteTrafo>(kBlackWhite);
    ASSERT_NE(filter, nullptr);
    filter->SetEnabled(true);
    filter->SetItemText(10, "95 0");
    // Two numbers where three are needed make the run fail before a result is shown, so the chart
    // still has its source colours exactly.
    EXPECT_EQ(filter->Apply(), kStatusIllegalArgument);
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_TRUE(Unchanged());

    filter->SetItemText(10, "95 0 2");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    // Per XYZ axis: the old white onto the new one, black 0 kept.
    const double oldWhite[3] = {95, 0, 2}, newWhite[3] = {100, 0, 0};
    // With both blacks at 0 the mapping is one factor per axis, new white over old white. For Y, L
    // 95 is about 87.62, so the factor is 100 / 87.62 = 1.141. A neutral patch of L 50 has Y
    // 18.42, which becomes 21.02 and reads back as L 52.97.
    double oldXYZ[3], newXYZ[3];
    LcmsLabToXYZ(oldWhite, oldXYZ);
    LcmsLabToXYZ(newWhite, newXYZ);
    double worst = 0;
    for (int32_t i = 0; i < count; ++i) {
        double xyz[3], expected[3];
        LcmsLabToXYZ(lab[i].data(), xyz);
        for (int k = 0; k < 3; ++k) xyz[k] *= newXYZ[k] / oldXYZ[k];
        LcmsXYZToLab(xyz, expected);
        worst = std::max(worst, Distance(Colour(i), expected));
    }
    // The darkest patches fall on the linear segment, where LittleCMS's
    // constants and ours part by about 2e-4.
    EXPECT_LT(worst, 5e-4);

    TempFolder folder;
    const std::string path = folder.File("bw.flt");
    {
        // Answers the save dialog with this path while it is in scope, so the command runs without
        // a person at the screen.
        ChosenFile chosen(path);
        ASSERT_EQ(KelSendCommandTo(filter, cmdSaveFilter, 0), kStatusOk);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("LTCIEBlackWhiteTrafo"), std::string::npos) << text.str();
}

// Fields that read as three numbers but are no colour, or an old white equal
// to the old black, are refused like a short field: the run fails with a
// status, the chart stays as it was and the transform keeps its points. A
// point that is no colour is named with the reason.
TEST_F(ColorimetricFilters, BlackWhiteRefusesPointsThatAreNoColours)
{
    // Each case spoils one field of an otherwise valid set: 9 and 10 are the old black and white,
    // 11 and 12 the new ones. In "95 0 2" for field 9 the colour itself is fine, but it equals the
    // old white set below, which leaves no range to scale and gives the singular status.
    const struct {
        int16_t field;
        const char* text;
        StatusCode expected;
        const char* named;  // in the refusal's detail
    } cases[] = {
        {10, "-1e300 0 0", kStatusMathOutOfRange, "The white, Lab -1e+300 0 0, is no white"},
        {12, "1e300 0 0", kStatusMathOutOfRange, "The white, Lab 1e+300 0 0, is no white: its values give no"},
        {9, "0 -1e4 0", kStatusMathOutOfRange, "The black, Lab 0 -10000 0, is no colour"},
        {11, "0 0 1e30", kStatusMathOutOfRange, "The black, Lab 0 0 1e+30, is no colour"},
        {9, "0 nan 0", kStatusIllegalArgument, nullptr},
        {9, "95 0 2", kStatusMathSingular, nullptr},
        // Whites no light has: black, and a luminance below any light's.
        {10, "0 0 0", kStatusMathOutOfRange, "a white has X, Y and Z above 0"},
        {12, "1e-300 0 0", kStatusMathOutOfRange, "The white, Lab 1e-300 0 0, is no white"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto* filter = Open<TCIEBlackWhiteTrafo>(kBlackWhite);
        ASSERT_NE(filter, nullptr);
        filter->SetEnabled(true);
        filter->SetItemText(10, "95 0 2");
        // Reads the valid points into the transform first. After the refused run its white must
        // still be this 95 0 2, which shows that a bad field does not leave the transform partly
        // updated.
        ASSERT_EQ(filter->ReadParameters(), kStatusOk);
        filter->SetItemText(c.field, c.text);
        // Drops the detail of earlier failures, so the text checked below can only come from this
        // run.
        StatusForgetDetail();
        EXPECT_EQ(filter->Apply(), c.expected);
        if (c.named != nullptr)
            EXPECT_NE(StatusDetailOf(c.expected).find(c.named), std::string::npos) << StatusDetailOf(c.expected);
        EXPECT_FALSE(window->ShowsFilterResult());
        EXPECT_TRUE(Unchanged());
        LTColor white;
        ASSERT_EQ(filter->Trafo().GetSrcWhite(white), 0);
        char text[256] = {};
        ASSERT_EQ(white.ToText(text, sizeof text), 0);
        EXPECT_STREQ(text, "  95.00   0.00   2.00");
        filter->Cancel();
        filter->Close();
        QCoreApplication::processEvents();
    }
}

// Points that are colours but take the chart's colours beyond any colour
// (an old white just above the old black: L up to about 1300; a white as
// dim as L 0.0001, a real white, but one the chart's colours lie thousands
// of times above): the run refuses with 20109, naming the first patch, and
// the chart stays as it was.
TEST_F(ColorimetricFilters, BlackWhiteRefusesResultsThatAreNoColours)
{
    auto* filter = Open<TCIEBlackWhiteTrafo>(kBlackWhite);
    ASSERT_NE(filter, nullptr);
    filter->SetEnabled(true);
    // Both passes use the same open filter. The second therefore also shows that a refused run
    // leaves it able to run again, as do the accepted points at the end.
    for (const auto& [white, black] : {std::pair<const char*, const char*>{"50 0 0", "49 0 0"}, {"0.0001 0 0", "0 0 0"}}) {
        SCOPED_TRACE(white);
        filter->SetItemText(10, white);
        filter->SetItemText(9, black);
        StatusForgetDetail();
        EXPECT_EQ(filter->Apply(), kStatusMathOutOfRange);
        // rfind with start 0 matches only at the beginning, so the detail has to open with the
        // patch and not merely mention it.
        EXPECT_EQ(StatusDetailOf(kStatusMathOutOfRange).rfind("Patch ", 0), 0u) << StatusDetailOf(kStatusMathOutOfRange);
        EXPECT_FALSE(window->ShowsFilterResult());
        EXPECT_TRUE(Unchanged());
    }
    // Points that keep the colours colours run.
    filter->SetItemText(10, "95 0 0");
    filter->SetItemText(9, "5 0 0");
    EXPECT_EQ(filter->Apply(), kStatusOk);
    EXPECT_TRUE(window->ShowsFilterResult());
    filter->Cancel();
    filter->Close();
    QCoreApplication::processEvents();
}

// The fields are written and read in the C locale under a decimal comma.
TEST_F(ColorimetricFilters, BlackWhiteFieldsRoundTripUnderADecimalComma)
{
    // Set before the filter opens, so the first writing of the fields already happens under the
    // decimal comma. The object has to live to the end of the test to cover the reading too.
    DecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    auto* filter = Open<TCIEBlackWhiteTrafo>(kBlackWhite);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(Text(filter, 12), " 100.00   0.00   0.00");
    filter->SetItemText(10, "  95.25   0.50   2.75");
    ASSERT_EQ(filter->ReadParameters(), kStatusOk);
    LTColor white;
    ASSERT_EQ(filter->Trafo().GetSrcWhite(white), 0);
    char text[256] = {};
    ASSERT_EQ(white.ToText(text, sizeof text), 0);
    EXPECT_STREQ(text, "  95.25   0.50   2.75");
}

// ---- the matrix filters ---------------------------------------------------------

TEST_F(ColorimetricFilters, MatrixFiltersStartAsTheIdentity)
{
    // Both commands can be tested through TMatrixTrafo, because the Lab variant derives from it.
    for (int32_t command : {kMatrixConversion, kCIEMatrix}) {
        auto* filter = Open<TMatrixTrafo>(command);
        ASSERT_NE(filter, nullptr);
        EXPECT_FALSE(filter->IsEnabled());
        Click(filter, 4);
        ASSERT_TRUE(window->ShowsFilterResult()) << command;
        const double* m = filter->GetMatrix();
        // The nine coefficients are stored row by row, so the diagonal lies at indices 0, 4 and 8,
        // the multiples of 4.
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1 : 0, 1e-12) << command << " " << i;
        EXPECT_TRUE(Unchanged(1e-4)) << command;
        filter->Cancel();
        filter->Close();
        QCoreApplication::processEvents();
    }
    auto* cie = Open<TCIEMatrixTrafo>(kCIEMatrix);
    ASSERT_NE(cie, nullptr);
    EXPECT_EQ(Text(cie, 5), "Enter the Lab values for the (XYZ based) transformation:");
    EXPECT_EQ(Text(cie, 9), "90 0 90");
}

TEST_F(ColorimetricFilters, MatrixCarriesEachSourceOntoItsDestination)
{
    // The flag tells how the entered triples become the matrix. Without it the numbers are used as
    // they stand; with it they are Lab values and are converted to XYZ first. In both cases the
    // matrix is applied to the document's XYZ.
    struct Case {
        int32_t command;
        bool lab;
    } cases[] = {{kMatrixConversion, false}, {kCIEMatrix, true}};
    // Colours away from the linear segment near black, where LittleCMS's
    // constants and ours part in the sixth digit.
    const char* sources[3] = {"95 2 -3", "40 60 10", "50 -10 40"};
    const char* destinations[3] = {"100 0 0", "45 55 5", "55 -5 45"};
    const double sourceValues[3][3] = {{95, 2, -3}, {40, 60, 10}, {50, -10, 40}};
    const double destinationValues[3][3] = {{100, 0, 0}, {45, 55, 5}, {55, -5, 45}};
    for (const Case& c : cases) {
        auto* filter = Open<TMatrixTrafo>(c.command);
        ASSERT_NE(filter, nullptr);
        // Fields 8 to 10 hold the three sources and 11 to 13 their destinations, row for row.
        // Three independent sources determine a 3 by 3 matrix completely, so each pair can be
        // checked exactly.
        for (int16_t i = 0; i < 3; ++i) {
            filter->SetItemText(static_cast<int16_t>(8 + i), sources[i]);
            filter->SetItemText(static_cast<int16_t>(11 + i), destinations[i]);
        }
        filter->SetEnabled(true);
        ASSERT_EQ(filter->Apply(), kStatusOk) << c.command;
        const double* m = filter->GetMatrix();
        for (int i = 0; i < 3; ++i) {
            double s[3], d[3], mapped[3];
            std::copy(sourceValues[i], sourceValues[i] + 3, s);
            std::copy(destinationValues[i], destinationValues[i] + 3, d);
            if (c.lab) {
                LcmsLabToXYZ(sourceValues[i], s);
                LcmsLabToXYZ(destinationValues[i], d);
            }
            // One matrix row times the source vector per output channel. Mixing up rows and
            // columns here would still pass for the identity, but not for these points.
            for (int r = 0; r < 3; ++r) mapped[r] = m[r * 3] * s[0] + m[r * 3 + 1] * s[1] + m[r * 3 + 2] * s[2];
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(mapped[r], d[r], 1e-9) << c.command << " " << i;
        }
        // The document went through XYZ, the matrix and back.
        double worst = 0;
        for (int32_t i = 0; i < count; i += 13) {
            double xyz[3], mapped[3], expected[3];
            LcmsLabToXYZ(lab[i].data(), xyz);
            for (int r = 0; r < 3; ++r) mapped[r] = m[r * 3] * xyz[0] + m[r * 3 + 1] * xyz[1] + m[r * 3 + 2] * xyz[2];
            LcmsXYZToLab(mapped, expected);
            worst = std::max(worst, Distance(Colour(i), expected));
        }
        EXPECT_LT(worst, 1e-4) << c.command;

        // Dependent sources, then a short field: refused, the matrix kept.
        const std::vector<double> before(m, m + 9);
        // The third source is made dependent on the others. As plain numbers, 135 62 7 is the sum
        // of 95 2 -3 and 40 60 10. Under the Lab variant such a sum would no longer be dependent,
        // because Lab to XYZ is not linear, so there the first source is simply repeated.
        filter->SetItemText(10, c.lab ? "95 2 -3" : "135 62 7");
        EXPECT_EQ(filter->Apply(), kStatusMathSingular) << c.command;
        filter->SetItemText(10, "50 -10");
        EXPECT_EQ(filter->Apply(), kStatusIllegalArgument) << c.command;
        // The matrix is read again from the filter and compared for identical numbers with the
        // copy made before the two refused runs.
        EXPECT_EQ(std::vector<double>(filter->GetMatrix(), filter->GetMatrix() + 9), before) << c.command;
        filter->Cancel();
        filter->Close();
        QCoreApplication::processEvents();
    }
}

// ---- colour edit ----------------------------------------------------------------

TEST(EditColorLCh, BendsLightnessScalesChromaAndTurnsHue)
{
    // Lightness moves by (L - L * L / 100) * pL / 100, which is zero at 0 and 100 and largest in
    // the middle: L 50 with 100 gives 50 + 25 = 75, and with -100 gives 25. Chroma is scaled, 20 *
    // 1.5 = 30 for 50 percent. Hue is added and wrapped into 0 to 360, so 270 + 180 gives 90 and
    // 10 - 30 gives 340.
    struct Case {
        double L, C, h, pL, pC, pH, wantL, wantC, wantH;
    } cases[] = {
        {50, 20, 10, 100, 0, 0, 75, 20, 10},   {0, 20, 10, 100, 0, 0, 0, 20, 10},
        {100, 20, 10, 100, 0, 0, 100, 20, 10}, {50, 20, 270, 0, 0, 180, 50, 20, 90},
        {50, 20, 10, 0, 0, -30, 50, 20, 340},  {50, 20, 10, -100, 50, 0, 25, 30, 10},
    };
    for (const Case& c : cases) {
        double L = c.L, C = c.C, h = c.h;
        EditColorLCh(&L, &C, &h, c.pL, c.pC, c.pH);
        EXPECT_DOUBLE_EQ(L, c.wantL);
        EXPECT_DOUBLE_EQ(C, c.wantC);
        EXPECT_DOUBLE_EQ(h, c.wantH);
    }
}

// The colour edit on device colours of its own choosing.
class EditColorOn : public TEditColorPI {
public:
    // Sets the source and destination types directly, which lets TransformColor run without a
    // window or a document.
    explicit EditColorOn(ColorDataType type)
    {
        sourceType_ = type;
        destinationType_ = type;
    }
};

TEST(EditColorOnDeviceColours, RgbIsEditedInHlsLightness)
{
    // HLS holds hue, lightness, saturation: a lightness change moves the
    // second and keeps the other two.
    EditColorOn filter(kColorRGB);
    filter.SetParameter(0, 20);
    // The third colour is a grey. It has no saturation and therefore no meaningful hue, which is
    // why the hue check below is left out for it.
    const double colours[][3] = {{200, 100, 50}, {30, 60, 200}, {120, 120, 120}, {250, 10, 240}};
    for (const auto& rgb : colours) {
        ColorValue before{};
        before.type = kColorRGB;
        std::copy(rgb, rgb + 3, before.values);
        double hls[kColorValueChannels] = {};
        ASSERT_EQ(ColorConvert(kColorRGB, before, kColorHLS, hls), kStatusOk);
        ColorValue after = before;
        ASSERT_EQ(filter.TransformColor(after.values), kStatusOk);
        double edited[kColorValueChannels] = {};
        ASSERT_EQ(ColorConvert(kColorRGB, after, kColorHLS, edited), kStatusOk);
        // The expected lightness comes from the same curve that is used for Lab, with chroma and
        // hue held at 0 as they take no part in this case.
        double lightness = hls[1], chroma = 0, hue = 0;
        EditColorLCh(&lightness, &chroma, &hue, 20, 0, 0);
        // Makes sure the edit moves the lightness by more than 1. Without this, a filter that did
        // nothing could pass the comparisons for a colour the curve hardly touches.
        EXPECT_GT(lightness, hls[1] + 1) << rgb[0];
        EXPECT_NEAR(edited[1], lightness, 1e-6) << rgb[0];
        EXPECT_NEAR(edited[2], hls[2], 1e-6) << rgb[0];
        if (hls[2] > 0) {
            EXPECT_NEAR(edited[0], hls[0], 1e-6) << rgb[0];
        }
    }
}

TEST_F(ColorimetricFilters, EditColorsAgreesWithLittleCmsInLCh)
{
    StatusCode opened = -1;
    auto* filter = Open<TEditColorPI>(kEditColors, &opened);
    ASSERT_NE(filter, nullptr);
    // This filter starts enabled, so opening it already runs it. With all three parameters at 0
    // the run must give the source back, apart from the rounding of the conversion.
    EXPECT_EQ(opened, kStatusOk);
    EXPECT_TRUE(filter->IsEnabled());
    EXPECT_EQ(Text(filter, 8), "   0");
    EXPECT_TRUE(Unchanged(1e-4));
    filter->SetItemText(8, "10");
    filter->SetItemText(9, "-20");
    filter->SetItemText(10, "45");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    // Applying also carries the typed fields over to the sliders: fields 8, 9 and 10 belong to
    // sliders 11, 12 and 13.
    EXPECT_EQ(filter->GetItemValue(13), 45);
    for (int32_t i = 0; i < count; i += 11) {
        double values[10] = {lab[i][0], lab[i][1], lab[i][2]};
        ASSERT_EQ(filter->TransformColor(values), kStatusOk);
        const cmsCIELab in{lab[i][0], lab[i][1], lab[i][2]};
        cmsCIELCh lch;
        cmsLab2LCh(&lch, &in);
        // The edit is written out here instead of calling EditColorLCh, so the filter is checked
        // against an independent calculation. The typed 10 becomes the factor 0.1 on the lightness
        // curve, -20 becomes 0.8 on chroma, and 45 is added to the hue.
        lch.L += (lch.L - lch.L * lch.L / 100) * 0.1;
        lch.C *= 0.8;
        lch.h = std::fmod(lch.h + 45, 360);
        cmsCIELab out;
        cmsLCh2Lab(&out, &lch);
        const double expected[3] = {out.L, out.a, out.b};
        EXPECT_LT(Distance({values[0], values[1], values[2]}, expected), 1e-9) << i;
    }
}

TEST_F(ColorimetricFilters, EditColorsSlidersStepByOneAndTen)
{
    auto* filter = Open<TEditColorPI>(kEditColors);
    ASSERT_NE(filter, nullptr);
    auto* slider = qobject_cast<QSlider*>(ItemWidget(filter, 11));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), -100);
    EXPECT_EQ(qobject_cast<QSlider*>(ItemWidget(filter, 13))->maximum(), 180);
    slider->setFocus();
    // The right arrow moves by the single step, 0 to 1, and page up by the page step, 1 to 11. The
    // parameter and the text field have to follow the slider both times.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(filter->GetParameter(0), 1);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(filter->GetParameter(0), 11);
    EXPECT_EQ(Text(filter, 8), "  11");
    // Events that carry a step code move from the slider's position.
    struct Step {
        uint32_t code;
        // The steps build on each other, starting from 11: code 2 goes down one to 10, 3 up one to
        // 11, 4 down ten to 1 and 5 up ten to 11. Code 7 moves nothing. Changing the order changes
        // the expected values.
        double want;
    } steps[] = {{2, 10}, {3, 11}, {4, 1}, {5, 11}, {7, 11}};
    for (const Step& s : steps) {
        TKelEvent event;
        event.SetNotifyCode(s.code);
        ASSERT_EQ(filter->ItemHit(&event, 11), kStatusOk);
        EXPECT_EQ(filter->GetParameter(0), s.want) << s.code;
        EXPECT_EQ(filter->GetItemValue(11), s.want) << s.code;
    }
    // Lightness 11 applied to the document.
    double worst = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Chroma and hue can stay 0 because the lightness curve does not depend on them and only
        // lightness is compared.
        double L = lab[i][0], C = 0, h = 0;
        EditColorLCh(&L, &C, &h, 11, 0, 0);
        worst = std::max(worst, std::fabs(Colour(i)[0] - L));
    }
    EXPECT_LT(worst, 1e-4);
}

// Lightness typed a key at a time, and a quarter second after the last key,
// before its re-run is due, a click on the chroma slider: the slider's
// change runs with the lightness as typed, which stays in its field, instead
// of the field being written back. A lightness of 1e300 is limited to its
// slider's 100 and shown so.
TEST_F(ColorimetricFilters, EditColorsSliderClickedRightAfterTypingKeepsTheTypedValue)
{
    auto* filter = Open<TEditColorPI>(kEditColors);
    ASSERT_NE(filter, nullptr);
    const auto front = [filter]() -> TDialog* { return filter; };
    struct Seen {
        std::string lightness;
        double parameters[2] = {-1, -1};
        int chroma = -1;
    };
    std::vector<Seen> seen;
    std::vector<PersonStep> steps;
    // The second round goes on from the state the first one left. Its click pages the chroma
    // slider further up, which is why the second chroma is expected to be greater than the first.
    for (const char* typed : {"30", "1e300"}) {
        AddTypingSteps(&steps, front, 8, typed);
        steps.push_back([&] {
            auto* slider = qobject_cast<QSlider*>(ItemWidget(filter, 12));
            if (slider == nullptr) return false;
            // A click into the groove near its high end pages the handle up.
            const QPoint high = slider->orientation() == Qt::Horizontal
                                    ? QPoint(slider->width() - 3, slider->height() / 2)
                                    : QPoint(slider->width() / 2, 3);
            QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, high);
            // The values are copied right after the click, within the same step. Read later, they
            // could already include the delayed run that the typing had scheduled, and the test
            // would no longer show what the click did.
            Seen now;
            now.chroma = filter->GetItemValue(12);
            now.lightness = Text(filter, 8);
            now.parameters[0] = filter->GetParameter(0);
            now.parameters[1] = filter->GetParameter(1);
            seen.push_back(now);
            return true;
        });
    }
    // The steps hold references to the filter and to seen, so those must outlive this object. The
    // waiting loop below keeps Qt's events going, which the typing, the clicks and the delayed
    // runs depend on.
    PersonAtTheScreen person(steps);
    while (!person.Done()) QTest::qWait(50);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].lightness, "  30");
    EXPECT_EQ(seen[0].parameters[0], 30);
    EXPECT_GT(seen[0].chroma, 0);
    EXPECT_EQ(seen[0].parameters[1], seen[0].chroma);
    // The limited value has to appear in the field, in the parameter and on the slider. If one of
    // them kept 1e300, the next change would start from different values depending on where it
    // read them.
    EXPECT_EQ(seen[1].lightness, " 100");
    EXPECT_EQ(seen[1].parameters[0], 100);
    EXPECT_GT(seen[1].chroma, seen[0].chroma);
    EXPECT_EQ(seen[1].parameters[1], seen[1].chroma);
    EXPECT_EQ(filter->GetItemValue(11), 100);
    // The document shows the edit with both, as the slider ran it.
    double worst = 0;
    for (int32_t i = 0; i < count; i += 7) {
        // Chroma is the length of the a, b vector. Hue is not edited in this test, so 0 stands in
        // for it and only lightness and chroma are compared.
        double L = lab[i][0], C = std::hypot(lab[i][1], lab[i][2]), h = 0;
        EditColorLCh(&L, &C, &h, 100, seen[1].chroma, 0);
        const std::vector<double> now = Colour(i);
        worst = std::max({worst, std::fabs(now[0] - L), std::fabs(std::hypot(now[1], now[2]) - C)});
    }
    EXPECT_LT(worst, 1e-4);
}

// Lightness 60 typed, and at once a click into the lightness slider's own
// groove right or left of its thumb: the typed 60 is taken before the slider
// moves, so it pages from 60 to 70 or 50 (never from the 0 it showed before
// the typing), the field shows where it went and the document shows it.
TEST_F(ColorimetricFilters, EditColorsSliderClickedRightAfterTypingOnItsOwnRowPagesFromTheTypedValue)
{
    auto* filter = Open<TEditColorPI>(kEditColors);
    ASSERT_NE(filter, nullptr);
    const auto front = [filter]() -> TDialog* { return filter; };
    const struct {
        bool right;
        // Both cases type 60 anew, so the second does not start from the 70 the first one left.
        // One page is 10, giving 70 to the right and 50 to the left.
        double lightness;
        const char* shown;
    } cases[] = {{true, 70, "  70"}, {false, 50, "  50"}};
    struct Seen {
        double parameter = -1;
        int slider = -1;
        std::string shown;
    };
    std::vector<Seen> seen;
    std::vector<PersonStep> steps;
    // The person looks at the window once it is the active one.
    steps.push_back([filter] { return UiWidgetOfHandle(filter->GetWindow())->isActiveWindow(); });
    for (const auto& c : cases) {
        AddTypingSteps(&steps, front, 8, "60");
        // The callback records parameter, slider position and field text for this click. All three
        // must agree, since a field left at 60 beside a slider at 70 would be written back by the
        // next run.
        steps.push_back(ClickSliderEndStep(filter, 8, 11, c.right, [&] {
            seen.push_back({filter->GetParameter(0), filter->GetItemValue(11), Text(filter, 8)});
        }));
    }
    PersonAtTheScreen person(steps);
    while (!person.Done()) QTest::qWait(50);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].right ? "right of the thumb" : "left of the thumb");
        EXPECT_EQ(seen[i].parameter, cases[i].lightness);
        EXPECT_EQ(seen[i].slider, cases[i].lightness);
        EXPECT_EQ(seen[i].shown, cases[i].shown);
    }
    // The slider's run shows the last lightness.
    double worst = 0;
    for (int32_t i = 0; i < count; i += 7) {
        double L = lab[i][0], C = 0, h = 0;
        // Uses 50 because the click to the left ran last; the 70 of the first case has been
        // replaced by then.
        EditColorLCh(&L, &C, &h, 50, 0, 0);
        worst = std::max(worst, std::fabs(Colour(i)[0] - L));
    }
    EXPECT_LT(worst, 1e-4);
}

// ---- the windows ------------------------------------------------------------------

TEST_F(ColorimetricFilters, WindowsLookAsStored)
{
    struct Shot {
        int32_t command;
        const char* name;
    } shots[] = {
        {kInterpretation, "303.png"}, {kMoreInterpretation, "303-more.png"}, {kBlackWhite, "307.png"},
        {kMatrixConversion, "812.png"}, {kCIEMatrix, "812-cie.png"},           {kEditColors, "319.png"},
        {kFormulas, "318.png"},        {kCorrection, "314.png"},
    };
    for (const Shot& shot : shots) {
        // The common base class is enough here, as only the picture matters. Each filter is
        // cancelled and closed before the next opens, so that the shots start from the same chart
        // and not from a previous result.
        auto* filter = Open<TFilterDialog>(shot.command);
        ASSERT_NE(filter, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(LooksAsStored(filter, shot.name)) << shot.name;
        filter->Cancel();
        filter->Close();
        QCoreApplication::processEvents();
    }
}

} // namespace

// ---- the formula filter ----------------------------------------------------------

namespace {

constexpr const char* kColorimetricFogra40 = "/usr/share/color/icc/FOGRA40L.ti3";

class FormulaFilter : public ColorimetricFilters {
protected:
    // Takes the window as an argument because some tests attach the filter to a chart other than
    // the fixture's. A missing filter is reported but does not end the test, so callers assert the
    // pointer.
    TCalcPI* OpenFormulas(TTestChartDialog* on)
    {
        // Attached without running: the document stays as it is.
        EXPECT_EQ(KelSendCommandTo(on, kFormulas, 0), kStatusOk);
        auto* filter = dynamic_cast<TCalcPI*>(on->GetFilter());
        EXPECT_NE(filter, nullptr);
        return filter;
    }
};

TEST_F(FormulaFilter, EnableWithoutEditsReproducesTheSource)
{
    TCalcPI* filter = OpenFormulas(window);
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(window->ShowsFilterResult());
    // The fields start with the names of the source channels, which makes each formula copy its
    // own channel. Lab fills 15 to 17; the fields from 18 on belong to no channel, hold "0" and
    // are disabled.
    EXPECT_EQ(Text(filter, 15), "L");
    EXPECT_EQ(Text(filter, 17), "b");
    EXPECT_EQ(Text(filter, 18), "0");
    EXPECT_TRUE(filter->IsItemWindowEnabled(17));
    EXPECT_FALSE(filter->IsItemWindowEnabled(18));
    auto* combo = qobject_cast<QComboBox*>(ItemWidget(filter, 26));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 29);
    EXPECT_EQ(combo->itemText(0).toStdString(), "the same");
    EXPECT_EQ(combo->itemText(18).toStdString(), "Lab");
    EXPECT_EQ(combo->itemText(25).toStdString(), "Lab");
    Click(filter, 4);
    ASSERT_TRUE(window->ShowsFilterResult());
    EXPECT_TRUE(Unchanged());
}

TEST_F(FormulaFilter, FormulasComputeTheChannelsAndFailuresRestoreTheSource)
{
    TCalcPI* filter = OpenFormulas(window);
    ASSERT_NE(filter, nullptr);
    filter->SetItemText(15, "L 0.9 *");
    // Formulas are postfix, operands before the operator. This one halves b and adds i times 0, so
    // the name i has to be accepted while the result stays b / 2: a b of 40 gives 20.
    filter->SetItemText(17, "b 2 / i 0 * +");
    filter->SetEnabled(true);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    for (int32_t i = 0; i < count; i += 17) {
        const auto colour = Colour(i);
        EXPECT_NEAR(colour[0], lab[i][0] * 0.9, 1e-4) << i;
        EXPECT_NEAR(colour[1], lab[i][1], 1e-4) << i;
        EXPECT_NEAR(colour[2], lab[i][2] / 2, 1e-4) << i;
    }
    // "L'" without another document is the patch's own L.
    filter->SetItemText(16, "L' L -");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    for (int32_t i = 0; i < count; i += 17) EXPECT_NEAR(Colour(i)[1], 0, 1e-9) << i;

    filter->SetItemText(16, "nosuchname");
    EXPECT_NE(filter->Apply(), kStatusOk);
    // An unknown name fails the whole run, and the window goes back to the source instead of
    // keeping the result of the formulas applied before.
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_TRUE(Unchanged());
}

TEST_F(FormulaFilter, ASmallerOutputDisablesTheSurplusFields)
{
    TCalcPI* filter = OpenFormulas(window);
    ASSERT_NE(filter, nullptr);
    filter->SetItemText(15, "L 100 /");
    // Deliberately a formula that cannot be evaluated. With a one-channel output this field is
    // surplus, so the run below has to succeed without looking at it.
    filter->SetItemText(16, "nosuchname");
    filter->SetEnabled(true);
    // Entry 7 is 'GRAY': one channel.
    Choose(filter, 26, 7);
    EXPECT_TRUE(filter->IsItemWindowEnabled(15));
    EXPECT_FALSE(filter->IsItemWindowEnabled(16));
    ASSERT_TRUE(window->ShowsFilterResult());
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), ColorMakeTag('G', 'R', 'A', 'Y'));
    // The single grey channel is the first formula alone, so a patch of L 50 gives 0.5.
    EXPECT_NEAR(ColorOf(window->GetDocument(), 5, 1)[0], lab[5][0] / 100, 1e-6);
}

TEST_F(FormulaFilter, ASecondDocumentIsTheComparison)
{
    if (!std::filesystem::exists(kColorimetricFogra40)) GTEST_SKIP() << "FOGRA40L.ti3 is not installed";
    ASSERT_EQ(OpenDocumentFile(kColorimetricFogra40), kStatusOk);
    const auto windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 2u);
    TTestChartDialog* fogra40 = windows[1];
    TCalcPI* filter = OpenFormulas(window);
    ASSERT_NE(filter, nullptr);
    filter->SetItemText(15, "L'");
    auto* combo = qobject_cast<QComboBox*>(ItemWidget(filter, 29));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    // The current index counts from 0 and Choose from 1. Of the two entries this picks the one not
    // selected now: index 0 leads to entry 2, index 1 to entry 1.
    const int other = combo->currentIndex() == 0 ? 2 : 1;
    Choose(filter, 29, other);
    filter->SetEnabled(true);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    // The two charts may differ in length, so the comparison stops at the shorter one, where both
    // have a patch.
    const int32_t shared = std::min(count, fogra40->GetDocument()->GetCount());
    for (int32_t i = 0; i < shared; i += 19)
        EXPECT_NEAR(Colour(i)[0], ColorOf(fogra40->GetDocument(), i)[0], 1e-9) << i;
}

TEST_F(FormulaFilter, ADigitLetteredSpaceUsesNumberedNames)
{
    const ColorDataType sixColours = ColorMakeTag('6', 'C', 'L', 'R');
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(0, 4, 12, sixColours), kStatusOk);
    for (int32_t i = 0; i < 12; ++i) {
        ColorValue value{};
        value.type = sixColours;
        // Channel c of patch i holds 10 * c + i, so that each channel and patch has its own
        // number. The formula "y5 x0 -" then gives (50 + i) - i = 50 for each patch: 53 - 3 for
        // patch 3. No other document is chosen, so y5 is read from the same patch as x0.
        for (int c = 0; c < 6; ++c) value.values[c] = 10 * c + i;
        document->SetColor(i, value);
    }
    TTestChartDialog* six = OpenWindowOn(document, "six");
    TCalcPI* filter = OpenFormulas(six);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(Text(filter, 15), "x0");
    EXPECT_EQ(Text(filter, 20), "x5");
    EXPECT_EQ(Text(filter, 21), "0");
    filter->SetItemText(15, "y5 x0 -");
    filter->SetEnabled(true);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    for (int32_t i = 0; i < 12; ++i) EXPECT_NEAR(ColorOf(six->GetDocument(), i, 6)[0], 50, 1e-6) << i;
}

} // namespace

// ---- the CIE correction filter ---------------------------------------------------

#ifdef VANTARIS_FOGRA39_PROFILE
namespace {

constexpr int32_t kCIECorrection = 1403;
constexpr int32_t kColorimetricSwitchToReference = 1140;

// Adds to the chart fixture a match runner, the program's file dialog and an attached correction
// filter, with the document switched from Lab to CMYK. The device values are copied before the
// filter is attached, so the tests can tell a kept document from a changed one.
class CIECorrection : public ColorimetricFilters {
protected:
    void SetUp() override
    {
        ColorimetricFilters::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the code
        // below would go on with a null window.
        if (window == nullptr) return;
        // The profile and reference pickers go through the program's file
        // dialog, which the test answers through its hook.
        UiInstallDocumentFileDialog();
        // The runner is shared by the whole process. The one found here is kept before the new one
        // is installed and put back in TearDown.
        previousRunner = DataSetGetMatchRunner();
        IccInstallDataSetMatchRunner();
        ASSERT_EQ(KelSendCommandTo(window, kColorimetricSwitchToReference, 0), kStatusOk);
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
        for (int32_t i = 0; i < count; ++i) cmyk.push_back(ColorOf(window->GetDocument(), i, 4));
        KelSendCommandTo(window, kCIECorrection, 0);
        filter = dynamic_cast<TCCIECorrDialog*>(window->GetFilter());
        ASSERT_NE(filter, nullptr);
    }
    void TearDown() override
    {
        DataSetSetMatchRunner(previousRunner);
        DocumentSetFileDialog(nullptr);
        ColorimetricFilters::TearDown();
    }
    // The type is compared first, because a successful run turns the document into Lab and four
    // channels would then mean nothing. After that the values must be identical, without a
    // tolerance.
    bool DeviceValuesKept()
    {
        if (window->GetDocument()->GetColorDataType() != kColorCMYK) return false;
        for (int32_t i = 0; i < count; ++i)
            if (ColorOf(window->GetDocument(), i, 4) != cmyk[i]) return false;
        return true;
    }
    // A reference file of the Lab colours, one per patch.
    std::string WriteReference(const std::vector<std::array<double, 3>>& colours)
    {
        std::string text = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
                           "END_DATA_FORMAT\nNUMBER_OF_SETS " +
                           std::to_string(colours.size()) + "\nBEGIN_DATA\n";
        char line[128];
        for (size_t i = 0; i < colours.size(); ++i) {
            // Sample numbers start at 1 and follow the patch order. Six decimals keep the rounding
            // of the file far below the Delta E limits used in the tests.
            std::snprintf(line, sizeof line, "%zu %.6f %.6f %.6f\n", i + 1, colours[i][0], colours[i][1],
                          colours[i][2]);
            text += line;
        }
        return files.Write("reference.txt", text + "END_DATA\n");
    }
    // LittleCMS's absolute-intent Lab of the document's CMYK through the profile.
    std::vector<std::array<double, 3>> LittleCmsLab()
    {
        std::vector<std::array<double, 3>> out;
        cmsHPROFILE profile = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        // The absolute intent keeps the paper's own colour instead of moving it to Lab 100 0 0, so
        // the result can be compared with measured values. If the transform cannot be built, the
        // colours stay 0 and the profiles are still closed.
        cmsHTRANSFORM transform =
            cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
        EXPECT_NE(transform, nullptr);
        for (const auto& device : cmyk) {
            double result[3] = {};
            if (transform != nullptr) cmsDoTransform(transform, device.data(), result, 1);
            out.push_back({result[0], result[1], result[2]});
        }
        if (transform != nullptr) cmsDeleteTransform(transform);
        cmsCloseProfile(lab);
        cmsCloseProfile(profile);
        return out;
    }
    // Delta E 2000 of the result from the colours: mean and max.
    std::pair<double, double> DeltaE00(const std::vector<std::array<double, 3>>& colours)
    {
        double mean = 0, max = 0;
        for (int32_t i = 0; i < count; ++i) {
            const double d = ColorDeltaE2000(kColorLab, Colour(i).data(), colours[i].data());
            mean += d;
            max = std::max(max, d);
        }
        return {mean / count, max};
    }

    TCCIECorrDialog* filter = nullptr;
    const DataSetMatchRunner* previousRunner = nullptr;
    std::vector<std::vector<double>> cmyk;
    TempFolder files;
};

TEST_F(CIECorrection, AProfileAloneChangesNothingAndACancelledChoiceLeavesNone)
{
    {
        ChosenFile chosen(VANTARIS_FOGRA39_PROFILE);
        // Choosing the profile succeeds although nothing runs yet, as the fit needs a reference
        // too. The cancelled choice that follows then drops the profile instead of keeping the
        // previous one.
        EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    }
    EXPECT_TRUE(filter->HasProfile());
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_TRUE(DeviceValuesKept());
    {
        ChosenFile cancelled("");
        EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusCancelled);
    }
    EXPECT_FALSE(filter->HasProfile());
    {
        ChosenFile chosen(WriteReference(LittleCmsLab()));
        // The reference is accepted and kept, but without a profile there is nothing to fit. Both
        // this choice and the Apply below therefore answer with the cancelled status, and the
        // document stays as it is.
        EXPECT_EQ(filter->ItemHit(nullptr, 5), kStatusCancelled);
    }
    EXPECT_TRUE(filter->HasReference());
    EXPECT_EQ(filter->Apply(), kStatusCancelled);
    EXPECT_TRUE(DeviceValuesKept());
}

TEST_F(CIECorrection, TheFitReproducesTheProfilesReadingOfTheReference)
{
    const auto theirs = LittleCmsLab();
    {
        ChosenFile chosen(VANTARIS_FOGRA39_PROFILE);
        ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    }
    {
        ChosenFile chosen(WriteReference(theirs));
        // With the profile already there, choosing the reference completes the inputs and starts
        // the run, so its status comes back from this call.
        ASSERT_EQ(filter->ItemHit(nullptr, 5), kStatusOk);
    }
    ASSERT_TRUE(window->ShowsFilterResult());
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    const auto [mean, max] = DeltaE00(theirs);
    std::printf("CIE correction against LittleCMS's absolute Lab: dE00 mean %.4f, max %.4f\n", mean, max);
    // The engine against LittleCMS through the same profile (seen: mean
    // 0.028, max 0.054).
    EXPECT_LT(mean, 0.1);
    EXPECT_LT(max, 0.2);

    // The measured Lab as the reference: the profile's reading, smoothed.
    std::vector<std::array<double, 3>> measured;
    // These are the Lab colours read in the base SetUp, before the document was switched to CMYK.
    for (const auto& c : lab) measured.push_back({c[0], c[1], c[2]});
    {
        ChosenFile chosen(kFogra39);
        // Only the reference is replaced; the profile chosen before is still in use, and the
        // filter runs again at once.
        ASSERT_EQ(filter->ItemHit(nullptr, 5), kStatusOk);
    }
    const auto [measuredMean, measuredMax] = DeltaE00(measured);
    std::printf("CIE correction against FOGRA39L's measured Lab: dE00 mean %.4f, max %.4f\n", measuredMean,
                measuredMax);
    RecordProperty("measured_dE00_mean", std::to_string(measuredMean));
    RecordProperty("measured_dE00_max", std::to_string(measuredMax));
    // Seen: mean 0.11, max 0.46.
    EXPECT_LT(measuredMean, 0.5);
    EXPECT_LT(measuredMax, 1.0);
}

TEST_F(CIECorrection, AShortReferenceFailsTheRunAndKeepsTheDevice)
{
    auto theirs = LittleCmsLab();
    // Half the patches have no reference colour any more. The run has to refuse this as a whole
    // rather than fit the part that is there.
    theirs.resize(theirs.size() / 2);
    {
        ChosenFile chosen(VANTARIS_FOGRA39_PROFILE);
        ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    }
    {
        ChosenFile chosen(WriteReference(theirs));
        EXPECT_EQ(filter->ItemHit(nullptr, 5), kStatusColorIllegalArgument);
    }
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_TRUE(DeviceValuesKept());
    // A profile chosen again runs the filter again: its failure is the answer.
    {
        ChosenFile chosen(VANTARIS_FOGRA39_PROFILE);
        EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusColorIllegalArgument);
    }
    EXPECT_TRUE(DeviceValuesKept());
}

} // namespace
#endif

// An unreadable first sample enters the fit as zero; later ones repeat the
// sample before them.
TEST(CIECorrectionSamples, UnreadableSamplesRepeatTheOneBeforeStartingFromZero)
{
    // A patch past the end of the set cannot be read.
    ColorDataSet* lab = DataSetCreate(kColorLab, 1, 0);
    ASSERT_NE(lab, nullptr);
    const double colour[10] = {50, 10, -10};
    ASSERT_EQ(DataSetSetColor(lab, 0, colour), kStatusOk);
    double last[10] = {0};
    // Starts at 7 so that the zeros expected below must have been written by the call. An
    // unreadable sample is not an error to the caller: the status is still ok.
    double values[3] = {7, 7, 7};
    EXPECT_EQ(CIECorrModelSample(lab, 5, last, values), kStatusOk);
    EXPECT_EQ(std::vector<double>(values, values + 3), std::vector<double>(3, 0.0));
    EXPECT_EQ(CIECorrModelSample(lab, 0, last, values), kStatusOk);
    const std::vector<double> read(values, values + 3);
    // Guards the next check: if the readable sample came out as zero, repeating it could not be
    // told from starting again at zero.
    EXPECT_NE(read, std::vector<double>(3, 0.0));
    // The array last carries the previous sample from one call to the next. It was refreshed by
    // the readable patch 0, so patch 6 now repeats that colour.
    EXPECT_EQ(CIECorrModelSample(lab, 6, last, values), kStatusOk);
    EXPECT_EQ(std::vector<double>(values, values + 3), read);
    DataSetFree(lab);
}
