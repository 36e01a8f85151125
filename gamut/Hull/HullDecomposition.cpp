// Incremental Delaunay insertion with a point at infinity: every hull face
// carries a tetrahedron whose last vertex is artificial. A point is located by
// a visibility walk from the newest tetrahedron, its conflict region grows
// through the neighbour links, and the region is replaced by the star of the
// point. All decisions use exact predicates; ties (a point on a circumsphere,
// or coplanar with a hull face and on its circumcircle) are broken by a
// symbolic perturbation that orders the points lexicographically, so the
// decomposition is a valid Delaunay decomposition that does not depend on the
// insertion order.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "gamut/Hull/GamutHull.h"
#include "gamut/Hull/HullPredicates.h"

namespace {

constexpr int32_t kArtificial = -1;

class Delaunay {
public:
    Delaunay(const double* points, int32_t n) : n_(n), points_(static_cast<size_t>(n))
    {
        // Predicates run on a copy scaled by a power of two, so that for
        // ordinary clouds their products stay within the fast floating-point
        // range (they are exact at any scale). The scaling is exact except
        // for coordinates some 2^1000 times smaller than the largest, which
        // round to the nearest subnormal number or to zero.
        double largest = 0;
        for (size_t i = 0; i < points_.size() * 3; ++i) largest = std::max(largest, std::fabs(points[i]));
        int exponent = 0;
        if (largest > 0) std::frexp(largest, &exponent);
        for (size_t i = 0; i < points_.size(); ++i) {
            for (int k = 0; k < 3; ++k) points_[i].xyz[k] = std::ldexp(points[i * 3 + k], -exponent);
            points_[i].index = static_cast<int32_t>(i);
        }
    }

    void Run()
    {
        int32_t first[4];
        if (!FindStart(first)) return;
        Start(first);
        for (int32_t i = 0; i < n_; ++i) {
            if (i == first[0] || i == first[1] || i == first[2] || i == first[3]) continue;
            Insert(i);
        }
    }

    std::vector<std::vector<int32_t>> Cells() const
    {
        std::vector<std::vector<int32_t>> cells;
        for (const HullTetra& t : tetras_) {
            if (t.destroyedBy >= 0 || t.artificialCount != 0) continue;
            cells.push_back({t.vertices[0], t.vertices[1], t.vertices[2], t.vertices[3]});
        }
        return cells;
    }

private:
    const double* P(int32_t i) const { return points_[static_cast<size_t>(i)].xyz; }

    bool Equal(int32_t a, int32_t b) const
    {
        return P(a)[0] == P(b)[0] && P(a)[1] == P(b)[1] && P(a)[2] == P(b)[2];
    }

    // The order of the symbolic perturbation.
    bool Greater(int32_t a, int32_t b) const
    {
        return std::lexicographical_compare(P(b), P(b) + 3, P(a), P(a) + 3);
    }

    // The first point, the first one apart from it, the first off their line,
    // the first off their plane.
    bool FindStart(int32_t* first) const
    {
        if (n_ < 4) return false;
        first[0] = 0;
        int32_t i = 1;
        while (i < n_ && Equal(i, 0)) ++i;
        if (i >= n_) return false;
        first[1] = i++;
        for (; i < n_; ++i) {
            if (Collinear(first[0], first[1], i)) continue;
            break;
        }
        if (i >= n_) return false;
        first[2] = i++;
        for (; i < n_; ++i)
            if (HullOrient(P(first[0]), P(first[1]), P(first[2]), P(i)) != 0) break;
        if (i >= n_) return false;
        first[3] = i;
        return true;
    }

    bool Collinear(int32_t a, int32_t b, int32_t c) const
    {
        // Collinear exactly when every plane through a and b holds c; the
        // planes through a, b and a point moved along each axis cover it.
        for (int k = 0; k < 3; ++k) {
            double d[3] = {P(a)[0], P(a)[1], P(a)[2]};
            d[k] += 1.0;
            if (HullOrient(P(a), P(b), d, P(c)) != 0) return false;
        }
        return true;
    }

    int32_t NewTetra()
    {
        if (!free_.empty()) {
            const int32_t t = free_.back();
            free_.pop_back();
            return t;
        }
        tetras_.push_back(HullTetra{});
        return static_cast<int32_t>(tetras_.size() - 1);
    }

    void Start(const int32_t* first)
    {
        HullTetra base{};
        std::copy(first, first + 4, base.vertices);
        if (HullOrient(P(first[0]), P(first[1]), P(first[2]), P(first[3])) < 0)
            std::swap(base.vertices[0], base.vertices[1]);
        base.destroyedBy = -1;
        tetras_.push_back(base);
        for (int i = 0; i < 4; ++i) {
            HullTetra outer = base;
            outer.vertices[i] = kArtificial;
            // One transposition turns the orientation toward the outside and
            // brings the artificial vertex last.
            if (i == 3) std::swap(outer.vertices[0], outer.vertices[1]);
            else std::swap(outer.vertices[i], outer.vertices[3]);
            outer.artificialCount = 1;
            tetras_.push_back(outer);
        }
        std::unordered_map<uint64_t, std::pair<int32_t, int>> faces;
        for (int32_t t = 0; t < 5; ++t) {
            for (int j = 0; j < 4; ++j) {
                std::array<int32_t, 3> key{};
                int k = 0;
                for (int m = 0; m < 4; ++m)
                    if (m != j) key[k++] = tetras_[t].vertices[m];
                std::sort(key.begin(), key.end());
                // Vertex ids are small here: key the face by the slots in first.
                auto slot = [&](int32_t v) -> uint64_t {
                    if (v == kArtificial) return 0;
                    return static_cast<uint64_t>(std::find(first, first + 4, v) - first) + 1;
                };
                const uint64_t id = (slot(key[0]) * 5 + slot(key[1])) * 5 + slot(key[2]);
                auto found = faces.find(id);
                if (found == faces.end()) {
                    faces.emplace(id, std::make_pair(t, j));
                } else {
                    tetras_[t].neighbours[j] = found->second.first;
                    tetras_[found->second.first].neighbours[found->second.second] = t;
                }
            }
        }
        last_ = 0;
    }

    // Orientation of tetra t with vertex slot k replaced by point p.
    int OrientReplaced(const HullTetra& t, int k, int32_t p) const
    {
        const double* v[4];
        for (int m = 0; m < 4; ++m) v[m] = P(m == k ? p : t.vertices[m]);
        return HullOrient(v[0], v[1], v[2], v[3]);
    }

    bool Conflict(const HullTetra& t, int32_t p) const
    {
        if (t.artificialCount == 0) return SphereConflict(t, p);
        const double* a = P(t.vertices[0]);
        const double* b = P(t.vertices[1]);
        const double* c = P(t.vertices[2]);
        const int side = HullOrient(a, b, c, P(p));
        if (side != 0) return side > 0;
        return CircleConflict(t, p);
    }

    bool SphereConflict(const HullTetra& t, int32_t p) const
    {
        const int side = HullInSphere(P(t.vertices[0]), P(t.vertices[1]), P(t.vertices[2]), P(t.vertices[3]), P(p));
        if (side != 0) return side > 0;
        // On the sphere: the largest point (in the perturbation order) decides.
        // If it is p, p lies outside; else p conflicts when putting it in that
        // vertex's place keeps the orientation.
        std::array<int32_t, 5> order = {t.vertices[0], t.vertices[1], t.vertices[2], t.vertices[3], p};
        std::sort(order.begin(), order.end(), [this](int32_t x, int32_t y) { return Greater(x, y); });
        for (int32_t x : order) {
            if (x == p) return false;
            const int k = static_cast<int>(std::find(t.vertices, t.vertices + 4, x) - t.vertices);
            const int o = OrientReplaced(t, k, p);
            if (o != 0) return o > 0;
        }
        return false;
    }

    // p lies in the plane of the hull face of t: it conflicts when it lies
    // inside the face's circumcircle. The circle test runs as a sphere test
    // with a helper point off the plane, which meets the plane in that circle.
    bool CircleConflict(const HullTetra& t, int32_t p) const
    {
        const double* a = P(t.vertices[0]);
        const double* b = P(t.vertices[1]);
        const double* c = P(t.vertices[2]);
        double d[3] = {a[0], a[1], a[2]};
        int od = 0;
        for (int k = 0; k < 3 && od == 0; ++k) {
            d[0] = a[0];
            d[1] = a[1];
            d[2] = a[2];
            d[k] += 1.0;
            od = HullOrient(a, b, c, d);
        }
        if (od == 0) return false;
        const int side = HullInSphere(a, b, c, d, P(p)) * od;
        if (side != 0) return side > 0;
        std::array<int32_t, 4> order = {t.vertices[0], t.vertices[1], t.vertices[2], p};
        std::sort(order.begin(), order.end(), [this](int32_t x, int32_t y) { return Greater(x, y); });
        for (int32_t x : order) {
            if (x == p) return false;
            const double* v[3] = {a, b, c};
            const int k = static_cast<int>(std::find(t.vertices, t.vertices + 3, x) - t.vertices);
            v[k] = P(p);
            const int o = HullOrient(v[0], v[1], v[2], d) * od;
            if (o != 0) return o > 0;
        }
        return false;
    }

    bool IsVertex(const HullTetra& t, int32_t p) const
    {
        for (int m = 0; m < 4; ++m)
            if (t.vertices[m] != kArtificial && Equal(t.vertices[m], p)) return true;
        return false;
    }

    // A tetrahedron in conflict with p, found by walking toward p; -1 when p
    // repeats a vertex.
    int32_t Locate(int32_t p)
    {
        const size_t limit = 8 * tetras_.size() + 64;
        int32_t t = last_;
        int turn = 0;
        for (size_t step = 0; step < limit && t >= 0; ++step) {
            const HullTetra& tetra = tetras_[static_cast<size_t>(t)];
            if (tetra.artificialCount != 0) {
                if (HullOrient(P(tetra.vertices[0]), P(tetra.vertices[1]), P(tetra.vertices[2]), P(p)) > 0) return t;
                t = tetra.neighbours[3];
                continue;
            }
            int next = -1;
            turn = (turn + 1) & 3;
            for (int j = 0; j < 4 && next < 0; ++j) {
                const int i = (turn + j) & 3;
                if (OrientReplaced(tetra, i, p) < 0) next = i;
            }
            if (next < 0) return IsVertex(tetra, p) ? -1 : t;
            t = tetra.neighbours[next];
        }
        // A walk that does not settle or meets a missing link (neither can
        // happen while the decomposition is sound): scan.
        for (size_t i = 0; i < tetras_.size(); ++i)
            if (tetras_[i].destroyedBy < 0 && IsVertex(tetras_[i], p)) return -1;
        for (size_t i = 0; i < tetras_.size(); ++i)
            if (tetras_[i].destroyedBy < 0 && Conflict(tetras_[i], p)) return static_cast<int32_t>(i);
        return -1;
    }

    // The new tetrahedron made from face i of tetra meets its neighbour
    // across its face j along the edge of the two vertices other than i, j.
    static uint64_t EdgeKey(const HullTetra& tetra, int i, int j)
    {
        int32_t pair[2];
        int k = 0;
        for (int m = 0; m < 4; ++m)
            if (m != i && m != j) pair[k++] = tetra.vertices[m];
        if (pair[0] > pair[1]) std::swap(pair[0], pair[1]);
        return (static_cast<uint64_t>(static_cast<uint32_t>(pair[0] + 1)) << 32) | static_cast<uint32_t>(pair[1] + 1);
    }

    void Insert(int32_t p)
    {
        const int32_t start = Locate(p);
        if (start < 0) return;
        ++stamp_;
        cavity_.assign(1, start);
        tetras_[static_cast<size_t>(start)].stamp = stamp_;
        tetras_[static_cast<size_t>(start)].conflict = 1;
        border_.clear();
        for (size_t c = 0; c < cavity_.size(); ++c) {
            const int32_t t = cavity_[c];
            for (int i = 0; i < 4; ++i) {
                const int32_t nb = tetras_[static_cast<size_t>(t)].neighbours[i];
                if (nb < 0) return;
                HullTetra& other = tetras_[static_cast<size_t>(nb)];
                if (other.stamp != stamp_) {
                    other.stamp = stamp_;
                    other.conflict = Conflict(other, p) ? 1 : 0;
                    if (other.conflict) cavity_.push_back(nb);
                }
                if (!other.conflict) border_.emplace_back(t, i);
            }
        }
        // The region must be star-shaped from p, closed and leave the rest of
        // the decomposition to link to; with exact predicates it always is,
        // and a region that is not would leave the point out, not break the
        // links.
        if (border_.empty()) return;
        edges_.clear();
        for (const auto& [t, i] : border_) {
            const HullTetra& tetra = tetras_[static_cast<size_t>(t)];
            if ((tetra.artificialCount == 0 || i == 3) && OrientReplaced(tetra, i, p) <= 0) return;
            for (int j = 0; j < 4; ++j)
                if (j != i) ++edges_[EdgeKey(tetra, i, j)].second;
        }
        for (const auto& entry : edges_)
            if (entry.second.second != 2) return;
        edges_.clear();
        int32_t newest = -1;
        for (const auto& [t, i] : border_) {
            const int32_t fresh = NewTetra();
            HullTetra tetra = tetras_[static_cast<size_t>(t)];
            tetra.vertices[i] = p;
            tetra.artificialCount = tetra.vertices[3] == kArtificial ? 1 : 0;
            tetra.destroyedBy = -1;
            tetra.stamp = 0;
            tetra.conflict = 0;
            const int32_t outside = tetra.neighbours[i];
            HullTetra& nb = tetras_[static_cast<size_t>(outside)];
            for (int j = 0; j < 4; ++j)
                if (nb.neighbours[j] == t) nb.neighbours[j] = fresh;
            for (int j = 0; j < 4; ++j) {
                if (j == i) continue;
                const uint64_t key = EdgeKey(tetra, i, j);
                auto found = edges_.find(key);
                if (found == edges_.end()) {
                    edges_.emplace(key, std::make_pair(fresh, j));
                    tetra.neighbours[j] = -1;
                } else {
                    tetra.neighbours[j] = found->second.first;
                    tetras_[static_cast<size_t>(found->second.first)].neighbours[found->second.second] = fresh;
                    edges_.erase(found);
                }
            }
            tetras_[static_cast<size_t>(fresh)] = tetra;
            if (newest < 0 || tetra.artificialCount == 0) newest = fresh;
        }
        for (int32_t t : cavity_) {
            tetras_[static_cast<size_t>(t)].destroyedBy = p;
            free_.push_back(t);
        }
        last_ = newest;
    }

    int32_t n_;
    std::vector<HullPoint> points_;
    std::vector<HullTetra> tetras_;
    std::vector<int32_t> free_;
    std::vector<int32_t> cavity_;
    std::vector<std::pair<int32_t, int>> border_;
    std::unordered_map<uint64_t, std::pair<int32_t, int>> edges_;
    int32_t last_ = 0;
    uint32_t stamp_ = 0;
};

}  // namespace

std::vector<std::vector<int32_t>> HullDelaunayCells(const double* points, int32_t n)
{
    if (points == nullptr || n < 4) return {};
    Delaunay delaunay(points, n);
    delaunay.Run();
    return delaunay.Cells();
}
