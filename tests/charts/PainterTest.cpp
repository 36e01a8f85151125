// Painters and the strip stitcher: grid balancing, the generic grid, dashed
// cut marks and how cells are spread over pages.
#include "ChartTestSupport.h"
#include "charts/Canvases/PdfPaintCanvas.h"
#include "charts/Painters/TCStripStitcher.h"

#include <cmath>

namespace {

using namespace chart_test;

// A PDF canvas that records what painters draw.
struct Recorder {
    explicit Recorder(const TTCPatchList& list, double width = 30, double height = 30)
    {
        EXPECT_EQ(canvas.Setup(width, height, &list, nullptr, false), kStatusOk);
    }
    TPdfPaintCanvas canvas;
};

TEST(TCPainter, BalanceGridShortensRowsToFillTilesEvenly)
{
    TGenericTCPainter painter;
    struct Case {
        int16_t n, capacityColumns, capacityRows, rows;
    };
    const Case cases[] = {
        {100, 10, 8, 5},  // 10 lines over 2 tiles
        {80, 10, 8, 8},   // exactly one full tile
        {81, 10, 8, 5},   // 9 lines over 2 tiles
        {1, 10, 8, 1},
        {0, 10, 8, 8},    // an empty chart keeps the capacity
        {50, 0, 8, 8},    // a capacity below 1 counts as 1: 50 lines over 7 tiles
    };
    for (const Case& c : cases) {
        int16_t columns = -1, rows = -1;
        painter.BalanceGrid(c.n, c.capacityColumns, c.capacityRows, &columns, &rows);
        EXPECT_EQ(columns, c.capacityColumns) << c.n;
        EXPECT_EQ(rows, c.rows) << c.n;
    }
    EXPECT_EQ(painter.RowsForPatches(100, 33), 4);
    EXPECT_EQ(painter.RowsForPatches(5, -3), 5);
}

TEST(TCPainter, GenericGridIsTheDataSetRowsWhateverThePaper)
{
    DataSetPtr set = MakeFilledSet(kColorCMYK, 1485, 33, [](int32_t i, double* v) { v[0] = i % 101; });
    TTCPatchList chart(set.get(), nullptr);
    TTCPatchList painting(chart);
    TGenericTCPainter painter;
    ASSERT_EQ(painter.Setup(20, 18.0, 26.65, chart, &painting), kStatusOk);
    EXPECT_EQ(painter.GetColumns(), 45);
    EXPECT_EQ(painter.GetRows(), 33);
    EXPECT_DOUBLE_EQ(painter.GetTileWidth(), 22.5);
    EXPECT_DOUBLE_EQ(painter.GetTileHeight(), 16.5);
    EXPECT_DOUBLE_EQ(painter.GetCellWidth(), 22.5);
    EXPECT_EQ(painter.GetTileCount(), 1);

    // One page of exactly the grid, although wider than the printable 18 cm.
    TTCStripStitcher stitcher(18.0, 26.65, &painter);
    EXPECT_EQ(stitcher.GetPageCount(), 1);
    EXPECT_DOUBLE_EQ(stitcher.GetPageWidth(0), 22.5);
    EXPECT_DOUBLE_EQ(stitcher.GetPageHeight(0), 16.5);

    // Patches run down a column first: j + 33 i.
    Recorder recorder(painting, 22.5, 16.5);
    ASSERT_EQ(painter.PaintTile(&recorder.canvas, 0, 1), kStatusOk);
    ASSERT_EQ(recorder.canvas.GetElementCount(), 1485u);
    const TVectorGraphicsElement* e = recorder.canvas.GetElement(33 * 2 + 5);
    EXPECT_EQ(e->colour, 71);
    EXPECT_DOUBLE_EQ(e->x, 1.0);
    EXPECT_DOUBLE_EQ(e->y, 2.5);
    EXPECT_DOUBLE_EQ(e->width, 0.5);
}

TEST(TCPainter, GenericRowLengthBelowOneCountsAsOne)
{
    DataSetPtr set = MakeSet(kColorRGB, 3, 1);
    set->rowLength = -4;
    TTCPatchList chart(set.get(), nullptr);
    TTCPatchList painting(chart);
    TGenericTCPainter painter;
    ASSERT_EQ(painter.Setup(20, 18, 26, chart, &painting), kStatusOk);
    EXPECT_EQ(painter.GetRows(), 1);
    EXPECT_EQ(painter.GetColumns(), 3);
}

TEST(DrawDashedLine, DashesOfAQuarterCentimetreSpreadOverTheLine)
{
    DataSetPtr set = MakeSet(kColorCMYK, 1);
    TTCPatchList list(set.get(), nullptr);
    struct Case {
        double length;
        bool vertical;
        std::vector<std::pair<double, double>> dashes;  // from, to along the line
    };
    const Case cases[] = {
        {0.2, false, {}},
        {0.3, false, {{0.0, 0.275}}},
        {0.25, true, {{0.0, 0.25}}},
        {1.0, false, {{0.0, 0.375}, {0.625, 1.0}}},          // n = 3, spare 0.125
        {1.6, true, {{0.0, 0.425}, {0.675, 0.925}, {1.175, 1.6}}},  // n = 5, spare 0.175
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Recorder recorder(list);
        ASSERT_EQ(DrawDashedLine(&recorder.canvas, 2.0, 3.0, 0.1, c.length, c.vertical, 1), kStatusOk);
        ASSERT_EQ(recorder.canvas.GetElementCount(), c.dashes.size());
        for (size_t k = 0; k < c.dashes.size(); ++k) {
            const TVectorGraphicsElement* e = recorder.canvas.GetElement(uint32_t(k));
            const double from = c.vertical ? e->y - 3.0 : e->x - 2.0;
            const double along = c.vertical ? e->height : e->width;
            const double across = c.vertical ? e->width : e->height;
            EXPECT_NEAR(from, c.dashes[k].first, 1e-12);
            EXPECT_NEAR(from + along, c.dashes[k].second, 1e-12);
            EXPECT_EQ(across, 0.1);
            EXPECT_EQ(e->colour, 1);
        }
    }
}

TEST(TTCStripStitcher, SpreadsCellsOverPagesAndPaintsTheirCutMarks)
{
    // 7 tiles of 2 x 3 patches of 0.6 cm (20 percent of the way from 0.5 to 1.0)
    // with a gap of 0.05: cells 1.3 x 1.9.
    DataSetPtr set = MakeSet(kColorCMYK, 42, 6);
    TTCPatchList chart(set.get(), nullptr);
    TTCPatchList painting(chart);
    TilePainter painter(2, 3);
    ASSERT_EQ(painter.Setup(20, 4.0, 4.0, chart, &painting), kStatusOk);
    ASSERT_EQ(painter.GetTileCount(), 7);
    ASSERT_NEAR(painter.GetCellWidth(), 1.3, 1e-12);
    ASSERT_NEAR(painter.GetCellHeight(), 1.9, 1e-12);

    // Three across and two down fit 4 x 4 cm: two pages, the second holds one
    // row of one tile.
    TTCStripStitcher stitcher(4.0, 4.0, &painter);
    EXPECT_EQ(stitcher.GetTilesAcross(), 3);
    EXPECT_EQ(stitcher.GetTilesDown(), 2);
    EXPECT_EQ(stitcher.GetPageCount(), 2);
    EXPECT_NEAR(stitcher.GetPageWidth(0), 3.9, 1e-12);
    EXPECT_NEAR(stitcher.GetPageHeight(0), 3.8, 1e-12);
    EXPECT_NEAR(stitcher.GetPageWidth(1), 1.3, 1e-12);
    EXPECT_NEAR(stitcher.GetPageHeight(1), 1.9, 1e-12);

    // The last page: tile 6 alone, its six patches inset by the gap, then its
    // cut marks right, bottom, top and left in full ink.
    Recorder recorder(painting, 1.3, 1.9);
    painter.SetOrigin(7, 7);
    ASSERT_EQ(stitcher.PaintPage(&recorder.canvas, 1, 1), kStatusOk);
    EXPECT_EQ(painter.GetOriginX(), 7);
    const TVectorGraphicsElement* first = recorder.canvas.GetElement(0);
    EXPECT_EQ(first->colour, 36);
    EXPECT_NEAR(first->x, 0.05, 1e-12);
    EXPECT_NEAR(first->y, 0.05, 1e-12);
    const uint32_t count = recorder.canvas.GetElementCount();
    ASSERT_GT(count, 6u);
    const TVectorGraphicsElement* right = recorder.canvas.GetElement(6);
    EXPECT_EQ(right->colour, painting.GetFullInkIndex());
    EXPECT_NEAR(right->x, 1.25, 1e-12);
    EXPECT_NEAR(right->width, 0.05, 1e-12);
    const TVectorGraphicsElement* left = recorder.canvas.GetElement(count - 1);
    EXPECT_NEAR(left->x, 0.0, 1e-12);
    EXPECT_NEAR(left->y + left->height, 1.9, 1e-12);

    // A cell larger than the paper still gets a page of its own.
    TTCStripStitcher tight(1.0, 1.0, &painter);
    EXPECT_EQ(tight.GetTilesAcross(), 1);
    EXPECT_EQ(tight.GetPageCount(), 7);
}

TEST(TCPainter, CaptionNamesPageSizeUnitAndPatches)
{
    DataSetPtr set = MakeSet(kColorRGB, 12, 4);
    TTCPatchList chart(set.get(), nullptr);
    TTCPatchList painting(chart);
    TGenericTCPainter painter;
    ASSERT_EQ(painter.Setup(20, 18, 26, chart, &painting), kStatusOk);
    Recorder recorder(painting);
    char caption[200];
    painter.FormatCaption(caption, sizeof caption, 0, 1, &recorder.canvas);
    EXPECT_STREQ(caption, "Testchart page 1 of 1, Size: 1.5 x 2 cm, Total patches: 12");
    painter.FormatCaption(caption, sizeof caption, 0, 0, &recorder.canvas);
    EXPECT_STREQ(caption, "Testchart page 1 of 1, Size: 0.591 x 0.787 inch, Total patches: 12");
    painter.FormatCaption(caption, 9, 0, 1, &recorder.canvas);
    EXPECT_STREQ(caption, "Testchar");
}

} // namespace
