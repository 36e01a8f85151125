// The filter link on the real document window with the filter framework's
// test filter, the filter registry's commands, and saved filters (command
// 1449) with real LT transforms.
#include "DocumentTestSupport.h"

#include "app/documents/DocumentFunctions.h"
#include "app/documents/FilterRegistry.h"
#include "colordata/DataSet/DataSet.h"
#include "filters/Spectral/Spectral2CIEFilter.h"
#include "colorimetry/LT/LTColorTrafos.h"
#include "colorimetry/LT/LTConvertColor.h"
#include "colorimetry/LT/LTTrafoRegistry.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/StatusDetail.h"
#include "support/TempFolder.h"
#include "support/TestGridFilter.h"
#include "ui/Windows/UiHooks.h"

#include <QCoreApplication>

namespace {

// Each call empties the queue three times, so that events posted while handling earlier ones still
// get their turn. Tests call it after a filter's Close() and before they look at the window, which
// lets go of its filter by then.
void ProcessLinkEvents()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Asks the window itself through an event that carries nothing but the command code. The code is
// narrowed to 16 bits, which holds the largest command used here, 1449.
bool LinkEnabled(TKelObject* window, int32_t command)
{
    TKelEvent event;
    event.SetCommandCode(static_cast<int16_t>(command));
    return window->IsCommandEnabled(&event);
}

// The argument is passed through as it is. For command 1449 it is the address of the saved
// filter's text, so the caller's string must stay alive until the call returns.
StatusCode LinkSend(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

// Fixture with one open window on a Lab document of 20 patches. Patch 3 is the probe: its colour
// before any filter is kept in `before`, and tests compare against that or against Filtered().
class DocumentFilterLink : public DocumentFixture {
protected:
    // Registry names that are unbound before and after each test of this fixture. A test that
    // binds another name has to unbind it itself, as the CIE Colors test does.
    static constexpr const char* kBoundHere[] = {"TCTestPI", "TMirrorColumnsPI", "TCSubsetPI"};
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The registry's commands start unbound, whatever an earlier test bound.
        for (const char* name : kBoundHere) FilterRegistryBind(name, nullptr);
        RegisterTrafoClasses();
        window = OpenWindowOn(MakeLabDocument(20, 5));
        ASSERT_NE(window, nullptr);
        before = ColorOf(window->GetDocument(), 3);
    }
    void TearDown() override
    {
        for (const char* name : kBoundHere) FilterRegistryBind(name, nullptr);
        DocumentFixture::TearDown();
        // The test's own references go last, after the base fixture has taken its part down, so a
        // filter pointer stays valid throughout that step.
        for (TFilterDialog* filter : held) filter->Release();
    }
    // Attaches a new, enabled test filter to the fixture's window. It uses EXPECT because ASSERT
    // needs a function that returns void.
    TestGridFilter* Attach(const TestFilterSwitches& switches = {})
    {
        auto* filter = new TestGridFilter(switches);
        // This extra reference keeps the filter readable after it has closed, for example for
        // IsOpen() once the document window is gone. TearDown gives it back through `held`.
        filter->Retain();
        held.push_back(filter);
        filter->SetEnabled(true);
        // With false, attaching does not run the filter: a test that calls Apply() three times
        // afterwards counts exactly 3 runs.
        EXPECT_EQ(window->AttachFilter(filter, false), kStatusOk);
        return filter;
    }
    // The test filter's white L* applied to patch 3 (black 0/0/0).
    std::vector<double> Filtered(double whiteL)
    {
        // The expected colour comes from the transform directly, without the window or the filter,
        // and always starts from `before`. A result built on an earlier result would therefore not
        // match it.
        LTCIEBlackWhiteTrafo trafo;
        LTColor white, colour, out;
        white.SetColorVarArgs(kColorLab, {whiteL, 0, 0});
        trafo.SetDstWhite(white);
        colour.SetColorVarArgs(kColorLab, {before[0], before[1], before[2]});
        trafo.ApplyColor(colour, out);
        // The buffer has room for ten channels; a Lab colour needs the first three.
        double values[10] = {};
        out.GetColorValue(values);
        return {values[0], values[1], values[2]};
    }
    TTestChartDialog* window = nullptr;
    std::vector<double> before;
    // Holds one reference for each filter in it. A test that creates its filter without Attach()
    // must retain it before adding it here.
    std::vector<TFilterDialog*> held;
};

// Covers the life of one attached filter: repeated runs, the refusal of a second filter, closing,
// then undo. Undo has a single level that swaps two states, so sending it twice leads back to the
// filtered colours.
TEST_F(DocumentFilterLink, RunsStartFromTheKeptSourceAndUndoSwaps)
{
    EXPECT_FALSE(LinkEnabled(window, cmdFilterShow));
    TestGridFilter* filter = Attach();
    EXPECT_TRUE(LinkEnabled(window, cmdFilterShow));
    EXPECT_FALSE(LinkEnabled(window, cmdEditUndo)); // not while a filter is attached
    // Three runs with different parameters show only the last result.
    for (const char* whiteL : {"90", "80", "70"}) {
        // Item 13 takes the white L* as text, the value that Filtered() gets as a number.
        filter->SetItemText(13, whiteL);
        ASSERT_EQ(filter->Apply(), kStatusOk);
    }
    EXPECT_EQ(filter->runs, 3);
    // Had each run worked on the shown result, the whites 90, 80 and 70 would have piled up and
    // patch 3 would differ from a single run with 70.
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), Filtered(70));
    EXPECT_TRUE(window->ShowsFilterResult());
    EXPECT_EQ(window->GetDocument()->IsModified(), 1);
    EXPECT_EQ(LinkSend(window, cmdFilterShow), kStatusOk);

    // A second filter is refused while one is attached.
    auto* second = new TestGridFilter;
    // A refused attach leaves the reference with the caller, which is why the test releases the
    // second filter itself.
    EXPECT_EQ(window->AttachFilter(second, true), kStatusCancelled);
    second->Release();

    // The filter closes with OK: the result stays, undo and redo swap.
    filter->Close();
    // The window drops its filter while events are handled, so the checks on GetFilter() and on
    // the undo command have to come after this.
    ProcessLinkEvents();
    EXPECT_EQ(window->GetFilter(), nullptr);
    EXPECT_FALSE(LinkEnabled(window, cmdFilterShow));
    EXPECT_TRUE(LinkEnabled(window, cmdEditUndo));
    ASSERT_EQ(LinkSend(window, cmdEditUndo), kStatusOk);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);
    ASSERT_EQ(LinkSend(window, cmdEditUndo), kStatusOk);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), Filtered(70));
}

// After a good run with white 50, a failing run must not fall back to that result: the window goes
// back to the content it had before the filter was attached.
TEST_F(DocumentFilterLink, AFailingSecondRunShowsTheContentFromBeforeTheFilter)
{
    TestGridFilter* filter = Attach();
    filter->SetItemText(13, "50");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), Filtered(50));
    // Patch 3 comes before patch 7, so it has already been computed when the run fails. Finding
    // `before` there shows that the partial result was dropped.
    filter->switches.failAtPatch = 7;
    EXPECT_EQ(filter->Apply(), kStatusMiscError);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_EQ(window->GetDocument()->GetCount(), 20);
    // Closing the document window closes its filter.
    window->GetDocument()->SetModified(0);
    window->Close();
    EXPECT_FALSE(filter->IsOpen());
}

// An unbound command is disabled and answers kStatusCancelled when sent anyway. Once bound, the
// registry passes the command number to the constructor function, and the attached filter then
// blocks further filter commands.
TEST_F(DocumentFilterLink, RegistryCommandsCreateTheirFiltersOnlyOnceBound)
{
    EXPECT_FALSE(LinkEnabled(window, 43));
    EXPECT_EQ(LinkSend(window, 43), kStatusCancelled);
    EXPECT_FALSE(LinkEnabled(window, 1433));
    EXPECT_FALSE(LinkEnabled(window, 1404)); // no filter has this command

    // Static, so that the lambda can reach them without a capture and be bound as a plain
    // constructor function. `made` holds no reference of its own, so it is not used after Close()
    // until the next build sets it again.
    static TestGridFilter* made = nullptr;
    static int32_t madeFor = 0;
    auto build = [](int32_t command, intptr_t) -> TFilterDialog* {
        made = new TestGridFilter;
        made->SetEnabled(true);
        // Parameter 0 is the white L* in its numeric form; 60 is why the result is compared with
        // Filtered(60).
        made->SetParameter(0, 60);
        madeFor = command;
        return made;
    };
    // Both names share one builder, so `madeFor` is what tells which command reached it.
    FilterRegistryBind("TMirrorColumnsPI", build);
    FilterRegistryBind("TCSubsetPI", build);
    // Mirror runs at once; Select Patches opens without changing the document.
    ASSERT_TRUE(LinkEnabled(window, 1433));
    ASSERT_EQ(LinkSend(window, 1433), kStatusOk);
    EXPECT_EQ(madeFor, 1433);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), Filtered(60));
    EXPECT_FALSE(LinkEnabled(window, 1412)); // a filter is attached
    EXPECT_EQ(LinkSend(window, 1412), kStatusCancelled);
    made->Close();
    // The filter must be gone before undo is available, and the undo brings patch 3 back to
    // `before` for the second half of the test.
    ProcessLinkEvents();
    ASSERT_EQ(LinkSend(window, cmdEditUndo), kStatusOk);

    ASSERT_TRUE(LinkEnabled(window, 1412));
    ASSERT_EQ(LinkSend(window, 1412), kStatusOk);
    EXPECT_EQ(madeFor, 1412);
    EXPECT_TRUE(made->IsOpen());
    // No run has taken place although the filter is open, so the document still shows its own
    // colours.
    EXPECT_EQ(made->runs, 0);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);
    made->Close();
}

// The text of a transform as a saved filter holds it.
std::string SavedFilterText(LTTrafo* trafo)
{
    // Writes the transform to a property list, the list to a file, and returns the file's text.
    // Failures are reported with EXPECT, since a function with a return value cannot use ASSERT.
    // Callers keep the returned string in a variable while its c_str() is in use.
    TempFolder folder;
    PropertyList* tree = PListCreate();
    EXPECT_EQ(WriteTrafoToTree(trafo, tree), 0);
    EXPECT_EQ(PListWriteToFile(tree, folder.File("filter.txt").c_str()), kStatusOk);
    PListFree(tree, true);
    return folder.Read("filter.txt");
}

// Command 1449 works without an attached filter: it converts the whole set from Lab to XYZ in one
// step, and one undo brings back both the colour type and the values.
TEST_F(DocumentFilterLink, SavedFilterConvertsTheSetAndUndoRestoresIt)
{
    LTDefaultColorTrafo toXYZ;
    toXYZ.SetSrcSpace(kColorLab);
    toXYZ.SetDstSpace(kColorXYZ);
    const std::string text = SavedFilterText(&toXYZ);
    ASSERT_TRUE(LinkEnabled(window, 1449));
    ASSERT_EQ(LinkSend(window, 1449, reinterpret_cast<intptr_t>(text.c_str())), kStatusOk);
    // Fetched after the command, and asked for again after the undo, because either step may put
    // another document in the window.
    THandleColor* document = window->GetDocument();
    EXPECT_EQ(document->GetColorDataType(), kColorXYZ);
    EXPECT_EQ(document->GetCount(), 20);
    EXPECT_EQ(document->IsModified(), 1);
    LTColor lab, xyz;
    lab.SetColorVarArgs(kColorLab, {before[0], before[1], before[2]});
    // The expected XYZ comes from converting the probe colour on its own, so the set's conversion
    // is checked against a second path.
    ASSERT_EQ(LTConvertColor(kColorXYZ, lab, xyz), 0);
    double expected[10] = {};
    xyz.GetColorValue(expected);
    const std::vector<double> got = ColorOf(document, 3);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], 1e-9) << c;

    ASSERT_EQ(LinkSend(window, cmdEditUndo), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);
}

TEST_F(DocumentFilterLink, SavedFilterRefusalsLeaveTheDocumentAlone)
{
    // The black/white transform takes colorimetric data only.
    THandleTC* rgb = MakeLabDocument(6, 3, kColorRGB);
    TTestChartDialog* rgbWindow = OpenWindowOn(rgb, "rgb");
    LTCIEBlackWhiteTrafo blackWhite;
    const std::string text = SavedFilterText(&blackWhite);
    const std::vector<double> rgbBefore = ColorOf(rgbWindow->GetDocument(), 2);
    EXPECT_EQ(LinkSend(rgbWindow, 1449, reinterpret_cast<intptr_t>(text.c_str())), kStatusIllegalColorType);
    EXPECT_EQ(ColorOf(rgbWindow->GetDocument(), 2), rgbBefore);
    EXPECT_EQ(rgbWindow->GetDocument()->IsModified(), 0);
    // A refused transform must not leave a kept source behind either.
    EXPECT_EQ(rgbWindow->GetFilterSource(), nullptr);

    // A transform that fails at patch 15 (no square root of 90 - L* above
    // 90) leaves the document as it was, not converted up to patch 14.
    ColorValue light{};
    // Patch 15 becomes L* 95 with a and b at zero, so 90 - L* is -5 and its square root does not
    // exist.
    light.type = kColorLab;
    light.values[0] = 95;
    window->GetDocument()->SetColor(15, light);
    window->GetDocument()->SetModified(0);
    LTUPNColorTrafo formulas;
    formulas.SetSrcSpace(kColorLab);
    formulas.SetDstSpace(kColorLab);
    // Postfix notation. For L* 50: 90 - 50 = 40, its root times 0 is 0, plus 50, minus 1 gives 49.
    // The root adds nothing to the value and is there to fail above 90; the final minus 1 makes
    // every converted patch differ from its source, so a partly converted document would show.
    formulas.GetUPNTrafo()->SetFormula(0, "90 L - sqrt 0 * L + 1 -");
    formulas.GetUPNTrafo()->SetFormula(1, "a");
    formulas.GetUPNTrafo()->SetFormula(2, "b");
    const std::string failing = SavedFilterText(&formulas);
    // The check after this accepts any failure status, so it is first made certain that the text
    // really names the transform and the refusal is not one of unusable text.
    ASSERT_NE(failing.find("LTUPNColorTrafo"), std::string::npos);
    EXPECT_NE(LinkSend(window, 1449, reinterpret_cast<intptr_t>(failing.c_str())), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);
    EXPECT_EQ(window->GetDocument()->IsModified(), 0);

    // A "Type" outside the transform categories, or unreadable text.
    for (const char* bad : {"Type = TKVSMainObj\n", "Type = FilterDialog\n", "no list at all {{{", ""}) {
        EXPECT_EQ(LinkSend(window, 1449, reinterpret_cast<intptr_t>(bad)), kStatusGeneralError) << bad;
        EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);
    }
}

// Going from spectra to Lab changes the number of channels per patch, and the new set must still
// have the same patch count and row length.
TEST_F(DocumentFilterLink, SavedFilterWithOneSpectralSideMakesANewSet)
{
    auto* spectral = new THandleTC;
    // Four patches in rows of two, the layout that the result is checked against.
    ASSERT_EQ(spectral->Create(0, 2, 4, kColorSpkt), kStatusOk);
    for (int32_t i = 0; i < 4; ++i) {
        double bands[36];
        // Every band of a patch lies 0.1 above the same band of the patch before: patch 0 runs
        // from 0.2 to 0.375, patch 3 from 0.5 to 0.675. L* must therefore rise from the first to
        // the last.
        for (int k = 0; k < 36; ++k) bands[k] = 0.2 + 0.1 * i + 0.005 * k;
        ASSERT_EQ(spectral->SetSpectrum(i, bands), kStatusOk);
    }
    TTestChartDialog* spectralWindow = OpenWindowOn(spectral, "spectra");
    LTDefaultColorTrafo toLab;
    toLab.SetSrcSpace(kColorSpkt);
    toLab.SetDstSpace(kColorLab);
    const std::string text = SavedFilterText(&toLab);
    ASSERT_EQ(LinkSend(spectralWindow, 1449, reinterpret_cast<intptr_t>(text.c_str())), kStatusOk);
    const ColorDataSet* set = spectralWindow->GetDocument()->GetDataSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(DataSetGetColorSpace(set), kColorLab);
    EXPECT_EQ(DataSetGetCount(set), 4);
    EXPECT_EQ(DataSetGetRowLength(set), 2);
    // Lighter spectra give lighter colours.
    EXPECT_LT(ColorOf(spectralWindow->GetDocument(), 0)[0], ColorOf(spectralWindow->GetDocument(), 3)[0]);
}

// A lamp's emission through a saved spectral-to-Lab transform gives the
// colour CIE Colors documents for it (a flat lamp of 50: XYZ 3649.44,
// 3649.16, 3650.37, absolute), not the colour of a reflectance of 50 under
// D50 (L 411).
TEST_F(DocumentFilterLink, SavedFilterGivesALampItsOwnColour)
{
    auto* lamps = new THandleTC;
    ASSERT_EQ(lamps->Create(0, 1, 1, kColorSpkt), kStatusOk);
    double flat[36];
    for (double& band : flat) band = 50.0;
    ASSERT_EQ(lamps->SetSpectrum(0, flat), kStatusOk);
    // This attribute is what marks the spectra as emission. Without it the same numbers would be
    // taken as reflectances.
    ASSERT_EQ(DataSetSetAttribute(lamps->GetDataSet(), "ILLUMINATION_NAME", "Emission"), kStatusOk);
    TTestChartDialog* lampWindow = OpenWindowOn(lamps, "lamp");
    LTDefaultColorTrafo toLab;
    toLab.SetSrcSpace(kColorSpkt);
    toLab.SetDstSpace(kColorLab);
    const std::string text = SavedFilterText(&toLab);
    ASSERT_EQ(LinkSend(lampWindow, 1449, reinterpret_cast<intptr_t>(text.c_str())), kStatusOk);
    ASSERT_EQ(lampWindow->GetDocument()->GetColorDataType(), kColorLab);
    const double documented[3] = {3649.44, 3649.16, 3650.37};
    double lab[3] = {};
    // L* is 116 times the cube root of 3649.16 / 100, minus 16, about 368.76. Values far above 100
    // are expected for a lamp.
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, documented, kColorLab, lab), kStatusOk);
    const std::vector<double> got = ColorOf(lampWindow->GetDocument(), 0);
    // The documented XYZ values are rounded to two decimals, hence the wide tolerance.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], lab[c], 0.01) << c;
}

// A lamp's own colour through CIE Colors is its absolute XYZ at any
// luminance, the one a saved transform of the same spectra gives (a flat
// lamp of 50: XYZ 3649.44, 3649.16, 3650.37, L* 368.76; one of 300 above
// 21 000 cd/m2); neither is refused as a lightness beyond the colours
// measured against a white, and the transform's result is held to the same
// rule as a filter's.
TEST_F(DocumentFilterLink, CIEColorsGivesALampTheColourASavedTransformGives)
{
    // This name is not in kBoundHere, so the test unbinds it at its end.
    FilterRegistryBind("TSpectral2CIEPI", NewSpectral2CIEFilter);
    // Builds a fresh document on each call, because each window needs its own. The modified flag
    // is cleared at the end so that a later IsModified() speaks for the command and not for the
    // setup.
    const auto lamps = [] {
        auto* document = new THandleTC;
        EXPECT_EQ(document->Create(0, 2, 2, kColorSpkt), kStatusOk);
        for (int32_t i = 0; i < 2; ++i) {
            double flat[36];
            for (double& band : flat) band = i == 0 ? 50.0 : 300.0;
            EXPECT_EQ(document->SetSpectrum(i, flat), kStatusOk);
        }
        EXPECT_EQ(DataSetSetAttribute(document->GetDataSet(), "ILLUMINATION_NAME", "Emission"), kStatusOk);
        document->SetModified(0);
        return document;
    };
    TTestChartDialog* filtered = OpenWindowOn(lamps(), "CIE Colors");
    ASSERT_EQ(LinkSend(filtered, 1418), kStatusOk);
    TFilterDialog* filter = filtered->GetFilter();
    ASSERT_NE(filter, nullptr);
    // Hitting item 1 runs the filter; the document is expected to be XYZ directly afterwards.
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    ASSERT_EQ(filtered->GetDocument()->GetColorDataType(), kColorXYZ);

    TTestChartDialog* transformed = OpenWindowOn(lamps(), "transform");
    LTDefaultColorTrafo toXYZ;
    toXYZ.SetSrcSpace(kColorSpkt);
    toXYZ.SetDstSpace(kColorXYZ);
    const std::string text = SavedFilterText(&toXYZ);
    ASSERT_EQ(LinkSend(transformed, 1449, reinterpret_cast<intptr_t>(text.c_str())), kStatusOk);
    ASSERT_EQ(transformed->GetDocument()->GetColorDataType(), kColorXYZ);

    const std::vector<double> documented = {3649.44, 3649.16, 3650.37};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ColorOf(filtered->GetDocument(), 0)[c], documented[size_t(c)], 0.01) << c;
    // The two paths are held to each other far more tightly than to the rounded documented values,
    // and for both lamps.
    for (int32_t i = 0; i < 2; ++i) {
        const std::vector<double> a = ColorOf(filtered->GetDocument(), i), b = ColorOf(transformed->GetDocument(), i);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[size_t(c)], b[size_t(c)], 1e-9) << i << " " << c;
    }
    // The second lamp is six times the first: 6 * 3649.16 is about 21895.
    EXPECT_GT(ColorOf(filtered->GetDocument(), 1)[1], 21000);

    // The same spectra as reflectances (no word of an emission) are colours
    // of 50 times the perfect white, L* 411 under D50: no colours measured
    // against a white. The transform is refused naming the first patch, and
    // the spectra stay.
    THandleColor* reflectances = lamps();
    // Overwrites the "Emission" set by the lambda, so the spectra are the same and only their
    // meaning changes.
    ASSERT_EQ(DataSetSetAttribute(reflectances->GetDataSet(), "ILLUMINATION_NAME", "D50"), kStatusOk);
    TTestChartDialog* refused = OpenWindowOn(reflectances, "reflectances");
    // Clears any detail left by an earlier call, so the text checked below belongs to this
    // refusal.
    StatusForgetDetail();
    EXPECT_EQ(LinkSend(refused, 1449, reinterpret_cast<intptr_t>(text.c_str())), kStatusMathOutOfRange);
    // rfind with position 0 is a test for a prefix: the detail must begin with the patch, whatever
    // numbers follow.
    EXPECT_EQ(StatusDetailOf(kStatusMathOutOfRange).rfind("Patch 1 (A1), XYZ ", 0), 0u)
        << StatusDetailOf(kStatusMathOutOfRange);
    EXPECT_EQ(refused->GetDocument()->GetColorDataType(), kColorSpkt);
    EXPECT_EQ(refused->GetDocument()->IsModified(), 0);
    FilterRegistryBind("TSpectral2CIEPI", nullptr);
}

// Spectra made into colours by a saved filter, and colours into spectra,
// keep the patches' names, sample numbers and the set's header as every
// other conversion does.
TEST_F(DocumentFilterLink, SavedFilterWithOneSpectralSideKeepsThePatches)
{
    THandleColor* document = window->GetDocument();
    ColorDataSet* set = document->GetDataSet();
    ASSERT_EQ(DataSetSetAttribute(set, "ORIGINATOR", "Vantaris tests"), kStatusOk);
    for (int32_t i = 0; i < document->GetCount(); ++i) {
        ASSERT_EQ(document->SetPatchName(i, ("patch " + std::to_string(i)).c_str()), kStatusOk);
        // Sample numbers run from 100 to 119 and never equal the patch index, so a conversion that
        // renumbered the patches would be noticed.
        set->patches[i].sampleNumber = 100 + i;
    }
    LTDefaultColorTrafo toSpectra, toLab;
    toSpectra.SetDstSpace(kColorSpkt);
    toLab.SetDstSpace(kColorLab);
    // The order matters: the second transform works on the spectra that the first one left in the
    // window, and the names, numbers and header are checked after each step.
    for (LTDefaultColorTrafo* trafo : {&toSpectra, &toLab}) {
        const std::string text = SavedFilterText(trafo);
        ASSERT_EQ(LinkSend(window, 1449, reinterpret_cast<intptr_t>(text.c_str())), kStatusOk);
        const ColorDataSet* result = window->GetDocument()->GetDataSet();
        ASSERT_EQ(DataSetGetColorSpace(result), trafo->GetDstSpace());
        ASSERT_EQ(DataSetGetCount(result), 20);
        EXPECT_STREQ(DataSetGetAttribute(result, "ORIGINATOR", ""), "Vantaris tests");
        for (int32_t i = 0; i < 20; ++i) {
            char name[64] = "";
            window->GetDocument()->GetPatchName(i, name, sizeof name);
            EXPECT_EQ(std::string(name), "patch " + std::to_string(i));
            EXPECT_EQ(result->patches[i].sampleNumber, 100 + i);
        }
    }
    // Back in Lab, the colours are those of the spectra made of them.
    const std::vector<double> after = ColorOf(window->GetDocument(), 3);
    // Making a spectrum from a colour and measuring it again is not exact, so the way there and
    // back gets a tolerance of 1.5.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(after[c], before[c], 1.5) << c;
}

// A Lab document whose colour read fails at one patch while a test arms it;
// its copies are of its own kind, so that the window's kept source fails too.
int32_t g_readFailsAt = -1;
class FailingReadDocument : public THandleTC {
public:
    StatusCode GetColor(int32_t index, double* values) const override
    {
        // At -1 no patch matches and the class reads like its base.
        if (index == g_readFailsAt) return kStatusFileReadFailed;
        return THandleTC::GetColor(index, values);
    }
    THandleColor* NewInstance() const override { return new FailingReadDocument; }
    THandleColor* Clone() const override
    {
        auto* copy = new FailingReadDocument;
        copy->SetDataSet(DataSetClone(GetDataSet()));
        return copy;
    }
};

TEST_F(DocumentFilterLink, ASourceReadFailureEndsTheRunWithItsStatus)
{
    THandleTC* lab = MakeLabDocument(20, 5);
    auto* failing = new FailingReadDocument;
    // The data is cloned, so the Lab document it came from can be released at once.
    failing->SetDataSet(DataSetClone(lab->GetDataSet()));
    lab->Release();
    TTestChartDialog* failingWindow = OpenWindowOn(failing, "failing");
    auto* filter = new TestGridFilter;
    filter->Retain();
    held.push_back(filter);
    filter->SetEnabled(true);
    ASSERT_EQ(failingWindow->AttachFilter(filter, false), kStatusOk);
    filter->SetItemText(13, "50");
    // Armed only after opening and attaching, so that the failure falls into the run itself. It is
    // disarmed again before the comparisons, which read the same document through the same
    // GetColor().
    g_readFailsAt = 5;
    const StatusCode status = filter->Apply();
    g_readFailsAt = -1;
    EXPECT_EQ(status, kStatusFileReadFailed);
    // Patches 0 to 4 were filtered before the read of patch 5 failed.
    EXPECT_EQ(filter->patches, 5);
    EXPECT_FALSE(failingWindow->ShowsFilterResult());
    THandleTC* expected = MakeLabDocument(20, 5);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(ColorOf(failingWindow->GetDocument(), i), ColorOf(expected, i)) << i;
    expected->Release();
    EXPECT_EQ(failingWindow->GetDocument()->IsModified(), 0);
}

TEST_F(DocumentFilterLink, ClosingTheFilterReleasesTheDocumentWindow)
{
    // Taken before the filter is attached, so the count must come back to exactly this value. The
    // run in between covers references taken by Apply() as well.
    const uint32_t retained = window->GetRetainCount();
    TestGridFilter* filter = Attach();
    EXPECT_GT(window->GetRetainCount(), retained);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    filter->Close();
    ProcessLinkEvents();
    EXPECT_EQ(window->GetFilter(), nullptr);
    EXPECT_EQ(window->GetRetainCount(), retained);
}

TEST_F(DocumentFilterLink, RegistryFindsOnlyItsOwnRows)
{
    int32_t count = 0;
    const FilterRegistryRow* rows = FilterRegistryRows(&count);
    ASSERT_GT(count, 2);
    // Every row is found as itself; commands between rows, before the first
    // and after the last are not filters.
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(FilterRegistryFind(rows[i].command), &rows[i]);
    // 1115 lies between the two rows 1114 and 1116. The steps below the first row and above the
    // last rely on the rows being in ascending order of command.
    for (const int32_t command : {1115, rows[0].command - 1, rows[count - 1].command + 1, 0, -1})
        EXPECT_EQ(FilterRegistryFind(command), nullptr) << command;
    EXPECT_NE(FilterRegistryFind(1114), nullptr);
    EXPECT_NE(FilterRegistryFind(1116), nullptr);
    EXPECT_EQ(FilterRegistryConstructor(1115), nullptr);
    // A marker that is never dereferenced. It starts as something other than null, so the null
    // check below proves that the failed call wrote to it.
    TFilterDialog* made = reinterpret_cast<TFilterDialog*>(1);
    EXPECT_EQ(FilterRegistryCreate(1115, 0, &made, nullptr), kStatusNotDefined);
    EXPECT_EQ(made, nullptr);
}

// A document that counts its ends.
int32_t g_trackedFreed = 0;
class TrackedDocument : public THandleTC {
public:
    // The counter is shared by the tests, so each one sets it to 0 just before the step it
    // measures.
    ~TrackedDocument() override { ++g_trackedFreed; }
};

// The test filter whose destination is a TrackedDocument, or whose prepare
// step refuses the run.
class TrackingFilter : public TestGridFilter {
public:
    StatusCode Prepare(FilterIORecord* record) override
    {
        // The base step still runs; only its status is replaced, so the run is refused after an
        // otherwise normal preparation.
        const StatusCode status = TestGridFilter::Prepare(record);
        return refusePrepare ? StatusCode{kStatusIllegalColorType} : status;
    }
    StatusCode CreateDestination(FilterIORecord* record) override
    {
        // Puts the tracked document in place only where the record has none yet, then lets the
        // base step carry on with it.
        if (record != nullptr && record->destination == nullptr) record->destination = new TrackedDocument;
        return TestGridFilter::CreateDestination(record);
    }
    bool refusePrepare = false;
};

TEST_F(DocumentFilterLink, AFailedRunFreesItsDestinationAndARefusedPrepareChangesNothing)
{
    auto* filter = new TrackingFilter;
    filter->Retain();
    held.push_back(filter);
    filter->SetEnabled(true);
    ASSERT_EQ(window->AttachFilter(filter, false), kStatusOk);
    filter->SetItemText(13, "50");

    g_trackedFreed = 0;
    filter->switches.failAtPatch = 7;
    EXPECT_EQ(filter->Apply(), kStatusMiscError);
    // Exactly one: the failed run's destination is freed, and freed once.
    EXPECT_EQ(g_trackedFreed, 1);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);

    filter->switches.failAtPatch = -1;
    filter->refusePrepare = true;
    // Comparing the pointer as well as the colours shows that the refused run did not even put an
    // equal copy in the window.
    THandleColor* shown = window->GetDocument();
    // The failed run before this has counted patches, so the counter is reset to show that the
    // refused one filters none.
    filter->patches = 0;
    EXPECT_EQ(filter->Apply(), kStatusIllegalColorType);
    EXPECT_EQ(filter->patches, 0);
    EXPECT_EQ(window->GetDocument(), shown);
    EXPECT_EQ(ColorOf(window->GetDocument(), 3), before);
    EXPECT_EQ(window->GetDocument()->IsModified(), 0);
    EXPECT_FALSE(window->ShowsFilterResult());
}

// Hook for dialog creation that fails for chart windows and lets every other dialog through.
StatusCode RefuseChartWindows(TDialog* dialog)
{
    return dynamic_cast<TTestChartDialog*>(dialog) != nullptr ? kStatusOutOfMemory : kStatusOk;
}

TEST_F(DocumentFilterLink, AWindowThatCannotBeMadeReleasesItsDocument)
{
    const size_t open = OpenChartWindows().size();
    THandleTC* lab = MakeLabDocument(4, 2);
    // The test never releases this document: its one reference passes to OpenPatchListWindow,
    // which must free it even when no window comes of it.
    auto* document = new TrackedDocument;
    document->SetDataSet(DataSetClone(lab->GetDataSet()));
    lab->Release();
    g_trackedFreed = 0;
    const UiCreateDialogHook previous = UiSetCreateDialogHook(RefuseChartWindows);
    const StatusCode status = OpenPatchListWindow(document, "refused");
    // The earlier hook goes back before any check, so chart windows can be made again in later
    // tests.
    UiSetCreateDialogHook(previous);
    EXPECT_EQ(status, kStatusOutOfMemory);
    EXPECT_EQ(g_trackedFreed, 1);
    ProcessLinkEvents();
    // Objects waiting for their release are purged first, so that a half-made window cannot be
    // counted as open.
    KelPurgeObjects();
    EXPECT_EQ(OpenChartWindows().size(), open);
}

} // namespace
