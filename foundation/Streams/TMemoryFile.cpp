// The read stream over a caller's memory range.
#include "foundation/Streams/Streams.h"

#include <algorithm>
#include <cstring>

// Hands out the memory range front to back, with consumed_ marking the next byte: a range of 10
// read in eights gives 8, 2, then 0.
StatusCode TMemoryFile::RawRead(uint32_t count, uint32_t* outCount, void* buffer)
{
    if (outCount != nullptr) *outCount = 0;
    uint32_t left = data_ != nullptr ? size_ - consumed_ : 0;
    uint32_t n = std::min(count, left);
    if (n > 0) {
        if (buffer == nullptr) return kStatusIllegalArgument;
        std::memcpy(buffer, data_ + consumed_, n);
        consumed_ += n;
    }
    if (outCount != nullptr) *outCount = n;
    return kStatusOk;
}
