// TFixedRateSerialDevice: the base of the simple serial instruments that run
// at one fixed rate and send a reply on their own after each measurement
// taken on the instrument. The driver opens the port of the host's choice
// at that rate, waits for bytes and reads what arrived.
#pragma once
#include "measuring/Serial/SerialDevice.h"

class TFixedRateSerialDevice : public TSerialDevice {
public:
    TFixedRateSerialDevice(const char* moduleName, int32_t baud);
    // The serial device's open, then the port of the value (0: COM2) at the
    // device's rate; the first error.
    StatusCode Open(int32_t mode, int32_t value) override;
    StatusCode Close() override;
    // A byte is waiting, or the line went away (the read then says so).
    bool IsEventPending() override;
    // After a pause of 300 ms, the bytes that arrived, up to size (not
    // terminated; see ReadAvailable).
    StatusCode ReadReply(char* buffer, int32_t size) override;
    // The same with the number of bytes read: the port running dry is
    // success, other read errors are returned (20304 for a line that went
    // away, without the pause).
    virtual StatusCode ReadAvailable(uint8_t* buffer, int32_t size, int32_t* outCount);

protected:
    // The end of every read-out: when the reading succeeded, the triple is
    // converted from its space into the caller's and stored; whatever the
    // outcome, the port's pending input is drained. The status.
    StatusCode FinishColor(StatusCode status, ColorDataType source, const double* triple, ColorDataType space,
                           ColorValue* color);

private:
    int32_t baud_;
};
