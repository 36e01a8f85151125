// Point clouds and brute-force geometry for the gamut hull's tests.
#pragma once
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gamut/Hull/GamutHull.h"
#include "support/QhullPrograms.h"

using HullPoints = std::vector<std::vector<double>>;

inline std::vector<double> Flatten(const HullPoints& points)
{
    std::vector<double> flat;
    for (const auto& p : points) flat.insert(flat.end(), p.begin(), p.begin() + 3);
    return flat;
}

inline HullPoints RandomCloud(int n, unsigned seed, double scale = 100.0)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, scale);
    HullPoints points(static_cast<size_t>(n), std::vector<double>(3));
    for (auto& p : points)
        for (double& v : p) v = uniform(random);
    return points;
}

// (steps) points per axis from 0 to (steps - 1) * pitch, x fastest.
inline HullPoints Grid(int steps, double pitch)
{
    HullPoints points;
    for (int z = 0; z < steps; ++z)
        for (int y = 0; y < steps; ++y)
            for (int x = 0; x < steps; ++x) points.push_back({x * pitch, y * pitch, z * pitch});
    return points;
}

// A 9x9x9 grid of pitch 5 with the quarter x > 20, y > 20 cut out.
inline HullPoints NotchedCube()
{
    HullPoints points;
    for (const auto& p : Grid(9, 5))
        if (!(p[0] > 20 && p[1] > 20)) points.push_back(p);
    return points;
}

inline std::set<std::array<int, 4>> CellsOf(const GamutHull& hull)
{
    std::set<std::array<int, 4>> cells;
    for (const HullCell& c : hull.cells) {
        std::array<int, 4> q = {c.points[0], c.points[1], c.points[2], c.points[3]};
        std::sort(q.begin(), q.end());
        cells.insert(q);
    }
    return cells;
}

inline double Det3(const double* a, const double* b, const double* c)
{
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
}

inline double CellVolume(const GamutHull& hull, const HullCell& cell)
{
    const double* p0 = hull.points[cell.points[0]].xyz;
    double e[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) e[i][k] = hull.points[cell.points[i + 1]].xyz[k] - p0[k];
    return std::fabs(Det3(e[0], e[1], e[2])) / 6;
}

// Barycentric coordinates of q in the cell (they sum to 1).
inline std::array<double, 4> Barycentric(const GamutHull& hull, const HullCell& cell, const double* q)
{
    const double* p[4];
    for (int i = 0; i < 4; ++i) p[i] = hull.points[cell.points[i]].xyz;
    double e[3][3];
    double r[3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) e[i][k] = p[i + 1][k] - p[0][k];
    for (int k = 0; k < 3; ++k) r[k] = q[k] - p[0][k];
    // Solve r = sum w_i e_i by Cramer's rule on the columns.
    const double m[3][3] = {{e[0][0], e[1][0], e[2][0]}, {e[0][1], e[1][1], e[2][1]}, {e[0][2], e[1][2], e[2][2]}};
    const double det = Det3(m[0], m[1], m[2]);
    std::array<double, 4> w{};
    for (int c = 0; c < 3; ++c) {
        double mc[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) mc[row][col] = col == c ? r[row] : m[row][col];
        w[c + 1] = Det3(mc[0], mc[1], mc[2]) / det;
    }
    w[0] = 1 - w[1] - w[2] - w[3];
    return w;
}

// The smallest barycentric coordinate of q over the cell: >= 0 inside.
inline double Inside(const GamutHull& hull, const HullCell& cell, const double* q)
{
    const auto w = Barycentric(hull, cell, q);
    return std::min({w[0], w[1], w[2], w[3]});
}

// Segment a-b against the triangle of a face, independent of the hull's own
// face test: the parameter along a-b (NaN for no crossing) and the smallest
// barycentric coordinate of the crossing.
inline double CrossSegment(const HullFace& face, const double* a, const double* b, double* margin)
{
    const double* p0 = face.p0;
    double d[3], m[3][3], r[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = b[k] - a[k];
        r[k] = a[k] - p0[k];
    }
    // a + t d = p0 + s e1 + u e2  ->  [e1 e2 -d] (s u t) = a - p0
    for (int k = 0; k < 3; ++k) {
        m[k][0] = face.e1[k];
        m[k][1] = face.e2[k];
        m[k][2] = -d[k];
    }
    const double det = Det3(m[0], m[1], m[2]);
    if (det == 0) return NAN;
    double x[3];
    for (int c = 0; c < 3; ++c) {
        double mc[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) mc[row][col] = col == c ? r[row] : m[row][col];
        x[c] = Det3(mc[0], mc[1], mc[2]) / det;
    }
    *margin = std::min({x[0], x[1], 1 - x[0] - x[1]});
    return x[2];
}

inline std::set<std::array<int, 4>> QhullCells(const HullPoints& points)
{
    std::istringstream in(RunQhull("qdelaunay Qt i", points, 3));
    int count = 0;
    in >> count;
    std::set<std::array<int, 4>> cells;
    for (int i = 0; i < count; ++i) {
        std::array<int, 4> q{};
        for (int& v : q) in >> v;
        std::sort(q.begin(), q.end());
        cells.insert(q);
    }
    return cells;
}

inline std::set<std::array<int, 3>> QhullFacets(const HullPoints& points)
{
    std::istringstream in(RunQhull("qconvex Qt i", points, 3));
    int count = 0;
    in >> count;
    std::set<std::array<int, 3>> facets;
    for (int i = 0; i < count; ++i) {
        std::array<int, 3> f{};
        for (int& v : f) in >> v;
        std::sort(f.begin(), f.end());
        facets.insert(f);
    }
    return facets;
}
