// The simplex mesh: the colours of a data set's patches decomposed into
// simplices (triangles, tetrahedra, ...), built by Delaunay insertion or by
// growing the convex hull, so that any colour can be located in its simplex
// and written as a convex combination of that simplex's patches. Colours
// outside the hull are served by the nearest hull simplex.
#pragma once
#include <cstdint>

#include "colordata/DataSet/DataSet.h"
#include "foundation/System/StatusCode.h"

inline constexpr int kSimplexMaxDimension = 10;
inline constexpr int kSimplexSpareFacets = 30;

// Build modes: Delaunay insertion, or (1 and 2) hull growing whose start
// simplex is the first computable one (1) or the widest (2).
enum : int16_t {
    kSimplexDelaunay = 0,
    kSimplexHullFirst = 1,
    kSimplexHullWide = 2,
};

struct SimplexFacet;

// One side of a facet's hyperplane: the simplex there (its remaining vertex,
// -1 for none, and its circumsphere) and the other facets of that simplex,
// neighbour k lacking the facet's vertex k. On a hull facet the missing side
// holds the facet's own circumsphere and the adjacent hull facets.
struct SimplexSide {
    int16_t apex;
    double centre[kSimplexMaxDimension];
    double radiusSquared;
    SimplexFacet* neighbours[kSimplexMaxDimension];
};

// A (d - 1)-dimensional face of d patches in ascending order; the signed
// distance of a point x is normal . x - offset.
struct SimplexFacet {
    int16_t vertices[kSimplexMaxDimension];
    double normal[kSimplexMaxDimension];
    double offset;
    SimplexSide positive;
    SimplexSide negative;
    SimplexFacet* next;
    // Kept by the build only: the facet before this one in the list, the
    // facet's rank in list order, a serial number that no other facet of the
    // build shares (0 once given up), the insertion that last tested it and
    // how many neighbour pointers lead to the record.
    SimplexFacet* previous;
    int64_t rank;
    uint32_t serial;
    uint32_t tested;
    int32_t links;
    // Its record in the mesh's walk index (set when the index is made).
    int32_t place;
};

// Built in one call, then read only; a location only moves lastFound (and
// the first one packs the walk index).
struct SimplexMesh {
    const ColorDataSet* dataSet;            // not owned
    int16_t dimension;                      // the set's channel count
    double tolerance;                       // of the hull-growing modes
    SimplexFacet* facets;                   // newest first
    int32_t facetCount;
    SimplexFacet* lastFound;                // where the next walk starts
    SimplexFacet* spare[kSimplexSpareFacets];  // records kept for reuse
    int16_t spareCount;
    // Records given up beyond the spare stack while building: used again
    // only once no neighbour pointer leads to them.
    SimplexFacet* retired;
    // Blocks the build carves facet records from (null when every record was
    // allocated alone); they go when the mesh goes.
    struct SimplexFacetBlock* blocks;
    // The facets packed for the location walk, made at the first location
    // of a mesh that SimplexMeshBuild made (walkPending); a mesh without it
    // is walked on the facet records themselves.
    struct SimplexWalkIndex* walk;
    bool walkPending;
};

// Builds the mesh of the set's patches (mode 0 Delaunay, 1 or 2 hull
// growing). On failure *mesh is null: 20003 for a null set, a set of more
// than ten channels or more than 32767 patches, a set holding a value that is
// not finite or beyond kPointSetLimit in size, or an unknown mode; 20004
// when no start simplex can be found (too few patches, all on one
// hyperplane); 21002 without memory; failures of the geometry pass through.
StatusCode SimplexMeshBuild(const ColorDataSet* set, SimplexMesh** mesh, double tolerance, int16_t mode);
// Frees every facet and the root; null does nothing.
void SimplexMeshFree(SimplexMesh* mesh);
// Walks from the facet found last to the simplex containing the point (d
// doubles): the facet and the apex on its side, -1 when the point lies beyond
// the hull (the facet is then the hull facet nearest to it). 20003 for a null
// mesh or point.
StatusCode SimplexMeshLocate(SimplexMesh* mesh, const double* point, SimplexFacet** facet, int16_t* apex);
// The point as a convex combination of the patches of its simplex (or of the
// nearest hull simplex): d + 1 vertices (the apex first), their non-negative
// weights, the squared distance from the point to the combination and the
// combination itself. Every output may be null.
StatusCode SimplexMeshInterpolate(SimplexMesh* mesh, const double* point, int16_t* vertexCount, int* vertices,
                                  double* weights, double tolerance, double* residualSquared, double* combination);
