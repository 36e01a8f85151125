// The spectral bar display.
#include "ui/Displays/SpectralColorDisplay.h"

#include "colorimetry/Pixels/PixelEncoding.h"
#include "foundation/Numerics/Arithmetic/NumCheckedInt.h"
#include "ui/Windows/Gfx.h"

#include <algorithm>
#include <cmath>

namespace {

enum : int16_t { kItemPlot = 1, kItemUpDown = 2, kItemScale = 3, kItemBand = 4 };

struct RampStop {
    double t;
    double rgb[3];
};
// The stops must stay in rising order of t with no two equal: SpectralBandColor takes the first
// stop not below its t and divides by the distance to the stop before.
constexpr RampStop kRamp[] = {
    {0.0, {102, 0, 102}}, {0.2, {0, 0, 255}},   {0.31, {0, 255, 255}}, {0.46, {0, 255, 0}},
    {0.57, {255, 255, 0}}, {0.75, {255, 0, 0}}, {1.0, {102, 0, 0}},
};

} // namespace

GfxColor SpectralBandColor(int32_t band)
{
    const double t = band / 36.0;
    double rgb[kColorValueChannels] = {};
    for (size_t s = 1; s < std::size(kRamp); ++s) {
        // Band 9 has t = 0.25, so the stop at 0.2 is passed over and the one at 0.31 ends the
        // search; f = 0.05 / 0.11 = 0.45 gives about (0, 116, 255). The second condition makes the
        // last segment take whatever lies beyond the final stop.
        if (t > kRamp[s].t && s + 1 < std::size(kRamp)) continue;
        const double f = (t - kRamp[s - 1].t) / (kRamp[s].t - kRamp[s - 1].t);
        for (int c = 0; c < 3; ++c) rgb[c] = kRamp[s - 1].rgb[c] + f * (kRamp[s].rgb[c] - kRamp[s - 1].rgb[c]);
        break;
    }
    uint8_t bytes[kColorValueChannels] = {};
    ColorEncode8(kColorRGB, rgb, bytes);
    return GfxColor{bytes[0], bytes[1], bytes[2]};
}

TSpectralColorDisplay::TSpectralColorDisplay()
{
    SetDialogNumber(kSpectralDisplayDialog);
    AddFlags(0x1220);
    LaysOutItsItems();
}

StatusCode TSpectralColorDisplay::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    SetMouseEvents(true);
    SetItemText(kItemScale, "1.0");
    SetItemText(kItemBand, "");
    return status;
}

void TSpectralColorDisplay::SetSpectrum(const double* values)
{
    // The old values are kept for the comparison below: setting an equal spectrum again leaves the
    // read-out standing.
    const std::array<double, kSpectrumBands> before = spectrum_;
    if (values != nullptr)
        std::copy(values, values + kSpectrumBands, spectrum_.begin());
    else
        spectrum_.fill(0.0);
    // A closed window keeps the new values, and its first Draw after opening shows them.
    if (!IsOpen()) return;
    // The band read-out under the mouse told of the spectrum shown before.
    if (spectrum_ != before) SetItemText(kItemBand, "");
    InvalidateItem(kItemPlot);
}

void TSpectralColorDisplay::Draw()
{
    if (!IsOpen()) return;
    GfxSetPort(window_);
    GfxRect plot{};
    GetItemRect(kItemPlot, &plot);
    const GfxColor background = GetBackColor();
    GfxColor oldBack;
    // The port's background colour is borrowed for the erase alone and put back straight after.
    GfxGetBackColor(&oldBack);
    GfxSetBackColor(&background);
    GfxEraseRect(&plot);
    GfxSetBackColor(&oldBack);
    const GfxColor grey{128, 128, 128};
    GfxSetForeColor(&grey);
    GfxFrameRect(&plot);
    // The bars are laid out two pixels inside the frame, so they do not paint over it.
    GfxInsetRect(&plot, 2, 2);
    // Both flags are worked out afresh from the bars of this pass; ItemHit reads them to decide
    // whether another zoom step is allowed.
    fitsBelowTop_ = 0;
    barVisible_ = 0;
    const double w = plot.right - plot.left, h = plot.bottom - plot.top;
    for (int32_t i = 0; i < kSpectrumBands; ++i) {
        const GfxColor color = SpectralBandColor(i);
        // At scale 1 a value of 1.0 fills nine tenths of the height: in a plot 200 high, 0.5 makes
        // a bar of 90 pixels.
        const double f = plot.bottom - scale_ * h * spectrum_[size_t(i)] * 0.9;
        // Only a bar that a larger scale makes taller lets the zoom grow: a
        // spectrum of zeros would otherwise be enlarged until the scale is
        // no number.
        if (f > plot.top && spectrum_[size_t(i)] > 0) fitsBelowTop_ = 1;
        // The order of the arguments matters: std::max returns its first one when the comparison
        // fails, so a value that is no number passes through to the fallback below instead of
        // becoming a full-height bar.
        const double top = std::max(f, double(plot.top));
        if (top < plot.bottom - 1) barVisible_ = 1;
        GfxRect bar{};
        // Both edges come from the same formula with i and i + 1, so neighbours share an edge and
        // rounding leaves no gap. With w = 100 band 0 spans 0 to 2 and band 1 spans 2 to 5.
        bar.left = int16_t(plot.left + std::trunc(w * i / 36));
        bar.right = int16_t(plot.left + std::trunc(w * (i + 1) / 36));
        // A band that is no number has no bar.
        bar.top = NumClampedInt<int16_t>(top, -30000, plot.bottom).value_or(plot.bottom);
        bar.bottom = plot.bottom;
        GfxSetForeColor(&color);
        if (bar.top < bar.bottom) GfxFillRect(&bar);
    }
    // This is the height of a value of 1.0. The line is left out once scale_ * 0.9 reaches 1, so
    // it shows at scale 1 but no longer at 1.25.
    const double full = plot.bottom - h * scale_ * 0.9;
    if (full > plot.top) {
        GfxSetForeColor(&grey);
        GfxSetPenStyle(3);
        GfxLine(GfxMakePoint(plot.left, int32_t(full)), GfxMakePoint(plot.right, int32_t(full)));
    }
    // Pen style and colour are port state; they are reset so that later drawing does not inherit
    // those of the line.
    GfxSetPenStyle(1);
    const GfxColor black{};
    GfxSetForeColor(&black);
    ValidateItem(kItemPlot);
}

StatusCode TSpectralColorDisplay::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    Draw();
    return status;
}

StatusCode TSpectralColorDisplay::ItemHit(TKelEvent* event, int16_t item)
{
    if (item != kItemUpDown) return TDialog::ItemHit(event, item);
    const uint32_t code = event != nullptr ? event->GetNotifyCode() : 0;
    // The factors 1.25 and 0.8 are reciprocal, so one step each way returns to the same scale. A
    // step that its flag forbids falls through to the plain return and redraws nothing.
    if (code == kKelNotifySpinDown && fitsBelowTop_ != 0)
        scale_ *= 1.25;
    else if (code == kKelNotifySpinUp && barVisible_ != 0)
        scale_ *= 0.8;
    else
        return kStatusOk;
    SetItemTextF(kItemScale, "%.2f", scale_);
    // Drawing at once also refreshes the two flags, so the next click is judged by the new scale.
    Draw();
    return kStatusOk;
}

StatusCode TSpectralColorDisplay::OnMouseMove(TKelEvent* event)
{
    ShowReadout(GlobalToLocal(event != nullptr ? event->GetMouse() : 0));
    return kStatusOk;
}

void TSpectralColorDisplay::ShowReadout(GfxPoint point)
{
    GfxRect plot{};
    GetItemRect(kItemPlot, &plot);
    const int32_t x = GfxPointH(point), y = GfxPointV(point);
    // Outside the plot the last read-out stays. The test also guarantees a width of at least 1 for
    // the division below.
    if (!(x >= plot.left && x < plot.right && y >= plot.top && y < plot.bottom)) return;
    const int32_t width = plot.right - plot.left;
    // In a plot 360 wide, a point 95 pixels from the left gives 95 * 36 / 360 = 9, the tenth band,
    // shown as 470nm.
    const int32_t band = std::clamp<int32_t>((x - plot.left) * 36 / width, 0, kSpectrumBands - 1);
    SetItemTextF(kItemBand, "%dnm: %.1f%%", kSpectrumFirstNm + kSpectrumStepNm * band,
                 100.0 * spectrum_[size_t(band)]);
}

StatusCode TSpectralColorDisplay::OnResize()
{
    StretchItem(kItemPlot, 3);
    MoveItem(kItemUpDown, 1);
    MoveItem(kItemScale, 1);
    return TDialog::OnResize();
}
