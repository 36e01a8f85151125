// The settings panel: five controls as a field and a slider each, the
// luminance, the gamma-ramp switch and the display profile.
#include "filters/Monitor/MonitorSimulatorSettingsDialog.h"

#include "colordata/Documents/ColorDocument.h"
#include "foundation/Files/FileSpec.h"
#include "foundation/Text/CLocaleScope.h"
#include "foundation/Text/StrUtils.h"

#include <cstdio>
#include <cstring>

namespace {

enum : int16_t {
    kItemUseGamma = 1,
    kItemFirstField = 3,  // 3, 5, 7, 9, 11: brightness, contrast, red, green, blue
    kItemFirstSlider = 12, // 12 to 16 in the same order
    kItemLastSlider = 16,
    kItemLuminance = 18,
    kItemUseProfile = 19,
    kItemProfileName = 20,
    kItemChooseProfile = 21,
};

constexpr int kControls = 5;

constexpr const char* kUseGammaText = "Use Gamma Table";
constexpr const char* kUseGammaIdentityText = "Use Gamma Table (identity)";

int16_t FieldOf(int control) { return static_cast<int16_t>(kItemFirstField + 2 * control); }
int16_t SliderOf(int control) { return static_cast<int16_t>(kItemFirstSlider + control); }

int32_t* ControlValue(TMonitorSimulator* simulator, int control)
{
    switch (control) {
    case 0:
        return &simulator->brightness;
    case 1:
        return &simulator->contrast;
    default:
        return &simulator->gain[control - 2];
    }
}

} // namespace

TMonitorSimulatorSettingsDialog::TMonitorSimulatorSettingsDialog()
{
    SetDialogNumber(kMonitorSimulatorSettingsDialog);
}

void TMonitorSimulatorSettingsDialog::Attach(TMonitorSimulator* simulator, TMonitorSimulatorCallback* callback)
{
    simulator_ = simulator;
    callback_ = callback;
}

StatusCode TMonitorSimulatorSettingsDialog::OnInitDialog()
{
    const StatusCode status = TDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    for (int control = 0; control < kControls; ++control) {
        SetTrackbarMin(SliderOf(control), 0);
        SetTrackbarMax(SliderOf(control), 100);
    }
    ShowValues();
    return kStatusOk;
}

void TMonitorSimulatorSettingsDialog::ShowValues()
{
    if (simulator_ == nullptr || !IsOpen()) return;
    SetItemValue(kItemUseGamma, simulator_->useGamma ? 1 : 0);
    // Where the display tells no ramp a card can hold, the identity stands in.
    SetItemText(kItemUseGamma, simulator_->CardRampIsIdentity() ? kUseGammaIdentityText : kUseGammaText);
    for (int control = 0; control < kControls; ++control) {
        const int32_t value = *ControlValue(simulator_, control);
        SetItemTextF(FieldOf(control), "%d", static_cast<int>(value));
        SetItemValue(SliderOf(control), value);
    }
    SetItemNumber(kItemLuminance, 1, &simulator_->luminance, "%.2f");
    SetItemText(kItemProfileName, MonitorProfileFileName(simulator_->profile));
    SetItemValue(kItemUseProfile, simulator_->useProfile ? 1 : 0);
}

void TMonitorSimulatorSettingsDialog::ReadControls()
{
    if (simulator_ == nullptr || !IsOpen()) return;
    simulator_->useGamma = GetItemValue(kItemUseGamma) != 0;
    // The dialog's one reader: the five controls are whole numbers of their
    // sliders' range; a text that is no number keeps the value held, and
    // the panel then shows what the simulator holds.
    for (int control = 0; control < kControls; ++control) {
        double value = 0;
        if (ReadItemNumber(FieldOf(control), UiNumberRange{0, 100, true}, &value) == kStatusOk)
            *ControlValue(simulator_, control) = static_cast<int32_t>(value);
    }
    // The white's luminance is no negative light: below 0 it is 0.
    UiNumberRange luminance;
    luminance.minimum = 0;
    ReadItemNumber(kItemLuminance, luminance, &simulator_->luminance);
    ShowValues();
}

StatusCode TMonitorSimulatorSettingsDialog::Changed()
{
    if (callback_ == nullptr) return kStatusOk;
    return callback_->SettingsChanged();
}

StatusCode TMonitorSimulatorSettingsDialog::ItemHit(TKelEvent* event, int16_t item)
{
    if (simulator_ == nullptr) return kStatusOk;
    // A field whose typing is done (left, Return, its slider pressed) is
    // taken now: the slider moves from it, and the colour follows.
    if (UiIsTypingDone(event)) {
        ReadControls();
        return Changed();
    }
    if (item >= kItemFirstSlider && item <= kItemLastSlider) {
        const int control = item - kItemFirstSlider;
        const int32_t value = GetItemValue(item);
        *ControlValue(simulator_, control) = value;
        SetItemTextF(FieldOf(control), "%d", static_cast<int>(value));
        return Changed();
    }
    switch (item) {
    case kItemUseGamma:
        simulator_->useGamma = !simulator_->useGamma;
        SetItemValue(kItemUseGamma, simulator_->useGamma ? 1 : 0);
        return Changed();
    case kItemUseProfile:
        // The transform is made when a profile is chosen or the settings
        // are loaded, not here.
        simulator_->useProfile = !simulator_->useProfile;
        SetItemValue(kItemUseProfile, simulator_->useProfile ? 1 : 0);
        return Changed();
    case kItemChooseProfile: {
        FileSpec path;
        PathSet(&path, simulator_->profile);
        StatusCode status = ChooseProfileFile(&path);
        if (status != kStatusOk) return status;
        if (std::strlen(path.Path()) >= sizeof simulator_->profile) return kStatusIllegalArgument;
        std::strcpy(simulator_->profile, path.Path());
        status = simulator_->PrepareProfile();
        SetItemText(kItemProfileName, MonitorProfileFileName(simulator_->profile));
        if (status != kStatusOk) return status;
        return Changed();
    }
    default:
        return kStatusOk;
    }
}
