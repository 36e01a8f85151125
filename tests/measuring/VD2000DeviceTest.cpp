// The VIPDENS 2000: the reply parser on the instrument's lines and on lines
// that are not quite numbers, and the driver on a simulated line that sends
// a reply after each measurement taken on the instrument.
#include "SerialTestSupport.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "measuring/VD2000/VD2000Device.h"
#include "support/DecimalCommaLocale.h"
#include "support/NonFiniteNumberTokens.h"

#include <cstring>
#include <string>

namespace {

struct Parsed {
    StatusCode status;
    ColorDataType space = 0;
    double values[3] = {-7, -7, -7};
};

Parsed Parse(const std::string& line)
{
    TKelReply reply(1000, false);
    std::memcpy(reply.Data(), line.data(), std::min<size_t>(line.size(), 1000));
    Parsed parsed;
    parsed.status = VD2000ParseReply(reply, parsed.values, &parsed.space);
    return parsed;
}

TEST(VD2000Reply, LinesOfTheInstrument)
{
    struct Case {
        const char* line;
        ColorDataType space;  // 0: refused
        double values[3];
    };
    const std::string longNumber(100, '1');
    const std::string longestNumber(99, '0');
    const Case cases[] = {
        {"L 50.0 a 10.0 b -5.0\r\n", kColorLab, {50, 10, -5}},
        {"  L  50.00   a -0.5 b 7\r\n", kColorLab, {50, -0.5, 7}},
        {"L50C10h200.5\r\n", kColorLCh, {50, 10, 200.5}},
        {"L 50.0 a 10.0 b -5.0", 0, {}},       // no line end
        {"L 50.0 a 10.0 b -5.0\n", 0, {}},
        {"X 50.0 a 10.0 b -5.0\r\n", 0, {}},   // another first letter
        {"L 50.0 a 10.0 h -5.0\r\n", 0, {}},
        {"L a 10.0 b -5.0\r\n", 0, {}},        // an empty number is no L of 0
        {"L 1-2 a 10.0 b -5.0\r\n", 0, {}},
        {"L - a 10.0 b -5.0\r\n", 0, {}},
        {"L . a 10.0 b -5.0\r\n", 0, {}},
        {"L 50.0 a 1.2.3 b -5.0\r\n", 0, {}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.line);
        if (c.space == 0) {
            EXPECT_EQ(parsed.status, kStatusCommunication) << c.line;
            EXPECT_EQ(parsed.values[0], -7) << c.line;
            continue;
        }
        ASSERT_EQ(parsed.status, kStatusOk) << c.line;
        EXPECT_EQ(parsed.space, c.space) << c.line;
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(parsed.values[i], c.values[i]) << c.line;
    }
    EXPECT_EQ(Parse("L " + longNumber + " a 1 b 2\r\n").status, kStatusCommunication);
    EXPECT_EQ(Parse("L " + longestNumber + " a 1 b 2\r\n").status, kStatusOk);
}

// The instrument writes digits, points and minus signs only: a value that is
// no finite number, or beyond a double's range, is a reply refused.
TEST(VD2000Reply, ValuesThatAreNoFiniteNumberAreRefused)
{
    for (const std::string& token : NonFiniteNumberTokens()) {
        const Parsed parsed = Parse("L 50.0 a " + token + " b -5.0\r\n");
        EXPECT_EQ(parsed.status, kStatusCommunication) << token;
        EXPECT_EQ(parsed.values[0], -7) << token;
    }
}

TEST(VD2000Reply, ParserSteps)
{
    TKelReply none(-5, false);
    EXPECT_EQ(none.Capacity(), 0);
    EXPECT_EQ(none.Data(), nullptr);
    none.Begin();
    EXPECT_FALSE(none.Expect("x"));

    TKelReply strict(20, true);
    std::strcpy(strict.Data(), "ab  cd");
    strict.Begin();
    char letters[3];
    EXPECT_TRUE(strict.ReadLetters(letters, 2));
    EXPECT_STREQ(letters, "ab");
    EXPECT_FALSE(strict.Expect("cd"));  // strict: the blanks are not skipped
    EXPECT_FALSE(strict.ExpectLetter('c'));  // and once failed, every step fails
    strict.Begin();
    EXPECT_FALSE(strict.ReadLetters(letters, 3));  // "ab " holds a blank
    EXPECT_STREQ(letters, "ab");
}

class VD2000Device : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        // Replies are read after a fixed pause: real time, so that a busy
        // machine still delivers the whole line within it.
        MeasureClockSetScale(1);
    }
    void TearDown() override
    {
        device.Close();
        SerialTest::TearDown();
    }
    // A measurement taken on the instrument.
    void Measure(const std::string& line)
    {
        sim.SendUnasked({line});
        const uint64_t end = MeasureClockNow() + 2000;
        while (!device.IsEventPending() && MeasureClockNow() < end) MeasureClockSleep(10);
    }
    TVD2000Device device{"DeviceVD2000"};
};

TEST_F(VD2000Device, ReadsTheLinesItSends)
{
    EXPECT_EQ(device.CheckMode(kMeasureReflectance), kStatusOk);
    EXPECT_EQ(device.CheckMode(kMeasureReflectanceSpectrum), kStatusIllegalMeasureMode);
    // Find asks nothing of the instrument.
    EXPECT_EQ(device.Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    ASSERT_EQ(device.Open(kMeasureReflectance, 2), kStatusOk);
    termios line{};
    ASSERT_TRUE(sim.LineSettings(&line));
    EXPECT_EQ(cfgetospeed(&line), speed_t(B19200));
    EXPECT_FALSE(device.IsEventPending());

    DecimalCommaLocale german;
    Measure("L 50.5 a 10.0 b -5.0\r\n");
    ASSERT_TRUE(device.IsEventPending());
    ColorValue color{};
    ASSERT_EQ(device.GetColor(kColorLab, &color), kStatusOk);
    EXPECT_EQ(color.type, kColorLab);
    EXPECT_DOUBLE_EQ(color.values[0], 50.5);
    EXPECT_DOUBLE_EQ(color.values[2], -5.0);

    Measure("L 60 C 20 h 90\r\n");
    ASSERT_EQ(device.GetColor(kColorXYZ, &color), kStatusOk);
    const double lch[3] = {60, 20, 90};
    double xyz[3];
    ASSERT_EQ(ColorConvertCIE(kColorLCh, lch, kColorXYZ, xyz), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(color.values[i], xyz[i], 1e-9);

    // Garbled, cut short and silent: 20309, the colour as it was, and the
    // rest of a bad line does not reach the next reading.
    const ColorValue kept = color;
    for (const std::string& bad : {SimGarble("L 50.5 a 10.0 b -5.0\r\n"), std::string("L 50.5 a 10"), std::string()}) {
        if (!bad.empty()) Measure(bad);
        EXPECT_EQ(device.GetColor(kColorLab, &color), kStatusCommunication);
        EXPECT_EQ(std::memcmp(&color, &kept, sizeof color), 0);
        EXPECT_FALSE(device.IsEventPending());
    }
    char text[kConditionsTextSize];
    ASSERT_EQ(device.GetConditionsText(text, sizeof text), kStatusOk);
    EXPECT_STREQ(text, "Illumination=D50\tObserverAngle=2\xB0\tWhiteBase=Abs");
    EXPECT_EQ(device.GetConditionsText(text, 10), kStatusBufferTooSmall);
}

TEST_F(VD2000Device, UnpluggedLine)
{
    ASSERT_EQ(device.Open(kMeasureReflectance, 2), kStatusOk);
    sim.Unplug();
    ColorValue color{};
    EXPECT_NE(device.GetColor(kColorLab, &color), kStatusOk);
    // A port that does not open is reported.
    TVD2000Device other("DeviceVD2000");
    EXPECT_EQ(other.Open(kMeasureReflectance, 5), kStatusSerialError);
    other.Close();
}

} // namespace
