// The colour appearance filters on the test-chart window over FOGRA39L.ti3:
// CIECAM97s between typed conditions (identity, the white of a Lab document,
// other sources, refusals), and the model chooser (chromatic adaptation
// against LittleCMS, the output switch, the re-run on the dialog's timer).
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/documents/FilterBindings.h"
#include "app/documents/FilterRegistry.h"
#include "colorimetry/Appearance/CIECAM97s.h"
#include "colorimetry/Appearance/ColorAppearance.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "filters/Appearance/CIECAM97Filter.h"
#include "filters/Appearance/ColorAppearanceDialog.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/System/StatusDetail.h"
#include "support/TestGridFilter.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Dialogs/WinMessages.h"

#include <lcms2.h>

#include <QAbstractButton>
#include <QCoreApplication>

#include <cmath>
#include <filesystem>
#include <memory>

using namespace appearance_test;

namespace {

enum : int32_t { kColorAppearanceCommand = 1407, kCIECAM97Command = 1408, kSwitchToReference = 1140 };

// The largest Delta E 76 of a forward-then-inverse trip under equal
// conditions, from the precision of each model's matrices (seen: CIECAM97s
// 0.0010, RLAB 0.013, LLAB 0.052 with its four-decimal inverse tables).
constexpr double kCiecam97RoundTrip = 0.005;
constexpr double kRlabRoundTrip = 0.05;
constexpr double kLlabRoundTrip = 0.1;

StatusCode Send(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

double DeltaE(const std::vector<double>& a, const std::vector<double>& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class AppearanceFilters : public FograWindowFixture {
protected:
    void SetUp() override
    {
        FograWindowFixture::SetUp();
        if (window == nullptr) return;
        ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
        count = window->GetDocument()->GetCount();
        for (int32_t i = 0; i < count; ++i) lab.push_back(ColorOf(window->GetDocument(), i));
    }
    void TearDown() override
    {
        if (window == nullptr) return;
        clock.reset();
        PlatformInstall(&services);
        DocumentFixture::TearDown();
        FilterRegistryBind("TColorAppearanceDialog", nullptr);
        FilterRegistryBind("TCIECAM97PI", nullptr);
    }
    // The filter of a command, opened on the window (or on another one).
    template <class Filter>
    Filter* Open(int32_t command, TTestChartDialog* on = nullptr)
    {
        TTestChartDialog* target = on != nullptr ? on : window;
        // The run that follows the opening is refused: the filter starts disabled.
        EXPECT_EQ(Send(target, command), kStatusCancelled);
        auto* filter = dynamic_cast<Filter*>(target->GetFilter());
        EXPECT_NE(filter, nullptr);
        return filter;
    }
    // A window over the FOGRA39 colours converted in-process to the code.
    TTestChartDialog* OpenConverted(ColorDataType code)
    {
        auto* document = new THandleTC;
        EXPECT_EQ(document->Create(0, window->GetDocument()->GetWidth(), count, code), kStatusOk);
        for (int32_t i = 0; i < count; ++i) {
            ColorValue value{};
            value.type = code;
            EXPECT_EQ(ColorConvertCIE(kColorLab, lab[i].data(), code, value.values), kStatusOk);
            document->SetColor(i, value);
        }
        document->SetModified(0);
        return OpenWindowOn(document, "converted");
    }
    std::vector<double> Colour(TTestChartDialog* on, int32_t i) { return ColorOf(on->GetDocument(), i); }
    bool Unchanged(TTestChartDialog* on, const std::vector<std::vector<double>>& expected)
    {
        if (on->GetDocument()->GetCount() != static_cast<int32_t>(expected.size())) return false;
        for (int32_t i = 0; i < count; ++i)
            if (Colour(on, i) != expected[i]) return false;
        return true;
    }
    std::vector<std::vector<double>> ColoursOf(TTestChartDialog* on)
    {
        std::vector<std::vector<double>> colours;
        for (int32_t i = 0; i < on->GetDocument()->GetCount(); ++i) colours.push_back(Colour(on, i));
        return colours;
    }

    int32_t count = 0;
    std::vector<std::vector<double>> lab;
    std::unique_ptr<FilterTestClock> clock;
};

// ---- CIECAM 97 ---------------------------------------------------------------

TEST_F(AppearanceFilters, Ciecam97WithEqualConditionsReturnsEveryColour)
{
    auto* filter = Open<TCIECAM97PI>(kCIECAM97Command);
    ASSERT_NE(filter, nullptr);
    // Opened disabled: the document is as it was, and the defaults are shown.
    EXPECT_FALSE(filter->IsEnabled());
    EXPECT_FALSE(window->ShowsFilterResult());
    EXPECT_TRUE(Unchanged(window, lab));
    EXPECT_EQ(Text(filter, 21), "  318.00");
    EXPECT_EQ(Text(filter, 24), "   82.49");
    EXPECT_EQ(Text(filter, 34), "    0.69");

    Click(filter, 4);
    ASSERT_TRUE(window->ShowsFilterResult());
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorLab);
    double worst = 0;
    for (int32_t i = 0; i < count; ++i) worst = std::max(worst, DeltaE(Colour(window, i), lab[i]));
    // The model's five-digit matrices limit its round trip (about 0.001 seen).
    EXPECT_LT(worst, kCiecam97RoundTrip);
    RecordProperty("largest_delta_e76", std::to_string(worst));
}

TEST_F(AppearanceFilters, Ciecam97ReadsLabRelativeToTheTypedSourceWhite)
{
    auto* filter = Open<TCIECAM97PI>(kCIECAM97Command);
    ASSERT_NE(filter, nullptr);
    // From D65 to D50, other conditions equal.
    filter->SetItemText(22, "95.04");
    filter->SetItemText(24, "108.89");
    Click(filter, 4);
    ASSERT_TRUE(window->ShowsFilterResult());
    const double d65[3] = {95.04, 100, 108.89};
    const Ciecam97sConditions from{318, 95.04, 100, 108.89, 18, 0.69, 1, 1};
    const Ciecam97sConditions to{318, 96.42, 100, 82.49, 18, 0.69, 1, 1};
    double worst = 0, asD50 = 0;
    for (int32_t i = 0; i < count; i += 7) {
        double xyz[3], out[3];
        ColorXYZFromLab(lab[i].data(), d65, xyz);
        const Ciecam97sJCh jch = CIECAM97sForward(xyz[0], xyz[1], xyz[2], from);
        const Ciecam97sXYZ back = CIECAM97sInverse(jch.J, jch.C, jch.h, to);
        const double result[3] = {back.X, back.Y, back.Z};
        ColorXYZToLab(result, WhitePointTable[kWhiteD50], out);
        worst = std::max(worst, DeltaE(Colour(window, i), {out[0], out[1], out[2]}));
        asD50 = std::max(asD50, DeltaE(Colour(window, i), lab[i]));
    }
    // The document keeps its colours in single precision.
    EXPECT_LT(worst, 1e-4);
    // Read relative to D50 instead, the colours would barely move.
    EXPECT_GT(asD50, 1.0);
}

TEST_F(AppearanceFilters, Ciecam97ConvertsOtherCieSourcesAndRefusesDeviceColours)
{
    TTestChartDialog* yxy = OpenConverted(kColorYxy);
    auto* filter = Open<TCIECAM97PI>(kCIECAM97Command, yxy);
    ASSERT_NE(filter, nullptr);
    Click(filter, 4);
    ASSERT_TRUE(yxy->ShowsFilterResult());
    ASSERT_EQ(yxy->GetDocument()->GetColorDataType(), kColorLab);
    double worst = 0;
    for (int32_t i = 0; i < count; ++i) worst = std::max(worst, DeltaE(Colour(yxy, i), lab[i]));
    EXPECT_LT(worst, kCiecam97RoundTrip);
    filter->Close();

    // The device values of the characterisation.
    ASSERT_EQ(Send(window, kSwitchToReference), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
    const auto cmyk = ColoursOf(window);
    auto* refused = Open<TCIECAM97PI>(kCIECAM97Command);
    ASSERT_NE(refused, nullptr);
    refused->SetEnabled(true);
    EXPECT_EQ(refused->Apply(), kStatusColorIllegalArgument);
    EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
    EXPECT_TRUE(Unchanged(window, cmyk));
}

// Conditions the models cannot take are refused before any colour is
// touched, by both filters: a white that is no white (a component not above
// 0, a chromaticity or a luminance that no light has) with 20109 and words
// that name it, other conditions with 20003.
TEST_F(AppearanceFilters, UnusableConditionsAreRefusedAndTheSourceKept)
{
    auto* ciecam = Open<TCIECAM97PI>(kCIECAM97Command);
    ASSERT_NE(ciecam, nullptr);
    ciecam->SetEnabled(true);
    const struct { int16_t item; const char* text; StatusCode status; } cases[] = {
        {21, "0", kStatusIllegalArgument},      {29, "-318", kStatusIllegalArgument},
        {25, "0", kStatusIllegalArgument},      {23, "0", kStatusMathOutOfRange},
        {31, "-1", kStatusMathOutOfRange},      {22, "1e-300", kStatusMathOutOfRange},
        {23, "1e-300", kStatusMathOutOfRange},  {24, "1e-300", kStatusMathOutOfRange},
        {30, "1e300", kStatusMathOutOfRange},   {31, "1", kStatusMathOutOfRange},
    };
    for (const auto& c : cases) {
        const std::string before = Text(ciecam, c.item);
        ciecam->SetItemText(c.item, c.text);
        StatusForgetDetail();
        EXPECT_EQ(ciecam->Apply(), c.status) << c.item << " " << c.text;
        if (c.status == kStatusMathOutOfRange)
            EXPECT_EQ(StatusDetailOf(c.status).rfind("The white, XYZ ", 0), 0u) << StatusDetailOf(c.status);
        EXPECT_TRUE(Unchanged(window, lab)) << c.item;
        ciecam->SetItemText(c.item, before.c_str());
    }
    // A field that holds no finite number is refused as every field's is:
    // it keeps the value it held and shows it again, and the run takes it.
    for (const auto& [item, text] : {std::pair<int16_t, const char*>{27, "x"}, {32, "inf"}, {26, "nan"}}) {
        const std::string before = Text(ciecam, item);
        ciecam->SetItemText(item, text);
        EXPECT_EQ(ciecam->Apply(), kStatusOk) << item << " " << text;
        EXPECT_EQ(Text(ciecam, item), before) << item;
    }
    ciecam->SetItemText(27, "1");
    EXPECT_EQ(ciecam->Apply(), kStatusOk);
    ciecam->Close();
    ASSERT_EQ(Send(window, cmdEditUndo), kStatusOk);
    ASSERT_TRUE(Unchanged(window, lab));

    auto* appearance = Open<TColorAppearanceDialog>(kColorAppearanceCommand);
    ASSERT_NE(appearance, nullptr);
    appearance->SetEnabled(true);
    const struct { int16_t item; const char* text; StatusCode status; const char* named; } whites[] = {
        {15, "0", kStatusIllegalArgument, nullptr},
        {28, "0", kStatusIllegalArgument, nullptr},
        {5, "100 0 100", kStatusMathOutOfRange, "The white, XYZ 100 0 100, is no white: a white has X, Y and Z"},
        {13, "96.42 100 0", kStatusMathOutOfRange, "XYZ 96.42 100 0, is no white"},
        {13, "1e-300 1e-300 1e-300", kStatusMathOutOfRange, "the luminances of real lights"},
        {13, "1e300 1e300 1e300", kStatusMathOutOfRange, "the luminances of real lights"},
        {24, "100 1 1", kStatusMathOutOfRange, "its chromaticity is one that no light has"},
        {5, "1e-300 1e-300 1e-300", kStatusMathOutOfRange, "XYZ 1e-300 1e-300 1e-300, is no white"},
    };
    for (const auto& c : whites) {
        const std::string before = Text(appearance, c.item);
        appearance->SetItemText(c.item, c.text);
        StatusForgetDetail();
        EXPECT_EQ(appearance->Apply(), c.status) << c.item << " " << c.text;
        if (c.named != nullptr)
            EXPECT_NE(StatusDetailOf(c.status).find(c.named), std::string::npos) << StatusDetailOf(c.status);
        EXPECT_TRUE(Unchanged(window, lab)) << c.item;
        appearance->SetItemText(c.item, before.c_str());
    }
    // A chromatic adaptation does not use the conditions.
    Click(appearance, 10);
    appearance->SetItemText(15, "0");
    EXPECT_EQ(appearance->Apply(), kStatusOk);
}

// Whites are whites at any real level: a display of 12 cd/m2 or 1 cd/m2, a
// lamp of 3649 cd/m2, as source and destination white of a chromatic
// adaptation (Lab + CAT) and of CIECAM97s give every colour back.
TEST_F(AppearanceFilters, DimAndBrightWhitesAreWhites)
{
    auto* appearance = Open<TColorAppearanceDialog>(kColorAppearanceCommand);
    ASSERT_NE(appearance, nullptr);
    Click(appearance, 7);
    appearance->SetEnabled(true);
    for (const char* white : {"11.4 12 13.1", "0.9642 1 0.8249", "3649.44 3649.16 3650.37"}) {
        SCOPED_TRACE(white);
        appearance->SetItemText(13, white);
        appearance->SetItemText(24, white);
        ASSERT_EQ(appearance->Apply(), kStatusOk);
        EXPECT_TRUE(window->ShowsFilterResult());
        double worst = 0;
        for (int32_t i = 0; i < count; ++i) worst = std::max(worst, DeltaE(Colour(window, i), lab[i]));
        EXPECT_LT(worst, 1e-6);
    }
    appearance->Cancel();
    appearance->Close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Unchanged(window, lab));

    auto* ciecam = Open<TCIECAM97PI>(kCIECAM97Command);
    ASSERT_NE(ciecam, nullptr);
    ciecam->SetEnabled(true);
    // The display's white, its background on the same scale.
    for (int16_t first : {22, 30}) {
        ciecam->SetItemText(first, "11.4");
        ciecam->SetItemText(int16_t(first + 1), "12");
        ciecam->SetItemText(int16_t(first + 2), "13.1");
        ciecam->SetItemText(int16_t(first + 3), "2.16");
    }
    ASSERT_EQ(ciecam->Apply(), kStatusOk);
    double worst = 0;
    for (int32_t i = 0; i < count; ++i) worst = std::max(worst, DeltaE(Colour(window, i), lab[i]));
    EXPECT_LT(worst, kCiecam97RoundTrip);
    ciecam->Cancel();
    ciecam->Close();
    QCoreApplication::processEvents();
}

// ---- Color Appearance --------------------------------------------------------

TEST_F(AppearanceFilters, ColorAppearanceOpensDisabledAndRefusesDeviceColours)
{
    auto* filter = Open<TColorAppearanceDialog>(kColorAppearanceCommand);
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->IsEnabled());
    EXPECT_EQ(filter->GetItemValue(38), 0);
    EXPECT_EQ(filter->GetItemValue(37), 1);
    EXPECT_EQ(filter->GetItemValue(6), 1);
    EXPECT_EQ(Text(filter, 5), "100.0 100.0 100.0");
    EXPECT_EQ(Text(filter, 36), "1.0");
    EXPECT_FALSE(filter->IsItemWindowEnabled(36));
    EXPECT_TRUE(Unchanged(window, lab));
    EXPECT_FALSE(window->ShowsFilterResult());
    // The model buttons say which model they select.
    const char* labels[] = {"CIECAM97sr", "Lab+CAT", "RLab", "LLab", "Lab+CAT"};
    for (int16_t item = 6; item <= 10; ++item) {
        auto* button = qobject_cast<QAbstractButton*>(ItemWidget(filter, item));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text().toStdString(), labels[item - 6]);
        Click(filter, item);
        EXPECT_EQ(filter->GetModel(), item - 6);
        for (int16_t other = 6; other <= 10; ++other) EXPECT_EQ(filter->GetItemValue(other), other == item ? 1 : 0);
    }
    // The white of both conditions, and the choosers read by meaning: the
    // list shows "Emissive" second while the models number it 3.
    Choose(filter, 4, 2);
    EXPECT_EQ(Text(filter, 5), "  95.04 100.00 108.89");
    EXPECT_EQ(filter->GetDestinationConditions().white[2], 108.89);
    Choose(filter, 19, 2);
    Choose(filter, 30, 3);
    Choose(filter, 32, 3);
    ASSERT_EQ(filter->ReadParameters(), kStatusOk);
    EXPECT_EQ(filter->GetSourceConditions().medium, kMediumEmissive);
    EXPECT_EQ(filter->GetDestinationConditions().medium, kMediumTransmissive);
    EXPECT_EQ(filter->GetDestinationConditions().surround, kSurroundDark);
    EXPECT_NEAR(filter->GetDestinationConditions().white[0], 95.04, 1e-4); // fields read in single precision
    for (int16_t item : {19, 30, 32}) Choose(filter, item, 1);
    Choose(filter, 4, 5);

    // Every colour back under equal conditions, within each model's precision.
    const struct { int16_t item; double bound; } models[] = {
        {6, kCiecam97RoundTrip}, {8, kRlabRoundTrip}, {9, kLlabRoundTrip}};
    for (const auto& m : models) {
        Click(filter, m.item);
        filter->SetEnabled(true);
        ASSERT_EQ(filter->Apply(), kStatusOk) << m.item;
        double worst = 0;
        for (int32_t i = 0; i < count; ++i) worst = std::max(worst, DeltaE(Colour(window, i), lab[i]));
        EXPECT_LT(worst, m.bound) << m.item;
    }
    filter->Close();
    // Back to the file's colours, whose device values the next part shows.
    ASSERT_EQ(Send(window, cmdEditUndo), kStatusOk);

    ASSERT_EQ(Send(window, kSwitchToReference), kStatusOk);
    const auto cmyk = ColoursOf(window);
    auto* refused = Open<TColorAppearanceDialog>(kColorAppearanceCommand);
    ASSERT_NE(refused, nullptr);
    refused->SetEnabled(true);
    EXPECT_EQ(refused->Apply(), kStatusColorIllegalArgument);
    EXPECT_TRUE(Unchanged(window, cmyk));
}

TEST_F(AppearanceFilters, RlabTakesTheDestinationLuminance)
{
    // Equal whites on both sides, the adapting luminance lowered from 318 to
    // 31.8 cd/m2 on the destination side. On an emissive medium RLAB's
    // adaptation is incomplete and depends on that luminance, so colours
    // move; the inverse must see the destination's conditions.
    auto* filter = Open<TColorAppearanceDialog>(kColorAppearanceCommand);
    ASSERT_NE(filter, nullptr);
    Click(filter, 8);
    ASSERT_EQ(filter->GetModel(), 2);
    Choose(filter, 19, 2);
    Choose(filter, 30, 2);
    filter->SetItemText(26, "31.8");
    filter->SetEnabled(true);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    const ViewingConditions& source = filter->GetSourceConditions();
    const ViewingConditions& destination = filter->GetDestinationConditions();
    ASSERT_EQ(source.medium, kMediumEmissive);
    ASSERT_EQ(destination.medium, kMediumEmissive);
    ASSERT_EQ(source.LA, 318);
    ASSERT_NEAR(destination.LA, 31.8, 1e-5);
    const double d50[3] = {96.42, 100, 82.49};
    double worst = 0, moved = 0;
    for (int32_t i = 0; i < count; ++i) {
        double appearance[3] = {}, expected[3] = {};
        ASSERT_EQ(AppearanceRLABForward(kColorLab, d50, lab[i].data(), &source, appearance), kStatusOk);
        ASSERT_EQ(AppearanceRLABInverse(appearance[0], appearance[1], appearance[2], &destination, kColorLab, d50,
                                        expected),
                  kStatusOk);
        worst = std::max(worst, DeltaE(Colour(window, i), {expected[0], expected[1], expected[2]}));
        moved = std::max(moved, DeltaE(Colour(window, i), lab[i]));
    }
    EXPECT_LT(worst, 1e-3);
    EXPECT_GT(moved, 1);
}

TEST_F(AppearanceFilters, ColorAppearanceAdaptsLikeLittleCms)
{
    TTestChartDialog* xyz = OpenConverted(kColorXYZ);
    const auto source = ColoursOf(xyz);
    auto* filter = Open<TColorAppearanceDialog>(kColorAppearanceCommand, xyz);
    ASSERT_NE(filter, nullptr);
    Click(filter, 37); // XYZ out
    Click(filter, 10);
    Choose(filter, 23, 3); // destination white A
    EXPECT_EQ(Text(filter, 24), " 109.85 100.00  35.58");
    const double* d50 = WhitePointTable[kWhiteD50];
    const double* a = WhitePointTable[kWhiteA];

    // Plain scaling per axis.
    Choose(filter, 34, 7);
    EXPECT_EQ(filter->GetAdaptationKind(), kAdaptationXYZScaling);
    Click(filter, 38);
    ASSERT_TRUE(xyz->ShowsFilterResult());
    ASSERT_EQ(xyz->GetDocument()->GetColorDataType(), kColorXYZ);
    for (int32_t i = 0; i < count; i += 3)
        for (int c = 0; c < 3; ++c) {
            const double expected = source[i][c] * a[c] / d50[c];
            ASSERT_NEAR(Colour(xyz, i)[c], expected, 1e-6 * expected) << i; // single precision
        }

    // Bradford, as LittleCMS adapts.
    Choose(filter, 34, 4);
    ASSERT_EQ(filter->Apply(), kStatusOk);
    const cmsCIEXYZ fromWhite{d50[0] / 100, d50[1] / 100, d50[2] / 100};
    const cmsCIEXYZ toWhite{a[0] / 100, a[1] / 100, a[2] / 100};
    double worst = 0;
    for (int32_t i = 0; i < count; ++i) {
        const cmsCIEXYZ in{source[i][0] / 100, source[i][1] / 100, source[i][2] / 100};
        cmsCIEXYZ out;
        ASSERT_TRUE(cmsAdaptToIlluminant(&out, &fromWhite, &toWhite, &in));
        const double theirs[3] = {out.X * 100, out.Y * 100, out.Z * 100};
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(Colour(xyz, i)[c] - theirs[c]) / theirs[c]);
    }
    EXPECT_LT(worst, 1e-6);

    // CAT02 ("Default" and "CAT02") against LittleCMS's CIECAM02 with full
    // adaptation and equal surround, luminance and background on both sides:
    // its corresponding colours are the CAT02 von Kries transform.
    cmsViewingConditions source02{{d50[0], d50[1], d50[2]}, 20, 318, AVG_SURROUND, 1.0};
    cmsViewingConditions destination02{{a[0], a[1], a[2]}, 20, 318, AVG_SURROUND, 1.0};
    cmsHANDLE forward = cmsCIECAM02Init(nullptr, &source02);
    cmsHANDLE reverse = cmsCIECAM02Init(nullptr, &destination02);
    ASSERT_TRUE(forward != nullptr && reverse != nullptr);
    for (int entry : {1, 2}) {
        Choose(filter, 34, entry);
        ASSERT_EQ(filter->GetAdaptationKind(), entry - 1);
        ASSERT_EQ(filter->Apply(), kStatusOk);
        double worst02 = 0;
        for (int32_t i = 0; i < count; ++i) {
            const cmsCIEXYZ in{source[i][0], source[i][1], source[i][2]};
            cmsJCh jch;
            cmsCIEXYZ out;
            cmsCIECAM02Forward(forward, &in, &jch);
            cmsCIECAM02Reverse(reverse, &jch, &out);
            const double theirs[3] = {out.X, out.Y, out.Z};
            // Relative to the colour's largest component: a small Z of a
            // yellow carries the rounding of the others.
            const double scale = std::max({theirs[0], theirs[1], theirs[2]});
            for (int c = 0; c < 3; ++c)
                worst02 = std::max(worst02, std::fabs(Colour(xyz, i)[c] - theirs[c]) / scale);
        }
        // LittleCMS's six-decimal inverse matrices put its CIECAM02 up to
        // about 4.1e-5 away from the exact CAT02 transform (4.3e-5 seen here).
        EXPECT_LT(worst02, 5e-5) << entry;
        RecordProperty("cat02_relative_" + std::to_string(entry), std::to_string(worst02));
    }
    cmsCIECAM02Done(forward);
    cmsCIECAM02Done(reverse);
}

TEST_F(AppearanceFilters, OutputInLabSwitchesAtOnce)
{
    TTestChartDialog* xyz = OpenConverted(kColorXYZ);
    auto* filter = Open<TColorAppearanceDialog>(kColorAppearanceCommand, xyz);
    ASSERT_NE(filter, nullptr);
    Click(filter, 38);
    ASSERT_EQ(xyz->GetDocument()->GetColorDataType(), kColorLab);
    // No clock moves and no tick comes: the switch itself runs the filter.
    Click(filter, 37);
    EXPECT_FALSE(filter->GetOutputLab());
    EXPECT_EQ(xyz->GetDocument()->GetColorDataType(), kColorXYZ);
    Click(filter, 37);
    EXPECT_EQ(xyz->GetDocument()->GetColorDataType(), kColorLab);
    double worst = 0;
    for (int32_t i = 0; i < count; ++i) worst = std::max(worst, DeltaE(Colour(xyz, i), lab[i]));
    EXPECT_LT(worst, kCiecam97RoundTrip);
}

TEST_F(AppearanceFilters, TypingRerunsAtTheFirstTickASecondAfterTheLastKey)
{
    clock = std::make_unique<FilterTestClock>(10000);
    auto* filter = Open<TColorAppearanceDialog>(kColorAppearanceCommand);
    ASSERT_NE(filter, nullptr);
    Click(filter, 38);
    ASSERT_TRUE(window->ShowsFilterResult());
    const auto first = ColoursOf(window);
    auto tick = [&](uint64_t at) {
        clock->now = at;
        filter->DialogProc(kWmTimer, 1, 0);
    };
    Type(filter, 26, "3");
    clock->now += 300;
    Type(filter, 26, "30");
    const uint64_t lastKey = clock->now;
    for (uint64_t after : {200u, 700u, 1000u}) {
        tick(lastKey + after);
        EXPECT_EQ(ColoursOf(window), first) << after;
    }
    // The program's idle passes do not run it; only the timer does.
    clock->now = lastKey + 1100;
    KelBroadcastIdle();
    EXPECT_EQ(ColoursOf(window), first);
    EXPECT_TRUE(filter->IsRerunPending());
    tick(lastKey + 1200);
    EXPECT_FALSE(filter->IsRerunPending());
    const auto second = ColoursOf(window);
    EXPECT_NE(second, first);
    EXPECT_EQ(filter->GetDestinationConditions().LA, 30);
    // Once: later ticks leave the result alone.
    tick(lastKey + 1700);
    tick(lastKey + 5000);
    EXPECT_FALSE(filter->IsRerunPending());
}

} // namespace

namespace {

TEST_F(AppearanceFilters, DialogsLookAsStored)
{
    auto* ciecam = Open<TCIECAM97PI>(kCIECAM97Command);
    ASSERT_NE(ciecam, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(LooksAsStored(ciecam, "877.png"));
    ciecam->Close();
    auto* appearance = Open<TColorAppearanceDialog>(kColorAppearanceCommand);
    ASSERT_NE(appearance, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(LooksAsStored(appearance, "312.png"));
}

} // namespace
