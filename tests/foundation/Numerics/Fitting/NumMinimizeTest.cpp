// Bisection root finding and pattern-search minimisation: convergence, the
// iteration limits, masks, projections and dimensions beyond ten.
#include "foundation/Numerics/Fitting/NumPatternSearch.h"
#include "foundation/Numerics/Fitting/NumRootFind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double Square(double x, void*) { return x * x; }
double Falling(double x, void*) { return -x; }

// A bowl with its minimum at centre[i] = i + 0.5, counting evaluations.
struct Bowl {
    int calls = 0;
};

double BowlValue(const double* p, void* user)
{
    auto* b = static_cast<Bowl*>(user);
    ++b->calls;
    double s = 0;
    for (int i = 0; i < 12; ++i) s += (p[i] - (i + 0.5)) * (p[i] - (i + 0.5));
    return s;
}

// Keeps coordinate 0 at or above 2.
void ClampFirst(double* p, void*)
{
    if (p[0] < 2) p[0] = 2;
}

// Falls forever in coordinate 0: every pass moves, the step never shrinks.
double Downhill(const double* p, void* user)
{
    ++static_cast<Bowl*>(user)->calls;
    return -p[0];
}

// Each pass starts by projecting the caller's own point: that moves the goal
// on by 10, so every pass converges and yet moves the point.
struct Chase {
    const double* callerPoint = nullptr;
    double goal = 0;
    int passes = 0;
};

void MoveGoal(double* p, void* user)
{
    auto* c = static_cast<Chase*>(user);
    if (p == c->callerPoint) {
        c->goal += 10;
        ++c->passes;
    }
}

double ChaseValue(const double* p, void* user)
{
    double d = p[0] - static_cast<Chase*>(user)->goal;
    return d * d;
}

}  // namespace

TEST(NumFindRootBisect, ConvergesOnRisingFunctionsAndHonoursTheStepLimit)
{
    double x = 0;
    NumFindRootBisect(Square, 2.0, 0.0, 2.0, 100, &x, nullptr);
    EXPECT_NEAR(x, std::sqrt(2.0), 1e-7);
    NumFindRootBisect(Square, 2.0, 0.0, 2.0, 0, &x, nullptr);
    EXPECT_EQ(x, 1.0);
    NumFindRootBisect(Square, 2.0, 0.0, 2.0, 3, &x, nullptr);
    EXPECT_EQ(x, 1.375);  // 1 -> 1.5 -> 1.25 -> 1.375
    // With f(hi) <= f(lo) only the upper end moves: the result runs to lo,
    // not to the root at 0.3.
    NumFindRootBisect(Falling, -0.3, 0.0, 2.0, 100, &x, nullptr);
    EXPECT_NEAR(x, 0.0, 2e-7);
}

TEST(NumPatternSearch, FindsTheMinimumInTwelveDimensionsWithMaskAndProjection)
{
    Bowl bowl;
    std::vector<double> p(12, 0.0);
    ASSERT_EQ(NumMinimizePattern(BowlValue, nullptr, &bowl, 12, p.data(), 1.0, 1e-3, nullptr), kStatusOk);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(p[static_cast<size_t>(i)], i + 0.5, 1e-3) << i;

    std::vector<int> mask(12, 1);
    mask[3] = 0;
    std::fill(p.begin(), p.end(), 0.0);
    ASSERT_EQ(NumMinimizePattern(BowlValue, ClampFirst, &bowl, 12, p.data(), 1.0, 1e-3, mask.data()), kStatusOk);
    EXPECT_EQ(p[3], 0.0);
    EXPECT_EQ(p[0], 2.0);
    EXPECT_NEAR(p[5], 5.5, 1e-3);
}

TEST(NumPatternSearch, AMinimumStaysPutAfterOneOuterIteration)
{
    Bowl bowl;
    std::vector<double> p(12);
    for (int i = 0; i < 12; ++i) p[static_cast<size_t>(i)] = i + 0.5;
    std::vector<double> before = p;
    ASSERT_EQ(NumMinimizePattern(BowlValue, nullptr, &bowl, 12, p.data(), 0.25, 0.1, nullptr), kStatusOk);
    EXPECT_EQ(p, before);
    // One pass: steps 0.25 and 0.125, each one value plus two trials per coordinate.
    EXPECT_EQ(bowl.calls, 2 * (1 + 2 * 12));
}

TEST(NumPatternSearch, PassLimitStopsAtTheEndOfPass5002)
{
    Bowl counter;
    double p[1] = {0};
    EXPECT_EQ(NumPatternSearchPass(Downhill, nullptr, p, 1.0, 0.5, nullptr, &counter, 1), kStatusMathNoConvergence);
    EXPECT_EQ(p[0], 5002.0);
    EXPECT_EQ(counter.calls, 3 * 5002);  // value, failed -step, successful +step
    p[0] = 0;
    EXPECT_EQ(NumMinimizePattern(Downhill, nullptr, &counter, 1, p, 1.0, 0.5, nullptr), kStatusMathNoConvergence);
}

TEST(NumPatternSearch, OuterLimitStopsAfter52MovingPasses)
{
    Chase chase;
    double p[1] = {0};
    chase.callerPoint = p;
    EXPECT_EQ(NumMinimizePattern(ChaseValue, MoveGoal, &chase, 1, p, 1.0, 0.5, nullptr), kStatusMathNoConvergence);
    EXPECT_EQ(chase.passes, 52);
    EXPECT_EQ(p[0], 520.0);
}
