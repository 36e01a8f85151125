// TVD2000Device: the VIPDENS 2000 densitometer at 19200 baud. After each
// measurement taken on the instrument it sends one line of three letters
// and numbers, L a b or L C h, ended by CR LF.
#pragma once
#include "measuring/Serial/FixedRateSerialDevice.h"
#include "measuring/VD2000/KelReply.h"

// The colour of a reply line in the reply's buffer: Lab or LCh values and
// their space; 20309 when the line fits neither pattern (values and space
// are then left alone).
StatusCode VD2000ParseReply(TKelReply& reply, double values[3], ColorDataType* space);

class TVD2000Device : public TFixedRateSerialDevice {
public:
    explicit TVD2000Device(const char* moduleName);
    StatusCode CheckMode(int32_t mode) override;
    // The instrument is not searched: found without any traffic.
    StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                    float toFraction) override;
    StatusCode GetConditionsText(char* buffer, size_t size) override;
    StatusCode GetColor(ColorDataType space, ColorValue* color) override;
};

// The component factory of "DeviceVD2000".
void* VD2000MakeModuleInterface(const char* name);
