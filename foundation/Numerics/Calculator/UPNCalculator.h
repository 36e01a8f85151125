// The reverse-Polish calculator: formulas over doubles on a 32-entry stack,
// with up to 100 named variables set by the caller. Formula transforms, the
// function plotter and the calculator tool share it and its number formatter.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>

class TUPNCalculator {
public:
    static constexpr int kStackSize = 32;
    static constexpr int kMaxVariables = 100;
    static constexpr int kMaxNameLength = 10;

    TUPNCalculator();

    void ClearStack();
    // Empties the stack and forgets every variable; answers 0.
    StatusCode Reset();
    // 21002 when the stack already holds 32 values.
    StatusCode Push(double value);
    // 20003 on an empty stack; value may be null to drop the top value.
    StatusCode Pop(double* value);
    // Two or more values: the top two change places; exactly one: it is
    // removed; none: nothing. Always 0.
    StatusCode Exch();
    // Defines or replaces a variable (names compare byte for byte, the empty
    // name included). 20215 for a name above 10 characters or a 101st name.
    StatusCode SetVariable(const char* name, double value);
    // Evaluates the blank-separated tokens of the text, which is cut into
    // tokens in place. The result stays on the stack; the first failing token
    // ends the evaluation with its status (20003 underflow or bad number,
    // 20101 domain error, 20202 unknown variable, 21002 overflow).
    StatusCode Evaluate(char* expression);

private:
    using UnaryFunction = StatusCode (*)(double x, double& result);
    using BinaryFunction = StatusCode (*)(double x, double y, double& result);

    StatusCode EvaluateToken(const char* token);
    StatusCode Duplicate();
    StatusCode IfElse();
    StatusCode ApplyUnary(UnaryFunction function);
    StatusCode ApplyBinary(BinaryFunction function);
    StatusCode PushNumber(const char* token);
    StatusCode PushVariable(const char* name);
    int FindVariable(const char* name) const;

    int16_t stackHeight_ = 0;
    double stack_[kStackSize] = {};
    char names_[kMaxVariables][kMaxNameLength + 1] = {};
    double values_[kMaxVariables] = {};
    int32_t variableCount_ = 0;
};

// The operators for the calculator's help text.
const char* UPNGetOperatorList();

// Writes value in base (2 to 36): the truncated integer part of |value|
// (digits above 9 as A, B, ...), a leading "-" for a negative value, "." and
// exactly fractionDigits further digits, each truncated. Infinities and NaN
// are written "inf", "-inf" and "nan". The text, with its terminating zero,
// must fit in bufferSize bytes; otherwise, and for a base outside 2..36, the
// buffer holds the empty text. Answers the buffer.
char* UPNFormatNumber(int base, double value, int fractionDigits, char* buffer, size_t bufferSize);
