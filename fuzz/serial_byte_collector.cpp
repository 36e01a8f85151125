// Fuzz target for the reply collector of the serial layer: arbitrary received
// bytes, terminators and buffer sizes. The first byte picks the size, the next
// up to four bytes (up to a 0xFF) the terminator, the rest is the reply. The
// buffer must stay terminated inside its size, and a complete reply must end
// with the terminator.
#include "measuring/Serial/SerialByteCollector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int32_t bufferSize = data[0] % 40;
    size_t at = 1;
    std::string terminator;
    while (at < size && terminator.size() < 4 && data[at] != 0xFF) {
        if (data[at] != 0) terminator.push_back(static_cast<char>(data[at]));
        ++at;
    }
    if (at < size) ++at;
    std::vector<char> buffer(static_cast<size_t>(bufferSize) + 16, '#');
    SerialByteCollector collector(terminator.c_str(), buffer.data(), bufferSize);
    SerialByteCollector counter(terminator.c_str(), nullptr, bufferSize);
    StatusCode status = kStatusOk;
    for (; at < size && status == kStatusOk && !collector.Complete(); ++at) {
        status = collector.Take(data[at]);
        if (counter.Take(data[at]) != status) __builtin_trap();
    }
    for (size_t i = static_cast<size_t>(bufferSize); i < buffer.size(); ++i)
        if (buffer[i] != '#') __builtin_trap();
    if (bufferSize > 0) {
        const size_t length = strnlen(buffer.data(), static_cast<size_t>(bufferSize));
        if (length >= static_cast<size_t>(bufferSize)) __builtin_trap();
        if (length != static_cast<size_t>(collector.Count())) __builtin_trap();
        if (collector.Complete()) {
            const std::string text(buffer.data(), length);
            if (text.size() < terminator.size() || text.compare(text.size() - terminator.size(), terminator.size(), terminator) != 0)
                __builtin_trap();
        }
    }
    if (status != kStatusOk && status != kStatusSerialUnexpectedData) __builtin_trap();
    return 0;
}
