// Vector kernels. The pairwise split at exactly 32 elements and the order of
// the running sums below it are relied on by the colour code: do not reorder.
#include "foundation/Numerics/Matrices/NumVector.h"

#include "foundation/Numerics/Arithmetic/NumTolerances.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

// Reductions and elementwise loops over arrays, with no state kept between calls. Sum and dot
// product halve their range recursively and hand each short piece to a running-sum helper. The
// squared norm, the norm and the normalization are built on the dot product and so share its
// rounding, while the distances add up in one plain loop at any length.
constexpr int kPairwiseLimit = 32;

double RunningSum(int n, const double* a)
{
    double s = 0.0;
    int i = 0;
    // All four additions go into the same s one after another, so the rounding is that of a
    // one-element loop. Four separate partial sums could change the last bits.
    for (; i + 4 <= n; i += 4) {
        s += a[i];
        s += a[i + 1];
        s += a[i + 2];
        s += a[i + 3];
    }
    for (; i < n; ++i) s += a[i];
    return s;
}

double RunningDot(int n, const double* a, const double* b)
{
    double s = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s += a[i] * b[i];
        s += a[i + 1] * b[i + 1];
        s += a[i + 2] * b[i + 2];
        s += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

double NumVecSum(int n, const double* a)
{
    if (n <= 0) return 0.0;
    if (n > kPairwiseLimit) {
        // For n = 65 the halves have 32 and 33 elements; the 32 are summed directly and the 33
        // split again into 16 and 17.
        int h = n / 2;
        double second = NumVecSum(n - h, a + h);
        double first = NumVecSum(h, a);
        return first + second;
    }
    return RunningSum(n, a);
}

double NumVecDot(int n, const double* a, const double* b)
{
    if (n <= 0) return 0.0;
    if (n > kPairwiseLimit) {
        int h = n / 2;
        double second = NumVecDot(n - h, a + h, b + h);
        double first = NumVecDot(h, a, b);
        return first + second;
    }
    return RunningDot(n, a, b);
}

double NumVecNormSquared(int n, const double* a)
{
    return NumVecDot(n, a, a);
}

double NumVecNorm(int n, const double* a)
{
    return std::sqrt(NumVecNormSquared(n, a));
}

double NumVecDistanceSquared(int n, const double* a, const double* b)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = a[i] - b[i];
        s += d * d;
    }
    return s;
}

double NumVecDistance(int n, const double* a, const double* b)
{
    return std::sqrt(NumVecDistanceSquared(n, a, b));
}

bool NumVecAllFinite(int n, const double* a)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(a[i])) return false;
    return true;
}

int NumVecFill(int n, double* a, double value)
{
    for (int i = 0; i < n; ++i) a[i] = value;
    return n;
}

void NumIntVecSet(int n, int* ints, ...)
{
    va_list args;
    va_start(args, ints);
    // Each trailing argument must arrive as an int and there must be at least n of them; a double
    // or a 64-bit value here is undefined behaviour.
    for (int i = 0; i < n; ++i) ints[i] = va_arg(args, int);
    va_end(args);
}

void NumVecCopy(int n, const double* src, double* dst)
{
    // A negative n would otherwise become a huge size_t in the byte count below.
    if (n <= 0) return;
    std::memmove(dst, src, static_cast<size_t>(n) * sizeof(double));
}

void NumVecSwap(int n, double* a, double* b)
{
    for (int i = 0; i < n; ++i) {
        double t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

void NumVecClamp(int n, const double* in, double lo, double hi, double* out)
{
    for (int i = 0; i < n; ++i) {
        // A NaN input fails this comparison and so becomes lo.
        double v = in[i] > lo ? in[i] : lo;
        out[i] = v > hi ? hi : v;
    }
}

void NumVecAdd(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i) out[i] = a[i] + b[i];
}

void NumVecSubtract(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i) out[i] = a[i] - b[i];
}

void NumVecMultiply(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i) out[i] = a[i] * b[i];
}

void NumVecDivide(int n, const double* a, const double* b, double* out)
{
    // Negative zero equals 0.0 and takes the constant too, as does 0 / 0; a NaN divisor does not
    // and gives NaN.
    for (int i = 0; i < n; ++i) out[i] = b[i] == 0.0 ? kNumUnbounded : a[i] / b[i];
}

void NumVecScale(int n, const double* in, double s, double* out)
{
    for (int i = 0; i < n; ++i) out[i] = s * in[i];
}

void NumVecCombine(int n, double alpha, const double* x, double beta, const double* y, double* out)
{
    for (int i = 0; i < n; ++i) out[i] = alpha * x[i] + beta * y[i];
}

void NumVecNormalize(int n, const double* in, double* out)
{
    if (n <= 0) return;
    // The norm is complete before the first write, which lets out be the same array as in.
    double norm = NumVecNorm(n, in);
    // A NaN norm fails this test as well, so such a vector is copied, not divided.
    if (norm > 0.0) {
        for (int i = 0; i < n; ++i) out[i] = in[i] / norm;
    } else {
        NumVecCopy(n, in, out);
    }
}
