// Geometry in n dimensions for the scattered-data code: circumcentres of
// simplices, projection onto an affine hull, the intersection of two lines,
// and two plane helpers (orientation, polar to Cartesian).
#pragma once
#include "foundation/System/StatusCode.h"

// Centre of the sphere through m points (n doubles each) within their affine
// hull; closed forms for triangles and the tetrahedron, otherwise a linear
// system, and the recursive construction when that system is singular.
StatusCode NumCircumCentre(int n, int m, const double* points, double* centre);
// The centre as the meeting point of the perpendiculars from the centres of
// the first and the last m - 1 points.
StatusCode NumCircumCentreRecursive(int n, int m, const double* points, double* centre);
// Closed forms; the centre is written relative to P0. A near-zero denominator
// is replaced by +-1.2e-6, giving a far but finite centre.
void NumCircumCentreTri2D(const double* p0, const double* p1, const double* p2, double* centre);
void NumCircumCentreTri3D(const double* p0, const double* p1, const double* p2, double* centre);
void NumCircumCentreTetra(const double* p0, const double* p1, const double* p2, const double* p3, double* centre);
// Projection of x onto the affine hull of m points and its affine
// coefficients (m - 1, relative to P0), each optional. Inputs stay unchanged.
StatusCode NumProjectOntoAffineHull(int n, int m, const double* points, const double* x, double* projection,
                                    double* coefficients);
// A + t dA where the lines A + t dA and B + s dB meet (judged in the first
// coordinate plane where they are not parallel); 3.4e38 everywhere if parallel.
StatusCode NumLineIntersect(int n, const double* a, const double* da, const double* b, const double* db,
                            double* out);
// Divides the vector by its length; 20003 (vector unchanged) below 1.2e-6.
StatusCode NumVecNormalizeChecked(double* v, int n);
// +1 counter-clockwise, -1 clockwise; for collinear points -1 when P0 lies
// between the others, +1 when P2 is farther from P0 than P1, else 0.
int NumOrientation2D(const double* p0, const double* p1, const double* p2);
// (r, angle in radians) to (x, y).
void NumPolarToCartesian(const double* polar, double* out);
