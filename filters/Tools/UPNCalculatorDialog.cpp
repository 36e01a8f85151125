// The calculator window: the expression field feeds the shared engine and
// the result field shows the value in four bases.
#include "filters/Tools/UPNCalculatorDialog.h"

#include "foundation/Numerics/Calculator/UPNCalculator.h"

#include <cstdio>

namespace {

enum : int16_t {
    kItemOperators = 2,
    kItemExpression = 3,
    kItemResult = 4,
};

constexpr int kFractionDigits = 4;
// A double's binary integer part runs to 1024 digits.
constexpr size_t kNumberText = 1100;

} // namespace

TUPNCalculatorDialog::TUPNCalculatorDialog() { SetDialogNumber(kUPNCalculatorDialog); }

StatusCode TUPNCalculatorDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk || dialogNumber_ != kUPNCalculatorDialog) return status;
    SetItemText(kItemOperators, UPNGetOperatorList());
    SetItemText(kItemExpression, "d10 h10 *");
    Evaluate();
    SetItemFocus(kItemExpression);
    SelectItemText(kItemExpression, 0, 999);
    return kStatusOk;
}

StatusCode TUPNCalculatorDialog::ItemHit(TKelEvent* event, int16_t item)
{
    (void)event;
    return item == kItemExpression ? Evaluate() : StatusCode{kStatusOk};
}

StatusCode TUPNCalculatorDialog::Evaluate()
{
    char expression[kDlgTextLimit] = {};
    GetItemText(kItemExpression, expression, sizeof expression);
    if (expression[0] == '\0') return SetItemText(kItemResult, "");
    TUPNCalculator calculator;
    double value = 0;
    StatusCode status = calculator.Evaluate(expression);
    if (status == kStatusOk) status = calculator.Pop(&value);
    if (status != kStatusOk) return SetItemTextF(kItemResult, "Error: %hd", static_cast<short>(status));
    char texts[4][kNumberText];
    const int bases[4] = {10, 16, 8, 2};
    for (int i = 0; i < 4; ++i) UPNFormatNumber(bases[i], value, kFractionDigits, texts[i], kNumberText);
    return SetItemTextF(kItemResult, "d%11s    h%11s    o%11s    b%11s", texts[0], texts[1], texts[2], texts[3]);
}
