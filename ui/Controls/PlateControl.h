// Printing plates: a tinted picture with a bevel and a drop shadow drawn
// behind a dialog item, on which a printing unit's controls sit. The frame is
// made of nine picture parts per set ("Shadow1".."Shadow9" for the shadow,
// "Plate1".."Plate9" for the bevel): 1 bottom, 2 right, 3 top and 4 left edge
// strips, then the bottom-left, bottom-right, top-right and top-left corners,
// and 9 the top-left corner of a numbered plate. The strips' thickness is the
// frame margin on that side.
#pragma once
#include "imageio/ImageBuffer.h"
#include "ui/Controls/Controls.h"

#include <cstdint>

class TDialog;

// The GUI setting that overrides the plate colour.
inline constexpr char kPlateColorSetting[] = "PlattenBackground";

class TPlateControl : public TLightweightControl {
public:
    TPlateControl();

    // AttachEx with the grow flag set.
    StatusCode Attach(TSysDialog* dialog, int16_t item) override;
    // Attaches; grows the item by the frame margins unless told not to; the
    // buttons, labels and trackbars lying wholly on the plate take its colour.
    virtual StatusCode AttachEx(TSysDialog* dialog, int16_t item, bool grow);
    StatusCode SetColor(const GfxColor* color) override;
    // The GUI setting "PlattenBackground", the stored plate colour by default.
    GfxColor GetColor() override;
    StatusCode Draw() override;
    virtual StatusCode SetPlateNumber(int32_t number);

    void SetNoGrow(bool on) { noGrow_ = on ? 1 : 0; }
    int32_t GetPlateNumber() const { return plateNumber_; }

protected:
    uint32_t noGrow_ = 0;
    GfxColor plateColor_{212, 208, 200};
    int32_t plateNumber_ = 1;
};

// Loads the 18 pictures once for the program; 0 on later calls, else the
// status of the last picture that failed.
StatusCode PlateLoadBitmaps();
// Grows a plate's content rectangle by the four frame margins.
void PlateOuterRect(GfxRect* rect);
// A new 8-bit RGB picture of the base's size: the base's grey tinted with
// colour a, except where the overlay (aligned to the base's right edge when
// alignRight, else its left; to the bottom when alignBottom, else the top)
// has an opaque pixel, tinted with colour b at a gain of 1.25. Overlay pixels
// with R = 0, G = 250 or B = 0 are transparent. 20003 for a missing base or a
// picture that is not 8-bit, 21002 without memory.
StatusCode PlateColorize(const ImageBuffer* base, const ImageBuffer* overlay, ImageBuffer** out, const GfxColor* a,
                         const GfxColor* b, bool alignRight, bool alignBottom);
// Draws a whole plate frame into the rectangle (the content rectangle unless
// outer is set): the shadow tinted with the background colour and, with the
// overlay flag, the bevel tinted with the plate colour.
StatusCode PlateDraw(UiWindow window, const GfxRect* rect, const GfxColor* background, const GfxColor* plate,
                     int32_t number, bool overlay, bool outer);
// Keeps every plate of the dialog inside the window and lines the plates up.
StatusCode PlateArrangeAll(TDialog* dialog);
