// Tools and filters of the test-chart window that fail leave the document as
// it was: Calculate Scope on FOGRA39L with one huge XYZ value (put into the
// set read), the Color
// Appearance filter whose result overflows, and each data tool made to fail
// after it changed the set (a document whose setters report a fault, or a
// result that is no finite number).
#include "DocumentTestSupport.h"
#include "AppearanceTestSupport.h"

#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "app/documents/TestChartDataTools.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Appearance/ColorAppearanceDialog.h"
#include "foundation/Objects/KelEvent.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace failed_change_test {

constexpr const char* kFailedChangeFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr int32_t kHugePatch = 800;

StatusCode Send(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

// FOGRA39L's device values and XYZ (its Lab columns left out).
std::string WriteFograXYZ(const std::filesystem::path& folder)
{
    std::ifstream in(kFailedChangeFogra39);
    std::ostringstream out;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (line.rfind("END_DATA", 0) == 0 && line.rfind("END_DATA_FORMAT", 0) != 0) data = false;
        if (line.rfind("NUMBER_OF_FIELDS", 0) == 0) line = "NUMBER_OF_FIELDS 8";
        if (line.rfind("SAMPLE_ID", 0) == 0) line = "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z";
        if (data) {
            std::istringstream fields(line);
            std::string f[8];
            for (std::string& field : f) fields >> field;
            line = f[0];
            for (int k = 1; k < 8; ++k) line += " " + f[k];
        }
        if (line.rfind("BEGIN_DATA", 0) == 0 && line.rfind("BEGIN_DATA_FORMAT", 0) != 0) data = true;
        out << line << "\n";
    }
    const std::string path = (folder / "FOGRA39L_XYZ.ti3").string();
    std::ofstream(path) << out.str();
    return path;
}

// The X of one patch of a set read from it made 1e250: a finite value (a Lab
// a* near 2e85) that no door lets in any more (a file holding it is refused
// as it is read), but that the tools must still survive in a set, wherever
// it came from.
void MakeOneXHuge(ColorDataSet* set)
{
    ColorValue patch{};
    ASSERT_EQ(DataSetGetColorValue(set, kHugePatch, &patch), kStatusOk);
    double xyz[kColorValueChannels] = {};
    ASSERT_EQ(ColorConvert(patch.type, patch, kColorXYZ, xyz), kStatusOk);
    ColorValue huge{};
    huge.type = kColorXYZ;
    std::copy(xyz, xyz + 3, huge.values);
    huge.values[0] = 1e250;
    double values[kColorValueChannels] = {};
    ASSERT_EQ(ColorConvert(kColorXYZ, huge, patch.type, values), kStatusOk);
    ASSERT_EQ(DataSetSetValues(set, kHugePatch, values), kStatusOk);
}

// Everything of a set a save writes: space, layout, values bit for bit and
// the patch names.
std::string Bytes(const ColorDataSet* set)
{
    if (set == nullptr) return "none";
    std::string bytes = std::to_string(set->colorSpace) + "/" + std::to_string(set->patchCount) + "/" +
                        std::to_string(set->rowLength) + "/";
    bytes.append(reinterpret_cast<const char*>(set->values),
                 sizeof(double) * size_t(set->patchCount) * size_t(set->channelCount));
    for (int32_t i = 0; i < set->patchCount; ++i)
        bytes += std::string("|") + (set->patches[i].name != nullptr ? set->patches[i].name : "");
    return bytes;
}

std::string Bytes(THandleColor* document)
{
    if (document == nullptr) return "no document";
    return Bytes(document->GetDataSet()) + "#" + Bytes(document->GetSecondDataSet());
}

// A window's document, its mark and its undo state as they were.
struct Before {
    explicit Before(TTestChartDialog* window)
        : window(window), content(Bytes(window->GetDocument())), source(window->GetFilterSource()),
          title(TitleOf(window))
    {
    }
    void ExpectUnchanged() const
    {
        THandleColor* document = window->GetDocument();
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(Bytes(document) == content) << "the document changed";
        EXPECT_EQ(document->IsModified(), 0);
        EXPECT_EQ(window->GetUserValue(), 0u) << "the window is marked changed";
        EXPECT_EQ(window->GetFilterSource(), source) << "the content kept for undo changed";
        EXPECT_FALSE(window->ShowsFilterResult());
        EXPECT_EQ(TitleOf(window), title);
    }
    TTestChartDialog* window;
    std::string content;
    THandleColor* source;
    std::string title;
};

// A chart document whose set setters do their work and then report a fault,
// once, when armed: a failure in the middle of a tool.
enum class Fault { None, MainSet, SecondSet };
Fault armed = Fault::None;

class FaultyChart : public THandleTC {
public:
    StatusCode SetDataSet(ColorDataSet* set) override
    {
        const StatusCode status = THandleTC::SetDataSet(set);
        return Fires(Fault::MainSet) ? StatusCode{kStatusOutOfMemory} : status;
    }
    StatusCode SetSecondDataSet(ColorDataSet* set) override
    {
        const StatusCode status = THandleTC::SetSecondDataSet(set);
        return Fires(Fault::SecondSet) ? StatusCode{kStatusOutOfMemory} : status;
    }

private:
    static bool Fires(Fault fault)
    {
        if (armed != fault) return false;
        armed = Fault::None;
        return true;
    }
};

// The chart with device values (those left out when not asked) in a
// document whose setters can fail; the first patch's lightness huge (and
// finite) when asked.
FaultyChart* MakeFaultyChart(bool device, bool huge)
{
    THandleTC* chart = MakeChartWithDeviceValues();
    auto* document = new FaultyChart;
    document->SetDataSet(DataSetClone(chart->GetDataSet()));
    if (device) document->SetSecondDataSet(DataSetClone(chart->GetSecondDataSet()));
    chart->Release();
    if (huge) {
        ColorValue value{};
        value.type = kColorLab;
        value.values[0] = 1e200;
        document->SetColor(0, value);
    }
    document->SetModified(0);
    return document;
}

class TestChartFailedChange : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallTestChartDataTools();
        InstallFilterBindings();
    }
    void TearDown() override
    {
        armed = Fault::None;
        for (const int32_t command : {1113, 1115, 1120, 1121, 1126, 1130, 1131, 1137, 1139, 1141, 1502, 1525})
            TestChartBindOperation(command, nullptr);
        DocumentFixture::TearDown();
        FilterRegistryBind("TColorAppearanceDialog", nullptr);
    }
    // A window over FOGRA39L with the huge X, unchanged since it was read.
    TTestChartDialog* OpenHugeFogra()
    {
        folder = std::filesystem::temp_directory_path() / ("vantaris_failed_change_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        TTestChartDialog* window = OpenFileInWindow(WriteFograXYZ(folder));
        EXPECT_NE(window, nullptr);
        if (window == nullptr) return nullptr;
        MakeOneXHuge(window->GetDocument()->GetDataSet());
        EXPECT_EQ(window->GetDocument()->GetCount(), 1617);
        EXPECT_TRUE(DataSetHoldsFiniteValues(window->GetDocument()->GetDataSet()));
        EXPECT_EQ(window->GetUserValue(), 0u);
        return window;
    }
    ~TestChartFailedChange() override
    {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

TEST_F(TestChartFailedChange, ScopeOfASetWithAHugeValueIsRefusedAndKeepsEveryPatch)
{
    if (!std::filesystem::exists(kFailedChangeFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTestChartDialog* window = OpenHugeFogra();
    ASSERT_NE(window, nullptr);
    const Before before(window);
    EXPECT_EQ(Send(window, 1115, 0), kStatusIllegalArgument);
    ASSERT_EQ(window->GetDocument()->GetCount(), 1617);
    before.ExpectUnchanged();
    // Nothing to save: the window closes without asking.
    EXPECT_EQ(window->AskSaveBeforeClose(nullptr), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TestChartFailedChange, ColorAppearanceWhoseResultIsNoNumberIsRefusedAndTheContentKept)
{
    if (!std::filesystem::exists(kFailedChangeFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTestChartDialog* window = OpenHugeFogra();
    ASSERT_NE(window, nullptr);
    const std::string content = Bytes(window->GetDocument());
    // The run that follows the opening is refused: the filter starts disabled.
    EXPECT_EQ(Send(window, 1407), kStatusCancelled);
    auto* filter = dynamic_cast<TColorAppearanceDialog*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    // LLAB: the huge a* overflows to a value that is no number.
    appearance_test::Click(filter, 9);
    ASSERT_EQ(filter->GetModel(), 3);
    filter->SetEnabled(true);
    EXPECT_EQ(filter->Apply(), kStatusMathOutOfRange);
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_TRUE(Bytes(window->GetDocument()) == content) << "the document changed";
    EXPECT_TRUE(DataSetHoldsFiniteValues(window->GetDocument()->GetDataSet()));
    EXPECT_EQ(window->GetUserValue(), 0u);
    // A run that the model can do shows its result; the failing one after it
    // goes back to the content from before the filter.
    appearance_test::Click(filter, 8);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    ASSERT_TRUE(window->ShowsFilterResult());
    appearance_test::Click(filter, 9);
    EXPECT_EQ(filter->Apply(), kStatusMathOutOfRange);
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_TRUE(Bytes(window->GetDocument()) == content) << "the document changed";
    filter->Close();
}

// Each tool that changes the set in place, failing after it changed it: the
// document, its mark and its undo state are as before the tool.
TEST_F(TestChartFailedChange, AToolFailingMidwayLeavesTheDocumentAsItWas)
{
    const struct {
        const char* name;
        int32_t command;
        intptr_t argument;
        bool device;
        Fault fault;     // None: the result holds a value that is no number
        StatusCode said;
    } tools[] = {
        {"sort", 1113, 0, true, Fault::SecondSet, kStatusOutOfMemory},
        {"sort with Alt", 1113, 1, true, Fault::SecondSet, kStatusOutOfMemory},
        {"scope", 1115, 0, true, Fault::SecondSet, kStatusOutOfMemory},
        {"2D scope", 1115, 1, true, Fault::SecondSet, kStatusOutOfMemory},
        {"IT8 rectangle", 1121, 0, true, Fault::MainSet, kStatusOutOfMemory},
        {"gradient", 1525, 0, false, Fault::MainSet, kStatusOutOfMemory},
        {"switch to reference", 1140, 0, true, Fault::MainSet, kStatusOutOfMemory},
        {"neighbour distances", 1137, 0, true, Fault::None, kStatusMathOutOfRange},
    };
    ModalScript script;
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        TTestChartDialog* window = OpenWindowOn(MakeFaultyChart(tool.device, tool.fault == Fault::None), tool.name);
        const Before before(window);
        // The gradient dialog confirmed with five steps.
        ModalScript::answers = {{{{8, "5"}}, 1}};
        armed = tool.fault;
        EXPECT_EQ(Send(window, tool.command, tool.argument), tool.said);
        EXPECT_EQ(armed, Fault::None) << "the fault was not reached";
        before.ExpectUnchanged();
    }
}

// A tool that succeeds keeps its change and the content from before it for
// undo, also after a failed tool on the same window.
TEST_F(TestChartFailedChange, ASucceedingToolAfterAFailedOneIsUndoneToTheContentBeforeIt)
{
    TTestChartDialog* window = OpenWindowOn(MakeFaultyChart(true, false), "undo");
    const std::string original = Bytes(window->GetDocument());
    armed = Fault::SecondSet;
    EXPECT_EQ(Send(window, 1113, 0), kStatusOutOfMemory);
    ASSERT_EQ(Send(window, 1113, 0), kStatusOk);
    EXPECT_FALSE(Bytes(window->GetDocument()) == original);
    EXPECT_EQ(window->GetUserValue(), 1u);
    ASSERT_EQ(Send(window, cmdEditUndo), kStatusOk);
    EXPECT_TRUE(Bytes(window->GetDocument()) == original);
}

} // namespace failed_change_test
