// The black-curve editor of a separation: a CMYK curve whose C, M and Y are
// the separation's inks along the grey axis, shown for reference, and whose K
// is the black curve, the only channel the user edits.
#pragma once
#include "filters/Separation/GradationDialog.h"
#include "ui/Controls/PlateControl.h"

inline constexpr int16_t kSeparationGradationDialog = 889;

class TSeparationGradationDlg : public TGradationDialog {
public:
    // The caller's curve is copied in and back on OK only.
    TSeparationGradationDlg(int16_t resource, int16_t paneResource, int32_t paneMode, GradationCurve* callerCurve);
    ~TSeparationGradationDlg() override;

    StatusCode OnInitDialog() override;

protected:
    void CurvesAccepted() override;

private:
    GradationCurve* callerCurve_;
    TPlateControl plates_[2];
};
