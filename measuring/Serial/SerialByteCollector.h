// The byte collector of PortReadUntil, kept apart from the port so that it can
// be fed arbitrary bytes: it stores one reply into the caller's buffer until
// the terminator has arrived, skips NUL bytes and enforces the buffer size.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

class SerialByteCollector {
public:
    // `buffer` may be null: the bytes are then only counted against `size`.
    // The buffer stays NUL-terminated after every byte (when size > 0).
    SerialByteCollector(const char* terminator, char* buffer, int32_t size);
    // Takes one received byte. 0 while the reply goes on and when it has
    // completed (see Complete), 20303 when the text and its closing NUL no
    // longer fit into the size.
    StatusCode Take(uint8_t byte);
    // The terminator stands at the end of the bytes received.
    bool Complete() const { return complete_; }
    // Bytes counted (NUL bytes are not).
    int32_t Count() const { return count_; }

private:
    void Terminate();

    std::string terminator_;
    std::string tail_;  // the last bytes received, as long as the terminator
    char* buffer_;
    int32_t size_;
    int32_t count_ = 0;
    bool complete_ = false;
};
