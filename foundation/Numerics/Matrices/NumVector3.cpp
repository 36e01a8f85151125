// Cross product and axis-angle rotation matrices for 3-vectors.
#include "foundation/Numerics/Matrices/NumVector3.h"

#include "foundation/Numerics/Matrices/NumVector.h"

#include <cmath>

namespace {
// Computes a vector product and a rotation matrix from the arguments alone; the rotation first
// scales its axis to unit length, then sums three terms for each entry.
constexpr double kRadiansPerDegree = 0.017453292519943295;
}

void NumCross3(const double* a, const double* b, double* out)
{
    if (a == nullptr || b == nullptr || out == nullptr) return;
    // All three components wait in locals, since storing x at once would spoil y and z when out is
    // a.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// R = u u^T + cos t (I - u u^T) + sin t K, with K = -[u]x.
void NumRotationMatrix(double* matrix, const double* axis, double angleDegrees)
{
    const double theta = angleDegrees * kRadiansPerDegree;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    double u[3];
    NumVecNormalize(3, axis, u);
    const double k[9] = {0, u[2], -u[1], -u[2], 0, u[0], u[1], -u[0], 0};
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            const double outer = u[r] * u[col];
            const double identity = r == col ? 1.0 : 0.0;
            // Axis (0, 0, 2) at 90 degrees gives u = (0, 0, 1) and, up to rounding, the rows (0,
            // 1, 0), (-1, 0, 0), (0, 0, 1).
            matrix[r * 3 + col] = outer + c * (identity - outer) + s * k[r * 3 + col];
        }
    }
}
