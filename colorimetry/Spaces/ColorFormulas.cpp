// Lightness, Lab, polar form, the logarithmic curve and the small helpers on
// XYZ triples. Plain arithmetic over caller arrays: no state, no allocation.
#include "colorimetry/Spaces/ColorFormulas.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "colorimetry/Spaces/ColorLabFunction.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "foundation/System/CpuFeatures.h"
#if defined(VANTARIS_X86_AVX2)
#include <immintrin.h>
#endif

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kLn13 = 2.564949357;

}  // namespace

double ColorYToLightness(double Y)
{
    const double L = 116.0 * ColorLabF(Y * 0.01) - 16.0;
    return L < 0.0 ? 0.0 : L;
}

double ColorYFromLightness(double L)
{
    return 100.0 * ColorLabFInverse((L + 16.0) / 116.0);
}

#if defined(__SSE2__)
namespace {

// ColorCbrt of two positive normal values at once: the same operations in
// the same order on both lanes, so each lane's bits are ColorCbrt's.
__m128d Cbrt2(__m128d x)
{
    const __m128i bits = _mm_castpd_si128(x);
    const int64_t low = _mm_cvtsi128_si64(bits), high = _mm_cvtsi128_si64(_mm_unpackhi_epi64(bits, bits));
    const int e0 = int(low >> 52) - 1022, e1 = int(high >> 52) - 1022;
    const __m128d m = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                                    _mm_set1_epi64x(int64_t(1022) << 52)));
    const double* p = kColorCbrtPolynomial;
    __m128d u = _mm_sub_pd(_mm_set1_pd(p[5]), _mm_mul_pd(_mm_set1_pd(p[6]), m));
    for (int k = 4; k >= 0; --k) u = _mm_add_pd(_mm_set1_pd(p[k]), _mm_mul_pd(u, m));
    const __m128d u3 = _mm_mul_pd(_mm_mul_pd(u, u), u);
    const __m128d two = _mm_set1_pd(2.0);
    __m128d root = _mm_div_pd(_mm_mul_pd(u, _mm_add_pd(u3, _mm_mul_pd(two, m))), _mm_add_pd(_mm_mul_pd(two, u3), m));
    root = _mm_mul_pd(root, _mm_set_pd(kColorCbrtFactor[2 + e1 % 3], kColorCbrtFactor[2 + e0 % 3]));
    const __m128i scale = _mm_set_epi64x(int64_t(1023 + e1 / 3) << 52, int64_t(1023 + e0 / 3) << 52);
    return _mm_mul_pd(root, _mm_castsi128_pd(scale));
}

bool CubeRootPair(__m128d v)
{
    // Above the joint, and finite (the joint keeps zero and subnormals out).
    const __m128d inside = _mm_and_pd(_mm_cmpgt_pd(v, _mm_set1_pd(0.008856)), _mm_cmplt_pd(v, _mm_set1_pd(1e300)));
    return _mm_movemask_pd(inside) == 3;
}

}  // namespace
#endif

#if defined(VANTARIS_X86_AVX2)
namespace {

// 2^(e/3) times the factor for e's remainder by three, by biased exponent.
// One product of the root with it has the bits of the product with the
// factor and then the power of two: multiplying by a power of two is exact
// for the normal results a compressed value has.
struct LabCbrtScales {
    double scale[2048];
};
constexpr LabCbrtScales MakeLabCbrtScales()
{
    LabCbrtScales table{};
    for (int biased = 1; biased < 0x7FF; ++biased) {
        const int exponent = biased - 1022;
        const double power = std::bit_cast<double>(uint64_t(1023 + exponent / 3) << 52);
        table.scale[biased] = kColorCbrtFactor[2 + exponent % 3] * power;
    }
    return table;
}
constexpr LabCbrtScales kLabCbrtScales = MakeLabCbrtScales();

// ColorCbrt of four positive normal values at once, lane by lane the same
// operations in the same order (no fused multiply-add is enabled here).
__attribute__((target("avx2"))) __m256d LabCbrt4(__m256d x)
{
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i biased = _mm256_srli_epi64(bits, 52);
    const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(
        _mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll)), _mm256_set1_epi64x(int64_t(1022) << 52)));
    const double* p = kColorCbrtPolynomial;
    __m256d u = _mm256_sub_pd(_mm256_set1_pd(p[5]), _mm256_mul_pd(_mm256_set1_pd(p[6]), m));
    for (int k = 4; k >= 0; --k) u = _mm256_add_pd(_mm256_set1_pd(p[k]), _mm256_mul_pd(u, m));
    const __m256d u3 = _mm256_mul_pd(_mm256_mul_pd(u, u), u);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d root =
        _mm256_div_pd(_mm256_mul_pd(u, _mm256_add_pd(u3, _mm256_mul_pd(two, m))), _mm256_add_pd(_mm256_mul_pd(two, u3), m));
    // Four loads rather than a gather, which is slow on some processors.
    alignas(32) int64_t at[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), biased);
    const double* scale = kLabCbrtScales.scale;
    return _mm256_mul_pd(root, _mm256_set_pd(scale[at[3]], scale[at[2]], scale[at[1]], scale[at[0]]));
}

// ColorLabFRun's work four at a time; answers how many values it did.
__attribute__((target("avx2"))) size_t LabFRunAvx2(double* values, size_t count)
{
    size_t i = 0;
    const __m256d joint = _mm256_set1_pd(0.008856), huge = _mm256_set1_pd(1e300);
    for (; i + 4 <= count; i += 4) {
        const __m256d v = _mm256_loadu_pd(values + i);
        const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(v, joint, _CMP_GT_OQ), _mm256_cmp_pd(v, huge, _CMP_LT_OQ));
        if (_mm256_movemask_pd(inside) == 15) {
            _mm256_storeu_pd(values + i, LabCbrt4(v));
        } else {
            for (size_t k = i; k < i + 4; ++k) values[k] = ColorLabF(values[k]);
        }
    }
    return i;
}

}  // namespace
#endif

void ColorLabFRun(double* values, size_t count)
{
    size_t i = 0;
#if defined(VANTARIS_X86_AVX2)
    if (CpuHasAvx2()) i = LabFRunAvx2(values, count);
#endif
#if defined(__SSE2__)
    for (; i + 2 <= count; i += 2) {
        const __m128d pair = _mm_loadu_pd(values + i);
        if (CubeRootPair(pair)) {
            _mm_storeu_pd(values + i, Cbrt2(pair));
        } else {
            values[i] = ColorLabF(values[i]);
            values[i + 1] = ColorLabF(values[i + 1]);
        }
    }
#endif
    for (; i < count; ++i) values[i] = ColorLabF(values[i]);
}

void ColorXYZToLab(const double* xyz, const double* white, double* lab)
{
    const double f[3] = {ColorLabF(xyz[0] / white[0]), ColorLabF(xyz[1] / white[1]), ColorLabF(xyz[2] / white[2])};
    ColorLabFromF(f, lab);
}

void ColorXYZFromLab(const double* lab, const double* white, double* xyz)
{
    const double fy = (lab[0] + 16.0) / 116.0;
    const double fx = fy + lab[1] * 0.002;
    const double fz = fy - lab[2] * 0.005;
    xyz[0] = white[0] * ColorLabFInverse(fx);
    xyz[1] = white[1] * ColorLabFInverse(fy);
    xyz[2] = white[2] * ColorLabFInverse(fz);
}

void ColorToPolar(double a, double b, double* chroma, double* hue)
{
    double h = std::atan2(b, a) * kDegreesPerRadian;
    if (h < 0.0) h += 360.0;
    *chroma = std::sqrt(a * a + b * b);
    *hue = h;
}

void ColorFromPolar(double chroma, double hue, double* a, double* b)
{
    const double radians = hue / kDegreesPerRadian;
    *a = chroma * std::cos(radians);
    *b = chroma * std::sin(radians);
}

double ColorEncodeLog(double t)
{
    return t <= 0.0 ? 10.0 * t : std::log(1.0 + 12.0 * t) / kLn13;
}

double ColorDecodeLog(double y)
{
    return y <= 0.0 ? 0.1 * y : (std::pow(13.0, y) - 1.0) / 12.0;
}

void ColorScaleWhite(const double* xyz, const double* fromWhite, const double* toWhite, double* out)
{
    for (int i = 0; i < 3; ++i) out[i] = xyz[i] / fromWhite[i] * toWhite[i];
}

void ColorMapBlackWhite(const double* xyz, const double* srcBlack, const double* srcWhite,
                        const double* dstBlack, const double* dstWhite, double* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = NumInterpolateLinear(srcBlack[i], dstBlack[i], srcWhite[i], dstWhite[i], xyz[i]);
}

double ColorDistanceSquared(const double* a, const double* b)
{
    return NumVecDistanceSquared(3, a, b);
}

double ColorDistance(const double* a, const double* b)
{
    return std::sqrt(ColorDistanceSquared(a, b));
}
