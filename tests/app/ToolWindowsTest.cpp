// The small tool windows of the Special menu as the user opens them: the
// calculator for reverse-Polish expressions and the gamma test, with what
// they draw read back from the window's own picture.
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/FunctionPlotterDialog.h"
#include "app/ToolWindowReceivers.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "filters/Tools/ColorDepDialog.h"
#include "filters/Tools/GammaCurveDialog.h"
#include "filters/Tools/UPNCalculatorDialog.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Dialogs/BuildProfileDlg.h"
#include "ui/Windows/MainObj.h"
#include "ui/Displays/CurveObject.h"
#include "ui/Windows/Gfx.h"

#include <cmath>
#include <numbers>

using namespace appearance_test;

namespace {

template <class Window>
Window* FindOpen()
{
    for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
        if (auto* found = dynamic_cast<Window*>(object); found != nullptr && found->IsOpen()) return found;
    return nullptr;
}

class ToolWindows : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        AppInstallToolWindowReceivers();
    }
    void TearDown() override
    {
        for (TKelObject* object = KelGetFirstObject(); object != nullptr; object = KelGetNextObject(object))
            if (auto* dialog = dynamic_cast<TDialog*>(object); dialog != nullptr && dialog->IsOpen()) dialog->Close();
        KelPurgeObjects();
        for (AppTool tool : {AppTool::UpnCalculator, AppTool::GammaTester, AppTool::ColorDependancy,
                             AppTool::FunctionPlotter, AppTool::MonitorSimulator, AppTool::GenerateProfile})
            AppSetToolReceiver(tool, nullptr);
        AppFixture::TearDown();
    }
    template <class Window>
    Window* Open(AppTool tool)
    {
        EXPECT_EQ(AppRunTool(tool), kStatusOk);
        Window* window = FindOpen<Window>();
        EXPECT_NE(window, nullptr);
        return window;
    }

    MessageBoxes boxes;
};

// ---- the calculator ---------------------------------------------------------

class UpnCalculatorWindow : public ToolWindows {
protected:
    void SetUp() override
    {
        ToolWindows::SetUp();
        calculator = Open<TUPNCalculatorDialog>(AppTool::UpnCalculator);
        ASSERT_NE(calculator, nullptr);
    }
    std::string Result(const char* expression)
    {
        // Every change of the expression field is an item hit.
        calculator->SetItemText(3, expression);
        EXPECT_EQ(calculator->ItemHit(nullptr, 3), kStatusOk);
        return Text(calculator, 4);
    }
    TUPNCalculatorDialog* calculator = nullptr;
};

TEST_F(UpnCalculatorWindow, OpensWithItsExpressionAndTheOperators)
{
    EXPECT_EQ(Text(calculator, 3), "d10 h10 *");
    // The engine knows no names d10 and h10.
    EXPECT_EQ(Text(calculator, 4), "Error: 20202");
    EXPECT_NE(Text(calculator, 2).find("ifelse"), std::string::npos);
}

TEST_F(UpnCalculatorWindow, ShowsTheValueInFourBasesAsTheUserTypes)
{
    const struct {
        const char* expression;
        const char* shown;
    } cases[] = {
        {"3 4 +", "d     7.0000    h     7.0000    o     7.0000    b   111.0000"},
        {"1 4 -", "d    -3.0000    h    -3.0000    o    -3.0000    b   -11.0000"},
        {"255 2 /", "d   127.5000    h    7F.8000    o   177.4000    b1111111.1000"},
        {"1 2 3", "d     3.0000    h     3.0000    o     3.0000    b    11.0000"},
        {"+", "Error: 20003"},
        {"2 pop", "Error: 20003"},
        {"1 0 x", "Error: 20202"},
        {"-1 sqrt", "Error: 20101"},
    };
    for (const auto& c : cases) EXPECT_EQ(Result(c.expression), c.shown) << c.expression;
}

TEST_F(UpnCalculatorWindow, ClearingTheExpressionClearsTheResult)
{
    EXPECT_NE(Result("3 4 +"), "");
    EXPECT_EQ(Result(""), "");
}

TEST_F(UpnCalculatorWindow, LooksAsStoredShowingASum)
{
    Result("3 4 +");
    EXPECT_TRUE(LooksAsStored(calculator, "upn-calculator-331.png"));
}

// ---- the gamma test --------------------------------------------------------

class GammaTestWindow : public ToolWindows {
protected:
    void SetUp() override
    {
        ToolWindows::SetUp();
        gamma = Open<TGammaCurveDlg>(AppTool::GammaTester);
        ASSERT_NE(gamma, nullptr);
    }
    void SetGamma(int position)
    {
        gamma->SetItemValue(3, position);
        ASSERT_EQ(gamma->ItemHit(nullptr, 3), kStatusOk);
    }
    // Paints the window now and reads a pixel of its picture.
    GfxColor Pixel(int32_t x, int32_t y)
    {
        gamma->OnPaint(nullptr);
        GfxColor color{};
        EXPECT_TRUE(GfxGetPixelOf(gamma->GetWindow(), x, y, &color)) << x << "," << y;
        return color;
    }
    GfxColor EllipseCentre()
    {
        GfxRect rect;
        gamma->GetItemRect(5, &rect);
        return Pixel((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    TGammaCurveDlg* gamma = nullptr;
};

TEST_F(GammaTestWindow, TheSliderRunsFromOneToThree)
{
    EXPECT_EQ(gamma->GetTrackbarMin(3), 100);
    EXPECT_EQ(gamma->GetTrackbarMax(3), 300);
    EXPECT_EQ(gamma->GetItemValue(3), 100);
    EXPECT_EQ(Text(gamma, 4), "1.00");
    SetGamma(220);
    EXPECT_DOUBLE_EQ(gamma->GetGamma(), 2.2);
    EXPECT_EQ(Text(gamma, 4), "2.20");
    SetGamma(300);
    EXPECT_EQ(Text(gamma, 4), "3.00");
}

TEST_F(GammaTestWindow, TheEllipseShowsHalfIntensityOfTheChosenGamma)
{
    const GfxColor grey1 = EllipseCentre();
    EXPECT_EQ(grey1.red, 127);
    EXPECT_EQ(grey1.green, 127);
    EXPECT_EQ(grey1.blue, 127);
    SetGamma(220);
    const GfxColor grey22 = EllipseCentre();
    EXPECT_EQ(grey22.red, 186);
    EXPECT_EQ(grey22.blue, 186);
    // One primary: the other channels stay off.
    Choose(gamma, 7, 2);
    EXPECT_EQ(gamma->GetChannel(), kGammaRed);
    const GfxColor red = EllipseCentre();
    EXPECT_EQ(red.red, 186);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(red.blue, 0);
    Choose(gamma, 7, 4);
    const GfxColor blue = EllipseCentre();
    EXPECT_EQ(blue.red, 0);
    EXPECT_EQ(blue.blue, 186);
}

TEST_F(GammaTestWindow, LinePairsAreBlackAndFullOrComplementary)
{
    GfxRect lines;
    gamma->GetItemRect(2, &lines);
    const int32_t n = lines.bottom - lines.top;
    const int32_t x = lines.left + 2;
    EXPECT_EQ(Pixel(x, lines.top).red, 0);
    EXPECT_EQ(Pixel(x, lines.top + 1).red, 255);
    gamma->SetItemValue(6, 1);
    ASSERT_EQ(gamma->ItemHit(nullptr, 6), kStatusOk);
    EXPECT_TRUE(gamma->GetPattern());
    // At gamma 1 every pair shows v and 1 - v.
    for (int32_t i = 0; i + 1 < n; i += 16) {
        const double v = (std::sin(4 * std::numbers::pi * i / n) + 1) / 2;
        EXPECT_EQ(Pixel(x, lines.top + i).green, static_cast<int>(255 * v)) << i;
        EXPECT_EQ(Pixel(x, lines.top + i + 1).green, static_cast<int>(255 * (1 - v))) << i;
    }
    EXPECT_EQ(Pixel(x, lines.top).red, 127);
    EXPECT_EQ(Pixel(x, lines.top + 1).red, 127);
}

TEST_F(GammaTestWindow, AFieldOfHeightOneDrawsNoLines)
{
    GfxRect lines;
    gamma->GetItemRect(2, &lines);
    GfxRect flat = lines;
    flat.bottom = static_cast<int16_t>(flat.top + 1);
    ASSERT_EQ(gamma->SetItemRect(2, &flat), kStatusOk);
    gamma->OnPaint(nullptr);
    // Nothing was drawn where the first pair would lie.
    GfxColor color{};
    EXPECT_FALSE(GfxGetPixelOf(gamma->GetWindow(), lines.left + 2, lines.top, &color));
    EXPECT_FALSE(GfxGetPixelOf(gamma->GetWindow(), lines.left + 2, lines.top + 1, &color));
    // The ellipse is still painted.
    EXPECT_EQ(EllipseCentre().red, 127);
}

TEST_F(GammaTestWindow, LooksAsStoredAtGamma22InRed)
{
    SetGamma(220);
    gamma->SetItemValue(6, 1);
    gamma->ItemHit(nullptr, 6);
    Choose(gamma, 7, 2);
    EXPECT_TRUE(LooksAsStored(gamma, "gamma-test-858.png"));
}

} // namespace

// ---- the function plotter --------------------------------------------------

namespace {

class FunctionPlotterWindow : public ToolWindows {
protected:
    void SetUp() override
    {
        ToolWindows::SetUp();
        plotter = Open<TFunctionPlotterDialog>(AppTool::FunctionPlotter);
        ASSERT_NE(plotter, nullptr);
    }
    void TearDown() override
    {
        // The curves stay in the process-wide list after the window.
        while (TCurveObject::RegisteredCount() > 0) delete TCurveObject::Registered(0);
        ToolWindows::TearDown();
    }
    StatusCode Press(int16_t item, const char* formula)
    {
        plotter->SetItemText(1, formula);
        return plotter->ItemHit(nullptr, item);
    }
    TFunctionPlotterDialog* plotter = nullptr;
};

TEST_F(FunctionPlotterWindow, SamplesTheFormulaOverTheRange)
{
    EXPECT_EQ(Text(plotter, 5), "0");
    EXPECT_EQ(Text(plotter, 6), "1");
    EXPECT_EQ(Text(plotter, 9), "10");
    ASSERT_EQ(Press(3, "x x *"), kStatusOk);
    TCurveObject* curve = plotter->GetCurve();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(TCurveObject::Registered(0), curve);
    ASSERT_EQ(curve->GetCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(curve->GetX(i), i / 9.0) << i;
        EXPECT_NEAR(curve->GetY(i), (i / 9.0) * (i / 9.0), 1e-15) << i;
    }
    EXPECT_EQ(Text(plotter, 8), "Function Curve");
}

TEST_F(FunctionPlotterWindow, CountsAndRangesOutsideTheirFields)
{
    const struct {
        const char* first;
        const char* last;
        const char* count;
        int points;
        double x0, x1;
    } cases[] = {
        {"0", "1", "1", 2, 0, 1},   {"0", "1", "0", 2, 0, 1},   {"-2", "4", "-5", 2, -2, 4},
        {"abc", "", "3", 3, 0, 1},  {"2", "1", "x", 2, 2, 1},
    };
    for (const auto& c : cases) {
        plotter->SetItemText(5, c.first);
        plotter->SetItemText(6, c.last);
        plotter->SetItemText(9, c.count);
        ASSERT_EQ(Press(2, "x 2 *"), kStatusOk) << c.count;
        TCurveObject* curve = plotter->GetCurve();
        ASSERT_EQ(curve->GetCount(), c.points) << c.count;
        EXPECT_DOUBLE_EQ(curve->GetX(0), c.x0) << c.count;
        EXPECT_DOUBLE_EQ(curve->GetX(c.points - 1), c.x1) << c.count;
        EXPECT_DOUBLE_EQ(curve->GetY(c.points - 1), 2 * c.x1) << c.count;
    }
    // More points than the window plots are refused before anything changes.
    plotter->SetItemText(9, "100001");
    EXPECT_EQ(Press(2, "x"), kStatusIllegalArgument);
    EXPECT_EQ(plotter->GetCurve()->GetCount(), 2);
}

TEST_F(FunctionPlotterWindow, NewMakesAnotherCurveAndUpdateReplacesTheCurrent)
{
    plotter->SetItemText(8, "Square");
    ASSERT_EQ(Press(3, "x x *"), kStatusOk);
    TCurveObject* first = plotter->GetCurve();
    ASSERT_EQ(Press(3, "x x *"), kStatusOk);
    TCurveObject* second = plotter->GetCurve();
    ASSERT_NE(first, second);
    EXPECT_STREQ(first->GetName(), "Square");
    EXPECT_STREQ(second->GetName(), "Square 1");
    EXPECT_EQ(Text(plotter, 8), "Square 1");
    EXPECT_EQ(TCurveObject::RegisteredCount(), 2);
    ASSERT_EQ(Press(2, "1 x -"), kStatusOk);
    EXPECT_EQ(plotter->GetCurve(), second);
    EXPECT_EQ(TCurveObject::RegisteredCount(), 2);
    EXPECT_DOUBLE_EQ(second->GetY(0), 1.0);
    EXPECT_DOUBLE_EQ(first->GetY(0), 0.0);
}

TEST_F(FunctionPlotterWindow, TheFirstFailureFreezesTheRemainingPoints)
{
    // A name other than x fails at the first point, before any value.
    EXPECT_EQ(Press(3, "y 2 *"), kStatusKeywordNotFound);
    TCurveObject* curve = plotter->GetCurve();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(curve->GetY(i), 0.0) << i;
    // A failure further on keeps the last value computed.
    EXPECT_EQ(Press(2, "0.5 x - sqrt"), kStatusMathError);
    EXPECT_DOUBLE_EQ(curve->GetY(4), std::sqrt(0.5 - 4 / 9.0));
    for (int i = 5; i < 10; ++i) EXPECT_EQ(curve->GetY(i), curve->GetY(4)) << i;
    EXPECT_DOUBLE_EQ(curve->GetX(9), 1.0);
}

} // namespace

// ---- the colour dependency view --------------------------------------------

namespace {

class ColorDependencyWindow : public ToolWindows {
protected:
    void SetUp() override
    {
        ToolWindows::SetUp();
        // L* = 10 + i: the longer document first, the shorter second.
        longer = MakeLabDocument(20, 5);
        shorter = MakeLabDocument(5, 5);
        ASSERT_NE(OpenWindowOn(longer, "Long"), nullptr);
        ASSERT_NE(OpenWindowOn(shorter, "Short"), nullptr);
        view = Open<TColorDepDialog>(AppTool::ColorDependancy);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        CloseAllDocumentWindows();
        ToolWindows::TearDown();
    }
    // Where the view puts a pair of 8-bit values.
    std::pair<int32_t, int32_t> Spot(int32_t x, int32_t y)
    {
        GfxRect plot;
        view->GetItemRect(1, &plot);
        GfxInsetRect(&plot, 1, 1);
        return {plot.left + (plot.right - plot.left) * x / 256, plot.bottom - (plot.bottom - plot.top) * y / 256};
    }
    bool Dotted(std::pair<int32_t, int32_t> spot)
    {
        GfxColor color{};
        return GfxGetPixelOf(view->GetWindow(), spot.first, spot.second, &color) && color.red < 128;
    }
    static int32_t LByte(int32_t i)
    {
        const double lab[3] = {10.0 + i, 0, 0};
        uint8_t bytes[3] = {};
        ColorEncode8(kColorLab, lab, bytes);
        return bytes[0];
    }
    THandleTC* longer = nullptr;
    THandleTC* shorter = nullptr;
    TColorDepDialog* view = nullptr;
};

TEST_F(ColorDependencyWindow, ChoosesTwoDocumentsAndNamesTheirChannels)
{
    EXPECT_EQ(view->GetXData(), longer);
    EXPECT_EQ(view->GetYData(), shorter);
    auto* channels = qobject_cast<QComboBox*>(ItemWidget(view, 2));
    ASSERT_NE(channels, nullptr);
    ASSERT_EQ(channels->count(), 3);
    EXPECT_EQ(channels->itemText(0).toStdString(), "L");
    EXPECT_EQ(channels->currentIndex(), 0);
}

TEST_F(ColorDependencyWindow, TheSameChannelOfOneDocumentIsTheDiagonal)
{
    Choose(view, 6, 1);
    EXPECT_EQ(view->GetYData(), longer);
    // Choosing a document refills its list but does not draw.
    EXPECT_FALSE(Dotted(Spot(LByte(3), LByte(3))));
    ASSERT_EQ(view->ItemHit(nullptr, 4), kStatusOk);
    for (int32_t i = 0; i < 20; ++i) EXPECT_TRUE(Dotted(Spot(LByte(i), LByte(i)))) << i;
    EXPECT_FALSE(Dotted(Spot(LByte(3), LByte(12))));
}

TEST_F(ColorDependencyWindow, PatchesMissingInTheSecondDocumentAreLeftOut)
{
    view->OnPaint(nullptr);
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(Dotted(Spot(LByte(i), LByte(i)))) << i;
    for (int32_t i = 5; i < 20; ++i) EXPECT_FALSE(Dotted(Spot(LByte(i), LByte(i)))) << i;
}

TEST_F(ColorDependencyWindow, NoChannelChosenDrawsNothing)
{
    Choose(view, 6, 1);
    auto* channels = qobject_cast<QComboBox*>(ItemWidget(view, 3));
    channels->setCurrentIndex(-1);
    view->OnPaint(nullptr);
    for (int32_t i = 0; i < 20; ++i) EXPECT_FALSE(Dotted(Spot(LByte(i), LByte(i)))) << i;
}

} // namespace

namespace {

TEST_F(ColorDependencyWindow, LooksAsStoredWithTwoDocuments)
{
    Choose(view, 3, 1);
    view->OnPaint(nullptr);
    EXPECT_TRUE(LooksAsStored(view, "color-dependency-816.png"));
}

TEST_F(FunctionPlotterWindow, LooksAsStoredAfterAPlot)
{
    plotter->SetItemText(8, "Square");
    ASSERT_EQ(Press(3, "x x *"), kStatusOk);
    EXPECT_TRUE(LooksAsStored(plotter, "function-plotter-887.png"));
}

// ---- the test-profile builder ------------------------------------------------

TEST_F(ToolWindows, TheProfileBuilderOpensModelessWithTheCopyrightSetting)
{
    PListSetString(UiMainPrefs(), kBuildProfileCopyrightKey, "Test lab, not for use");
    auto* builder = Open<TBuildProfileDlg>(AppTool::GenerateProfile);
    ASSERT_NE(builder, nullptr);
    EXPECT_FALSE(builder->IsModal());
    EXPECT_EQ(Text(builder, 3), "Test lab, not for use");
    EXPECT_EQ(Text(builder, 39), "prtrCMYKLab ");
}

} // namespace
