// TXRiteDevice: the X-Rite strip and spot readers and the serial monitor
// colorimeter (DTP41, DTP41T, DTP51, 938/939, DTP92). Commands are ASCII texts
// ended by CR; every answer ends with the prompt '>'. The DTP41 family can
// also be reached over USB; the driver then routes every exchange through its
// USB connection instead of the serial port.
#pragma once
#include "measuring/Serial/SerialDevice.h"
#include "measuring/XRite/XRiteParse.h"
#include "measuring/XRite/XdsConnection.h"

#include <memory>

// The answer time-out of every X-Rite exchange.
inline constexpr uint32_t kXRiteReplyTimeoutMs = 5000;
// The answer buffer of most exchanges.
inline constexpr int32_t kXRiteAnswerSize = 254;

// The device's SendCommand, then its ReadReply into `answer` (size bytes), or
// into a buffer of its own of kXRiteAnswerSize bytes when `answer` is null.
StatusCode XRiteExchange(TDevice& device, const char* command, char* answer = nullptr,
                         int32_t size = kXRiteAnswerSize);

class TXRiteDevice : public TSerialDevice {
public:
    explicit TXRiteDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                    float toFraction) override;
    StatusCode Close() override;
    bool IsEventPending() override;
    StatusCode Flush() override;
    StatusCode SendCommand(const char* command) override;
    StatusCode ReadReply(char* buffer, int32_t size) override;
    StatusCode ReadUntil(char* buffer, const char* terminator, int32_t size) override;
    StatusCode Trigger() override;
    StatusCode Calibrate() override;
    StatusCode CalibrateEmission() override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;
    // The identification exchange of Find on an open record: the model into
    // outModuleName (a constant name of the library).
    virtual StatusCode IdentifyModel(SerialPort* record, const char** outModuleName);
    // Whether the device talks over USB (a DTP41 opened with value 0 that
    // found its instrument there).
    bool UsesUsb() const { return usb_ != nullptr; }

private:
    StatusCode OpenSequence(int32_t mode, int16_t value);
    std::unique_ptr<TXRiteDTP41BDevice> usb_;
};
