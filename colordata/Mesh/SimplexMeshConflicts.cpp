// The spheres waiting for the patches that lie in them.
#include "colordata/Mesh/SimplexMeshConflicts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "colordata/Mesh/SimplexMeshInternal.h"
#include "foundation/Numerics/Matrices/NumVector.h"

void SimplexConflicts::Init(const SimplexMesh* mesh)
{
    mesh_ = mesh;
    dimension_ = mesh->dimension;
    members_.clear();
    centres_.clear();
    radiusSquared_.clear();
    current_.clear();
    fresh_.clear();
    unused_.clear();
}

void SimplexConflicts::Index(const std::vector<bool>& inserted)
{
    const int d = dimension_;
    const int n = mesh_->dataSet->patchCount;
    toCome_.assign(inserted.begin(), inserted.end());
    order_.clear();
    leafOf_.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i)
        if (toCome_[static_cast<size_t>(i)]) order_.push_back(i);
    nodes_.clear();
    box_.clear();
    Split(0, static_cast<int>(order_.size()), -1);
    ordered_.resize(order_.size() * static_cast<size_t>(d));
    for (size_t j = 0; j < order_.size(); ++j)
        std::copy_n(SimplexPatchColour(mesh_, order_[j]), d, &ordered_[j * static_cast<size_t>(d)]);
    waiting_.assign(static_cast<size_t>(n), {});
    Placed(-1);
}

// A node over order_[first .. last - 1], halved along its widest axis down to
// leaves of at most eight patches.
int SimplexConflicts::Split(int first, int last, int parent)
{
    constexpr int kLeafSize = 8;
    const int d = dimension_;
    const int node = static_cast<int>(nodes_.size());
    nodes_.push_back({first, last, -1, -1, parent, INT32_MAX});
    box_.resize(box_.size() + static_cast<size_t>(d), HUGE_VAL);
    box_.resize(box_.size() + static_cast<size_t>(d), -HUGE_VAL);
    double* low = &box_[static_cast<size_t>(node * 2 * d)];
    double* high = low + d;
    int next = INT32_MAX;
    for (int j = first; j < last; ++j) {
        const int patch = order_[static_cast<size_t>(j)];
        const double* x = SimplexPatchColour(mesh_, patch);
        next = std::min(next, patch);
        for (int k = 0; k < d; ++k) {
            low[k] = std::min(low[k], x[k]);
            high[k] = std::max(high[k], x[k]);
        }
    }
    nodes_[static_cast<size_t>(node)].next = next;
    if (last - first <= kLeafSize) {
        for (int j = first; j < last; ++j) leafOf_[static_cast<size_t>(order_[static_cast<size_t>(j)])] = node;
        return node;
    }
    int axis = 0;
    for (int k = 1; k < d; ++k)
        if (high[k] - low[k] > high[axis] - low[axis]) axis = k;
    const int middle = first + (last - first) / 2;
    std::nth_element(order_.begin() + first, order_.begin() + middle, order_.begin() + last, [&](int a, int b) {
        const double va = SimplexPatchColour(mesh_, a)[axis];
        const double vb = SimplexPatchColour(mesh_, b)[axis];
        return va != vb ? va < vb : a < b;
    });
    const int left = Split(first, middle, node);
    const int right = Split(middle, last, node);
    nodes_[static_cast<size_t>(node)].left = left;
    nodes_[static_cast<size_t>(node)].right = right;
    return node;
}

// The patch is in the mesh now: no sphere waits for it any more.
void SimplexConflicts::Inserted(int patch)
{
    if (patch < 0 || !toCome_[static_cast<size_t>(patch)]) return;
    toCome_[static_cast<size_t>(patch)] = false;
    int node = leafOf_[static_cast<size_t>(patch)];
    Node& leaf = nodes_[static_cast<size_t>(node)];
    leaf.next = INT32_MAX;
    for (int j = leaf.first; j < leaf.last; ++j) {
        const int q = order_[static_cast<size_t>(j)];
        if (toCome_[static_cast<size_t>(q)]) leaf.next = std::min(leaf.next, q);
    }
    for (node = leaf.parent; node >= 0; node = nodes_[static_cast<size_t>(node)].parent) {
        Node& inner = nodes_[static_cast<size_t>(node)];
        inner.next = std::min(nodes_[static_cast<size_t>(inner.left)].next, nodes_[static_cast<size_t>(inner.right)].next);
    }
}

void SimplexConflicts::Add(SimplexFacet* const* facets, const double* centre, double radiusSquared)
{
    const auto d = static_cast<size_t>(dimension_);
    uint32_t sphere = 0;
    if (unused_.empty()) {
        sphere = static_cast<uint32_t>(radiusSquared_.size());
        members_.resize(members_.size() + d + 1);
        centres_.resize(centres_.size() + d);
        radiusSquared_.push_back(0.0);
    } else {
        sphere = unused_.back();
        unused_.pop_back();
    }
    for (size_t k = 0; k <= d; ++k) members_[sphere * (d + 1) + k] = {facets[k], facets[k]->serial};
    for (size_t k = 0; k < d; ++k) centres_[sphere * d + k] = centre[k];
    radiusSquared_[sphere] = radiusSquared;
    fresh_.push_back(sphere);
}

// A facet holds a sphere while it is in the mesh with that squared radius on
// a side. (Another sphere of the same radius only makes it a candidate once
// more.)
bool SimplexConflicts::Held(uint32_t sphere) const
{
    const size_t stride = static_cast<size_t>(dimension_) + 1;
    const double r2 = radiusSquared_[sphere];
    for (size_t m = sphere * stride; m < (sphere + 1) * stride; ++m) {
        const SimplexFacet* f = members_[m].facet;
        if (f->serial == members_[m].serial && (f->positive.radiusSquared == r2 || f->negative.radiusSquared == r2))
            return true;
    }
    return false;
}

void SimplexConflicts::Collect(int patch, uint32_t pass, std::vector<SimplexFacet*>& out)
{
    const size_t stride = static_cast<size_t>(dimension_) + 1;
    current_.swap(waiting_[static_cast<size_t>(patch)]);
    for (const uint32_t sphere : current_) {
        const double r2 = radiusSquared_[sphere];
        for (size_t m = sphere * stride; m < (sphere + 1) * stride; ++m) {
            SimplexFacet* f = members_[m].facet;
            if (f->serial != members_[m].serial ||
                (f->positive.radiusSquared != r2 && f->negative.radiusSquared != r2) || f->tested == pass)
                continue;
            f->tested = pass;
            out.push_back(f);
        }
    }
}

void SimplexConflicts::Placed(int patch)
{
    Inserted(patch);
    for (const std::vector<uint32_t>* list : {&current_, &fresh_}) {
        for (const uint32_t sphere : *list) {
            const int next = Held(sphere) ? FirstInside(sphere) : -1;
            if (next >= 0)
                waiting_[static_cast<size_t>(next)].push_back(sphere);
            else
                unused_.push_back(sphere);
        }
    }
    current_.clear();
    fresh_.clear();
}

int SimplexConflicts::FirstInside(uint32_t sphere) const
{
    if (nodes_.empty()) return -1;
    // A colour passes |x - c|^2 < r^2 only if its box does by as much, up to
    // rounding: the box test keeps a node whenever one of its colours may pass.
    const double limit = radiusSquared_[sphere] * (1.0 + 1e-6) + 1e-300;
    // Patches in data-set order often lie near each other: the few that come
    // next are tried first, and the tree only when none of them lies in it.
    const int d = dimension_;
    const double* c = &centres_[static_cast<size_t>(sphere) * static_cast<size_t>(d)];
    const int n = static_cast<int>(toCome_.size());
    const int start = nodes_[0].next;
    for (int q = start; q < n && q < start + 8; ++q)
        if (toCome_[static_cast<size_t>(q)] &&
            NumVecDistanceSquared(d, SimplexPatchColour(mesh_, q), c) < radiusSquared_[sphere])
            return q;
    int best = INT32_MAX;
    Search(0, sphere, limit, best);
    return best == INT32_MAX ? -1 : best;
}

// Lowers best to the first patch to come below the node that lies in the
// sphere, visiting the child with the earlier patch to come first.
void SimplexConflicts::Search(int node, uint32_t sphere, double limit, int& best) const
{
    const Node& at = nodes_[static_cast<size_t>(node)];
    if (at.next >= best) return;
    const int d = dimension_;
    const double* c = &centres_[static_cast<size_t>(sphere) * static_cast<size_t>(d)];
    const double* lo = &box_[static_cast<size_t>(node * 2 * d)];
    const double* hi = lo + d;
    // The centre's distance from the box along each axis (at most one of
    // the two terms is not 0), without branches.
    double gap = 0.0;
    for (int k = 0; k < d; ++k) {
        const double g = std::max(lo[k] - c[k], 0.0) + std::max(c[k] - hi[k], 0.0);
        gap += g * g;
    }
    if (gap > limit) return;
    if (at.left < 0) {
        const double r2 = radiusSquared_[sphere];
        for (int j = at.first; j < at.last; ++j) {
            const int q = order_[static_cast<size_t>(j)];
            if (q >= best || !toCome_[static_cast<size_t>(q)]) continue;
            // NumVecDistanceSquared's sum, on the colours in tree order.
            const double* x = &ordered_[static_cast<size_t>(j) * static_cast<size_t>(d)];
            double distance = 0.0;
            for (int k = 0; k < d; ++k) {
                const double e = x[k] - c[k];
                distance += e * e;
            }
            if (distance < r2) best = q;
        }
        return;
    }
    int a = at.left;
    int b = at.right;
    if (nodes_[static_cast<size_t>(b)].next < nodes_[static_cast<size_t>(a)].next) std::swap(a, b);
    Search(a, sphere, limit, best);
    Search(b, sphere, limit, best);
}
