// The curves of the paper-grey mappings and the chroma pre-compression.
#include <gtest/gtest.h>

#include <cmath>

#include "gamut/WhiteBlack/GamutMapDataSet.h"
#include "gamut/WhiteBlack/GamutTransformation.h"

namespace {

TEST(PaperGreyCurves, LogAndPowerCurvesTakeBlackToZeroAndWhiteToOne)
{
    for (double b : {0.0, 0.002, 0.0055, 0.008, 0.0113, 0.03, 0.2}) {
        SCOPED_TRACE(b);
        EXPECT_NEAR(PaperGreyLogCurve(b, b, 1.0), 0.0, 1e-12);
        EXPECT_NEAR(PaperGreyLogCurve(1.0, b, 1.0), 1.0, 1e-12);
        EXPECT_NEAR(PaperGreyPowerCurve(b, b, 1.0), 0.0, 1e-12);
        EXPECT_NEAR(PaperGreyPowerCurve(1.0, b, 1.0), 1.0, 1e-12);
        double previous = -1.0;
        for (int i = 0; i <= 50; ++i) {
            const double y = PaperGreyPowerCurve(b + (1.0 - b) * i / 50.0, b, 1.0);
            EXPECT_GT(y, previous);
            previous = y;
        }
    }
    // Ends that coincide leave the value alone instead of dividing by zero.
    EXPECT_EQ(PaperGreyLogCurve(0.4, 0.7, 0.7), 0.4);
    EXPECT_EQ(PaperGreyPowerCurve(0.4, 0.005, 0.005), 0.4);
}

TEST(PaperGreyCurves, PowerCurveIsContinuousWhereItsFormsMeet)
{
    for (double edge : {0.0055, 0.0113}) {
        for (double x : {0.0, 0.01, 0.1, 0.5, 0.9}) {
            SCOPED_TRACE(testing::Message() << "edge " << edge << " x " << x);
            EXPECT_NEAR(PaperGreyPowerCurve(x, edge - 1e-9, 1.0), PaperGreyPowerCurve(x, edge + 1e-9, 1.0), 1e-6);
        }
    }
}

TEST(PaperGreyCurves, LightnessBendFixesZeroItsPivotAndOne)
{
    for (double s : {0.3, 0.8, 1.0, 1.5, 3.0}) {
        for (double p : {0.0, 0.2, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "s " << s << " p " << p);
            EXPECT_NEAR(LightnessBendCurve(0.0, s, p), 0.0, 1e-12);
            EXPECT_NEAR(LightnessBendCurve(p, s, p), p, 1e-12);
            EXPECT_NEAR(LightnessBendCurve(1.0, s, p), 1.0, 1e-12);
            // The lightness map bends with s up to about 1.05; far beyond that
            // the arch overshoots, so order is checked only where it is used.
            if (s > 2.0) continue;
            double previous = -1.0;
            for (int i = 0; i <= 40; ++i) {
                const double y = LightnessBendCurve(i / 40.0, s, p);
                EXPECT_GT(y, previous);
                previous = y;
            }
        }
    }
    // s = 1 is the identity.
    EXPECT_NEAR(LightnessBendCurve(0.37, 1.0, 0.2), 0.37, 1e-12);
}

TEST(PaperGreyCurves, LightnessMapSpreadsTheMediumOntoTheTargetRange)
{
    struct Row {
        double Lb, Lw, Ld, Le;
    };
    for (const Row& r : {Row{12, 95, 3.1373, 100}, Row{25, 88, 3.1373, 100}, Row{2, 99, 3.1373, 100},
                         Row{0, 100, 0, 100}}) {
        SCOPED_TRACE(testing::Message() << r.Lb << ".." << r.Lw);
        EXPECT_NEAR(PaperGreyLightnessMap(r.Lb, r.Lb, r.Lw, r.Ld, r.Le, -1.0), r.Ld, 1e-9);
        EXPECT_NEAR(PaperGreyLightnessMap(r.Lw, r.Lb, r.Lw, r.Ld, r.Le, -1.0), r.Le, 1e-9);
    }
    // A medium with no range leaves the lightness as it is.
    EXPECT_EQ(PaperGreyLightnessMap(40.0, 50.0, 50.0, 3.1373, 100.0, -1.0), 40.0);
    // The top of the bend is at most 5 % beyond the medium's white: 94.5,
    // not the target's 100 (so u = 0.845, f = 1 and the pivot 0.645).
    EXPECT_NEAR(PaperGreyLightnessMap(70.0, 10.0, 90.0, 0.0, 100.0, -1.0), 73.58, 0.005);
}

TEST(PaperGreyCurves, ChromaPrecompression)
{
    struct Row {
        double in[3];
        double out[3];
    };
    const double mid = 1.0 - 0.2 * std::pow(0.5, 1.7);  // chroma 30
    const Row rows[] = {
        {{50, 6, 8}, {50, 6, 8}},                  // chroma 10: untouched
        {{50, 30, 40}, {50, 24, 32}},              // chroma 50: 20 % less
        {{70, 0, -100}, {70, 0, -80}},             // beyond 50: still 20 %
        {{40, 18, 24}, {40, 18 * mid, 24 * mid}},  // between: the 1.7 power
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Row& row : rows) {
        double out[3];
        GamutPrecompressChroma(row.in, out);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], row.out[c], 1e-12);
    }
    double same[3] = {50, 30, 40};
    GamutPrecompressChroma(same, same);
    EXPECT_NEAR(same[1], 24, 1e-12);
    EXPECT_NEAR(same[2], 32, 1e-12);
}

}  // namespace
