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

struct SimplexWalkIndex {
    std::vector<SimplexFacet*> facets;  // by place: the list's order
    std::vector<int16_t> positiveApex;  // by place, for the signs towards neighbours
    // Left uninitialised until packed: the index is written once, whole.
    std::unique_ptr<SimplexWalkRecord<3>[]> three;
    std::unique_ptr<SimplexWalkRecord<kSimplexWideWalk>[]> wide;
};

namespace {

template <int D>
bool PackWalk(SimplexWalkIndex& index, std::unique_ptr<SimplexWalkRecord<D>[]>& records, int d)
{
    const auto count = static_cast<int32_t>(index.facets.size());
    records.reset(new (std::nothrow) SimplexWalkRecord<D>[index.facets.size()]);
    if (records == nullptr) return false;
    for (int32_t place = 0; place < count; ++place) {
        const SimplexFacet* f = index.facets[static_cast<size_t>(place)];
        SimplexWalkRecord<D>& record = records[static_cast<size_t>(place)];
        std::copy_n(f->normal, d, record.normal);
        record.offset = f->offset;
        const SimplexSide* sides[2] = {&f->positive, &f->negative};
        for (int side = 0; side < 2; ++side) {
            record.apex[side] = sides[side]->apex;
            for (int k = 0; k < d; ++k) {
                const SimplexFacet* g = sides[side]->neighbours[k];
                record.next[side][k] = -1;
                if (g == nullptr) continue;
                // Every neighbour is a facet of the list.
                const int32_t at = g->place;
                if (at < 0 || at >= count || index.facets[static_cast<size_t>(at)] != g) return false;
                record.next[side][k] = at * 2 + (index.positiveApex[static_cast<size_t>(at)] == f->vertices[k] ? 0 : 1);
            }
        }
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

SimplexFacet* Locate(Walk& walk, int16_t* apex)
{
    if (const SimplexWalkIndex* index = walk.mesh->walk) {
        if (index->three != nullptr) return LocatePacked(walk, index->three.get(), apex);
        return LocatePacked(walk, index->wide.get(), apex);
    }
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
        packed = !index->facets.empty() && (mesh->dimension == 3 ? PackWalk(*index, index->three, 3)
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
