// The files the writer saves, read by the other readers of the format as well
// as by ours: LittleCMS 2 (cmsIT8LoadFromFile, every table) and Argyll's
// CGATS reader. A file one of them refuses is lost to it as a whole, so
// every patch name must be written in a form all of them read.
//
// Argyll is asked through splitti3 -n 0: it reads any CGATS file, whatever
// its identifier line and keywords (colverify needs CIE values, the profile
// makers a .ti3 with DEVICE_CLASS and COLOR_REP), refuses it as every Argyll
// tool does when the rows do not come out as NUMBER_OF_SETS declares, and
// writes every field of every row it read back out, so that we can see what
// Argyll made of each token. The test skips when Argyll is not installed.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "tests/colordata/MeasurementTextTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using measurement_reader_test::FileBytes;

struct PeerReadersIt8Closer {
    void operator()(cmsHANDLE handle) const { cmsIT8Free(handle); }
};
using PeerReadersIt8Ptr = std::unique_ptr<void, PeerReadersIt8Closer>;

// One table as another reader read it: the field names and, per row, each
// field's text.
struct PeerTable {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;

    int Field(const std::string& name) const
    {
        for (size_t f = 0; f < fields.size(); ++f)
            if (fields[f] == name) return int(f);
        return -1;
    }
};

// The tokens of one line of the CGATS text Argyll writes: bare tokens, and
// strings in double quotes with a double quote of their own doubled.
std::vector<std::string> ArgyllLineTokens(const std::string& line)
{
    std::vector<std::string> tokens;
    for (size_t p = 0; p < line.size();) {
        const char c = line[p];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++p;
        } else if (c == '"') {
            std::string token;
            for (++p; p < line.size(); ++p) {
                if (line[p] != '"') {
                    token += line[p];
                } else if (p + 1 < line.size() && line[p + 1] == '"') {
                    token += '"';
                    ++p;
                } else {
                    break;
                }
            }
            ++p;
            tokens.push_back(token);
        } else {
            const size_t end = std::min(line.find_first_of(" \t\r", p), line.size());
            tokens.push_back(line.substr(p, end - p));
            p = end;
        }
    }
    return tokens;
}

// The table Argyll writes back out, a row per line after BEGIN_DATA. Argyll
// writes the values of a column of bare tokens (the sample IDs) bare, so an
// ID that spells END_DATA does not end the data, and an empty one is left
// out at the start of its line.
PeerTable ReadArgyllOutput(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    PeerTable table;
    size_t sets = 0;
    size_t l = 0;
    for (; l < lines.size() && lines[l] != "BEGIN_DATA"; ++l) {
        const std::vector<std::string> tokens = ArgyllLineTokens(lines[l]);
        if (tokens.size() == 2 && tokens[0] == "NUMBER_OF_SETS") sets = size_t(std::atoi(tokens[1].c_str()));
        if (l > 0 && lines[l - 1] == "BEGIN_DATA_FORMAT") table.fields = tokens;
    }
    for (++l; l < lines.size() && table.rows.size() < sets; ++l) {
        std::vector<std::string> row = ArgyllLineTokens(lines[l]);
        if (row.size() + 1 == table.fields.size() && lines[l].rfind(' ', 0) == 0) row.insert(row.begin(), "");
        table.rows.push_back(row);
    }
    return table;
}

// The file as Argyll reads it; no rows when Argyll refuses it.
PeerTable ReadWithArgyll(const TempFolder& folder, const std::string& path)
{
    const std::string command = "splitti3 -n 0 '" + path + "' '" + folder.File("none.ti3") + "' '" +
                                folder.File("all.ti3") + "' >'" + folder.File("argyll.log") + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << folder.Read("argyll.log");
    return ReadArgyllOutput(folder.Read("all.ti3"));
}

// Every table of the file as LittleCMS reads it; none when it refuses it.
std::vector<PeerTable> ReadWithLittleCms(const std::string& path)
{
    std::vector<PeerTable> tables;
    PeerReadersIt8Ptr it8(cmsIT8LoadFromFile(nullptr, path.c_str()));
    if (it8 == nullptr) return tables;
    for (cmsUInt32Number t = 0; t < cmsIT8TableCount(it8.get()); ++t) {
        cmsIT8SetTable(it8.get(), t);
        PeerTable table;
        char** names = nullptr;
        const int fieldCount = cmsIT8EnumDataFormat(it8.get(), &names);
        for (int f = 0; f < fieldCount; ++f) table.fields.emplace_back(names[f]);
        const int rows = int(cmsIT8GetPropertyDbl(it8.get(), "NUMBER_OF_SETS"));
        for (int r = 0; r < rows; ++r) {
            table.rows.emplace_back();
            for (int f = 0; f < fieldCount; ++f) {
                const char* cell = cmsIT8GetDataRowCol(it8.get(), r, f);
                table.rows.back().emplace_back(cell != nullptr ? cell : "(null)");
            }
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// A name as another reader shows it, which turns no underscore into a blank.
std::string PeerReadersUnderscoresAsBlanks(std::string name)
{
    for (char& c : name) c = c == '_' ? ' ' : c;
    return name;
}

// The sample number a sample ID stands for in the format: a whole number is
// the number, any other ID the row's.
int32_t PeerReadersSampleNumber(const std::string& id, int32_t row)
{
    char* end = nullptr;
    const long number = std::strtol(id.c_str(), &end, 10);
    const bool whole = !id.empty() && end == id.c_str() + id.size() && id.find_first_of(" \t") == std::string::npos;
    return whole ? int32_t(number) : row + 1;
}

// Every patch of the table: saved under its name (or the name it is saved
// as), sample number and lightness in the same row of the same table.
void ExpectPeerTable(const PeerTable& table, const ColorDataSet* set, const char* reader)
{
    SCOPED_TRACE(reader);
    const int id = table.Field(table.Field("SampleID") >= 0 ? "SampleID" : "SAMPLE_ID");
    const int name = table.Field("SAMPLE_NAME");
    const int lightness = table.Field("LAB_L");
    ASSERT_GE(id, 0);
    ASSERT_GE(name, 0);
    ASSERT_GE(lightness, 0);
    ASSERT_EQ(table.rows.size(), size_t(kAwkwardPatchNameCount));
    for (int32_t i = 0; i < kAwkwardPatchNameCount; ++i) {
        const std::vector<std::string>& row = table.rows[size_t(i)];
        ASSERT_EQ(row.size(), table.fields.size());
        const std::string expected = SavedPatchName(kAwkwardPatchNames[i]);
        // LittleCMS 2.14 gives an empty string the text of the last string
        // it read; the file still loads and every other cell is right.
        if (!expected.empty() || std::string(reader) != "LittleCMS") {
            EXPECT_EQ(PeerReadersUnderscoresAsBlanks(row[size_t(name)]), PeerReadersUnderscoresAsBlanks(expected))
                << "patch " << i;
        }
        EXPECT_EQ(PeerReadersSampleNumber(row[size_t(id)], i), set->patches[i].sampleNumber)
            << "patch " << i << " ID " << row[size_t(id)];
        EXPECT_NEAR(std::strtod(row[size_t(lightness)].c_str(), nullptr), set->values[size_t(i) * 3], 0.005)
            << "patch " << i;
    }
}

// The names that need quoting, a double quote among them, saved with the
// sample numbers as IDs and with the names as IDs: LittleCMS, Argyll and our
// reader load every file with every patch, each under the name it is saved as.
TEST(MeasurementTextPeerReaders, EveryPatchNameLoadsInEveryReader)
{
    if (std::system("command -v splitti3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "splitti3 (argyll) is not installed";
    for (const bool textIds : {false, true}) {
        SCOPED_TRACE(textIds ? "the names as sample IDs" : "numbers as sample IDs");
        DataSetPtr set = AwkwardlyNamedSet(textIds);
        ASSERT_NE(set, nullptr);
        TempFolder folder;
        const std::string path = folder.File("names.txt");
        ASSERT_EQ(DataSetSaveFile(set.get(), nullptr, path.c_str()), kStatusOk);

        const std::vector<PeerTable> lcms = ReadWithLittleCms(path);
        ASSERT_EQ(lcms.size(), 1u) << "LittleCMS refuses the file";
        ExpectPeerTable(lcms[0], set.get(), "LittleCMS");
        ExpectPeerTable(ReadWithArgyll(folder, path), set.get(), "Argyll");

        const measurement_reader_test::ParseResult ours =
            measurement_reader_test::ParseAs(FileBytes(path), kColorLab);
        ASSERT_EQ(ours.status, kStatusOk);
        ASSERT_EQ(ours.set->patchCount, kAwkwardPatchNameCount);
        for (int32_t i = 0; i < kAwkwardPatchNameCount; ++i) {
            EXPECT_EQ(PatchName(ours.set.get(), i), SavedPatchName(kAwkwardPatchNames[i])) << "patch " << i;
            EXPECT_EQ(ours.set->patches[i].sampleNumber, set->patches[i].sampleNumber) << "patch " << i;
        }
    }
}

// A set of n patches whose values are valid in its space (spectra as
// fractions), the second set's or the emission's values apart.
DataSetPtr PeerReadersSet(ColorDataType space, int32_t n, int32_t rowLength = 0)
{
    DataSetPtr set = MakeSet(space, n, rowLength);
    std::vector<double> values(size_t(set->channelCount));
    for (int32_t i = 0; i < n; ++i) {
        for (size_t c = 0; c < values.size(); ++c) values[c] = double((i * 7 + int32_t(c) * 13) % 90) + 5;
        if (space == kColorSpkt)
            for (double& v : values) v /= 100;
        DataSetSetValues(set.get(), i, values.data());
    }
    return set;
}

// Every kind of text the writer makes (own form and standard forms, device
// values beside colours, spectra with an emission block, extra columns,
// header values with blanks and quotes) loads in LittleCMS with all its rows
// and in Argyll, which refuses a file whose rows do not come out as declared.
TEST(MeasurementTextPeerReaders, EveryKindOfTextLoads)
{
    if (std::system("command -v splitti3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "splitti3 (argyll) is not installed";
    struct Kind {
        const char* what;
        DataSetPtr set;
        DataSetPtr second;
    };
    std::vector<Kind> kinds;
    kinds.push_back({"Lab with header values", PeerReadersSet(kColorLab, 12, 4), nullptr});
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"KELMCSEPARATION", "GCR heavy"},
                                     {"INSTRUMENTATION", "Spectro \"2\" at 45/0"},
                                     {"DCTC-ID", "a b"},
                                     {"KELMCCHANNEL01", "{'Name' = 'Cyan'}"},
                                     {"KELMCOPTIONS", "{'Channels' = 1}"},
                                     {"NumberOfStrips", "3"}})
        DataSetSetAttribute(kinds.back().set.get(), key, value);
    kinds.push_back({"XYZ", PeerReadersSet(kColorXYZ, 9), nullptr});
    kinds.push_back({"CMYK", PeerReadersSet(kColorCMYK, 9), nullptr});
    kinds.push_back({"Lab beside CMYK", PeerReadersSet(kColorLab, 9), PeerReadersSet(kColorCMYK, 9)});
    kinds.push_back({"six colours", PeerReadersSet(kColor6CLR, 9), nullptr});
    kinds.push_back({"spectra with emission", PeerReadersSet(kColorSpkt, 6), nullptr});
    kinds.back().set->emission = PeerReadersSet(kColorSpkt, 2).release();
    kinds.push_back({"extra columns", PeerReadersSet(kColorLab, 5), nullptr});
    ASSERT_EQ(DataSetAddExtraColumn(kinds.back().set.get(), "Density C"), kStatusOk);
    kinds.push_back({"ISO 12642 standard form", PeerReadersSet(kColorLab, 928, 38), nullptr});
    DataSetSetAttribute(kinds.back().set.get(), "FORMAT", "IS12642");
    kinds.push_back({"ECI 2002 standard form", PeerReadersSet(kColorLab, 1485, 33), nullptr});
    DataSetSetAttribute(kinds.back().set.get(), "FORMAT", "ECI2002");
    kinds.push_back({"ISO 12642 layout without a format", PeerReadersSet(kColorLab, 928, 38), nullptr});
    kinds.push_back({"media wedge", PeerReadersSet(kColorLab, 46, 1), nullptr});
    DataSetSetAttribute(kinds.back().set.get(), "FORMAT", "FOGRA_MEDIA_WEDGE");
    kinds.push_back({"recognised chart", PeerReadersSet(kColorLab, 7), nullptr});
    DataSetSetAttribute(kinds.back().set.get(), "FORMAT", "KELO_IS12642");

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        TempFolder folder;
        const std::string path = folder.File("kind.txt");
        ASSERT_EQ(DataSetSaveFile(kind.set.get(), kind.second.get(), path.c_str()), kStatusOk);
        const std::vector<PeerTable> lcms = ReadWithLittleCms(path);
        ASSERT_FALSE(lcms.empty()) << "LittleCMS refuses the file";
        ASSERT_EQ(lcms[0].rows.size(), size_t(kind.set->patchCount));
        for (const std::vector<std::string>& row : lcms[0].rows)
            for (const std::string& cell : row) ASSERT_NE(cell, "(null)");
        const PeerTable argyll = ReadWithArgyll(folder, path);
        EXPECT_EQ(argyll.rows.size(), size_t(kind.set->patchCount));
        EXPECT_EQ(argyll.fields.size(), lcms[0].fields.size());
    }
}

}  // namespace
