// The Orvik drivers against the simulated instruments: the opening sequence of
// every mode as a transcript, calibration, measurement and read-out, the
// table operations and the closing sequences.
#include "ScriptedPrompts.h"
#include "SerialTestSupport.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/FakePlatform.h"
#include "measuring/Library/HostUi.h"
#include "measuring/Orvik/OrvikDevice.h"
#include "measuring/Orvik/OrvikModules.h"
#include "sim/OrvikSimulator.h"
#include "ui/Windows/UiHooks.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Describes a simulated instrument by the name it reports, whether it is a table and whether it
// wants waking up. Everything else keeps the OrvikSimConfig defaults until a test changes it.
OrvikSimConfig Instrument(const char* name, bool table = false, bool wakeUp = false)
{
    OrvikSimConfig config;
    config.name = name;
    config.table = table;
    config.wantsWakeUp = wakeUp;
    return config;
}

// The commands an OrvikConnect on COM2 sends before the model's start-up:
// the identification at 57600 baud (unanswered) and at 9600, then the key.
std::string Connected(const char* identify)
{
    // For example, Connected("; 43") gives "; 43\n; 43\n; 7\n". Hand-held instruments are
    // identified with "; 43" here and tables with "; 208 48".
    const std::string id = identify;
    return id + "\n" + id + "\n; 7\n";
}

constexpr StatusCode kOk = kStatusOk;

// Holds one simulator on the fixture's line and one driver at a time. A test calls Sim first,
// because Open already talks to the instrument, and then compares the commands the simulator
// logged with the expected transcript.
class OrvikDevices : public SerialTest {
protected:
    void SetUp() override
    {
        // The library settings and the device cache are process-wide. They are cleared after the
        // base set-up and again in TearDown, so that a time-out or a remembered device from one
        // test cannot change another's transcript.
        SerialTest::SetUp();
        OrvikLibrarySettings() = {};
        SerialDeviceCache() = {};
    }
    void TearDown() override
    {
        // The driver goes first: its Close still sends commands, for which the line and the
        // simulator have to exist.
        Drop();
        UiSetMessageBoxHook(nullptr);
        OrvikLibrarySettings() = {};
        SerialDeviceCache() = {};
        SerialTest::TearDown();
    }
    OrvikSimulator& Sim(const OrvikSimConfig& config)
    {
        // The reference returned stays valid until the next call of Sim, which replaces the
        // simulator.
        simulator = std::make_unique<OrvikSimulator>(sim, config);
        return *simulator;
    }
    // Opens a new driver of the module with scripted answers to its prompts.
    StatusCode Open(TDevice* made, int32_t mode, std::initializer_list<StatusCode> answers = {})
    {
        // The previous driver has to give up port 2 before the new one opens it. The device made
        // is owned by the fixture from here on, also when its open fails, so tests can still look
        // at its port.
        Drop();
        device = made;
        const std::vector<StatusCode> list(answers);
        MeasureUiScriptAnswers(list.data(), list.size());
        return device->Open(mode, 2);
    }
    // Closes before releasing and then clears the pointer, so a second call, as in TearDown after
    // a test has dropped its device, does nothing.
    void Drop()
    {
        if (device == nullptr) return;
        device->Close();
        device->Release();
        device = nullptr;
    }
    // An unchecked cast, for tests that opened a TOrvikDevice. The test of TTraversoDevice does
    // its own cast.
    TOrvikDevice* Orvik() { return static_cast<TOrvikDevice*>(device); }
    // The commands since the mark.
    std::string Since(size_t mark) const { return OrvikSimSent(simulator->Commands().substr(mark)); }

    std::unique_ptr<OrvikSimulator> simulator;
    TDevice* device = nullptr;
    FakePlatform platform;
};

TEST(OrvikModes, CheckModeByModule)
{
    struct Case {
        const char* module;
        const char* accepted;  // the modes 0..7 accepted, as digits
    };
    // "01346" means that the Falcora accepts modes 0, 1, 3, 4 and 6 and refuses 2, 5 and 7. An
    // unknown module name leaves mode 6 only.
    const Case cases[] = {
        {kOrvikKVT, "036"},           {kOrvikOcello, "036"},   {kOrvikFalcora, "01346"},
        {kOrvikTraverso, "036"},      {kOrvikTraversoT, "02356"}, {kOrvikTabloria, "036"},
        {"DeviceSomethingElse", "6"},
    };
    for (const Case& c : cases) {
        TOrvikDevice device(c.module);
        for (int32_t mode = 0; mode <= 7; ++mode) {
            // Modes stay within 0 to 7, so each is a single digit and the search can never match
            // the string's terminator.
            const bool accepted = std::strchr(c.accepted, '0' + mode) != nullptr;
            EXPECT_EQ(device.CheckMode(mode), accepted ? kOk : StatusCode{kStatusIllegalMeasureMode})
                << c.module << " mode " << mode;
        }
    }
    // The separate Traverso class is stricter than TOrvikDevice under the same module name: it
    // refuses mode 6, which the table above accepts.
    TTraversoDevice traverso(kOrvikTraverso);
    for (int32_t mode = 0; mode <= 7; ++mode)
        EXPECT_EQ(traverso.CheckMode(mode), mode == 0 || mode == 3 ? kOk : StatusCode{kStatusIllegalMeasureMode});
    EXPECT_EQ(traverso.GetKind(), kDeviceKindTable);
    EXPECT_EQ(TOrvikDevice(kOrvikOcello).GetKind(), kDeviceKindSpot);
    EXPECT_EQ(TOrvikDevice(kOrvikTabloria).GetKind(), kDeviceKindTable);
    EXPECT_EQ(TOrvikDevice("DeviceSomethingElse").GetKind(), 0);
}

TEST(OrvikModes, ModuleInterfacesNameTheirDialogs)
{
    struct Case {
        const char* module;
        const char* display;
        const char* dialogs[7];
    };
    const char* kvt = "OrvikKVTMeasureDialog";
    const char* falcora = "OrvikFalcoraMeasureDialog";
    const char* moni = "MoniMeasureDialog";
    const char* standardT = "OrvikTraversoTStandardMeasureDialog";
    const char* transmission = "OrvikTraversoTMeasureDialog";
    // The dialogs are indexed by mode. The Falcora's exceptions are modes 1 and 4 and the
    // TraversoT's are 2 and 5, the very modes that no other module accepts in CheckModeByModule.
    const Case cases[] = {
        {kOrvikKVT, "KVT", {kvt, kvt, kvt, kvt, kvt, kvt, kvt}},
        {kOrvikFalcora, "Falcora", {falcora, moni, falcora, falcora, moni, falcora, falcora}},
        {kOrvikTraversoT, "TraversoT", {standardT, standardT, transmission, standardT, standardT, transmission, standardT}},
    };
    for (const Case& c : cases) {
        // The factory returns an untyped pointer, so the cast has to name the interface class. The
        // module is the caller's to release.
        auto* module = static_cast<TDeviceModuleInterface*>(OrvikMakeModuleInterface(c.module));
        ASSERT_NE(module, nullptr);
        EXPECT_STREQ(module->GetModuleName(), c.module);
        EXPECT_STREQ(module->GetDisplayName(), c.display);
        for (int32_t mode = 0; mode < 7; ++mode) EXPECT_STREQ(module->GetMeasureDialogModuleName(mode), c.dialogs[mode]);
        module->Release();
    }
    auto* traverso = static_cast<TDeviceModuleInterface*>(OrvikMakeModuleInterface(kOrvikTraverso));
    TDevice* device = traverso->CreateDevice();
    // The Traverso module has to make its own driver class, which searches differently; a
    // TOrvikDevice would also fit the TDevice pointer, hence the dynamic cast.
    EXPECT_NE(dynamic_cast<TTraversoDevice*>(device), nullptr);
    device->Release();
    traverso->Release();
    EXPECT_EQ(OrvikMakeModuleInterface("DeviceOrvik"), nullptr);
}

TEST_F(OrvikDevices, TableOpening)
{
    OrvikSimulator& table = Sim(Instrument("TraversoT 1", true));
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikTraversoT), kMeasureReflectance), kOk);
    EXPECT_EQ(table.Sent(), Connected("; 208 48") +
                                    "; 208 10\n; 208 36\n"  // start-up
                                    "; 7\n"                  // key after the reset
                                    "; 22 2 1 3 0\n; 77 155\n; 208 16\n; 208 13 0\n; 208 6 0\n; 208 3\n; 208 18\n"
                                    "; 7\n"
                                    "; 208 6 0\n; 208 4\n; 33\n; 208 3\n; 7\n");  // white calibration
    // The table reaches its white reference by itself, so the calibration needs no prompt and no
    // answers were scripted.
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
    // The opening leaves the table's long reply time-out in the shared library settings, where
    // later exchanges use it.
    EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 20000u);

    // The table operations: the head moves (negative values as 0), the key.
    const size_t mark = table.Commands().size();
    EXPECT_EQ(Orvik()->MoveHead({-5, 12}), kOk);
    int32_t flag = -1;
    EXPECT_EQ(Orvik()->GetKeyState(&flag), kOk);
    EXPECT_EQ(flag, 0);
    table.Update([](OrvikSimConfig& c) { c.tableState = 1; });
    EXPECT_EQ(Orvik()->GetKeyState(&flag), kOk);
    EXPECT_EQ(flag, 1);
    // The pair {-5, 12} is sent as "0 12" after "; 208 0", and each GetKeyState costs exactly one
    // "; 208 36".
    EXPECT_EQ(Since(mark), "; 208 0 0 0 12\n; 208 36\n; 208 36\n");
    // A table that keeps talking after a key press is read over only as far
    // as one answer may go.
    table.Update([](OrvikSimConfig& c) { c.stateChatter = 100; });
    EXPECT_EQ(Orvik()->GetKeyState(&flag), kOk);
    EXPECT_EQ(flag, 1);
    table.Update([](OrvikSimConfig& c) { c.stateChatter = 0; });
    // The chatter is stopped first and the leftover lines are then drained; otherwise they could
    // be read as answers to the closing commands.
    PortDrain(Orvik()->GetPort());
    EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 20000u);

    const size_t closing = table.Commands().size();
    EXPECT_EQ(device->Close(), kOk);
    EXPECT_EQ(Since(closing), "; 208 6 0\n; 77 155\n");
}

TEST_F(OrvikDevices, FalcoraConnectOnlyShowsNoPromptAndDoesNotCalibrate)
{
    OrvikSimulator& falcora = Sim(Instrument("Falcora"));
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikFalcora), kMeasureConnectOnly), kOk);
    // Only the identification and the start-up are sent: compared with a full opening, the white
    // calibration and the key request at its end are absent.
    EXPECT_EQ(falcora.Sent(), Connected("; 43") + "; 90 1 4 5\n; 208 36\n");
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
}

TEST_F(OrvikDevices, FalcoraEmissionAsksForTheFilterUntilItIsOut)
{
    OrvikSimConfig config = Instrument("Falcora");
    // The driver asks for the filter three times. The first two answers still report it in place
    // and each brings a prompt; the third ends the loop. With the white reference that makes three
    // prompts.
    config.filter = 2;
    config.laterFilters = {2, 2, 1};
    OrvikSimulator& falcora = Sim(config);
    // White reference OK, then the filter prompt twice.
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikFalcora), kMeasureEmission, {kOk, kOk, kOk}), kOk);
    EXPECT_EQ(MeasureUiPromptCount(), 3u);
    EXPECT_EQ(falcora.Sent(), Connected("; 43") +
                                      "; 90 1 4 5\n; 208 36\n"
                                      "; 90 1 4 5\n; 22 2 1 3 0\n; 77 157\n"
                                      "; 77 155\n"
                                      "; 34 9 7\n; 0\n; 34 9 7\n; 0\n; 34 9 7\n; 0\n"
                                      "; 77 157\n; 34 9 8\n; 7\n");

    // A cancel at the filter prompt ends the open and closes the port.
    falcora.Update([](OrvikSimConfig& c) { c.laterFilters = {2}; });
    EXPECT_EQ(Open(new TOrvikDevice(kOrvikFalcora), kMeasureEmission, {kOk, kOk, kStatusCancelled}), kStatusCancelled);
    // The count is three again, not six, because each scripted open starts it anew: white
    // reference, one confirmed filter prompt and the cancelled one.
    EXPECT_EQ(MeasureUiPromptCount(), 3u);
    // A negative handle means that the port is closed. The failed driver is still held by the
    // fixture, so this can be asked.
    EXPECT_LT(Orvik()->GetPort()->handle, 0);
    // A cancel at the white reference opens nothing.
    const size_t mark = falcora.Commands().size();
    EXPECT_EQ(Open(new TOrvikDevice(kOrvikFalcora), kMeasureReflectance, {kStatusCancelled}), kStatusCancelled);
    // The mark was set before Open dropped the previous driver, so the empty transcript also shows
    // that closing a driver whose open was cancelled sends nothing.
    EXPECT_EQ(Since(mark), "");
}

TEST_F(OrvikDevices, TraversoTTransmissionWaitsLongForTheLamp)
{
    OrvikSimConfig config = Instrument("TraversoT", true);
    // The simulator holds back its answer to this one command only; the rest of the opening runs
    // at normal speed.
    config.slowCommand = "; 208 13 1";
    // Longer than the table's 20000 ms reply time-out, so that only the long
    // wait for the lamp gets the answer. The clock stays at the fixture's
    // pace: a faster one would shrink the identification's short time-outs
    // below what a loaded machine can answer in.
    config.slowDelayMs = 21000;
    OrvikSimulator& table = Sim(config);
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikTraversoT), kMeasureTransmission), kOk);
    EXPECT_EQ(table.Sent(), Connected("; 208 48") +
                                    "; 208 10\n; 208 36\n"
                                    "; 22 2 1 3 0\n; 208 16\n; 208 6 0\n; 208 3\n; 208 13 1\n; 34 9 7\n; 7\n"
                                    "; 208 6 0\n; 208 4\n; 33\n; 208 3\n; 7\n");
    // The longer wait applies to the lamp command alone, and afterwards the table's usual time-out
    // is in force again.
    EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 20000u);
    const size_t mark = table.Commands().size();
    EXPECT_EQ(device->Close(), kOk);
    // Unlike the closing after a reflectance opening, this one also sends "; 208 13 0", the
    // counterpart of the "; 208 13 1" sent while opening.
    EXPECT_EQ(Since(mark), "; 208 6 0\n; 208 13 0\n; 77 155\n");
}

TEST_F(OrvikDevices, CalibrationAndMeasurementErrors)
{
    OrvikSimConfig config = Instrument("KVT 2", false, true);
    config.calibrationError = 5;
    OrvikSimulator& kvt = Sim(config);
    // Calibration error 5 makes the whole open fail, although the user confirmed the prompt and
    // the instrument was found.
    EXPECT_EQ(Open(new TOrvikDevice(kOrvikKVT), kMeasureReflectance, {kOk}), kStatusCalibrationFailed);
    kvt.Update([](OrvikSimConfig& c) { c.calibrationError = 19; });  // 19 counts as success
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikKVT), kMeasureReflectance, {kOk}), kOk);

    struct Case {
        int32_t error;
        bool bare;
        StatusCode status;
    };
    // An error number in the answer gives kStatusMeasuringError, and a bare answer gives
    // kStatusMeasureTransmission even with error 0.
    const Case cases[] = {
        {0, false, kOk},
        {3, false, kStatusMeasuringError},
        {0, true, kStatusMeasureTransmission},
    };
    ColorValue color{};
    for (const Case& c : cases) {
        kvt.Update([&c](OrvikSimConfig& s) {
            s.triggerError = c.error;
            s.triggerBare = c.bare;
        });
        // Set to a value the driver would not choose itself, so that the check after Trigger
        // notices any time-out that was changed and not put back.
        OrvikLibrarySettings().replyTimeout = 2000;
        EXPECT_EQ(device->Trigger(), c.status) << c.error << c.bare;
        EXPECT_EQ(OrvikLibrarySettings().replyTimeout, 2000u);
        // The next exchange starts clean.
        EXPECT_EQ(device->GetColor(kColorLab, &color), kOk);
        // The same reading comes after failed triggers too, so no remains of a bad answer are
        // taken for the colour.
        EXPECT_NEAR(color.values[0], 52.5, 1e-9);
    }
    // A garbled answer never has the code awaited.
    kvt.Update([](OrvikSimConfig& s) { s.garble = true; });
    EXPECT_EQ(device->GetColor(kColorLab, &color), kStatusSerialTimeout);
    kvt.Update([](OrvikSimConfig& s) { s.garble = false; });
    // Once the answers are readable again the same open driver goes on without being reopened.
    EXPECT_EQ(device->GetColor(kColorLab, &color), kOk);
    // Covers everything sent to this simulator, both opens and the exchanges after errors
    // included.
    EXPECT_EQ(kvt.PrefixFaults(), 0);
}

TEST_F(OrvikDevices, ColourAndSpectrumReadOut)
{
    OrvikSimulator& falcora = Sim(Instrument("Falcora"));
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikFalcora), kMeasureReflectanceSpectrum, {kOk}), kOk);
    ColorValue color{};
    ASSERT_EQ(device->GetColor(kColorLab, &color), kOk);
    EXPECT_NEAR(color.values[0], 52.5, 1e-9);
    EXPECT_NEAR(color.values[1], -3.25, 1e-9);
    EXPECT_NEAR(color.values[2], 14.0, 1e-9);
    EXPECT_EQ(platform.beeps, std::vector<int>{1});  // the Falcora beeps after a read-out

    Spectrum spectrum{};
    ASSERT_EQ(device->GetSpectrum(&spectrum), kOk);
    // The simulated spectrum rises by 0.02 per step from 0.2, so index 35 has 0.2 + 35 * 0.02 =
    // 0.9.
    EXPECT_NEAR(spectrum[0], 0.2, 1e-9);
    EXPECT_NEAR(spectrum[35], 0.9, 1e-9);

    // A truncated answer leaves the caller's values as they were.
    falcora.Update([](OrvikSimConfig& c) { c.truncate = true; });
    OrvikLibrarySettings().replyTimeout = 500;
    Spectrum kept = spectrum;
    EXPECT_EQ(device->GetSpectrum(&spectrum), kStatusSerialTimeout);
    EXPECT_EQ(spectrum, kept);
    ColorValue keptColor = color;
    // Any failure status will do here; what counts is the bitwise comparison below, which shows
    // that no partly read channel was stored.
    EXPECT_NE(device->GetColor(kColorLab, &color), kOk);
    EXPECT_EQ(std::memcmp(color.values, keptColor.values, sizeof color.values), 0);

    // In emission the instrument reports XYZ.
    falcora.Update([](OrvikSimConfig& c) { c.truncate = false; });
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikFalcora), kMeasureEmissionSpectrum, {kOk}), kOk);
    ASSERT_EQ(device->GetColor(kColorLab, &color), kOk);
    // The simulator's XYZ reading. The driver has to convert it to the Lab asked for, and the
    // expected values come from the same conversion, not from typed-in numbers.
    ColorValue xyz{{40.0, 42.5, 30.0}, kColorXYZ};
    double expected[kColorValueChannels];
    ASSERT_EQ(ColorConvert(kColorXYZ, xyz, kColorLab, expected), kOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(color.values[i], expected[i], 1e-9) << i;
    // The two beeps belong to the successful colour and spectrum read-outs in reflectance. The two
    // truncated answers and the emission reading added none.
    EXPECT_EQ(platform.beeps.size(), 2u);  // emission modes turn the beep off
}

TEST_F(OrvikDevices, ConditionsText)
{
    OrvikSimConfig config = Instrument("KVT", false, true);
    config.filter = 2;
    Sim(config);
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikKVT), kMeasureReflectance, {kOk}), kOk);
    char text[kConditionsTextSize];
    ASSERT_EQ(device->GetConditionsText(text, sizeof text), kOk);
    // \xB0 is the degree sign as a single byte, not UTF-8. The filter setting 2 of the simulator
    // appears as "Pol".
    EXPECT_STREQ(text, "Illumination=D50\tObserverAngle=10\xB0\tWhiteBase=Abs\tFilter=Pol");
    EXPECT_EQ(device->GetConditionsText(nullptr, sizeof text), kStatusIllegalArgument);

    // Without an answer every code is unknown.
    simulator->Update([](OrvikSimConfig& c) { c.silent = true; });
    OrvikLibrarySettings().replyTimeout = 300;
    ASSERT_EQ(device->GetConditionsText(text, sizeof text), kOk);
    // The call still succeeds without an answer. WhiteBase stays "Abs", so unlike the other three
    // fields it does not depend on the instrument's reply.
    EXPECT_STREQ(text, "Illumination=Unknown\tObserverAngle=Unknown\tWhiteBase=Abs\tFilter=Unknown");
}

TEST_F(OrvikDevices, OcelloEventAndClose)
{
    OrvikSimulator& ocello = Sim(Instrument("Ocello", false, true));
    ASSERT_EQ(Open(new TOrvikDevice(kOrvikOcello), kMeasureReflectance), kOk);
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
    // No white calibration for the Ocello.
    EXPECT_EQ(ocello.Sent(), Connected("; 43") + "; 77 23\n; 77 23\n; 7\n");
    EXPECT_FALSE(device->IsEventPending());
    ocello.PressKey(1);
    // The key press is sent unasked, so the poll has to pick it up without the driver having
    // requested anything.
    EXPECT_TRUE(device->IsEventPending());
    const size_t mark = ocello.Commands().size();
    EXPECT_EQ(device->Close(), kOk);
    EXPECT_EQ(Since(mark), "; 77 155\n");
    EXPECT_EQ(ocello.PrefixFaults(), 0);
}

TEST_F(OrvikDevices, TableCalibrationThatNeverEndsIsGivenUp)
{
    OrvikSimConfig config = Instrument("Tabloria", true);
    // The table keeps sending state lines during its calibration. The driver stops reading after a
    // bounded number and fails the open with kStatusSerialError instead of waiting on.
    config.calibrationStateLines = 40;
    Sim(config);
    EXPECT_EQ(Open(new TOrvikDevice(kOrvikTabloria), kMeasureReflectance), kStatusSerialError);
}

TEST_F(OrvikDevices, TraversoThroughTheGenericSearch)
{
    OrvikSimulator& table = Sim(Instrument("Traverso", true));
    ASSERT_EQ(Open(new TTraversoDevice(kOrvikTraverso), kMeasureReflectanceSpectrum), kOk);
    // The generic search starts at 9600 baud and uses no flow control.
    termios line{};
    ASSERT_TRUE(sim.LineSettings(&line));
    // IXON and IXOFF are the software flow control flags for output and input, and both have to be
    // off.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
    // The key is asked by the flush after the open and again by the table's
    // set-up.
    EXPECT_EQ(table.Sent(), "; 208 48\n; 7\n; 7\n"
                                "; 22 2 1 3 0\n; 77 155\n; 208 16\n; 208 13 0\n; 208 6 0\n; 208 3\n; 208 18\n"
                                "; 7\n; 208 6 0\n; 208 4\n; 33\n; 208 3\n; 7\n");
    Spectrum spectrum{};
    EXPECT_EQ(device->GetSpectrum(&spectrum), kOk);
    EXPECT_NEAR(spectrum[10], 0.4, 1e-9);
    // The Traverso stays silent after a read-out, where the Falcora beeps.
    EXPECT_TRUE(platform.beeps.empty());
    auto* traverso = static_cast<TTraversoDevice*>(device);
    EXPECT_EQ(traverso->MoveHead({3, -1}), kOk);
    const size_t mark = table.Commands().size();
    EXPECT_EQ(device->Close(), kOk);
    EXPECT_EQ(Since(mark), "; 208 6 0\n; 77 155\n");
    // The mark was taken after the head move, so the test looks back from it: "; 208 0 0 3 0\n" is
    // 14 characters long. The -1 was sent as 0 here too.
    EXPECT_EQ(table.Commands().substr(mark - 14, 14), "; 208 0 0 3 0\n");
}

} // namespace
