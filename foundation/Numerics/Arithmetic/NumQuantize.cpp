// Quantisation: t = (x - lo) * max / (hi - lo) + 0.5, clamped strictly to
// 0..max and truncated; dequantisation multiplies by the reciprocal of max.
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The scaled value with the 0.5 already added; the range test comes after.
// An empty range (lo = hi) gives NaN for x = lo, which maps to code 0.
template <typename Code>
Code Clamped(double t, double maxCode)
{
    if (t < 0.0) return 0;
    if (t > maxCode) return static_cast<Code>(maxCode);
    if (!(t >= 0.0)) return 0;  // NaN
    return static_cast<Code>(t);
}

template <typename Code>
Code QuantizeTo(double x, double lo, double hi, double maxCode)
{
    return Clamped<Code>((x - lo) * maxCode / (hi - lo) + 0.5, maxCode);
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
    int32_t i = 0;
#if defined(__SSE2__)
    // Two values at a time through the same operations in the same order.
    const __m128d low = _mm_set1_pd(lo), scale = _mm_set1_pd(255.0), span = _mm_set1_pd(hi - lo);
    const __m128d half = _mm_set1_pd(0.5);
    for (; i + 2 <= count; i += 2) {
        const __m128d v = _mm_loadh_pd(_mm_load_sd(x + size_t(i) * stride), x + size_t(i + 1) * stride);
        double t[2];
        _mm_storeu_pd(t, _mm_add_pd(_mm_div_pd(_mm_mul_pd(_mm_sub_pd(v, low), scale), span), half));
        out[size_t(i) * outStride] = Clamped<uint8_t>(t[0], 255.0);
        out[size_t(i + 1) * outStride] = Clamped<uint8_t>(t[1], 255.0);
    }
#endif
    for (; i < count; ++i) out[size_t(i) * outStride] = QuantizeTo<uint8_t>(x[size_t(i) * stride], lo, hi, 255.0);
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
