// The chart generator: page geometry, colour-space and instrument names,
// page file names, and writing pages through a painter of several tiles.
#include "ChartTestSupport.h"
#include "charts/Canvases/CanvasUnits.h"
#include "charts/Generator/TestchartGenerator.h"
#include "support/TempFolder.h"

#include <filesystem>

namespace {

using namespace chart_test;

// One generator takes the page settings in turn, so the expected sizes also show that new settings
// replace the earlier ones. Effective margins come back in the order top, left, bottom, right.
TEST(TestchartGenerator, PageGeometryClampsMarginsAndCapsThePrintableArea)
{
    TTestchartGeneratorOOAPI generator;
    // Untouched settings leave 1.5 cm on each side. The heights expected here are the remainder
    // taken down to a multiple of 0.05 cm: 29.6926 - 3 = 26.6926 gives 26.65.
    EXPECT_DOUBLE_EQ(generator.GetPrintableWidth(), 18.0);
    EXPECT_DOUBLE_EQ(generator.GetPrintableHeight(), 26.65);

    struct Case {
        TTCPageSettings page;
        double width, height;
        std::array<double, 4> margins;
    };
    TTCPageSettings landscape;
    // Orientation 1 swaps the sides: 18.0 x 26.65 becomes 26.65 x 18.0, with the same four
    // margins.
    landscape.orientation = 1;
    TTCPageSettings wide;
    // The top margin is held at half the height, 29.6926 / 2 = 14.8463, and the negative left one
    // at 0. That leaves 29.6926 - 14.8463 - 1.5 = 13.3463, expected as 13.3.
    wide.top = 20;   // more than half of 29.6926
    wide.left = -3;  // below 0
    TTCPageSettings huge;
    // Without the paper table the custom size counts. A width of 200 without side margins is cut
    // to the cap of 127, while the height of 45 - 2 x 1.5 = 42 stays as it is.
    huge.usePaperTable = false;
    huge.customWidth = 200;
    huge.customHeight = 45;
    huge.left = huge.right = 0;
    const Case cases[] = {
        {landscape, 26.65, 18.0, {1.5, 1.5, 1.5, 1.5}},
        {wide, 19.5, 13.3, {14.8463, 0.0, 1.5, 1.5}},
        {huge, 127.0, 42.0, {1.5, 0.0, 1.5, 0.0}},
    };
    for (const Case& c : cases) {
        generator.SetPageSettings(c.page);
        EXPECT_NEAR(generator.GetPrintableWidth(), c.width, 1e-9);
        EXPECT_NEAR(generator.GetPrintableHeight(), c.height, 1e-9);
        for (int m = 0; m < 4; ++m) EXPECT_NEAR(generator.GetEffectiveMargins()[m], c.margins[m], 1e-9) << m;
    }
}

TEST(TestchartGenerator, ColourSpaceAndInstrumentNames)
{
    TTestchartGeneratorOOAPI generator;
    struct Case {
        ColorDataType type;
        const char* shortName;
        const char* longName;
    };
    // The order matters: the generator keeps the last accepted space, and the channel count and
    // the refusal check below rely on that being 10-Color.
    const Case cases[] = {
        {kColorCMYK, "CMYK", "CMYK"},
        {kColorRGB, "RGB", "RGB"},
        {ColorMakeTag('H', 'e', 'x', 'a'), "Hexa", "PANTONE® Hexachrome®"},
        {ColorMakeTag('C', '*', 'G', 'B'), "CMYKGB", "CMYKGreenBlue"},
        {kColorLab, "CMYKRGB", "CMYKRedGreenBlue"},  // any other type takes the 'C*R*' list
        {ColorMakeTag('7', 'C', 'L', 'R'), "7-Color", "7-Color"},
        {ColorMakeTag('A', 'C', 'L', 'R'), "10-Color", "10-Color"},
    };
    char name[64];
    for (const Case& c : cases) {
        ASSERT_EQ(generator.SetColorSpace(c.type), kStatusOk);
        generator.GetColorSpaceName(name, sizeof name, true);
        EXPECT_STREQ(name, c.shortName);
        generator.GetColorSpaceName(name, sizeof name, false);
        EXPECT_STREQ(name, c.longName);
    }
    EXPECT_EQ(generator.GetChannelCount(), 10);  // forwarded to the current list

    // More n-colour channels than the generator has lists for: refused.
    EXPECT_EQ(generator.SetColorSpace(ColorMakeTag('B', 'C', 'L', 'R')), kStatusIllegalColorType);
    // A refused colour space leaves the earlier one in place, so the name is still that of the
    // last table row.
    generator.GetColorSpaceName(name, sizeof name, true);
    EXPECT_STREQ(name, "10-Color");
    // The size includes the terminating zero, so 3 bytes leave room for two characters of the
    // name.
    generator.GetColorSpaceName(name, 3, true);
    EXPECT_STREQ(name, "10");

    struct Instrument {
        int32_t number;
        const char* name;
    };
    // Numbers without a name of their own fall back to Generic. As 7 comes straight after 4, a
    // setter that merely ignored it would still answer Dtp41_51 here.
    for (const Instrument& i : {Instrument{0, "Generic"}, Instrument{1, "Stripola"}, Instrument{2, "Traverso"},
                                Instrument{3, "Lumivis"}, Instrument{4, "Dtp41_51"}, Instrument{7, "Generic"},
                                Instrument{-1, "Generic"}}) {
        generator.SetInstrument(i.number);
        generator.GetInstrumentName(name, sizeof name);
        EXPECT_STREQ(name, i.name) << i.number;
    }
}

TEST(ChartPageFileSpec, ExtensionOfTheFormatAndPageNumbers)
{
    struct Case {
        const char* path;
        int32_t format, page, count;
        const char* result;
    };
    // An extension is dropped when it matches the one of the format, whatever its case, and the
    // lower-case one is added; a foreign one, such as .TIF for a PNG, stays part of the name. Page
    // and count go before the new extension from a count of 2 on, so 0 and 1 both give the plain
    // name.
    const Case cases[] = {
        {"/tmp/Chart.PDF", 20, 1, 1, "/tmp/Chart.pdf"},
        {"/tmp/Chart.PDF", 20, 1, 2, "/tmp/Chart_1_2.pdf"},
        {"/tmp/Chart.PDF", 20, 2, 2, "/tmp/Chart_2_2.pdf"},
        {"/tmp/chart.pdf", 20, 2, 3, "/tmp/chart_2_3.pdf"},
        {"/tmp/chart", 20, 1, 0, "/tmp/chart.pdf"},
        {"/tmp/chart.v1.txt", 20, 1, 1, "/tmp/chart.v1.txt.pdf"},
        {"/tmp/a.b/chart.tif", 0, 1, 1, "/tmp/a.b/chart.tif"},
        {"chart.TIF", 15, 3, 4, "chart.TIF_3_4.png"},
    };
    for (const Case& c : cases) {
        FileSpec spec, out;
        PathSet(&spec, c.path);
        ASSERT_EQ(ChartPageFileSpec(spec, c.format, c.page, c.count, &out), kStatusOk) << c.path;
        EXPECT_STREQ(out.Path(), c.result);
    }
    // A name that no longer fits a path once numbered.
    FileSpec spec, out;
    // The path has 5 + (kPathBufferSize - 12) + 4 = kPathBufferSize - 3 characters, which fits
    // with its terminating zero. Page 10 of 12 adds the six characters of _10_12 and makes it
    // kPathBufferSize + 3 long.
    PathSet(&spec, ("/tmp/" + std::string(kPathBufferSize - 12, 'c') + ".pdf").c_str());
    EXPECT_EQ(ChartPageFileSpec(spec, 20, 1, 1, &out), kStatusOk);
    EXPECT_EQ(ChartPageFileSpec(spec, 20, 10, 12, &out), kStatusBufferTooSmall);
    FileSpec none;
    EXPECT_EQ(ChartPageFileSpec(none, 20, 1, 1, &out), kStatusNoObject);
}

// The generator's painter choice, switched to tiles of 2 x 3 patches for a test.
int32_t gFailFrom = INT32_MAX;
// The argument from the generator is ignored. The failure threshold is read from gFailFrom when
// the painter is made, so it has to be set before that.
std::unique_ptr<TTCPainter> MakeTilePainter(int32_t)
{
    return std::make_unique<TilePainter>(2, 3, gFailFrom);
}

// Installs the tile painter for one test. The maker belongs to the generator class, not to one
// object, so the destructor has to put it back, which also happens when an ASSERT leaves the test
// early. gFailFrom is not reset, but the next scope sets it anew.
class PainterScope {
public:
    explicit PainterScope(int32_t failFrom)
    {
        gFailFrom = failFrom;
        TTestchartGeneratorOOAPI::SetPainterMaker(MakeTilePainter);
    }
    ~PainterScope() { TTestchartGeneratorOOAPI::SetPainterMaker(nullptr); }
};

// A generator of 42 CMYK patches on 4 x 4 cm of paper: 7 tiles, 2 pages.
std::unique_ptr<TTestchartGeneratorOOAPI> SevenTileGenerator(DataSetPtr* set)
{
    *set = MakeFilledSet(kColorCMYK, 42, 6, [](int32_t i, double* v) { v[0] = i; });
    // The set goes back through the parameter because the generator is given a raw pointer; the
    // caller holds the owner beside the generator.
    auto generator = std::make_unique<TTestchartGeneratorOOAPI>();
    TTCPageSettings paper;
    paper.usePaperTable = false;
    // 5 cm less two margins of 0.5 cm leaves 4 cm each way. A tile takes 1.3 x 1.9 cm, so three
    // stand side by side and two above each other: six on the first page, the seventh on the
    // second.
    paper.customWidth = paper.customHeight = 5;
    paper.top = paper.left = paper.bottom = paper.right = 0.5;
    generator->SetPageSettings(paper);
    generator->SetPatches(set->get(), nullptr);
    generator->SetOutputFormat(kTCFormatPdf);
    generator->SetPatchSizePercent(20);
    return generator;
}

TEST(TestchartGenerator, PagesOfSeveralTilesGoToNumberedFiles)
{
    // Declared first and so destroyed last: the tile painter stays installed until the generator
    // is gone.
    PainterScope painter(INT32_MAX);
    TempFolder folder;
    DataSetPtr set;
    auto generator = SevenTileGenerator(&set);
    FileSpec spec;
    PathSet(&spec, folder.File("Chart.PDF"));
    ASSERT_EQ(generator->GenerateAllPages(spec), kStatusOk);
    EXPECT_EQ(generator->GetPageCount(), 2);
    // The name begins with the number of tiles, 7, not that of pages, 2. Stripola is the
    // instrument before any SetInstrument call; installing another painter does not change it.
    EXPECT_STREQ(generator->GetChartName(true), "7P_TC42-CMYK_Stripola");
    EXPECT_FALSE(std::filesystem::exists(folder.File("Chart.pdf")));
    struct Expected {
        const char* name;
        const char* mediaBox;
        int patches;
    };
    // The boxes are in points of 1/72 inch: 110.5512 x 107.7165 is 3.9 x 3.8 cm, three by two
    // tiles, and 36.8504 x 53.8583 is one tile. Each page is thus as large as its tiles, which
    // hold 6 x 6 and 1 x 6 patches.
    for (const Expected& e : {Expected{"Chart_1_2.pdf", "/MediaBox [ 0 0 110.5512 107.7165 ]", 36},
                              Expected{"Chart_2_2.pdf", "/MediaBox [ 0 0 36.8504 53.8583 ]", 6}}) {
        const std::string path = folder.File(e.name);
        const std::string pdf = ReadBytes(path);
        EXPECT_NE(pdf.find(e.mediaBox), std::string::npos) << e.name;
        // Without qpdf the media box is still checked; just the syntax and the page content are
        // passed over.
        if (!HaveTool("qpdf")) continue;
        EXPECT_EQ(RunTool("qpdf --check '" + path + "'").status, 0) << e.name;
        // Object 4 is taken to be the page's content stream, so this number depends on the order
        // in which the PDF objects are written.
        const CommandResult content = RunTool("qpdf --show-object=4 --filtered-stream-data '" + path + "'");
        // Patches are filled in CMYK; cut marks (full ink) after each tile.
        size_t fills = 0;
        for (size_t at = 0; (at = content.output.find(" re\nf\n", at)) != std::string::npos; ++at) ++fills;
        // Greater, not equal, because the cut marks add filled rectangles of their own to those of
        // the patches.
        EXPECT_GT(fills, size_t(e.patches)) << e.name;
    }
}

TEST(TestchartGenerator, EpsDcsPagesGoToNumberedFilesWithTheirPreview)
{
    PainterScope painter(INT32_MAX);
    TempFolder folder;
    DataSetPtr set;
    auto generator = SevenTileGenerator(&set);
    // Replaces the PDF format that the helper has set.
    generator->SetOutputFormat(kTCFormatEpsDcs);
    FileSpec spec;
    PathSet(&spec, folder.File("Chart.EPS"));
    ASSERT_EQ(generator->GenerateAllPages(spec), kStatusOk);
    EXPECT_EQ(generator->GetPageCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(folder.File("Chart.eps")));
    // The pages of the PDF chart above, at 101.6 dpi: 156 x 152 and 52 x 76
    // pixels.
    for (const auto& [name, box] : {std::pair{"Chart_1_2.eps", "%%BoundingBox: 0 0 110 107\r"},
                                    std::pair{"Chart_2_2.eps", "%%BoundingBox: 0 0 36 53\r"}}) {
        const std::string eps = ReadBytes(folder.File(name));
        // These four bytes are the signature of an EPS file with a binary header, the form that
        // can carry a preview beside the PostScript.
        EXPECT_EQ(eps.compare(0, 4, "\xC5\xD0\xD3\xC6"), 0) << name;
        // The box holds whole points with the fraction cut off: 110.5512 x 107.7165 becomes 110
        // 107.
        EXPECT_NE(eps.find(box), std::string::npos) << name;
        EXPECT_NE(eps.find(std::string("%%Title: ") + name + "\r"), std::string::npos) << name;
        size_t plates = 0;
        for (size_t at = eps.find("%%PlateFile: ("); at != std::string::npos; at = eps.find("%%PlateFile: (", at + 1))
            ++plates;
        // One plate for each of the four CMYK inks.
        EXPECT_EQ(plates, 4u) << name;
    }

    // One page: the name alone.
    DataSetPtr small = MakeFilledSet(kColorCMYK, 6, 6, [](int32_t i, double* v) { v[3] = 10.0 * i; });
    // The painter scope is still in force, so six patches fill exactly one 2 x 3 tile and with it
    // one page.
    TTestchartGeneratorOOAPI single;
    single.SetPatches(small.get(), nullptr);
    single.SetOutputFormat(kTCFormatEpsDcs);
    PathSet(&spec, folder.File("Single.eps"));
    ASSERT_EQ(single.GenerateAllPages(spec), kStatusOk);
    EXPECT_EQ(single.GetPageCount(), 1);
    EXPECT_EQ(ReadBytes(folder.File("Single.eps")).compare(0, 4, "\xC5\xD0\xD3\xC6"), 0);
}

TEST(TestchartGenerator, AFailingPageKeepsEarlierPagesAndFilesItDidNotMake)
{
    PainterScope painter(6);  // tile 6, alone on page 2, cannot be painted
    TempFolder folder;
    // This file has the very name page 2 would get, so a failing page that truncates or removes
    // its target is noticed.
    const std::string previous = folder.Write("Chart_2_2.pdf", "the user's earlier chart");
    DataSetPtr set;
    auto generator = SevenTileGenerator(&set);
    FileSpec spec;
    PathSet(&spec, folder.File("Chart.pdf"));
    EXPECT_EQ(generator->GenerateAllPages(spec), kStatusOutOfMemory);
    // Tiles 0 to 5 lie below the failure threshold, so page 1 is complete before the run stops.
    // Its file stays although the run as a whole reports an error.
    EXPECT_TRUE(std::filesystem::exists(folder.File("Chart_1_2.pdf")));
    EXPECT_EQ(ReadBytes(previous), "the user's earlier chart");
}

TEST(TestchartGenerator, RunsWithoutPatchesPathOrBuiltPainterWriteNothing)
{
    // The refused runs share this folder, so the single check at the end covers them together.
    TempFolder folder;
    FileSpec spec;
    PathSet(&spec, folder.File("Chart.pdf"));
    TTestchartGeneratorOOAPI empty;
    EXPECT_EQ(empty.GenerateAllPages(spec), kStatusNoObject);

    DataSetPtr set = MakeSet(kColorCMYK, 4, 2);
    TTestchartGeneratorOOAPI generator;
    generator.SetPatches(set.get(), nullptr);
    generator.SetOutputFormat(kTCFormatPdf);
    EXPECT_EQ(generator.GenerateAllPages(FileSpec{}), kStatusNoObject);
    generator.SetInstrument(kTCInstrumentGeneric);
    // A Lab chart has no colours a PDF page could show.
    DataSetPtr lab = MakeSet(kColorLab, 4, 2);
    generator.SetPatches(lab.get(), nullptr);
    generator.SetOutputFormat(kTCFormatPdf);
    EXPECT_EQ(generator.GenerateAllPages(spec), kStatusIllegalColorType);
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(spec.Path()).parent_path()));
}

// Tiles whose patches cannot be arranged (as when memory runs out).
class UnarrangedPainter : public TilePainter {
public:
    UnarrangedPainter() : TilePainter(2, 3) {}
    // Null stands for a failed arrangement, which the generator is expected to report as
    // kStatusOutOfMemory.
    ColorDataSet* ArrangePatches(const ColorDataSet*, int16_t, int16_t) override { return nullptr; }
};

TEST(TestchartGenerator, AFailedLayoutEndsTheUpdate)
{
    // Installed by hand because PainterScope would put in its own maker.
    TTestchartGeneratorOOAPI::SetPainterMaker([](int32_t) -> std::unique_ptr<TTCPainter> {
        return std::make_unique<UnarrangedPainter>();
    });
    TempFolder folder;
    DataSetPtr set;
    auto generator = SevenTileGenerator(&set);
    EXPECT_EQ(generator->Update(), kStatusOutOfMemory);
    EXPECT_EQ(generator->GetPreviewCanvas(), nullptr);
    FileSpec spec;
    PathSet(&spec, folder.File("Chart.pdf"));
    EXPECT_EQ(generator->GenerateAllPages(spec), kStatusOutOfMemory);
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(folder.File("Chart.pdf")).parent_path()));
    // The checks above are EXPECTs, which carry on after a mismatch, so this reset is reached. An
    // ASSERT placed before it could return early and leave the maker to later tests.
    TTestchartGeneratorOOAPI::SetPainterMaker(nullptr);
}

TEST(TestchartGenerator, UpdateBuildsThePreviewAndNamesTheChart)
{
    DataSetPtr set = MakeSet(kColorCMYK, 100, 10);
    TTestchartGeneratorOOAPI generator;
    generator.SetPatches(set.get(), "Proof");
    generator.SetInstrument(kTCInstrumentGeneric);
    generator.SetPatchSizePercent(20);
    ASSERT_EQ(generator.Update(), kStatusOk);
    // The name is built from tiles, patches, colour space and instrument. The list's own name,
    // Proof, has no part in it and shows up in the preview's patch list instead.
    EXPECT_STREQ(generator.GetChartName(true), "1P_TC100-CMYK_Generic");
    EXPECT_EQ(generator.GetOutputCanvas(), nullptr);  // only a rebuild makes one
    ASSERT_NE(generator.GetPreviewCanvas(), nullptr);
    EXPECT_STREQ(generator.GetPreviewCanvas()->GetPatchList()->Name(), "Proof");
    EXPECT_EQ(generator.GetPreviewCanvas()->GetPixelWidth(), 0u);  // a 0 x 0 box
    const TTCPatchList* preview = generator.GetPreviewCanvas()->GetPatchList();
    // The preview has a patch list of its own in RGB, though the chart is CMYK.
    EXPECT_EQ(preview->GetColorDataType(), kColorRGB);
    // Nothing changed: nothing to do.
    TRGBDataPaintCanvas* before = generator.GetPreviewCanvas();
    EXPECT_EQ(generator.Update(), kStatusOk);
    EXPECT_EQ(generator.GetPreviewCanvas(), before);
}

} // namespace
