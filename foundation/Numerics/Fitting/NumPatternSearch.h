// Coordinate pattern-search minimisation of an objective given as a
// callback, with an optional projection that keeps points feasible and an
// optional mask of the coordinates that may move.
#pragma once
#include "foundation/System/StatusCode.h"

using NumObjective = double (*)(const double* point, void* user);
using NumProjection = void (*)(double* point, void* user);

// Repeats step-halving passes until a pass leaves the point unchanged; 20105
// after more than 51 passes that still moved it.
StatusCode NumMinimizePattern(NumObjective objective, NumProjection projection, void* user, int n, double* point,
                              double startStep, double minStep, const int* mask);
// One run from startStep down below minStep; 20105 after 5002 passes.
StatusCode NumPatternSearchPass(NumObjective objective, NumProjection projection, double* point, double startStep,
                                double minStep, const int* mask, void* user, int n);
