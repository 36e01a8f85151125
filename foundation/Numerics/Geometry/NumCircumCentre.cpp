// Circumcentres: closed forms for triangles and the tetrahedron, the affine
// linear system for any other simplex, and the recursive construction that
// takes over when that system is singular. Work storage is sized per call.
#include "foundation/Numerics/Geometry/NumGeometry.h"

#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"

#include <cmath>

namespace {

// Finds the point equidistant from m points of n doubles, within their affine hull.
// NumCircumCentre chooses the route by n and m: fewer than three points are answered directly,
// triangles in two or three dimensions and the tetrahedron by closed forms, the rest by a linear
// system. The closed forms answer relative to the first point, which the dispatcher adds back; the
// other routes give absolute coordinates. When the system cannot be inverted, the recursive
// construction takes over and calls itself on one point fewer until under three remain.
const double* Point(const double* points, int n, int j)
{
    return points + static_cast<long>(j) * n;
}

// A denominator not above 1.2e-6 in size becomes +-1.2e-6.
double Guarded(double d)
{
    // An exact 0 becomes the negative bound. Points in a degenerate position thus give a distant
    // centre instead of a division by zero.
    if (std::fabs(d) <= kNumTolerance) return d > 0 ? kNumTolerance : -kNumTolerance;
    return d;
}

void Cross(const double* a, const double* b, double* out)
{
    // Locals hold the result until all inputs are read, so out may be the same array as a or b.
    double x = a[1] * b[2] - a[2] * b[1];
    double y = a[2] * b[0] - a[0] * b[2];
    double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double Dot3(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Difference3(const double* a, const double* b, double* out)
{
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

// m < 3: no point gives the origin, one point itself, two their midpoint.
void SmallCentre(int n, int m, const double* points, double* centre)
{
    if (m < 1) {
        NumVecFill(n, centre, 0.0);
    } else if (m == 1) {
        NumVecCopy(n, points, centre);
    } else {
        for (int i = 0; i < n; ++i) centre[i] = (points[i] + points[n + i]) * 0.5;
    }
}

// Affine coefficients from the m x m system (row 0 ones, row k the edge
// products), then the centre as their combination.
StatusCode CentreBySystem(int n, int m, const double* points, double* centre)
{
    NumScratch<32 * 32> g(static_cast<long long>(m) * m);
    NumScratch<32> rhs(m), lambda(m), edge(n);
    if (!g.ok() || !rhs.ok() || !lambda.ok() || !edge.ok()) return kStatusOutOfMemory;
    const double* p0 = points;
    double p0Squared = NumVecNormSquared(n, p0);
    // This row and its right-hand side make the coefficients sum to 1, which keeps the centre in
    // the affine hull.
    for (int j = 0; j < m; ++j) g[static_cast<size_t>(j)] = 1.0;
    rhs[0] = 1.0;
    for (int k = 1; k < m; ++k) {
        NumVecSubtract(n, Point(points, n, k), p0, edge.data());
        for (int j = 0; j < m; ++j) g[static_cast<size_t>(k * m + j)] = NumVecDot(n, edge.data(), Point(points, n, j));
        // Row k demands equal distance from point k and p0: edge . centre = (|pk|^2 - |p0|^2) / 2.
        // For p0 at the origin and pk = (4, 0) that reads 4 x = 8, so x = 2.
        rhs[static_cast<size_t>(k)] = (NumVecNormSquared(n, Point(points, n, k)) - p0Squared) / 2;
    }
    StatusCode status = NumMatInvert(m, g.data(), g.data());
    // The inversion works in place and may have spoilt g, but the fallback starts again from the
    // points.
    if (status != kStatusOk) return NumCircumCentreRecursive(n, m, points, centre);
    NumMatMulVec(m, g.data(), rhs.data(), lambda.data());
    NumVecFill(n, centre, 0.0);
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) centre[i] += lambda[static_cast<size_t>(j)] * Point(points, n, j)[i];
    return kStatusOk;
}

}  // namespace

void NumCircumCentreTri2D(const double* p0, const double* p1, const double* p2, double* centre)
{
    double ux = p1[0] - p0[0], uy = p1[1] - p0[1];
    double vx = p2[0] - p0[0], vy = p2[1] - p0[1];
    // The sign is opposite to the usual u x v, and the numerators below match it. For (0,0),
    // (4,0), (0,2): b = -8, uu = 16, vv = 4, k = -0.0625 and the centre is (2, 1).
    double b = Guarded(vx * uy - vy * ux);
    double uu = ux * ux + uy * uy;
    double vv = vx * vx + vy * vy;
    double k = 0.5 / b;
    centre[0] = k * (uy * vv - vy * uu);
    centre[1] = k * (vx * uu - ux * vv);
}

void NumCircumCentreTri3D(const double* p0, const double* p1, const double* p2, double* centre)
{
    double u[3], v[3], normal[3], mix[3];
    Difference3(p1, p0, u);
    Difference3(p2, p0, v);
    Cross(u, v, normal);
    // The guarded value is the squared length of u x v, so the bound already takes effect when
    // that length is below about 0.0011.
    double denominator = 2 * Guarded(Dot3(normal, normal));
    double uu = Dot3(u, u), vv = Dot3(v, v);
    for (int i = 0; i < 3; ++i) mix[i] = uu * v[i] - vv * u[i];
    Cross(mix, normal, centre);
    for (int i = 0; i < 3; ++i) centre[i] /= denominator;
}

void NumCircumCentreTetra(const double* p0, const double* p1, const double* p2, const double* p3, double* centre)
{
    double u[3], v[3], w[3], vw[3], wu[3], uv[3];
    Difference3(p1, p0, u);
    Difference3(p2, p0, v);
    Difference3(p3, p0, w);
    Cross(v, w, vw);
    Cross(w, u, wu);
    Cross(u, v, uv);
    // The triple product carries the orientation's sign, as do the cross products in the
    // numerator, so the order of the points does not matter. Unit edges along the axes give (0.5,
    // 0.5, 0.5).
    double denominator = 2 * Guarded(Dot3(u, vw));
    double uu = Dot3(u, u), vv = Dot3(v, v), ww = Dot3(w, w);
    for (int i = 0; i < 3; ++i) centre[i] = (uu * vw[i] + vv * wu[i] + ww * uv[i]) / denominator;
}

StatusCode NumCircumCentre(int n, int m, const double* points, double* centre)
{
    if (m < 3) {
        SmallCentre(n, m, points, centre);
        return kStatusOk;
    }
    // Three doubles suffice, because the closed forms are chosen only for n of 2 or 3.
    double relative[3];
    if (n == 2 && m == 3) NumCircumCentreTri2D(points, points + 2, points + 4, relative);
    else if (n == 3 && m == 3) NumCircumCentreTri3D(points, points + 3, points + 6, relative);
    else if (n == 3 && m == 4) NumCircumCentreTetra(points, points + 3, points + 6, points + 9, relative);
    else return CentreBySystem(n, m, points, centre);
    for (int i = 0; i < n; ++i) centre[i] = points[i] + relative[i];
    return kStatusOk;
}

StatusCode NumCircumCentreRecursive(int n, int m, const double* points, double* centre)
{
    if (m < 3) {
        SmallCentre(n, m, points, centre);
        return kStatusOk;
    }
    NumWorkBuffer c1(n), c2(n), d1(n), d2(n);
    if (!c1.ok() || !c2.ok() || !d1.ok() || !d2.ok()) return kStatusOutOfMemory;
    const double* first = points;
    const double* last = Point(points, n, m - 1);
    // c1 is the centre of the points without the last, c2 of those without the first. Two calls
    // per level double the work with each added point: m = 5 ends in 8 small cases.
    StatusCode status = NumCircumCentreRecursive(n, m - 1, points, c1.data());
    if (status == kStatusOk) status = NumCircumCentreRecursive(n, m - 1, Point(points, n, 1), c2.data());
    if (status == kStatusOk) status = NumProjectOntoAffineHull(n, m - 1, points, last, d1.data(), nullptr);
    if (status == kStatusOk)
        status = NumProjectOntoAffineHull(n, m - 1, Point(points, n, 1), first, d2.data(), nullptr);
    if (status != kStatusOk) return status;
    // Point minus its projection is perpendicular to the hull of the other points; the wanted
    // centre lies on the line through each partial centre in that direction.
    NumVecSubtract(n, last, d1.data(), d1.data());
    NumVecSubtract(n, first, d2.data(), d2.data());
    // A point lying in the hull of the others leaves no perpendicular, and the error ends the
    // construction.
    status = NumVecNormalizeChecked(d1.data(), n);
    if (status == kStatusOk) status = NumVecNormalizeChecked(d2.data(), n);
    if (status != kStatusOk) return status;
    return NumLineIntersect(n, c1.data(), d1.data(), c2.data(), d2.data(), centre);
}
