// TSerialDevice: the base of every serial driver. It owns the driver's port
// record and searches for the instrument over the ports and baud rates,
// asking the driver at each combination to identify itself. The combination
// that answered is kept library-wide, so that the next open goes straight to
// it.
//
// An instrument whose line went away (unplugged) is said as the Lumivis
// hand-helds say theirs: a poll reports the loss as news, the read that
// follows answers 20304, and the window stops its run (or a run without a
// user ends). A poll or trigger after that (the user's Start) opens the line
// again through the driver's own Open, so that an instrument plugged in
// again goes on where the run waited.
#pragma once
#include "measuring/KeloMeasuring.h"
#include "measuring/Serial/SerialPort.h"

// The search cache, one for the library.
struct SerialSearchCache {
    bool valid = false;
    int32_t baud = 0;
    int16_t port = 0;
};
SerialSearchCache& SerialDeviceCache();

// The rates tried on one port, in order.
inline constexpr int32_t kSerialSearchBauds[] = {9600, 57600, 38400, 19200, 4800, 2400, 1200, 600, 300};
inline constexpr int kSerialSearchBaudCount = 9;

class TSerialDevice : public TDevice {
public:
    using TDevice::TDevice;
    ~TSerialDevice() override;
    // Creates the port record (it does not open the port: drivers call
    // OpenPort from their own Open).
    StatusCode Open(int32_t mode, int32_t value) override;
    // Frees the port record; drivers close the port first.
    StatusCode Close() override;
    StatusCode SetCallback(DevicePollCallback callback, void* user) override;
    // Searches on one port (0: all ports) with a record of its own.
    StatusCode Find(int16_t port, DeviceProgressCallback progress, void* user, float fromFraction,
                    float toFraction) override;

    virtual SerialPort* GetPort();
    // Opens the record on the cached port, else on a port that answers.
    virtual StatusCode OpenPort(SerialPort* record, int16_t port, DeviceProgressCallback progress, void* user,
                                float fromFraction, float toFraction);
    virtual StatusCode TryBauds(SerialPort* record, int32_t* outBaud, int16_t port, DeviceProgressCallback progress,
                                void* user, float fromFraction, float toFraction);
    // The port number that answered, or -1.
    virtual int16_t ScanPorts(SerialPort* record, int32_t* outBaud, DeviceProgressCallback progress, void* user,
                              float fromFraction, float toFraction);
    virtual StatusCode OpenAndIdentify(SerialPort* record, int32_t baud, int16_t port,
                                       DeviceProgressCallback progress, void* user, float fromFraction,
                                       float toFraction);
    // Whether the driver's instrument answers on the open port; the base
    // knows no instrument (20307).
    virtual StatusCode Identify(SerialPort* record, DeviceProgressCallback progress, void* user, float fromFraction,
                                float toFraction);

protected:
    // The line of the instrument went away and was not opened again.
    bool LineLost() const { return PortLineLost(port_); }
    // A failed status as 20304 when the line went away: an exchange that
    // failed because the instrument is gone says so.
    StatusCode LostOr(StatusCode status) const;
    // Before a poll or a trigger: a line that went away is closed and the
    // driver's Open (mode and value of the last open) runs again; 20304,
    // and the line still lost, while the instrument is away.
    StatusCode ReopenLostLine();

    SerialPort* port_ = nullptr;

private:
    bool reopening_ = false;
};
