// Target gamuts that are no gamut (absurd numbers, too few colours, colours on
// a plane, a line or one side of the grey axis) through every mapping the
// factory makes: each refuses to prepare and then to map. The geometric part
// of the check against Qhull's hull of the same colours; measured charts pass
// and every mapping keeps their colours finite and within the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorPlausible.h"
#include "gamut/GamutMapping.h"
#include "gamut/GamutTarget.h"
#include "tests/support/QhullPrograms.h"

namespace {

struct TargetMappingDeleter {
    void operator()(TGamutMapping* mapping) const { mapping->Release(); }
};
using TargetMappingPtr = std::unique_ptr<TGamutMapping, TargetMappingDeleter>;

const char* const kEveryTargetMapping[] = {"DefaultGamutMapping",   "NewGamutMapping L0.3",  "Kelo Classic CIECAM02 mapping",
                                     "CIECAM02 GamutMapping", "Combined GamutMapping", "Min DeltaE Mapping"};

// FOGRA39's paper, primaries, secondaries and blacks.
const std::vector<std::vector<double>> kTargetPrintCorners = {
    {95, 0, -2}, {55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {47, 68, 48}, {50, -65, 27}, {24, 22, -46}, {16, 0, 0}, {9, 0, 0}};

DataSetPtr TargetSetOf(const std::vector<std::vector<double>>& colours, ColorDataType space = kColorLab)
{
    DataSetPtr set = MakeSet(space, int32_t(colours.size()));
    for (int32_t i = 0; i < int32_t(colours.size()); ++i) {
        double values[kColorValueChannels] = {};
        std::copy(colours[size_t(i)].begin(), colours[size_t(i)].end(), values);
        DataSetSetValues(set.get(), i, values);
    }
    return set;
}

// Some device values, one CMYK patch per colour, so that no mapping lacks them.
DataSetPtr TargetDeviceValues(const ColorDataSet* colours)
{
    DataSetPtr device = MakeSet(kColorCMYK, DataSetGetCount(colours));
    for (int32_t i = 0; i < DataSetGetCount(colours); ++i) {
        const double values[kColorValueChannels] = {double(i % 5) * 25, double(i % 3) * 50, double(i % 2) * 100, 0};
        DataSetSetValues(device.get(), i, values);
    }
    return device;
}

DataSetPtr LoadTargetChart(const char* path)
{
    ColorDataSet* set = nullptr;
    if (DataSetLoadAnyFile(path, kColorLab, false, false, &set) != kStatusOk) return nullptr;
    return DataSetPtr(set);
}

}  // namespace

TEST(GamutTarget, TargetsThatAreNoGamutAreRefusedByEveryMapping)
{
    std::vector<std::vector<double>> absurd = {{95, 0, -2}, {55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {16, 0, 0}};
    absurd.push_back({1e30, 1e30, -1e30});
    absurd.push_back({-1e30, 0, 0});
    std::vector<std::vector<double>> warmHalf, slab, onAxis;
    for (const auto& c : kTargetPrintCorners) {
        warmHalf.push_back({c[0], c[1], std::max(c[2], 0.0)});
        slab.push_back({c[0], c[1], std::clamp(c[2], -1.0, 1.0)});
        onAxis.push_back({c[0], 0, 0});
    }
    std::vector<std::vector<double>> farOpponent = kTargetPrintCorners;
    farOpponent.push_back({50, 2000, 0});
    std::vector<std::vector<double>> negativeXYZ = {{96.4, 100, 82.5}, {40, 20, 70}, {20, 40, 5},  {30, 15, 4},
                                                    {70, 75, 10},     {2, 2, 2},    {-500, 10, 10}};
    std::vector<std::vector<double>> inPlane;  // L = 50 + 0.3 a: tilted, through the grey axis
    for (double a : {-60.0, -20.0, 20.0, 60.0})
        for (double b : {-60.0, 0.0, 60.0}) inPlane.push_back({50 + 0.3 * a, a, b});
    const struct {
        const char* name;
        DataSetPtr colours;
    } cases[] = {
        {"six equal patches", TargetSetOf({{50, 20, 10}, {50, 20, 10}, {50, 20, 10}, {50, 20, 10}, {50, 20, 10}, {50, 20, 10}})},
        {"paper, cyan, magenta, black", TargetSetOf({{95, 0, -2}, {55, -37, -50}, {48, 74, -3}, {16, 0, 0}})},
        {"a gamut with Lab 1e30/1e30/-1e30 and L -1e30", TargetSetOf(absurd)},
        {"a gamut with a* 2000", TargetSetOf(farOpponent)},
        {"XYZ with X -500", TargetSetOf(negativeXYZ, kColorXYZ)},
        {"greys only", TargetSetOf(onAxis)},
        {"a plane through the grey axis", TargetSetOf(inPlane)},
        {"b* within +-1", TargetSetOf(slab)},
        {"no colour with b* below 0", TargetSetOf(warmHalf)},
    };
    for (const auto& c : cases) {
        DataSetPtr device = TargetDeviceValues(c.colours.get());
        EXPECT_EQ(GamutCheckTarget(c.colours.get()), kStatusGamutTargetUnusable) << c.name;
        for (const char* name : kEveryTargetMapping) {
            SCOPED_TRACE(testing::Message() << c.name << " through " << name);
            TargetMappingPtr mapping(GamutMappingCreate(name));
            ASSERT_NE(mapping, nullptr);
            mapping->SetGamut(c.colours.get());
            mapping->SetGamutDeviceData(device.get());
            EXPECT_EQ(mapping->Prepare(), kStatusGamutTargetUnusable);
            const ColorValue in{{50, 100, 0}, kColorLab};
            ColorValue out{{-7, -7, -7}, kColorLab};
            EXPECT_EQ(mapping->MapColor(&in, &out, nullptr), kStatusGamutTargetUnusable);
            EXPECT_EQ(out.values[0], -7);
            if (mapping->ProvidesDeviceValues()) {
                double values[kColorValueChannels] = {-7};
                EXPECT_EQ(mapping->MapColorToDevice(&in, &out, nullptr, device.get(), values, nullptr),
                          kStatusGamutTargetUnusable);
                EXPECT_EQ(values[0], -7);
                EXPECT_EQ(out.values[0], -7);
            }
        }
    }
    // Without a target nothing is prepared either, and nothing mapped.
    for (const char* name : kEveryTargetMapping) {
        TargetMappingPtr mapping(GamutMappingCreate(name));
        EXPECT_EQ(mapping->Prepare(), kStatusIllegalArgument) << name;
        const ColorValue in{{50, 0, 0}, kColorLab};
        ColorValue out{{-7}, kColorLab};
        EXPECT_EQ(mapping->MapColor(&in, &out, nullptr), kStatusIllegalArgument) << name;
        EXPECT_EQ(out.values[0], -7) << name;
    }
}

// The geometric half of the check on boxes and random clouds placed so that
// mid grey lies just inside, on or outside the margin from their hull:
// accepted exactly when Qhull's hull (qconvex's unit facet normals and
// offsets) keeps mid grey at least the margin inside.
TEST(GamutTarget, MidGreyInsideByTheMarginAsQhullSeesIt)
{
    if (!HaveQhull()) GTEST_SKIP() << "qhull is not installed";
    std::mt19937 random(1617);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int accepted = 0, refused = 0;
    for (int trial = 0; trial < 60; ++trial) {
        // A tilted box or a cloud of 40 colours, shifted so that the grey
        // axis comes within 0 to 4 of one side.
        std::vector<std::vector<double>> points;
        const double shift = 38.0 + 4.0 * (trial % 20) / 19.0 - 2.0 * (trial % 3 == 2);
        const double tilt = 0.3 * unit(random);
        if (trial % 2 == 0) {
            for (int corner = 0; corner < 8; ++corner) {
                const double l = corner & 1 ? 90 : 10, a = corner & 2 ? 40 : -40, b = corner & 4 ? 40 : -40;
                points.push_back({l + tilt * a, a + shift, b + tilt * l});
            }
        } else {
            for (int i = 0; i < 40; ++i) {
                const double l = 50 + 40 * unit(random), a = 40 * unit(random), b = 40 * unit(random);
                points.push_back({l, a + shift - 40 + 40 * std::fabs(tilt), b});
            }
        }
        double darkest = 1e9, lightest = -1e9;
        for (const auto& p : points) {
            darkest = std::min(darkest, p[0]);
            lightest = std::max(lightest, p[0]);
        }
        const double grey[3] = {(darkest + lightest) / 2, 0, 0};
        std::istringstream planes(RunQhull("qconvex n", points, 3));
        int dimension = 0, count = 0;
        planes >> dimension >> count;
        ASSERT_EQ(dimension, 4);
        ASSERT_GT(count, 3);
        double nearest = 1e9;
        for (int f = 0; f < count; ++f) {
            double n[3], offset;
            planes >> n[0] >> n[1] >> n[2] >> offset;
            nearest = std::min(nearest, -(n[0] * grey[0] + n[1] * grey[1] + n[2] * grey[2] + offset));
        }
        // Cases within rounding of the margin itself say nothing.
        if (std::fabs(nearest - kGamutTargetGreyMargin) < 1e-6) continue;
        DataSetPtr set = TargetSetOf(points);
        const bool inside = nearest >= kGamutTargetGreyMargin;
        EXPECT_EQ(GamutCheckTarget(set.get()), inside ? kStatusOk : kStatusGamutTargetUnusable)
            << "trial " << trial << ": mid grey " << nearest << " inside";
        (inside ? accepted : refused) += 1;
    }
    EXPECT_GT(accepted, 10);
    EXPECT_GT(refused, 10);
}

// Measured charts are gamuts; every mapping prepared on one keeps colours
// from far outside (L* -20 to 120, a* and b* to +-200) finite and within the
// chart's own lightness and opponent ranges, and refuses those of them that
// are no plausible colour (negative X or Z far below black, say).
TEST(GamutTarget, MeasuredChartsAreGamutsAndMappedColoursStayInThem)
{
    const char* const charts[] = {"FOGRA28L.ti3", "FOGRA29L.ti3", "FOGRA30L.ti3", "FOGRA39L.ti3", "FOGRA40L.ti3",
                                  "TR002.ti3",    "TR003.ti3",    "TR005.ti3",    "TR006.ti3"};
    int loaded = 0;
    for (const char* chart : charts) {
        const std::string path = std::string("/usr/share/color/icc/") + chart;
        DataSetPtr set = LoadTargetChart(path.c_str());
        if (set == nullptr) continue;
        ++loaded;
        EXPECT_EQ(GamutCheckTarget(set.get()), kStatusOk) << chart;
    }
    if (loaded == 0) GTEST_SKIP() << "icc-profiles-free is not installed";

    DataSetPtr fogra = LoadTargetChart("/usr/share/color/icc/FOGRA39L.ti3");
    ColorDataSet* device = nullptr;
    ASSERT_EQ(DataSetLoadDeviceFile("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK, false, false, &device), kStatusOk);
    DataSetPtr deviceValues(device);
    double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
    for (int32_t i = 0; i < DataSetGetCount(fogra.get()); ++i) {
        double lab[kColorValueChannels] = {};
        DataSetGetColor(fogra.get(), i, lab);
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], lab[c]);
            high[c] = std::max(high[c], lab[c]);
        }
    }
    for (const char* name : kEveryTargetMapping) {
        SCOPED_TRACE(name);
        TargetMappingPtr mapping(GamutMappingCreate(name));
        mapping->SetGamut(fogra.get());
        mapping->SetGamutDeviceData(deviceValues.get());
        ASSERT_EQ(mapping->Prepare(), kStatusOk);
        int worst = 0;
        for (double l = -20; l <= 120; l += 35)
            for (double a = -200; a <= 200; a += 100)
                for (double b = -200; b <= 200; b += 100) {
                    const ColorValue in{{l, a, b}, kColorLab};
                    ColorValue out{};
                    if (!ColorIsPlausible(in.type, in.values)) {
                        EXPECT_EQ(mapping->MapColor(&in, &out, nullptr), kStatusIllegalArgument)
                            << l << " " << a << " " << b;
                        continue;
                    }
                    ASSERT_EQ(mapping->MapColor(&in, &out, nullptr), kStatusOk) << l << " " << a << " " << b;
                    bool within = true;
                    for (int c = 0; c < 3; ++c)
                        within = within && std::isfinite(out.values[c]) && out.values[c] >= low[c] - 1 &&
                                 out.values[c] <= high[c] + 1;
                    EXPECT_TRUE(within) << l << " " << a << " " << b << " -> " << out.values[0] << " "
                                        << out.values[1] << " " << out.values[2];
                    worst += within ? 0 : 1;
                }
        EXPECT_EQ(worst, 0);
    }
}
