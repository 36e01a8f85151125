// TDotrelDevice: the Lumivis instruments through their SDK, the hand-held
// spectrophotometer ("DeviceDotrel", which also scans strips) and the display
// colorimeters ("DeviceLvDisplayCRT", "DeviceLvDisplayLCD"). It sends no
// commands: it sets named SDK options, triggers, calibrates and reads back
// spectra or colours by sample index. An instrument that went away counts as
// an event, and every read then answers 20304, so that a window polling for
// the button learns of it.
#pragma once
#include "measuring/KeloMeasuring.h"
#include "ui/Windows/UiTypes.h"

#include <string>

// SDK measurement modes (the option "MeasurementMode").
enum : int32_t {
    kLvModeSingleEmission = 1,
    kLvModeSingleReflectance = 2,
    kLvModeSingleAmbientLight = 3,
    kLvModeScanningReflectance = 4,
    kLvModeScanningAmbientLight = 5,
};

class TDotrelDevice : public TDevice {
public:
    explicit TDotrelDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                    float toFraction) override;
    StatusCode GetConditionsText(char* buffer, size_t size) override;
    StatusCode CalibrateEmission() override;
    StatusCode Calibrate() override;
    bool IsEventPending() override;
    StatusCode Flush() override;
    StatusCode Trigger() override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;
    StatusCode AfterOpen() override;
    bool HasExtraMode() override;
    int32_t GetExtraValue() override;
    StatusCode CalibrateAlternate() override;

    // 0 when the SDK takes the mode (the current mode is restored), 20306
    // when it refuses it, 20003 for an unknown mode number.
    virtual StatusCode ProbeMode(int32_t sdkMode);
    virtual StatusCode OpenSilently(int32_t mode);
    // The SDK's own colour of sample 0 under D50 and 2 degrees, xyY stored as
    // Y, x, y; 20306 for a space the SDK does not offer.
    virtual StatusCode GetSdkColor(ColorDataType space, ColorValue* color);
    virtual StatusCode SetMeasurementMode(int32_t sdkMode);
    virtual StatusCode CalibrateSilently(const int32_t* sdkModes, int32_t count, bool force);
    virtual StatusCode CalibrateModes(const int32_t* sdkModes, int32_t count, bool force, UiWindow parent);
    virtual void ResetCalibration();
    // The samples of the last scan: three values and a spectrum each, at most
    // maximum of them; *outCount the samples read.
    virtual StatusCode ReadScan(ColorDataType space, double* values, Spectrum* spectra, int32_t maximum,
                                int32_t* outCount);
    virtual void ClearMeasurement();
    virtual void SetAskBeforeCalibration(bool ask);
    virtual void SetScreenType(int32_t type);
    virtual bool IsCalibrated(int32_t sdkMode);
    virtual bool IsInstrumentConnected();
    virtual const char* GetShortModelName();
    virtual bool IsShortModelName(const char* text);
    virtual bool IsKeyPressed();
    virtual StatusCode SetPatchIntensity(bool bleak);
    virtual const char* GetModelName();
    virtual StatusCode SetOption2009(double value);
    virtual double GetOption2009();

    int32_t GetScreenType() const { return screenType_; }
    bool IsMeasurementTaken() const { return measurementTaken_; }

protected:
    StatusCode ReadSample(ColorDataType space, double* values, Spectrum* spectrum, int32_t sample);

private:
    StatusCode SetAndCalibrateModes(const int32_t* sdkModes, int32_t count, bool force, UiWindow parent);
    // The instrument was connected when opened and is no longer.
    bool IsLost();
    // 20304, no measurement kept: the instrument is no longer connected.
    StatusCode LostInstrument();
    // Reads the button's press away, and any measurement not yet read.
    void ForgetButtonPress();
    bool IsDisplayModel() const;
    const char* DeviceType() const;
    bool SetOption(const char* key, const char* value);
    // The option's value; false when it cannot be read whole.
    bool GetOption(const char* key, std::string* value);
    bool SdkConnected();
    StatusCode SdkCalibrate();
    void BeepIfAsked();

    bool calibrated_[6] = {};
    bool scanning_ = false;
    bool measurementTaken_ = false;
    bool askBeforeCalibration_ = true;
    bool wasConnected_ = false;
    // The last poll reported the instrument gone: the read it announced
    // answers so.
    bool lostEvent_ = false;
    int32_t screenType_ = 0;
};

// The component factory of the three Lumivis instrument modules.
void* DotrelMakeModuleInterface(const char* name);
