// The Techkon driver and its two modules.
#include "measuring/Techkon/TechkonDevice.h"

#include "measuring/Devices/DeviceText.h"
#include "measuring/Devices/DriverModuleInterface.h"
#include "measuring/Techkon/TechkonFrame.h"

#include <cstring>

namespace {

constexpr const char* kCP300 = "DeviceCP300";
constexpr const char* kSP820 = "DeviceSP820";
// The SP 820's set-up codes and its identification code.
constexpr uint8_t kSetUpCodes[] = {18, 20, 80};
constexpr uint8_t kIdentifyCode = 33;
// A reply that fills a small buffer must still be longer than this.
constexpr int32_t kShortestFullReply = 10;

bool IsSP820(const char* module)
{
    // A missing module name counts as not being the SP 820, so the set-up and identification codes
    // are then left out.
    return module != nullptr && std::strcmp(module, kSP820) == 0;
}

} // namespace

TTechkonDevice::TTechkonDevice(const char* moduleName) : TFixedRateSerialDevice(moduleName, 4800) {}

StatusCode TTechkonDevice::CheckMode(int32_t mode)
{
    // Reflectance is the only mode accepted.
    return mode == kMeasureReflectance ? StatusCode{kStatusOk} : StatusCode{kStatusIllegalMeasureMode};
}

StatusCode TTechkonDevice::Open(int32_t mode, int32_t value)
{
    StatusCode status = TFixedRateSerialDevice::Open(mode, value);
    if (status != kStatusOk || !IsSP820(moduleName_)) return status;
    // The codes go out in table order once the base has opened the line. Each reply is read before
    // the next code is sent, so it cannot be mixed up with a later one; its content is not
    // examined, and the first failure ends the open.
    for (uint8_t code : kSetUpCodes) {
        uint8_t reply[kTechkonFrameSize];
        int32_t count = 0;
        status = CodeWithReply(code, reply, &count);
        if (status != kStatusOk) return status;
    }
    return kStatusOk;
}

StatusCode TTechkonDevice::Find(int16_t port, DeviceProgressCallback, void*, float, float)
{
    // Searching means opening the device on the given port, so for the SP 820 the set-up codes
    // have already been answered before it is asked to identify itself. For the CP 300 a
    // successful open is enough.
    StatusCode status = Open(kMeasureReflectance, port);
    if (status == kStatusOk && IsSP820(moduleName_)) {
        uint8_t reply[kTechkonFrameSize];
        int32_t count = 0;
        status = CodeWithReply(kIdentifyCode, reply, &count);
        // The count is tested first because the reply buffer is not initialised and its first byte
        // means nothing when no byte came.
        if (status == kStatusOk && (count < 1 || reply[0] != 0xAA)) status = kStatusMeasureTransmission;
    }
    // The device is closed after success and failure alike, and the result of the search is
    // returned, not that of the close.
    Close();
    return status;
}

StatusCode TTechkonDevice::CodeWithReply(uint8_t code, uint8_t* reply, int32_t* outCount)
{
    const StatusCode status = SendCode(code);
    // The reply buffer must hold kTechkonFrameSize bytes; nothing is read when sending failed.
    return status != kStatusOk ? status : ReadAvailable(reply, kTechkonFrameSize, outCount);
}

StatusCode TTechkonDevice::GetConditionsText(char* buffer, size_t size)
{
    const char* text = TechkonConditionsText(lastCondition_);
    // When there is no text for the last condition, the base class answers instead.
    return text != nullptr ? DeviceCopyText(text, buffer, size) : TDevice::GetConditionsText(buffer, size);
}

StatusCode TTechkonDevice::ReadAvailable(uint8_t* buffer, int32_t size, int32_t* outCount)
{
    int32_t count = 0;
    const StatusCode status = TFixedRateSerialDevice::ReadAvailable(buffer, size, &count);
    // The count is handed out before the status is judged, so it is also valid on failure.
    if (outCount != nullptr) *outCount = count;
    if (status != kStatusOk) return status;
    // A small buffer filled to the brim is refused: 8 bytes in a buffer of 8 fail, while 7 in a
    // buffer of 8 or 12 in a buffer of 12 pass.
    return count == size && count <= kShortestFullReply ? StatusCode{kStatusCommunication} : StatusCode{kStatusOk};
}

StatusCode TTechkonDevice::GetColor(ColorDataType space, ColorValue* color)
{
    if (color == nullptr) return kStatusIllegalArgument;
    uint8_t frame[kTechkonFrameSize] = {};
    int32_t count = 0;
    StatusCode status = ReadAvailable(frame, kTechkonFrameSize, &count);
    TechkonReading reading{};
    // Each step runs only if the one before succeeded: read, parse, convert to XYZ. The status
    // then goes to FinishColor on every path, with zeros for XYZ if the conversion was not
    // reached.
    if (status == kStatusOk) status = TechkonParseFrame(frame, count, &reading);
    // The condition is kept once the frame is one, also when its codes are
    // unknown.
    if (status == kStatusOk || status == kStatusColorIllegalArgument) lastCondition_ = frame[6];
    double xyz[3] = {};
    if (status == kStatusOk) status = TechkonReadingToXYZ(reading, xyz);
    return FinishColor(status, kColorXYZ, xyz, space, color);
}

StatusCode TTechkonDevice::SendRaw(const char* text)
{
    // There is no port record before the first Open or after Close.
    if (port_ == nullptr) return kStatusDeviceNotFound;
    return PortWriteText(port_, text);
}

StatusCode TTechkonDevice::SendCode(uint8_t code)
{
    // SendRaw measures the text up to its first NUL, so a zero code would cut the frame after two
    // bytes.
    if (code == 0) return kStatusNotDefined;
    // The code stands between fixed bytes: code 33 is sent as AA 55 21 AA, and the final NUL only
    // ends the text.
    const char frame[] = {static_cast<char>(0xAA), 0x55, static_cast<char>(code), static_cast<char>(0xAA), '\0'};
    return SendRaw(frame);
}

void* TechkonMakeModuleInterface(const char* name)
{
    // The table is static, so its rows remain valid after this function has returned.
    static const DriverModuleRow kRows[] = {
        {kCP300, "CP 300", "StandardMeasureDialog"},
        {kSP820, "SP 810/820", "StandardMeasureDialog"},
    };
    return DriverMakeModuleInterface<TDriverModuleInterface<TTechkonDevice>>(name, kRows);
}
