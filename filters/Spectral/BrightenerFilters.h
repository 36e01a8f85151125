// Two filters for paper with an optical brightener, driven by the spectrum of
// the paper white on the chart itself. TBrightenerPI turns a spectral
// document into Lab and scales every colour per XYZ axis so that the measured
// white lands on the same white with its bluish brightener cast removed.
// TFluorescencePI keeps the document spectral and predicts every spectrum
// under another light whose UV content the user gives, with a fluorescence
// model fitted to the paper white. Both run when OK is pressed.
#pragma once
#include "colorimetry/Spectra/Spectrum.h"
#include "filters/GenericFilterDialog.h"
#include "filters/Spectral/SpectralSettingsDialog.h"

#include <cstdint>

class THandleColor;

inline constexpr int16_t kBrightenerDialog = 8001;
inline constexpr int16_t kFluorescenceDialog = 8002;

// The relative UV content of the measuring light (illuminant A).
inline constexpr double kMeasuringUVContent = 1.8;

// The fluorescence of one run: the two lights normalised to an absolute Y of
// 1, their UV contents, and the paper's fluorescence strength and measure.
struct FluorescenceModel {
    Spectrum measuringLight{};
    Spectrum targetLight{};
    double measuringUV = kMeasuringUVContent;
    double targetUV = 0;
    double strength = 0;
    double paperMeasure = 0;
};

// The emission shape of the brightener, 380 to 730 nm in 10 nm steps.
extern const Spectrum kFluorescenceEmission;

// Fits the model to the paper white under the target light with the target's
// UV content (1.0 = tungsten). A strength that cannot be computed (a paper
// without red or blue response) is 0: such a paper is only relit. 20003 for
// a target light without luminance, 20703 for null arguments.
StatusCode FluorescenceModelBuild(const Spectrum& paper, const Spectrum& target, double uvContent,
                                  FluorescenceModel* model);
// The light a reflectance sends back under the model's target light: the
// fluorescence the measuring light excited removed, the one the target
// excites added; negative bands become 0.
void FluorescenceModelApply(const FluorescenceModel& model, const Spectrum& reflectance, Spectrum* out);

class TBrightenerPI : public TCGenericFilterDialog {
public:
    TBrightenerPI();
    ~TBrightenerPI() override;

    // Takes a copy of the linked document window's document and its data
    // set: 20001 without a data set.
    StatusCode OnInitDialog() override;
    // "Test" shows whether the white patch has a brightener, "Find White"
    // writes the lightest patch's position into the fields, "Setup" opens
    // the settings.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // The position fields are the only settings; they are read on each run.
    StatusCode ReadParameters() override;
    StatusCode WriteParameters() override;
    // The whole conversion; a failure leaves an empty destination and is the
    // status Run answers, so the run fails and the source comes back.
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
    // Lab through XYZ: black stays, the measured white goes to the corrected one.
    StatusCode TransformColor(double* values) override;

    TSpectral2CIEDialog& Settings() { return *settings_; }
    const double* MeasuredWhite() const { return measuredWhite_; }
    const double* CorrectedWhite() const { return correctedWhite_; }
    StatusCode GetStatus() const { return status_; }

protected:
    TBrightenerPI(int16_t dialog, TSpectral2CIEDialog* settings);
    // The index of the patch at the position fields; -1 outside the layout.
    int32_t WhiteIndex();
    virtual StatusCode MakeDestination(FilterIORecord* record);

    THandleColor* document_ = nullptr; // the linked document as it was opened (owned)
    ColorDataSet* documentSet_ = nullptr;
    TSpectral2CIEDialog* settings_ = nullptr; // owned
    double sourceBlack_[3] = {};
    double measuredWhite_[3] = {};
    double destinationBlack_[3] = {};
    double correctedWhite_[3] = {};
    StatusCode status_ = kStatusOk;
};

class TFluorescencePI : public TBrightenerPI {
public:
    TFluorescencePI();

    // As the brightener's, with a target UV content of 180 %.
    StatusCode OnInitDialog() override;
    TSpectral2CIEDialog2& Settings2() { return *static_cast<TSpectral2CIEDialog2*>(settings_); }

protected:
    // Every spectrum predicted under the settings' light, scaled so that the
    // paper white keeps its luminance. Documents that are not spectral give
    // 20704.
    StatusCode MakeDestination(FilterIORecord* record) override;
};

TFilterDialog* NewBrightenerFilter(int32_t command, intptr_t argument);
TFilterDialog* NewFluorescenceFilter(int32_t command, intptr_t argument);
