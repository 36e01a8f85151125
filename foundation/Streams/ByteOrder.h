// Byte order for the byte-oriented file formats (images, profiles). Readers
// of big-endian data pass HostIsLittleEndian() as the flag of SwapShortIf and
// SwapLongIf.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

// True on a little-endian host.
inline bool HostIsLittleEndian()
{
    return std::endian::native == std::endian::little;
}

// The value with its two bytes reversed when flag is set, else unchanged.
inline uint16_t SwapShortIf(uint16_t value, bool flag)
{
    return flag ? static_cast<uint16_t>((value >> 8) | (value << 8)) : value;
}

// The value with its four bytes reversed when flag is set, else unchanged.
inline uint32_t SwapLongIf(uint32_t value, bool flag)
{
    if (!flag) return value;
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// Reverses the two bytes of a 16-bit value in memory (any alignment).
inline void SwapShortInPlace(void* value)
{
    uint16_t v;
    std::memcpy(&v, value, sizeof v);
    v = SwapShortIf(v, true);
    std::memcpy(value, &v, sizeof v);
}

// Reverses the four bytes of a 32-bit value in memory (any alignment).
inline void SwapLongInPlace(void* value)
{
    uint32_t v;
    std::memcpy(&v, value, sizeof v);
    v = SwapLongIf(v, true);
    std::memcpy(value, &v, sizeof v);
}
