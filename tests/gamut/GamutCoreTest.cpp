// The gamut core: the real-colour test against the spectrum locus and the
// white, the two ways into the real region, the knee curve against its
// defining equations solved here by bisection, and the core mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "gamut/GamutCore.h"

namespace {

constexpr const char* kCoreFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

struct CoreDeleter {
    void operator()(GamutCore* core) const { GamutCoreFree(core); }
};
using CorePtr = std::unique_ptr<GamutCore, CoreDeleter>;

CorePtr NewCore()
{
    GamutCore* core = nullptr;
    EXPECT_EQ(GamutCoreNew(&core), kStatusOk);
    return CorePtr(core);
}

// The root of a monotone f on [lo, hi] by bisection.
double Bisect(const std::function<double(double)>& f, double lo, double hi)
{
    const bool rising = f(hi) > f(lo);
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if ((f(mid) < 0) == rising)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// XYZ of chromaticity (x, y) at luminance Y.
void XyzFromxyY(double x, double y, double luminance, double* xyz)
{
    xyz[0] = x / y * luminance;
    xyz[1] = luminance;
    xyz[2] = (1 - x - y) / y * luminance;
}

}  // namespace

TEST(GamutCore, RealColourCases)
{
    struct Case {
        ColorDataType type;
        double values[3];
        int strict;
        int real;
    };
    const Case cases[] = {
        {kColorLab, {50, 0, 0}, 1, 1},
        {kColorLab, {50, 150, 0}, 1, 0},
        {kColorXYZ, {110, 110, 90}, 0, 1},  // within 1.5 x white, unchanged by the clamp
        {kColorXYZ, {110, 110, 90}, 1, 0},  // clamped at the white, so its Lab differs
        {kColorRGB, {255, 0, 0}, 1, 1},     // not colorimetric: counts as real
    };
    for (const Case& c : cases) {
        double color[kColorValueChannels] = {c.values[0], c.values[1], c.values[2]};
        EXPECT_EQ(GamutIsRealColorEx(c.type, color, 0.0, c.strict), c.real)
            << c.values[0] << " " << c.values[1] << " " << c.values[2] << " strict " << c.strict;
    }
}

TEST(GamutCore, PointsJustInsideEachLocusEdgeAreRealAndJustOutsideAreNot)
{
    for (int i = 1; i < kSpectrumLocusVertexCount; ++i) {
        const double* a = kSpectrumLocusPolygon[i - 1];
        const double* b = kSpectrumLocusPolygon[i];
        const double dx = b[0] - a[0], dy = b[1] - a[1], length = std::hypot(dx, dy);
        // Clockwise polygon: the inside lies to the right of each edge.
        const double right[2] = {dy / length, -dx / length};
        for (const double side : {1.0, -1.0}) {
            const double x = (a[0] + b[0]) / 2 + side * 0.002 * right[0];
            const double y = (a[1] + b[1]) / 2 + side * 0.002 * right[1];
            double xyz[kColorValueChannels] = {};
            XyzFromxyY(x, y, 1.0, xyz);
            EXPECT_EQ(GamutIsRealColor(kColorXYZ, xyz, 0.0), side > 0 ? 1 : 0) << "edge " << i << " side " << side;
        }
    }
}

TEST(GamutCore, MeasuredPrintColoursAreReal)
{
    ColorDataSet* loaded = nullptr;
    if (DataSetLoadAnyFile(kCoreFogra39, kColorLab, false, false, &loaded) != kStatusOk) GTEST_SKIP() << "no " << kCoreFogra39;
    DataSetPtr set(loaded);
    for (int32_t i = 0; i < DataSetGetCount(set.get()); ++i) {
        double lab[kColorValueChannels];
        ASSERT_EQ(DataSetGetColor(set.get(), i, lab), kStatusOk);
        EXPECT_EQ(GamutIsRealColor(kColorLab, lab, 0.0), 1) << "patch " << i;
    }
}

TEST(GamutCore, MovingIntoTheRealRegion)
{
    double real[kColorValueChannels] = {50, 20, -10};
    double out[kColorValueChannels] = {};
    ASSERT_EQ(GamutCompressToRealColor(kColorLab, real, out), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], real[i]);

    // Only 'Lab ' colours are compressed; an unreal XYZ passes unchanged.
    double xyz[kColorValueChannels] = {110, 110, 90};
    ASSERT_EQ(GamutCompressToRealColor(kColorXYZ, xyz, out), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], xyz[i]);

    // With the white mix 1 only the XYZ range counts: a* -250 gives a
    // negative X.
    double negativeX[kColorValueChannels] = {50, -250, 0};
    ASSERT_EQ(GamutIsRealColor(kColorLab, negativeX, 1.0), 0);
    // The bisection ends on the real side: the result is real itself, not
    // the last step tried, which may lie beyond the boundary.
    ASSERT_EQ(GamutCompressToRealColor(kColorLab, negativeX, out), kStatusOk);
    EXPECT_GT(out[1], -250);
    EXPECT_EQ(GamutIsRealColorEx(kColorLab, out, 1.0, 1), 1);
    double further[kColorValueChannels] = {};
    GamutCompressLightness(kColorLab, 0, 100, 0, out, 0.99, further);
    EXPECT_EQ(GamutIsRealColor(kColorLab, further, 1.0), 1);
    // Colours far out in several directions, clipped with several tolerances
    // and compressed: every result is real by the test it was moved against.
    const double far[][3] = {{50, 150, 0}, {60, -120, 90}, {30, 0, -140}, {90, -80, 120}, {20, 100, 100}};
    for (const auto& colour : far) {
        double in[kColorValueChannels] = {colour[0], colour[1], colour[2]};
        for (double tolerance : {0.0, 0.1, 0.3}) {
            double moved[kColorValueChannels] = {};
            ASSERT_EQ(GamutClipToRealColor(kColorLab, in, moved, tolerance), kStatusOk);
            EXPECT_EQ(GamutIsRealColor(kColorLab, moved, tolerance), 1) << colour[1] << " " << tolerance;
        }
        double compressed[kColorValueChannels] = {};
        ASSERT_EQ(GamutCompressToRealColor(kColorLab, in, compressed), kStatusOk);
        EXPECT_EQ(GamutIsRealColorEx(kColorLab, compressed, 1.0, 1), 1) << colour[1];
    }

    double unreal[kColorValueChannels] = {50, 150, 0};

    double clipped[kColorValueChannels] = {};
    ASSERT_EQ(GamutClipToRealColor(kColorLab, unreal, clipped, 0.0), kStatusOk);
    EXPECT_EQ(GamutIsRealColor(kColorLab, clipped, 0.0), 1);
    EXPECT_GT(clipped[1], 0);
    ASSERT_EQ(GamutClipToRealColor(kColorLab, real, clipped, 0.0), kStatusOk);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(clipped[i], real[i]);
}

TEST(GamutCore, CompressLightnessByHand)
{
    // L 60, C 50, h 53.13: w = 1 - 0.5 = 0.5, so L = 55, C = 25, and the hue
    // shift (13.13 / 20) x -17 x 0.5 = -5.58 degrees.
    const double lab[3] = {60, 30, 40};
    double out[3] = {-1, -1, -1};
    GamutCompressLightness(kColorLab, 0, 100, 0, lab, 0.5, out);
    double lch[3];
    ColorConvertCIE(kColorLab, out, kColorLCh, lch);
    const double hue = std::atan2(40.0, 30.0) * 180 / M_PI;
    EXPECT_NEAR(lch[0], 55, 1e-9);
    EXPECT_NEAR(lch[1], 25, 1e-9);
    EXPECT_NEAR(lch[2], hue + (hue - 40) / 20 * -17 * 0.5, 1e-9);

    double untouched[3] = {-1, -1, -1};
    GamutCompressLightness(kColorXYZ, 0, 100, 0, lab, 0.5, untouched);
    EXPECT_EQ(untouched[0], -1);
}

TEST(GamutCore, SoftScaleFollowsItsDefiningEquations)
{
    const double source = 100;
    for (const double g : {0.02, 0.3, 0.7, 0.98, 1.02, 1.5, 3.0, 4.9}) {
        const double r = g < 1 ? Bisect([g](double r) { return r * std::atan(1 / r) - g; }, 1e-6, 1e3)
                               : Bisect([g](double r) { return r * std::tan(1 / r) - g; }, 2 / M_PI + 1e-9, 1e3);
        for (const double v : {5.0, 40.0, 80.0, 100.0}) {
            const double l = v / source;
            const double curve = g < 1 ? std::atan(l / r) * r / l : std::tan(l / r) * r / l;
            EXPECT_NEAR(GamutSoftScale(v, source, g * source, 0, 0), v * curve, 2e-3 * v) << "g " << g << " v " << v;
        }
    }
    EXPECT_NEAR(GamutSoftScale(100, 100, 50, 0, 0), 50, 1e-3);
    EXPECT_NEAR(GamutSoftScale(10, 100, 50, 0, 0), 10, 0.5);
    EXPECT_EQ(GamutSoftScale(80, 100, 50, 1, 0), 80);
    EXPECT_EQ(GamutSoftScale(80, 100, 150, 0, 1), 80);
    EXPECT_NEAR(GamutSoftScale(150, 100, 50, 0, 0), 75, 1e-3);  // beyond S: scaled by D / S
}

TEST(GamutCore, CoreWithoutGamutPassesColoursAndHullDistanceIsExact)
{
    CorePtr core = NewCore();
    double lab[kColorValueChannels] = {50, 120, -80, 7};
    double out[kColorValueChannels] = {};
    ASSERT_EQ(GamutMapColor(core.get(), kColorLab, lab, out), kStatusOk);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], lab[i]);

    // A small cube without mesh: the nearest point of its hull.
    DataSetPtr cube = MakeSet(kColorLab, 8);
    for (int i = 0; i < 8; ++i) {
        const double corner[kColorValueChannels] = {40.0 + 20 * (i & 1), -10.0 + 20 * ((i >> 1) & 1),
                                                    -10.0 + 20 * ((i >> 2) & 1)};
        DataSetSetColor(cube.get(), i, corner);
    }
    const double outside[kColorValueChannels] = {50, 30, 0};
    double nearest[kColorValueChannels] = {};
    double distance = 0;
    ASSERT_EQ(GamutDistance(nullptr, kColorLab, outside, cube.get(), nearest, &distance), kStatusOk);
    EXPECT_NEAR(nearest[1], 10, 0.05);
    EXPECT_NEAR(distance, 400, 2);

    // Mapped into the cube through the core: inside within the tolerance.
    GamutCoreSetup(core.get(), 1.0, cube.get(), kColorLab);
    ASSERT_NE(core->mesh, nullptr);
    ASSERT_EQ(GamutMapColor(core.get(), kColorLab, outside, out), kStatusOk);
    EXPECT_LE(out[1], 10 + 1);
    ASSERT_EQ(GamutMapColorMinDelta(core.get(), kColorLab, outside, out), kStatusOk);
    EXPECT_NEAR(out[0], 50, 0.05);
    EXPECT_NEAR(out[1], 10, 0.05);
}

namespace {

// The tests' cube gamut: L 40 to 60, a* and b* from -10 to 10, its corners
// first and then `inner` points strictly inside.
DataSetPtr CubeGamut(int inner)
{
    DataSetPtr cube = MakeSet(kColorLab, 8 + inner);
    for (int i = 0; i < 8; ++i) {
        const double corner[kColorValueChannels] = {40.0 + 20 * (i & 1), -10.0 + 20 * ((i >> 1) & 1),
                                                    -10.0 + 20 * ((i >> 2) & 1)};
        DataSetSetColor(cube.get(), i, corner);
    }
    for (int i = 0; i < inner; ++i) {
        // Close under the a* = 10 face, so that they are the nearest
        // neighbours of colours beyond it.
        const double point[kColorValueChannels] = {44.0 + (i % 7) * 2.0, 9.0 - (i / 21) * 2.0, -5.0 + (i / 7 % 3) * 5.0};
        DataSetSetColor(cube.get(), 8 + i, point);
    }
    return cube;
}

}  // namespace

TEST(GamutCore, MappedColourLandsInsideTheCubeNotOnItsFarCorner)
{
    // Lab (80, 30, 0) is compressed toward L 50 until it just fits: it lands
    // on the cube's top face with a* about 5, well inside, not on the edge
    // (60, 10, 0) that clipping would give.
    CorePtr core = NewCore();
    DataSetPtr cube = CubeGamut(0);
    GamutCoreSetup(core.get(), 1.0, cube.get(), kColorLab);
    ASSERT_NE(core->mesh, nullptr);
    const double outside[kColorValueChannels] = {80, 30, 0};
    double out[kColorValueChannels] = {};
    ASSERT_EQ(GamutMapColor(core.get(), kColorLab, outside, out), kStatusOk);
    EXPECT_GE(out[0], 40 - 1e-6);
    EXPECT_LE(out[0], 60 + 1e-6);
    EXPECT_GT(out[1], 4.0);
    EXPECT_LT(out[1], 6.0);
    EXPECT_NEAR(out[2], 0, 1.0);
}

TEST(GamutCore, HullFitServesGamutsUpToFiftyColours)
{
    // Exactly 50 colours without a mesh still take the exact hull, not the
    // interpolation through the gamut.
    DataSetPtr cube = CubeGamut(42);
    ASSERT_EQ(DataSetGetCount(cube.get()), 50);
    const double outside[kColorValueChannels] = {50, 30, 0};
    double nearest[kColorValueChannels] = {};
    double distance = 0;
    ASSERT_EQ(GamutDistance(nullptr, kColorLab, outside, cube.get(), nearest, &distance), kStatusOk);
    EXPECT_NEAR(nearest[0], 50, 0.05);
    EXPECT_NEAR(nearest[1], 10, 0.05);
    EXPECT_NEAR(nearest[2], 0, 0.05);
    EXPECT_NEAR(distance, 400, 2);
}
