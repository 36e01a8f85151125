// TSpectral2CIEPI: turns a document of 36-band spectra into XYZ under an
// illuminant and an observer that the user picks, optionally adapted from the
// illuminant's white to the D50 reference white. Every change of a list runs
// the filter at once; OK keeps the last result, Cancel restores the source.
#pragma once
#include "filters/FilterDialog.h"
#include "ui/Choosers/LightSourceChooser.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

inline constexpr int16_t kSpectral2CIEDialog = 310;

// The entries of the adaptation list, 1-based.
enum : int32_t { kSpectralAdaptNone = 1, kSpectralAdaptScaling = 2, kSpectralAdaptCAT02 = 3 };

class TSpectral2CIEPI : public TFilterDialog {
public:
    TSpectral2CIEPI();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // The dropped file's light sources join the illuminant list and the
    // filter runs with the new selection.
    StatusCode HandleDroppedFile(TKelEvent* event, const char* path) override;
    // Remembers the illuminant list's selection.
    virtual StatusCode WriteParameters();
    // The whole conversion: the source's spectra to XYZ, then the adaptation.
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    TIlluminationChooser& IlluminantChooser() { return illuminantChooser_; }
    TObserverAngleChooser& ObserverChooser() { return observerChooser_; }
    TChooser& AdaptationChooser() { return adaptationChooser_; }

private:
    TIlluminationChooser illuminantChooser_{true};
    TObserverAngleChooser observerChooser_;
    TChooser adaptationChooser_;
    int16_t rememberedIlluminant_ = 1;
};

// Per-axis scaling of a set's colours so that the white of a reflectance of
// 1.0 under the illuminant lands on the D50 reference white. A component
// whose illuminant white is about zero stays as it is.
StatusCode SpectralScaleToD50(ColorDataSet* set, const Spectrum& illuminant, const SpectralObserver* observer);
// Full CAT02 adaptation of a set's colours from the illuminant's white to the
// D50 reference white.
StatusCode SpectralAdaptCAT02ToD50(ColorDataSet* set, const Spectrum& illuminant,
                                   const SpectralObserver* observer);

TFilterDialog* NewSpectral2CIEFilter(int32_t command, intptr_t argument);
