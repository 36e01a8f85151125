// TMonitorSimulatorPI: shows, as XYZ, what the simulated monitor displays
// for every RGB colour of the document. The simulator's settings panel sits
// inside the filter's window; each change there re-runs the filter at once.
// The settings live in the user preferences between openings.
#pragma once
#include "filters/FilterDialog.h"
#include "filters/Monitor/MonitorSimulator.h"
#include "filters/Monitor/MonitorSimulatorSettingsDialog.h"

#include <cstdint>

inline constexpr int16_t kMonitorSimulatorFilterDialog = 885;
// The sub-list of the user preferences that holds the simulator's settings.
inline constexpr const char* kMonitorSimulatorSettingsKey = "MonitorSimulator";

class TMonitorSimulatorPI : public TFilterDialog, public TMonitorSimulatorCallback {
public:
    TMonitorSimulatorPI();
    ~TMonitorSimulatorPI() override;

    StatusCode OnInitDialog() override;
    StatusCode Close() override;
    StatusCode ItemHit(TKelEvent* event, int16_t item) override;
    StatusCode ReadParameters() override;
    StatusCode Prepare(FilterIORecord* record) override;
    StatusCode TransformColor(double* values) override;

    // The panel changed a setting: the document shows it at once.
    StatusCode SettingsChanged() override;

    TMonitorSimulator& Simulator() { return simulator_; }
    TMonitorSimulatorSettingsDialog& Panel() { return panel_; }

private:
    TMonitorSimulator simulator_;
    TMonitorSimulatorSettingsDialog panel_;
};

TFilterDialog* NewMonitorSimulatorFilter(int32_t command, intptr_t argument);
