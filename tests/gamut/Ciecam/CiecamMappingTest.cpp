/*
 * Exercises the two CIECAM mapping classes from creation to prepared tables, mostly on a small
 * synthetic gamut. A mapping is made by name, given a gamut set, a device set and text parameters,
 * and Prepare turns these into converted parameters, corners and hue tables, whose entries the
 * tests then read directly. Mapping a colour comes after that: without a successful Prepare the
 * call returns an error and leaves the output untouched. Some tests instead plant known corners in
 * a prepared mapping and rebuild a single table, so the expected row can be worked out by hand.
 * The rest cover the spline and angle helpers, repeated and parallel preparation, and gamuts that
 * must be refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/gamut/Ciecam/CiecamTestSupport.h"
#include "gamut/GamutTarget.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr const char* kCiecamMapFogra39 = "/usr/share/color/icc/FOGRA39L.ti3";

// Writes a CGATS text file with the first rows of a fixed list of seven Lab colours, numbering the
// samples from 1. The caller must ask for at most 7 patches, as the loop indexes the array without
// a check. The stream is closed when it goes out of scope, so the file is complete before a
// mapping reads it.
void WriteLabFile(const std::string& path, int patches)
{
    std::ofstream out(path);
    out << "CGATS.17\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n";
    out << "NUMBER_OF_SETS " << patches << "\nBEGIN_DATA\n";
    const double lab[7][3] = {{50, 70, 50}, {90, -5, 85}, {60, -65, 50}, {65, -40, -35},
                              {30, 55, -90}, {50, 80, -50}, {40, 10, 10}};
    for (int i = 0; i < patches; ++i) out << i + 1 << " " << lab[i][0] << " " << lab[i][1] << " " << lab[i][2] << "\n";
    out << "END_DATA\n";
}

}  // namespace

// Both classes answer the capability queries alike and differ in type number and in whether they
// provide device values. The second loop shows that the factory matches names exactly: a change of
// case or an added suffix gives a null pointer.
TEST(CiecamMapping, FactoryMakesBothClasses)
{
    struct Case {
        const char* name;
        double type;
        bool providesDeviceValues;
    };
    for (const Case& c : {Case{"CIECAM02 GamutMapping", 5.0, true}, Case{"Combined GamutMapping", 6.0, false}}) {
        CiecamPtr m = NewCiecam(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->GetTypeNumber(), c.type);
        EXPECT_EQ(m->ProvidesDeviceValues(), c.providesDeviceValues);
        EXPECT_TRUE(m->CapabilityA());
        EXPECT_FALSE(m->CapabilityB());
        EXPECT_TRUE(m->CapabilityC());
        EXPECT_TRUE(m->CapabilityD());
        EXPECT_TRUE(m->CapabilityE());
        EXPECT_FALSE(m->HasColorTransform());
        EXPECT_EQ(m->SetColorTransform(nullptr), kStatusIllegalArgument);
        EXPECT_EQ(m->Prepare(), kStatusIllegalArgument);  // no gamut
        // The 7 is a marker: it is still there after both calls only if neither wrote to the
        // output.
        ColorValue in{{50, 0, 0}, kColorLab}, out{{7}, kColorLab};
        // Unprepared, neither class has a gamut to map into: both refuse and
        // write nothing.
        EXPECT_EQ(m->MapColorToDevice(&in, &out, nullptr, nullptr, nullptr, nullptr), kStatusIllegalArgument);
        EXPECT_EQ(m->MapColor(&in, &out, nullptr), kStatusIllegalArgument);
        EXPECT_EQ(out.values[0], 7);
    }
    for (const char* name : {"ciecam02 gamutmapping", "combined gamutmapping", "CIECAM02 GamutMapping With Reference"})
        EXPECT_EQ(GamutMappingCreate(name), nullptr) << name;
}

// The factor says how much of the original hue is kept. At 0 the table's hue is taken whole (60
// becomes 40), at 1 the hue stays 60, and 0.5 lands halfway, at 50. Hue 20 is a fixed point even
// at factor 0.
TEST(CiecamMapping, CombinedHueCorrectionTable)
{
    CiecamPtr m = NewCiecam("Combined GamutMapping");
    ASSERT_NE(m, nullptr);
    const struct {
        double hue, factor, expected;
    } cases[] = {{20, 0, 20}, {60, 0, 40}, {60, 1, 60}, {60, 0.5, 50}, {295, 0, 250}, {312.5, 0, 290}, {70, 0, 60}};
    for (const auto& c : cases) EXPECT_NEAR(m->CorrectHue(c.hue, c.factor), c.expected, 1e-9) << c.hue;
}

TEST(CiecamMapping, SmallOperations)
{
    CiecamPtr m = NewCiecam();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->BlendLightness(40, 40, 0.3), 40);
    // The blend is not linear in the weight: 0.5 moves 40 only a quarter of the way towards 60, by
    // 5 of the 20, while 1.0 goes the whole way. Equal lightnesses come back exactly, hence the
    // exact comparison above.
    EXPECT_NEAR(m->BlendLightness(40, 60, 0.5), 45, 1e-12);
    EXPECT_NEAR(m->BlendLightness(40, 60, 1.0), 60, 1e-12);

    // The colour lies one unit in J and one in a from (100, 0, 0), so the distance is sqrt(1 + 1).
    // For the grey at J 50 the method returns false, so callers must look at the return value
    // before they use the distance.
    double d = -1;
    EXPECT_TRUE(m->DistanceToNearestCorner(ColorValue{{99, 1, 0}, kColorJab2}, &d));
    EXPECT_NEAR(d, std::sqrt(2.0), 1e-9);
    EXPECT_FALSE(m->DistanceToNearestCorner(ColorValue{{50, 0, 0}, kColorJab2}, &d));

    // The black point follows the ICC version parameter.
    const ColorValue black0{{0, 0, 0}, kColorLab};
    const ColorValue black4{{kIccV4PerceptualBlackL, 0, 0}, kColorLab};
    EXPECT_TRUE(m->IsBlackPoint(black0));
    EXPECT_FALSE(m->IsBlackPoint(black4));
    // The comparison has no tolerance: an a* of 0.00001 is enough to make the colour something
    // other than the black point.
    EXPECT_FALSE(m->IsBlackPoint(ColorValue{{0, 0.00001, 0}, kColorLab}));
    m->parameters.iccProfileVersion = 4;
    EXPECT_TRUE(m->IsBlackPoint(black4));
    EXPECT_FALSE(m->IsBlackPoint(black0));

    // The auxiliary colour is stored as the device black, with its fourth channel intact.
    EXPECT_EQ(m->SetAuxiliaryColor(ColorValue{{0, 0, 0, 100}, kColorCMYK}), kStatusOk);
    EXPECT_EQ(m->deviceBlack.values[3], 100);
}

// Prepares the mapping on three measured CMYK charts and a computed sRGB cube, then checks
// relations that hold whatever the gamut: finite tables, the order of the axis ends and a usable
// inverse hue map.
TEST(CiecamPrepare, RealGamutsGiveFiniteTables)
{
    struct Case {
        const char* label;
        Chart chart;
    };
    std::vector<Case> cases;
    for (const char* path : {kCiecamMapFogra39, "/usr/share/color/icc/FOGRA40L.ti3", "/usr/share/color/icc/TR002.ti3"})
        cases.push_back({path, LoadChart(path, kColorCMYK)});
    cases.push_back({"sRGB 9x9x9", SrgbCube(9)});
    for (const Case& c : cases) {
        // The charts come from the system's colour folder. A missing one fails the test but does
        // not end it, so the remaining gamuts are still checked.
        if (!c.chart.colors || !c.chart.device) {
            ADD_FAILURE() << "missing " << c.label;
            continue;
        }
        CiecamPtr m = PreparedOn(c.chart);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(TablesFinite(*m)) << c.label;
        EXPECT_TRUE(m->gamutCornersFromDevice) << c.label;
        EXPECT_TRUE(m->hullBuilt) << c.label;
        EXPECT_GT(m->gamutTable.meanColourfulness, 10) << c.label;
        EXPECT_EQ(m->workingGamut, nullptr);  // freed at the end
        // The neutral-axis ends, in order up the grey axis.
        const double jb = m->gamutBlackJab.values[0], jw = m->gamutWhiteJab.values[0];
        // The adjusted ends may coincide with the unadjusted ones, so the outer comparisons allow
        // for rounding. The middle one is strict: the adjusted axis must keep a positive length.
        EXPECT_LE(m->neutralBottom.values[0], m->neutralBottomAdjusted.values[0] + 1e-9) << c.label;
        EXPECT_LT(m->neutralBottomAdjusted.values[0], m->neutralTopAdjusted.values[0]) << c.label;
        EXPECT_LE(m->neutralTopAdjusted.values[0], m->neutralTop.values[0] + 1e-9) << c.label;
        EXPECT_NEAR(m->midGrey.values[0], (jw + jb) / 2, 1e-12);
        // The inverse hue map undoes the base row at every table hue (flat
        // stretches of the row, where a corner takes a range of hues, included).
        int checked = 0;
        // The table has 3601 entries 0.1 degrees apart, and the last one, 360, is the same hue as
        // the first, so it is left out. The inverse is applied first and the base row second. The
        // other order could not return to its start on a flat stretch, where many hues share one
        // base value.
        for (int k = 0; k < kHueTableCount - 1; ++k) {
            const double y = 0.1 * k;
            EXPECT_NEAR(Wrap180(m->targetTable.BaseValue(m->InverseHue(y)) - y), 0, 0.02) << c.label << " at " << y;
            ++checked;
        }
        EXPECT_EQ(checked, 3600) << c.label;
    }
}

// A missing device set is reported as an illegal argument, yet the tables are still built from the
// colours alone, with corners that are not taken from the device values. Callers therefore cannot
// infer from this status that the tables are empty.
TEST(CiecamPrepare, WithoutDeviceSetBuildsEveryTableAndReports)
{
    Chart chart = SmallGamut();
    chart.device.reset();
    for (const char* name : {"CIECAM02 GamutMapping", "Combined GamutMapping"}) {
        CiecamPtr m = PreparedOn(chart, {}, name, kStatusIllegalArgument);
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->gamutCornersFromDevice) << name;
        EXPECT_TRUE(TablesFinite(*m)) << name;
        EXPECT_GT(m->gamutTable.meanColourfulness, 10) << name;
        EXPECT_GT(m->targetTable.meanColourfulness, 10) << name;
    }
}

TEST(CiecamPrepare, ParameterConversions)
{
    const Chart chart = SmallGamut();
    struct Case {
        const char* name;
        const char* value;
        // A pointer to member lets one loop check a different parameter field in each case.
        double CiecamParameters::*field;
        double expected;
    };
    // The border slope is stored as a reciprocal: 0.25 becomes 4, 0 becomes 100 instead of a
    // division by zero, and text that is no number gives 2. MaxClipping is held within 0 to 1, and
    // MinClipping between 0 and MaxClipping, which is 0.9 when it is not set. That is why 0.95 and
    // 3 both end at 0.9.
    const Case cases[] = {
        {"MinGamutBorderSlope", "0", &CiecamParameters::minGamutBorderSlope, 100},
        {"MinGamutBorderSlope", "0.25", &CiecamParameters::minGamutBorderSlope, 4},
        {"MinGamutBorderSlope", "x", &CiecamParameters::minGamutBorderSlope, 2},
        {"MaxClipping", "1.5", &CiecamParameters::maxClipping, 1},
        {"MaxClipping", "-1", &CiecamParameters::maxClipping, 0},
        {"MinClipping", "-0.5", &CiecamParameters::minClipping, 0},
        {"MinClipping", "0.95", &CiecamParameters::minClipping, 0.9},  // lowered to MaxClipping
        {"MinClipping", "3", &CiecamParameters::minClipping, 0.9},
        {"MaxChromaReduction", "-2", &CiecamParameters::maxChromaReduction, 0},
        {"HueCorrectionWidth", "", &CiecamParameters::hueCorrectionWidth, 8},
    };
    for (const Case& c : cases) {
        CiecamPtr m = PreparedOn(chart, {{c.name, c.value}});
        ASSERT_NE(m, nullptr);
        EXPECT_DOUBLE_EQ(m->parameters.*c.field, c.expected) << c.name << " " << c.value;
    }
    // Both clipping bounds at once: the lower one never exceeds the upper one.
    CiecamPtr both = PreparedOn(chart, {{"MinClipping", "0.7"}, {"MaxClipping", "0.4"}});
    EXPECT_DOUBLE_EQ(both->parameters.minClipping, 0.4);
    EXPECT_DOUBLE_EQ(both->parameters.maxClipping, 0.4);

    // The method is typed as a number and its fraction is cut off, not rounded: 1.9 gives 1 and
    // 0.5 gives 0. Empty text gives 1.
    const struct {
        const char* value;
        int32_t method;
    } methods[] = {{"1.01", 1}, {"1.9", 1}, {"0.5", 0}, {"", 1}};
    for (const auto& c : methods) {
        CiecamPtr m = PreparedOn(chart, {{"ClippingMethod", c.value}});
        EXPECT_EQ(m->parameters.clippingMethod, c.method) << c.value;
    }
}

// Prepare must scale the strictness from the parameter as set, not from its own previous result. A
// parameter of 1 gives 0.6, and it must still give 0.6 after a second run. Scaling in place would
// turn the first 0.3 into 0.18.
TEST(CiecamPrepare, StrictnessIsScaledOncePerPrepare)
{
    const Chart chart = SmallGamut();
    CiecamPtr m = PreparedOn(chart);
    EXPECT_DOUBLE_EQ(m->lightnessStrictness, 0.3);
    ASSERT_EQ(m->Prepare(), kStatusOk);
    EXPECT_DOUBLE_EQ(m->lightnessStrictness, 0.3);
    m->SetParameter("LightnessStrictness", "1");
    ASSERT_EQ(m->Prepare(), kStatusOk);
    ASSERT_EQ(m->Prepare(), kStatusOk);
    EXPECT_DOUBLE_EQ(m->lightnessStrictness, 0.6);
}

// Forcing the multicolour path makes the preparation ignore the corners that the device values
// would give, although the device set is there. The tables must be finite on that path too.
TEST(CiecamPrepare, MulticolourSwitchTurnsTheCornerPathOff)
{
    const Chart chart = SmallGamut();
    CiecamPtr corners = PreparedOn(chart);
    CiecamPtr multi = PreparedOn(chart, {{"AlwaysUseMulticolorGamutMapping", "1"}});
    EXPECT_TRUE(corners->gamutCornersFromDevice);
    EXPECT_FALSE(multi->gamutCornersFromDevice);
    EXPECT_TRUE(TablesFinite(*multi));
    // An RGB device gamut halves the corner hue shift, unless forced multicolour.
    EXPECT_DOUBLE_EQ(corners->parameters.maxHueShift, 10);
    EXPECT_DOUBLE_EQ(multi->parameters.maxHueShift, 20);
    // The factor replaces the default of one half: 20 x 0.25 = 5, where the default gave 20 x 0.5
    // = 10.
    CiecamPtr factor = PreparedOn(chart, {{"RGBHueShiftFactor", "0.25"}});
    EXPECT_DOUBLE_EQ(factor->parameters.maxHueShift, 5);
}

// A reference gamut file is used only if it holds exactly six patches, one per corner. A missing
// file, five patches or seven all leave the built-in reference in place, and the preparation still
// succeeds.
TEST(CiecamPrepare, ReferenceGamutSources)
{
    const Chart chart = SmallGamut();
    TempFolder folder;
    const std::string five = folder.File("five.txt"), six = folder.File("six.txt"), seven = folder.File("seven.txt");
    WriteLabFile(five, 5);
    WriteLabFile(six, 6);
    WriteLabFile(seven, 7);
    CiecamPtr builtIn = PreparedOn(chart);
    // Corner hues in degrees, in the corner order used throughout; index 4, at 255, is blue.
    const double builtInH[6] = {33, 103, 141.8, 198, 255, 332};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(builtIn->referenceCorners[i].values[2], builtInH[i], 1e-9);
    EXPECT_DOUBLE_EQ(builtIn->referenceHalfWidths[4], 5.1);
    for (const std::string& name : {folder.File("missing.icc"), five, seven}) {
        CiecamPtr m = PreparedOn(chart, {{"ReferenceGamut", name.c_str()}});
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(m->referenceCorners[i].values[j], builtIn->referenceCorners[i].values[j]) << name;
        // The rows are compared byte for byte, so a rejected file must leave no trace in the
        // tables, not even a rounding difference.
        EXPECT_EQ(std::memcmp(m->targetTable.base, builtIn->targetTable.base, sizeof builtIn->targetTable.base), 0);
        EXPECT_EQ(std::memcmp(m->targetTable.lightness, builtIn->targetTable.lightness,
                              sizeof builtIn->targetTable.lightness), 0) << name;
    }
    CiecamPtr read = PreparedOn(chart, {{"ReferenceGamut", six.c_str()}});
    // Corners read from a file get a half width of 0.01, next to nothing beside the 5.1 of the
    // built-in blue.
    EXPECT_DOUBLE_EQ(read->referenceHalfWidths[0], 0.01);
    ColorDataSet* corners = read->GetReferenceCornerSet();
    ASSERT_NE(corners, nullptr);
    ASSERT_EQ(DataSetGetCount(corners), 6);
    double lab[kColorValueChannels];
    // Index 4 is the fifth row of WriteLabFile, (30, 55, -90). The corners are held as appearance
    // values and returned as Lab, so the tolerance covers the conversion there and back.
    DataSetGetColor(corners, 4, lab);
    EXPECT_NEAR(lab[0], 30, 1e-6);
    EXPECT_NEAR(lab[1], 55, 1e-6);
    EXPECT_NEAR(lab[2], -90, 1e-6);
}

namespace {

// A mapping prepared on the small gamut, its gamut corners then set to the
// reference corners (hue moved by offsets), at lightness 60 unless the
// reference is lighter.
CiecamPtr WithCornersAtReference(const Chart& chart, const double (&hueOffsets)[6])
{
    // Prepare runs first because it fills the reference corners that are copied here. The tables
    // inside the mapping still belong to the real gamut afterwards, so a test must call the table
    // builder itself to see the effect of the planted corners.
    CiecamPtr m = PreparedOn(chart);
    for (int i = 0; i < 6; ++i) {
        m->gamutCorners[i] = m->referenceCorners[i];
        // An offset can push a hue past either end of the circle, so the sum is wrapped back into
        // 0 to 360.
        m->gamutCorners[i].values[2] = Wrap360(m->gamutCorners[i].values[2] + hueOffsets[i]);
        m->peakLow[i] = m->peakHigh[i] = 2;
    }
    // Marks the planted corners as valid corners, as a preparation with a device set would.
    m->gamutCornersFromDevice = 1;
    m->parameters.hueCorrectionWidth = 2;
    return m;
}

}  // namespace

// With shifts off, each entry must equal 0.1 * k exactly, on the corner path and on the
// multicolour path. A row built by adding 0.1 repeatedly would drift in the last digits and fail.
TEST(CiecamHueTables, NoHueShiftKeepsTheBaseRow)
{
    Chart chart = SmallGamut();
    for (const char* multi : {"0", "1"}) {
        CiecamPtr m = PreparedOn(chart, {{"ApplyHueShift", "0"}, {"AlwaysUseMulticolorGamutMapping", multi}});
        for (int k = 0; k < kHueTableCount; ++k) ASSERT_EQ(m->targetTable.base[k], 0.1 * k) << multi << " " << k;
    }
    // With shifts the row moves somewhere.
    CiecamPtr shifted = PreparedOn(chart);
    // Guards against a shift switch that does nothing: with shifts on, more than 100 entries must
    // leave the identity row by over 0.01 degrees.
    int moved = 0;
    for (int k = 0; k < kHueTableCount; ++k) moved += std::fabs(shifted->targetTable.base[k] - 0.1 * k) > 0.01;
    EXPECT_GT(moved, 100);
}

// With the gamut corners at the reference hues no shift is left, so only the flattening shows.
// Hues within the half width of a corner all read that corner's hue; around the first corner, for
// instance, they read 33. The loop stays 0.05 degrees inside the edges, where the row begins to
// leave the flat stretch.
TEST(CiecamHueTables, FlatteningLandsOnTheCornerHue)
{
    const Chart chart = SmallGamut();
    CiecamPtr m = WithCornersAtReference(chart, {0, 0, 0, 0, 0, 0});
    HueTable table;
    ASSERT_EQ(m->BuildHueShiftsFromCorners(&table), kStatusOk);
    for (int i = 0; i < 6; ++i) {
        const double hr = m->referenceCorners[i].values[2];
        const double w = m->referenceHalfWidths[i];
        for (double t = -w + 0.05; t < w - 0.05; t += 0.1) {
            const double h = Wrap360(hr + t);
            const double expected = i == 4 ? h : hr;  // blue keeps its hues
            EXPECT_NEAR(Wrap180(table.BaseValue(h) - expected), 0, 1e-6) << "corner " << i << " t " << t;
        }
    }
}

// The other corners are moved by 3 degrees and blue by 0, 15 or -12, with flattening off and on.
// In each combination the base row within 20 degrees of hue 255, that is from 235 to 275, must be
// exactly the identity.
TEST(CiecamHueTables, BlueIsNeverShifted)
{
    const Chart chart = SmallGamut();
    for (const uint8_t flatten : {0, 1}) {
        for (const double blueOffset : {0.0, 15.0, -12.0}) {
            CiecamPtr m = WithCornersAtReference(chart, {3, 3, 3, 3, blueOffset, 3});
            m->parameters.applyHueFlattening = flatten;
            HueTable table;
            ASSERT_EQ(m->BuildHueShiftsFromCorners(&table), kStatusOk);
            int shiftedElsewhere = 0;
            for (int k = 0; k < kHueTableCount; ++k) {
                const double h = 0.1 * k;
                if (std::fabs(Wrap180(h - 255)) < 20)
                    ASSERT_EQ(table.base[k], h) << int(flatten) << " " << blueOffset << " at " << h;
                else
                    shiftedElsewhere += std::fabs(table.base[k] - h) > 0.01;
            }
            // Without this check a builder that shifted nothing at all would pass.
            EXPECT_GT(shiftedElsewhere, 10);
        }
    }
}

// The planted corners have the reference's own lightness, so there is nothing to correct and the
// target row must equal the reference row bit for bit.
TEST(CiecamHueTables, EqualLightnessesGiveTheReferenceLightnessRow)
{
    const Chart chart = SmallGamut();
    CiecamPtr m = WithCornersAtReference(chart, {0, 0, 0, 0, 0, 0});
    HueTable target;
    ASSERT_EQ(m->BuildTargetLightness(m->cornerCandidateTable, m->referenceCornerTable, &target), kStatusOk);
    for (int k = 0; k < kHueTableCount; ++k) ASSERT_EQ(target.lightness[k], m->referenceCornerTable.lightness[k]) << k;
    // A darker gamut corner pulls the row down around its hue only.
    m->gamutCorners[0].values[0] -= 10;
    ASSERT_EQ(m->BuildTargetLightness(m->cornerCandidateTable, m->referenceCornerTable, &target), kStatusOk);
    EXPECT_LT(target.Lightness(33), m->referenceCornerTable.Lightness(33) - 1);
    EXPECT_EQ(target.Lightness(198), m->referenceCornerTable.Lightness(198));
}

// The rate limits how fast the lightness correction may change with hue, and 0, a negative or a
// tiny value leaves next to no room for change. The preparation must still come to an end, with
// finite tables, on both paths; a search that waits for the limit to be met would hang here.
TEST(CiecamHueTables, LightnessRateAtOrBelowZeroEnds)
{
    const Chart chart = SmallGamut();
    for (const char* rate : {"0", "-1", "0.0000001"}) {
        for (const char* multi : {"0", "1"}) {
            CiecamPtr m = PreparedOn(chart, {{"MaxLightnessCorrectionRate", rate}, {"AlwaysUseMulticolorGamutMapping", multi}});
            EXPECT_TRUE(TablesFinite(*m)) << rate;
        }
    }
}

TEST(CiecamSplines, AnglesWrapIntoTheirHalfOpenRanges)
{
    // A half turn is +180 from either side, so a partial hue shift of
    // exactly half a turn keeps its direction.
    const struct {
        // Wrap180 gives values above -180 up to and including 180, Wrap360 values from 0 up to but
        // not including 360. So -540 gives 180 in both, and 725 gives 5. The angles are whole
        // numbers, halves and quarters, which binary floating point holds exactly, so exact
        // comparison is sound.
        double angle, to180, to360;
    } cases[] = {
        {180, 180, 180},    {-180, 180, 180}, {540, 180, 180},  {-540, 180, 180}, {179.5, 179.5, 179.5},
        {-179.5, -179.5, 180.5}, {360, 0, 0}, {-360, 0, 0}, {0, 0, 0}, {-0.25, -0.25, 359.75}, {725, 5, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wrap180(c.angle), c.to180) << c.angle;
        EXPECT_EQ(Wrap360(c.angle), c.to360) << c.angle;
    }
}

// The limit of 0.65 per degree is 0.065 per step of 0.1 degrees. The smooth curve rises by at most
// about 0.009 per step and must come out as the plain interpolating spline. The rough one reaches
// 0.105 and has to be smoothed.
TEST(CiecamSplines, LimitedSmoothingFitsOnlyWhenNeeded)
{
    std::vector<double> smooth(3600), rough(3600);
    for (int k = 0; k < 3600; ++k) {
        const double h = 0.1 * k;
        smooth[k] = 50 + 5 * std::sin(h * M_PI / 180);
        rough[k] = 50 + 2 * std::sin(30 * h * M_PI / 180);  // slope up to 0.105 per step
    }
    splineLookupTable1D fitted, interpolating;
    ASSERT_EQ(FitLimitedSmoothingSpline(smooth.data(), 3600, 0.1, 360, &fitted, 0.65, 1), kStatusOk);
    ASSERT_EQ(interpolating.BuildPeriodic(smooth.data(), 3600), kStatusOk);
    ASSERT_EQ(fitted.Size(), interpolating.Size());
    for (int i = 0; i < fitted.Size(); ++i) ASSERT_NEAR(fitted[i], interpolating[i], 1e-12) << i;
    EXPECT_DOUBLE_EQ(fitted.range, 360);
    // With the range set to 360 the lookup takes a hue in degrees, not an index: at 90 the sine is
    // 1, so the value is 50 + 5.
    EXPECT_NEAR(fitted.Lookup(90), 55, 1e-9);

    ASSERT_EQ(FitLimitedSmoothingSpline(rough.data(), 3600, 0.1, 360, &fitted, 0.65, 1), kStatusOk);
    const kelVectorG<double> first = fitted.FirstDifferences();
    double largest = 0;
    for (int i = 0; i < first.Size(); ++i) largest = std::max(largest, std::fabs(first[i]));
    // One per cent is allowed above the limit. The lower bound that follows rejects a fit that
    // meets the limit by flattening the curve.
    EXPECT_LE(largest, 0.065 * 1.01);
    EXPECT_GT(largest, 0.065 * 0.5);  // no more smoothing than needed
}

// The function's slope never falls below 1 - 10 * pi / 180, about 0.83, so it has a unique
// inverse. The table holds the offset x - y and not x itself, since the offset is periodic while x
// grows by 360 each turn. As f(90) = 100, the entry at y = 100 is about -10.
TEST(CiecamSplines, InvertsAPeriodicMap)
{
    const auto f = [](double x) { return x + 10 * std::sin(x * M_PI / 180); };
    splineLookupTable1D inverse;
    ASSERT_EQ(InvertPeriodicFunction(f, 3601, 360, &inverse, 0.01), kStatusOk);
    // A step of 0.37 does not match the 0.1 spacing of the table, so the lookups mostly fall
    // between its nodes.
    for (double y = 0; y < 360; y += 0.37) {
        const double x = y + inverse.LookupClamped(y);
        EXPECT_NEAR(Wrap180(f(x) - y), 0, 0.02) << y;
    }
    // A null function and a single sample, which spans no interval, are both refused.
    EXPECT_EQ(InvertPeriodicFunction(nullptr, 3601, 360, &inverse, 0.01), kStatusIllegalArgument);
    EXPECT_EQ(InvertPeriodicFunction(f, 1, 360, &inverse, 0.01), kStatusIllegalArgument);
}

// The combined class skips the hull and prepares the structures of its chroma-plus step instead:
// the Lab gamut, the mesh and the cusp table. The strictness must stay at 0.3 here as well when
// Prepare runs again.
TEST(CiecamCombined, BuildsTheChromaPlusGamutWithoutHull)
{
    const Chart chart = SmallGamut();
    CiecamPtr m = PreparedOn(chart, {}, "Combined GamutMapping");
    EXPECT_FALSE(m->useHull);
    EXPECT_FALSE(m->hullBuilt);
    EXPECT_NE(m->labGamut, nullptr);
    EXPECT_NE(m->mesh, nullptr);
    EXPECT_NE(m->cuspTable, nullptr);
    EXPECT_DOUBLE_EQ(m->lightnessStrictness, 0.3);
    ASSERT_EQ(m->Prepare(), kStatusOk);
    EXPECT_DOUBLE_EQ(m->lightnessStrictness, 0.3);
    // The working gamut of the cusp patches gives a gamut table near the hull's.
    CiecamPtr hulled = PreparedOn(chart);
    // The two classes reach the gamut table by different routes, so their mean colourfulness is
    // only required to agree within 20 per cent.
    EXPECT_GT(m->gamutTable.meanColourfulness, 0.8 * hulled->gamutTable.meanColourfulness);
    EXPECT_LT(m->gamutTable.meanColourfulness, 1.2 * hulled->gamutTable.meanColourfulness);
    EXPECT_TRUE(TablesFinite(*m));
}

// Two mappings given the same data sets prepare at the same time and must match a mapping prepared
// alone, byte for byte. Working state shared between instances during a preparation would show up
// as a difference here.
TEST(CiecamPrepare, TwoThreadsGiveTheTablesOfOne)
{
    const Chart chart = SmallGamut();
    CiecamPtr alone = PreparedOn(chart);
    CiecamPtr a = NewCiecam(), b = NewCiecam();
    for (TCIECAMGamutMapping* m : {a.get(), b.get()}) {
        m->SetGamut(chart.colors.get());
        m->SetGamutDeviceData(chart.device.get());
    }
    // The statuses start at a value other than kStatusOk, so a thread that never assigned one is
    // noticed. They may be read only after both joins.
    StatusCode sa = -1, sb = -1;
    std::thread ta([&] { sa = a->Prepare(); });
    std::thread tb([&] { sb = b->Prepare(); });
    ta.join();
    tb.join();
    EXPECT_EQ(sa, kStatusOk);
    EXPECT_EQ(sb, kStatusOk);
    for (TCIECAMGamutMapping* m : {a.get(), b.get()}) {
        EXPECT_EQ(std::memcmp(m->targetTable.base, alone->targetTable.base, sizeof m->targetTable.base), 0);
        EXPECT_EQ(std::memcmp(m->targetTable.lightness, alone->targetTable.lightness, sizeof m->targetTable.lightness), 0);
        EXPECT_EQ(std::memcmp(m->targetTable.colourfulness, alone->targetTable.colourfulness,
                              sizeof m->targetTable.colourfulness), 0);
    }
}

TEST(CiecamPrepare, RefusesAGamutOrDeviceSetWithAValueItCannotCarry)
{
    // After a preparation on a small gamut, one value that is not finite or
    // too large (b* = -4.9e255 among them, whose appearance values overflow)
    // in the gamut set or in its device set: both classes answer 20003, keep
    // nothing prepared and map no colour.
    const Chart good = SmallGamut();
    ASSERT_TRUE(good.colors && good.device);
    std::vector<double> values = kUnusablePointValues;
    values.push_back(-4.9e255);
    struct Where {
        bool inDevice;
        int channel;
    };
    const ColorValue in{{50, 20, -10}, kColorLab};
    for (const char* name : {"CIECAM02 GamutMapping", "Combined GamutMapping"}) {
        for (double value : values) {
            // The value goes into L*, into b* or into the second device channel, one place at a
            // time, in the patch with index 17.
            for (const Where where : {Where{false, 0}, Where{false, 2}, Where{true, 1}}) {
                SCOPED_TRACE(testing::Message() << name << ", " << value << (where.inDevice ? " device" : " gamut")
                                                << " channel " << where.channel);
                // The successful preparation comes first on purpose: it fills the tables, the
                // copies and the hull, so the checks after the refusal show that old results are
                // dropped and not merely never made.
                CiecamPtr m = PreparedOn(good, {}, name);
                ASSERT_NE(m, nullptr);
                DataSetPtr colors = where.inDevice ? DataSetPtr(DataSetClone(good.colors.get()))
                                                   : WithValue(good.colors.get(), 17, where.channel, value);
                DataSetPtr device = where.inDevice ? WithValue(good.device.get(), 17, where.channel, value)
                                                   : DataSetPtr(DataSetClone(good.device.get()));
                m->SetGamut(colors.get());
                m->SetGamutDeviceData(device.get());
                EXPECT_EQ(m->Prepare(), kStatusIllegalArgument);
                EXPECT_EQ(m->gamutCopy, nullptr);
                EXPECT_EQ(m->labGamut, nullptr);
                EXPECT_FALSE(m->hullBuilt);
                EXPECT_TRUE(m->hull.cells.empty());
                // After the refusal the tables are finite because they are cleared: the entry at
                // hue 100 has colourfulness 0 and the inverse hue map has no nodes.
                EXPECT_TRUE(TablesFinite(*m));
                EXPECT_EQ(m->targetTable.colourfulness[1000], 0);
                EXPECT_EQ(m->inverseHueMap.Size(), 0);
                ColorValue out{{7}, kColorLab};
                double deviceValues[kColorValueChannels] = {7};
                EXPECT_EQ(m->MapColor(&in, &out, nullptr), kStatusIllegalArgument);
                // The combined class provides no device values, so it is asked for the colour
                // alone. The device set passed here is the good one, so the refusal comes from the
                // failed preparation and not from this argument.
                if (m->ProvidesDeviceValues()) {
                    EXPECT_EQ(m->MapColorToDevice(&in, &out, nullptr, good.device.get(), deviceValues, nullptr),
                              kStatusIllegalArgument);
                }
                EXPECT_EQ(out.values[0], 7);
                EXPECT_EQ(deviceValues[0], 7);
            }
        }
    }
}

TEST(CiecamMapping, FiniteColoursMapToFiniteColoursBesideAFarGamutPoint)
{
    // A few greys and one colour at a* = -1e10: finite appearance values,
    // within what the preparation carries. The combined mapping's JMh step
    // scaled colourfulness so far that its Lab form was not a number, and
    // colours came out as NaN with status 0. Such a colour is no colour, and
    // the greys do not surround the neutral axis: the target is refused
    // (2005) and no colour is mapped, so none comes out as NaN.
    const double lab[][3] = {{44, -4, -2}, {44, -4, -2}, {44, -4, -2}, {44, -4, -2}, {44, -4, -2},
                             {44, -4, -2}, {46, -2, -8}, {46, -2, -8}, {46, -2, -8}, {46, -2, -8},
                             {46, -1e10, 0}, {48, -8, -8}, {48, -8, -8}, {48, -8, -8}};
    const double cmyk[][4] = {{0, 0, 0, 0},     {0, 0, 0, 0},    {0, 0, 0, 0},     {0, 0, 0, 0},
                              {0, 0, 0, 0},     {0, 50, 0, 12.5}, {0, 0, 0, 12.5}, {0, 0, 0, 12.5},
                              {0, 0, 0, 12.5},  {0, 0, 0, 12.5}, {50, 0, 12.5, 25}, {0, 0, 12.5, 25},
                              {0, 0, 12.5, 25}, {0, 0, 50, 50}};
    Chart chart;
    chart.colors.reset(CiecamEmptySet(kColorLab, 14));
    chart.device.reset(CiecamEmptySet(kColorCMYK, 14));
    // The patches of the two sets belong together by index, so each colour and its inking are
    // added in the same round.
    for (int i = 0; i < 14; ++i) {
        double v[kColorValueChannels] = {lab[i][0], lab[i][1], lab[i][2]};
        double d[kColorValueChannels] = {cmyk[i][0], cmyk[i][1], cmyk[i][2], cmyk[i][3]};
        DataSetAddPatch(chart.colors.get(), v);
        DataSetAddPatch(chart.device.get(), d);
    }
    for (const char* name : {"CIECAM02 GamutMapping", "Combined GamutMapping"}) {
        CiecamPtr m = PreparedOn(chart, {{"MaxLightnessCorrectionRate", "0"}}, name, kStatusGamutTargetUnusable);
        ASSERT_NE(m, nullptr);
        // Counts outputs whose marker 7 was overwritten. The grid has 5 x 7 x 7 = 245 colours, and
        // not one may be written.
        int mapped = 0;
        for (double l = 10; l <= 90; l += 20)
            for (double a = -90; a <= 90; a += 30)
                for (double b = -90; b <= 90; b += 30) {
                    const ColorValue in{{l, a, b}, kColorLab};
                    ColorValue out{{7}, kColorLab};
                    EXPECT_EQ(m->MapColor(&in, &out, nullptr), kStatusGamutTargetUnusable);
                    if (out.values[0] != 7) ++mapped;
                }
        EXPECT_EQ(mapped, 0) << name;
    }
}
