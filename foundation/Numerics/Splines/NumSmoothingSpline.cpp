// The weighted cubic smoothing spline with natural ends: the penalised
// least-squares system for the interior second derivatives is symmetric with
// band width 2 and is solved by band LU; the spline values follow from it.
#include "foundation/Numerics/Matrices/NumBandSolvers.h"
#include "foundation/Numerics/Splines/NumCubicSpline.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"

#include <algorithm>

namespace {

constexpr int kBand = 2;

// Q[r][j]: the second-difference matrix of the knots, column j standing for
// interior knot j + 1; zero outside rows j .. j + 2.
double SecondDifference(const double* h, int r, int j)
{
    if (r == j) return 1 / h[j];
    if (r == j + 1) return -1 / h[j] - 1 / h[j + 1];
    if (r == j + 2) return 1 / h[j + 1];
    return 0;
}

// R + Q^T W^-1 Q in band storage for the m = k - 1 interior knots.
void BuildSystem(int k, const double* h, const double* weights, double* band)
{
    int m = k - 1;
    std::fill(band, band + static_cast<long>(m) * (2 * kBand + 1), 0.0);
    for (int j = 0; j < m; ++j) {
        band[NumBandIndex(j, j, kBand, kBand)] = (h[j] + h[j + 1]) / 3;
        if (j + 1 < m) {
            band[NumBandIndex(j, j + 1, kBand, kBand)] = h[j + 1] / 6;
            band[NumBandIndex(j + 1, j, kBand, kBand)] = h[j + 1] / 6;
        }
    }
    for (int r = 0; r <= k; ++r) {
        int first = std::max(0, r - 2);
        int last = std::min(m - 1, r);
        for (int j = first; j <= last; ++j)
            for (int l = first; l <= last; ++l)
                band[NumBandIndex(j, l, kBand, kBand)] +=
                    SecondDifference(h, r, j) * SecondDifference(h, r, l) / weights[r];
    }
}

bool WeightsPositive(int count, const double* weights)
{
    for (int i = 0; i < count; ++i)
        if (!(weights[i] > 0)) return false;
    return true;
}

}  // namespace

StatusCode NumSmoothingSpline(int k, const double* xs, const double* ys, const double* weights, double* a,
                              double* b, double* c, double* d)
{
    if (k < 6 || k > kNumSplineMaxIntervals) return kStatusMathIllegalArgument;
    int m = k - 1;
    NumWorkBuffer h(k);
    NumWorkBuffer gamma(m);
    NumWorkBuffer band(static_cast<long long>(m) * (2 * kBand + 1));
    if (!h.ok() || !gamma.ok() || !band.ok()) return kStatusOutOfMemory;
    if (!SplineKnotWidths(k, xs, h.data()) || !WeightsPositive(k + 1, weights)) return kStatusMathIllegalArgument;

    BuildSystem(k, h.data(), weights, band.data());
    for (int j = 0; j < m; ++j) gamma[j] = (ys[j + 2] - ys[j + 1]) / h[j + 1] - (ys[j + 1] - ys[j]) / h[j];
    StatusCode status = NumBandFactor(band.data(), m, kBand, kBand);
    if (status == kStatusOk) status = NumBandSolve(m, kBand, kBand, band.data(), gamma.data());
    if (status != kStatusOk) return status;

    c[0] = c[k] = 0;
    for (int j = 0; j < m; ++j) c[j + 1] = gamma[j] / 2;
    for (int r = 0; r <= k; ++r) {
        double qGamma = 0;
        for (int j = std::max(0, r - 2); j <= std::min(m - 1, r); ++j) qGamma += SecondDifference(h.data(), r, j) * gamma[j];
        a[r] = ys[r] - qGamma / weights[r];
    }
    SplineFillSlopesAndCubics(k, h.data(), a, c, b, d);
    return kStatusOk;
}
