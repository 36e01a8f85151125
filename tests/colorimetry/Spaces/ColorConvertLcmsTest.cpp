// The colorimetric conversions against LittleCMS 2 with the D50 white, on
// random colours. The Lab function here keeps the rounded constants 0.008856
// and 7.787 where LittleCMS uses the exact 216/24389 and 841/108, so Lab and
// its inverse differ by a small, stated amount; the other conversions agree
// to rounding.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "colorimetry/Spaces/ColorConvert.h"

namespace {

const cmsCIEXYZ kD50Xyz = {0.9642, 1.0, 0.8249};

// Random XYZ colours on 0..100, a quarter of them dark (below 2) so that the
// linear branch of the Lab function is exercised too.
std::vector<cmsCIEXYZ> RandomColours()
{
    std::mt19937 engine(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<cmsCIEXYZ> colours;
    for (int i = 0; i < 20000; ++i) {
        const double scale = i % 4 == 0 ? 0.02 : 1.0;
        colours.push_back({unit(engine) * scale, unit(engine) * scale, unit(engine) * scale});
    }
    return colours;
}

// The largest absolute difference per channel over all colours.
struct MaxDifference {
    double d[3] = {0, 0, 0};
    void Add(const double* ours, const double* theirs)
    {
        for (int i = 0; i < 3; ++i) d[i] = std::max(d[i], std::fabs(ours[i] - theirs[i]));
    }
};

TEST(ColorConvertLcms, XYZToLabDiffersOnlyByRoundedConstants)
{
    // Measured: L 3.8e-5, a 1.6e-4, b 6.6e-5 at most.
    MaxDifference diff;
    for (const cmsCIEXYZ& c : RandomColours()) {
        const double xyz[3] = {c.X * 100, c.Y * 100, c.Z * 100};
        double ours[3];
        ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorLab, ours), 0);
        cmsCIELab lab;
        cmsXYZ2Lab(&kD50Xyz, &lab, &c);
        const double theirs[3] = {lab.L, lab.a, lab.b};
        diff.Add(ours, theirs);
    }
    EXPECT_LT(diff.d[0], 1e-4);
    EXPECT_LT(diff.d[1], 3e-4);
    EXPECT_LT(diff.d[2], 1e-4);
}

TEST(ColorConvertLcms, LabToXYZDiffersOnlyByRoundedConstants)
{
    // The inverse shares the 6/29 joint; only 7.787 against 841/108 remains:
    // at most 4.2e-6 on the Y = 100 scale.
    MaxDifference diff;
    for (const cmsCIEXYZ& c : RandomColours()) {
        cmsCIELab lab;
        cmsXYZ2Lab(&kD50Xyz, &lab, &c);
        const double in[3] = {lab.L, lab.a, lab.b};
        double ours[3];
        ASSERT_EQ(ColorConvertCIE(kColorLab, in, kColorXYZ, ours), 0);
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&kD50Xyz, &xyz, &lab);
        const double theirs[3] = {xyz.X * 100, xyz.Y * 100, xyz.Z * 100};
        diff.Add(ours, theirs);
    }
    for (double d : diff.d) EXPECT_LT(d, 1e-5);
}

TEST(ColorConvertLcms, PolarFormAgrees)
{
    MaxDifference toPolar, toCartesian;
    for (const cmsCIEXYZ& c : RandomColours()) {
        cmsCIELab lab;
        cmsXYZ2Lab(&kD50Xyz, &lab, &c);
        const double in[3] = {lab.L, lab.a, lab.b};
        double ours[3];
        ASSERT_EQ(ColorConvertCIE(kColorLab, in, kColorLCh, ours), 0);
        cmsCIELCh lch;
        cmsLab2LCh(&lch, &lab);
        const double theirs[3] = {lch.L, lch.C, lch.h};
        toPolar.Add(ours, theirs);

        double back[3];
        ASSERT_EQ(ColorConvertCIE(kColorLCh, theirs, kColorLab, back), 0);
        cmsCIELab labBack;
        cmsLCh2Lab(&labBack, &lch);
        const double theirsBack[3] = {labBack.L, labBack.a, labBack.b};
        toCartesian.Add(back, theirsBack);
    }
    for (double d : toPolar.d) EXPECT_LT(d, 1e-9);
    for (double d : toCartesian.d) EXPECT_LT(d, 1e-9);
}

TEST(ColorConvertLcms, YxyAgrees)
{
    MaxDifference forward, backward;
    for (const cmsCIEXYZ& c : RandomColours()) {
        if (c.X + c.Y + c.Z < 1e-4) continue;  // below the black guard
        const double xyz[3] = {c.X * 100, c.Y * 100, c.Z * 100};
        double ours[3];
        ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorYxy, ours), 0);
        cmsCIExyY xyY;
        cmsXYZ2xyY(&xyY, &c);
        const double theirs[3] = {xyY.Y * 100, xyY.x, xyY.y};
        forward.Add(ours, theirs);

        if (xyY.y <= 0.01) continue;  // below the chromaticity guard
        double back[3];
        ASSERT_EQ(ColorConvertCIE(kColorYxy, theirs, kColorXYZ, back), 0);
        cmsCIEXYZ xyzBack;
        cmsxyY2XYZ(&xyzBack, &xyY);
        const double theirsBack[3] = {xyzBack.X * 100, xyzBack.Y * 100, xyzBack.Z * 100};
        if (theirsBack[0] < 200 && theirsBack[2] < 200) backward.Add(back, theirsBack);
    }
    for (double d : forward.d) EXPECT_LT(d, 1e-12);
    for (double d : backward.d) EXPECT_LT(d, 1e-9);
}

TEST(ColorConvertLcms, LuvAgreesWithChromaticityRoute)
{
    // LittleCMS has no Luv; its xyY and L* give the independent route
    // u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3), u = 13 L* (u' - u'n).
    // Only the rounded Lab constants separate the two: the difference of L*
    // (at most 3.8e-5) times 13 |u' - u'n|, 9.2e-4 at most on these colours.
    cmsCIExyY white;
    cmsXYZ2xyY(&white, &kD50Xyz);
    const auto uv = [](const cmsCIExyY& c, double* u, double* v) {
        const double d = -2 * c.x + 12 * c.y + 3;
        *u = 4 * c.x / d;
        *v = 9 * c.y / d;
    };
    double un, vn;
    uv(white, &un, &vn);
    MaxDifference diff;
    for (const cmsCIEXYZ& c : RandomColours()) {
        if (c.X + 15 * c.Y + 3 * c.Z < 1e-5) continue;  // below the black guard
        const double xyz[3] = {c.X * 100, c.Y * 100, c.Z * 100};
        double ours[3];
        ASSERT_EQ(ColorConvertCIE(kColorXYZ, xyz, kColorLuv, ours), 0);
        cmsCIELab lab;
        cmsXYZ2Lab(&kD50Xyz, &lab, &c);
        cmsCIExyY xyY;
        cmsXYZ2xyY(&xyY, &c);
        double u, v;
        uv(xyY, &u, &v);
        const double theirs[3] = {lab.L, 13 * lab.L * (u - un), 13 * lab.L * (v - vn)};
        diff.Add(ours, theirs);
    }
    EXPECT_LT(diff.d[0], 1e-4);
    EXPECT_LT(diff.d[1], 2e-3);
    EXPECT_LT(diff.d[2], 2e-3);
}

}  // namespace
