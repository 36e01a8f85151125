// TFunctionPlotterDialog: samples a reverse-Polish formula in x over a range
// and turns the samples into a named curve of the global curve list, so
// that every open graph window shows it.
#pragma once
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

class TCurveObject;

inline constexpr int16_t kFunctionPlotterDialog = 887;
// More points than this are refused (20003) rather than allocated.
inline constexpr int32_t kFunctionPlotterMaxPoints = 100000;

class TFunctionPlotterDialog : public TDialog {
public:
    TFunctionPlotterDialog();
    // The curves stay in the curve list.
    ~TFunctionPlotterDialog() override = default;

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Plots into the current curve, or into a new one with the flag set or
    // before the first plot; the first failing point's status.
    virtual StatusCode Plot(bool newCurve);

    TCurveObject* GetCurve() const { return curve_; }

private:
    TCurveObject* curve_ = nullptr;
};
