// Interpolating B-spline coefficients by the recursive filter with the pole
// sqrt(3) - 2: a causal and an anti-causal pass, started from closed-form
// initial values for natural (zero curvature) ends or for a periodic signal.
#include "foundation/Numerics/Splines/SplineLookupTable.h"

#include "foundation/Numerics/Arithmetic/NumScratch.h"

#include <cmath>

namespace {

constexpr double z = kSplinePole;
// From this many samples on, the start sums are cut where z^k is negligible.
constexpr int kTruncateFrom = 21;

double Power(int k)
{
    return std::pow(z, k);
}

// Initial causal value for the point-symmetric extension at both ends.
double NaturalInitialValue(const double* x, int n)
{
    double first = x[0], last = x[n - 1];
    if (n >= kTruncateFrom) {
        double sum = first * (1 + z) / (1 - z);
        for (int k = 1; k <= 13; ++k) sum -= Power(k) * x[k];
        return sum;
    }
    double p = Power(n - 1);
    double q = p * p;
    double h = first;
    for (int k = 1; k <= n - 2; ++k) h += (Power(2 * n - 2 - k) - Power(k)) * x[k];
    return 2 * q * (first - last) / ((1 - q) * (1 - z)) +
           (h + p * (2 * first - last) - (2 * first + 2 * p * (first - last)) * (p - z) / (1 - z)) / (1 - q);
}

// Initial causal value of one period of a periodic signal.
double PeriodicCausalStart(const double* x, int n)
{
    bool truncated = n >= kTruncateFrom;
    int terms = truncated ? 19 : n - 1;
    double sum = x[0];
    for (int j = 1; j <= terms; ++j) sum += Power(j) * x[n - j];
    return truncated ? sum : sum / (1 - Power(n));
}

// Initial anti-causal value from the causal values p[0 .. n-1].
double PeriodicAntiCausalStart(const double* p, int n)
{
    bool truncated = n >= kTruncateFrom;
    int terms = truncated ? 19 : n - 1;
    double sum = z * p[n - 1];
    for (int j = 0; j < terms; ++j) sum += Power(j + 2) * p[j];
    return truncated ? -sum : sum / (Power(n) - 1);
}

}  // namespace

StatusCode splineLookupTable1D::BuildFromSamples(const double* x, int n)
{
    if (n < 1 || !x) return kStatusIllegalArgument;
    StatusCode status = Resize(1, n + 3);
    if (status != kStatusOk) return status;
    double* c = elements;
    if (n == 1) {
        for (int i = 0; i < 4; ++i) c[i] = x[0];
    } else {
        NumWorkBuffer p(n - 1);  // causal values of samples 0 .. n-2
        if (!p.ok()) return kStatusOutOfMemory;
        p[0] = 6 * NaturalInitialValue(x, n);
        for (int k = 1; k <= n - 2; ++k) p[k] = 6 * x[k] + z * p[k - 1];
        c[n] = x[n - 1];
        for (int k = n - 2; k >= 1; --k) c[k + 1] = z * (c[k + 2] - p[k]);
        c[1] = x[0];
        c[0] = 2 * c[1] - c[2];
        c[n + 1] = 2 * c[n] - c[n - 1];
        c[n + 2] = 2 * c[n] - c[n - 2];
    }
    range = 1.0;
    scale = n - 1;
    return kStatusOk;
}

StatusCode splineLookupTable1D::BuildPeriodic(const double* x, int n)
{
    if (n < 1 || !x) return kStatusIllegalArgument;
    NumWorkBuffer p(n);
    if (!p.ok()) return kStatusOutOfMemory;
    StatusCode status = Resize(1, n + 4);
    if (status != kStatusOk) return status;
    double* c = elements;
    p[0] = 6 * PeriodicCausalStart(x, n);
    for (int k = 1; k < n; ++k) p[k] = 6 * x[k] + z * p[k - 1];
    c[n] = PeriodicAntiCausalStart(p.data(), n);
    for (int k = n - 2; k >= 0; --k) c[k + 1] = z * (c[k + 2] - p[k]);
    c[0] = c[n];
    for (int i = 1; i <= 3; ++i) c[n + i] = c[i];
    range = 1.0;
    scale = n;
    return kStatusOk;
}
