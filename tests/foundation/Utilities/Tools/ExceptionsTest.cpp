// The exception framework: how guarded operations convert and trace what they
// throw, the texts callers see through what(), and copying.
#include "colorimetry/CMetry/CMetryException.h"
#include "foundation/Utilities/Tools/ExceptionGuard.h"
#include "foundation/Utilities/Tools/Exceptions.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <typeindex>
#include <vector>

using namespace Corvane::Utilities::Exceptions;
using Corvane::CMetry::CMetryException;

namespace {

// Writes the trace to a string and cuts it at the line ends, so each entry becomes one element, in
// the order the entries were added. This works only while no entry contains a line break.
std::vector<std::string> TraceOf(const TraceableException& e)
{
    std::ostringstream out;
    e.WriteTrace(out);
    std::vector<std::string> entries;
    std::string line;
    std::istringstream in(out.str());
    while (std::getline(in, line))
        entries.push_back(line);
    return entries;
}

// Runs `body` inside one guard and returns what leaves it.
std::exception_ptr ThrownThroughGuard(const std::function<void()>& body)
{
    try {
        RunGuarded("Probe", "Run", body);
    } catch (...) {
        // The exception_ptr keeps the thrown object alive after the handler ends, so a test can
        // rethrow it later and look at its type.
        return std::current_exception();
    }
    // Null means that body returned normally. std::rethrow_exception must not be given null, so a
    // body whose result goes there has to throw.
    return nullptr;
}

// What Inspect reads from an exception, held as copies that stay valid once the exception is gone.
struct Outcome {
    // std::type_info cannot be copied, so its copyable wrapper holds the type.
    std::type_index type;
    std::string message;
    std::vector<std::string> trace;
};

// Rethrows the exception to read its type, message and trace. Whatever is not a TraceableException
// records a test failure and comes back as typeid(void) with an empty trace, so the caller's
// comparisons fail as well and no exception ends the test early.
Outcome Inspect(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const TraceableException& e) {
        // On a reference to a polymorphic class typeid gives the class actually thrown, not
        // TraceableException.
        return {typeid(e), e.what(), TraceOf(e)};
    } catch (...) {
        ADD_FAILURE() << "something other than a framework exception left the guard";
    }
    return {typeid(void), "", {}};
}

// A class the guard cannot know by its exact type, though it derives from one that it converts.
class DerivedRuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

// Fixes the layout Class::Operation(): file:line, on which the prefix checks of the other tests
// rest. A destructor's tilde passes through unchanged.
TEST(Exceptions, FormatTraceLocation)
{
    EXPECT_EQ(FormatTraceLocation("CVMeasureConditions", "SetMeasureCondition", "src/a.cpp", 42),
              "CVMeasureConditions::SetMeasureCondition(): src/a.cpp:42");
    EXPECT_EQ(FormatTraceLocation("MeasureConditionTranslator", "~MeasureConditionTranslator",
                                  "b.cpp", 7),
              "MeasureConditionTranslator::~MeasureConditionTranslator(): b.cpp:7");
}

// Each row throws through one guard and states the class, message and single trace entry that must
// come out. The exact type decides: std::overflow_error is also a std::runtime_error, yet must
// become OverflowException. A thrown value that is no exception class, such as 42, becomes a
// RuntimeException with a fixed text.
TEST(Exceptions, GuardConvertsStandardExceptionsByExactType)
{
    struct Case {
        std::function<void()> raise;
        std::type_index expected;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { throw std::runtime_error("r"); }, typeid(RuntimeException), "r"},
        {[] { throw std::overflow_error("o"); }, typeid(OverflowException), "o"},
        {[] { throw std::underflow_error("u"); }, typeid(UnderflowException), "u"},
        {[] { throw std::range_error("g"); }, typeid(RangeException), "g"},
        {[] { throw std::logic_error("l"); }, typeid(LogicException), "l"},
        {[] { throw std::domain_error("d"); }, typeid(DomainException), "d"},
        {[] { throw std::invalid_argument("i"); }, typeid(InvalidArgumentException), "i"},
        {[] { throw std::length_error("n"); }, typeid(LengthException), "n"},
        {[] { throw std::out_of_range("x"); }, typeid(OutOfRangeException), "x"},
        // The fixed texts replace whatever the standard library says.
        {[] { throw std::bad_alloc(); }, typeid(BadAllocException), "bad allocation"},
        {[] { throw std::bad_cast(); }, typeid(BadCastException), "bad cast"},
        {[] { throw std::bad_typeid(); }, typeid(BadTypeidException), "bad typeid"},
        {[] { throw 42; }, typeid(RuntimeException), "unkown exception caught"},
    };
    for (const Case& c : cases) {
        const Outcome out = Inspect(ThrownThroughGuard(c.raise));
        EXPECT_EQ(out.type, c.expected) << c.message;
        EXPECT_EQ(out.message, c.message);
        // An assertion that ends the test, because the checks below read trace[0], which an empty
        // trace does not have.
        ASSERT_EQ(out.trace.size(), 1u) << c.message;
        // With start position 0, rfind can match only at the beginning, so this tests a prefix.
        EXPECT_EQ(out.trace[0].rfind("Probe::Run(): ", 0), 0u) << out.trace[0];
        // The location is that of the RunGuarded call in ThrownThroughGuard. The line number is
        // left open, so that edits to this file do not break the check.
        EXPECT_NE(out.trace[0].find("ExceptionsTest.cpp:"), std::string::npos) << out.trace[0];
    }
}

// The conversion loses the exact class, so the guard puts its readable name before the message.
TEST(Exceptions, DerivedStandardExceptionBecomesRuntimeWithItsTypeName)
{
    const Outcome out = Inspect(ThrownThroughGuard([] { throw DerivedRuntimeError("boom"); }));
    EXPECT_EQ(out.type, std::type_index(typeid(RuntimeException)));
    EXPECT_EQ(out.message, ReadableTypeName(typeid(DerivedRuntimeError)) + " boom");
    // Checks the name itself, since the comparison above would accept whatever ReadableTypeName
    // returns.
    EXPECT_NE(out.message.find("DerivedRuntimeError boom"), std::string::npos) << out.message;
}

TEST(Exceptions, StringOutOfRangeKeepsItsMessageAndGrowsTracePerGuard)
{
    // The wording of this message differs between standard libraries, so it is taken from a direct
    // throw.
    std::string expectedMessage;
    try {
        (void)std::string("abc").at(10);
    } catch (const std::out_of_range& e) {
        expectedMessage = e.what();
    }
    // The inner guard converts the std::out_of_range and adds the first entry. The outer one meets
    // a framework exception, keeps its class and message, and adds only the second entry.
    const std::exception_ptr thrown = ThrownThroughGuard([] {
        RunGuarded("Inner", "Op", [] { return std::string("abc").at(10); });
    });
    try {
        std::rethrow_exception(thrown);
    } catch (const std::out_of_range& e) {   // still catchable as the standard class
        EXPECT_EQ(std::string(e.what()), expectedMessage);
        // A plain std::out_of_range would pass the message check too; the cast proves that the
        // framework class arrived.
        const auto* traced = dynamic_cast<const OutOfRangeException*>(&e);
        ASSERT_NE(traced, nullptr);
        const std::vector<std::string> trace = TraceOf(*traced);
        ASSERT_EQ(trace.size(), 2u);
        EXPECT_EQ(trace[0].rfind("Inner::Op(): ", 0), 0u);
        EXPECT_EQ(trace[1].rfind("Probe::Run(): ", 0), 0u);
    }
}

// One entry comes from the throw itself and one from each of the three guards it crosses,
// innermost first: raise.cpp, Raiser, Middle, Probe.
TEST(Exceptions, RaisedInsideTwoCallersHasFourEntriesAndPlainMessage)
{
    const std::string raised = FormatTraceLocation("Raiser", "Compute", "raise.cpp", 10);
    const std::exception_ptr thrown = ThrownThroughGuard([&] {
        RunGuarded("Middle", "Call", [&] {
            RunGuarded("Raiser", "Compute",
                       [&] { throw CMetryException("Missing WhiteReference", raised); });
        });
    });
    try {
        std::rethrow_exception(thrown);
    } catch (const CMetryException& e) {
        EXPECT_STREQ(e.what(), "Missing WhiteReference");
        EXPECT_STREQ(static_cast<const std::exception&>(e).what(), "Missing WhiteReference");
        const std::vector<std::string> trace = TraceOf(e);
        ASSERT_EQ(trace.size(), 4u);
        EXPECT_EQ(trace[0], raised);
        EXPECT_EQ(trace[1].rfind("Raiser::Compute(): ", 0), 0u);
        EXPECT_EQ(trace[2].rfind("Middle::Call(): ", 0), 0u);
        EXPECT_EQ(trace[3].rfind("Probe::Run(): ", 0), 0u);
    }
}

TEST(Exceptions, GuardPassesResultsThrough)
{
    int value = 5;
    EXPECT_EQ(RunGuarded("C", "Get", [] { return 7; }), 7);
    // The explicit int& return type keeps the lambda from returning a copy; the equal addresses
    // then show that the guard makes none either.
    int& ref = RunGuarded("C", "Ref", [&]() -> int& { return value; });
    EXPECT_EQ(&ref, &value);
}

TEST(Exceptions, CatchableThroughEveryBase)
{
    const std::string here = FormatTraceLocation("T", "Op", "f.cpp", 1);
    EXPECT_THROW(throw CMetryException("m", here), std::runtime_error);
    EXPECT_THROW(throw CMetryException("m", here), RuntimeException);
    EXPECT_THROW(throw OverflowException("m", here), std::overflow_error);
    EXPECT_THROW(throw OverflowException("m", here), TraceableException);
    EXPECT_THROW(throw BadAllocException(here), std::bad_alloc);
    // This also needs std::exception to be an unambiguous base: with two separate copies of it in
    // the class, the handler would not match.
    EXPECT_THROW(throw BadCastException(here), std::exception);
    EXPECT_THROW(throw NullPointerException(static_cast<int*>(nullptr), here), RuntimeException);
}

// The explicit length 7 keeps the zero inside the std::string. what() returns a C string, so its
// reader sees only the part before that zero.
TEST(Exceptions, MessageStopsAtFirstZeroCharacter)
{
    const RuntimeException e(std::string("abc\0def", 7), "loc");
    EXPECT_STREQ(e.what(), "abc");
    EXPECT_STREQ(e.GetStdMessage(), "abc");
}

// The name comes from the pointer's static type, with const dropped, since a null pointer has no
// object to ask.
TEST(Exceptions, NullPointerMessageNamesTheType)
{
    const NullPointerException e(static_cast<const double*>(nullptr), "loc");
    EXPECT_STREQ(e.what(), "accessed null pointer (double)");
}

// A copy starts with the entries so far and then goes its own way: neither adding to it nor
// clearing it may show in the original.
TEST(Exceptions, CopyTakesTraceAndLeavesOriginalAlone)
{
    LogicException original("m", "first");
    original.AddTrace("second");
    LogicException copy(original);
    copy.AddTrace("third");
    EXPECT_EQ(TraceOf(original), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(TraceOf(copy), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_STREQ(copy.what(), "m");
    copy.ClearTrace();
    EXPECT_TRUE(TraceOf(copy).empty());
    EXPECT_EQ(TraceOf(original).size(), 2u);
}

TEST(Exceptions, TraceSwitchAppendsTraceToWhat)
{
    ASSERT_FALSE(IsExceptionTraceEnabled()) << "off when the process starts";
    CMetryException e("Calculation of Density failed", "A::B(): a.cpp:1");
    e.AddTrace("C::D(): c.cpp:2");
    SetExceptionTraceEnabledForTesting(true);
    // The results are copied while the switch is on, because the text follows the switch at the
    // time of the call: e was built with it off, and the last check gets the plain message again.
    const std::string composed = e.what();
    const std::string viaStd = static_cast<const std::exception&>(e).what();
    const std::string viaText = e.GetText();
    const std::string plain = e.GetStdMessage();
    SetExceptionTraceEnabledForTesting(false);
    EXPECT_EQ(composed, "Calculation of Density failed\nA::B(): a.cpp:1\nC::D(): c.cpp:2\n");
    EXPECT_EQ(viaStd, composed);
    EXPECT_EQ(viaText, composed);
    EXPECT_EQ(plain, "Calculation of Density failed");
    EXPECT_STREQ(e.what(), "Calculation of Density failed");
}
