// The statistics windows in the program: FOGRA39L against FOGRA40L opened as
// documents and compared through Compare, the failures and the formula
// choice, the report, "Comparing..." over the open document windows, and the
// profile statistics window; screenshots of both windows.
#include "AppTestSupport.h"
#include "StatisticsTestSupport.h"

#include "app/AppReceivers.h"
#include "app/KVSMenus.h"
#include "app/StatisticsDialogs.h"
#include "app/documents/DocumentFunctions.h"
#include "app/documents/VSColorDialog.h"
#include "colordata/Documents/DocumentServices.h"
#include "colorimetry/Spaces/ColorDifference.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/Resources/Languages.h"
#include "icc/Transforms/IccDataSetTransfer.h"
#include "icc/Profile/IccProfileStatistics.h"
#include "support/HoverMouse.h"
#include "support/Screenshots.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/qt/WindowRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

void StatsPump()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Records the lines written to the log window (command 310).
class StatsLogRecorder : public TKelObject {
public:
    StatusCode DoCommand(TKelEvent* event, int32_t commandCode) override
    {
        if (commandCode == kCmdLogWriteText) lines.emplace_back(reinterpret_cast<const char*>(event->GetParameter()));
        return kStatusOk;
    }
    std::vector<std::string> lines;
};

// A document of Lab patches (L = 50 + offset, a = b = 0), or of the set given.
THandleTC* StatsDocumentOf(const ColorDataSet* set)
{
    auto* document = new THandleTC();
    document->SetDataSet(DataSetClone(set));
    return document;
}

ColorDataSet* StatsLabSet(const std::vector<double>& offsets, int32_t rowLength = 0)
{
    ColorDataSet* set = DataSetCreate(kColorLab, static_cast<int32_t>(offsets.size()), rowLength);
    for (size_t i = 0; i < offsets.size(); ++i) {
        const double values[3] = {50 + offsets[i], 10, -10};
        DataSetSetValues(set, static_cast<int32_t>(i), values);
    }
    return set;
}

struct StatsSetDeleter {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
using StatsSetPtr = std::unique_ptr<ColorDataSet, StatsSetDeleter>;

// A document window (a colour view) over a document, titled.
std::unique_ptr<TBasicColorDlg> OpenStatsDocumentWindow(THandleColor* document, const char* title)
{
    auto window = std::make_unique<TBasicColorDlg>();
    window->SetDocument(document);
    EXPECT_EQ(window->Create(0, nullptr, 0), kStatusOk);
    window->SetTitle(title);
    return window;
}

// The statistics windows in the chain, in chain order.
template <class Window>
std::vector<Window*> OpenWindowsOf()
{
    std::vector<Window*> found;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* window = dynamic_cast<Window*>(object); window != nullptr && window->IsOpen())
            found.push_back(window);
    return found;
}

// Special > Comparing, chosen from the menu: the one Comparing window it
// opened, null (and a failure) when it opened none or several.
TStatistics2Dlg* OpenComparing(TMenu* special)
{
    EXPECT_EQ(special->InvokeItem(nullptr, 7), kStatusOk);
    StatsPump();
    const std::vector<TStatistics2Dlg*> comparing = OpenWindowsOf<TStatistics2Dlg>();
    EXPECT_EQ(comparing.size(), 1u);
    return comparing.size() == 1 ? comparing[0] : nullptr;
}

// First, Second and Third open as document windows for Comparing to list,
// closed last first. Patch 2 of First differs by 1 from Second's (patch 5
// by 2, the rest by 1) and by 20 from Third's (all by 20).
struct ThreeDocumentWindows {
    ThreeDocumentWindows()
    {
        for (size_t i = 0; i < 3; ++i) windows[i] = OpenStatsDocumentWindow(StatsDocumentOf(sets[i].get()), titles[i]);
    }
    ~ThreeDocumentWindows()
    {
        for (size_t i = 3; i-- > 0;) windows[i]->Close();
        StatsPump();
    }
    const StatsSetPtr sets[3] = {StatsSetPtr(StatsLabSet({0, 5, 10, 15, 20, 25}, 3)),
                                 StatsSetPtr(StatsLabSet({1, 6, 11, 16, 21, 27}, 3)),
                                 StatsSetPtr(StatsLabSet({-20, -15, -10, -5, 0, 5}, 3))};
    const char* titles[3] = {"First", "Second", "Third"};
    std::unique_ptr<TBasicColorDlg> windows[3];
};

std::string ItemText(TDialog* dialog, int16_t item)
{
    char text[1025] = {};
    dialog->GetItemText(item, text, sizeof text);
    return text;
}

std::string Formatted(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%7.2f", value);
    return text;
}

// Items 8 to 16: average, sigma, maximum of all, the best 90 % and the worst 10 %.
std::vector<std::string> TableOf(TDialog* dialog)
{
    std::vector<std::string> texts;
    for (int16_t item = 8; item <= 16; ++item) texts.push_back(ItemText(dialog, item));
    return texts;
}

std::vector<std::string> TableOf(const StatisticsSummary& s)
{
    std::vector<std::string> texts;
    for (const StatisticsGroup* g : {&s.total, &s.best, &s.worst})
        for (double v : {g->average, g->sigma, g->maximum}) texts.push_back(Formatted(v));
    return texts;
}

const GfxColor kRed{255, 0, 0};
const GfxColor kAmber{255, 224, 0};

bool IsFrameColor(const GfxColor& c) { return c == kRed || c == kAmber; }

GfxColor PixelAt(TDialog* dialog, int x, int y)
{
    GfxColor c{};
    GfxGetPixelOf(dialog->GetWindow(), x, y, &c);
    return c;
}

// The number of pixels in which the settled window differs from the stored
// PNG; -1 when that is missing or of another size.
int DifferingFromStored(TDialog* dialog, const char* name)
{
    return screenshot_test::DifferingPixels(UiWidgetOfHandle(dialog->GetWindow()),
                                            std::string(VANTARIS_SOURCE_DIR "/tests/app/data/") + name);
}

// Selects a chooser's entry (from 1) as the user would, before its item hit.
void SelectEntry(TDialog* dialog, int16_t item, int entry)
{
    auto* combo = qobject_cast<QComboBox*>(UiWidgetOfHandle(dialog->GetItemWindow(item)));
    ASSERT_NE(combo, nullptr);
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(entry - 1);
}

// Platform services whose mouse the test puts where it likes.
class MouseServices : public PlatformServices {
public:
    MouseServices() { PlatformInstall(this); }
    ~MouseServices() override { PlatformInstall(nullptr); }
    void CursorPosition(int32_t* x, int32_t* y) override
    {
        *x = GfxPointH(at);
        *y = GfxPointV(at);
    }
    GfxPoint at = 0;
};

// Clicks a patch of the grid: the mouse is put over it and the grid item hit.
void ClickPatch(TStatisticsDlg* window, int32_t index)
{
    GfxRect rect{};
    ASSERT_EQ(window->GetPatchRect(index, &rect), kStatusOk);
    MouseServices mouse;
    mouse.at = window->LocalToGlobal(GfxMakePoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    EXPECT_EQ(window->ItemHit(nullptr, 18), kStatusOk);
}

// Only the window lies under the mouse, as a window the user points at: the
// other windows are hidden while this lives.
class OnlyWindowShown {
public:
    explicit OnlyWindowShown(QWidget* widget)
    {
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != widget->window() && other->isVisible()) {
                other->hide();
                hidden_.push_back(other);
            }
    }
    ~OnlyWindowShown()
    {
        for (QWidget* other : hidden_) other->show();
    }

private:
    std::vector<QWidget*> hidden_;
};

// Answers the document choice with the row of a title, recording the rows.
struct DocumentChoice {
    static std::vector<std::string> rows;
    static std::string choose;
    static int32_t Answer(TDialog* dialog)
    {
        auto* list = qobject_cast<QListWidget*>(
            UiWidgetOfHandle(dialog->GetItemWindow(3)));
        rows.clear();
        if (list == nullptr) return 0;
        for (int i = 0; i < list->count(); ++i) {
            rows.push_back(list->item(i)->text().toStdString());
            if (rows.back() == choose) list->setCurrentRow(i);
        }
        QTest::mouseClick(UiWidgetOfHandle(dialog->GetItemWindow(choose.empty() ? 2 : 1)), Qt::LeftButton);
        return 0;
    }
};
std::vector<std::string> DocumentChoice::rows;
std::string DocumentChoice::choose;

class StatisticsWindows : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        TBasicColorDlg::ResetSharedDisplayTransform();
        PListSetInt(UiMainPrefs(), kPrefStatisticsFormula, kDeltaE1976);
        previousModal_ = UiSetRunModalHook(DocumentChoice::Answer);
        InstallStatisticsWindows();
    }
    void TearDown() override
    {
        for (TStatisticsDlg* window : OpenWindowsOf<TStatisticsDlg>()) window->Close();
        StatsPump();
        UiSetRunModalHook(previousModal_);
        IccSetStatisticsWindowOpener(nullptr);
        TBasicColorDlg::ResetSharedDisplayTransform();
        AppFixture::TearDown();
    }

    UiRunModalHook previousModal_ = nullptr;
};

TEST_F(StatisticsWindows, FograThroughCompareMatchesLittleCms)
{
    if (!std::ifstream(kFogra39Path) || !std::ifstream(kFogra40Path)) GTEST_SKIP() << "icc-profiles-free is missing";
    FileSpec spec39, spec40;
    PathSet(&spec39, kFogra39Path);
    PathSet(&spec40, kFogra40Path);
    StatsLogRecorder log;
    // Both files in document windows; Compare (1128) in the first.
    ASSERT_EQ(OpenPatchListWindow(THandleTC::OpenFile(&spec39), "FOGRA39L.ti3"), kStatusOk);
    ASSERT_EQ(OpenPatchListWindow(THandleTC::OpenFile(&spec40), "FOGRA40L.ti3"), kStatusOk);
    const std::vector<TVSColorDialog*> documents = OpenWindowsOf<TVSColorDialog>();
    ASSERT_EQ(documents.size(), 2u);
    DocumentChoice::choose = "FOGRA40L.ti3";
    TKelEvent compare;
    compare.InitCommand(nullptr, 1128, 0);
    ASSERT_TRUE(documents[0]->IsCommandEnabled(&compare));
    ASSERT_EQ(KelSendCommandTo(documents[0], 1128, 0), kStatusOk);
    EXPECT_EQ(DocumentChoice::rows, (std::vector<std::string>{"FOGRA39L.ti3", "FOGRA40L.ti3"}));
    const std::vector<TStatisticsDlg*> opened = OpenWindowsOf<TStatisticsDlg>();
    ASSERT_EQ(opened.size(), 1u);
    TStatisticsDlg* statistics = opened[0];
    char title[256];
    statistics->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "FOGRA39L.ti3-FOGRA40L.ti3");
    StatsPump();

    // Formula 0 first (stored), then each other one through the chooser.
    for (const DeltaEKind kind : {kDeltaE1976, kDeltaECMC11, kDeltaECMC21, kDeltaE2000}) {
        SCOPED_TRACE(kind);
        if (kind != kDeltaE1976) {
            SelectEntry(statistics, 1, kind + 1);
            ASSERT_EQ(statistics->ItemHit(nullptr, 1), kStatusOk);
            EXPECT_EQ(PListGetInt(UiMainPrefs(), kPrefStatisticsFormula, -1), kind);
        }
        const IndependentStatistics want = IndependentStatisticsOf(kFogra39Path, kFogra40Path, kind);
        ASSERT_EQ(want.differences.size(), 1617u);
        const StatisticsSummary& got = statistics->GetSummary();
        const double tolerance = kind == kDeltaE2000 ? 3e-4 : 1e-9;
        const double values[2][9] = {
            {got.total.average, got.total.sigma, got.total.maximum, got.best.average, got.best.sigma,
             got.best.maximum, got.worst.average, got.worst.sigma, got.worst.maximum},
            {want.summary.total.average, want.summary.total.sigma, want.summary.total.maximum,
             want.summary.best.average, want.summary.best.sigma, want.summary.best.maximum,
             want.summary.worst.average, want.summary.worst.sigma, want.summary.worst.maximum}};
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(values[0][i], values[1][i], tolerance) << i;
        EXPECT_EQ(TableOf(statistics), TableOf(got));
        // The log line carries the overall values.
        ASSERT_FALSE(log.lines.empty());
        char line[128];
        std::snprintf(line, sizeof line, "Average = %.2f, sigma = %.2f, max = %.2f\n", got.total.average,
                      got.total.sigma, got.total.maximum);
        EXPECT_EQ(log.lines.back(), line);

        if (kind != kDeltaE1976) continue;
        // Frames: red on the patches at the maximum, amber above the best
        // 90 %'s maximum, none elsewhere (independent differences within
        // 1e-9 count as equal).
        StatsPump();
        std::vector<double> sorted = want.differences;
        std::sort(sorted.begin(), sorted.end());
        const double maximum = sorted.back(), bestMaximum = sorted[StatisticsSplitIndex(1617)];
        int red = 0, amber = 0;
        for (int32_t i = 0; i < 1617; ++i) {
            GfxRect rect{};
            ASSERT_EQ(statistics->GetPatchRect(i, &rect), kStatusOk);
            const GfxColor corner = PixelAt(statistics, rect.left, rect.top);
            const double d = want.differences[i];
            const bool isRed = corner == kRed, isAmber = corner == kAmber;
            if (d >= maximum - 1e-9) {
                EXPECT_TRUE(isRed) << i;
                ++red;
            } else if (d > bestMaximum + 1e-9) {
                EXPECT_TRUE(isAmber) << i;
                ++amber;
            } else {
                EXPECT_FALSE(isRed || isAmber) << i;
            }
        }
        EXPECT_GE(red, 1);
        EXPECT_GE(amber, 100);
        RecordProperty("fogra_red_frames", red);
        RecordProperty("fogra_amber_frames", amber);
    }
    for (TVSColorDialog* window : documents) window->Close();
}

TEST_F(StatisticsWindows, ComparisonsThatCannotBeMadeShowNothing)
{
    StatsLogRecorder log;
    const StatsSetPtr three(StatsLabSet({0, 1, 2})), four(StatsLabSet({0, 1, 2, 3})), empty(StatsLabSet({}));
    const StatsSetPtr cmyk(DataSetCreate(kColorCMYK, 3, 0)), xyz(DataSetCreate(kColorXYZ, 3, 0));
    const std::string countsDiffer = LangGetString(kStatusChartPatchCount);
    const std::string notComparable = LangGetString(kStatusCompareDeviceAndColor);
    const struct {
        const ColorDataSet* reference;
        const ColorDataSet* sample;
        StatusCode status;
        std::string valueLine;  // why there are no figures
    } cases[] = {
        {three.get(), four.get(), kStatusChartPatchCount, countsDiffer},
        {four.get(), three.get(), kStatusChartPatchCount, countsDiffer},
        // Device numbers beside colours would be differences of nothing.
        {cmyk.get(), xyz.get(), kStatusCompareDeviceAndColor, notComparable},
        {xyz.get(), cmyk.get(), kStatusCompareDeviceAndColor, notComparable},
        {empty.get(), empty.get(), kStatusCancelled, ""},
        {three.get(), nullptr, kStatusCancelled, ""},
    };
    TStatisticsDlg window;
    ASSERT_EQ(window.Create(0, nullptr, 0), kStatusOk);
    for (const auto& c : cases) {
        // A good comparison first, so that the failure has something to clear.
        ASSERT_EQ(window.SetDataSets(three.get(), three.get()), kStatusOk);
        log.lines.clear();
        EXPECT_EQ(window.SetDataSets(c.reference, c.sample), c.status);
        EXPECT_EQ(window.GetStatisticsSet(), nullptr);
        // No figures at all: zeros would read as two identical sets.
        EXPECT_EQ(TableOf(&window), std::vector<std::string>(9, ""));
        EXPECT_EQ(ItemText(&window, 19), c.valueLine);
        EXPECT_FALSE(window.IsItemEnabled(17));
        EXPECT_FALSE(window.IsItemEnabled(1));
        EXPECT_TRUE(log.lines.empty());
    }
    window.Close();
}

TEST_F(StatisticsWindows, FormulaChangeRecomputesAndIsRemembered)
{
    const StatsSetPtr reference(StatsLabSet({0, 0, 0})), sample(StatsLabSet({1, 2, 3}));
    TStatisticsDlg first;
    ASSERT_EQ(first.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(first.SetDataSets(reference.get(), sample.get()), kStatusOk);
    EXPECT_EQ(first.GetFormula(), kDeltaE1976);
    EXPECT_EQ(ItemText(&first, 10), "   3.00");
    // Five formulas, formula 0 at entry 1.
    SelectEntry(&first, 1, 5);
    ASSERT_EQ(first.ItemHit(nullptr, 1), kStatusOk);
    EXPECT_EQ(first.GetFormula(), kDeltaE2000);
    EXPECT_NE(ItemText(&first, 10), "   3.00");
    first.Close();

    TStatisticsDlg second;
    EXPECT_EQ(second.GetFormula(), kDeltaE2000);
    // A stored formula outside the list reads as CIEDE2000.
    PListSetInt(UiMainPrefs(), kPrefStatisticsFormula, 9);
    TStatisticsDlg third;
    EXPECT_EQ(third.GetFormula(), kDeltaE2000);
}

// The file dialog's answer for the report.
struct ReportDialog {
    static std::string path;
    static int calls;
    static bool Answer(const UiFileDialogRequest&, UiFileDialogAnswer* answer)
    {
        ++calls;
        if (path.empty()) return false;
        answer->path = path;
        return true;
    }
};
std::string ReportDialog::path;
int ReportDialog::calls = 0;

std::vector<std::string> g_statsOpened;

std::string StatsReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(StatisticsWindows, SaveReportWritesAtomicallyAndOpensTheReport)
{
    const UiFileDialogHook previous = UiSetFileDialogHook(ReportDialog::Answer);
    AppSetDocumentOpener([](const char* path) {
        g_statsOpened.emplace_back(path);
        return StatusCode{kStatusOk};
    });
    g_statsOpened.clear();
    const std::string folder = testing::TempDir() + "statistics-window-report";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/comparison.txt";
    const StatsSetPtr reference(StatsLabSet({0, 0, 0, 0})), sample(StatsLabSet({1, 2, 3, 5})), longer(StatsLabSet({0, 0, 0, 0, 0}));

    TStatisticsDlg window;
    ASSERT_EQ(window.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(window.SetDataSets(reference.get(), sample.get()), kStatusOk);
    // Cancel.
    ReportDialog::path.clear();
    EXPECT_EQ(window.ItemHit(nullptr, 17), kStatusCancelled);
    EXPECT_TRUE(g_statsOpened.empty());

    ReportDialog::path = path;
    ASSERT_EQ(window.ItemHit(nullptr, 17), kStatusOk);
    const std::string report = StatsReadFile(path);
    std::string shown = ItemText(&window, 8);
    shown.erase(0, shown.find_first_not_of(' '));
    const std::string average = "Average delta: " + shown + "\r\n";
    EXPECT_EQ(report.rfind(average, 0), 0u) << report.substr(0, 40);
    // The rows twice, the second time sorted.
    const size_t sorted = report.find("Sorted by dE:");
    ASSERT_NE(sorted, std::string::npos);
    EXPECT_EQ(PListGetString(UiMainPrefs(), kPrefCompReportFile, ""), path);
    EXPECT_EQ(g_statsOpened, std::vector<std::string>{path});
    EXPECT_EQ(window.GetReportChooser()->GetPath(), path);

    // A write that fails leaves the older report byte for byte.
    ASSERT_EQ(window.SetDataSets(longer.get(), sample.get()), kStatusChartPatchCount);
    EXPECT_EQ(window.SaveReport(), kStatusChartPatchCount);
    EXPECT_EQ(StatsReadFile(path), report);
    EXPECT_EQ(g_statsOpened.size(), 1u);

    window.Close();
    UiSetFileDialogHook(previous);
    std::filesystem::remove_all(folder);
}

TEST_F(StatisticsWindows, RedAmberAndPlainPatchesWithASelection)
{
    // Twenty patches: k = 17; differences 0.5 for most, 2 at entry 17, 4
    // above it (amber) and 6 at the top (red).
    std::vector<double> offsets(20, 0.5);
    offsets[3] = 2;
    offsets[7] = 4;
    offsets[12] = 6;
    ColorDataSet* reference = DataSetCreate(kColorLab, 20, 5);
    for (int32_t i = 0; i < 20; ++i) {
        const double values[3] = {20.0 + 3 * i, 40.0 - 4 * i, 10.0 * (i % 5) - 20};
        DataSetSetValues(reference, i, values);
    }
    ColorDataSet* sample = DataSetClone(reference);
    for (int32_t i = 0; i < 20; ++i) {
        double values[kColorValueChannels];
        DataSetGetColor(sample, i, values);
        values[0] += offsets[i];
        DataSetSetValues(sample, i, values);
    }
    TStatisticsDlg window;
    ASSERT_EQ(window.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(window.SetDataSets(reference, sample), kStatusOk);
    DataSetFree(reference);
    DataSetFree(sample);
    StatsPump();
    const struct { int32_t index; GfxColor frame; bool framed; } cases[] = {
        {12, kRed, true}, {7, kAmber, true}, {3, {}, false}, {0, {}, false},
    };
    for (const auto& c : cases) {
        GfxRect rect{};
        ASSERT_EQ(window.GetPatchRect(c.index, &rect), kStatusOk);
        const GfxColor corner = PixelAt(&window, rect.left, rect.top);
        if (c.framed) EXPECT_EQ(corner, c.frame) << c.index;
        else EXPECT_FALSE(IsFrameColor(corner)) << c.index;
    }
    ClickPatch(&window, 7);
    EXPECT_EQ(window.GetSelectedComparison(), 7);
    const std::string line = ItemText(&window, 21);
    EXPECT_NE(line.find("Ref ="), std::string::npos) << line;
    EXPECT_NE(line.find("Delta =  4.00"), std::string::npos) << line;
    StatsPump();
    EXPECT_EQ(DifferingFromStored(&window, "805.png"), 0);
    window.Close();
}

TEST_F(StatisticsWindows, MouseMovesAndClicksOnTheGridShowThePatch)
{
    const StatsSetPtr reference(StatsLabSet({0, 0, 0, 0, 0, 0}, 3)), sample(StatsLabSet({1, 2, 3, 4, 5, 6}, 3));
    TStatisticsDlg window;
    ASSERT_EQ(window.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(window.SetDataSets(reference.get(), sample.get()), kStatusOk);
    StatsPump();
    QWidget* widget = UiWidgetOfHandle(window.GetWindow());
    const OnlyWindowShown alone(widget);
    const auto centre = [&](int32_t index) {
        GfxRect rect{};
        EXPECT_EQ(window.GetPatchRect(index, &rect), kStatusOk);
        return GfxMakePoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    };
    // The events a user makes: the mouse over a patch, then a click on another.
    MouseServices mouse;
    const GfxPoint over = centre(4);
    mouse.at = window.LocalToGlobal(over);
    QWidget* target = widget->childAt(GfxPointH(over), GfxPointV(over));
    if (target == nullptr) target = widget;
    // From a corner first, so that the move onto the patch is a move.
    QTest::mouseMove(widget, QPoint(1, 1));
    QTest::mouseMove(target, target->mapFrom(widget, QPoint(GfxPointH(over), GfxPointV(over))));
    StatsPump();
    EXPECT_NE(ItemText(&window, 19).find("Delta =  5.00"), std::string::npos) << ItemText(&window, 19);

    const GfxPoint click = centre(2);
    mouse.at = window.LocalToGlobal(click);
    target = widget->childAt(GfxPointH(click), GfxPointV(click));
    if (target == nullptr) target = widget;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier,
                      target->mapFrom(widget, QPoint(GfxPointH(click), GfxPointV(click))));
    StatsPump();
    EXPECT_EQ(window.GetSelectedComparison(), 2);
    EXPECT_NE(ItemText(&window, 21).find("Delta =  3.00"), std::string::npos) << ItemText(&window, 21);
    window.Close();
}

TEST_F(StatisticsWindows, AnEnlargedWindowKeepsEveryItemClearOfTheGrid)
{
    const StatsSetPtr reference(StatsLabSet({0, 0, 0, 0, 0, 0}, 3)), sample(StatsLabSet({1, 2, 3, 4, 5, 6}, 3));
    TStatisticsDlg window;
    ASSERT_EQ(window.Create(0, nullptr, 0), kStatusOk);
    ASSERT_EQ(window.SetDataSets(reference.get(), sample.get()), kStatusOk);
    StatsPump();
    const auto rect = [&](int16_t item) {
        GfxRect r{};
        window.GetItemRect(item, &r);
        return r;
    };
    const GfxRect formula = rect(1), valueLine = rect(19), patchLine = rect(21);
    GfxRect client{};
    window.GetClientRect(&client);
    // Twice, so that the second resize starts from the places of the first.
    for (const int grow : {80, 140}) {
        ASSERT_EQ(window.ResizeClamped(GfxMakePoint(client.right - client.left + grow,
                                                    client.bottom - client.top + grow / 2)),
                  kStatusOk);
        const GfxRect grid = window.GetGridItemRect();
        EXPECT_EQ(rect(19).top, valueLine.top + grow / 2) << grow;
        EXPECT_EQ(rect(21).top, patchLine.top + grow / 2) << grow;
        EXPECT_GE(rect(19).top, grid.bottom) << grow;
        EXPECT_GE(rect(21).top, rect(19).bottom) << grow;
        EXPECT_EQ(rect(21).right, patchLine.right + grow) << grow;
        EXPECT_EQ(rect(1).left, formula.left + grow) << grow;
        // The formula, the table, the report button and the swatch.
        for (const int16_t item : {1, 2, 7, 16, 17, 20}) EXPECT_GE(rect(item).left, grid.right) << item;
    }
    window.Close();
}

TEST_F(StatisticsWindows, ComparingFollowsTheOpenDocumentWindows)
{
    BuildMenus();
    TMenu* special = FindMenu(kMenuSpecial);
    ASSERT_NE(special, nullptr);
    // Grey without document windows.
    EXPECT_FALSE(special->IsItemEnabled(7));

    // One window: both choosers select it and every difference is 0.
    const StatsSetPtr first(StatsLabSet({0, 5, 10, 15, 20, 25}, 3)), second(StatsLabSet({1, 6, 11, 16, 21, 27}, 3));
    auto window1 = OpenStatsDocumentWindow(StatsDocumentOf(first.get()), "First");
    EXPECT_TRUE(special->IsItemEnabled(7));
    ASSERT_EQ(special->InvokeItem(nullptr, 7), kStatusOk);
    StatsPump();
    std::vector<TStatistics2Dlg*> comparing = OpenWindowsOf<TStatistics2Dlg>();
    ASSERT_EQ(comparing.size(), 1u);
    comparing[0]->OnActivate(nullptr);
    EXPECT_EQ(comparing[0]->GetReferenceEntry(), 1);
    EXPECT_EQ(comparing[0]->GetSampleEntry(), 1);
    ASSERT_NE(comparing[0]->GetStatisticsSet(), nullptr);
    EXPECT_EQ(comparing[0]->GetSummary().total.maximum, 0);
    comparing[0]->Close();
    StatsPump();

    // Two windows: the first two are compared at once.
    auto window2 = OpenStatsDocumentWindow(StatsDocumentOf(second.get()), "Second");
    ASSERT_EQ(special->InvokeItem(nullptr, 7), kStatusOk);
    StatsPump();
    comparing = OpenWindowsOf<TStatistics2Dlg>();
    ASSERT_EQ(comparing.size(), 1u);
    TStatistics2Dlg* window = comparing[0];
    window->OnActivate(nullptr);
    EXPECT_EQ(window->GetReferenceEntry(), 1);
    EXPECT_EQ(window->GetSampleEntry(), 2);
    EXPECT_NEAR(window->GetSummary().total.maximum, 2, 1e-9);
    EXPECT_EQ(window->GetListedWindows().size(), 2u);

    // A choice survives reactivation.
    SelectEntry(window, 26, 1);
    ASSERT_EQ(window->ItemHit(nullptr, 26), kStatusOk);
    EXPECT_EQ(window->GetSummary().total.maximum, 0);
    window->OnActivate(nullptr);
    EXPECT_EQ(window->GetReferenceEntry(), 1);
    EXPECT_EQ(window->GetSampleEntry(), 1);
    SelectEntry(window, 26, 2);
    ASSERT_EQ(window->ItemHit(nullptr, 26), kStatusOk);
    StatsPump();
    EXPECT_EQ(DifferingFromStored(window, "828.png"), 0);

    // A window that closed gives no set.
    window2->Close();
    window2.reset();
    window->OnActivate(nullptr);
    EXPECT_EQ(window->GetListedWindows().size(), 1u);
    window->Close();
    window1->Close();
    StatsPump();
    EXPECT_FALSE(special->IsItemEnabled(7));
}

// Resized by the user, Comparing shows nothing of its earlier sizes: the
// white frame round the swatch, which moves with the right edge, is not left
// behind, and the window looks the same however it came to its size. It never
// gets smaller than it opened, which shows all its items.
TEST_F(StatisticsWindows, ComparingKeepsItsItemsInViewAndNoStalePixelsAfterAResize)
{
    BuildMenus();
    TMenu* special = FindMenu(kMenuSpecial);
    ASSERT_NE(special, nullptr);
    const StatsSetPtr first(StatsLabSet({0, 5, 10, 15, 20, 25}, 3)), second(StatsLabSet({1, 6, 11, 16, 21, 27}, 3));
    auto window1 = OpenStatsDocumentWindow(StatsDocumentOf(first.get()), "First");
    auto window2 = OpenStatsDocumentWindow(StatsDocumentOf(second.get()), "Second");
    TStatistics2Dlg* window = OpenComparing(special);
    ASSERT_NE(window, nullptr);
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    ASSERT_NE(widget, nullptr);
    const QSize opened = widget->size();
    GfxRect swatch{};
    window->GetItemRect(20, &swatch);

    const QSize target = opened + QSize(36, 31);
    widget->resize(target);
    StatsPump();
    const QImage direct = widget->grab().toImage();
    const GfxColor back = window->GetBackColor();
    // Where the right side of the frame, just outside the swatch, was.
    EXPECT_EQ(direct.pixel(swatch.right, (swatch.top + swatch.bottom) / 2), qRgb(back.red, back.green, back.blue));

    widget->resize(opened + QSize(336, 251));
    StatsPump();
    widget->resize(target);
    StatsPump();
    ASSERT_EQ(widget->size(), target);
    const QImage viaLarger = widget->grab().toImage();
    ASSERT_EQ(viaLarger.size(), direct.size());
    int differing = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) differing += direct.pixel(x, y) != viaLarger.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    widget->resize(100, 100);
    StatsPump();
    EXPECT_EQ(widget->size(), opened);
    window->Close();
    window2->Close();
    window1->Close();
    StatsPump();
}

// The figures of the table (items 8 to 16) as the screen shows them: each
// label holds its whole text in its width and lies inside the window, and the
// text reads back as the figure it stands for.
void ExpectFiguresShownWhole(TStatisticsDlg* window, const std::string& what)
{
    StatsPump();
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    ASSERT_NE(widget, nullptr);
    const StatisticsSummary& s = window->GetSummary();
    const double figures[9] = {s.total.average, s.total.sigma, s.total.maximum, s.best.average, s.best.sigma,
                               s.best.maximum,  s.worst.average, s.worst.sigma, s.worst.maximum};
    for (int16_t item = 8; item <= 16; ++item) {
        auto* label = qobject_cast<QLabel*>(UiWidgetOfHandle(window->GetItemWindow(item)));
        ASSERT_NE(label, nullptr) << item;
        const QString text = label->text();
        SCOPED_TRACE(what + ", item " + std::to_string(item) + ": \"" + text.toStdString() + "\"");
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
        const QRect placed(label->mapTo(widget, QPoint(0, 0)), label->size());
        EXPECT_TRUE(widget->rect().contains(placed));
        bool read = false;
        const double shown = text.trimmed().toDouble(&read);
        EXPECT_TRUE(read);
        const double figure = figures[item - 8];
        EXPECT_NEAR(shown, figure, 0.005 + 0.005 * std::fabs(figure));
    }
}

// Every figure of the two statistics windows shows whole, up to the widest
// the table can hold: FOGRA39L's 1617 patches with one a million off (sigma
// 24860.55, maximum 1000000.00) and figures far beyond.
TEST_F(StatisticsWindows, EveryFigureOfTheTableShowsWhole)
{
    BuildMenus();
    TMenu* special = FindMenu(kMenuSpecial);
    ASSERT_NE(special, nullptr);
    constexpr int32_t kPatches = 1617;
    const struct {
        const char* what;
        double offset;
    } cases[] = {{"one patch 1e6 off", 1e6}, {"one patch 999999.99 off", 999999.99},
                 {"one patch 3e7 off", 3e7}, {"one patch 1e150 off", 1e150}};
    for (const auto& c : cases) {
        std::vector<double> offsets(kPatches, 0.0);
        offsets[0] = c.offset;
        const StatsSetPtr reference(StatsLabSet(std::vector<double>(kPatches, 0.0), 49)),
            sample(StatsLabSet(offsets, 49));
        ASSERT_EQ(OpenStatisticsWindow(reference.get(), sample.get()), kStatusOk);
        const std::vector<TStatisticsDlg*> statistics = OpenWindowsOf<TStatisticsDlg>();
        ASSERT_EQ(statistics.size(), 1u);
        ASSERT_NE(statistics[0]->GetStatisticsSet(), nullptr);
        ExpectFiguresShownWhole(statistics[0], std::string("Statistics, ") + c.what);
        statistics[0]->Close();
        StatsPump();

        auto window1 = OpenStatsDocumentWindow(StatsDocumentOf(reference.get()), "Reference");
        auto window2 = OpenStatsDocumentWindow(StatsDocumentOf(sample.get()), "Sample");
        TStatistics2Dlg* comparing = OpenComparing(special);
        ASSERT_NE(comparing, nullptr);
        ASSERT_NE(comparing->GetStatisticsSet(), nullptr);
        EXPECT_NEAR(comparing->GetSummary().total.maximum, c.offset, 1e-9 * c.offset);
        ExpectFiguresShownWhole(comparing, std::string("Comparing, ") + c.what);
        comparing->Close();
        window2->Close();
        window1->Close();
        StatsPump();
    }
}

TEST_F(StatisticsWindows, CompareOffersOnlySameTypeAndCount)
{
    const StatsSetPtr lab4(StatsLabSet({0, 1, 2, 3})), lab4b(StatsLabSet({1, 1, 1, 1})), lab5(StatsLabSet({0, 1, 2, 3, 4}));
    StatsSetPtr cmyk4(DataSetCreate(kColorCMYK, 4, 0));
    auto a = OpenStatsDocumentWindow(StatsDocumentOf(lab4.get()), "A");
    auto b = OpenStatsDocumentWindow(StatsDocumentOf(lab4b.get()), "B");
    auto c = OpenStatsDocumentWindow(StatsDocumentOf(lab5.get()), "C");
    auto d = OpenStatsDocumentWindow(StatsDocumentOf(cmyk4.get()), "D");

    // Cancel, and a window without a document: nothing to compare.
    DocumentChoice::choose.clear();
    EXPECT_EQ(CompareWindowWithDocument(a.get()), kStatusCancelled);
    EXPECT_EQ(DocumentChoice::rows, (std::vector<std::string>{"A", "B"}));
    TBasicColorDlg bare;
    EXPECT_EQ(CompareWindowWithDocument(&bare), kStatusCancelled);
    EXPECT_TRUE(OpenWindowsOf<TStatisticsDlg>().empty());

    DocumentChoice::choose = "B";
    ASSERT_EQ(CompareWindowWithDocument(a.get()), kStatusOk);
    const std::vector<TStatisticsDlg*> opened = OpenWindowsOf<TStatisticsDlg>();
    ASSERT_EQ(opened.size(), 1u);
    char title[256];
    opened[0]->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "A-B");
    EXPECT_NEAR(opened[0]->GetSummary().total.maximum, 2, 1e-9);
    for (auto* window : {a.get(), b.get(), c.get(), d.get()}) window->Close();
}

// CIE-TCS.sp as colord publishes it (the CIE test colour samples, 5 nm from
// 360 to 830 nm), else fifteen spectra of its kind in a file of that form.
std::string TestColourSamplesFile()
{
    const char* published = "/usr/share/colord/ref/CIE-TCS.sp";
    if (std::ifstream(published)) return published;
    const std::string path = testing::TempDir() + "CIE-TCS.sp";
    std::ofstream out(path, std::ios::binary);
    out << "SPECT\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    for (int nm = 360; nm <= 830; nm += 5) out << " SPEC_" << nm;
    out << "\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (int i = 1; i <= 15; ++i) {
        out << "TCS" << (i < 10 ? "0" : "") << i;
        for (int nm = 360; nm <= 830; nm += 5) out << " " << 0.05 + 0.4 * (1 + std::sin(nm * 0.01 * i + i));
        out << "\n";
    }
    out << "END_DATA\n";
    return path;
}

// Spectral documents in Special > Comparing: the spectra against themselves
// and against their own Lab (Mode > Lab) show figures of 0, the formula
// chooser and Save Report work, a patch reads out its Lab under D50 and 2
// degrees, and the report holds that Lab. A patch changed in a copy of the
// spectra shows its difference.
TEST_F(StatisticsWindows, SpectraCompareAsTheirColours)
{
    const std::string path = TestColourSamplesFile();
    const UiFileDialogHook previous = UiSetFileDialogHook(ReportDialog::Answer);
    AppSetDocumentOpener([](const char*) { return StatusCode{kStatusOk}; });
    BuildMenus();
    TMenu* special = FindMenu(kMenuSpecial);
    ASSERT_NE(special, nullptr);
    FileSpec spec;
    PathSet(&spec, path.c_str());
    StatusCode status = kStatusOk;
    THandleTC* first = THandleTC::OpenFile(&spec, &status);
    ASSERT_EQ(status, kStatusOk);
    ASSERT_EQ(first->GetColorDataType(), kColorSpkt);
    const int32_t n = first->GetCount();
    ASSERT_EQ(n, 15);
    THandleTC* second = THandleTC::OpenFile(&spec);
    // Its own Lab, as Mode > Lab makes it.
    auto* lab = new THandleTC();
    lab->SetDataSet(DataSetCreate(kColorLab, n, first->GetDataSet()->rowLength));
    ASSERT_EQ(DataSetConvertInto(first->GetDataSet(), lab->GetDataSet(), nullptr), kStatusOk);
    // A copy whose first patch is 10 % darker.
    THandleTC* changed = THandleTC::OpenFile(&spec);
    for (int band = 0; band < kSpectrumBands; ++band) changed->GetDataSet()->values[band] *= 0.9;
    auto windowA = OpenStatsDocumentWindow(first, "CIE-TCS.sp");
    auto windowB = OpenStatsDocumentWindow(second, "CIE-TCS.sp again");
    auto windowLab = OpenStatsDocumentWindow(lab, "CIE-TCS Lab");
    auto windowChanged = OpenStatsDocumentWindow(changed, "CIE-TCS changed");
    TStatistics2Dlg* window = OpenComparing(special);
    ASSERT_NE(window, nullptr);
    window->OnActivate(nullptr);

    const std::vector<std::string> zeros(9, "   0.00");
    for (const int sample : {1, 2, 3}) {
        SCOPED_TRACE(sample);
        SelectEntry(window, 26, sample);
        ASSERT_EQ(window->ItemHit(nullptr, 26), kStatusOk);
        ASSERT_NE(window->GetStatisticsSet(), nullptr);
        EXPECT_EQ(ItemText(window, 19), "");
        EXPECT_EQ(TableOf(window), zeros);
        EXPECT_LT(window->GetSummary().total.maximum, 1e-9);
        EXPECT_TRUE(window->IsItemEnabled(1));
        EXPECT_TRUE(window->IsItemEnabled(17));
    }
    // The patch read-out: TCS01's Lab under D50 and 2 degrees on both sides.
    StatsPump();
    ClickPatch(window, 0);
    Spectrum spectrum{};
    ASSERT_EQ(DataSetGetValues(first->GetDataSet(), 0, spectrum.data()), kStatusOk);
    double tcs01[3] = {};
    ASSERT_EQ(SpectrumToColor(&spectrum, &kIlluminantD50, &kObserver2Degree, kColorLab, tcs01), kStatusOk);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%6.1f%6.1f%6.1f", tcs01[0], tcs01[1], tcs01[2]);
    const std::string line = ItemText(window, 21);
    EXPECT_NE(line.find(std::string("Ref =") + numbers), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("Sample =") + numbers), std::string::npos) << line;
    EXPECT_NE(line.find("Delta =  0.00"), std::string::npos) << line;

    // Every formula, and the report.
    for (int entry = 1; entry <= 5; ++entry) {
        SelectEntry(window, 1, entry);
        ASSERT_EQ(window->ItemHit(nullptr, 1), kStatusOk);
        EXPECT_EQ(TableOf(window), zeros);
    }
    const std::string folder = testing::TempDir() + "statistics-spectra-report";
    std::filesystem::create_directories(folder);
    ReportDialog::path = folder + "/tcs.txt";
    ASSERT_EQ(window->ItemHit(nullptr, 17), kStatusOk);
    const std::string report = StatsReadFile(ReportDialog::path);
    EXPECT_EQ(report.rfind("Average delta: 0.00\r\nStandard deviation (dE): 0.00\r\n", 0), 0u) << report.substr(0, 60);
    char row[128];
    std::snprintf(row, sizeof row, "\t0.00\t0.00\t0.00\t0.00\t%3.2f\t%3.2f\t%3.2f\t", tcs01[0], tcs01[1], tcs01[2]);
    EXPECT_NE(report.find(std::string("BEGIN_DATA\r\nA1") + row), std::string::npos) << report.substr(0, 600);

    // Against the changed copy: the first patch's Lab difference.
    SelectEntry(window, 26, 4);
    ASSERT_EQ(window->ItemHit(nullptr, 26), kStatusOk);
    ASSERT_NE(window->GetStatisticsSet(), nullptr);
    Spectrum darker = spectrum;
    for (double& v : darker) v *= 0.9;
    double darkerLab[3] = {};
    ASSERT_EQ(SpectrumToColor(&darker, &kIlluminantD50, &kObserver2Degree, kColorLab, darkerLab), kStatusOk);
    EXPECT_NEAR(window->GetSummary().total.maximum, ColorDifference(window->GetFormula(), kColorLab, tcs01, darkerLab),
                1e-9);
    EXPECT_GT(window->GetSummary().total.maximum, 1);

    window->Close();
    for (auto* w : {windowA.get(), windowB.get(), windowLab.get(), windowChanged.get()}) w->Close();
    StatsPump();
    UiSetFileDialogHook(previous);
    ReportDialog::path.clear();
    std::filesystem::remove_all(folder);
}

TEST_F(StatisticsWindows, ProfileStatisticsOpenTheWindowWithTheRoundTrip)
{
    const char* srgb = "/usr/share/color/icc/sRGB.icc";
    if (!std::ifstream(srgb)) GTEST_SKIP() << "sRGB.icc is not installed";
    IccInstallDataSetMatchRunner();
    StatsSetPtr rgb(DataSetCreate(kColorRGB, 4, 0));
    const double colours[4][3] = {{255, 0, 0}, {0, 128, 0}, {20, 40, 250}, {200, 200, 200}};
    for (int32_t i = 0; i < 4; ++i) DataSetSetValues(rgb.get(), i, colours[i]);
    FileSpec spec;
    PathSet(&spec, srgb);
    ASSERT_EQ(IccShowProfileStatistics(&spec, rgb.get(), 0), kStatusOk);
    const std::vector<TStatisticsDlg*> opened = OpenWindowsOf<TStatisticsDlg>();
    ASSERT_EQ(opened.size(), 1u);

    ColorDataSet *reference = nullptr, *sample = nullptr;
    ASSERT_EQ(IccProfileStatisticsSets(&spec, rgb.get(), 0, &reference, &sample), kStatusOk);
    const StatsSetPtr referenceHolder(reference), sampleHolder(sample);
    ASSERT_EQ(DataSetGetCount(opened[0]->GetReferenceSet()), 4);
    for (int32_t i = 0; i < 4; ++i) {
        double want[kColorValueChannels], got[kColorValueChannels];
        DataSetGetColor(reference, i, want);
        DataSetGetColor(opened[0]->GetReferenceSet(), i, got);
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(got[k], want[k]);
        DataSetGetColor(sample, i, want);
        DataSetGetColor(opened[0]->GetSampleSet(), i, got);
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(got[k], want[k]);
    }
    EXPECT_EQ(DataSetGetColorSpace(opened[0]->GetReferenceSet()), kColorLab);
}

} // namespace

// What Comparing shows reaches the screen at once and leaves nothing behind:
// a patch picked shows its pair without the white frame of "no selection"
// round it, and another Sample empties the swatch again.
TEST_F(StatisticsWindows, ComparingShowsEachChangeAtOnceAndLeavesNothingBehind)
{
    BuildMenus();
    TMenu* special = FindMenu(kMenuSpecial);
    ASSERT_NE(special, nullptr);
    const ThreeDocumentWindows documents;
    TStatistics2Dlg* window = OpenComparing(special);
    ASSERT_NE(window, nullptr);
    QWidget* widget = UiWidgetOfHandle(window->GetWindow());
    ASSERT_NE(widget, nullptr);
    GfxRect swatch{};
    window->GetItemRect(20, &swatch);
    const QPoint centre((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2);
    const QPoint frameRight(swatch.right, centre.y());
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
    const QRgb empty = widget->grab().toImage().pixel(centre);
    EXPECT_EQ(widget->grab().toImage().pixel(frameRight), qRgb(255, 255, 255));

    ClickPatch(window, 4);
    ASSERT_EQ(window->GetSelectedComparison(), 4);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
    QImage shown = widget->grab().toImage();
    EXPECT_NE(shown.pixel(centre), empty);
    EXPECT_NE(shown.pixel(frameRight), qRgb(255, 255, 255));

    // Another Sample, chosen as the user does.
    auto* sample = qobject_cast<QComboBox*>(UiWidgetOfHandle(window->GetItemWindow(26)));
    ASSERT_NE(sample, nullptr);
    const int thirdEntry = sample->findText("Third");
    ASSERT_GE(thirdEntry, 0);
    sample->setCurrentIndex(thirdEntry);
    emit sample->activated(thirdEntry);
    ASSERT_EQ(window->GetSelectedComparison(), -1);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
    shown = widget->grab().toImage();
    EXPECT_EQ(shown.pixel(centre), empty);
    EXPECT_EQ(shown.pixel(frameRight), qRgb(255, 255, 255));

    window->Close();
    StatsPump();
}

// The frame of the patch under the mouse goes with the line that reads it
// out: another Sample or another formula, chosen while the mouse rests on
// the grid, leaves no frame on the screen and no figures of the comparison
// before.
TEST_F(StatisticsWindows, ComparingDropsTheFrameOfThePatchUnderTheMouseOnAChange)
{
    BuildMenus();
    TMenu* special = FindMenu(kMenuSpecial);
    ASSERT_NE(special, nullptr);
    // Patch 2 is framed in neither comparison.
    const ThreeDocumentWindows documents;
    const struct {
        const char* what;
        int16_t chooser;
        const char* entry;
    } cases[] = {{"another Sample", 26, "Third"}, {"another formula", 1, "Delta E 94"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TStatistics2Dlg* window = OpenComparing(special);
        ASSERT_NE(window, nullptr);
        QWidget* widget = UiWidgetOfHandle(window->GetWindow());
        ASSERT_NE(widget, nullptr);
        const OnlyWindowShown alone(widget);
        GfxRect patch{};
        ASSERT_EQ(window->GetPatchRect(2, &patch), kStatusOk);
        const QPoint centre((patch.left + patch.right) / 2, (patch.top + patch.bottom) / 2);
        // A pixel of the patch's edge and one just inside, both in the
        // reference colour's triangle: equal unless the patch is framed.
        const QPoint edge(patch.left, centre.y()), inside(patch.left + 2, centre.y());
        MouseServices mouse;
        mouse.at = window->LocalToGlobal(GfxMakePoint(centre.x(), centre.y()));
        hover_test::HoverOver(widget, centre);
        ASSERT_EQ(window->GetSelection(), 2);
        EXPECT_NE(ItemText(window, 19).find("Delta =  1.00"), std::string::npos) << ItemText(window, 19);
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
        QImage shown = widget->grab().toImage();
        EXPECT_NE(shown.pixel(edge), shown.pixel(inside));

        // Chosen as the user does, with the mouse still on the patch.
        auto* chooser = qobject_cast<QComboBox*>(UiWidgetOfHandle(window->GetItemWindow(c.chooser)));
        ASSERT_NE(chooser, nullptr);
        const int entry = chooser->findText(c.entry);
        ASSERT_GE(entry, 0);
        chooser->setCurrentIndex(entry);
        emit chooser->activated(entry);
        StatsPump();
        ASSERT_NE(window->GetStatisticsSet(), nullptr);
        EXPECT_EQ(window->GetSelection(), -1);
        EXPECT_EQ(ItemText(window, 19), "");
        EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(widget), 0);
        shown = widget->grab().toImage();
        EXPECT_EQ(shown.pixel(edge), shown.pixel(inside));
        window->Close();
        StatsPump();
    }
}
