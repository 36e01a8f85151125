// The USB monitor colorimeter against the simulated USB library: search,
// opening with its calibration prompts, the read-out and its label checks,
// unplugging; and the X-Rite group's module interfaces.
#include "foundation/FakePlatform.h"
#include "foundation/Resources/Languages.h"
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Library/HostUi.h"
#include "measuring/XRite/DTP92USBDevice.h"
#include "measuring/XRite/XRiteDTPDevice.h"
#include "measuring/XRite/XRiteDevice.h"
#include "measuring/XRite/XRiteModules.h"
#include "sim/XdsSimHandle.h"
#include "ui/Windows/UiHooks.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

// Prompts answered through the framework's message-box hook: the answers in
// order (true for OK), then Cancel; the texts shown are kept.
std::deque<bool> g_okAnswers;
std::vector<std::string> g_shown;

UiButton AnswerPrompt(const UiMessageBoxRequest& request)
{
    // Kept before an answer is chosen, so cancelled prompts are counted too.
    g_shown.push_back(request.text);
    // A prompt the test did not plan for is cancelled, which makes the opening fail visibly
    // instead of waiting for a user.
    if (g_okAnswers.empty()) return UiButton::Cancel;
    const bool ok = g_okAnswers.front();
    g_okAnswers.pop_front();
    return ok ? UiButton::Ok : UiButton::Cancel;
}

class Dtp92Usb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(usb.Ready());
        clock.emplace(10);
        g_shown.clear();
        // The hook is global to the program. TearDown takes it out again so that later tests do
        // not get these answers.
        UiSetMessageBoxHook(AnswerPrompt);
    }
    void TearDown() override
    {
        UiSetMessageBoxHook(nullptr);
        clock.reset();
    }
    // The answers replace any that an earlier opening left unused. The texts shown are not
    // cleared, so a test that opens twice has to clear them itself before counting.
    StatusCode Open(std::initializer_list<bool> answers, int32_t mode = kMeasureEmission, int32_t value = 0)
    {
        g_okAnswers.assign(answers);
        return device.Open(mode, value);
    }
    // The commands sent, one per line.
    std::string Sent() const
    {
        std::string sent;
        const std::string log = usb.Log();
        // A log line looks like SendAsync, a number, then the command in quotes with its carriage
        // return written as a backslash and an r. The text between the quote and that mark is
        // taken, so "CE\r" gives CE. This relies on each command ending in a carriage return.
        for (size_t at = log.find("SendAsync "); at != std::string::npos; at = log.find("SendAsync ", at + 1)) {
            const size_t open = log.find('"', at);
            const size_t close = log.find("\\r\"", open);
            sent += log.substr(open + 1, close - open - 1) + "\n";
        }
        return sent;
    }

    std::optional<SimClockScope> clock;
    XdsSim usb;
    // An ordinary member, so it is not released like the devices made by a module. It is declared
    // after the USB simulation and is therefore destroyed before it.
    TDTP92USBDevice device{kXRiteDTP92USB};
    FakePlatform platform;
};

TEST_F(Dtp92Usb, FindsOnlyOnPortZeroAndDisconnectsAtOnce)
{
    // Any other port is refused before the USB library is called, as the empty log shows.
    EXPECT_EQ(device.Find(3, nullptr, nullptr, 0.0f, 1.0f), kStatusInstrumentNotFound);
    EXPECT_EQ(usb.Log(), "");  // USB untouched
    EXPECT_EQ(device.Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusInstrumentNotFound);
    usb.Attach(kXdsDtp92, 1);
    EXPECT_EQ(device.Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    const std::string log = usb.Log();
    // Taking the log from the last UnregisterListener to its end checks the order of the three
    // closing calls and also that nothing follows them.
    EXPECT_EQ(log.substr(log.rfind("UnregisterListener")), "UnregisterListener 4294967298 1\n"
                                                            "Disconnect 4294967298\n"
                                                            "DestroyConnection 4294967298\n");
    // A DTP41 alone is not this instrument.
    usb.Reset();
    usb.Attach(kXdsDtp41, 1);
    EXPECT_EQ(device.Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusInstrumentNotFound);
}

TEST_F(Dtp92Usb, OpensWithItsSequenceAndTheCalibrationPrompt)
{
    usb.Attach(kXdsDtp92, 1);
    ASSERT_EQ(Open({true}), kStatusOk);
    // The prompt falls between 0007CF and 00201RM: the user has to put the instrument down before
    // the dark reading is taken, and CB calibrates only after that reading.
    EXPECT_EQ(Sent(), "CE\nEFC\n0221CF\n0106CF\n0007CF\n00201RM\nCB\n");
    ASSERT_EQ(g_shown.size(), 1u);
    // The first check ties the prompt to its string number, the second to its exact words, so a
    // change to either is noticed.
    EXPECT_EQ(g_shown[0], LangGetString(15800));
    EXPECT_EQ(g_shown[0], "To calibrate your instrument, place it aperture down on the table top and click <OK>.");
    EXPECT_EQ(device.GetMode(), kMeasureEmission);
    EXPECT_EQ(device.GetValue(), 0);
    // Calibration is part of the opening for this device; the separate call is refused although
    // the mode is right.
    EXPECT_EQ(device.Calibrate(), kStatusIllegalMeasureMode);
    Spectrum spectrum{};
    EXPECT_EQ(device.GetSpectrum(&spectrum), kStatusIllegalMeasureMode);
    EXPECT_EQ(device.Close(), kStatusOk);
    EXPECT_NE(usb.Log().find("DestroyConnection"), std::string::npos);
}

TEST_F(Dtp92Usb, RefusesOtherValuesModesAndACancelledPrompt)
{
    EXPECT_EQ(Open({true}), kStatusInstrumentNotFound);  // nothing attached
    usb.Attach(kXdsDtp92, 1);
    // The instrument is attached here, so the value alone makes the opening fail.
    EXPECT_EQ(Open({true}, kMeasureEmission, 1), kStatusInstrumentNotFound);
    usb.Reset();
    usb.Attach(kXdsDtp92, 1);
    // The connection is made before the mode is checked. The refusal must therefore close it
    // again, and it comes before a single command has been sent.
    EXPECT_EQ(Open({true}, kMeasureReflectance), kStatusIllegalMeasureMode);
    EXPECT_EQ(Sent(), "");
    EXPECT_NE(usb.Log().find("DestroyConnection"), std::string::npos);

    usb.Reset();
    usb.Attach(kXdsDtp92, 1);
    EXPECT_EQ(Open({false}), kStatusCancelled);
    // The setting commands are already out when the user cancels, but neither the dark reading nor
    // the calibration follows.
    EXPECT_EQ(Sent(), "CE\nEFC\n0221CF\n0106CF\n0007CF\n");
}

// An X of 12.5 in the dark reading is enough to bring up the second prompt, even with Y and Z at
// 0.1. OK goes on to calibrate, Cancel ends the opening.
TEST_F(Dtp92Usb, TooMuchLightAsksBeforeCalibrating)
{
    usb.Attach(kXdsDtp92, 1);
    usb.SetReply("00201RM\r", "X 12.5 Y 0.1 Z 0.1 <00>");
    ASSERT_EQ(Open({true, true}), kStatusOk);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1], LangGetString(15801));
    // The same commands as without the second prompt: after OK the reading is not repeated, and CB
    // follows directly.
    EXPECT_EQ(Sent(), "CE\nEFC\n0221CF\n0106CF\n0007CF\n00201RM\nCB\n");

    usb.Reset();
    usb.Attach(kXdsDtp92, 1);
    usb.SetReply("00201RM\r", "X 12.5 Y 0.1 Z 0.1 <00>");
    g_shown.clear();
    EXPECT_EQ(Open({true, false}), kStatusCancelled);
    EXPECT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(Sent(), "CE\nEFC\n0221CF\n0106CF\n0007CF\n00201RM\n");  // no "CB"

    // A dark reading that does not read fails the calibration.
    usb.Reset();
    usb.Attach(kXdsDtp92, 1);
    usb.SetReply("00201RM\r", "X 0.1 Y 0.1 <00>");
    // Only one answer was prepared, so a second prompt would have given kStatusCancelled. The
    // transmission status shows that the reading was refused before the light was judged.
    EXPECT_EQ(Open({true}), kStatusMeasureTransmission);
}

// All cases run on one open device, so a refused answer must not disturb the next reading. A wrong
// label and a bad or missing number give different statuses.
TEST_F(Dtp92Usb, ReadsXyzWithExactLabelsScaledToD50)
{
    usb.Attach(kXdsDtp92, 1);
    ASSERT_EQ(Open({true}), kStatusOk);
    struct Case {
        const char* answer;
        StatusCode status;
    };
    const Case cases[] = {
        {"X 50 Y 60 Z 70 <00>", kStatusOk},
        {"x 50 Y 60 Z 70 <00>", kStatusMeasuringError},
        {"X 50 Y 60 Zb 70 <00>", kStatusMeasuringError},
        {"X 50 Y sixty Z 70 <00>", kStatusMeasureTransmission},
        {"X 50 Y 60 <00>", kStatusMeasureTransmission},
    };
    for (const Case& c : cases) {
        // The reply is set before Trigger(), since that call sends the command this reply belongs
        // to.
        usb.SetReply("00201RM\r", c.answer);
        ColorValue color{};
        // A value no good answer gives here, so that a write on failure would be seen.
        color.values[0] = -1;
        ASSERT_EQ(device.Trigger(), kStatusOk);
        EXPECT_EQ(device.GetColor(kColorXYZ, &color), c.status) << c.answer;
        if (c.status == kStatusOk) {
            // 50 becomes 48.21 and 70 becomes 57.743, while Y stays at 60, the same scaling as in
            // the serial driver.
            EXPECT_DOUBLE_EQ(color.values[0], 50 * 96.42 / 100);
            EXPECT_DOUBLE_EQ(color.values[1], 60.0);
            EXPECT_DOUBLE_EQ(color.values[2], 70 * 82.49 / 100);
        } else {
            EXPECT_DOUBLE_EQ(color.values[0], -1.0) << c.answer;
        }
    }
}

TEST_F(Dtp92Usb, AnUnpluggedInstrumentFailsSendsAndReads)
{
    usb.Attach(kXdsDtp92, 1);
    ASSERT_EQ(Open({true}), kStatusOk);
    usb.SetReply("00201RM\r", "");
    ASSERT_EQ(device.Trigger(), kStatusOk);
    ColorValue color{};
    const uint64_t start = MeasureClockNow();
    // The trigger was sent without trouble; only the read notices that no answer comes, and it
    // must give up within 8 seconds of instrument time.
    EXPECT_EQ(device.GetColor(kColorXYZ, &color), kStatusSerialTimeout);
    EXPECT_LT(MeasureClockNow() - start, 8000u);
    usb.Unplug();
    // Once the instrument is unplugged the send itself fails, with another status than the timeout
    // above.
    EXPECT_EQ(device.Trigger(), kStatusSerialError);
    EXPECT_FALSE(device.IsEventPending());
}

TEST_F(Dtp92Usb, AFloodIsReportedAsUnexpectedData)
{
    usb.Attach(kXdsDtp92, 1);
    ASSERT_EQ(Open({true}), kStatusOk);
    // Twenty pieces more than the receive ring has places, and none is read meanwhile, so the ring
    // must overflow.
    usb.Flood(TXDSIIIDevice::kRingSlots + 20, "X 1 ");
    // Waits until the whole flood is delivered, as an earlier read could still find the ring in
    // order. The count of rounds ends the loop after about 20 seconds of instrument time if
    // delivery stalls.
    for (int i = 0; i < 2000 && usb.Delivered() < TXDSIIIDevice::kRingSlots + 20; ++i) MeasureClockSleep(10);
    char answer[254];
    // An overflow is reported as such and not passed on as a shortened answer.
    EXPECT_EQ(device.ReadReply(answer, sizeof answer), kStatusSerialUnexpectedData);
}

// Goes from the module name to the interface and on to the driver, and checks at both ends that
// the name is still the same.
TEST(XRiteModules, NamesDisplayNamesDialogsAndDrivers)
{
    struct Case {
        const char* module;
        const char* display;
        const char* dialog;
    };
    const Case cases[] = {
        {kXRiteDTP500, "X-Rite 528/530", "StandardMeasureDialog"},
        {kXRiteDTP22, "Digital Swatchbook", "StandardMeasureDialog"},
        {kXRiteDTP938, "X-Rite 938/939", "StandardMeasureDialog"},
        {kXRiteDTP51, "X-Rite DTP51", "DTP51MeasureDialog"},
        {kXRiteDTP41, "X-Rite DTP41", "DTP41MeasureDialog"},
        {kXRiteDTP41T, "X-Rite DTP41 T", "DTP41TMeasureDialog"},
        {kXRiteDTP92, "X-Rite Monitor Optimizer Serial", "MoniMeasureDialog"},
        {kXRiteDTP92USB, "X-Rite Monitor Optimizer USB", "MoniMeasureDialog"},
    };
    for (const Case& c : cases) {
        auto* module = static_cast<TDeviceModuleInterface*>(XRiteMakeModuleInterface(c.module));
        ASSERT_NE(module, nullptr) << c.module;
        EXPECT_STREQ(module->GetModuleName(), c.module);
        EXPECT_STREQ(module->GetDisplayName(), c.display);
        // The dialog depends on the module alone: every mode from 0 to 6 gives the same one.
        for (int32_t mode = 0; mode < 7; ++mode) EXPECT_STREQ(module->GetMeasureDialogModuleName(mode), c.dialog);
        TDevice* device = module->CreateDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_STREQ(device->GetModuleName(), c.module);
        // Made a std::string so that the comparisons below look at the characters and not at
        // addresses.
        const std::string name = c.module;
        // Names without a class of their own fall through to the general serial driver.
        const bool right = name == kXRiteDTP500      ? dynamic_cast<TXRiteDTP500Device*>(device) != nullptr
                           : name == kXRiteDTP22     ? dynamic_cast<TXRiteDTP22Device*>(device) != nullptr
                           : name == kXRiteDTP92USB ? dynamic_cast<TDTP92USBDevice*>(device) != nullptr
                                                     : dynamic_cast<TXRiteDevice*>(device) != nullptr;
        EXPECT_TRUE(right) << c.module;
        // Device and interface are counted separately, so each needs its own Release().
        device->Release();
        module->Release();
    }
    // A name that belongs to no driver gives nullptr, and so does a null name, so callers have to
    // check the result before using it.
    EXPECT_EQ(XRiteMakeModuleInterface("DeviceDTP41MeasureDialog"), nullptr);
    EXPECT_EQ(XRiteMakeModuleInterface(nullptr), nullptr);
}

} // namespace
