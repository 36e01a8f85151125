// PortReadUntil: polls the port byte by byte until the collector has the
// whole reply, the time-out since the last byte has run out, the line has
// gone away, or a callback ends the wait. Time spent inside the progress
// callback (which pumps the host's window messages) does not count against
// the time-out.
#include "measuring/Serial/SerialPort.h"

#include "measuring/Clock/MeasuringClock.h"
#include "measuring/Serial/SerialByteCollector.h"

#include <algorithm>

namespace {

StatusCode ReportProgress(DeviceProgressCallback progress, void* user, double fraction, float from, float to)
{
    // The fraction is held inside the caller's sub-range before it is mapped
    // onto it.
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    fraction = std::clamp(fraction, low, high);
    const double value = (from + (to - from) * fraction) * 65535.0;
    return progress(user, static_cast<int32_t>(value));
}

} // namespace

StatusCode PortReadUntil(SerialPort* port, uint32_t timeoutMs, const char* terminator, int32_t bufferSize,
                         char* buffer, DeviceProgressCallback progress, void* user, float fromFraction,
                         float toFraction)
{
    if (terminator == nullptr || terminator[0] == '\0') return kStatusOk;
    if (port == nullptr) return kStatusIllegalArgument;
    SerialByteCollector collector(terminator, buffer, bufferSize);
    uint64_t deadline = MeasureClockNow() + timeoutMs;
    bool anyByte = false;
    StatusCode status = kStatusOk;
    while (status == kStatusOk && !collector.Complete()) {
        if (port->pollCallback != nullptr) {
            status = port->pollCallback(port->pollUser);
            if (status != kStatusOk) break;
        }
        // The time is taken before the line is read: a byte that came while
        // this thread was not running is taken, never counted as late.
        const uint64_t now = MeasureClockNow();
        uint8_t byte = 0;
        const StatusCode read = PortReadByte(port, &byte);
        if (read == kStatusOk) {
            anyByte = true;
            deadline = MeasureClockNow() + timeoutMs;
            status = collector.Take(byte);
            continue;
        }
        // Nothing more can come over a line that went away.
        if (read == kStatusInstrumentNotFound) {
            status = read;
            break;
        }
        // No byte yet, or a read error: both only wait for the deadline.
        if (now > deadline) {
            status = kStatusSerialTimeout;
        } else if (progress != nullptr) {
            const double fraction =
                anyByte || timeoutMs == 0 ? 1.0 : double(timeoutMs - (deadline - now)) / double(timeoutMs);
            const uint64_t before = MeasureClockNow();
            status = ReportProgress(progress, user, fraction, fromFraction, toFraction);
            deadline += MeasureClockNow() - before;
        }
    }
    return status;
}
