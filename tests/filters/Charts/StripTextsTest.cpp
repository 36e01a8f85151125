// The two plain texts of the strip charts: the chart definition text in its
// file and attribute forms, and the strip settings reader.
#include <gtest/gtest.h>

#include "filters/Charts/ChartDefinitionText.h"
#include "filters/Charts/StripSettings.h"

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

TEST(ChartDefinitionText, FileAndAttributeFormsHoldTheSameLines)
{
    ChartDefinitionValues v;
    v.chartSize[0] = 1293;
    v.chartSize[1] = 1767;
    v.patchArray[0] = 18;
    v.patchArray[1] = 12;
    v.patchSize[0] = 70;
    v.patchSize[1] = 80;
    v.lastValidPatch = std::string(120, 'L');
    const std::string file = ChartDefinitionText(v, false);
    const std::string attribute = ChartDefinitionText(v, true);
    // 24 lines, each ended by CR LF; the last is the patch size.
    size_t lines = 0;
    for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 24u);
    EXPECT_EQ(file.substr(file.size() - 19), "\r\nPatchSize=70 80\r\n");
    EXPECT_NE(file.find("\r\nChartSize=1293 1767\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\nPatchArray=18 12\r\n"), std::string::npos);
    // The label is cut to 99 characters.
    EXPECT_NE(file.find("LastValidPatch=" + std::string(99, 'L') + "\r\n"), std::string::npos);
    // One line: "|" between lines, none after the last, no line ends.
    EXPECT_EQ(attribute.find('\r'), std::string::npos);
    EXPECT_EQ(attribute.find('\n'), std::string::npos);
    EXPECT_EQ(attribute.substr(0, 28), "[File]|Application=Tabulist|");
    EXPECT_EQ(attribute.back(), '0');
    std::string joined = file;
    for (size_t at = joined.find("\r\n"); at != std::string::npos; at = joined.find("\r\n", at)) joined.replace(at, 2, "|");
    joined.pop_back();
    EXPECT_EQ(attribute, joined);
}

// A label holding a line end or "|" keeps to its one line in both forms.
TEST(ChartDefinitionText, ALabelNeverAddsALine)
{
    for (const char* label : {"A|PatchArray=1 1", "B\r\nPatchArray=1 1", "C\rX", "D\nY", "|\r\n|"}) {
        ChartDefinitionValues v;
        v.lastValidPatch = label;
        const std::string file = ChartDefinitionText(v, false);
        const std::string attribute = ChartDefinitionText(v, true);
        size_t crlf = 0, cr = 0, lf = 0, bars = 0;
        for (size_t i = 0; i < file.size(); ++i) {
            cr += file[i] == '\r';
            lf += file[i] == '\n';
            crlf += file.compare(i, 2, "\r\n") == 0;
        }
        for (char c : attribute) bars += c == '|';
        EXPECT_EQ(crlf, 24u) << label;
        EXPECT_EQ(cr, 24u) << label;
        EXPECT_EQ(lf, 24u) << label;
        EXPECT_EQ(bars, 23u) << label;
        // No line but the real one begins with a key.
        EXPECT_EQ(file.find("\nPatchArray="), file.find("\r\nPatchArray=0 0\r\n") + 1) << label;
        EXPECT_EQ(attribute.find("|PatchArray="), attribute.find("|PatchArray=0 0|")) << label;
    }
    ChartDefinitionValues v;
    v.lastValidPatch = "P|1\r\n";
    EXPECT_NE(ChartDefinitionText(v, true).find("|LastValidPatch=P?1??|"), std::string::npos);
}

TEST(ChartDefinitionText, LengthsAreTenthsRoundedHalfUp)
{
    EXPECT_EQ(ChartDefinitionTenths(7.0), 70);
    EXPECT_EQ(ChartDefinitionTenths(0.04), 0);
    EXPECT_EQ(ChartDefinitionTenths(0.05), 1);
    EXPECT_EQ(ChartDefinitionTenths(129.3333), 1293);
    EXPECT_EQ(ChartDefinitionTenths(176.6667), 1767);
    // The largest length the integers count, and beyond it none.
    EXPECT_EQ(ChartDefinitionTenths(214748364.7), 2147483647);
    EXPECT_EQ(ChartDefinitionTenths(214748364.8), std::nullopt);
    EXPECT_EQ(ChartDefinitionTenths(4.572e8), std::nullopt);
    EXPECT_EQ(ChartDefinitionTenths(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

// What a settings text sets, key by key (last value wins).
std::map<std::string, std::string> Parse(const char* text)
{
    std::map<std::string, std::string> got;
    StripSettingsParse(text, [&](const StripSettingsRow& row, const char* value) { got[row.key] = value; });
    return got;
}

TEST(StripSettings, SavedFormReadsBackRowByRow)
{
    size_t count = 0;
    const StripSettingsRow* rows = StripSettingsTable(&count);
    ASSERT_EQ(count, 20u);
    EXPECT_STREQ(rows[0].key, "DeviceChooser");
    EXPECT_STREQ(rows[19].key, "CalibrFrame");
    const std::string text = StripSettingsFormat([](const StripSettingsRow& row) {
        return row.number ? std::to_string(row.item % 2) : std::string("v") + std::to_string(row.item);
    });
    EXPECT_EQ(text.substr(0, 18), "DeviceChooser\t\t1\r\n");
    EXPECT_EQ(text.substr(18, 16), "Resolution\t\tv8\r\n");
    const auto got = Parse(text.c_str());
    ASSERT_EQ(got.size(), 20u);
    for (size_t i = 0; i < count; ++i) {
        const std::string expected =
            rows[i].number ? std::to_string(rows[i].item % 2) : std::string("v") + std::to_string(rows[i].item);
        EXPECT_EQ(got.at(rows[i].key), expected) << rows[i].key;
    }
}

// Whatever a field holds comes back from a save exactly, and every other
// field keeps its own value.
TEST(StripSettings, EveryValueSurvivesASaveAndALoad)
{
    const std::vector<std::string> values = {"",        "7 5",     " 12",    "3 ",       "\t",        "a\"b",
                                             "\"",      "\"\"",    "#1",     "1#",       "x\r\ny",     "# 2 \"",
                                             "ChartWidth", "\"q\"", "  ",     "\"a b",   "end\"",     "7,5",
                                             "",        "0"};
    size_t count = 0;
    const StripSettingsRow* rows = StripSettingsTable(&count);
    ASSERT_EQ(values.size(), count);
    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < count; ++i) expected[rows[i].key] = values[i];
    const std::string text = StripSettingsFormat([&](const StripSettingsRow& row) { return expected.at(row.key); });
    EXPECT_EQ(Parse(text.c_str()), expected) << text;
    // Still one line a row, but for the value whose line end stays inside its quotes.
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, count + 1);
    // Plain values are written as they always were.
    EXPECT_NE(text.find("\r\nFixedNumberOfPatchesVert\t\t7,5\r\n"), std::string::npos);
}

TEST(StripSettings, OrderLinesCommentsAndUnknownKeysDoNotMatter)
{
    const std::map<std::string, std::string> expected = {{"Resolution", "76.2"}, {"PatchWidth", "7,5"}, {"InclFrame", "1"}};
    const char* texts[] = {
        "Resolution\t\t76.2\r\nPatchWidth\t\t7,5\r\nInclFrame\t\t1\r\n",
        "InclFrame 1 PatchWidth 7,5 Resolution 76.2",
        "# a comment Resolution 1\nResolution 76.2\r# PatchWidth 9\rPatchWidth\n7,5\n\n#\nInclFrame 1",
        "Resolution 76.2 # the rest of this line: PatchWidth 9\r\nPatchWidth 7,5 InclFrame 1",
        // An unknown key skips exactly its one value (quoted blanks included).
        "Unknown \"Resolution 5\" Resolution 76.2 Other PatchWidth PatchWidth 7,5 InclFrame 1",
        // A key compares exactly, case included.
        "resolution 5 Resolution 76.2 PatchWidth 7,5 InclFrame 1",
        "Resolution 76.2\nPatchWidth 7,5\nInclFrame 1\nCalibrFrame",
    };
    for (const char* text : texts) EXPECT_EQ(Parse(text), expected) << text;
    EXPECT_TRUE(Parse("").empty());
    EXPECT_TRUE(Parse(nullptr).empty());
    // A long token is cut, not overrun.
    const std::string huge = "Resolution " + std::string(5000, '9');
    EXPECT_EQ(Parse(huge.c_str()).at("Resolution").size(), 1023u);
}

TEST(StripSettings, NumbersScanAsIntegers)
{
    int32_t n = 7;
    EXPECT_TRUE(StripSettingsNumber("3", &n));
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(StripSettingsNumber("-2x", &n));
    EXPECT_EQ(n, -2);
    EXPECT_FALSE(StripSettingsNumber("x", &n));
    EXPECT_EQ(n, -2);
}

} // namespace
