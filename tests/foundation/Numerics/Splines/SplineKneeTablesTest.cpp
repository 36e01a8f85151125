// The stored knee-curve tables regenerated from their defining equations:
// roots sampled every 0.005, built into interpolating tables, and compared with
// the stored coefficients, which carry six decimals.
#include "foundation/Numerics/Splines/SplineKneeTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Stored coefficients are rounded to six decimals: half a unit of the sixth
// decimal, plus a hair for the root solver and the filter's rounding.
constexpr double kStoredTolerance = 0.5e-6 + 1e-9;

// The negative r with r atan(1/r) = g (0 < g < 1), by bisection.
double CompressRoot(double g)
{
    double lo = -1e7, hi = -1e-300;
    for (int i = 0; i < 400; ++i) {
        double mid = (lo + hi) / 2;
        (mid * std::atan(1 / mid) > g ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The r with r tan(1/r) = g (g > 1) and 1/r in (0, pi/2), by bisection.
double ExpandRoot(double g)
{
    double lo = 1e-9, hi = M_PI / 2;
    for (int i = 0; i < 400; ++i) {
        double mid = (lo + hi) / 2;
        (std::tan(mid) / mid < g ? lo : hi) = mid;
    }
    return 2 / (lo + hi);
}

struct Knee {
    const splineLookupTable1D& table;
    double (*root)(double);
    double firstG;
    int samples;
    double range;
    double quoted[3];
};

}  // namespace

TEST(SplineKneeTables, StoredCoefficientsFollowFromTheirEquations)
{
    for (const Knee& knee : {Knee{SplineKneeCompressTable(), CompressRoot, 0.005, 199, 0.99, {1e-05, -0.00319, -0.006389}},
                             Knee{SplineKneeExpandTable(), ExpandRoot, 1.005, 800, 3.995, {10.899793, 8.189426, 5.479059}}}) {
        const splineLookupTable1D& table = knee.table;
        ASSERT_EQ(table.Size(), knee.samples + 3);
        EXPECT_LT(*table.counter, 0);  // borrowed, never freed
        EXPECT_EQ(table.range, knee.range);
        EXPECT_NEAR(table.scale, 200.0, 1e-12);  // knots every 0.005
        for (int i = 0; i < 3; ++i) EXPECT_EQ(table[i], knee.quoted[i]) << i;

        std::vector<double> roots(size_t(knee.samples));
        for (int k = 0; k < knee.samples; ++k) roots[size_t(k)] = knee.root(knee.firstG + 0.005 * k);
        splineLookupTable1D regenerated;
        ASSERT_EQ(regenerated.BuildFromSamples(roots.data(), knee.samples), kStatusOk);
        for (int i = 0; i < table.Size(); ++i) EXPECT_NEAR(table[i], regenerated[i], kStoredTolerance) << "coefficient " << i;
        for (int k = 0; k < knee.samples; k += 7) {
            double g = knee.firstG + 0.005 * k;
            EXPECT_NEAR(table.LookupClamped(g - knee.firstG), roots[size_t(k)], 1.2e-6) << "g " << g;
        }
    }
}
