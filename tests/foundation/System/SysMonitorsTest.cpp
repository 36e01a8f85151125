// Monitor enumeration and queries over the platform's screens, and the
// colour-management binding that this system does not have.
#include "tests/foundation/FakePlatform.h"
#include "foundation/Plugins/IcmBinding.h"
#include "foundation/System/SysMonitors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The enumeration passes each screen's handle to a callback, and the handles are then used to ask
// for details. Both callbacks add the handle to the vector behind the data pointer; Collect goes
// on, StopAtFirst ends the enumeration. Most tests install a FakePlatform with two screens for
// their duration, and without one the built-in headless platform answers. The last test covers the
// colour-management calls, which need no platform.
bool Collect(SysMonitorHandle monitor, void* data)
{
    static_cast<std::vector<SysMonitorHandle>*>(data)->push_back(monitor);
    return true;
}

bool StopAtFirst(SysMonitorHandle monitor, void* data)
{
    static_cast<std::vector<SysMonitorHandle>*>(data)->push_back(monitor);
    return false;
}

} // namespace

TEST(SysMonitors, EnumerationVisitsEveryScreenAndCanBeStopped)
{
    FakePlatform platform;
    std::vector<SysMonitorHandle> seen;
    EXPECT_EQ(SysEnumDisplayMonitors(Collect, &seen), 1);
    // Fatal, since both handles are used by index below.
    ASSERT_EQ(seen.size(), 2u);

    PlatformMonitor info;
    ASSERT_EQ(SysGetMonitorInfo(seen[0], &info), 1);
    EXPECT_TRUE(info.primary);
    EXPECT_EQ(info.name, "DP-1");
    ASSERT_EQ(SysGetMonitorInfo(seen[1], &info), 1);
    EXPECT_FALSE(info.primary);
    EXPECT_EQ(info.name, "HDMI-1");
    // The second screen begins at 1920 and is 3200 - 1920 = 1280 wide.
    EXPECT_EQ(info.left, 1920);
    EXPECT_EQ(info.right, 3200);

    std::vector<SysMonitorHandle> first;
    // A stopped enumeration also answers 0, so 0 does not mean that no screen was visited; the
    // vector shows that one was.
    EXPECT_EQ(SysEnumDisplayMonitors(StopAtFirst, &first), 0);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(SysEnumDisplayMonitors(nullptr, nullptr), 0);
}

TEST(SysMonitors, UnknownMonitorsGiveNoInformation)
{
    FakePlatform platform;
    PlatformMonitor info;
    EXPECT_EQ(SysGetMonitorInfo(0, &info), 0);
    // Only two screens exist, so 3 is past the last; 0 is also the answer that stands for no
    // monitor.
    EXPECT_EQ(SysGetMonitorInfo(3, &info), 0);
    EXPECT_EQ(SysGetMonitorInfo(-1, &info), 0);
    EXPECT_EQ(SysGetMonitorInfo(1, nullptr), 0);
    // With no screens left, even the nearest-monitor flag has nothing to fall back on and gives 0.
    platform.monitors.clear();
    std::vector<SysMonitorHandle> seen;
    EXPECT_EQ(SysEnumDisplayMonitors(Collect, &seen), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SysMonitorFromWindow(platform.knownWindow, kSysMonitorDefaultToNearest), 0);
}

TEST(SysMonitors, MonitorFromWindowFallsBackAsTheFlagsSay)
{
    FakePlatform platform;
    const SysMonitorHandle second = SysMonitorFromWindow(platform.knownWindow, kSysMonitorDefaultToNull);
    PlatformMonitor info;
    ASSERT_EQ(SysGetMonitorInfo(second, &info), 1);
    EXPECT_EQ(info.name, "HDMI-1");

    // The address of a local serves as a window the platform does not know.
    const int unknownWindow = 0;
    EXPECT_EQ(SysMonitorFromWindow(&unknownWindow, kSysMonitorDefaultToNull), 0);
    // Without a known position, the nearest monitor is the primary one, the same that a null
    // window gives with the primary flag.
    const SysMonitorHandle nearest = SysMonitorFromWindow(&unknownWindow, kSysMonitorDefaultToNearest);
    ASSERT_EQ(SysGetMonitorInfo(nearest, &info), 1);
    EXPECT_TRUE(info.primary);
    EXPECT_EQ(SysMonitorFromWindow(nullptr, kSysMonitorDefaultToPrimary), nearest);
}

TEST(SysMonitors, HeadlessPlatformHasOnePrimaryScreen)
{
    // No FakePlatform is installed here, so the answer comes from the headless default.
    std::vector<SysMonitorHandle> seen;
    EXPECT_EQ(SysEnumDisplayMonitors(Collect, &seen), 1);
    ASSERT_EQ(seen.size(), 1u);
    PlatformMonitor info;
    ASSERT_EQ(SysGetMonitorInfo(seen[0], &info), 1);
    EXPECT_TRUE(info.primary);
}

TEST(IcmBinding, NothingIsBoundAndTheWrappersAnswerZero)
{
    EXPECT_EQ(IcmBindLibraries(), 20005);
    // The failure is repeated on each call, so a caller may not take a second call as proof that
    // binding worked.
    EXPECT_EQ(IcmBindLibraries(), 20005) << "a later call does not pretend success";
    EXPECT_EQ(IcmOpenColorProfile(nullptr, 1, 1, 3), nullptr);
    EXPECT_EQ(IcmGetColorProfileHeader(nullptr, nullptr), 0);
    EXPECT_EQ(IcmCreateMultiProfileTransform(nullptr, 2, nullptr, 1, 0, 0), nullptr);
    EXPECT_EQ(IcmCloseColorProfile(nullptr), 0);
    EXPECT_EQ(IcmDeleteColorTransform(nullptr), 0);
    EXPECT_EQ(IcmTranslateColors(nullptr, nullptr, 0, 0, nullptr, 0), 0);
}
