// The spectral-to-CIE filter on a document window double: the CIE test
// colours against ArgyllCMS's spec2cie, the white of each adaptation, CAT02
// against LittleCMS, refused documents, light sources chosen or dropped.
#include "filters/FilterTestData.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "colordata/DataSet/DataSet.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "filters/Spectral/Spectral2CIEFilter.h"
#include "support/ArgyllSpec2cie.h"
#include "ui/Choosers/LightSourceChooser.h"

#ifdef VANTARIS_HAVE_LCMS2
#include <lcms2.h>
#endif

#include <array>
#include <cmath>
#include <filesystem>

using namespace filter_test;
using namespace spectral_test;

namespace {

class Spectral2CIE : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (filter != nullptr) filter->Close();
        document.reset();
        ProcessEvents();
        KelPurgeObjects();
    }
    // Opens the filter on a document, which runs it once with the defaults.
    StatusCode Open(THandleColor* data)
    {
        document = MakeDocumentDouble(data);
        filter = new TSpectral2CIEPI;
        return document->AttachFilter(filter, true);
    }
    // Picks the entries and runs as a change of the adaptation list does.
    StatusCode Choose(const char* illuminant, int32_t observer, int32_t adaptation)
    {
        EXPECT_EQ(filter->IlluminantChooser().SelectByName(illuminant), kStatusOk) << illuminant;
        filter->ObserverChooser().SetSelection(observer);
        filter->AdaptationChooser().SetSelection(adaptation);
        return filter->ItemHit(nullptr, 9);
    }
    std::array<double, 3> XYZ(int32_t index)
    {
        double values[10] = {};
        EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorXYZ);
        document->ShownData()->GetColor(index, values);
        return {values[0], values[1], values[2]};
    }

    std::unique_ptr<FilterLinkDocument> document;
    TSpectral2CIEPI* filter = nullptr;
};

TEST_F(Spectral2CIE, TestColoursAgreeWithSpec2cie)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    const std::vector<Spectrum> spectra = ReadArgyllSpectra(kTestColours);
    if (spectra.empty()) GTEST_SKIP() << kTestColours << " is not installed";
    ASSERT_EQ(spectra.size(), 15u);
    ASSERT_EQ(Open(SpectralDocument(spectra)), kStatusOk);
    const struct {
        const char* name;
        const Spectrum* light;
    } lights[] = {{"D50", &kIlluminantD50}, {"D65", &kIlluminantD65}, {"Incandescent Illuminant A (2856K)", &kIlluminantA}};
    for (const auto& light : lights) {
        for (int32_t observer : {1, 2}) {
            ASSERT_EQ(Choose(light.name, observer, kSpectralAdaptNone), kStatusOk);
            const auto theirs = Spec2cie(spectra, *light.light, "", observer == 2 ? "1964_10" : "1931_2");
            ASSERT_EQ(theirs.size(), spectra.size());
            for (size_t i = 0; i < spectra.size(); ++i) {
                const auto ours = XYZ(int32_t(i));
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(ours[k], theirs[i][k], 0.03) << light.name << " observer " << observer << " TCS" << i + 1;
            }
        }
    }
}

TEST_F(Spectral2CIE, PerfectWhiteIsY100OrTheD50White)
{
    ASSERT_EQ(Open(SpectralDocument({Flat(1.0)})), kStatusOk);
    const double* d50 = WhitePointTable[kWhiteD50];
    for (const char* light : {"D50", "D65", "Incandescent Illuminant A (2856K)", "Fluorescent F8 (5000K)"}) {
        ASSERT_EQ(Choose(light, 1, kSpectralAdaptNone), kStatusOk);
        EXPECT_NEAR(XYZ(0)[1], 100, 1e-9) << light;
        for (int32_t adaptation : {kSpectralAdaptScaling, kSpectralAdaptCAT02}) {
            ASSERT_EQ(Choose(light, 2, adaptation), kStatusOk);
            const auto white = XYZ(0);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(white[k], d50[k], 0.01) << light << " adaptation " << adaptation;
        }
    }
}

#ifdef VANTARIS_HAVE_LCMS2
// Corresponding colours of full CAT02 adaptation: CIECAM02 forward under the
// source white and back under D50, both at D = 1.
std::array<double, 3> LcmsCAT02(const double* xyz, const double* from, const double* to)
{
    cmsViewingConditions conditions{};
    conditions.Yb = 20;
    conditions.La = 64;
    conditions.surround = AVG_SURROUND;
    conditions.D_value = 1.0;
    conditions.whitePoint = {from[0], from[1], from[2]};
    cmsHANDLE forward = cmsCIECAM02Init(nullptr, &conditions);
    conditions.whitePoint = {to[0], to[1], to[2]};
    cmsHANDLE reverse = cmsCIECAM02Init(nullptr, &conditions);
    cmsCIEXYZ in{xyz[0], xyz[1], xyz[2]}, result{};
    cmsJCh jch{};
    cmsCIECAM02Forward(forward, &in, &jch);
    cmsCIECAM02Reverse(reverse, &jch, &result);
    cmsCIECAM02Done(forward);
    cmsCIECAM02Done(reverse);
    return {result.X, result.Y, result.Z};
}
#endif

TEST_F(Spectral2CIE, CAT02AgreesWithLittleCms)
{
#ifndef VANTARIS_HAVE_LCMS2
    GTEST_SKIP() << "LittleCMS 2 is not installed";
#else
    std::vector<Spectrum> spectra = ReadArgyllSpectra(kTestColours);
    if (spectra.empty()) GTEST_SKIP() << kTestColours << " is not installed";
    ASSERT_EQ(Open(SpectralDocument(spectra)), kStatusOk);
    for (const auto& [name, light] : {std::pair{"D65", &kIlluminantD65},
                                      std::pair{"Incandescent Illuminant A (2856K)", &kIlluminantA}}) {
        ASSERT_EQ(Choose(name, 1, kSpectralAdaptCAT02), kStatusOk);
        double white[3] = {};
        const Spectrum one = Flat(1.0);
        ASSERT_EQ(SpectrumToXYZ(&one, light, nullptr, white), kStatusOk);
        for (size_t i = 0; i < spectra.size(); ++i) {
            double relative[3] = {};
            ASSERT_EQ(SpectrumToXYZ(&spectra[i], light, nullptr, relative), kStatusOk);
            const auto theirs = LcmsCAT02(relative, white, WhitePointTable[kWhiteD50]);
            const auto ours = XYZ(int32_t(i));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], theirs[k], 1e-3) << name << " TCS" << i + 1;
        }
    }
#endif
}

TEST_F(Spectral2CIE, ColorimetricDocumentsAreRefusedAndKept)
{
    for (ColorDataType space : {kColorXYZ, kColorLab}) {
        THandleColor* data = LabDocument(6, 3, space);
        DocumentPtr before(data->Clone());
        EXPECT_EQ(Open(data), kStatusIllegalColorType);
        // A file dropped on the filter runs it again, refused the same way.
        EXPECT_EQ(filter->HandleDroppedFile(nullptr, "/nonexistent/light.txt"), kStatusIllegalColorType);
        EXPECT_TRUE(SameColours(document->ShownData(), before.get()));
        EXPECT_EQ(document->ShownData()->GetColorDataType(), space);
        filter->Close();
        filter = nullptr;
        document.reset();
        ProcessEvents();
        KelPurgeObjects();
    }
}

TEST_F(Spectral2CIE, ADroppedLightSourceIsAddedAndUsed)
{
    if (!std::filesystem::exists(kD50Simulator)) GTEST_SKIP() << kD50Simulator << " is not installed";
    const std::vector<Spectrum> light = ReadArgyllSpectra(kD50Simulator);
    ASSERT_EQ(light.size(), 1u);
    ScopedDataHome home;
    TempFolder folder;
    const std::string path = folder.Write("D50_0.5.txt", MeasurementText(light, true));
    ASSERT_EQ(Open(SpectralDocument({Flat(0.5)})), kStatusOk);
    const int32_t before = filter->IlluminantChooser().EntryCount();
    ASSERT_EQ(filter->HandleDroppedFile(nullptr, path.c_str()), kStatusOk);
    EXPECT_GT(filter->IlluminantChooser().EntryCount(), before);
    Spectrum selected{};
    ASSERT_EQ(filter->IlluminantChooser().GetSelectedSpectrum(&selected), kStatusOk);
    EXPECT_EQ(SpectrumEquals(&selected, &light[0], 1e-4), 1);
    // A reflectance of 0.5 under any light is half the white.
    EXPECT_NEAR(XYZ(0)[1], 50, 1e-9);
}

} // namespace
