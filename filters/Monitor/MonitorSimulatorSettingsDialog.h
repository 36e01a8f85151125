// TMonitorSimulatorSettingsDialog: the settings panel of a monitor simulator,
// a child window without caption that its host places over one of its own
// items. It edits the simulator it is attached to and tells the callback
// after every change; neither is owned.
#pragma once
#include "filters/Monitor/MonitorSimulator.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kMonitorSimulatorSettingsDialog = 884;

class TMonitorSimulatorSettingsDialog : public TDialog {
public:
    TMonitorSimulatorSettingsDialog();

    StatusCode OnInitDialog() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    void Attach(TMonitorSimulator* simulator, TMonitorSimulatorCallback* callback);
    // The simulator's settings into the controls.
    virtual void ShowValues();
    // The check box, the five fields and the luminance into the simulator; a
    // field without a number keeps the simulator's value.
    virtual void ReadControls();

private:
    StatusCode Changed();

    TMonitorSimulator* simulator_ = nullptr;
    TMonitorSimulatorCallback* callback_ = nullptr;
};
