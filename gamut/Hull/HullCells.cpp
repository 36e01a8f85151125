// From the decomposition to the hull: cell records, their neighbour links, the
// convex hull, the pruning of cells that bridge concave parts of the gamut,
// the boundary of what remains and its surface vertices.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_map>

#include "gamut/Hull/GamutHull.h"

#include "colordata/DataSet/DataSetPoints.h"

namespace {

void Sub(const double* a, const double* b, double* r)
{
    for (int k = 0; k < 3; ++k) r[k] = a[k] - b[k];
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const double* a, const double* b, double* r)
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

double DistanceSquared(const double* a, const double* b)
{
    double d[3];
    Sub(a, b, d);
    return Dot(d, d);
}

// Face opposite `toward` through p0, p1, p2 (input indices i0, i1, i2).
HullFace MakeFace(const double* p0, const double* p1, const double* p2, const double* toward, const int32_t* indices)
{
    HullFace face{};
    std::copy(p0, p0 + 3, face.p0);
    Sub(p1, p0, face.e1);
    Sub(p2, p0, face.e2);
    double n[3];
    Cross(face.e1, face.e2, n);
    const double length = std::sqrt(Dot(n, n));
    // Twice the triangle's area, floored so that the shares computed from it never divide by zero.
    // A face without area keeps a zero normal and zero u and v.
    face.area2 = std::max(length, 1e-6);
    if (length > 0) {
        for (double& c : n) c /= length;
    }
    double toOpposite[3];
    Sub(toward, p0, toOpposite);
    // The normal is turned toward the opposite vertex, so for a face of a cell it points into the
    // cell and n.x + d is positive on the inner side.
    if (Dot(n, toOpposite) < 0) {
        for (double& c : n) c = -c;
    }
    std::copy(n, n + 3, face.plane.n);
    face.plane.d = -Dot(n, p0);
    const double e11 = Dot(face.e1, face.e1);
    const double e22 = Dot(face.e2, face.e2);
    const double e12 = Dot(face.e1, face.e2);
    const double denominator = e11 * e22 - e12 * e12;
    if (denominator > 0) {
        for (int k = 0; k < 3; ++k) {
            // u and v are dual to the edges: u.e1 = 1 and u.e2 = 0, and the reverse for v. For a
            // point x in the plane, (x - p0).u and (x - p0).v are therefore its coordinates along
            // e1 and e2.
            face.u[k] = (e22 * face.e1[k] - e12 * face.e2[k]) / denominator;
            face.v[k] = (e11 * face.e2[k] - e12 * face.e1[k]) / denominator;
        }
    }
    std::copy(indices, indices + 3, face.points);
    // A squared length, like the other edge lengths and side limits here.
    face.longestEdge = std::max({e11, e22, DistanceSquared(p1, p2)});
    return face;
}

uint64_t FaceKey(int32_t a, int32_t b, int32_t c)
{
    std::array<uint64_t, 3> k = {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)};
    // Sorting makes the key independent of the order in which a cell lists the face's points.
    std::sort(k.begin(), k.end());
    // Indices below 2^21 pack exactly; larger clouds only share buckets.
    return (k[0] * 0x9E3779B97F4A7C15ULL) ^ (k[1] << 21) ^ (k[2] << 42) ^ k[1] ^ (k[2] >> 22);
}

}  // namespace

void GamutHull::ClearBuilt()
{
    cells.clear();
    allBoundaryFaces.clear();
    boundaryFaces.clear();
    boundaryFaceCount = 0;
    points.clear();
    surfaceIndices.clear();
    surfacePoints.clear();
    // These would otherwise outlive the cells and faces just cleared.
    currentCell = nullptr;
    currentFace = nullptr;
    outsideFlag = 0;
    walkCells_.clear();
    walkFaces_.clear();
}

void GamutHull::Reset()
{
    // Side limits are compared with squared lengths: 400 stands for an edge of 20 and 64 for an
    // edge of 8.
    sideUpperLimit = 400;
    concavitySideLimit = 64;
    volumeLimit = 0.1;
    faceSurfaceLimit = 0.25;
    handleConcave = 1;
    ClearBuilt();
    cells.shrink_to_fit();
    edgePercentile = 0;
    spacing = 0;
    workingSideLimit = 0;
    stamp = 0;
    order_.clear();
    kept_.clear();
    distances_.clear();
}

StatusCode GamutHull::Build(const double* xyz, int32_t n)
{
    // A refused cloud leaves nothing of an earlier build.
    ClearBuilt();
    if (xyz == nullptr || n < 1) return kStatusIllegalArgument;
    // Without finite coordinates no conflict test is defined, and beyond the
    // point-set limit the faces' dual vectors and the cells' qualities
    // overflow.
    if (!PointValuesUsable(xyz, static_cast<size_t>(n) * 3)) return kStatusIllegalArgument;
    try {
        points.assign(static_cast<size_t>(n), HullPointInfo{});
        for (int32_t i = 0; i < n; ++i) {
            std::copy(xyz + 3 * static_cast<size_t>(i), xyz + 3 * static_cast<size_t>(i) + 3, points[i].xyz);
            // Every point starts as interior; CollectHull and Prune clear the flag for points that
            // come to lie on an exposed cell.
            points[i].interior = 1;
        }
        // The order matters: linking needs the faces, the hull needs the links, pruning needs the
        // cell counts from CollectHull, and the surface vertices need the final boundary. Fewer
        // than four points, or points all in one plane, give no cells; the build still succeeds,
        // with empty faces and surface.
        SetUpCells(HullDelaunayCells(xyz, n));
        LinkCells();
        CollectHull();
        if (handleConcave) Prune();
        CollectBoundary();
        FindSurfaceVertices();
        IndexWalk();
    } catch (const std::bad_alloc&) {
        ClearBuilt();
        return kStatusOutOfMemory;
    }
    return kStatusOk;
}

void GamutHull::SetUpCells(const std::vector<std::vector<int32_t>>& quads)
{
    cells.assign(quads.size(), HullCell{});
    for (size_t c = 0; c < quads.size(); ++c) {
        HullCell& cell = cells[c];
        std::copy(quads[c].begin(), quads[c].end(), cell.points);
        const double* p[4];
        for (int i = 0; i < 4; ++i) p[i] = points[cell.points[i]].xyz;
        double total = 0;
        for (int i = 0; i < 4; ++i) {
            const double* q[3];
            int32_t indices[3];
            int k = 0;
            for (int m = 0; m < 4; ++m) {
                if (m == i) continue;
                q[k] = p[m];
                indices[k++] = cell.points[m];
            }
            // Face i leaves out point i and lies opposite it. The neighbour links, face shares and
            // walk records all use this numbering.
            cell.faces[i] = MakeFace(q[0], q[1], q[2], p[i], indices);
            total += cell.faces[i].area2;
        }
        for (int i = 0; i < 4; ++i) cell.faceShare[i] = cell.faces[i].area2 / total;
        for (int k = 0; k < 3; ++k) cell.centroid[k] = (p[0][k] + p[1][k] + p[2][k] + p[3][k]) / 4;
        cell.kept = 1;
        double e[3][3];
        for (int i = 0; i < 3; ++i) Sub(p[i + 1], p[0], e[i]);
        double c12[3];
        Cross(e[1], e[2], c12);
        const double v6 = Dot(e[0], c12);
        // total / 4 is the mean doubled face area, and its power 1.5 scales like a volume, so
        // quality does not depend on the cell's size until the floor of 1e-6 applies. A flat cell
        // gets 0. A regular cell of edge 1 has a mean of 0.866, regular = 0.1425 and |v6 / 8| =
        // 0.0884, hence quality 0.62; volumeLimit is measured on this scale.
        const double regular = std::pow(total / 4, 1.5) / (4 * std::sqrt(2.0));
        cell.quality = std::fabs(v6 / 8) / std::max(regular, 1e-6);
    }
}

void GamutHull::LinkCells()
{
    // Cells sharing three points are neighbours across the face opposite the
    // fourth; a hash of the sorted face triples finds the pairs.
    std::unordered_multimap<uint64_t, std::pair<int32_t, int>> open;
    open.reserve(cells.size() * 2);
    for (size_t c = 0; c < cells.size(); ++c) {
        HullCell& cell = cells[c];
        for (int i = 0; i < 4; ++i) {
            const int32_t* f = cell.faces[i].points;
            const uint64_t key = FaceKey(f[0], f[1], f[2]);
            bool linked = false;
            auto range = open.equal_range(key);
            for (auto it = range.first; it != range.second; ++it) {
                HullCell& other = cells[static_cast<size_t>(it->second.first)];
                const int32_t* g = other.faces[it->second.second].points;
                // Different triples can share a key, so the points themselves are compared before
                // linking.
                std::array<int32_t, 3> a = {f[0], f[1], f[2]};
                std::array<int32_t, 3> b = {g[0], g[1], g[2]};
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                if (a != b) continue;
                // The links are raw pointers into cells, so the vector must not be resized or
                // reordered after this.
                cell.neighbours[i] = &other;
                other.neighbours[it->second.second] = &cell;
                open.erase(it);
                linked = true;
                break;
            }
            if (!linked) open.emplace(key, std::make_pair(static_cast<int32_t>(c), i));
        }
    }
}

void GamutHull::CollectHull()
{
    for (HullCell& cell : cells) {
        for (int i = 0; i < 4; ++i) {
            // Counted before the neighbour test, so that cellCount covers all cells using the
            // point and not only those on the hull. Prune counts it down again.
            ++points[cell.points[i]].cellCount;
            if (cell.neighbours[i] != nullptr) continue;
            allBoundaryFaces.push_back(cell.faces[i]);
            for (int32_t p : cell.faces[i].points) points[p].interior = 0;
        }
    }
}

void GamutHull::Prune()
{
    std::vector<double> edges;
    edges.reserve(cells.size() * 6);
    // Squared distance from each point to its closest partner along a cell edge. Points that
    // belong to no cell, such as repeated ones, stay infinite and are skipped below.
    std::vector<double> nearest(points.size(), std::numeric_limits<double>::infinity());
    for (HullCell& cell : cells) {
        cell.longestEdge = 0;
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                const double e = DistanceSquared(points[cell.points[i]].xyz, points[cell.points[j]].xyz);
                edges.push_back(e);
                cell.longestEdge = std::max(cell.longestEdge, e);
                nearest[cell.points[i]] = std::min(nearest[cell.points[i]], e);
                nearest[cell.points[j]] = std::min(nearest[cell.points[j]], e);
            }
        }
    }
    double largest = 0;
    for (double d : nearest)
        if (std::isfinite(d)) largest = std::max(largest, d);
    // Also squared: a widest gap above 100 units is replaced by one of 10, so that a stray point
    // cannot lift the side limit without bound.
    if (largest > 1e4) largest = 100;
    spacing = 0.9999 * largest;
    if (!edges.empty()) {
        // An edge is listed once for each cell that has it, so shared edges weigh more. With a
        // single cell, 0.85 * 6 = 5.1 picks index 5, the longest edge.
        const size_t at = std::min(edges.size() - 1, static_cast<size_t>(0.85 * static_cast<double>(edges.size())));
        std::nth_element(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(at), edges.end());
        edgePercentile = edges[at];
    }
    // The factor 6.25 is 2.5 squared: edges up to 2.5 times the 85th percentile length stay within
    // the limit. The limit only grows here; Reset puts 400 back.
    sideUpperLimit = std::max({sideUpperLimit, spacing, 6.25 * edgePercentile});
    volumeLimit = std::clamp(volumeLimit, 0.0, 1.0);
    workingSideLimit = sideUpperLimit;
    for (HullCell& cell : cells) cell.removalMark = 0;

    bool everMarked = false;
    // Each round can peel one more layer, since removing cells exposes the faces of those behind
    // them; 15 rounds bound the depth.
    for (int round = 0; round < 15; ++round) {
        for (HullCell& cell : cells) {
            if (!cell.kept) continue;
            int keptNeighbours = 0;
            for (HullCell* nb : cell.neighbours)
                if (nb != nullptr && nb->kept) ++keptNeighbours;
            // A cell enclosed by kept cells has no exposed face and cannot go yet.
            if (keptNeighbours == 4) continue;
            bool shared = false;
            for (int32_t p : cell.points)
                if (points[p].cellCount > 1) shared = true;
            // A cell none of whose points belongs to another remaining cell stays, so a lone
            // tetrahedron is never pruned away.
            if (!shared || cell.removalMark || !RemoveCell(cell)) continue;
            cell.removalMark = 1;
            everMarked = true;
            for (int32_t p : cell.points) {
                --points[p].cellCount;
                points[p].interior = 0;
            }
        }
        // kept changes only after the whole pass, so a removal does not expose neighbours to cells
        // visited later in the same round.
        for (HullCell& cell : cells)
            if (cell.removalMark) cell.kept = 0;
        if (!everMarked) break;
    }
}

bool GamutHull::RemoveCell(const HullCell& cell) const
{
    // A face is open when nothing kept lies behind it. Both removal tests look only at open faces,
    // so pruning works inward from the outside.
    auto open = [&cell](int i) { return cell.neighbours[i] == nullptr || !cell.neighbours[i]->kept; };
    const double c = cell.longestEdge;
    // First test: an overlong edge on an open face is enough, whatever the cell's shape. The check
    // on the cell's own longest edge merely saves the loop.
    if (c > workingSideLimit) {
        for (int i = 0; i < 4; ++i)
            if (open(i) && cell.faces[i].longestEdge > workingSideLimit) return true;
    }
    if (c <= concavitySideLimit) return false;
    const double quality = std::clamp(cell.quality, 0.0, 1.0);
    if (quality >= volumeLimit) return false;
    double g = faceSurfaceLimit;
    // Flatter cells go more easily: with faceSurfaceLimit at 0.25, quality 0.04 lowers the share
    // limit to 0.2, and quality 0.02 would give 0.1 but is held at 0.15. At 0.05 the formula meets
    // the plain limit, so there is no jump.
    if (quality < 0.05) g = std::max(quality * faceSurfaceLimit * 20, 0.15);
    for (int i = 0; i < 4; ++i)
        if (open(i) && cell.faceShare[i] > g) return true;
    return false;
}

void GamutHull::CollectBoundary()
{
    for (const HullCell& cell : cells) {
        if (!cell.kept) continue;
        // The face is taken from the kept cell, so its normal points into the remaining volume.
        // Without pruning the result equals allBoundaryFaces.
        for (int i = 0; i < 4; ++i)
            if (cell.neighbours[i] == nullptr || !cell.neighbours[i]->kept) boundaryFaces.push_back(cell.faces[i]);
    }
    boundaryFaceCount = static_cast<int32_t>(boundaryFaces.size());
}

void GamutHull::FindSurfaceVertices()
{
    std::vector<uint8_t> seen(points.size(), 0);
    for (const HullFace& face : boundaryFaces)
        for (int32_t p : face.points) seen[p] = 1;
    for (size_t p = 0; p < points.size(); ++p) {
        if (!seen[p]) continue;
        const double* a = points[p].xyz;
        const double b[3] = {a[0] + 100, a[1], a[2]};
        bool hidden = false;
        for (const HullFace& face : boundaryFaces) {
            const int32_t index = static_cast<int32_t>(p);
            // Faces that contain the vertex touch the line at its start and would hide every
            // vertex.
            if (face.points[0] == index || face.points[1] == index || face.points[2] == index) continue;
            double hit[3];
            double position = 0;
            // One other boundary face reported on the line, which runs 100 units up the first
            // coordinate, is enough to drop the vertex.
            if (TestFace(face, a, b, hit, &position) != 0) {
                hidden = true;
                break;
            }
        }
        if (hidden) continue;
        surfaceIndices.push_back(static_cast<int32_t>(p));
        surfacePoints.insert(surfacePoints.end(), a, a + 3);
    }
}

void GamutHull::IndexWalk()
{
    walkCells_.resize(cells.size());
    walkFaces_.resize(cells.size() * 4);
    for (size_t c = 0; c < cells.size(); ++c) {
        const HullCell& cell = cells[c];
        WalkCell& walk = walkCells_[c];
        std::copy(cell.centroid, cell.centroid + 3, walk.centroid);
        for (int i = 0; i < 4; ++i) {
            const HullFace& face = cell.faces[i];
            // Pointers become cell indices, with -1 outside the hull. Pruned cells are linked like
            // the others, since kept is not consulted here.
            walk.next[i] = cell.neighbours[i] != nullptr ? static_cast<int32_t>(cell.neighbours[i] - cells.data()) : -1;
            std::copy(face.plane.n, face.plane.n + 3, walk.faces[i].n);
            // As the face test computes it for a line from the centroid.
            double toP0[3];
            Sub(face.p0, cell.centroid, toP0);
            // With the normal pointing inward this is minus the centroid's distance to the face.
            walk.faces[i].towardP0 = Dot(toP0, face.plane.n);
            // The four records of cell c start at c * 4, in the same face order as walk.faces.
            WalkFace& rest = walkFaces_[c * 4 + static_cast<size_t>(i)];
            std::copy(face.p0, face.p0 + 3, rest.p0);
            std::copy(face.u, face.u + 3, rest.u);
            std::copy(face.v, face.v + 3, rest.v);
        }
    }
}
