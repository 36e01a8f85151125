// A 36-band spectrum (380 to 730 nm) drawn as bars in the colours of the
// spectrum, with a scale the up-down control zooms and the band under the
// mouse read out.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "ui/Dialogs/Dialog.h"

#include <array>
#include <cstdint>

inline constexpr int16_t kSpectralDisplayDialog = 801;

// The bar colour of band i: the spectrum ramp at t = i / 36.
GfxColor SpectralBandColor(int32_t band);

class TSpectralColorDisplay : public TDialog {
public:
    TSpectralColorDisplay();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnMouseMove(TKelEvent* event) override;
    StatusCode OnResize() override;

    virtual void Draw();
    // Copies 36 values (null clears them) and redraws the plot.
    void SetSpectrum(const double* values);

    // The band read-out of a point in window coordinates.
    void ShowReadout(GfxPoint point);
    double GetScale() const { return scale_; }
    bool BarFitsBelowTop() const { return fitsBelowTop_ != 0; }
    bool BarVisible() const { return barVisible_ != 0; }

private:
    std::array<double, kSpectrumBands> spectrum_{};
    double scale_ = 1.0;
    int32_t fitsBelowTop_ = 1;
    int32_t barVisible_ = 1;
};
