// Fuzz target for the gamut hull: arbitrary point clouds (duplicates, points
// on a common plane or sphere, huge and tiny values, not-finite ones) are
// built with and without pruning; every point and a few probes are located,
// crossed with segments and given neighbours, and the points fill a hue table.
// A finite cloud the hull refuses as too large is still decomposed, so that
// the exact predicates meet coordinates of every size.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzPointInput.h"
#include "gamut/Hull/GamutHull.h"
#include "gamut/Hull/HueTable.h"

namespace {

constexpr int kMaxPoints = 150;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t* end = data + size;
    const uint8_t flags = *data++;
    std::vector<double> values;
    while (data < end && values.size() < static_cast<size_t>(kMaxPoints) * 3) values.push_back(NextCoordinate(data, end));
    const int32_t n = static_cast<int32_t>(values.size() / 3);

    GamutHull hull;
    hull.handleConcave = flags & 1;
    if (flags & 2) {
        hull.volumeLimit = 1;
        hull.concavitySideLimit = 0;
        hull.faceSurfaceLimit = 0;
    }
    if (hull.Build(values.data(), n) == kStatusOk) {
        int32_t neighbours[kHullMaxNeighbours];
        int32_t count = 0;
        const double probes[][3] = {{0, 0, 0}, {1e6, -1e6, 3}, {0.5, 0.25, -0.125}, {-4, 4, 4}};
        for (int32_t i = 0; i < n; ++i) {
            const double* p = &values[static_cast<size_t>(i) * 3];
            const double* q = probes[i % 4];
            hull.LocateCell(p);
            hull.FindNeighbours(p, neighbours, &count);
            double hit[3];
            int found = 0;
            hull.IntersectBoundary(q, p, hit, &found);
            hull.FindNeighbours(q, neighbours, &count);
        }
    } else if (n > 0 && std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
        HullDelaunayCells(values.data(), n);
    }
    std::vector<double> l(static_cast<size_t>(n)), m(l.size()), h(l.size());
    for (int32_t i = 0; i < n; ++i) {
        l[i] = values[static_cast<size_t>(i) * 3];
        m[i] = values[static_cast<size_t>(i) * 3 + 1];
        h[i] = values[static_cast<size_t>(i) * 3 + 2];
    }
    HueTable table;
    if (table.Fill(l.data(), m.data(), h.data(), n, kColorJMh2) == kStatusOk) {
        for (int32_t i = 0; i < n; ++i) table.Lightness(h[i] * 3.5);
    }
    return 0;
}
