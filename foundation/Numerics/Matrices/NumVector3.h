// Three-dimensional helpers of the view camera: the cross product and the
// rotation matrix about an axis.
#pragma once

// out = a x b; nothing happens when any pointer is null. out may be a or b.
void NumCross3(const double* a, const double* b, double* out);
// The row-major 3 x 3 matrix that rotates by -angle degrees about axis in the
// right-handed sense (the transpose of the usual axis-angle matrix). A zero
// axis gives cos(angle) times the identity.
void NumRotationMatrix(double* matrix, const double* axis, double angleDegrees);
