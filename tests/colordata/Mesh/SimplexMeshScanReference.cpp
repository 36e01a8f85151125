// The simplex mesh built the plain way: every insertion tests every facet of
// the mesh in list order. The library's build must give exactly this mesh
// (facets, their order, sides and spheres); it is kept here as the reference.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/Mesh/SimplexMeshInternal.h"
#include "tests/colordata/Mesh/SimplexMeshScanReference.h"
#include "foundation/Numerics/Geometry/NumGeometry.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

constexpr int kMaxPatchIndex = 32767;

// Facet records: from the reuse stack when it has one, else new.
SimplexFacet* TakeFacet(SimplexMesh* mesh)
{
    if (mesh->spareCount > 0) return mesh->spare[--mesh->spareCount];
    return new (std::nothrow) SimplexFacet;
}

void GiveBackFacet(SimplexMesh* mesh, SimplexFacet* facet)
{
    if (mesh->spareCount < kSimplexSpareFacets) {
        mesh->spare[mesh->spareCount++] = facet;
    } else {
        facet->next = mesh->retired;
        mesh->retired = facet;
    }
}

void FreeRetired(SimplexMesh* mesh)
{
    while (mesh->retired != nullptr) {
        SimplexFacet* next = mesh->retired->next;
        delete mesh->retired;
        mesh->retired = next;
    }
}

// Insertion sort of at most ten patch indices.
void SortIndices(int16_t* indices, int d)
{
    for (int i = 1; i < d; ++i)
        for (int j = i; j > 0 && indices[j] < indices[j - 1]; --j) std::swap(indices[j], indices[j - 1]);
}

void ClearSide(SimplexSide& side)
{
    side.apex = -1;
    side.radiusSquared = kSimplexNoRadius;
    std::fill(std::begin(side.centre), std::end(side.centre), 0.0);
    std::fill(std::begin(side.neighbours), std::end(side.neighbours), nullptr);
}

// Both sides empty, the indices sorted, the hyperplane from the inverse of
// the matrix whose rows 1.. are the edges from vertex 0 and whose row 0 gains
// a 1 at one more position per try until the inverse exists; its first column
// is orthogonal to every edge.
StatusCode FacetInit(SimplexFacet* facet, const SimplexMesh* mesh, const int16_t* indices)
{
    const int d = mesh->dimension;
    ClearSide(facet->positive);
    ClearSide(facet->negative);
    facet->next = nullptr;
    std::fill(std::begin(facet->vertices), std::end(facet->vertices), int16_t{-1});
    std::copy(indices, indices + d, facet->vertices);
    SortIndices(facet->vertices, d);

    double matrix[kSimplexMaxDimension * kSimplexMaxDimension];
    double inverse[kSimplexMaxDimension * kSimplexMaxDimension];
    const double* v0 = SimplexPatchColour(mesh, facet->vertices[0]);
    std::fill(matrix, matrix + d * d, 0.0);
    for (int k = 1; k < d; ++k) NumVecSubtract(d, SimplexPatchColour(mesh, facet->vertices[k]), v0, matrix + k * d);
    StatusCode status = kStatusMathSingular;
    for (int i = 0; i < d && status != kStatusOk; ++i) {
        matrix[i] = 1.0;
        status = NumMatInvert(d, matrix, inverse);
    }
    if (status != kStatusOk) return status;
    double normal[kSimplexMaxDimension];
    for (int r = 0; r < d; ++r) normal[r] = inverse[r * d];
    NumVecNormalize(d, normal, facet->normal);
    facet->offset = NumVecDot(d, facet->normal, v0);
    return kStatusOk;
}

// The sphere through d + 1 patches.
StatusCode Circumsphere(const SimplexMesh* mesh, const int16_t* indices, int count, double* centre, double* radiusSquared)
{
    const int d = mesh->dimension;
    double points[(kSimplexMaxDimension + 1) * kSimplexMaxDimension];
    for (int j = 0; j < count; ++j) std::copy_n(SimplexPatchColour(mesh, indices[j]), d, points + j * d);
    const StatusCode status = NumCircumCentre(d, count, points, centre);
    if (status != kStatusOk) return status;
    *radiusSquared = NumVecDistanceSquared(d, centre, points);
    return kStatusOk;
}

bool Contains(const int16_t* vertices, int d, int16_t index)
{
    return std::find(vertices, vertices + d, index) != vertices + d;
}

// The position in a of the one vertex that b lacks; -1 when none.
int PositionOfMissing(const int16_t* a, const int16_t* b, int d)
{
    for (int i = 0; i < d; ++i)
        if (!Contains(b, d, a[i])) return i;
    return -1;
}

// The d + 1 facets of one simplex: each gets, on the side where the simplex
// lies, the vertex it lacks as apex, the sphere, and each other facet as the
// neighbour lacking its own vertex.
void LinkSimplex(const SimplexMesh* mesh, SimplexFacet* const* facets, const double* centre, double radiusSquared)
{
    const int d = mesh->dimension;
    for (int i = 0; i <= d; ++i) {
        for (int j = i + 1; j <= d; ++j) {
            SimplexFacet* pair[2] = {facets[i], facets[j]};
            for (int side = 0; side < 2; ++side) {
                SimplexFacet* f = pair[side];
                SimplexFacet* g = pair[1 - side];
                const int p = PositionOfMissing(f->vertices, g->vertices, d);
                const int q = PositionOfMissing(g->vertices, f->vertices, d);
                if (p < 0 || q < 0) continue;
                const int16_t apex = g->vertices[q];
                SimplexSide& s = SimplexSignedDistance(mesh, f, SimplexPatchColour(mesh, apex)) > 0 ? f->positive
                                                                                                   : f->negative;
                s.apex = apex;
                s.neighbours[p] = g;
                std::copy_n(centre, d, s.centre);
                s.radiusSquared = radiusSquared;
            }
        }
    }
}

// A new facet of the given (unsorted) vertices, set up; 21002 without memory.
StatusCode NewFacet(SimplexMesh* mesh, const int16_t* indices, SimplexFacet** out)
{
    SimplexFacet* facet = TakeFacet(mesh);
    if (facet == nullptr) return kStatusOutOfMemory;
    const StatusCode status = FacetInit(facet, mesh, indices);
    if (status != kStatusOk) {
        GiveBackFacet(mesh, facet);
        return status;
    }
    *out = facet;
    return kStatusOk;
}

bool SameVertices(const SimplexFacet* facet, const int16_t* sorted, int d)
{
    return std::equal(sorted, sorted + d, facet->vertices);
}

// The simplex of boundary facet F and patch P: the facets of P with all but
// one of F's vertices are found among the new facets or created there, then
// the d + 1 facets are linked.
StatusCode AddOver(SimplexMesh* mesh, SimplexFacet** newFacets, int32_t* newCount, SimplexFacet* boundary,
                   int16_t patch)
{
    const int d = mesh->dimension;
    int16_t all[kSimplexMaxDimension + 1];
    std::copy_n(boundary->vertices, d, all);
    all[d] = patch;
    double centre[kSimplexMaxDimension];
    double radiusSquared = 0;
    StatusCode status = Circumsphere(mesh, all, d + 1, centre, &radiusSquared);
    if (status != kStatusOk) return status;

    SimplexFacet* simplex[kSimplexMaxDimension + 1];
    simplex[0] = boundary;
    for (int k = 0; k < d; ++k) {
        int16_t indices[kSimplexMaxDimension];
        int n = 0;
        for (int i = 0; i < d; ++i)
            if (i != k) indices[n++] = boundary->vertices[i];
        indices[n++] = patch;
        SortIndices(indices, d);
        SimplexFacet* found = nullptr;
        for (SimplexFacet* f = *newFacets; f != nullptr && found == nullptr; f = f->next)
            if (SameVertices(f, indices, d)) found = f;
        if (found == nullptr) {
            status = NewFacet(mesh, indices, &found);
            if (status != kStatusOk) return status;
            found->next = *newFacets;
            *newFacets = found;
            ++*newCount;
        }
        simplex[k + 1] = found;
    }
    LinkSimplex(mesh, simplex, centre, radiusSquared);
    return kStatusOk;
}

bool SideInConflict(const SimplexMesh* mesh, const SimplexSide& side, const double* x, double s, bool positive)
{
    if (SimplexHasSimplex(side)) return NumVecDistanceSquared(mesh->dimension, x, side.centre) < side.radiusSquared;
    return positive ? s > kSimplexEpsilon : s < -kSimplexEpsilon;
}

// Joins the new facets to the mesh and gives the removed ones back. On a
// Delaunay mesh only removed facets point to removed ones; but where patches
// lie (nearly) on a common facet or sphere, a facet that a kept simplex still
// needs can be removed. Such a mesh has a hole (true is answered): it would
// locate colours wrongly and grow without bound as later patches stack
// simplices over the hole, so the build is refused at once and the caller
// can grow the hull instead. The kept facets' pointers to removed ones are
// cleared all the same.
bool FinishPass(SimplexMesh* mesh, SimplexFacet* newFacets, int32_t newCount, std::vector<SimplexFacet*>& removed)
{
    bool holes = false;
    const int d = mesh->dimension;
    std::sort(removed.begin(), removed.end());
    auto isRemoved = [&](const SimplexFacet* f) { return std::binary_search(removed.begin(), removed.end(), f); };
    for (SimplexFacet* h : removed) {
        for (const SimplexSide* side : {&h->positive, &h->negative}) {
            for (int k = 0; k < d; ++k) {
                SimplexFacet* g = side->neighbours[k];
                if (g == nullptr || isRemoved(g)) continue;
                for (SimplexSide* gSide : {&g->positive, &g->negative})
                    for (int j = 0; j < d; ++j)
                        if (gSide->neighbours[j] == h) {
                            gSide->neighbours[j] = nullptr;
                            holes = holes || SimplexHasSimplex(*gSide);
                        }
            }
        }
    }
    for (SimplexFacet* f : removed) GiveBackFacet(mesh, f);
    removed.clear();
    while (newFacets != nullptr) {
        SimplexFacet* next = newFacets->next;
        newFacets->next = mesh->facets;
        mesh->facets = newFacets;
        newFacets = next;
    }
    mesh->facetCount += newCount;
    return holes;
}

// Unlinks every facet the predicate marks for removal into removed.
template <typename Decide>
StatusCode InsertionPass(SimplexMesh* mesh, int16_t patch, Decide decide)
{
    const double* x = SimplexPatchColour(mesh, patch);
    SimplexFacet* newFacets = nullptr;
    int32_t newCount = 0;
    std::vector<SimplexFacet*> removed;
    StatusCode status = kStatusOk;
    SimplexFacet** link = &mesh->facets;
    while (*link != nullptr && status == kStatusOk) {
        SimplexFacet* f = *link;
        const double s = SimplexSignedDistance(mesh, f, x);
        switch (decide(f, x, s)) {
        case 0:  // kept
            link = &f->next;
            break;
        case 1:  // removed
            *link = f->next;
            --mesh->facetCount;
            removed.push_back(f);
            break;
        default:  // on the boundary: joined to the patch
            status = AddOver(mesh, &newFacets, &newCount, f, patch);
            link = &f->next;
            break;
        }
    }
    // A kept simplex that lost one of its facets leaves a hole in the mesh.
    if (FinishPass(mesh, newFacets, newCount, removed) && status == kStatusOk) status = kStatusMiscError;
    return status;
}

StatusCode InsertDelaunay(SimplexMesh* mesh, int16_t patch)
{
    return InsertionPass(mesh, patch, [mesh](const SimplexFacet* f, const double* x, double s) {
        const bool positive = SideInConflict(mesh, f->positive, x, s, true);
        const bool negative = SideInConflict(mesh, f->negative, x, s, false);
        if (!positive && !negative) return 0;
        if ((positive && negative) || std::fabs(s) < kSimplexEpsilon) return 1;
        return 2;
    });
}

// How far x lies beyond a hull facet's open side; 0 for inner facets.
double Beyond(const SimplexFacet* f, double s)
{
    const bool positiveOpen = !SimplexHasSimplex(f->positive);
    const bool negativeOpen = !SimplexHasSimplex(f->negative);
    if (positiveOpen == negativeOpen) return 0.0;
    return positiveOpen ? s : -s;
}

// A patch more than the tolerance beyond the hull joins every hull facet it
// lies beyond. The tolerance only decides whether the patch is added: were it
// also to decide which facets it joins, a facet just within it would stay on
// the hull under the new simplices, and every later patch beyond it would
// stack simplices over the old ones without end.
StatusCode InsertHull(SimplexMesh* mesh, int16_t patch)
{
    const double* x = SimplexPatchColour(mesh, patch);
    bool outside = false;
    for (const SimplexFacet* f = mesh->facets; f != nullptr && !outside; f = f->next)
        outside = Beyond(f, SimplexSignedDistance(mesh, f, x)) > mesh->tolerance;
    if (!outside) return kStatusOk;
    return InsertionPass(mesh, patch, [](const SimplexFacet* f, const double*, double s) {
        return Beyond(f, s) > kSimplexEpsilon ? 2 : 0;
    });
}

// d + 1 start patches from patch 0: each step adds the candidate whose
// circumcentre with the chosen ones lies nearest above the last (kind 0), the
// first computable one (kind 1) or the farthest (kind 2).
StatusCode ChooseStart(const SimplexMesh* mesh, int16_t kind, int16_t* chosen)
{
    if (kind < kSimplexDelaunay || kind > kSimplexHullWide) return kStatusIllegalArgument;
    const int d = mesh->dimension;
    const int n = mesh->dataSet->patchCount;
    if (n < 1) return kStatusMiscError;
    std::vector<bool> taken(static_cast<size_t>(n), false);
    chosen[0] = 0;
    taken[0] = true;
    double bound = 0.0;
    double points[(kSimplexMaxDimension + 1) * kSimplexMaxDimension];
    double centre[kSimplexMaxDimension];
    std::copy_n(SimplexPatchColour(mesh, 0), d, points);
    for (int i = 1; i <= d; ++i) {
        int best = -1;
        double bestR = kind == kSimplexHullWide ? bound : kSimplexNoRadius;
        for (int c = 0; c < n && !(kind == kSimplexHullFirst && best >= 0); ++c) {
            if (taken[static_cast<size_t>(c)]) continue;
            std::copy_n(SimplexPatchColour(mesh, c), d, points + i * d);
            // A candidate within the affine hull of the chosen patches cannot
            // widen the simplex: the start simplex would be flat.
            double projection[kSimplexMaxDimension];
            std::copy_n(points, d, projection);
            if ((i > 1 && NumProjectOntoAffineHull(d, i, points, points + i * d, projection, nullptr) != kStatusOk) ||
                NumVecDistanceSquared(d, projection, points + i * d) <= kSimplexEpsilon * kSimplexEpsilon)
                continue;
            if (NumCircumCentre(d, i + 1, points, centre) != kStatusOk) continue;
            const double r = NumVecDistanceSquared(d, centre, points);
            const bool better = kind == kSimplexDelaunay ? (r > bound && r < bestR)
                                : kind == kSimplexHullWide ? r > bestR
                                                           : true;
            if (better) {
                best = c;
                bestR = r;
            }
        }
        if (best < 0) return kStatusMiscError;
        chosen[i] = static_cast<int16_t>(best);
        taken[static_cast<size_t>(best)] = true;
        std::copy_n(SimplexPatchColour(mesh, best), d, points + i * d);
        bound = kind == kSimplexDelaunay ? bestR + kSimplexEpsilon : bestR;
    }
    return kStatusOk;
}

StatusCode StartSimplex(SimplexMesh* mesh, int16_t mode, int16_t* chosen)
{
    const int d = mesh->dimension;
    StatusCode status = ChooseStart(mesh, mode, chosen);
    if (status != kStatusOk) return status;
    double centre[kSimplexMaxDimension];
    double radiusSquared = 0;
    status = Circumsphere(mesh, chosen, d + 1, centre, &radiusSquared);
    if (status != kStatusOk) return status;
    SimplexFacet* facets[kSimplexMaxDimension + 1];
    for (int omit = 0; omit <= d; ++omit) {
        int16_t indices[kSimplexMaxDimension];
        int n = 0;
        for (int i = 0; i <= d; ++i)
            if (i != omit) indices[n++] = chosen[i];
        status = NewFacet(mesh, indices, &facets[omit]);
        if (status != kStatusOk) return status;
        facets[omit]->next = mesh->facets;
        mesh->facets = facets[omit];
        ++mesh->facetCount;
    }
    LinkSimplex(mesh, facets, centre, radiusSquared);
    return kStatusOk;
}

SimplexSide* MissingSide(SimplexFacet* f)
{
    if (!SimplexHasSimplex(f->positive)) return &f->positive;
    if (!SimplexHasSimplex(f->negative)) return &f->negative;
    return nullptr;
}

// Every hull facet gets its own sphere on its open side (both when both are
// open) and, there, the hull facets it shares d - 1 vertices with.
StatusCode FinishHull(SimplexMesh* mesh)
{
    const int d = mesh->dimension;
    std::vector<SimplexFacet*> hull;
    for (SimplexFacet* f = mesh->facets; f != nullptr; f = f->next) {
        SimplexSide* open = MissingSide(f);
        if (open == nullptr) continue;
        double centre[kSimplexMaxDimension];
        double radiusSquared = 0;
        const StatusCode status = Circumsphere(mesh, f->vertices, d, centre, &radiusSquared);
        if (status != kStatusOk) return status;
        for (SimplexSide* side : {&f->positive, &f->negative}) {
            if (SimplexHasSimplex(*side)) continue;
            std::copy_n(centre, d, side->centre);
            side->radiusSquared = radiusSquared;
        }
        hull.push_back(f);
    }
    for (size_t i = 0; i < hull.size(); ++i) {
        for (size_t j = i + 1; j < hull.size(); ++j) {
            SimplexFacet* f = hull[i];
            SimplexFacet* g = hull[j];
            const int p = PositionOfMissing(f->vertices, g->vertices, d);
            const int q = PositionOfMissing(g->vertices, f->vertices, d);
            if (p < 0 || q < 0) continue;
            // Exactly d - 1 shared: no second vertex of f may be missing in g.
            bool single = true;
            for (int k = p + 1; k < d && single; ++k) single = Contains(g->vertices, d, f->vertices[k]);
            if (!single) continue;
            MissingSide(f)->neighbours[p] = g;
            MissingSide(g)->neighbours[q] = f;
        }
    }
    return kStatusOk;
}

// Marks every patch whose colour equals that of an earlier patch. Inserted
// into a Delaunay mesh, such a twin lies on the spheres of its original's
// simplices and tears holes into the mesh; its original already stands for
// it, since both locate and interpolate alike.
std::vector<bool> LaterTwins(const SimplexMesh* mesh)
{
    const int d = mesh->dimension;
    const int n = mesh->dataSet->patchCount;
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    auto less = [&](int a, int b) {
        const double* ca = SimplexPatchColour(mesh, a);
        const double* cb = SimplexPatchColour(mesh, b);
        for (int k = 0; k < d; ++k)
            if (ca[k] != cb[k]) return ca[k] < cb[k];
        return a < b;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<bool> twin(static_cast<size_t>(n), false);
    for (size_t i = 1; i < order.size(); ++i)
        if (std::equal(SimplexPatchColour(mesh, order[i]), SimplexPatchColour(mesh, order[i]) + d,
                       SimplexPatchColour(mesh, order[i - 1])))
            twin[static_cast<size_t>(order[i])] = true;
    return twin;
}

// Every neighbour pointer must lead to a facet of the mesh, never to a record
// given up: a stale one is cleared, and one on a side with a simplex means a
// hole that the passes did not see.
StatusCode CheckLinks(SimplexMesh* mesh)
{
    std::vector<const SimplexFacet*> live;
    live.reserve(static_cast<size_t>(mesh->facetCount));
    for (const SimplexFacet* f = mesh->facets; f != nullptr; f = f->next) live.push_back(f);
    std::sort(live.begin(), live.end());
    bool holes = false;
    for (SimplexFacet* f = mesh->facets; f != nullptr; f = f->next)
        for (SimplexSide* side : {&f->positive, &f->negative})
            for (SimplexFacet*& n : side->neighbours)
                if (n != nullptr && !std::binary_search(live.begin(), live.end(), n)) {
                    n = nullptr;
                    holes = holes || SimplexHasSimplex(*side);
                }
    return holes ? kStatusMiscError : kStatusOk;
}

StatusCode Build(SimplexMesh* mesh, int16_t mode)
{
    int16_t chosen[kSimplexMaxDimension + 1];
    StatusCode status = StartSimplex(mesh, mode, chosen);
    if (status != kStatusOk) return status;
    const int d = mesh->dimension;
    const int n = mesh->dataSet->patchCount;
    const std::vector<bool> twin = mode == kSimplexDelaunay ? LaterTwins(mesh) : std::vector<bool>(size_t(n), false);
    for (int i = 0; i < n && status == kStatusOk; ++i) {
        if (std::find(chosen, chosen + d + 1, i) != chosen + d + 1 || twin[static_cast<size_t>(i)]) continue;
        status = mode == kSimplexDelaunay ? InsertDelaunay(mesh, static_cast<int16_t>(i))
                                          : InsertHull(mesh, static_cast<int16_t>(i));
    }
    if (status == kStatusOk) status = CheckLinks(mesh);
    if (status == kStatusOk) status = FinishHull(mesh);
    FreeRetired(mesh);
    return status;
}

}  // namespace

StatusCode SimplexMeshBuildByScan(const ColorDataSet* set, SimplexMesh** out, double tolerance, int16_t mode)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (set == nullptr || set->values == nullptr) return kStatusIllegalArgument;
    // Patch indices are 16-bit and a facet holds at most ten of them.
    if (set->channelCount < 1 || set->channelCount > kSimplexMaxDimension ||
        DataSetGetCount(set) > kMaxPatchIndex)
        return kStatusIllegalArgument;
    if (mode < kSimplexDelaunay || mode > kSimplexHullWide) return kStatusIllegalArgument;
    if (DataSetCheckPoints(set) != kStatusOk) return kStatusIllegalArgument;
    auto* mesh = new (std::nothrow) SimplexMesh{};
    if (mesh == nullptr) return kStatusOutOfMemory;
    mesh->dataSet = set;
    mesh->dimension = set->channelCount;
    mesh->tolerance = tolerance;
    const StatusCode status = Build(mesh, mode);
    if (status != kStatusOk) {
        SimplexMeshFree(mesh);
        return status;
    }
    *out = mesh;
    return kStatusOk;
}
