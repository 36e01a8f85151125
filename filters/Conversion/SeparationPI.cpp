// The separation filter: the settings dialog run modally over the document's
// window, then one run that separates every patch.
#include "filters/Conversion/SeparationPI.h"

#include "colorimetry/Separation/SepBlackGeneration.h"
#include "colorimetry/Separation/SepSettings.h"
#include "filters/Separation/SeparationDialog.h"

#include <new>

TSeparationPI::TSeparationPI() : settings_(SepNewSettings())
{
    SepLoadPreset(settings_, 0);
}

TSeparationPI::~TSeparationPI()
{
    if (settingsDialog_ != nullptr) settingsDialog_->Release();
    SepFreeSettings(settings_);
}

StatusCode TSeparationPI::Apply()
{
    if (settingsDialog_ != nullptr) return kStatusOk;
    if (settings_ == nullptr) {
        Close();
        return kStatusOutOfMemory;
    }
    settingsDialog_ = new (std::nothrow) TSeparationDialog(settings_, 2, nullptr);
    if (settingsDialog_ == nullptr) {
        Close();
        return kStatusOutOfMemory;
    }
    // Modal to the document's window only: the other documents stay usable.
    auto* owner = dynamic_cast<TSysDialog*>(LiveLink());
    const StatusCode answer = settingsDialog_->RunModal(0, owner != nullptr ? owner->GetWindow() : nullptr);
    settingsDialog_->Release();
    settingsDialog_ = nullptr;
    if (answer == kStatusOk) {
        // Without a window of its own the filter closes itself after the run.
        return TFilterDialog::Apply();
    }
    // Nothing ran. Detached now, so that the document takes another filter.
    Close();
    return kStatusCancelled;
}

StatusCode TSeparationPI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TFilterDialog::Prepare(record);
    destinationType_ = kColorCMYK;
    if (status == kStatusOk && sourceType_ != kColorCMY) return kStatusIllegalColorType;
    return status;
}

StatusCode TSeparationPI::TransformColor(double* values)
{
    // Inks are percentages of 0 to 100: an ink beyond them (as a conversion
    // into CMY leaves them) separates as its nearest end, never into inks
    // beyond the maxima. One that is no number has no separation: the run
    // refuses the set, as it refuses a result that is no number.
    double inks[3];
    if (!SepLimitInks(3, values, inks)) return kStatusMathOutOfRange;
    double separated[4];
    SepSeparateColor(settings_, inks[0], inks[1], inks[2], separated);
    for (int i = 0; i < 4; ++i) values[i] = separated[i];
    return kStatusOk;
}

TFilterDialog* NewSeparationFilter(int32_t, intptr_t) { return new (std::nothrow) TSeparationPI; }
