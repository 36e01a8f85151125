// "Testchart Standard"/"Testchart Strips", "Add/Remove Calibration Colors..."
// and "Compensation..." on real document windows: the pictures' geometry,
// separators and markers, the ring on the shipped interior chart, the
// refusals, the progress texts, and the compensation of prints simulated
// through LittleCMS and the FOGRA39 profile.
#include "DocumentTestSupport.h"

#include "app/documents/FilterBindings.h"
#include "colordata/Charts/CalibrationCompensation.h"
#include "colordata/DataSet/DataSet.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "filters/Charts/CalibrationBorder.h"
#include "filters/Charts/CalibrationFilters.h"
#include "filters/Charts/ChartPictureFilter.h"
#include "foundation/Objects/KelEvent.h"
#include "foundation/Resources/Languages.h"
#include "foundation/Resources/Resources.h"
#include "support/TempFolder.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The command number is narrowed to 16 bits for the window, and the status comes back unchanged so
// that a test can expect a refusal as well as a success.
StatusCode ChartsSend(TKelObject* window, int32_t command, intptr_t argument)
{
    return KelSendCommandTo(window, static_cast<int16_t>(command), argument);
}

// Ink percentages are converted by the program's own ColorConvert, so an expected picture colour
// comes from the same conversion as in the code under test. Channels the target type does not use
// stay at zero.
std::array<double, kColorValueChannels> ChartsFromCmyk(double c, double m, double y, double k, ColorDataType type)
{
    std::array<double, kColorValueChannels> out{};
    ColorConvert(kColorCMYK, ColorValue{{c, m, y, k}, kColorCMYK}, type, out.data());
    return out;
}

// Whether the pixel (or patch) at (x, y) shows the colour, within the 8-bit
// encoding of a Lab picture.
bool Shows(THandleColor* document, int32_t x, int32_t y, const double* expected, double tolerance = 0.6)
{
    double values[kColorValueChannels] = {};
    // A position whose colour cannot be read counts as not showing the colour, so a picture that
    // is too small fails the expectation instead of matching leftover zeros.
    if (document->GetColor(document->IndexFromPosition(x, y), values) != kStatusOk) return false;
    // The document's type decides how many entries of expected are read: four for CMYK, otherwise
    // three. The caller has to pass the colour in the document's own space.
    const int channels = document->GetColorDataType() == kColorCMYK ? 4 : 3;
    for (int c = 0; c < channels; ++c)
        if (std::fabs(values[c] - expected[c]) > tolerance) return false;
    return true;
}

// The outer list holds the columns and each inner list one column from top to bottom. The height
// is taken from the first column, so there must be at least one column and none may be shorter
// than the first. The caller receives the new document.
THandleTC* MakeCmykColumns(const std::vector<std::vector<std::array<double, 4>>>& columns)
{
    const int32_t width = int32_t(columns.size()), height = int32_t(columns[0].size());
    auto* document = new THandleTC;
    EXPECT_EQ(document->Create(width, height, width * height, kColorCMYK), kStatusOk);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) {
            const auto& v = columns[x][y];
            EXPECT_EQ(document->SetColor(document->IndexFromPosition(x, y), ColorValue{{v[0], v[1], v[2], v[3]}, kColorCMYK}),
                      kStatusOk);
        }
    return document;
}

// The shipped 24 x 18 interior of the smaller calibration chart.
THandleTC* InteriorChart()
{
    std::ifstream in(VANTARIS_DATA_DIR "/calchart_2620_interior_made.txt");
    // The table is sized beforehand as 24 columns of 18 rows, so lines of the file may come in any
    // order.
    std::vector<std::vector<std::array<double, 4>>> columns(24, std::vector<std::array<double, 4>>(18));
    std::string line;
    int32_t read = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int position, column, row;
        std::array<double, 4> v{};
        if (fields >> position >> column >> row >> v[0] >> v[1] >> v[2] >> v[3]) {
            // Columns and rows count from 1 in the file and from 0 in the table: column 24, row 18
            // lands in columns[23][17].
            columns[column - 1][row - 1] = v;
            ++read;
        }
    }
    // 24 x 18 = 432 lines must have been parsed. A changed file format would otherwise leave
    // patches at zero ink without any notice.
    EXPECT_EQ(read, 432);
    return MakeCmykColumns(columns);
}

// Runs the chart commands on real document windows. Tests hand their source document to a window,
// send a command and then look at the document the window holds.
class ChartPictures : public DocumentFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the bindings are in place before a test opens its
        // first window or sends a command.
        DocumentFixture::SetUp();
        InstallFilterBindings();
    }
    // The window's document after the command with the argument.
    THandleColor* After(THandleColor* source, int32_t command, intptr_t argument, StatusCode expected = kStatusOk)
    {
        // The document is asked for again after the command because a successful filter can put a
        // new one in the window. A test that needs the source values later has to clone them
        // before this call.
        TTestChartDialog* window = OpenWindowOn(source, "Chart");
        EXPECT_EQ(ChartsSend(window, command, argument), expected);
        EXPECT_EQ(window->GetFilter(), nullptr) << "a filter without a window runs once";
        return window->GetDocument();
    }
};

// ---- chart pictures --------------------------------------------------------

TEST_F(ChartPictures, BothLayoutsHaveTheirSizeAndADottedGreyFrame)
{
    // Worked sizes for 12 columns of 22 rows: the standard layout is 20 * 12 + 21 = 261 wide and
    // 20 * 22 + 41 = 481 high; the strips are 17 * 12 + 1 = 205 wide and 11 * (22 + 4) + 55 = 341
    // high.
    const struct {
        int32_t kind;
        int32_t width, height;
    } cases[] = {{kChartPictureStandard, 261, 481}, {kChartPictureStrips, 205, 341}};
    // The frame's grey is 50 % black. It is converted to Lab here because a Lab source gives a Lab
    // picture.
    const auto grey = ChartsFromCmyk(0, 0, 0, 50, kColorLab);
    const auto white = ChartsFromCmyk(0, 0, 0, 0, kColorLab);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // 12 columns of 22 rows.
        THandleColor* picture = After(MakeLabDocument(264, 22), 1419, c.kind);
        ASSERT_NE(picture->GetImage(), nullptr);
        EXPECT_EQ(picture->GetColorDataType(), kColorLab);
        EXPECT_EQ(picture->GetWidth(), c.width);
        EXPECT_EQ(picture->GetHeight(), c.height);
        // The dots sit on even offsets along an edge: 0 and 2 are grey, 1 is white. Both sizes are
        // odd, so the far corner, such as (260, 480), falls on a dot too.
        EXPECT_TRUE(Shows(picture, 0, 0, grey.data()));
        EXPECT_TRUE(Shows(picture, 1, 0, white.data()));
        EXPECT_TRUE(Shows(picture, 0, 2, grey.data()));
        EXPECT_TRUE(Shows(picture, 0, 1, white.data()));
        EXPECT_TRUE(Shows(picture, c.width - 1, c.height - 1, grey.data()));
        // Each layout starts without the window of the one before. The picture pointer must not be
        // used after this line.
        CloseAllDocumentWindows();
    }
}

TEST_F(ChartPictures, TheStandardLayoutPutsEachPatchInItsCellBelowTheGuideLine)
{
    THandleColor* source = MakeLabDocument(264, 22);
    // The made-up lightness runs past 100 after patch 90: the last column
    // gets colours a picture can hold.
    for (int32_t r = 0; r < 22; ++r)
        source->SetColor(source->IndexFromPosition(11, r), ColorValue{{40.0 + r, 10, -10}, kColorLab});
    // The command replaces the window's document, so the patch colours are compared with a clone
    // taken beforehand. Documents are given up through Release, hence the deleter.
    std::unique_ptr<THandleColor, void (*)(THandleColor*)> kept(source->Clone(), [](THandleColor* d) { d->Release(); });
    THandleColor* picture = After(source, 1419, kChartPictureStandard);
    const auto grey = ChartsFromCmyk(0, 0, 0, 50, kColorLab);
    const auto white = ChartsFromCmyk(0, 0, 0, 0, kColorLab);
    // Guide lines: rows 20 and H - 21 dotted up to W - 21, the column W - 21.
    EXPECT_TRUE(Shows(picture, 2, 20, grey.data()));
    EXPECT_TRUE(Shows(picture, 3, 20, white.data()));
    EXPECT_TRUE(Shows(picture, 238, 481 - 21, grey.data()));
    EXPECT_TRUE(Shows(picture, 261 - 21, 22, grey.data()));
    EXPECT_TRUE(Shows(picture, 261 - 21, 23, white.data()));
    // First, inner and last columns and rows are sampled, so a wrong cell pitch or a wrong
    // starting offset shows up at the far end.
    for (int32_t c : {0, 2, 11})
        for (int32_t r : {0, 7, 21}) {
            double colour[kColorValueChannels] = {};
            kept->GetColor(kept->IndexFromPosition(c, r), colour);
            // Opposite corners of the patch are checked. Cells repeat every 20 pixels and a patch
            // fills 19 of them: column 2, row 7 runs from (41, 161) to (59, 179). Right of column
            // 11 lies pixel column 20 * 11 + 20 = 240, which is the dotted guide line W - 21, so
            // the background check below leaves that column out.
            EXPECT_TRUE(Shows(picture, 20 * c + 1, 20 * r + 21, colour)) << c << " " << r;
            EXPECT_TRUE(Shows(picture, 20 * c + 19, 20 * r + 39, colour)) << c << " " << r;
            // One pixel of background between the cells.
            EXPECT_TRUE(Shows(picture, 20 * c + 20, 20 * r + 30, white.data()) || c == 11) << c << " " << r;
        }
}

TEST_F(ChartPictures, BlackLinesSeparateOnlyTwoLightPatchesOfAStrip)
{
    // One strip: white, white, black, white, 30 % cyan, 40 % yellow.
    const std::array<double, 4> white{0, 0, 0, 0}, black{0, 0, 0, 100}, cyan30{30, 0, 0, 0}, yellow40{0, 0, 40, 0};
    THandleColor* picture = After(MakeCmykColumns({{white, white, black, white, cyan30, yellow40}}), 1419,
                                  kChartPictureStrips);
    ASSERT_EQ(picture->GetColorDataType(), kColorCMYK);
    // The strip height counts four more steps of 11 than there are patches: 11 * (6 + 4) + 55 =
    // 165.
    ASSERT_EQ(picture->GetHeight(), 11 * (6 + 4) + 55);
    // Tells whether the pixel row between patch r and patch r + 1 has one colour across the strip.
    // Patch r covers the ten rows from 11 * r + 66, so patch 0 ends at 75 and its line is row 76.
    // The 16 pixels from x = 1 are the strip's full patch width.
    auto lineIs = [&](int32_t r, const std::array<double, 4>& colour) {
        for (int32_t x = 1; x <= 16; ++x) {
            double values[kColorValueChannels] = {};
            picture->GetColor(picture->IndexFromPosition(x, 11 * r + 76), values);
            for (int c = 0; c < 4; ++c)
                if (std::fabs(values[c] - colour[c]) > 0.5) return false;
        }
        return true;
    };
    EXPECT_TRUE(lineIs(0, black));  // white above white
    EXPECT_TRUE(lineIs(1, white));  // white above black
    EXPECT_TRUE(lineIs(2, white));  // black above white
    EXPECT_TRUE(lineIs(3, black));  // white above 30 % cyan
    EXPECT_TRUE(lineIs(4, black));  // 30 % cyan above 40 % yellow: both below 41
    // The markers one pixel above the first and below the last patch.
    for (int32_t y : {55, 64, 11 * 7 + 55, 11 * 7 + 64}) {
        // The rows tested are the first and last of each marker: 55 and 64 at the start, 132 and
        // 141 at the end. The first patch starts at 66 and the sixth ends at 130, which leaves one
        // free row on either side.
        double values[kColorValueChannels] = {};
        picture->GetColor(picture->IndexFromPosition(8, y), values);
        EXPECT_NEAR(values[3], 100, 0.5) << y;
    }
}

// With a single row there is no pair of patches to separate, so black may appear only in the two
// markers.
TEST_F(ChartPictures, AOneRowSourceGetsMarkersButNoSeparators)
{
    const std::array<double, 4> white{0, 0, 0, 0};
    THandleColor* picture = After(MakeCmykColumns({{white}, {white}, {white}}), 1419, kChartPictureStrips);
    // Three strips of 17 pixels and the closing frame pixel: 17 * 3 + 1 = 52.
    ASSERT_EQ(picture->GetWidth(), 52);
    ASSERT_EQ(picture->GetHeight(), 11 * 5 + 55);
    int32_t blackRows = 0;
    // The first and last pixel rows are left out because they belong to the dotted frame.
    for (int32_t y = 1; y < picture->GetHeight() - 1; ++y) {
        double values[kColorValueChannels] = {};
        // Column 20 lies inside the second strip, whose patches start at 17 * 1 + 1 = 18.
        picture->GetColor(picture->IndexFromPosition(20, y), values);
        if (values[3] > 50) ++blackRows;
        // The end marker starts at 11 * 2 + 55 = 77 for one row, just as it starts at 11 * 7 + 55
        // = 132 for six.
        const bool marker = (y >= 55 && y <= 64) || (y >= 77 && y <= 86);
        EXPECT_EQ(values[3] > 50, marker) << y;
    }
    EXPECT_EQ(blackRows, 20);
}

// The kinds used elsewhere are the two layouts; 2 is neither. A refused command must leave the
// window with its chart, which has no image and still has its 20 patches.
TEST_F(ChartPictures, AnUnknownKindIsRefusedAndTheChartKept)
{
    THandleColor* document = After(MakeLabDocument(20, 5), 1419, 2, kStatusIllegalArgument);
    EXPECT_EQ(document->GetImage(), nullptr);
    EXPECT_EQ(document->GetCount(), 20);
}

// ---- the calibration ring --------------------------------------------------

TEST_F(ChartPictures, TheRingMakesTheInteriorChartACalibrationChartAndComesOffAgain)
{
    THandleTC* interior = InteriorChart();
    // The window's document changes twice in this test, so the interior is cloned before the
    // window gets it.
    std::unique_ptr<THandleColor, void (*)(THandleColor*)> kept(interior->Clone(), [](THandleColor* d) { d->Release(); });
    TTestChartDialog* window = OpenWindowOn(interior, "Interior");
    ASSERT_EQ(ChartsSend(window, 1420, kCalibrationAdd), kStatusOk);
    THandleColor* ringed = window->GetDocument();
    // Width and height are packed into one number to compare with the chart constant: 26 * 100 +
    // 20 = 2620.
    ASSERT_EQ(ringed->GetWidth() * 100 + ringed->GetHeight(), kCalibrationChart2620);
    EXPECT_EQ(ringed->GetCount(), 520);
    // The five ring colours repeat along each edge. The top and bottom rows count by column and
    // include the corners; the side columns count by row. Corner (0, 19) is therefore cyan from 0
    // % 5, not the 30 % tint that 19 % 5 would give.
    const double ring[5][4] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {30, 30, 30, 30}};
    for (int32_t x = 0; x < 26; ++x)
        for (int32_t y : {0, 19}) EXPECT_TRUE(Shows(ringed, x, y, ring[x % 5], 1e-9)) << x << " " << y;
    for (int32_t y = 1; y < 19; ++y)
        for (int32_t x : {0, 25}) EXPECT_TRUE(Shows(ringed, x, y, ring[y % 5], 1e-9)) << x << " " << y;

    ASSERT_EQ(ChartsSend(window, 1420, kCalibrationRemove), kStatusOk);
    THandleColor* back = window->GetDocument();
    ASSERT_EQ(back->GetWidth(), 24);
    ASSERT_EQ(back->GetHeight(), 18);
    // The comparison is exact: adding and removing the ring may move the interior patches but not
    // recalculate them.
    for (int32_t i = 0; i < 432; ++i) {
        double was[kColorValueChannels] = {}, now[kColorValueChannels] = {};
        kept->GetColor(i, was);
        back->GetColor(i, now);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(now[c], was[c]) << i;
    }
}

TEST_F(ChartPictures, TheShippedReferencesHoldTheRingAroundTheInterior)
{
    const struct {
        const char* name;
        int32_t width, height;
        const char* interior;
    } cases[] = {{kCalibrationReference2620, 26, 20, "calchart_2620_interior_made.txt"},
                 {kCalibrationReference3727, 37, 27, "calchart_3727_interior_made.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorDataSet* set = DataSetLoadResource(nullptr, kResKindText, c.name, kColorCMYK, true);
        ASSERT_NE(set, nullptr);
        THandleTC reference;
        ASSERT_EQ(reference.SetDataSet(set), kStatusOk);
        ASSERT_EQ(reference.GetWidth(), c.width);
        ASSERT_EQ(reference.GetHeight(), c.height);
        char name[64];
        // Patch names are a column letter and a row number counted from 1, so position (1, 2) is
        // B3.
        ASSERT_EQ(reference.GetPatchName(reference.IndexFromPosition(0, 0), name, sizeof name), kStatusOk);
        EXPECT_STREQ(name, "A1");
        ASSERT_EQ(reference.GetPatchName(reference.IndexFromPosition(1, 2), name, sizeof name), kStatusOk);
        EXPECT_STREQ(name, "B3");
        // Every interior line of the shared file at its place inside the ring.
        std::ifstream in(std::string(VANTARIS_DATA_DIR "/") + c.interior);
        std::string line;
        int32_t checked = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            int position, column, row;
            double v[4];
            if (!(fields >> position >> column >> row >> v[0] >> v[1] >> v[2] >> v[3])) continue;
            // No 1 is subtracted here. The file counts from 1, and the ring takes up column 0 and
            // row 0, so interior patch (1, 1) is at position (1, 1) of the whole chart.
            EXPECT_TRUE(Shows(&reference, column, row, v, 1e-9)) << line;
            ++checked;
        }
        // The ring takes one patch on every side: 24 * 18 = 432 interior lines for the smaller
        // chart and 35 * 25 = 875 for the larger.
        EXPECT_EQ(checked, (c.width - 2) * (c.height - 2));
        // The ring's far corner: the bottom row's colour of the last column.
        double ring[kColorValueChannels] = {};
        // The corner takes its colour from the column count: 25 % 5 = 0 on the smaller chart and
        // 36 % 5 = 1 on the larger.
        ASSERT_EQ(CalibrationColor((c.width - 1) % 5, kColorCMYK, ring), kStatusOk);
        EXPECT_TRUE(Shows(&reference, c.width - 1, c.height - 1, ring, 1e-9));
    }
}

// ---- compensation: refusals and progress -----------------------------------

// Keeps the progress steps of a run.
class WatchedCompensation : public TCCompensationPI {
public:
    using TCCompensationPI::TCCompensationPI;
    std::vector<std::string> steps;

protected:
    // Each override notes its step and then calls the base class, so the filter's real progress
    // handling still runs while it is watched.
    void OpenProgress() override
    {
        steps.push_back("open");
        TCCompensationPI::OpenProgress();
    }
    void ShowProgressText(int32_t textNumber) override
    {
        // The looked-up text is kept rather than its number, so the test also covers the wording
        // that the user reads.
        steps.push_back(LangGetString(textNumber));
        TCCompensationPI::ShowProgressText(textNumber);
    }
    void CloseProgress() override
    {
        steps.push_back("close");
        TCCompensationPI::CloseProgress();
    }
};

// The second argument of MakeLabDocument is the row length, which here is the chart's height
// because patches run down the columns.
THandleTC* ChartsLabChart(int32_t width, int32_t height) { return MakeLabDocument(width * height, height); }

TEST_F(ChartPictures, CompensationShowsItsStepsInOrderAndAlwaysClosesTheProgress)
{
    const std::string prepare = "Preparing data...", analyze = "Analyzing control patches...",
                      correct = "Correcting patches...", remove = "Removing control patches...";
    // The failing cases stop at different points: without a source right after preparing, with a
    // wrong size after analyzing. In both, "close" must still be the last step.
    const struct {
        const char* name;
        THandleTC* source;
        int32_t options;
        StatusCode status;
        std::vector<std::string> steps;
    } cases[] = {
        {"no source", nullptr, 0, kStatusIllegalArgument, {"open", prepare, "close"}},
        {"other size", ChartsLabChart(25, 20), 0, kStatusNoCalibrationReference, {"open", prepare, analyze, "close"}},
        {"kept ring", ChartsLabChart(26, 20), 0, kStatusOk, {"open", prepare, analyze, correct, "close"}},
        {"ring removed", ChartsLabChart(26, 20), 1, kStatusOk, {"open", prepare, analyze, correct, remove, "close"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedCompensation filter(c.options);
        // The destination starts as null, so the check after the run can tell whether the filter
        // has made one.
        FilterIORecord record{c.source, nullptr};
        EXPECT_EQ(filter.CreateDestination(&record), c.status);
        EXPECT_EQ(filter.steps, c.steps);
        if (c.status == kStatusOk) {
            ASSERT_NE(record.destination, nullptr);
            // Option 1 takes the ring off, which leaves 24 of the 26 columns.
            EXPECT_EQ(record.destination->GetWidth(), c.options == 1 ? 24 : 26);
        }
        // The record's destination and the case's source are released separately; either may be
        // null.
        if (record.destination != nullptr) record.destination->Release();
        if (c.source != nullptr) c.source->Release();
    }
    KelPurgeObjects();
}

TEST_F(ChartPictures, ACompensationOfAnotherSizeOrWithoutItsReferenceChangesNothing)
{
    EXPECT_STRNE(LangGetString(kStatusNoCalibrationReference), "-");
    THandleTC* odd = ChartsLabChart(25, 20);
    std::unique_ptr<THandleColor, void (*)(THandleColor*)> kept(odd->Clone(), [](THandleColor* d) { d->Release(); });
    EXPECT_EQ(CompensateCalibrationChart(odd), kStatusNoCalibrationReference);
    for (int32_t i = 0; i < odd->GetCount(); ++i) {
        double was[kColorValueChannels] = {}, now[kColorValueChannels] = {};
        kept->GetColor(i, was);
        odd->GetColor(i, now);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(now[c], was[c]) << i;
    }
    // The window does not offer the command for that size.
    TTestChartDialog* window = OpenWindowOn(odd, "Odd");
    // The event only carries the command code for the question whether the command is enabled.
    // Nothing is executed, so the same event can be put to both windows.
    TKelEvent probe;
    probe.SetCommandCode(1423);
    EXPECT_FALSE(window->IsCommandEnabled(&probe));
    TTestChartDialog* right = OpenWindowOn(ChartsLabChart(26, 20), "Right");
    EXPECT_TRUE(right->IsCommandEnabled(&probe));

    // A reference file in the resource folder overrides the built-in one:
    // one that cannot be read leaves the compensation without a reference.
    TempFolder folder;
    // The current resource folder is remembered and set again at the end; otherwise later lookups
    // would still go to the temporary folder with the unreadable reference.
    char previous[kResFolderBufferSize] = {};
    ResGetFolder(previous);
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the resource folder is switched to it.
    std::ofstream(folder.File("TC35CMYKCalibration")) << "not a measurement text\n";
    ASSERT_EQ(ResSetFolder(folder.File("").c_str()), kStatusOk);
    THandleTC* chart = ChartsLabChart(26, 20);
    // The size is right this time, so the status differs from the one for an odd size: the
    // reference is known but cannot be loaded.
    EXPECT_EQ(CompensateCalibrationChart(chart), kStatusFileNotFound);
    chart->Release();
    ResSetFolder(previous);
}

// The compensation works on L*, a*, b*: other colorimetric data is
// compensated as its Lab values are and stays in its own space; data it
// cannot read as colours is not offered the command.
TEST_F(ChartPictures, CompensationOfXyzDataIsTheCompensationOfItsLab)
{
    auto* lab = new THandleTC;
    ASSERT_EQ(lab->Create(26, 20, 520, kColorLab), kStatusOk);
    // The values vary from patch to patch without following any print: L* stays within 30 to 89,
    // a* within -9 to 9 and b* within -8 to 8. Patch 1, for example, is 67, -6, -4.
    for (int32_t i = 0; i < 520; ++i)
        lab->SetColor(i, ColorValue{{30.0 + (i * 37) % 60, double(i % 7) * 3 - 9, double(i % 5) * 4 - 8}, kColorLab});
    std::unique_ptr<THandleColor, void (*)(THandleColor*)> before(lab->Clone(), [](THandleColor* d) { d->Release(); });
    // The XYZ chart is a clone converted in place, so both charts start from the same colours and
    // differ only in their space.
    auto* xyz = static_cast<THandleTC*>(lab->Clone());
    ASSERT_EQ(DataSetConvertWith(xyz->GetDataSet(), kColorXYZ, nullptr), kStatusOk);

    OpenWindowOn(lab, "Lab");
    TTestChartDialog* xyzWindow = OpenWindowOn(xyz, "XYZ");
    TKelEvent probe;
    probe.SetCommandCode(1423);
    EXPECT_TRUE(xyzWindow->IsCommandEnabled(&probe));
    ASSERT_EQ(CompensateCalibrationChart(lab), kStatusOk);
    ASSERT_EQ(CompensateCalibrationChart(xyz), kStatusOk);
    EXPECT_EQ(xyz->GetColorDataType(), kColorXYZ);
    int32_t changed = 0;
    for (int32_t i = 0; i < 520; ++i) {
        double expected[kColorValueChannels] = {}, got[kColorValueChannels] = {}, was[kColorValueChannels] = {};
        lab->GetColor(i, expected);
        xyz->GetColor(i, got);
        before->GetColor(i, was);
        // The XYZ result is converted back to Lab in the same array, and the two compensations are
        // then compared in one space.
        ASSERT_EQ(ColorConvertCIE(kColorXYZ, got, kColorLab, got), kStatusOk);
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[c], expected[c], 1e-6) << i;
        // Counts patches whose L* has moved. Without it, two compensations that both did nothing
        // would agree and pass.
        changed += std::fabs(expected[0] - was[0]) > 1e-3 ? 1 : 0;
    }
    EXPECT_GT(changed, 0);

    // Device values are no colours: no command, and the entry refuses them.
    THandleTC* cmyk = MakeLabDocument(520, 20, kColorCMYK);
    TTestChartDialog* cmykWindow = OpenWindowOn(cmyk, "CMYK");
    EXPECT_FALSE(cmykWindow->IsCommandEnabled(&probe));
    EXPECT_EQ(CompensateCalibrationChart(cmyk), kStatusIllegalColorType);
    CloseAllDocumentWindows();
}

// ---- compensation of simulated prints ---------------------------------------

#ifdef VANTARIS_FOGRA39_PROFILE
struct TransformClose {
    // A LittleCMS transform handle is a plain void pointer, so the unique_ptr is declared on void
    // and needs this deleter.
    void operator()(cmsHTRANSFORM transform) const { cmsDeleteTransform(transform); }
};

// Prints a CMYK chart through the FOGRA39 profile with cyan and magenta
// scaled by 1 + spread x (x / (W - 1) - centre) where they land (clipped at
// 100 %): spread 0.1 and centre 0.5 print the left edge 5 % light and the
// right edge 5 % heavy, around the even print in the middle.
THandleTC* Print(cmsHTRANSFORM press, THandleColor* chart, double spread, double centre = 0.5)
{
    auto* printed = new THandleTC;
    const int32_t width = chart->GetWidth(), height = chart->GetHeight();
    EXPECT_EQ(printed->Create(width, height, width * height, kColorLab), kStatusOk);
    for (int32_t i = 0; i < chart->GetCount(); ++i) {
        const LayoutPosition at = chart->PositionFromIndex(i);
        double cmyk[kColorValueChannels] = {};
        chart->GetColor(i, cmyk);
        // On a 26 column chart with spread 0.1 and centre 0.5, column 0 gets 0.95 and column 25
        // gets 1.05. A solid cyan prints as 95 % on the left and is clipped to 100 % on the right,
        // while a 30 % tint becomes 28.5 % and 31.5 %.
        const double gain = 1 + spread * (double(at.x) / (width - 1) - centre);
        for (int j = 0; j < 2; ++j) cmyk[j] = std::min(100.0, cmyk[j] * gain);
        cmsCIELab lab;
        cmsDoTransform(press, cmyk, &lab, 1);
        // The patch is stored by its position, so the print has the chart's layout even if the two
        // documents number their patches differently.
        printed->SetColor(printed->IndexFromPosition(at.x, at.y), ColorValue{{lab.L, lab.a, lab.b}, kColorLab});
    }
    return printed;
}

// Averages the CIEDE2000 difference patch by patch. Both documents must hold Lab values in the
// same patch order, b needs at least as many patches as a, and a must not be empty because the sum
// is divided by its count.
double MeanDeltaE00(THandleColor* a, THandleColor* b)
{
    double sum = 0;
    for (int32_t i = 0; i < a->GetCount(); ++i) {
        double x[kColorValueChannels] = {}, y[kColorValueChannels] = {};
        a->GetColor(i, x);
        b->GetColor(i, y);
        const cmsCIELab p{x[0], x[1], x[2]}, q{y[0], y[1], y[2]};
        sum += cmsCIE2000DeltaE(&p, &q, 1, 1, 1);
    }
    return sum / a->GetCount();
}

TEST_F(ChartPictures, CompensationBringsAnUnevenFogra39PrintCloserToTheEvenOne)
{
    if (!std::filesystem::exists(VANTARIS_FOGRA39_PROFILE)) GTEST_SKIP() << "no FOGRA39 profile (ArgyllCMS)";
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    std::unique_ptr<void, TransformClose> press(cmsCreateTransform(cmyk, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL,
                                                                   INTENT_RELATIVE_COLORIMETRIC, 0));
    // A LittleCMS transform does not need its profiles once it is created, so both are closed here
    // and only the transform is kept.
    cmsCloseProfile(cmyk);
    cmsCloseProfile(lab);
    ASSERT_NE(press, nullptr);

    for (const char* name : {kCalibrationReference2620, kCalibrationReference3727}) {
        SCOPED_TRACE(name);
        THandleTC reference;
        ASSERT_EQ(reference.SetDataSet(DataSetLoadResource(nullptr, kResKindText, name, kColorCMYK, true)), kStatusOk);
        // Spread 0 gives a gain of 1 in every column. This even print is the yardstick for all the
        // differences below.
        THandleTC* even = Print(press.get(), &reference, 0);
        THandleTC* uneven = Print(press.get(), &reference, 0.1);

        // An even print: device and measured values stay as they were.
        THandleColor* referenceCopy = reference.Clone();
        THandleColor* evenCopy = even->Clone();
        THandleColor* evenResult = even->Clone();
        TCalibrationCompensation compensation;
        // The run is given copies, and the untouched reference and even print serve for
        // comparison. With nothing to correct, both the device values and the measured values must
        // come out the same to within 1e-9.
        ASSERT_EQ(compensation.Run(&reference, evenCopy, referenceCopy, evenResult), kStatusOk);
        for (int32_t i = 0; i < reference.GetCount(); ++i) {
            double a[kColorValueChannels] = {}, b[kColorValueChannels] = {};
            reference.GetColor(i, a);
            referenceCopy->GetColor(i, b);
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(a[c], b[c], 1e-9) << i;
            even->GetColor(i, a);
            evenResult->GetColor(i, b);
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(a[c], b[c], 1e-9) << i;
        }

        // An uneven print, through the filter's own entry.
        THandleColor* compensated = uneven->Clone();
        ASSERT_EQ(CompensateCalibrationChart(compensated), kStatusOk);
        // Both distances are measured to the even print, so a smaller second figure means that the
        // compensation moved the patches towards it.
        const double before = MeanDeltaE00(uneven, even), after = MeanDeltaE00(compensated, even);
        std::printf("%s: mean dE00 to the even print %.4f before, %.4f after\n", name, before, after);
        RecordProperty(std::string(name) + "_before", std::to_string(before));
        RecordProperty(std::string(name) + "_after", std::to_string(after));
        EXPECT_LT(after, before);
        // Printed heavier only (0 to 10 % towards the right), the solids stay
        // at 100 %: the ring cannot see the difference and nothing changes.
        THandleTC* oneSided = Print(press.get(), &reference, 0.1, 0);
        // The compensation works in place on a clone, which keeps the one-sided print for the
        // first of the two figures. They are printed for information; only the status is checked.
        THandleColor* oneSidedResult = oneSided->Clone();
        ASSERT_EQ(CompensateCalibrationChart(oneSidedResult), kStatusOk);
        std::printf("%s, 0 to 10 %% heavier: %.4f before, %.4f after\n", name, MeanDeltaE00(oneSided, even),
                    MeanDeltaE00(oneSidedResult, even));
        oneSided->Release();
        oneSidedResult->Release();
        // The casts give the list a single element type. The reference is a local object and is
        // not released here.
        for (THandleColor* d : {static_cast<THandleColor*>(even), static_cast<THandleColor*>(uneven), referenceCopy,
                                evenCopy, evenResult, compensated})
            d->Release();
    }
}
#endif

} // namespace
