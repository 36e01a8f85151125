// Every spectral filter's result saved and opened again, as a user would in
// the test-chart window: the values read back are the values written (a
// normalised light, spectra beyond any reflectance and ordinary ones alike),
// and colours computed from spectra name the light and observer they were
// computed under.
#include "AppearanceTestSupport.h"

#include "app/documents/DocumentFromFile.h"
#include "app/documents/FilterBindings.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "filters/Spectral/BrightenerFilters.h"
#include "filters/Spectral/Spectral2CIEFilter.h"
#include "filters/Spectral/SpectralDataFiles.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace appearance_test;
using namespace spectral_test;

namespace {

enum : int32_t {
    kCIEColors = 1418,
    kSpectrals = 1437,
    kCamera = 1438,
    kNormalizeEmission = 1443,
    kBrightener = 1444,
    kFluorescence = 1445,
};
enum : int16_t { kRow = 5, kColumn = 6, kSetup = 10 };

// The test colours with a paper white at patch 9, in rows of 4.
std::vector<Spectrum> ChartSpectra()
{
    std::vector<Spectrum> spectra = ReadArgyllSpectra(kTestColours);
    if (spectra.size() != 15) {
        spectra.clear();
        for (int i = 0; i < 15; ++i) {
            Spectrum s{};
            for (int band = 0; band < kSpectrumBands; ++band)
                s[size_t(band)] = 0.05 + 0.4 * (1 + std::sin(0.2 * band * (i + 1) + i));
            spectra.push_back(s);
        }
    }
    spectra.insert(spectra.begin() + 9, Flat(0.9));
    return spectra;
}

THandleTC* SpectralChart(const std::vector<Spectrum>& spectra)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, 4, int32_t(spectra.size()), kColorSpkt), kStatusOk);
    for (size_t i = 0; i < spectra.size(); ++i) EXPECT_EQ(document->SetSpectrum(int32_t(i), spectra[i].data()), kStatusOk);
    document->SetModified(0);
    return document;
}

// A chart of colours of the space, each given.
THandleTC* ColourChart(ColorDataType space, const std::vector<std::vector<double>>& colours)
{
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(0, 3, int32_t(colours.size()), space), kStatusOk);
    for (size_t i = 0; i < colours.size(); ++i) {
        ColorValue value{};
        value.type = space;
        std::copy(colours[i].begin(), colours[i].end(), value.values);
        EXPECT_EQ(document->SetColor(int32_t(i), value), kStatusOk);
    }
    document->SetModified(0);
    return document;
}

class SpectralFilterFiles : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
        // The device spectra the program ships.
        SpectralSetDataFolder(VANTARIS_SOURCE_DIR "/resources/data");
    }
    void TearDown() override
    {
        SpectralSetDataFolder(nullptr);
        DocumentFixture::TearDown();
    }

    // The window's document saved (File > Save as), opened again as the
    // program opens a file, and compared value by value: spectra within the
    // four decimals they are written with, colours in Lab within the two
    // decimals of their columns. The text written.
    std::string SaveAndReopen(TTestChartDialog* window, const std::string& name)
    {
        const std::string path = folder.File(name);
        {
            ChosenFile chosen(path);
            EXPECT_EQ(window->SaveDocument(), kStatusOk);
        }
        FileSpec spec;
        EXPECT_EQ(PathSet(&spec, path.c_str()), kStatusOk);
        StatusCode status = kStatusOk;
        THandleColor* again = NewDocumentFromFile(&spec, &status);
        EXPECT_EQ(status, kStatusOk) << name;
        if (again == nullptr) return folder.Read(name);
        THandleColor* written = window->GetDocument();
        const ColorDataType space = written->GetColorDataType();
        EXPECT_EQ(again->GetCount(), written->GetCount());
        for (int32_t i = 0; i < std::min(again->GetCount(), written->GetCount()); ++i) {
            if (space == kColorSpkt) {
                EXPECT_EQ(again->GetColorDataType(), kColorSpkt);
                const Spectrum before = SpectrumOf(written, i), after = SpectrumOf(again, i);
                for (int band = 0; band < kSpectrumBands; ++band)
                    EXPECT_NEAR(after[size_t(band)], before[size_t(band)], 5.01e-5) << name << " patch " << i;
                continue;
            }
            double before[10] = {}, after[10] = {};
            EXPECT_EQ(written->GetColor(i, before), kStatusOk);
            EXPECT_EQ(again->GetColor(i, after), kStatusOk);
            const ColorDataType readSpace = again->GetColorDataType();
            if (ColorIsColorimetric(space)) {
                EXPECT_TRUE(ColorIsColorimetric(readSpace));
                EXPECT_EQ(ColorConvertCIE(space, before, kColorLab, before), kStatusOk);
                EXPECT_EQ(ColorConvertCIE(readSpace, after, kColorLab, after), kStatusOk);
            } else {
                EXPECT_EQ(readSpace, space);
            }
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(after[c], before[c], 0.0051) << name << " patch " << i;
        }
        again->Release();
        return folder.Read(name);
    }

    TempFolder folder;
};

TEST_F(SpectralFilterFiles, EveryResultReadsBackAsWritten)
{
    const std::vector<Spectrum> chart = ChartSpectra();
    std::vector<std::vector<double>> labs = {{50, 10, -20}, {90, -5, 5}, {30, 60, 40}, {70, -60, 60}, {98, -20, -60}};
    // Colours far outside any print give reconstructions beyond 1.5.
    labs.push_back({100, -128, -128});
    labs.push_back({100, 127, -128});
    const std::vector<std::vector<double>> rgbs = {{255, 255, 255}, {255, 0, 0}, {20, 128, 240}, {0, 0, 0}};
    const std::vector<std::vector<double>> cmyks = {{0, 0, 0, 0}, {100, 0, 0, 0}, {40, 60, 20, 10}};
    const std::vector<Spectrum> colordF2 = ReadArgyllSpectra("/usr/share/colord/illuminant/CIE-F2.sp");

    const auto pressOk = [](TTestChartDialog* window) {
        auto* filter = window->GetFilter();
        ASSERT_NE(filter, nullptr);
        ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    };
    const auto typePaper = [](TTestChartDialog* window) {
        auto* filter = window->GetFilter();
        ASSERT_NE(filter, nullptr);
        const LayoutPosition paper = window->GetDocument()->PositionFromIndex(9);
        filter->SetItemText(kColumn, std::to_string(paper.x).c_str());
        filter->SetItemText(kRow, std::to_string(paper.y).c_str());
        ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    };
    const struct {
        const char* what;
        std::function<THandleColor*()> source;
        int32_t command;
        std::function<void(TTestChartDialog*)> accept;  // null: the filter runs once and closes
        ColorDataType result;
    } cases[] = {
        {"the test colours normalised", [&] { return SpectralChart(chart); }, kNormalizeEmission, nullptr, kColorSpkt},
        {"colord's F2 normalised",
         [&] { return colordF2.empty() ? nullptr : SpectralChart(colordF2); }, kNormalizeEmission, nullptr, kColorSpkt},
        {"CIE colours", [&] { return SpectralChart(chart); }, kCIEColors, pressOk, kColorXYZ},
        {"brightener", [&] { return SpectralChart(chart); }, kBrightener, typePaper, kColorLab},
        {"fluorescence", [&] { return SpectralChart(chart); }, kFluorescence, typePaper, kColorSpkt},
        {"camera", [&] { return SpectralChart(chart); }, kCamera, pressOk, kColorRGB},
        {"spectra of Lab colours", [&] { return ColourChart(kColorLab, labs); }, kSpectrals, pressOk, kColorSpkt},
        {"spectra of RGB", [&] { return ColourChart(kColorRGB, rgbs); }, kSpectrals, pressOk, kColorSpkt},
        {"spectra of CMYK", [&] { return ColourChart(kColorCMYK, cmyks); }, kSpectrals, pressOk, kColorSpkt},
    };
    int beyondReflectance = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        THandleColor* source = c.source();
        if (source == nullptr) continue;  // colord-data is not installed
        TTestChartDialog* window = OpenWindowOn(source, c.what);
        ASSERT_NE(window, nullptr);
        KelSendCommandTo(window, static_cast<int16_t>(c.command), 0);
        if (c.accept) c.accept(window);
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), c.result);
        const ColorDataSet* set = window->GetDocument()->GetDataSet();
        if (c.result == kColorSpkt &&
            std::any_of(set->values, set->values + set->patchCount * set->channelCount, [](double v) { return v > 1.5; }))
            ++beyondReflectance;
        SaveAndReopen(window, std::string(c.what) + ".txt");
        CloseAllDocumentWindows();
    }
    // The normalised lights and the reconstructions of the far colours.
    EXPECT_GE(beyondReflectance, 2);
}

// CIE Colors... under a light and observer the user picks, saved as XYZ: the
// file's measurement source names them; the brightener's Lab names its
// settings' light and observer. What else the source said stays. The degree
// sign, which the program keeps in Windows-1252, is saved in UTF-8: every
// byte of the files is ASCII or UTF-8.
TEST_F(SpectralFilterFiles, ColoursNameTheLightAndObserverTheyWereComputedUnder)
{
    const std::vector<Spectrum> chart = ChartSpectra();
    auto* spectra = SpectralChart(chart);
    DataSetSetAttribute(spectra->GetDataSet(), "MEASUREMENT_SOURCE",
                        "Illumination=D50\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=UV-cut");
    TTestChartDialog* window = OpenWindowOn(spectra, "measured");
    KelSendCommandTo(window, kCIEColors, 0);
    auto* filter = dynamic_cast<TSpectral2CIEPI*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->IlluminantChooser().SelectByName("Fluorescent F8 (5000K)"), kStatusOk);
    filter->ObserverChooser().SetSelection(2);
    ASSERT_EQ(filter->ItemHit(nullptr, 9), kStatusOk);
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorXYZ);
    const std::string xyz = SaveAndReopen(window, "cie.txt");
    EXPECT_NE(xyz.find("MEASUREMENT_SOURCE\t\"Illumination=Fluorescent F8 (5000K)\tObserverAngle=10\xC2\xB0\tWhiteBase=Abs\t"
                       "Filter=UV-cut\""),
              std::string::npos)
        << xyz.substr(0, 400);
    CloseAllDocumentWindows();

    // Without anything said before, the rest as a file that knows nothing says it.
    window = OpenWindowOn(SpectralChart(chart), "new");
    KelSendCommandTo(window, kCIEColors, 0);
    ASSERT_EQ(window->GetFilter()->ItemHit(nullptr, 1), kStatusOk);
    EXPECT_NE(SaveAndReopen(window, "d50.txt")
                  .find("MEASUREMENT_SOURCE\t\"Illumination=D50\tObserverAngle=2\xC2\xB0\tWhiteBase=Abs\tFilter=Unknown\""),
              std::string::npos);
    CloseAllDocumentWindows();

    window = OpenWindowOn(SpectralChart(chart), "brightened");
    KelSendCommandTo(window, kBrightener, 0);
    auto* brightener = dynamic_cast<TBrightenerPI*>(window->GetFilter());
    ASSERT_NE(brightener, nullptr);
    ModalScript modal;
    ModalScript::answers = {{{{14, ""}, {6, ""}}, 1}};  // A and 10 degrees
    brightener->ItemHit(nullptr, kSetup);
    const LayoutPosition paper = window->GetDocument()->PositionFromIndex(9);
    brightener->SetItemText(kColumn, std::to_string(paper.x).c_str());
    brightener->SetItemText(kRow, std::to_string(paper.y).c_str());
    ASSERT_EQ(brightener->ItemHit(nullptr, 1), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    EXPECT_NE(SaveAndReopen(window, "lab.txt").find("\"Illumination=A\tObserverAngle=10\xC2\xB0\t"), std::string::npos);
}

} // namespace
