// TMonitorSimulatorDialog: shows what a simulated monitor displays for one
// RGB colour, as XYZ and Lab, with the simulator's settings panel inside.
// Other windows ask it for colours instead of measuring a real monitor
// (SimulateColor). The settings live in the user preferences between
// openings.
#pragma once
#include "filters/Monitor/MonitorSimulator.h"
#include "filters/Monitor/MonitorSimulatorSettingsDialog.h"
#include "ui/Dialogs/Dialog.h"

#include <cstdint>

inline constexpr int16_t kMonitorSimulatorDialog = 883;
// The sub-list of the user preferences that holds the settings.
inline constexpr const char* kMonitorSimulatorPrefs = "MonitorSimulator";

class TMonitorSimulatorDialog : public TDialog, public TMonitorSimulatorCallback {
public:
    TMonitorSimulatorDialog();
    ~TMonitorSimulatorDialog() override;

    StatusCode OnPaint(TKelEvent* event) override;
    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;

    // Shows the colour (RGB in its first three values), waits the delay,
    // simulates it and writes three values of the type the colour names to
    // out. 20003 without out.
    virtual StatusCode SimulateColor(const ColorValue& color, double* out);

    // Recalculates from the fields.
    StatusCode SettingsChanged() override;

    TMonitorSimulator& Simulator() { return simulator_; }
    TMonitorSimulatorSettingsDialog& Panel() { return panel_; }
    int32_t GetDelay() const { return delay_; }
    const double* CurrentRgb() const { return rgb_; }

private:
    // The panel's controls and the delay into the simulator and this window.
    void ReadSettings();
    // Simulates the current colour and shows XYZ and Lab.
    StatusCode ShowSimulation(double* xyz);
    StatusCode Calculate();

    TMonitorSimulator simulator_;
    TMonitorSimulatorSettingsDialog panel_;
    int32_t delay_ = 0;
    double rgb_[kColorValueChannels] = {};
};
