// Exact geometric predicates for the gamut hull. A floating-point estimate
// decides whenever its error bound allows; otherwise the determinant is
// evaluated exactly in expansion arithmetic (in integers when the coordinates
// lie so far apart that its products leave the range of doubles), so that
// coplanar and cospherical points (printed charts are grids) get a definite
// answer instead of a sign decided by rounding. Coordinates are finite.
#pragma once

// Sign of det[b - a; c - a; d - a]: positive when (a, b, c, d) is positively
// oriented (d on the side of plane abc that b x c points to, for a at the
// origin), zero when the four points are coplanar.
int HullOrient(const double* a, const double* b, const double* c, const double* d);

// Sign of the in-sphere determinant: positive when e lies inside the sphere
// through a, b, c, d and (a, b, c, d) is positively oriented, negative outside,
// zero on the sphere. The sign flips with the orientation of (a, b, c, d).
int HullInSphere(const double* a, const double* b, const double* c, const double* d, const double* e);
