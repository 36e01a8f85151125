// The view camera: the view matrix turns the eye-to-target direction into the
// second view axis (azimuth about z, then elevation about x), after the user's
// own rotation; projection divides by the depth along that axis.
#include "foundation/Numerics/Geometry/NumCamera.h"

#include "foundation/System/Memory.h"
#include "foundation/Numerics/Matrices/NumMatrix.h"
#include "foundation/Numerics/Arithmetic/NumScratch.h"
#include "foundation/Numerics/Arithmetic/NumSort.h"
#include "foundation/Numerics/Arithmetic/NumTolerances.h"
#include "foundation/Numerics/Matrices/NumVector.h"
#include "foundation/Numerics/Matrices/NumVector3.h"

#include <cmath>

namespace {

// Derives a view matrix and a distance from eye, target and user rotation, and projects points
// with them. Creating, setting and reading a camera all end in NumCameraUpdate, so projection
// finds the derived parts ready; code that writes the fields directly must call the update itself
// before projecting. The batch function fetches and projects point by point, keeps the depths in a
// work buffer and then sorts only the indices.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void AzimuthMatrix(const double* p, double* matrix)
{
    if (std::fabs(p[0]) > kNumTolerance && std::fabs(p[1]) > kNumTolerance) {
        const double axis[3] = {0, 0, p[0]};
        NumRotationMatrix(matrix, axis, std::atan2(p[1], p[0]) * kDegreesPerRadian);
    } else {
        NumMatCopy(3, kIdentity3, matrix);
    }
}

void ElevationMatrix(const double* p, double* matrix)
{
    if (std::fabs(p[2]) > kNumTolerance) {
        const double axis[3] = {-p[2], 0, 0};
        // The root is never negative, which keeps the angle within -90 to 90 degrees: p = (3, 4,
        // 5) gives horizontal 5 and an angle of 45.
        const double horizontal = std::sqrt(p[0] * p[0] + p[1] * p[1]);
        NumRotationMatrix(matrix, axis, std::atan2(p[2], horizontal) * kDegreesPerRadian);
    } else {
        NumMatCopy(3, kIdentity3, matrix);
    }
}

// Handed to both sort callbacks. Depths are looked up by point index, not by sort position, so
// they stay put while the indices move: depths 2, 5, 3 end with indices 1, 2, 0.
struct SortByDepth {
    int32_t* indices;
    const double* depths;
};

// Farther points come first; equal depths answer "after".
int16_t CompareDepths(int i, int j, void* data, void*)
{
    const auto* sort = static_cast<const SortByDepth*>(data);
    return sort->depths[sort->indices[i]] > sort->depths[sort->indices[j]] ? -1 : 1;
}

void SwapIndices(int i, int j, void* data, void*)
{
    int32_t* indices = static_cast<SortByDepth*>(data)->indices;
    const int32_t keep = indices[i];
    indices[i] = indices[j];
    indices[j] = keep;
}

}  // namespace

NumCamera* NumCameraCreate()
{
    auto* camera = static_cast<NumCamera*>(MemAllocFixed(sizeof(NumCamera)));
    if (camera == nullptr) return nullptr;
    // Only the non-zero defaults are written here; the zero eye and the target's zero x and y
    // depend on the block arriving cleared.
    camera->scale = 1.0;
    camera->target[2] = -1.0;
    NumMatCopy(3, kIdentity3, camera->rotation);
    NumCameraUpdate(camera);
    return camera;
}

StatusCode NumCameraSet(NumCamera* camera, const double* eye, const double* target, double scale,
                        const double* rotation)
{
    if (camera == nullptr) return kStatusOk;
    if (eye != nullptr) NumVecCopy(3, eye, camera->eye);
    if (target != nullptr) NumVecCopy(3, target, camera->target);
    if (scale != 0.0) camera->scale = scale;
    if (rotation != nullptr) NumMatCopy(3, rotation, camera->rotation);
    // The new parts are already stored at this point, so a camera whose eye and target coincide
    // keeps them although 20003 comes back.
    return NumCameraUpdate(camera);
}

StatusCode NumCameraGet(NumCamera* camera, double* eye, double* target, double* scale, double* rotation)
{
    if (camera == nullptr) return kStatusIllegalArgument;
    if (eye != nullptr) NumVecCopy(3, camera->eye, eye);
    if (target != nullptr) NumVecCopy(3, camera->target, target);
    if (scale != nullptr) *scale = camera->scale;
    if (rotation != nullptr) NumMatCopy(3, camera->rotation, rotation);
    // The outputs are filled before the recomputation, whatever status it returns.
    return NumCameraUpdate(camera);
}

StatusCode NumCameraUpdate(NumCamera* camera)
{
    if (camera == nullptr) return kStatusIllegalArgument;
    double p[3];
    NumVecSubtract(3, camera->eye, camera->target, p);
    camera->distance = NumVecNorm(3, p);
    // Without a direction there is no view to build: distance is already updated, but the view
    // matrix keeps its earlier content.
    if (camera->distance < kNumTolerance) return kStatusIllegalArgument;
    double azimuth[9];
    double elevation[9];
    double turned[9];
    AzimuthMatrix(p, azimuth);
    ElevationMatrix(p, elevation);
    NumMatMultiply(3, elevation, azimuth, turned);
    // The rightmost factor acts first on a point: user rotation, then azimuth, then elevation.
    NumMatMultiply(3, turned, camera->rotation, camera->view);
    return kStatusOk;
}

double NumCameraProject(const NumCamera* camera, const double* point, double* projected)
{
    if (camera == nullptr || point == nullptr || projected == nullptr) return 0.0;
    double v[3];
    NumVecSubtract(3, point, camera->eye, v);
    NumMatMulVec(3, camera->view, v, v);
    // The eye itself gets depth distance, not 0. With scale 2, distance 4 and a turned v of (1, 4,
    // 3), the depth is 8 and the projected point (0.25, 0.75).
    double depth = v[1] + camera->distance;
    // The negated test also catches NaN; the division below then never meets a zero or negative
    // depth.
    if (!(depth > kNumTolerance)) depth = kNumTolerance;
    projected[0] = camera->scale * v[0] / depth;
    projected[1] = camera->scale * v[2] / depth;
    return depth;
}

StatusCode NumProjectPointsSorted(int32_t count, int32_t* indices, double* projected,
                                  const NumCamera* camera, NumPointFetch fetch, void* userData)
{
    if (count <= 0 || fetch == nullptr || indices == nullptr || projected == nullptr)
        return kStatusIllegalArgument;
    NumWorkBuffer depths(count);
    if (!depths.ok()) return kStatusOutOfMemory;
    for (int32_t i = 0; i < count; ++i) {
        double point[3] = {};
        const StatusCode status = fetch(i, point, userData);
        // An early stop leaves the entries before i filled in, with the indices still unsorted.
        if (status != kStatusOk) return status;
        indices[i] = i;
        // The wider type keeps 2 * i from overflowing 32 bits at large counts.
        depths[i] = NumCameraProject(camera, point, projected + 2 * static_cast<std::ptrdiff_t>(i));
    }
    SortByDepth sort{indices, depths.data()};
    NumSortQuick(0, count - 1, CompareDepths, SwapIndices, &sort, nullptr);
    return kStatusOk;
}
