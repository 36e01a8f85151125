// The gamut hull: a tetrahedral (Delaunay) decomposition of a cloud of gamut
// colours, with the boundary cells that bridge concave parts of the gamut
// removed, the boundary surface of what remains, and the queries the CIECAM
// mappings ask of it: the cell containing a colour, the first boundary face a
// segment crosses, the natural neighbours of a colour.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/System/StatusCode.h"

// A point of the decomposition under construction and its input index.
struct HullPoint {
    double xyz[3];
    int32_t index;
};

// Either the plane n.p + d = 0 or the sphere |p|^2 + n.p + d = 0.
struct HullPlane {
    double d;
    double n[3];
};

// A tetrahedron of the decomposition under construction. The artificial
// vertex (the point at infinity beyond the hull face of the other three) is
// always last and stored as -1.
struct HullTetra {
    int32_t vertices[4];
    int8_t artificialCount;  // 0 or 1
    uint32_t stamp;          // visit stamp of the last insertion that tested it
    int8_t conflict;         // 0 no, 1 yes (valid while stamp is current)
    int32_t destroyedBy;     // input index of the point that destroyed it, -1 while alive
    int32_t neighbours[4];   // neighbour i across the face opposite vertex i
};

// A triangle of a cell: face i lies opposite the cell's point i.
struct HullFace {
    HullPlane plane;         // unit normal toward the opposite point, offset
    double area2;            // doubled area, at least 1e-6
    double p0[3], e1[3], e2[3];
    double u[3], v[3];       // dual vectors: s = u.(q - p0), t = v.(q - p0)
    int32_t points[3];
    double longestEdge;      // largest squared edge length of the triangle
};

struct HullCell {
    int32_t points[4];
    uint8_t kept;
    uint8_t removalMark;
    uint32_t stamp;
    double longestEdge;          // squared
    HullCell* neighbours[4];     // null on the convex hull
    HullFace faces[4];
    double faceShare[4];         // share of each face in the total face area
    double centroid[3];
    double quality;
};

// Per input point: coordinates, number of kept cells using it, interior flag
// (1 while the point lies on no boundary face).
struct HullPointInfo {
    double xyz[3];
    int32_t cellCount;
    uint8_t interior;
};

inline constexpr int kHullMaxNeighbours = 128;

// Builds the decomposition of points (n triples) and answers each point's
// input indices per cell; points equal to an earlier point belong to no cell.
// Ties of coplanar and cospherical points are broken by a fixed rule, so a
// grid gives a decomposition that fills its hull.
std::vector<std::vector<int32_t>> HullDelaunayCells(const double* points, int32_t n);

class GamutHull {
public:
    GamutHull() { Reset(); }

    // Frees everything and restores the defaults.
    void Reset();
    // Decomposes, links, prunes. 20003 when n < 1, points is null or a
    // coordinate is not finite or beyond kPointSetLimit in size (nothing is
    // built then); 21002 when memory runs out.
    StatusCode Build(const double* points, int32_t n);
    // The cell containing q, walking from start (else the current cell, else
    // the first); null outside the hull. Sets the current cell and the
    // outside flag (0 in a kept cell, 1 in a removed cell, 2 outside).
    HullCell* LocateCell(const double* q, HullCell* start = nullptr);
    // The boundary face hit nearest to a on the line a -> b; found is 1 once a
    // hit lies between a and b. Answers the code of the last face test.
    int IntersectBoundary(const double* a, const double* b, double* hit, int* found);
    // The natural neighbours of q (at most kHullMaxNeighbours indices).
    StatusCode FindNeighbours(const double* q, int32_t* indices, int32_t* count);

    // Face test of the line a -> b: 0 no hit, 1 inside the face, 2 on an edge,
    // 3 at a corner; the hit point and its position along a -> b.
    static int TestFace(const HullFace& face, const double* a, const double* b, double* hit, double* position);

    // Pruning parameters.
    double sideUpperLimit;
    double concavitySideLimit;
    double volumeLimit;
    double faceSurfaceLimit;
    uint8_t handleConcave;

    std::vector<HullCell> cells;
    std::vector<HullFace> allBoundaryFaces;
    std::vector<HullFace> boundaryFaces;
    int32_t boundaryFaceCount;
    std::vector<HullPointInfo> points;
    std::vector<int32_t> surfaceIndices;
    std::vector<double> surfacePoints;  // three per surface vertex
    double edgePercentile;
    double spacing;
    double workingSideLimit;

    HullCell* currentCell;
    const HullFace* currentFace;
    int outsideFlag;
    uint32_t stamp;

private:
    // Forgets the cells, faces, points and walk of the last build.
    void ClearBuilt();
    void SetUpCells(const std::vector<std::vector<int32_t>>& quads);
    void LinkCells();
    void CollectHull();
    void Prune();
    bool RemoveCell(const HullCell& cell) const;
    void CollectBoundary();
    void FindSurfaceVertices();

    // What the location walk reads of each cell, packed so that a step
    // touches few cache lines: the centroid, the neighbours' indices and per
    // face its normal with the centroid's distance term (p0 - centroid).n;
    // beside it the rest of each face's test. Built with the cells.
    struct alignas(64) WalkCell {
        double centroid[3];
        int32_t next[4];  // -1 on the convex hull
        struct {
            double n[3];
            double towardP0;
        } faces[4];
    };
    struct WalkFace {
        double p0[3], u[3], v[3];
    };
    void IndexWalk();
    HullCell* WalkPacked(const double* q, size_t from);
    std::vector<WalkCell> walkCells_;
    std::vector<WalkFace> walkFaces_;

    // Scratch of the neighbour search.
    std::vector<int32_t> order_;
    std::vector<int32_t> kept_;
    std::vector<double> distances_;
};
