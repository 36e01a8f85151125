// The grid of circumspheres that lets an insertion find the facets it may be
// in conflict with.
#include "colordata/Mesh/SimplexMeshGrid.h"

#include <algorithm>
#include <cmath>

#include "colordata/Mesh/SimplexMeshInternal.h"

namespace {

constexpr long kMaxCells = 1L << 18;

}  // namespace

void SimplexSphereGrid::Init(const SimplexMesh* mesh)
{
    dimension_ = mesh->dimension;
    const int d = dimension_;
    const int n = mesh->dataSet->patchCount;
    double high[kSimplexMaxDimension];
    std::fill_n(low_, d, HUGE_VAL);
    std::fill_n(high, d, -HUGE_VAL);
    int finite = 0;
    for (int i = 0; i < n; ++i) {
        const double* x = SimplexPatchColour(mesh, i);
        if (!Covers(x)) continue;
        ++finite;
        for (int k = 0; k < d; ++k) {
            low_[k] = std::min(low_[k], x[k]);
            high[k] = std::max(high[k], x[k]);
        }
    }
    steps_ = std::max(1, static_cast<int>(std::pow(finite / 4.0, 1.0 / d)));
    while (steps_ > 1 && std::pow(static_cast<double>(steps_), d) > static_cast<double>(kMaxCells)) --steps_;
    long cells = 1;
    for (int k = 0; k < d; ++k) {
        cells *= steps_;
        // A flat or unbounded extent puts every colour in the axis' first cell.
        const double extent = high[k] - low_[k];
        scale_[k] = finite > 0 && extent > 0 && std::isfinite(extent) ? steps_ / extent : 0.0;
        if (scale_[k] == 0.0) low_[k] = 0.0;
    }
    wideLimit_ = std::max(8L, cells / 4);
    cells_.assign(static_cast<size_t>(cells), {});
    wide_.clear();
}

bool SimplexSphereGrid::Covers(const double* x) const
{
    for (int k = 0; k < dimension_; ++k)
        if (!std::isfinite(x[k])) return false;
    return true;
}

// Non-decreasing in v (each floating step is), so a bounding interval's end
// cells enclose the cell of every colour within it.
int SimplexSphereGrid::CellOf(int axis, double v) const
{
    if (scale_[axis] == 0.0) return 0;
    const double t = (v - low_[axis]) * scale_[axis];
    if (!(t >= 0.0)) return 0;
    if (t >= steps_) return steps_ - 1;
    return static_cast<int>(t);
}

void SimplexSphereGrid::Add(SimplexFacet* facet, const SimplexSide& side)
{
    const int d = dimension_;
    const SimplexFacetRef ref{facet, facet->serial};
    bool finite = std::isfinite(side.radiusSquared);
    for (int k = 0; k < d; ++k) finite = finite && std::isfinite(side.centre[k]);
    if (!finite) {
        wide_.push_back(ref);
        return;
    }
    // A colour passes the conflict test |x - c|^2 < r^2 (summed in floating
    // point) only within r of c on every axis, up to rounding; the margin
    // covers that rounding, squares that underflow and the rounding of the
    // interval's ends.
    const double r = std::sqrt(side.radiusSquared);
    int first[kSimplexMaxDimension];
    int last[kSimplexMaxDimension];
    long count = 1;
    for (int k = 0; k < d; ++k) {
        const double c = side.centre[k];
        const double w = r * (1.0 + 1e-9) + 1e-9 * std::fabs(c) + 1e-150;
        first[k] = CellOf(k, c - w);
        last[k] = CellOf(k, c + w);
        count *= last[k] - first[k] + 1;
    }
    if (count > wideLimit_) {
        wide_.push_back(ref);
        return;
    }
    int at[kSimplexMaxDimension];
    std::copy_n(first, d, at);
    for (;;) {
        long index = 0;
        for (int k = d - 1; k >= 0; --k) index = index * steps_ + at[k];
        cells_[static_cast<size_t>(index)].push_back(ref);
        int k = 0;
        while (k < d && at[k] == last[k]) {
            at[k] = first[k];
            ++k;
        }
        if (k == d) break;
        ++at[k];
    }
}

void SimplexSphereGrid::Collect(const double* x, uint32_t pass, std::vector<SimplexFacet*>& out)
{
    long index = 0;
    for (int k = dimension_ - 1; k >= 0; --k) index = index * steps_ + CellOf(k, x[k]);
    SimplexCollectRefs(cells_[static_cast<size_t>(index)], pass, out);
    SimplexCollectRefs(wide_, pass, out);
}

void SimplexCollectRefs(std::vector<SimplexFacetRef>& refs, uint32_t pass, std::vector<SimplexFacet*>& out)
{
    size_t kept = 0;
    for (const SimplexFacetRef& ref : refs) {
        if (ref.facet->serial != ref.serial) continue;
        refs[kept++] = ref;
        if (ref.facet->tested == pass) continue;
        ref.facet->tested = pass;
        out.push_back(ref.facet);
    }
    refs.resize(kept);
}
