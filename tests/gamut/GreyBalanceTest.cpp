// The grey-balance fit: on a printer whose Lab is a known function of its
// inks, and on FOGRA39 with LittleCMS judging the result through the profile
// ArgyllCMS builds from the same data.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>

#include "colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "gamut/GreyBalance.h"

namespace {

constexpr const char* kGreyFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// A printer whose grey needs C = M = Y: a* follows M - C, b* follows Y
// against the mean of C and M, and lightness falls with every ink.
void ModelLab(const double* cmyk, double* lab)
{
    lab[0] = 100 - 0.2 * (cmyk[0] + cmyk[1] + cmyk[2]) - 0.3 * cmyk[3];
    lab[1] = 0.5 * (cmyk[1] - cmyk[0]);
    lab[2] = 0.5 * (cmyk[2] - 0.5 * (cmyk[0] + cmyk[1]));
}

struct ModelPrinter {
    DataSetPtr device;
    DataSetPtr lab;
    ModelPrinter()
    {
        constexpr int kLevels = 5;
        device = MakeSet(kColorCMYK, kLevels * kLevels * kLevels * kLevels);
        lab = MakeSet(kColorLab, device->patchCount);
        int32_t i = 0;
        for (int k = 0; k < kLevels; ++k)
            for (int y = 0; y < kLevels; ++y)
                for (int m = 0; m < kLevels; ++m)
                    for (int c = 0; c < kLevels; ++c, ++i) {
                        const double cmyk[4] = {c * 25.0, m * 25.0, y * 25.0, k * 25.0};
                        double values[3];
                        ModelLab(cmyk, values);
                        DataSetSetValues(device.get(), i, cmyk);
                        DataSetSetValues(lab.get(), i, values);
                    }
    }
};

double Chroma(const double* lab) { return std::hypot(lab[1], lab[2]); }

}  // namespace

TEST(GreyBalance, KeepsBlackAndTheInkSumWhileYellowStaysInRange)
{
    ModelPrinter printer;
    struct Case {
        double start[4];
        bool sumKept;  // the neutral split of this sum lies inside 0..100
    };
    const Case cases[] = {
        {{80, 40, 30, 20}, true},
        {{10, 70, 70, 0}, true},
        {{0, 0, 100, 55}, true},
        // 260 split evenly needs no clamp, but a start with C = M = 0 forces Y
        // to 100 in the first pass: the sum is lost at once.
        {{0, 0, 100, 100}, false},
    };
    for (const Case& c : cases) {
        double point[4] = {c.start[0], c.start[1], c.start[2], c.start[3]};
        ASSERT_EQ(FitGreyBalance(printer.device.get(), printer.lab.get(), point), kStatusOk);
        EXPECT_EQ(point[3], c.start[3]);
        EXPECT_GE(point[2], 0);
        EXPECT_LE(point[2], 100);
        const double before = c.start[0] + c.start[1] + c.start[2];
        if (c.sumKept) {
            EXPECT_NEAR(point[0] + point[1] + point[2], before, 1e-9) << c.start[0];
        }
        double start[3], fitted[3];
        ModelLab(c.start, start);
        ModelLab(point, fitted);
        EXPECT_LE(Chroma(fitted), Chroma(start));
        if (c.sumKept) {
            // The model's grey is C = M = Y; the pattern search stops within its last step.
            EXPECT_NEAR(point[0], before / 3, 0.5) << c.start[0];
            EXPECT_NEAR(point[1], before / 3, 0.5) << c.start[0];
        }
    }
}

TEST(GreyBalance, AMissingSetOrPointChangesNothing)
{
    ModelPrinter printer;
    double point[4] = {80, 40, 30, 20};
    EXPECT_EQ(FitGreyBalance(nullptr, printer.lab.get(), point), kStatusIllegalArgument);
    EXPECT_EQ(FitGreyBalance(printer.device.get(), nullptr, point), kStatusIllegalArgument);
    EXPECT_EQ(FitGreyBalance(printer.device.get(), printer.lab.get(), nullptr), kStatusIllegalArgument);
    EXPECT_EQ(point[0], 80);
    EXPECT_EQ(point[1], 40);
    EXPECT_EQ(point[2], 30);
    EXPECT_EQ(point[3], 20);
}

TEST(GreyBalance, AFailedPredictionCostsMostAndTheClampHoldsCAndM)
{
    const double point[4] = {40, 40, 120, 0};
    EXPECT_EQ(GreyBalanceCost(point, nullptr), 3.4e38);
    double clamped[4] = {-5, 120, 250, -3};
    GreyBalanceClamp(clamped, nullptr);
    EXPECT_EQ(clamped[0], 0);
    EXPECT_EQ(clamped[1], 100);
    EXPECT_EQ(clamped[2], 250);  // the kept sum is not an ink
    EXPECT_EQ(clamped[3], -3);
}

#ifdef VANTARIS_FOGRA39_PROFILE
TEST(GreyBalance, FittedPointsAreNearerNeutralThroughTheFogra39Profile)
{
    ColorDataSet* device = nullptr;
    ColorDataSet* lab = nullptr;
    if (DataSetLoadAnyFile(kGreyFogra39, kColorCMYK, false, false, &device) != kStatusOk ||
        DataSetLoadAnyFile(kGreyFogra39, kColorLab, false, false, &lab) != kStatusOk)
        GTEST_SKIP() << "FOGRA39L.ti3 is not installed";
    DataSetPtr deviceOwner(device), labOwner(lab);
    cmsHPROFILE cmyk = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
    ASSERT_NE(cmyk, nullptr);
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform = cmsCreateTransform(cmyk, TYPE_CMYK_DBL, labProfile, TYPE_Lab_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(transform, nullptr);
    auto chroma = [&](const double* point) {
        double lab[3];
        cmsDoTransform(transform, point, lab, 1);
        return Chroma(lab);
    };
    // Off-grey starts; the first is a separation's maxima (all four at 100
    // leave nothing to move, as the sum of 300 needs every ink full).
    const double starts[][4] = {{100, 85, 95, 100}, {60, 30, 30, 0}, {40, 60, 20, 10}, {20, 20, 50, 0},
                                {85, 70, 70, 40}};
    for (const auto& start : starts) {
        double point[4] = {start[0], start[1], start[2], start[3]};
        ASSERT_EQ(FitGreyBalance(device, lab, point), kStatusOk);
        EXPECT_EQ(point[3], start[3]);
        const double before = chroma(start), after = chroma(point);
        std::printf("FOGRA39 grey balance %g/%g/%g/%g -> %.1f/%.1f/%.1f/%g: chroma %.2f -> %.2f\n", start[0],
                    start[1], start[2], start[3], point[0], point[1], point[2], point[3], before, after);
        EXPECT_LT(after, before);
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(labProfile);
    cmsCloseProfile(cmyk);
}
#endif
