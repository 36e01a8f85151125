// Reducing a data set to the convex hull of its colours in the plane of two
// channels by gift wrapping with a pseudo-angle on integer steps. Colours
// move between patches; the patch records stay where they are.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/DataSet/DataSetUtilities.h"

namespace {

// 0..360 from the direction of (dX, dY), both truncated toward zero.
double PseudoAngle(const double* from, const double* to, int32_t cx, int32_t cy)
{
    // Offsets smaller than 1 in both channels truncate to no direction and give angle 0. The
    // wrapping loop never accepts that, since its previous angle starts at 0, so near-coincident
    // colours are passed over.
    const double dX = std::trunc(to[cx] - from[cx]);
    const double dY = std::trunc(to[cy] - from[cy]);
    const double s = std::abs(dX) + std::abs(dY);
    const double e = s == 0 ? 0.0 : dY / s;
    // Each quarter turn is worth 90 without trigonometry: (1, 0) gives 0, (-1, 1) has e = 0.5 and
    // gives 135, (0, -1) has e = -1 and gives 270.
    if (dX < 0) return (2 - e) * 90;
    if (dY < 0) return (4 + e) * 90;
    return e * 90;
}

double PlaneDistance(const double* a, const double* b, int32_t cx, int32_t cy)
{
    const double dx = a[cx] - b[cx], dy = a[cy] - b[cy];
    return dx * dx + dy * dy;
}

void SwapColours(ColorDataSet* set, int32_t i, int32_t j, std::vector<int32_t>& origin)
{
    if (i == j) return;
    double* a = DataSetPatchValues(set, i);
    double* b = DataSetPatchValues(set, j);
    for (int c = 0; c < set->channelCount; ++c) std::swap(a[c], b[c]);
    // The origin entries move with the colours, so origin[k] still names the patch that slot k's
    // colour came from.
    std::swap(origin[size_t(i)], origin[size_t(j)]);
}

}  // namespace

StatusCode DataSetConvexHull2D(ColorDataSet* set, int32_t channelX, int32_t channelY)
{
    return DataSetConvexHull2DTraced(set, channelX, channelY, nullptr);
}

StatusCode DataSetConvexHull2DTraced(ColorDataSet* set, int32_t channelX, int32_t channelY,
                                     std::vector<int32_t>* traced)
{
    if (set == nullptr) return kStatusOk;
    if (channelX < 0 || channelY < 0 || channelX >= set->channelCount || channelY >= set->channelCount)
        return kStatusColorIllegalArgument;
    const int32_t n = set->patchCount;
    if (n == 0) return kStatusOk;
    StatusCode status = DataSetGrow(set, 1);
    if (status != kStatusOk) return status;
    int32_t start = 0;
    for (int32_t i = 1; i < n; ++i) {
        const double* p = DataSetPatchValues(set, i);
        const double* s = DataSetPatchValues(set, start);
        // Lowest channelY wins, then highest channelX, so no colour lies below the start and the
        // angles can be searched upwards from 0.
        if (p[channelY] < s[channelY] || (p[channelY] == s[channelY] && p[channelX] > s[channelX])) start = i;
    }
    // A copy of the start goes to index n, where the wrap can meet it again after the start itself
    // has moved to slot 0. It is never swapped, because reaching it ends the loop.
    status = DataSetAddPatchValues(set, DataSetPatchValues(set, start));
    if (status != kStatusOk) return status;
    std::vector<int32_t> origin(size_t(n) + 1);
    for (int32_t i = 0; i < n; ++i) origin[size_t(i)] = i;
    origin[size_t(n)] = start;
    DataSetClearExtremes(set);
    int32_t hull = start;
    double previous = 0;
    for (int32_t c = 0; c < n; ++c) {
        SwapColours(set, c, hull, origin);
        const double* from = DataSetPatchValues(set, c);
        int32_t next = n;
        double best = 360;
        double bestDistance = 0;
        for (int32_t j = c + 1; j <= n; ++j) {
            const double* to = DataSetPatchValues(set, j);
            const double angle = PseudoAngle(from, to, channelX, channelY);
            // Edge angles must grow strictly from step to step. For the square (10, 0), (10, 10),
            // (0, 10), (0, 0), visited in that order, they are 90, 180 and 270.
            if (angle <= previous || angle > best) continue;
            const double distance = PlaneDistance(from, to, channelX, channelY);
            // Among equal angles the farthest colour wins, so colours in the middle of a straight
            // edge are left out of the hull.
            if (angle == best && distance <= bestDistance) continue;
            best = angle;
            bestDistance = distance;
            next = j;
        }
        // Either the closing copy won or no angle was left above the previous one, as at (0, 0) in
        // the square, where the copy lies at angle 0. Slots 0 to c then hold the hull in order and
        // the rest is cut off.
        if (next == n) {
            origin.resize(size_t(c) + 1);
            if (traced != nullptr) *traced = std::move(origin);
            return DataSetSetCount(set, c + 1);
        }
        previous = best;
        hull = next;
    }
    return kStatusMathError;
}
