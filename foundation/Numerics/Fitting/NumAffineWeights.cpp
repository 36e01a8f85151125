// Direct weight solutions: the affine-hull nearest point by regression on
// the edges from the first point, and the bordered least-norm systems.
#include "foundation/Numerics/Fitting/NumWeights.h"

#include "foundation/Numerics/Matrices/NumLeastSquares.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <cmath>

namespace {

const double* Point(const double* points, int n, int j)
{
    return points + static_cast<long>(j) * n;
}

// The symmetric (n + 1) x (n + 1) system: point products top left, the
// factor-weighted point sums as border, the corner given.
void BuildBordered(int n, int count, const double* points, const double* factors, double corner, double* g)
{
    int size = n + 1;
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            double s = 0.0;
            for (int j = 0; j < count; ++j) s += Point(points, n, j)[a] * Point(points, n, j)[b];
            g[a * size + b] = s;
        }
        double border = 0.0;
        for (int j = 0; j < count; ++j) border += (factors ? factors[j] : 1.0) * Point(points, n, j)[a];
        g[a * size + n] = border;
        g[n * size + a] = border;
    }
    g[n * size + n] = corner;
}

// w_j = factor_j * inv[n][n] + sum_a inv[n][a] * p_j[a], from the last row.
void WeightsFromLastRow(int n, int count, const double* points, const double* factors, const double* inv,
                        double* weights)
{
    const double* last = inv + static_cast<long>(n) * (n + 1);
    for (int j = 0; j < count; ++j) {
        double w = factors ? factors[j] * last[n] : last[n];
        for (int a = 0; a < n; ++a) w += last[a] * Point(points, n, j)[a];
        weights[j] = w;
    }
}

// Room for the edges of a simplex of up to ten dimensions without the heap.
constexpr int kAffineScratch = 100;

}  // namespace

StatusCode NumAffineWeights(int n, int count, const double* points, double* weights, double* squaredNorm)
{
    if (n + 1 < count) return kStatusIllegalArgument;
    if (count < 2) {
        if (count == 1) weights[0] = 1.0;
    } else {
        // Edges from the first point, on a copy: the caller's points stay exact.
        // Every number of both is written below, so small ones need no heap.
        int k = count - 1;
        NumScratch<kAffineScratch> edges(static_cast<long long>(k) * n), targets(n);
        if (!edges.ok() || !targets.ok()) return kStatusOutOfMemory;
        const double* p0 = points;
        for (int j = 1; j < count; ++j) NumVecSubtract(n, Point(points, n, j), p0, edges.data() + static_cast<long>(j - 1) * n);
        for (int i = 0; i < n; ++i) targets[static_cast<size_t>(i)] = -p0[i];
        StatusCode status = NumRegress(n, k, edges.data(), targets.data(), nullptr, weights + 1);
        if (status != kStatusOk) return status;
        weights[0] = 1.0 - NumVecSum(k, weights + 1);
    }
    if (squaredNorm) NumCombineWeighted(n, count, points, weights, nullptr, squaredNorm);
    return kStatusOk;
}

StatusCode NumFitWeightsBordered(int n, int count, const double* points, double* weights, double* squaredNorm)
{
    NumWorkBuffer g(static_cast<long long>(n + 1) * (n + 1));
    if (!g.ok()) return kStatusOutOfMemory;
    BuildBordered(n, count, points, nullptr, count, g.data());
    StatusCode status = NumMatInvert(n + 1, g.data(), g.data());
    if (status != kStatusOk) return status;
    WeightsFromLastRow(n, count, points, nullptr, g.data(), weights);
    if (squaredNorm) NumCombineWeighted(n, count, points, weights, nullptr, squaredNorm);
    return kStatusOk;
}

StatusCode NumFitWeightsInverseDistance(int n, int count, const double* points, double* weights,
                                        double* squaredNorm)
{
    NumWorkBuffer g(static_cast<long long>(n + 1) * (n + 1)), factors(count);
    if (!g.ok() || !factors.ok()) return kStatusOutOfMemory;
    for (int j = 0; j < count; ++j) factors[static_cast<size_t>(j)] = 1.0 / (NumVecNormSquared(n, Point(points, n, j)) + kNumTolerance);
    NumNormalizeWeights(count, factors.data());
    double corner = 0.0;
    for (int j = 0; j < count; ++j) corner += factors[static_cast<size_t>(j)] * factors[static_cast<size_t>(j)];
    BuildBordered(n, count, points, factors.data(), corner, g.data());
    StatusCode status = NumMatInvert(n + 1, g.data(), g.data());
    if (status != kStatusOk) return status;
    WeightsFromLastRow(n, count, points, factors.data(), g.data(), weights);
    double sum = NumVecSum(count, weights);
    if (std::fabs(sum) > kNumTolerance) {
        for (int j = 0; j < count; ++j) weights[j] /= sum;
    } else {
        NumNormalizeWeights(count, weights);
    }
    if (squaredNorm) NumCombineWeighted(n, count, points, weights, nullptr, squaredNorm);
    return kStatusOk;
}
