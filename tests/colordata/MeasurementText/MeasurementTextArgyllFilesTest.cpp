// ArgyllCMS's chart and measurement files opened as documents and saved:
// read on Argyll's scales (device values in percent unless a value lies
// beyond 100, spectra in percent), written so that Argyll's own tools take
// them back (SPEC_ columns with their band keywords and the colours COLOR_REP
// names, GRAY_K, SAMPLE_LOC, every table of the file), files that hold no
// measurements refused, and measured numbers written as they were read.
// The fixtures in tests/data/argyll were made by targen, fakeread, printtarg
// and spec2cie; the checks with Argyll's tools skip where they are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/TempFolder.h"
#include "support/ToolRun.h"
#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "colordata/Documents/ColorDocument.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colordata/MeasurementText/MeasurementTextWriter.h"
#include "colorimetry/Spaces/ColorTags.h"

// A namespace of its own: the suite is built in one unit with its siblings.
namespace argyll_files_test {

using measurement_reader_test::FileBytes;
using measurement_reader_test::ParseAs;
using measurement_reader_test::ValuesOf;
using test_tools::HaveTool;
using test_tools::RunTool;

struct Releaser {
    void operator()(THandleColor* document) const { document->Release(); }
};
using DocumentPtr = std::unique_ptr<THandleTC, Releaser>;

std::string Fixture(const std::string& name)
{
    return FileBytes(std::string(VANTARIS_TEST_DATA_DIR) + "/argyll/" + name);
}

const std::string kReference = "/usr/share/color/argyll/ref/";

// The document of a file written into the folder (null when it does not
// open; the status then in *status).
DocumentPtr Open(const std::string& path, StatusCode* status = nullptr)
{
    FileSpec spec;
    PathSet(&spec, path.c_str());
    return DocumentPtr(THandleTC::OpenFile(&spec, status));
}

// The document saved under name in the folder; the saved text.
std::string Save(THandleTC* document, const TempFolder& folder, const std::string& name)
{
    FileSpec target;
    PathSet(&target, folder.File(name).c_str());
    document->SetModified(1);
    EXPECT_EQ(document->SaveAs(&target), kStatusOk);
    return folder.Read(name);
}

// The file written into the folder, opened and saved under "saved-" + name.
std::string OpenAndSave(const TempFolder& folder, const std::string& name, const std::string& bytes)
{
    DocumentPtr document = Open(folder.Write(name, bytes));
    EXPECT_NE(document, nullptr) << name;
    if (document == nullptr) return {};
    return Save(document.get(), folder, "saved-" + name);
}

std::vector<std::string> Split(const std::string& text, const char* separators)
{
    std::vector<std::string> words;
    size_t start = 0;
    while ((start = text.find_first_not_of(separators, start)) != std::string::npos) {
        const size_t end = text.find_first_of(separators, start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end;
    }
    return words;
}

// The lines of a text, whatever its line ends.
std::vector<std::string> Lines(const std::string& text) { return Split(text, "\r\n"); }

std::string LineWith(const std::string& text, const std::string& start)
{
    for (const std::string& line : Lines(text))
        if (line.compare(0, start.size(), start) == 0) return line;
    return "(none)";
}

// The field names of the first table, and the words of each of its rows.
struct Table {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
    // The column of a field; -1 when the table has none.
    int Column(const std::string& name) const
    {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == name) return int(i);
        return -1;
    }
    std::string Cell(size_t row, const std::string& field) const
    {
        const int column = Column(field);
        return column < 0 || row >= rows.size() ? "(none)" : rows[row][size_t(column)];
    }
};

Table FirstTable(const std::string& text)
{
    Table table;
    const std::vector<std::string> lines = Lines(text);
    size_t i = 0;
    while (i < lines.size() && lines[i] != "BEGIN_DATA_FORMAT") ++i;
    if (i + 1 < lines.size()) table.fields = Split(lines[i + 1], " \t");
    while (i < lines.size() && lines[i] != "BEGIN_DATA") ++i;
    for (++i; i < lines.size() && lines[i] != "END_DATA"; ++i) {
        std::vector<std::string> words = Split(lines[i], " \t");
        for (std::string& word : words)
            if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
        table.rows.push_back(words);
    }
    return table;
}

size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// What an Argyll tool said, and whether it refused the file's layout (a
// missing field, table or representation).
struct ToolAnswer {
    int status = -1;
    std::string output;
    bool RefusesLayout() const
    {
        return output.find("doesn't contain") != std::string::npos ||
               output.find("unhandled color representation") != std::string::npos ||
               output.find("two or three tables") != std::string::npos;
    }
};

ToolAnswer RunArgyll(const std::string& command)
{
    const test_tools::CommandResult result = RunTool(command);
    return {result.status, result.output};
}

}  // namespace argyll_files_test

using namespace argyll_files_test;

// Argyll writes RGB device values in percent; a file whose RGB reaches
// beyond 100 (a scanner chart's reference on the scale of 255) holds no
// percent and is read, and written back, as it stands.
TEST(MeasurementTextArgyllFiles, RgbIsPercentUnlessAValueLiesBeyond100)
{
    struct Case {
        const char* identifier;
        const char* rows;
        double scale;
    };
    const Case cases[] = {
        {"CTI3", "1 50 100 0 20 21 22\n2 10 20 30 5 6 7\n", 2.55},
        {"CTI1", "1 100 100 100 96 100 82\n2 0 0 0 1 1 1\n", 2.55},
        {"CTI3", "1 104 104 178 20 21 22\n2 10 20 221.96 5 6 7\n", 1.0},
        {"CTI3", "1 100.001 0 0 20 21 22\n2 10 20 30 5 6 7\n", 1.0},
        {"CGATS.17", "1 50 100 0 20 21 22\n2 10 20 30 5 6 7\n", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + ": " + c.rows);
        const std::string text = std::string(c.identifier) +
                                 "\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y "
                                 "XYZ_Z\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n" +
                                 c.rows + "END_DATA\n";
        measurement_reader_test::ParseResult device = ParseAs(text, kColorRGB);
        measurement_reader_test::ParseResult colours = ParseAs(text, kColorLab);
        ASSERT_EQ(device.status, kStatusOk);
        ASSERT_EQ(colours.status, kStatusOk);
        const std::vector<std::vector<std::string>> rows = {Split(Split(c.rows, "\n")[0], " "),
                                                            Split(Split(c.rows, "\n")[1], " ")};
        for (int32_t i = 0; i < 2; ++i)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(ValuesOf(device.set.get(), i)[size_t(ch)], std::atof(rows[size_t(i)][size_t(1 + ch)].c_str()) * c.scale,
                            1e-9);
        // Written back on the file's own scale.
        const Table back = FirstTable(SavedText(colours.set.get(), device.set.get()));
        for (size_t i = 0; i < 2; ++i)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(std::atof(back.Cell(i, std::string("RGB_") + "RGB"[ch]).c_str()),
                            std::atof(rows[i][size_t(1 + ch)].c_str()), 0.5e-4);
    }

    // RGB read as it stood but no longer beyond 100 anywhere (the dark patch
    // alone) would read back as percent: it is written in percent.
    const std::string scanner = "CTI3\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\n"
                                "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 25.5 51 0\n2 200 210 220\nEND_DATA\n";
    measurement_reader_test::ParseResult scanned = ParseAs(scanner, kColorRGB);
    ASSERT_EQ(scanned.status, kStatusOk);
    ASSERT_EQ(DataSetSetCount(scanned.set.get(), 1), kStatusOk);
    const std::string dark = SavedText(scanned.set.get());
    EXPECT_EQ(FirstTable(dark).Cell(0, "RGB_R"), "10.0000");
    measurement_reader_test::ParseResult back = ParseAs(dark, kColorRGB);
    ASSERT_EQ(back.status, kStatusOk);
    EXPECT_NEAR(ValuesOf(back.set.get(), 0)[1], 51.0, 1e-9);

    // The scanner target of Argyll's reference files: patch 82 is a mid blue
    // (RGB 104/104/178 on the scale of 255), no white.
    const std::string target = FileBytes(kReference + "CMP_Digital_Target-4.cie");
    if (target.empty()) return;
    TempFolder folder;
    DocumentPtr document = Open(folder.Write("target.cie", target));
    ASSERT_NE(document, nullptr);
    const ColorDataSet* device = document->GetSecondDataSet();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->colorSpace, kColorRGB);
    const std::vector<double> rgb = ValuesOf(device, 81);
    EXPECT_NEAR(rgb[0], 104.0, 0.5);
    EXPECT_NEAR(rgb[2], 178.0, 0.5);
    // Its lightness through sRGB.
    double y = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
        const double v = rgb[size_t(c)] / 255;
        y += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    EXPECT_NEAR(116 * std::cbrt(y) - 16, 47.0, 1.0);
    // Saved, the reference keeps its values as written.
    const Table source = FirstTable(target);
    const Table written = FirstTable(Save(document.get(), folder, "saved.cie"));
    ASSERT_EQ(written.rows.size(), source.rows.size());
    for (size_t i = 0; i < source.rows.size(); ++i)
        for (const char* field : {"RGB_R", "RGB_B", "XYZ_Y"})
            ASSERT_EQ(std::atof(written.Cell(i, field).c_str()), std::atof(source.Cell(i, field).c_str())) << i;
}

// A measurement as chartread writes it (device values, spectra in percent
// without SPECTRAL_NORM, XYZ) opens with its spectra and is saved with SPEC_
// columns in percent, their band keywords and the XYZ its COLOR_REP names,
// which spec2cie and profcheck read as they read the original.
TEST(MeasurementTextArgyllFiles, SpectraInPercentOpenAndAreWrittenAsArgyllWritesThem)
{
    // Spectra alone: percent, read as fractions.
    const std::string alone = Fixture("speconly.ti3");
    ASSERT_FALSE(alone.empty());
    measurement_reader_test::ParseResult spectra = ParseAs(alone, kColorSpkt);
    ASSERT_EQ(spectra.status, kStatusOk);
    const Table original = FirstTable(alone);
    EXPECT_NEAR(ValuesOf(spectra.set.get(), 0)[0], std::atof(original.Cell(0, "SPEC_380").c_str()) / 100, 1e-12);
    EXPECT_NEAR(ValuesOf(spectra.set.get(), 1)[10], std::atof(original.Cell(1, "SPEC_480").c_str()) / 100, 1e-12);

    TempFolder folder;
    for (const char* name : {"speconly.ti3", "spec_xyz.ti3"}) {
        SCOPED_TRACE(name);
        const std::string bytes = Fixture(name);
        DocumentPtr document = Open(folder.Write(name, bytes));
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->GetDataSet()->colorSpace, kColorSpkt);
        ASSERT_NE(document->GetSecondDataSet(), nullptr);
        EXPECT_EQ(document->GetSecondDataSet()->colorSpace, kColorCMYK);
        const std::string saved = Save(document.get(), folder, std::string("saved-") + name);

        EXPECT_EQ(Lines(saved)[0], "CTI3");
        EXPECT_EQ(LineWith(saved, "COLOR_REP"), "COLOR_REP\t\"CMYK_XYZ\"");
        EXPECT_EQ(LineWith(saved, "SPECTRAL_BANDS"), "SPECTRAL_BANDS\t\"36\"");
        EXPECT_EQ(LineWith(saved, "SPECTRAL_START_NM"), "SPECTRAL_START_NM\t\"380\"");
        EXPECT_EQ(LineWith(saved, "SPECTRAL_END_NM"), "SPECTRAL_END_NM\t\"730\"");
        const Table written = FirstTable(saved);
        EXPECT_EQ(written.Column("nm380"), -1);
        ASSERT_GE(written.Column("SPEC_380"), 0);
        ASSERT_GE(written.Column("SPEC_730"), 0);
        ASSERT_GE(written.Column("XYZ_X"), 0);
        ASSERT_GE(written.Column("CMYK_C"), 0);
        const Table source = FirstTable(bytes);
        ASSERT_EQ(written.rows.size(), source.rows.size());
        for (size_t i = 0; i < source.rows.size(); ++i)
            for (const char* band : {"SPEC_380", "SPEC_550", "SPEC_730"})
                EXPECT_NEAR(std::atof(written.Cell(i, band).c_str()), std::atof(source.Cell(i, band).c_str()), 0.5e-4)
                    << "row " << i << " " << band;

        // The program reads its own text as it read the original.
        DocumentPtr again = Open(folder.File(std::string("saved-") + name));
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->GetDataSet()->colorSpace, kColorSpkt);
        for (int32_t i = 0; i < again->GetDataSet()->patchCount; ++i)
            for (int32_t band = 0; band < 36; ++band)
                EXPECT_NEAR(ValuesOf(again->GetDataSet(), i)[size_t(band)], ValuesOf(document->GetDataSet(), i)[size_t(band)],
                            1e-6);

        if (HaveTool("spec2cie")) {
            // spec2cie computes from the saved spectra the XYZ it computes
            // from the original's.
            const std::string savedPath = folder.File(std::string("saved-") + name);
            const ToolAnswer fromSaved = RunArgyll("spec2cie '" + savedPath + "' '" + folder.File("cie-saved.ti3") + "'");
            ASSERT_EQ(fromSaved.status, 0) << fromSaved.output;
            ASSERT_EQ(RunArgyll("spec2cie '" + folder.File(name) + "' '" + folder.File("cie-original.ti3") + "'").status, 0);
            const Table a = FirstTable(folder.Read("cie-saved.ti3"));
            const Table b = FirstTable(folder.Read("cie-original.ti3"));
            ASSERT_EQ(a.rows.size(), b.rows.size());
            for (size_t i = 0; i < a.rows.size(); ++i)
                for (const char* field : {"XYZ_X", "XYZ_Y", "XYZ_Z"})
                    EXPECT_NEAR(std::atof(a.Cell(i, field).c_str()), std::atof(b.Cell(i, field).c_str()), 1e-3);
        }
        const std::string profile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
        if (HaveTool("profcheck") && !FileBytes(profile).empty()) {
            const ToolAnswer check =
                RunArgyll("profcheck '" + folder.File(std::string("saved-") + name) + "' '" + profile + "'");
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_FALSE(check.RefusesLayout()) << check.output;
            EXPECT_NE(check.output.find("errors"), std::string::npos) << check.output;
        }
    }
}

// Argyll's grey charts name their device values GRAY_K and their colours
// COLOR_REP "K_XYZ": both are kept, so that Argyll reads the saved chart as
// the one it wrote.
TEST(MeasurementTextArgyllFiles, GreyDeviceValuesKeepTheirColumnAndRepresentation)
{
    TempFolder folder;
    const std::string bytes = Fixture("grey.ti3");
    DocumentPtr document = Open(folder.Write("grey.ti3", bytes));
    ASSERT_NE(document, nullptr);
    const ColorDataSet* device = document->GetSecondDataSet();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->colorSpace, kColorGray);
    const Table source = FirstTable(bytes);
    ASSERT_EQ(device->patchCount, int32_t(source.rows.size()));
    for (int32_t i = 0; i < device->patchCount; ++i)
        EXPECT_NEAR(ValuesOf(device, i)[0], std::atof(source.Cell(size_t(i), "GRAY_K").c_str()), 1e-9);

    const std::string saved = Save(document.get(), folder, "saved-grey.ti3");
    EXPECT_EQ(LineWith(saved, "COLOR_REP"), "COLOR_REP\t\"K_XYZ\"");
    const Table written = FirstTable(saved);
    ASSERT_GE(written.Column("GRAY_K"), 0);
    for (size_t i = 0; i < source.rows.size(); ++i)
        EXPECT_NEAR(std::atof(written.Cell(i, "GRAY_K").c_str()), std::atof(source.Cell(i, "GRAY_K").c_str()), 0.005);

    // Grey values that are no K (a lightness made of colours) keep the
    // program's name for them; K values alone stay K.
    const std::string measured = "CTI3\nCOLOR_REP \"CMYK_LAB\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
                                 "SAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n"
                                 "1 50 0 0\nEND_DATA\n";
    measurement_reader_test::ParseResult lightness = ParseAs(measured, kColorLab);
    ASSERT_EQ(lightness.status, kStatusOk);
    ASSERT_EQ(DataSetConvertWith(lightness.set.get(), kColorGray, nullptr), kStatusOk);
    EXPECT_EQ(FirstTable(SavedText(lightness.set.get())).Column("GRAY"), 2);
    const std::string inks = "CTI1\nCOLOR_REP \"K\"\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nSAMPLE_ID GRAY_K\n"
                             "END_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 0\n2 73.4694\nEND_DATA\n";
    measurement_reader_test::ParseResult k = ParseAs(inks);
    ASSERT_EQ(k.status, kStatusOk);
    ASSERT_EQ(k.set->colorSpace, kColorGray);
    EXPECT_EQ(FirstTable(SavedText(k.set.get())).Cell(1, "GRAY_K"), "73.47");

    if (HaveTool("colprof")) {
        // colprof makes no profile of a grey chart; it says so of the saved
        // chart in the words it says it of the original.
        const ToolAnswer original = RunArgyll("cd '" + folder.Path() + "' && colprof -qm grey");
        const ToolAnswer written = RunArgyll("cd '" + folder.Path() + "' && colprof -qm saved-grey");
        EXPECT_NE(written.output.find("'K_XYZ'"), std::string::npos) << written.output;
        EXPECT_EQ(written.output, original.output);
    }
}

// targen writes a chart as three tables (the patches, the density extremes,
// the device combinations) and printtarg needs all three; printtarg writes
// the patch locations as quoted SAMPLE_LOC, which chartread needs.
TEST(MeasurementTextArgyllFiles, EveryTableAndTheSampleLocationsAreKept)
{
    TempFolder folder;
    std::vector<std::string> charts = {"cmyk.ti1", "grey.ti1"};
    for (const std::string& name : charts) {
        SCOPED_TRACE(name);
        const std::string bytes = Fixture(name);
        const std::string saved = OpenAndSave(folder, name, bytes);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(Count(saved, "BEGIN_DATA\r\n"), Count(bytes, "BEGIN_DATA\n"));
        EXPECT_EQ(Count(saved, "BEGIN_DATA\r\n"), 3u);
        EXPECT_EQ(LineWith(saved, "DENSITY_EXTREME_VALUES"), LineWith(bytes, "DENSITY_EXTREME_VALUES"));
        EXPECT_EQ(LineWith(saved, "DEVICE_COMBINATION_VALUES"), LineWith(bytes, "DEVICE_COMBINATION_VALUES"));
        // Saved again, nothing changes.
        const std::string twice = OpenAndSave(folder, "again-" + name, saved);
        EXPECT_EQ(twice, saved);
        if (HaveTool("printtarg")) {
            folder.Write("print.ti1", saved);
            const ToolAnswer answer = RunArgyll("cd '" + folder.Path() + "' && printtarg -ii1 -pA4 print");
            EXPECT_EQ(answer.status, 0) << answer.output;
            EXPECT_FALSE(answer.RefusesLayout()) << answer.output;
        }
    }

    std::vector<std::string> located = {Fixture("cmyk.ti2")};
    if (const std::string checker = FileBytes(kReference + "ColorChecker.ti2"); !checker.empty())
        located.push_back(checker);
    for (const std::string& bytes : located) {
        const std::string saved = OpenAndSave(folder, "chart.ti2", bytes);
        const Table source = FirstTable(bytes);
        const Table written = FirstTable(saved);
        ASSERT_EQ(written.Column("SAMPLE_NAME"), -1);
        ASSERT_GE(written.Column("SAMPLE_LOC"), 0);
        ASSERT_EQ(written.rows.size(), source.rows.size());
        for (size_t i = 0; i < source.rows.size(); ++i)
            EXPECT_EQ(written.Cell(i, "SAMPLE_LOC"), source.Cell(i, "SAMPLE_LOC")) << "row " << i;
        // Argyll takes a location only as quoted text (profcheck of the
        // spectral measurement above checks its type); chartread wants an
        // instrument once it has read the chart and is not run here.
        const std::vector<std::string> lines = Lines(saved);
        const auto firstRow = std::find(lines.begin(), lines.end(), "BEGIN_DATA");
        ASSERT_NE(firstRow, lines.end());
        ASSERT_NE(firstRow + 1, lines.end());
        EXPECT_NE(firstRow[1].find("\t\"" + source.Cell(0, "SAMPLE_LOC") + "\"\t"), std::string::npos) << firstRow[1];
    }
}

// A byte-order mark before the identifier hides nothing: the file is read on
// Argyll's scales and saved under its identifier.
TEST(MeasurementTextArgyllFiles, AByteOrderMarkHidesNoIdentifier)
{
    TempFolder folder;
    const std::string bytes = "\xEF\xBB\xBF" + Fixture("rgb.ti3");
    DocumentPtr document = Open(folder.Write("bom.ti3", bytes));
    ASSERT_NE(document, nullptr);
    const ColorDataSet* device = document->GetSecondDataSet();
    ASSERT_NE(device, nullptr);
    EXPECT_NEAR(ValuesOf(device, 0)[0], 255.0, 1e-9);  // 100 percent
    const std::string saved = Save(document.get(), folder, "saved-bom.ti3");
    EXPECT_EQ(Lines(saved)[0], "CTI3");
    EXPECT_EQ(FirstTable(saved).Cell(0, "RGB_R"), "100.0000");
}

// Calibration curves and a gamut's surface are no measurements: refused with
// a status that says so, rather than opened as patches without their tables.
TEST(MeasurementTextArgyllFiles, CalibrationAndGamutFilesAreRefused)
{
    const std::vector<std::string> texts = {
        "CAL\n\nDESCRIPTOR \"Argyll Device Calibration State\"\nDEVICE_CLASS \"DISPLAY\"\nCOLOR_REP \"RGB\"\n"
        "NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nRGB_I RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\n"
        "BEGIN_DATA\n0 0 0 0\n1 1 1 1\nEND_DATA\n",
        "GAMUT\n\nDESCRIPTOR \"Argyll Gamut surface poligon data\"\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\n"
        "VERTEX_NO LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\n0 100 0 0\n1 50 20 20\n"
        "2 0 0 0\nEND_DATA\nGAMUT\n\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nVERTEX_0 VERTEX_1 VERTEX_2\n"
        "END_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n0 1 2\nEND_DATA\n",
        FileBytes(kReference + "linear.cal"),
        FileBytes(kReference + "RefMediumGamut.gam"),
    };
    TempFolder folder;
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(ParseAs(text, kColorLab).status, kStatusChartNoMeasurement);
        EXPECT_EQ(ParseAs(text, 0).status, kStatusChartNoMeasurement);
        StatusCode status = kStatusOk;
        EXPECT_EQ(Open(folder.Write("file.txt", text), &status), nullptr);
        EXPECT_EQ(status, kStatusChartNoMeasurement);
    }
}

// The spectral power files of ArgyllCMS and colord are lights, whatever
// their values reach (illuminant A to 2.6 of its value at 560 nm): they open
// as emission, and a saved one serves Argyll as an illuminant again.
TEST(MeasurementTextArgyllFiles, SpectralPowerFilesOpenAsLights)
{
    std::vector<std::string> files;
    for (const char* name : {"CIE-A.sp", "CIE-D93.sp", "CIE-D50.sp", "CIE-F2.sp"})
        if (!FileBytes(std::string("/usr/share/colord/illuminant/") + name).empty())
            files.push_back(std::string("/usr/share/colord/illuminant/") + name);
    if (!FileBytes(kReference + "D50_0.0.sp").empty()) files.push_back(kReference + "D50_0.0.sp");
    if (files.empty()) GTEST_SKIP() << "no illuminant files installed";
    TempFolder folder;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        ColorDataSet* raw = nullptr;
        ASSERT_EQ(DataSetLoadAnyFile(path.c_str(), kColorSpkt, true, false, &raw), kStatusOk);
        DataSetPtr light(raw);
        EXPECT_EQ(DataSetIsEmission(light.get()), 1);

        const std::string saved = OpenAndSave(folder, "light.sp", FileBytes(path));
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(Lines(saved)[0], "SPECT");
        ASSERT_GE(FirstTable(saved).Column("SPEC_380"), 0);
        if (HaveTool("spec2cie")) {
            folder.Write("sample.ti3", Fixture("speconly.ti3"));
            const ToolAnswer answer = RunArgyll("spec2cie -i '" + folder.File("saved-light.sp") + "' '" +
                                          folder.File("sample.ti3") + "' '" + folder.File("lit.ti3") + "'");
            EXPECT_EQ(answer.status, 0) << answer.output;
        }
    }
}

// A measurement is written with the numbers it was read with: a chart saved
// twice is the same text, profcheck finds the saved chart as close to its
// profile as the original, and a colour that was changed is written anew.
TEST(MeasurementTextArgyllFiles, MeasuredNumbersReadBackAsWritten)
{
    TempFolder folder;
    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"rgb.ti3", Fixture("rgb.ti3")},
        {"xyz.txt", "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n"
                    "NUMBER_OF_SETS 3\nBEGIN_DATA\n1 41.24 21.26 1.93\n2 18.05 7.22 95.05\n3 0.37 0.38 0.31\n"
                    "END_DATA\n"},
    };
    if (const std::string fogra = FileBytes("/usr/share/color/icc/FOGRA39L.ti3"); !fogra.empty())
        cases.push_back({"FOGRA39L.ti3", fogra});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = OpenAndSave(folder, c.name, c.bytes);
        const Table source = FirstTable(c.bytes);
        const Table written = FirstTable(saved);
        ASSERT_EQ(written.rows.size(), source.rows.size());
        for (size_t i = 0; i < source.rows.size(); ++i)
            for (const char* field : {"XYZ_X", "XYZ_Y", "XYZ_Z", "LAB_L", "LAB_A", "LAB_B"}) {
                if (source.Column(field) < 0) continue;
                ASSERT_EQ(std::atof(written.Cell(i, field).c_str()), std::atof(source.Cell(i, field).c_str()))
                    << "row " << i << " " << field;
            }
        // Saved again, the data stays as it is (and so does all of the text
        // from then on).
        const std::string again = OpenAndSave(folder, "again-" + c.name, saved);
        EXPECT_EQ(FirstTable(again).rows, written.rows);
        EXPECT_EQ(OpenAndSave(folder, "third-" + c.name, again), again);
    }

    // profcheck of the saved chart against the profile fakeread read it from.
    const std::string profile = "/usr/share/color/icc/sRGB.icc";
    if (HaveTool("profcheck") && !FileBytes(profile).empty()) {
        const ToolAnswer check = RunArgyll("profcheck '" + folder.File("saved-rgb.ti3") + "' '" + profile + "'");
        ASSERT_EQ(check.status, 0) << check.output;
        const size_t at = check.output.find("max. = ");
        ASSERT_NE(at, std::string::npos) << check.output;
        EXPECT_LT(std::atof(check.output.c_str() + at + 7), 0.01) << check.output;
    }

    // Colours converted into another space hold the conversion, which is
    // what they are written with; in their own space they keep the numbers
    // read (here an XYZ that is not quite the Lab's, as in FOGRA's data).
    const std::string both = "CTI3\nCOLOR_REP \"CMYK_LAB\"\nNUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\n"
                             "SAMPLE_ID XYZ_X XYZ_Y XYZ_Z LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\n"
                             "BEGIN_DATA\n1 84.50 87.60 74.60 95.00 0.00 -2.00\nEND_DATA\n";
    measurement_reader_test::ParseResult read = ParseAs(both, kColorLab);
    ASSERT_EQ(read.status, kStatusOk);
    EXPECT_EQ(FirstTable(SavedText(read.set.get())).rows[0],
              (std::vector<std::string>{"1", "A1", "84.50", "87.60", "74.60", "95.00", "0.00", "-2.00"}));
    ASSERT_EQ(DataSetConvertWith(read.set.get(), kColorXYZ, nullptr), kStatusOk);
    EXPECT_EQ(FirstTable(SavedText(read.set.get())).rows[0],
              (std::vector<std::string>{"1", "A1", "84.48", "87.62", "74.57", "95.00", "0.00", "-2.00"}));

    // A patch whose colour changed is written from its new colour, its
    // neighbours as read.
    DocumentPtr document = Open(folder.File("rgb.ti3"));
    ASSERT_NE(document, nullptr);
    ColorDataSet* colours = document->GetDataSet();
    std::vector<double> lab = ValuesOf(colours, 1);
    lab[0] += 1.0;
    ASSERT_EQ(DataSetSetValues(colours, 1, lab.data()), kStatusOk);
    const Table changed = FirstTable(Save(document.get(), folder, "changed.ti3"));
    const Table source = FirstTable(cases[0].bytes);
    EXPECT_NE(changed.Cell(1, "XYZ_Y"), source.Cell(1, "XYZ_Y"));
    EXPECT_EQ(changed.Cell(0, "XYZ_Y"), source.Cell(0, "XYZ_Y"));
    EXPECT_EQ(changed.Cell(2, "XYZ_Y"), source.Cell(2, "XYZ_Y"));
}
