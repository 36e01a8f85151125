// The curves and their list, the two-column reader, and the curve plot:
// automatic ticks and ranges, the grid, dropped files and what a plot looks
// like with line styles and markers.
#include "tests/ui/UiTestSupport.h"
#include "support/NonFiniteNumberTokens.h"
#include "support/Screenshots.h"

#include "foundation/Objects/KelEvent.h"
#include "ui/Displays/CurvePairsReader.h"
#include "ui/Displays/GraphicDialog.h"
#include "ui/Windows/Gfx.h"
#include "ui/Dialogs/WinMessages.h"
#include "ui/qt/DialogWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QTest>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kStoredPlot[] = VANTARIS_SOURCE_DIR "/tests/ui/data/863-curves.png";

std::string TempFile(const std::string& text)
{
    char pattern[] = "/tmp/vt-curve-XXXXXX";
    const int fd = mkstemp(pattern);
    close(fd);
    std::ofstream(pattern, std::ios::binary) << text;
    return pattern;
}

std::string Field(TDialog& dialog, int16_t item)
{
    char text[256] = {};
    dialog.GetItemText(item, text, sizeof text);
    return text;
}

GfxColor Pixel(TDialog& dialog, int x, int y)
{
    GfxColor color{};
    GfxGetPixelOf(dialog.GetWindow(), x, y, &color);
    return color;
}

// The pixels of a colour inside the plot rectangle.
int CountColor(TDialog& dialog, const GfxColor& wanted)
{
    GfxRect plot{};
    dialog.GetItemRect(1, &plot);
    int count = 0;
    for (int y = plot.top; y < plot.bottom; ++y)
        for (int x = plot.left; x < plot.right; ++x)
            if (Pixel(dialog, x, y) == wanted) ++count;
    return count;
}

// A plot opened on the stack: closing it must not delete it.
struct OpenPlot {
    TGraphicDialog dialog;
    OpenPlot()
    {
        EXPECT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        ProcessEvents();
    }
    ~OpenPlot()
    {
        dialog.Close();
        ProcessEvents();
    }
};

} // namespace

TEST(CurveObject, NamesPointsColoursAndTheList)
{
    TCurveObject a, b, c;
    for (TCurveObject* curve : {&a, &b, &c}) {
        curve->Register();
        curve->SetName("Curve");
    }
    EXPECT_STREQ(a.GetName(), "Curve");
    EXPECT_STREQ(b.GetName(), "Curve 1");
    EXPECT_STREQ(c.GetName(), "Curve 2");
    // A curve renamed to its own name keeps it.
    b.SetName("Curve 1");
    EXPECT_STREQ(b.GetName(), "Curve 1");
    EXPECT_EQ(TCurveObject::FindByName("Curve 2"), &c);
    EXPECT_EQ(TCurveObject::FindByName("none"), nullptr);

    a.SetCount(2);
    a.SetPoint(0, 1.5, 2.5);
    a.SetPoint(5, 9, 9);
    a.SetCount(3);
    EXPECT_EQ(a.GetX(0), 1.5);
    EXPECT_EQ(a.GetY(0), 2.5);
    EXPECT_EQ(a.GetX(2), 0.0);
    EXPECT_EQ(a.GetX(-1), 0.0);
    EXPECT_EQ(a.GetY(3), 0.0);

    EXPECT_EQ(a.GetColor(), (GfxColor{0, 0, 0}));
    a.SetColorIndex(6);
    EXPECT_EQ(a.GetColor(), (GfxColor{255, 0, 255}));
    const GfxColor orange{255, 128, 0};
    a.SetRGBColor(&orange);
    EXPECT_EQ(a.GetColorIndex(), 0);
    EXPECT_EQ(a.GetColor(), orange);

    EXPECT_EQ(b.Unregister(), 1);
    EXPECT_EQ(c.Register(), 1);
    EXPECT_EQ(b.Unregister(), 2);  // absent: the count
}

TEST(CurveObject, AFullListRefusesTheHundredAndFirst)
{
    const int32_t before = TCurveObject::RegisteredCount();
    std::vector<std::unique_ptr<TCurveObject>> curves;
    for (int32_t i = before; i < kCurveListLimit; ++i) {
        curves.push_back(std::make_unique<TCurveObject>());
        EXPECT_EQ(curves.back()->Register(), i);
    }
    TCurveObject extra;
    EXPECT_EQ(extra.Register(), kCurveListLimit);
    EXPECT_EQ(TCurveObject::RegisteredCount(), kCurveListLimit);
    curves.clear();  // the destructor unregisters
    EXPECT_EQ(TCurveObject::RegisteredCount(), before);
}

TEST(CurvePairsReader, LinesStartWhereXFallsAndAtTheFirstPair)
{
    struct Case {
        std::string text;
        std::vector<bool> starts;
    } cases[] = {
        {"0 0\n1 1\n2 4\n0 1\n1 2\n", {true, false, false, true, false}},
        // The first pair starts a line even above the start value of x.
        {"2000000 1\n3000000 2\n", {true, false}},
        {"+1 -2e1\r\n2\t3 garbage 4 5", {true, false}},
        {"1 2 3", {true}},
        {"", {}},
        {"x 1", {}},
    };
    for (const Case& c : cases) {
        const std::vector<CurvePair> pairs = CurvePairsParse(c.text.data(), c.text.size());
        ASSERT_EQ(pairs.size(), c.starts.size()) << c.text;
        for (size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].startsLine, c.starts[i]) << c.text;
    }
    const std::string signs = "+1 -2e1";
    const std::vector<CurvePair> read = CurvePairsParse(signs.data(), signs.size());
    EXPECT_EQ(read[0].x, 1.0);
    EXPECT_EQ(read[0].y, -20.0);
    // A number too small for a double reads as scanf reads it, 0; one too
    // large is unreadable (below).
    const std::string tiny = "-1e-400 1e-400";
    const std::vector<CurvePair> extremes = CurvePairsParse(tiny.data(), tiny.size());
    ASSERT_EQ(extremes.size(), 1u);
    EXPECT_EQ(extremes[0].x, 0.0);
    EXPECT_TRUE(std::signbit(extremes[0].x));
    EXPECT_EQ(extremes[0].y, 0.0);
    std::vector<CurvePair> pairs;
    EXPECT_EQ(CurvePairsReadFile("/nonexistent/curve.txt", &pairs), kStatusFileCannotOpen);
}

// A number that is no finite one, or beyond a double's range, ends the pairs
// as unreadable text does, as an x or as a y: no pair holds it.
TEST(CurvePairsReader, ANonFiniteNumberEndsThePairs)
{
    for (const std::string& token : NonFiniteNumberTokens()) {
        SCOPED_TRACE(token);
        for (const std::string& text : {"0 0\n1 " + token + "\n2 2\n", "0 0\n" + token + " 1\n2 2\n"}) {
            const std::vector<CurvePair> pairs = CurvePairsParse(text.data(), text.size());
            ASSERT_EQ(pairs.size(), 1u) << text;
            EXPECT_EQ(pairs[0].x, 0.0);
            EXPECT_EQ(pairs[0].y, 0.0);
        }
    }
}

TEST(GraphicDialog, AutoTickSteps)
{
    struct Case {
        double range, step;
    } cases[] = {{0.5, 0.1}, {250, 10}, {0.001, 0.0001}, {-250, 10}, {10, 1}, {0, 1.0}, {1e300, 1.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(TGraphicDialog::AutoTickStep(c.range), c.step) << c.range;
}

TEST(GraphicDialog, OpensWithChoosersAndFieldsAndAutoRanges)
{
    TCurveObject curve;
    curve.SetName("Ramp");
    curve.Register();
    curve.SetCount(3);
    curve.SetPoint(0, -2, 10);
    curve.SetPoint(1, 0, 20);
    curve.SetPoint(2, 3, 260);
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    auto* colors = static_cast<QComboBox*>(ItemWidgetOf(&dialog, 14));
    ASSERT_EQ(colors->count(), 8);
    EXPECT_EQ(colors->itemText(7).toStdString(), "Yellow");
    EXPECT_EQ(static_cast<QComboBox*>(ItemWidgetOf(&dialog, 16))->itemText(2).toStdString(), "Dotted");
    EXPECT_EQ(static_cast<QComboBox*>(ItemWidgetOf(&dialog, 18))->itemText(2).toStdString(), "Circle");
    // The curve's settings: index 1 black, solid, no marker.
    EXPECT_EQ(dialog.GetSelectedCurve(), &curve);
    EXPECT_EQ(colors->currentIndex(), 1);
    // Nobody set a range: the plot opens on the curve.
    EXPECT_EQ(Field(dialog, 3), "-2");
    EXPECT_EQ(Field(dialog, 4), "3");
    EXPECT_EQ(Field(dialog, 9), "1");
    EXPECT_EQ(Field(dialog, 10), "10");

    dialog.ItemHit(nullptr, 19);
    dialog.ItemHit(nullptr, 20);
    EXPECT_EQ(Field(dialog, 3), "-2");
    EXPECT_EQ(Field(dialog, 4), "3");
    EXPECT_EQ(Field(dialog, 6), "10");
    EXPECT_EQ(Field(dialog, 7), "260");
    dialog.ItemHit(nullptr, 21);
    EXPECT_EQ(Field(dialog, 9), "1");
    EXPECT_EQ(Field(dialog, 10), "10");

    // A chooser change reaches the selected curve: "Green" is entry 4,
    // colour index 3.
    colors->setCurrentIndex(3);
    dialog.ItemHit(nullptr, 14);
    EXPECT_EQ(curve.GetColorIndex(), 3);
    EXPECT_EQ(curve.GetColor(), (GfxColor{0, 255, 0}));
}

TEST(GraphicDialog, CurvesAddedToAnOpenPlotShowWithTheirOwnColourUntilARangeIsSet)
{
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    // As the gradation curves come: x over 0..100, y over 0..1, an RGB colour.
    TCurveObject curve;
    curve.SetName("Cyan Gradation");
    const GfxColor cyan{0, 160, 224};
    curve.SetRGBColor(&cyan);
    curve.SetCount(11);
    for (int i = 0; i <= 10; ++i) curve.SetPoint(i, i * 10.0, i / 10.0);
    curve.Register();
    curve.RedrawAllPlots();
    ProcessEvents();
    EXPECT_EQ(Field(dialog, 3), "0");
    EXPECT_EQ(Field(dialog, 4), "100");
    EXPECT_EQ(Field(dialog, 7), "1");
    EXPECT_EQ(Field(dialog, 9), "10");
    EXPECT_GT(CountColor(dialog, cyan), 100);

    // The choosers show the curve now selected: its own colour is "Other",
    // and changing its line keeps that colour.
    auto* colors = static_cast<QComboBox*>(ItemWidgetOf(&dialog, 14));
    EXPECT_EQ(dialog.GetSelectedCurve(), &curve);
    EXPECT_EQ(colors->currentText().toStdString(), "Other");
    static_cast<QComboBox*>(ItemWidgetOf(&dialog, 16))->setCurrentIndex(1);
    dialog.ItemHit(nullptr, 16);
    EXPECT_EQ(curve.GetLineStyle(), kCurveLineDashed);
    EXPECT_EQ(curve.GetColor(), cyan);

    // A range the user typed stays when curves change.
    dialog.SetItemText(4, "50");
    dialog.ItemHit(nullptr, 11);
    curve.SetPoint(10, 200, 2);
    curve.RedrawAllPlots();
    EXPECT_EQ(Field(dialog, 4), "50");
    EXPECT_EQ(Field(dialog, 7), "1");
    // So does one set by code, and the fields show it.
    dialog.SetRange(0, 300, 0, 3);
    EXPECT_EQ(Field(dialog, 4), "300");
    dialog.ItemHit(nullptr, 11);
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    dialog.GetRanges(&xMin, &xMax, &yMin, &yMax);
    EXPECT_EQ(xMax, 300);
    EXPECT_EQ(yMax, 3);
}

TEST(GraphicDialog, TypedBoundsThatAreNoFiniteNumbersKeepTheRange)
{
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    dialog.SetRange(0, 10, -1, 1);
    for (const char* typed : {"nan", "-inf", "infinity", "1e999"}) {
        for (const int16_t item : {3, 4, 6, 7}) dialog.SetItemText(item, typed);
        dialog.ItemHit(nullptr, 11);
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        dialog.GetRanges(&xMin, &xMax, &yMin, &yMax);
        EXPECT_EQ(std::vector<double>({xMin, xMax, yMin, yMax}), (std::vector<double>{0, 10, -1, 1})) << typed;
    }
}

TEST(GraphicDialog, WithoutCurvesTheChoosersShowANewCurvesSettings)
{
    ASSERT_EQ(TCurveObject::RegisteredCount(), 0);
    OpenPlot plot;
    struct Chooser {
        int16_t item;
        const char* shown;
    };
    for (const Chooser& chooser : {Chooser{14, "Black"}, Chooser{16, "Solid"}, Chooser{18, "None"}})
        EXPECT_EQ(static_cast<QComboBox*>(ItemWidgetOf(&plot.dialog, chooser.item))->currentText().toStdString(),
                  chooser.shown)
            << chooser.item;
    EXPECT_EQ(plot.dialog.GetSelectedCurve(), nullptr);
}

namespace {

class CountingPlot : public TGraphicDialog {
public:
    StatusCode OnPaint(TKelEvent* event) override
    {
        ++paints;
        return TGraphicDialog::OnPaint(event);
    }
    int paints = 0;
};

} // namespace

TEST(GraphicDialog, AnIdlePlotIsNotPaintedAgainAndAgain)
{
    // With and without a curve: an empty plot still draws its axes.
    for (const bool withCurve : {false, true}) {
        SCOPED_TRACE(withCurve);
        TCurveObject curve;
        if (withCurve) {
            curve.Register();
            curve.SetCount(2);
            curve.SetPoint(0, 0, 0);
            curve.SetPoint(1, 1, 1);
        }
        CountingPlot dialog;
        ASSERT_EQ(dialog.Create(0, nullptr, 0), kStatusOk);
        ProcessEvents();
        dialog.Redraw();
        ProcessEvents();
        EXPECT_GT(dialog.paints, 0);
        // Idle: a paint that asked for the next one would show up here on
        // every round of the event loop.
        dialog.paints = 0;
        for (int round = 0; round < 40; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QTest::qWait(5);
        }
        EXPECT_LE(dialog.paints, 2);
        dialog.Close();
        ProcessEvents();
    }
}

TEST(GraphicDialog, EmptyRangesAndBadTicksDrawNothing)
{
    TCurveObject curve;
    curve.Register();
    curve.SetCount(2);
    curve.SetPoint(0, 0, 0);
    curve.SetPoint(1, 1, 1);
    curve.SetColorIndex(2);
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    const GfxColor red{255, 0, 0};
    dialog.Redraw();
    EXPECT_GT(CountColor(dialog, red), 100);
    // x max equal to x min: nothing is plotted (and nothing divides by 0).
    dialog.SetItemText(4, "0");
    dialog.ItemHit(nullptr, 11);
    EXPECT_EQ(CountColor(dialog, red), 0);
    dialog.SetItemText(4, "1");

    // The grid: a step not above 0 is refused, a tiny one gives no lines on
    // its axis, a fitting one its lines.
    dialog.SetItemText(9, "0");
    EXPECT_EQ(dialog.ItemHit(nullptr, 8), kStatusIllegalArgument);
    EXPECT_TRUE(dialog.GetGrid());
    dialog.SetItemText(9, "1e-300");
    dialog.SetItemText(10, "0.25");
    EXPECT_EQ(dialog.ItemHit(nullptr, 11), kStatusOk);
    EXPECT_EQ(dialog.GridLinesDrawn(), 4);
    dialog.SetItemText(9, "0.5");
    dialog.ItemHit(nullptr, 11);
    EXPECT_EQ(dialog.GridLinesDrawn(), 6);
    // Far from 0 a step of 1 no longer counts up: the grid still ends.
    dialog.SetItemText(3, "1e17");
    dialog.SetItemText(4, "100000000000000100");
    dialog.SetItemText(9, "1");
    EXPECT_EQ(dialog.ItemHit(nullptr, 11), kStatusOk);
    EXPECT_LE(dialog.GridLinesDrawn(), 1000);
    dialog.ItemHit(nullptr, 8);
    EXPECT_FALSE(dialog.GetGrid());
}

namespace {

// Drops a file on a window as the window system does: the event reaches the
// window, and the event loop runs afterwards.
void DropFile(QWidget* window, const std::string& path, const QPoint& at)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    ProcessEvents();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    ProcessEvents();
}

// A plot opened and active: its activation, which paints the whole window
// anew, is over before anything is drawn into it.
QWidget* SettledPlot(TGraphicDialog& dialog)
{
    QWidget* window = WindowWidgetOf(&dialog);
    static_cast<void>(QTest::qWaitForWindowActive(window));
    screenshot_test::Settle();
    return window;
}

} // namespace

// Dropped pairs are drawn as lines straight onto the plot, not as a curve:
// they reach the screen and stay there while the event loop runs, while
// other areas of the window are painted anew, and when the whole window is
// painted again (an activation, a new size), until the plot is cleared or
// redrawn.
TEST(GraphicDialog, DroppedPairsReachTheScreenAndStayThere)
{
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    QWidget* window = SettledPlot(dialog);
    // Two lines, (0, 0) up to (0.5, 1) and (0, 0.9) down to (0.5, 0.1): the
    // fall in x starts the second, so no line joins (0.5, 1) to (0, 0.9).
    const std::string path = TempFile("0 0\n0.5 1\n0 0.9\n0.5 0.1\n");
    GfxRect rect{};
    dialog.GetItemRect(1, &rect);
    DropFile(window, path, QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    std::filesystem::remove(path);
    // Whether the screen shows black within two pixels of a point of the plot.
    auto near = [&](const QImage& screen, double x, double y) {
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        const int px = rect.left + int(x * w), py = rect.bottom - int(y * h);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (screen.pixel(px + dx, py + dy) == qRgb(0, 0, 0)) return true;
        return false;
    };
    // On the first line, on the second, and not on a join between them.
    auto showsBothLines = [&](const char* after) {
        SCOPED_TRACE(after);
        const QImage screen = screenshot_test::OnScreen(window);
        ASSERT_FALSE(screen.isNull());
        EXPECT_TRUE(near(screen, 0.125, 0.25));
        EXPECT_TRUE(near(screen, 0.125, 0.7));
        EXPECT_FALSE(near(screen, 0.25, 0.95));
    };
    showsBothLines("the drop");
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    showsBothLines("an idle while");
    // Other areas painted anew: the curve list, the fields, a part of the
    // window beside the plot.
    dialog.InvalidateItem(12);
    dialog.SetItemText(9, "0.5");
    const GfxRect beside{rect.top, int16_t(rect.right + 2), int16_t(rect.top + 40), int16_t(rect.right + 60)};
    dialog.InvalidateRect(&beside);
    showsBothLines("other areas painted anew");

    // Another window activated, then the plot again: its activation paints
    // the whole window.
    {
        QWidget other;
        other.resize(120, 80);
        other.show();
        other.activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(&other));
        ProcessEvents();
    }
    window->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(window));
    screenshot_test::Settle();
    showsBothLines("the plot activated again");
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);

    // A new size paints the whole window: the lines follow the plot.
    window->resize(window->width() + 40, window->height() + 30);
    screenshot_test::Settle();
    dialog.GetItemRect(1, &rect);
    showsBothLines("a new size");
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);

    EXPECT_EQ(dialog.HandleDroppedFile(nullptr, "/nonexistent/curve.txt"), kStatusFileCannotOpen);
}

// What other code draws into the plot keeps its colour through a paint of
// the whole window, the pen stays as that code left it, and clearing the
// plot takes the drawings away for good.
TEST(GraphicDialog, ACallersDrawingsStayInTheirColoursUntilThePlotIsCleared)
{
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    QWidget* window = SettledPlot(dialog);
    GfxRect rect{};
    dialog.GetItemRect(1, &rect);
    const auto at = [&](double x, double y) {
        return QPoint(int(rect.left + x * (rect.right - rect.left)), int(rect.bottom - y * (rect.bottom - rect.top)));
    };
    const GfxColor red{255, 0, 0}, blue{0, 0, 255};
    dialog.SetColor(&red);
    dialog.DrawDot(0.25, 0.5);
    dialog.SetColor(&blue);
    dialog.DrawCross(0.75, 0.5);
    // A line far out of the plot stays inside it.
    dialog.MoveTo(0.5, 0.5);
    dialog.LineTo(0.5, 3.0);
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        screenshot_test::Settle();
        const QImage screen = screenshot_test::OnScreen(window);
        ASSERT_FALSE(screen.isNull());
        EXPECT_EQ(screen.pixel(at(0.25, 0.5)), qRgb(255, 0, 0));
        EXPECT_EQ(screen.pixel(at(0.75, 0.5) + QPoint(2, 2)), qRgb(0, 0, 255));
        EXPECT_EQ(screen.pixel(at(0.5, 0.75)), qRgb(0, 0, 255));
        EXPECT_NE(screen.pixel(QPoint(at(0.5, 0.5).x(), rect.top - 3)), qRgb(0, 0, 255));
    };
    check("drawn");
    EXPECT_EQ(dialog.KeptDrawingCount(), 4u);
    dialog.Invalidate();
    check("the whole window painted");
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    // The pen is still blue where the drawing went on.
    dialog.DrawPoint(0.5, 0.25);
    screenshot_test::Settle();
    EXPECT_EQ(screenshot_test::OnScreen(window).pixel(at(0.5, 0.25)), qRgb(0, 0, 255));

    EXPECT_EQ(dialog.ClearPlot(), kStatusOk);
    EXPECT_EQ(dialog.KeptDrawingCount(), 0u);
    dialog.Invalidate();
    screenshot_test::Settle();
    const QImage screen = screenshot_test::OnScreen(window);
    for (const QPoint& point : {at(0.25, 0.5), at(0.5, 0.75), at(0.5, 0.25)})
        EXPECT_EQ(screen.pixel(point), qRgb(255, 255, 255));
}

// Draw redraws the plot from the registered curves: dropped lines go.
TEST(GraphicDialog, DrawTakesDroppedLinesAway)
{
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    QWidget* window = SettledPlot(dialog);
    const std::string path = TempFile("0 0\n1 1\n");
    DropFile(window, path, QPoint(20, 20));
    std::filesystem::remove(path);
    GfxRect rect{};
    dialog.GetItemRect(1, &rect);
    const QPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    auto blackNearMiddle = [&] {
        const QImage screen = screenshot_test::OnScreen(window);
        int black = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) black += screen.pixel(middle + QPoint(dx, dy)) == qRgb(0, 0, 0);
        return black;
    };
    EXPECT_GT(blackNearMiddle(), 0);
    dialog.ItemHit(nullptr, 11);
    EXPECT_EQ(blackNearMiddle(), 0);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
}

TEST(GraphicDialog, GetInstanceFindsTheCurrentPlot)
{
    TKelObject head;  // the head of the chain is never purged: the plot is not it
    TGraphicDialog* first = TGraphicDialog::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsOpen());
    EXPECT_EQ(TGraphicDialog::GetInstance(), first);
    TKelEvent close;
    close.InitCommand(first, 404, 0);
    first->DoCommand(&close, 404);
    ProcessEvents();
    KelPurgeObjects();
}

TEST(GraphicDialog, CurvePlotLooksAsStored)
{
    // A sine-like curve dashed with crosses, a line of dots alone, a dotted
    // blue line with circles, and a red solid line.
    TCurveObject dashed, dots, dotted, solid;
    const double xs[5] = {0, 0.25, 0.5, 0.75, 1};
    const double ys[4][5] = {{0.1, 0.6, 0.9, 0.6, 0.1}, {0.2, 0.3, 0.4, 0.5, 0.6},
                             {0.8, 0.7, 0.5, 0.3, 0.2}, {0.05, 0.2, 0.3, 0.85, 0.95}};
    TCurveObject* curves[4] = {&dashed, &dots, &dotted, &solid};
    const int32_t styles[4][3] = {{1, kCurveLineDashed, kCurveMarkCross},
                                  {3, kCurveLineNone, kCurveMarkDot},
                                  {4, kCurveLineDotted, kCurveMarkCircle},
                                  {2, kCurveLineSolid, kCurveMarkNone}};
    for (int c = 0; c < 4; ++c) {
        curves[c]->Register();
        curves[c]->SetName("Curve");
        curves[c]->SetCount(5);
        for (int i = 0; i < 5; ++i) curves[c]->SetPoint(i, xs[i], ys[c][i]);
        curves[c]->SetColorIndex(styles[c][0]);
        curves[c]->SetLineStyle(styles[c][1]);
        curves[c]->SetMarker(styles[c][2]);
    }
    OpenPlot plot;
    TGraphicDialog& dialog = plot.dialog;
    // The range stored with the picture, typed in.
    dialog.SetItemText(6, "0");
    dialog.SetItemText(7, "1");
    dialog.SetItemText(9, "0.25");
    dialog.SetItemText(10, "0.25");
    dialog.ItemHit(nullptr, 8);
    dialog.FillCurveList();
    QWidget* window = WindowWidgetOf(&dialog);
    if (window->devicePixelRatioF() != 1.0) GTEST_SKIP() << "the stored screenshot is at scale 1";
    // No caret blinks in the picture.
    dialog.SetItemFocus(11);
    window->update();
    ProcessEvents();
    EXPECT_EQ(static_cast<QListWidget*>(ItemWidgetOf(&dialog, 12))->item(3)->text().toStdString(), "Curve 3");
    // The green dots alone: no green line between them.
    GfxRect rect{};
    dialog.GetItemRect(1, &rect);
    EXPECT_GT(CountColor(dialog, GfxColor{0, 255, 0}), 5 * 20);
    EXPECT_LT(CountColor(dialog, GfxColor{0, 255, 0}), 5 * 40);
    EXPECT_EQ(DifferingPixelsFromStored(window, kStoredPlot), 0);
}
