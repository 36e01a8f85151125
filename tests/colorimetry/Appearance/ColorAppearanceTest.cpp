// The appearance functions over viewing conditions: the CIECAM97s wrappers
// (which colours are rescaled, which constants each surround picks), RLAB
// and LLAB at their defining points, and forward-then-inverse round trips
// for every medium and surround within the four-decimal inverse tables.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "colorimetry/Appearance/CIECAM97s.h"
#include "colorimetry/Appearance/ColorAppearance.h"
#include "colorimetry/Spaces/ColorConvert.h"
#include "colorimetry/Spaces/ColorTypes.h"

namespace {

// All four whites are XYZ triples scaled to Y = 100, in the order X, Y, Z. The same scale is used
// for the sample colours, so a Lab colour of L = 100, a = b = 0 stands for the white itself.
const double kViewD50[3] = {96.42, 100.0, 82.49};
const double kViewD65[3] = {95.04, 100.0, 108.89};
const double kViewA[3] = {109.85, 100.0, 35.58};
const double kViewE[3] = {100.0, 100.0, 100.0};

// Copies the three white components, so the result does not depend on the pointer afterwards. The
// medium and surround codes are stored unchecked, which is what lets a test hand in a surround
// such as 0 or 7.
ViewingConditions Conditions(const double* white, double LA, double Yb, int32_t medium, int32_t surround)
{
    ViewingConditions v;
    for (int c = 0; c < 3; ++c) v.white[c] = white[c];
    v.LA = LA;
    v.Yb = Yb;
    v.medium = medium;
    v.surround = surround;
    return v;
}

// Lab colours (D50-relative, as the functions read them) of moderate chroma.
std::vector<std::array<double, 3>> LabColours(int count)
{
    // The fixed seed repeats the same engine sequence on each run, so a colour named in a failure
    // message can be met again.
    std::mt19937 engine(117);
    // L of at least 8 keeps Y well above zero, and with it the divisor that RelativeXYZError takes
    // from the original colour.
    std::uniform_real_distribution<double> L(8.0, 95.0), ab(-35.0, 35.0);
    std::vector<std::array<double, 3>> colours;
    // A braced list is evaluated from left to right, so L is drawn first, then a, then b. Drawing
    // in another order would change the whole set of colours.
    for (int k = 0; k < count; ++k) colours.push_back({L(engine), ab(engine), ab(engine)});
    return colours;
}

// Measures a round trip in XYZ rather than in Lab: the largest component difference, divided by
// the largest component of the first colour. With (40, 50, 30) against (40.004, 50, 30) the result
// is 0.004 / 50 = 8e-5, just inside a tolerance of 1e-4. The first argument is the reference, so
// the two are not interchangeable.
double RelativeXYZError(const double* lab, const double* back)
{
    double a[3], b[3];
    ColorConvertCIE(kColorLab, lab, kColorXYZ, a);
    ColorConvertCIE(kColorLab, back, kColorXYZ, b);
    // One scale serves all three components. Dividing each by itself would blow up the error of a
    // small Z in a dark yellow.
    const double scale = std::max({a[0], a[1], a[2]});
    return std::max({std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])}) / scale;
}

}  // namespace

// Source fields and arguments differ in every checked value, so each expectation shows where a
// field comes from: the white from the source, the other four from the arguments.
TEST(ColorAppearance, CopyConditions)
{
    const ViewingConditions source = Conditions(kViewD65, 1, 2, 3, 3);
    ViewingConditions destination = Conditions(kViewD50, 0, 0, 0, 0);
    EXPECT_EQ(AppearanceCopyConditions(&destination, &source, 64.0, 18.0, 2, 1), &destination);
    EXPECT_EQ(destination.white[2], kViewD65[2]);
    EXPECT_EQ(destination.LA, 64.0);
    EXPECT_EQ(destination.Yb, 18.0);
    EXPECT_EQ(destination.medium, 2);
    EXPECT_EQ(destination.surround, 1);
    // A null destination is handed back as null instead of being written to.
    EXPECT_EQ(AppearanceCopyConditions(nullptr, &source, 1, 1, 1, 1), nullptr);
}

TEST(ColorAppearance, CIECAM97sWrappersScaleOnlyLabTypes)
{
    const ViewingConditions v = Conditions(kViewD50, 200.0, 20.0, 1, 1);
    // The last three numbers are the constants c, Nc and F of surround 1. The white is D65
    // although v holds D50, because the wrapper gives the model the adapting white from its
    // argument and not the white of the conditions.
    const Ciecam97sConditions core = {200.0, kViewD65[0], kViewD65[1], kViewD65[2], 20.0, 0.69, 1.0, 1.0};
    // An XYZ colour goes to the model as it is.
    const double xyz[3] = {30.0, 25.0, 10.0};
    double out[3];
    ASSERT_EQ(AppearanceCIECAM97sForward(kColorXYZ, kViewD65, xyz, &v, out), 0);
    const Ciecam97sJCh expected = CIECAM97sForward(30.0, 25.0, 10.0, core);
    // Exact equality is intended here: an XYZ colour must reach the model with the same doubles,
    // and any rescaling on the way would show in the last digits.
    EXPECT_EQ(out[0], expected.J);
    EXPECT_EQ(out[1], expected.C);
    EXPECT_EQ(out[2], expected.h);
    // A Lab colour is read relative to the adapting white: its white is the model's.
    const double white[3] = {100.0, 0.0, 0.0};
    ASSERT_EQ(AppearanceCIECAM97sForward(kColorLab, kViewD65, white, &v, out), 0);
    // The model's lightness is a power of the ratio of the sample's achromatic response to the
    // white's, so a sample equal to the white gives 100 whatever the other conditions are.
    EXPECT_NEAR(out[0], 100.0, 1e-9);
    // ... and written back relative to D50.
    double back[3];
    ASSERT_EQ(AppearanceCIECAM97sInverse(out[0], out[1], out[2], &v, kColorLab, kViewD65, back), 0);
    // The way back goes through the rounded inverse matrices, hence a tolerance of 0.01 here
    // against 1e-9 on the way forward.
    EXPECT_NEAR(back[0], 100.0, 0.01);
    EXPECT_NEAR(back[1], 0.0, 0.05);
    EXPECT_NEAR(back[2], 0.0, 0.05);
    ASSERT_EQ(AppearanceCIECAM97sInverse(expected.J, expected.C, expected.h, &v, kColorXYZ, kViewD65, back), 0);
    // The tolerance is 1e-4 of the largest component, 30, which makes 0.003 for each of the three
    // values.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], xyz[c], 1e-4 * 30.0);
}

TEST(ColorAppearance, CIECAM97sSurroundConstants)
{
    const double xyz[3] = {30.0, 25.0, 10.0};
    // Each row pairs a surround code with the constants it must select. The codes 0 and 7 are not
    // surrounds of their own and fall back to the constants of surround 2.
    const struct {
        int32_t surround;
        double c, Nc, F;
    } cases[] = {{1, 0.69, 1.0, 1.0}, {2, 0.59, 0.95, 0.9}, {3, 0.525, 0.8, 0.9}, {0, 0.59, 0.95, 0.9},
                 {7, 0.59, 0.95, 0.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surround);
        const ViewingConditions v = Conditions(kViewD50, 50.0, 20.0, 1, c.surround);
        double out[3];
        AppearanceCIECAM97sForward(kColorXYZ, kViewD50, xyz, &v, out);
        const Ciecam97sJCh expected =
            CIECAM97sForward(30.0, 25.0, 10.0, {50.0, kViewD50[0], kViewD50[1], kViewD50[2], 20.0, c.c, c.Nc, c.F});
        // The constants act on different parts of the model: c sits in the exponent of J, Nc
        // scales the chroma and F sets the degree of adaptation. Comparing J and C therefore
        // covers all three.
        EXPECT_EQ(out[0], expected.J);
        EXPECT_EQ(out[1], expected.C);
    }
}

// The sample, the adapting white and the viewing white all coincide, so the adapted colour is the
// reference white. Surround acts as an exponent on values close to 1, which is why all nine
// combinations must agree.
TEST(ColorAppearance, RLABOfTheAdaptingWhite)
{
    const double white[3] = {100.0, 0.0, 0.0};  // Lab: the adapting white itself
    for (int32_t surround : {1, 2, 3}) {
        for (double LA : {10.0, 100.0, 1000.0}) {
            SCOPED_TRACE(std::to_string(surround) + " " + std::to_string(LA));
            const ViewingConditions v = Conditions(kViewA, LA, 20.0, 1, surround);
            double out[3];
            ASSERT_EQ(AppearanceRLABForward(kColorLab, kViewA, white, &v, out), 0);
            EXPECT_NEAR(out[0], 100.0, 1e-9);
            // The row sum leaves X at 1.0001 instead of 1. With RLAB's factor of 430 and its
            // largest exponent, 1 / 2.3, this gives about 430 * 0.0001 / 2.3 = 0.0187, just under
            // the tolerance.
            EXPECT_NEAR(out[1], 0.0, 0.02);  // R's first row sums to 1.0001
            EXPECT_NEAR(out[2], 0.0, 1e-9);
        }
    }
}

TEST(ColorAppearance, LLABLightnessEnds)
{
    // Y = 0: the sample is not normalised (s = 1) and the lightness is 0.
    const double black[3] = {20.0, 0.0, 10.0};
    const double white[3] = {100.0, 0.0, 0.0};
    for (int32_t medium : {1, 2, 3}) {
        for (int32_t surround : {1, 3}) {
            SCOPED_TRACE(std::to_string(medium) + " " + std::to_string(surround));
            const ViewingConditions v = Conditions(kViewD65, 100.0, 20.0, medium, surround);
            double out[3];
            ASSERT_EQ(AppearanceLLABForward(kColorXYZ, kViewD65, black, &v, out), 0);
            // X and Z of the sample are not zero, so the result also shows that lightness follows
            // Y alone.
            EXPECT_NEAR(out[0], 0.0, 1e-12);
            // The white under its own conditions: lightness 100 within the
            // four-decimal inverse matrix. The opponent scales divide by 100,
            // not by the white, so only an equal-energy white is achromatic.
            ASSERT_EQ(AppearanceLLABForward(kColorLab, kViewD65, white, &v, out), 0);
            EXPECT_NEAR(out[0], 100.0, 0.05);
            // The three components of this white are all 100, so dividing by 100 gives three equal
            // ratios and the opponent signals cancel. Under D65 the Z ratio is 1.0889, so the
            // chroma is checked for this white only.
            const ViewingConditions e = Conditions(kViewE, 100.0, 20.0, medium, surround);
            ASSERT_EQ(AppearanceLLABForward(kColorLab, kViewE, white, &e, out), 0);
            EXPECT_NEAR(out[0], 100.0, 0.05);
            EXPECT_LT(out[1], 0.05);
        }
    }
}

// Each model runs 2 adapting whites, 3 media, 3 surrounds, 2 luminances and 2 backgrounds, 72 sets
// of conditions with 40 colours each, or 2880 round trips.
TEST(ColorAppearance, RoundTripsForEveryMediumAndSurround)
{
    const std::vector<std::array<double, 3>> colours = LabColours(40);
    const struct {
        const char* name;
        // Both pointer types are taken from the RLAB pair, so the table compiles only while all
        // three models share these signatures.
        decltype(&AppearanceRLABForward) forward;
        decltype(&AppearanceRLABInverse) inverse;
        double tolerance;  // relative XYZ
    } models[] = {{"RLAB", AppearanceRLABForward, AppearanceRLABInverse, 1e-4},
                  {"LLAB", AppearanceLLABForward, AppearanceLLABInverse, 5e-4},
                  {"CIECAM97s", AppearanceCIECAM97sForward, AppearanceCIECAM97sInverse, 1e-4}};
    for (const auto& model : models) {
        double worst = 0.0;
        for (const double* adapting : {kViewD50, kViewA}) {
            for (int32_t medium : {1, 2, 3}) {
                for (int32_t surround : {1, 2, 3}) {
                    for (double LA : {20.0, 318.31}) {
                        for (double Yb : {10.0, 30.0}) {
                            // The viewing white stays D65 while the adapting white is D50 or A, so
                            // the two always differ. The same conditions go to both directions;
                            // otherwise the inverse could not undo the forward step.
                            const ViewingConditions v = Conditions(kViewD65, LA, Yb, medium, surround);
                            for (const auto& lab : colours) {
                                double appearance[3], back[3];
                                model.forward(kColorLab, adapting, lab.data(), &v, appearance);
                                model.inverse(appearance[0], appearance[1], appearance[2], &v, kColorLab,
                                              adapting, back);
                                const double error = RelativeXYZError(lab.data(), back);
                                worst = std::max(worst, error);
                                // The assertion ends the whole test at the first colour out of
                                // tolerance, so the remaining models are not run and no worst
                                // value is recorded for the failing one.
                                ASSERT_LT(error, model.tolerance)
                                    << model.name << " medium " << medium << " surround " << surround << " LA "
                                    << LA << " Yb " << Yb << " Lab " << lab[0] << " " << lab[1] << " " << lab[2];
                            }
                        }
                    }
                }
            }
        }
        // The worst error goes into the test report only. It shows how much of the tolerance is
        // used up and cannot fail the test.
        RecordProperty(std::string(model.name) + "_worst", std::to_string(worst));
    }
}
