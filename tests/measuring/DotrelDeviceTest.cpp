// The Lumivis driver against the simulated SDK: opening the display models
// (screen type, calibration and its prompt, self-calibrating models), the
// hand-held's read-outs and scans, the condition text, what the SDK reports
// of a measurement, and an SDK that is missing or refuses options.
#include "ScriptedPrompts.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spectra/Spectrum.h"
#include "foundation/FakePlatform.h"
#include "foundation/System/LogChannels.h"
#include "measuring/Lumivis/DotrelDevice.h"
#include "measuring/Lumivis/LumivisSdk.h"
#include "sim/LumivisSim.h"
#include "support/DecimalCommaLocale.h"
#include "support/NonFiniteNumberTokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Modes(std::initializer_list<int> modes)
{
    uint32_t mask = 0;
    for (int mode : modes) mask |= 1u << mode;
    return mask;
}

// Whether the log holds the lines in this order (others may come between).
bool LogHasInOrder(const std::vector<std::string>& lines)
{
    const std::string log = LumivisSimLog();
    size_t at = 0;
    for (const std::string& line : lines) {
        at = log.find(line + "\n", at);
        if (at == std::string::npos) return false;
        at += line.size();
    }
    return true;
}

bool LogHas(const std::string& line)
{
    return std::string(LumivisSimLog()).find(line + "\n") != std::string::npos;
}

std::vector<float> FlatSpectra(std::initializer_list<float> levels)
{
    std::vector<float> spectra;
    for (float level : levels) spectra.insert(spectra.end(), 36, level);
    return spectra;
}

class Dotrel : public ::testing::Test {
protected:
    void SetUp() override
    {
        LumivisSdkRebind(nullptr);
        LumivisSimReset("Lumivis", Modes({1, 2, 4}));
        MeasureUiScriptAnswers({});
    }
    void TearDown() override
    {
        UiSetMessageBoxHook(nullptr);
        LumivisSdkRebind(nullptr);
    }
    FakePlatform platform;
};

TEST_F(Dotrel, ModesAndModules)
{
    TDotrelDevice handHeld("DeviceDotrel"), lcd("DeviceLvDisplayLCD"), crt("DeviceLvDisplayCRT");
    for (int32_t mode = 0; mode <= 6; ++mode) {
        const bool handHeldMode = mode == 0 || mode == 1 || mode == 3 || mode == 4;
        EXPECT_EQ(handHeld.CheckMode(mode), handHeldMode ? kStatusOk : kStatusIllegalMeasureMode) << mode;
        EXPECT_EQ(lcd.CheckMode(mode), mode == 1 ? kStatusOk : kStatusIllegalMeasureMode) << mode;
    }
    EXPECT_EQ(handHeld.GetKind(), 5);
    EXPECT_EQ(lcd.GetMode(), kMeasureEmissionSpectrum);
    EXPECT_EQ(handHeld.GetMode(), 0);
    EXPECT_EQ(lcd.GetScreenType(), 1);
    EXPECT_EQ(crt.GetScreenType(), 2);
    EXPECT_STREQ(handHeld.GetShortModelName(), "LvPro");
    EXPECT_TRUE(lcd.IsShortModelName("LvDisp"));
    EXPECT_STREQ(crt.GetModelName(), "lumivis display");

    struct Case {
        const char* module;
        const char* display;
    };
    for (const Case& c : {Case{"DeviceDotrel", "lumivis"}, Case{"DeviceLvDisplayCRT", "lumivis display (CRT)"},
                          Case{"DeviceLvDisplayLCD", "lumivis display (LCD)"}}) {
        auto* module = static_cast<TDeviceModuleInterface*>(DotrelMakeModuleInterface(c.module));
        ASSERT_NE(module, nullptr);
        EXPECT_STREQ(module->GetDisplayName(), c.display);
        EXPECT_STREQ(module->GetMeasureDialogModuleName(0), "MeasureDialogDotrel");
        EXPECT_STREQ(module->GetMeasureDialogModuleName(4), "MoniMeasureDialog");
        TDevice* device = module->CreateDevice();
        EXPECT_TRUE(device->IsModule(c.module));
        device->Release();
        module->Release();
    }
    EXPECT_EQ(DotrelMakeModuleInterface("DeviceLvDisplay"), nullptr);
}

TEST_F(Dotrel, LcdOpenedForEmissionCalibratesWithTheDarkSurfacePrompt)
{
    LumivisSimReset("LumivisDisplay", Modes({1}));
    TDotrelDevice lcd("DeviceLvDisplayLCD");
    MeasureUiScriptAnswers({kStatusOk});
    ASSERT_EQ(lcd.Open(kMeasureEmission, 0), kStatusOk);
    EXPECT_TRUE(LogHasInOrder({"set DeviceType=LumivisDisplay", "set Reset=All", "set ScreenType=LCD",
                               "set MeasurementMode=SingleEmission", "calibrate SingleEmission"}));
    ASSERT_EQ(ScriptedPrompts().texts.size(), 1u);
    EXPECT_EQ(ScriptedPrompts().texts[0], "Place the instrument on a flat and dark surface.");
    EXPECT_TRUE(lcd.IsCalibrated(kLvModeSingleEmission));
    EXPECT_EQ(lcd.GetExtraValue(), 1);

    // Calibrating several modes prompts once; Cancel ends it.
    TDotrelDevice handHeld("DeviceDotrel");
    LumivisSimReset("Lumivis", Modes({1, 2, 4}));
    ASSERT_EQ(handHeld.Open(kMeasureReflectance, 0), kStatusOk);
    const int32_t both[] = {kLvModeSingleReflectance, kLvModeScanningReflectance};
    MeasureUiScriptAnswers({kStatusOk});
    ASSERT_EQ(handHeld.CalibrateModes(both, 2, false, nullptr), kStatusOk);
    EXPECT_EQ(ScriptedPrompts().texts, std::vector<std::string>{"Place the instrument on the white reference."});
    EXPECT_TRUE(handHeld.IsCalibrated(kLvModeScanningReflectance));
    MeasureUiScriptAnswers({kStatusCancelled});
    EXPECT_EQ(handHeld.CalibrateModes(both, 2, false, nullptr), kStatusCancelled);
    EXPECT_FALSE(handHeld.IsCalibrated(kLvModeSingleReflectance));
    // Silently: no prompt, and the prompt comes back afterwards.
    MeasureUiScriptAnswers({});
    ASSERT_EQ(handHeld.CalibrateSilently(both, 1, false), kStatusOk);
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
    EXPECT_EQ(handHeld.AfterOpen(), kStatusOk);  // calibrated already: nothing asked
    EXPECT_EQ(MeasureUiPromptCount(), 0u);

    // A failed calibration resets the SDK.
    LumivisSimSetCalibrationFails(1);
    LumivisSimClearLog();
    EXPECT_EQ(handHeld.CalibrateSilently(both, 2, false), kStatusCalibrationFailed);
    EXPECT_TRUE(LogHasInOrder({"calibrate SingleReflectance", "set Reset=All"}));
    EXPECT_FALSE(LogHas("calibrate ScanningReflectance"));
    EXPECT_EQ(handHeld.Calibrate(), kStatusCalibrationFailed);
    EXPECT_EQ(handHeld.CalibrateEmission(), kStatusIllegalMeasureMode);
}

TEST_F(Dotrel, DisplayThatMeasuresAmbientLightIsNotCalibratedWithoutForce)
{
    LumivisSimReset("LumivisDisplay", Modes({1, 3, 5}));
    TDotrelDevice crt("DeviceLvDisplayCRT");
    ASSERT_EQ(crt.Open(kMeasureEmission, 0), kStatusOk);
    EXPECT_TRUE(LogHas("set ScreenType=CRT"));
    EXPECT_FALSE(LogHas("calibrate SingleEmission"));
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
    EXPECT_TRUE(crt.HasExtraMode());
    // The probe restores the mode it found.
    LumivisSimClearLog();
    EXPECT_EQ(crt.ProbeMode(kLvModeSingleAmbientLight), kStatusOk);
    EXPECT_TRUE(LogHasInOrder({"set MeasurementMode=SingleAmbientLight", "set MeasurementMode=SingleEmission"}));
    EXPECT_EQ(crt.ProbeMode(kLvModeScanningReflectance), kStatusIllegalMeasureMode);
    EXPECT_EQ(crt.ProbeMode(9), kStatusIllegalArgument);

    // Forced, it calibrates silently.
    LumivisSimClearLog();
    EXPECT_EQ(crt.CalibrateAlternate(), kStatusOk);
    EXPECT_TRUE(LogHas("calibrate SingleEmission"));
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
}

TEST_F(Dotrel, DisplayAfterResetOpensOnlyWithAScreenType)
{
    LumivisSimReset("LumivisDisplay", Modes({1}));
    TDotrelDevice lcd("DeviceLvDisplayLCD");
    ASSERT_EQ(lcd.OpenSilently(kMeasureEmission), kStatusOk);
    EXPECT_EQ(MeasureUiPromptCount(), 0u);
    lcd.ResetCalibration();
    EXPECT_FALSE(lcd.IsCalibrated(kLvModeSingleEmission));
    EXPECT_EQ(lcd.Open(kMeasureEmission, 0), kStatusInstrumentNotFound);
    lcd.SetScreenType(2);
    ASSERT_EQ(lcd.OpenSilently(kMeasureEmission), kStatusOk);
    EXPECT_TRUE(LogHas("set ScreenType=CRT"));

    // Another instrument, or a refused screen type.
    LumivisSimReset("Lumivis", Modes({1, 2}));
    EXPECT_EQ(lcd.Open(kMeasureEmission, 0), kStatusInstrumentNotFound);
    EXPECT_EQ(lcd.Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusInstrumentNotFound);
    EXPECT_TRUE(lcd.IsInstrumentConnected());  // a hand-held is there
    LumivisSimReset("LumivisDisplay", Modes({1}));
    EXPECT_EQ(lcd.Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusOk);
    LumivisSimRefuseOption("ScreenType");
    EXPECT_EQ(lcd.Open(kMeasureEmission, 0), kStatusCommunication);
}

TEST_F(Dotrel, ReadsColoursSpectraAndScans)
{
    TDotrelDevice handHeld("DeviceDotrel");
    ASSERT_EQ(handHeld.Open(kMeasureReflectance, 0), kStatusOk);
    const std::vector<float> spectra = FlatSpectra({0.5f, 0.25f, 0.125f});
    LumivisSimSetSamples(spectra.data(), 1);

    // A button press triggers a measurement; the read-out beeps.
    EXPECT_FALSE(handHeld.IsEventPending());
    LumivisSimPressButton();
    EXPECT_TRUE(handHeld.IsEventPending());
    ColorValue color{};
    ASSERT_EQ(handHeld.GetColor(kColorLab, &color), kStatusOk);
    Spectrum half;
    half.fill(0.5);
    double expected[3];
    ASSERT_EQ(SpectrumToColor(&half, &kIlluminantD50, &kObserver2Degree, kColorLab, expected), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(color.values[i], expected[i], 1e-5);
    EXPECT_FALSE(handHeld.IsMeasurementTaken());
    EXPECT_EQ(platform.beeps, std::vector<int>{1});
    Spectrum spectrum{};
    ASSERT_EQ(handHeld.GetSpectrum(&spectrum), kStatusOk);
    EXPECT_FLOAT_EQ(spectrum[20], 0.5f);

    // The SDK's own colour: xyY is stored as Y, x, y.
    LumivisSimSetColor(40.0f, 42.0f, 18.0f);
    ASSERT_EQ(handHeld.GetSdkColor(kColorYxy, &color), kStatusOk);
    EXPECT_NEAR(color.values[0], 42.0, 1e-5);
    EXPECT_NEAR(color.values[1], 0.4, 1e-6);
    EXPECT_NEAR(color.values[2], 0.42, 1e-6);
    EXPECT_EQ(color.type, kColorYxy);
    EXPECT_TRUE(LogHasInOrder({"set Colorimetric.Illumination=D50", "set Colorimetric.Observer=TwoDegree",
                               "set ColorSpaceDescription.Type=CIExyY"}));
    EXPECT_EQ(handHeld.GetSdkColor(kColorRGB, &color), kStatusIllegalMeasureMode);
    EXPECT_EQ(handHeld.GetSdkColor(kColorLab, &color), kStatusCommunication);  // the SDK refuses CIELab

    // Without a spectrum the SDK's colour is used; without both, 20309 and
    // no beep.
    LumivisSimSetSamples(nullptr, 0);
    LumivisSimSetSampleCount(1);
    ASSERT_EQ(handHeld.GetColor(kColorXYZ, &color), kStatusOk);
    EXPECT_NEAR(color.values[1], 42.0, 1e-5);
    LumivisSimSetSampleCount(0);
    const ColorValue kept = color;
    const size_t beeps = platform.beeps.size();
    EXPECT_EQ(handHeld.GetColor(kColorXYZ, &color), kStatusCommunication);
    EXPECT_EQ(std::memcmp(&color, &kept, sizeof color), 0);
    EXPECT_EQ(platform.beeps.size(), beeps);

    // Scans: only in a scanning mode, at most the room given.
    double values[3 * 3];
    Spectrum scanned[3];
    int32_t count = -1;
    EXPECT_EQ(handHeld.ReadScan(kColorLab, values, scanned, 3, &count), kStatusIllegalMeasureMode);
    ASSERT_EQ(handHeld.SetMeasurementMode(kLvModeScanningReflectance), kStatusOk);
    EXPECT_TRUE(LogHas("set Recognition=yes"));
    LumivisSimSetSamples(spectra.data(), 3);
    ASSERT_EQ(handHeld.ReadScan(kColorLab, values, scanned, 2, &count), kStatusOk);
    EXPECT_EQ(count, 2);
    EXPECT_GT(values[0], values[3]);
    EXPECT_FLOAT_EQ(scanned[1][0], 0.25f);
    LumivisSimSetSampleCount(5);  // two more announced than there are
    EXPECT_EQ(handHeld.ReadScan(kColorLab, values, scanned, 3, &count), kStatusOk);
    EXPECT_EQ(count, 3);
    LumivisSimSetSampleCount(-1);
    EXPECT_EQ(handHeld.ReadScan(kColorLab, values, scanned, 3, &count), kStatusCommunication);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(handHeld.SetMeasurementMode(kLvModeSingleEmission), kStatusIllegalMeasureMode);
    EXPECT_EQ(handHeld.SetMeasurementMode(kLvModeScanningAmbientLight), kStatusIllegalMeasureMode);
}

// A reading holding a value that is not finite, a band of a spectrum or a
// component of the SDK's colour, is a failed read: nothing of it is stored
// and the read-out does not beep, whatever mode reads it.
TEST_F(Dotrel, ReadingsThatAreNotFiniteAreFailedReads)
{
    TDotrelDevice handHeld("DeviceDotrel");
    ASSERT_EQ(handHeld.Open(kMeasureReflectance, 0), kStatusOk);
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        SCOPED_TRACE(bad);
        std::vector<float> spectra = FlatSpectra({0.5f, 0.25f});
        spectra[36 + 17] = bad;  // a band of the second sample
        const size_t beeps = platform.beeps.size();

        // The spectrum of sample 0 is sound; sample 1's is not: the scan
        // stops at it.
        ASSERT_EQ(handHeld.SetMeasurementMode(kLvModeScanningReflectance), kStatusOk);
        LumivisSimSetSamples(spectra.data(), 2);
        double values[2 * 3] = {-7, -7, -7, -7, -7, -7};
        Spectrum scanned[2] = {};
        int32_t count = -1;
        EXPECT_EQ(handHeld.ReadScan(kColorLab, values, scanned, 2, &count), kStatusCommunication);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(values[3], -7.0);

        // A spectrum not finite: the SDK's colour stands in when it is finite.
        LumivisSimSetSamples(spectra.data() + 36, 1);
        LumivisSimSetColor(40.0f, 42.0f, 18.0f);
        ColorValue color{};
        ASSERT_EQ(handHeld.GetColor(kColorXYZ, &color), kStatusOk);
        EXPECT_NEAR(color.values[1], 42.0, 1e-5);
        Spectrum spectrum;
        spectrum.fill(-7.0);
        EXPECT_EQ(handHeld.GetSpectrum(&spectrum), kStatusCommunication);
        EXPECT_EQ(spectrum[17], -7.0);

        // Neither finite: 20309, the colour as it was.
        LumivisSimSetColor(40.0f, bad, 18.0f);
        const ColorValue kept = color;
        EXPECT_EQ(handHeld.GetColor(kColorLab, &color), kStatusCommunication);
        EXPECT_EQ(std::memcmp(&color, &kept, sizeof color), 0);
        for (const ColorDataType space : {kColorXYZ, kColorYxy}) {
            EXPECT_EQ(handHeld.GetSdkColor(space, &color), kStatusCommunication);
            EXPECT_EQ(std::memcmp(&color, &kept, sizeof color), 0);
        }
        EXPECT_EQ(platform.beeps.size(), beeps + 1) << "only the stand-in colour beeps";
    }
}

TEST_F(Dotrel, EmissionReadOutIsAbsolute)
{
    TDotrelDevice handHeld("DeviceDotrel");
    MeasureUiScriptAnswers({kStatusOk});
    ASSERT_EQ(handHeld.Open(kMeasureEmissionSpectrum, 0), kStatusOk);
    const std::vector<float> emission = FlatSpectra({2.0f});
    LumivisSimSetSamples(emission.data(), 1);
    ColorValue color{};
    ASSERT_EQ(handHeld.GetColor(kColorXYZ, &color), kStatusOk);
    Spectrum flat;
    flat.fill(2.0);
    double xyz[3];
    ASSERT_EQ(SpectrumToXYZAbsolute(&flat, &kObserver2Degree, xyz), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(color.values[i], xyz[i], 1e-5);
    EXPECT_TRUE(platform.beeps.empty());  // no beep in emission
}

TEST_F(Dotrel, OnlyASaturatedSensorSpoilsAMeasurementAndOtherRemarksAreLogged)
{
    TDotrelDevice handHeld("DeviceDotrel");
    ASSERT_EQ(handHeld.Open(kMeasureReflectance, 0), kStatusOk);
    const std::vector<float> sample = FlatSpectra({0.5f});
    LumivisSimSetSamples(sample.data(), 1);
    struct Case {
        const char* lastError;
        StatusCode status;
        bool logged;
    };
    for (const Case& c : {Case{"no error", kStatusOk, false},
                          Case{"Error: Sensor is saturated", kStatusMathOutOfRange, false},
                          Case{"Lamp failure", kStatusOk, true}, Case{"Warning: low battery", kStatusOk, true}}) {
        std::string logged;
        LogSetChannel(0, [](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &logged);
        LumivisSimSetNextError(c.lastError);
        EXPECT_EQ(handHeld.Trigger(), c.status) << c.lastError;
        LogSetChannel(0, nullptr, nullptr);
        EXPECT_EQ(logged.find(c.lastError) != std::string::npos, c.logged) << logged;
        EXPECT_EQ(handHeld.IsMeasurementTaken(), c.status == kStatusOk) << c.lastError;
        EXPECT_EQ(handHeld.IsEventPending(), c.status == kStatusOk) << c.lastError;
        // A kept reading is read as any other.
        ColorValue color{};
        if (c.status == kStatusOk) {
            EXPECT_EQ(handHeld.GetColor(kColorLab, &color), kStatusOk) << c.lastError;
        }
    }
    EXPECT_EQ(handHeld.Flush(), kStatusOk);
    EXPECT_FALSE(handHeld.IsMeasurementTaken());

    TDotrelDevice transmission("DeviceDotrel");
    transmission.Open(kMeasureTransmission, 0);
    EXPECT_EQ(transmission.Trigger(), kStatusIllegalMeasureMode);
}

// The measuring call's own answer counts, not only "LastError": a
// measurement the SDK did not take is no reading (its samples are still
// those of the last one). When the instrument has gone, the trigger and
// every read say it is not found, and the poll reports it, so that a window
// waiting for the button learns of it; plugged in again, all is as before.
TEST_F(Dotrel, AMeasurementTheSdkDidNotTakeIsNoReadingAndALostInstrumentIsNotFound)
{
    TDotrelDevice handHeld("DeviceDotrel");
    ASSERT_EQ(handHeld.Open(kMeasureReflectance, 0), kStatusOk);
    const std::vector<float> sample = FlatSpectra({0.5f});
    LumivisSimSetSamples(sample.data(), 1);
    ASSERT_EQ(handHeld.Trigger(), kStatusOk);
    ColorValue color{};
    ASSERT_EQ(handHeld.GetColor(kColorLab, &color), kStatusOk);
    const size_t beeps = platform.beeps.size();

    LumivisSimSetMeasureFails(1);
    EXPECT_EQ(handHeld.Trigger(), kStatusCommunication);
    EXPECT_FALSE(handHeld.IsMeasurementTaken());
    EXPECT_FALSE(handHeld.IsEventPending());
    LumivisSimSetMeasureFails(0);

    LumivisSimUnplug(1);
    EXPECT_EQ(handHeld.Trigger(), kStatusInstrumentNotFound);
    EXPECT_FALSE(handHeld.IsMeasurementTaken());
    LumivisSimPressButton();
    EXPECT_TRUE(handHeld.IsEventPending());
    EXPECT_EQ(handHeld.GetColor(kColorLab, &color), kStatusInstrumentNotFound);
    Spectrum spectrum{};
    EXPECT_EQ(handHeld.GetSpectrum(&spectrum), kStatusInstrumentNotFound);
    ASSERT_EQ(handHeld.SetMeasurementMode(kLvModeScanningReflectance), kStatusOk);
    double values[3] = {};
    int32_t count = -1;
    EXPECT_EQ(handHeld.ReadScan(kColorLab, values, nullptr, 1, &count), kStatusInstrumentNotFound);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(platform.beeps.size(), beeps);

    // Plugged in again between the poll that found it gone and the read:
    // the read says so still, and reads no older sample.
    EXPECT_TRUE(handHeld.IsEventPending());
    LumivisSimUnplug(0);
    EXPECT_EQ(handHeld.GetColor(kColorLab, &color), kStatusInstrumentNotFound);
    ASSERT_EQ(handHeld.SetMeasurementMode(kLvModeSingleReflectance), kStatusOk);
    EXPECT_FALSE(handHeld.IsEventPending());
    LumivisSimPressButton();
    EXPECT_TRUE(handHeld.IsEventPending());
    EXPECT_EQ(handHeld.GetColor(kColorLab, &color), kStatusOk);
}

// A press of the button before the calibration, or while its prompt asks for
// the white reference, is no measurement: the calibration forgets it, in
// every way a calibration is reached.
TEST_F(Dotrel, APressBeforeOrDuringTheCalibrationIsForgotten)
{
    const struct {
        const char* what;
        bool beforeOpen, duringPrompt;
    } cases[] = {{"before", true, false}, {"during the prompt", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LumivisSimReset("Lumivis", Modes({1, 2, 4}));
        TDotrelDevice handHeld("DeviceDotrel");
        ASSERT_EQ(handHeld.Open(kMeasureReflectance, 0), kStatusOk);
        if (c.beforeOpen) LumivisSimPressButton();
        static bool pressDuringPrompt = false;
        pressDuringPrompt = c.duringPrompt;
        UiSetMessageBoxHook([](const UiMessageBoxRequest&) {
            if (pressDuringPrompt) LumivisSimPressButton();
            return UiButton::Ok;
        });
        const int32_t modes[] = {kLvModeScanningReflectance, kLvModeSingleReflectance};
        EXPECT_EQ(handHeld.CalibrateModes(modes, 2, false, nullptr), kStatusOk);
        EXPECT_FALSE(handHeld.IsEventPending());
        EXPECT_FALSE(handHeld.IsMeasurementTaken());
        // The next press is the run's own.
        LumivisSimPressButton();
        EXPECT_TRUE(handHeld.IsEventPending());
    }
}

TEST_F(Dotrel, ConditionTextItems)
{
    LumivisSimSetOption("Colorimetric.WhiteBase", "Paper");
    LumivisSimSetOption("PhysicalFilter", "1");
    TDotrelDevice handHeld("DeviceDotrel");
    struct Case {
        int32_t mode;
        const char* filter;
        const char* text;
    };
    const Case cases[] = {
        {0, "1", "Illumination=D50  ObserverAngle=2\xB0  WhiteBase=Paper  Filter=No"},
        {3, "2", "WhiteBase=Paper  Filter=UVcut"},
        {1, "7", "Illumination=Emission  Filter=Undefined"},
        {0, "UV", "Illumination=D50  ObserverAngle=2\xB0  WhiteBase=Paper  Filter=Undefined"},
    };
    MeasureUiScriptAnswers({kStatusOk});
    for (const Case& c : cases) {
        LumivisSimSetOption("PhysicalFilter", c.filter);
        handHeld.Open(c.mode, 0);
        char text[kConditionsTextSize];
        ASSERT_EQ(handHeld.GetConditionsText(text, sizeof text), kStatusOk);
        EXPECT_STREQ(text, c.text);
    }
    // A white base too long for the option buffer is left out, not cut.
    LumivisSimSetOption("Colorimetric.WhiteBase", std::string(300, 'W').c_str());
    handHeld.Open(0, 0);
    char text[kConditionsTextSize];
    ASSERT_EQ(handHeld.GetConditionsText(text, sizeof text), kStatusOk);
    EXPECT_STREQ(text, "Illumination=D50  ObserverAngle=2\xB0  WhiteBase=  Filter=Undefined");
}

TEST_F(Dotrel, OptionsInTheCLocale)
{
    DecimalCommaLocale german;
    TDotrelDevice handHeld("DeviceDotrel");
    ASSERT_EQ(handHeld.SetOption2009(0.5), kStatusOk);
    EXPECT_TRUE(LogHas("set 2009=0.500000"));
    EXPECT_DOUBLE_EQ(handHeld.GetOption2009(), 0.5);
    LumivisSimSetOption("2009", " 1.25 mm");
    EXPECT_DOUBLE_EQ(handHeld.GetOption2009(), 1.25);
    LumivisSimSetOption("2009", "none");
    EXPECT_DOUBLE_EQ(handHeld.GetOption2009(), 0.0);
    LumivisSimRefuseOption("2009");
    EXPECT_EQ(handHeld.SetOption2009(1.0), kStatusCommunication);
    EXPECT_EQ(handHeld.SetPatchIntensity(true), kStatusOk);
    EXPECT_TRUE(LogHas("set PatchIntensity=Bleak"));
}

// An option the SDK answers with a value that is no finite number, or beyond
// a double's range, reads as one that is no number at all.
TEST_F(Dotrel, OptionsThatAreNoFiniteNumberReadAsNone)
{
    TDotrelDevice handHeld("DeviceDotrel");
    for (const std::string& token : NonFiniteNumberTokens()) {
        LumivisSimSetOption("2009", (" " + token + " mm").c_str());
        EXPECT_EQ(handHeld.GetOption2009(), 0.0) << token;
    }
    LumivisSimSetOption("2009", "-0");
    EXPECT_TRUE(std::signbit(handHeld.GetOption2009()));
}

TEST_F(Dotrel, WithoutTheSdkNothingIsFound)
{
    LumivisSdkRebind("libLumivisMissing.so");
    TDotrelDevice handHeld("DeviceDotrel");
    EXPECT_EQ(handHeld.Find(0, nullptr, nullptr, 0.0f, 1.0f), kStatusInstrumentNotFound);
    EXPECT_EQ(handHeld.Open(kMeasureReflectance, 0), kStatusInstrumentNotFound);
    EXPECT_FALSE(handHeld.IsInstrumentConnected());
    EXPECT_FALSE(handHeld.IsEventPending());
    EXPECT_EQ(handHeld.Trigger(), kStatusCommunication);
    EXPECT_EQ(handHeld.SetPatchIntensity(false), kStatusCommunication);
    EXPECT_EQ(handHeld.Calibrate(), kStatusCalibrationFailed);
    ColorValue color{};
    EXPECT_EQ(handHeld.GetColor(kColorLab, &color), kStatusCommunication);
    Spectrum spectrum{};
    EXPECT_EQ(handHeld.GetSpectrum(&spectrum), kStatusCommunication);
    EXPECT_TRUE(platform.beeps.empty());
    // A file that is no SDK is not used either.
    LumivisSdkRebind("../no-such-folder/libLumivis.so");
    EXPECT_EQ(LumivisSdkGet(), nullptr);
    LumivisSdkRebind(nullptr);
    EXPECT_NE(LumivisSdkGet(), nullptr);
}

} // namespace
