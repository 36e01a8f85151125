// TDTP92USBDevice: the DTP92 monitor colorimeter on USB, module
// "DeviceDTP92USB". It measures emission only, calibrates on the table top
// at open, and reads XYZ after each triggered measurement.
#pragma once
#include "measuring/KeloMeasuring.h"
#include "measuring/XRite/XdsConnection.h"

#include <memory>

class TDTP92USBDevice : public TDevice {
public:
    explicit TDTP92USBDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                    float toFraction) override;
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Close() override;
    StatusCode Flush() override;
    StatusCode SendCommand(const char* command) override;
    StatusCode ReadReply(char* buffer, int32_t size) override;
    StatusCode ReadUntil(char* buffer, const char* terminator, int32_t size) override;
    StatusCode CalibrateEmission() override;
    StatusCode Calibrate() override;
    bool IsEventPending() override;
    StatusCode Trigger() override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    StatusCode GetSpectrum(Spectrum* spectrum) override;

private:
    std::unique_ptr<TXDSIIIDTP92USBDevice> usb_;
};
