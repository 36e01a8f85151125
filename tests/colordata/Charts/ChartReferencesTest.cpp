// The standard chart tables: every built-in entry equals the published data
// files, the first patches and sample numbers of each reference are those
// the chart definitions give, and references without a layout never match.
#include "colordata/Charts/ChartReferences.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The rows of a data file (comment lines skipped), split into words.
std::vector<std::vector<std::string>> ReadRows(const char* name)
{
    // A file that cannot be opened yields no lines and so an empty result, with no failure raised
    // here. The row count assertions in the calling tests are what report a missing file.
    std::ifstream file(std::string(VANTARIS_DATA_DIR) + "/" + name);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(file, line)) {
        // Blank lines are dropped too, so the row count the tests compare is that of data rows.
        // The '#' counts only as the first character of the line; after a leading blank it would
        // be read as a word.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) row.push_back(word);
        rows.push_back(row);
    }
    return rows;
}

// The result starts at -1 because 0 is a valid ink value: after a failed lookup the returned patch
// cannot pass for paper white {0, 0, 0, 0}.
std::array<double, 4> TableCmyk(ChartTable table, int32_t sample)
{
    std::array<double, 4> cmyk{-1, -1, -1, -1};
    EXPECT_TRUE(ChartTableCmyk(table, sample, cmyk.data())) << sample;
    return cmyk;
}

// Reads one patch through the flat value index, four values per patch: channel 2 of patch 1 is
// value 1 * 4 + 2 = 6. Patches count from 0 here, while the sample numbers of TableCmyk count from
// 1.
std::array<double, 4> ReferencePatch(int32_t reference, int32_t patch)
{
    std::array<double, 4> cmyk{};
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(ChartReferenceValue(reference, patch * 4 + c, &cmyk[size_t(c)]));
    return cmyk;
}

TEST(ChartTables, EqualThePublishedFiles)
{
    const struct {
        ChartTable table;
        const char* file;
        int32_t count;
    } charts[] = {{kChartTableEci2002, "eci2002_1485_by_sample.txt", 1485},
                  {kChartTableIso12642, "iso12642_928_by_sample.txt", 928}};
    for (const auto& chart : charts) {
        const auto rows = ReadRows(chart.file);
        ASSERT_EQ(int32_t(rows.size()), chart.count) << chart.file;
        EXPECT_EQ(ChartTableSampleCount(chart.table), chart.count);
        // Word 0 of a row is the sample number and words 1 to 4 are its CMYK values. The lookup
        // goes by the number in the row, so the order of the file's rows does not matter. The
        // comparison is exact: the table must hold the same double that the file's text converts
        // to.
        for (const auto& row : rows) {
            const auto cmyk = TableCmyk(chart.table, std::stoi(row[0]));
            for (size_t c = 0; c < 4; ++c) ASSERT_EQ(cmyk[c], std::stod(row[c + 1])) << chart.file << " " << row[0];
        }
    }
    // The 7s are a marker: a refused lookup must leave the caller's buffer alone, which the check
    // of the first value after the four refusals shows. Sample numbers run from 1 to the count, so
    // 0, 1486 and 929 lie just outside.
    double cmyk[4] = {7, 7, 7, 7};
    EXPECT_FALSE(ChartTableCmyk(kChartTableEci2002, 0, cmyk));
    EXPECT_FALSE(ChartTableCmyk(kChartTableEci2002, 1486, cmyk));
    EXPECT_FALSE(ChartTableCmyk(kChartTableIso12642, 929, cmyk));
    EXPECT_FALSE(ChartTableCmyk(kChartTableNone, 1, cmyk));
    EXPECT_EQ(cmyk[0], 7);
}

TEST(ChartTables, FirstSamplesAreThoseOfTheChartDefinitions)
{
    EXPECT_EQ(TableCmyk(kChartTableEci2002, 1), (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(TableCmyk(kChartTableEci2002, 2), (std::array<double, 4>{0, 10, 0, 0}));
    EXPECT_EQ(TableCmyk(kChartTableEci2002, 3), (std::array<double, 4>{0, 20, 0, 0}));
    EXPECT_EQ(TableCmyk(kChartTableIso12642, 1), (std::array<double, 4>{100, 0, 0, 0}));
    EXPECT_EQ(TableCmyk(kChartTableIso12642, 2), (std::array<double, 4>{0, 100, 0, 0}));
}

TEST(ChartReferences, RandomLayoutOrdersEqualThePublishedFiles)
{
    const struct {
        int32_t reference;
        const char* file;
    } layouts[] = {{1, "eci2002_random_layout_rowwise.txt"}, {4, "eci2002_random_layout_columnwise.txt"}};
    for (const auto& layout : layouts) {
        const auto rows = ReadRows(layout.file);
        ASSERT_EQ(rows.size(), 1485u);
        // Here the position of the row matters: row i describes patch i of the layout. Word 2 is
        // the sample number printed there and words 3 to 6 are its CMYK values, so both the order
        // and the colours looked up through it are checked.
        for (int32_t i = 0; i < 1485; ++i) {
            const auto& row = rows[size_t(i)];
            ASSERT_EQ(ChartReferenceSampleNumber(layout.reference, i), std::stoi(row[2])) << layout.file << " " << i;
            const auto cmyk = ReferencePatch(layout.reference, i);
            for (size_t c = 0; c < 4; ++c) ASSERT_EQ(cmyk[c], std::stod(row[c + 3])) << layout.file << " " << i;
        }
    }
}

TEST(ChartReferences, StartAsTheChartDefinitionsSay)
{
    EXPECT_EQ(ReferencePatch(1, 0), (std::array<double, 4>{10, 20, 20, 20}));
    EXPECT_EQ(ReferencePatch(1, 1), (std::array<double, 4>{80, 65, 65, 0}));
    EXPECT_EQ(ReferencePatch(4, 1), (std::array<double, 4>{100, 100, 0, 40}));
    EXPECT_EQ(ReferencePatch(5, 0), (std::array<double, 4>{100, 0, 0, 0}));
    EXPECT_EQ(ReferencePatch(5, 1), (std::array<double, 4>{0, 100, 0, 0}));
    const int32_t samples1[] = {810, 1369, 1393, 1427}, samples4[] = {810, 970, 1061, 960};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ChartReferenceSampleNumber(1, i), samples1[i]);
        EXPECT_EQ(ChartReferenceSampleNumber(4, i), samples4[i]);
        // Reference 5 is in plain sample order, so patch i carries sample i + 1, unlike the
        // shuffled references 1 and 4.
        EXPECT_EQ(ChartReferenceSampleNumber(5, i), i + 1);
    }
}

TEST(ChartReferences, SizesAndTableEnds)
{
    const int32_t counts[kChartReferenceCount] = {1485, 1485, 1485, 1496, 1485, 928, 946};
    const int32_t available[kChartReferenceCount] = {0, 1, 0, 0, 1, 1, 0};
    double value = -1;
    for (int32_t r = 0; r < kChartReferenceCount; ++r) {
        ASSERT_NE(ChartGetReference(r), nullptr);
        EXPECT_EQ(ChartGetReference(r)->patchCount, counts[r]);
        EXPECT_EQ(ChartReferenceAvailable(r), available[r]) << r;
        // Value indices run from 0 to patchCount * 4 - 1. For 1485 patches 5939 is the last one
        // and 5940 is refused. A reference marked 0 in the table above has a size but refuses even
        // its first value.
        EXPECT_EQ(ChartReferenceValue(r, 0, &value), available[r] == 1) << r;
        EXPECT_EQ(ChartReferenceValue(r, counts[r] * 4 - 1, &value), available[r] == 1) << r;
        EXPECT_FALSE(ChartReferenceValue(r, counts[r] * 4, &value)) << r;
        EXPECT_FALSE(ChartReferenceValue(r, -1, &value)) << r;
    }
    EXPECT_EQ(ChartGetReference(7), nullptr);
    EXPECT_EQ(ChartGetReference(-1), nullptr);
    EXPECT_FALSE(ChartReferenceValue(7, 0, &value));
    EXPECT_EQ(ChartReferenceSampleNumber(1, 1485), 1486) << "beyond the list: index + 1";
}

}  // namespace
