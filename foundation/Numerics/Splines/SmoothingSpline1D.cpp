// The recursive cubic smoothing-spline filter: a pair of complex-conjugate
// poles from lambda, a causal and an anti-causal second-order pass, and the
// start values from the signal's extension beyond its ends.
#include "foundation/Numerics/Splines/SmoothingSpline1D.h"

#include "foundation/Numerics/Arithmetic/NumScratch.h"

#include <cmath>
#include <complex>

namespace {

constexpr double kBlendBelow = 1.0 / 24;  // 0.041666666666666664
constexpr double kBlendLambda = 1.0 / 23;  // 0.043478260869565216
constexpr double kLongestHorizon = 1e9;

struct SmoothingFilter {
    double rho = 0;
    double omega = 0;
    double a = 0;     // 2 rho cos omega
    double b = 0;     // rho^2
    double gain = 0;  // (1 - a + b)^2
    int horizon = 0;  // terms until rho^j falls below 1e-15

    // rho^j sin((j + 1) omega) / sin omega: the impulse response without gain.
    double Response(int j) const { return std::pow(rho, j) * std::sin((j + 1) * omega) / std::sin(omega); }
};

// The poles are the roots inside the unit circle of
// 6 lambda (z^2 + z^-2) + (1 - 24 lambda)(z + z^-1) + 4 + 36 lambda; with
// u = z + 1/z that is a quadratic in u. Solved in complex arithmetic, which
// stays accurate near lambda = 1/24 where the usual closed form for rho
// divides by zero.
SmoothingFilter FilterFor(double lambda)
{
    std::complex<double> u((24 * lambda - 1) / (12 * lambda), std::sqrt(144 * lambda - 1) / (12 * lambda));
    std::complex<double> root = std::sqrt(u * u - 4.0);
    std::complex<double> outer = std::abs(u + root) >= std::abs(u - root) ? (u + root) / 2.0 : (u - root) / 2.0;
    std::complex<double> pole = 1.0 / outer;
    SmoothingFilter f;
    f.rho = std::abs(pole);
    f.omega = std::fabs(std::arg(pole));
    f.a = 2 * f.rho * std::cos(f.omega);
    f.b = f.rho * f.rho;
    f.gain = (1 - f.a + f.b) * (1 - f.a + f.b);
    // An absurdly large lambda puts the poles so near 1 that the horizon
    // would not fit an int; it is marked -1 and refused.
    double horizon = std::floor(-15 / std::log10(f.rho));
    f.horizon = horizon >= 0 && horizon < kLongestHorizon ? static_cast<int>(horizon) : -1;
    return f;
}

// Causal pass y[k] = G x[k] + a y[k-1] - b y[k-2]; y[0] and y[1] from the
// signal before its start, before(j) being the sample at -j.
template <typename Before>
void CausalPass(const SmoothingFilter& f, const double* response, const double* x, int n, Before before, double* y)
{
    double y0 = 0, y1 = f.gain * x[1];
    for (int j = 0; j <= f.horizon - 2; ++j) {
        double s = before(j);
        y0 += f.gain * response[j] * s;
        y1 += f.gain * response[j + 1] * s;
    }
    y[0] = y0;
    y[1] = y1;
    for (int k = 2; k < n; ++k) y[k] = f.gain * x[k] + f.a * y[k - 1] - f.b * y[k - 2];
}

// Anti-causal pass c[k] = y[k] + a c[k+1] - b c[k+2] from c[n-2] and c[n-1]
// down, written at coefficient position k + 1.
void AntiCausalPass(const SmoothingFilter& f, const double* y, int n, double last, double beforeLast, double* c)
{
    c[n] = last;
    c[n - 1] = beforeLast;
    for (int k = n - 3; k >= 0; --k) c[k + 1] = y[k] + f.a * c[k + 2] - f.b * c[k + 3];
}

// The point-symmetric extension of x[0 .. n-1] at both ends, repeated: two
// reflections make a shift by 2(n - 1) that adds 2(x[n-1] - x[0]).
double Extended(const double* x, int n, long m)
{
    long period = 2L * (n - 1);
    long q = m >= 0 ? m / period : -((-m + period - 1) / period);
    long r = m - q * period;
    double inside = r <= n - 1 ? x[r] : 2 * x[n - 1] - x[period - r];
    return inside + 2.0 * static_cast<double>(q) * (x[n - 1] - x[0]);
}

// Below lambda = 1/24 the fit made at 1/23 becomes
// 23 lambda * fit + (1 - 23 lambda) * the interpolating table of the samples.
StatusCode BlendSmallLambda(splineLookupTable1D& fit, const double* x, int n, double lambda, bool periodic)
{
    if (lambda >= kBlendBelow) return kStatusOk;
    splineLookupTable1D interpolating;
    StatusCode status = periodic ? interpolating.splineLookupTable1D::BuildPeriodic(x, n)
                                 : interpolating.splineLookupTable1D::BuildFromSamples(x, n);
    if (status != kStatusOk) return status;
    fit.Scale(23 * lambda);
    fit.AddScaled(interpolating, 1 - 23 * lambda);
    return kStatusOk;
}

}  // namespace

StatusCode smoothingSpline1D::Fit(const double* x, int n, double lambda)
{
    if (!(lambda > 0) || n < 3) return splineLookupTable1D::BuildFromSamples(x, n);
    SmoothingFilter f = FilterFor(lambda < kBlendBelow ? kBlendLambda : lambda);
    if (f.horizon < 0) return kStatusMathIllegalArgument;
    NumWorkBuffer y(n), response(f.horizon + 1);
    if (!y.ok() || !response.ok()) return kStatusOutOfMemory;
    for (int j = 0; j <= f.horizon; ++j) response[j] = f.Response(j);
    StatusCode status = Resize(1, n + 3);
    if (status != kStatusOk) return status;

    CausalPass(f, response.data(), x, n, [&](int j) { return Extended(x, n, -j); }, y.data());
    double last = (y[n - 1] - f.a * y[n - 2] + f.b * y[n - 3]) / ((1 - f.a + f.b) * (1 - f.a + f.b));
    double beforeLast = (y[n - 2] + last * (f.a - 2 * f.b)) / (1 - f.b);
    double* c = elements;
    AntiCausalPass(f, y.data(), n, last, beforeLast, c);
    int count = n + 3;
    c[0] = 2 * c[1] - c[2];
    c[count - 2] = 2 * c[count - 3] - c[count - 4];
    c[count - 1] = 2 * c[count - 3] - c[count - 5];
    range = 1.0;
    scale = count - 4;
    return BlendSmallLambda(*this, x, n, lambda, false);
}

StatusCode smoothingSpline1D::FitPeriodic(const double* x, int n, double lambda, int* horizon)
{
    if (!(lambda > 0) || n < 3) return splineLookupTable1D::BuildPeriodic(x, n);
    SmoothingFilter f = FilterFor(lambda < kBlendBelow ? kBlendLambda : lambda);
    if (f.horizon < 0) return kStatusMathIllegalArgument;
    if (horizon && *horizon > 0) f.horizon = *horizon;
    if (horizon) *horizon = f.horizon;
    NumWorkBuffer y(n), response(f.horizon + 1);
    if (!y.ok() || !response.ok()) return kStatusOutOfMemory;
    for (int j = 0; j <= f.horizon; ++j) response[j] = f.Response(j);
    StatusCode status = Resize(1, n + 4);
    if (status != kStatusOk) return status;

    auto cyclic = [n](long m) { return static_cast<int>(((m % n) + n) % n); };
    CausalPass(f, response.data(), x, n, [&](int j) { return x[cyclic(-j)]; }, y.data());
    double last = 0, beforeLast = y[n - 2];
    for (int j = 0; j <= f.horizon - 2; ++j) {
        double r = y[cyclic(n - 1L + j)];
        last += response[j] * r;
        beforeLast += response[j + 1] * r;
    }
    double* c = elements;
    AntiCausalPass(f, y.data(), n, last, beforeLast, c);
    c[0] = c[n];
    for (int i = 1; i <= 3; ++i) c[n + i] = c[i];
    range = 1.0;
    scale = n;
    return BlendSmallLambda(*this, x, n, lambda, true);
}
