// The measurement text writer: the own and the standard form line by line,
// the column names of every colour space, device columns from a second set
// or the chart tables, header keys, labels, extra columns, the emission
// block, CR LF output, streams and atomic saving, and the failures.
#include "colordata/MeasurementText/MeasurementTextWriter.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "tests/colordata/DataSetTestSupport.h"
#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "foundation/Streams/FileStream.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

constexpr char kCreatedPattern[] = R"(CREATED\t"\d{1,2}/\d{1,2}/\d{4}"  # Time: \d\d:\d\d)";

// A spectral set whose band b of patch i holds (i + 1) * 0.01 + b * 0.0001.
DataSetPtr MakeSpectralSet(int32_t n)
{
    DataSetPtr set = MakeSet(kColorSpkt, n);
    for (int32_t i = 0; i < n; ++i) {
        double bands[36];
        for (int b = 0; b < 36; ++b) bands[b] = (i + 1) * 0.01 + b * 0.0001;
        DataSetSetValues(set.get(), i, bands);
    }
    return set;
}

// The text without its CREATED line, which follows the clock.
std::string WithoutCreated(const std::string& text)
{
    return std::regex_replace(text, std::regex("CREATED\t[^\r]*\r\n"), "");
}

TEST(MeasurementTextWriter, LabSetInTheOwnFormLineByLine)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{100, 0, 0}, {0, 0, 0}, {50, 20, -30}});
    DataSetSetRowLength(set.get(), 3);
    DataSetSetPatchName(set.get(), 0, "Paper");
    DataSetSetPatchName(set.get(), 1, "Black");
    char* block = DataSetToTextCRLF(set.get(), nullptr);
    ASSERT_NE(block, nullptr);
    const std::string crlf(block);
    MemDispose(block);

    // Every line ends in CR LF, and there is no other CR or LF.
    for (size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == '\r') {
            EXPECT_EQ(crlf[i + 1], '\n') << "at " << i;
        }
        if (crlf[i] == '\n') {
            EXPECT_EQ(crlf[i - 1], '\r') << "at " << i;
        }
    }
    std::string text = std::regex_replace(crlf, std::regex("\r\n"), "\r");
    const std::vector<std::string> lines = TextLines(text);
    ASSERT_EQ(lines.size(), 17u) << text;
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(kCreatedPattern))) << lines[2];
    const std::vector<std::string> expected = {
        "CGATS.17",
        "KELROWLENGTH\t3",
        lines[2],
        "INSTRUMENTATION\t\"Unknown\"",
        "MEASUREMENT_SOURCE\t\"Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown\"",
        "KEYWORD\t\"SampleID\"",
        "KEYWORD\t\"SAMPLE_NAME\"",
        "NUMBER_OF_FIELDS\t8",
        "BEGIN_DATA_FORMAT",
        "SampleID\tSAMPLE_NAME\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B",
        "END_DATA_FORMAT",
        "NUMBER_OF_SETS\t3",
        "BEGIN_DATA",
        "1\tPaper\t96.42\t100.00\t82.49\t100.00\t0.00\t0.00",
        "2\tBlack\t0.00\t0.00\t0.00\t0.00\t0.00\t0.00",
        "3\tA3\t21.77\t18.42\t30.66\t50.00\t20.00\t-30.00",
        "END_DATA",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(text.back(), '\r');
}

TEST(MeasurementTextWriter, ColorimetricSetsAreWrittenAsXyzAndLabWhateverTheirSpace)
{
    DataSetPtr lch = MakeSetOf(kColorLCh, {{50, 36.0555127546, 303.690067526}});
    const std::string text = *WrittenText(lch.get());
    EXPECT_EQ(FieldLine(text), "SampleID\tSAMPLE_NAME\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B");
    EXPECT_EQ(DataRow(text, 0), "1\tA1\t21.77\t18.42\t30.66\t50.00\t20.00\t-30.00");

    DataSetPtr xyz = MakeSetOf(kColorXYZ, {{96.42, 100, 82.49}});
    EXPECT_EQ(DataRow(*WrittenText(xyz.get()), 0), "1\tA1\t96.42\t100.00\t82.49\t100.00\t0.00\t0.00");
}

TEST(MeasurementTextWriter, StandardFormsAndWhenTheyApply)
{
    // A CMYK set of the ISO chart: its own CMYK columns are the values.
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{10, 20, 30, 40}, {0, 0, 0, 100}});
    DataSetSetAttribute(cmyk.get(), "FORMAT", "IS12642");
    std::string text = *WrittenText(cmyk.get());
    std::vector<std::string> lines = TextLines(text);
    EXPECT_EQ(lines[0], "IS12642");
    EXPECT_EQ(lines[1], "ORIGINATOR\t\"\"");
    EXPECT_EQ(lines[2], "DESCRIPTOR\t\"Output Characterisation\"");
    EXPECT_EQ(lines[3], "PRINT_CONDITIONS\t\"\"");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(kCreatedPattern))) << lines[4];
    EXPECT_EQ(lines[5], "KEYWORD\t\"SAMPLE_NAME\"");  // no SampleID keyword, no instrumentation for CMYK
    EXPECT_EQ(LineStarting(text, "KELROWLENGTH"), "(none)");
    EXPECT_EQ(FieldLine(text), "SAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K");
    EXPECT_EQ(DataRow(text, 0), "1\tA1\t10.00\t20.00\t30.00\t40.00");

    // A Lab set of the ISO chart gets the chart's CMYK by sample number first.
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}});
    DataSetSetAttribute(lab.get(), "FORMAT", "IS12642");
    lab->patches[0].sampleNumber = 2;
    lab->patches[1].sampleNumber = 1;
    text = *WrittenText(lab.get());
    EXPECT_EQ(FieldLine(text),
              "SAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B");
    EXPECT_EQ(LineStarting(text, "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t12");
    EXPECT_PRED2(StartsWith, DataRow(text, 0), "2\tA1\t0.00\t100.00\t0.00\t0.00\t");
    EXPECT_PRED2(StartsWith, DataRow(text, 1), "1\tA2\t100.00\t0.00\t0.00\t0.00\t");
    EXPECT_NE(LineStarting(text, "INSTRUMENTATION"), "(none)");

    // ECI 2002 takes its own table.
    DataSetPtr eci = MakeSetOf(kColorLab, {{50, 0, 0}, {50, 0, 0}, {50, 0, 0}});
    DataSetSetAttribute(eci.get(), "FORMAT", "ECI2002");
    text = *WrittenText(eci.get());
    EXPECT_PRED2(StartsWith, DataRow(text, 1), "2\tB1\t0.00\t10.00\t0.00\t0.00\t");
    EXPECT_PRED2(StartsWith, DataRow(text, 2), "3\tC1\t0.00\t20.00\t0.00\t0.00\t");

    // The comparison is exact: any other spelling is the own form.
    for (const char* format : {"is12642", "KELO_IS12642", "ECI2002 "}) {
        DataSetSetAttribute(eci.get(), "FORMAT", format);
        text = *WrittenText(eci.get());
        EXPECT_EQ(TextLines(text)[0], format);
        EXPECT_EQ(TextLines(text)[1], "KELROWLENGTH\t1") << format;
        EXPECT_PRED2(StartsWith, FieldLine(text), "SampleID\t") << format;
    }
}

TEST(MeasurementTextWriter, MediaWedgeAndTheIsoLayoutWithoutFormat)
{
    // A media wedge, and a set with no format, begin with the format's own
    // identifier: no reader of the format takes a text without one.
    DataSetPtr wedge = MakeSetOf(kColorLab, {{50, 0, 0}});
    DataSetSetAttribute(wedge.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
    EXPECT_EQ(TextLines(*WrittenText(wedge.get()))[0], "CGATS.17");
    EXPECT_EQ(TextLines(*WrittenText(wedge.get()))[1], "KELROWLENGTH\t1");
    DataSetSetAttribute(wedge.get(), "FORMAT", "");
    EXPECT_EQ(TextLines(*WrittenText(wedge.get()))[0], "CGATS.17");

    // 928 patches of row length 38: standard header, otherwise the own form;
    // the format's identifier comes first, as other readers want one.
    DataSetPtr iso = MakeSet(kColorLab, 928, 38);
    const std::string text = *WrittenText(iso.get());
    const std::vector<std::string> lines = TextLines(text);
    EXPECT_EQ(lines[0], "CGATS.17");
    EXPECT_EQ(lines[1], "ORIGINATOR\t\"\"");
    EXPECT_EQ(LineStarting(text, "KELROWLENGTH"), "(none)");
    EXPECT_EQ(LineStarting(text, "KEYWORD\t\"SampleID\""), "KEYWORD\t\"SampleID\"");
    EXPECT_PRED2(StartsWith, FieldLine(text), "SampleID\t");
    // Labels of the ISO chart that begin with a digit are quoted.
    EXPECT_PRED2(StartsWith, DataRow(text, 182), "183\t\"1A1\"\t");
}

TEST(MeasurementTextWriter, SpectralSets)
{
    DataSetPtr set = MakeSpectralSet(2);
    std::string text = *WrittenText(set.get());
    std::string fields = "SampleID\tSAMPLE_NAME";
    for (int nm = 380; nm <= 730; nm += 10) fields += "\tnm" + std::to_string(nm);
    EXPECT_EQ(FieldLine(text), fields);
    EXPECT_EQ(LineStarting(text, "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t38");
    EXPECT_EQ(LineStarting(text, "ILLUMINATION_NAME"), "ILLUMINATION_NAME\t\"D50\"");
    EXPECT_EQ(LineStarting(text, "OBSERVER_ANGLE"), "OBSERVER_ANGLE\t\"2\"");
    // Values below 0.05 carry a fifth decimal, to read back within a
    // thousandth of themselves.
    EXPECT_PRED2(StartsWith, DataRow(text, 1), "2\tB1\t0.02000\t0.02010\t0.02020\t");

    DataSetSetAttribute(set.get(), "ILLUMINATION_NAME", "Emission");
    DataSetSetAttribute(set.get(), "FORMAT", "IS12642");
    text = *WrittenText(set.get());
    EXPECT_EQ(LineStarting(text, "ILLUMINATION_NAME"), "ILLUMINATION_NAME\t\"Emission\"");
    EXPECT_PRED2(StartsWith, FieldLine(text),
                 "SAMPLE_ID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tSPECTRAL_NM_380\tSPECTRAL_NM_390\t");
    EXPECT_EQ(LineStarting(text, "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t42");
}

// Spectra beyond any reflectance (a fluorescent sample, a normalised light
// not marked as emission) are written with their scale stated, so that they
// read back to the same values instead of being taken for percent without
// their norm; ordinary reflectance and emission are written as ever.
TEST(MeasurementTextWriter, SpectraBeyondAnyReflectanceStateTheirScale)
{
    const struct {
        const char* what;
        double largest;
        bool emission;
        bool stated;
    } cases[] = {
        {"paper", 0.9, false, false},
        {"brightened paper", 1.4, false, false},
        {"at the bound", 1.5, false, false},
        {"a fluorescent ink", 2.1, false, true},
        {"a normalised light", 6.7, false, true},
        {"an emission", 6.7, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataSetPtr set = MakeSpectralSet(2);
        set->values[40] = c.largest;
        if (c.emission) DataSetSetAttribute(set.get(), "ILLUMINATION_NAME", "Emission");
        const std::string text = *WrittenText(set.get());
        EXPECT_EQ(LineStarting(text, "SPECTRAL_NORM"), c.stated ? "SPECTRAL_NORM\t1" : "(none)");
        const measurement_reader_test::ParseResult back = measurement_reader_test::Parse(text);
        ASSERT_EQ(back.status, kStatusOk);
        ASSERT_EQ(back.set->colorSpace, kColorSpkt);
        for (int32_t i = 0; i < 2 * kSpectrumBands; ++i) EXPECT_NEAR(back.set->values[i], set->values[i], 5e-5) << i;
        // Written again, the same text (but for the time it was written).
        const std::regex created("CREATED\t[^\r]*\r");
        EXPECT_EQ(std::regex_replace(*WrittenText(back.set.get()), created, ""), std::regex_replace(text, created, ""));
    }
}

struct NamingCase {
    ColorDataType space;
    const char* fields;
};

TEST(MeasurementTextWriter, ColumnNamesOfEveryKindOfSpace)
{
    const NamingCase cases[] = {
        {kColorCMY, "CMY_C\tCMY_M\tCMY_Y"},
        {kColorCMYK, "CMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K"},
        {kColorGray, "GRAY"},
        {kColorHLS, "HLS_H\tHLS_L\tHLS_S"},
        {kColorHSV, "HSV_H\tHSV_S\tHSV_V"},
        {kColorLabK, "LabK_L\tLabK_a\tLabK_b\tLabK_K"},
        {kColorRGB, "RGB_R\tRGB_G\tRGB_B"},
        {kColorDens, "densC\tdensM\tdensY\tdensK"},
        {kColorStat, "delta\tdelta1\tdelta2\tdelta3"},
        {kColor6CLR, "6CLR_1\t6CLR_2\t6CLR_3\t6CLR_4\t6CLR_5\t6CLR_6"},
        {kColorMCH2, "MCH2_1\tMCH2_2"},
    };
    for (const NamingCase& c : cases) {
        DataSetPtr set = MakeSet(c.space, 1);
        std::vector<double> values(size_t(set->channelCount));
        for (size_t v = 0; v < values.size(); ++v) values[v] = double(v) + 0.125;
        DataSetSetValues(set.get(), 0, values.data());
        const std::string text = *WrittenText(set.get());
        EXPECT_EQ(FieldLine(text), std::string("SampleID\tSAMPLE_NAME\t") + c.fields) << c.fields;
        // As many values as names, two decimals; no measurement header.
        std::string row = "1\tA1";
        for (double v : values) row += "\t" + std::to_string(v).substr(0, std::to_string(v).find('.') + 3);
        EXPECT_EQ(DataRow(text, 0), row) << c.fields;
        EXPECT_EQ(LineStarting(text, "INSTRUMENTATION"), "(none)") << c.fields;
        EXPECT_EQ(LineStarting(text, "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t" + std::to_string(values.size() + 2));
    }
}

TEST(MeasurementTextWriter, DeviceColumnsOfASecondSet)
{
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 1, 2}});
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{1, 2, 3, 4}, {5.555, 6, 7, 8}});
    std::string text = *WrittenText(lab.get(), cmyk.get());
    EXPECT_EQ(FieldLine(text),
              "SampleID\tSAMPLE_NAME\tCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B");
    EXPECT_PRED2(StartsWith, DataRow(text, 1), "2\tB1\t5.55\t6.00\t7.00\t8.00\t");
    EXPECT_EQ(LineStarting(text, "NUMBER_OF_SETS"), "NUMBER_OF_SETS\t2");

    // A spectral second set: nm columns with the decimals spectra need.
    DataSetPtr spectra = MakeSpectralSet(2);
    text = *WrittenText(lab.get(), spectra.get());
    EXPECT_EQ(LineStarting(text, "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t44");
    EXPECT_PRED2(StartsWith, DataRow(text, 0), "1\tA1\t0.01000\t0.01010\t");

    // The same space, or the standard form: no device columns.
    DataSetPtr other = MakeSetOf(kColorLab, {{1, 1, 1}});
    EXPECT_EQ(LineStarting(*WrittenText(lab.get(), other.get()), "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t8");
    DataSetSetAttribute(lab.get(), "FORMAT", "IS12642");
    text = *WrittenText(lab.get(), spectra.get());
    EXPECT_EQ(LineStarting(text, "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t12");
}

// Device values are left out of the text only where they have no columns
// and differ from the colours written: device values of another kind get
// columns; the colours' own kind that equals them is in the file as the
// colours (a pasted picture block's RGB, which a save must not ask about).
TEST(MeasurementTextWriter, DeviceValuesLeftOutOnlyWhereTheyDiffer)
{
    const struct {
        const char* name;
        DataSetPtr colours, device;
        bool leftOut;
    } cases[] = {
        {"converted CMYK beside printed CMYK", MakeSetOf(kColorCMYK, {{1, 2, 3, 4}, {5, 6, 7, 9}}),
         MakeSetOf(kColorCMYK, {{1, 2, 3, 4}, {5, 6, 7, 8}}), true},
        {"the same CMYK twice", MakeSetOf(kColorCMYK, {{1, 2, 3, 4}, {5, 6, 7, 8}}),
         MakeSetOf(kColorCMYK, {{1, 2, 3, 4}, {5, 6, 7, 8}}), false},
        {"the same RGB twice", MakeSetOf(kColorRGB, {{255, 0, 9}}), MakeSetOf(kColorRGB, {{255, 0, 9}}), false},
        {"Lab beside CMYK", MakeSetOf(kColorLab, {{50, 0, 0}, {60, 1, 2}}),
         MakeSetOf(kColorCMYK, {{1, 2, 3, 4}, {5, 6, 7, 8}}), false},
        {"no device values", MakeSetOf(kColorRGB, {{255, 0, 9}}), DataSetPtr(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataSetTextLeavesOutDeviceValues(c.colours.get(), c.device.get()), c.leftOut) << c.name;
}

TEST(MeasurementTextWriter, ASecondSetWithFewerPatchesIsRefusedNotOverread)
{
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 1, 2}, {70, 0, 0}});
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{1, 2, 3, 4}});
    EXPECT_FALSE(WrittenText(lab.get(), cmyk.get()).has_value());
    EXPECT_EQ(DataSetToTextCRLF(lab.get(), cmyk.get()), nullptr);
    FILE* sink = std::fopen("/dev/null", "wb");
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(DataSetWriteStream(lab.get(), cmyk.get(), sink), kStatusChartCannotSave);
    // More rows than patches are no one's device values either: which row
    // belongs to which patch is lost, and writing the first ones would pair
    // patches with other patches' values.
    DataSetPtr longer = MakeSetOf(kColorCMYK, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}, {0, 0, 0, 0}});
    EXPECT_FALSE(WrittenText(lab.get(), longer.get()).has_value());
    EXPECT_EQ(DataSetWriteStream(lab.get(), longer.get(), sink), kStatusChartCannotSave);
    std::fclose(sink);
    // Its values are not wanted when its space is the set's: no failure.
    DataSetPtr short_lab = MakeSetOf(kColorLab, {{1, 1, 1}});
    EXPECT_TRUE(WrittenText(lab.get(), short_lab.get()).has_value());
}

TEST(MeasurementTextWriter, SamplesOutsideTheChartTableFallBackToTheOwnForm)
{
    for (int32_t sample : {0, -3, 929, 40000}) {
        DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}});
        DataSetSetAttribute(lab.get(), "FORMAT", "IS12642");
        lab->patches[1].sampleNumber = sample;
        const std::string text = *WrittenText(lab.get());
        EXPECT_EQ(TextLines(text)[0], "IS12642");
        EXPECT_EQ(TextLines(text)[1], "KELROWLENGTH\t1");
        EXPECT_EQ(FieldLine(text), "SampleID\tSAMPLE_NAME\tXYZ_X\tXYZ_Y\tXYZ_Z\tLAB_L\tLAB_A\tLAB_B") << sample;
        EXPECT_PRED2(StartsWith, DataRow(text, 1), std::to_string(sample) + "\tA2\t");
    }
    // The last sample of the ECI table is still inside it (in a text of the
    // whole chart, which the ECI form holds).
    DataSetPtr eci = MakeSet(kColorLab, 1485, 33);
    DataSetSetAttribute(eci.get(), "FORMAT", "ECI2002");
    eci->patches[0].sampleNumber = 1485;
    EXPECT_PRED2(StartsWith, FieldLine(*WrittenText(eci.get())), "SAMPLE_ID\t");
    // A CMYK set needs no table: it stays in the standard form.
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{1, 2, 3, 4}});
    DataSetSetAttribute(cmyk.get(), "FORMAT", "ECI2002");
    cmyk->patches[0].sampleNumber = 5000;
    EXPECT_EQ(DataRow(*WrittenText(cmyk.get()), 0), "5000\tA1\t1.00\t2.00\t3.00\t4.00");
}

TEST(MeasurementTextWriter, HeaderKeysInTheirOrder)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{50, 0, 0}});
    const char* keys[] = {"DENSITY_OFFSET_DATA", "DENSITY_WHITE_REFERENCE", "DENSITY_FILTER_STANDARD",
                          "KELDTP41_51GAPHEIGHT", "KELDTP41_51PATCHHEIGHT", "CORR_COLORANTS_COUNT",
                          "Measurement_mode", "STRIPOLA_CSV", "KELMCCMYKSEPARATION", "KELMCOPTIONS",
                          "KELMCCHANNEL10", "KELMCCHANNEL02", "DCTC-ID", "INSTRUMENTATION", "Paperwhite"};
    for (const char* key : keys) DataSetSetAttribute(set.get(), key, (std::string("v ") + key).c_str());
    DataSetSetAttribute(set.get(), "KELMCSEPARATION", "Black generation \"heavy\"");
    DataSetSetAttribute(set.get(), "MEASUREMENT_SOURCE", "Illumination=D65\r\nWhiteBase=Abs");
    DataSetSetAttribute(set.get(), "NumberOfStrips", "4");
    const std::vector<std::string> lines = TextLines(*WrittenText(set.get()));
    const std::vector<std::string> expected = {
        "CGATS.17",
        "KELROWLENGTH\t1",
        "KELMCSEPARATION \"Black generation 'heavy'\"",
        "DCTC-ID\t\"v DCTC-ID\"",
        "KELMCCHANNEL02\t\"v KELMCCHANNEL02\"",
        "KELMCCHANNEL10\t\"v KELMCCHANNEL10\"",
        "KELMCOPTIONS\t\"v KELMCOPTIONS\"",
        "KELMCCMYKSEPARATION\t\"v KELMCCMYKSEPARATION\"",
        "STRIPOLA_CSV\t\"v STRIPOLA_CSV\"",
        "Measurement_mode\t\"v Measurement_mode\"",
        "CORR_COLORANTS_COUNT\t\"v CORR_COLORANTS_COUNT\"",
        "KELDTP41_51PATCHHEIGHT\t\"v KELDTP41_51PATCHHEIGHT\"",
        "KELDTP41_51GAPHEIGHT\t\"v KELDTP41_51GAPHEIGHT\"",
        "DENSITY_FILTER_STANDARD\t\"v DENSITY_FILTER_STANDARD\"",
        "DENSITY_WHITE_REFERENCE\t\"v DENSITY_WHITE_REFERENCE\"",
        "DENSITY_OFFSET_DATA\t\"v DENSITY_OFFSET_DATA\"",
        lines.size() > 16 ? lines[16] : "",
        "INSTRUMENTATION\t\"v INSTRUMENTATION\"",
        "MEASUREMENT_SOURCE\t\"Illumination=D65  WhiteBase=Abs\"",
        "NumberOfStrips\t4",
        // Keywords the writer has no place of its own for follow its block.
        "KEYWORD\t\"Paperwhite\"",
        "Paperwhite\t\"v Paperwhite\"",
        "KEYWORD\t\"SampleID\"",
    };
    ASSERT_GT(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(expected.size())), expected);
    EXPECT_TRUE(std::regex_match(lines[16], std::regex(kCreatedPattern))) << lines[16];
}

TEST(MeasurementTextWriter, HeaderKeysThatAreLeftOut)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{50, 0, 0}});
    DataSetSetAttribute(set.get(), "DCTC-ID", "");
    DataSetSetAttribute(set.get(), "KELMCCHANNEL01", "without options");
    DataSetSetAttribute(set.get(), "KELMCSEPARATION", "");
    std::string text = *WrittenText(set.get());
    EXPECT_EQ(LineStarting(text, "DCTC-ID"), "(none)");
    EXPECT_EQ(LineStarting(text, "KELMCCHANNEL01"), "(none)");
    EXPECT_EQ(LineStarting(text, "KELMCSEPARATION"), "KELMCSEPARATION \"\"");
    for (const char* strips : {"1", "0", "-4", "two", "3x", ""}) {
        DataSetSetAttribute(set.get(), "NumberOfStrips", strips);
        EXPECT_EQ(LineStarting(*WrittenText(set.get()), "NumberOfStrips"), "(none)") << strips;
    }
    // The standard form writes neither the row length nor the separation.
    DataSetSetAttribute(set.get(), "FORMAT", "IS12642");
    DataSetSetAttribute(set.get(), "NumberOfStrips", "5");
    text = *WrittenText(set.get());
    EXPECT_EQ(LineStarting(text, "KELMCSEPARATION"), "(none)");
    EXPECT_EQ(LineStarting(text, "NumberOfStrips"), "(none)");
}

// Keywords that describe the data say what is written now: COLOR_REP names
// the device columns and the colours written, the spectral layout keywords
// the 36 bands, or are left out when no spectra are written.
TEST(MeasurementTextWriter, KeywordsThatDescribeTheDataFollowIt)
{
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}});
    DataSetPtr xyz = MakeSetOf(kColorXYZ, {{20, 21, 22}});
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{1, 2, 3, 4}});
    DataSetPtr rgb = MakeSetOf(kColorRGB, {{1, 2, 3}});
    DataSetPtr inks = MakeSetOf(kColor6CLR, {{1, 2, 3, 4, 5, 6}});
    DataSetPtr spectra = MakeSpectralSet(1);
    const struct {
        const ColorDataSet* set;
        const ColorDataSet* second;
        const char* original;
        const char* written;
    } cases[] = {
        {lab.get(), cmyk.get(), "CMYK_LAB", "CMYK_LAB"},  // as read
        {lab.get(), cmyk.get(), "CMYK_XYZ", "CMYK_XYZ"},  // both are written; the choice stays
        {xyz.get(), nullptr, "CMYK_LAB", "LAB"},          // a mode change without the device values
        {cmyk.get(), nullptr, "CMYK_LAB", "CMYK"},        // colours converted to device values
        {rgb.get(), cmyk.get(), "CMYK_LAB", "CMYK_RGB"},
        {spectra.get(), cmyk.get(), "CMYK_LAB", "CMYK_LAB"},
        {inks.get(), nullptr, "CMYKOG_LAB", "CMYKOG_LAB"}, // no name for it here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.original) + " -> " + c.written);
        DataSetSetAttribute(const_cast<ColorDataSet*>(c.set), "COLOR_REP", c.original);
        const std::string text = *WrittenText(c.set, c.second);
        EXPECT_EQ(LineStarting(text, "COLOR_REP"), std::string("COLOR_REP\t\"") + c.written + "\"");
        EXPECT_EQ(LineStarting(text, "KEYWORD\t\"COLOR_REP"), "KEYWORD\t\"COLOR_REP\"");
    }

    const std::pair<const char*, const char*> layout[] = {
        {"SPECTRAL_BANDS", "95"}, {"SPECTRAL_START_NM", "360.000000"}, {"SPECTRAL_END_NM", "830.000000"}};
    for (const auto& [key, value] : layout) {
        DataSetSetAttribute(spectra.get(), key, value);
        DataSetSetAttribute(lab.get(), key, value);
    }
    std::string text = *WrittenText(spectra.get());
    EXPECT_EQ(LineStarting(text, "SPECTRAL_BANDS"), "SPECTRAL_BANDS\t\"36\"");
    EXPECT_EQ(LineStarting(text, "SPECTRAL_START_NM"), "SPECTRAL_START_NM\t\"380\"");
    EXPECT_EQ(LineStarting(text, "SPECTRAL_END_NM"), "SPECTRAL_END_NM\t\"730\"");
    text = *WrittenText(lab.get());
    for (const auto& [key, value] : layout) EXPECT_EQ(LineStarting(text, key), "(none)") << key;
    EXPECT_EQ(text.find("SPECTRAL_BANDS"), std::string::npos);
}

TEST(MeasurementTextWriter, LabelsStayOneTokenEach)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Patch 1", "Patch_1"},        // blanks become underscores
        {"Tab\there", "\"Tab\there\""},  // a TAB of its own is kept in quotes
        {"Line\r\nbreak", "Line__break"},  // no token holds a line end: blanks
        {"Cyan_", "\"Cyan_\""},         // an underscore of its own is no blank
        {"", "\"\""},                   // an empty label would vanish
        {"__", "\"__\""},
        {"1A1", "\"1A1\""},              // LittleCMS 2.14 glues digit-led names to the token before
        {"-5", "\"-5\""},
        {"A#2", "\"A#2\""},              // a comment to LittleCMS
        {"Gr\xfcn", "\"Gr\xc3\xbcn\""},  // beyond ASCII: Windows-1252 is written in UTF-8,
        {"Gr\xc3\xbcn", "\"Gr\xc3\xbcn\""},  // UTF-8 as it is
        {"it's", "\"it's\""},
        {"say \"hi\"", "\"say 'hi'\""},   // no reader of the format takes every form of a
        {"it's \"hi\"", "\"it's 'hi'\""},  // double quote in a name: a single one stands in
        {"end data", "\"end data\""},  // keywords of the format, in any case
        {"END_DATA", "\"END_DATA\""},
        {"Begin Data Format", "\"Begin Data Format\""},
        {"number_of_sets", "\"number_of_sets\""},
        {"Keyword", "\"Keyword\""},
        {"$include", "\"$include\""},  // LittleCMS would open a file
        {"Originator", "\"Originator\""},
        {"END_FOGRA_INFO1_EN", "\"END_FOGRA_INFO1_EN\""},
        {"END DATAX", "END_DATAX"},     // a longer word is no keyword
    };
    DataSetPtr set = MakeSet(kColorGray, int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) DataSetSetPatchName(set.get(), int32_t(i), cases[i].first);
    const std::string text = *WrittenText(set.get());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(DataRow(text, i), std::to_string(i + 1) + "\t" + cases[i].second + "\t0.00") << cases[i].first;
    }
}

// The names the text holds changed are those with a double quote or a line
// end, the emission block's too, each as the set holds it.
TEST(MeasurementTextWriter, NamesTheTextChanges)
{
    DataSetPtr set = MakeSet(kColorSpkt, 5);
    const char* const names[] = {"say \"hi\"", "plain", "two\nlines", nullptr, "it's"};
    for (int32_t i = 0; i < 5; ++i) DataSetSetPatchName(set.get(), i, names[i]);
    DataSetPtr emission = MakeSet(kColorSpkt, 2);
    DataSetSetPatchName(emission.get(), 1, "lamp \"A\"");
    set->emission = emission.release();
    const std::vector<std::string> changed = {"say \"hi\"", "two\nlines", "lamp \"A\""};
    EXPECT_EQ(DataSetNamesChangedInText(set.get()), changed);
    // With extra columns the emission block is not written.
    ASSERT_EQ(DataSetAddExtraColumn(set.get(), "Weight"), kStatusOk);
    EXPECT_EQ(DataSetNamesChangedInText(set.get()), (std::vector<std::string>{"say \"hi\"", "two\nlines"}));
    EXPECT_TRUE(DataSetNamesChangedInText(nullptr).empty());
}

TEST(MeasurementTextWriter, LongTextsAreWrittenWhole)
{
    DataSetPtr set = MakeSetOf(kColorGray, {{1}});
    const std::string name(5000, 'n'), value(12000, 'v');
    DataSetSetPatchName(set.get(), 0, name.c_str());
    DataSetSetAttribute(set.get(), "STRIPOLA_CSV", value.c_str());
    DataSetSetAttribute(set.get(), "FORMAT", std::string(3000, 'F').c_str());
    const std::string text = *WrittenText(set.get());
    EXPECT_EQ(DataRow(text, 0), "1\t" + name + "\t1.00");
    EXPECT_EQ(LineStarting(text, "STRIPOLA_CSV"), "STRIPOLA_CSV\t\"" + value + "\"");
    EXPECT_EQ(TextLines(text)[0], std::string(3000, 'F'));
}

TEST(MeasurementTextWriter, ExtraColumnsReplaceTheColourColumns)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}});
    set->emission = MakeSpectralSet(1).release();
    // Many columns: the field count is right however long the list gets.
    for (int c = 0; c < 300; ++c) {
        ASSERT_EQ(DataSetAddExtraColumn(set.get(), ("col " + std::to_string(c)).c_str()), kStatusOk);
        set->extraColumns[c].values = {c + 0.5, -c - 0.004};
    }
    const std::string text = *WrittenText(set.get());
    EXPECT_EQ(LineStarting(text, "NUMBER_OF_FIELDS"), "NUMBER_OF_FIELDS\t302");
    EXPECT_PRED2(StartsWith, FieldLine(text), "SampleID\tSAMPLE_NAME\tcol_0\tcol_1\tcol_2\t");
    EXPECT_PRED2(StartsWith, DataRow(text, 1), "2\tB1\t-0.00\t-1.00\t-2.00\t");
    EXPECT_PRED2(EndsWith, DataRow(text, 0), "\t298.50\t299.50");
    EXPECT_EQ(text.find("BEGIN_DATA_EMISSION"), std::string::npos);
    EXPECT_PRED2(EndsWith, text, "\rEND_DATA\r");
}

TEST(MeasurementTextWriter, EmissionBlockWithoutHeader)
{
    DataSetPtr set = MakeSpectralSet(2);
    DataSetSetAttribute(set.get(), "FORMAT", "KELO_ECI2002");
    ColorDataSet* emission = MakeSpectralSet(1).release();
    set->emission = emission;
    DataSetSetPatchName(emission, 0, "Lamp");
    DataSetSetAttribute(emission, "INSTRUMENTATION", "not in the block");
    const std::string text = *WrittenText(set.get());
    const size_t begin = text.find("\rEND_DATA\r\rBEGIN_DATA_EMISSION\r");
    ASSERT_NE(begin, std::string::npos);
    const std::string block = text.substr(begin + 31);
    const std::string tail = "\rEND_DATA\rEND_DATA_EMISSION\r";
    EXPECT_PRED2(EndsWith, block, tail);
    EXPECT_PRED2(StartsWith, block, "KEYWORD\t\"SampleID\"\rKEYWORD\t\"SAMPLE_NAME\"\rNUMBER_OF_FIELDS\t38\r");
    EXPECT_PRED2(StartsWith, DataRow(block, 0), "1\tLamp\t0.01000\t0.01010\t");
    EXPECT_EQ(block.find("INSTRUMENTATION"), std::string::npos);
    // Asked for directly, the emission flag leaves the header out too.
    const std::string direct = *WrittenText(emission, nullptr, 1);
    EXPECT_EQ(direct, block.substr(0, block.size() - std::string("END_DATA_EMISSION\r").size()));
}

TEST(MeasurementTextWriter, NoTextForANullSetOrAFailedConversion)
{
    EXPECT_EQ(DataSetToText(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(DataSetToTextCRLF(nullptr, nullptr), nullptr);
    EXPECT_EQ(DataSetWriteStream(nullptr, nullptr, nullptr), kStatusOk);

    // 'Labm' is colorimetric but a destination only: its rows cannot be converted.
    DataSetPtr set = MakeSetOf(kColorLabm, {{50, 0, 0}});
    EXPECT_FALSE(WrittenText(set.get()).has_value());
    // An emission sub-set that cannot be written spoils the whole text.
    DataSetPtr spectral = MakeSpectralSet(1);
    spectral->emission = MakeSetOf(kColorLabm, {{50, 0, 0}}).release();
    EXPECT_FALSE(WrittenText(spectral.get()).has_value());
    // A set without patches is still a text.
    DataSetPtr empty = MakeSet(kColorLab, 0);
    EXPECT_EQ(LineStarting(*WrittenText(empty.get()), "NUMBER_OF_SETS"), "NUMBER_OF_SETS\t0");
}

// A value that is no finite number has no text a reader takes back ("nan",
// "inf"): wherever it would be written, in the set's own columns, spectra,
// extra columns, a second set's device columns or the emission block, or made
// by the conversion to XYZ and Lab of a finite but huge Lab, there is no text,
// and a save fails with 20714 and leaves the file as it was.
TEST(MeasurementTextWriter, NoTextForAValueThatIsNoFiniteNumber)
{
    TempFolder folder;
    const std::string path = folder.Write("chart.txt", "old content");
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(bad);
        DataSetPtr rgb = MakeSetOf(kColorRGB, {{1, 2, 3}, {4, bad, 6}});
        DataSetPtr spectral = MakeSpectralSet(2);
        spectral->values[36 + 35] = bad;
        DataSetPtr extra = MakeSetOf(kColorLab, {{50, 0, 0}});
        ASSERT_EQ(DataSetAddExtraColumn(extra.get(), "dE"), kStatusOk);
        extra->extraColumns[0].values = {bad};
        DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}});
        DataSetPtr device = MakeSetOf(kColorCMYK, {{bad, 0, 0, 0}});
        DataSetPtr withEmission = MakeSpectralSet(1);
        withEmission->emission = MakeSpectralSet(1).release();
        withEmission->emission->values[0] = bad;
        DataSetPtr huge = MakeSetOf(kColorLab, {{1e300, 0, 0}});
        const struct {
            const char* what;
            const ColorDataSet* set;
            const ColorDataSet* second;
        } cases[] = {
            {"own column", rgb.get(), nullptr},     {"spectrum", spectral.get(), nullptr},
            {"extra column", extra.get(), nullptr}, {"device column", lab.get(), device.get()},
            {"emission block", withEmission.get(), nullptr}, {"made by the conversion", huge.get(), nullptr},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_FALSE(WrittenText(c.set, c.second).has_value());
            EXPECT_EQ(DataSetToTextCRLF(c.set, c.second), nullptr);
            EXPECT_EQ(DataSetSaveFile(c.set, c.second, path.c_str()), kStatusChartCannotSave);
            EXPECT_EQ(measurement_reader_test::FileBytes(path), "old content");
        }
    }
    EXPECT_EQ(folder.EntryCount(), 1u);
    // The largest finite values are numbers still.
    DataSetPtr largest = MakeSetOf(kColorRGB, {{DBL_MAX, -DBL_MAX, DBL_MIN / 4}});
    const std::optional<std::string> text = WrittenText(largest.get());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find("inf"), std::string::npos);
    EXPECT_PRED2(EndsWith, DataRow(*text, 0), "	0.00");
}

TEST(MeasurementTextWriter, NumbersIgnoreTheDesktopLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
    DataSetPtr set = MakeSetOf(kColorRGB, {{0.5, 1234.567, -2.25}});
    const std::optional<std::string> text = WrittenText(set.get());
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(DataRow(*text, 0), "1\tA1\t0.50\t1234.57\t-2.25");
}

// The decimals a spectral value is written with: four, or as many more as
// it needs to read back within a thousandth of itself (zero needs none).
int SpectralDecimalsOf(double value)
{
    int decimals = 4;
    if (value == 0) return decimals;
    while (decimals < 330 && 0.5 * std::pow(10.0, -decimals) > 1e-3 * std::fabs(value)) ++decimals;
    return decimals;
}

TEST(MeasurementTextWriter, NumbersAreRoundedAsPrintfRoundsThem)
{
    // Ties in binary and in decimal, signs, zeros, huge and tiny values, and
    // random values over many magnitudes, with two decimals, and with four or
    // the more that a small spectral value needs.
    std::vector<double> values = {0.125,   0.375,    0.005,     1.005,     2.675,   -2.675,     0.00005,
                                  0.00015, -0.0,     -0.001,    -0.00004,  1e15,    -4.5e15,    1e20,
                                  1e300,   5e-324,   123456.785, 0.995,    99.995,  -99.99999, 0.45,
                                  1.0 / 3, 2.0 / 3,  9007199254740993.0, 0.0};
    std::mt19937 engine(99);
    for (int i = 0; i < 4000; ++i) {
        const double magnitude = std::pow(10.0, std::uniform_int_distribution<int>(-6, 9)(engine));
        values.push_back(std::uniform_real_distribution<double>(-magnitude, magnitude)(engine));
        values.push_back(std::round(values.back() * 1000.0) / 1000.0 + 0.0005);  // near the ties of %.2f and %.4f
    }
    DataSetPtr rgb = MakeSet(kColorRGB, int32_t(values.size()));
    DataSetPtr spectra = MakeSet(kColorSpkt, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        const double triple[3] = {values[i], values[i], values[i]};
        DataSetSetValues(rgb.get(), int32_t(i), triple);
        std::vector<double> bands(36, values[i]);
        DataSetSetValues(spectra.get(), int32_t(i), bands.data());
    }
    const std::string rgbText = *WrittenText(rgb.get()), spectraText = *WrittenText(spectra.get());
    const std::vector<std::string> rgbLines = TextLines(rgbText), spectraLines = TextLines(spectraText);
    const size_t rgbFirst = size_t(std::find(rgbLines.begin(), rgbLines.end(), "BEGIN_DATA") - rgbLines.begin()) + 1;
    const size_t spectraFirst =
        size_t(std::find(spectraLines.begin(), spectraLines.end(), "BEGIN_DATA") - spectraLines.begin()) + 1;
    for (size_t i = 0; i < values.size(); ++i) {
        char two[400], spectral[400];
        std::snprintf(two, sizeof(two), "%.2f", values[i]);
        std::snprintf(spectral, sizeof(spectral), "%.*f", SpectralDecimalsOf(values[i]), values[i]);
        const std::string& rgbRow = rgbLines[rgbFirst + i];
        const std::string& spectraRow = spectraLines[spectraFirst + i];
        EXPECT_EQ(rgbRow.substr(rgbRow.rfind('\t') + 1), two) << values[i];
        const std::string written = spectraRow.substr(spectraRow.rfind('\t') + 1);
        EXPECT_EQ(written, spectral) << values[i];
        EXPECT_LE(std::fabs(std::strtod(written.c_str(), nullptr) - values[i]),
                  std::max(1e-3 * std::fabs(values[i]), 0.5e-4))
            << values[i];
    }
}

TEST(MeasurementTextWriter, StreamsAndFiles)
{
    DataSetPtr set = MakeSetOf(kColorCMYK, {{1, 2, 3, 4}});
    char* expected = DataSetToTextCRLF(set.get(), nullptr);
    ASSERT_NE(expected, nullptr);
    const std::string crlf = WithoutCreated(expected);
    MemDispose(expected);

    TempFolder folder;
    const std::string path = folder.File("chart.txt");
    FILE* stream = nullptr;
    ASSERT_EQ(FileOpen(path.c_str(), kFileModeWrite, &stream), kStatusOk);
    EXPECT_EQ(DataSetWriteStream(set.get(), nullptr, stream), kStatusOk);
    std::fclose(stream);
    EXPECT_EQ(WithoutCreated(measurement_reader_test::FileBytes(path)), crlf);

    // Saving replaces the file whole; a failed save leaves it as it was.
    std::ofstream(path) << "old content";
    ASSERT_EQ(DataSetSaveFile(set.get(), nullptr, path.c_str()), kStatusOk);
    const std::string saved = measurement_reader_test::FileBytes(path);
    EXPECT_EQ(WithoutCreated(saved), crlf);
    EXPECT_NE(saved.find("\r\nNUMBER_OF_SETS\t1\r\nBEGIN_DATA\r\n1\tA1\t1.00\t2.00\t3.00\t4.00\r\nEND_DATA\r\n"),
              std::string::npos);

    std::ofstream(path) << "old content";
    DataSetPtr lab = MakeSetOf(kColorLab, {{1, 1, 1}, {2, 2, 2}});
    EXPECT_EQ(DataSetSaveFile(lab.get(), set.get(), path.c_str()), kStatusChartCannotSave);
    EXPECT_EQ(measurement_reader_test::FileBytes(path), "old content");
    EXPECT_EQ(DataSetSaveFile(nullptr, nullptr, path.c_str()), kStatusOk);
    EXPECT_EQ(measurement_reader_test::FileBytes(path), "old content");
    EXPECT_EQ(folder.EntryCount(), 1u);  // no temporary file is left behind

    EXPECT_EQ(DataSetSaveFile(set.get(), nullptr, folder.File("missing/chart.txt").c_str()), kStatusFileCannotOpen);
    EXPECT_EQ(DataSetSaveFile(set.get(), nullptr, ""), kStatusFileCannotOpen);
}

}  // namespace

// Text sample IDs (carried by the patch names) are each the patch's own
// wherever the patch stands: a subset or a new order of the patches writes
// them as they were read, a numeric-looking one only on its own number. A set
// whose text-ID mark was emptied (it holds a patch twice) writes its places'
// numbers, and keeps the names as names.
TEST(MeasurementTextWriter, TextIdsStayWithTheirPatches)
{
    const std::string text = "CGATS.17\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\n"
                             "BEGIN_DATA\r\nD01 10 0 0\r\nD02 20 0 0\r\n3 30 0 0\r\nD04 40 0 0\r\nEND_DATA\r\n";
    const measurement_reader_test::ParseResult read = measurement_reader_test::Parse(text);
    ASSERT_EQ(read.status, kStatusOk);
    const struct {
        const char* what;
        std::vector<int32_t> origin;
        bool keepNumbers;
        std::vector<std::string> ids;
    } cases[] = {
        {"as read", {0, 1, 2, 3}, true, {"D01", "D02", "\"3\"", "D04"}},
        {"a subset", {1, 3}, true, {"D02", "D04"}},
        {"a new order", {3, 2, 0, 1}, true, {"D04", "\"3\"", "D01", "D02"}},
        {"the numeric one elsewhere, renumbered", {2, 0}, false, {"1", "D01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ColorDataSet* made = nullptr;
        ASSERT_EQ(DataSetRearranged(read.set.get(), c.origin.data(), int32_t(c.origin.size()), 0, c.keepNumbers, &made),
                  kStatusOk);
        const DataSetPtr set(made);
        const std::string written = *WrittenText(set.get());
        for (size_t i = 0; i < c.ids.size(); ++i) {
            const std::string row = DataRow(written, i);
            EXPECT_EQ(row.substr(0, row.find('\t')), c.ids[i]) << row;
        }
    }
    DataSetPtr twice(DataSetClone(read.set.get()));
    ASSERT_EQ(DataSetSetAttribute(twice.get(), kMeasurementTextIdsAttribute, ""), kStatusOk);
    const std::string written = *WrittenText(twice.get());
    EXPECT_PRED2(StartsWith, DataRow(written, 0), "1\tD01\t");
    EXPECT_PRED2(StartsWith, DataRow(written, 3), "4\tD04\t");
}
