// Which facets a new patch may be in conflict with, found without testing
// every facet: each side's circumsphere is entered in the cells of a uniform
// grid over the patches' bounding box that the sphere's bounding box meets
// (a sphere meeting a large share of the cells, or one that is not finite,
// goes to one list of wide spheres instead). A patch whose colour lies in a
// sphere then finds that sphere's facet among the entries of its own cell or
// in the wide list. Entries are hints: the caller decides every facet found
// with the exact test, so an entry outliving its sphere costs only a test.
#pragma once
#include <cstdint>
#include <vector>

#include "colordata/Mesh/SimplexMesh.h"

struct SimplexFacetRef {
    SimplexFacet* facet;
    uint32_t serial;  // the facet's serial when entered: it is stale once they differ
};

class SimplexSphereGrid {
public:
    // A grid of about four patches per cell over the finite patch colours.
    void Init(const SimplexMesh* mesh);
    // Enters the sphere of one side of the facet.
    void Add(SimplexFacet* facet, const SimplexSide& side);
    // Whether a colour has a cell: every coordinate finite.
    bool Covers(const double* x) const;
    // Every facet of x's cell and of the wide list still in the mesh that is
    // not yet marked with this pass: it is marked and appended. Entries of
    // facets given up are dropped.
    void Collect(const double* x, uint32_t pass, std::vector<SimplexFacet*>& out);

private:
    int CellOf(int axis, double v) const;

    int dimension_ = 0;
    int steps_ = 1;
    double low_[kSimplexMaxDimension] = {};
    double scale_[kSimplexMaxDimension] = {};
    long wideLimit_ = 1;
    std::vector<std::vector<SimplexFacetRef>> cells_;
    std::vector<SimplexFacetRef> wide_;
};

// Appends the live facets of refs not yet marked with this pass (and marks
// them), dropping the refs of facets given up.
void SimplexCollectRefs(std::vector<SimplexFacetRef>& refs, uint32_t pass, std::vector<SimplexFacet*>& out);
