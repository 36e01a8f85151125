// The instrument painters' geometry apart from our own rasteriser: each
// chart written as PDF, rendered by poppler at 254 dpi (100 pixels per cm)
// and read as text with its word boxes.
#include "ChartTestSupport.h"
#include "charts/Generator/TestchartGenerator.h"
#include "support/TempFolder.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using namespace chart_test;

// pdftotext reports word boxes in points, 72 to the inch, so dividing by this constant gives
// centimetres.
constexpr double kPointsPerCm = 72.0 / 2.54;

// An 8-bit grey image, one byte per pixel, row after row from the top. The default value has no
// pixels, so At answers -1 for each place asked of it.
struct Gray {
    int width = 0, height = 0;
    std::string bytes;
    int At(double xCm, double yCm) const
    {
        // At 254 dpi one centimetre is 100 pixels, and the cast drops the fraction: 1.6625 cm
        // falls in pixel column 166.
        const int x = static_cast<int>(xCm * 100), y = static_cast<int>(yCm * 100);
        if (x < 0 || y < 0 || x >= width || y >= height) return -1;
        return static_cast<unsigned char>(bytes[size_t(y) * width + x]);
    }
};

Gray Render(const std::string& pdf, const TempFolder& folder)
{
    Gray gray;
    const std::string out = folder.File("render");
    // With -singlefile pdftoppm adds no page number, so the output is exactly "render.pgm".
    RunTool("pdftoppm -r 254 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + out + "'");
    const std::string file = ReadBytes(out + ".pgm");
    std::istringstream in(file);
    std::string magic;
    int maximum = 0;
    in >> magic >> gray.width >> gray.height >> maximum;
    // One whitespace byte separates the maximum from the pixels. It has to be consumed before
    // tellg, or the pixel data would start one byte early and each column would be shifted.
    in.get();
    // A render that produced no binary PGM comes back as an empty image, which the test stops at
    // through its check on the width.
    if (magic != "P5") return Gray{};
    gray.bytes = file.substr(static_cast<size_t>(in.tellg()));
    return gray;
}

// The box of a run of words on page 1, in cm: xMin, yMin, xMax, yMax.
std::array<double, 4> WordsBox(const std::string& html, const std::string& first, const std::string& last)
{
    std::array<double, 4> box = {-1, -1, -1, -1};
    // Reads one attribute of a word line and converts it to centimetres. A missing attribute gives
    // -1, the same value that marks an unset box side.
    auto field = [](const std::string& line, const char* key) {
        const size_t at = line.find(std::string(key) + "=\"");
        return at == std::string::npos ? -1.0 : std::stod(line.substr(at + std::strlen(key) + 2)) / kPointsPerCm;
    };
    std::istringstream lines(html);
    std::string line;
    while (std::getline(lines, line)) {
        // The left and top sides come from the first line holding the first word. The last word
        // counts only from that line on, so an earlier "line" elsewhere on the page cannot close
        // the box.
        if (line.find(">" + first + "</word>") != std::string::npos && box[0] < 0)
            box[0] = field(line, "xMin"), box[1] = field(line, "yMin");
        if (line.find(">" + last + "</word>") != std::string::npos && box[0] >= 0 && box[2] < 0)
            box[2] = field(line, "xMax"), box[3] = field(line, "yMax");
        if (line.find("</page>") != std::string::npos) break;
    }
    return box;
}

// The generator is kept beside the path because the test asks its painter for the grid after the
// file is written.
struct Chart {
    std::string pdf;
    TTestchartGeneratorOOAPI generator;
};

// Returns void and fills the chart through a pointer because ASSERT_EQ needs a void function. On
// failure it leaves only this function, and the path stays empty.
void WritePdf(int32_t instrument, int32_t patches, const TempFolder& folder, Chart* chart)
{
    // Patch i sets one of the first three channels to i % 60, so patch 100 gets 40 in channel 1.
    // The fill never writes to channel 3.
    DataSetPtr set = MakeFilledSet(kColorCMYK, patches, 0, [](int32_t i, double* v) { v[i % 3] = i % 60; });
    chart->generator.SetPatches(set.get(), nullptr);
    chart->generator.SetInstrument(instrument);
    chart->generator.SetOutputFormat(kTCFormatPdf);
    FileSpec spec;
    PathSet(&spec, folder.File("chart.pdf"));
    ASSERT_EQ(chart->generator.GenerateAllPages(spec), kStatusOk);
    FileSpec page;
    // The path to render is worked out from the page number and page count, since a page's file
    // need not carry the name that was asked for.
    ChartPageFileSpec(spec, kTCFormatPdf, 1, chart->generator.GetPageCount(), &page);
    chart->pdf = page.Path();
}

TEST(InstrumentPdfGeometry, BarsFramesAndLabelsWhereThePainterPutsThem)
{
    if (!HaveTool("pdftoppm") || !HaveTool("pdftotext")) GTEST_SKIP() << "poppler-utils missing";
    // The first tile's origin lies one gap (0.05 cm) into the page.
    constexpr double g = 0.05;
    struct Mark {
        const char* what;
        double x, y;
        bool dark;
    };
    struct Case {
        int32_t instrument;
        int32_t patches;
        std::vector<Mark> marks;
        // Only the Stripola case uses its own numbers here. The 0 and -1 entries are overwritten
        // below from the painter's grid.
        double labelX;     // where the tile label is anchored
        int32_t hAlign;
        double labelBottom;
    };
    const Case cases[] = {
        // Strips 1.0 x 0.7 cm: start bar at 3.8 cm, 22 patches per strip.
        {kTCInstrumentDtp41_51, 100,
         {{"start bar", g + 0.15 + 0.5, g + 3.8 + 0.35, true}, {"lead-in", g + 0.15 + 0.5, g + 3.6, false},
          {"gap between strips", g + 0.15 + 1.025, g + 3.8 + 0.35, false}},
         0, kCanvasAlignCentre, 0},
        // Block 11.7 cm wide, margins 0.35 cm, leaders 5.6 cm, 6 rows of 0.8 cm.
        {kTCInstrumentStripola, 100,
         {{"small bar", g + 0.35 + 5.85, g + 5.6 + 0.25, true}, {"leader", g + 0.35 + 5.85, g + 5.5, false},
          {"large bar", g + 0.35 + 5.85, g + 5.6 + 4.8 + 0.8 + 0.35, true}},
         g + 6.2, kCanvasAlignCentre, g + 17.5},
        // Square 0.6 cm patches at a pitch of 0.625 cm from 0.75 cm.
        {kTCInstrumentTraverso, 100,
         {{"first frame, top", g + 0.75 + 0.3, g + 0.7375, true}, {"field margin", g + 0.75 + 0.3, g + 0.6, false}},
         -1, kCanvasAlignRight, -1},
        // Position bars 0.075 cm wide before each 1.0 cm position.
        {kTCInstrumentLumivis, 100,
         {{"position bar", g + 1.6125, g + 1.4, true}, {"before the bar", g + 1.55, g + 1.4, false}}, -1,
         kCanvasAlignRight, -1},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        Chart chart;
        WritePdf(c.instrument, c.patches, folder, &chart);
        SCOPED_TRACE(chart.generator.GetChartName(true));
        const Gray page = Render(chart.pdf, folder);
        ASSERT_GT(page.width, 0);
        for (const Mark& m : c.marks) {
            const int v = page.At(m.x, m.y);
            // The thresholds leave a band between them: a grey from 100 to 240 fails as a bar and
            // as paper alike, so a half-covered pixel is noticed.
            if (m.dark) {
                EXPECT_LT(v, 100) << m.what;
            } else {
                EXPECT_GT(v, 240) << m.what;
            }
        }
        // The tile label: centred or right-aligned, sitting on its line.
        const TTCPainter* painter = chart.generator.GetPainter();
        double anchorX = c.labelX, bottom = c.labelBottom;
        const double w = painter->GetTileWidth(), h = painter->GetTileHeight();
        const double pw = painter->GetPatchWidth(), ph = painter->GetPatchHeight();
        const int C = painter->GetColumns(), R = painter->GetRows();
        // These anchors depend on how many columns and rows the painter chose, so they are
        // computed rather than tabled. For Traverso, 0.725 is the first patch's 0.75 less one
        // 0.025 gap, which puts the anchor on the right edge of the last column.
        if (c.instrument == kTCInstrumentDtp41_51) anchorX = g + w / 2, bottom = g + h;
        if (c.instrument == kTCInstrumentTraverso)
            anchorX = g + 0.725 + C * (pw + 0.025), bottom = g + 1.475 + R * (pw + 0.025);
        if (c.instrument == kTCInstrumentLumivis) anchorX = g + C * (pw + 0.15) + 1.5, bottom = g + R * ph + 1.9;
        const std::string html = RunTool("pdftotext -bbox -f 1 -l 1 '" + chart.pdf + "' -").output;
        const auto box = WordsBox(html, "Cut", "line");
        ASSERT_GE(box[0], 0) << html.substr(0, 2000);
        if (c.hAlign == kCanvasAlignCentre) {
            EXPECT_NEAR((box[0] + box[2]) / 2, anchorX, 0.1);
        } else {
            EXPECT_NEAR(box[2], anchorX, 0.1);
        }
        // Distances grow down the page, so the label may end at most 0.05 cm below its line and
        // less than 0.3 cm above it.
        EXPECT_LE(box[3], bottom + 0.05);
        EXPECT_GT(box[3], bottom - 0.3);
    }
}

} // namespace
