// The function plotter: every point evaluates the formula afresh with x set,
// and the first failure freezes the remaining points.
#include "app/FunctionPlotterDialog.h"

#include "foundation/Numerics/Calculator/UPNCalculator.h"
#include "ui/Displays/CurveObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

enum : int16_t {
    kItemFormula = 1,
    kItemUpdate = 2,
    kItemNew = 3,
    kItemFirstX = 5,
    kItemLastX = 6,
    kItemName = 8,
    kItemCount = 9,
};

constexpr size_t kFormulaSize = 1000;

} // namespace

TFunctionPlotterDialog::TFunctionPlotterDialog()
{
    SetDialogNumber(kFunctionPlotterDialog);
    SetFlags(kDlgCloseEnabled);
}

StatusCode TFunctionPlotterDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    SetItemText(kItemFirstX, "0");
    SetItemText(kItemLastX, "1");
    SetItemText(kItemCount, "10");
    return kStatusOk;
}

StatusCode TFunctionPlotterDialog::ItemHit(TKelEvent* event, int16_t item)
{
    (void)event;
    switch (item) {
    case kItemUpdate:
        return Plot(false);
    case kItemNew:
        return Plot(true);
    default:
        return kStatusOk;
    }
}

StatusCode TFunctionPlotterDialog::Plot(bool newCurve)
{
    // The dialog's one reader: a field without a number keeps the default
    // range 0 to 1 and two points, and then shows it. A count is a whole
    // number of at least 2; more than a curve holds is refused.
    double x0 = 0, x1 = 1, count = 2;
    ReadItemNumber(kItemFirstX, UiNumberRange{}, &x0);
    ReadItemNumber(kItemLastX, UiNumberRange{}, &x1);
    ReadItemNumber(kItemCount, UiNumberRange{2, 2147483647.0, true}, &count);
    if (count > kFunctionPlotterMaxPoints) return kStatusIllegalArgument;
    const int n = static_cast<int>(count);
    if (!ItemShowsNumber(kItemFirstX, x0)) SetItemNumber(kItemFirstX, 1, &x0, "%g");
    if (!ItemShowsNumber(kItemLastX, x1)) SetItemNumber(kItemLastX, 1, &x1, "%g");
    if (!ItemShowsNumber(kItemCount, count)) SetItemTextF(kItemCount, "%d", n);

    if (curve_ == nullptr || newCurve) {
        auto* curve = new (std::nothrow) TCurveObject;
        if (curve == nullptr) return kStatusOutOfMemory;
        curve_ = curve;
    }
    char name[kDlgTextLimit] = {};
    GetItemText(kItemName, name, sizeof name);
    curve_->SetName(name[0] != '\0' ? name : "Function Curve");
    curve_->SetCount(n);

    char formula[kFormulaSize] = {};
    GetItemText(kItemFormula, formula, sizeof formula);
    TUPNCalculator calculator;
    StatusCode status = kStatusOk;
    // A point that fails before any value was computed lies at y = 0.
    double y = 0;
    for (int i = 0; i < n; ++i) {
        // Interpolated so that no step leaves the range: its width may not
        // fit a double (-1.7e308 to 1.7e308), its points always do.
        const double x = std::lerp(x0, x1, double(i) / (n - 1));
        if (status == kStatusOk) {
            char expression[kFormulaSize];
            std::memcpy(expression, formula, sizeof expression);
            status = calculator.SetVariable("x", x);
            if (status == kStatusOk) status = calculator.Evaluate(expression);
            double value = 0;
            if (status == kStatusOk) status = calculator.Pop(&value);
            if (status == kStatusOk) y = value;
        }
        curve_->SetPoint(i, x, y);
    }
    curve_->Register();
    curve_->RedrawAllPlots();
    SetItemText(kItemName, curve_->GetName());
    return status;
}
