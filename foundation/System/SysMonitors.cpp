// Monitor enumeration and queries over Platform().Monitors(): a monitor handle
// is the position in that list + 1, so it stays valid while the screens do.
#include "foundation/System/SysMonitors.h"

#include <vector>

namespace {

// Turns positions in the platform's monitor list into handles and back, fetching the list anew on
// each query. Handle 0 is kept free to mean no monitor, so position 0 becomes handle 1. A handle
// is checked against the current list before its entry is read.
SysMonitorHandle HandleOfPosition(size_t position)
{
    return static_cast<SysMonitorHandle>(position) + 1;
}

SysMonitorHandle PrimaryMonitor(const std::vector<PlatformMonitor>& monitors)
{
    for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary) return HandleOfPosition(i);
    // When no monitor is marked primary, the first one stands in for it.
    return monitors.empty() ? 0 : HandleOfPosition(0);
}

} // namespace

int32_t SysEnumDisplayMonitors(SysMonitorEnumProc callback, void* data)
{
    if (callback == nullptr) return 0;
    // The count is fixed before the first callback, so a monitor attached during the walk is not
    // visited.
    const size_t count = Platform().Monitors().size();
    if (count == 0) return 0;
    for (size_t i = 0; i < count; ++i)
        if (!callback(HandleOfPosition(i), data)) return 0;
    return 1;
}

SysMonitorHandle SysMonitorFromWindow(const void* window, uint32_t flags)
{
    const std::vector<PlatformMonitor> monitors = Platform().Monitors();
    // -1 sends a null window straight to the flags.
    const int position = window != nullptr ? Platform().MonitorOfWindow(window) : -1;
    if (position >= 0 && static_cast<size_t>(position) < monitors.size()) return HandleOfPosition(position);
    if (flags == kSysMonitorDefaultToPrimary || flags == kSysMonitorDefaultToNearest)
        return PrimaryMonitor(monitors);
    return 0;
}

int32_t SysGetMonitorInfo(SysMonitorHandle monitor, PlatformMonitor* info)
{
    if (info == nullptr || monitor <= 0) return 0;
    std::vector<PlatformMonitor> monitors = Platform().Monitors();
    const auto position = static_cast<size_t>(monitor - 1);
    if (position >= monitors.size()) return 0;
    *info = std::move(monitors[position]);
    return 1;
}
