// The instrument clock over the platform's monotonic tick and SysSleep.
#include "measuring/Clock/MeasuringClock.h"

#include "foundation/System/PlatformServices.h"
#include "foundation/System/SysUtils.h"

#include <atomic>

namespace {

// Read by simulator threads as well as by the user-interface thread.
std::atomic<uint32_t> g_scale{1};
std::atomic<MeasureClockNowHook> g_testNow{nullptr};
std::atomic<MeasureClockSleepHook> g_testSleep{nullptr};

} // namespace

uint64_t MeasureClockNow()
{
    if (const MeasureClockNowHook now = g_testNow.load()) return now();
    return Platform().TickCount() * g_scale.load();
}

void MeasureClockSleep(uint32_t milliseconds)
{
    if (const MeasureClockSleepHook sleep = g_testSleep.load()) {
        sleep(milliseconds);
        return;
    }
    const uint32_t scale = g_scale.load();
    // Round up so that a short wait never becomes no wait at all.
    SysSleep((milliseconds + scale - 1) / scale);
}

void MeasureClockSetScale(uint32_t scale)
{
    g_scale.store(scale < 1 ? 1 : scale);
}

uint32_t MeasureClockScale()
{
    return g_scale.load();
}

void MeasureClockSetTestClock(MeasureClockNowHook now, MeasureClockSleepHook sleep)
{
    g_testNow.store(now);
    g_testSleep.store(sleep);
}
