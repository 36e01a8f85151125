// TCameraPI: simulates a camera. Each reflectance spectrum is lit by an
// illumination, seen through three spectral sensitivities, multiplied by
// per-channel gains, clipped to 0..255 and gamma-encoded into RGB. Lights and
// sensitivities come from built-in tables and from two data files beside the
// program, which every camera dialog reads again when it opens.
#pragma once
#include "colorimetry/Spectra/Spectrum.h"
#include "filters/FilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstddef>
#include <cstdint>

inline constexpr int16_t kCameraDialog = 866;
inline constexpr char kIlluminationsFile[] = "Illuminations.txt";
inline constexpr char kSpectralFiltersFile[] = "SpectralFilters.txt";
// The built-in entries that open the two lists.
inline constexpr int32_t kCameraBuiltInIlluminations = 10;
inline constexpr int32_t kCameraBuiltInFilters = 3;

struct CameraModel {
    Spectrum illumination = kIlluminantD50;
    Spectrum sensitivities[3];
    double gains[3] = {3, 3, 3};
    double gammas[3] = {2, 2, 2};
    CameraModel();
};

// The response of the camera to a reflectance: RGB 0..255. 20003 when the
// illumination seen through the green curve is 0 or a gamma is not above 0
// (the output is then left as it was).
StatusCode CameraResponse(const CameraModel& model, const Spectrum& spectrum, double* rgb);
// Gains that make a perfect white give 255 in every channel. 20003 when a
// channel does not respond to it (the gains stay).
StatusCode CameraCalibrateGains(CameraModel* model);

// The shared lists: names and spectra of the illuminations (built-ins then
// "Illuminations.txt"), names and curves of the filters (observers then
// triples of "SpectralFilters.txt"). Out of range: an empty name, 20003.
void CameraIlluminationName(int32_t index, char* buffer, size_t size);
StatusCode CameraIlluminationSpectrum(int32_t index, Spectrum* out);
int32_t CameraIlluminationCount();
void CameraFilterName(int32_t index, char* buffer, size_t size);
StatusCode CameraFilterCurves(int32_t index, Spectrum* red, Spectrum* green, Spectrum* blue);
int32_t CameraFilterCount();
// Reads both data files again; a file that cannot be read leaves the set
// loaded before.
void CameraLoadDataFiles();

class TCameraPI : public TFilterDialog {
public:
    TCameraPI();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // Shows the selections, the gains and the gammas.
    virtual StatusCode WriteParameters();
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
    StatusCode AfterRun(FilterIORecord* record) override;

    const CameraModel& Model() const { return model_; }
    TChooser& IlluminationChooser() { return illuminationChooser_; }
    TChooser& FilterChooser() { return filterChooser_; }

private:
    // The gains (unless they are calibrated) and the gammas as the fields
    // show them; a field that is not three numbers shows the model's again.
    void ReadTypedFields();
    void CalibrateIfNormalizing();

    int32_t illuminationIndex_ = 0;
    int16_t filterIndex_ = 0;
    CameraModel model_;
    TChooser illuminationChooser_;
    TChooser filterChooser_;
    int32_t normalize_ = 0;
};

TFilterDialog* NewCameraFilter(int32_t command, intptr_t argument);
