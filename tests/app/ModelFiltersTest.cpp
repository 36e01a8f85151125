// The filters through measured models on the real test-chart window: the
// transformation filter against LittleCMS through a profile made from the
// same measurements, the RGB test model, the hue hexagon, DC compensation
// and the linearisation filter.
#include "AppearanceTestSupport.h"
#include "DocumentTestSupport.h"

#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "colordata/Curves/CurveSetFit.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/Documents/DocumentServices.h"
#include "colorimetry/Spaces/ColorDifference.h"
#include "filters/Models/DCCompensation.h"
#include "filters/Models/LinearizeFilter.h"
#include "filters/Models/TestFilters.h"
#include "filters/Models/TransformationFilter.h"
#include "foundation/Objects/ComponentManager.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "gamut/DataSetTrafo.h"
#include "gamut/GamutMapping.h"
#include "support/ColorCheckerSGChart.h"
#include "support/Screenshots.h"
#include "support/TempFolder.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"

#include "ui/qt/WindowRegistry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QWidget>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

// Measurement files expected on the system. The FOGRA39L lists are asserted, so a missing file
// fails the tests that use them; the test of the digital target skips itself instead.
const char kModelFogra39[] = "/usr/share/color/icc/FOGRA39L.ti3";
const char kFogra40[] = "/usr/share/color/icc/FOGRA40L.ti3";
const char kTR002[] = "/usr/share/color/icc/TR002.ti3";
const char kDigitalTarget[] = "/usr/share/color/argyll/ref/CMP_Digital_Target-4.cie";

void Pump()
{
    // Handling one event may post another, so a single round can leave work behind. Tests call
    // this after closing a filter and before looking at the window again.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

bool Enabled(TKelObject* window, int32_t command)
{
    // Asks the window with an event that carries only the command code; the command itself is not
    // run. The code is narrowed to 16 bits, which holds the numbers used here, up to 1440.
    TKelEvent event;
    event.SetCommandCode(static_cast<int16_t>(command));
    return window->IsCommandEnabled(&event);
}

// Answers the file dialog with a path ("" cancels).
struct ChosenFile {
    // Installing the hook returns the one before it, which the destructor puts back. Path, title
    // and filters are static because the hook is a plain function. Two objects alive at once
    // therefore share one path, and the end of the inner one does not bring back the outer one's
    // path.
    explicit ChosenFile(std::string chosen) : previous(UiSetFileDialogHook(Answer)) { path = std::move(chosen); }
    ~ChosenFile() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        // Title and filters are noted before the decision to cancel, so a test can look at what a
        // dialog offered without choosing a file.
        title = request.title;
        filters = request.filters;
        if (path.empty()) return false;
        answer->path = path;
        return true;
    }
    static std::string path;
    static std::string title;
    static inline std::vector<std::string> filters;  // those the last dialog offered
    UiFileDialogHook previous;
};
std::string ChosenFile::path;
std::string ChosenFile::title;

using sg_chart::Set;

Set Load(const char* path, ColorDataType space)
{
    ColorDataSet* set = nullptr;
    // The device reader is tried first. If it fails or yields no set, its leftover is freed and
    // the general reader takes over. The status of that second attempt is dropped, so a file
    // neither can read comes back as a null Set, which callers have to test.
    if (DataSetLoadDeviceFile(path, space, false, false, &set) == kStatusOk && set != nullptr) return Set(set);
    DataSetFree(set);
    set = nullptr;
    DataSetLoadAnyFile(path, space, false, false, &set);
    return Set(set);
}

// An RGB document of count patches spread over 0..255.
THandleTC* MakeRGBDocument(int32_t count, int32_t rowLength)
{
    Set set(DataSetCreate(kColorRGB, count, rowLength));
    for (int32_t i = 0; i < count; ++i) {
        // The first channel rises while the third falls, and the two always add up to 255; the
        // middle one jumps by 37 and wraps at 256. Of 40 patches, number 10 gets about 65.4, 114
        // and 189.6. The division by count - 1 needs at least two patches.
        const double values[10] = {255.0 * i / (count - 1), std::fmod(37.0 * i, 256), 255.0 - 255.0 * i / (count - 1)};
        DataSetSetColor(set.get(), i, values);
    }
    auto* document = new THandleTC;
    document->SetDataSet(set.release());
    document->SetModified(0);
    return document;
}

THandleTC* DocumentOf(Set set)
{
    auto* document = new THandleTC;
    // The document takes over the data set, so the caller's Set is empty afterwards. The modified
    // mark is cleared last, after the data has been put in.
    document->SetDataSet(set.release());
    document->SetModified(0);
    return document;
}

// Flattens a document patch by patch, so channel c of patch i is at channels * i + c. With four
// channels, channel 2 of patch 5 is at 22. Tests take such a copy before a filter runs, because
// the window's document is the filter's result afterwards.
std::vector<double> AllValues(THandleColor* document, int channels)
{
    std::vector<double> values;
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        const std::vector<double> colour = ColorOf(document, i, channels);
        values.insert(values.end(), colour.begin(), colour.end());
    }
    return values;
}

// Fixture for filters on a real chart window. SetUp binds the filter constructors, the gamut
// mappings and the file dialog; Attach puts a filter on a window and keeps it alive for
// inspection; TearDown takes the bindings out again.
class ModelFilters : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        // Must come before a transformation filter is attached: tests rely on HasGamutMapping and
        // create "DefaultGamutMapping" by name.
        GamutMappingRegisterAll();
        UiInstallDocumentFileDialog();
    }
    void TearDown() override
    {
        // Binding a null constructor removes the entry, so what this fixture bound does not stay
        // for tests of other fixtures.
        for (const char* name : {"TCTestPI", "TCTrafoDlg", "TLinearizePI", "TDCCompensationPI", "TInterpolationTestPI"})
            FilterRegistryBind(name, nullptr);
        DocumentSetFileDialog(nullptr);
        DocumentFixture::TearDown();
        // Dropped last, after the base class has finished, so a filter is still a valid object
        // while windows are being taken down.
        for (TFilterDialog* filter : held) filter->Release();
    }
    // Attaches a filter (a reference of the test's own) and runs it at once
    // as the registry's rows say; the run's status.
    template <class Filter>
    Filter* Attach(TTestChartDialog* window, Filter* filter, StatusCode* status = nullptr)
    {
        // The extra reference lets a test question a filter that the window has already let go,
        // for example after it was refused or closed. TearDown gives it back.
        filter->Retain();
        held.push_back(filter);
        // With true the filter runs as soon as it is attached. The status may be kStatusCancelled
        // without an error: the filter is then open and waits for a list or for being enabled.
        const StatusCode result = window->AttachFilter(filter, true);
        if (status != nullptr) *status = result;
        return filter;
    }
    // FOGRA39L's CMYK and Lab, each as a list file of its own.
    void WriteFograLists()
    {
        cmykList = folder.File("fogra39-cmyk.txt");
        labList = folder.File("fogra39-lab.txt");
        // Both sets come from one file and keep its patch order, so entry i of the CMYK list and
        // entry i of the Lab list describe the same patch. The filter depends on that pairing when
        // one list is its source and the other its destination.
        Set cmyk = Load(kModelFogra39, kColorCMYK), lab = Load(kModelFogra39, kColorLab);
        ASSERT_NE(cmyk, nullptr);
        ASSERT_NE(lab, nullptr);
        ASSERT_EQ(DataSetSaveFile(cmyk.get(), nullptr, cmykList.c_str()), kStatusOk);
        ASSERT_EQ(DataSetSaveFile(lab.get(), nullptr, labList.c_str()), kStatusOk);
    }

    TempFolder folder;
    // One reference for each filter that went through Attach, released in TearDown.
    std::vector<TFilterDialog*> held;
    // Empty until a test calls WriteFograLists.
    std::string cmykList, labList;
};

// ---- the registry ------------------------------------------------------------

TEST_F(ModelFilters, EveryCommandIsBoundAndEnabledOnADocument)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4, kColorRGB));
    // The same numbers stand behind the menu items "Test...", "Transformation...",
    // "Linearization...", "DC Compensation..." and "Interpolation Test...". A command needs a
    // bound constructor as well as a window that enables it.
    for (int32_t command : {43, 1422, 1425, 1439, 1440}) {
        EXPECT_NE(FilterRegistryConstructor(command), nullptr) << command;
        EXPECT_TRUE(Enabled(window, command)) << command;
    }
}

// ---- the transformation filter ------------------------------------------------

#ifdef VANTARIS_FOGRA39_PROFILE
// LittleCMS through the profile ArgyllCMS made from FOGRA39L: CMYK (0..100)
// to Lab or back, absolute colorimetric.
struct LittleCms {
    // Stops early when a profile cannot be opened and leaves the transform null, so users of this
    // struct must assert the transform before calling it.
    explicit LittleCms(bool toLab)
    {
        profile = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
        lab = cmsCreateLab4Profile(nullptr);
        if (profile == nullptr || lab == nullptr) return;
        // The double formats of LittleCMS take ink in percent and Lab in its usual units, so the
        // documents' values go in unscaled. The absolute intent keeps the measured paper white, as
        // the lists do; a relative one would move it to L 100.
        transform = toLab ? cmsCreateTransform(profile, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0)
                          : cmsCreateTransform(lab, TYPE_Lab_DBL, profile, TYPE_CMYK_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    }
    ~LittleCms()
    {
        // Every handle is tested because the constructor can stop with only some of them set. The
        // transform goes before the profiles it was made from.
        if (transform != nullptr) cmsDeleteTransform(transform);
        if (lab != nullptr) cmsCloseProfile(lab);
        if (profile != nullptr) cmsCloseProfile(profile);
    }
    std::vector<double> operator()(std::vector<double> in) const
    {
        // Four places serve both directions. Towards Lab only three are written and the last stays
        // 0, so callers must read no more than the channels of their output. The input needs four
        // values for CMYK and three for Lab.
        double out[4] = {};
        cmsDoTransform(transform, in.data(), out, 1);
        return std::vector<double>(out, out + 4);
    }
    cmsHPROFILE profile = nullptr, lab = nullptr;
    cmsHTRANSFORM transform = nullptr;
};
#endif

TEST_F(ModelFilters, WithOnlyOneListOkStaysDisabledAndNothingRuns)
{
    WriteFograLists();
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4));
    const std::vector<double> before = AllValues(window->GetDocument(), 3);
    StatusCode status = kStatusOk;
    auto* filter = Attach(window, new TCTrafoDlg, &status);
    // Without any list the run on attaching has nothing to do. Cancelled here means that the
    // filter is waiting, not that it failed.
    EXPECT_EQ(status, kStatusCancelled);
    EXPECT_FALSE(filter->IsItemEnabled(1));
    // One list is not enough: the load succeeds, as the name in the field shows, but the status
    // remains Cancelled and OK remains disabled.
    EXPECT_EQ(filter->LoadSource(labList.c_str()), kStatusCancelled);
    char name[256] = {};
    filter->GetItemText(12, name, sizeof name);
    // The field shows the file name without its folder.
    EXPECT_STREQ(name, "fogra39-lab.txt");
    EXPECT_FALSE(filter->IsItemEnabled(1));
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_EQ(AllValues(window->GetDocument(), 3), before);
    // A source list in another space than the document's is refused.
    EXPECT_EQ(filter->LoadSource(cmykList.c_str()), kStatusCancelled);
    // The document is Lab and the source list now CMYK, so the run started by the second list
    // fails. OK is enabled all the same, since it depends on both lists being there, and the
    // document keeps its values.
    EXPECT_EQ(filter->LoadDestination(labList.c_str()), kStatusIllegalColorType);
    EXPECT_TRUE(filter->IsItemEnabled(1));
    EXPECT_EQ(AllValues(window->GetDocument(), 3), before);
}

// The lists are read as any measurement file, CXF included: the dialog that
// chooses them lists every one of them.
TEST_F(ModelFilters, ListChoosersOfferEveryFileTheReaderTakes)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4));
    auto* filter = Attach(window, new TCTrafoDlg);
    // Items 4 and 5 are the buttons that choose the two lists.
    for (int16_t item : {4, 5}) {
        SCOPED_TRACE(item);
        const ChosenFile none("");
        // The recorded filters are static and would survive from the round before. Without
        // clearing them, a button that opened no dialog could pass on the other button's list.
        ChosenFile::filters.clear();
        // The empty path cancels the dialog, but the hook has recorded the offered filters by
        // then.
        EXPECT_EQ(filter->ItemHit(nullptr, item), kStatusCancelled);
        appearance_test::ExpectEveryMeasurementFileOffered(ChosenFile::filters);
    }
}

TEST_F(ModelFilters, ListsDroppedOnTheirFieldsAreLoaded)
{
    WriteFograLists();
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4));
    auto* filter = Attach(window, new TCTrafoDlg);
    // Imitates a file dropped on one field. The drop point is the middle of the field's rectangle,
    // since only its position tells the filter which list is meant: a field from 100 to 200 is hit
    // at 150.
    auto drop = [&](int16_t item, const std::string& path) {
        GfxRect rect{};
        filter->GetItemRect(item, &rect);
        TKelEvent event;
        event.kind = kKelEventDropFiles;
        // Travels as a pointer inside the event's parameter; the lambda does not delete it.
        auto* record = new KelFileDrop;
        record->x = (rect.left + rect.right) / 2;
        record->y = (rect.top + rect.bottom) / 2;
        record->paths.push_back(path);
        event.SetParameter(reinterpret_cast<intptr_t>(record));
        filter->OnDropFiles(&event);
    };
    drop(13, cmykList);
    // The destination is dropped first on purpose. A filter that merely filled the first empty
    // field would have put the list into the source.
    EXPECT_EQ(filter->GetSourceList(), nullptr);
    ASSERT_NE(filter->GetDestinationList(), nullptr);
    EXPECT_EQ(DataSetGetColorSpace(filter->GetDestinationList()), kColorCMYK);
    drop(12, labList);
    ASSERT_NE(filter->GetSourceList(), nullptr);
    EXPECT_EQ(DataSetGetColorSpace(filter->GetSourceList()), kColorLab);
    // The second drop completes the pair and starts the run without another click: the Lab
    // document now shows CMYK.
    EXPECT_TRUE(window->ShowsFilterResult());
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
}

#ifdef VANTARIS_FOGRA39_PROFILE
// Sends the CMYK patches of one chart through lists measured on another and compares the Lab
// values with a profile made from the same measurements. Two independent ways to one answer leave
// only the difference in interpolation.
TEST_F(ModelFilters, CmykThroughTheMeasuredListsAgreesWithLittleCms)
{
    WriteFograLists();
    Set tr002 = Load(kTR002, kColorCMYK);
    ASSERT_NE(tr002, nullptr);
    // The ink values are copied now because the set moves into the document next, and the window
    // then shows the Lab result. Of the ten places read, the first four are the inks.
    const std::vector<double> cmyk = [&] {
        std::vector<double> all;
        for (int32_t i = 0; i < DataSetGetCount(tr002.get()); ++i) {
            double v[10] = {};
            DataSetGetColor(tr002.get(), i, v);
            all.insert(all.end(), v, v + 4);
        }
        return all;
    }();
    TTestChartDialog* window = OpenWindowOn(DocumentOf(std::move(tr002)));
    auto* filter = Attach(window, new TCTrafoDlg);
    // The source list has to be in the document's space, here CMYK. It only waits; the destination
    // list sets off the run and decides the space of the result.
    ASSERT_EQ(filter->LoadSource(cmykList.c_str()), kStatusCancelled);
    ASSERT_EQ(filter->LoadDestination(labList.c_str()), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorLab);
    const LittleCms cms(true);
    ASSERT_NE(cms.transform, nullptr);
    double mean = 0, max = 0;
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        // The inks of patch i start at 4 * i in the flat copy, so patch 3 takes entries 12 to 15.
        const std::vector<double> expected = cms({cmyk.begin() + 4 * i, cmyk.begin() + 4 * i + 4});
        const double d = ColorDeltaE2000(kColorLab, ColorOf(result, i).data(), expected.data());
        mean += d;
        max = std::max(max, d);
    }
    mean /= result->GetCount();
    std::printf("CMYK -> Lab against LittleCMS: dE00 mean %.3f, max %.3f over %d patches\n", mean, max,
                result->GetCount());
    // Limits in CIEDE2000 units. They leave room for the filter and the profile interpolating
    // differently between the same measured patches, while a wrong pairing or scale would go far
    // beyond them.
    EXPECT_LT(mean, 0.5);
    EXPECT_LT(max, 1.5);
}

// Turns Lab into CMYK with the filter and back with LittleCMS. The inks are not compared directly,
// because different ink mixtures can give the same colour; only the colour they lead to counts.
TEST_F(ModelFilters, LabThroughTheListsWithGamutMappingComesBackThroughLittleCms)
{
    WriteFograLists();
    Set fogra40 = Load(kFogra40, kColorLab);
    ASSERT_NE(fogra40, nullptr);
    TTestChartDialog* window = OpenWindowOn(DocumentOf(std::move(fogra40)));
    const std::vector<double> lab = AllValues(window->GetDocument(), 3);
    auto* filter = Attach(window, new TCTrafoDlg);
    ASSERT_TRUE(filter->HasGamutMapping());
    ASSERT_EQ(filter->LoadSource(labList.c_str()), kStatusCancelled);
    // The mapping switch depends on the source list alone, so it can be set before the destination
    // is known.
    EXPECT_TRUE(filter->IsItemEnabled(11));
    EXPECT_EQ(filter->ItemHit(nullptr, 11), kStatusCancelled); // still waiting for the destination
    ASSERT_EQ(filter->LoadDestination(cmykList.c_str()), kStatusOk);
    // The switch set while waiting must survive the loading of the second list and take part in
    // the first real run.
    EXPECT_EQ(filter->GetItemValue(11), 1);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorCMYK);
    const LittleCms toLab(true), toCmyk(false);
    ASSERT_NE(toLab.transform, nullptr);
    ASSERT_NE(toCmyk.transform, nullptr);
    std::vector<double> differences;
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        const std::vector<double> original(lab.begin() + 3 * i, lab.begin() + 3 * i + 3);
        // Inside the chart's gamut: LittleCMS's own round trip keeps it.
        const std::vector<double> roundTrip = toLab(toCmyk(original));
        // A colour that LittleCMS itself cannot bring back within 1 lies outside the gamut. It is
        // left out, so that the figures measure the filter and not the clipping of impossible
        // colours.
        if (ColorDeltaE2000(kColorLab, original.data(), roundTrip.data()) > 1.0) continue;
        const std::vector<double> back = toLab(ColorOf(result, i, 4));
        differences.push_back(ColorDeltaE2000(kColorLab, original.data(), back.data()));
    }
    // Guards against a loop that skipped nearly everything and would pass on a handful of patches.
    // It also makes sure that the division, the percentile and back() below have entries to work
    // on.
    ASSERT_GT(differences.size(), 1000u);
    std::sort(differences.begin(), differences.end());
    double mean = 0;
    for (double d : differences) mean += d;
    mean /= differences.size();
    // Needs the sorted order. With 1400 differences the index is 1330, so 95 percent of them lie
    // before it.
    const double p95 = differences[differences.size() * 95 / 100];
    std::printf("Lab -> CMYK with gamut mapping, back through LittleCMS: dE00 mean %.3f, 95 %% %.3f, max %.3f over "
                "%zu patches\n", mean, p95, differences.back(), differences.size());
    // The limits widen from the mean to the largest value: single patches near the edge of the
    // gamut may be moved by the mapping, but the bulk has to stay close.
    EXPECT_LT(mean, 1.5);
    EXPECT_LT(p95, 5.0);
    EXPECT_LT(differences.back(), 10.0);
}
#endif

TEST_F(ModelFilters, GamutMappingOnAndOffOutsideTheGamut)
{
    // One colour inside FOGRA39's gamut and two far outside it. Off, the
    // lists take every colour as it is; on, the colour is first mapped into
    // the source list's gamut by the default mapping.
    WriteFograLists();
    const double colours[3][3] = {{50, 10, 10}, {50, 90, -90}, {85, -90, 100}};
    Set document(DataSetCreate(kColorLab, 3, 3));
    for (int32_t i = 0; i < 3; ++i) {
        double values[10] = {colours[i][0], colours[i][1], colours[i][2]};
        ASSERT_EQ(DataSetSetColor(document.get(), i, values), kStatusOk);
    }
    TTestChartDialog* window = OpenWindowOn(DocumentOf(std::move(document)));
    auto* filter = Attach(window, new TCTrafoDlg);
    ASSERT_TRUE(filter->HasGamutMapping());
    ASSERT_EQ(filter->LoadSource(labList.c_str()), kStatusCancelled);
    ASSERT_EQ(filter->LoadDestination(cmykList.c_str()), kStatusOk);
    // The mapping is off in a new filter. The values for "off" depend on that, since the switch is
    // not touched before they are read.
    ASSERT_EQ(filter->GetItemValue(11), 0);
    const std::vector<double> off = AllValues(window->GetDocument(), 4);
    // Both lists are present, so the switch runs the filter again at once, and the values read
    // next are already the mapped ones.
    ASSERT_EQ(filter->ItemHit(nullptr, 11), kStatusOk);
    ASSERT_EQ(filter->GetItemValue(11), 1);
    const std::vector<double> on = AllValues(window->GetDocument(), 4);

    // The same lists through the data-set transform, without and with a
    // default mapping prepared on the source list, with the filter's choice
    // of neighbouring patches.
    ColorDataSet* source = nullptr;
    ColorDataSet* destination = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(labList.c_str(), 0, false, false, &source), kStatusOk);
    // Takes ownership straight after loading, while the raw pointer stays in use below. Both sets
    // are declared before the mapping and the transforms and are therefore destroyed after them.
    Set sourceHeld(source);
    ASSERT_EQ(DataSetLoadAnyFile(cmykList.c_str(), 0, false, false, &destination), kStatusOk);
    Set destinationHeld(destination);
    // One deleter for two kinds of object: the mapping is reference counted and released, a
    // transform is freed.
    struct Release {
        void operator()(TGamutMapping* mapping) const { mapping->Release(); }
        void operator()(DataSetTrafo* trafo) const { DataSetTrafoFree(trafo); }
    };
    std::unique_ptr<TGamutMapping, Release> mapping(static_cast<TGamutMapping*>(ComponentCreate("DefaultGamutMapping")));
    ASSERT_NE(mapping, nullptr);
    // The mapping is given the source list's gamut and prepared before a transform is initialised
    // with it, so the expected values come from a finished mapping.
    ASSERT_EQ(mapping->SetGamut(source), kStatusOk);
    ASSERT_EQ(mapping->Prepare(), kStatusOk);
    DataSetTrafo* made[2] = {};
    ASSERT_EQ(DataSetTrafoCreate(&made[0]), kStatusOk);
    std::unique_ptr<DataSetTrafo, Release> plain(made[0]);
    ASSERT_EQ(DataSetTrafoCreate(&made[1]), kStatusOk);
    std::unique_ptr<DataSetTrafo, Release> mapped(made[1]);
    ASSERT_EQ(DataSetTrafoInit(plain.get(), source, destination, nullptr), kStatusOk);
    ASSERT_EQ(DataSetTrafoInit(mapped.get(), source, destination, mapping.get()), kStatusOk);
    // The neighbour strategy is global. The setter returns the one before it, which the destructor
    // puts back even when an ASSERT leaves the test early.
    struct Selector {
        DataSetNeighbourFunction saved;
        ~Selector() { DataSetSetNeighbourStrategy(saved); }
    } selector{DataSetSetNeighbourStrategy(filter->GetChosenSelector())};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "Lab " << colours[i][0] << " " << colours[i][1] << " " << colours[i][2]);
        ColorValue value{};
        value.type = kColorLab;
        std::copy(colours[i], colours[i] + 3, value.values);
        double expectedOff[10] = {}, expectedOn[10] = {};
        ASSERT_EQ(DataSetTrafoApply(kColorLab, value, kColorCMYK, expectedOff, plain.get()), kStatusOk);
        ASSERT_EQ(DataSetTrafoApply(kColorLab, value, kColorCMYK, expectedOn, mapped.get()), kStatusOk);
        double apart = 0;
        for (int c = 0; c < 4; ++c) {
            // Both results were read from the document patch by patch with four inks each, so ink
            // c of colour i is at 4 * i + c.
            EXPECT_NEAR(off[size_t(4 * i + c)], expectedOff[c], 1e-6) << c;
            EXPECT_NEAR(on[size_t(4 * i + c)], expectedOn[c], 1e-6) << c;
            apart = std::max(apart, std::fabs(expectedOn[c] - expectedOff[c]));
        }
        // The first colour is inside the gamut and may stay where it is. For the other two at
        // least one ink has to move by more than 5; otherwise the comparisons above would also
        // pass with a mapping that does nothing.
        if (i > 0) {
            EXPECT_GT(apart, 5) << "the mapping moves a colour outside the gamut";
        }
    }
}

TEST_F(ModelFilters, ASpectralDestinationListFillsTheDocumentWithSpectra)
{
    // Twelve Lab patches and a spectrum for each; the document holds the
    // list's own colours, so each patch takes its own spectrum.
    Set lab(DataSetCreate(kColorLab, 12, 4));
    Set spectra(DataSetCreate(kColorSpkt, 12, 4));
    // The loop below writes 36 values per patch from a fixed array, so the channel count has to be
    // settled first.
    ASSERT_EQ(spectra->channelCount, 36);
    THandleTC* document = MakeLabDocument(12, 4);
    for (int32_t i = 0; i < 12; ++i) {
        const std::vector<double> colour = ColorOf(document, i);
        double values[10] = {colour[0], colour[1], colour[2]};
        DataSetSetColor(lab.get(), i, values);
        double bands[36];
        // Gives each patch a spectrum of its own: band 7 of patch 3 is 0.06 + 0.07 = 0.13.
        // Neighbouring patches are 0.02 apart, far above the tolerance of the final check, so a
        // patch with the wrong spectrum is noticed.
        for (int b = 0; b < 36; ++b) bands[b] = 0.02 * i + 0.01 * b;
        DataSetSetValues(spectra.get(), i, bands);
    }
    const std::string labPath = folder.File("lab.txt"), spectraPath = folder.File("spectra.txt");
    ASSERT_EQ(DataSetSaveFile(lab.get(), nullptr, labPath.c_str()), kStatusOk);
    ASSERT_EQ(DataSetSaveFile(spectra.get(), nullptr, spectraPath.c_str()), kStatusOk);
    TTestChartDialog* window = OpenWindowOn(document);
    auto* filter = Attach(window, new TCTrafoDlg);
    ASSERT_EQ(filter->LoadSource(labPath.c_str()), kStatusCancelled);
    ASSERT_EQ(filter->LoadDestination(spectraPath.c_str()), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorSpkt);
    for (int32_t i = 0; i < 12; ++i) {
        double bands[36] = {};
        ASSERT_EQ(result->GetSpectrum(i, bands), kStatusOk);
        // Steps of 7 visit bands 0, 7, 14, 21, 28 and 35, the first and last included.
        for (int b = 0; b < 36; b += 7) EXPECT_NEAR(bands[b], 0.02 * i + 0.01 * b, 1e-6) << i << " band " << b;
    }
}

TEST_F(ModelFilters, ThePatchSelectorIsBackAfterEveryRunAndAtClosing)
{
    WriteFograLists();
    // A strategy other than the filter's own, as a later check confirms. If the two were equal, a
    // filter that never restored the old one would go unnoticed.
    const DataSetNeighbourFunction before = DataSetNeighbourStrategyByChoice(4);
    DataSetSetNeighbourStrategy(before);

    // A run that fails after the selector was installed: a spectral
    // document and list, whose colours the interpolation cannot read.
    Set spectra(DataSetCreate(kColorSpkt, 12, 4));
    const std::string spectraPath = folder.File("spectra.txt");
    ASSERT_EQ(DataSetSaveFile(spectra.get(), nullptr, spectraPath.c_str()), kStatusOk);
    TTestChartDialog* failing = OpenWindowOn(DocumentOf(Set(DataSetClone(spectra.get()))), "Spectra");
    auto* filter = Attach(failing, new TCTrafoDlg);
    ASSERT_EQ(filter->LoadSource(spectraPath.c_str()), kStatusCancelled);
    EXPECT_NE(filter->LoadDestination(labList.c_str()), kStatusOk);
    // Looked at right after the failed run and with the filter still open, so the strategy has to
    // be put back at the end of the run and not only on closing.
    EXPECT_EQ(DataSetGetNeighbourStrategy(), before);
    EXPECT_NE(filter->GetChosenSelector(), before);
    filter->Close();
    Pump();
    EXPECT_EQ(DataSetGetNeighbourStrategy(), before);

    // And a run that succeeds.
    TTestChartDialog* window = OpenWindowOn(DocumentOf(Load(kFogra40, kColorLab)), "Lab");
    // The pointer is reused. The first filter is closed but still held by the fixture until
    // TearDown.
    filter = Attach(window, new TCTrafoDlg);
    ASSERT_EQ(filter->LoadSource(labList.c_str()), kStatusCancelled);
    ASSERT_EQ(filter->LoadDestination(cmykList.c_str()), kStatusOk);
    EXPECT_EQ(DataSetGetNeighbourStrategy(), before);
    // The user's choice of selector is the filter's, not the process's.
    {
        auto* combo = qobject_cast<QComboBox*>(UiWidgetOfHandle(filter->GetItemWindow(7)));
        ASSERT_NE(combo, nullptr);
        // Changing the index would send the combo box's signal. It is blocked so that the ItemHit
        // below is the only notice the filter gets and its status can be checked.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(2);
    }
    ASSERT_EQ(filter->ItemHit(nullptr, 7), kStatusOk);
    // The box counts from 0 and the choices from 1, so index 2 is choice 3.
    EXPECT_EQ(filter->GetChosenSelector(), DataSetNeighbourStrategyByChoice(3));
    EXPECT_EQ(DataSetGetNeighbourStrategy(), before);
    filter->Close();
    Pump();
    EXPECT_EQ(DataSetGetNeighbourStrategy(), before);
    // Takes back the strategy this test set for the whole process.
    DataSetSetNeighbourStrategy(nullptr);
}

// ---- the test filters ------------------------------------------------------------

TEST_F(ModelFilters, TheRGBTestModelGivesTheClosedForm)
{
    Set rgb = Load(kDigitalTarget, kColorRGB);
    if (rgb == nullptr) GTEST_SKIP() << kDigitalTarget << " is not installed";
    ASSERT_EQ(DataSetGetColorSpace(rgb.get()), kColorRGB);
    TTestChartDialog* window = OpenWindowOn(DocumentOf(std::move(rgb)));
    // The RGB values are saved first; after the run the window's document holds XYZ.
    const std::vector<double> before = AllValues(window->GetDocument(), 3);
    TFilterDialog* filter = nullptr;
    bool runNow = false;
    ASSERT_EQ(FilterRegistryCreate(43, 0, &filter, &runNow), kStatusOk);
    // Enabled before it is attached, so the run on attaching really applies the model and returns
    // kStatusOk. The filters opened disabled elsewhere return kStatusCancelled at this point.
    filter->SetEnabled(true);
    StatusCode status = kStatusOk;
    Attach(window, filter, &status); // the registry's reference goes with the window
    ASSERT_EQ(status, kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorXYZ);
    const double m[3][3] = {{0.4184, 0.3627, 0.1831}, {0.2126, 0.7152, 0.0721}, {0.0146, 0.0903, 0.72}};
    const double white[3] = {96.42, 100, 82.49};
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        const std::vector<double> xyz = ColorOf(result, i);
        for (int row = 0; row < 3; ++row) {
            double sum = 0;
            // Each channel is scaled to 0..1 and squared, weighted with one matrix row, then
            // multiplied by the white point. For 255, 255, 255 the first row adds up to 0.9642, so
            // X is 0.9642 * 96.42, about 92.97.
            for (int k = 0; k < 3; ++k) sum += m[row][k] * std::pow(before[3 * i + k] / 255, 2);
            ASSERT_NEAR(xyz[row], sum * white[row], 1e-9) << i;
        }
    }
}

TEST_F(ModelFilters, TheInterpolationTestPaintsTheHexagon)
{
    // 120 rows of 24: every node of the hexagon falls on a patch.
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(120 * 24, 24, kColorRGB));
    THandleColor* source = window->GetDocument();
    const std::vector<double> before = AllValues(source, 3);
    // The row length of 24 given on creation turns up as the height and the number of rows as the
    // width. The positions in the table below depend on it, so both are asserted.
    ASSERT_EQ(source->GetWidth(), 120);
    ASSERT_EQ(source->GetHeight(), 24);
    // The corners lie around the centre at row 60, column 12, and opposite corners are
    // complementary colours. Yellow at (60, 2) faces blue at (60, 22), and green at (17, 7) faces
    // magenta at (103, 17).
    const struct {
        int16_t row, column;
        double rgb[3];
    } nodes[] = {{60, 2, {255, 255, 0}},   {17, 7, {0, 255, 0}},    {17, 17, {0, 255, 255}},
                 {60, 22, {0, 0, 255}},    {103, 17, {255, 0, 255}}, {103, 7, {255, 0, 0}}};
    auto* filter = Attach(window, new TInterpolationTestPI);
    char label[64] = {};
    filter->GetItemText(6, label, sizeof label);
    EXPECT_STREQ(label, "MaxErrSqr");
    // The modes may differ between the corners, but in each of them the corners must be the pure
    // colours. The mode is read from the text of item 13, so it is set before Apply.
    for (const char* mode : {"0", "2", "3", "4"}) {
        filter->SetItemText(13, mode);
        filter->SetEnabled(true);
        ASSERT_EQ(filter->Apply(), kStatusOk) << mode;
        THandleColor* result = window->GetDocument();
        ASSERT_EQ(result->GetColorDataType(), kColorRGB);
        for (const auto& node : nodes) {
            const int32_t index = result->IndexFromPosition(node.row, node.column);
            const std::vector<double> rgb = ColorOf(result, index);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], node.rgb[c], 1e-6) << "mode " << mode << " row " << node.row;
        }
    }
    // Mode 5 fails and the source comes back.
    filter->SetItemText(13, "5");
    EXPECT_EQ(filter->Apply(), kStatusIllegalArgument);
    // The mode before this one succeeded and left its result in the window. A failing run must
    // take that away too, not just decline to make a new one.
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_EQ(AllValues(window->GetDocument(), 3), before);
}

TEST_F(ModelFilters, AOneRowDocumentUsesVOverOne)
{
    // Height 1: every patch is at place 0 of its row, so v is 0.
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(30, 1, kColorRGB));
    THandleColor* source = window->GetDocument();
    ASSERT_EQ(source->GetHeight(), 1);
    auto* filter = Attach(window, new TInterpolationTestPI);
    filter->SetEnabled(true);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    for (int32_t i = 0; i < 30; ++i) {
        // The expected colour comes from the hexagon function itself, with the patch number over
        // the 30 rows as first coordinate: patch 15 is at 0.5. The comparison is exact, so the
        // filter has to pass the same coordinates, mode and factor.
        double expected[3] = {};
        ASSERT_EQ(HueHexagonColor(i / 30.0, 0.0, kHexagonConvex, 1.0, expected), kStatusOk);
        EXPECT_EQ(ColorOf(window->GetDocument(), i), std::vector<double>(expected, expected + 3)) << i;
    }
}

// The settled window against its stored picture; -1 when there is no
// picture of the window's size.
int DifferingFromStoredPicture(TDialog* dialog, const char* name)
{
    // The result is a count of pixels. Callers compare it with 0, so the -1 for a missing or
    // differently sized picture fails as well.
    return screenshot_test::DifferingPixels(UiWidgetOfHandle(dialog->GetWindow()),
                                            std::string(VANTARIS_SOURCE_DIR "/tests/app/data/") + name);
}

TEST_F(ModelFilters, TheHexagonOnA40By40Document)
{
    TTestChartDialog* window = OpenWindowOn(MakeRGBDocument(1600, 40), "Hexagon");
    auto* filter = Attach(window, new TInterpolationTestPI);
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk); // OK: applied and closed
    Pump();
    THandleColor* result = window->GetDocument();
    // The centre is grey, the corners lie outside the hexagon (grey too).
    EXPECT_EQ(ColorOf(result, result->IndexFromPosition(20, 20)), std::vector<double>(3, 127.5));
    // Patch 0 is a corner of the 40 by 40 field. 127.5 is half of 255, the grey used for the
    // centre too.
    EXPECT_EQ(ColorOf(result, 0), std::vector<double>(3, 127.5));
    // The stored picture is counted in pixels of an unscaled screen, so the comparison is left out
    // at other ratios. The window must be shown and its events handled before it is painted.
    if (UiWidgetOfHandle(window->GetWindow())->devicePixelRatioF() == 1.0) {
        window->Show();
        Pump();
        EXPECT_EQ(DifferingFromStoredPicture(window, "1440-hexagon.png"), 0);
    }
}

// ---- DC compensation ------------------------------------------------------------------

TEST_F(ModelFilters, DCCompensationReadsItsReferenceAndRunsOnEnable)
{
    Set reference = sg_chart::Reference();
    if (reference == nullptr) GTEST_SKIP() << sg_chart::kPath << " is not installed";
    const std::string referencePath = folder.File("sg-xyz.txt");
    ASSERT_EQ(DataSetSaveFile(reference.get(), nullptr, referencePath.c_str()), kStatusOk);
    Set capture = sg_chart::Capture(reference.get(), 0.10);
    // The expected result is computed on a clone, because the capture itself moves into the
    // document. The reference is read back from the file since writing numbers as text may round
    // them, and the final comparison is exact. The temporary Set lives until the call it is passed
    // to has ended.
    Set expected(DataSetClone(capture.get()));
    // The filter works with the reference as the file holds it.
    ASSERT_EQ(DCCompensate(expected.get(), Load(referencePath.c_str(), kColorXYZ).get()), kStatusOk);

    // No reference chosen: the filter does not open and lets go of the
    // window, which is free for the next filter.
    TTestChartDialog* window = OpenWindowOn(DocumentOf(std::move(capture)));
    const std::vector<double> before = AllValues(window->GetDocument(), 3);
    {
        // Lives only in this block, so its hook is gone before the next ChosenFile installs its
        // own.
        const ChosenFile cancel("");
        StatusCode status = kStatusOk;
        auto* filter = Attach(window, new TDCCompensationPI, &status);
        EXPECT_EQ(status, kStatusCancelled);
        EXPECT_EQ(filter->GetReference(), nullptr);
        EXPECT_FALSE(filter->IsOpen());
        // The window has dropped the filter, yet the pointer may still be asked questions because
        // Attach holds a reference.
        EXPECT_EQ(window->GetFilter(), nullptr);
        Pump();
    }
    const ChosenFile chosen(referencePath);
    StatusCode status = kStatusOk;
    auto* filter = Attach(window, new TDCCompensationPI, &status);
    EXPECT_EQ(status, kStatusCancelled); // opened disabled
    ASSERT_NE(filter->GetReference(), nullptr);
    // The reference is loaded on opening, but nothing is computed until the filter is enabled.
    EXPECT_EQ(AllValues(window->GetDocument(), 3), before);
    // Item 4 is the enable switch; turning it on runs the filter at once.
    ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorRGB);
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        double v[10] = {};
        DataSetGetColor(expected.get(), i, v);
        EXPECT_EQ(ColorOf(result, i), std::vector<double>(v, v + 3)) << i;
    }
}

// The document is Lab and not RGB. Attaching still opens the filter, because a disabled filter
// does not run; the error appears only when item 4 enables it, and the document must then be as
// before.
TEST_F(ModelFilters, DCCompensationOfANonRGBDocumentFails)
{
    Set reference = sg_chart::Reference();
    if (reference == nullptr) GTEST_SKIP() << sg_chart::kPath << " is not installed";
    const std::string referencePath = folder.File("sg-xyz.txt");
    ASSERT_EQ(DataSetSaveFile(reference.get(), nullptr, referencePath.c_str()), kStatusOk);
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(140, 14));
    const std::vector<double> before = AllValues(window->GetDocument(), 3);
    const ChosenFile chosen(referencePath);
    auto* filter = Attach(window, new TDCCompensationPI);
    EXPECT_EQ(filter->ItemHit(nullptr, 4), kStatusIllegalColorType);
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_EQ(AllValues(window->GetDocument(), 3), before);
}

// ---- linearisation ----------------------------------------------------------------------

class Linearization : public ModelFilters {
protected:
    void SetUp() override
    {
        ModelFilters::SetUp();
        PropertyList* prefs = UiMainPrefs();
        ASSERT_NE(prefs, nullptr);
        // The filter remembers its last file in the main preferences, which outlast a single
        // filter. Removing the entry makes each test start without curves. PListFindKey gives a
        // negative index when there is none.
        const int32_t at = PListFindKey(prefs, kLinearizePrefsList);
        if (at >= 0) PListRemoveAt(prefs, at, true);
    }
    // Writes curves in the form the filter loads and returns the path. It uses EXPECT because an
    // ASSERT cannot leave a function that returns a value. The list belongs to this function and
    // is freed once it is on disk.
    std::string WriteCurves(const CurveSet& curves, const char* name)
    {
        PropertyList* list = PListCreate();
        EXPECT_EQ(CurvesSaveToList(&curves, list), kStatusOk);
        const std::string path = folder.File(name);
        EXPECT_EQ(PListWriteToFile(list, path.c_str()), kStatusOk);
        PListFree(list, true);
        return path;
    }
    std::string FieldText(TDialog* dialog, int16_t item)
    {
        // Starts out as zeros, so a field that cannot be read compares as an empty string. Longer
        // texts are cut to the buffer.
        char text[256] = {};
        dialog->GetItemText(item, text, sizeof text);
        return text;
    }
    std::string Remembered()
    {
        // Reads the path from the preferences, not from a filter, so it also works after the
        // filter has been closed. The empty string is the answer when no file is stored.
        return PListGetString(PListGetList(UiMainPrefs(), kLinearizePrefsList), kLinearizeFileKey, "");
    }
};

TEST_F(Linearization, ASampledGammaSetGivesThePowerLaw)
{
    // The samples of one channel lie together: sample k of channel c is at 256 * c + k, so the
    // second channel starts at 256.
    std::vector<double> samples(3 * 256);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 256; ++k) samples[256 * c + k] = std::pow(k / 255.0, 2.2);
    CurveSet curves{};
    ASSERT_EQ(CurvesSetSampled3(&curves, 256, samples.data()), kStatusOk);
    const std::string path = WriteCurves(curves, "gamma22.txt");

    TTestChartDialog* window = OpenWindowOn(MakeRGBDocument(40, 8));
    const std::vector<double> before = AllValues(window->GetDocument(), 3);
    auto* filter = Attach(window, new TLinearizePI);
    const ChosenFile chosen(path);
    // Item 7 opens the file dialog. The Cancelled status means here that the curves are loaded and
    // the filter waits to be enabled.
    EXPECT_EQ(filter->ItemHit(nullptr, 7), kStatusCancelled); // loaded, but not enabled yet
    EXPECT_EQ(ChosenFile::title, "Open Linearization File");
    EXPECT_EQ(FieldText(filter, 6), "gamma22.txt");
    EXPECT_EQ(AllValues(window->GetDocument(), 3), before);
    // Enabling runs the filter with the curves just loaded.
    ASSERT_EQ(filter->ItemHit(nullptr, 4), kStatusOk);
    const std::vector<double> after = AllValues(window->GetDocument(), 3);
    // Linear steps between samples 1/255 apart stay within 0.01 of 255.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], 255 * std::pow(before[i] / 255, 2.2), 0.01) << i;
    // Inverse and back to forward.
    ASSERT_EQ(filter->ItemHit(nullptr, 8), kStatusOk);
    const std::vector<double> inverse = AllValues(window->GetDocument(), 3);
    // The tolerance is wider than for the forward curve. A power of 2.2 is nearly flat close to 0,
    // so a small error in its value becomes a larger one in the input found for it.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(inverse[i], 255 * std::pow(before[i] / 255, 1 / 2.2), 0.5) << i;
    ASSERT_EQ(filter->ItemHit(nullptr, 8), kStatusOk);
    // Exactly equal, not just close: each switch has to compute from the source values. Working on
    // the result of the run before would add up rounding and interpolation errors.
    EXPECT_EQ(AllValues(window->GetDocument(), 3), after);
}

// Applies curves fitted from a measured chart with one filter and undoes them with a second filter
// on the result. The second one is not told the file and has to find it through the preferences.
TEST_F(Linearization, FittedDeviceCurvesRoundTrip)
{
    Set cmyk = Load(kModelFogra39, kColorCMYK), lab = Load(kModelFogra39, kColorLab);
    ASSERT_NE(cmyk, nullptr);
    ASSERT_NE(lab, nullptr);
    CurveSet curves{};
    ASSERT_EQ(CurvesFitFromDataSets(cmyk.get(), lab.get(), &curves), kStatusOk);
    const std::string path = WriteCurves(curves, "fogra39-curves.txt");

    Set document(DataSetClone(cmyk.get()));
    TTestChartDialog* window = OpenWindowOn(DocumentOf(std::move(document)));
    const std::vector<double> before = AllValues(window->GetDocument(), 4);
    auto* forward = Attach(window, new TLinearizePI);
    // Loading leaves the filter disabled, which is why the status is Cancelled. OK in the next
    // step applies the curves nevertheless and closes the filter, so the window is free for the
    // next one.
    ASSERT_EQ(forward->LoadCurves(path.c_str()), kStatusCancelled);
    ASSERT_EQ(forward->ItemHit(nullptr, 1), kStatusOk); // OK: applied and closed
    Pump();
    auto* inverse = Attach(window, new TLinearizePI);
    EXPECT_EQ(FieldText(inverse, 6), "fogra39-curves.txt");
    // Item 8 selects the inverse. The filter is not enabled yet, so this only notes the choice,
    // and OK carries it out.
    ASSERT_EQ(inverse->ItemHit(nullptr, 8), kStatusCancelled);
    ASSERT_EQ(inverse->ItemHit(nullptr, 1), kStatusOk);
    const std::vector<double> after = AllValues(window->GetDocument(), 4);
    // 51 samples a channel: the round trip stays within a fraction of a step.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 0.5) << i;
}

TEST_F(Linearization, ReopeningShowsTheLastFileAndWaitsForEnable)
{
    CurveSet curves{};
    const double gamma[3] = {2.0, 2.0, 2.0};
    std::vector<double> samples(3 * 64);
    // Division by 63 makes the last of the 64 samples exactly 1. With gamma 2, sample 21 is (21 /
    // 63) squared, about 0.111.
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 64; ++k) samples[64 * c + k] = std::pow(k / 63.0, gamma[c]);
    ASSERT_EQ(CurvesSetSampled3(&curves, 64, samples.data()), kStatusOk);
    const std::string path = WriteCurves(curves, "square.txt");
    TTestChartDialog* window = OpenWindowOn(MakeRGBDocument(20, 5));
    const std::vector<double> before = AllValues(window->GetDocument(), 3);
    {
        const ChosenFile chosen(path);
        auto* first = Attach(window, new TLinearizePI);
        first->ItemHit(nullptr, 7);
        // Item 2 closes the filter without applying it. The file stays remembered even so.
        EXPECT_EQ(first->ItemHit(nullptr, 2), kStatusCancelled);
        Pump();
    }
    EXPECT_EQ(Remembered(), path);
    // The block with the file dialog's answer has ended, so the name shown next can only come from
    // the preferences.
    auto* second = Attach(window, new TLinearizePI);
    EXPECT_EQ(FieldText(second, 6), "square.txt");
    EXPECT_EQ(AllValues(window->GetDocument(), 3), before);
    // Enabling alone is enough, which shows that the curves were loaded on opening and not only
    // the name shown.
    ASSERT_EQ(second->ItemHit(nullptr, 4), kStatusOk);
    EXPECT_NE(AllValues(window->GetDocument(), 3), before);
}

TEST_F(Linearization, UnreadableFilesShowNoneButAreRemembered)
{
    // A curve set of another kind than sampled tables.
    PropertyList* list = PListCreate();
    // A valid property list whose type is not that of sampled curves, so it passes the parser and
    // has to be turned down for its kind.
    PListSetInt(list, "TypeID", 2);
    PListSetInt(list, "Channels", 3);
    const std::string otherKind = folder.File("kind2.txt");
    ASSERT_EQ(PListWriteToFile(list, otherKind.c_str()), kStatusOk);
    PListFree(list, true);
    const struct {
        std::string path;
        StatusCode status; // 0: any failure
    } cases[] = {
        {otherKind, kStatusNotDefined},
        {folder.Write("text.txt", "this is { not a property list"), kStatusOk},
        {folder.File("missing.txt"), kStatusOk},
    };
    TTestChartDialog* window = OpenWindowOn(MakeRGBDocument(20, 5));
    auto* filter = Attach(window, new TLinearizePI);
    // One filter takes all three files in turn, so each failure must leave it usable for the next
    // load.
    for (const auto& c : cases) {
        const StatusCode status = filter->LoadCurves(c.path.c_str());
        EXPECT_NE(status, kStatusOk) << c.path;
        // kStatusOk in the table stands for "no particular status". The check above has already
        // required a failure.
        if (c.status != kStatusOk) {
            EXPECT_EQ(status, c.status) << c.path;
        }
        EXPECT_EQ(FieldText(filter, 6), "(None)") << c.path;
        // The path is stored even when loading fails, so the next filter would try the same file
        // again.
        EXPECT_EQ(Remembered(), c.path);
        // A failed load must leave identity curves behind, not parts of the file that could not be
        // read.
        EXPECT_EQ(filter->GetCurves().kind, CurveIdentity) << c.path;
    }
}

} // namespace
