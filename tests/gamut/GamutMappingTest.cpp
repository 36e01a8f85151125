// The mapping family: factory and registration, parameters, corner colours,
// and the mappings on the FOGRA39 gamut against the convex hull that Qhull's
// qconvex finds for the same points.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "colordata/DataSetTestSupport.h"
#include "colordata/MeasurementText/MeasurementTextReader.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "foundation/Objects/ComponentManager.h"
#include "gamut/GamutDefaultMappings.h"
#include "gamut/GamutTarget.h"

namespace {

constexpr const char* kMappingFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

struct MappingDeleter {
    void operator()(TGamutMapping* mapping) const { mapping->Release(); }
};
using MappingPtr = std::unique_ptr<TGamutMapping, MappingDeleter>;

template <typename T>
T* As(const MappingPtr& mapping)
{
    return dynamic_cast<T*>(mapping.get());
}

// The FOGRA39 Lab values, or null when the file is missing.
DataSetPtr LoadFogra()
{
    ColorDataSet* set = nullptr;
    if (DataSetLoadAnyFile(kMappingFogra39, kColorLab, false, false, &set) != kStatusOk) return nullptr;
    return DataSetPtr(set);
}

using Point = std::array<double, 3>;

// The triangles of the convex hull of the points, from qconvex (triangulated).
std::vector<std::array<int, 3>> QhullFacets(const std::vector<Point>& points)
{
    char inputName[] = "/tmp/gamut_hull_XXXXXX";
    const int fd = mkstemp(inputName);
    if (fd < 0) return {};
    FILE* input = fdopen(fd, "w");
    std::fprintf(input, "3\n%zu\n", points.size());
    for (const Point& p : points) std::fprintf(input, "%.17g %.17g %.17g\n", p[0], p[1], p[2]);
    std::fclose(input);
    const std::string command = std::string("qconvex Qt i < ") + inputName;
    FILE* output = popen(command.c_str(), "r");
    std::vector<std::array<int, 3>> facets;
    int count = 0;
    if (output != nullptr && std::fscanf(output, "%d", &count) == 1) {
        std::array<int, 3> f{};
        while (std::fscanf(output, "%d %d %d", &f[0], &f[1], &f[2]) == 3) facets.push_back(f);
    }
    if (output != nullptr) pclose(output);
    std::remove(inputName);
    return facets;
}

Point Sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point Lerp3(const Point& a, const Point& ab, const Point& ac, double v, double w)
{
    return {a[0] + v * ab[0] + w * ac[0], a[1] + v * ab[1] + w * ac[1], a[2] + v * ab[2] + w * ac[2]};
}

// The point of triangle abc nearest p.
Point NearestOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c)
{
    const Point ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Point bp = Sub(p, b);
    const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return Lerp3(a, ab, ac, d1 / (d1 - d3), 0);
    const Point cp = Sub(p, c);
    const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return Lerp3(a, ab, ac, 0, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        const Point bc = Sub(c, b);
        return {b[0] + w * bc[0], b[1] + w * bc[1], b[2] + w * bc[2]};
    }
    const double denom = 1 / (va + vb + vc);
    return Lerp3(a, ab, ac, vb * denom, vc * denom);
}

// Squared distance from p to the hull surface, and whether p lies inside
// (behind every facet as oriented by the centroid).
struct Hull {
    std::vector<Point> points;
    std::vector<std::array<int, 3>> facets;
    Point centroid{};

    bool Inside(const Point& p) const
    {
        for (const auto& f : facets) {
            const Point a = points[f[0]], n = Cross(Sub(points[f[1]], a), Sub(points[f[2]], a));
            const double side = Dot(n, Sub(centroid, a));
            if (Dot(n, Sub(p, a)) * side < -1e-9 * std::sqrt(Dot(n, n))) return false;
        }
        return true;
    }
    double SurfaceDistance2(const Point& p, Point* nearest = nullptr) const
    {
        double best = 1e300;
        for (const auto& f : facets) {
            const Point q = NearestOnTriangle(p, points[f[0]], points[f[1]], points[f[2]]);
            const Point d = Sub(p, q);
            if (Dot(d, d) < best) {
                best = Dot(d, d);
                if (nearest != nullptr) *nearest = q;
            }
        }
        return best;
    }
    static Point Cross(const Point& a, const Point& b)
    {
        return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
};

Hull HullOf(const ColorDataSet* set, ColorDataType space)
{
    Hull hull;
    for (int32_t i = 0; i < DataSetGetCount(set); ++i) {
        ColorValue value{};
        DataSetGetColorValue(set, i, &value);
        double out[kColorValueChannels] = {};
        ColorConvert(DataSetGetColorSpace(set), value, space, out);
        hull.points.push_back({out[0], out[1], out[2]});
        for (int c = 0; c < 3; ++c) hull.centroid[c] += out[c] / DataSetGetCount(set);
    }
    hull.facets = QhullFacets(hull.points);
    return hull;
}

std::vector<ColorValue> RandomLab(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> l(5, 98), ab(-120, 120);
    std::vector<ColorValue> colours;
    for (int i = 0; i < count; ++i) colours.push_back(ColorValue{{l(random), ab(random), ab(random)}, kColorLab});
    return colours;
}

}  // namespace

TEST(GamutMapping, RegistrationMakesTheOfferedNamesCreatable)
{
    // Nothing is registered before the first call.
    EXPECT_EQ(ComponentCreate("DefaultGamutMapping"), nullptr);
    ASSERT_EQ(GamutMappingRegisterAll(), kStatusOk);
    ASSERT_EQ(GamutMappingRegisterAll(), kStatusOk);  // again: the entries are replaced
    EXPECT_EQ(ComponentCount(kGamutMappingCategory), 3);
    MappingPtr mapping(static_cast<TGamutMapping*>(ComponentCreate("DefaultGamutMapping")));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetTypeNumber(), 3.0);
    EXPECT_EQ(ComponentCreate("Min DeltaE Mapping"), nullptr);  // made by the factory, not registered
}

TEST(GamutMapping, FactoryNamesAndClassAnswers)
{
    struct Case {
        const char* name;
        double type;  // 0: no mapping
        bool capabilityA;
    };
    const Case cases[] = {
        {"DefaultGamutMapping", 3.0, true},
        {"NewGamutMapping L0.3", 4.0, true},
        {"Kelo Classic CIECAM02 mapping", 3.5, true},
        {"Min DeltaE Mapping", 2.0, true},
        {"CIECAM02 GamutMapping With Reference", 0, false},
        {"defaultgamutmapping", 0, false},
        {"DefaultGamutMapping ", 0, false},
    };
    for (const Case& c : cases) {
        MappingPtr mapping(GamutMappingCreate(c.name));
        if (c.type == 0) {
            EXPECT_EQ(mapping, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(mapping, nullptr) << c.name;
        EXPECT_EQ(mapping->GetTypeNumber(), c.type) << c.name;
        EXPECT_EQ(mapping->CapabilityA(), c.capabilityA);
        EXPECT_FALSE(mapping->ProvidesDeviceValues());
        EXPECT_FALSE(mapping->CapabilityC());
        EXPECT_FALSE(mapping->HasColorTransform());
        ColorValue in{{50, 0, 0}, kColorLab}, out{};
        EXPECT_EQ(mapping->MapColorToDevice(&in, &out, nullptr, nullptr, nullptr, nullptr), kStatusGamutNotProvided);
        EXPECT_EQ(mapping->SetColorTransform(nullptr), kStatusGamutNotProvided);
    }
}

TEST(GamutMapping, ParametersReadAsNumbersInTheCLocale)
{
    MappingPtr mapping(GamutMappingCreate("DefaultGamutMapping"));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mapping->GetParameter("MappingTolerance", 1), 1);
    EXPECT_STREQ(mapping->GetParameterText("MappingTolerance", "none"), "none");
    // Text that is no finite number gives the default as any other.
    for (const char* text : {"abc", "nan", "-inf", "infinity", "1e999"}) {
        ASSERT_EQ(mapping->SetParameter("MappingTolerance", text), kStatusOk);
        EXPECT_EQ(mapping->GetParameter("MappingTolerance", 1), 1) << text;
    }
    ASSERT_EQ(mapping->SetParameter("MappingTolerance", "0.25"), kStatusOk);
    EXPECT_EQ(mapping->GetParameter("MappingTolerance", 1), 0.25);
    EXPECT_STREQ(mapping->GetParameterText("MappingTolerance", nullptr), "0.25");
}

TEST(GamutMapping, CornerColoursAndReferenceSets)
{
    MappingPtr mapping(GamutMappingCreate("DefaultGamutMapping"));
    auto* kel = As<TKelGamutMapping>(mapping);
    ASSERT_NE(kel, nullptr);

    DataSetPtr five = MakeSet(kColorLab, 5);
    const ColorValue before = kel->referenceCorners[0];
    EXPECT_EQ(kel->SetReferenceCornersFromDataSet(five.get()), kStatusIllegalArgument);
    EXPECT_EQ(std::memcmp(&kel->referenceCorners[0], &before, sizeof before), 0);
    EXPECT_EQ(kel->SetReferenceCorners(nullptr), kStatusIllegalArgument);

    // An RGB cube's corners in corner order: red, yellow, green, cyan, blue, magenta.
    DataSetPtr device = MakeSet(kColorRGB, 8), colours = MakeSet(kColorLab, 8);
    for (int i = 0; i < 8; ++i) {
        double rgb[kColorValueChannels] = {255.0 * (i & 1), 255.0 * ((i >> 1) & 1), 255.0 * ((i >> 2) & 1)};
        double lab[kColorValueChannels] = {};
        ColorConvert(kColorRGB, ColorValue{{rgb[0], rgb[1], rgb[2]}, kColorRGB}, kColorLab, lab);
        DataSetSetColor(device.get(), i, rgb);
        DataSetSetColor(colours.get(), i, lab);
    }
    kel->SetGamut(colours.get());
    kel->SetGamutDeviceData(device.get());
    ASSERT_EQ(kel->FindCornerColors(kColorLCh, nullptr, nullptr, nullptr), kStatusOk);
    EXPECT_EQ(kel->gamutCornersFound, 1);
    EXPECT_EQ(kel->gamutCornersFromDevice, 1);
    const double expectedHues[6][2] = {{0, 60}, {60, 120}, {120, 180}, {180, 270}, {270, 320}, {300, 360}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kel->gamutCorners[i].type, kColorLCh);
        EXPECT_GE(kel->gamutCorners[i].values[2], expectedHues[i][0]) << "corner " << i;
        EXPECT_LE(kel->gamutCorners[i].values[2], expectedHues[i][1]) << "corner " << i;
    }

    // A device set that is not RGB or CMYK leaves the corners and clears the flag.
    const ColorValue found = kel->gamutCorners[0];
    kel->SetGamutDeviceData(colours.get());
    EXPECT_EQ(kel->FindCornerColors(kColorLab, nullptr, nullptr, nullptr), kStatusOk);
    EXPECT_EQ(kel->gamutCornersFromDevice, 0);
    EXPECT_EQ(std::memcmp(&kel->gamutCorners[0], &found, sizeof found), 0);

    ASSERT_EQ(kel->SetReferenceGamut(colours.get(), device.get()), kStatusOk);
    ASSERT_NE(kel->referenceColors, nullptr);
    EXPECT_NE(kel->referenceColors, colours.get());
    EXPECT_EQ(kel->SetReferenceGamut(nullptr, nullptr), kStatusOk);
    EXPECT_EQ(kel->referenceColors, nullptr);
    EXPECT_EQ(kel->referenceDeviceData, nullptr);
}

TEST(GamutMapping, ChromaPlusSettingsDoNotDrift)
{
    MappingPtr mapping(GamutMappingCreate("NewGamutMapping L0.3"));
    auto* plus = As<TChromaPlusGamutMapping>(mapping);
    ASSERT_NE(plus, nullptr);
    // Without a gamut nothing is prepared and no colour is mapped.
    ColorValue in{{50, 90, -40}, kColorLab}, out{{1, 2, 3}, kColorXYZ}, copy{};
    const ColorValue untouched = out;
    ASSERT_EQ(plus->Prepare(), kStatusIllegalArgument);
    ASSERT_EQ(plus->MapColor(&in, &out, &copy), kStatusIllegalArgument);
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);

    // Preparing again keeps 0.3 x 0.6, not 0.3 x 0.6 x 0.6.
    DataSetPtr gamut = MakeSetOf(kColorLab, {{20, 0, 0}, {90, 0, 0}, {50, 60, 40}, {50, -50, 40}, {50, 10, -60},
                                             {60, 40, 70}, {40, -40, -40}, {70, 0, 80}});
    plus->SetGamut(gamut.get());
    ASSERT_EQ(plus->Prepare(), kStatusOk);
    EXPECT_DOUBLE_EQ(plus->lightnessStrictness, 0.3 * 0.6);
    ASSERT_EQ(plus->Prepare(), kStatusOk);
    EXPECT_DOUBLE_EQ(plus->lightnessStrictness, 0.3 * 0.6);
    plus->SetParameter("LightnessStrictness", "0.5");
    plus->SetParameter("MappingTolerance", "0");
    ASSERT_EQ(plus->Prepare(), kStatusOk);
    ASSERT_EQ(plus->Prepare(), kStatusOk);
    EXPECT_DOUBLE_EQ(plus->lightnessStrictness, 0.5 * 0.6);
    EXPECT_EQ(plus->mappingTolerance, 0);
    ASSERT_EQ(plus->MapColor(&in, &out, nullptr), kStatusOk);
    EXPECT_EQ(plus->mappingTolerance, 0.01);
}

TEST(GamutMapping, PreparationRefusesAGamutWithAValueItCannotCarry)
{
    // After a preparation on a small gamut, one value in the gamut that is
    // not finite or too large: the mappings on the gamut core and the
    // chroma-plus mapping answer 20003, keep nothing of the gamut prepared
    // before and map no colour (20003, nothing written), as without a gamut.
    DataSetPtr gamut = MakeSetOf(kColorLab, {{20, 0, 0}, {90, 0, 0}, {50, 60, 40}, {50, -50, 40}, {50, 10, -60},
                                             {60, 40, 70}, {40, -40, -40}, {70, 0, 80}});
    const ColorValue in{{50, 100, -90}, kColorLab};
    for (const char* name :
         {"DefaultGamutMapping", "NewGamutMapping L0.3", "Kelo Classic CIECAM02 mapping", "Min DeltaE Mapping"}) {
        for (double bad : kUnusablePointValues) {
            for (int32_t patch : {0, 5}) {
                SCOPED_TRACE(testing::Message() << name << ", " << bad << ", patch " << patch);
                MappingPtr mapping(GamutMappingCreate(name));
                ASSERT_NE(mapping, nullptr);
                ColorValue out{{}, kColorLab};
                mapping->SetGamut(gamut.get());
                ASSERT_EQ(mapping->Prepare(), kStatusOk);
                ASSERT_EQ(mapping->MapColor(&in, &out, nullptr), kStatusOk);
                EXPECT_GT(std::fabs(out.values[1] - in.values[1]), 10);
                DataSetPtr unusable = WithValue(gamut.get(), patch, patch % 3, bad);
                mapping->SetGamut(unusable.get());
                EXPECT_EQ(mapping->Prepare(), kStatusIllegalArgument);
                const ColorValue before = out;
                ASSERT_EQ(mapping->MapColor(&in, &out, nullptr), kStatusIllegalArgument);
                EXPECT_EQ(std::memcmp(out.values, before.values, sizeof out.values), 0);
            }
        }
    }
}

// A gamut whose values are finite and within the point-set limit but whose
// appearance the model cannot carry (FOGRA39's Lab scaled by 1e14 to 1e16,
// where the model saturates): no plausible colour, so every mapping that can
// be created refuses it as a target (2005), answers 0 for a colour only with
// a finite one, and a mapping that fails writes nothing.
TEST(GamutMapping, EveryMappingAnswersSuccessOnlyWithFiniteColours)
{
    DataSetPtr fogra = LoadFogra();
    if (fogra == nullptr) GTEST_SKIP() << kMappingFogra39 << " is not installed";
    const ColorValue colours[] = {{{50, 100, -90}, kColorLab}, {{50, 0, 0}, kColorLab}, {{95, -5, 10}, kColorLab},
                                  {{20, 30, 30}, kColorLab}};
    for (const double scale : {1e14, 1e16}) {
        // Every fifth patch keeps the gamut's shape at a fifth of the work.
        DataSetPtr scaled = MakeSet(kColorLab, (DataSetGetCount(fogra.get()) + 4) / 5);
        for (int32_t i = 0; i < DataSetGetCount(scaled.get()); ++i) {
            double lab[kColorValueChannels] = {};
            DataSetGetColor(fogra.get(), 5 * i, lab);
            for (int c = 0; c < 3; ++c) lab[c] *= scale;
            DataSetSetColor(scaled.get(), i, lab);
        }
        for (const char* name : {"DefaultGamutMapping", "NewGamutMapping L0.3", "Kelo Classic CIECAM02 mapping",
                                 "CIECAM02 GamutMapping", "Combined GamutMapping", "Min DeltaE Mapping"}) {
            SCOPED_TRACE(testing::Message() << name << " x " << scale);
            MappingPtr mapping(GamutMappingCreate(name));
            ASSERT_NE(mapping, nullptr);
            mapping->SetGamut(scaled.get());
            const StatusCode prepared = mapping->Prepare();
            EXPECT_EQ(prepared, kStatusGamutTargetUnusable);
            for (const ColorValue& in : colours) {
                ColorValue out{{-7, -7, -7}, kColorLab};
                const StatusCode status = mapping->MapColor(&in, &out, nullptr);
                if (status == kStatusOk) {
                    EXPECT_TRUE(std::isfinite(out.values[0]) && std::isfinite(out.values[1]) &&
                                std::isfinite(out.values[2]))
                        << "prepared " << prepared << ": " << out.values[0] << " " << out.values[1] << " "
                        << out.values[2];
                } else {
                    EXPECT_EQ(out.values[0], -7) << "a failed mapping writes nothing";
                }
            }
        }
    }
}

// Numbers that are no colour (L* 1e30 or 1e6, a* 1e30, L* -1e30, NaN,
// infinity, XYZ 1e30), handed to a mapping prepared on FOGRA39 with its
// device values: every mapping refuses them with 20003 and writes nothing
// (colour, copy, device values, precompressed colour), where the CIECAM02
// mapping gave mid grey or black with success. A colour of the press maps.
TEST(GamutMapping, EveryMappingRefusesAColourThatIsNoColour)
{
    DataSetPtr fogra = LoadFogra();
    if (fogra == nullptr) GTEST_SKIP() << kMappingFogra39 << " is not installed";
    ColorDataSet* loaded = nullptr;
    ASSERT_EQ(DataSetLoadDeviceFile(kMappingFogra39, kColorCMYK, false, false, &loaded), kStatusOk);
    DataSetPtr device(loaded);
    const double nan = std::nan(""), inf = HUGE_VAL;
    const ColorValue absurd[] = {{{1e30, 0, 0}, kColorLab},        {{50, 1e30, 0}, kColorLab},
                                 {{1e6, 0, 0}, kColorLab},         {{-1e30, 0, 0}, kColorLab},
                                 {{nan, 0, 0}, kColorLab},         {{50, inf, 0}, kColorLab},
                                 {{1e30, 1e30, 1e30}, kColorXYZ},  {{50, 1e30, 30}, kColorLCh},
                                 {{1e30, 0, 0}, kColorJab2}};
    for (const char* name : {"DefaultGamutMapping", "NewGamutMapping L0.3", "Kelo Classic CIECAM02 mapping",
                             "CIECAM02 GamutMapping", "Combined GamutMapping", "Min DeltaE Mapping"}) {
        SCOPED_TRACE(name);
        MappingPtr mapping(GamutMappingCreate(name));
        ASSERT_NE(mapping, nullptr);
        mapping->SetGamut(fogra.get());
        mapping->SetGamutDeviceData(device.get());
        ASSERT_EQ(mapping->Prepare(), kStatusOk);
        const bool precompresses = mapping->GetTypeNumber() >= 5.0;
        for (const ColorValue& in : absurd) {
            SCOPED_TRACE(testing::Message() << in.values[0] << " " << in.values[1] << " " << in.values[2]);
            const ColorValue untouched{{-7, -7, -7}, kColorLab};
            ColorValue out = untouched, copy = untouched, before = untouched;
            EXPECT_EQ(mapping->MapColor(&in, &out, &copy), kStatusIllegalArgument);
            EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
            EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
            if (mapping->ProvidesDeviceValues()) {
                double values[kColorValueChannels];
                std::fill(values, values + kColorValueChannels, -7.0);
                double difference = -7;
                EXPECT_EQ(mapping->MapColorToDevice(&in, &out, &difference, device.get(), values, &before),
                          kStatusIllegalArgument);
                EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
                EXPECT_EQ(std::memcmp(&before, &untouched, sizeof before), 0);
                EXPECT_EQ(values[0], -7.0);
                EXPECT_EQ(difference, -7.0);
            }
            if (precompresses) {
                ColorValue inverse = untouched;
                EXPECT_EQ(mapping->PrecompressColor(const_cast<ColorValue*>(&in), &inverse), kStatusIllegalArgument);
                EXPECT_EQ(std::memcmp(&inverse, &untouched, sizeof inverse), 0);
            }
        }
        const ColorValue colour{{50, 60, 30}, kColorLab};
        ColorValue out{};
        EXPECT_EQ(mapping->MapColor(&colour, &out, nullptr), kStatusOk);
    }
}

// A press's corner candidates are the corners of its colour inks: with a
// fourth ink (black) the corners that hold it are left out, for they are
// darker, greyer colours at the hues of the colours beneath (black alone at
// no hue at all). A CMYK cube gives the six candidates of its CMY cube, and
// an RGB cube its six chromatic corners.
TEST(GamutMapping, CornerCandidatesAreTheCornersOfTheColourInks)
{
    struct Case {
        const char* label;
        ColorDataType space;
        int channels;
        double full;
    };
    const Case cases[] = {{"CMYK", kColorCMYK, 4, 100}, {"CMY", kColorCMY, 3, 100}, {"RGB", kColorRGB, 3, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int corners = 1 << c.channels;
        DataSetPtr device = MakeSet(c.space, corners), colours = MakeSet(kColorLab, corners);
        std::vector<ColorValue> chromatic;  // the corners of the first three channels, in 'JMh2'
        for (int u = 0; u < corners; ++u) {
            double values[kColorValueChannels] = {};
            for (int j = 0; j < c.channels; ++j) values[j] = (u >> j) & 1 ? c.full : 0.0;
            // Inks subtract from white, black from all three; lights add.
            const double k = c.channels == 4 && (u & 8) ? 0.0 : 1.0;
            double rgb[3];
            for (int j = 0; j < 3; ++j)
                rgb[j] = c.space == kColorRGB ? values[j] : 255.0 * (1.0 - values[j] / c.full) * k;
            const ColorValue light{{rgb[0], rgb[1], rgb[2]}, kColorRGB};
            ColorValue lab{};
            ASSERT_EQ(ColorValueConvertTo(&light, kColorLab, &lab), kStatusOk);
            DataSetSetColor(device.get(), u, values);
            DataSetSetColor(colours.get(), u, lab.values);
            const int on = (u & 1) + ((u >> 1) & 1) + ((u >> 2) & 1);
            if (u < 8 && on >= 1 && on <= 2) {
                ColorValue jmh{};
                ASSERT_EQ(ColorValueConvertTo(&lab, kColorJMh2, &jmh), kStatusOk);
                chromatic.push_back(jmh);
            }
        }
        MappingPtr mapping(GamutMappingCreate("CIECAM02 GamutMapping"));
        auto* kel = As<TKelGamutMapping>(mapping);
        ASSERT_NE(kel, nullptr);
        kel->SetGamut(colours.get());
        kel->SetGamutDeviceData(device.get());
        ASSERT_EQ(kel->BuildCornerCandidates(kColorJMh2), kStatusOk);
        ASSERT_NE(kel->cornerCandidates, nullptr);
        ASSERT_EQ(DataSetGetCount(kel->cornerCandidates), 6);
        for (int32_t i = 0; i < 6; ++i) {
            double jmh[kColorValueChannels] = {};
            DataSetGetColor(kel->cornerCandidates, i, jmh);
            const auto sameColour = [&](const ColorValue& corner) {
                return std::fabs(corner.values[0] - jmh[0]) < 1e-6 && std::fabs(corner.values[1] - jmh[1]) < 1e-6;
            };
            const bool isChromaticCorner = std::any_of(chromatic.begin(), chromatic.end(), sameColour);
            EXPECT_TRUE(isChromaticCorner) << "candidate J " << jmh[0] << " M " << jmh[1] << " h " << jmh[2];
        }
    }
}

TEST(GamutMapping, CuspTableInterpolatesByHue)
{
    TChromaPlusGamutMapping plus;
    DataSetPtr table = MakeSetOf(kColorLCh, {{40, 50, -20}, {60, 70, 100}, {50, 30, 200}, {40, 50, 340}});
    double out[kColorValueChannels] = {};
    ASSERT_EQ(plus.InterpolateCuspTable(100, out, table.get()), kStatusOk);
    EXPECT_EQ(out[0], 60);
    EXPECT_EQ(out[1], 70);
    ASSERT_EQ(plus.InterpolateCuspTable(150, out, table.get()), kStatusOk);
    EXPECT_DOUBLE_EQ(out[0], 55);
    EXPECT_DOUBLE_EQ(out[1], 50);
}

TEST(GamutMapping, MappingsOnFogra39AgainstItsConvexHull)
{
    DataSetPtr gamut = LoadFogra();
    if (gamut == nullptr) GTEST_SKIP() << "no " << kMappingFogra39;
    const Hull labHull = HullOf(gamut.get(), kColorLab);
    const Hull jabHull = HullOf(gamut.get(), kColorJab2);
    if (labHull.facets.empty() || jabHull.facets.empty()) GTEST_SKIP() << "qconvex not available";

    const char* names[] = {"DefaultGamutMapping", "NewGamutMapping L0.3", "Min DeltaE Mapping"};
    const std::vector<ColorValue> probes = RandomLab(300, 5);
    for (const char* name : names) {
        MappingPtr mapping(GamutMappingCreate(name));
        ASSERT_NE(mapping, nullptr);
        mapping->SetGamut(gamut.get());
        ASSERT_EQ(mapping->Prepare(), kStatusOk);

        // Colours inside come back unchanged but for the round trip.
        for (const ColorValue& inside : {ColorValue{{50, 0, 0}, kColorLab}, ColorValue{{70, 10, 20}, kColorLab},
                                         ColorValue{{40, -15, -20}, kColorLab}}) {
            ColorValue out = inside;
            ASSERT_EQ(mapping->MapColor(&inside, &out, nullptr), kStatusOk);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.values[c], inside.values[c], 1e-6) << name;
        }

        const bool minDelta = mapping->GetTypeNumber() == 2.0;
        const Hull& hull = minDelta ? jabHull : labHull;
        double worstExcess = 0, worstOutside = 0;
        int compared = 0;
        double sumExcess = 0;
        for (const ColorValue& probe : probes) {
            ColorValue out = probe;
            ASSERT_EQ(mapping->MapColor(&probe, &out, nullptr), kStatusOk) << name;
            double mapped[kColorValueChannels] = {}, original[kColorValueChannels] = {};
            ColorConvert(kColorLab, out, minDelta ? kColorJab2 : kColorLab, mapped);
            ColorConvert(kColorLab, probe, minDelta ? kColorJab2 : kColorLab, original);
            const Point m{mapped[0], mapped[1], mapped[2]}, p{original[0], original[1], original[2]};
            if (!hull.Inside(m)) worstOutside = std::max(worstOutside, std::sqrt(hull.SurfaceDistance2(m)));
            // Unreal colours are first compressed into the real region.
            if (minDelta && !hull.Inside(p) && GamutIsRealColor(kColorLab, probe.values, 1.0)) {
                ++compared;
                const Point d = Sub(m, p);
                const double excess = std::sqrt(Dot(d, d)) - std::sqrt(hull.SurfaceDistance2(p));
                worstExcess = std::max(worstExcess, excess);
                sumExcess += excess;
            }
        }
        std::printf("%s on FOGRA39: worst distance outside the hull %.4f%s", name, worstOutside,
                    minDelta ? "" : "\n");
        if (minDelta)
            std::printf(", excess over the nearest hull point: worst %.4f, mean %.4f (Jab) at %d real colours outside\n",
                        worstExcess, sumExcess / std::max(compared, 1), compared);
        EXPECT_LE(worstOutside, minDelta ? 0.05 : 1.0) << name;
        if (minDelta) {
            EXPECT_GT(compared, 20);
            // The mesh's walk may end on a hull facet that is visible from the
            // colour but not the nearest one: small on average, a few large.
            EXPECT_LE(sumExcess / compared, 0.3);
            EXPECT_LE(worstExcess, 9.0);
        }
    }
}

TEST(GamutMapping, ChromaPlusTargetLightnessLooksTowardTheLightSideAboveTheCusp)
{
    // Cusp L 50 C 60 at hue 90, dark point L 5, light point L 95, no
    // strictness. LCh (60, 55, 90) lies above the cusp, so the light point is
    // the reference: the line through the colour and its projection on the
    // cusp-to-light edge falls below the dark half-way mark, 32.5.
    TChromaPlusGamutMapping plus;
    plus.cuspTable = MakeSetOf(kColorLCh, {{50, 60, 0}, {50, 60, 180}, {50, 60, 360}}).release();
    plus.darkPoint = ColorValue{{5, 0, 0}, kColorLab};
    plus.lightPoint = ColorValue{{95, 0, 0}, kColorLab};
    plus.lightnessStrictness = 0;
    const double above[3] = {60, 55, 90};
    EXPECT_NEAR(plus.TargetLightness(above), 32.5, 1e-9);
    // Inside the cusp's chroma the target stays the colour's own lightness.
    const double grey[3] = {60, 10, 90};
    EXPECT_NEAR(plus.TargetLightness(grey), 60, 1e-9);
}

TEST(GamutMapping, ChromaPlusCuspTableWrapsAroundZeroHue)
{
    // Gamut colours at C 60 on hues 20 to 340: the cusp at 355 lies between
    // the 340 cusp and the 20 cusp taken again at 380, 15/40 of the way.
    const double hues[] = {20, 80, 140, 200, 260, 340};
    DataSetPtr gamut = MakeSet(kColorLab, 6);
    for (int i = 0; i < 6; ++i) {
        const double lightness = 30.0 + 8 * i;
        const double lab[kColorValueChannels] = {lightness, 60 * std::cos(hues[i] * M_PI / 180),
                                                 60 * std::sin(hues[i] * M_PI / 180)};
        DataSetSetColor(gamut.get(), i, lab);
    }
    MappingPtr mapping(GamutMappingCreate("NewGamutMapping L0.3"));
    auto* plus = As<TChromaPlusGamutMapping>(mapping);
    ASSERT_NE(plus, nullptr);
    mapping->SetGamut(gamut.get());
    ASSERT_EQ(mapping->Prepare(), kStatusOk);
    ASSERT_NE(plus->cuspTable, nullptr);
    double cusp[kColorValueChannels] = {};
    ASSERT_EQ(plus->GetCusp(355, cusp), kStatusOk);
    const double w = 15.0 / 40.0;
    EXPECT_NEAR(cusp[0], (1 - w) * 70 + w * 30, 1e-6);
    EXPECT_NEAR(cusp[1], 60, 1e-6);
    EXPECT_NEAR(cusp[2], 355, 1e-6);
    // And on the other side of zero, 5 is 25/40 of the way from -20 to 20.
    ASSERT_EQ(plus->GetCusp(5, cusp), kStatusOk);
    EXPECT_NEAR(cusp[0], w * 70 + (1 - w) * 30, 1e-6);
}

namespace {

// The Lab colours of a press's chart, or null when the file is missing.
DataSetPtr LoadPress(const char* name)
{
    ColorDataSet* set = nullptr;
    const std::string path = std::string("/usr/share/color/icc/") + name;
    if (DataSetLoadAnyFile(path.c_str(), kColorLab, false, false, &set) != kStatusOk) return nullptr;
    return DataSetPtr(set);
}

}  // namespace

// Greys and near greys (a* and b* of 2) from L* 0 to 100 in quarter steps
// onto six presses, with the dialog's settings: the result's lightness
// does not fall back as the ramp rises, but for the searches' own steps
// (the bisection's last step, the mesh's rounding; ArgyllCMS's clipping of
// the same ramps falls back by up to 0.1 on FOGRA39L and TR002). A colour
// within the tolerance of the gamut stayed where it was while one a little
// further out came onto the gamut: greys just below FOGRA39L's black kept
// L* 7.75 while L* 7.5 became 8.72. A search that found no compression
// within the tolerance kept the nearest colour of the last one it tried,
// which could lie on either side. A near grey above a tinted paper was
// compressed toward the axis and slid down the tilt of the gamut's top as
// it rose: NewGamutMapping L0.3 fell back by 0.79 on FOGRA40L (L* 88.5)
// and 0.53 on TR002, DefaultGamutMapping by 0.09.
TEST(GamutMapping, GreyRampsDoNotRunBackwards)
{
    const char* const mappings[] = {"DefaultGamutMapping", "NewGamutMapping L0.3"};
    const double tints[][2] = {{0, 0}, {-2, 2}, {2, -2}, {2, 2}, {-2, -2}};
    int pressesRun = 0;
    for (const char* press : {"TR002.ti3", "FOGRA28L.ti3", "FOGRA39L.ti3", "FOGRA40L.ti3", "TR003.ti3", "TR006.ti3"}) {
        DataSetPtr gamut = LoadPress(press);
        if (gamut == nullptr) continue;
        ++pressesRun;
        for (const char* name : mappings) {
            MappingPtr mapping(GamutMappingCreate(name));
            ASSERT_NE(mapping, nullptr);
            mapping->SetGamut(gamut.get());
            for (const auto& [key, value] : {std::pair{"LightnessStrictness", "0.5"}, std::pair{"HueCorrection", "1"},
                                             std::pair{"MappingTolerance", "1"}})
                mapping->SetParameter(key, value);
            ASSERT_EQ(mapping->Prepare(), kStatusOk);
            for (const auto& tint : tints) {
                double previous = -1, worst = 0, at = 0;
                for (int step = 0; step <= 400; ++step) {
                    const ColorValue in{{step * 0.25, tint[0], tint[1]}, kColorLab};
                    ColorValue out{};
                    ASSERT_EQ(mapping->MapColor(&in, &out, nullptr), kStatusOk) << press << " " << name;
                    if (step > 0 && previous - out.values[0] > worst) {
                        worst = previous - out.values[0];
                        at = in.values[0];
                    }
                    previous = out.values[0];
                }
                EXPECT_LE(worst, 0.06) << press << " " << name << " a* " << tint[0] << " b* " << tint[1]
                                       << " at L* " << at;
            }
        }
    }
    if (pressesRun == 0) GTEST_SKIP() << "icc-profiles-free is not installed";
}
