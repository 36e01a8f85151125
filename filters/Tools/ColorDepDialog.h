// TColorDepDialog: one channel of one open document plotted against one
// channel of another (or the same) document, one dot per patch, or per pixel
// when both documents are pictures.
#pragma once
#include "colorimetry/Spaces/ColorTypes.h"
#include "ui/Choosers/DocumentChooser.h"
#include "ui/Controls/Controls.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

class THandleColor;

inline constexpr int16_t kColorDepDialog = 816;

class TColorDepDialog : public TDialog {
public:
    TColorDepDialog();

    StatusCode OnInitDialog() override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnResize() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Remember the document of a side and its space, and refill that side's
    // channel list with the space's channel names.
    virtual void SetXData(THandleColor* data);
    virtual void SetYData(THandleColor* data);
    // Plots the chosen channels into item 1.
    virtual void Draw();

    THandleColor* GetXData() const { return xData_; }
    THandleColor* GetYData() const { return yData_; }

private:
    static void RefillChannels(TChooser& chooser, ColorDataType space);
    void PlotPictures(THandleColor* first, THandleColor* second, int32_t x, int32_t y, const GfxRect& plot);
    void PlotPatches(THandleColor* first, THandleColor* second, int32_t x, int32_t y, const GfxRect& plot);

    TChooser xChannels_;           // item 2
    TChooser yChannels_;           // item 3
    TVSDocumentChooser xDocument_; // item 5
    TVSDocumentChooser yDocument_; // item 6
    THandleColor* xData_ = nullptr;
    THandleColor* yData_ = nullptr;
    ColorDataType xSpace_ = 0;
    ColorDataType ySpace_ = 0;
};
