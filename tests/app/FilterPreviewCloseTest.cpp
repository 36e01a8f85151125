// A document window closed while a filter previews on it, in every way a
// window closes (its close box, File > Close, a quit, a script's close): the
// filter ends as its Cancel ends it, so the preview is never asked about nor
// saved; a document changed before the filter is asked about and saved as it
// was before the filter.
#include "AppearanceTestSupport.h"

#include "app/documents/DocumentFromFile.h"
#include "app/scripting/LuaScript.h"
#include "app/shell/MainFrame.h"
#include "colordata/Documents/DocumentServices.h"
#include "filters/Colorimetric/GamutMapDialog.h"
#include "filters/FilterDialog.h"
#include "filters/GenericFilterDialog.h"
#include "foundation/Files/PathTail.h"
#include "foundation/Resources/Languages.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace preview_close {

using namespace appearance_test;

constexpr const char* kAskSave = "Do you wish to save changes before closing?";
constexpr const char* kFogra40 = "/usr/share/color/icc/FOGRA40L.ti3";
constexpr int32_t kFileCloseItem = 30505;
constexpr int16_t kGamutMapCommand = 1406;
constexpr int16_t kItemEnable = 4;

enum class Way { CloseBox, FileClose, Quit, Script };

std::string WayName(Way way)
{
    switch (way) {
    case Way::CloseBox: return "CloseBox";
    case Way::FileClose: return "FileClose";
    case Way::Quit: return "Quit";
    case Way::Script: return "Script";
    }
    return "";
}

void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int32_t SaveQuestions()
{
    int32_t asked = 0;
    for (const UiMessageBoxRequest& box : MessageBoxes::shown) asked += box.text.rfind(kAskSave, 0) == 0 ? 1 : 0;
    return asked;
}

// Filter windows still open anywhere in the chain.
int32_t OpenFilterWindows()
{
    int32_t open = 0;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* filter = dynamic_cast<TFilterDialog*>(object); filter != nullptr && filter->IsOpen()) ++open;
    return open;
}

// Answers a file dialog with the name and folder it proposes and the filter
// of measurement text (the save before closing); none answered otherwise.
struct ProposedSave {
    ProposedSave() : previous(UiSetFileDialogHook(Answer)) { asked = 0; }
    ~ProposedSave() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        ++asked;
        const std::string name = LangGetString(1000 + kDocFileMeasurement + 1);
        for (size_t i = 0; i < request.filters.size(); ++i) {
            if (request.filters[i].rfind(name, 0) != 0) continue;
            answer->path = request.folder + request.fileName;
            answer->filterIndex = int32_t(i);
            return true;
        }
        return false;
    }
    static inline int32_t asked = 0;
    UiFileDialogHook previous;
};

class FilterPreviewClose : public MenuDocumentFixture, public ::testing::WithParamInterface<Way> {
protected:
    void SetUp() override
    {
        MenuDocumentFixture::SetUp();
        InstallFilterBindings();
        previousFiles_ = UiSetFileDialogHook([](const UiFileDialogRequest&, UiFileDialogAnswer*) { return false; });
    }
    void TearDown() override
    {
        UiSetFileDialogHook(previousFiles_);
        MenuDocumentFixture::TearDown();
    }

    // Closes the window as the parameter says; the question before closing
    // is answered with the answer given.
    void CloseWindow(TTestChartDialog* window, UiButton answer)
    {
        MessageBoxes::shown.clear();
        MessageBoxes::answer = answer;
        switch (GetParam()) {
        case Way::CloseBox:
            UiWidgetOfHandle(window->GetWindow())->close();
            break;
        case Way::FileClose:
            window->Activate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return UiGetFrontWindow() == window->GetWindow(); }, 10000));
            EXPECT_EQ(RouteMenuCommand(kFileCloseItem), kStatusOk);
            break;
        case Way::Quit:
            EXPECT_EQ(KelDispatchCommand(main_.get(), 210, 0), kStatusOk);
            break;
        case Way::Script: {
            const std::string text = "close(finddoc('" + TitleOf(window) + "'))";
            EXPECT_EQ(ScriptRunText(text.c_str()), kStatusOk);
            break;
        }
        }
        Settle();
    }

    TempFolder folder;

private:
    UiFileDialogHook previousFiles_ = nullptr;
};

// A document written to a file of its own (the document released).
std::string WriteDocument(THandleColor* made, const std::string& path)
{
    FileSpec file;
    EXPECT_EQ(PathSet(&file, path.c_str()), kStatusOk);
    EXPECT_EQ(made->SaveAs(&file), kStatusOk);
    made->Release();
    return path;
}

// Every filter of the registry that opens a window, on a data set and on a
// picture read from their files and not changed since, previewed where the
// filter previews (its Enable ticked where it waits for it): the window
// closes without a question, the filter's window with it, and the file is
// as it was.
TEST_P(FilterPreviewClose, EveryFiltersPreviewGoesWithoutAQuestion)
{
    const std::vector<std::string> files = {WriteDocument(MakeLabDocument(20, 5), folder.File("chart.txt")),
                                            WriteDocument(MakeSmallPicture(), folder.File("picture.tif"))};
    std::vector<std::string> previewed;
    for (const std::string& path : files) {
        const std::string bytes = Bytes(path);
        for (const RegistryFilterCommand& command : RegistryFilterCommands()) {
            const std::string what = std::string(PathGetFileName(path.c_str())) + ", " + command.name;
            SCOPED_TRACE(what);
            TTestChartDialog* window = OpenFileInWindow(path);
            ASSERT_NE(window, nullptr);
            TFilterDialog* filter = OpenRegistryFilter(window, command);
            if (filter == nullptr) {
                CloseAllDocumentWindows();
                continue;
            }
            auto* generic = dynamic_cast<TCGenericFilterDialog*>(filter);
            if (generic != nullptr && !generic->IsEnabled()) generic->ItemHit(nullptr, kItemEnable);
            Settle();
            if (window->ShowsFilterResult()) previewed.push_back(what);

            CloseWindow(window, UiButton::Yes);
            EXPECT_EQ(SaveQuestions(), 0);
            EXPECT_TRUE(OpenChartWindows().empty());
            EXPECT_EQ(OpenFilterWindows(), 0);
            EXPECT_TRUE(Bytes(path) == bytes) << path << " was written";
            CloseAllDocumentWindows();
        }
    }
    // The table reaches previews of both kinds of document.
    EXPECT_GE(previewed.size(), 10u);
    for (const char* seen : {"chart.txt, TCalcPI 1414/0", "picture.tif, TChangeTypePI 1417/2"})
        EXPECT_NE(std::find(previewed.begin(), previewed.end(), seen), previewed.end()) << seen;
}

// FOGRA40L mapped into the FOGRA39L gamut with its device values, Enable
// ticked by a click: the preview changes most patches. Closing the window
// asks nothing and leaves the file as it was; with one patch edited before
// the filter, it asks once, and Yes saves that edit and not one mapped value.
TEST_P(FilterPreviewClose, AGamutMappingPreviewIsNeverSaved)
{
    if (!std::filesystem::exists(kFogra40) || !std::filesystem::exists(kFogra39))
        GTEST_SKIP() << "icc-profiles-free is not installed";
    // The run's diagnostic files go to the per-user data folder.
    const std::string dataHome = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
    struct Restore {
        std::string value;
        ~Restore() { value.empty() ? unsetenv("XDG_DATA_HOME") : setenv("XDG_DATA_HOME", value.c_str(), 1); }
    } restore{dataHome};
    const std::string path = folder.File("FOGRA40L.ti3");
    std::filesystem::copy_file(kFogra40, path);
    const std::string bytes = Bytes(path);
    const std::vector<std::vector<double>> original = [&] {
        TTestChartDialog* reader = OpenFileInWindow(path);
        std::vector<std::vector<double>> colours;
        for (int32_t i = 0; reader != nullptr && i < reader->GetDocument()->GetCount(); ++i)
            colours.push_back(ColorOf(reader->GetDocument(), i));
        CloseAllDocumentWindows();
        return colours;
    }();
    ASSERT_EQ(original.size(), 1617u);

    for (const bool editedBefore : {false, true}) {
        SCOPED_TRACE(editedBefore ? "patch 5 edited before the filter" : "unchanged before the filter");
        TTestChartDialog* window = OpenFileInWindow(path);
        ASSERT_NE(window, nullptr);
        if (editedBefore) {
            THandleColor* document = window->GetDocument();
            ColorValue value{};
            value.type = document->GetColorDataType();
            document->GetColor(5, value.values);
            value.values[0] += 7;
            ASSERT_EQ(document->SetColor(5, value), kStatusOk);
            window->SetModified(true);
        }
        // It waits for Enable: the first run is refused.
        KelSendCommandTo(window, kGamutMapCommand, 0);
        auto* filter = dynamic_cast<TCGamutMapDialog*>(window->GetFilter());
        ASSERT_NE(filter, nullptr);
        // The method offered first (CIECAM02) maps to the target's device
        // values: the target chart and its device values are chosen.
        {
            ChosenFile target(kFogra39);
            Click(filter, 37);
            Click(filter, 40);
        }
        ASSERT_NE(filter->GetGamut(), nullptr);
        ASSERT_NE(filter->GetGamutDeviceData(), nullptr);
        Click(filter, kItemEnable);
        Settle();
        ASSERT_TRUE(filter->IsEnabled());
        ASSERT_TRUE(window->ShowsFilterResult());
        int32_t mapped = 0;
        for (int32_t i = 0; i < 1617; ++i) mapped += ColorOf(window->GetDocument(), i) != original[size_t(i)];
        ASSERT_GT(mapped, 500);

        const ProposedSave save;
        CloseWindow(window, UiButton::Yes);
        EXPECT_TRUE(OpenChartWindows().empty());
        EXPECT_EQ(OpenFilterWindows(), 0);
        if (!editedBefore) {
            EXPECT_EQ(SaveQuestions(), 0);
            EXPECT_EQ(ProposedSave::asked, 0);
            EXPECT_TRUE(Bytes(path) == bytes) << path << " was written";
            CloseAllDocumentWindows();
            continue;
        }
        EXPECT_EQ(SaveQuestions(), 1);
        EXPECT_EQ(ProposedSave::asked, 1);
        TTestChartDialog* saved = OpenFileInWindow(path);
        ASSERT_NE(saved, nullptr);
        ASSERT_EQ(saved->GetDocument()->GetCount(), 1617);
        int32_t differing = 0;
        for (int32_t i = 0; i < 1617; ++i) {
            std::vector<double> expected = original[size_t(i)];
            if (i == 5) expected[0] += 7;
            const std::vector<double> read = ColorOf(saved->GetDocument(), i);
            for (size_t c = 0; c < 3; ++c) differing += std::fabs(read[c] - expected[c]) > 0.005;
        }
        EXPECT_EQ(differing, 0);
        CloseAllDocumentWindows();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, FilterPreviewClose,
                         ::testing::Values(Way::CloseBox, Way::FileClose, Way::Quit, Way::Script),
                         [](const ::testing::TestParamInfo<Way>& info) { return WayName(info.param); });

} // namespace preview_close
