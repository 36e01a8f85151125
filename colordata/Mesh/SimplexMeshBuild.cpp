// Building the simplex mesh: the start simplex, facets with their
// hyperplanes, linking the facets of one simplex, Delaunay insertion (the
// facets inside the new patch's cavity go, its boundary is joined to the
// patch), hull growing, and the finish that gives every hull facet its own
// sphere and its hull neighbours. Work storage is per call.
//
// An insertion decides only the facets that can be in conflict with the new
// patch: those holding a sphere the patch lies in, and those with an open
// side. It then handles them in list order, as a pass over the whole
// list would meet them, so that the mesh (its facets, their order and every
// number in them) is what testing every facet in turn gives.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "colordata/Mesh/SimplexMeshConflicts.h"
#include "colordata/Mesh/SimplexMeshInternal.h"
#include "colordata/DataSet/DataSetPoints.h"
#include "foundation/Numerics/Geometry/NumGeometry.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

constexpr int kMaxPatchIndex = 32767;

// Work storage of one build: what finds an insertion's candidates, and what
// numbers the facets.
struct BuildState {
    SimplexConflicts spheres;
    bool spheresOn = false;             // Delaunay insertion
    std::vector<SimplexFacetRef> open;  // facets with a side without simplex
    uint32_t pass = 0;                  // marks the facets one insertion tested
    uint32_t serial = 0;                // of the last facet made
    int64_t rank = 0;                   // of the next facet made
    std::vector<SimplexFacet*> candidates;
    struct Decided {
        SimplexFacet* facet;
        bool remove;  // else joined to the patch
    };
    std::vector<Decided> decided;
    std::vector<SimplexFacet*> removed;
    // The facets this insertion made, by their vertices (open addressing).
    std::vector<SimplexFacet*> made;
    std::vector<size_t> madeSlots;
};

// Marks a facet the current insertion removes.
constexpr uint32_t kRemovedMark = UINT32_MAX;

size_t VerticesHash(const int16_t* sorted, int d)
{
    size_t h = 0;
    for (int i = 0; i < d; ++i) h = h * 1000003u + static_cast<uint16_t>(sorted[i]);
    return h ^ (h >> 17);
}

// The slot of the facet of these sorted vertices made by this insertion, or
// the empty slot where it goes.
SimplexFacet*& MadeSlot(BuildState& state, const int16_t* sorted, int d)
{
    const size_t mask = state.made.size() - 1;
    for (size_t i = VerticesHash(sorted, d) & mask;; i = (i + 1) & mask) {
        SimplexFacet*& slot = state.made[i];
        if (slot == nullptr || std::equal(sorted, sorted + d, slot->vertices)) return slot;
    }
}

void ClearMade(BuildState& state)
{
    for (const size_t slot : state.madeSlots) state.made[slot] = nullptr;
    state.madeSlots.clear();
}

// Room for more made facets: the table stays at most half full.
void GrowMade(BuildState& state, int d)
{
    if (state.made.size() >= 2 * (state.madeSlots.size() + 1)) return;
    std::vector<SimplexFacet*> kept;
    for (const size_t slot : state.madeSlots) kept.push_back(state.made[slot]);
    state.made.assign(std::max<size_t>(64, state.made.size() * 2), nullptr);
    state.madeSlots.clear();
    for (SimplexFacet* f : kept) {
        SimplexFacet*& slot = MadeSlot(state, f->vertices, d);
        slot = f;
        state.madeSlots.push_back(static_cast<size_t>(&slot - state.made.data()));
    }
}

}  // namespace

// Facet records are carved from blocks: one allocation serves many records.
struct SimplexFacetBlock {
    static constexpr int kRecords = 256;
    SimplexFacetBlock* next;
    int used;
    SimplexFacet records[kRecords];
};

namespace {

// Facet records: from the reuse stack when it has one, else one given up
// earlier that no pointer leads to (one that a stale pointer still reaches is
// left alone, so that the pointer never reaches another facet), else new.
SimplexFacet* TakeFacet(SimplexMesh* mesh)
{
    if (mesh->spareCount > 0) return mesh->spare[--mesh->spareCount];
    while (mesh->retired != nullptr) {
        SimplexFacet* facet = mesh->retired;
        mesh->retired = facet->next;
        if (facet->links == 0) return facet;
    }
    SimplexFacetBlock* block = mesh->blocks;
    if (block == nullptr || block->used == SimplexFacetBlock::kRecords) {
        block = new (std::nothrow) SimplexFacetBlock;
        if (block == nullptr) return nullptr;
        block->next = mesh->blocks;
        block->used = 0;
        mesh->blocks = block;
    }
    SimplexFacet* facet = &block->records[block->used++];
    facet->links = 0;
    return facet;
}

void SetNeighbour(SimplexFacet*& slot, SimplexFacet* facet)
{
    if (slot != nullptr) --slot->links;
    if (facet != nullptr) ++facet->links;
    slot = facet;
}

// A record given up no longer leads anywhere.
void GiveBackFacet(SimplexMesh* mesh, SimplexFacet* facet)
{
    facet->serial = 0;
    facet->tested = 0;
    for (SimplexSide* side : {&facet->positive, &facet->negative})
        for (SimplexFacet*& n : side->neighbours)
            if (n != nullptr) --n->links;
    if (mesh->spareCount < kSimplexSpareFacets) {
        mesh->spare[mesh->spareCount++] = facet;
    } else {
        facet->next = mesh->retired;
        mesh->retired = facet;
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
    // Copies of a few numbers each, written out: a library call costs more.
    for (int j = 0; j < count; ++j) {
        const double* colour = SimplexPatchColour(mesh, indices[j]);
        for (int k = 0; k < d; ++k) points[j * d + k] = colour[k];
    }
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
// Every other facet names the same apex (the vertex f lacks), so each facet's
// side is measured once, at its first pair, and keeps it for the rest.
void LinkSimplex(const SimplexMesh* mesh, SimplexFacet* const* facets, const double* centre, double radiusSquared)
{
    const int d = mesh->dimension;
    SimplexSide* sides[kSimplexMaxDimension + 1] = {};
    int16_t apexes[kSimplexMaxDimension + 1] = {};
    for (int i = 0; i <= d; ++i) {
        for (int j = i + 1; j <= d; ++j) {
            const int pair[2] = {i, j};
            for (int side = 0; side < 2; ++side) {
                const int at = pair[side];
                SimplexFacet* f = facets[at];
                SimplexFacet* g = facets[pair[1 - side]];
                const int p = PositionOfMissing(f->vertices, g->vertices, d);
                const int q = PositionOfMissing(g->vertices, f->vertices, d);
                if (p < 0 || q < 0) continue;
                const int16_t apex = g->vertices[q];
                if (sides[at] == nullptr || apexes[at] != apex) {
                    sides[at] = SimplexSignedDistance(mesh, f, SimplexPatchColour(mesh, apex)) > 0 ? &f->positive
                                                                                                  : &f->negative;
                    apexes[at] = apex;
                    sides[at]->apex = apex;
                    for (int k = 0; k < d; ++k) sides[at]->centre[k] = centre[k];
                    sides[at]->radiusSquared = radiusSquared;
                }
                SetNeighbour(sides[at]->neighbours[p], g);
            }
        }
    }
}

// A new facet of the given (unsorted) vertices, set up and numbered; 21002
// without memory.
StatusCode NewFacet(SimplexMesh* mesh, BuildState& state, const int16_t* indices, SimplexFacet** out)
{
    SimplexFacet* facet = TakeFacet(mesh);
    if (facet == nullptr) return kStatusOutOfMemory;
    const StatusCode status = FacetInit(facet, mesh, indices);
    if (status != kStatusOk) {
        GiveBackFacet(mesh, facet);
        return status;
    }
    facet->previous = nullptr;
    facet->place = -1;
    facet->serial = ++state.serial;
    facet->tested = 0;
    facet->rank = state.rank++;
    *out = facet;
    return kStatusOk;
}

void PushFront(SimplexMesh* mesh, SimplexFacet* facet)
{
    facet->previous = nullptr;
    facet->next = mesh->facets;
    if (mesh->facets != nullptr) mesh->facets->previous = facet;
    mesh->facets = facet;
}

void Unlink(SimplexMesh* mesh, SimplexFacet* facet)
{
    if (facet->previous != nullptr)
        facet->previous->next = facet->next;
    else
        mesh->facets = facet->next;
    if (facet->next != nullptr) facet->next->previous = facet->previous;
}

// The simplex of boundary facet F and patch P: the facets of P with all but
// one of F's vertices are found among the new facets or created there, then
// the d + 1 facets are linked.
StatusCode AddOver(SimplexMesh* mesh, BuildState& state, SimplexFacet** newFacets, int32_t* newCount,
                   SimplexFacet* boundary, int16_t patch)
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
        GrowMade(state, d);
        SimplexFacet*& slot = MadeSlot(state, indices, d);
        SimplexFacet* found = slot;
        if (found == nullptr) {
            status = NewFacet(mesh, state, indices, &found);
            if (status != kStatusOk) return status;
            found->next = *newFacets;
            *newFacets = found;
            ++*newCount;
            slot = found;
            state.madeSlots.push_back(static_cast<size_t>(&slot - state.made.data()));
        }
        simplex[k + 1] = found;
    }
    LinkSimplex(mesh, simplex, centre, radiusSquared);
    if (state.spheresOn) state.spheres.Add(simplex, centre, radiusSquared);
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
    auto isRemoved = [](const SimplexFacet* f) { return f->tested == kRemovedMark; };
    for (SimplexFacet* h : removed) {
        for (const SimplexSide* side : {&h->positive, &h->negative}) {
            for (int k = 0; k < d; ++k) {
                SimplexFacet* g = side->neighbours[k];
                if (g == nullptr || isRemoved(g)) continue;
                for (SimplexSide* gSide : {&g->positive, &g->negative})
                    for (int j = 0; j < d; ++j)
                        if (gSide->neighbours[j] == h) {
                            SetNeighbour(gSide->neighbours[j], nullptr);
                            holes = holes || SimplexHasSimplex(*gSide);
                        }
            }
        }
    }
    for (SimplexFacet* f : removed) GiveBackFacet(mesh, f);
    removed.clear();
    while (newFacets != nullptr) {
        SimplexFacet* next = newFacets->next;
        PushFront(mesh, newFacets);
        newFacets = next;
    }
    mesh->facetCount += newCount;
    return holes;
}

bool HasOpenSide(const SimplexFacet* f)
{
    return !SimplexHasSimplex(f->positive) || !SimplexHasSimplex(f->negative);
}

// The facets with an open side still in the mesh, marked with this pass;
// the list forgets the others.
void CollectOpen(BuildState& state)
{
    size_t kept = 0;
    for (const SimplexFacetRef& ref : state.open) {
        if (ref.facet->serial != ref.serial || !HasOpenSide(ref.facet)) continue;
        state.open[kept++] = ref;
        if (ref.facet->tested == state.pass) continue;
        ref.facet->tested = state.pass;
        state.candidates.push_back(ref.facet);
    }
    state.open.resize(kept);
}

// Enters the new facets with an open side for the insertions to come.
void RegisterOpen(BuildState& state, SimplexFacet* newFacets)
{
    for (SimplexFacet* f = newFacets; f != nullptr; f = f->next)
        if (HasOpenSide(f)) state.open.push_back({f, f->serial});
}

// The facets that may be in conflict with the patch: those holding a sphere
// that waits for it and those with an open side (only the open sides for
// hull growing).
void Candidates(BuildState& state, int16_t patch, bool spheres)
{
    state.candidates.clear();
    if (spheres) state.spheres.Collect(patch, state.pass, state.candidates);
    CollectOpen(state);
}

// Decides every candidate (0 kept, 1 removed, 2 joined to the patch), then
// handles the facets to change in list order: the removed ones are unlinked,
// the boundary ones joined, as one pass over the whole list would.
template <typename Decide>
StatusCode InsertionPass(SimplexMesh* mesh, BuildState& state, int16_t patch, bool spheres, Decide decide)
{
    const double* x = SimplexPatchColour(mesh, patch);
    Candidates(state, patch, spheres);
    state.decided.clear();
    for (SimplexFacet* f : state.candidates) {
        const int decision = decide(f, x, SimplexSignedDistance(mesh, f, x));
        if (decision != 0) state.decided.push_back({f, decision == 1});
    }
    std::sort(state.decided.begin(), state.decided.end(),
              [](const BuildState::Decided& a, const BuildState::Decided& b) { return a.facet->rank < b.facet->rank; });

    ClearMade(state);
    SimplexFacet* newFacets = nullptr;
    int32_t newCount = 0;
    StatusCode status = kStatusOk;
    for (size_t i = 0; i < state.decided.size() && status == kStatusOk; ++i) {
        SimplexFacet* f = state.decided[i].facet;
        if (state.decided[i].remove) {
            Unlink(mesh, f);
            --mesh->facetCount;
            f->tested = kRemovedMark;
            state.removed.push_back(f);
        } else {
            status = AddOver(mesh, state, &newFacets, &newCount, f, patch);
        }
    }
    if (status == kStatusOk) RegisterOpen(state, newFacets);
    // A kept simplex that lost one of its facets leaves a hole in the mesh.
    if (FinishPass(mesh, newFacets, newCount, state.removed) && status == kStatusOk) status = kStatusMiscError;
    if (status == kStatusOk && spheres) state.spheres.Placed(patch);
    return status;
}

// Opens the next insertion: a new mark, and ranks for its facets that put
// them before every older facet, in the order they are made.
void NextPass(BuildState& state)
{
    ++state.pass;
    state.rank = -(static_cast<int64_t>(state.pass) << 32);
}

StatusCode InsertDelaunay(SimplexMesh* mesh, BuildState& state, int16_t patch)
{
    NextPass(state);
    return InsertionPass(mesh, state, patch, true, [mesh](const SimplexFacet* f, const double* x, double s) {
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
// stack simplices over the old ones without end. Only facets with an open
// side can lie beyond by more than a tolerance >= 0; a negative (or NaN) one
// is compared with every facet.
StatusCode InsertHull(SimplexMesh* mesh, BuildState& state, int16_t patch)
{
    const double* x = SimplexPatchColour(mesh, patch);
    NextPass(state);
    bool outside = false;
    if (mesh->tolerance >= 0) {
        state.candidates.clear();
        CollectOpen(state);
        for (const SimplexFacet* f : state.candidates)
            if (Beyond(f, SimplexSignedDistance(mesh, f, x)) > mesh->tolerance) outside = true;
        // The facets tested here are tested again by the pass.
        NextPass(state);
    } else {
        for (const SimplexFacet* f = mesh->facets; f != nullptr && !outside; f = f->next)
            outside = Beyond(f, SimplexSignedDistance(mesh, f, x)) > mesh->tolerance;
    }
    if (!outside) return kStatusOk;
    return InsertionPass(mesh, state, patch, false, [](const SimplexFacet* f, const double*, double s) {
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

StatusCode StartSimplex(SimplexMesh* mesh, BuildState& state, int16_t mode, int16_t* chosen)
{
    const int d = mesh->dimension;
    StatusCode status = ChooseStart(mesh, mode, chosen);
    if (status != kStatusOk) return status;
    double centre[kSimplexMaxDimension];
    double radiusSquared = 0;
    status = Circumsphere(mesh, chosen, d + 1, centre, &radiusSquared);
    if (status != kStatusOk) return status;
    SimplexFacet* facets[kSimplexMaxDimension + 1] = {};
    for (int omit = 0; omit <= d; ++omit) {
        int16_t indices[kSimplexMaxDimension];
        int n = 0;
        for (int i = 0; i <= d; ++i)
            if (i != omit) indices[n++] = chosen[i];
        status = NewFacet(mesh, state, indices, &facets[omit]);
        if (status != kStatusOk) return status;
        // Each goes before the one made before it, and all of them after
        // every facet the insertions make.
        facets[omit]->rank = d - omit;
        PushFront(mesh, facets[omit]);
        ++mesh->facetCount;
    }
    LinkSimplex(mesh, facets, centre, radiusSquared);
    for (int k = 0; k <= d; ++k) state.open.push_back({facets[k], facets[k]->serial});
    if (state.spheresOn) state.spheres.Add(facets, centre, radiusSquared);
    return kStatusOk;
}

SimplexSide* MissingSide(SimplexFacet* f)
{
    if (!SimplexHasSimplex(f->positive)) return &f->positive;
    if (!SimplexHasSimplex(f->negative)) return &f->negative;
    return nullptr;
}

// Hull facets sharing exactly d - 1 vertices are each other's neighbours on
// their open sides, at the position of the vertex the other lacks. They are
// found by sorting every facet's (d - 1)-subsets, so that facets sharing one
// stand together. Where more than two facets share one (a hull folded onto
// itself), a facet keeps the last of them in hull order after itself, else
// the last before it: the result of linking every pair in turn.
void LinkHullNeighbours(const std::vector<SimplexFacet*>& hull, int d)
{
    struct Subset {
        int16_t vertices[kSimplexMaxDimension - 1];
        int32_t facet;     // in hull order
        int16_t position;  // of the vertex left out
    };
    std::vector<Subset> subsets;
    subsets.reserve(hull.size() * static_cast<size_t>(d));
    for (size_t i = 0; i < hull.size(); ++i) {
        for (int p = 0; p < d; ++p) {
            Subset subset{};
            int n = 0;
            for (int k = 0; k < d; ++k)
                if (k != p) subset.vertices[n++] = hull[i]->vertices[k];
            subset.facet = static_cast<int32_t>(i);
            subset.position = static_cast<int16_t>(p);
            subsets.push_back(subset);
        }
    }
    auto sameSubset = [d](const Subset& a, const Subset& b) {
        return std::equal(a.vertices, a.vertices + d - 1, b.vertices);
    };
    std::sort(subsets.begin(), subsets.end(), [&](const Subset& a, const Subset& b) {
        if (!sameSubset(a, b))
            return std::lexicographical_compare(a.vertices, a.vertices + d - 1, b.vertices, b.vertices + d - 1);
        return a.facet < b.facet;
    });
    for (size_t begin = 0, end = 0; begin < subsets.size(); begin = end) {
        end = begin + 1;
        while (end < subsets.size() && sameSubset(subsets[begin], subsets[end])) ++end;
        for (size_t a = begin; a < end; ++a) {
            SimplexFacet* f = hull[static_cast<size_t>(subsets[a].facet)];
            const int16_t lacked = f->vertices[subsets[a].position];
            // A facet of the same vertices shares d of them: no neighbour.
            auto other = [&](size_t b) { return !Contains(hull[static_cast<size_t>(subsets[b].facet)]->vertices, d, lacked); };
            SimplexFacet* chosen = nullptr;
            for (size_t b = end; b-- > a + 1 && chosen == nullptr;)
                if (other(b)) chosen = hull[static_cast<size_t>(subsets[b].facet)];
            for (size_t b = a; b-- > begin && chosen == nullptr;)
                if (other(b)) chosen = hull[static_cast<size_t>(subsets[b].facet)];
            if (chosen != nullptr) MissingSide(f)->neighbours[subsets[a].position] = chosen;
        }
    }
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
    LinkHullNeighbours(hull, d);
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
// given up (its serial is 0): a stale one is cleared, and one on a side with a
// simplex means a hole that the passes did not see.
StatusCode CheckLinks(SimplexMesh* mesh)
{
    bool holes = false;
    for (SimplexFacet* f = mesh->facets; f != nullptr; f = f->next)
        for (SimplexSide* side : {&f->positive, &f->negative})
            for (SimplexFacet*& n : side->neighbours)
                if (n != nullptr && n->serial == 0) {
                    SetNeighbour(n, nullptr);
                    holes = holes || SimplexHasSimplex(*side);
                }
    return holes ? kStatusMiscError : kStatusOk;
}

void FreeBlocks(SimplexFacetBlock* block)
{
    while (block != nullptr) {
        SimplexFacetBlock* next = block->next;
        delete block;
        block = next;
    }
}

StatusCode Build(SimplexMesh* mesh, int16_t mode)
{
    int16_t chosen[kSimplexMaxDimension + 1];
    BuildState state;
    state.spheresOn = mode == kSimplexDelaunay;
    if (state.spheresOn) state.spheres.Init(mesh);
    StatusCode status = StartSimplex(mesh, state, mode, chosen);
    if (status != kStatusOk) return status;
    const int d = mesh->dimension;
    const int n = mesh->dataSet->patchCount;
    const std::vector<bool> twin = mode == kSimplexDelaunay ? LaterTwins(mesh) : std::vector<bool>(size_t(n), false);
    if (state.spheresOn) {
        std::vector<bool> inserted(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            inserted[static_cast<size_t>(i)] =
                std::find(chosen, chosen + d + 1, i) == chosen + d + 1 && !twin[static_cast<size_t>(i)];
        state.spheres.Index(inserted);
    }
    for (int i = 0; i < n && status == kStatusOk; ++i) {
        if (std::find(chosen, chosen + d + 1, i) != chosen + d + 1 || twin[static_cast<size_t>(i)]) continue;
        status = mode == kSimplexDelaunay ? InsertDelaunay(mesh, state, static_cast<int16_t>(i))
                                          : InsertHull(mesh, state, static_cast<int16_t>(i));
    }
    if (status == kStatusOk) status = CheckLinks(mesh);
    if (status == kStatusOk) status = FinishHull(mesh);
    return status;
}

}  // namespace

// Every insertion measures many facets: this plain running sum (what
// NumVecDot computes for up to ten terms) is kept inline for that loop.
double SimplexSignedDistance(const SimplexMesh* mesh, const SimplexFacet* facet, const double* x)
{
    double dot = 0.0;
    for (int i = 0; i < mesh->dimension; ++i) dot += facet->normal[i] * x[i];
    return dot - facet->offset;
}

StatusCode SimplexMeshBuild(const ColorDataSet* set, SimplexMesh** out, double tolerance, int16_t mode)
{
    if (out == nullptr) return kStatusIllegalArgument;
    *out = nullptr;
    if (set == nullptr || set->values == nullptr) return kStatusIllegalArgument;
    // Patch indices are 16-bit and a facet holds at most ten of them.
    if (set->channelCount < 1 || set->channelCount > kSimplexMaxDimension ||
        DataSetGetCount(set) > kMaxPatchIndex)
        return kStatusIllegalArgument;
    if (mode < kSimplexDelaunay || mode > kSimplexHullWide) return kStatusIllegalArgument;
    // Spheres, hyperplanes and weights need finite colours they can square.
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
    // A mesh that is never located does without the walk index.
    mesh->walkPending = true;
    *out = mesh;
    return kStatusOk;
}

void SimplexMeshFree(SimplexMesh* mesh)
{
    if (mesh == nullptr) return;
    SimplexFreeWalk(mesh);
    if (mesh->blocks != nullptr) {
        FreeBlocks(mesh->blocks);
        delete mesh;
        return;
    }
    // Records allocated one by one.
    for (SimplexFacet* list : {mesh->facets, mesh->retired}) {
        while (list != nullptr) {
            SimplexFacet* next = list->next;
            delete list;
            list = next;
        }
    }
    for (int i = 0; i < mesh->spareCount; ++i) delete mesh->spare[i];
    delete mesh;
}
