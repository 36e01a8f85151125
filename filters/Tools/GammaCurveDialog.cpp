// The gamma test window: line pairs v and (1 - v^gamma)^(1/gamma) average
// one half in linear light, and so does the ellipse's level 0.5^(1/gamma).
#include "filters/Tools/GammaCurveDialog.h"

#include "ui/Windows/Gfx.h"

#include <cmath>
#include <numbers>

namespace {

// Draws a field of line pairs and an ellipse that match in brightness when the chosen gamma is the
// display's. The slider, the pattern box and the channel list each change one member and then
// invalidate the window; the repaint runs DrawTest, which works from those members alone.
// MakeColor puts every level but the fixed black into the chosen channel.
enum : int16_t {
    kItemLines = 2,
    kItemGamma = 3,
    kItemGammaText = 4,
    kItemEllipse = 5,
    kItemPattern = 6,
    kItemChannel = 7,
};

// The slider counts in hundredths, so 100 to 300 stand for gammas of 1.00 to 3.00. The lower limit
// also keeps 1 / gamma_ in DrawTest away from a division by zero.
constexpr int32_t kGammaMin = 100;
constexpr int32_t kGammaMax = 300;

// The fraction is cut, not rounded: 0.5 gives 127.
int32_t Level(double fraction) { return static_cast<int32_t>(255.0 * fraction); }

} // namespace

TGammaCurveDlg::TGammaCurveDlg() { SetDialogNumber(kGammaCurveDialog); }

StatusCode TGammaCurveDlg::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    // Gamma and channel start afresh at each opening, while the pattern setting is kept and shown
    // again.
    gamma_ = 1.0;
    SetTrackbarMin(kItemGamma, kGammaMin);
    SetTrackbarMax(kItemGamma, kGammaMax);
    SetItemValue(kItemGamma, kGammaMin);
    SetItemValue(kItemPattern, pattern_);
    channelChooser_.Attach(this, kItemChannel);
    // The order of the names must follow the kGamma values, because the 1-based selection is
    // stored directly as the channel.
    for (const char* name : {"Gray", "Red", "Green", "Blue"}) channelChooser_.AddItem(name);
    channelChooser_.SetSelection(kGammaGray);
    channel_ = kGammaGray;
    return SetItemTextF(kItemGammaText, "%4.2f", gamma_);
}

StatusCode TGammaCurveDlg::ItemHit(TKelEvent* event, int16_t item)
{
    (void)event;
    switch (item) {
    case kItemGamma:
        gamma_ = GetItemValue(kItemGamma) * 0.01;
        SetItemTextF(kItemGammaText, "%4.2f", gamma_);
        break;
    case kItemPattern:
        pattern_ = pattern_ != 0 ? 0 : 1;
        SetItemValue(kItemPattern, pattern_);
        break;
    case kItemChannel:
        channel_ = channelChooser_.GetSelection();
        break;
    default:
        return kStatusOk;
    }
    // Only the three items above get here; any other returns earlier and causes no repaint.
    return Invalidate();
}

StatusCode TGammaCurveDlg::OnPaint(TKelEvent* event)
{
    const StatusCode status = TDialog::OnPaint(event);
    if (IsOpen()) DrawTest();
    return status;
}

GfxColor TGammaCurveDlg::MakeColor(int32_t level)
{
    // The level is clamped before the cast, as a cast alone would wrap 300 to 44.
    const auto value = static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
    switch (channel_) {
    case kGammaRed:
        return {value, 0, 0};
    case kGammaGreen:
        return {0, value, 0};
    case kGammaBlue:
        return {0, 0, value};
    default:
        return {value, value, value};
    }
}

void TGammaCurveDlg::DrawTest()
{
    SelectPort();
    GfxRect lines;
    GetItemRect(kItemLines, &lines);
    const int32_t n = lines.bottom - lines.top;
    // Rows are drawn in pairs, so with an odd height the last row is left out. A height of 0 skips
    // the loop and with it the division by n.
    for (int32_t i = 0; i + 1 < n; i += 2) {
        GfxColor first{0, 0, 0};
        GfxColor second = MakeColor(255);
        if (pattern_ != 0) {
            // The sine runs through two full waves over the height and is shifted into 0..1, so 1
            // - v^gamma cannot turn negative. At i = 0, v is 0.5; with gamma 2 its partner is the
            // root of 0.75, about 0.866, and the levels are 127 and 220.
            const double v = (std::sin(4.0 * std::numbers::pi * i / n) + 1.0) / 2.0;
            first = MakeColor(Level(v));
            second = MakeColor(Level(std::pow(1.0 - std::pow(v, gamma_), 1.0 / gamma_)));
        }
        const int32_t row = lines.top + i;
        GfxSetForeColor(&first);
        GfxLine(GfxMakePoint(lines.left, row), GfxMakePoint(lines.right - 1, row));
        GfxSetForeColor(&second);
        GfxLine(GfxMakePoint(lines.left, row + 1), GfxMakePoint(lines.right - 1, row + 1));
    }
    GfxRect ellipse;
    GetItemRect(kItemEllipse, &ellipse);
    // At gamma 1.00 this is level 127, at 2.20 it is 186.
    const GfxColor fill = MakeColor(Level(std::pow(0.5, 1.0 / gamma_)));
    GfxSetForeColor(&fill);
    GfxPaintOval(&ellipse);
    // Black is set again so that the ellipse's colour does not carry over into later drawing.
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
}
