// The colour calculator as the Special menu opens it: one colour shown in
// every form and checked against LittleCMS and the closed form of Luv, the
// colour white changed after an XYZ and after a Lab entry, temperatures,
// unreadable and unusable entries, and a decimal-comma desktop.
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/ColorCalculatorReceiver.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "filters/Appearance/ColorCalculatorDialog.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/StatusDetail.h"
#include "support/DecimalCommaLocale.h"

#include <lcms2.h>

#include <QCoreApplication>

#include <cmath>

using namespace appearance_test;

namespace {

// The fields written with two decimals agree to half their last digit.
constexpr double kCalculatorWritten = 0.005 + 1e-9;

class ColorCalculator : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        AppInstallColorCalculatorReceiver();
        ASSERT_EQ(AppRunTool(AppTool::ColorCalculator), kStatusOk);
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* found = dynamic_cast<TColorCalculatorDialog*>(object); found != nullptr && found->IsOpen())
                calculator = found;
        ASSERT_NE(calculator, nullptr);
    }
    void TearDown() override
    {
        if (calculator != nullptr) calculator->Close();
        KelPurgeObjects();
        AppSetToolReceiver(AppTool::ColorCalculator, nullptr);
        AppFixture::TearDown();
    }
    // The user's entry: the text, then the field's item hit.
    StatusCode Enter(int16_t item, const char* text)
    {
        calculator->SetItemText(item, text);
        return calculator->ItemHit(nullptr, item);
    }
    std::vector<double> Field(int16_t item)
    {
        double values[3] = {};
        EXPECT_TRUE(Numbers(Text(calculator, item), values)) << item << ": " << Text(calculator, item);
        return {values[0], values[1], values[2]};
    }
    StatusCode ChooseWhite(int16_t item, int entry)
    {
        auto* combo = qobject_cast<QComboBox*>(ItemWidget(calculator, item));
        combo->setCurrentIndex(entry - 1);
        return calculator->ItemHit(nullptr, item);
    }
    static void ExpectNear(const std::vector<double>& got, const double* expected, double tolerance, const char* what)
    {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], expected[c], tolerance) << what << " " << c;
    }

    MessageBoxes boxes;
    TColorCalculatorDialog* calculator = nullptr;
};

TEST_F(ColorCalculator, OpensWithItsDefaultsAndTheBlackColour)
{
    EXPECT_EQ(Text(calculator, 2), "96.42 100.00 82.49");
    EXPECT_EQ(Text(calculator, 12), "100.0 100.0 100.0");
    EXPECT_EQ(Text(calculator, 14), "318.0");
    EXPECT_EQ(Text(calculator, 24), "5000");
    EXPECT_EQ(Text(calculator, 10), "   0.00   0.00   0.00");
    EXPECT_EQ(Text(calculator, 4), "   0.00   0.00   0.00");
    EXPECT_EQ(calculator->GetEditedItem(), 0);
}

TEST_F(ColorCalculator, LabWhiteGivesTheD50WhiteAndItsTemperature)
{
    ASSERT_EQ(Enter(kCalculatorLab, "100 0 0"), kStatusOk);
    EXPECT_EQ(Text(calculator, kCalculatorXYZ), "  96.42 100.00  82.49");
    EXPECT_EQ(Text(calculator, kCalculatorLab), "100 0 0"); // the field typed in stays
    const int32_t temperature = std::atoi(Text(calculator, kCalculatorTemperature).c_str());
    EXPECT_NEAR(temperature, 5000, 100);
    const double sum = 0.9642 + 1.0 + 0.8249;
    const cmsCIExyY d50 = {0.9642 / sum, 1.0 / sum, 1.0};
    cmsFloat64Number theirs = 0;
    ASSERT_TRUE(cmsTempFromWhitePoint(&theirs, &d50));
    // Our search steps by 100 K.
    EXPECT_NEAR(temperature, theirs, 100);
}

TEST_F(ColorCalculator, FieldsAgreeWithLittleCmsAndTheClosedForm)
{
    const double colours[][3] = {{41.2, 21.3, 1.9}, {18, 30, 60}, {5, 5, 5}, {80, 90, 20}, {96.42, 100, 82.49}};
    for (const auto& xyz : colours) {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g %g", xyz[0], xyz[1], xyz[2]);
        ASSERT_EQ(Enter(kCalculatorXYZ, text), kStatusOk);
        const cmsCIEXYZ in{xyz[0] / 100, xyz[1] / 100, xyz[2] / 100};
        const cmsCIEXYZ d50{0.9642, 1.0, 0.8249};
        cmsCIELab lab;
        cmsCIELCh lch;
        cmsXYZ2Lab(&d50, &lab, &in);
        cmsLab2LCh(&lch, &lab);
        const double labExpected[3] = {lab.L, lab.a, lab.b};
        const double lchExpected[3] = {lch.L, lch.C, lch.h};
        ExpectNear(Field(kCalculatorLab), labExpected, kCalculatorWritten + 1e-4, text);
        ExpectNear(Field(kCalculatorLCh), lchExpected, kCalculatorWritten + 1e-4, text);
        // CIE 1976 u'v' against the white's.
        auto uv = [](const double* t, double* u, double* v) {
            const double d = t[0] + 15 * t[1] + 3 * t[2];
            *u = 4 * t[0] / d;
            *v = 9 * t[1] / d;
        };
        const double white[3] = {96.42, 100, 82.49};
        double u, v, un, vn;
        uv(xyz, &u, &v);
        uv(white, &un, &vn);
        const double L = lab.L;
        const double luv[3] = {L, 13 * L * (u - un), 13 * L * (v - vn)};
        ExpectNear(Field(kCalculatorLuv), luv, kCalculatorWritten + 1e-4, text);
    }
}

TEST_F(ColorCalculator, ChangingTheWhiteKeepsTheFieldTypedIn)
{
    ASSERT_EQ(Enter(kCalculatorXYZ, "40 30 20"), kStatusOk);
    const std::vector<double> labD50 = Field(kCalculatorLab);
    ASSERT_EQ(ChooseWhite(1, 2), kStatusOk);
    EXPECT_EQ(Text(calculator, 2), "  95.04 100.00 108.89");
    EXPECT_EQ(Text(calculator, kCalculatorXYZ), "40 30 20");
    const double xyz[3] = {40, 30, 20};
    const double* d65 = WhitePointTable[kWhiteD65];
    const double* d50 = WhitePointTable[kWhiteD50];
    // The XYZ is now seen under D65 and carried to D50 for Lab.
    const double scaled[3] = {xyz[0] / d65[0] * d50[0], xyz[1] / d65[1] * d50[1], xyz[2] / d65[2] * d50[2]};
    const cmsCIEXYZ in{scaled[0] / 100, scaled[1] / 100, scaled[2] / 100};
    const cmsCIEXYZ white{0.9642, 1.0, 0.8249};
    cmsCIELab lab;
    cmsXYZ2Lab(&white, &lab, &in);
    const double expected[3] = {lab.L, lab.a, lab.b};
    ExpectNear(Field(kCalculatorLab), expected, kCalculatorWritten + 1e-4, "D65");
    EXPECT_GT(std::fabs(Field(kCalculatorLab)[2] - labD50[2]), 1);

    // After a Lab entry the Lab stays and the XYZ follows the white.
    ASSERT_EQ(Enter(kCalculatorLab, "50 10 -20"), kStatusOk);
    const std::vector<double> xyzD65 = Field(kCalculatorXYZ);
    ASSERT_EQ(ChooseWhite(1, 1), kStatusOk);
    EXPECT_EQ(Text(calculator, kCalculatorLab), "50 10 -20");
    const std::vector<double> xyzD50 = Field(kCalculatorXYZ);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(xyzD50[c], xyzD65[c] / d65[c] * d50[c], 0.02) << c;
    EXPECT_EQ(ChooseWhite(1, 0), kStatusCancelled);
}

TEST_F(ColorCalculator, TemperaturesAreWholeKelvinAndFollowTheDaylightLocus)
{
    ASSERT_EQ(Enter(kCalculatorTemperature, "6504.7"), kStatusOk);
    double white[3] = {};
    ASSERT_EQ(ColorTemperatureWhite(white, 6504), kStatusOk);
    ExpectNear(Field(kCalculatorXYZ), white, kCalculatorWritten, "6504");
    EXPECT_EQ(Text(calculator, kCalculatorTemperature), "6504.7");

    // The daylight whites against LittleCMS's daylight formula, in xy.
    double worst = 0;
    for (int kelvin = 4000; kelvin <= 25000; kelvin += 1500) {
        ASSERT_EQ(Enter(kCalculatorTemperature, std::to_string(kelvin).c_str()), kStatusOk);
        const std::vector<double> xyz = Field(kCalculatorXYZ);
        cmsCIExyY theirs;
        ASSERT_TRUE(cmsWhitePointFromTemp(&theirs, kelvin));
        const double sum = xyz[0] + xyz[1] + xyz[2];
        worst = std::max({worst, std::fabs(xyz[0] / sum - theirs.x), std::fabs(xyz[1] / sum - theirs.y)});
    }
    EXPECT_LT(worst, 2e-3);
    RecordProperty("daylight_xy_worst", std::to_string(worst));

    // No whole number of kelvin: the colour and the fields stay.
    const std::string xyzBefore = Text(calculator, kCalculatorXYZ);
    for (const char* bad : {"1e30", "-1e30", "nan", "kelvin"}) {
        EXPECT_NE(Enter(kCalculatorTemperature, bad), kStatusOk) << bad;
        EXPECT_EQ(Text(calculator, kCalculatorXYZ), xyzBefore) << bad;
    }
}

TEST_F(ColorCalculator, UnreadableOrUnusableEntriesRewriteNothing)
{
    ASSERT_EQ(Enter(kCalculatorLab, "60 20 30"), kStatusOk);
    const int16_t fields[] = {kCalculatorLCh, kCalculatorLuv, kCalculatorXYZ, kCalculatorRLAB, kCalculatorLLAB,
                              kCalculatorTemperature};
    std::vector<std::string> before;
    for (int16_t item : fields) before.push_back(Text(calculator, item));
    const double xyz[3] = {calculator->GetXYZ()[0], calculator->GetXYZ()[1], calculator->GetXYZ()[2]};

    const struct { int16_t item; const char* text; } cases[] = {
        {kCalculatorLab, "60 20"},          // two numbers only
        {2, "0 100 82.49"},                 // a colour white that divides by zero
        {12, "100 -100 100"},               // a conditions white as well
        {2, "inf 100 82.49"},
        {kCalculatorLab, "60 nan 30"},
    };
    for (const auto& c : cases) {
        const std::string previous = Text(calculator, c.item);
        EXPECT_NE(Enter(c.item, c.text), kStatusOk) << c.text;
        for (size_t k = 0; k < before.size(); ++k) {
            if (fields[k] != c.item) {
                EXPECT_EQ(Text(calculator, fields[k]), before[k]) << c.text << " " << fields[k];
            }
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(calculator->GetXYZ()[k], xyz[k]) << c.text;
        calculator->SetItemText(c.item, previous.c_str());
    }
    // A model that cannot take the conditions leaves only its own field:
    // LLAB takes the logarithm of the adapting luminance.
    ASSERT_EQ(Enter(14, "0"), kStatusOk);
    EXPECT_EQ(Text(calculator, kCalculatorLLAB), before[4]);
    EXPECT_EQ(calculator->GetConditions().LA, 0);
}

// A colour typed that is no colour relative to the colour white (L* 1e30,
// a chroma of 1e6, an XYZ 30 times the white's) is refused with words that
// name the numbers typed, and every field stays; the same XYZ against a
// lamp's white of that level is a colour, and whites of any real level
// (a display of 12 cd/m2, the lamp) are whites.
TEST_F(ColorCalculator, EntriesThatAreNoColoursAreRefusedNamingThem)
{
    ASSERT_EQ(Enter(kCalculatorLab, "60 20 30"), kStatusOk);
    const int16_t fields[] = {kCalculatorLab, kCalculatorLCh, kCalculatorLuv, kCalculatorXYZ, kCalculatorRLAB,
                              kCalculatorLLAB, kCalculatorTemperature};
    const struct {
        int16_t item;
        const char* text;
        const char* named;
    } cases[] = {
        {kCalculatorLab, "1e30 0 0", "The entry, Lab 1e+30 0 0, is no colour: its lightness L* lies outside"},
        {kCalculatorLab, "-1e30 0 0", "The entry, Lab -1e+30 0 0, is no colour"},
        {kCalculatorLCh, "50 1e6 10", "The entry, LCh 50 1e+06 10, is no colour: its a* or b*"},
        {kCalculatorXYZ, "3000 3000 3000", "The entry, XYZ 3000 3000 3000, is no colour: its lightness"},
        {kCalculatorXYZ, "-50 -50 -50", "The entry, XYZ -50 -50 -50, is no colour: its X, Y or Z lies below"},
        {2, "1e-300 1e-300 1e-300", "The white, XYZ 1e-300 1e-300 1e-300, is no white"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> before;
        for (int16_t item : fields) before.push_back(Text(calculator, item));
        const std::string previous = Text(calculator, c.item);
        const double xyz[3] = {calculator->GetXYZ()[0], calculator->GetXYZ()[1], calculator->GetXYZ()[2]};
        StatusForgetDetail();
        EXPECT_EQ(Enter(c.item, c.text), kStatusMathOutOfRange);
        EXPECT_EQ(StatusDetailOf(kStatusMathOutOfRange).rfind(c.named, 0), 0u) << StatusDetailOf(kStatusMathOutOfRange);
        for (size_t k = 0; k < before.size(); ++k)
            if (fields[k] != c.item) EXPECT_EQ(Text(calculator, fields[k]), before[k]) << fields[k];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(calculator->GetXYZ()[k], xyz[k]);
        calculator->SetItemText(c.item, previous.c_str());
    }
    // A lamp's white: its own XYZ is its white, L* 100.
    ASSERT_EQ(Enter(2, "3649.44 3649.16 3650.37"), kStatusOk);
    ASSERT_EQ(Enter(kCalculatorXYZ, "3649.44 3649.16 3650.37"), kStatusOk);
    EXPECT_NEAR(Field(kCalculatorLab)[0], 100, kCalculatorWritten);
    // A display's white of 12 cd/m2, its colours of its level.
    ASSERT_EQ(Enter(kCalculatorXYZ, "5.7 6 6.55"), kStatusOk);
    ASSERT_EQ(Enter(2, "11.4 12 13.1"), kStatusOk);
    EXPECT_NEAR(Field(kCalculatorLab)[0], 76.07, 0.01);
}

TEST_F(ColorCalculator, AppearanceFieldsCarryTheColourBack)
{
    ASSERT_EQ(Enter(kCalculatorXYZ, "30 25 15"), kStatusOk);
    for (int16_t item : {kCalculatorRLAB, kCalculatorLLAB}) {
        const std::string text = Text(calculator, item);
        ASSERT_EQ(Enter(item, text.c_str()), kStatusOk) << item;
        const double expected[3] = {30, 25, 15};
        // From two written decimals of the appearance values.
        ExpectNear(Field(kCalculatorXYZ), expected, 0.02, text.c_str());
    }
}

TEST_F(ColorCalculator, NumbersIgnoreADecimalCommaDesktop)
{
    DecimalCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_EQ(Enter(kCalculatorLab, "100 0 0"), kStatusOk);
    EXPECT_EQ(Text(calculator, kCalculatorXYZ), "  96.42 100.00  82.49");
    ASSERT_EQ(Enter(kCalculatorXYZ, "41.24 21.26 1.93"), kStatusOk);
    EXPECT_NE(Text(calculator, kCalculatorLab).find('.'), std::string::npos);
    EXPECT_EQ(Text(calculator, kCalculatorLab).find(','), std::string::npos);
}

} // namespace

namespace {

TEST_F(ColorCalculator, LooksAsStoredWithAColourEntered)
{
    ASSERT_EQ(Enter(kCalculatorLab, "62.5 18.25 -31"), kStatusOk);
    QCoreApplication::processEvents();
    EXPECT_TRUE(LooksAsStored(calculator, "330.png"));
}

} // namespace
