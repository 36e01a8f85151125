// Reals in text: parsing with formats, formatting with the large-value switch
// to exponent notation, buffer bounds, and independence of the locale.
#include "foundation/Text/StrUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/DecimalCommaLocale.h"

TEST(StrNumbers, ParseFloatsReadsOneAfterTheOther)
{
    double values[4] = {};
    ASSERT_EQ(StrParseFloats("  0.5 -1.25\t3e2\n7", 4, values), 0);
    EXPECT_DOUBLE_EQ(values[0], 0.5);
    EXPECT_DOUBLE_EQ(values[1], -1.25);
    EXPECT_DOUBLE_EQ(values[2], 300.0);
    EXPECT_DOUBLE_EQ(values[3], 7.0);


    EXPECT_EQ(StrParseFloats("1 2", 3, values), 20003) << "the text ends too early";
    EXPECT_EQ(StrParseFloats("1 x 3", 3, values), 20003);
    EXPECT_EQ(StrParseFloats(nullptr, 1, values), 20003);
    EXPECT_EQ(StrParseFloats("", 0, values), 0);
}

// A typed value is the double of its decimal text, not that of a float (2.2
// would come back as 2.2000000477, 1e300 as infinity).
TEST(StrNumbers, ParseFloatsKeepsTheDoubleOfTheText)
{
    for (const char* text : {"2.2", "0.1", "-33.3", "1e-3", "0.7", "1e300", "123456789.123"}) {
        SCOPED_TRACE(text);
        double value = 0;
        ASSERT_EQ(StrParseFloats(text, 1, &value), 0);
        EXPECT_EQ(value, std::strtod(text, nullptr));
    }
    double values[2] = {};
    ASSERT_EQ(StrParseFloatsFormat("2.2;0.1;", "%f;", 2, values), 0);
    EXPECT_EQ(values[0], 2.2);
    EXPECT_EQ(values[1], 0.1);
}

// Text that scanf turns into a NaN or an infinity is no number a field can
// hold: it fails as unreadable text does, through every reader and at any
// position, and nothing from it is written. Finite extremes still read.
TEST(StrNumbers, NonFiniteTextIsUnreadableAndFiniteExtremesStillRead)
{
    struct Case {
        const char* text;
        bool reads;
        double value;
    };
    const Case cases[] = {
        {"nan", false, 0},   {"-nan", false, 0},     {"NAN", false, 0},       {"nan(7)", false, 0},
        {"inf", false, 0},   {"-inf", false, 0},     {"infinity", false, 0},  {"-Infinity", false, 0},
        {"1e999", false, 0}, {"-1e999", false, 0},   {"info", false, 0}, // scanf reads its "inf"
        {"1e2", true, 100},  {"-0.5", true, -0.5},   {"1e-320", true, 1e-320}, // subnormal
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
    };
    using Reader = std::function<StatusCode(const std::string&, double*)>;
    // The value as the second of three numbers.
    const std::pair<const char*, Reader> readers[] = {
        {"StrParseFloats",
         [](const std::string& v, double* out) { return StrParseFloats(("1 " + v + " 3").c_str(), 3, out); }},
        {"StrParseFloatsFormat",
         [](const std::string& v, double* out) {
             return StrParseFloatsFormat(("1;" + v + ";3;").c_str(), "%f;", 3, out);
         }},
        {"StrScanNumbers",
         [](const std::string& v, double* out) {
             return StrScanNumbers(("L 1 a " + v + " b 3").c_str(), "%*s%lf", 3, out);
         }},
    };
    for (const Case& c : cases) {
        for (const auto& [name, read] : readers) {
            SCOPED_TRACE(std::string(name) + " " + c.text);
            double out[4] = {-7.0, -7.0, -7.0, -7.0};
            ASSERT_EQ(read(c.text, out), c.reads ? 0 : 20003);
            EXPECT_EQ(out[0], 1.0);
            if (c.reads) {
                EXPECT_EQ(out[1], c.value);
                EXPECT_EQ(out[2], 3.0);
            } else {
                EXPECT_EQ(out[1], -7.0) << "nothing of the value is written";
            }
        }
        double alone = -7.0;
        EXPECT_EQ(StrParseFloats(c.text, 1, &alone), c.reads ? 0 : 20003) << c.text;
    }
}

TEST(StrNumbers, ParseFloatsFormatUsesTheCallersSeparators)
{
    double values[3] = {};
    ASSERT_EQ(StrParseFloatsFormat("1.5;2.5;3.5", "%f;", 3, values), 0);
    EXPECT_DOUBLE_EQ(values[2], 3.5);
    ASSERT_EQ(StrParseFloatsFormat("4 5", nullptr, 2, values), 0);
    EXPECT_DOUBLE_EQ(values[1], 5.0);
}

TEST(StrNumbers, FormatRealsSwitchesToExponentAboveOneMillion)
{
    char text[1024];
    const double values[] = {1.5, -2.25, 1000000.0, 1000000.5, -2500000.0};
    ASSERT_EQ(StrFormatReals(5, values, "%7.2f", text, sizeof text), 0);
    EXPECT_STREQ(text, "   1.50  -2.251000000.001.00e+06-2.50e+06");
    ASSERT_EQ(StrFormatReals(2, values, nullptr, text, sizeof text), 0);
    EXPECT_STREQ(text, "   1.50  -2.25");
    ASSERT_EQ(StrFormatReals(1, values + 3, "%g ", text, sizeof text), 0);
    EXPECT_STREQ(text, "1e+06 ") << "formats without f keep their own notation";
    ASSERT_EQ(StrFormatReals(0, values, "%f", text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

TEST(StrNumbers, FormatRealsIsBoundedByTheBuffer)
{
    const double values[] = {1.0, 2.0};
    char text[15];
    ASSERT_EQ(StrFormatReals(2, values, "%7.2f", text, sizeof text), 0);
    EXPECT_STREQ(text, "   1.00   2.00");
    char small[14];
    EXPECT_EQ(StrFormatReals(2, values, "%7.2f", small, sizeof small), 20215);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(StrFormatReals(1, values, "%7.2f", small, 0), 20215);
    EXPECT_EQ(StrFormatReals(1, nullptr, "%7.2f", small, sizeof small), 20003);
}

TEST(StrNumbers, FormatRealsApartPutsABlankOnlyWhereNumbersTouchAndStaysInTheBuffer)
{
    const double values[] = {100, -128, 2, 1000};
    const struct {
        int32_t n;
        const double* values;
        const char* format;
        size_t size;
        StatusCode status;
        const char* text;
    } cases[] = {
        {2, values, "%g", 9, 0, "100 -128"},
        {2, values, "%g", 8, 20215, ""}, // no room for the blank: nothing half written
        {2, values + 2, "%7.2f", 16, 0, "   2.00 1000.00"},
        {2, values + 2, "%7.2f", 15, 20215, ""},
        {2, values + 1, "%7.2f", 32, 0, "-128.00   2.00"}, // the width keeps these apart
        {1, values + 1, "%g", 5, 0, "-128"},
        {2, values, "%g ", 32, 0, "100 -128 "}, // so does the format's own blank
    };
    for (const auto& c : cases) {
        char text[64];
        EXPECT_EQ(StrFormatRealsApart(c.n, c.values, c.format, text, c.size), c.status) << c.format << c.size;
        EXPECT_STREQ(text, c.text) << c.format << c.size;
    }
}

TEST(StrNumbers, NumbersIgnoreADecimalCommaLocale)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* commaLocale = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            commaLocale = name;
            break;
        }
    if (commaLocale == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";

    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    const bool usesComma = std::string(check) == "0,5";

    char text[64];
    const double values[] = {0.5, 2500000.0};
    const StatusCode formatted = StrFormatReals(2, values, "%7.2f", text, sizeof text);
    double parsed[2] = {};
    const StatusCode read = StrParseFloats("0.5 1.25", 2, parsed);
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    const std::string afterwards = check;
    std::setlocale(LC_NUMERIC, previous.c_str());

    ASSERT_TRUE(usesComma) << commaLocale << " has no decimal comma";
    EXPECT_EQ(formatted, 0);
    EXPECT_STREQ(text, "   0.502.50e+06");
    EXPECT_EQ(read, 0);
    EXPECT_DOUBLE_EQ(parsed[0], 0.5);
    EXPECT_DOUBLE_EQ(parsed[1], 1.25);
    EXPECT_EQ(afterwards, "0,5") << "the caller's locale is left as it was";
}

TEST(StrNumbers, ScanNumbersReadsDoublesWithTheFormatAndFailsWhenTheTextEnds)
{
    struct Case {
        const char* text;
        const char* format;
        int32_t n;
        StatusCode status;
        std::vector<double> expected;  // the numbers read, also before a failure
    };
    const Case cases[] = {
        // Full double precision, not a float's.
        {"41.2345678 42.5 30.125", nullptr, 3, 0, {41.2345678, 42.5, 30.125}},
        {"41.2345678 42.5 30.125", "%f", 3, 0, {41.2345678, 42.5, 30.125}},
        {"  -3.5e2\t0.001\r\n", "%f", 2, 0, {-350.0, 0.001}},
        // Labelled numbers through a format that skips the labels.
        {"L 52.10 a -3.20 b 10.50", "%*s%f", 3, 0, {52.10, -3.20, 10.50}},
        {"X 40.00 Y 42.50", "%*s%lf", 2, 0, {40.0, 42.5}},
        // The text ends before n numbers: 20003, the numbers before it kept.
        {"1 2", "%f", 3, 20003, {1.0, 2.0}},
        {"", "%f", 1, 20003, {}},
        {"12 <1E>", "%f", 2, 20003, {12.0}},
        // n of 0 reads nothing, whatever the text.
        {nullptr, "%f", 0, 0, {}},
        {nullptr, "%f", 1, 20003, {}},
    };
    for (const Case& c : cases) {
        double out[4] = {-7.0, -7.0, -7.0, -7.0};
        EXPECT_EQ(StrScanNumbers(c.text, c.format, c.n, out), c.status) << (c.text ? c.text : "(null)");
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_DOUBLE_EQ(out[i], c.expected[i]) << c.text << " " << i;
        if (c.expected.size() < 4) {
            EXPECT_EQ(out[c.expected.size()], -7.0) << "nothing written past the numbers read";
        }
    }
}

TEST(StrNumbers, ScanNumbersIgnoresADecimalCommaLocale)
{
    DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    double out[2] = {};
    EXPECT_EQ(StrScanNumbers("0.85 0,5", "%f", 2, out), 0);
    EXPECT_DOUBLE_EQ(out[0], 0.85);
    EXPECT_DOUBLE_EQ(out[1], 0.0) << "a comma ends the number as in the C locale";
}
