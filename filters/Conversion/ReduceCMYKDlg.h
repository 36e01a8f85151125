// TReduceCMYKDlg: re-separates a CMYK document under three ink limits, the
// maximum black, the maximum of the three chromatic inks together and the
// maximum of all four. It borrows the gamut-mapping filter's window and uses
// its first three fields.
#pragma once
#include "filters/GenericFilterDialog.h"

#include <cstdint>

class TReduceCMYKDlg : public TCGenericFilterDialog {
public:
    // MaxK 100, MaxCMY 300, MaxCMYK 400; disabled until OK or "Enable".
    TReduceCMYKDlg();

    StatusCode OnInitDialog() override;
    // MaxK 0 to 100, MaxCMY 0 to 300, MaxCMYK 0 to 400.
    UiNumberRange ParameterRange(int32_t index) const override;
    // A source other than CMYK gives 20703; otherwise the re-separation of
    // the inks limited to 0..100 (20109 for one that is no finite number).
    StatusCode TransformColor(double* values) override;
};

// Constructor for the filter registry.
TFilterDialog* NewReduceCMYKFilter(int32_t command, intptr_t argument);
