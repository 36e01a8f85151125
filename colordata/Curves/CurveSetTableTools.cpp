// Shaping tools for the sampled tables of the device linearisation: the
// local power fit, the end continuation, the monotone envelope and the
// three-pass spline smoothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "colordata/Curves/CurveSetFit.h"
#include "foundation/Numerics/Splines/NumCubicSpline.h"
#include "foundation/Numerics/Matrices/NumLeastSquares.h"
#include "foundation/Numerics/Splines/NumTableLookup.h"

namespace {

// Fits, extends and smooths curve tables. The local fit computes a single value from sorted
// points, while the other three tools rework a table in place, taking its entries as evenly spaced
// over 0..1. None of them calls another or keeps state, so their order is up to the caller. On
// arguments they reject, the two void tools return with the table untouched, and the smoother
// returns a status.
constexpr int32_t kSmoothMaxCount = 51;
constexpr int kSmoothMaxKnots = 32;

double PowerTerm(double x, double gamma)
{
    return x > 0 ? std::pow(x, gamma) : 0.0;
}

}  // namespace

double CurvesLocalPowerFit(int32_t m, const double* xs, const double* ys, double t, double gamma,
                           const double* weights, int32_t soft)
{
    // Without points the identity stands in for the fit.
    if (m <= 0) return t;
    // A quarter of the points, but at least six and at most all: 40 points give 10, 12 give 6, 4
    // give 4.
    const int32_t q = std::min(std::max(m / 4, int32_t{6}), m);
    // The first point not below t, or m when t lies beyond them all. The search needs xs in
    // ascending order.
    const int32_t b = int32_t(std::lower_bound(xs, xs + m, t) - xs);
    std::vector<double> basis(size_t(3) * size_t(q)), targets(static_cast<size_t>(q)), w(static_cast<size_t>(q));
    // The soft setting flattens the weights: at a distance of 0.5 it gives 0.8 instead of about
    // 0.29.
    const double s = soft != 0 ? 1.0 : 10.0;
    int32_t taken = 0;
    // b - 1, b, b - 2, b + 1, ...: alternately from the left and the right.
    for (int32_t step = 0; taken < q && step < 2 * m + 2; ++step) {
        const int32_t i = step % 2 == 0 ? b - 1 - step / 2 : b + step / 2;
        // Past one end of the table the other side supplies the remaining points.
        if (i < 0 || i >= m) continue;
        const double d = t - xs[i];
        w[size_t(taken)] = 1.0 / (d * d * s + 1.0) * (weights != nullptr ? weights[i] : 1.0);
        basis[size_t(taken)] = PowerTerm(xs[i], gamma);
        basis[size_t(q + taken)] = 1.0;
        basis[size_t(2 * q + taken)] = xs[i];
        targets[size_t(taken)] = ys[i];
        ++taken;
    }
    double c[3] = {};
    // If the fit cannot be solved, the value is interpolated from the points themselves.
    if (NumLeastSquares(3, q, basis.data(), targets.data(), w.data(), c, true, false) != kStatusOk)
        return NumTableLookupLinear(m, xs, ys, t);
    return c[0] * PowerTerm(t, gamma) + c[1] + c[2] * t;
}

void CurvesExtendEnd(double* table, int32_t length, int32_t anchor)
{
    // An anchor on the last entry leaves nothing to continue, and excluding it keeps tau below 1
    // for the division by tau - 1.
    if (table == nullptr || anchor < 0 || anchor >= length - 1) return;
    const int32_t q = std::min(anchor, int32_t{10});
    double s = 0;
    // Averages the slopes from up to ten earlier entries to the anchor, in units per entry;
    // multiplying by T below makes them slopes over 0..1.
    for (int32_t j = 1; j <= q; ++j) s += (table[anchor] - table[anchor - j]) / j;
    if (q > 0) s /= q;
    const double T = length - 1;
    const double tau = anchor / T;
    // Follows from slope T * s at tau and slope 1 at 1. With T * s = 2 and tau = 0.5, d is -1 and
    // e is 3, so the slope runs from 2 to 1. Then f makes the curve meet the anchor.
    const double d = (T * s - 1.0) / (tau - 1.0) / 2.0;
    const double e = 1.0 - 2.0 * d;
    const double f = table[anchor] - d * tau * tau - e * tau;
    for (int32_t i = anchor + 1; i < length; ++i) {
        const double t = i / T;
        table[i] = f + e * t + d * t * t;
    }
}

void CurvesMonotoneEnvelope(int32_t count, double minSlope, double* table)
{
    if (table == nullptr || count <= 0) return;
    std::vector<double> upper(static_cast<size_t>(count)), lower(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) table[i] = std::max(table[i], 0.0);
    upper[0] = table[0];
    for (int32_t i = 1; i < count; ++i) upper[size_t(i)] = std::max(upper[size_t(i - 1)], table[i]);
    lower[size_t(count - 1)] = table[count - 1];
    for (int32_t i = count - 2; i >= 0; --i) lower[size_t(i)] = std::min(lower[size_t(i + 1)], table[i]);
    // Both envelopes rise or stay level, so their mean does too: 0, 0.6, 0.4, 1 becomes 0, 0.5,
    // 0.5, 1.
    for (int32_t i = 0; i < count; ++i) table[i] = (upper[size_t(i)] + lower[size_t(i)]) / 2.0;
    if (minSlope <= 0 || count < 2) return;
    const double step = minSlope / (count - 1);
    const double last = table[count - 1];
    // Works from left to right on entries already raised, so a lift carries forward. The cap keeps
    // the end value fixed, and steps may be smaller once it is reached.
    for (int32_t i = 1; i < count; ++i) table[i] = std::min(std::max(table[i], table[i - 1] + step), last);
}

StatusCode CurvesSplineSmooth3(int32_t count, double* table)
{
    // The passes are kept for at most 51 values.
    if (table == nullptr || count < 2 || count > kSmoothMaxCount) return kStatusIllegalArgument;
    // About one knot per three steps plus both ends: 51 values give 19 knots. Two values give only
    // the ends, and the inner loop with its division by knots - 2 is not entered.
    const int knots = std::min(int(std::lround((count - 1) / 3.0)) + 2, kSmoothMaxKnots);
    if (knots < 2) return kStatusMathError;
    double sum[kSmoothMaxCount] = {};
    for (int p = 1; p <= 3; ++p) {
        double xs[kSmoothMaxKnots], ys[kSmoothMaxKnots];
        // The ends are pinned to (0, 0) and (1, 1) whatever the table holds, so it should already
        // be normalised.
        xs[0] = 0.0;
        ys[0] = 0.0;
        for (int j = 1; j <= knots - 2; ++j) {
            // Each pass shifts the inner knots by a further quarter of their spacing, so the
            // passes sample different entries. For 51 values the first knot falls on entries 1, 1
            // and 2.
            const long index = std::lround((j - 1 + p / 4.0) * (count - 1) / (knots - 2));
            xs[j] = double(index) / (count - 1);
            ys[j] = table[index];
        }
        xs[knots - 1] = 1.0;
        ys[knots - 1] = 1.0;
        double a[kSmoothMaxKnots], b[kSmoothMaxKnots], c[kSmoothMaxKnots], d[kSmoothMaxKnots];
        StatusCode status =
            NumSplineCoefficients(knots - 1, xs, ys, 0.0, 0.0, kNumSplineSecondDerivative, a, b, c, d);
        for (int32_t i = 0; i < count && status == kStatusOk; ++i) {
            double v = 0;
            status = NumSplineEval(knots - 1, xs, a, b, c, d, double(i) / (count - 1), &v);
            sum[i] += v;
        }
        if (status != kStatusOk) return status;
    }
    // The table is overwritten only after all three passes succeed, so a failure leaves it
    // unchanged.
    for (int32_t i = 0; i < count; ++i) table[i] = sum[i] / 3.0;
    return kStatusOk;
}
