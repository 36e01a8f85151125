// The Visora QP4 driver against the simulated instrument: found by the
// generic search at the one rate it answers, opened through its readiness
// and illuminant checks (prompts scripted), triggered and read as spectra and
// as colours under its own illuminant and observer, which agree with
// ArgyllCMS's spec2cie; and replies that are short, malformed or missing.
#include "ScriptedPrompts.h"
#include "SerialTestSupport.h"

#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/FakePlatform.h"
#include "foundation/Resources/Languages.h"
#include "measuring/Visora/QP4Device.h"
#include "sim/QP4Simulator.h"
#include "support/ArgyllSpec2cie.h"
#include "support/NonFiniteNumberTokens.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

Spectrum SimulatedSpectrum()
{
    Spectrum spectrum{};
    for (int i = 0; i < kSpectrumBands; ++i) spectrum[i] = QP4SimRawBand(i + 2) * 0.01;
    return spectrum;
}

TEST(QP4Parse, Replies)
{
    EXPECT_TRUE(QP4IdentificationOk("QP4 V1"));
    EXPECT_FALSE(QP4IdentificationOk("QP4 1"));
    EXPECT_TRUE(QP4StatusReady("10"));
    EXPECT_TRUE(QP4StatusReady("01"));
    EXPECT_FALSE(QP4StatusReady("00\r\n"));
    EXPECT_FALSE(QP4StatusReady(""));
    EXPECT_EQ(QP4ParseTrigger("11\r\n"), QP4TriggerAnswer::kTaken);
    EXPECT_EQ(QP4ParseTrigger("99"), QP4TriggerAnswer::kFailed);
    EXPECT_EQ(QP4ParseTrigger("1"), QP4TriggerAnswer::kOther);

    int32_t values[kQP4SettingCount] = {};
    std::string text;
    std::string reply;
    for (int i = 0; i < kQP4SettingCount; ++i) reply += std::to_string(i * 3) + "\r\n";
    EXPECT_EQ(QP4ParseSettings(reply.c_str(), values, nullptr), kStatusOk);
    EXPECT_EQ(values[13], 39);
    EXPECT_EQ(QP4ParseSettings(reply.c_str(), values, &text), kStatusCommunication);  // no text line
    EXPECT_EQ(QP4ParseSettings((reply + "my text\r\n").c_str(), values, &text), kStatusOk);
    EXPECT_EQ(text, "my text");
    values[0] = -5;
    EXPECT_EQ(QP4ParseSettings(("x\r\n" + reply).c_str(), values, nullptr), kStatusCommunication);
    EXPECT_EQ(QP4ParseSettings("1\r\n2\r\n", values, nullptr), kStatusCommunication);
    EXPECT_EQ(values[0], -5);

    double numbers[6] = {};
    EXPECT_TRUE(QP4ParseSpectralLine("1.5,2, 3 ,4.25,5,6\r\n", 6, numbers));
    EXPECT_DOUBLE_EQ(numbers[3], 4.25);
    EXPECT_FALSE(QP4ParseSpectralLine("1,2,3,4,5", 4, numbers));  // a seventh line of five
    EXPECT_FALSE(QP4ParseSpectralLine("1,2,3", 4, numbers));
    EXPECT_FALSE(QP4ParseSpectralLine("1,2,x,4", 4, numbers));
    EXPECT_DOUBLE_EQ(numbers[0], 1.5);
}

// A band that is no finite number, or beyond a double's range, makes the
// spectral line malformed, as a band that is no number does.
TEST(QP4Parse, SpectralLinesWithANonFiniteBandAreRefused)
{
    for (const std::string& token : NonFiniteNumberTokens()) {
        double numbers[4] = {-7, -7, -7, -7};
        EXPECT_FALSE(QP4ParseSpectralLine(("1,2, " + token + " ,4\r\n").c_str(), 4, numbers)) << token;
        EXPECT_EQ(numbers[2], -7) << token;
    }
}

class QP4Device : public SerialTest {
protected:
    void SetUp() override
    {
        SerialTest::SetUp();
        // Near real time: a prompt that a busy machine delivers late must
        // not be taken for the start of the next reply.
        MeasureClockSetScale(kScale);
        SerialDeviceCache() = {};
    }
    static constexpr uint32_t kScale = 2;
    void TearDown() override
    {
        device.Close();
        UiSetMessageBoxHook(nullptr);
        simulator.reset();
        SerialDeviceCache() = {};
        SerialTest::TearDown();
    }
    QP4Simulator& Sim(const QP4SimConfig& config = {})
    {
        simulator = std::make_unique<QP4Simulator>(sim, config);
        return *simulator;
    }
    // The generic search, once (fast: the rates it passes over stay
    // silent for their whole time-outs); later opens use the cache.
    StatusCode Open(std::initializer_list<StatusCode> answers = {})
    {
        device.Close();
        MeasureUiScriptAnswers(answers);
        if (!SerialDeviceCache().valid) {
            const uint32_t scale = MeasureClockScale();
            MeasureClockSetScale(50);
            const StatusCode found = device.Find(2, nullptr, nullptr, 0.0f, 1.0f);
            MeasureClockSetScale(scale);
            if (found != kStatusOk) return found;
        }
        return device.Open(kMeasureReflectanceSpectrum, 2);
    }
    // Polls until the instrument has answered a trigger without a
    // measurement; false when a poll reported one.
    bool AnsweredWithoutMeasurement()
    {
        const uint64_t end = MeasureClockNow() + 3000;
        do {
            if (device.IsEventPending()) return false;
            MeasureClockSleep(20);
        } while (device.IsTriggered() && MeasureClockNow() < end);
        return !device.IsTriggered();
    }
    // Waits until a triggered measurement has been answered.
    bool Measured()
    {
        const uint64_t end = MeasureClockNow() + 3000;
        while (MeasureClockNow() < end) {
            if (device.IsEventPending()) return true;
            MeasureClockSleep(20);
        }
        return false;
    }
    std::unique_ptr<QP4Simulator> simulator;
    TQP4Device device{"DeviceVisoraQP4"};
    FakePlatform platform;
};

TEST_F(QP4Device, FoundAtItsRateOpenedAndRead)
{
    QP4Simulator& qp4 = Sim();
    EXPECT_EQ(device.CheckMode(kMeasureReflectance), kStatusOk);
    EXPECT_EQ(device.CheckMode(kMeasureEmission), kStatusIllegalMeasureMode);
    ASSERT_EQ(Open(), kStatusOk);
    EXPECT_EQ(SerialDeviceCache().baud, 19200);
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
    EXPECT_EQ(qp4.Commands(), "R\nS\nGETS\n");
    EXPECT_EQ(device.Settings()[kQP4SettingIlluminant], 4);

    ASSERT_EQ(device.AfterOpen(), kStatusOk);  // the first measurement is asked at once
    EXPECT_TRUE(device.IsTriggered());
    ASSERT_TRUE(Measured());
    Spectrum spectrum{};
    ASSERT_EQ(device.GetSpectrum(&spectrum), kStatusOk);
    const Spectrum expected = SimulatedSpectrum();
    for (int i = 0; i < kSpectrumBands; ++i) EXPECT_NEAR(spectrum[i], expected[i], 1e-12) << i;
    EXPECT_EQ(platform.beeps, std::vector<int>{1});
    EXPECT_FALSE(device.IsTriggered());

    // The next poll triggers again; the colour is under D65, 2 degrees.
    ASSERT_TRUE(Measured());
    ColorValue color{};
    ASSERT_EQ(device.GetColor(kColorLab, &color), kStatusOk);
    double lab[3];
    ASSERT_EQ(SpectrumToColor(&expected, &kIlluminantD65, &kObserver2Degree, kColorLab, lab), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(color.values[i], lab[i], 1e-9);
    EXPECT_EQ(qp4.Commands(), "R\nS\nGETS\nT\nS\nT\n");
}

TEST_F(QP4Device, AsksUntilCalibratedAndUntilTheIlluminantIsSupported)
{
    QP4SimConfig config;
    config.notReady = 2;
    config.illuminants = {6, 6, 0};
    Sim(config);
    ASSERT_EQ(Open({kStatusOk, kStatusOk, kStatusOk, kStatusOk}), kStatusOk);
    const std::string calibrate = LangGetString(970120);
    const std::string illuminant = LangGetString(970121);
    EXPECT_EQ(ScriptedPrompts().texts, (std::vector<std::string>{calibrate, calibrate, illuminant, illuminant}));
    EXPECT_NE(illuminant.find("software. \nPlease"), std::string::npos);
    EXPECT_EQ(device.Settings()[kQP4SettingIlluminant], 0);

    // A cancel at the illuminant prompt ends the open and closes the port.
    simulator->Update([](QP4SimConfig& c) { c.illuminants = {6}; });
    EXPECT_EQ(Open({kStatusOk}), kStatusCancelled);
    EXPECT_EQ(MeasureUiPromptCount(), 2u);
    EXPECT_EQ(device.GetValue(), -1);
    EXPECT_LT(device.GetPort()->handle, 0);
    // And a cancel at the calibration prompt.
    simulator->Update([](QP4SimConfig& c) {
        c.illuminants = {4};
        c.notReady = 1;
    });
    EXPECT_EQ(Open({kStatusCancelled}), kStatusCancelled);
}

TEST_F(QP4Device, TriggerAnswersAndMalformedSpectra)
{
    QP4SimConfig config;
    config.failedTriggers = 1;
    QP4Simulator& qp4 = Sim(config);
    ASSERT_EQ(Open(), kStatusOk);
    // "99": not measured, readiness asked again, and the next poll triggers
    // again.
    EXPECT_TRUE(AnsweredWithoutMeasurement());
    EXPECT_EQ(qp4.Commands(), "R\nS\nGETS\nS\nT\nS\n");
    ASSERT_TRUE(Measured());
    EXPECT_EQ(qp4.Commands(), "R\nS\nGETS\nS\nT\nS\nS\nT\n");
    Spectrum spectrum{};
    ASSERT_EQ(device.GetSpectrum(&spectrum), kStatusOk);

    // Another answer: not measured, nothing asked of the user.
    qp4.Update([](QP4SimConfig& c) { c.otherTrigger = true; });
    EXPECT_TRUE(AnsweredWithoutMeasurement());
    qp4.Update([](QP4SimConfig& c) {
        c.otherTrigger = false;
        c.seventhLineNumbers = 5;
    });
    ASSERT_TRUE(Measured());
    const Spectrum kept = spectrum;
    EXPECT_EQ(device.GetSpectrum(&spectrum), kStatusMeasureTransmission);
    EXPECT_EQ(spectrum, kept);
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
}

TEST_F(QP4Device, UnreadableSettingsAndShortIdentification)
{
    QP4SimConfig config;
    config.silentSettings = true;
    Sim(config);
    // The settings never come: the read's own status, no prompt. (Only
    // time-outs run here, so the clock may run fast.)
    MeasureClockSetScale(kTestClockScale);
    EXPECT_EQ(Open(), kStatusSerialTimeout);
    EXPECT_EQ(MeasureUiPromptCount(), 0u);

    // A short identification is an instrument this driver does not support.
    simulator->Update([](QP4SimConfig& c) { c.identity = "QP"; });  // "QP\r\n>"
    std::unique_ptr<SerialPort, void (*)(SerialPort*)> record{PortCreate(), PortFree};
    ASSERT_EQ(PortOpen(record.get(), 2, 19200, false), kStatusOk);
    EXPECT_EQ(device.Identify(record.get(), nullptr, nullptr, 0.0f, 1.0f), kStatusDeviceNotSupported);
    simulator->Update([](QP4SimConfig& c) { c.identity = "QP4 V2"; });
    EXPECT_EQ(device.Identify(record.get(), nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    PortClose(record.get());
    EXPECT_EQ(device.Identify(nullptr, nullptr, nullptr, 0.0f, 1.0f), kStatusDeviceNotFound);

    // Unplugged after a good open: the read-out says the instrument went
    // away and the caller's spectrum stays as it was; a poll has the loss as
    // news, whose read says it again.
    simulator->Update([](QP4SimConfig& c) { c.silentSettings = false; });
    ASSERT_EQ(Open(), kStatusOk);
    sim.Unplug();
    Spectrum spectrum{};
    spectrum[3] = 7;
    EXPECT_EQ(device.GetSpectrum(&spectrum), kStatusInstrumentNotFound);
    EXPECT_EQ(spectrum[3], 7);
    EXPECT_TRUE(device.IsEventPending());
    EXPECT_EQ(device.GetSpectrum(&spectrum), kStatusInstrumentNotFound);
}

TEST_F(QP4Device, ColoursUnderItsIlluminantsAgreeWithSpec2cie)
{
    if (!HaveSpec2cie()) GTEST_SKIP() << "spec2cie (ArgyllCMS) is not installed";
    QP4Simulator& qp4 = Sim();
    const Spectrum spectrum = SimulatedSpectrum();
    struct Case {
        int32_t code;
        const Spectrum* light;
    };
    const Case cases[] = {{0, &kIlluminantA}, {1, &kIlluminantC}, {3, &kIlluminantD55}, {4, &kIlluminantD65},
                          {5, &kIlluminantD75}};
    for (const Case& c : cases) {
        for (int32_t observer : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(observer));
            qp4.Update([&](QP4SimConfig& s) {
                s.illuminants = {c.code};
                s.observer = observer;
            });
            ASSERT_EQ(Open(), kStatusOk);
            ASSERT_TRUE(Measured());
            ColorValue xyz{};
            ASSERT_EQ(device.GetColor(kColorXYZ, &xyz), kStatusOk);
            const auto theirs = Spec2cie({spectrum}, *c.light, "", observer == 1 ? "1964_10" : "1931_2");
            ASSERT_EQ(theirs.size(), 1u);
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(xyz.values[ch], theirs[0][ch], 0.03) << ch;
            device.Close();
        }
    }
}

} // namespace
