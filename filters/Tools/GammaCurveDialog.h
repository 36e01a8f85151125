// TGammaCurveDlg: the visual gamma test. A field of line pairs whose
// linear-light average is one half surrounds an ellipse filled with the
// level a display of the chosen gamma shows at half intensity; when the
// ellipse blends into the lines, the chosen gamma is the display's.
#pragma once
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"
#include "ui/Windows/UiTypes.h"

#include <cstdint>

inline constexpr int16_t kGammaCurveDialog = 858;

// The channel the test is drawn in.
enum : int32_t { kGammaGray = 1, kGammaRed = 2, kGammaGreen = 3, kGammaBlue = 4 };

class TGammaCurveDlg : public TDialog {
public:
    TGammaCurveDlg();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode OnPaint(TKelEvent* event) override;

    // Draws the line field into item 2 and the ellipse into item 5.
    virtual void DrawTest();
    // A level (0..255) in the chosen channel.
    virtual GfxColor MakeColor(int32_t level);

    double GetGamma() const { return gamma_; }
    bool GetPattern() const { return pattern_ != 0; }
    int32_t GetChannel() const { return channel_; }

private:
    double gamma_ = 1.0;
    int32_t pattern_ = 0;
    int32_t channel_ = kGammaGray;
    TChooser channelChooser_; // item 7
};
