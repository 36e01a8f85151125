// The plain simplex-mesh build, every insertion testing every facet: the
// reference the library's build is compared with, facet by facet.
#pragma once
#include "colordata/Mesh/SimplexMesh.h"

// As SimplexMeshBuild; the mesh is freed with SimplexMeshFree.
StatusCode SimplexMeshBuildByScan(const ColorDataSet* set, SimplexMesh** mesh, double tolerance, int16_t mode);
