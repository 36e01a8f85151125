// Coordinates of point sets for the geometry fuzz targets.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// One coordinate from the input: mostly a small grid value (so that
// duplicates and common planes and spheres are frequent), sometimes a scaled
// or raw double.
inline double NextCoordinate(const uint8_t*& data, const uint8_t* end)
{
    if (data >= end) return 0.0;
    const uint8_t kind = *data++;
    if (kind < 0xC0) return static_cast<double>(kind % 9) - 4.0;
    if (kind < 0xF0 && data < end) return std::ldexp(static_cast<double>(*data++) - 128.0, (kind & 0x3F) * 16 - 400);
    double raw = 0.0;
    if (end - data >= 8) {
        std::memcpy(&raw, data, sizeof raw);
        data += 8;
    }
    return raw;
}
