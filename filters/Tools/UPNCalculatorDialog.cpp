// The calculator window: the expression field feeds the shared engine and
// the result field shows the value in four bases.
#include "filters/Tools/UPNCalculatorDialog.h"

#include "foundation/Numerics/Calculator/UPNCalculator.h"
#include "foundation/Numerics/Calculator/UPNNumberToken.h"

#include <cstdio>
#include <string>

namespace {

enum : int16_t {
    kItemOperators = 2,
    kItemExpression = 3,
    kItemResult = 4,
};

constexpr int kFractionDigits = 4;
// A double's binary integer part runs to 1024 digits.
constexpr size_t kNumberText = 1100;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The number a token written with a base prefix stands for, in the engine's
// own notation: "d" before a decimal number marks it as decimal, "h" before
// one in hexadecimal digits as hexadecimal ("h1F" reads as "0x1F"), the
// letters the result line shows the bases with. Any other token is kept.
std::string WithoutBasePrefix(const std::string& token)
{
    if (token.size() < 2 || (token[0] != 'd' && token[0] != 'h')) return token;
    const std::string digits = token.substr(1);
    // A second prefix ("d0x10", "h0x10") is no number of either base.
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return token;
    const std::string number = token[0] == 'h' ? "0x" + digits : digits;
    double value = 0;
    return UPNReadNumberToken(number.c_str(), &value) == kStatusOk ? number : token;
}

// The expression with every prefixed number written the engine's way; the
// separators stay as they were.
std::string ReadBasePrefixes(const char* expression)
{
    std::string result;
    std::string token;
    for (const char* p = expression;; ++p) {
        if (*p != '\0' && !IsSeparator(*p)) {
            token += *p;
            continue;
        }
        result += WithoutBasePrefix(token);
        token.clear();
        if (*p == '\0') break;
        result += *p;
    }
    return result;
}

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
    std::string text = ReadBasePrefixes(expression);
    TUPNCalculator calculator;
    double value = 0;
    StatusCode status = calculator.Evaluate(text.data());
    if (status == kStatusOk) status = calculator.Pop(&value);
    if (status != kStatusOk) return SetItemTextF(kItemResult, "Error: %hd", static_cast<short>(status));
    char texts[4][kNumberText];
    const int bases[4] = {10, 16, 8, 2};
    for (int i = 0; i < 4; ++i) UPNFormatNumber(bases[i], value, kFractionDigits, texts[i], kNumberText);
    return SetItemTextF(kItemResult, "d%11s    h%11s    o%11s    b%11s", texts[0], texts[1], texts[2], texts[3]);
}
