// The port record over a termios device: opened without becoming the
// controlling terminal, made exclusive (TIOCEXCL for other processes, a flock
// also within this process, since root passes TIOCEXCL), raw 8N1, and polled:
// reads never block.
#include "measuring/Serial/SerialPort.h"

#include "foundation/System/PlatformServices.h"
#include "foundation/System/SysUtils.h"
#include "measuring/Clock/MeasuringClock.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr cc_t kXon = 0x11;
constexpr cc_t kXoff = 0x13;

// Only the listed rates are accepted; for others the answer is false and the output stays
// untouched.
bool SpeedForBaud(int32_t baud, speed_t* speed)
{
    static constexpr struct {
        int32_t baud;
        speed_t speed;
    } kSpeeds[] = {{300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},   {4800, B4800},
                   {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& entry : kSpeeds)
        if (entry.baud == baud) {
            *speed = entry.speed;
            return true;
        }
    return false;
}

// One line of the traffic log: direction, tick, and the bytes with CR and LF
// written as escapes.
void Trace(SerialPort* port, const char* direction, const uint8_t* bytes, int32_t count)
{
    // Empty reads happen constantly while polling, so a count of zero writes no line.
    if (!port->traceOn || port->traceStream == nullptr || count <= 0) return;
    std::fprintf(port->traceStream, "%s %ld \"", direction, static_cast<long>(Platform().TickCount()));
    for (int32_t i = 0; i < count; ++i) {
        // The bytes A, CR, LF written at tick 1200 give the line W 1200 "A\r\n", with the escapes
        // as visible text.
        if (bytes[i] == '\n') std::fputs("\\n", port->traceStream);
        else if (bytes[i] == '\r') std::fputs("\\r", port->traceStream);
        else std::fputc(bytes[i], port->traceStream);
    }
    std::fputs("\"\n", port->traceStream);
}

// Errors of a terminal whose far end went away. The port is never the
// controlling terminal (O_NOCTTY), so EIO is no job-control refusal.
bool IsLineGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// Reads up to count bytes without blocking: the count, 0 when nothing is
// waiting, -1 on a read error; `gone` tells that the line went away.
ssize_t ReadWaiting(int handle, void* buffer, size_t count, bool* gone)
{
    for (;;) {
        const ssize_t n = ::read(handle, buffer, count);
        if (n >= 0) return n;
        // A signal interrupted the call before any byte was read, so the read is simply repeated.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        // A lost line also returns 0, so the caller must look at the flag before it takes 0 for a
        // quiet line.
        if (IsLineGone(errno)) {
            *gone = true;
            return 0;
        }
        return -1;
    }
}

} // namespace

SerialPort* PortCreate()
{
    // Running out of memory gives null instead of an exception; callers turn it into a status.
    return new (std::nothrow) SerialPort();
}

void PortFree(SerialPort* port)
{
    delete port;
}

StatusCode PortOpen(SerialPort* port, int16_t portNumber, int32_t baud, bool xonXoff)
{
    if (port == nullptr) return kStatusIllegalArgument;
    if (portNumber == 0) portNumber = 2;
    const std::string path = SerialPortPath(portNumber);
    // O_NONBLOCK also keeps the open itself from waiting for a carrier signal, and O_CLOEXEC keeps
    // the descriptor out of programs started later.
    const int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return kStatusSerialError;
    // The checks run from left to right and stop at the first failure. Closing the descriptor
    // gives back a lock already taken.
    if (!::isatty(handle) || ::flock(handle, LOCK_EX | LOCK_NB) != 0 || ::ioctl(handle, TIOCEXCL) != 0) {
        ::close(handle);
        return kStatusSerialError;
    }
    port->portNumber = portNumber;
    port->handle = handle;
    // A byte kept from an earlier opening must not appear as the start of a new reply.
    port->peekValid = false;
    const StatusCode status = PortSetup(port, baud, xonXoff);
    // A failed set-up undoes the exclusive mode and closes the port, so a failed open leaves no
    // descriptor behind.
    if (status != kStatusOk) {
        ::ioctl(handle, TIOCNXCL);
        ::close(handle);
        port->handle = -1;
    } else {
        // The mark is cleared only after the whole set-up, so a line that was lost stays lost when
        // its reopening fails.
        port->lineLost = false;
    }
    return status;
}

StatusCode PortSetup(SerialPort* port, int32_t baud, bool xonXoff)
{
    if (port == nullptr || port->handle < 0) return kStatusIllegalArgument;
    termios settings{};
    speed_t speed{};
    // The current settings are read first and then changed, so fields not touched below keep the
    // driver's values.
    if (!SpeedForBaud(baud, &speed) || ::tcgetattr(port->handle, &settings) != 0) return kStatusSerialError;
    ::cfmakeraw(&settings);
    // Raw mode alone does not clear the second stop bit or hardware flow control, so both are
    // cleared here. CLOCAL below ignores the modem lines and CREAD switches the receiver on.
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (xonXoff) settings.c_iflag |= IXON | IXOFF;
    settings.c_cc[VSTART] = kXon;
    settings.c_cc[VSTOP] = kXoff;
    // With both VMIN and VTIME at zero a read returns at once with whatever is there, even
    // nothing.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetspeed(&settings, speed) != 0 || ::tcsetattr(port->handle, TCSANOW, &settings) != 0)
        return kStatusSerialError;
    // The rate is recorded only after the terminal has accepted it.
    port->baud = baud;
    return kStatusOk;
}

void PortClose(SerialPort* port)
{
    // The handle is -1 after the first close, so a second call does nothing.
    if (port == nullptr || port->handle == -1) return;
    if (port->traceStream != nullptr) {
        // The record closes the log stream it was given; with the pointer cleared, Trace stays
        // silent even if traceOn is still set.
        std::fclose(port->traceStream);
        port->traceStream = nullptr;
    }
    ::ioctl(port->handle, TIOCNXCL);
    ::close(port->handle);
    port->handle = -1;
}

bool PortLineLost(const SerialPort* port)
{
    return port != nullptr && port->lineLost;
}

StatusCode PortWrite(SerialPort* port, int32_t count, int32_t* outWritten, const void* bytes)
{
    // The count is zeroed before the checks, so a caller reads 0 after an early failure too.
    if (outWritten != nullptr) *outWritten = 0;
    // This comes before the handle check because a lost line is usually closed as well, and it
    // must answer 20304 rather than an illegal argument.
    if (PortLineLost(port)) return kStatusInstrumentNotFound;
    if (port == nullptr || port->handle < 0 || count < 0 || (bytes == nullptr && count > 0))
        return kStatusIllegalArgument;
    MeasureClockSleep(kSerialWritePauseMs);
    const auto* data = static_cast<const uint8_t*>(bytes);
    int32_t written = 0;
    // The limit starts after the pause, so the 100 ms are not part of the 2000.
    const uint64_t deadline = MeasureClockNow() + kSerialWriteLimitMs;
    StatusCode status = kStatusOk;
    while (written < count) {
        const ssize_t n = ::write(port->handle, data + written, static_cast<size_t>(count - written));
        if (n > 0) {
            // The line may take only a part: if 4 of 10 bytes went out, the next turn offers the
            // remaining 6 from offset 4.
            written += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && IsLineGone(errno)) {
            port->lineLost = true;
            status = kStatusInstrumentNotFound;
            break;
        }
        // The limit is tested only when the line takes nothing; an accepted part does not extend
        // it.
        if ((n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) && MeasureClockNow() <= deadline) {
            // Waiting up to 10 ms for room avoids a busy loop. The result is not needed, since the
            // next write shows the state of the line.
            pollfd wait{port->handle, POLLOUT, 0};
            ::poll(&wait, 1, 10);
            continue;
        }
        status = kStatusSerialError;
        break;
    }
    // Bytes that went out before a failure are logged and counted too.
    Trace(port, "W", data, written);
    if (outWritten != nullptr) *outWritten = written;
    return status;
}

StatusCode PortWriteText(SerialPort* port, const char* text)
{
    if (text == nullptr) return kStatusIllegalArgument;
    // The closing NUL is not sent, and a text cannot carry a zero byte.
    return PortWrite(port, static_cast<int32_t>(std::char_traits<char>::length(text)), nullptr, text);
}

StatusCode PortRead(SerialPort* port, int32_t count, int32_t* outRead, void* buffer)
{
    if (outRead != nullptr) *outRead = 0;
    if (PortLineLost(port)) return kStatusInstrumentNotFound;
    if (port == nullptr || port->handle < 0 || count < 0 || (buffer == nullptr && count > 0))
        return kStatusIllegalArgument;
    if (count == 0) return kStatusOk;
    bool gone = false;
    const ssize_t n = ReadWaiting(port->handle, buffer, static_cast<size_t>(count), &gone);
    if (n < 0) return kStatusSerialError;
    // ReadWaiting reported 0 bytes here, so without this test a lost line would pass as a quiet
    // one.
    if (gone) {
        port->lineLost = true;
        return kStatusInstrumentNotFound;
    }
    Trace(port, "R", static_cast<const uint8_t*>(buffer), static_cast<int32_t>(n));
    if (outRead != nullptr) *outRead = static_cast<int32_t>(n);
    return kStatusOk;
}

StatusCode PortReadByte(SerialPort* port, uint8_t* outByte)
{
    if (port == nullptr || outByte == nullptr) return kStatusIllegalArgument;
    // The kept byte is handed out before the handle and the lost mark are looked at, so it is not
    // lost with the line.
    if (port->peekValid) {
        *outByte = port->peekByte;
        port->peekValid = false;
        return kStatusOk;
    }
    if (PortLineLost(port)) return kStatusInstrumentNotFound;
    if (port->handle < 0) return kStatusSerialError;
    int32_t n = 0;
    StatusCode status = PortRead(port, 1, &n, outByte);
    if (status == kStatusOk && n == 0) {
        // Nothing waiting: give the line a millisecond before answering, so
        // that polling loops do not spin.
        pollfd wait{port->handle, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 1);
        // Data came within the millisecond, so the read is repeated. If poll returned for another
        // event it did not wait, and the sleep below supplies the pause.
        if (ready > 0 && (wait.revents & POLLIN) != 0) status = PortRead(port, 1, &n, outByte);
        else if (ready > 0) SysSleep(1);
        // A hung-up terminal answers poll at once, readable but empty: its
        // far end went away.
        if (status == kStatusOk && n == 0 && ready > 0 && (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            // The loss is declared only after a read found nothing, so bytes still buffered at the
            // hang-up are delivered first.
            port->lineLost = true;
            status = kStatusInstrumentNotFound;
        }
    }
    if (status != kStatusOk) return status;
    return n == 1 ? kStatusOk : kStatusUnexpectedEof;
}

bool PortPeek(SerialPort* port)
{
    if (port == nullptr) return false;
    if (port->peekValid) return true;
    uint8_t byte = 0;
    // Every failure reads as no byte, a lost line included; the next read reports the loss itself.
    if (PortReadByte(port, &byte) != kStatusOk) return false;
    port->peekByte = byte;
    port->peekValid = true;
    return true;
}

void PortDrain(SerialPort* port)
{
    if (port == nullptr) return;
    const uint64_t limit = MeasureClockNow() + kSerialDrainLimitMs;
    for (;;) {
        bool consumed = false;
        uint8_t byte = 0;
        // PortPeek fetches a byte and PortReadByte then removes it. The time is tested for each
        // byte, so steady traffic cannot hold the loop beyond the limit.
        while (MeasureClockNow() <= limit && PortPeek(port) && PortReadByte(port, &byte) == kStatusOk)
            consumed = true;
        // Only a round that found nothing ends the drain before the limit. With two bursts 60 ms
        // apart, the first round takes one, the round after the pause takes the other, and the
        // third finds silence.
        if (!consumed || MeasureClockNow() > limit) return;
        MeasureClockSleep(100);
    }
}

StatusCode PortSetCallback(SerialPort* port, DevicePollCallback callback, void* user)
{
    // A missing record counts as success, so callers need no check of their own.
    if (port == nullptr) return kStatusOk;
    port->pollCallback = callback;
    port->pollUser = user;
    return kStatusOk;
}
