// The CIE correction filter: the profile and reference choices, and the fit
// of the reference onto the profile's reading of the document.
#include "filters/Colorimetric/CIECorrDialog.h"

#include "colordata/DataSet/DataSetChooseAndLoad.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Documents/ColorDocument.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Numerics/Fitting/NumBasisModel.h"
#include "icc/Engine/IccMatch.h"
#include "icc/Transforms/IccConversionSettings.h"

#include <cmath>

namespace {

// Fits a smooth model from a reference chart onto the document as read through a chosen ICC
// profile, then replaces each patch with the model's value at its reference colour. The profile
// and reference buttons each replace one input and call Apply, and Run cancels until both are
// there. Prepare fixes the destination at Lab, the space Run converts its results to. Reference
// and document are paired by patch index alone, so both must list the chart in the same order.
enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemProfile = 4, kItemReference = 5 };
constexpr int16_t kAbsoluteColorimetric = 3;

// Squares the size but keeps the sign: 3 gives 9 and -3 gives -9. A plain square would bend both
// sides of an axis the same way.
double SignedSquare(double v) { return v * std::fabs(v); }
// One linear and one signed square term per axis, with no constant and no cross terms, so the
// model always maps zero to zero. The number of terms must stay kCIECorrBasisCount, which also
// sizes coefficients_ (3 outputs of 6 terms, 18 values).
const NumBasisFunction kBasis[kCIECorrBasisCount] = {
    [](const double* p) { return p[0]; },
    [](const double* p) { return p[1]; },
    [](const double* p) { return p[2]; },
    [](const double* p) { return SignedSquare(p[0]); },
    [](const double* p) { return SignedSquare(p[1]); },
    [](const double* p) { return SignedSquare(p[2]); },
};

// Each side of the fit needs its own instance: with a shared last, an unreadable patch of one set
// would repeat values of the other.
struct Samples {
    ColorDataSet* set;
    double last[kColorValueChannels] = {};
};

StatusCode ModelSample(int sample, double* values, void* user)
{
    auto* samples = static_cast<Samples*>(user);
    return CIECorrModelSample(samples->set, sample, samples->last, values);
}

} // namespace

StatusCode CIECorrModelSample(ColorDataSet* set, int32_t index, double* last, double* values)
{
    ColorValue colour{};
    double model[kColorValueChannels] = {};
    // last changes only when both the read and the conversion succeed, so a failure in either
    // repeats the previous sample.
    if (DataSetGetColorValue(set, index, &colour) == kStatusOk &&
        ColorConvert(DataSetGetColorSpace(set), colour, kColorKelx, model) == kStatusOk) {
        for (int c = 0; c < kColorValueChannels; ++c) last[c] = model[c];
    }
    for (int c = 0; c < 3; ++c) values[c] = last[c];
    return kStatusOk;
}

TCCIECorrDialog::TCCIECorrDialog() { SetDialogNumber(kCIECorrDialog); }

TCCIECorrDialog::~TCCIECorrDialog()
{
    DataSetFree(reference_);
    FreeMatch();
}

void TCCIECorrDialog::FreeMatch()
{
    if (match_ != nullptr) IccFreeMatch(match_);
    match_ = nullptr;
}

StatusCode TCCIECorrDialog::OnInitDialog()
{
    const StatusCode status = TFilterDialog::OnInitDialog();
    if (status == kStatusOk && dialogNumber_ == kCIECorrDialog) SetItemFocus(kItemOk);
    return status;
}

StatusCode TCCIECorrDialog::ItemHit(TKelEvent* event, int16_t item)
{
    (void)event;
    switch (item) {
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemProfile: {
        // Freed before the chooser runs, because the chooser writes to match_ directly and would
        // overwrite the only pointer to the old match.
        FreeMatch();
        const StatusCode status = IccChooseProfileMatch(kColorNone, kColorLab, 0, kAbsoluteColorimetric, &match_);
        if (status != kStatusOk) match_ = nullptr;
        // The filter runs with or without a profile; a run that failed is
        // reported as a failed choice would be.
        const StatusCode applied = Apply();
        // Run answers kStatusCancelled while an input is still to be chosen. That is no error
        // here, so the chooser's own status is returned instead.
        return applied != kStatusOk && applied != kStatusCancelled ? applied : status;
    }
    case kItemReference: {
        DataSetFree(reference_);
        // Cleared before loading, so that a cancelled or failed load cannot leave a pointer to the
        // freed set.
        reference_ = nullptr;
        const StatusCode status = DataSetChooseAndLoad(nullptr, kColorLab, true, false, &reference_);
        if (status != kStatusOk) return status;
        return Apply();
    }
    default: return kStatusOk;
    }
}

StatusCode TCCIECorrDialog::Prepare(FilterIORecord* record)
{
    const StatusCode status = TFilterDialog::Prepare(record);
    if (status == kStatusOk) destinationType_ = kColorLab;
    return status;
}

StatusCode TCCIECorrDialog::Run(FilterIORecord* record)
{
    if (match_ == nullptr || reference_ == nullptr) return kStatusCancelled;
    if (record == nullptr || record->source == nullptr || record->destination == nullptr)
        return kStatusIllegalArgument;
    ColorDataSet* converted = record->destination->GetDataSet();
    // The profile is applied to a copy in the destination, so the source document keeps its
    // values.
    StatusCode status = DataSetCopy(record->source->GetDataSet(), converted);
    if (status == kStatusOk) status = DataSetApplyTransform(converted, match_);
    if (status != kStatusOk) return status;

    Samples input{reference_};
    Samples target{converted};
    // The reference is the model's input and the converted document its target. The fit must
    // finish before the loop below, which overwrites the very set the target samples are read
    // from.
    status = NumFitBasisModel(count_, inputDim_, ModelSample, &input, outputDim_, ModelSample, &target, nullptr,
                              nullptr, basisCount_, kBasis, coefficients_, nullptr, nullptr, nullptr);
    if (status != kStatusOk) return status;

    for (int32_t i = 0; i < count_; ++i) {
        ColorValue reference{};
        // Unlike in the fit, an unreadable reference patch ends the run here instead of repeating
        // its neighbour.
        status = DataSetGetColor(reference_, i, reference.values);
        if (status != kStatusOk) return status;
        double model[kColorValueChannels] = {};
        status = ColorConvert(kColorLab, reference, kColorKelx, model);
        if (status != kStatusOk) return status;
        double fitted[kColorValueChannels] = {};
        status = NumEvalBasisModel(basisCount_, kBasis, coefficients_, inputDim_, model, outputDim_, fitted);
        if (status != kStatusOk) return status;
        ColorValue result{};
        for (int c = 0; c < 3; ++c) result.values[c] = fitted[c];
        double lab[kColorValueChannels] = {};
        status = ColorConvert(kColorKelx, result, destinationType_, lab);
        if (status == kStatusOk) status = DataSetSetColor(converted, i, lab);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}
