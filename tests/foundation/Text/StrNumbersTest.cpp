// Reals in text: parsing with formats, formatting with the large-value switch
// to exponent notation, buffer bounds, and independence of the locale.
#include "foundation/Text/StrUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/DecimalCommaLocale.h"
#include "support/NonFiniteNumberTokens.h"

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
        {"1.#INF", false, 0}, {"-1.#IND00", false, 0}, {"1.#QNAN", false, 0}, // scanf reads their "1."
        {"1.", true, 1},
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

// A Windows C library's spellings of a NaN or an infinity begin with a
// number ("1.") that every form would read: they are refused outright, while
// a '#' after a complete number is only where the number ends.
TEST(StrNumbers, ReadFiniteRealRefusesTheWindowsSpellingsOfNonFiniteValues)
{
    for (const StrRealForm form : {StrRealForm::kPlain, StrRealForm::kFixed, StrRealForm::kScanf}) {
        for (const std::string text : {"1.#INF", "-1.#INF", "1.#IND", "-1.#IND00", "1.#QNAN", "1.#SNAN", "1.#INF00 5",
                                       " 1.#INF", "+1.#QNAN0"}) {
            SCOPED_TRACE(std::to_string(int(form)) + " " + text);
            double value = -7.0;
            const char* first = text.data();
            if (form != StrRealForm::kScanf && (text[0] == ' ' || text[0] == '+')) continue;  // no number there
            const std::from_chars_result read = StrReadFiniteReal(first, first + text.size(), &value, form);
            EXPECT_EQ(read.ec, std::errc::invalid_argument);
            EXPECT_EQ(read.ptr, first);
            EXPECT_EQ(value, -7.0);
        }
        for (const std::string text : {"1#", "2.5#comment", "1.0#"}) {
            SCOPED_TRACE(std::to_string(int(form)) + " " + text);
            double value = -7.0;
            const char* first = text.data();
            const std::from_chars_result read = StrReadFiniteReal(first, first + text.size(), &value, form);
            EXPECT_EQ(read.ec, std::errc());
            EXPECT_EQ(read.ptr, first + text.find('#'));
            EXPECT_EQ(value, std::strtod(text.c_str(), nullptr));
        }
    }
}

// The reader of numbers from files and answers reads no number that is not
// finite in any form, whether the token stands alone or more text follows,
// and writes nothing of it.
TEST(StrNumbers, ReadFiniteRealReadsNoNonFiniteNumberInAnyForm)
{
    for (const StrRealForm form : {StrRealForm::kPlain, StrRealForm::kFixed, StrRealForm::kScanf}) {
        for (const std::string& token : NonFiniteNumberTokens()) {
            for (const std::string& text : {token, token + " 5", token + ",5\n"}) {
                SCOPED_TRACE(std::to_string(int(form)) + " " + text);
                const char* first = text.data();
                double value = -7.0;
                const std::from_chars_result read = StrReadFiniteReal(first, first + text.size(), &value, form);
                // Fixed notation reads the "1" of "1e999": a number, but not the token.
                EXPECT_FALSE(read.ec == std::errc() && read.ptr >= first + token.size());
                if (read.ec != std::errc()) {
                    EXPECT_EQ(value, -7.0);
                }
            }
        }
    }
}

// How a refused number answers, and what reads as it read before: signed
// zeros, subnormals, values too small for a double, hexadecimal floats, and
// each form's own grammar.
TEST(StrNumbers, ReadFiniteRealAnswersAsFromCharsAndReadsFiniteExtremesAsBefore)
{
    constexpr auto kPlain = StrRealForm::kPlain, kFixed = StrRealForm::kFixed, kScanf = StrRealForm::kScanf;
    constexpr auto kOk = std::errc(), kInvalid = std::errc::invalid_argument,
                   kRange = std::errc::result_out_of_range;
    const struct {
        const char* text;
        StrRealForm form;
        std::errc ec;
        double value;  // -7 when nothing is written
        long used;
    } cases[] = {
        {"nan(7)", kScanf, kInvalid, -7, 0},
        {" \t-Infinity", kScanf, kInvalid, -7, 0},
        {"inf", kPlain, kInvalid, -7, 0},
        {"-INF", kFixed, kInvalid, -7, 0},
        {"1e999", kPlain, kRange, -7, 5},
        {" +1e999x", kScanf, kRange, -7, 7},
        {"0x1p99999", kScanf, kRange, -7, 9},
        {"-0", kPlain, kOk, -0.0, 2},
        {"-0", kFixed, kOk, -0.0, 2},
        {"-0", kScanf, kOk, -0.0, 2},
        {"1e-320", kPlain, kOk, 1e-320, 6},
        {"1e-320", kScanf, kOk, 1e-320, 6},
        {"1e-400", kPlain, kRange, -7, 6},
        {"1e-400", kScanf, kOk, 0.0, 6},
        {"-1e-400", kScanf, kOk, -0.0, 7},
        {"0x1p3", kScanf, kOk, 8, 5},
        {"-0x1p-99999", kScanf, kOk, -0.0, 11},
        {"0x1p3", kPlain, kOk, 0, 1},
        {" \t+2.5x", kScanf, kOk, 2.5, 6},
        {"+2.5", kPlain, kInvalid, -7, 0},
        {"+-1", kScanf, kInvalid, -7, 0},
        {"1.5e3", kFixed, kOk, 1.5, 3},
        {"1.5e3", kPlain, kOk, 1500, 5},
        {"1.7976931348623157e308", kScanf, kOk, DBL_MAX, 22},
        {"-1.7976931348623157e308", kPlain, kOk, -DBL_MAX, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in form " + std::to_string(int(c.form)));
        const char* first = c.text;
        double value = -7;
        const std::from_chars_result read = StrReadFiniteReal(first, first + std::strlen(first), &value, c.form);
        EXPECT_EQ(read.ec, c.ec);
        EXPECT_EQ(read.ptr - first, c.used);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
    double value = -7;
    const char* none = "";
    EXPECT_EQ(StrReadFiniteReal(none, none, &value, kScanf).ec, kInvalid);
    EXPECT_EQ(StrReadFiniteReal(nullptr, nullptr, &value).ec, kInvalid);
    EXPECT_EQ(value, -7);
}

// Single precision: beyond a float's range is out of range, as it is for the
// double beyond a double's.
TEST(StrNumbers, ReadFiniteRealIntoAFloat)
{
    const struct {
        const char* text;
        std::errc ec;
        float value;
    } cases[] = {
        {"1.5", std::errc(), 1.5f},   {"-0", std::errc(), -0.0f},     {"1e-40", std::errc(), 1e-40f},
        {"nan", std::errc::invalid_argument, -7}, {"-inf", std::errc::invalid_argument, -7},
        {"3.5e38", std::errc::result_out_of_range, -7}, {"1e-50", std::errc::result_out_of_range, -7},
    };
    for (const auto& c : cases) {
        float value = -7;
        EXPECT_EQ(StrReadFiniteReal(c.text, c.text + std::strlen(c.text), &value).ec, c.ec) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }
}

// The forms that go through strtod (hexadecimal, values out of from_chars'
// range) read as the C locale does, whatever the desktop's locale.
TEST(StrNumbers, ReadFiniteRealIgnoresADecimalCommaLocale)
{
    DecimalCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    for (const auto& [text, expected] : {std::pair<std::string, double>{"0x1.8p1", 3.0}, {"2.5e-400", 0.0},
                                         {"0,5", 0.0}}) {
        double value = -7;
        EXPECT_EQ(StrReadFiniteReal(text.data(), text.data() + text.size(), &value, StrRealForm::kScanf).ec,
                  std::errc())
            << text;
        EXPECT_EQ(value, expected) << text;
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

// What a person types into a field is read whole: one number with its
// exponent and a decimal point or comma, or none at all; never a prefix
// (1 for "1e300", 50 for "50,5", 12 for "12ab").
TEST(StrTypedNumbers, TheWholeTextIsOneNumberOrNone)
{
    const struct {
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {"60", true, 60},        {"1e300", true, 1e300}, {"-5", true, -5},     {"150", true, 150},
        {"abc", false, 0},       {"50,5", true, 50.5},   {" 7.5\t", true, 7.5}, {"+5", true, 5},
        {"1,5e3", true, 1500},   {".5", true, 0.5},      {"5.", true, 5},      {"-.25", true, -0.25},
        {"1E-3", true, 0.001},   {"12ab", false, 0},     {"1e", false, 0},     {"1e+", false, 0},
        {"", false, 0},          {"  ", false, 0},       {"-", false, 0},      {"+-5", false, 0},
        {"--5", false, 0},       {"1.5.5", false, 0},    {"1,5,5", false, 0},  {"1.5,5", false, 0},
        {"0x10", false, 0},      {"1 2", false, 0},      {"e5", false, 0},     {"5e1.5", false, 0},
    };
    for (const auto& c : cases) {
        double value = -123;
        EXPECT_EQ(StrReadTypedReal(c.text, &value), c.read) << c.text;
        EXPECT_EQ(value, c.read ? c.value : -123) << c.text;
    }
    // No form of a value that is no finite number is a number typed.
    for (const std::string& token : NonFiniteNumberTokens()) {
        double value = -123;
        EXPECT_FALSE(StrReadTypedReal(token.c_str(), &value)) << token;
        EXPECT_EQ(value, -123) << token;
    }
    // The same in a German desktop's locale.
    DecimalCommaLocale comma;
    double value = 0;
    EXPECT_TRUE(StrReadTypedReal("0.5", &value));
    EXPECT_EQ(value, 0.5);
    EXPECT_TRUE(StrReadTypedReal("0,5", &value));
    EXPECT_EQ(value, 0.5);
}

TEST(StrTypedNumbers, SeveralNumbersAreCountedAndAnythingElseRefusesThemAll)
{
    double out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(StrReadTypedReals(" 1 2,5\t3e1 ", 4, out), 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2.5);
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(out[3], -1);
    EXPECT_EQ(StrReadTypedReals("", 4, out), 0);
    double kept[3] = {7, 8, 9};
    for (const char* bad : {"1 2 x", "1 2 3 4", "1,2,3", "1 inf 3", "1 1e999"}) {
        EXPECT_EQ(StrReadTypedReals(bad, 3, kept), -1) << bad;
        EXPECT_EQ(kept[0], 7) << bad;
        EXPECT_EQ(kept[2], 9) << bad;
    }
    EXPECT_EQ(StrReadTypedReals(nullptr, 3, kept), -1);
    // Asking only whether a field is blank takes no buffer.
    EXPECT_EQ(StrReadTypedReals(" \t", 0, nullptr), 0);
    EXPECT_EQ(StrReadTypedReals("5", 0, nullptr), -1);
}
