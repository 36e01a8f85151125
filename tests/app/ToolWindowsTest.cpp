// The small tool windows of the Special menu as the user opens them: the
// calculator for reverse-Polish expressions and the gamma test, with what
// they draw read back from the window's own picture.
#include "AppearanceTestSupport.h"

#include "app/AppReceivers.h"
#include "app/FunctionPlotterDialog.h"
#include "app/MonitorSimulatorDialog.h"
#include "app/ToolWindowReceivers.h"
#include "app/documents/DocumentFunctions.h"
#include "colordata/Documents/DocumentServices.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "filters/Tools/ColorDepDialog.h"
#include "filters/Tools/GammaCurveDialog.h"
#include "filters/Separation/SeparationTestSupport.h"
#include "filters/Tools/UPNCalculatorDialog.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "ui/Dialogs/BuildProfileDlg.h"
#include "ui/Windows/MainObj.h"
#include "ui/Displays/CurveObject.h"
#include "ui/Displays/GraphicDialog.h"
#include "ui/Windows/Gfx.h"

#include <lcms2.h>

#include <QPlainTextEdit>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <numbers>
#include <set>
#include <vector>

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
    // d and h before a number mark its base: ten times sixteen.
    EXPECT_EQ(Text(calculator, 4), "d   160.0000    h    A0.0000    o   240.0000    b10100000.0000");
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
        // Base prefixes: d decimal, h hexadecimal, both with a sign and a point.
        {"h1F d1 +", "d    32.0000    h    20.0000    o    40.0000    b100000.0000"},
        {"hff", "d   255.0000    h    FF.0000    o   377.0000    b11111111.0000"},
        {"d-2.5", "d    -2.5000    h    -2.8000    o    -2.4000    b   -10.1000"},
        {"h-a", "d   -10.0000    h    -A.0000    o   -12.0000    b -1010.0000"},
        // Operators and names that begin with d or h stay what they are.
        {"4 dup *", "d    16.0000    h    10.0000    o    20.0000    b 10000.0000"},
        {"d", "Error: 20202"},
        {"hz", "Error: 20202"},
        {"d0x10", "Error: 20202"},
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
    // The wider opening value's scroll bar goes once the field has laid out.
    QCoreApplication::processEvents();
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

// A range as wide as numbers go, typed and plotted with New: its width
// overflows a double, yet every point lies in the range, from its first
// number to its last, and the open plot follows the curve and draws the
// line x = y from corner to corner. Points beyond the doubles are left out
// of the range the plot follows.
TEST_F(FunctionPlotterWindow, ARangeAsWideAsNumbersGoIsPlottedAcrossThePlot)
{
    TGraphicDialog* graph = TGraphicDialog::CreateNew();
    ASSERT_NE(graph, nullptr);
    auto* formula = qobject_cast<QPlainTextEdit*>(ItemWidget(plotter, 1));
    ASSERT_NE(formula, nullptr);
    QTest::keyClicks(formula, "x");
    Type(plotter, 5, "-1.7e308");
    Type(plotter, 6, "1.7e308");
    Click(plotter, 3);
    TCurveObject* curve = plotter->GetCurve();
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetCount(), 10);
    EXPECT_EQ(curve->GetX(0), -1.7e308);
    EXPECT_EQ(curve->GetX(9), 1.7e308);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(std::isfinite(curve->GetX(i))) << i;
        if (i > 0) {
            EXPECT_GT(curve->GetX(i), curve->GetX(i - 1)) << i;
        }
        EXPECT_EQ(curve->GetY(i), curve->GetX(i)) << i;
    }
    EXPECT_DOUBLE_EQ(curve->GetX(3), -1.7e308 / 3);
    EXPECT_EQ(Text(graph, 3), "-1.7e+308");
    EXPECT_EQ(Text(graph, 4), "1.7e+308");
    EXPECT_EQ(Text(graph, 6), "-1.7e+308");
    EXPECT_EQ(Text(graph, 7), "1.7e+308");
    // Black within two pixels of the diagonal at a quarter, half and three
    // quarters of the plot.
    GfxRect plot{};
    graph->GetItemRect(1, &plot);
    const int32_t w = plot.right - plot.left, h = plot.bottom - plot.top;
    for (const double f : {0.25, 0.5, 0.75}) {
        bool black = false;
        for (int dy = -2; dy <= 2 && !black; ++dy)
            for (int dx = -2; dx <= 2 && !black; ++dx) {
                GfxColor pixel{255, 255, 255};
                GfxGetPixelOf(graph->GetWindow(), plot.left + int32_t(f * w) + dx, plot.bottom - int32_t(f * h) + dy,
                              &pixel);
                black = pixel == GfxColor{};
            }
        EXPECT_TRUE(black) << f;
    }
    // Squared, every point lies beyond the doubles: the plot has none to
    // draw, and its y-range stays as it was rather than following them.
    QTest::keyClick(formula, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(formula, "x x *");
    Click(plotter, 2);
    EXPECT_TRUE(std::isinf(curve->GetY(0)));
    EXPECT_EQ(Text(graph, 3), "-1.7e+308");
    EXPECT_EQ(Text(graph, 6), "-1.7e+308");
    EXPECT_EQ(Text(graph, 7), "1.7e+308");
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

// Go plots at once, outside the window's paint: after the event loop the
// screen shows the dots, also once another part of the window was painted
// anew, as a full paint of the window shows them.
TEST_F(ColorDependencyWindow, GoPlotsOnTheScreen)
{
    Choose(view, 6, 1);
    QWidget* window = UiWidgetOfHandle(view->GetWindow());
    ASSERT_EQ(view->ItemHit(nullptr, 4), kStatusOk);
    auto dotsOnScreen = [&] {
        const QImage screen = screenshot_test::OnScreen(window);
        int dots = 0;
        for (int32_t i = 0; i < 20; ++i) {
            const auto [x, y] = Spot(LByte(i), LByte(i));
            dots += qRed(screen.pixel(x, y)) < 128;
        }
        return dots;
    };
    EXPECT_EQ(dotsOnScreen(), 20);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    view->InvalidateItem(5);
    EXPECT_EQ(dotsOnScreen(), 20);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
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

// Escape in the plotter presses nothing: the window has no Cancel, and its
// button numbered 2 plots. A count typed into its field and then Update
// clicked ends the typing as any other button does: the field then shows
// the count the plot took.
TEST_F(FunctionPlotterWindow, EscapePlotsNothingAndUpdateEndsTheTyping)
{
    ASSERT_EQ(Press(3, "x x *"), kStatusOk);
    TCurveObject* curve = plotter->GetCurve();
    ASSERT_EQ(curve->GetCount(), 10);
    QWidget* window = UiWidgetOfHandle(plotter->GetWindow());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    plotter->SetItemText(9, "4");
    QTest::keyClick(ItemWidget(plotter, 5), Qt::Key_Escape);
    EXPECT_EQ(plotter->GetCurve(), curve);
    EXPECT_EQ(curve->GetCount(), 10);
    EXPECT_TRUE(plotter->IsOpen());

    QWidget* count = ItemWidget(plotter, 9);
    QTest::mouseClick(count, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([count] { return QApplication::focusWidget() == count; }));
    Type(plotter, 9, "-5");
    Click(plotter, 2);
    EXPECT_EQ(curve->GetCount(), 2);
    EXPECT_EQ(Text(plotter, 9), "2");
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

// ---- the monitor simulator -------------------------------------------------

namespace {

std::string g_chosenProfile;

StatusCode AnswerProfile(FileSpec* path, const char*, int32_t, const int32_t*, int32_t*, int32_t)
{
    if (g_chosenProfile.empty()) return kStatusCancelled;
    return PathSet(path, g_chosenProfile);
}

class MonitorSimulatorWindow : public ToolWindows {
protected:
    void SetUp() override
    {
        ToolWindows::SetUp();
        DocumentSetFileDialog(&AnswerProfile);
        g_chosenProfile.clear();
        simulator = Open<TMonitorSimulatorDialog>(AppTool::MonitorSimulator);
        ASSERT_NE(simulator, nullptr);
        panel = &simulator->Panel();
    }
    void TearDown() override
    {
        DocumentSetFileDialog(nullptr);
        ToolWindows::TearDown();
    }
    // A check box of the panel clicked by the user.
    void Tick(int16_t item)
    {
        panel->SetItemValue(item, panel->GetItemValue(item) != 0 ? 0 : 1);
        EXPECT_EQ(panel->ItemHit(nullptr, item), kStatusOk) << item;
    }
    StatusCode Calculate(const char* rgb)
    {
        simulator->SetItemText(3, rgb);
        return simulator->ItemHit(nullptr, 9);
    }
    TMonitorSimulatorDialog* simulator = nullptr;
    TMonitorSimulatorSettingsDialog* panel = nullptr;
};

TEST_F(MonitorSimulatorWindow, OpensWithThePanelOverItsFrame)
{
    ASSERT_TRUE(panel->IsOpen());
    QWidget* panelWidget = UiWidgetOfHandle(panel->GetWindow());
    EXPECT_EQ(panelWidget->parentWidget(), UiWidgetOfHandle(simulator->GetWindow()));
    EXPECT_EQ(panelWidget->geometry(), ItemWidget(simulator, 8)->geometry());
    EXPECT_TRUE(panelWidget->isVisible());
    EXPECT_EQ(panel->GetItemValue(1), 1);
    EXPECT_EQ(panel->GetItemValue(19), 0);
    for (int16_t field : {3, 5, 7, 9, 11}) EXPECT_EQ(Text(panel, field), "50") << field;
    for (int16_t slider = 12; slider <= 16; ++slider) {
        EXPECT_EQ(panel->GetTrackbarMin(slider), 0);
        EXPECT_EQ(panel->GetTrackbarMax(slider), 100);
        EXPECT_EQ(panel->GetItemValue(slider), 50);
    }
    EXPECT_EQ(Text(panel, 18), "100.00");
    EXPECT_EQ(Text(simulator, 11), "0");
    EXPECT_EQ(Text(simulator, 3), "0 0 0");
}

TEST_F(MonitorSimulatorWindow, CalculatesTheColourOfTheField)
{
    Tick(1);
    EXPECT_FALSE(simulator->Simulator().useGamma);
    ASSERT_EQ(Calculate("255 255 255"), kStatusOk);
    EXPECT_EQ(Text(simulator, 5), "96.42 100.00 82.49");
    EXPECT_EQ(Text(simulator, 7), "100.00 0.00 0.00");
    ASSERT_EQ(Calculate("128 128 128"), kStatusOk);
    const double f = (128.0 / 255) * (128.0 / 255);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2f %.2f %.2f", 96.42 * f, 100 * f, 82.49 * f);
    EXPECT_EQ(Text(simulator, 5), expected);
    EXPECT_DOUBLE_EQ(simulator->CurrentRgb()[0], 128);
    // Two numbers are refused and leave what is shown.
    EXPECT_EQ(Calculate("10 20"), kStatusIllegalArgument);
    EXPECT_EQ(Text(simulator, 5), expected);
    EXPECT_DOUBLE_EQ(simulator->CurrentRgb()[0], 128);
}

TEST_F(MonitorSimulatorWindow, TypedValuesThatAreNoFiniteNumbersAreNotTaken)
{
    Tick(1);
    ASSERT_EQ(Calculate("128 128 128"), kStatusOk);
    const std::string shown = Text(simulator, 5);
    for (const char* typed : {"nan 0 0", "0 -inf 0", "0 0 1e999", "infinity 1 1"}) {
        EXPECT_EQ(Calculate(typed), kStatusIllegalArgument) << typed;
        EXPECT_EQ(Text(simulator, 5), shown) << typed;
        EXPECT_DOUBLE_EQ(simulator->CurrentRgb()[1], 128) << typed;
    }
    // The panel's luminance keeps its value, and so do the saved settings.
    for (const char* typed : {"nan", "inf", "1e999"}) {
        panel->SetItemText(18, typed);
        EXPECT_EQ(Calculate("0 0 0"), kStatusOk) << typed;
        EXPECT_DOUBLE_EQ(simulator->Simulator().luminance, 100) << typed;
    }
}

TEST_F(MonitorSimulatorWindow, ASliderSetsItsFieldAndRecalculates)
{
    Tick(1);
    ASSERT_EQ(Calculate("200 200 200"), kStatusOk);
    const std::string before = Text(simulator, 5);
    panel->SetItemValue(14, 100);
    ASSERT_EQ(panel->ItemHit(nullptr, 14), kStatusOk);
    EXPECT_EQ(Text(panel, 7), "100");
    EXPECT_EQ(simulator->Simulator().gain[0], 100);
    EXPECT_NE(Text(simulator, 5), before);
    // A typed field counts at the next calculation.
    panel->SetItemText(3, "0");
    panel->SetItemText(18, "50");
    ASSERT_EQ(Calculate("0 0 0"), kStatusOk);
    EXPECT_EQ(simulator->Simulator().brightness, 0);
    EXPECT_DOUBLE_EQ(simulator->Simulator().luminance, 50);
}

// Brightness 80 typed over 50, and at once a click into the brightness
// slider's own groove right or left of its thumb: the typed 80 is taken
// before the slider moves, so it pages from 80 to 90 or 70 (never from the
// 50 it showed before the typing), and the field shows where it went.
TEST_F(MonitorSimulatorWindow, ASliderClickedRightAfterTypingOnItsOwnRowPagesFromTheTypedValue)
{
    using separation_test::AddTypingSteps;
    using separation_test::PersonAtTheScreen;
    using separation_test::PersonStep;
    Tick(1);
    const struct {
        bool right;
        int brightness;
    } cases[] = {{true, 90}, {false, 70}};
    struct Seen {
        int brightness = -1;
        int slider = -1;
        std::string shown;
    };
    std::vector<Seen> seen;
    TMonitorSimulatorSettingsDialog* settings = panel;
    const auto front = [settings]() -> TDialog* { return settings; };
    std::vector<PersonStep> steps;
    // The person looks at the window once it is the active one.
    steps.push_back([this] { return UiWidgetOfHandle(simulator->GetWindow())->isActiveWindow(); });
    for (const auto& c : cases) {
        AddTypingSteps(&steps, front, 3, "80");
        steps.push_back(ClickSliderEndStep(panel, 3, 12, c.right, [&] {
            seen.push_back({simulator->Simulator().brightness, panel->GetItemValue(12), Text(panel, 3)});
        }));
    }
    PersonAtTheScreen person(steps);
    while (!person.Done()) QTest::qWait(50);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].right ? "right of the thumb" : "left of the thumb");
        EXPECT_EQ(seen[i].brightness, cases[i].brightness);
        EXPECT_EQ(seen[i].slider, cases[i].brightness);
        EXPECT_EQ(seen[i].shown, std::to_string(cases[i].brightness));
    }
}

// What the window takes it shows: an RGB beyond 0..255 is limited to it
// (1e300 is 255) and the field then shows the RGB taken, while one within it
// stays as typed; a luminance below 0, which would make negative XYZ, is 0
// and its field shows 0.
// Brightness 70 typed, then Return, Return again and Escape, as a person
// presses them: the typed value is taken and the window's default button
// (Calculate) pressed; the gamma-table switch, numbered 1 in the panel, is
// never touched, and Escape (the window has no Cancel) leaves the window as
// it is.
TEST_F(MonitorSimulatorWindow, ReturnAndEscapeNeverTouchTheGammaSwitch)
{
    using separation_test::AddTypingSteps;
    using separation_test::KeyStep;
    using separation_test::PersonAtTheScreen;
    using separation_test::PersonStep;
    const int gamma = panel->GetItemValue(1);
    const bool useGamma = simulator->Simulator().useGamma;
    simulator->SetItemText(3, "255 255 255");
    struct Seen {
        int switchShown = -1;
        bool useGamma = false;
        int brightness = -1;
        std::string xyz;
    };
    std::vector<Seen> seen;
    TMonitorSimulatorSettingsDialog* settings = panel;
    const auto front = [settings]() -> TDialog* { return settings; };
    const auto look = [&] {
        seen.push_back({panel->GetItemValue(1), simulator->Simulator().useGamma, simulator->Simulator().brightness,
                        Text(simulator, 5)});
        return true;
    };
    std::vector<PersonStep> steps;
    steps.push_back([this] { return UiWidgetOfHandle(simulator->GetWindow())->isActiveWindow(); });
    AddTypingSteps(&steps, front, 3, "70");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Return, Qt::Key_Escape}) {
        steps.push_back(KeyStep(key));
        steps.push_back(look);
    }
    UiWidgetOfHandle(simulator->GetWindow())->activateWindow();
    PersonAtTheScreen person(steps, 50);
    ASSERT_TRUE(QTest::qWaitFor([&person] { return person.Done(); }, 60000));
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].switchShown, gamma);
        EXPECT_EQ(seen[i].useGamma, useGamma);
        EXPECT_EQ(seen[i].brightness, 70);
        EXPECT_FALSE(seen[i].xyz.empty());
    }
    EXPECT_TRUE(simulator->IsOpen());
}

TEST_F(MonitorSimulatorWindow, FieldsShowTheValuesTaken)
{
    Tick(1);
    const struct {
        const char* typed;
        const char* shown;
        double red;
    } cases[] = {{"1e300 0 0", "255 0 0", 255}, {"-5 128 300", "0 128 255", 0}, {"12.5 0 0", "12.5 0 0", 12.5}};
    for (const auto& c : cases) {
        ASSERT_EQ(Calculate(c.typed), kStatusOk) << c.typed;
        EXPECT_EQ(Text(simulator, 3), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(simulator->CurrentRgb()[0], c.red) << c.typed;
    }
    panel->SetItemText(18, "-5");
    ASSERT_EQ(Calculate("255 255 255"), kStatusOk);
    EXPECT_DOUBLE_EQ(simulator->Simulator().luminance, 0);
    EXPECT_EQ(Text(panel, 18), "0.00");
    EXPECT_EQ(Text(simulator, 5), "0.00 0.00 0.00");
}

TEST_F(MonitorSimulatorWindow, SettingsSurviveClosingAndReopening)
{
    Tick(1);
    panel->SetItemValue(12, 30);
    ASSERT_EQ(panel->ItemHit(nullptr, 12), kStatusOk);
    panel->SetItemText(18, "80.5");
    ASSERT_EQ(Calculate("1 2 3"), kStatusOk);
    ASSERT_EQ(KelSendCommandTo(simulator, 404, 0), kStatusOk);
    KelPurgeObjects();
    const PropertyList* saved = PListGetList(UiMainPrefs(), "MonitorSimulator");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(PListGetInt(saved, "Brightness", 0), 30);
    EXPECT_DOUBLE_EQ(PListGetReal(saved, "Luminance", 0), 80.5);
    EXPECT_EQ(PListGetBool(saved, "UseGamma", 1), 0);

    simulator = Open<TMonitorSimulatorDialog>(AppTool::MonitorSimulator);
    ASSERT_NE(simulator, nullptr);
    panel = &simulator->Panel();
    EXPECT_EQ(Text(panel, 3), "30");
    EXPECT_EQ(panel->GetItemValue(12), 30);
    EXPECT_EQ(Text(panel, 18), "80.50");
    EXPECT_EQ(panel->GetItemValue(1), 0);
}

TEST_F(MonitorSimulatorWindow, TheProfileCountsOnceChosen)
{
    const char* srgb = "/usr/share/color/icc/colord/sRGB.icc";
    if (!std::filesystem::exists(srgb)) GTEST_SKIP() << srgb << " is not installed";
    Tick(1);
    Tick(19);
    // Ticked alone, the matrix model stays.
    EXPECT_TRUE(simulator->Simulator().useProfile);
    EXPECT_FALSE(simulator->Simulator().HasProfileTransform());
    ASSERT_EQ(Calculate("255 0 0"), kStatusOk);
    const std::string matrixRed = Text(simulator, 5);
    // A cancelled choice changes nothing.
    EXPECT_EQ(panel->ItemHit(nullptr, 21), kStatusCancelled);
    EXPECT_FALSE(simulator->Simulator().HasProfileTransform());
    g_chosenProfile = srgb;
    ASSERT_EQ(panel->ItemHit(nullptr, 21), kStatusOk);
    EXPECT_TRUE(simulator->Simulator().HasProfileTransform());
    EXPECT_EQ(Text(panel, 20), "sRGB.icc");
    EXPECT_NE(Text(simulator, 5), matrixRed);
    ASSERT_EQ(Calculate("255 255 255"), kStatusOk);
    double xyz[3] = {};
    ASSERT_TRUE(Numbers(Text(simulator, 5), xyz));
    EXPECT_NEAR(xyz[1], 100, 0.005);
}

TEST_F(MonitorSimulatorWindow, SimulatesAColourForAnotherWindow)
{
    Tick(1);
    ColorValue white{};
    white.values[0] = white.values[1] = white.values[2] = 255;
    white.type = kColorLab;
    double lab[3] = {};
    ASSERT_EQ(simulator->SimulateColor(white, lab), kStatusOk);
    EXPECT_NEAR(lab[0], 100, 1e-9);
    EXPECT_NEAR(lab[1], 0, 1e-9);
    EXPECT_EQ(Text(simulator, 3), "255 255 255");
    EXPECT_EQ(Text(simulator, 5), "96.42 100.00 82.49");
    // A negative delay waits nothing.
    simulator->SetItemText(11, "-100");
    ColorValue grey{};
    grey.values[0] = grey.values[1] = grey.values[2] = 128;
    grey.type = kColorXYZ;
    double xyz[3] = {};
    ASSERT_EQ(simulator->SimulateColor(grey, xyz), kStatusOk);
    EXPECT_EQ(simulator->GetDelay(), -100);
    EXPECT_NEAR(xyz[1], 100 * (128.0 / 255) * (128.0 / 255), 1e-9);
    EXPECT_EQ(simulator->SimulateColor(grey, nullptr), kStatusIllegalArgument);
}

TEST_F(MonitorSimulatorWindow, LooksAsStoredWithItsPanel)
{
    Tick(1);
    ASSERT_EQ(Calculate("200 120 40"), kStatusOk);
    simulator->OnPaint(nullptr);
    EXPECT_TRUE(LooksAsStored(simulator, "monitor-simulator-883.png"));
}

} // namespace

// ---- the colour dependency view on published data --------------------------

namespace {

constexpr const char* kFogra39Path = "/usr/share/color/icc/FOGRA39L.ti3";
constexpr const char* kFogra40Path = "/usr/share/color/icc/FOGRA40L.ti3";

// The L* column of a measurement file as LittleCMS reads it.
std::vector<double> LightnessOf(const char* path)
{
    std::vector<double> lightness;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path);
    if (it8 == nullptr) return lightness;
    const int column = cmsIT8FindDataFormat(it8, "LAB_L");
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int row = 0; column >= 0 && row < rows; ++row) lightness.push_back(cmsIT8GetDataRowColDbl(it8, row, column));
    cmsIT8Free(it8);
    return lightness;
}

class ColorDependencyOnFogra : public ColorDependencyWindow {
protected:
    void SetUp() override
    {
        ToolWindows::SetUp();
        if (!std::filesystem::exists(kFogra39Path) || !std::filesystem::exists(kFogra40Path))
            GTEST_SKIP() << "icc-profiles-free is not installed";
        DocumentInstallReceivers();
        ASSERT_EQ(OpenDocumentFile(kFogra39Path), kStatusOk);
        ASSERT_EQ(OpenDocumentFile(kFogra40Path), kStatusOk);
        view = Open<TColorDepDialog>(AppTool::ColorDependancy);
        ASSERT_NE(view, nullptr);
    }
};

TEST_F(ColorDependencyOnFogra, EveryDotLiesWhereLittleCmsValuesPutIt)
{
    const std::vector<double> first = LightnessOf(kFogra39Path), second = LightnessOf(kFogra40Path);
    ASSERT_EQ(first.size(), 1617u);
    ASSERT_EQ(second.size(), 1617u);
    // The first chooser holds FOGRA39, the second FOGRA40; L* on both sides.
    ASSERT_NEAR(ColorOf(view->GetXData(), 0)[0], first[0], 1e-9);
    ASSERT_NEAR(ColorOf(view->GetYData(), 0)[0], second[0], 1e-9);
    view->OnPaint(nullptr);
    std::set<std::pair<int32_t, int32_t>> expected;
    for (size_t i = 0; i < first.size(); ++i) {
        const double a[3] = {first[i], 0, 0}, b[3] = {second[i], 0, 0};
        uint8_t bytesA[3] = {}, bytesB[3] = {};
        ColorEncode8(kColorLab, a, bytesA);
        ColorEncode8(kColorLab, b, bytesB);
        expected.insert(Spot(bytesA[0], bytesB[0]));
    }
    for (const auto& spot : expected) EXPECT_TRUE(Dotted(spot)) << spot.first << "," << spot.second;
    // Nothing else in the plot is dark.
    GfxRect plot;
    view->GetItemRect(1, &plot);
    GfxInsetRect(&plot, 1, 1);
    int32_t dots = 0;
    for (int32_t x = plot.left; x < plot.right; ++x)
        for (int32_t y = plot.top; y <= plot.bottom; ++y)
            if (Dotted({x, y})) {
                ++dots;
                EXPECT_EQ(expected.count({x, y}), 1u) << x << "," << y;
            }
    EXPECT_EQ(dots, static_cast<int32_t>(expected.size()));
}

TEST_F(ColorDependencyOnFogra, LooksAsStoredWithFogra39AgainstFogra40)
{
    view->OnPaint(nullptr);
    EXPECT_TRUE(LooksAsStored(view, "color-dependency-816-fogra.png"));
}

} // namespace

// ---- the colour dependency view on two pictures -----------------------------

namespace {

// A picture whose pixel (row, column) is (red, green, blue) of the function.
template <class Pixel>
THandlePict* MakePicture(int32_t width, int32_t height, Pixel pixel)
{
    auto* picture = new THandlePict;
    EXPECT_EQ(picture->Create(width, height, 0, kColorRGB), kStatusOk);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column) {
            const std::array<uint8_t, 3> rgb = pixel(row, column);
            EXPECT_EQ(ImageBufferSetPixel(picture->GetImage(), static_cast<int16_t>(row),
                                          static_cast<int16_t>(column), rgb.data()),
                      kStatusOk);
        }
    return picture;
}

class ColorDependencyOnPictures : public ColorDependencyWindow {
protected:
    void SetUp() override
    {
        ToolWindows::SetUp();
        ImageInstallDocumentImageOps();
        // Red of the first picture rises with the column and the row; green
        // of the second, a smaller one, with its own row and column.
        first = MakePicture(5, 4, [](int32_t row, int32_t column) {
            return std::array<uint8_t, 3>{static_cast<uint8_t>(20 + 40 * column + 7 * row), 0, 0};
        });
        second = MakePicture(3, 2, [](int32_t row, int32_t column) {
            return std::array<uint8_t, 3>{0, static_cast<uint8_t>(10 + 60 * column + 100 * row), 0};
        });
        ASSERT_NE(OpenWindowOn(first, "First"), nullptr);
        ASSERT_NE(OpenWindowOn(second, "Second"), nullptr);
        view = Open<TColorDepDialog>(AppTool::ColorDependancy);
        ASSERT_NE(view, nullptr);
    }
    THandlePict* first = nullptr;
    THandlePict* second = nullptr;
};

TEST_F(ColorDependencyOnPictures, PlotsEveryPixelAgainstTheSamePlaceOfTheOther)
{
    ASSERT_EQ(view->GetXData(), first);
    ASSERT_EQ(view->GetYData(), second);
    Choose(view, 3, 2);
    ASSERT_EQ(view->ItemHit(nullptr, 4), kStatusOk);
    // Rows and columns beyond the second picture take its last ones.
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 5; ++column)
            expected.insert(Spot(20 + 40 * column + 7 * row, 10 + 60 * std::min(column, 2) + 100 * std::min(row, 1)));
    ASSERT_EQ(expected.size(), 20u);
    for (const auto& spot : expected) EXPECT_TRUE(Dotted(spot)) << spot.first << "," << spot.second;
    // Red of the second picture is 0 throughout: that plot is one row.
    Choose(view, 3, 1);
    ASSERT_EQ(view->ItemHit(nullptr, 4), kStatusOk);
    for (int32_t column = 0; column < 5; ++column) EXPECT_TRUE(Dotted(Spot(20 + 40 * column, 0))) << column;
    EXPECT_FALSE(Dotted(*expected.begin()));
}

} // namespace
