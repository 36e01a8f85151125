// Pattern search: per coordinate try -step then +step and keep the first
// strict improvement; halve the step when nothing moved. The trial point is
// sized to the dimension.
#include "foundation/Numerics/Fitting/NumPatternSearch.h"

#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Matrices/NumVector.h"

namespace {

// Minimises a callback objective by moving one coordinate at a time. An outer loop restarts the
// step-halving run from the full start step until a run leaves the point exactly as it was. Within
// a run, each trial overwrites the point only on a strict improvement. The start point and each
// trial are projected before the objective is evaluated.
constexpr int kMaxPasses = 5000;
constexpr int kMaxOuterIterations = 50;

void Project(NumProjection projection, double* point, void* user)
{
    if (projection) projection(point, user);
}

// Tries both directions of one coordinate; true when the point moved.
bool TryCoordinate(NumObjective objective, NumProjection projection, double* point, double* trial, int n, int j,
                   double step, double& best, void* user)
{
    for (double sign : {-1.0, 1.0}) {
        NumVecCopy(n, point, trial);
        trial[j] = point[j] + sign * step;
        Project(projection, trial, user);
        double value = objective(trial, user);
        if (value < best) {
            // The whole trial is copied back, since the projection may have changed other
            // coordinates than j.
            NumVecCopy(n, trial, point);
            best = value;
            return true;
        }
    }
    return false;
}

}  // namespace

StatusCode NumPatternSearchPass(NumObjective objective, NumProjection projection, double* point, double startStep,
                                double minStep, const int* mask, void* user, int n)
{
    NumScratch<10> trial(n > 0 ? n : 0);
    if (!trial.ok()) return kStatusOutOfMemory;
    double step = startStep;
    Project(projection, point, user);
    int passes = 0;
    while (step >= minStep) {
        double best = objective(point, user);
        bool moved = false;
        for (int j = 0; j < n; ++j) {
            if (mask && mask[j] == 0) continue;
            if (TryCoordinate(objective, projection, point, trial.data(), n, j, step, best, user)) moved = true;
        }
        // With startStep 1 and minStep 0.25, passes without a move use steps 1, 0.5 and 0.25;
        // 0.125 then ends the run. A minStep of 0 would let only the pass limit end it.
        if (!moved) step /= 2;
        if (passes > kMaxPasses) return kStatusMathNoConvergence;
        ++passes;
    }
    return kStatusOk;
}

StatusCode NumMinimizePattern(NumObjective objective, NumProjection projection, void* user, int n, double* point,
                              double startStep, double minStep, const int* mask)
{
    NumScratch<10> saved(n > 0 ? n : 0);
    if (!saved.ok()) return kStatusOutOfMemory;
    for (int outer = 0;; ++outer) {
        NumVecCopy(n, point, saved.data());
        StatusCode status = NumPatternSearchPass(objective, projection, point, startStep, minStep, mask, user, n);
        bool unchanged = true;
        for (int i = 0; i < n; ++i)
            if (!(point[i] == saved[static_cast<size_t>(i)])) unchanged = false;
        // Tested before the limit and the status, so an unmoved point hands back the run's own
        // status.
        if (unchanged) return status;
        if (outer > kMaxOuterIterations) return kStatusMathNoConvergence;
        if (status != kStatusOk) return status;
    }
}
