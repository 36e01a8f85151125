// A script's change to a document reaches every window that shows it, as a
// filter's change does: FOGRA39L with its histogram (Tools > Show Histogram)
// and compared with FOGRA40L (Special > Comparing...), changed by Lua texts
// run from the script window (setcolor, setname, replacedoc), by a command
// script (revert) and by a patch typed in the window. After each change the
// histogram and the comparison show what fresh ones would, computed here on
// their own, and the window's mark says that the content holds changes.
#include "DocumentTestSupport.h"
#include "ViewsFollowSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMenus.h"
#include "app/StatisticsDialogs.h"
#include "app/scripting/CmdScript.h"
#include "app/scripting/LuaScript.h"
#include "app/scripting/ScriptDialog.h"
#include "app/shell/MainFrame.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Streams/Streams.h"
#include "support/FileDialogAnswer.h"
#include "support/ModalEntryAnswer.h"
#include "support/TempFolder.h"
#include "ui/Displays/HistogramDisplay.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"
#include "ui/qt/WindowRegistry.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace script_views {

using namespace views_follow;

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr const char* kFogra40 = "/usr/share/color/icc/FOGRA40L.ti3";
constexpr int32_t kShowHistogram = kMenuTools * 100 + 6;
constexpr int32_t kComparingItem = 7;
constexpr int16_t kScriptExecute = 1, kScriptText = 2;
constexpr int16_t kHistogramMean = 7, kHistogramDeviation = 9;
constexpr int kWaitMs = 10000;

void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

std::string LabelText(TDialog* dialog, int16_t item)
{
    const auto* label = qobject_cast<QLabel*>(UiWidgetOfHandle(dialog->GetItemWindow(item)));
    return label != nullptr ? label->text().toStdString() : "(no label)";
}

class ScriptChangeViews : public MenuDocumentFixture {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kFogra39) || !std::filesystem::exists(kFogra40))
            GTEST_SKIP() << "icc-profiles-free is not installed";
        MenuDocumentFixture::SetUp();
        ScriptSetStartupFolder(folder.File("program").c_str());
        std::filesystem::create_directories(folder.File("program"));
        ScriptDialogStore().SetFolder(folder.File("user/Scripts").c_str(), folder.File("program/Scripts").c_str());
        ScriptDialogStore().Scan();
        PListSetString(UiMainPrefs(), kPrefCurrentScript, kDefaultScriptName);
        PListSetInt(UiMainPrefs(), kPrefStatisticsFormula, kDeltaE2000);
        ScriptResetState();
        set_up = true;
    }
    void TearDown() override
    {
        if (!set_up) return;
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* dialog = dynamic_cast<TDialog*>(object); dialog != nullptr && dialog->IsOpen() &&
                                                              (dynamic_cast<TVantarisScriptDialog*>(dialog) != nullptr ||
                                                               dynamic_cast<TStatistics2Dlg*>(dialog) != nullptr))
                dialog->Close();
        Settle();
        ScriptSetStartupFolder(nullptr);
        MenuDocumentFixture::TearDown();
    }

    // A Lua text typed into the script window and Execute clicked.
    void Execute(TVantarisScriptDialog* script, const std::string& text)
    {
        script->SetItemText(kScriptText, text.c_str());
        QTest::mouseClick(UiWidgetOfHandle(script->GetItemWindow(kScriptExecute)), Qt::LeftButton);
        Settle();
    }

    TempFolder folder;
    bool set_up = false;
};

TEST_F(ScriptChangeViews, TheHistogramAndTheComparisonFollowEveryChange)
{
    ASSERT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
    ASSERT_EQ(OpenDocumentFile(kFogra40), kStatusOk);
    const std::vector<TTestChartDialog*> windows = OpenChartWindows();
    ASSERT_EQ(windows.size(), 2u);
    TTestChartDialog* fogra39 = windows[0];
    TTestChartDialog* fogra40 = windows[1];

    fogra39->Activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return UiGetFrontWindow() == fogra39->GetWindow(); }, kWaitMs));
    ASSERT_EQ(RouteMenuCommand(kShowHistogram), kStatusOk);
    THistogramDisplay* histogram = fogra39->HistogramWindow();
    ASSERT_NE(histogram, nullptr);
    ASSERT_EQ(histogram->GetShownChannel(), 0);
    EXPECT_EQ(LabelText(histogram, kHistogramMean), "53.12");
    EXPECT_EQ(LabelText(histogram, kHistogramDeviation), "20.71");

    TMenu* special = FindMenu(kMenuSpecial);
    ASSERT_NE(special, nullptr);
    ASSERT_EQ(special->InvokeItem(nullptr, kComparingItem), kStatusOk);
    Settle();
    TStatistics2Dlg* comparing = nullptr;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* window = dynamic_cast<TStatistics2Dlg*>(object); window != nullptr && window->IsOpen()) comparing = window;
    ASSERT_NE(comparing, nullptr);
    ASSERT_EQ(comparing->GetReferenceEntry(), 1);
    ASSERT_EQ(comparing->GetSampleEntry(), 2);
    ASSERT_TRUE(ComparingShows(comparing, DifferencesOf(fogra39->GetDocument(), fogra40->GetDocument())));

    CmdScriptMenuCommand("Script");
    Settle();
    auto* script = dynamic_cast<TVantarisScriptDialog*>(KelFindNextObject(
        [](TKelObject* object) { return dynamic_cast<TVantarisScriptDialog*>(object) != nullptr; }, nullptr));
    ASSERT_NE(script, nullptr);

    // Each view waits for what a fresh one shows; the windows are looked up
    // by what they show, not by the order of events.
    const auto viewsFollow = [&](const char* step) {
        SCOPED_TRACE(step);
        THandleColor* document = fogra39->GetDocument();
        ASSERT_NE(document, nullptr);
        const Lightness lightness = LightnessOf(document);
        const Differences differences = DifferencesOf(document, fogra40->GetDocument());
        EXPECT_TRUE(QTest::qWaitFor([&] { return HistogramShows(histogram, lightness); }, kWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ComparingShows(comparing, differences); }, kWaitMs));
    };

    // The change: L = 0 on patches 0 to 199.
    Execute(script, "d = finddoc('FOGRA39L.ti3')\n"
                    "for i = 0, 199 do local c = {} getcolor(d, i, c) c[0] = 0 setcolor(d, i, c) end");
    ASSERT_EQ(ColorOf(fogra39->GetDocument(), 199)[0], 0);
    viewsFollow("setcolor");
    // The population deviation, as the histogram gives it (the sample
    // deviation would read 26.06).
    EXPECT_EQ(LabelText(histogram, kHistogramMean), "45.65");
    EXPECT_EQ(LabelText(histogram, kHistogramDeviation), "26.05");
    EXPECT_NEAR(histogram->GetStatistics().median, 47.36, 0.005);
    EXPECT_GT(comparing->GetSummary().total.maximum, 50);
    EXPECT_EQ(fogra39->GetUserValue(), 1u);

    // A command script's revert, with the chart's window in front.
    fogra39->Activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return UiGetFrontWindow() == fogra39->GetWindow(); }, kWaitMs));
    const std::string revert = "revert\n";
    TMemoryFile stream(revert.c_str(), uint32_t(revert.size()));
    ASSERT_EQ(CmdScriptRun(&stream), kStatusOk);
    Settle();
    ASSERT_NE(ColorOf(fogra39->GetDocument(), 199)[0], 0);
    viewsFollow("revert");
    EXPECT_EQ(LabelText(histogram, kHistogramMean), "53.12");
    EXPECT_EQ(fogra39->GetUserValue(), 0u);

    // A patch renamed: no figure changes, but the content holds a change.
    Execute(script, "setname(finddoc('FOGRA39L.ti3'), 3, 'renamed')");
    char name[256] = "";
    fogra39->GetDocument()->GetPatchName(3, name, sizeof name);
    ASSERT_STREQ(name, "renamed");
    viewsFollow("setname");
    EXPECT_EQ(fogra39->GetDocument()->IsModified(), 1);
    EXPECT_EQ(fogra39->GetUserValue(), 1u);

    // Not a script's change, but one through the same views: a patch typed
    // anew in the window (a double click, the values, Enter).
    {
        const UiRunModalHook cancelling = UiSetRunModalHook([](TDialog*) { return kUiRunModalAsUsual; });
        constexpr int32_t kTyped = 1000;
        bool answered = false;
        AnswerNextModalEntry("0 0 0", EntryEnd::Enter, &answered);
        MouseAt(services, fogra39, kTyped);
        const GfxPoint centre = PatchCentre(fogra39, kTyped);
        QTest::mouseDClick(UiWidgetOfHandle(fogra39->GetWindow()), Qt::LeftButton, Qt::NoModifier,
                           QPoint(GfxPointH(centre), GfxPointV(centre)));
        Settle();
        UiSetRunModalHook(cancelling);
        ASSERT_TRUE(answered);
        ASSERT_EQ(ColorOf(fogra39->GetDocument(), kTyped), std::vector<double>({0, 0, 0}));
        viewsFollow("a patch typed");
    }

    // Another document in the window: six patches, no comparison.
    Execute(script, "n = newdoc('Lab', 6, 3)\n"
                    "for i = 0, 5 do setcolor(n, i, {[0] = 10 * i, 5, -5}) end\n"
                    "replacedoc(finddoc('FOGRA39L.ti3'), n)");
    ASSERT_EQ(fogra39->GetDocument()->GetCount(), 6);
    viewsFollow("replacedoc");
    EXPECT_EQ(histogram->GetStatistics().count, 6u);
    EXPECT_EQ(comparing->GetStatisticsSet(), nullptr);
}

// A changed document exported as measurement text, by a script's export or
// by File > Export..., lives in that file from then on: its changed mark is
// cleared, and the window's title names the file, so that nobody takes the
// window for the file it was opened from, which still holds the content from
// before the change. Comparing lists it under that name at once.
TEST_F(ScriptChangeViews, AnExportThatMovesTheDocumentNamesItsFileInTheTitle)
{
    constexpr int32_t kSort = kMenuTools * 100 + 4, kFileExport = kMenuFile * 100 + 7;
    CmdScriptMenuCommand("Script");
    Settle();
    auto* script = dynamic_cast<TVantarisScriptDialog*>(KelFindNextObject(
        [](TKelObject* object) { return dynamic_cast<TVantarisScriptDialog*>(object) != nullptr; }, nullptr));
    ASSERT_NE(script, nullptr);
    const struct {
        const char* way;
        const char* exported;
        bool menu;  // the chart's window in front
        std::function<void(const std::string&)> run;
    } exports[] = {
        {"a script's export", "by-script.txt", false,
         [&](const std::string& path) { Execute(script, "export(finddoc('chart.ti3'), '" + path + "')"); }},
        {"File > Export...", "by-menu.txt", true,
         [](const std::string& path) {
             const FileDialogAnswer answer(path);
             EXPECT_EQ(RouteMenuCommand(kFileExport), kStatusOk);
         }},
    };
    std::ifstream original(kFogra39, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    for (const auto& e : exports) {
        SCOPED_TRACE(e.way);
        const std::string opened = folder.Write("chart.ti3", bytes);
        ASSERT_EQ(OpenDocumentFile(opened.c_str()), kStatusOk);
        ASSERT_EQ(OpenChartWindows().size(), 1u);
        TTestChartDialog* window = OpenChartWindows()[0];
        window->Activate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return UiGetFrontWindow() == window->GetWindow(); }, kWaitMs));
        UiUpdateMenus(true);
        const std::vector<double> first = ColorOf(window->GetDocument(), 0);
        ASSERT_EQ(RouteMenuCommand(kSort), kStatusOk);
        const std::vector<double> sorted = ColorOf(window->GetDocument(), 0);
        ASSERT_NE(sorted, first);
        ASSERT_EQ(window->GetUserValue(), 1u);
        TMenu* special = FindMenu(kMenuSpecial);
        ASSERT_NE(special, nullptr);
        ASSERT_EQ(special->InvokeItem(nullptr, kComparingItem), kStatusOk);
        Settle();
        auto* comparing = dynamic_cast<TStatistics2Dlg*>(KelFindNextObject(
            [](TKelObject* object) { return dynamic_cast<TStatistics2Dlg*>(object) != nullptr; }, nullptr));
        ASSERT_NE(comparing, nullptr);
        const auto* listed = qobject_cast<QComboBox*>(UiWidgetOfHandle(comparing->GetItemWindow(23)));
        ASSERT_NE(listed, nullptr);
        ASSERT_EQ(listed->currentText().toStdString(), "chart.ti3");
        if (e.menu) {
            window->Activate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return UiGetFrontWindow() == window->GetWindow(); }, kWaitMs));
            UiUpdateMenus(true);
        }

        e.run(folder.File(e.exported));
        Settle();
        EXPECT_EQ(TitleOf(window), e.exported);
        EXPECT_EQ(listed->currentText().toStdString(), e.exported);
        EXPECT_EQ(window->GetDocument()->IsModified(), 0);
        EXPECT_EQ(window->GetUserValue(), 0u);
        FileSpec written;
        window->GetDocument()->GetPath(&written);
        EXPECT_EQ(std::string(written.Path()), folder.File(e.exported));
        THandleTC* exported = THandleTC::OpenFile(&written);
        ASSERT_NE(exported, nullptr);
        EXPECT_EQ(ColorOf(exported, 0), sorted);
        exported->Release();
        EXPECT_EQ(folder.Read("chart.ti3"), bytes);
        comparing->Close();
        CloseAllDocumentWindows();
    }
}

} // namespace script_views
