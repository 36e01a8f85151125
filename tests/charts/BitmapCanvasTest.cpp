// The raster page behind the chart preview: centimetres to pixels, clipping
// at the page edges, dashed runs, the fitted preview and its RGB colours.
#include "ChartTestSupport.h"
#include "charts/Canvases/BitmapPaintCanvas.h"
#include "charts/Canvases/CanvasUnits.h"
#include "colordata/DataSet/DataSetUtilities.h"

namespace {

using namespace chart_test;

// An RGB preview canvas of a 3-patch list set up at a resolution.
struct Raster {
    Raster(double width, double height, double resolution)
    {
        DataSetPtr set = MakeSet(kColorRGB, 3, 3);
        list = std::make_unique<TTCPatchList>(set.get(), nullptr);
        EXPECT_EQ(canvas.Setup(width, height, resolution, resolution, list.get()), kStatusOk);
        EXPECT_EQ(canvas.AllocPage(), kStatusOk);
    }
    // The pixels of one row (or column) as row indices.
    std::vector<uint16_t> Line(uint32_t at, bool vertical) const
    {
        std::vector<uint16_t> out;
        const uint32_t n = vertical ? canvas.GetPixelHeight() : canvas.GetPixelWidth();
        for (uint32_t k = 0; k < n; ++k) out.push_back(*(vertical ? canvas.PixelAt(at, k) : canvas.PixelAt(k, at)));
        return out;
    }
    std::unique_ptr<TTCPatchList> list;
    TRGBDataPaintCanvas canvas;
};

TEST(BitmapCanvas, PageSizeAndClearing)
{
    Raster raster(10, 5, 101.6);
    EXPECT_EQ(raster.canvas.GetPixelWidth(), 400u);
    EXPECT_EQ(raster.canvas.GetPixelHeight(), 200u);
    EXPECT_EQ(*raster.canvas.PixelAt(399, 199), 0);
    EXPECT_EQ(raster.canvas.PixelAt(400, 0), nullptr);
    ASSERT_EQ(raster.canvas.ClearPage(), kStatusOk);
    for (uint32_t y : {0u, 100u, 199u}) EXPECT_EQ(raster.Line(y, false), std::vector<uint16_t>(400, 3));
    EXPECT_EQ(raster.canvas.FileTypeId(), -1);
    EXPECT_EQ(raster.canvas.WriteDocument("/nonexistent/never"), kStatusOk);
}

TEST(BitmapCanvas, NarrowRectanglesAndEdges)
{
    Raster raster(1, 0.25, 101.6);  // 40 x 10 pixels
    // A fill of 0.01 cm is one pixel column (ceil of 0.4).
    ASSERT_EQ(raster.canvas.FillRect(0.1, 0, 0.01, 0.25, 1, 0), kStatusOk);
    std::vector<uint16_t> row = raster.Line(5, false);
    EXPECT_EQ(row[4], 1);
    EXPECT_EQ(row[3], 0);
    EXPECT_EQ(row[5], 0);

    // A frame of the same width is a zero-width outline: one column, the
    // top and bottom runs empty.
    ASSERT_EQ(raster.canvas.FrameRect(0.5, 0.05, 0.01, 0.1, kCanvasSolid, 2, 0), kStatusOk);
    std::vector<uint16_t> column = raster.Line(20, true);
    EXPECT_EQ(std::vector<uint16_t>(column.begin() + 2, column.begin() + 7), std::vector<uint16_t>(5, 2));
    EXPECT_EQ(column[1], 0);
    EXPECT_EQ(column[7], 0);
    EXPECT_EQ(*raster.canvas.PixelAt(21, 2), 0);

    // A fill starting at the right edge paints only the last column.
    ASSERT_EQ(raster.canvas.FillPixels(40, 0, 5, 10, 1), kStatusOk);
    EXPECT_EQ(raster.Line(39, true), std::vector<uint16_t>(10, 1));
    EXPECT_EQ(raster.Line(38, true)[0], 0);
}

TEST(BitmapCanvas, DashedRunsAndClippedLines)
{
    Raster raster(0.5, 0.25, 101.6);  // 20 x 10 pixels
    ASSERT_EQ(raster.canvas.LinePixels(0, 0, 10, 0, kCanvasDashed, 1), kStatusOk);
    EXPECT_EQ(raster.Line(0, false), (std::vector<uint16_t>{1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A solid vertical run is cut at the bottom edge; a run off the page draws nothing.
    ASSERT_EQ(raster.canvas.LinePixels(3, 5, 100, 1, kCanvasSolid, 2), kStatusOk);
    EXPECT_EQ(raster.Line(3, true), (std::vector<uint16_t>{0, 0, 0, 0, 0, 2, 2, 2, 2, 2}));
    ASSERT_EQ(raster.canvas.LinePixels(20, 0, 5, 0, kCanvasSolid, 2), kStatusOk);
    // Edge flag 4 moves a horizontal line up by one pixel.
    ASSERT_EQ(raster.canvas.DrawLine(0.25, 0.1, 0.1, 0, kCanvasSolid, 1, 4), kStatusOk);
    EXPECT_EQ(*raster.canvas.PixelAt(10, 3), 1);
    EXPECT_EQ(*raster.canvas.PixelAt(10, 4), 0);
    // Texts need a rasteriser this canvas does not have yet: nothing drawn.
    EXPECT_EQ(raster.canvas.DrawText("A", 0.2, 0, 0, 0, 3, 0, 1), kStatusOk);

    // Without its list copy a canvas cannot tell colours: 21002.
    TRGBDataPaintCanvas bare;
    ASSERT_EQ(bare.Setup(1, 1, 101.6, 101.6, nullptr), kStatusOk);
    ASSERT_EQ(bare.AllocPage(), kStatusOk);
    EXPECT_EQ(bare.FillRect(0, 0, 1, 1, 0, 0), kStatusOutOfMemory);
    EXPECT_EQ(bare.ClearPage(), kStatusOutOfMemory);

    // Drawing on a page that is not allocated changes nothing.
    raster.canvas.FreePage();
    EXPECT_EQ(raster.canvas.FillPixels(0, 0, 5, 5, 1), kStatusOk);
    EXPECT_EQ(raster.canvas.PixelAt(0, 0), nullptr);
}

TEST(RGBDataPaintCanvas, FittedPreviewOfACmykChart)
{
    DataSetPtr set = MakeFilledSet(kColorCMYK, 4, 2, [](int32_t i, double* v) { v[i % 4] = 100; });
    TTCPatchList list(set.get(), nullptr);
    TRGBDataPaintCanvas canvas;
    // A4 with margins of 1.5 into a box of 420 x 600 pixels: 20 pixels per cm.
    ASSERT_EQ(canvas.SetupFitted(21.0, 29.7, 1.5, 1.5, 1.5, 1.5, 1.0, 0.5, 420, 600, &list), kStatusOk);
    const TRGBDataPaintCanvas::Fit& fit = canvas.GetFit();
    EXPECT_EQ(fit.paperWidth, 420);
    EXPECT_EQ(fit.paperHeight, 594);
    EXPECT_EQ(fit.left, 30);
    EXPECT_EQ(fit.innerWidth, 360);
    EXPECT_EQ(fit.topOffset, 3);
    EXPECT_EQ(fit.bottomRest, 3);
    EXPECT_EQ(fit.contentWidth, 20);
    EXPECT_NEAR(canvas.GetXResolution(), 50.8, 1e-9);
    EXPECT_EQ(canvas.GetPixelWidth(), 20u);
    EXPECT_EQ(canvas.GetPixelHeight(), 10u);
    // The canvas keeps an RGB copy: cyan is light in red only a little.
    const TTCPatchList* copy = canvas.GetPatchList();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetColorDataType(), kColorRGB);
    EXPECT_LT(copy->RowReals(0)[0], copy->RowReals(0)[2]);
    EXPECT_EQ(copy->RowReals(copy->GetPaperIndex())[0], 255);

    // An empty chart in an empty box: resolution 0, not 0 / 0.
    TTCPatchList empty;
    TRGBDataPaintCanvas blank;
    ASSERT_EQ(blank.SetupFitted(21.0, 29.7, 1.5, 1.5, 1.5, 1.5, 0.0, 0.0, 0, 0, &empty), kStatusOk);
    EXPECT_EQ(blank.GetXResolution(), 0.0);
    EXPECT_EQ(blank.GetPixelWidth(), 0u);
    EXPECT_EQ(blank.AllocPage(), kStatusOk);
    EXPECT_EQ(blank.ClearPage(), kStatusOk);
}

TEST(DataSetToRGB, CmykIsConvertedDirectlyAndMulticolourThroughItsInks)
{
    DataSetPtr cmyk = MakeFilledSet(kColorCMYK, 2, 2, [](int32_t i, double* v) { v[3] = 100.0 * i; });
    DataSetPtr rgb(DataSetToRGB(cmyk.get()));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->colorSpace, kColorRGB);
    EXPECT_EQ(rgb->rowLength, 2);
    double white[10], black[10];
    ASSERT_EQ(DataSetGetColor(rgb.get(), 0, white), kStatusOk);
    ASSERT_EQ(DataSetGetColor(rgb.get(), 1, black), kStatusOk);
    EXPECT_GT(white[0], black[0]);
    EXPECT_EQ(DataSetToRGB(nullptr), nullptr);

    // A multicolour set predicts through its colorants; what lies beyond the
    // RGB range is clamped.
    DataSetPtr multi = MakeFilledSet(ColorMakeTag('3', 'C', 'L', 'R'), 2, 2,
                                     [](int32_t i, double* v) { v[0] = 100.0 * i; });
    ASSERT_EQ(DataSetSetAttribute(multi.get(), "KELMCOPTIONS", ""), kStatusOk);
    DataSetPtr inks(DataSetGetInkLabs(multi.get()));
    ASSERT_NE(inks, nullptr);
    DataSetPtr predicted(DataSetToRGB(multi.get()));
    ASSERT_NE(predicted, nullptr);
    double values[2][10];
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(DataSetGetColor(predicted.get(), i, values[i]), kStatusOk);
        for (int c = 0; c < 3; ++c) {
            EXPECT_GE(values[i][c], 0.0);
            EXPECT_LE(values[i][c], 255.0);
        }
    }
    // The first colorant printed solid is darker than the bare paper.
    EXPECT_LT(values[1][0] + values[1][1] + values[1][2], values[0][0] + values[0][1] + values[0][2]);
}

} // namespace
