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
#include "ui/Files/FileDialogs.h"

#ifdef VANTARIS_HAVE_LCMS2
#include <lcms2.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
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

// Illumination > Open... with ArgyllCMS's F8.sp (the CIE F8 table every
// 5 nm, no emission mark): taken as a light, its mercury lines at 405, 436
// and 546 nm stay in the bands, so the test colours come out as under the
// built-in F8 (whose bands are the same table's) and as spec2cie computes
// them with the same file.
TEST_F(Spectral2CIE, AnIlluminantFileAtFiveNanometresKeepsItsLines)
{
    const char* f8File = "/usr/share/color/argyll/ref/F8.sp";
    if (!std::filesystem::exists(f8File)) GTEST_SKIP() << f8File << " is not installed";
    const std::vector<Spectrum> spectra = ReadArgyllSpectra(kTestColours);
    if (spectra.empty()) GTEST_SKIP() << kTestColours << " is not installed";
    ScopedDataHome home;
    ASSERT_EQ(Open(SpectralDocument(spectra)), kStatusOk);
    ASSERT_EQ(Choose("Fluorescent F8 (5000K)", 1, kSpectralAdaptNone), kStatusOk);
    std::vector<std::array<double, 3>> builtIn;
    for (size_t i = 0; i < spectra.size(); ++i) builtIn.push_back(XYZ(int32_t(i)));

    static std::string chosen;
    chosen = f8File;
    const UiFileDialogHook previous = UiSetFileDialogHook([](const UiFileDialogRequest&, UiFileDialogAnswer* answer) {
        answer->path = chosen;
        return true;
    });
    ASSERT_TRUE(filter->IlluminantChooser().SetSelection(10) == kStatusOk);
    ASSERT_TRUE(filter->IlluminantChooser().IsOpenEntrySelected());
    const StatusCode opened = filter->ItemHit(nullptr, 7);
    UiSetFileDialogHook(previous);
    ASSERT_EQ(opened, kStatusOk);
    Spectrum light{};
    ASSERT_EQ(filter->IlluminantChooser().GetSelectedSpectrum(&light), kStatusOk);
    // The file's bands are the built-in ones (in its scale, SPECTRAL_NORM 30).
    EXPECT_NEAR(light[2] * 30, kIlluminantF8[2], 1e-9);
    EXPECT_NEAR(light[17] * 30, kIlluminantF8[17], 1e-9);

    const bool spec2cie = HaveSpec2cie();
    const auto theirs = spec2cie ? Spec2cie(spectra, light, f8File, "1931_2") : std::vector<std::array<double, 3>>{};
    double largest = 0, largestPeer = 0;
    for (size_t i = 0; i < spectra.size(); ++i) {
        const auto ours = XYZ(int32_t(i));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(ours[k], builtIn[i][k], 1e-3) << "TCS" << i + 1;
            largest = std::max(largest, std::fabs(ours[k] - builtIn[i][k]));
            if (!spec2cie) continue;
            // spec2cie integrates the lines at 1 nm against the 10 nm test
            // colours interpolated; the bands here weight each line with the
            // band's reflectance.
            EXPECT_NEAR(ours[k], theirs[i][k], 0.35) << "TCS" << i + 1 << " against spec2cie";
            largestPeer = std::max(largestPeer, std::fabs(ours[k] - theirs[i][k]));
        }
    }
    std::printf("F8.sp at 5 nm: largest XYZ difference %.5f from the built-in F8, %.4f from spec2cie\n", largest,
                largestPeer);
}

// The illuminant files peers ship are lights when chosen as illumination,
// whatever their header says: ArgyllCMS's (SPECTRAL_NORM 30 or 100, up to
// 4663 in its own units) and colord's (no norm). (colord's CIE-A.sp names its
// columns SPEC_300000 ... and is no spectrum this program or ArgyllCMS reads.)
TEST_F(Spectral2CIE, CommonIlluminantFilesAreTakenAsLights)
{
    ScopedDataHome home;
    ASSERT_EQ(Open(SpectralDocument({Flat(0.5)})), kStatusOk);
    int found = 0;
    for (const char* path : {"/usr/share/color/argyll/ref/F8.sp", "/usr/share/color/argyll/ref/F1.sp",
                             "/usr/share/color/argyll/ref/D50_0.5.sp", "/usr/share/color/argyll/ref/CIE_C.sp",
                             "/usr/share/color/argyll/ref/example121.sp", "/usr/share/colord/illuminant/CIE-D50.sp",
                             "/usr/share/colord/illuminant/CIE-D65.sp", "/usr/share/colord/illuminant/CIE-F2.sp",
                             "/usr/share/colord/illuminant/CIE-F8.sp"}) {
        if (!std::filesystem::exists(path)) continue;
        ++found;
        SCOPED_TRACE(path);
        const int32_t before = filter->IlluminantChooser().EntryCount();
        ASSERT_EQ(filter->HandleDroppedFile(nullptr, path), kStatusOk);
        EXPECT_GT(filter->IlluminantChooser().EntryCount(), before);
        Spectrum light{};
        ASSERT_EQ(filter->IlluminantChooser().GetSelectedSpectrum(&light), kStatusOk);
        EXPECT_GT(light[18], 0);
        // A reflectance of 0.5 under any light is half its white.
        EXPECT_NEAR(XYZ(0)[1], 50, 1e-9);
    }
    if (found == 0) GTEST_SKIP() << "neither argyll-ref nor colord-data is installed";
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
