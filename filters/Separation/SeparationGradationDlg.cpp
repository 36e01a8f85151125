/*
 * Runs the curve editor of the base dialog on a private copy of the caller's CMYK curve, with the
 * ink channels as background for the black one. Setup assigns the item numbers, lets the base
 * class initialise, copies the curve in and then adjusts the pane that shows it. The base class's
 * accept hook copies the curve back, so the caller's curve has to live as long as the dialog.
 */
#include "filters/Separation/SeparationGradationDlg.h"

#include "ui/Dialogs/GuiSettings.h"

#include <cstring>

namespace {

constexpr int32_t kBlack = 3;

}  // namespace

TSeparationGradationDlg::TSeparationGradationDlg(int16_t resource, int16_t paneResource, int32_t paneMode,
                                                 GradationCurve* callerCurve)
    : TGradationDialog(resource, paneResource, paneMode), callerCurve_(callerCurve)
{
}

TSeparationGradationDlg::~TSeparationGradationDlg() = default;

StatusCode TSeparationGradationDlg::OnInitDialog()
{
    items_.ok = 1;
    items_.cancel = 2;
    items_.curveArea = 3;
    items_.reset = 4;
    items_.hoverInputLabel = 5;
    items_.hoverInput = 6;
    items_.hoverOutputLabel = 7;
    items_.hoverOutput = 8;
    items_.inputLabel = 9;
    items_.inputEdit = 10;
    items_.inputSpin = 11;
    items_.outputLabel = 12;
    items_.outputEdit = 13;
    items_.outputSpin = 14;
    items_.outputAxis = 15;
    items_.inputAxis = 16;
    items_.toolButton = 17;
    const GfxColor background{208, 213, 229};
    SetBackColor(&background);
    GfxColor plate{212, 208, 200};
    GuiSettingsGetColor(&plate, kPlateColorSetting, &plate);
    SetItemBackColor(items_.curveArea, &plate);
    const StatusCode status = TGradationDialog::OnInitDialog();
    // Copied after the base setup, so that nothing there can overwrite it, and before the redraw
    // and the selection notice below, which show it. The bytewise copy needs a GradationCurve that
    // owns no memory.
    if (callerCurve_ != nullptr)
        std::memcpy(static_cast<void*>(&curves_[0]), callerCurve_, sizeof(GradationCurve));
    pane_->SelectSpace(kColorCMYK);
    // The inks for reference in their lightened colours; only black is edited.
    for (int32_t c = 0; c < kBlack; ++c) pane_->SetChannelShown(c, false);
    pane_->SetChannelShown(kBlack, true);
    pane_->SetDrawHidden(true);
    plates_[0].Attach(this, 18);
    plates_[1].Attach(this, 19);
    SetTitle("blub");
    for (int16_t item : {int16_t(6), int16_t(8), int16_t(15)}) SetItemBackColor(item, &plate);
    const GfxColor grey{128, 128, 128};
    SetItemTextColor(15, &grey);
    SetItemTextColor(16, &grey);
    pane_->SetPaneBackColor(plate);
    pane_->Redraw(true, true);
    // The fields show the selected point of the curve just copied in.
    pane_->NotifySelection();
    return status;
}

void TSeparationGradationDlg::CurvesAccepted()
{
    // Until this call the edits live in curves_[0] alone.
    if (callerCurve_ != nullptr) std::memcpy(static_cast<void*>(callerCurve_), &curves_[0], sizeof(GradationCurve));
}
