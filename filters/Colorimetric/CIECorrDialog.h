// TCCIECorrDialog: corrects the device values of a scanned chart. The
// document goes through a chosen scanner profile to Lab; a smooth model
// fitted from the chart's reference Lab onto those values is evaluated at the
// reference, which keeps what the profile reproduces and drops the patch to
// patch noise of the scan.
#pragma once
#include "colordata/DataSet/DataSet.h"
#include "filters/FilterDialog.h"
#include "foundation/Numerics/Fitting/NumBasis.h"

#include <cstdint>

struct IccMatch;

inline constexpr int16_t kCIECorrDialog = 314;
inline constexpr int16_t kCIECorrBasisCount = 6;

// One fit sample: patch index of the set in the model space ('Kelx'), three
// values. An unreadable patch repeats last (the previous sample's values,
// kColorValueChannels of them, which the caller starts at zero so that an
// unreadable first patch enters the fit as zero, not as stale memory);
// always 0.
StatusCode CIECorrModelSample(ColorDataSet* set, int32_t index, double* last, double* values);

class TCCIECorrDialog : public TFilterDialog {
public:
    TCCIECorrDialog();
    ~TCCIECorrDialog() override;

    StatusCode OnInitDialog() override;
    // "Scanner Profile" (4) replaces the profile (a cancelled choice leaves
    // none) and runs; "Reference CIE" (5) replaces the reference and runs.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // The framework's, with a Lab destination.
    StatusCode Prepare(FilterIORecord* record) override;
    // 20002 without profile or reference; otherwise the copy through the
    // profile, the fit, and the model at every reference colour.
    StatusCode Run(FilterIORecord* record) override;

    bool HasProfile() const { return match_ != nullptr; }
    bool HasReference() const { return reference_ != nullptr; }
    const double* GetCoefficients() const { return coefficients_; }

private:
    void FreeMatch();

    ColorDataSet* reference_ = nullptr;
    IccMatch* match_ = nullptr;
    int16_t basisCount_ = kCIECorrBasisCount;
    int16_t inputDim_ = 3;
    int16_t outputDim_ = 3;
    double coefficients_[3 * kCIECorrBasisCount] = {};
};
