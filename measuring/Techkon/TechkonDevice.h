// TTechkonDevice: the Techkon SP 810/820 spectrodensitometers and the CP 300
// at 4800 baud. The user measures on the instrument, which then sends a
// binary measurement frame; the driver reads it as a colour adapted to D50.
#pragma once
#include "measuring/Serial/FixedRateSerialDevice.h"

class TTechkonDevice : public TFixedRateSerialDevice {
public:
    explicit TTechkonDevice(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    // The port at 4800 baud; the SP 820 is then set up.
    StatusCode Open(int32_t mode, int32_t value) override;
    // Opens and closes again; the SP 820 must answer its identification.
    StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                    float toFraction) override;
    StatusCode GetConditionsText(char* buffer, size_t size) override;
    StatusCode ReadAvailable(uint8_t* buffer, int32_t size, int32_t* outCount) override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
    virtual StatusCode SendRaw(const char* text);
    // The command frame AA 55 code AA; 20005 for code 0, which would end the
    // text.
    virtual StatusCode SendCode(uint8_t code);

private:
    StatusCode CodeWithReply(uint8_t code, uint8_t* reply, int32_t* outCount);
    // No reading yet: the base text.
    uint8_t lastCondition_ = 0xFF;
};

// The component factory of "DeviceCP300" and "DeviceSP820".
void* TechkonMakeModuleInterface(const char* name);
