// Written, then read back: every kind of set the writer makes must come back
// with its patch count, row length, sample numbers, names, header keys,
// emission block and values to the precision written, and the published
// characterisation files must survive being read, written and read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "colordata/Charts/DataSetLayout.h"
#include "colordata/Charts/ChartReferences.h"
#include "colordata/MeasurementText/MeasurementTextTables.h"
#include "colorimetry/Spaces/ColorTags.h"

namespace {

bool RoundTripStartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

using measurement_reader_test::Attribute;
using measurement_reader_test::FileBytes;
using measurement_reader_test::ValuesOf;

constexpr double kRoundTripTwoDecimals = 0.005 + 1e-9;
constexpr double kRoundTripFourDecimals = 0.00005 + 1e-9;

std::string CrLfText(const ColorDataSet* set, const ColorDataSet* second = nullptr)
{
    char* text = DataSetToTextCRLF(set, second);
    if (text == nullptr) return "";
    std::string copy(text);
    MemDispose(text);
    return copy;
}

// The text read back as the program reads documents (names on, post-read
// rules with the wanted space).
DataSetPtr ReadBack(const std::string& text, ColorDataType wanted)
{
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetParseTextAs(text.data(), text.size(), wanted, true, false, &set), kStatusOk)
        << text.substr(0, 400);
    return DataSetPtr(set);
}

DataSetPtr ReadDeviceBack(const std::string& text, ColorDataType key)
{
    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetParseDeviceText(text.data(), text.size(), key, true, false, &set), kStatusOk);
    return DataSetPtr(set);
}

std::string Label(const ColorDataSet* set, int32_t index)
{
    std::vector<char> label(set->patches[index].name != nullptr ? std::strlen(set->patches[index].name) + 1 : 64);
    return DataSetGetPatchLabel(set, index, label.data(), label.size());
}

// Same space, count, row length, sample numbers and labels; values within
// the tolerance.
void ExpectSameSet(const ColorDataSet* original, const ColorDataSet* read, double tolerance)
{
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->colorSpace, original->colorSpace);
    ASSERT_EQ(read->patchCount, original->patchCount);
    EXPECT_EQ(read->rowLength, original->rowLength);
    for (int32_t i = 0; i < original->patchCount; ++i) {
        ASSERT_EQ(read->patches[i].sampleNumber, original->patches[i].sampleNumber) << "patch " << i;
        ASSERT_EQ(Label(read, i), InUtf8(Label(original, i))) << "patch " << i;
        const std::vector<double> expected = ValuesOf(original, i), got = ValuesOf(read, i);
        for (size_t c = 0; c < expected.size(); ++c) {
            ASSERT_NEAR(got[c], expected[c], tolerance) << "patch " << i << " channel " << c;
        }
    }
}

std::mt19937& RoundTripRandom()
{
    static std::mt19937 engine(2024);
    return engine;
}

DataSetPtr RandomSet(ColorDataType space, int32_t n, double low, double high, int32_t rowLength = 0)
{
    DataSetPtr set = MakeSet(space, n, rowLength);
    std::uniform_real_distribution<double> value(low, high);
    std::vector<double> values(size_t(set->channelCount));
    for (int32_t i = 0; i < n; ++i) {
        for (double& v : values) v = value(RoundTripRandom());
        // Colours measured against a white are read only as colours: their
        // lightness lies within 0..100 (the same draws, folded).
        if (space == kColorLab) values[0] = std::fabs(values[0]);
        DataSetSetValues(set.get(), i, values.data());
    }
    return set;
}

TEST(MeasurementTextRoundTrip, LabWithNamesSampleNumbersAndHeaderKeys)
{
    DataSetPtr set = RandomSet(kColorLab, 30, -100, 100, 7);
    const char* names[] = {"Paper", "Solid Black", "1A1", "Gr\xfcn #2", "", "it's", "100", "#1"};
    for (int32_t i = 0; i < int32_t(std::size(names)); ++i) DataSetSetPatchName(set.get(), i, names[i]);
    for (int32_t i = 0; i < 30; ++i) set->patches[i].sampleNumber = 1000 - 3 * i;
    const std::pair<const char*, const char*> keys[] = {
        {"KELMCSEPARATION", "GCR heavy with max black"},
        {"INSTRUMENTATION", "Spectro 45/0 M1"},
        {"MEASUREMENT_SOURCE", "Illumination=D50\tObserverAngle=2\tWhiteBase=Abs\tFilter=UV"},
        {"DCTC-ID", "id 7"},
        {"KELMCCHANNEL01", "{'Name' = 'Cyan'}"},
        {"KELMCCHANNEL03", "{'Name' = 'Orange ink'}"},
        {"KELMCOPTIONS", "{'Channels' = 3}"},
        {"KELMCCMYKSEPARATION", "{'Black' = 'heavy'}"},
        {"STRIPOLA_CSV", "a;b;c"},
        {"Measurement_mode", "M2 UV cut"},
        {"CORR_COLORANTS_COUNT", "3"},
        {"KELDTP41_51PATCHHEIGHT", "6.5"},
        {"KELDTP41_51GAPHEIGHT", "1"},
        {"NumberOfStrips", "5"},
    };
    for (const auto& [key, value] : keys) DataSetSetAttribute(set.get(), key, value);

    DataSetPtr read = ReadBack(CrLfText(set.get()), kColorLab);
    ExpectSameSet(set.get(), read.get(), kRoundTripTwoDecimals);
    for (const auto& [key, value] : keys) EXPECT_EQ(Attribute(read.get(), key), value) << key;
}

// The sample ID column keeps its name, and IDs that are text stay the IDs:
// as the patch names when the file has no other names (or the same ones).
TEST(MeasurementTextRoundTrip, SampleIdColumnAndTextIds)
{
    const auto file = [](const char* fields, std::initializer_list<const char*> rows) {
        std::string text = std::string("CTI3\r\nBEGIN_DATA_FORMAT\r\n") + fields + "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
        for (const char* row : rows) text += std::string(row) + "\r\n";
        return text + "END_DATA\r\n";
    };
    const struct {
        const char* what;
        std::string text;
        const char* fieldLine;          // the start of the written field line
        std::vector<std::string> rows;  // the start of each written row
    } cases[] = {
        {"text IDs, no names", file("SAMPLE_ID LAB_L LAB_A LAB_B", {"TCS01 50 0 0", "TCS02 60 1 1"}),
         "SAMPLE_ID\tSAMPLE_NAME\t", {"TCS01\tTCS01\t", "TCS02\tTCS02\t"}},
        {"text IDs, the same names",
         file("SAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B", {"A01 A01 50 0 0", "A02 A02 60 1 1"}),
         "SAMPLE_ID\tSAMPLE_NAME\t", {"A01\tA01\t", "A02\tA02\t"}},
        {"text IDs, other names: the numbers stand in",
         file("SAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B", {"A01 Cyan 50 0 0", "A02 Red 60 1 1"}),
         "SAMPLE_ID\tSAMPLE_NAME\t", {"1\tCyan\t", "2\tRed\t"}},
        {"numbers", file("SAMPLE_ID LAB_L LAB_A LAB_B", {"7 50 0 0", "9 60 1 1"}), "SAMPLE_ID\tSAMPLE_NAME\t",
         {"7\t", "9\t"}},
        {"the own column name", file("SampleID LAB_L LAB_A LAB_B", {"7 50 0 0", "9 60 1 1"}),
         "SampleID\tSAMPLE_NAME\t", {"7\t", "9\t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataSetPtr set = ReadBack(c.text, kColorLab);
        ASSERT_NE(set, nullptr);
        std::string text = CrLfText(set.get());
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\r");
        EXPECT_EQ(text.substr(0, 5), "CTI3\r");
        EXPECT_PRED2(RoundTripStartsWith, FieldLine(text), c.fieldLine);
        // Only the own column name is declared; SAMPLE_ID is the format's.
        EXPECT_EQ(LineStarting(text, "KEYWORD\t\"SampleID") != "(none)", RoundTripStartsWith(c.fieldLine, "SampleID"));
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_PRED2(RoundTripStartsWith, DataRow(text, i), c.rows[i]);
        // And the text written reads back to the same IDs and names.
        DataSetPtr again = ReadBack(text, kColorLab);
        ASSERT_NE(again, nullptr);
        for (int32_t i = 0; i < set->patchCount; ++i) {
            EXPECT_EQ(Label(again.get(), i), Label(set.get(), i));
            EXPECT_EQ(again->patches[i].sampleNumber, set->patches[i].sampleNumber);
        }
    }
}

std::string NameOf(const ColorDataSet* set, int32_t index)
{
    const char* name = set->patches[index].name;
    return name != nullptr ? name : "(none)";
}

// Every patch comes back as the same patch, whatever its name: the same
// name (a double quote saved as a single one), the same sample number, in
// the same place, whether the sample IDs are numbers or the names
// themselves; and the text read back is written again as it was.
TEST(MeasurementTextRoundTrip, EveryPatchNameComesBackAsItself)
{
    const int32_t count = kAwkwardPatchNameCount;
    const struct {
        const char* what;
        DataSetPtr set;
    } cases[] = {
        {"numbers as sample IDs", AwkwardlyNamedSet(false)},
        {"the names as sample IDs", AwkwardlyNamedSet(true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.set, nullptr);
        const std::string text = CrLfText(c.set.get());
        DataSetPtr read = ReadBack(text, kColorLab);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->patchCount, count);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(NameOf(read.get(), i), SavedPatchName(kAwkwardPatchNames[i])) << "patch " << i;
            EXPECT_EQ(read->patches[i].sampleNumber, c.set->patches[i].sampleNumber) << kAwkwardPatchNames[i].name;
        }
        EXPECT_EQ(Attribute(read.get(), kMeasurementTextIdsAttribute),
                  Attribute(c.set.get(), kMeasurementTextIdsAttribute));
        // Written again, every row has the same sample ID and name as before.
        const std::string first = *WrittenText(c.set.get()), again = *WrittenText(read.get());
        for (int32_t i = 0; i < count; ++i) {
            const std::string row = DataRow(first, size_t(i));
            const std::string idAndName = row.substr(0, row.find('\t', row.find('\t') + 1));
            EXPECT_PRED2(RoundTripStartsWith, DataRow(again, size_t(i)), idAndName);
        }
    }
}

// Text sample IDs (A, B, C) with patch 2 renamed 7_: the ID must not read
// back as sample 7, nor the name as 7. It is a text ID like the others.
TEST(MeasurementTextRoundTrip, ATextIdThatBeginsWithDigitsKeepsItsPatch)
{
    DataSetPtr set = ReadBack(
        "CTI3\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n"
        "A A 50 0 0\r\nB B 60 1 1\r\nC C 70 2 2\r\nEND_DATA\r\n",
        kColorLab);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(DataSetSetPatchName(set.get(), 1, "7_"), kStatusOk);
    const std::string text = *WrittenText(set.get());
    EXPECT_PRED2(RoundTripStartsWith, DataRow(text, 1), "\"7_\"\t\"7_\"\t");
    DataSetPtr read = ReadBack(text, kColorLab);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->patchCount, 3);
    const char* const expected[] = {"A", "7_", "C"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read->patches[i].sampleNumber, i + 1);
        EXPECT_EQ(NameOf(read.get(), i), expected[i]);
    }
    // The other IDs stay text.
    EXPECT_PRED2(RoundTripStartsWith, DataRow(*WrittenText(read.get()), 0), "A\tA\t");

    // Saved when such an ID stood for its leading digits, the row held the
    // patch's number: the text IDs are still the IDs.
    DataSetPtr older = ReadBack(
        "CTI3\r\nBEGIN_DATA_FORMAT\r\nSampleID SAMPLE_NAME LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n"
        "A A 50 0 0\r\n2 \"7_\" 60 1 1\r\nC C 70 2 2\r\nEND_DATA\r\n",
        kColorLab);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(Attribute(older.get(), kMeasurementTextIdsAttribute), "1");
    EXPECT_EQ(older->patches[1].sampleNumber, 2);
    EXPECT_PRED2(RoundTripStartsWith, DataRow(*WrittenText(older.get()), 1), "\"7_\"\t\"7_\"\t");
}

// A column of sample IDs holding text: an ID is a sample number only when
// the whole token is a whole number (leading zeros and a sign allowed); any
// other is a text ID with its row's number, shown as a name is, with its
// underscores as blanks. Read, saved and read again, every patch keeps its
// number and name, and every ID is written back as the token it was (in
// quotes where a bare token would not read so, as "7_" in LittleCMS).
TEST(MeasurementTextRoundTrip, TextSampleIdsAreWrittenBackAsTheyWereRead)
{
    const struct {
        const char* id;
        int32_t sample;
        const char* name;
    } ids[] = {
        {"P_1", 1, "P 1"},    {"7_", 2, "7 "},      {"X_Y", 3, "X Y"},   {"D", 4, "D"},        // text IDs
        {"_", 5, " "},        {"__", 6, "  "},      {"12_", 7, "12 "},   {"3_4", 8, "3 4"},    // underscores
        {"A7B", 9, "A7B"},    {"9x", 10, "9x"},     {"12.5", 11, "12.5"}, {"1e2", 12, "1e2"},  // no whole number
        {"40", 40, "40"},     {"0042", 42, "0042"}, {"+12", 12, "+12"},                        // numbers
    };
    std::string idRows, namedRows;
    for (const auto& entry : ids) {
        idRows += std::string(entry.id) + " 50 0 0\r\n";
        namedRows += std::string(entry.id) + " " + entry.id + " 50 0 0\r\n";
    }
    const auto file = [](const char* fields, const std::string& rows) {
        return std::string("CGATS.17\r\nBEGIN_DATA_FORMAT\r\n") + fields + "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n" +
               rows + "END_DATA\r\n";
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"IDs only", file("SAMPLE_ID LAB_L LAB_A LAB_B", idRows)},
        {"IDs beside the same names", file("SAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B", namedRows)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataSetPtr set = ReadBack(c.text, kColorLab);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->patchCount, int32_t(std::size(ids)));
        const std::string text = *WrittenText(set.get());
        DataSetPtr again = ReadBack(text, kColorLab);
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->patchCount, set->patchCount);
        for (int32_t i = 0; i < set->patchCount; ++i) {
            SCOPED_TRACE(ids[i].id);
            EXPECT_EQ(set->patches[i].sampleNumber, ids[i].sample);
            EXPECT_EQ(NameOf(set.get(), i), ids[i].name);
            EXPECT_EQ(again->patches[i].sampleNumber, ids[i].sample);
            EXPECT_EQ(NameOf(again.get(), i), ids[i].name);
            std::string written = DataRow(text, size_t(i));
            written.resize(written.find('\t'));
            if (written.size() >= 2 && written.front() == '"' && written.back() == '"')
                written = written.substr(1, written.size() - 2);
            EXPECT_EQ(written, ids[i].id);
        }
        // And saved once more, the text is the same.
        const std::string twice = *WrittenText(again.get());
        EXPECT_EQ(twice.substr(twice.find("BEGIN_DATA\r")), text.substr(text.find("BEGIN_DATA\r")));
    }
}

TEST(MeasurementTextRoundTrip, ColorimetricSpacesComeBackAsAsked)
{
    // XYZ comes back as XYZ when asked for; without a wish the Lab columns win.
    DataSetPtr xyz = RandomSet(kColorXYZ, 20, 1, 95);
    const std::string text = CrLfText(xyz.get());
    ExpectSameSet(xyz.get(), ReadBack(text, kColorXYZ).get(), kRoundTripTwoDecimals);
    EXPECT_EQ(ReadBack(text, 0)->colorSpace, kColorLab);

    // 'LCh ' is written as XYZ and Lab and comes back through Lab.
    DataSetPtr lch = RandomSet(kColorLCh, 20, 10, 90);
    DataSetPtr asLch = ReadBack(CrLfText(lch.get()), kColorLCh);
    ExpectSameSet(lch.get(), asLch.get(), 0.05);
}

TEST(MeasurementTextRoundTrip, DeviceSpacesOfTheirOwn)
{
    const ColorDataType spaces[] = {kColorCMYK, kColorRGB, kColorCMY, kColorGray, kColorHSV,
                                    kColorHLS,  kColorLabK, kColorDens, kColor2CLR, kColor6CLR};
    for (ColorDataType space : spaces) {
        char tag[8];
        SCOPED_TRACE(ColorTagToText(space, tag));
        DataSetPtr set = RandomSet(space, 24, 1, 100);
        ExpectSameSet(set.get(), ReadBack(CrLfText(set.get()), space).get(), kRoundTripTwoDecimals);
    }
}

TEST(MeasurementTextRoundTrip, LabWithTheDeviceValuesOfASecondSet)
{
    DataSetPtr lab = RandomSet(kColorLab, 50, -50, 100);
    DataSetPtr cmyk = RandomSet(kColorCMYK, 50, 1, 100);
    const std::string text = CrLfText(lab.get(), cmyk.get());
    ExpectSameSet(lab.get(), ReadBack(text, kColorLab).get(), kRoundTripTwoDecimals);
    ExpectSameSet(cmyk.get(), ReadDeviceBack(text, kColorCMYK).get(), kRoundTripTwoDecimals);
}

TEST(MeasurementTextRoundTrip, SpectraWithTheirEmissionBlock)
{
    DataSetPtr set = RandomSet(kColorSpkt, 15, 0, 1.5);
    DataSetSetAttribute(set.get(), "ILLUMINATION_NAME", "D65");
    DataSetSetAttribute(set.get(), "OBSERVER_ANGLE", "10");
    DataSetPtr emission = RandomSet(kColorSpkt, 4, 0, 250);
    DataSetSetPatchName(emission.get(), 2, "Lamp 3");
    set->emission = emission.release();

    DataSetPtr read = ReadBack(CrLfText(set.get()), kColorSpkt);
    ExpectSameSet(set.get(), read.get(), kRoundTripFourDecimals);
    EXPECT_EQ(Attribute(read.get(), "ILLUMINATION_NAME"), "D65");
    EXPECT_EQ(Attribute(read.get(), "OBSERVER_ANGLE"), "10");
    ASSERT_NE(read->emission, nullptr);
    ExpectSameSet(set->emission, read->emission, kRoundTripFourDecimals);
}

TEST(MeasurementTextRoundTrip, StandardForms)
{
    // The ISO chart: FORMAT, sample numbers and the Lab values come back.
    DataSetPtr iso = RandomSet(kColorLab, 928, -80, 100, 38);
    DataSetSetAttribute(iso.get(), "FORMAT", "IS12642");
    DataSetPtr read = ReadBack(CrLfText(iso.get()), kColorLab);
    ExpectSameSet(iso.get(), read.get(), kRoundTripTwoDecimals);
    EXPECT_EQ(Attribute(read.get(), "FORMAT"), "IS12642");

    // Its CMYK values in the standard form.
    DataSetPtr cmyk = RandomSet(kColorCMYK, 928, 1, 100, 38);
    DataSetSetAttribute(cmyk.get(), "FORMAT", "IS12642");
    ExpectSameSet(cmyk.get(), ReadBack(CrLfText(cmyk.get()), kColorCMYK).get(), kRoundTripTwoDecimals);

    // The ECI chart in rows of 33.
    DataSetPtr eci = RandomSet(kColorLab, 1485, -80, 100, 33);
    DataSetSetAttribute(eci.get(), "FORMAT", "ECI2002");
    read = ReadBack(CrLfText(eci.get()), kColorLab);
    ExpectSameSet(eci.get(), read.get(), kRoundTripTwoDecimals);
    EXPECT_EQ(Attribute(read.get(), "FORMAT"), "ECI2002");

    // A patch the chart does not have: the own form keeps everything.
    iso->patches[5].sampleNumber = 929;
    read = ReadBack(CrLfText(iso.get()), kColorLab);
    ExpectSameSet(iso.get(), read.get(), kRoundTripTwoDecimals);
    EXPECT_EQ(Attribute(read.get(), "FORMAT"), "IS12642");

    // The ISO layout without FORMAT: standard header, own columns.
    DataSetPtr layout = RandomSet(kColorLab, 928, -80, 100, 38);
    ExpectSameSet(layout.get(), ReadBack(CrLfText(layout.get()), kColorLab).get(), kRoundTripTwoDecimals);
}

// A text of the ECI chart's form holds the whole chart: the reader refuses any
// other count. A part of the chart (what a scope or a deletion leaves) is
// written in the own form with the chart's device values of each patch, and
// reads back with its measurements, sample numbers and those device values.
TEST(MeasurementTextRoundTrip, APartOfTheEciChartReadsBackWithTheDeviceValuesOfItsPatches)
{
    DataSetPtr part = RandomSet(kColorLab, 40, -80, 100, 33);
    DataSetSetAttribute(part.get(), "FORMAT", "ECI2002");
    for (int32_t i = 0; i < 40; ++i) part->patches[i].sampleNumber = 1485 - 37 * i;
    const std::string text = CrLfText(part.get());
    ExpectSameSet(part.get(), ReadBack(text, kColorLab).get(), kRoundTripTwoDecimals);
    DataSetPtr device = ReadDeviceBack(text, kColorCMYK);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(DataSetGetCount(device.get()), 40);
    for (int32_t i = 0; i < 40; ++i) {
        double expected[4] = {};
        ASSERT_TRUE(ChartTableCmyk(kChartTableEci2002, part->patches[i].sampleNumber, expected));
        const std::vector<double> got = ValuesOf(device.get(), i);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], expected[k], 1e-9) << "patch " << i;
    }
}

std::vector<std::string> PublishedCharacterisationFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/color/icc", error)) {
        if (entry.path().extension() == ".ti3") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Read as published (Lab and the CMYK device values), written, read again:
// both sets come back unchanged, and so does the instrumentation ("Unknown"
// when the file has none).
TEST(MeasurementTextRoundTrip, PublishedCharacterisationFiles)
{
    const std::vector<std::string> files = PublishedCharacterisationFiles();
    if (files.empty()) GTEST_SKIP() << "icc-profiles-free is not installed";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::string bytes = FileBytes(path);
        DataSetPtr lab = ReadBack(bytes, kColorLab);
        DataSetPtr cmyk = ReadDeviceBack(bytes, 0);
        ASSERT_NE(lab, nullptr);
        ASSERT_NE(cmyk, nullptr);
        ASSERT_EQ(cmyk->colorSpace, kColorCMYK);

        const std::string written = CrLfText(lab.get(), cmyk.get());
        DataSetPtr labAgain = ReadBack(written, kColorLab);
        ExpectSameSet(lab.get(), labAgain.get(), 1e-9);
        ExpectSameSet(cmyk.get(), ReadDeviceBack(written, kColorCMYK).get(), 1e-9);
        EXPECT_EQ(Attribute(labAgain.get(), "INSTRUMENTATION"),
                  DataSetGetAttribute(lab.get(), "INSTRUMENTATION", "Unknown"));

        // And once more: the second text equals the first but for its date.
        const std::string again = CrLfText(labAgain.get(), ReadDeviceBack(written, kColorCMYK).get());
        EXPECT_EQ(again.substr(again.find("BEGIN_DATA_FORMAT")), written.substr(written.find("BEGIN_DATA_FORMAT")));
    }
}

}  // namespace
