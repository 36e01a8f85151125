// Interpolating cubic splines: the natural spline against GSL's, the other end
// conditions against a dense solve (GSL LU) of the system written with the
// conditions in their plain form, and the spline's defining properties.
#include "foundation/Numerics/Splines/NumCubicSpline.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <gsl/gsl_linalg.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Coefficients for k intervals: on interval i the value is a + b t + c t^2 + d t^3, with t
// measured from the left knot of that interval, not from zero. a and c hold one entry more than b
// and d, for the last knot.
struct Spline {
    explicit Spline(int k) : a(size_t(k + 1)), b(size_t(k)), c(size_t(k + 1)), d(size_t(k)) {}
    std::vector<double> a, b, c, d;
    double At(int i, double t) const { return ((d[size_t(i)] * t + c[size_t(i)]) * t + b[size_t(i)]) * t + a[size_t(i)]; }
    double Slope(int i, double t) const { return (3 * d[size_t(i)] * t + 2 * c[size_t(i)]) * t + b[size_t(i)]; }
    double Curvature(int i, double t) const { return 6 * d[size_t(i)] * t + 2 * c[size_t(i)]; }
};

struct Points {
    std::vector<double> xs, ys;
    // Width of interval i. It reads knot i + 1, so i must stay below the number of intervals.
    double h(int i) const { return xs[size_t(i + 1)] - xs[size_t(i)]; }
};

// Makes k + 1 points for k intervals. Each gap is at least 0.05, which keeps the knots strictly
// increasing, as the spline builder demands.
Points RandomPoints(int k, std::mt19937& rng)
{
    std::uniform_real_distribution<double> gap(0.05, 2.0), value(-3.0, 3.0);
    Points p;
    double x = value(rng);
    for (int i = 0; i <= k; ++i) {
        p.xs.push_back(x);
        p.ys.push_back(value(rng));
        x += gap(rng);
    }
    return p;
}

// Checks the returned status against the expected one and hands back the spline either way; after
// an expected failure the coefficients are not meant to be read.
Spline Build(const Points& p, int kind, double e0, double ek, StatusCode expected = kStatusOk)
{
    int k = static_cast<int>(p.xs.size()) - 1;
    Spline s(k);
    EXPECT_EQ(NumSplineCoefficients(k, p.xs.data(), p.ys.data(), e0, ek, kind, s.a.data(), s.b.data(), s.c.data(),
                                    s.d.data()),
              expected);
    return s;
}

double Eval(const Points& p, const Spline& s, double x)
{
    double v = 0;
    EXPECT_EQ(NumSplineEval(static_cast<int>(p.xs.size()) - 1, p.xs.data(), s.a.data(), s.b.data(), s.c.data(),
                            s.d.data(), x, &v),
              kStatusOk);
    return v;
}

void ExpectNear(double actual, double expected, const std::string& what)
{
    // The tolerance is absolute near zero and relative for large values: an expected 1000 allows
    // about 1e-6.
    EXPECT_NEAR(actual, expected, 1e-9 * (1 + std::fabs(expected))) << what;
}

// Interpolation and continuity of value, slope and curvature at every knot.
void ExpectSplineThroughPoints(const Points& p, const Spline& s)
{
    int k = static_cast<int>(p.xs.size()) - 1;
    for (int i = 0; i < k; ++i) {
        ExpectNear(s.At(i, 0), p.ys[size_t(i)], "value at knot " + std::to_string(i));
        ExpectNear(s.At(i, p.h(i)), p.ys[size_t(i + 1)], "value at end of interval " + std::to_string(i));
        // The last interval has no right neighbour to be compared with.
        if (i + 1 < k) {
            ExpectNear(s.Slope(i, p.h(i)), s.Slope(i + 1, 0), "slope at knot " + std::to_string(i + 1));
            ExpectNear(s.Curvature(i, p.h(i)), s.Curvature(i + 1, 0), "curvature at knot " + std::to_string(i + 1));
        }
    }
}

using GslInterp = std::unique_ptr<gsl_interp, decltype(&gsl_interp_free)>;

// The full system for c_0 .. c_k with the end conditions as they are defined,
// solved densely by GSL's LU.
std::vector<double> DenseCurvatures(const Points& p, int kind, double e0, double ek)
{
    int k = static_cast<int>(p.xs.size()) - 1;
    // The calloc variants start from zeros, so only the nonzero entries of each row need to be set
    // below.
    std::unique_ptr<gsl_matrix, decltype(&gsl_matrix_free)> m(gsl_matrix_calloc(size_t(k + 1), size_t(k + 1)), gsl_matrix_free);
    std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)> r(gsl_vector_calloc(size_t(k + 1)), gsl_vector_free);
    std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)> c(gsl_vector_calloc(size_t(k + 1)), gsl_vector_free);
    std::unique_ptr<gsl_permutation, decltype(&gsl_permutation_free)> perm(gsl_permutation_alloc(size_t(k + 1)), gsl_permutation_free);
    auto set = [&](int i, int j, double v) { gsl_matrix_set(m.get(), size_t(i), size_t(j), v); };
    auto slope = [&](int i) { return (p.ys[size_t(i + 1)] - p.ys[size_t(i)]) / p.h(i); };
    // Rows 1 to k - 1 state that the slope is continuous at each inner knot, after b and d have
    // been expressed through c. Rows 0 and k stay free for the end conditions.
    for (int i = 1; i < k; ++i) {
        set(i, i - 1, p.h(i - 1));
        set(i, i, 2 * (p.h(i - 1) + p.h(i)));
        set(i, i + 1, p.h(i));
        gsl_vector_set(r.get(), size_t(i), 3 * (slope(i) - slope(i - 1)));
    }
    double h0 = p.h(0), hk = p.h(k - 1);
    double r0 = 0, rk = 0;
    // The end rows use two identities on interval i of width h: d_i = (c_(i+1) - c_i) / (3 h) and
    // b_i = slope(i) - h (2 c_i + c_(i+1)) / 3.
    switch (kind) {
    // Each row is a difference of neighbouring d values times 3, so the right side stays zero and
    // e0 and ek play no part.
    case 0:  // d_0 = d_1 and d_(k-2) = d_(k-1)
        set(0, 0, -1 / h0), set(0, 1, 1 / h0 + 1 / p.h(1)), set(0, 2, -1 / p.h(1));
        set(k, k, 1 / hk), set(k, k - 1, -1 / hk - 1 / p.h(k - 2)), set(k, k - 2, 1 / p.h(k - 2));
        break;
    // At the right end the slope is slope(k-1) + hk (c_(k-1) + 2 c_k) / 3, hence the mirrored
    // weights and signs.
    case 1:  // S'(x_0) = e0, S'(x_k) = ek
        set(0, 0, -2 * h0 / 3), set(0, 1, -h0 / 3), r0 = e0 - slope(0);
        set(k, k - 1, hk / 3), set(k, k, 2 * hk / 3), rk = ek - slope(k - 1);
        break;
    // S'' is 2c at a knot, so the given value is halved.
    case 2:  // S''(x_0) = e0, S''(x_k) = ek
        set(0, 0, 1), r0 = e0 / 2;
        set(k, k, 1), rk = ek / 2;
        break;
    // S''' is 6d, constant on an interval, which makes it 2 (c_(i+1) - c_i) / h.
    default:  // S'''(x_0) = e0, S'''(x_k) = ek
        set(0, 0, -2 / h0), set(0, 1, 2 / h0), r0 = e0;
        set(k, k, 2 / hk), set(k, k - 1, -2 / hk), rk = ek;
        break;
    }
    gsl_vector_set(r.get(), 0, r0);
    gsl_vector_set(r.get(), size_t(k), rk);
    int sign = 0;
    // The factorization overwrites the matrix and fills the permutation, and the solve needs both.
    gsl_linalg_LU_decomp(m.get(), perm.get(), &sign);
    gsl_linalg_LU_solve(m.get(), perm.get(), r.get(), c.get());
    // Copied out before the owning pointer frees the vector. A freshly allocated GSL vector has
    // stride 1, so its data can be read as a plain array.
    return std::vector<double>(c->data, c->data + k + 1);
}

}  // namespace

TEST(NumCubicSpline, NaturalSplineAgreesWithGsl)
{
    // GSL's default handler aborts the program on an error. With it off, a failed init returns a
    // status that the assertion can report.
    gsl_set_error_handler_off();
    std::mt19937 rng(3);
    for (int k : {2, 3, 5, 17, 32, 33, 60, 200}) {  // beyond 32 intervals as well
        Points p = RandomPoints(k, rng);
        // Zero second derivatives at both ends are what makes the spline natural, which is the
        // boundary GSL's cspline uses.
        Spline s = Build(p, kNumSplineSecondDerivative, 0, 0);
        GslInterp gsl(gsl_interp_alloc(gsl_interp_cspline, size_t(k + 1)), gsl_interp_free);
        ASSERT_EQ(gsl_interp_init(gsl.get(), p.xs.data(), p.ys.data(), size_t(k + 1)), GSL_SUCCESS);
        std::uniform_real_distribution<double> where(0.0, 1.0);
        for (int i = 0; i < k; ++i) {
            // The fraction 0 lands on the knot itself, where the interval search has to decide
            // between two neighbours; the random ones fall inside the interval.
            for (double f : {0.0, where(rng), where(rng)}) {
                double t = f * p.h(i), x = p.xs[size_t(i)] + t;
                std::string at = "k " + std::to_string(k) + " x " + std::to_string(x);
                ExpectNear(Eval(p, s, x), gsl_interp_eval(gsl.get(), p.xs.data(), p.ys.data(), x, nullptr), at);
                ExpectNear(s.Slope(i, t), gsl_interp_eval_deriv(gsl.get(), p.xs.data(), p.ys.data(), x, nullptr), at);
                ExpectNear(s.Curvature(i, t), gsl_interp_eval_deriv2(gsl.get(), p.xs.data(), p.ys.data(), x, nullptr), at);
            }
        }
        // Compared exactly: the end values have to be stored as zero, not come out of the solve
        // with rounding.
        EXPECT_EQ(s.c[0], 0.0);
        EXPECT_EQ(s.c[size_t(k)], 0.0);
    }
}

TEST(NumCubicSpline, EndConditionKindsAgreeWithDenseSystem)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> end(-2.0, 2.0);
    for (int kind : {0, 1, 2, 3}) {
        for (int k : {2, 3, 4, 9, 40}) {
            // With two intervals both end conditions say d_0 = d_1, so the two end rows of the
            // dense matrix are multiples of each other and it has no unique solution.
            if (kind == kNumSplineNotAKnot && k == 2) continue;  // one parabola: see the edge cases
            Points p = RandomPoints(k, rng);
            // Drawn for the not-a-knot kind as well. The dense system ignores them there, so
            // agreement shows that the builder does too.
            double e0 = end(rng), ek = end(rng);
            Spline s = Build(p, kind, e0, ek);
            std::vector<double> expected = DenseCurvatures(p, kind, e0, ek);
            for (int i = 0; i <= k; ++i)
                ExpectNear(s.c[size_t(i)], expected[size_t(i)], "kind " + std::to_string(kind) + " k " +
                                                                     std::to_string(k) + " c" + std::to_string(i));
            ExpectSplineThroughPoints(p, s);
            double hk = p.h(k - 1);
            // Reads each end condition back from the finished coefficients, independently of the
            // dense system.
            switch (kind) {
            case 0:
                ExpectNear(s.d[0], s.d[1], "not-a-knot start");
                ExpectNear(s.d[size_t(k - 1)], s.d[size_t(k - 2)], "not-a-knot end");
                break;
            case 1:
                ExpectNear(s.Slope(0, 0), e0, "first derivative start");
                ExpectNear(s.Slope(k - 1, hk), ek, "first derivative end");
                break;
            case 2:
                ExpectNear(s.Curvature(0, 0), e0, "second derivative start");
                ExpectNear(s.Curvature(k - 1, hk), ek, "second derivative end");
                break;
            default:
                ExpectNear(6 * s.d[0], e0, "third derivative start");
                ExpectNear(6 * s.d[size_t(k - 1)], ek, "third derivative end");
            }
        }
    }
}

TEST(NumCubicSpline, SmallCasesAndBadInput)
{
    // Two intervals under not-a-knot form a single parabola through the three points, so c is the
    // same at all knots, the last one included.
    Spline parabola = Build({{0, 1, 2}, {0, 1, 0}}, kNumSplineNotAKnot, 0, 0);
    for (double c : parabola.c) EXPECT_DOUBLE_EQ(c, -1.0);  // y = 2x - x^2
    EXPECT_DOUBLE_EQ(parabola.b[0], 2.0);

    // The points lie on y = 2x + 1 with uneven gaps. Equal slopes make every right side zero, so
    // the bending terms must vanish.
    Spline line = Build({{0, 1, 3, 4.5}, {1, 3, 7, 10}}, kNumSplineSecondDerivative, 0, 0);
    for (double c : line.c) EXPECT_NEAR(c, 0.0, 1e-15);
    for (double d : line.d) EXPECT_NEAR(d, 0.0, 1e-15);
    for (double b : line.b) EXPECT_DOUBLE_EQ(b, 2.0);

    struct Bad { Points p; int kind; };
    // In order: a repeated knot, a falling knot, a kind above and one below the valid range, a
    // single point, two coinciding points and a NaN knot. NaN fails every ordered comparison, so a
    // check that only looks for x[i+1] <= x[i] would let it pass.
    for (const Bad& bad : {Bad{{{0, 1, 1, 2}, {0, 1, 2, 3}}, 2}, Bad{{{0, 2, 1, 3}, {0, 1, 2, 3}}, 0},
                           Bad{{{0, 1, 2}, {0, 1, 2}}, 4}, Bad{{{0, 1, 2}, {0, 1, 2}}, -1},
                           Bad{{{0}, {0}}, 2}, Bad{{{1, 1}, {0, 5}}, 2}, Bad{{{0, NAN, 2}, {0, 1, 2}}, 2}})
        Build(bad.p, bad.kind, 0, 0, kStatusMathIllegalArgument);
}

TEST(NumCubicSpline, EvaluationOutsideTheKnotsAndOnOneInterval)
{
    Points p{{0, 1, 2, 4}, {0, 1, 0, 2}};
    Spline s = Build(p, kNumSplineSecondDerivative, 0, 0);
    for (double x : {4.5, 7.0}) EXPECT_DOUBLE_EQ(Eval(p, s, x), s.At(2, x - 2)) << x;  // the last cubic continues
    // Left of the first knot the first cubic continues with a negative t.
    EXPECT_DOUBLE_EQ(Eval(p, s, -1.0), s.At(0, -1.0));
    EXPECT_DOUBLE_EQ(Eval(p, s, 2.0), 0.0);

    Points two{{1, 3}, {5, 9}};
    // Two points leave no inner knot, so the result is the line of slope (9 - 5) / 2 = 2, which
    // also continues past x = 3 to give 11 at 4.
    Spline straight = Build(two, kNumSplineNotAKnot, 0, 0);
    EXPECT_DOUBLE_EQ(Eval(two, straight, 2.0), 7.0);
    EXPECT_DOUBLE_EQ(Eval(two, straight, 4.0), 11.0);
    // Two knots closer than 1.2e-7: the value of the interval, not the argument.
    Points narrow{{1, 1 + 1e-8}, {5, 9}};
    Spline step = Build(narrow, kNumSplineSecondDerivative, 0, 0);
    // Extending the line of slope 4e8 to x = 3 would give about 8e8; the left knot's value 5 is
    // expected instead.
    EXPECT_EQ(Eval(narrow, step, 3.0), 5.0);
    double v = 0;
    EXPECT_EQ(NumSplineEval(0, two.xs.data(), straight.a.data(), nullptr, nullptr, nullptr, 1, &v),
              kStatusMathIllegalArgument);
}

TEST(NumSplineMapValues, RampThroughNaturalSplineNeverPassesFullScale)
{
    const double xs[] = {0, 0.5, 1}, ys[] = {0, 0.25, 1};
    Points p{{0, 0.5, 1}, {0, 0.25, 1}};
    Spline s = Build(p, kNumSplineSecondDerivative, 0, 0);
    // With 1 as the last argument the old contents are not used as levels: three entries stand for
    // 0, 0.5 and 1, and the -1 values are simply replaced.
    double values[3] = {-1, -1, -1};
    ASSERT_EQ(NumSplineMapValues(3, xs, ys, 3, values, 255, 1), kStatusOk);
    EXPECT_DOUBLE_EQ(values[0], 0.0);
    EXPECT_DOUBLE_EQ(values[1], s.At(1, 0) * 255);
    EXPECT_DOUBLE_EQ(values[2], 255.0);

    const double over[] = {1.3, 0.4, 1.2};  // the spline rises above 1 inside
    std::vector<double> ramp(256);
    ASSERT_EQ(NumSplineMapValues(3, xs, over, 256, ramp.data(), 255, 1), kStatusOk);
    for (double v : ramp) EXPECT_LE(v, 255.0);
    // The first level gives 1.3 x 255 = 331.5 before the cap.
    EXPECT_EQ(ramp[0], 255.0);
}

TEST(NumSplineMapValues, LevelsReadFromTheValues)
{
    const double xs[] = {0.2, 0.6, 1}, ys[] = {-0.3, 0.7, 1.2};
    Points p{{0.2, 0.6, 1}, {-0.3, 0.7, 1.2}};
    Spline s = Build(p, kNumSplineSecondDerivative, 0, 0);
    // With 0 as the last argument each entry is itself the input: divided by the full scale of 100
    // it becomes the level, so 50 reads the spline at 0.5.
    double values[] = {10, 20, 50, 99.99995, 150, 100};
    ASSERT_EQ(NumSplineMapValues(3, xs, ys, 6, values, 100, 0), kStatusOk);
    EXPECT_EQ(values[0], 10.0);                     // below the first control point: kept
    EXPECT_DOUBLE_EQ(values[1], -30.0);             // no lower limit
    EXPECT_DOUBLE_EQ(values[2], Eval(p, s, 0.5) * 100);
    EXPECT_EQ(values[3], 100.0);                    // within 0.0001 of full scale: level 1, S(1) = 1.2 capped
    EXPECT_EQ(values[4], 100.0);
    EXPECT_EQ(values[5], 100.0);
}

TEST(NumSplineMapValues, TakesFiftyControlPointsAndNoMore)
{
    gsl_set_error_handler_off();
    std::vector<double> xs(51), ys(51);
    for (int i = 0; i < 51; ++i) {
        // Dividing by 49 puts the fiftieth point at x = 1, so the first 50 points cover the whole
        // range and the extra one lies beyond it, still in rising order. The power makes the gaps
        // uneven.
        xs[size_t(i)] = std::pow(i / 49.0, 1.3);
        ys[size_t(i)] = std::sqrt(xs[size_t(i)]) + 0.05 * std::sin(7.0 * i);
    }
    GslInterp gsl(gsl_interp_alloc(gsl_interp_cspline, 50), gsl_interp_free);
    ASSERT_EQ(gsl_interp_init(gsl.get(), xs.data(), ys.data(), 50), GSL_SUCCESS);
    std::vector<double> values(101);
    ASSERT_EQ(NumSplineMapValues(50, xs.data(), ys.data(), 101, values.data(), 1000, 1), kStatusOk);
    for (int j = 0; j < 101; ++j) {
        // 101 entries make the levels j / 100. GSL knows no upper limit, so the cap at full scale
        // is applied here.
        double expected = std::min(1000 * gsl_interp_eval(gsl.get(), xs.data(), ys.data(), j / 100.0, nullptr), 1000.0);
        EXPECT_NEAR(values[size_t(j)], expected, 1e-9) << j;
    }
    std::vector<double> untouched(5, 7.0);
    // The 51 knots are still strictly increasing, so the count alone is the reason for the
    // refusal.
    EXPECT_EQ(NumSplineMapValues(51, xs.data(), ys.data(), 5, untouched.data(), 100, 1), kStatusMathIllegalArgument);
    EXPECT_EQ(NumSplineMapValues(1, xs.data(), ys.data(), 5, untouched.data(), 100, 1), kStatusMathIllegalArgument);
    const double falling[] = {0, 0.5, 0.4}, any[] = {0, 1, 2};
    EXPECT_EQ(NumSplineMapValues(3, falling, any, 5, untouched.data(), 100, 1), kStatusMathIllegalArgument);
    // One buffer goes through all three refused calls, so a single check shows that none of them
    // wrote to it.
    for (double v : untouched) EXPECT_EQ(v, 7.0);
}
