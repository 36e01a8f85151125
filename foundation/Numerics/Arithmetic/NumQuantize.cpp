// Quantisation: t = (x - lo) * max / (hi - lo) + 0.5, clamped strictly to
// 0..max and truncated; dequantisation multiplies by the reciprocal of max.
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

namespace {

// The scaled value with the 0.5 already added; the range test comes after.
// An empty range (lo = hi) gives NaN for x = lo, which maps to code 0.
template <typename Code>
Code QuantizeTo(double x, double lo, double hi, double maxCode)
{
    double t = (x - lo) * maxCode / (hi - lo) + 0.5;
    if (t < 0.0) return 0;
    if (t > maxCode) return static_cast<Code>(maxCode);
    if (!(t >= 0.0)) return 0;  // NaN
    return static_cast<Code>(t);
}

}  // namespace

uint8_t NumQuantize8(double x, double lo, double hi)
{
    return QuantizeTo<uint8_t>(x, lo, hi, 255.0);
}

uint16_t NumQuantize16(double x, double lo, double hi)
{
    return QuantizeTo<uint16_t>(x, lo, hi, 65535.0);
}

void NumQuantize8Run(const double* x, size_t stride, int32_t count, double lo, double hi, uint8_t* out,
                     size_t outStride)
{
    for (int32_t i = 0; i < count; ++i)
        out[size_t(i) * outStride] = QuantizeTo<uint8_t>(x[size_t(i) * stride], lo, hi, 255.0);
}

uint32_t NumQuantize32(double x, double lo, double hi)
{
    return QuantizeTo<uint32_t>(x, lo, hi, 4294967295.0);
}

double NumDequantize8(uint32_t code, double lo, double hi)
{
    return lo + code * (1.0 / 255.0) * (hi - lo);
}

double NumDequantize16(uint32_t code, double lo, double hi)
{
    return lo + code * (1.0 / 65535.0) * (hi - lo);
}
