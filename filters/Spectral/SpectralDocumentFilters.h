// Two filters that make spectral documents. TCNormalizeEmissionPI scales
// every spectrum of a spectral document to a luminance of 100 (no window: it
// runs once and goes away). TColor2SpectralPI makes a 36-band spectrum for
// every colour: colorimetric colours by one of three reconstructions, device
// colours by mixing per-channel device spectra.
#pragma once
#include "filters/FilterDialog.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

inline constexpr int16_t kColor2SpectralDialog = 864;
// The device spectra, one per channel in channel order, in the program folder.
inline constexpr char kDeviceSpectraFile[] = "DeviceSpectra.txt";

// The reconstruction methods of colorimetric colours, 1-based as listed.
enum : int16_t { kSpectralMethodDefault = 1, kSpectralMethodBlock = 2, kSpectralMethodDevice = 3 };

class TCNormalizeEmissionPI : public TFilterDialog {
public:
    // Non-spectral documents give 20704. A spectrum whose luminance is 0
    // cannot be scaled and stays as it is; the first failing patch's status
    // is the result.
    StatusCode Run(FilterIORecord* record) override;
};

class TColor2SpectralPI : public TFilterDialog {
public:
    TColor2SpectralPI();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // An empty spectral document of the source's size; patch names are not
    // copied.
    StatusCode CreateDestination(FilterIORecord* record) override;
    StatusCode Run(FilterIORecord* record) override;
    // Device colours: the device spectra of "DeviceSpectra.txt" (block
    // spectra for CMY and CMYK, which need no file) mixed per patch.
    virtual StatusCode DeviceColorToSpectra(FilterIORecord* record);

    int16_t GetMethod() const { return method_; }
    TChooser& MethodChooser() { return methodChooser_; }

private:
    StatusCode ColorimetricToSpectra(FilterIORecord* record);

    TChooser methodChooser_;
    int16_t method_ = kSpectralMethodDefault;
};

// The spectrum of a device colour: each channel scaled to 0..1 over its
// range; RGB mixes the channel spectra additively, every other space
// multiplicatively (the product of S_i^x_i, from 1.0 in every band).
// spectra holds one spectrum per channel. 20703 for null arguments.
StatusCode DeviceColorToSpectrum(ColorDataType type, const Spectrum* spectra, const double* colour, Spectrum* out);
// The block spectra of cyan, magenta, yellow and black for CMY and CMYK.
void SpectralBlockSpectra(Spectrum* spectra);

TFilterDialog* NewNormalizeEmissionFilter(int32_t command, intptr_t argument);
TFilterDialog* NewColor2SpectralFilter(int32_t command, intptr_t argument);
