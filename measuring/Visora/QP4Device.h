// TQP4Device: the Visora QP4 spectrophotometer over a line-oriented ASCII
// protocol, each command answered by text lines and a ">" prompt. It checks
// that the instrument is calibrated and uses a supported illuminant, triggers
// measurements, reads 40-band spectra and computes colours under the
// instrument's own illuminant and observer (no adaptation to D50).
#pragma once
#include "measuring/Serial/SerialDevice.h"
#include "measuring/Visora/QP4Parse.h"

class TQP4Device : public TSerialDevice {
public:
    explicit TQP4Device(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Close() override;
    bool IsEventPending() override;
    StatusCode SendCommand(const char* command) override;
    // One line up to LF within 10 s.
    StatusCode ReadReply(char* buffer, int32_t size) override;
    StatusCode Trigger() override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;
    // The first measurement is requested at once.
    StatusCode AfterOpen() override;
    StatusCode Identify(SerialPort* record, DeviceProgressCallback progress, void* user, float fromFraction,
                        float toFraction) override;

    const int32_t* Settings() const { return settings_; }
    bool IsTriggered() const { return triggered_; }

private:
    // Reads up to the prompt (the text is dropped).
    void WaitPrompt(SerialPort* port);
    // Until the instrument reports itself calibrated, or the user cancels.
    StatusCode WaitReady();
    StatusCode ReadSettings(int32_t values[kQP4SettingCount], std::string* text);

    bool triggered_ = false;
    double rawSpectrum_[kQP4RawBands] = {};
    int32_t settings_[kQP4SettingCount] = {};
};

// The component factory of "DeviceVisoraQP4".
void* QP4MakeModuleInterface(const char* name);
