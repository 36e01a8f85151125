#include "gamut/Hull/HullPredicates.h"

#include <cmath>
#include <vector>

namespace {

// An expansion: a sum of doubles of increasing magnitude that do not overlap,
// so its sign is the sign of its last (largest) component.
using Expansion = std::vector<double>;

void TwoSum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double bv = x - a;
    const double av = x - bv;
    y = (a - av) + (b - bv);
}

// Adds one double to an expansion without rounding (zero components dropped).
void Grow(Expansion& e, double b)
{
    double q = b;
    size_t out = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        double sum = 0;
        double low = 0;
        TwoSum(q, e[i], sum, low);
        q = sum;
        if (low != 0.0) e[out++] = low;
    }
    e.resize(out);
    if (q != 0.0 || e.empty()) e.push_back(q);
}

Expansion Sum(const Expansion& e, const Expansion& f)
{
    Expansion r = e;
    for (double x : f) Grow(r, x);
    return r;
}

Expansion Negate(Expansion e)
{
    for (double& x : e) x = -x;
    return e;
}

Expansion Product(const Expansion& e, const Expansion& f)
{
    Expansion r;
    for (double x : e) {
        for (double y : f) {
            const double p = x * y;
            Grow(r, std::fma(x, y, -p));
            Grow(r, p);
        }
    }
    return r;
}

Expansion Difference(double a, double b)
{
    Expansion r;
    Grow(r, a);
    Grow(r, -b);
    return r;
}

int Sign(const Expansion& e)
{
    for (size_t i = e.size(); i-- > 0;) {
        if (e[i] > 0) return 1;
        if (e[i] < 0) return -1;
    }
    return 0;
}

struct Row {
    Expansion x, y, z;
};

Row RowOf(const double* p, const double* origin)
{
    return {Difference(p[0], origin[0]), Difference(p[1], origin[1]), Difference(p[2], origin[2])};
}

Expansion Minor(const Expansion& a, const Expansion& b, const Expansion& c, const Expansion& d)
{
    return Sum(Product(a, d), Negate(Product(b, c)));
}

Expansion Determinant3(const Row& r1, const Row& r2, const Row& r3)
{
    Expansion result = Product(r1.x, Minor(r2.y, r2.z, r3.y, r3.z));
    result = Sum(result, Negate(Product(r1.y, Minor(r2.x, r2.z, r3.x, r3.z))));
    return Sum(result, Product(r1.z, Minor(r2.x, r2.y, r3.x, r3.y)));
}

Expansion Lift(const Row& r)
{
    return Sum(Sum(Product(r.x, r.x), Product(r.y, r.y)), Product(r.z, r.z));
}

// Relative error bounds of the floating-point estimates, kept well above the
// proven bounds of these evaluation orders (about 7 and 16 units of rounding).
constexpr double kOrientBound = 1e-13;
constexpr double kSphereBound = 1e-13;
// The lifted determinant is negative for a point inside the sphere of a
// positively oriented tetrahedron.
constexpr int kInsideSign = -1;

double Det3(const double* r1, const double* r2, const double* r3, double& permanent)
{
    const double m1 = r2[1] * r3[2] - r2[2] * r3[1];
    const double m2 = r2[0] * r3[2] - r2[2] * r3[0];
    const double m3 = r2[0] * r3[1] - r2[1] * r3[0];
    permanent = std::fabs(r1[0]) * (std::fabs(r2[1] * r3[2]) + std::fabs(r2[2] * r3[1])) +
                std::fabs(r1[1]) * (std::fabs(r2[0] * r3[2]) + std::fabs(r2[2] * r3[0])) +
                std::fabs(r1[2]) * (std::fabs(r2[0] * r3[1]) + std::fabs(r2[1] * r3[0]));
    return r1[0] * m1 - r1[1] * m2 + r1[2] * m3;
}

}  // namespace

int HullOrient(const double* a, const double* b, const double* c, const double* d)
{
    const double rb[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double rc[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double rd[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    double permanent = 0;
    const double det = Det3(rb, rc, rd, permanent);
    const double bound = kOrientBound * permanent;
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return Sign(Determinant3(RowOf(b, a), RowOf(c, a), RowOf(d, a)));
}

int HullInSphere(const double* a, const double* b, const double* c, const double* d, const double* e)
{
    double r[4][3];
    double lift[4];
    const double* points[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k) r[i][k] = points[i][k] - e[k];
        lift[i] = r[i][0] * r[i][0] + r[i][1] * r[i][1] + r[i][2] * r[i][2];
    }
    // Cofactors along the lifted column; the outer sign makes "inside" positive
    // for a positively oriented (a, b, c, d).
    double p[4];
    const double m0 = Det3(r[1], r[2], r[3], p[0]);
    const double m1 = Det3(r[0], r[2], r[3], p[1]);
    const double m2 = Det3(r[0], r[1], r[3], p[2]);
    const double m3 = Det3(r[0], r[1], r[2], p[3]);
    const double det = -lift[0] * m0 + lift[1] * m1 - lift[2] * m2 + lift[3] * m3;
    const double permanent = lift[0] * p[0] + lift[1] * p[1] + lift[2] * p[2] + lift[3] * p[3];
    const double bound = kSphereBound * permanent;
    int sign = 0;
    if (det > bound) {
        sign = 1;
    } else if (-det > bound) {
        sign = -1;
    } else {
        const Row rows[4] = {RowOf(a, e), RowOf(b, e), RowOf(c, e), RowOf(d, e)};
        Expansion exact = Negate(Product(Lift(rows[0]), Determinant3(rows[1], rows[2], rows[3])));
        exact = Sum(exact, Product(Lift(rows[1]), Determinant3(rows[0], rows[2], rows[3])));
        exact = Sum(exact, Negate(Product(Lift(rows[2]), Determinant3(rows[0], rows[1], rows[3]))));
        exact = Sum(exact, Product(Lift(rows[3]), Determinant3(rows[0], rows[1], rows[2])));
        sign = Sign(exact);
    }
    return kInsideSign * sign;
}
