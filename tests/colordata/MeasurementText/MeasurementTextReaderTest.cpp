// The measurement text reader: the program's own files, colour-group choice,
// the rules after reading, header keys and comments, media wedges, emission
// blocks, unscrambling, and the inputs that must be refused safely.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/colordata/MeasurementReaderTestSupport.h"
#include "colordata/MeasurementText/MeasurementReaderTables.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Resources/Descrambler.h"
#include "foundation/Text/StrUtils.h"
#include "support/NonFiniteNumberTokens.h"

namespace {

using namespace measurement_reader_test;

// A 'Lab ' set of three patches as the program writes it: row length, header
// keys, a CREATED line with its time comment, XYZ and LAB columns.
std::string OwnLabText()
{
    return TextOf({
        "KELROWLENGTH\t3",
        "CREATED\t\"3/14/2025\"  # Time: 10:20",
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
        "1\tPaper\t84.48\t87.62\t74.57\t95.00\t0.00\t-2.00",
        "2\tBlack\t1.23\t1.27\t1.16\t11.53\t0.41\t-0.32",
        "7\tPatch_1\t33.03\t16.79\t15.01\t48.00\t74.00\t-3.00",
        "END_DATA",
    });
}

// n rows of CMYK values (and nothing else), row i holding cmyk(i).
template <typename Cmyk>
std::string CmykText(int32_t n, Cmyk cmyk, const std::string& header = "")
{
    std::string text = header + "BEGIN_DATA_FORMAT\r\nSampleID CMYK_C CMYK_M CMYK_Y CMYK_K\r\nEND_DATA_FORMAT\r\n";
    text += "BEGIN_DATA\r\n";
    for (int32_t i = 0; i < n; ++i) {
        const std::vector<double> v = cmyk(i);
        text += std::to_string(i + 1) + " " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                std::to_string(v[2]) + " " + std::to_string(v[3]) + "\r\n";
    }
    return text + "END_DATA\r\n";
}

std::string SpectralText(const std::string& fieldPrefix, int32_t rows, double base, double rowStep = 1.0)
{
    std::string text = "BEGIN_DATA_FORMAT\r\nSampleID SAMPLE_NAME";
    for (int nm = 380; nm <= 730; nm += 10) text += " " + fieldPrefix + std::to_string(nm);
    text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (int32_t i = 0; i < rows; ++i) {
        text += std::to_string(i + 1) + " S" + std::to_string(i + 1);
        for (int band = 0; band < 36; ++band) text += " " + std::to_string(base + i * rowStep + band * 0.001);
        text += "\r\n";
    }
    return text + "END_DATA\r\n";
}

TEST(MeasurementTextReader, ReadsTheProgramsOwnLabFile)
{
    const ParseResult result = Parse(OwnLabText());
    ASSERT_EQ(result.status, kStatusOk);
    const ColorDataSet* set = result.set.get();
    EXPECT_EQ(set->colorSpace, kColorLab);
    EXPECT_EQ(set->patchCount, 3);
    EXPECT_EQ(set->rowLength, 3);
    EXPECT_EQ(PatchName(set, 0), "Paper");
    EXPECT_EQ(PatchName(set, 1), "Black");
    EXPECT_EQ(PatchName(set, 2), "Patch 1");  // underscores read back as blanks
    EXPECT_EQ(set->patches[2].sampleNumber, 7);
    EXPECT_EQ(ValuesOf(set, 2), (std::vector<double>{48.0, 74.0, -3.0}));
    EXPECT_EQ(Attribute(set, "INSTRUMENTATION"), "Unknown");
    EXPECT_EQ(Attribute(set, "MEASUREMENT_SOURCE"),
              "Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown");
    // CREATED keeps its date for saving; the comment after it is no value.
    EXPECT_EQ(Attribute(set, "CREATED"), "3/14/2025");
    EXPECT_EQ(Attribute(set, "FORMAT"), "(absent)");
}

TEST(MeasurementTextReader, WantedSpaceChoosesTheColourGroup)
{
    const ParseResult xyz = Parse(OwnLabText(), kColorXYZ);
    ASSERT_EQ(xyz.status, kStatusOk);
    EXPECT_EQ(xyz.set->colorSpace, kColorXYZ);
    EXPECT_EQ(ValuesOf(xyz.set.get(), 0), (std::vector<double>{84.48, 87.62, 74.57}));

    // A colorimetric space the file lacks: the last colorimetric group,
    // converted by the post-read rules.
    const ParseResult lch = ParseAs(OwnLabText(), kColorLCh);
    ASSERT_EQ(lch.status, kStatusOk);
    EXPECT_EQ(lch.set->colorSpace, kColorLCh);
    EXPECT_NEAR(ValuesOf(lch.set.get(), 2)[1], std::hypot(74.0, -3.0), 1e-9);

    // A device space the file lacks.
    EXPECT_EQ(Parse(OwnLabText(), kColorCMYK).status, kStatusIllegalColorType);
}

TEST(MeasurementTextReader, CmykFilesAndThePostReadRules)
{
    auto full = [](int32_t i) { return std::vector<double>{10.0 + i, 20, 30, 40}; };
    auto noBlack = [](int32_t i) { return std::vector<double>{10.0 + i, 20, 30, 0}; };
    auto blackOnly = [](int32_t i) { return std::vector<double>{0, 0, 0, 5.0 * i}; };

    ParseResult cmyk = ParseAs(CmykText(4, full));
    ASSERT_EQ(cmyk.status, kStatusOk);
    EXPECT_EQ(cmyk.set->colorSpace, kColorCMYK);
    EXPECT_EQ(ParseAs(CmykText(4, full), kColorLab).status, kStatusIllegalColorType);

    ParseResult cmy = ParseAs(CmykText(4, noBlack), kColorCMYK);
    ASSERT_EQ(cmy.status, kStatusOk);
    EXPECT_EQ(cmy.set->colorSpace, kColorCMY);
    EXPECT_EQ(ValuesOf(cmy.set.get(), 3), (std::vector<double>{13, 20, 30}));

    ParseResult gray = ParseAs(CmykText(4, blackOnly));
    ASSERT_EQ(gray.status, kStatusOk);
    EXPECT_EQ(gray.set->colorSpace, kColorGray);
    EXPECT_EQ(ValuesOf(gray.set.get(), 3), (std::vector<double>{15}));

    // The plain reader leaves the set as it is in the file.
    EXPECT_EQ(Parse(CmykText(4, noBlack)).set->colorSpace, kColorCMYK);

    // The converters take nothing but their own pair of spaces.
    ColorValue value{{1, 2, 3, 4}, kColorCMYK};
    double out[10] = {};
    EXPECT_EQ(ConvertCmykToCmy(kColorRGB, value, kColorCMY, out), kStatusIllegalArgument);
    EXPECT_EQ(ConvertCmykToGray(kColorCMYK, value, kColorCMY, out), kStatusIllegalArgument);
}

TEST(MeasurementTextReader, The330ChartIsCutToTheLayoutOf288)
{
    auto cmyk = [](int32_t i) { return std::vector<double>{double(i % 100), 1, 2, 3}; };
    const ParseResult result = ParseAs(CmykText(330, cmyk, "KELROWLENGTH 22\r\n"));
    ASSERT_EQ(result.status, kStatusOk);
    EXPECT_EQ(result.set->patchCount, 288);
    EXPECT_EQ(result.set->rowLength, 22);
}

TEST(MeasurementTextReader, EciChartsMustHaveTheirPatchCount)
{
    auto cmyk = [](int32_t) { return std::vector<double>{1, 2, 3, 4}; };
    EXPECT_EQ(Parse(CmykText(1484, cmyk, "ECI2002\r\n")).status, kStatusFileFormat);
    EXPECT_EQ(Parse(CmykText(1485, cmyk, "ECI2002\r\nNUMBER_OF_SETS 1484\r\n")).status, kStatusFileFormat);
    const ParseResult eci = Parse(CmykText(1485, cmyk, "ECI2002\r\nNUMBER_OF_SETS 1485\r\n"));
    ASSERT_EQ(eci.status, kStatusOk);
    EXPECT_EQ(eci.set->rowLength, 33);
    EXPECT_EQ(Attribute(eci.set.get(), "FORMAT"), "ECI2002");
    EXPECT_EQ(Parse(CmykText(3, cmyk, "NUMBER_OF_SETS three\r\n")).status, kStatusFileFormat);
}

TEST(MeasurementTextReader, TokensQuotesCommentsAndNumbers)
{
    const std::string text = TextOf({
        "# a comment line between header lines",
        "ORIGINATOR \"Lab # not a comment\" DESCRIPTOR \"\"",
        "descriptor \"last one wins\"",
        "BEGIN_DATA_FORMAT",
        "SAMPLE_ID LAB_L LAB_A LAB_B  # comment after the fields",
        "END_DATA_FORMAT",
        "BEGIN_DATA",
        "1 12,5 -3,25 +4",
        "# a comment inside the data",
        "2 1e1 .5 7abc",
        "END_DATA",
    });
    const ParseResult result = Parse(text);
    ASSERT_EQ(result.status, kStatusOk);
    EXPECT_EQ(Attribute(result.set.get(), "ORIGINATOR"), "Lab # not a comment");
    EXPECT_EQ(Attribute(result.set.get(), "DESCRIPTOR"), "last one wins");
    EXPECT_EQ(ValuesOf(result.set.get(), 0), (std::vector<double>{12.5, -3.25, 4}));
    // A number at the start of the token is taken, as "%lf" does.
    EXPECT_EQ(ValuesOf(result.set.get(), 1), (std::vector<double>{10, 0.5, 7}));
}

// The text with its first occurrence of what replaced by the token.
std::string Replaced(std::string text, const std::string& what, const std::string& token)
{
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return text.replace(at, what.size(), token);
}

// A value that is no finite number, or beyond a double's range, is no number
// at all: a file holding one is refused with 20203 as one holding "abc" is,
// in a colour group (also written with a decimal comma), a spectral field and
// an emission block; a spectral norm that is one counts as no norm. Finite
// extremes read as "%lf" reads them.
TEST(MeasurementTextReader, ValuesThatAreNoFiniteNumberAreRefused)
{
    const std::string lab = TextOf({"BEGIN_DATA_FORMAT", "SAMPLE_ID LAB_L LAB_A LAB_B", "END_DATA_FORMAT",
                                    "BEGIN_DATA", "1 50 VALUE 0", "2 40 1 0", "END_DATA"});
    const std::string spectral = SpectralText("nm", 2, 0.1);
    const std::string withEmission =
        spectral + "BEGIN_DATA_EMISSION\r\n" + SpectralText("SPECTRAL_NM_", 1, 5.0) + "END_DATA_EMISSION\r\n";
    std::vector<std::string> tokens = NonFiniteNumberTokens();
    tokens.push_back("1,8e308");
    tokens.push_back("0x1p99999");
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        for (const ColorDataType wanted : {ColorDataType(0), kColorLab, kColorXYZ}) {
            EXPECT_EQ(Parse(Replaced(lab, "VALUE", token), wanted).status, kStatusFileFormat);
            EXPECT_EQ(ParseAs(Replaced(lab, "VALUE", token), wanted).status, kStatusFileFormat);
        }
        EXPECT_EQ(Parse(Replaced(spectral, "0.135000", token)).status, kStatusFileFormat);
        EXPECT_EQ(Parse(Replaced(withEmission, "5.035000", token)).status, kStatusFileFormat);
        const ParseResult norm = Parse("SPECTRAL_NORM " + token + "\r\n" + SpectralText("nm", 1, 50.0, 0.0));
        EXPECT_EQ(norm.status, kStatusSpectraInPercent);
    }
    // A file of a NaN, an infinity and a value beyond a double's range, each
    // row alone and all together.
    const std::string rows[] = {"1 50 nan 0", "2 inf 0 0", "3 40 1e999 0"};
    for (const std::string& row : rows) EXPECT_EQ(Parse(Replaced(lab, "1 50 VALUE 0", row)).status, kStatusFileFormat);
    EXPECT_EQ(Parse(Replaced(lab, "1 50 VALUE 0\r\n2 40 1 0", rows[0] + "\r\n" + rows[1] + "\r\n" + rows[2])).status,
              kStatusFileFormat);

    const struct {
        const char* token;
        double value;
    } finite[] = {{"-0", -0.0},     {"1e-400", 0.0},   {"-1e-400", -0.0},  {"4.9e-324", 4.9e-324},
                  {"0x1p3", 8.0},   {"0x1,8p1", 3.0},  {"+1,5e2", 150.0},
                  {"1.7976931348623157e308", 1.7976931348623157e308}};
    for (const auto& f : finite) {
        SCOPED_TRACE(f.token);
        const ParseResult result = Parse(Replaced(lab, "VALUE", f.token), kColorLab);
        ASSERT_EQ(result.status, kStatusOk);
        EXPECT_EQ(ValuesOf(result.set.get(), 0)[1], f.value);
        EXPECT_EQ(std::signbit(ValuesOf(result.set.get(), 0)[1]), std::signbit(f.value));
    }
    // A finite Lab far beyond any colour (too large for XYZ as well) is no
    // colour: the file is refused as one holding a NaN is, whatever space is
    // wanted.
    const std::string huge = Replaced(Replaced(lab, "50", "1e300"), "VALUE", "0");
    EXPECT_EQ(ParseAs(huge, kColorLab).status, kStatusFileFormat);
    EXPECT_EQ(ParseAs(huge, kColorXYZ).status, kStatusFileFormat);
}

TEST(MeasurementTextReader, UnknownKeywordsTakeOnlyAValueOnTheirOwnLine)
{
    // The header of the published characterisation files: an identifier
    // alone on its line, KEYWORD declarations and keys of their own.
    const std::string text = TextOf({
        "CTI3",
        "",
        "KEYWORD \"DEVICE_CLASS\"",
        "DEVICE_CLASS \"OUTPUT\"",
        "ORIGINATOR \"Fogra\"",
        "NUMBER_OF_FIELDS 4",
        "BEGIN_DATA_FORMAT",
        "SAMPLE_ID LAB_L LAB_A LAB_B",
        "END_DATA_FORMAT",
        "NUMBER_OF_SETS 1",
        "BEGIN_DATA",
        "1 50 1 2",
        "END_DATA",
    });
    const ParseResult result = Parse(text);
    ASSERT_EQ(result.status, kStatusOk);
    EXPECT_EQ(result.set->patchCount, 1);
    EXPECT_EQ(Attribute(result.set.get(), "ORIGINATOR"), "Fogra");
    // Every keyword is kept for saving, the identifier line too; the
    // declarations and the text's structure are not.
    EXPECT_EQ(Attribute(result.set.get(), "DEVICE_CLASS"), "OUTPUT");
    EXPECT_EQ(Attribute(result.set.get(), "FILE IDENTIFIER"), "CTI3");
    for (const char* key : {"KEYWORD", "NUMBER_OF_FIELDS", "NUMBER_OF_SETS", "CTI3"})
        EXPECT_EQ(Attribute(result.set.get(), key), "(absent)") << key;

    // A first token with a value on its line is a keyword, not an identifier;
    // a token after the value on the same line is no keyword.
    const ParseResult keyed = Parse(TextOf({"LGOROWLENGTH 12 extra", "BEGIN_DATA_FORMAT", "LAB_L LAB_A LAB_B",
                                            "END_DATA_FORMAT", "BEGIN_DATA", "50 1 2", "END_DATA"}));
    ASSERT_EQ(keyed.status, kStatusOk);
    EXPECT_EQ(Attribute(keyed.set.get(), "LGOROWLENGTH"), "12");
    EXPECT_EQ(Attribute(keyed.set.get(), "FILE IDENTIFIER"), "(absent)");
    EXPECT_EQ(Attribute(keyed.set.get(), "extra"), "(absent)");
}

TEST(MeasurementTextReader, SpectraInPercentAreScaledOrRefused)
{
    const auto withHeader = [](const std::string& header, double base) {
        return header + SpectralText("SPECTRAL_NM_", 2, base, 0.0);
    };
    const struct {
        std::string text;
        StatusCode status;
        double first;  // the first band of the first patch, as a fraction
    } cases[] = {
        {withHeader("SPECTRAL_NORM \"100\"\r\n", 50.0), kStatusOk, 0.5},
        {withHeader("SPECTRAL_NORM 100.0\r\n", 50.0), kStatusOk, 0.5},
        {withHeader("SPECTRAL_NORM 1\r\n", 0.5), kStatusOk, 0.5},
        // Brightened paper reflects a little more than the white standard.
        {withHeader("", 1.2), kStatusOk, 1.2},
        // A stated norm is the text's word on its scale, also for values
        // beyond 1.5 (a fluorescent sample, a light not marked as such).
        {withHeader("SPECTRAL_NORM 100\r\n", 210.0), kStatusOk, 2.1},
        {withHeader("SPECTRAL_NORM 1\r\n", 6.7), kStatusOk, 6.7},
        // Percent values without their norm, and a norm that is no number.
        {withHeader("", 50.0), kStatusSpectraInPercent, 0},
        {withHeader("SPECTRAL_NORM none\r\n", 50.0), kStatusSpectraInPercent, 0},
        {withHeader("SPECTRAL_NORM 0\r\n", 50.0), kStatusSpectraInPercent, 0},
        // Emission spectra are radiances, not bounded by 1.
        {withHeader("ILLUMINATION_NAME \"Emission\"\r\n", 50.0), kStatusOk, 50.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const ParseResult result = Parse(c.text);
        ASSERT_EQ(result.status, c.status);
        if (c.status != kStatusOk) continue;
        ASSERT_EQ(result.set->colorSpace, kColorSpkt);
        EXPECT_NEAR(ValuesOf(result.set.get(), 0)[0], c.first, 1e-12);
        EXPECT_EQ(Attribute(result.set.get(), "SPECTRAL_NORM"), "(absent)");
    }
}

// Spectra beside colours are not read (the colours are); when they are in
// percent without their norm, the set says that and why.
TEST(MeasurementTextReader, PercentSpectraBesideColoursAreNotedAsNotRead)
{
    const auto beside = [](const std::string& header, double base) {
        std::string text = header + "BEGIN_DATA_FORMAT\r\nSampleID SAMPLE_NAME LAB_L LAB_A LAB_B";
        for (int nm = 380; nm <= 730; nm += 10) text += " SPECTRAL_NM_" + std::to_string(nm);
        text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
        for (int i = 0; i < 2; ++i) {
            text += std::to_string(i + 1) + " S" + std::to_string(i + 1) + " 50 1 2";
            for (int band = 0; band < 36; ++band) text += " " + std::to_string(base + band * 0.001);
            text += "\r\n";
        }
        return text + "END_DATA\r\n";
    };
    const struct {
        const char* what;
        std::string text;
        StatusCode notRead;
    } cases[] = {
        {"percent", beside("", 50.0), kStatusSpectraInPercent},
        {"percent with a norm that is no number", beside("SPECTRAL_NORM none\r\n", 50.0), kStatusSpectraInPercent},
        {"percent with their norm", beside("SPECTRAL_NORM 100\r\n", 50.0), kStatusOk},
        {"fractions", beside("", 0.5), kStatusOk},
        {"emission", beside("ILLUMINATION_NAME \"Emission\"\r\n", 50.0), kStatusOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (ColorDataType wanted : {ColorDataType(0), kColorLab, kColorXYZ}) {
            const ParseResult result = ParseAs(c.text, wanted);
            ASSERT_EQ(result.status, kStatusOk);
            EXPECT_TRUE(ColorIsColorimetric(result.set->colorSpace));
            EXPECT_EQ(DataSetSpectraNotRead(result.set.get()), c.notRead);
            EXPECT_FALSE(DataSetSpectraReducedOnRead(result.set.get(), nullptr));
        }
        // Read for the spectra, percent values are refused as such.
        EXPECT_EQ(ParseAs(c.text, kColorSpkt).status,
                  c.notRead == kStatusOk ? StatusCode{kStatusOk} : StatusCode{kStatusSpectraInPercent});
    }
}

TEST(MeasurementTextReader, SampleNumbersAndNames)
{
    const std::string text = TextOf({
        "BEGIN_DATA_FORMAT",
        "LAB_L LAB_A LAB_B SAMPLE_ID SAMPLE_LOC",
        "END_DATA_FORMAT",
        "BEGIN_DATA",
        "50 0 0 11 A1",
        "60 0 0 x12 A2",
        "70 0 0 13 A3",
        "END_DATA",
    });
    // Sample numbers and names after the colour columns belong to their own
    // row; a sample number that is no number becomes the row number.
    const ParseResult result = Parse(text);
    ASSERT_EQ(result.status, kStatusOk);
    EXPECT_EQ(result.set->patches[0].sampleNumber, 11);
    EXPECT_EQ(result.set->patches[1].sampleNumber, 2);
    EXPECT_EQ(result.set->patches[2].sampleNumber, 13);
    EXPECT_EQ(PatchName(result.set.get(), 2), "A3");

    const ParseResult unnamed = Parse(text, 0, false);
    ASSERT_EQ(unnamed.status, kStatusOk);
    EXPECT_EQ(PatchName(unnamed.set.get(), 2), "(none)");
}

TEST(MeasurementTextReader, QuotedKeywordsInTheDataBlockAreValues)
{
    // Only a bare END_DATA ends the block; quoted, in any case or half
    // quoted, it is a patch name like any other, kept as it is written.
    const std::string text = TextOf({
        "BEGIN_DATA_FORMAT",
        "SAMPLE_ID SAMPLE_NAME GRAY",
        "END_DATA_FORMAT",
        "BEGIN_DATA",
        "1 \"END_DATA\" 50",
        "2 \"end_data\" 60",
        "3 END_\"DATA\" 70",
        "4 \"BEGIN_DATA_FORMAT\" 80",
        "end_data",
        "5 after 90",
    });
    const ParseResult result = Parse(text);
    ASSERT_EQ(result.status, kStatusOk);
    ASSERT_EQ(result.set->patchCount, 4);
    EXPECT_EQ(PatchName(result.set.get(), 0), "END_DATA");
    EXPECT_EQ(PatchName(result.set.get(), 1), "end_data");
    EXPECT_EQ(PatchName(result.set.get(), 2), "END_DATA");
    EXPECT_EQ(PatchName(result.set.get(), 3), "BEGIN_DATA_FORMAT");
    EXPECT_EQ(ValuesOf(result.set.get(), 3)[0], 80);
}

TEST(MeasurementTextReader, RefusesMalformedTexts)
{
    const struct {
        const char* what;
        std::string text;
        StatusCode status;
    } cases[] = {
        {"no data rows", TextOf({"BEGIN_DATA_FORMAT", "LAB_L LAB_A LAB_B", "END_DATA_FORMAT", "BEGIN_DATA",
                                 "END_DATA"}),
         kStatusFileFormat},
        {"no fields", TextOf({"BEGIN_DATA", "1 2 3", "END_DATA"}), kStatusFileFormat},
        {"group cut short", TextOf({"BEGIN_DATA_FORMAT", "LAB_L LAB_A", "END_DATA_FORMAT", "BEGIN_DATA", "1 2",
                                    "END_DATA"}),
         kStatusFileFormat},
        {"not a number", TextOf({"BEGIN_DATA_FORMAT", "LAB_L LAB_A LAB_B", "END_DATA_FORMAT", "BEGIN_DATA",
                                 "1 2 x", "END_DATA"}),
         kStatusFileFormat},
        {"last row cut short", TextOf({"BEGIN_DATA_FORMAT", "SAMPLE_ID LAB_L LAB_A LAB_B", "END_DATA_FORMAT",
                                       "BEGIN_DATA", "1 1 2 3", "2", "END_DATA"}),
         kStatusFileFormat},
        {"row length beyond a set", TextOf({"KELROWLENGTH 40000", "BEGIN_DATA_FORMAT", "LAB_L LAB_A LAB_B",
                                            "END_DATA_FORMAT", "BEGIN_DATA", "1 2 3", "END_DATA"}),
         kStatusFileFormat},
        {"binary", std::string("\x01\x02\x03\x04\xff\xfe", 6), kStatusFileFormat},
        {"empty", std::string(), kStatusFileFormat},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text).status, c.status) << c.what;

    std::string tooMany = "BEGIN_DATA_FORMAT\r\n";
    for (int i = 0; i < 21; ++i) tooMany += "GRAY ";
    tooMany += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    EXPECT_EQ(Parse(tooMany).status, kStatusIllegalArgument);

    ColorDataSet* set = nullptr;
    EXPECT_EQ(DataSetParseText(nullptr, 0, 0, true, false, &set), kStatusIllegalArgument);
    EXPECT_EQ(DataSetParseText("x", 1, 0, true, false, nullptr), kStatusIllegalArgument);
}

TEST(MeasurementTextReader, RefusesMoreRowsThanASetHolds)
{
    std::string text = "BEGIN_DATA_FORMAT\r\nGRAY\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (int32_t i = 0; i < kDataSetMaxPatches; ++i) text += "1\r\n";
    const ParseResult full = Parse(text + "END_DATA\r\n");
    ASSERT_EQ(full.status, kStatusOk);
    EXPECT_EQ(full.set->patchCount, kDataSetMaxPatches);
    EXPECT_EQ(Parse(text + "2\r\nEND_DATA\r\n").status, kStatusChartPatchCount);
}

TEST(MeasurementTextReader, ALongFirstTokenIsReadSafely)
{
    // The first token is only compared with the chart names, however long.
    std::string text(100000, 'E');
    text += "\r\n" + OwnLabText();
    const ParseResult result = Parse(text);
    ASSERT_EQ(result.status, kStatusOk);
    EXPECT_EQ(result.set->patchCount, 3);
}

TEST(MeasurementTextReader, EveryPrefixOfAFileIsReadOrRefused)
{
    // Cut anywhere, a text never makes the reader look beyond its end (the
    // text is copied to a block of exactly its length so that a sanitizer
    // would see any overrun).
    const std::string text = TextOf({"KELROWLENGTH 2", "CREATED \"today\" # time", "INSTRUMENTATION \"i1\""}) +
                             SpectralText("nm", 2, 0.1) + "BEGIN_DATA_EMISSION\r\n" + SpectralText("nm", 1, 0.2);
    for (size_t length = 0; length <= text.size(); ++length) {
        std::vector<char> exact(text.begin(), text.begin() + ptrdiff_t(length));
        const char* start = exact.empty() ? "" : exact.data();
        ColorDataSet* set = nullptr;
        const StatusCode status = DataSetParseText(start, exact.size(), 0, true, true, &set);
        // A cut emission block may lose its spectral columns (20704).
        EXPECT_TRUE(status == kStatusOk || status == kStatusFileFormat || status == kStatusIllegalColorType)
            << length << ": " << status;
        DataSetFree(set);
    }
}

TEST(MeasurementTextReader, EmissionBlocks)
{
    const std::string emission = SpectralText("SPECTRAL_NM_", 2, 5.0);
    const std::string reflectance = SpectralText("nm", 3, 0.1, 0.1);
    const ParseResult spectral = Parse(reflectance + "BEGIN_DATA_EMISSION\r\n" + emission + "END_DATA_EMISSION\r\n");
    ASSERT_EQ(spectral.status, kStatusOk);
    ASSERT_EQ(spectral.set->colorSpace, kColorSpkt);
    EXPECT_EQ(spectral.set->patchCount, 3);
    ASSERT_NE(spectral.set->emission, nullptr);
    EXPECT_EQ(spectral.set->emission->patchCount, 2);
    EXPECT_EQ(PatchName(spectral.set->emission, 1), "S2");
    EXPECT_DOUBLE_EQ(ValuesOf(spectral.set->emission, 1)[35], 6.035);

    // Not for a set that is not spectral.
    const ParseResult lab = Parse(OwnLabText() + "BEGIN_DATA_EMISSION\r\n" + emission);
    ASSERT_EQ(lab.status, kStatusOk);
    EXPECT_EQ(lab.set->emission, nullptr);

    // An emission block holds no emission block of its own, however many
    // are nested in the text.
    std::string nested = reflectance;
    for (int level = 0; level < 2000; ++level) nested += "BEGIN_DATA_EMISSION\r\n" + SpectralText("nm", 1, 0.2);
    const ParseResult deep = Parse(nested);
    ASSERT_EQ(deep.status, kStatusOk);
    ASSERT_NE(deep.set->emission, nullptr);
    EXPECT_EQ(deep.set->emission->emission, nullptr);
}

TEST(MeasurementTextReader, ScrambledTextsNeedPermission)
{
    // Scrambling is the inverse of DescrambleBytes from its start state.
    const std::string plain = OwnLabText();
    std::vector<unsigned char> state(plain.size(), 0);
    DescrambleReset();
    DescrambleBytes(state.data(), state.data(), state.size());
    std::string scrambled = plain;
    for (size_t i = 0; i < plain.size(); ++i) scrambled[i] = char(uint8_t(plain[i]) - state[i]);
    ASSERT_FALSE(StrLooksLikeText(int32_t(scrambled.size()), scrambled.data()));

    EXPECT_EQ(Parse(scrambled).status, kStatusFileFormat);
    const std::string before = scrambled;
    const ParseResult allowed = Parse(scrambled, 0, true, true);
    ASSERT_EQ(allowed.status, kStatusOk);
    EXPECT_EQ(allowed.set->patchCount, 3);
    EXPECT_EQ(scrambled, before);  // the caller's text is left alone
}

TEST(MeasurementTextReader, MediaWedges)
{
    // Row length 2 pairs the A and B patches; labels place the patches.
    std::string text = "FOGRA_MEDIA_WEDGE\r\nKELROWLENGTH 2\r\nNUMBER_OF_SETS 46\r\n"
                       "BEGIN_FOGRA_INFO1_EN\r\nPrinted on \"paper\" # one\r\nEND_FOGRA_INFO1_EN\r\n"
                       "BEGIN_DATA_FORMAT\r\nSample_Name LAB_L LAB_A LAB_B\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    // The file lists the labels in the order of row length 1.
    const char* const* fileOrder = kMediaWedgeLabels[0];
    for (int32_t i = 0; i < 46; ++i) text += std::string(fileOrder[i]) + " " + std::to_string(i) + " 0 0\r\n";
    text += "END_DATA\r\n";

    const ParseResult wedge = Parse(text);
    ASSERT_EQ(wedge.status, kStatusOk);
    const ColorDataSet* set = wedge.set.get();
    EXPECT_EQ(Attribute(set, "FORMAT"), "FOGRA_MEDIA_WEDGE");
    EXPECT_EQ(Attribute(set, "FOGRA_INFO1_EN"), "\r\nPrinted on \"paper\" # one\r\n");
    // B1 (file row 23) is patch 1 in the order of row length 2.
    EXPECT_EQ(PatchName(set, 1), "B1");
    EXPECT_EQ(ValuesOf(set, 1)[0], 23);
    EXPECT_EQ(set->patches[1].sampleNumber, 24);
    ASSERT_NE(set->reference, nullptr);
    EXPECT_EQ(set->reference->patchCount, 46);
    EXPECT_EQ(ValuesOf(set->reference, 1)[0], 23);

    std::string wrongCount = text;
    wrongCount.replace(wrongCount.find("46"), 2, "45");
    EXPECT_EQ(Parse(wrongCount).status, kStatusFileFormat);
}

}  // namespace
