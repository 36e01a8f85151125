// The serial device base and the search over ports and baud rates. Progress:
// each port takes an equal share of the range (with one share left for the
// end of the port list), each rate a ninth of its port's share.
#include "measuring/Serial/SerialDevice.h"

#include "measuring/Library/MeasuringExports.h"

// The static is built on the first call and is one object for all callers, so a port and rate
// found by one device's search serve the next OpenPort of another.
SerialSearchCache& SerialDeviceCache()
{
    static SerialSearchCache cache;
    return cache;
}

TSerialDevice::~TSerialDevice()
{
    PortFree(port_);
}

StatusCode TSerialDevice::Open(int32_t mode, int32_t value)
{
    // An existing record is kept, so the reopening in ReopenLostLine goes on with the same record
    // and its callback.
    if (port_ == nullptr) {
        port_ = PortCreate();
        if (port_ == nullptr) return kStatusOutOfMemory;
    }
    PortSetCallback(port_, callback_, callbackUser_);
    return TDevice::Open(mode, value);
}

StatusCode TSerialDevice::Close()
{
    // The base's status is held back while the record is freed. Clearing port_ lets the destructor
    // free a null pointer harmlessly and makes the next Open create a fresh record.
    const StatusCode status = TDevice::Close();
    PortFree(port_);
    port_ = nullptr;
    return status;
}

StatusCode TSerialDevice::SetCallback(DevicePollCallback callback, void* user)
{
    TDevice::SetCallback(callback, user);
    // Without a record this is still a success, because Open passes the stored callback on once it
    // has created one.
    return port_ != nullptr ? PortSetCallback(port_, callback, user) : StatusCode{kStatusOk};
}

StatusCode TSerialDevice::Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                               float toFraction)
{
    // Dropping the cache forces a real search; otherwise OpenPort would only reopen the port that
    // answered earlier, without asking the instrument.
    SerialDeviceCache().valid = false;
    SerialPort* record = PortCreate();
    if (record == nullptr) return kStatusOutOfMemory;
    PortSetCallback(record, callback_, callbackUser_);
    const StatusCode status = OpenPort(record, port, progress, user, fromFraction, toFraction);
    // Only a successful OpenPort leaves the descriptor open, and PortFree does not close it. The
    // cache stays filled, so the next open can skip the search.
    if (status == kStatusOk) PortClose(record);
    PortFree(record);
    return status;
}

SerialPort* TSerialDevice::GetPort()
{
    return port_;
}

StatusCode TSerialDevice::LostOr(StatusCode status) const
{
    // A time-out on a lost line comes out as 20304, while a success stays a success even when the
    // line is marked lost.
    return status != kStatusOk && LineLost() ? StatusCode{kStatusInstrumentNotFound} : status;
}

StatusCode TSerialDevice::ReopenLostLine()
{
    if (!LineLost()) return kStatusOk;
    // The driver's Open polls and drains as well: those see the loss.
    if (reopening_) return kStatusInstrumentNotFound;
    // Open is virtual and may itself poll, which leads back here; the flag ends that recursion.
    reopening_ = true;
    const int32_t mode = mode_;
    const int16_t value = value_;
    // The old descriptor holds the exclusive lock, so it must go before Open can take the port
    // again. The record and its lost mark survive the close.
    PortClose(port_);
    const StatusCode status = Open(mode, value);
    reopening_ = false;
    if (status == kStatusOk && !LineLost()) return kStatusOk;
    // Still away, or it went again during the open: lost until a later try,
    // which opens as the run's open did (a failed open may mark the device
    // unopened).
    mode_ = mode;
    value_ = value;
    PortClose(port_);
    // The mark is set again because PortOpen may have cleared it before a later step failed;
    // without it the next poll would not try to reopen. The record itself may be gone if Open
    // failed.
    if (port_ != nullptr) port_->lineLost = true;
    return kStatusInstrumentNotFound;
}

StatusCode TSerialDevice::OpenPort(SerialPort* record, int16_t port, DeviceProgressCallback progress, void* user,
                                   float fromFraction, float toFraction)
{
    SerialSearchCache& cache = SerialDeviceCache();
    if (!cache.valid) {
        int32_t baud = 0;
        if (port == 0) {
            const int16_t found = ScanPorts(record, &baud, progress, user, fromFraction, toFraction);
            if (found < 1 || baud <= 0) {
                cache.valid = false;
                return kStatusInstrumentNotFound;
            }
            port = found;
        } else if (TryBauds(record, &baud, port, progress, user, fromFraction, toFraction) != kStatusOk) {
            cache.valid = false;
            return kStatusInstrumentNotFound;
        }
        cache.valid = true;
        cache.port = port;
        cache.baud = baud;
    }
    // The search closes the port after each try, so this open is needed after a search as well as
    // for a cached port. If it fails, the cache is dropped and the next call searches again.
    cache.valid = PortOpen(record, cache.port, cache.baud, false) == kStatusOk;
    return cache.valid ? kStatusOk : kStatusInstrumentNotFound;
}

StatusCode TSerialDevice::TryBauds(SerialPort* record, int32_t* outBaud, int16_t port, DeviceProgressCallback progress,
                                   void* user, float fromFraction, float toFraction)
{
    // There is one step for each of the nine rates: a range from 0.0 to 0.9 gives steps of 0.1,
    // and the third rate, 38400, reports from 0.2 to 0.3.
    const float step = (toFraction - fromFraction) * 0.11111111f;
    float from = fromFraction;
    StatusCode status = kStatusInstrumentNotFound;
    for (int i = 0; i < kSerialSearchBaudCount; ++i) {
        status = OpenAndIdentify(record, kSerialSearchBauds[i], port, progress, user, from, from + step);
        if (status == kStatusOk) {
            if (outBaud != nullptr) *outBaud = kSerialSearchBauds[i];
            return kStatusOk;
        }
        // A cancel ends the search at once; other failures only move on to the next rate.
        if (status == kStatusCancelled) return status;
        from += step;
    }
    return status;
}

int16_t TSerialDevice::ScanPorts(SerialPort* record, int32_t* outBaud, DeviceProgressCallback progress, void* user,
                                 float fromFraction, float toFraction)
{
    // Counting from 1 leaves one share over and avoids a division by zero: three ports give 4 and
    // steps of a quarter, no ports give 1.
    int16_t count = 1;
    while (KelGetPortName(count) != nullptr) ++count;
    const float step = (toFraction - fromFraction) / count;
    float from = fromFraction;
    for (int16_t port = 1; KelGetPortName(port) != nullptr; ++port) {
        int32_t baud = 0;
        const StatusCode status = TryBauds(record, &baud, port, progress, user, from, from + step);
        if (status == kStatusOk) {
            if (outBaud != nullptr) *outBaud = baud;
            return port;
        }
        if (status == kStatusCancelled) return -1;
        from += step;
    }
    return -1;
}

StatusCode TSerialDevice::OpenAndIdentify(SerialPort* record, int32_t baud, int16_t port,
                                          DeviceProgressCallback progress, void* user, float fromFraction,
                                          float toFraction)
{
    const StatusCode opened = PortOpen(record, port, baud, false);
    if (opened != kStatusOk) {
        // A port that cannot be opened never reaches Identify, so its progress is reported here
        // and the user can still cancel. A fraction of 0.5 is reported as 32767.
        if (progress != nullptr && progress(user, static_cast<int32_t>(toFraction * 65535.0f)) == kStatusCancelled)
            return kStatusCancelled;
        return opened;
    }
    const StatusCode status = Identify(record, progress, user, fromFraction, toFraction);
    // The port is closed whatever Identify answered, so that the next rate can open it exclusively
    // again.
    PortClose(record);
    return status;
}

StatusCode TSerialDevice::Identify(SerialPort*, DeviceProgressCallback, void*, float, float)
{
    return kStatusDeviceNotFound;
}
