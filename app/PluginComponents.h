// The components that plug-in modules offer to the Special menu: the monitor
// calibration ("MonitorCalibration") and the tool windows of the category
// "VantarisPlugin". A module registers factories that make these objects;
// the program creates them by name.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

inline constexpr const char* kMonitorCalibrationComponent = "MonitorCalibration";
// Each component of this category makes a TDialog, which the program creates
// (creation flag 1: released when it closes).
inline constexpr const char* kVantarisPluginCategory = "VantarisPlugin";

// What the factory of "MonitorCalibration" makes: the program runs it once
// with three zero arguments and then closes it (Close releases it).
class TMonitorCalibrationComponent {
public:
    virtual ~TMonitorCalibrationComponent() = default;
    virtual StatusCode Run(int32_t first, int32_t second, int32_t third) = 0;
    virtual void Close() = 0;
};
