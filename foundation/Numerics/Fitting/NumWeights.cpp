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
// from zero, which these do inline; longer vectors go to them. A size given
// as a template argument (0: the one passed at run time) lets the usual
// three coordinates and four points run unrolled; the sums keep their order.
constexpr int kWeightsShortTerms = 32;

template <int N>
double WeightsDot(int n, const double* a, const double* b)
{
    if (N == 0 && n > kWeightsShortTerms) return NumVecDot(n, a, b);
    const int terms = N > 0 ? N : n;
    double s = 0.0;
    for (int i = 0; i < terms; ++i) s += a[i] * b[i];
    return s;
}

template <int C>
double WeightsSum(int count, const double* a)
{
    if (C == 0 && count > kWeightsShortTerms) return NumVecSum(count, a);
    const int terms = C > 0 ? C : count;
    double s = 0.0;
    for (int i = 0; i < terms; ++i) s += a[i];
    return s;
}

// c = sum_j w_j p_j, summed as NumCombineWeighted sums it.
template <int N, int C>
void WeightsCombine(int n, int count, const double* points, const double* weights, double* c)
{
    const int size = N > 0 ? N : n;
    const int terms = C > 0 ? C : count;
    for (int i = 0; i < size; ++i) c[i] = 0.0;
    for (int j = 0; j < terms; ++j) {
        const double* p = Point(points, size, j);
        for (int i = 0; i < size; ++i) c[i] += weights[j] * p[i];
    }
}

template <int C>
void WeightsNormalize(int count, double* weights)
{
    const int terms = C > 0 ? C : count;
    for (int j = 0; j < terms; ++j)
        if (!(weights[j] > 0.0)) weights[j] = 0.0;
    double s = WeightsSum<C>(terms, weights);
    if (std::fabs(s - 1.0) < kNumTolerance) return;
    if (std::fabs(s) > kNumTolerance) {
        for (int j = 0; j < terms; ++j) weights[j] /= s;
    } else {
        for (int j = 0; j < terms; ++j) weights[j] = 1.0 / terms;
    }
}

// The step t towards point j that minimises |(1 - t) c + t p_j|.
template <int N>
double LineSearch(int n, const double* c, double g, const double* p)
{
    double e = WeightsDot<N>(n, p, p);
    double f = WeightsDot<N>(n, c, p);
    if (!(std::fabs(g - f) > kNumTolerance)) return 0.0;
    return (g - f) / (g + e - 2 * f);
}

// One sweep over the points; returns the squared norm afterwards. With fixed
// sizes the combination stays in a local array.
template <int N, int C>
double Sweep(int n, int count, const double* points, double* weights, double* scratch, bool nonNegative)
{
    const int size = N > 0 ? N : n;
    const int terms = C > 0 ? C : count;
    double local[N > 0 ? N : 1];
    double* c = N > 0 ? local : scratch;
    for (int j = 0; j < terms; ++j) {
        WeightsCombine<N, C>(size, terms, points, weights, c);
        double g = WeightsDot<N>(size, c, c);
        double t = LineSearch<N>(size, c, g, Point(points, size, j));
        for (int i = 0; i < terms; ++i) weights[i] *= 1 - t;
        weights[j] += t;
        if (nonNegative && weights[j] < 0) weights[j] = 0;
        WeightsNormalize<C>(terms, weights);
    }
    WeightsCombine<N, C>(size, terms, points, weights, c);
    return WeightsDot<N>(size, c, c);
}

// The sweeps until the norm is small or settles.
template <int N, int C>
double WeightsSweeps(int n, int count, const double* points, double* weights, double* scratch, double tolerance,
              double norm, bool nonNegative)
{
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        double previous = norm;
        norm = Sweep<N, C>(n, count, points, weights, scratch, nonNegative);
        if (norm < tolerance || std::fabs(norm - previous) < 0.1 * tolerance) break;
    }
    return norm;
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
    WeightsNormalize<0>(count, weights);
}

void NumCombineWeighted(int n, int count, const double* points, const double* weights, double* combination,
                        double* squaredNorm)
{
    NumScratch<kWeightsShortTerms> scratch(n > 0 ? n : 0);
    if (!scratch.ok()) return;
    double* c = scratch.data();
    WeightsCombine<0, 0>(n, count, points, weights, c);
    if (combination)
        for (int i = 0; i < n; ++i) combination[i] = c[i];
    if (squaredNorm) *squaredNorm = WeightsDot<0>(n, c, c);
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
        // A simplex of three-dimensional colours, the mesh's usual case.
        if (n == 3 && count == 4)
            norm = WeightsSweeps<3, 4>(n, count, points, weights, c.data(), tolerance, norm, nonNegative);
        else
            norm = WeightsSweeps<0, 0>(n, count, points, weights, c.data(), tolerance, norm, nonNegative);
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
