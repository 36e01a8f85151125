// The test filter of the filter framework.
#include "support/TestGridFilter.h"

namespace {

// In the order of parameters_[0] to parameters_[5], so a label's index is also its parameter's
// index.
const char* const kLabels[] = {"White L*", "White a*", "White b*", "Black L*", "Black a*", "Black b*"};

} // namespace

TestGridFilter::TestGridFilter(const TestFilterSwitches& switches) : switches(switches)
{
    SetItemRange(13, 20);
    // Set before UpdateTrafo below, which reads it as the white L*.
    parameters_[0] = 100;
    if (switches.noWindow) SetDialogNumber(0);
    formulas_.SetSrcSpace(kColorLab);
    formulas_.SetDstSpace(kColorLab);
    // L* - 1, except that L* above 90 has no square root of 90 - L*.
    formulas_.GetUPNTrafo()->SetFormula(0, "90 L - sqrt 0 * L + 1 -");
    formulas_.GetUPNTrafo()->SetFormula(1, "a");
    formulas_.GetUPNTrafo()->SetFormula(2, "b");
    UpdateTrafo();
}

StatusCode TestGridFilter::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    // Labels go to items 5 to 10: "White L*" to 5, "Black b*" to 10.
    for (int16_t i = 0; i < 6; ++i) SetItemText(static_cast<int16_t>(5 + i), kLabels[i]);
    return status;
}

StatusCode TestGridFilter::ReadParameters()
{
    // A filter without a window has no fields to read.
    if (!switches.noWindow) TCGenericFilterDialog::ReadParameters();
    // Runs without a window too, so parameters set directly in the code reach blackWhite_.
    UpdateTrafo();
    return kStatusOk;
}

void TestGridFilter::UpdateTrafo()
{
    LTColor white, black;
    white.SetColorVarArgs(kColorLab, {parameters_[0], parameters_[1], parameters_[2]});
    black.SetColorVarArgs(kColorLab, {parameters_[3], parameters_[4], parameters_[5]});
    blackWhite_.SetDstWhite(white);
    blackWhite_.SetDstBlack(black);
}

// The clock, onPatch and both counters come before the failure check, so the failing patch is
// timed and counted too: with patches taken in order from 0, failAtPatch 3 leaves patches at 4.
StatusCode TestGridFilter::TransformColor(double* values)
{
    if (switches.clock != nullptr) switches.clock->now += switches.clockStepMs;
    if (switches.onPatch) switches.onPatch(currentIndex_);
    if (currentIndex_ == 0) ++runs;
    ++patches;
    if (currentIndex_ == switches.failAtPatch) return switches.failStatus;
    return TCGenericFilterDialog::TransformColor(values);
}

// noTransform wins when both switches are set. The filter keeps ownership of the transform it
// answers.
LTColorTrafo* TestGridFilter::GetTrafo()
{
    if (switches.noTransform) return nullptr;
    if (switches.formulaRefusesOne) return &formulas_;
    return &blackWhite_;
}
