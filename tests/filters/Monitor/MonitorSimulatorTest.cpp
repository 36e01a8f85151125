// The monitor model without a window: closed forms of the matrix route, the
// controls, crosstalk and noise, a white without luminance, the card's gamma
// ramp, the saved settings and the profile route beside LittleCMS.
#include "filters/Monitor/MonitorSimulator.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Numerics/Arithmetic/NumRandom.h"
#include "foundation/PropertyLists/PropertyList.h"
#include "foundation/System/PlatformServices.h"
#include "ui/Windows/Screens.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kSrgb[] = "/usr/share/color/icc/colord/sRGB.icc";
constexpr double kD50[3] = {96.42, 100.0, 82.49};

struct ListDeleter {
    void operator()(PropertyList* list) const { PListFree(list, true); }
};
using ListPtr = std::unique_ptr<PropertyList, ListDeleter>;

ColorValue Simulate(TMonitorSimulator& simulator, double r, double g, double b, ColorDataType type = kColorXYZ)
{
    const double rgb[kColorValueChannels] = {r, g, b};
    ColorValue out{};
    EXPECT_EQ(simulator.Simulate(rgb, type, &out), kStatusOk) << r << " " << g << " " << b;
    return out;
}

// A simulator whose primaries are the identity and whose white is 100 on
// every axis, so that X = 100 (r / 255)^2 and the drive value after the
// controls reads back as 255 sqrt(X / 100).
class PlainSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        simulator.useGamma = false;
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) simulator.matrix[row][column] = row == column ? 1 : 0;
            simulator.white[row] = 100;
        }
    }
    // The three drive values that reached the primaries.
    std::vector<double> Drive(double r, double g, double b)
    {
        const ColorValue xyz = Simulate(simulator, r, g, b);
        std::vector<double> drive;
        for (int c = 0; c < 3; ++c) drive.push_back(255 * std::sqrt(xyz.values[c] / 100));
        return drive;
    }
    TMonitorSimulator simulator;
};

} // namespace

TEST(MonitorSimulator, DefaultsWithoutTheRampGiveTheClosedForms)
{
    TMonitorSimulator simulator;
    simulator.useGamma = false;
    const struct {
        double drive;
        double factor;
    } cases[] = {{255, 1.0}, {128, (128.0 / 255) * (128.0 / 255)}, {0, 0.0}, {51, 0.04}};
    for (const auto& c : cases) {
        const ColorValue xyz = Simulate(simulator, c.drive, c.drive, c.drive);
        EXPECT_EQ(xyz.type, kColorXYZ);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz.values[i], kD50[i] * c.factor, 1e-9) << c.drive << " " << i;
        for (int i = 3; i < kColorValueChannels; ++i) EXPECT_EQ(xyz.values[i], 0.0);
    }
    // The black point lifts every colour; the luminance scales before it.
    simulator.black[0] = 0.25, simulator.black[1] = 0.5, simulator.black[2] = 0.75;
    simulator.luminance = 80;
    const ColorValue black = Simulate(simulator, 0, 0, 0);
    EXPECT_DOUBLE_EQ(black.values[0], 0.25);
    EXPECT_DOUBLE_EQ(black.values[2], 0.75);
    const ColorValue white = Simulate(simulator, 255, 255, 255);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(white.values[i], kD50[i] * 0.8 + simulator.black[i], 1e-9) << i;
    // Any colorimetric type: the D50 white is L* 100.
    simulator.luminance = 100;
    simulator.black[0] = simulator.black[1] = simulator.black[2] = 0;
    const ColorValue lab = Simulate(simulator, 255, 255, 255, kColorLab);
    EXPECT_EQ(lab.type, kColorLab);
    EXPECT_NEAR(lab.values[0], 100, 1e-9);
    EXPECT_NEAR(lab.values[1], 0, 1e-9);
    EXPECT_NEAR(lab.values[2], 0, 1e-9);
}

TEST_F(PlainSimulator, ControlsActBeforeThePrimaries)
{
    const struct {
        int brightness, contrast, red, green, blue;
        double in;
        double expected[3];
    } cases[] = {
        // Gains: 50 is neutral, 100 gives 1.3, 75 gives 1.15, 25 gives 0.5.
        {50, 50, 100, 75, 25, 100, {130, 115, 50}},
        {50, 50, 0, 50, 100, 250, {0, 250, 255}},
        // Contrast 100 is v (1 + 50 / 255); contrast 0 is v (1 - 50 / 255).
        {50, 100, 50, 50, 50, 102, {122, 122, 122}},
        {50, 0, 50, 50, 50, 255, {205, 205, 205}},
        // Brightness 0 takes 50 from every channel, 100 adds 50; clamped.
        {0, 50, 50, 50, 50, 120, {70, 70, 70}},
        {0, 50, 50, 50, 50, 30, {0, 0, 0}},
        {100, 50, 50, 50, 50, 230, {255, 255, 255}},
        // Brightness and contrast together, then the gain.
        {60, 25, 100, 50, 50, 100, {1.3 * (110 - 2500.0 / 255), 110 - 2500.0 / 255, 110 - 2500.0 / 255}},
    };
    for (const auto& c : cases) {
        simulator.brightness = c.brightness;
        simulator.contrast = c.contrast;
        simulator.gain[0] = c.red, simulator.gain[1] = c.green, simulator.gain[2] = c.blue;
        const std::vector<double> drive = Drive(c.in, c.in, c.in);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(drive[ch], c.expected[ch], 1e-9)
                << c.brightness << "/" << c.contrast << " " << c.in << " " << ch;
    }
}

TEST_F(PlainSimulator, CrosstalkMixesTheChannelsAndClamps)
{
    simulator.couple[0][1] = 0.2;   // red picks up a fifth of green
    simulator.couple[2][2] = -1;    // blue drives nothing
    simulator.couple[1][0] = 0.5;   // green picks up half of red
    const std::vector<double> drive = Drive(100, 200, 50);
    EXPECT_NEAR(drive[0], 140, 1e-9);
    EXPECT_NEAR(drive[1], 250, 1e-9);
    EXPECT_NEAR(drive[2], 0, 1e-9);
    EXPECT_NEAR(Drive(255, 255, 0)[1], 255, 1e-9);
}

TEST(MonitorSimulator, NoiseAddsOneDrawToEveryAxis)
{
    TMonitorSimulator simulator;
    simulator.useGamma = false;
    const ColorValue clean = Simulate(simulator, 128, 64, 200);
    simulator.noise = 2;
    for (uint32_t seed : {1u, 7u, 12345u}) {
        NumRandomSeed(seed);
        const double expected = (NumRandomNext() / 32767.0 - 0.5) * 2;
        NumRandomSeed(seed);
        const ColorValue noisy = Simulate(simulator, 128, 64, 200);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(noisy.values[i] - clean.values[i], expected, 1e-12) << seed << " " << i;
        EXPECT_LE(std::fabs(expected), 1.0);
    }
}

TEST(MonitorSimulator, AWhiteWithoutLuminanceWritesNothing)
{
    TMonitorSimulator simulator;
    simulator.useGamma = false;
    const double rgb[kColorValueChannels] = {128, 128, 128};
    for (double y : {0.0, -5.0, std::nan("")}) {
        simulator.white[1] = y;
        ColorValue out{};
        out.values[0] = 42;
        EXPECT_EQ(simulator.Simulate(rgb, kColorXYZ, &out), kStatusIllegalArgument) << y;
        EXPECT_EQ(out.values[0], 42) << y;
        EXPECT_EQ(out.type, 0u) << y;
    }
    EXPECT_EQ(simulator.Simulate(rgb, kColorXYZ, nullptr), kStatusIllegalArgument);
    ColorValue out{};
    EXPECT_EQ(simulator.Simulate(nullptr, kColorXYZ, &out), kStatusIllegalArgument);
}

TEST(MonitorSimulator, SettingsRoundTripUnderTheirKeys)
{
    TMonitorSimulator saved;
    saved.matrix[1][2] = 0.125;
    saved.couple[2][0] = 0.05;
    saved.white[2] = 80.5;
    saved.black[1] = 0.3;
    saved.noise = 1.5;
    saved.luminance = 120.25;
    saved.brightness = 10, saved.contrast = 90;
    saved.gain[0] = 1, saved.gain[1] = 2, saved.gain[2] = 3;
    saved.useGamma = false;
    std::strcpy(saved.profile, "/nowhere/display.icc");
    ListPtr list(PListCreate());
    ASSERT_EQ(saved.Save(list.get()), kStatusOk);
    EXPECT_DOUBLE_EQ(PListGetReal(list.get(), "Matrix12", 0), 0.125);
    EXPECT_DOUBLE_EQ(PListGetReal(list.get(), "CoupleMatrix20", 0), 0.05);
    EXPECT_DOUBLE_EQ(PListGetReal(list.get(), "WhiteZ", 0), 80.5);
    EXPECT_DOUBLE_EQ(PListGetReal(list.get(), "BlackY", 0), 0.3);
    EXPECT_DOUBLE_EQ(PListGetReal(list.get(), "Random", 0), 1.5);
    EXPECT_EQ(PListGetInt(list.get(), "Blue", 0), 3);
    EXPECT_EQ(PListGetBool(list.get(), "UseGamma", 1), 0);
    EXPECT_EQ(PListGetBool(list.get(), "UseICCProfile", 1), 0);
    EXPECT_STREQ(PListGetString(list.get(), "ICCProfile", ""), "/nowhere/display.icc");

    TMonitorSimulator loaded;
    ASSERT_EQ(loaded.Load(list.get()), kStatusOk);
    EXPECT_DOUBLE_EQ(loaded.matrix[1][2], 0.125);
    EXPECT_DOUBLE_EQ(loaded.matrix[0][0], 0.45293218);
    EXPECT_DOUBLE_EQ(loaded.couple[2][0], 0.05);
    EXPECT_DOUBLE_EQ(loaded.luminance, 120.25);
    EXPECT_EQ(loaded.contrast, 90);
    EXPECT_EQ(loaded.gain[1], 2);
    EXPECT_FALSE(loaded.useGamma);
    EXPECT_STREQ(loaded.profile, "/nowhere/display.icc");

    // Missing keys keep what the simulator holds.
    ListPtr sparse(PListCreate());
    PListSetInt(sparse.get(), "Red", 77);
    ASSERT_EQ(loaded.Load(sparse.get()), kStatusOk);
    EXPECT_EQ(loaded.gain[0], 77);
    EXPECT_EQ(loaded.gain[1], 2);
    EXPECT_DOUBLE_EQ(loaded.luminance, 120.25);
    EXPECT_EQ(loaded.Save(nullptr), kStatusIllegalArgument);
    EXPECT_EQ(loaded.Load(nullptr), kStatusIllegalArgument);
}

TEST(MonitorSimulator, LoadingPreparesTheProfileInUse)
{
    TMonitorSimulator simulator;
    simulator.useGamma = false;
    ListPtr list(PListCreate());
    PListSetBool(list.get(), "UseICCProfile", true);
    if (std::filesystem::exists(kSrgb)) {
        PListSetString(list.get(), "ICCProfile", kSrgb);
        ASSERT_EQ(simulator.Load(list.get()), kStatusOk);
        EXPECT_TRUE(simulator.HasProfileTransform());
    }
    // A profile that cannot be opened leaves no transform: the matrix model.
    PListSetString(list.get(), "ICCProfile", "/nowhere/display.icc");
    EXPECT_NE(simulator.Load(list.get()), kStatusOk);
    EXPECT_FALSE(simulator.HasProfileTransform());
    const ColorValue white = Simulate(simulator, 255, 255, 255);
    EXPECT_NEAR(white.values[1], 100, 1e-9);
    // Not in use: nothing to prepare.
    simulator.useProfile = false;
    EXPECT_EQ(simulator.PrepareProfile(), kStatusOk);
}

TEST(MonitorSimulator, ProfileRouteAgreesWithLittleCms)
{
    if (!std::filesystem::exists(kSrgb)) GTEST_SKIP() << kSrgb << " is not installed";
    TMonitorSimulator simulator;
    simulator.useGamma = false;
    simulator.useProfile = true;
    std::strcpy(simulator.profile, kSrgb);
    ASSERT_EQ(simulator.PrepareProfile(), kStatusOk);
    ASSERT_TRUE(simulator.HasProfileTransform());

    cmsHPROFILE srgb = cmsOpenProfileFromFile(kSrgb, "r");
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_ABSOLUTE_COLORIMETRIC, 0);
    ASSERT_NE(transform, nullptr);
    const double full[3] = {1, 1, 1};
    cmsCIEXYZ white{};
    cmsDoTransform(transform, full, &white, 1);
    double worst = 0;
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51) {
                const double in[3] = {r / 255.0, g / 255.0, b / 255.0};
                cmsCIEXYZ expected{};
                cmsDoTransform(transform, in, &expected, 1);
                const ColorValue got = Simulate(simulator, r, g, b);
                const double scale = 100 / white.Y;
                worst = std::max({worst, std::fabs(got.values[0] - expected.X * scale),
                                  std::fabs(got.values[1] - expected.Y * scale),
                                  std::fabs(got.values[2] - expected.Z * scale)});
            }
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyz);
    cmsCloseProfile(srgb);
    // The engine's matrix/TRC stage works on 16-bit words: 0.0015 at most
    // on a white of Y 100.
    EXPECT_LT(worst, 0.005);
    RecordProperty("worst", std::to_string(worst));
    // The white is the luminance.
    EXPECT_NEAR(Simulate(simulator, 255, 255, 255).values[1], 100, 1e-9);
}

namespace {

// One screen whose card answers the given ramp for every channel, counting
// the reads.
class RampDesktop : public PlatformServices {
public:
    std::vector<PlatformMonitor> Monitors() override
    {
        PlatformMonitor monitor;
        monitor.right = 1280;
        monitor.bottom = 1024;
        monitor.primary = true;
        monitor.name = "Xvfb";
        return {monitor};
    }
    StatusCode DisplayGammaRamp(const char*, std::vector<uint16_t>* red, std::vector<uint16_t>* green,
                                std::vector<uint16_t>* blue) override
    {
        ++reads;
        *red = *green = *blue = ramp;
        return kStatusOk;
    }
    std::vector<uint16_t> ramp;
    int reads = 0;
};

} // namespace

TEST(MonitorSimulator, TheCardRampComesFirst)
{
    TMonitorSimulator simulator;
    // Where the desktop does not tell the ramp, the identity ramp is used:
    // 255 reaches the monitor as 65280 / 65535 of full drive.
    const double identity = 65280.0 / 65535;
    EXPECT_NEAR(Simulate(simulator, 255, 255, 255).values[1], 100 * identity * identity, 1e-9);

    RampDesktop desktop; // halves every channel
    for (int i = 0; i < 256; ++i) desktop.ramp.push_back(static_cast<uint16_t>(i * 128));
    PlatformInstall(&desktop);
    TMultiScreenHandler::ResetScreenList();
    simulator.ForgetCardRamp(); // a new run
    const double half = 255 * 128 * 255.0 / 65535 / 255;
    EXPECT_NEAR(Simulate(simulator, 255, 255, 255).values[1], 100 * half * half, 1e-9);
    simulator.useGamma = false;
    EXPECT_NEAR(Simulate(simulator, 255, 255, 255).values[1], 100, 1e-9);
    PlatformInstall(nullptr);
    TMultiScreenHandler::ResetScreenList();
}

// A virtual display answers a ramp of zeros: used as it is, every colour
// came out XYZ 0 0 0. A ramp that is zero throughout or falls somewhere is
// no card's; the identity stands in, and the simulator says so. The ramp is
// read once a run, not once a colour.
TEST(MonitorSimulator, ARampNoCardHoldsStandsInAsTheIdentity)
{
    const double identity = 65280.0 / 65535;
    std::vector<uint16_t> falling(256), rising(256);
    for (int i = 0; i < 256; ++i) {
        falling[i] = static_cast<uint16_t>((255 - i) * 256);
        rising[i] = static_cast<uint16_t>(i * 128);
    }
    const double half = 255 * 128 * 255.0 / 65535 / 255;
    const struct {
        const char* name;
        std::vector<uint16_t> ramp;
        bool standsIn;
        double white;
    } cases[] = {
        {"all zero", std::vector<uint16_t>(256, 0), true, 100 * identity * identity},
        {"falling", falling, true, 100 * identity * identity},
        {"rising", rising, false, 100 * half * half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RampDesktop desktop;
        desktop.ramp = c.ramp;
        PlatformInstall(&desktop);
        TMultiScreenHandler::ResetScreenList();
        TMonitorSimulator simulator;
        EXPECT_EQ(simulator.CardRampIsIdentity(), c.standsIn);
        for (int grey = 0; grey < 256; grey += 5) Simulate(simulator, grey, grey, grey);
        EXPECT_NEAR(Simulate(simulator, 255, 255, 255).values[1], c.white, 1e-9);
        EXPECT_EQ(desktop.reads, 1);
        PlatformInstall(nullptr);
        TMultiScreenHandler::ResetScreenList();
    }
}

TEST(MonitorSimulator, ProfileFileNameFollowsTheLastSeparator)
{
    EXPECT_STREQ(MonitorProfileFileName("/usr/share/sRGB.icc"), "sRGB.icc");
    EXPECT_STREQ(MonitorProfileFileName("C:\\Profiles\\dell.icm"), "dell.icm");
    EXPECT_STREQ(MonitorProfileFileName("plain.icc"), "plain.icc");
    EXPECT_STREQ(MonitorProfileFileName(""), "");
    EXPECT_STREQ(MonitorProfileFileName(nullptr), "");
}

#ifdef VANTARIS_HAVE_XCB_RANDR
#include "support/X11CrtcGamma.h"
#include "ui/qt/QtPlatformServices.h"

// With the gamma table in use, the ramp set on the X server's CRTC is the
// one applied (run under a private X server; skipped elsewhere).
TEST(MonitorSimulatorX11, TheCrtcRampIsApplied)
{
    using namespace x11_gamma;
    const CrtcOutput output = FirstCrtcOutput();
    if (output.crtc == XCB_NONE || output.size != 256) GTEST_SKIP() << "needs an X server with a 256-entry CRTC ramp";
    QtPlatformServices services;
    PlatformInstall(&services);
    TMultiScreenHandler::ResetScreenList();
    std::vector<uint16_t> saved[3];
    ASSERT_EQ(services.DisplayGammaRamp(output.name.c_str(), &saved[0], &saved[1], &saved[2]), kStatusOk);
    // Red at full, green at half, blue off.
    auto entry = [](int channel, int i) -> uint16_t {
        return static_cast<uint16_t>(channel == 2 ? 0 : i * (channel == 0 ? 257 : 128));
    };
    ASSERT_TRUE(SetCrtcRamp(output, Table(output, 0, entry), Table(output, 1, entry), Table(output, 2, entry)));

    TMonitorSimulator simulator;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) simulator.matrix[row][column] = row == column ? 1 : 0;
        simulator.white[row] = 100;
    }
    const ColorValue xyz = Simulate(simulator, 255, 255, 255);
    const double green = 255 * 128 / 65535.0;
    EXPECT_NEAR(xyz.values[0], 100, 1e-9);
    EXPECT_NEAR(xyz.values[1], 100 * green * green, 1e-9);
    EXPECT_NEAR(xyz.values[2], 0, 1e-9);
    SetCrtcRamp(output, saved[0], saved[1], saved[2]);
    PlatformInstall(nullptr);
    TMultiScreenHandler::ResetScreenList();
}
#endif
