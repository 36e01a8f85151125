// The reverse-Polish calculator: every operator through a table of formulas,
// the number tokens, failures with what they leave on the stack, the stack and
// variable limits, and number text that ignores the desktop's locale.
#include "foundation/Numerics/Calculator/UPNCalculator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Evaluates a copy of the formula on a fresh stack; the status and the
// values left on the stack, top first.
struct Outcome {
    StatusCode status;
    std::vector<double> stack;
};

// Evaluate cuts its text in place, so the formula is copied into a writable string first. Only the
// stack is cleared: variables set earlier on the same calculator stay visible. Popping until Pop
// fails leaves the stack empty for whatever the test does next.
Outcome EvaluateFresh(TUPNCalculator& calculator, const char* formula)
{
    std::string text = formula;
    calculator.ClearStack();
    Outcome outcome{calculator.Evaluate(text.data()), {}};
    double value = 0.0;
    while (calculator.Pop(&value) == kStatusOk) outcome.stack.push_back(value);
    return outcome;
}

// The buffer starts full of '?', so a correct text shows that the function wrote its own
// terminating zero. The check compares addresses: the function must return the buffer it was
// given. A null result must not reach the std::string, so null buffers are tested without this
// helper.
std::string Format(int base, double value, int digits, size_t size = 64)
{
    std::vector<char> buffer(size, '?');
    const char* result = UPNFormatNumber(base, value, digits, buffer.data(), buffer.size());
    EXPECT_EQ(result, buffer.data());
    return result;
}

}  // namespace

TEST(UPNCalculator, EveryOperatorThroughATableOfFormulas)
{
    struct Case { const char* formula; double expected; };
    // The right operand is on top, so "5 2 exch -" computes 2 - 5 = -3. The condition of ifelse is
    // on top too, and a non-zero one, even -0.5, selects the deeper of the other two values. trunc
    // rounds down, hence -1.5 gives -2. A second decimal separator is skipped ("1.2.3" is 1.23),
    // and hexadecimal numbers may have a fraction: 0X1.8 is 1 + 8/16.
    const Case cases[] = {
        {"5 2 +", 7}, {"5 2 -", 3}, {"5 2 exch -", -3}, {"6 4 *", 24}, {"7 2 /", 3.5},
        {"2 3 ^", 8}, {"2 3 pow", 8}, {"2 0.5 pow", std::sqrt(2.0)}, {"-3 abs", 3}, {"2,25 sqrt", 1.5},
        {"1 exp", std::exp(1.0)}, {"1 exp log", 1}, {"0 sin", 0}, {"0 cos", 1}, {"1 tan", std::tan(1.0)},
        {"1.5 trunc", 1}, {"-1.5 trunc", -2}, {"2 3 min", 2}, {"3 2 min", 2}, {"2 3 max", 3},
        {"1 2 <", 1}, {"2 1 <", 0}, {"2 1 >", 1}, {"1 1 >", 0}, {"4 4 =", 1}, {"4 5 =", 0},
        {"1 2 3 ifelse", 1}, {"1 2 0 ifelse", 2}, {"1 2 -0.5 ifelse", 1},
        {"3 dup *", 9}, {"1 2 pop", 1}, {"9 9 clear 4", 4}, {"7 8 exch pop", 8},
        {" \t1\r\n2\f+\v", 3}, {"1 2 3 4 + + +", 10}, {"0x1F", 31}, {"0X1.8", 1.5}, {"-2,5", -2.5},
        {"0x-A", -10}, {"1.2.3", 1.23}, {".5", 0.5}, {"5.", 5}, {"007", 7}, {"0xff 0x10 /", 15.9375},
    };
    TUPNCalculator calculator;
    for (const Case& c : cases) {
        const Outcome outcome = EvaluateFresh(calculator, c.formula);
        EXPECT_EQ(outcome.status, kStatusOk) << c.formula;
        ASSERT_EQ(outcome.stack.size(), 1u) << c.formula;
        EXPECT_DOUBLE_EQ(outcome.stack[0], c.expected) << c.formula;
    }
    EXPECT_EQ(EvaluateFresh(calculator, "").stack.size(), 0u);
    EXPECT_EQ(std::string(UPNGetOperatorList()),
              "clear, pop, dup, exch, abs, sqrt, pow, exp, log, trunc, min, max, +, -, *, /, ^, <, >, =, ifelse");
}

TEST(UPNCalculator, FailuresKeepTheUntouchedPartOfTheStack)
{
    struct Case { const char* formula; StatusCode status; std::vector<double> left; };
    // A failing operator loses the operands it has popped while deeper values stay: "7 1 0 /"
    // leaves 7, but "7 +" leaves nothing because 7 itself was taken. A malformed token pushes
    // nothing and ends the evaluation, so "7 5- 8" never reaches 8. Unknown words of letters give
    // kStatusKeywordNotFound, bad numbers and a leading underscore kStatusIllegalArgument.
    const Case cases[] = {
        {"7 -4 sqrt", kStatusMathError, {7}},      {"7 0 log", kStatusMathError, {7}},
        {"7 -1 log", kStatusMathError, {7}},       {"7 1 0 /", kStatusMathError, {7}},
        {"7 +", kStatusIllegalArgument, {}},       {"7 8 + pop pop", kStatusIllegalArgument, {}},
        {"abs", kStatusIllegalArgument, {}},       {"1 2 ifelse", kStatusIllegalArgument, {}},
        {"7 1e3", kStatusIllegalArgument, {7}},    {"7 +5", kStatusIllegalArgument, {7}},
        {"7 .", kStatusIllegalArgument, {7}},      {"7 0x", kStatusIllegalArgument, {7}},
        {"7 --1", kStatusIllegalArgument, {7}},    {"7 5- 8", kStatusIllegalArgument, {7}},
        {"7 0xG", kStatusIllegalArgument, {7}},    {"7 1a", kStatusIllegalArgument, {7}},
        {"7 x 1 +", kStatusKeywordNotFound, {7}},  {"7 Sqrt", kStatusKeywordNotFound, {7}},
        {"7 _x", kStatusIllegalArgument, {7}},     {"7 ABCDEFGHIJK", kStatusKeywordNotFound, {7}},
    };
    TUPNCalculator calculator;
    for (const Case& c : cases) {
        const Outcome outcome = EvaluateFresh(calculator, c.formula);
        EXPECT_EQ(outcome.status, c.status) << c.formula;
        EXPECT_EQ(outcome.stack, c.left) << c.formula;
    }
    // Operators without the operands they need change nothing else.
    EXPECT_EQ(EvaluateFresh(calculator, "dup").status, kStatusOk);
    EXPECT_EQ(EvaluateFresh(calculator, "exch").status, kStatusOk);
    EXPECT_EQ(EvaluateFresh(calculator, "5 exch").stack.size(), 0u);  // a lone value is removed
}

TEST(UPNCalculator, LongAndExtremeNumberTokens)
{
    TUPNCalculator calculator;
    const std::string huge = "1" + std::string(400, '0');
    // 1e-401 lies below the smallest subnormal double, about 4.9e-324, so it rounds to zero.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    // The digits missing after the 2000th are far smaller than half a unit in the last place, so
    // the nearest double is that of 1.0 / 3.0.
    const std::string many = "0." + std::string(2000, '3');
    EXPECT_EQ(EvaluateFresh(calculator, huge.c_str()).stack[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(EvaluateFresh(calculator, ("-" + huge).c_str()).stack[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(EvaluateFresh(calculator, tiny.c_str()).stack[0], 0.0);
    EXPECT_EQ(EvaluateFresh(calculator, many.c_str()).stack[0], 1.0 / 3.0);
    EXPECT_EQ(EvaluateFresh(calculator, "0.1").stack[0], 0.1);  // correctly rounded
    EXPECT_EQ(EvaluateFresh(calculator, "123456789012345678901234567890").stack[0], 1.2345678901234568e29);
}

TEST(UPNCalculator, StackHoldsThirtyTwoValues)
{
    TUPNCalculator calculator;
    std::string formula;
    for (int i = 1; i <= 32; ++i) formula += std::to_string(i) + " ";
    Outcome full = EvaluateFresh(calculator, (formula + "dup").c_str());
    EXPECT_EQ(full.status, kStatusOk);
    EXPECT_EQ(full.stack.size(), 32u);  // dup on a full stack does nothing
    EXPECT_EQ(full.stack[0], 32.0);

    // 33 is the first value without room: its push fails, and the 32 values already there stay.
    Outcome over = EvaluateFresh(calculator, (formula + "33 34").c_str());
    EXPECT_EQ(over.status, kStatusOutOfMemory);
    EXPECT_EQ(over.stack.size(), 32u);
    EXPECT_EQ(over.stack[0], 32.0);

    for (int i = 0; i < 32; ++i) ASSERT_EQ(calculator.Push(i), kStatusOk);
    EXPECT_EQ(calculator.Push(99), kStatusOutOfMemory);
    calculator.SetVariable("v", 1);
    std::string name = "v";
    // Reading a variable pushes its value and so meets the same limit; the status shows that the
    // name was found and only room was missing.
    EXPECT_EQ(calculator.Evaluate(name.data()), kStatusOutOfMemory);
    calculator.ClearStack();
    EXPECT_EQ(calculator.Pop(nullptr), kStatusIllegalArgument);
}

TEST(UPNCalculator, VariablesAndTheirLimits)
{
    TUPNCalculator calculator;
    EXPECT_EQ(EvaluateFresh(calculator, "x 1 +").status, kStatusKeywordNotFound);
    ASSERT_EQ(calculator.SetVariable("x", 2), kStatusOk);
    // Clearing the stack does not touch variables, so x is still 2 here.
    EXPECT_EQ(EvaluateFresh(calculator, "x 1 +").stack[0], 3.0);
    ASSERT_EQ(calculator.SetVariable("x", 5), kStatusOk);  // replaced, not added
    ASSERT_EQ(calculator.SetVariable("X", 7), kStatusOk);  // names are case-sensitive
    EXPECT_EQ(EvaluateFresh(calculator, "x X -").stack[0], -2.0);

    // Ten characters is the longest name accepted; the eleven-character one below is refused and
    // takes up no entry.
    EXPECT_EQ(calculator.SetVariable("abcdefghij", 1), kStatusOk);
    EXPECT_EQ(calculator.SetVariable("abcdefghijk", 1), kStatusBufferTooSmall);
    EXPECT_EQ(EvaluateFresh(calculator, "abcdefghij").stack[0], 1.0);
    // An operator word can be set but not read; the empty name is valid.
    EXPECT_EQ(calculator.SetVariable("pop", 4), kStatusOk);
    // The operator wins over the variable: pop fails on the empty stack, where reading the
    // variable would have succeeded with 4.
    EXPECT_EQ(EvaluateFresh(calculator, "pop").status, kStatusIllegalArgument);
    EXPECT_EQ(calculator.SetVariable("", 9), kStatusOk);
    EXPECT_EQ(calculator.SetVariable(nullptr, 9), kStatusIllegalArgument);

    // 5 names so far; fill up to 100, then one more fails and the others still work.
    for (int i = 5; i < 100; ++i)
        ASSERT_EQ(calculator.SetVariable(("v" + std::to_string(i)).c_str(), i), kStatusOk) << i;
    // x, X, abcdefghij, pop and the empty name make 5, and v5 to v99 add 95, so this would be the
    // 101st name.
    EXPECT_EQ(calculator.SetVariable("extra", 1), kStatusBufferTooSmall);
    EXPECT_EQ(EvaluateFresh(calculator, "extra").status, kStatusKeywordNotFound);
    // Replacing a value needs no new entry, so it works on a full table.
    EXPECT_EQ(calculator.SetVariable("v99", -1), kStatusOk);
    EXPECT_EQ(EvaluateFresh(calculator, "v99 v6 +").stack[0], 5.0);

    EXPECT_EQ(calculator.Reset(), kStatusOk);
    EXPECT_EQ(EvaluateFresh(calculator, "x").status, kStatusKeywordNotFound);
    EXPECT_EQ(calculator.SetVariable("extra", 1), kStatusOk);
}

TEST(UPNCalculator, EvaluationCutsTheTextInPlaceAndKeepsTheStack)
{
    TUPNCalculator calculator;
    char text[] = "2 3";
    EXPECT_EQ(calculator.Evaluate(text), kStatusOk);
    char more[] = "+";
    EXPECT_EQ(calculator.Evaluate(more), kStatusOk);  // the stack persists between evaluations
    double value = 0;
    EXPECT_EQ(calculator.Pop(&value), kStatusOk);
    EXPECT_EQ(value, 5.0);
    // The space after 2 was overwritten by a zero, so the array now reads as its first token.
    EXPECT_EQ(std::string(text), "2");
    EXPECT_EQ(calculator.Evaluate(nullptr), kStatusIllegalArgument);
}

TEST(UPNCalculator, FormatNumberInAnyBase)
{
    struct Case { int base; double value; int digits; const char* text; };
    // Unused decimals are padded with zeros: 255.5 in base 16 is FF and 0.5 * 16 = 8, giving
    // FF.80. The point stays even with zero digits, and negative zero loses its sign. 0x1.8p70
    // equals 6 * 16^17, so it prints as 6 and 17 zeros.
    const Case cases[] = {
        {16, 255.5, 2, "FF.80"}, {2, -5.25, 3, "-101.010"}, {10, 0.5, 0, "0."},
        {10, -0.25, 2, "-0.25"}, {8, 64.125, 4, "100.1000"}, {10, 1.999, 2, "1.99"},  // truncated
        {36, 35.0, 1, "Z.0"},    {10, 0.0, 3, "0.000"},      {10, -0.0, 1, "0.0"},
        {10, 123456789012.0, 0, "123456789012."},
        {10, 1e22, 0, "10000000000000000000000."},  // exact, beyond 64 bits
        {16, 0x1.8p70, 0, "600000000000000000."},
        {3, 1e20, 0, "220200020122120112010222022122002000100201."},
        {10, std::numeric_limits<double>::infinity(), 4, "inf"},
        {10, -std::numeric_limits<double>::infinity(), 4, "-inf"},
        {16, std::nan(""), 4, "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.base, c.value, c.digits), c.text) << c.value;

    const std::string largest = Format(10, std::numeric_limits<double>::max(), 0, 400);
    EXPECT_EQ(largest.size(), 310u);
    EXPECT_EQ(largest.substr(0, 17), "17976931348623157");
    // The largest double needs 1024 binary digits; the point and four decimals add 5.
    EXPECT_EQ(Format(2, std::numeric_limits<double>::max(), 4, 2000).size(), 1024u + 5u);
}

TEST(UPNCalculator, FormatNumberNeverOutgrowsTheBuffer)
{
    // The text and its zero just fit, then one byte short gives the empty text.
    EXPECT_EQ(Format(16, 255.5, 2, 6), "FF.80");
    EXPECT_EQ(Format(16, 255.5, 2, 5), "");
    EXPECT_EQ(Format(10, 1e300, 4, 64), "");
    EXPECT_EQ(Format(10, 1.0, 1000000000, 64), "");
    // Sign, 301 digits and the point make 303 characters, so the terminating zero is the one byte
    // that does not fit.
    EXPECT_EQ(Format(10, -1e300, 0, 303), "");
    EXPECT_EQ(Format(10, 1.5, -3, 8), "1.");
    EXPECT_EQ(Format(10, std::nan(""), 0, 3), "");
    EXPECT_EQ(Format(1, 5.0, 2), "");   // no such base
    EXPECT_EQ(Format(37, 5.0, 2), "");
    EXPECT_EQ(UPNFormatNumber(10, 1.0, 2, nullptr, 10), nullptr);
    char untouched = 'x';
    // With size 0 not even the zero of an empty text may be written.
    UPNFormatNumber(10, 1.0, 2, &untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(UPNCalculator, NumberTextIgnoresTheLocale)
{
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* commaLocale = nullptr;
    // Locale names differ between systems, so several spellings are tried. A failed setlocale
    // leaves the locale as it was, so the skip below has nothing to restore.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            commaLocale = name;
            break;
        }
    if (commaLocale == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    TUPNCalculator calculator;
    const Outcome sum = EvaluateFresh(calculator, "0.5 1,25 +");
    const std::string text = Format(10, 1.75, 2);
    // The locale is process-wide, so it is restored before the checks and before another test
    // runs.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(sum.stack.at(0), 1.75);
    EXPECT_EQ(text, "1.75");
}
