// Cubic smoothing splines on the unit grid as B-spline lookup tables: the
// minimiser of sum (x[k] - s(k))^2 + lambda * integral s''^2, computed by a
// recursive smoothing filter (natural ends, or one period of a cyclic signal).
#pragma once
#include "foundation/Numerics/Splines/SplineLookupTable.h"

class smoothingSpline1D : public splineLookupTable1D {
public:
    // lambda <= 0 or n < 3 interpolate (BuildFromSamples). Below lambda = 1/24
    // the fit at 1/23 is blended with the interpolating table by 23 lambda.
    // 20103 for a lambda so large that its filter would need more than 1e9
    // terms; 21002 without work memory.
    virtual StatusCode Fit(const double* samples, int n, double lambda);
    // The same for one period of a cyclic signal (BuildPeriodic when not
    // smoothing). A positive horizon passed in replaces the number of filter
    // terms of the start sums; the number used is passed back.
    virtual StatusCode FitPeriodic(const double* samples, int n, double lambda, int* horizon);
};
