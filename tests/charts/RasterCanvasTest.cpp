// The picture-file canvases and the text rasteriser: pages written through
// the image writers and read back by tools of their own, row order, the
// old file kept on a failed rewrite, and where texts land.
#include "ChartTestSupport.h"
#include "charts/Canvases/ImageWriterPaintCanvas.h"
#include "charts/Canvases/TextRaster.h"
#include "support/TempFolder.h"

#include <filesystem>

namespace {

using namespace chart_test;

// A 40 x 20 pixel page (1 x 0.5 cm at 101.6 dpi) of a four-patch list:
// patch 0 across the top row, patch 1 down the first column, patch 3 in the
// bottom row's last pixels, the rest paper.
template <class Canvas>
struct Page {
    explicit Page(ColorDataType type = kColorRGB)
    {
        DataSetPtr set = MakeFilledSet(type, 4, 2, [type](int32_t i, double* v) {
            const int channels = type == kColorCMYK ? 4 : 3;
            for (int c = 0; c < channels; ++c) v[c] = type == kColorCMYK ? 10.0 * (i + c) : 40.0 * i + 10 * c + 5;
        });
        list = std::make_unique<TTCPatchList>(set.get(), nullptr);
        EXPECT_EQ(canvas.Setup(1.0, 0.5, 101.6, 101.6, list.get()), kStatusOk);
        EXPECT_EQ(canvas.AllocPage(), kStatusOk);
        canvas.ClearPage();
        canvas.FillPixels(0, 0, 40, 1, 0);
        canvas.FillPixels(0, 0, 1, 20, 1);
        canvas.FillPixels(30, 19, 10, 1, 3);
    }
    // The page expanded through the list's 8-bit values, top row first.
    std::string Expected() const
    {
        std::string bytes;
        for (uint32_t y = 0; y < canvas.GetPixelHeight(); ++y)
            for (uint32_t x = 0; x < canvas.GetPixelWidth(); ++x)
                bytes.append(reinterpret_cast<const char*>(canvas.GetPatchList()->RowBytes(*canvas.PixelAt(x, y))),
                             canvas.GetPatchList()->GetChannelCount());
        return bytes;
    }
    std::unique_ptr<TTCPatchList> list;
    Canvas canvas;
};

// What a tool writes to its standard output alone.
std::string Quiet(const std::string& command)
{
    return RunTool("{ " + command + " 2>/dev/null; }").output;
}

// The samples of a picture as ImageMagick decodes them (8 bits, interleaved).
std::string DecodedSamples(const std::string& path, const char* map)
{
    return Quiet(std::string("convert '") + path + "' -depth 8 " + map + ":-");
}

// The samples after the header of a binary PNM.
std::string PnmSamples(const std::string& pnm)
{
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < pnm.size(); ++fields) {
        while (at < pnm.size() && std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
        while (at < pnm.size() && !std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
    }
    return pnm.substr(std::min(at + 1, pnm.size()));
}

TEST(ImageWriterCanvas, FileTypesAndRowOrder)
{
    EXPECT_EQ(TTiffPaintCanvas().FileTypeId(), 0);
    EXPECT_EQ(TScitexCTPaintCanvas().FileTypeId(), 12);
    EXPECT_EQ(TPngPaintCanvas().FileTypeId(), 15);
    EXPECT_EQ(TBmpPaintCanvas().FileTypeId(), 18);
    EXPECT_EQ(TBmpPaintCanvas().RowOrder(), 8);
    EXPECT_EQ(TPngPaintCanvas().RowOrder(), 0);
    EXPECT_EQ(TTiffPaintCanvas().RowOrder(), 0);
    EXPECT_EQ(TScitexCTPaintCanvas().RowOrder(), 0);
    TPngPaintCanvas closed;
    EXPECT_EQ(closed.WritePage(), kStatusStdLibError);
}

TEST(ImageWriterCanvas, TiffPageReadsBackWithItsSamplesAndResolution)
{
    TempFolder folder;
    Page<TTiffPaintCanvas> page;
    const std::string path = folder.File("page.tif");
    ASSERT_EQ(page.canvas.WriteDocument(path.c_str()), kStatusOk);
    if (!HaveTool("tiffinfo") || !HaveTool("convert")) GTEST_SKIP() << "libtiff tools or ImageMagick missing";
    const std::string info = RunTool("tiffinfo -D '" + path + "'").output;
    EXPECT_NE(info.find("Image Width: 40 Image Length: 20"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 101.6, 101.6 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
    EXPECT_TRUE(DecodedSamples(path, "rgb") == page.Expected());

    Page<TTiffPaintCanvas> cmyk(kColorCMYK);
    const std::string cmykPath = folder.File("cmyk.tif");
    ASSERT_EQ(cmyk.canvas.WriteDocument(cmykPath.c_str()), kStatusOk);
    EXPECT_NE(RunTool("tiffdump '" + cmykPath + "'").output.find("Photometric"), std::string::npos);
    EXPECT_TRUE(DecodedSamples(cmykPath, "cmyk") == cmyk.Expected());
}

TEST(ImageWriterCanvas, PngPageCarriesItsResolution)
{
    TempFolder folder;
    Page<TPngPaintCanvas> page;
    const std::string path = folder.File("page.png");
    ASSERT_EQ(page.canvas.WriteDocument(path.c_str()), kStatusOk);
    if (!HaveTool("pngcheck") || !HaveTool("pngtopam")) GTEST_SKIP() << "pngcheck or netpbm missing";
    const CommandResult check = RunTool("pngcheck -v '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("pHYs at offset 0x00025, length 9: 4000x4000 pixels/meter"), std::string::npos) << check.output;
    EXPECT_TRUE(PnmSamples(Quiet("pngtopam '" + path + "'")) == page.Expected());
}

TEST(ImageWriterCanvas, BmpPageHandsTheBottomRowFirst)
{
    TempFolder folder;
    Page<TBmpPaintCanvas> page;
    const std::string path = folder.File("page.bmp");
    ASSERT_EQ(page.canvas.WriteDocument(path.c_str()), kStatusOk);
    if (!HaveTool("bmptopnm") || !HaveTool("identify")) GTEST_SKIP() << "netpbm or ImageMagick missing";
    // Decoded top row first, the picture stands the right way up.
    EXPECT_TRUE(PnmSamples(Quiet("bmptopnm '" + path + "'")) == page.Expected());
    EXPECT_NE(RunTool("identify -verbose '" + path + "'").output.find("Geometry: 40x20"), std::string::npos);
}

TEST(ImageWriterCanvas, ScitexPageIsReadByImageMagick)
{
    TempFolder folder;
    Page<TScitexCTPaintCanvas> page(kColorCMYK);
    const std::string path = folder.File("page.sct");
    ASSERT_EQ(page.canvas.WriteDocument(path.c_str()), kStatusOk);
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
    EXPECT_TRUE(DecodedSamples("sct:" + path, "cmyk") == page.Expected());
}

TEST(ImageWriterCanvas, AFailedRewriteKeepsTheOldPage)
{
    TempFolder folder;
    const std::string path = folder.Write("page.png", "the chart printed last week");
    // PNG holds no CMYK: the writer refuses and nothing replaces the file.
    Page<TPngPaintCanvas> page(kColorCMYK);
    EXPECT_NE(page.canvas.WriteDocument(path.c_str()), kStatusOk);
    EXPECT_EQ(ReadBytes(path), "the chart printed last week");
    const std::string fresh = folder.File("fresh.bmp");
    Page<TBmpPaintCanvas> bmp(kColorCMYK);
    EXPECT_NE(bmp.canvas.WriteDocument(fresh.c_str()), kStatusOk);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()), {}), 1);
}

// A page narrower or lower than a pixel at its resolution: every picture
// canvas refuses it as an illegal image size (20506), since its file would
// hold no pixels and no reader would open it, and the file there stays.
template <class Canvas>
void ExpectNoPixelsWritesNothing(const char* name)
{
    SCOPED_TRACE(name);
    const DataSetPtr set = MakeFilledSet(kColorRGB, 2, 0, [](int32_t i, double* v) { v[0] = 100.0 * i; });
    const TTCPatchList list(set.get(), nullptr);
    for (const auto& [width, height] : {std::pair{1.0, 0.01}, std::pair{0.01, 1.0}}) {
        TempFolder folder;
        const std::string path = folder.Write(name, "the chart printed last week");
        Canvas canvas;
        ASSERT_EQ(canvas.Setup(width, height, 72, 72, &list), kStatusOk);
        ASSERT_EQ(canvas.AllocPage(), kStatusOk);
        EXPECT_TRUE(canvas.GetPixelWidth() == 0 || canvas.GetPixelHeight() == 0);
        EXPECT_EQ(canvas.WriteDocument(path.c_str()), kStatusIllegalImageSize);
        EXPECT_EQ(ReadBytes(path), "the chart printed last week");
        EXPECT_EQ(folder.EntryCount(), 1u);
    }
}

TEST(ImageWriterCanvas, APageOfNoPixelsIsRefusedAndTheOldFileKept)
{
    ExpectNoPixelsWritesNothing<TTiffPaintCanvas>("page.tif");
    ExpectNoPixelsWritesNothing<TPngPaintCanvas>("page.png");
    ExpectNoPixelsWritesNothing<TBmpPaintCanvas>("page.bmp");
    ExpectNoPixelsWritesNothing<TScitexCTPaintCanvas>("page.sct");
}

// Where the coloured pixels lie; (0, 0, 0, 0) for none.
struct Box {
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    uint32_t count = 0;
};
template <class Canvas>
Box Coloured(const Canvas& canvas, uint16_t colour, uint16_t* other)
{
    Box box;
    for (uint32_t y = 0; y < canvas.GetPixelHeight(); ++y)
        for (uint32_t x = 0; x < canvas.GetPixelWidth(); ++x) {
            const uint16_t p = *canvas.PixelAt(x, y);
            if (p == colour) {
                box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
                ++box.count;
            } else if (p != 4) {
                *other = p;
            }
        }
    return box;
}

TEST(TextPixels, TheTextBoxFollowsTheAlignments)
{
    TextRaster raster;
    ASSERT_TRUE(RasteriseChartText("Größe 12", 40, &raster)) << "DejaVu Sans Mono missing";
    const uint32_t cx = raster.width, cy = raster.height;
    EXPECT_EQ(cx % 8, 0u);  // eight characters of one advance
    TextRaster latin1;
    ASSERT_TRUE(RasteriseChartText("Gr\xF6\xDF" "e 12", 40, &latin1));  // the same text in Windows-1252
    EXPECT_EQ(latin1.bits, raster.bits);

    struct Case {
        int32_t hAlign, vAlign;
        uint32_t left, top;  // of the text box for a text placed at (200, 100)
    };
    const Case cases[] = {
        {kCanvasAlignLeft, kCanvasAlignTop, 200, 100},
        {kCanvasAlignCentre, kCanvasAlignMiddle, 200 - cx / 2, 100 - cy / 2},
        {kCanvasAlignRight, kCanvasAlignBottom, 200 - cx, 100 - cy},
    };
    for (const Case& c : cases) {
        Page<TTiffPaintCanvas> page;
        page.canvas.ClearPage();
        ASSERT_EQ(page.canvas.Setup(10, 5, 101.6, 101.6, page.list.get()), kStatusOk);
        page.canvas.AllocPage();
        page.canvas.ClearPage();
        EXPECT_EQ(page.canvas.TextPixels("Größe 12", 40, 200, 100, c.hAlign, c.vAlign, 0, 2), kStatusOk);
        uint16_t other = 4;
        const Box box = Coloured(page.canvas, 2, &other);
        EXPECT_EQ(other, 4) << "only the text's colour is set";
        ASSERT_GT(box.count, 20u);
        EXPECT_GE(box.left, c.left) << c.hAlign;
        EXPECT_LE(box.right, c.left + cx) << c.hAlign;
        EXPECT_GE(box.top, c.top) << c.vAlign;
        EXPECT_LE(box.bottom, c.top + cy) << c.vAlign;
        // The glyphs fill most of their box across.
        EXPECT_GT(box.right - box.left, cx * 3 / 4) << c.hAlign;
    }
    // Moves stop at the page edge; nothing for no text or size 0.
    Page<TTiffPaintCanvas> page;
    EXPECT_EQ(page.canvas.TextPixels("Wide text", 30, 2, 2, kCanvasAlignRight, kCanvasAlignBottom, 0, 2), kStatusOk);
    uint16_t other = 4;
    EXPECT_LT(Coloured(page.canvas, 2, &other).left, 5u);
    Page<TTiffPaintCanvas> blank;
    const std::string before = blank.Expected();
    EXPECT_EQ(blank.canvas.TextPixels("", 30, 2, 2, 0, 3, 0, 2), kStatusOk);
    EXPECT_EQ(blank.canvas.TextPixels("Text", 0, 2, 2, 0, 3, 0, 2), kStatusOk);
    EXPECT_EQ(blank.Expected(), before);
}

TEST(TextPixels, WithoutTheFaceNothingIsDrawn)
{
    TempFolder folder;
    SetChartTextFontPath(folder.File("missing.ttf").c_str());
    Page<TTiffPaintCanvas> page;
    const std::string before = page.Expected();
    EXPECT_EQ(page.canvas.DrawText("Chart", 0.5, 0.1, 0.1, 0, 3, 0, 2), kStatusOk);
    EXPECT_EQ(page.Expected(), before);
    SetChartTextFontPath(nullptr);
    EXPECT_EQ(page.canvas.DrawText("Chart", 0.3, 0.0, 0.0, 0, 3, 0, 2), kStatusOk);
    EXPECT_NE(page.Expected(), before);
}

} // namespace
