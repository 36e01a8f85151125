// The target check: plausibility colour by colour, then the convex hull of
// the target's colours in CIELAB (the boundary facets of their simplex mesh):
// mid grey must lie on the inner side of every hull facet, at least the
// margin away from its plane. Colours that span no volume build no mesh.
#include "gamut/GamutTarget.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "colordata/DataSet/DataSetPoints.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colordata/Mesh/SimplexMesh.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorPlausible.h"

namespace {

struct SetFree {
    void operator()(ColorDataSet* set) const { DataSetFree(set); }
};
struct MeshFree {
    void operator()(SimplexMesh* mesh) const { SimplexMeshFree(mesh); }
};

// Whether the point lies inside every hull facet of the mesh by the margin.
bool InsideByMargin(const SimplexMesh* mesh, const double* point, double margin)
{
    bool anyHullFacet = false;
    for (const SimplexFacet* facet = mesh->facets; facet != nullptr; facet = facet->next) {
        const bool outsideNegative = facet->negative.apex < 0;
        const bool outsidePositive = facet->positive.apex < 0;
        if (!outsideNegative && !outsidePositive) continue;
        if (outsideNegative && outsidePositive) return false;
        anyHullFacet = true;
        double length = 0.0;
        double along = 0.0;
        for (int c = 0; c < 3; ++c) {
            length += facet->normal[c] * facet->normal[c];
            along += facet->normal[c] * point[c];
        }
        length = std::sqrt(length);
        if (!(length > 0.0)) return false;
        double inside = (along - facet->offset) / length;
        if (outsidePositive) inside = -inside;
        if (!(inside >= margin)) return false;
    }
    return anyHullFacet;
}

}  // namespace

StatusCode GamutCheckTarget(const ColorDataSet* gamut)
{
    if (gamut == nullptr || DataSetCheckPoints(gamut) != kStatusOk) return kStatusIllegalArgument;
    const int32_t count = DataSetGetCount(gamut);
    std::unique_ptr<ColorDataSet, SetFree> lab(DataSetCreate(kColorLab, 0, 0));
    if (lab == nullptr || DataSetGrow(lab.get(), count) != kStatusOk) return kStatusOutOfMemory;
    double darkest = HUGE_VAL;
    double lightest = -HUGE_VAL;
    for (int32_t i = 0; i < count; ++i) {
        ColorValue colour{};
        double values[kColorValueChannels] = {};
        if (DataSetGetColorValue(gamut, i, &colour) != kStatusOk || !ColorIsPlausible(colour.type, colour.values) ||
            ColorConvert(colour.type, colour, kColorLab, values) != kStatusOk)
            return kStatusGamutTargetUnusable;
        const StatusCode added = DataSetAddPatch(lab.get(), values);
        if (added != kStatusOk) return added;
        darkest = std::min(darkest, values[0]);
        lightest = std::max(lightest, values[0]);
    }
    SimplexMesh* built = nullptr;
    // Too few colours, or colours on a plane or a line, give no mesh.
    if (SimplexMeshBuild(lab.get(), &built, 0.1, kSimplexHullWide) != kStatusOk &&
        SimplexMeshBuild(lab.get(), &built, 0.1, kSimplexDelaunay) != kStatusOk)
        return kStatusGamutTargetUnusable;
    std::unique_ptr<SimplexMesh, MeshFree> mesh(built);
    const double grey[3] = {(darkest + lightest) / 2.0, 0.0, 0.0};
    return InsideByMargin(mesh.get(), grey, kGamutTargetGreyMargin) ? kStatusOk : kStatusGamutTargetUnusable;
}
