// The colour edit filter: the three slider rows and the LCh (or HLS) edit.
#include "filters/Colorimetric/EditColorPI.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "foundation/Objects/KelEvent.h"

#include <cstring>

namespace {

enum : int16_t { kItemFirstField = 8, kItemLastField = 10, kItemFirstSlider = 11, kItemLastSlider = 13 };

// How far one event moves a slider, by its notify code.
int32_t SliderStep(uint32_t notifyCode)
{
    switch (notifyCode) {
    case 2: return -1;
    case 3: return 1;
    case 4: return -10;
    case 5: return 10;
    default: return 0;
    }
}

} // namespace

void EditColorLCh(double* L, double* C, double* h, double pL, double pC, double pH)
{
    // The lightness change bends the tone curve through 0 and 100, so black
    // and white stay where they are.
    *L = *L + (*L - *L * *L / 100) * pL / 100;
    *C = *C * (1 + pC / 100);
    *h = *h + pH;
    if (*h < 0) *h += 360;
    else if (*h >= 360) *h -= 360;
}

TEditColorPI::TEditColorPI()
{
    SetDialogNumber(kEditColorDialog);
    SetItemRange(kItemFirstField, kItemLastField);
    std::strcpy(format_, "%4.0f");
    enabled_ = 1;
}

StatusCode TEditColorPI::OnInitDialog()
{
    SetTrackbarMin(kItemFirstSlider, -100);
    SetTrackbarMax(kItemFirstSlider, 100);
    SetTrackbarMin(kItemFirstSlider + 1, -100);
    SetTrackbarMax(kItemFirstSlider + 1, 100);
    SetTrackbarMin(kItemLastSlider, -180);
    SetTrackbarMax(kItemLastSlider, 180);
    return TCGenericFilterDialog::OnInitDialog();
}

StatusCode TEditColorPI::ItemHit(TKelEvent* event, int16_t item)
{
    if (item < kItemFirstSlider || item > kItemLastSlider) return TCGenericFilterDialog::ItemHit(event, item);
    int32_t position = GetItemValue(item);
    if (event != nullptr) position += SliderStep(event->GetNotifyCode());
    const int32_t lo = GetTrackbarMin(item);
    const int32_t hi = GetTrackbarMax(item);
    if (position < lo) position = lo;
    if (position > hi) position = hi;
    // A value typed into another row a moment ago, before its re-run was
    // due, is taken first: the fields are written from the parameters next.
    ReadParameters();
    parameters_[item - kItemFirstSlider] = position;
    WriteParameters();
    return Apply();
}

UiNumberRange TEditColorPI::ParameterRange(int32_t index) const
{
    // The sliders' ranges: lightness and chroma -100 to 100 %, hue -180 to 180 degrees.
    return index == 2 ? UiNumberRange{-180, 180, false} : UiNumberRange{-100, 100, false};
}

StatusCode TEditColorPI::ReadParameters()
{
    const StatusCode status = TCGenericFilterDialog::ReadParameters();
    WriteSliders();
    return status;
}

StatusCode TEditColorPI::WriteParameters()
{
    const StatusCode status = TCGenericFilterDialog::WriteParameters();
    WriteSliders();
    return status;
}

void TEditColorPI::WriteSliders()
{
    for (int16_t i = 0; i < 3; ++i)
        SetItemValue(static_cast<int16_t>(kItemFirstSlider + i), static_cast<int32_t>(parameters_[i]));
}

StatusCode TEditColorPI::TransformColor(double* values)
{
    if (ColorIsColorimetric(sourceType_) != 0) {
        double lch[3] = {};
        const StatusCode status = ColorConvertCIE(sourceType_, values, kColorLCh, lch);
        EditColorLCh(&lch[0], &lch[1], &lch[2], parameters_[0], parameters_[1], parameters_[2]);
        ColorConvertCIE(kColorLCh, lch, destinationType_, values);
        return status;
    }
    ColorValue colour{};
    colour.type = sourceType_;
    for (int c = 0; c < kColorValueChannels; ++c) colour.values[c] = values[c];
    double hls[kColorValueChannels] = {};
    const StatusCode status = ColorConvert(sourceType_, colour, kColorHLS, hls);
    // HLS holds hue, lightness, saturation; the saturation stands for chroma.
    EditColorLCh(&hls[1], &hls[2], &hls[0], parameters_[0], parameters_[1], parameters_[2]);
    ColorValue edited{};
    edited.type = kColorHLS;
    for (int c = 0; c < 3; ++c) edited.values[c] = hls[c];
    ColorConvert(kColorHLS, edited, destinationType_, values);
    return status;
}
