/*
 * Shows reference patches as a filled colour field on the screen and triggers the instrument only
 * once the colour has settled. DisplayPatch reads a patch, converts it to 8-bit RGB and hands it
 * to ShowColor, which keeps it in shownColor_, draws it and blocks for the settle time. OnPaint
 * refills the field from shownColor_, so both ways of drawing agree. A separate full-screen window
 * is created first and owns the dialog.
 */
#include "measuring/Dialogs/MoniMeasureDialog.h"

#include "colorimetry/Pixels/PixelEncoding.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Objects/ObjectChain.h"
#include "foundation/Resources/Languages.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/KeloMeasuring.h"
#include "ui/Controls/PlateControl.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/Gfx.h"
#include "ui/Windows/Screens.h"

namespace {

constexpr int16_t kItemField = 10;

constexpr int32_t kTextPosition = 13248;
constexpr int32_t kTextMonitorTitle = 13252;

constexpr int32_t kCmdTopmostBack = 408;
constexpr int32_t kCmdTopmostGiveUp = 409;

} // namespace

// ---- background -------------------------------------------------------------

TBackgroundDialog::TBackgroundDialog()
{
    SetDialogNumber(kBackgroundDialogTemplate);
    flags_ = kDlgCloseEnabled;
}

TBackgroundDialog::~TBackgroundDialog()
{
    if (IsOpen()) TDialog::Close();
}

StatusCode TBackgroundDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    SetTitle("Background");
    SetFrameless();
    GfxRect screen{};
    GfxGetScreenRect(&screen);
    MoveTo(&screen);
    return status;
}

StatusCode TBackgroundDialog::OnPaint(TKelEvent* event) { return TDialog::OnPaint(event); }

StatusCode TBackgroundDialog::SetColor(const GfxColor* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    color_ = *color;
    SetBackColor(color);
    return Invalidate();
}

StatusCode TBackgroundDialog::MoveToScreen(int32_t index)
{
    TMultiScreenHandler screens;
    GfxRect rect{};
    if (!screens.GetScreenRect(index, &rect)) rect = GfxRect{};
    return MoveTo(&rect);
}

// ---- monitor measurement ----------------------------------------------------

TMoniMeasureDialog::TMoniMeasureDialog() : TMeasureDialog(kTextMeasurePromptStart)
{
    SetDialogNumber(kMoniMeasureDialogTemplate);
    SetItemNumbers(0, 0, 0);
    hideFlags_ = kMeasureHideSetup;
}

TMoniMeasureDialog::~TMoniMeasureDialog()
{
    // The timer is stopped before the window goes. background_ is a member and is destroyed after
    // this body, so the dialog closes before the window that owns it.
    StopTimer();
    if (IsOpen()) TDialog::Close();
}

StatusCode TMoniMeasureDialog::OnMouseDown(TKelEvent* event) { return TDialog::OnMouseDown(event); }

StatusCode TMoniMeasureDialog::OnPaint(TKelEvent* event)
{
    const StatusCode status = TMeasureDialog::OnPaint(event);
    GfxRect field{};
    if (GetItemRect(kItemField, &field) == kStatusOk) {
        const GfxColor defaultPlate{224, 224, 224};
        GfxColor plate{};
        GuiSettingsGetColor(&plate, kPlateColorSetting, &defaultPlate);
        const GfxColor back = GetBackColor();
        PlateDraw(GetWindow(), &field, &back, &plate, 0, true, false);
        SelectPort();
        // PlateDraw covers the same rectangle, so the field is filled after it. Taking the colour
        // from shownColor_ means a repaint during a reading puts back the patch being measured.
        GfxSetBackColor(&shownColor_);
        GfxEraseRect(&field);
    }
    return status;
}

StatusCode TMoniMeasureDialog::OnActivate(TKelEvent*)
{
    // Other topmost dialogs must not cover the measured field.
    KelDispatchCommand(nullptr, kCmdTopmostGiveUp, 0);
    return kStatusOk;
}

StatusCode TMoniMeasureDialog::OnDeactivate(TKelEvent* event)
{
    KelDispatchCommand(nullptr, kCmdTopmostBack, 0);
    return TDialog::OnDeactivate(event);
}

StatusCode TMoniMeasureDialog::Create(uint32_t extraFlags, UiWindow ownerOrAnchor, int16_t anchorItem)
{
    const GfxColor black{0, 0, 0};
    background_.SetColor(&black);
    // Created hidden and before the dialog, because its window is passed on as the dialog's owner;
    // OnInitDialog shows it. If it cannot be created, the dialog is not created either.
    const StatusCode status = background_.Create(kDlgHidden, ownerOrAnchor, 0);
    if (status != kStatusOk) return status;
    return TMeasureDialog::Create(extraFlags, background_.GetWindow(), anchorItem);
}

StatusCode TMoniMeasureDialog::OnInitDialog()
{
    const StatusCode status = TMeasureDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    // A subclass that sets another template number skips this block and has to show the background
    // and label its items itself.
    if (dialogNumber_ == kMoniMeasureDialogTemplate) {
        background_.Show();
        // The background covers the whole screen, so the dialog has to be raised again after it is
        // shown.
        BringToFront();
        SetItemTextId(kMeasureItemStart, kTextMeasureStart);
        SetItemTextId(kMeasureItemStop, kTextMeasureStop);
        SetItemTextId(kMeasureItemSetup, kTextMeasureSetup);
        SetTitle(LangGetString(kTextMonitorTitle));
    }
    return kStatusOk;
}

void TMoniMeasureDialog::ShowColor(const GfxColor& rgb)
{
    // Stored before any drawing because OnPaint reads it during the update below. The colour is
    // kept even when the dialog is not open.
    shownColor_ = rgb;
    GfxRect field{};
    if (IsOpen() && GetItemRect(kItemField, &field) == kStatusOk) {
        SelectPort();
        GfxColor saved{};
        GfxGetForeColor(&saved);
        GfxSetForeColor(&rgb);
        GfxFillRect(&field);
        GfxSetForeColor(&saved);
        // The instrument reads the screen, not the window's picture of it.
        InvalidateRect(&field);
        UpdateNow();
        ValidateRect(&field);
    }
    // Blocks the caller for the full settle time, so a patch that passes through both ShowPatch
    // and TriggerMeasurement waits twice.
    MeasureClockSleep(kMoniSettleMs);
}

StatusCode TMoniMeasureDialog::DisplayPatch(int32_t index)
{
    double values[kColorValueChannels] = {};
    StatusCode status = reference_ != nullptr ? DataSetGetColor(reference_, index, values)
                                              : StatusCode(kStatusColorIllegalArgument);
    if (status != kStatusOk) return status;
    ColorValue source{};
    std::copy(values, values + kColorValueChannels, source.values);
    source.type = referenceSpace_;
    double rgb[kColorValueChannels] = {};
    status = ColorConvert(referenceSpace_, source, kColorRGB, rgb);
    if (status != kStatusOk) return status;
    uint16_t words[kColorValueChannels] = {};
    status = ColorEncode16Scaled(kColorRGB, rgb, words);
    if (status != kStatusOk) return status;
    // The high byte of each 16-bit word becomes the 8-bit channel: 0x80FF gives 0x80, cut off and
    // not rounded.
    ShowColor(GfxColor{static_cast<uint8_t>(words[0] >> 8), static_cast<uint8_t>(words[1] >> 8),
                       static_cast<uint8_t>(words[2] >> 8)});
    return kStatusOk;
}

StatusCode TMoniMeasureDialog::ShowPatch(int32_t index)
{
    // The status is not passed on here: navigation moves to the patch regardless, and
    // TriggerMeasurement displays it again and returns the error.
    DisplayPatch(index);
    const GfxColor black{0, 0, 0};
    GfxSetForeColor(&black);
    SetItemText(kMeasureItemInfo, LangGetString(kTextPosition));
    return UpdateNavigation(index, true);
}

void TMoniMeasureDialog::ArmTrigger() { SetDeadlineAt(0); }

StatusCode TMoniMeasureDialog::TriggerMeasurement()
{
    // Shown again right before the reading. If the patch cannot be read or converted, the
    // instrument is not triggered, so it never reads a colour left over from another patch.
    StatusCode status = DisplayPatch(current_);
    if (status != kStatusOk) return status;
    HideCursor();
    status = TMeasureDialog::TriggerMeasurement();
    RestoreCursor();
    return status;
}
