// Quantisation: t = (x - lo) * max / (hi - lo) + 0.5, clamped strictly to
// 0..max and truncated; dequantisation multiplies by the reciprocal of max.
#include "foundation/Numerics/Arithmetic/NumQuantize.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "foundation/System/CpuFeatures.h"
#if defined(VANTARIS_X86_AVX2)
#include <immintrin.h>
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

#if defined(VANTARIS_X86_AVX2)
// NumQuantize8Run's work four at a time with the same operations in the same
// order (no fused multiply-add is enabled here); the clamp keeps 0 for NaN as
// the scalar form does. Answers how many values it did.
__attribute__((target("avx2"))) int32_t Quantize8RunAvx2(const double* x, size_t stride, int32_t count, double lo,
                                                          double hi, uint8_t* out, size_t outStride)
{
    const __m256d low = _mm256_set1_pd(lo), scale = _mm256_set1_pd(255.0), span = _mm256_set1_pd(hi - lo);
    const __m256d half = _mm256_set1_pd(0.5), zero = _mm256_setzero_pd();
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const double* p = x + size_t(i) * stride;
        const __m256d v = _mm256_set_pd(p[3 * stride], p[2 * stride], p[stride], p[0]);
        __m256d t = _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(_mm256_sub_pd(v, low), scale), span), half);
        // max(t, 0) gives its second operand, 0, for NaN; then at most 255.
        t = _mm256_min_pd(_mm256_max_pd(t, zero), scale);
        alignas(16) int32_t codes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm256_cvttpd_epi32(t));
        uint8_t* o = out + size_t(i) * outStride;
        o[0] = uint8_t(codes[0]);
        o[outStride] = uint8_t(codes[1]);
        o[2 * outStride] = uint8_t(codes[2]);
        o[3 * outStride] = uint8_t(codes[3]);
    }
    return i;
}
#endif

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
#if defined(VANTARIS_X86_AVX2)
    if (CpuHasAvx2()) i = Quantize8RunAvx2(x, stride, count, lo, hi, out, outStride);
#endif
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
