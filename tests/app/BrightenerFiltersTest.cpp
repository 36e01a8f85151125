// The brightener and fluorescence filters on the test-chart window over the
// CIE test colours and a paper white: finding the white, the brightener test,
// the cast correction against ArgyllCMS's spec2cie, the relighting closed
// forms of the fluorescence model, and the runs that must fail.
#include "AppearanceTestSupport.h"

#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "filters/Spectral/BrightenerFilters.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "foundation/Objects/KelEvent.h"
#include "support/ArgyllSpec2cie.h"

#include <QCoreApplication>

#include <array>
#include <cmath>
#include <filesystem>

using namespace appearance_test;
using namespace spectral_test;

namespace {

// Command codes that open the two filters. The helpers carry them as int32_t for the registry and
// narrow them to int16_t where they are sent as a command or put in an event, so a new code must
// fit 16 bits.
enum : int32_t { kBrightener = 1444, kFluorescence = 1445 };
// Dialog item numbers. Both filters use the row and column fields under the same numbers, which is
// why one TypePosition serves both. Item 1, pressed by plain number in the tests, is OK.
enum : int16_t { kRow = 5, kColumn = 6, kTest = 7, kShowsBrightener = 8, kFindWhite = 9, kSetup = 10, kUV = 12 };
// Settings item that selects light A. The item after it selects C, so the tests write C as
// kSettingsA + 1.
enum : int16_t { kSettingsA = 14 };

// The document's paper white: patch 9 of rows of 4.
constexpr int32_t kPaperIndex = 9;
// Fifteen test colours and the paper make 16 patches, which fill four rows exactly.
constexpr int32_t kRowLength = 4;

// A paper without brightener (b* about 0), and one whose brightener absorbs
// the UV and sends it back at 440 to 450 nm.
Spectrum PlainPaper() { return Flat(0.9); }
// Bands are 10 nm apart with band 6 at 440 nm, so band 0 is 380 nm. The tests that look for a cast
// or for fluorescence rely on this shape.
Spectrum BrightenedPaper()
{
    // From band 9 upwards this stays equal to PlainPaper, so the two papers differ only at the
    // blue end.
    Spectrum s = Flat(0.9);
    // Bands 0 to 3, 380 to 410 nm, where the brightener takes light away.
    for (int i = 0; i < 4; ++i) s[size_t(i)] = 0.3;
    s[4] = s[5] = 0.7;
    // Values above 1 at 440 and 450 nm: the paper sends back more than falls on it there, which
    // reflection alone cannot do.
    s[6] = s[7] = 1.15;
    s[8] = 0.98;
    return s;
}

// The callers use only Y, element 1, either as a ratio of two results or to check that the paper's
// lightness is kept.
std::array<double, 3> AbsoluteXYZ(const Spectrum& s)
{
    std::array<double, 3> xyz{};
    SpectrumToXYZAbsolute(&s, &kObserver2Degree, xyz.data());
    return xyz;
}

// Fixture for both filters. A test first calls OpenChart or OpenOn, which sets the window, then
// Open for a filter; Shown and ShownSpectrum read the document afterwards. The expected values
// come from `spectra`, which no filter touches.
class BrightenerFilters : public DocumentFixture {
protected:
    void SetUp() override
    {
        // Read before the base fixture starts, so that a skipped test has set up nothing that
        // needs undoing.
        tcs = ReadArgyllSpectra(kTestColours);
        if (tcs.size() != 15) GTEST_SKIP() << kTestColours << " is not installed";
        DocumentFixture::SetUp();
        InstallFilterBindings();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skip in SetUp. This repeats SetUp's condition so
        // that the base is torn down only if it was set up; the two must change together.
        if (tcs.size() != 15) return;
        DocumentFixture::TearDown();
    }
    // The fifteen colours with the paper at patch 9, in rows of 4.
    void OpenChart(const Spectrum& paper)
    {
        spectra = tcs;
        // Colours 0 to 8 keep their index and 9 to 14 move to 10 to 15, so an index into `spectra`
        // is also the patch index in the document.
        spectra.insert(spectra.begin() + kPaperIndex, paper);
        auto* document = new THandleTC;
        ASSERT_EQ(document->Create(0, kRowLength, int32_t(spectra.size()), kColorSpkt), kStatusOk);
        for (size_t i = 0; i < spectra.size(); ++i) ASSERT_EQ(document->SetSpectrum(int32_t(i), spectra[i].data()), kStatusOk);
        // Filling the patches is preparation, so the window receives the document marked as
        // unmodified.
        document->SetModified(0);
        OpenOn(document);
    }
    void OpenOn(THandleColor* document)
    {
        // The member always follows the window opened last, so a test that opens several charts
        // works on the newest one.
        window = OpenWindowOn(document);
        ASSERT_NE(window, nullptr);
    }
    template <class Filter>
    Filter* Open(int32_t command)
    {
        // The filter is opened through its command and then fetched from the window, so the
        // command binding is exercised too. A null result is reported here with EXPECT, since
        // ASSERT cannot be used in a function that returns a value; callers must check the pointer
        // themselves.
        KelSendCommandTo(window, static_cast<int16_t>(command), 0);
        auto* filter = dynamic_cast<Filter*>(window->GetFilter());
        EXPECT_NE(filter, nullptr);
        return filter;
    }
    void TypePosition(TDialog* filter, const LayoutPosition& at)
    {
        // x is the column and y the row. Swapping them would name another patch.
        filter->SetItemText(kColumn, std::to_string(at.x).c_str());
        filter->SetItemText(kRow, std::to_string(at.y).c_str());
    }
    void TypePaperPosition(TDialog* filter) { TypePosition(filter, window->GetDocument()->PositionFromIndex(kPaperIndex)); }
    std::vector<double> Shown(int32_t i, int32_t channels = 3) { return ColorOf(window->GetDocument(), i, channels); }
    Spectrum ShownSpectrum(int32_t i) { return SpectrumOf(window->GetDocument(), i); }
    // Lab under D50 and the 2 degree observer, by spec2cie.
    std::vector<std::array<double, 3>> TheirLab()
    {
        // The external tool supplies XYZ only, and the program's own conversion turns it into Lab.
        // A comparison with these values therefore tests the step from spectrum to XYZ and the
        // filter, not the Lab formula.
        std::vector<std::array<double, 3>> lab;
        for (const auto& xyz : Spec2cie(spectra, kIlluminantD50, "", "1931_2")) {
            std::array<double, 3> l{};
            EXPECT_EQ(ColorConvertCIE(kColorXYZ, xyz.data(), kColorLab, l.data()), kStatusOk);
            lab.push_back(l);
        }
        return lab;
    }

    // `tcs` holds the colours as read and `spectra` the chart in document order, paper included.
    // OpenChart rebuilds the second from the first, so it can be called repeatedly.
    std::vector<Spectrum> tcs, spectra;
    TTestChartDialog* window = nullptr;
};

TEST_F(BrightenerFilters, BothAreBoundAndEnabledOnSpectralDocuments)
{
    OpenChart(PlainPaper());
    for (int32_t command : {kBrightener, kFluorescence}) {
        EXPECT_NE(FilterRegistryConstructor(command), nullptr) << command;
        TKelEvent event;
        event.SetCommandCode(static_cast<int16_t>(command));
        // Being registered is not enough: the window must also offer the command for the document
        // it shows.
        EXPECT_TRUE(window->IsCommandEnabled(&event)) << command;
    }
}

TEST_F(BrightenerFilters, FindWhiteWritesThePapersPositionAndTestSeesTheBrightener)
{
    OpenChart(BrightenedPaper());
    auto* filter = Open<TBrightenerPI>(kBrightener);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->ItemHit(nullptr, kFindWhite), kStatusOk);
    const LayoutPosition paper = window->GetDocument()->PositionFromIndex(kPaperIndex);
    EXPECT_EQ(Text(filter, kColumn), std::to_string(paper.x));
    EXPECT_EQ(Text(filter, kRow), std::to_string(paper.y));
    // The position must lead back to the same index, so the two conversions are checked against
    // each other as well as against the fields.
    EXPECT_EQ(window->GetDocument()->IndexFromPosition(paper.x, paper.y), kPaperIndex);

    filter->ItemHit(nullptr, kTest);
    EXPECT_EQ(filter->GetItemValue(kShowsBrightener), 1);
    // Another patch holds no brightener; a position outside the chart reads nothing.
    TypePosition(filter, window->GetDocument()->PositionFromIndex(0));
    // The same dialog is tested again after the fields change, so the mark must go from 1 back to
    // 0 rather than stay set.
    filter->ItemHit(nullptr, kTest);
    EXPECT_EQ(filter->GetItemValue(kShowsBrightener), 0);
}

TEST_F(BrightenerFilters, APaperWithoutCastGivesSpec2ciesLab)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    OpenChart(PlainPaper());
    auto* filter = Open<TBrightenerPI>(kBrightener);
    ASSERT_NE(filter, nullptr);
    // The paper has next to no cast, so the correction has nothing to move and the result can be
    // compared directly with the uncorrected reference.
    filter->ItemHit(nullptr, kFindWhite);
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    // A successful run turns the spectral document into a Lab one; the three channels read below
    // depend on that.
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    const auto theirs = TheirLab();
    ASSERT_EQ(theirs.size(), spectra.size());
    for (size_t i = 0; i < spectra.size(); ++i) {
        const auto ours = Shown(int32_t(i));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[size_t(k)], theirs[i][size_t(k)], 0.03) << "patch " << i << " channel " << k;
    }
}

TEST_F(BrightenerFilters, ABluishPaperMovesToTheCorrectedWhiteAndEveryColourScalesWithIt)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    OpenChart(BrightenedPaper());
    const auto theirs = TheirLab();
    ASSERT_EQ(theirs.size(), spectra.size());
    // Without a clear cast the filter could leave everything unchanged and the checks below would
    // still pass.
    ASSERT_LE(theirs[kPaperIndex][2], -3) << "the paper must show a cast";
    double corrected[3] = {};
    // The expected white comes from the correction function itself, so this test covers how the
    // filter applies it to the chart, not the formula inside.
    LabRemoveBrightenerCast(theirs[kPaperIndex].data(), corrected);

    auto* filter = Open<TBrightenerPI>(kBrightener);
    ASSERT_NE(filter, nullptr);
    TypePaperPosition(filter);
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    const auto white = Shown(kPaperIndex);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(white[size_t(k)], corrected[k], 0.03) << k;

    // Per XYZ axis, each colour keeps its ratio to the white.
    double measuredXYZ[3] = {}, correctedXYZ[3] = {};
    ColorConvertCIE(kColorLab, theirs[kPaperIndex].data(), kColorXYZ, measuredXYZ);
    ColorConvertCIE(kColorLab, corrected, kColorXYZ, correctedXYZ);
    // Patches from both sides of the paper at index 9. For instance, if the white's Z falls from
    // 80 to 72, a colour with Z 40 must come out at 36.
    for (int32_t i : {0, 4, 14}) {
        double before[3] = {}, after[3] = {};
        ColorConvertCIE(kColorLab, theirs[size_t(i)].data(), kColorXYZ, before);
        ColorConvertCIE(kColorLab, Shown(i).data(), kColorXYZ, after);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(after[k], before[k] * correctedXYZ[k] / measuredXYZ[k], 0.03) << "patch " << i << " axis " << k;
    }
}

TEST_F(BrightenerFilters, AWrongPositionFailsAndACorrectedOneThenRuns)
{
    OpenChart(BrightenedPaper());
    auto* filter = Open<TBrightenerPI>(kBrightener);
    ASSERT_NE(filter, nullptr);
    // Far outside a chart of 16 patches.
    TypePosition(filter, {40, 40});
    // Apply is called directly instead of through OK, to get the status of the run itself.
    filter->SetEnabled(true);
    EXPECT_EQ(filter->Apply(), kStatusColorIllegalArgument);
    // A failed run must leave the data type and the spectra exactly as they were, since the same
    // filter then runs again on them.
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorSpkt);
    EXPECT_EQ(ShownSpectrum(3), spectra[3]);
    TypePaperPosition(filter);
    EXPECT_EQ(filter->Apply(), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
}

// A window opened and accepted as it comes, its position fields blank, takes
// the white at the first place, as typing 0 and 0 does (an empty field is
// position 0); only a text that is no number names no patch.
TEST_F(BrightenerFilters, BlankPositionFieldsNameTheFirstPlace)
{
    for (int32_t command : {kBrightener, kFluorescence}) {
        SCOPED_TRACE(command);
        std::vector<std::vector<double>> results[2];
        for (bool typed : {false, true}) {
            // A fresh chart for each round, because a successful run changes the document.
            OpenChart(BrightenedPaper());
            // The common base class is enough here, as the loop uses only what both filters share.
            auto* filter = Open<TFilterDialog>(command);
            ASSERT_NE(filter, nullptr);
            EXPECT_EQ(Text(filter, kColumn), "");
            EXPECT_EQ(Text(filter, kRow), "");
            if (typed) TypePosition(filter, {0, 0});
            EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk) << (typed ? "typed 0 0" : "untouched");
            // The brightener shows Lab, the fluorescence filter relit spectra.
            const bool lab = window->GetDocument()->GetColorDataType() == kColorLab;
            for (int32_t i = 0; i < int32_t(spectra.size()); ++i) {
                const Spectrum shown = lab ? Spectrum{} : ShownSpectrum(i);
                // The bool is the index: results[0] holds the untouched window, results[1] the one
                // with zeros typed. They are compared exactly, as both runs should do the same
                // arithmetic.
                results[typed].push_back(lab ? Shown(i) : std::vector<double>(shown.begin(), shown.end()));
            }
        }
        EXPECT_TRUE(results[0] == results[1]) << "the untouched window and one with 0 and 0 typed differ";
    }
    OpenChart(BrightenedPaper());
    auto* filter = Open<TBrightenerPI>(kBrightener);
    ASSERT_NE(filter, nullptr);
    // The row stays blank, which counts as 0, so the refusal can only come from the text in the
    // column field.
    filter->SetItemText(kColumn, "abc");
    filter->SetEnabled(true);
    EXPECT_EQ(filter->Apply(), kStatusColorIllegalArgument);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorSpkt);
}

TEST_F(BrightenerFilters, WindowsLookAsStored)
{
    OpenChart(BrightenedPaper());
    for (const auto& [command, name] : {std::pair{kBrightener, "8001.png"}, std::pair{kFluorescence, "8002.png"}}) {
        auto* filter = Open<TFilterDialog>(command);
        ASSERT_NE(filter, nullptr);
        // Pending layout and paint events must run before the picture is compared.
        QCoreApplication::processEvents();
        EXPECT_TRUE(LooksAsStored(filter, name)) << name;
        // The first filter is dismissed and its events handled before the next command opens
        // another on the same window.
        filter->Cancel();
        filter->Close();
        QCoreApplication::processEvents();
    }
}

// ---- fluorescence ----------------------------------------------------------

class FluorescenceFilter : public BrightenerFilters {
protected:
    // Opens the filter, chooses the target light in the settings, types the
    // UV content and the paper's position, and presses OK: OK's status.
    StatusCode RunWithTarget(int16_t light, const char* uvContent)
    {
        auto* filter = Open<TFluorescencePI>(kFluorescence);
        if (filter == nullptr) return kStatusGeneralError;
        EXPECT_EQ(Text(filter, kUV), "180");
        ModalScript modal;
        // The scripted answer for the modal settings dialog, which sets the item of the wanted
        // light and then presses item 1. It must be in place before the setup button is hit,
        // because that hit runs the dialog.
        ModalScript::answers = {{{{light, ""}}, 1}};
        filter->ItemHit(nullptr, kSetup);
        // Shows that the script was really used; the next line shows that the choice reached the
        // filter.
        EXPECT_EQ(ModalScript::runs, 1);
        EXPECT_EQ(filter->Settings2().GetIlluminantItem(), light);
        filter->SetItemText(kUV, uvContent);
        TypePaperPosition(filter);
        return filter->ItemHit(nullptr, 1);
    }
    // Each patch is the target-lit spectrum, scaled so that the paper keeps its Y.
    void ExpectRelit(const Spectrum& light)
    {
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorSpkt);
        Spectrum litPaper{};
        for (size_t b = 0; b < kSpectrumBands; ++b) litPaper[b] = light[b] * spectra[kPaperIndex][b];
        // One factor, taken from the paper, serves all patches. If the paper's Y is 90 and the
        // product with the light gives 45, the factor is 2 and every band of every patch is
        // doubled.
        const double scale = AbsoluteXYZ(spectra[kPaperIndex])[1] / AbsoluteXYZ(litPaper)[1];
        for (int32_t i = 0; i < int32_t(spectra.size()); ++i) {
            const Spectrum shown = ShownSpectrum(i);
            for (size_t b = 0; b < kSpectrumBands; ++b)
                ASSERT_NEAR(shown[b], light[b] * spectra[size_t(i)][b] * scale, 1e-9) << "patch " << i << " band " << b;
        }
        EXPECT_NEAR(AbsoluteXYZ(ShownSpectrum(kPaperIndex))[1], AbsoluteXYZ(spectra[kPaperIndex])[1], 1e-9);
    }
};

TEST_F(FluorescenceFilter, APaperWithoutBrightenerIsOnlyRelit)
{
    OpenChart(PlainPaper());
    // 600 is well above the default of 180, yet with no brightener in the paper the extra UV must
    // change nothing.
    ASSERT_EQ(RunWithTarget(kSettingsA + 1 /* C */, "600"), kStatusOk);
    ExpectRelit(kIlluminantC);
}

TEST_F(FluorescenceFilter, TargetAAt180PercentIsTheALitSpectrum)
{
    // The measuring light is A with the same UV content: what fluorescence
    // the model removes it adds back.
    OpenChart(BrightenedPaper());
    ASSERT_EQ(RunWithTarget(kSettingsA, "180"), kStatusOk);
    ExpectRelit(kIlluminantA);
}

TEST_F(FluorescenceFilter, DaylightAddsFluorescenceWhereTheBrightenerEmits)
{
    OpenChart(BrightenedPaper());
    // The target light stays A and only the UV content differs from the previous test, so any gain
    // comes from the UV alone.
    ASSERT_EQ(RunWithTarget(kSettingsA, "600"), kStatusOk);
    // More UV than the measuring light: the paper gains at 440 nm against
    // the A-lit prediction.
    Spectrum litPaper{};
    for (size_t b = 0; b < kSpectrumBands; ++b) litPaper[b] = kIlluminantA[b] * spectra[kPaperIndex][b];
    const Spectrum shown = ShownSpectrum(kPaperIndex);
    const double scale = AbsoluteXYZ(spectra[kPaperIndex])[1] / AbsoluteXYZ(litPaper)[1];
    // Band 6 is 440 nm. The margin of 0.1 percent keeps rounding from passing as a gain.
    EXPECT_GT(shown[6], litPaper[6] * scale * 1.001);
    EXPECT_NEAR(AbsoluteXYZ(shown)[1], AbsoluteXYZ(spectra[kPaperIndex])[1], 1e-9);
}

TEST_F(FluorescenceFilter, AWrongPositionFailsAndACorrectedOneThenRuns)
{
    OpenChart(BrightenedPaper());
    auto* filter = Open<TFluorescencePI>(kFluorescence);
    ASSERT_NE(filter, nullptr);
    // Only the row lies outside the chart; column 0 is valid.
    TypePosition(filter, {0, 99});
    filter->SetEnabled(true);
    EXPECT_EQ(filter->Apply(), kStatusColorIllegalArgument);
    EXPECT_EQ(ShownSpectrum(3), spectra[3]);
    TypePaperPosition(filter);
    EXPECT_EQ(filter->Apply(), kStatusOk);
    // The result is spectral again, so the data type cannot show that the filter ran; a changed
    // patch does.
    EXPECT_NE(ShownSpectrum(3), spectra[3]);
}

TEST_F(FluorescenceFilter, ALabDocumentIsRefusedAndStaysAsItWas)
{
    OpenOn(MakeLabDocument(16, kRowLength));
    const auto before = Shown(3);
    auto* filter = new TFluorescencePI;
    // Attached directly rather than through the command, so that the refusal tested is the
    // filter's own.
    ASSERT_EQ(window->AttachFilter(filter, false), kStatusOk);
    // A valid position, which leaves the colour type as the only reason to fail.
    TypePosition(filter, window->GetDocument()->PositionFromIndex(0));
    filter->SetEnabled(true);
    EXPECT_EQ(filter->Apply(), kStatusIllegalColorType);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    EXPECT_EQ(Shown(3), before);
}

} // namespace
