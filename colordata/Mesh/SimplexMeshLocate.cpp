// Locating a colour in the simplex mesh by walking from the facet found last
// towards it (along the hull when it lies outside), and writing it as a
// convex combination of the patches of the simplex reached.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "colordata/Mesh/SimplexMeshInternal.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Numerics/Fitting/NumWeights.h"

namespace {

struct Walk {
    SimplexMesh* mesh;
    const double* x;
    int32_t stepsLeft;  // a walk on a degenerate mesh can circle: it is bounded
};

// The side of the facet x lies on: by the sign of s, and within the
// tolerance the positive side unless it has no simplex.
SimplexSide& SideOf(SimplexFacet* f, double s)
{
    if (s > kSimplexEpsilon) return f->positive;
    if (s < -kSimplexEpsilon) return f->negative;
    return SimplexHasSimplex(f->positive) ? f->positive : f->negative;
}

// The neighbour's signed distance of x, positive towards the simplex whose
// apex is the vertex it lacks.
double DistanceTowards(const SimplexMesh* mesh, const SimplexFacet* g, int16_t lacked, const double* x)
{
    const double t = SimplexSignedDistance(mesh, g, x);
    return g->positive.apex == lacked ? t : -t;
}

// The open side of a hull facet (positive when both are open).
SimplexSide* OpenSide(SimplexFacet* f)
{
    if (!SimplexHasSimplex(f->positive)) return &f->positive;
    if (!SimplexHasSimplex(f->negative)) return &f->negative;
    return nullptr;
}

// Along the hull: to the neighbour x lies farthest beyond, or as far beyond
// and nearer its sphere's centre.
SimplexFacet* HullWalk(Walk& walk, SimplexFacet* f)
{
    const int d = walk.mesh->dimension;
    auto beyond = [&](SimplexFacet* g, SimplexSide* open) {
        const double s = SimplexSignedDistance(walk.mesh, g, walk.x);
        return open == &g->positive ? s : -s;
    };
    SimplexSide* open = OpenSide(f);
    if (open == nullptr) return f;
    double D = beyond(f, open);
    double E = NumVecDistanceSquared(d, walk.x, open->centre);
    while (walk.stepsLeft-- > 0) {
        SimplexFacet* candidate = nullptr;
        for (int k = 0; k < d; ++k) {
            SimplexFacet* g = open->neighbours[k];
            if (g == nullptr) continue;
            SimplexSide* gOpen = OpenSide(g);
            if (gOpen == nullptr) continue;
            const double dG = beyond(g, gOpen);
            const double eG = NumVecDistanceSquared(d, walk.x, gOpen->centre);
            if (dG > D + kSimplexEpsilon) {
                candidate = g;
                D = dG;
                E = eG;
            } else if (dG > D - kSimplexEpsilon && eG < E - kSimplexEpsilon) {
                candidate = g;
                E = eG;
            }
        }
        if (candidate == nullptr) break;
        f = candidate;
        open = OpenSide(f);
    }
    return f;
}

// Whether x lies in the simplex on this side of f (within the tolerance).
bool InsideSimplex(const Walk& walk, SimplexFacet* f, const SimplexSide& side)
{
    const int d = walk.mesh->dimension;
    const double s = SimplexSignedDistance(walk.mesh, f, walk.x);
    if ((&side == &f->positive ? s : -s) < -kSimplexEpsilon) return false;
    for (int k = 0; k < d; ++k) {
        const SimplexFacet* g = side.neighbours[k];
        if (g == nullptr) return false;
        if (DistanceTowards(walk.mesh, g, f->vertices[k], walk.x) < -kSimplexEpsilon) return false;
    }
    return true;
}

// When the walk runs out of steps: the simplex containing x by testing every
// facet; else x is outside, and the hull walk from the first hull facet.
SimplexFacet* LocateByScan(Walk& walk, int16_t* apex)
{
    SimplexFacet* firstHull = nullptr;
    for (SimplexFacet* f = walk.mesh->facets; f != nullptr; f = f->next) {
        for (SimplexSide* side : {&f->positive, &f->negative}) {
            if (SimplexHasSimplex(*side) && InsideSimplex(walk, f, *side)) {
                *apex = side->apex;
                return f;
            }
        }
        if (firstHull == nullptr && OpenSide(f) != nullptr) firstHull = f;
    }
    *apex = -1;
    walk.stepsLeft = walk.mesh->facetCount;
    return HullWalk(walk, firstHull != nullptr ? firstHull : walk.mesh->facets);
}

}  // namespace

// A facet packed for the walk: its hyperplane, then per side (0 positive, 1
// negative) the neighbour lacking vertex k as place * 2, plus 1 when the
// distance towards that neighbour's simplex is its negated signed distance
// (-1 for none), and the apex. Three dimensions get records of their own
// size (one cache line each, so aligned); every other dimension uses the
// widest.
template <int D>
struct alignas(D == 3 ? 64 : 8) SimplexWalkRecord {
    double normal[D];
    double offset;
    int32_t next[2][D];
    int16_t apex[2];
};

constexpr int kSimplexWideWalk = kSimplexMaxDimension;

// The signed distance as SimplexSignedDistance sums it.
template <int D>
double SimplexPackedDistance(const SimplexWalkRecord<D>& record, const double* x, int d)
{
    const int n = D == kSimplexWideWalk ? d : D;
    double dot = 0.0;
    for (int i = 0; i < n; ++i) dot += record.normal[i] * x[i];
    return dot - record.offset;
}

// Three dimensions also keep, for the steps of the walk, each hyperplane in
// single precision (a quarter of a record: the facets a walk meets mostly stay
// in the core's cache) and the neighbours and apexes apart from it. The
// numbers in double precision decide only where the single-precision bounds
// leave a comparison open.
struct SimplexWalkRough {
    float normal[3];
    float offset;
};
struct alignas(32) SimplexWalkLinks {
    int32_t next[2][3];
    int16_t apex[2];
};

struct SimplexWalkIndex {
    std::vector<SimplexFacet*> facets;  // by place: the list's order
    std::vector<int16_t> positiveApex;  // by place, for the signs towards neighbours
    // Left uninitialised until packed: the index is written once, whole.
    // Three dimensions pack records only when the hyperplanes do not fit
    // single precision.
    std::unique_ptr<SimplexWalkRecord<3>[]> three;
    std::unique_ptr<SimplexWalkRecord<kSimplexWideWalk>[]> wide;
    // Null when a hyperplane's numbers do not fit single precision.
    std::unique_ptr<SimplexWalkRough[]> rough;
    std::unique_ptr<SimplexWalkLinks[]> links;
};

namespace {

// A facet's apexes and, per side, its neighbours as places with the sign
// towards their simplex (-1 for none); false when a neighbour is not a facet
// of the list.
bool PackNeighbours(const SimplexWalkIndex& index, const SimplexFacet* f, int d, int32_t (*next)[2], int16_t* apex)
{
    const auto count = static_cast<int32_t>(index.facets.size());
    const SimplexSide* sides[2] = {&f->positive, &f->negative};
    for (int side = 0; side < 2; ++side) {
        apex[side] = sides[side]->apex;
        for (int k = 0; k < d; ++k) {
            const SimplexFacet* g = sides[side]->neighbours[k];
            next[k][side] = -1;
            if (g == nullptr) continue;
            const int32_t at = g->place;
            if (at < 0 || at >= count || index.facets[static_cast<size_t>(at)] != g) return false;
            next[k][side] = at * 2 + (index.positiveApex[static_cast<size_t>(at)] == f->vertices[k] ? 0 : 1);
        }
    }
    return true;
}

template <int D>
bool PackWalk(SimplexWalkIndex& index, std::unique_ptr<SimplexWalkRecord<D>[]>& records, int d)
{
    const size_t count = index.facets.size();
    records.reset(new (std::nothrow) SimplexWalkRecord<D>[count]);
    if (records == nullptr) return false;
    for (size_t place = 0; place < count; ++place) {
        const SimplexFacet* f = index.facets[place];
        SimplexWalkRecord<D>& record = records[place];
        std::copy_n(f->normal, d, record.normal);
        record.offset = f->offset;
        int32_t next[kSimplexMaxDimension][2];
        if (!PackNeighbours(index, f, d, next, record.apex)) return false;
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < d; ++k) record.next[side][k] = next[k][side];
    }
    return true;
}

// Locate on the packed facets: the same steps on the same numbers. The
// distance of the neighbour stepped to is the one its step starts with.
template <int D>
SimplexFacet* LocatePacked(Walk& walk, const SimplexWalkRecord<D>* records, int16_t* apex)
{
    const SimplexWalkIndex& index = *walk.mesh->walk;
    const int d = walk.mesh->dimension;
    const SimplexFacet* start = walk.mesh->lastFound != nullptr ? walk.mesh->lastFound : walk.mesh->facets;
    auto f = static_cast<size_t>(start->place);
    double s = SimplexPackedDistance(records[f], walk.x, d);
    while (walk.stepsLeft-- > 0) {
        const SimplexWalkRecord<D>& record = records[f];
        const int side = s > kSimplexEpsilon ? 0 : (s < -kSimplexEpsilon ? 1 : (record.apex[0] >= 0 ? 0 : 1));
        if (record.apex[side] < 0) {
            *apex = -1;
            return HullWalk(walk, index.facets[f]);
        }
        int32_t candidate = -1;
        double m = std::fabs(s);
        double candidateDistance = 0.0;
        for (int k = 0; k < d; ++k) {
            const int32_t g = record.next[side][k];
            if (g < 0) continue;
            const double raw = SimplexPackedDistance(records[static_cast<size_t>(g >> 1)], walk.x, d);
            const double t = (g & 1) != 0 ? -raw : raw;
            if (t < m - kSimplexEpsilon) {
                m = t;
                candidate = g >> 1;
                candidateDistance = raw;
            }
        }
        if (candidate < 0) {
            *apex = record.apex[side];
            return index.facets[f];
        }
        f = static_cast<size_t>(candidate);
        s = candidateDistance;
    }
    return LocateByScan(walk, apex);
}

// Coordinates and offsets up to this size keep the single-precision bounds
// far from overflow.
constexpr double kRoughLimit = 1e30;

// Single-precision hyperplanes and the neighbours apart, when every
// hyperplane fits (else false, and the walk reads packed records); the
// numbers in double precision then come from the facet records.
bool PackRough(SimplexWalkIndex& index)
{
    const size_t count = index.facets.size();
    for (const SimplexFacet* f : index.facets) {
        if (!(std::fabs(f->offset) <= kRoughLimit)) return false;
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(f->normal[i]) <= kRoughLimit)) return false;
    }
    index.rough.reset(new (std::nothrow) SimplexWalkRough[count]);
    index.links.reset(new (std::nothrow) SimplexWalkLinks[count]);
    bool packed = index.rough != nullptr && index.links != nullptr;
    for (size_t place = 0; place < count && packed; ++place) {
        const SimplexFacet* f = index.facets[place];
        for (int i = 0; i < 3; ++i) index.rough[place].normal[i] = static_cast<float>(f->normal[i]);
        index.rough[place].offset = static_cast<float>(f->offset);
        int32_t next[3][2];
        packed = PackNeighbours(index, f, 3, next, index.links[place].apex);
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 3; ++k) index.links[place].next[side][k] = next[k][side];
    }
    if (!packed) {
        index.rough.reset();
        index.links.reset();
    }
    return packed;
}

// A signed distance known to lie in [low, high]; once computed as the
// records compute it, low = high = that number.
struct Bounded {
    double low, high;
    bool exact;
};

// The walk of LocatePacked in three dimensions, each comparison made on
// bounds of the distances where they decide it and on the numbers of the
// records where they do not, so that every step is the step LocatePacked
// takes. A single-precision distance differs from the record's by less than
// 2^-24 of the sum of its terms' magnitudes (the coefficients' rounding to
// single precision) plus a few units of double rounding; the bounds allow
// 6.5e-8 of that sum, and an absolute term for numbers that underflow.
SimplexFacet* LocateRough(Walk& walk, const SimplexWalkIndex& index, int16_t* apex)
{
    const double* x = walk.x;
    const double size[3] = {std::fabs(x[0]), std::fabs(x[1]), std::fabs(x[2])};
    const double floor = 1e-44 * (size[0] + size[1] + size[2] + 1.0);
    auto rough = [&](size_t g) {
        const SimplexWalkRough& r = index.rough[g];
        const double n0 = r.normal[0], n1 = r.normal[1], n2 = r.normal[2], offset = r.offset;
        const double value = ((n0 * x[0] + n1 * x[1]) + n2 * x[2]) - offset;
        const double terms =
            ((std::fabs(n0) * size[0] + std::fabs(n1) * size[1]) + std::fabs(n2) * size[2]) + std::fabs(offset);
        const double error = terms * 6.5e-8 + floor;
        return Bounded{value - error, value + error, false};
    };
    auto exact = [&](size_t g) {
        const double value = SimplexSignedDistance(walk.mesh, index.facets[g], x);
        return Bounded{value, value, true};
    };
    const SimplexFacet* start = walk.mesh->lastFound != nullptr ? walk.mesh->lastFound : walk.mesh->facets;
    auto f = static_cast<size_t>(start->place);
    Bounded s = rough(f);
    while (walk.stepsLeft-- > 0) {
        const SimplexWalkLinks& links = index.links[f];
        // The side: s > eps positive, s < -eps negative, else positive when
        // it has a simplex.
        int side = -1;
        if (s.low > kSimplexEpsilon)
            side = 0;
        else if (s.high < -kSimplexEpsilon)
            side = 1;
        else if (s.high <= kSimplexEpsilon && s.low >= -kSimplexEpsilon)
            side = links.apex[0] >= 0 ? 0 : 1;
        if (side < 0) {
            if (!s.exact) s = exact(f);
            side = s.low > kSimplexEpsilon ? 0 : (s.low < -kSimplexEpsilon ? 1 : (links.apex[0] >= 0 ? 0 : 1));
        }
        if (links.apex[side] < 0) {
            *apex = -1;
            return HullWalk(walk, index.facets[f]);
        }
        // m = |s| and then the distance towards each neighbour taken, as
        // bounds; m's source gives its number when a comparison needs it.
        Bounded m = s.low >= 0 ? s : (s.high <= 0 ? Bounded{-s.high, -s.low, s.exact}
                                                  : Bounded{0.0, std::max(-s.low, s.high), false});
        size_t mFacet = f;
        bool mFromS = true;
        bool mFlip = false;
        int32_t candidate = -1;
        Bounded candidateDistance{0.0, 0.0, false};
        // The step after reads the neighbours of the facet stepped to: they
        // are fetched while the distances are compared.
        for (int k = 0; k < 3; ++k) {
            const int32_t g = links.next[side][k];
            if (g >= 0) __builtin_prefetch(&index.links[static_cast<size_t>(g >> 1)]);
        }
        for (int k = 0; k < 3; ++k) {
            const int32_t g = links.next[side][k];
            if (g < 0) continue;
            const auto at = static_cast<size_t>(g >> 1);
            const bool flip = (g & 1) != 0;
            Bounded raw = rough(at);
            // t < m - eps, decided on the bounds when they agree.
            auto towards = [flip](const Bounded& r) {
                return flip ? Bounded{-r.high, -r.low, r.exact} : r;
            };
            Bounded t = towards(raw);
            bool less = false;
            if (t.high < m.low - kSimplexEpsilon) {
                less = true;
            } else if (t.low >= m.high - kSimplexEpsilon) {
                less = false;
            } else {
                if (!m.exact) {
                    if (mFromS) {
                        if (!s.exact) s = exact(f);
                        m = Bounded{std::fabs(s.low), std::fabs(s.low), true};
                    } else {
                        const Bounded r = exact(mFacet);
                        candidateDistance = r;
                        m = mFlip ? Bounded{-r.low, -r.low, true} : r;
                    }
                }
                raw = exact(at);
                t = towards(raw);
                less = t.low < m.low - kSimplexEpsilon;
            }
            if (less) {
                m = t;
                mFacet = at;
                mFromS = false;
                mFlip = flip;
                candidate = static_cast<int32_t>(at);
                candidateDistance = raw;
            }
        }
        if (candidate < 0) {
            *apex = links.apex[side];
            return index.facets[f];
        }
        f = static_cast<size_t>(candidate);
        s = candidateDistance;
    }
    return LocateByScan(walk, apex);
}

SimplexFacet* Locate(Walk& walk, int16_t* apex)
{
    // A colour too large (or not finite) for the single-precision bounds is
    // walked on the records.
    const SimplexWalkIndex* index = walk.mesh->walk;
    const double* x = walk.x;
    if (index != nullptr && index->rough != nullptr && std::fabs(x[0]) <= kRoughLimit &&
        std::fabs(x[1]) <= kRoughLimit && std::fabs(x[2]) <= kRoughLimit)
        return LocateRough(walk, *index, apex);
    if (index != nullptr && index->three != nullptr) return LocatePacked(walk, index->three.get(), apex);
    if (index != nullptr && index->wide != nullptr) return LocatePacked(walk, index->wide.get(), apex);
    const int d = walk.mesh->dimension;
    SimplexFacet* f = walk.mesh->lastFound != nullptr ? walk.mesh->lastFound : walk.mesh->facets;
    while (walk.stepsLeft-- > 0) {
        const double s = SimplexSignedDistance(walk.mesh, f, walk.x);
        SimplexSide& side = SideOf(f, s);
        if (!SimplexHasSimplex(side)) {
            *apex = -1;
            return HullWalk(walk, f);
        }
        SimplexFacet* candidate = nullptr;
        double m = std::fabs(s);
        for (int k = 0; k < d; ++k) {
            SimplexFacet* g = side.neighbours[k];
            if (g == nullptr) continue;
            const double t = DistanceTowards(walk.mesh, g, f->vertices[k], walk.x);
            if (t < m - kSimplexEpsilon) {
                m = t;
                candidate = g;
            }
        }
        if (candidate == nullptr) {
            *apex = side.apex;
            return f;
        }
        f = candidate;
    }
    return LocateByScan(walk, apex);
}

}  // namespace

bool SimplexIndexWalk(SimplexMesh* mesh)
{
    SimplexFreeWalk(mesh);
    auto* index = new (std::nothrow) SimplexWalkIndex;
    if (index == nullptr) return false;
    bool packed = false;
    try {
        index->facets.reserve(static_cast<size_t>(std::max(mesh->facetCount, 0)));
        index->positiveApex.reserve(index->facets.capacity());
        for (SimplexFacet* f = mesh->facets; f != nullptr; f = f->next) {
            f->place = static_cast<int32_t>(index->facets.size());
            index->facets.push_back(f);
            index->positiveApex.push_back(f->positive.apex);
        }
        packed = !index->facets.empty() &&
                 (mesh->dimension == 3 ? PackRough(*index) || PackWalk(*index, index->three, 3)
                                       : PackWalk(*index, index->wide, mesh->dimension));
    } catch (const std::bad_alloc&) {
        packed = false;
    }
    if (!packed) {
        delete index;
        return false;
    }
    mesh->walk = index;
    return true;
}

void SimplexFreeWalk(SimplexMesh* mesh)
{
    delete mesh->walk;
    mesh->walk = nullptr;
}

StatusCode SimplexMeshLocate(SimplexMesh* mesh, const double* point, SimplexFacet** facet, int16_t* apex)
{
    if (mesh == nullptr || point == nullptr || mesh->facets == nullptr) return kStatusIllegalArgument;
    // Without memory for the index the walk reads the records.
    if (mesh->walkPending) {
        mesh->walkPending = false;
        SimplexIndexWalk(mesh);
    }
    Walk walk{mesh, point, mesh->facetCount};
    int16_t found = -1;
    SimplexFacet* f = Locate(walk, &found);
    mesh->lastFound = f;
    if (facet != nullptr) *facet = f;
    if (apex != nullptr) *apex = found;
    return kStatusOk;
}

StatusCode SimplexMeshInterpolate(SimplexMesh* mesh, const double* point, int16_t* vertexCount, int* vertices,
                                  double* weights, double tolerance, double* residualSquared, double* combination)
{
    SimplexFacet* facet = nullptr;
    int16_t apex = -1;
    StatusCode status = SimplexMeshLocate(mesh, point, &facet, &apex);
    if (status != kStatusOk) return status;
    const int d = mesh->dimension;
    // Outside the hull the facet's one simplex serves.
    if (apex < 0) apex = std::max(facet->positive.apex, facet->negative.apex);
    if (apex < 0) return kStatusMiscError;

    int16_t corners[kSimplexMaxDimension + 1];
    corners[0] = apex;
    std::copy_n(facet->vertices, d, corners + 1);
    double shifted[(kSimplexMaxDimension + 1) * kSimplexMaxDimension];
    for (int j = 0; j <= d; ++j) NumVecSubtract(d, SimplexPatchColour(mesh, corners[j]), point, shifted + j * d);
    double w[kSimplexMaxDimension + 1] = {};
    double residual = 0;
    status = NumFitConvexWeights(d, d + 1, shifted, w, tolerance, &residual, true);

    if (vertexCount != nullptr) *vertexCount = static_cast<int16_t>(d + 1);
    if (vertices != nullptr) std::copy_n(corners, d + 1, vertices);
    if (weights != nullptr) std::copy_n(w, d + 1, weights);
    if (residualSquared != nullptr) *residualSquared = residual;
    if (combination != nullptr) {
        std::fill_n(combination, d, 0.0);
        for (int j = 0; j <= d; ++j)
            for (int i = 0; i < d; ++i) combination[i] += w[j] * SimplexPatchColour(mesh, corners[j])[i];
    }
    return status;
}
