// The conversion filters on the test-chart window: ICC profile conversion
// (patches and pictures against LittleCMS, the progress threshold, a
// cancelled profile dialog, a profile of more inks than a patch holds, grey
// with a CMYK profile, XYZ and Lab through the dialog in every engine), the
// mode change
// (relabel, convert, colorant prediction, the ink set of a failed run), the
// monitor simulator (closed forms, live re-run, stored settings), real
// colours, the distance to another document's gamut (against qconvex), the
// rescan correction and the ink coverage.
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/DocumentFromFile.h"
#include "app/documents/FilterBindings.h"
#include "colordata/Colorants/ColorantMix.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colordata/Models/RescanCorrection.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "filters/Conversion/ColorLimitFilters.h"
#include "filters/Conversion/ConversionFilters.h"
#include "filters/Conversion/MonitorSimulatorFilter.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "gamut/GamutCore.h"
#include "icc/Profile/IccProfile.h"
#include "icc/Transforms/IccConversionSettings.h"
#include "icc/Transforms/LTICCProfileTrafo.h"
#include "imageio/ImageBuffer.h"
#include "support/InkProfile.h"
#include "support/TempFolder.h"
#include "colordata/DataSetTestSupport.h"
#include "ui/Dialogs/StandardDialogs.h"
#include "ui/Files/DocumentFileDialog.h"
#include "ui/Files/FileDialogs.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/NonInteractive.h"

#include <lcms2.h>

#include <QProcess>
#include <QSlider>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace appearance_test;

namespace {

constexpr const char* kConversionSrgb = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kConversionDefaultCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kColorCheckerSG = "/usr/share/color/argyll/ref/ColorCheckerSG.ti2";

enum : int32_t {
    kConversionSwitchToReference = 1140,
    kIccConversion = 1127,
    kRealColors = 1409,
    kGamutDistance = 1428,
    kRescan = 1430,
    kMonitorSimulator = 1448,
    kInkCoverage = 1452,
};

// Answers the document choice with the window of a title; any other modal
// dialog is confirmed with OK.
struct ChosenDocument {
    // Each choice counts its own runs, whichever test chose before.
    explicit ChosenDocument(std::string wanted) : previous(UiSetRunModalHook(Answer))
    {
        title = std::move(wanted);
        runs = 0;
    }
    ~ChosenDocument() { UiSetRunModalHook(previous); }
    static int32_t Answer(TDialog* dialog)
    {
        ++runs;
        if (auto* choice = dynamic_cast<TSelectDocumentDialog*>(dialog)) {
            int32_t row = 0;
            for (TKelObject* o = KelGetFirstObject(); o != nullptr; o = KelGetNextObject(o)) {
                auto* window = dynamic_cast<TBasicColorDlg*>(o);
                if (window == nullptr || !window->IsOpen() || window->GetDocument() == nullptr) continue;
                if (TitleOf(window) == title) break;
                ++row;
            }
            choice->SetItemValue(3, row);
        }
        dialog->ItemHit(nullptr, 1);
        if (dialog->IsOpen()) dialog->Close();
        return 0;
    }
    static std::string title;
    static int32_t runs;
    UiRunModalHook previous;
};
std::string ChosenDocument::title;
int32_t ChosenDocument::runs = 0;

// Records every progress display whose window is made.
struct ProgressWatch {
    ProgressWatch() : previous(UiSetCreateDialogHook(Seen)) { shown = 0; }
    ~ProgressWatch() { UiSetCreateDialogHook(previous); }
    static StatusCode Seen(TDialog* dialog)
    {
        if (dynamic_cast<TStdProgressDlg*>(dialog) != nullptr) ++shown;
        return kStatusOk;
    }
    static int32_t shown;
    UiCreateDialogHook previous;
};
int32_t ProgressWatch::shown = 0;

// The monitor simulator starts from its defaults.
void ForgetMonitorSettings()
{
    const int32_t index = PListFindKey(UiMainPrefs(), kMonitorSimulatorSettingsKey);
    if (index >= 0) PListRemoveAt(UiMainPrefs(), index, true);
}

// Whether a test file is installed.
bool Available(const char* path) { return std::filesystem::exists(path); }

class ConversionFilters : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        UiInstallDocumentFileDialog();
    }
    void TearDown() override
    {
        DocumentSetFileDialog(nullptr);
        DocumentFixture::TearDown();
    }
    TTestChartDialog* OpenFogra(bool reference = false)
    {
        EXPECT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
        const auto windows = OpenChartWindows();
        EXPECT_FALSE(windows.empty());
        TTestChartDialog* window = windows.empty() ? nullptr : windows.back();
        if (window != nullptr && reference) {
            EXPECT_EQ(KelSendCommandTo(window, kConversionSwitchToReference, 0), kStatusOk);
        }
        return window;
    }
    // The profile dialog's stored defaults: source, destination and
    // soft-proofing profiles, the intent of all and the engine.
    void StoreProfiles(const char* source, const char* destination, int16_t intent = 0, int32_t engine = 1,
                       const char* proof = nullptr)
    {
        IccConversionSettings settings{};
        IccInitConversionSettings(&settings, 0, 0);
        PathSet(&settings.profiles[0], source);
        settings.valid[0] = 1;
        if (destination != nullptr) {
            PathSet(&settings.profiles[2], destination);
            settings.valid[2] = 1;
        }
        if (proof != nullptr) {
            PathSet(&settings.profiles[1], proof);
            settings.valid[1] = 1;
        }
        settings.intents[0] = settings.intents[1] = settings.intents[2] = intent;
        settings.engine = engine;
        ASSERT_EQ(IccWriteConversionSettings(&settings, PListGetOrAddList(UiMainPrefs(), "SIPDefaults")),
                  kStatusOk);
    }
    static StatusCode Attach(TTestChartDialog* window, int32_t command, intptr_t argument = 0)
    {
        return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
    }
    // A window over two RGB patches, white and mid grey.
    static TTestChartDialog* OpenGreyPair()
    {
        auto* rgb = new THandleTC;
        EXPECT_EQ(rgb->Create(0, 2, 2, kColorRGB), kStatusOk);
        rgb->SetColor(0, ColorValue{{255, 255, 255}, kColorRGB});
        rgb->SetColor(1, ColorValue{{128, 128, 128}, kColorRGB});
        return OpenWindowOn(rgb, "Monitor");
    }
    // The ICC Profile Conversion on the window with its dialog answered OK;
    // or, saved, the dialog's stored settings written as a saved transform
    // and applied as a script's "filter" applies it.
    StatusCode ConvertThroughProfiles(TTestChartDialog* window, bool saved)
    {
        if (!saved) {
            ModalScript modal;
            modal.answers = {ModalAnswer{{}, 1}};
            return Attach(window, kIccConversion);
        }
        IccConversionSettings settings{};
        IccInitConversionSettings(&settings, 0, 0);
        StatusCode status = IccReadConversionSettings(&settings, PListGetList(UiMainPrefs(), "SIPDefaults"));
        PropertyList* tree = PListCreate();
        PListSetString(tree, "Type", "LTICCProfileTrafo.1");
        if (status == kStatusOk) status = IccWriteConversionSettings(&settings, tree);
        if (status == kStatusOk) status = PListWriteToFile(tree, savedFolder_.File("saved.txt").c_str());
        PListFree(tree, true);
        if (status != kStatusOk) return status;
        const std::string text = savedFolder_.Read("saved.txt");
        return Attach(window, 1449, reinterpret_cast<intptr_t>(text.c_str()));
    }

private:
    TempFolder savedFolder_;
};

std::vector<std::vector<double>> ColoursOf(THandleColor* document, int32_t channels)
{
    std::vector<std::vector<double>> colours;
    for (int32_t i = 0; i < document->GetCount(); ++i) colours.push_back(ColorOf(document, i, channels));
    return colours;
}

} // namespace

// ---- ink coverage and the mode change ---------------------------------------

TEST_F(ConversionFilters, TheCommandsAreEnabledOnAFittingDocument)
{
    // Colorimetric data for most; the monitor simulator takes RGB, the ink
    // coverage device values. (The Mode menu itself offers 1114.)
    TTestChartDialog* lab = OpenWindowOn(MakeLabDocument(4, 2), "Lab");
    TTestChartDialog* rgb = OpenWindowOn(MakeLabDocument(4, 2, kColorRGB), "RGB");
    const std::pair<TTestChartDialog*, int32_t> cases[] = {
        {lab, kModeConvert}, {lab, kIccConversion}, {lab, kRealColors},       {lab, kGamutDistance},
        {lab, kRescan},      {rgb, kModeConvert},   {rgb, kMonitorSimulator}, {rgb, kInkCoverage},
    };
    for (const auto& [window, command] : cases) {
        TKelEvent event;
        event.SetCommandCode(static_cast<int16_t>(command));
        EXPECT_TRUE(window->IsCommandEnabled(&event)) << command;
    }
}

TEST_F(ConversionFilters, InkCoverageIsTheMeanOfTheChannels)
{
    auto* cmyk = new THandleTC;
    ASSERT_EQ(cmyk->Create(0, 3, 3, kColorCMYK), kStatusOk);
    const double patches[3][4] = {{100, 0, 0, 0}, {0, 0, 0, 0}, {100, 100, 100, 100}};
    for (int32_t i = 0; i < 3; ++i) {
        ColorValue value{{patches[i][0], patches[i][1], patches[i][2], patches[i][3]}, kColorCMYK};
        cmyk->SetColor(i, value);
    }
    TTestChartDialog* window = OpenWindowOn(cmyk, "Inks");
    ASSERT_EQ(Attach(window, kInkCoverage), kStatusOk);
    THandleColor* result = window->GetDocument();
    EXPECT_EQ(result->GetColorDataType(), kColorGray);
    EXPECT_EQ(ColorOf(result, 0, 1)[0], 25);
    EXPECT_EQ(ColorOf(result, 1, 1)[0], 0);
    EXPECT_EQ(ColorOf(result, 2, 1)[0], 100);
    // The filter went away: the document takes the next one.
    EXPECT_EQ(window->GetFilter(), nullptr);
}

namespace {

// Answers the file dialog with a path.
struct SaveTo {
    explicit SaveTo(std::string chosen) : previous(UiSetFileDialogHook(Answer)) { path = std::move(chosen); }
    ~SaveTo() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest&, UiFileDialogAnswer* answer)
    {
        answer->path = path;
        answer->filterIndex = 0;
        return true;
    }
    static std::string path;
    UiFileDialogHook previous;
};
std::string SaveTo::path;

struct It8Closer {
    void operator()(cmsHANDLE handle) const { cmsIT8Free(handle); }
};

} // namespace

// A mode change converts the colours and keeps what describes them: saved,
// the file has its identifier line, header keywords, sample IDs in their
// column and device values; LittleCMS reads them, and ArgyllCMS finds the
// same colours under the same IDs as in the file opened.
TEST_F(ConversionFilters, ModeChangesKeepTheFilesHeaderIdsAndDeviceValues)
{
    const std::string original = std::string(VANTARIS_TEST_DATA_DIR) + "/six-patches.ti3";
    const std::vector<std::vector<ColorDataType>> changes = {{kColorXYZ}, {kColorLCh, kColorLab}};
    for (const auto& targets : changes) {
        SCOPED_TRACE(targets.size());
        FileSpec spec;
        ASSERT_EQ(PathSet(&spec, original.c_str()), kStatusOk);
        StatusCode status = kStatusOk;
        TTestChartDialog* window = OpenWindowOn(NewDocumentFromFile(&spec, &status), "Six");
        ASSERT_EQ(status, kStatusOk);
        for (ColorDataType target : targets) {
            ASSERT_EQ(Attach(window, kModeConvert, target), kStatusOk);
            ASSERT_EQ(window->GetDocument()->GetColorDataType(), target);
        }
        TempFolder folder;
        SaveTo answer(folder.File("saved.ti3"));
        ASSERT_EQ(window->SaveDocument(), kStatusOk);
        const std::string text = folder.Read("saved.ti3");

        std::unique_ptr<void, It8Closer> saved(cmsIT8LoadFromMem(nullptr, text.data(), cmsUInt32Number(text.size())));
        ASSERT_NE(saved, nullptr) << text;
        EXPECT_STREQ(cmsIT8GetSheetType(saved.get()), "CTI3");
        const std::pair<const char*, const char*> header[] = {
            {"DESCRIPTOR", "Six patches of FOGRA39L with a header of their own"},
            {"ORIGINATOR", "Vantaris tests"},
            {"CREATED", "March 2025"},
            {"DEVICE_CLASS", "OUTPUT"},
            {"COLOR_REP", "CMYK_LAB"},
            {"INSTRUMENTATION", "D50, 2 degree, geometry 45/0"},
            {"PRINT_CONDITIONS", "Offset printing, coated paper"},
        };
        for (const auto& [key, value] : header) {
            const char* written = cmsIT8GetProperty(saved.get(), key);
            EXPECT_STREQ(written != nullptr ? written : "(absent)", value) << key;
        }
        const int id = cmsIT8FindDataFormat(saved.get(), "SAMPLE_ID");
        const int cyan = cmsIT8FindDataFormat(saved.get(), "CMYK_C");
        ASSERT_GE(id, 0);
        ASSERT_GE(cyan, 0);
        const char* ids[] = {"1", "9", "100", "500", "1000", "1617"};
        const double cyans[] = {0, 0, 20, 10, 0, 100};
        for (int row = 0; row < 6; ++row) {
            EXPECT_STREQ(cmsIT8GetDataRowCol(saved.get(), row, id), ids[row]);
            EXPECT_EQ(cmsIT8GetDataRowColDbl(saved.get(), row, cyan), cyans[row]);
        }

        if (std::system("command -v colverify >/dev/null 2>&1") == 0) {
            const std::string command = "colverify '" + original + "' '" + folder.File("saved.ti3") + "' 2>&1";
            std::string report;
            if (FILE* pipe = popen(command.c_str(), "r")) {
                char line[512];
                while (std::fgets(line, sizeof line, pipe) != nullptr) report += line;
                EXPECT_EQ(pclose(pipe), 0) << report;
            }
            double dL = -1, da = -1, db = -1;
            const size_t at = report.find("avg err L*");
            ASSERT_NE(at, std::string::npos) << report;
            ASSERT_EQ(std::sscanf(report.c_str() + at, "avg err L* %lf, a* %lf, b* %lf", &dL, &da, &db), 3) << report;
            // The two decimals the file is written with.
            EXPECT_LT(std::max({dL, da, db}), 0.01) << report;
        }
        CloseAllDocumentWindows();
    }
}

TEST_F(ConversionFilters, RelabelKeepsEveryNumberAndConvertUsesTheConverter)
{
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(12, 4, kColorRGB), "RGB");
    const auto before = ColoursOf(window->GetDocument(), 3);
    ASSERT_EQ(Attach(window, kModeRelabel, kColorCMY), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMY);
    EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);

    ASSERT_EQ(Attach(window, kModeConvert, kColorRGB), kStatusOk);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorRGB);
    for (int32_t i = 0; i < 12; ++i) {
        ColorValue cmy{{before[i][0], before[i][1], before[i][2]}, kColorCMY};
        double expected[kColorValueChannels] = {};
        ASSERT_EQ(ColorConvert(kColorCMY, cmy, kColorRGB, expected), kStatusOk);
        const auto got = ColorOf(window->GetDocument(), i);
        for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(got[c], expected[c]) << i;
    }
}

namespace {

// A '6CLR' document: paper, each colorant solid, and two mixtures; with the
// colorant description (default inks) or without.
THandleTC* MakeSixColourDocument(bool described)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, 3, 9, kColor6CLR), kStatusOk);
    for (int32_t i = 0; i < 9; ++i) {
        ColorValue value{{}, kColor6CLR};
        if (i >= 1 && i <= 6) value.values[i - 1] = 100;
        if (i == 7) value.values[0] = value.values[1] = 50;
        if (i == 8) value.values[2] = 30, value.values[5] = 70;
        document->SetColor(i, value);
    }
    if (described) {
        EXPECT_EQ(DataSetSetAttribute(document->GetDataSet(), "KELMCOPTIONS", ""), kStatusOk);
    }
    return document;
}

} // namespace

TEST_F(ConversionFilters, SixColoursPredictThroughTheColorantsOnlyWhenDescribed)
{
    THandleTC* described = MakeSixColourDocument(true);
    DataSetPtr inks(DataSetGetInkLabs(described->GetDataSet()));
    ASSERT_NE(inks, nullptr);
    ASSERT_EQ(inks->patchCount, 7);
    TTestChartDialog* window = OpenWindowOn(described, "Described");
    ASSERT_EQ(Attach(window, kModeConvert, kColorLab), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorLab);
    // Hand-checked: no ink is the paper, one solid ink is that ink.
    const auto paper = ColorOf(result, 0);
    double expected[kColorValueChannels] = {};
    DataSetGetColor(inks.get(), 6, expected);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(paper[c], expected[c], 1e-9);
    for (int32_t ink = 0; ink < 6; ++ink) {
        DataSetGetColor(inks.get(), ink, expected);
        const auto solid = ColorOf(result, ink + 1);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(solid[c], expected[c], 1e-9) << ink;
    }
    // The mixtures are what the prediction gives.
    for (int32_t i = 7; i < 9; ++i) {
        ColorValue percentages{{}, kColor6CLR};
        ColorValue xyz{};
        THandleTC* again = MakeSixColourDocument(false);
        again->GetColor(i, percentages.values);
        again->Release();
        ASSERT_EQ(PredictColorantMix(kColor6CLR, percentages, kColorXYZ, &xyz, inks.get()), kStatusOk);
        double lab[kColorValueChannels] = {};
        xyz.type = kColorXYZ;
        ASSERT_EQ(ColorConvert(kColorXYZ, xyz, kColorLab, lab), kStatusOk);
        const auto mix = ColorOf(result, i);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(mix[c], lab[c], 1e-9) << i;
    }

    // Without the description the plain converter decides.
    THandleTC* plain = MakeSixColourDocument(false);
    const auto sources = ColoursOf(plain, 6);
    TTestChartDialog* other = OpenWindowOn(plain, "Plain");
    ASSERT_EQ(Attach(other, kModeConvert, kColorLab), kStatusOk);
    for (int32_t i = 0; i < 9; ++i) {
        ColorValue value{{}, kColor6CLR};
        std::copy(sources[i].begin(), sources[i].end(), value.values);
        double lab[kColorValueChannels] = {};
        ASSERT_EQ(ColorConvert(kColor6CLR, value, kColorLab, lab), kStatusOk);
        const auto got = ColorOf(other->GetDocument(), i);
        for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(got[c], lab[c]) << i;
    }
}

TEST_F(ConversionFilters, AFailedModeRunFreesItsInkSet)
{
    // The ink set is taken in Prepare; a run that fails never reaches
    // AfterRun. The next preparation and the destructor free it (the
    // sanitized tree's leak check covers the destructor).
    THandleTC* described = MakeSixColourDocument(true);
    auto* filter = new TModePI(kModeConvert, kColorSpkt);
    FilterIORecord record{described, nullptr};
    ASSERT_EQ(filter->Prepare(&record), kStatusOk);
    ASSERT_NE(filter->InkSet(), nullptr);
    double values[kColorValueChannels] = {100};
    EXPECT_NE(filter->TransformColor(values), kStatusOk);
    THandleTC* lab = MakeLabDocument(3, 3);
    FilterIORecord other{lab, nullptr};
    ASSERT_EQ(filter->Prepare(&other), kStatusOk);
    EXPECT_EQ(filter->InkSet(), nullptr);
    ASSERT_EQ(filter->Prepare(&record), kStatusOk);
    ASSERT_NE(filter->InkSet(), nullptr);
    filter->Release();
    described->Release();
    lab->Release();

    // Through the window: the failed conversion leaves the document as it was.
    TTestChartDialog* window = OpenWindowOn(MakeSixColourDocument(true), "Failing");
    const auto before = ColoursOf(window->GetDocument(), 6);
    EXPECT_EQ(Attach(window, kModeConvert, kColorSpkt), kStatusIllegalColorType);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColor6CLR);
    EXPECT_EQ(ColoursOf(window->GetDocument(), 6), before);
    EXPECT_EQ(window->GetFilter(), nullptr);
}

// ---- ICC profile conversion -------------------------------------------------

TEST_F(ConversionFilters, IccPatchesAgreeWithLittleCms)
{
    if (!Available(kFogra39) || !Available(kConversionDefaultCmyk)) GTEST_SKIP() << "test data not installed";
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kConversionDefaultCmyk, "r");
    // A v2 Lab profile: a v4 one would make LittleCMS scale the v2
    // profile's perceptual black.
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    ASSERT_TRUE(cmyk && lab);
    for (int16_t intent : {0, 1}) {
        StoreProfiles(kConversionDefaultCmyk, nullptr, intent);
        TTestChartDialog* window = OpenFogra(true);
        ASSERT_NE(window, nullptr);
        const auto source = ColoursOf(window->GetDocument(), 4);
        ModalScript modal;
        modal.answers = {ModalAnswer{{}, 1}};
        ASSERT_EQ(Attach(window, kIccConversion), kStatusOk);
        THandleColor* result = window->GetDocument();
        ASSERT_EQ(result->GetColorDataType(), kColorLab);
        cmsHTRANSFORM lcms = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, intent, 0);
        ASSERT_NE(lcms, nullptr);
        double worst = 0, sum = 0;
        for (int32_t i = 0; i < result->GetCount(); ++i) {
            const double in[4] = {source[i][0], source[i][1], source[i][2], source[i][3]};
            cmsCIELab theirs;
            cmsDoTransform(lcms, in, &theirs, 1);
            const auto ours = ColorOf(result, i);
            const cmsCIELab mine{ours[0], ours[1], ours[2]};
            const double d = cmsCIE2000DeltaE(&mine, &theirs, 1, 1, 1);
            worst = std::max(worst, d);
            sum += d;
        }
        cmsDeleteTransform(lcms);
        const double mean = sum / result->GetCount();
        std::printf("default_cmyk -> Lab, intent %d: dE00 mean %.3f, max %.3f\n", intent, mean, worst);
        // The own engine's gates against LittleCMS: mean 0.3, maximum 1.5.
        EXPECT_LE(mean, 0.3) << "intent " << intent;
        EXPECT_LE(worst, 1.5) << "intent " << intent;
        CloseAllDocumentWindows();
    }
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
}

namespace {

// An 8-bit RGB picture of a colour ramp through the cube.
THandlePict* MakeRampPicture(int32_t width, int32_t height)
{
    auto* picture = new THandlePict;
    EXPECT_EQ(picture->Create(width, height, 0, kColorRGB), kStatusOk);
    auto* pixels = static_cast<uint8_t*>(ImageBufferLock(picture->GetImage()));
    for (int64_t i = 0; i < int64_t(width) * height; ++i) {
        pixels[3 * i] = static_cast<uint8_t>(i * 7);
        pixels[3 * i + 1] = static_cast<uint8_t>(i * 13 / 3);
        pixels[3 * i + 2] = static_cast<uint8_t>(255 - i * 5);
    }
    ImageBufferUnlock(picture->GetImage());
    return picture;
}

} // namespace

TEST_F(ConversionFilters, IccPicturesAgreeWithLittleCmsAndShowProgressFromTheThreshold)
{
    if (!Available(kConversionSrgb) || !Available(kConversionDefaultCmyk)) GTEST_SKIP() << "test data not installed";
    StoreProfiles(kConversionSrgb, kConversionDefaultCmyk, 0);
    cmsHPROFILE rgb = cmsOpenProfileFromFile(kConversionSrgb, "r");
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(kConversionDefaultCmyk, "r");
    cmsHTRANSFORM lcms = cmsCreateTransform(rgb, TYPE_RGB_8, cmyk, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(lcms, nullptr);
    // 100000 pixels show no progress, 100001 (11 x 9091) do.
    const std::array<std::array<int32_t, 3>, 2> cases{{{400, 250, 0}, {9091, 11, 1}}};
    for (const auto& [width, height, progress] : cases) {
        THandlePict* picture = MakeRampPicture(width, height);
        std::vector<uint8_t> source(size_t(width) * size_t(height) * 3);
        std::copy_n(static_cast<uint8_t*>(ImageBufferLock(picture->GetImage())), source.size(), source.begin());
        ImageBufferUnlock(picture->GetImage());
        TTestChartDialog* window = OpenWindowOn(picture, "Picture");
        ModalScript modal;
        modal.answers = {ModalAnswer{{}, 1}};
        ProgressWatch watch;
        ASSERT_EQ(Attach(window, kIccConversion), kStatusOk);
        EXPECT_EQ(ProgressWatch::shown, progress) << width << " x " << height;
        ImageBuffer* image = window->GetDocument()->GetImage();
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->colorSpace, kColorCMYK);
        ASSERT_EQ(image->width, width);
        std::vector<uint8_t> theirs(size_t(width) * size_t(height) * 4);
        cmsDoTransform(lcms, source.data(), theirs.data(), static_cast<cmsUInt32Number>(width * height));
        const auto* ours = static_cast<const uint8_t*>(ImageBufferLock(image));
        int worst = 0;
        double sum = 0;
        for (size_t i = 0; i < theirs.size(); ++i) {
            const int d = std::abs(int(ours[i]) - int(theirs[i]));
            worst = std::max(worst, d);
            sum += d;
        }
        ImageBufferUnlock(image);
        std::printf("sRGB -> default_cmyk, %d pixels: codes mean %.3f, max %d\n", width * height,
                    sum / double(theirs.size()), worst);
        // Pictures run through the own engine's 8-bit table: a few codes of
        // 255 from LittleCMS at most.
        EXPECT_LE(worst, 8);
        EXPECT_LE(sum / double(theirs.size()), 1.0);
        CloseAllDocumentWindows();
    }
    cmsDeleteTransform(lcms);
    cmsCloseProfile(rgb);
    cmsCloseProfile(cmyk);
}

namespace {

// An RGB picture of 8 or 16 bits a sample: the ramp, its samples widened.
THandlePict* MakeRampPicture(int32_t width, int32_t height, int32_t bits)
{
    THandlePict* picture = MakeRampPicture(width, height);
    if (bits == 8) return picture;
    ImageBuffer* wide = nullptr;
    EXPECT_EQ(ImageBufferAllocate(&wide, height, width, 0, kColorRGB, 16), kStatusOk);
    const auto* narrow = static_cast<const uint8_t*>(ImageBufferLock(picture->GetImage()));
    auto* words = static_cast<uint16_t*>(ImageBufferLock(wide));
    for (int64_t i = 0; i < int64_t(width) * height * 3; ++i) words[i] = uint16_t(narrow[i] * 257 + (i % 97));
    ImageBufferUnlock(wide);
    ImageBufferUnlock(picture->GetImage());
    EXPECT_EQ(picture->SetImage(wide), kStatusOk);
    return picture;
}

std::vector<uint8_t> PictureBytes(const ImageBuffer* image)
{
    const auto* bytes = static_cast<const uint8_t*>(ImageBufferLock(const_cast<ImageBuffer*>(image)));
    std::vector<uint8_t> copy(bytes, bytes + ImageBufferByteSize(image));
    ImageBufferUnlock(const_cast<ImageBuffer*>(image));
    return copy;
}

} // namespace

// A saved ICC transform converts a picture the way the ICC Profile
// Conversion does, pixel for pixel, at the picture's own depth, with the
// progress display from the same size on: it once went a colour at a time
// through the transform object (13 to 18.6 s on a 4000 x 4000 picture
// where the dialog takes 1 to 4.9 s), through its 16-bit encoding, and
// refused 16-bit pictures.
TEST_F(ConversionFilters, ASavedTransformConvertsAPictureAsTheDialogDoes)
{
    if (!Available(kConversionSrgb) || !Available(kConversionDefaultCmyk)) GTEST_SKIP() << "test data not installed";
    ASSERT_EQ(RegisterICCProfileTrafo(), kStatusOk);
    struct Case {
        const char* destination;
        const char* proof;
        int32_t engine, quality, bits, width, height;
    };
    const Case cases[] = {
        {kConversionDefaultCmyk, nullptr, 1, 1, 8, 400, 250},  {kConversionDefaultCmyk, nullptr, 1, 0, 8, 400, 250},
        {kConversionDefaultCmyk, nullptr, 3, 1, 8, 400, 250},  {kConversionDefaultCmyk, nullptr, 6, 1, 8, 400, 250},
        {nullptr, kConversionDefaultCmyk, 1, 1, 8, 400, 250},  {nullptr, kConversionDefaultCmyk, 3, 1, 8, 400, 250},
        {kConversionDefaultCmyk, nullptr, 1, 1, 16, 200, 100}, {kConversionDefaultCmyk, nullptr, 3, 1, 16, 200, 100},
        {kConversionDefaultCmyk, nullptr, 1, 1, 8, 9091, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.proof != nullptr ? "proof" : "destination") + ", engine " +
                     std::to_string(c.engine) + ", quality " + std::to_string(c.quality) + ", " +
                     std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " x " + std::to_string(c.height));
        StoreProfiles(kConversionSrgb, c.destination, 1, c.engine, c.proof);
        PListSetInt(PListGetList(UiMainPrefs(), "SIPDefaults"), "Quality", c.quality);
        std::vector<uint8_t> results[2];
        ColorDataType spaces[2] = {};
        int32_t shown[2] = {};
        for (const bool saved : {false, true}) {
            TTestChartDialog* window = OpenWindowOn(MakeRampPicture(c.width, c.height, c.bits), "Picture");
            ASSERT_NE(window, nullptr);
            ProgressWatch watch;
            const StatusCode status = ConvertThroughProfiles(window, saved);
            ASSERT_EQ(status, kStatusOk) << (saved ? "saved" : "dialog");
            const ImageBuffer* image = window->GetDocument()->GetImage();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->bitsPerSample, c.bits);
            spaces[saved ? 1 : 0] = image->colorSpace;
            results[saved ? 1 : 0] = PictureBytes(image);
            shown[saved ? 1 : 0] = ProgressWatch::shown;
            CloseAllDocumentWindows();
        }
        EXPECT_EQ(spaces[0], c.proof != nullptr ? kColorLab : kColorCMYK);
        EXPECT_EQ(spaces[1], spaces[0]);
        EXPECT_EQ(shown[1], shown[0]);
        EXPECT_TRUE(results[1] == results[0]) << "the saved transform's picture differs from the dialog's";
    }
}

TEST_F(ConversionFilters, ACancelledProfileDialogChangesNothing)
{
    if (!Available(kFogra39) || !Available(kConversionDefaultCmyk)) GTEST_SKIP() << "test data not installed";
    StoreProfiles(kConversionDefaultCmyk, nullptr);
    TTestChartDialog* window = OpenFogra(true);
    ASSERT_NE(window, nullptr);
    const auto before = ColoursOf(window->GetDocument(), 4);
    ModalScript modal; // no answer: Cancel
    EXPECT_EQ(Attach(window, kIccConversion), kStatusCancelled);
    EXPECT_EQ(ModalScript::runs, 1);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
    EXPECT_EQ(ColoursOf(window->GetDocument(), 4), before);
    EXPECT_FALSE(window->GetDocument()->IsModified());
    EXPECT_EQ(window->GetFilter(), nullptr);
}

// A profile of more inks than a patch holds (twelve; ten at most) is
// refused by the profile conversion and by a saved transform of it (20107
// where LittleCMS builds the transform), and the document stays as it was:
// the conversion once wrote the twelve inks into room for ten.
TEST_F(ConversionFilters, AProfileOfMoreInksThanAPatchHoldsIsRefused)
{
    if (!Available(kConversionSrgb)) GTEST_SKIP() << "sRGB.icc is not installed";
    TempFolder folder;
    const std::string twelveInks = folder.File("twelve-inks.icc");
    ASSERT_TRUE(WriteTestInkProfile(twelveInks, 12));
    ASSERT_EQ(RegisterICCProfileTrafo(), kStatusOk);
    for (const int32_t engine : {1, 3, 6}) {
        for (const bool saved : {false, true}) {
            SCOPED_TRACE(std::string(saved ? "saved transform" : "profile dialog") + ", engine " +
                         std::to_string(engine));
            StoreProfiles(kConversionSrgb, twelveInks.c_str(), 0, engine);
            TTestChartDialog* window = OpenWindowOn(MakeLabDocument(6, 3, kColorRGB), "RGB");
            const auto before = ColoursOf(window->GetDocument(), 3);
            const StatusCode status = ConvertThroughProfiles(window, saved);
            // The own engine and the plug-in build no transform of the
            // profile and refuse it there.
            if (engine == 3) {
                EXPECT_EQ(status, kStatusMathDimMismatch);
            } else {
                EXPECT_NE(status, kStatusOk);
            }
            EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorRGB);
            EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);
            EXPECT_FALSE(window->GetDocument()->IsModified());
            CloseAllDocumentWindows();
        }
    }
}

TEST_F(ConversionFilters, GreyWithACmykProfileAsksForGrey)
{
    constexpr const char* kGray = "/usr/share/color/icc/Gray.icc";
    if (!Available(kConversionDefaultCmyk) || !Available(kGray)) GTEST_SKIP() << "test profiles not installed";
    StoreProfiles(kGray, kConversionDefaultCmyk);
    auto* grey = new THandleTC;
    ASSERT_EQ(grey->Create(0, 3, 3, kColorGray), kStatusOk);
    for (int32_t i = 0; i < 3; ++i) grey->SetColor(i, ColorValue{{50.0 * i}, kColorGray});
    ModalScript modal;
    modal.answers = {ModalAnswer{{}, 1}};
    auto* filter = new TICCEnginePI;
    FilterIORecord record{grey, nullptr};
    const StatusCode status = filter->Prepare(&record);
    // The grey data keep one channel: the CMYK output profile is asked for
    // grey. The own engine reads a printer profile as grey only through
    // its grey curve, which default_cmyk lacks, and says so.
    EXPECT_EQ(filter->Settings().destOverride, kColorGray);
    EXPECT_EQ(filter->Settings().dataFormat, kIccTrafo16Bit);
    if (status == kStatusOk) {
        EXPECT_EQ(filter->GetDestinationType(), kColorGray);
    } else {
        EXPECT_EQ(filter->Trafo(), nullptr);
    }
    filter->Release();

    // Through the window: the engine's answer, and the document as it was.
    TTestChartDialog* window = OpenWindowOn(grey, "Grey");
    const auto before = ColoursOf(window->GetDocument(), 1);
    modal.answers = {ModalAnswer{{}, 1}};
    EXPECT_EQ(Attach(window, kIccConversion), status);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorGray);
    if (status != kStatusOk) {
        EXPECT_EQ(ColoursOf(window->GetDocument(), 1), before);
    }
}

// A CMYK printer profile that also carries a grey curve: default_cmyk with
// Gray.icc's kTRC beside its tables. Asked for grey, the engine reads such a
// profile through that curve, so a grey document stays grey.
std::string CmykProfileWithGreyCurve(const TempFolder& folder, const char* cmyk, const char* grey)
{
    auto open = [](const char* path) {
        FileSpec spec;
        PathSet(&spec, path);
        IccProfile* profile = nullptr;
        EXPECT_EQ(IccOpenProfile(&profile, &spec), kStatusOk) << path;
        return profile;
    };
    IccProfile* greyProfile = open(grey);
    IccProfile* cmykProfile = open(cmyk);
    if (greyProfile == nullptr || cmykProfile == nullptr) return {};
    uint32_t size = 0;
    EXPECT_EQ(IccReadTag(greyProfile, IccSig("kTRC"), &size, nullptr), kStatusOk);
    std::vector<uint8_t> curve(size);
    EXPECT_EQ(IccReadTag(greyProfile, IccSig("kTRC"), &size, curve.data()), kStatusOk);
    EXPECT_EQ(IccSetTag(cmykProfile, IccSig("kTRC"), size, curve.data()), kStatusOk);
    const std::string path = folder.File("cmyk-with-grey-curve.icc");
    FileSpec out;
    PathSet(&out, path.c_str());
    EXPECT_EQ(IccSaveProfile(cmykProfile, &out), kStatusOk);
    IccFreeProfile(cmykProfile);
    IccFreeProfile(greyProfile);
    return path;
}

TEST_F(ConversionFilters, GreyWithACmykProfileThatHasAGreyCurveStaysGrey)
{
    constexpr const char* kGray = "/usr/share/color/icc/Gray.icc";
    if (!Available(kConversionDefaultCmyk) || !Available(kGray)) GTEST_SKIP() << "test profiles not installed";
    TempFolder folder;
    const std::string cmyk = CmykProfileWithGreyCurve(folder, kConversionDefaultCmyk, kGray);
    ASSERT_FALSE(cmyk.empty());
    StoreProfiles(kGray, cmyk.c_str(), 1);
    auto* grey = new THandleTC;
    ASSERT_EQ(grey->Create(0, 5, 5, kColorGray), kStatusOk);
    const double tones[] = {0.0, 10.0, 50.0, 80.0, 100.0};
    for (int32_t i = 0; i < 5; ++i) grey->SetColor(i, ColorValue{{tones[i]}, kColorGray});
    TTestChartDialog* window = OpenWindowOn(grey, "Grey");
    ModalScript modal;
    modal.answers = {ModalAnswer{{}, 1}};
    ASSERT_EQ(Attach(window, kIccConversion), kStatusOk);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorGray);
    // Grey is ink-like (0 white). The grey profile's curve gives Y, the
    // printer profile connects in Lab, where the same curve is read as L*/100:
    // out = 1 - T^-1(L*(T(1 - in)) / 100), with T evaluated by LittleCMS.
    cmsHPROFILE lcmsGrey = cmsOpenProfileFromFile(kGray, "r");
    ASSERT_NE(lcmsGrey, nullptr);
    const auto* trc = static_cast<const cmsToneCurve*>(cmsReadTag(lcmsGrey, cmsSigGrayTRCTag));
    ASSERT_NE(trc, nullptr);
    cmsToneCurve* inverse = cmsReverseToneCurve(trc);
    for (int32_t i = 0; i < 5; ++i) {
        const double y = cmsEvalToneCurveFloat(trc, static_cast<cmsFloat32Number>(1.0 - tones[i] / 100.0));
        cmsCIEXYZ xyz{cmsD50_XYZ()->X * y, y, cmsD50_XYZ()->Z * y};
        cmsCIELab lab;
        cmsXYZ2Lab(nullptr, &lab, &xyz);
        const double expected = 100.0 * (1.0 - cmsEvalToneCurveFloat(inverse, static_cast<cmsFloat32Number>(lab.L / 100.0)));
        EXPECT_NEAR(ColorOf(result, i, 1)[0], expected, 0.05) << tones[i];
    }
    cmsFreeToneCurve(inverse);
    cmsCloseProfile(lcmsGrey);
}

namespace {

constexpr const char* kDialogIcc = "/usr/share/color/icc/";

// The patches of a space: XYZ with white, black, sRGB's red, green and
// colours beyond any device; Lab, RGB and CMYK with their ends and a few
// between.
std::vector<std::vector<double>> DialogPatches(ColorDataType space)
{
    switch (space) {
    case kColorXYZ:
        return {{96.42, 100, 82.49}, {0, 0, 0}, {41.24, 21.26, 1.93}, {35.76, 71.52, 11.92}, {0, 0, 50}, {0, 20, 20}};
    case kColorLab:
        return {{100, 0, 0}, {0, 0, 0}, {50, 20, -30}, {75, -20, 40}, {30, 10, -20}};
    case kColorRGB:
        return {{255, 255, 255}, {0, 0, 0}, {0, 255, 0}, {255, 0, 0}, {128, 64, 200}};
    case kColorCMYK:
        return {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 100, 0}, {50, 20, 0, 10}, {100, 100, 100, 100}};
    default:
        return {{0}, {50}, {100}};
    }
}

THandleTC* DialogDocument(ColorDataType space)
{
    const auto patches = DialogPatches(space);
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, int32_t(patches.size()), int32_t(patches.size()), space), kStatusOk);
    for (size_t i = 0; i < patches.size(); ++i) {
        ColorValue colour{{}, space};
        std::copy(patches[i].begin(), patches[i].end(), colour.values);
        document->SetColor(int32_t(i), colour);
    }
    return document;
}

// The program's values of a space as LittleCMS's doubles take them.
double DialogLcmsScale(ColorDataType space)
{
    return space == kColorXYZ ? 100.0 : space == kColorRGB ? 255.0 : 1.0;
}

cmsUInt32Number DialogLcmsFormat(ColorDataType space)
{
    const auto signature = static_cast<cmsColorSpaceSignature>(space);
    return COLORSPACE_SH(uint32_t(_cmsLCMScolorSpace(signature))) |
           CHANNELS_SH(uint32_t(cmsChannelsOfColorSpace(signature))) | BYTES_SH(0) | FLOAT_SH(1);
}

// LittleCMS's doubles of the patches through the profiles in order,
// relative colorimetric, on the program's scales.
std::vector<std::vector<double>> DialogLcmsColours(const std::vector<std::string>& profiles, ColorDataType from,
                                                   ColorDataType to)
{
    std::vector<cmsHPROFILE> opened;
    for (const std::string& path : profiles) opened.push_back(cmsOpenProfileFromFile(path.c_str(), "r"));
    cmsHTRANSFORM transform =
        cmsCreateMultiprofileTransform(opened.data(), cmsUInt32Number(opened.size()), DialogLcmsFormat(from),
                                       DialogLcmsFormat(to), INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    for (cmsHPROFILE profile : opened) cmsCloseProfile(profile);
    EXPECT_NE(transform, nullptr);
    std::vector<std::vector<double>> colours;
    if (transform == nullptr) return colours;
    for (const std::vector<double>& patch : DialogPatches(from)) {
        double in[cmsMAXCHANNELS] = {}, out[cmsMAXCHANNELS] = {};
        for (size_t c = 0; c < patch.size(); ++c) in[c] = patch[c] / DialogLcmsScale(from);
        cmsDoTransform(transform, in, out, 1);
        std::vector<double> colour(size_t(ColorGetChannelCount(to)));
        for (size_t c = 0; c < colour.size(); ++c) {
            const double top = to == kColorLab && c > 0 ? 127.0 : ColorGetChannelMax(to, int16_t(c));
            colour[c] = std::clamp(out[c] * DialogLcmsScale(to), ColorGetChannelMin(to, int16_t(c)), top);
        }
        colours.push_back(colour);
    }
    cmsDeleteTransform(transform);
    return colours;
}

// The profile dialog answered as a run without a user answers it: OK is
// pressed whatever its state.
struct DialogAnsweredWithoutAUser {
    DialogAnsweredWithoutAUser() : previous(UiSetRunModalHook(UiNonInteractiveModalAnswer))
    {
        setenv("VANTARIS_MODAL_ANSWER", "ok", 1);
    }
    ~DialogAnsweredWithoutAUser()
    {
        unsetenv("VANTARIS_MODAL_ANSWER");
        UiSetRunModalHook(previous);
    }
    UiRunModalHook previous;
};

} // namespace

// XYZ, Lab and other sets through the profile dialog with the XYZ and Lab
// identity profiles, ITU-encoded Lab, sRGB and a CMYK profile, in each
// engine (the own one, the system's, the plug-in), relative colorimetric.
// Each gives what LittleCMS gives for the chain on the same patches, in the
// output space the dialog shows; a soft proof without a destination profile
// comes out in the proofing profile's connection space, the proofing profile
// taken once more from its device side. Or the engine refuses, and the
// document stays as it was: the own engine takes no display profile of XYZ or
// Lab; grey data with a CMYK profile, for which the dialog asks grey, no
// engine reads from default_cmyk; and a set whose space is not the source
// profile's (an XYZ file opens as Lab), whose OK the dialog does not take
// but a run without a user presses, is converted by none.
TEST_F(ConversionFilters, XyzAndLabThroughTheProfileDialogAgreeWithLittleCmsInEveryEngine)
{
    if (!Available("/usr/share/color/icc/LCMSXYZI.ICM") || !Available(kConversionDefaultCmyk))
        GTEST_SKIP() << "icc-profiles-free or libgs-common is not installed";
    const std::string icc = kDialogIcc;
    const std::string xyzIdentity = icc + "LCMSXYZI.ICM", labIdentity = icc + "LCMSLABI.ICM";
    const std::string ituLab = icc + "ITULab.icc", srgb = kConversionSrgb, cmyk = kConversionDefaultCmyk;
    const std::string grey = icc + "Gray.icc";
    constexpr StatusCode kMntr = 5041, kSystem = 21201, kSpace = 20704;
    struct Case {
        ColorDataType space;
        std::string source, proof, destination;
        ColorDataType output;
        StatusCode refused[3];  // own, system, plug-in engine; 0 converts
        bool withoutUser;
    };
    const Case cases[] = {
        {kColorXYZ, xyzIdentity, "", srgb, kColorRGB, {kMntr, 0, 0}, false},
        {kColorXYZ, xyzIdentity, "", "", kColorXYZ, {kMntr, 0, 0}, false},
        {kColorXYZ, xyzIdentity, srgb, "", kColorXYZ, {kMntr, 0, 0}, false},
        {kColorXYZ, xyzIdentity, "", ituLab, kColorLab, {kMntr, 0, 0}, false},
        {kColorLab, labIdentity, "", cmyk, kColorCMYK, {kMntr, 0, 0}, false},
        {kColorLab, ituLab, "", srgb, kColorRGB, {0, 0, 0}, false},
        {kColorRGB, srgb, "", xyzIdentity, kColorXYZ, {kMntr, 0, 0}, false},
        {kColorRGB, srgb, "", ituLab, kColorLab, {0, 0, 0}, false},
        {kColorRGB, srgb, cmyk, "", kColorLab, {0, 0, 0}, false},
        {kColorCMYK, cmyk, "", labIdentity, kColorLab, {kMntr, 0, 0}, false},
        {kColorLab, xyzIdentity, "", srgb, kColorRGB, {kMntr, kSpace, kSpace}, true},
        {kColorLab, xyzIdentity, "", "", kColorXYZ, {kMntr, kSpace, kSpace}, true},
        {kColorGray, grey, "", cmyk, kColorGray, {5052, kSystem, kSpace}, false},
    };
    const int32_t engines[] = {1, 3, 6};
    for (const Case& c : cases) {
        std::vector<std::string> chain = {c.source};
        if (!c.proof.empty()) chain.push_back(c.proof);
        if (!c.destination.empty()) chain.push_back(c.destination);
        // The proofing profile again, from its device values to its
        // connection space.
        if (c.destination.empty() && !c.proof.empty()) chain.push_back(c.proof);
        const std::vector<std::vector<double>> theirs =
            c.refused[1] == 0 ? DialogLcmsColours(chain, c.space, c.output) : std::vector<std::vector<double>>{};
        for (int e = 0; e < 3; ++e) {
            std::string title = c.source + " / " + c.proof + " / " + c.destination + ", engine " +
                                std::to_string(engines[e]) + (c.withoutUser ? ", without a user" : "");
            SCOPED_TRACE(title);
            StoreProfiles(c.source.c_str(), c.destination.empty() ? nullptr : c.destination.c_str(), 1, engines[e],
                          c.proof.empty() ? nullptr : c.proof.c_str());
            TTestChartDialog* window = OpenWindowOn(DialogDocument(c.space), "Set");
            ASSERT_NE(window, nullptr);
            const int32_t channels = ColorGetChannelCount(c.space);
            const auto before = ColoursOf(window->GetDocument(), channels);
            StatusCode status;
            if (c.withoutUser) {
                DialogAnsweredWithoutAUser answer;
                status = Attach(window, kIccConversion);
            } else {
                ModalScript modal;
                modal.answers = {ModalAnswer{{}, 1}};
                status = Attach(window, kIccConversion);
            }
            THandleColor* result = window->GetDocument();
            if (c.refused[e] != 0) {
                EXPECT_EQ(status, c.refused[e]);
                EXPECT_EQ(result->GetColorDataType(), c.space);
                EXPECT_EQ(ColoursOf(result, channels), before);
                CloseAllDocumentWindows();
                continue;
            }
            EXPECT_EQ(status, kStatusOk);
            EXPECT_EQ(result->GetColorDataType(), c.output);
            // ITU-encoded Lab holds colours beyond the real ones (its black
            // is one), which the own engine limits its own way.
            if (status != kStatusOk || result->GetColorDataType() != c.output || (e == 0 && c.source == ituLab)) {
                CloseAllDocumentWindows();
                continue;
            }
            const int32_t outChannels = ColorGetChannelCount(c.output);
            ASSERT_EQ(int32_t(theirs.size()), result->GetCount());
            for (int32_t i = 0; i < result->GetCount(); ++i) {
                const auto ours = ColorOf(result, i, outChannels);
                for (int32_t k = 0; k < outChannels; ++k)
                    EXPECT_NEAR(ours[k], theirs[i][k], 0.1) << "patch " << i << ", channel " << k;
            }
            CloseAllDocumentWindows();
        }
    }
}

// A saved ICC transform converts what the ICC Profile Conversion converts
// with the same settings: the settings the dialog took (its stored
// defaults) written as a saved transform and applied to the same set, in
// each engine. A soft proof without a destination profile (sRGB proofed on
// default_cmyk.icc, Valid2 false) comes out as the proofed Lab in both; the
// saved one once came out as the proofing profile's CMYK. Absolute
// colorimetric and compensation of a profile alone, a proof through
// ITU-encoded Lab, and a plain conversion agree too.
TEST_F(ConversionFilters, ASavedTransformGivesWhatTheDialogGives)
{
    if (!Available(kConversionDefaultCmyk) || !Available("/usr/share/color/icc/ITULab.icc"))
        GTEST_SKIP() << "icc-profiles-free or libgs-common is not installed";
    ASSERT_EQ(RegisterICCProfileTrafo(), kStatusOk);
    const std::string icc = kDialogIcc, srgb = kConversionSrgb, cmyk = kConversionDefaultCmyk;
    const std::string ituLab = icc + "ITULab.icc";
    struct Case {
        ColorDataType space;
        std::string source, proof, destination;
        int16_t intent;
        ColorDataType output;
    };
    const Case cases[] = {
        {kColorRGB, srgb, cmyk, "", 1, kColorLab},
        {kColorRGB, srgb, cmyk, "", 0, kColorLab},
        {kColorCMYK, cmyk, "", "", 3, kColorLab},
        {kColorCMYK, cmyk, "", "", 4, kColorLab},
        {kColorRGB, srgb, ituLab, srgb, 1, kColorRGB},
        {kColorRGB, srgb, "", cmyk, 0, kColorCMYK},
    };
    for (const Case& c : cases) {
        for (const int32_t engine : {1, 3, 6}) {
            SCOPED_TRACE(c.source + " / " + c.proof + " / " + c.destination + ", intent " + std::to_string(c.intent) +
                         ", engine " + std::to_string(engine));
            StoreProfiles(c.source.c_str(), c.destination.empty() ? nullptr : c.destination.c_str(), c.intent, engine,
                          c.proof.empty() ? nullptr : c.proof.c_str());
            std::vector<std::vector<double>> results[2];
            for (const bool saved : {false, true}) {
                TTestChartDialog* window = OpenWindowOn(DialogDocument(c.space), "Set");
                ASSERT_NE(window, nullptr);
                const StatusCode status = ConvertThroughProfiles(window, saved);
                EXPECT_EQ(status, kStatusOk) << (saved ? "saved" : "dialog");
                THandleColor* result = window->GetDocument();
                EXPECT_EQ(result->GetColorDataType(), c.output) << (saved ? "saved" : "dialog");
                results[saved ? 1 : 0] = ColoursOf(result, ColorGetChannelCount(c.output));
                CloseAllDocumentWindows();
            }
            ASSERT_EQ(results[0].size(), results[1].size());
            for (size_t i = 0; i < results[0].size(); ++i)
                for (size_t k = 0; k < results[0][i].size(); ++k)
                    EXPECT_NEAR(results[1][i][k], results[0][i][k], 1e-9) << "patch " << i << ", channel " << k;
        }
    }
}

// A chart measured in Lab with the CMYK it was printed with, converted to
// CMYK through a printer profile: the result keeps the device values with
// their patches, and a measurement file has one group of CMYK columns, so the
// save says before writing that it leaves them out. No: nothing is written.
// Yes: the colours are written and read back, without device values, as
// said. A copy in another form (CXF) is not asked about.
TEST_F(ConversionFilters, CmykFromLabBesideCmykDeviceValuesIsSavedOnlyAfterSayingSo)
{
    const std::string labIdentity = std::string(kDialogIcc) + "LCMSLABI.ICM";
    if (!Available("/usr/share/color/icc/TR002.ti3") || !Available(labIdentity.c_str()) ||
        !Available(kConversionDefaultCmyk))
        GTEST_SKIP() << "icc-profiles-free or libgs-common is not installed";
    TempFolder folder;
    StoreProfiles(labIdentity.c_str(), kConversionDefaultCmyk, 1, 3);
    TTestChartDialog* window = OpenFileInWindow("/usr/share/color/icc/TR002.ti3");
    ASSERT_NE(window, nullptr);
    const ColorDataSet* printed = window->GetDocument()->GetSecondDataSet();
    ASSERT_NE(printed, nullptr);
    ASSERT_EQ(DataSetGetColorSpace(printed), kColorCMYK);
    std::vector<std::vector<double>> device;
    for (int32_t i = 0; i < DataSetGetCount(printed); ++i) {
        double cmyk[10] = {};
        ASSERT_EQ(DataSetGetColor(printed, i, cmyk), kStatusOk);
        device.emplace_back(cmyk, cmyk + 4);
    }
    {
        ModalScript modal;
        modal.answers = {ModalAnswer{{}, 1}};
        ASSERT_EQ(Attach(window, kIccConversion), kStatusOk);
    }
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorCMYK);
    const ColorDataSet* kept = result->GetSecondDataSet();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(DataSetGetCount(kept), int32_t(device.size()));
    for (int32_t i = 0; i < DataSetGetCount(kept); ++i) {
        double cmyk[10] = {};
        ASSERT_EQ(DataSetGetColor(kept, i, cmyk), kStatusOk);
        ASSERT_EQ(std::vector<double>(cmyk, cmyk + 4), device[size_t(i)]) << i;
    }

    const std::string path = folder.File("converted.txt");
    boxes.shown.clear();
    boxes.answer = UiButton::No;
    EXPECT_EQ(window->SaveDocumentAs(path.c_str()), kStatusCancelled);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("converted.txt has device values of the same kind as its colours (CMYK)"),
              std::string::npos)
        << boxes.shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(path));

    boxes.answer = UiButton::Yes;
    EXPECT_EQ(window->SaveDocumentAs(path.c_str()), kStatusOk);
    EXPECT_EQ(boxes.shown.size(), 2u);
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
    THandleTC* read = THandleTC::OpenFile(&spec);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetColorDataType(), kColorCMYK);
    EXPECT_EQ(read->GetCount(), int32_t(device.size()));
    for (int32_t i = 0; i < read->GetCount(); i += 97)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(ColorOf(read, i, 4)[k], ColorOf(result, i, 4)[k], 0.005) << i;
    read->Release();
    boxes.answer = UiButton::Ok;
    CloseAllDocumentWindows();
}

// ---- monitor simulator -------------------------------------------------------

TEST_F(ConversionFilters, MonitorSimulatorClosedFormsLiveRerunAndStoredSettings)
{
    ForgetMonitorSettings();
    TTestChartDialog* window = OpenGreyPair();
    ASSERT_EQ(Attach(window, kMonitorSimulator), kStatusOk);
    auto* filter = dynamic_cast<TMonitorSimulatorPI*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(filter->Panel().IsOpen());
    EXPECT_EQ(filter->GetItemValue(4), 1);
    // The gamma table off: a change in the panel re-runs at once.
    QTest::mouseClick(ItemWidget(&filter->Panel(), 1), Qt::LeftButton);
    EXPECT_FALSE(filter->Simulator().useGamma);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorXYZ);
    const double* white = filter->Simulator().white;
    const double scale = (128.0 / 255.0) * (128.0 / 255.0);
    const auto full = ColorOf(result, 0), half = ColorOf(result, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(full[c], white[c], 1e-9) << c;
        EXPECT_NEAR(half[c], white[c] * scale, 1e-9) << c;
    }
    // The settings go to "MonitorSimulator" on closing and come back.
    Type(&filter->Panel(), 18, "80");
    filter->ItemHit(nullptr, 1);
    EXPECT_EQ(window->GetFilter(), nullptr);
    PropertyList* stored = PListGetList(UiMainPrefs(), kMonitorSimulatorSettingsKey);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(Attach(window, kMonitorSimulator), kStatusOk);
    filter = dynamic_cast<TMonitorSimulatorPI*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->Simulator().useGamma);
    EXPECT_EQ(filter->Simulator().luminance, 80);
    filter->ItemHit(nullptr, 2);
}

// Keys typed into the simulator's settings panel are the filter window's:
// Return, after the brightness was typed, takes the typed value and presses
// the window's OK (the gamma-table switch, numbered 1 in the panel, stays as
// it was); Escape presses its Cancel (not the panel's label numbered 2).
TEST_F(ConversionFilters, KeysInTheMonitorSimulatorPanelPressTheFiltersOwnButtons)
{
    const struct {
        Qt::Key key;
        ColorDataType shown;   // the document's type once the filter window is gone
        int brightness;        // the brightness kept for the next time
    } cases[] = {{Qt::Key_Return, kColorXYZ, 70}, {Qt::Key_Escape, kColorRGB, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_Return ? "Return" : "Escape");
        ForgetMonitorSettings();
        TTestChartDialog* window = OpenGreyPair();
        ASSERT_EQ(Attach(window, kMonitorSimulator), kStatusOk);
        auto* filter = dynamic_cast<TMonitorSimulatorPI*>(window->GetFilter());
        ASSERT_NE(filter, nullptr);
        const int gamma = filter->Panel().GetItemValue(1);
        Type(&filter->Panel(), 3, "70");
        QTest::keyClick(ItemWidget(&filter->Panel(), 3), c.key);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(window->GetFilter(), nullptr);
        if (window->GetFilter() != nullptr) {
            EXPECT_EQ(filter->Panel().GetItemValue(1), gamma);
            filter->ItemHit(nullptr, 2);
        }
        EXPECT_EQ(window->GetDocument()->GetColorDataType(), c.shown);
        const PropertyList* stored = PListGetList(UiMainPrefs(), kMonitorSimulatorSettingsKey);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(PListGetInt(stored, "Brightness", 0), c.brightness);
        EXPECT_EQ(PListGetBool(stored, "UseGamma", -1), gamma);
        CloseAllDocumentWindows();
    }
}

// ---- real colours ------------------------------------------------------------

TEST_F(ConversionFilters, RealColorsMarkClipAndShrink)
{
    // A colour of the spectral locus (monochromatic 520 nm light, x 0.0743,
    // y 0.8338), taken 1 % further from the white so that rounding cannot
    // put it back on the boundary, and two ordinary colours.
    auto* lab = new THandleTC;
    ASSERT_EQ(lab->Create(0, 3, 3, kColorLab), kStatusOk);
    const double Y = 30, x = 0.3457 + 1.01 * (0.0743 - 0.3457), y = 0.3585 + 1.01 * (0.8338 - 0.3585);
    ColorValue locus{{x * Y / y, Y, (1 - x - y) * Y / y}, kColorXYZ};
    double locusLab[kColorValueChannels] = {};
    ASSERT_EQ(ColorConvert(kColorXYZ, locus, kColorLab, locusLab), kStatusOk);
    ASSERT_EQ(GamutIsRealColor(kColorLab, locusLab, 0), 0);
    lab->SetColor(0, ColorValue{{locusLab[0], locusLab[1], locusLab[2]}, kColorLab});
    lab->SetColor(1, ColorValue{{50, 10, -10}, kColorLab});
    lab->SetColor(2, ColorValue{{60, -120, 90}, kColorLab});
    TTestChartDialog* window = OpenWindowOn(lab, "Real");
    const auto before = ColoursOf(window->GetDocument(), 3);
    // It opens disabled: the run asked at once is refused.
    EXPECT_EQ(Attach(window, kRealColors), kStatusCancelled);
    auto* filter = dynamic_cast<TCRealColorsPI*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    // Disabled at first: nothing changed.
    EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);
    EXPECT_EQ(Text(filter, 5), "0");
    Click(filter, 4);
    ColorValue grey{{128, 128, 128}, kColorRGB};
    double marker[kColorValueChannels] = {};
    ASSERT_EQ(ColorConvert(kColorRGB, grey, kColorLab, marker), kStatusOk);
    const auto marked = ColorOf(window->GetDocument(), 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(marked[c], marker[c], 1e-9);
    EXPECT_EQ(ColorOf(window->GetDocument(), 1), before[1]);
    // Clipping works with the filter's tolerance; compressing toward mid
    // grey with the strict test it compresses against.
    Choose(filter, 7, 2);
    for (int32_t i = 0; i < 3; ++i) {
        const auto c = ColorOf(window->GetDocument(), i, kColorValueChannels);
        EXPECT_EQ(GamutIsRealColor(kColorLab, c.data(), 0), 1) << "clipped patch " << i;
    }
    EXPECT_EQ(ColorOf(window->GetDocument(), 1), before[1]);
    Choose(filter, 7, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const auto c = ColorOf(window->GetDocument(), i, kColorValueChannels);
        EXPECT_EQ(GamutIsRealColorEx(kColorLab, c.data(), 1.0, 1), 1) << "compressed patch " << i;
    }
    filter->ItemHit(nullptr, 2);
}

TEST_F(ConversionFilters, RealColorsKeepFograWhole)
{
    if (!Available(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TTestChartDialog* window = OpenFogra();
    const auto before = ColoursOf(window->GetDocument(), 3);
    Attach(window, kRealColors);
    auto* filter = dynamic_cast<TCRealColorsPI*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    Click(filter, 1);
    EXPECT_EQ(window->GetFilter(), nullptr);
    EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);
}

// ---- gamut distance ----------------------------------------------------------

namespace {

// FOGRA39L's Lab hull as qconvex's facet planes (normal, offset: inside
// where n.x + d <= 0).
std::vector<std::array<double, 4>> FograHull(THandleColor* fogra)
{
    std::ostringstream points;
    points << "3\n" << fogra->GetCount() << "\n";
    for (int32_t i = 0; i < fogra->GetCount(); ++i) {
        const auto c = ColorOf(fogra, i);
        points << c[0] << " " << c[1] << " " << c[2] << "\n";
    }
    QProcess qconvex;
    qconvex.start("qconvex", {"n"});
    qconvex.write(points.str().c_str());
    qconvex.closeWriteChannel();
    std::vector<std::array<double, 4>> planes;
    if (!qconvex.waitForFinished(30000)) return planes;
    std::istringstream out(qconvex.readAllStandardOutput().toStdString());
    int dimension = 0, count = 0;
    out >> dimension >> count;
    for (int i = 0; i < count; ++i) {
        std::array<double, 4> plane{};
        out >> plane[0] >> plane[1] >> plane[2] >> plane[3];
        planes.push_back(plane);
    }
    return planes;
}

// The distance from p to where its ray toward Lab 50/0/0 enters the hull;
// 0 inside.
double HullDistance(const std::vector<std::array<double, 4>>& planes, const std::vector<double>& p)
{
    const double v[3] = {50 - p[0], -p[1], -p[2]};
    double enter = 0;
    for (const auto& n : planes) {
        const double side = n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + n[3];
        const double along = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
        if (side > 0 && along < 0) enter = std::max(enter, -side / along);
    }
    return enter * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

TEST_F(ConversionFilters, GamutDistanceAgreesWithTheConvexHull)
{
    if (!Available(kFogra39) || !Available(kColorCheckerSG) || !std::filesystem::exists("/usr/bin/qconvex"))
        GTEST_SKIP() << "test data or qhull-bin not installed";
    TTestChartDialog* fogra = OpenFogra();
    ASSERT_NE(fogra, nullptr);
    const auto planes = FograHull(fogra->GetDocument());
    ASSERT_GT(planes.size(), 10u);
    // ColorChecker SG in XYZ: the distance is measured in Lab all the same.
    ColorDataSet* loaded = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(kColorCheckerSG, 0, false, false, &loaded), kStatusOk);
    DataSetPtr sg(loaded);
    ASSERT_EQ(sg->colorSpace, kColorXYZ);
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(0, 14, sg->patchCount, kColorXYZ), kStatusOk);
    std::vector<std::vector<double>> labs;
    for (int32_t i = 0; i < sg->patchCount; ++i) {
        ColorValue xyz{{}, kColorXYZ};
        DataSetGetColor(sg.get(), i, xyz.values);
        document->SetColor(i, xyz);
        double lab[kColorValueChannels] = {};
        ColorConvert(kColorXYZ, xyz, kColorLab, lab);
        labs.push_back({lab[0], lab[1], lab[2]});
    }
    TTestChartDialog* window = OpenWindowOn(document, "SG");
    ChosenDocument choice("FOGRA39L.ti3");
    ASSERT_EQ(Attach(window, kGamutDistance), kStatusOk);
    EXPECT_EQ(ChosenDocument::runs, 1);
    THandleColor* result = window->GetDocument();
    ASSERT_EQ(result->GetColorDataType(), kColorGray);
    double worstOutside = 0, worstInside = 0, sumOutside = 0, sumInside = 0;
    int outside = 0, inside = 0;
    for (int32_t i = 0; i < result->GetCount(); ++i) {
        const double ours = ColorOf(result, i, 1)[0];
        const double theirs = HullDistance(planes, labs[i]);
        if (theirs > 1.0) {
            ++outside;
            worstOutside = std::max(worstOutside, std::fabs(ours - theirs));
            sumOutside += std::fabs(ours - theirs);
        } else if (theirs == 0) {
            ++inside;
            worstInside = std::max(worstInside, ours);
            sumInside += ours;
        }
    }
    ASSERT_GT(outside, 5);
    std::printf("gamut distance, %d colours outside: |ours - hull| mean %.3f, max %.3f; %d inside: mean %.3f, "
                "max %.3f\n",
                outside, sumOutside / outside, worstOutside, inside, sumInside / inside, worstInside);
    // The interpolation's boundary lies within a unit or two of the hull's
    // facets: the limit is where the fit comes within 1.0 (squared).
    EXPECT_LE(sumOutside / outside, 2.0);
    EXPECT_LE(worstOutside, 5.0);
    EXPECT_LE(sumInside / inside, 0.5);
    EXPECT_LE(worstInside, 4.0);
}

TEST_F(ConversionFilters, AFailedGamutDistanceFreesItsReference)
{
    // A reference of one patch cannot bound anything: the search fails and
    // the run with it. The next preparation and the destructor free it.
    auto* reference = new THandleTC;
    ASSERT_EQ(reference->Create(0, 1, 1, kColorLab), kStatusOk);
    reference->SetColor(0, ColorValue{{0, 0, 0}, kColorLab});
    OpenWindowOn(reference, "Point");
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(4, 2), "Measured");
    const auto before = ColoursOf(window->GetDocument(), 3);
    ChosenDocument choice("Point");
    EXPECT_NE(Attach(window, kGamutDistance), kStatusOk);
    EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);
    EXPECT_EQ(window->GetFilter(), nullptr);

    auto* filter = new TDistance2GamutPI;
    FilterIORecord record{window->GetDocument(), nullptr};
    ASSERT_EQ(filter->Prepare(&record), kStatusOk);
    ASSERT_NE(filter->Reference(), nullptr);
    double values[kColorValueChannels] = {80, 0, 0};
    EXPECT_NE(filter->TransformColor(values), kStatusOk);
    ASSERT_EQ(filter->Prepare(&record), kStatusOk); // the old one freed first
    filter->Release();

    // No document chosen: 20002.
    UiSetRunModalHook(nullptr);
    ModalScript cancel;
    auto* unchosen = new TDistance2GamutPI;
    EXPECT_EQ(unchosen->Prepare(&record), kStatusCancelled);
    unchosen->Release();
}

// ---- rescan correction -------------------------------------------------------

TEST_F(ConversionFilters, RescanCorrectsWithTheChosenReference)
{
    if (!Available(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TempFolder folder;
    // The chart's CMYK as reference file; the measured colours the FOGRA39
    // colours as XYZ on a scale of their own (absolute, paper Y about 900),
    // which the correction keeps. (On the relative scale it takes 33 of the
    // patches beyond any colour, up to Y 3657, and in Lab it divides by a*
    // and b* of the black alone, giving a* of 3.4e38: such a run is refused,
    // see RescanBeyondAnyColourIsRefused.)
    TTestChartDialog* window = OpenFogra();
    ASSERT_NE(window->GetDocument()->GetSecondDataSet(), nullptr);
    const std::string path = folder.File("reference.txt");
    ASSERT_EQ(DataSetSaveFile(window->GetDocument()->GetSecondDataSet(), nullptr, path.c_str()), kStatusOk);
    ColorDataSet* reread = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(path.c_str(), 0, false, false, &reread), kStatusOk);
    DataSetPtr reference(reread);
    ASSERT_EQ(reference->colorSpace, kColorCMYK);
    ColorDataSet* scan = window->GetDocument()->GetDataSet();
    ASSERT_EQ(DataSetConvertWith(scan, kColorXYZ, ColorConvert), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorXYZ);
    for (int32_t i = 0; i < scan->patchCount; ++i) {
        double xyz[kColorValueChannels] = {};
        ASSERT_EQ(DataSetGetColor(scan, i, xyz), kStatusOk);
        for (int c = 0; c < 3; ++c) xyz[c] *= 10.0;
        ASSERT_EQ(DataSetSetColor(scan, i, xyz), kStatusOk);
    }
    DataSetPtr expected(DataSetClone(window->GetDocument()->GetDataSet()));
    ASSERT_EQ(ApplyRescanCorrection(reference.get(), expected.get()), kStatusOk);

    ChosenFile chosen(path);
    boxes.shown.clear();
    ASSERT_EQ(Attach(window, kRescan), kStatusOk);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Select the reference file for the printed testchart!");
    const ColorDataSet* result = window->GetDocument()->GetDataSet();
    ASSERT_EQ(result->patchCount, expected->patchCount);
    int changed = 0;
    for (int32_t i = 0; i < result->patchCount; ++i) {
        double ours[kColorValueChannels] = {}, theirs[kColorValueChannels] = {}, black[kColorValueChannels] = {};
        DataSetGetColor(result, i, ours);
        DataSetGetColor(expected.get(), i, theirs);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ours[c], theirs[c]) << i;
        DataSetGetColor(reference.get(), i, black);
        if (black[3] > 0) ++changed;
    }
    // The chart has black in most of its patches: the correction did work.
    EXPECT_GT(changed, 100);
}

// Colours of the usual scale that the correction takes beyond any colour
// (FOGRA39 in XYZ: 33 patches up to Y 3657; in Lab a* of 3.4e38): the run is
// refused with 20109 and the chart stays as it was.
TEST_F(ConversionFilters, RescanBeyondAnyColourIsRefused)
{
    if (!Available(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TempFolder folder;
    for (bool xyz : {false, true}) {
        SCOPED_TRACE(xyz ? "XYZ" : "Lab");
        TTestChartDialog* window = OpenFogra();
        ASSERT_NE(window->GetDocument()->GetSecondDataSet(), nullptr);
        const std::string path = folder.File(xyz ? "reference-xyz.txt" : "reference-lab.txt");
        ASSERT_EQ(DataSetSaveFile(window->GetDocument()->GetSecondDataSet(), nullptr, path.c_str()), kStatusOk);
        if (xyz) ASSERT_EQ(DataSetConvertWith(window->GetDocument()->GetDataSet(), kColorXYZ, ColorConvert), kStatusOk);
        const auto before = ColoursOf(window->GetDocument(), 3);
        ChosenFile chosen(path);
        EXPECT_EQ(Attach(window, kRescan), kStatusMathOutOfRange);
        EXPECT_FALSE(window->ShowsFilterResult());
        EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);
        CloseAllDocumentWindows();
    }
}

TEST_F(ConversionFilters, RescanWithoutBlackOrWithAnUnreadableReference)
{
    TempFolder folder;
    auto* measured = MakeLabDocument(9, 3);
    TTestChartDialog* window = OpenWindowOn(measured, "Scan");
    const auto before = ColoursOf(window->GetDocument(), 3);
    // A CMYK reference without black leaves every colour as it was.
    DataSetPtr reference(DataSetCreate(kColorCMYK, 9, 3));
    for (int32_t i = 0; i < 9; ++i) {
        const double cmyk[kColorValueChannels] = {10.0 * i, 5.0 * (i % 3), 3.0 * i, 0};
        DataSetSetColor(reference.get(), i, cmyk);
    }
    const std::string path = folder.File("noblack.txt");
    ASSERT_EQ(DataSetSaveFile(reference.get(), nullptr, path.c_str()), kStatusOk);
    {
        ChosenFile chosen(path);
        ASSERT_EQ(Attach(window, kRescan), kStatusOk);
        EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);
    }
    // An unreadable reference: the reader's status, and the document as it was.
    const std::string broken = folder.Write("broken.txt", "CGATS.17\nBEGIN_DATA_FORMAT\nnothing\n");
    ColorDataSet* none = nullptr;
    const StatusCode readerStatus = DataSetLoadAnyFile(broken.c_str(), 0, false, false, &none);
    DataSetFree(none);
    ASSERT_NE(readerStatus, kStatusOk);
    ChosenFile chosen(broken);
    EXPECT_EQ(Attach(window, kRescan), readerStatus);
    EXPECT_EQ(ColoursOf(window->GetDocument(), 3), before);
    EXPECT_EQ(window->GetFilter(), nullptr);
}

// ---- the windows as they look ------------------------------------------------

TEST_F(ConversionFilters, WindowsLookAsStored)
{
    ForgetMonitorSettings();
    TTestChartDialog* window = OpenWindowOn(MakeLabDocument(6, 3), "Look");
    Attach(window, kRealColors);
    auto* real = dynamic_cast<TCRealColorsPI*>(window->GetFilter());
    ASSERT_NE(real, nullptr);
    EXPECT_TRUE(LooksAsStored(real, "875.png"));
    real->ItemHit(nullptr, 2);

    TTestChartDialog* rgb = OpenWindowOn(MakeLabDocument(6, 3, kColorRGB), "Look RGB");
    ASSERT_EQ(Attach(rgb, kMonitorSimulator), kStatusOk);
    auto* monitor = dynamic_cast<TMonitorSimulatorPI*>(rgb->GetFilter());
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(LooksAsStored(monitor, "885.png"));
    monitor->ItemHit(nullptr, 2);
}
