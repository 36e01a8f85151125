// The spectral settings sub-dialogs run modally: the radio buttons follow the
// chosen illuminant and observer, a light read from a file, a cancelled file
// dialog, and the kernel's tables behind the buttons.
#include "filters/FilterTestData.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"
#include "filters/Spectral/SpectralSettingsDialog.h"
#include "colordata/Documents/DocumentServices.h"
#include "ui/Windows/UiHooks.h"

#include <QWidget>

#include <filesystem>
#include <functional>

using namespace filter_test;
using namespace spectral_test;

namespace {

// What the modal run does once the dialog is up, and the file dialog's answer
// ("" cancels).
std::function<int32_t(TDialog*)> g_whileOpen;
std::string g_chosenFile;

int32_t RunScript(TDialog* dialog) { return g_whileOpen(dialog); }

StatusCode AnswerFile(FileSpec* path, const char*, int32_t, const int32_t*, int32_t*, int32_t)
{
    if (g_chosenFile.empty()) return kStatusCancelled;
    return PathSet(path, g_chosenFile);
}

class SpectralSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousModal = UiSetRunModalHook(&RunScript);
        DocumentSetFileDialog(&AnswerFile);
    }
    void TearDown() override
    {
        UiSetRunModalHook(previousModal);
        DocumentSetFileDialog(nullptr);
        g_chosenFile.clear();
        ProcessEvents();
        KelPurgeObjects();
    }
    // The radio buttons that are on, illuminants first.
    static std::vector<int16_t> ButtonsOn(TDialog* dialog)
    {
        std::vector<int16_t> on;
        for (int16_t item = kSettingsIlluminantFirst; item <= kSettingsCustomIlluminant; ++item)
            if (dialog->GetItemValue(item) != 0) on.push_back(item);
        for (int16_t item = kSettingsObserverFirst; item <= kSettingsObserverLast; ++item)
            if (dialog->GetItemValue(item) != 0) on.push_back(item);
        return on;
    }

    UiRunModalHook previousModal = nullptr;
};

TEST_F(SpectralSettings, ButtonsFollowTheChoiceAndLastBetweenOpenings)
{
    TSpectral2CIEDialog dialog;
    g_whileOpen = [](TDialog* d) {
        EXPECT_EQ(ButtonsOn(d), (std::vector<int16_t>{9, 5}));
        EXPECT_TRUE(ItemWidgetOf(d, kSettingsFlag)->isHidden());
        EXPECT_EQ(d->ItemHit(nullptr, 12), kStatusOk);
        EXPECT_EQ(d->ItemHit(nullptr, 6), kStatusOk);
        EXPECT_EQ(ButtonsOn(d), (std::vector<int16_t>{12, 6}));
        return d->ItemHit(nullptr, 1);
    };
    ASSERT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(dialog.IlluminantSpectrum(), &kIlluminantD70);
    EXPECT_EQ(dialog.Observer(), &kObserver10Degree);
    g_whileOpen = [](TDialog* d) {
        EXPECT_EQ(ButtonsOn(d), (std::vector<int16_t>{12, 6}));
        return d->ItemHit(nullptr, 2);
    };
    EXPECT_EQ(dialog.RunModal(0, nullptr), kStatusCancelled);

    // A perfect white has L* 100 under any of the tables.
    for (int16_t item = kSettingsIlluminantFirst; item <= kSettingsIlluminantLast; ++item) {
        ASSERT_NE(SpectralSettingsIlluminant(item), nullptr) << item;
        g_whileOpen = [item](TDialog* d) { d->ItemHit(nullptr, item); return d->ItemHit(nullptr, 1); };
        ASSERT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
        const Spectrum white = Flat(1.0);
        double lab[3] = {};
        ASSERT_EQ(dialog.ConvertSpectrum(&white, lab), kStatusOk);
        EXPECT_NEAR(lab[0], 100, 1e-9) << item;
    }
}

TEST_F(SpectralSettings, ALightFromAFileOrACancelledChoice)
{
    TempFolder folder;
    Spectrum light{};
    for (int b = 0; b < kSpectrumBands; ++b) light[size_t(b)] = 50 + b;
    const std::string path = folder.Write("light.txt", MeasurementText({light, Flat(7)}, true));
    TSpectral2CIEDialog2 dialog;
    g_whileOpen = [&](TDialog* d) {
        EXPECT_EQ(d->ItemHit(nullptr, 11), kStatusOk);
        // Cancelled: the previous illuminant and its button stay.
        g_chosenFile.clear();
        EXPECT_EQ(d->ItemHit(nullptr, kSettingsCustomIlluminant), kStatusCancelled);
        EXPECT_EQ(ButtonsOn(d), (std::vector<int16_t>{11, 5}));
        EXPECT_EQ(dialog.GetIlluminant(), &kIlluminantD65);
        g_chosenFile = path;
        EXPECT_EQ(d->ItemHit(nullptr, kSettingsCustomIlluminant), kStatusOk);
        EXPECT_EQ(ButtonsOn(d), (std::vector<int16_t>{19, 5}));
        return d->ItemHit(nullptr, 1);
    };
    ASSERT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    ASSERT_NE(dialog.GetIlluminant(), nullptr);
    EXPECT_EQ(SpectrumEquals(dialog.GetIlluminant(), &light, 1e-6), 1);
    EXPECT_EQ(dialog.GetFlag(), 0);
    EXPECT_STREQ(dialog.IlluminantName(), "S1");
}

// A light file without the emission mark, sampled every 5 nm (ArgyllCMS's
// F8.sp): chosen as illumination it is a light, its lines kept in the bands,
// which are the built-in F8's.
TEST_F(SpectralSettings, AnUnmarkedLightFileIsALight)
{
    const char* f8 = "/usr/share/color/argyll/ref/F8.sp";
    if (!std::filesystem::exists(f8)) GTEST_SKIP() << f8 << " is not installed";
    TSpectral2CIEDialog dialog;
    g_chosenFile = f8;
    g_whileOpen = [&](TDialog* d) {
        EXPECT_EQ(d->ItemHit(nullptr, kSettingsCustomIlluminant), kStatusOk);
        return d->ItemHit(nullptr, 1);
    };
    ASSERT_EQ(dialog.RunModal(0, nullptr), kStatusOk);
    EXPECT_EQ(dialog.GetIlluminantItem(), kSettingsCustomIlluminant);
    const Spectrum& light = *dialog.IlluminantSpectrum();
    for (int band = 1; band < kSpectrumBands; ++band)
        EXPECT_NEAR(light[size_t(band)] * 30, kIlluminantF8[size_t(band)], 1e-9) << 380 + 10 * band << " nm";
}

} // namespace
