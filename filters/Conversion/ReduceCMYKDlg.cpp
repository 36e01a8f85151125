// The ink-limit filter: three numbers in the gamut-mapping window, each
// patch re-separated under them.
#include "filters/Conversion/ReduceCMYKDlg.h"

#include "colorimetry/Separation/SepBlackGeneration.h"
#include "filters/Colorimetric/GamutMapDialog.h"

#include <new>

namespace {

enum : int16_t {
    kItemFirstLabel = 5,
    kItemFirstField = 21,
    kItemTarget = 37,
    kItemMethod = 38,
    kItemMethodLabel = 39,
    kItemDeviceValues = 40,
    kItemReference = 41,
};
enum : int32_t { kMaxK = 0, kMaxCMY = 1, kMaxCMYK = 2 };

constexpr const char* kLabels[3] = {"MaxK", "MaxCMY", "MaxCMYK"};
constexpr const char* kTitle = "Reduce CMYK";

} // namespace

TReduceCMYKDlg::TReduceCMYKDlg()
{
    SetDialogNumber(kGamutMapDialog);
    parameters_[kMaxK] = 100;
    parameters_[kMaxCMY] = 300;
    parameters_[kMaxCMYK] = 400;
}

StatusCode TReduceCMYKDlg::OnInitDialog()
{
    const StatusCode status = TCGenericFilterDialog::OnInitDialog();
    if (status != kStatusOk || dialogNumber_ != kGamutMapDialog) return status;
    for (int16_t i = 0; i < 3; ++i) SetItemText(static_cast<int16_t>(kItemFirstLabel + i), kLabels[i]);
    // The borrowed window shows only what this filter uses: its own title,
    // its three limits, "Enable", OK and Cancel.
    SetTitle(kTitle);
    for (int16_t item : {kItemMethodLabel, kItemMethod, kItemTarget, kItemDeviceValues, kItemReference})
        SetItemVisible(item, false);
    for (int16_t i = 3; i < 16; ++i) {
        SetItemVisible(static_cast<int16_t>(kItemFirstLabel + i), false);
        SetItemVisible(static_cast<int16_t>(kItemFirstField + i), false);
    }
    return kStatusOk;
}

UiNumberRange TReduceCMYKDlg::ParameterRange(int32_t index) const
{
    // Ink limits in percent: one ink, three inks, four inks.
    switch (index) {
    case kMaxK: return {0, 100, false};
    case kMaxCMY: return {0, 300, false};
    case kMaxCMYK: return {0, 400, false};
    default: return TCGenericFilterDialog::ParameterRange(index);
    }
}

StatusCode TReduceCMYKDlg::TransformColor(double* values)
{
    if (sourceType_ != kColorCMYK) return kStatusColorIllegalArgument;
    // The inks as the separation takes them: limited to 0..100, refused
    // when one is no number.
    double inks[4];
    if (!SepLimitInks(4, values, inks)) return kStatusMathOutOfRange;
    double reduced[4];
    SepReduceCmyk(inks[0], inks[1], inks[2], inks[3], parameters_[kMaxK], parameters_[kMaxCMY],
                  parameters_[kMaxCMYK], reduced);
    for (int i = 0; i < 4; ++i) values[i] = reduced[i];
    return kStatusOk;
}

TFilterDialog* NewReduceCMYKFilter(int32_t, intptr_t) { return new (std::nothrow) TReduceCMYKDlg; }
