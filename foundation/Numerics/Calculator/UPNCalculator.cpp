// The calculator's stack, variables and evaluator. Operator words are looked
// up before variables, so a variable named like an operator can be set but
// not read. Two-operand operators pop y first, then x.
#include "foundation/Numerics/Calculator/UPNCalculator.h"

#include "foundation/Numerics/Calculator/UPNNumberToken.h"

#include <cmath>
#include <cstring>

namespace {

// The same function types as the calculator's private ones.
using UnaryFunction = StatusCode (*)(double x, double& result);
using BinaryFunction = StatusCode (*)(double x, double y, double& result);

struct UnaryOperator {
    const char* name;
    UnaryFunction apply;
};

struct BinaryOperator {
    const char* name;
    BinaryFunction apply;
};

// These functions report a status so that a domain error can stop the evaluation. Those without a
// test always succeed, even when the result is infinite or NaN, as when exp overflows.
StatusCode Absolute(double x, double& r) { r = std::fabs(x); return kStatusOk; }
StatusCode Exponential(double x, double& r) { r = std::exp(x); return kStatusOk; }
StatusCode Sine(double x, double& r) { r = std::sin(x); return kStatusOk; }
StatusCode Cosine(double x, double& r) { r = std::cos(x); return kStatusOk; }
StatusCode Tangent(double x, double& r) { r = std::tan(x); return kStatusOk; }
// Rounds toward negative infinity, so -1.5 becomes -2; expressions reach it through the word
// "trunc".
StatusCode Floor(double x, double& r) { r = std::floor(x); return kStatusOk; }

StatusCode SquareRoot(double x, double& r)
{
    // A NaN fails this comparison and passes through as a NaN result with an ok status; only true
    // negatives are refused.
    if (x < 0.0) return kStatusMathError;
    r = std::sqrt(x);
    return kStatusOk;
}

StatusCode Logarithm(double x, double& r)
{
    if (x <= 0.0) return kStatusMathError;
    r = std::log(x);
    return kStatusOk;
}

StatusCode Add(double x, double y, double& r) { r = x + y; return kStatusOk; }
StatusCode Subtract(double x, double y, double& r) { r = x - y; return kStatusOk; }
StatusCode Multiply(double x, double y, double& r) { r = x * y; return kStatusOk; }
StatusCode Power(double x, double y, double& r) { r = std::pow(x, y); return kStatusOk; }
StatusCode Less(double x, double y, double& r) { r = x < y ? 1.0 : 0.0; return kStatusOk; }
StatusCode Greater(double x, double y, double& r) { r = x > y ? 1.0 : 0.0; return kStatusOk; }
StatusCode Equal(double x, double y, double& r) { r = x == y ? 1.0 : 0.0; return kStatusOk; }
// When x is NaN the comparison is false and y is the answer; when y is NaN the answer is NaN.
// Maximum behaves the same way.
StatusCode Minimum(double x, double y, double& r) { r = x <= y ? x : y; return kStatusOk; }
StatusCode Maximum(double x, double y, double& r) { r = x >= y ? x : y; return kStatusOk; }

StatusCode Divide(double x, double y, double& r)
{
    // Negative zero compares equal to zero, so it is refused as well.
    if (y == 0.0) return kStatusMathError;
    r = x / y;
    return kStatusOk;
}

const UnaryOperator kUnaryOperators[] = {
    {"abs", Absolute}, {"sqrt", SquareRoot}, {"exp", Exponential}, {"log", Logarithm},
    {"sin", Sine},     {"cos", Cosine},      {"tan", Tangent},     {"trunc", Floor},
};

const BinaryOperator kBinaryOperators[] = {
    {"+", Add},   {"-", Subtract}, {"*", Multiply}, {"/", Divide},    {"^", Power},    {"pow", Power},
    {"<", Less},  {">", Greater},  {"=", Equal},    {"min", Minimum}, {"max", Maximum},
};

// The match is exact and case-sensitive, and the table length is deduced from the array, so a new
// row needs no count changed elsewhere.
template <typename Operator, std::size_t N>
const Operator* FindOperator(const Operator (&table)[N], const char* token)
{
    for (const Operator& op : table)
        if (std::strcmp(op.name, token) == 0) return &op;
    return nullptr;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The next token of the text at cursor, cut off with a zero in place; null
// when only separators are left. The cursor moves past the token.
char* NextToken(char*& cursor)
{
    while (IsSeparator(*cursor)) ++cursor;
    if (*cursor == '\0') return nullptr;
    char* token = cursor;
    while (*cursor != '\0' && !IsSeparator(*cursor)) ++cursor;
    // The cursor steps over the new zero only when a separator was there. At the real end of the
    // text it stays on the terminator, so the next call answers null instead of reading beyond it.
    if (*cursor != '\0') *cursor++ = '\0';
    return token;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

TUPNCalculator::TUPNCalculator() = default;

void TUPNCalculator::ClearStack()
{
    // Only the height drops; the old values stay in the array but can no longer be reached, and
    // the variables are kept, unlike in Reset.
    stackHeight_ = 0;
}

StatusCode TUPNCalculator::Reset()
{
    stackHeight_ = 0;
    variableCount_ = 0;
    return kStatusOk;
}

StatusCode TUPNCalculator::Push(double value)
{
    if (stackHeight_ >= kStackSize) return kStatusOutOfMemory;
    stack_[stackHeight_++] = value;
    return kStatusOk;
}

StatusCode TUPNCalculator::Pop(double* value)
{
    if (stackHeight_ <= 0) return kStatusIllegalArgument;
    const double top = stack_[--stackHeight_];
    // A null pointer discards the value, which is how the "pop" word uses this method.
    if (value != nullptr) *value = top;
    return kStatusOk;
}

StatusCode TUPNCalculator::Exch()
{
    if (stackHeight_ >= 2) {
        const double top = stack_[stackHeight_ - 1];
        stack_[stackHeight_ - 1] = stack_[stackHeight_ - 2];
        stack_[stackHeight_ - 2] = top;
    } else if (stackHeight_ == 1) {
        stackHeight_ = 0;
    }
    return kStatusOk;
}

int TUPNCalculator::FindVariable(const char* name) const
{
    // The index found is shared by names_ and values_, so both arrays must stay in step.
    for (int i = 0; i < variableCount_; ++i)
        if (std::strcmp(names_[i], name) == 0) return i;
    return -1;
}

StatusCode TUPNCalculator::SetVariable(const char* name, double value)
{
    if (name == nullptr) return kStatusIllegalArgument;
    if (std::strlen(name) > static_cast<std::size_t>(kMaxNameLength)) return kStatusBufferTooSmall;
    int slot = FindVariable(name);
    // An existing name only has its value replaced, so updating still works when the table is
    // full.
    if (slot < 0) {
        if (variableCount_ >= kMaxVariables) return kStatusBufferTooSmall;
        slot = variableCount_++;
        // The length test above, made before any slot is taken, is what bounds this copy.
        std::strcpy(names_[slot], name);
    }
    values_[slot] = value;
    return kStatusOk;
}

StatusCode TUPNCalculator::PushVariable(const char* name)
{
    const int slot = FindVariable(name);
    if (slot < 0) return kStatusKeywordNotFound;
    return Push(values_[slot]);
}

StatusCode TUPNCalculator::Evaluate(char* expression)
{
    if (expression == nullptr) return kStatusIllegalArgument;
    char* cursor = expression;
    // Tokens are cut off inside the caller's buffer, so it must be writable, and a second run over
    // the same buffer would see only its first token. The stack is not cleared before or after:
    // results stay on it for the caller, and after an error so does whatever the earlier tokens
    // left.
    while (const char* token = NextToken(cursor)) {
        const StatusCode status = EvaluateToken(token);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TUPNCalculator::Duplicate()
{
    // An empty or a full stack is left as it is and reported as ok, so this check hides the error
    // that Push would give for a full one.
    if (stackHeight_ < 1 || stackHeight_ >= kStackSize) return kStatusOk;
    return Push(stack_[stackHeight_ - 1]);
}

StatusCode TUPNCalculator::IfElse()
{
    double condition = 0.0;
    double onTrue = 0.0;
    double onFalse = 0.0;
    // The condition lies on top, then the false value, then the true one: "10 20 1 ifelse" leaves
    // 10, and "10 20 0 ifelse" leaves 20. Values popped before a failure are not put back.
    StatusCode status = Pop(&condition);
    if (status == kStatusOk) status = Pop(&onFalse);
    if (status == kStatusOk) status = Pop(&onTrue);
    if (status != kStatusOk) return status;
    return Push(condition != 0.0 ? onTrue : onFalse);
}

StatusCode TUPNCalculator::ApplyUnary(UnaryFunction function)
{
    double x = 0.0;
    double result = 0.0;
    StatusCode status = Pop(&x);
    if (status == kStatusOk) status = function(x, result);
    if (status != kStatusOk) return status;
    // The pop has just freed a slot, so this push has room. When the function fails, the operand
    // is already gone and nothing replaces it.
    return Push(result);
}

StatusCode TUPNCalculator::ApplyBinary(BinaryFunction function)
{
    double x = 0.0;
    double y = 0.0;
    double result = 0.0;
    // The right-hand operand was pushed last: for "8 2 /" y is 2 and x is 8, giving 4. With a
    // single value on the stack, y is consumed before the second pop fails.
    StatusCode status = Pop(&y);
    if (status == kStatusOk) status = Pop(&x);
    if (status == kStatusOk) status = function(x, y, result);
    if (status != kStatusOk) return status;
    return Push(result);
}

StatusCode TUPNCalculator::PushNumber(const char* token)
{
    double value = 0.0;
    const StatusCode status = UPNReadNumberToken(token, &value);
    if (status != kStatusOk) return status;
    return Push(value);
}

StatusCode TUPNCalculator::EvaluateToken(const char* token)
{
    if (std::strcmp(token, "clear") == 0) {
        ClearStack();
        return kStatusOk;
    }
    if (std::strcmp(token, "pop") == 0) return Pop(nullptr);
    if (std::strcmp(token, "dup") == 0) return Duplicate();
    if (std::strcmp(token, "exch") == 0) return Exch();
    if (std::strcmp(token, "ifelse") == 0) return IfElse();
    if (const UnaryOperator* unary = FindOperator(kUnaryOperators, token)) return ApplyUnary(unary->apply);
    if (const BinaryOperator* binary = FindOperator(kBinaryOperators, token)) return ApplyBinary(binary->apply);
    // By now every built-in word has been ruled out, so an initial letter means a variable, and an
    // unknown name ends the evaluation with kStatusKeywordNotFound. SetVariable accepts names that
    // start otherwise, but a token of that kind goes to the number reader. A lone "-" was matched
    // as an operator above, while "-5" gets this far and is read as a number.
    if (IsAsciiLetter(token[0])) return PushVariable(token);
    return PushNumber(token);
}

const char* UPNGetOperatorList()
{
    // The literal has static lifetime, so callers may keep the pointer and must not free it.
    return "clear, pop, dup, exch, abs, sqrt, pow, exp, log, trunc, min, max, +, -, *, /, ^, <, >, =, ifelse";
}
