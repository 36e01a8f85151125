// Whole-set operations: comparison, nearest patch, thinning by the set's own
// interpolation, the mixing limit, the convex hull (against Qhull's qconvex),
// the clipboard round trip, spectral evaluation, the brightener functions
// and the visual linearisation curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "colordata/Curves/CurveSetFit.h"
#include "colordata/DataSetTestSupport.h"
#include "colordata/DataSet/DataSetUtilities.h"
#include "colorimetry/Spaces/ColorFormulas.h"
#include "colorimetry/Spaces/ColorTags.h"
#include "support/TempFolder.h"

namespace {

ColorValue Lab(double L, double a, double b)
{
    return ColorValue{{L, a, b}, kColorLab};
}

std::vector<std::pair<int, int>> Points(const ColorDataSet* set)
{
    std::vector<std::pair<int, int>> points;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double c[kColorValueChannels];
        DataSetGetColor(set, i, c);
        points.emplace_back(int(c[0]), int(c[1]));
    }
    return points;
}

// The hull vertices qconvex reports for integer points; empty when it is
// not installed.
std::set<std::pair<int, int>> QconvexHull(const std::vector<std::pair<int, int>>& points, bool* ran)
{
    TempFolder folder;
    const std::string input = folder.File("points.txt");
    FILE* f = std::fopen(input.c_str(), "w");
    std::fprintf(f, "2\n%zu\n", points.size());
    for (const auto& p : points) std::fprintf(f, "%d %d\n", p.first, p.second);
    std::fclose(f);
    std::set<std::pair<int, int>> hull;
    FILE* out = popen(("qconvex Fx < '" + input + "' 2>/dev/null").c_str(), "r");
    *ran = false;
    if (out == nullptr) return hull;
    int count = 0;
    if (std::fscanf(out, "%d", &count) == 1) {
        *ran = true;
        for (int k = 0, index = 0; k < count && std::fscanf(out, "%d", &index) == 1; ++k)
            hull.insert(points[size_t(index)]);
    }
    pclose(out);
    return hull;
}

}  // namespace

TEST(DataSetCompare, DifferencesAndErrors)
{
    EXPECT_NEAR(LabWeightedDifference(Lab(50, 0, 0), Lab(51, 0, 0), kColorLab), 6.0, 1e-12);
    EXPECT_NEAR(LabWeightedDifference(Lab(50, 60, 0), Lab(51, 60, 0), kColorLab), 1.0, 1e-6);

    DataSetPtr a = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 10, 10}});
    DataSetPtr same(DataSetClone(a.get()));
    int32_t index = 7;
    double largest = -1, sum = -1;
    ASSERT_EQ(DataSetCompare(a.get(), same.get(), &index, &largest, &sum), kStatusOk);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(largest, 0);
    EXPECT_EQ(sum, 0);
    // A colorimetric set of another space is converted into A's.
    DataSetPtr xyz(DataSetClone(a.get()));
    ASSERT_EQ(DataSetConvertWith(xyz.get(), kColorXYZ, nullptr), kStatusOk);
    ASSERT_EQ(DataSetCompare(a.get(), xyz.get(), &index, &largest, &sum), kStatusOk);
    EXPECT_LT(sum, 1e-12);
    // Device sets: squared distances in A's channels.
    DataSetPtr rgb1 = MakeSetOf(kColorRGB, {{0, 0, 0}, {10, 0, 0}}), rgb2 = MakeSetOf(kColorRGB, {{0, 3, 4}, {10, 0, 0}});
    ASSERT_EQ(DataSetCompare(rgb1.get(), rgb2.get(), &index, &largest, &sum), kStatusOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(largest, 25);
    DataSetPtr three = MakeSet(kColorLab, 3);
    EXPECT_EQ(DataSetCompare(a.get(), three.get(), &index, nullptr, nullptr), kStatusMathNumberMismatch);
    EXPECT_EQ(DataSetCompare(a.get(), rgb1.get(), nullptr, nullptr, nullptr), kStatusIllegalColorType);
    EXPECT_EQ(DataSetCompare(nullptr, rgb1.get(), &index, nullptr, nullptr), kStatusIllegalArgument);
    EXPECT_EQ(index, -1);
}

TEST(DataSetFindNearest, NearestPatchAndEmptySet)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{50, 0, 0}, {60, 0, 0}, {60, 0, 0}});
    const double probe[kColorValueChannels] = {58, 0, 1};
    int32_t index = -5;
    double distance = 0;
    ASSERT_EQ(DataSetFindNearest(set.get(), probe, &index, &distance), kStatusOk);
    EXPECT_EQ(index, 1);  // the first of two equal distances
    EXPECT_EQ(distance, 5);
    DataSetPtr empty = MakeSet(kColorLab, 0);
    ASSERT_EQ(DataSetFindNearest(empty.get(), probe, &index, &distance), kStatusOk);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(distance, 3.4e38);
}

TEST(DataSetRemoveNearDuplicates, KeepsWhatTheRestCannotPredict)
{
    DataSetPtr one = MakeSetOf(kColorLab, {{50, 0, 0}});
    ASSERT_EQ(DataSetRemoveNearDuplicates(one.get()), kStatusOk);
    EXPECT_EQ(one->patchCount, 1);
    // A tetrahedron with its centre: the centre lies in the hull of the
    // corners and goes; the corners stay.
    DataSetPtr set = MakeSetOf(kColorLab, {{20, 0, 0}, {80, 0, 0}, {50, 10, 10}, {50, 40, 0}, {50, 0, 40}});
    ASSERT_EQ(DataSetRemoveNearDuplicates(set.get()), kStatusOk);
    std::set<std::vector<double>> left;
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double c[kColorValueChannels];
        DataSetGetColor(set.get(), i, c);
        left.insert({c[0], c[1], c[2]});
    }
    const std::set<std::vector<double>> corners = {{20, 0, 0}, {80, 0, 0}, {50, 40, 0}, {50, 0, 40}};
    EXPECT_EQ(left, corners);
}

// A pass that stops on the interpolation's refusal (a value beyond what
// the interpolation takes) loses no patch: the set is as it was.
TEST(DataSetRemoveNearDuplicates, AFailedPassLeavesTheSetAsItWas)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{20, 0, 0}, {80, 0, 0}, {50, 10, 10}, {50, 40, 0}, {50, 1e80, 40}});
    DataSetPtr before(DataSetClone(set.get()));
    EXPECT_NE(DataSetRemoveNearDuplicates(set.get()), kStatusOk);
    ASSERT_EQ(set->patchCount, before->patchCount);
    for (int32_t i = 0; i < set->patchCount; ++i) {
        double got[kColorValueChannels], want[kColorValueChannels];
        DataSetGetColor(set.get(), i, got);
        DataSetGetColor(before.get(), i, want);
        EXPECT_TRUE(std::equal(got, got + 3, want)) << i;
    }
}

TEST(DataSetFindMixLimit, LimitInsideAndNoConvergence)
{
    DataSetPtr far = MakeSetOf(kColorLab, {{0, 0, 0}});
    const double a[kColorValueChannels] = {10, 0, 0}, b[kColorValueChannels] = {20, 0, 0};
    double residual = -1;
    EXPECT_EQ(DataSetFindMixLimit(far.get(), a, b, nullptr, &residual), kStatusMathNoConvergence);
    EXPECT_EQ(DataSetFindMixLimit(nullptr, a, b, nullptr, &residual), kStatusCancelled);

    // A segment of patches from L 0 to 50: mixing from L 80 (outside) to
    // L 0 fits once the mixture comes within 1.0 (squared) of L 50.
    DataSetPtr segment = MakeSetOf(kColorLab, {{0, 0, 0}, {25, 0, 0}, {50, 0, 0}});
    const double outside[kColorValueChannels] = {80, 0, 0}, inside[kColorValueChannels] = {0, 0, 0};
    double destination[kColorValueChannels];
    ASSERT_EQ(DataSetFindMixLimit(segment.get(), outside, inside, destination, &residual), kStatusOk);
    EXPECT_NEAR(residual, 1.0, 0.2);  // the last of ten halvings, on either side
    EXPECT_GT(destination[0], 49.0);
}

TEST(DataSetConvexHull2D, SquareWithCentre)
{
    DataSetPtr set = MakeSetOf(kColorLab, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {5, 5, 0}});
    ASSERT_EQ(DataSetConvexHull2D(set.get(), 0, 1), kStatusOk);
    const std::vector<std::pair<int, int>> expected = {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_EQ(Points(set.get()), expected);
    EXPECT_EQ(DataSetConvexHull2D(set.get(), 0, 7), kStatusColorIllegalArgument);
}

TEST(DataSetConvexHull2D, AgreesWithQconvexOnIntegerPoints)
{
    std::mt19937 random(29);
    bool ran = false;
    for (int round = 0; round < 20; ++round) {
        const int count = 5 + round * 10;
        std::uniform_int_distribution<int> u(-60, 60);
        std::set<std::pair<int, int>> distinct;
        while (int(distinct.size()) < count) distinct.insert({u(random), u(random)});
        const std::vector<std::pair<int, int>> points(distinct.begin(), distinct.end());
        DataSetPtr set = MakeSet(kColorLab, count);
        for (int i = 0; i < count; ++i) {
            const double c[kColorValueChannels] = {50, double(points[size_t(i)].first),
                                                   double(points[size_t(i)].second)};
            DataSetSetColor(set.get(), i, c);
        }
        const auto expected = QconvexHull(points, &ran);
        if (!ran) GTEST_SKIP() << "qconvex not installed";
        ASSERT_EQ(DataSetConvexHull2D(set.get(), 1, 2), kStatusOk);
        std::set<std::pair<int, int>> ours;
        for (int32_t i = 0; i < set->patchCount; ++i) {
            double c[kColorValueChannels];
            DataSetGetColor(set.get(), i, c);
            ours.insert({int(c[1]), int(c[2])});
        }
        EXPECT_EQ(int(ours.size()), set->patchCount);
        EXPECT_EQ(ours, expected) << "round " << round;
    }
}

TEST(DataSetClipboard, RoundTripOfSetAndDeviceSet)
{
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 1, 2}, {60.5, -3, 4}});
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{10, 20, 30, 40}, {0, 0, 0, 100}});
    ASSERT_EQ(DataSetCopyToClipboard(lab.get(), cmyk.get()), kStatusOk);
    ColorDataSet* second = nullptr;
    DataSetPtr pasted(DataSetPasteFromClipboard(&second));
    DataSetPtr device(second);
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(pasted->colorSpace, kColorLab);
    EXPECT_EQ(device->colorSpace, kColorCMYK);
    double c[kColorValueChannels];
    DataSetGetColor(pasted.get(), 1, c);
    EXPECT_EQ(c[0], 60.5);
    DataSetGetColor(device.get(), 0, c);
    EXPECT_EQ(c[3], 40);
    EXPECT_EQ(DataSetCopyToClipboard(nullptr, nullptr), kStatusCancelled);
}

// The device values pasted are those the text holds beside its colours, as
// a file's are read: colours that are device values themselves (a picture's
// RGB, a chart's CMYK) bring none of their own kind, which would only copy
// them; a group of another kind beside them is theirs.
TEST(DataSetClipboard, DeviceValuesAreTheGroupBesideTheColours)
{
    const struct {
        const char* name;
        ColorDataType colours, device;  // device kNone: none copied
        ColorDataType pastedDevice;      // kNone: none pasted
    } cases[] = {
        {"picture RGB", kColorRGB, kColorNone, kColorNone},
        {"CMYK chart", kColorCMYK, kColorNone, kColorNone},
        {"Lab alone", kColorLab, kColorNone, kColorNone},
        {"Lab beside CMYK", kColorLab, kColorCMYK, kColorCMYK},
        {"Lab beside RGB", kColorLab, kColorRGB, kColorRGB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = ColorGetChannelCount(c.colours);
        std::vector<double> first(size_t(channels), 20.0), second(size_t(channels), 40.0);
        if (c.colours == kColorLab) first = {50, 1, 2}, second = {60, -3, 4};
        DataSetPtr colours = MakeSetOf(c.colours, {first, second});
        DataSetPtr device = c.device != kColorNone ? MakeSetOf(c.device, {{10, 20, 30, 40}, {0, 0, 0, 100}})
                                                   : DataSetPtr();
        ASSERT_EQ(DataSetCopyToClipboard(colours.get(), device.get()), kStatusOk);
        ColorDataSet* pastedSecond = nullptr;
        DataSetPtr pasted(DataSetPasteFromClipboard(&pastedSecond));
        DataSetPtr pastedDevice(pastedSecond);
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->colorSpace, c.colours);
        EXPECT_EQ(DataSetGetColorSpace(pastedDevice.get()), c.pastedDevice);
        double value[kColorValueChannels] = {};
        ASSERT_EQ(DataSetGetColor(pasted.get(), 1, value), kStatusOk);
        EXPECT_EQ(std::vector<double>(value, value + channels), second);
    }
}

TEST(DataSetSpectral, ColoursOfSpectraAndAdaptation)
{
    DataSetPtr spectra = MakeSet(kColorSpkt, 2);
    double white[kSpectrumBands], grey[kSpectrumBands];
    std::fill(white, white + kSpectrumBands, 1.0);
    std::fill(grey, grey + kSpectrumBands, 0.18);
    DataSetSetValues(spectra.get(), 0, white);
    DataSetSetValues(spectra.get(), 1, grey);
    DataSetSetPatchName(spectra.get(), 1, "grey");
    DataSetPtr lab(DataSetSpectralToColor(spectra.get(), kIlluminantD50, &kObserver2Degree, kColorLab));
    ASSERT_NE(lab, nullptr);
    double c[kColorValueChannels];
    DataSetGetColor(lab.get(), 0, c);
    EXPECT_NEAR(c[0], 100, 1e-6);
    EXPECT_NEAR(c[1], 0, 0.01);
    EXPECT_STREQ(lab->patches[1].name, "grey");
    DataSetPtr notSpectral = MakeSet(kColorLab, 1);
    EXPECT_EQ(DataSetSpectralToColor(notSpectral.get(), kIlluminantD50, &kObserver2Degree, kColorLab), nullptr);

    // The D50 white goes to the perfect reflector's XYZ under D65.
    DataSetPtr whiteSet = MakeSetOf(kColorLab, {{100, 0, 0}});
    ASSERT_EQ(DataSetAdaptToIlluminant(whiteSet.get(), kIlluminantD65, &kObserver2Degree), kStatusOk);
    Spectrum reflector;
    reflector.fill(1.0);
    double target[3], xyz[3];
    SpectrumToXYZ(&reflector, &kIlluminantD65, &kObserver2Degree, target);
    DataSetGetColor(whiteSet.get(), 0, c);
    ColorConvertCIE(kColorLab, c, kColorXYZ, xyz);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(xyz[k], target[k], 1e-6);
}

TEST(DataSetBrightener, SpectrumAndCast)
{
    Spectrum flat;
    flat.fill(0.9);
    EXPECT_EQ(SpectrumShowsBrightener(flat), 0);
    // A blue-violet peak of 1.1 at 440 nm over a flat 0.9, falling to 0.3
    // at 400 nm: the remainder lies within a third of the fall below the peak.
    Spectrum peak = flat;
    peak[2] = 0.3;
    peak[6] = 1.1;
    peak[5] = 1.0;
    peak[7] = 1.0;
    EXPECT_EQ(SpectrumShowsBrightener(peak), 1);
    Spectrum cut = peak;
    cut[11] = 0;  // nothing at 490 nm
    EXPECT_EQ(SpectrumShowsBrightener(cut), 0);

    const double bluish[3] = {95, 2, -9};
    double out[3];
    LabRemoveBrightenerCast(bluish, out);
    EXPECT_NEAR(out[0], 96.5, 1e-12);
    EXPECT_NEAR(out[1], 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(out[2], -3, 1e-12);
    const double plain[3] = {95, 2, -2};
    LabRemoveBrightenerCast(plain, out);
    EXPECT_TRUE(std::equal(out, out + 3, plain));
    const double bright[3] = {99.5, 0, -5};
    LabRemoveBrightenerCast(bright, out);
    EXPECT_EQ(out[0], 99);
}

TEST(DataSetInkLabs, OnlyForMulticolourSets)
{
    DataSetPtr lab = MakeSetOf(kColorLab, {{50, 0, 0}});
    EXPECT_EQ(DataSetGetInkLabs(lab.get()), nullptr);
    DataSetPtr cmyk = MakeSetOf(kColorCMYK, {{0, 0, 0, 0}});
    EXPECT_EQ(DataSetGetInkLabs(cmyk.get()), nullptr);
    ASSERT_EQ(DataSetSetAttribute(cmyk.get(), "KELMCOPTIONS", ""), kStatusOk);
    DataSetPtr inks(DataSetGetInkLabs(cmyk.get()));
    ASSERT_NE(inks, nullptr);
    EXPECT_EQ(inks->colorSpace, kColorLab);
    EXPECT_EQ(inks->patchCount, 5);
    EXPECT_EQ(inks->rowLength, 1);
}

TEST(CurvesFitFromDataSets, VisualLinearisationOfAPowerDevice)
{
    // A CMY device whose lightness falls with the square of each channel.
    DataSetPtr device = MakeSet(kColorCMY, 27), colour = MakeSet(kColorLab, 27);
    for (int i = 0; i < 27; ++i) {
        const double cmy[kColorValueChannels] = {50.0 * (i / 9), 50.0 * (i / 3 % 3), 50.0 * (i % 3)};
        double lab[kColorValueChannels] = {100, 0, 0};
        for (int c = 0; c < 3; ++c) lab[0] -= 30 * (cmy[c] / 100) * (cmy[c] / 100);
        DataSetSetColor(device.get(), i, cmy);
        DataSetSetColor(colour.get(), i, lab);
    }
    auto curves = std::make_unique<CurveSet>();
    ASSERT_EQ(CurvesFitFromDataSets(device.get(), colour.get(), curves.get()), kStatusOk);
    EXPECT_EQ(curves->kind, CurveSampled);
    EXPECT_EQ(curves->channelCount, 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(curves->sampled.pointCount[c], 51);
        EXPECT_EQ(curves->sampled.x[c][0], 0);
        EXPECT_EQ(curves->sampled.x[c][50], 1);
        EXPECT_EQ(curves->sampled.y[c][50], 1);
        for (int k = 1; k < 51; ++k) EXPECT_GT(curves->sampled.y[c][k], curves->sampled.y[c][k - 1]);
        // Piecewise linear between the patches at 0, 50 and 100: a quarter
        // of the lightness change is reached at half the ink.
        EXPECT_NEAR(curves->sampled.y[c][25], 0.25, 0.02);
    }
    // A channel that changes nothing: both ends match, the curve is a ramp.
    for (int i = 0; i < 27; ++i) {
        const double lab[kColorValueChannels] = {50, 0, 0};
        DataSetSetColor(colour.get(), i, lab);
    }
    ASSERT_EQ(CurvesFitFromDataSets(device.get(), colour.get(), curves.get()), kStatusOk);
    for (int k = 0; k < 51; ++k) EXPECT_NEAR(curves->sampled.y[0][k], k / 50.0, 1e-12);
    EXPECT_EQ(CurvesFitFromDataSets(nullptr, colour.get(), curves.get()), kStatusIllegalArgument);
}

// A pair holding a value no point set may hold, or colours too large for the
// arithmetic between them (L 1e68 and v -1e68 in Luv, within the point-set
// limit: the ramp of the third channel crosses L 0, where Luv has no XYZ),
// gives no curves: 20003, and the caller's curves stay as they were.
TEST(CurvesFitFromDataSets, AnswersSuccessOnlyWithFiniteCurves)
{
    // Four steps of each channel, lightness falling with the ink.
    DataSetPtr device = MakeSet(kColorCMY, 64), colour = MakeSet(kColorLuv, 64);
    for (int i = 0; i < 64; ++i) {
        const double cmy[kColorValueChannels] = {100.0 * (i % 4) / 3, 100.0 * (i / 4 % 4) / 3, 100.0 * (i / 16) / 3};
        const double luv[kColorValueChannels] = {100 - 0.1 * (cmy[0] + cmy[1] + cmy[2]), 0, 0};
        DataSetSetColor(device.get(), i, cmy);
        DataSetSetColor(colour.get(), i, luv);
    }
    auto curves = std::make_unique<CurveSet>();
    ASSERT_EQ(CurvesFitFromDataSets(device.get(), colour.get(), curves.get()), kStatusOk);
    const CurveSet fitted = *curves;
    std::vector<std::pair<DataSetPtr, DataSetPtr>> pairs;
    // Patch 0 is (0, 0, 0), patch 16 (0, 0, 33.3).
    pairs.emplace_back(DataSetClone(device.get()), WithValue(WithValue(colour.get(), 0, 2, -1e68).get(), 16, 0, 1e68));
    for (const double value : kUnusablePointValues) {
        pairs.emplace_back(DataSetClone(device.get()), WithValue(colour.get(), 4, 1, value));
        pairs.emplace_back(WithValue(device.get(), 4, 2, value), DataSetClone(colour.get()));
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CurvesFitFromDataSets(pairs[i].first.get(), pairs[i].second.get(), curves.get()),
                  kStatusIllegalArgument);
        EXPECT_EQ(curves->kind, fitted.kind);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(curves->sampled.pointCount[c], fitted.sampled.pointCount[c]);
            EXPECT_TRUE(std::equal(fitted.sampled.x[c], fitted.sampled.x[c] + 51, curves->sampled.x[c]));
            EXPECT_TRUE(std::equal(fitted.sampled.y[c], fitted.sampled.y[c] + 51, curves->sampled.y[c]));
        }
    }
}

TEST(DataSetApplyTransform, WithoutTheEngineIsAMissingComponent)
{
    DataSetSetMatchRunner(nullptr);
    DataSetPtr set = MakeSetOf(kColorRGB, {{1, 2, 3}});
    EXPECT_EQ(DataSetApplyTransform(set.get(), nullptr), kStatusComponentMissing);
    EXPECT_EQ(set->colorSpace, kColorRGB);
}
