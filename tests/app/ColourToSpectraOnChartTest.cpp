// Colours to spectra on the test-chart window over FOGRA39L: the spectra
// each reconstruction method makes, integrated by ArgyllCMS's spec2cie under
// D50, against the chart's measured XYZ.
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/FilterBindings.h"
#include "filters/Spectral/SpectralDocumentFilters.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "foundation/Objects/KelEvent.h"
#include "support/ArgyllSpec2cie.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace appearance_test;

namespace {

constexpr int32_t kColor2Spectral = 1437;

class ColourToSpectraOnChart : public DocumentFixture {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
        if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
        DocumentFixture::SetUp();
        InstallFilterBindings();
        ASSERT_EQ(OpenDocumentFile(kFogra39), kStatusOk);
        const auto windows = OpenChartWindows();
        ASSERT_EQ(windows.size(), 1u);
        window = windows[0];
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, kFogra39);
        ASSERT_NE(it8, nullptr);
        const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
        for (int row = 0; row < rows; ++row)
            measured.push_back({cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, "XYZ_X")),
                                cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, "XYZ_Y")),
                                cmsIT8GetDataRowColDbl(it8, row, cmsIT8FindDataFormat(it8, "XYZ_Z"))});
        cmsIT8Free(it8);
    }
    void TearDown() override
    {
        if (window == nullptr) return;
        DocumentFixture::TearDown();
    }
    // The spectra of a method, taken by OK; the mean and largest XYZ
    // difference of their D50 integration from the measured colours.
    std::array<double, 2> Difference(int32_t method)
    {
        KelSendCommandTo(window, static_cast<int16_t>(kColor2Spectral), 0);
        auto* filter = dynamic_cast<TColor2SpectralPI*>(window->GetFilter());
        EXPECT_NE(filter, nullptr);
        if (filter == nullptr) return {INFINITY, INFINITY};
        filter->MethodChooser().SetSelection(method);
        EXPECT_EQ(filter->ItemHit(nullptr, 5), kStatusOk) << method;
        EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusOk) << method;
        THandleColor* document = window->GetDocument();
        EXPECT_EQ(document->GetColorDataType(), kColorSpkt);
        std::vector<Spectrum> spectra;
        for (int32_t i = 0; i < document->GetCount(); ++i) spectra.push_back(spectral_test::SpectrumOf(document, i));
        const auto theirs = Spec2cie(spectra, kIlluminantD50, "", "1931_2");
        EXPECT_EQ(theirs.size(), measured.size());
        double sum = 0, worst = 0;
        for (size_t i = 0; i < std::min(theirs.size(), measured.size()); ++i) {
            for (size_t k = 0; k < 3; ++k) {
                const double d = std::fabs(theirs[i][k] - measured[i][k]);
                sum += d;
                worst = std::max(worst, d);
            }
        }
        // Back to the measured chart for the next method.
        KelSendCommandTo(window, 300, 0);
        return {sum / double(3 * measured.size()), worst};
    }

    TTestChartDialog* window = nullptr;
    std::vector<std::array<double, 3>> measured;
};

TEST_F(ColourToSpectraOnChart, EachMethodKeepsTheMeasuredColoursUnderD50)
{
    // Both reconstructions are metameric to the measured colour under D50
    // (the device spectra of the third method need a file of their own).
    const struct {
        int32_t method;
        const char* name;
        double mean, largest;
    } methods[] = {{kSpectralMethodDefault, "DefaultSpectrum", 0.01, 0.03},
                   {kSpectralMethodBlock, "DefaultBlockSpectrum", 0.01, 0.03}};
    for (const auto& m : methods) {
        const auto [mean, largest] = Difference(m.method);
        std::printf("%s on FOGRA39L, spec2cie D50 2 deg against the measured XYZ: mean %.4f, max %.4f\n", m.name, mean,
                    largest);
        EXPECT_LE(mean, m.mean) << m.name;
        EXPECT_LE(largest, m.largest) << m.name;
    }
}

} // namespace
