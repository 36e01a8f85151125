// Fuzz target for the X-Rite answer readers and the USB receive side. The
// input goes whole through every reader (a failed read must leave the
// caller's values untouched, or zero the 528/530 spectrum; one that succeeds
// gives finite values only), then is cut into messages at places drawn from
// its own bytes and fed to a connection's listener between reads, as the
// library's thread would deliver it.
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/XRite/XRiteParse.h"
#include "measuring/XRite/XdsConnection.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A read that succeeded gave finite values; one that failed left them as
// the failure leaves them.
void CheckRead(StatusCode status, const double* values, size_t count, double left)
{
    for (size_t i = 0; i < count; ++i)
        if (status == kStatusOk ? !std::isfinite(values[i]) : values[i] != left) __builtin_trap();
}

void CheckReaders(const char* text)
{
    (void)XRiteStripModel(text);
    (void)XRiteDtpModel(text);
    double values[3] = {-7, -7, -7};
    CheckRead(XRiteReadThreeNumbers(text, values), values, 3, -7);
    for (bool trailing : {false, true})
        for (bool labels : {false, true}) {
            values[0] = values[1] = values[2] = -7;
            CheckRead(XRiteReadLabelledXYZ(text, trailing, labels, values), values, 3, -7);
        }
    values[0] = values[1] = values[2] = -7;
    CheckRead(XRiteRead500Lab(text, values), values, 3, -7);
    Spectrum spectrum;
    spectrum.fill(-7);
    CheckRead(XRiteReadSpectrumPairs(text, &spectrum), spectrum.data(), spectrum.size(), -7);
    spectrum.fill(-7);
    CheckRead(XRiteRead500Spectrum(text, &spectrum), spectrum.data(), spectrum.size(), 0);
}

void FeedConnection(const uint8_t* data, size_t size)
{
    TXRiteDTP41BDevice connection;
    uint32_t state = size > 0 ? data[0] : 1;
    size_t at = 0;
    int reads = 0;
    while (at < size && reads < 16) {
        // Up to 130 messages between two reads overflow the ring now and then.
        state = state * 1103515245u + 12345u;
        const int32_t messages = static_cast<int32_t>((state >> 16) % 131);
        for (int32_t i = 0; i < messages && at < size; ++i) {
            state = state * 1103515245u + 12345u;
            const size_t length = std::min<size_t>(1 + (state >> 16) % 24, size - at);
            const XdsMessage message{data + at, static_cast<uint32_t>(length)};
            TXDSIIIDevice::Listener(&message, &connection);
            at += length;
        }
        const int32_t bufferSize = 1 + static_cast<int32_t>((state >> 8) % 300);
        std::string buffer(static_cast<size_t>(bufferSize) + 1, '#');
        const StatusCode status = connection.ReadUntil(buffer.data(), bufferSize, ">", 0);
        if (buffer[static_cast<size_t>(bufferSize)] != '#') __builtin_trap();
        const size_t length = strnlen(buffer.data(), static_cast<size_t>(bufferSize));
        if (length >= static_cast<size_t>(bufferSize)) __builtin_trap();
        if (status == kStatusOk && (length == 0 || buffer[length - 1] != '>')) __builtin_trap();
        if (status != kStatusOk && length != 0) __builtin_trap();
        ++reads;
    }
    connection.Clear();
    if (connection.HasData()) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Reads that find nothing end after the first tick of a fast clock.
    MeasureClockSetScale(1000);
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckReaders(text.c_str());
    FeedConnection(data, size);
    return 0;
}
