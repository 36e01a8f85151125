// The CIECAM mappings against independent implementations: LittleCMS for the
// appearance coordinates and the profile conversions, Qhull for the hull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "colorimetry/Adaptation/CIECAM02Model.h"
#include "colorimetry/Adaptation/CIECAM02Tables.h"
#include "colorimetry/Spaces/ColorMatrix3.h"
#include "tests/gamut/Ciecam/CiecamTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/QhullPrograms.h"

namespace {

// J, C, h by LittleCMS under the default conditions of the colour kernel.
struct LcmsCiecam {
    // Created in the constructor and released in the destructor, so each instance owns one
    // LittleCMS model for its whole lifetime.
    cmsHANDLE model = nullptr;
    LcmsCiecam()
    {
        cmsViewingConditions vc{};
        // White is on the scale where Y is 100; FromLab must bring its stimulus to the same scale,
        // or lightness would be measured against the wrong white.
        vc.whitePoint = {96.42, 100.0, 82.49};
        vc.Yb = 20;
        vc.La = 31.83;
        vc.surround = AVG_SURROUND;
        // A degree of adaptation of 1 makes adaptation a plain per-channel scaling by 100 / white.
        // ApplyToe relies on this when it computes the adapted responses itself, so the two must
        // change together.
        vc.D_value = 1.0;
        model = cmsCIECAM02Init(nullptr, &vc);
    }
    ~LcmsCiecam() { cmsCIECAM02Done(model); }
    // The colour kernel's CIECAM02 replaces adapted cone responses below 20 by
    // the line 0.9625 v + 0.75 (a toe that keeps the power functions away from
    // zero); LittleCMS follows CIE 159 without it. With toe on, LittleCMS is
    // given the stimulus whose plain responses are the toe's, so that every
    // other step is compared.
    cmsJCh FromLab(const double* lab, bool toe) const
    {
        const cmsCIELab in{lab[0], lab[1], lab[2]};
        cmsCIEXYZ xyz;
        cmsLab2XYZ(cmsD50_XYZ(), &xyz, &in);
        // cmsLab2XYZ gives the D50 white Y = 1, hence the factor 100 to match the model's white
        // point.
        double v[3] = {xyz.X * 100, xyz.Y * 100, xyz.Z * 100};
        if (toe) ApplyToe(v);
        cmsCIEXYZ stimulus{v[0], v[1], v[2]};
        cmsJCh jch;
        cmsCIECAM02Forward(model, &stimulus, &jch);
        return jch;
    }
    // Changes an XYZ stimulus in place: to CAT02 responses, scaled so that white is 100 in each
    // channel, through the toe, then back by the inverse steps. Stimuli whose three responses are
    // all 20 or more come back unchanged but for rounding.
    static void ApplyToe(double* xyz)
    {
        static const double white[3] = {96.42, 100.0, 82.49};
        double rgb[3], rgbw[3];
        ColorMul3(kCIECAM02Cat02, xyz, rgb);
        ColorMul3(kCIECAM02Cat02, white, rgbw);
        for (int i = 0; i < 3; ++i) {
            const double adapted = rgb[i] * 100.0 / rgbw[i];  // full adaptation
            // The line meets the identity at 20 (0.9625 * 20 + 0.75 = 20), so there is no jump; a
            // response of 10 becomes 10.375. The floor of 0.25 takes over below about -0.52, which
            // also lifts negative responses of saturated colours above zero. Multiplying by rgbw /
            // 100 undoes the adaptation, because LittleCMS will apply it again.
            if (adapted < 20.0) rgb[i] = std::max(0.9625 * adapted + 0.75, 0.25) * rgbw[i] / 100.0;
        }
        ColorMul3(kCIECAM02Cat02Inverse, rgb, xyz);
    }
};

}  // namespace

TEST(CiecamOracle, CornersAgreeWithLittleCms)
{
    const Chart chart = LoadChart("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK);
    ASSERT_TRUE(chart.colors && chart.device);
    CiecamPtr m = NewCiecam();
    // Colours and device values both come from the same chart and are set before Prepare, whose
    // results the corner arrays below are read from.
    m->SetGamut(chart.colors.get());
    m->SetGamutDeviceData(chart.device.get());
    ASSERT_EQ(m->Prepare(), kStatusOk);
    const LcmsCiecam lcms;
    // Colourfulness M is chroma C times the luminance adaptation factor to the power 0.25. The
    // engine gives M where LittleCMS gives C, so their ratio must be this one constant at every
    // corner.
    const double flQuarter = std::pow(CIECAM02DefaultModel().LuminanceAdaptation(), 0.25);
    // Largest differences against LittleCMS without the toe, gathered over both corner arrays
    // before they are judged at the end.
    double rawJ = 0, rawH = 0;
    for (const ColorValue* corners : {m->gamutCorners, m->referenceCorners}) {
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(corners[i].type, kColorJMh2);
            ColorValue lab{};
            // The corner is taken back to Lab and from there through LittleCMS, so an error in
            // either direction of the engine's conversion would show up here.
            ASSERT_EQ(ColorValueConvertTo(&corners[i], kColorLab, &lab), kStatusOk);
            const cmsJCh jch = lcms.FromLab(lab.values, true);
            EXPECT_NEAR(corners[i].values[0], jch.J, 0.01) << i;
            // The hue difference is wrapped before the comparison because hues near 0 and 360 are
            // neighbours: 359.997 and 0.002 are 0.005 apart.
            EXPECT_NEAR(Wrap180(corners[i].values[2] - jch.h), 0, 0.01) << i;
            EXPECT_NEAR(corners[i].values[1] / jch.C, flQuarter, 1e-3 * flQuarter) << i;
            const cmsJCh plain = lcms.FromLab(lab.values, false);
            rawJ = std::max(rawJ, std::fabs(corners[i].values[0] - plain.J));
            rawH = std::max(rawH, std::fabs(Wrap180(corners[i].values[2] - plain.h)));
        }
    }
    // What the toe alone does on these saturated corners (blue's J, the
    // reference red's hue): the figures the issue reports.
    EXPECT_GT(rawJ, 1.0);
    // The range has two sides on purpose: a difference below the lower bound would mean the toe no
    // longer acts on these corners, one above the upper bound that it acts more strongly than
    // expected.
    EXPECT_LT(rawJ, 1.5);
    EXPECT_GT(rawH, 1.5);
    EXPECT_LT(rawH, 2.5);
}

TEST(CiecamOracle, ReferenceGamutThroughProfiles)
{
    struct Case {
        const char* path;
        // Largest CIEDE2000 difference allowed at any of the six corners; the CMYK profile gets
        // ten times the tolerance of the RGB one.
        double limit;
    };
    for (const Case& c : {Case{"/usr/share/color/icc/colord/AdobeRGB1998.icc", 0.05},
                          Case{"/usr/share/color/icc/ghostscript/default_cmyk.icc", 0.5}}) {
        cmsHPROFILE profile = cmsOpenProfileFromFile(c.path, "r");
        if (profile == nullptr) {
            // A missing profile fails the test but lets the other profile still be compared.
            ADD_FAILURE() << "missing " << c.path;
            continue;
        }
        // Chooses the pixel format here and the corner table further down; the two have to agree,
        // since the RGB values run from 0 to 1 and the CMYK values from 0 to 100.
        const bool cmyk = cmsGetColorSpace(profile) == cmsSigCmykData;
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM transform = cmsCreateTransform(profile, cmyk ? TYPE_CMYK_DBL : TYPE_RGB_DBL, lab, TYPE_Lab_DBL,
                                                     INTENT_RELATIVE_COLORIMETRIC, 0);  // the match's intent
        cmsCloseProfile(profile);
        cmsCloseProfile(lab);
        ASSERT_NE(transform, nullptr);
        ColorDataSet* read = nullptr;
        ASSERT_EQ(ReadReferenceGamut(c.path, kColorLab, &read), kStatusOk) << c.path;
        // Takes ownership at once, so that a failing assertion below does not leak the set.
        DataSetPtr owned(read);
        ASSERT_EQ(DataSetGetCount(read), 6);
        // Red, yellow, green, cyan, blue, magenta. The CMYK table uses the same order, with red as
        // magenta plus yellow, and the set is compared by index, so the order is part of what is
        // tested.
        const double rgb[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
        const double cmykCorners[6][4] = {{0, 100, 100, 0}, {0, 0, 100, 0}, {100, 0, 100, 0},
                                          {100, 0, 0, 0},   {100, 100, 0, 0}, {0, 100, 0, 0}};
        double worst = 0;
        for (int i = 0; i < 6; ++i) {
            cmsCIELab expected;
            cmsDoTransform(transform, cmyk ? cmykCorners[i] : rgb[i], &expected, 1);
            // The engine's Lab output stops at the encodable range (Adobe RGB's
            // green lies beyond a* -128).
            expected.a = std::clamp(expected.a, -128.0, 127.0);
            expected.b = std::clamp(expected.b, -128.0, 127.0);
            double got[kColorValueChannels];
            DataSetGetColor(read, i, got);
            const cmsCIELab ours{got[0], got[1], got[2]};
            worst = std::max(worst, cmsCIE2000DeltaE(&expected, &ours, 1, 1, 1));
        }
        cmsDeleteTransform(transform);
        EXPECT_LE(worst, c.limit) << c.path;
    }
    // Neither a profile nor a data file: no set.
    ColorDataSet* none = reinterpret_cast<ColorDataSet*>(1);
    // The pointer starts out non-null, so the check after this one proves that a failed read
    // resets it.
    EXPECT_NE(ReadReferenceGamut("/nonexistent/reference.icc", kColorLab, &none), kStatusOk);
    EXPECT_EQ(none, nullptr);
}

TEST(CiecamOracle, NeutralEndsInsideTheConvexHull)
{
    if (!HaveQhull()) GTEST_SKIP() << "no qconvex";
    for (const char* path : {"/usr/share/color/icc/FOGRA39L.ti3", "/usr/share/color/icc/TR002.ti3"}) {
        const Chart chart = LoadChart(path, kColorCMYK);
        ASSERT_TRUE(chart.colors && chart.device) << path;
        CiecamPtr m = NewCiecam();
        m->SetGamut(chart.colors.get());
        m->SetGamutDeviceData(chart.device.get());
        ASSERT_EQ(m->Prepare(), kStatusOk);
        std::vector<std::vector<double>> points;
        for (int32_t i = 0; i < DataSetGetCount(chart.colors.get()); ++i) {
            ColorValue c{};
            DataSetGetColorValue(chart.colors.get(), i, &c);
            ColorValueConvert(&c, kColorJab2);
            points.push_back({c.values[0], c.values[1], c.values[2]});
        }
        // Facet planes n.x + d <= 0 inside; on the grey axis n0 J + d <= 0.
        std::istringstream planes(RunQhull("qconvex n", points, 3));
        int dim = 0, count = 0;
        planes >> dim >> count;
        // Without this check, missing or empty output would leave the limits at -1e9 and 1e9 and
        // the test would pass without testing anything.
        ASSERT_GT(count, 10) << path;
        double lo = -1e9, hi = 1e9;
        for (int f = 0; f < count; ++f) {
            double n0, n1, n2, d;
            planes >> n0 >> n1 >> n2 >> d;
            // A facet facing up the axis bounds J from above, one facing down bounds it from
            // below. With n0 = 0.5 and d = -45, J is at most 90; with n0 = -0.5 and d = 5, at
            // least 10. Facets almost parallel to the axis are left out, as they give no usable
            // limit and would divide by nearly zero.
            if (n0 > 1e-12) hi = std::min(hi, -d / n0);
            if (n0 < -1e-12) lo = std::max(lo, -d / n0);
        }
        // The adjusted ends must stay within the hull as well as the unadjusted ones.
        for (const ColorValue* end : {&m->neutralTop, &m->neutralBottom, &m->neutralTopAdjusted, &m->neutralBottomAdjusted}) {
            EXPECT_GE(end->values[0], lo - 1e-6) << path;
            EXPECT_LE(end->values[0], hi + 1e-6) << path;
        }
    }
}

#ifdef VANTARIS_FOGRA39_PROFILE
namespace {

// The source colours: an sRGB cube of 9 x 9 x 9 and FOGRA40L's colours.
std::vector<ColorValue> MappingSources()
{
    std::vector<ColorValue> colors;
    const Chart cube = SrgbCube(9);
    const Chart fogra40 = LoadChart("/usr/share/color/icc/FOGRA40L.ti3", kColorCMYK);
    for (const Chart* chart : {&cube, &fogra40}) {
        // A chart that did not load is passed over here. The cube alone has 729 colours, so the
        // caller's demand for more than 2000 catches a missing FOGRA40L.
        if (!chart->colors) continue;
        for (int32_t i = 0; i < DataSetGetCount(chart->colors.get()); ++i) {
            ColorValue c{};
            DataSetGetColorValue(chart->colors.get(), i, &c);
            colors.push_back(c);
        }
    }
    return colors;
}

// LittleCMS through the FOGRA39 profile: Lab to CMYK (0..100) and back.
struct Fogra39Profile {
    explicit Fogra39Profile(int intent)
    {
        cmsHPROFILE printer = cmsOpenProfileFromFile(VANTARIS_FOGRA39_PROFILE, "r");
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        if (printer != nullptr) {
            // Both directions use the same intent, so a round trip adds no shift of white between
            // media.
            toDevice = cmsCreateTransform(lab, TYPE_Lab_DBL, printer, TYPE_CMYK_DBL, intent, 0);
            toLab = cmsCreateTransform(printer, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, intent, 0);
            cmsCloseProfile(printer);
        }
        cmsCloseProfile(lab);
    }
    ~Fogra39Profile()
    {
        if (toDevice != nullptr) cmsDeleteTransform(toDevice);
        if (toLab != nullptr) cmsDeleteTransform(toLab);
    }
    cmsCIELab Lab(const double* cmyk) const
    {
        cmsCIELab out;
        cmsDoTransform(toLab, cmyk, &out, 1);
        return out;
    }
    // How far the profile's gamut moves a colour: Lab -> CMYK -> Lab.
    double RoundTrip(const double* lab) const
    {
        // Colours the profile can print come back nearly unchanged, while others are clipped on
        // the way to CMYK and return displaced. The difference therefore serves as a measure of
        // gamut membership, though it also contains the small error of the profile's own tables.
        // Both transforms must exist.
        const cmsCIELab in{lab[0], lab[1], lab[2]};
        double cmyk[4];
        cmsDoTransform(toDevice, &in, cmyk, 1);
        const cmsCIELab back = Lab(cmyk);
        return cmsCIE2000DeltaE(&in, &back, 1, 1, 1);
    }
    // Stay null when the printer profile cannot be opened. Lab and RoundTrip do not test for that,
    // so a caller has to check the handles first.
    cmsHTRANSFORM toDevice = nullptr, toLab = nullptr;
};

// Running mean and maximum of colour differences. The maximum can start at 0 because differences
// are never negative: adding 1 and 3 gives a mean of 2 and a worst of 3.
struct Figures {
    double sum = 0, worst = 0;
    int n = 0;
    void Add(double d)
    {
        sum += d;
        worst = std::max(worst, d);
        ++n;
    }
    double Mean() const { return n > 0 ? sum / n : 0; }
};

// The device values (CMYK, then the colour they should print) looked up by
// ArgyllCMS's xicclu, absolute colorimetric; no figures without xicclu.
Figures ArgyllReproduction(const std::vector<std::array<double, 7>>& rows)
{
    Figures figures;
    if (std::system("command -v xicclu >/dev/null 2>&1") != 0) return figures;
    TempFolder folder;
    const std::string in = folder.File("cmyk.txt"), out = folder.File("lab.txt");
    {
        // The inner scope closes the stream, so the rows are written out before xicclu reads the
        // file.
        std::ofstream file(in);
        // xicclu takes device values on 0..1.
        for (const auto& r : rows) file << r[0] / 100 << " " << r[1] / 100 << " " << r[2] / 100 << " " << r[3] / 100 << "\n";
    }
    // Verbosity 0 keeps the output to bare numbers, which the loop below reads three at a time;
    // -ia selects the absolute intent, as the mapped colours are measured ones.
    const std::string command =
        std::string("xicclu -v0 -ff -ia '") + VANTARIS_FOGRA39_PROFILE + "' < '" + in + "' > '" + out + "'";
    if (std::system(command.c_str()) != 0) return figures;
    std::ifstream file(out);
    // Results are matched to rows by position, so the output must keep the order of the input.
    // Reading stops at the first line that does not parse.
    for (const auto& r : rows) {
        cmsCIELab printed;
        if (!(file >> printed.L >> printed.a >> printed.b)) break;
        const cmsCIELab mapped{r[4], r[5], r[6]};
        figures.Add(cmsCIE2000DeltaE(&mapped, &printed, 1, 1, 1));
    }
    return figures;
}

}  // namespace

TEST(CiecamOracle, MappedColoursLieInTheFogra39Gamut)
{
    const Chart target = LoadChart("/usr/share/color/icc/FOGRA39L.ti3", kColorCMYK);
    ASSERT_TRUE(target.colors && target.device);
    const std::vector<ColorValue> sources = MappingSources();
    ASSERT_GT(sources.size(), 2000u);
    // Two intents for two questions: the relative one for whether a colour lies in the gamut, the
    // absolute one for what a set of device values prints.
    const Fogra39Profile profile(INTENT_RELATIVE_COLORIMETRIC);
    const Fogra39Profile absolute(INTENT_ABSOLUTE_COLORIMETRIC);
    ASSERT_NE(profile.toDevice, nullptr);
    ASSERT_NE(profile.toLab, nullptr);

    // The hull planes of the target in 'Jab2', for the distance outside it.
    std::vector<std::vector<double>> points;
    for (int32_t i = 0; i < DataSetGetCount(target.colors.get()); ++i) {
        ColorValue c{};
        DataSetGetColorValue(target.colors.get(), i, &c);
        ColorValueConvert(&c, kColorJab2);
        points.push_back({c.values[0], c.values[1], c.values[2]});
    }
    // Stays empty without qconvex, and the checks that depend on the hull are then left out while
    // the rest of the test still runs.
    std::vector<std::array<double, 4>> planes;
    if (HaveQhull()) {
        std::istringstream text(RunQhull("qconvex n", points, 3));
        int dim = 0, count = 0;
        text >> dim >> count;
        planes.resize(static_cast<size_t>(count));
        for (auto& p : planes) text >> p[0] >> p[1] >> p[2] >> p[3];
    }
    // Largest signed distance to a facet plane, in Jab2 units since Qhull's normals have unit
    // length. Negative means inside: for the normal (1, 0, 0) and offset -90, J = 92 gives 2 and J
    // = 80 gives -10. With no planes it would return -1e9, so callers test for that first.
    const auto outside = [&](const ColorValue& lab) {
        ColorValue jab{};
        ColorValueConvertTo(&lab, kColorJab2, &jab);
        double worst = -1e9;
        for (const auto& p : planes)
            worst = std::max(worst, p[0] * jab.values[0] + p[1] * jab.values[1] + p[2] * jab.values[2] + p[3]);
        return worst;
    };

    Figures unmapped;
    // The baseline: how far the profile moves the sources when no mapping has been applied.
    for (const ColorValue& c : sources) unmapped.Add(profile.RoundTrip(c.values));
    struct Case {
        const char* name;
        const char* smooth;
        // Read only for mappings that provide device values, so the 0 in the last case is not a
        // tolerance in use.
        double reproductionMax;
    };
    // The local fit of device values mixes neighbours printed with different
    // amounts of black, which prints lighter than their mean colour: up to 7.3
    // on dark neutrals; the smooth variant stays within 4.3.
    for (const Case& k : {Case{"CIECAM02 GamutMapping", "0", 7.5}, Case{"CIECAM02 GamutMapping", "1", 5.0},
                          Case{"Combined GamutMapping", "0", 0}}) {
        CiecamPtr m = PreparedOn(target, {{"InterpolateSmooth", k.smooth}}, k.name);
        ASSERT_NE(m, nullptr);
        const bool device = m->ProvidesDeviceValues();
        Figures membership, reproduction;
        double farthest = -1e9;
        std::vector<std::array<double, 7>> printedByArgyll;  // CMYK, then the mapped Lab
        for (const ColorValue& c : sources) {
            ColorValue out{};
            double values[kColorValueChannels] = {};
            // Both calls leave the mapped Lab colour in out; only the device variant also fills
            // values, with CMYK from 0 to 100.
            const StatusCode status = device ? m->MapColorToDevice(&c, &out, nullptr, target.device.get(), values, nullptr)
                                             : m->MapColor(&c, &out, nullptr);
            ASSERT_EQ(status, kStatusOk) << k.name;
            // A mapped colour should already be printable, so the round trip should hardly move
            // it.
            membership.Add(profile.RoundTrip(out.values));
            if (!planes.empty()) farthest = std::max(farthest, outside(out));
            if (device) {
                // The mapped colours are measured (absolute) colours.
                const cmsCIELab mapped{out.values[0], out.values[1], out.values[2]};
                // What the profile says these device values print, to be held against the colour
                // the mapping promised.
                const cmsCIELab printed = absolute.Lab(values);
                reproduction.Add(cmsCIE2000DeltaE(&mapped, &printed, 1, 1, 1));
                printedByArgyll.push_back({values[0], values[1], values[2], values[3], out.values[0], out.values[1],
                                           out.values[2]});
            }
        }
        std::printf("%s (smooth %s): round trip dE00 mean %.3f max %.3f (unmapped %.3f / %.3f); outside the "
                    "convex hull at most %.3f; device values dE00 mean %.3f max %.3f\n",
                    k.name, k.smooth, membership.Mean(), membership.worst, unmapped.Mean(), unmapped.worst, farthest,
                    reproduction.Mean(), reproduction.worst);
        EXPECT_LE(membership.Mean(), 1.0) << k.name;
        EXPECT_LE(membership.worst, 4.0) << k.name;
        // Ties the result to the sources: a mean of 0.8 after mapping requires more than 2.4
        // before it. Sources that were mostly in gamut already would fail here instead of making
        // the mapping look good.
        EXPECT_GT(unmapped.Mean(), 3 * membership.Mean());
        EXPECT_GT(unmapped.worst, 4 * membership.worst);
        if (device) {
            // The hull the colours are clipped onto lies within the convex one.
            if (!planes.empty()) {
                // A small allowance, in Jab2 units, for colours on the surface.
                EXPECT_LE(farthest, 0.5) << k.name;
            }
            EXPECT_LE(reproduction.Mean(), 1.5) << k.name;
            EXPECT_LE(reproduction.worst, k.reproductionMax) << k.name;
            // ArgyllCMS's own lookup of the same device values agrees.
            const Figures argyll = ArgyllReproduction(printedByArgyll);
            // No figures means xicclu was absent or failed, and the comparison is then skipped.
            if (argyll.n > 0) {
                std::printf("  through xicclu: dE00 mean %.3f max %.3f\n", argyll.Mean(), argyll.worst);
                EXPECT_LE(argyll.Mean(), 1.5) << k.name;
                EXPECT_LE(argyll.worst, k.reproductionMax) << k.name;
            }
        }
    }
}
#endif
