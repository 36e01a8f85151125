// Emission normalisation and colours to spectra on a document window double:
// closed forms of the scaling and of the block and additive mixing, a
// measured lamp, refused documents and missing data files.
#include "filters/FilterTestData.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "filters/Spectral/SpectralDataFiles.h"
#include "filters/Spectral/SpectralDocumentFilters.h"

#include <cmath>

using namespace filter_test;
using namespace spectral_test;

namespace {

// Attaches the emission normalisation and colour-to-spectrum filters to a document double and
// compares the spectra shown with values worked out in the test. Each test builds its source data,
// Open wraps it in the document and attaches a new filter, and the result is read back through
// ShownData. The fixture holds one document and one filter at a time, so a test that opens again
// calls Reset in between. TearDown does the same at the end, after putting back the data folders,
// which would otherwise carry over into the next test.
class SpectralDocuments : public ::testing::Test {
protected:
    void TearDown() override
    {
        SpectralSetDataFolder(nullptr);
        SpectrumSetSampleFolder(nullptr);
        Reset();
    }
    void Reset()
    {
        // The filter is closed while its document still exists. The pointer is then only dropped,
        // not deleted, and the purge comes last, after pending events have run.
        if (filter != nullptr && filter->IsOpen()) filter->Close();
        filter = nullptr;
        document.reset();
        ProcessEvents();
        KelPurgeObjects();
    }
    StatusCode Open(THandleColor* data, TFilterDialog* made)
    {
        document = MakeDocumentDouble(data);
        // Stored before attaching, so that Reset can reach the filter even when AttachFilter
        // refuses it.
        filter = made;
        return document->AttachFilter(filter, true);
    }

    std::unique_ptr<FilterLinkDocument> document;
    TFilterDialog* filter = nullptr;
};

// The y-bar weighted mean of a spectrum.
double WeightedMean(const Spectrum& s)
{
    double sum = 0, weight = 0;
    for (int i = 0; i < kSpectrumBands; ++i) {
        sum += s[size_t(i)] * kObserver2Degree.y[i];
        weight += kObserver2Degree.y[i];
    }
    // Dividing by the summed weights makes a flat spectrum its own mean: Flat(0.37) gives 0.37, so
    // normalising it must yield 1.0 in every band.
    return sum / weight;
}

void ExpectSpectrum(const Spectrum& ours, const Spectrum& expected, const std::string& what)
{
    for (int i = 0; i < kSpectrumBands; ++i) EXPECT_NEAR(ours[size_t(i)], expected[size_t(i)], 1e-9) << what << " band " << i;
}

TEST_F(SpectralDocuments, NormalisedSpectraHaveAWeightedMeanOfOne)
{
    Spectrum ramp{};
    // Rises from 0.2 to 1.95 over the 36 bands, so unlike the flat spectra its mean depends on the
    // y-bar weights.
    for (int i = 0; i < kSpectrumBands; ++i) ramp[size_t(i)] = 0.2 + 0.05 * i;
    ASSERT_EQ(Open(SpectralDocument({Flat(0.37), Flat(0.0), ramp}), new TCNormalizeEmissionPI), kStatusOk);
    THandleColor* result = document->ShownData();
    ASSERT_EQ(result->GetColorDataType(), kColorSpkt);
    ExpectSpectrum(SpectrumOf(result, 0), Flat(1.0), "constant");
    // Without luminance there is no scale: the spectrum stays.
    ExpectSpectrum(SpectrumOf(result, 1), Flat(0.0), "zero");
    EXPECT_NEAR(WeightedMean(SpectrumOf(result, 2)), 1.0, 1e-12);
}

TEST_F(SpectralDocuments, AMeasuredLampIsNormalised)
{
    const std::vector<Spectrum> lamp = ReadArgyllSpectra(kLamp);
    if (lamp.empty()) GTEST_SKIP() << kLamp << " is not installed";
    ASSERT_EQ(Open(SpectralDocument(lamp), new TCNormalizeEmissionPI), kStatusOk);
    for (int32_t i = 0; i < int32_t(lamp.size()); ++i) {
        const Spectrum result = SpectrumOf(document->ShownData(), i);
        EXPECT_NEAR(WeightedMean(result), 1.0, 1e-12);
        // Only the scale changes.
        const double factor = result[20] / lamp[size_t(i)][20];
        for (int b = 0; b < kSpectrumBands; ++b) EXPECT_NEAR(result[size_t(b)], lamp[size_t(i)][size_t(b)] * factor, 1e-9);
    }
}

TEST_F(SpectralDocuments, NormalisationRefusesColours)
{
    THandleColor* data = LabDocument(6, 3);
    // Cloned before Open hands the data to the document, to have an untouched reference for the
    // comparison.
    DocumentPtr before(data->Clone());
    EXPECT_EQ(Open(data, new TCNormalizeEmissionPI), kStatusIllegalColorType);
    EXPECT_TRUE(SameColours(document->ShownData(), before.get()));
    EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorLab);
}

TEST_F(SpectralDocuments, SubtractiveColoursMixTheBlockSpectra)
{
    // No device spectra file is needed for these spaces.
    TempFolder empty;
    SpectralSetDataFolder(empty.Path().c_str());
    Spectrum cyan, block[4];
    SpectralBlockSpectra(block);
    // Bands 0 to 19 (380 to 570 nm) pass fully, those from 580 nm on keep 0.1.
    for (int b = 0; b < kSpectrumBands; ++b) cyan[size_t(b)] = b < 20 ? 1.0 : 0.1;
    Spectrum halfCyan = cyan, blue{};
    // Half the colorant is the block spectrum to the power 50/100: 0.1 becomes about 0.316, while
    // 1.0 stays 1.0.
    for (double& v : halfCyan) v = std::sqrt(v);
    // Two colorants at 100 multiply band by band, so a band where both let 0.1 through would end
    // at 0.01.
    for (int b = 0; b < kSpectrumBands; ++b) blue[size_t(b)] = block[0][size_t(b)] * block[1][size_t(b)];
    const struct {
        ColorDataType space;
        std::vector<double> colour;
        Spectrum expected;
    } cases[] = {
        {kColorCMY, {0, 0, 0}, Flat(1.0)},
        {kColorCMY, {100, 0, 0}, cyan},
        {kColorCMY, {50, 0, 0}, halfCyan},
        {kColorCMY, {100, 100, 0}, blue},
        {kColorCMYK, {0, 0, 0, 100}, Flat(0.1)},
    };
    std::vector<std::vector<double>> cmy, cmyk;
    // Splitting keeps the table's order within each space, which the running index below relies
    // on: the CMYK case is fifth in the table but patch 0 of its own document.
    for (const auto& c : cases) (c.space == kColorCMY ? cmy : cmyk).push_back(c.colour);
    for (ColorDataType space : {kColorCMY, kColorCMYK}) {
        ASSERT_EQ(Open(ColourDocument(space, space == kColorCMY ? cmy : cmyk), new TColor2SpectralPI), kStatusOk);
        int32_t index = 0;
        for (const auto& c : cases) {
            if (c.space != space) continue;
            ExpectSpectrum(SpectrumOf(document->ShownData(), index++), c.expected,
                           "colour " + std::to_string(c.colour[0]) + "/" + std::to_string(c.colour[1]));
        }
        Reset();
    }
}

TEST_F(SpectralDocuments, RGBAddsTheDeviceSpectra)
{
    TempFolder folder;
    Spectrum red{}, green{}, blue{};
    for (int b = 0; b < kSpectrumBands; ++b) {
        // The measurement text holds six decimals, so the values chosen here must fit in them to
        // come back within the 1e-9 tolerance.
        red[size_t(b)] = 0.01 * b;
        green[size_t(b)] = 0.5;
        blue[size_t(b)] = b < 10 ? 0.9 : 0.05;
    }
    folder.Write(kDeviceSpectraFile, MeasurementText({red, green, blue}));
    SpectralSetDataFolder(folder.Path().c_str());
    // Channels run from 0 to 255, so 127.5 weighs its device spectrum by 0.5.
    ASSERT_EQ(Open(ColourDocument(kColorRGB, {{255, 255, 255}, {0, 0, 0}, {255, 0, 127.5}}), new TColor2SpectralPI),
              kStatusOk);
    Spectrum sum{}, mixed{};
    for (int b = 0; b < kSpectrumBands; ++b) {
        // Light adds up and is not cut at 1: band 4 gives 0.04 + 0.5 + 0.9 = 1.44 for white and
        // 0.04 + 0.45 = 0.49 for the mixed colour.
        sum[size_t(b)] = red[size_t(b)] + green[size_t(b)] + blue[size_t(b)];
        mixed[size_t(b)] = red[size_t(b)] + 0.5 * blue[size_t(b)];
    }
    ExpectSpectrum(SpectrumOf(document->ShownData(), 0), sum, "white");
    ExpectSpectrum(SpectrumOf(document->ShownData(), 1), Flat(0.0), "black");
    ExpectSpectrum(SpectrumOf(document->ShownData(), 2), mixed, "purple");
}

TEST_F(SpectralDocuments, MissingDataFilesFailAndKeepTheSource)
{
    TempFolder empty;
    SpectralSetDataFolder(empty.Path().c_str());
    SpectrumSetSampleFolder(empty.Path().c_str());
    // RGB needs the device spectra.
    THandleColor* rgb = ColourDocument(kColorRGB, {{10, 20, 30}});
    DocumentPtr rgbBefore(rgb->Clone());
    EXPECT_NE(Open(rgb, new TColor2SpectralPI), kStatusOk);
    EXPECT_TRUE(SameColours(document->ShownData(), rgbBefore.get()));
    Reset();

    // The nearest-samples method needs "Spc.txt": the default method runs,
    // choosing it fails and the document shows its source again.
    THandleColor* lab = LabDocument(6, 3);
    DocumentPtr labBefore(lab->Clone());
    ASSERT_EQ(Open(lab, new TColor2SpectralPI), kStatusOk);
    EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorSpkt);
    auto* colours = static_cast<TColor2SpectralPI*>(filter);
    ASSERT_TRUE(colours->IsOpen());
    EXPECT_TRUE(colours->IsItemEnabled(5));
    // Selecting the method succeeds even without its file; the error only comes back from the hit
    // on item 5 that follows.
    ASSERT_EQ(colours->MethodChooser().SetSelection(kSpectralMethodDevice), kStatusOk);
    EXPECT_EQ(colours->ItemHit(nullptr, 5), kStatusFileNotFound);
    EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorLab);
    EXPECT_TRUE(SameColours(document->ShownData(), labBefore.get()));
}

} // namespace
