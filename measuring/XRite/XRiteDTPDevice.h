// The X-Rite spot instruments read through the standard measurement dialog:
// TXRiteDTPDevice finds its instrument with the generic serial search and
// keeps the last text the instrument sent after a measurement taken on it;
// TXRiteDTP22Device (Digital Swatchbook) asks the instrument again for the
// values, TXRiteDTP500Device (528/530) reads them from that text.
#pragma once
#include "measuring/Serial/SerialDevice.h"

#include <array>

class TXRiteDTPDevice : public TSerialDevice {
public:
    // The longest answer kept, without its NUL.
    static constexpr int32_t kTextSize = 4096;

    explicit TXRiteDTPDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Close() override;
    bool IsEventPending() override;
    StatusCode ReadReply(char* buffer, int32_t size) override;
    StatusCode ReadUntil(char* buffer, const char* terminator, int32_t size) override;
    StatusCode SendCommand(const char* command) override;
    StatusCode Identify(SerialPort* record, DeviceProgressCallback progress, void* user, float fromFraction,
                        float toFraction) override;
    virtual StatusCode SendBeep(bool flag);
    virtual void ReadPromptAndDrain();
    virtual bool IsDataReply();
    virtual StatusCode ParseLab(const char* text, ColorDataType space, ColorValue* color);
    // The last answer kept by IsEventPending.
    const char* Text() const { return text_.data(); }

protected:
    std::array<char, kTextSize + 1> text_{};
};

class TXRiteDTP22Device : public TXRiteDTPDevice {
public:
    using TXRiteDTPDevice::TXRiteDTPDevice;
    StatusCode Open(int32_t mode, int32_t value) override;
    // Calibrate and CalibrateEmission stay the base ones: nothing to do, 0.
    StatusCode SendCommand(const char* command) override;
    StatusCode ReadReply(char* buffer, int32_t size) override;
    bool IsDataReply() override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;

private:
    // The guards of both read-outs: the port and a status mark in the text.
    StatusCode CheckReadOut();
};

class TXRiteDTP500Device : public TXRiteDTPDevice {
public:
    using TXRiteDTPDevice::TXRiteDTPDevice;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;
};
