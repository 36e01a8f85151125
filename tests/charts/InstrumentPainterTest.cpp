// The instrument painters: grids on real paper sizes, the arranged sets and
// their attributes, and the marks each painter draws where its instrument
// looks for them.
#include "ChartTestSupport.h"
#include "charts/Canvases/PdfPaintCanvas.h"
#include "charts/Painters/InstrumentPainters.h"
#include "charts/Canvases/VectorPaintCanvas.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "support/TempFolder.h"

#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Files/FileSpec.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using namespace chart_test;

// A4 portrait with 1.5 cm margins.
constexpr double kA4Width = 18.0;
// With the width above, this is the printable area the generator reports for its default page.
constexpr double kA4Height = 26.65;

// Holds what one painter run needs. The chart list stays as the source, the painting list starts
// as its copy and receives the arranged set in Setup, and the canvas records the drawn elements so
// that tests can look them up. The member order matters: painting is built from chart.
struct Laid {
    TTCPatchList chart;
    TTCPatchList painting;
    TPdfPaintCanvas canvas;
    explicit Laid(const ColorDataSet* set, const char* name = "Chart") : chart(set, name), painting(chart) {}
    // The painter goes first because it puts the arranged set into the painting list; name, full
    // ink and canvas build on that result. A painter failure is returned as it is, and the canvas
    // is then not set up.
    StatusCode Setup(TTCPainter& painter, int16_t percent, double width, double height)
    {
        StatusCode status = painter.Setup(percent, width, height, chart, &painting);
        painting.SetName(chart.Name());
        // One value for each possible channel, so the same row serves every colour type. Tests
        // recognise marks by the index of this ink, not by its values.
        const double full[kColorValueChannels] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
        painting.SetFullInkRow(full);
        if (status == kStatusOk) status = canvas.Setup(60, 90, &painting, nullptr, false);
        return status;
    }
    // Results keep the canvas order, which lets tests speak of the first or second mark. The
    // pointers lead into the canvas, so they hold no longer than its elements do.
    std::vector<const TVectorGraphicsElement*> Elements(const std::function<bool(const TVectorGraphicsElement&)>& f)
    {
        std::vector<const TVectorGraphicsElement*> found;
        for (uint32_t i = 0; i < canvas.GetElementCount(); ++i)
            if (canvas.GetElement(i) != nullptr && f(*canvas.GetElement(i))) found.push_back(canvas.GetElement(i));
        return found;
    }
    // Finds the first text element that matches exactly, or null. Tests check for null before they
    // read a position from it.
    const TVectorGraphicsElement* Text(const char* text)
    {
        auto found = Elements([&](const TVectorGraphicsElement& e) {
            return e.kind == kElementText && std::strcmp(e.text.get(), text) == 0;
        });
        return found.empty() ? nullptr : found.front();
    }
};

// Patch i carries i % 101 percent of ink i % 4 and nothing else: patch 7 has 7 % of channel 3. A
// patch can thus be recognised by its values after it has been moved. Patch 0 is bare paper.
DataSetPtr CmykRamp(int32_t n)
{
    return MakeFilledSet(kColorCMYK, n, 0, [](int32_t i, double* v) { v[i % 4] = i % 101; });
}

TEST(InstrumentPainters, SharedHelpers)
{
    // Starting from -1 makes untouched channels visible. The CMYK call then reuses the array, so
    // its 0 in the first channel has to replace the 255 left by RGB.
    double paper[kColorValueChannels] = {-1, -1, -1, -1};
    PaperValuesForType(kColorRGB, paper);
    EXPECT_EQ(paper[0], 255);
    EXPECT_EQ(paper[2], 255);
    PaperValuesForType(kColorCMYK, paper);
    EXPECT_EQ(paper[0], 0);
    EXPECT_EQ(paper[3], 0);

    DataSetPtr set = MakeSetOf(kColorRGB, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    DataSetSetAttribute(set.get(), "ORIGINATOR", "lab");
    DataSetSetPatchName(set.get(), 1, "Second");
    // Two rows of four make 8 places for 3 patches: 0 to 2 keep their order and names, and 3 to 7
    // become paper, which is 255 in RGB.
    DataSetPtr padded(ReflowIntoRows(set.get(), 2, 4, true));
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(DataSetGetCount(padded.get()), 8);
    EXPECT_EQ(DataSetGetRowLength(padded.get()), 4);
    double v[kColorValueChannels];
    DataSetGetColor(padded.get(), 1, v);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(PatchName(padded.get(), 1), "Second");
    DataSetGetColor(padded.get(), 7, v);
    EXPECT_EQ(v[1], 255);  // paper
    EXPECT_STREQ(DataSetGetAttribute(padded.get(), "ORIGINATOR", ""), "lab");
    DataSetPtr unpadded(ReflowIntoRows(set.get(), 2, 4, false));
    // Without padding the count stays at the 3 real patches, though the rows asked for have 8
    // places.
    EXPECT_EQ(DataSetGetCount(unpadded.get()), 3);
    EXPECT_EQ(ReflowIntoRows(nullptr, 1, 1, true), nullptr);

    // The temporary set lives until the end of the whole expression, so the raw pointer is good
    // for the call.
    EXPECT_TRUE(DataSetIsNColor(MakeSet(ColorNColorTag(6), 1).get()));
    EXPECT_FALSE(DataSetIsNColor(set.get()));
}

// Counts of patches: a binary rounding just below a whole number keeps its
// patch; counts beyond 16 bits are held at their ends; a count of no number
// (a patch and gap that cancel, 0/0) is none.
TEST(InstrumentPainters, FloorCountsStayInSixteenBits)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The -0.5 row tells rounding down from cutting off the fraction, which would give 0.
    const struct {
        double value;
        int16_t count;
    } cases[] = {
        {2.9999999999, 3}, {2.5, 2}, {-0.5, -1}, {1e300, 32767}, {inf, 32767}, {-inf, -32768},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PainterFloorCount(c.value), c.count) << c.value;
}

TEST(Dtp41_51Painter, StripsOnA4DoNotDependOnThePaperWidth)
{
    DataSetPtr set = CmykRamp(300);
    // The strip length follows from the height alone, so a width of 8 or 40 must give the same 22
    // rows and 9 columns as A4.
    for (double width : {kA4Width, 8.0, 40.0}) {
        Laid laid(set.get());
        TDtp41_51TCPainter painter;
        ASSERT_EQ(laid.Setup(painter, 0, width, kA4Height), kStatusOk);
        EXPECT_EQ(painter.GetCapacityRows(), 22) << width;
        EXPECT_LE(painter.GetRows(), 22) << width;
        EXPECT_EQ(painter.GetCapacityColumns(), 9) << width;
        // A percentage of 0 stands for the painter's own patch size.
        EXPECT_DOUBLE_EQ(painter.GetPatchWidth(), 1.0);
        EXPECT_DOUBLE_EQ(painter.GetPatchHeight(), 0.7);
    }
    // One data-set row per strip, with the geometry the strip dialog needs.
    Laid laid(set.get());
    TDtp41_51TCPainter painter;
    ASSERT_EQ(laid.Setup(painter, 0, kA4Width, kA4Height), kStatusOk);
    const ColorDataSet* arranged = laid.painting.GetDataSet();
    // The arranged set is turned so that a row of data is one strip down the page. Padding fills
    // the last strip, hence the count is a multiple of the strip length.
    EXPECT_EQ(DataSetGetRowLength(arranged), painter.GetRows());
    EXPECT_EQ(DataSetGetCount(arranged) % painter.GetRows(), 0);
    // Patch and gap height are stored as text. Together they give the pitch of 0.8 cm that the
    // positions in the next test are built on.
    EXPECT_STREQ(DataSetGetAttribute(arranged, kDtpPatchHeightKey, ""), "0.7");
    EXPECT_STREQ(DataSetGetAttribute(arranged, kDtpGapHeightKey, ""), "0.1");
}

TEST(Dtp41_51Painter, SeparatorsBetweenTwoLightPatchesOnly)
{
    // Nine strips of five; the first: light, light, dark, light, light.
    const double first[5] = {255, 235, 40, 240, 250};
    // Just the first strip has light patches; the other eight are all 40. With 45 patches the grid
    // is full at nine by five, so indexes 0 to 4 are exactly strip A.
    DataSetPtr set = MakeFilledSet(kColorRGB, 45, 0, [&](int32_t i, double* v) {
        v[0] = v[1] = v[2] = i < 5 ? first[i] : 40;
    });
    Laid laid(set.get());
    TDtp41_51TCPainter painter;
    ASSERT_EQ(laid.Setup(painter, 0, kA4Width, kA4Height), kStatusOk);
    ASSERT_EQ(painter.GetRows(), 5);
    ASSERT_EQ(painter.PaintTile(&laid.canvas, 0, 1), kStatusOk);
    const uint16_t ink = laid.painting.GetFullInkIndex();
    // Separators are told from other marks in full ink by their height of 0.1 cm, the gap between
    // two patches. Light pairs are 0 with 1 and 3 with 4; the dark patch 2 breaks the run on both
    // sides.
    auto separators = laid.Elements([&](const TVectorGraphicsElement& e) {
        return e.kind == kElementFill && e.colour == ink && std::fabs(e.height - 0.1) < 1e-9;
    });
    ASSERT_EQ(separators.size(), 2u);
    // Above patches 1 and 4: y0 + 3.7 + (j + 1)(ph + 0.1).
    EXPECT_NEAR(separators[0]->y, 3.7 + 2 * 0.8, 1e-9);
    EXPECT_NEAR(separators[1]->y, 3.7 + 5 * 0.8, 1e-9);
    // Start and end bars, and the strip's letter.
    auto bars = laid.Elements([&](const TVectorGraphicsElement& e) {
        return e.kind == kElementFill && e.colour == ink && std::fabs(e.height - 0.7) < 1e-9 && e.x < 1;
    });
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[0]->y, 3.8, 1e-9);
    EXPECT_NEAR(bars[1]->y, 3.8 + 6 * 0.8, 1e-9);
    ASSERT_NE(laid.Text("A"), nullptr);
    // The letter stands over the middle of the strip: 0.5 is half the patch width of 1.0 cm.
    EXPECT_NEAR(laid.Text("A")->x, 0.15 + 0.5, 1e-9);
}

TEST(InstrumentPainters, TilesOutsideTheChartAreRefused)
{
    DataSetPtr set = CmykRamp(30);
    TDtp41_51TCPainter dtp;
    TLumivisTCPainter lumivis(0.0);
    TStripolaTCPainter stripola(50, 50);
    TTraversoTCPainter traverso;
    for (TTCPainter* painter : std::initializer_list<TTCPainter*>{&dtp, &lumivis, &stripola, &traverso}) {
        // Each painter gets its own lists and canvas, so the count of 0 elements proves that
        // neither refused call drew anything. The tile count is known after Setup, hence the
        // order.
        Laid laid(set.get());
        ASSERT_EQ(laid.Setup(*painter, 0, kA4Width, kA4Height), kStatusOk);
        EXPECT_EQ(painter->PaintTile(&laid.canvas, -1, 1), kStatusIllegalArgument);
        EXPECT_EQ(painter->PaintTile(&laid.canvas, painter->GetTileCount(), 1), kStatusIllegalArgument);
        EXPECT_EQ(laid.canvas.GetElementCount(), 0u);
        EXPECT_EQ(painter->PaintTile(&laid.canvas, 0, 1), kStatusOk);
    }
}

TEST(LumivisPainter, GridHasAtLeastTenPositionsAndTwoStrips)
{
    TLumivisTCPainter painter(0.0);
    EXPECT_DOUBLE_EQ(painter.GetMaximumStripLength(), 27.0);
    int16_t columns = 0, rows = 0;
    // By size alone (5.0 - 3.25) / 1.15 would give one position; the lower bounds of 10 and 2 take
    // over.
    painter.ComputeGrid(5.0, 2.5, 1.0, 0.8, &columns, &rows);
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(rows, 2);
    // A strip is never longer than the maximum strip length.
    painter.ComputeGrid(100.0, 20.0, 1.0, 0.8, &columns, &rows);
    EXPECT_EQ(columns, 20);  // (27 - 3.25) / 1.15
    // 13 positions hold 10 data patches, as two code patches come first and one last. 20 patches
    // thus need two data strips, and the calibration strip makes three.
    EXPECT_EQ(painter.RowsForPatches(20, 13), 3);
}

TEST(LumivisPainter, CalibrationStripAndStripCodes)
{
    DataSetPtr set = CmykRamp(20);
    Laid laid(set.get());
    TLumivisTCPainter painter(0.0);
    // 18.5 cm: (18.5 - 3.25) / 1.15 gives 13 positions.
    ASSERT_EQ(laid.Setup(painter, 0, 18.5, kA4Height), kStatusOk);
    ASSERT_EQ(painter.GetColumns(), 13);
    const ColorDataSet* r = laid.painting.GetDataSet();
    ASSERT_EQ(DataSetGetCount(r), 13 * 3);
    ASSERT_EQ(DataSetGetRowLength(r), 3);  // the calibration strip and 2 data strips
    EXPECT_STREQ(DataSetGetAttribute(r, kMeasurementModeKey, ""), "correlate");
    EXPECT_STREQ(DataSetGetAttribute(r, kCorrColorantsKey, ""), "2");
    // Row is the position along a strip and column the strip itself. The factor 3 is the row
    // length asserted above, so it has to change with the number of strips.
    auto at = [&](int32_t row, int32_t column) {
        std::array<double, kColorValueChannels> v{};
        DataSetGetColor(r, row * 3 + column, v.data());
        return v;
    };
    // Strip 0 is the calibration strip: full ink, paper, code colour A, code colour B, then paper
    // up to position 10 and full ink at the last two. The colours read here are the reference for
    // the codes below.
    const auto a = at(2, 0), b = at(3, 0), paper = at(1, 0), full = at(0, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(paper, (std::array<double, kColorValueChannels>{}));
    EXPECT_GT(full[3], 0);
    for (int32_t row = 4; row <= 10; ++row) EXPECT_EQ(at(row, 0), paper) << row;
    EXPECT_EQ(at(11, 0), full);
    EXPECT_EQ(at(12, 0), full);
    // Strip c carries c - 1: bit 0 first, bit 1 second, bit 2 last.
    EXPECT_EQ(at(0, 1), a);
    EXPECT_EQ(at(1, 1), a);
    EXPECT_EQ(at(12, 1), a);
    // Strip 2 carries the number 1: bit 0 is set and gives B at the first position, bits 1 and 2
    // are clear and give A. Strip 1 carries 0 and so shows A three times.
    EXPECT_EQ(at(0, 2), b);
    EXPECT_EQ(at(1, 2), a);
    EXPECT_EQ(at(12, 2), a);
    // Data from position 2 on: strip c holds the reflowed set's column c - 1.
    EXPECT_EQ(at(2, 1)[0], 0);
    // The reflowed data has two columns, so position p of strip c is patch 2(p - 2) + (c - 1).
    // Position 3 of strip 1 is patch 2 with 2 % of channel 2, and position 2 of strip 2 is patch 1
    // with 1 % of channel 1.
    EXPECT_EQ(at(3, 1)[2], 2);
    EXPECT_EQ(at(2, 2)[1], 1);

    // Painted: position i of strip q is the list's patch q + 3 i.
    ASSERT_EQ(painter.PaintTile(&laid.canvas, 0, 1), kStatusOk);
    // Index 7 is 1 + 3 x 2, thus strip 1 at position 2: x = 1.65 + 2.3 = 3.95 cm and y = 1.8 cm.
    auto patch = laid.Elements([](const TVectorGraphicsElement& e) { return e.kind == kElementFill && e.colour == 7; });
    ASSERT_EQ(patch.size(), 1u);
    EXPECT_NEAR(patch[0]->x, 1.65 + 2 * 1.15, 1e-9);
    EXPECT_NEAR(patch[0]->y, 1 + 1 * 0.8, 1e-9);
    const uint16_t ink = laid.painting.GetFullInkIndex();
    auto bars = laid.Elements([&](const TVectorGraphicsElement& e) {
        return e.kind == kElementFill && e.colour == ink && std::fabs(e.width - 0.075) < 1e-9;
    });
    EXPECT_EQ(bars.size(), 14u);  // before every position and a closing one
    // A bar runs across the three strips in one piece.
    EXPECT_NEAR(bars[0]->height, 3 * 0.8, 1e-9);
    auto dashes = laid.Elements([](const TVectorGraphicsElement& e) {
        return e.kind == kElementLine && e.style == kCanvasDashed;
    });
    // Two dashed lines for each of the three strips and two more.
    EXPECT_EQ(dashes.size(), 2u * 3 + 2);
}

TEST(LumivisPainter, DataNextToTheLastCodePatchIsClearOfTheCodeColours)
{
    // Find the code colours of an RGB chart, then put one of them into the
    // last data row: it changes places with the first clear patch.
    DataSetPtr probe = MakeSet(kColorRGB, 4, 2);
    DataSetPtr codes(ArrangeCorrelationChart(probe.get()));
    ASSERT_NE(codes, nullptr);
    double a[kColorValueChannels] = {};
    // Position 2 of the calibration strip, in rows of three, holds code colour A. The codes are
    // read from a first chart because the second one needs the colour in its data before it is
    // arranged.
    DataSetGetColor(codes.get(), 2 * 3, a);
    const double white[3] = {255, 255, 255};
    DataSetPtr set = MakeSet(kColorRGB, 4, 2);
    DataSetSetColor(set.get(), 0, white);
    DataSetSetColor(set.get(), 1, white);
    // In rows of two, patches 2 and 3 form the last data row, so patch 2 lies right before the
    // closing code patch of strip 1. Patch 0 is white and clear of the codes, so it is the one to
    // change places with.
    DataSetSetColor(set.get(), 2, a);
    DataSetSetColor(set.get(), 3, white);
    DataSetPtr r(ArrangeCorrelationChart(set.get()));
    ASSERT_NE(r, nullptr);
    double v[kColorValueChannels];
    // After the exchange the code colour is at data row 0, away from the end of the strip, and the
    // white patch has taken its place in the last row.
    DataSetGetColor(r.get(), 2 * 3 + 1, v);  // W's patch 0
    EXPECT_EQ(v[0], a[0]);
    EXPECT_EQ(v[1], a[1]);
    DataSetGetColor(r.get(), 3 * 3 + 1, v);  // W's patch 2
    EXPECT_EQ(v[0], 255);
    EXPECT_EQ(v[2], 255);
}

TEST(StripolaPainter, ATileHoldsAtMost1200PatchesAndShowsPaperAfterTheLast)
{
    TStripolaTCPainter painter(50, 50);
    EXPECT_DOUBLE_EQ(painter.GetTopLeader(), 5.6);
    EXPECT_DOUBLE_EQ(TStripolaTCPainter(0, 200).GetBottomLeader(), 3.2 + 4.8);
    int16_t columns = 0, rows = 0;
    // A width of 30 / 0.65 would take 46 columns, but 18 is the limit. The height would take well
    // over 66 rows, so the tile limit decides: 1200 / 18 = 66.67, taken down to 66, which makes
    // 1188 patches.
    painter.ComputeGrid(30.0, 120.0, 0.65, 0.8, &columns, &rows);
    EXPECT_EQ(columns, 18);
    EXPECT_EQ(rows, 66);
    EXPECT_LE(columns * rows, 1200);

    DataSetPtr set = CmykRamp(100);
    Laid laid(set.get());
    ASSERT_EQ(laid.Setup(painter, 0, kA4Width, kA4Height), kStatusOk);
    ASSERT_EQ(painter.GetColumns(), 18);
    // 100 patches in 18 columns need 6 rows, 108 places; the last 8 are padding.
    ASSERT_EQ(painter.GetRows(), 6);
    ASSERT_EQ(painter.PaintTile(&laid.canvas, 0, 1), kStatusOk);
    const uint16_t paperIndex = laid.painting.GetPaperIndex();
    auto paper = laid.Elements([&](const TVectorGraphicsElement& e) {
        return e.kind == kElementFill && e.colour == paperIndex;
    });
    // Since the padding consists of real patches with their own indexes, the painter has no empty
    // place left to fill with the list's paper colour.
    EXPECT_EQ(paper.size(), 0u);  // the arranged set was padded with paper patches
    EXPECT_EQ(laid.painting.GetCount(), 108);
    double v[kColorValueChannels];
    DataSetGetColor(laid.painting.GetDataSet(), 107, v);
    EXPECT_EQ(v[0] + v[1] + v[2] + v[3], 0);
}

TEST(StripolaPainter, ChartDefinitionTextOfAnA4Chart)
{
    DataSetPtr set = CmykRamp(108);
    // 108 patches fill 18 x 6 exactly, so each place has a name and the last valid patch is P108.
    // The names also serve as the corner labels.
    for (int32_t i = 0; i < 108; ++i) DataSetSetPatchName(set.get(), i, ("P" + std::to_string(i + 1)).c_str());
    Laid laid(set.get());
    TStripolaTCPainter painter(50, 50);
    // Setup writes the chart definition as one attribute. Its lengths are in hundredths of a
    // centimetre and its positions are centres with the rest cut off: the first patch is at 0.35 +
    // 0.325 = 0.675 cm, written 67, and the last at 0.35 + 17 x 0.65 + 0.325 = 11.725 cm, written
    // 1172.
    ASSERT_EQ(laid.Setup(painter, 0, kA4Width, kA4Height), kStatusOk);
    // 18 strips of 6 patches of 0.65 x 0.8 cm; block 11.7 cm, margins 0.35 cm,
    // tile 12.4 x 17.5 cm.
    EXPECT_STREQ(DataSetGetAttribute(laid.painting.GetDataSet(), kStripolaCsvKey, ""),
                 "[File]|Application=Tabulist|Version=1|ChartType=Spectral|MeasurementOptics=Remission|"
                 "DensityStandard=ANSIA|Illumination=D50|Observer=2|Export format file extension=it8|"
                 "Export-Format=SampleID SampleName Spectrum|ID=CSVChart|ChartSize=1240 1750|"
                 "[PositionBars]|SmallBarPos=620 585|SmallBarSize=1070 50|LargeBarPos=620 1155|"
                 "LargeBarSize=1070 70|[InvalidPatch]|LastValidPatch=P108|[PatchArray]|PatchArray=18 6|"
                 "FirstPatchPos=67 665|LastPatchPos=1172 1065|PatchSize=65 80");

    // Position bars and corner labels.
    ASSERT_EQ(painter.PaintTile(&laid.canvas, 0, 1), kStatusOk);
    const uint16_t ink = laid.painting.GetFullInkIndex();
    auto bars = laid.Elements([&](const TVectorGraphicsElement& e) {
        return e.kind == kElementFill && e.colour == ink;
    });
    ASSERT_EQ(bars.size(), 2u);
    // The canvas has left edges where the text has centres: 0.85 + 10.7 / 2 = 6.2 cm is the 620 of
    // the text, and 11.2 + 0.7 / 2 = 11.55 cm the 1155.
    EXPECT_NEAR(bars[0]->x, 0.85, 1e-9);
    EXPECT_NEAR(bars[0]->width, 10.7, 1e-9);
    EXPECT_NEAR(bars[1]->y, 5.6 + 4.8 + 0.8, 1e-9);
    EXPECT_NEAR(bars[1]->height, 0.7, 1e-9);
    struct Corner {
        const char* label;
        double x, y;
        int32_t hAlign, vAlign;
    };
    // Names run down the columns of six, so the top of the last column is 17 x 6 + 1 = 103. The
    // labels keep 0.1 cm from the sides and 0.05 cm from the top and bottom of the 12.4 x 17.5 cm
    // tile.
    for (const Corner& c : {Corner{"P1", 0.1, 0.05, kCanvasAlignLeft, kCanvasAlignTop},
                            Corner{"P103", 12.3, 0.05, kCanvasAlignRight, kCanvasAlignTop},
                            Corner{"P6", 0.1, 17.45, kCanvasAlignLeft, kCanvasAlignBottom},
                            Corner{"P108", 12.3, 17.45, kCanvasAlignRight, kCanvasAlignBottom}}) {
        const TVectorGraphicsElement* e = laid.Text(c.label);
        ASSERT_NE(e, nullptr) << c.label;
        EXPECT_NEAR(e->x, c.x, 1e-9) << c.label;
        EXPECT_NEAR(e->y, c.y, 1e-9) << c.label;
        EXPECT_EQ(e->hAlign, c.hAlign) << c.label;
        EXPECT_EQ(e->vAlign, c.vAlign) << c.label;
    }
}

TEST(TraversoPainter, EmptyColumnsAreSharedOutOverTheTiles)
{
    TTraversoTCPainter painter;
    struct Case {
        int16_t n, capacityColumns, capacityRows, columns, rows;
    };
    // Balancing makes the tiles smaller without adding one. 120 patches need three tiles of 50 and
    // fit exactly into three of 10 x 4; 70 need two tiles of 40 and fit into two of 9 x 4 = 36.
    // With no patches the capacity is returned unchanged.
    const Case cases[] = {
        {42, 10, 5, 9, 5},   // one tile, 8 empty places: one column less
        {120, 10, 5, 10, 4}, // the rows take the slack
        {70, 10, 4, 9, 4},   // two tiles share 10 empty places
        {0, 10, 5, 10, 5},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows whether both results are written, also for an empty chart.
        int16_t columns = -1, rows = -1;
        painter.BalanceGrid(c.n, c.capacityColumns, c.capacityRows, &columns, &rows);
        EXPECT_EQ(columns, c.columns) << c.n;
        EXPECT_EQ(rows, c.rows) << c.n;
    }
}

TEST(TraversoPainter, CornerFramesAndNumbers)
{
    // Room for 4 columns of 3 rows; 10 patches leave the last column with
    // one patch and two paper places.
    DataSetPtr set = CmykRamp(10);
    Laid laid(set.get());
    TTraversoTCPainter painter;
    ASSERT_EQ(laid.Setup(painter, 0, 4.2, 3.46), kStatusOk);
    ASSERT_EQ(painter.GetRows(), 3);
    ASSERT_EQ(painter.GetColumns(), 4);
    ASSERT_EQ(painter.PaintTile(&laid.canvas, 0, 1), kStatusOk);
    const uint16_t ink = laid.painting.GetFullInkIndex();
    // The size picks out the horizontal edges of the frames: a patch of 0.6 cm with an edge of
    // 0.025 cm on both sides is 0.65 cm wide.
    auto frames = laid.Elements([&](const TVectorGraphicsElement& e) {
        return e.kind == kElementFill && e.colour == ink && std::fabs(e.width - 0.65) < 1e-9 &&
               std::fabs(e.height - 0.025) < 1e-9;
    });
    ASSERT_EQ(frames.size(), 6u);  // top and bottom of three frames
    const double pitch = 0.625;
    EXPECT_NEAR(frames[0]->x, 0.725, 1e-9);  // first patch
    EXPECT_NEAR(frames[0]->y, 0.725, 1e-9);
    EXPECT_NEAR(frames[2]->y, 0.725 + 2 * pitch, 1e-9);  // column 0, last row
    // The third frame marks the corner of the grid, although 10 patches leave a paper place there.
    EXPECT_NEAR(frames[4]->x, 0.725 + 3 * pitch, 1e-9);  // last column, last row
    ASSERT_NE(laid.Text("D"), nullptr);
    // The column letter is centred: the patch starts at 0.75 + 3 x 0.625 and 0.3 is half its
    // width.
    EXPECT_NEAR(laid.Text("D")->x, 0.75 + 3 * pitch + 0.3, 1e-9);
    ASSERT_NE(laid.Text("3"), nullptr);
    EXPECT_EQ(laid.Text("3")->hAlign, kCanvasAlignRight);
    EXPECT_EQ(laid.Text("3")->vAlign, kCanvasAlignMiddle);
}

TEST(InstrumentPainters, ArrangedSetsKeepTheirAttributesThroughTheMeasurementText)
{
    TempFolder folder;
    DataSetPtr set = CmykRamp(40);
    TDtp41_51TCPainter dtp;
    TLumivisTCPainter lumivis(0.0);
    TStripolaTCPainter stripola(50, 50);
    TTraversoTCPainter traverso;
    struct Case {
        TTCPainter* painter;
        const char* key;
    };
    // Each painter's set is written to the same file and read back. The last case has no attribute
    // to compare, so just its patch count is checked.
    for (const Case& c : {Case{&dtp, kDtpPatchHeightKey}, Case{&lumivis, kCorrColorantsKey},
                          Case{&stripola, kStripolaCsvKey}, Case{&traverso, nullptr}}) {
        Laid laid(set.get());
        ASSERT_EQ(laid.Setup(*c.painter, 0, kA4Width, kA4Height), kStatusOk);
        const ColorDataSet* arranged = laid.painting.GetDataSet();
        const std::string path = folder.File("arranged.txt");
        ASSERT_EQ(DataSetSaveFile(arranged, nullptr, path.c_str()), kStatusOk);
        ColorDataSet* back = nullptr;
        FileSpec spec;
        PathSet(&spec, path.c_str());
        ASSERT_EQ(DataSetLoadFile(&spec, kColorCMYK, true, false, &back), kStatusOk);
        // Takes ownership right after the load, so the set is released on each way out that
        // follows.
        DataSetPtr held(back);
        EXPECT_EQ(DataSetGetCount(back), DataSetGetCount(arranged));
        if (c.key != nullptr) {
            // The two fallbacks differ on purpose: a key absent on both sides would otherwise
            // compare as equal.
            EXPECT_STREQ(DataSetGetAttribute(back, c.key, "?"), DataSetGetAttribute(arranged, c.key, "")) << c.key;
        }
    }
}

} // namespace

namespace {

// A six-colour set whose inks have Labs: patch i has ink (i % 6) at 100 %
// from patch 6 on, the first six are bare paper.
DataSetPtr SixColourSet(int32_t n)
{
    // Patch 6 is ink 0 in full, patch 7 ink 1, and so on. The first strip of five therefore lies
    // wholly within the six bare patches.
    DataSetPtr set = MakeFilledSet(ColorNColorTag(6), n, 0, [](int32_t i, double* v) {
        if (i >= 6) v[i % 6] = 100;
    });
    DataSetSetAttribute(set.get(), "KELMCOPTIONS", "");
    return set;
}

TEST(InstrumentPainters, SixColourChartsJudgeTheirPatchesThroughTheInkLabs)
{
    DataSetPtr set = SixColourSet(45);
    DataSetPtr inks(DataSetGetInkLabs(set.get()));
    ASSERT_NE(inks, nullptr);

    // Strip readers: the bare-paper patches at the start of the first strip
    // are light, so separators come between them.
    Laid dtp(set.get());
    TDtp41_51TCPainter painter;
    // Calls the painter directly, as Laid::Setup would also set up its PDF canvas.
    ASSERT_EQ(painter.Setup(0, kA4Width, kA4Height, dtp.chart, &dtp.painting), kStatusOk);
    // A page of any colour type: the PDF page takes no six-colour list.
    struct AnyTypePage : TVectorPaintCanvas {
        int32_t FileTypeId() const override { return kCanvasNoFile; }
    } canvas;
    ASSERT_EQ(canvas.Init(60, 90, &dtp.painting), kStatusOk);
    ASSERT_EQ(painter.PaintTile(&canvas, 0, 1), kStatusOk);
    int separators = 0;
    for (uint32_t i = 0; i < canvas.GetElementCount(); ++i) {
        const TVectorGraphicsElement* e = canvas.GetElement(i);
        if (e->kind == kElementFill && std::fabs(e->height - 0.1) < 1e-9) ++separators;
    }
    // Five paper patches have four neighbouring pairs. This needs the lightness of the colours,
    // which six ink values yield only through the Labs of the inks.
    EXPECT_EQ(separators, 4);  // above patches 1 to 4 of the five paper patches

    // Strip codes: the two inks whose full tones lie farthest apart.
    double best = -1;
    // Repeats the painter's choice on its own. The inner loop stays below i, so a is the higher
    // channel; with best at -1 the pair 1 and 0 is taken first, and a later pair has to be
    // strictly farther apart to replace it.
    int a = 0, b = 1;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < i; ++j) {
            double li[10], lj[10];
            DataSetGetColor(inks.get(), i, li);
            DataSetGetColor(inks.get(), j, lj);
            const double d = std::hypot(li[0] - lj[0], li[1] - lj[1], li[2] - lj[2]);
            if (d > best) best = d, a = i, b = j;
        }
    DataSetPtr chart(ArrangeCorrelationChart(set.get()));
    ASSERT_NE(chart, nullptr);
    const int32_t length = DataSetGetRowLength(chart.get());
    double codeA[10], codeB[10];
    // Codes A and B are at positions 2 and 3 of the calibration strip, which is the first column
    // of each data row.
    DataSetGetColor(chart.get(), 2 * length, codeA);
    DataSetGetColor(chart.get(), 3 * length, codeB);
    // The pair starts as channels 0 and 1 (A 0, B 1); a pair found later
    // takes A from the higher channel.
    const bool first = a == 1 && b == 0;
    EXPECT_EQ(codeA[first ? 0 : a], 100);
    EXPECT_EQ(codeB[first ? 1 : b], 100);
    // The sum shows that code A is one ink at full tone with no other ink mixed in.
    EXPECT_EQ(codeA[0] + codeA[1] + codeA[2] + codeA[3] + codeA[4] + codeA[5], 100);
}

} // namespace
