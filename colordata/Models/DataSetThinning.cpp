// Searching and thinning a data set by its own interpolation: the nearest
// patch, patches the rest of the set predicts, and the mixing limit between
// two colours.
#include <algorithm>
#include <utility>
#include <vector>

#include "colordata/DataSet/DataSetInternal.h"
#include "colordata/Models/DataSetInterpolate.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

constexpr double kDuplicateStart = 0.01;
constexpr double kDuplicateEnd = 1.0;
constexpr double kMixResidual = 1.0;
constexpr int kMixSteps = 10;

// One pass from the last patch to the first: each is taken out and put back
// at the end unless the rest predicts it within the threshold.
StatusCode RemovePredictedPatches(ColorDataSet* set, double threshold, std::vector<int32_t>& origin)
{
    for (int32_t i = set->patchCount - 1; i >= 0; --i) {
        double color[kColorValueChannels];
        StatusCode status = DataSetGetColor(set, i, color);
        if (status == kStatusOk) status = DataSetRemovePatch(set, i);
        if (status != kStatusOk) return status;
        const int32_t from = origin[size_t(i)];
        origin.erase(origin.begin() + i);
        // Nothing left predicts nothing: the last patch always stays.
        double residual = kNumUnbounded;
        if (set->patchCount > 0) {
            status = DataSetInterpolate(set, nullptr, color, nullptr, nullptr, &residual);
            if (status != kStatusOk) return status;
        }
        if (residual > threshold) {
            status = DataSetAddPatch(set, color);
            if (status != kStatusOk) return status;
            origin.push_back(from);
        }
    }
    return kStatusOk;
}

}  // namespace

StatusCode DataSetFindNearest(const ColorDataSet* set, const double* values, int32_t* index, double* distance)
{
    // An empty set has no nearest patch: -1, never a patch that is not there.
    int32_t best = -1;
    double bestDistance = kNumUnbounded;
    if (set != nullptr && values != nullptr) {
        for (int32_t i = 0; i < set->patchCount; ++i) {
            const double d = NumVecDistanceSquared(std::min<int>(set->channelCount, kColorValueChannels),
                                                   DataSetPatchValues(set, i), values);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    }
    if (index != nullptr) *index = best;
    if (distance != nullptr) *distance = bestDistance;
    return kStatusOk;
}

StatusCode DataSetRemoveNearDuplicates(ColorDataSet* set) { return DataSetRemoveNearDuplicatesTraced(set, nullptr); }

StatusCode DataSetRemoveNearDuplicatesTraced(ColorDataSet* set, std::vector<int32_t>* traced)
{
    if (set == nullptr) return kStatusOk;
    std::vector<int32_t> origin(size_t(set->patchCount));
    for (size_t i = 0; i < origin.size(); ++i) origin[i] = int32_t(i);
    // A pass that fails has taken a patch out and not put it back: the set
    // returns to what it was, so that a failure loses nothing.
    ColorDataSet* kept = DataSetClone(set);
    if (kept == nullptr) return kStatusOutOfMemory;
    double threshold = kDuplicateStart;
    StatusCode status = kStatusOk;
    for (;;) {
        const int32_t before = set->patchCount;
        status = RemovePredictedPatches(set, threshold, origin);
        if (status != kStatusOk) break;
        threshold *= 2;
        if (set->patchCount == before || threshold >= kDuplicateEnd) break;
    }
    if (status != kStatusOk) {
        const StatusCode restored = DataSetCopy(kept, set);
        if (restored != kStatusOk) status = restored;
    } else if (traced != nullptr) {
        *traced = std::move(origin);
    }
    DataSetFree(kept);
    return status;
}

StatusCode DataSetFindMixLimit(const ColorDataSet* set, const double* a, const double* b, double* outDestination,
                               double* outResidual)
{
    if (set == nullptr || a == nullptr || b == nullptr) return kStatusCancelled;
    if (set->channelCount > kColorValueChannels) return kStatusMathDimMismatch;
    double lo = 0, hi = 1, residual = 0;
    for (int step = 0; step < kMixSteps; ++step) {
        const double m = (lo + hi) / 2;
        double mix[kColorValueChannels] = {};
        NumVecCombine(set->channelCount, 1 - m, a, m, b, mix);
        const StatusCode status = DataSetInterpolate(set, set, mix, outDestination, nullptr, &residual);
        if (status != kStatusOk) return status;
        if (residual < kMixResidual) hi = m;
        else lo = m;
    }
    if (hi == 1.0) return kStatusMathNoConvergence;
    if (outResidual != nullptr) *outResidual = residual;
    return kStatusOk;
}
