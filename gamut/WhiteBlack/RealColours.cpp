// The cone of real colours as half-spaces through the origin, one for each
// edge of the convex hull of the spectral chromaticities, and the move of a
// colour onto it along its grey of equal luminance.
#include "gamut/WhiteBlack/RealColours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colorimetry/Spectra/SpectrumTables.h"
#include "gamut/WhiteBlack/GamutTransformation.h"

namespace {

using Vector = std::array<double, 3>;

double Dot(const Vector& a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The inward normals of the cone's faces: for each hull edge the plane
// through the origin and the edge's two spectral colours, turned so that
// D50 lies on its positive side.
std::vector<Vector> BuildFaces()
{
    struct Point {
        double x, y;
    };
    std::vector<Point> points;
    for (int i = 0; i < kSpectrumBands; ++i) {
        const double sum = kObserver2X[i] + kObserver2Y[i] + kObserver2Z[i];
        if (sum > 0.0) points.push_back({kObserver2X[i] / sum, kObserver2Y[i] / sum});
    }
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    // Andrew's monotone chain: the hull counter-clockwise, collinear points
    // dropped.
    auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Point> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);

    std::vector<Vector> faces;
    for (size_t i = 0; i < hull.size(); ++i) {
        const Point& p = hull[i];
        const Point& q = hull[(i + 1) % hull.size()];
        const Vector a = {p.x, p.y, 1.0 - p.x - p.y};
        const Vector b = {q.x, q.y, 1.0 - q.x - q.y};
        Vector normal = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0.0)) continue;
        const double side = Dot(normal, kGamutD50) < 0.0 ? -1.0 : 1.0;
        for (double& n : normal) n *= side / length;
        faces.push_back(normal);
    }
    return faces;
}

const std::vector<Vector>& Faces()
{
    static const std::vector<Vector> faces = BuildFaces();
    return faces;
}

}  // namespace

double WhiteBlackBringOntoRealColours(double* xyz)
{
    if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) return 0.0;
    double moved[3] = {0.0, 0.0, 0.0};
    if (!(xyz[1] > 0.0)) {
        // No luminance: black.
    } else {
        // The grey of the colour's luminance is inside the cone; the colour
        // stays inside every face up to the fraction t of the way to it.
        double grey[3];
        double offset[3];
        for (int c = 0; c < 3; ++c) {
            grey[c] = kGamutD50[c] * xyz[1] / 100.0;
            offset[c] = xyz[c] - grey[c];
        }
        double t = 1.0;
        for (const Vector& face : Faces()) {
            const double toward = Dot(face, offset);
            if (toward < 0.0) t = std::min(t, Dot(face, grey) / -toward);
        }
        t = std::max(t, 0.0);
        if (t >= 1.0) return 0.0;
        for (int c = 0; c < 3; ++c) moved[c] = grey[c] + t * offset[c];
        moved[1] = xyz[1];
    }
    double change = 0.0;
    for (int c = 0; c < 3; ++c) {
        change = std::max(change, std::fabs(moved[c] - xyz[c]));
        xyz[c] = moved[c];
    }
    return change;
}
