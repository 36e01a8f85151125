// The Gamut Mapping filter on the test-chart window over FOGRA39L.ti3, opened
// by its menu command: the method chooser, the parameters reaching the
// mapping at each run, the target gamut by button and by drop, failed loads,
// and the diagnostic files of a run with device values.
#include "AppearanceTestSupport.h"

#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorDeltaE.h"
#include "filters/Colorimetric/GamutMapDialog.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "gamut/GamutMapping.h"
#include "gamut/GamutTarget.h"
#include "support/DecimalCommaLocale.h"
#include "support/TempFolder.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace appearance_test;

namespace {

constexpr int16_t kGamutMapCommand = 1406;

// The per-user data folder in a scratch folder for the object's lifetime.
class ScratchDataHome {
public:
    ScratchDataHome()
    {
        if (const char* old = std::getenv("XDG_DATA_HOME")) previous_ = old;
        setenv("XDG_DATA_HOME", folder_.Path().c_str(), 1);
    }
    ~ScratchDataHome()
    {
        if (previous_.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", previous_.c_str(), 1);
    }
    std::string Diagnostic(const char* name) const { return TCGamutMapDialog::DiagnosticFolder() + "/" + name; }

private:
    TempFolder folder_;
    std::string previous_;
};

class GamutMapFilter : public FograWindowFixture {
protected:
    // A run with the target's device values writes its diagnostic files into
    // the per-user data folder: a scratch one for every test.
    ScratchDataHome dataHome_;

    TCGamutMapDialog* Open()
    {
        TKelEvent event;
        event.SetCommandCode(kGamutMapCommand);
        EXPECT_TRUE(window->IsCommandEnabled(&event));
        KelSendCommandTo(window, kGamutMapCommand, 0);
        auto* filter = dynamic_cast<TCGamutMapDialog*>(window->GetFilter());
        EXPECT_NE(filter, nullptr);
        return filter;
    }
    // The method of that name picked in the chooser as the user picks it.
    void ChooseMethod(TCGamutMapDialog* filter, const char* method)
    {
        TChooser& chooser = filter->MethodChooser();
        for (int entry = 1; entry <= chooser.Count(); ++entry) {
            char name[256] = {};
            chooser.GetItemText(entry, name, sizeof name);
            if (std::string(name) == method) return Choose(filter, 38, entry);
        }
        ADD_FAILURE() << method << " is not listed";
    }
    // The filter with FOGRA39 as its target gamut (with or without its CMYK)
    // and the named method, enabled.
    TCGamutMapDialog* OpenOnFogra(const char* method, bool deviceValues)
    {
        TCGamutMapDialog* filter = Open();
        if (filter == nullptr) return nullptr;
        ChooseMethod(filter, method);
        EXPECT_EQ(filter->LoadGamut(kFogra39), kStatusOk);
        if (deviceValues) {
            EXPECT_EQ(filter->LoadGamutDeviceData(kFogra39), kStatusOk);
        }
        filter->SetEnabled(true);
        return filter;
    }
    double MappingParameter(TCGamutMapDialog* filter, const char* name)
    {
        auto* mapping = dynamic_cast<TKelGamutMapping*>(filter->GetMapping());
        return mapping != nullptr ? mapping->GetParameter(name, -12345) : -99999;
    }
};

} // namespace

TEST_F(GamutMapFilter, ChooserListsTheRegisteredMethodsInOrder)
{
    TCGamutMapDialog* filter = Open();
    ASSERT_NE(filter, nullptr);
    TChooser& chooser = filter->MethodChooser();
    ASSERT_EQ(chooser.Count(), 3);
    // The manager's order, the newest registration first, and the newest
    // method chosen.
    const char* expected[3] = {"CIECAM02 GamutMapping", "NewGamutMapping L0.3", "DefaultGamutMapping"};
    for (int i = 0; i < 3; ++i) {
        char name[256] = {};
        ASSERT_EQ(chooser.GetItemText(i + 1, name, sizeof name), kStatusOk);
        EXPECT_STREQ(name, expected[i]);
    }
    EXPECT_EQ(chooser.GetSelection(), 1);
    ASSERT_NE(filter->GetMapping(), nullptr);
    EXPECT_EQ(filter->GetMapping()->GetTypeNumber(), 5.0);
    // Labels as given, values written with two decimals.
    EXPECT_EQ(Text(filter, 5), "dE limit");
    EXPECT_EQ(Text(filter, 8), "LightVsColorfRate");
    EXPECT_EQ(Text(filter, 21), "999.00");
    EXPECT_EQ(Text(filter, 31), "-40.00");
    EXPECT_EQ(Text(filter, 35), " 0.70");
    EXPECT_FALSE(filter->IsEnabled());
}

TEST_F(GamutMapFilter, ParametersReachAFreshMappingOnlyWhenTheFilterRuns)
{
    TCGamutMapDialog* filter = OpenOnFogra("CIECAM02 GamutMapping", true);
    ASSERT_NE(filter, nullptr);
    TGamutMapping* first = filter->GetMapping();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTypeNumber(), 5.0);
    // Each choice makes a fresh mapping; it runs at once, so the fields reach it.
    ChooseMethod(filter, "NewGamutMapping L0.3");
    EXPECT_EQ(filter->GetMapping()->GetTypeNumber(), 4.0);
    ChooseMethod(filter, "CIECAM02 GamutMapping");
    EXPECT_EQ(filter->GetMapping()->GetTypeNumber(), 5.0);
    EXPECT_EQ(MappingParameter(filter, "HueCorrectionWidth"), 8);

    // Typing changes nothing until the next run.
    Type(filter, 22, "12");
    Type(filter, 24, "0.45");
    EXPECT_TRUE(filter->IsRerunPending());
    EXPECT_EQ(MappingParameter(filter, "HueCorrectionWidth"), 8);
    EXPECT_EQ(MappingParameter(filter, "NormalLightnessVsColorfulnessRate"), 0.6);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    EXPECT_TRUE(window->ShowsFilterResult());
    EXPECT_EQ(MappingParameter(filter, "HueCorrectionWidth"), 12);
    // Field 24 is shown as "LightVsColorfRate" and sets the normal rate.
    EXPECT_EQ(MappingParameter(filter, "NormalLightnessVsColorfulnessRate"), 0.45);
    EXPECT_EQ(MappingParameter(filter, "MaxLightnessVsColorfulnessRate"), -12345);
    EXPECT_EQ(MappingParameter(filter, "canChangeAnyColor"), 1);
    // The "dE limit" is the filter's own.
    EXPECT_EQ(MappingParameter(filter, "dE limit"), -12345);
}

TEST_F(GamutMapFilter, ParametersAreReadInTheCLocaleUnderADecimalComma)
{
    DecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    TCGamutMapDialog* filter = OpenOnFogra("DefaultGamutMapping", false);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(Text(filter, 23), " 0.50");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    EXPECT_EQ(MappingParameter(filter, "LightnessStrictness"), 0.5);
    EXPECT_EQ(MappingParameter(filter, "MaxLightnessCorrectionRate"), 0.7);
}

TEST_F(GamutMapFilter, RunsWithoutAMappingOrOnDeviceColoursAreRefused)
{
    TCGamutMapDialog* filter = OpenOnFogra("DefaultGamutMapping", false);
    ASSERT_NE(filter, nullptr);
    filter->MethodChooser().AddItem("No Such Mapping");
    Choose(filter, 38, 4);
    EXPECT_EQ(filter->GetMapping(), nullptr);
    EXPECT_EQ(filter->Apply(), kStatusCancelled);
    EXPECT_FALSE(window->ShowsFilterResult());
    double colour[kColorValueChannels] = {50, 0, 0};
    EXPECT_EQ(filter->TransformColor(colour), kStatusIllegalArgument);

    // A device-colour document is refused colour by colour.
    TTestChartDialog* cmyk = OpenWindowOn(MakeLabDocument(12, 4, kColorCMYK), "CMYK");
    auto* other = new TCGamutMapDialog;
    other->Retain();
    cmyk->AttachFilter(other, false);
    ChooseMethod(other, "DefaultGamutMapping");
    ASSERT_EQ(other->LoadGamut(kFogra39), kStatusOk);
    other->SetEnabled(true);
    EXPECT_EQ(other->Apply(), kStatusColorIllegalArgument);
    EXPECT_FALSE(cmyk->ShowsFilterResult());
    other->Release();
}

TEST_F(GamutMapFilter, ADroppedChartLoadsTheGamutAndAFailedLoadKeepsIt)
{
    TCGamutMapDialog* filter = Open();
    ASSERT_NE(filter, nullptr);
    ChooseMethod(filter, "DefaultGamutMapping");
    filter->SetEnabled(true);
    TKelEvent event;
    event.kind = kKelEventDropFiles;
    auto* record = new KelFileDrop;
    record->paths.push_back(kFogra39);
    event.SetParameter(reinterpret_cast<intptr_t>(record));
    filter->OnDropFiles(&event);
    ASSERT_NE(filter->GetGamut(), nullptr);
    EXPECT_EQ(DataSetGetCount(filter->GetGamut()), 1617);
    EXPECT_TRUE(window->ShowsFilterResult());

    const ColorDataSet* gamut = filter->GetGamut();
    TempFolder folder;
    const std::string broken = folder.File("broken.txt");
    FILE* file = std::fopen(broken.c_str(), "w");
    std::fputs("not a measurement file\n", file);
    std::fclose(file);
    EXPECT_NE(filter->LoadGamut(broken.c_str()), kStatusOk);
    EXPECT_EQ(filter->GetGamut(), gamut);
    {
        ChosenFile chosen(folder.File("missing.txt"));
        Click(filter, 37);
    }
    EXPECT_EQ(filter->GetGamut(), gamut);
    ASSERT_EQ(filter->LoadGamutDeviceData(kFogra39), kStatusOk);
    const ColorDataSet* device = filter->GetGamutDeviceData();
    EXPECT_NE(filter->LoadGamutDeviceData(broken.c_str()), kStatusOk);
    EXPECT_EQ(filter->GetGamutDeviceData(), device);
    // The mapping still maps with the kept sets.
    EXPECT_EQ(filter->Apply(), kStatusOk);
}

TEST_F(GamutMapFilter, AMissingSetIsNamedInsteadOfAnInternalError)
{
    // CIECAM02, the method offered first, maps to the target's device
    // values: a gamut and an A2B profile alone do not do.
    TCGamutMapDialog* filter = Open();
    ASSERT_NE(filter, nullptr);
    filter->SetEnabled(true);
    EXPECT_EQ(filter->Apply(), kStatusGamutTargetMissing);
    ASSERT_EQ(filter->LoadGamut(kFogra39), kStatusOk);
    {
        ChosenFile chosen("/usr/share/color/icc/ghostscript/default_cmyk.icc");
        Click(filter, 41);
    }
    boxes.shown.clear();
    {
        ChosenFile none("");
        // Choosing the method again runs the filter as the user would.
        ChooseMethod(filter, "CIECAM02 GamutMapping");
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, std::string(LangGetString(kStatusGamutDeviceValuesMissing)) + " (Error 2004)");
    EXPECT_NE(boxes.shown[0].text.find("device values"), std::string::npos);
    EXPECT_FALSE(window->ShowsFilterResult());
    ASSERT_EQ(filter->LoadGamutDeviceData(kFogra39), kStatusOk);
    EXPECT_EQ(filter->Apply(), kStatusOk);
    EXPECT_TRUE(window->ShowsFilterResult());
}

// A target chart that is no gamut, chosen as the user chooses it: seven
// patches of which one holds Lab 1e30/1e30/-1e30 and one L -1e30 (a file
// refused as it is read, naming the first), and one of paper, cyan, magenta
// and black only. Every method listed refuses the run with the message that
// says why, and the chart keeps its colours.
TEST_F(GamutMapFilter, ATargetThatIsNoGamutIsRefusedByEveryMethod)
{
    TempFolder folder;
    const auto write = [&folder](const char* name, const std::vector<std::string>& rows) {
        std::string text = "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\n"
                           "END_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(rows.size()) + "\nBEGIN_DATA\n";
        for (size_t i = 0; i < rows.size(); ++i) text += std::to_string(i + 1) + " " + rows[i] + "\n";
        text += "END_DATA\n";
        const std::string path = folder.File(name);
        FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), file);
        std::fclose(file);
        return path;
    };
    const std::string absurd = write("absurd.txt", {"95 0 -2", "55 -37 -50", "48 74 -3", "89 -5 93", "16 0 0",
                                                    "1e30 1e30 -1e30", "-1e30 0 0"});
    const std::string four = write("four.txt", {"95 0 -2", "55 -37 -50", "48 74 -3", "16 0 0"});
    const std::vector<std::vector<double>> before = [this] {
        std::vector<std::vector<double>> colours;
        for (int32_t i = 0; i < DataSetGetCount(window->GetDocument()->GetDataSet()); ++i)
            colours.push_back(ColorOf(window->GetDocument(), i));
        return colours;
    }();
    const std::string flat = std::string(LangGetString(kStatusGamutTargetUnusable)) + " (Error 2005)";
    const std::string noColours = "Error in file format. (Error 20203)\nPatch 6 (C2), Lab 1e+30 1e+30 -1e+30, is no colour";
    for (const std::string& target : {absurd, four}) {
        for (const char* method : {"CIECAM02 GamutMapping", "NewGamutMapping L0.3", "DefaultGamutMapping"}) {
            SCOPED_TRACE(testing::Message() << method << " on " << target);
            TCGamutMapDialog* filter = Open();
            ASSERT_NE(filter, nullptr);
            ChooseMethod(filter, method);
            ASSERT_EQ(filter->LoadGamutDeviceData(kFogra39), kStatusOk);
            filter->SetEnabled(true);
            boxes.shown.clear();
            {
                ChosenFile chosen(target);
                Click(filter, 37);
            }
            ASSERT_EQ(boxes.shown.size(), 1u);
            if (target == absurd) EXPECT_EQ(boxes.shown[0].text.substr(0, noColours.size()), noColours);
            else EXPECT_EQ(boxes.shown[0].text, flat);
            EXPECT_FALSE(window->ShowsFilterResult());
            for (int32_t i = 0; i < int32_t(before.size()); ++i)
                ASSERT_EQ(ColorOf(window->GetDocument(), i), before[size_t(i)]) << "patch " << i;
            filter->Cancel();
            filter->Close();
            QCoreApplication::processEvents();
        }
    }
}

// "Select Testchart..." and "Select Device Values..." read any measurement
// file, CXF included: their dialog lists every one of them.
TEST_F(GamutMapFilter, ChartChoosersOfferEveryFileTheReaderTakes)
{
    TCGamutMapDialog* filter = Open();
    ASSERT_NE(filter, nullptr);
    for (int16_t item : {37, 40}) {
        SCOPED_TRACE(item);
        ChosenFile none("");
        ChosenFile::filters.clear();
        Click(filter, item);
        ExpectEveryMeasurementFileOffered(ChosenFile::filters);
    }
}

TEST_F(GamutMapFilter, ReferenceProfileKeepsItsWholePath)
{
    TCGamutMapDialog* filter = Open();
    ASSERT_NE(filter, nullptr);
    const std::string profile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    {
        ChosenFile chosen(profile);
        Click(filter, 41);
    }
    EXPECT_EQ(filter->GetReferenceProfileName(), profile);
    EXPECT_EQ(filter->LoadProfile(profile.c_str()), kStatusOk);
    EXPECT_EQ(filter->BuildColorTransform(), kStatusOk);
}

TEST_F(GamutMapFilter, DiagnosticFilesOnlyWithDeviceValues)
{
    ScratchDataHome home;
    {
        TCGamutMapDialog* filter = OpenOnFogra("DefaultGamutMapping", false);
        ASSERT_NE(filter, nullptr);
        ASSERT_EQ(filter->Apply(), kStatusOk);
        EXPECT_FALSE(std::filesystem::exists(TCGamutMapDialog::DiagnosticFolder()));
    }
    TCGamutMapDialog* filter = dynamic_cast<TCGamutMapDialog*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    ChooseMethod(filter, "CIECAM02 GamutMapping");
    ASSERT_EQ(filter->LoadGamutDeviceData(kFogra39), kStatusOk);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    for (const char* name : {"deviceOutput.txt", "deviceDelta.txt", "CIEdelta.txt"}) {
        const std::string path = home.Diagnostic(name);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
        ASSERT_NE(it8, nullptr) << path;
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 1617) << path;
        cmsIT8Free(it8);
    }
    // The "dE limit" is only compared: colours beyond it are mapped all the same.
    EXPECT_EQ(filter->GetColoursOverLimit(), 0);
    filter->SetItemText(21, "0.01");
    ASSERT_EQ(filter->Apply(), kStatusOk);
    EXPECT_GT(filter->GetColoursOverLimit(), 100);
    EXPECT_TRUE(window->ShowsFilterResult());
    // The device values are CMYK percentages.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, home.Diagnostic("deviceOutput.txt").c_str());
    ASSERT_NE(it8, nullptr);
    double darkest = 100;
    for (int i = 0; i < 1617; ++i) darkest = std::min(darkest, 100 - cmsIT8GetDataRowColDbl(it8, i, 4));
    EXPECT_LT(darkest, 5);  // some patch needs nearly full black
    cmsIT8Free(it8);
}

// A MappingTolerance typed as 0 (or below) maps as strictly as the search
// can: within the search's steps (0.3 on TR002) of what a tolerance too
// small to see gives, the chart's colours kept colours. The search asked
// for a distance to the gamut below the tolerance, which no compression
// reaches at 0, and every patch of the chart became one mid grey (L* 52).
TEST_F(GamutMapFilter, AToleranceOfZeroMapsAsStrictlyAsTheSearchCan)
{
    const char* const press = "/usr/share/color/icc/TR002.ti3";
    if (!std::filesystem::exists(press)) GTEST_SKIP() << "icc-profiles-free is not installed";
    TCGamutMapDialog* filter = Open();
    ASSERT_NE(filter, nullptr);
    ChooseMethod(filter, "DefaultGamutMapping");
    ASSERT_EQ(filter->LoadGamut(press), kStatusOk);
    filter->SetEnabled(true);
    const int32_t count = DataSetGetCount(window->GetDocument()->GetDataSet());
    const auto resultsWith = [&](const char* tolerance) {
        filter->SetItemText(27, tolerance);
        EXPECT_EQ(filter->Apply(), kStatusOk) << tolerance;
        std::vector<std::vector<double>> colours;
        for (int32_t i = 0; i < count; ++i) colours.push_back(ColorOf(window->GetDocument(), i));
        return colours;
    };
    const auto strict = resultsWith("0.000001");
    for (const char* tolerance : {"0", "-1"}) {
        const auto results = resultsWith(tolerance);
        int coloured = 0;
        double largest = 0;
        for (int32_t i = 0; i < count; ++i) {
            largest = std::max(largest, ColorDeltaE(kDeltaE1976, kColorLab, results[i].data(), strict[i].data()));
            if (std::hypot(results[i][1], results[i][2]) > 30) ++coloured;
        }
        EXPECT_LT(largest, 1.0) << tolerance;
        EXPECT_GT(coloured, 300) << tolerance;
    }
}

// A chart of near greys (a* -2, b* +2) from L* 70 to 100 in quarter steps,
// mapped as the user maps it, with the dialog's settings, onto TR002 and
// FOGRA39L with their device values (whose runs write their diagnostic
// files into a scratch data folder): in every method the results'
// lightness does not fall back as the ramp rises (but for the searches' own
// steps).
// Above TR002's tinted paper the near greys slid down the tilt of the
// gamut's top: CIECAM02 fell back by 0.25 at L* 79.75, NewGamutMapping
// L0.3 by 0.53 at L* 80.
TEST_F(GamutMapFilter, NearGreyRampsDoNotRunBackwardsInAnyMethod)
{
    const char* const presses[] = {"/usr/share/color/icc/TR002.ti3", kFogra39};
    if (!std::filesystem::exists(presses[0])) GTEST_SKIP() << "icc-profiles-free is not installed";
    ScratchDataHome home;
    constexpr int32_t kSteps = 121;
    for (const char* press : presses) {
        for (const char* method : {"CIECAM02 GamutMapping", "NewGamutMapping L0.3", "DefaultGamutMapping"}) {
            SCOPED_TRACE(testing::Message() << method << " onto " << press);
            THandleTC* ramp = MakeLabDocument(kSteps, 11);
            for (int32_t i = 0; i < kSteps; ++i) ramp->SetColor(i, ColorValue{{70 + 0.25 * i, -2, 2}, kColorLab});
            TTestChartDialog* chart = OpenWindowOn(ramp, "Near greys");
            auto* filter = new TCGamutMapDialog;
            filter->Retain();
            chart->AttachFilter(filter, false);
            ChooseMethod(filter, method);
            ASSERT_EQ(filter->LoadGamut(press), kStatusOk);
            ASSERT_EQ(filter->LoadGamutDeviceData(press), kStatusOk);
            filter->SetEnabled(true);
            ASSERT_EQ(filter->Apply(), kStatusOk);
            double worst = 0;
            double at = 0;
            for (int32_t i = 1; i < kSteps; ++i) {
                const double back = ColorOf(chart->GetDocument(), i - 1)[0] - ColorOf(chart->GetDocument(), i)[0];
                if (back > worst) {
                    worst = back;
                    at = 70 + 0.25 * i;
                }
            }
            EXPECT_LE(worst, 0.06) << "at L* " << at;
            filter->Release();
        }
    }
}

TEST_F(GamutMapFilter, LooksAsStored)
{
    TCGamutMapDialog* filter = Open();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(LooksAsStored(filter, "313.png"));
}
