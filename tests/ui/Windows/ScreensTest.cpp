// The screen list over faked platform screens.
#include "tests/ui/UiTestSupport.h"

#include "foundation/System/PlatformServices.h"
#include "ui/Windows/MainObj.h"
#include "ui/Windows/Screens.h"

namespace {

// Checks screen lookup against a fixed desktop of two monitors side by side, so the results don't
// depend on the machine running the tests. The fixture installs the fake services and resets the
// screen list before each test, then undoes both afterwards. The tests look screens up by number
// and name, check how a stored choice is validated against the list, and swap the services to see
// the list follow.
class TwoScreens : public PlatformServices {
public:
    std::vector<PlatformMonitor> Monitors() override
    {
        PlatformMonitor left, right;
        left.right = 1920;
        left.bottom = 1080;
        left.primary = true;
        left.name = "DP-1";
        right.left = 1920;
        right.right = 3200;
        right.bottom = 1024;
        right.name = "DP-2";
        return {left, right};
    }
};

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformInstall(&services);
        TMultiScreenHandler::ResetScreenList();
    }
    void TearDown() override
    {
        // The fake services are a member of the fixture, so they are uninstalled before they are
        // destroyed; the reset keeps their two screens out of later tests.
        PlatformInstall(nullptr);
        TMultiScreenHandler::ResetScreenList();
    }
    TwoScreens services;
};

} // namespace

TEST_F(Screens, ScreensByNumberAndName)
{
    TMultiScreenHandler screens;
    EXPECT_EQ(screens.GetScreenCount(), 2);
    EXPECT_EQ(screens.FindScreen(1), 1);
    // Lookups that match nothing fall back to screen 0, unlike CreateScreenDC below, which gives
    // null for screen 2.
    EXPECT_EQ(screens.FindScreen(5), 0);
    EXPECT_EQ(screens.FindScreenByName("DP-2"), 1);
    EXPECT_EQ(screens.FindScreenByName(nullptr), 0);
    EXPECT_EQ(screens.GetScreenNumber(7), 0);
    GfxRect rect{};
    ASSERT_TRUE(screens.GetScreenRect(1, &rect));
    // The order is top, left, bottom, right: DP-2 spans 1920 to 3200 across and 0 to 1024 down.
    EXPECT_EQ(rect, (GfxRect{0, 1920, 1024, 3200}));
    EXPECT_EQ(screens.GetWindowScreen(nullptr), 0);
    UiDC dc = screens.CreateScreenDC(1);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GfxScreenOfDC(dc), 1);
    GfxDeleteDC(dc);
    EXPECT_EQ(screens.CreateScreenDC(2), nullptr);
    GfxGetScreenRect(&rect);
    EXPECT_EQ(rect, (GfxRect{0, 0, 1080, 1920}));
}

TEST_F(Screens, AStoredScreenOutsideTheListIsReset)
{
    TKelObject* head = KelGetFirstObject();
    {
        TMainObj app;
        ChainHeadRestore restore(head);
        app.LoadPrefs();
        PListSetInt(app.GetPrefs(), "CurrentScreen", 3);
        TLvMultiScreenHandler handler;
        EXPECT_EQ(handler.GetChosenScreen(), 0);
        // The default of -1 shows that 0 was really written back over the 3, not merely returned
        // for a missing entry.
        EXPECT_EQ(PListGetInt(app.GetPrefs(), "CurrentScreen", -1), 0);
        PListSetInt(app.GetPrefs(), "CurrentScreen", 1);
        TLvMultiScreenHandler second;
        EXPECT_EQ(second.GetChosenScreen(), 1);
    }
}

// The list is the installed services' screens: services installed after it
// was read (the program's own over the headless default) list their own, so
// a window laid out on "the screen" lies on a screen that is there.
TEST_F(Screens, ServicesInstalledLaterListTheirOwnScreens)
{
    EXPECT_EQ(TMultiScreenHandler().GetScreenCount(), 2);
    class OneSmallScreen : public PlatformServices {
    public:
        std::vector<PlatformMonitor> Monitors() override
        {
            PlatformMonitor only;
            only.right = 800;
            only.bottom = 600;
            only.primary = true;
            only.name = "offscreen";
            return {only};
        }
    } small;
    PlatformInstall(&small);
    // No ResetScreenList call comes between, so installing the services must be enough to change
    // the count.
    EXPECT_EQ(TMultiScreenHandler().GetScreenCount(), 1);
    GfxRect rect{};
    GfxGetScreenRect(&rect);
    EXPECT_EQ(rect, (GfxRect{0, 0, 600, 800}));
    PlatformInstall(&services);
    EXPECT_EQ(TMultiScreenHandler().GetScreenCount(), 2);
}
