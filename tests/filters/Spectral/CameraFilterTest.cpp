// The camera simulation on a document window double: calibrated white under
// every light and sensitivity, the default grey, the lists read from data
// files, the "Normalize" switch, and settings that cannot give numbers.
#include "filters/FilterTestData.h"
#include "filters/Separation/SeparationTestSupport.h"
#include "filters/Spectral/CameraFilter.h"
#include "filters/Spectral/SpectralDataFiles.h"
#include "filters/Spectral/SpectralFilterTestSupport.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

using namespace filter_test;
using namespace spectral_test;

namespace {

class Camera : public ::testing::Test {
protected:
    void SetUp() override
    {
        Spectrum warm{};
        for (int b = 0; b < kSpectrumBands; ++b) warm[size_t(b)] = 10 + 3 * b;
        // Light only below 480 nm, where the 2 degree green curve is nearly 0
        // but not quite; the one after it is no light at all.
        folder.Write(kIlluminationsFile, MeasurementText({warm, Flat(0)}, true));
        std::vector<Spectrum> curves;
        for (int k = 0; k < 7; ++k) {
            Spectrum curve{};
            curve[size_t(5 * k)] = 1;
            curve[size_t(5 * k + 1)] = 0.5;
            curves.push_back(curve);
        }
        folder.Write(kSpectralFiltersFile, MeasurementText(curves));
        SpectralSetDataFolder(folder.Path().c_str());
    }
    void TearDown() override
    {
        if (filter != nullptr && filter->IsOpen()) filter->Close();
        document.reset();
        SpectralSetDataFolder(nullptr);
        ProcessEvents();
        KelPurgeObjects();
    }
    StatusCode Open(const std::vector<Spectrum>& spectra)
    {
        document = MakeDocumentDouble(SpectralDocument(spectra));
        filter = new TCameraPI;
        return document->AttachFilter(filter, true);
    }
    std::vector<double> RGB(int32_t index)
    {
        EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorRGB);
        return Colour(document->ShownData(), index);
    }
    StatusCode Pick(TChooser& chooser, int16_t item, int32_t entry)
    {
        EXPECT_EQ(chooser.SetSelection(entry), kStatusOk);
        return filter->ItemHit(nullptr, item);
    }

    TempFolder folder;
    std::unique_ptr<FilterLinkDocument> document;
    TCameraPI* filter = nullptr;
};

TEST_F(Camera, DefaultGreyAndCalibratedWhite)
{
    ASSERT_EQ(Open({Flat(0.5), Flat(1.0)}), kStatusOk);
    // Y 50 times the gain 3 is 150, encoded with the exponent 1/2.
    EXPECT_NEAR(RGB(0)[1], 255 * std::sqrt(150.0 / 255), 1e-9);
    EXPECT_NEAR(RGB(0)[1], 196, 0.5);

    ASSERT_EQ(filter->ItemHit(nullptr, 13), kStatusOk);
    EXPECT_FALSE(filter->IsItemEnabled(9));
    // The typed factors are ignored while the gains are calibrated.
    Type(filter, 9, "1 1 1");
    const int32_t lights = filter->IlluminationChooser().Count();
    const int32_t filters = filter->FilterChooser().Count();
    for (int32_t light = 1; light <= lights - 1; ++light) {
        ASSERT_EQ(Pick(filter->IlluminationChooser(), 5, light), kStatusOk) << light;
        for (int32_t curves = 1; curves <= filters; ++curves) {
            ASSERT_EQ(Pick(filter->FilterChooser(), 7, curves), kStatusOk) << light << "/" << curves;
            for (double v : RGB(1)) EXPECT_NEAR(v, 255, 1e-9) << light << "/" << curves;
        }
    }
    ASSERT_EQ(filter->ItemHit(nullptr, 13), kStatusOk);
    EXPECT_TRUE(filter->IsItemEnabled(9));
}

TEST_F(Camera, ListsHoldTheBuiltInsAndTheFiles)
{
    ASSERT_EQ(Open({Flat(0.5)}), kStatusOk);
    // Seven curves make two complete triples.
    EXPECT_EQ(filter->FilterChooser().Count(), kCameraBuiltInFilters + 2);
    EXPECT_EQ(filter->IlluminationChooser().Count(), kCameraBuiltInIlluminations + 2);
    const struct {
        TChooser* chooser;
        int32_t entry;
        const char* name;
    } names[] = {
        {&filter->IlluminationChooser(), 4, "D70"},
        {&filter->IlluminationChooser(), 10, "Phosphors"},
        {&filter->IlluminationChooser(), 11, "S1"},
        {&filter->FilterChooser(), 1, "2 degrees"},
        {&filter->FilterChooser(), 4, "S"}, // "S1" less its last character
    };
    for (const auto& n : names) {
        char text[64] = "";
        ASSERT_EQ(n.chooser->GetItemText(n.entry, text, sizeof text), kStatusOk);
        EXPECT_STREQ(text, n.name);
    }
    // The light from the file is used as it stands.
    ASSERT_EQ(Pick(filter->IlluminationChooser(), 5, 11), kStatusOk);
    Spectrum warm{};
    for (int b = 0; b < kSpectrumBands; ++b) warm[size_t(b)] = 10 + 3 * b;
    EXPECT_EQ(SpectrumEquals(&filter->Model().illumination, &warm, 1e-9), 1);
}

TEST_F(Camera, SettingsWithoutANumberFailAndKeepTheSource)
{
    ASSERT_EQ(Open({Flat(0.5)}), kStatusOk);
    const auto grey = RGB(0);
    // A gamma of 0 has no encoding.
    Type(filter, 11, "2 0 2");
    EXPECT_EQ(filter->ItemHit(nullptr, 12), kStatusIllegalArgument);
    EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorSpkt);
    Type(filter, 11, "2 2 2");
    ASSERT_EQ(filter->ItemHit(nullptr, 12), kStatusOk);
    EXPECT_EQ(RGB(0), grey);
    // An infinite gamma would encode every value as 255: the numbers stop
    // before it, and the ones not read keep their value.
    for (const char* typed : {"2 inf 2", "2 1e999", "2 2 infinity", "nan"}) {
        Type(filter, 11, typed);
        ASSERT_EQ(filter->ItemHit(nullptr, 12), kStatusOk) << typed;
        EXPECT_EQ(RGB(0), grey) << typed;
    }
    // No light under the green curve; and no white to calibrate against.
    EXPECT_EQ(Pick(filter->IlluminationChooser(), 5, 12), kStatusIllegalArgument);
    EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorSpkt);
    EXPECT_EQ(filter->ItemHit(nullptr, 13), kStatusIllegalArgument);
    EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorSpkt);
}

// Gammas typed and, before anything reads them, "Normalize" ticked or a
// light chosen while the gains are calibrated: the choice takes the gammas
// as typed, and the field goes on showing them, instead of being written
// back with the gammas held before. A text that is no three numbers shows
// the gammas held again.
TEST_F(Camera, GammasTypedBeforeAChoiceAreTakenAsTheyStand)
{
    ASSERT_EQ(Open({Flat(0.5)}), kStatusOk);
    filter->SetItemText(11, "1 1 1");
    ASSERT_EQ(filter->ItemHit(nullptr, 13), kStatusOk);
    char text[64] = "";
    filter->GetItemText(11, text, sizeof text);
    EXPECT_STREQ(text, "1 1 1");
    for (int c = 0; c < 3; ++c) EXPECT_EQ(filter->Model().gammas[c], 1);
    filter->SetItemText(11, "2,5 2,5 2,5");
    ASSERT_EQ(Pick(filter->IlluminationChooser(), 5, 2), kStatusOk);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(filter->Model().gammas[c], 2.5);
    filter->SetItemText(11, "3 x 3");
    ASSERT_EQ(Pick(filter->IlluminationChooser(), 5, 1), kStatusOk);
    filter->GetItemText(11, text, sizeof text);
    EXPECT_STREQ(text, "2.5 2.5 2.5");
}

// Gammas typed a key at a time over "2 2 25", the field selected first, as
// a person types them at the screen: after every key the field shows what
// was typed so far, never the held gammas written back under the keys (which
// made "1.8 1.8 1.8" end as "1 2 25.888" and an emptied field fill again).
// Once the field is left (Tab) the gammas are taken: three numbers as typed,
// an empty field keeps the held ones and shows them again; the document
// shows what was taken.
TEST_F(Camera, GammasTypedKeyByKeyStayAsTypedUntilTheFieldIsLeft)
{
    using separation_test::AddTypingSteps;
    using separation_test::KeyStep;
    using separation_test::PersonAtTheScreen;
    using separation_test::PersonStep;
    using separation_test::TextOf;
    constexpr int16_t kGammas = 11;
    const struct {
        const char* typed;  // empty: the selection erased
        bool leave;
        const char* shown;  // after leaving
        double gammas[3];
    } cases[] = {
        {"1.8 1.8 1.8", true, "1.8 1.8 1.8", {1.8, 1.8, 1.8}},
        {"", true, "2 2 25", {2, 2, 25}},
        {"-5 2 2", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        ASSERT_EQ(Open({Flat(0.5)}), kStatusOk);
        filter->SetItemText(kGammas, "2 2 25");
        ASSERT_EQ(filter->ItemHit(nullptr, 12), kStatusOk);
        std::vector<std::string> seen, expected;
        const auto record = [&] {
            seen.push_back(TextOf(filter, kGammas));
            return true;
        };
        const auto front = [this]() -> TDialog* { return filter; };
        std::vector<PersonStep> steps = {
            [this] { return UiWidgetOfHandle(filter->GetWindow())->isActiveWindow(); }};
        AddTypingSteps(&steps, front, kGammas, "");
        const std::string typed = c.typed;
        if (typed.empty()) {
            steps.push_back(KeyStep(Qt::Key_Backspace));
            steps.push_back(record);
            expected.push_back("");
        }
        for (size_t i = 0; i < typed.size(); ++i) {
            steps.push_back(KeyStep(typed[i]));
            steps.push_back(record);
            expected.push_back(typed.substr(0, i + 1));
        }
        if (c.leave) {
            steps.push_back(KeyStep(Qt::Key_Tab));
            steps.push_back(record);
            expected.push_back(c.shown);
        }
        PersonAtTheScreen person(steps, 125);
        while (!person.Done()) QTest::qWait(20);
        EXPECT_EQ(seen, expected);
        if (c.leave) {
            CameraModel model = filter->Model();
            for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(model.gammas[k], c.gammas[k]) << k;
            double rgb[kColorValueChannels] = {};
            ASSERT_EQ(CameraResponse(model, Flat(0.5), rgb), kStatusOk);
            EXPECT_EQ(RGB(0), std::vector<double>(rgb, rgb + 3));
        }
        filter->Close();
        document.reset();
        KelPurgeObjects();
        filter = nullptr;
    }
}

TEST_F(Camera, ColoursAreRefused)
{
    document = MakeDocumentDouble(LabDocument(4, 2));
    filter = new TCameraPI;
    EXPECT_EQ(document->AttachFilter(filter, true), kStatusIllegalColorType);
    EXPECT_EQ(document->ShownData()->GetColorDataType(), kColorLab);
}

} // namespace

namespace {

// The data files shipped beside the program: named lights, complete camera
// triples named without their channel letter, and the RGB device spectra.
TEST(SpectralDataFiles, ShippedFilesReadAsLists)
{
    SpectralSetDataFolder(VANTARIS_SOURCE_DIR "/resources/data");
    CameraLoadDataFiles();
    EXPECT_EQ(CameraIlluminationCount(), kCameraBuiltInIlluminations + 5);
    EXPECT_EQ(CameraFilterCount(), kCameraBuiltInFilters + 3);
    char name[64] = "";
    CameraIlluminationName(kCameraBuiltInIlluminations, name, sizeof name);
    EXPECT_STREQ(name, "D60");
    CameraFilterName(kCameraBuiltInFilters, name, sizeof name);
    EXPECT_STREQ(name, "StatusA");
    SpectralSetDataFolder(nullptr);
}

} // namespace
