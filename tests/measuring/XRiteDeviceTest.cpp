// The X-Rite serial drivers against the simulated instruments: opening
// sequences as transcripts (with their waits on the instrument clock), the
// search and its renaming, the spot read-outs, the Swatchbook and 528/530
// read-outs, and garbled, truncated, silent and unplugged instruments.
#include "SerialTestSupport.h"

#include "foundation/FakePlatform.h"
#include "measuring/XRite/XRiteDTPDevice.h"
#include "measuring/XRite/XRiteDevice.h"
#include "sim/XRiteSimulator.h"
#include "sim/XdsSimHandle.h"

#include <lcms2.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Each test has at most one simulated instrument and one driver. Sim() replaces the first, Make()
// the second, and both are reached through the members below, so a pointer or reference got from
// an earlier call must not be used after the next one.
class XRiteDevices : public SerialTest {
protected:
    // The drivers' shortest waits here are a second or more of instrument
    // time, so the faster clock keeps the suite quick without flaking.
    uint32_t ClockScale() const override { return 10; }
    void SetUp() override
    {
        // The serial cache is shared by the whole process. It is emptied here and again in
        // TearDown, because whatever a test leaves in it would be the starting point of the next
        // test and could change the commands that test expects.
        SerialTest::SetUp();
        SerialDeviceCache() = {};
        ASSERT_TRUE(usb.Ready());
    }
    void TearDown() override
    {
        // The driver is closed first, while the simulated line and the USB simulation it may be
        // connected to still exist.
        Drop();
        SerialDeviceCache() = {};
        SerialTest::TearDown();
    }
    // Puts a new instrument on the same simulated line. Its transcript starts empty, which is why
    // later checks of Commands() list just what was sent since the last Sim(). The returned
    // reference stays valid until the next call.
    XRiteSimulator& Sim(const std::string& model, speed_t speed = B9600)
    {
        XRiteSimConfig config;
        config.model = model;
        config.speed = speed;
        // The new simulator is built before the assignment destroys the old one, so for a moment
        // both are attached to the line.
        simulator = std::make_unique<XRiteSimulator>(sim, config);
        return *simulator;
    }
    template <class Device>
    Device* Make(const char* module)
    {
        // The old driver goes before the new one is built, so two drivers never hold the port
        // together. Pointers from an earlier Make() dangle from here on.
        Drop();
        auto* made = new Device(module);
        device = made;
        return made;
    }
    // Closes the port, then gives up the fixture's reference. Resetting the pointer makes a second
    // call harmless: several tests drop the driver themselves and TearDown does it again.
    void Drop()
    {
        if (device == nullptr) return;
        device->Close();
        device->Release();
        device = nullptr;
    }
    // Waits until the instrument's unasked text reached the driver's port.
    bool WaitPending()
    {
        // The limit is three seconds on the measuring clock, not on the wall clock. A timeout
        // gives false instead of failing here, so that the caller's ASSERT_TRUE stops the test
        // itself.
        const uint64_t end = MeasureClockNow() + 3000;
        while (!device->IsEventPending()) {
            if (MeasureClockNow() > end) return false;
            MeasureClockSleep(20);
        }
        return true;
    }

    // The simulator works on the line owned by the base class, which as a base outlives this
    // member.
    std::unique_ptr<XRiteSimulator> simulator;
    // Held through the base type so that any of the drivers fits. It is given back with Release(),
    // never deleted.
    TDevice* device = nullptr;
    XdsSim usb;
    FakePlatform platform;
};

// Opens each model on a fresh simulator and compares the whole transcript, so a missing, extra or
// reordered command fails as well as a wrong one.
TEST_F(XRiteDevices, OpenSequencesByModel)
{
    struct Case {
        const char* module;
        const char* model;
        int32_t mode;
        const char* commands;
        uint64_t leastMs;  // the waits of the sequence, instrument time
    };
    // Each command in the transcript is followed by a newline, so the 938's leading newline is an
    // empty command sent before "03y". The DTP41T gets one command more than the DTP41: 0119CF for
    // both transmission modes, 0019CF for reflectance.
    const Case cases[] = {
        {kXRiteDTP92, "DTP92", kMeasureEmission, "005CRI\nEFC\n0106CF\n0207CF\n", 0},
        {kXRiteDTP938, "938", kMeasureReflectance, "\n03y\n14y\n", 8500},
        {kXRiteDTP51, "DTP51", kMeasureReflectance, "00PR\nBP\n", 7000},
        {kXRiteDTP41, "DTP41", kMeasureReflectance, "CE\n500BP\n", 0},
        {kXRiteDTP41T, "DTP41T", kMeasureTransmission, "CE\n500BP\n0119CF\n", 0},
        {kXRiteDTP41T, "DTP41T", kMeasureTransmissionSpectrum, "CE\n500BP\n0119CF\n", 0},
        {kXRiteDTP41T, "DTP41T", kMeasureReflectance, "CE\n500BP\n0019CF\n", 0},
    };
    for (const Case& c : cases) {
        Sim(c.model);
        TXRiteDevice* xrite = Make<TXRiteDevice>(c.module);
        ASSERT_EQ(xrite->CheckMode(c.mode), kStatusOk) << c.module;
        const uint64_t start = MeasureClockNow();
        EXPECT_EQ(xrite->Open(c.mode, 2), kStatusOk) << c.module;
        // Only a lower bound is checked, since a busy machine may take longer. A least time of 0
        // passes at once; the 938 must have spent 8500 ms of instrument time in its sequence.
        EXPECT_GE(MeasureClockNow() - start, c.leastMs) << c.module;
        EXPECT_EQ(simulator->Commands(), c.commands) << c.module;
        EXPECT_FALSE(xrite->UsesUsb());
        // Closes the port while this round's simulator is still there, before the next round
        // replaces it.
        Drop();
    }
}

// The drivers are plain local objects here and are never opened: which modes a module accepts
// depends on its name alone and needs no instrument.
TEST_F(XRiteDevices, ChecksModesByModule)
{
    struct Case {
        const char* module;
        const char* accepted;  // modes 0..6 accepted, as digits
    };
    const Case cases[] = {{kXRiteDTP938, "0"}, {kXRiteDTP51, "0"}, {kXRiteDTP41, "03"},
                          {kXRiteDTP41T, "0235"}, {kXRiteDTP92, "1"}};
    for (const Case& c : cases) {
        TXRiteDevice xrite(c.module);
        std::string accepted;
        // Collects the accepted modes as a string, so one comparison covers both directions.
        // "0235" for the DTP41T means that 0, 2, 3 and 5 pass and that 1, 4 and 6 are refused.
        for (int32_t mode = 0; mode <= 6; ++mode)
            if (xrite.CheckMode(mode) == kStatusOk) accepted += char('0' + mode);
        EXPECT_EQ(accepted, c.accepted) << c.module;
    }
    TXRiteDTP22Device swatchbook(kXRiteDTP22);
    TXRiteDTP500Device spectro(kXRiteDTP500);
    for (int32_t mode = 0; mode <= 6; ++mode) {
        const StatusCode expected = mode == 0 || mode == 3 ? kStatusOk : kStatusIllegalMeasureMode;
        EXPECT_EQ(swatchbook.CheckMode(mode), expected);
        EXPECT_EQ(spectro.CheckMode(mode), expected);
    }
    EXPECT_EQ(TXRiteDevice(kXRiteDTP938).GetKind(), kDeviceKindSpot);
    EXPECT_EQ(TXRiteDevice(kXRiteDTP41T).GetKind(), kDeviceKindStrip);
    EXPECT_EQ(TXRiteDevice(kXRiteDTP92).GetKind(), 0);
    EXPECT_EQ(swatchbook.GetKind(), kDeviceKindSpot);
}

// A USB and a serial DTP41 are present together, so what decides is the value given to Open and
// not which instrument can be found: 2 takes the serial line, 0 takes USB.
TEST_F(XRiteDevices, TheDtp41ChoosesUsbOnlyForValueZero)
{
    usb.Attach(kXdsDtp41, 1);
    Sim("DTP41");
    TXRiteDevice* xrite = Make<TXRiteDevice>(kXRiteDTP41);
    ASSERT_EQ(xrite->Open(kMeasureReflectance, 2), kStatusOk);
    EXPECT_FALSE(xrite->UsesUsb());
    EXPECT_EQ(simulator->Commands(), "CE\n500BP\n");
    EXPECT_EQ(usb.Log().find("SendAsync"), std::string::npos);

    xrite = Make<TXRiteDevice>(kXRiteDTP41);
    ASSERT_EQ(xrite->Open(kMeasureReflectance, 0), kStatusOk);
    EXPECT_TRUE(xrite->UsesUsb());
    // The simulator was not replaced, so its transcript still holds the first opening. An
    // unchanged text proves that the second one sent nothing over the serial line.
    EXPECT_EQ(simulator->Commands(), "CE\n500BP\n");  // nothing more on the serial line
    const std::string log = usb.Log();
    EXPECT_NE(log.find("SendAsync 4294967297 \"CE\\r\""), std::string::npos) << log;
    EXPECT_NE(log.find("SendAsync 4294967297 \"500BP\\r\""), std::string::npos) << log;
    // The mode is refused before the pointer matters: a null spectrum gives the mode error here,
    // not an argument error.
    EXPECT_EQ(xrite->GetSpectrum(nullptr), kStatusIllegalMeasureMode);
    // Dropped by hand so that the log can be read after the closing. The number in
    // DestroyConnection is the one seen in SendAsync, so it is the connection used for sending
    // that was closed.
    Drop();
    EXPECT_NE(usb.Log().find("DestroyConnection 4294967297"), std::string::npos);
}

// The driver asks with SV and may change its own module name by the answer. Each part below checks
// the status, the name and the commands together.
TEST_F(XRiteDevices, FindsByIdentificationAndRenamesTheDevice)
{
    // A DTP41 device on a port where a DTP41T answers becomes a DTP41T.
    Sim("DTP41T");
    TXRiteDevice* xrite = Make<TXRiteDevice>(kXRiteDTP41);
    EXPECT_EQ(xrite->Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    EXPECT_EQ(xrite->GetModuleName(), kXRiteDTP41T);
    // The command 0119CF tells the two models apart. A DTP41T gets 0019CF after it and the driver
    // is renamed; for the plain DTP41 below the search ends with 0119CF and the name stays.
    EXPECT_EQ(simulator->Commands(), "SV\n0119CF\n0019CF\n");

    Sim("DTP41");
    xrite = Make<TXRiteDevice>(kXRiteDTP41);
    EXPECT_EQ(xrite->Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    EXPECT_EQ(xrite->GetModuleName(), kXRiteDTP41);
    EXPECT_EQ(simulator->Commands(), "SV\n0119CF\n");

    // Port 0 is COM2, at 9600 baud only.
    Sim("DTP92", B19200);
    xrite = Make<TXRiteDevice>(kXRiteDTP92);
    // The simulator runs at 19200 baud, so the question goes out and is recorded but brings no
    // usable answer. The single SV shows that no second rate was tried.
    EXPECT_EQ(xrite->Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusSerialTimeout);
    EXPECT_EQ(simulator->Commands(), "SV\n");
    Sim("DTP92");
    // The same driver object searches again: a failed search leaves it usable.
    EXPECT_EQ(xrite->Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    EXPECT_EQ(xrite->GetModuleName(), kXRiteDTP92);

    // No "X-Rite" in the answer: not found; the 938 is taken without asking.
    XRiteSimulator& other = Sim("DTP41");
    other.Update([](XRiteSimConfig& c) { c.identity = "Acme DTP41"; });
    EXPECT_EQ(xrite->Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusDeviceNotFound);
    Sim("938");
    xrite = Make<TXRiteDevice>(kXRiteDTP938);
    EXPECT_EQ(xrite->Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    EXPECT_EQ(simulator->Commands(), "");
    // A missing port fails as the port layer says.
    EXPECT_EQ(xrite->Find(5, nullptr, nullptr, 0.0f, 1.0f), kStatusSerialError);
}

// With both kinds attached, port 0 settles on the USB instrument and leaves the serial line alone.
// The connection is destroyed at the end of the search, so a later Open has to connect again.
TEST_F(XRiteDevices, FindOfADtp41OnPortZeroTakesAUsbInstrument)
{
    usb.Attach(kXdsDtp41, 1);
    Sim("DTP41");
    TXRiteDevice* xrite = Make<TXRiteDevice>(kXRiteDTP41);
    EXPECT_EQ(xrite->Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    EXPECT_EQ(simulator->Commands(), "");
    EXPECT_NE(usb.Log().find("DestroyConnection"), std::string::npos);
}

TEST_F(XRiteDevices, Reads938LinesAndSerialDtp92Values)
{
    Sim("938");
    TXRiteDevice* xrite = Make<TXRiteDevice>(kXRiteDTP938);
    ASSERT_EQ(xrite->Open(kMeasureReflectance, 2), kStatusOk);
    // A 938 sends its line by itself when the user measures. The text is therefore put on the line
    // unasked, and Trigger() below has nothing to do and says so.
    sim.SendUnasked({"L=50.5/a=-3.2/b=10.5\r"});
    ColorValue color{};
    ASSERT_EQ(xrite->GetColor(kColorLab, &color), kStatusOk);
    EXPECT_DOUBLE_EQ(color.values[0], 50.5);
    EXPECT_DOUBLE_EQ(color.values[1], -3.2);
    EXPECT_DOUBLE_EQ(color.values[2], 10.5);
    EXPECT_EQ(color.type, kColorLab);
    EXPECT_EQ(xrite->Trigger(), kStatusNotDefined);
    Spectrum spectrum{};
    EXPECT_EQ(xrite->GetSpectrum(&spectrum), kStatusIllegalMeasureMode);
    // A garbled line leaves the colour as it was.
    sim.SendUnasked({SimGarble("L=51.5/a=-3.2/b=10.5") + "\r"});
    EXPECT_EQ(xrite->GetColor(kColorLab, &color), kStatusMeasureTransmission);
    EXPECT_DOUBLE_EQ(color.values[0], 50.5);

    Sim("DTP92");
    xrite = Make<TXRiteDevice>(kXRiteDTP92);
    ASSERT_EQ(xrite->Open(kMeasureEmission, 2), kStatusOk);
    EXPECT_EQ(xrite->CalibrateEmission(), kStatusOk);
    ASSERT_EQ(xrite->Trigger(), kStatusOk);
    ASSERT_EQ(xrite->GetColor(kColorXYZ, &color), kStatusOk);
    // X and Z are scaled to the D50 white and Y is left alone: 40.0 becomes 38.568, 42.5 stays,
    // and 30.0 becomes 24.747.
    EXPECT_DOUBLE_EQ(color.values[0], 40.0 * 96.42 / 100.0);
    EXPECT_DOUBLE_EQ(color.values[1], 42.5);
    EXPECT_DOUBLE_EQ(color.values[2], 30.0 * 82.49 / 100.0);
    // Values the instrument garbled, then a silent instrument.
    simulator->Update([](XRiteSimConfig& c) { c.garble = true; });
    ASSERT_EQ(xrite->Trigger(), kStatusOk);
    // A copy of the last good reading, against which the two failures below are checked.
    const ColorValue before = color;
    EXPECT_EQ(xrite->GetColor(kColorXYZ, &color), kStatusMeasureTransmission);
    // The garbling is switched off again so that silence is the only fault. Trigger() still
    // succeeds, as it does not wait for the answer; the missing answer shows only in GetColor().
    simulator->Update([](XRiteSimConfig& c) { c.garble = false; c.silent = true; });
    ASSERT_EQ(xrite->Trigger(), kStatusOk);
    const uint64_t start = MeasureClockNow();
    EXPECT_EQ(xrite->GetColor(kColorXYZ, &color), kStatusSerialTimeout);
    EXPECT_LT(MeasureClockNow() - start, 8000u);
    // The whole structure is compared, so neither the values nor the colour type may have been
    // touched by either failure.
    EXPECT_EQ(std::memcmp(&before, &color, sizeof color), 0);
}

// A display read patch by patch: each trigger is answered by the next XYZ of
// a table, and the Lab the driver gives is LittleCMS's Lab (D50) of the
// reading scaled to D50.
TEST_F(XRiteDevices, SerialDtp92ReadingsAsLabAgreeWithLittleCms)
{
    // The rows reach both branches of the Lab formula: the last has ratios near 0.003, below the
    // 0.008856 where the cube root gives way to a straight line. The first is not neutral under
    // D50: its ratios 0.9505, 1 and 1.089 give about L 100, a -8.4, b -5.8.
    const double readings[][3] = {{95.05, 100.0, 108.9}, {41.24, 21.26, 1.93}, {0.31, 0.33, 0.36}};
    XRiteSimulator& dtp92 = Sim("DTP92");
    dtp92.Update([&](XRiteSimConfig& c) {
        for (const auto& xyz : readings) {
            char text[64];
            // No reading has more than two decimals, so the text carries the numbers exactly and
            // no rounding enters the comparison.
            std::snprintf(text, sizeof text, "X %.2f Y %.2f Z %.2f", xyz[0], xyz[1], xyz[2]);
            c.xyzTable.emplace_back(text);
        }
    });
    TXRiteDevice* xrite = Make<TXRiteDevice>(kXRiteDTP92);
    ASSERT_EQ(xrite->Open(kMeasureEmission, 2), kStatusOk);
    for (const auto& xyz : readings) {
        ASSERT_EQ(xrite->Trigger(), kStatusOk);
        ColorValue color{};
        ASSERT_EQ(xrite->GetColor(kColorLab, &color), kStatusOk);
        // LittleCMS takes XYZ with white at Y = 1, hence the division by 100 on top of the scaling
        // to D50.
        const cmsCIEXYZ d50 = {xyz[0] * 0.9642 / 100, xyz[1] / 100, xyz[2] * 0.8249 / 100};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &d50);
        EXPECT_NEAR(color.values[0], lab.L, 1e-4) << xyz[1];
        EXPECT_NEAR(color.values[1], lab.a, 1e-4) << xyz[1];
        EXPECT_NEAR(color.values[2], lab.b, 1e-4) << xyz[1];
    }
    // The table used up, the fixed answer stays.
    ASSERT_EQ(xrite->Trigger(), kStatusOk);
    ColorValue color{};
    ASSERT_EQ(xrite->GetColor(kColorXYZ, &color), kStatusOk);
    EXPECT_DOUBLE_EQ(color.values[1], 42.5);
}

TEST_F(XRiteDevices, ReadsUnderAGermanDesktop)
{
    // The name is copied because the pointer setlocale returns may be overwritten by the next
    // call. If the German locale is missing, setlocale changes nothing, so the skip has nothing to
    // restore.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    Sim("938");
    TXRiteDevice* xrite = Make<TXRiteDevice>(kXRiteDTP938);
    ASSERT_EQ(xrite->Open(kMeasureReflectance, 2), kStatusOk);
    sim.SendUnasked({"L=50.5/a=-3.2/b=10.5\r"});
    ColorValue color{};
    EXPECT_EQ(xrite->GetColor(kColorLab, &color), kStatusOk);
    // With a decimal comma in force, a plain strtod would stop at the point and give 50.
    EXPECT_DOUBLE_EQ(color.values[0], 50.5);
    std::setlocale(LC_ALL, old.c_str());
}

// Silence, cut-off answers and an unplugged line all come out of Open as the same status, whereas
// Find and GetColor tell a timeout from other failures.
TEST_F(XRiteDevices, FaultyInstrumentsFailTheOpenWithACommunicationProblem)
{
    struct Case {
        const char* module;
        const char* model;
        int32_t mode;
        // The lambdas capture nothing, so they convert to a plain function pointer.
        void (*fault)(XRiteSimConfig&);
    };
    const Case cases[] = {
        {kXRiteDTP41, "DTP41", 0, [](XRiteSimConfig& c) { c.silent = true; }},
        {kXRiteDTP41, "DTP41", 0, [](XRiteSimConfig& c) { c.truncate = true; }},
        {kXRiteDTP92, "DTP92", 1, [](XRiteSimConfig& c) { c.truncate = true; }},
        {kXRiteDTP51, "DTP51", 0, [](XRiteSimConfig& c) { c.silent = true; }},
        {kXRiteDTP500, "530", 0, [](XRiteSimConfig& c) { c.silent = true; }},
    };
    for (const Case& c : cases) {
        // Set anew in each round, so that no opening depends on what the failed one before it left
        // in the cache.
        SerialDeviceCache() = {true, 9600, 2};
        XRiteSimulator& faulty = Sim(c.model);
        faulty.Update(c.fault);
        // The two driver types have no common pointer type of their own, so one branch is cast to
        // the base to make the conditional expression valid.
        TDevice* made = std::strcmp(c.module, kXRiteDTP500) == 0
                            ? static_cast<TDevice*>(Make<TXRiteDTP500Device>(c.module))
                            : Make<TXRiteDevice>(c.module);
        const uint64_t start = MeasureClockNow();
        EXPECT_EQ(made->Open(c.mode, 2), kStatusCommunication) << c.module;
        // A failure must come within 8 seconds of instrument time. The DTP51 gets 7100 ms more
        // because its sequence already waits 7000 ms. Comparing the pointers is enough here, since
        // the table holds that very constant.
        EXPECT_LT(MeasureClockNow() - start, 8000u + (c.module == kXRiteDTP51 ? 7100u : 0u)) << c.module;
        Drop();
    }
    // An unplugged line.
    Sim("DTP41");
    sim.Unplug();
    EXPECT_EQ(Make<TXRiteDevice>(kXRiteDTP41)->Open(kMeasureReflectance, 2), kStatusCommunication);
}

TEST_F(XRiteDevices, SwatchbookAsksForLabAndSpectrumAfterAStatusMessage)
{
    // Found by the generic search at the fourth rate it tries.
    Sim("DTP22", B19200);
    TXRiteDTP22Device* book = Make<TXRiteDTP22Device>(kXRiteDTP22);
    ASSERT_EQ(book->Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    ASSERT_EQ(book->Open(kMeasureReflectance, 2), kStatusOk);
    // One transcript for the search and the opening: an SV for each of the four rates, then the
    // setting command.
    EXPECT_EQ(simulator->Commands(), "SV\nSV\nSV\nSV\n5CRI\n");

    sim.SendUnasked({"<00>"});
    ASSERT_TRUE(WaitPending());
    EXPECT_STREQ(book->Text(), "<00>");
    ColorValue color{};
    // A single status message serves both reads. The colour and the spectrum are then each asked
    // for with a setting command and 0SR, as the full transcript below shows.
    ASSERT_EQ(book->GetColor(kColorLab, &color), kStatusOk);
    EXPECT_DOUBLE_EQ(color.values[0], 52.1);
    EXPECT_DOUBLE_EQ(color.values[1], -3.2);
    EXPECT_DOUBLE_EQ(color.values[2], 10.5);
    Spectrum spectrum{};
    ASSERT_EQ(book->GetSpectrum(&spectrum), kStatusOk);
    // Index 0 is 380 nm in steps of 10, so index 2 is 400 nm, where the instrument's values begin.
    // The places below it repeat that value, and those above 700 nm repeat the last one.
    EXPECT_DOUBLE_EQ(spectrum[0], 0.10);
    EXPECT_DOUBLE_EQ(spectrum[2], 0.10);
    EXPECT_DOUBLE_EQ(spectrum[35], 0.40);
    EXPECT_EQ(simulator->Commands(), "SV\nSV\nSV\nSV\n5CRI\n0120CF\n0SR\n0620CF\n0SR\n");

    // A message without a status mark is no measurement: treated as cancelled.
    sim.SendUnasked({"ready>"});
    ASSERT_TRUE(WaitPending());
    EXPECT_EQ(book->GetColor(kColorLab, &color), kStatusCancelled);
    EXPECT_EQ(book->GetSpectrum(&spectrum), kStatusCancelled);
}

TEST_F(XRiteDevices, Reads528ResultsFromTheKeptText)
{
    SerialDeviceCache() = {true, 9600, 2};
    Sim("530");
    TXRiteDTP500Device* spectro = Make<TXRiteDTP500Device>(kXRiteDTP500);
    ASSERT_EQ(spectro->Open(kMeasureReflectanceSpectrum, 2), kStatusOk);
    EXPECT_EQ(simulator->Commands(), "\n0105CF\n0004CF\n0106CF\n0007CF\n0008CF\n000FCF\n0416CF\n0518CF\n");

    // Both closing forms: the prompt alone and a status token.
    for (const char* text : {"L* 52,1 a* -3,0 b* 10,2\r\n>", "L* 52,1 a* -3,0 b* 10,2 <00>"}) {
        sim.SendUnasked({text});
        ASSERT_TRUE(WaitPending()) << text;
        ColorValue color{};
        ASSERT_EQ(spectro->GetColor(kColorLab, &color), kStatusOk) << text;
        EXPECT_DOUBLE_EQ(color.values[0], 52.1);
        EXPECT_DOUBLE_EQ(color.values[1], -3.0);
        EXPECT_DOUBLE_EQ(color.values[2], 10.2);
    }
    // The mode allows a colour here, so the null pointer itself is what gets refused.
    EXPECT_EQ(spectro->GetColor(kColorLab, nullptr), kStatusIllegalArgument);

    std::string spectrumText;
    // Writes 31 pairs such as "40,0 400nm ", the value being a tenth of the wavelength in percent.
    // So 400 nm reads as 0.40 and 700 nm as 0.70, and index 33, which is 710 nm, repeats the 0.70.
    for (int nm = 400; nm <= 700; nm += 10)
        spectrumText += std::to_string(nm / 10) + ",0 " + std::to_string(nm) + "nm ";
    sim.SendUnasked({spectrumText + "<00>"});
    ASSERT_TRUE(WaitPending());
    Spectrum spectrum{};
    ASSERT_EQ(spectro->GetSpectrum(&spectrum), kStatusOk);
    EXPECT_DOUBLE_EQ(spectrum[0], 0.40);
    EXPECT_DOUBLE_EQ(spectrum[1], 0.40);
    EXPECT_DOUBLE_EQ(spectrum[33], 0.70);
    EXPECT_DOUBLE_EQ(spectrum[35], 0.70);

    sim.SendUnasked({"1,0 400nm 2,0 565nm <00>"});
    ASSERT_TRUE(WaitPending());
    EXPECT_EQ(spectro->GetSpectrum(&spectrum), kStatusMeasureTransmission);
    // A spectrum that fails is cleared here, unlike a colour, which keeps its old values. 565 nm
    // lies between two steps, and that spoils the good pair before it as well.
    EXPECT_EQ(spectrum, Spectrum{});

    // A garbled result.
    sim.SendUnasked({SimGarble("L* 52,1 a* -3,0 b* 10,2") + " <00>"});
    ASSERT_TRUE(WaitPending());
    ColorValue color{};
    color.values[0] = 7;
    EXPECT_EQ(spectro->GetColor(kColorLab, &color), kStatusMeasureTransmission);
    EXPECT_DOUBLE_EQ(color.values[0], 7.0);
}

TEST_F(XRiteDevices, AnOkStatusAloneIsDataOnlyForTheSwatchbook)
{
    SerialDeviceCache() = {true, 9600, 2};
    Sim("530");
    TXRiteDTP500Device* spectro = Make<TXRiteDTP500Device>(kXRiteDTP500);
    ASSERT_EQ(spectro->Open(kMeasureReflectance, 2), kStatusOk);
    EXPECT_FALSE(spectro->IsDataReply());  // nothing kept yet
    sim.SendUnasked({"<00>"});
    // The absence of an event cannot be waited for, so the text gets 300 ms of instrument time to
    // arrive. That it did arrive is shown by Text() below.
    MeasureClockSleep(300);
    EXPECT_FALSE(spectro->IsEventPending());
    EXPECT_STREQ(spectro->Text(), "<00>");

    Sim("DTP22");
    TXRiteDTP22Device* book = Make<TXRiteDTP22Device>(kXRiteDTP22);
    ASSERT_EQ(book->Open(kMeasureReflectance, 2), kStatusOk);
    // For the Swatchbook the same four characters are the sign to go and ask for the data, so they
    // must count as an event.
    sim.SendUnasked({"<00>"});
    EXPECT_TRUE(WaitPending());
}

} // namespace
