// Small steps the stage kernels share: clamping, doubles to words, and when a
// profile stage moves between the version-2 and version-4 perceptual black.
#pragma once
#include <cstdint>

// Clamps to [0, 1]; NaN becomes 0.
inline double IccClamp01(double v)
{
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

// A word from a value on the 0..65535 scale, truncated; values outside the
// scale (and NaN) are clamped first, so no conversion is undefined.
inline uint16_t IccToWord(double v)
{
    if (!(v > 0.0)) return 0;
    return v < 65535.0 ? uint16_t(v) : uint16_t(65535);
}

// A stage below version 4 that works perceptually moves the black on its
// connection side, unless the chain holds a single profile.
inline bool IccPerceptualBlackApplies(bool skip, uint32_t isVersion2, uint32_t perceptual, int partIncluded)
{
    return !skip && isVersion2 != 0 && perceptual != 0 && partIncluded != 0;
}
