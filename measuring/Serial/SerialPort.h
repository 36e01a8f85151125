// The serial port layer: a port record with open, line setup, write, byte-wise
// non-blocking reads with a one-byte look-ahead, a drain, and a read that
// collects one reply up to a terminator with a time-out, a cancel poll and
// progress reporting. Ports COM1..COM8 are terminal device paths taken from
// the machine settings key "Software\Kelo\KeloMeasuring\Ports".
//
// A line that went away (the terminal hung up, as a USB serial adapter or a
// pseudo-terminal does when its far end is unplugged, or a read or write
// failed as on a line that is gone) is remembered on the record: from then
// on every read and write of the record answers 20304, the instrument is not
// found, at once rather than after a time-out, until the record is opened
// again.
#pragma once
#include "foundation/System/StatusCode.h"
#include "measuring/KeloMeasuring.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct SerialPort {
    int16_t portNumber = 0;
    int handle = -1;           // the open descriptor; -1 when closed
    uint8_t peekByte = 0;
    bool peekValid = false;
    int32_t baud = 9600;
    bool lineLost = false;     // the line went away (see above)
    DevicePollCallback pollCallback = nullptr;
    void* pollUser = nullptr;
    // The traffic log: written while traceOn is set and traceStream open.
    // Nothing in the library sets them; a host or a test does.
    bool traceOn = false;
    FILE* traceStream = nullptr;
};

// The pause before every write, so that consecutive commands stand apart.
inline constexpr uint32_t kSerialWritePauseMs = 100;
// The longest PortDrain keeps consuming a line that never falls quiet.
inline constexpr uint32_t kSerialDrainLimitMs = 5000;
// The longest a write waits for the line to take its bytes.
inline constexpr uint32_t kSerialWriteLimitMs = 2000;

// The device path of COMn: the settings value "COMn", else /dev/ttyS(n-1).
std::string SerialPortPath(int16_t portNumber);

SerialPort* PortCreate();
// Frees the record (null-safe); does not close the port.
void PortFree(SerialPort* port);
// Opens COMn (0 means COM2) exclusively and sets it up; 20301 when the port
// is missing, busy, not a terminal or cannot be set up. An open line is no
// longer lost.
StatusCode PortOpen(SerialPort* port, int16_t portNumber, int32_t baud, bool xonXoff);
// Raw 8N1 at the rate, XON/XOFF only when asked, reads that never block.
StatusCode PortSetup(SerialPort* port, int32_t baud, bool xonXoff);
// Closes the traffic log and the port (null-safe). A lost line stays lost.
void PortClose(SerialPort* port);
// Whether the record's line went away (null: no).
bool PortLineLost(const SerialPort* port);
// Waits the write pause, then writes every byte; 20301 when the line does
// not take them within kSerialWriteLimitMs, 20304 when it went away.
StatusCode PortWrite(SerialPort* port, int32_t count, int32_t* outWritten, const void* bytes);
StatusCode PortWriteText(SerialPort* port, const char* text);
// Reads what is waiting, up to count bytes (0 bytes is success); 20304 when
// the line went away.
StatusCode PortRead(SerialPort* port, int32_t count, int32_t* outRead, void* buffer);
// One byte: 0, 20207 when none is waiting, 20301 on a read error, 20304 when
// the line went away (a byte kept by PortPeek still comes first).
StatusCode PortReadByte(SerialPort* port, uint8_t* outByte);
// True when a byte is waiting (it is kept for the next PortReadByte).
bool PortPeek(SerialPort* port);
// Consumes waiting bytes until the line has been quiet for a pause, or until
// kSerialDrainLimitMs of continuous traffic.
void PortDrain(SerialPort* port);
StatusCode PortSetCallback(SerialPort* port, DevicePollCallback callback, void* user);
// Collects one reply (see SerialByteCollector) with a time-out measured from
// the last byte received; progress goes from fromFraction to toFraction. A
// line that goes away ends the wait with 20304 (the bytes that came stay in
// the buffer).
StatusCode PortReadUntil(SerialPort* port, uint32_t timeoutMs, const char* terminator, int32_t bufferSize,
                         char* buffer, DeviceProgressCallback progress, void* user, float fromFraction,
                         float toFraction);
