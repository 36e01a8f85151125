// The windows that show a document follow every change of it, and each
// window keeps what it was set to, driven through the event loop as their
// user drives them: Comparing follows a block of FOGRA39L dragged in its
// window and keeps the documents chosen when other windows close; every
// histogram of a document follows it; each change of the patches is an Undo
// step of its own; the Edit menu's patch commands leave a picture alone; Copy
// takes the device values along, and a paste or gradient that cannot have
// them is refused in words that say so.
#include "DocumentTestSupport.h"
#include "ViewsFollowSupport.h"

#include "app/KVSMenus.h"
#include "app/StatisticsDialogs.h"
#include "app/shell/MainFrame.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/ModalEntryAnswer.h"
#include "ui/Displays/HistogramDisplay.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Menus.h"
#include "ui/qt/WindowRegistry.h"

#include <QComboBox>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace windows_follow {

using namespace views_follow;

constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr const char* kFogra40 = "/usr/share/color/icc/FOGRA40L.ti3";
constexpr int32_t kEditUndo = kMenuEdit * 100 + 1, kEditCopy = kMenuEdit * 100 + 4, kEditPaste = kMenuEdit * 100 + 5,
                  kRotateSelection = kMenuEdit * 100 + 11, kNewPatches = kMenuEdit * 100 + 13,
                  kAddOnePatch = kMenuEdit * 100 + 14, kRenameSelected = kMenuEdit * 100 + 16,
                  kAddGradient = kMenuEdit * 100 + 17;
constexpr int32_t kShowHistogram = kMenuTools * 100 + 6, kCalculateScope = kMenuTools * 100 + 12;
constexpr int32_t kModeCmy = kMenuMode * 100 + 4;
constexpr int32_t kComparingItem = 7;
constexpr int16_t kReferenceChooser = 23, kSampleChooser = 26;
constexpr int kWaitMs = 10000;

void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The window in front, as a click on it brings it there; the menus then
// act on it.
void Front(TDialog* window)
{
    window->Activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return UiGetFrontWindow() == window->GetWindow(); }, kWaitMs));
    UiUpdateMenus(true);
}

template <class Window>
std::vector<Window*> OpenWindowsOf()
{
    std::vector<Window*> found;
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* window = dynamic_cast<Window*>(object); window != nullptr && window->IsOpen()) found.push_back(window);
    return found;
}

std::vector<std::vector<double>> ColoursOf(THandleColor* document)
{
    std::vector<std::vector<double>> colours;
    for (int32_t i = 0; i < document->GetCount(); ++i) colours.push_back(ColorOf(document, i));
    return colours;
}

std::string ChoiceOf(TDialog* dialog, int16_t item)
{
    const auto* combo = qobject_cast<QComboBox*>(UiWidgetOfHandle(dialog->GetItemWindow(item)));
    return combo != nullptr ? combo->currentText().toStdString() : "(no chooser)";
}

// Picks the entry of a title in a chooser as the user does.
void Choose(TDialog* dialog, int16_t item, const char* title)
{
    auto* combo = qobject_cast<QComboBox*>(UiWidgetOfHandle(dialog->GetItemWindow(item)));
    ASSERT_NE(combo, nullptr);
    const int entry = combo->findText(title);
    ASSERT_GE(entry, 0) << title;
    combo->setCurrentIndex(entry);
    emit combo->activated(entry);
    Settle();
}

class DocumentWindowsFollow : public MenuDocumentFixture {
protected:
    void SetUp() override
    {
        MenuDocumentFixture::SetUp();
        PListSetInt(UiMainPrefs(), kPrefStatisticsFormula, kDeltaE2000);
        MessageBoxes::answer = UiButton::No;
    }
    void TearDown() override
    {
        for (TStatistics2Dlg* comparing : OpenWindowsOf<TStatistics2Dlg>()) comparing->Close();
        Settle();
        MenuDocumentFixture::TearDown();
    }

    // Special > Comparing...: the window it opened.
    TStatistics2Dlg* OpenComparing()
    {
        TMenu* special = FindMenu(kMenuSpecial);
        EXPECT_NE(special, nullptr);
        if (special == nullptr || special->InvokeItem(nullptr, kComparingItem) != kStatusOk) return nullptr;
        Settle();
        const std::vector<TStatistics2Dlg*> comparing = OpenWindowsOf<TStatistics2Dlg>();
        return comparing.size() == 1 ? comparing[0] : nullptr;
    }

    static bool FograInstalled() { return std::filesystem::exists(kFogra39) && std::filesystem::exists(kFogra40); }
    // FOGRA39L and FOGRA40L, each in a window of its own.
    static std::pair<TTestChartDialog*, TTestChartDialog*> OpenFograWindows()
    {
        TTestChartDialog* fogra39 = OpenFileInWindow(kFogra39);
        return {fogra39, OpenFileInWindow(kFogra40)};
    }

    // The patches of the block of layout places [f0, f1] x [s0, s1] marked
    // by a Ctrl-drag from corner to corner.
    void DragSelect(TTestChartDialog* window, int32_t f0, int32_t s0, int32_t f1, int32_t s1)
    {
        THandleColor* document = window->GetDocument();
        services.ctrl = true;
        MousePress(services, window, document->IndexFromPosition(f0, s0));
        MouseMove(services, window, document->IndexFromPosition(f1, s1));
        MouseRelease(services, window, document->IndexFromPosition(f1, s1));
        services.ctrl = false;
        Settle();
    }

    // The marked block dragged by one of its patches to another place.
    void DragBlock(TTestChartDialog* window, int32_t fromF, int32_t fromS, int32_t toF, int32_t toS)
    {
        THandleColor* document = window->GetDocument();
        MousePress(services, window, document->IndexFromPosition(fromF, fromS));
        MouseMove(services, window, document->IndexFromPosition(toF, toS));
        MouseRelease(services, window, document->IndexFromPosition(toF, toS));
        Settle();
    }
};

// FOGRA39L compared with FOGRA40L in Comparing and shown in two histograms.
// A 6 x 6 block dragged eight places along in FOGRA39L's window: Comparing
// shows the figures of the patches as they now lie at once, before anything
// activates it, and a patch renamed by its new name. Tools > Calculate Scope
// and Edit > Undo: both histograms follow, not only the one opened last.
TEST_F(DocumentWindowsFollow, ComparingAndEveryHistogramFollowTheWindowsOwnChanges)
{
    if (!FograInstalled()) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTestChartDialog *fogra39 = nullptr, *fogra40 = nullptr;
    std::tie(fogra39, fogra40) = OpenFograWindows();
    ASSERT_TRUE(fogra39 != nullptr && fogra40 != nullptr);
    for (int k = 0; k < 2; ++k) {
        Front(fogra39);
        ASSERT_EQ(RouteMenuCommand(kShowHistogram), kStatusOk);
        Settle();
    }
    const std::vector<THistogramDisplay*> histograms = OpenWindowsOf<THistogramDisplay>();
    ASSERT_EQ(histograms.size(), 2u);
    TStatistics2Dlg* comparing = OpenComparing();
    ASSERT_NE(comparing, nullptr);
    ASSERT_EQ(ChoiceOf(comparing, kReferenceChooser), "FOGRA39L.ti3");
    ASSERT_EQ(ChoiceOf(comparing, kSampleChooser), "FOGRA40L.ti3");
    const Differences before = DifferencesOf(fogra39->GetDocument(), fogra40->GetDocument());
    ASSERT_TRUE(ComparingShows(comparing, before));

    THandleColor* chart = fogra39->GetDocument();
    ASSERT_GE(chart->GetWidth(), 17);
    ASSERT_GE(chart->GetHeight(), 10);
    const std::vector<double> corner = ColorOf(chart, chart->IndexFromPosition(3, 4));
    DragSelect(fogra39, 3, 4, 8, 9);
    ASSERT_EQ(fogra39->SelectedCount(), 36);
    DragBlock(fogra39, 5, 6, 13, 6);
    ASSERT_EQ(ColorOf(fogra39->GetDocument(), fogra39->GetDocument()->IndexFromPosition(11, 4)), corner);
    const Differences moved = DifferencesOf(fogra39->GetDocument(), fogra40->GetDocument());
    ASSERT_GT(moved.average, before.average + 0.01);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ComparingShows(comparing, moved); }, kWaitMs));

    // Edit > Rename... of one patch: the comparison reads it out by its new
    // name.
    const int32_t renamed = chart->IndexFromPosition(1, 1);
    fogra39->ClearSelection();
    ASSERT_EQ(fogra39->SetSelected(renamed, true), kStatusOk);
    Front(fogra39);
    {
        const UiRunModalHook asUsual = UiSetRunModalHook([](TDialog*) { return kUiRunModalAsUsual; });
        bool answered = false;
        AnswerNextModalEntry("renamed", EntryEnd::Enter, &answered);
        EXPECT_EQ(RouteMenuCommand(kRenameSelected), kStatusOk);
        UiSetRunModalHook(asUsual);
        ASSERT_TRUE(answered);
    }
    const auto comparedName = [&] {
        char name[64] = "";
        THandleColor* reference = comparing->GetDocument();
        if (reference != nullptr) reference->GetPatchName(renamed, name, sizeof name);
        return std::string(name);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return comparedName() == "renamed"; }, kWaitMs)) << comparedName();

    const auto everyHistogramShows = [&](const char* step) {
        SCOPED_TRACE(step);
        const Lightness expected = LightnessOf(fogra39->GetDocument());
        for (THistogramDisplay* histogram : histograms)
            EXPECT_TRUE(QTest::qWaitFor([&] { return HistogramShows(histogram, expected); }, kWaitMs));
    };
    Front(fogra39);
    ASSERT_EQ(RouteMenuCommand(kCalculateScope), kStatusOk);
    ASSERT_LT(fogra39->GetDocument()->GetCount(), 1617);
    everyHistogramShows("Calculate Scope");
    ASSERT_EQ(RouteMenuCommand(kEditUndo), kStatusOk);
    ASSERT_EQ(fogra39->GetDocument()->GetCount(), 1617);
    everyHistogramShows("Undo");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ComparingShows(comparing, moved); }, kWaitMs));
    for (THistogramDisplay* histogram : histograms) histogram->Close();
}

// Comparing set to a against b keeps them, wherever the windows listed
// before them go; a chosen window that closes leaves its choice empty and no
// figures, never another document in its place.
TEST_F(DocumentWindowsFollow, ComparingKeepsTheDocumentsItWasSetTo)
{
    const struct {
        const char* closed;
        const char* reference;  // shown afterwards; empty: none
        const char* sample;
    } cases[] = {
        {"x", "a", "b"},
        {"a", "", "b"},
        {"b", "a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.closed) + " closed");
        THandleTC* differing = MakeLabDocument(12, 4);
        for (int32_t i = 0; i < 12; ++i) {
            ColorValue colour{};
            colour.type = kColorLab;
            colour.values[0] = 30 + 3 * i;
            colour.values[1] = -i;
            colour.values[2] = 2 * i;
            differing->SetColor(i, colour);
        }
        differing->SetModified(0);
        std::vector<TTestChartDialog*> windows = {OpenWindowOn(MakeLabDocument(12, 4), "x"),
                                                  OpenWindowOn(MakeLabDocument(12, 4), "a"),
                                                  OpenWindowOn(differing, "b")};
        TStatistics2Dlg* comparing = OpenComparing();
        ASSERT_NE(comparing, nullptr);
        Choose(comparing, kReferenceChooser, "a");
        Choose(comparing, kSampleChooser, "b");
        const Differences chosen = DifferencesOf(windows[1]->GetDocument(), windows[2]->GetDocument());
        ASSERT_GT(chosen.average, 1);
        ASSERT_TRUE(ComparingShows(comparing, chosen));

        // A click on the close box brings the window to the front first;
        // the user then goes back to Comparing.
        for (TTestChartDialog* window : windows)
            if (TitleOf(window) == c.closed) {
                Front(window);
                UiWidgetOfHandle(window->GetWindow())->close();
            }
        Settle();
        ASSERT_EQ(OpenChartWindows().size(), 2u);
        Front(comparing);
        EXPECT_EQ(ChoiceOf(comparing, kReferenceChooser), c.reference);
        EXPECT_EQ(ChoiceOf(comparing, kSampleChooser), c.sample);
        const bool both = c.reference[0] != '\0' && c.sample[0] != '\0';
        EXPECT_TRUE(ComparingShows(comparing, both ? chosen : Differences{}));
        comparing->Close();
        CloseAllDocumentWindows();
    }
}

// After a block dragged in a chart, each further change is an Undo step of
// its own: Edit > Undo takes back that change only and shows the patches as
// the drag left them.
TEST_F(DocumentWindowsFollow, EveryChangeIsAnUndoStepOfItsOwn)
{
    const struct {
        const char* name;
        std::function<void(TTestChartDialog*)> change;
    } changes[] = {
        {"Edit > Rotate Selection", [](TTestChartDialog*) { EXPECT_EQ(RouteMenuCommand(kRotateSelection), kStatusOk); }},
        {"Edit > Add One Patch", [](TTestChartDialog*) { EXPECT_EQ(RouteMenuCommand(kAddOnePatch), kStatusOk); }},
        {"a patch typed",
         [&](TTestChartDialog* window) {
             const UiRunModalHook asUsual = UiSetRunModalHook([](TDialog*) { return kUiRunModalAsUsual; });
             bool answered = false;
             AnswerNextModalEntry("1 2 3", EntryEnd::Enter, &answered);
             MouseAt(services, window, 0);
             const GfxPoint centre = PatchCentre(window, 0);
             QTest::mouseDClick(UiWidgetOfHandle(window->GetWindow()), Qt::LeftButton, Qt::NoModifier,
                                QPoint(GfxPointH(centre), GfxPointV(centre)));
             Settle();
             UiSetRunModalHook(asUsual);
             EXPECT_TRUE(answered);
             EXPECT_EQ(ColorOf(window->GetDocument(), 0), std::vector<double>({1, 2, 3}));
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        TTestChartDialog* window = OpenWindowOn(MakeLabDocument(20, 5), "chart");
        const std::vector<std::vector<double>> opened = ColoursOf(window->GetDocument());
        DragSelect(window, 0, 1, 1, 2);
        ASSERT_EQ(window->SelectedCount(), 4);
        DragBlock(window, 0, 1, 2, 1);
        const std::vector<std::vector<double>> dragged = ColoursOf(window->GetDocument());
        ASSERT_NE(dragged, opened);
        Front(window);
        c.change(window);
        Settle();
        ASSERT_NE(ColoursOf(window->GetDocument()), dragged);
        ASSERT_EQ(RouteMenuCommand(kEditUndo), kStatusOk);
        EXPECT_EQ(ColoursOf(window->GetDocument()), dragged);
        CloseAllDocumentWindows();
    }
}

// The Edit menu's commands that add patches are refused in a picture's
// window with the words that say why, before any dialog asks for patches:
// the picture, its title and what Undo brings back stay as they were.
TEST_F(DocumentWindowsFollow, PatchCommandsLeaveAPictureAlone)
{
    TTestChartDialog* chart = OpenWindowOn(MakeLabDocument(12, 4), "chart");
    DragSelect(chart, 0, 0, 1, 1);
    Front(chart);
    ASSERT_EQ(RouteMenuCommand(kEditCopy), kStatusOk);
    TTestChartDialog* window = OpenWindowOn(MakeSmallPicture(), "picture.tif");
    THandleColor* picture = window->GetDocument();
    const std::vector<std::vector<double>> pixels = ColoursOf(picture);
    const struct {
        const char* name;
        int32_t item;
        ModalAnswer answer;  // if a dialog were asked
    } commands[] = {
        {"New Patches...", kNewPatches, ModalScript::RowCol(24, 18)},
        {"Add Gradient...", kAddGradient, {{{4, "0 0 0"}, {6, "255 255 255"}, {8, "5"}}, 1}},
        {"Add One Patch", kAddOnePatch, {}},
        {"Paste", kEditPaste, {}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        ModalScript dialogs;
        ModalScript::answers = {c.answer};
        MessageBoxes::shown.clear();
        Front(window);
        EXPECT_EQ(RouteMenuCommand(c.item), kStatusPictureTakesNoPatches);
        EXPECT_EQ(ModalScript::runs, 0);
        ASSERT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_NE(MessageBoxes::shown[0].text.find("A picture takes no patches"), std::string::npos);
        ASSERT_EQ(window->GetDocument(), picture);
        EXPECT_EQ(ColoursOf(picture), pixels);
        EXPECT_EQ(TitleOf(window), "picture.tif");
        EXPECT_EQ(picture->IsModified(), 0);
        EXPECT_EQ(window->GetFilterSource(), nullptr);
    }
}

// FOGRA39L's patches copied (Edit > Copy) and pasted into FOGRA40L's window
// (Edit > Paste) take their CMYK device values along, also a block without
// black or with black alone, which the text they travel in holds as CMY or
// grey values. Patches with colours only are refused there, and so is a
// gradient in FOGRA39L, at once and also after Mode > CMY: the alert says
// that the device values are what is missing.
TEST_F(DocumentWindowsFollow, CopyCarriesTheDeviceValuesAndARefusalNamesItsCause)
{
    if (!FograInstalled()) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTestChartDialog *fogra39 = nullptr, *fogra40 = nullptr;
    std::tie(fogra39, fogra40) = OpenFograWindows();
    ASSERT_TRUE(fogra39 != nullptr && fogra40 != nullptr);
    THandleColor* source = fogra39->GetDocument();
    const ColorDataSet* sourceDevice = source->GetSecondDataSet();
    ASSERT_NE(sourceDevice, nullptr);
    ASSERT_EQ(DataSetGetColorSpace(sourceDevice), kColorCMYK);
    const int32_t width = source->GetWidth(), height = source->GetHeight();
    const auto cmykAt = [&](int32_t f, int32_t s) {
        double values[kColorValueChannels] = {};
        DataSetGetValues(sourceDevice, source->IndexFromPosition(f, s), values);
        return std::vector<double>(values, values + 4);
    };
    // The first block of 2 x 2 places (or of two, or one) whose patches the
    // test picks: its first corner and extents.
    struct Block {
        int32_t f = 0, s = 0, width = 0, height = 0;
    };
    const auto findBlock = [&](const std::function<bool(const std::vector<double>&)>& test, Block* found) {
        for (const auto& [w, h] : {std::pair{2, 2}, {1, 2}, {2, 1}, {1, 1}})
            for (int32_t f = 0; f + w <= width; ++f)
                for (int32_t s = 0; s + h <= height; ++s) {
                    bool all = true;
                    for (int32_t df = 0; df < w && all; ++df)
                        for (int32_t ds = 0; ds < h && all; ++ds) {
                            const int32_t index = source->IndexFromPosition(f + df, s + ds);
                            all = index >= 0 && index < source->GetCount() && test(cmykAt(f + df, s + ds));
                        }
                    if (all) {
                        *found = Block{f, s, w, h};
                        return true;
                    }
                }
        return false;
    };
    const struct {
        const char* name;
        std::function<bool(const std::vector<double>&)> test;
    } blocks[] = {
        {"black and colours", [](const std::vector<double>& v) { return v[3] > 0 && v[0] + v[1] + v[2] > 0; }},
        {"no black", [](const std::vector<double>& v) { return v[3] == 0 && v[0] + v[1] + v[2] > 0; }},
        {"black alone", [](const std::vector<double>& v) { return v[3] > 0 && v[0] + v[1] + v[2] == 0; }},
    };
    const int32_t count40 = fogra40->GetDocument()->GetCount();
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        Block block;
        ASSERT_TRUE(findBlock(b.test, &block));
        const int32_t n = block.width * block.height;
        fogra39->ClearSelection();
        DragSelect(fogra39, block.f, block.s, block.f + block.width - 1, block.s + block.height - 1);
        ASSERT_EQ(fogra39->SelectedCount(), n);
        Front(fogra39);
        ASSERT_EQ(RouteMenuCommand(kEditCopy), kStatusOk);
        Front(fogra40);
        ASSERT_EQ(RouteMenuCommand(kEditPaste), kStatusOk);
        THandleColor* pasted = fogra40->GetDocument();
        ASSERT_EQ(pasted->GetCount(), count40 + n);
        const ColorDataSet* device = pasted->GetSecondDataSet();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(DataSetGetColorSpace(device), kColorCMYK);
        ASSERT_EQ(DataSetGetCount(device), count40 + n);
        // In the order Copy takes a block: down each column of places.
        int32_t added = count40;
        for (int32_t df = 0; df < block.width; ++df)
            for (int32_t ds = 0; ds < block.height; ++ds, ++added) {
                double values[kColorValueChannels] = {};
                DataSetGetValues(device, added, values);
                EXPECT_EQ(std::vector<double>(values, values + 4), cmykAt(block.f + df, block.s + ds)) << added;
                const std::vector<double> colour = ColorOf(pasted, added);
                const int32_t from = source->IndexFromPosition(block.f + df, block.s + ds);
                const std::vector<double> original = ColorOf(source, from);
                for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(colour[k], original[k], 0.005) << added;
            }
        ASSERT_EQ(RouteMenuCommand(kEditUndo), kStatusOk);
        ASSERT_EQ(fogra40->GetDocument()->GetCount(), count40);
    }

    const auto refusedForItsDeviceValues = [&](TTestChartDialog* window, int32_t item) {
        ModalScript dialogs;
        ModalScript::answers = {{{{4, "50 0 0"}, {6, "60 0 0"}, {8, "3"}}, 1}};
        MessageBoxes::shown.clear();
        const int32_t count = window->GetDocument()->GetCount();
        Front(window);
        EXPECT_EQ(RouteMenuCommand(item), kStatusPatchesLackDeviceValues);
        EXPECT_EQ(ModalScript::runs, 0);
        ASSERT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_NE(MessageBoxes::shown[0].text.find("device values"), std::string::npos) << MessageBoxes::shown[0].text;
        EXPECT_EQ(window->GetDocument()->GetCount(), count);
    };
    {
        SCOPED_TRACE("colours alone pasted");
        TTestChartDialog* colours = OpenWindowOn(MakeLabDocument(4, 2), "colours");
        DragSelect(colours, 0, 0, 1, 0);
        Front(colours);
        ASSERT_EQ(RouteMenuCommand(kEditCopy), kStatusOk);
        refusedForItsDeviceValues(fogra40, kEditPaste);
    }
    {
        SCOPED_TRACE("a gradient");
        refusedForItsDeviceValues(fogra39, kAddGradient);
        Front(fogra39);
        ASSERT_EQ(RouteMenuCommand(kModeCmy), kStatusOk);
        Settle();
        ASSERT_EQ(fogra39->GetDocument()->GetColorDataType(), kColorCMY);
        refusedForItsDeviceValues(fogra39, kAddGradient);
    }
}

} // namespace windows_follow
