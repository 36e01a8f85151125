// The colour views: grid geometry, caption, selection and highlight, the
// RGB cache limit and the plane view, drawn into the window's backing image.
#include "tests/ui/UiTestSupport.h"

#include "colordata/Documents/ColorDocument.h"
#include "colordata/DataSet/DataSet.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/System/PlatformServices.h"
#include "imageio/ImageBuffer.h"
#include "imageio/ImageDocumentServices.h"
#include "support/Screenshots.h"
#include "ui/Displays/ColorDialogs.h"
#include "ui/Windows/Gfx.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

// A document of count patches in rows of rowLength; patch i gets colour(i).
THandleTC* MakeDocument(ColorDataType space, int32_t count, int32_t rowLength,
                        const std::function<std::vector<double>(int32_t)>& colour)
{
    auto* document = new THandleTC();
    EXPECT_EQ(document->Create(0, rowLength, count, space), kStatusOk);
    for (int32_t i = 0; i < count; ++i) {
        ColorValue value{};
        const std::vector<double> v = colour(i);
        std::copy(v.begin(), v.end(), value.values);
        value.type = space;
        EXPECT_EQ(document->SetColor(i, value), kStatusOk);
    }
    return document;
}

THandleTC* GreyLabDocument(int32_t count, int32_t rowLength)
{
    return MakeDocument(kColorLab, count, rowLength, [count](int32_t i) {
        return std::vector<double>{100.0 * i / std::max(1, count - 1), 0, 0};
    });
}

GfxColor PixelAt(TDialog* dialog, int x, int y)
{
    GfxColor c{};
    GfxGetPixelOf(dialog->GetWindow(), x, y, &c);
    return c;
}

// A view opened on a document, closed at the end of the test.
template <class View>
struct OpenView {
    explicit OpenView(THandleColor* document)
    {
        view.SetDocument(document);
        EXPECT_EQ(view.Create(0, nullptr, 0), kStatusOk);
        ProcessEvents();
    }
    ~OpenView()
    {
        view.Close();
        ProcessEvents();
    }
    View view;
};

bool Enabled(TDialog* dialog, int16_t command)
{
    TKelEvent event;
    event.InitCommand(nullptr, command, 0);
    return dialog->IsCommandEnabled(&event);
}

StatusCode Command(TDialog* dialog, int16_t command, intptr_t parameter)
{
    TKelEvent event;
    event.InitCommand(nullptr, command, parameter);
    return dialog->DoCommand(&event, command);
}

} // namespace

class ColorDialogs : public ::testing::Test {
protected:
    // No display profile is found on the test machine: colours go through
    // plain conversion unless a test installs a match.
    void SetUp() override { TBasicColorDlg::ResetSharedDisplayTransform(); }
    void TearDown() override { TBasicColorDlg::ResetSharedDisplayTransform(); }
};

TEST_F(ColorDialogs, CaptionNamesSpaceAndCount)
{
    OpenView<TViewColorDlg> open(MakeDocument(kColorCMYK, 928, 38, [](int32_t i) {
        return std::vector<double>{double(i % 101), double(i * 7 % 101), double(i * 13 % 101), double(i % 3 * 20)};
    }));
    char caption[256] = {};
    open.view.GetItemText(open.view.GetNameItem(), caption, sizeof caption);
    EXPECT_STREQ(caption, "CMYK / 928 Patches");
    EXPECT_EQ(open.view.GetCellsWide() * open.view.GetCellsHigh() >= 928, true);
}

TEST_F(ColorDialogs, APicturesCaptionCountsPixels)
{
    ImageInstallDocumentImageOps();
    auto* picture = new THandlePict();
    ASSERT_EQ(picture->Create(40, 30, 0, kColorRGB), kStatusOk);
    OpenView<TViewColorDlg> open(picture);
    char caption[256] = {};
    open.view.GetItemText(open.view.GetNameItem(), caption, sizeof caption);
    EXPECT_STREQ(caption, "RGB / 1200 Pixels");
}

// A view that counts how often it renders its picture.
class RenderCountingView : public TViewColorDlg {
public:
    StatusCode BuildImageBitmap() override
    {
        ++renders;
        return TViewColorDlg::BuildImageBitmap();
    }
    int renders = 0;
};

// Pixels of a picture changed one by one, each invalidated as its patch (as
// a selection dragged over a picture, a script or an edit does): the picture
// is rendered once for the paint that follows, not once for every pixel, and
// the screen then shows the new pixels as a full repaint does.
TEST_F(ColorDialogs, PixelsChangedOneByOneRenderThePictureOnce)
{
    ImageInstallDocumentImageOps();
    auto* picture = new THandlePict();
    ASSERT_EQ(picture->Create(40, 30, 0, kColorRGB), kStatusOk); // black
    OpenView<RenderCountingView> open(picture);
    RenderCountingView& view = open.view;
    QWidget* window = WindowWidgetOf(&view);
    ASSERT_NE(window, nullptr);
    screenshot_test::Settle();
    view.renders = 0;
    ImageBuffer* image = picture->GetImage();
    auto* bytes = static_cast<uint8_t*>(ImageBufferLock(image));
    ASSERT_NE(bytes, nullptr);
    // The left half turns white.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            std::fill_n(bytes + 3 * (y * 40 + x), 3, uint8_t(255));
            EXPECT_EQ(view.InvalidatePatch(y * 40 + x), kStatusOk);
        }
    ImageBufferUnlock(image);
    screenshot_test::Settle();
    EXPECT_EQ(view.renders, 1);
    EXPECT_EQ(screenshot_test::PixelsOnScreenNotRepainted(window), 0);
    const QImage screen = screenshot_test::OnScreen(window);
    const auto shown = [&](int32_t index) {
        GfxRect rect{};
        EXPECT_EQ(view.GetPatchRect(index, &rect), kStatusOk);
        return QColor(screen.pixel((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)).lightness();
    };
    EXPECT_GT(shown(0), 200);
    EXPECT_GT(shown(29 * 40 + 19), 200);
    EXPECT_LT(shown(20), 50);
    EXPECT_LT(shown(29 * 40 + 39), 50);
}

TEST_F(ColorDialogs, GridGeometry)
{
    TBasicColorDlg dialog;
    const GfxRect area{10, 20, 110, 320}; // 300 x 100
    GfxRect grid{};
    // Without document the grid is the given rectangle.
    ASSERT_EQ(dialog.ComputeGridRect(&area, &grid), kStatusOk);
    EXPECT_EQ(grid, area);
    dialog.SetDocument(GreyLabDocument(12, 3)); // 4 rows of 3: 4 x 3 cells
    ASSERT_EQ(dialog.GetCellsWide(), 4);
    ASSERT_EQ(dialog.GetCellsHigh(), 3);
    struct Case {
        bool keepAspect, integerZoom, centreH, centreV;
        GfxRect area, expected;
    };
    const Case cases[] = {
        // Aspect 4:3 in 300 x 100: 133 x 100, centred horizontally.
        {true, false, true, false, area, GfxRect{10, 103, 110, 236}},
        {true, false, false, false, area, GfxRect{10, 20, 110, 153}},
        // In 100 x 300: 100 x 75 at the top, centred vertically when asked.
        {true, false, true, false, GfxRect{0, 0, 300, 100}, GfxRect{0, 0, 75, 100}},
        {true, false, true, true, GfxRect{0, 0, 300, 100}, GfxRect{112, 0, 187, 100}},
        // Alt held during a resize: the whole rectangle.
        {false, false, true, false, area, area},
        // Integer zoom: d = max(4/300 + 1, 3/100 + 1) = 1, so 4 x 3 pixels centred.
        {true, true, true, false, area, GfxRect{58, 168, 61, 172}},
        // An empty rectangle stays empty.
        {true, false, true, false, GfxRect{5, 5, 5, 50}, GfxRect{5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        dialog.SetKeepAspect(c.keepAspect);
        dialog.SetIntegerZoom(c.integerZoom);
        dialog.SetCentring(c.centreH, c.centreV);
        ASSERT_EQ(dialog.ComputeGridRect(&c.area, &grid), kStatusOk);
        EXPECT_EQ(grid, c.expected) << c.area.right << " " << c.keepAspect << c.integerZoom << c.centreV;
    }
}

TEST_F(ColorDialogs, CellsOfOnePixelGridAndEmptyLayout)
{
    TBasicColorDlg dialog;
    int32_t column = -1, row = -1;
    EXPECT_EQ(dialog.CellAtPoint(GfxMakePoint(0, 0), &column, &row), kStatusCancelled);
    GfxRect rect{};
    EXPECT_EQ(dialog.CellRect(0, 0, &rect), kStatusIllegalArgument);
    dialog.SetDocument(GreyLabDocument(12, 4));
    dialog.SetKeepAspect(false);
    // A grid one pixel wide and high: every point inside is cell (0, 0).
    const GfxRect tiny{7, 9, 8, 10};
    dialog.SetGridItemRect(tiny);
    dialog.LayoutGrid();
    ASSERT_EQ(dialog.CellAtPoint(GfxMakePoint(9, 7), &column, &row), kStatusOk);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(dialog.CellAtPoint(GfxMakePoint(10, 7), &column, &row), kStatusCancelled);

    // A document without patches has no layout: the grid is the given
    // rectangle even with the aspect kept, and the update reports it.
    TBasicColorDlg empty;
    auto* none = new THandleTC();
    ASSERT_EQ(none->Create(0, 0, 0, kColorLab), kStatusOk);
    EXPECT_EQ(empty.SetDocument(none), kStatusCancelled);
    ASSERT_EQ(empty.GetCellsWide() * empty.GetCellsHigh(), 0);
    const GfxRect area{0, 0, 80, 120};
    GfxRect grid{};
    ASSERT_EQ(empty.ComputeGridRect(&area, &grid), kStatusOk);
    EXPECT_EQ(grid, area);
    EXPECT_EQ(empty.CellRect(0, 0, &grid), kStatusIllegalArgument);
}

TEST_F(ColorDialogs, DoubleHeightRowOnlyForTheChartLayout)
{
    TBasicColorDlg chart;
    chart.SetDocument(GreyLabDocument(288, 22));
    EXPECT_EQ(chart.GetCellsWide(), 24);
    EXPECT_EQ(chart.GetCellsHigh(), 15);
    EXPECT_TRUE(chart.HasDoubleHeightRow());
    chart.SetGridItemRect(GfxRect{0, 0, 150, 240});
    chart.SetKeepAspect(false);
    chart.LayoutGrid();
    GfxRect normal{}, strip{};
    chart.CellRect(3, 12, &normal);
    chart.CellRect(3, 13, &strip);
    EXPECT_EQ(normal.bottom - normal.top, 10);
    EXPECT_EQ(strip.bottom - strip.top, 20);

    TBasicColorDlg plain;
    plain.SetDocument(GreyLabDocument(288, 24));
    EXPECT_FALSE(plain.HasDoubleHeightRow());
}

TEST_F(ColorDialogs, SelectionHighlightAndReadout)
{
    // Patch 0 black, patch 3 white.
    OpenView<TBasicColorDlg> open(GreyLabDocument(4, 2));
    TBasicColorDlg& view = open.view;
    ASSERT_EQ(view.SelectPatch(0), kStatusOk);
    EXPECT_EQ(view.SelectPatch(0), kStatusCancelled);
    EXPECT_EQ(view.GetSelection(), 0);
    char text[256] = {};
    view.GetItemText(view.GetValueItem(), text, sizeof text);
    EXPECT_STREQ(text, "A1      0.0   0.0   0.0");
    ProcessEvents();
    GfxRect dark{}, light{};
    view.GetPatchRect(0, &dark);
    view.GetPatchRect(3, &light);
    // The dark patch's frame is white, its inside black.
    EXPECT_EQ(PixelAt(&view, dark.left, dark.top), (GfxColor{255, 255, 255}));
    EXPECT_EQ(PixelAt(&view, dark.left + 3, dark.top + 3), (GfxColor{0, 0, 0}));
    ASSERT_EQ(Command(&view, kCmdSelectPatch, 3), kStatusOk);
    ProcessEvents();
    EXPECT_EQ(PixelAt(&view, light.left, light.top), (GfxColor{0, 0, 0}));
    uint8_t white[3] = {};
    view.GetPatchRGB(3, white);
    EXPECT_EQ(PixelAt(&view, light.left + 3, light.top + 3), (GfxColor{white[0], white[1], white[2]}));
    EXPECT_EQ(PixelAt(&view, dark.left, dark.top), (GfxColor{0, 0, 0}));
    // Outside the patches: empty read-out, no selection.
    ASSERT_EQ(view.SelectPatch(7), kStatusOk);
    EXPECT_EQ(view.GetSelection(), -1);
    view.GetItemText(view.GetValueItem(), text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(ColorDialogs, RGBCacheStopsAt25000Patches)
{
    auto colour = [](int32_t i) { return std::vector<double>{double(i % 256), 10, 20}; };
    OpenView<TViewColorDlg> small(MakeDocument(kColorRGB, kColorRGBCacheLimit, 250, colour));
    EXPECT_TRUE(small.view.HasRGBCache());
    OpenView<TViewColorDlg> large(MakeDocument(kColorRGB, kColorRGBCacheLimit + 1, 250, colour));
    EXPECT_FALSE(large.view.HasRGBCache());
    uint8_t rgb[3] = {};
    ASSERT_EQ(large.view.GetPatchRGB(25000, rgb), kStatusOk);
    EXPECT_EQ(rgb[0], 25000 % 256);
    EXPECT_EQ(rgb[2], 20);
}

TEST_F(ColorDialogs, PlaneViewCommand)
{
    OpenView<TViewColorDlg> cmyk(MakeDocument(kColorCMYK, 4, 2, [](int32_t i) {
        return std::vector<double>{double(i * 20), 0, 0, 0};
    }));
    EXPECT_FALSE(Enabled(&cmyk.view, kCmdPlaneView));
    OpenView<TViewColorDlg> lab(GreyLabDocument(6, 3));
    ASSERT_TRUE(Enabled(&lab.view, kCmdPlaneView));
    GfxRect cell{};
    lab.view.GetPatchRect(5, &cell);
    ASSERT_EQ(Command(&lab.view, kCmdPlaneView, 0), kStatusOk);
    ASSERT_TRUE(lab.view.IsPlaneView());
    GfxRect square{};
    ASSERT_EQ(lab.view.GetPatchRect(5, &square), kStatusOk);
    EXPECT_EQ(square.right - square.left, kPlaneSquareSize);
    EXPECT_EQ(lab.view.PatchAtPoint(GfxMakePoint(square.left + 3, square.top + 3)), 5);
    ProcessEvents();
    ASSERT_EQ(Command(&lab.view, kCmdPlaneView, 0), kStatusOk);
    EXPECT_FALSE(lab.view.IsPlaneView());
    GfxRect again{};
    lab.view.GetPatchRect(5, &again);
    EXPECT_EQ(again, cell);
    // The idle command answers at once.
    EXPECT_EQ(Command(&lab.view, kCmdColorIgnore, 0), kStatusOk);
}

namespace {

// The platform's key state with Alt held or not.
class AltKey : public PlatformServices {
public:
    bool IsKeyDown(int key) override { return held && (key == 8 || key == 13); }
    bool held = false;
};

} // namespace

TEST_F(ColorDialogs, ResizingGrowsTheGridAndAltDropsTheAspect)
{
    PlatformServices* previous = &Platform();
    AltKey keys;
    PlatformInstall(&keys);
    {
        OpenView<TViewColorDlg> open(GreyLabDocument(12, 3)); // 4 x 3 cells
        TViewColorDlg& view = open.view;
        const GfxRect item = view.GetGridItemRect();
        GfxRect window{};
        view.GetClientRect(&window);
        const int32_t width = window.right - window.left, height = window.bottom - window.top;
        // The caption and the read-out line under the grid.
        GfxRect caption{}, readOut{};
        view.GetItemRect(2, &caption);
        view.GetItemRect(3, &readOut);
        ASSERT_GE(caption.top, item.bottom);
        ASSERT_EQ(view.ResizeClamped(GfxMakePoint(width + 60, height + 40)), kStatusOk);
        GfxRect grown = item;
        grown.right = int16_t(grown.right + 60);
        grown.bottom = int16_t(grown.bottom + 40);
        EXPECT_EQ(view.GetGridItemRect(), grown);
        // They go down with the bottom edge, keep their gap under the grid
        // and take the new width; a second resize moves them on from there.
        for (const auto& [number, before] : {std::pair<int16_t, GfxRect>{2, caption}, {3, readOut}}) {
            GfxRect after{};
            view.GetItemRect(number, &after);
            EXPECT_EQ(after.top, before.top + 40) << number;
            EXPECT_EQ(after.bottom, before.bottom + 40) << number;
            EXPECT_EQ(after.left, before.left) << number;
            EXPECT_EQ(after.right, before.right + 60) << number;
        }
        EXPECT_TRUE(view.KeepsAspect());
        const GfxRect& grid = view.GetGridRect();
        EXPECT_NEAR((grid.right - grid.left) * 3 / 4.0, grid.bottom - grid.top, 1.0);
        keys.held = true;
        ASSERT_EQ(view.ResizeClamped(GfxMakePoint(width + 80, height + 40)), kStatusOk);
        EXPECT_FALSE(view.KeepsAspect());
        EXPECT_EQ(view.GetGridRect(), view.GetGridItemRect());
        GfxRect last{};
        view.GetItemRect(3, &last);
        EXPECT_EQ(last.top, readOut.top + 40);
        EXPECT_EQ(last.right, readOut.right + 80);
    }
    PlatformInstall(previous);
}

TEST_F(ColorDialogs, SpectralPatchesAndViewingWhite)
{
    // A reflectance of 1.0 in every band is the white of the illuminant,
    // with or without one set, and reads as L* 100 (within a code: the
    // integrated white and the tabulated one differ in the fourth digit).
    auto* spectral = new THandleTC();
    ASSERT_EQ(spectral->Create(0, 2, 2, kColorSpkt), kStatusOk);
    Spectrum white{};
    white.fill(1.0);
    ASSERT_EQ(spectral->SetSpectrum(0, white.data()), kStatusOk);
    TBasicColorDlg view;
    view.SetDocument(spectral);
    const double labWhite[kColorValueChannels] = {100, 0, 0};
    uint8_t expected[3] = {}, rgb[3] = {};
    ASSERT_EQ(view.ColorToRGB(kColorLab, labWhite, expected), kStatusOk);
    ASSERT_EQ(view.GetPatchRGB(0, rgb), kStatusOk);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], expected[c], 1);
    view.SetIlluminant(&kIlluminantD65);
    view.PrepareSpectralDisplay();
    ASSERT_EQ(view.GetPatchRGB(0, rgb), kStatusOk);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], expected[c], 1);
    char text[256] = {};
    ASSERT_EQ(view.GetPatchValueText(0, text, sizeof text), kStatusOk);
    EXPECT_STREQ(text, "A1    100.0   0.0   0.0");

    // Command 1119: under a D65 viewing white the D65 white shows as white,
    // and the D50 white turns bluish; null returns to D50.
    TBasicColorDlg lab;
    lab.SetDocument(MakeDocument(kColorXYZ, 1, 1, [](int32_t) { return std::vector<double>{95.047, 100, 108.883}; }));
    const double d65[3] = {95.047, 100, 108.883};
    ASSERT_EQ(Command(&lab, kCmdViewingWhite, reinterpret_cast<intptr_t>(d65)), kStatusOk);
    ASSERT_EQ(lab.GetPatchRGB(0, rgb), kStatusOk);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], expected[c], 1);
    ASSERT_EQ(Command(&lab, kCmdViewingWhite, 0), kStatusOk);
    ASSERT_EQ(lab.GetPatchRGB(0, rgb), kStatusOk);
    EXPECT_GT(rgb[2], rgb[0]);
}

// The read-out writes every value apart, from the name and from the next
// value, also where a value fills its width; ordinary values keep their look.
TEST_F(ColorDialogs, ReadoutKeepsEveryValueApart)
{
    const struct {
        const char* name;
        ColorDataType space;
        std::vector<double> values;
        const char* expected;
    } cases[] = {
        {"ordinary Lab", kColorLab, {65.7, -1.6, 5.4}, "A1     65.7  -1.6   5.4"},
        {"ordinary densities", kColorDens, {0, 0.5, 1.25, 2}, "A1    0.00 0.50 1.25 2.00"},
        {"negative density", kColorDens, {0, -2, 1.5, 12}, "A1    0.00 -2.00 1.50 12.00"},
        {"exponent after a fixed value", kColorLab, {87.1, 2.35e85, 0}, "A1     87.1 2.35e+85   0.0"},
        {"exponent first, then a full width", kColorLab, {6.11e8, -100, 5}, "A1   6.11e+08 -100.0   5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenView<TBasicColorDlg> open(MakeDocument(c.space, 2, 2, [&](int32_t) { return c.values; }));
        ASSERT_EQ(open.view.SelectPatch(0), kStatusOk);
        char text[256] = {};
        open.view.GetItemText(open.view.GetValueItem(), text, sizeof text);
        EXPECT_STREQ(text, c.expected);
    }
    // A name as wide as its field is followed by a blank before a value that
    // fills its own.
    THandleTC* named = MakeDocument(kColorLab, 1, 1, [](int32_t) { return std::vector<double>{6.11e8, 0, 0}; });
    ASSERT_EQ(named->SetPatchName(0, "GREY5"), kStatusOk);
    OpenView<TBasicColorDlg> open(named);
    ASSERT_EQ(open.view.SelectPatch(0), kStatusOk);
    char text[256] = {};
    open.view.GetItemText(open.view.GetValueItem(), text, sizeof text);
    EXPECT_STREQ(text, "GREY5 6.11e+08   0.0   0.0");
}

// Whatever changes a document's cells (a new row length, patches added or
// removed), the next update lays the grid out as a view opened on that
// layout does: cells of the same size, the grid centred the same way.
TEST_F(ColorDialogs, AnUpdateLaysTheGridOutForTheCellsItReads)
{
    auto grey = [](int32_t i) { return std::vector<double>{double(i % 100), 0, 0}; };
    const struct {
        const char* name;
        int32_t count, rowLength;
        std::function<void(THandleTC*)> change;
    } cases[] = {
        {"longer rows", 60, 20, [](THandleTC* d) { DataSetSetRowLength(d->GetDataSet(), 6); }},
        {"shorter rows", 60, 6, [](THandleTC* d) { DataSetSetRowLength(d->GetDataSet(), 20); }},
        {"patches removed", 60, 6, [](THandleTC* d) { DataSetSetCount(d->GetDataSet(), 12); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenView<TViewColorDlg> changed(MakeDocument(kColorLab, c.count, c.rowLength, grey));
        c.change(static_cast<THandleTC*>(changed.view.GetDocument()));
        ASSERT_EQ(Command(&changed.view, kCmdColorRefresh, 0), kStatusOk);
        ProcessEvents();
        OpenView<TViewColorDlg> fresh(changed.view.GetDocument()->Clone());
        ASSERT_EQ(changed.view.GetGridItemRect(), fresh.view.GetGridItemRect());
        EXPECT_EQ(changed.view.GetGridRect(), fresh.view.GetGridRect());
        GfxRect a{}, b{};
        const int32_t last = fresh.view.GetPatchCount() - 1;
        ASSERT_EQ(changed.view.GetPatchRect(last, &a), kStatusOk);
        ASSERT_EQ(fresh.view.GetPatchRect(last, &b), kStatusOk);
        EXPECT_EQ(a, b);
    }
}

// The read-out shows the values the selected patch has now: after a change
// that invalidates the patch (command 1118, as measuring and scripts send
// it), and nothing once the patch has gone with its document.
TEST_F(ColorDialogs, TheReadoutFollowsTheSelectedPatchsValues)
{
    OpenView<TViewColorDlg> open(GreyLabDocument(4, 2));
    TViewColorDlg& view = open.view;
    ASSERT_EQ(view.SelectPatch(1), kStatusOk);
    auto readout = [&view] {
        char text[256] = {};
        view.GetItemText(view.GetValueItem(), text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(readout(), "A2     33.3   0.0   0.0");
    ColorValue green{};
    green.type = kColorLab;
    green.values[0] = 50, green.values[1] = -60, green.values[2] = 60;
    ASSERT_EQ(view.GetDocument()->SetColor(1, green), kStatusOk);
    ASSERT_EQ(Command(&view, kCmdInvalidatePatch, 1), kStatusOk);
    EXPECT_EQ(readout(), "A2     50.0 -60.0  60.0");
    // Another patch changing leaves the read-out alone.
    ASSERT_EQ(view.GetDocument()->SetColor(2, green), kStatusOk);
    ASSERT_EQ(Command(&view, kCmdInvalidatePatch, 2), kStatusOk);
    EXPECT_EQ(readout(), "A2     50.0 -60.0  60.0");
    // No document, or one without the patch: nothing is read out.
    THandleColor* kept = view.GetDocument()->Clone();
    ASSERT_EQ(view.SetDocument(nullptr), kStatusCancelled);
    EXPECT_EQ(readout(), "");
    ASSERT_EQ(view.SetDocument(GreyLabDocument(1, 1)), kStatusOk);
    EXPECT_EQ(readout(), "");
    // The patch back, its values back.
    ASSERT_EQ(view.SetDocument(kept), kStatusOk);
    EXPECT_EQ(readout(), "A2     50.0 -60.0  60.0");
}

namespace {

// The platform's cursor, where the test puts it.
class PlacedCursor : public PlatformServices {
public:
    PlacedCursor() : previous_(&Platform()) { PlatformInstall(this); }
    ~PlacedCursor() override { PlatformInstall(previous_); }
    void CursorPosition(int32_t* x, int32_t* y) override
    {
        *x = GfxPointH(at);
        *y = GfxPointV(at);
    }
    GfxPoint at = 0;

private:
    PlatformServices* previous_;
};

} // namespace

// A press on one patch that the window handles after the mouse has gone on
// to another: the patch pressed is selected.
TEST_F(ColorDialogs, APressSelectsThePatchPressedWhereverTheMouseIsWhenItIsHandled)
{
    OpenView<TBasicColorDlg> open(GreyLabDocument(4, 2));
    TBasicColorDlg& view = open.view;
    view.SetMouseEvents(true);  // as the document windows take the mouse
    PlacedCursor cursor;
    GfxRect first{}, last{};
    view.GetPatchRect(0, &first);
    view.GetPatchRect(3, &last);
    QWidget* window = WindowWidgetOf(&view);
    const QPoint pressed((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    QPointingDevice device("queued mouse", 101, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                           QInputDevice::Capability::Position, 1, 3);
    QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, pressed, window->mapToGlobal(pressed),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, &device));
    cursor.at = view.LocalToGlobal(GfxMakePoint((last.left + last.right) / 2, (last.top + last.bottom) / 2));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.GetSelection(), 0);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, pressed);
}
