// The CIELAB compression function f and its inverse g as every colorimetric
// rule here uses them: the classic rounded constants 0.008856 and 7.787
// (not the exact 216/24389 and 841/108), so values near the joint follow the
// long-standing form.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The first guess's polynomial in the mantissa m, constant term first
// (the last coefficient is subtracted), and the factors 2^(k/3), k = -2..2.
inline constexpr double kColorCbrtPolynomial[7] = {0.354895765043919860,  1.50819193781584896,
                                                   -2.11499494167371287, 2.44693122563534430,
                                                   -1.83469277483613086, 0.784932344976639262,
                                                   0.145263899385486377};
inline constexpr double kColorCbrtFactor[5] = {1.0 / 1.5874010519681994748, 1.0 / 1.2599210498948731648, 1.0,
                                               1.2599210498948731648, 1.5874010519681994748};

// The cube root as the C library computes it, bit for bit, without the call:
// the mantissa in [0.5, 1) and the exponent apart, a polynomial first guess,
// one rational (Halley) step, the exponent's remainder by three as a factor
// of 2^(1/3) or 2^(2/3) and its third put back exactly. Every step is the
// library's own arithmetic in the same order, so the result is its result;
// zero, negative, subnormal and non-finite arguments go to the library.
inline double ColorCbrt(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = int(bits >> 52);  // the sign bit makes it 0x800 or more
    if (biased <= 0 || biased >= 0x7FF) return std::cbrt(x);
    const int exponent = biased - 1022;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | (uint64_t(1022) << 52);
    double m;
    std::memcpy(&m, &bits, sizeof m);
    const double* p = kColorCbrtPolynomial;
    double u = p[5] - p[6] * m;
    for (int k = 4; k >= 0; --k) u = p[k] + u * m;
    const double u3 = u * u * u;
    const double root = u * (u3 + 2.0 * m) / (2.0 * u3 + m) * kColorCbrtFactor[2 + exponent % 3];
    const uint64_t scaleBits = uint64_t(1023 + exponent / 3) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return root * scale;
}

inline double ColorLabF(double t)
{
    return t > 0.008856 ? ColorCbrt(t) : 7.787 * t + 16.0 / 116.0;
}

// ColorLabF over count values in place, two at a time where the processor
// allows; the same bits as one at a time.
void ColorLabFRun(double* values, size_t count);

// L*, a*, b* of the compressed X, Y, Z over the white (f[0..2]); L* below 0
// is 0. The last step of XYZ to Lab, apart for callers that compress many
// colours at once.
inline void ColorLabFromF(const double* f, double* lab)
{
    const double L = 116.0 * f[1] - 16.0;
    lab[0] = L < 0.0 ? 0.0 : L;
    lab[1] = 500.0 * (f[0] - f[1]);
    lab[2] = 200.0 * (f[1] - f[2]);
}

inline double ColorLabFInverse(double f)
{
    return f >= 6.0 / 29.0 ? f * f * f : (f - 16.0 / 116.0) / 7.787;
}
