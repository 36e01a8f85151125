// Weight normalisation, weighted combination, inverse-distance weights, the
// iterative nearest-point weights and the interpolators' entry point.
#include "foundation/Numerics/Fitting/NumWeights.h"

#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <cmath>

namespace {

constexpr int kMaxSweeps = 100;

const double* Point(const double* points, int n, int j)
{
    return points + static_cast<long>(j) * n;
}

// The sweeps run on vectors of a few terms, where a call per sum costs more
// than the sum: up to 32 terms NumVecDot and NumVecSum add the terms in turn
// from zero, which these do inline; longer vectors go to them.
constexpr int kShortTerms = 32;

double ShortDot(int n, const double* a, const double* b)
{
    if (n > kShortTerms) return NumVecDot(n, a, b);
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

double ShortSum(int n, const double* a)
{
    if (n > kShortTerms) return NumVecSum(n, a);
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i];
    return s;
}

// c = sum_j w_j p_j, summed as NumCombineWeighted sums it.
void Combine(int n, int count, const double* points, const double* weights, double* c)
{
    for (int i = 0; i < n; ++i) c[i] = 0.0;
    for (int j = 0; j < count; ++j) {
        const double* p = Point(points, n, j);
        for (int i = 0; i < n; ++i) c[i] += weights[j] * p[i];
    }
}

// The step t towards point j that minimises |(1 - t) c + t p_j|.
double LineSearch(int n, const double* c, double g, const double* p)
{
    double e = ShortDot(n, p, p);
    double f = ShortDot(n, c, p);
    if (!(std::fabs(g - f) > kNumTolerance)) return 0.0;
    return (g - f) / (g + e - 2 * f);
}

// One sweep over the points; returns the squared norm afterwards.
double Sweep(int n, int count, const double* points, double* weights, double* c, bool nonNegative)
{
    for (int j = 0; j < count; ++j) {
        Combine(n, count, points, weights, c);
        double g = ShortDot(n, c, c);
        double t = LineSearch(n, c, g, Point(points, n, j));
        for (int i = 0; i < count; ++i) weights[i] *= 1 - t;
        weights[j] += t;
        if (nonNegative && weights[j] < 0) weights[j] = 0;
        NumNormalizeWeights(count, weights);
    }
    Combine(n, count, points, weights, c);
    return ShortDot(n, c, c);
}

bool WithinUnitInterval(int count, const double* weights)
{
    for (int j = 0; j < count; ++j)
        if (!(weights[j] >= -kNumTolerance && weights[j] <= 1.0000012)) return false;
    return true;
}

}  // namespace

void NumNormalizeWeights(int count, double* weights)
{
    for (int j = 0; j < count; ++j)
        if (!(weights[j] > 0.0)) weights[j] = 0.0;
    double s = ShortSum(count, weights);
    if (std::fabs(s - 1.0) < kNumTolerance) return;
    if (std::fabs(s) > kNumTolerance) {
        for (int j = 0; j < count; ++j) weights[j] /= s;
    } else {
        for (int j = 0; j < count; ++j) weights[j] = 1.0 / count;
    }
}

void NumCombineWeighted(int n, int count, const double* points, const double* weights, double* combination,
                        double* squaredNorm)
{
    NumScratch<kShortTerms> scratch(n > 0 ? n : 0);
    if (!scratch.ok()) return;
    double* c = scratch.data();
    Combine(n, count, points, weights, c);
    if (combination)
        for (int i = 0; i < n; ++i) combination[i] = c[i];
    if (squaredNorm) *squaredNorm = ShortDot(n, c, c);
}

StatusCode NumInverseDistanceWeights(int n, int count, const double* points, double power, double* squaredNorm,
                                     double* weights)
{
    if (power <= 0) power = 2;
    for (int j = 0; j < count; ++j) {
        double d = NumVecNormSquared(n, Point(points, n, j));
        if (power != 2) d = std::pow(d, power / 2);
        if (d < kNumTolerance) {
            NumVecFill(count, weights, 0.0);
            weights[j] = 1.0;
            return kStatusOk;
        }
        weights[j] = 1.0 / d;
    }
    NumNormalizeWeights(count, weights);
    if (squaredNorm) NumCombineWeighted(n, count, points, weights, nullptr, squaredNorm);
    return kStatusOk;
}

StatusCode NumMinNormWeights(int n, int count, const double* points, const double* startWeights, double* weights,
                             double tolerance, double* squaredNorm, bool nonNegative)
{
    if (count <= 1) {
        if (count == 1) weights[0] = 1.0;
        if (squaredNorm) *squaredNorm = count == 1 ? NumVecNormSquared(n, points) : 0.0;
        return kStatusOk;
    }
    NumScratch<32> c(n > 0 ? n : 0);
    if (!c.ok()) return kStatusOutOfMemory;
    if (startWeights == nullptr) NumInverseDistanceWeights(n, count, points, 2, nullptr, weights);
    else if (startWeights != weights) NumVecCopy(count, startWeights, weights);
    NumNormalizeWeights(count, weights);
    double norm = 0.0;
    NumCombineWeighted(n, count, points, weights, nullptr, &norm);
    if (norm > tolerance) {
        for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
            double previous = norm;
            norm = Sweep(n, count, points, weights, c.data(), nonNegative);
            if (norm < tolerance || std::fabs(norm - previous) < 0.1 * tolerance) break;
        }
    }
    if (squaredNorm) *squaredNorm = norm;
    return kStatusOk;
}

StatusCode NumFitConvexWeights(int n, int count, const double* points, double* weights, double tolerance,
                               double* squaredNorm, bool nonNegative)
{
    if (n + 1 >= count && NumAffineWeights(n, count, points, weights, squaredNorm) == kStatusOk) {
        if (!nonNegative) return kStatusOk;
        if (WithinUnitInterval(count, weights)) {
            NumNormalizeWeights(count, weights);
            return kStatusOk;
        }
    }
    bool bordered = NumFitWeightsInverseDistance(n, count, points, weights, nullptr) == kStatusOk;
    if (nonNegative) NumNormalizeWeights(count, weights);
    return NumMinNormWeights(n, count, points, bordered ? weights : nullptr, weights, tolerance, squaredNorm,
                             nonNegative);
}
