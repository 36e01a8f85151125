// TCGenericFilterDialog: the base of filters whose settings are a handful of
// numbers typed into edit fields. Up to 30 parameters map to a contiguous
// range of dialog items; an edit re-runs the filter after a quiet second, and
// the "Enable" check box switches the live preview on and off.
#pragma once
#include "filters/FilterDialog.h"

#include <cstdint>

inline constexpr int32_t kGenericFilterParameters = 30;
// The parameter grid with eight fields (items 13 to 20).
inline constexpr int16_t kGenericFilterDialog = 302;

class TCGenericFilterDialog : public TFilterDialog {
public:
    // Dialog 302, items 21 to 36, format "%5.2f", all parameters 0, disabled.
    TCGenericFilterDialog();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // Each field as one number (TDialog::ReadItemNumber) within its
    // ParameterRange; a field that is no number keeps its parameter. When a
    // field then does not show its parameter, WriteParameters shows them
    // all again. Always 0.
    StatusCode ReadParameters() override;
    // The values parameter i may take; the default is any finite number.
    virtual UiNumberRange ParameterRange(int32_t index) const;
    // Every parameter into its field with the format, then the check box.
    virtual StatusCode WriteParameters();

    // The items of parameters 0 and n-1; 20003 (the old range kept) for a
    // reversed range or one of more than 30 items.
    StatusCode SetItemRange(int16_t firstItem, int16_t lastItem);
    int16_t GetFirstItem() const { return firstItem_; }
    int16_t GetLastItem() const { return lastItem_; }
    double GetParameter(int32_t i) const { return i >= 0 && i < kGenericFilterParameters ? parameters_[i] : 0; }
    void SetParameter(int32_t i, double value)
    {
        if (i >= 0 && i < kGenericFilterParameters) parameters_[i] = value;
    }

protected:
    // The WriteParameters of filters whose fields hold text: only the check
    // box. Always 0.
    StatusCode WriteEnableOnly();

    double parameters_[kGenericFilterParameters] = {};
    int16_t firstItem_ = 21;
    int16_t lastItem_ = 36;
    char format_[8] = "%5.2f";
};
