// "Testchart Define" on the test-chart window: the strip layout of the
// patches, the chart pictures with their markers, gaps, bars and ring, the
// result windows, the dialog's field rules, and the definition and settings
// files, answered through the framework's hooks.
#include "AppearanceTestSupport.h"

#include "app/documents/DocumentFunctions.h"
#include "app/documents/FilterBindings.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Pixels/PixelEncoding.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "filters/Charts/CalibrationBorder.h"
#include "filters/Charts/DefineStripsFilter.h"
#include "filters/DocumentWindowOps.h"
#include "foundation/Objects/KelEvent.h"
#include "support/TempFolder.h"
#include "ui/Dialogs/Alerts.h"
#include "ui/Files/FileDialogs.h"

#include <QCoreApplication>
#include <QPointer>

#include <lcms2.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace appearance_test;

namespace {

// Sent to a chart window, this command opens the strip dialog and comes back with kStatusCancelled
// while the dialog waits. The run itself happens later, when item 1 (OK) is hit on the filter.
constexpr int32_t kDefineStrips = 1442;

// The command is narrowed to 16 bits on the way, so an id must fit an int16_t; 1442 and 1140, the
// two sent here, do. The status comes back unchanged for the caller to check.
StatusCode StripSend(TKelObject* window, int32_t command, intptr_t argument = 0)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

// Answers every file dialog with the next path of the list (none: cancel)
// and keeps the titles asked.
struct FileAnswers {
    // The hook goes in first and the lists are emptied after it, so a test must create the object
    // before it fills paths; paths set earlier would be lost.
    FileAnswers() : previous(UiSetFileDialogHook(Answer)) { paths.clear(), titles.clear(); }
    // Putting the former hook back keeps the canned answers from reaching a later test, also when
    // a failed ASSERT leaves the test early.
    ~FileAnswers() { UiSetFileDialogHook(previous); }
    static bool Answer(const UiFileDialogRequest& request, UiFileDialogAnswer* answer)
    {
        // The title is noted before the list is looked at, so a dialog that ends in a cancel
        // counts as asked too. ACancelledDefinitionSaveDoesNotFailTheRun relies on this: no path
        // is given, yet one title must be there.
        titles.push_back(request.title);
        if (paths.empty()) return false;
        answer->path = paths.front();
        // A path serves for one dialog. A test that saves and then loads the same file has to fill
        // the list again in between.
        paths.erase(paths.begin());
        return true;
    }
    // Static because the hook is a plain function with no object to work on; the lists are
    // therefore shared by all instances, and a second instance alive at the same time would empty
    // the first one's.
    static inline std::vector<std::string> paths;
    static inline std::vector<std::string> titles;
    UiFileDialogHook previous;
};

// Binary mode keeps "\r\n" and lone "\r" as they are in the file, which the tests compare byte for
// byte. A file that cannot be opened gives an empty string, the same as an empty file.
std::string StripReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first window with exactly this title, or nullptr. The result is used both to find a result
// window and to prove that one exists, so callers assert on it before they go on.
TTestChartDialog* WindowTitled(const std::string& title)
{
    for (TTestChartDialog* window : OpenChartWindows())
        if (TitleOf(window) == title) return window;
    return nullptr;
}

// The order is that of OpenChartWindows, and ResultWindowsAreTitledByChartCountAndDevice compares
// the whole list, so it checks the order of the result windows as well as their names.
std::vector<std::string> Titles()
{
    std::vector<std::string> titles;
    for (TTestChartDialog* window : OpenChartWindows()) titles.push_back(TitleOf(window));
    return titles;
}

// Fixture for the whole file. A test builds a document, opens the dialog over it with Define,
// changes items, presses OK with ItemHit(nullptr, 1) and then looks up the results by window
// title. GoogleTest builds a new fixture object for each test, so members such as folder do not
// carry over.
class StripCharts : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        InstallFilterBindings();
    }
    // The filter on a new window over the document, waiting for OK.
    TDefineStripsPI* Define(THandleColor* document, TTestChartDialog** windowOut = nullptr)
    {
        // The title "Source" is what the refusal test looks for afterwards: a successful run
        // renames this window to the picture's title, a refused one leaves it.
        TTestChartDialog* window = OpenWindowOn(document, "Source");
        if (windowOut != nullptr) *windowOut = window;
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. A wrong filter type therefore comes back as nullptr, and the tests assert on the
        // pointer before using it.
        EXPECT_EQ(StripSend(window, kDefineStrips), kStatusCancelled);
        auto* filter = dynamic_cast<TDefineStripsPI*>(window->GetFilter());
        EXPECT_NE(filter, nullptr);
        return filter;
    }
    // Sets the text through the filter itself and not through Type. Tests use it where the wanted
    // text should simply stand in the field, for example an invalid one that OK or a read has to
    // judge.
    static void SetText(TDefineStripsPI* filter, int16_t item, const char* text) { filter->SetItemText(item, text); }
    // OK pressed on a layout a run cannot make: one error box in the words
    // given (any words for none), no alert of the framework's behind it,
    // and the dialog still open to correct the values.
    static void ExpectRefusedOnOk(TDefineStripsPI* filter, const std::string& words)
    {
        // Boxes from earlier steps must go first, as the count below has to be exactly one. The
        // box of this refusal stays in the list, so a caller can examine its text after the helper
        // returns.
        MessageBoxes::shown.clear();
        // The refusal comes back as kStatusCancelled, the status of a dialog that is still
        // waiting. An invalid field is different: there OK gives kStatusIllegalArgument and the
        // text "Invalid Value".
        EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusCancelled);
        // A second box would mean that the framework had added its own alert. The ASSERT also
        // guards the [0] accesses that follow.
        ASSERT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_EQ(MessageBoxes::shown[0].kind, 1);
        if (!words.empty()) EXPECT_EQ(MessageBoxes::shown[0].text, words);
        EXPECT_TRUE(filter->IsOpen());
    }
    TempFolder folder;
};

// The status of GetColor is not looked at; the zeroed array makes a failed read come out as 0. Use
// SameColour where a failed read has to count as a mismatch.
double Channel(THandleColor* document, int32_t x, int32_t y, int c)
{
    double values[kColorValueChannels] = {};
    document->GetColor(document->IndexFromPosition(x, y), values);
    return values[c];
}

// Compares the first three channels, enough for the Lab documents it is used on; a fourth channel
// would go unnoticed. The tight default suits colour lists, whose values are copied or converted
// in doubles, while the tests pass 0.6 for pixels of a picture.
bool SameColour(THandleColor* document, int32_t x, int32_t y, const double* expected, double tolerance = 1e-9)
{
    double values[kColorValueChannels] = {};
    if (document->GetColor(document->IndexFromPosition(x, y), values) != kStatusOk) return false;
    for (int c = 0; c < 3; ++c)
        if (std::fabs(values[c] - expected[c]) > tolerance) return false;
    return true;
}

// Inks run from 0 to 100, so four zeros are paper white and k = 100 alone is the black of markers,
// bars and gaps. The expected colours go through ColorConvert, so the tests hold no fixed Lab
// numbers for them.
std::array<double, kColorValueChannels> StripFromCmyk(double c, double m, double y, double k, ColorDataType type)
{
    std::array<double, kColorValueChannels> out{};
    ColorConvert(kColorCMYK, ColorValue{{c, m, y, k}, kColorCMYK}, type, out.data());
    return out;
}

// The pixel of a picture at a point in mm, at the filter's resolution.
int32_t Pixel(double mm, double resolution) { return static_cast<int32_t>(resolution * mm / 25.4 + 0.5); }

// ---- layout ----------------------------------------------------------------------

TEST_F(StripCharts, AStripReaderChartHoldsTheSourceInColumnOrderAndPadsWithWhite)
{
    TTestChartDialog* window = nullptr;
    // 264 patches of 12 columns (22 rows).
    TDefineStripsPI* filter = Define(MakeLabDocument(264, 22), &window);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->DeviceKind(), 1u);
    EXPECT_EQ(Text(filter, kStripItemColumns), "12");
    EXPECT_EQ(Text(filter, kStripItemRows), "25");
    EXPECT_EQ(Text(filter, kStripItemPatchWidth), "13.00");
    EXPECT_EQ(Text(filter, kStripItemPatchHeight), "7.00");
    EXPECT_EQ(Text(filter, kStripItemGap), "1.00");
    EXPECT_EQ(Text(filter, kStripItemCharts), "1");
    // OK replaces the window's document by the chart picture, so the source colours have to be
    // copied before it. The copy belongs to the test, which releases it at the end.
    THandleColor* source = window->GetDocument()->Clone();
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);

    EXPECT_EQ(TitleOf(window), "TIFF.tif");
    TTestChartDialog* listWindow = WindowTitled("Testchart.txt");
    ASSERT_NE(listWindow, nullptr);
    THandleColor* list = listWindow->GetDocument();
    ASSERT_EQ(list->GetWidth(), 12);
    ASSERT_EQ(list->GetHeight(), 25);
    // The first strip: source patches 1 to 25 of the source's column order.
    for (int32_t i = 0; i < 25; ++i) {
        const int32_t from = i; // column-major source: index = column * 22 + row
        // The source has 22 rows and the strip 25, so the strip runs on into the next source
        // column: cell 24 comes from column 24 / 22 = 1, row 24 % 22 = 2.
        EXPECT_DOUBLE_EQ(Channel(list, 0, i, 0), Channel(source, from / 22, from % 22, 0)) << i;
    }
    const auto white = StripFromCmyk(0, 0, 0, 0, kColorLab);
    int32_t whiteCells = 0;
    // The grid has 12 x 25 = 300 cells for 264 patches, so cells 264 to 299 are padding, the last
    // 11 cells of column 10 and all of column 11.
    for (int32_t index = 0; index < 300; ++index) {
        const int32_t x = index / 25, y = index % 25;
        if (index >= 264) {
            EXPECT_TRUE(SameColour(list, x, y, white.data())) << index;
        }
        if (SameColour(list, x, y, white.data())) ++whiteCells;
    }
    // Counting white over the whole grid, and not just in the padding, also shows that no source
    // patch was lost to white: 300 - 264 = 36 and not one more.
    EXPECT_EQ(whiteCells, 36);
    // The strip count is written to the list when there are several charts. With one chart the
    // attribute is absent, whereas the two-chart test below reads "2".
    EXPECT_EQ(DataSetGetAttribute(list->GetDataSet(), "NumberOfStrips", nullptr), nullptr);

    // The picture: its size from the millimetres, the black start and end
    // markers of the first strip, the first patch after the marker's gap.
    THandleColor* picture = window->GetDocument();
    ASSERT_NE(picture->GetImage(), nullptr);
    // At 76.2 dpi there are exactly 3 pixels per mm, and lengths are snapped to whole pixels. The
    // frame line of 0.5 mm is 1.5 pixels, rounded to 2, hence 2/3 mm.
    const double r = 76.2, L = 2.0 / 3;
    const double top = std::round(38 * 3) / 3 + 14, pw = 13, ph = 7, g = 1;
    // 25 patches of 7 mm with 1 mm gaps are 25 x 8 - 1 = 199 mm; the start and end markers add a
    // patch and a gap each, 215 mm in all.
    const double Ha = std::round(((ph + g) * 25 - g) * 3) / 3 + 2 * (g + ph);
    const double Wi = 2 * L + std::round(((pw + g) * 12 - g) * 3) / 3;
    // In numbers: the width is 4/3 + 167 mm, that is 505 pixels, and the height 4/3 + 52 + 14 +
    // 215 mm, that is 847 pixels.
    const double Hi = 2 * L + top + 14 + Ha;
    EXPECT_EQ(picture->GetWidth(), Pixel(Wi, r));
    EXPECT_EQ(picture->GetHeight(), Pixel(Hi, r));
    const auto black = StripFromCmyk(0, 0, 0, 100, kColorLab);
    // x0 is the centre of the first strip, y0 the upper edge of its start marker. Counted in steps
    // of ph + g from y0, the marker is step 0, the patches are steps 1 to 25 and the end marker is
    // step 26.
    const double x0 = L + pw / 2, y0 = L + top;
    EXPECT_TRUE(SameColour(picture, Pixel(x0, r), Pixel(y0 + ph / 2, r), black.data(), 0.6));
    double first[kColorValueChannels] = {};
    source->GetColor(0, first);
    EXPECT_TRUE(SameColour(picture, Pixel(x0, r), Pixel(y0 + ph + g + ph / 2, r), first, 0.6));
    EXPECT_TRUE(SameColour(picture, Pixel(x0, r), Pixel(y0 + 26 * (ph + g) + ph / 2, r), black.data(), 0.6));
    source->Release();
}

TEST_F(StripCharts, AHorizontalDeviceLaysOutAlongRowsAndStacksTwoCharts)
{
    TTestChartDialog* window = nullptr;
    // 40 patches, 8 columns of 5.
    TDefineStripsPI* filter = Define(MakeLabDocument(40, 5), &window);
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 2);
    EXPECT_EQ(filter->DeviceKind(), 2u);
    EXPECT_EQ(Text(filter, kStripItemColumns), "18");
    EXPECT_EQ(Text(filter, kStripItemRows), "5");
    EXPECT_EQ(Text(filter, kStripItemGap), "0.75");
    // Two rows of 18 hold 36 patches, so the 40 patches need a second chart.
    Type(filter, kStripItemRows, "2");
    EXPECT_EQ(Text(filter, kStripItemCharts), "2");
    THandleColor* source = window->GetDocument()->Clone();
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);

    EXPECT_EQ(TitleOf(window), "TIFF_1.tif");
    ASSERT_NE(WindowTitled("TIFF_2.tif"), nullptr);
    TTestChartDialog* listWindow = WindowTitled("Testchart.txt");
    ASSERT_NE(listWindow, nullptr);
    THandleColor* list = listWindow->GetDocument();
    // The list joins the grids of both charts one below the other: 18 wide and 2 x 2 = 4 high,
    // with the last 32 cells white padding.
    ASSERT_EQ(list->GetWidth(), 18);
    ASSERT_EQ(list->GetHeight(), 4);
    EXPECT_STREQ(DataSetGetAttribute(list->GetDataSet(), "NumberOfStrips", ""), "2");
    // Source rows one after the other, along the grid's rows.
    int32_t n = 0;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 8; ++x, ++n) {
            // Patch 39, the last one, is source column 7 of row 4 and lands at gx = 39 % 18 = 3,
            // gy = 39 / 18 = 2, the first row of the second chart.
            const int32_t gx = n % 18, gy = n / 18;
            EXPECT_DOUBLE_EQ(Channel(list, gx, gy, 0), Channel(source, x, y, 0)) << n;
        }
    source->Release();
}

TEST_F(StripCharts, GapsBetweenLightPatchesAreBlackAndBesideDarkOnesWhite)
{
    // Two rows of 18: light, light, dark, light ... along the rows.
    auto* document = new THandleTC;
    ASSERT_EQ(document->Create(18, 2, 36, kColorLab), kStatusOk);
    for (int32_t x = 0; x < 18; ++x)
        for (int32_t y = 0; y < 2; ++y)
            document->SetColor(document->IndexFromPosition(x, y), ColorValue{{x == 2 ? 10.0 : 97.0, 0, 0}, kColorLab});
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(document, &window);
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 2);
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    THandleColor* picture = window->GetDocument();
    const double r = 76.2, L = 2.0 / 3, margin = std::round(17 * 3) / 3.0;
    const double pw = 10, ph = 8, g = 0.75;
    const double y = L + margin + ph / 2;
    const auto black = StripFromCmyk(0, 0, 0, 100, kColorLab);
    const auto white = StripFromCmyk(0, 0, 0, 0, kColorLab);
    // The gap after patch i lies at x0 + (i + 1) pw + i g.
    auto gapPixel = [&](int i) { return Pixel(L + margin + (i + 1) * pw + i * g + g / 2, r); };
    EXPECT_TRUE(SameColour(picture, gapPixel(0), Pixel(y, r), black.data(), 0.6)) << "light | light";
    EXPECT_TRUE(SameColour(picture, gapPixel(1), Pixel(y, r), white.data(), 0.6)) << "light | dark";
    EXPECT_TRUE(SameColour(picture, gapPixel(2), Pixel(y, r), white.data(), 0.6)) << "dark | light";
    // Before a light strip's first patch: the contrast with white is black.
    EXPECT_TRUE(SameColour(picture, Pixel(L + margin - g / 2, r), Pixel(y, r), black.data(), 0.6));
}

TEST_F(StripCharts, ResultWindowsAreTitledByChartCountAndDevice)
{
    // 40 patches in 4 columns: 10 rows make one chart, 5 rows make two. Kind 3 adds a list per
    // chart when there are two, and the list over all charts comes last; kind 5 has just that last
    // one.
    const struct {
        uint32_t kind;
        const char* rows; // patches per chart vertically
        std::vector<std::string> titles; // besides the linked window's
        const char* linked;
    } cases[] = {
        {5, "10", {"Testchart.txt"}, "TIFF.tif"},
        {3, "10", {"Testchart.txt"}, "TIFF.tif"},
        {3, "5", {"Testchart_1.txt", "TIFF_2.tif", "Testchart_2.txt", "Testchart.txt"}, "TIFF_1.tif"},
        {5, "5", {"TIFF_2.tif", "Testchart.txt"}, "TIFF_1.tif"},
    };
    for (const auto& c : cases) {
        TTestChartDialog* window = nullptr;
        TDefineStripsPI* filter = Define(MakeLabDocument(40, 10), &window);
        ASSERT_NE(filter, nullptr);
        Choose(filter, kStripItemDevice, int(c.kind));
        Type(filter, kStripItemRows, c.rows);
        ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk) << c.kind << " " << c.rows;
        EXPECT_EQ(TitleOf(window), c.linked);
        std::vector<std::string> titles = Titles();
        // The first window is the one the dialog was opened on. It now carries the title of the
        // first picture, which is checked separately as linked.
        titles.erase(titles.begin()); // the source window
        // Kind 3 with one chart: the chart list under "Testchart.txt" holds one chart's cells.
        EXPECT_EQ(titles, c.titles) << c.kind << " " << c.rows;
        if (c.kind == 3 && std::string(c.rows) == "10") {
            THandleColor* chartList = WindowTitled("Testchart.txt")->GetDocument();
            EXPECT_EQ(chartList->GetWidth(), 4);
            EXPECT_EQ(chartList->GetHeight(), 10);
        }
        // The next case compares the full list of open windows, so leftovers of this one would
        // make it fail.
        CloseAllDocumentWindows();
    }
}

TEST_F(StripCharts, TooManyChartsAndSpectraFailAndTheDocumentKeepsItsSource)
{
    {
        TTestChartDialog* window = nullptr;
        TDefineStripsPI* filter = Define(MakeLabDocument(100, 10), &window);
        ASSERT_NE(filter, nullptr);
        Choose(filter, kStripItemDevice, 5);
        // One patch per chart turns 100 patches into 100 charts, one more than the limit of 99, so
        // this is the smallest layout that is refused.
        Type(filter, kStripItemColumns, "1");
        Type(filter, kStripItemRows, "1");
        EXPECT_EQ(Text(filter, kStripItemCharts), "100");
        ExpectRefusedOnOk(filter, "This layout makes 100 charts, and at most 99 are made in one run: more patches "
                                  "per chart make fewer charts.");
        // A refused run must leave no trace: no picture in the document, the 100 patches still
        // there, the old title and no further window.
        EXPECT_EQ(window->GetDocument()->GetImage(), nullptr);
        EXPECT_EQ(window->GetDocument()->GetCount(), 100);
        EXPECT_EQ(TitleOf(window), "Source");
        EXPECT_EQ(OpenChartWindows().size(), 1u);
        CloseAllDocumentWindows();
    }
    {
        auto* spectral = new THandleTC;
        ASSERT_EQ(spectral->Create(2, 2, 4, kColorSpkt), kStatusOk);
        TTestChartDialog* window = nullptr;
        TDefineStripsPI* filter = Define(spectral, &window);
        ASSERT_NE(filter, nullptr);
        // Spectral patches are refused with a failure status; which one is left open here, as the
        // point is that the document keeps its type and gets no picture.
        EXPECT_NE(filter->ItemHit(nullptr, 1), kStatusOk);
        EXPECT_EQ(window->GetDocument()->GetColorDataType(), kColorSpkt);
        EXPECT_EQ(window->GetDocument()->GetImage(), nullptr);
        EXPECT_EQ(OpenChartWindows().size(), 1u);
    }
}

TEST_F(StripCharts, APictureBeyondSixteenBitPositionsIsRefusedBeforeAnythingIsMade)
{
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(MakeLabDocument(40, 10), &window);
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 5);
    // About 45 mm at 20000 dpi: beyond 32767 pixels. The refusal names the
    // limit (not "Internal error") and the side beyond it, and the dialog
    // stays with the resolution typed.
    SetText(filter, kStripItemResolution, "20000");
    // The 35040 come from lengths rounded to pixels one by one at 787.4 pixels per mm: 2 x 394 for
    // the frame line, 2 x 5512 for the margins of 7 mm, and 23228 for four patches of 7 mm with
    // three gaps of 0.5 mm.
    ExpectRefusedOnOk(filter, "The chart picture would be 35040 pixels wide at 20000.00 dpi, and a picture has at "
                              "most 32767 pixels in each direction: a smaller patch width, gap or resolution, or "
                              "fewer columns, make it fit.");
    EXPECT_EQ(Text(filter, kStripItemResolution), "20000");
    EXPECT_EQ(window->GetDocument()->GetImage(), nullptr);
    EXPECT_EQ(OpenChartWindows().size(), 1u);
    CloseAllDocumentWindows();

    // Strips of more patches than a chart list holds: the limit of a set.
    filter = Define(MakeLabDocument(40, 10), &window);
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 5);
    // 200 x 200 asks for 40000 cells in one chart although there are just 40 patches: the size of
    // the grid counts, not the number of colours to place.
    Type(filter, kStripItemColumns, "200");
    Type(filter, kStripItemRows, "200");
    std::string words;
    // The expected words are taken from the status itself, so the test follows a change of that
    // text and still shows that this status was the reason.
    ASSERT_TRUE(UiStatusWords(kStatusTooManyPatches, &words));
    ExpectRefusedOnOk(filter, words);
    EXPECT_EQ(window->GetDocument()->GetImage(), nullptr);
    EXPECT_EQ(OpenChartWindows().size(), 1u);
}

// The X-Rite preset over 24 patches with the columns fixed and a patch width
// of 3000 mm typed: four columns make a picture of some 36 000 pixels at
// 76.2 dpi.
// OK clicked says so in one error box that names the width (no alert of
// 20739 behind it) and leaves the dialog with the width typed; the width
// corrected, OK makes the chart.
TEST_F(StripCharts, AWidthBeyondAnyPictureIsSaidOnOkAndCanBeCorrected)
{
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(MakeLabDocument(24, 6), &window);
    ASSERT_NE(filter, nullptr);
    // With a free count the wider patch would reduce the number of columns instead; fixing it
    // keeps the four columns, so the width of the chart has to grow.
    Click(filter, kStripItemFixedColumns);
    Type(filter, kStripItemPatchWidth, "3000");
    QTest::keyClick(ItemWidget(filter, kStripItemPatchWidth), Qt::Key_Tab);
    // Four patches and three gaps: 4 x 3000 + 3 x 1 = 12003 mm. At 3 pixels per mm that is 36009
    // pixels, and the frame line adds 2 x 2, which gives the 36013 of the message.
    EXPECT_EQ(Text(filter, kStripItemChartWidth), "12003.00");
    MessageBoxes::shown.clear();
    // A dialog that closed would be gone: only its window is looked at first.
    const QPointer<QWidget> dialog = UiWidgetOfHandle(filter->GetWindow());
    Click(filter, 1);
    // These must be ASSERTs: with the dialog closed, the reads through filter further down would
    // use an object that may no longer exist.
    ASSERT_FALSE(dialog.isNull());
    ASSERT_TRUE(dialog->isVisible());
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(MessageBoxes::shown[0].kind, 1);
    EXPECT_EQ(MessageBoxes::shown[0].text,
              "The chart picture would be 36013 pixels wide at 76.20 dpi, and a picture has at most 32767 pixels in "
              "each direction: a smaller patch width, gap or resolution, or fewer columns, make it fit.");
    ASSERT_TRUE(filter->IsOpen());
    EXPECT_EQ(Text(filter, kStripItemPatchWidth), "3000");
    EXPECT_EQ(window->GetDocument()->GetImage(), nullptr);
    EXPECT_EQ(window->GetDocument()->GetCount(), 24);

    // Now the chart is 4 x 13 + 3 = 55 mm wide, far below the limit, and the same dialog must run
    // without having to be opened again.
    Type(filter, kStripItemPatchWidth, "13");
    QTest::keyClick(ItemWidget(filter, kStripItemPatchWidth), Qt::Key_Tab);
    MessageBoxes::shown.clear();
    // The dialog goes once it has run: only its window is looked at then.
    Click(filter, 1);
    EXPECT_TRUE(MessageBoxes::shown.empty());
    // Whether the closed dialog is destroyed at once or merely hidden is left open; both count as
    // gone.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    ASSERT_NE(window->GetDocument()->GetImage(), nullptr);
    EXPECT_LE(window->GetDocument()->GetWidth(), 32767);
}

// A patch width of 1e19 mm (the field takes lengths below 1e20) typed, Tab,
// then Accurate: no picture holds such a length, and at that size there is
// no grid of pixels left to snap to, so Accurate leaves it as typed. With the
// count free no column fits and the layout is refused at once; with the
// count fixed the chart grows with it, and OK refuses the picture before
// anything is made.
TEST_F(StripCharts, APatchWidthBeyondAnyPictureIsKeptAsTypedAndRefused)
{
    const auto typeWidth = [](TDefineStripsPI* filter) {
        Type(filter, kStripItemPatchWidth, "1e19");
        QTest::keyClick(ItemWidget(filter, kStripItemPatchWidth), Qt::Key_Tab);
    };
    // Reads the field back as a number, so the comparison with 1e19 does not depend on how the
    // field writes such a large value.
    const auto width = [](TDefineStripsPI* filter, int16_t item) {
        double value = 0;
        EXPECT_TRUE(filter->ReadRealItem(&value, item)) << Text(filter, item);
        return value;
    };
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(MakeLabDocument(24, 6), &window);
    ASSERT_NE(filter, nullptr);
    typeWidth(filter);
    // The columns are free here, and with patches this wide not even one fits, so the count falls
    // to 0 and the layout has become invalid.
    EXPECT_EQ(Text(filter, kStripItemColumns), "0");
    MessageBoxes::shown.clear();
    Click(filter, kStripItemAccurate);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(MessageBoxes::shown[0].text, "Invalid Value");
    EXPECT_EQ(width(filter, kStripItemPatchWidth), 1e19);
    EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusIllegalArgument);

    // Second half: a preset that is valid again, then the count fixed before the width is typed,
    // so that the count cannot drop to 0 as before.
    Choose(filter, kStripItemDevice, 5);
    filter->ItemHit(nullptr, kStripItemFixedColumns);
    const std::string columns = Text(filter, kStripItemColumns);
    typeWidth(filter);
    MessageBoxes::shown.clear();
    Click(filter, kStripItemAccurate);
    EXPECT_TRUE(MessageBoxes::shown.empty());
    EXPECT_EQ(Text(filter, kStripItemColumns), columns);
    EXPECT_EQ(width(filter, kStripItemPatchWidth), 1e19);
    // Several columns of 1e19 mm each must come to more than one patch width, which shows that the
    // chart width was recomputed and not cut off.
    EXPECT_GT(width(filter, kStripItemChartWidth), 1e19);
    // The pixel count in this message is a huge number, so any wording is accepted here and the
    // next line checks just the part after the number.
    ExpectRefusedOnOk(filter, "");
    EXPECT_NE(MessageBoxes::shown[0].text.find(" pixels wide at 76.20 dpi"), std::string::npos);
    EXPECT_EQ(width(filter, kStripItemPatchWidth), 1e19);
    EXPECT_EQ(window->GetDocument()->GetImage(), nullptr);
    EXPECT_EQ(OpenChartWindows().size(), 1u);
}

// ---- calibration ring ------------------------------------------------------------

TEST_F(StripCharts, TheCalibrationRingRunsCyanMagentaYellowBlackGreyAndComesOffAgain)
{
    THandleTC* document = MakeLabDocument(12, 3); // 4 x 3
    THandleColor* before = document->Clone();
    ASSERT_EQ(AddCalibrationBorder(document), kStatusOk);
    // The ring adds one patch on each side: 4 x 3 becomes 6 x 5.
    ASSERT_EQ(document->GetWidth(), 6);
    ASSERT_EQ(document->GetHeight(), 5);
    // The ring's colour number is the position along the side modulo 5, starting from 0 at the top
    // and at the left. In the row of six, position 5 is therefore cyan again, so all four corners
    // come out cyan here.
    std::array<double, kColorValueChannels> ring[5];
    for (int k = 0; k < 5; ++k) ASSERT_EQ(CalibrationColor(k, kColorLab, ring[k].data()), kStatusOk);
    const auto cyan = StripFromCmyk(100, 0, 0, 0, kColorLab), magenta = StripFromCmyk(0, 100, 0, 0, kColorLab);
    EXPECT_TRUE(SameColour(document, 0, 0, cyan.data()));
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(SameColour(document, i, 0, ring[i % 5].data())) << i;
        EXPECT_TRUE(SameColour(document, i, 4, ring[i % 5].data())) << i;
    }
    // Rows 0 and 4 were covered by the loop above, corners included, so the sides need rows 1 to
    // 3: magenta, yellow and black.
    for (int32_t j = 1; j <= 3; ++j) {
        EXPECT_TRUE(SameColour(document, 0, j, ring[j % 5].data())) << j;
        EXPECT_TRUE(SameColour(document, 5, j, ring[j % 5].data())) << j;
    }
    // Cyan and magenta are checked against their inks as well, because the ring loops compare with
    // CalibrationColor and would not notice a wrong order there.
    EXPECT_TRUE(SameColour(document, 0, 1, magenta.data()));
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 3; ++y) {
            double inner[kColorValueChannels] = {};
            before->GetColor(before->IndexFromPosition(x, y), inner);
            EXPECT_TRUE(SameColour(document, x + 1, y + 1, inner)) << x << "," << y;
        }
    ASSERT_EQ(RemoveCalibrationBorder(document), kStatusOk);
    ASSERT_EQ(document->GetWidth(), 4);
    ASSERT_EQ(document->GetHeight(), 3);
    ASSERT_EQ(document->GetCount(), 12);
    for (int32_t i = 0; i < 12; ++i) {
        double a[kColorValueChannels] = {}, b[kColorValueChannels] = {};
        before->GetColor(i, a);
        document->GetColor(i, b);
        // Compared for exact equality: adding and removing the ring may move the values but must
        // not convert or round them. Reading by plain index also checks that the storage order is
        // the old one.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(a[c], b[c]) << i;
    }
    // Only chart documents take a ring.
    auto* picture = new THandlePict;
    EXPECT_EQ(AddCalibrationBorder(picture), kStatusIllegalArgument);
    EXPECT_EQ(AddCalibrationBorder(nullptr), kStatusIllegalArgument);
    picture->Release();
    // This document was not put into a window, so the test releases it itself, together with the
    // copy.
    before->Release();
    document->Release();
}

TEST_F(StripCharts, WithTheCalibrationFrameTheListGrowsAndThePictureShowsTheRing)
{
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(MakeLabDocument(12, 3), &window);
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 5);
    // Hitting the item ticks the calibration frame. The 4 x 3 patches then take 6 x 5 cells, in
    // the list as well as in the picture.
    filter->ItemHit(nullptr, kStripItemCalibrFrame);
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    TTestChartDialog* listWindow = WindowTitled("Testchart.txt");
    ASSERT_NE(listWindow, nullptr);
    EXPECT_EQ(listWindow->GetDocument()->GetWidth(), 6);
    EXPECT_EQ(listWindow->GetDocument()->GetHeight(), 5);
    // The ring's first patch sits at the array's corner, inside the margins.
    THandleColor* picture = window->GetDocument();
    const double r = 76.2, L = 2.0 / 3;
    const auto cyan = StripFromCmyk(100, 0, 0, 0, kColorLab), magenta = StripFromCmyk(0, 100, 0, 0, kColorLab);
    // Measured from the outer edge: the frame line, a margin of 7 mm at the left or 14 mm at the
    // top, then half a patch of 7 mm. The second ring patch lies one step of 7 + 0.5 mm lower.
    EXPECT_TRUE(SameColour(picture, Pixel(L + 7 + 3.5, r), Pixel(L + 14 + 3.5, r), cyan.data(), 0.6));
    EXPECT_TRUE(SameColour(picture, Pixel(L + 7 + 3.5, r), Pixel(L + 14 + 7.5 + 3.5, r), magenta.data(), 0.6));
}

// ---- the dialog's fields ---------------------------------------------------------

TEST_F(StripCharts, TheFieldRules)
{
    TDefineStripsPI* filter = Define(MakeLabDocument(264, 22));
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 5);
    EXPECT_EQ(Text(filter, kStripItemChartWidth), "89.50"); // 12 x 7.5 - 0.5

    // A fixed count: a chart-width edit changes the patch width.
    filter->ItemHit(nullptr, kStripItemFixedColumns);
    EXPECT_FALSE(filter->IsItemWindowEnabled(kStripItemColumns));
    // The width is solved for the patch: (119.5 + 0.5) / 12 - 0.5 = 9.5 mm. The fixed count of 12
    // stays.
    Type(filter, kStripItemChartWidth, "119.5");
    EXPECT_EQ(Text(filter, kStripItemColumns), "12");
    EXPECT_EQ(Text(filter, kStripItemPatchWidth), "9.50");
    // With the patch width fixed as well nothing changes.
    filter->ItemHit(nullptr, kStripItemFixedPatchWidth);
    Type(filter, kStripItemChartWidth, "60");
    EXPECT_EQ(Text(filter, kStripItemColumns), "12");
    EXPECT_EQ(Text(filter, kStripItemPatchWidth), "9.50");
    // A second hit on a tick box clears it, so both fixings are off again for the next step. The
    // patch width stays at 9.5 mm, which is where the 10 mm per column below comes from.
    filter->ItemHit(nullptr, kStripItemFixedPatchWidth);
    filter->ItemHit(nullptr, kStripItemFixedColumns);
    // A free count follows the chart width.
    Type(filter, kStripItemChartWidth, "60");
    EXPECT_EQ(Text(filter, kStripItemColumns), "6"); // (60 + .5) / 10 = 6.05

    // Count fields: digits only, not zero. Real fields: one punctuation.
    int32_t count = 0;
    double real = 0;
    // Each text is read once as a count and once as a real number. A comma serves as the decimal
    // point, an empty field is a valid real 0, and ten digits are too many for a count even though
    // 1234567890 would fit an int32_t.
    const struct {
        const char* text;
        bool countValid;
        bool realValid;
        double realValue;
    } fields[] = {
        {"12", true, true, 12}, {"12a", false, false, 0}, {"0", false, true, 0}, {"-5", false, true, -5},
        {"7,5", false, true, 7.5}, {"1.2.3", false, false, 0}, {"", false, true, 0}, {"1234567890", false, true, 1234567890},
    };
    for (const auto& f : fields) {
        SetText(filter, kStripItemColumns, f.text);
        EXPECT_EQ(filter->ReadCountItem(&count, kStripItemColumns), f.countValid) << f.text;
        SetText(filter, kStripItemPatchWidth, f.text);
        EXPECT_EQ(filter->ReadRealItem(&real, kStripItemPatchWidth), f.realValid) << f.text;
        // The value is compared after failed reads too: "12a" comes right after "12", so the
        // expected 0 shows that a failed read sets the result and does not leave the old 12.
        EXPECT_DOUBLE_EQ(real, f.realValue) << f.text;
    }

    // A patch below one pixel, a negative gap and a bad count are refused by OK.
    Choose(filter, kStripItemDevice, 5);
    // At 3 pixels per mm a patch of 0.3 mm is 0.9 pixel wide, just below the one pixel a patch
    // needs.
    for (const auto& [item, text] : std::vector<std::pair<int16_t, const char*>>{
             {kStripItemPatchWidth, "0.3"}, {kStripItemGap, "-5"}, {kStripItemColumns, "12a"}}) {
        // The preset is chosen again before the bad text goes in, so the refusal can be put down
        // to this field and not to what the previous turn left behind.
        Choose(filter, kStripItemDevice, 5);
        SetText(filter, item, text);
        MessageBoxes::shown.clear();
        EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusIllegalArgument) << text;
        ASSERT_EQ(MessageBoxes::shown.size(), 1u);
        EXPECT_EQ(MessageBoxes::shown[0].text, "Invalid Value");
    }
}

TEST_F(StripCharts, InclFrameAddsTheFrameLineAndTheDeviceMargins)
{
    TDefineStripsPI* filter = Define(MakeLabDocument(264, 22));
    ASSERT_NE(filter, nullptr);
    const double L2 = 4.0 / 3; // 2 snap(0.5) at 3 pixels per mm
    // Kind 1: horizontally the frame alone; vertically the margins and the
    // two marker patches as well.
    filter->ItemHit(nullptr, kStripItemInclFrame);
    char expected[32];
    // 12 x 14 - 1 is the width of the patches alone, 167 mm; with the frame line on both sides the
    // field shows 168.33.
    std::snprintf(expected, sizeof expected, "%.2f", 12 * 14 - 1 + L2);
    EXPECT_EQ(Text(filter, kStripItemChartWidth), expected);
    // 199 mm of patches, 4/3 for the frame line, 38 for the margin, two markers with their gaps
    // (16) and four more patch heights (28) make 282.33, the height of the picture in the first
    // layout test.
    std::snprintf(expected, sizeof expected, "%.2f", 25 * 8 - 1 + L2 + 38 + 2 * 8 + 4 * 7);
    EXPECT_EQ(Text(filter, kStripItemChartHeight), expected);
    // Kind 4: one decimal, the bar margins.
    Choose(filter, kStripItemDevice, 4);
    EXPECT_EQ(Text(filter, kStripItemPatchWidth), "7.0");
    // Choosing another device has cleared the tick set for kind 1, so this hit sets it again and
    // does not remove it.
    filter->ItemHit(nullptr, kStripItemInclFrame);
    std::snprintf(expected, sizeof expected, "%.1f", 18 * 7 + L2 + 2 * 1);
    EXPECT_EQ(Text(filter, kStripItemChartWidth), expected);
    // 176 mm of patches without gaps, the frame line and the two bar margins, which are whole
    // pixels: 122 and 116 thirds of a millimetre. The sum is 256.67, shown as "256.7".
    std::snprintf(expected, sizeof expected, "%.1f", 22 * 8 + L2 + 122.0 / 3 + 116.0 / 3);
    EXPECT_EQ(Text(filter, kStripItemChartHeight), expected);
}

TEST_F(StripCharts, OptimizeRoundsToWholePixelsPerMillimetre)
{
    TDefineStripsPI* filter = Define(MakeLabDocument(264, 22));
    ASSERT_NE(filter, nullptr);
    // 72 dpi are 2.83 pixels per mm, rounded to 3, and 3 x 25.4 = 76.2; 100 dpi give 3.94, so 4
    // and 101.6; 300 dpi give 11.81, so 12 and 304.8. Text that is no number gives 76.20 here, the
    // value of the turn before.
    for (const auto& [typed, shown] : std::vector<std::pair<const char*, const char*>>{
             {"72", "76.20"}, {"100", "101.60"}, {"300", "304.80"}, {"76.2", "76.20"}, {"abc", "76.20"}}) {
        SetText(filter, kStripItemResolution, typed);
        filter->ItemHit(nullptr, kStripItemOptimize);
        EXPECT_EQ(Text(filter, kStripItemResolution), shown) << typed;
    }
    // Reset takes a readable resolution, else says so and shows the stored one.
    SetText(filter, kStripItemResolution, "x");
    MessageBoxes::shown.clear();
    filter->ItemHit(nullptr, kStripItemReset);
    ASSERT_EQ(MessageBoxes::shown.size(), 1u);
    EXPECT_EQ(MessageBoxes::shown[0].text, "Invalid Resolution");
    EXPECT_EQ(Text(filter, kStripItemResolution), "76.20");
}

TEST_F(StripCharts, NumbersAreWrittenAndReadInTheCLocale)
{
    // The German locale writes a decimal comma, so number formatting that followed the locale
    // would show "0,75". When setlocale fails it changes nothing, so the skip has nothing to undo.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    TDefineStripsPI* filter = Define(MakeLabDocument(264, 22));
    // The neutral locale is back before the ASSERT, since a failing ASSERT leaves the function and
    // would hand the German one on to later tests.
    std::setlocale(LC_ALL, "C.UTF-8");
    ASSERT_NE(filter, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    Choose(filter, kStripItemDevice, 2);
    EXPECT_EQ(Text(filter, kStripItemGap), "0.75");
    SetText(filter, kStripItemGap, "0,5");
    double gap = 0;
    EXPECT_TRUE(filter->ReadRealItem(&gap, kStripItemGap));
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_DOUBLE_EQ(gap, 0.5);
}

// ---- files -----------------------------------------------------------------------

TEST_F(StripCharts, TheStripReaderChartWritesItsDefinitionFile)
{
    // The worked example: 18 x 12 patches of 7 x 8 mm, no gap, 76.2 dpi.
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(MakeLabDocument(216, 12), &window);
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 4);
    FileAnswers files;
    const std::string path = folder.File("chart.csv");
    // The definition file is asked for while OK is being handled, so its path has to be ready
    // before the hit.
    FileAnswers::paths = {path};
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    ASSERT_EQ(FileAnswers::titles, std::vector<std::string>{"CSV-File"});
    THandleColor* list = WindowTitled("Testchart.txt")->GetDocument();
    char label[128] = "";
    // 18 x 12 cells hold exactly the 216 patches, so cell (17, 11) is a real patch and not
    // padding. Its label is what the file must name as LastValidPatch, and it is read from the
    // list so that the test does not fix how labels are formed.
    DataSetGetPatchLabel(list->GetDataSet(), list->IndexFromPosition(17, 11), label, sizeof label);
    const std::string expected = std::string("[File]\r\n"
                                             "Application=Tabulist\r\n"
                                             "Version=1\r\n"
                                             "ChartType=Spectral\r\n"
                                             "MeasurementOptics=Remission\r\n"
                                             "DensityStandard=ANSIA\r\n"
                                             "Illumination=D50\r\n"
                                             "Observer=2\r\n"
                                             "Export format file extension=it8\r\n"
                                             "Export-Format=SampleID SampleName Spectrum\r\n"
                                             "ID=CSVChart\r\n"
                                             "ChartSize=1293 1767\r\n"
                                             "[PositionBars]\r\n"
                                             "SmallBarPos=647 352\r\n"
                                             "SmallBarSize=1160 50\r\n"
                                             "LargeBarPos=647 1405\r\n"
                                             "LargeBarSize=1160 70\r\n"
                                             "[InvalidPatch]\r\n"
                                             "LastValidPatch=") +
                                 label +
                                 "\r\n"
                                 "[PatchArray]\r\n"
                                 "PatchArray=18 12\r\n"
                                 "FirstPatchPos=52 433\r\n"
                                 "LastPatchPos=1242 1313\r\n"
                                 "PatchSize=70 80\r\n";
    // The numbers are tenths of a millimetre, and positions are centres. Horizontally the first
    // patch lies at 2/3 + 1 + 3.5 = 5.17 mm, written 52, and the last one 17 x 7 = 119 mm further,
    // written 1242. The chart is 18 x 7 + 2 + 4/3 = 129.33 mm wide, written 1293.
    EXPECT_EQ(StripReadFile(path), expected);
    // An empty label would make both sides of the comparison above agree without saying anything
    // about the last patch.
    EXPECT_FALSE(std::string(label).empty());
    // The picture: 388 x 530 pixels, the position bars black.
    THandleColor* picture = window->GetDocument();
    EXPECT_EQ(picture->GetWidth(), 388);
    EXPECT_EQ(picture->GetHeight(), 530);
    const auto black = StripFromCmyk(0, 0, 0, 100, kColorLab);
    // The two points are the bar centres of the file, 64.7 mm across and 35.2 and 140.5 mm down,
    // so file and picture are shown to agree.
    EXPECT_TRUE(SameColour(picture, Pixel(64.6, 76.2), Pixel(35.2, 76.2), black.data(), 0.6));
    EXPECT_TRUE(SameColour(picture, Pixel(64.6, 76.2), Pixel(140.5, 76.2), black.data(), 0.6));
}

// At a millionth of a dot per inch a pixel is 25.4 km, so 18 patches of one
// pixel make a chart of more tenths of a millimetre than the definition's
// integers count: no definition is asked for or written (the chart itself is
// refused as wider than its limit).
TEST_F(StripCharts, ADefinitionItsIntegersCannotStateIsNotWritten)
{
    TDefineStripsPI* filter = Define(MakeLabDocument(216, 12));
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 4);
    // Both counts are fixed before the sizes are typed; otherwise the edits that follow would
    // change the 18 x 12 layout.
    filter->ItemHit(nullptr, kStripItemFixedColumns);
    filter->ItemHit(nullptr, kStripItemFixedRows);
    Type(filter, kStripItemResolution, "0.000001");
    // 18 x 25 400 000 mm are 4 572 000 000 tenths of a millimetre, more than twice the 2 147 483
    // 647 that a 32-bit integer holds.
    Type(filter, kStripItemPatchWidth, "25400000");
    Type(filter, kStripItemPatchHeight, "25400000");
    Type(filter, kStripItemGap, "0");
    FileAnswers files;
    // A path is on offer although no dialog is expected. Had the run asked after all, the file
    // would have been written and both checks below would notice.
    FileAnswers::paths = {folder.File("chart.csv")};
    EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusIllegalArgument);
    EXPECT_TRUE(FileAnswers::titles.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("chart.csv")));
}

TEST_F(StripCharts, ACancelledDefinitionSaveDoesNotFailTheRun)
{
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(MakeLabDocument(216, 12), &window);
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 4);
    // No path is given, so the save dialog is answered with a cancel. The single title shows that
    // it was asked, and the run still has to finish and rename the window.
    FileAnswers files;
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    EXPECT_EQ(FileAnswers::titles.size(), 1u);
    EXPECT_EQ(TitleOf(window), "TIFF.tif");
}

TEST_F(StripCharts, SettingsSavedAndLoadedRestoreEveryField)
{
    TDefineStripsPI* filter = Define(MakeLabDocument(264, 22));
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 3);
    SetText(filter, kStripItemResolution, "101.6");
    SetText(filter, kStripItemPatchWidth, "8.5");
    SetText(filter, kStripItemGap, "0.25");
    filter->ItemHit(nullptr, kStripItemFixedRows);
    filter->ItemHit(nullptr, kStripItemCalibrFrame);
    // Update recomputes the fields from the texts set directly above, so the texts noted next are
    // those of a consistent layout and can be compared one by one after the load.
    filter->ItemHit(nullptr, kStripItemUpdate);
    const int16_t items[] = {8, 10, 12, 14, 16, 18, 22, 23, 25, 45, 48};
    std::vector<std::string> texts;
    for (int16_t item : items) texts.push_back(Text(filter, item));

    FileAnswers files;
    const std::string path = folder.File("strips.txt");
    FileAnswers::paths = {path};
    ASSERT_EQ(filter->ItemHit(nullptr, kStripItemSaveSettings), kStatusOk);
    const std::string saved = StripReadFile(path);
    // The 17 characters are the key (13), two tabs, the value and the "\r" of the line end: the
    // device comes first in the file.
    EXPECT_EQ(saved.substr(0, 17), "DeviceChooser\t\t3\r");
    EXPECT_NE(saved.find("FixedNumberOfPatchesVert\t\t1\r\n"), std::string::npos);

    // Device and resolution are changed before the load, so a load that did nothing could not pass
    // the comparison.
    Choose(filter, kStripItemDevice, 1);
    SetText(filter, kStripItemResolution, "50");
    FileAnswers::paths = {path};
    ASSERT_EQ(filter->ItemHit(nullptr, kStripItemLoadSettings), kStatusOk);
    EXPECT_EQ(FileAnswers::titles, (std::vector<std::string>{"TXT", "TXT"}));
    EXPECT_EQ(filter->DeviceKind(), 3u);
    for (size_t i = 0; i < std::size(items); ++i) EXPECT_EQ(Text(filter, items[i]), texts[i]) << items[i];
    EXPECT_EQ(filter->GetItemValue(kStripItemFixedRows), 1);
    EXPECT_FALSE(filter->IsItemWindowEnabled(kStripItemRows));
    EXPECT_EQ(filter->GetItemValue(kStripItemCalibrFrame), 1);
    EXPECT_EQ(filter->GetItemValue(kStripItemFixedColumns), 0);

    // Reordered, on one line, with comments and an unknown key.
    std::ofstream(path, std::ios::binary) << "# strips\nPatchWidth 9.5 Unknown \"two words\" DeviceChooser 5\r"
                                             "# InclFrame 1\n  InclFrame 0 Resolution 76.2";
    // The file is complete by now, as the temporary stream closed at the end of its statement. It
    // tests the reader: a lone "\r" ends a line, a "#" line is skipped, and the quoted "two words"
    // has to count as one value, or the pairs after it would shift and DeviceChooser would be
    // taken for a value.
    FileAnswers::paths = {path};
    ASSERT_EQ(filter->ItemHit(nullptr, kStripItemLoadSettings), kStatusOk);
    EXPECT_EQ(filter->DeviceKind(), 5u);
    EXPECT_EQ(Text(filter, kStripItemPatchWidth), "9.50");
    // Update rewrites the geometry fields, not the resolution as typed.
    EXPECT_EQ(Text(filter, kStripItemResolution), "76.2");
    EXPECT_DOUBLE_EQ(filter->Resolution(), 76.2);
    EXPECT_EQ(filter->GetItemValue(kStripItemInclFrame), 0);
    // A cancelled load still recomputes; a missing file says why.
    FileAnswers::paths.clear();
    // With no path left the dialog is cancelled, which gives kStatusOk. A path that leads to no
    // file is a real failure and must give another status.
    EXPECT_EQ(filter->ItemHit(nullptr, kStripItemLoadSettings), kStatusOk);
    FileAnswers::paths = {folder.File("missing.txt")};
    EXPECT_NE(filter->ItemHit(nullptr, kStripItemLoadSettings), kStatusOk);
    // A cancelled save writes nothing and is no failure.
    FileAnswers::paths.clear();
    EXPECT_EQ(filter->ItemHit(nullptr, kStripItemSaveSettings), kStatusOk);
}

TEST_F(StripCharts, WithoutTheWindowOperationTheFurtherWindowsGive20005)
{
    // Setting the operations returns those set before. They are shared by the whole program, so
    // they are kept and put back below for the tests that follow.
    const FilterDocumentWindowOps* installed = FilterSetDocumentWindowOps(nullptr);
    TTestChartDialog* window = nullptr;
    TDefineStripsPI* filter = Define(MakeLabDocument(264, 22), &window);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->ItemHit(nullptr, 1), kStatusNotDefined);
    FilterSetDocumentWindowOps(installed);
    // The list window could not be made without the operation, so the source window remains the
    // only one.
    EXPECT_EQ(OpenChartWindows().size(), 1u);
}


// ---- real data: FOGRA39L laid out 49 x 33, checked by other programs --------

// The output of a command, empty when it fails.
std::string Output(const std::string& command)
{
    // A command that cannot be started and one that ends with a non-zero status both give an empty
    // string, even if it had already printed something. Callers can therefore test for empty
    // alone.
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) text.append(block, got);
        if (pclose(pipe) != 0) text.clear();
    }
    return text;
}

// ImageMagick's four 8-bit samples of one CMYK pixel; false when unreadable.
bool MagickCmyk(const std::string& tiff, int32_t x, int32_t y, int* out)
{
    // The crop cuts out the single pixel at (x, y), and "txt:-" prints it as text with its samples
    // from 0 to 255. The search for "cmyk(" also fails when the image is not read as CMYK.
    const std::string text = Output("convert '" + tiff + "' -crop 1x1+" + std::to_string(x) + "+" +
                                    std::to_string(y) + " -depth 8 txt:- 2>/dev/null");
    const size_t at = text.find("cmyk(");
    if (at == std::string::npos) return false;
    return std::sscanf(text.c_str() + at, "cmyk(%d,%d,%d,%d)", &out[0], &out[1], &out[2], &out[3]) == 4;
}

TEST_F(StripCharts, Fogra39ChartsReadByLibtiffImageMagickAndLittleCms)
{
    constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << "icc-profiles-free is not installed";
    if (Output("command -v tiffinfo convert").empty()) GTEST_SKIP() << "libtiff-tools or ImageMagick missing";
    // The 1617 patches written again in 49 columns of 33, device values too.
    ColorDataSet* lab = nullptr;
    ColorDataSet* cmyk = nullptr;
    // The same file is read twice, as Lab and as CMYK, because the rewritten file is to carry the
    // measured colours and the device values side by side.
    ASSERT_EQ(DataSetLoadAnyFile(kFogra39, kColorLab, true, false, &lab), kStatusOk);
    ASSERT_EQ(DataSetLoadAnyFile(kFogra39, kColorCMYK, true, false, &cmyk), kStatusOk);
    ASSERT_EQ(DataSetGetCount(lab), 49 * 33);
    // The row length is the number of patches in one column, so 33 gives the 49 x 33 document
    // checked below. Both sets need the same layout to be written together.
    DataSetSetRowLength(lab, 33);
    DataSetSetRowLength(cmyk, 33);
    const std::string rewrite = folder.File("fogra39-49x33.txt");
    ASSERT_EQ(DataSetSaveFile(lab, cmyk, rewrite.c_str()), kStatusOk);
    DataSetFree(lab);
    DataSetFree(cmyk);
    FileSpec rewriteSpec;
    ASSERT_EQ(PathSet(&rewriteSpec, rewrite), kStatusOk);
    ASSERT_EQ(OpenDocumentFile(&rewriteSpec), kStatusOk);
    // The document just opened is in the last window of the list.
    TTestChartDialog* window = OpenChartWindows().back();
    ASSERT_EQ(window->GetDocument()->GetWidth(), 49);
    ASSERT_EQ(window->GetDocument()->GetHeight(), 33);
    // The CMYK twin.
    ASSERT_EQ(StripSend(window, 1140), kStatusOk);
    ASSERT_EQ(window->GetDocument()->GetColorDataType(), kColorCMYK);
    // The copy is taken after the change to CMYK, so the expected samples below are the device
    // values themselves and need no conversion from Lab.
    THandleColor* source = window->GetDocument()->Clone();

    ASSERT_EQ(StripSend(window, kDefineStrips), kStatusCancelled);
    auto* filter = dynamic_cast<TDefineStripsPI*>(window->GetFilter());
    ASSERT_NE(filter, nullptr);
    Choose(filter, kStripItemDevice, 2); // along rows, contrast gaps: 18 x 33, three charts
    // A chart holds 18 x 33 = 594 patches, and 1617 / 594 = 2.7, so a third chart is begun.
    EXPECT_EQ(Text(filter, kStripItemCharts), "3");
    ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk);
    THandleColor* picture = window->GetDocument();
    const std::string tiff = folder.File("TIFF_1.tif");
    FileSpec spec;
    ASSERT_EQ(PathSet(&spec, tiff.c_str()), kStatusOk);
    ASSERT_EQ(picture->SaveAs(&spec), kStatusOk);

    // Size and resolution as libtiff reads them.
    const double r = 76.2, L = 2.0 / 3, margin = std::round(17 * 3) / 3.0, pw = 10, ph = 8, g = 0.75;
    // Across, 18 x 10.75 - 0.75 = 192.75 mm are 578.25 pixels and snap to 578; with the margins
    // and the frame line the picture is 684 pixels wide. Down, 288 mm are exactly 864 pixels, and
    // the height is 970.
    const double Wa = std::round(((pw + g) * 18 - g) * 3) / 3, Ha = std::round(((ph + g) * 33 - g) * 3) / 3;
    const int32_t width = Pixel(2 * L + 2 * margin + Wa, r), height = Pixel(2 * L + 2 * margin + Ha, r);
    const std::string info = Output("tiffinfo '" + tiff + "' 2>/dev/null");
    EXPECT_NE(info.find("Image Width: " + std::to_string(width) + " Image Length: " + std::to_string(height)),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Resolution: 76.2, 76.2 pixels/inch"), std::string::npos) << info;

    // Patch centres hold the source colours' 8-bit samples; the gap after a
    // patch is black between two light patches, else white.
    const int32_t sourceWidth = 49;
    // The numbers take in the start of the first row, its end at 17, the start of the second row
    // at 18, and 593, the last cell of the first chart. Patch 100, for example, is row 5, column
    // 10 of the chart and column 2, row 2 of the source.
    for (int32_t n : {0, 1, 2, 17, 18, 100, 300, 593}) {
        const int32_t row = n / 18, column = n % 18;
        const int32_t sx = n % sourceWidth, sy = n / sourceWidth; // read along the source's rows
        double expected[kColorValueChannels] = {};
        source->GetColor(source->IndexFromPosition(sx, sy), expected);
        const double x = L + margin + column * (pw + g), y = L + margin + row * (ph + g);
        int got[4] = {};
        ASSERT_TRUE(MagickCmyk(tiff, Pixel(x + pw / 2, r), Pixel(y + ph / 2, r), got)) << n;
        uint8_t encoded[kColorValueChannels] = {};
        ASSERT_EQ(ColorEncode8(kColorCMYK, expected, encoded), kStatusOk);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(got[c], encoded[c]) << n << " channel " << c;
        // The last patch of a row has no gap between patches to its right, so the contrast check
        // ends here.
        if (column == 17) continue;
        double next[kColorValueChannels] = {}, cmyA[kColorValueChannels] = {}, cmyB[kColorValueChannels] = {};
        source->GetColor(source->IndexFromPosition((n + 1) % sourceWidth, (n + 1) / sourceWidth), next);
        ColorConvert(kColorCMYK, ColorValue{{expected[0], expected[1], expected[2], expected[3]}, kColorCMYK}, kColorCMY, cmyA);
        ColorConvert(kColorCMYK, ColorValue{{next[0], next[1], next[2], next[3]}, kColorCMYK}, kColorCMY, cmyB);
        // A patch counts as light when the largest of its three CMY values is below 41. Both
        // neighbours must be light for a black gap; one darker patch is enough to make it white.
        const bool light = std::max({cmyA[0], cmyA[1], cmyA[2]}) < 41 && std::max({cmyB[0], cmyB[1], cmyB[2]}) < 41;
        ASSERT_TRUE(MagickCmyk(tiff, Pixel(x + pw + g / 2, r), Pixel(y + ph / 2, r), got)) << n;
        // The gap's black is the K ink alone, 255 with the other three at 0. Black mixed from
        // cyan, magenta and yellow would fail the next line.
        EXPECT_EQ(got[3], light ? 255 : 0) << n;
        EXPECT_EQ(got[0] + got[1] + got[2], 0) << n;
    }

    // LittleCMS reads the exported layout list and its strip count.
    TTestChartDialog* listWindow = WindowTitled("Testchart.txt");
    ASSERT_NE(listWindow, nullptr);
    const std::string listPath = folder.File("layout.txt");
    FileSpec listSpec;
    ASSERT_EQ(PathSet(&listSpec, listPath.c_str()), kStatusOk);
    ASSERT_EQ(listWindow->GetDocument()->ExportAs(5, &listSpec), kStatusOk);
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, listPath.c_str());
    ASSERT_NE(it8, nullptr);
    // Three charts of 33 rows make 99 rows of 18, so 1782 sets: the 1617 patches and 165 white
    // cells that fill the last chart.
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 18 * 99);
    EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NumberOfStrips"), 3);
    cmsIT8Free(it8);
    source->Release();
}


// ---- the windows ------------------------------------------------------------------

TEST_F(StripCharts, WindowsLookAsStored)
{
    for (int kind = 1; kind <= 5; ++kind) {
        TDefineStripsPI* filter = Define(MakeLabDocument(40, 10));
        ASSERT_NE(filter, nullptr);
        Choose(filter, kStripItemDevice, kind);
        // The events raised by the new device have to be handled first, so that the dialog is
        // drawn in its final state when it is compared.
        QCoreApplication::processEvents();
        const std::string name = "873-" + std::to_string(kind) + ".png";
        EXPECT_TRUE(LooksAsStored(filter, name.c_str())) << name;
        CloseAllDocumentWindows();
    }
    // The chart windows after OK: markers (kind 1), contrast gaps with the
    // calibration frame (kind 2), position bars (kind 4).
    const struct {
        int kind;
        bool calibration;
        const char* name;
    } charts[] = {{1, false, "873-chart-1.png"}, {2, true, "873-chart-2.png"}, {4, false, "873-chart-4.png"}};
    for (const auto& c : charts) {
        TTestChartDialog* window = nullptr;
        TDefineStripsPI* filter = Define(MakeLabDocument(40, 10), &window);
        ASSERT_NE(filter, nullptr);
        Choose(filter, kStripItemDevice, c.kind);
        if (c.calibration) filter->ItemHit(nullptr, kStripItemCalibrFrame);
        // Kind 4 asks for a definition file. With no path given the question is cancelled, so no
        // dialog waits for a user, and the former hook is back at the end of each turn.
        FileAnswers files;
        ASSERT_EQ(filter->ItemHit(nullptr, 1), kStatusOk) << c.name;
        // A fixed size makes the window comparable with its stored picture. Resizing can raise
        // further events in turn, so the event loop is run several times before the comparison.
        window->Resize(GfxMakePoint(600, 640));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(LooksAsStored(window, c.name)) << c.name;
        CloseAllDocumentWindows();
    }
}

} // namespace
