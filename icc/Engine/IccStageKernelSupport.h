// Small steps the stage kernels share: clamping, doubles to words, and when a
// matrix/TRC or gray stage moves between the version-2 and version-4
// perceptual black.
#pragma once
#include <cstdint>

// A colour's ten words to another buffer, one at a time, and nothing when
// the buffers are the same: the words were most likely just stored one at a
// time, and a wider load of them would wait for every store to retire.
inline void IccCopyWords(const uint16_t* in, uint16_t* out)
{
    if (in == out) return;
    for (int c = 0; c < 10; ++c) out[c] = in[c];
}

// Clamps to [0, 1]; NaN becomes 0.
inline double IccClamp01(double v)
{
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

// A table of n >= 2 samples at x, clamped to [0, 1]: IccEvalTableCurve's
// arithmetic, inline for the kernels' inner loops.
inline double IccTableCurveAt(double x, uint32_t n, const double* samples)
{
    x = IccClamp01(x);
    const double t = x * (n - 1);
    uint32_t i = uint32_t(t);
    if (i > n - 2) i = n - 2;
    // NumInterpolateLinear over a step of exactly 1, with its arithmetic.
    return samples[i] + (samples[i + 1] - samples[i]) / 1.0 * (t - i);
}

// A word from a value on the 0..65535 scale, truncated; values outside the
// scale (and NaN) are clamped first, so no conversion is undefined.
inline uint16_t IccToWord(double v)
{
    if (!(v > 0.0)) return 0;
    return v < 65535.0 ? uint16_t(v) : uint16_t(65535);
}

// A word from t = (x - lo) x 65535 / (hi - lo) + 0.5, clamped and truncated
// as NumQuantize16 does; kernels with a constant range scale inline.
inline uint16_t IccQuantizeWord(double t)
{
    if (t < 0.0) return 0;
    if (t > 65535.0) return 65535;
    if (!(t >= 0.0)) return 0; // NaN
    return uint16_t(t);
}

// A 3 x 3 row-major matrix times a vector; out may be v. Each row sums its
// products from the left, starting at 0, as the general matrix code does,
// so the results are the same to the last bit.
inline void IccMatMulVec3(const double* m, const double* v, double* out)
{
    double r[3];
    for (int i = 0; i < 3; ++i) {
        double s = 0.0;
        s += m[3 * i] * v[0];
        s += m[3 * i + 1] * v[1];
        s += m[3 * i + 2] * v[2];
        r[i] = s;
    }
    out[0] = r[0], out[1] = r[1], out[2] = r[2];
}

// The engine's connection space holds the version-4 perceptual black. A
// matrix/TRC or gray profile has no perceptual table: its perceptual
// transform is its colorimetric one, with black at zero in either version.
// So a perceptual stage of such a profile, whatever its version, moves
// between that black and the engine's on its connection side, as a
// version-2 table does (only a version-4 perceptual table is already
// referred to the engine's black; see the LUT kernels). Nothing moves in a
// chain of a single profile.
inline bool IccShaperMovesPerceptualBlack(bool skip, uint32_t perceptual, int partIncluded)
{
    return !skip && perceptual != 0 && partIncluded != 0;
}
