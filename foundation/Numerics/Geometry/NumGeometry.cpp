// Projection onto an affine hull, line intersection, checked normalisation,
// plane orientation and polar coordinates.
#include "foundation/Numerics/Geometry/NumGeometry.h"

#include "foundation/Numerics/Matrices/NumLeastSquares.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <cmath>

// Independent geometry helpers that share no state. The affine projection turns the points into
// edges from the first one, fits the shifted target by least squares and shifts the fit back. The
// recursive circumcentre combines it with the checked normalisation and the line intersection.
StatusCode NumProjectOntoAffineHull(int n, int m, const double* points, const double* x, double* projection,
                                    double* coefficients)
{
    if (m < 1) return kStatusIllegalArgument;
    // Everything relative to P0, on copies: the caller's data stay exact.
    int k = m - 1;
    NumWorkBuffer edges(static_cast<long long>(k) * n), relative(n), fitted(n);
    if (!edges.ok() || !relative.ok() || !fitted.ok()) return kStatusOutOfMemory;
    const double* p0 = points;
    for (int j = 1; j < m; ++j)
        NumVecSubtract(n, points + static_cast<long>(j) * n, p0, edges.data() + static_cast<long>(j - 1) * n);
    NumVecSubtract(n, x, p0, relative.data());
    StatusCode status = NumRegress(n, k, edges.data(), relative.data(), fitted.data(), coefficients);
    if (status != kStatusOk) return status;
    if (projection) NumVecAdd(n, fitted.data(), p0, projection);
    return kStatusOk;
}

StatusCode NumLineIntersect(int n, const double* a, const double* da, const double* b, const double* db,
                            double* out)
{
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            double det = db[j] * da[i] - da[j] * db[i];
            if (!(std::fabs(det) > kNumTolerance)) continue;
            // Solves for the step along line a in coordinates i and j only. For a = (0,0), da =
            // (1,0), b = (3,-2), db = (0,1): det = 1, t = 3, out = (3, 0).
            double t = ((a[j] - b[j]) * db[i] - db[j] * (a[i] - b[i])) / det;
            for (int c = 0; c < n; ++c) out[c] = a[c] + t * da[c];
            return kStatusOk;
        }
    }
    // Parallel lines still return 0; a caller recognises them by the kNumUnbounded coordinates.
    NumVecFill(n, out, kNumUnbounded);
    return kStatusOk;
}

StatusCode NumVecNormalizeChecked(double* v, int n)
{
    double norm = NumVecNorm(n, v);
    // Leaves v unchanged on failure.
    if (norm < kNumTolerance) return kStatusIllegalArgument;
    for (int i = 0; i < n; ++i) v[i] /= norm;
    return kStatusOk;
}

int NumOrientation2D(const double* p0, const double* p1, const double* p2)
{
    double d1x = p1[0] - p0[0], d1y = p1[1] - p0[1];
    double d2x = p2[0] - p0[0], d2y = p2[1] - p0[1];
    double a = d1x * d2y, b = d2x * d1y;
    if (a > b) return 1;
    if (a < b) return -1;
    // Collinear points are ranked by position: with p0 = (0,0) and p1 = (2,0), a p2 at x = -1
    // gives -1, at x = 3 gives 1 and at x = 1 gives 0.
    if (d1x * d2x < 0 || d1y * d2y < 0) return -1;
    if (d2x * d2x + d2y * d2y > d1x * d1x + d1y * d1y) return 1;
    return 0;
}

void NumPolarToCartesian(const double* polar, double* out)
{
    double r = polar[0], angle = polar[1];
    out[0] = r * std::cos(angle);
    out[1] = r * std::sin(angle);
}
