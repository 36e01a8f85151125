// The VIPDENS 2000 driver and its module.
#include "measuring/VD2000/VD2000Device.h"

#include "measuring/Devices/DeviceText.h"
#include "measuring/Devices/DriverModuleInterface.h"

#include <cstring>

namespace {

// Reads colours from an instrument that sends its result lines unasked, so no command is written
// here. GetColor reads one line into a TKelReply, VD2000ParseReply matches it against the known
// letter patterns, and FinishColor gets the status, the values and their space to produce the
// requested colour.
constexpr int32_t kReplySize = 1000;
constexpr const char* kModuleName = "DeviceVD2000";

struct Pattern {
    const char* letters;
    ColorDataType space;
};
// The second letters differ, so a line can fit only one pattern and the order of the rows does not
// decide the result.
constexpr Pattern kPatterns[] = {{"Lab", kColorLab}, {"LCh", kColorLCh}};

} // namespace

StatusCode VD2000ParseReply(TKelReply& reply, double values[3], ColorDataType* space)
{
    for (const Pattern& pattern : kPatterns) {
        double read[3] = {};
        // Begin() rewinds and clears the failure left by the previous pattern; without it the
        // second pattern would fail at its first letter.
        reply.Begin();
        for (int i = 0; i < 3; ++i) {
            // The results of the single steps are not tested, since one failure carries through to
            // Expect. "L50C20h90" with CR LF fails the first pattern at "C", then gives 50, 20, 90
            // as LCh.
            reply.ExpectLetter(pattern.letters[i]);
            read[i] = reply.ReadNumber();
        }
        if (reply.Expect("\r\n")) {
            std::memcpy(values, read, sizeof read);
            *space = pattern.space;
            return kStatusOk;
        }
    }
    return kStatusCommunication;
}

TVD2000Device::TVD2000Device(const char* moduleName) : TFixedRateSerialDevice(moduleName, 19200) {}

StatusCode TVD2000Device::CheckMode(int32_t mode)
{
    return mode == kMeasureReflectance ? StatusCode{kStatusOk} : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TVD2000Device::Find(int16_t, DeviceProgressCallback, void*, float, float)
{
    return kStatusOk;
}

StatusCode TVD2000Device::GetConditionsText(char* buffer, size_t size)
{
    return DeviceCopyText("Illumination=D50\tObserverAngle=2\xB0\tWhiteBase=Abs", buffer, size);
}

StatusCode TVD2000Device::GetColor(ColorDataType space, ColorValue* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    TKelReply reply(kReplySize, false);
    if (reply.Data() == nullptr) return kStatusOutOfMemory;
    StatusCode status = ReadReply(reply.Data(), kReplySize);
    double read[3] = {};
    ColorDataType source = kColorLab;
    if (status == kStatusOk) status = VD2000ParseReply(reply, read, &source);
    return FinishColor(status, source, read, space, color);
}

void* VD2000MakeModuleInterface(const char* name)
{
    static const DriverModuleRow kRows[] = {{kModuleName, "VIPDENS 2000", "StandardMeasureDialog"}};
    return DriverMakeModuleInterface<TDriverModuleInterface<TVD2000Device>>(name, kRows);
}
