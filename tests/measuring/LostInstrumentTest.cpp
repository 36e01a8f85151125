// Serial instruments whose line goes away in the middle of a run (the
// simulator's end of the pseudo-terminal closed, as a USB serial adapter's
// line hangs up when it is unplugged), driver by driver: the next poll has the
// loss as news and the read that follows says it (20304), as long as the
// instrument stays away; plugged in again, the next poll or trigger opens the
// line anew and the reading comes.
#include "SerialTestSupport.h"

#include "colorimetry/Spectra/Spectrum.h"
#include "measuring/Orvik/OrvikDevice.h"
#include "measuring/Orvik/OrvikModules.h"
#include "measuring/Serial/SerialDevice.h"
#include "measuring/Techkon/TechkonDevice.h"
#include "measuring/VD2000/VD2000Device.h"
#include "measuring/Visora/QP4Device.h"
#include "measuring/XRite/XRiteDTPDevice.h"
#include "measuring/XRite/XRiteDevice.h"
#include "measuring/XRite/XRiteModules.h"
#include "measuring/XRite/XRiteParse.h"
#include "sim/OrvikSimulator.h"
#include "sim/QP4Simulator.h"
#include "sim/TechkonSimulator.h"
#include "sim/XRiteSimulator.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// Polls until the driver reports an event (a bounded number of polls).
bool WaitEvent(TDevice* device)
{
    for (int poll = 0; poll < 100; ++poll) {
        if (device->IsEventPending()) return true;
        MeasureClockSleep(20);
    }
    return false;
}

// The read-out of the mode: a spectrum or a colour.
StatusCode ReadOut(TDevice* device, int32_t mode)
{
    if (mode == kMeasureReflectanceSpectrum) {
        Spectrum spectrum{};
        return device->GetSpectrum(&spectrum);
    }
    ColorValue color{};
    return device->GetColor(kColorLab, &color);
}

// A reading the user takes on the instrument, reported by a poll.
StatusCode PolledReading(TDevice* device, int32_t mode)
{
    return WaitEvent(device) ? ReadOut(device, mode) : StatusCode{kStatusSerialTimeout};
}

// A reading the driver triggers.
StatusCode TriggeredReading(TDevice* device, int32_t mode)
{
    const StatusCode status = device->Trigger();
    return status != kStatusOk ? status : ReadOut(device, mode);
}

OrvikSimConfig OrvikInstrument(const char* name, bool table, bool wakeUp)
{
    OrvikSimConfig config;
    config.name = name;
    config.table = table;
    config.wantsWakeUp = wakeUp;
    return config;
}

struct LostCase {
    const char* name;
    // The instrument's personality on a line (null for one that only sends).
    std::function<std::shared_ptr<void>(PtySimulator&)> attach;
    std::function<TDevice*()> make;
    int32_t mode;
    bool triggers;
    // The reading is taken on the instrument, which sends it unasked: after
    // a re-plug the window's poll (Start) opens the line before it is taken.
    bool takenOnTheInstrument;
    // One reading as the user takes it, with the personality on its line.
    std::function<StatusCode(TDevice*, PtySimulator&, void*)> reading;
};

class LostInstrument : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        OrvikLibrarySettings() = {};
        SerialDeviceCache() = {};
    }
    void TearDown() override
    {
        OrvikLibrarySettings() = {};
        SerialDeviceCache() = {};
        SerialTest::TearDown();
    }
};

TEST_F(LostInstrument, EveryDriverSaysItAndGoesOnOncePluggedInAgain)
{
    const LostCase cases[] = {
        {"VIPDENS 2000", [](PtySimulator&) { return std::shared_ptr<void>(); },
         [] { return static_cast<TDevice*>(new TVD2000Device("DeviceVD2000")); }, kMeasureReflectance, false, true,
         [](TDevice* device, PtySimulator& line, void*) {
             line.SendUnasked({"L 50.0000 a 1.0000 b 2.0000\r\n"});
             return PolledReading(device, kMeasureReflectance);
         }},
        {"SP 820", [](PtySimulator& line) { return std::shared_ptr<void>(std::make_shared<TechkonSimulator>(line)); },
         [] { return static_cast<TDevice*>(new TTechkonDevice("DeviceSP820")); }, kMeasureReflectance, false, true,
         [](TDevice* device, PtySimulator&, void* techkon) {
             static_cast<TechkonSimulator*>(techkon)->Measure({});
             return PolledReading(device, kMeasureReflectance);
         }},
        {"serial DTP92",
         [](PtySimulator& line) {
             XRiteSimConfig config;
             config.model = "DTP92";
             return std::shared_ptr<void>(std::make_shared<XRiteSimulator>(line, config));
         },
         [] { return static_cast<TDevice*>(new TXRiteDevice(kXRiteDTP92)); }, kMeasureEmission, true, false,
         [](TDevice* device, PtySimulator&, void*) { return TriggeredReading(device, kMeasureEmission); }},
        {"X-Rite 530",
         [](PtySimulator& line) {
             XRiteSimConfig config;
             config.model = "530";
             return std::shared_ptr<void>(std::make_shared<XRiteSimulator>(line, config));
         },
         [] { return static_cast<TDevice*>(new TXRiteDTP500Device(kXRiteDTP500)); }, kMeasureReflectance, false, true,
         [](TDevice* device, PtySimulator& line, void*) {
             line.SendUnasked({"L* 52,1 a* -3,0 b* 10,2 <00>"});
             return PolledReading(device, kMeasureReflectance);
         }},
        {"Ocello hand-held",
         [](PtySimulator& line) {
             return std::shared_ptr<void>(
                 std::make_shared<OrvikSimulator>(line, OrvikInstrument("Ocello 2", false, true)));
         },
         [] { return static_cast<TDevice*>(new TOrvikDevice(kOrvikOcello)); }, kMeasureReflectance, true, true,
         [](TDevice* device, PtySimulator&, void* ocello) {
             static_cast<OrvikSimulator*>(ocello)->PressKey(1);
             return PolledReading(device, kMeasureReflectance);
         }},
        {"TraversoT table",
         [](PtySimulator& line) {
             return std::shared_ptr<void>(
                 std::make_shared<OrvikSimulator>(line, OrvikInstrument("TraversoT 1", true, false)));
         },
         [] { return static_cast<TDevice*>(new TOrvikDevice(kOrvikTraversoT)); }, kMeasureReflectance, true, false,
         [](TDevice* device, PtySimulator&, void*) { return TriggeredReading(device, kMeasureReflectance); }},
        {"Traverso table",
         [](PtySimulator& line) {
             return std::shared_ptr<void>(
                 std::make_shared<OrvikSimulator>(line, OrvikInstrument("Traverso", true, false)));
         },
         [] { return static_cast<TDevice*>(new TTraversoDevice(kOrvikTraverso)); }, kMeasureReflectanceSpectrum, true,
         false,
         [](TDevice* device, PtySimulator&, void*) {
             return TriggeredReading(device, kMeasureReflectanceSpectrum);
         }},
        // At the rate the search tries first, so that opening needs no
        // search time-outs.
        {"Visora QP4",
         [](PtySimulator& line) {
             QP4SimConfig config;
             config.speed = B9600;
             return std::shared_ptr<void>(std::make_shared<QP4Simulator>(line, config));
         },
         [] { return static_cast<TDevice*>(new TQP4Device("DeviceVisoraQP4")); }, kMeasureReflectanceSpectrum, true,
         false,
         [](TDevice* device, PtySimulator&, void*) { return PolledReading(device, kMeasureReflectanceSpectrum); }},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrvikLibrarySettings() = {};
        SerialDeviceCache() = {};
        auto line = std::make_unique<PtySimulator>();
        ASSERT_TRUE(line->Ready());
        ports.Map(2, line->SlavePath());
        std::shared_ptr<void> personality = c.attach(*line);
        std::unique_ptr<TDevice, void (*)(TDevice*)> device(c.make(), [](TDevice* d) {
            d->Close();
            d->Release();
        });
        ASSERT_EQ(device->Open(c.mode, 2), kStatusOk);
        ASSERT_EQ(c.reading(device.get(), *line, personality.get()), kStatusOk);

        line->Unplug();
        // Said at the next poll's read, and again while it stays away; a
        // trigger says it as well, and a flush ends.
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(device->IsEventPending()) << round;
            EXPECT_EQ(ReadOut(device.get(), c.mode), kStatusInstrumentNotFound) << round;
            if (c.triggers) {
                EXPECT_EQ(device->Trigger(), kStatusInstrumentNotFound) << round;
            }
        }
        EXPECT_EQ(device->Flush(), kStatusOk);

        // Plugged in again, where the port map leads.
        personality.reset();
        auto again = std::make_unique<PtySimulator>();
        ASSERT_TRUE(again->Ready());
        ports.Map(2, again->SlavePath());
        personality = c.attach(*again);
        if (c.takenOnTheInstrument) {
            EXPECT_FALSE(device->IsEventPending());
        }
        EXPECT_EQ(c.reading(device.get(), *again, personality.get()), kStatusOk);
        device.reset();
        personality.reset();
    }
}

} // namespace
