// Display measurement: the dialog fills a colour field with each patch of the
// reference set in turn, lets the screen settle and triggers the instrument
// that sits on the field. Behind it a full-screen background window keeps the
// surroundings of the field one constant colour.
#pragma once
#include "measuring/Dialogs/MeasureDialog.h"

#include <cstdint>

inline constexpr int16_t kMoniMeasureDialogTemplate = 153;
inline constexpr int16_t kBackgroundDialogTemplate = 827;
// How long a shown colour settles before the instrument reads it.
inline constexpr uint32_t kMoniSettleMs = 1000;

class TBackgroundDialog : public TDialog {
public:
    TBackgroundDialog();
    ~TBackgroundDialog() override;

    StatusCode OnInitDialog() override;
    StatusCode OnPaint(TKelEvent* event) override;

    virtual StatusCode SetColor(const GfxColor* color);
    // Covers the screen at a position of the screen list; a position outside
    // the list gives an empty rectangle.
    virtual StatusCode MoveToScreen(int32_t index);

    GfxColor GetColor() const { return color_; }

protected:
    GfxColor color_{0, 0, 0};
};

class TMoniMeasureDialog : public TMeasureDialog {
public:
    TMoniMeasureDialog();
    ~TMoniMeasureDialog() override;

    StatusCode OnMouseDown(TKelEvent* event) override;
    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnActivate(TKelEvent* event) override;
    StatusCode OnDeactivate(TKelEvent* event) override;
    StatusCode Create(uint32_t extraFlags, UiWindow ownerOrAnchor, int16_t anchorItem) override;
    StatusCode OnInitDialog() override;
    StatusCode ShowPatch(int32_t index) override;
    void ArmTrigger() override;
    StatusCode TriggerMeasurement() override;

    // Fills the colour field, puts it on the screen and waits for it to settle.
    virtual void ShowColor(const GfxColor& rgb);
    // Shows reference patch index; errors of reading or converting it (then
    // nothing is shown).
    virtual StatusCode DisplayPatch(int32_t index);

    GfxColor GetShownColor() const { return shownColor_; }
    TBackgroundDialog& GetBackground() { return background_; }

protected:
    TBackgroundDialog background_;
    GfxColor shownColor_{0, 0, 0};
};
