/*
 * Turns each colour handed to TransformColor into XYZ through a monitor model, with the model's
 * settings panel embedded in the filter window. The panel and the run share simulator_, which is
 * loaded from the preferences on opening and saved back on closing. A change in the panel arrives
 * through SettingsChanged, whose Apply calls ReadParameters before it asks the document for a run.
 */
#include "filters/Conversion/MonitorSimulatorFilter.h"

#include "foundation/PropertyLists/PropertyList.h"
#include "ui/Windows/MainObj.h"

#include <algorithm>
#include <new>

namespace {

enum : int16_t { kItemOk = 1, kItemCancel = 2, kItemEnable = 4, kItemPanel = 5 };

} // namespace

TMonitorSimulatorPI::TMonitorSimulatorPI() { SetDialogNumber(kMonitorSimulatorFilterDialog); }

TMonitorSimulatorPI::~TMonitorSimulatorPI()
{
    if (panel_.IsOpen()) panel_.Close();
}

StatusCode TMonitorSimulatorPI::OnInitDialog()
{
    StatusCode status = TFilterDialog::OnInitDialog();
    if (status != kStatusOk) return status;
    // A profile that cannot be opened any more leaves the matrix model in
    // use; the window still opens so that the setting can be changed.
    simulator_.Load(PListGetOrAddList(UiMainPrefs(), kMonitorSimulatorSettingsKey));
    panel_.Attach(&simulator_, this);
    status = panel_.Create(kDlgAnchored, GetWindow(), kItemPanel);
    if (status != kStatusOk) return status;
    panel_.ShowValues();
    // Flag and box must start out equal, because ToggleEnabled flips the flag and copies it to the
    // box.
    enabled_ = 1;
    SetItemValue(kItemEnable, 1);
    SetItemFocus(kItemOk);
    return kStatusOk;
}

StatusCode TMonitorSimulatorPI::Close()
{
    // Settings are saved only while the window is open, and before the panel and window close.
    if (IsOpen()) {
        if (PropertyList* list = PListGetOrAddList(UiMainPrefs(), kMonitorSimulatorSettingsKey)) {
            simulator_.Save(list);
        }
        if (panel_.IsOpen()) panel_.Close();
    }
    return TFilterDialog::Close();
}

StatusCode TMonitorSimulatorPI::ItemHit(TKelEvent* event, int16_t item)
{
    switch (item) {
    // The run comes before the close, so ReadParameters still finds the panel open and takes its
    // latest entries.
    case kItemOk:
        return AcceptAndClose();
    case kItemCancel:
        return CancelAndClose();
    case kItemEnable:
        return ToggleEnabled(kItemEnable);
    default:
        return TFilterDialog::ItemHit(event, item);
    }
}

StatusCode TMonitorSimulatorPI::ReadParameters()
{
    if (panel_.IsOpen()) panel_.ReadControls();
    return kStatusOk;
}

StatusCode TMonitorSimulatorPI::Prepare(FilterIORecord* record)
{
    const StatusCode status = TFilterDialog::Prepare(record);
    if (status != kStatusOk) return status;
    destinationType_ = kColorXYZ;
    // The card's ramp is read once a run, at its first colour.
    simulator_.ForgetCardRamp();
    return kStatusOk;
}

StatusCode TMonitorSimulatorPI::TransformColor(double* values)
{
    ColorValue simulated{};
    const StatusCode status = simulator_.Simulate(values, kColorXYZ, &simulated);
    // The result is built apart from the input, so a failed simulation leaves the source colour in
    // values.
    if (status == kStatusOk) std::copy_n(simulated.values, kColorValueChannels, values);
    return status;
}

StatusCode TMonitorSimulatorPI::SettingsChanged() { return Apply(); }

TFilterDialog* NewMonitorSimulatorFilter(int32_t, intptr_t) { return new (std::nothrow) TMonitorSimulatorPI; }
