// Locating a colour in the simplex mesh by walking from the facet found last
// towards it (along the hull when it lies outside), and writing it as a
// convex combination of the patches of the simplex reached.
#include <algorithm>
#include <cmath>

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

SimplexFacet* Locate(Walk& walk, int16_t* apex)
{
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
