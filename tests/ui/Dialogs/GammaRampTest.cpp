// The display's gamma ramp: the identity a new ramp holds, and the card's
// ramp read through the platform, resampled when its size differs.
#include "tests/ui/UiTestSupport.h"

#include "foundation/System/PlatformServices.h"
#include "ui/Dialogs/GuiSettings.h"
#include "ui/Windows/Screens.h"

#include <string>

namespace {

// A desktop with two outputs whose cards report a ramp of a given size.
class RampDesktop : public PlatformServices {
public:
    // Two screens side by side: the second begins at 1280, where the first ends. The tests rely on
    // this order, as screen 0 must lead to HDMI-1 and screen 1 to DP-2.
    std::vector<PlatformMonitor> Monitors() override
    {
        PlatformMonitor first, second;
        first.right = 1280;
        first.bottom = 1024;
        first.primary = true;
        first.name = "HDMI-1";
        second.left = 1280;
        second.right = 2560;
        second.bottom = 1024;
        second.name = "DP-2";
        return {first, second};
    }
    StatusCode DisplayGammaRamp(const char* output, std::vector<uint16_t>* red, std::vector<uint16_t>* green,
                                std::vector<uint16_t>* blue) override
    {
        // Kept so that a test can check which output the screen index was translated to.
        asked = output;
        red->clear();
        green->clear();
        blue->clear();
        for (int i = 0; i < size; ++i) {
            // Red rises and green falls in a straight line, so linear resampling has an exact
            // expected value at any position. Blue jumps between two values, so blending
            // neighbouring entries would show at once.
            red->push_back(static_cast<uint16_t>(i * 64));      // 0 .. 65472 over 1024 entries
            green->push_back(static_cast<uint16_t>(65535 - i * 64));
            blue->push_back(static_cast<uint16_t>(i % 2 == 0 ? 1000 : 3000));
        }
        return kStatusOk;
    }
    // Tests change this before reading. 1024 is the largest size whose red values fit 16 bits, as
    // entry 1024 would be 65536. With 0 the call still succeeds but hands back empty tables.
    int size = 1024;
    std::string asked;
};

class GammaRampRead_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformInstall(&desktop);
        // The reset follows the installation, so that screens listed before do not stay in use in
        // place of the two fake ones.
        TMultiScreenHandler::ResetScreenList();
        ramp = GammaRampNew();
        ASSERT_NE(ramp, nullptr);
    }
    void TearDown() override
    {
        GammaRampFree(ramp);
        // The platform was given a pointer to the desktop member, so it has to be taken out before
        // the fixture is destroyed. The reset after it drops the fake screens for the tests that
        // follow.
        PlatformInstall(nullptr);
        TMultiScreenHandler::ResetScreenList();
    }
    RampDesktop desktop;
    GammaRamp* ramp = nullptr;
};

} // namespace

TEST(GammaRamps, ANewRampIsTheIdentity)
{
    GammaRamp* ramp = GammaRampNew();
    ASSERT_NE(ramp, nullptr);
    // The identity is the index times 256, so entry 128 holds 32768 and the last one 65280, not
    // 65535.
    EXPECT_EQ(ramp->count, 256);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(GammaRampGetEntry(ramp, channel, 0), 0);
        EXPECT_EQ(GammaRampGetEntry(ramp, channel, 128), 32768);
        EXPECT_EQ(GammaRampGetEntry(ramp, channel, 255), 65280);
    }
    // A channel or an index out of range reads as 0. Entry 10 of a real channel would be 2560, so
    // this 0 cannot come from the table.
    EXPECT_EQ(GammaRampGetEntry(ramp, 3, 10), 0);
    EXPECT_EQ(GammaRampGetEntry(ramp, 0, 256), 0);
    GammaRampFree(ramp);
}

TEST(GammaRamps, AreUnknownWithoutADesktopThatTellsThem)
{
    PlatformInstall(nullptr);
    TMultiScreenHandler::ResetScreenList();
    GammaRamp* ramp = GammaRampNew();
    EXPECT_EQ(GammaRampRead(ramp, 0), kStatusNotDefined);
    // The ramp keeps the identity.
    EXPECT_EQ(GammaRampGetEntry(ramp, 0, 255), 65280);
    // There is still no desktop here, yet the status is a different one, so the missing ramp is
    // noticed before the missing desktop.
    EXPECT_EQ(GammaRampRead(nullptr, 0), kStatusIllegalArgument);
    GammaRampFree(ramp);
}

TEST_F(GammaRampRead_, ResamplesALargerCardRampLinearly)
{
    ASSERT_EQ(GammaRampRead(ramp, 1), kStatusOk);
    EXPECT_EQ(desktop.asked, "DP-2");
    // Entry i lies at 1023 i / 255 of the card's table.
    const struct {
        int index;
        double position;
    } cases[] = {{0, 0}, {1, 1023.0 / 255}, {128, 128 * 1023.0 / 255}, {255, 1023}};
    for (const auto& c : cases) {
        // The half unit allows for rounding to whole entries. Entry 128 lies at about 513.506, so
        // red is expected near 32864.38 and green near 32670.62.
        EXPECT_NEAR(GammaRampGetEntry(ramp, 0, c.index), c.position * 64, 0.5) << c.index;
        EXPECT_NEAR(GammaRampGetEntry(ramp, 1, c.index), 65535 - c.position * 64, 0.5) << c.index;
    }
}

TEST_F(GammaRampRead_, TakesARampOfItsOwnSizeAsItIs)
{
    desktop.size = 256;
    ASSERT_EQ(GammaRampRead(ramp, 0), kStatusOk);
    EXPECT_EQ(desktop.asked, "HDMI-1");
    // With equal sizes each entry must be copied. Any shift or blending would give something other
    // than the alternating 1000 and 3000.
    for (int i : {0, 1, 2, 255}) EXPECT_EQ(GammaRampGetEntry(ramp, 2, i), i % 2 == 0 ? 1000 : 3000) << i;
    // This is 16320, the card's value. The identity the ramp held before has 65280 here.
    EXPECT_EQ(GammaRampGetEntry(ramp, 0, 255), 255 * 64);
}

TEST_F(GammaRampRead_, AnEmptyCardTableIsUnknown)
{
    // The fake desktop still reports success, so the failure has to come from GammaRampRead
    // looking at the size of the tables.
    desktop.size = 0;
    EXPECT_EQ(GammaRampRead(ramp, 0), kStatusNotDefined);
}

#ifdef VANTARIS_HAVE_XCB_RANDR
#include "support/X11CrtcGamma.h"
#include "ui/qt/QtPlatformServices.h"

// A ramp set on the X server's CRTC reads back entry for entry through the
// screen's RandR output (run under a private X server; skipped elsewhere).
// Other CRTC sizes are resampled, which the fake desktops above check.
TEST(X11GammaRamp, ACrtcRampReadsBackExactly)
{
    using namespace x11_gamma;
    const CrtcOutput output = FirstCrtcOutput();
    if (output.crtc == XCB_NONE || output.size != 256) GTEST_SKIP() << "needs an X server with a 256-entry CRTC ramp";
    QtPlatformServices services;
    PlatformInstall(&services);
    TMultiScreenHandler::ResetScreenList();
    std::vector<uint16_t> saved[3];
    // The server's present ramp is fetched before it is overwritten, so that it can be put back at
    // the end.
    ASSERT_EQ(services.DisplayGammaRamp(output.name.c_str(), &saved[0], &saved[1], &saved[2]), kStatusOk);

    // Three different curves, so that exchanged channels would show. Entry 0 is 0, 60000 and 0,
    // and entry 255 is 65535, 0 and 65535.
    auto entry = [](int channel, int i) -> uint16_t {
        const double x = i / 255.0;
        if (channel == 0) return static_cast<uint16_t>(x * 65535 + 0.5);
        if (channel == 1) return static_cast<uint16_t>((1 - x) * 60000 + 0.5);
        return static_cast<uint16_t>(x * x * 65535 + 0.5);
    };
    const std::vector<uint16_t> set[3] = {Table(output, 0, entry), Table(output, 1, entry), Table(output, 2, entry)};
    ASSERT_TRUE(SetCrtcRamp(output, set[0], set[1], set[2]));

    GammaRamp* ramp = GammaRampNew();
    // The ramp was set through a CRTC but is read through screen 0, so the test relies on both
    // meaning the same output.
    ASSERT_EQ(GammaRampRead(ramp, 0), kStatusOk);
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(GammaRampGetEntry(ramp, channel, i), set[channel][i]) << channel << " " << i;
    GammaRampFree(ramp);
    // The server's ramp outlives this process, so the saved one is written back.
    SetCrtcRamp(output, saved[0], saved[1], saved[2]);
    // The services object is local to this test, so the platform must let go of it before it
    // leaves scope.
    PlatformInstall(nullptr);
    TMultiScreenHandler::ResetScreenList();
}
#endif
