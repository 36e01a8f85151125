// The patch tools on the test-chart window: the shuffle, the reshaping
// filters, Find Region, the patch selector, Delete Near Patches and the
// scripted filter, on FOGRA39L.ti3 and FOGRA40L.ti3 where real data matter,
// with LittleCMS's reading of the files and brute-force distances as the
// oracle; and the tools that move patches, on a measured chart saved and
// read back.
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/FilterBindings.h"
#include "app/documents/TestChartDataTools.h"
#include "app/scripting/LuaScript.h"
#include "colordata/Charts/ChartReferences.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "filters/DocumentWindowOps.h"
#include "filters/FilterScriptHook.h"
#include "filters/Layout/ChaotifyFilter.h"
#include "filters/Layout/PatchSelectionFilters.h"
#include "filters/Layout/ReshapeFilters.h"
#include "filters/Scripting/LuaFilter.h"
#include "foundation/Numerics/Arithmetic/NumRandom.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "support/TempFolder.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/PlatformServices.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Windows/MainObj.h"
#include "ui/qt/QtPlatformServices.h"

#include <lcms2.h>
#include <lua.hpp>

#include <QCoreApplication>
#include <QListWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace appearance_test;

namespace {

constexpr const char* kPatchFogra40 = "/usr/share/color/icc/FOGRA40L.ti3";

enum : int32_t {
    kChaotify = 1441,
    kChangeType = 1417,
    kSwap = 1432,
    kMirror = 1433,
    kDeleteNear = 1434,
    kSelectPatches = 1412,
    kFindRegion = 1413,
    kLua = 1447,
    kDelete = 306,
    kCalibration = 1420,
};

StatusCode PatchSend(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

using Lab = std::array<double, 3>;

// The Lab rows of a measurement file as LittleCMS reads them.
std::vector<Lab> PatchLcmsLab(const char* path)
{
    std::vector<Lab> rows;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path);
    if (it8 == nullptr) return rows;
    const int count = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    const int l = cmsIT8FindDataFormat(it8, "LAB_L"), a = cmsIT8FindDataFormat(it8, "LAB_A"),
              b = cmsIT8FindDataFormat(it8, "LAB_B");
    for (int row = 0; row < count; ++row)
        rows.push_back({cmsIT8GetDataRowColDbl(it8, row, l), cmsIT8GetDataRowColDbl(it8, row, a),
                        cmsIT8GetDataRowColDbl(it8, row, b)});
    cmsIT8Free(it8);
    return rows;
}

double PatchDeltaE(const Lab& x, const Lab& y)
{
    const cmsCIELab p{x[0], x[1], x[2]}, q{y[0], y[1], y[2]};
    return cmsDeltaE(&p, &q);
}

// Equal up to the last bits of two readers' decimal conversions.
::testing::AssertionResult Same(const Lab& x, const Lab& y)
{
    if (PatchDeltaE(x, y) < 1e-9) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << x[0] << " " << x[1] << " " << x[2] << " vs " << y[0] << " " << y[1]
                                         << " " << y[2];
}

Lab LabOf(THandleColor* document, int32_t i)
{
    double values[kColorValueChannels] = {};
    document->GetColor(i, values);
    return {values[0], values[1], values[2]};
}

std::string NameOf(THandleColor* document, int32_t i)
{
    char name[256] = "";
    document->GetPatchName(i, name, sizeof name);
    return name;
}

double SmallestNeighbourDistance(THandleColor* document)
{
    double smallest = 1e300;
    for (int32_t i = 0; i + 1 < document->GetCount(); ++i)
        smallest = std::min(smallest, PatchDeltaE(LabOf(document, i), LabOf(document, i + 1)));
    return smallest;
}

// A Lab chart of the colours, in columns of rowLength, named "P<i>".
THandleTC* PatchLabChart(const std::vector<Lab>& colours, int32_t rowLength)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, rowLength, int32_t(colours.size()), kColorLab), kStatusOk);
    for (size_t i = 0; i < colours.size(); ++i) {
        document->SetColor(int32_t(i), ColorValue{{colours[i][0], colours[i][1], colours[i][2]}, kColorLab});
        document->SetPatchName(int32_t(i), ("P" + std::to_string(i)).c_str());
    }
    document->SetModified(0);
    return document;
}

// Answers the document chooser with the window of that title (none: cancel).
struct ChosenWindow {
    ChosenWindow() : previous(UiSetRunModalHook(Answer)) {}
    ~ChosenWindow() { UiSetRunModalHook(previous); }
    static int32_t Answer(TDialog* dialog)
    {
        auto* list = qobject_cast<QListWidget*>(ItemWidget(dialog, 3));
        const auto found = list != nullptr ? list->findItems(QString::fromStdString(title), Qt::MatchExactly)
                                           : QList<QListWidgetItem*>{};
        if (found.isEmpty()) {
            dialog->ItemHit(nullptr, 2);
            return kStatusCancelled;
        }
        list->setCurrentItem(found.front());
        dialog->ItemHit(nullptr, 1);
        return 0;
    }
    static inline std::string title;
    UiRunModalHook previous;
};

int64_t FixedClock() { return 1234567; }

class PatchTools : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        NumRandomSetClock(FixedClock);
        TChaotifyPI::SetProfileFolder(folder.File("no-profile").c_str());
    }
    void TearDown() override
    {
        NumRandomSetClock(nullptr);
        TChaotifyPI::SetProfileFolder(nullptr);
        DocumentFixture::TearDown();
    }
    TTestChartDialog* OpenFile(const char* path)
    {
        if (!std::filesystem::exists(path)) return nullptr;
        EXPECT_EQ(OpenDocumentFile(path), kStatusOk);
        const auto windows = OpenChartWindows();
        return windows.empty() ? nullptr : windows.back();
    }
    template <class Filter>
    Filter* FilterOf(TTestChartDialog* window)
    {
        auto* filter = dynamic_cast<Filter*>(window->GetFilter());
        EXPECT_NE(filter, nullptr);
        return filter;
    }
    TempFolder folder;
};

// ---- the shuffle ------------------------------------------------------------

TEST_F(PatchTools, ChaotifyMovesSimilarColoursApartOnFogra39)
{
    TTestChartDialog* window = OpenFile(kFogra39);
    if (window == nullptr) GTEST_SKIP() << "icc-profiles-free is not installed";
    THandleColor* before = window->GetDocument()->Clone();
    const int32_t count = before->GetCount();
    // The filter waits, disabled, for OK.
    EXPECT_EQ(PatchSend(window, kChaotify), kStatusCancelled);
    auto* filter = FilterOf<TChaotifyPI>(window);
    ASSERT_NE(filter, nullptr);
    MessageBoxes::shown.clear();
    EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(MessageBoxes::shown[0].text, "Profile 'Chaotify.icc' not found, DefaultConversion will be used.");

    THandleColor* after = window->GetDocument();
    ASSERT_EQ(after->GetCount(), count);
    EXPECT_GT(SmallestNeighbourDistance(after), SmallestNeighbourDistance(before));
    std::multiset<Lab> original, shuffled;
    int32_t moved = 0;
    for (int32_t i = 0; i < count; ++i) {
        original.insert(LabOf(before, i));
        shuffled.insert(LabOf(after, i));
        EXPECT_EQ(NameOf(after, i), NameOf(before, i)) << i;
        if (LabOf(after, i) != LabOf(before, i)) ++moved;
    }
    EXPECT_EQ(original, shuffled);
    EXPECT_GT(moved, 0);
    before->Release();
}

TEST_F(PatchTools, ChaotifySplitsTwinsAndLeavesAFarApartChartAlone)
{
    const struct {
        std::vector<Lab> colours;
        bool changes;
    } cases[] = {
        // Two equal neighbours: one of them moves away.
        {{{10, 0, 0}, {10, 0, 0}, {50, 0, 0}, {90, 0, 0}, {30, 0, 0}, {70, 0, 0}}, true},
        // Every pair of neighbours is as far apart as any exchange could make it.
        {{{0, 0, 0}, {100, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 0}}, false},
        // Too few patches to exchange anything.
        {{{10, 0, 0}, {10, 0, 0}}, false},
        {{{10, 0, 0}}, false},
    };
    for (const auto& c : cases) {
        TTestChartDialog* window = OpenWindowOn(PatchLabChart(c.colours, 1));
        ASSERT_EQ(PatchSend(window, kChaotify), kStatusCancelled);
        auto* filter = FilterOf<TChaotifyPI>(window);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
        THandleColor* after = window->GetDocument();
        bool changed = false;
        for (size_t i = 0; i < c.colours.size(); ++i) changed = changed || LabOf(after, int32_t(i)) != c.colours[i];
        EXPECT_EQ(changed, c.changes) << c.colours.size();
        if (c.changes) {
            EXPECT_GT(SmallestNeighbourDistance(after), 0);
        }
        CloseAllDocumentWindows();
    }
}

// Keeps the working copy's Lab values of the first step and shuffles nothing.
class LabCapture : public TChaotifyPI {
public:
    StatusCode ShuffleStep(THandleColor*, THandleColor* lab) override
    {
        for (int32_t i = 0; i < lab->GetCount(); ++i) labs.push_back(LabOf(lab, i));
        return kStatusGeneralError;
    }
    std::vector<Lab> labs;
};

// A profile for RGB data converts an RGB chart through it (absolute
// colorimetric, as LittleCMS converts); given a Lab chart it is not used (the
// box says so) instead of reading L*a*b* as RGB.
TEST_F(PatchTools, ChaotifyConvertsThroughItsProfileOnlyForItsOwnKindOfData)
{
    const char* srgb = "/usr/share/color/icc/colord/sRGB.icc";
    if (!std::filesystem::exists(srgb)) GTEST_SKIP() << "colord-data is not installed";
    std::filesystem::create_directories(folder.File("profile"));
    std::filesystem::copy_file(srgb, folder.File("profile/Chaotify.icc"));
    TChaotifyPI::SetProfileFolder(folder.File("profile").c_str());

    for (const ColorDataType type : {kColorRGB, kColorLab}) {
        std::vector<Lab> colours = {{250, 10, 10}, {250, 10, 10}, {10, 200, 30}, {30, 30, 200}, {128, 128, 128}};
        THandleTC* chart = PatchLabChart(colours, 1);
        ASSERT_EQ(chart->SetColorDataType(type), kStatusOk);
        TTestChartDialog* window = OpenWindowOn(chart);
        auto* filter = new LabCapture;
        filter->Retain();
        ASSERT_EQ(window->AttachFilter(filter, false), kStatusOk);
        MessageBoxes::shown.clear();
        EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
        EXPECT_EQ(MessageBoxes::shown.size(), type == kColorRGB ? 0u : 1u);
        ASSERT_EQ(filter->labs.size(), colours.size());
        if (type == kColorRGB) {
            cmsHPROFILE rgb = cmsOpenProfileFromFile(srgb, "r");
            cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
            cmsHTRANSFORM transform =
                cmsCreateTransform(rgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
            ASSERT_NE(transform, nullptr);
            double worst = 0;
            for (size_t i = 0; i < colours.size(); ++i) {
                const double in[3] = {colours[i][0] / 255, colours[i][1] / 255, colours[i][2] / 255};
                cmsCIELab out;
                cmsDoTransform(transform, in, &out, 1);
                worst = std::max(worst, PatchDeltaE(filter->labs[i], {out.L, out.a, out.b}));
            }
            EXPECT_LT(worst, 0.1);
            cmsDeleteTransform(transform);
            cmsCloseProfile(rgb);
            cmsCloseProfile(lab);
        } else {
            EXPECT_EQ(filter->labs, colours);
        }
        filter->Release();
        CloseAllDocumentWindows();
    }
}

// ---- reshaping --------------------------------------------------------------

TEST_F(PatchTools, ImageOfTheDocumentsSizeWritesTheSizeBack)
{
    std::vector<Lab> colours;
    for (int i = 0; i < 12 * 22; ++i) colours.push_back({double(i % 100), double(i % 41) - 20, double(i % 23) - 11});
    TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, 22));
    ASSERT_EQ(window->GetDocument()->GetWidth(), 12);
    ASSERT_EQ(PatchSend(window, kChangeType, kChangeTypePicture), kStatusCancelled);
    auto* filter = FilterOf<TChangeTypePI>(window);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->TargetKind(), kChangeTypePicture);
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk); // "Enable" runs it
    EXPECT_EQ(Text(filter, 7), "  22");
    EXPECT_EQ(Text(filter, 8), "  12");
    THandleColor* picture = window->GetDocument();
    ASSERT_NE(picture->GetImage(), nullptr);
    ASSERT_EQ(picture->GetWidth(), 12);
    ASSERT_EQ(picture->GetHeight(), 22);
    THandleColor* source = window->GetFilterSource();
    double worst = 0;
    for (int32_t x = 0; x < 12; ++x)
        for (int32_t y = 0; y < 22; ++y) {
            const Lab expected = LabOf(source, source->IndexFromPosition(x, y));
            const Lab got = LabOf(picture, picture->IndexFromPosition(x, y));
            worst = std::max(worst, PatchDeltaE(expected, got));
        }
    // Eight bits per sample.
    EXPECT_LT(worst, 0.5);
}

TEST_F(PatchTools, FewerColumnsTakeTheNearestSourceColumns)
{
    std::vector<Lab> colours;
    for (int i = 0; i < 20; ++i) colours.push_back({double(i), 0, 0});
    TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, 2));
    ASSERT_EQ(window->GetDocument()->GetWidth(), 10);
    ASSERT_EQ(PatchSend(window, kChangeType, kChangeTypeChart), kStatusCancelled);
    auto* filter = FilterOf<TChangeTypePI>(window);
    ASSERT_NE(filter, nullptr);
    filter->SetItemText(7, "2");
    filter->SetItemText(8, "4");
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    THandleColor* result = window->GetDocument();
    THandleColor* source = window->GetFilterSource();
    ASSERT_EQ(result->GetWidth(), 4);
    ASSERT_EQ(result->GetHeight(), 2);
    const int32_t columns[] = {1, 3, 6, 8};
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 2; ++y)
            EXPECT_EQ(LabOf(result, result->IndexFromPosition(x, y)),
                      LabOf(source, source->IndexFromPosition(columns[x], y)))
                << x << "," << y;
    // A size beyond the layout's 16 bits, or below 0, is refused before anything is made.
    for (const char* height : {"-1", "40000"}) {
        filter->SetItemText(7, height);
        EXPECT_EQ(filter->Apply(), kStatusIllegalArgument) << height;
        EXPECT_EQ(window->GetDocument()->GetCount(), 20) << height;
    }
}

TEST_F(PatchTools, SwapAndMirrorMovePatchesByPosition)
{
    std::vector<Lab> colours;
    for (int i = 0; i < 6; ++i) colours.push_back({double(10 * i), 0, 0});
    const struct {
        int32_t command;
        int32_t rowLength;
        int32_t width, height;
    } cases[] = {{kSwap, 2, 2, 3}, {kMirror, 2, 3, 2}, {kMirror, 6, 1, 6}};
    for (const auto& c : cases) {
        TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, c.rowLength));
        THandleColor* source = window->GetDocument()->Clone();
        EXPECT_EQ(PatchSend(window, c.command), kStatusOk);
        // Filters without a window run once and go.
        EXPECT_EQ(window->GetFilter(), nullptr);
        THandleColor* result = window->GetDocument();
        ASSERT_EQ(result->GetWidth(), c.width);
        ASSERT_EQ(result->GetHeight(), c.height);
        for (int32_t x = 0; x < source->GetWidth(); ++x)
            for (int32_t y = 0; y < source->GetHeight(); ++y) {
                const int32_t to = c.command == kSwap ? result->IndexFromPosition(y, x)
                                                      : result->IndexFromPosition(source->GetWidth() - 1 - x, y);
                EXPECT_EQ(LabOf(result, to), LabOf(source, source->IndexFromPosition(x, y)));
            }
        source->Release();
        CloseAllDocumentWindows();
    }
}

// ---- Find Region --------------------------------------------------------------

class FindRegion : public PatchTools {
protected:
    TCSearchPI* Open(const char* reference, const char* range)
    {
        PropertyList* prefs = PListGetOrAddList(UiMainPrefs(), kFindRegionPrefs);
        PListSetString(prefs, kFindRegionReferenceKey, reference);
        PListSetString(prefs, kFindRegionRangeKey, range);
        window = OpenFile(kFogra39);
        if (window == nullptr) return nullptr;
        EXPECT_EQ(PatchSend(window, kFindRegion), kStatusCancelled);
        return FilterOf<TCSearchPI>(window);
    }
    std::set<int32_t> Selected()
    {
        std::set<int32_t> selected;
        for (int32_t i = 0; i < window->GetDocument()->GetCount(); ++i) {
            bool on = false;
            if (window->IsSelected(i, &on) == kStatusOk && on) selected.insert(i);
        }
        return selected;
    }
    TTestChartDialog* window = nullptr;
};

TEST_F(FindRegion, SelectsThePatchesInsideTheRegion)
{
    const std::vector<Lab> lab = PatchLcmsLab(kFogra39);
    const Lab grey{50, 0, 0};
    const struct {
        const char* range;
        std::function<bool(const Lab&)> inside;
    } cases[] = {
        {"10", [&](const Lab& v) { return PatchDeltaE(v, grey) <= 10; }},
        {"10 -1 -1", [](const Lab& v) { return v[0] >= 40 && v[0] <= 60; }},
    };
    for (const auto& c : cases) {
        TCSearchPI* filter = Open("50 0 0", c.range);
        if (filter == nullptr) GTEST_SKIP() << "icc-profiles-free is not installed";
        ASSERT_EQ(lab.size(), size_t(window->GetDocument()->GetCount()));
        EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
        std::set<int32_t> expected;
        for (size_t i = 0; i < lab.size(); ++i)
            if (c.inside(lab[i])) expected.insert(int32_t(i));
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Selected(), expected) << c.range;
        // The colours stay.
        EXPECT_TRUE(Same(LabOf(window->GetDocument(), 7), lab[7]));
        filter->ItemHit(nullptr, 1);
        // The fields are remembered for the next time.
        EXPECT_STREQ(PListGetString(PListGetList(UiMainPrefs(), kFindRegionPrefs), kFindRegionRangeKey, ""), c.range);
        CloseAllDocumentWindows();
    }
}

TEST_F(FindRegion, InvertedWithRemoveKeepsTheOutsidePatchesWithTheirNames)
{
    TCSearchPI* filter = Open("50 0 0", "10");
    if (filter == nullptr) GTEST_SKIP() << "icc-profiles-free is not installed";
    THandleColor* source = window->GetDocument()->Clone();
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    EXPECT_EQ(filter->ItemHit(nullptr, 9), kStatusOk);
    EXPECT_EQ(filter->ItemHit(nullptr, 10), kStatusOk);
    THandleColor* result = window->GetDocument();
    int32_t next = 0;
    for (int32_t i = 0; i < source->GetCount(); ++i) {
        if (PatchDeltaE(LabOf(source, i), {50, 0, 0}) <= 10) continue;
        ASSERT_LT(next, result->GetCount());
        EXPECT_EQ(LabOf(result, next), LabOf(source, i));
        EXPECT_EQ(NameOf(result, next), NameOf(source, i));
        ++next;
    }
    EXPECT_EQ(next, result->GetCount());
    EXPECT_LT(next, source->GetCount());
    source->Release();
}

TEST_F(FindRegion, WithoutTheWindowsOperationTheRunFails)
{
    TCSearchPI* filter = Open("50 0 0", "10");
    if (filter == nullptr) GTEST_SKIP() << "icc-profiles-free is not installed";
    const FilterDocumentWindowOps* installed = FilterSetDocumentWindowOps(nullptr);
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusNotDefined);
    FilterSetDocumentWindowOps(installed);
}

// ---- the patch selector ---------------------------------------------------------

TEST_F(PatchTools, PatchSelectorReplacesEachPatchByItsNearestSourcePatch)
{
    TTestChartDialog* window = OpenFile(kFogra39);
    if (window == nullptr || !std::filesystem::exists(kPatchFogra40)) GTEST_SKIP() << "icc-profiles-free is not installed";
    // Attached without running: the document is untouched until a list is chosen.
    EXPECT_EQ(PatchSend(window, kSelectPatches), kStatusOk);
    auto* filter = FilterOf<TCSubsetPI>(window);
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->IsItemEnabled(6));
    const std::vector<Lab> document = PatchLcmsLab(kFogra39), list = PatchLcmsLab(kPatchFogra40);
    ASSERT_EQ(filter->SetSource(kPatchFogra40), kStatusOk);
    EXPECT_EQ(Text(filter, 7), "FOGRA40L.ti3");
    EXPECT_TRUE(filter->IsItemEnabled(6));
    double largest = 0;
    for (size_t i = 0; i < document.size(); ++i) {
        size_t nearest = 0;
        for (size_t j = 1; j < list.size(); ++j)
            if (PatchDeltaE(document[i], list[j]) < PatchDeltaE(document[i], list[nearest])) nearest = j;
        largest = std::max(largest, PatchDeltaE(document[i], list[nearest]));
        ASSERT_TRUE(Same(LabOf(window->GetDocument(), int32_t(i)), list[nearest])) << i;
    }
    double shown = 0;
    ASSERT_EQ(std::sscanf(Text(filter, 13).c_str(), "Deviation: %lf", &shown), 1) << Text(filter, 13);
    EXPECT_NEAR(shown, largest, 1e-5 * largest);

    // A destination list of another patch count is refused and not named.
    std::vector<Lab> few(10, Lab{50, 0, 0});
    THandleTC* small = PatchLabChart(few, 10);
    ASSERT_EQ(DataSetSaveFile(small->GetDataSet(), nullptr, folder.File("ten.txt").c_str()), kStatusOk);
    small->Release();
    EXPECT_EQ(filter->SetDestination(folder.File("ten.txt").c_str()), kStatusChartPatchCount);
    EXPECT_EQ(Text(filter, 8), "");
    EXPECT_EQ(filter->GetDestinationSet(), nullptr);
}

// A file dropped on a button chooses that list; dropped elsewhere, nothing.
StatusCode DropOn(TDialog* dialog, int16_t item, const char* path)
{
    GfxRect rect{};
    if (item != 0) dialog->GetItemRect(item, &rect);
    // The event owns its drop record.
    auto* drop = new KelFileDrop{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, {path}};
    if (item == 0) drop->x = drop->y = 1;
    TKelEvent event;
    event.kind = kKelEventDropFiles;
    event.SetParameter(reinterpret_cast<intptr_t>(drop));
    return dialog->HandleDroppedFile(&event, path);
}

TEST_F(PatchTools, PatchSelectorShowsNoDeviationForASubset)
{
    TTestChartDialog* window = OpenFile(kPatchFogra40);
    if (window == nullptr) GTEST_SKIP() << "icc-profiles-free is not installed";
    EXPECT_EQ(PatchSend(window, kSelectPatches), kStatusOk);
    auto* filter = FilterOf<TCSubsetPI>(window);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(DropOn(filter, 0, kPatchFogra40), kStatusOk);
    EXPECT_EQ(filter->GetSourceSet(), nullptr);
    EXPECT_EQ(DropOn(filter, 4, kPatchFogra40), kStatusOk);
    ASSERT_NE(filter->GetSourceSet(), nullptr);
    EXPECT_EQ(Text(filter, 13), "Deviation: 0");
    EXPECT_EQ(DropOn(filter, 5, kPatchFogra40), kStatusOk);
    EXPECT_EQ(Text(filter, 8), "FOGRA40L.ti3");
}

// The lists are read as any measurement file, CXF included: the dialog that
// chooses them lists every one of them.
TEST_F(PatchTools, PatchSelectorListChoosersOfferEveryFileTheReaderTakes)
{
    TTestChartDialog* window = OpenFile(kFogra39);
    if (window == nullptr) GTEST_SKIP() << "icc-profiles-free is not installed";
    EXPECT_EQ(PatchSend(window, kSelectPatches), kStatusOk);
    auto* filter = FilterOf<TCSubsetPI>(window);
    ASSERT_NE(filter, nullptr);
    for (int16_t item : {4, 5}) {
        SCOPED_TRACE(item);
        ChosenFile none("");
        ChosenFile::filters.clear();
        EXPECT_EQ(filter->ItemHit(nullptr, item), kStatusCancelled);
        ExpectEveryMeasurementFileOffered(ChosenFile::filters);
    }
}

// Values of different spaces are compared only when both are colorimetric.
TEST_F(PatchTools, PatchSelectorConvertsColorimetricDocumentsOnly)
{
    std::vector<Lab> colours = {{50, 10, 10}, {70, -20, 5}, {30, 0, -30}};
    THandleTC* list = PatchLabChart(colours, 3);
    ASSERT_EQ(DataSetSaveFile(list->GetDataSet(), nullptr, folder.File("list.txt").c_str()), kStatusOk);
    list->Release();
    for (const ColorDataType type : {kColorXYZ, kColorRGB}) {
        const std::vector<Lab> near = {{70, -20, 5}, {31, 1, -29}};
        THandleTC* chart = PatchLabChart(near, 2);
        ASSERT_EQ(chart->SetColorDataType(type), kStatusOk);
        for (int32_t i = 0; type == kColorXYZ && i < 2; ++i) {
            ColorValue xyz{};
            ASSERT_EQ(ColorConvert(kColorLab, ColorValue{{near[i][0], near[i][1], near[i][2]}, kColorLab}, kColorXYZ,
                                   xyz.values),
                      kStatusOk);
            chart->SetColor(i, xyz);
        }
        TTestChartDialog* window = OpenWindowOn(chart);
        EXPECT_EQ(PatchSend(window, kSelectPatches), kStatusOk);
        auto* filter = FilterOf<TCSubsetPI>(window);
        ASSERT_NE(filter, nullptr);
        const StatusCode status = filter->SetSource(folder.File("list.txt").c_str());
        if (type == kColorXYZ) {
            ASSERT_EQ(status, kStatusOk);
            EXPECT_EQ(LabOf(window->GetDocument(), 0), colours[1]);
            EXPECT_EQ(LabOf(window->GetDocument(), 1), colours[2]);
        } else {
            EXPECT_EQ(status, kStatusIllegalColorType);
            EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorRGB);
        }
        CloseAllDocumentWindows();
    }
}

// ---- Delete Near Patches ----------------------------------------------------------

TEST_F(PatchTools, DeleteNearPatchesZeroesThePatchesWithinTheBand)
{
    TTestChartDialog* reference = OpenFile(kPatchFogra40);
    if (reference == nullptr) GTEST_SKIP() << "icc-profiles-free is not installed";
    reference->SetTitle("Reference");
    TTestChartDialog* window = OpenFile(kFogra39);
    ASSERT_NE(window, nullptr);
    ChosenWindow chosen;
    ChosenWindow::title = "Reference";
    EXPECT_EQ(PatchSend(window, kDeleteNear), kStatusCancelled);
    auto* filter = FilterOf<TDeleteNearPatchesPI>(window);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(Text(filter, 5), "min");
    EXPECT_EQ(Text(filter, 6), "max");
    EXPECT_EQ(Text(filter, 14), "20.00");
    filter->SetItemText(13, "1");
    filter->SetItemText(14, "1.5");
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    const std::vector<Lab> document = PatchLcmsLab(kFogra39), list = PatchLcmsLab(kPatchFogra40);
    int32_t zeroed = 0;
    for (size_t i = 0; i < document.size(); ++i) {
        // Distances this close to the band's ends are decided by rounding alone.
        bool near = false, edge = false;
        for (const Lab& other : list) {
            const double d = PatchDeltaE(document[i], other);
            near = near || (d >= 1 && d <= 1.5);
            edge = edge || std::fabs(d - 1) < 1e-9 || std::fabs(d - 1.5) < 1e-9;
        }
        if (edge) continue;
        const Lab expected = near ? Lab{0, 0, 0} : document[i];
        EXPECT_TRUE(Same(LabOf(window->GetDocument(), int32_t(i)), expected)) << i;
        zeroed += near ? 1 : 0;
    }
    EXPECT_GT(zeroed, 0);
    EXPECT_LT(zeroed, int32_t(document.size()));
}

TEST_F(PatchTools, DeleteNearPatchesWithoutBandZeroesEqualColoursOnly)
{
    OpenWindowOn(PatchLabChart({{50, 10, 10}, {20, 0, 0}}, 2), "Reference");
    TTestChartDialog* window = OpenWindowOn(PatchLabChart({{50, 10, 10}, {50, 10, 10.001}, {20, 0, 0}, {21, 0, 0}}, 4));
    ChosenWindow chosen;
    ChosenWindow::title = "Reference";
    EXPECT_EQ(PatchSend(window, kDeleteNear), kStatusCancelled);
    auto* filter = FilterOf<TDeleteNearPatchesPI>(window);
    ASSERT_NE(filter, nullptr);
    filter->SetItemText(14, "0");
    EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    const Lab zero{0, 0, 0};
    EXPECT_EQ(LabOf(window->GetDocument(), 0), zero);
    EXPECT_EQ(LabOf(window->GetDocument(), 1), (Lab{50, 10, 10.001}));
    EXPECT_EQ(LabOf(window->GetDocument(), 2), zero);
    EXPECT_EQ(LabOf(window->GetDocument(), 3), (Lab{21, 0, 0}));

    // No reference chosen: no filter.
    ChosenWindow::title = "";
    EXPECT_EQ(PatchSend(window, kDeleteNear), kStatusCancelled);
    EXPECT_EQ(window->GetFilter(), nullptr);
}

// The document's own window as reference: a patch is not near itself, only
// near the other patches of the document.
TEST_F(PatchTools, DeleteNearPatchesWithTheDocumentItselfAsReference)
{
    const std::vector<Lab> colours = {{50, 10, 10}, {50, 10, 10.001}, {20, 0, 0}, {80, 0, 0}, {80, 0, 0}};
    for (const auto& [max, zeroed] : {std::pair<const char*, std::vector<bool>>{"20", {true, true, false, true, true}},
                                      {"0", {false, false, false, true, true}}}) {
        SCOPED_TRACE(std::string("max ") + max);
        TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, 5), "Itself");
        ChosenWindow chosen;
        ChosenWindow::title = "Itself";
        EXPECT_EQ(PatchSend(window, kDeleteNear), kStatusCancelled);
        auto* filter = FilterOf<TDeleteNearPatchesPI>(window);
        ASSERT_NE(filter, nullptr);
        filter->SetItemText(14, max);
        EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
        const Lab zero{0, 0, 0};
        for (size_t i = 0; i < colours.size(); ++i)
            EXPECT_EQ(LabOf(window->GetDocument(), int32_t(i)), zeroed[i] ? zero : colours[i]) << i;
        CloseAllDocumentWindows();
    }
}

// ---- the scripted filter ----------------------------------------------------------

class LuaFilter : public PatchTools {
protected:
    void SetUp() override
    {
        PatchTools::SetUp();
        std::filesystem::create_directories(folder.File("shipped"));
        FilterScriptStore().SetFolder(folder.File("user").c_str(), folder.File("shipped").c_str());
        FilterScriptStore().Scan();
        ScriptInstallFilterHooks();
    }
    void TearDown() override
    {
        FilterSetScriptHooks(nullptr);
        PatchTools::TearDown();
    }
    void Ship(const char* name, const char* text)
    {
        std::ofstream(folder.File(std::string("shipped/") + name)) << text;
        FilterScriptStore().Scan();
    }
    TLUAFilter* Open(TTestChartDialog* on)
    {
        EXPECT_EQ(PatchSend(on, kLua), kStatusCancelled);
        return FilterOf<TLUAFilter>(on);
    }
    std::string UserFile(const char* name)
    {
        std::ifstream file(folder.File(std::string("user/") + name));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

constexpr const char* kInvertLightness =
    "function dofilter(s, d)\n"
    "  for i = 0, getcount(s) - 1 do local c = {}; getcolor(s, i, c); c[0] = 100 - c[0]; setcolor(d, i, c) end\n"
    "end\n";

TEST_F(LuaFilter, AScriptSetsLightnessTo100MinusLightness)
{
    std::vector<Lab> colours = {{20, 5, -5}, {60, 0, 10}, {95, -3, 2}};
    TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, 3));
    TLUAFilter* filter = Open(window);
    ASSERT_NE(filter, nullptr);
    // An empty store offers "Default" with an empty text.
    EXPECT_STREQ(filter->CurrentName(), "Default");
    EXPECT_EQ(Text(filter, 5), "");
    filter->SetItemText(5, kInvertLightness);
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    for (size_t i = 0; i < colours.size(); ++i) {
        const Lab got = LabOf(window->GetDocument(), int32_t(i));
        EXPECT_DOUBLE_EQ(got[0], 100 - colours[i][0]);
        EXPECT_EQ(got[1], colours[i][1]);
    }
    // The text was stored under its name.
    EXPECT_EQ(UserFile("Default"), kInvertLightness);
    EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    EXPECT_STREQ(PListGetString(UiMainPrefs(), kPrefCurrentFilterScript, ""), "Default");
}

TEST_F(LuaFilter, AFailingScriptLeavesTheDocumentWithItsStatus)
{
    std::vector<Lab> colours = {{20, 5, -5}, {60, 0, 10}};
    const struct {
        const char* text;
        StatusCode status;
    } cases[] = {
        {"this is no Lua", kStatusMiscError},
        {"error('stop')", kStatusMiscError},
        {"x = 1", kStatusKeywordNotFound},
        {"function dofilter(s, d) error('inside') end", kStatusMiscError},
    };
    for (const auto& c : cases) {
        TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, 2));
        TLUAFilter* filter = Open(window);
        ASSERT_NE(filter, nullptr);
        // A good run first, so that a failing one has a result to take back.
        filter->SetItemText(5, kInvertLightness);
        EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
        filter->SetItemText(5, c.text);
        EXPECT_EQ(filter->ItemHit(nullptr, 6), c.status) << c.text;
        for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(LabOf(window->GetDocument(), int32_t(i)), colours[i]);
        // dofilter never outlives a run.
        ASSERT_EQ(ScriptRunText("defined = dofilter ~= nil"), kStatusOk);
        ASSERT_EQ(ScriptRunFilterText("assert(not defined)"), kStatusOk) << c.text;
        filter->ItemHit(nullptr, 2);
        CloseAllDocumentWindows();
    }
}

// A clock that moves 20 ms each time it is read, so that a script seems to
// run for seconds at once.
class RunningClock : public QtPlatformServices {
public:
    RunningClock() { PlatformInstall(this); }
    ~RunningClock() override { PlatformInstall(nullptr); }
    uint64_t TickCount() override { return now += 20; }
    uint64_t now = 1000;
};

TStdProgressDlg* OpenProgress()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object)) {
        auto* progress = dynamic_cast<TStdProgressDlg*>(object);
        if (progress != nullptr && progress->IsOpen() && !progress->IsMarkedForDeletion()) return progress;
    }
    return nullptr;
}

// presscancel(): the user presses Cancel of the progress display, when it shows.
int gCancelsPressed = 0;
int PressCancel(lua_State* state)
{
    TStdProgressDlg* progress = OpenProgress();
    if (progress != nullptr) {
        progress->ItemHit(nullptr, 2);
        ++gCancelsPressed;
    }
    lua_pushboolean(state, progress != nullptr);
    return 1;
}

// A filter (or script) that never ends shows the progress display once it
// has run a moment; Cancel there stops it at once, even inside pcall, and
// the document keeps its colours.
TEST_F(LuaFilter, ARunThatNeverEndsShowsProgressAndStopsOnCancel)
{
    RunningClock clock;
    std::vector<Lab> colours = {{20, 5, -5}, {60, 0, 10}};
    TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, 2));
    TLUAFilter* filter = Open(window);
    ASSERT_NE(filter, nullptr);
    lua_register(ScriptGetState(), "presscancel", PressCancel);
    // A good run first, so that a cancelled one has a result to take back.
    filter->SetItemText(5, kInvertLightness);
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    // Endless as far as the user can tell (a few seconds without a cancel).
    const char* endless =
        "  for k = 1, 2 do\n"
        "    pcall(function() local n = 0 while n < 5000000 do n = n + 1 if n % 5000 == 0 then presscancel() end end end)\n"
        "    after = true\n"
        "  end\n";
    const std::string inFilter = std::string("function dofilter(s, d)\n"
                                             "  for i = 0, getcount(s) - 1 do local c = {}; getcolor(s, i, c);"
                                             " c[0] = 0; setcolor(d, i, c) end\n") +
                                 endless + "end\n";
    for (const std::string& text : {inFilter, std::string(endless)}) {
        gCancelsPressed = 0;
        filter->SetItemText(5, text.c_str());
        EXPECT_EQ(filter->ItemHit(nullptr, 6), kStatusCancelled) << text;
        EXPECT_EQ(gCancelsPressed, 1);
        EXPECT_EQ(OpenProgress(), nullptr) << "the display closes with the run";
        for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(LabOf(window->GetDocument(), int32_t(i)), colours[i]);
        EXPECT_EQ(ScriptRunFilterText("assert(after == nil)"), kStatusOk) << "the script ran on after the cancel";
    }
    // The script dialog's runs stop the same way.
    gCancelsPressed = 0;
    EXPECT_EQ(ScriptRunText(endless), kStatusCancelled);
    EXPECT_EQ(gCancelsPressed, 1);
    // A short run shows nothing and runs as before.
    filter->SetItemText(5, kInvertLightness);
    EXPECT_EQ(filter->ItemHit(nullptr, 6), kStatusOk);
    EXPECT_EQ(OpenProgress(), nullptr);
    EXPECT_DOUBLE_EQ(LabOf(window->GetDocument(), 0)[0], 80);
    filter->ItemHit(nullptr, 2);
}

TEST_F(LuaFilter, ScriptsAreSwitchedCreatedAndChosenByName)
{
    Ship("A", "-- a\n");
    Ship("B", "-- b\n");
    PListSetString(UiMainPrefs(), kPrefCurrentFilterScript, "A");
    TTestChartDialog* window = OpenWindowOn(PatchLabChart({{50, 0, 0}}, 1));
    TLUAFilter* filter = Open(window);
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(filter->CurrentName(), "A");
    EXPECT_EQ(Text(filter, 5), "-- a\n");

    // Switching stores the edited text of the script left.
    filter->SetItemText(5, "-- a, edited\n");
    Choose(filter, 7, 2);
    EXPECT_STREQ(filter->CurrentName(), "B");
    EXPECT_EQ(Text(filter, 5), "-- b\n");
    EXPECT_EQ(UserFile("A"), "-- a, edited\n");

    ModalScript modal;
    // An existing name switches to that script.
    ModalScript::answers = {ModalScript::Text("A")};
    EXPECT_EQ(filter->ItemHit(nullptr, 8), kStatusOk);
    EXPECT_STREQ(filter->CurrentName(), "A");
    EXPECT_EQ(Text(filter, 5), "-- a, edited\n");
    EXPECT_EQ(FilterScriptStore().GetCount(), 2);
    // A new name is a new empty script.
    ModalScript::answers = {ModalScript::Text("C")};
    EXPECT_EQ(filter->ItemHit(nullptr, 8), kStatusOk);
    EXPECT_STREQ(filter->CurrentName(), "C");
    EXPECT_EQ(Text(filter, 5), "");
    EXPECT_EQ(FilterScriptStore().GetCount(), 3);
    // A name that leaves the folder is refused.
    ModalScript::answers = {ModalScript::Text("../x")};
    EXPECT_EQ(filter->ItemHit(nullptr, 8), kStatusIllegalArgument);
    EXPECT_STREQ(filter->CurrentName(), "C");
    EXPECT_FALSE(std::filesystem::exists(folder.File("x")));
    // Cancel.
    ModalScript::answers.clear();
    EXPECT_EQ(filter->ItemHit(nullptr, 8), kStatusCancelled);
    filter->ItemHit(nullptr, 2);
}

TEST_F(LuaFilter, APreferenceNamingADeletedScriptFallsBackToDefault)
{
    Ship("A", "-- a\n");
    PListSetString(UiMainPrefs(), kPrefCurrentFilterScript, "Gone");
    TLUAFilter* filter = Open(OpenWindowOn(PatchLabChart({{50, 0, 0}}, 1)));
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(filter->CurrentName(), "Default");
    filter->ItemHit(nullptr, 2);
}

// ---- the windows ------------------------------------------------------------------

TEST_F(PatchTools, WindowsLookAsStored)
{
    std::filesystem::create_directories(folder.File("shipped"));
    FilterScriptStore().SetFolder(folder.File("user").c_str(), folder.File("shipped").c_str());
    std::ofstream(folder.File("shipped/Default")) << kInvertLightness;
    FilterScriptStore().Scan();
    OpenWindowOn(PatchLabChart({{50, 10, 10}, {20, 0, 0}}, 2), "Reference");
    std::vector<Lab> colours;
    for (int i = 0; i < 12; ++i) colours.push_back({double(8 * i), 0, 0});
    TTestChartDialog* window = OpenWindowOn(PatchLabChart(colours, 3));
    ChosenWindow chosen;
    ChosenWindow::title = "Reference";
    const struct {
        int32_t command;
        intptr_t argument;
        const char* name;
    } shots[] = {
        {kChaotify, 0, "872.png"},    {kChangeType, kChangeTypePicture, "321.png"},
        {kFindRegion, 0, "317.png"},  {kSelectPatches, 0, "876.png"},
        {kDeleteNear, 0, "302-delete-near.png"}, {kLua, 0, "893.png"},
    };
    for (const auto& shot : shots) {
        PatchSend(window, shot.command, shot.argument);
        auto* filter = window->GetFilter();
        ASSERT_NE(filter, nullptr) << shot.name;
        QCoreApplication::processEvents();
        EXPECT_TRUE(LooksAsStored(filter, shot.name)) << shot.name;
        filter->Cancel();
        filter->Close();
        QCoreApplication::processEvents();
    }
}

// ---- patches moved whole --------------------------------------------------------
//
// The filters and window commands that move, transpose, resample, shuffle,
// frame or remove patches of a measured chart: saved and read back, every row
// still pairs a patch's name, device values and measurement. A set of colours
// only saves as it did, and spectra, which these moves cannot carry, are
// refused and the commands greyed.

struct MeasuredPatch {
    std::array<double, 4> cmyk;
    std::array<double, 3> lab;
};

// 36 measured patches in rows of 4 (9 x 4), each with a name of its own, its
// CMYK device values and its Lab measurement, all different.
std::string MeasuredChartText(std::map<std::string, MeasuredPatch>* patches)
{
    std::string text = "CGATS.17\r\nKELROWLENGTH\t4\r\nNUMBER_OF_FIELDS 9\r\nBEGIN_DATA_FORMAT\r\n"
                       "SAMPLE_ID SAMPLE_NAME CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\r\n"
                       "END_DATA_FORMAT\r\nNUMBER_OF_SETS 36\r\nBEGIN_DATA\r\n";
    for (int i = 0; i < 36; ++i) {
        const double c = 20 * (i / 6), m = 20 * (i % 6), k = 10 * (i % 4);
        const MeasuredPatch patch{{c, m, 0, k}, {95 - 0.4 * c - 0.3 * m - 0.5 * k, 0.75 * m - 0.25 * c, -0.5 * c - 0.25 * m}};
        const std::string name = "Ink" + std::to_string(int(c)) + "/" + std::to_string(int(m));
        (*patches)[name] = patch;
        char row[256];
        std::snprintf(row, sizeof row, "%d %s %g %g %g %g %.2f %.2f %.2f\r\n", i + 1, name.c_str(), c, m, 0.0, k,
                      patch.lab[0], patch.lab[1], patch.lab[2]);
        text += row;
    }
    return text + "END_DATA\r\n";
}

// A patch tool's result saved as measurement text and read back as the
// program reads a file.
class PatchesMovedWhole : public PatchTools {
protected:
    // Null when the save or the reading fails.
    THandleTC* SavedAndRead(TTestChartDialog* window, const std::string& name)
    {
        const std::string path = folder.File(name);
        EXPECT_EQ(window->SaveDocumentAs(path.c_str()), kStatusOk) << name;
        FileSpec spec;
        EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
        return THandleTC::OpenFile(&spec);
    }
};

// Answers a filter's window: OK, which applies and closes it.
void PressFilterOk(TTestChartDialog* window)
{
    TFilterDialog* filter = window->GetFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
}

TEST_F(PatchesMovedWhole, EverySavedRowKeepsItsNameDeviceValuesAndMeasurement)
{
    using Run = std::function<void(TTestChartDialog*, DocumentTestServices&)>;
    const auto send = [](int32_t command, intptr_t argument, StatusCode expected) -> Run {
        return [=](TTestChartDialog* window, DocumentTestServices&) {
            EXPECT_EQ(PatchSend(window, command, argument), expected);
        };
    };
    const struct Case {
        const char* name;
        Run run;
        int32_t count;   // patches of the result
        int32_t added;   // of them new patches (the calibration ring)
        bool moved;      // some named patch has another place
    } cases[] = {
        {"mirror", send(kMirror, 0, kStatusOk), 36, 0, true},
        {"swap rows and columns", send(kSwap, 0, kStatusOk), 36, 0, true},
        {"chaotify",
         [&](TTestChartDialog* window, DocumentTestServices& s) {
             send(kChaotify, 0, kStatusCancelled)(window, s);  // waits for OK
             PressFilterOk(window);
         },
         36, 0, true},
        {"spot colours of the same size",
         [&](TTestChartDialog* window, DocumentTestServices& s) {
             send(kChangeType, 1, kStatusCancelled)(window, s);
             PressFilterOk(window);
         },
         36, 0, false},
        {"spot colours of half the columns",
         [&](TTestChartDialog* window, DocumentTestServices& s) {
             send(kChangeType, 1, kStatusCancelled)(window, s);
             window->GetFilter()->SetItemText(7, "4");
             window->GetFilter()->SetItemText(8, "5");
             PressFilterOk(window);
         },
         20, 0, true},
        {"calibration ring added", send(kCalibration, 0, kStatusOk), 66, 30, true},
        {"calibration ring added and removed",
         [&](TTestChartDialog* window, DocumentTestServices& s) {
             send(kCalibration, 0, kStatusOk)(window, s);
             send(kCalibration, 1, kStatusOk)(window, s);
         },
         36, 0, false},
        {"find region, outside removed",
         [&](TTestChartDialog* window, DocumentTestServices& s) {
             PropertyList* prefs = PListGetOrAddList(UiMainPrefs(), kFindRegionPrefs);
             PListSetString(prefs, kFindRegionReferenceKey, "95 0 0");
             PListSetString(prefs, kFindRegionRangeKey, "40");
             send(kFindRegion, 0, kStatusCancelled)(window, s);
             TFilterDialog* filter = window->GetFilter();
             ASSERT_NE(filter, nullptr);
             EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
             EXPECT_EQ(filter->ItemHit(nullptr, 9), kStatusOk);
             PressFilterOk(window);
         },
         8, 0, true},
        {"two patches deleted",
         [&](TTestChartDialog* window, DocumentTestServices& s) {
             window->SetSelected(1, true);
             window->SetSelected(6, true);
             send(kDelete, 0, kStatusOk)(window, s);
         },
         34, 0, true},
        {"a block moved with the mouse",
         [](TTestChartDialog* window, DocumentTestServices& s) {
             window->SetSelected(1, true);
             MousePress(s, window, 1);
             MouseMove(s, window, 9);
             MouseRelease(s, window, 9);  // two columns on
         },
         36, 0, true},
    };
    // Each case on its own: a failed assertion ends that case only.
    const auto check = [&](const Case& c) {
        std::map<std::string, MeasuredPatch> patches;
        TTestChartDialog* window = OpenFileInWindow(folder.Write("measured.ti3", MeasuredChartText(&patches)));
        ASSERT_NE(window, nullptr);
        THandleColor* source = window->GetDocument()->Clone();
        c.run(window, services);
        EXPECT_EQ(window->GetFilter(), nullptr);

        THandleTC* saved = SavedAndRead(window, std::string(c.name) + ".ti3");
        ASSERT_NE(saved, nullptr);
        const ColorDataSet* device = saved->GetSecondDataSet();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(saved->GetCount(), c.count);
        ASSERT_EQ(DataSetGetCount(device), c.count);
        std::set<std::string> seen;
        int32_t added = 0, moved = 0;
        for (int32_t i = 0; i < c.count; ++i) {
            const std::string name = NameOf(saved, i);
            double lab[10] = {}, cmyk[10] = {};
            ASSERT_EQ(saved->GetColor(i, lab), kStatusOk);
            ASSERT_EQ(DataSetGetColor(device, i, cmyk), kStatusOk);
            const auto found = patches.find(name);
            if (found == patches.end()) {
                // A ring patch: a calibration colour under its place's label.
                const double total = cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3];
                EXPECT_TRUE(total == 100 || total == 120) << name << " " << total;
                ++added;
                continue;
            }
            EXPECT_TRUE(seen.insert(name).second) << name;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(cmyk[k], found->second.cmyk[size_t(k)], 1e-9) << name << " " << k;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(lab[k], found->second.lab[size_t(k)], 1e-6) << name << " " << k;
            if (i >= source->GetCount() || NameOf(source, i) != name) ++moved;
        }
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(moved > 0, c.moved) << moved;
        saved->Release();
        source->Release();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
        CloseAllDocumentWindows();
    }
}

// Colours alone: nothing travels beside them, the result is laid out as the
// filter says, and it saves exactly as a set made of the moved colours
// (layout labels and sample IDs of the new places).
TEST_F(PatchesMovedWhole, ASetOfColoursOnlySavesAsTheMovedColoursWould)
{
    const struct {
        int32_t command;
        int32_t rowLength;  // of the result
        std::function<int32_t(int32_t x, int32_t y)> from;  // the source patch at result place (x, y)
    } cases[] = {
        {kMirror, 4, [](int32_t x, int32_t y) { return (8 - x) * 4 + y; }},
        {kSwap, 9, [](int32_t x, int32_t y) { return y * 4 + x; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        THandleTC* colours = MakeLabDocument(36, 4);
        for (int32_t i = 0; i < 36; ++i) ASSERT_EQ(DataSetSetPatchName(colours->GetDataSet(), i, nullptr), kStatusOk);
        THandleTC* expected = MakeLabDocument(36, c.rowLength);
        for (int32_t i = 0; i < 36; ++i) {
            ASSERT_EQ(DataSetSetPatchName(expected->GetDataSet(), i, nullptr), kStatusOk);
            const LayoutPosition at = expected->PositionFromIndex(i);
            double values[10] = {};
            ASSERT_EQ(colours->GetColor(c.from(at.x, at.y), values), kStatusOk);
            ColorValue value{};
            std::copy(values, values + 10, value.values);
            value.type = kColorLab;
            ASSERT_EQ(expected->SetColor(i, value), kStatusOk);
        }
        ASSERT_EQ(DataSetSaveFile(expected->GetDataSet(), nullptr, folder.File("expected.txt").c_str()), kStatusOk);
        expected->Release();

        TTestChartDialog* window = OpenWindowOn(colours, "colours");
        ASSERT_EQ(PatchSend(window, c.command), kStatusOk);
        THandleColor* moved = window->GetDocument();
        ASSERT_EQ(DataSetSaveFile(moved->GetDataSet(), moved->GetSecondDataSet(), folder.File("moved.txt").c_str()),
                  kStatusOk);
        EXPECT_EQ(folder.Read("moved.txt"), folder.Read("expected.txt"));
        CloseAllDocumentWindows();
    }
}

// A set in a standard chart's form keeps no device values of its own: they
// are the chart's values of each patch's sample number, so the sample number
// travels with the measurement, and every saved row still pairs the chart's
// device values with the measurement made on that patch.
TEST_F(PatchesMovedWhole, InAStandardChartsFormTheSampleNumberTravelsWithItsMeasurement)
{
    for (int32_t command : {kMirror, kSwap}) {
        SCOPED_TRACE(command);
        THandleTC* chart = MakeLabDocument(36, 4);
        ColorDataSet* set = chart->GetDataSet();
        ASSERT_EQ(DataSetSetAttribute(set, "FORMAT", "IS12642"), kStatusOk);
        std::map<int32_t, std::vector<double>> measured;  // by sample number
        for (int32_t i = 0; i < 36; ++i) {
            ASSERT_EQ(DataSetSetPatchName(set, i, nullptr), kStatusOk);
            set->patches[i].sampleNumber = 101 + (i * 7) % 36;
            measured[set->patches[i].sampleNumber] = ColorOf(chart, i);
        }
        const std::string source = folder.File("standard.txt");
        ASSERT_EQ(DataSetSaveFile(set, nullptr, source.c_str()), kStatusOk);
        chart->Release();

        TTestChartDialog* window = OpenFileInWindow(source);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(PatchSend(window, command), kStatusOk);
        THandleTC* saved = SavedAndRead(window, "moved.txt");
        ASSERT_NE(saved, nullptr);
        const ColorDataSet* device = saved->GetSecondDataSet();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(saved->GetCount(), 36);
        std::set<int32_t> seen;
        int32_t moved = 0;
        for (int32_t i = 0; i < 36; ++i) {
            const int32_t sample = saved->GetDataSet()->patches[i].sampleNumber;
            ASSERT_EQ(measured.count(sample), 1u) << i << " " << sample;
            EXPECT_TRUE(seen.insert(sample).second) << sample;
            const std::vector<double> lab = ColorOf(saved, i);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(lab[size_t(k)], measured[sample][size_t(k)], 1e-6) << sample;
            double cmyk[10] = {}, expected[4] = {};
            ASSERT_EQ(DataSetGetColor(device, i, cmyk), kStatusOk);
            ASSERT_TRUE(ChartTableCmyk(kChartTableIso12642, sample, expected));
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(cmyk[k], expected[k], 1e-9) << sample;
            if (sample != 101 + (i * 7) % 36) ++moved;
        }
        EXPECT_GT(moved, 0);
        saved->Release();
        CloseAllDocumentWindows();
    }
}

// Spectra do not travel through the colour of a patch: the moving filters
// are greyed on a spectral set, and sent anyway (as a script may) they are
// refused with the document as it was.
TEST_F(PatchesMovedWhole, SpectraAreRefusedAndTheCommandsGreyed)
{
    auto* spectral = new THandleTC;
    ASSERT_EQ(spectral->Create(0, 4, 36, kColorSpkt), kStatusOk);
    for (int32_t i = 0; i < 36; ++i) {
        double spectrum[36];
        for (int b = 0; b < 36; ++b) spectrum[b] = 0.01 * ((i + b) % 90);
        ASSERT_EQ(spectral->SetSpectrum(i, spectrum), kStatusOk);
    }
    spectral->SetModified(0);
    TTestChartDialog* window = OpenWindowOn(spectral, "spectra");
    for (int32_t command : {kChangeType, kSwap, kMirror, kChaotify})
        EXPECT_FALSE(TestChartCommandEnabled(command, window->State(), nullptr)) << command;
    // Taking the ring off moves the value rows, spectra too.
    EXPECT_TRUE(TestChartCommandEnabled(kCalibration, window->State(), nullptr));

    const ColorDataSet* before = window->GetDocument()->GetDataSet();
    for (int32_t command : {kSwap, kMirror}) {
        EXPECT_EQ(PatchSend(window, command), kStatusIllegalColorType) << command;
        EXPECT_EQ(window->GetDocument()->GetDataSet(), before) << command;
        EXPECT_EQ(window->GetDocument()->IsModified(), 0) << command;
    }
}


// ---- standard charts' forms ---------------------------------------------------

// A real chart's measurements in a standard chart's form: TR002 (an ISO 12642
// chart) under "IS12642", FOGRA28L under "ECI2002". In that form a saved row
// takes its device values from the chart, by the patch's sample number. The
// ISO chart's layout leaves 60 places of its 38 x 26 rectangle empty; a text
// of the ECI form holds the whole chart. As an instrument writes it, the form
// holds the measurements only: the device values are the chart's alone.
struct StandardFormChart {
    const char* name;
    const char* path;
    const char* format;
    bool wholeChartOnly;
    bool measurementsOnly = false;
};
constexpr StandardFormChart kStandardFormCharts[] = {
    {"ISO 12642", "/usr/share/color/icc/TR002.ti3", "IS12642", false},
    {"ECI 2002", "/usr/share/color/icc/FOGRA28L.ti3", "ECI2002", true},
    {"ISO 12642, measurements only", "/usr/share/color/icc/TR002.ti3", "IS12642", false, true},
    {"ECI 2002, measurements only", "/usr/share/color/icc/FOGRA28L.ti3", "ECI2002", true, true},
};

// One row of a measurement file: CMYK device values, then L*, a*, b*.
using DeviceAndLab = std::array<double, 7>;

// The rows of a file as LittleCMS reads them; none when it refuses the file
// or a column is missing.
std::vector<DeviceAndLab> StandardFormLcmsRows(const std::string& path)
{
    std::vector<DeviceAndLab> rows;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    if (it8 == nullptr) return rows;
    const char* fields[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "LAB_L", "LAB_A", "LAB_B"};
    int columns[7] = {};
    for (int k = 0; k < 7; ++k) columns[k] = cmsIT8FindDataFormat(it8, fields[k]);
    const int count = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < count && *std::min_element(columns, columns + 7) >= 0; ++row) {
        DeviceAndLab values{};
        for (int k = 0; k < 7; ++k) values[size_t(k)] = cmsIT8GetDataRowColDbl(it8, row, columns[k]);
        rows.push_back(values);
    }
    cmsIT8Free(it8);
    return rows;
}

// The rows of a file as this program reads them back: the measurement and
// the document's device values.
std::vector<DeviceAndLab> StandardFormReadRows(const std::string& path)
{
    std::vector<DeviceAndLab> rows;
    FileSpec spec;
    EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    THandleTC* read = THandleTC::OpenFile(&spec);
    EXPECT_NE(read, nullptr) << path;
    if (read == nullptr) return rows;
    const ColorDataSet* device = read->GetSecondDataSet();
    EXPECT_NE(device, nullptr);
    for (int32_t i = 0; device != nullptr && i < read->GetCount() && i < DataSetGetCount(device); ++i) {
        double lab[kColorValueChannels] = {}, cmyk[kColorValueChannels] = {};
        EXPECT_EQ(read->GetColor(i, lab), kStatusOk);
        EXPECT_EQ(DataSetGetColor(device, i, cmyk), kStatusOk);
        rows.push_back({cmyk[0], cmyk[1], cmyk[2], cmyk[3], lab[0], lab[1], lab[2]});
    }
    EXPECT_EQ(int32_t(rows.size()), read->GetCount());
    read->Release();
    return rows;
}

// The rows that pair no row of the original. Each must hold the device
// values its command gives a patch the chart does not have: a calibration
// colour of the ring, the mid-range of the rectangle's fillers, or none
// (zeros, with a colour of zeros) where a place of the layout stays empty.
int32_t UnpairedRows(const std::vector<DeviceAndLab>& rows, const std::vector<DeviceAndLab>& original)
{
    const auto same = [](const DeviceAndLab& a, const DeviceAndLab& b, size_t count) {
        for (size_t k = 0; k < count; ++k)
            if (!(std::fabs(a[k] - b[k]) < 0.006)) return false;
        return true;
    };
    const DeviceAndLab added[] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {30, 30, 30, 30},
                                  {50, 50, 50, 50}};
    const DeviceAndLab empty{};
    int32_t unpaired = 0;
    for (const DeviceAndLab& row : rows) {
        if (std::any_of(original.begin(), original.end(), [&](const DeviceAndLab& o) { return same(o, row, 7); }))
            continue;
        ++unpaired;
        const bool given = same(empty, row, 7) || std::any_of(std::begin(added), std::end(added),
                                                              [&](const DeviceAndLab& a) { return same(a, row, 4); });
        EXPECT_TRUE(given) << row[0] << " " << row[1] << " " << row[2] << " " << row[3] << " with L* " << row[4];
    }
    return unpaired;
}

// A command of the chart window as a step of a table of cases: sent with its
// argument; sent with some patches selected first; or a filter's window
// answered with OK (the command itself waits for it).
using PatchRun = std::function<StatusCode(TTestChartDialog*)>;
PatchRun SendRun(int32_t command, intptr_t argument = 0)
{
    return [=](TTestChartDialog* window) { return PatchSend(window, command, argument); };
}
PatchRun SelectedThen(int32_t command, std::vector<int32_t> selected)
{
    return [=](TTestChartDialog* window) {
        for (int32_t i : selected) window->SetSelected(i, true);
        return PatchSend(window, command);
    };
}
PatchRun ThroughFilterOk(int32_t command, intptr_t argument)
{
    return [=](TTestChartDialog* window) {
        EXPECT_EQ(PatchSend(window, command, argument), kStatusCancelled);  // waits for OK
        TFilterDialog* filter = window->GetFilter();
        return filter != nullptr ? filter->ItemHit(nullptr, 1) : StatusCode{kStatusMiscError};
    };
}

class StandardChartForms : public PatchesMovedWhole {
protected:
    void SetUp() override
    {
        PatchesMovedWhole::SetUp();
        InstallTestChartDataTools();
    }
    void TearDown() override
    {
        for (const int32_t command : {1113, 1115, 1120, 1121, 1126, 1130, 1131, 1137, 1139, 1141, 1502, 1525})
            TestChartBindOperation(command, nullptr);
        PatchesMovedWhole::TearDown();
    }
    // The chart's file with its first line naming the standard chart; for a
    // chart of measurements only, its sample IDs and L*a*b* alone.
    std::string WriteInForm(const StandardFormChart& chart)
    {
        std::ifstream in(chart.path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!chart.measurementsOnly)
            return folder.Write("chart.ti3", chart.format + text.substr(text.find_first_of("\r\n")));
        std::istringstream lines(text);
        std::string line, form = std::string(chart.format) + "\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                                                      "SAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n";
        std::vector<std::string> fields, rows;
        enum { kHeader, kFormat, kBetween, kData } at = kHeader;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::vector<std::string> row{std::istream_iterator<std::string>(words), {}};
            if (row.empty()) continue;
            if (row[0] == "BEGIN_DATA_FORMAT") at = kFormat;
            else if (row[0] == "END_DATA_FORMAT") at = kBetween;
            else if (row[0] == "BEGIN_DATA") at = kData;
            else if (row[0] == "END_DATA") break;
            else if (at == kFormat) fields.insert(fields.end(), row.begin(), row.end());
            else if (at == kData) {
                std::string kept;
                for (const char* field : {"SAMPLE_ID", "LAB_L", "LAB_A", "LAB_B"}) {
                    const auto found = std::find(fields.begin(), fields.end(), field);
                    EXPECT_NE(found, fields.end()) << field;
                    if (found != fields.end()) kept += row.at(size_t(found - fields.begin())) + " ";
                }
                rows.push_back(kept);
            }
        }
        form += "NUMBER_OF_SETS " + std::to_string(rows.size()) + "\nBEGIN_DATA\n";
        for (const std::string& row : rows) form += row + "\n";
        return folder.Write("chart.ti3", form + "END_DATA\n");
    }
};

// Every command that keeps, removes, reorders or adds patches, on both
// standard forms, saved, then read back by this program and by LittleCMS:
// each row still pairs the device values with the measurement of one patch
// of the original file. Patches the chart does not have (the ring, empty
// places of the layout, the rectangle's fillers) take the set out of the
// chart's form with the device values written out, as does a part of the ECI
// chart; a command that cannot keep the pairs is refused and changes nothing.
TEST_F(StandardChartForms, EverySavedRowPairsTheDeviceValuesWithTheirOwnMeasurement)
{
    using Run = PatchRun;
    const auto send = [](int32_t command, intptr_t argument = 0) { return SendRun(command, argument); };
    const auto selectedThen = [](int32_t command) { return SelectedThen(command, {0, 5, 17, 60}); };
    const auto throughFilterOk = ThroughFilterOk;
    // Kept: as many patches, in the form. Reduced: fewer, in the form unless
    // it holds only the whole chart. Grown: more patches, out of the form.
    // Copied: more patches, out of the form, each added one a copy of a
    // patch of the chart with its device values. Left: as many patches, out
    // of the form. Not offered: greyed for the chart's layout, which is no
    // rectangle.
    enum Outcome { kKept, kReduced, kGrown, kCopied, kLeft, kRefused, kNotOffered };
    const struct Case {
        const char* name;
        Run run;
        Outcome iso, eci;  // on the two charts
        StatusCode refusal = kStatusIllegalColorType;
    } cases[] = {
        {"sort", send(1113, 0), kKept, kKept},
        {"calculate scope", send(1115, 0), kReduced, kReduced},
        {"calculate 2D scope", send(1115, 1), kReduced, kReduced},
        {"delete", selectedThen(kDelete), kReduced, kReduced},
        {"cut", selectedThen(301), kReduced, kReduced},
        {"find region, outside removed",
         [&](TTestChartDialog* window) {
             PropertyList* prefs = PListGetOrAddList(UiMainPrefs(), kFindRegionPrefs);
             PListSetString(prefs, kFindRegionReferenceKey, "60 0 0");
             PListSetString(prefs, kFindRegionRangeKey, "30");
             EXPECT_EQ(PatchSend(window, kFindRegion), kStatusCancelled);
             TFilterDialog* filter = window->GetFilter();
             if (filter == nullptr) return StatusCode{kStatusMiscError};
             EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
             EXPECT_EQ(filter->ItemHit(nullptr, 9), kStatusOk);
             return filter->ItemHit(nullptr, 1);
         },
         kReduced, kReduced},
        // Each patch of the scope replaced by its nearest of the whole chart:
        // itself, in its place.
        {"calculate scope, then patches selected from the chart",
         [&](TTestChartDialog* window) {
             EXPECT_EQ(PatchSend(window, 1115, 0), kStatusOk);
             EXPECT_EQ(PatchSend(window, kSelectPatches), kStatusOk);
             auto* filter = dynamic_cast<TCSubsetPI*>(window->GetFilter());
             if (filter == nullptr) return StatusCode{kStatusMiscError};
             EXPECT_EQ(filter->SetSource(folder.File("chart.ti3").c_str()), kStatusOk);
             return filter->ItemHit(nullptr, 1);
         },
         kReduced, kReduced},
        {"chaotify", throughFilterOk(kChaotify, 0), kKept, kKept},
        {"spot colours of the same size", throughFilterOk(kChangeType, 1), kGrown, kKept},
        {"mirror", send(kMirror), kNotOffered, kKept},
        {"calibration ring added", send(kCalibration, 0), kGrown, kGrown},
        {"calibration ring added and removed",
         [&](TTestChartDialog* window) {
             const StatusCode status = PatchSend(window, kCalibration, 0);
             return status != kStatusOk ? status : PatchSend(window, kCalibration, 1);
         },
         kGrown, kLeft},
        // Made of the ISO chart's layout only.
        {"IT8 to rectangle", send(1121), kGrown, kRefused, kStatusIllegalArgument},
        {"add one patch", send(1510, 1), kRefused, kRefused, kStatusPatchesLackDeviceValues},
        // The copies take the chart's values of the patches copied along.
        {"copy and paste",
         [&](TTestChartDialog* window) {
             const StatusCode status = selectedThen(302)(window);
             return status != kStatusOk ? status : PatchSend(window, 303);
         },
         kCopied, kCopied},
        {"a measured colour added",
         [](TTestChartDialog* window) {
             const double lab[kColorValueChannels] = {50, 10, -10};
             return window->AddColor(kColorLab, lab, kColorValueChannels);
         },
         kRefused, kRefused},
    };
    for (const StandardFormChart& chart : kStandardFormCharts) {
        if (!std::filesystem::exists(chart.path)) GTEST_SKIP() << "icc-profiles-free is not installed";
        SCOPED_TRACE(chart.name);
        const std::string source = WriteInForm(chart);
        const std::vector<DeviceAndLab> original = StandardFormLcmsRows(chart.path);
        ASSERT_GT(original.size(), 900u);
        const auto check = [&](const Case& c) {
            const Outcome outcome = chart.wholeChartOnly ? c.eci : c.iso;
            TTestChartDialog* window = OpenFileInWindow(source);
            ASSERT_NE(window, nullptr);
            const int32_t count = window->GetDocument()->GetCount();
            if (outcome == kNotOffered) {
                EXPECT_FALSE(window->State().rectangle);
                return;
            }
            EXPECT_EQ(c.run(window), outcome == kRefused ? c.refusal : StatusCode{kStatusOk});
            EXPECT_EQ(window->GetFilter(), nullptr);
            if (outcome == kRefused) {
                EXPECT_EQ(window->GetDocument()->GetCount(), count);
            }
            const std::string saved = folder.File("saved.ti3");
            ASSERT_EQ(window->SaveDocumentAs(saved.c_str()), kStatusOk);
            std::ifstream in(saved, std::ios::binary);
            std::string firstLine;
            std::getline(in, firstLine);
            const bool inForm =
                outcome == kKept || outcome == kRefused || (outcome == kReduced && !chart.wholeChartOnly);
            EXPECT_EQ(firstLine.rfind(chart.format, 0) == 0, inForm) << firstLine;
            // Out of the form, the text still begins with a file identifier.
            if (!inForm) EXPECT_EQ(firstLine, "CGATS.17\r");

            const std::vector<DeviceAndLab> read = StandardFormReadRows(saved), peer = StandardFormLcmsRows(saved);
            EXPECT_EQ(peer.size(), read.size());
            const int32_t total = int32_t(read.size());
            if (outcome == kReduced) {
                EXPECT_LT(total, count);
            } else if (outcome == kGrown || outcome == kCopied) {
                EXPECT_GT(total, count);
            } else {
                EXPECT_EQ(total, count);
            }
            // Only the patches the chart does not have pair no row of the
            // original: the ring's calibration colours, the rectangle's
            // mid-range fillers, empty places.
            const int32_t added = outcome == kGrown ? total - count : 0;
            EXPECT_EQ(UnpairedRows(read, original), added);
            EXPECT_EQ(UnpairedRows(peer, original), added);
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            check(c);
            CloseAllDocumentWindows();
        }
    }
}


// The sample IDs of a saved file as LittleCMS reads them, row by row, with
// each row's values of the fields; empty when it refuses the file.
struct SavedIdRow {
    std::string id;
    std::vector<double> values;
};
std::vector<SavedIdRow> SavedIdRows(const std::string& path, const std::vector<const char*>& fields)
{
    std::vector<SavedIdRow> rows;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
    if (it8 == nullptr) return rows;
    const int idColumn = cmsIT8FindDataFormat(it8, "SAMPLE_ID") >= 0 ? cmsIT8FindDataFormat(it8, "SAMPLE_ID")
                                                                      : cmsIT8FindDataFormat(it8, "SampleID");
    const int count = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; row < count && idColumn >= 0; ++row) {
        SavedIdRow saved{cmsIT8GetDataRowCol(it8, row, idColumn), {}};
        for (const char* field : fields)
            saved.values.push_back(cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, field)));
        rows.push_back(saved);
    }
    cmsIT8Free(it8);
    return rows;
}

bool IdsUnique(const std::vector<SavedIdRow>& rows)
{
    std::set<std::string> seen;
    for (const SavedIdRow& row : rows)
        if (!seen.insert(row.id).second) return false;
    return true;
}

// Spot Colors on the ECI 2002 form's 45 x 33 chart at 90 x 66 holds each
// patch four times: the result numbers its 5 940 places once each, leaves
// the form and keeps with every place the device values and measurement of
// the patch it took. Calculate Scope and 2D Scope on files whose sample IDs
// are text (colord's CIE test colours, ArgyllCMS's ColorChecker) keep each
// remaining patch's own ID with its own values; Spot Colors that repeat such
// patches number the places and keep the IDs as names.
TEST_F(StandardChartForms, SampleIdsOfEveryResultAreUnique)
{
    const StandardFormChart& eci = kStandardFormCharts[1];
    if (!std::filesystem::exists(eci.path)) GTEST_SKIP() << "icc-profiles-free is not installed";
    {
        SCOPED_TRACE("spot colours on the ECI 2002 form");
        TTestChartDialog* window = OpenFileInWindow(WriteInForm(eci));
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->GetDocument()->GetCount(), 1485);
        ASSERT_EQ(PatchSend(window, kChangeType, kChangeTypeChart), kStatusCancelled);
        TFilterDialog* filter = window->GetFilter();
        ASSERT_NE(filter, nullptr);
        filter->SetItemText(7, "66");
        filter->SetItemText(8, "90");
        ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
        ASSERT_EQ(window->GetDocument()->GetCount(), 5940);
        const std::string saved = folder.File("spot.ti3");
        ASSERT_EQ(window->SaveDocumentAs(saved.c_str()), kStatusOk);
        const std::vector<SavedIdRow> ids = SavedIdRows(saved, {});
        ASSERT_EQ(ids.size(), 5940u);
        EXPECT_TRUE(IdsUnique(ids));
        const std::vector<DeviceAndLab> original = StandardFormLcmsRows(eci.path);
        const std::vector<DeviceAndLab> read = StandardFormReadRows(saved), peer = StandardFormLcmsRows(saved);
        ASSERT_EQ(read.size(), 5940u);
        ASSERT_EQ(peer.size(), 5940u);
        EXPECT_EQ(UnpairedRows(read, original), 0);
        EXPECT_EQ(UnpairedRows(peer, original), 0);
        CloseAllDocumentWindows();
    }

    // The text IDs' files as Lab (the scopes are of colours, not of spectra).
    const auto openAsLab = [](const char* path) {
        TTestChartDialog* window = OpenFileInWindow(path);
        EXPECT_NE(window, nullptr);
        if (window != nullptr) {
            EXPECT_EQ(window->GetDocument()->SetColorDataType(kColorLab), kStatusOk);
        }
        return window;
    };
    const std::vector<const char*> lab = {"LAB_L", "LAB_A", "LAB_B"};
    for (const char* path : {"/usr/share/colord/ref/CIE-TCS.sp", "/usr/share/color/argyll/ref/ColorChecker.cie"}) {
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(path);
        // The original's rows by ID, as the program saves the file unchanged.
        TTestChartDialog* window = openAsLab(path);
        ASSERT_NE(window, nullptr);
        const std::string whole = folder.File("whole.txt");
        ASSERT_EQ(window->SaveDocumentAs(whole.c_str()), kStatusOk);
        std::map<std::string, std::vector<double>> byId;
        for (const SavedIdRow& row : SavedIdRows(whole, lab)) byId[row.id] = row.values;
        ASSERT_GT(byId.size(), 10u);
        CloseAllDocumentWindows();
        for (const intptr_t kind : {0, 1}) {
            SCOPED_TRACE(kind == 0 ? "scope" : "2D scope");
            window = openAsLab(path);
            ASSERT_NE(window, nullptr);
            ASSERT_EQ(PatchSend(window, 1115, kind), kStatusOk);
            const int32_t kept = window->GetDocument()->GetCount();
            const std::string saved = folder.File("scope.txt");
            ASSERT_EQ(window->SaveDocumentAs(saved.c_str()), kStatusOk);
            const std::vector<SavedIdRow> rows = SavedIdRows(saved, lab);
            ASSERT_EQ(int32_t(rows.size()), kept);
            EXPECT_LT(kept, int32_t(byId.size()));
            EXPECT_TRUE(IdsUnique(rows));
            for (const SavedIdRow& row : rows) {
                const auto original = byId.find(row.id);
                ASSERT_NE(original, byId.end()) << row.id;
                for (size_t k = 0; k < row.values.size(); ++k) EXPECT_EQ(row.values[k], original->second[k]) << row.id;
            }
            CloseAllDocumentWindows();
        }
        // Spot Colors at twice the size: each patch four times.
        window = openAsLab(path);
        ASSERT_NE(window, nullptr);
        const int32_t width = window->GetDocument()->GetWidth(), height = window->GetDocument()->GetHeight();
        ASSERT_EQ(PatchSend(window, kChangeType, kChangeTypeChart), kStatusCancelled);
        TFilterDialog* filter = window->GetFilter();
        ASSERT_NE(filter, nullptr);
        filter->SetItemText(7, std::to_string(2 * height).c_str());
        filter->SetItemText(8, std::to_string(2 * width).c_str());
        ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
        const std::string saved = folder.File("spot.txt");
        ASSERT_EQ(window->SaveDocumentAs(saved.c_str()), kStatusOk);
        const std::vector<SavedIdRow> rows = SavedIdRows(saved, {});
        ASSERT_EQ(rows.size(), size_t(4 * width * height));
        EXPECT_TRUE(IdsUnique(rows));
        CloseAllDocumentWindows();
    }
}


// ---- ordinary charts ------------------------------------------------------------

// A chart in the program's own form (no standard chart's form): its device
// values are a set of their own beside the measurements, one row per patch.
// TR002.ti3 as it is (device values, no names) and the measured chart above
// (names, device values, sample IDs).
struct OrdinaryRow {
    std::string name;  // empty: no stored name
    DeviceAndLab values;
    int32_t sample = 0;
};

// The rows of a measurement file as this program reads them.
std::vector<OrdinaryRow> OrdinaryRowsOf(const std::string& path, bool* read, int32_t* rowLength = nullptr)
{
    std::vector<OrdinaryRow> rows;
    FileSpec spec;
    EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    THandleTC* document = THandleTC::OpenFile(&spec);
    *read = document != nullptr;
    if (document == nullptr) return rows;
    const ColorDataSet* set = document->GetDataSet();
    const ColorDataSet* device = document->GetSecondDataSet();
    EXPECT_NE(device, nullptr) << path;
    if (rowLength != nullptr) *rowLength = DataSetGetRowLength(set);
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        double lab[kColorValueChannels] = {}, cmyk[kColorValueChannels] = {};
        EXPECT_EQ(document->GetColor(i, lab), kStatusOk);
        if (device != nullptr) {
            EXPECT_EQ(DataSetGetColor(device, i, cmyk), kStatusOk);
        }
        const char* name = set->patches[i].name;
        rows.push_back({name != nullptr ? name : "", {cmyk[0], cmyk[1], cmyk[2], cmyk[3], lab[0], lab[1], lab[2]},
                        set->patches[i].sampleNumber});
    }
    document->Release();
    return rows;
}

class OrdinaryCharts : public StandardChartForms {
protected:
    // The measured chart of 36 named patches, written once.
    std::string MeasuredChart()
    {
        std::map<std::string, MeasuredPatch> patches;
        return folder.Write("measured.ti3", MeasuredChartText(&patches));
    }
};

// Every command that adds, removes, reorders or keeps a subset of patches,
// alone and after a reading taken by the hand-held instrument's window (or
// any caller of AddColor), on both charts: saved and read back, every row
// pairs the device values, measurement and name of one patch of the
// original, no patch twice, and the sample IDs are unique. A reading, which
// has no device values, is refused and leaves the chart as it was.
TEST_F(OrdinaryCharts, EverySavedRowIsOnePatchOfTheOriginalWhole)
{
    using Run = PatchRun;
    const auto send = [](int32_t command, intptr_t argument = 0) { return SendRun(command, argument); };
    const auto selectedThen = [](int32_t command) { return SelectedThen(command, {0, 5, 17, 30}); };
    const auto throughFilterOk = ThroughFilterOk;
    const auto reading = [](TTestChartDialog* window) {
        const double lab[kColorValueChannels] = {50, 10, -10};
        return window->AddColor(kColorLab, lab, kColorValueChannels);
    };
    const auto then = [](Run first, Run second) -> Run {
        return [=](TTestChartDialog* window) {
            const StatusCode status = first(window);
            return status != kStatusOk ? status : second(window);
        };
    };
    enum Outcome { kSame, kFewer, kMore };
    std::string chartPath;
    const struct Case {
        const char* name;
        Run run;
        Outcome outcome;
        bool reading;  // a reading is offered first
        bool rectangleOnly = false;  // offered for a layout that fills its rectangle
        bool keepsIds = false;  // each patch stays once: its sample ID goes with it
    } cases[] = {
        {"a reading alone", [](TTestChartDialog*) { return StatusCode{kStatusOk}; }, kSame, true},
        {"sort", send(1113, 0), kSame, false, false, true},
        {"sort with Alt", send(1113, 1), kSame, false, false, true},
        {"calculate scope", send(1115, 0), kFewer, false},
        {"calculate 2D scope", send(1115, 1), kFewer, false},
        {"delete", selectedThen(kDelete), kFewer, false, false, true},
        {"cut", selectedThen(301), kFewer, false, false, true},
        {"last two patches removed", send(1510, -2), kFewer, false, false, true},
        {"chaotify", throughFilterOk(kChaotify, 0), kSame, false},
        {"mirror", send(kMirror), kSame, false, true},
        {"select patches from the chart itself",
         [&](TTestChartDialog* window) {
             EXPECT_EQ(PatchSend(window, kSelectPatches), kStatusOk);
             auto* filter = dynamic_cast<TCSubsetPI*>(window->GetFilter());
             if (filter == nullptr) return StatusCode{kStatusMiscError};
             EXPECT_EQ(filter->SetSource(chartPath.c_str()), kStatusOk);
             return filter->ItemHit(nullptr, 1);
         },
         kSame, false},
        {"a reading, then calculate scope", send(1115, 0), kFewer, true},
        {"a reading, then sort, then the last patch deleted",
         then(send(1113, 0),
              [](TTestChartDialog* window) {
                  window->SetSelected(window->GetDocument()->GetCount() - 1, true);
                  return PatchSend(window, kDelete);
              }),
         kFewer, true, false, true},
        {"a reading, then one patch deleted", selectedThen(kDelete), kFewer, true, false, true},
        {"a reading, then chaotify", throughFilterOk(kChaotify, 0), kSame, true},
    };
    const std::string charts[] = {MeasuredChart(), "/usr/share/color/icc/TR002.ti3"};
    for (const std::string& chart : charts) {
        if (!std::filesystem::exists(chart)) GTEST_SKIP() << "icc-profiles-free is not installed";
        SCOPED_TRACE(chart);
        chartPath = chart;
        bool read = false;
        int32_t rowLength = 0;
        const std::vector<OrdinaryRow> original = OrdinaryRowsOf(chart, &read, &rowLength);
        ASSERT_TRUE(read);
        const auto check = [&](const Case& c) {
            TTestChartDialog* window = OpenFileInWindow(chart);
            ASSERT_NE(window, nullptr);
            const int32_t count = window->GetDocument()->GetCount();
            ASSERT_EQ(count, int32_t(original.size()));
            if (c.reading) {
                // Refused: a reading has no device values; the chart stays.
                EXPECT_EQ(reading(window), kStatusIllegalColorType);
                EXPECT_EQ(window->GetDocument()->GetCount(), count);
                EXPECT_EQ(DataSetGetCount(window->GetDocument()->GetSecondDataSet()), count);
            }
            if (c.rectangleOnly && !window->State().rectangle) {
                EXPECT_FALSE(TestChartCommandEnabled(kMirror, window->State(), nullptr));
                return;
            }
            EXPECT_EQ(c.run(window), kStatusOk);
            EXPECT_EQ(window->GetFilter(), nullptr);
            const std::string saved = folder.File("saved.txt");
            ASSERT_EQ(window->SaveDocumentAs(saved.c_str()), kStatusOk);
            bool savedRead = false;
            int32_t savedRowLength = 0;
            const std::vector<OrdinaryRow> rows = OrdinaryRowsOf(saved, &savedRead, &savedRowLength);
            ASSERT_TRUE(savedRead);
            const int32_t total = int32_t(rows.size());
            if (c.outcome == kSame) {
                EXPECT_EQ(total, count);
                EXPECT_EQ(savedRowLength, rowLength);
            } else {
                EXPECT_LT(total, count);
            }
            EXPECT_EQ(int32_t(StandardFormLcmsRows(saved).size()), total);
            // Each row one patch of the original, none twice.
            std::vector<bool> used(original.size(), false);
            std::set<int32_t> samples;
            int32_t unpaired = 0, repeated = 0, renumbered = 0;
            for (const OrdinaryRow& row : rows) {
                if (!samples.insert(row.sample).second) ++repeated;
                bool paired = false;
                for (size_t o = 0; o < original.size() && !paired; ++o) {
                    if (used[o]) continue;
                    bool same = original[o].name.empty() || original[o].name == row.name;
                    for (size_t k = 0; k < 7 && same; ++k)
                        same = std::fabs(original[o].values[k] - row.values[k]) < 0.006;
                    if (same) used[o] = paired = true;
                    if (same && c.keepsIds && row.sample != original[o].sample) ++renumbered;
                }
                if (!paired) ++unpaired;
            }
            EXPECT_EQ(unpaired, 0) << "rows that are no patch of the original, of " << total;
            EXPECT_EQ(repeated, 0) << "rows whose sample ID an earlier row has, of " << total;
            EXPECT_EQ(renumbered, 0) << "rows whose patch lost its own sample ID, of " << total;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            check(c);
            CloseAllDocumentWindows();
        }
    }
}

// A chart of colours only takes readings; a file numbers its samples as it
// likes (here 2, 4, ... 24), so a reading's number of its place may be one a
// patch already has: the reading, and patches pasted after it, take numbers
// of their own, and the saved file names every patch by one sample ID.
TEST_F(OrdinaryCharts, ReadingsAndPastedPatchesTakeSampleIdsOfTheirOwn)
{
    std::string text = "CGATS.17\r\nKELROWLENGTH\t4\r\nNUMBER_OF_FIELDS 5\r\nBEGIN_DATA_FORMAT\r\n"
                       "SAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nNUMBER_OF_SETS 12\r\nBEGIN_DATA\r\n";
    for (int i = 0; i < 12; ++i)
        text += std::to_string(2 * (i + 1)) + " P" + std::to_string(i) + " " + std::to_string(20 + 5 * i) + " 1 2\r\n";
    text += "END_DATA\r\n";
    TTestChartDialog* window = OpenFileInWindow(folder.Write("sparse.txt", text));
    ASSERT_NE(window, nullptr);
    for (double l : {50.0, 60.0}) {
        const double lab[kColorValueChannels] = {l, 10, -10};
        ASSERT_EQ(window->AddColor(kColorLab, lab, kColorValueChannels), kStatusOk);
    }
    window->FitSelection();
    for (int32_t i : {0, 13}) ASSERT_EQ(window->SetSelected(i, true), kStatusOk);
    ASSERT_EQ(PatchSend(window, 302), kStatusOk);
    ASSERT_EQ(PatchSend(window, 303), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetCount(), 16);
    const std::string saved = folder.File("saved.txt");
    ASSERT_EQ(window->SaveDocumentAs(saved.c_str()), kStatusOk);
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, saved.c_str()), kStatusOk);
    THandleTC* read = THandleTC::OpenFile(&spec);
    ASSERT_NE(read, nullptr);
    std::set<int32_t> samples;
    for (int32_t i = 0; i < read->GetCount(); ++i) {
        const int32_t sample = read->GetDataSet()->patches[i].sampleNumber;
        EXPECT_TRUE(samples.insert(sample).second) << "patch " << i << ": sample ID " << sample << " twice";
        // The file's own patches keep their numbers.
        if (i < 12) {
            EXPECT_EQ(sample, 2 * (i + 1)) << i;
        }
    }
    EXPECT_EQ(read->GetCount(), 16);
    read->Release();
}

} // namespace
