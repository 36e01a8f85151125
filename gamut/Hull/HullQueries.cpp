// Queries on the built hull: the face test of a line, point location by a
// walk from the current cell, the first boundary crossing of a segment and the
// natural neighbours of a point.
#include <algorithm>
#include <cmath>

#include "gamut/Hull/GamutHull.h"

namespace {

constexpr double kOn = 1e-6;
constexpr double kNeighbourTolerance = 1.2e-6;

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

int GamutHull::TestFace(const HullFace& face, const double* a, const double* b, double* hit, double* position)
{
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double denominator = Dot(ab, face.plane.n);
    if (!(std::fabs(denominator) >= kOn)) return 0;
    const double ap0[3] = {face.p0[0] - a[0], face.p0[1] - a[1], face.p0[2] - a[2]};
    const double t = Dot(ap0, face.plane.n) / denominator;
    double h[3];
    for (int k = 0; k < 3; ++k) h[k] = a[k] + t * ab[k];
    const double rel[3] = {h[0] - face.p0[0], h[1] - face.p0[1], h[2] - face.p0[2]};
    const double s = Dot(face.u, rel);
    const double r = Dot(face.v, rel);
    if (!(s >= -kOn && r >= -kOn && s + r <= 1.000001)) return 0;
    std::copy(h, h + 3, hit);
    const double ah[3] = {h[0] - a[0], h[1] - a[1], h[2] - a[2]};
    *position = Dot(ah, ab) / Dot(ab, ab);
    return 1 + (s < kOn ? 1 : 0) + (r < kOn ? 1 : 0) + (s + r > 0.999999 ? 1 : 0);
}

HullCell* GamutHull::LocateCell(const double* q, HullCell* start)
{
    HullCell* cell = start != nullptr ? start : currentCell;
    if (cell == nullptr && !cells.empty()) cell = &cells.front();
    // The cells are indexed for the walk when they are built.
    if (cell == nullptr || walkCells_.size() != cells.size()) {
        outsideFlag = 2;
        return nullptr;
    }
    return WalkPacked(q, static_cast<size_t>(cell - cells.data()));
}

// From cell to cell along the line from each centroid toward q, as far as
// the face it leaves through; every number is computed as TestFace computes
// it for that line. A face the line meets behind the centroid (t <= 0) is
// passed over before the rest of its test: its hit h = a + t (b - a) lies
// against the line from a, at a position <= 0, which neither leads on nor
// ends the walk. Only the face the line leaves through decides: the face it
// enters through may lie farther behind the centroid than q lies ahead of it
// (up to three times), which says nothing about q. A walk longer than the
// cell count can only come from rounding and ends as "outside".
HullCell* GamutHull::WalkPacked(const double* q, size_t from)
{
    size_t c = from;
    for (size_t step = 0; step <= cells.size(); ++step) {
        const WalkCell& walk = walkCells_[c];
        const double* a = walk.centroid;
        const double ab[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
        int32_t next = -1;
        bool inside = true;
        for (int i = 0; i < 4; ++i) {
            const double denominator = Dot(ab, walk.faces[i].n);
            if (!(std::fabs(denominator) >= kOn)) continue;
            const double t = walk.faces[i].towardP0 / denominator;
            if (!(t > 0)) continue;
            const WalkFace& face = walkFaces_[c * 4 + static_cast<size_t>(i)];
            double h[3];
            for (int k = 0; k < 3; ++k) h[k] = a[k] + t * ab[k];
            const double rel[3] = {h[0] - face.p0[0], h[1] - face.p0[1], h[2] - face.p0[2]};
            const double s = Dot(face.u, rel);
            const double r = Dot(face.v, rel);
            if (!(s >= -kOn && r >= -kOn && s + r <= 1.000001)) continue;
            const double ah[3] = {h[0] - a[0], h[1] - a[1], h[2] - a[2]};
            const double position = Dot(ah, ab) / Dot(ab, ab);
            if (position > 0 && position < 0.9999) {
                inside = false;
                next = walk.next[i];
                break;
            }
            if (position >= 0.9999) break;
        }
        if (inside) {
            currentCell = &cells[c];
            outsideFlag = currentCell->kept ? 0 : 1;
            return currentCell;
        }
        if (next < 0) break;
        c = static_cast<size_t>(next);
    }
    outsideFlag = 2;
    return nullptr;
}

int GamutHull::IntersectBoundary(const double* a, const double* b, double* hit, int* found)
{
    int result = 0;
    if (found != nullptr) *found = 0;
    double best = INFINITY;
    double ba[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const double length = std::max(Dot(ba, ba), 1e-6);
    for (const HullFace& face : boundaryFaces) {
        double h[3];
        double t = 0;
        result = TestFace(face, a, b, h, &t);
        // A hit behind a is no crossing toward b; kept as the nearest it
        // would hide every crossing of the segment farther from a.
        if (result == 0 || t < -kOn) continue;
        const double ah[3] = {h[0] - a[0], h[1] - a[1], h[2] - a[2]};
        const double distance = Dot(ah, ah);
        if (!(distance < best)) continue;
        best = distance;
        if (hit != nullptr) std::copy(h, h + 3, hit);
        currentFace = &face;
        const double hb[3] = {h[0] - b[0], h[1] - b[1], h[2] - b[2]};
        const double along = Dot(ba, hb) / length;
        // A hit at b itself (b a corner of the boundary, say) is on the
        // segment however its rounding falls, as a hit at a is.
        if (along >= -kOn && along <= 1.000001) {
            if (found != nullptr) *found = 1;
            break;
        }
    }
    return result;
}

StatusCode GamutHull::FindNeighbours(const double* q, int32_t* indices, int32_t* count)
{
    if (q == nullptr || indices == nullptr || count == nullptr) return kStatusIllegalArgument;
    *count = 0;
    const size_t n = points.size();
    // The points of the current face (after a location outside) or cell lead
    // and are taken as they are.
    order_.clear();
    if (outsideFlag == 2 && currentFace != nullptr) {
        order_.assign(currentFace->points, currentFace->points + 3);
    } else if (currentCell != nullptr) {
        order_.assign(currentCell->points, currentCell->points + 4);
    }
    const size_t front = order_.size();
    kept_.assign(order_.begin(), order_.end());
    distances_.assign(kept_.size(), 0.0);
    std::vector<uint8_t> leading(n, 0);
    for (int32_t p : order_) leading[static_cast<size_t>(p)] = 1;

    for (size_t p = 0; p < n; ++p) {
        if (leading[p]) continue;
        const double* x = points[p].xyz;
        const double delta[3] = {q[0] - x[0], q[1] - x[1], q[2] - x[2]};
        const double a = Dot(delta, delta);
        if (a < kNeighbourTolerance) {
            indices[0] = static_cast<int32_t>(p);
            *count = 1;
            return kStatusOk;
        }
        bool dropped = false;
        for (size_t k = front; k < kept_.size();) {
            const double* y = points[static_cast<size_t>(kept_[k])].xyz;
            const double dk3[3] = {q[0] - y[0], q[1] - y[1], q[2] - y[2]};
            const double dk = distances_[k];
            const double c = Dot(delta, dk3);
            bool removeK = false;
            if (std::fabs(c - a) < kNeighbourTolerance) {
                if (a >= dk) dropped = true;
                else removeK = true;
            } else {
                const double c1 = c + kNeighbourTolerance;
                if (c1 > dk) dropped = true;
                else if (a < c1) removeK = true;
            }
            if (removeK) {
                kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(k));
                distances_.erase(distances_.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ++k;
            }
        }
        if (!dropped && kept_.size() < static_cast<size_t>(kHullMaxNeighbours)) {
            kept_.push_back(static_cast<int32_t>(p));
            distances_.push_back(a);
        }
    }
    std::copy(kept_.begin(), kept_.end(), indices);
    *count = static_cast<int32_t>(kept_.size());
    return kStatusOk;
}
