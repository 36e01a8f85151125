// The Techkon driver: frames decoded and adapted to D50 (the white-relative
// spaces without a second adaptation), unsigned values, the port and rate it
// opens, the SP 820's set-up and identification, and frames that are short,
// malformed or carry unknown codes.
#include "SerialTestSupport.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorConvertTables.h"
#include "measuring/Techkon/TechkonDevice.h"
#include "measuring/Techkon/TechkonFrame.h"
#include "sim/TechkonSimulator.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The frame is built by the simulator's own encoder and parsed with its real byte count, so a
// reading with a shortened `length` reaches the parser as a short buffer. The status is the
// parser's own, and `out` is left to it.
StatusCode Decode(const TechkonSimReading& reading, TechkonReading* out)
{
    const std::string bytes = TechkonFrameBytes(reading);
    return TechkonParseFrame(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), out);
}

TEST(TechkonFrame, DecodesAndAdaptsToD50)
{
    // One `reading` is reused for every frame below, so each Decode has to succeed before its
    // values are looked at. The ASSERTs end the test rather than let it check the previous frame's
    // values.
    TechkonReading reading{};
    // Lab 50, 10, 20 under D65/2 degrees keeps its Lab; a D65 white stays white.
    ASSERT_EQ(Decode({}, &reading), kStatusOk);
    EXPECT_EQ(reading.space, kColorLab);
    EXPECT_DOUBLE_EQ(reading.values[0], 50.0);
    double xyz[3], lab[3];
    // The check goes through D50 XYZ and back to Lab. The same 50, 10, 20 comes out only if the
    // Lab numbers are taken relative to D50 directly; adapting from D65 on top of that would shift
    // them.
    ASSERT_EQ(TechkonReadingToXYZ(reading, xyz), kStatusOk);
    ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorLab, lab), kStatusOk);
    EXPECT_NEAR(lab[0], 50.0, 1e-9);
    EXPECT_NEAR(lab[1], 10.0, 1e-9);
    EXPECT_NEAR(lab[2], 20.0, 1e-9);
    TechkonSimReading white;
    // The fields count hundredths, so 10000 is L 100.00. With a and b at 0 this is the white
    // itself, and its XYZ must equal the D50 entry of the table.
    white.values[0] = 10000;
    white.values[1] = white.values[2] = 0;
    ASSERT_EQ(Decode(white, &reading), kStatusOk);
    ASSERT_EQ(TechkonReadingToXYZ(reading, xyz), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], WhitePointTable[kWhiteD50][i], 1e-9);

    // XYZ (a value type without a space code) is scaled per axis from the
    // reading's white: the white of illuminant A becomes the D50 white.
    TechkonSimReading xyzA;
    xyzA.type = 0x1234;
    xyzA.condition = 7;
    // Adding 0.5 before the cast rounds to the nearest hundredth instead of cutting off. The frame
    // therefore holds a rounded white, which is why the comparison below allows 0.01 and not 1e-9.
    for (int i = 0; i < 3; ++i) xyzA.values[i] = uint16_t(WhitePointTable[kWhiteA][i] * 100 + 0.5);
    ASSERT_EQ(Decode(xyzA, &reading), kStatusOk);
    EXPECT_EQ(reading.space, kColorXYZ);
    ASSERT_EQ(TechkonReadingToXYZ(reading, xyz), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], WhitePointTable[kWhiteD50][i], 0.01);

    // The value fields are unsigned.
    TechkonSimReading top;
    top.type = 0;
    top.condition = 2;
    // All bits set tells the two readings apart: unsigned it is 65535 / 100 = 655.35, while a
    // signed 16-bit field would give -0.01.
    top.values[0] = 0xFFFF;
    ASSERT_EQ(Decode(top, &reading), kStatusOk);
    EXPECT_DOUBLE_EQ(reading.values[0], 655.35);
}

TEST(TechkonFrame, RefusesWhatIsNoFrame)
{
    struct Case {
        const char* what;
        TechkonSimReading reading;
        int offset;      // a byte changed, or -1
        uint8_t value;
        StatusCode status;
    };
    // 15 bytes is one less than the shortest frame accepted; the 16 of `fullFields` are enough.
    TechkonSimReading shortFrame;
    shortFrame.length = 15;
    TechkonSimReading fullFields;
    fullFields.length = 16;
    // Two kinds of refusal are kept apart: a wrong length or a wrong fixed byte is a transmission
    // error, while a well-formed frame with an unknown condition (byte 6) or space code (byte 8)
    // is an illegal argument.
    const Case cases[] = {
        {"short", shortFrame, -1, 0, kStatusMeasureTransmission},
        {"the fields only", fullFields, -1, 0, kStatusOk},
        {"first byte", {}, 0, 0x55, kStatusMeasureTransmission},
        {"second byte", {}, 1, 0x13, kStatusMeasureTransmission},
        {"byte 7", {}, 7, 2, kStatusMeasureTransmission},
        {"condition", {}, 6, 8, kStatusColorIllegalArgument},
        {"space code", {}, 8, 6, kStatusColorIllegalArgument},
    };
    for (const Case& c : cases) {
        std::string bytes = TechkonFrameBytes(c.reading);
        // The byte is overwritten in the finished frame, so just this one position differs from a
        // frame that parses.
        if (c.offset >= 0) bytes[c.offset] = static_cast<char>(c.value);
        TechkonReading reading{};
        // A marker the frame does not contain: if it is still there after a refusal, the parser
        // did not write the first value before it failed.
        reading.values[0] = -7;
        const StatusCode status =
            TechkonParseFrame(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), &reading);
        EXPECT_EQ(status, c.status) << c.what;
        if (status != kStatusOk) {
            EXPECT_EQ(reading.values[0], -7) << c.what;
        }
    }
    EXPECT_EQ(TechkonConditionsText(8), nullptr);
}

class TechkonDevice : public SerialTest {
protected:
    // The base set-up comes first because it starts the clock at ClockScale() and maps port 2 to
    // the simulated line; the scale set here has to follow it to take effect.
    void SetUp() override
    {
        SerialTest::SetUp();
        // The instrument's replies are read after a fixed pause: real time,
        // so that a busy machine still answers within it.
        MeasureClockSetScale(1);
        simulator = std::make_unique<TechkonSimulator>(sim);
    }
    void TearDown() override
    {
        // A test can end before it has created a device, hence the null check. Device and
        // simulator go before the base TearDown, which ends the clock scope they run under.
        if (device != nullptr) device->Close();
        device.reset();
        simulator.reset();
        SerialTest::TearDown();
    }
    // A reading taken on the instrument, read as a colour.
    StatusCode Measure(const TechkonSimReading& reading, ColorDataType space, ColorValue* color)
    {
        // The transcript size is taken before the reading is triggered, so that growth means this
        // reading and not an earlier one.
        const size_t before = sim.Transcript().size();
        simulator->Measure(reading);
        // Both waits share one deadline of 2000 ms: first for the transcript to grow, then for the
        // device to notice the input. Running out of time is not reported here; GetColor is called
        // anyway and its status tells.
        const uint64_t end = MeasureClockNow() + 2000;
        while (sim.Transcript().size() == before && MeasureClockNow() < end) MeasureClockSleep(10);
        while (!device->IsEventPending() && MeasureClockNow() < end) MeasureClockSleep(10);
        return device->GetColor(space, color);
    }
    std::unique_ptr<TechkonSimulator> simulator;
    std::unique_ptr<TTechkonDevice> device;
};

TEST_F(TechkonDevice, PortZeroOpensCom2At4800AndReadsFrames)
{
    device = std::make_unique<TTechkonDevice>("DeviceCP300");
    EXPECT_EQ(device->CheckMode(kMeasureReflectance), kStatusOk);
    EXPECT_EQ(device->CheckMode(kMeasureEmission), kStatusIllegalMeasureMode);
    // Only port 2 is mapped in the fixture, so opening port 0 can succeed only by falling back to
    // it.
    ASSERT_EQ(device->Open(kMeasureReflectance, 0), kStatusOk);
    termios line{};
    ASSERT_TRUE(sim.LineSettings(&line));
    EXPECT_EQ(cfgetospeed(&line), speed_t(B4800));
    EXPECT_EQ(sim.Received(), "");  // the CP 300 is not set up

    char text[kConditionsTextSize];
    ASSERT_EQ(device->GetConditionsText(text, sizeof text), kStatusOk);
    // Before the first reading the word starts at position 1, after one leading character; once a
    // reading has been taken the text starts with it directly.
    EXPECT_EQ(std::string(text).find("Illumination=Unknown"), 1u);

    ColorValue color{};
    ASSERT_EQ(Measure({}, kColorLab, &color), kStatusOk);
    EXPECT_EQ(color.type, kColorLab);
    EXPECT_NEAR(color.values[0], 50.0, 1e-9);
    EXPECT_NEAR(color.values[1], 10.0, 1e-9);
    EXPECT_NEAR(color.values[2], 20.0, 1e-9);
    ASSERT_EQ(device->GetConditionsText(text, sizeof text), kStatusOk);
    EXPECT_STREQ(text, "Illumination=D65\tObserverAngle=2\xB0\tWhiteBase=Abs\tFilter=None");

    TechkonSimReading c10;
    c10.condition = 5;
    c10.space = 0;  // XYZ
    c10.values[0] = 3900;
    c10.values[1] = 4000;
    c10.values[2] = 4700;
    ASSERT_EQ(Measure(c10, kColorXYZ, &color), kStatusOk);
    // The raw 3900, 4000 and 4700 are hundredths. Each axis is then divided by white C and
    // multiplied by white D50; the 10 degree condition uses the same kWhiteC entry.
    const double expected[3] = {39.0, 40.0, 47.0};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(color.values[i], expected[i] / WhitePointTable[kWhiteC][i] * WhitePointTable[kWhiteD50][i], 1e-9);
    ASSERT_EQ(device->GetConditionsText(text, sizeof text), kStatusOk);
    EXPECT_STREQ(text, "Illumination=C\tObserverAngle=10\xB0\tWhiteBase=Abs\tFilter=None");

    // Short, garbled and silent: a clear status and the colour as it was.
    const ColorValue kept = color;
    TechkonSimReading shortFrame;
    shortFrame.length = 12;
    TechkonSimReading unknownSpace;
    unknownSpace.space = 9;
    EXPECT_EQ(Measure(shortFrame, kColorLab, &color), kStatusMeasureTransmission);
    // The illegal argument also shows that the 12 bytes of the short frame before it were not
    // joined to this one, which would have been a transmission error.
    EXPECT_EQ(Measure(unknownSpace, kColorLab, &color), kStatusColorIllegalArgument);
    // No reading is triggered here, so this is the silent case.
    EXPECT_EQ(device->GetColor(kColorLab, &color), kStatusMeasureTransmission);
    // One comparison after all three failures is enough, since a write by any of them would show.
    EXPECT_EQ(std::memcmp(&color, &kept, sizeof color), 0);
    EXPECT_EQ(device->SendCode(0), kStatusNotDefined);
}

TEST_F(TechkonDevice, SP820SetUpAndFind)
{
    device = std::make_unique<TTechkonDevice>("DeviceSP820");
    ASSERT_EQ(device->Open(kMeasureReflectance, 2), kStatusOk);
    // Three commands of four bytes each, 12 bytes in all, sent by Open alone.
    EXPECT_EQ(sim.Received(), std::string("\xAA\x55\x12\xAA\xAA\x55\x14\xAA\xAA\x55\x50\xAA"));
    device->Close();

    TTechkonDevice finder("DeviceSP820");
    const size_t mark = sim.Received().size();
    EXPECT_EQ(finder.Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    // Find opens the port itself, so the 12 bytes of set-up are skipped to leave the
    // identification request. substr throws if fewer than 12 bytes have arrived since `mark`.
    EXPECT_EQ(sim.Received().substr(mark + 12), std::string("\xAA\x55\x21\xAA"));
    simulator->SetForeign(true);
    EXPECT_EQ(finder.Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusMeasureTransmission);
    EXPECT_EQ(finder.Find(6, nullptr, nullptr, 0.0f, 1.0f), kStatusSerialError);  // nothing on COM6

    // The CP 300 is found on any port that opens.
    TTechkonDevice cp300("DeviceCP300");
    // The simulator still answers as a foreign instrument, so success here shows that the CP 300
    // is accepted without its identity being checked.
    EXPECT_EQ(cp300.Find(2, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);

    auto* module = static_cast<TDeviceModuleInterface*>(TechkonMakeModuleInterface("DeviceSP820"));
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->GetDisplayName(), "SP 810/820");
    EXPECT_STREQ(module->GetMeasureDialogModuleName(kMeasureReflectance), "StandardMeasureDialog");
    module->Release();
    // The lookup goes by the exact device name: the SP 810 appears in the display name above but
    // has no module of its own.
    EXPECT_EQ(TechkonMakeModuleInterface("DeviceSP810"), nullptr);
}

TEST_F(TechkonDevice, UnpluggedWhileSettingUp)
{
    device = std::make_unique<TTechkonDevice>("DeviceSP820");
    sim.Unplug();
    // Just a failure is asked for, not which one. TearDown still closes the device after the
    // failed Open.
    EXPECT_NE(device->Open(kMeasureReflectance, 2), kStatusOk);
}

} // namespace
