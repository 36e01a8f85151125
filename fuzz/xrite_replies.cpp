// Fuzz target for the X-Rite answer readers and the USB receive side. The
// input goes whole through every reader (a failed read must leave the
// caller's values untouched, or zero the 528/530 spectrum), then is cut into
// messages at places drawn from its own bytes and fed to a connection's
// listener between reads, as the library's thread would deliver it.
#include "measuring/Clock/MeasuringClock.h"
#include "measuring/XRite/XRiteParse.h"
#include "measuring/XRite/XdsConnection.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void CheckReaders(const char* text)
{
    (void)XRiteStripModel(text);
    (void)XRiteDtpModel(text);
    double values[3] = {-7, -7, -7};
    const auto untouched = [&values] { return values[0] == -7 && values[1] == -7 && values[2] == -7; };
    if (XRiteReadThreeNumbers(text, values) != kStatusOk && !untouched()) __builtin_trap();
    for (bool trailing : {false, true})
        for (bool labels : {false, true}) {
            values[0] = values[1] = values[2] = -7;
            if (XRiteReadLabelledXYZ(text, trailing, labels, values) != kStatusOk && !untouched()) __builtin_trap();
        }
    values[0] = values[1] = values[2] = -7;
    if (XRiteRead500Lab(text, values) != kStatusOk && !untouched()) __builtin_trap();
    Spectrum spectrum;
    spectrum.fill(-7);
    if (XRiteReadSpectrumPairs(text, &spectrum) != kStatusOk)
        for (double band : spectrum)
            if (band != -7) __builtin_trap();
    spectrum.fill(-7);
    if (XRiteRead500Spectrum(text, &spectrum) != kStatusOk)
        for (double band : spectrum)
            if (band != 0) __builtin_trap();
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
