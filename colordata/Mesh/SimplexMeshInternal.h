// What the simplex mesh's builder and its location share: patch colours,
// signed distances, the sides of a facet and the facet records' reuse.
#pragma once
#include "colordata/Mesh/SimplexMesh.h"

// Inside this absolute distance a point counts as on a hyperplane.
inline constexpr double kSimplexEpsilon = 1.2e-6;
// The radius of a side that has no simplex yet.
inline constexpr double kSimplexNoRadius = 3.4e38;

inline const double* SimplexPatchColour(const SimplexMesh* mesh, int index)
{
    return mesh->dataSet->values + static_cast<long>(index) * mesh->dataSet->channelCount;
}

double SimplexSignedDistance(const SimplexMesh* mesh, const SimplexFacet* facet, const double* x);

inline bool SimplexHasSimplex(const SimplexSide& side)
{
    return side.apex >= 0;
}

// Packs the built mesh's facets for the location walk (mesh->walk); false
// without memory, and the mesh is then walked on its records.
bool SimplexIndexWalk(SimplexMesh* mesh);
void SimplexFreeWalk(SimplexMesh* mesh);
