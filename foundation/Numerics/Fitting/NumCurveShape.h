// Tools that shape sampled curves of n doubles for the curve sets: smoothing,
// a minimum slope, making and keeping monotone, normalising to 0 .. 1. A null
// curve or one shorter than three points gives 20003 where a status is returned.
#pragma once
#include "foundation/System/StatusCode.h"

// One in-place pass p[i] = (1 - 2w) p[i] + w (p[i-1] + p[i+1]), i = 1 .. n-2.
StatusCode NumCurveSmooth3(int n, double* curve, double w);
// For a rising curve: steps of at least factor * (p[n-1] - p[0]) / (n - 1),
// pushed outwards from the middle, then one smoothing pass of weight w; the
// end points stay. 21002 without memory for the copy.
StatusCode NumCurveEnforceMinSlope(int n, double* curve, double w, double factor);
// A falling curve gets the minimum and maximum at its ends; then up to 20
// smoothing passes (w = 0.2) until no step falls. Always 0 for a valid curve.
StatusCode NumCurveMakeMonotone(int n, double* curve);
// Keeps every point within (p[n-1] - p[0]) x / 2 of the curve made monotone
// (the upper limit wins). 21002 without memory for the copy.
StatusCode NumCurveLimitToMonotone(int n, double* curve, double x);
// Interior points (p - p[0]) / (p[n-1] - p[0]), then the ends 0 and 1. A curve
// whose ends are equal becomes the linear ramp.
void NumCurveNormalize(int n, double* curve);
