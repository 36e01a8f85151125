// The fixed-rate serial instruments: open at their rate, read what they sent.
#include "measuring/Serial/FixedRateSerialDevice.h"

#include "colorimetry/Spaces/ColorConvert.h"
#include "measuring/Clock/MeasuringClock.h"

#include <cstring>

namespace {

// The instrument sends its whole reply within this pause after the first
// byte is seen.
constexpr uint32_t kReplyPauseMs = 300;

} // namespace

TFixedRateSerialDevice::TFixedRateSerialDevice(const char* moduleName, int32_t baud)
    : TSerialDevice(moduleName), baud_(baud)
{
    kind_ = kDeviceKindSpot;
}

StatusCode TFixedRateSerialDevice::Open(int32_t mode, int32_t value)
{
    const StatusCode status = TSerialDevice::Open(mode, value);
    if (status != kStatusOk) return status;
    // Reached only when the base class opened without error, so a failure there leaves the port
    // untouched.
    return PortOpen(port_, static_cast<int16_t>(value), baud_, false);
}

StatusCode TFixedRateSerialDevice::Close()
{
    // The reverse of the order in Open: the port first, then the base class.
    PortClose(port_);
    return TSerialDevice::Close();
}

bool TFixedRateSerialDevice::IsEventPending()
{
    if (port_ == nullptr) return false;
    // True although no byte may be waiting: it sends the caller to the read, which is where the
    // error is reported.
    if (ReopenLostLine() != kStatusOk) return true;
    return PortPeek(port_) || LineLost();
}

StatusCode TFixedRateSerialDevice::ReadReply(char* buffer, int32_t size)
{
    int32_t count = 0;
    // The count is dropped here; a caller that needs to know where the reply ends has to use
    // ReadAvailable.
    return ReadAvailable(reinterpret_cast<uint8_t*>(buffer), size, &count);
}

StatusCode TFixedRateSerialDevice::ReadAvailable(uint8_t* buffer, int32_t size, int32_t* outCount)
{
    if (outCount != nullptr) *outCount = 0;
    if (port_ == nullptr) return kStatusDeviceNotFound;
    if (buffer == nullptr || size < 0) return kStatusIllegalArgument;
    if (LineLost()) return kStatusInstrumentNotFound;
    // The loop below stops at the first empty read, so without the pause a reply still arriving
    // would be cut short.
    MeasureClockSleep(kReplyPauseMs);
    int32_t count = 0;
    // Bytes beyond `size` stay in the port.
    while (count < size) {
        uint8_t byte = 0;
        const StatusCode status = PortReadByte(port_, &byte);
        if (status == kStatusUnexpectedEof) break;  // the port ran dry
        // The caller's count is still 0 here, even if some bytes were already stored.
        if (status != kStatusOk) return status;
        buffer[count++] = byte;
    }
    if (outCount != nullptr) *outCount = count;
    return kStatusOk;
}

StatusCode TFixedRateSerialDevice::FinishColor(StatusCode status, ColorDataType source, const double* triple,
                                               ColorDataType space, ColorValue* color)
{
    // Converting into a local array leaves `color` untouched when the reading or the conversion
    // fails.
    double converted[3] = {};
    if (status == kStatusOk) status = ColorConvertCIE(source, triple, space, converted);
    if (status == kStatusOk) {
        std::memset(color->values, 0, sizeof color->values);
        std::memcpy(color->values, converted, sizeof converted);
        color->type = space;
    }
    // Leftover bytes would otherwise make IsEventPending announce another measurement.
    if (port_ != nullptr) PortDrain(port_);
    return status;
}
