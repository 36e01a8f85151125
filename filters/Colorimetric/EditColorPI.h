// TEditColorPI: changes lightness, chroma and hue by three sliders (or their
// fields). Colorimetric colours are edited in LCh, device colours in HLS.
#pragma once
#include "filters/GenericFilterDialog.h"

#include <cstdint>

inline constexpr int16_t kEditColorDialog = 319;

class TEditColorPI : public TCGenericFilterDialog {
public:
    // Dialog 319, fields 8 to 10 ("%4.0f"), all changes 0, enabled.
    TEditColorPI();

    StatusCode OnInitDialog() override;
    // A slider's position (stepped by the event's notify code, if any) becomes
    // its row's change, is shown and runs at once, with the values the other
    // fields hold as they stand; other items as the grid.
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    // Each field within its slider's range.
    UiNumberRange ParameterRange(int32_t index) const override;
    // The grid's read, then the sliders follow the fields.
    StatusCode ReadParameters() override;
    // The grid's write, then the sliders.
    StatusCode WriteParameters() override;
    // The status of the conversion into the editing space.
    StatusCode TransformColor(double* values) override;

private:
    void WriteSliders();
};

// One colour's lightness, chroma and hue edit (lightness 0 to 100 scale, the
// hue in degrees), as the filter applies it.
void EditColorLCh(double* L, double* C, double* h, double pL, double pC, double pH);
