// The monitors attached to the machine, as the multi-screen handling of the
// window framework enumerates and queries them, over the platform services.
#pragma once
#include "foundation/System/PlatformServices.h"

#include <cstdint>

// A monitor: its position in the platform's screen list + 1; 0 is none.
using SysMonitorHandle = intptr_t;

// What SysMonitorFromWindow answers when the window shows on no known screen.
enum : uint32_t {
    kSysMonitorDefaultToNull = 0,
    kSysMonitorDefaultToPrimary = 1,
    kSysMonitorDefaultToNearest = 2,
};

// Called once per monitor; false stops the enumeration.
using SysMonitorEnumProc = bool (*)(SysMonitorHandle monitor, void* data);

// Calls the callback for every monitor, the primary one first; 1 when every
// monitor was visited, 0 when the callback stopped it or there is none.
int32_t SysEnumDisplayMonitors(SysMonitorEnumProc callback, void* data);
// The monitor showing most of the window (the nearest one when it shows on
// none); for a window the platform does not know, the primary monitor or 0
// as the flags say.
SysMonitorHandle SysMonitorFromWindow(const void* window, uint32_t flags);
// The monitor's rectangles, primary flag and device name; 1 on success, 0 for
// a monitor that is not (or no longer) attached.
int32_t SysGetMonitorInfo(SysMonitorHandle monitor, PlatformMonitor* info);
