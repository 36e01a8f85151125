// The view camera of the gamut and colour-space displays: projects 3-D points
// onto a 2-D view and orders points from far to near for painting. A camera is
// a memory block (Memory.h) that its creator frees with MemDispose.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>

struct NumCamera {
    double scale;            // default 1
    double eye[3];           // default origin
    double target[3];        // default (0, 0, -1)
    double rotation[9];      // user rotation, row-major, default identity
    double view[9];          // derived: elevation x azimuth x rotation
    double distance;         // derived: |eye - target|
};

// A new camera with the defaults, or null when out of memory.
NumCamera* NumCameraCreate();
// Sets the given parts (null, or scale 0, keeps a part) and recomputes; 0 for
// a null camera.
StatusCode NumCameraSet(NumCamera* camera, const double* eye, const double* target, double scale,
                        const double* rotation);
// Reads the parts (each output may be null) and recomputes; 20003 for a null camera.
StatusCode NumCameraGet(NumCamera* camera, double* eye, double* target, double* scale, double* rotation);
// Recomputes distance and view matrix; 20003 when eye and target coincide.
StatusCode NumCameraUpdate(NumCamera* camera);
// Writes the projected point (2) and answers its depth (larger is farther,
// at least 1.2e-6). Null arguments give depth 0 and write nothing.
double NumCameraProject(const NumCamera* camera, const double* point, double* projected);

// Fetches point index into point (3); a non-zero status stops the projection.
using NumPointFetch = StatusCode (*)(int32_t index, double* point, void* userData);
// Fetches and projects count points (projected: count x 2, in fetch order) and
// fills indices with 0..count-1 sorted from the farthest to the nearest point.
StatusCode NumProjectPointsSorted(int32_t count, int32_t* indices, double* projected,
                                  const NumCamera* camera, NumPointFetch fetch, void* userData);
