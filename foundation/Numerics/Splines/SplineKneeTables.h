// The two global spline tables of the knee curve that compresses or expands
// chroma: the parameter r as a function of the ratio g of two limits, for
// compression (r atan(1/r) = g, looked up at g - 0.005 over 0 .. 0.99) and
// expansion (r tan(1/r) = g, looked up at g - 1.005 over 0 .. 3.995).
#pragma once
#include "foundation/Numerics/Splines/SplineLookupTable.h"

// Both tables borrow coefficient arrays stored in the program; the knot
// spacing is 0.005 in both.
const splineLookupTable1D& SplineKneeCompressTable();
const splineLookupTable1D& SplineKneeExpandTable();

// The stored coefficients (SplineKneeTables.cpp).
extern double kSplineKneeCompressCoefficients[202];
extern double kSplineKneeExpandCoefficients[803];
