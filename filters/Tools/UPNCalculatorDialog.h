// TUPNCalculatorDialog: a tool window in which the user types a
// reverse-Polish expression and sees its value at once in decimal,
// hexadecimal, octal and binary.
#pragma once
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kUPNCalculatorDialog = 331;

class TUPNCalculatorDialog : public TDialog {
public:
    TUPNCalculatorDialog();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Evaluates the expression with a fresh calculator, so that nothing
    // survives from one keystroke to the next, and writes the top of the
    // stack in four bases, or "Error: <status>", into the result field.
    virtual StatusCode Evaluate();
};
