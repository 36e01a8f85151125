#include "gamut/Hull/HullPredicates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

// A signed integer of any length: the exact form of determinants whose
// coordinates lie too far apart in magnitude for the expansions (their
// products would fall below the smallest double and lose their low parts).
struct Integer {
    bool negative = false;
    std::vector<uint32_t> limbs;  // magnitude, least significant first, no zero limb on top
};

void Trim(Integer& x)
{
    while (!x.limbs.empty() && x.limbs.back() == 0) x.limbs.pop_back();
    if (x.limbs.empty()) x.negative = false;
}

bool MagnitudeBelow(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

Integer Sum(const Integer& a, const Integer& b)
{
    const bool aSmaller = MagnitudeBelow(a.limbs, b.limbs);
    const Integer& large = aSmaller ? b : a;
    const Integer& small = aSmaller ? a : b;
    Integer r;
    r.negative = large.negative;
    r.limbs.resize(large.limbs.size() + 1);
    // Magnitudes add when the signs agree and subtract (the larger first)
    // when they differ.
    const bool subtract = a.negative != b.negative;
    uint64_t carry = 0;  // the borrow when subtracting
    for (size_t i = 0; i < large.limbs.size(); ++i) {
        const uint64_t other = (i < small.limbs.size() ? small.limbs[i] : 0) + (subtract ? carry : 0);
        if (subtract) {
            const uint64_t top = large.limbs[i];
            r.limbs[i] = static_cast<uint32_t>(top - other);
            carry = other > top ? 1 : 0;
        } else {
            const uint64_t total = large.limbs[i] + other + carry;
            r.limbs[i] = static_cast<uint32_t>(total);
            carry = total >> 32;
        }
    }
    r.limbs.back() = subtract ? 0 : static_cast<uint32_t>(carry);
    Trim(r);
    return r;
}

Integer Negate(Integer x)
{
    if (!x.limbs.empty()) x.negative = !x.negative;
    return x;
}

Integer Product(const Integer& a, const Integer& b)
{
    Integer r;
    if (a.limbs.empty() || b.limbs.empty()) return r;
    r.limbs.assign(a.limbs.size() + b.limbs.size(), 0);
    for (size_t i = 0; i < a.limbs.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.limbs.size(); ++j) {
            const uint64_t t = static_cast<uint64_t>(a.limbs[i]) * b.limbs[j] + r.limbs[i + j] + carry;
            r.limbs[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        r.limbs[i + b.limbs.size()] = static_cast<uint32_t>(carry);
    }
    r.negative = a.negative != b.negative;
    Trim(r);
    return r;
}

int Sign(const Integer& x)
{
    if (x.limbs.empty()) return 0;
    return x.negative ? -1 : 1;
}

// A finite x != 0 as |x| = mantissa * 2^exponent with an odd mantissa (of
// at most 53 bits): the exponent is that of x's lowest set bit.
uint64_t Mantissa(double x, int& exponent)
{
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    const int zeros = std::countr_zero(mantissa);
    exponent += zeros - 53;
    return mantissa >> zeros;
}

int LowestBit(double x)
{
    int exponent = 0;
    Mantissa(x, exponent);
    return exponent;
}

// x / 2^unit as an integer; unit is at most x's lowest set bit.
Integer IntegerOf(double x, int unit)
{
    Integer r;
    if (x == 0) return r;
    int exponent = 0;
    const uint64_t mantissa = Mantissa(x, exponent);
    const int shift = exponent - unit;
    const auto word = static_cast<size_t>(shift / 32);
    const int bit = shift % 32;
    r.limbs.assign(word + 3, 0);
    uint64_t carry = 0;
    for (size_t k = 0; k < 2; ++k) {
        const uint64_t part = (((mantissa >> (32 * k)) & 0xFFFFFFFFu) << bit) | carry;
        r.limbs[word + k] = static_cast<uint32_t>(part);
        carry = part >> 32;
    }
    r.limbs[word + 2] = static_cast<uint32_t>(carry);
    r.negative = x < 0;
    Trim(r);
    return r;
}

// The expansions stay exact while no product they form falls below the
// normal doubles or overflows. With every coordinate a multiple of 2^-200
// and smaller than 2^180, a product of up to five differences is zero or lies
// between 2^-1000 and 2^910.
constexpr int kFinestExpansionBit = -200;
constexpr double kLargestExpansionCoordinate = 0x1p180;

bool ExpansionsExact(const double* const* points, int count)
{
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const double x = points[i][k];
            if (!(std::fabs(x) < kLargestExpansionCoordinate)) return false;
            const double scaled = std::ldexp(x, -kFinestExpansionBit);
            if (scaled != std::trunc(scaled)) return false;
        }
    }
    return true;
}

// The unit of the integers for these points: their lowest set bit.
int IntegerUnit(const double* const* points, int count)
{
    int unit = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const double x = points[i][k];
            if (x == 0) continue;
            unit = any ? std::min(unit, LowestBit(x)) : LowestBit(x);
            any = true;
        }
    }
    return unit;
}

// The exact differences p - origin of either kind of number.
struct ExpansionDifference {
    Expansion operator()(double p, double origin) const { return Difference(p, origin); }
};
struct IntegerDifference {
    int unit;
    Integer operator()(double p, double origin) const { return Sum(IntegerOf(p, unit), Negate(IntegerOf(origin, unit))); }
};

template <class Number>
struct Row {
    Number x, y, z;
};

template <class Subtract>
auto RowOf(const Subtract& subtract, const double* p, const double* origin)
{
    using Number = decltype(subtract(0.0, 0.0));
    return Row<Number>{subtract(p[0], origin[0]), subtract(p[1], origin[1]), subtract(p[2], origin[2])};
}

template <class Number>
Number Minor(const Number& a, const Number& b, const Number& c, const Number& d)
{
    return Sum(Product(a, d), Negate(Product(b, c)));
}

template <class Number>
Number Determinant3(const Row<Number>& r1, const Row<Number>& r2, const Row<Number>& r3)
{
    Number result = Product(r1.x, Minor(r2.y, r2.z, r3.y, r3.z));
    result = Sum(result, Negate(Product(r1.y, Minor(r2.x, r2.z, r3.x, r3.z))));
    return Sum(result, Product(r1.z, Minor(r2.x, r2.y, r3.x, r3.y)));
}

template <class Number>
Number Lift(const Row<Number>& r)
{
    return Sum(Sum(Product(r.x, r.x), Product(r.y, r.y)), Product(r.z, r.z));
}

template <class Subtract>
int ExactOrient(const Subtract& subtract, const double* a, const double* b, const double* c, const double* d)
{
    return Sign(Determinant3(RowOf(subtract, b, a), RowOf(subtract, c, a), RowOf(subtract, d, a)));
}

// The sign of the lifted determinant (negative inside the sphere of a
// positively oriented tetrahedron).
template <class Subtract>
int ExactLifted(const Subtract& subtract, const double* a, const double* b, const double* c, const double* d,
                const double* e)
{
    const auto ra = RowOf(subtract, a, e);
    const auto rb = RowOf(subtract, b, e);
    const auto rc = RowOf(subtract, c, e);
    const auto rd = RowOf(subtract, d, e);
    auto exact = Negate(Product(Lift(ra), Determinant3(rb, rc, rd)));
    exact = Sum(exact, Product(Lift(rb), Determinant3(ra, rc, rd)));
    exact = Sum(exact, Negate(Product(Lift(rc), Determinant3(ra, rb, rd))));
    exact = Sum(exact, Product(Lift(rd), Determinant3(ra, rb, rc)));
    return Sign(exact);
}

// Relative error bounds of the floating-point estimates, kept well above the
// proven bounds of these evaluation orders (about 7 and 16 units of rounding).
constexpr double kOrientBound = 1e-13;
constexpr double kSphereBound = 1e-13;
// The lifted determinant is negative for a point inside the sphere of a
// positively oriented tetrahedron.
constexpr int kInsideSign = -1;

// What products below the smallest normal double can add to the error of an
// estimate of this degree in the differences: each loses at most 2^-1075, and
// the few hundred of them are carried through factors no larger than 1 + the
// largest difference. Negligible beside the relative bound unless the
// numbers are tiny; infinite (so never deciding) when they are huge.
double UnderflowBound(const double* const* rows, int count, int degree)
{
    double largest = 0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) largest = std::max(largest, std::fabs(rows[i][k]));
    double power = 1;
    for (int i = 0; i < degree; ++i) power *= 1 + largest;
    return power * 0x1p-1000;
}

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
    const double* rows[3] = {rb, rc, rd};
    const double bound = kOrientBound * permanent + UnderflowBound(rows, 3, 3);
    if (det > bound) return 1;
    if (-det > bound) return -1;
    const double* points[4] = {a, b, c, d};
    if (ExpansionsExact(points, 4)) return ExactOrient(ExpansionDifference{}, a, b, c, d);
    return ExactOrient(IntegerDifference{IntegerUnit(points, 4)}, a, b, c, d);
}

int HullInSphere(const double* a, const double* b, const double* c, const double* d, const double* e)
{
    double r[4][3];
    double lift[4];
    const double* points[5] = {a, b, c, d, e};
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
    const double* rows[4] = {r[0], r[1], r[2], r[3]};
    const double bound = kSphereBound * permanent + UnderflowBound(rows, 4, 5);
    int sign = 0;
    if (det > bound) {
        sign = 1;
    } else if (-det > bound) {
        sign = -1;
    } else if (ExpansionsExact(points, 5)) {
        sign = ExactLifted(ExpansionDifference{}, a, b, c, d, e);
    } else {
        sign = ExactLifted(IntegerDifference{IntegerUnit(points, 5)}, a, b, c, d, e);
    }
    return kInsideSign * sign;
}
