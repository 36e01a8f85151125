// The "PDFExport" component end to end: each chart becomes one Chart.pdf of
// exactly its patch grid that qpdf accepts, whose content stream fills one
// rectangle per patch down the columns, and whose rendered patch centres
// (poppler for RGB, Ghostscript for CMYK) show the patch colours.
#include "ChartTestSupport.h"
#include "charts/PDFExport.h"
#include "colordata/Charts/ChartReferences.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/Documents/DocumentServices.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "foundation/Objects/ComponentManager.h"
#include "support/TempFolder.h"

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using namespace chart_test;

// Drives chart export through the component interface and judges the written file by its bytes and
// by outside tools. Most tests build a set of CMYK or RGB patches and pass it to ExportAndCheck,
// which compares page size and content stream with values worked out from the set, then samples a
// rendered picture through ReadPicture. The byte checks come first, so a machine without qpdf
// still runs them before the helper skips the rest. The last two tests cover refused input and the
// export path of a colour document.
constexpr const char* kFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";
// The edge of a patch, 0.5 cm, in PDF points: 0.5 / 2.54 x 72 = 14.1732.
constexpr double kPatchPoints = 0.5 / 2.54 * 72.0;

// An 8-bit picture read from a binary PPM (P6, 3 samples) or PAM (4 samples).
struct Picture {
    // With samples at 0 there is no usable picture; the callers assert the sample count before
    // they touch a pixel.
    int width = 0, height = 0, samples = 0;
    std::string bytes;
    const uint8_t* At(int x, int y) const
    {
        // Rows lie top first without padding. At width 325 and 3 samples, pixel (37, 62) starts at
        // byte (62 x 325 + 37) x 3 = 60561.
        return reinterpret_cast<const uint8_t*>(bytes.data()) + (size_t(y) * width + x) * samples;
    }
};

Picture ReadPicture(const std::string& path)
{
    Picture picture;
    const std::string file = ReadBytes(path);
    std::istringstream in(file);
    std::string magic;
    in >> magic;
    if (magic == "P6") {
        int maximum = 0;
        in >> picture.width >> picture.height >> maximum;
        // One whitespace byte parts the header from the samples. Another >> would also swallow
        // leading samples whose values happen to be whitespace characters, such as 10 or 32.
        in.get();
        picture.samples = 3;
    } else if (magic == "P7") {
        // A PAM header is a run of key and value pairs up to ENDHDR. The values of MAXVAL and
        // TUPLTYPE are read into key just to step past them.
        for (std::string key; in >> key && key != "ENDHDR";) {
            if (key == "WIDTH") in >> picture.width;
            if (key == "HEIGHT") in >> picture.height;
            if (key == "DEPTH") in >> picture.samples;
            if (key == "MAXVAL" || key == "TUPLTYPE") in >> key;
        }
        in.get();
    }
    picture.bytes = file.substr(size_t(in.tellg()));
    // A raster cut short becomes an empty picture with 0 samples, which stops the caller at its
    // assertion instead of letting At read past the end.
    if (picture.bytes.size() < size_t(picture.width) * picture.height * picture.samples) picture = {};
    return picture;
}

// Registers on each call, so a repeated registration in one test process has to answer kStatusOk
// too. The caller must Release the component.
PdfExportInterface* CreateComponent()
{
    EXPECT_EQ(RegisterPDFExport(), kStatusOk);
    return static_cast<PdfExportInterface*>(ComponentCreate("PDFExport"));
}

// Exports the set through the component into folder/Chart.pdf and checks the
// file: one page of the grid's size, qpdf's check, the rectangles of the
// content stream in patch order, and the colours of the rendered centres.
void ExportAndCheck(const ColorDataSet* set, const char* what)
{
    SCOPED_TRACE(what);
    TempFolder folder;
    PdfExportInterface* component = CreateComponent();
    ASSERT_NE(component, nullptr);
    FileSpec spec;
    PathSet(&spec, folder.File("Chart.pdf"));
    const StatusCode status = component->Export(spec, set);
    // Released ahead of the status assertion, because a failing ASSERT returns from the function
    // at once.
    component->Release();
    ASSERT_EQ(status, kStatusOk);
    const std::string path = folder.File("Chart.pdf");
    ASSERT_TRUE(std::filesystem::exists(path));

    const int n = DataSetGetCount(set);
    // The set's row length is the number of patches down one column here. A length of 0 counts as
    // 1, which keeps the divisions below valid.
    const int rows = std::max<int>(DataSetGetRowLength(set), 1);
    // Rounded up so that a part-filled last column counts: 928 patches at 38 per column give 965 /
    // 38 = 25 columns, the last holding 16.
    const int columns = (n + rows - 1) / rows;
    const double widthPt = columns * kPatchPoints, heightPt = rows * kPatchPoints;
    const std::string pdf = ReadBytes(path);
    char box[80];
    std::snprintf(box, sizeof box, "/MediaBox [ 0 0 %.4f %.4f ]", widthPt, heightPt);
    EXPECT_NE(pdf.find(box), std::string::npos) << box;
    EXPECT_EQ(pdf.find("/Title"), std::string::npos);
    EXPECT_EQ(XrefOffsets(pdf).size(), 7u);

    if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    const CommandResult check = RunTool("qpdf --check '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    if (HaveTool("pdfinfo")) {
        EXPECT_EQ(InfoField(RunTool("pdfinfo '" + path + "'").output, "Pages"), "1");
    }

    // The content: one filled rectangle per patch, j + rows x i, then the
    // cut marks of zero thickness (the generic grid has no gap).
    const CommandResult content = RunTool("qpdf --show-object=4 --filtered-stream-data '" + path + "'");
    ASSERT_EQ(content.status, 0);
    std::istringstream lines(content.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "0.7000 w");
    const bool rgb = DataSetGetColorSpace(set) == kColorRGB;
    int fills = 0, marks = 0;
    std::string colour;
    while (std::getline(lines, line)) {
        // The colour is kept until the next rectangle, so neighbours of equal colour pass whether
        // or not the operator is repeated between them.
        if (line.size() > 3 && (line.substr(line.size() - 3) == " rg" || line.substr(line.size() - 2) == " k")) {
            colour = line;
            continue;
        }
        if (line.size() < 3 || line.substr(line.size() - 3) != " re") continue;
        double x, y, w, h;
        std::sscanf(line.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h);
        // Position in the stream decides the meaning: the first n rectangles must be the patches,
        // and those after them are held to be cut marks.
        if (fills < n) {
            const int i = fills / rows, j = fills % rows;
            EXPECT_NEAR(x, i * kPatchPoints, 6e-5) << fills;
            // PDF measures y upwards from the bottom edge, so a column starts at the full page
            // height and steps down. The tolerance covers rounding to four decimals, at most 5e-5.
            EXPECT_NEAR(y, heightPt - j * kPatchPoints, 6e-5) << fills;
            double values[kColorValueChannels] = {};
            DataSetGetColor(set, fills, values);
            char expected[96];
            // The set holds RGB as 0 to 255 and CMYK as 0 to 100, while the PDF operators take 0
            // to 1: an RGB value of 37 must appear as 0.1451.
            if (rgb)
                std::snprintf(expected, sizeof expected, "%.4f %.4f %.4f rg", values[0] / 255, values[1] / 255,
                              values[2] / 255);
            else
                std::snprintf(expected, sizeof expected, "%.4f %.4f %.4f %.4f k", values[0] / 100,
                              values[1] / 100, values[2] / 100, values[3] / 100);
            EXPECT_EQ(colour, expected) << fills;
            ++fills;
        } else {
            EXPECT_TRUE(w == 0.0 || h == 0.0) << line;
            ++marks;
        }
    }
    EXPECT_EQ(fills, n);
    EXPECT_GT(marks, 0);

    // The rendered centres at 50 pixels per cm (25 per patch).
    const std::string rendered = folder.File("render");
    if (rgb && HaveTool("pdftoppm")) {
        ASSERT_EQ(RunTool("pdftoppm -r 127 -singlefile '" + path + "' '" + rendered + "'").status, 0);
        const Picture picture = ReadPicture(rendered + ".ppm");
        ASSERT_EQ(picture.samples, 3);
        for (int k = 0; k < n; k += 7) {
            double values[kColorValueChannels] = {};
            DataSetGetColor(set, k, values);
            // With 12 patches per column, patch 14 lies in column 1, row 2, so its centre is pixel
            // (37, 62).
            const uint8_t* pixel = picture.At(k / rows * 25 + 12, k % rows * 25 + 12);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(pixel[c], std::lround(values[c])) << k;
        }
    } else if (!rgb && HaveTool("gs")) {
        const CommandResult gs = RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pamcmyk32 -r127 -sOutputFile='" +
                                         rendered + ".pam' '" + path + "'");
        ASSERT_EQ(gs.status, 0) << gs.output;
        const Picture picture = ReadPicture(rendered + ".pam");
        ASSERT_EQ(picture.samples, 4);
        for (int k = 0; k < n; k += 7) {
            double values[kColorValueChannels] = {};
            DataSetGetColor(set, k, values);
            const uint8_t* pixel = picture.At(k / rows * 25 + 12, k % rows * 25 + 12);
            // A percentage times 2.55 can fall halfway between two bytes, so either neighbour
            // passes: 50 gives 127.5, and 127 and 128 are both accepted.
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], values[c] * 2.55, 0.51) << k << " channel " << c;
        }
    }
}

// Patch i takes the table sample whose number the reference layout gives for i, so the set is in
// layout order.
DataSetPtr ChartTableSet(ChartTable table, int32_t reference, int32_t rowLength)
{
    const int32_t n = ChartTableSampleCount(table);
    return MakeFilledSet(kColorCMYK, n, rowLength, [&](int32_t i, double* v) {
        ChartTableCmyk(table, ChartReferenceSampleNumber(reference, i), v);
    });
}

TEST(PDFExport, Eci2002RandomLayout)
{
    DataSetPtr set = ChartTableSet(kChartTableEci2002, 4, 33);
    ASSERT_EQ(DataSetGetCount(set.get()), 1485);
    ExportAndCheck(set.get(), "ECI 2002");
}

TEST(PDFExport, Iso12642InRowsOf38)
{
    DataSetPtr set = ChartTableSet(kChartTableIso12642, 5, 38);
    ASSERT_EQ(DataSetGetCount(set.get()), 928);
    ExportAndCheck(set.get(), "ISO 12642");
}

TEST(PDFExport, RgbSet)
{
    // Whole numbers from 0 to 255 let the rendered bytes be compared exactly. Patch 0 is (0, 0,
    // 255) and patch 1 is (37, 91, 242).
    DataSetPtr set = MakeFilledSet(kColorRGB, 150, 12, [](int32_t i, double* v) {
        v[0] = (i * 37) % 256;
        v[1] = (i * 91) % 256;
        v[2] = 255 - (i * 13) % 256;
    });
    ExportAndCheck(set.get(), "RGB");
}

TEST(PDFExport, Fogra39Characterisation)
{
    if (!std::filesystem::exists(kFogra39)) GTEST_SKIP() << kFogra39 << " is not installed (icc-profiles-free)";
    ColorDataSet* read = nullptr;
    ASSERT_EQ(DataSetLoadAnyFile(kFogra39, kColorCMYK, false, false, &read), kStatusOk);
    // Takes over the raw pointer once loading has succeeded, so the later assertions can return
    // without leaking the set.
    DataSetPtr set(read);
    ASSERT_EQ(DataSetGetColorSpace(set.get()), kColorCMYK);
    ASSERT_EQ(DataSetGetCount(set.get()), 1617);
    ExportAndCheck(set.get(), "FOGRA39L.ti3");
}

TEST(PDFExport, ExistingFileStaysWhenTheChartCannotBeWritten)
{
    TempFolder folder;
    const std::string previous = folder.Write("Chart.pdf", "earlier");
    DataSetPtr lab = MakeSet(kColorLab, 6, 3);
    PdfExportInterface* component = CreateComponent();
    ASSERT_NE(component, nullptr);
    FileSpec spec;
    PathSet(&spec, previous);
    EXPECT_EQ(component->Export(spec, lab.get()), kStatusIllegalColorType);
    EXPECT_EQ(component->Export(spec, nullptr), kStatusNoObject);
    FileSpec memory;
    // A FileSpec without a path answers kStatusNoObject even with a Lab set, so the destination is
    // judged before the colour space.
    EXPECT_EQ(component->Export(memory, lab.get()), kStatusNoObject);
    component->Release();
    EXPECT_EQ(ReadBytes(previous), "earlier");
}

TEST(PDFExport, ColourDocumentOffersAndWritesTheChart)
{
    ASSERT_EQ(RegisterPDFExport(), kStatusOk);
    DocumentSetProductName("Vantaris");
    THandleTC* document = new THandleTC;
    document->SetDataSet(MakeSet(kColorCMYK, 12, 4).release());
    int32_t kinds[8] = {};
    // Goes in as the capacity of kinds and comes back as the number of entries filled, which
    // bounds the count below.
    int32_t count = 8;
    ASSERT_EQ(document->GetExportKinds(&count, kinds), kStatusOk);
    EXPECT_EQ(std::count(kinds, kinds + count, 20), 1);

    TempFolder folder;
    FileSpec spec;
    PathSet(&spec, folder.File("Proof.pdf"));
    EXPECT_EQ(document->ExportAs(20, &spec), kStatusOk);
    document->Release();
    DocumentSetProductName(nullptr);
    const std::string pdf = ReadBytes(folder.File("Proof.pdf"));
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 42.5197 56.6929 ]"), std::string::npos);  // 3 x 4 patches
}

} // namespace
